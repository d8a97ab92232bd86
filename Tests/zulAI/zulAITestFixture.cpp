/*
 * Builds the level, classes and script package the AI tests run in, and places ready-linked actors
 * in it. SetUp must finish first, because the helpers look up their classes by name in the
 * composed zulAITest package. Soldiers are made before the minds and units that take them, and
 * those link themselves back into the pawn, so a mind can reach its squad through its soldier.
 * Script answers the AI's events from variables that a test sets, and SetTime places the level's
 * clock by hand.
 */
#include "Tests/zulAI/zulAITestFixture.h"

#include "Core/Object/Class.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Info.h"
#include "Engine/Game/Level.h"
#include "Tests/Support/EngineFixtures/EngineStart.h"
#include "zulAI/Mind.h"
#include "zulAI/UnitControllersAI.h"
#include "zulAI/zulAIClasses.h"
#include "zulBase/AIUnits.h"
#include "zulBase/zulPawn.h"

namespace {

// Native 161 is AddEqual_IntInt.
const char* const kzulAITestDeclarations = R"(
package zulAITest
class TestMind extends zulAI.Mind
  var int Removed
  var float RecoveryRate
  event NotifyTargetRemovedFromQueue
    code
      native 161
      instance Removed
      intone
      endparms
      return
      nothing
    end
  event GetFatigueRecoveryRate
    code
      return
      instance RecoveryRate
    end

class TestSoldier extends zulBase.zulPawn
  var bool bCovered
  var bool bAttackable
  var bool bFiringFromCover
  var object(Engine.ActorLite) CoverNode
  event IsCoveredFrom
    code
      let
      local CoverPoint
      instance CoverNode
      return
      instance bCovered
    end
  event CanBeAttackedBy
    code
      return
      instance bAttackable
    end
  event IsFiringFromCover
    code
      return
      instance bFiringFromCover
    end
  event GetDefaultHealth
    code
      return
      intconst 100
    end
  default bAttackable true
  default HitPoints 100

class TestUnitController extends zulAI.UnitControllerAIInfantry
  var int Surprised
  var object LastAttacker
  event MemberSurprisedByAttacker
    code
      native 161
      instance Surprised
      intone
      endparms
      let
      instance LastAttacker
      local Attacker
      return
      nothing
    end
)";

}  // namespace

// The order matters: classes and native lookups must be in place before zulAI loads, as loading
// binds the natives by name, and zulAI must be loaded before zulAITest, whose classes extend it.
void FzulAITest::SetUp() {
  FzulBaseTest::SetUp();
  RegisterzulAIClasses();
  // SetUp runs for each test, while a static initialiser runs once per process, so the lookups are
  // not added again for every test.
  static const bool bLookups = [] {
    for (FNativeLookupFunc Find : GzulAINativeLookups)
      AddNativeLookup(Find);
    return true;
  }();
  (void)bLookups;
  FString Error;
  ASSERT_TRUE(WriteComposedTablePackage("zulAI", &Error)) << *Error;
  ResetOtherLoaders();
  ASSERT_NE(UObject::LoadPackage(nullptr, "zulAI", 0), nullptr) << Warn.All();
  ASSERT_NE(ComposeScriptPackage("zulAITest", kzulAITestDeclarations), nullptr) << Warn.All();
}

AzulPawn* FzulAITest::Soldier(const TCHAR* Name, const FVector& Location, BYTE Team) {
  UClass* Class = (UClass*)UObject::StaticFindObject(UClass::StaticClass(), nullptr, "zulAITest.TestSoldier");
  EXPECT_NE(Class, nullptr);
  AzulPawn* Pawn = PlacePawn(Name, Location, Class);
  Pawn->TeamIndex = Team;
  Pawn->SightRange = 10000.f;
  Pawn->EyeHeight = 30.f;
  Pawn->LiveEyeHeight = 30.f;
  // The counter outlives a test, so two soldiers of one run do not share a PawnIndex, and none is
  // given 0.
  static INT NextIndex = 1;
  Pawn->PawnIndex = NextIndex++;
  return Pawn;
}

