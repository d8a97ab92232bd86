// Scene nodes and the level view: child matrices, the camera's projection
// (aspect, zone clip planes, projection behind the camera), the actor node's
// projector upkeep, zone fog blending, alpha fog, wind and the actor filter.
#include <gtest/gtest.h>

#include <cmath>

#include "Core/Foundation/CoreGlobals.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineGlobals.h"
#include "Engine/Actors/Info.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/DynamicActor.h"
#include "Engine/Render/RenderStandIns.h"
#include "Engine/Render/RenderTuning.h"
#include "Engine/Render/SceneNode.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/RecordingRenderInterface.h"
#include "Tests/Support/Engine/TestClient.h"
#include "Tests/Support/EngineFixtures/ModelBuilder.h"

namespace {

bool NearMatrix(const FMatrix& A, const FMatrix& B, FLOAT Tolerance = 1e-3f) {
  for (INT i = 0; i < 4; i++)
    for (INT j = 0; j < 4; j++)
      if (std::fabs(A.M[i][j] - B.M[i][j]) > Tolerance * Max(1.f, std::fabs(B.M[i][j])))
        return false;
  return true;
}

// A render interface that keeps the last distance and alpha fog it was given.
class FFogRecorder : public FRecordingRenderInterface {
public:
  INT FogOn = -1;
  FLOAT FogStart = 0.f, FogEnd = 0.f;
  FColor FogColor{0, 0, 0, 0};
  INT AlphaFogOn = -1;
  void SetDistanceFog(INT bEnable, FLOAT Start, FLOAT End, FColor Color) override {
    FogOn = bEnable;
    FogStart = Start;
    FogEnd = End;
    FogColor = Color;
  }
  void SetAlphaFog(INT bEnable, FLOAT, FLOAT) override { AlphaFogOn = bEnable; }
};

class SceneNodeTest : public FEngineLevelTest {
public:
  UViewport* Viewport = nullptr;
  APlayerController* Player = nullptr;

  void SetUp() override {
    FEngineLevelTest::SetUp();
    Viewport = MakePlayerViewport();
    Player = Viewport->PlayerActor;
    Player->ShowFlags = 0x8 | 0x8000 | 0x80000 | UViewport::SHOW_PlayerCtrl;
    GPixelAspectRatio = 1.f;
  }
  void TearDown() override {
    GPixelAspectRatio = 1.f;
    FEngineLevelTest::TearDown();
  }

