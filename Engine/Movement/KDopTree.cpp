/*
 * Finds where lines, swept boxes and points meet a static mesh's triangles, and which triangles
 * lie near a box or sphere, using a binary tree of axis-aligned bounds. A check record converts
 * the query to the mesh's local space and carries the best hit so far. The tree tests the root's
 * bound, nodes pass the record down to children whose bounds are met, and leaves test their
 * triangles, which overwrite the record only with a better hit. Hit normals stay local until the
 * record converts them. Loaded trees have their links checked before use.
 */
#include "Engine/Movement/KDopTree.h"

#include <cfloat>
#include <initializer_list>

#include "Engine/Actors/Actor.h"
#include "Engine/World/StaticMesh.h"

const FVector PlaneNormals[3] = {FVector(1.f, 0.f, 0.f), FVector(0.f, 1.f, 0.f), FVector(0.f, 0.f, 1.f)};

// ---------------------------------------------------------------------------
// Bounds.

FkDOP::FkDOP(const FkDOP& Other, const FVector& Extent) {
  // Growing the bound by the box's half-size lets the box be treated as its centre: a bound of 0
  // to 10 with extent 2 becomes -2 to 12.
  for (INT a = 0; a < 3; a++) {
    Min[a] = Other.Min[a] - Extent[a];
    Max[a] = Other.Max[a] + Extent[a];
  }
}

FkDOP::FkDOP(const FVector& InMin, const FVector& InMax) {
  for (INT a = 0; a < 3; a++) {
    Min[a] = InMin[a];
    Max[a] = InMax[a];
  }
}

// On each axis where the start lies outside, finds when the line reaches the near plane. The
// latest of these is the only possible entry, and the point there must lie within the bound. A
// start inside counts as a hit at time 0.
UBOOL FkDOP::LineCheck(const FkDOPLineCollisionCheck& Check, FLOAT& HitTime) const {
  HitTime = 0.f;
  FLOAT Times[3] = {0.f, 0.f, 0.f};
  UBOOL bInside = 1;
  for (INT a = 0; a < 3; a++) {
    const FLOAT S = Check.LocalStart[a], D = Check.LocalDir[a];
    if (S < Min[a]) {
      // A line that is parallel or heading away cannot enter. This also means the stored
      // reciprocal, which is 0 for a zero direction, is never used for one.
      if (D <= 0.f)
        return 0;
      Times[a] = (Min[a] - S) * Check.LocalOneOverDir[a];
      bInside = 0;
    } else if (S > Max[a]) {
      if (D >= 0.f)
        return 0;
      Times[a] = (Max[a] - S) * Check.LocalOneOverDir[a];
      bInside = 0;
    }
  }
  if (bInside)
    return 1;
  // Entering X at 0.2 and Y at 0.5 makes 0.5 the candidate; if the line has left X by then, the
  // point test below rejects it.
  HitTime = ::Max(Times[0], ::Max(Times[1], Times[2]));
  if (HitTime < 0.f || HitTime > 1.f)
    return 0;
  const FVector P = Check.LocalStart + Check.LocalDir * HitTime;
  // The slack of 0.1 absorbs rounding, and the negated form makes a NaN coordinate a miss.
  for (INT a = 0; a < 3; a++)
    if (!(P[a] > Min[a] - 0.1f && P[a] < Max[a] + 0.1f))
      return 0;
  return 1;
}

UBOOL FkDOP::Contains(const FVector& Point) const {
  for (INT a = 0; a < 3; a++)
    if (Point[a] < Min[a] || Point[a] > Max[a])
      return 0;
  return 1;
}

UBOOL FkDOP::Intersects(const FBox& Box) const {
  for (INT a = 0; a < 3; a++)
    if (Min[a] > Box.Max[a] || Box.Min[a] > Max[a])
      return 0;
  return 1;
}

// ---------------------------------------------------------------------------
// Check records.

