// Shader materials and the built-in materials: pass counts, texture slots,
// sizes and sorting; shader instances; the getters' building, rebuilding after
// a collection and the final blend's reset.
#include <gtest/gtest.h>

#include "Core/Object/Class.h"
#include "Core/Object/Package.h"
#include "Engine/Game/GlobalTempObjects.h"
#include "Engine/Render/BuiltInShaders.h"
#include "Engine/Render/RenderResource.h"
#include "Engine/Render/ShaderIDs.h"
#include "Tests/Support/Engine/MaterialTestFixture.h"
#include "Tests/Support/Engine/ShaderTestSupport.h"
#include "Tests/Support/EngineFixtures/ShaderSet.h"

namespace {

// Checks shader materials made by hand and the built-in materials that getters build from shaders
// found by path. The built-in table and the temp-object root are globals, so SetUp installs fresh
// ones and TearDown takes them away; otherwise one case could be handed another's material.
// Shaders a case makes through Shader() are remembered and unrooted at the end. Cases on getters
// register their shaders before the first getter call, because a material built on a miss stays
// without a shader. The last two cases put a whole shader package on the fixture's disc and load
// every material from it.
class ShaderMaterialTest : public FMaterialTest {
protected:
  void SetUp() override {
    FMaterialTest::SetUp();
    ForgetBuiltInShaders();
    // The sample disc's shader package stays in memory after an earlier case
    // loaded it, where this case's getters would find its shaders: it is put
    // out of the way under another name.
    if (UObject* Loaded = UObject::StaticFindObject(UPackage::StaticClass(), nullptr, "t_zulshader"))
      Loaded->Rename();
    // Root is kept apart from the global so that TearDown can tell whether the global is still the
    // object made here.
    Root = (UGlobalTempObjects*)Make(UGlobalTempObjects::StaticClass());
    GGlobalTempObjects = Root;
  }
  void TearDown() override {
    // The shaders are unrooted before the base teardown, so that they do not stay rooted into the
    // next case under the same group and name.
    for (UZulShader* Shader : Shaders)
      UnrootMemoryShader(Shader);
    // When a case has put another object in the global, this block is skipped and neither that
    // object nor Root is touched.
    if (GGlobalTempObjects == Root) {
      Root->ConditionalDestroy();
      Root->RemoveFromRoot();
      GGlobalTempObjects = nullptr;
    }
    ForgetBuiltInShaders();
    FMaterialTest::TearDown();
  }
  // Stages has one entry per pass: the number of texture stages, or -1 for a pass without a pixel
  // shader. With 2 passes, {3, -1} leads a getter to make 3 slots for pass 0 and 1 slot for pass
  // 1.
  UZulShader* Shader(const TCHAR* Group, const TCHAR* Name, INT NumPasses, std::initializer_list<INT> Stages = {}) {
    UZulShader* S = MakeMemoryShader(Group, Name, NumPasses, Stages);
    Shaders.push_back(S);
    return S;
  }
  // A material of Passes lists of Slots null slots each.
  UZulShaderMaterial* Material(INT Passes, INT Slots) {
    UZulShaderMaterial* M = New<UZulShaderMaterial>();
    // Only Textures is sized here. The register arrays stay as New left them, which lets the
    // loading case see PostLoad bring PixelShaderRegisters up to the pass count from there.
    M->Textures.AddZeroed(Passes);
    // A null item is still a slot. The slots have to exist beforehand because SetTexture does not
    // lengthen the lists.
    for (INT p = 0; p < Passes; p++)
      for (INT s = 0; s < Slots; s++)
        M->Textures(p).Textures.AddItem(nullptr);
    return M;
  }
  UGlobalTempObjects* Root = nullptr;
  std::vector<UZulShader*> Shaders;
};

// PostLoad brings each per-pass array to the shader's NumPasses by cutting or adding at the end,
// so pass 0 survives. Textures(1) shows where an entry came from: starting with 4 or 2 passes it
// keeps its 3 slots, while starting with 1 it is newly added and has none.
TEST_F(ShaderMaterialTest, LoadingBringsThePerPassArraysToTheShadersPassCount) {
  UZulShader* Two = Shader("Tests", "TwoPasses", 2);
  struct FCase {
    const char* What;
    INT Passes;
  };
  for (const FCase& C : {FCase{"surplus passes are cut", 4}, FCase{"missing passes are added empty", 1},
                         FCase{"as many as the shader", 2}}) {
    UZulShaderMaterial* M = Material(C.Passes, 3);
    UTexture* First = Texture(4, 4);
    M->Textures(0).Textures(0) = First;
    // The vertex registers start at the material's count and the pixel registers are not touched,
    // so the arrays enter PostLoad with different lengths. Each must be measured on its own to end
    // at 2.
    M->VertexShaderRegisters.AddZeroed(C.Passes);
    M->Shader = Two;
    M->PostLoad();
    ASSERT_EQ(M->Textures.Num(), 2) << C.What;
    EXPECT_EQ(M->VertexShaderRegisters.Num(), 2) << C.What;
    EXPECT_EQ(M->PixelShaderRegisters.Num(), 2) << C.What;
    EXPECT_EQ(M->Textures(0).Textures(0), First) << C.What << ": the first passes are kept";
    EXPECT_EQ(M->Textures(1).Textures.Num(), C.Passes > 1 ? 3 : 0) << C.What;
  }
  UZulShaderMaterial* NoShader = Material(3, 1);
  NoShader->PostLoad();
  EXPECT_EQ(NoShader->Textures.Num(), 3) << "without a shader nothing changes";
  // With a null shader the stream count is 0, so the question may be asked of a material whose
  // shader is absent.
  EXPECT_EQ(NoShader->RequiredUVStreams(), 0);
}

// SetTexture drops an index outside either list. For a 2 by 2 material the four pairs stand one
// step past each bound: pass -1, pass 2, slot -1 and slot 2. After each one the whole grid is
// checked, so a write into a neighbouring slot would show too.
TEST_F(ShaderMaterialTest, SlotsOutsideTheListsAreLeftAloneAndSetTextureAllFillsEverySlot) {
  UZulShaderMaterial* M = Material(2, 2);
  UTexture* T = Texture(8, 8);
  for (const auto& [Pass, Slot] : {std::pair{-1, 0}, std::pair{2, 0}, std::pair{0, -1}, std::pair{1, 2}}) {
    M->SetTexture(Pass, Slot, T);
    for (INT p = 0; p < 2; p++)
      for (INT s = 0; s < 2; s++)
        EXPECT_EQ(M->Textures(p).Textures(s), nullptr) << Pass << " " << Slot;
  }
  // The last valid pair, right beside the rejected {1, 2}; together they fix the upper bound
  // exactly.
  M->SetTexture(1, 1, T);
  EXPECT_EQ(M->Textures(1).Textures(1), T);
  M->SetTextureAll(T);
  for (INT p = 0; p < 2; p++)
    for (INT s = 0; s < 2; s++)
      EXPECT_EQ(M->Textures(p).Textures(s), T);
}

// The size comes from the slot with the largest area, scanned pass by pass, and a later slot must
// be strictly larger to win. 4 x 16 = 64 in pass 0 beats 8 x 4 = 32 and keeps its place against 16
// x 4 = 64 in pass 1. Putting 8 x 16 = 128 in the last slot then changes U to 8.
TEST_F(ShaderMaterialTest, TheSizeIsTheFirstLargestSlotMaterials) {
  UZulShaderMaterial* M = Material(2, 2);
  // The -1 start values show that a material with only null slots writes 0 to both outputs instead
  // of leaving them alone.
  INT U = -1, V = -1;
  M->MaterialSize(&U, &V);
  EXPECT_EQ(U, 0);
  EXPECT_EQ(V, 0);
  // The first slot is filled but has no size, so taking the first non-null slot would answer 0
  // even after the textures below are set.
  M->SetTexture(0, 0, New<UModifier>());  // size 0
  EXPECT_EQ(M->MaterialUSize(), 0);
  M->SetTexture(0, 1, Texture(4, 16));
  M->SetTexture(1, 0, Texture(16, 4));  // the same area, later
  M->SetTexture(1, 1, Texture(8, 4));
  EXPECT_EQ(M->MaterialUSize(), 4);
  EXPECT_EQ(M->MaterialVSize(), 16);
  // A null U pointer is skipped and V is still written.
  M->MaterialSize(nullptr, &V);
  EXPECT_EQ(V, 16);
  M->SetTexture(1, 1, Texture(8, 16));
  EXPECT_EQ(M->MaterialUSize(), 8);
}

// The answer is settled in steps. AlphaBlendOverride decides when it is not 0, otherwise the
// shader's render states do; in both, 1 sorts and 2 does not. Then bNeverSort forces 0, and after
// it bAlwaysSort forces 1.
TEST_F(ShaderMaterialTest, SortingFollowsTheBlendOverrideTheShadersStatesAndTheTwoFlags) {
  UZulShader* Blended = Shader("Tests", "Blended", 2);
  Blended->RenderStates.AddZeroed(2);
  // Only the second pass blends, so the first row expects 1 from a search through all passes; a
  // look at pass 0 alone would give 0.
  Blended->RenderStates(1).AlphaBlend = 1;
  UZulShader* Opaque = Shader("Tests", "Opaque", 1);
  Opaque->RenderStates.AddZeroed(1);
  Opaque->RenderStates(0).AlphaBlend = 2;
  struct FCase {
    UZulShader* Shader;
    BYTE AlphaBlendOverride;
    DWORD Flags;
    INT Sorted;
  };
  const DWORD Never = UZulShaderMaterial::bNeverSort, Always = UZulShaderMaterial::bAlwaysSort;
  // The rows with two settings fix the order: Never | Always gives 1 because Always is applied
  // last, and override 1 with Never gives 0 because the flags come after the override.
  const FCase Cases[] = {
      {Blended, 0, 0, 1},      {Opaque, 0, 0, 0},     {nullptr, 0, 0, 0},     {Opaque, 1, 0, 1},
      {Blended, 2, 0, 0},      {Blended, 0, Never, 0}, {Opaque, 0, Always, 1}, {Blended, 0, Never | Always, 1},
      {Opaque, 1, Never, 0},
  };
  for (const FCase& C : Cases) {
    UZulShaderMaterial* M = New<UZulShaderMaterial>();
    M->Shader = C.Shader;
    M->AlphaBlendOverride = C.AlphaBlendOverride;
    M->ShaderMaterialFlags = C.Flags;
    EXPECT_EQ(M->RequiresSorting(), C.Sorted)
        << (C.Shader ? C.Shader->GetName() : "no shader") << " override " << INT(C.AlphaBlendOverride) << " flags "
        << C.Flags;
  }
}

// PostLoad turns a loaded shader into render instances and then empties its code arrays. A vertex
// shader gets the unlit variant 0 and one more for each light count, so NumLightVariants = 2 makes
// three. A pixel shader has a single instance.
TEST_F(ShaderMaterialTest, LoadedShadersMakeTheirInstancesAndDropTheirByteCode) {
  UZulVertexShader* Vertex = New<UZulVertexShader>();
  // Before PostLoad there are no instances, and the lookup answers null instead of indexing an
  // empty array.
  EXPECT_EQ(Vertex->GetVertexShader(0), nullptr);
  // The name has to be set before PostLoad, which derives ShaderId from it. The variants share
  // that id and are told apart by Variant.
  Vertex->ShaderName = "SKL_Basic_p0_l2";
  Vertex->NumLightVariants = 2;
  Vertex->ByteCode.AddZeroed(2);
  Vertex->ByteCode(0).Code.AddItem(7);
  Vertex->ExtraByteCode.AddZeroed(1);
  Vertex->PostLoad();
  ASSERT_EQ(Vertex->Instances.Num(), 3);
  EXPECT_EQ(Vertex->ByteCode.Num(), 0);
  EXPECT_EQ(Vertex->ExtraByteCode.Num(), 0);
  for (INT i = 0; i < 3; i++) {
    EXPECT_EQ(Vertex->Instances(i)->Variant, i);
    EXPECT_EQ(Vertex->Instances(i)->ShaderId, 74);
    EXPECT_EQ(Vertex->Instances(i)->VertexShader, Vertex);
    EXPECT_EQ(Vertex->Instances(i)->GetRevision(), 2) << "raised once as they were made";
  }
  EXPECT_EQ(Vertex->GetVertexShader(1), Vertex->Instances(1));
  EXPECT_EQ(Vertex->GetVertexShader(9), Vertex->Instances(2)) << "more lights than variants: the last";
  // An edit raises the revision from 2 to 3, so a holder that remembers the number can see that
  // the shader changed.
  Vertex->PostEditChange();
  EXPECT_EQ(Vertex->Instances(0)->GetRevision(), 3);

  UZulPixelShader* Pixel = New<UZulPixelShader>();
  Pixel->ShaderName = "PRJ_BSP_Default_p0";
  Pixel->ShaderData.AddItem(1);
  Pixel->ExtraShaderData.AddItem(2);
  Pixel->PostLoad();
  ASSERT_NE(Pixel->Instance, nullptr);
  EXPECT_EQ(Pixel->Instance->ShaderId, 10);
  EXPECT_EQ(Pixel->Instance->PixelShader, Pixel);
  // Neither count can be negative, so a sum of 0 means both arrays are empty.
  EXPECT_EQ(Pixel->ShaderData.Num() + Pixel->ExtraShaderData.Num(), 0);
  // An instance points back at its shader, so destroying the shader has to drop its instances as
  // well.
  Pixel->ConditionalDestroy();
  EXPECT_EQ(Pixel->Instance, nullptr);
  Vertex->ConditionalDestroy();
  EXPECT_EQ(Vertex->Instances.Num(), 0);
}

// A getter keeps its material and returns the same one until garbage is collected, then builds
// another over the same shader. A caller may therefore hold the pointer only until the next
// collection.
TEST_F(ShaderMaterialTest, AGetterMakesOneMaterialFromItsShaderUntilTheNextCollection) {
  // The shaders are made before the first getter call; a lookup that missed would leave a material
  // without a shader.
  UZulShader* Masked = Shader("SkeletalMesh", "SKL_Masked", 2, {3, -1});
  Shader("BSP", "BSP_Zone", 0);
  UZulShaderMaterial* M = FBuiltInShaders::GetSkeletal_DefaultMaterial();
  ASSERT_NE(M, nullptr);
  EXPECT_EQ(M->Shader, Masked);
  EXPECT_EQ(M->GetOuter(), UObject::GetTransientPackage());
  ASSERT_EQ(M->Textures.Num(), 2);
  EXPECT_EQ(M->VertexShaderRegisters.Num(), 2);
  EXPECT_EQ(M->PixelShaderRegisters.Num(), 2);
  EXPECT_EQ(M->Textures(0).Textures.Num(), 3) << "one slot per stage";
  EXPECT_EQ(M->Textures(1).Textures.Num(), 1) << "a pass without pixel shader has one slot";
  EXPECT_EQ(FBuiltInShaders::GetSkeletal_DefaultMaterial(), M);
  // Marks this material. After the collection an empty slot 2 identifies a new one, which
  // comparing addresses could not do reliably, since the allocator may reuse M's memory.
  M->SetTexture(0, 2, Texture(4, 4));

  UObject::CollectGarbage(RF_Native);
  UZulShaderMaterial* Fresh = FBuiltInShaders::GetSkeletal_DefaultMaterial();
  ASSERT_NE(Fresh, nullptr);
  EXPECT_EQ(Fresh->Shader, Masked);
  ASSERT_EQ(Fresh->Textures.Num(), 2);
  EXPECT_EQ(Fresh->Textures(0).Textures(2), nullptr) << "a new material with empty slots";

  // A shader without passes: one entry in each array, no slots.
  UZulShaderMaterial* Zone = FBuiltInShaders::GetBsp_ZoneMaterial();
  ASSERT_EQ(Zone->Textures.Num(), 1);
  EXPECT_EQ(Zone->Textures(0).Textures.Num(), 0);
  EXPECT_EQ(Zone->VertexShaderRegisters.Num(), 1);
}

// A missing shader still gives a material that is not null, with a null Shader and empty arrays,
// and it can be asked for its size and streams. Callers must test Shader, not the pointer, to
// learn whether it can draw.
TEST_F(ShaderMaterialTest, AMissingShaderLeavesAnEmptyMaterialAndIsReportedOnce) {
  UZulShaderMaterial* M = FBuiltInShaders::GetProjectorMaterial_RefPoseMasked_SkeletalMesh();
  ASSERT_NE(M, nullptr);
  EXPECT_EQ(M->Shader, nullptr);
  EXPECT_EQ(M->Textures.Num() + M->VertexShaderRegisters.Num() + M->PixelShaderRegisters.Num(), 0);
  EXPECT_EQ(M->RequiredUVStreams(), 0);
  EXPECT_EQ(M->MaterialUSize(), 0);
  // Reported at the first miss of the run (which may have been an earlier
  // test's), never again.
  auto Reports = [&] {
    INT N = 0;
    for (const std::string& Line : Warn.Lines)
      N += Line == "Built-in shader t_zulshader.TerrainShaders.PRJ_SKL_RefPoseMasked not found: its material draws nothing";
    return N;
  };
  const INT Before = Reports();
  EXPECT_LE(Before, 1);
  // The collection drops the kept material, so the next call has to look the shader up and miss
  // again. Without it the first material would be returned and the second report could not occur.
  UObject::CollectGarbage(RF_Native);
  FBuiltInShaders::GetProjectorMaterial_RefPoseMasked_SkeletalMesh();
  EXPECT_EQ(Reports(), Before);
  // A null material is accepted; the check is that the call returns.
  FBuiltInShaders::InitDefaultZulShaderMaterial(nullptr, "t_zulshader.BSP.BSP_Zone", nullptr);
}

// One final blend is shared by all callers and set back to its defaults at each call. Settings
// have to be made after the getter call and last only until somebody calls it again.
TEST_F(ShaderMaterialTest, TheFinalBlendIsResetForEveryCallerAndTheProxiesAreOpaque) {
  UFinalBlend* Blend = FBuiltInShaders::GetFinalBlend();
  ASSERT_NE(Blend, nullptr);
  EXPECT_EQ(Blend->FinalBlendFlags, UFinalBlend::bZWrite | UFinalBlend::bZTest | UFinalBlend::bTwoSided);
  Blend->FinalBlendFlags = UFinalBlend::bAlphaTest | UFinalBlend::bFinalBlendFlag5;
  Blend->FrameBufferBlending = FB_Translucent;
  Blend->AlphaRef = 99;
  EXPECT_EQ(FBuiltInShaders::GetFinalBlend(), Blend);
  EXPECT_EQ(Blend->FinalBlendFlags, UFinalBlend::bZWrite | UFinalBlend::bZTest | UFinalBlend::bTwoSided);
  EXPECT_EQ(Blend->FrameBufferBlending, FB_Overwrite);

  struct FCase {
    UProxyBitmapMaterial* Proxy;
    FColor Color;
  };
  for (const FCase& C : {FCase{FBuiltInShaders::GetOpaqueWhiteTexture(), FColor(255, 255, 255, 255)},
                         FCase{FBuiltInShaders::GetOpaqueGreyTexture(), FColor(127, 127, 127, 255)}}) {
    ASSERT_NE(C.Proxy, nullptr);
    EXPECT_EQ(C.Proxy->USize, 1);
    EXPECT_EQ(C.Proxy->Format, TEXF_RGBA8);
    FTexture* T = C.Proxy->GetRenderInterface()->GetTextureInterface();
    ASSERT_NE(T, nullptr);
    // At four bytes a pixel the start of the raw data is the first pixel, so it can be read as one
    // FColor. The grey keeps an alpha of 255, which is what makes it opaque.
    EXPECT_EQ(*(FColor*)T->GetRawTextureData(0), C.Color);
  }
  // Rebuilt after a collection, over the same solid colours.
  FBaseTexture* White = FBuiltInShaders::GetOpaqueWhiteTexture()->GetRenderInterface();
  UObject::CollectGarbage(RF_Native);
  EXPECT_EQ(FBuiltInShaders::GetOpaqueWhiteTexture()->GetRenderInterface(), White);
}

TEST_F(ShaderMaterialTest, EveryBuiltInMaterialNamesItsShaderPath) {
  // Valid indices run from 0 to 53. The last check below asks for index 54, one past the end, and
  // expects null.
  EXPECT_EQ(FBuiltInShaders::NumShaderMaterials, 25 + 29);
  EXPECT_STREQ(FBuiltInShaders::GetShaderPath(FBuiltInShaders::BS_MaskedSkeletalMaterial), "SkeletalMesh.SKL_Masked");
  EXPECT_STREQ(FBuiltInShaders::GetShaderPath(FBuiltInShaders::BS_Projector_DefaultMasked_BSP_Material),
               "TerrainShaders.PRJ_BSP_DefaultMasked");
  EXPECT_STREQ(FBuiltInShaders::GetShaderPath(FBuiltInShaders::BS_Projector_Shadow_Terrain_Material),
               "TerrainShaders.PRJ_TER_Shadow");
  EXPECT_STREQ(FBuiltInShaders::GetShaderPath(FBuiltInShaders::BS_Projector_Lit_TerrainShadow_Material),
               "TerrainShaders.PRJ_TER_Lit");
  EXPECT_EQ(FBuiltInShaders::GetShaderPath(FBuiltInShaders::NumShaderMaterials), nullptr);
}

}  // namespace

