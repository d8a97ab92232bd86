// Objective beacons (package "zulBase", script name "zulBeacons"): trigger
// actors placed in a map that mark where the player should go. The HUD
// compass asks each beacon, through four virtual operations that subclasses
// override (the carry-the-object beacons of zulMP), which waypoint of its
// route to head for, whether the viewer may see it, where it is and its
// marker colour. Main thread only.
#pragma once

#include "Engine/Actors/EngineActors.h"

class APawn;
class APlayerController;

struct AzulBeacons_execFindClosestWaypoint_Parms {
  APawn* Pawn;
  AActor* ReturnValue;
};
struct AzulBeacons_execVisibleToPlayer_Parms {
  APlayerController* PC;
  DWORD ReturnValue;  // a script bool
};
struct AzulBeacons_execGetLocationForPlayer_Parms {
  APlayerController* PC;
  FVector ReturnValue;
};
struct AzulBeacons_execGetMarkerColorForPlayer_Parms {
  APlayerController* PC;
  FColor ReturnValue;
};

class AzulBeacons : public ATrigger {
  DECLARE_CLASS(AzulBeacons, ATrigger, 0, "zulBase")

public:
  static constexpr DWORD bBeaconActive = 0x80000000u;  // an inactive beacon is not shown
  static constexpr DWORD bBeaconStateFlag = 0x40000000u;
  // The compass's switches; the others are script's.
  static constexpr DWORD bShowBeaconText = 0x80000000u;
  static constexpr DWORD bShowBeaconDistance = 0x40000000u;
  static constexpr DWORD bAlternativeArrow = 0x20000000u;
  static constexpr DWORD bBeaconInitialized = 0x10000000u;
  static constexpr DWORD bHiddenOnCompass = 0x08000000u;
  static constexpr DWORD bNoDistanceArc = 0x04000000u;

  FColor MarkerColor;
  DWORD BeaconFlags;  // bBeaconActive, bBeaconStateFlag
  BYTE BeaconTeam;    // 0 neutral, 1 or 2 a team
  FStringNoInit BeaconTexts[2];
  TArrayNoInit<AActor*> Waypoints;  // the route toward the beacon, in order
  DWORD CompassFlags;               // bShowBeaconText to bNoDistanceArc
  INT BeaconTextIndex;

  virtual ~AzulBeacons() { ConditionalDestroy(); }

  // The route's next waypoint for Pawn: the nearest one (the first of
  // equals) unless the pawn stands in it or has passed it, then the one
  // after it; the beacon itself after the last and without a route.
  virtual AActor* FindClosestWaypoint(APawn* Pawn);
  virtual UBOOL VisibleToPlayer(APlayerController* PC) { return 1; }
  virtual FVector GetLocationForPlayer(APlayerController* PC) { return Location; }
  virtual FColor GetMarkerColorForPlayer(APlayerController* PC) { return MarkerColor; }

  DECLARE_FUNCTION(execFindClosestWaypoint);
  DECLARE_FUNCTION(execVisibleToPlayer);
  DECLARE_FUNCTION(execGetLocationForPlayer);
  DECLARE_FUNCTION(execGetMarkerColorForPlayer);
};

// The script half of one beacon native, and of all four, for the source
// files that write a beacon class's tables (they include ScriptLayout.h).
#define SCRIPT_BEACON_QUERY(TClass, FunctionName, Parm, ReturnEntry) \
  BEGIN_SCRIPT_NATIVE_FUNCTION(TClass, FunctionName, -1, 0)           \
  SCRIPT_PARM(Parm, 0)                                                \
  ReturnEntry(ReturnValue)                                            \
  END_SCRIPT_NATIVE_FUNCTION(TClass, FunctionName, -1)
#define SCRIPT_BEACON_QUERIES(TClass)                                   \
  SCRIPT_BEACON_QUERY(TClass, FindClosestWaypoint, Pawn, SCRIPT_RETURN) \
  SCRIPT_BEACON_QUERY(TClass, VisibleToPlayer, PC, SCRIPT_BOOL_RETURN)  \
  SCRIPT_BEACON_QUERY(TClass, GetLocationForPlayer, PC, SCRIPT_RETURN)  \
  SCRIPT_BEACON_QUERY(TClass, GetMarkerColorForPlayer, PC, SCRIPT_RETURN)

// Whether PC's game is a skirmish (its game status mode 2).
UBOOL IsSkirmishPlayer(APlayerController* PC);

extern FNativeEntry GzulBaseAzulBeaconsNatives[];
DECLARE_NATIVE_LOOKUP(zulBase, AzulBeacons)
