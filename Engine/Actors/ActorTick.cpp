// The actor's part of the level tick: the per-actor tick with its unseen
// skip, owner ordering and choice by network role, the authoritative tick,
// the timer, state code with its Sleep wait, and the pawn's and player
// controller's answers to the tick.
#include "Core/Foundation/MathUtils.h"
#include "Core/Foundation/MemStack.h"
#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Level.h"

namespace {

// Seconds without being drawn after which an actor that allows it skips its tick.
constexpr DOUBLE UnseenSkipSeconds = 5.0;

// The poll native of Sleep.
constexpr INT NATIVE_ActorPollSleep = 384;

}  // namespace

void DeferTick(AActor* Actor) {
  ULevel* Level = Actor->XLevel;
  Level->SpawnedThisTick = new (GEngineMem) FActorLink{Actor, Level->SpawnedThisTick};
}

// Script declarations of the events and natives.
BEGIN_SCRIPT_EVENT(AActor, Tick, 0)
  SCRIPT_PARM(DeltaTime, 0)
END_SCRIPT_EVENT(AActor, Tick)
SCRIPT_EVENT_NO_PARMS(AActor, Timer, 0)

struct AActor_execSleep_Parms {
  FLOAT Seconds;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, Sleep, 256, 0)
  SCRIPT_PARM(Seconds, 0)
END_SCRIPT_NATIVE_FUNCTION(AActor, Sleep, 256)

struct AActor_execSetTimer_Parms {
  FLOAT NewTimerRate;
  DWORD bLoop;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, SetTimer, 280, 0)
  SCRIPT_PARM(NewTimerRate, 0)
  SCRIPT_BOOL_PARM(bLoop, 0)
END_SCRIPT_NATIVE_FUNCTION(AActor, SetTimer, 280)

// Tick parity.

UBOOL AActor::IsTickedThisFrame() const {
  if (!XLevel)
    return 1;
  return ((RuntimeFlags & bTickedParity) != 0) == (XLevel->TickParity != 0);
}

void AActor::MarkTickedThisFrame() {
  if (!XLevel)
    return;
  if (XLevel->TickParity)
    RuntimeFlags |= bTickedParity;
  else
    RuntimeFlags &= ~bTickedParity;
}

// The actor tick.

UBOOL AActor::Tick(FLOAT DeltaSeconds, INT TickType) {
  // Long unseen and standing still: done for this frame without running.
  if ((ActorFlags & bSkipTickWhenUnseen) && (PhysicsMode == PHYS_None || PhysicsMode == PHYS_Rotating) && XLevel &&
      LevelInfo && LevelInfo->NetworkMode == NM_Standalone && XLevel->ElapsedTime - LastRenderedTime > UnseenSkipSeconds) {
    MarkTickedThisFrame();
    return 1;
  }
  if (!CheckOwnerUpdated())
    return 0;
  MarkTickedThisFrame();
  if (TickType == LEVELTICK_ViewportsOnly && !PlayerControlled())
    return 1;

  UpdateAnimation(DeltaSeconds);

  if (PeerNetRole == ROLE_AutonomousProxy) {
    APlayerController* Top = GetTopPlayerController();
    if ((Top && Top->LocalPlayerController()) || PhysicsMode == PHYS_Kinetic) {
      TickAuthoritative(DeltaSeconds);
    } else {
      // The server's copy of a remote player's actor: its script runs here,
      // and when the player's moves stop arriving for half the timeout, the
      // actor is moved on over the time since the last one.
      GInitRunaway();
      eventTick(DeltaSeconds);
      ProcessState(DeltaSeconds);
      UpdateTimers(DeltaSeconds);
      if (!(ActorFlags & bDestroyed) && PhysicsMode != PHYS_None && Top && LevelInfo && Top->LastMoveTime != 0.f) {
        const FLOAT Behind = LevelInfo->ElapsedTime - Top->LastMoveTime;
        if (Behind > 0.5f * Top->MoveTimeout) {
          if (!Velocity.IsZero())
            performPhysics(Behind);
          Top->LastMoveTime = LevelInfo->ElapsedTime;
        }
      }
    }
  } else if (LocalNetRole > ROLE_SimulatedProxy) {
    TickAuthoritative(DeltaSeconds);
  } else if (LocalNetRole == ROLE_SimulatedProxy) {
    TickSimulated(DeltaSeconds);
  } else if (!(ActorFlags & bDestroyed) && (PhysicsMode == PHYS_Falling || PhysicsMode == PHYS_Rotating)) {
    performPhysics(DeltaSeconds);
  }

  if (!(ActorFlags & bDestroyed))
    TickSpecial(DeltaSeconds);
  return 1;
}

