// The cover-weighted A* route search and the route cache it fills.
#include "Engine/Movement/AStarSearch.h"

#include "Core/Foundation/Malloc.h"
#include "Core/Foundation/MathUtils.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/LinkChain.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Movement/PhysicsCommon.h"
#include "Engine/Movement/RouteSearch.h"

UActorLite* astar_path[ASTAR_MaxPath];
INT path_length = 0;
FVector vThreatLocation(0.f, 0.f, 0.f);
FLOAT gfCoverWeight = 0.f;
INT g_TotalAlloc = 0;
INT g_MaxAlloc = 0;

namespace {

// The pool holds 2048 records of the host's size (the console's records were
// 20 bytes; ours hold 8-byte pointers). Allocated by the first search, kept.
// Each search starts it empty: records are handed out fresh in pool order
// (FreshRecords counts those ever handed out since), and records given back
// are reused first, so a search costs nothing for the records it never
// touches.
PATHNODE* pNodePool = nullptr;
PATHNODE* FreeRecords = nullptr;  // given back, most recent first
INT FreshRecords = 0;

UBOOL SetUpPool() {
  if (!pNodePool)
    pNodePool = (PATHNODE*)appMalloc(ASTAR_PoolRecords * sizeof(PATHNODE), "AStarNodePool");
  if (!pNodePool)
    return 0;
  FreeRecords = nullptr;
  FreshRecords = 0;
  g_TotalAlloc = 0;
  return 1;
}

// Unlinks the first record of List for Node's navigation point without
// returning it to the pool; the new head.
PATHNODE* UnlinkFromList(PATHNODE* List, PATHNODE& Node) {
  PATHNODE* Prev = nullptr;
  for (PATHNODE* Rec = List; Rec; Prev = Rec, Rec = Rec->Next) {
    if (Rec->Node == Node.Node) {
      if (Prev)
        Prev->Next = Rec->Next;
      else
        List = Rec->Next;
      Rec->Next = nullptr;
      return List;
    }
  }
  return List;
}

FLOAT ThreatTerm(const FVector& Mid) {
  const FLOAT T = Min((vThreatLocation - Mid).Size(), 5000.f);
  const FLOAT W = gfCoverWeight;
  if (T >= 1000.f)
    return W * T / 1000.f;
  if (T >= 500.f)
    return W * T / 100.f;
  if (T >= 100.f)
    return W * T / 10.f;
  return W * (50.f + T);
}

INT NodeCostOf(UActorLite* Node) {
  const FNavSearchFields F = NavSearchFields(Node);
  return F ? *F.NodeCost : 0;
}

// GetNewNode's and DeleteNode's steps, inline in the search's loops (a
// search takes and gives back a record for every point it reaches).
[[gnu::always_inline]] inline PATHNODE* TakeRecord() {
  // The last free record is never handed out.
  if (!pNodePool || g_TotalAlloc >= ASTAR_PoolRecords - 1)
    return nullptr;
  PATHNODE* Node = FreeRecords;
  if (Node)
    FreeRecords = Node->Next;
  else
    Node = &pNodePool[FreshRecords++];
  Node->Parent = Node->Next = nullptr;
  g_MaxAlloc = Max(g_MaxAlloc, ++g_TotalAlloc);
  return Node;
}

[[gnu::always_inline]] inline void GiveRecord(PATHNODE* Node) {
  Node->Next = FreeRecords;
  FreeRecords = Node;
  g_TotalAlloc--;
}

}  // namespace

PATHNODE* GetNewNode() { return TakeRecord(); }

void DeleteNode(PATHNODE* Node) { GiveRecord(Node); }

