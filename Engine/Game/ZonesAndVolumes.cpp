// Zones and physics volumes: every actor's zone and physics volume (a pawn's
// head volume too) with the events of entering and leaving them, the level
// info's volume look-up, initial volume membership, and which actors a
// trigger's volume reacts to.
#include "Core/Foundation/MemStack.h"
#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineActors.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Inventory.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionHash.h"
#include "Engine/Movement/Model.h"

// Keeps an actor's zone and physics volume in step with its location and tells script about the
// changes. SetZone is the entry: UpdateZone settles the region first, then the level info picks
// the highest-priority physics volume at the location, and the leaving and change events run
// before the new volume is stored, the entered event after. With bTest the results are stored
// without events; bReset starts again from the default zone. SetVolumes records membership
// directly, and the touch lists it fills are what GetPhysicsVolume may search later. The last
// function decides which actors set off a trigger.
BEGIN_SCRIPT_EVENT(AActor, ZoneChange, 0)
  SCRIPT_PARM(NewZone, 0)
END_SCRIPT_EVENT(AActor, ZoneChange)
BEGIN_SCRIPT_EVENT(AActor, PhysicsVolumeChange, 0)
  SCRIPT_PARM(NewVolume, 0)
END_SCRIPT_EVENT(AActor, PhysicsVolumeChange)
BEGIN_SCRIPT_EVENT(APhysicsVolume, ActorEnteredVolume, 0)
  SCRIPT_PARM(Other, 0)
END_SCRIPT_EVENT(APhysicsVolume, ActorEnteredVolume)
BEGIN_SCRIPT_EVENT(APhysicsVolume, ActorLeavingVolume, 0)
  SCRIPT_PARM(Other, 0)
END_SCRIPT_EVENT(APhysicsVolume, ActorLeavingVolume)
BEGIN_SCRIPT_EVENT(APhysicsVolume, PawnEnteredVolume, 0)
  SCRIPT_PARM(Other, 0)
END_SCRIPT_EVENT(APhysicsVolume, PawnEnteredVolume)
BEGIN_SCRIPT_EVENT(APhysicsVolume, PawnLeavingVolume, 0)
  SCRIPT_PARM(Other, 0)
END_SCRIPT_EVENT(APhysicsVolume, PawnLeavingVolume)

void AActor::eventZoneChange(AZoneInfo* NewZone) {
  AActor_eventZoneChange_Parms Parms{NewZone};
  RaiseScriptEvent(this, ENGINE_ZoneChange, &Parms);
}

void AActor::eventPhysicsVolumeChange(APhysicsVolume* NewVolume) {
  AActor_eventPhysicsVolumeChange_Parms Parms{NewVolume};
  RaiseScriptEvent(this, ENGINE_PhysicsVolumeChange, &Parms);
}

void APhysicsVolume::eventActorEnteredVolume(AActor* Other) {
  APhysicsVolume_eventActorEnteredVolume_Parms Parms{Other};
  RaiseScriptEvent(this, ENGINE_ActorEnteredVolume, &Parms);
}

void APhysicsVolume::eventActorLeavingVolume(AActor* Other) {
  APhysicsVolume_eventActorLeavingVolume_Parms Parms{Other};
  RaiseScriptEvent(this, ENGINE_ActorLeavingVolume, &Parms);
}

void APhysicsVolume::eventPawnEnteredVolume(APawn* Other) {
  APhysicsVolume_eventPawnEnteredVolume_Parms Parms{Other};
  RaiseScriptEvent(this, ENGINE_PawnEnteredVolume, &Parms);
}

void APhysicsVolume::eventPawnLeavingVolume(APawn* Other) {
  APhysicsVolume_eventPawnLeavingVolume_Parms Parms{Other};
  RaiseScriptEvent(this, ENGINE_PawnLeavingVolume, &Parms);
}

void APawn::eventHeadVolumeChange(APhysicsVolume* NewHeadVolume) {
  APawn_eventHeadVolumeChange_Parms Parms{NewHeadVolume};
  RaiseScriptEvent(this, ENGINE_HeadVolumeChange, &Parms);
}

