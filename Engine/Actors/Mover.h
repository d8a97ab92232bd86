// Movers: brush actors (doors, lifts, gates) that move between up to 24 key
// positions. The moving-brush physics interpolates between the keys; the
// mover keeps the key data consistent when a designer drags it, takes a
// lighting key around a lighting build, and is seen only by traces that ask
// for movers. Engine code may include it.
#pragma once

#include "Engine/Actors/Actor.h"
#include "Engine/Actors/EngineActors.h"

class ADoor;

class AMover : public AActor {
  DECLARE_CLASS(AMover, AActor, 0x800, "Engine")

public:
  enum { NumKeys = 24 };
  // The lighting key that means none.
  enum { NoLightingKey = 255 };

  BYTE GlideMode;         // 1: smooth start and stop
  BYTE CurrentKey;        // the key the mover is at or moves to
  BYTE WorldLightingKey;  // taken while the world's lighting is computed
  BYTE BrushLightingKey;  // taken while the mover's own lighting is computed
  FVector KeyOffsets[NumKeys];     // relative to BaseLocation
  FRotator KeyRotations[NumKeys];  // relative to BaseRotation
  FVector BaseLocation;
  FVector PrevLocation;   // start of the current interpolation
  FVector SavedLocation;  // placement saved around a lighting build
  FRotator BaseRotation;
  FRotator PrevRotation;
  FRotator SavedRotation;
  FLOAT MoveAlpha;  // interpolation progress, 0 to 1
  FLOAT MoveRate;   // progress per second
  static constexpr DWORD bSkipRotationWhenUnseen = 0x80000000u;  // PHYS_Rotating stops 2 s after the last draw
  TArrayNoInit<AAntiPortalActor*> AntiPortalList;  // occluders switched with the mover
  DWORD MoverFlags;
  // The door chain ADoor::InitForPathFinding builds: movers of one non-zero
  // group open together; the first mover leads, the rest follow it in turn.
  INT MoverGroup;
  AMover* Leader;
  AMover* Follower;
  ADoor* DoorMarker;  // the door node this mover belongs to

  virtual ~AMover();

  // UObject.
  // The actor's load, then the marker values of "nothing saved" and the
  // brush polygons' link indices renumbered.
  void PostLoad() override;
  // Limits the current key and places the mover at it from its base.
  void PostEditChange() override;

  // AActor.
  // Keeps the current key (or, at key 0, the base) in step with where the
  // designer put the mover.
  void PostEditMove() override;
  void PreRaytrace() override;
  void PostRaytrace() override;
  // The key origin is where the mover is spawned.
  void Spawned() override;
  // Only traces that ask for movers (TB_Movers) see a mover.
  UBOOL ShouldTrace(AActor* SourceActor, DWORD TraceFlags) override;
  UBOOL IsAMover() override { return 1; }
  // Movers glide between keys, fall, fly or trail (Engine/Movement/).
  void performPhysics(FLOAT DeltaSeconds) override;
  void physMovingBrush(FLOAT DeltaTime);
  void eventKeyFrameReached();

  // Operations AMover adds: placing the mover at its world or brush lighting
  // key (nothing for the world key 255).
  virtual void SetWorldRaytraceKey();
  virtual void SetBrushRaytraceKey();

  // The world placement of key Key (limited to 23).
  FVector KeyLocation(INT Key) const { return BaseLocation + KeyOffsets[LimitKey(Key)]; }
  FRotator KeyRotation(INT Key) const { return BaseRotation + KeyRotations[LimitKey(Key)]; }
  static INT LimitKey(INT Key) { return Key < NumKeys - 1 ? Key : NumKeys - 1; }

private:
  // Moves the mover to a key, out of and back into the collision hash when it
  // collides with actors.
  void PlaceAtKey(INT Key);
};
