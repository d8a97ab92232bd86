// The firing controller's aim: which shots become purposeful misses, which
// are flagged harmless, and what the mind and the target hear, case by case.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Core/Object/Class.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Inventory.h"
#include "Tests/zulAI/zulAITestFixture.h"
#include "zulAI/AIControllerClasses.h"
#include "zulAI/Mind.h"
#include "zulBase/AIUnits.h"
#include "zulBase/zulPawn.h"

namespace {

// Native 161 is AddEqual_IntInt.
const char* const kFiringDeclarations = R"(
package zulAIFiringTest
class FiringController extends zulAI.FiringControllerInfantry
  var int Misses
  var int MissDataSeen
  var struct(Rotator) MissRotation
  var bool bMissAssaulter
  event DoPurposefulMiss
    code
      native 161
      instance Misses
      intone
      endparms
      let
      instance MissDataSeen
      local MissData
      let
      local MissData
      intconst 77
      return
      instance MissRotation
    end
  event MissShotAgainstAssaulter
    code
      return
      instance bMissAssaulter
    end

class FiringSoldier extends zulAITest.TestSoldier
  var int ShotAt
  var bool bWarned
  var object Shooter
  var bool bSameTeam
  event IShotAtYou
    code
      native 161
      instance ShotAt
      intone
      endparms
      letbool
      instance bWarned
      local bWarningShot
      let
      instance Shooter
      local Shooter
      return
      nothing
    end
  event SameTeamAs
    code
      return
      instance bSameTeam
    end

class FiringMind extends zulAITest.TestMind
  var int Shooting
  var bool bFlanked
  event NotifyPawnIsShooting
    code
      native 161
      instance Shooting
      intone
      endparms
      return
      nothing
    end
  event IsBeingFlankedByAssaulter
    code
      return
      instance bFlanked
    end
)";

// Differs from the rotations the tests pass in and from a straight aim along +X, so getting it
// back shows that the script's DoPurposefulMiss supplied the result.
const FRotator kMissRotation(100, 200, 0);
const FVector kFireStart(15.f, 0.f, 0.f);

// Runs AdjustAimNew against script subclasses that record what they are told. The controller's
// DoPurposefulMiss counts calls, stores the MissData it gets, writes 77 back and returns
// MissRotation; the soldier and the mind count their notifications. Fresh builds a new shooter,
// target, mind, weapon and controller, so these counters start at zero for each case. It must run
// before a case changes anything, since it replaces the actors the fixture's pointers refer to.
class FiringAimTest : public FzulAITest {
public:
  AzulPawn* Shooter = nullptr;
  AzulPawn* Target = nullptr;
  AMind* Mind = nullptr;
  AWeapon* Weapon = nullptr;
  AWeaponFire* Mode = nullptr;
  AFiringControllerBase* Controller = nullptr;
  // Soldiers of the current case, kept so that Fresh can take them out of the next one's traces.
  std::vector<AActor*> Placed;

