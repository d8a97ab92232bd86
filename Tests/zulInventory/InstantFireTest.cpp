// Instant fire in a test level: misses, surfaces, water, soldiers and the
// aim assist, the skip-once flag and the shot counters; the infantry
// weapon's lag behind a fast turn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Object/Class.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Inventory.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Tests/Support/Engine/EngineTestDoubles.h"
#include "Tests/Support/EngineFixtures/SkeletalTestMeshes.h"
#include "Tests/zulBase/zulBaseTestFixture.h"
#include "zulInventory/InstantFire.h"
#include "zulInventory/WeaponKinds.h"
#include "zulInventory/zulInventoryClasses.h"

// A third-person model that keeps what each shot showed.
class AzulTestAttachment : public AWeaponAttachment {
  DECLARE_CLASS(AzulTestAttachment, AWeaponAttachment, 0, "zulInventoryTest")

public:
  // Static, so the hits of every instance land in one list in the order they are shown; it
  // outlives a test, and SetUp has to clear it.
  static std::vector<AWeaponAttachment_eventUpdateHit_Parms> Hits;
  virtual ~AzulTestAttachment() { ConditionalDestroy(); }
  // The layout of Parms depends on the function, so the cast comes after the name has matched. The
  // struct is copied because Parms belongs to the caller. The base version is not called, so the
  // event goes no further than this list.
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override {
    if (Function->GetFName() == FName("UpdateHit"))
      Hits.push_back(*(AWeaponAttachment_eventUpdateHit_Parms*)Parms);
  }
};
IMPLEMENT_CLASS(AzulTestAttachment)
std::vector<AWeaponAttachment_eventUpdateHit_Parms> AzulTestAttachment::Hits;

// A soldier that keeps the damage it takes.
class AzulTestSoldier : public APawn {
  DECLARE_CLASS(AzulTestSoldier, APawn, 0, "zulInventoryTest")

public:
  // All soldiers share this list, so each entry carries the soldier that was hurt beside the
  // parameters of its damage.
  static std::vector<std::pair<AActor*, AActor_eventTakeDamage_Parms>> Damage;
  virtual ~AzulTestSoldier() { ConditionalDestroy(); }
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override {
    if (Function->GetFName() == FName("TakeDamage"))
      Damage.push_back({this, *(AActor_eventTakeDamage_Parms*)Parms});
  }
};
IMPLEMENT_CLASS(AzulTestSoldier)
std::vector<std::pair<AActor*, AActor_eventTakeDamage_Parms>> AzulTestSoldier::Damage;

// Water whose surface is its collision cylinder.
class AzulTestWater : public APhysicsVolume {
  DECLARE_CLASS(AzulTestWater, APhysicsVolume, 0, "zulInventoryTest")

public:
  virtual ~AzulTestWater() { ConditionalDestroy(); }
  // The qualified call goes past APhysicsVolume straight to the plain actor's primitive, so a
  // trace meets the radius and height given to Place instead of a brush.
  UPrimitive* GetPrimitive() override { return AActor::GetPrimitive(); }
};
IMPLEMENT_CLASS(AzulTestWater)

namespace {

// The geometry carries the tests: the shooter stands at the origin on team 1 and shots run along
// +X. Whatever stands on the axis can be hit directly; a target at (300, 300, 0) with a radius of
// 20 lies 280 units clear of the line and can take damage through the aim assist alone.
class InstantFireTest : public FzulBaseTest {
public:
  AInstantFire* Fire = nullptr;
  AzulWeapon* Weapon = nullptr;
  AzulTestSoldier* Shooter = nullptr;
  APlayerController* PC = nullptr;
  AzulTestAttachment* Attachment = nullptr;

