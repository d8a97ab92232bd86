// The mind's ranking of its target queue: the best entry, contact, ignoring,
// the role overrides and the purge of dead entries, case by case.
#include <gtest/gtest.h>

#include <functional>

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Inventory.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Tests/zulAI/zulAITestFixture.h"
#include "zulAI/Mind.h"
#include "zulBase/AIUnits.h"
#include "zulBase/zulPawn.h"
#include "zulBase/zulPlayerController.h"

// An enemy's controller whose exposure answer runs OnExposure first, as an
// enemy's script may change the asking mind's queue from inside the call.
class ATestQueueChanger : public AController {
  DECLARE_CLASS(ATestQueueChanger, AController, 0, "zulAIQueueTest")

public:
  // One callback shared by every instance of the class. The test that sets it captures its own
  // locals by reference, so it must clear it again before those locals go away.
  static inline std::function<void()> OnExposure;
  virtual ~ATestQueueChanger() { ConditionalDestroy(); }
  // The answer is fixed at 0.25, a value the test can find again in whichever queue entry the mind
  // writes it to after the callback has run.
  FLOAT GetTargetExposure(APawn* Target) override {
    if (OnExposure)
      OnExposure();
    return 0.25f;
  }
};
IMPLEMENT_CLASS(ATestQueueChanger)
SCRIPT_LAYOUT_EMPTY(ATestQueueChanger)

namespace {

// The fixture supplies a soldier at the origin and a clock at 10, but no mind: a test calls
// MakeMind, or FreshMind once per table row, before it touches Mind.
class MindTargetRankingTest : public FzulAITest {
public:
  AzulPawn* Self = nullptr;
  AMind* Mind = nullptr;