  // The script package has to be composed before Fresh runs, because Class looks its classes up by
  // name.
  void SetUp() override {
    FzulAITest::SetUp();
    ASSERT_NE(ComposeScriptPackage("zulAIFiringTest", kFiringDeclarations), nullptr) << Warn.All();
    SetTime(10.f);
  }
  UClass* Class(const char* Name) {
    return (UClass*)UObject::StaticFindObject(UClass::StaticClass(), nullptr, Name);
  }
  // The eye height of 30 is the rise the head-aim test expects. A soldier placed any other way
  // would not be in Placed and would keep blocking later cases.
  AzulPawn* FiringSoldier(const FVector& Location, BYTE Team) {
    AzulPawn* Pawn = PlacePawn(nullptr, Location, Class("zulAIFiringTest.FiringSoldier"));
    Pawn->TeamIndex = Team;
    Pawn->EyeHeight = 30.f;
    Placed.push_back(Pawn);
    return Pawn;
  }
  // A shooter at the origin aiming along +X at an enemy 1000 units away in
  // clear view; every miss rule off.
  void Fresh() {
    // The last case's soldiers leave the line of fire.
    for (AActor* Old : Placed)
      Old->SetCollision(0, 0, 0);
    // The old soldiers are not destroyed; they stay where they were, without collision.
    Placed.clear();
    Shooter = FiringSoldier(FVector(0, 0, 0), 1);
    Target = FiringSoldier(FVector(1000, 0, 0), 2);
    Mind = MindFor(Shooter, Class("zulAIFiringTest.FiringMind"));
    // With the target 1000 away these values leave it inside MissBeyondDistance but past the
    // deadlock and warning minimums. A case then only has to set protection or the warning flag to
    // bring about a miss.
    Mind->MissBeyondDistance = 100000.f;
    Mind->DeadlockMinDistance = 400.f;
    Mind->WarningShotMinDistance = 500.f;
    FTargetInfo Entry{};
    Entry.Pawn = Target;
    Mind->InitTargetInfo(Entry);
    // Set after InitTargetInfo, so this location stands whatever that call writes.
    Entry.LastKnownLocation = ((AActor*)Target)->Location;
    // The queue holds a copy, so a case that wants another location has to change TargetQueue(0).
    Mind->TargetQueue.AddItem(Entry);
    Weapon = (AWeapon*)Place(AWeapon::StaticClass(), nullptr, FVector(0, 0, 0), 1.f, 1.f, 0, 0);
    // The weapon, its fire mode and the controller sit at the shooter's position, so they give up
    // collision to stay out of the traces.
    Weapon->SetCollision(0, 0, 0);
    Mode = (AWeaponFire*)Place(AWeaponFire::StaticClass(), nullptr, FVector(0, 0, 0), 1.f, 1.f, 0, 0);
    Mode->SetCollision(0, 0, 0);
    // The harmless flag is read from this mode, so the weapon must fire through it.
    Weapon->FireModes[0] = Mode;
    Controller = (AFiringControllerBase*)Place(Class("zulAIFiringTest.FiringController"), nullptr, FVector(0, 0, 0),
                                               1.f, 1.f, 0, 0);
    Controller->SetCollision(0, 0, 0);
    Controller->ShooterPawn = Shooter;
    Controller->TargetPawn = Target;
    Controller->FiringWeapon = Weapon;
    Controller->Mind = Mind;
    Controller->SeeLocation = ((AActor*)Target)->Location;
    Controller->TargetLocation = ((AActor*)Target)->Location;
    Field<FRotator>(Controller, "MissRotation") = kMissRotation;
    // The level info is shared by the cases and one of them sets this flag, so it is cleared each
    // time.
    Info->LevelFlags &= ~ALevelInfo::bScaleLongRangeError;
  }
  INT Misses() { return Field<INT>(Controller, "Misses"); }
  UBOOL Harmless() { return (Mode->FireFlags & AWeaponFire::bNextShotHarmless) != 0; }
};

// A miss, the harmless flag and the warning are separate outcomes: a protected target can bring
// the flag with or without a miss.
struct FAimCase {
  const char* Name;
  std::function<void(FiringAimTest&)> Arrange;
  bool bMiss;
  bool bHarmless;
  bool bWarning;
};

