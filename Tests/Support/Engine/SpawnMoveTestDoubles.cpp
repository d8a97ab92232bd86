/*
 * Turns each event on the three doubles into one line of text through LogEvent, then lets the
 * double answer or act. The line is in GCollisionLog, and GEventLogHook has run, before the double
 * does anything of its own. No event is passed on to the base class.
 */
#include "Tests/Support/Engine/SpawnMoveTestDoubles.h"

#include "Core/Object/Class.h"
#include "Core/Object/Package.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/EngineNames.h"
#include "Engine/Game/Level.h"
#include "Tests/Support/Engine/CollisionTestDoubles.h"

IMPLEMENT_CLASS(ATestEventActor)
BEGIN_SCRIPT_LAYOUT(ATestEventActor)
  SCRIPT_NATIVE(bRefuseEncroach)
END_SCRIPT_LAYOUT(ATestEventActor)
IMPLEMENT_CLASS(ATestEventPawn)
SCRIPT_LAYOUT_EMPTY(ATestEventPawn)
IMPLEMENT_CLASS(ATestEventController)
BEGIN_SCRIPT_LAYOUT(ATestEventController)
  SCRIPT_NATIVE(bTakeBump)
END_SCRIPT_LAYOUT(ATestEventController)

std::function<void(UObject* Self, const std::string& Line)> GEventLogHook;

void LogEvent(UObject* Self, UFunction* Function, void* Parms) {
  std::string Line = LogNameOf(Self) + "." + Function->GetName();
  // Brackets appear only when the function's first child is an object parameter, whose pointer is
  // then read from the start of Parms. A Bump of Box by Wall would read "Box.Bump(Wall)"; a first
  // child that is a local or a number adds nothing.
  UProperty* First = Cast<UProperty>(Function->FirstChild);
  if (Parms && First && (First->PropertyFlags & CPF_Parm) && First->IsA(UObjectProperty::StaticClass()))
    // Appended piece by piece: "(" + a moved string trips GCC 12's false
    // -Wrestrict warning at -O3.
    Line.append("(").append(LogNameOf(*(UObject**)Parms)).append(")");
  GCollisionLog.push_back(Line);
  if (GEventLogHook)
    GEventLogHook(Self, Line);
}

void ATestEventActor::ProcessEvent(UFunction* Function, void* Parms, void* Result) {
  LogEvent(this, Function, Parms);
  const FName Name = Function->GetFName();
  // An actor without a level skips the destruction even when the flag is set.
  if (Name == ENGINE_BeginPlay && bDestroyInBeginPlay && XLevel)
    XLevel->DestroyActor(this);
  else if (Name == ENGINE_EncroachingOn)
    ((AActor_eventEncroachingOn_Parms*)Parms)->ReturnValue = bRefuseEncroach ? 1 : 0;
}

void ATestEventPawn::ProcessEvent(UFunction* Function, void* Parms, void* Result) {
  LogEvent(this, Function, Parms);
}

void ATestEventController::ProcessEvent(UFunction* Function, void* Parms, void* Result) {
  LogEvent(this, Function, Parms);
  if (Function->GetFName() == ENGINE_NotifyBump)
    ((AController_eventNotifyBump_Parms*)Parms)->ReturnValue = bTakeBump ? 1 : 0;
}