  void SetUp() override {
    FzulAITest::SetUp();
    SetTime(10.f);
    Self = Soldier("Self", FVector(0, 0, 0));
  }
  void MakeMind(UClass* Class = nullptr) { Mind = MindFor(Self, Class); }
  // A fresh soldier with a fresh mind, for one case of a table.
  void FreshMind(UClass* Class = nullptr) {
    // A row may have switched the level to a network mode, and the level info is shared by all
    // rows, so it is put back first.
    Info->NetworkMode = NM_Standalone;
    // A new soldier drops whatever the previous row changed on the old one, such as a SightRange
    // of 500.
    Self = Soldier(nullptr, FVector(0, 0, 0));
    MakeMind(Class);
  }
  // Queues Enemy as script does: InitTargetInfo, then in contact.
  FTargetInfo& Queue(AzulPawn* Enemy) {
    // This local hides the fixture's Info, the level info, for the rest of the method.
    FTargetInfo Info{};
    Info.Pawn = Enemy;
    Mind->InitTargetInfo(Info);
    Mind->TargetQueue.AddItem(Info);
    // The reference points into the queue's own storage. Adding another entry may move that
    // storage, so use the reference before the next Queue call.
    return Mind->TargetQueue(Mind->TargetQueue.Num() - 1);
  }
  // Reads a script variable of the mind by name. It also hides the base template of the same name,
  // so reading another object's variable needs the FzulAITest:: prefix.
  INT Field(const char* Name) { return FzulAITest::Field<INT>(Mind, Name); }
  UClass* MindClass(const char* Name) { return (UClass*)UObject::StaticFindObject(UClass::StaticClass(), nullptr, Name); }
};

TEST_F(MindTargetRankingTest, AnEmptyQueueHasNoBestTargetAndClearsBothFlags) {
  MakeMind();
  // Both flags and the index start out wrong, so the checks below pass only if the call resets
  // them.
  Mind->MindFlags |= AMind::bBestTargetWorthless | AMind::bPrioritizeRequested;
  Mind->BestTargetIndex = 3;
  Mind->PrioritizeTargets();
  EXPECT_EQ(Mind->BestTargetIndex, -1);
  EXPECT_EQ(Mind->MindFlags & (AMind::bBestTargetWorthless | AMind::bPrioritizeRequested), 0u);
  // With nobody in the queue the distance is this large number, so any real target compares as
  // closer.
  EXPECT_EQ(Mind->FindClosestTargetDistance(), 10000000.0f);
  // The time is stamped even when there was nothing to rank.
  EXPECT_EQ(Mind->LastPrioritizeTime, 10.f);
}

// One case: the queue made, then what PrioritizeTargets leaves.
struct FRankCase {
  const char* Name;
  std::function<void(MindTargetRankingTest&)> Arrange;
  // Expected index into the queue, or -1 when no entry may be chosen.
  INT Best;
  std::vector<FLOAT> Priorities;  // stored priorities after the ranking
  // Follows the stored priority of the best entry: set for 0, clear for 0.5, and clear when there
  // is no best entry at all.
  bool bWorthless;
};

// With the default scale the expected priorities fit 1 - distance / 10000: 1000 away gives 0.9,
// 2000 gives 0.8, 4000 gives 0.6. Rows that expect something else change one condition of the
// mind, the pawn or the level.
TEST_F(MindTargetRankingTest, RankingTable) {
  const FRankCase Cases[] = {
      {"equal priorities keep the lower index",
       [](MindTargetRankingTest& T) {
         T.Queue(T.Soldier(nullptr, FVector(1000, 0, 0), 2));
         T.Queue(T.Soldier(nullptr, FVector(0, 1000, 0), 2));
       },
       0, {0.9f, 0.9f}, false},
      {"the nearer enemy ranks first",
       [](MindTargetRankingTest& T) {
         // The farther enemy is queued first, so picking by queue order would give index 0 instead
         // of 1.
         T.Queue(T.Soldier(nullptr, FVector(4000, 0, 0), 2));
         T.Queue(T.Soldier(nullptr, FVector(2000, 0, 0), 2));
       },
       1, {0.6f, 0.8f}, false},
      {"a lone entry of priority 0 is best and worthless",
       [](MindTargetRankingTest& T) {
         // The enemy at 1000 is ten times beyond this scale. The priority stops at 0 rather than
         // going negative, and the only entry is still chosen.
         T.Mind->DistanceScale = 100.f;
         T.Queue(T.Soldier(nullptr, FVector(1000, 0, 0), 2));
       },
       0, {0.f}, true},
      {"a zero weight sum gives priority 0",
       [](MindTargetRankingTest& T) {
         T.Mind->DistanceWeight = 0.f;
         T.Queue(T.Soldier(nullptr, FVector(1000, 0, 0), 2));
       },
       0, {0.f}, true},
      {"a player ignored by the AI gets 0 with its fields unchanged",
       [](MindTargetRankingTest& T) {
         AzulPawn* Player = T.Soldier(nullptr, FVector(1000, 0, 0), 2);
         AzulPlayerController* PC = (AzulPlayerController*)T.Place(AzulPlayerController::StaticClass(), nullptr,
                                                                   FVector(0, 0, 0), 1.f, 1.f, 0, 0);
         // The controller stands on the soldier's own spot and must not take part in collision.
         PC->SetCollision(0, 0, 0);
         PC->ControllerFlags |= AController::bIsPlayer;
         PC->zulPlayerFlags |= AzulPlayerController::bIgnoredByAI;
         // Pawn and controller are linked in both directions, as the ranking starts from the pawn
         // and has to reach the player's flags.
         PC->Pawn = Player;
         Player->Controller = PC;
         FTargetInfo& E = T.Queue(Player);
         // A marker value: a normal ranking at this distance would overwrite it with 0.9. As it
         // stays positive, the best entry is not flagged worthless.
         E.Priority = 0.5f;
         E.bOutOfContact = 0;
       },
       0, {0.5f}, false},
      {"beyond sight range a standalone game drops contact",
       [](MindTargetRankingTest& T) {
         // Half the enemy's distance, so the entry loses contact and the queue has no candidate
         // left.
         T.Self->SightRange = 500.f;
         T.Queue(T.Soldier(nullptr, FVector(1000, 0, 0), 2));
       },
       -1, {0.f}, false},
      {"beyond sight range a networked game keeps contact",
       [](MindTargetRankingTest& T) {
         T.Self->SightRange = 500.f;
         // The only difference from the row before; the same enemy now keeps its full 0.9.
         T.Info->NetworkMode = NM_ListenServer;
         T.Queue(T.Soldier(nullptr, FVector(1000, 0, 0), 2));
       },
       0, {0.9f}, false},
      {"a last known location of (0, 0, 0) is ignored even in contact",
       [](MindTargetRankingTest& T) { T.Queue(T.Soldier(nullptr, FVector(1000, 0, 0), 2)).LastKnownLocation = FVector(0, 0, 0); },
       -1, {0.f}, false},
      {"with TargetUnitOnlyFlag an outsider gets -1 and loses to an insider of 0",
       [](MindTargetRankingTest& T) {
         AzulPawn* Outsider = T.Soldier(nullptr, FVector(1000, 0, 0), 2);
         AzulPawn* Insider = T.Soldier(nullptr, FVector(9999, 0, 0), 2);
         // Membership decides who is an outsider: Self's unit targets the unit that holds Insider,
         // while Outsider is in neither.
         AUnit* Mine = T.UnitOf({T.Self});
         Mine->TargetUnit = T.UnitOf({Insider});
         // Brings Insider down to exactly 0, so the row shows that 0 beats -1 and that such a
         // winner still counts as worthless.
         T.Mind->DistanceScale = 100.f;
         T.Mind->TargetUnitOnlyFlag.Value = 1;
         T.Queue(Outsider);
         T.Queue(Insider);
       },
       1, {-1.f, 0.f}, true},
  };
  for (const FRankCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    FreshMind();
    // Runs after FreshMind, since the row changes the Mind and Self that were just made.
    C.Arrange(*this);
    Mind->PrioritizeTargets();
    EXPECT_EQ(Mind->BestTargetIndex, C.Best);
    // Stops the test on a wrong count, because the loop below indexes the queue by the expected
    // size.
    ASSERT_EQ(Mind->TargetQueue.Num(), (INT)C.Priorities.size());
    for (size_t i = 0; i < C.Priorities.size(); i++)
      EXPECT_NEAR(Mind->TargetQueue((INT)i).Priority, C.Priorities[i], 0.0001f) << i;
    EXPECT_EQ((Mind->MindFlags & AMind::bBestTargetWorthless) != 0, C.bWorthless);
  }
}

TEST_F(MindTargetRankingTest, DeadEntriesGoWithOneNotificationEach) {
  MakeMind();
  AzulPawn* Dead = Soldier("Dead", FVector(100, 0, 0), 2);
  AzulPawn* Alive = Soldier("Alive", FVector(200, 0, 0), 2);
  AzulPawn* Gone = Soldier("Gone", FVector(300, 0, 0), 2);
  Queue(Dead);
  Queue(Alive);
  Queue(Gone);
  FTargetInfo Empty{};
  // An entry without a pawn, added directly since there is nobody to initialise it from.
  Mind->TargetQueue.AddItem(Empty);
  Dead->HitPoints = 0;
  // Flagged destroyed with its hit points untouched, so this entry must go for the flag alone.
  Gone->ActorFlags |= AActor::bDestroyed;
  // The distance query purges as well: the dead soldier at 100 is nearer, yet the answer is the
  // living one at 200.
  EXPECT_EQ(Mind->FindClosestTargetDistance(), 200.f);
  ASSERT_EQ(Mind->TargetQueue.Num(), 1);
  EXPECT_EQ(Mind->TargetQueue(0).Pawn, Alive);
  // One call each for the dead, the destroyed and the empty entry.
  EXPECT_EQ(Field("Removed"), 3);
}

TEST_F(MindTargetRankingTest, CrewRolesGiveVehiclesExactlyOneAndThePak36NothingOutsideItsCone) {
  // A vehicle of the game: a rigid-body vehicle of the base package.
  ASSERT_NE(ComposeScriptPackage("zulAIVehicles", "package zulAIVehicles\nclass TestTank extends zulBase.zulSVehicle\n"),
            nullptr);
  UClass* TankClass = MindClass("zulAIVehicles.TestTank");
  ASSERT_NE(TankClass, nullptr);
  struct FCase {
    const char* MindClassName;
    FVector TankAt;
    FLOAT Expected;
  };
  const FCase Cases[] = {
      {"zulAI.MindPanzerfaust", FVector(1000, 0, 0), 1.f},
      {"zulAI.MindPAK88Gunner", FVector(1000, 0, 0), 1.f},
      {"zulAI.MindPak36Gunner", FVector(1000, 0, 0), 1.f},
      {"zulAI.MindPak36Gunner", FVector(-1000, 0, 0), 0.f},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.MindClassName);
    FreshMind(MindClass(C.MindClassName));
    Self->zulPawnAIFlags |= AzulPawn::bPrioritizeVehicles;
    UnitOf({Self});
    AWeapon* Gun = (AWeapon*)Place(AWeapon::StaticClass(), nullptr, FVector(0, 0, 0), 1.f, 1.f, 0, 0);
    Gun->SetCollision(0, 0, 0);
    Self->Weapon = Gun;
    // The cast yields null for the other two roles. For this one, a tank straight ahead has a dot
    // of 1, above 0.9, and one straight behind has -1, below it.
    if (AMindPak36Gunner* Pak = Cast<AMindPak36Gunner>(Mind))
      Pak->MinAimDot = 0.9f;
    AzulPawn* Tank = PlacePawn(nullptr, C.TankAt, TankClass);
    Tank->TeamIndex = 2;
    Queue(Tank);
    // Asks for one entry directly. At 1000 the distance score would be 0.9, so a result of exactly
    // 1 comes from the role.
    const FLOAT Priority = Mind->CalculateTargetPriority(Mind->TargetQueue(0), 0, 1000.f);
    EXPECT_EQ(Priority, C.Expected);
    EXPECT_EQ(Mind->TargetQueue(0).Priority, C.Expected);
  }
}