namespace {

// The default physics volume's priority: every other volume outranks it.
constexpr INT DefaultVolumePriority = -1000000;

ALevelInfo* LevelInfoOf(AActor* Actor) {
  // Falls back to the level's own info for an actor whose pointer is not set. The answer is null
  // when it has no level either; VolumeAt then answers null.
  if (Actor->LevelInfo)
    return Actor->LevelInfo;
  return Actor->XLevel ? Actor->XLevel->GetLevelInfo() : nullptr;
}

// The region of the level info: the default zone.
FPointRegion DefaultRegion(ALevelInfo* Info) { return FPointRegion{Info, -1, 0}; }

// The zone steps every actor kind shares: the region at the actor's location
// (from the level's BSP model), with the leave, change and enter events when
// the zone changes.
void UpdateZone(AActor* Actor, UBOOL bTest, UBOOL bReset) {
  ALevelInfo* Info = LevelInfoOf(Actor);
  // After a reset the actor counts as coming from the default zone, so it is the level info that
  // hears the leaving event, not the zone held before.
  if (bReset)
    Actor->Region = DefaultRegion(Info);
  const FPointRegion NewRegion = Actor->XLevel && Actor->XLevel->Model
                                     ? Actor->XLevel->Model->PointRegion(Info, Actor->Location)
                                     : DefaultRegion(Info);
  // Zones are compared, not whole regions: going from one leaf to another of the same zone raises
  // no event.
  if (NewRegion.Zone == Actor->Region.Zone) {
    Actor->Region = NewRegion;  // the leaf may have changed
    return;
  }
  // The old zone and the actor are told while Region still names the old zone. The new zone is
  // told after the store, so its handler already sees the new region.
  if (!bTest) {
    if (Actor->Region.Zone)
      Actor->Region.Zone->eventActorLeaving(Actor);
    Actor->eventZoneChange(NewRegion.Zone);
  }
  Actor->Region = NewRegion;
  if (!bTest && NewRegion.Zone)
    NewRegion.Zone->eventActorEntered(Actor);
}

// Whether the volume search may use the actor's touch list.
UBOOL FromTouchList(AActor* Actor, UBOOL bTest, UBOOL bReset) {
  // Tests, resets and actors that do not collide with actors search the collision hash instead.
  return (Actor->ActorFlags2 & AActor::bCollidesWithActors) && !bTest && !bReset;
}

APhysicsVolume* VolumeAt(AActor* Actor, const FVector& Location, UBOOL bFromTouchList) {
  ALevelInfo* Info = LevelInfoOf(Actor);
  return Info ? Info->GetPhysicsVolume(Location, Actor, bFromTouchList) : nullptr;
}

// Whether Candidate beats Best: a strictly higher priority (any volume beats
// none).
UBOOL Outranks(APhysicsVolume* Candidate, APhysicsVolume* Best) {
  // With priorities 0, 0 and 5 found in that order, the first 0 beats the default volume, the
  // second 0 does not replace it, and the 5 wins.
  return !Best || Candidate->VolumePriority > Best->VolumePriority;
}

}  // namespace

void AActor::SetZone(UBOOL bTest, UBOOL bReset) {
  if (ActorFlags & bDestroyed)
    return;
  UpdateZone(this, bTest, bReset);
  APhysicsVolume* NewVolume = VolumeAt(this, Location, FromTouchList(this, bTest, bReset));
  // A test stores what it finds at once, without comparing it with the old volume.
  if (bTest) {
    CurrentPhysicsVolume = NewVolume;
    return;
  }
  if (NewVolume == CurrentPhysicsVolume)
    return;
  // An actor that had no volume gets neither the leaving nor the change event, just the entered
  // event below.
  if (CurrentPhysicsVolume) {
    CurrentPhysicsVolume->eventActorLeavingVolume(this);
    eventPhysicsVolumeChange(NewVolume);
  }
  // Stored between the two groups of events: leaving handlers still see the old volume, the
  // entered handler the new one.
  CurrentPhysicsVolume = NewVolume;
  if (NewVolume)
    NewVolume->eventActorEnteredVolume(this);
}

