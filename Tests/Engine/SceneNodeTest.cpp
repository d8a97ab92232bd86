// Scene nodes and the level view: child matrices, the camera's projection
// (aspect, zone clip planes, projection behind the camera), the actor node's
// projector upkeep, zone fog blending, alpha fog, wind and the actor filter.
#include <gtest/gtest.h>

#include <memory>

#include <cmath>
#include <cstdarg>
#include <string>
#include <vector>

#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/MemStack.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineActors.h"
#include "Engine/Actors/EngineGlobals.h"
#include "Engine/Actors/EngineInterfaces.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Canvas/Canvas.h"
#include "Engine/Game/Engine.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Level.h"
#include "Engine/Physics/KineticGlue.h"
#include "Engine/Render/DynamicActor.h"
#include "Engine/Render/DynamicLight.h"
#include "Engine/Render/Projector.h"
#include "Engine/Render/RenderTypes.h"
#include "Engine/Render/RenderTuning.h"
#include "Engine/Render/SceneNode.h"
#include "Tests/Support/Engine/CollisionTestDoubles.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/RecordingRenderInterface.h"
#include "Tests/Support/Engine/TestClient.h"
#include "Tests/Support/EngineFixtures/ModelBuilder.h"

namespace {

// Each entry's tolerance is absolute while the entry of B is at most 1 in size and relative above
// that: against an entry of 20000 the default 1e-3 allows a difference of 20. The scale is taken
// from B alone, so the expected matrix belongs in the second place.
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
  // -1 stands for a call that never came, which a test can tell from a call that switched fog off
  // (0). Both switches start this way.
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
  // Only the switch is kept; the two distances are dropped, so a test can check whether alpha fog
  // is on but not its range.
  void SetAlphaFog(INT bEnable, FLOAT, FLOAT) override { AlphaFogOn = bEnable; }
};

// Base fixture: a level with one player viewport. Tests change the player, the viewport or the
// level info and then build a node on the stack, since much of what a node reports is worked out
// in its constructor.
class SceneNodeTest : public FEngineLevelTest {
public:
  UViewport* Viewport = nullptr;
  APlayerController* Player = nullptr;

  void SetUp() override {
    FEngineLevelTest::SetUp();
    Viewport = MakePlayerViewport();
    Player = Viewport->PlayerActor;
    // The flags are assigned whole, not added to the player's own, so the filter tests start from
    // a known set. 0x8 is the bit that the actors-flag test clears later.
    Player->ShowFlags = 0x8 | 0x8000 | 0x80000 | UViewport::SHOW_PlayerCtrl;
    GPixelAspectRatio = 1.f;
  }
  void TearDown() override {
    // The ratio is a global that outlives the fixture. Without this reset the wide-screen value
    // set by one test would shape the projections of the tests after it.
    GPixelAspectRatio = 1.f;
    FEngineLevelTest::TearDown();
  }

  // Builds a camera with a 90 degree field from the state of this moment: the pixel aspect ratio,
  // the zone's far clip and the visibility bypass must be set before the call, as a node built
  // earlier does not follow them.
  FCameraSceneNode Camera(FVector Location = FVector(0, 0, 0), FRotator Rotation = FRotator(0, 0, 0)) {
    return FCameraSceneNode(Viewport, &Viewport->RenderTarget, nullptr, Location, Rotation, 90.f,
                            NEAR_CLIPPING_PLANE, FAR_CLIPPING_PLANE);
  }
};

TEST_F(SceneNodeTest, AGrandchildIsTwoDeepAndAppliesItsOwnMatrixBeforeItsParents) {
  FCameraSceneNode Top = Camera(FVector(10, 20, 30), FRotator(0, 16384, 0));
  const FMatrix L1 = FTranslationMatrix(FVector(100, 0, 0));
  // 8192 is an eighth of the 65536 units in a full turn, so 45 degrees. A rotation and a
  // translation do not commute, so multiplying the child matrices in the wrong order gives a
  // different result.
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
  // Vectors are rows here, so the leftmost factor acts first: the grandchild's own matrix, then
  // the child's, then the camera's.
  EXPECT_TRUE(NearMatrix(Grandchild.WorldToCamera, L2 * L1 * Top.WorldToCamera));
  EXPECT_TRUE(NearMatrix(Grandchild.WorldToScreen, Grandchild.WorldToCamera * Top.CameraToScreen));
  // The view point maps back to the camera's origin.
  const FVector Origin = Grandchild.WorldToCamera.TransformFVector(Grandchild.ViewOrigin);
  // Looser than the other limits because the origin goes through an inverted chain of three
  // matrices and back, with rounding at each step.
  EXPECT_NEAR(Origin.Size(), 0.f, 1e-2f);
}