TEST_F(MindTargetRankingTest, AQueueChangedByAnEnemysAnswerIsReadAgainByIndex) {
  // The last entry's enemy answers through a controller that changes the
  // mind's queue: growing it moves every entry, shrinking it drops the best.
  const struct {
    const char* What;
    INT Grow;  // entries added; 0 empties the queue
    INT Best;
  } Cases[] = {{"the queue grows", 64, 0}, {"the queue is emptied", 0, -1}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    FreshMind();
    Mind->ExposureRefreshTime = 0.f;  // every ranking asks the enemies again
    AzulPawn* Near = Soldier(nullptr, FVector(1000, 0, 0), 2);
    AzulPawn* Far = Soldier(nullptr, FVector(3000, 0, 0), 2);
    ATestQueueChanger* Changer = (ATestQueueChanger*)Make(ATestQueueChanger::StaticClass());
    Far->Controller = Changer;
    Queue(Near);
    Queue(Far);
    INT Calls = 0;
    ATestQueueChanger::OnExposure = [&] {
      // Only the first question changes the queue; Calls++ is 0 then and positive afterwards.
      if (Calls++)
        return;
      if (C.Grow == 0) {
        Mind->TargetQueue.Empty();
        return;
      }
      // The added entries have no pawn, yet they must still be there after this ranking: 2 + 64 =
      // 66.
      for (INT i = 0; i < C.Grow; i++) Mind->TargetQueue.AddItem(FTargetInfo{});
    };
    Mind->PrioritizeTargets();
    // Cleared before the ASSERT, which can leave the test early while the callback still refers to
    // its locals.
    ATestQueueChanger::OnExposure = nullptr;
    ASSERT_EQ(Calls, 1);
    EXPECT_EQ(Mind->BestTargetIndex, C.Best);
    if (C.Grow) {
      ASSERT_EQ(Mind->TargetQueue.Num(), 2 + C.Grow);
      EXPECT_NEAR(Mind->TargetQueue(1).ExposureToTarget, 0.25f, 1e-6f) << "written into the moved entry";
      // 3000 away gives 0.7, below the 0.9 of the near enemy, so index 0 stays best after the
      // move.
      EXPECT_NEAR(Mind->TargetQueue(1).Priority, 0.7f, 0.0001f);
    }
  }
}

