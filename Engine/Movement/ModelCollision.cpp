// The BSP model's collision: point and line checks (zero extent by walking
// the tree, boxes by clipping against the solid leaves' hulls), its bounds,
// and the queries outside the primitive interface (the fast line-of-sight
// test, PointRegion, the nodes a convex volume meets, the leaves a box
// touches).
#include <cmath>
#include <cstring>

#include "Engine/Movement/BspCollision.h"
#include "Engine/Movement/CollisionHash.h"

// Walks a BSP tree of planes and answers whether a point, box or line meets solid space:
// PointCheck, LineCheck and FastLineCheck give 1 for clear and 0 for a hit. The walks carry an
// Outside flag down from RootOutside, and the side taken at each node updates it, so a missing
// child is a leaf whose state is already known. Box checks then clip against the hull stored for a
// solid leaf, with its planes in world space, while zero-extent walks need only the flag. Two
// globals carry state through recursion: GOutOfCorner records that a line walk has reached empty
// space, and GLineCheckNodes names the tree being walked; callers save and restore both.
UBOOL GOutOfCorner = 0;
// Set only while FastLineCheck runs; LineChild and LineCheckInner dereference it without a null
// test.
const TArray<FBspNode>* GLineCheckNodes = nullptr;

// Gives the point shared by both planes that lies nearest the origin, and the unnormalised
// direction of their common line. Planes X = 2 and Y = 3 give direction (0, 0, 1) and point (2, 3,
// 0). Nearly parallel planes return 0 with both outputs zeroed, which also avoids dividing by a
// tiny DD.
UBOOL FIntersectPlanes2(FVector& Point, FVector& Direction, const FPlane& Plane1, const FPlane& Plane2) {
  Direction = Plane1 ^ Plane2;
  const FLOAT DD = Direction.SizeSquared();
  if (DD < 0.000001f) {
    Point = Direction = FVector(0.f, 0.f, 0.f);
    return 0;
  }
  Point = ((Plane2 ^ Direction) * Plane1.W + (Direction ^ Plane1) * Plane2.W) / DD;
  return 1;
}

namespace {

// A child link as a node index; links outside the array end the walk.
INT BspChild(const UModel* Model, INT iNode) { return iNode >= 0 && iNode < Model->Nodes.Num() ? iNode : INDEX_NONE; }

// Hull boxes are stored as float bits inside an INT array; copying the bytes reads them back
// without a numeric conversion or an aliasing violation.
FLOAT HullWordAsFloat(INT Word) {
  FLOAT Value;
  std::memcpy(&Value, &Word, sizeof(Value));
  return Value;
}

}  // namespace

// Finds which of the coplanar nodes chained from iNode has a polygon containing HitLocation, which
// must be in model space. Nodes with no vertices or with indices outside their arrays are passed
// over, and INDEX_NONE means no polygon matched. Guard ends a chain that loops back on itself.
INT ClipNode(const UModel* Model, INT iNode, const FVector& HitLocation) {
  for (INT Guard = 0; (iNode = BspChild(Model, iNode)) != INDEX_NONE && Guard < Model->Nodes.Num(); Guard++) {
    const FBspNode& Node = Model->Nodes(iNode);
    const INT Count = Node.NumVertices;
    UBOOL bInside = Count > 0 && Node.iVertPool >= 0 && Node.iVertPool + Count <= Model->Verts.Num() &&
                    Node.iSurf >= 0 && Node.iSurf < Model->Surfs.Num();
    if (bInside) {
      const FVector& SurfNormal = Model->Surfs(Node.iSurf).Plane;
      auto PointAt = [&](INT k, FVector& Out) {
        const INT p = Model->Verts(Node.iVertPool + k).pVertex;
        if (p < 0 || p >= Model->Points.Num())
          return false;
        Out = Model->Points(p);
        return true;
      };
      FVector Prev, Vertex;
      // Starting from the last vertex makes the first pass test the closing edge of the polygon.
      bInside = PointAt(Count - 1, Prev);
      FLOAT PrevDist = 0.f;
      for (INT k = 0; bInside && k < Count; k++) {
        if (!PointAt(k, Vertex)) {
          bInside = 0;
          break;
        }
        const FVector SideNormal = SurfNormal ^ (Vertex - Prev);
        const FLOAT Dist = SideNormal | (HitLocation - Vertex);
        // Only a change of sign between edges rejects the point, so polygons of either winding
        // work. A point exactly on an edge gives 0, which does not reject it.
        if ((Dist < 0.f && PrevDist > 0.f) || (Dist > 0.f && PrevDist < 0.f))
          bInside = 0;
        PrevDist = Dist;
        Prev = Vertex;
      }
    }
    if (bInside)
      return iNode;
    iNode = Node.iPlane;
  }
  return INDEX_NONE;
}