AMind* FzulAITest::MindFor(AzulPawn* Pawn, UClass* Class) {
  if (!Class)
    Class = (UClass*)UObject::StaticFindObject(UClass::StaticClass(), nullptr, "zulAITest.TestMind");
  AMind* Mind = (AMind*)Place(Class, nullptr, Pawn->Location, 1.f, 1.f, 0, 0);
  Mind->SetCollision(0, 0, 0);
  Mind->Pawn = Pawn;
  Mind->SoldierPawn = Pawn;
  Pawn->Controller = Mind;
  Mind->BestTargetIndex = -1;
  Mind->DistanceWeight = 1.f;
  Mind->DistanceScale = 10000.f;
  Mind->FarDistance = 5000.f;
  // The limits span the whole range of a dot product of unit vectors, from straight behind to
  // straight ahead.
  Mind->NoticeDotMin = -1.f;
  Mind->NoticeDotMax = 1.f;
  Mind->LostContactTime = Mind->LostContactTimeAlone = Mind->LostContactTimeShared = 1000.f;
  Mind->MovedAwayDistance = 100000.f;
  Mind->ExposureRefreshTime = 1000.f;
  Mind->VisibilityRange = 100.f;
  return Mind;
}

AUnit* FzulAITest::UnitOf(std::initializer_list<AzulPawn*> Members) {
  AUnit* Unit = (AUnit*)Place(AUnit::StaticClass(), nullptr, FVector(0, 0, 0), 1.f, 1.f, 0, 0);
  Unit->SetCollision(0, 0, 0);
  UClass* Class = (UClass*)UObject::StaticFindObject(UClass::StaticClass(), nullptr, "zulAITest.TestUnitController");
  AUnitController* Controller = (AUnitController*)Place(Class, nullptr, FVector(0, 0, 0), 1.f, 1.f, 0, 0);
  Controller->SetCollision(0, 0, 0);
  Controller->Unit = Unit;
  Unit->UnitController = Controller;
  for (AzulPawn* Member : Members) {
    // There is no bound check here: a unit has six member slots, so the list must not be longer.
    Unit->Members[Unit->MemberCount++] = Member;
    Member->Unit = Unit;
  }
  Unit->InitialMemberCount = (BYTE)Unit->MemberCount;
  return Unit;
}

void FzulAITest::SetTime(FLOAT Seconds) { Info->ElapsedTime = Seconds; }

namespace {

// A missing or non-bool property fails the test but does not stop it, so the callers must test the
// result for null.
UBoolProperty* BoolOf(UObject* Object, const char* Name) {
  UBoolProperty* Property = Cast<UBoolProperty>(FindField<UProperty>(Object->GetClass(), Name));
  EXPECT_NE(Property, nullptr) << Name;
  return Property;
}

}  // namespace

// Script bools share a 32-bit word, so only the bit in BitMask is changed and its neighbours are
// kept.
void FzulAITest::SetBool(UObject* Object, const char* Name, UBOOL bValue) {
  if (UBoolProperty* Property = BoolOf(Object, Name)) {
    DWORD& Word = *reinterpret_cast<DWORD*>(reinterpret_cast<BYTE*>(Object) + Property->Offset);
    Word = bValue ? (Word | Property->BitMask) : (Word & ~Property->BitMask);
  }
}

// The && turns the masked bit into 1 or 0, so the result can be compared with 1 whichever bit the
// bool has.
UBOOL FzulAITest::GetBool(UObject* Object, const char* Name) {
  UBoolProperty* Property = BoolOf(Object, Name);
  return Property && (*reinterpret_cast<DWORD*>(reinterpret_cast<BYTE*>(Object) + Property->Offset) & Property->BitMask);
}
