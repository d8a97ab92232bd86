// What the controller's route natives use of the route search until the
// search lands: the sorted candidate list, and the hook through which
// APawn::findPathToward answers meanwhile (Engine/Movement/
// PawnMovementStandIns.cpp). Engine code may include it.
#pragma once

#include "Engine/Actors/Actor.h"

// Up to 32 nodes kept in ascending order of an integer weight.
struct FSortedPathList {
  enum { MaxNodes = 32 };
  UActorLite* Nodes[MaxNodes];
  INT Dists[MaxNodes];
  INT Count = 0;

  // Inserts Node before the first entry of a weight not below Dist; a full
  // list drops its last entry (or the node, when it would be last).
  void addPath(UActorLite* Node, INT Dist);
  // The listed node from which Goal (or the point EndLocation) is best
  // reached; null when none. Until reachability lands: the nearest.
  UActorLite* findEndAnchor(APawn* Searcher, UActorLite* Goal, FVector EndLocation, INT bAnyVisible, INT bOnlyVisible);
};

// A weight function of the search: the node's worth as a destination.
typedef FLOAT (*FRouteWeightFunc)(UActorLite* Node, APawn* Seeker, FLOAT BestWeight);

// The search's answer while it is a stand-in: when set, findPathToward
// returns what this returns (tests give canned routes by writing the
// controller's RouteCache and RouteTarget); unset, no route is found.
typedef FLOAT (*FFindPathTowardStandIn)(APawn* Pawn, UActorLite* Goal, FVector Dest, FRouteWeightFunc WeightFn,
                                        FLOAT Weight, INT bWeightDetours);
extern FFindPathTowardStandIn GFindPathTowardStandIn;
