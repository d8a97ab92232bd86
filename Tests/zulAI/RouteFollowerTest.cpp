// The soldier's route follower in one test level (box geometry, the pawn's
// walking physics, a small navigation network and the real route search):
// a whole manoeuvre, time-outs, postures, the stuck test, steering around
// pawns and wall climbs.
#include <gtest/gtest.h>

#include "Core/Foundation/Name.h"
#include "Core/Object/Class.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Brush.h"
#include "Tests/Support/Engine/CollisionTestDoubles.h"
#include "Tests/zulAI/AINavigationNetwork.h"
#include "zulAI/Mind.h"
#include "zulAI/NavigationController.h"
#include "zulBase/AIUnits.h"
#include "zulBase/CornerPoint.h"
#include "zulBase/zulPawn.h"
#include "zulVehicles/Tank.h"

namespace {

// Native 161 is AddEqual_IntInt.
const char* const kRouteFollowerDeclarations = R"(
package zulAIRouteTest
class TestFollower extends zulAI.NavigationController
  var int Completed
  var int Failed
  var int Stood
  var int Crouched
  var int Mounts
  event ManeuverComplete
    code
      native 161
      instance Completed
      intone
      endparms
      return
      nothing
    end
  event ManeuverFailed
    code
      native 161
      instance Failed
      intone
      endparms
      return
      nothing
    end
  event RequestPawnToStand
    code
      native 161
      instance Stood
      intone
      endparms
      return
      nothing
    end
  event RequestPawnToCrouch
    code
      native 161
      instance Crouched
      intone
      endparms
      return
      nothing
    end
  event StartMountAnimation
    code
      native 161
      instance Mounts
      intone
      endparms
      return
      nothing
    end

class TestWalker extends zulBase.zulPawn
  var int Touched
  event SetMyRecentlyTouchedNavPoint object(Engine.ActorLite) Node
    code
      native 161
      instance Touched
      intone
      endparms
      let
      instance RecentlyTouchedNavPoint
      local Node
      return
      nothing
    end
)";

class RouteFollowerTest : public FAINavigationTest {
public:
  APhysicsVolume* Volume = nullptr;
  AzulPawn* Self = nullptr;
  AMind* Mind = nullptr;
  ANavigationController* Follower = nullptr;

