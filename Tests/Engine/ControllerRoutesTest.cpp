// The controller's route natives over canned searches and reachability
// answers: the first node and the intermediate goals of SetPath, special
// nodes, the reachability failure cache and the edge test.
#include <gtest/gtest.h>

#include "Core/Object/Class.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Info.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/MoveTestDoubles.h"

namespace {

class ControllerRoutesTest : public FEngineLevelTest {
public:
  ATestMoveController* Controller = nullptr;
  ATestMovePawn* Pawn = nullptr;
  APathNode* Anchor = nullptr;
  FCannedRoutes Canned;
  std::vector<UActorLite*> Reachable;

  void SetUp() override {
    FEngineLevelTest::SetUp();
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
    Canned.Install();
  }
  void TearDown() override {
    Canned.Uninstall();
    FEngineLevelTest::TearDown();
  }
  APathNode* Node(const TCHAR* Name, const FVector& Location, UClass* Class = APathNode::StaticClass()) {
    return (APathNode*)Place(Class, Name, Location);
  }
};

TEST_F(ControllerRoutesTest, SetPathTwiceKeepsTheFirstSubGoalAndTriesTheLastIntermediateGoalFirst) {
  APathNode* A = Node("A", FVector(100, 0, 0));
  APathNode* Goal = Node("Goal", FVector(900, 0, 0));
  APathNode* Mid1 = Node("Mid1", FVector(300, 0, 0));
  APathNode* Mid2 = Node("Mid2", FVector(500, 0, 0));
  APathNode* B = Node("B", FVector(400, 0, 0));
  Canned.Routes[Goal] = {A, Goal};
  Canned.Routes[Mid2] = {B, Mid2};

  EXPECT_EQ(Controller->FindPath(FVector(0, 0, 0), Goal, 0, nullptr, 0.f), A);
  EXPECT_EQ(Controller->SubGoals[0], Goal);
  // Intermediate goals gathered since (special handling appends them).
  Controller->SubGoals[1] = Mid1;
  Controller->SubGoals[2] = Mid2;
  Controller->PendingMoveActor = Pawn;
  Controller->ControllerFlags |= AController::bAwaitingMovePrep;
  Canned.Searched.clear();
  EXPECT_EQ(Controller->FindPath(FVector(0, 0, 0), Goal, 0, nullptr, 0.f), B);
  EXPECT_EQ(Controller->SubGoals[0], Goal);
  EXPECT_EQ(Controller->SubGoals[2], Mid2);
  ASSERT_FALSE(GReachQueries.empty());
  EXPECT_EQ(GReachQueries.front(), Mid2);
  EXPECT_EQ(Canned.Searched, (std::vector<UActorLite*>{Goal, Mid2}));

  // When the last one is directly reachable it is given, and dropped.
  Reachable = {Mid2};
  GReachQueries.clear();
  EXPECT_EQ(Controller->FindPath(FVector(0, 0, 0), Goal, 0, nullptr, 0.f), Mid2);
  EXPECT_EQ(Controller->SubGoals[0], Goal);
  EXPECT_EQ(Controller->SubGoals[1], Mid1);
  EXPECT_EQ(Controller->SubGoals[2], nullptr);
}

TEST_F(ControllerRoutesTest, ANodeWhoseSpecialHandlingAnswersItselfDoesNotRecurse) {
  ATestSpecialNode* Special = (ATestSpecialNode*)Node("Special", FVector(100, 0, 0), ATestSpecialNode::StaticClass());
  Special->Answer = Special;
  APathNode* Goal = Node("Goal", FVector(900, 0, 0));
  Canned.Routes[Goal] = {Special, Goal};
  Controller->ControllerFlags |= AController::bMayUseSpecialMoves;
  EXPECT_EQ(Controller->FindPath(FVector(0, 0, 0), Goal, 0, nullptr, 0.f), Special);
  EXPECT_EQ(std::count(GMoveEvents.begin(), GMoveEvents.end(), "Special.SpecialHandling"), 1);
  EXPECT_EQ(Canned.Searched.size(), 1u);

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
  UReachSpec* Spec = (UReachSpec*)Make(UReachSpec::StaticClass());
  for (const FCase& Case : Cases) {
    Spec->CollisionRadius = Case.Radius;
    Spec->CollisionHeight = Case.Height;
    Spec->MaxLandingSpeed = Case.Landing;
    Spec->ReachFlags = Case.ReachFlags;
    Spec->bSpecialPath = Case.bSpecialPath;
    EXPECT_EQ(Spec->supports(20, 40, Case.ReachFlags == 9 ? 9 : 1, 600), Case.bSupports)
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

}  // namespace
