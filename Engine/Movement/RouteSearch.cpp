// The breadth-first route search over the navigation network: anchors at
// both ends, a cost-ordered queue threaded through the nodes themselves, the
// optional detour at the start, and the route cache it leaves in the
// controller.
#include "Engine/Movement/RouteSearch.h"

#include "Core/Foundation/MathUtils.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineNames.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/LinkChain.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Movement/PhysicsCommon.h"
#include "Engine/Physics/KVehicle.h"

namespace {

// TraceHitsActor is the one user of this mask, and it asks only whether a hit names an actor, so
// which hit comes back doesn't matter to its callers.
constexpr DWORD TRACE_RouteAny = TB_Movers | TB_WorldBsp | TB_WorldActors | TB_AnyHit;  // 0x286
// Stands for "not reached yet". breadthPathTo relinks a node only when the new cost is strictly
// below its VisitedCost, so a way costing 10000000 or more, including a sum saturated at INT_MAX,
// is never taken to a fresh node.
constexpr INT UnvisitedCost = 10000000;

// Judges by the record, not by the check's return value: Hit.Actor must end up non-null. End comes
// before Start, as in SingleLineCheck, and a null Source is passed when no pawn is involved.
UBOOL TraceHitsActor(ULevel* Level, AActor* Source, const FVector& End, const FVector& Start) {
  FCheckResult Hit(1.f);
  Level->SingleLineCheck(Hit, Source, End, Start, TRACE_RouteAny);
  return Hit.Actor != nullptr;
}

// Route costs add map and script values (base and fear costs, a node's
// special cost): sums saturate rather than overflow, so a cost at the
// integers' end reads as unaffordable instead of wrapping negative.
INT AddRouteCosts(INT A, INT B) { return (INT)Clamp<SQWORD>((SQWORD)A + B, INT_MIN, INT_MAX); }

// A template because the two kinds of navigation point hold fields of the same names without
// sharing them through a base this code could use. Both ClearForPathFinding methods come here.
template <class T>
void ClearNodeForSearch(T* Node, INT TeamIndex) {
  Node->VisitedCost = UnvisitedCost;
  Node->NextQueued = Node->PrevQueued = Node->RouteParent = nullptr;
  // Must be read before both flags are cleared. A node flagged bNextRouteGoal ahead of the search
  // becomes a bRouteGoal of this one, and the request is used up by it.
  const UBOOL bNext = (Node->RouteFlags & ANavigationPoint::bNextRouteGoal) != 0;
  Node->RouteFlags &= ~(ANavigationPoint::bRouteGoal | ANavigationPoint::bNextRouteGoal);
  if (bNext)
    Node->RouteFlags |= ANavigationPoint::bRouteGoal;
  // Folds everything that makes a node dear into NodeCost, once per search, so the link loop adds
  // a single number. TempCost has to be set before this runs.
  Node->NodeCost = AddRouteCosts(Node->BaseCost, Node->TempCost);
  // Only teams 1 and 2 have a fear cost, at index 0 and 1; any other index would read outside
  // those two entries.
  if (TeamIndex == 1 || TeamIndex == 2)
    Node->NodeCost = AddRouteCosts(Node->NodeCost, Node->FearCost[TeamIndex - 1]);
  // TempCost lasts for one search: once counted it goes back to 0, so corridor marks don't leak
  // into the next.
  Node->TempCost = 0;
}

void ClearNode(UActorLite* Node, INT TeamIndex) {
  if (ANavigationPoint* Nav = Cast<ANavigationPoint>(Node))
    Nav->ClearForPathFinding(TeamIndex);
  else if (UNavigationPointLite* Lite = Cast<UNavigationPointLite>(Node))
    Lite->ClearForPathFinding(TeamIndex);
}

// Node must be a navigation point, since the pointer is dereferenced without a test. The queue
// holds nothing else.
INT VisitedOf(UActorLite* Node) { return *NavSearchFields(Node).VisitedCost; }

}  // namespace

void ANavigationPoint::ClearForPathFinding(INT TeamIndex) { ClearNodeForSearch(this, TeamIndex); }
void UNavigationPointLite::ClearForPathFinding(INT TeamIndex) { ClearNodeForSearch(this, TeamIndex); }

INT NodeUsableByFields(const FNavSearchFields& F, APawn* Pawn) {
  if (!F)
    return 0;
  // Team 0 is open to everybody. The order of the tests matters: a closed node gives 0 even if it
  // is also avoided or obstructed, so the pawn's place can't reopen it.
  if (*F.Team != 0 && *F.Team != Pawn->TeamIndex)
    return 0;
  const DWORD Flags = *F.NavFlags;
  if (Flags & ANavigationPoint::bClosed)
    return 0;
  if (Flags & (ANavigationPoint::bAvoided | ANavigationPoint::bObstructed))
    return -1;
  return 1;
}