FkDOPLineCollisionCheck::FkDOPLineCollisionCheck(FCheckResult* InResult, AActor* InOwner, UStaticMesh* InStaticMesh,
                                                 const FkDOPTree& Tree, const TArray<FVector>& InVertices,
                                                 const FVector& InStart, const FVector& InEnd)
    : Result(InResult),
      Owner(InOwner),
      StaticMesh(InStaticMesh),
      Start(InStart),
      End(InEnd),
      Nodes(Tree.Nodes),
      Triangles(Tree.Triangles),
      Vertices(InVertices) {
  // Without an owner the mesh's local space is world space.
  LocalToWorld = Owner ? Owner->LocalToWorld() : FMatrix::Identity;
  WorldToLocal = Owner ? Owner->WorldToLocal() : FMatrix::Identity;
  // Normals go through the transposed adjoint rather than the matrix itself, which would tilt them
  // off the surface under uneven scaling.
  LocalToWorldTA = LocalToWorld.TransposeAdjoint();
  Determinant = LocalToWorld.Determinant();
  LocalStart = WorldToLocal.TransformFVector(Start);
  LocalEnd = WorldToLocal.TransformFVector(End);
  LocalDir = LocalEnd - LocalStart;
  for (INT a = 0; a < 3; a++)
    LocalOneOverDir[a] = LocalDir[a] != 0.f ? 1.f / LocalDir[a] : 0.f;
  LocalHitNormal = FVector(0.f, 0.f, 0.f);
  // Any real hit is earlier than this, so the first one is accepted. After a miss the value
  // remains, so callers must go by the return value.
  Result->Time = FLT_MAX;
}

FVector FkDOPLineCollisionCheck::GetHitNormal() const {
  FVector Normal = LocalToWorldTA.TransformNormal(LocalHitNormal).SafeNormal();
  // The adjoint carries the determinant's sign, so a mirrored owner would turn the normal inward
  // out; this turns it back.
  if (Determinant < 0.f)
    Normal = -Normal;
  return Normal;
}

FVector FkDOPPointCollisionCheck::GetHitLocation() const {
  // Moves the query point out along the best normal by the depth found, then converts it to world
  // space.
  return LocalToWorld.TransformFVector(LocalStart + LocalHitNormal * BestDistance);
}

// Refuses a triangle or vertex index past its array, and the triangle tests treat that as a miss.
UBOOL FkDOPLineCollisionCheck::GetVertices(INT Index, FVector& V1, FVector& V2, FVector& V3) const {
  if (Index < 0 || Index >= Triangles.Num())
    return 0;
  const FkDOPCollisionTriangle& Tri = Triangles(Index);
  const INT Count = Vertices.Num();
  if (Tri.Vertex1 >= Count || Tri.Vertex2 >= Count || Tri.Vertex3 >= Count)
    return 0;
  V1 = Vertices(Tri.Vertex1);
  V2 = Vertices(Tri.Vertex2);
  V3 = Vertices(Tri.Vertex3);
  return 1;
}

void FkDOPLineCollisionCheck::SetMaterial(INT Index) {
  // Index is not checked here, so call this only after GetVertices has accepted it.
  Result->Material = StaticMesh ? StaticMesh->GetSkin(Owner, Triangles(Index).MaterialIndex) : nullptr;
}

// Keeps the box in two forms. LocalExtent is the local axis-aligned box around it, used to grow
// node bounds: turned 45 degrees, 10 by 10 becomes about 14.1 each way. LocalBoxX, Y and Z are the
// box's true axes in local space, used for the exact triangle tests.
FkDOPBoxCollisionCheck::FkDOPBoxCollisionCheck(FCheckResult* InResult, AActor* InOwner, UStaticMesh* InStaticMesh,
                                               const FkDOPTree& Tree, const TArray<FVector>& InVertices,
                                               const FVector& InStart, const FVector& InEnd, const FVector& InExtent)
    : FkDOPLineCollisionCheck(InResult, InOwner, InStaticMesh, Tree, InVertices, InStart, InEnd), Extent(InExtent) {
  // Row vectors: local axis i takes world axis j times M[j][i].
  for (INT i = 0; i < 3; i++)
    LocalExtent[i] = fabsf(WorldToLocal.M[0][i]) * Extent.X + fabsf(WorldToLocal.M[1][i]) * Extent.Y +
                     fabsf(WorldToLocal.M[2][i]) * Extent.Z;
  LocalBoxX = WorldToLocal.TransformNormal(PlaneNormals[0]);
  LocalBoxY = WorldToLocal.TransformNormal(PlaneNormals[1]);
  LocalBoxZ = WorldToLocal.TransformNormal(PlaneNormals[2]);
}

