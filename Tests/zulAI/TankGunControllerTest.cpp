// The AI tank gun's target ranking: the terms, the player ignored by the
// AI, contact lost alone, script's last word on a priority, the silent purge
// of dead enemies, the exposure refresh and the aiming cone.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Core/Object/Class.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Inventory.h"
#include "Tests/zulAI/zulAITestFixture.h"
#include "zulAI/Mind.h"
#include "zulAI/TankControllers.h"
#include "zulBase/zulPawn.h"
#include "zulBase/zulPlayerController.h"

namespace {

// Native 161 is AddEqual_IntInt.
const char* const kGunDeclarations = R"(
package zulAIGunTest
class TestGunController extends zulAI.TankGunController
  var int Contacted
  var int Adjustments
  var float ExposureToMe
  var float ExposureTo
  var struct(Vector) GunDirection
  event GetTargetExposureToMe
    code
      return
      instance ExposureToMe
    end
  event GetExposureToTarget
    code
      return
      instance ExposureTo
    end
  event GetGunControllerRotation
    code
      return
      instance GunDirection
    end
  event SetContactedTarget
    code
      native 161
      instance Contacted
      intone
      endparms
      return
      nothing
    end
  event AdjustTargetPriority
    code
      native 161
      instance Adjustments
      intone
      endparms
      return
      nothing
    end

class AdjustingGunController extends TestGunController
  var float Adjusted
  event AdjustTargetPriority
    code
      let
      structmember TankTargetInfo.Priority
      dynarrayelement
      local Index
      instance TargetQueue
      instance Adjusted
      return
      nothing
    end
)";

// Each test builds one gun with MakeGun, fills its queue with Queue and calls the ranking
// directly. The script class above answers the gun's questions from its own variables and counts
// the events it receives, so a test sets those variables through Field before the call and reads
// the counters after it.
class TankGunControllerTest : public FzulAITest {
public:
  AzulPawn* Tank = nullptr;
  AController* Driver = nullptr;
  ATankGunController* Gun = nullptr;

  void SetUp() override {
    FzulAITest::SetUp();
    ASSERT_NE(ComposeScriptPackage("zulAIGunTest", kGunDeclarations), nullptr) << Warn.All();
    SetTime(10.f);
    Tank = Soldier("Tank", FVector(0, 0, 0), 1);
    Driver = MindFor(Tank);
  }
  UClass* Class(const char* Name) {
    return (UClass*)UObject::StaticFindObject(UClass::StaticClass(), nullptr, Name);
  }
  // A gun on the tank whose priority is the distance term alone (1 -
  // distance / 10000), contact lost after 1000 s.
  void MakeGun(const char* ClassName = "zulAIGunTest.TestGunController") {
    Gun = (ATankGunController*)Place(Class(ClassName), nullptr, FVector(0, 0, 0), 1.f, 1.f, 0, 0);
    Gun->SetCollision(0, 0, 0);
    Gun->Pawn = Tank;
    Gun->TankController = Driver;
    Gun->BestTargetIndex = -1;
    Gun->DistanceWeight = 1.f;
    Gun->DistanceScale = 10000.f;
    // Both contact limits are far above the clock's 10 s, so contact lapses only in the cases that
    // lower LostContactTimeAlone.
    Gun->LostContactTimeAlone = Gun->LostContactTimeShared = 1000.f;
    Gun->MovedAwayDistance = 100000.f;
    Gun->ExposureRefreshTime = 1000.f;
    // A cosine of 0.9 allows about 25.8 degrees to each side, so an enemy 45 degrees off, with a
    // cosine near 0.707, falls outside.
    Gun->AimConeCos = 0.9f;
  }
  // Hands back the stored entry, not the local copy, so a case can alter one field in the same
  // statement. The reference points into the array, which a later Queue may reallocate, so it must
  // be used before the next enemy is added.
  FTankTargetInfo& Queue(AzulPawn* Enemy) {
    FTankTargetInfo Info{};
    Info.Pawn = Enemy;
    Info.LastKnownLocation = ((AActor*)Enemy)->Location;
    Info.LastContactTime = 10.f;
    Gun->TargetQueue.AddItem(Info);
    return Gun->TargetQueue(Gun->TargetQueue.Num() - 1);
  }
};

// Arrange runs on a fresh gun before the ranking. Priorities is compared after it, and its length
// is also the expected queue length, which is how a purged enemy shows.
struct FGunCase {
  const char* Name;
  std::function<void(TankGunControllerTest&)> Arrange;
  INT Best;
  std::vector<FLOAT> Priorities;
};