TEST_F(FiringAimTest, MissRulesTable) {
  const FAimCase Cases[] = {
      {"a clear shot at an unprotected enemy hits", [](FiringAimTest&) {}, false, false, false},
      {"a teammate in the line of fire gives a purposeful miss",
       [](FiringAimTest& T) { T.SetBool(T.FiringSoldier(FVector(500, 0, 0), 1), "bSameTeam", 1); }, true,
       false, false},
      {"another enemy in the line, unprotected, does not",
       [](FiringAimTest& T) { T.FiringSoldier(FVector(500, 0, 0), 2); }, false, false, false},
      {"another enemy in the line, protected beyond the deadlock distance, does",
       [](FiringAimTest& T) { T.SetBool(T.FiringSoldier(FVector(500, 0, 0), 2), "bCovered", 1); }, true,
       false, false},
      {"another enemy in the line, protected but nearer than the deadlock distance, does not",
       [](FiringAimTest& T) {
         // The enemy in the line stands at 500. The fixture's 400 puts it beyond the deadlock
         // distance, as in the case above; 600 puts it within.
         T.Mind->DeadlockMinDistance = 600.f;
         T.SetBool(T.FiringSoldier(FVector(500, 0, 0), 2), "bCovered", 1);
       },
       false, false, false},
      {"suppressive fire skips every miss test and is harmless",
       [](FiringAimTest& T) {
         // A nonzero SuppressLocation makes this suppressive fire. The teammate, the protection
         // and the warning flag would each call for a miss otherwise.
         T.Controller->SuppressLocation = FVector(1000, 0, 0);
         T.SetBool(T.FiringSoldier(FVector(500, 0, 0), 1), "bSameTeam", 1);
         T.SetBool(T.Target, "bCovered", 1);
         T.Target->zulPawnFlags |= AzulPawn::bWarningShots;
       },
       false, true, false},
      {"a protected target in clear view gets a purposeful miss and the harmless flag",
       [](FiringAimTest& T) { T.SetBool(T.Target, "bCovered", 1); }, true, true, false},
      {"a target protected by its own rule likewise",
       [](FiringAimTest& T) { T.MindFor(T.Target)->DeadlockProtectionFlag.Value = 1; },
       true, true, false},
      {"a protected target the trace does not reach squarely gets only the flag",
       [](FiringAimTest& T) {
         T.SetBool(T.Target, "bCovered", 1);
         // The last known location is 300 to the side of the real target, so a shot toward it does
         // not meet the target head on. No purposeful miss is needed, but the harmless flag is
         // still set.
         T.Controller->SeeLocation = FVector(0, 0, 0);
         T.Mind->TargetQueue(0).LastKnownLocation = FVector(1000, 300, 0);
       },
       false, true, false},
      {"a protected target nearer than the deadlock distance is hit",
       [](FiringAimTest& T) {
         T.SetBool(T.Target, "bCovered", 1);
         T.Mind->DeadlockMinDistance = 1500.f;
       },
       false, false, false},
      {"a due warning shot is a purposeful miss reported as a warning",
       [](FiringAimTest& T) { T.Target->zulPawnFlags |= AzulPawn::bWarningShots; }, true, false, true},
      {"no warning shot within the warning distance",
       [](FiringAimTest& T) {
         T.Target->zulPawnFlags |= AzulPawn::bWarningShots;
         // The target is exactly 1000 away, so a warning shot needs a distance greater than the
         // minimum, not equal to it.
         T.Mind->WarningShotMinDistance = 1000.f;
       },
       false, false, false},
      {"a target vulnerable only in range, beyond it, is missed",
       [](FiringAimTest& T) {
         T.Target->zulPawnAIFlags |= AzulPawn::bVulnerableOnlyInRange;
         // The 999 here and the 1000 below fix how range is measured: between the two pawns it is
         // 1000. From the fire start it would be 985, and this target would count as within range.
         T.Target->VulnerableRange = 999.f;
       },
       true, false, false},
      {"a target vulnerable only in range, within it, is hit",
       [](FiringAimTest& T) {
         T.Target->zulPawnAIFlags |= AzulPawn::bVulnerableOnlyInRange;
         T.Target->VulnerableRange = 1000.f;
       },
       false, false, false},
      {"an outflanking assaulter is missed when script says so",
       [](FiringAimTest& T) {
         // Both answers are needed: the mind reports the flanking and the controller's script
         // agrees to the miss. The next case drops the second and the shot hits.
         T.SetBool(T.Mind, "bFlanked", 1);
         T.SetBool(T.Controller, "bMissAssaulter", 1);
       },
       true, false, false},
      {"an outflanking assaulter is hit when script does not say so",
       [](FiringAimTest& T) { T.SetBool(T.Mind, "bFlanked", 1); }, false, false, false},
      {"without long-range scaling a target at exactly MissBeyondDistance is missed",
       [](FiringAimTest& T) { T.Mind->MissBeyondDistance = 1000.f; }, true, false, false},
      {"with long-range scaling it is not",
       [](FiringAimTest& T) {
         // The same exact distance that is missed without the level flag, so the flag alone makes
         // the difference.
         T.Mind->MissBeyondDistance = 1000.f;
         T.Info->LevelFlags |= ALevelInfo::bScaleLongRangeError;
       },
       false, false, false},
  };
  for (const FAimCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Fresh();
    C.Arrange(*this);
    // Passed by reference through script: 5 must arrive there and 77 must come back. On a hit it
    // stays 5, because DoPurposefulMiss is not called.
    INT MissData = 5;
    // A yaw of 16384 is a quarter turn, away from the target on +X, so a rotation returned
    // unchanged would be noticed.
    const FRotator In(0, 16384, 0);
    const FRotator Out = Controller->AdjustAimNew(kFireStart, In, MissData);
    EXPECT_EQ(Misses(), C.bMiss ? 1 : 0);
    EXPECT_EQ(Harmless() != 0, C.bHarmless);
    // The target hears of the shot exactly once whether it is hit, missed or warned; only bWarned
    // tells the cases apart.
    EXPECT_EQ(Field<INT>(Target, "ShotAt"), 1);
    EXPECT_EQ(GetBool(Target, "bWarned") != 0, C.bWarning);
    EXPECT_EQ(Field<UObject*>(Target, "Shooter"), Shooter);
    EXPECT_EQ(Field<INT>(Mind, "Shooting"), 1);
    if (C.bMiss) {
      EXPECT_EQ(Out, kMissRotation);
      EXPECT_EQ(Field<INT>(Controller, "MissDataSeen"), 5) << "MissData reaches script";
      EXPECT_EQ(MissData, 77) << "and comes back";
    } else {
      EXPECT_EQ(MissData, 5);
      EXPECT_NE(Out, In) << "the shot is aimed at the enemy";
    }
  }
}

