// Registration, script table and operations of movers.
#include "Engine/Actors/Mover.h"

#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionHash.h"
#include "Engine/Render/Model.h"
#include "Engine/Render/Polys.h"

// Keeps a mover's keys, base and placement consistent while a level is loaded, edited and lit.
// Keys are stored relative to the base; PrevLocation and PrevRotation hold the key offset that the
// edit code subtracts from the placement to get the base back. PreRaytrace takes the mover to its
// world lighting key, and PostRaytrace must follow to return it to CurrentKey.
IMPLEMENT_CLASS(AMover)
BEGIN_SCRIPT_LAYOUT(AMover)
  SCRIPT_PROPERTY(GlideMode, CPF_Edit)
  SCRIPT_PROPERTY(CurrentKey, CPF_Edit)
  SCRIPT_PROPERTY(WorldLightingKey, CPF_Edit)
  SCRIPT_PROPERTY(BrushLightingKey, CPF_Edit)
  SCRIPT_FIXED_ARRAY(KeyOffsets, 0)
  SCRIPT_FIXED_ARRAY(KeyRotations, 0)
  SCRIPT_PROPERTY(BaseLocation, 0)
  SCRIPT_PROPERTY(PrevLocation, 0)
  SCRIPT_PROPERTY(SavedLocation, 0)
  SCRIPT_PROPERTY(BaseRotation, 0)
  SCRIPT_PROPERTY(PrevRotation, 0)
  SCRIPT_PROPERTY(SavedRotation, 0)
  SCRIPT_PROPERTY(MoveAlpha, 0)
  SCRIPT_PROPERTY(MoveRate, 0)
  SCRIPT_PROPERTY(AntiPortalList, 0)
  SCRIPT_BOOL(MoverFlags, bSkipRotationWhenUnseen, ThisClass::bSkipRotationWhenUnseen, CPF_Edit)
  SCRIPT_PROPERTY(MoverGroup, CPF_Edit)
  SCRIPT_PROPERTY(Leader, 0)
  SCRIPT_PROPERTY(Follower, 0)
  SCRIPT_PROPERTY(DoorMarker, 0)
END_SCRIPT_LAYOUT(AMover)

AMover::~AMover() {
  // Runs while the object is still an AMover; in a base destructor, virtual calls no longer reach
  // this class's overrides.
  ConditionalDestroy();
  AntiPortalList.Empty();
}

void AMover::Spawned() {
  BaseLocation = Location;
  BaseRotation = Rotation;
}

void AMover::PostLoad() {
  AActor::PostLoad();
  // Marker values: nothing saved around a lighting build.
  SavedLocation = FVector(-12345.f, -12345.f, -12345.f);
  SavedRotation = FRotator(123, 456, 789);
  // Each brush polygon links to its own position in the list.
  if (Brush && Brush->Polys)
    for (INT i = 0; i < Brush->Polys->Element.Num(); i++)
      Brush->Polys->Element(i).iLink = i;
}

void AMover::PostEditMove() {
  const INT Key = LimitKey(CurrentKey);
  // Away from key 0 a drag edits only that key: with base X 100, key 0 at offset 0 and a drop at X
  // 350, its offset becomes 250. At key 0 the drag moves the base, and all keys with it.
  if (Key != 0) {
    KeyOffsets[Key] = Location - (BaseLocation + KeyOffsets[0]);
    KeyRotations[Key] = Rotation - (BaseRotation + KeyRotations[0]);
    PrevLocation = KeyOffsets[Key];
    PrevRotation = KeyRotations[Key];
  } else {
    BaseLocation = Location - PrevLocation;
    BaseRotation = Rotation - PrevRotation;
  }
  Location = BaseLocation + KeyOffsets[Key];
}

void AMover::PostEditChange() {
  AActor::PostEditChange();
  CurrentKey = (BYTE)LimitKey(CurrentKey);
  // The base is recovered before PrevLocation takes the new key's offset: Location 150 less 50
  // gives base 100, and a new offset of 200 then places the mover at 300.
  BaseLocation = Location - PrevLocation;
  BaseRotation = Rotation - PrevRotation;
  PrevLocation = KeyOffsets[CurrentKey];
  PrevRotation = KeyRotations[CurrentKey];
  Location = KeyLocation(CurrentKey);
  Rotation = KeyRotation(CurrentKey);
  PostEditMove();
}

void AMover::PlaceAtKey(INT Key) {
  ULevel* Level = GetLevel();
  FCollisionHashBase* Hash = Level ? Level->CollisionHash : nullptr;
  // Decided once, so that the mover is added back exactly when it was removed.
  const UBOOL bInHash = Hash && CollidesWithActors();
  if (bInHash)
    Hash->RemoveActor(this);
  Location = KeyLocation(Key);
  Rotation = KeyRotation(Key);
  if (bInHash)
    Hash->AddActor(this);
}

void AMover::SetWorldRaytraceKey() {
  // Tested before limiting, which would turn 255 into key 23.
  if (WorldLightingKey == NoLightingKey)
    return;
  WorldLightingKey = (BYTE)LimitKey(WorldLightingKey);
  PlaceAtKey(WorldLightingKey);
}

void AMover::SetBrushRaytraceKey() {
  BrushLightingKey = (BYTE)LimitKey(BrushLightingKey);
  PlaceAtKey(BrushLightingKey);
}

void AMover::PreRaytrace() {
  SavedLocation = FVector(0.f, 0.f, 0.f);
  SavedRotation = FRotator(0, 0, 0);
  SetWorldRaytraceKey();
}

void AMover::PostRaytrace() {
  PlaceAtKey(CurrentKey);
  SavedLocation = FVector(0.f, 0.f, 0.f);
  SavedRotation = FRotator(0, 0, 0);
}

UBOOL AMover::ShouldTrace(AActor* SourceActor, DWORD TraceFlags) { return (TraceFlags & TB_Movers) != 0; }
