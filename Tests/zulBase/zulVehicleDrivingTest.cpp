// The vehicle's AI driving: the inputs moveToward and rotateToward write for
// targets around the vehicle, corner cutting, the stuck rule, the flier's
// vertical control, arrival at a pawn and the throttle easing; and its move
// timer, reach flags and receive events.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "Core/Object/Class.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Tests/zulBase/zulBaseTestFixture.h"
#include "zulBase/zulVehicle.h"
#include "zulBase/zulWeapon.h"

namespace {

// Drives the vehicle's AI functions one call at a time and checks the inputs they leave behind,
// without simulating any movement. MakeVehicle links a vehicle, a new AI controller and the shared
// driver; a test then changes position, flags or times, calls moveToward, rotateToward, IsStuck or
// setMoveTimer, and reads Throttle, Steering, Rise and the controller's fields. Time is
// Info->ElapsedTime, which tests move by hand, and the stuck rule measures from it. The receive
// test works differently: it composes a script subclass whose events leave traces in its fields.
class zulVehicleDrivingTest : public FzulBaseTest {
public:
  static constexpr FLOAT kNow = 10.f;
  // Belongs to the vehicle made last; each MakeVehicle call replaces it, so checks on it must come
  // before the next vehicle is made.
  AController* Controller = nullptr;
  APawn* Soldier = nullptr;  // the driver
  // One counter for the names of vehicles, controllers, nodes and pawn targets, so names stay
  // distinct within a test.
  INT Made = 0;

  void SetUp() override {
    FzulBaseTest::SetUp();
    // Ten seconds in, so that times can be set in the past and a LastStuckTime of 0 lies well
    // outside a one-second stuck episode.
    Info->ElapsedTime = kNow;
    Soldier = PlacePawn("Soldier", FVector(0, 0, 2000));
  }

