// The dust a tracked vehicle throws up (package "zulEffects"): an effect
// owned by the vehicle whose two dust colours are tinted by the brightness
// of the ground under the vehicle's repulsors, when script asks. Main
// thread only.
#pragma once

#include "Engine/World/Emitter.h"

class ATankTrackDustEmitter : public AEmitter {
  DECLARE_CLASS(ATankTrackDustEmitter, AEmitter, 0, "zulEffects")

public:
  FColor DustColorA;  // the first colour-scale entry's colour at full brightness
  FColor DustColorB;  // the second's
  FLOAT MinBrightnessScale;  // over black ground
  FLOAT MaxBrightnessScale;  // over white ground

  virtual ~ATankTrackDustEmitter() { ConditionalDestroy(); }

  // Tints every particle emitter's first two colour-scale entries by the
  // average ground colour of the owner's repulsors; nothing without a
  // tracked owner or repulsors.
  void SetupLighting();

  DECLARE_FUNCTION(execSetupLighting);
};

extern FNativeEntry GzulEffectsATankTrackDustEmitterNatives[];
DECLARE_NATIVE_LOOKUP(zulEffects, ATankTrackDustEmitter)