  void SetUp() override {
    FAINavigationTest::SetUp();
    ASSERT_NE(ComposeScriptPackage("zulAIRouteTest", kRouteFollowerDeclarations), nullptr) << Warn.All();
    Volume = (APhysicsVolume*)Make(APhysicsVolume::StaticClass());
    Volume->Gravity = FVector(0, 0, -1000);
    Model->AddZone(FBox(FVector(-100000, -100000, -100000), FVector(100000, 100000, 100000)), 1, nullptr);
    Model->AddSolid(FBox(FVector(-3000, -3000, -300), FVector(3000, 3000, -41)));  // the floor
    Self = Walker(FVector(-100, 0, 0), 1);
    Mind = MindFor(Self);
    Follower = (ANavigationController*)Place(ClassOf("TestFollower"), nullptr, FVector(0, 0, 0), 1.f, 1.f, 0, 0);
    Follower->SetCollision(0, 0, 0);
    Follower->Pawn = Self;
    Follower->PawnController = Mind;
    Follower->Mind = Mind;
    Mind->NavigationController = Follower;
  }
  UClass* ClassOf(const char* Name) {
    return (UClass*)UObject::StaticFindObject(UClass::StaticClass(), nullptr,
                                              *FString::Printf("zulAIRouteTest.%s", Name));
  }
  // A walking soldier of Team standing on the floor at Location.
  AzulPawn* Walker(const FVector& Location, BYTE Team) {
    AzulPawn* Pawn = PlacePawn(nullptr, Location, ClassOf("TestWalker"));
    Pawn->SetCollisionSize(20.f, 40.f);
    Pawn->TeamIndex = Team;
    Pawn->PawnFlags |= APawn::bMayWalk;
    Pawn->GroundSpeed = 400.f;
    Pawn->AccelRate = 2000.f;
    Pawn->TargetSpeedScale = Pawn->MaxSpeedScale = 1.f;
    Pawn->SafeFallSpeed = 1200.f;
    Pawn->LastRouteFailTime = -1.f;
    Pawn->CurrentPhysicsVolume = Volume;
    Pawn->Region.ZoneNumber = 1;
    Pawn->ActorFlags2 |= AActor::bCollidesWithWorld | AActor::bMoveAllowed;
    Pawn->PhysicsMode = PHYS_Walking;
    ((APawn*)Pawn->GetClass()->GetDefaultObject())->CollisionHeight = 40.f;
    return Pawn;
  }
  INT& Count(UObject* Object, const char* Name) { return Field<INT>(Object, Name); }
  // Level time and the level's own clock advance together.
  void Advance(FLOAT Seconds) {
    Info->ElapsedTime += Seconds;
    Level->ElapsedTime += Seconds;
  }
  // Runs the follower and the pawn's physics in 0.05 s frames until the
  // manoeuvre ends or Seconds pass; returns the frames run.
  INT Run(FLOAT Seconds) {
    INT Frames = 0;
    for (; Frames * 0.05f < Seconds && (Follower->NavigationFlags & ANavigationController::bNavigating); Frames++) {
      Advance(0.05f);
      Follower->Tick(0.05f, 0);
      Self->performPhysics(0.05f);
    }
    return Frames;
  }
  // The soldier stands on its anchor, the route search's start.
  void StandOn(ANavigationPoint* Anchor) {
    Self->Location = Anchor->Location;
    Self->Anchor = Anchor;
    Self->RecentlyTouchedNavPoint = Anchor;
  }
  // Three points 400 apart along X, linked both ways, the soldier on the
  // first and bound for the last.
  struct FLine {
    ANavigationPoint* A;
    ANavigationPoint* Mid;
    ANavigationPoint* Goal;
  };
  FLine StartAlongALine() {
    const FLine Line = {Node(FVector(0, 0, 0)), Node(FVector(400, 0, 0)), Node(FVector(800, 0, 0))};
    Link(Line.A, Line.Mid, 1);
    Link(Line.Mid, Line.Goal, 1);
    StandOn(Line.A);
    Start(Line.Goal);
    return Line;
  }
  void Start(UActorLite* Destination) {
    Follower->DestinationPoint = Destination;
    Follower->NavigationFlags = ANavigationController::bNavigating;
    Follower->NextNavigateTime = 0.f;
    Follower->ToucherWaitUntil = -1.f;
  }
};

TEST_F(RouteFollowerTest, SoldierTakesCoverAcrossTheDoorwayAndHearsManeuverCompleteOnce) {
  // Two rooms: a wall at X 400 with a doorway around Y 300.
  Model->AddSolid(FBox(FVector(400, -3000, -41), FVector(450, 220, 500)));
  Model->AddSolid(FBox(FVector(400, 380, -41), FVector(450, 3000, 500)));
  ANavigationPoint* A = Node(FVector(0, 0, 0));
  ANavigationPoint* Door = Node(FVector(425, 300, 0));
  ANavigationPoint* Cover = Node(FVector(800, 0, 0));
  Link(A, Door, 1);
  Link(Door, Cover, 1);
  StandOn(A);
  Self->ClaimedNavPoint = Cover;
  Start(Cover);
  Run(20.f);
  EXPECT_EQ(Count(Follower, "Completed"), 1);
  EXPECT_EQ(Count(Follower, "Failed"), 0);
  EXPECT_FALSE(Follower->NavigationFlags & ANavigationController::bNavigating);
  EXPECT_LT((Self->Location - Cover->Location).Size2D(), 80.f);
  EXPECT_GE(Count(Self, "Touched"), 3) << "the route's points and the claimed point";
  EXPECT_EQ(Self->RecentlyTouchedNavPoint, Cover);
  EXPECT_FLOAT_EQ(Self->MaxSpeedScale, 1.f);
}

