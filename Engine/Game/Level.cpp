// The level object: registration, stored form, load and destroy, and the
// level's own small operations.
#include "Engine/Game/Level.h"

#include "Core/CoreInit.h"
#include "Core/Foundation/Parse.h"
#include "Core/Object/Class.h"
#include "Core/Object/Linker.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Game/Engine.h"
#include "Engine/Movement/CollisionHash.h"
#include "Engine/Physics/KineticGlue.h"
#include "Engine/Render/CoronaRender.h"
#include "Engine/Render/RenderTypes.h"
#include "Engine/World/TerrainInfo.h"

IMPLEMENT_CLASS(ULevelBase)
IMPLEMENT_CLASS(ULevel)
IMPLEMENT_CLASS(UPendingLevel)

// Script sees none of the levels' members: each class is one native range.
BEGIN_SCRIPT_LAYOUT(ULevelBase)
  SCRIPT_NATIVE(ReservedBlockB)
END_SCRIPT_LAYOUT(ULevelBase)
BEGIN_SCRIPT_LAYOUT(ULevel)
  SCRIPT_NATIVE(DisabledCollisionPairs)
END_SCRIPT_LAYOUT(ULevel)
BEGIN_SCRIPT_LAYOUT(UPendingLevel)
  SCRIPT_NATIVE(Error)
END_SCRIPT_LAYOUT(UPendingLevel)

namespace {

// An object reference held in a typed pointer.
template <class T>
UObject*& AsObjectRef(T*& Reference) {
  return *reinterpret_cast<UObject**>(&Reference);
}

}  // namespace

ULevelBase::ULevelBase() : Actors(this) {}

ULevelBase::~ULevelBase() {
  ConditionalDestroy();
  // Zero-filled text holds nothing to free.
  URL.~FURL();
}

void ULevelBase::Destroy() {
  if (ReservedBlockA)
    appFree(ReservedBlockA);
  ReservedBlockA = nullptr;
  if (ReservedBlockB)
    appFree(ReservedBlockB);
  ReservedBlockB = nullptr;
  UObject::Destroy();
}

// The actor count is stored twice; the second is read and ignored. A level
// may come from flash memory: a count that is negative, beyond the list's
// limit or beyond the bytes left (each reference takes at least one) refuses
// the level through the archive's error flag.
void ULevelBase::Serialize(FArchive& Ar) {
  UObject::Serialize(Ar);
  if (Ar.IsTrans())
    return;
  if (Ar.IsLoading()) {
    INT Count = 0, Again = 0;
    Ar << Count << Again;
    const SQWORD Left = appArchiveBytesLeft(Ar);
    if (Ar.GetError() || Count < 0 || Count > TArray<AActor*>::Limit || (Left >= 0 && Count > Left)) {
      Ar.ArIsError = 1;
      Actors.Empty();
      return;
    }
    Actors.Empty(Count);
    Actors.AddZeroed(Count);
    for (INT i = 0; i < Count && !Ar.GetError(); i++) {
      UObject*& Entry = AsObjectRef(Actors(i));
      Ar << Entry;
      // Every user of the list takes its entries as actors, and entry 0 as the
      // level info: an entry of another kind is dropped (its place stays,
      // empty); in the level info's place it refuses the map.
      if (!Entry)
        continue;
      if (i == 0 && !Entry->IsA(ALevelInfo::StaticClass())) {
        RefuseLevel(Ar, FString::Printf("its level info is %s, not a level info", *Entry->GetFullName()));
      } else if (!Entry->IsA(AActor::StaticClass())) {
        GWarn->Logf(NAME_Warning, "%s: actor %i is %s, not an actor: dropped", *GetFullName(), i,
                    *Entry->GetFullName());
        Entry = nullptr;
      }
    }
    if (Ar.GetError())
      Actors.Empty();
  } else {
    INT Count = Actors.Num();
    Ar << Count << Count;
    for (INT i = 0; i < Actors.Num(); i++)
      Ar << AsObjectRef(Actors(i));
  }
  Ar << URL;
}

void ULevelBase::RefuseLevel(FArchive& Ar, const FString& Why) {
  if (ULinkerLoad* Linker = GetLinker(); Linker && static_cast<FArchive*>(Linker) == &Ar)
    Linker->LoadError("%s", *Why);
  else
    GWarn->Logf(NAME_Warning, "%s is refused: %s", *GetFullName(), *Why);
  Ar.ArIsError = 1;
}