TEST_F(MindTargetRankingTest, AHoldOnAClaimedNodeGivesZeroUntilTheTargetLeavesItOrComesClose) {
  MakeMind();
  // The enemy starts at 1000, outside this distance, and later moves to 400, inside it.
  Mind->HoldBreakDistance = 500.f;
  AzulPawn* Enemy = Soldier("Held", FVector(1000, 0, 0), 2);
  AActor* Node = Place(APathNode::StaticClass(), "Node", FVector(1000, 0, 0), 1.f, 1.f, 0, 0);
  // The hold needs the enemy's claimed point and the entry's HoldNode to be the same node.
  Enemy->ClaimedNavPoint = (UActorLite*)Node;
  FTargetInfo& E = Queue(Enemy);
  E.HoldNode = (UActorLite*)Node;
  // Later than the clock's 10, so the hold is still running at both rankings.
  E.HoldUntilTime = 20.f;
  Mind->PrioritizeTargets();
  EXPECT_EQ(Mind->TargetQueue(0).Priority, 0.f);
  EXPECT_EQ(Mind->TargetQueue(0).HoldUntilTime, 20.f);
  // Closing in cancels the hold for good.
  Enemy->Location = FVector(400, 0, 0);
  Mind->PrioritizeTargets();
  // 1 - 400 / 10000. The enemy still claims the node and the time has not run out, so closeness
  // alone ended the hold.
  EXPECT_NEAR(Mind->TargetQueue(0).Priority, 0.96f, 0.0001f);
  EXPECT_EQ(Mind->TargetQueue(0).HoldUntilTime, 0.f);
  EXPECT_EQ(Mind->TargetQueue(0).HoldNode, nullptr);
}

