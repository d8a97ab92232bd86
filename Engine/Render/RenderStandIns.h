// The render-side types the actor holds: materials, the BSP model, the actor's
// render record and its projections. Stand-ins until the rendering subsystem
// lands: the calls the actor makes do nothing yet. Engine code may include it.
#pragma once

#include "Core/Object/Object.h"
#include "Engine/Movement/Model.h"
#include "Engine/Movement/Primitive.h"

class AActor;
class AZoneInfo;

class UMaterial : public UObject {
  DECLARE_CLASS(UMaterial, UObject, 0, "Engine")

public:
  virtual ~UMaterial() { ConditionalDestroy(); }
  // The surface kind of impacts on this material.
  BYTE GetSurfaceType() const { return 0; }
};

// The actor's render record.
class FDynamicActor {
public:
  explicit FDynamicActor(AActor* InActor) : Actor(InActor) {}
  virtual ~FDynamicActor() = default;
  AActor* Actor;
};

// The render-side record of a light, owned by its actor.
class FDynamicLight {
public:
  explicit FDynamicLight(AActor* InActor) : Actor(InActor) {}
  virtual ~FDynamicLight() = default;
  AActor* Actor;
};

// Reference-counted projection data.
struct FProjectorRenderInfo {
  UMaterial* Material = nullptr;
  UMaterial* Texture = nullptr;
  // Drops one reference (no record is shared yet).
  void RemoveReference() {}
};

// A precomputed projection, owned by its actor.
struct FStaticProjectorInfo {
  FProjectorRenderInfo* RenderInfo = nullptr;
  UMaterial* BitmapMaterial = nullptr;
};
