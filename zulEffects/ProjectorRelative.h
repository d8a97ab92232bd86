// The effects package's projector that stays glued to an actor (package
// "zulEffects"): a fixed offset and direction in that actor's own frame,
// followed whenever script asks; at most three per actor. Main thread only;
// script drives it through its two natives.
#pragma once

#include "Engine/Render/Projector.h"

struct AProjectorRelative_execSetRelativeProjector_Parms {
  AActor* Other;
  FVector WorldLocation;
  FRotator WorldRotation;
};

class AProjectorRelative : public AProjector {
  DECLARE_CLASS(AProjectorRelative, AProjector, 0, "zulEffects")

public:
  enum { MaxPerActor = 3 };

  AActor* RelativeActor;      // the actor followed; null when detached
  FVector RelativeLocation;   // offset in the actor's frame
  FRotator RelativeRotation;  // direction in the actor's frame
  FLOAT AttachTime;           // level seconds when attached

  virtual ~AProjectorRelative() { ConditionalDestroy(); }

  // Glues the projector to Other at a world pose (null detaches). A fourth
  // projector on one actor destroys the one attached earliest.
  void SetRelativeProjector(AActor* Other, const FVector& WorldLocation, const FRotator& WorldRotation);
  // Moves and turns the projector to its pose on the actor it follows.
  void UpdateRelativeProjector();

  DECLARE_FUNCTION(execSetRelativeProjector);
  DECLARE_FUNCTION(execUpdateRelativeProjector);
};

extern FNativeEntry GzulEffectsAProjectorRelativeNatives[];
DECLARE_NATIVE_LOOKUP(zulEffects, AProjectorRelative)
