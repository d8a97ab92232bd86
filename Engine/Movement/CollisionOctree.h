// The level's collision hash as an octree over the world cube (centre at the
// origin, half-size 262144) whose leaves split lazily when a fourth actor
// arrives. Each actor lists the nodes that store it in OctreeNodes as numbers
// into the octree's node table. Game thread only; the engine reaches it
// through GNewCollisionHash and FCollisionHashBase. A query started while
// another runs (from a TraceTouch handler or a trace filter) keeps the outer
// query's state: the per-query fields are saved around every query.
#pragma once

#include "Core/Foundation/Array.h"
#include "Engine/Movement/CollisionHash.h"

// A node's cube: X, Y, Z the centre, W the half-size.
extern const FPlane RootNodeBox;

struct FOctreeNode {
  static void* operator new[](size_t Size) { return appMalloc(DWORD(Size)); }
  static void operator delete[](void* Ptr) { appFree(Ptr); }
  static void* operator new(size_t Size) { return appMalloc(DWORD(Size)); }
  static void operator delete(void* Ptr) { appFree(Ptr); }
  TArray<AActor*> Actors;         // actors stored in this node
  FOctreeNode* Children = nullptr;  // exactly 8, or null for a leaf
  INT Index = 0;                    // number in the octree's node table
};

// A trace touch queued during a line check, raised when the check ends.
struct TraceNotifyInfo {
  AActor* Actor;
  AActor* SourceActor;
  FLOAT Time;
  FVector HitLocation;
  FVector HitNormal;
  FVector TraceEnd;
  FVector TraceStart;
  FVector TraceExtent;
  DWORD TraceFlags;
};

class FCollisionOctree : public FCollisionHashBase {
public:
  FCollisionOctree();
  ~FCollisionOctree() override;

  void Tick() override {}
  void AddActor(AActor* Actor) override;
  void RemoveActor(AActor* Actor) override;
  FCheckResult* ActorLineCheck(FMemStack& Mem, const FVector& End, const FVector& Start, const FVector& Extent,
                               DWORD TraceFlags, DWORD ExtraNodeFlags, AActor* SourceActor) override;
  FCheckResult* ActorPointCheck(FMemStack& Mem, const FVector& Location, const FVector& Extent, DWORD TraceFlags,
                                DWORD ExtraNodeFlags, UBOOL bSingleResult) override;
  FCheckResult* ActorRadiusCheck(FMemStack& Mem, const FVector& Location, FLOAT Radius,
                                 DWORD ExtraNodeFlags) override;
  FCheckResult* ActorEncroachmentCheck(FMemStack& Mem, AActor* Actor, const FVector& Location,
                                       const FRotator& Rotation, DWORD TraceFlags, DWORD ExtraNodeFlags) override;
  FCheckResult* ActorOverlapCheck(FMemStack& Mem, AActor* Actor, const FBox& Box, UBOOL bRigidBlockingOnly) override;
  INT AnyActor(UBOOL (*Test)(const AActor*)) override;
  void CheckActorNotReferenced(AActor* Actor) override {}
  void CheckIsEmpty() override {}
  void CheckActorLocations(ULevel* Level) override {}

  // For tests and diagnostics: the node numbered Index, and the root.
  FOctreeNode* GetNode(INT Index) const { return Index >= 0 && Index < Nodes.Num() ? Nodes(Index) : nullptr; }
  FOctreeNode* GetRoot() const { return RootNode; }
  INT NumNodes() const { return Nodes.Num(); }

  // The per-query state.
  struct FQueryState {
    FCheckResult* Results;
    FMemStack* ResultMem;
    FVector TraceEnd, TraceStart, TraceDir, TraceInvDir, TraceExtent;
    DWORD TraceFlags;
    DWORD NodeFlags;
    AActor* SourceActor;
    FLOAT RadiusSquared;
    FBox QueryBox;
    UBOOL bRigidBlockingOnly;
    UBOOL bSourceEncroacher;  // encroachment checks leave level geometry out
    FCheckResult* NearestResult;
    FVector RayOrigin;
    INT ParallelAxes;
    INT MirrorMask;
  };

private:
  class FQueryScope;
  friend class FQueryScope;

  FOctreeNode* RootNode;
  INT QueryTag;
  FQueryState Q;
  TArray<TraceNotifyInfo> PendingTouches;
  TArray<FOctreeNode*> Nodes;  // node table: OctreeNodes entries index it
  INT Depth = 0;               // nesting of queries
  // A query run inside another marks the actors it examines here, not in
  // their HashTag, which holds the outer query's marks.
  TArray<AActor*>* NestedSeen = nullptr;

  void Register(FOctreeNode* Node);
  void SingleNodeFilter(AActor* Actor, FOctreeNode* Node, const FPlane& Box);
  void MultiNodeFilter(AActor* Actor, FOctreeNode* Node, const FPlane& Box);
  void StoreActor(AActor* Actor, FOctreeNode* Node, const FPlane& Box);
  // Whether this query has examined the actor; Examined also marks it.
  UBOOL Seen(AActor* Actor) const;
  UBOOL Examined(AActor* Actor);
  void Push(const FCheckResult& Hit);

  void LineCheckNode(FOctreeNode* Node, const FPlane& Box, FLOAT tx0, FLOAT ty0, FLOAT tz0, FLOAT tx1, FLOAT ty1,
                     FLOAT tz1);
  void BoxCheckNode(FOctreeNode* Node, const FPlane& Box);
  void PointCheckNode(FOctreeNode* Node, const FPlane& Box);
  void RadiusCheckNode(FOctreeNode* Node, const FPlane& Box);
  void EncroachCheckNode(FOctreeNode* Node, const FPlane& Box);
  void OverlapCheckNode(FOctreeNode* Node, const FPlane& Box);
  UBOOL LineActor(AActor* Actor, UBOOL bBox);
  void QueueTraceNotification(AActor* Actor, const FCheckResult& Hit);
  void ProcessTraceNotifications(FLOAT Limit, INT From);
};

// Helpers of the walk, shared with tests.
// The child octant (4 +X, 2 +Y, 1 +Z) that holds Box entirely, or -1.
INT FindChild(const FPlane& NodeBox, const FBox& Box);
// The children whose octants Box overlaps, in the order 7 down to 0. Storing
// takes an octant only when Box reaches into it; queries (bTouching) also take
// an octant Box merely touches at the centre, since touching boxes meet: a
// point exactly on a centre plane still finds the actors on either side.
INT FindChildren(const FPlane& NodeBox, const FBox& Box, INT Result[8], UBOOL bTouching = 0);
UBOOL NodeIsInside(const FPlane& NodeBox, const FBox& Box);
FPlane CalcChildBox(const FPlane& ParentBox, INT Child);
UBOOL BoxBoxIntersect(const FBox& A, const FBox& B);
// Whether the segment Start + t Dir, t in [0, 1], meets the box at Center of
// half-size Extent.
UBOOL LineBoxIntersect(const FVector& Center, const FVector& Extent, const FVector& Start, const FVector& Dir,
                       const FVector& InvDir);