TEST_F(SceneNodeTest, OnAWideScreenTheHorizontalFieldWidensAndTheVerticalFollowsTheTarget) {
  FCameraSceneNode Normal = Camera();
  // The horizontal scale is divided by this ratio: 1 / 1.33333 is about 0.75. A smaller scale fits
  // more of the world across the screen, which is what widens the field.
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
  // The far clip below is set on Info, and the test relies on Info answering for zone 0, so a
  // camera in another zone would miss the change.
  ASSERT_EQ(Open.ViewZone, 0);
  // Set between the two constructions: Open keeps the planes it was built with and serves as the
  // reference for Clipped.
  Info->ZoneFarClip = 20000.f;
  FCameraSceneNode Clipped = Camera();
  // The matrix takes half the field in radians: 90 degrees across is 45 to each side, or pi / 4.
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
  // Only the sign of the depth differs from Front. Dividing by it gives X = 10 / 100 = 0.1 in
  // front and 10 / -100 = -0.1 behind; Y is 5 * (640 / 480) / 100, about 0.067, and flips
  // likewise. Code that uses X and Y alone would take a point behind the camera for one on the
  // screen, so W has to be checked first.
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
  // The actor's mask is 0x1 and this group is 0x2, so they share no bit and the projector would be
  // turned away. The expiry check therefore has to run before the actor's own tests, or dead
  // entries would stay in the list.
  Expired.GroupMask = 0x2;  // rejected by the actor's group in any case
  FProjectorRenderInfo Living;
  Living.ReferenceCount = 2;
  Level->ProjectorRenderData.AddItem(&Expired);
  Level->ProjectorRenderData.AddItem(&Living);
  FActorSceneNode Node(Viewport, &Viewport->RenderTarget, Shown, nullptr, FVector(0, 0, 0), FRotator(0, 0, 0), 90.f,
                       NEAR_CLIPPING_PLANE, FAR_CLIPPING_PLANE);
  FRecordingRenderInterface RI;
  Node.Render(&RI);
  // An assertion that stops the test, because the next line indexes entry 0.
  ASSERT_EQ(Level->ProjectorRenderData.Num(), 1);
  EXPECT_EQ(Level->ProjectorRenderData(0), &Living);
  EXPECT_EQ(Expired.ReferenceCount, 1) << "the level's reference went with the entry";
  // The remaining entry points at a local of this test, so the list has to be emptied before the
  // function returns and the record goes out of scope.
  Level->ProjectorRenderData.Empty();
  // Drawing attaches render data to the actor. The test frees it and nulls the pointer so that
  // later clean-up does not meet a dangling one.
  delete Shown->ActorRenderData;
  Shown->ActorRenderData = nullptr;
}

// With the player's fixed visibility on, an actor node and the level pass
// draw through the stored view matrix; off, through the node's own.
TEST_F(SceneNodeTest, FixedVisibilityDrawsThroughThePlayersStoredMatrix) {
  AActor* Shown = Place(AActor::StaticClass(), "Shown", FVector(200, 0, 0));
  FActorSceneNode Node(Viewport, &Viewport->RenderTarget, Shown, nullptr, FVector(0, 0, 0), FRotator(0, 0, 0), 90.f,
                       NEAR_CLIPPING_PLANE, FAR_CLIPPING_PLANE);
  // An arbitrary offset that differs from the node's own matrix, so the two outcomes cannot be
  // confused.
  Player->FixedViewMatrix = FTranslationMatrix(FVector(1, 2, 3));
  // One node serves both passes, which shows that the flag is read at each draw and not stored
  // when the node is built.
  for (const bool bFixed : {true, false}) {
    SCOPED_TRACE(bFixed);
    if (bFixed)
      Player->PlayerControllerFlags |= APlayerController::bFixedVisibility;
    else
      Player->PlayerControllerFlags &= ~APlayerController::bFixedVisibility;
    FRecordingRenderInterface RI;
    Node.Render(&RI);
    // Exact equality is right here: the matrix is handed on unchanged, with no arithmetic to round
    // it.
    EXPECT_TRUE(RI.WorldToCamera == (bFixed ? Player->FixedViewMatrix : Node.WorldToCamera));
    EXPECT_TRUE(DrawWorldToCamera(&Node) == (bFixed ? Player->FixedViewMatrix : Node.WorldToCamera));
  }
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
    // The player carries the fog distances from frame to frame. Both start at the far plane, which
    // amounts to no fog, so a test can tell distances taken from a zone from the starting ones.
    Player->CurrentFogStart = FAR_CLIPPING_PLANE;
    Player->CurrentFogEnd = FAR_CLIPPING_PLANE;
  }

  // One frame's fog seen from zone Zone after Seconds more of the blend.
  void Frame(FFogRecorder& RI, INT Zone, FLOAT Seconds = 0.f) {
    Player->FogBlendTimer += Seconds;
    FCameraSceneNode Node = Camera();
    // The camera stands at the origin, in zone 0, so the zone under test is written over the one
    // the constructor found.
    Node.ViewZone = Zone;
    // The qualified name runs the level pass of the base class alone, without what a camera node's
    // own Render would do around it.
    Node.FLevelSceneNode::Render(&RI);
  }
};

TEST_F(LevelSceneNodeTest, TheFirstFrameInAFoggedZoneHasFullFog) {
  FFogRecorder RI;
  Frame(RI, 1);
  EXPECT_EQ(RI.FogOn, 1);
  // The zone has a blend time of 2 seconds and no time has passed, yet the distances are already
  // the zone's own: the first frame does not fade in from the far plane.
  EXPECT_FLOAT_EQ(RI.FogStart, 500.f);
  EXPECT_FLOAT_EQ(RI.FogEnd, 2000.f);
  EXPECT_EQ(RI.FogColor, FColor(100, 50, 25, 255));
}

