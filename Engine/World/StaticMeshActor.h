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

class FStaticIndexBuffer;

// A static mesh actor whose list sections are drawn back to front
// ("StaticMeshActorSorted"): per view slot it keeps a copy of the mesh's
// index buffer with each list section's triangles ordered farthest first for
// the slot's last view origin, sorted again once the viewer has moved more
// than ResortDistance. The renderer uses slot 0.
class AStaticMeshActorSorted : public AStaticMeshActor {
  DECLARE_CLASS(AStaticMeshActorSorted, AStaticMeshActor, 0, "Engine")

public:
  static constexpr INT NumViews = 2;
  FLOAT ResortDistance;
  FStaticIndexBuffer* SortedIndexBuffers[NumViews];  // owned; null until needed
  UStaticMesh* SortedMeshes[NumViews];               // the mesh each buffer was filled from
  FVector LastSortOrigins[NumViews];                 // the view origin of each buffer's last sort

  virtual ~AStaticMeshActorSorted() { ConditionalDestroy(); }
  // Frees both slots, then the base.
  void Destroy() override;

  // Brings slot View up to date for a world-space view origin: a strip
  // section copied as stored, a list section's triangles farthest first
  // (squared distance of their centroids to the view origin in mesh space).
  void SortGeometry(INT View, const FVector& ViewOrigin);
  FStaticIndexBuffer* GetIndexBuffer(INT View) const;
  // Replaces the slot's buffer when it was filled from another mesh, is
  // missing, or holds another number of indices than the mesh; 1 when it did.
  INT CheckIndexBuffer(INT View);
  void AllocateIndexBuffer(INT View);
  void FreeIndexBuffer(INT View);
};
