/*
 * Translates between shader names and small integer ids using one sorted, constant table. An id is
 * not stored anywhere: it is a name's position plus one, so BSP_Fullbright_p0 is 1 and
 * BSP_Zone_p0, the fifth name, is 5. The name lookup depends on the sort order and the id lookup
 * on position alone, so adding, removing or moving a name changes the id of those after it. Id 0
 * is kept for "no such shader", which lets a failed name lookup be passed to the reverse lookup
 * and give null. NUM_SHADER_IDS must equal the number of names, since a larger value would leave
 * null entries at the end that the search could compare against.
 */
#include "Engine/Render/ShaderIDs.h"

#include <cstring>

namespace {

// Group, shader, "_p" and pass, and for lit shaders "_l1" to "_l4", in
// byte-wise ascending order: the id is the position plus one.
const char* const ShaderNames[NUM_SHADER_IDS] = {
    "BSP_Fullbright_p0", "BSP_LightingOnly_p0", "BSP_Lightmapped_p0", "BSP_Wireframe_p0", "BSP_Zone_p0",
    "DEC_Basic_p0", "DEC_Grass_p0", "DEC_TallGrass_p0", "PRJ_BSP_DefaultMasked_p0", "PRJ_BSP_Default_p0",
    "PRJ_BSP_LitMasked_p0", "PRJ_BSP_Lit_p0", "PRJ_BSP_ShadowMasked_p0", "PRJ_BSP_Shadow_p0",
    "PRJ_CLP_DefaultMasked_p0", "PRJ_CLP_Default_p0", "PRJ_CLP_LitMasked_p0", "PRJ_CLP_Lit_p0",
    "PRJ_CLP_ShadowMasked_p0", "PRJ_CLP_Shadow_p0", "PRJ_SKL_DefaultMasked_p0", "PRJ_SKL_Default_p0",
    "PRJ_SKL_LitMasked_p0", "PRJ_SKL_Lit_p0", "PRJ_SKL_RefPoseMasked_p0", "PRJ_SKL_RefPose_p0",
    "PRJ_SKL_ShadowMasked_p0", "PRJ_SKL_Shadow_p0", "PRJ_STM_DefaultMasked_p0", "PRJ_STM_Default_p0",
    "PRJ_STM_LitMasked_p0", "PRJ_STM_Lit_p0", "PRJ_STM_ShadowMasked_p0", "PRJ_STM_Shadow_p0", "PRJ_TER_Default_p0",
    "PRJ_TER_Lit_p0", "PRJ_TER_Shadow_p0", "RTE_SunGlow_p0", "RTE_Water_p0", "SCR_Basic_p0",
    "SCR_BlackAndWhiteBlended_p0", "SCR_BlackAndWhite_p0", "SCR_Blur_p0", "SCR_ExtractHot_p0",
    "SCR_ExtractUsingAlpha_p0", "SCR_ExtractWarm_p0", "SCR_Line_p0", "SCR_ParticleBlendedModulate_p0",
    "SCR_ParticleBlended_p0", "SCR_ParticleModulate_p0", "SCR_Particle_p0", "SCR_Refraction_p0",
    "SCR_SunGlowCreateMask_p0", "SCR_SunGlowCreateMask_p1", "SCR_SunGlowRender_p0", "SCR_Wire_p0",
    "SKL_Basic2Texture_p0", "SKL_Basic2Texture_p0_l1", "SKL_Basic2Texture_p0_l2", "SKL_Basic2Texture_p0_l3",
    "SKL_Basic2Texture_p0_l4", "SKL_Basic3Texture_p0", "SKL_Basic3Texture_p0_l1", "SKL_Basic3Texture_p0_l2",
    "SKL_Basic3Texture_p0_l3", "SKL_Basic3Texture_p0_l4", "SKL_Basic4Texture_p0", "SKL_Basic4Texture_p0_l1",
    "SKL_Basic4Texture_p0_l2", "SKL_Basic4Texture_p0_l3", "SKL_Basic4Texture_p0_l4", "SKL_Basic_p0",
    "SKL_Basic_p0_l1", "SKL_Basic_p0_l2", "SKL_Basic_p0_l3", "SKL_Basic_p0_l4", "SKL_BodyBasic_de_p0",
    "SKL_BodyBasic_de_p0_l1", "SKL_BodyBasic_de_p0_l2", "SKL_BodyBasic_de_p0_l3", "SKL_BodyBasic_de_p0_l4",
    "SKL_BodyBasic_us_p0", "SKL_BodyBasic_us_p0_l1", "SKL_BodyBasic_us_p0_l2", "SKL_BodyBasic_us_p0_l3",
    "SKL_BodyBasic_us_p0_l4", "SKL_Body_de_p0", "SKL_Body_de_p0_l1", "SKL_Body_de_p0_l2", "SKL_Body_de_p0_l3",
    "SKL_Body_de_p0_l4", "SKL_Body_us_p0", "SKL_Body_us_p0_l1", "SKL_Body_us_p0_l2", "SKL_Body_us_p0_l3",
    "SKL_Body_us_p0_l4", "SKL_FresnelReflectionAlpha_p0", "SKL_FresnelReflectionAlpha_p0_l1",
    "SKL_FresnelReflectionAlpha_p0_l2", "SKL_FresnelReflectionAlpha_p0_l3", "SKL_FresnelReflectionAlpha_p0_l4",
    "SKL_FresnelReflection_p0", "SKL_FresnelReflection_p0_l1", "SKL_FresnelReflection_p0_l2",
    "SKL_FresnelReflection_p0_l3", "SKL_FresnelReflection_p0_l4", "SKL_Helmet_de_p0", "SKL_Helmet_de_p0_l1",
    "SKL_Helmet_de_p0_l2", "SKL_Helmet_de_p0_l3", "SKL_Helmet_de_p0_l4", "SKL_Helmet_us_p0", "SKL_Helmet_us_p0_l1",
    "SKL_Helmet_us_p0_l2", "SKL_Helmet_us_p0_l3", "SKL_Helmet_us_p0_l4", "SKL_Masked_p0", "SKL_Masked_p0_l1",
    "SKL_Masked_p0_l2", "SKL_Masked_p0_l3", "SKL_Masked_p0_l4", "SKL_Shadow_p0", "SKL_TankDecaled_p0",
    "SKL_TankDecaled_p0_l1", "SKL_TankDecaled_p0_l2", "SKL_TankDecaled_p0_l3", "SKL_TankDecaled_p0_l4",
    "SKL_TankMasked_p0", "SKL_TankMasked_p0_l1", "SKL_TankMasked_p0_l2", "SKL_TankMasked_p0_l3",
    "SKL_TankMasked_p0_l4", "SKL_TankTreads_p0", "SKL_TankTreads_p0_l1", "SKL_TankTreads_p0_l2",
    "SKL_TankTreads_p0_l3", "SKL_TankTreads_p0_l4", "SKL_Tank_p0", "SKL_Tank_p0_l1", "SKL_Tank_p0_l2",
    "SKL_Tank_p0_l3", "SKL_Tank_p0_l4", "SKL_Wireframe_p0", "STM_Basic_p0", "STM_Basic_p0_l1", "STM_Basic_p0_l2",
    "STM_Basic_p0_l3", "STM_Basic_p0_l4", "STM_BumpEnvReflection_p0", "STM_BumpEnvReflection_p0_l1",
    "STM_BumpEnvReflection_p0_l2", "STM_BumpEnvReflection_p0_l3", "STM_BumpEnvReflection_p0_l4",
    "STM_CommandRing_p0", "STM_CommandRing_p1", "STM_DefuseTarget_p0", "STM_DefuseTarget_p1",
    "STM_DetailedMasked_p0", "STM_DetailedMasked_p0_l1", "STM_DetailedMasked_p0_l2", "STM_DetailedMasked_p0_l3",
    "STM_DetailedMasked_p0_l4", "STM_Detailed_p0", "STM_Detailed_p0_l1", "STM_Detailed_p0_l2", "STM_Detailed_p0_l3",
    "STM_Detailed_p0_l4", "STM_Foliage_p0", "STM_Foliage_p0_l1", "STM_Foliage_p0_l2", "STM_Foliage_p0_l3",
    "STM_Foliage_p0_l4", "STM_FresnelReflectionAlpha_p0", "STM_FresnelReflectionAlpha_p0_l1",
    "STM_FresnelReflectionAlpha_p0_l2", "STM_FresnelReflectionAlpha_p0_l3", "STM_FresnelReflectionAlpha_p0_l4",
    "STM_FresnelReflection_p0", "STM_FresnelReflection_p0_l1", "STM_FresnelReflection_p0_l2",
    "STM_FresnelReflection_p0_l3", "STM_FresnelReflection_p0_l4", "STM_LightmappedFresnelReflection_p0",
    "STM_LightmappedFresnelReflection_p0_l1", "STM_LightmappedFresnelReflection_p0_l2",
    "STM_LightmappedFresnelReflection_p0_l3", "STM_LightmappedFresnelReflection_p0_l4", "STM_LightmappedMasked_p0",
    "STM_LightmappedMasked_p0_l1", "STM_LightmappedMasked_p0_l2", "STM_LightmappedMasked_p0_l3",
    "STM_LightmappedMasked_p0_l4", "STM_Lightmapped_p0", "STM_Lightmapped_p0_l1", "STM_Lightmapped_p0_l2",
    "STM_Lightmapped_p0_l3", "STM_Lightmapped_p0_l4", "STM_Masked_p0", "STM_Masked_p0_l1", "STM_Masked_p0_l2",
    "STM_Masked_p0_l3", "STM_Masked_p0_l4", "STM_NeedsShader_p0", "STM_PlacementTarget_p0",
    "STM_PlacementTarget_p1", "STM_RoadLightmapped_p0", "STM_RoadLightmapped_p0_l1", "STM_RoadLightmapped_p0_l2",
    "STM_RoadLightmapped_p0_l3", "STM_RoadLightmapped_p0_l4", "STM_Road_p0", "STM_Road_p0_l1", "STM_Road_p0_l2",
    "STM_Road_p0_l3", "STM_Road_p0_l4", "STM_SkyBuilding2x_p0", "STM_SkyFogable_p0", "STM_SkyFoliage2x_p0",
    "STM_SkyTerrain2xDetail_p0", "STM_SkyTerrain2xLayered_p0", "STM_SkyTerrain2x_p0", "STM_SkyTerrain_p0",
    "STM_Sky_p0", "STM_SpecularBump_p0", "STM_Unlit_p0", "STM_WaterBumpEnvReflection_p0",
    "STM_WaterBumpEnvReflection_p0_l1", "STM_WaterBumpEnvReflection_p0_l2", "STM_WaterBumpEnvReflection_p0_l3",
    "STM_WaterBumpEnvReflection_p0_l4", "STM_Wireframe_p0", "TER_1Layer_p0", "TER_2Layer_p0", "TER_3Layer_p0",
    "TER_4Layer_p0", "TER_Wireframe_p0",
};

}  // namespace

