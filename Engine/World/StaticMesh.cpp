#include "Engine/World/StaticMesh.h"

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Actor.h"

IMPLEMENT_CLASS(UStaticMesh)
// The collision members are native until the mesh's own properties land.
BEGIN_SCRIPT_LAYOUT(UStaticMesh)
  SCRIPT_NATIVE(kDOPTree)
END_SCRIPT_LAYOUT(UStaticMesh)

namespace {

// The line check's pull-back: 0.1 of the trace for lengths 1 to 40, 4 units'
// worth beyond, 0.1 unit's below.
FLOAT PulledBack(FLOAT Time, const FVector& Start, const FVector& End) {
  const FLOAT Length = (End - Start).Size();
  const FLOAT Back = Length > 0.f ? Clamp(0.1f, 0.1f / Length, 4.f / Length) : 0.f;
  return Clamp(Time - Back, 0.f, 1.f);
}

}  // namespace

UBOOL UStaticMesh::LineCheck(FCheckResult& Result, AActor* Owner, const FVector& End, const FVector& Start,
                             const FVector& Extent, DWORD ExtraNodeFlags, DWORD TraceFlags) {
  if (!kDOPTree.Nodes.Num())
    return 1;
  Result.Time = 1.f;
  const UBOOL bZeroExtent = Extent == FVector(0.f, 0.f, 0.f);
  UBOOL bHit = 0;
  FVector From = Start;
  if (bZeroExtent) {
    FkDOPLineCollisionCheck Check(&Result, Owner, this, kDOPTree, VertexStream.Vertices, Start, End);
    bHit = kDOPTree.LineCheck(Check);
    if (bHit)
      Result.Normal = Check.GetHitNormal();
  } else {
    FkDOPBoxCollisionCheck Check(&Result, Owner, this, kDOPTree, VertexStream.Vertices, Start, End, Extent);
    bHit = kDOPTree.BoxCheck(Check);
    if (bHit) {
      Result.Normal = Check.GetHitNormal();
    } else if (Check.bStartsPenetrating) {
      // Started touching the mesh: once more from 5 units back.
      From = Start - (End - Start).SafeNormal() * 5.f;
      FkDOPBoxCollisionCheck Retry(&Result, Owner, this, kDOPTree, VertexStream.Vertices, From, End, Extent);
      bHit = kDOPTree.BoxCheck(Retry);
      if (bHit)
        Result.Normal = Retry.GetHitNormal();
    }
  }
  if (!bHit) {
    Result.Time = 1.f;
    return 1;
  }
  Result.Actor = Owner;
  Result.Primitive = this;
  Result.Time = PulledBack(Result.Time, From, End);
  Result.Location = From + (End - From) * Result.Time;
  // Step 5 reads the first material record; a mesh without one keeps none.
  if (!Result.Material && Materials.Num())
    Result.Material = Materials(0).Material;
  return 0;
}

UBOOL UStaticMesh::PointCheck(FCheckResult& Result, AActor* Owner, const FVector& Location, const FVector& Extent,
                              DWORD ExtraNodeFlags) {
  if (!kDOPTree.Nodes.Num())
    return 1;
  FkDOPPointCollisionCheck Check(&Result, Owner, this, kDOPTree, VertexStream.Vertices, Location, Extent);
  if (!kDOPTree.PointCheck(Check))
    return 1;
  Result.Normal = Check.GetHitNormal().SafeNormal();
  Result.Location = Check.GetHitLocation();
  Result.Actor = Owner;
  Result.Primitive = this;
  return 0;
}

FBox UStaticMesh::GetCollisionBoundingBox(const AActor* Owner) const {
  if (!Owner)
    return BoundingBox;
  return BoundingBox.TransformBy(const_cast<AActor*>(Owner)->LocalToWorld());
}

FVector UStaticMesh::GetEncroachExtent(AActor* Owner) {
  FVector Center, Extent;
  GetCollisionBoundingBox(Owner).GetCenterAndExtents(Center, Extent);
  return Extent;
}

FVector UStaticMesh::GetEncroachCenter(AActor* Owner) {
  const FBox Box = GetCollisionBoundingBox(Owner);
  return (Box.Min + Box.Max) * 0.5f;
}
