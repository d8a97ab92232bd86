// The mind's destination search and its related decisions: the class filter,
// ties, the far point, grenade lists, the farthest point from a danger and
// whether cover still holds.
#include <functional>

#include <gtest/gtest.h>

#include "Engine/Actors/Controller.h"
#include "Tests/zulAI/AINavigationNetwork.h"
#include "zulAI/Mind.h"
#include "zulAI/UnitControllersAI.h"
#include "zulBase/AIUnits.h"
#include "zulBase/zulPawn.h"

namespace {

// Lays out one soldier at the origin and three navigation points at X = 100, 200 and 300, then
// asks the soldier's mind to choose among them. Tests fill an FSearch, pass it to Find and read
// the results from the same struct, or call the mind's scoring, grenade, farthest-point and cover
// methods directly. The points, the squad and the mind last for a whole test, so a test that
// searches more than once must undo or allow for its earlier changes.
class DestinationSearchTest : public FAINavigationTest {
public:
  AzulPawn* Self = nullptr;
  AMind* Mind = nullptr;
  AUnit* Squad = nullptr;
  ANavigationPoint* Points[3] = {};

  void SetUp() override {
    FAINavigationTest::SetUp();
    Self = Soldier(nullptr, FVector(0, 0, 0));
    Mind = MindFor(Self);
    Squad = UnitOf({Self});
    for (INT i = 0; i < 3; i++)
      Points[i] = Node(FVector(100.f * (i + 1), 0, 0));
    Squad->FormationNode = Points[0];
  }

