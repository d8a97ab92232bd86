// The collision octree: how actors enter and leave it, and its five queries.
#include "Engine/Movement/CollisionOctree.h"

#include <cfloat>
#include <cmath>

#include "Core/Object/ObjectTemplates.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Actors/Info.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/Primitive.h"

// Sorts actors into a tree of cubes by their hash boxes and answers queries by walking the cubes a
// query can reach. Each node lists its actors and each actor lists the indices of its nodes, so
// both sides must change together. Queries share the state in Q: FQueryScope saves it, the entry
// point fills the fields its walk reads, and the walk starts at the root. An actor can sit in
// several nodes, so Examined keeps a query from testing it twice. Hits are copied to the caller's
// FMemStack, and touch events wait until the line walk is over.
const FPlane RootNodeBox(0.f, 0.f, 0.f, 262144.f);

namespace {

// An actor's hash box is its collision box grown by this on every side.
constexpr FLOAT HashBoxMargin = 4.2f;
// A node splits when a fourth actor arrives, and only while its half-size is
// above 200 (so the smallest node has a half-size of 128).
constexpr INT NodeActorLimit = 3;
constexpr FLOAT MinSplitHalfSize = 100.f;

// Replaces the division by a zero direction when a line runs parallel to an axis. A distance of 0
// counts as negative, so a line lying exactly in the root's upper face gets an exit of -FLT_MAX
// and LineCheckNode turns it away.
FLOAT ToInfinity(FLOAT V) { return V > 0.f ? FLT_MAX : -FLT_MAX; }

// The line leaves a child through the face with the smallest exit time, and that face's axis names
// the next child. Exits of 0.3, 0.5 and 0.4 pick ia. On a tie one axis is stepped now and the
// other on the next turn.
INT GetNextNode(FLOAT a, INT ia, FLOAT b, INT ib, FLOAT c, INT ic) {
  if (a < b) return a < c ? ia : ic;
  return b < c ? ib : ic;
}

// The line enters the node at the largest of the three entry times. On each other axis the upper
// half is chosen if the centre plane was crossed before that moment. With entries 0.2, -0.1, 0 and
// centres tym 0.1 and tzm 0.4, x is the entry axis, only tym is below 0.2, and the result is child
// 2.
INT FindFirstNode(FLOAT tx0, FLOAT ty0, FLOAT tz0, FLOAT txm, FLOAT tym, FLOAT tzm) {
  INT Result = 0;
  if (tx0 > ty0 && tx0 > tz0) {
    if (tym < tx0) Result |= 2;
    if (tzm < tx0) Result |= 1;
  } else if (ty0 > tz0) {
    if (txm < ty0) Result |= 4;
    if (tzm < ty0) Result |= 1;
  } else {
    if (txm < tz0) Result |= 4;
    if (tym < tz0) Result |= 2;
  }
  return Result;
}

// A NaN component is unequal to itself, so it fails this test. An infinite one passes.
UBOOL IsNumber(const FVector& V) { return V == V; }

FBox CubeOf(const FPlane& Box) {
  return FBox(FVector(Box.X - Box.W, Box.Y - Box.W, Box.Z - Box.W), FVector(Box.X + Box.W, Box.Y + Box.W, Box.Z + Box.W));
}

// Finds the record with the smallest time (the first of equal times).
FCheckResult* FindFirstResult(FCheckResult* Results) {
  FCheckResult* Nearest = Results;
  for (FCheckResult* R = Results ? Results->GetNext() : nullptr; R; R = R->GetNext())
    if (R->Time < Nearest->Time)
      Nearest = R;
  return Nearest;
}

// The children of a node (bit c for child c) that Box reaches: per axis bit
// of the child number (4 x, 2 y, 1 z) the upper half when set, the lower
// when clear; with bTouching a box touching the centre plane reaches both.
inline INT ReachedChildren(const FPlane& NodeBox, const FBox& Box, UBOOL bTouching) {
  // Per axis, the children in its upper half (x: 4 to 7, y: 2, 3, 6, 7, z:
  // the odd ones); a child is reached when each axis lets it through.
  static constexpr INT UpperChildren[3] = {0xF0, 0xCC, 0xAA};
  const FLOAT C[3] = {NodeBox.X, NodeBox.Y, NodeBox.Z};
  // Each axis strikes out the half the box does not reach. Around a centre of 0, a box with x 1 to
  // 2, y -1 to 1 and z -2 to -1 keeps 0xF0, 0xFF and 0x55, which leaves 0x50: children 4 and 6.
  INT Reached = 0xFF;
  for (INT Axis = 0; Axis < 3; Axis++) {
    const bool bUpper = Box.Max[Axis] > C[Axis] || (bTouching && Box.Max[Axis] == C[Axis]);
    const bool bLower = Box.Min[Axis] < C[Axis] || (bTouching && Box.Min[Axis] == C[Axis]);
    Reached &= (bUpper ? UpperChildren[Axis] : 0) | (bLower ? 0xFF & ~UpperChildren[Axis] : 0);
  }
  return Reached;
}

// Child 5 of the root has bits 4 and 1 set, so its centre is (131072, -131072, 131072) and its
// half-size 131072.
inline FPlane ChildBox(const FPlane& ParentBox, INT Child) {
  const FLOAT H = ParentBox.W * 0.5f;
  return FPlane(ParentBox.X + ((Child & 4) ? H : -H), ParentBox.Y + ((Child & 2) ? H : -H),
                ParentBox.Z + ((Child & 1) ? H : -H), H);
}

}  // namespace