namespace {

// Puts a copy of Node on Open in order; the copy, or null when the pool is
// empty (Open then unchanged).
PATHNODE* InsertOnOpen(PATHNODE*& Open, PATHNODE& Node) {
  PATHNODE* Rec = TakeRecord();
  if (!Rec)
    return nullptr;
  *Rec = Node;
  Rec->Next = nullptr;
  const FLOAT F = Rec->GCost + Rec->HCost;
  if (!Open || F < Open->GCost + Open->HCost) {
    Rec->Next = Open;
    Open = Rec;
    return Rec;
  }
  PATHNODE* After = Open;
  while (After->Next && After->Next->GCost + After->Next->HCost <= F)
    After = After->Next;
  Rec->Next = After->Next;
  After->Next = Rec;
  return Rec;
}

// Where the running search keeps each point's open and closed record, so
// that it finds them without walking its lists. Open addressing over twice
// the pool's records; a new search starts a new generation instead of
// clearing the table.
class FRecordIndex {
public:
  enum { Size = 2 * ASTAR_PoolRecords };
  // A point's records, and what the standard cost functions and the child
  // list read of it, taken once per search (none of it changes during one)
  // from one look at the point's class.
  struct FSlot {
    UActorLite* Node;
    PATHNODE* Open;
    PATHNODE* Closed;
    DWORD Generation;
    FVector Location;
    INT NodeCost;
    INT Usable;  // -1 while the pawn's place decides, not yet asked
  };

  void NewSearch() {
    if (++Generation == 0) {
      appMemzero(Slots, sizeof(Slots));
      Generation = 1;
    }
  }
  FSlot& Find(UActorLite* Node, APawn* Pawn) {
    DWORD i = (DWORD)(((PTRINT)Node >> 4) * 2654435761u) & (Size - 1);
    for (;; i = (i + 1) & (Size - 1)) {
      FSlot& Slot = Slots[i];
      if (Slot.Generation != Generation)
        return Fill(Slot, Node, Pawn);
      if (Slot.Node == Node)
        return Slot;
    }
  }

private:
  // A point's first slot of the search. Out of line: most finds hit.
  [[gnu::noinline]] FSlot& Fill(FSlot& Slot, UActorLite* Node, APawn* Pawn) {
    const FNavSearchFields F = NavSearchFields(Node);
    Slot = {Node,
            nullptr,
            nullptr,
            Generation,
            F ? *F.Location : NodeLocation(Node),
            F ? *F.NodeCost : 0,
            NodeUsableByFields(F, Pawn)};
    return Slot;
  }

  FSlot Slots[Size] = {};
  DWORD Generation = 0;
};
FRecordIndex GRecordIndex;
FRecordIndex::FSlot* GChildSlots[ASTAR_PoolRecords];

}  // namespace

PATHNODE* PushNodeOnOpen(PATHNODE* Open, PATHNODE& Node) {
  return InsertOnOpen(Open, Node) ? Open : nullptr;
}

PATHNODE* IsNodeInList(PATHNODE* List, PATHNODE& Node) {
  for (PATHNODE* Rec = List; Rec; Rec = Rec->Next)
    if (Rec->Node == Node.Node)
      return Rec;
  return nullptr;
}

PATHNODE* RemoveNodeFromList(PATHNODE* List, PATHNODE& Node) {
  PATHNODE* Found = IsNodeInList(List, Node);
  if (!Found)
    return List;
  List = UnlinkFromList(List, Node);
  GiveRecord(Found);
  return List;
}

namespace {

// The child list, with Usable telling which link ends a search may enter.
template <class TUsable>
PATHNODE* BuildChildren(PATHNODE& Node, TUsable&& Usable) {
  PATHNODE* Children = nullptr;
  for (INT i = 0; i < Node.Node->PathList.Num(); i++) {
    UReachSpec* Reach = Node.Node->PathList(i);
    if (!Reach || !Reach->End || !Usable(Reach->End))
      continue;
    PATHNODE* Child = TakeRecord();
    if (!Child)
      return nullptr;
    Child->Node = Reach->End;
    Child->GCost = Child->HCost = 0.f;
    Child->Next = Children;
    Children = Child;
  }
  return Children;
}

}  // namespace

