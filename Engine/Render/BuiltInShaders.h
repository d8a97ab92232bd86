// The renderer's built-in materials: shader materials made from the shaders
// of the package "t_zulshader", the shared final blend, and opaque white and
// grey bitmaps. Each lives in the transient package from its first request
// to the next garbage collection (the temporary-objects root clears its
// pointer); the next request makes it anew, with empty texture slots, so
// callers ask each time they draw and keep no pointer across frames. Engine
// code and the renderers may include it.
#pragma once

#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Engine/Game/GlobalTempObjects.h"
#include "Engine/Render/ShaderMaterial.h"

// Every built-in shader material, in the order they are built:
// X(getter suffix, pointer name, shader path below "t_zulshader.").
#define ZUL_BUILTIN_SHADER_MATERIALS(X)                                                                            \
  X(Deco_BasicMaterial, DecoBasicMaterial, "DecoLayers.DEC_Basic")                                                 \
  X(Deco_GrassMaterial, DecoGrassMaterial, "DecoLayers.DEC_Grass")                                                 \
  X(Deco_TallGrassMaterial, DecoTallGrassMaterial, "DecoLayers.DEC_TallGrass")                                     \
  X(Wireframe_SkeletalMeshMaterial, WireframeSkeletalMeshMaterial, "SkeletalMesh.SKL_Wireframe")                   \
  X(Wireframe_TerrainMaterial, WireframeTerrainMaterial, "SkeletalMesh.TER_Wireframe")                             \
  X(StaticMesh_DefaultMaterial, BasicStaticMeshMaterial, "StaticMesh.STM_Basic")                                   \
  X(Skeletal_DefaultMaterial, MaskedSkeletalMaterial, "SkeletalMesh.SKL_Masked")                                   \
  X(Skeletal_ShadowMaterial, ShadowSkeletalMaterial, "SkeletalMesh.SKL_Shadow")                                    \
  X(ScreenEffect_BasicMaterial, ScreenEffectBasicMaterial, "ScreenEffects.SCR_Basic")                              \
  X(ScreenEffect_LineMaterial, ScreenEffectLineMaterial, "ScreenEffects.SCR_Line")                                 \
  X(ScreenEffect_BlackAndWhiteBlendedMaterial, ScreenEffectBlackAndWhiteBlendedMaterial,                           \
    "ScreenEffects.SCR_BlackAndWhiteBlended")                                                                      \
  X(ScreenEffect_SunGlowCreateMaskMaterial, ScreenEffectSunGlowCreateMaskMaterial, "ScreenEffects.SCR_SunGlowCreateMask") \
  X(ScreenEffect_SunGlowRenderMaterial, ScreenEffectSunGlowRenderMaterial, "ScreenEffects.SCR_SunGlowRender")      \
  X(ScreenEffect_ParticleMaterial, ScreenEffectParticleMaterial, "ScreenEffects.SCR_Particle")                     \
  X(ScreenEffect_ParticleBlendedMaterial, ScreenEffectParticleBlendedMaterial, "ScreenEffects.SCR_ParticleBlended") \
  X(ScreenEffect_ParticleModulateMaterial, ScreenEffectParticleModulateMaterial, "ScreenEffects.SCR_ParticleModulate") \
  X(ScreenEffect_ParticleBlendedModulateMaterial, ScreenEffectParticleBlendedModulateMaterial,                     \
    "ScreenEffects.SCR_ParticleBlendedModulate")                                                                   \
  X(Bsp_LightingOnlyMaterial, BspLightingOnlyMaterial, "BSP.BSP_LightingOnly")                                     \
  X(Bsp_LightmappedMaterial, BspLightmappedMaterial, "BSP.BSP_Lightmapped")                                        \
  X(Bsp_ZoneMaterial, BspZoneMaterial, "BSP.BSP_Zone")                                                             \
  X(RenderTargetEffect_SunGlowCopyMaskMaterial, RenderTargetEffectSunGlowCopyMaskMaterial, "RenderTargetEffects.RTE_SunGlow") \
  X(Terrain1LayerMaterial, Terrain1LayerMaterial, "Terrain.TER_1Layer")                                            \
  X(Terrain2LayerMaterial, Terrain2LayerMaterial, "Terrain.TER_2Layer")                                            \
  X(Terrain3LayerMaterial, Terrain3LayerMaterial, "Terrain.TER_3Layer")                                            \
  X(Terrain4LayerMaterial, Terrain4LayerMaterial, "Terrain.TER_4Layer")                                            \
  ZUL_BUILTIN_PROJECTOR_MATERIALS(X)

