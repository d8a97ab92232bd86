// The engine vehicle's AI steering: the inputs moveToward writes for the
// destinations around it, the reversing hold, the obstacle probe's period,
// arrival at a pawn, the move timer, and the three receive events in order.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "Core/Object/Class.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Pawn.h"
#include "Tests/Support/Engine/LevelTestFixture.h"

namespace {

// Each test places a vehicle in the fixture's level, sets the fields the call depends on, makes
// the steering or receive call directly and reads the results back from the vehicle, its
// controller or its script properties. The steering tests build theirs with MakeVehicle, which
// also replaces the shared Controller, so that member belongs to the vehicle made last. The clock
// is set once to kNow and not advanced, so ages are given by backdating time stamps from it. Made
// numbers the objects, which keeps names apart when a test loops over cases.
class VehicleSteeringTest : public FEngineLevelTest {
public:
  // Larger than the longest age subtracted from it (5 s), so backdated stamps stay positive.
  static constexpr FLOAT kNow = 10.f;
  AController* Controller = nullptr;
  INT Made = 0;

  // The value of a script property of an object.
  template <class T>
  T& Field(UObject* Object, const char* Name) {
    // Nothing checks T against the property, so the caller must name its exact C++ type, such as
    // BYTE for a script byte. A missing name fails the expectation but does not stop the test; the
    // offset then falls back to 0 instead of being read through null.
    UProperty* Property = FindField<UProperty>(Object->GetClass(), Name);
    EXPECT_NE(Property, nullptr) << Name;
    return *reinterpret_cast<T*>(reinterpret_cast<BYTE*>(Object) + (Property ? Property->Offset : 0));
  }

  void SetUp() override {
    FEngineLevelTest::SetUp();
    Info->ElapsedTime = kNow;
  }