void ULevelBase::NotifyProgress(const TCHAR* Text1, const TCHAR* Text2, FLOAT Seconds) {
  if (Engine)
    Engine->SetProgress(Text1, Text2, Seconds);
}

ULevel::~ULevel() { ConditionalDestroy(); }

void ULevel::Serialize(FArchive& Ar) {
  ULevelBase::Serialize(Ar);
  if (Ar.GetError())
    return;
  Ar << AsObjectRef(Model);
  // The time is written for the file's sake; the map load sets the clock.
  FLOAT Time = (FLOAT)ElapsedTime;
  Ar << Time;
  Ar << AsObjectRef(DestroyedActors);
  for (UObject*& Slot : LevelObjectSlots)
    Ar << Slot;
  Ar << TravelData;
  if (!Ar.IsTrans() && Model)
    Ar.Preload(Model);
}

void ULevel::PostLoad() {
  UObject::PostLoad();
  // A player controller whose view shows flag 0x100 keeps the level it had.
  for (TObjectIterator<AActor> It; It; ++It) {
    if (It->GetOuter() != GetOuter())
      continue;
    if (It->IsA(APlayerController::StaticClass()) && (((APlayerController*)*It)->ShowFlags & 0x100))
      continue;
    It->XLevel = this;
  }
  if (ALevelInfo* Info = GetLevelInfo()) {
    Info->BuildLabel = GBuildLabel;
    if (!(Info->LevelFlags & ALevelInfo::bNoRigidBodyPhysics))
      KInitLevelKinetic(this);
    Info->LevelFlags &= ~ALevelInfo::bAIDebugTracking;
  }
  NextSoundHandle = 1;
}

void ULevel::Destroy() {
  delete CollisionHash;
  CollisionHash = nullptr;
  KTermLevelKinetic(this);
  // The list holds a reference to each record: dropping it gives the record's
  // pool slot back once no projector or surface holds it either.
  for (INT i = 0; i < ProjectorRenderData.Num(); i++)
    if (ProjectorRenderData(i))
      ProjectorRenderData(i)->RemoveReference();
  ProjectorRenderData.Empty();
  GCoronaRender.Reset();
  ULevelBase::Destroy();
}

void ULevel::Modify(INT DoTransArrays) {
  UObject::Modify();
  if (Model)
    Model->Modify(0);
}

// Forced off, the hash goes without removing its actors one by one.
void ULevel::SetActorCollision(UBOOL bCollision, UBOOL bForce) {
  if (bCollision && !CollisionHash) {
    CollisionHash = GNewCollisionHash();
    for (INT i = 0; i < Actors.Num(); i++)
      if (AActor* Actor = Actors(i); Actor && (Actor->ActorFlags2 & AActor::bCollidesWithActors))
        CollisionHash->AddActor(Actor);
  } else if (!bCollision && CollisionHash) {
    if (!bForce)
      for (INT i = 0; i < Actors.Num(); i++)
        if (AActor* Actor = Actors(i); Actor && (Actor->ActorFlags2 & AActor::bCollidesWithActors))
          CollisionHash->RemoveActor(Actor);
    delete CollisionHash;
    CollisionHash = nullptr;
  }
}

UBOOL ULevel::Exec(const TCHAR* Cmd, FOutputDevice& Ar) {
  const TCHAR* Str = Cmd;
  if (ParseCommand(&Str, "STAT")) {
    if (ParseCommand(&Str, "PLAYER")) {
      bStatPlayer = !bStatPlayer;
      return 1;
    }
    return 0;
  }
  if (ParseCommand(&Str, "ToggleDefenseDifficulty")) {
    if (ALevelInfo* Info = GetLevelInfo())
      Info->LevelFlags2 ^= ALevelInfo::bDefenseDifficulty;
    return 1;
  }
  if (ParseCommand(&Str, "SHOWEXTENTLINECHECK")) {
    bShowExtentLineChecks = !bShowExtentLineChecks;
    return 1;
  }
  if (ParseCommand(&Str, "SHOWLINECHECK")) {
    bShowLineChecks = !bShowLineChecks;
    return 1;
  }
  if (ParseCommand(&Str, "SHOWPOINTCHECK")) {
    bShowPointChecks = !bShowPointChecks;
    return 1;
  }
  return KExecCommand(Cmd, &Ar);
}

