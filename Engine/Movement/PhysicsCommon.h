// What the movement physics files share: the trace masks, the sub-step rule,
// the volume's values with the level's defaults where an actor has no volume,
// and the zero move that applies a rotation. Engine/Movement/ only.
#pragma once

#include "Engine/Actors/Actor.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionHash.h"

// What blocks a moving actor.
constexpr DWORD TRACE_Blocking =
    TB_Pawns | TB_Movers | TB_WorldBsp | TB_Volumes | TB_OtherActors | TB_BlockingOnly | TB_WorldActors;
// The walking floor probe: the blocking mask with the floor's colour.
constexpr DWORD TRACE_FloorProbe = TRACE_Blocking | TB_HitColor;
// The surfaces a spider pawn, root motion and the ledge probes look for.
constexpr DWORD TRACE_Surfaces = TB_Movers | TB_WorldBsp | TB_WorldActors;
// Encroachment of a posture change.
constexpr DWORD TRACE_Encroach = TB_Pawns | TB_Movers | TB_OtherActors;

// Sub-steps of walking, falling and spider movement, and the limit of one tick.
constexpr FLOAT MaxSubStep = 0.05f;
constexpr INT MaxPhysicsIterations = 8;

// The next sub-step of Remaining seconds: all of it up to 0.05 s, else the
// smaller of 0.05 s and half of it.
inline FLOAT NextSubStep(FLOAT Remaining) {
  return Remaining > MaxSubStep ? Min(MaxSubStep, 0.5f * Remaining) : Remaining;
}

inline FVector VolumeGravity(const AActor* Actor) {
  return Actor->CurrentPhysicsVolume ? Actor->CurrentPhysicsVolume->Gravity : FVector(0.f, 0.f, 0.f);
}
inline FVector VolumeZoneVelocity(const AActor* Actor) {
  return Actor->CurrentPhysicsVolume ? Actor->CurrentPhysicsVolume->ZoneVelocity : FVector(0.f, 0.f, 0.f);
}
inline UBOOL InWater(const AActor* Actor) {
  return Actor->CurrentPhysicsVolume &&
         (Actor->CurrentPhysicsVolume->PhysicsVolumeFlags & APhysicsVolume::bWaterVolume) != 0;
}
// (0, 0, 1) when gravity pulls up, else (0, 0, -1).
inline FVector GravityDirection(const AActor* Actor) {
  return FVector(0.f, 0.f, VolumeGravity(Actor).Z > 0.f ? 1.f : -1.f);
}

// Moves the actor by Delta keeping its rotation; Hit takes the first hit.
inline UBOOL PhysicsMove(AActor* Actor, const FVector& Delta, FCheckResult& Hit) {
  Hit = FCheckResult(1.f);
  return Actor->XLevel->MoveActor(Actor, Delta, Actor->Rotation, Hit);
}
// Turns the actor with a move by the zero vector.
inline void TurnInPlace(AActor* Actor, const FRotator& NewRotation) {
  FCheckResult Hit(1.f);
  Actor->XLevel->MoveActor(Actor, FVector(0.f, 0.f, 0.f), NewRotation, Hit);
}
// The part of Delta along the plane of Normal.
inline FVector AlongPlane(const FVector& Delta, const FVector& Normal) { return Delta - Normal * (Delta | Normal); }