// ---------------------------------------------------------------------------
// Box checks.

FBoxCheckInfo::FBoxCheckInfo(FCheckResult& InHit, UModel* InModel, AActor* InOwner, const FVector& InExtent,
                             DWORD InNodeFlags)
    : Hit(InHit), Model(InModel), Owner(InOwner), Extent(InExtent), NodeFlags(InNodeFlags) {
  ToWorld = Owner ? Owner->LocalToWorld() : FMatrix::Identity;
  MatrixDet = ToWorld.Determinant();
  // The transposed adjoint keeps normals perpendicular to their surfaces under non-uniform scale,
  // where the plain matrix would tilt them. LineCheck uses it for the final normal.
  NormalMatrix = ToWorld.TransposeAdjoint();
  HitNormal = FVector(0.f, 0.f, 0.f);
  HullBox = FBox(0);
}

// Loads the hull of the leaf below iNode: plane words up to an INDEX_NONE terminator, then six
// words holding the box minimum and maximum. Each plane word is a node index with HullPlaneFlipped
// marking a reversed plane. Returns 0 when the run leaves its array or names a bad node, and
// callers then treat the leaf as having no hull.
UBOOL FBoxCheckInfo::SetupHulls(INT iNode) {
  NumHulls = 0;
  const TArray<INT>& Words = Model->LeafHulls;
  INT At = Model->Nodes(iNode).iCollisionBound;
  if (At < 0 || At >= Words.Num())
    return 0;
  HullNodes = &Words(At);
  for (; At < Words.Num() && Words(At) != INDEX_NONE; At++) {
    const INT iPlane = Words(At) & ~HullPlaneFlipped;
    if (iPlane < 0 || iPlane >= Model->Nodes.Num())
      return 0;
    // The scan goes on past the cap because the box is found from the terminator. Skipping starts
    // only once the array is full, so Hulls[i] still matches HullNodes[i].
    if (NumHulls >= MaxHullPlanes)
      continue;
    FPlane Plane = WorldPlane(Model->Nodes(iPlane).Plane);
    if (Words(At) & HullPlaneFlipped)
      Plane = Plane.Flip();
    // Two bits per axis record which way the plane leans, low bit for negative. A normal of (0.6,
    // 0, -0.8) gives 2 | 16 = 18. ClipHull uses these to find bevel pairs.
    INT Flags = 0;
    Flags |= Plane.X < 0.f ? 1 : Plane.X > 0.f ? 2 : 0;
    Flags |= Plane.Y < 0.f ? 4 : Plane.Y > 0.f ? 8 : 0;
    Flags |= Plane.Z < 0.f ? 16 : Plane.Z > 0.f ? 32 : 0;
    Hulls[NumHulls] = Plane;
    HullFlags[NumHulls] = Flags;
    NumHulls++;
  }
  // The last word read is At + 6, so this also catches a run that reached the end of the array
  // with no terminator.
  if (At + 6 >= Words.Num())
    return 0;
  HullBox = FBox(FVector(HullWordAsFloat(Words(At + 1)), HullWordAsFloat(Words(At + 2)), HullWordAsFloat(Words(At + 3))),
                 FVector(HullWordAsFloat(Words(At + 4)), HullWordAsFloat(Words(At + 5)), HullWordAsFloat(Words(At + 6))));
  return 1;
}

