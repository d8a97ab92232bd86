// The BSP model's collision records and the plane helpers they share. A
// brush actor's model is tested in the actor's space: its planes are carried
// into world space by the owner's local-to-world matrix. Swept boxes and boxes
// are clipped against the convex hulls listed per solid leaf in LeafHulls;
// lines walk the tree. UModel's checks (ModelCollision.cpp) use these;
// movement code and tests may include it.
#pragma once

#include "Engine/Render/Model.h"

// Where two planes meet: a point on both and the line's direction. False,
// with both zero, when the planes are nearly parallel.
UBOOL FIntersectPlanes2(FVector& Point, FVector& Direction, const FPlane& Plane1, const FPlane& Plane2);

// The first node of Node's coplanar chain whose polygon contains HitLocation
// (model space), or -1.
INT ClipNode(const UModel* Model, INT Node, const FVector& HitLocation);

// The fast line check's walk over GLineCheckNodes from iNode: true when the
// segment stays in empty space, Outside being the state on entry.
UBOOL LineCheckInner(INT iNode, FVector End, FVector Start, UBOOL Outside);

// Set when the zero-extent line walk has been in empty space.
extern UBOOL GOutOfCorner;
// The node array the fast line check walks.
extern const TArray<FBspNode>* GLineCheckNodes;

// Hull list entries: bit 30 flips the named node's plane.
constexpr INT HullPlaneFlipped = 0x40000000;
// At most this many planes of a hull list are used.
constexpr INT MaxHullPlanes = 64;

// State shared by the box checks against one model.
struct FBoxCheckInfo {
  FCheckResult& Hit;
  UModel* Model;
  AActor* Owner;
  FMatrix ToWorld;      // the owner's local-to-world, or the identity
  FVector Extent;
  DWORD NodeFlags;
  INT NumHulls = 0;
  FVector HitNormal;
  FBox HullBox;
  FLOAT MatrixDet;
  FLOAT T0 = 0.f, T1 = 0.f;
  FMatrix NormalMatrix;  // ToWorld.TransposeAdjoint()
  FPlane Hulls[MaxHullPlanes];
  INT HullFlags[MaxHullPlanes];  // signs of each normal: X -1/+2, Y -4/+8, Z -16/+32
  const INT* HullNodes = nullptr;

  FBoxCheckInfo(FCheckResult& InHit, UModel* InModel, AActor* InOwner, const FVector& InExtent, DWORD InNodeFlags);

  // A model plane in world space.
  FPlane WorldPlane(const FPlane& Plane) const {
    return Owner ? Plane.TransformByUsingAdjointT(ToWorld, MatrixDet, NormalMatrix) : Plane;
  }
  // Loads the hull listed at iNode's collision bound. False when the list is
  // malformed (no end, no box words, an entry naming no node): the leaf then
  // stops nothing.
  UBOOL SetupHulls(INT iNode);
  // Runs Clip over the hull planes, the six faces of the hull box and the
  // bevels; false as soon as one separates.
  template <class T>
  UBOOL ClipHull(T& Clipper);
};

// A box at Point overlapping the model's solid hulls.
struct FBoxPointCheckInfo : public FBoxCheckInfo {
  FVector Point;
  FLOAT BestDist = 100000.f;

  FBoxPointCheckInfo(FCheckResult& InHit, UModel* InModel, AActor* InOwner, const FVector& InPoint,
                     const FVector& InExtent, DWORD InNodeFlags)
      : FBoxCheckInfo(InHit, InModel, InOwner, InExtent, InNodeFlags), Point(InPoint) {}

  // 0 when the box overlaps a solid hull below Node.
  UBOOL BoxPointCheck(INT Parent, INT Node, UBOOL Outside);
  // False when the plane separates the box; records the shallowest contact.
  UBOOL ClipTo(const FPlane& Plane, INT Index);
};

// A box swept from Start to End against the model's solid hulls.
struct FBoxLineCheckInfo : public FBoxCheckInfo {
  FVector End, Start, Vector;
  FLOAT Dist;
  UBOOL bHit = 0;

  FBoxLineCheckInfo(FCheckResult& InHit, UModel* InModel, AActor* InOwner, const FVector& InEnd,
                    const FVector& InStart, const FVector& InExtent, DWORD InNodeFlags)
      : FBoxCheckInfo(InHit, InModel, InOwner, InExtent, InNodeFlags),
        End(InEnd),
        Start(InStart),
        Vector(InEnd - InStart),
        Dist((InEnd - InStart).Size()) {}

  void BoxLineCheck(INT Parent, INT Node, UBOOL IsFront, UBOOL Outside);
  // Narrows T0 and T1 by the plane; false when it separates the sweep.
  UBOOL ClipTo(const FPlane& Plane, INT Index);
};