TEST_F(RouteFollowerTest, ARoutePointWhoseMoveTimerRunsOutIsAvoidedUntilTheManeuverEnds) {
  const FLine Line = StartAlongALine();
  ANavigationPoint* A = Line.A;
  ANavigationPoint* Mid = Line.Mid;
  ANavigationPoint* Goal = Line.Goal;
  Follower->HandleNavigating();
  ASSERT_EQ(Mind->MoveGoal, Mid);
  Mind->MoveTimeLeft = -1.f;
  Follower->HandleNavigating();
  ASSERT_EQ(Follower->AvoidNodes.Num(), 1);
  EXPECT_EQ(Follower->AvoidNodes(0), Mid);
  EXPECT_FALSE(Follower->NavigationFlags & ANavigationController::bStepReady);
  Follower->HandleNavigating();
  EXPECT_EQ(Count(Follower, "Failed"), 1) << "no way around the avoided point";
  EXPECT_FALSE(Mid->NavFlags & ANavigationPoint::bAvoided) << "flagged only during a search";
  Follower->AvoidNodes.AddItem(Mid);
  Follower->NavigatingDone(1);
  EXPECT_EQ(Follower->AvoidNodes.Num(), 0);
  EXPECT_EQ(Count(Follower, "Completed"), 1);
  // Expiry with the destination as the move target fails the manoeuvre.
  StandOn(A);
  Start(Goal);
  Follower->HandleNavigating();
  Mind->MoveGoal = Goal;
  Mind->MoveTimeLeft = -1.f;
  Follower->HandleNavigating();
  EXPECT_EQ(Count(Follower, "Failed"), 2);
}

TEST_F(RouteFollowerTest, CoverPostureZeroAsksForACrouchAndTheStuckPawnFliesOneStep) {
  ANavigationPoint* A = Node(FVector(0, 0, 0));
  ANavigationPoint* Goal = Node(FVector(600, 0, 0));
  Link(A, Goal, 1);
  StandOn(A);
  Start(Goal);
  Self->zulPawnAIFlags |= AzulPawn::bUseCoverRouting;
  Follower->CoverPosture = 0;
  Follower->CurrentPosture = 2;
  Follower->CoverRouteMinLength = 100000.f;  // the plain search keeps its result
  Follower->HandleNavigating();
  EXPECT_EQ(Count(Follower, "Crouched"), 1);
  EXPECT_EQ(Count(Follower, "Stood"), 0);
  // A pawn that moved under 3 units in 0.5 s flies for one step, then falls.
  Follower->LastStuckCheckLocation = Self->Location;
  Follower->LastStuckCheckTime = (FLOAT)Level->ElapsedTime;
  Advance(0.6f);
  Follower->Tick(0.05f, 0);
  EXPECT_EQ(Self->PhysicsMode, PHYS_Flying);
  Advance(0.15f);
  Follower->Tick(0.05f, 0);
  EXPECT_EQ(Self->PhysicsMode, PHYS_Falling);
}

TEST_F(RouteFollowerTest, SteeringPicksBehindOrTheClearerSideAndIgnoresEnemies) {
  AzulPawn* Other = Walker(FVector(100, 0, 0), 1);
  Self->Location = FVector(0, 0, 0);
  Mind->AdjustLocation = FVector(7, 7, 7);
  // Facing the same way as the soldier: not crossing; both sides clear and
  // no move target keep AdjustLocation.
  Other->Rotation = FRotator(0, 0, 0);
  Follower->SteerAroundPawn(FVector(1, 0, 0), Other, Other->Location);
  EXPECT_EQ(Mind->AdjustLocation, FVector(7, 7, 7));
  // Equal (blocked) hit times choose the right-hand point.
  Model->AddSolid(FBox(FVector(-500, 60, -41), FVector(500, 80, 500)));
  Model->AddSolid(FBox(FVector(-500, -80, -41), FVector(500, -60, 500)));
  Follower->SteerAroundPawn(FVector(1, 0, 0), Other, Other->Location);
  const FLOAT Reach = 4.f * 20.f + 20.f;
  EXPECT_NEAR(Mind->AdjustLocation.Y, Reach, 0.5f) << "right: yaw + 90 degrees";
  EXPECT_NEAR(Mind->AdjustLocation.X, 100.f, 0.5f);
}