// Returns the one child that holds Box entirely, or -1 if Box crosses a centre plane. Around 0, x
// 10 to 20, y -5 to -1 and z 1 to 4 give 4 | 1 = 5, while z -3 to 4 gives -1. A box ending exactly
// on the plane belongs to the lower half, but one starting on it and reaching above counts as
// crossing.
INT FindChild(const FPlane& NodeBox, const FBox& Box) {
  INT Result = 0;
  const FLOAT C[3] = {NodeBox.X, NodeBox.Y, NodeBox.Z};
  for (INT Axis = 0; Axis < 3; Axis++) {
    const INT Bit = 4 >> Axis;
    if (Box.Min[Axis] > C[Axis])
      Result |= Bit;
    else if (!(Box.Max[Axis] <= C[Axis]))
      return -1;
  }
  return Result;
}

INT FindChildren(const FPlane& NodeBox, const FBox& Box, INT Result[8], UBOOL bTouching) {
  const INT Reached = ReachedChildren(NodeBox, Box, bTouching);
  INT Count = 0;
  // Children are listed from the highest number down. OverlapCheckNode walks in the same order
  // without this list, so a change here needs one there too.
  for (INT Child = 7; Child >= 0; Child--)
    if (Reached & (1 << Child))
      Result[Count++] = Child;
  return Count;
}

// True when Box covers the node's whole cube, shared faces included. MultiNodeFilter then stores
// the actor here once instead of in every child below.
UBOOL NodeIsInside(const FPlane& NodeBox, const FBox& Box) {
  const FBox Cube = CubeOf(NodeBox);
  for (INT Axis = 0; Axis < 3; Axis++)
    if (Cube.Min[Axis] < Box.Min[Axis] || Cube.Max[Axis] > Box.Max[Axis])
      return 0;
  return 1;
}

FPlane CalcChildBox(const FPlane& ParentBox, INT Child) { return ChildBox(ParentBox, Child); }

UBOOL BoxBoxIntersect(const FBox& A, const FBox& B) {
  for (INT Axis = 0; Axis < 3; Axis++)
    if (A.Min[Axis] > B.Max[Axis] || B.Min[Axis] > A.Max[Axis])
      return 0;
  return 1;
}

// Clips the segment's time range 0 to 1 against the box's two planes on each axis and fails once
// the range is empty. With Start 10 before the centre, Dir 20 and Extent 2, the axis leaves 0.4 to
// 0.6. Touching counts as a hit, because an entry equal to the exit passes.
UBOOL LineBoxIntersect(const FVector& Center, const FVector& Extent, const FVector& Start, const FVector& Dir,
                       const FVector& InvDir) {
  const FVector T = Start - Center;
  FLOAT Lo = 0.f, Hi = 1.f;
  for (INT Axis = 0; Axis < 3; Axis++) {
    // A parallel axis has no crossing times, and its InvDir is infinite. Only the start's distance
    // from the centre decides there.
    if (Dir[Axis] == 0.f) {
      if (std::fabs(T[Axis]) > Extent[Axis])
        return 0;
      continue;
    }
    const FLOAT Entry = -T[Axis] * InvDir[Axis] - Extent[Axis] * std::fabs(InvDir[Axis]);
    const FLOAT Exit = -T[Axis] * InvDir[Axis] + Extent[Axis] * std::fabs(InvDir[Axis]);
    if (Entry > Lo) Lo = Entry;
    if (Exit < Hi) Hi = Exit;
    if (Hi < Lo)
      return 0;
  }
  return 1;
}

FCollisionOctree::FCollisionOctree() : RootNode(new FOctreeNode), QueryTag((1 << 29) - 1) {
  Register(RootNode);
  RootNode->Actors.Empty(NodeActorLimit);
}

FCollisionOctree::~FCollisionOctree() {
  // Every stored actor leaves with its node list cleared.
  for (INT i = 0; i < Nodes.Num(); i++) {
    FOctreeNode* Node = Nodes(i);
    // An actor held by several nodes is met several times; emptying its list again changes
    // nothing.
    for (INT j = 0; j < Node->Actors.Num(); j++)
      Node->Actors(j)->OctreeNodes.Empty();
    Node->Actors.Empty();
  }
  // Children come in blocks of 8 owned by their parent; free bottom-up.
  for (INT i = Nodes.Num() - 1; i >= 0; i--)
    if (Nodes(i)->Children)
      delete[] Nodes(i)->Children;
  // The root was allocated on its own and is in no block of 8, so it gets a plain delete after the
  // blocks.
  delete RootNode;
}

