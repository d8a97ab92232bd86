// The controller's route natives over small navigation networks and canned
// reachability answers: the first node and the intermediate goals of SetPath, special
// nodes, the reachability failure cache and the edge test.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "Core/Object/Class.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Info.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/MoveTestDoubles.h"
#include "Tools/ScriptKit/ScriptAssembler.h"

namespace {

class ControllerRoutesTest : public FEngineLevelTest {
public:
  ATestMoveController* Controller = nullptr;
  ATestMovePawn* Pawn = nullptr;
  APathNode* Anchor = nullptr;
  std::vector<UActorLite*> Reachable;

  void SetUp() override {
    FEngineLevelTest::SetUp();
    GMoveHook = nullptr;
    GMoveEvents.clear();
    GReachQueries.clear();
    Controller = (ATestMoveController*)Place(ATestMoveController::StaticClass(), "Router", FVector(0, 0, 0));
    Pawn = (ATestMovePawn*)Place(ATestMovePawn::StaticClass(), "Walker", FVector(0, 0, 0), 20.f, 40.f);
    Pawn->Controller = Controller;
    Controller->Pawn = Pawn;
    Anchor = Node("Anchor", FVector(0, 0, 0));
    Pawn->Anchor = Anchor;
    Pawn->bAtAnchor = 1;
    Pawn->Reachable = &Reachable;
    Pawn->bRealArrival = 1;
    Pawn->LastRouteFailTime = -1.f;  // searches at level time 0 are not refused
    Pawn->PawnFlags |= APawn::bMayWalk;
  }
  void TearDown() override {
    GMoveHook = nullptr;
    FEngineLevelTest::TearDown();
  }
  // The walking link From -> To.
  UReachSpec* Link(UActorLite* From, UActorLite* To) {
    return LinkNodes((UReachSpec*)Make(UReachSpec::StaticClass()), From, To);
  }
  // Runs a native of Self with the arguments Args assembles.
  template <class T, class TSelf>
  void Call(TSelf* Self, void (T::*Func)(FFrame&, void*), const std::function<void(FScriptAssembler&)>& Args,
            void* Result) {
    FScriptAssembler A;
    Args(A);
    A.EndParms();
    Code = A.MemoryForm();
    Code.push_back(EX_EndFunctionParms);
    FFrame Stack(Self);
    Stack.Code = Code.data();
    (static_cast<T*>(Self)->*Func)(Stack, Result);
  }
  std::vector<BYTE> Code;