// Feeds the hull's planes to the clipper, in the order node planes, box faces, bevels, and stops
// at the first that leaves no overlap. The clipper decides what a plane means: a push-out for a
// point check, an entry or exit time for a line check. Returns 1 when no plane ruled the hull out.
template <class T>
UBOOL FBoxCheckInfo::ClipHull(T& Clipper) {
  for (INT i = 0; i < NumHulls; i++)
    if (!Clipper.ClipTo(Hulls[i], (HullNodes[i] & ~HullPlaneFlipped)))
      return 0;
  // The box's bottom, top and minimum faces lie 0.1 outside it, its +X and
  // +Y faces 0.1 inside.
  const FBox& B = HullBox;
  const FPlane Faces[6] = {FPlane(0.f, 0.f, -1.f, 0.1f - B.Min.Z), FPlane(0.f, 0.f, 1.f, 0.1f + B.Max.Z),
                           FPlane(-1.f, 0.f, 0.f, 0.1f - B.Min.X), FPlane(1.f, 0.f, 0.f, B.Max.X - 0.1f),
                           FPlane(0.f, -1.f, 0.f, 0.1f - B.Min.Y), FPlane(0.f, 1.f, 0.f, B.Max.Y - 0.1f)};
  // The faces are built in model space and need carrying to world space here, whereas SetupHulls
  // has already done that for Hulls.
  for (const FPlane& Face : Faces)
    if (!Clipper.ClipTo(WorldPlane(Face), INDEX_NONE))
      return 0;
  // Bevels: where two planes leaning opposite ways along an axis meet, the
  // plane through their edge that contains that axis.
  static const INT AxisMasks[3] = {0x03, 0x0C, 0x30};
  for (INT i = 0; i < NumHulls; i++)
    for (INT j = 0; j < i; j++) {
      const INT Flags = HullFlags[i] | HullFlags[j];
      for (INT a = 0; a < 3; a++) {
        // Both bits of an axis can be set only when one plane leans each way along it, since a
        // single plane sets at most one of them.
        if ((Flags & AxisMasks[a]) != AxisMasks[a])
          continue;
        FVector Axis(0.f, 0.f, 0.f);
        Axis[a] = 1.f;
        // This is the dot product of the two normals with the axis component removed, so only
        // planes facing the same way across the axis get a bevel. Opposed walls give a negative
        // value and are skipped.
        if (((Axis ^ Hulls[i]) | (Axis ^ Hulls[j])) <= 0.001f)
          continue;
        FVector Point, Direction;
        FIntersectPlanes2(Point, Direction, Hulls[i], Hulls[j]);
        // Roof planes (0.6, 0, 0.8) and (-0.6, 0, 0.8) meet along Y; for the X axis this gives (0,
        // 0, -1), flipped below to (0, 0, 1), a level plane on the ridge. Without it the two
        // planes, each pushed out by the box size, would still meet above the ridge and stop a box
        // that has not reached it.
        FVector Normal = (Axis ^ Direction).SafeNormal();
        if ((Hulls[i] | Normal) < 0.f)
          Normal = -Normal;
        if (!Clipper.ClipTo(FPlane(Normal, Point | Normal), INDEX_NONE))
          return 0;
      }
    }
  return 1;
}

// Returns whether the box still reaches behind the plane. Among planes with the centre in front,
// the one nearest the centre supplies the push-out: with Push 16 and Dist 10, the location moves
// 1.02 * 6 = 6.12 along the normal, slightly more than the overlap. Hit is written before later
// planes are tried, so the final return value, not Hit, tells whether there was an overlap.
UBOOL FBoxPointCheckInfo::ClipTo(const FPlane& Plane, INT Index) {
  const FLOAT Push = FBoxPushOut(Plane, Extent);
  const FLOAT Dist = Plane.PlaneDot(Point);
  if (Dist > 0.f && Dist < BestDist && Dist < Push) {
    BestDist = Dist;
    Hit.Location = Point + Plane * (1.02f * (Push - Dist));
    Hit.Normal = Plane;
    Hit.Actor = Owner;
    Hit.Primitive = Model;
    Hit.Item = Index;
    Hit.Time = 0.f;
  }
  return Dist < Push;
}