TEST_F(LevelSceneNodeTest, LeavingFogBlendsForTheBlendTimeThenSwitchesOff) {
  // The blend takes its length from the zone being entered, so Clear needs a time of its own
  // besides the one on Fogged.
  AddZone("Clear", 2)->DistanceFogBlendTime = 2.f;
  FFogRecorder RI;
  Frame(RI, 1);
  Frame(RI, 2);
  // No time has passed since the zone changed, so the old fog is still whole. Fog must stay on
  // during the blend even though the new zone has none, or it would vanish at once.
  EXPECT_EQ(RI.FogOn, 1);
  EXPECT_FLOAT_EQ(RI.FogStart, 500.f);
  Frame(RI, 2, 1.f);
  EXPECT_EQ(RI.FogOn, 1);
  // 1 of 2 seconds is half the way: the start lies midway between 500 and the far plane, and the
  // end midway between 2000 and the far plane.
  EXPECT_NEAR(RI.FogStart, 500.f + 0.5f * (FAR_CLIPPING_PLANE - 500.f), 1.f);
  EXPECT_NEAR(RI.FogEnd, 2000.f + 0.5f * (FAR_CLIPPING_PLANE - 2000.f), 1.f);
  // The next two frames straddle the end of the blend: 1 + 0.99 = 1.99 seconds is still inside it,
  // and 0.02 more makes 2.01, just past it.
  Frame(RI, 2, 0.99f);
  EXPECT_EQ(RI.FogOn, 1);
  Frame(RI, 2, 0.02f);
  EXPECT_EQ(RI.FogOn, 0);
  EXPECT_FLOAT_EQ(RI.FogStart, FAR_CLIPPING_PLANE);
}

TEST_F(LevelSceneNodeTest, ABlendTimeOfZeroSwitchesAtOnce) {
  // The entered zone keeps its default blend time while Fogged still has 2 seconds, so a blend
  // timed by the zone being left would keep fog on here.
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
  // 0 and not the initial -1: the pass does make the call with fog off, so a range left by an
  // earlier zone does not stay in force.
  EXPECT_EQ(RI.AlphaFogOn, 0);
  Fogged->AlphaFogEnd = 600.f;
  Frame(RI, 1);
  EXPECT_EQ(RI.AlphaFogOn, 1);
}

TEST_F(LevelSceneNodeTest, AWindPeriodOfZeroGivesCycleZero) {
  Fogged->WindPeriod1 = 0.f;
  Fogged->WindPeriod2 = 4.f;
  Fogged->WindIntensity = 2.f;
  // The cycle is the fractional part of time over period: 5 / 4 = 1.25 gives 0.25 for the second.
  // The first period is 0 and has to be caught before the division, and its cycle is then 0.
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
  // The node was built before this change, so the filter reads the player's flags at each call.
  Player->ShowFlags &= ~0x8u;
  EXPECT_FALSE(Node.FilterActor(Plain));
}

// "SHOW FLUID" off drops water surfaces and nothing else.
TEST_F(LevelSceneNodeTest, TheFluidFlagOffDropsWaterSurfacesOnly) {
  FCameraSceneNode Node = Camera();
  AActor* Water = Place(AZulFluidSurface::StaticClass(), "Water", FVector(0, 0, 0));
  AActor* Plain = Place(AActor::StaticClass(), "Plain", FVector(0, 0, 0));
  // The rows with Plain pin down that the switch touches water alone: it is drawn with the flag on
  // and with it off.
  const struct {
    bool bFluidShown;
    AActor* Actor;
    bool Drawn;
  } Cases[] = {{true, Water, true}, {false, Water, false}, {false, Plain, true}, {true, Plain, true}};
  for (const auto& C : Cases) {
    Player->ShowFlags = C.bFluidShown ? Player->ShowFlags | SHOW_Fluid : Player->ShowFlags & ~SHOW_Fluid;
    EXPECT_EQ(Node.FilterActor(C.Actor), C.Drawn) << C.Actor->GetName() << " fluid shown " << C.bFluidShown;
  }
}

TEST_F(LevelSceneNodeTest, AnActorOnASkeletalOwnersBoneIsLeftToItsOwner) {
  FCameraSceneNode Node = Camera();
  AActor* Owner = Place(AActor::StaticClass(), "Owner", FVector(0, 0, 0));
  Owner->Mesh = (UMesh*)Make(USkeletalMesh::StaticClass());
  AActor* Held = Place(AActor::StaticClass(), "Held", FVector(0, 0, 0));
  Held->Owner = Owner;
  // Two things together hide the actor: an owner with a skeletal mesh and a bone name. Clearing
  // just the name below brings it back, although the owner and its mesh stay.
  Held->AttachBoneName = FName("Hand");
  EXPECT_FALSE(Node.FilterActor(Held));
  Held->AttachBoneName = NAME_None;
  EXPECT_TRUE(Node.FilterActor(Held));
}

