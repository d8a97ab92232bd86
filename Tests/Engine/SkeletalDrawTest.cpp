// Skeletal drawing on a recording render interface: the draw order of two
// sections of two batches with GX clipping switched back on last, the floor
// brightness, the shadow pass's material, a capability too low to skin, the
// projectors' lifetime on the projector base, their material, shader
// variables and mask coordinates, the material lookup, the
// viewport's lighting test, and the extended mesh's parts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Foundation/CoreGlobals.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineGlobals.h"
#include "Engine/Actors/Info.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Animation/SkeletalRender.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Render/BuiltInShaders.h"
#include "Engine/Render/DynamicActor.h"
#include "Engine/Render/NullRenderDevice.h"
#include "Engine/Render/ProjectorRenderInfo.h"
#include "Engine/Render/RenderTypes.h"
#include "Engine/Render/SceneNode.h"
#include "Engine/Render/ShaderMaterial.h"
#include "Engine/Render/Texture.h"
#include "Platform/GX/GXFrontEndState.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/RecordingRenderInterface.h"
#include "Tests/Support/Engine/SpawnMoveTestDoubles.h"
#include "Tests/Support/Engine/TestClient.h"
#include "Tests/Support/EngineFixtures/ShaderSet.h"
#include "Tests/Support/EngineFixtures/SkeletalTestMeshes.h"

namespace {

// Keeps the materials set, and the GX clip mode and the numbers of each
// indexed draw.
class FSkinRecorder : public FRecordingRenderInterface {
public:
  // The pointers as passed. A shared final blend shows up once for each section, and reading its
  // fields after the draw gives only what the last section set.
  std::vector<UMaterial*> Materials;
  std::vector<INT> ClipModesAtDraw;
  std::vector<std::string> Draws;  // "first count min max"
  std::vector<FMatrix> Transforms;

  // 256 is the capability at which SkinVariantForCaps picks variant 2, the one whose batches
  // MakeMesh fills. A case that wants less lowers it after construction.
  FSkinRecorder() { Caps.Caps[5] = 256; }
  void SetMaterial(BYTE GeometryType, UMaterial* InMaterial, FString* ErrorString, UMaterial** ErrorMaterial,
                   INT* NumPasses) override {
    // The base records first in each override, so Calls keeps the complete sequence and the lists
    // here only add detail to it.
    FRecordingRenderInterface::SetMaterial(GeometryType, InMaterial, ErrorString, ErrorMaterial, NumPasses);
    Materials.push_back(InMaterial);
  }
  void SetTransform(ETransformType Type, const FMatrix& Matrix) override {
    FRecordingRenderInterface::SetTransform(Type, Matrix);
    Transforms.push_back(Matrix);
  }
  void DrawIndexedPrimitive(INT StateCommitted, EPrimitiveType Type, INT NumPrimitives, INT FirstIndex, INT MinIndex,
                            INT MaxIndex) override {
    FRecordingRenderInterface::DrawIndexedPrimitive(StateCommitted, Type, NumPrimitives, FirstIndex, MinIndex,
                                                    MaxIndex);
    // The mode must be read during the draw: Render switches clipping back on before it returns,
    // so afterwards GState no longer tells how the batches were drawn.
    ClipModesAtDraw.push_back(GState.ClipMode);
    Draws.push_back(std::to_string(FirstIndex) + " " + std::to_string(NumPrimitives) + " " +
                    std::to_string(MinIndex) + " " + std::to_string(MaxIndex));
  }
};

// Draws small made-up meshes through their instance's Render and reads the recorder and the g_
// shader globals afterwards. Each Draw has its own record and scene node, so what carries over
// between two draws of a case is the state of the actor, mesh, viewport, GState and those globals.
class SkeletalDrawTest : public FEngineLevelTest {
public:
  UViewport* Viewport = nullptr;
  APlayerController* Player = nullptr;
  UTexture* Skin0 = nullptr;
  UTexture* Skin1 = nullptr;

  void SetUp() override {
    FEngineLevelTest::SetUp();
    // The package must be on the disc before the first draw, since the built-in materials a draw
    // asks for take their shaders from it.
    const std::vector<BYTE> File = ZulShaderPackageFile();
    Disc.SetFile("../System/t_zulshader.u", std::string(File.begin(), File.end()));
    Viewport = (UViewport*)Make(UTestViewport::StaticClass());
    Player = (APlayerController*)Place(APlayerController::StaticClass(), "Player", FVector(0, 0, 0));
    // One of the lit modes; cases about unlit or shadow drawing change it before they draw.
    Player->ViewMode = 5;
    Viewport->PlayerActor = Player;
    Player->Player = Viewport;
    Skin0 = (UTexture*)Make(UTexture::StaticClass(), "Skin0");
    Skin1 = (UTexture*)Make(UTexture::StaticClass(), "Skin1");
    // Clipping starts off so that finding it on after a draw proves that the draw switched it, and
    // finding it still off proves an early return.
    GState.ClipMode = GX_CLIP_DISABLE;
  }

