/*
 * Runs a particle effect from first tick to destruction. The tick updates the emitters in list
 * order, merges their bounds into the actor's box, sizes a collision cylinder for those that react
 * to touching actors, and then decides whether the finished effect resets or destroys itself. Tick
 * and Render each initialise the effect if the other has not yet done so. Kill only changes flags;
 * the ticks that follow act on them.
 */
#include "Engine/World/Emitter.h"

#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/EngineClasses.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/RenderDevice.h"
#include "Engine/Render/SceneNode.h"

IMPLEMENT_CLASS(AEmitter)
BEGIN_SCRIPT_LAYOUT(AEmitter)
  SCRIPT_PROPERTY(Emitters, 0)
  SCRIPT_BOOL(EmitterActorFlags, bDestroyWhenFinished, AEmitter::bDestroyWhenFinished, 0)
  SCRIPT_BOOL(EmitterActorFlags, bResetWhenFinished, AEmitter::bResetWhenFinished, 0)
  SCRIPT_BOOL(EmitterActorFlags, bDisableAllFogging, AEmitter::bDisableAllFogging, 0)
  SCRIPT_PROPERTY(GlobalOffsetRange, 0)
  SCRIPT_PROPERTY(TimeTillResetRange, 0)
  SCRIPT_PROPERTY(InitState, CPF_Transient)
  SCRIPT_PROPERTY(BoundingBox, CPF_Transient)
  SCRIPT_PROPERTY(ForceCollisionRadius, CPF_Transient)
  SCRIPT_PROPERTY(ForceCollisionHeight, CPF_Transient)
  SCRIPT_BOOL(ForceFlags, bForceCollisionOn, AEmitter::bForceCollisionOn, CPF_Transient)
  SCRIPT_PROPERTY(GlobalOffset, CPF_Transient)
  SCRIPT_PROPERTY(TimeTillReset, CPF_Transient)
  SCRIPT_PROPERTY(OpaqueValue, CPF_Transient)
  SCRIPT_NATIVE(KillRequests)
END_SCRIPT_LAYOUT(AEmitter)

SCRIPT_NATIVE_FUNCTION_NO_PARMS(AEmitter, Kill, -1, 0)

void AEmitter::execKill(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  Kill();
}
IMPLEMENT_FUNCTION(AEmitter, -1, execKill)

// Natives by name.
FNativeEntry GEngineAEmitterNatives[] = {
    MAP_NATIVE(AEmitter, execKill)
    {nullptr, nullptr},
};
IMPLEMENT_NATIVE_LOOKUP(Engine, AEmitter)

void AEmitter::Initialize() {
  // The random draws happen only while InitState is 0; a later call just empties the bounds.
  if (InitState == 0) {
    GlobalOffset = GlobalOffsetRange.GetRand();
    TimeTillReset = TimeTillResetRange.GetRand();
    InitState = 1;
  }
  BoundingBox.Init();
}

// Destroys nothing itself: respawning, automatic spawning and auto-reset are turned off, and Tick
// destroys the actor once every emitter has run out.
void AEmitter::Kill() {
  KillRequests++;
  for (INT i = 0; i < Emitters.Num(); i++) {
    UParticleEmitter* E = Emitters(i);
    if (!E)
      continue;
    E->EmitterFlags &= ~(UParticleEmitter::bRespawnDeadParticles | UParticleEmitter::bAutoReset |
                         UParticleEmitter::bDisableWhenFinished);
    E->EmitterFlags2 &= ~UParticleEmitter::bAutomaticInitialSpawning;
    E->ParticlesPerSecond = E->InitialParticlesPerSecond = 0.f;
    E->StateFlags |= UParticleEmitter::bKilled;
  }
  EmitterActorFlags |= bDestroyWhenFinished;
  EmitterActorFlags &= ~bResetWhenFinished;
}

void AEmitter::Spawned() {
  // Tick takes a SecondsBeforeInactive of 0 as no limit, so its frozen test can't succeed.
  for (INT i = 0; i < Emitters.Num(); i++)
    if (Emitters(i))
      Emitters(i)->SecondsBeforeInactive = 0.f;
}