TEST_F(LevelSceneNodeTest, AFoggedVolumeOfTheViewOrTheViewedPawnsHeadStandsForTheZonesFog) {
  // The end lies 100 beyond the start, so Start alone tells which volume the fog came from: Murky
  // gives 40 to 140 and Clear, once it is fogged, 70 to 170.
  auto Volume = [&](const TCHAR* Name, FLOAT Start, UBOOL bFog) {
    APhysicsVolume* V = (APhysicsVolume*)Place(APhysicsVolume::StaticClass(), Name, FVector(0, 0, 0));
    V->VolumeFogFlags = bFog ? APhysicsVolume::bDistanceFog : 0u;
    V->DistanceFogStart = Start;
    V->DistanceFogEnd = Start + 100.f;
    V->DistanceFogColor = FColor(1, 2, 3, 255);
    return V;
  };
  APhysicsVolume* Murky = Volume("Murky", 40.f, 1);
  APhysicsVolume* Clear = Volume("Clear", 70.f, 0);
  Player->CurrentPhysicsVolume = Murky;
  Player->ShowFlags &= ~SHOW_Fog;  // the volume's fog ignores the show flag
  FFogRecorder RI;
  Frame(RI, 1);
  EXPECT_EQ(RI.FogOn, 1);
  EXPECT_FLOAT_EQ(RI.FogStart, 40.f);
  EXPECT_FLOAT_EQ(RI.FogEnd, 140.f);
  EXPECT_EQ(RI.FogColor, FColor(1, 2, 3, 255));
  EXPECT_EQ(RI.AlphaFogOn, -1) << "the zone's fog is skipped whole";

  // Viewing a pawn: its head volume decides.
  APawn* Pawn = (APawn*)Place(APawn::StaticClass(), "Viewed", FVector(0, 0, 0));
  Player->ViewTarget = Pawn;
  // The pawn's body and the player are both still in the fogged volume, and only the head is in
  // the clear one. Getting the zone's fog therefore shows that the head volume replaces both of
  // the others.
  Pawn->CurrentPhysicsVolume = Murky;
  Pawn->HeadVolume = Clear;
  // A fresh recorder for each view keeps the distances of the frame before from passing for this
  // one's.
  FFogRecorder Zoned;
  Frame(Zoned, 1);
  EXPECT_FLOAT_EQ(Zoned.FogStart, 500.f) << "an unfogged head volume leaves the zone's fog";
  Clear->VolumeFogFlags = APhysicsVolume::bDistanceFog;
  FFogRecorder Head;
  Frame(Head, 1);
  EXPECT_FLOAT_EQ(Head.FogStart, 70.f);
  // The player must not keep pointers to the pawn and the volume beyond the test that placed them.
  Player->ViewTarget = nullptr;
  Player->CurrentPhysicsVolume = nullptr;
}

TEST_F(LevelSceneNodeTest, TheHudDrawsItsWorldSpaceOverlaysInTheLevelView) {
  UClass* HUDClass = MakeTestScriptClass("OverlayHUD", AHUD::StaticClass());
  AHUD* HUD = (AHUD*)Make(HUDClass, "TestOverlayHUD");
  FTestScriptFunction Builder(HUDClass, "WorldSpaceOverlays");
  UFunction* Overlays = Builder.Finish();
  FScriptAssembler A;
  // The script body is a single assignment, DrawScale = 7. The assembler writes tokens in call
  // order, so the target must come before the value. The field serves as a marker: it turns from 1
  // to 7 only if the overlay function has run.
  A.Let().InstanceVariable(O(FindField<UProperty>(AActor::StaticClass(), "DrawScale"))).FloatConst(7.f);
  A.Return().Nothing();
  SetScript(Overlays, A.MemoryForm());
  HUD->DrawScale = 1.f;
  HUD->LevelInfo = Info;
  Info->LevelFlags |= ALevelInfo::bActorsInitialized;
  FFogRecorder RI;
  // The frame before the HUD is attached covers a null HudObject: the pass has to get through it
  // and leave the marker at 1.
  Frame(RI, 1);
  EXPECT_EQ(HUD->DrawScale, 1.f) << "no HUD yet";
  Player->HudObject = HUD;
  Frame(RI, 1);
  EXPECT_EQ(HUD->DrawScale, 7.f);
  EXPECT_TRUE(RI.Balanced());
  Player->HudObject = nullptr;
}

TEST_F(LevelSceneNodeTest, PhysicsDebugDrawingDrawsTheConstraintsInTheTopLevelViewOnly) {
  // The global pointer is exchanged for a block owned by this function. It has to be put back
  // before the end, since the block is freed on return and the pointer would dangle.
  FKineticGlobals* Saved = KGData;
  auto Block = std::make_unique<FKineticGlobals>();
  FKineticGlobals& Globals = *Block;
  Globals.DebugDrawFlags = 0;
  KGData = &Globals;
  FKineticCallRecorder Recorder;
  // The log is shared by the tests and may hold entries from earlier ones; without clearing it the
  // check for an empty log would depend on the order they run in.
  GCollisionLog.clear();
  FFogRecorder RI;
  Frame(RI, 1);
  EXPECT_TRUE(GCollisionLog.empty()) << "no debug drawing option set";
  Globals.DebugDrawFlags = 0x30;
  Frame(RI, 1);
  ASSERT_EQ(GCollisionLog.size(), 1u);
  EXPECT_EQ(GCollisionLog[0], "KLevelDebugDrawConstraints(None, 0)");
  // A view the level pass makes inside another (a sky or warp zone) does not.
  GCollisionLog.clear();
  FCameraSceneNode Top = Camera();
  // Being built on Top makes this node's Recursion 1 instead of 0, which is what sets it apart
  // from the top-level view. The debug flags stay on, so the silence comes from the depth alone.
  FLevelSceneNode Inner(&Top, 1, FMatrix::Identity);
  Inner.FLevelSceneNode::Render(&RI);
  EXPECT_TRUE(GCollisionLog.empty());
  KGData = Saved;
}