// Finds an exact, case-sensitive match, including the pass and light suffixes: SKL_Basic_p0 and
// SKL_Basic_p0_l1 have different ids, and SKL_Basic alone has none. An unknown name gives 0.
INT GetShaderIDFromName(const FString& Name) {
  const TCHAR* Text = *Name;
  // The pointer is tested before its first character, because neither that read nor strcmp accepts
  // null. An empty name ends here without a search.
  if (!Text || !*Text)
    return 0;
  // Halving search over the sorted table.
  INT Low = 0, High = NUM_SHADER_IDS - 1;
  // Low and High enclose the entries that can still match, both ends included. Each pass removes
  // at least Mid from the range, so the loop ends even when the name is absent.
  while (Low <= High) {
    const INT Mid = (Low + High) / 2;
    // strcmp compares bytes, so the table must follow byte order and not alphabetical habit.
    // Capitals and digits come before the underscore, which is why DefaultMasked_p0 stands before
    // Default_p0 and Basic2Texture before Basic_p0. A name in the wrong place could be missed by
    // the search although it is in the table.
    const int Order = strcmp(Text, ShaderNames[Mid]);
    // Mid counts from 0 and ids from 1: DEC_Basic_p0 is at index 5, so its id is 6.
    if (Order == 0)
      return Mid + 1;
    if (Order < 0)
      High = Mid - 1;
    else
      Low = Mid + 1;
  }
  // Low has passed High, so no entry equals the name.
  return 0;
}

// The range test comes first and shifts the id back to an index, so 1 reads entry 0, while 0,
// negative ids and ids above NUM_SHADER_IDS give null. The returned text is a string literal that
// lives as long as the program; callers must not free or change it, and must check for null.
const TCHAR* GetShaderNameFromID(INT Id) { return Id >= 1 && Id <= NUM_SHADER_IDS ? ShaderNames[Id - 1] : nullptr; }