// Recurses into the front side and loops into the back, returning 0 if any solid leaf's hull
// overlaps the box. It does not stop at the first overlap, so BestDist can settle on the nearest
// plane across the leaves. iParent must be a valid node, because the leaf's hull hangs from it.
UBOOL FBoxPointCheckInfo::BoxPointCheck(INT iParent, INT iNode, UBOOL Outside) {
  UBOOL Result = 1;
  while ((iNode = BspChild(Model, iNode)) != INDEX_NONE) {
    const FBspNode& Node = Model->Nodes(iNode);
    const FPlane Plane = WorldPlane(Node.Plane);
    const FLOAT Dist = Plane.PlaneDot(Point);
    // The walk uses a box a tenth larger than the real one, so leaves just beyond a plane are
    // still visited; ClipTo decides with the true extent. A push-out of 16 becomes 17.6, and a
    // centre 17 in front visits both sides.
    const FLOAT Push = FBoxPushOut(Plane, Extent * 1.1f);
    const UBOOL bCsg = Node.IsCsg(NodeFlags);
    if (Dist > -Push && !BoxPointCheck(iNode, Node.iFront, Outside || bCsg))
      Result = 0;
    iParent = iNode;
    iNode = Node.iBack;
    Outside = Outside && !bCsg;
    if (Dist > Push)
      return Result;
  }
  if (Outside || Model->Nodes(iParent).iCollisionBound == INDEX_NONE || !SetupHulls(iParent))
    return Result;
  if (ClipHull(*this))
    Result = 0;
  return Result;
}

// Narrows the span T0 to T1 during which the swept box is inside the hull; returns 0 once it is
// empty. With Push 10, going from 50 in front to 50 behind enters at 40 / 100 = 0.4, and the
// reverse trip leaves at -60 / -100 = 0.6. A line parallel to the plane matters only if it stays
// wholly outside.
UBOOL FBoxLineCheckInfo::ClipTo(const FPlane& Plane, INT Index) {
  const FLOAT Push = FBoxPushOut(Plane, Extent);
  const FLOAT D0 = Plane.PlaneDot(Start), D1 = Plane.PlaneDot(End);
  FLOAT Num = D0 - Push;
  // A start within the push-out in front of the plane counts as touching it.
  if (D0 > D1 && Num >= -Push && Num < 0.f)
    Num = 0.f;
  const FLOAT Den = D0 - D1;
  if (Den < -0.00001f) {
    T1 = Min(T1, Num / Den);
  } else if (Den > 0.00001f) {
    const FLOAT T = Num / Den;
    if (T > T0) {
      T0 = T;
      HitNormal = Plane;
    }
  } else if (D0 > Push && D1 > Push) {
    return 0;
  }
  return T0 < T1;
}

// Visits the side nearer the start by recursion and the far side by looping, then clips the sweep
// against the hull under the last node. A hit does not end the walk: Hit.Time caps the later
// leaves, so the earliest entry is what remains.
void FBoxLineCheckInfo::BoxLineCheck(INT iParent, INT iNode, UBOOL IsFront, UBOOL Outside) {
  (void)IsFront;  // which side of its parent the walk entered by; kept for callers' symmetry
  while ((iNode = BspChild(Model, iNode)) != INDEX_NONE) {
    const FBspNode& Node = Model->Nodes(iNode);
    const FPlane Plane = WorldPlane(Node.Plane);
    const FLOAT D0 = Plane.PlaneDot(Start), D1 = Plane.PlaneDot(End);
    const FLOAT Push = FBoxPushOut(Plane, Extent * 1.1f);
    const UBOOL bBack = D0 <= Push || D1 <= Push;
    const UBOOL bFront = D0 >= -Push || D1 >= -Push;
    const UBOOL bNearFront = D0 >= D1;
    // This walk filters with no extra node flags.
    const UBOOL bCsg = Node.IsCsg(0);
    const UBOOL FrontOutside = Outside || bCsg, BackOutside = Outside && !bCsg;
    if (bNearFront ? bFront : bBack)
      BoxLineCheck(iNode, bNearFront ? Node.iFront : Node.iBack, bNearFront, bNearFront ? FrontOutside : BackOutside);
    if (!(bNearFront ? bBack : bFront))
      return;
    iParent = iNode;
    iNode = bNearFront ? Node.iBack : Node.iFront;
    Outside = bNearFront ? BackOutside : FrontOutside;
  }
  if (Outside || Model->Nodes(iParent).iCollisionBound == INDEX_NONE || !SetupHulls(iParent))
    return;
  // A leaf can only improve on the best hit so far.
  T0 = -1.f;
  // LineCheck starts Hit.Time at 2, beyond the end of the trace, so the first hull met is not cut
  // short by an earlier hit.
  T1 = Hit.Time;
  HitNormal = FVector(0.f, 0.f, 0.f);
  if (!ClipHull(*this))
    return;
  // T0 must have moved from -1, meaning some plane was actually entered, and a hull left at or
  // before the start (T1 <= 0) does not count.
  if (T0 > -1.f && T0 < T1 && T1 > 0.f) {
    Hit.Time = T0;
    Hit.Normal = HitNormal;
    Hit.Actor = Owner;
    Hit.Primitive = Model;
    bHit = 1;
  }
}

