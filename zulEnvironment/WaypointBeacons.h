// The placeable objective beacons (package "zulEnvironment"): a beacon with
// its route of waypoints, and one that also carries a localized text. Both
// answer the compass as the zulBase beacon does.
#pragma once

#include "zulBase/zulBeacons.h"

class AzulWaypointBeacon : public AzulBeacons {
  DECLARE_CLASS(AzulWaypointBeacon, AzulBeacons, 0, "zulEnvironment")

public:
  virtual ~AzulWaypointBeacon() { ConditionalDestroy(); }
};

class AzulLocalizedWaypointBeacon : public AzulWaypointBeacon {
  DECLARE_CLASS(AzulLocalizedWaypointBeacon, AzulWaypointBeacon, 0, "zulEnvironment")

public:
  FStringNoInit LocalizedText;

  virtual ~AzulLocalizedWaypointBeacon() { ConditionalDestroy(); }
};
