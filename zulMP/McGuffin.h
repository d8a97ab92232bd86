// The carry-the-object mode's native classes (package "zulMP"): the holder
// of the carried object, the beacon that follows it and the one that marks
// its destination, answering per viewing team and per state of the object,
// and the mode's victory condition with its six visibility rules. Main
// thread only.
#pragma once

#include "zulEnvironment/WaypointBeacons.h"
#include "zulGameplay/VictoryConditions.h"

class APawn;

// Where the carried object is: at home (0), loose (1) or carried (2).
class AzulMcGuffinBeaconOwner : public AActor {
  DECLARE_CLASS(AzulMcGuffinBeaconOwner, AActor, 0, "zulMP")

public:
  enum { StateHome = 0, StateLoose = 1, StateCarried = 2 };

  BYTE McGuffinState;
  APawn* Carrier;

  virtual ~AzulMcGuffinBeaconOwner() { ConditionalDestroy(); }
};

class AzulMcGuffinVictoryCondition : public AzulPrimaryVictoryCondition {
  DECLARE_CLASS(AzulMcGuffinVictoryCondition, AzulPrimaryVictoryCondition, 0, "zulMP")

public:
  static constexpr DWORD bShowLooseToAll = 0x80000000u;
  static constexpr DWORD bShowCarriedToAll = 0x40000000u;
  static constexpr DWORD bShowHomeToTeam1 = 0x20000000u;
  static constexpr DWORD bShowHomeToTeam2 = 0x10000000u;
  static constexpr DWORD bShowNeutralToTeam1 = 0x08000000u;
  static constexpr DWORD bShowNeutralToTeam2 = 0x04000000u;

  DWORD VisibilityFlags;
  TArrayNoInit<AActor*> McGuffinLocations;  // the script class zulMcGuffinLocation's actors

  virtual ~AzulMcGuffinVictoryCondition() { ConditionalDestroy(); }
};

typedef AzulBeacons_execFindClosestWaypoint_Parms AzulMcGuffinBeacon_execFindClosestWaypoint_Parms;
typedef AzulBeacons_execVisibleToPlayer_Parms AzulMcGuffinBeacon_execVisibleToPlayer_Parms;
typedef AzulBeacons_execGetLocationForPlayer_Parms AzulMcGuffinBeacon_execGetLocationForPlayer_Parms;
typedef AzulBeacons_execGetMarkerColorForPlayer_Parms AzulMcGuffinBeacon_execGetMarkerColorForPlayer_Parms;
typedef AzulBeacons_execGetMarkerColorForPlayer_Parms AzulMcGuffinDestinationBeacon_execGetMarkerColorForPlayer_Parms;

// The beacon that follows the carried object: it always points at the
// object's holder.
class AzulMcGuffinBeacon : public AzulLocalizedWaypointBeacon {
  DECLARE_CLASS(AzulMcGuffinBeacon, AzulLocalizedWaypointBeacon, 0, "zulMP")

public:
  static constexpr DWORD bVisibleToTeam1 = 0x80000000u;
  static constexpr DWORD bVisibleToTeam2 = 0x40000000u;

  INT McGuffinBeaconIndex;
  AzulMcGuffinBeaconOwner* McGuffinOwner;
  AzulMcGuffinVictoryCondition* McGuffinRules;
  DWORD TeamFlags;  // bVisibleToTeam1, bVisibleToTeam2
  FColor CarriedFriendColor;
  FColor CarriedFoeColor;
  FColor LooseFriendColor;
  FColor LooseFoeColor;
  FColor HomeColor;
  FColor LooseNeutralColor;

  virtual ~AzulMcGuffinBeacon() { ConditionalDestroy(); }

  AActor* FindClosestWaypoint(APawn* Pawn) override;
  // Never in skirmish, to the object's carrier, to a team the beacon hides
  // from or when inactive; otherwise by the object's state and the mode's
  // rules.
  UBOOL VisibleToPlayer(APlayerController* PC) override;
  FVector GetLocationForPlayer(APlayerController* PC) override;
  // By the object's state and whether the viewer is on the beacon's team;
  // MarkerColor in skirmish and where no state decides (no holder, a state
  // of 3 or more).
  FColor GetMarkerColorForPlayer(APlayerController* PC) override;
};

// The carried object's destination.
class AzulMcGuffinDestinationBeacon : public AzulLocalizedWaypointBeacon {
  DECLARE_CLASS(AzulMcGuffinDestinationBeacon, AzulLocalizedWaypointBeacon, 0, "zulMP")

public:
  BYTE DestinationState;
  FColor DestinationColor0;
  FColor DestinationColor1;

  virtual ~AzulMcGuffinDestinationBeacon() { ConditionalDestroy(); }

  // DestinationColor0 or 1 by the state; MarkerColor in skirmish and for any
  // other state.
  FColor GetMarkerColorForPlayer(APlayerController* PC) override;
};

extern FNativeEntry GzulMPAzulMcGuffinBeaconNatives[];
extern FNativeEntry GzulMPAzulMcGuffinDestinationBeaconNatives[];
DECLARE_NATIVE_LOOKUP(zulMP, AzulMcGuffinBeacon)
DECLARE_NATIVE_LOOKUP(zulMP, AzulMcGuffinDestinationBeacon)
