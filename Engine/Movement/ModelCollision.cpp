// The BSP model's collision: until the BSP collision lands a brush owner
// collides as its model's bounding box moved to the owner's location; the
// level's own model (no owner) is free everywhere and every point lies in the
// level's zone.
#include "Engine/Render/Model.h"

FBox UModel::GetCollisionBoundingBox(const AActor* Owner) const {
  if (!Owner || !BoundingBox.IsValid)
    return BoundingBox;
  return FBox(BoundingBox.Min + Owner->Location, BoundingBox.Max + Owner->Location);
}

UBOOL UModel::PointCheck(FCheckResult& Result, AActor* Owner, const FVector& Location, const FVector& Extent,
                         DWORD ExtraNodeFlags) {
  if (!Owner || BoxPointCheck(Result, GetCollisionBoundingBox(Owner), Location, Extent))
    return 1;
  Result.Actor = Owner;
  Result.Primitive = this;
  return 0;
}

UBOOL UModel::LineCheck(FCheckResult& Result, AActor* Owner, const FVector& End, const FVector& Start,
                        const FVector& Extent, DWORD ExtraNodeFlags, DWORD TraceFlags) {
  Result.Time = 1.f;
  if (!Owner || BoxLineCheck(Result, GetCollisionBoundingBox(Owner), End, Start, Extent))
    return 1;
  Result.Actor = Owner;
  Result.Primitive = this;
  return 0;
}

FPointRegion UModel::PointRegion(AZoneInfo* LevelZone, FVector Location) const {
  FPointRegion Region;
  Region.Zone = LevelZone;
  Region.iLeaf = -1;
  Region.ZoneNumber = 0;
  return Region;
}

DWORD UModel::NodeSurfaceFlags(INT iNode) const {
  if (iNode < 0 || iNode >= Nodes.Num())
    return 0;
  const INT iSurf = Nodes(iNode).iSurf;
  return iSurf >= 0 && iSurf < Surfs.Num() ? Surfs(iSurf).PolyFlags : 0;
}