void APawn::SetZone(UBOOL bTest, UBOOL bReset) {
  if (ActorFlags & bDestroyed)
    return;
  UpdateZone(this, bTest, bReset);
  // One choice of search serves both the body and the head, so the two answers come from the same
  // source.
  const UBOOL bTouch = FromTouchList(this, bTest, bReset);
  APhysicsVolume* NewVolume = VolumeAt(this, Location, bTouch);
  APhysicsVolume* NewHeadVolume = VolumeAt(this, Location + FVector(0.f, 0.f, EyeHeight), bTouch);

  if (NewVolume != CurrentPhysicsVolume) {
    if (!bTest) {
      if (CurrentPhysicsVolume) {
        CurrentPhysicsVolume->eventPawnLeavingVolume(this);
        eventPhysicsVolumeChange(NewVolume);
      }
      // The controller hears of every change outside a test, even from no volume, when the pawn's
      // own change event is skipped.
      if (Controller)
        Controller->eventNotifyPhysicsVolumeChange(NewVolume);
    }
    CurrentPhysicsVolume = NewVolume;
    if (!bTest && NewVolume)
      NewVolume->eventPawnEnteredVolume(this);
  }
  // The ladder being climbed is the physics volume when that is a ladder.
  ClimbedLadder = Cast<ALadderVolume>(CurrentPhysicsVolume);

  if (NewHeadVolume != HeadVolume) {
    if (!bTest) {
      // A nonzero answer from the controller suppresses the pawn's own event. The head volume is
      // stored either way.
      if (Controller && Controller->eventNotifyHeadVolumeChange(NewHeadVolume)) {
        HeadVolume = NewHeadVolume;
        return;
      }
      eventHeadVolumeChange(NewHeadVolume);
    }
    HeadVolume = NewHeadVolume;
  }
}

void APhysicsVolume::SetZone(UBOOL bTest, UBOOL bReset) {
  if (ActorFlags & bDestroyed)
    return;
  UpdateZone(this, bTest, bReset);
  // A physics volume is its own physics volume, so no search is made and no volume events are
  // raised.
  CurrentPhysicsVolume = this;
}

// The level info is its own default zone, so both flags are ignored. CurrentPhysicsVolume must
// stay untouched here, because GetDefaultPhysicsVolume keeps the default volume in it.
void ALevelInfo::SetZone(UBOOL bTest, UBOOL bReset) {
  if (!(ActorFlags & bDestroyed))
    Region = DefaultRegion(this);
}

UBOOL APawn::IsHumanControlled() { return Controller && Controller->IsAPlayerController(); }

// Made on demand: a volume of the lowest priority that is never destroyed.
APhysicsVolume* ALevelInfo::GetDefaultPhysicsVolume() {
  // The level info's CurrentPhysicsVolume serves as the cache. Without a level nothing can be
  // spawned and the answer may be null.
  if (!CurrentPhysicsVolume && XLevel) {
    APhysicsVolume* Volume = Cast<APhysicsVolume>(XLevel->SpawnActor(
        ADefaultPhysicsVolume::StaticClass(), NAME_None, FVector(0.f, 0.f, 0.f), FRotator(0, 0, 0)));
    // Spawning may have made one already (a volume lookup of its events).
    if (Volume && !CurrentPhysicsVolume) {
      CurrentPhysicsVolume = Volume;
      Volume->VolumePriority = DefaultVolumePriority;
      Volume->ActorFlags |= bNotDestroyable;
    }
  }
  return CurrentPhysicsVolume;
}