  // A mesh of Class with the three chain bones "B0".."B2", two materials
  // and one level of detail: two sections of two batches each in the drawn
  // variant, batch b of section s covering 8 indices from 10 * (2s + b).
  USkeletalMesh* MakeMesh(const TCHAR* Name, UClass* Class = USkeletalMesh::StaticClass()) {
    USkeletalMesh* Mesh = (USkeletalMesh*)Make(Class, Name);
    // Only the bones are borrowed from the chain mesh, because it is a plain USkeletalMesh and
    // Class may ask for a derived one.
    USkeletalMesh* Chain = MakeTestChainMesh(3);
    Mesh->MeshScale = FVector(1.f, 1.f, 1.f);
    // Placement new on an array appends an element and returns it; the sections and batches below
    // are added in the same way.
    for (INT b = 0; b < 3; b++)
      *::new (Mesh->RefSkeleton) FMeshBone() = Chain->RefSkeleton(b);
    Mesh->Materials.AddItem(Skin0);
    Mesh->Materials.AddItem(Skin1);
    // Mesh material slot m refers to entry m of Materials, so section 0 draws with Skin0 and
    // section 1 with Skin1 unless the actor has skins.
    for (INT m = 0; m < 2; m++)
      Mesh->MeshMaterials.AddItem(FMeshMaterial{0, m});
    FStaticLODModel* Model = ::new (Mesh->LODModels) FStaticLODModel();
    for (INT s = 0; s < 2; s++) {
      FSkelMeshSection* Section = ::new (Model->Sections) FSkelMeshSection();
      Section->MaterialIndex = (_WORD)s;
      Section->NumTriangles = 12;
      for (INT b = 0; b < 2; b++) {
        FBoneRemapTable* Batch = ::new (Section->BatchLists[DRAWN_VARIANT]) FBoneRemapTable();
        Batch->FirstIndex = 10 * (2 * s + b);
        // Eight strip indices make 8 - 2 = 6 triangles, the 6 in the expected draws. The starts 0,
        // 10, 20 and 30 leave two unused indices between batches, so a wrong start or length
        // cannot look right by running on into the next batch.
        Batch->NumIndices = 8;
        // The lower bound follows the section and the upper one the batch, so mixing up the two
        // loops shows in the recorded range. Batch 1 of section 1 gives 1 and 6.
        Batch->MinVertex = s;
        Batch->MaxVertex = 5 + b;
        Batch->Bones.AddItem(0);
        Batch->Bones.AddItem(BYTE(1 + b));
      }
    }
    Model->PointProjectorStreams();
    return Mesh;
  }

  AActor* MakeActor(const TCHAR* Name, UMesh* Mesh, const FVector& Location = FVector(100, 0, 0)) {
    AActor* Actor = Place(ATestEventActor::StaticClass(), Name, Location);
    Actor->Mesh = Mesh;
    Actor->DrawType = 2;
    Actor->DrawScale = 1.f;
    Actor->DrawScale3D = FVector(1, 1, 1);
    return Actor;
  }