  // The base fixture goes first because Level and Info are used below, and the classes are
  // registered before the first Make of a weapon. The static records are emptied before any shot,
  // so index 0 is this test's first hit.
  void SetUp() override {
    FzulBaseTest::SetUp();
    RegisterzulInventoryClasses();
    AzulTestAttachment::Hits.clear();
    AzulTestSoldier::Damage.clear();
    UTestImpactManager::Impacts = 0;
    Shooter = Soldier("Shooter", FVector(0.f, 0.f, 0.f), 1);
    PC = (APlayerController*)Make(APlayerController::StaticClass(), "Player");
    PC->ControllerFlags |= AController::bIsPlayer;
    Shooter->Controller = PC;
    Weapon = (AzulWeapon*)Make(AzulWeapon::StaticClass(), "Rifle");
    Attachment = (AzulTestAttachment*)Make(AzulTestAttachment::StaticClass(), "RifleModel");
    Attachment->LevelInfo = Info;
    Weapon->Attachment = Attachment;
    Fire = (AInstantFire*)Make(AInstantFire::StaticClass(), "RifleFire");
    Fire->XLevel = Level;
    Fire->LevelInfo = Info;
    Fire->Weapon = Weapon;
    Fire->ResponsiblePawn = Shooter;
    Fire->TraceRange = 1000.f;
    Fire->DamageScale = 1.f;
    Fire->Momentum = 2.f;
    // Equal minimum and maximum leave the damage range one value. Player and computer damage
    // differ (10 against 4), so the amount tells which pair was used.
    Fire->PlayerDamageMin = Fire->PlayerDamageMax = 10.f;
    Fire->AIDamageMin = Fire->AIDamageMax = 4.f;
  }
  AzulTestSoldier* Soldier(const TCHAR* Name, const FVector& Location, BYTE Team) {
    AzulTestSoldier* S = (AzulTestSoldier*)Place(AzulTestSoldier::StaticClass(), Name, Location, 20.f, 40.f);
    S->ActorFlags3 |= AActor::bTraceBlocking;
    S->TeamIndex = Team;
    return S;
  }
  // One shot from just ahead of the shooter along +X.
  void Shoot() {
    // DoTrace needs somewhere to write these, but the tests read the outcome from the recorded
    // events and counters. The start at X 30 lies 10 beyond the shooter's own radius of 20.
    FVector HitLocation, HitNormal;
    Fire->DoTrace(FVector(30.f, 0.f, 0.f), FRotator(0, 0, 0), HitLocation, HitNormal);
  }
  void Assist(APawn* Target, FLOAT Weight) {
    PC->AimAssistTarget = Target;
    PC->AimAssistStrength = Weight;
    // Taken from the point where Shoot starts its trace, not from the shooter's centre. For a
    // target at (300, 300, 0) that is the direction (270, 300, 0), about 48 degrees off the shot.
    PC->AimAssistRotation = (Target->Location - FVector(30.f, 0.f, 0.f)).Rotation();
  }
};

// A miss still reaches the attachment once, with a null actor and a zero location, and counts as
// fired but not as hit.
TEST_F(InstantFireTest, AMissWithoutATargetShowsNothingHitAndHurtsNobody) {
  Shoot();
  ASSERT_EQ(AzulTestAttachment::Hits.size(), 1u);
  EXPECT_EQ(AzulTestAttachment::Hits[0].HitActor, nullptr);
  EXPECT_EQ(AzulTestAttachment::Hits[0].HitLocation, FVector(0.f, 0.f, 0.f));
  EXPECT_EQ(AzulTestAttachment::Hits[0].bWater, 0u);
  EXPECT_TRUE(AzulTestSoldier::Damage.empty());
  EXPECT_EQ(Info->PlayerShotsFired, 1);
  EXPECT_EQ(Info->PlayerShotsHit, 0);
  EXPECT_FLOAT_EQ(Fire->MaxRange(), 1000.f);
}

// A strength of 0.8 turns the miss into a hit and 0.7 does not, so the limit lies between them.
TEST_F(InstantFireTest, AMissUnderAStrongAimAssistHitsTheTargetWhereAShortTraceMeetsIt) {
  AzulTestSoldier* Target = Soldier("Target", FVector(300.f, 300.f, 0.f), 2);
  Assist(Target, 0.8f);
  Shoot();
  ASSERT_EQ(AzulTestSoldier::Damage.size(), 1u);
  EXPECT_EQ(AzulTestSoldier::Damage[0].first, Target);
  const AActor_eventTakeDamage_Parms& D = AzulTestSoldier::Damage[0].second;
  EXPECT_EQ(D.Damage, 10);
  EXPECT_EQ(D.InstigatedBy, Shooter);
  // The push follows the shot, not the line to the target: direction (1, 0, 0) times the Momentum
  // of 2.
  EXPECT_EQ(D.Momentum, FVector(2.f, 0.f, 0.f));
  // On the target's surface toward the shooter, not at its centre.
  EXPECT_NEAR((D.HitLocation - Target->Location).Size2D(), 20.f, 1.f);
  EXPECT_LT(D.HitLocation.X, Target->Location.X);
  EXPECT_EQ(Info->PlayerShotsHit, 1);
  // A weak assist leaves the miss a miss.
  AzulTestSoldier::Damage.clear();
  Assist(Target, 0.7f);
  Shoot();
  EXPECT_TRUE(AzulTestSoldier::Damage.empty());
}

// The shot enters the water at X 100, the near side of a 50 unit radius around 150, and goes on to
// the diver, whose near side is at X 380. One trace thus gives two results: the model is shown the
// water, the damage goes to the diver.
TEST_F(InstantFireTest, AShotIntoWaterShowsTheWaterAndHurtsWhatIsBehindIt) {
  AzulTestWater* Water = (AzulTestWater*)Place(AzulTestWater::StaticClass(), "Pond", FVector(150.f, 0.f, 0.f), 50.f,
                                               50.f);
  Water->PhysicsVolumeFlags |= APhysicsVolume::bWaterVolume;
  Water->ActorFlags3 |= AActor::bTraceBlocking;
  AzulTestSoldier* Diver = Soldier("Diver", FVector(400.f, 0.f, 0.f), 2);
  Shoot();
  ASSERT_EQ(AzulTestAttachment::Hits.size(), 1u);
  EXPECT_EQ(AzulTestAttachment::Hits[0].HitActor, Water);
  EXPECT_EQ(AzulTestAttachment::Hits[0].bWater, SCRIPT_TRUE);
  EXPECT_EQ(AzulTestAttachment::Hits[0].HitMaterial, nullptr);
  ASSERT_EQ(AzulTestSoldier::Damage.size(), 1u);
  EXPECT_EQ(AzulTestSoldier::Damage[0].first, Diver);
}

TEST_F(InstantFireTest, TheAimAssistTakesTheHitUnlessASoldierOfItsTeamWasHit) {
  struct FCase {
    BYTE TeamInTheWay;
    bool bAssistTakesIt;
  } Cases[] = {{2, false}, {1, true}};
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.TeamInTheWay);
    AzulTestSoldier::Damage.clear();
    AzulTestSoldier* InTheWay = Soldier(C.TeamInTheWay == 1 ? "Friend" : "Comrade",
                                        FVector(200.f, 0.f, 0.f), C.TeamInTheWay);
    AzulTestSoldier* Target = Soldier(C.TeamInTheWay == 1 ? "Enemy" : "Other",
                                      FVector(300.f, 300.f, 0.f), 2);
    Assist(Target, 0.8f);
    Shoot();
    ASSERT_EQ(AzulTestSoldier::Damage.size(), 1u);
    EXPECT_EQ(AzulTestSoldier::Damage[0].first, C.bAssistTakesIt ? (AActor*)Target : (AActor*)InTheWay);
    // Both soldiers stay in the level after their case, so their collision is switched off;
    // otherwise the first case's soldier would still stand at X 200 in the second.
    InTheWay->SetCollision(0, 0, 0);
    Target->SetCollision(0, 0, 0);
  }
}