  APathNode* Node(const TCHAR* Name, const FVector& Location) {
    return (APathNode*)Place(APathNode::StaticClass(), Name, Location);
  }
  template <class T>
  T* NodeOf(const TCHAR* Name, const FVector& Location) {
    return (T*)Place(T::StaticClass(), Name, Location);
  }
};

TEST_F(ControllerRoutesTest, SetPathTwiceKeepsTheFirstSubGoalAndTriesTheLastIntermediateGoalFirst) {
  APathNode* A = Node("A", FVector(100, 0, 0));
  APathNode* Goal = Node("Goal", FVector(900, 0, 0));
  APathNode* Mid1 = Node("Mid1", FVector(300, 0, 0));
  APathNode* Mid2 = Node("Mid2", FVector(500, 0, 0));
  APathNode* B = Node("B", FVector(400, 0, 0));
  Link(Anchor, A);
  Link(A, Goal);
  Link(Anchor, B);
  Link(B, Mid2);
  ListNodes(Info, {Anchor, A, Goal, Mid1, Mid2, B});

  EXPECT_EQ(Controller->FindPath(FVector(0, 0, 0), Goal, 0, nullptr, 0.f), A);
  EXPECT_EQ(Controller->SubGoals[0], Goal);
  // Intermediate goals gathered since (special handling appends them).
  Controller->SubGoals[1] = Mid1;
  Controller->SubGoals[2] = Mid2;
  Controller->PendingMoveActor = Pawn;
  Controller->ControllerFlags |= AController::bAwaitingMovePrep;
  EXPECT_EQ(Controller->FindPath(FVector(0, 0, 0), Goal, 0, nullptr, 0.f), B);
  EXPECT_EQ(Controller->SubGoals[0], Goal);
  EXPECT_EQ(Controller->SubGoals[2], Mid2);
  ASSERT_FALSE(GReachQueries.empty());
  EXPECT_EQ(GReachQueries.front(), Mid2);
  // The last search went toward the intermediate goal.
  EXPECT_EQ(Controller->RouteTarget, Mid2);

  // When the last one is directly reachable it is given, and dropped.
  Reachable = {Mid2};
  GReachQueries.clear();
  EXPECT_EQ(Controller->FindPath(FVector(0, 0, 0), Goal, 0, nullptr, 0.f), Mid2);
  EXPECT_EQ(Controller->SubGoals[0], Goal);
  EXPECT_EQ(Controller->SubGoals[1], Mid1);
  EXPECT_EQ(Controller->SubGoals[2], nullptr);
}

TEST_F(ControllerRoutesTest, ANodeWhoseSpecialHandlingAnswersItselfDoesNotRecurse) {
  ATestSpecialNode* Special = NodeOf<ATestSpecialNode>("Special", FVector(100, 0, 0));
  Special->Answer = Special;
  APathNode* Goal = Node("Goal", FVector(900, 0, 0));
  Link(Anchor, Special);
  Link(Special, Goal);
  ListNodes(Info, {Anchor, Special, Goal});
  Controller->ControllerFlags |= AController::bMayUseSpecialMoves;
  EXPECT_EQ(Controller->FindPath(FVector(0, 0, 0), Goal, 0, nullptr, 0.f), Special);
  EXPECT_EQ(std::count(GMoveEvents.begin(), GMoveEvents.end(), "Special.SpecialHandling"), 1);
  EXPECT_EQ(Controller->RouteTarget, Goal);

  // A node that answers another reachable goal hands that goal out instead.
  APathNode* Lift = Node("Lift", FVector(200, 0, 0));
  Special->Answer = Lift;
  Reachable = {Lift};
  EXPECT_EQ(Controller->FindPath(FVector(0, 0, 0), Goal, 0, nullptr, 0.f), Lift);
  // Without special moves the node is given as it is.
  Controller->ControllerFlags &= ~AController::bMayUseSpecialMoves;
  EXPECT_EQ(Controller->FindPath(FVector(0, 0, 0), Goal, 0, nullptr, 0.f), Special);
}

TEST_F(ControllerRoutesTest, AFailedActorReachableRepeatsWithoutATestUntilThePawnMovesOneUnit) {
  APathNode* Goal = Node("Goal", FVector(300, 0, 0));
  Info->ElapsedTime = 5.f;
  EXPECT_FALSE(Controller->ActorReachableCached(Goal));
  EXPECT_FALSE(Controller->ActorReachableCached(Goal));
  EXPECT_EQ(GReachQueries.size(), 1u);
  EXPECT_EQ(Controller->FailedReachGoal, Goal);
  EXPECT_FLOAT_EQ(Controller->FailedReachTime, 5.f);
  Pawn->Location.X += 1.f;
  EXPECT_FALSE(Controller->ActorReachableCached(Goal));
  EXPECT_EQ(GReachQueries.size(), 2u);
  // A later frame tests again too, and a reachable goal is answered.
  Info->ElapsedTime = 5.1f;
  Reachable = {Goal};
  EXPECT_TRUE(Controller->ActorReachableCached(Goal));
  EXPECT_EQ(GReachQueries.size(), 3u);
  // No goal or no pawn: false, untested.
  EXPECT_FALSE(Controller->ActorReachableCached(nullptr));
  Controller->Pawn = nullptr;
  EXPECT_FALSE(Controller->ActorReachableCached(Goal));
  EXPECT_EQ(GReachQueries.size(), 3u);
}

TEST_F(ControllerRoutesTest, SupportsPassesATooFastLandingOnlyOnASpecialPath) {
  struct FCase {
    SWORD Radius, Height, Landing;
    INT ReachFlags;
    BYTE bSpecialPath;
    UBOOL bSupports;
  };
  const FCase Cases[] = {
      {40, 80, 500, 1, 0, 1},   // everything fits
      {40, 80, 900, 1, 0, 0},   // landing too fast
      {40, 80, 900, 1, 1, 1},   // ... on a special path
      {10, 80, 500, 1, 1, 0},   // too narrow
      {40, 30, 500, 1, 1, 0},   // too low
      {40, 80, 500, 8, 0, 0},   // needs a jump the pawn lacks
      {40, 80, 500, 9, 0, 1},   // ... which it has
  };
  UReachSpec* Reach = (UReachSpec*)Make(UReachSpec::StaticClass());
  for (const FCase& Case : Cases) {
    Reach->CollisionRadius = Case.Radius;
    Reach->CollisionHeight = Case.Height;
    Reach->MaxLandingSpeed = Case.Landing;
    Reach->ReachFlags = Case.ReachFlags;
    Reach->bSpecialPath = Case.bSpecialPath;
    EXPECT_EQ(Reach->supports(20, 40, Case.ReachFlags == 9 ? 9 : 1, 600), Case.bSupports)
        << Case.Radius << " " << Case.Height << " " << Case.Landing << " " << Case.ReachFlags;
  }
}

TEST_F(ControllerRoutesTest, NeutralAnswersWithoutAGoalOrAPawn) {
  EXPECT_FALSE(Controller->AcceptNearbyPath(nullptr));
  EXPECT_TRUE(Controller->AcceptNearbyPath(Pawn));
  Controller->Pawn = nullptr;
  Controller->AIControllerFlags |= AAIController::bAdjustsFromWalls;
  Controller->MoveTimeLeft = 2.f;
  Controller->ControllerFlags |= AController::bAdjusting;
  Controller->AdjustFromWall(FVector(1, 0, 0), nullptr);
  EXPECT_FLOAT_EQ(Controller->MoveTimeLeft, 2.f);
}

TEST_F(ControllerRoutesTest, FindPathTowardNearestMarksEveryNodeOfTheClassAndSearchesTowardTheLast) {
  APathNode* A = Node("A", FVector(100, 0, 0));
  AInventorySpot* Near = NodeOf<AInventorySpot>("Near", FVector(200, 0, 0));
  AInventorySpot* Far = NodeOf<AInventorySpot>("Far", FVector(900, 0, 0));
  ListNodes(Info, {Near, A, Far, Anchor});
  Link(Anchor, A);
  Link(A, Near);
  Link(A, Far);
  UActorLite* Found = nullptr;
  Call(Controller, &AController::execFindPathTowardNearest,
       [&](FScriptAssembler& X) { X.ObjectConst(O(AInventorySpot::StaticClass())).Nothing(); }, &Found);
  // The search toward the last ends at the nearer marked one; the search
  // turned the marks into route goals.
  EXPECT_EQ(Found, A);
  EXPECT_EQ(Controller->RouteTarget, Near);
  EXPECT_EQ(Controller->RouteCache[1], Near);
  EXPECT_TRUE(Near->RouteFlags & ANavigationPoint::bRouteGoal);
  EXPECT_TRUE(Far->RouteFlags & ANavigationPoint::bRouteGoal);
  EXPECT_FALSE(A->RouteFlags & ANavigationPoint::bRouteGoal);
  // A class no node has: no route, no search.
  Call(Controller, &AController::execFindPathTowardNearest,
       [&](FScriptAssembler& X) { X.ObjectConst(O(ALadder::StaticClass())).Nothing(); }, &Found);
  EXPECT_EQ(Found, nullptr);
  EXPECT_EQ(Controller->RouteTarget, Near);
}

TEST_F(ControllerRoutesTest, FindRandomDestWithoutARouteGivesNone) {
  ANavigationPoint* Found = Anchor;
  Call(Controller, &AController::execFindRandomDest, [](FScriptAssembler&) {}, &Found);
  EXPECT_EQ(Found, nullptr);
}

TEST_F(ControllerRoutesTest, APickupRegistersAtTheNearestNodeWithinReachAndNotFarBelow) {
  Controller->ControllerFlags |= AController::bIsPlayer;
  Info->FirstController = Controller;
  APickup* Pickup = (APickup*)Place(APickup::StaticClass(), "Pickup", FVector(0, 0, 0));
  Reachable = {Pickup};  // from every node
  struct FCase {
    const char* What;
    FVector Node;
    UBOOL bRegisters;
  };
  const FCase Cases[] = {
      {"near", FVector(300, 0, 0), 1},
      {"just under 1000 away", FVector(999, 0, 0), 1},
      {"1000 away", FVector(1000, 0, 0), 0},
      {"130 below", FVector(0, 0, -130), 1},
      {"131 below", FVector(0, 0, -131), 0},
      {"far above", FVector(0, 0, 900), 1},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    APathNode* Spot = Node(nullptr, Case.Node);
    Info->FirstNavigationPoint = Spot;
    Spot->NextNavigationPoint = nullptr;
    Call(Pickup, &APickup::execAddToNavigation, [](FScriptAssembler&) {}, nullptr);
    EXPECT_EQ(Pickup->NavMarker, Case.bRegisters ? Spot : nullptr);
    EXPECT_EQ(Spot->InventoryCache, Case.bRegisters ? Pickup : nullptr);
    if (Case.bRegisters) {
      EXPECT_FLOAT_EQ(Spot->InventoryDistance, Case.Node.Size());
    }
    // Removing clears the node and keeps the marker.
    Call(Pickup, &APickup::execRemoveFromNavigation, [](FScriptAssembler&) {}, nullptr);
    EXPECT_EQ(Spot->InventoryCache, nullptr);
    EXPECT_EQ(Pickup->NavMarker, Case.bRegisters ? Spot : nullptr);
  }
}

TEST_F(ControllerRoutesTest, FindBestInventoryPathTakesAReachablePickupAtTheAnchor) {
  APickup* Pickup = (APickup*)Place(APickup::StaticClass(), "Pickup", FVector(30, 0, 0));
  Anchor->InventoryCache = Pickup;
  Reachable = {Pickup};
  FLOAT Weight = 0.5f;
  UActorLite* Found = nullptr;
  Call(Controller, &AController::execFindBestInventoryPath, [&](FScriptAssembler& X) { X.FloatConst(0.5f); }, &Found);
  EXPECT_EQ(Found, Pickup);
  // Out of reach, it is dropped from the anchor and a search with no route
  // finds nothing.
  Reachable.clear();
  Call(Controller, &AController::execFindBestInventoryPath, [&](FScriptAssembler& X) { X.FloatConst(Weight); }, &Found);
  EXPECT_EQ(Found, nullptr);
  EXPECT_EQ(Anchor->InventoryCache, nullptr);
}

TEST_F(ControllerRoutesTest, LedgesStopPawnsThatMayNotJumpOrFly) {
  struct FCase {
    DWORD PawnFlags;
    UBOOL bWants;
    UBOOL bStops;
  };
  const FCase Cases[] = {
      {0, 1, 1},
      {APawn::bMayJump, 1, 0},
      {APawn::bMayJump | APawn::bHaltAtLedges, 1, 1},
      {APawn::bMayFly, 0, 1},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.PawnFlags);
    Pawn->PawnFlags = Case.PawnFlags;
    Controller->MoveTimeLeft = 3.f;
    EXPECT_EQ(Controller->WantsLedgeCheck(), Case.bWants);
    EXPECT_EQ(Controller->StopAtLedge(), Case.bStops);
    EXPECT_FLOAT_EQ(Controller->MoveTimeLeft, Case.bStops ? -1.f : 3.f);
  }
  Controller->Pawn = nullptr;
  EXPECT_FALSE(Controller->WantsLedgeCheck());
}