UBOOL NodeUsableBy(UActorLite* Node, APawn* Pawn) {
  // The -1 answer is settled here, by whether the pawn already stands at the node; a pawn on an
  // avoided node could otherwise not leave it by a route.
  const INT Usable = NodeUsableByFields(NavSearchFields(Node), Pawn);
  if (Usable < 0)
    return Pawn->ReachedDestination(NodeLocation(Node) - Pawn->Location, Node);
  return Usable;
}

INT ThreatSectorBit(const FVector& From, const FVector& ThreatLocation) {
  // Adding 4096 centres the sectors before the shift by 13 divides by 8192. Yaw 61440 gives 65536,
  // masked to 0, so sector 0; yaw 4095 is still sector 0, 4096 is sector 1, and 16384 gives 20480
  // >> 13 = 2, bit 4.
  const INT Sector = (((ThreatLocation - From).Rotation().Yaw + 4096) & 0xFFFF) >> 13;
  return 1 << Sector;
}

// Makes a search prefer the corridor without forbidding the rest: a node outside costs 10000 more,
// still far below UnvisitedCost. A null or empty corridor leaves each TempCost as it was. Call it
// before the nodes are cleared, as clearing consumes TempCost.
void MarkCorridor(ALevelInfo* Info, TArrayNoInit<UActorLite*>* Corridor) {
  if (!Corridor || !Corridor->Num())
    return;
  FChainGuard Guard;
  for (UActorLite* Node = Info->FirstNavigationPoint; Node && Guard.Step(Node); Node = Node->NextNavigationPoint)
    if (FNavSearchFields F = NavSearchFields(Node))
      *F.TempCost = 10000;
  // Second pass, because the first one also marked the corridor's own nodes.
  for (INT i = 0; i < Corridor->Num(); i++)
    if (FNavSearchFields F = NavSearchFields((*Corridor)(i)))
      *F.TempCost = 0;
}

void FillCorridor(ULevel* Level, ALevelInfo* Info, UActorLite* const* Path, INT PathLength,
                  TArrayNoInit<UActorLite*>* Corridor, FLOAT RadiusSq) {
  // A corridor that already has entries is kept as it is, so one filled by an earlier route goes
  // on steering later searches.
  if (!Corridor || Corridor->Num())
    return;
  FChainGuard Guard;
  for (UActorLite* Node = Info->FirstNavigationPoint; Node && Guard.Step(Node); Node = Node->NextNavigationPoint) {
    const FVector Spot = NodeLocation(Node);
    for (INT i = 0; i < PathLength; i++) {
      // The cheap tests come first: a node on the path needs no trace, and one out of range is
      // dropped before the trace is made.
      if (Path[i] == Node ||
          ((NodeLocation(Path[i]) - Spot).SizeSquared() < RadiusSq &&
           !TraceHitsActor(Level, nullptr, NodeLocation(Path[i]), Spot))) {
        Corridor->AddItem(Node);
        // Stops at the first path node that matches, which is what keeps a node from being added
        // twice.
        break;
      }
    }
  }
}

FLOAT FindEndPoint(UActorLite* Node, APawn* Seeker, FLOAT BestWeight) {
  const FNavSearchFields F = NavSearchFields(Node);
  // 1 is the weight at which breadthPathTo stops at once, so the search ends at the first goal
  // node it takes from the queue.
  return F && (*F.RouteFlags & ANavigationPoint::bRouteGoal) ? 1.f : 0.f;
}

INT CalcCoverCost(UActorLite* Node, UReachSpec* Reach, FVector ThreatLocation) {
  const INT Bit = ThreatSectorBit(NodeLocation(Node), ThreatLocation);
  // Tested from cheapest to dearest, so a link whose sector bit is set in several of the bytes
  // gets the lowest cost.
  if (Reach->CoverStand & Bit)
    return 1;
  if (Reach->CoverCrouch & Bit)
    return 20;
  if (Reach->CoverProne & Bit)
    return 50;
  return 100;
}

