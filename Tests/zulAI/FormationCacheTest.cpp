// The squad's formation cache: the flood within the formation radius, the
// widening, duplicates, excluded points, use counts, and the formation's
// facing at a point.
#include <gtest/gtest.h>

#include "Tests/zulAI/AINavigationNetwork.h"
#include "zulAI/Mind.h"
#include "zulAI/UnitControllersAI.h"
#include "zulBase/AIUnits.h"
#include "zulBase/CornerPoint.h"
#include "zulBase/zulPawn.h"

namespace {

class FormationCacheTest : public FAINavigationTest {
public:
  AUnit* Squad = nullptr;
  AUnitControllerAI* Controller = nullptr;

  void SetUp() override {
    FAINavigationTest::SetUp();
    Squad = UnitOf({});
    Controller = (AUnitControllerAI*)Squad->UnitController;
  }
  std::vector<UActorLite*> Cached() {
    std::vector<UActorLite*> Result;
    for (INT i = 0; i < Controller->FormationCache.Num(); i++)
      Result.push_back(Controller->FormationCache(i).Node);
    return Result;
  }
};

TEST_F(FormationCacheTest, NeighboursBeyondTheRadiusWaitForTheWideningUntilMinEntries) {
  ANavigationPoint* F = Node(FVector(0, 0, 0));
  ANavigationPoint* A = Node(FVector(200, 0, 0));
  UNavigationPointLite* B = LiteNode(FVector(0, 300, 0));
  ANavigationPoint* C = Node(FVector(-400, 0, 0));
  Link(F, A);
  Link(F, B);
  Link(F, C);
  Squad->FormationNode = F;
  Squad->FormationRadius = 100.f;
  struct FCase {
    INT MinEntries;
    std::vector<UActorLite*> Expected;
  };
  // Rejected at 200, 300 and 400: the first widening admits up to
  // (1 + 900) / 3, the second up to 401.
  const FCase Cases[] = {
      {0, {F}}, {1, {F}}, {2, {F, A, B}}, {3, {F, A, B}}, {4, {F, A, B, C}}, {10, {F, A, B, C}},
  };
  for (const FCase& Case : Cases) {
    Controller->BuildFormationNavPointCache(Case.MinEntries);
    EXPECT_EQ(Cached(), Case.Expected) << Case.MinEntries;
  }
  EXPECT_EQ(Controller->FormationCache(0).Distance, 0.f);
  EXPECT_EQ(Controller->FormationCache(3).Distance, 400.f);
  EXPECT_TRUE(Controller->FormationCache(3).EntryFlags & FNavPointCacheEntry::bVisible);
  // Each point carries this controller's one claim; the light point too.
  EXPECT_EQ(F->FormationUseCount, 1);
  EXPECT_EQ(B->FormationUseCount, 1);
}

TEST_F(FormationCacheTest, APointRejectedFromTwoNeighboursEntersTwiceAndExcludedPointsNever) {
  ANavigationPoint* F = Node(FVector(0, 0, 0));
  ANavigationPoint* A = Node(FVector(100, 0, 0));
  ANavigationPoint* B = Node(FVector(0, 100, 0));
  ANavigationPoint* D = Node(FVector(400, 400, 0));
  ANavigationPoint* Excluded = Node(FVector(-50, 0, 0));
  ANavigationPoint* Beyond = Node(FVector(-60, 0, 0));
  Excluded->NavFlags |= ANavigationPoint::bNoFormation;
  F->NavFlags |= ANavigationPoint::bNoFormation;  // the formation point itself still enters
  Link(F, A, 1);
  Link(F, B, 1);
  Link(A, D);
  Link(B, D);
  Link(F, Excluded);
  Link(Excluded, Beyond);
  Link(F, Beyond, 0, APawn::MoveFlagWalk | 0x80);  // a link kept out of formations
  Squad->FormationNode = F;
  Squad->FormationRadius = 150.f;
  Controller->BuildFormationNavPointCache(5);
  EXPECT_EQ(Cached(), (std::vector<UActorLite*>{F, A, B, D, D}));
  EXPECT_EQ(D->FormationUseCount, 2);
}

TEST_F(FormationCacheTest, UseCountsNeverGoBelowZeroAndExpandAddsUncountedPoints) {
  ANavigationPoint* F = Node(FVector(0, 0, 0));
  ANavigationPoint* A = Node(FVector(100, 0, 0));
  ANavigationPoint* G = Node(FVector(1000, 0, 0));
  ANavigationPoint* H = Node(FVector(1100, 0, 0));
  Link(F, A, 1);
  Link(A, G, 1);
  Link(G, H, 1);
  Squad->FormationNode = F;
  Squad->FormationRadius = 150.f;
  Controller->BuildFormationNavPointCache(0);
  Controller->BuildFormationNavPointCache(0);
  EXPECT_EQ(F->FormationUseCount, 1);
  EXPECT_EQ(A->FormationUseCount, 1);
  // The formation moves to G: the flood from the old cache reaches it.
  Squad->FormationNode = G;
  Controller->ExpandFormationNavPointCache();
  EXPECT_EQ(Cached(), (std::vector<UActorLite*>{F, A, G, H}));
  EXPECT_EQ(G->FormationUseCount, 0);
  A->FormationUseCount = 0;  // script or another controller took it back
  Controller->BuildFormationNavPointCache(0);
  EXPECT_EQ(A->FormationUseCount, 0);
  EXPECT_EQ(F->FormationUseCount, 0);
  EXPECT_EQ(G->FormationUseCount, 1);
  EXPECT_EQ(H->FormationUseCount, 1);
  // Without a unit neither operation does anything.
  Controller->Unit = nullptr;
  Controller->ExpandFormationNavPointCache();
  Controller->BuildFormationNavPointCache(10);
  EXPECT_EQ(Cached(), (std::vector<UActorLite*>{G, H}));
}

TEST_F(FormationCacheTest, UsableTankCornerPointsWithinTheFinalRadiusJoin) {
  ANavigationPoint* F = Node(FVector(0, 0, 0));
  ANavigationPoint* Near = Node(FVector(90, 0, 0), ATankCornerPoint::StaticClass());
  ANavigationPoint* Far = Node(FVector(500, 0, 0), ATankCornerPoint::StaticClass());
  ANavigationPoint* Blocked = Node(FVector(0, 50, 0), ATankCornerPoint::StaticClass());
  Blocked->NavFlags |= ANavigationPoint::bObstructed;
  for (AActor* Corner : {(AActor*)Near, (AActor*)Far, (AActor*)Blocked})
    Level->Actors.AddItem(Corner);
  Link(F, Near);
  Squad->FormationNode = F;
  Squad->FormationRadius = 100.f;
  Controller->BuildFormationNavPointCache(0);
  // Near entered by the flood and again as a tank corner point.
  EXPECT_EQ(Cached(), (std::vector<UActorLite*>{F, Near, Near}));
  EXPECT_EQ(Near->FormationUseCount, 2);
  (void)Far;
}

TEST_F(FormationCacheTest, TheFloodOfALongChainDoesNotRecurse) {
  // Deep enough to overflow a small thread stack if each step recursed.
  const INT Count = 3000;
  std::vector<ANavigationPoint*> Chain;
  for (INT i = 0; i < Count; i++) {
    Chain.push_back(Node(FVector(i * 10.f, 0, 0)));
    if (i)
      Link(Chain[i - 1], Chain[i]);
  }
  Squad->FormationNode = Chain[0];
  Squad->FormationRadius = 100000.f;
  Controller->BuildFormationNavPointCache(0);
  ASSERT_EQ(Controller->FormationCache.Num(), Count);
  EXPECT_EQ(Controller->FormationCache(Count - 1).Node, Chain[Count - 1]);
}

TEST_F(FormationCacheTest, TheFacingScansSectorsOutwardFromTheFormationHeading) {
  ANavigationPoint* Point = Node(FVector(0, 0, 0));
  Squad->FormationNode = Point;
  Squad->FormationYaw = 65535;  // base sector 7: 7, 0, 6, 1, 5, ...
  struct FCase {
    BYTE Crouched;
    BYTE Standing;
    BYTE Prone;
    INT Expected;
  };
  const FCase Cases[] = {
      {0x00, 0x00, 0xFF, 65535},                  // prone cover does not count
      {0x22, 0x00, 0x00, 1 * 8192},               // 1 before 5
      {0x42, 0x00, 0x00, 6 * 8192},               // 6 before 1
      {0x00, 0x20, 0x00, 5 * 8192},               // standing counts
      {0x40, 0x0C, 0x00, 2 * 8192},               // pass 2 (2 and 3) beats single sectors
      {0x0E, 0xC0, 0x00, 2 * 8192},               // pass 1: 1, 2, 3 beat the pair 6, 7
      {0x81, 0x00, 0x00, 7 * 8192},               // 7 and 0 are neighbours
  };
  for (const FCase& Case : Cases) {
    Point->CoverBits[0] = Case.Prone;
    Point->CoverBits[1] = Case.Crouched;
    Point->CoverBits[2] = Case.Standing;
    EXPECT_EQ(Controller->FormationDirection(Point), Case.Expected) << (INT)Case.Crouched << " " << (INT)Case.Standing;
  }
  // A leader whose mind knows a threat faces it.
  AzulPawn* Leader = Soldier(nullptr, FVector(0, 0, 0));
  AMind* Mind = MindFor(Leader);
  Squad->Leader = Leader;
  Mind->ThreatLocations.AddItem(FVector(0, 500, 0));
  EXPECT_NEAR(Controller->FormationDirection(Point), 16384, 1);
  Controller->Unit = nullptr;
  EXPECT_EQ(Controller->FormationDirection(Point), 0);
}

}  // namespace
