// The pawn's movement operations that the controller's latent moves, routes
// and ticks call, until steering, reachability and the route search land:
// each keeps its signature and does the least its callers need.
#include "Core/Foundation/MathUtils.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Movement/Model.h"
#include "Engine/Movement/RouteSearch.h"

FFindPathTowardStandIn GFindPathTowardStandIn = nullptr;

// Steering and reachability.

// Heads straight for the destination; arrived when within the pawn's cylinder.
UBOOL APawn::moveToward(const FVector& Dest, UActorLite* GoalActor) {
  const FVector Direction = Dest - Location;
  if (ReachedDestination(Direction, GoalActor)) {
    Acceleration = FVector(0.f, 0.f, 0.f);
    return 1;
  }
  Acceleration = Direction.SafeNormal() * GetMaxSpeed();
  DesiredRotation = Direction.Rotation();
  return 0;
}

void APawn::rotateToward(AActor* Focus, FVector FocalPoint) {
  if (Focus)
    FocalPoint = Focus->Location;
  DesiredRotation = (FocalPoint - Location).Rotation();
}

UBOOL APawn::ReachedDestination(FVector Dir, UActorLite* GoalActor) {
  return Dir.X * Dir.X + Dir.Y * Dir.Y <= CollisionRadius * CollisionRadius && Abs(Dir.Z) <= CollisionHeight;
}

// Without the reachability tests nothing counts as reachable.
INT APawn::pointReachable(FVector Dest, INT bKnowVisible) { return 0; }
INT APawn::actorReachable(UActorLite* Other, UBOOL bKnowVisible, UBOOL bNoAnchorCheck) { return 0; }

FLOAT APawn::GetMaxSpeed() { return GroundSpeed; }

// The move's time-out: time enough to cover the distance at 60 % of the move
// speed twice over, and half a second.
void APawn::setMoveTimer(FLOAT MoveSize) {
  if (!Controller)
    return;
  if (TargetSpeedScale == 0.f) {
    Controller->MoveTimeLeft = 0.5f;
  } else {
    const FLOAT Speed = 0.6f * TargetSpeedScale * GetMaxSpeed();
    Controller->MoveTimeLeft = Speed > 0.f ? 0.5f + 2.f * MoveSize / Speed : 0.5f;
  }
  if ((Controller->ControllerFlags & AController::bAwaitingMovePrep) && Controller->PendingMoveActor)
    Controller->MoveTimeLeft += 2.f;
}

void APawn::ClearSerpentine() {
  SerpentineTime = 999.f;
  SerpentineDist = 0.f;
}

UBOOL APawn::ValidAnchor() { return Anchor && ReachedDestination(NodeLocation(Anchor) - Location, Anchor); }

FLOAT APawn::findPathToward(UActorLite* Goal, FVector Dest, FLOAT (*WeightFn)(UActorLite*, APawn*, FLOAT), FLOAT Weight,
                            INT bWeightDetours, TArrayNoInit<UActorLite*>* Corridor, FLOAT CorridorRadiusSq,
                            INT bCoverCost, FVector ThreatLocation) {
  if (!Controller || !GFindPathTowardStandIn)
    return 0.f;
  return GFindPathTowardStandIn(this, Goal, Dest, WeightFn, Weight, bWeightDetours);
}

// Jumps, falls and walls: no suggestion and no way around.
FVector APawn::SuggestJumpVelocity(FVector Dest, FLOAT XYSpeed, FLOAT BaseZ) { return FVector(0.f, 0.f, 0.f); }
FVector AActor::SuggestFallVelocity(FVector Dest, FVector Start, FLOAT XYSpeed, FLOAT BaseZ, FLOAT JumpZ,
                                    FLOAT MaxXYSpeed) {
  return FVector(0.f, 0.f, 0.f);
}
UBOOL APawn::PickWallAdjust(FVector HitNormal) { return 0; }

// The sorted candidate list.

void FSortedPathList::addPath(UActorLite* Node, INT Dist) {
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
  if (Pos >= MaxNodes)
    return;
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

UActorLite* FSortedPathList::findEndAnchor(APawn* Searcher, UActorLite* Goal, FVector EndLocation, INT bAnyVisible,
                                           INT bOnlyVisible) {
  if (bOnlyVisible && !bAnyVisible)
    return nullptr;
  return Count ? Nodes[0] : nullptr;
}

// The level's BSP.

UBOOL UModel::FastLineCheck(FVector End, FVector Start) {
  FCheckResult Hit(1.f);
  return LineCheck(Hit, nullptr, End, Start, FVector(0.f, 0.f, 0.f), 0, 0);
}