// The 29 projector materials: by kind, then by target (static mesh, skeletal
// mesh, terrain, BSP, clipped).
#define ZUL_BUILTIN_PROJECTOR_MATERIALS(X)                                                                         \
  X(ProjectorMaterial_Default_StaticMesh, Projector_Default_StaticMesh_Material, "TerrainShaders.PRJ_STM_Default") \
  X(ProjectorMaterial_Default_SkeletalMesh, Projector_Default_SkeletalMesh_Material, "TerrainShaders.PRJ_SKL_Default") \
  X(ProjectorMaterial_Default_Terrain, Projector_Default_TerrainShadow_Material, "TerrainShaders.PRJ_TER_Default")  \
  X(ProjectorMaterial_Default_BSP, Projector_Default_BSP_Material, "TerrainShaders.PRJ_BSP_Default")                \
  X(ProjectorMaterial_Default_Clipped, Projector_Default_Clipped_Material, "TerrainShaders.PRJ_CLP_Default")        \
  X(ProjectorMaterial_DefaultMasked_StaticMesh, Projector_DefaultMasked_StaticMesh_Material,                      \
    "TerrainShaders.PRJ_STM_DefaultMasked")                                                                        \
  X(ProjectorMaterial_DefaultMasked_SkeletalMesh, Projector_DefaultMasked_SkeletalMesh_Material,                  \
    "TerrainShaders.PRJ_SKL_DefaultMasked")                                                                        \
  X(ProjectorMaterial_DefaultMasked_BSP, Projector_DefaultMasked_BSP_Material, "TerrainShaders.PRJ_BSP_DefaultMasked") \
  X(ProjectorMaterial_DefaultMasked_Clipped, Projector_DefaultMasked_Clipped_Material,                            \
    "TerrainShaders.PRJ_CLP_DefaultMasked")                                                                        \
  X(ProjectorMaterial_Shadow_StaticMesh, Projector_Shadow_StaticMesh_Material, "TerrainShaders.PRJ_STM_Shadow")    \
  X(ProjectorMaterial_Shadow_SkeletalMesh, Projector_Shadow_SkeletalMesh_Material, "TerrainShaders.PRJ_SKL_Shadow") \
  X(ProjectorMaterial_Shadow_Terrain, Projector_Shadow_Terrain_Material, "TerrainShaders.PRJ_TER_Shadow")          \
  X(ProjectorMaterial_Shadow_BSP, Projector_Shadow_BSP_Material, "TerrainShaders.PRJ_BSP_Shadow")                  \
  X(ProjectorMaterial_Shadow_Clipped, Projector_Shadow_Clipped_Material, "TerrainShaders.PRJ_CLP_Shadow")          \
  X(ProjectorMaterial_ShadowMasked_StaticMesh, Projector_ShadowMasked_StaticMesh_Material,                        \
    "TerrainShaders.PRJ_STM_ShadowMasked")                                                                         \
  X(ProjectorMaterial_ShadowMasked_SkeletalMesh, Projector_ShadowMasked_SkeletalMesh_Material,                    \
    "TerrainShaders.PRJ_SKL_ShadowMasked")                                                                         \
  X(ProjectorMaterial_ShadowMasked_BSP, Projector_ShadowMasked_BSP_Material, "TerrainShaders.PRJ_BSP_ShadowMasked") \
  X(ProjectorMaterial_ShadowMasked_Clipped, Projector_ShadowMasked_Clipped_Material,                              \
    "TerrainShaders.PRJ_CLP_ShadowMasked")                                                                         \
  X(ProjectorMaterial_Lit_StaticMesh, Projector_Lit_StaticMesh_Material, "TerrainShaders.PRJ_STM_Lit")             \
  X(ProjectorMaterial_Lit_SkeletalMesh, Projector_Lit_SkeletalMesh_Material, "TerrainShaders.PRJ_SKL_Lit")         \
  X(ProjectorMaterial_Lit_Terrain, Projector_Lit_TerrainShadow_Material, "TerrainShaders.PRJ_TER_Lit")             \
  X(ProjectorMaterial_Lit_BSP, Projector_Lit_BSP_Material, "TerrainShaders.PRJ_BSP_Lit")                           \
  X(ProjectorMaterial_Lit_Clipped, Projector_Lit_Clipped_Material, "TerrainShaders.PRJ_CLP_Lit")                   \
  X(ProjectorMaterial_LitMasked_StaticMesh, Projector_LitMasked_StaticMesh_Material, "TerrainShaders.PRJ_STM_LitMasked") \
  X(ProjectorMaterial_LitMasked_SkeletalMesh, Projector_LitMasked_SkeletalMesh_Material,                          \
    "TerrainShaders.PRJ_SKL_LitMasked")                                                                            \
  X(ProjectorMaterial_LitMasked_BSP, Projector_LitMasked_BSP_Material, "TerrainShaders.PRJ_BSP_LitMasked")         \
  X(ProjectorMaterial_LitMasked_Clipped, Projector_LitMasked_Clipped_Material, "TerrainShaders.PRJ_CLP_LitMasked") \
  X(ProjectorMaterial_RefPose_SkeletalMesh, Projector_RefPose_SkeletalMesh_Material, "TerrainShaders.PRJ_SKL_RefPose") \
  X(ProjectorMaterial_RefPoseMasked_SkeletalMesh, Projector_RefPoseMasked_SkeletalMesh_Material,                  \
    "TerrainShaders.PRJ_SKL_RefPoseMasked")