// The node events the searches raise, on both kinds of point.
struct ANavigationPoint_eventSpecialCost_Parms {
  APawn* Seeker;
  UReachSpec* Path;
  INT ReturnValue;
};
// One record serves both kinds of point, which lets NodeSpecialCost and NodeDetourWeight fill it
// without asking which kind Node is.
typedef ANavigationPoint_eventSpecialCost_Parms UNavigationPointLite_eventSpecialCost_Parms;
struct ANavigationPoint_eventDetourWeight_Parms {
  APawn* Other;
  FLOAT PathWeight;
  FLOAT ReturnValue;
};
typedef ANavigationPoint_eventDetourWeight_Parms UNavigationPointLite_eventDetourWeight_Parms;
// Describes both events' parameters for one class; the order of the entries follows the fields of
// the records above.
#define NODE_EVENT_TABLES(TClass)                  \
  BEGIN_SCRIPT_EVENT(TClass, SpecialCost, 0)       \
    SCRIPT_PARM(Seeker, 0)                         \
    SCRIPT_PARM(Path, 0)                           \
    SCRIPT_RETURN(ReturnValue)                     \
  END_SCRIPT_EVENT(TClass, SpecialCost)            \
  BEGIN_SCRIPT_EVENT(TClass, DetourWeight, 0)      \
    SCRIPT_PARM(Other, 0)                          \
    SCRIPT_PARM(PathWeight, 0)                     \
    SCRIPT_RETURN(ReturnValue)                     \
  END_SCRIPT_EVENT(TClass, DetourWeight)
NODE_EVENT_TABLES(ANavigationPoint)
NODE_EVENT_TABLES(UNavigationPointLite)

INT NodeSpecialCost(UActorLite* Node, APawn* Seeker, UReachSpec* Path) {
  // ReturnValue starts at 0, and that is what the caller gets if the event leaves it alone.
  ANavigationPoint_eventSpecialCost_Parms Parms{Seeker, Path, 0};
  RaiseScriptEvent(Node, ENGINE_SpecialCost, &Parms);
  return Parms.ReturnValue;
}

FLOAT NodeDetourWeight(UActorLite* Node, APawn* Other, FLOAT PathWeight) {
  ANavigationPoint_eventDetourWeight_Parms Parms{Other, PathWeight, 0.f};
  RaiseScriptEvent(Node, ENGINE_DetourWeight, &Parms);
  return Parms.ReturnValue;
}

// The running search.

namespace {
// A plain flag, not a count: the end of any FRouteSearchScope clears it. Scopes must therefore not
// nest, which is why MayStartRouteSearch is asked before one is made.
UBOOL GRouteSearchRunning = 0;
}  // namespace

UBOOL RouteSearchRunning() { return GRouteSearchRunning; }
FRouteSearchScope::FRouteSearchScope() { GRouteSearchRunning = 1; }
FRouteSearchScope::~FRouteSearchScope() { GRouteSearchRunning = 0; }

UBOOL MayStartRouteSearch(const APawn* Seeker) {
  if (!GRouteSearchRunning)
    return 1;
  GWarn->Logf(NAME_Warning, "%s: route search refused: asked for from an event of a running search",
              *Seeker->GetPathName());
  return 0;
}

// The sorted candidate list.

void FSortedPathList::addPath(UActorLite* Node, INT Dist) {
  // Picks a starting point for the linear scan by probing the middle and then a quarter. With
  // Count 20 it compares Dists[10], then Dists[15] or Dists[5]. Pos only jumps to an entry smaller
  // than Dist, so in an ascending list no insertion place is skipped.
  INT Pos = 0;
  if (Count > 8) {
    if (Dist > Dists[Count / 2]) {
      Pos = Count / 2;
      if (Count > 16 && Dist > Dists[Count / 2 + Count / 4])
        Pos = Count / 2 + Count / 4;
    } else if (Count > 16 && Dist > Dists[Count / 4]) {
      Pos = Count / 4;
    }
  }
  while (Pos < Count && Dist > Dists[Pos])
    Pos++;
  // Reached only when the list is full and Dist is above all 32 entries.
  if (Pos >= MaxNodes)
    return;
  // The last slot to be written: a new one while there is room, otherwise 31, whose old entry is
  // overwritten. Shifting runs from the back so that no entry is copied over before it has moved.
  const INT Last = Count < MaxNodes ? Count : MaxNodes - 1;
  for (INT i = Last; i > Pos; i--) {
    Nodes[i] = Nodes[i - 1];
    Dists[i] = Dists[i - 1];
  }
  Nodes[Pos] = Node;
  Dists[Pos] = Dist;
  if (Count < MaxNodes)
    Count++;
}

UActorLite* FSortedPathList::findStartAnchor(APawn* Searcher) {
  // The list ascends by distance, so the first node to pass is the nearest. A node hidden centre
  // to centre gets a second trace between the tops of both cylinders, and actorReachable is asked
  // only once one trace is clear.
  for (INT i = 0; i < Count; i++) {
    UActorLite* Node = Nodes[i];
    const FVector Spot = NodeLocation(Node);
    UBOOL bBlocked = TraceHitsActor(Searcher->XLevel, Searcher, Spot, Searcher->Location);
    if (bBlocked)
      bBlocked = TraceHitsActor(Searcher->XLevel, Searcher, Spot + FVector(0.f, 0.f, NodeCollisionHeight(Node)),
                                Searcher->Location + FVector(0.f, 0.f, Searcher->CollisionHeight));
    if (!bBlocked && Searcher->actorReachable(Node, 1, 0))
      return Node;
  }
  return nullptr;
}

