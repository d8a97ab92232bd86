// The BSP model: the level's world geometry and every brush's shape. Its
// collision answers only what the brush box and the zone table give until the
// BSP collision lands: a brush owner collides as its model's bounding box
// moved to the owner's location; the level's own model (no owner) is free
// everywhere and every point lies in the level's zone. Engine code may
// include it.
#pragma once

#include "Engine/Actors/Actor.h"
#include "Engine/Movement/Primitive.h"

class AZoneInfo;

// Nodes, surfaces and leaves as far as the level's queries read them.
struct FBspNode {
  INT iSurf;        // the node's surface in Surfs
  BYTE iZone[2];    // zone number behind and in front
  INT iLeaf[2];     // leaf behind and in front
};

struct FBspSurf {
  DWORD PolyFlags;  // 0x1 and 0x80 (backdrop) are skipped by shadow traces
};

// One BSP leaf: the zone it lies in.
struct FLeaf {
  INT iZone;
};

// One zone of a BSP model.
struct FZoneProperties {
  AZoneInfo* ZoneActor;  // the zone's actor, or null: the level info stands for it
};

class UModel : public UPrimitive {
  DECLARE_CLASS(UModel, UPrimitive, 0, "Engine")

public:
  static constexpr INT MaxZones = 64;

  TArrayNoInit<FBspNode> Nodes;
  TArrayNoInit<FBspSurf> Surfs;
  TArrayNoInit<FLeaf> Leaves;
  INT NumZones;
  FZoneProperties Zones[MaxZones];

  virtual ~UModel() { ConditionalDestroy(); }

  // Reference walkers (collection) see the zone actors; the stored form of
  // the model comes with the geometry.
  void Serialize(FArchive& Ar) override;
  using UObject::Modify;
  // Records the model for undo (nothing is recorded in this system).
  void Modify(INT DoTransArrays) { UObject::Modify(); }
  // Releases the spare capacity of the model's arrays.
  void ShrinkModel() {
    Nodes.Shrink();
    Surfs.Shrink();
    Leaves.Shrink();
  }

  UBOOL PointCheck(FCheckResult& Result, AActor* Owner, const FVector& Location, const FVector& Extent,
                   DWORD ExtraNodeFlags) override;
  UBOOL LineCheck(FCheckResult& Result, AActor* Owner, const FVector& End, const FVector& Start,
                  const FVector& Extent, DWORD ExtraNodeFlags, DWORD TraceFlags) override;
  FBox GetCollisionBoundingBox(const AActor* Owner) const override;
  UBOOL UseCylinderCollision(const AActor* Owner) override { return 0; }

  // The zone, leaf and zone number of a location; LevelZone stands for the
  // default zone.
  virtual FPointRegion PointRegion(AZoneInfo* LevelZone, FVector Location) const;
  // Appends the leaves that Box touches (the BSP walk comes with the BSP
  // collision; none yet).
  void BoxLeaves(const FBox& Box, TArray<INT>& Leaves) const {}
  // The polygon flags of the surface of BSP node iNode (0 when out of range).
  DWORD NodeSurfaceFlags(INT iNode) const;

  // The model's polygon list object (none yet).
  UObject* GetPolys() const { return nullptr; }
  // True when the line crosses no solid part of the model.
  UBOOL FastLineCheck(FVector End, FVector Start);
  // Recomputes the bounds from the polygons (nothing to do yet).
  void BuildBound() {}
};