TEST_F(RouteFollowerTest, AFriendOnTheGoalThatArrivedEndsInSuccessAndAnEnemyIsNotSteeredAround) {
  ANavigationPoint* A = Node(FVector(200, 0, 0));
  ANavigationPoint* Goal = Node(FVector(300, 0, 0));
  Link(A, Goal, 1);
  AzulPawn* Friend = Walker(FVector(300, 0, 0), 1);
  StandOn(A);
  Start(Goal);
  Follower->HandleNavigating();
  EXPECT_EQ(Count(Follower, "Completed"), 1) << "the friend stands on the goal";
  // An enemy in the way: the soldier walks on without a detour.
  Friend->TeamIndex = 2;
  StandOn(A);
  Start(Goal);
  Follower->HandleNavigating();
  EXPECT_FALSE(Mind->ControllerFlags & AController::bAdjusting);
}

TEST_F(RouteFollowerTest, AFriendlyIdleToucherIsEvictedAnEnemyNeverAndAClimbPausesTheMindsTimer) {
  ANavigationPoint* Bottom = Node(FVector(0, 0, 0));
  ANavigationPoint* Top = Node(FVector(0, 0, 300));
  UReachSpec* Climb = Link(Bottom, Top, 0, APawn::REACH_Climb1);
  AzulPawn* Other = Walker(FVector(0, 0, 0), 1);
  AMind* OtherMind = MindFor(Other);
  ANavigationController* OtherFollower =
      (ANavigationController*)Place(ClassOf("TestFollower"), nullptr, FVector(0, 0, 0), 1.f, 1.f, 0, 0);
  OtherMind->NavigationController = OtherFollower;
  Other->ClaimedNavPoint = Bottom;
  Self->Location = FVector(-300, 0, 0);
  Info->FirstController = Mind;
  Mind->NextController = OtherMind;
  OtherMind->NextController = nullptr;
  ASSERT_TRUE(Follower->CheckForWallClimbNode(Bottom));
  EXPECT_TRUE(Follower->NavigationFlags & ANavigationController::bClimbNodeOnRoute);
  EXPECT_TRUE(Follower->CheckForWallClimbToucher());
  EXPECT_EQ(Follower->ClimbToucher, Other);
  EXPECT_EQ(Bottom->ClaimedBy, nullptr) << "claimed for the eviction, then released";
  // An enemy is still a toucher.
  Follower->ClimbToucher = nullptr;
  Other->TeamIndex = 2;
  EXPECT_TRUE(Follower->CheckForWallClimbToucher());

  // The climb: the mind's Timer probe goes off and comes back only where
  // its state allows it.
  Mind->InitExecution();
  FStateFrame* Frame = Mind->GetStateFrame();
  ASSERT_NE(Frame, nullptr);
  const QWORD Timer = (QWORD)1 << ((INT)NAME_Timer - (INT)NAME_PROBEMIN);
  Frame->ProbeMask |= Timer;
  Self->RecentlyTouchedNavPoint = Bottom;
  Follower->NextNavPoint = Top;
  Follower->SetUpWallClimbAnimation(Climb);
  EXPECT_FALSE(Frame->ProbeMask & Timer);
  EXPECT_TRUE(Mind->MindFlags & AMind::bClimbing);
  EXPECT_EQ(Count(Follower, "Mounts"), 1);
  EXPECT_EQ(Count(Follower, "Stood"), 1);
  UState* State = Frame->StateNode;
  const QWORD SavedIgnore = State->IgnoreMask;
  State->IgnoreMask &= ~Timer;  // the state ignores Timer
  Follower->RestoreAfterClimb();
  EXPECT_FALSE(Frame->ProbeMask & Timer);
  State->IgnoreMask = SavedIgnore | Timer;
  Follower->RestoreAfterClimb();
  EXPECT_EQ((Frame->ProbeMask & Timer) != 0, ((State->ProbeMask | Mind->GetClass()->ProbeMask) & Timer) != 0);
  State->IgnoreMask = SavedIgnore;
  EXPECT_FALSE(Mind->MindFlags & AMind::bClimbing);
}

}  // namespace