FkDOPSphereQuery::FkDOPSphereQuery(AActor* Owner, const FkDOPTree& Tree, TArray<INT>& InReturn, const FBox& Box)
    : LocalBox(Owner ? Box.TransformBy(Owner->WorldToLocal()) : Box),
      ReturnTriangles(InReturn),
      Nodes(Tree.Nodes),
      Triangles(Tree.Triangles) {}

// Uses the cube around the sphere, so the triangles returned are candidates and may lie outside
// the sphere itself.
FkDOPSphereQuery::FkDOPSphereQuery(AActor* Owner, const FkDOPTree& Tree, TArray<INT>& InReturn,
                                   const FSphere& Sphere)
    : FkDOPSphereQuery(Owner, Tree, InReturn,
                       FBox(FVector(Sphere.X, Sphere.Y, Sphere.Z) - FVector(Sphere.W, Sphere.W, Sphere.W),
                            FVector(Sphere.X, Sphere.Y, Sphere.Z) + FVector(Sphere.W, Sphere.W, Sphere.W))) {}

// ---------------------------------------------------------------------------
// Triangles.

UBOOL LineCheckTriangle(FkDOPLineCollisionCheck& Check, INT Index) {
  FVector V1, V2, V3;
  if (!Check.GetVertices(Index, V1, V2, V3))
    return 0;
  // A degenerate triangle gives a zero normal, which makes both distances 0 and fails the plane
  // test below.
  const FVector Normal = ((V2 - V3) ^ (V1 - V3)).SafeNormal();
  const FLOAT W = V1 | Normal;
  const FLOAT S = (Check.LocalStart | Normal) - W, E = (Check.LocalEnd | Normal) - W;
  // Two-sided: the segment must cross the plane by more than 0.001 each way.
  if ((S > -0.001f && E > -0.001f) || (S < 0.001f && E < 0.001f))
    return 0;
  // The ends lie on opposite sides, so the divisor cannot be zero. Distances 3 and -1 give T =
  // 0.75.
  const FLOAT T = -S / (E - S);
  // On equal times the triangle found first is kept.
  if (T >= Check.Result->Time)
    return 0;
  const FVector P = Check.LocalStart + Check.LocalDir * T;
  const FVector* Corners[3] = {&V1, &V2, &V3};
  for (INT i = 0; i < 3; i++) {
    const FVector& This = *Corners[i];
    const FVector& Next = *Corners[(i + 1) % 3];
    // Side points out of the triangle across this edge, so a point on the edge or beyond it is a
    // miss.
    const FVector Side = Normal ^ (Next - This);
    if ((Side | P) - (Side | This) >= 0.f)
      return 0;
  }
  Check.LocalHitNormal = Normal;
  Check.Result->Time = T;
  Check.SetMaterial(Index);
  return 1;
}

namespace {

// The swept box's time interval against the triangle's projection on Axis.
struct FSweptAxisTest {
  const FVector &Start, &End;
  const FVector &V1, &V2, &V3;
  // MinTime stays -1 unless the box starts outside on some axis, which is how BoxCheckTriangle
  // recognises a starting overlap. MaxTime begins at the end of the sweep.
  FLOAT MinTime = -1.f, MaxTime = 1.f;
  FVector HitNormal = FVector(0.f, 0.f, 0.f);