// The position in Nodes is the number actors store in OctreeNodes. Parents are registered before
// their children, which the destructor's backward loop relies on.
void FCollisionOctree::Register(FOctreeNode* Node) { Node->Index = Nodes.AddItem(Node); }

void FCollisionOctree::AddActor(AActor* Actor) {
  if (!Actor || (Actor->ActorFlags & AActor::bDestroyed) || (Actor->ActorFlags2 & AActor::bBeingDestroyed) ||
      !IsNumber(Actor->Location))
    return;
  // The old entries must go before HashBox changes and the actor is filtered again, or it would
  // stay listed in nodes its new box no longer reaches.
  if (Actor->OctreeNodes.Num())
    RemoveActor(Actor);
  UPrimitive* Primitive = Actor->GetPrimitive();
  if (!Primitive)
    return;
  Actor->HashBox = Primitive->GetCollisionBoundingBox(Actor).ExpandBy(HashBoxMargin);
  Actor->HashBox.GetCenterAndExtents(Actor->HashBoxCenter, Actor->HashBoxExtent);
  // A box wholly outside the root on some axis is not stored, and the actor then stays out of the
  // hash. Comparing with W alone works because the root is centred on 0.
  for (INT Axis = 0; Axis < 3; Axis++)
    if (Actor->HashBox.Max[Axis] < -RootNodeBox.W || Actor->HashBox.Min[Axis] > RootNodeBox.W)
      return;
  // Multi-node filtering unless the actor has no level or its level asks for
  // single nodes.
  ULevel* Level = Actor->GetLevel();
  ALevelInfo* Info = Level ? Cast<ALevelInfo>(Level->GetLevelInfo()) : nullptr;
  // The choice is kept on the actor because StoreActor needs it again when a later split moves the
  // actor down.
  Actor->bHashSingleNode = !Level || (Info && (Info->LevelFlags & ALevelInfo::bSingleNodeCollisionHash));
  if (Actor->bHashSingleNode)
    SingleNodeFilter(Actor, RootNode, RootNodeBox);
  else
    MultiNodeFilter(Actor, RootNode, RootNodeBox);
}

void FCollisionOctree::RemoveActor(AActor* Actor) {
  if (!Actor)
    return;
  // Nodes stay in the tree when they run empty, so the indices held by other actors remain valid.
  for (INT i = 0; i < Actor->OctreeNodes.Num(); i++)
    if (FOctreeNode* Node = GetNode(Actor->OctreeNodes(i)))
      Node->Actors.RemoveItem(Actor, 0);
  Actor->OctreeNodes.Empty(Actor->OctreeNodes.Num());
}

// Goes down while one existing child holds the whole hash box. An actor crossing a centre plane
// stays at that level, so it has one node at most.
void FCollisionOctree::SingleNodeFilter(AActor* Actor, FOctreeNode* Node, const FPlane& Box) {
  const INT Child = FindChild(Box, Actor->HashBox);
  if (Node->Children && Child >= 0)
    SingleNodeFilter(Actor, &Node->Children[Child], CalcChildBox(Box, Child));
  else
    StoreActor(Actor, Node, Box);
}

// Stores the actor in every leaf its box reaches, stopping early at nodes the box covers
// completely. One actor can therefore end up in many nodes.
void FCollisionOctree::MultiNodeFilter(AActor* Actor, FOctreeNode* Node, const FPlane& Box) {
  if (!Node->Children || NodeIsInside(Box, Actor->HashBox)) {
    StoreActor(Actor, Node, Box);
    return;
  }
  INT Children[8];
  const INT Count = FindChildren(Box, Actor->HashBox, Children);
  for (INT i = 0; i < Count; i++)
    MultiNodeFilter(Actor, &Node->Children[Children[i]], CalcChildBox(Box, Children[i]));
}

void FCollisionOctree::StoreActor(AActor* Actor, FOctreeNode* Node, const FPlane& Box) {
  // Once a node has children it is never split again, and actors filtered back to it are appended
  // below, so such a node can hold more than NodeActorLimit actors.
  if (Node->Actors.Num() >= NodeActorLimit && !Node->Children && Box.W * 0.5f > MinSplitHalfSize) {
    Node->Children = new FOctreeNode[8];
    for (INT i = 0; i < 8; i++) {
      Register(&Node->Children[i]);
      Node->Children[i].Actors.Empty(NodeActorLimit);
    }
    // A copy is needed because the node's own list is emptied and may be refilled while these
    // actors are filtered again.
    TArray<AActor*> Moving = Node->Actors;
    Moving.AddItem(Actor);
    Node->Actors.Empty(Node->Actors.Num());
    for (INT i = 0; i < Moving.Num(); i++) {
      AActor* Other = Moving(i);
      // Drops this node from the actor's list before refiltering, by moving the last index into
      // its place. The arriving actor has no such entry yet, so the loop finds nothing for it.
      for (INT j = Other->OctreeNodes.Num() - 1; j >= 0; j--)
        if (Other->OctreeNodes(j) == Node->Index) {
          Other->OctreeNodes(j) = Other->OctreeNodes.Last();
          Other->OctreeNodes.Remove(Other->OctreeNodes.Num() - 1, 1, 0);
          break;
        }
      // Children is set by now, so the filters pass actors down from this node. A child that
      // receives more than three of them splits in turn.
      if (Other->bHashSingleNode)
        SingleNodeFilter(Other, Node, Box);
      else
        MultiNodeFilter(Other, Node, Box);
    }
    return;
  }
  Node->Actors.AddItem(Actor);
  Actor->OctreeNodes.AddItem(Node->Index);
}

