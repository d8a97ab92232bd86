// Units (membership, effectiveness, centroid, fake threat), the squad's
// suppression and berserk state, and the soldier's fatigue.
#include <gtest/gtest.h>

#include "Engine/Actors/Info.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Tests/zulAI/zulAITestFixture.h"
#include "zulAI/Mind.h"
#include "zulAI/UnitControllersAI.h"
#include "zulBase/AIUnits.h"
#include "zulBase/zulPawn.h"

namespace {

using UnitsAndFatigueTest = FzulAITest;

// A member earns up to three points by its share of the default health, and the sum is divided by
// the initial count in whole numbers: 4 points over 3 initial members give 1. A member at 0 health
// is not active, and an initial count of 0 makes both results 0.
TEST_F(UnitsAndFatigueTest, EffectivenessCountsHealthPointsOverTheInitialMembers) {
  struct FCase {
    std::vector<INT> Health;  // of the members; default health 100
    BYTE Initial;
    INT Active;
    INT Effectiveness;
  };
  const FCase Cases[] = {
      {{100, 100}, 3, 2, 2},      // 6 points of 3 initial
      {{100, 100, 100}, 3, 3, 3},
      {{30}, 1, 1, 1},            // exactly 30 %: one point
      {{29}, 1, 1, 0},
      {{79, 50, 0}, 3, 2, 1},     // 2 + 2 + 0 points
      {{100, 100}, 0, 0, 0},      // an inactive unit
  };
  for (const FCase& C : Cases) {
    // The unit starts empty and is filled by hand, because UnitOf would set the initial count to
    // the number of members, while the cases need the two to differ.
    AUnit* Unit = UnitOf({});
    for (INT H : C.Health) {
      AzulPawn* Member = Soldier(nullptr, FVector(0, 0, 0));
      Member->HitPoints = H;
      Unit->Members[Unit->MemberCount++] = Member;
    }
    Unit->InitialMemberCount = C.Initial;
    EXPECT_EQ(Unit->GetNumActiveMembers(), C.Active) << C.Health.size() << " " << (INT)C.Initial;
    EXPECT_EQ(Unit->GetUnitEffectiveness(), C.Effectiveness) << C.Health.size() << " " << (INT)C.Initial;
  }
}

TEST_F(UnitsAndFatigueTest, AMemberAt2999HundredthsOfItsHealthEarnsNothing) {
  // The ratio is taken in single precision: 2999 of 10000 is below 30 %.
  AzulPawn* Member = Soldier(nullptr, FVector(0, 0, 0));
  ((AzulPawn*)Member->GetClass()->GetDefaultObject())->HitPoints = 10000;
  Member->HitPoints = 2999;
  AUnit* Unit = UnitOf({Member});
  EXPECT_EQ(Unit->GetUnitEffectiveness(), 0);
  Member->HitPoints = 3000;
  EXPECT_EQ(Unit->GetUnitEffectiveness(), 1);
}

// The counts are clamped to the slots, empty slots are skipped and a unit already visited is not
// entered again, so the walk ends after A and B: (0 + 300) / 2 = 150. The active count looks at
// the unit's own members alone, hence 1.
TEST_F(UnitsAndFatigueTest, CountsBeyondTheSlotsAndSubUnitCyclesReadEachUnitOnce) {
  AzulPawn* A = Soldier(nullptr, FVector(0, 0, 0));
  AzulPawn* B = Soldier(nullptr, FVector(300, 0, 0));
  AUnit* Outer = UnitOf({A});
  AUnit* Inner = UnitOf({B});
  Outer->SubUnits[0] = Inner;
  Outer->SubUnitCount = 1;
  Inner->SubUnits[0] = Outer;  // a cycle
  Inner->SubUnitCount = 1000;  // beyond the three slots
  Outer->MemberCount = 1000;   // beyond the six slots
  EXPECT_EQ(Outer->CalculateUnitCentroid(), 2);
  EXPECT_EQ(Outer->Centroid.X, 150.f);
  EXPECT_EQ(Outer->Centroid.Y, 0.f);
  EXPECT_EQ(Outer->GetNumActiveMembers(), 1);
}

// The inner unit counts twice because it has two members: X = (0 + 300 + 300) / 3 = 200 and Y =
// 300 / 3 = 100. Averaging the two units equally would give 150 and 75.
TEST_F(UnitsAndFatigueTest, ASubUnitWeighsByItsMembersAndTheCentroidRefreshesEveryThirdOfASecond) {
  AzulPawn* A = Soldier(nullptr, FVector(0, 0, 0));
  AzulPawn* B = Soldier(nullptr, FVector(300, 0, 0));
  AzulPawn* C = Soldier(nullptr, FVector(300, 300, 0));
  AUnit* Outer = UnitOf({A});
  AUnit* Inner = UnitOf({B, C});
  Outer->SubUnits[0] = Inner;
  Outer->SubUnitCount = 1;
  SetTime(5.f);
  // The first call returns the stale value and refreshes.
  EXPECT_EQ(Outer->GetUnitCentroid(), FVector(0, 0, 0));
  const FVector First = Outer->GetUnitCentroid();
  EXPECT_FLOAT_EQ(First.X, 200.f);
  EXPECT_FLOAT_EQ(First.Y, 100.f);
  A->Location.X = -300.f;
  // 0.3 s is short of a third of a second and 0.34 s is past it, when A at -300 brings X to 300 /
  // 3 = 100. The checks read Centroid itself, as the returned value lags one refresh behind.
  SetTime(5.3f);
  Outer->GetUnitCentroid();
  EXPECT_FLOAT_EQ(Outer->Centroid.X, 200.f) << "not yet stale";
  SetTime(5.34f);
  Outer->GetUnitCentroid();
  EXPECT_FLOAT_EQ(Outer->Centroid.X, 100.f);
}

TEST_F(UnitsAndFatigueTest, NoCoverBitsGiveAZeroDummyThreatAndTheBestCoveredSectorWins) {
  AUnit* Unit = UnitOf({});
  ANavigationPoint* Node = (ANavigationPoint*)Place(APathNode::StaticClass(), nullptr, FVector(100, 0, 0), 1.f, 1.f, 0, 0);
  Unit->DummyThreat = FVector(1, 2, 3);
  Unit->CalculateDummyThreat(Node);
  EXPECT_EQ(Unit->DummyThreat, FVector(0, 0, 0));
  // Sector 2 (yaw 16384) is covered at the node and at its one neighbour.
  ANavigationPoint* Next = (ANavigationPoint*)Place(APathNode::StaticClass(), nullptr, FVector(200, 0, 0), 1.f, 1.f, 0, 0);
  UReachSpec* Reach = (UReachSpec*)Make(UReachSpec::StaticClass());
  Reach->Start = Node;
  Reach->End = Next;
  Node->PathList.AddItem(Reach);
  // Bit 0x04 is sector 2 and 0x01 is sector 0. Sector 0 is covered at the node alone, sector 2
  // also at the neighbour, so sector 2 wins although its two bits sit in different bytes of
  // CoverBits.
  Node->CoverBits[2] = 0x04 | 0x01;
  Next->CoverBits[1] = 0x04;
  Unit->CalculateDummyThreat(Node);
  // The threat is put 10000 units from the node in the sector's direction; yaw 16384 is a quarter
  // turn, so X stays at the node's 100 and Y becomes 10000.
  EXPECT_NEAR(Unit->DummyThreat.X, 100.f, 1.f);
  EXPECT_NEAR(Unit->DummyThreat.Y, 10000.f, 1.f);
}

TEST_F(UnitsAndFatigueTest, SuppressionAndBerserkComeFromTheSquadController) {
  AzulPawn* Self = Soldier(nullptr, FVector(0, 0, 0));
  AMind* Mind = MindFor(Self);
  EXPECT_EQ(Mind->GetSuppressionLevel(), 0) << "no unit";
  AUnit* Unit = UnitOf({Self});
  AUnitControllerAIInfantry* Squad = (AUnitControllerAIInfantry*)Unit->UnitController;
  // The integer level drops the fraction, so 0.999 reads as 0, while the analog one returns it as
  // stored.
  Squad->SuppressionLevel = 0.999f;
  EXPECT_EQ(Mind->GetSuppressionLevel(), 0);
  EXPECT_FLOAT_EQ(Mind->GetSuppressionLevelAnalog(), 0.999f);
  Squad->SuppressionLevel = 1.f;
  EXPECT_EQ(Mind->GetSuppressionLevel(), 1);
  // Berserk through exactly BerserkDuration; a start of 0 never counts.
  Squad->BerserkDuration = 4.f;
  SetTime(14.f);
  EXPECT_EQ(Mind->IsBerserk(), 0);
  Squad->BerserkStartTime = 10.f;
  EXPECT_EQ(Mind->IsBerserk(), 1);
  SetTime(14.01f);
  EXPECT_EQ(Mind->IsBerserk(), 0);
}

// Normal rules add the run rate and subtract recovery: 0.5 + 0.2 - 0.1 = 0.6. Under alternate
// rules a suppression of 1 leaves 0.5, above the 0.1 that recovery alone would give; without
// suppression 0.7 - 0.1 = 0.6, although the soldier runs.
TEST_F(UnitsAndFatigueTest, FatigueFollowsMovementRestAndTheSquad) {
  struct FCase {
    const char* Name;
    FVector Velocity;
    FLOAT Suppression;
    FLOAT BerserkStart;
    bool bAlternate;
    FLOAT Start;
    FLOAT Expected;
  };
  // Run rate 0.2/s, recovery 0.1/s, one second.
  const FCase Cases[] = {
      {"standing only recovers", FVector(0, 0, 0), 0.f, 0.f, false, 0.5f, 0.4f},
      {"running tires", FVector(0, 300, 0), 0.f, 0.f, false, 0.5f, 0.6f},
      {"a suppressed squad leaves exactly 1", FVector(0, 0, 0), 1.f, 0.f, false, 0.2f, 1.f},
      {"a berserk unsuppressed squad leaves exactly 0", FVector(0, 300, 0), 0.f, 9.f, false, 0.8f, 0.f},
      {"alternate rules keep half the suppression", FVector(0, 300, 0), 1.f, 0.f, true, 0.2f, 0.5f},
      {"alternate rules never add for movement", FVector(0, 300, 0), 0.f, 0.f, true, 0.7f, 0.6f},
  };
  SetTime(10.f);
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    AzulPawn* Self = Soldier(nullptr, FVector(0, 0, 0));
    Self->RunFatigueRate = 0.2f;
    AMind* Mind = MindFor(Self);
    Field<FLOAT>(Mind, "RecoveryRate") = 0.1f;
    AUnit* Unit = UnitOf({Self});
    AUnitControllerAIInfantry* Squad = (AUnitControllerAIInfantry*)Unit->UnitController;
    Squad->SuppressionLevel = C.Suppression;
    Squad->BerserkStartTime = C.BerserkStart;
    Squad->BerserkDuration = 5.f;
    Self->Velocity = C.Velocity;
    // The level is shared by all cases, so the flag is cleared as well as set; otherwise one
    // alternate case would change those after it.
    Info->LevelFlags = C.bAlternate ? (Info->LevelFlags | ALevelInfo::bAlternateFatigueRules)
                                    : (Info->LevelFlags & ~ALevelInfo::bAlternateFatigueRules);
    Mind->Fatigue = C.Start;
    Mind->UpdateFatigue(1.f);
    EXPECT_NEAR(Mind->Fatigue, C.Expected, 0.0001f);
  }
}

}  // namespace