  // Draws Actor with a record whose sphere of radius Radius sits at the
  // actor, seen from the origin.
  void Draw(AActor* Actor, FSkinRecorder& RI, FLOAT Radius = 50.f, TList<FDynamicLight*>* Lights = nullptr,
            TList<FProjectorRenderInfo*>* Projectors = nullptr) {
    FDynamicActor Record(Actor);
    Record.BoundingSphere = FSphere(Actor->Location, Radius);
    Record.AmbientColor = FColor(100, 60, 20, 200);
    FLevelSceneNode Node;
    Node.Viewport = Viewport;
    Actor->Mesh->MeshGetInstance(Actor)->Render(&Record, &Node, Lights, Projectors, &RI);
  }
};

// The expected list has four calls of common setup, then for each section two calls and five for
// each of its two batches: 4 + 2 * (2 + 2 * 5) = 28. Within a batch the constants are set and
// committed before the vertices are skinned, and the draw comes last.
TEST_F(SkeletalDrawTest, TwoSectionsOfTwoBatchesDrawInOrderAndClippingComesBackOnLast) {
  AActor* Actor = MakeActor("Soldier", MakeMesh("Body"));
  FSkinRecorder RI;
  Draw(Actor, RI);

  std::vector<std::string> Expected = {"SetTransform 0", "SetAmbientLight", "SetVertexStreams 1", "SetIndexBuffer 0"};
  for (INT s = 0; s < 2; s++) {
    Expected.push_back("SetMaterial");
    // 0xa0 is 160, so the section commits all state except those bits and each batch then commits
    // just them. Together the two commits cover everything without repeating the section's part
    // for every batch.
    Expected.push_back("CommitState " + std::to_string(~0xa0));
    for (INT b = 0; b < 2; b++)
      for (const std::string& Call : {std::string("SetShaderConstants"), std::string("CommitState 160"),
                                      std::string("CacheSkinnedVertices"), std::string("SetDisplayList"),
                                      "DrawIndexedPrimitive 1 6 " + std::to_string(10 * (2 * s + b))})
        Expected.push_back(Call);
  }
  // The recorded SetMaterial text goes on after the name. It is cut on a copy so that the
  // comparison is about order only; the materials themselves are compared by pointer below.
  std::vector<std::string> Calls = RI.Calls;
  for (std::string& Call : Calls)
    if (Call.rfind("SetMaterial", 0) == 0)
      Call = "SetMaterial";
  EXPECT_EQ(Calls, Expected);
  EXPECT_EQ(RI.Draws, (std::vector<std::string>{"0 6 0 5", "10 6 0 6", "20 6 1 5", "30 6 1 6"}));
  EXPECT_EQ(GState.ClipMode, GX_CLIP_ENABLE);
  // Both sections draw through the final blend over the default skeletal
  // material, which carries the second section's texture last.
  ASSERT_EQ(RI.Materials.size(), 2u);
  ASSERT_NE(FBuiltInShaders::GetSkeletal_DefaultMaterial(), nullptr);
  EXPECT_EQ(RI.Materials[0], (UMaterial*)FBuiltInShaders::GetFinalBlend());
  EXPECT_EQ(FBuiltInShaders::GetFinalBlend()->Material, (UMaterial*)FBuiltInShaders::GetSkeletal_DefaultMaterial());
  // The palette and the drawn bone names are the mesh's.
  EXPECT_EQ(g_BoneTableUsed, 9);
  // Names are kept once per bone, while the palette's 9 entries are three for each of the three
  // bones.
  EXPECT_EQ(g_NumBoneNames, 3);
  EXPECT_EQ(g_BoneNames[2], FName("B2"));
}

// Clipping is switched off only for an actor whose sphere is small for its distance: at 1000 units
// a radius of 20 qualifies and one of 600 does not. The draw leaves its decision in the device's
// SmallObjectClipping and sets the mode to enabled when it is done, whichever way it decided.
TEST_F(SkeletalDrawTest, ASmallActorFarAwayDrawsWithGXClippingOffWhenTheDeviceAllowsIt) {
  AActor* Actor = MakeActor("Soldier", MakeMesh("Body"), FVector(1000, 0, 0));
  UNullRenderDevice* Device = (UNullRenderDevice*)Make(UNullRenderDevice::StaticClass());
  URenderDevice* SavedDevice = GRenderDevice;
  // The device is a global, so the previous one is saved here and put back at the end of the case.
  GRenderDevice = Device;
  FSkinRecorder Small;
  Draw(Actor, Small, 20.f);
  EXPECT_EQ(Device->SmallObjectClipping, 1);
  // One entry for each of the four batches, so the mode has to hold through both sections.
  EXPECT_EQ(Small.ClipModesAtDraw, (std::vector<INT>(4, GX_CLIP_DISABLE)));
  EXPECT_EQ(GState.ClipMode, GX_CLIP_ENABLE);

  // A large one, or one that asks not to be, keeps clipping on.
  FSkinRecorder Large;
  Draw(Actor, Large, 600.f);
  EXPECT_EQ(Device->SmallObjectClipping, 0);
  Actor->ActorFlags2 |= AActor::bNoClipOptimization;
  FSkinRecorder Exempt;
  // Set explicitly, so that the exempt draw starts with clipping on and the check shows that it
  // was not switched off.
  GState.ClipMode = GX_CLIP_ENABLE;
  Draw(Actor, Exempt, 20.f);
  EXPECT_EQ(Device->SmallObjectClipping, 0);
  EXPECT_EQ(Exempt.ClipModesAtDraw, (std::vector<INT>(4, GX_CLIP_ENABLE)));
  GRenderDevice = SavedDevice;
}

TEST_F(SkeletalDrawTest, FloorBrightnessScalesTheSunlightByItsFourthRoot) {
  EXPECT_FLOAT_EQ(FloorLightBrightness(FColor(255, 255, 255, 255)), 1.f);
  // 16 / 255 is about 0.0627, whose fourth root is about 0.5005, hence the tolerance of 0.001.
  // White and black stay at exactly 1 and 0.
  EXPECT_NEAR(FloorLightBrightness(FColor(16, 16, 16, 255)), 0.5f, 1e-3f);
  EXPECT_FLOAT_EQ(FloorLightBrightness(FColor(0, 0, 0, 0)), 0.f);
}

TEST_F(SkeletalDrawTest, RenderModeThirtySixDrawsEverySectionWithTheShadowMaterial) {
  AActor* Actor = MakeActor("Soldier", MakeMesh("Body"));
  // In this mode the sections' own skins are not used, and the shadow material is passed directly
  // instead of being wrapped in the shared final blend.
  Player->ViewMode = 36;
  FSkinRecorder RI;
  Draw(Actor, RI);
  UMaterial* Shadow = FBuiltInShaders::GetSkeletal_ShadowMaterial();
  ASSERT_NE(Shadow, nullptr);
  EXPECT_EQ(RI.Materials, (std::vector<UMaterial*>{Shadow, Shadow}));
}

TEST_F(SkeletalDrawTest, ACapabilityBelowNinetySixSkinsNothing) {
  AActor* Actor = MakeActor("Soldier", MakeMesh("Body"));
  FSkinRecorder RI;
  // 95 is the highest value still refused. The test comes after the transform and ambient light
  // are set, so exactly those two calls are recorded, but before the streams, the index buffer and
  // the clip mode.
  RI.Caps.Caps[5] = 95;
  Draw(Actor, RI);
  EXPECT_TRUE(RI.Draws.empty());
  EXPECT_EQ(RI.Calls, (std::vector<std::string>{"SetTransform 0", "SetAmbientLight"}));
  // The early return leaves GX clipping as it was.
  EXPECT_EQ(GState.ClipMode, GX_CLIP_DISABLE);
  // Each threshold belongs to the variant it opens: 96 and 191 give variant 0, 192 gives 1 and 256
  // gives 2.
  EXPECT_EQ(SkinVariantForCaps(96), 0);
  EXPECT_EQ(SkinVariantForCaps(191), 0);
  EXPECT_EQ(SkinVariantForCaps(192), 1);
  EXPECT_EQ(SkinVariantForCaps(256), 2);
}

// Two ways to draw nothing that stop at different points. The hidden skin skips the sections but
// still builds the palette, while the mesh without detail models returns before it makes a single
// call.
TEST_F(SkeletalDrawTest, AHiddenSkinOrAMeshWithoutModelsDrawsNothing) {
  AActor* Actor = MakeActor("Soldier", MakeMesh("Body"));
  // Going by its effect, setting this to 1 suppresses the section draws.
  Viewport->bShowSkins = 1;
  FSkinRecorder Hidden;
  Draw(Actor, Hidden);
  EXPECT_TRUE(Hidden.Draws.empty());
  EXPECT_EQ(g_BoneTableUsed, 9);  // the palette is still built
  Viewport->bShowSkins = 0;
  AActor* Empty = MakeActor("Empty", MakeTestChainMesh(2, "Bare"));
  FSkinRecorder None;
  Draw(Empty, None);
  EXPECT_TRUE(None.Calls.empty());
}

// The projectors on the actor's list are tested for age while its sections are drawn. One that is
// dropped loses the list's reference, and one that is drawn gets the current time as its
// LastRenderTime, which keeps it alive for later draws.
TEST_F(SkeletalDrawTest, AProjectorUndrawnForOneAndAHalfSecondsLeavesTheBasesListAndALiveOneDrawsEveryBatch) {
  AActor* Actor = MakeActor("Soldier", MakeMesh("Body"));
  Player->ShowFlags |= SHOW_Projectors;
  // An actor without level info counts its time from 0, so the record's times are set relative to
  // whichever value applies.
  const DOUBLE Now = Actor->LevelInfo ? Actor->LevelInfo->ElapsedTime : 0.0;
  FProjectorRenderInfo* Live = FProjectorRenderInfo::Allocate();
  FProjectorRenderInfo* Dead = FProjectorRenderInfo::Allocate();
  Live->Material = Skin1;
  Dead->Material = Skin1;
  Live->ReferenceCount = 2;  // ours and the list's
  Dead->ReferenceCount = 2;
  Dead->Expires = Now + 100.0;  // expiring, but not yet
  // Exactly 1.5 seconds is already stale, and the drop does not wait for Expires, which is still
  // 100 seconds away.
  Dead->LastRenderTime = Now - 1.5;
  // The stale record stands first, so removing it moves the live one to index 0 in the middle of
  // the walk. The live one must still be visited and drawn.
  Actor->DynamicProjectors.AddItem(Dead);
  Actor->DynamicProjectors.AddItem(Live);
  FSkinRecorder RI;
  Draw(Actor, RI);
  // The first section's test drops the stale one with the list's reference.
  ASSERT_EQ(Actor->DynamicProjectors.Num(), 1);
  EXPECT_EQ(Actor->DynamicProjectors(0), Live);
  EXPECT_EQ(Dead->ReferenceCount, 1);
  EXPECT_EQ(Live->ReferenceCount, 2);
  EXPECT_EQ(Live->LastRenderTime, Now);
  EXPECT_EQ(RI.Draws.size(), 8u);  // four batches, then four under the projector
  Actor->DynamicProjectors.Empty();
  FProjectorRenderInfo::Release(Live);
  FProjectorRenderInfo::Release(Dead);
}

// The projector is handed to Render in a list of its own instead of through the actor. Its
// archetype selects the built-in material, and its values end up in the g_ globals: colours scaled
// so that 255 becomes 1, and two w components that depend on the flags.
TEST_F(SkeletalDrawTest, AProjectorDrawsWithTheSkeletalProjectorMaterialAndSetsItsShaderVariables) {
  AActor* Actor = MakeActor("Soldier", MakeMesh("Body"));
  Player->ShowFlags |= SHOW_Projectors;
  FProjectorRenderInfo Record;
  Record.Material = Skin1;
  Record.MaterialColor = FColor(9, 8, 7, 6);
  // Sixteen different values, so that a transposed or shifted matrix cannot pass; row 1, for
  // example, must arrive as 4, 5, 6, 7.
  for (INT i = 0; i < 4; i++)
    for (INT j = 0; j < 4; j++)
      Record.Matrix.M[i][j] = FLOAT(4 * i + j);
  Record.TransparentFactor = FColor(255, 0, 0, 255);
  Record.TransparentColor = FColor(0, 0, 255, 0);
  Record.Direction = FVector(0, 0, -1);
  Record.Origin = FVector(10, 20, 30);
  Record.ProjectionDepth = 400.f;
  struct FCase {
    INT Archetype, Flags;
    // The lambdas are needed for the return type: the getters return UZulShaderMaterial*, and a
    // pointer to such a function does not convert to one returning UMaterial*.
    UMaterial* (*Expected)();
    FLOAT VectorW, PositionW;
  };
  // Without flags both w components are 0. With the two flags the vector's w is 1 and the
  // position's is 1 / 400 = 0.0025, the inverse of the projection depth.
  for (const FCase& C :
       {FCase{PA_Default, 0, [] { return (UMaterial*)FBuiltInShaders::GetProjectorMaterial_Default_SkeletalMesh(); },
              0.f, 0.f},
        FCase{PA_RefPose, PRF_NoBackfaceFade | PRF_Gradient,
              [] { return (UMaterial*)FBuiltInShaders::GetProjectorMaterial_RefPose_SkeletalMesh(); }, 1.f,
              1.f / 400.f}}) {
    Record.Archetype = C.Archetype;
    Record.Flags = C.Flags;
    TList<FProjectorRenderInfo*> Projectors(&Record);
    FSkinRecorder RI;
    Draw(Actor, RI, 50.f, nullptr, &Projectors);
    // Two section materials, then the projector's for each section.
    UMaterial* Expected = C.Expected();
    ASSERT_NE(Expected, nullptr);
    ASSERT_EQ(RI.Materials.size(), 4u) << C.Archetype;
    EXPECT_EQ(RI.Materials[2], Expected);
    EXPECT_EQ(RI.Materials[3], Expected);
    EXPECT_EQ(((UZulShaderMaterial*)Expected)->ShaderColor, FColor(9, 8, 7, 6));
    EXPECT_EQ(RI.Draws.size(), 8u);
    for (INT i = 0; i < 4; i++)
      EXPECT_EQ(g_ProjectorMatrix[i], FPlane(4.f * i, 4.f * i + 1, 4.f * i + 2, 4.f * i + 3)) << i;
    EXPECT_EQ(g_TransparentFactor, FPlane(1.f, 0.f, 0.f, 1.f));
    EXPECT_EQ(g_TransparentColor, FPlane(0.f, 0.f, 1.f, 0.f));
    EXPECT_EQ(g_ProjectorVector, FPlane(0.f, 0.f, -1.f, C.VectorW));
    EXPECT_EQ(g_ProjectorPosition, FPlane(10.f, 20.f, 30.f, C.PositionW));
  }
  // A radius flag without a depth leaves w at 0.
  Record.ProjectionDepth = 0.f;
  // Flags still holds the second row's value from the loop, so the inverse depth is asked for and
  // the zero depth has to be caught before the division. This relies on that row staying last.
  Record.SetShaderVariables();
  EXPECT_EQ(g_ProjectorPosition.W, 0.f);
}

// A projection onto a masked material must be cut out by the same mask. The draw therefore takes
// the masked projector material, copies the alpha test of the mask's pass into its overrides, and
// makes the projector stream supply the mask's coordinates first.
TEST_F(SkeletalDrawTest, AMaskedSectionMaterialGivesTheMaskedProjectorMaterialAndSwapsTheMasksCoordinates) {
  USkeletalMesh* Mesh = MakeMesh("Body");
  AActor* Actor = MakeActor("Soldier", Mesh);
  Player->ShowFlags |= SHOW_Projectors;
  // A shader material whose pass 0 slot 0 is an alpha-tested mask read
  // through coordinate set 2.
  UZulShader* Shader = (UZulShader*)Make(UZulShader::StaticClass(), "MaskedShader");
  Shader->AlphaMaskFlags = UZulShader::bAlphaTestMask;
  Shader->AlphaMaskPass = 0;
  Shader->AlphaMaskSlot = 0;
  Shader->AlphaMaskCoordinate = 2;
  // The state of the mask's pass. AlphaMaskPass is 0, so it has to be entry 0 of RenderStates,
  // from which the three overrides checked below are taken.
  FZulRenderState State = {};
  State.AlphaFunction = 3;
  State.AlphaRef = 77;
  State.Switch11 = 1;
  Shader->RenderStates.AddItem(State);
  UZulShaderMaterial* Masked = (UZulShaderMaterial*)Make(UZulShaderMaterial::StaticClass(), "MaskedSkin");
  Masked->Shader = Shader;
  ::new (Masked->Textures) FZulTextureList();
  Masked->Textures(0).Textures.AddItem(Skin0);
  Actor->Skins.AddItem(Masked);  // both slots draw with it
  Actor->Skins.AddItem(Masked);

  FProjectorRenderInfo Record;
  Record.Material = Skin1;
  TList<FProjectorRenderInfo*> Projectors(&Record);
  // No expected entry contains a 2, so each of the eight scales is seen to be written by the draw,
  // including those that become zero.
  for (INT i = 0; i < 8; i++)
    g_TexCoordScale[i] = FPlane(2.f, 2.f, 2.f, 2.f);
  FSkinRecorder RI;
  Draw(Actor, RI, 50.f, nullptr, &Projectors);
  UZulShaderMaterial* Expected = FBuiltInShaders::GetProjectorMaterial_DefaultMasked_SkeletalMesh();
  ASSERT_NE(Expected, nullptr);
  ASSERT_EQ(RI.Materials.size(), 4u);
  EXPECT_EQ(RI.Materials[0], (UMaterial*)Masked);
  EXPECT_EQ(RI.Materials[2], (UMaterial*)Expected);
  EXPECT_EQ(RI.Materials[3], (UMaterial*)Expected);
  EXPECT_EQ(Expected->AlphaFunctionOverride, 3);
  EXPECT_EQ(Expected->AlphaRefOverride, 77);
  EXPECT_EQ(Expected->Switch11Override, 1);
  // The projector stream reads the mask's set as its first, and the scales
  // are the pass's table (entries 0 to 3 plain, the rest zero) with 0 and 2
  // exchanged.
  const FRemappedSkelMeshVertexStream& Stream = Mesh->LODModels(0).ProjectorStreams[DRAWN_VARIANT];
  EXPECT_EQ(std::vector<INT>(Stream.TexCoordMap, Stream.TexCoordMap + 4), (std::vector<INT>{2, 1, 0, 3}));
  for (INT i = 0; i < 8; i++)
    EXPECT_EQ(g_TexCoordScale[i], i < 4 ? FPlane(1.f, 0.f, 0.f, 1.f) : FPlane(0.f, 0.f, 0.f, 0.f)) << i;

  // Without the mask the stream reads its own sets again.
  Actor->Skins.Empty();
  FSkinRecorder Plain;
  // Stream refers to the mesh's own stream, which still holds the exchanged map from the masked
  // draw. This draw has to write the plain order back, since nothing resets it in between.
  Draw(Actor, Plain, 50.f, nullptr, &Projectors);
  EXPECT_EQ(std::vector<INT>(Stream.TexCoordMap, Stream.TexCoordMap + 4), (std::vector<INT>{0, 1, 2, 3}));
  EXPECT_EQ(Plain.Materials[2], (UMaterial*)FBuiltInShaders::GetProjectorMaterial_Default_SkeletalMesh());
}

// A slot is looked up in the owner's Skins first and then in the mesh's materials. A slot beyond
// the lists is answered as slot 0, which is why slot 3 gives Skin0 at first and Own once a skin is
// added. Slot 1 stays Skin1 because the single skin covers only slot 0.
TEST_F(SkeletalDrawTest, TheMaterialOfASlotPrefersTheOwnersSkins) {
  USkeletalMesh* Mesh = MakeMesh("Body");
  AActor* Actor = MakeActor("Soldier", Mesh);
  UMeshInstance* Instance = Mesh->MeshGetInstance(Actor);
  UTexture* Own = (UTexture*)Make(UTexture::StaticClass(), "Own");
  EXPECT_EQ(Instance->GetMaterial(3, Actor), Skin0);
  EXPECT_EQ(Instance->GetMaterial(1, Actor), Skin1);
  // Without an owner there are no skins to ask, and the mesh's own material is returned.
  EXPECT_EQ(Instance->GetMaterial(0, nullptr), Skin0);
  Actor->Skins.AddItem(Own);
  EXPECT_EQ(Instance->GetMaterial(3, Actor), Own);
  EXPECT_EQ(Instance->GetMaterial(0, Actor), Own);
  EXPECT_EQ(Instance->GetMaterial(1, Actor), Skin1);
  // With both lists empty even the fall back to slot 0 finds nothing, so callers have to expect
  // null.
  Mesh->Materials.Empty();
  Actor->Skins.Empty();
  EXPECT_EQ(Instance->GetMaterial(3, Actor), nullptr);
}

TEST_F(SkeletalDrawTest, AViewportIsLitInTheLitModesAndInModeSixteenWithItsSwitch) {
  for (INT Mode : {5, 7, 8, 30}) {
    Player->ViewMode = Mode;
    EXPECT_TRUE(Viewport->IsLit()) << Mode;
  }
  for (INT Mode : {0, 1, 6, 16, 36}) {
    Player->ViewMode = Mode;
    EXPECT_FALSE(Viewport->IsLit()) << Mode;
  }
  Viewport->bLightingSwitch = 1;
  Player->ViewMode = 16;
  EXPECT_TRUE(Viewport->IsLit());
  // The view mode is read from the player, so a viewport without one counts as unlit even though
  // the lighting switch is still on.
  Viewport->PlayerActor = nullptr;
  EXPECT_FALSE(Viewport->IsLit());
  // The player is linked again so that the teardown meets the viewport as SetUp left it.
  Viewport->PlayerActor = Player;
}

// Outside the lit modes the draw fills the light globals with constants: a sun of 0.75 grey along
// (0, 0, 1) and a light count of 0. Each draw writes these globals, so they must be read before
// the next one.
TEST_F(SkeletalDrawTest, UnlitActorsTakeTheirOwnColourAndAFixedSun) {
  AActor* Actor = MakeActor("Soldier", MakeMesh("Body"));
  Player->ViewMode = 1;  // not lit
  FSkinRecorder RI;
  Draw(Actor, RI);
  EXPECT_EQ(g_SunlightColor[0], FPlane(0.75f, 0.75f, 0.75f, 1.f));
  EXPECT_EQ(g_SunlightVector[0], FPlane(0.f, 0.f, 1.f, 0.f));
  EXPECT_EQ(g_NumLights, 0);
}

// ---- Extended meshes ---------------------------------------------------------

class ExtendedSkeletalDrawTest : public SkeletalDrawTest {
public:
  AActor* Soldier = nullptr;
  AActor* Helmet = nullptr;
  AActor* Rifle = nullptr;
  UExtendedSkeletalMeshInstance* Instance = nullptr;

