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
#include "Engine/Render/DynamicActor.h"
#include "Engine/Render/DynamicLight.h"
#include "Engine/Render/SceneNode.h"

class AActor;
class AProjector;
class AZoneInfo;
class UViewport;

// Reference-counted projection data: its projector holds the first
// reference, every surface it is attached to one more. Stand-in until the
// renderer lands: whoever makes a record keeps its memory, and every
// projection lives.
// Projection flags an actor's view tests.
constexpr DWORD PRF_ProjectOnMeshes = 0x1;
constexpr DWORD PRF_ProjectOnStaticMeshes = 0x2;

struct FProjectorRenderInfo {
  INT ReferenceCount = 1;
  UMaterial* Material = nullptr;
  UMaterial* Texture = nullptr;
  AProjector* Projector = nullptr;
  DWORD GroupMask = 0;   // actor groups it reaches; 0 for all
  DWORD ProjectorFlags = PRF_ProjectOnMeshes | PRF_ProjectOnStaticMeshes;
  FPlane FrustumPlanes[6] = {};  // outward planes; all zero reach everywhere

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