TEST_F(LevelSceneNodeTest, OwnerVisibilityAndNetModeDecideForActorsAndProjectors) {
  FCameraSceneNode Node = Camera();
  // The rows below name Player as the owner who is looking; with another view actor their expected
  // results would not hold.
  ASSERT_EQ(Node.ViewActor, Player);
  AActor* Other = Place(AActor::StaticClass(), "Other", FVector(0, 0, 0));
  AActor* A = Place(AActor::StaticClass(), "Shown", FVector(0, 0, 0));
  AProjector* P = (AProjector*)Place(AProjector::StaticClass(), "Decal", FVector(0, 0, 0));
  // Flags go into ActorFlags and Flags3 into ActorFlags3. Drawn is the answer for a plain actor.
  // For example, something its owner may not see is hidden from Player in first person but drawn
  // in the behind view, where the camera is no longer at the owner's eyes.
  struct FCase {
    AActor* Owner;
    DWORD Flags;
    DWORD Flags3;
    BYTE NetMode;
    bool bBehindView;
    bool Drawn;
  } Cases[] = {
      {nullptr, 0, 0, NM_Standalone, false, true},
      {nullptr, AActor::bMustHaveOwner, 0, NM_Standalone, false, false},
      {Other, AActor::bMustHaveOwner, 0, NM_Standalone, false, true},
      {Player, AActor::bOwnerNoSee, 0, NM_Standalone, false, false},
      {Player, AActor::bOwnerNoSee, 0, NM_Standalone, true, true},
      {Other, AActor::bOwnerNoSee, 0, NM_Standalone, false, true},
      {Player, AActor::bOnlyOwnerSee, 0, NM_Standalone, false, true},
      {Other, AActor::bOnlyOwnerSee, 0, NM_Standalone, false, false},
      {nullptr, 0, AActor::bNotInStandalone, NM_Standalone, false, false},
      {nullptr, 0, AActor::bNotInStandalone, NM_Client, false, true},
      {nullptr, 0, AActor::bListenServerOnly, NM_DedicatedServer, false, false},
      {nullptr, 0, AActor::bListenServerOnly, NM_ListenServer, false, true},
  };
  for (const FCase& Case : Cases) {
    // The cast gives both list elements one type, which the braced list needs to compile.
    for (AActor* Subject : {A, (AActor*)P}) {
      Subject->Owner = Case.Owner;
      // The rule bits of the row before are cleared first and the new ones added, so no case
      // inherits from another while the subject's unrelated flags survive.
      Subject->ActorFlags = (Subject->ActorFlags & ~(AActor::bMustHaveOwner | AActor::bOwnerNoSee |
                                                     AActor::bOnlyOwnerSee)) | Case.Flags;
      Subject->ActorFlags3 =
          (Subject->ActorFlags3 & ~(AActor::bNotInStandalone | AActor::bListenServerOnly)) | Case.Flags3;
    }
    Info->NetworkMode = Case.NetMode;
    Player->PlayerControllerFlags = Case.bBehindView ? APlayerController::bBehindView : 0u;
    const std::string Name = std::string(Case.Owner ? Case.Owner->GetName() : "None") + " " +
                             std::to_string(Case.Flags) + " " + std::to_string(Case.Flags3) + " " +
                             std::to_string(Case.NetMode) + " " + std::to_string(Case.bBehindView);
    EXPECT_EQ(Node.FilterActor(A), Case.Drawn) << Name;
    // Projectors follow the owner and net-mode rules, not the owner requirement.
    const bool ProjectorDrawn = Case.Flags == AActor::bMustHaveOwner ? true : Case.Drawn;
    // The two filters part in one row: with no owner and bMustHaveOwner set, the actor is dropped
    // but the projector is still drawn.
    EXPECT_EQ(Node.FilterProjector(P), ProjectorDrawn) << Name;
  }
  Info->NetworkMode = NM_Standalone;
  Player->PlayerControllerFlags = 0;
}