PATHNODE* BuildChildList(APawn* Pawn, PATHNODE& Node, INT MoveFlags) {
  return BuildChildren(Node, [Pawn](UActorLite* End) { return NodeUsableBy(End, Pawn); });
}

FLOAT LinearDistance(UActorLite* A, UActorLite* B) { return (NodeLocation(A) - NodeLocation(B)).Size(); }

FLOAT TraverseCost(PATHNODE& From, PATHNODE& To) {
  return LinearDistance(From.Node, To.Node) + NodeCostOf(To.Node);
}

INT CoverDistanceCost(FLOAT Distance) { return Min(appSaturatedTrunc(Distance / 100.f) + 1, 50); }

FLOAT CoverCostEstimate(UActorLite* A, UActorLite* B) {
  const FLOAT D = LinearDistance(A, B);
  return 3.f * gfCoverWeight * CoverDistanceCost(D) + D / 200.f +
         ThreatTerm((NodeLocation(A) + NodeLocation(B)) * 0.5f);
}

FLOAT CoverTraverseCost(PATHNODE& From, PATHNODE& To) {
  UReachSpec* Reach = nullptr;
  for (INT i = 0; i < From.Node->PathList.Num() && !Reach; i++) {
    UReachSpec* Candidate = From.Node->PathList(i);
    if (Candidate && Candidate->End == To.Node && Candidate->Start)
      Reach = Candidate;
  }
  if (!Reach)
    return 1000.f;
  const INT Bit = ThreatSectorBit(NodeLocation(From.Node), vThreatLocation);
  const FLOAT Factor = (Reach->CoverStand & Bit) ? 1.f : (Reach->CoverCrouch & Bit) ? 3.f : (Reach->CoverProne & Bit) ? 5.f : 20.f;
  return Factor * gfCoverWeight * CoverDistanceCost(Reach->Distance) + Reach->Distance / 200.f +
         ThreatTerm((NodeLocation(Reach->End) + NodeLocation(Reach->Start)) * 0.5f) + NodeCostOf(To.Node);
}

INT AStarSearch(APawn* Pawn, UActorLite* Start, UActorLite* Goal, INT MoveFlags, FAStarHeuristic Heuristic,
                FAStarCost Cost) {
  if (!SetUpPool())
    return 0;
  // The closed records are found through the index alone: a closed record
  // stays in the pool until the search ends, and a cheaper way that reopens
  // it only drops it from the index (records expanded from it may still
  // name it as their Parent).
  FRecordIndex& Index = GRecordIndex;
  Index.NewSearch();
  const UBOOL bStandardCosts = Heuristic == LinearDistance && Cost == TraverseCost;
  const FVector GoalLocation = NodeLocation(Goal);
  PATHNODE Current{Start, 0.f, Heuristic(Start, Goal), nullptr, nullptr};
  PATHNODE* Open = nullptr;
  if (!(Index.Find(Start, Pawn).Open = InsertOnOpen(Open, Current)))
    return 0;
  for (;;) {
    if (!Open)
      return 0;
    Current = *Open;
    PATHNODE* Head = Open;
    Open = Open->Next;
    GiveRecord(Head);
    Current.Next = nullptr;
    if (Current.Node == Goal)
      break;
    FRecordIndex::FSlot& CurrentSlot = Index.Find(Current.Node, Pawn);
    CurrentSlot.Open = nullptr;
    PATHNODE* CurrentRecord = TakeRecord();
    if (!CurrentRecord)
      return 0;
    *CurrentRecord = Current;
    // The slots of the ends taken, in link order (each takes a record, so
    // the pool bounds their number); the children come in reverse order.
    INT NumChildSlots = 0;
    PATHNODE* Children = BuildChildren(Current, [&Index, Pawn, &NumChildSlots](UActorLite* End) {
      FRecordIndex::FSlot& Slot = Index.Find(End, Pawn);
      if (Slot.Usable < 0)
        Slot.Usable = NodeUsableBy(End, Pawn) ? 1 : 0;
      if (!Slot.Usable)
        return false;
      GChildSlots[NumChildSlots++] = &Slot;
      return true;
    });
    for (PATHNODE* Child = Children; Child; Child = Child->Next) {
      FRecordIndex::FSlot& Slot = *GChildSlots[--NumChildSlots];
      // The standard functions read the points' cached locations and costs.
      const FLOAT StepCost = bStandardCosts ? (CurrentSlot.Location - Slot.Location).Size() + Slot.NodeCost
                                            : Cost(Current, *Child);
      const FLOAT NewCost = Current.GCost + StepCost;
      if (Slot.Open && Slot.Open->GCost <= NewCost)
        continue;
      if (Slot.Closed && Slot.Closed->GCost <= NewCost)
        continue;
      Child->Parent = CurrentRecord;
      Child->GCost = NewCost;
      Child->HCost = bStandardCosts ? (Slot.Location - GoalLocation).Size() : Heuristic(Child->Node, Goal);
      Slot.Closed = nullptr;
      if (Slot.Open) {
        Open = RemoveNodeFromList(Open, *Child);
        Slot.Open = nullptr;
      }
      PATHNODE Copy = *Child;
      if (!(Slot.Open = InsertOnOpen(Open, Copy)))
        return 0;
    }
    for (PATHNODE* Child = Children; Child;) {
      PATHNODE* Next = Child->Next;
      GiveRecord(Child);
      Child = Next;
    }
    CurrentRecord->Next = nullptr;
    CurrentSlot.Closed = CurrentRecord;
  }
  INT Count = 0;
  for (PATHNODE* Rec = &Current; Rec; Rec = Rec->Parent)
    if (++Count > ASTAR_MaxPath)
      return 0;
  path_length = Count;
  INT i = Count - 1;
  for (PATHNODE* Rec = &Current; Rec; Rec = Rec->Parent)
    astar_path[i--] = Rec->Node;
  return 1;
}