// ---------------------------------------------------------------------------
// Queries.

// Saves the octree's query state for the life of one query and puts it back
// when the query ends, so a query run from inside another (a trace filter, an
// overlap test) leaves the outer one's state and results intact. The
// outermost query numbers itself with QueryTag; nested ones keep their own
// list of examined actors.
class FCollisionOctree::FQueryScope {
public:
  FQueryScope(FCollisionOctree& InOctree, FMemStack& Mem)
      : Octree(InOctree), Saved(InOctree.Q), OuterSeen(InOctree.NestedSeen) {
    // A nested query must not use HashTag: writing a new tag would wipe the outer query's marks,
    // and the outer walk would test those actors again.
    if (++Octree.Depth > 1)
      Octree.NestedSeen = &Seen;
    else
      Octree.QueryTag++;
    // Only the results are reset. The other fields still hold the outer query's values, so each
    // entry point must set all the fields its own walk reads.
    Octree.Q.Results = nullptr;
    Octree.Q.ResultMem = &Mem;
  }
  ~FQueryScope() {
    Octree.Q = Saved;
    Octree.NestedSeen = OuterSeen;
    Octree.Depth--;
  }

private:
  FCollisionOctree& Octree;
  FQueryState Saved;
  // Null in the outermost query, and also in the first nested one, since the outermost keeps its
  // marks in HashTag.
  TArray<AActor*>* OuterSeen;
  TArray<AActor*> Seen;
};

// Only asks, without marking. The walks use it to pass over an actor before running costlier
// filters.
UBOOL FCollisionOctree::Seen(AActor* Actor) const {
  if (NestedSeen)
    return NestedSeen->FindItemIndex(Actor) != INDEX_NONE;
  return Actor->HashTag == QueryTag;
}

// Asks and marks in one step: the first call in a query returns 0, later ones return 1.
UBOOL FCollisionOctree::Examined(AActor* Actor) {
  if (NestedSeen) {
    if (NestedSeen->FindItemIndex(Actor) != INDEX_NONE)
      return 1;
    NestedSeen->AddItem(Actor);
    return 0;
  }
  if (Actor->HashTag == QueryTag)
    return 1;
  Actor->HashTag = QueryTag;
  return 0;
}

void FCollisionOctree::Push(const FCheckResult& Hit) {
  FCheckResult* Copy = new (*Q.ResultMem, 1, 16) FCheckResult(Hit);
  Copy->Next = Q.Results;
  Q.Results = Copy;
}

// Copies the trace's values out of Q, because Q has been restored by the time the event is raised.
void FCollisionOctree::QueueTraceNotification(AActor* Actor, const FCheckResult& Hit) {
  TraceNotifyInfo Info{Actor,         Q.SourceActor, Hit.Time,     Hit.Location, Hit.Normal,
                       Q.TraceEnd,    Q.TraceStart,  Q.TraceExtent, Q.TraceFlags};
  PendingTouches.AddItem(Info);
}

// Handles the entries from From onwards, so a nested trace leaves the outer trace's queue alone:
// with two outer entries waiting, it starts at index 2. Touches later than Limit are dropped, and
// the destroyed flag is read just before each event since an earlier handler may have set it.
void FCollisionOctree::ProcessTraceNotifications(FLOAT Limit, INT From) {
  // Taken off the queue first: a handler may trace again.
  TArray<TraceNotifyInfo> Touches;
  for (INT i = From; i < PendingTouches.Num(); i++)
    Touches.AddItem(PendingTouches(i));
  PendingTouches.Remove(From, PendingTouches.Num() - From);
  for (INT i = 0; i < Touches.Num(); i++) {
    const TraceNotifyInfo& T = Touches(i);
    if (T.Time <= Limit && !(T.Actor->ActorFlags & AActor::bDestroyed))
      T.Actor->eventTraceTouch(T.SourceActor, T.HitLocation, T.HitNormal, T.TraceEnd, T.TraceStart, T.TraceExtent,
                               T.TraceFlags);
  }
}