void AEmitter::PostScriptDestroyed() {
  // The collector tracks the emitters: they are destroyed through the object
  // system and left to the collector to free, never deleted here. Marked
  // for elimination, every reference script still holds reads none after the
  // next collection.
  for (INT i = 0; i < Emitters.Num(); i++)
    if (UParticleEmitter* E = Emitters(i)) {
      // The entry is cleared first, so the list never points at a destroyed emitter.
      Emitters(i) = nullptr;
      E->ConditionalDestroy();
      E->SetFlags(RF_EliminateObject);
    }
  Emitters.Empty();
}

UBOOL AEmitter::Tick(FLOAT DeltaTime, INT TickType) {
  if (!AActor::Tick(DeltaTime, TickType))
    return 0;
  if (InitState == 0)
    Initialize();
  if ((ActorFlags & bDestroyed) || TickType == 1)
    return 1;
  BoundingBox.Init();
  UBOOL bAllFinished = 1, bAnyForces = 0;
  for (INT i = 0; i < Emitters.Num(); i++) {
    UParticleEmitter* E = Emitters(i);
    // A skipped emitter leaves bAllFinished alone, so it counts as finished.
    if (!E || (E->EmitterFlags & UParticleEmitter::bDisabled))
      continue;
    if (!(E->StateFlags & UParticleEmitter::bInitialized))
      E->Initialize(E->MaxParticles);
    E->Owner = this;
    // With a delay of 0.5 and ticks of 0.2 the rest is 0.3, 0.1, then -0.1: the third tick sets it
    // to 0 and updates with its full DeltaTime. A waiting emitter keeps the effect unfinished.
    if (E->InitialDelay != 0.f) {
      E->InitialDelay -= DeltaTime;
      if (E->InitialDelay > 0.f) {
        bAllFinished = 0;
        continue;
      }
      E->InitialDelay = 0.f;
    }
    E->GlobalOffset = GlobalOffset;
    if (!(E->StateFlags & UParticleEmitter::bWarmedUp) && E->WarmupTicksPerSecond != 0.f &&
        E->RelativeWarmupTime != 0.f) {
      // At 20 ticks a second, a relative time of 0.5 and a mean lifetime of 4 seconds, this is 40
      // steps of 0.05 seconds, all run within this tick.
      const INT Steps = E->WarmupSteps();
      for (INT Step = 0; Step < Steps; Step++)
        E->UpdateParticles(1.f / E->WarmupTicksPerSecond);
      E->StateFlags |= UParticleEmitter::bWarmedUp;
    }
    if (!(E->StateFlags & UParticleEmitter::bAllParticlesDead)) {
      if (E->StateFlags & UParticleEmitter::bNotDrawnSinceTick)
        E->TimeSinceDrawn += DeltaTime;
      else
        E->TimeSinceDrawn = 0.f;
      // An effect due to be destroyed is never frozen, or it could not run out while unseen. A
      // frozen emitter still counts as unfinished.
      const UBOOL bFrozen = !(EmitterActorFlags & bDestroyWhenFinished) && E->SecondsBeforeInactive != 0.f &&
                            E->TimeSinceDrawn > E->SecondsBeforeInactive;
      if (!bFrozen)
        E->UpdateParticles(DeltaTime);
      bAllFinished = 0;
      E->StateFlags |= UParticleEmitter::bNotDrawnSinceTick;
      if (E->EmitterFlags & UParticleEmitter::bUseActorForces) {
        bAnyForces = 1;
        for (INT k = 0; k < TouchList.Num(); k++) {
          AActor* A = TouchList(k);
          if (A && A->ForceType != 0 && !A->IsPendingKill())
            E->HandleActorForce(A, DeltaTime);
        }
      }
    }
    // Tested again after the update, so an emitter that ran out just now starts its reset
    // countdown or is disabled in the same tick. bAllFinished is already 0 by then, so the effect
    // itself finishes on a later tick at the earliest.
    if (E->StateFlags & UParticleEmitter::bAllParticlesDead) {
      if ((E->EmitterFlags & UParticleEmitter::bAutoReset) && !(EmitterActorFlags & bResetWhenFinished)) {
        E->TimeTillReset -= DeltaTime;
        if (E->TimeTillReset <= 0.f) {
          E->TimeTillReset = E->AutoResetTimeRange.GetRand();
          E->Reset();
        }
      } else if ((E->EmitterFlags & UParticleEmitter::bDisableWhenFinished) &&
                 !(EmitterActorFlags & bDestroyWhenFinished)) {
        E->EmitterFlags |= UParticleEmitter::bDisabled;
      }
    }
    // A relative emitter's box is in the actor's space, so it is rotated and moved into the world
    // before merging.
    if (E->BoundingBox.IsValid)
      BoundingBox += E->CoordinateSystem == 1
                         ? E->BoundingBox.TransformBy(FRotationMatrix(Rotation) * FTranslationMatrix(Location))
                         : E->BoundingBox;
  }
  if (bAnyForces) {
    if (!(ForceFlags & bForceCollisionOn))
      SetCollision(1, 0, 0);
    FVector Extent;
    // The cylinder is centred on Location, so each axis takes the farther face: Location 100 in a
    // box from 70 to 150 gives 50.
    for (INT Axis = 0; Axis < 3; Axis++)
      Extent[Axis] = Max(Abs(BoundingBox.Max[Axis] - Location[Axis]), Abs(Location[Axis] - BoundingBox.Min[Axis]));
    const FLOAT Radius = appSqrt(Extent.X * Extent.X + Extent.Y * Extent.Y), Height = Extent.Z;
    // The cylinder only grows, with a fifth to spare: a radius of 100 is stored as 120, and the
    // next resize for radius waits until it passes 120.
    if (Radius > ForceCollisionRadius || Height > ForceCollisionHeight) {
      if (Radius > ForceCollisionRadius)
        ForceCollisionRadius = 1.2f * Radius;
      if (Height > ForceCollisionHeight)
        ForceCollisionHeight = 1.2f * Height;
      SetCollisionSize(ForceCollisionRadius, ForceCollisionHeight);
    }
    ForceFlags |= bForceCollisionOn;
  } else if (ForceFlags & bForceCollisionOn) {
    SetCollision(0, 0, 0);
    ForceFlags &= ~bForceCollisionOn;
  }
  // An effect with an empty list has nothing to wait for and is marked for destruction.
  if (Emitters.Num() == 0) {
    EmitterActorFlags |= bDestroyWhenFinished;
    bAllFinished = 1;
  }
  if (bAllFinished && (EmitterActorFlags & bDestroyWhenFinished) && !(ActorFlags & bNotDestroyable)) {
    if (XLevel)
      XLevel->DestroyActor(this);
    return 1;
  }
  // The emitters pick up the new GlobalOffset on the next tick, when it is copied to them again.
  if (bAllFinished && (EmitterActorFlags & bResetWhenFinished) && !(EmitterActorFlags & bDestroyWhenFinished)) {
    TimeTillReset -= DeltaTime;
    if (TimeTillReset <= 0.f) {
      GlobalOffset = GlobalOffsetRange.GetRand();
      TimeTillReset = TimeTillResetRange.GetRand();
      for (INT i = 0; i < Emitters.Num(); i++)
        if (Emitters(i))
          Emitters(i)->Reset();
    }
  }
  // With no valid emitter box, the bounds become the single point at Location.
  if (!BoundingBox.IsValid)
    BoundingBox += Location;
  ClearRenderData();
  return 1;
}

void AEmitter::Render(FDynamicActor* DynActor, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                      FRenderInterface* RI) {
  if (InitState == 0) {
    Initialize();
    return;
  }
  if ((ActorFlags & bDestroyed) || !SceneNode || !(SceneNode->ShowFlags() & SHOW_Particles))
    return;
  for (INT i = 0; i < Emitters.Num(); i++) {
    UParticleEmitter* E = Emitters(i);
    if (!E || (E->EmitterFlags & UParticleEmitter::bDisabled))
      continue;
    E->Owner = this;
    // Saving and restoring the state around each emitter keeps one emitter's fog setting from
    // reaching the next.
    RI->PushState();
    if ((EmitterActorFlags & bDisableAllFogging) || (E->EmitterFlags & UParticleEmitter::bDisableFogging))
      RI->SetDistanceFog(0, 0.f, 0.f, FColor(0, 0, 0, 0));
    E->RenderParticles(DynActor, SceneNode, Lights, RI);
    RI->PopState();
  }
}