// Among equal priorities the first volume found keeps its place.
APhysicsVolume* ALevelInfo::GetPhysicsVolume(FVector Location, AActor* Actor, UBOOL bFromTouchList) {
  // The search starts from the default volume, which is the answer when nothing better holds the
  // point. Outranks copes with a null here.
  APhysicsVolume* Best = GetDefaultPhysicsVolume();
  if (bFromTouchList && Actor) {
    for (INT i = 0; i < Actor->TouchList.Num(); i++) {
      AActor* Touched = Actor->TouchList(i);
      if (!Touched || !Touched->IsA(APhysicsVolume::StaticClass()))
        continue;
      APhysicsVolume* Volume = (APhysicsVolume*)Touched;
      // Touching a volume does not mean that the point lies inside it, so containment is asked
      // too, but just of volumes that would win.
      if (Outranks(Volume, Best) && Volume->Encompasses(Location))
        Best = Volume;
    }
    return Best;
  }
  if (XLevel && XLevel->CollisionHash) {
    // The hits live on GMem until the mark is popped. Best points to an actor, not to a hit, so it
    // outlasts the pop.
    FMemMark Mark(GMem);
    for (FCheckResult* Hit = XLevel->CollisionHash->ActorPointCheck(GMem, Location, FVector(0.f, 0.f, 0.f),
                                                                     TB_Volumes, 0, 0);
         Hit; Hit = Hit->GetNext()) {
      if (!Hit->Actor || !Hit->Actor->IsA(APhysicsVolume::StaticClass()))
        continue;
      APhysicsVolume* Volume = (APhysicsVolume*)Hit->Actor;
      // No Encompasses call is made on this path: the zero-extent point check stands for
      // containment.
      if (Outranks(Volume, Best))
        Best = Volume;
    }
    Mark.Pop();
  }
  return Best;
}

void AActor::SetVolumes(const TArray<AVolume*>& Volumes) {
  const UBOOL bCollides = (ActorFlags2 & bCollidesWithActors) != 0;
  for (INT i = 0; i < Volumes.Num(); i++) {
    AVolume* Volume = Volumes(i);
    if (!Volume)
      continue;
    APhysicsVolume* Physics =
        Volume->IsA(APhysicsVolume::StaticClass()) ? (APhysicsVolume*)Volume : nullptr;
    // A volume that is not a physics volume matters just for the touch lists, so it is skipped
    // unless both sides collide with actors.
    const UBOOL bBothCollide = bCollides && (Volume->ActorFlags2 & bCollidesWithActors);
    if (!Physics && !bBothCollide)
      continue;
    if (!Volume->Encompasses(Location))
      continue;
    // Both lists get an entry, so that each side knows of the other. Adding uniquely keeps a
    // second call from making duplicates.
    if (bBothCollide) {
      // Membership only: no touch events.
      TouchList.AddUniqueItem(Volume);
      Volume->TouchList.AddUniqueItem(this);
    }
    // The comparison starts from the volume the actor already has, so a call can raise the
    // priority but never lower it. A physics volume counts here even if it does not collide.
    if (Physics && Outranks(Physics, CurrentPhysicsVolume))
      CurrentPhysicsVolume = Physics;
  }
}

void AActor::SetVolumes() {
  if (!XLevel)
    return;
  // Walks the whole actor list for each call; a caller with many actors can gather the volumes
  // once and use the other overload.
  TArray<AVolume*> Volumes;
  for (INT i = 0; i < XLevel->Actors.Num(); i++)
    if (AActor* Actor = XLevel->Actors(i); Actor && Actor->IsAVolume())
      Volumes.AddItem((AVolume*)Actor);
  SetVolumes(Volumes);
}

UBOOL ATrigger::IsRelevantVol(AActor* Other) {
  if (!(TriggerFlags & bTriggerActive) || !Other)
    return 0;
  // NAME_None as the required tag lets all tags through.
  if (RequiredTag != NAME_None && RequiredTag != Other->Tag)
    return 0;
  APawn* Pawn = Other->IsAPawn() ? (APawn*)Other : nullptr;
  switch (TriggerKind) {
    case TT_PlayerProximity:
      // This asks for the controller's player flag, while TT_HumanPlayerProximity asks whether the
      // controller is a player controller.
      return Pawn && Pawn->Controller && (Pawn->Controller->ControllerFlags & AController::bIsPlayer);
    case TT_PawnProximity: return Pawn != nullptr;
    case TT_ClassProximity: return TriggerClass && Other->IsA(TriggerClass);
    case TT_AnyProximity: return 1;
    case TT_Shoot:
      // Damage equal to the threshold is enough: at a threshold of 20, a projectile of 20 counts
      // and one of 19 does not.
      return Other->IsAProjectile() && ((AProjectile*)Other)->Damage >= ShotDamageThreshold;
    case TT_HumanPlayerProximity: return Pawn && Pawn->IsHumanControlled();
    default: return 0;
  }
}