TEST_F(TankGunControllerTest, RankingTable) {
  const FGunCase Cases[] = {
      {"the nearer enemy ranks first; ties keep the earlier",
       [](TankGunControllerTest& T) {
         // The priorities are 1 - 4000 / 10000 = 0.6 and twice 1 - 2000 / 10000 = 0.8; the tie
         // goes to index 1, not 2.
         T.Queue(T.Soldier(nullptr, FVector(4000, 0, 0), 2));
         T.Queue(T.Soldier(nullptr, FVector(2000, 0, 0), 2));
         T.Queue(T.Soldier(nullptr, FVector(0, 2000, 0), 2));
       },
       1, {0.6f, 0.8f, 0.8f}},
      {"a lone enemy is dropped after LostContactTimeAlone however close",
       [](TankGunControllerTest& T) {
         // The contact age is 10 - 5 = 5 s, which equals the limit and already counts as lost. The
         // next case's age of 4.99 s is still within it.
         T.Gun->LostContactTimeAlone = 5.f;
         T.Queue(T.Soldier(nullptr, FVector(100, 0, 0), 2)).LastContactTime = 5.f;
       },
       -1, {0.f}},
      {"a lone enemy within LostContactTimeAlone stays",
       [](TankGunControllerTest& T) {
         T.Gun->LostContactTimeAlone = 5.f;
         T.Queue(T.Soldier(nullptr, FVector(100, 0, 0), 2)).LastContactTime = 5.01f;
       },
       0, {0.99f}},
      {"an enemy never in contact is ignored",
       [](TankGunControllerTest& T) {
         T.Queue(T.Soldier(nullptr, FVector(100, 0, 0), 2)).LastKnownLocation = FVector(0, 0, 0);
       },
       -1, {0.f}},
      {"a zero weight sum gives priority 0",
       [](TankGunControllerTest& T) {
         // The only term has no weight, so there is no weight sum to divide by. The enemy is still
         // chosen as index 0, unlike one out of contact: a priority of 0 does not exclude it.
         T.Gun->DistanceWeight = 0.f;
         T.Queue(T.Soldier(nullptr, FVector(1000, 0, 0), 2));
       },
       0, {0.f}},
      {"the weapon's rating counts",
       [](TankGunControllerTest& T) {
         T.Gun->DistanceWeight = 0.f;
         T.Gun->WeaponWeight = 1.f;
         AzulPawn* Enemy = T.Soldier(nullptr, FVector(1000, 0, 0), 2);
         AWeapon* Gun = (AWeapon*)T.Place(AWeapon::StaticClass(), nullptr, FVector(0, 0, 0), 1.f, 1.f, 0, 0);
         Gun->SetCollision(0, 0, 0);
         Gun->AIRating = 0.4f;
         ((APawn*)Enemy)->Weapon = Gun;
         T.Queue(Enemy);
       },
       0, {0.4f}},
      {"a held enemy has priority 0",
       [](TankGunControllerTest& T) { T.Queue(T.Soldier(nullptr, FVector(1000, 0, 0), 2)).HoldUntilTime = 11.f; }, 0,
       {0.f}},
      {"a dead enemy leaves the queue silently",
       [](TankGunControllerTest& T) {
         // The survivor has 1 - 1000 / 10000 = 0.9. The second enemy is nearer and would win with
         // 0.95, and it dies only after it was queued, so the ranking itself must remove it.
         T.Queue(T.Soldier(nullptr, FVector(1000, 0, 0), 2));
         AzulPawn* Dead = T.Soldier(nullptr, FVector(500, 0, 0), 2);
         T.Queue(Dead);
         ((APawn*)Dead)->HitPoints = 0;
       },
       0, {0.9f}},
  };
  for (const FGunCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    MakeGun();
    Gun->GunFlags |= ATankGunController::bPrioritizeRequested;
    C.Arrange(*this);
    Gun->PrioritizeTargets();
    EXPECT_EQ(Gun->BestTargetIndex, C.Best);
    EXPECT_EQ(Gun->GunFlags & ATankGunController::bPrioritizeRequested, 0u);
    EXPECT_EQ(Gun->LastPrioritizeTime, 10.f);
    // A wrong length must stop the test here, since the loop below indexes the queue by the
    // expected count.
    ASSERT_EQ(Gun->TargetQueue.Num(), (INT)C.Priorities.size());
    for (size_t i = 0; i < C.Priorities.size(); i++)
      EXPECT_NEAR(Gun->TargetQueue((INT)i).Priority, C.Priorities[i], 0.0001f) << i;
  }
}

TEST_F(TankGunControllerTest, APlayerIgnoredByTheAIGetsZeroAndKeepsItsStoredValues) {
  MakeGun();
  AzulPawn* Player = Soldier(nullptr, FVector(1000, 0, 0), 2);
  AzulPlayerController* PC =
      (AzulPlayerController*)Place(AzulPlayerController::StaticClass(), nullptr, FVector(0, 0, 0), 1.f, 1.f, 0, 0);
  PC->SetCollision(0, 0, 0);
  PC->ControllerFlags |= AController::bIsPlayer;
  PC->zulPlayerFlags |= AzulPlayerController::bIgnoredByAI;
  PC->Pawn = Player;
  ((APawn*)Player)->Controller = PC;
  FTankTargetInfo& E = Queue(Player);
  // These are values the calculation would not produce, so a write to the entry would show: the
  // distance term is 0.9 and the weight sum would be 1.
  E.Priority = 0.5f;
  E.bOutOfContact = 0;
  E.WeightSum = 7.f;
  EXPECT_EQ(Gun->CalculateTargetPriority(Player, 0, 1000.f), 0.f);
  EXPECT_EQ(Gun->TargetQueue(0).Priority, 0.5f);
  EXPECT_EQ(Gun->TargetQueue(0).bOutOfContact, 0);
  EXPECT_EQ(Gun->TargetQueue(0).WeightSum, 7.f);
  EXPECT_EQ(Field<INT>(Gun, "Adjustments"), 0);
}

