// The render-side types the actor holds: the view, the actor's render record
// and its projections (and the built-in materials they draw through).
// Stand-ins until the rendering subsystem lands: the calls the actor makes do
// nothing yet. Engine code may include it.
#pragma once

#include "Core/Object/Object.h"
#include "Engine/Movement/Model.h"
#include "Engine/Movement/Primitive.h"
#include "Engine/Render/BuiltInShaders.h"
#include "Engine/Render/RenderDevice.h"
#include "Engine/Render/Texture.h"

class AActor;
class AZoneInfo;
class UViewport;

// A view of the level: the camera's axes in world space, the viewport it
// draws into, where it looks from and the actor it looks for (null when
// none).
class FLevelSceneNode {
public:
  virtual ~FLevelSceneNode() = default;
  FVector CameraX;  // the camera's right
  FVector CameraY;  // the camera's down
  UViewport* Viewport = nullptr;
  FVector ViewOrigin = FVector(0.f, 0.f, 0.f);
  AActor* ViewActor = nullptr;
};

// The actor's render record: its bounds, the box its BSP leaves were found
// for, and its ambient colours.
class FDynamicActor {
public:
  explicit FDynamicActor(AActor* InActor);
  virtual ~FDynamicActor() = default;
  // Refreshes the bounding box from the actor.
  void Update();

  AActor* Actor;
  INT Revision;            // the actor's RenderRevision this record was made for
  FBox BoundingBox;
  FBox LeafBox;            // valid once leaves were found for it
  FColor AmbientColor;
  FVector ZoneAmbientColor;
};

// The render-side record of a light, owned by its actor.
class FDynamicLight {
public:
  explicit FDynamicLight(AActor* InActor) : Actor(InActor) {}
  virtual ~FDynamicLight() = default;
  AActor* Actor;
};

// Reference-counted projection data: its projector holds the first
// reference, every surface it is attached to one more. Stand-in until the
// renderer lands: whoever makes a record keeps its memory, and every
// projection lives.
struct FProjectorRenderInfo {
  INT ReferenceCount = 1;
  UMaterial* Material = nullptr;
  UMaterial* Texture = nullptr;

  virtual ~FProjectorRenderInfo() = default;
  FProjectorRenderInfo* AddReference() {
    ReferenceCount++;
    return this;
  }
  // Drops one reference; the record is released when none remain.
  void RemoveReference() {
    if (--ReferenceCount == 0)
      Release();
  }
  // Whether the projection still lives at Time (seconds of level time); a
  // projection that has expired drops one reference itself and answers 0.
  virtual UBOOL Render(DOUBLE Time) { return 1; }
  virtual void Release() {}
};

// A precomputed projection, owned by its actor.
struct FStaticProjectorInfo {
  FProjectorRenderInfo* RenderInfo = nullptr;
  UMaterial* BitmapMaterial = nullptr;
};