// ---------------------------------------------------------------------------
// Zero-extent line walk.

namespace {

// Walks a line of no thickness in order from start to end. The near part is finished before the
// far part is begun, so the first solid leaf reported is the nearest, and GOutOfCorner already
// reflects the space passed through before it.
struct FModelLineWalk {
  const UModel* Model;
  FCheckResult& Hit;
  const FVector& End;
  DWORD NodeFlags;
  const FBoxCheckInfo* Transform;  // planes to world space, or null

  FPlane PlaneOf(const FBspNode& Node) const { return Transform ? Transform->WorldPlane(Node.Plane) : Node.Plane; }

  // 0 on a hit, with the hit's location, normal, primitive and node filled.
  UBOOL Walk(INT iHit, INT iNode, FVector Start, const FVector& SegEnd, UBOOL Outside) {
    // Bit 0x10 also selects the start-in-solid rule at the leaf; it reaches IsCsg only for nodes
    // the segment actually crosses.
    const DWORD PassFlags = NodeFlags & ~0x10u;
    while ((iNode = BspChild(Model, iNode)) != INDEX_NONE) {
      const FBspNode& Node = Model->Nodes(iNode);
      const FPlane Plane = PlaneOf(Node);
      const FLOAT D0 = Plane.PlaneDot(Start), D1 = Plane.PlaneDot(SegEnd);
      // The tolerance keeps a segment lying in the plane from being split, and testing this side
      // first sends it to the front. Whatever reaches the last branch has ends at least 0.002
      // apart, so its division cannot be by zero.
      if (D0 > -0.001f && D1 > -0.001f) {
        Outside = Outside || Node.IsCsg(PassFlags);
        iNode = Node.iFront;
      } else if (D0 < 0.001f && D1 < 0.001f) {
        Outside = Outside && !Node.IsCsg(PassFlags);
        iNode = Node.iBack;
      } else {
        // Numerator and denominator have opposite signs, which cancels the reversed direction: D0
        // = 3 and D1 = -1 give -0.75, a point three quarters of the way to SegEnd.
        const FVector Middle = Start + (Start - SegEnd) * (D0 / (D1 - D0));
        const UBOOL bFront = D0 > 0.f;
        const UBOOL bCsg = Node.IsCsg(NodeFlags);
        const UBOOL FrontOutside = Outside || bCsg, BackOutside = Outside && !bCsg;
        if (!Walk(iHit, bFront ? Node.iFront : Node.iBack, Start, Middle, bFront ? FrontOutside : BackOutside))
          return 0;
        // The plane just crossed bounds the start of the remaining part, so if that part is solid,
        // this node supplies the hit normal and Start is the hit point.
        iHit = iNode;
        Start = Middle;
        Outside = bFront ? BackOutside : FrontOutside;
        iNode = bFront ? Node.iBack : Node.iFront;
      }
    }
    if (Outside) {
      GOutOfCorner = 1;
      return 1;
    }
    // A trace that starts in solid passes until it has been in empty space.
    if (!GOutOfCorner && (NodeFlags & 0x10))
      return 1;
    Hit.Location = Start;
    // This is the model-space normal even when the walk used world planes; LineCheck transforms it
    // afterwards.
    Hit.Normal = Model->Nodes(iHit).Plane;
    Hit.Primitive = const_cast<UModel*>(Model);
    Hit.Item = iHit;
    return 0;
  }
};

}  // namespace

// ---------------------------------------------------------------------------
// The primitive interface.

