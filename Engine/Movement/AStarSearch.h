// The cover-weighted A* route search: its record, the fixed pool the search
// draws records from, the list operations, the cost functions and the search
// itself. One search runs at a time. Engine code (the route follower, tests
// and benchmarks) may include it.
#pragma once

#include "Engine/Actors/Actor.h"

class APawn;

// One search record.
struct PATHNODE {
  UActorLite* Node;
  FLOAT GCost;       // cost from the start along the best known way
  FLOAT HCost;       // estimate of the cost to the goal
  PATHNODE* Parent;  // the record this one was reached from
  PATHNODE* Next;    // link of the open, closed, child or free list

  PATHNODE& operator=(const PATHNODE& Other) = default;
};

enum { ASTAR_PoolRecords = 2048, ASTAR_MaxPath = 200 };

// The path the last search found, start first.
extern UActorLite* astar_path[ASTAR_MaxPath];
extern INT path_length;
// What the cover costs read.
extern FVector vThreatLocation;
extern FLOAT gfCoverWeight;
// Records in use, and the most ever in use.
extern INT g_TotalAlloc;
extern INT g_MaxAlloc;

// The pool: 2048 records from GMalloc, allocated once; relinked by each
// search. GetNewNode answers null when only the last free record is left.
PATHNODE* GetNewNode();
void DeleteNode(PATHNODE* Node);
// The open list sorted by GCost + HCost (equal F after the earlier ones); a
// copy of Node goes in. Null when the pool is empty.
PATHNODE* PushNodeOnOpen(PATHNODE* Open, PATHNODE& Node);
PATHNODE* IsNodeInList(PATHNODE* List, PATHNODE& Node);
PATHNODE* RemoveNodeFromList(PATHNODE* List, PATHNODE& Node);
// Records for the usable ends of Node's links, in reverse link order.
PATHNODE* BuildChildList(APawn* Pawn, PATHNODE& Node, INT MoveFlags);

typedef FLOAT (*FAStarHeuristic)(UActorLite* A, UActorLite* B);
typedef FLOAT (*FAStarCost)(PATHNODE& From, PATHNODE& To);
// Fills astar_path and path_length; 0 on failure.
INT AStarSearch(APawn* Pawn, UActorLite* Start, UActorLite* Goal, INT MoveFlags, FAStarHeuristic Heuristic,
                FAStarCost Cost);

FLOAT LinearDistance(UActorLite* A, UActorLite* B);
FLOAT TraverseCost(PATHNODE& From, PATHNODE& To);
INT CoverDistanceCost(FLOAT Distance);
FLOAT CoverCostEstimate(UActorLite* A, UActorLite* B);
FLOAT CoverTraverseCost(PATHNODE& From, PATHNODE& To);
