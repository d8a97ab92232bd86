// The player controller's view target, its answers to the steering's ledge
// questions and the level's list of player controllers.
#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineNames.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/LinkChain.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Game/Level.h"

struct APlayerController_execSetViewTarget_Parms {
  AActor* NewViewTarget;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(APlayerController, SetViewTarget, -1, 0)
  SCRIPT_PARM(NewViewTarget, 0)
END_SCRIPT_NATIVE_FUNCTION(APlayerController, SetViewTarget, -1)
SCRIPT_NATIVE_FUNCTION_NO_PARMS(APlayerController, AddPlayerController, -1, 0)
SCRIPT_NATIVE_FUNCTION_NO_PARMS(APlayerController, RemovePlayerController, -1, 0)

BEGIN_SCRIPT_EVENT(APlayerController, ClientSetViewTarget, 0)
  SCRIPT_PARM(A, 0)
END_SCRIPT_EVENT(APlayerController, ClientSetViewTarget)

void APlayerController::eventClientSetViewTarget(AActor* A) {
  APlayerController_eventClientSetViewTarget_Parms Parms{A};
  RaiseScriptEvent(this, ENGINE_ClientSetViewTarget, &Parms);
}

// Following another controller: its pawn (itself once the pawn is
// destroyed), else what it views, else itself; a remote client is told of a
// change. Otherwise a missing target falls back to the own live pawn, then
// to the controller.
AActor* APlayerController::GetViewTarget() {
  if (RealViewTarget) {
    AActor* Old = ViewTarget;
    if (APawn* RealPawn = RealViewTarget->Pawn) {
      ViewTarget = (RealPawn->ActorFlags & bDestroyed) ? (AActor*)RealViewTarget : (AActor*)RealPawn;
    } else if (RealViewTarget->IsAPlayerController() && ((APlayerController*)RealViewTarget)->ViewTarget) {
      ViewTarget = ((APlayerController*)RealViewTarget)->ViewTarget;
    } else if (!ViewTarget) {
      ViewTarget = RealViewTarget;
    }
    if (ViewTarget != Old && !LocalPlayerController())
      eventClientSetViewTarget(ViewTarget);
  } else if (!ViewTarget) {
    if (Pawn && !(Pawn->ActorFlags & bDestroyed) && !(Pawn->ActorFlags2 & bBeingDestroyed))
      ViewTarget = Pawn;
    else
      ViewTarget = this;
  }
  return ViewTarget;
}

void APlayerController::SetViewTarget(AActor* NewViewTarget) {
  ViewTarget = NewViewTarget;
  RealViewTarget = NewViewTarget == this ? nullptr : Cast<AController>(NewViewTarget);
  GetViewTarget();
  if (ViewTarget == this)
    RealViewTarget = nullptr;
}

void APlayerController::execSetViewTarget(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(AActor, NewViewTarget);
  P_FINISH;
  SetViewTarget(NewViewTarget);
}
IMPLEMENT_FUNCTION(APlayerController, -1, execSetViewTarget)

// A player checks ledges only while crouched or walking carefully.
UBOOL APlayerController::WantsLedgeCheck() {
  return Pawn && (Pawn->PawnFlags & (APawn::bCrouched | APawn::bCarefulWalk));
}

void APlayerController::execAddPlayerController(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  if (ALevelInfo* Info = LevelInfo)
    LinkAtHead(Info->FirstPlayerController, (APlayerController*)this, &APlayerController::NextPlayerController);
}
IMPLEMENT_FUNCTION(APlayerController, -1, execAddPlayerController)

void APlayerController::execRemovePlayerController(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  if (ALevelInfo* Info = LevelInfo)
    Unlink(Info->FirstPlayerController, (APlayerController*)this, &APlayerController::NextPlayerController);
}
IMPLEMENT_FUNCTION(APlayerController, -1, execRemovePlayerController)