UActorLite* FSortedPathList::findEndAnchor(APawn* Searcher, UActorLite* Goal, FVector EndLocation, INT bAnyVisible,
                                           INT bOnlyVisible) {
  // bOnlyVisible has a meaning only together with bAnyVisible; alone it finds nothing.
  if (bOnlyVisible && !bAnyVisible)
    return nullptr;
  // Reachability is tried by placing the pawn at each candidate, so its place is kept here and
  // must be restored on each way out after a move.
  const FVector Saved = Searcher->Location;
  UBOOL bMoved = 0;
  UActorLite* Candidate = nullptr;
  for (INT i = 0; i < Count; i++) {
    UActorLite* Node = Nodes[i];
    const FVector Spot = NodeLocation(Node);
    const FLOAT Height = NodeCollisionHeight(Node);
    UBOOL bBlocked = TraceHitsActor(Searcher->XLevel, Searcher, EndLocation, Spot);
    if (bBlocked)
      bBlocked = TraceHitsActor(Searcher->XLevel, Searcher,
                                EndLocation + FVector(0.f, 0.f, Goal ? NodeCollisionHeight(Goal) : 0.f),
                                Spot + FVector(0.f, 0.f, Height));
    if (bBlocked)
      continue;
    // Returns before any move, so there is nothing to restore.
    if (bOnlyVisible)
      return Node;
    // Lines up the bottoms of the two cylinders. With a pawn half-height of 78 and a node
    // half-height of 50 the pawn goes 28 above the node's centre, so both end 50 below it.
    Searcher->XLevel->FarMoveActor(Searcher, Spot + FVector(0.f, 0.f, Searcher->CollisionHeight - Height), 1, 1, 0);
    bMoved = 1;
    const UBOOL bReached = Goal ? Searcher->actorReachable(Goal, 1, 0) : Searcher->pointReachable(EndLocation, 1);
    if (bReached) {
      Searcher->XLevel->FarMoveActor(Searcher, Saved, 1, 1, 0);
      return Node;
    }
    // Keeps the first seen node as a fallback, while the loop goes on looking for one that also
    // reaches the goal.
    if (bAnyVisible && !Candidate)
      Candidate = Node;
  }
  if (bMoved)
    Searcher->XLevel->FarMoveActor(Searcher, Saved, 1, 1, 0);
  return Candidate;
}

// The pawn's side of the search.

UBOOL APawn::ValidAnchor() {
  // An anchor from an earlier search is reused while the pawn still stands at it, which spares
  // findPathToward the list of start candidates.
  if (!Anchor)
    return 0;
  if (ReachedDestination(NodeLocation(Anchor) - Location, Anchor)) {
    SetAnchor(Anchor);
    return 1;
  }
  return 0;
}

