// The triggered script's latent waits as state code runs them: time, pawn
// turn, tank drive, pawn move, unit move, and the navigation points found
// and blocked by tag.
#include <gtest/gtest.h>

#include <cmath>

#include "Core/Object/Class.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Tests/zulScripted/TriggeredScriptTestFixture.h"
#include "zulBase/AIUnits.h"
#include "zulBase/zulPawn.h"
#include "zulBase/zulSVehicle.h"

namespace {

class WaitsTest : public FTriggeredScriptTest {
public:
  // Time is a point on the script's clock, not a duration: with Now at 1, a Time of 2 waits one
  // second.
  void WaitForTime(FLOAT Time) {
    Start([&](FScriptAssembler& A) { A.FinalFunction(Native("WaitForAbsoluteTime")).FloatConst(Time).EndParms(); });
  }
  // A pawn of Class possessed by an AI controller.
  APawn* PossessedPawn(UClass* Class, const FVector& Location) {
    APawn* Pawn = (APawn*)Place(Class, nullptr, Location, 20.f, 40.f);
    AController* C = (AController*)Place(AAIController::StaticClass(), nullptr, Location, 1.f, 1.f, 0, 0);
    // The link is made by hand on both sides, because the waits go from the pawn to its
    // controller.
    Pawn->Controller = C;
    C->Pawn = Pawn;
    return Pawn;
  }
};

// The poll compares Now with WaitUntilTime, and reaching the target exactly is enough: 1.99 still
// waits for 2, while 2 ends the wait.
TEST_F(WaitsTest, AbsoluteTimeWaitsUntilScriptTimeReachesTheTarget) {
  ATestTriggeredScript::Now = 1.f;
  WaitForTime(2.f);
  EXPECT_EQ(Latent(), NATIVE_PollWaitForAbsoluteTime);
  EXPECT_FLOAT_EQ(Script->WaitUntilTime, 2.f);
  ATestTriggeredScript::Now = 1.99f;
  Poll();
  EXPECT_EQ(Latent(), NATIVE_PollWaitForAbsoluteTime);
  ATestTriggeredScript::Now = 2.f;
  Poll();
  EXPECT_EQ(Latent(), 0);
}

// Both cases read Latent straight after Start, with no poll between, so the native itself must
// decide not to wait.
TEST_F(WaitsTest, AbsoluteTimeAlreadyReachedOrSkippedDoesNotWait) {
  ATestTriggeredScript::Now = 5.f;
  WaitForTime(5.f);
  EXPECT_EQ(Latent(), 0) << "a time already reached";
  // With the clock back at 0 the target of 100 lies ahead, so only the flag can explain that no
  // wait starts.
  ATestTriggeredScript::Now = 0.f;
  Script->WaitFlags |= ATriggeredScript::bSkipTimeWaits;
  WaitForTime(100.f);
  EXPECT_EQ(Latent(), 0) << "time waits skipped";
}

// The flag is read by the poll as well as by the native that starts the wait. Now stays at the 0
// that SetUp gave it, so the target of 100 is not what ends the wait.
TEST_F(WaitsTest, SettingTheSkipFlagEndsARunningTimeWaitAtTheNextPoll) {
  WaitForTime(100.f);
  ASSERT_EQ(Latent(), NATIVE_PollWaitForAbsoluteTime);
  Script->WaitFlags |= ATriggeredScript::bSkipTimeWaits;
  Poll();
  EXPECT_EQ(Latent(), 0);
}

// The difference in yaw is taken the short way round a circle of 65536 units, and the wait ends
// only when it is below 2000.
TEST_F(WaitsTest, PawnRotationEndsWithinTwoThousandUnitsEitherWayRoundTheCircle) {
  struct FCase {
    INT Desired, Current;
    UBOOL bEnds;
  };
  APawn* Pawn = PossessedPawn(AzulPawn::StaticClass(), FVector(100, 0, 0));
  // From 1 to 65535 is 2 units across zero, so that wait ends. The second yaw is one full turn
  // plus 1999 past the desired 1000, which leaves 1999 and ends too. A difference of exactly 2000
  // keeps waiting, as does 30000.
  for (const FCase& Case : {FCase{65535, 1, 1}, FCase{1000, 65536 + 1000 + 1999, 1}, FCase{0, 2000, 0},
                            FCase{30000, 0, 0}}) {
    SCOPED_TRACE(Case.Desired);
    Pawn->DesiredRotation.Yaw = Case.Desired;
    Pawn->Rotation.Yaw = Case.Current;
    Start([&](FScriptAssembler& A) {
      A.FinalFunction(Native("ACTION_WaitForPawnRotateToward")).ObjectConst(O(Pawn)).EndParms();
    });
    // The native starts the wait even when the pawn already faces the right way; the angle is
    // first judged by the poll.
    EXPECT_EQ(Latent(), NATIVE_PollWaitForPawnRotateToward);
    Poll();
    EXPECT_EQ(Latent(), Case.bEnds ? 0 : NATIVE_PollWaitForPawnRotateToward);
  }
}

// The sign of the angle picks the steering and its size the throttle: 15 degrees off gives half
// throttle, 20 gives 0.2 and 60 gives none, so the tank turns before it drives.
TEST_F(WaitsTest, TankMoveDrivesTowardTheTargetByItsAngleOffTheNose) {
  struct FCase {
    FLOAT Degrees;
    FLOAT Throttle, Steering;
  };
  AzulSVehicle* Tank = (AzulSVehicle*)PossessedPawn(AzulSVehicle::StaticClass(), FVector(0, 0, 0));
  // The mirrored cases of 20 and -20 degrees must give the same throttle and opposite steering.
  for (const FCase& Case : {FCase{0.f, 1.f, 0.f}, FCase{20.f, 0.2f, -1.f}, FCase{-20.f, 0.2f, 1.f},
                            FCase{15.f, 0.5f, -1.f}, FCase{60.f, 0.f, -1.f}}) {
    SCOPED_TRACE(Case.Degrees);
    const FLOAT Radians = Case.Degrees * 3.14159265f / 180.f;
    // The tank sits at the origin facing +X, so the angle of this point is the angle off its nose.
    // For 20 degrees the target is near (2819, 1026, 0).
    AActor* Target = Place(APathNode::StaticClass(), nullptr,
                           FVector(3000.f * std::cos(Radians), 3000.f * std::sin(Radians), 0), 1.f, 1.f, 0, 0);
    Start([&](FScriptAssembler& A) {
      A.FinalFunction(Native("ACTION_WaitForTankMoveTo")).ObjectConst(O(Tank)).ObjectConst(O(Target)).EndParms();
    });
    ASSERT_EQ(Latent(), NATIVE_PollWaitForTankMoveTo);
    // The goal is handed to the controller when the wait starts, before any poll.
    EXPECT_EQ(Tank->Controller->MoveGoal, Target);
    Poll();
    // The target is still 3000 units off, so the wait goes on and the controls below are those of
    // a drive in progress.
    EXPECT_EQ(Latent(), NATIVE_PollWaitForTankMoveTo);
    EXPECT_FLOAT_EQ(Tank->Throttle, Case.Throttle);
    EXPECT_FLOAT_EQ(Tank->Steering, Case.Steering);
  }
}

// Both calls must return without a latent action; otherwise the state code would be left polling
// for a pawn that nothing moves.
TEST_F(WaitsTest, APawnWithoutAControllerOrNoPawnStartsNoMoveWait) {
  APawn* Lone = (APawn*)Place(AzulPawn::StaticClass(), nullptr, FVector(100, 0, 0), 20.f, 40.f);
  Start([&](FScriptAssembler& A) {
    A.FinalFunction(Native("ACTION_WaitForPawnMoveTo")).ObjectConst(O(Lone)).VectorConst(500, 0, 0).Nothing().EndParms();
  });
  EXPECT_EQ(Latent(), 0);
  // WaitPawn stays null too, so a refused call leaves no pawn behind for a later poll.
  EXPECT_EQ(Script->WaitPawn, nullptr);
  Start([&](FScriptAssembler& A) {
    A.FinalFunction(Native("ACTION_WaitForPawnRotateToward")).NoObject().EndParms();
  });
  EXPECT_EQ(Latent(), 0);
}

// The native passes the move to the pawn's controller, and the script then polls that controller's
// progress.
TEST_F(WaitsTest, PawnMoveWaitsOnTheControllersMoveAndEndsWhenItsTimerRunsOut) {
  APawn* Pawn = PossessedPawn(AzulPawn::StaticClass(), FVector(0, 0, 0));
  Pawn->PhysicsMode = PHYS_Walking;
  // Nothing leaves out the optional focus argument, which is why FocusPoint is expected to equal
  // the destination.
  Start([&](FScriptAssembler& A) {
    A.FinalFunction(Native("ACTION_WaitForPawnMoveTo")).ObjectConst(O(Pawn)).VectorConst(500, 0, 0).Nothing().EndParms();
  });
  EXPECT_EQ(Latent(), NATIVE_PollWaitForPawnMoveTo);
  EXPECT_EQ(Script->WaitPawn, Pawn);
  EXPECT_EQ(Pawn->Controller->Destination, FVector(500, 0, 0));
  EXPECT_EQ(Pawn->Controller->FocusPoint, FVector(500, 0, 0)) << "no focus: look at the destination";
  EXPECT_EQ(Pawn->Controller->GetStateFrame() ? Pawn->Controller->GetStateFrame()->LatentAction : 0, 0)
      << "the wait is the script's, not the controller's";
  // A negative time left means the move has run out of time. The test never ticks the pawn, so the
  // timer and not an arrival ends this wait.
  Pawn->Controller->MoveTimeLeft = -1.f;
  Poll();
  EXPECT_EQ(Latent(), 0);
}

// The wait starts for any unit with members, and whether they can navigate is first checked by the
// poll.
TEST_F(WaitsTest, AUnitWaitEndsAtItsFirstPollWhenNotAllMembersNavigate) {
  AUnit* Unit = (AUnit*)Place(AUnit::StaticClass(), nullptr, FVector(0, 0, 0), 1.f, 1.f, 0, 0);
  for (INT i = 0; i < 2; i++) {
    Unit->Members[i] = PlacePawn(nullptr, FVector(100.f * i, 300, 0));
    Unit->Members[i]->HitPoints = 100;
  }
  Unit->MemberCount = 2;
  Unit->InitialMemberCount = 2;
  Start([&](FScriptAssembler& A) {
    A.FinalFunction(Native("ACTION_WaitForUnitMoveTo")).ObjectConst(O(Unit)).EndParms();
  });
  // The script notes the unit's member count when the wait starts.
  EXPECT_EQ(Script->UnitMemberCount, 2);
  ASSERT_EQ(Latent(), NATIVE_PollWaitForUnitMoveTo);
  Poll();
  EXPECT_EQ(Latent(), 0) << "no member has a navigating mind";
}

// The chain holds two actor points and one light point. An actor point matches by Tag and a light
// one by NodeName, and blocking must reach both kinds.
TEST_F(WaitsTest, BlockingByTagFlagsEveryMatchWhileTheLookupReturnsTheFirst) {
  UActorLite* Nodes[3];
  const TCHAR* Tags[3] = {"Other", "Gate", "Gate"};
  for (INT i = 0; i < 3; i++) {
    if (i == 2) {
      UNavigationPointLite* Lite = (UNavigationPointLite*)Make(UNavigationPointLite::StaticClass());
      Lite->NodeName = FName(Tags[i]);
      Nodes[i] = Lite;
    } else {
      AActor* Node = Place(APathNode::StaticClass(), nullptr, FVector(100.f * i, 0, 0), 1.f, 1.f, 0, 0);
      Node->Tag = FName(Tags[i]);
      Nodes[i] = (UActorLite*)Node;
    }
  }
  // The order is Other, Gate, Gate, so a lookup that stops at its first match returns Nodes[1] and
  // never Nodes[2].
  Info->FirstNavigationPoint = Nodes[0];
  Nodes[0]->NextNavigationPoint = Nodes[1];
  Nodes[1]->NextNavigationPoint = Nodes[2];
  Nodes[2]->NextNavigationPoint = nullptr;

  EXPECT_EQ(Script->GetNavigationPointMatchesTag(FName("Gate")), Nodes[1]);
  EXPECT_EQ(Script->GetNavigationPointMatchesTag(FName("Nowhere")), nullptr);
  Start([&](FScriptAssembler& A) {
    A.FinalFunction(Native("BlockNavigationPointMatchesTag")).NameConst(N("Gate")).EndParms();
  });
  // NodeNavFlags gives the flag word of either kind of point, so one bit test serves the whole
  // chain.
  EXPECT_FALSE(*NodeNavFlags(Nodes[0]) & ANavigationPoint::bClosed);
  EXPECT_TRUE(*NodeNavFlags(Nodes[1]) & ANavigationPoint::bClosed);
  EXPECT_TRUE(*NodeNavFlags(Nodes[2]) & ANavigationPoint::bClosed);
  Start([&](FScriptAssembler& A) {
    A.FinalFunction(Native("UnBlockNavigationPointMatchesTag")).NameConst(N("Gate")).EndParms();
  });
  EXPECT_FALSE(*NodeNavFlags(Nodes[1]) & ANavigationPoint::bClosed);
  EXPECT_FALSE(*NodeNavFlags(Nodes[2]) & ANavigationPoint::bClosed);
}

// The native saves the script's Tag in SavedTag and puts the awaited name in its place. The wait
// lasts until Tag equals the saved name again, which the test brings about by hand.
TEST_F(WaitsTest, EventWaitHoldsUntilTheTagComesBack) {
  Script->Tag = FName("Mine");
  Start([&](FScriptAssembler& A) { A.FinalFunction(Native("ACTION_WaitForEvent")).NameConst(N("Go")).EndParms(); });
  EXPECT_EQ(Script->Tag, FName("Go"));
  EXPECT_EQ(Script->SavedTag, FName("Mine"));
  Poll();
  EXPECT_EQ(Latent(), NATIVE_PollWaitForEvent);
  Script->Tag = FName("Mine");
  Poll();
  EXPECT_EQ(Latent(), 0);
}

}  // namespace
