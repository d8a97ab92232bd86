// The route search's shared pieces: the sorted candidate list, the search
// fields of either kind of navigation point, the node tests the breadth-first
// and A* searches share, and the standard weight function. Engine code may
// include it.
#pragma once

#include "Engine/Actors/Actor.h"
#include "Engine/Actors/NavigationPoint.h"

class APawn;
class UReachSpec;

// Up to 32 nodes kept in ascending order of an integer weight.
struct FSortedPathList {
  enum { MaxNodes = 32 };
  UActorLite* Nodes[MaxNodes];
  INT Dists[MaxNodes];
  INT Count = 0;

  // Inserts Node before the first entry of a weight not below Dist; a full
  // list drops its last entry (or the node, when it would be last).
  void addPath(UActorLite* Node, INT Dist);
  // The nearest listed node the pawn sees and reaches; null when none.
  UActorLite* findStartAnchor(APawn* Searcher);
  // The listed node from which Goal (or the point EndLocation) is seen and
  // reached; with bAnyVisible the first seen one when none reaches; with
  // bOnlyVisible the first seen one. Null when none.
  UActorLite* findEndAnchor(APawn* Searcher, UActorLite* Goal, FVector EndLocation, INT bAnyVisible, INT bOnlyVisible);
};

// A weight function of the search: the node's worth as a destination.
typedef FLOAT (*FRouteWeightFunc)(UActorLite* Node, APawn* Seeker, FLOAT BestWeight);

// The search fields of a navigation point of either kind; every pointer is
// null for what is no navigation point.
struct FNavSearchFields {
  INT* VisitedCost = nullptr;
  UActorLite** NextQueued = nullptr;
  UActorLite** PrevQueued = nullptr;
  UActorLite** RouteParent = nullptr;
  INT* NodeCost = nullptr;
  INT* TempCost = nullptr;
  BYTE* Team = nullptr;
  DWORD* NavFlags = nullptr;
  DWORD* RouteFlags = nullptr;
  FVector* Location = nullptr;
  explicit operator bool() const { return VisitedCost != nullptr; }
};
// Inline: the searches ask it of every point they reach.
inline FNavSearchFields NavSearchFields(UActorLite* Node) {
  FNavSearchFields F;
  if (ANavigationPoint* Nav = Cast<ANavigationPoint>(Node)) {
    F = {&Nav->VisitedCost, &Nav->NextQueued, &Nav->PrevQueued, &Nav->RouteParent, &Nav->NodeCost,
         &Nav->TempCost,    &Nav->Team,       &Nav->NavFlags,   &Nav->RouteFlags,  &Nav->Location};
  } else if (UNavigationPointLite* Lite = Cast<UNavigationPointLite>(Node)) {
    F = {&Lite->VisitedCost, &Lite->NextQueued, &Lite->PrevQueued, &Lite->RouteParent, &Lite->NodeCost,
         &Lite->TempCost,    &Lite->Team,       &Lite->NavFlags,   &Lite->RouteFlags,  &Lite->Location};
  }
  return F;
}

// Whether a search may go through Node: of no team or the pawn's, and not
// avoided, obstructed or closed (an avoided or obstructed node the pawn
// stands at still counts).
UBOOL NodeUsableBy(UActorLite* Node, APawn* Pawn);
// NodeUsableBy from the node's search fields, as far as they tell: 1 or 0, or
// -1 when the node is avoided or obstructed (the pawn's place decides).
INT NodeUsableByFields(const FNavSearchFields& F, APawn* Pawn);
// The sector bit of ThreatLocation seen from Node, tested against a link's
// cover bytes: eight sectors of 8192 yaw units, sector 0 centred on yaw 0.
INT ThreatSectorBit(const FVector& From, const FVector& ThreatLocation);
// Every navigation point of the level gets TempCost 10000, those in Corridor 0.
void MarkCorridor(ALevelInfo* Info, TArrayNoInit<UActorLite*>* Corridor);
// Fills an empty Corridor with the level's points on Path or within
// sqrt(RadiusSq) of one with a clear trace to it, once each, in list order.
void FillCorridor(ULevel* Level, ALevelInfo* Info, UActorLite* const* Path, INT PathLength,
                  TArrayNoInit<UActorLite*>* Corridor, FLOAT RadiusSq);

// Both searches keep their working state in the navigation points' fields,
// and the breadth-first search raises script events (special costs, weights,
// detours) while it runs. A search asked for from such an event would clear
// and rewrite the fields under the running one, so it is refused: it finds
// no route. FRouteSearchScope marks a search as running for its lifetime.
UBOOL RouteSearchRunning();
class FRouteSearchScope {
public:
  FRouteSearchScope();
  ~FRouteSearchScope();
  FRouteSearchScope(const FRouteSearchScope&) = delete;
  FRouteSearchScope& operator=(const FRouteSearchScope&) = delete;
};
// Refuses a search asked for while another runs, with a warning naming the
// pawn; true when the search may go on.
UBOOL MayStartRouteSearch(const APawn* Seeker);

// The goal and point searches' weight: 1 for the route goal, else 0.
FLOAT FindEndPoint(UActorLite* Node, APawn* Seeker, FLOAT BestWeight);
// A link's cost toward a threat: 1, 20, 50 or 100 by its cover.
INT CalcCoverCost(UActorLite* Node, UReachSpec* Reach, FVector ThreatLocation);
// Node events of either kind (0 when script does not answer).
INT NodeSpecialCost(UActorLite* Node, APawn* Seeker, UReachSpec* Path);
FLOAT NodeDetourWeight(UActorLite* Node, APawn* Other, FLOAT PathWeight);