namespace {

TEST_F(RouteFollowerTest, AnAlternativeRouteAroundAClimbIsTakenWhenShortEnough) {
  ANavigationPoint* A = Node(FVector(0, 0, 0));
  ANavigationPoint* B = Node(FVector(300, 0, 0));
  ANavigationPoint* C = Node(FVector(600, 0, 0));
  ANavigationPoint* G = Node(FVector(900, 0, 0));
  ANavigationPoint* Near = Node(FVector(450, 600, 0));
  ANavigationPoint* Far = Node(FVector(450, 3000, 0));
  Link(A, B, 1);
  Link(B, C, 1);
  Link(C, G, 1);
  Follower->ClimbStart = B;
  Follower->ClimbEnd = C;
  Follower->DestinationPoint = G;
  struct FCase {
    ANavigationPoint* Detour;
    FLOAT OldLength;
    UBOOL bTaken;
  };
  // Via Near the route is 1500 long, via Far about 6070.
  const FCase Cases[] = {
      {Near, 2000.f, 1},  // both short
      {Near, 2600.f, 1},  // within 1.2 times the old
      {Far, 2000.f, 0},
      {Far, 5100.f, 1},   // 6070 < 1.2 x 5100
  };
  for (const FCase& Case : Cases) {
    for (ANavigationPoint* P : {A, Near, Far})
      for (INT i = P->PathList.Num() - 1; i >= 0; i--)
        if (P->PathList(i)->End == Near || P->PathList(i)->End == Far || P == Near || P == Far)
          P->PathList.Remove(i);
    Link(A, Case.Detour, 1);
    Link(Case.Detour, G, 1);
    StandOn(A);
    Follower->AvoidNodes.Empty();
    Mind->RouteDist = Case.OldLength;
    EXPECT_EQ(Follower->CheckForWallClimbAltPath(), Case.bTaken) << Case.OldLength;
    EXPECT_EQ(Follower->AvoidNodes.Num(), Case.bTaken ? 2 : 0) << Case.OldLength;
    EXPECT_FALSE(B->NavFlags & ANavigationPoint::bAvoided);
  }
}

}  // namespace

