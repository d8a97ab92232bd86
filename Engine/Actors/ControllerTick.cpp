// The tick steps of controllers and player controllers: a controller turns
// its pawn toward its focus, throttles its sight checks and watches a
// monitored pawn; a player controller reads its player's input, runs its
// player tick and fills the view of a remote player.
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Inventory.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Game/Level.h"

namespace {

// Seconds without being drawn after which an unseen pawn's controller skips.
constexpr FLOAT ControllerUnseenSkipSeconds = 5.f;
// A camera ticks on only with this show flag.
constexpr DWORD SHOW_CameraTicks = 0x800;

// The next sight check of a controller comes after a random short while.
FLOAT SightCheckInterval(FLOAT Base) { return Base + 0.1f * appFrand(); }

}  // namespace

SCRIPT_EVENT_NO_PARMS(AController, MonitoredPawnAlert, 0)
struct APlayerController_eventPlayerTick_Parms {
  FLOAT DeltaTime;
};
typedef APlayerController_eventPlayerTick_Parms APlayerController_eventServerPlayerTick_Parms;
BEGIN_SCRIPT_EVENT(APlayerController, PlayerTick, 0)
  SCRIPT_PARM(DeltaTime, 0)
END_SCRIPT_EVENT(APlayerController, PlayerTick)
BEGIN_SCRIPT_EVENT(APlayerController, ServerPlayerTick, 0)
  SCRIPT_PARM(DeltaTime, 0)
END_SCRIPT_EVENT(APlayerController, ServerPlayerTick)

void AController::eventMonitoredPawnAlert() { RaiseScriptEvent(this, ENGINE_MonitoredPawnAlert, nullptr); }


void APlayerController::eventPlayerTick(FLOAT DeltaSeconds) {
  APlayerController_eventPlayerTick_Parms Parms{DeltaSeconds};
  RaiseScriptEvent(this, ENGINE_PlayerTick, &Parms);
}

void APlayerController::eventServerPlayerTick(FLOAT DeltaSeconds) {
  APlayerController_eventServerPlayerTick_Parms Parms{DeltaSeconds};
  RaiseScriptEvent(this, ENGINE_ServerPlayerTick, &Parms);
}

// The controller.

UBOOL AController::Tick(FLOAT DeltaSeconds, INT TickType) {
  // The unseen rule applies to the pawn; a controller marked to skip unseen
  // always skips.
  const UBOOL bPawnUnseen = Pawn && (Pawn->ActorFlags & bSkipTickWhenUnseen) &&
                            (Pawn->PhysicsMode == PHYS_None || Pawn->PhysicsMode == PHYS_Rotating) &&
                            LevelTime() - Pawn->LastRenderedTime > ControllerUnseenSkipSeconds && LevelInfo &&
                            LevelInfo->NetworkMode == NM_Standalone;
  if ((ActorFlags & bSkipTickWhenUnseen) || TickType == LEVELTICK_ViewportsOnly || bPawnUnseen) {
    MarkTickedThisFrame();
    return 1;
  }
  MarkTickedThisFrame();
  if (LocalNetRole >= ROLE_SimulatedProxy)
    TickAuthoritative(DeltaSeconds);

  if (LocalNetRole == ROLE_Authority && TickType == LEVELTICK_All) {
    if (SightCheckTimer < 0.f) {
      if (IsProbing(ENGINE_EnemyNotVisible)) {
        CheckEnemyVisible();
        SightCheckTimer = SightCheckInterval(0.05f);
      } else {
        SightCheckTimer += SightCheckInterval(0.15f);
      }
    }
    SightCheckTimer -= DeltaSeconds;
    if (Pawn && !(Pawn->ActorFlags & bHidden) && !(Pawn->PawnTickFlags & APawn::bHiddenFromAI))
      ShowSelf();
  }

  if (Pawn) {
    if (Pawn->ActorFlags3 & bTurnToFocus)
      Pawn->rotateToward(FocusActor, FocusPoint);
    Rotation = Pawn->Rotation;
  }

  if (MonitoredPawn) {
    UBOOL bAlert = !Pawn || MonitoredPawn->IsPendingKill() || !MonitoredPawn->Controller;
    if (!bAlert) {
      const FLOAT DistSq = (Pawn->Location - MonitoredPawn->Location).SizeSquared();
      bAlert = DistSq > MonitorMaxDistanceSquared ||
               (MonitoredPawn->Location - MonitorStartLocation).SizeSquared() > 0.25f * MonitorMaxDistanceSquared ||
               (MonitoredPawn->Velocity.SizeSquared() > 0.6f * MonitoredPawn->GroundSpeed &&
                (MonitoredPawn->Velocity | (MonitorStartLocation - Pawn->Location)) > 0.f &&
                DistSq > 0.25f * MonitorMaxDistanceSquared);
    }
    if (bAlert)
      eventMonitoredPawnAlert();
  }
  return 1;
}

// The player controller.

UBOOL APlayerController::Tick(FLOAT DeltaSeconds, INT TickType) {
  MarkTickedThisFrame();
  TickTimeTotal += DeltaSeconds;
  FogBlendTimer += DeltaSeconds;
  GetViewTarget();

  if (PeerNetRole == ROLE_AutonomousProxy && !LocalPlayerController()) {
    // A remote player: fill in what its view shows.
    APawn* Viewed = Cast<APawn>(ViewTarget);
    if (Viewed && Viewed != Pawn) {
      AController* ViewedController = Viewed->Controller;
      RemoteViewRotation = ViewedController && (ViewedController->ControllerTickFlags & bUseOwnRotationForView)
                               ? ViewedController->Rotation
                               : Viewed->Rotation;
      RemoteEyeHeight = Viewed->EyeHeight;
      if (Viewed->Weapon)
        RemoteWeaponOffset = Viewed->Weapon->ViewOffset;
    }
    if (LocalNetRole == ROLE_Authority)
      eventServerPlayerTick(DeltaSeconds);
    ProcessState(DeltaSeconds);
    UpdateTimers(DeltaSeconds);
  } else if (LocalNetRole >= ROLE_SimulatedProxy) {
    if (Cast<ACamera>(this) && !(ShowFlags & SHOW_CameraTicks))
      return 1;
    if (Player) {
      if (!PlayerInput)
        eventInitInputSystem();
      if (PlayerInput) {
        Player->ReadInput(DeltaSeconds);
        eventPlayerTick(DeltaSeconds);
        Player->ReadInput(-1.f);
      }
    }
    if (LocalNetRole == ROLE_Authority)
      eventServerPlayerTick(DeltaSeconds);
    ProcessState(DeltaSeconds);
    UpdateTimers(DeltaSeconds);
    if (ActorFlags & bDestroyed)
      return 1;
    if (PhysicsMode != PHYS_None && LocalNetRole != ROLE_AutonomousProxy)
      performPhysics(DeltaSeconds);
  }

  if (LocalNetRole == ROLE_Authority && TickType == LEVELTICK_All) {
    if (SightCheckTimer < 0.f)
      SightCheckTimer += 0.2f;
    SightCheckTimer -= DeltaSeconds;
    if (Pawn && !(Pawn->ActorFlags & bHidden))
      ShowSelf();
  }
  return 1;
}