// The sample disc's test map's rooms: a still actor in the first room lists
// that room's leaves, and the level's leaf records list it.
TEST_F(SceneNodeTest, AStillActorListsItsRoomsLeavesAndTheLeavesListIt) {
  UModel* Rooms = (UModel*)Make(UModel::StaticClass(), "Rooms");
  FModelBuilder::TwoRooms().Build(Rooms);
  Level->Model = Rooms;
  AActor* Still = Place(AActor::StaticClass(), "Still", FVector(0, 0, -200));
  Still->ActorFlags |= AActor::bNotMovable;
  // The actor has to be in the level's list, with its still flag set, before the render data is
  // built from that list.
  Level->Actors.AddItem(Still);
  Level->BuildRenderData();
  // With no leaves the loop below would check nothing and pass, so an empty list ends the test
  // here.
  ASSERT_GT(Still->RenderLeaves.Num(), 0);
  for (INT i = 0; i < Still->RenderLeaves.Num(); i++) {
    const INT iLeaf = Still->RenderLeaves(i);
    EXPECT_EQ(Rooms->Leaves(iLeaf).iZone, 1);
    // The link is kept at both ends and the two must agree: each leaf the actor names has to name
    // the actor back.
    EXPECT_NE(Level->LeafRenderData(iLeaf).RenderActors.FindItemIndex(Still), INDEX_NONE);
  }
  // A camera in the level builds the model's render sections when missing.
  FCameraSceneNode Node = Camera(FVector(0, 0, -200));
  EXPECT_GT(Rooms->Sections.Num(), 0);
  EXPECT_EQ(Node.ViewZone, 1);
  // Building may have given render data to other actors in the level too, so the whole list is
  // swept. Null slots can occur and are skipped.
  for (INT i = 0; i < Level->Actors.Num(); i++)
    if (AActor* A = Level->Actors(i)) {
      delete A->ActorRenderData;
      A->ActorRenderData = nullptr;
    }
  Level->Actors.RemoveItem(Still);
}

// A camera in a room takes the room's zone; while the viewport bypasses
// visibility it views from zone 0, outside them all.
TEST_F(SceneNodeTest, TheVisibilityBypassViewsFromZoneZero) {
  UModel* Rooms = (UModel*)Make(UModel::StaticClass(), "Rooms");
  FModelBuilder::TwoRooms().Build(Rooms);
  Level->Model = Rooms;
  const struct {
    INT Bypass;
    INT Zone;
  } Cases[] = {{0, 1}, {1, 0}, {0, 1}};
  // Returning to 0 after 1 shows that the bypass leaves nothing behind: each new camera finds its
  // zone afresh.
  for (const auto& Case : Cases) {
    Viewport->bBypassVisibility = Case.Bypass;
    EXPECT_EQ(Camera(FVector(0, 0, -200)).ViewZone, Case.Zone) << Case.Bypass;
  }
  Viewport->bBypassVisibility = 0;
}

// An actor node gathers its leaves' lights only when the viewport draws
// lighting: the gathered light is ranked (its sort key written), an unlit
// view leaves it untouched.
TEST_F(SceneNodeTest, AnActorNodeGathersItsLeavesLightsOnlyInALitView) {
  UModel* Rooms = (UModel*)Make(UModel::StaticClass(), "Rooms");
  FModelBuilder::TwoRooms().Build(Rooms);
  Level->Model = Rooms;
  INT iLeaf = INDEX_NONE;
  // The second condition ends the search at the first leaf of zone 1, leaving INDEX_NONE if there
  // is none.
  for (INT i = 0; i < Rooms->Leaves.Num() && iLeaf == INDEX_NONE; i++)
    if (Rooms->Leaves(i).iZone == 1)
      iLeaf = i;
  ASSERT_NE(iLeaf, INDEX_NONE);
  AActor* Lamp = Place(AActor::StaticClass(), "Lamp", FVector(50, 0, -200));
  Lamp->LightType = 1;
  Lamp->LightBrightness = 100.f;
  Lamp->LightRadius = 100.f;
  Rooms->Lights.Empty();
  Rooms->Lights.AddItem(Lamp);
  // A leaf's lights run from its iPermeating index up to a null entry. With the index at 0 below,
  // this leaf lists exactly one lamp, and without the null the walk would run on past it.
  Rooms->Lights.AddItem(nullptr);
  Rooms->Leaves(iLeaf).iPermeating = 0;
  AActor* Shown = Place(AActor::StaticClass(), "Shown", FVector(0, 0, -200));
  // The level's render data is not built in this test, so the actor's leaf and the light's
  // position and radius are filled in by hand. The lamp is 50 units away, well within its radius
  // of 100.
  Shown->RenderLeaves.AddItem(iLeaf);
  FDynamicLight* Light = Lamp->GetLightRenderData();
  Light->Position = Lamp->Location;
  Light->Radius = 100.f;
  Viewport->bLightingSwitch = 0;
  constexpr INT Untouched = -12345;
  const struct {
    INT ViewMode;
    bool Gathered;
  } Cases[] = {{5, true}, {1, false}, {16, false}, {30, true}};
  for (const auto& Case : Cases) {
    Player->ViewMode = Case.ViewMode;
    // Reset on every pass, because a lit view leaves its key in the record and a following unlit
    // one would then look as if it had gathered.
    Light->SortKey = Untouched;
    FActorSceneNode Node(Viewport, &Viewport->RenderTarget, Shown, nullptr, FVector(-200, 0, -200),
                         FRotator(0, 0, 0), 90.f, NEAR_CLIPPING_PLANE, FAR_CLIPPING_PLANE);
    FRecordingRenderInterface RI;
    Node.Render(&RI);
    EXPECT_EQ(Light->SortKey != Untouched, Case.Gathered) << Case.ViewMode;
  }
  delete Shown->ActorRenderData;
  Shown->ActorRenderData = nullptr;
  delete Lamp->LightRenderData;
  Lamp->LightRenderData = nullptr;
}