TEST_F(ControllerRoutesTest, InterceptingAPawnOffItsRouteMakesItsRouteNodesGoals) {
  ATestMoveController* Other = (ATestMoveController*)Place(ATestMoveController::StaticClass(), "Other", FVector(0, 0, 0));
  ATestMovePawn* Target = (ATestMovePawn*)Place(ATestMovePawn::StaticClass(), "Target", FVector(800, 0, 0));
  Target->Controller = Other;
  Other->Pawn = Target;
  APathNode* R1 = Node("R1", FVector(700, 0, 0));
  APathNode* R2 = Node("R2", FVector(600, 0, 0));
  APathNode* Goal = Node("Goal", FVector(100, 0, 0));
  Other->MoveGoal = R1;
  Other->RouteCache[0] = R1;
  Other->RouteCache[1] = R2;
  Info->ElapsedTime = 3.f;
  Other->RouteSearchTime = 2.5f;  // searched just now
  ListNodes(Info, {Anchor, R1, R2, Goal});
  Link(Anchor, R2);
  Link(R2, R1);
  UActorLite* Found = nullptr;
  Call(Controller, &AController::execFindPathToIntercept,
       [&](FScriptAssembler& X) { X.ObjectConst(O(Target)).ObjectConst(O(Goal)).Nothing(); }, &Found);
  EXPECT_EQ(Found, R2);
  // Marked for the search, which took the marks as its route goals.
  EXPECT_TRUE(R1->RouteFlags & ANavigationPoint::bRouteGoal);
  EXPECT_TRUE(R2->RouteFlags & ANavigationPoint::bRouteGoal);
  EXPECT_FALSE(Goal->RouteFlags & ANavigationPoint::bNextRouteGoal);

  // Standing on its route already, nothing is marked, and a search toward
  // the pawn itself finds no route goal.
  R1->RouteFlags = R2->RouteFlags = 0;
  Other->RouteCache[1] = Anchor;
  Call(Controller, &AController::execFindPathToIntercept,
       [&](FScriptAssembler& X) { X.ObjectConst(O(Target)).ObjectConst(O(Goal)).Nothing(); }, &Found);
  EXPECT_EQ(Found, nullptr);
  EXPECT_FALSE(R1->RouteFlags & ANavigationPoint::bNextRouteGoal);
}

}  // namespace