FLOAT APawn::findPathToward(UActorLite* Goal, FVector Dest, FRouteWeightFunc WeightFn, FLOAT Weight,
                            INT bWeightDetours, TArrayNoInit<UActorLite*>* Corridor, FLOAT CorridorRadiusSq,
                            INT bCoverCost, FVector ThreatLocation) {
  // Cleared before any return, so a failed search leaves no radius from an older route.
  // SetRouteCache sets it again when there is a second node.
  NextLegRadius = 0.f;
  ALevelInfo* Info = LevelInfo;
  // A search that found no start anchor isn't repeated at the same ElapsedTime.
  // MayStartRouteSearch comes last, so its warning is logged only for a search that would
  // otherwise have run.
  if (!Info || !Info->FirstNavigationPoint || LastRouteFailTime == Info->ElapsedTime || !Controller ||
      !MayStartRouteSearch(this))
    return 0.f;
  // Covers everything down to the return, SetRouteCache included, and is released by each early
  // return.
  const FRouteSearchScope Running;
  const FVector Saved = Location;
  FLOAT StartDist = 0.f, EndDist = 0.f;
  const UBOOL bGoalIsNode = NavSearchFields(Goal) ? 1 : 0;
  if (bGoalIsNode)
    Dest = NodeLocation(Goal);
  if (!ValidAnchor())
    Anchor = nullptr;
  UActorLite* End = Goal;

  // Has to precede the clearing below, which moves TempCost into NodeCost and zeroes it.
  MarkCorridor(Info, Corridor);
  // With a start known and no end point to look up, the nodes only need clearing. Otherwise the
  // same walk also gathers candidates for whichever end is missing.
  if (Anchor && (Goal || WeightFn)) {
    FChainGuard Guard;
    for (UActorLite* Node = Info->FirstNavigationPoint; Node && Guard.Step(Node); Node = Node->NextNavigationPoint)
      ClearNode(Node, TeamIndex);
  } else {
    FSortedPathList StartList, EndList;
    FChainGuard Guard;
    for (UActorLite* Node = Info->FirstNavigationPoint; Node && Guard.Step(Node); Node = Node->NextNavigationPoint) {
      if (RejectPathEarly(Node))
        continue;
      ClearNode(Node, TeamIndex);
      if (!NodeUsableBy(Node, this))
        continue;
      const FVector Spot = NodeLocation(Node);
      if (!Anchor) {
        // Only nodes nearer than 1000 units are candidates, and the sorted list keeps the nearest
        // 32 of them.
        const FLOAT Dist = (Spot - Location).Size();
        if (Dist < 1000.f)
          StartList.addPath(Node, appSaturatedTrunc(Dist));
      }
      if (!Goal && !WeightFn) {
        const FLOAT Dist = (Spot - Dest).Size();
        if (Dist < 1000.f)
          EndList.addPath(Node, appSaturatedTrunc(Dist));
      }
    }
    if (!Anchor) {
      if (StartList.Count)
        Anchor = StartList.findStartAnchor(this);
      if (!Anchor) {
        // Only a missing start anchor is stamped. A missing end anchor depends on Dest, so another
        // destination may still be tried at the same time.
        LastRouteFailTime = Info->ElapsedTime;
        return 0.f;
      }
      SetAnchor(Anchor);
      const FVector ToAnchor = NodeLocation(Anchor) - Location;
      StartDist = ToAnchor.Size();
      // A pawn whose cylinder already overlaps the anchor's has no way to walk to it. With radii
      // 34 and 40, a flat distance of 60 is within 74 and counts as 0 if the height difference
      // fits too.
      if (Abs(ToAnchor.Z) < Max(CollisionHeight, NodeCollisionHeight(Anchor)) &&
          ToAnchor.Size2D() <= CollisionRadius + NodeCollisionRadius(Anchor))
        StartDist = 0.f;
    }
    if (!Goal && !WeightFn) {
      End = EndList.Count ? EndList.findEndAnchor(this, nullptr, Dest, 0, 0) : nullptr;
      if (!End)
        return 0.f;
      EndDist = (NodeLocation(End) - Dest).Size();
    }
    // One node serves both ends, so no search is needed; the value returned here is the straight
    // distance to Dest, not a weight.
    if (End && End == Anchor) {
      const FVector AnchorSpot = NodeLocation(Anchor);
      UBOOL bDirect = ReachedDestination(AnchorSpot - Location, Goal);
      if (bDirect && !Goal)
        return 0.f;
      // Both directions are taken from the anchor. A cosine above 0.9, about 26 degrees, means the
      // pawn and Dest lie the same way from it, so walking to the anchor first would lead
      // backwards.
      if (!bDirect)
        bDirect = ((Location - AnchorSpot).SafeNormal() | (Dest - AnchorSpot).SafeNormal()) > 0.9f;
      Controller->RouteCache[0] = bDirect ? Goal : Anchor;
      return (Dest - Location).Size();
    }
  }

  // Set after the clearing, which would wipe it. A goal that is no navigation point marks nothing
  // here; the search then relies on nodes that were flagged bNextRouteGoal beforehand.
  if (FNavSearchFields F = NavSearchFields(End))
    *F.RouteFlags |= ANavigationPoint::bRouteGoal;
  if (Location != Saved)
    XLevel->FarMoveActor(this, Saved, 1, 1, 0);
  *NavSearchFields(Anchor).VisitedCost = bCoverCost ? 0 : appRound(StartDist);
  // Weight goes in as the value a node must beat and comes back as the best one found. The
  // anchor's VisitedCost is the starting cost that each route sum builds on.
  UActorLite* Best = breadthPathTo(WeightFn ? WeightFn : FindEndPoint, Anchor, calcMoveFlags(), &Weight,
                                   bWeightDetours, bCoverCost, ThreatLocation);
  // The search's events (special costs, desirability, detours) may have
  // unpossessed the pawn: then nobody takes the route.
  if (!Best || !Controller)
    return 0.f;
  Controller->SetRouteCache(Best, StartDist, EndDist, Corridor, CorridorRadiusSq);
  return Weight;
}

namespace {

// Whether Node is Of itself or one of its route parents (the chain is
// followed at most as far as there can be nodes).
UBOOL IsRouteAncestor(UActorLite* Node, UActorLite* Of) {
  // The step limit ends the walk even if the parent links should form a loop.
  INT Steps = 0;
  for (UActorLite* It = Of; It && Steps < 100000; Steps++) {
    if (It == Node)
      return 1;
    FNavSearchFields F = NavSearchFields(It);
    It = F ? *F.RouteParent : nullptr;
  }
  return 0;
}

}  // namespace

