// The rigid-body vehicle base: physics modes, headlights, the flip test,
// navigation point claims, wheel set-up from the reference skeleton, wheel
// forces before the kit step, wheel contacts, wheel posing and arrival by
// the vehicle's AI extents.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Game/Level.h"
#include "Engine/Physics/SVehicleParts.h"
#include "Tests/Support/Engine/KineticKitDouble.h"
#include "Tests/zulBase/zulBaseTestFixture.h"
#include "zulBase/zulWeapon.h"
#include "zulBase/zulSVehicle.h"

// A vehicle whose collision model is known to the kit double and whose
// events are recorded ("NeedsFlip" answers bNeedsFlip).
class ATestSVehicle : public AzulSVehicle {
  DECLARE_CLASS(ATestSVehicle, AzulSVehicle, 0, "zulBaseTest")

public:
  // Only the address is used. getKModel returns it, and the tests hand the same address to the kit
  // double to find the body. It is shared by every vehicle of the class, so the kit calls of two
  // vehicles in one test could not be told apart.
  static inline int ModelTag = 0;
  // This and the records below are static: they are shared by all vehicles and outlast a test, so
  // SetUp resets them.
  static inline bool bNeedsFlip = false;
  static inline std::vector<std::string> Events;
  // The pawn with a null for an unclaimed point, or the controller with the point for a stolen
  // one, in the order raised.
  static inline std::vector<std::pair<UObject*, UObject*>> EventObjects;

  virtual ~ATestSVehicle() { ConditionalDestroy(); }
  void* getKModel() const override { return (void*)&ModelTag; }
  // Replaces the dispatch entirely: the parent is not called, so no script body runs. Events other
  // than NeedsFlip get nothing written to their parameters.
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override {
    const std::string Name = Function->GetName();
    Events.push_back(Name);
    if (Name == "NeedsFlip")
      ((AzulVehicle_eventNeedsFlip_Parms*)Parms)->ReturnValue = bNeedsFlip ? 0x80000000u : 0u;
    else if (Name == "PawnUnClaimNavPoint")
      EventObjects.push_back({((AzulSVehicle_eventPawnUnClaimNavPoint_Parms*)Parms)->Pawn, nullptr});
    else if (Name == "ControllerCoverPointStolen")
      EventObjects.push_back({((AzulSVehicle_eventControllerCoverPointStolen_Parms*)Parms)->Controller,
                              ((AzulSVehicle_eventControllerCoverPointStolen_Parms*)Parms)->Point});
  }
};
IMPLEMENT_CLASS(ATestSVehicle)
SCRIPT_LAYOUT_EMPTY(ATestSVehicle)

// A headlight beam that records its attach and detach calls.
class ATestHeadlightBeam : public AzulHeadlightProjector {
  DECLARE_CLASS(ATestHeadlightBeam, AzulHeadlightProjector, 0, "zulBaseTest")

public:
  // Static for the same reason as the vehicle's records, and cleared in SetUp.
  static inline std::vector<std::string> Calls;
  virtual ~ATestHeadlightBeam() { ConditionalDestroy(); }
  // Neither override calls its parent, so no projection takes place and only the order of the
  // calls is left to check.
  void Attach(AActor* Only, AActor* Target) override { Calls.push_back("Attach"); }
  void Detach(INT Force) override { Calls.push_back("Detach"); }
};
IMPLEMENT_CLASS(ATestHeadlightBeam)
SCRIPT_LAYOUT_EMPTY(ATestHeadlightBeam)

namespace {

// Vehicles, wheels, nodes and a small skeleton, built by hand so that the distances and offsets in
// the tests can be worked out on paper.
class zulSVehicleTest : public FzulBaseTest {
public:
  // Well past 0, so that a vehicle which has not had a flip test yet is due for one at once.
  static constexpr FLOAT kNow = 20.f;
  // Numbers both cars and nodes, which keeps the object names distinct within a test.
  INT Made = 0;

  void SetUp() override {
    FzulBaseTest::SetUp();
    Info->ElapsedTime = kNow;
    ATestSVehicle::Events.clear();
    ATestSVehicle::EventObjects.clear();
    ATestSVehicle::bNeedsFlip = false;
    ATestHeadlightBeam::Calls.clear();
  }