  // A vehicle at the origin facing +X, radius 30 and height 50, in the
  // rigid-body mode with a fresh AI controller; moving recently, not stuck.
  AVehicle* MakeVehicle(UClass* Class = nullptr) {
    AVehicle* V = (AVehicle*)Place(Class ? Class : AVehicle::StaticClass(), *FString::Printf("Car%d", Made),
                                   FVector(0, 0, 0), 30.f, 50.f);
    // The vehicle's name uses Made before this line increments it, so Car0 goes with Ctrl0.
    Controller = (AController*)Make(AAIController::StaticClass(), *FString::Printf("Ctrl%d", Made++));
    Controller->XLevel = Level;
    Controller->LevelInfo = Info;
    Controller->Pawn = V;
    // The link has to be set on both sides: the vehicle writes its move timer through Controller,
    // and the controller names its Pawn.
    V->Controller = Controller;
    V->LastMovingTime = kNow;
    // Already 5 s old, so the stuck case only has to backdate LastMovingTime.
    V->LastStuckTime = kNow - 5.f;
    V->PhysicsMode = PHYS_Kinetic;
    return V;
  }
};

// NaN: not checked.
const FLOAT kAny = NAN;

TEST_F(VehicleSteeringTest, MoveTowardWritesTheInputsTheDestinationAsks) {
  struct FCase {
    const char* What;
    std::function<void(AVehicle*, VehicleSteeringTest&)> Setup;
    FVector Dest;
    int Arrived;
    FLOAT Throttle, Steering, Rise;
    FLOAT ObstacleCheckTime;  // LastObstacleCheckTime afterwards
    bool bTarget = false;     // an actor at Dest is the move's target
  };
  // The vehicle faces +X, so the share ahead is X over the distance: (200, 980) is about 1000
  // away, giving 0.2, and (400, 916) gives 0.4. The two rows at (200, 980) differ only in
  // OldThrottle, which decides between reversing and driving on. A destination on the +Y side
  // steers -1 forward and 1 in reverse.
  const FCase Cases[] = {
      {"no controller: nothing changes",
       [](AVehicle* V, auto&) {
         V->Controller = nullptr;
         // A half is neither idle nor full input, so a value written by mistake would show.
         V->Throttle = V->Steering = V->Rise = 0.5f;
       },
       FVector(1000, 0, 0), 0, 0.5f, 0.5f, 0.5f, kAny},
      {"within 11.5 degrees: straight, full throttle", nullptr, FVector(1000, 150, 0), 0, 1.f, 0.f, 0.f, kAny},
      {"100 ahead at 400: the throttle halves", [](AVehicle* V, auto&) { V->Velocity = FVector(400, 0, 0); },
       FVector(100, 0, 0), 0, 0.5f, 0.f, kAny, kAny},
      {"300 behind, a little left: reverses, steering inverted", nullptr, FVector(-300, 50, 0), 0, -1.f, 1.f, kAny,
       kAny},
      {"0.2 ahead after reversing: keeps reversing", [](AVehicle* V, auto&) { V->OldThrottle = -1.f; },
       FVector(200, 980, 0), 0, -1.f, 1.f, kAny, kAny},
      {"0.4 ahead after reversing: forward", [](AVehicle* V, auto&) { V->OldThrottle = -1.f; },
       FVector(400, 916, 0), 0, 1.f, -1.f, kAny, kAny},
      {"0.2 ahead driving forward: forward", nullptr, FVector(200, 980, 0), 0, 1.f, -1.f, kAny, kAny},
      {"probe 0.1 s after the last: not yet",
       [](AVehicle* V, auto&) {
         // Together with the 0.3 s row this brackets the probe's period: at 0.1 s the old stamp
         // stays, at 0.3 s it becomes kNow.
         V->VehicleFlags2 |= AVehicle::bRiseOverObstacles;
         V->LastObstacleCheckTime = kNow - 0.1f;
       },
       FVector(1000, 0, 0), 0, 1.f, 0.f, 0.f, kNow - 0.1f},
      {"probe 0.3 s after the last: runs",
       [](AVehicle* V, auto&) {
         V->VehicleFlags2 |= AVehicle::bRiseOverObstacles;
         V->LastObstacleCheckTime = kNow - 0.3f;
       },
       FVector(1000, 0, 0), 0, 1.f, 0.f, 0.f, kNow},
      {"probe straight above: the time is taken, the probe skipped",
       [](AVehicle* V, auto&) {
         // Due by its age, but the destination has no horizontal part to probe along; the stamp
         // still moves to kNow.
         V->VehicleFlags2 |= AVehicle::bRiseOverObstacles;
         V->LastObstacleCheckTime = kNow - 0.3f;
       },
       FVector(0, 0, 300), 0, kAny, kAny, 0.f, kNow, true},
      {"stuck a second: inputs flip, the move times out",
       [](AVehicle* V, auto&) {
         // By the mirror of the +Y rows, (1000, -500) would ask for throttle 1 and steering 1;
         // after 1.5 s without moving both come out as -1.
         V->Throttle = 1.f;
         V->LastMovingTime = kNow - 1.5f;
       },
       FVector(1000, -500, 0), 0, -1.f, -1.f, kAny, kAny},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.What);
    AVehicle* V = MakeVehicle();
    // Rows without a set-up hold an empty std::function, and calling one would throw.
    if (C.Setup)
      C.Setup(V, *this);
    AActor* Target =
        C.bTarget ? Place(AActor::StaticClass(), *FString::Printf("Goal%d", Made++), C.Dest, 1.f, 1.f, 0, 0) : nullptr;
    EXPECT_EQ(V->moveToward(C.Dest, Target) != 0, C.Arrived != 0);
    auto Check = [](FLOAT Want, FLOAT Got) {
      // NaN has to be filtered out first, because a comparison with it never holds and EXPECT_NEAR
      // would fail.
      if (!std::isnan(Want)) {
        EXPECT_NEAR(Got, Want, 1e-4f);
      }
    };
    Check(C.Throttle, V->Throttle);
    Check(C.Steering, V->Steering);
    Check(C.Rise, V->Rise);
    Check(C.ObstacleCheckTime, V->LastObstacleCheckTime);
  }
}

TEST_F(VehicleSteeringTest, FacingTheWayKeepsTheYawAndIdlesWhenNotMoved) {
  AVehicle* V = MakeVehicle();
  V->Rotation = FRotator(0, 1000, 0);
  V->DesiredRotation = FRotator(0, 5000, 0);
  // A stamp from a second ago means no move was made this tick, which is what lets the inputs go
  // idle.
  V->LastMoveTowardTime = kNow - 1.f;
  // With a null actor the point counts. It lies 1000 along the present facing, raised to eye
  // height, so the wanted yaw is the current 1000 and replaces the stale 5000.
  V->rotateToward((AActor*)nullptr, V->Rotation.Vector() * 1000.f + FVector(0, 0, V->EyeHeight));
  EXPECT_FLOAT_EQ(V->Throttle, 0.f) << "not moved this tick";
  EXPECT_FLOAT_EQ(V->Steering, 0.f);
  EXPECT_EQ(V->DesiredRotation.Yaw, 1000);
}