// The same shot is fired twice at a target on the axis, so the flag alone makes the difference
// between no damage and damage.
TEST_F(InstantFireTest, TheSkipOnceFlagSparesOneShotThenClears) {
  AzulTestSoldier* Target = Soldier("Target", FVector(200.f, 0.f, 0.f), 2);
  Fire->FireFlags |= AWeaponFire::bNextShotHarmless;
  Shoot();
  EXPECT_TRUE(AzulTestSoldier::Damage.empty());
  EXPECT_EQ(Fire->FireFlags & AWeaponFire::bNextShotHarmless, 0u);
  Shoot();
  ASSERT_EQ(AzulTestSoldier::Damage.size(), 1u);
  EXPECT_EQ(AzulTestSoldier::Damage[0].first, Target);
}

TEST_F(InstantFireTest, AWallHitMakesAnImpactThroughTheManagerOnlyWithoutAModel) {
  // A slab across the line of fire with its near face at X 300, inside the 1000 unit range. A hit
  // on level geometry is reported with the level info as its actor.
  Model->AddSolid(FBox(FVector(300.f, -500.f, -500.f), FVector(320.f, 500.f, 500.f)));
  UTestImpactManager* Manager = (UTestImpactManager*)Make(UTestImpactManager::StaticClass());
  Info->ImpactManager = Manager;
  Shoot();
  EXPECT_EQ(UTestImpactManager::Impacts, 0) << "the model shows its own impact";
  ASSERT_EQ(AzulTestAttachment::Hits.size(), 1u);
  EXPECT_EQ(AzulTestAttachment::Hits[0].HitActor, Info);
  Weapon->Attachment = nullptr;
  Shoot();
  ASSERT_EQ(UTestImpactManager::Impacts, 1);
  EXPECT_EQ(UTestImpactManager::LastImpact.HitActor, Info);
  EXPECT_EQ(UTestImpactManager::LastImpact.Instigator, Shooter);
  EXPECT_EQ(UTestImpactManager::LastImpact.Kind, 1);
  // The second shot had no model to record it, so this is still the first shot's hit; both shots
  // are identical, which makes it the reference for the impact.
  const FVector WallHit = AzulTestAttachment::Hits[0].HitLocation;
  EXPECT_EQ(AzulTestAttachment::Hits[0].HitNormal, FVector(-1.f, 0.f, 0.f));
  EXPECT_NEAR(UTestImpactManager::LastImpact.HitLocation.X, WallHit.X - 2.f, 1e-3f) << "2 units off the wall";
  // A full turn is 65536 units, so 32768 is half a turn: the direction of the wall's normal, -X.
  EXPECT_NEAR(UTestImpactManager::LastImpact.HitRotation.Yaw, 32768, 1) << "facing back along the shot";
}