  // The collision radius of 10 is kept far smaller than the vehicle radius of 100, so a test can
  // tell which of the two the code went by.
  ATestSVehicle* MakeVehicle(const FVector& Location = FVector(0, 0, 0)) {
    ATestSVehicle* V =
        (ATestSVehicle*)Place(ATestSVehicle::StaticClass(), *FString::Printf("Car%d", Made++), Location, 10.f, 40.f);
    // Written to the field directly, not through setPhysics, whose filtering is itself under test.
    V->PhysicsMode = PHYS_Kinetic;
    V->LocalNetRole = ROLE_Authority;
    V->VehicleRadius = 100.f;
    V->VehicleHeight = 50.f;
    // At scale 1 the skeleton's positions carry over to the vehicle unchanged; a test about
    // scaling sets its own value.
    V->DrawScale = 1.f;
    V->DrawScale3D = FVector(1, 1, 1);
    return V;
  }
  USVehicleWheel* MakeWheel(const char* Bone) {
    USVehicleWheel* W = (USVehicleWheel*)Make(USVehicleWheel::StaticClass());
    W->WheelBone = FName(Bone);
    return W;
  }
  // Only places the node. The test must still link it from Info's first point, or the walk will
  // not meet it.
  ANavigationPoint* Node(const FVector& Location) {
    return (ANavigationPoint*)Place(APathNode::StaticClass(), *FString::Printf("Node%d", Made++), Location);
  }
  // A vehicle skeleton: Body at the origin; four wheels, a support and a
  // steering wheel under it.
  USkeletalMesh* MakeVehicleMesh() {
    USkeletalMesh* M = (USkeletalMesh*)Make(USkeletalMesh::StaticClass());
    M->MeshScale = FVector(1, 1, 1);
    struct FBone {
      const char* Name;
      FVector At;
    };
    const FBone Bones[] = {{"Body", FVector(0, 0, 0)},         {"WheelFL", FVector(100, 60, -20)},
                           {"WheelFR", FVector(100, -60, -20)}, {"WheelRL", FVector(-100, 60, -20)},
                           {"WheelRR", FVector(-100, -60, -20)}, {"Support", FVector(100, 30, 0)},
                           {"SteerWheel", FVector(30, 0, 40)}};
    for (const FBone& B : Bones) {
      // Placement new on the array appends an element and builds it in place, so the reference
      // stays good for the rest of this pass but not past the next append.
      FMeshBone& Bone = *::new (M->RefSkeleton) FMeshBone();
      Bone.Name = FName(B.Name);
      Bone.BonePos.Orientation = FQuat(0, 0, 0, 1);
      Bone.BonePos.Position = B.At;
      // Each bone hangs from Body, which names itself as parent. Body sits at the origin
      // unrotated, so a bone's local position is also its position in the mesh.
      Bone.ParentIndex = 0;
    }
    return M;
  }
};

TEST_F(zulSVehicleTest, OnlyNoneAndRigidBodyPhysicsTakeEffect) {
  ATestSVehicle* V = MakeVehicle();
  struct FCase {
    BYTE Asked;
    BYTE Expect;
  };
  // One vehicle goes through the cases in order, so a refused mode shows as the one before it:
  // Walking and Falling leave the rigid-body mode, while Flying, asked after None, leaves None.
  const FCase Cases[] = {{PHYS_Walking, PHYS_Kinetic}, {PHYS_Falling, PHYS_Kinetic}, {PHYS_None, PHYS_None},
                         {PHYS_Flying, PHYS_None},     {PHYS_Kinetic, PHYS_Kinetic}};
  for (const FCase& C : Cases) {
    V->setPhysics(C.Asked);
    EXPECT_EQ(V->PhysicsMode, C.Expect) << (int)C.Asked;
  }
}

TEST_F(zulSVehicleTest, TheHeadlightsFollowDrivingFromTheNextFrame) {
  ATestSVehicle* V = MakeVehicle();
  V->HeadlightProjector = (AzulHeadlightProjector*)Place(ATestHeadlightBeam::StaticClass(), "Beam", FVector(0, 0, 0));
  AzulHeadlightCorona* Left = (AzulHeadlightCorona*)Place(AzulHeadlightCorona::StaticClass(), "Left", FVector(0, 0, 0));
  AzulHeadlightCorona* Right = (AzulHeadlightCorona*)Place(AzulHeadlightCorona::StaticClass(), "Right", FVector(0, 0, 0));
  V->HeadlightCorona.AddItem(Left);
  // An empty slot between the two coronas: the walk must pass over it and still reach Right.
  V->HeadlightCorona.AddItem(nullptr);
  V->HeadlightCorona.AddItem(Right);
  V->VehicleFlags |= AzulVehicle::bDriving;
  ASSERT_TRUE(V->Tick(0.1f, LEVELTICK_All));
  // A lit beam is taken off and put on again in the tick, in that order. With driving off, only
  // the detach remains.
  EXPECT_EQ(ATestHeadlightBeam::Calls, (std::vector<std::string>{"Detach", "Attach"}));
  EXPECT_TRUE(Left->ActorFlags & AActor::bCorona);
  EXPECT_TRUE(Right->ActorFlags & AActor::bCorona);
  ATestHeadlightBeam::Calls.clear();
  V->VehicleFlags &= ~AzulVehicle::bDriving;
  ASSERT_TRUE(V->Tick(0.1f, LEVELTICK_All));
  EXPECT_EQ(ATestHeadlightBeam::Calls, (std::vector<std::string>{"Detach"}));
  EXPECT_FALSE(Left->ActorFlags & AActor::bCorona);
  EXPECT_FALSE(Right->ActorFlags & AActor::bCorona);
  // A dedicated server has no lights to keep.
  ATestHeadlightBeam::Calls.clear();
  Info->NetworkMode = NM_DedicatedServer;
  // Driving is switched on again, so the server mode alone keeps the beam untouched and the
  // coronas dark.
  V->VehicleFlags |= AzulVehicle::bDriving;
  V->Tick(0.1f, LEVELTICK_All);
  EXPECT_TRUE(ATestHeadlightBeam::Calls.empty());
  EXPECT_FALSE(Left->ActorFlags & AActor::bCorona);
}

TEST_F(zulSVehicleTest, TheFlipTestRunsAtMostEveryHalfSecondAndUnseatsOnlyADriver) {
  ATestSVehicle* V = MakeVehicle();
  // Holds the contact flag that the flip test looks at before it raises any event.
  UKineticParams* Params = (UKineticParams*)Make(UKineticParams::StaticClass());
  V->RigidBodyParams = Params;
  V->SVehicleFlags2 |= AzulSVehicle::bCheckFlip;
  ATestSVehicle::bNeedsFlip = true;
  // Counts run from the start of the test, so each expected number includes the earlier ticks.
  auto Count = [](const char* Name) {
    return std::count(ATestSVehicle::Events.begin(), ATestSVehicle::Events.end(), std::string(Name));
  };
  // Not touching anything: no test.
  V->Tick(0.1f, LEVELTICK_All);
  EXPECT_EQ(Count("NeedsFlip"), 0);
  // Contact allows the test, and the vehicle has not been tested yet, so it runs in this very
  // tick.
  Params->CollisionFlags |= UKineticParamsCollision::bContactingWorld;
  V->Tick(0.1f, LEVELTICK_All);
  EXPECT_EQ(Count("NeedsFlip"), 1);
  EXPECT_EQ(Count("KDriverLeave"), 0) << "no driver to unseat";
  // The time of the test is stored, and the next one needs strictly more than half a second since
  // then: 20.5 is too early, 20.6 is not.
  EXPECT_FLOAT_EQ(V->LastFlipCheckTime, kNow);
  // From here on there is someone to unseat, so the next positive test must also raise
  // KDriverLeave.
  V->Driver = PlacePawn("Driver", FVector(0, 0, 500));
  Info->ElapsedTime = kNow + 0.5f;
  V->Tick(0.1f, LEVELTICK_All);
  EXPECT_EQ(Count("NeedsFlip"), 1) << "half a second is not more than half a second";
  Info->ElapsedTime = kNow + 0.6f;
  V->Tick(0.1f, LEVELTICK_All);
  EXPECT_EQ(Count("NeedsFlip"), 2);
  EXPECT_EQ(Count("KDriverLeave"), 1);
  // On the ground by its wheels counts as touching too.
  Params->CollisionFlags = 0;
  // The contact flag was just cleared, so the wheels' flag alone lets the test run. The time is
  // 21.2, which is 0.6 after the last one at 20.6.
  V->SVehicleFlags |= AzulSVehicle::bVehicleOnGround;
  Info->ElapsedTime = kNow + 1.2f;
  V->Tick(0.1f, LEVELTICK_All);
  EXPECT_EQ(Count("NeedsFlip"), 3);
}

TEST_F(zulSVehicleTest, AVehicleOccupiesAndClaimsThePointsItCoversAndTakesASoldiersPointAhead) {
  ATestSVehicle* V = MakeVehicle();
  // Three ranges are at work: the vehicle radius of 100 for occupying, 300 for claiming around it,
  // and a narrow cone ahead out to 1000. The cone's distance is stored squared.
  V->ClaimRadius = 300.f;
  V->ClaimAheadDot = 0.9f;
  V->ClaimAheadDistSquared = 1000.f * 1000.f;
  // Under at 50 is occupied and claimed. Near at 250 is outside the 100 but inside the 300, so it
  // is only claimed. Ahead at 800 lies straight along the cone, and Aside is as far away but at a
  // right angle, where the dot product is 0 and not 0.9.
  ANavigationPoint* Under = Node(FVector(50, 0, 0));
  ANavigationPoint* Near = Node(FVector(0, 250, 0));
  ANavigationPoint* Ahead = Node(FVector(800, 0, 0));
  ANavigationPoint* Aside = Node(FVector(0, 800, 0));
  ANavigationPoint* PlayerPoint = Node(FVector(900, 50, 0));
  Info->FirstNavigationPoint = Under;
  Under->NextNavigationPoint = Near;
  Near->NextNavigationPoint = Ahead;
  Ahead->NextNavigationPoint = Aside;
  Aside->NextNavigationPoint = PlayerPoint;
  AzulPawn* Soldier = PlacePawn("Soldier", FVector(800, 0, 0));
  AzulAIController* Mind = (AzulAIController*)Make(AzulAIController::StaticClass(), "Mind");
  // The AI controller is what makes this claim one that gives way. The player's pawn below stands
  // in the cone too but has a player controller.
  Soldier->Controller = Mind;
  Ahead->ClaimedBy = Soldier;
  AzulPawn* Player = PlacePawn("Player", FVector(900, 50, 0));
  Player->Controller = (AController*)Make(APlayerController::StaticClass(), "PC");
  PlayerPoint->ClaimedBy = Player;

  V->ClaimUnClaimNavPoints();
  EXPECT_TRUE(Under->NavFlags & ANavigationPoint::bVehicleOccupied);
  EXPECT_FALSE(Near->NavFlags & ANavigationPoint::bVehicleOccupied);
  EXPECT_EQ(V->OccupiedNavPoints.Num(), 1);
  EXPECT_EQ(Under->ClaimedBy, V);
  EXPECT_EQ(Near->ClaimedBy, V);
  EXPECT_EQ(Ahead->ClaimedBy, V) << "a soldier's point ahead is taken";
  EXPECT_EQ(Aside->ClaimedBy, nullptr);
  EXPECT_EQ(PlayerPoint->ClaimedBy, Player) << "only an AI soldier gives way";
  // Four entries, though only three points now name the vehicle as claimant: being on this list
  // does not mean that the vehicle holds the point. Releasing therefore has to look at ClaimedBy
  // first.
  EXPECT_EQ(V->ClaimedNavPoints.Num(), 4);
  // The pawn is told to give up its claim before its controller hears which point was stolen.
  EXPECT_EQ(ATestSVehicle::Events,
            (std::vector<std::string>{"PawnUnClaimNavPoint", "ControllerCoverPointStolen"}));
  ASSERT_EQ(ATestSVehicle::EventObjects.size(), 2u);
  EXPECT_EQ(ATestSVehicle::EventObjects[0].first, Soldier);
  EXPECT_EQ(ATestSVehicle::EventObjects[1].first, Mind);
  EXPECT_EQ(ATestSVehicle::EventObjects[1].second, Ahead);

  // A second pass adds nothing twice.
  V->ClaimUnClaimNavPoints();
  EXPECT_EQ(V->ClaimedNavPoints.Num(), 4);
  EXPECT_EQ(V->OccupiedNavPoints.Num(), 1);

  // Driving away clears the mark and releases its own claims.
  V->Location = FVector(-5000, -5000, 0);
  V->ClaimUnClaimNavPoints();
  EXPECT_FALSE(Under->NavFlags & ANavigationPoint::bVehicleOccupied);
  EXPECT_EQ(V->OccupiedNavPoints.Num(), 0);
  EXPECT_EQ(V->ClaimedNavPoints.Num(), 0);
  EXPECT_EQ(Under->ClaimedBy, nullptr);
  EXPECT_EQ(Ahead->ClaimedBy, nullptr);
  // The release must not clear a claim held by someone else.
  EXPECT_EQ(PlayerPoint->ClaimedBy, Player);
}

TEST_F(zulSVehicleTest, AVehicleKeepsAPointItAlreadyHoldsWithoutStealingItFromItself) {
  // A vehicle driven by an AI mind that holds a point not yet in its list (its
  // own claim, made elsewhere) lists it and raises nothing: no soldier gave way.
  ATestSVehicle* V = MakeVehicle();
  V->ClaimRadius = 300.f;
  // With an AI controller the vehicle itself looks like a holder that gives way. Only comparing
  // the holder with the vehicle keeps it from raising the two events against itself.
  V->Controller = (AzulAIController*)Make(AzulAIController::StaticClass(), "Driver");
  // At 200 the node is outside the vehicle radius of 100 and inside the claim radius of 300, so it
  // is claimed but not occupied.
  ANavigationPoint* Held = Node(FVector(200, 0, 0));
  Info->FirstNavigationPoint = Held;
  Held->ClaimedBy = V;

  V->ClaimUnClaimNavPoints();
  EXPECT_EQ(Held->ClaimedBy, V);
  EXPECT_EQ(V->ClaimedNavPoints.Num(), 1);
  // The message is built only when the check fails, and then there is a first event, so front()
  // does not read an empty vector.
  EXPECT_TRUE(ATestSVehicle::Events.empty()) << ATestSVehicle::Events.front();
}

TEST_F(zulSVehicleTest, PlayBeginsByPlacingEachWheelFromTheReferenceSkeleton) {
  ATestSVehicle* V = MakeVehicle();
  V->Mesh = MakeVehicleMesh();
  // The scale applies after the bone offset: (100, 60, -20) plus (0, 5, 0) is (100, 65, -20), and
  // doubled gives (200, 130, -40).
  V->DrawScale = 2.f;
  V->DrawScale3D = FVector(1, 1, 1);
  USVehicleWheel* Front = MakeWheel("WheelFL");
  Front->WheelBoneOffset = FVector(0, 5, 0);
  Front->ArmBone = FName("Support");
  Front->ArmAxis = 0;
  USVehicleWheel* Missing = MakeWheel("NoSuchBone");
  // Preset, so that a skipped wheel can be told from one that was placed at the origin.
  Missing->RestCentre = FVector(1, 2, 3);
  V->Wheels.AddItem(Front);
  V->Wheels.AddItem(Missing);
  V->PostBeginPlay();
  EXPECT_EQ(Front->RestCentre, FVector(200, 130, -40));
  // ((wheel - support) ^ Z) | X: ((200, 130, -40) - (200, 60, 0)) ^ Z = (70, 0, 0).
  EXPECT_FLOAT_EQ(Front->ArmLever, 70.f);
  EXPECT_EQ(Missing->RestCentre, FVector(1, 2, 3)) << "a wheel whose bone is missing is skipped";
}

TEST_F(zulSVehicleTest, BeforeTheKitStepTheCraftModelRunsAndEachWheelPushesAtItsPlace) {
  FKineticKitDouble Kit;
  ATestSVehicle* V = MakeVehicle(FVector(100, 0, 0));
  USVehicleWheel* W = MakeWheel("WheelFL");
  W->RestCentre = FVector(50, 0, 0);
  // One drive force pushes along the rolling direction.
  W->RollDirection = FVector(0, 0, 10);
  W->WheelDriveForce = 3.f;
  W->SteeredAxle = FVector(1, 0, 0);
  W->AxleTorque = 2.f;
  V->Wheels.AddItem(W);
  V->preKineticStep(0.05f);
  // The script's craft model gets its turn in the same step, through this one event.
  EXPECT_EQ(ATestSVehicle::Events, (std::vector<std::string>{"UpdateVehicle"}));
  FKdtBody* Body = FKineticKitDouble::BodyOf((FMcdModel*)&ATestSVehicle::ModelTag);
  const auto Forces = Kit.CallsOn(Body, false);
  const auto Torques = Kit.CallsOn(Body, true);
  // Asserted, not just expected, because the first element is read next.
  ASSERT_EQ(Forces.size(), 1u);
  ASSERT_EQ(Torques.size(), 1u);
  EXPECT_FLOAT_EQ(Forces[0].Value[2], 30.f);
  EXPECT_FLOAT_EQ(Forces[0].Position[0], 3.f) << "the wheel's world place in kit units (150 x 0.02)";
  EXPECT_FLOAT_EQ(Torques[0].Value[0], 2.f);
}

TEST_F(zulSVehicleTest, ContactsSetTheGroundFlagAndRaiseTheSuspension) {
  ATestSVehicle* V = MakeVehicle();
  USVehicleWheel* A = MakeWheel("WheelFL");
  USVehicleWheel* B = MakeWheel("WheelFR");
  // With no compression the offset is the depth of 0.1 in kit units, or 5 at 0.02 a unit, plus the
  // ray's 2: 7 in all.
  A->SpringDepthOffset = 0.1f;
  A->RayStartOffset = 2.f;
  V->Wheels.AddItem(A);
  V->Wheels.AddItem(B);
  V->SVehicleFlags |= AzulSVehicle::bVehicleOnGround;
  // The flag was set by hand above. With no floor yet, the update has to clear it, not merely
  // leave it.
  V->preContactUpdate();
  EXPECT_FALSE(V->SVehicleFlags & AzulSVehicle::bVehicleOnGround);
  EXPECT_FLOAT_EQ(A->SpringOffset, 7.f);
  // B's ray (radius 10, at the vehicle 5 above the floor) meets the floor.
  Model->AddSolid(FBox(FVector(-500, -500, -100), FVector(500, 500, -5)), 0, 0);
  // The floor's top is at z -5, which a ray of 10 from z 0 reaches. A is given no radius and so
  // keeps its uncompressed 7.
  B->TyreRadius = 10.f;
  V->preContactUpdate();
  EXPECT_TRUE(V->SVehicleFlags & AzulSVehicle::bVehicleOnGround);
  EXPECT_TRUE(B->GroundFlags & USVehicleWheel::bTouchingGround);
  EXPECT_FLOAT_EQ(A->SpringOffset, 7.f) << "each update starts the compression from 0";
  // Outside rigid-body physics the wheels are left alone.
  A->SpringOffset = 14.f;
  V->PhysicsMode = PHYS_None;
  V->preContactUpdate();
  EXPECT_FLOAT_EQ(A->SpringOffset, 14.f);
  V->KTermSVehicleDynamics();
  // The contact pointer must be null once the dynamics are ended, so that none is left behind.
  EXPECT_EQ(B->GroundContact, nullptr);
}

TEST_F(zulSVehicleTest, PosingSpinsTheWheelsSnapsSlowSpinsAndWakesTheBodyOnlyWhileOneSpins) {
  FKineticKitDouble Kit;
  ATestSVehicle* V = MakeVehicle();
  V->Mesh = MakeVehicleMesh();
  USVehicleWheel* Fast = MakeWheel("WheelFL");
  Fast->WheelSpinAxis = 1;
  Fast->SpinRate = 6.28318530718f;  // one turn a second
  // Close enough to the end for a quarter turn to pass it: 65000 + 16383.75 - 65536 = 15847.75.
  Fast->SpinAngle = 65000;
  // Less than the spring offset of 8, so the bone may move by just 5. The arm's angle uses the
  // capped value as well: 5 over a lever of 5 is the tangent 1 checked below.
  Fast->BoneTravelLimit = 5.f;
  Fast->SpringOffset = 8.f;
  Fast->ArmBone = FName("Support");
  Fast->ArmLever = 5.f;
  // A wheel without a bone still has its spin handled; the posing alone is skipped.
  USVehicleWheel* Slow = MakeWheel("NoSuchBone");
  // Negative on purpose: the snap to 0 has to go by the size of the spin, not its sign.
  Slow->SpinRate = -0.005f;
  V->Wheels.AddItem(Fast);
  V->Wheels.AddItem(Slow);
  V->physKinetic(0.25f);
  EXPECT_NEAR(Fast->SpinAngle, 65000.f + 16383.75f - 65536.f, 0.01f) << "wraps at 65536, its fraction kept";
  EXPECT_FLOAT_EQ(Slow->SpinRate, 0.f);
  // One wake-up for the vehicle, not one for each wheel.
  EXPECT_EQ(Kit.CallsOn(FKineticKitDouble::BodyOf((FMcdModel*)&ATestSVehicle::ModelTag), "KdtBodyEnable").size(), 1u);
  USkeletalMeshInstance* Inst = Cast<USkeletalMeshInstance>(V->Mesh->MeshGetInstance(V));
  ASSERT_NE(Inst, nullptr);
  const MeshBoneDirector* Wheel = nullptr;
  const MeshBoneDirector* Support = nullptr;
  // The directors are looked up by bone name, so the test does not depend on the order in which
  // they were added.
  for (INT i = 0; i < Inst->BoneDirectors.Num(); i++) {
    if (Inst->BoneDirectors(i).BoneName == FName("WheelFL"))
      Wheel = &Inst->BoneDirectors(i);
    if (Inst->BoneDirectors(i).BoneName == FName("Support"))
      Support = &Inst->BoneDirectors(i);
  }
  ASSERT_NE(Wheel, nullptr);
  EXPECT_EQ(Wheel->Offset, FVector(0, 0, 5)) << "the suspension is capped by its travel";
  ASSERT_NE(Support, nullptr);
  // 10430.22 units to the radian over an eighth of a turn is about 8191.9, cut off to 8191 and not
  // rounded.
  EXPECT_EQ(Support->Rotation.Roll, appFastTruncate(10430.22f * atanf(1.f)));
  EXPECT_EQ(Inst->BoneDirectors.Num(), 2) << "the wheel without a bone poses nothing";

  // No wheel spinning: no wake-up.
  Fast->SpinRate = 0.f;
  // The double keeps its calls from before, so a count that is still 1 means that this step added
  // none.
  V->physKinetic(0.25f);
  EXPECT_EQ(Kit.CallsOn(FKineticKitDouble::BodyOf((FMcdModel*)&ATestSVehicle::ModelTag), "KdtBodyEnable").size(), 1u);
}

TEST_F(zulSVehicleTest, ASpinOfTwoPiRadiansASecondTurnsTheWheel65535Units) {
  FKineticKitDouble Kit;
  ATestSVehicle* V = MakeVehicle();
  V->Mesh = MakeVehicleMesh();
  USVehicleWheel* W = MakeWheel("WheelFL");
  W->SpinRate = 6.283185307f;
  V->Wheels.AddItem(W);
  // Four quarter seconds make one full turn of 65535 units. That is one short of the wrap at
  // 65536, so the angle is read as it stands and does not fall back to 0.
  for (INT i = 0; i < 4; i++)
    V->physKinetic(0.25f);
  EXPECT_NEAR(W->SpinAngle, 65535.f, 0.01f);
}

TEST_F(zulSVehicleTest, ALongVehicleArrivesByItsAIExtents) {
  ATestSVehicle* V = MakeVehicle();
  // 150 away: beyond the collision radius 10, within the vehicle radius 200.
  V->VehicleRadius = 200.f;
  // The two calls differ only in the vehicle radius: 150 is inside 200 and outside 100.
  EXPECT_TRUE(V->ReachedDestination(FVector(150, 0, 0), nullptr));
  V->VehicleRadius = 100.f;
  EXPECT_FALSE(V->ReachedDestination(FVector(150, 0, 0), nullptr));
}

}  // namespace
