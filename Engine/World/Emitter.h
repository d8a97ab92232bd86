// The particle effect actor ("Emitter") and its particle emitters.
// Stand-in until the particle system lands: the particle emitters are data
// (their colour scales, which effects rewrite) and nothing spawns
// particles, so Kill, which makes the effect run out, only counts the
// request. Engine and game code may include it.
#pragma once

#include "Engine/Actors/Actor.h"

// A particle's colour over its life: Color from RelativeTime (0..1) on.
struct FParticleColorScale {
  FLOAT RelativeTime;
  FColor Color;
};

// One particle emitter of an effect.
class UParticleEmitter : public UObject {
  DECLARE_CLASS(UParticleEmitter, UObject, 0, "Engine")

public:
  TArrayNoInit<FParticleColorScale> ColorScale;

  virtual ~UParticleEmitter() { ConditionalDestroy(); }
};

class AEmitter : public AActor {
  DECLARE_CLASS(AEmitter, AActor, 0, "Engine")

public:
  TArrayNoInit<UParticleEmitter*> Emitters;  // the effect's particle emitters
  INT KillRequests;  // native: how often Kill was called

  virtual ~AEmitter() { ConditionalDestroy(); }

  // Operations AEmitter adds, in slot order.
  virtual void Initialize() {}
  // Stops the effect's spawning so that it dies once its particles expire.
  virtual void Kill() { KillRequests++; }

  DECLARE_FUNCTION(execKill);
};