INT APawn::findAStarPathToward(FVector Dest, TArrayNoInit<UActorLite*>* Corridor, FLOAT CorridorRadiusSq, INT bCover,
                               FVector ThreatLocation, FLOAT CoverWeight) {
  ALevelInfo* Info = LevelInfo;
  if (!Info || !Info->FirstNavigationPoint || LastRouteFailTime == Info->ElapsedTime || !Controller ||
      !MayStartRouteSearch(this))
    return 0;
  const FRouteSearchScope Running;
  const FVector Saved = Location;
  if (Controller->CheckRouteCache(Controller->RouteTarget))
    return 1;
  if (!ValidAnchor())
    Anchor = nullptr;
  FSortedPathList StartList, EndList;
  FChainGuard Guard;
  for (UActorLite* Node = Info->FirstNavigationPoint; Node && Guard.Step(Node); Node = Node->NextNavigationPoint) {
    if (!NodeUsableBy(Node, this))
      continue;
    const FVector Spot = NodeLocation(Node);
    if (!Anchor) {
      const FLOAT Dist = (Spot - Location).Size();
      if (Dist < 1000.f)
        StartList.addPath(Node, appSaturatedTrunc(Dist));
    }
    const FLOAT Dist = (Spot - Dest).Size();
    if (Dist < 1000.f)
      EndList.addPath(Node, appSaturatedTrunc(Dist));
  }
  if (!Anchor) {
    if (StartList.Count)
      Anchor = StartList.findStartAnchor(this);
    if (!Anchor) {
      LastRouteFailTime = Info->ElapsedTime;
      return 0;
    }
    SetAnchor(Anchor);
  }
  UActorLite* End = EndList.Count ? EndList.findEndAnchor(this, nullptr, Dest, 1, 0) : nullptr;
  if (!End)
    return 0;
  if (End == Anchor) {
    const FVector AnchorSpot = NodeLocation(Anchor);
    const UBOOL bDirect = ReachedDestination(AnchorSpot - Location, nullptr) ||
                          ((Dest - AnchorSpot).SafeNormal() | (Location - AnchorSpot).SafeNormal()) > 0.9f;
    Controller->RouteCache[0] = bDirect ? nullptr : Anchor;
    return 1;
  }
  if (FNavSearchFields F = NavSearchFields(End))
    *F.RouteFlags |= ANavigationPoint::bRouteGoal;
  if (Location != Saved)
    XLevel->FarMoveActor(this, Saved, 1, 1, 0);
  for (UActorLite*& Entry : astar_path)
    Entry = nullptr;
  FAStarHeuristic Heuristic = LinearDistance;
  FAStarCost Cost = TraverseCost;
  if (bCover) {
    vThreatLocation = ThreatLocation;
    gfCoverWeight = Clamp(CoverWeight, 0.f, 1.f);
    Heuristic = CoverCostEstimate;
    Cost = CoverTraverseCost;
  }
  if (!AStarSearch(this, Anchor, End, calcMoveFlags(), Heuristic, Cost))
    return 0;
  FillCorridor(XLevel, Info, astar_path, path_length, Corridor, CorridorRadiusSq);
  while (astar_path[0] && ReachedDestination(NodeLocation(astar_path[0]) - Location, astar_path[0])) {
    for (INT i = 0; i + 1 < ASTAR_MaxPath; i++)
      astar_path[i] = astar_path[i + 1];
    astar_path[ASTAR_MaxPath - 1] = nullptr;
    path_length--;
  }
  Controller->StoreAStarPath(End);
  return 1;
}