UBOOL UModel::PointCheck(FCheckResult& Result, AActor* Owner, const FVector& Location, const FVector& Extent,
                         DWORD ExtraNodeFlags) {
  Result.Normal = FVector(0.f, 0.f, 0.f);
  Result.Location = Location;
  Result.Primitive = this;
  Result.Actor = Owner;
  Result.Time = 0.f;
  // With no planes the whole of space has one state, so RootOutside is the answer.
  if (!Nodes.Num())
    return RootOutside;
  if (Extent.IsZero()) {
    FBoxCheckInfo Transform(Result, this, Owner, Extent, 0);
    UBOOL Outside = RootOutside;
    UBOOL bFront = 0;
    INT iLast = 0;
    for (INT iNode = 0, Steps = 0; (iNode = BspChild(this, iNode)) != INDEX_NONE && Steps++ < Nodes.Num();) {
      const FBspNode& Node = Nodes(iNode);
      // A point exactly on a plane counts as behind it here, while PointRegion puts it in front.
      bFront = Transform.WorldPlane(Node.Plane).PlaneDot(Location) > 0.f;
      Outside = bFront ? (Outside || Node.IsCsg(0)) : (Outside && !Node.IsCsg(0));
      iLast = iNode;
      iNode = bFront ? Node.iFront : Node.iBack;
    }
    // Packs the last node and the side taken: node 5 reached on its front side gives 11, on its
    // back side 10.
    Result.Item = 2 * iLast + bFront;
    return Outside;
  }
  FBoxPointCheckInfo Check(Result, this, Owner, Location, Extent, ExtraNodeFlags);
  return Check.BoxPointCheck(0, 0, RootOutside);
}

// A box sweep keeps the earliest hull entry; a zero-extent trace takes the first solid leaf of an
// ordered walk. Both move the reported time back from the surface, so Location normally lies short
// of the contact.
UBOOL UModel::LineCheck(FCheckResult& Result, AActor* Owner, const FVector& End, const FVector& Start,
                        const FVector& Extent, DWORD ExtraNodeFlags, DWORD TraceFlags) {
  if (!Extent.IsZero()) {
    Result.Time = 2.f;
    if (!Nodes.Num())
      return RootOutside;
    FBoxLineCheckInfo Check(Result, this, Owner, End, Start, Extent, ExtraNodeFlags);
    Check.BoxLineCheck(0, 0, 0, RootOutside);
    if (!Check.bHit)
      return 1;
    // The pull-back is a tenth of the trace, held between 0.1 / Dist and 4 / Dist. Dist 100 gives
    // 0.04, Dist 20 gives 0.1 and Dist 0.5 gives 0.2.
    const FLOAT PullBack = Clamp(0.1f, 0.1f / Check.Dist, 4.f / Check.Dist);
    Result.Time = Clamp(Result.Time - PullBack, 0.f, 1.f);
    Result.Location = Start + (End - Start) * Result.Time;
    // Entry times may lie past the end of the trace. One that still clamps to 1 after the
    // pull-back is clear, but with a pull-back of 0.04 an entry at 1.02 becomes 0.98 and is a hit.
    return Result.Time == 1.f;
  }

  if (!Nodes.Num())
    return RootOutside;
  FBoxCheckInfo Transform(Result, this, Owner, Extent, ExtraNodeFlags);
  FModelLineWalk Walker{this, Result, End, ExtraNodeFlags, Owner ? &Transform : nullptr};
  // The walk's corner state belongs to this walk alone.
  const UBOOL SavedOutOfCorner = GOutOfCorner;
  GOutOfCorner = 0;
  const UBOOL bClear = Walker.Walk(0, 0, Start, End, RootOutside);
  GOutOfCorner = SavedOutOfCorner;
  if (bClear)
    return 1;

  const FVector Dir = End - Start;
  const FLOAT DirSize = Dir.Size();
  // Recovers the time by projecting the hit point onto the trace; a trace of no length gets 0
  // instead of a division by zero.
  FLOAT Time = DirSize > 0.f ? ((Result.Location - Start) | Dir) / (Dir | Dir) : 0.f;
  // Pulled back half a unit along the trace.
  Result.Time = DirSize > 0.f ? Clamp(Time - 0.5f / DirSize, 0.f, 1.f) : 0.f;
  Result.Location = Start + Dir * Result.Time;
  Result.Actor = Owner;
  if (TraceFlags & TB_Material) {
    // The polygon hit, found in the model's own space.
    const FVector Local = Owner ? Transform.ToWorld.Inverse().TransformFVector(Result.Location) : Result.Location;
    // The walk names only the node whose plane was crossed, but several polygons may share that
    // plane. If none contains the point, the crossed node is kept.
    const INT iClipped = ClipNode(this, Result.Item, Local);
    if (iClipped != INDEX_NONE)
      Result.Item = iClipped;
    const INT iSurf = Result.Item != INDEX_NONE ? Nodes(Result.Item).iSurf : INDEX_NONE;
    Result.Material = iSurf >= 0 && iSurf < Surfs.Num() ? Surfs(iSurf).Material : nullptr;
  }
  if (Owner) {
    // The stored normal carried into world space (rotated brushes included).
    Result.Normal = Transform.NormalMatrix.TransformNormal(Result.Normal).SafeNormal();
  }
  // Solid space can be entered from the back of a plane, so the normal is turned to face the start
  // of the trace.
  if (((-Dir) | Result.Normal) < 0.f)
    Result.Normal = -Result.Normal;
  return 0;
}