// The examination of one actor by a line (bBox 0) or swept box (bBox 1); true
// when the walk is to leave the node (a recorded hit under TB_AnyHit).
UBOOL FCollisionOctree::LineActor(AActor* Actor, UBOOL bBox) {
  // Marked before the filters, so an actor they reject is not asked again in another node.
  if (Examined(Actor))
    return 0;
  const DWORD Flags3 = Actor->ActorFlags3;
  const UBOOL bStops = (Flags3 & (bBox ? AActor::bStopsBoxTraces : AActor::bStopsLineTraces)) != 0;
  const UBOOL bTouchable = (Q.TraceFlags & TB_TraceTouch) && (Flags3 & AActor::bVolumeExempt);
  const UBOOL bVisBlocking = !bBox && (Q.TraceFlags & TB_VisBlocking) && (Flags3 & AActor::bTraceFlagged);
  if (!bStops && !bTouchable && !bVisBlocking)
    return 0;
  if (Q.SourceActor && Q.SourceActor->IsOwnedBy(Actor))
    return 0;
  if (!Actor->ShouldTrace(Q.SourceActor, Q.TraceFlags))
    return 0;
  // Sweeping a box against a box equals running a line against the second box grown by the first
  // one's half-size.
  const FVector Extent = bBox ? Actor->HashBoxExtent + Q.TraceExtent : Actor->HashBoxExtent;
  if (!LineBoxIntersect(Actor->HashBoxCenter, Extent, Q.TraceStart, Q.TraceDir, Q.TraceInvDir))
    return 0;
  UPrimitive* Primitive = Actor->GetPrimitive();
  FCheckResult Hit(0.f);
  // A nonzero return from the primitive means a miss.
  if (!Primitive ||
      Primitive->LineCheck(Hit, Actor, Q.TraceEnd, Q.TraceStart, Q.TraceExtent, Q.NodeFlags, Q.TraceFlags))
    return 0;
  if (bTouchable)
    QueueTraceNotification(Actor, Hit);
  UBOOL bRecord = bStops;
  // A vis-blocking volume counts only beyond its minimum distance: with VisBlockMinDistance 500, a
  // hit 300 from the start is not recorded on this ground. IsA has to come first, as it makes the
  // cast valid.
  if (bVisBlocking && Actor->IsA(AVisBlockingVolume::StaticClass()) &&
      (Hit.Location - Q.TraceStart).Size() > ((AVisBlockingVolume*)Actor)->VisBlockMinDistance)
    bRecord = 1;
  if (!bRecord)
    return 0;
  Push(Hit);
  // Push has just put the new record at the head of Q.Results. The running nearest lets
  // LineCheckNode skip nodes; box sweeps leave it null and pick their nearest at the end.
  if (!bBox && (!Q.NearestResult || Q.Results->Time < Q.NearestResult->Time))
    Q.NearestResult = Q.Results;
  return (Q.TraceFlags & TB_AnyHit) != 0;
}

void FCollisionOctree::LineCheckNode(FOctreeNode* Node, const FPlane& Box, FLOAT tx0, FLOAT ty0, FLOAT tz0,
                                     FLOAT tx1, FLOAT ty1, FLOAT tz1) {
  // A negative exit time on any axis means the node lies behind the start.
  if (tx1 < 0.f || ty1 < 0.f || tz1 < 0.f)
    return;
  // The segment ends at time 1. When only the nearest hit is wanted, nodes entered after it are
  // skipped too: with a hit at 0.4, a node entered at 0.6 cannot better it.
  const FLOAT Limit = (Q.TraceFlags & TB_NearestOnly) && Q.NearestResult ? Q.NearestResult->Time : 1.f;
  if (tx0 > Limit || ty0 > Limit || tz0 > Limit)
    return;
  for (INT i = 0; i < Node->Actors.Num(); i++)
    if (LineActor(Node->Actors(i), 0))
      return;
  if (!Node->Children)
    return;
  FLOAT txm = 0.5f * (tx0 + tx1), tym = 0.5f * (ty0 + ty1), tzm = 0.5f * (tz0 + tz1);
  // On a parallel axis the average of two infinities says nothing about the centre. An origin
  // below it gets FLT_MAX, which keeps the walk in the lower half; one on or above it gets
  // -FLT_MAX, which selects the upper half.
  if (Q.ParallelAxes & 4) txm = Q.RayOrigin.X < Box.X ? FLT_MAX : -FLT_MAX;
  if (Q.ParallelAxes & 2) tym = Q.RayOrigin.Y < Box.Y ? FLT_MAX : -FLT_MAX;
  if (Q.ParallelAxes & 1) tzm = Q.RayOrigin.Z < Box.Z ? FLT_MAX : -FLT_MAX;
  // Children in the order the line meets them: on each axis a child takes the
  // lower half of the parameters when its bit is clear (and the next child
  // sets that bit), else the upper half (and the line leaves the node there).
  const FLOAT T0[3] = {tx0, ty0, tz0}, TM[3] = {txm, tym, tzm}, T1[3] = {tx1, ty1, tz1};
  INT Current = FindFirstNode(tx0, ty0, tz0, txm, tym, tzm);
  while (Current < 8) {
    FLOAT Lo[3], Hi[3];
    INT Next[3];
    for (INT Axis = 0; Axis < 3; Axis++) {
      const INT Bit = 4 >> Axis;
      const UBOOL bUpper = (Current & Bit) != 0;
      Lo[Axis] = bUpper ? TM[Axis] : T0[Axis];
      Hi[Axis] = bUpper ? T1[Axis] : TM[Axis];
      Next[Axis] = bUpper ? 8 : Current | Bit;
    }
    // The times describe a line whose negative directions were flipped, so the child number is
    // flipped back to reach the real node. With MirrorMask 4, step 1 visits child 5.
    const INT Child = Current ^ Q.MirrorMask;
    LineCheckNode(&Node->Children[Child], CalcChildBox(Box, Child), Lo[0], Lo[1], Lo[2], Hi[0], Hi[1], Hi[2]);
    Current = GetNextNode(Hi[0], Next[0], Hi[1], Next[1], Hi[2], Next[2]);
  }
}