TEST_F(TankGunControllerTest, AdjustTargetPriorityHasTheLastWordOnTheRanking) {
  MakeGun("zulAIGunTest.AdjustingGunController");
  Field<FLOAT>(Gun, "Adjusted") = 0.25f;
  Queue(Soldier(nullptr, FVector(1000, 0, 0), 2));
  Queue(Soldier(nullptr, FVector(5000, 0, 0), 2));
  // Index -1 makes the function search the queue for the pawn. Without script the second enemy
  // would get 1 - 5000 / 10000 = 0.5.
  EXPECT_EQ(Gun->CalculateTargetPriority(Gun->TargetQueue(1).Pawn, -1, 1000.f), 0.25f) << "found by its pawn";
  Gun->PrioritizeTargets();
  EXPECT_EQ(Gun->BestTargetIndex, 0);
  EXPECT_EQ(Gun->TargetQueue(0).Priority, 0.25f);
  EXPECT_EQ(Gun->TargetQueue(1).Priority, 0.25f);
  EXPECT_NEAR(Gun->TargetQueue(0).WeightSum, 1.f, 0.0001f);
}

TEST_F(TankGunControllerTest, AStaleExposureIsRefreshedAndMarksHidingAndContact) {
  MakeGun();
  // The 10 s on the clock exceed this limit, so the first ranking asks script for both exposures.
  Gun->ExposureRefreshTime = 1.f;
  Field<FLOAT>(Gun, "ExposureToMe") = 0.05f;
  Field<FLOAT>(Gun, "ExposureTo") = 0.5f;
  Field<FVector>(Gun, "GunDirection") = FVector(1, 0, 0);
  AzulPawn* Enemy = Soldier(nullptr, FVector(1000, 0, 0), 2);
  Queue(Enemy);
  Gun->PrioritizeTargets();
  const FTankTargetInfo& E = Gun->TargetQueue(0);
  EXPECT_EQ(E.Exposure, 0.05f);
  EXPECT_EQ(E.ExposureToTarget, 0.5f);
  EXPECT_EQ(E.bWasHidden, 1);
  EXPECT_EQ(E.HiddenLocation, FVector(1000, 0, 0));
  EXPECT_EQ(E.AimTerm, 1.f);
  EXPECT_EQ(Field<INT>(Gun, "Contacted"), 1);
  EXPECT_EQ(Field<INT>(Gun, "Adjustments"), 1);
  // Outside the gun's cone there is no aim term and no contact.
  Field<FVector>(Gun, "GunDirection") = FVector(0, 1, 0);
  // The clock has not moved, yet the aim term falls from 1 to 0, as the gun now points 90 degrees
  // away. The contact count stays at the 1 from the first pass.
  Gun->PrioritizeTargets();
  EXPECT_EQ(Gun->TargetQueue(0).AimTerm, 0.f);
  EXPECT_EQ(Field<INT>(Gun, "Contacted"), 1);
}

TEST_F(TankGunControllerTest, TheAimingConeAndTheQueueLookUp) {
  MakeGun();
  AzulPawn* Ahead = Soldier(nullptr, FVector(1000, 0, 0), 2);
  AzulPawn* Aside = Soldier(nullptr, FVector(1000, 1000, 0), 2);
  EXPECT_EQ(Gun->TankGunControllerSeePawn(FRotator(0, 0, 0), Ahead), 1);
  // The direction to (1000, 1000) is 45 degrees off, a cosine of about 0.707, below 0.9. A yaw of
  // 8192 out of 65536 is exactly 45 degrees and brings the same pawn into the cone.
  EXPECT_EQ(Gun->TankGunControllerSeePawn(FRotator(0, 0, 0), Aside), 0);
  EXPECT_EQ(Gun->TankGunControllerSeePawn(FRotator(0, 8192, 0), Aside), 1);
  EXPECT_EQ(Gun->TankGunControllerSeePawn(FRotator(0, 0, 0), nullptr), 0);
  Queue(Ahead);
  EXPECT_EQ(Gun->FindTargetInQueue(Ahead), 0);
  EXPECT_EQ(Gun->FindTargetInQueue(Aside), -1);
  EXPECT_EQ(Gun->FindTargetInQueue(nullptr), -1);
  // Without a pawn the gun sees nothing, and without a tank controller the closest distance falls
  // back to 10000000 and the priority to 0.
  Gun->Pawn = nullptr;
  EXPECT_EQ(Gun->TankGunControllerSeePawn(FRotator(0, 0, 0), Ahead), 0);
  Gun->TankController = nullptr;
  EXPECT_EQ(Gun->FindClosestTargetDistance(), 10000000.0f);
  EXPECT_EQ(Gun->CalculateTargetPriority(Ahead, 0, 0.f), 0.f);
}

}  // namespace