TEST_F(InstantFireTest, UnderThePointerTheShotTakesThePointersDirectionAndANeverAimedPointerNone) {
  AzulTestSoldier* Target = Soldier("Target", FVector(200.f, 0.f, 0.f), 2);
  PC->AimDirection = FVector(0.f, 0.f, 0.f);
  Shoot();
  ASSERT_EQ(AzulTestSoldier::Damage.size(), 1u) << "along the rotation, not a shot of no length";
  // A pointer direction a hair off +X rounds to the same rotation and is used.
  AzulTestSoldier::Damage.clear();
  // The angle is about 0.00001 radians, or 0.1 rotation units, which rounds to a yaw of 0. A shot
  // rebuilt from the rotation would push along exactly +X, so the momentum below shows that the
  // vector itself was used.
  PC->AimDirection = FVector(1.f, 0.00001f, 0.f);
  Shoot();
  ASSERT_EQ(AzulTestSoldier::Damage.size(), 1u);
  EXPECT_EQ(AzulTestSoldier::Damage[0].first, Target);
  EXPECT_EQ(AzulTestSoldier::Damage[0].second.Momentum, PC->AimDirection * 2.f);
}

// Without a controller the shooter counts as a computer's, and the level flag picks the alternate
// damage. The numbers keep the choices apart: 7 x 1.5 = 10.5 gives 11, while the ordinary 4 would
// give 6 and the player's 10 would give 15.
TEST_F(InstantFireTest, AComputerShooterDealsItsOwnDamageAndCountsAsAmerican) {
  Shooter->Controller = nullptr;
  Soldier("Target", FVector(200.f, 0.f, 0.f), 2);
  Info->LevelFlags2 |= ALevelInfo::bAlternateDamage;
  Fire->AIAltDamageMin = Fire->AIAltDamageMax = 7.f;
  Fire->DamageScale = 1.5f;
  Shoot();
  ASSERT_EQ(AzulTestSoldier::Damage.size(), 1u);
  EXPECT_EQ(AzulTestSoldier::Damage[0].second.Damage, 11) << "ceil(7 x 1.5)";
  EXPECT_EQ(Info->AmericanShotsFired, 1);
  EXPECT_EQ(Info->AmericanShotsHit, 1);
  EXPECT_EQ(Info->PlayerShotsFired, 0);
}