UActorLite* APawn::breadthPathTo(FRouteWeightFunc WeightFn, UActorLite* Start, INT MoveFlags, FLOAT* Weight,
                                 INT bWeightDetours, INT bCoverCost, FVector ThreatLocation) {
  const UBOOL bCrouchSize = (PawnFlags & bHoldCrouch) != 0;
  // Sizes are rounded down to whole units before they are compared with the links, so a radius of
  // 34.6 is tested as 34.
  const INT R = appFloor(bCrouchSize ? CrouchRadius : CollisionRadius);
  const INT H = appFloor(bCrouchSize ? CrouchHeight : CollisionHeight);
  const INT Fall = appFloor(SafeFallSpeed);
  // Makes links too low to stand in dearer by the speed lost there. With LowLinkSpeed 0.5 the
  // factor is 2.2, so a link of 100 units costs 220.
  const FLOAT LowFactor = LowLinkSpeed != 0.f ? 1.1f / LowLinkSpeed : 1.f;
  const APawn* Defaults = (const APawn*)GetClass()->GetDefaultObject();
  // Taken from the class defaults, so a pawn that is crouched at the moment still measures links
  // by its standing height.
  const FLOAT StandHeight = Defaults ? Defaults->CollisionHeight : CollisionHeight;
  if (Controller)
    Controller->eventSetupSpecialPathAbilities();

  FNavSearchFields StartF = NavSearchFields(Start);
  *StartF.NextQueued = *StartF.PrevQueued = nullptr;
  // Pos is a marker kept roughly halfway along the queue, so that an insertion can skip the
  // cheaper half. Ahead and Advanced decide how far it moves; they steer speed, while the
  // comparison of costs decides where a node goes.
  UActorLite* Pos = Start;
  INT Ahead = 1, Advanced = 0, Count = 0;
  UActorLite* BestNode = nullptr;
  for (UActorLite* Current = Start; Current; Current = *NavSearchFields(Current).NextQueued) {
    const FNavSearchFields Cur = NavSearchFields(Current);
    // Each node taken from the queue is weighed, even one the pawn can't pass through: such a node
    // can be a destination, but its links aren't followed. Only a greater weight replaces the
    // best, so on a tie the earlier node stays.
    const FLOAT W = WeightFn(Current, this, *Weight);
    if (W > *Weight) {
      *Weight = W;
      BestNode = Current;
    }
    if (*Weight >= 1.f)
      return CheckDetour(BestNode, Start, bWeightDetours);
    // Limits a search that has no perfect goal. The 252nd node is the first to get here; if the
    // weight is still 0, Count goes back to 200 and the question comes up again 51 nodes later.
    if (Count > 250) {
      if (*Weight > 0.f)
        return CheckDetour(BestNode, Start, bWeightDetours);
      Count = 200;
    }
    Count++;

    if (NodeUsableBy(Current, this) && !HurtByVolume(Current)) {
      for (INT i = 0; i < Current->PathList.Num(); i++) {
        UReachSpec* Reach = Current->PathList(i);
        // findPathToward may pass over nodes that RejectPathEarly refuses without clearing them,
        // so their fields can still hold an earlier search's values.
        if (!Reach || !Reach->End || RejectPathEarly(Reach->End))
          continue;
        UActorLite* EndNode = Reach->End;
        FNavSearchFields E = NavSearchFields(EndNode);
        if (!E)
          continue;
        const UBOOL bUsable = (MoveFlags & REACH_IgnoreSize) ? Reach->supports_NoSize(MoveFlags & ~REACH_IgnoreSize, Fall)
                                                             : Reach->supports(R, H, MoveFlags, Fall);
        if (!bUsable)
          continue;
        INT Cost;
        // The cover cost replaces both distance and NodeCost, so fear and corridor marks don't
        // count in such a search. A special path likewise takes the node's special cost instead of
        // its NodeCost.
        if (bCoverCost)
          Cost = CalcCoverCost(Current, Reach, ThreatLocation);
        else if (Reach->bSpecialPath && (*E.NavFlags & ANavigationPoint::bSpecialPath))
          Cost = AddRouteCosts(Reach->Distance, NodeSpecialCost(EndNode, this, Reach));
        else if (Reach->CollisionHeight >= StandHeight)
          Cost = AddRouteCosts(Reach->Distance, *E.NodeCost);
        else
          Cost = AddRouteCosts(appSaturatedTrunc(LowFactor * Reach->Distance), *E.NodeCost);
        const INT NewCost = AddRouteCosts(Cost, *Cur.VisitedCost);
        // Only a strictly cheaper way relinks a node; equal costs keep the first parent.
        if (*E.VisitedCost <= NewCost)
          continue;
        // A negative special cost could make the start node, Current itself
        // or another of Current's ancestors cheaper through Current: relinking
        // it would close a loop in the route's parents (and a search that
        // never ends). Such a way is not taken.
        if (IsRouteAncestor(EndNode, Current))
          continue;
        *E.RouteParent = Current;
        // Read before any relinking, because EndNode may be Pos itself and its cost is about to
        // change.
        const INT PosCost = VisitedOf(Pos);
        // A non-null PrevQueued means the node is already linked in the queue. It is taken out
        // first, as its lower cost calls for an earlier place.
        if (*E.PrevQueued) {
          // Unlink it from where its old cost put it.
          UActorLite* Prev = *E.PrevQueued;
          *NavSearchFields(Prev).NextQueued = *E.NextQueued;
          if (*E.NextQueued)
            *NavSearchFields(*E.NextQueued).PrevQueued = Prev;
          // The marker must not stay on a node that is moving to the front of its predecessor, so
          // it steps back to Prev.
          if (EndNode == Pos) {
            if (VisitedOf(Prev) > NewCost)
              Pos = Prev;
          } else if (*E.VisitedCost > PosCost && NewCost < PosCost) {
            Ahead--;
          }
          *E.PrevQueued = *E.NextQueued = nullptr;
        } else if (NewCost > PosCost) {
          Ahead++;
        } else {
          Ahead--;
        }
        *E.VisitedCost = NewCost;
        // Insert in cost order, starting from the marker when it lies before.
        UActorLite* After = VisitedOf(Pos) < NewCost ? Pos : Current;
        INT Steps = 0;
        for (UActorLite* Next = *NavSearchFields(After).NextQueued; Next && VisitedOf(Next) < NewCost;
             Next = *NavSearchFields(After).NextQueued) {
          // Gives up the whole search, not just this link: the null makes findPathToward return 0.
          if (++Steps > 501)
            return nullptr;
          After = Next;
        }
        UActorLite* Following = *NavSearchFields(After).NextQueued;
        // Guards against linking a node to itself, which would make the queue endless.
        if (Following != EndNode && After != EndNode) {
          *E.NextQueued = Following;
          *E.PrevQueued = After;
          *NavSearchFields(After).NextQueued = EndNode;
          if (Following)
            *NavSearchFields(Following).PrevQueued = EndNode;
        }
      }
    }
    // Moves the marker to keep pace with the queue. If the start node adds three dearer nodes,
    // Ahead goes from 1 to 4, then 5 here; half of that rounds down to 2, so Pos moves two nodes
    // on.
    Ahead++;
    while (Advanced < appFloor(0.5f * Ahead)) {
      Advanced++;
      if (UActorLite* Next = *NavSearchFields(Pos).NextQueued)
        Pos = Next;
    }
  }
  return CheckDetour(BestNode, Start, bWeightDetours);
}

