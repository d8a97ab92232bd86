// The actor's calls into the rigid-body glue. Stand-ins until the physics
// subsystem lands: they do nothing but tell GKineticCallHook, when one is set,
// which call was made. Engine code may include it.
#pragma once

#include "Core/Foundation/CoreTypes.h"
#include "Core/Foundation/MathTypes.h"
// The kit's car-wheel queries the car steering reads.
#include "Platform/Physics/CarWheel.h"

class AActor;
class AKConstraint;
class FOutputDevice;
class ULevel;

// Told of every call below with its name, actor and integer argument (0
// when it takes none). Null in the product.
extern void (*GKineticCallHook)(const TCHAR* Call, AActor* Actor, INT Arg);

// Creates the actor's rigid-body state and starts its simulation.
inline void KInitActorKinetic(AActor* Actor) {
  if (GKineticCallHook)
    GKineticCallHook("KInitActorKinetic", Actor, 0);
}
// Takes the actor out of the rigid-body world.
inline void KTermActorKinetic(AActor* Actor) {
  if (GKineticCallHook)
    GKineticCallHook("KTermActorKinetic", Actor, 0);
}
// Stops simulating the actor's body.
inline void KTermActorDynamics(AActor* Actor) {
  if (GKineticCallHook)
    GKineticCallHook("KTermActorDynamics", Actor, 0);
}
// Ends the ragdoll of the actor's skeletal mesh instance.
inline void KTermSkeletonKinetic(AActor* Actor) {
  if (GKineticCallHook)
    GKineticCallHook("KTermSkeletonKinetic", Actor, 0);
}
// Releases a constraint's state.
inline void KTermConstraintKinetic(AKConstraint* Constraint) {
  if (GKineticCallHook)
    GKineticCallHook("KTermConstraintKinetic", (AActor*)Constraint, 0);
}
// Creates (1) or removes (0) the actor's contact generation.
inline void KActorContactGen(AActor* Actor, INT bGenerate) {
  if (GKineticCallHook)
    GKineticCallHook("KActorContactGen", Actor, bGenerate);
}
// Releases the collision pairs that involve the actor.
inline void KGoodbyeActorAffectedPairs(AActor* Actor) {
  if (GKineticCallHook)
    GKineticCallHook("KGoodbyeActorAffectedPairs", Actor, 0);
}
// Positions between world units and the kit's (one kit unit is 50 world units).
inline void KU2MEPosition(FLOAT* Out, const FVector& In) {
  Out[0] = In.X * 0.02f;
  Out[1] = In.Y * 0.02f;
  Out[2] = In.Z * 0.02f;
}
inline void KME2UPosition(FVector* Out, const FLOAT* In) { *Out = FVector(In[0] * 50.f, In[1] * 50.f, In[2] * 50.f); }
// The nearest hit of a segment (kit units) on the bodies of the actor's
// ragdoll: point and normal, distance along the segment and body index.
struct FKineticSegmentHit {
  FLOAT Point[3];
  FVector Normal;
  FLOAT Distance;
  INT Body;
};
// Answers the segment checks of ragdolls until the kit lands; null in the
// product (no ragdoll has bodies), set by tests.
extern UBOOL (*GKineticSegmentHook)(AActor* Actor, const FLOAT* Start, const FLOAT* End, FKineticSegmentHit& Hit);
// Tests the ragdoll's bodies (each brought up to date first) against the
// segment; 1 with the nearest hit in Hit.
inline UBOOL KRagdollSegmentCheck(AActor* Actor, const FLOAT* Start, const FLOAT* End, FKineticSegmentHit& Hit) {
  if (GKineticCallHook)
    GKineticCallHook("KRagdollSegmentCheck", Actor, 0);
  return GKineticSegmentHook ? GKineticSegmentHook(Actor, Start, End, Hit) : 0;
}
// Starts the physics kit's glue (its global data); the game engine's start-up
// calls it once.
void KInitGameKinetic();
// Ends the kit when the glue's termination flag is set; nothing otherwise.
void KTermGameKinetic();
// The glue's global data: whether it was started, the termination flag the
// game engine's shut-down sets before KTermGameKinetic, and the physics debug
// drawing options (none set: no debug drawing).
struct FKineticGlobals {
  INT bInitialized;
  INT bAutoEvolve;
  INT bTerminate;
  DWORD DebugDrawFlags;
};
extern FKineticGlobals* KGData;
// Puts the level into the rigid-body world.
inline void KInitLevelKinetic(ULevel* Level) {}
// Steps the level's rigid-body world by DeltaSeconds.
inline void KTickLevelKinetic(ULevel* Level, FLOAT DeltaSeconds) {
  if (GKineticCallHook)
    GKineticCallHook("KTickLevelKinetic", nullptr, 0);
}
// Clears the level's flag that its rigid-body world was stepped this frame.
inline void KClearLevelKineticStepped(ULevel* Level) {}
// Takes the level out of the rigid-body world.
inline void KTermLevelKinetic(ULevel* Level) {}
// Whether the physics debug drawing is on (any debug drawing option set).
inline UBOOL KDebugDrawing() { return KGData && KGData->DebugDrawFlags != 0; }
// Draws the level's physics constraints, for debugging; the level view calls
// it while debug drawing is on.
inline void KLevelDebugDrawConstraints(const ULevel* Level) {
  if (GKineticCallHook)
    GKineticCallHook("KLevelDebugDrawConstraints", nullptr, 0);
}
// Initialises a rigid-body triangle-list buffer of 51212 bytes.
inline void KineticTriListDataInit(void* Buffer) {}
// The rigid-body kit's console commands; none is handled yet.
inline UBOOL KExecCommand(const TCHAR* Cmd, FOutputDevice* Ar) { return 0; }