TEST_F(InstantFireTest, AFastTurnLagsTheWeaponByAtMost2000ThenItSwingsBack) {
  AKettrowWeapon* Gun = (AKettrowWeapon*)Make(AKettrowWeapon::StaticClass(), "Carbine");
  Gun->LevelInfo = Info;
  Gun->ResponsiblePawn = Shooter;
  Gun->Mesh = MakeTestChainMesh(3, "CarbineMesh");
  Gun->LagBoneName = FName("B1");
  Gun->SwayBoneName = FName("B2");
  // The difference between desired and current yaw is the turn: 6000 - 3000 = 3000. Four times
  // that is 12000, far over the limit, so the target is held at 2000 with the opposite sign.
  PC->Rotation.Yaw = 3000;
  PC->DesiredRotation.Yaw = 6000;
  Gun->AdjustWeaponAngle(0);
  EXPECT_EQ(Gun->LagTarget.Yaw, -2000) << "4 x 3000 against the turn, held to 2000";
  // One update takes a small step toward the target instead of jumping to it: -15 of the -2000.
  EXPECT_EQ(Gun->LagOffset.Yaw, -15);
  USkeletalMeshInstance* Instance = (USkeletalMeshInstance*)Gun->Mesh->MeshGetInstance(Gun);
  ASSERT_NE(Instance, nullptr);
  ASSERT_EQ(Instance->BoneDirectors.Num(), 1);
  // The view stands still: the target is 0 and the offset steps back, never past it.
  PC->DesiredRotation.Yaw = PC->Rotation.Yaw;
  Gun->AdjustWeaponAngle(0);
  EXPECT_EQ(Gun->LagTarget.Yaw, 0);
  EXPECT_EQ(Gun->LagOffset.Yaw, 0);
  EXPECT_EQ(Gun->LastViewYaw, 3000);
}

TEST_F(InstantFireTest, ThroughTheSightsTheSwayEasesTowardItsTargetUnlessSwayIsOff) {
  AKettrowWeapon* Gun = (AKettrowWeapon*)Make(AKettrowWeapon::StaticClass(), "Scoped");
  Gun->LevelInfo = Info;
  Gun->ResponsiblePawn = Shooter;
  Gun->WeaponFlags |= AWeapon::bZoomed;
  Gun->SwayScale = 0.f;  // every new target is the centre
  Gun->SwayMaxAccel = 50.f;
  Gun->SwaySegmentTime = 1.f;
  Gun->LagOffset = FRotator(0, -100, 100);
  const FLOAT Now = Info->ElapsedTime;
  // The segment lasts 1 s and began 2 s ago, so it has run out and the first swaying update must
  // start a new one.
  Gun->SwaySegmentStart = Now - 2.f;
  // The last update was 1 s ago, yet the speed below changes by 50, not 500: the long gap counts
  // as 0.1 s.
  Gun->LastSwayUpdate = Now - 1.f;
  Gun->KettrowWeaponFlags = AKettrowWeapon::bNoSway;
  Gun->AdjustWeaponAngle(200);
  EXPECT_EQ(Gun->LagOffset, FRotator(0, -100, 100)) << "no sway";
  Gun->KettrowWeaponFlags = 0;
  Gun->AdjustWeaponAngle(200);
  // A new segment toward 0 at 100 a second; the speed may change by at most
  // 10 x 0.1 x 50 an update.
  EXPECT_FLOAT_EQ(Gun->SwayRollRate, -100.f);
  // The rate wanted is (0 - 100) / 1 s = -100, but from rest the speed gets halfway there in one
  // update.
  EXPECT_FLOAT_EQ(Gun->SwayRollSpeed, -50.f);
  EXPECT_EQ(Gun->LagOffset.Roll, 100) << "the segment has just begun";
  Info->ElapsedTime = Now + 0.1f;
  Gun->AdjustWeaponAngle(200);
  EXPECT_FLOAT_EQ(Gun->SwayRollSpeed, -100.f);
  // The second update adds the other 50 of speed, and 100 - 100 x 0.1 = 90. The yaw began at -100
  // and eases toward 0 from the other side, to -90.
  EXPECT_EQ(Gun->LagOffset.Roll, 90);
  EXPECT_EQ(Gun->LagOffset.Yaw, -90);
}

// A plain TEST, since the lookup by name needs no level or actors. A name is "int", the class,
// "exec" and the function; a class name ending in an underscore keeps it before "exec".
TEST(zulInventoryRegistration, EveryNativeIsFoundByItsName) {
  EXPECT_NE(FindzulInventoryAInstantFireNative("intAInstantFireexecDoTrace"), nullptr);
  EXPECT_NE(FindzulInventoryAKettrowWeaponNative("intAKettrowWeaponexecAdjustWeaponAngle"), nullptr);
  EXPECT_NE(FindzulInventoryAWeapDEMG42_Native("intAWeapDEMG42_execDrawTraceIcon"), nullptr);
}

}  // namespace
