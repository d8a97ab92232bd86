// The level tick: the level's clock and game speed, one tick of every dynamic
// actor per frame with owners first, player input while a player has paused,
// the pause queries and the search for the local player controller.
#include "Core/Foundation/MemStack.h"
#include "Core/Foundation/RunState.h"
#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Canvas/Interaction.h"
#include "Engine/Client/Client.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Engine.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionHash.h"
#include "Engine/Physics/KineticGlue.h"

// The event of the player's input object that turns the frame's input into
// the controller's input variables.
BEGIN_SCRIPT_EVENT(UPlayerInput, PlayerInput, 0)
  SCRIPT_PARM(DeltaTime, 0)
END_SCRIPT_EVENT(UPlayerInput, PlayerInput)

namespace {

// The time step actors are ticked with.
constexpr FLOAT MinTickSeconds = 0.0005f;
constexpr FLOAT MaxTickSeconds = 0.4f;

// Ticks the actors queued on SpawnedThisTick, pass after pass, while a pass
// makes progress; a pass where every actor was deferred again ends it.
// With bOnlyTickWhilePaused, actors without bTickWhilePaused are only marked.
void TickQueuedActors(ULevel* Level, FLOAT DeltaSeconds, ELevelTick TickType, INT Progress,
                      UBOOL bOnlyTickWhilePaused) {
  while (Level->SpawnedThisTick && Progress) {
    FActorLink* List = Level->SpawnedThisTick;
    Level->SpawnedThisTick = nullptr;
    Progress = 0;
    for (FActorLink* Link = List; Link; Link = Link->Next) {
      AActor* Actor = Link->Actor;
      if (!Actor || Actor->IsTickedThisFrame() || (Actor->ActorFlags & AActor::bDestroyed))
        continue;
      if (bOnlyTickWhilePaused && !(Actor->ActorFlags2 & AActor::bTickWhilePaused))
        Actor->MarkTickedThisFrame();
      else
        Progress += Actor->Tick(DeltaSeconds, TickType);
    }
  }
}

// A player controller while its player has paused the game: only its input
// is read, and its input variables return to zero afterwards.
void ReadPausedPlayerInput(APlayerController* Controller, FLOAT DeltaSeconds) {
  UViewport* Viewport = Cast<UViewport>(Controller->Player);
  if (!Viewport)
    return;
  Viewport->ReadInput(DeltaSeconds);
  if (Controller->PlayerInput) {
    UPlayerInput_eventPlayerInput_Parms Parms{DeltaSeconds};
    RaiseScriptEvent(Controller->PlayerInput, ENGINE_PlayerInput, &Parms);
  }
  for (TFieldIterator<UFloatProperty> It(Controller->GetClass()); It; ++It)
    if (It->PropertyFlags & CPF_Input)
      *(FLOAT*)((BYTE*)Controller + It->Offset) = 0.f;
  Controller->MarkTickedThisFrame();
}

}  // namespace

void ULevel::Tick(ELevelTick TickType, FLOAT DeltaSeconds) {
  ALevelInfo* Info = GetLevelInfo();
  if (!Info)
    return;
  FMemMark Mark(GMem);
  FMemMark EngineMark(GEngineMem);
  GInitRunaway();
  bInsideTick = 1;
  if (CollisionHash)
    CollisionHash->Tick();

  // The clock runs at the game's speed, the unscaled one beside it.
  Info->RealElapsedTime += DeltaSeconds;
  if (!GIsBenchmarking)
    DeltaSeconds *= Info->TimeScale;
  if (!IsPaused())
    ElapsedTime += DeltaSeconds;
  Info->ElapsedTime = (FLOAT)ElapsedTime;
  UpdateTime(Info);

  if (Info->LevelFlags & ALevelInfo::bOnlyPlayersTick)
    TickType = LEVELTICK_ViewportsOnly;
  DeltaSeconds = Clamp(DeltaSeconds, MinTickSeconds, MaxTickSeconds);

  const UBOOL bPaused = IsPaused();
  if (TickType != LEVELTICK_TimeOnly && !bPaused) {
    SpawnedThisTick = nullptr;
    KTickLevelKinetic(this, DeltaSeconds);
    // The count is read anew each step: actors spawned on the way tick too.
    INT Progress = 1;
    for (INT i = FirstDynamicIndex; i < Actors.Num(); i++) {
      AActor* Actor = Actors(i);
      if (Actor && !(Actor->ActorFlags & AActor::bDestroyed))
        Progress += Actor->Tick(DeltaSeconds, TickType);
    }
    TickQueuedActors(this, DeltaSeconds, TickType, Progress, 0);
    KClearLevelKineticStepped(this);
  } else if (bPaused) {
    SpawnedThisTick = nullptr;
    for (INT i = FirstDynamicIndex; i < Actors.Num(); i++) {
      AActor* Actor = Actors(i);
      if (!Actor)
        continue;
      if (Info->PausingPlayer) {
        if (APlayerController* Controller = Cast<APlayerController>(Actor))
          ReadPausedPlayerInput(Controller, DeltaSeconds);
      } else if ((Actor->ActorFlags2 & AActor::bTickWhilePaused) && !(Actor->ActorFlags & AActor::bDestroyed)) {
        Actor->Tick(DeltaSeconds, TickType);
      } else {
        Actor->MarkTickedThisFrame();
      }
    }
    TickQueuedActors(this, DeltaSeconds, TickType, 1, 1);
  }

  // The interactions (GUI and console) tick once per level tick.
  if (Engine && Engine->Client && Engine->Client->InteractionMaster)
    Engine->Client->InteractionMaster->MasterProcessTick(DeltaSeconds);

  bInsideTick = 0;
  TickParity ^= 1;
  // Links left by actors that stayed deferred die with the mark.
  SpawnedThisTick = nullptr;
  EngineMark.Pop();
  Mark.Pop();
  // Destroyed actors leave the level once no tick walks the list.
  CleanupDestroyed(0);
}

UBOOL ULevel::IsLowLevelPaused() {
  ALevelInfo* Info = GetLevelInfo();
  if (!Info)
    return 0;
  if (Info->LevelFlags & ALevelInfo::bForcePaused)
    return 1;
  return Info->PausingPlayer && ElapsedTime >= Info->PauseStartTime;
}

UBOOL ULevel::IsVeviraPaused() {
  ALevelInfo* Info = GetLevelInfo();
  return Info && Info->VeviraPauseCount > 0;
}

UBOOL ULevel::IsPaused() { return IsLowLevelPaused() || IsVeviraPaused(); }

// A cached controller that has been destroyed since is dropped and the list
// walked again, so a destroyed controller is never handed out.
APlayerController* ALevelInfo::GetLocalPlayerController() {
  if (NetworkMode == NM_DedicatedServer)
    return nullptr;
  if (CachedLocalPlayerController && !(CachedLocalPlayerController->ActorFlags & bDestroyed))
    return CachedLocalPlayerController;
  CachedLocalPlayerController = nullptr;
  for (APlayerController* Controller = FirstPlayerController; Controller; Controller = Controller->NextPlayerController) {
    if ((Controller->ActorFlags & bDestroyed) || !Controller->LocalPlayerController())
      continue;
    CachedLocalPlayerController = Controller;
    return Controller;
  }
  return nullptr;
}