TEST_F(FiringAimTest, AClearShotAimsAtTheEnemyOrItsHead) {
  Fresh();
  INT MissData = 0;
  FVector Aim = Controller->AdjustAimNew(kFireStart, FRotator(0, 0, 0), MissData).Vector();
  EXPECT_NEAR(Aim.X, 1.f, 0.001f);
  EXPECT_NEAR(Aim.Z, 0.f, 0.001f);
  Controller->AimAtHead = 1;
  Aim = Controller->AdjustAimNew(kFireStart, FRotator(0, 0, 0), MissData).Vector();
  // The shot starts at X = 15, so the head is 985 ahead and 30 up. Dividing Z by X gives the slope
  // whatever the length of the vector.
  EXPECT_NEAR(Aim.Z / Aim.X, 30.f / 985.f, 0.001f);
}

// Each case breaks one link and must get its rotation and MissData back untouched. Notifications
// depend only on their receiver: without a mind NotifyPawnIsShooting is not counted, without a
// target IShotAtYou is not, and holding fire stops neither.
TEST_F(FiringAimTest, AnyMissingLinkReturnsTheRotationWithTheNotificationsThatHaveAReceiver) {
  struct FCase {
    const char* Name;
    std::function<void(FiringAimTest&)> Unlink;
    INT Shooting;
    INT ShotAt;
  };
  const FCase Cases[] = {
      {"hold fire", [](FiringAimTest& T) { T.Controller->FiringFlags |= AFiringControllerBase::bHoldFire; }, 1, 1},
      {"no shooter", [](FiringAimTest& T) { T.Controller->ShooterPawn = nullptr; }, 1, 1},
      {"no target", [](FiringAimTest& T) { T.Controller->TargetPawn = nullptr; }, 1, 0},
      {"no weapon", [](FiringAimTest& T) { T.Controller->FiringWeapon = nullptr; }, 1, 1},
      {"no mind", [](FiringAimTest& T) { T.Controller->Mind = nullptr; }, 0, 1},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Fresh();
    SetBool(Target, "bCovered", 1);  // would otherwise miss
    C.Unlink(*this);
    INT MissData = 5;
    const FRotator In(1, 2, 3);
    EXPECT_EQ(Controller->AdjustAimNew(kFireStart, In, MissData), In);
    EXPECT_EQ(MissData, 5);
    EXPECT_EQ(Misses(), 0);
    EXPECT_FALSE(Harmless());
    // Read through the fixture's own pointers, which stay valid after Unlink clears those of the
    // controller.
    EXPECT_EQ(Field<INT>(Mind, "Shooting"), C.Shooting);
    EXPECT_EQ(Field<INT>(Target, "ShotAt"), C.ShotAt);
    EXPECT_FALSE(GetBool(Target, "bWarned"));
  }
}

TEST_F(FiringAimTest, AdjustAimNewIsANativeOfTheBaseControllerForEveryFiringController) {
  for (const char* Name : {"zulAI.FiringControllerBase", "zulAI.FiringControllerInfantry", "zulAI.FiringControllerMG",
                           "zulAI.FiringControllerHalftrackMG"}) {
    SCOPED_TRACE(Name);
    UClass* C = Class(Name);
    ASSERT_NE(C, nullptr);
    // The lookup also searches parent classes, so a firing controller passes with the function it
    // inherits from the base.
    UFunction* Function = FindField<UFunction>(C, "AdjustAimNew");
    ASSERT_NE(Function, nullptr);
    EXPECT_TRUE(Function->FunctionFlags & FUNC_Native);
    // The flag only marks the function as native; a call also needs an entry point bound to it.
    EXPECT_NE(Function->NativeEntry, nullptr);
  }
}

}  // namespace
