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
  // Projects onto what the projector reaches (Only: that actor alone), or
  // removes the projection (Force: from static geometry too). Least forms
  // until the projector's renderer half lands: they do nothing.
  virtual void Attach(AActor* Only, AActor* Target) {}
  virtual void Detach(INT Force) {}
};
