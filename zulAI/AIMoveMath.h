// Small helpers the AI package's movement code shares: where a navigation
// point of either kind stands, yaw vectors, and a pawn's team. Any zulAI
// source may include it.
#pragma once

#include "Core/Foundation/MathTypes.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Actors/Pawn.h"

namespace AIMove {

inline UBOOL IsNavNode(UActorLite* Node) {
  return Node && (Node->IsA(ANavigationPoint::StaticClass()) || Node->IsA(UNavigationPointLite::StaticClass()));
}
// A navigation point's location; zero for null or what is no navigation
// point.
inline FVector PointLocation(UActorLite* Node) { return IsNavNode(Node) ? NodeLocation(Node) : FVector(0.f, 0.f, 0.f); }
// Where a route target stands: a navigation point of either kind or an
// actor (a pawn the route leads to); zero for null.
inline FVector TargetLocation(UActorLite* Node) { return Node ? NodeLocation(Node) : FVector(0.f, 0.f, 0.f); }
// The unit vector of a yaw (pitch 0).
inline FVector YawVector(INT Yaw) { return FRotator(0, Yaw & 0xFFFF, 0).Vector(); }
// The yaw of a direction, 0..65535.
inline INT YawOf(const FVector& V) { return V.Rotation().Yaw & 0xFFFF; }
// Team 1 or 2; anything else is no team (0).
inline INT TeamOf(APawn* Pawn) { return Pawn && (Pawn->TeamIndex == 1 || Pawn->TeamIndex == 2) ? Pawn->TeamIndex : 0; }

}  // namespace AIMove