namespace {

// The sample disc's shader package, written without the saver, gives every
// built-in material its shader: passes, slots and instances as described.
TEST_F(ShaderMaterialTest, TheSampleDiscsShaderPackageGivesEveryGetterItsShader) {
  const std::vector<BYTE> File = ZulShaderPackageFile();
  Disc.SetFile("../System/t_zulshader.u", std::string(File.begin(), File.end()));
  FBuiltInShaders::LoadBuiltInShaders();
  // An empty log is not enough by itself: a miss already reported earlier in the run is not
  // reported again, so the loop still tests each Shader.
  EXPECT_EQ(Warn.All(), "");
  for (INT i = 0; i < FBuiltInShaders::NumShaderMaterials; i++) {
    // An entry is the address of the variable that holds the material, so the entry and the
    // material need separate null checks.
    ASSERT_NE(GBuiltInShaders.Entries[i], nullptr);
    UZulShaderMaterial* M = (UZulShaderMaterial*)*GBuiltInShaders.Entries[i];
    const std::string Path = FBuiltInShaders::GetShaderPath(i);
    ASSERT_NE(M, nullptr) << Path;
    ASSERT_NE(M->Shader, nullptr) << Path;
    EXPECT_EQ(std::string(*M->Shader->GetPathName()), "t_zulshader." + Path);
    ASSERT_GE(M->Shader->NumPasses, 1) << Path;
    ASSERT_EQ(M->Textures.Num(), M->Shader->NumPasses) << Path;
    for (INT Pass = 0; Pass < M->Shader->NumPasses; Pass++) {
      UZulPixelShader* Pixel = M->Shader->PixelShaders(Pass);
      ASSERT_NE(Pixel, nullptr) << Path;
      // A material's slots match the pixel shader's stage sources one to one, so a texture set in
      // slot n feeds stage n of that pass.
      EXPECT_EQ(M->Textures(Pass).Textures.Num(), Pixel->StageSources.Num()) << Path;
      ASSERT_NE(Pixel->Instance, nullptr) << Path;
      EXPECT_NE(Pixel->Instance->ShaderId, 0) << Path;
      ASSERT_NE(M->Shader->VertexShaders(Pass), nullptr) << Path;
      EXPECT_EQ(M->Shader->RenderStates(Pass).ZWrite, 1) << Path;
    }
  }
  UZulShaderMaterial* Skeletal = FBuiltInShaders::GetSkeletal_DefaultMaterial();
  UZulVertexShader* Vertex = Skeletal->Shader->VertexShaders(0);
  EXPECT_EQ(Vertex->ShaderName, FString("SKL_Masked_p0"));
  ASSERT_EQ(Vertex->Instances.Num(), 5) << "the unlit one and four light counts";
  EXPECT_EQ(Vertex->GetVertexShader(4)->ShaderId, GetShaderIDFromName(FString("SKL_Masked_p0")));
  EXPECT_TRUE(Skeletal->RequiresSorting()) << "a masked shader blends";
  // A skeletal mesh's vertex shader hands the skinning its bones: the bone
  // base in register 0, the bone matrices from register 4 (without them every
  // skinned mesh would draw its reference pose).
  ASSERT_EQ(Vertex->Variables.Num(), 2);
  EXPECT_EQ(Vertex->Variables(0).Kind, 73);
  EXPECT_EQ(Vertex->Variables(0).Register, 0);
  EXPECT_EQ(Vertex->Variables(1).Kind, 74);
  EXPECT_EQ(Vertex->Variables(1).Register, 4);
  EXPECT_EQ(Vertex->Variables(1).Value.X, 0.f);
  UZulShaderMaterial* Projector = FBuiltInShaders::GetProjectorMaterial_DefaultMasked_BSP();
  EXPECT_EQ(Projector->Shader->PixelShaders(0)->StageSources.Num(), 2);
  EXPECT_EQ(Projector->Shader->PixelShaders(0)->StageSources(0), 8);
  EXPECT_EQ(Projector->Shader->PixelShaders(0)->StageSources(1), 9);
  EXPECT_EQ(FBuiltInShaders::GetScreenEffect_SunGlowCreateMaskMaterial()->Textures.Num(), 2) << "two passes";
}

// A render interface draws a shader material only when its shader's geometry
// type is the one its caller passes: each built-in material of the disc's
// set carries the type its drawing code passes.
TEST_F(ShaderMaterialTest, TheSampleDiscsShadersCarryTheGeometryTypeTheirCallersPass) {
  const std::vector<BYTE> File = ZulShaderPackageFile();
  Disc.SetFile("../System/t_zulshader.u", std::string(File.begin(), File.end()));
  FBuiltInShaders::LoadBuiltInShaders();
  const struct {
    // The row holds the getter, not its result, so a null material is caught in the loop before
    // its shader is read.
    UZulShaderMaterial* (*Get)();
    BYTE GeometryType;
  } Cases[] = {
      {&FBuiltInShaders::GetStaticMesh_DefaultMaterial, 1},
      {&FBuiltInShaders::GetSkeletal_DefaultMaterial, 2},
      {&FBuiltInShaders::GetScreenEffect_SunGlowCreateMaskMaterial, 5},
      {&FBuiltInShaders::GetScreenEffect_SunGlowRenderMaterial, 5},
      {&FBuiltInShaders::GetRenderTargetEffect_SunGlowCopyMaskMaterial, 6},  // the bloom's copy of the screen
      {&FBuiltInShaders::GetDeco_GrassMaterial, 7},
      {&FBuiltInShaders::GetDeco_BasicMaterial, 7},
  };
  for (const auto& C : Cases) {
    UZulShaderMaterial* M = C.Get();
    ASSERT_NE(M, nullptr);
    ASSERT_NE(M->Shader, nullptr) << *M->GetPathName();
    EXPECT_EQ(M->Shader->GeometryType, C.GeometryType) << *M->Shader->GetPathName();
  }
}

}  // namespace