  FCameraSceneNode Camera(FVector Location = FVector(0, 0, 0), FRotator Rotation = FRotator(0, 0, 0)) {
    return FCameraSceneNode(Viewport, &Viewport->RenderTarget, nullptr, Location, Rotation, 90.f,
                            NEAR_CLIPPING_PLANE, FAR_CLIPPING_PLANE);
  }
};

TEST_F(SceneNodeTest, AGrandchildIsTwoDeepAndAppliesItsOwnMatrixBeforeItsParents) {
  FCameraSceneNode Top = Camera(FVector(10, 20, 30), FRotator(0, 16384, 0));
  const FMatrix L1 = FTranslationMatrix(FVector(100, 0, 0));
  const FMatrix L2 = FTranslationMatrix(FVector(0, 50, 0)) * FInverseRotationMatrix(FRotator(0, 8192, 0));
  FLevelSceneNode Child(&Top, 3, L1);
  FLevelSceneNode Grandchild(&Child, 4, L2);
  EXPECT_EQ(Top.Recursion, 0);
  EXPECT_EQ(Child.Recursion, 1);
  EXPECT_EQ(Grandchild.Recursion, 2);
  EXPECT_EQ(Grandchild.Parent, &Child);
  EXPECT_EQ(Grandchild.ViewZone, 4);
  EXPECT_EQ(Grandchild.InvisibleZone, -1);
  EXPECT_EQ(Grandchild.ViewActor, nullptr);
  EXPECT_TRUE(NearMatrix(Grandchild.WorldToCamera, L2 * L1 * Top.WorldToCamera));
  EXPECT_TRUE(NearMatrix(Grandchild.WorldToScreen, Grandchild.WorldToCamera * Top.CameraToScreen));
  // The view point maps back to the camera's origin.
  const FVector Origin = Grandchild.WorldToCamera.TransformFVector(Grandchild.ViewOrigin);
  EXPECT_NEAR(Origin.Size(), 0.f, 1e-2f);
}

TEST_F(SceneNodeTest, OnAWideScreenTheHorizontalFieldWidensAndTheVerticalFollowsTheTarget) {
  FCameraSceneNode Normal = Camera();
  GPixelAspectRatio = 1.33333f;
  FCameraSceneNode Wide = Camera();
  EXPECT_NEAR(Wide.CameraToScreen.M[0][0], Normal.CameraToScreen.M[0][0] * 0.75f, 1e-4f);
  EXPECT_NEAR(Wide.CameraToScreen.M[1][1], Normal.CameraToScreen.M[1][1], 1e-6f);
  // 90 degrees across: tan(45) = 1; the vertical scale is the target's shape.
  EXPECT_NEAR(Normal.CameraToScreen.M[0][0], 1.f, 1e-5f);
  EXPECT_NEAR(Normal.CameraToScreen.M[1][1], 640.f / 480.f, 1e-5f);
}

TEST_F(SceneNodeTest, AZoneFarClipShortensTheDrawingProjectionButNotTheCombinedOne) {
  FCameraSceneNode Open = Camera();
  ASSERT_EQ(Open.ViewZone, 0);
  Info->ZoneFarClip = 20000.f;
  FCameraSceneNode Clipped = Camera();
  const FLOAT HalfFov = FLOAT(3.14159265358979323846 / 4.0);
  EXPECT_TRUE(NearMatrix(Clipped.CameraToScreen, FPerspectiveMatrix(HalfFov, 1.f, 640, 480, 10.f, 20000.f)));
  EXPECT_TRUE(NearMatrix(Clipped.WorldToScreen, Open.WorldToScreen));
  EXPECT_TRUE(NearMatrix(Clipped.ProjectorCameraToScreen,
                         FPerspectiveMatrix(HalfFov, 1.f, 640, 480, 10.f + GProjectorBiasNear,
                                            20000.f + GProjectorBiasFar)));
  // A zone of no clip leaves the node's own planes.
  Info->ZoneFarClip = 0.f;
  EXPECT_TRUE(NearMatrix(Camera().CameraToScreen, Open.CameraToScreen));
}

TEST_F(SceneNodeTest, ProjectingBehindTheCameraGivesNegativeWAndMirroredXY) {
  FCameraSceneNode Node = Camera();
  const FPlane Front = Node.Project(FVector(100, 10, 5));
  const FPlane Behind = Node.Project(FVector(-100, 10, 5));
  EXPECT_GT(Front.W, 0.f);
  EXPECT_LT(Behind.W, 0.f);
  EXPECT_GT(Front.X, 0.f);
  EXPECT_GT(Front.Y, 0.f);
  EXPECT_NEAR(Behind.X, -Front.X, 1e-5f);
  EXPECT_NEAR(Behind.Y, -Front.Y, 1e-5f);
  // Deproject undoes Project.
  const FVector Back = Node.Deproject(Front);
  EXPECT_NEAR(Back.X, 100.f, 1e-2f);
  EXPECT_NEAR(Back.Y, 10.f, 1e-2f);
  EXPECT_NEAR(Back.Z, 5.f, 1e-2f);
}

TEST_F(SceneNodeTest, AnExpiredProjectorLeavesTheLevelListEvenWhenTheActorWouldRejectIt) {
  AActor* Shown = Place(AActor::StaticClass(), "Shown", FVector(200, 0, 0));
  Shown->ActorFlags |= AActor::bAcceptsProjectors;
  Shown->ProjectorMask = 0x1;
  // Records on the stack, each with one reference of the test's besides the
  // level's, so that no drop releases them.
  FProjectorRenderInfo Expired;
  Expired.Expires = -1.0;  // expired at any time
  Expired.ReferenceCount = 2;
  Expired.GroupMask = 0x2;  // rejected by the actor's group in any case
  FProjectorRenderInfo Living;
  Living.ReferenceCount = 2;
  Level->ProjectorRenderData.AddItem(&Expired);
  Level->ProjectorRenderData.AddItem(&Living);
  FActorSceneNode Node(Viewport, &Viewport->RenderTarget, Shown, nullptr, FVector(0, 0, 0), FRotator(0, 0, 0), 90.f,
                       NEAR_CLIPPING_PLANE, FAR_CLIPPING_PLANE);
  FRecordingRenderInterface RI;
  Node.Render(&RI);
  ASSERT_EQ(Level->ProjectorRenderData.Num(), 1);
  EXPECT_EQ(Level->ProjectorRenderData(0), &Living);
  EXPECT_EQ(Expired.ReferenceCount, 1) << "the level's reference went with the entry";
  Level->ProjectorRenderData.Empty();
  delete Shown->ActorRenderData;
  Shown->ActorRenderData = nullptr;
}

// Zone fog.

class LevelSceneNodeTest : public SceneNodeTest {
public:
  AZoneInfo* Fogged = nullptr;