void ULevel::ShrinkLevel() {
  if (Model)
    Model->ShrinkModel();
}

void ULevel::DetailChange(EDetailMode NewDetail) {
  GCoronaRender.Reset();
  ALevelInfo* Info = GetLevelInfo();
  if (!Info)
    return;
  Info->DetailLevel = (BYTE)NewDetail;
  if (Info->GameInfo)
    Info->GameInfo->eventDetailChange();
  // The render caches are built again at the new detail.
  for (INT i = 0; i < Actors.Num(); i++)
    if (AActor* Actor = Actors(i))
      Actor->RenderCacheState = 0;
}

void ULevel::UpdateTime(ALevelInfo* Info) {
  // The clock call takes the day of the week before the day.
  appSystemTime(Info->Year, Info->Month, Info->DayOfWeek, Info->Day, Info->Hour, Info->Minute, Info->Second,
                Info->Millisecond);
}

void ULevel::BuildRenderData() {
  UpdateTerrainArrays();
  LeafRenderData.Empty();
  ZoneRenderData.Empty();
  const INT NumLeaves = Model ? Model->Leaves.Num() : 0;
  for (INT i = 0; i < NumLeaves; i++)
    new (LeafRenderData) FLeafRenderInfo();
  for (INT i = 0; i < Actors.Num(); i++) {
    AActor* Actor = Actors(i);
    if (!Actor || !(Actor->ActorFlags & AActor::bNotMovable))
      continue;
    Actor->GetActorRenderData();
    for (INT j = 0; j < Actor->RenderLeaves.Num(); j++) {
      const INT iLeaf = Actor->RenderLeaves(j);
      if (iLeaf >= 0 && iLeaf < LeafRenderData.Num())
        LeafRenderData(iLeaf).RenderActors.AddItem(Actor);
    }
  }
  const INT NumZones = Model ? Model->NumZones : 0;
  for (INT i = 0; i < NumZones; i++)
    new (ZoneRenderData) FZoneRenderInfo();
  bRenderDataBuilt = 1;
}

ALevelInfo* ULevel::GetLevelInfo() const {
  return Actors.Num() > 0 ? Cast<ALevelInfo>(Actors(0)) : nullptr;
}

AZoneInfo* ULevel::GetZoneActor(INT iZone) {
  ALevelInfo* Info = GetLevelInfo();
  if (!Model || iZone <= 0 || iZone >= UModel::MaxZones || !Model->Zones[iZone].ZoneActor)
    return Info;
  return Model->Zones[iZone].ZoneActor;
}

void ULevel::UpdateTerrainArrays() {
  if (!Model)
    return;
  for (FZoneProperties& Zone : Model->Zones)
    if (Zone.ZoneActor)
      Zone.ZoneActor->ZoneTerrains.Empty();
  for (INT i = 0; i < Actors.Num(); i++) {
    AActor* Actor = Actors(i);
    if (!Actor || (Actor->ActorFlags & AActor::bDestroyed) || !Actor->IsA(ATerrainInfo::StaticClass()))
      continue;
    Actor->SetZone(1, 0);
    if (Actor->Region.Zone)
      Actor->Region.Zone->ZoneTerrains.AddUniqueItem(Actor);
  }
  // The level info is a zone too; a terrain in its zone is in no list.
  if (ALevelInfo* Info = GetLevelInfo())
    Info->ZoneTerrains.Empty();
}

INT ULevel::IncrementSoundHandle() {
  if (NextSoundHandle <= 0 || NextSoundHandle > 0xFFFF)
    NextSoundHandle = 1;
  const INT Handle = NextSoundHandle;
  NextSoundHandle = (NextSoundHandle + 1) & 0xFFFF;
  if (!NextSoundHandle)
    NextSoundHandle = 1;
  return Handle;
}

FDynamicActor* AActor::GetActorRenderData() {
  if (!ActorRenderData)
    ActorRenderData = new FDynamicActor(this);
  if (ActorRenderData->Revision != RenderRevision) {
    UpdateRenderData();
    ActorRenderData->Revision = RenderRevision;
  }
  return ActorRenderData;
}