// With an owner the result is the world box around the transformed bounds; without one it stays in
// model space.
FBox UModel::GetCollisionBoundingBox(const AActor* Owner) const {
  if (!Owner)
    return BoundingBox;
  return BoundingBox.TransformBy(const_cast<AActor*>(Owner)->LocalToWorld());
}

FBox UModel::GetRenderBoundingBox(const AActor* Owner) { return BoundingBox; }

FVector UModel::GetEncroachExtent(AActor* Owner) {
  const FBox Box = GetCollisionBoundingBox(Owner);
  return (Box.Max - Box.Min) * 0.5f;
}

FVector UModel::GetEncroachCenter(AActor* Owner) {
  const FBox Box = GetCollisionBoundingBox(Owner);
  return (Box.Min + Box.Max) * 0.5f;
}

// ---------------------------------------------------------------------------
// Queries outside the primitive interface; all in the model's own space.

namespace {

INT LineChild(INT iNode) {
  return iNode >= 0 && iNode < GLineCheckNodes->Num() ? iNode : INDEX_NONE;
}

}  // namespace

// Returns 1 when the line is clear. Unlike the other walks, each node without NF_NotCsg replaces
// Outside with the side taken, so the last such node on the path decides. The far part is checked
// by recursion first, which is harmless because no hit position is kept.
UBOOL LineCheckInner(INT iNode, FVector End, FVector Start, UBOOL Outside) {
  while ((iNode = LineChild(iNode)) != INDEX_NONE) {
    const FBspNode& Node = (*GLineCheckNodes)(iNode);
    const FLOAT D0 = Node.Plane.PlaneDot(Start), D1 = Node.Plane.PlaneDot(End);
    // The sign bit decides: -0 lies behind.
    const UBOOL bStartFront = !std::signbit(D0), bEndFront = !std::signbit(D1);
    const UBOOL bNotSolid = (Node.NodeFlags & NF_NotCsg) != 0;
    if (bStartFront != bEndFront) {
      const FVector Middle = Start + (End - Start) * (D0 / (D0 - D1));
      if (!LineCheckInner(bEndFront ? Node.iFront : Node.iBack, End, Middle, bNotSolid ? Outside : bEndFront))
        return 0;
      // The far part is clear, so the loop goes on with the part from Start to the plane.
      End = Middle;
    }
    Outside = bNotSolid ? Outside : bStartFront;
    iNode = bStartFront ? Node.iFront : Node.iBack;
  }
  return Outside;
}

UBOOL UModel::FastLineCheck(FVector End, FVector Start) {
  if (!Nodes.Num())
    return RootOutside;
  const TArray<FBspNode>* Saved = GLineCheckNodes;
  // LineCheckInner finds the tree only through this pointer, so it must be set first; restoring
  // the old value keeps an enclosing check on its own tree.
  GLineCheckNodes = &Nodes;
  const UBOOL bClear = LineCheckInner(0, End, Start, RootOutside);
  GLineCheckNodes = Saved;
  return bClear;
}

// Descends to the leaf holding Location, which must be in model space, and reads the leaf and zone
// from the last node's side. An empty model, or a zone without an actor, leaves LevelZone as the
// zone.
FPointRegion UModel::PointRegion(AZoneInfo* LevelZone, FVector Location) const {
  FPointRegion Region{LevelZone, INDEX_NONE, 0};
  if (!Nodes.Num())
    return Region;
  INT iLast = 0;
  UBOOL bFront = 0;
  // A model built in memory may link back; no walk is longer than the tree.
  for (INT iNode = 0, Steps = 0; (iNode = BspChild(this, iNode)) != INDEX_NONE && Steps++ < Nodes.Num();) {
    const FBspNode& Node = Nodes(iNode);
    bFront = Node.Plane.PlaneDot(Location) >= 0.f;
    iLast = iNode;
    iNode = bFront ? Node.iFront : Node.iBack;
  }
  const FBspNode& Last = Nodes(iLast);
  // Slot 0 is the back side and slot 1 the front, so bFront must hold exactly 0 or 1.
  Region.iLeaf = Last.iLeaf[bFront];
  const INT Zone = NumZones ? Last.iZone[bFront] : 0;
  // A zone number past the table names no zone.
  if (Zone < MaxZones) {
    Region.ZoneNumber = BYTE(Zone);
    if (Zones[Zone].ZoneActor)
      Region.Zone = Zones[Zone].ZoneActor;
  }
  return Region;
}

