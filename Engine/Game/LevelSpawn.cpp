// Spawning and destroying actors: the level's checks, the placement and
// start-up events of a new (or respawned) actor, its end events and unlinking,
// and the deferred deletion of destroyed actors.
#include "Core/Foundation/MemStack.h"
#include "Core/Object/Class.h"
#include "Core/Object/GarbageCollect.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Actors/Info.h"
#include "Engine/Animation/Mesh.h"
#include "Engine/Client/AudioSubsystem.h"
#include "Engine/Game/Engine.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionHash.h"
#include "Engine/Physics/KineticGlue.h"
#include "Engine/Render/CoronaRender.h"
#include "Engine/World/Emitter.h"

// Creates, restarts and destroys the level's actors. SpawnActor and RespawnActor share their
// checks and the search for a fitting place, then hand over to StartActor, which sets the actor's
// links, files it in the collision hash and raises its start events in a fixed order. DestroyActor
// raises the end events, cuts the actor's ties to others and puts it on the DestroyedActors list,
// and CleanupDestroyed later frees the memory. Script can destroy the actor during many of these
// steps, so the bDestroyed flag is tested again and again along the way.
SCRIPT_EVENT_NO_PARMS(AActor, PreBeginPlay, 0)
SCRIPT_EVENT_NO_PARMS(AActor, BeginPlay, 0)
SCRIPT_EVENT_NO_PARMS(AActor, PostBeginPlay, 0)
SCRIPT_EVENT_NO_PARMS(AActor, SetInitialState, 0)
SCRIPT_EVENT_NO_PARMS(AActor, PostNetBeginPlay, 0)
SCRIPT_EVENT_NO_PARMS(AActor, PostRespawnPlay, 0)
SCRIPT_EVENT_NO_PARMS(AActor, Destroyed, 0)