void FCollisionOctree::BoxCheckNode(FOctreeNode* Node, const FPlane& Box) {
  for (INT i = 0; i < Node->Actors.Num(); i++)
    if (LineActor(Node->Actors(i), 1))
      return;
  if (!Node->Children)
    return;
  INT Children[8];
  // QueryBox bounds the whole sweep and is only a first cut. On a diagonal sweep it also reaches
  // children far from the path, which the line test below drops.
  const INT Count = FindChildren(Box, Q.QueryBox, Children, 1);
  for (INT i = 0; i < Count; i++) {
    const FPlane ChildBox = CalcChildBox(Box, Children[i]);
    const FVector Extent = FVector(ChildBox.W, ChildBox.W, ChildBox.W) + Q.TraceExtent;
    if (!LineBoxIntersect(FVector(ChildBox.X, ChildBox.Y, ChildBox.Z), Extent, Q.TraceStart, Q.TraceDir,
                          Q.TraceInvDir))
      continue;
    BoxCheckNode(&Node->Children[Children[i]], ChildBox);
    if (Q.Results && (Q.TraceFlags & TB_AnyHit))
      return;
  }
}

FCheckResult* FCollisionOctree::ActorLineCheck(FMemStack& Mem, const FVector& End, const FVector& Start,
                                               const FVector& Extent, DWORD TraceFlags, DWORD ExtraNodeFlags,
                                               AActor* SourceActor) {
  // Entries already waiting belong to an outer trace. This length marks where this trace's own
  // begin.
  const INT TouchFrom = PendingTouches.Num();
  FCheckResult* Results;
  {
    FQueryScope Scope(*this, Mem);
    Q.TraceEnd = End;
    Q.TraceStart = Start;
    Q.TraceDir = End - Start;
    // A zero direction divides to infinity here. LineBoxIntersect checks Dir for zero before it
    // uses the value.
    Q.TraceInvDir = FVector(1.f / Q.TraceDir.X, 1.f / Q.TraceDir.Y, 1.f / Q.TraceDir.Z);
    Q.TraceExtent = Extent;
    Q.TraceFlags = TraceFlags;
    Q.NodeFlags = ExtraNodeFlags;
    Q.SourceActor = SourceActor;
    Q.NearestResult = nullptr;
    if (Extent.IsZero()) {
      Q.RayOrigin = Start;
      Q.MirrorMask = 0;
      Q.ParallelAxes = 0;
      FVector Dir = Q.TraceDir;
      for (INT Axis = 0; Axis < 3; Axis++)
        if (Dir[Axis] < 0.f) {
          // Flipping the origin's sign mirrors the line through the root's centre, which works
          // because that centre is 0. A start of 100 with direction -50 becomes -100 with
          // direction 50, so the walk deals with rising directions only.
          Q.RayOrigin[Axis] = -Q.RayOrigin[Axis];
          Dir[Axis] = -Dir[Axis];
          Q.MirrorMask |= 4 >> Axis;
        }
      const FLOAT C[3] = {RootNodeBox.X, RootNodeBox.Y, RootNodeBox.Z};
      FLOAT t0[3], t1[3];
      for (INT Axis = 0; Axis < 3; Axis++) {
        const FLOAT Lo = C[Axis] - RootNodeBox.W - Q.RayOrigin[Axis];
        const FLOAT Hi = C[Axis] + RootNodeBox.W - Q.RayOrigin[Axis];
        if (Dir[Axis] > 0.f) {
          t0[Axis] = Lo / Dir[Axis];
          t1[Axis] = Hi / Dir[Axis];
        } else {
          t0[Axis] = ToInfinity(Lo);
          t1[Axis] = ToInfinity(Hi);
          Q.ParallelAxes |= 4 >> Axis;
        }
      }
      if (Max3(t0[0], t0[1], t0[2]) < Max3(t1[0], t1[1], t1[2]))
        LineCheckNode(RootNode, RootNodeBox, t0[0], t0[1], t0[2], t1[0], t1[1], t1[2]);
      if ((TraceFlags & TB_NearestOnly) && Q.NearestResult) {
        Q.Results = Q.NearestResult;
        Q.Results->Next = nullptr;
      }
    } else {
      Q.QueryBox = FBox(Start, Start);
      Q.QueryBox += End;
      // The corners so far bound only the path of the centre; the box's half-size is added on both
      // sides.
      Q.QueryBox = FBox(Q.QueryBox.Min - Extent, Q.QueryBox.Max + Extent);
      BoxCheckNode(RootNode, RootNodeBox);
    }
    if (Q.Results && (TraceFlags & TB_NearestOnly)) {
      Q.Results = FindFirstResult(Q.Results);
      Q.Results->Next = nullptr;
    }
    // Taken out before the scope closes and restores the outer Q. The touch events follow after
    // that, so a handler that traces starts from restored query state.
    Results = Q.Results;
  }
  if (TraceFlags & TB_TraceTouch)
    ProcessTraceNotifications(Results ? Results->Time : FLT_MAX, TouchFrom);
  else if (PendingTouches.Num() > TouchFrom)
    PendingTouches.Remove(TouchFrom, PendingTouches.Num() - TouchFrom);
  return Results;
}