TEST_F(MindTargetRankingTest, SetContactedTargetOutsideTheQueueDoesNothingAndRegainingTellsTheUnit) {
  MakeMind();
  AUnit* Unit = UnitOf({Self});
  AzulPawn* Enemy = Soldier("E", FVector(1000, 0, 0), 2);
  Queue(Enemy).bOutOfContact = 1;
  // With one entry, 1 is the first index past the end; -1 is the value that stands for no target.
  EXPECT_EQ(Mind->SetContactedTarget(1, Unit), 0);
  EXPECT_EQ(Mind->SetContactedTarget(-1, Unit), 0);
  EXPECT_EQ(Mind->TargetQueue(0).bOutOfContact, 1);
  // Time and place both change after queueing, so the checks can tell freshly written values from
  // those set by InitTargetInfo.
  SetTime(12.f);
  Enemy->Location = FVector(900, 0, 0);
  EXPECT_EQ(Mind->SetContactedTarget(0, Unit), 1);
  EXPECT_EQ(Mind->TargetQueue(0).bOutOfContact, 0);
  EXPECT_EQ(Mind->TargetQueue(0).FirstContactTime, 12.f);
  EXPECT_EQ(Mind->TargetQueue(0).LastKnownLocation, FVector(900, 0, 0));
  EXPECT_EQ(FzulAITest::Field<INT>(Unit->UnitController, "Surprised"), 1);
  EXPECT_EQ(Mind->SetContactedTarget(0, Unit), 0) << "already in contact";
}

TEST_F(MindTargetRankingTest, AMindWithoutAPawnAnswersTheDefaults) {
  MakeMind();
  Queue(Soldier("E", FVector(1000, 0, 0), 2));
  // The mind holds its pawn in two pointers, and both must be cleared for it to count as having
  // none.
  Mind->Pawn = nullptr;
  Mind->SoldierPawn = nullptr;
  Mind->PrioritizeTargets();
  // The queue still has a living enemy; without a pawn it is not ranked.
  EXPECT_EQ(Mind->BestTargetIndex, -1);
  Mind->Fatigue = 0.3f;
  Mind->UpdateFatigue(1.f);
  EXPECT_EQ(Mind->Fatigue, 0.3f);
  EXPECT_EQ(Mind->GetSuppressionLevel(), 0);
  EXPECT_EQ(Mind->IsBerserk(), 0);
  EXPECT_EQ(Mind->GetTargetExposure(Self), 0.f);
  EXPECT_EQ(Mind->GetLastKnownLocation(Self), FVector(0, 0, 0));
}

}  // namespace