#define ACTOR_PLAIN_EVENT(EventName)                   \
  void AActor::event##EventName() {                    \
    if (IsProbing(ENGINE_##EventName))                 \
      RaiseScriptEvent(this, ENGINE_##EventName, nullptr); \
  }
ACTOR_PLAIN_EVENT(PreBeginPlay)
ACTOR_PLAIN_EVENT(BeginPlay)
ACTOR_PLAIN_EVENT(PostBeginPlay)
ACTOR_PLAIN_EVENT(SetInitialState)
ACTOR_PLAIN_EVENT(PostNetBeginPlay)
ACTOR_PLAIN_EVENT(PostRespawnPlay)
ACTOR_PLAIN_EVENT(Destroyed)
#undef ACTOR_PLAIN_EVENT

namespace {

// Destroyed actors waiting past this count are deleted whatever their flags.
constexpr INT MaxWaitingDestroyed = 128;

// DestroyActor sets the flag near its end, while the memory stays until CleanupDestroyed. That is
// why an actor can still be asked this after script has destroyed it.
UBOOL IsDestroyed(const AActor* Actor) { return (Actor->ActorFlags & AActor::bDestroyed) != 0; }

// Whether the class's actors may be spawned now: steps shared by spawning and
// respawning.
UBOOL MaySpawn(ULevel* Level, UClass* Class) {
  if ((Level->GetFlags() & RF_Unreachable) || !Class || (Class->ClassFlags & CLASS_Abstract) ||
      !Class->IsChildOf(AActor::StaticClass()))
    return 0;
  // The flags are read from the class's default object, even when the caller passes another
  // template.
  AActor* Default = (AActor*)Class->GetDefaultObject();
  if (!Default || (Default->ActorFlags & (AActor::bNotMovable | AActor::bNotDestroyable)))
    return 0;
  if (Default->ActorFlags & AActor::bSkipAtLowDetail) {
    ALevelInfo* Info = Level->GetLevelInfo();
    if (Info && (Info->DetailLevel == 0 || (Info->LevelFlags & ALevelInfo::bBelowMinFrameRate) ||
                 Info->NetworkMode == NM_DedicatedServer))
      return 0;
  }
  return 1;
}

// Moves Location to a free spot for the template's cylinder when it collides
// with the world (or must fit where placed); 0 when there is none.
UBOOL FitSpawnLocation(ULevel* Level, AActor* Template, UBOOL bIgnoreCollision, FVector& Location) {
  if (bIgnoreCollision)
    return 1;
  ALevelInfo* Info = Level->GetLevelInfo();
  const UBOOL bClient = Info && Info->NetworkMode == NM_Client;
  if (!(Template->ActorFlags2 & AActor::bCollidesWithWorld) &&
      !((Template->ActorFlags2 & AActor::bFitWhenPlaced) && !bClient))
    return 1;
  const FVector Extent(Template->CollisionRadius, Template->CollisionRadius, Template->CollisionHeight);
  return Level->FindSpot(Extent, Location);
}

}  // namespace

// Steps 5 to 17 of spawning, shared with respawning; null when the actor
// destroyed itself or encroached.
static AActor* StartActor(ULevel* Level, AActor* Actor, UBOOL bRespawn, const FVector& Location,
                          const FRotator& Rotation, UBOOL bIgnoreCollision, UBOOL bFromRemote, AActor* NewOwner,
                          APawn* CausingPawn) {
  if (!bRespawn)
    Level->Actors.AddItem(Actor);
  ALevelInfo* Info = Level->GetLevelInfo();
  Actor->SetFlags(0x1);
  Actor->Tag = Actor->GetClass()->GetFName();
  Actor->Region = FPointRegion{Info, -1, 0};
  Actor->LevelInfo = Info;
  // The actor's parity bit starts out as the opposite of the level's TickParity.
  if (Level->TickParity)
    Actor->RuntimeFlags &= ~AActor::bTickedParity;
  else
    Actor->RuntimeFlags |= AActor::bTickedParity;
  Actor->XLevel = Level;

  if (bFromRemote)
    Exchange(Actor->LocalNetRole, Actor->PeerNetRole);
  // A brush is never shared with the template.
  Actor->Brush = nullptr;
  Actor->Location = Location;
  Actor->Rotation = Rotation;
  if (!bRespawn)
    Actor->RuntimeFlags &= ~(AActor::bLocalToWorldValid | AActor::bWorldToLocalValid);

  // The actor is added only now that Location and Rotation are set, since the hash files it by its
  // place.
  if (Actor->CollidesWithActors() && Level->CollisionHash)
    Level->CollisionHash->AddActor(Actor);

  Actor->CurrentPhysicsVolume = Info ? Info->CurrentPhysicsVolume : nullptr;
  Actor->SetOwner(NewOwner);
  Actor->ResponsiblePawn = CausingPawn;

  KInitActorKinetic(Actor);
  Actor->InitExecution();
  Actor->Spawned();

  // Script run by an event can destroy the actor, so the flag is tested before the next step. A
  // null result tells the caller that the actor is gone.
  Actor->eventPreBeginPlay();
  if (IsDestroyed(Actor))
    return nullptr;
  Actor->eventBeginPlay();
  if (IsDestroyed(Actor))
    return nullptr;

  // The level info only tests its zone: it is the default zone.
  Actor->SetZone(Level->GetActorIndex(Actor) == 0, 1);
  Actor->ClearRenderData();

  if (!bIgnoreCollision) {
    if (Actor->CollidesWithActors() && Level->CollisionHash)
      Level->CollisionHash->RemoveActor(Actor);
    // The actor is out of the hash while its place is tested and goes back only when nothing
    // refuses it. With bTouchNotify at 1 the test also begins the actor's first touches.
    if (Level->CheckEncroachment(Actor, Actor->Location, Actor->Rotation, 1)) {
      Level->DestroyActor(Actor);
      return nullptr;
    }
    if (Actor->CollidesWithActors() && Level->CollisionHash)
      Level->CollisionHash->AddActor(Actor);
  }

  Actor->eventPostBeginPlay();
  if (bRespawn)
    Actor->eventPostRespawnPlay();
  if (IsDestroyed(Actor))
    return nullptr;
  Actor->PostBeginPlay();
  Actor->eventSetInitialState();

  // This is for an actor that its start events have left without a base. One in a physics mode
  // other than these two is not given a base here.
  if (!Actor->Base && (Actor->ActorFlags2 & AActor::bCollidesWithWorld) &&
      (Actor->ActorFlags2 & AActor::bFindBaseAtStart) && (Actor->PhysicsMode == PHYS_None || Actor->PhysicsMode == PHYS_Rotating))
    Actor->FindBase();

  if (Level->bInsideTick) {
    // An actor spawned while the level ticks is also linked into SpawnedThisTick, with the newest
    // at the head. The node comes from GEngineMem and is not freed on its own here.
    FActorLink* Link = (FActorLink*)GEngineMem.PushBytes(sizeof(FActorLink), 16);
    Link->Actor = Actor;
    Link->Next = Level->SpawnedThisTick;
    Level->SpawnedThisTick = Link;
  }

  if (!bFromRemote)
    Actor->eventPostNetBeginPlay();
  if (!bRespawn)
    Actor->SpawnTime = (FLOAT)Level->ElapsedTime;
  return Actor;
}

AActor* ULevel::SpawnActor(UClass* Class, FName ActorName, const FVector& Location, const FRotator& Rotation,
                           AActor* Template, UBOOL bIgnoreCollision, UBOOL bFromRemote, AActor* NewOwner,
                           APawn* CausingPawn) {
  if (!MaySpawn(this, Class))
    return nullptr;
  if (!Template)
    Template = (AActor*)Class->GetDefaultObject();
  FVector NewLocation = Location;
  // The place is settled before the object is built, so a failed fit leaves nothing to undo.
  if (!FitSpawnLocation(this, Template, bIgnoreCollision, NewLocation))
    return nullptr;
  AActor* Actor = (AActor*)StaticConstructObject(Class, GetOuter(), ActorName, 0, Template);
  if (!Actor)
    return nullptr;
  return StartActor(this, Actor, 0, NewLocation, Rotation, bIgnoreCollision, bFromRemote, NewOwner, CausingPawn);
}

AActor* ULevel::RespawnActor(AActor* Actor, UClass* Class, FName ActorName, const FVector& Location,
                             const FRotator& Rotation, AActor* Template, UBOOL bIgnoreCollision,
                             UBOOL bFromRemote, AActor* NewOwner, APawn* CausingPawn) {
  if (!MaySpawn(this, Class))
    return nullptr;
  if (!Template)
    Template = (AActor*)Class->GetDefaultObject();
  FVector NewLocation = Location;
  if (!FitSpawnLocation(this, Template, bIgnoreCollision, NewLocation) || !Actor)
    return nullptr;

  // The rigid-body state goes; the physics kit makes it again.
  if (Actor->PhysicsMode == PHYS_Kinetic) {
    if (IsKConstraint(Actor))
      KTermConstraintKinetic((AKConstraint*)Actor);
    else
      KTermActorDynamics(Actor);
  } else if (Actor->PhysicsMode == PHYS_KineticRagDoll) {
    KTermActorKinetic(Actor);
  }
  if (!GIsGarbageCollecting && Actor->RigidBodyParams) {
    delete Actor->RigidBodyParams;
    Actor->RigidBodyParams = nullptr;
  }
  if (Actor->MeshInstance)
    Actor->MeshInstance->ResetMesh();
  // The 1 makes StartActor add no second entry to Actors, keep the old SpawnTime and raise
  // PostRespawnPlay as well.
  return StartActor(this, Actor, 1, NewLocation, Rotation, bIgnoreCollision, bFromRemote, NewOwner, CausingPawn);
}

ABrush* ULevel::SpawnBrush() {
  return (ABrush*)SpawnActor(ABrush::StaticClass(), NAME_None, FVector(0.f, 0.f, 0.f), FRotator(0, 0, 0));
}

INT ULevel::GetActorIndex(AActor* Actor) {
  for (INT i = 0; i < Actors.Num(); i++)
    if (Actors(i) == Actor)
      return i;
  return INDEX_NONE;
}

// Each step that runs script may destroy the actor; the destruction then
// counts as done.
UBOOL ULevel::DestroyActor(AActor* Actor, UBOOL bForced) {
  // bForced does not override these flags; it is only handed on to KDeferDestroyActor.
  if (!Actor || (Actor->ActorFlags & (AActor::bNotMovable | AActor::bNotDestroyable)))
    return 0;
  if (IsDestroyed(Actor))
    return 1;
  // The rigid-body step still holds the actor's bodies and pairs.
  if (KDeferDestroyActor(this, Actor, bForced))
    return 1;

  Actor->Modify();
  Actor->ActorFlags2 |= AActor::bBeingDestroyed;

  FStateFrame* Frame = Actor->GetStateFrame();
  // EndState is raised only for an actor that is in a state; a StateNode equal to the class itself
  // means that it is in none.
  if (Frame && Frame->StateNode && Frame->StateNode != Actor->GetClass() && Actor->IsProbing(NAME_EndState)) {
    RaiseScriptEvent(Actor, NAME_EndState, nullptr);
    if (IsDestroyed(Actor))
      return 1;
  }
  Actor->eventDestroyed();
  Actor->PostScriptDestroyed();

  const FVector Up(0.f, 0.f, 1.f);
  if (Actor->Base) {
    Actor->SetBase(nullptr, Up, 1);
    if (IsDestroyed(Actor))
      return 1;
  }
  // Detaching removes each from the list; an entry that is not based on the
  // actor (or stays) is dropped, so the loop always ends.
  while (Actor->AttachedActors.Num() > 0) {
    AActor* Attached = Actor->AttachedActors(0);
    if (Attached && Attached->Base == Actor)
      Attached->SetBase(nullptr, Up, 1);
    if (IsDestroyed(Actor))
      return 1;
    if (Actor->AttachedActors.Num() > 0 && Actor->AttachedActors(0) == Attached)
      Actor->AttachedActors.Remove(0);
  }

  for (INT i = 0; i < Actor->TouchList.Num();) {
    AActor* Other = Actor->TouchList(i);
    // EndTouch is called only for a touch that Other lists too, and a one-sided entry is stepped
    // over. The index moves on after EndTouch only if the entry is still there, since the list may
    // have shrunk.
    if (Other && Other->TouchList.FindItemIndex(Actor) != INDEX_NONE) {
      Actor->EndTouch(Other, 1);
      if (IsDestroyed(Actor))
        return 1;
      if (i < Actor->TouchList.Num() && Actor->TouchList(i) == Other)
        i++;
    } else {
      i++;
    }
  }

  if (Actor->Owner) {
    Actor->Owner->eventLostChild(Actor);
    if (IsDestroyed(Actor))
      return 1;
  }

  if (Actor->CollidesWithActors() && CollisionHash)
    CollisionHash->RemoveActor(Actor);
  Actor->ClearRenderData();
  GCoronaRender.ForgetLight(Actor);
  const INT Index = GetActorIndex(Actor);
  // The slot is emptied rather than removed, so a loop running over Actors keeps its index.
  // CompactActors closes the gaps later.
  if (Index != INDEX_NONE)
    Actors(Index) = nullptr;
  // The flag is set only after the script calls above. If one of them destroys the actor again,
  // the inner call does the whole job, and the outer one finds the flag set and stops.
  Actor->ActorFlags |= AActor::bDestroyed;

  if (Engine && Engine->AudioDevice)
    Engine->AudioDevice->NoteDestroy(Actor);
  Actor->ConditionalDestroy();

  // The actor goes to the head of the list and keeps its memory for now, because live actors may
  // still point to it.
  Actor->DestroyedNext = DestroyedActors;
  DestroyedActors = Actor;
  return 1;
}

void ULevel::CompactActors() {
  // Slots before FirstDynamicIndex are left alone, so an emptied one there stays null and loops
  // over Actors have to allow for it. After Remove the next entry slides into index i, which
  // therefore does not advance.
  for (INT i = Max(FirstDynamicIndex, 0); i < Actors.Num();) {
    if (!Actors(i) || IsDestroyed(Actors(i)))
      Actors.Remove(i);
    else
      i++;
  }
}

void ULevel::CleanupDestroyed(UBOOL bForce) {
  if (!bForce)
    CompactActors();
  if (!DestroyedActors)
    return;

  UBOOL bPartial = 0;
  if (!bForce) {
    INT Waiting = 0, FreeWithoutScan = 0;
    for (AActor* A = DestroyedActors; A && Waiting < MaxWaitingDestroyed; A = A->DestroyedNext) {
      Waiting++;
      if (A->ActorFlags3 & AActor::bFreeWithoutScan)
        FreeWithoutScan++;
    }
    // With 5 waiting and 2 of them flagged bFreeWithoutScan, only those 2 are deleted and the scan
    // for references is skipped. With none flagged nothing is deleted yet. From 128 on, or when
    // forced, the scan runs and the whole list goes.
    if (Waiting < MaxWaitingDestroyed) {
      if (!FreeWithoutScan)
        return;
      bPartial = 1;
    }
  }

  if (!bPartial) {
    // Nothing live may keep a reference to what is deleted, the particle
    // emitters an effect owns included (a beam's end-point actors).
    for (INT i = 0; i < Actors.Num(); i++)
      if (AActor* Actor = Actors(i)) {
        Actor->GetClass()->CleanupDestroyed((BYTE*)Actor);
        if (AEmitter* Effect = Cast<AEmitter>(Actor))
          for (INT e = 0; e < Effect->Emitters.Num(); e++)
            if (UParticleEmitter* Emitter = Effect->Emitters(e))
              Emitter->GetClass()->CleanupDestroyed((BYTE*)Emitter);
      }
  }

  // Link is the address of the pointer that leads to the current actor, at first the list head, so
  // unlinking works the same anywhere in the list. It has to come before the delete because
  // DestroyedNext lies in the actor itself.
  AActor** Link = &DestroyedActors;
  while (AActor* Actor = *Link) {
    if (bPartial && !(Actor->ActorFlags3 & AActor::bFreeWithoutScan)) {
      Link = &Actor->DestroyedNext;
      continue;
    }
    *Link = Actor->DestroyedNext;
    if (Engine && Engine->bCheckDanglingRefs) {
      UObject::CheckDanglingOuter(Actor);
      UObject::CheckDanglingRefs(Actor);
    }
    // The mesh instance is deleted along with its actor, and first, while the pointer to it can
    // still be read.
    if (Actor->MeshInstance) {
      delete Actor->MeshInstance;
      Actor->MeshInstance = nullptr;
    }
    delete Actor;
  }
}