void FCollisionOctree::PointCheckNode(FOctreeNode* Node, const FPlane& Box) {
  for (INT i = 0; i < Node->Actors.Num(); i++) {
    AActor* Actor = Node->Actors(i);
    // ShouldTrace runs before the actor is marked, so one it rejects is asked again in each
    // further node that holds it.
    if (!(Actor->ActorFlags3 & AActor::bStopsBoxTraces) || Seen(Actor) || !Actor->ShouldTrace(nullptr, Q.TraceFlags) ||
        Examined(Actor))
      continue;
    if (!BoxBoxIntersect(Actor->HashBox, Q.QueryBox))
      continue;
    UPrimitive* Primitive = Actor->GetPrimitive();
    FCheckResult Hit(1.f);
    if (Primitive && !Primitive->PointCheck(Hit, Actor, Q.TraceStart, Q.TraceExtent, 0)) {
      Push(Hit);
      if (Q.TraceFlags & TB_AnyHit)
        return;
    }
  }
  if (!Node->Children)
    return;
  INT Children[8];
  const INT Count = FindChildren(Box, Q.QueryBox, Children, 1);
  for (INT i = 0; i < Count; i++)
    PointCheckNode(&Node->Children[Children[i]], CalcChildBox(Box, Children[i]));
}

FCheckResult* FCollisionOctree::ActorPointCheck(FMemStack& Mem, const FVector& Location, const FVector& Extent,
                                                DWORD TraceFlags, DWORD ExtraNodeFlags, UBOOL bSingleResult) {
  FQueryScope Scope(*this, Mem);
  Q.TraceStart = Location;
  Q.TraceExtent = Extent;
  // The single-result wish travels as TB_AnyHit, so ShouldTrace receives that flag as well.
  Q.TraceFlags = TraceFlags | (bSingleResult ? DWORD(TB_AnyHit) : 0u);
  Q.QueryBox = FBox(Location - Extent, Location + Extent);
  PointCheckNode(RootNode, RootNodeBox);
  // The return value is read before Scope's destructor puts the outer Q back. The queries below
  // rely on the same order.
  return Q.Results;
}

void FCollisionOctree::RadiusCheckNode(FOctreeNode* Node, const FPlane& Box) {
  for (INT i = 0; i < Node->Actors.Num(); i++) {
    AActor* Actor = Node->Actors(i);
    if (Examined(Actor))
      continue;
    const FVector Center = (Actor->HashBox.Min + Actor->HashBox.Max) * 0.5f;
    // Measures to the centre of the hash box, not to its nearest point: a large actor whose edge
    // is inside the radius is left out if its centre is not.
    if (FDistSquared(Q.TraceStart, Center) < Q.RadiusSquared) {
      FCheckResult Hit;
      Hit.Actor = Actor;
      Push(Hit);
    }
  }
  if (!Node->Children)
    return;
  INT Children[8];
  const INT Count = FindChildren(Box, Q.QueryBox, Children, 1);
  for (INT i = 0; i < Count; i++)
    RadiusCheckNode(&Node->Children[Children[i]], CalcChildBox(Box, Children[i]));
}

FCheckResult* FCollisionOctree::ActorRadiusCheck(FMemStack& Mem, const FVector& Location, FLOAT Radius,
                                                 DWORD ExtraNodeFlags) {
  FQueryScope Scope(*this, Mem);
  Q.TraceStart = Location;
  Q.RadiusSquared = Radius * Radius;
  Q.QueryBox = FBox(Location - FVector(Radius, Radius, Radius), Location + FVector(Radius, Radius, Radius));
  RadiusCheckNode(RootNode, RootNodeBox);
  return Q.Results;
}