// Show flags that bring navigation points out even when hidden.
TEST_F(LevelSceneNodeTest, PathNodeAndCoverLineViewsShowHiddenNavigationPoints) {
  AActor* Point = Place(ANavigationPoint::StaticClass(), "Point", FVector(0, 0, 0));
  Point->ActorFlags |= AActor::bHidden;
  FCameraSceneNode Node = Camera();
  EXPECT_FALSE(Node.FilterActor(Point));
  // Each flag is assigned alone and replaces the one before, so either is enough by itself to show
  // the hidden point.
  for (DWORD Flag : {SHOWEXTRA_PathNodes, SHOWEXTRA_CoverLines}) {
    Player->ShowFlagsExtra = Flag;
    EXPECT_TRUE(Node.FilterActor(Point)) << Flag;
  }
  Player->ShowFlagsExtra = 0;
}

// A render interface that keeps its stencil set-ups and colour clears.
class FStencilRecorder : public FRecordingRenderInterface {
public:
  struct FStencil {
    INT Test;
    DWORD Ref;
    INT ZFail;
  };
  // Set-ups are kept in call order, which the test relies on when it matches entry i to count i +
  // 1.
  std::vector<FStencil> Stencils;
  std::vector<FColor> Clears;
  void SetStencilOp(ECompareFunction Test, DWORD Ref, DWORD, EStencilOp, EStencilOp ZFail, EStencilOp,
                    DWORD) override {
    Stencils.push_back({INT(Test), Ref, INT(ZFail)});
    // The base class gets just the three values this recorder keeps; the masks and the other
    // operations are passed on as 0, so they cannot be checked through it.
    FRecordingRenderInterface::SetStencilOp(Test, Ref, 0, EStencilOp(0), ZFail, EStencilOp(0), 0);
  }
  void ClearColorBuffer(FColor Color) override { Clears.push_back(Color); }
};

TEST_F(SceneNodeTest, TheDepthComplexityViewColoursEachCountThenRestoresTheStencil) {
  FCameraSceneNode Node = Camera();
  FStencilRecorder RI;
  Player->ShowFlagsExtra = SHOWEXTRA_DepthComplexity;
  Node.SetupDepthComplexity(&RI);
  ASSERT_EQ(RI.Stencils.size(), 1u);
  EXPECT_EQ(RI.Stencils[0].ZFail, 4) << "depth failures count too";
  // Emptied so that the indices below count from the first set-up of the drawing step alone.
  RI.Stencils.clear();
  Node.RenderDepthComplexity(&RI);
  ASSERT_EQ(RI.Clears.size(), 1u);
  EXPECT_EQ(RI.Clears[0], FColor(0, 255, 255));
  // 16 set-ups for the counts 1 to 16, one with a different test and reference 17 for the last
  // colour, and one that restores the usual state: 16 + 1 + 1 = 18. Leaving out the last would let
  // this view's stencil test reach whatever is drawn next.
  ASSERT_EQ(RI.Stencils.size(), 18u);
  for (INT i = 0; i < 16; i++) {
    EXPECT_EQ(RI.Stencils[i].Test, 3) << i;
    EXPECT_EQ(RI.Stencils[i].Ref, DWORD(i + 1));
  }
  EXPECT_EQ(RI.Stencils[16].Test, 4);
  EXPECT_EQ(RI.Stencils[16].Ref, 17u);
  EXPECT_EQ(RI.Stencils[17].Test, 8) << "the usual stencil again";
  // A full-screen pass for each count, then the legend's 17 boxes at once.
  std::vector<std::string> Draws;
  for (const std::string& Call : RI.Calls)
    if (Call.rfind("DrawPrimitive", 0) == 0)
      Draws.push_back(Call);
  ASSERT_EQ(Draws.size(), 18u);
  // The recorded call ends in its number of primitives. A full-screen pass is 2 triangles, and the
  // legend's 17 boxes make 17 * 2 = 34 in one call.
  EXPECT_EQ(Draws[0].substr(Draws[0].size() - 2), " 2");
  EXPECT_EQ(Draws[17].substr(Draws[17].size() - 3), " 34") << "the legend";
  Player->ShowFlagsExtra = 0;
}

}  // namespace

