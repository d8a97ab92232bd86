// The projector actor, as far as the actors it is attached to see it: the
// render record it hands them (AActor::AttachProjector). Its frustum,
// matrices and natives come with the renderer. Engine code may include it.
#pragma once

#include "Engine/Actors/Actor.h"
#include "Engine/Render/RenderStandIns.h"

class AProjector : public AActor {
  DECLARE_CLASS(AProjector, AActor, 0, "Engine")

public:
  FProjectorRenderInfo* RenderInfo;  // the current render record; none while detached

  virtual ~AProjector() { ConditionalDestroy(); }
};
