// The actor's calls into the rigid-body glue. Stand-ins until the physics
// subsystem lands: they do nothing. Engine code may include it.
#pragma once

#include "Core/Foundation/CoreTypes.h"

class AActor;
class FOutputDevice;
class ULevel;

// Creates the actor's rigid-body state and starts its simulation.
inline void KInitActorKarma(AActor* Actor) {}
// Takes the actor out of the rigid-body world.
inline void KTermActorKarma(AActor* Actor) {}
// Puts the level into the rigid-body world.
inline void KInitLevelKarma(ULevel* Level) {}
// Takes the level out of the rigid-body world.
inline void KTermLevelKarma(ULevel* Level) {}
// The rigid-body kit's console commands; none is handled yet.
inline UBOOL KExecCommand(const TCHAR* Cmd, FOutputDevice* Ar) { return 0; }
