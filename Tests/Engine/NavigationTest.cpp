// Navigation: steering and arrival, reachability and jumps, the breadth-first
// route search and the A* search, on small networks in a test level.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "Core/Object/Class.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Actors/Info.h"
#include "Engine/Movement/AStarSearch.h"
#include "Engine/Movement/RouteSearch.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/MoveTestDoubles.h"

namespace {

class NavigationTest : public FEngineLevelTest {
public:
  AAIController* Controller = nullptr;
  AScout* Pawn = nullptr;
  APhysicsVolume* Volume = nullptr;
  FLOAT SavedDefaultHeight = 0.f;

  void SetUp() override {
    FEngineLevelTest::SetUp();
    Controller = (AAIController*)Place(AAIController::StaticClass(), "Router", FVector(0, 0, 0));
    Pawn = (AScout*)Place(AScout::StaticClass(), "Walker", FVector(0, 0, 0), 20.f, 30.f);
    Pawn->Controller = Controller;
    Controller->Pawn = Pawn;
    Pawn->PawnFlags |= APawn::bMayWalk;
    Pawn->GroundSpeed = 400.f;
    Pawn->AccelRate = 1000.f;
    Pawn->TargetSpeedScale = 1.f;
    Pawn->SafeFallSpeed = 1200.f;
    Pawn->LastRouteFailTime = -1.f;
    Volume = (APhysicsVolume*)Make(APhysicsVolume::StaticClass());
    Volume->Gravity = FVector(0, 0, -1000);
    Pawn->CurrentPhysicsVolume = Volume;
    // The world: zone 1 (zone 0 is outside it).
    Model->AddZone(FBox(FVector(-100000, -100000, -100000), FVector(100000, 100000, 100000)), 1, nullptr);
    Pawn->Region.ZoneNumber = 1;
    Pawn->ActorFlags2 |= AActor::bCollidesWithWorld | AActor::bMoveAllowed;
    // The standing height arrival reads is the class default's.
    APawn* Defaults = (APawn*)AScout::StaticClass()->GetDefaultObject();
    SavedDefaultHeight = Defaults->CollisionHeight;
    Defaults->CollisionHeight = 30.f;
  }
  void TearDown() override {
    ((APawn*)AScout::StaticClass()->GetDefaultObject())->CollisionHeight = SavedDefaultHeight;
    FEngineLevelTest::TearDown();
  }
  APathNode* Node(const FVector& Location, FLOAT Radius = 10.f, FLOAT Height = 30.f) {
    APathNode* N = (APathNode*)Place(APathNode::StaticClass(), nullptr, Location, Radius, Height, 0, 0);
    N->VisitedCost = 10000000;
    return N;
  }
  UReachSpec* Link(UActorLite* From, UActorLite* To, SWORD Height = 100) {
    return LinkNodes((UReachSpec*)Make(UReachSpec::StaticClass()), From, To, 100, Height);
  }
};

// Steering and arrival.

TEST_F(NavigationTest, MoveTimerUsesTheSlowestPostureFactorAndHalfASecondWithoutSpeed) {
  struct FCase {
    DWORD Flags;
    FLOAT SpeedScale, GroundSpeed, Expected;
  };
  Pawn->CrouchedPct = 0.4f;
  Pawn->WalkingPct = 0.5f;
  const FCase Cases[] = {
      {0, 1.f, 400.f, 0.5f + 2.f * 240.f / 240.f},
      {APawn::bCrouched | APawn::bWalkSpeed, 1.f, 400.f, 0.5f + 5.f * 240.f / 240.f},
      {APawn::bCrouched, 1.f, 400.f, 0.5f + 2.5f * 240.f / 240.f},
      {0, 0.f, 400.f, 0.5f},  // no speed fraction
      {0, 1.f, 0.f, 0.5f},    // no top speed: not an endless move
  };
  for (const FCase& Case : Cases) {
    Pawn->PawnFlags = (Pawn->PawnFlags & ~(APawn::bCrouched | APawn::bWalkSpeed)) | Case.Flags;
    Pawn->TargetSpeedScale = Case.SpeedScale;
    Pawn->GroundSpeed = Case.GroundSpeed;
    Pawn->setMoveTimer(240.f);
    EXPECT_FLOAT_EQ(Controller->MoveTimeLeft, Case.Expected) << Case.Flags << " " << Case.SpeedScale;
  }
}

TEST_F(NavigationTest, AStandingPawnReachesANodeUpTo37Above) {
  APathNode* Goal = Node(FVector(0, 0, 37));
  EXPECT_TRUE(Pawn->ReachedDestination(FVector(0, 0, 37), Goal));
  EXPECT_FALSE(Pawn->ReachedDestination(FVector(0, 0, 38), Goal));
  // Horizontally the larger radius counts.
  EXPECT_TRUE(Pawn->ReachedDestination(FVector(20, 0, 0), Goal));
  EXPECT_FALSE(Pawn->ReachedDestination(FVector(21, 0, 0), Goal));
}

TEST_F(NavigationTest, MovingTowardAPawnArrivesAtTheRadiusSumPlusPartOfTheReachRange) {
  APawn* Other = (APawn*)Place(AScout::StaticClass(), "Other", FVector(100, 0, 0), 20.f, 30.f);
  Controller->MoveGoal = Other;
  Pawn->PawnReachRange = 10.f;
  EXPECT_TRUE(Pawn->moveToward(FVector(47.9f, 0, 0), nullptr));
  EXPECT_FALSE(Pawn->moveToward(FVector(48.1f, 0, 0), nullptr));
  EXPECT_FLOAT_EQ(Pawn->Acceleration.X, Pawn->AccelRate);
  // Without a controller nothing is steered.
  Pawn->Controller = nullptr;
  Pawn->Acceleration = FVector(0, 0, 0);
  EXPECT_FALSE(Pawn->moveToward(FVector(500, 0, 0), nullptr));
  EXPECT_EQ(Pawn->Acceleration, FVector(0, 0, 0));
}

TEST_F(NavigationTest, ALinkAsWideAsThePawnGivesNoWeave) {
  APathNode* A = Node(FVector(0, 0, 0));
  APathNode* B = Node(FVector(500, 0, 0));
  UReachSpec* Reach = Link(A, B);
  Reach->CollisionRadius = 20;
  Controller->CurrentPathSpec = Reach;
  for (INT i = 0; i < 20; i++) {
    Pawn->StartNewSerpentine(FVector(1, 0, 0), A->Location);
    EXPECT_FLOAT_EQ(Pawn->SerpentineDist, 0.f);
    EXPECT_FLOAT_EQ(Pawn->SerpentineTime, 9999.f);
  }
  // A wider link weaves within its spare width.
  Reach->CollisionRadius = 60;
  for (INT i = 0; i < 20; i++) {
    Pawn->StartNewSerpentine(FVector(1, 0, 0), A->Location);
    EXPECT_GE(Pawn->SerpentineDist, 0.f);
    EXPECT_LT(Pawn->SerpentineDist, 40.f);
  }
}

// Reachability and jumps.

TEST_F(NavigationTest, ANodeLinkedFromAValidAnchorIsAnsweredByTheLinkAloneOutOfSight) {
  APathNode* Anchor = Node(FVector(0, 0, 0));
  APathNode* Goal = Node(FVector(600, 0, 0));
  Model->AddSolid(FBox(FVector(200, -500, -500), FVector(300, 500, 500)));  // a wall between
  UReachSpec* Reach = Link(Anchor, Goal);
  Pawn->Anchor = Anchor;
  EXPECT_TRUE(Pawn->actorReachable(Goal, 0, 0));
  // The link needs a jump the pawn lacks.
  Reach->ReachFlags = APawn::MoveFlagJump;
  EXPECT_FALSE(Pawn->actorReachable(Goal, 0, 0));
  // No link: no.
  Anchor->PathList.Empty();
  EXPECT_FALSE(Pawn->actorReachable(Goal, 0, 0));
  // Standing at the goal sets the anchor.
  Pawn->Anchor = nullptr;
  EXPECT_TRUE(Pawn->actorReachable(Node(FVector(0, 0, 10)), 0, 0));
  EXPECT_NE(Pawn->Anchor, nullptr);
}

TEST_F(NavigationTest, AWalkerWithoutJumpOrFlightFailsAtALedgeAndIsPutBack) {
  Model->AddSolid(FBox(FVector(-500, -500, -200), FVector(100, 500, -31)));  // a floor ending at X 100
  Pawn->PhysicsMode = PHYS_Walking;
  Pawn->Location = FVector(0, 0, 0);
  Pawn->Velocity = FVector(5, 6, 7);
  EXPECT_EQ(Pawn->walkReachable(FVector(400, 0, 0), 0, nullptr), 0);
  EXPECT_EQ(Pawn->Location, FVector(0, 0, 0));
  EXPECT_EQ(Pawn->Velocity, FVector(5, 6, 7));
  EXPECT_FLOAT_EQ(Pawn->CollisionHeight, 30.f);
}

TEST_F(NavigationTest, AJumpPastTheSafeFallSpeedReportsNoLandingAndLeavesThePawnAtItsStart) {
  Pawn->Location = FVector(0, 0, 1000);
  Pawn->SafeFallSpeed = 300.f;
  EXPECT_EQ(Pawn->jumpLanding(FVector(100, 0, 0), 1), 0);
  EXPECT_EQ(Pawn->Location, FVector(0, 0, 1000));
  EXPECT_GE(Pawn->MaxLandingVelocity, 300.f);
}

TEST_F(NavigationTest, JumpSuggestions) {
  Pawn->JumpSpeed = 420.f;
  EXPECT_EQ(Pawn->SuggestJumpVelocity(FVector(0, 0, 300), 400.f, 100.f), FVector(0, 0, 420));
  EXPECT_EQ(Pawn->SuggestJumpVelocity(FVector(0, 0, 300), 400.f, 500.f), FVector(0, 0, 500));
  // Zero or upward gravity: flat at the ground speed.
  Volume->Gravity = FVector(0, 0, 0);
  EXPECT_EQ(Pawn->SuggestJumpVelocity(FVector(300, 0, 0), 100.f, 0.f), FVector(400, 0, 0));
  EXPECT_EQ(Pawn->SuggestFallVelocity(FVector(300, 0, 0), FVector(0, 0, 0), 0.f, 20.f, 10.f, 500.f),
            FVector(0, 0, 20));
}

// Routes.

TEST_F(NavigationTest, SortedPathListPutsTheLaterOfEqualFirstAndDropsTheFarthestWhenFull) {
  FSortedPathList List;
  std::vector<APathNode*> Nodes;
  for (INT i = 0; i < 33; i++)
    Nodes.push_back(Node(FVector(i, 0, 0)));
  List.addPath(Nodes[0], 50);
  List.addPath(Nodes[1], 50);
  EXPECT_EQ(List.Nodes[0], Nodes[1]);
  for (INT i = 2; i < 32; i++)
    List.addPath(Nodes[i], 100 + i);
  ASSERT_EQ(List.Count, 32);
  List.addPath(Nodes[32], 1);
  EXPECT_EQ(List.Count, 32);
  EXPECT_EQ(List.Nodes[0], Nodes[32]);
  EXPECT_EQ(List.Nodes[31], Nodes[30]);  // the farthest (131) fell off
  for (INT i = 1; i < 32; i++)
    EXPECT_LE(List.Dists[i - 1], List.Dists[i]);
}

TEST_F(NavigationTest, CoverCostsAndThreatSectors) {
  APathNode* A = Node(FVector(0, 0, 0));
  APathNode* B = Node(FVector(100, 0, 0));
  UReachSpec* Reach = Link(A, B);
  const FVector East(1000, 0, 0);  // sector 0
  struct FCase {
    BYTE Stand, Crouch, Prone;
    INT Cost;
  };
  const FCase Cases[] = {{1, 1, 1, 1}, {0, 1, 1, 20}, {0, 0, 1, 50}, {0, 0, 0, 100}, {2, 2, 2, 100}};
  for (const FCase& Case : Cases) {
    Reach->CoverStand = Case.Stand;
    Reach->CoverCrouch = Case.Crouch;
    Reach->CoverProne = Case.Prone;
    EXPECT_EQ(CalcCoverCost(A, Reach, East), Case.Cost);
  }
  // Sector 0 spans yaw -4096 up to 4095; straight above counts as yaw 0.
  auto AtYaw = [](INT Yaw) {
    for (DOUBLE Angle = (Yaw - 3) * 2.0 * M_PI / 65535.0;; Angle += 1e-7) {
      const FVector V(1000.f * (FLOAT)std::cos(Angle), 1000.f * (FLOAT)std::sin(Angle), 0.f);
      if (V.Rotation().Yaw == Yaw)
        return V;
    }
  };
  EXPECT_EQ(ThreatSectorBit(FVector(0, 0, 0), AtYaw(4095)), 1);
  EXPECT_EQ(ThreatSectorBit(FVector(0, 0, 0), AtYaw(4096)), 2);
  EXPECT_EQ(ThreatSectorBit(FVector(0, 0, 0), FVector(0, 0, 500)), 1);
}

TEST_F(NavigationTest, ABreadthSearchCachesTheRouteAndCostsLowLinksByTheLowLinkSpeed) {
  APathNode* Anchor = Node(FVector(0, 0, 0));
  APathNode* A = Node(FVector(300, 0, 0));
  APathNode* Goal = Node(FVector(900, 0, 0));
  APathNode* Outside = Node(FVector(300, 600, 0));
  Link(Anchor, A, 20);  // lower than the pawn's standing 30
  Pawn->CollisionHeight = 20.f;  // crouched
  Link(A, Goal);
  Link(Anchor, Outside);
  ListNodes(Info, {Anchor, A, Goal, Outside});
  Pawn->Anchor = Anchor;
  Pawn->LowLinkSpeed = 0.55f;
  Pawn->LastRouteFailTime = -1.f;
  TArrayNoInit<UActorLite*> Corridor;
  appMemzero(&Corridor, sizeof(Corridor));
  Corridor.AddItem(Anchor);
  Corridor.AddItem(A);
  Corridor.AddItem(Goal);
  EXPECT_FLOAT_EQ(Pawn->findPathToward(Goal, FVector(0, 0, 0), nullptr, 0.f, 0, &Corridor, 0.f, 0,
                                       FVector(0, 0, 0)),
                  1.f);
  EXPECT_EQ(A->VisitedCost, 600);          // twice its length
  EXPECT_EQ(Goal->VisitedCost, 600 + 600);
  EXPECT_EQ(Controller->RouteCache[0], A);
  EXPECT_EQ(Controller->RouteCache[1], Goal);
  EXPECT_EQ(Controller->RouteCache[2], nullptr);
  EXPECT_EQ(Controller->RouteTarget, Goal);
  EXPECT_FLOAT_EQ(Controller->RouteDist, 900.f);
  // Outside the corridor a node keeps 10000 more for the next A* search.
  EXPECT_EQ(Outside->NodeCost, 10000);
  EXPECT_EQ(A->NodeCost, 0);
  // With cover costs every link costs 1, 20, 50 or 100.
  EXPECT_FLOAT_EQ(Pawn->findPathToward(Goal, FVector(0, 0, 0), nullptr, 0.f, 0, nullptr, 0.f, 1,
                                       FVector(5000, 0, 0)),
                  1.f);
  EXPECT_EQ(A->VisitedCost, 100);
  EXPECT_EQ(Goal->VisitedCost, 200);
  Corridor.Empty();
}

TEST_F(NavigationTest, WithoutAStartAnchorASearchFailsOncePerLevelTime) {
  APathNode* Far = Node(FVector(5000, 0, 0));
  ListNodes(Info, {Far});
  Info->ElapsedTime = 3.f;
  EXPECT_FLOAT_EQ(Pawn->findPathToward(Far, FVector(0, 0, 0), nullptr, 0.f, 0, nullptr, 0.f, 0, FVector(0, 0, 0)), 0.f);
  EXPECT_FLOAT_EQ(Pawn->LastRouteFailTime, 3.f);
}

// A*.

TEST_F(NavigationTest, AStarExpandsEqualCostsInPushOrder) {
  APathNode* A = Node(FVector(0, 0, 0));
  APathNode* B = Node(FVector(1, 0, 0));
  APathNode* Goal = Node(FVector(100, 0, 0));
  Link(A, B);
  ASSERT_TRUE(AStarSearch(Pawn, A, B, 0, LinearDistance, TraverseCost));  // sets the pool up
  PATHNODE First{A, 5.f, 5.f, nullptr, nullptr}, Second{B, 4.f, 6.f, nullptr, nullptr};
  PATHNODE* Open = PushNodeOnOpen(nullptr, First);
  Open = PushNodeOnOpen(Open, Second);
  ASSERT_NE(Open, nullptr);
  EXPECT_EQ(Open->Node, A);
  EXPECT_EQ(Open->Next->Node, B);
  PATHNODE Cheaper{Goal, 1.f, 1.f, nullptr, nullptr};
  Open = PushNodeOnOpen(Open, Cheaper);
  EXPECT_EQ(Open->Node, Goal);
  EXPECT_EQ(IsNodeInList(Open, Second), Open->Next->Next);
  Open = RemoveNodeFromList(Open, First);
  EXPECT_EQ(IsNodeInList(Open, First), nullptr);
}

std::map<std::pair<UActorLite*, UActorLite*>, FLOAT> GTestCosts;
std::map<UActorLite*, FLOAT> GTestEstimates;
FLOAT TableCost(PATHNODE& From, PATHNODE& To) { return GTestCosts[{From.Node, To.Node}]; }
FLOAT TableEstimate(UActorLite* A, UActorLite* B) { return GTestEstimates[A]; }

TEST_F(NavigationTest, AClosedRecordACheaperWayReopensKeepsItsChildrensParents) {
  APathNode* S = Node(FVector(0, 0, 0));
  APathNode* A = Node(FVector(100, 0, 0));
  APathNode* B = Node(FVector(0, 100, 0));
  APathNode* G = Node(FVector(500, 0, 0));
  APathNode* C = Node(FVector(200, 0, 0));
  Link(S, A);
  Link(S, B);
  Link(B, A);
  Link(A, C);
  Link(C, G);
  GTestCosts = {{{S, A}, 10.f}, {{S, B}, 1.f}, {{B, A}, 1.f}, {{A, C}, 50.f}, {{C, G}, 50.f}};
  GTestEstimates = {{S, 0.f}, {A, 0.f}, {B, 50.f}, {C, 0.f}, {G, 0.f}};
  ASSERT_TRUE(AStarSearch(Pawn, S, G, 0, TableEstimate, TableCost));
  ASSERT_EQ(path_length, 5);
  EXPECT_EQ(astar_path[0], S);
  EXPECT_EQ(astar_path[1], B);
  EXPECT_EQ(astar_path[2], A);
  EXPECT_EQ(astar_path[3], C);
  EXPECT_EQ(astar_path[4], G);
}

TEST_F(NavigationTest, AStarFailsPast200NodesAndStoresSixteenOfAPath) {
  std::vector<APathNode*> Chain;
  for (INT i = 0; i < 201; i++) {
    Chain.push_back(Node(FVector(0, 0, 0) + FVector(1000.f + 100.f * i, 0, 0)));
    if (i)
      Link(Chain[i - 1], Chain[i]);
  }
  EXPECT_FALSE(AStarSearch(Pawn, Chain[0], Chain[200], 0, LinearDistance, TraverseCost));
  ASSERT_TRUE(AStarSearch(Pawn, Chain[0], Chain[199], 0, LinearDistance, TraverseCost));
  EXPECT_EQ(path_length, 200);
  Controller->StoreAStarPath(Chain[199]);
  EXPECT_EQ(Controller->RouteTarget, Chain[199]);
  for (INT k = 0; k < 16; k++)
    EXPECT_EQ(Controller->RouteCache[k], Chain[k]);
  EXPECT_FLOAT_EQ(Controller->RouteDist, 199 * 100.f);
  // Standing at the third cached node drops the first three.
  Pawn->Location = Chain[2]->Location;
  EXPECT_TRUE(Controller->CheckRouteCache(Chain[199]));
  EXPECT_EQ(Controller->RouteCache[0], Chain[3]);
  EXPECT_EQ(Controller->RouteCache[12], Chain[15]);
  EXPECT_EQ(Controller->RouteCache[13], nullptr);
}

TEST_F(NavigationTest, CoverWeightsClampAndCoverCostsPreferCoveredLinks) {
  APathNode* A = Node(FVector(0, 0, 0));
  APathNode* B = Node(FVector(1000, 0, 0));
  UReachSpec* Reach = Link(A, B);
  vThreatLocation = FVector(-1000000, 0, 0);  // far: the threat term is w * 5
  gfCoverWeight = 1.f;
  PATHNODE From{A, 0, 0, nullptr, nullptr}, To{B, 0, 0, nullptr, nullptr};
  Reach->CoverStand = 1 << 4;  // sector 4: the threat lies at yaw 32768
  EXPECT_FLOAT_EQ(CoverTraverseCost(From, To), 1.f * 11.f + 5.f + 5.f);
  Reach->CoverStand = 0;
  EXPECT_FLOAT_EQ(CoverTraverseCost(From, To), 20.f * 11.f + 5.f + 5.f);
  gfCoverWeight = 0.f;
  EXPECT_FLOAT_EQ(CoverTraverseCost(From, To), 5.f);
  EXPECT_EQ(CoverDistanceCost(99.f), 1);
  EXPECT_EQ(CoverDistanceCost(1e6f), 50);
}

}  // namespace
