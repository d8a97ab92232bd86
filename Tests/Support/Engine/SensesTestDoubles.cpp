/*
 * Builds a level for sight, hearing and aim tests and records what happens in it through globals.
 * FSensesTest::SetUp puts a recording model into the level, after which PlacePawn, Possess and
 * WallAtX fill the scene. Line checks pass through the model on their way to the box room's own
 * check, while events on the pawn and controller end in GSensesEvents and then in the optional
 * GSensesHook, without reaching the base class.
 */
#include "Tests/Support/Engine/SensesTestDoubles.h"

#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/EngineClasses.h"
#include "Engine/Actors/EngineNames.h"
#include "Engine/Actors/Info.h"
#include "Engine/Game/Level.h"

std::vector<FVector> GTracedEnds;
std::vector<std::string> GSensesEvents;
std::function<void(UObject* Object, const std::string& Event)> GSensesHook;

IMPLEMENT_CLASS(UTestTraceRecordingModel)
SCRIPT_LAYOUT_EMPTY(UTestTraceRecordingModel)

UBOOL UTestTraceRecordingModel::LineCheck(FCheckResult& Result, AActor* Owner, const FVector& End,
                                          const FVector& Start, const FVector& Extent, DWORD ExtraNodeFlags,
                                          DWORD TraceFlags) {
  // Only checks made without an owner are recorded. One that passes an Owner gets the same box
  // room result but leaves GTracedEnds as it was.
  if (!Owner)
    GTracedEnds.push_back(End);
  return UTestBoxRoomModel::LineCheck(Result, Owner, End, Start, Extent, ExtraNodeFlags, TraceFlags);
}

IMPLEMENT_CLASS(ATestViewPawn)
SCRIPT_LAYOUT_EMPTY(ATestViewPawn)
FVector ATestViewPawn::OffsetAnswer(0, 0, 0);
FRotator ATestViewPawn::ViewRotationAnswer(0, 0, 0);
FVector ATestViewPawn::BobAnswer(0, 0, 0);
FVector ATestViewPawn::ShakeAnswer(0, 0, 0);

void ATestViewPawn::ProcessEvent(UFunction* Function, void* Parms, void* Result) {
  const FName Name = Function->GetFName();
  GSensesEvents.push_back(std::string(GetName()) + "." + Function->GetName());
  // The answer goes into ReturnValue inside the event's own parameter block, not through Result.
  // WeaponBob scales it: a BobAnswer of (0, 0, 2) with a BobDamping of 0.5 returns (0, 0, 1).
  // Events that match no name leave Parms untouched.
  if (Name == ENGINE_ModifiedPlayerViewOffset)
    ((APawn_eventModifiedPlayerViewOffset_Parms*)Parms)->ReturnValue = OffsetAnswer;
  else if (Name == ENGINE_GetViewRotation)
    ((APawn_eventGetViewRotation_Parms*)Parms)->ReturnValue = ViewRotationAnswer;
  else if (Name == ENGINE_WeaponBob)
    ((APawn_eventWeaponBob_Parms*)Parms)->ReturnValue = BobAnswer * ((APawn_eventWeaponBob_Parms*)Parms)->BobDamping;
  else if (Name == ENGINE_CameraShake)
    ((APawn_eventCameraShake_Parms*)Parms)->ReturnValue = ShakeAnswer;
  // The answer has already been copied by now, so a hook that changes one of the static answers
  // affects the next event, not this one.
  if (GSensesHook)
    GSensesHook(this, Function->GetName());
}

IMPLEMENT_CLASS(ATestSeeingController)
SCRIPT_LAYOUT_EMPTY(ATestSeeingController)

void ATestSeeingController::ProcessEvent(UFunction* Function, void* Parms, void* Result) {
  GSensesEvents.push_back(std::string(GetName()) + "." + Function->GetName());
  if (GSensesHook)
    GSensesHook(this, Function->GetName());
}

