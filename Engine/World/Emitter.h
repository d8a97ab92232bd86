// The particle effect actor ("Emitter"). Stand-in until the particle system
// lands: it holds no particle emitters yet, so Kill, which makes the effect
// run out, only counts the request. Engine code may include it.
#pragma once

#include "Engine/Actors/Actor.h"

class AEmitter : public AActor {
  DECLARE_CLASS(AEmitter, AActor, 0, "Engine")

public:
  INT KillRequests;  // native: how often Kill was called

  virtual ~AEmitter() { ConditionalDestroy(); }

  // Operations AEmitter adds, in slot order.
  virtual void Initialize() {}
  // Stops the effect's spawning so that it dies once its particles expire.
  virtual void Kill() { KillRequests++; }

  DECLARE_FUNCTION(execKill);
};
