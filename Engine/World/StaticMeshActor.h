// The actor that places a static mesh in a level ("StaticMeshActor"); its
// mesh, skins, draw scales and instance are AActor's. Engine and game code
// may include it.
#pragma once

#include "Engine/Actors/Actor.h"

class AStaticMeshActor : public AActor {
  DECLARE_CLASS(AStaticMeshActor, AActor, 0, "Engine")

public:
  // Zero-collision projectiles pass through the actor although it stops
  // line traces.
  static constexpr DWORD bZeroCollisionPassThrough = 0x80000000u;
  DWORD StaticMeshActorFlags;

  virtual ~AStaticMeshActor() { ConditionalDestroy(); }
};
