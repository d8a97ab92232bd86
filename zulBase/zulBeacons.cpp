// Objective beacons: registration, script tables, the route's next waypoint
// and the four natives.
#include "zulBase/zulBeacons.h"

#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Pawn.h"

// Exposes the beacon's fields and its four queries to script, and picks the waypoint a pawn should
// head for next. Each native reads its one object parameter, ends the parameter list and calls the
// virtual method of the same name, so a script call also reaches a subclass's override. The
// waypoint search keeps no state between calls: it works from the pawn's position and the order of
// Waypoints alone.
IMPLEMENT_CLASS(AzulBeacons)

BEGIN_SCRIPT_LAYOUT(AzulBeacons)
  SCRIPT_PROPERTY(MarkerColor, 0)
  SCRIPT_BOOL(BeaconFlags, bBeaconActive, ThisClass::bBeaconActive, 0)
  SCRIPT_BOOL(BeaconFlags, bBeaconStateFlag, ThisClass::bBeaconStateFlag, 0)
  SCRIPT_PROPERTY(BeaconTeam, 0)
  SCRIPT_PROPERTY(BeaconTexts, 0)
  SCRIPT_PROPERTY(Waypoints, 0)
  SCRIPT_BOOL(CompassFlags, bShowBeaconText, ThisClass::bShowBeaconText, 0)
  SCRIPT_BOOL(CompassFlags, bShowBeaconDistance, ThisClass::bShowBeaconDistance, 0)
  SCRIPT_BOOL(CompassFlags, bAlternativeArrow, ThisClass::bAlternativeArrow, 0)
  SCRIPT_BOOL(CompassFlags, bBeaconInitialized, ThisClass::bBeaconInitialized, 0)
  SCRIPT_BOOL(CompassFlags, bHiddenOnCompass, ThisClass::bHiddenOnCompass, 0)
  SCRIPT_BOOL(CompassFlags, bNoDistanceArc, ThisClass::bNoDistanceArc, 0)
  SCRIPT_PROPERTY(BeaconTextIndex, 0)
END_SCRIPT_LAYOUT(AzulBeacons)

SCRIPT_BEACON_QUERIES(AzulBeacons)

FNativeEntry GzulBaseAzulBeaconsNatives[] = {
    MAP_NATIVE(AzulBeacons, execFindClosestWaypoint)
    MAP_NATIVE(AzulBeacons, execVisibleToPlayer)
    MAP_NATIVE(AzulBeacons, execGetLocationForPlayer)
    MAP_NATIVE(AzulBeacons, execGetMarkerColorForPlayer)
    {nullptr, nullptr},
};
IMPLEMENT_NATIVE_LOOKUP(zulBase, AzulBeacons)

UBOOL IsSkirmishPlayer(APlayerController* PC) { return PC && PC->GameStatus.GameMode == 2; }

// Finds the nearest waypoint first, then decides between it and its successor by radius and
// direction.
AActor* AzulBeacons::FindClosestWaypoint(APawn* Pawn) {
  if (!Pawn)
    return this;
  INT Best = -1;
  // Also the search limit: a waypoint 99999 units away or further never becomes the best one.
  FLOAT BestDistance = 99999.f;
  for (INT i = 0; i < Waypoints.Num(); i++) {
    // Empty slots are skipped but keep their index, so Best + 1 still means the next slot of the
    // route.
    if (!Waypoints(i))
      continue;
    const FLOAT Distance = FDist(Waypoints(i)->Location, Pawn->Location);
    if (Distance < BestDistance) {
      BestDistance = Distance;
      Best = i;
    }
  }
  // Reached with an empty route, with only null entries, or with every waypoint out of range.
  if (Best < 0)
    return this;
  AActor* Nearest = Waypoints(Best);
  // An empty slot after the nearest waypoint leads straight to the beacon; later waypoints are not
  // tried.
  AActor* Next = Best + 1 < Waypoints.Num() && Waypoints(Best + 1) ? Waypoints(Best + 1) : (AActor*)this;
  if (BestDistance <= Nearest->CollisionRadius)
    return Next;
  // Not passed yet while the way to it still runs along the route.
  const FVector To = (Nearest->Location - Pawn->Location).SafeNormal();
  // Example on one axis: nearest waypoint at 0, next at 200. From -100 both directions are +1, the
  // product is 1 and the nearest is kept; from 50 they are -1 and +1, the product is -1 and the
  // next is returned. Exactly sideways gives 0, which counts as passed.
  const FVector Ahead = (Next->Location - Nearest->Location).SafeNormal();
  return (To | Ahead) > 0.f ? Nearest : Next;
}

void AzulBeacons::execFindClosestWaypoint(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(APawn, Pawn);
  P_FINISH;
  *(AActor**)Result = FindClosestWaypoint(Pawn);
}
IMPLEMENT_FUNCTION(AzulBeacons, -1, execFindClosestWaypoint)

void AzulBeacons::execVisibleToPlayer(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(APlayerController, PC);
  P_FINISH;
  *(DWORD*)Result = VisibleToPlayer(PC) ? SCRIPT_TRUE : 0;
}
IMPLEMENT_FUNCTION(AzulBeacons, -1, execVisibleToPlayer)

void AzulBeacons::execGetLocationForPlayer(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(APlayerController, PC);
  P_FINISH;
  *(FVector*)Result = GetLocationForPlayer(PC);
}
IMPLEMENT_FUNCTION(AzulBeacons, -1, execGetLocationForPlayer)

void AzulBeacons::execGetMarkerColorForPlayer(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(APlayerController, PC);
  P_FINISH;
  *(FColor*)Result = GetMarkerColorForPlayer(PC);
}
IMPLEMENT_FUNCTION(AzulBeacons, -1, execGetMarkerColorForPlayer)