  // False when Axis separates.
  UBOOL Test(const FVector& Axis, FLOAT ProjectedExtent) {
    // Axis need not have unit length: extent, positions and movement all scale with it, so the
    // times come out the same.
    const FLOAT P1 = Axis | V1, P2 = Axis | V2, P3 = Axis | V3;
    const FLOAT Low = Min(P1, Min(P2, P3)) - ProjectedExtent, High = Max(P1, Max(P2, P3)) + ProjectedExtent;
    const FLOAT S = Axis | Start, D = (Axis | End) - S;
    if (S < Low) {
      // Starting outside and not approaching, the box stays apart on this axis for the whole
      // sweep.
      if (D < 0.00001f)
        return 0;
      // With Low 10, High 14, a start of 0 and a movement of 40, the box enters at 0.25 and leaves
      // at 0.35.
      const FLOAT Entry = (Low - S) / D;
      if (Entry > MinTime) {
        // The axis entered last is where contact happens, so its direction, set against the
        // motion, becomes the normal. GetHitNormal brings it to unit length.
        MinTime = Entry;
        HitNormal = -Axis;
      }
      MaxTime = Min(MaxTime, (High - S) / D);
    } else if (S > High) {
      if (D > -0.00001f)
        return 0;
      const FLOAT Entry = (High - S) / D;
      if (Entry > MinTime) {
        MinTime = Entry;
        HitNormal = Axis;
      }
      MaxTime = Min(MaxTime, (Low - S) / D);
    } else if (D > 0.00001f) {
      MaxTime = Min(MaxTime, (High - S) / D);
    } else if (D < -0.00001f) {
      MaxTime = Min(MaxTime, (Low - S) / D);
    }
    // If one axis is left before another is entered, the box passes by. An entry later than 1
    // fails too, as MaxTime never exceeds 1.
    return MaxTime >= MinTime;
  }
};

// Runs Test over the thirteen axes in order: the box's three, the triangle's
// normal, then each box axis crossed with each edge. Degenerate products are
// skipped.
template <class TTest>
UBOOL FindSeparatingAxis(TTest& Tester, const FkDOPBoxCollisionCheck& Check, const FVector& V1, const FVector& V2,
                         const FVector& V3) {
  const FVector* Box[3] = {&Check.LocalBoxX, &Check.LocalBoxY, &Check.LocalBoxZ};
  for (INT i = 0; i < 3; i++)
    if (!Tester.Test(*Box[i], Check.Extent[i] * Box[i]->SizeSquared()))
      return 0;
  // Half-width of the box on any axis: the sum of what its three directions contribute.
  auto Projected = [&Check](const FVector& Axis) {
    return Check.Extent.X * fabsf(Axis | Check.LocalBoxX) + Check.Extent.Y * fabsf(Axis | Check.LocalBoxY) +
           Check.Extent.Z * fabsf(Axis | Check.LocalBoxZ);
  };
  const FVector Edges[3] = {V2 - V1, V3 - V2, V1 - V3};
  const FVector Normal = Edges[0] ^ Edges[1];
  if (!Tester.Test(Normal, Projected(Normal)))
    return 0;
  for (INT i = 0; i < 3; i++)
    for (INT j = 0; j < 3; j++) {
      const FVector Axis = *Box[i] ^ Edges[j];
      // A box axis nearly parallel to an edge gives a product too short to have a reliable
      // direction.
      if (Axis.SizeSquared() < 0.00001f)
        continue;
      if (!Tester.Test(Axis, Projected(Axis)))
        return 0;
    }
  return 1;
}

}  // namespace

UBOOL BoxCheckTriangle(FkDOPBoxCollisionCheck& Check, INT Index) {
  FVector V1, V2, V3;
  if (!Check.GetVertices(Index, V1, V2, V3))
    return 0;
  FSweptAxisTest Tester{Check.LocalStart, Check.LocalEnd, V1, V2, V3};
  if (!FindSeparatingAxis(Tester, Check, V1, V2, V3))
    return 0;
  // Entry times are never negative, so this means overlap on every axis at the start. The overlap
  // is recorded, but it is not a hit with a time.
  if (Tester.MinTime < 0.f) {
    Check.bStartsPenetrating = 1;
    return 0;
  }
  if (Tester.MinTime >= Check.Result->Time)
    return 0;
  Check.Result->Time = Tester.MinTime;
  Check.SetMaterial(Index);
  Check.LocalHitNormal = Tester.HitNormal;
  Check.bStartsPenetrating = 0;
  return 1;
}