namespace {

// What script does when it takes a controller's pawn away.
void Unpossess(AController* C) {
  if (C->Pawn)
    C->Pawn->Controller = nullptr;
  C->Pawn = nullptr;
}

// Events raised while a route is found or chosen run script that may take
// the searching controller's pawn away: no route is given and nothing reads
// the pawn that has gone.
TEST_F(ControllerRoutesTest, ARouteWhosePawnAnEventTakesAwayIsGivenUpWithoutReadingThePawn) {
  struct FCase {
    const char* Event;
    UBOOL bSpecialPath;  // the edge to the special node is special (the search asks its cost)
  };
  for (const FCase& Case : {FCase{"SpecialHandling", 0}, FCase{"SpecialCost", 1}}) {
    SCOPED_TRACE(Case.Event);
    TearDown();
    SetUp();
    ATestSpecialNode* Special = NodeOf<ATestSpecialNode>("Special", FVector(100, 0, 0));
    APathNode* Goal = Node("Goal", FVector(900, 0, 0));
    APathNode* Lift = Node("Lift", FVector(200, 0, 0));
    Special->Answer = Lift;  // not reachable: a search toward it follows
    UReachSpec* ToSpecial = Link(Anchor, Special);
    Link(Special, Goal);
    Link(Anchor, Lift);
    if (Case.bSpecialPath) {
      ToSpecial->bSpecialPath = 1;
      Special->NavFlags |= ANavigationPoint::bSpecialPath;
    }
    ListNodes(Info, {Anchor, Special, Goal, Lift});
    Controller->ControllerFlags |= AController::bMayUseSpecialMoves;
    GMoveHook = [&](UObject*, const std::string& What) {
      if (What == Case.Event)
        Unpossess(Controller);
    };
    UActorLite* Found = Controller->FindPath(FVector(0, 0, 0), Goal, 0, nullptr, 0.f);
    EXPECT_EQ(Controller->Pawn, nullptr);
    if (Case.bSpecialPath)
      EXPECT_EQ(Found, nullptr);  // nobody takes the route
    else
      EXPECT_EQ(Found, Special);  // the node is given as it is
  }
}

TEST_F(ControllerRoutesTest, InterceptingWhenTheOtherSearchsEventTakesThisPawnAwayGivesNoRoute) {
  ATestRecordingPlayer* Other = (ATestRecordingPlayer*)Place(ATestRecordingPlayer::StaticClass(), "Other",
                                                             FVector(0, 0, 0));
  ATestMovePawn* Target = (ATestMovePawn*)Place(ATestMovePawn::StaticClass(), "Target", FVector(0, 0, 0));
  Target->Controller = Other;
  Other->Pawn = Target;
  Other->ControllerFlags |= AController::bMayUseSpecialMoves;
  Other->RouteFailSpot = FVector(1, 2, 3);  // not where it stands: its route is searched again
  Target->Anchor = Anchor;
  Target->bAtAnchor = 1;
  Target->bRealArrival = 1;
  Target->LastRouteFailTime = -1.f;
  Target->PawnFlags |= APawn::bMayWalk;
  std::vector<UActorLite*> TargetReach;
  Target->Reachable = &TargetReach;
  ATestSpecialNode* Special = NodeOf<ATestSpecialNode>("Special", FVector(100, 0, 0));
  APathNode* Goal = Node("Goal", FVector(900, 0, 0));
  Special->Answer = Goal;
  Link(Anchor, Special);
  Link(Special, Goal);
  ListNodes(Info, {Anchor, Special, Goal});
  GMoveHook = [&](UObject*, const std::string& What) {
    if (What == "SpecialHandling")
      Unpossess(Controller);
  };
  UActorLite* Found = Anchor;
  Call(Controller, &AController::execFindPathToIntercept,
       [&](FScriptAssembler& X) { X.ObjectConst(O(Target)).ObjectConst(O(Goal)).Nothing(); }, &Found);
  EXPECT_EQ(Controller->Pawn, nullptr);
  EXPECT_EQ(Found, nullptr);
}

// A search asked for from an event of a running search (a node's special
// cost) would clear and rewrite the nodes' search fields under it: it is
// refused, and the running search finds its route.
TEST_F(ControllerRoutesTest, ASearchAskedForFromARunningSearchsEventIsRefused) {
  ATestSpecialNode* Special = NodeOf<ATestSpecialNode>("Special", FVector(100, 0, 0));
  APathNode* Goal = Node("Goal", FVector(900, 0, 0));
  APathNode* Elsewhere = Node("Elsewhere", FVector(-300, 0, 0));
  UReachSpec* ToSpecial = Link(Anchor, Special);
  ToSpecial->bSpecialPath = 1;
  Special->NavFlags |= ANavigationPoint::bSpecialPath;
  Link(Special, Goal);
  Link(Anchor, Elsewhere);
  ListNodes(Info, {Anchor, Special, Goal, Elsewhere});
  std::vector<UActorLite*> Nested;
  GMoveHook = [&](UObject*, const std::string& What) {
    if (What == "SpecialCost")
      Nested.push_back(Controller->FindPath(FVector(0, 0, 0), Elsewhere, 0, nullptr, 0.f));
  };
  UActorLite* Found = Controller->FindPath(FVector(0, 0, 0), Goal, 0, nullptr, 0.f);
  ASSERT_EQ(Nested.size(), 1u);
  EXPECT_EQ(Nested[0], nullptr);
  EXPECT_EQ(Found, Special);
  EXPECT_EQ(Controller->RouteTarget, Goal);
  EXPECT_EQ(Controller->RouteCache[0], Special);
  EXPECT_EQ(Controller->RouteCache[1], Goal);
  EXPECT_NE(Warn.All().find("route search refused"), std::string::npos) << Warn.All();
}

}  // namespace
