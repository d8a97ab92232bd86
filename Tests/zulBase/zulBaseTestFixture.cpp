/*
 * Builds the level, packages and script answers that the zulBase tests run on. SetUp works in a
 * fixed order: the native lookups are entered before zulBase is loaded, because loading binds
 * natives through them, and zulTest is composed last, because its classes extend those of zulBase.
 * It then puts a scripted level info in place of the level's own, so that GetPawnList answers with
 * the fixture's pawn list. TestClass and PlacePawn rely on all of this having run.
 */
#include "Tests/zulBase/zulBaseTestFixture.h"

#include "Core/Object/Class.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Info.h"
#include "Engine/Game/Level.h"
#include "Tests/Support/EngineFixtures/EngineStart.h"
#include "zulBase/AISpeech.h"
#include "zulBase/CornerPoint.h"
#include "zulBase/zulWeapon.h"
#include "zulBase/zulBaseClasses.h"
#include "zulBase/zulPawn.h"
#include "zulBase/zulPawnList.h"
#include "zulBase/zulPlayerController.h"
#include "zulBase/zulSVehicle.h"

namespace {

// Script answers of the events the tests raise. Native 161 is
// AddEqual_IntInt.
const char* const kzulTestDeclarations = R"(
package zulTest
class TestLevelInfo extends Engine.LevelInfo
  var object(zulBase.zulPawnList) PawnList
  event GetPawnList
    code
      return
      instance PawnList
    end

class TestCamera extends zulBase.VeviraCamera
  var int Ticks
  event Tick
    code
      native 161
      instance Ticks
      intone
      endparms
      return
      nothing
    end
  event GetCamActorCentroid
    code
      return
      context
      local Actor
      contextskip Member 12
      instance Engine.Actor.Location
      Member:
    end
  state Deaf
    ignores Tick
  end

class TestDebugCamera extends zulBase.IAIDebugCamera
  var int Ticks
  event Tick
    code
      native 161
      instance Ticks
      intone
      endparms
      return
      nothing
    end
  state Deaf
    ignores Tick
  end

class TestPlayerInput extends Engine.PlayerInput
  var int Calls
  var float LastDelta
  event PlayerInput
    code
      native 161
      instance Calls
      intone
      endparms
      let
      instance LastDelta
      local DeltaTime
      return
      nothing
    end

class TestPawn extends zulBase.zulPawn
  var int Health
  event ModifiedPlayerViewOffset
    code
      return
      vectorconst 10 0 0
    end
  event GetDefaultHealth
    code
      return
      instance Health
    end
)";

}  // namespace

void FzulBaseTest::SetUp() {
  FEngineLevelTest::SetUp();
  RegisterzulBaseClasses();
  // Entered once per process, as the launcher enters them once per life.
  static const bool bLookups = [] {
    // Runs for the first test only; the list is process-wide, so later tests would enter the same
    // functions again.
    for (FNativeLookupFunc Find : GzulBaseNativeLookups)
      AddNativeLookup(Find);
    return true;
  }();
  (void)bLookups;
  FString Error;
  ASSERT_TRUE(WriteComposedTablePackage("zulBase", &Error)) << *Error;
  ResetOtherLoaders();
  ASSERT_NE(UObject::LoadPackage(nullptr, "zulBase", 0), nullptr) << Warn.All();
  ASSERT_NE(ComposeScriptPackage("zulTest", kzulTestDeclarations), nullptr);

  // The level's info answers GetPawnList.
  ALevelInfo* Scripted = (ALevelInfo*)Make(TestClass("TestLevelInfo"));
  // The info is itself an actor, so its own LevelInfo has to point back at itself.
  Scripted->LevelInfo = Scripted;
  Scripted->LevelFlags |= ALevelInfo::bActorsInitialized;
  Scripted->XLevel = Level;
  // Slot 0 of the actor list is the level info's place, and Info must name the same object.
  Level->Actors(0) = Scripted;
  Info = Scripted;
  PawnList = (AzulPawnList*)Place(AzulPawnList::StaticClass(), nullptr, FVector(0, 0, 0));
  PawnList->GermanClass = AzulPawn::StaticClass();
  // PawnList is declared only in script, so it is reached through its property.
  Field<UObject*>(Info, "PawnList") = PawnList;
}

UClass* FzulBaseTest::TestClass(const char* Name) {
  // A missing class fails the test but does not stop it, and the caller then gets null.
  UClass* Class = (UClass*)UObject::StaticFindObject(UClass::StaticClass(), nullptr, *FString::Printf("zulTest.%s", Name));
  EXPECT_NE(Class, nullptr) << Name << "\n" << Warn.All();
  return Class;
}

AzulPawn* FzulBaseTest::PlacePawn(const TCHAR* Name, const FVector& Location, UClass* Class) {
  // The cast is unchecked, so Class must derive from zulPawn.
  AzulPawn* Pawn = (AzulPawn*)Place(Class ? Class : AzulPawn::StaticClass(), Name, Location, 10.f, 40.f);
  Pawn->HitPoints = 100;
  return Pawn;
}