UActorLite* APawn::CheckDetour(UActorLite* Best, UActorLite* Start, INT bWeightDetours) {
  if (!bWeightDetours || !Start || !Best || Start == Best || !Anchor)
    return Best;
  UActorLite* Detour = nullptr;
  for (INT i = 0; i < Anchor->PathList.Num(); i++) {
    UReachSpec* Reach = Anchor->PathList(i);
    UActorLite* N = Reach ? Reach->End : nullptr;
    FNavSearchFields F = NavSearchFields(N);
    // Leaves only neighbours the search reached for less than 2000; an unreached one still has
    // UnvisitedCost and drops out here.
    if (!F || *F.VisitedCost >= 2000)
      continue;
    UReachSpec* Back = NodeReachSpecTo(N, Anchor);
    // A detour needs an ordinary link back to the anchor. The weight only has to be above 0, and
    // of several candidates the last in the list wins.
    if (Back && !Back->bSpecialPath && NodeDetourWeight(N, this, (FLOAT)*F.VisitedCost) > 0.f)
      Detour = N;
  }
  if (!Detour)
    return Best;
  UActorLite* First = Best;
  // Follows the parents to the root of the route, left in First. A route that already passes
  // through Detour needs no change.
  for (UActorLite* Node = Best; Node; Node = *NavSearchFields(Node).RouteParent) {
    if (Node == Detour)
      return Best;
    First = Node;
  }
  if (!Controller)
    return Best;
  // Set before the event, so script deciding on the detour can see where the route leads.
  Controller->RouteTarget = Best;
  if (!Controller->eventAllowDetourTo(Detour))
    return Best;
  if (First == Anchor) {
    // Puts Detour between the anchor and the node after it: a route A, B, C with detour D becomes
    // A, D, B, C.
    UActorLite* AfterAnchor = nullptr;
    for (UActorLite* Node = Best; Node; Node = *NavSearchFields(Node).RouteParent)
      if (*NavSearchFields(Node).RouteParent == Anchor) {
        AfterAnchor = Node;
        break;
      }
    if (!AfterAnchor)
      return Best;
    *NavSearchFields(AfterAnchor).RouteParent = Detour;
    *NavSearchFields(Detour).RouteParent = Anchor;
  } else {
    *NavSearchFields(First).RouteParent = Anchor;
    *NavSearchFields(Anchor).RouteParent = Detour;
    *NavSearchFields(Detour).RouteParent = nullptr;
  }
  return Best;
}