// The whole test runs in the constructor. InBestDist is the caller's best depth so far, so
// HitNormal is set only if this triangle offers a shorter way out.
FSeparatingAxisPointCheck::FSeparatingAxisPointCheck(const FkDOPPointCollisionCheck& Check, const FVector& InV1,
                                                     const FVector& InV2, const FVector& InV3, FLOAT InBestDist)
    : HitNormal(0.f, 0.f, 0.f), BestDist(InBestDist), bHit(0), V1(InV1), V2(InV2), V3(InV3) {
  // Adapts TestSeparatingAxis to the two-argument call FindSeparatingAxis makes, with the query
  // point supplied here.
  struct FTester {
    FSeparatingAxisPointCheck* Self;
    const FVector* Point;
    UBOOL Test(const FVector& Axis, FLOAT ProjectedExtent) {
      return Self->TestSeparatingAxis(Axis, ProjectedExtent, *Point);
    }
  } Tester{this, &Check.LocalStart};
  bHit = FindSeparatingAxis(Tester, Check, V1, V2, V3);
}

UBOOL FSeparatingAxisPointCheck::TestSeparatingAxis(const FVector& Axis, FLOAT ProjectedExtent, const FVector& Point) {
  const FLOAT P1 = Axis | V1, P2 = Axis | V2, P3 = Axis | V3;
  const FLOAT Low = Min(P1, Min(P2, P3)) - ProjectedExtent, High = Max(P1, Max(P2, P3)) + ProjectedExtent;
  const FLOAT P = Axis | Point;
  if (P < Low || P > High)
    return 0;
  const FLOAT Length = Axis.Size();
  // A zero axis, as from a degenerate triangle's normal, separates nothing and must not reach the
  // divisions below.
  if (Length <= 0.f)
    return 1;
  // Dividing by the length gives true distances that can be compared between axes. With length 2,
  // Low 4, High 20 and P 6, the ways out are 1 and 7, so the box is pushed 1 toward Low.
  const FLOAT ToLow = (P - Low) / Length, ToHigh = (High - P) / Length;
  if (ToLow < BestDist) {
    BestDist = ToLow;
    HitNormal = -Axis / Length;
  }
  if (ToHigh < BestDist) {
    BestDist = ToHigh;
    HitNormal = Axis / Length;
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Traversals. Depth bounds a walk of a tree whose links loop (a loaded tree
// cannot; one built in memory might).

namespace {

const FkDOPNode* NodeAt(const TArray<FkDOPNode>& Nodes, INT Index, INT Depth) {
  return Index < Nodes.Num() && Depth < Nodes.Num() ? &Nodes(Index) : nullptr;
}

// The leaf's run, cut to the triangle array.
INT RunEnd(const FkDOPNode& Leaf, const TArray<FkDOPCollisionTriangle>& Triangles) {
  return Min<INT>(INT(Leaf.StartIndex) + Leaf.NumTriangles, Triangles.Num());
}

}  // namespace

// Visits the child entered first, so that an early hit can rule out the other: with a hit at 0.4,
// a bound entered at 0.6 is skipped. This node's own bound must already have been tested by the
// caller.
UBOOL FkDOPNode::LineCheck(FkDOPLineCollisionCheck& Check, INT Depth) const {
  UBOOL bHit = 0;
  if (bIsLeaf) {
    for (INT i = StartIndex; i < RunEnd(*this, Check.Triangles); i++)
      bHit |= LineCheckTriangle(Check, i);
    return bHit;
  }
  const FkDOPNode* First = NodeAt(Check.Nodes, LeftNode, Depth + 1);
  const FkDOPNode* Second = NodeAt(Check.Nodes, RightNode, Depth + 1);
  FLOAT FirstTime = 0.f, SecondTime = 0.f;
  UBOOL bFirst = First && First->BoundingVolume.LineCheck(Check, FirstTime);
  UBOOL bSecond = Second && Second->BoundingVolume.LineCheck(Check, SecondTime);
  if (bFirst && bSecond && SecondTime < FirstTime) {
    Exchange(First, Second);
    Exchange(FirstTime, SecondTime);
  }
  if (bFirst && Check.Result->Time > FirstTime)
    bHit |= First->LineCheck(Check, Depth + 1);
  if (bSecond && Check.Result->Time > SecondTime)
    bHit |= Second->LineCheck(Check, Depth + 1);
  return bHit;
}

UBOOL FkDOPNode::BoxCheck(FkDOPBoxCollisionCheck& Check, INT Depth) const {
  UBOOL bHit = 0;
  if (bIsLeaf) {
    for (INT i = StartIndex; i < RunEnd(*this, Check.Triangles); i++)
      bHit |= BoxCheckTriangle(Check, i);
    return bHit;
  }
  const FkDOPNode* First = NodeAt(Check.Nodes, LeftNode, Depth + 1);
  const FkDOPNode* Second = NodeAt(Check.Nodes, RightNode, Depth + 1);
  FLOAT FirstTime = 0.f, SecondTime = 0.f;
  UBOOL bFirst = First && FkDOP(First->BoundingVolume, Check.LocalExtent).LineCheck(Check, FirstTime);
  UBOOL bSecond = Second && FkDOP(Second->BoundingVolume, Check.LocalExtent).LineCheck(Check, SecondTime);
  if (bFirst && bSecond && SecondTime < FirstTime) {
    Exchange(First, Second);
    Exchange(FirstTime, SecondTime);
    Exchange(bFirst, bSecond);
  } else if (!bFirst && bSecond) {
    // Moves the only child met into the first place, since bHit below is set from that one.
    Exchange(First, Second);
    Exchange(FirstTime, SecondTime);
    Exchange(bFirst, bSecond);
  }
  if (bFirst)
    bHit = First->BoxCheck(Check, Depth + 1);
  // Skips the second child only for a hit from the first one. An earlier hit elsewhere in the tree
  // does not prune here, but BoxCheckTriangle still turns down later times.
  if (bSecond && !(bHit && Check.Result->Time <= SecondTime))
    bHit |= Second->BoxCheck(Check, Depth + 1);
  return bHit;
}

// Visits both children in fixed order, because the shallowest way out may be in either and there
// is no entry time to sort by.
UBOOL FkDOPNode::PointCheck(FkDOPPointCollisionCheck& Check, INT Depth) const {
  UBOOL bHit = 0;
  if (bIsLeaf) {
    for (INT i = StartIndex; i < RunEnd(*this, Check.Triangles); i++) {
      FVector V1, V2, V3;
      if (!Check.GetVertices(i, V1, V2, V3))
        continue;
      FSeparatingAxisPointCheck Test(Check, V1, V2, V3, Check.BestDistance);
      if (!Test.bHit)
        continue;
      // Any overlap counts as a hit, even when an earlier triangle gave a shorter way out and the
      // record stays unchanged.
      bHit = 1;
      if (Test.BestDist < Check.BestDistance) {
        Check.SetMaterial(i);
        Check.LocalHitNormal = Test.HitNormal;
        Check.BestDistance = Test.BestDist;
      }
    }
    return bHit;
  }
  for (INT Child : {INT(LeftNode), INT(RightNode)}) {
    const FkDOPNode* Node = NodeAt(Check.Nodes, Child, Depth + 1);
    if (Node && FkDOP(Node->BoundingVolume, Check.LocalExtent).Contains(Check.LocalStart))
      bHit |= Node->PointCheck(Check, Depth + 1);
  }
  return bHit;
}

// Lists a reached leaf's whole run without testing single triangles. Results are appended, so
// whatever the array held before stays in it.
void FkDOPNode::SphereQuery(FkDOPSphereQuery& Query, INT Depth) const {
  if (bIsLeaf) {
    // Indices past the triangle array are not listed.
    for (INT i = StartIndex; i < RunEnd(*this, Query.Triangles); i++)
      Query.ReturnTriangles.AddItem(i);
    return;
  }
  for (INT Child : {INT(LeftNode), INT(RightNode)}) {
    const FkDOPNode* Node = NodeAt(Query.Nodes, Child, Depth + 1);
    if (Node && Node->BoundingVolume.Intersects(Query.LocalBox))
      Node->SphereQuery(Query, Depth + 1);
  }
}

// An empty tree is a miss. The root's bound is tested here because nodes test only their
// children's.
UBOOL FkDOPTree::LineCheck(FkDOPLineCollisionCheck& Check) const {
  FLOAT Time = 0.f;
  return Nodes.Num() && Nodes(0).BoundingVolume.LineCheck(Check, Time) && Nodes(0).LineCheck(Check, 0);
}

UBOOL FkDOPTree::BoxCheck(FkDOPBoxCollisionCheck& Check) const {
  FLOAT Time = 0.f;
  return Nodes.Num() && FkDOP(Nodes(0).BoundingVolume, Check.LocalExtent).LineCheck(Check, Time) &&
         Nodes(0).BoxCheck(Check, 0);
}

UBOOL FkDOPTree::PointCheck(FkDOPPointCollisionCheck& Check) const {
  return Nodes.Num() && FkDOP(Nodes(0).BoundingVolume, Check.LocalExtent).Contains(Check.LocalStart) &&
         Nodes(0).PointCheck(Check, 0);
}

void FkDOPTree::SphereQuery(FkDOPSphereQuery& Query) const {
  if (Nodes.Num() && Nodes(0).BoundingVolume.Intersects(Query.LocalBox))
    Nodes(0).SphereQuery(Query, 0);
}

// ---------------------------------------------------------------------------
// Stored form.

UBOOL FkDOPTree::CheckIndices(FString* Why) const {
  // The reason is written only when the caller passed somewhere to put it. An empty tree passes,
  // and nodes that no link reaches are not looked at.
  auto Fail = [Why](const FString& Text) {
    if (Why)
      *Why = Text;
    return 0;
  };
  if (!Nodes.Num())
    return 1;
  // Every node reached once from the root: no shared child, no loop.
  TArray<BYTE> Reached;
  Reached.AddZeroed(Nodes.Num());
  TArray<INT> Stack;
  Stack.AddItem(0);
  // The root counts as reached from the start, so a link back to it fails as well.
  Reached(0) = 1;
  while (Stack.Num()) {
    const INT Index = Stack.Pop();
    const FkDOPNode& Node = Nodes(Index);
    if (Node.bIsLeaf) {
      // A run may end exactly at the last triangle: start 8 with 4 triangles fits 12, while 5 does
      // not.
      if (INT(Node.StartIndex) + Node.NumTriangles > Triangles.Num())
        return Fail(FString::Printf("leaf %d runs past the %d triangles", Index, Triangles.Num()));
      continue;
    }
    for (INT Child : {INT(Node.LeftNode), INT(Node.RightNode)}) {
      if (Child >= Nodes.Num())
        return Fail(FString::Printf("node %d links past the %d nodes", Index, Nodes.Num()));
      // The old count is tested and then raised, so the first arrival passes and a second fails.
      // This also ends the walk on looped links.
      if (Reached(Child)++)
        return Fail(FString::Printf("node %d is reached twice", Child));
      Stack.AddItem(Child);
    }
  }
  return 1;
}

FArchive& operator<<(FArchive& Ar, FkDOPNode& Node) {
  // The minimum's three values come before the maximum's. This order is the stored form, so
  // changing it would misread saved trees.
  for (INT a = 0; a < 3; a++)
    Ar << Node.BoundingVolume.Min[a];
  for (INT a = 0; a < 3; a++)
    Ar << Node.BoundingVolume.Max[a];
  return Ar << Node.bIsLeaf << Node.LeftNode << Node.RightNode;
}

FArchive& operator<<(FArchive& Ar, FkDOPTree& Tree) {
  Ar << Tree.Nodes << Tree.Triangles;
  // A bad tree marks the archive as failed and is emptied, so later queries simply miss instead of
  // following its links.
  if (Ar.IsLoading() && !Tree.CheckIndices()) {
    Ar.ArIsError = 1;
    Tree.Nodes.Empty();
    Tree.Triangles.Empty();
  }
  return Ar;
}