IMPLEMENT_CLASS(ATestAccurateWeapon)

BEGIN_SCRIPT_STRUCT(FTestAccuracyTable, "TestAccuracyTable")
  SCRIPT_PROPERTY(MinError, 0)
  SCRIPT_PROPERTY(MaxErrorCrouchedStill, 0)
  SCRIPT_PROPERTY(MaxErrorStill, 0)
  SCRIPT_PROPERTY(MaxErrorMoving, 0)
  SCRIPT_PROPERTY(ErrorScale, 0)
END_SCRIPT_STRUCT(FTestAccuracyTable)
SCRIPT_STRUCT_HOME(FTestAccuracyTable, ATestAccurateWeapon)

BEGIN_SCRIPT_STRUCT(FTestWeaponAccuracy, "TestWeaponAccuracy")
  SCRIPT_PROPERTY(SinglePlay, 0)
  SCRIPT_PROPERTY(NetworkPlay, 0)
END_SCRIPT_STRUCT(FTestWeaponAccuracy)
SCRIPT_STRUCT_HOME(FTestWeaponAccuracy, ATestAccurateWeapon)

BEGIN_SCRIPT_LAYOUT(ATestAccurateWeapon)
  SCRIPT_PROPERTY(Accuracy, 0)
  SCRIPT_PROPERTY(LastFatigue, 0)
END_SCRIPT_LAYOUT(ATestAccurateWeapon)

void FSensesTest::SetUp() {
  // The by-name natives of pawns and controllers bind as the packages load.
  static const INT Lookups[] = {AddNativeLookup(FindEngineAPawnNative), AddNativeLookup(FindEngineAControllerNative),
                                AddNativeLookup(FindEngineAPlayerControllerNative)};
  (void)Lookups;
  // The static table above is initialised on the first call only, so later tests arrive here
  // without adding the lookups again.
  FEngineLevelTest::SetUp();
  // The logs are globals that outlive a test, so each test starts by emptying them. GSensesHook
  // and the pawn's static answers are not touched here.
  GTracedEnds.clear();
  GSensesEvents.clear();
  Traces = (UTestTraceRecordingModel*)Make(UTestTraceRecordingModel::StaticClass());
  // Level->Model, Model and Traces now name one object, so a wall added through Traces is met by
  // checks made on the level's model.
  Level->Model = Traces;
  Model = Traces;
}

APawn* FSensesTest::PlacePawn(const TCHAR* Name, const FVector& Location, UClass* Class) {
  APawn* Pawn = (APawn*)Place(Class ? Class : APawn::StaticClass(), Name, Location, 20.f, 40.f);
  Pawn->HitPoints = 100;
  Pawn->SightRange = 10000.f;
  Pawn->ActorFlags3 |= AActor::bTraceBlocking;
  return Pawn;
}

AController* FSensesTest::Possess(UClass* Class, APawn* Pawn, const TCHAR* Name) {
  AController* Controller = (AController*)Make(Class, Name);
  Controller->XLevel = Level;
  Controller->LevelInfo = Info;
  Controller->Pawn = Pawn;
  if (Pawn) {
    Pawn->Controller = Controller;
    Controller->Location = Pawn->Location;
  }
  // The old head must be saved as the next link before it is replaced. Possessing with A and then
  // B leaves the list as B, A, followed by whatever was there before.
  Controller->NextController = Info->FirstController;
  Info->FirstController = Controller;
  return Controller;
}

void FSensesTest::WallAtX(FLOAT X, FLOAT Top) {
  // With X = 300 the slab runs from 290 to 310 and spans Y from -5000 to 5000. It starts at Z =
  // -1000, so a low Top makes a wall that a higher trace can pass over.
  Traces->AddSolid(FBox(FVector(X - 10.f, -5000.f, -1000.f), FVector(X + 10.f, 5000.f, Top)));
}