  // A vehicle at the origin facing +X with a fresh AI controller and a
  // driver; radius 30, height 50, level time kNow, standing, not stuck.
  AzulVehicle* MakeVehicle() {
    // Made is not advanced here: the controller below takes the same number and then advances it,
    // giving pairs such as Car0 and Ctrl0.
    AzulVehicle* V = (AzulVehicle*)Place(AzulVehicle::StaticClass(), *FString::Printf("Car%d", Made), FVector(0, 0, 0),
                                         10.f, 40.f);
    Controller = (AController*)Make(AAIController::StaticClass(), *FString::Printf("Ctrl%d", Made++));
    Controller->XLevel = Level;
    Controller->LevelInfo = Info;
    // Pawn and Controller must point at each other, since the vehicle reaches its move state
    // through the controller.
    Controller->Pawn = V;
    V->Controller = Controller;
    V->Driver = Soldier;
    V->VehicleRadius = 30.f;
    V->VehicleHeight = 50.f;
    // The stuck rule counts the seconds since this time, so a standing vehicle starts with a full
    // second before it can be stuck.
    V->LastUnstuckTime = kNow;
    V->LastStuckTime = 0.f;
    V->PhysicsMode = PHYS_Kinetic;
    return V;
  }
  // A path node at Location.
  ANavigationPoint* Node(const FVector& Location) {
    return (ANavigationPoint*)Place(APathNode::StaticClass(), *FString::Printf("Node%d", Made++), Location);
  }
};

// NaN: the field is not checked.
const FLOAT kAny = NAN;

// The player's aim assist takes the game's vehicle only for a game weapon
// whose flag word targets vehicles.
TEST_F(zulVehicleDrivingTest, TheAimAssistTakesTheVehicleOnlyForAWeaponThatTargetsVehicles) {
  AzulVehicle* V = MakeVehicle();
  APawn* Player = PlacePawn("Player", FVector(-500, 0, 0));
  EXPECT_FALSE(V->AcceptsAimAssistFrom(Player)) << "no weapon";
  EXPECT_FALSE(V->AcceptsAimAssistFrom(nullptr));
  AzulWeapon* Gun = (AzulWeapon*)Make(AzulWeapon::StaticClass());
  // The conditions are added one by one: first no weapon, then a weapon without the flag, then the
  // flag, and only the last is accepted.
  Player->Weapon = Gun;
  EXPECT_FALSE(V->AcceptsAimAssistFrom(Player)) << "a game weapon without the flag";
  Gun->zulWeaponFlags |= AzulWeapon::bTargetsVehicles;
  EXPECT_TRUE(V->AcceptsAimAssistFrom(Player));
}

// Each row gets a new vehicle at the origin facing +X. A target toward +Y asks for Steering -1
// when driving forward and one toward -Y for +1. The reversing rows depend on how far ahead the
// target lies: (200, 980) is about 1000 away, so its forward share is 0.2, and (400, 916) gives
// 0.4.
TEST_F(zulVehicleDrivingTest, MoveTowardWritesTheInputsThatTheTargetAsks) {
  struct FCase {
    const char* What;
    // May be empty; a row without special state passes nullptr and keeps MakeVehicle's defaults.
    std::function<void(AzulVehicle*, zulVehicleDrivingTest&)> Setup;
    FVector Target;
    bool bVia;  // pass a node at the target as the via actor
    int Arrived;
    // The expected inputs and remaining move time after the call; kAny skips the check of that
    // field.
    FLOAT Throttle, Steering, Rise, MoveTimeLeft;
  };
  const FCase Cases[] = {
      {"no driver keeps the inputs 0",
       [](AzulVehicle* V, auto&) {
         V->Driver = nullptr;
         // Non-zero starts show that the call itself clears the three inputs when there is no
         // driver.
         V->Throttle = V->Steering = V->Rise = 0.5f;
       },
       FVector(1000, 0, 0), false, 0, 0.f, 0.f, 0.f, kAny},
      {"ahead: full throttle, straight", nullptr, FVector(2000, 0, 0), false, 0, 1.f, 0.f, 0.f, kAny},
      {"300 behind, a little left: reverse with opposite steering", nullptr, FVector(-300, 50, 0), false, 0, -1.f,
       1.f, 0.f, kAny},
      {"far, left, 0.2 ahead after reversing: keeps reversing",
       [](AzulVehicle* V, auto&) { V->LastThrottle = -1.f; }, FVector(200, 980, 0), false, 0, -1.f, 1.f, kAny,
       kAny},
      {"far, left, 0.4 ahead after reversing: drives forward",
       [](AzulVehicle* V, auto&) { V->LastThrottle = -1.f; }, FVector(400, 916, 0), false, 0, 1.f, -1.f, kAny, kAny},
      {"far, left, 0.2 ahead driving forward: forward", nullptr, FVector(200, 980, 0), false, 0, 1.f, -1.f, kAny,
       kAny},
      {"turn in place, target aside: turns on the spot",
       [](AzulVehicle* V, auto&) { V->VehicleFlags |= AzulVehicle::bVehicleTurnInPlace; }, FVector(0, 1000, 0),
       false, 0, 0.f, -1.f, kAny, kAny},
      {"turn in place, target nearly straight behind: backs up",
       [](AzulVehicle* V, auto&) { V->VehicleFlags |= AzulVehicle::bVehicleTurnInPlace; }, FVector(-1000, 10, 0),
       false, 0, -1.f, -1.f, kAny, kAny},
      {"stuck for a second: the inputs flip and the move gives up",
       [](AzulVehicle* V, auto&) {
         V->Throttle = 1.f;
         // Standing still, 1.5 s since the last free moment passes the one-second limit. This
         // target would give Throttle 1 and Steering 1; being stuck turns both to -1 and sets
         // MoveTimeLeft to -1.
         V->LastUnstuckTime = kNow - 1.5f;
       },
       FVector(1000, -500, 0), false, 0, -1.f, -1.f, kAny, -1.f},
      {"stuck while stopping for obstacles: Rise 1",
       [](AzulVehicle* V, auto&) {
         V->Throttle = 1.f;
         V->LastUnstuckTime = kNow - 1.5f;
         // With this flag the stuck vehicle keeps its Throttle and Steering of 1 and raises Rise
         // to 1 instead of flipping, but the move still ends with MoveTimeLeft -1.
         V->VehicleFlags2 |= AzulVehicle::bStopForObstacles;
         V->LastRouteCheckTime = kNow;
       },
       FVector(1000, -500, 0), false, 0, 1.f, 1.f, 1.f, -1.f},
      {"slow but for less than a second: not stuck",
       [](AzulVehicle* V, auto&) {
         V->Throttle = 1.f;
         // Half a second is under the limit, so the inputs stay as the target asks and
         // MoveTimeLeft keeps the 0 set before the call.
         V->LastUnstuckTime = kNow - 0.5f;
       },
       FVector(1000, -500, 0), false, 0, 1.f, 1.f, kAny, 0.f},
      {"flier six heights above descends",
       [](AzulVehicle* V, auto&) { V->PawnFlags |= APawn::bMayFly; }, FVector(3000, 0, -301), false, 0, kAny, kAny,
       -1.f, kAny},
      {"flier between one and six heights above keeps Rise",
       [](AzulVehicle* V, auto&) {
         V->PawnFlags |= APawn::bMayFly;
         // With VehicleHeight 50 the band runs from 50 to 300 above the target. At 200 above, the
         // earlier Rise survives, while 301 above gives -1.
         V->Rise = 0.25f;
       },
       FVector(3000, 0, -200), false, 0, kAny, kAny, 0.25f, kAny},
      {"flier below its target climbs", [](AzulVehicle* V, auto&) { V->PawnFlags |= APawn::bMayFly; },
       FVector(3000, 0, 100), false, 0, kAny, kAny, 1.f, kAny},
      {"flier level, sinking fast: climbs",
       [](AzulVehicle* V, auto&) {
         V->PawnFlags |= APawn::bMayFly;
         // The target is 40 below, within one height, so the level position alone would not call
         // for a climb; the sinking speed does.
         V->Velocity = FVector(0, 0, -150);
       },
       FVector(3000, 0, -40), false, 0, kAny, kAny, 1.f, kAny},
      {"target 100 ahead at 400 units/s: throttle eased to 0.5",
       [](AzulVehicle* V, auto&) { V->Velocity = FVector(400, 0, 0); }, FVector(100, 0, 0), false, 0, 0.5f, 0.f, 0.f,
       kAny},
      {"within the vehicle radius without a via actor: arrived", nullptr, FVector(25, 0, 0), false, 1, kAny, kAny,
       kAny, kAny},
      {"reached a node: throttle 0", [](AzulVehicle* V, auto&) { V->Throttle = 1.f; }, FVector(5, 0, 0), true, 1, 0.f,
       kAny, kAny, kAny},
  };
  for (const FCase& C : Cases) {
    AzulVehicle* V = MakeVehicle();
    // Calling an empty std::function throws, so rows without a setup are skipped here.
    if (C.Setup)
      C.Setup(V, *this);
    UActorLite* Via = C.bVia ? Node(C.Target) : nullptr;
    // Zeroed first, so that the -1 of an abandoned move can be told from a move that goes on.
    Controller->MoveTimeLeft = 0.f;
    EXPECT_EQ(V->moveToward(C.Target, Via) != 0, C.Arrived != 0) << C.What;
    // NaN differs from every value including itself, so a kAny field has to be filtered out before
    // the comparison.
    if (!std::isnan(C.Throttle)) {
      EXPECT_FLOAT_EQ(V->Throttle, C.Throttle) << C.What;
    }
    if (!std::isnan(C.Steering)) {
      EXPECT_FLOAT_EQ(V->Steering, C.Steering) << C.What;
    }
    if (!std::isnan(C.Rise)) {
      EXPECT_FLOAT_EQ(V->Rise, C.Rise) << C.What;
    }
    if (!std::isnan(C.MoveTimeLeft)) {
      EXPECT_FLOAT_EQ(Controller->MoveTimeLeft, C.MoveTimeLeft) << C.What;
    }
    // The driverless row is left out of this check; with a driver, moveToward stamps the level
    // time even when it arrives or gives up.
    if (V->Driver) {
      EXPECT_FLOAT_EQ(V->LastMoveTowardTime, kNow) << C.What;
    }
  }
}

TEST_F(zulVehicleDrivingTest, AStuckEpisodeLastsASecondAndCountsEachDetection) {
  AzulVehicle* V = MakeVehicle();
  // Exactly one second at zero speed is already enough to be stuck.
  V->LastUnstuckTime = kNow - 1.f;
  EXPECT_TRUE(V->IsStuck());
  EXPECT_EQ(V->StuckCount, 1);
  EXPECT_FLOAT_EQ(V->LastStuckTime, kNow);
  V->Velocity = FVector(500, 0, 0);
  // 0.9 s after the detection the episode still holds although the vehicle now moves at 500.
  Info->ElapsedTime = kNow + 0.9f;
  EXPECT_TRUE(V->IsStuck()) << "the episode holds for a second even when moving";
  // At exactly one second the episode is over; since the vehicle is moving, it counts as free and
  // StuckCount returns to 0.
  Info->ElapsedTime = kNow + 1.f;
  EXPECT_FALSE(V->IsStuck());
  EXPECT_EQ(V->StuckCount, 0);
  // A fresh vehicle at the level's start is not stuck before any detection.
  AzulVehicle* Fresh = MakeVehicle();
  // LastStuckTime is 0 here, only half a second back, which must not be mistaken for a detection
  // half a second ago.
  Info->ElapsedTime = 0.5f;
  Fresh->LastUnstuckTime = 0.f;
  EXPECT_FALSE(Fresh->IsStuck());
}

TEST_F(zulVehicleDrivingTest, AlongsideTheNextLegWithinItsRadiusTheMoveTargetBecomesItsEnd) {
  // The next leg runs from (0,0,0) to (1000,0,0) with radius 100. The first position is beside it
  // and 20 off, the second is 150 off and so too far, and the third is close but still short of
  // its start.
  for (const FVector& Where : {FVector(500, 20, 0), FVector(500, 150, 0), FVector(-50, 20, 0)}) {
    AzulVehicle* V = MakeVehicle();
    V->Location = Where;
    ANavigationPoint* Start = Node(FVector(0, 0, 0));
    ANavigationPoint* End = Node(FVector(1000, 0, 0));
    UReachSpec* Current = (UReachSpec*)Make(UReachSpec::StaticClass());
    UReachSpec* Next = (UReachSpec*)Make(UReachSpec::StaticClass());
    Next->Start = Start;
    Next->End = End;
    Next->CollisionRadius = 100;
    Controller->CurrentPathSpec = Current;
    Controller->NextPathSpec = Next;
    Controller->MoveGoal = Start;
    Controller->RouteTarget = Start;
    V->moveToward(Start->Location, Start);
    // The corner is cut only when both hold: less than 100 off the leg and past its start.
    const bool bCuts = Where.Y < 100.f && Where.X > 0.f;
    EXPECT_EQ(Controller->MoveGoal, bCuts ? (UActorLite*)End : (UActorLite*)Start) << Where.X << " " << Where.Y;
    EXPECT_EQ(Controller->RouteTarget, bCuts ? (UActorLite*)End : (UActorLite*)Start);
    // After a cut the next leg becomes the current one and NextPathSpec is emptied, so the same
    // leg is not taken twice.
    EXPECT_EQ(Controller->CurrentPathSpec, bCuts ? Next : Current);
    EXPECT_EQ(Controller->NextPathSpec, bCuts ? nullptr : Next);
  }
}

TEST_F(zulVehicleDrivingTest, APawnTargetArrivesByDistance) {
  // 30 + 10 + 0.8 * 50 = 80.
  for (FLOAT Distance : {60.f, 90.f}) {
    AzulVehicle* V = MakeVehicle();
    V->PawnReachRange = 50.f;
    APawn* Target = PlacePawn(*FString::Printf("Target%d", Made++), FVector(Distance, 0, 0));
    Controller->MoveGoal = Target;
    EXPECT_EQ(V->moveToward(Target->Location, Target) != 0, Distance < 80.f) << Distance;
  }
}

TEST_F(zulVehicleDrivingTest, RotateTowardTurnsInPlaceOrFacesDirectly) {
  AzulVehicle* V = MakeVehicle();
  V->VehicleFlags |= AzulVehicle::bVehicleTurnInPlace;
  V->LastMoveTowardTime = kNow - 1.f;
  // Without an actor the vehicle turns toward the given point.
  V->rotateToward((AActor*)nullptr, FVector(0, 1000, 0));
  EXPECT_FLOAT_EQ(V->Throttle, 0.f);
  EXPECT_FLOAT_EQ(V->Steering, -1.f) << "+Y lies on the side opposite forward ^ (0,0,1)";

  AzulVehicle* D = MakeVehicle();
  D->VehicleFlags |= AzulVehicle::bDirectSteering;
  D->LastMoveTowardTime = kNow - 1.f;
  // With an actor given, its location becomes the focus and the point passed along is not used.
  D->rotateToward(Soldier, FVector(0, 0, 0));
  EXPECT_EQ(Controller->FocusPoint, Soldier->Location);
  // The direction is taken from the vehicle's eyes, EyeHeight above its location, not from its
  // centre.
  EXPECT_EQ(Controller->Rotation, (Soldier->Location - D->Location - FVector(0, 0, D->EyeHeight)).Rotation());
  EXPECT_EQ(D->DesiredRotation, Controller->Rotation);
  EXPECT_FLOAT_EQ(D->Throttle, 1.f);

  // Without a controller nothing changes.
  AzulVehicle* Alone = MakeVehicle();
  Alone->Controller = nullptr;
  // A value the turn would not produce, so a write to it would be noticed.
  Alone->Throttle = 0.7f;
  Alone->rotateToward((AActor*)nullptr, FVector(0, 1000, 0));
  EXPECT_FLOAT_EQ(Alone->Throttle, 0.7f);
}

TEST_F(zulVehicleDrivingTest, MoveTimerReachFlagsAndDestination) {
  AzulVehicle* V = MakeVehicle();
  V->PawnFlags = 0;
  Controller->ControllerFlags = 0;
  V->GroundSpeed = 600.f;
  V->TargetSpeedScale = 1.f;
  V->setMoveTimer(FVector(360, 0, 0));
  const FLOAT Ahead = Controller->MoveTimeLeft;
  // For a distance of 360 this is 0.5 + 2 + 2 = 4.5 s; the same distance behind takes 6.5 s.
  EXPECT_FLOAT_EQ(Ahead, 0.5f + 2.f * 360.f / 360.f + 2.f);
  V->setMoveTimer(FVector(-360, 0, 0));
  EXPECT_FLOAT_EQ(Controller->MoveTimeLeft, Ahead + 2.f) << "a destination behind takes 2 s more";

  V->PawnFlags = APawn::bMayWalk | APawn::bMayFly;
  EXPECT_EQ(V->calcMoveFlags(), 0x1 | 0x2 | 0x1100);
  V->DestinationOffset = FVector(0, 0, 30);
  V->Location = FVector(5, 6, 7);
  // The destination is the location plus DestinationOffset: 7 + 30 = 37 in Z.
  EXPECT_EQ(V->GetDestination(), FVector(5, 6, 37));
}

}  // namespace

