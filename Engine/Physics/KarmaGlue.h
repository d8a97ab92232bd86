// The actor's calls into the rigid-body glue. Stand-ins until the physics
// subsystem lands: they do nothing. Engine code may include it.
#pragma once

class AActor;

// Creates the actor's rigid-body state and starts its simulation.
inline void KInitActorKarma(AActor* Actor) {}
// Takes the actor out of the rigid-body world.
inline void KTermActorKarma(AActor* Actor) {}