void FCollisionOctree::EncroachCheckNode(FOctreeNode* Node, const FPlane& Box) {
  AActor* Source = Q.SourceActor;
  for (INT i = 0; i < Node->Actors.Num(); i++) {
    AActor* Actor = Node->Actors(i);
    if (Seen(Actor))
      continue;
    if (Actor->IsJoinedTo(Source) || !Actor->ShouldTrace(Source, Q.TraceFlags))
      continue;
    if (Q.bSourceEncroacher && (Actor->ActorFlags & AActor::bLevelGeometry))
      continue;
    if (Examined(Actor))
      continue;
    FCheckResult Hit(1.f);
    // The cheap box test comes first and spares the exact overlap test for actors that merely
    // share a node.
    if (BoxBoxIntersect(Actor->HashBox, Q.QueryBox) && Source->IsOverlapping(Actor, &Hit)) {
      Hit.Actor = Actor;
      Hit.Primitive = nullptr;
      Push(Hit);
    }
  }
  if (!Node->Children)
    return;
  INT Children[8];
  const INT Count = FindChildren(Box, Q.QueryBox, Children, 1);
  for (INT i = 0; i < Count; i++)
    EncroachCheckNode(&Node->Children[Children[i]], CalcChildBox(Box, Children[i]));
}

FCheckResult* FCollisionOctree::ActorEncroachmentCheck(FMemStack& Mem, AActor* Actor, const FVector& Location,
                                                       const FRotator& Rotation, DWORD TraceFlags,
                                                       DWORD ExtraNodeFlags) {
  FQueryScope Scope(*this, Mem);
  if (!Actor)
    return nullptr;
  Q.SourceActor = Actor;
  Q.TraceFlags = TraceFlags;
  Q.bSourceEncroacher = Actor->IsEncroacher();
  const FVector SavedLocation = Actor->Location;
  const FRotator SavedRotation = Actor->Rotation;
  // The move must come before the bounding box is taken, so that the box and the overlap tests
  // describe the proposed place. The hash entry is not updated, and the old values are put back
  // before returning.
  Actor->Location = Location;
  Actor->Rotation = Rotation;
  UPrimitive* Primitive = Actor->GetPrimitive();
  Q.QueryBox = Primitive ? Primitive->GetCollisionBoundingBox(Actor) : FBox(0);
  if (Q.QueryBox.IsValid)
    EncroachCheckNode(RootNode, RootNodeBox);
  Actor->Location = SavedLocation;
  Actor->Rotation = SavedRotation;
  return Q.Results;
}

void FCollisionOctree::OverlapCheckNode(FOctreeNode* Node, const FPlane& NodeBox) {
  // The last child reached (the lowest numbered) is walked in this loop, not
  // by a call: most nodes reach one child only, down from the root.
  FPlane Box = NodeBox;
  for (;;) {
    for (INT i = 0; i < Node->Actors.Num(); i++) {
      AActor* Actor = Node->Actors(i);
      if (Actor == Q.SourceActor || Examined(Actor))
        continue;
      if (Q.bRigidBlockingOnly && !(Actor->ActorFlags3 & AActor::bBlocksRigidBodies))
        continue;
      // Compares with the hash box alone, margin included, so an actor whose collision box is 4
      // units away from the query box is still reported.
      if (BoxBoxIntersect(Actor->HashBox, Q.QueryBox)) {
        FCheckResult Hit;
        Hit.Actor = Actor;
        Push(Hit);
      }
    }
    if (!Node->Children)
      return;
    // The children in FindChildren's order, without its list.
    const INT Reached = ReachedChildren(Box, Q.QueryBox, 1);
    // With no bit set, the search for the lowest one below would never end.
    if (!Reached)
      return;
    INT Last = 0;
    while (!(Reached & (1 << Last)))
      Last++;
    // Box must still be the parent's here. For a Reached of 0x50, Last is 4, child 6 is walked by
    // the call, and the loop then goes on in child 4.
    for (INT Child = 7; Child > Last; Child--)
      if (Reached & (1 << Child))
        OverlapCheckNode(&Node->Children[Child], ChildBox(Box, Child));
    Box = ChildBox(Box, Last);
    Node = &Node->Children[Last];
  }
}

FCheckResult* FCollisionOctree::ActorOverlapCheck(FMemStack& Mem, AActor* Actor, const FBox& Box,
                                                  UBOOL bRigidBlockingOnly) {
  FQueryScope Scope(*this, Mem);
  Q.SourceActor = Actor;
  Q.QueryBox = Box;
  Q.bRigidBlockingOnly = bRigidBlockingOnly;
  if (Box.IsValid)
    OverlapCheckNode(RootNode, RootNodeBox);
  return Q.Results;
}

void AActor::eventTraceTouch(AActor* Other, const FVector& HitLocation, const FVector& HitNormal,
                             const FVector& TraceEnd, const FVector& TraceStart, const FVector& TraceExtent,
                             DWORD TraceFlags) {
  // Parms lives on this stack frame, and the script event receives its address.
  AActor_eventTraceTouch_Parms Parms{Other, HitLocation, HitNormal, TraceEnd, TraceStart, TraceExtent, (INT)TraceFlags};
  RaiseScriptEvent(this, ENGINE_TraceTouch, &Parms);
}

// The caller owns the new object. CollisionHashList.cpp defines the same function, so a program
// can link only one of the two files.
FCollisionHashBase* GNewCollisionHash() { return new FCollisionOctree; }