namespace {

// The first two events add one to their own counter and the third stores its argument in Scale, so
// the test can see from the fields which events were raised and how often.
const char* const kReceiveDeclarations = R"(
package zulVehicleTest
class ReceiveVehicle extends zulBase.zulVehicle
  var int Teams
  var int Drivings
  var float Scale
  event TeamChanged
    code
      native 161
      instance Teams
      intone
      endparms
      return
      nothing
    end
  event DrivingStatusChanged
    code
      native 161
      instance Drivings
      intone
      endparms
      return
      nothing
    end
  event SetWheelsScale
    code
      let
      instance Scale
      local NewScale
      return
      nothing
    end
)";

TEST_F(zulVehicleDrivingTest, AReceiveRaisesAnEventForEachChangedValueOnce) {
  // The package must be composed before the class can be found by name.
  ASSERT_NE(ComposeScriptPackage("zulVehicleTest", kReceiveDeclarations), nullptr);
  UClass* Class = (UClass*)UObject::StaticFindObject(UClass::StaticClass(), nullptr, "zulVehicleTest.ReceiveVehicle");
  ASSERT_NE(Class, nullptr);
  AzulVehicle* V = (AzulVehicle*)Place(Class, "Received", FVector(0, 0, 0));
  V->WheelsScale = 1.f;
  // Must run before the new values are written: it keeps the current WheelsScale for
  // PostNetReceive to compare. The saved value is static and so shared by all vehicles, which
  // means another vehicle's receive must not come between the two calls.
  V->PreNetReceive();
  EXPECT_FLOAT_EQ(AzulVehicle::SavedWheelsScale, 1.f);
  V->Team = 2;
  V->VehicleFlags |= AzulVehicle::bDriving;
  V->WheelsScale = 1.5f;
  V->PostNetReceive();
  EXPECT_EQ(Field<INT>(V, "Teams"), 1);
  EXPECT_EQ(Field<INT>(V, "Drivings"), 1);
  EXPECT_FLOAT_EQ(Field<FLOAT>(V, "Scale"), 1.5f);
  // PostNetReceive brings the old values up to date, so the next receive with the same values
  // raises nothing.
  EXPECT_EQ(V->OldTeam, 2);
  EXPECT_TRUE(V->VehicleFlags & AzulVehicle::bOldDriving);
  // Nothing changed: no event.
  V->PreNetReceive();
  V->PostNetReceive();
  EXPECT_EQ(Field<INT>(V, "Teams"), 1);
  EXPECT_EQ(Field<INT>(V, "Drivings"), 1);
  // Changed before PreNetReceive this time, and the event still comes: driving is compared with
  // bOldDriving from the last receive, not with a value saved in PreNetReceive.
  V->VehicleFlags &= ~AzulVehicle::bDriving;
  V->PreNetReceive();
  V->PostNetReceive();
  EXPECT_EQ(Field<INT>(V, "Drivings"), 2);
  EXPECT_FALSE(V->VehicleFlags & AzulVehicle::bOldDriving);
}

}  // namespace