void AController::SetRouteCache(UActorLite* EndPath, FLOAT StartDist, FLOAT EndDist,
                                TArrayNoInit<UActorLite*>* Corridor, FLOAT CorridorRadiusSq) {
  RouteTarget = EndPath;
  if (!EndPath)
    return;
  // Adds up straight distances between the nodes, not the search's costs, so fear or special costs
  // don't lengthen RouteDist.
  RouteDist = StartDist + EndDist;
  // The parent chain becomes a forward list through NextQueued.
  *NavSearchFields(EndPath).NextQueued = nullptr;
  // Parents lead from the end to the start, so C with parents B and A becomes the list A, B, C,
  // and First ends as A. This overwrites the search's queue links, so the search must be over.
  UActorLite* First = EndPath;
  INT Length = 1;
  for (UActorLite* Parent = *NavSearchFields(EndPath).RouteParent; Parent && Length < 100000;
       Parent = *NavSearchFields(Parent).RouteParent, Length++) {
    RouteDist += (NodeLocation(First) - NodeLocation(Parent)).Size();
    *NavSearchFields(Parent).NextQueued = First;
    First = Parent;
  }
  // Done before any leading node is dropped, so the corridor covers the whole route.
  if (Corridor && !Corridor->Num()) {
    TArray<UActorLite*> Path;
    for (UActorLite* Node = First; Node; Node = *NavSearchFields(Node).NextQueued)
      Path.AddItem(Node);
    FillCorridor(XLevel, LevelInfo, Path.GetData(), Path.Num(), Corridor, CorridorRadiusSq);
  }
  APawn* P = Pawn;
  // Takes First off the route and keeps RouteDist measured from the pawn. On a line with First at
  // 10 and the next node at 100, a distance of 100 loses 10 and 90 and gains 100. P and First must
  // not be null.
  auto DropFirst = [&]() {
    UActorLite* Next = *NavSearchFields(First).NextQueued;
    RouteDist -= (NodeLocation(First) - P->Location).Size();
    if (Next) {
      RouteDist -= (NodeLocation(First) - NodeLocation(Next)).Size();
      RouteDist += (NodeLocation(Next) - P->Location).Size();
    }
    First = Next;
  };
  if (P) {
    while (First && P->ReachedDestination(NodeLocation(First) - P->Location, First))
      DropFirst();
    if (First) {
      UActorLite* Next = *NavSearchFields(First).NextQueued;
      if (Next) {
        const FLOAT ToNext = (P->Location - NodeLocation(Next)).Size();
        const UBOOL bSeen = (LevelInfo && LevelInfo->NetworkMode != 0) ||
                            (LevelInfo && LevelInfo->ElapsedTime - P->LastRenderedTime < 5.f) || StartDist > 250.f;
        // Skips the first node when the pawn is already closer to the second than the first is.
        // The distance tests come before the trace and the reachability check, which run only for
        // a likely shortcut.
        if (ToNext < 750.f && ToNext < (NodeLocation(First) - NodeLocation(Next)).Size() && bSeen &&
            !TraceHitsActor(XLevel, this, NodeLocation(Next), P->Location) && P->actorReachable(Next, 1, 1))
          DropFirst();
      }
    }
  }
  UActorLite* Node = First;
  // A longer route is cut to its first 16 nodes, though RouteTarget still names its end; a shorter
  // one fills the remaining slots with null.
  for (INT i = 0; i < 16; i++) {
    RouteCache[i] = Node;
    if (Node)
      Node = *NavSearchFields(Node).NextQueued;
  }
  // A car steers on towards the route's second node as it nears the first.
  AKCar* Car = P && P->IsA(AKCar::StaticClass()) ? (AKCar*)P : nullptr;
  // Cleared first, so a route without a second node leaves no old target behind.
  if (Car)
    Car->NextRouteTarget = nullptr;
  if (P && RouteCache[1]) {
    UReachSpec* Reach = NodeReachSpecTo(RouteCache[0], RouteCache[1]);
    if (Car)
      Car->NextRouteTarget = RouteCache[1];
    // 0 when no link joins the first two nodes.
    P->NextLegRadius = Reach ? Reach->CollisionRadius : 0.f;
  }
}