  // One search's arguments and results.
  struct FSearch {
    UBOOL bIgnoreCover = 0;
    UBOOL bRequireVantage = 0;
    UBOOL bFallBack = 0;
    TArray<FVector> Threats;
    APawn* VantageTarget = nullptr;
    UBOOL bUseFormationCache = 0;
    FVector SearchCenter = FVector(0, 0, 0);
    FLOAT SearchRadius = 10000.f;
    TArray<UActorLite*> ExcludeList;
    UActorLite* BestNode = nullptr;
    // Neither flag is ever expected to be 7, so a search that leaves one unwritten fails the
    // comparison with 0 or 1.
    BYTE bPerfect = 7;
    BYTE bPartial = 7;
    FVector FarPoint = FVector(-1, -1, -1);
  };
  void Find(FSearch& S) {
    Mind->FindBestDestination(S.BestNode, S.bIgnoreCover, S.bRequireVantage, S.bFallBack, S.Threats, 0,
                              S.VantageTarget, S.bUseFormationCache, S.SearchCenter, S.SearchRadius, S.ExcludeList,
                              S.bPerfect, S.bPartial, S.FarPoint);
  }
};

TEST_F(DestinationSearchTest, TheBestClassPresentWinsAndNoChoiceLeavesTheCallersNode) {
  // A point is covered from this threat when bit 0 of one of its CoverBits is set, so 0x01 covers
  // and 0x02 does not.
  const FVector Threat(1000, 0, 0);  // sector 0 from every point
  struct FCase {
    const char* What;
    std::function<void(DestinationSearchTest&, FSearch&)> Arrange;
    INT Expected;  // index of Points, -1: BestNode keeps the caller's value
    BYTE bPerfect;
  };
  const FCase Cases[] = {
      {"no candidate passes",
       [](DestinationSearchTest& T, FSearch& S) {
         for (ANavigationPoint* P : T.Points)
           P->NavFlags |= ANavigationPoint::bNotDestination;
       },
       -1, 0},
      {"fall back without perfect cover or a retreat point",
       [&](DestinationSearchTest& T, FSearch& S) {
         S.bFallBack = 1;
         S.Threats.AddItem(Threat);
       },
       -1, 0},
      {"vantage required and none anywhere", [](DestinationSearchTest& T, FSearch& S) { S.bRequireVantage = 1; }, -1, 0},
      {"perfect cover found late filters the earlier candidates",
       [&](DestinationSearchTest& T, FSearch& S) {
         S.Threats.AddItem(Threat);
         // Points[2] comes last, so the two uncovered points are already accepted when it turns
         // up. It must still win, and both cover flags become 1.
         T.Points[2]->CoverBits[1] = 0x01;
       },
       2, 1},
      {"an empty formation cache", [](DestinationSearchTest& T, FSearch& S) { S.bUseFormationCache = 1; }, -1, 0},
      {"equal scores go to the last pre-candidate", [](DestinationSearchTest& T, FSearch& S) {}, 2, 0},
      {"excluded, claimed, obstructed and enemy points never qualify",
       [](DestinationSearchTest& T, FSearch& S) {
         // Each point fails for a different reason: the list, another soldier's claim, the other
         // team. With none left the caller's node stays.
         S.ExcludeList.AddItem(T.Points[2]);
         T.Points[1]->ClaimedBy = T.Soldier(nullptr, FVector(0, 500, 0));
         T.Points[0]->Team = 2;
       },
       -1, 0},
      {"a claim of its own and a point of its team do not count",
       [](DestinationSearchTest& T, FSearch& S) {
         // Closing Points[2] takes away the usual winner of a tie. Points[1] is then the last of
         // the equals, and wins only if the soldier's own claim does not rule it out.
         T.Points[2]->NavFlags |= ANavigationPoint::bClosed;
         T.Points[1]->ClaimedBy = T.Self;
         T.Points[0]->Team = 1;
       },
       1, 0},
      {"the cache's points without a radius test",
       [](DestinationSearchTest& T, FSearch& S) {
         S.bUseFormationCache = 1;
         // Points[1] lies 200 from the search centre, so a radius test with 0 would reject it.
         S.SearchRadius = 0.f;
         FNavPointCacheEntry& Entry = T.Squad->UnitController->FormationCache(T.Squad->UnitController->FormationCache.Add());
         Entry.Node = T.Points[1];
         Entry.Distance = 0.f;
         Entry.EntryFlags = 0;
       },
       1, 0},
  };
  UActorLite* const Sentinel = Squad;  // any object the search would never choose
  for (const FCase& Case : Cases) {
    // The cases share these points, so flags, claims, teams and cover left by one case would
    // change the result of the next.
    for (ANavigationPoint* P : Points) {
      P->NavFlags = 0;
      P->ClaimedBy = nullptr;
      P->Team = 0;
      P->CoverBits[0] = P->CoverBits[1] = P->CoverBits[2] = 0;
    }
    Squad->UnitController->FormationCache.Empty();
    FSearch Search;
    // The sentinel goes in before the search because BestNode is both input and output: a search
    // without a choice must hand it back.
    Search.BestNode = Sentinel;
    Case.Arrange(*this, Search);
    Find(Search);
    UActorLite* Expected = Case.Expected < 0 ? Sentinel : Points[Case.Expected];
    EXPECT_EQ(Search.BestNode, Expected) << Case.What;
    EXPECT_EQ(Search.bPerfect, Case.bPerfect) << Case.What;
    // In this table both flags agree: 1 and 1 when perfect cover is found, otherwise 0 and 0.
    EXPECT_EQ(Search.bPartial, Case.bPerfect) << Case.What;
  }
}

// The candidate arrays are globals that outlive a search. The first search leaves three
// pre-candidates and one covered candidate; the second rejects every point and must empty the list
// while keeping its allocation.
TEST_F(DestinationSearchTest, PerfectCoverIsFilteredFromThePreCandidatesThatKeepTheirCapacity) {
  FSearch Search;
  Search.Threats.AddItem(FVector(1000, 0, 0));
  Points[2]->CoverBits[2] = 0x01;
  Points[0]->CoverBits[2] = 0x02;  // sector 1 only: no cover from the threat
  Find(Search);
  EXPECT_EQ(Search.BestNode, Points[2]);
  EXPECT_EQ(gPreCandidateNodes.Num(), 3);
  EXPECT_EQ(gCandidateNodes.Num(), 1);
  const INT Capacity = gPreCandidateNodes.ArrayMaxForMemoryTracking();
  for (ANavigationPoint* P : Points)
    P->NavFlags |= ANavigationPoint::bNotDestination;
  Find(Search);
  EXPECT_EQ(gPreCandidateNodes.Num(), 0);
  EXPECT_EQ(gPreCandidateNodes.ArrayMaxForMemoryTracking(), Capacity);
}

TEST_F(DestinationSearchTest, TheFarPointIsWrittenOnlyWithoutThreats) {
  FSearch Search;
  Search.SearchCenter = FVector(0, 100, 0);
  Search.Threats.AddItem(FVector(1000, 0, 0));
  Find(Search);
  EXPECT_EQ(Search.FarPoint, FVector(-1, -1, -1));
  Search.Threats.Empty();
  Find(Search);
  // The far point lies SearchRadius beyond the centre, on the line from the soldier at the origin:
  // 100 + 10000 = 10100 along Y.
  EXPECT_NEAR(Search.FarPoint.Y, 10100.f, 0.01f);
  EXPECT_NEAR(Search.FarPoint.X, 0.f, 0.01f);
  // From the formation cache the unit's fake threat stands in.
  Squad->DummyThreat = FVector(5, 6, 7);
  Search.bUseFormationCache = 1;
  Find(Search);
  EXPECT_EQ(Search.FarPoint, FVector(5, 6, 7));
}

TEST_F(DestinationSearchTest, ScoresAddClosenessCoverAndFearWithoutAFormationPointsTerms) {
  // The closeness term is (max - distance) / scale. Points[1] is 200 away, which gives (1000 -
  // 200) / 10 = 80 for the soldier and (1000 - 200) / 1 = 800 for the unit's point.
  Mind->SelfDistanceMax = 1000.f;
  Mind->SelfDistanceScale = 10.f;  // 100 at the soldier, 0 from 1000 on
  Mind->UnitNodeDistanceMax = 1000.f;
  Mind->UnitNodeDistanceScale = 1.f;
  Mind->AdditionalCoverBonus = 3.f;
  Mind->FearWeight = 2.f;
  Points[1]->CoverBits[0] = 0x83;  // sectors 7, 0 and 1 around the threat
  Points[1]->FearCost[0] = 4;
  TArray<FVector> Threats;
  Threats.AddItem(FVector(1000, 0, 0));
  AMind::SNodeScore Entry = {};
  Entry.Node = Points[1];
  const FVector UnitNode(0, 0, 0);
  // 800 and 80 for closeness, three covered sectors times 3 = 9, less a fear cost of 4 times 2 =
  // 8: 881 in all.
  EXPECT_FLOAT_EQ(Mind->ScorePointHasThreats(Entry, 0, 1, Threats, 0, FVector(0, 0, 0), &UnitNode),
                  800.f + 80.f + 9.f - 8.f);
  // A unit without a formation point: no unit-point term.
  EXPECT_FLOAT_EQ(Mind->ScorePointHasThreats(Entry, 0, 1, Threats, 0, FVector(0, 0, 0), nullptr), 80.f + 9.f - 8.f);
  Squad->FormationNode = nullptr;
  FSearch Search;
  Search.Threats.AddItem(FVector(1000, 0, 0));
  Find(Search);
  // By the terms checked above, the nearer Points[0] would get 90 for closeness against 81 here,
  // so closeness alone would not pick Points[1].
  EXPECT_EQ(Search.BestNode, Points[1]) << "the covered point wins";
}

TEST_F(DestinationSearchTest, GrenadeListsAppendAndTheFarthestPointIgnoresDirectionWithoutAMinimum) {
  TArray<UActorLite*> List;
  // Points 0 and 1 both lie exactly 50 from the centre, so the radius is inclusive. The second
  // call neither clears the list nor skips duplicates, hence four entries with Points[0] at 0 and
  // 2.
  Mind->BuildGrenadeExcludeList(List, FVector(150, 0, 0), 50.f);
  Mind->BuildGrenadeExcludeList(List, FVector(150, 0, 0), 50.f);
  EXPECT_EQ(List.Num(), 4);
  EXPECT_EQ(List(0), Points[0]);
  EXPECT_EQ(List(2), Points[0]);
  const FVector Origin(150, 0, 0);
  // The distances from the origin are 50, 50 and 150, so Points[2] wins while direction plays no
  // part.
  EXPECT_EQ(Mind->FindFarthestDestinationFromVector(Origin, 1000.f, 0, 0.f), Points[2]);
  EXPECT_EQ(Mind->FindFarthestDestinationFromVector(Origin, 1000.f, 1, -1.f), Points[2]);
  // The soldier stands at the origin's negative side: only that side counts.
  EXPECT_EQ(Mind->FindFarthestDestinationFromVector(Origin, 1000.f, 0, 0.5f), Points[0]);
  // The nearest point is 50 away, so a radius of 10 leaves nothing and the result is null.
  EXPECT_EQ(Mind->FindFarthestDestinationFromVector(Origin, 10.f, 0, 0.f), nullptr);
  // Another soldier's claim removes Points[2] and leaves a tie. Here the first of the equals
  // stays, whereas FindBestDestination takes the last.
  Points[2]->ClaimedBy = Soldier(nullptr, FVector(0, 500, 0));
  // Points 0 and 1 lie 50 from the origin: the first in the list stays.
  EXPECT_EQ(Mind->FindFarthestDestinationFromVector(Origin, 1000.f, 0, 0.f), Points[0]);
}

TEST_F(DestinationSearchTest, CoverBreaksForAPlayersFullViewAndACloseEnemy) {
  AzulPawn* Enemy = Soldier(nullptr, FVector(1000, 0, 0), 2);
  EXPECT_TRUE(Mind->CoverNoLongerValid()) << "no claimed point";
  Self->ClaimedNavPoint = Points[0];
  Points[0]->CoverBits[1] = 0x01;
  EXPECT_FALSE(Mind->CoverNoLongerValid()) << "no threats";
  Mind->ThreatQueue.AddZeroed();
  // T refers to the entry inside the queue, so the assignments below change what the mind sees.
  // Adding another entry could move the storage and leave T dangling.
  FTargetInfo& T = Mind->TargetQueue(Mind->TargetQueue.AddZeroed());
  T.Pawn = Enemy;
  T.ExposureToTarget = 0.5f;
  T.Distance = 900.f;
  Mind->CloseTargetDistance = 500.f;
  EXPECT_FALSE(Mind->CoverNoLongerValid()) << "covered at a distance";
  T.Distance = 400.f;
  EXPECT_TRUE(Mind->CoverNoLongerValid()) << "an enemy inside CloseTargetDistance";
  // Back beyond the 500 of CloseTargetDistance, so that only the full exposure can decide the next
  // two checks.
  T.Distance = 900.f;
  T.ExposureToTarget = 1.f;
  EXPECT_FALSE(Mind->CoverNoLongerValid()) << "a full view by an AI enemy";
  APlayerController* Player = (APlayerController*)Place(APlayerController::StaticClass(), nullptr, FVector(0, 0, 0));
  Enemy->Controller = Player;
  Player->Pawn = Enemy;
  EXPECT_TRUE(Mind->CoverNoLongerValid()) << "a full view by a player";
  // The player's full view is still set up, so this shows that losing contact overrides it.
  T.bOutOfContact = 1;
  EXPECT_FALSE(Mind->CoverNoLongerValid()) << "out of contact";
}

}  // namespace