TEST_F(VehicleSteeringTest, APawnTargetArrivesByTheRadiiAndReach) {
  // 30 + 10 + 0.8 x 50 = 80; no stuck test or throttle easing then.
  for (FLOAT Distance : {60.f, 90.f}) {
    AVehicle* V = MakeVehicle();
    V->PawnReachRange = 50.f;
    // The same speed halves the throttle for a bare point 100 ahead in the table above; at 90 from
    // a pawn it must stay 1.
    V->Velocity = FVector(400, 0, 0);
    APawn* Target = (APawn*)Place(APawn::StaticClass(), *FString::Printf("Target%d", Made++),
                                  FVector(Distance, 0, 0), 10.f, 10.f);
    Controller->MoveGoal = Target;
    Controller->MoveTimeLeft = 3.f;
    EXPECT_EQ(V->moveToward(Target->Location, Target) != 0, Distance < 80.f) << Distance;
    // The 3 s set above must survive both the arrival at 60 and the approach at 90.
    EXPECT_FLOAT_EQ(Controller->MoveTimeLeft, 3.f);
    if (Distance > 80.f) {
      EXPECT_FLOAT_EQ(V->Throttle, 1.f) << "not eased for the speed";
    }
  }
}

TEST_F(VehicleSteeringTest, TheMoveTimerAddsTwoSecondsAheadAndFourBehind) {
  AVehicle* V = MakeVehicle();
  V->PawnFlags = 0;
  Controller->ControllerFlags = 0;
  V->GroundSpeed = 600.f;
  V->TargetSpeedScale = 1.f;
  // The distance equals the divisor, so the middle term is 2: 0.5 + 2 + 2 = 4.5 s ahead, and 6.5 s
  // for the same distance behind.
  V->setMoveTimer(FVector(360, 0, 0));
  EXPECT_FLOAT_EQ(Controller->MoveTimeLeft, 0.5f + 2.f * 360.f / 360.f + 2.f);
  V->setMoveTimer(FVector(-360, 0, 0));
  EXPECT_FLOAT_EQ(Controller->MoveTimeLeft, 0.5f + 2.f * 360.f / 360.f + 4.f);
  // Only the vehicle's link is cut; the fixture still holds the controller, so its unchanged timer
  // can be read.
  V->Controller = nullptr;
  V->setMoveTimer(FVector(-360, 0, 0));
  EXPECT_FLOAT_EQ(Controller->MoveTimeLeft, 0.5f + 2.f * 360.f / 360.f + 4.f) << "no controller: nothing";
}