// A canvas that keeps the text it is asked to print.
class UTextRecordingCanvas : public UCanvas {
  DECLARE_CLASS(UTextRecordingCanvas, UCanvas, CLASS_Transient, "EngineTest")

public:
  // Static, so the text can be read without the canvas at hand. It also outlasts each canvas, and
  // a test has to clear it before it starts counting.
  static std::vector<std::string> Printed;
  // Called from the most derived destructor, while the object is still whole: once a base
  // destructor runs, virtual calls no longer reach this class.
  virtual ~UTextRecordingCanvas() { ConditionalDestroy(); }
  void WrappedPrintf(UFont*, UBOOL, const TCHAR* Fmt, ...) override {
    va_list Args;
    va_start(Args, Fmt);
    // The first variable argument is read before the format is looked at, so a call must pass at
    // least one string; reading an argument that is not there is undefined.
    const char* Text = va_arg(Args, const char*);  // every caller passes "%s"
    va_end(Args);
    Printed.push_back(std::string(Fmt) == "%s" ? Text : Fmt);
  }
};
IMPLEMENT_CLASS(UTextRecordingCanvas)
SCRIPT_LAYOUT_EMPTY(UTextRecordingCanvas)
std::vector<std::string> UTextRecordingCanvas::Printed;

namespace {

TEST_F(SceneNodeTest, DebugTextIsPrintedWholeAndThePenMovesUp) {
  UTextRecordingCanvas* Canvas = (UTextRecordingCanvas*)Make(UTextRecordingCanvas::StaticClass());
  UTextRecordingCanvas::Printed.clear();
  // With the brackets the result is 5002 characters, long enough to show a cut by a fixed text
  // buffer of a few thousand.
  const std::string Long(5000, 'x');
  Canvas->PenY = 100.f;
  _DrawStat(Canvas, FColor(1, 2, 3, 4), 7, "[%s]", Long.c_str());
  ASSERT_EQ(UTextRecordingCanvas::Printed.size(), 1u);
  // The text arrives already formatted and goes to the canvas as the argument of "%s", so a
  // percent sign inside it is not read as a format again.
  EXPECT_EQ(UTextRecordingCanvas::Printed[0], "[" + Long + "]");
  EXPECT_EQ(Canvas->DrawColor, FColor(1, 2, 3, 4));
  EXPECT_EQ(Canvas->PenX, 7.f);
  // Each line lifts the pen by 4, from 100 to 96, so successive lines stack upwards from where the
  // caller put it.
  EXPECT_EQ(Canvas->PenY, 96.f);
}

TEST_F(SceneNodeTest, TheLightDebugSwitchListsAPawnsLightsInItsViewOnly) {
  UTextRecordingCanvas* Canvas = (UTextRecordingCanvas*)Make(UTextRecordingCanvas::StaticClass());
  UTextRecordingCanvas::Printed.clear();
  Viewport->Canvas = Canvas;
  APawn* Pawn = (APawn*)Place(APawn::StaticClass(), "Lit", FVector(0, 0, 0));
  Pawn->MaxLights = 8;
  AActor* Lamp = Place(AActor::StaticClass(), "Lamp", FVector(50, 0, 0));
  Lamp->LightType = 1;
  Lamp->LightBrightness = 100.f;
  Lamp->LightRadius = 10.f;
  FDynamicLight* Light = Lamp->GetLightRenderData();
  FCameraSceneNode Node = Camera();
  FDynamicActor* Record = Pawn->GetActorRenderData();
  const FSphere Sphere(FVector(0, 0, 0), 30.f);
  // Gathering lights takes memory from the scene stack. The mark is set before the first call so
  // that the Pop at the end gives back what all three calls took.
  FMemMark Mark(GSceneMem);
  // The viewport names the view whose lights are listed, by address. Node has to stay alive as
  // long as this is set.
  Viewport->CurrentSceneNode = &Node;
  GetRelevantLights(&Node, Record, Sphere, &Light, 1);
  EXPECT_TRUE(UTextRecordingCanvas::Printed.empty()) << "switch off";
  Level->Engine->bLightDebug = 1;
  GetRelevantLights(&Node, Record, Sphere, &Light, 1);
  // One heading for the actor and one line for its single light.
  ASSERT_EQ(UTextRecordingCanvas::Printed.size(), 2u);
  EXPECT_EQ(UTextRecordingCanvas::Printed[0], " Lighting - actor:Lit sphereradius 30.000000 ");
  // Only the start of the line is compared, since the figures after it are computed and would tie
  // the test to the light formula.
  EXPECT_EQ(UTextRecordingCanvas::Printed[1].rfind("[0]{ 1}(Lamp) Rad ", 0), 0u) << UTextRecordingCanvas::Printed[1];
  EXPECT_EQ(Canvas->DrawColor, FColor(255, 255, 0, 255));
  // Another view of the same viewport prints nothing.
  UTextRecordingCanvas::Printed.clear();
  // Built from the same place and angles as Node, so the views differ in identity alone, and that
  // is enough to keep the list from being printed twice.
  FCameraSceneNode Other = Camera();
  GetRelevantLights(&Other, Record, Sphere, &Light, 1);
  EXPECT_TRUE(UTextRecordingCanvas::Printed.empty());
  Level->Engine->bLightDebug = 0;
  // Node and the canvas belong to this test while the viewport is the fixture's, so both pointers
  // are cleared before the locals go.
  Viewport->CurrentSceneNode = nullptr;
  Viewport->Canvas = nullptr;
  Mark.Pop();
  delete Lamp->LightRenderData;
  Lamp->LightRenderData = nullptr;
  delete Pawn->ActorRenderData;
  Pawn->ActorRenderData = nullptr;
}

}  // namespace