namespace {

// The follower's edges, a suite of their own so that each suite stays short.
class RouteFollowerEdgeTest : public RouteFollowerTest {};

TEST_F(RouteFollowerEdgeTest, ASecondStepInOneTickComesOnlyAfterTheFirstClearedStepReady) {
  ANavigationPoint* Mid = StartAlongALine().Mid;
  // The first step sets up the leg and leaves bStepReady: no second step.
  Advance(0.05f);
  Follower->Tick(0.05f, 0);
  EXPECT_EQ(Mind->MoveGoal, Mid);
  EXPECT_TRUE(Follower->NavigationFlags & ANavigationController::bStepReady);
  EXPECT_EQ(Follower->AvoidNodes.Num(), 0);
  // Within the same 0.1 s nothing steps, whatever the timer says.
  Mind->MoveTimeLeft = -1.f;
  Advance(0.05f);
  Follower->Tick(0.05f, 0);
  EXPECT_TRUE(Follower->NavigationFlags & ANavigationController::bStepReady);
  EXPECT_EQ(Follower->AvoidNodes.Num(), 0);
  // The expired point is avoided and bStepReady cleared; the second step
  // of the same tick plans again, finds no way around it and fails.
  Advance(0.1f);
  Follower->Tick(0.05f, 0);
  EXPECT_EQ(Count(Follower, "Failed"), 1);
  EXPECT_FALSE(Follower->NavigationFlags & ANavigationController::bNavigating);
}

TEST_F(RouteFollowerEdgeTest, ATankCornerDestinationIsSearchedByItsLocation) {
  ANavigationPoint* A = Node(FVector(0, 0, 0));
  ANavigationPoint* B = Node(FVector(400, 0, 0));
  ANavigationPoint* G = Node(FVector(800, 0, 0));
  Link(A, B, 1);
  Link(B, G, 1);
  // At G, reached from it, and a point this soldier's side may not end on:
  // searched by its place, the route ends at G, the usable point there.
  ANavigationPoint* Corner = Node(FVector(800, 0, 0), ATankCornerPoint::StaticClass());
  Link(G, Corner);
  Corner->Team = 2;
  StandOn(A);
  Follower->DestinationPoint = Corner;
  EXPECT_EQ(Follower->FindPath(), B);
  INT Last = 0;
  while (Last + 1 < 16 && Mind->RouteCache[Last + 1])
    Last++;
  EXPECT_EQ(Mind->RouteCache[Last], G) << "the route stops short of the corner";
}

TEST_F(RouteFollowerEdgeTest, WithCoverRoutingARouteNoLongerThanTheMinimumStaysBreadthFirst) {
  ANavigationPoint* A = Node(FVector(0, 0, 0));
  ANavigationPoint* Goal = Node(FVector(600, 0, 0));
  Link(A, Goal, 1);
  Self->zulPawnAIFlags |= AzulPawn::bUseCoverRouting;
  Follower->ThreatLocation = FVector(600, 2000, 0);
  struct FCase {
    FLOAT MinLength;
    UBOOL bCoverSearch;  // the cover search sets the posture from the first leg
  };
  const FCase Cases[] = {{100000.f, 0}, {600.f, 0}, {599.f, 1}, {0.f, 1}};
  for (const FCase& Case : Cases) {
    StandOn(A);
    Follower->DestinationPoint = Goal;
    Follower->CoverRouteMinLength = Case.MinLength;
    Follower->CoverPosture = 7;
    EXPECT_EQ(Follower->FindPath(), Goal) << Case.MinLength;
    EXPECT_EQ(Follower->CoverPosture != 7, Case.bCoverSearch) << Case.MinLength << " route " << Mind->RouteDist;
  }
}

TEST_F(RouteFollowerEdgeTest, AFarToucherClimbingTheSameLegCountsAndStillTouches) {
  ANavigationPoint* Bottom = Node(FVector(0, 0, 0));
  ANavigationPoint* Top = Node(FVector(0, 0, 300));
  Link(Bottom, Top, 0, APawn::REACH_Climb1);
  AzulPawn* Other = Walker(FVector(2500, 0, 0), 2);  // far away, and of the other side
  AMind* OtherMind = MindFor(Other);
  ANavigationController* OtherFollower =
      (ANavigationController*)Place(ClassOf("TestFollower"), nullptr, FVector(0, 0, 0), 1.f, 1.f, 0, 0);
  OtherFollower->SetCollision(0, 0, 0);
  OtherMind->NavigationController = OtherFollower;
  Self->Location = FVector(-300, 0, 0);
  Info->FirstController = Mind;
  Mind->NextController = OtherMind;
  OtherMind->NextController = nullptr;
  ASSERT_TRUE(Follower->CheckForWallClimbNode(Bottom));
  // Not climbing: too far to count.
  EXPECT_FALSE(Follower->CheckForWallClimbToucher());
  EXPECT_EQ(Follower->ClimbToucher, nullptr);
  // Climbing from the same start, or from this leg's end: a toucher however far.
  for (ANavigationPoint* Start : {Bottom, Top}) {
    Follower->ClimbToucher = nullptr;
    OtherFollower->NavigationFlags = ANavigationController::bClimbing;
    OtherFollower->ClimbStart = Start;
    EXPECT_TRUE(Follower->CheckForWallClimbToucher()) << Start->GetName();
    EXPECT_EQ(Follower->ClimbToucher, Other);
    EXPECT_TRUE(Follower->CheckIfWallClimbToucherStillTouching());
  }
  // Its climb over: no longer touching.
  OtherFollower->NavigationFlags = 0;
  EXPECT_FALSE(Follower->CheckIfWallClimbToucherStillTouching());
}

// A friendly tank in the way counts as standing at the soldier's goal by its
// own radius: within twice the soldier's radius plus the tank's radius field,
// whatever its collision cylinder. A tank there that has itself arrived ends
// the manoeuvre in success.
TEST_F(RouteFollowerEdgeTest, AFriendlyTankInTheWayIsMeasuredByItsOwnRadius) {
  ANavigationPoint* A = Node(FVector(200, 0, 0));
  ANavigationPoint* Goal = Node(FVector(600, 0, 0));
  Link(A, Goal, 1);
  ATank* Tank = (ATank*)PlacePawn(nullptr, FVector(300, 0, 0), ATank::StaticClass());
  Tank->SetCollisionSize(10.f, 40.f);
  Tank->VehicleHeight = 100.f;
  Tank->TeamIndex = Self->TeamIndex;
  const struct {
    FLOAT VehicleRadius;
    INT Completed;  // 300 from the goal: at it from 2 x 20 + 260 on, arrived from 300 on
  } Cases[] = {{100.f, 0}, {259.f, 0}, {400.f, 1}};
  for (const auto& Case : Cases) {
    Tank->VehicleRadius = Case.VehicleRadius;
    StandOn(A);
    Start(Goal);
    Mind->ControllerFlags &= ~AController::bAdjusting;
    const INT Before = Count(Follower, "Completed");
    Follower->HandleNavigating();
    EXPECT_EQ(Count(Follower, "Completed") - Before, Case.Completed) << Case.VehicleRadius;
  }
}

TEST_F(RouteFollowerEdgeTest, ATankIsPassedAtTheSideAHundredAndTwentyDegreesOffAtOneAndAHalfItsRadius) {
  ATank* Tank = (ATank*)PlacePawn(nullptr, FVector(100, 0, 0), ATank::StaticClass());
  Tank->VehicleRadius = 200.f;
  Tank->TeamIndex = 1;
  // Crossing the soldier's way: a soldier would be passed behind.
  Tank->Rotation = FRotator(0, 16384, 0);
  Self->Location = FVector(0, 0, 0);
  ANavigationPoint* Goal = Node(FVector(0, 600, 0));
  Mind->MoveGoal = Goal;
  Follower->SteerAroundPawn(FVector(1, 0, 0), Tank, Tank->Location);
  // Right, yaw 120 degrees, 300 from the tank: the side nearer the goal.
  EXPECT_NEAR(Mind->AdjustLocation.X, 100.f - 150.f, 0.5f);
  EXPECT_NEAR(Mind->AdjustLocation.Y, 259.8f, 0.5f);
  EXPECT_NEAR(Mind->AdjustLocation.Z, 35.f, 0.5f);
  Goal->Location = FVector(0, -600, 0);
  Follower->SteerAroundPawn(FVector(1, 0, 0), Tank, Tank->Location);
  EXPECT_NEAR(Mind->AdjustLocation.Y, -259.8f, 0.5f) << "left, when the goal lies that way";
}

}  // namespace