  void SetUp() override {
    SkeletalDrawTest::SetUp();
    Soldier = MakeActor("Soldier", MakeMesh("Body", UExtendedSkeletalMesh::StaticClass()));
    // The helmet's mesh is an extended one, so when attached it is drawn as a part on the
    // soldier's palette; the rifle's plain mesh makes it a separate actor with its own transform.
    // The helmet starts at (5, 5, 5), away from the soldier, so finding it at the soldier's place
    // afterwards shows that the draw moved it.
    Helmet = MakeActor("Helmet", MakeMesh("HelmetMesh", UExtendedSkeletalMesh::StaticClass()), FVector(5, 5, 5));
    Rifle = MakeActor("Rifle", MakeMesh("RifleMesh"), FVector(300, 0, 0));
    Instance = Cast<UExtendedSkeletalMeshInstance>(Soldier->Mesh->MeshGetInstance(Soldier));
    ASSERT_NE(Instance, nullptr);
  }
  void Attach(AActor* Actor) {
    FExtSkelMeshAttachmentInstance* Record = ::new (Instance->Attachments) FExtSkelMeshAttachmentInstance();
    // The record is zeroed as a whole and the two material indices are then set to -1, because a 0
    // there would name a real material slot.
    appMemzero(Record, sizeof(*Record));
    Record->AttachedActor = Actor;
    Record->BaseMaterialIndex = Record->PartMaterialIndex = -1;
  }
  // The indices in RI's calls of each call named Name.
  static std::vector<size_t> Where(const FSkinRecorder& RI, const std::string& Name) {
    std::vector<size_t> At;
    // The name is matched at the start of the recorded text only, so the arguments that follow it
    // do not matter.
    for (size_t i = 0; i < RI.Calls.size(); i++)
      if (RI.Calls[i].rfind(Name, 0) == 0)
        At.push_back(i);
    return At;
  }
};

TEST_F(ExtendedSkeletalDrawTest, PartsDrawOnTheBasesPaletteAndOtherActorsAfterThemWithTheirOwnTransform) {
  // The rifle is attached first although it must be drawn last, so the order seen cannot simply be
  // the order of attachment.
  Attach(Rifle);
  Attach(Helmet);
  FSkinRecorder RI;
  Draw(Soldier, RI);
  // Base, helmet and rifle: four batches each, the rifle last.
  EXPECT_EQ(RI.Draws.size(), 12u);
  // The base sets its transform for the palette and for its draw, and lights
  // once; the part reuses both; the rifle sets and lights its own.
  ASSERT_EQ(RI.Transforms.size(), 3u);
  EXPECT_EQ(Where(RI, "SetAmbientLight").size(), 2u);
  FMatrix BaseToWorld, RifleToWorld;
  Instance->MeshToWorld(BaseToWorld);
  Rifle->Mesh->MeshGetInstance(Rifle)->MeshToWorld(RifleToWorld);
  EXPECT_EQ(RI.Transforms[0], BaseToWorld);
  EXPECT_EQ(RI.Transforms[1], BaseToWorld);
  EXPECT_EQ(RI.Transforms[2], RifleToWorld);
  const std::vector<size_t> Draws = Where(RI, "DrawIndexedPrimitive");
  // Draw 7 is the last of the eight batches of base and helmet, and transform 2 is the rifle's, so
  // the rifle's transform cannot disturb the parts that share the base's.
  EXPECT_LT(Draws[7], Where(RI, "SetTransform")[2]);
  // The part stands at the soldier and its own pose was never evaluated.
  EXPECT_EQ(Helmet->Location, Soldier->Location);
  USkeletalMeshInstance* HelmetInstance = Cast<USkeletalMeshInstance>(Helmet->Mesh->MeshGetInstance(Helmet));
  ASSERT_NE(HelmetInstance, nullptr);
  EXPECT_EQ(HelmetInstance->SpaceBases.Num(), 0);
  // The scratch of the draw is released with it.
  EXPECT_EQ(UExtendedSkeletalMeshInstance::BaseMeshContext.MaterialEnabled.Num(), 0);
}

TEST_F(ExtendedSkeletalDrawTest, DrawBaseLastDrawsThePartsFirst) {
  Attach(Helmet);
  // Only the base's own draw moves behind the parts. Its palette still has to be built first,
  // because the parts are skinned from it.
  Soldier->ActorFlags2 |= AActor::bDrawBaseLast;
  FSkinRecorder RI;
  Draw(Soldier, RI);
  ASSERT_EQ(RI.Draws.size(), 8u);
  // The palette's transform, the part's four batches, then the base with
  // its transform and lighting.
  const std::vector<size_t> Transforms = Where(RI, "SetTransform");
  ASSERT_EQ(Transforms.size(), 2u);
  const std::vector<size_t> Draws = Where(RI, "DrawIndexedPrimitive");
  // Draws 0 to 3 are the part's batches. They lie between the transform set for the palette and
  // the one set for the base's draw.
  EXPECT_LT(Transforms[0], Draws[0]);
  EXPECT_LT(Draws[3], Transforms[1]);
  ASSERT_EQ(Where(RI, "SetAmbientLight").size(), 1u);
  EXPECT_LT(Draws[3], Where(RI, "SetAmbientLight")[0]);
  // The base's pose was evaluated, unlike that of an attached part, which borrows it.
  EXPECT_GT(Instance->SpaceBases.Num(), 0);
}

TEST_F(ExtendedSkeletalDrawTest, ADestroyedActorDrawsNothingAndItsInstanceLetsGo) {
  Attach(Helmet);
  // Only the flag is set, so the actor's memory stays valid while Render notices it.
  Soldier->ActorFlags |= AActor::bDestroyed;
  FSkinRecorder RI;
  FDynamicActor Record(Soldier);
  FLevelSceneNode Node;
  Node.Viewport = Viewport;
  // The instance is called directly instead of through Draw, which would ask the mesh for the
  // actor's instance first. The attached helmet is not drawn either, and the instance clears its
  // actor so that it keeps no pointer to one that is going away.
  Instance->Render(&Record, &Node, nullptr, nullptr, &RI);
  EXPECT_TRUE(RI.Calls.empty());
  EXPECT_EQ(Instance->GetActor(), nullptr);
}

}  // namespace
