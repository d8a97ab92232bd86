// The static mesh. Stand-in until the world-content subsystem lands: it holds
// what its collision needs (vertex positions, the collision tree, the
// material records) and answers the level's checks through its kDOP tree; it
// has no stored form, streams for drawing or skins yet. Engine code may
// include it.
#pragma once

#include "Core/Foundation/VertexStream.h"
#include "Engine/Movement/KDopTree.h"
#include "Engine/Movement/Primitive.h"

class AActor;
class UMaterial;

// Vertex positions, three floats a vertex.
class FStaticMeshPositionStream : public TVertexStream<FVector> {
public:
  FStaticMeshPositionStream() : TVertexStream<FVector>(CT_Float3, FVF_Position) {}
};

// A material slot: section i draws with record i.
struct FStaticMeshMaterial {
  UMaterial* Material = nullptr;
  UBOOL EnableCollision = 0;
  UBOOL OldEnableCollision = 0;
  UBOOL DisableCastShadows = 0;
  UBOOL OldDisableCastShadows = 0;
  UBOOL NODRAW = 0;
};

class UStaticMesh : public UPrimitive {
  DECLARE_CLASS(UStaticMesh, UPrimitive, 0, "Engine")

public:
  FStaticMeshPositionStream VertexStream;
  TArray<FStaticMeshMaterial> Materials;
  FkDOPTree kDOPTree;

  virtual ~UStaticMesh() { ConditionalDestroy(); }
  // The material of skin Index for the actor (none yet).
  UMaterial* GetSkin(AActor* Owner, INT Index) { return nullptr; }
  // Prepares the per-vertex spheres distance fading reads, with the near and
  // far fade distances (nothing without vertex data yet).
  virtual void CreateBoundingSphereArray(FLOAT Near, FLOAT Far) {}

  // Collision through the tree, in the owner's space. A line hit's time is
  // pulled back (0.1 for traces of 1 to 40 units, 4 units' worth for longer,
  // 0.1 unit's for shorter); a swept box that starts touching the mesh is
  // tried again from 5 units back. Hits without a material get the first
  // record's. A mesh without tree nodes is never hit.
  UBOOL PointCheck(FCheckResult& Result, AActor* Owner, const FVector& Location, const FVector& Extent,
                   DWORD ExtraNodeFlags) override;
  UBOOL LineCheck(FCheckResult& Result, AActor* Owner, const FVector& End, const FVector& Start,
                  const FVector& Extent, DWORD ExtraNodeFlags, DWORD TraceFlags) override;
  // BoundingBox, in mesh space.
  FBox GetRenderBoundingBox(const AActor* Owner) override { return BoundingBox; }
  FSphere GetRenderBoundingSphere(const AActor* Owner) override { return BoundingSphere; }
  // BoundingBox carried into the world by the owner's transform (its eight
  // corners enclosed).
  FBox GetCollisionBoundingBox(const AActor* Owner) const override;
  UBOOL UseCylinderCollision(const AActor* Owner) override { return 0; }
  // Half the size and the centre of the collision bounding box.
  FVector GetEncroachExtent(AActor* Owner) override;
  FVector GetEncroachCenter(AActor* Owner) override;
};