namespace {

// Collects nodes whose planes pass through the box and face against Direction. A box wholly on one
// side of a plane cannot touch the polygons on it, so only that side is followed.
void BoxPointMultiCheckWorker(const UModel* Model, INT iNode, const FVector& Centre, const FVector& Extent,
                              const FVector& Direction, TArray<INT>& Result) {
  while ((iNode = BspChild(Model, iNode)) != INDEX_NONE) {
    const FBspNode& Node = Model->Nodes(iNode);
    const FLOAT Push = FBoxPushOut(Node.Plane, Extent);
    const FLOAT Dist = Node.Plane.PlaneDot(Centre);
    if (Dist > Push) {
      iNode = Node.iFront;
    } else if (Dist < -Push) {
      iNode = Node.iBack;
    } else {
      INT Guard = 0;
      // Coplanar nodes hang from the iPlane chain rather than the child links, so they must be
      // gathered here; Guard stops a chain that loops.
      for (INT iPlane = iNode; (iPlane = BspChild(Model, iPlane)) != INDEX_NONE && Guard++ < Model->Nodes.Num();
           iPlane = Model->Nodes(iPlane).iPlane)
        if ((Model->Nodes(iPlane).Plane | Direction) < -0.0001f)
          Result.AddItem(iPlane);
      BoxPointMultiCheckWorker(Model, Node.iFront, Centre, Extent, Direction, Result);
      iNode = Node.iBack;
    }
  }
}

}  // namespace

INT UModel::ConvexVolumeMultiCheck(const FBox& Box, const FPlane* Planes, INT NumPlanes, const FVector& Direction,
                                   TArray<INT>& Result) {
  Result.Empty();
  if (!Nodes.Num())
    return 0;
  const FVector Centre = (Box.Min + Box.Max) * 0.5f;
  // The half-size grows by a tenth, 10 to 11, so polygons at the edge of the box are gathered; the
  // planes then trim the list.
  const FVector Extent = (Box.Max - Box.Min) * 0.5f * 1.1f;
  BoxPointMultiCheckWorker(this, 0, Centre, Extent, Direction, Result);
  // Running backwards lets Remove close the gap without shifting entries still to be tested.
  for (INT i = Result.Num() - 1; i >= 0; i--) {
    const FBspNode& Node = Nodes(Result(i));
    if (Node.iSurf >= 0 && Node.iSurf < Surfs.Num() && (Surfs(Node.iSurf).PolyFlags & PF_Invisible))
      continue;
    UBOOL bDrop = 0;
    // A polygon survives when every plane has at least one of its vertices strictly in front. This
    // is a coarse test: a polygon passing a corner of the volume can be kept without touching it.
    for (INT p = 0; p < NumPlanes && !bDrop; p++) {
      // Dropped when the polygon lies wholly behind (or on) the plane.
      bDrop = 1;
      for (INT k = 0; k < Node.NumVertices && bDrop; k++) {
        const INT iVert = Node.iVertPool + k;
        if (iVert < 0 || iVert >= Verts.Num())
          continue;
        const INT iPoint = Verts(iVert).pVertex;
        if (iPoint >= 0 && iPoint < Points.Num() && Planes[p].PlaneDot(Points(iPoint)) > 0.f)
          bDrop = 0;
      }
    }
    if (bDrop)
      Result.Remove(i);
  }
  return Result.Num();
}

// A bad node or surface index yields 0, the same as a surface with no flags set.
DWORD UModel::NodeSurfaceFlags(INT iNode) const {
  if (iNode < 0 || iNode >= Nodes.Num())
    return 0;
  const INT iSurf = Nodes(iNode).iSurf;
  return iSurf >= 0 && iSurf < Surfs.Num() ? Surfs(iSurf).PolyFlags : 0;
}