  // A zone actor for zone number iZone of the level's model.
  AZoneInfo* AddZone(const TCHAR* Name, INT iZone) {
    AZoneInfo* Zone = (AZoneInfo*)Place(AZoneInfo::StaticClass(), Name, FVector(0, 0, 0));
    Level->Model->Zones[iZone].ZoneActor = Zone;
    Level->Model->NumZones = Max(Level->Model->NumZones, iZone + 1);
    return Zone;
  }

  void SetUp() override {
    SceneNodeTest::SetUp();
    Fogged = AddZone("Fogged", 1);
    Fogged->ZoneFlags |= AZoneInfo::bDistanceFog;
    Fogged->DistanceFogStart = 500.f;
    Fogged->DistanceFogEnd = 2000.f;
    Fogged->DistanceFogColor = FColor(100, 50, 25, 255);
    Fogged->DistanceFogBlendTime = 2.f;
    Player->CurrentFogStart = FAR_CLIPPING_PLANE;
    Player->CurrentFogEnd = FAR_CLIPPING_PLANE;
  }

  // One frame's fog seen from zone Zone after Seconds more of the blend.
  void Frame(FFogRecorder& RI, INT Zone, FLOAT Seconds = 0.f) {
    Player->FogBlendTimer += Seconds;
    FCameraSceneNode Node = Camera();
    Node.ViewZone = Zone;
    Node.FLevelSceneNode::Render(&RI);
  }
};

TEST_F(LevelSceneNodeTest, TheFirstFrameInAFoggedZoneHasFullFog) {
  FFogRecorder RI;
  Frame(RI, 1);
  EXPECT_EQ(RI.FogOn, 1);
  EXPECT_FLOAT_EQ(RI.FogStart, 500.f);
  EXPECT_FLOAT_EQ(RI.FogEnd, 2000.f);
  EXPECT_EQ(RI.FogColor, FColor(100, 50, 25, 255));
}

TEST_F(LevelSceneNodeTest, LeavingFogBlendsForTheBlendTimeThenSwitchesOff) {
  AddZone("Clear", 2)->DistanceFogBlendTime = 2.f;
  FFogRecorder RI;
  Frame(RI, 1);
  Frame(RI, 2);
  EXPECT_EQ(RI.FogOn, 1);
  EXPECT_FLOAT_EQ(RI.FogStart, 500.f);
  Frame(RI, 2, 1.f);
  EXPECT_EQ(RI.FogOn, 1);
  EXPECT_NEAR(RI.FogStart, 500.f + 0.5f * (FAR_CLIPPING_PLANE - 500.f), 1.f);
  EXPECT_NEAR(RI.FogEnd, 2000.f + 0.5f * (FAR_CLIPPING_PLANE - 2000.f), 1.f);
  Frame(RI, 2, 0.99f);
  EXPECT_EQ(RI.FogOn, 1);
  Frame(RI, 2, 0.02f);
  EXPECT_EQ(RI.FogOn, 0);
  EXPECT_FLOAT_EQ(RI.FogStart, FAR_CLIPPING_PLANE);
}

TEST_F(LevelSceneNodeTest, ABlendTimeOfZeroSwitchesAtOnce) {
  AddZone("Clear", 2);
  FFogRecorder RI;
  Frame(RI, 1);
  Frame(RI, 2);
  EXPECT_EQ(RI.FogOn, 0);
}

TEST_F(LevelSceneNodeTest, AlphaFogIsOnOnlyWhenItsDistancesDiffer) {
  FFogRecorder RI;
  Fogged->AlphaFogStart = Fogged->AlphaFogEnd = 300.f;
  Fogged->AlphaFogScale = 1.f;
  Frame(RI, 1);
  EXPECT_EQ(RI.AlphaFogOn, 0);
  Fogged->AlphaFogEnd = 600.f;
  Frame(RI, 1);
  EXPECT_EQ(RI.AlphaFogOn, 1);
}

TEST_F(LevelSceneNodeTest, AWindPeriodOfZeroGivesCycleZero) {
  Fogged->WindPeriod1 = 0.f;
  Fogged->WindPeriod2 = 4.f;
  Fogged->WindIntensity = 2.f;
  Info->ElapsedTime = 5.f;
  FCameraSceneNode Node = Camera();
  Node.ViewZone = 1;
  Node.SetupWind();
  EXPECT_EQ(g_WindCycles.X, 0.f);
  EXPECT_NEAR(g_WindCycles.Y, 0.25f, 1e-5f);
  EXPECT_FLOAT_EQ(g_WindCycles.Z, 0.001f);
  EXPECT_FLOAT_EQ(g_Wind.W, 2.f);
}

TEST_F(LevelSceneNodeTest, WithTheActorsFlagOffOnlyBrushesDraw) {
  FCameraSceneNode Node = Camera();
  AActor* Plain = Place(AActor::StaticClass(), "Plain", FVector(0, 0, 0));
  EXPECT_TRUE(Node.FilterActor(Plain));
  Player->ShowFlags &= ~0x8u;
  EXPECT_FALSE(Node.FilterActor(Plain));
}

TEST_F(LevelSceneNodeTest, AnActorOnASkeletalOwnersBoneIsLeftToItsOwner) {
  FCameraSceneNode Node = Camera();
  AActor* Owner = Place(AActor::StaticClass(), "Owner", FVector(0, 0, 0));
  Owner->Mesh = (UMesh*)Make(USkeletalMesh::StaticClass());
  AActor* Held = Place(AActor::StaticClass(), "Held", FVector(0, 0, 0));
  Held->Owner = Owner;
  Held->AttachBoneName = FName("Hand");
  EXPECT_FALSE(Node.FilterActor(Held));
  Held->AttachBoneName = NAME_None;
  EXPECT_TRUE(Node.FilterActor(Held));
}

// The sample disc's test map's rooms: a still actor in the first room lists
// that room's leaves, and the level's leaf records list it.
TEST_F(SceneNodeTest, AStillActorListsItsRoomsLeavesAndTheLeavesListIt) {
  UModel* Rooms = (UModel*)Make(UModel::StaticClass(), "Rooms");
  FModelBuilder::TwoRooms().Build(Rooms);
  Level->Model = Rooms;
  AActor* Still = Place(AActor::StaticClass(), "Still", FVector(0, 0, -200));
  Still->ActorFlags |= AActor::bNotMovable;
  Level->Actors.AddItem(Still);
  Level->BuildRenderData();
  ASSERT_GT(Still->RenderLeaves.Num(), 0);
  for (INT i = 0; i < Still->RenderLeaves.Num(); i++) {
    const INT iLeaf = Still->RenderLeaves(i);
    EXPECT_EQ(Rooms->Leaves(iLeaf).iZone, 1);
    EXPECT_NE(Level->LeafRenderData(iLeaf).RenderActors.FindItemIndex(Still), INDEX_NONE);
  }
  // A camera in the level builds the model's render sections when missing.
  FCameraSceneNode Node = Camera(FVector(0, 0, -200));
  EXPECT_GT(Rooms->Sections.Num(), 0);
  EXPECT_EQ(Node.ViewZone, 1);
  for (INT i = 0; i < Level->Actors.Num(); i++)
    if (AActor* A = Level->Actors(i)) {
      delete A->ActorRenderData;
      A->ActorRenderData = nullptr;
    }
  Level->Actors.RemoveItem(Still);
}

}  // namespace