// The obstacle probe rises over a pawn of the vehicle's own team: the team
// the player information of each names (the game's "Team" property), both
// present and the vehicle's naming one. The pawns' TeamIndex plays no part.
TEST_F(VehicleSteeringTest, TheProbeRisesOverAPawnWhosePlayerInformationSharesTheTeam) {
  ASSERT_NE(ComposeScriptPackage("SteeringTeams", "package SteeringTeams\nclass TeamCard extends Engine.Info\n"
                                                  "var byte Team\n"),
            nullptr);
  UClass* CardClass =
      (UClass*)UObject::StaticFindObject(UClass::StaticClass(), nullptr, "SteeringTeams.TeamCard");
  ASSERT_NE(CardClass, nullptr);
  // A player information naming team Number; -1: none.
  auto Card = [&](INT Number) -> AActor* {
    if (Number < 0)
      return nullptr;
    // This local hides the fixture's Info, which holds the clock.
    AActor* Info = (AActor*)Make(CardClass, *FString::Printf("Card%d", Made++));
    Field<BYTE>(Info, "Team") = (BYTE)Number;
    return Info;
  };
  // Only equal, nonzero teams on two present cards give a rise. Team 0 on both counts as no team,
  // and the rows with equal TeamIndex show that it cannot stand in for a card.
  const struct {
    const char* What;
    INT MyTeam, TheirTeam;
    BYTE MyIndex, TheirIndex;
    FLOAT Rise;
  } Cases[] = {
      {"one team by player information, no TeamIndex", 2, 2, 0, 0, 1.f},
      {"teams 1 and 2 by player information, equal TeamIndex", 1, 2, 1, 1, 0.f},
      {"no player information, equal TeamIndex", -1, -1, 1, 1, 0.f},
      {"no player information for the pawn", 1, -1, 1, 1, 0.f},
      {"player information naming no team on both", 0, 0, 0, 0, 0.f},
      {"equal TeamIndex 7 without player information", -1, -1, 7, 7, 0.f},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    AVehicle* V = MakeVehicle();
    V->VehicleFlags2 |= AVehicle::bRiseOverObstacles;
    // Old enough for the probe to be due in the single moveToward below.
    V->LastObstacleCheckTime = kNow - 0.3f;
    V->TeamIndex = C.MyIndex;
    Controller->PlayerInfo = Card(C.MyTeam);
    // Stands on the straight line to the destination at (1000, 0, 0), where the probe meets it.
    APawn* Other = (APawn*)Place(APawn::StaticClass(), *FString::Printf("Walker%d", Made++), FVector(200, 0, 0),
                                 40.f, 50.f);
    AController* OtherMind = (AController*)Make(AAIController::StaticClass(), *FString::Printf("Mind%d", Made++));
    OtherMind->Pawn = Other;
    Other->Controller = OtherMind;
    Other->TeamIndex = C.TheirIndex;
    OtherMind->PlayerInfo = Card(C.TheirTeam);
    V->moveToward(FVector(1000, 0, 0), nullptr);
    // Without this, the rows expecting 0 would also pass if the probe had not run at all.
    EXPECT_EQ(V->LastObstacleCheckTime, kNow) << "the probe ran";
    EXPECT_FLOAT_EQ(V->Rise, C.Rise);
    // The pawn stays in the level, so its collision is switched off to keep the next row's probe
    // from meeting it at the same spot.
    Other->SetCollision(0, 0, 0);
  }
}

// Each event copies what the one before it counted: Driving sees Teams,
// WheelsScale sees Drivings, so 1 in each proves the order.
const char* const kReceiveDeclarations = R"(
package VehicleSteeringTest
class ReceiveVehicle extends Engine.Vehicle
  var int Teams
  var int Drivings
  var int WheelsSeen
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
      let
      instance Drivings
      instance Teams
      return
      nothing
    end
  event SetWheelsScale
    code
      let
      instance WheelsSeen
      instance Drivings
      let
      instance Scale
      local NewScale
      return
      nothing
    end
)";

TEST_F(VehicleSteeringTest, AReceiveRaisesTeamDrivingAndWheelsEventsInOrder) {
  ASSERT_NE(ComposeScriptPackage("VehicleSteeringTest", kReceiveDeclarations), nullptr);
  UClass* Class =
      (UClass*)UObject::StaticFindObject(UClass::StaticClass(), nullptr, "VehicleSteeringTest.ReceiveVehicle");
  ASSERT_NE(Class, nullptr);
  AVehicle* V = (AVehicle*)Place(Class, "Received", FVector(0, 0, 0));
  V->WheelsScale = 1.f;
  // The first pair changes nothing between its calls, which shows that a receive alone raises no
  // event.
  V->PreNetReceive();
  V->PostNetReceive();
  EXPECT_EQ(Field<INT>(V, "Teams"), 0) << "nothing changed: no event";
  // The values are noted afresh here, so the changes must fall between this call and
  // PostNetReceive to be noticed.
  V->PreNetReceive();
  V->Team = 2;
  V->VehicleFlags |= AVehicle::bDriving;
  V->WheelsScale = 1.5f;
  V->PostNetReceive();
  EXPECT_EQ(Field<INT>(V, "Teams"), 1);
  EXPECT_EQ(Field<INT>(V, "Drivings"), 1);
  // Teams goes from 0 to 1, Drivings copies that 1, and WheelsSeen copies Drivings. An event
  // raised too early would have copied 0.
  EXPECT_EQ(Field<INT>(V, "WheelsSeen"), 1);
  EXPECT_FLOAT_EQ(Field<FLOAT>(V, "Scale"), 1.5f);
  // The remembered team and driving state must have caught up with the received ones.
  EXPECT_EQ(V->OldTeam, 2);
  EXPECT_TRUE(V->VehicleFlags & AVehicle::bOldDriving);
}

}  // namespace