// The package the built-in shaders are loaded from.
#define ZUL_BUILTIN_SHADER_PACKAGE "t_zulshader"

class FBuiltInShaders {
public:
  enum EEntry {
#define ZUL_BUILTIN_ENTRY(Getter, Pointer, Path) BS_##Pointer,
    ZUL_BUILTIN_SHADER_MATERIALS(ZUL_BUILTIN_ENTRY)
#undef ZUL_BUILTIN_ENTRY
    BS_FinalBlend,
    BS_OpaqueWhite,
    BS_OpaqueGrey,
    BS_Count,
  };
  static constexpr INT NumShaderMaterials = BS_FinalBlend;

  // Every entry empty.
  FBuiltInShaders();

  // Each getter answers its object, building what is missing first
  // (LoadBuiltInShaders); null when it cannot be built. The getters work on
  // GBuiltInShaders.
#define ZUL_BUILTIN_GETTER(Getter, Pointer, Path) static UZulShaderMaterial* Get##Getter();
  ZUL_BUILTIN_SHADER_MATERIALS(ZUL_BUILTIN_GETTER)
#undef ZUL_BUILTIN_GETTER
  // The shared final blend, reset for each caller: depth write and test on,
  // alpha test off, two-sided on, the fifth flag off, blending 0.
  static UFinalBlend* GetFinalBlend();
  static UProxyBitmapMaterial* GetOpaqueWhiteTexture();
  static UProxyBitmapMaterial* GetOpaqueGreyTexture();

  // Builds every object whose pointer is null.
  static void LoadBuiltInShaders();
  // Gives a fresh material the shader at Path ("t_zulshader.<Group>.<Name>"),
  // one entry per pass (at least one) in each per-pass array and one null slot
  // per stage of each pass's pixel shader (at least one). A shader that does
  // not load leaves the material without shader and arrays (with a warning,
  // once per path in a run). Unused is not read.
  static void InitDefaultZulShaderMaterial(UZulShaderMaterial* M, const TCHAR* Path, const TCHAR* Unused);

  // The shader path (below the package) of a built-in shader material entry.
  static const TCHAR* GetShaderPath(INT Entry);
  // The getter's name of an entry ("Bsp_LightmappedMaterial", "FinalBlend").
  static const TCHAR* GetEntryName(INT Entry);

  // What this run asked of the built-ins (host counts, kept across
  // collections, for the launcher's exit report): how many times an entry's
  // getter was called, and how many distinct shader paths loaded or did not.
  static INT TimesAsked(INT Entry);
  static INT NumShadersLoaded();
  static INT NumShadersMissing();

  // The static pointer each built object lives in, or null before it was built.
  UObject** Entries[BS_Count];

private:
  static UObject* GetEntry(INT Entry);
};

extern FBuiltInShaders GBuiltInShaders;

// Makes a transient object without name or flags into Pointer, whose pointer
// the temporary-objects root clears at the next collection. Without a root
// (tools and tests that start no engine) the object is rooted instead, so the
// pointer never dangles.
template <class T>
T* MakeBuiltIn(T*& Pointer) {
  Pointer = ConstructObject<T>(T::StaticClass(), UObject::GetTransientPackage());
  if (GGlobalTempObjects)
    GGlobalTempObjects->AddGlobalObject((UObject**)&Pointer);
  else if (Pointer)
    Pointer->AddToRoot();
  return Pointer;
}
