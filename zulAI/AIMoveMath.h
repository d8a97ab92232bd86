// Small helpers the AI package's movement code shares: where a navigation
// point of either kind stands, its team and tank flag, yaw vectors, and a
// pawn's team. Any zulAI source may include it.
#pragma once

#include "Core/Foundation/MathTypes.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Actors/Pawn.h"
#include "zulBase/zulVehicle.h"

namespace AIMove {

inline UBOOL IsNavNode(UActorLite* Node) {
  return Node && (Node->IsA(ANavigationPoint::StaticClass()) || Node->IsA(UNavigationPointLite::StaticClass()));
}
// A navigation point's location; zero for null or what is no navigation
// point.
inline FVector PointLocation(UActorLite* Node) { return IsNavNode(Node) ? NodeLocation(Node) : FVector(0.f, 0.f, 0.f); }
// The team a navigation point of either kind is kept for (0: any).
inline BYTE NodeTeam(UActorLite* Node) {
  if (ANavigationPoint* Nav = Cast<ANavigationPoint>(Node))
    return Nav->Team;
  if (UNavigationPointLite* Lite = Cast<UNavigationPointLite>(Node))
    return Lite->Team;
  return 0;
}
// Whether a navigation point carries the tank-path flag (its bit differs
// between the two kinds).
inline UBOOL IsTankNode(UActorLite* Node) {
  if (ANavigationPoint* Nav = Cast<ANavigationPoint>(Node))
    return (Nav->NavFlags & ANavigationPoint::bTankNode) != 0;
  if (UNavigationPointLite* Lite = Cast<UNavigationPointLite>(Node))
    return (Lite->NavFlags & UNavigationPointLite::bTankNode) != 0;
  return 0;
}
// The pawn as the vehicles package's tank (found by its class name: that
// package sits above this one), or null.
inline AzulVehicle* TankOf(UActorLite* Actor) {
  static const FName TankName("Tank");
  static const FName PackageName("zulVehicles");
  for (UClass* Class = Actor ? Actor->GetClass() : nullptr; Class; Class = Class->GetSuperClass())
    if (Class->GetFName() == TankName && Class->GetOuter() && Class->GetOuter()->GetFName() == PackageName)
      return Cast<AzulVehicle>(Actor);
  return nullptr;
}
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