void AController::StoreAStarPath(UActorLite* EndPath) {
  RouteTarget = EndPath;
  INT I = 0;
  if (Pawn) {
    UBOOL bAllowed = 1;
    while (bAllowed && I < 16 && I + 1 < ASTAR_MaxPath && astar_path[I] && astar_path[I + 1]) {
      const FVector A = NodeLocation(astar_path[I]), B = NodeLocation(astar_path[I + 1]);
      const FLOAT ToB = (Pawn->Location - B).Size();
      FCheckResult Hit(1.f);
      if (!(ToB < 750.f && ToB < 1.5f * (A - B).Size()))
        break;
      XLevel->SingleLineCheck(Hit, this, B, Pawn->Location, TB_Movers | TB_WorldBsp | TB_WorldActors | TB_AnyHit);
      if (Hit.Actor || !Pawn->actorReachable(astar_path[I + 1], 1, 1))
        break;
      I++;
      bAllowed = I + 1 < ASTAR_MaxPath && Pawn->ReachedDestination(B - Pawn->Location, astar_path[I + 1]);
    }
  }
  RouteDist = 0.f;
  for (INT j = I; j + 1 < ASTAR_MaxPath && astar_path[j] && astar_path[j + 1]; j++)
    RouteDist += (NodeLocation(astar_path[j]) - NodeLocation(astar_path[j + 1])).Size();
  for (INT k = 0; k < 16; k++)
    RouteCache[k] = I + k < ASTAR_MaxPath ? astar_path[I + k] : nullptr;
}

INT AController::CheckRouteCache(UActorLite* Goal) {
  if (!RouteTarget || RouteTarget != Goal || !Pawn)
    return 0;
  INT I = -1;
  for (INT i = 0; i < 15 && I < 0; i++)
    if (RouteCache[i] && Pawn->ReachedDestination(NodeLocation(RouteCache[i]) - Pawn->Location, RouteCache[i]))
      I = i;
  if (I < 0)
    return 0;
  for (INT k = 0; k < 16; k++)
    RouteCache[k] = k + I + 1 < 16 ? RouteCache[k + I + 1] : nullptr;
  if (!RouteCache[0])
    return 0;
  RouteDist = 0.f;
  for (INT k = 0; k + 1 < 16 && RouteCache[k + 1]; k++)
    RouteDist += (NodeLocation(RouteCache[k]) - NodeLocation(RouteCache[k + 1])).Size();
  return 1;
}