UBOOL AActor::TickScriptAndLifeSpan(FLOAT DeltaSeconds) {
  eventTick(DeltaSeconds);
  ProcessState(DeltaSeconds);
  UpdateTimers(DeltaSeconds);
  if (LifeRemaining != 0.f) {
    LifeRemaining -= DeltaSeconds;
    if (LifeRemaining <= 0.0001f) {
      if (XLevel)
        XLevel->DestroyActor(this, 0);
      return 0;
    }
  }
  return !(ActorFlags & bDestroyed);
}

void AActor::TickAuthoritative(FLOAT DeltaSeconds) {
  if (TickScriptAndLifeSpan(DeltaSeconds) && PhysicsMode != PHYS_None && LocalNetRole != ROLE_AutonomousProxy)
    performPhysics(DeltaSeconds);
}

void AActor::TickSimulated(FLOAT DeltaSeconds) { TickAuthoritative(DeltaSeconds); }

UBOOL AActor::CheckOwnerUpdated() {
  if (XLevel && Owner && !Owner->IsTickedThisFrame()) {
    DeferTick(this);
    return 0;
  }
  return 1;
}

UBOOL APawn::CheckOwnerUpdated() {
  if (!AActor::CheckOwnerUpdated())
    return 0;
  if (XLevel && Controller && !Controller->IsTickedThisFrame()) {
    DeferTick(this);
    return 0;
  }
  return 1;
}

UBOOL APawn::IsLocallyControlled() { return Controller && Controller->LocalPlayerController(); }

UBOOL APlayerController::LocalPlayerController() { return Player && Player->IsA(UViewport::StaticClass()); }

// Timer.

void AActor::UpdateTimers(FLOAT DeltaSeconds) {
  if (TimerInterval <= 0.f)
    return;
  TimerElapsed += DeltaSeconds;
  if (TimerElapsed < TimerInterval)
    return;
  // A tiny interval from script makes the count huge: it saturates.
  const INT Periods = appSaturatedTrunc(TimerElapsed / TimerInterval);
  TimerElapsed -= Periods * TimerInterval;
  if (Periods && !(ActorFlags & bTimerRepeats))
    TimerInterval = 0.f;
  eventTimer();
}

void AActor::eventTick(FLOAT DeltaSeconds) {
  if (!IsProbing(ENGINE_Tick))
    return;
  AActor_eventTick_Parms Parms{DeltaSeconds};
  RaiseScriptEvent(this, ENGINE_Tick, &Parms);
}

void AActor::eventTimer() {
  if (IsProbing(ENGINE_Timer))
    RaiseScriptEvent(this, ENGINE_Timer, nullptr);
}

void AActor::execSetTimer(FFrame& Stack, RESULT_DECL) {
  P_GET_FLOAT(NewTimerRate);
  P_GET_UBOOL(bLoop);
  P_FINISH;
  TimerElapsed = 0.f;
  TimerInterval = NewTimerRate;
  if (bLoop)
    ActorFlags |= bTimerRepeats;
  else
    ActorFlags &= ~bTimerRepeats;
}
IMPLEMENT_FUNCTION(AActor, 280, execSetTimer)

// State code.

// Where the actor is not the authority, only state code of a state marked to
// run there runs.
void AActor::ProcessState(FLOAT DeltaSeconds) {
  FStateFrame* Frame = GetStateFrame();
  if (!Frame || !Frame->Code)
    return;
  if (LocalNetRole < ROLE_Authority && !(Frame->StateNode && (Frame->StateNode->StateFlags & STATE_Simulated)))
    return;
  RunStateCode(this, DeltaSeconds);
}

void AActor::execSleep(FFrame& Stack, RESULT_DECL) {
  P_GET_FLOAT(Seconds);
  P_FINISH;
  LatentSeconds = Seconds;
  if (FStateFrame* Frame = GetStateFrame())
    Frame->LatentAction = NATIVE_ActorPollSleep;
}
IMPLEMENT_FUNCTION(AActor, 256, execSleep)

// The wait ends on the frame nearest to the time asked for.
void AActor::execPollSleep(FFrame& Stack, RESULT_DECL) {
  const FLOAT DeltaSeconds = *(FLOAT*)Result;
  LatentSeconds -= DeltaSeconds;
  if (LatentSeconds < 0.5f * DeltaSeconds)
    if (FStateFrame* Frame = GetStateFrame())
      Frame->LatentAction = 0;
}
IMPLEMENT_FUNCTION(AActor, NATIVE_ActorPollSleep, execPollSleep)
