// The zulEnvironment package's class list.
#include "zulEnvironment/zulEnvironmentClasses.h"

#include "Core/Object/Class.h"
#include "zulEnvironment/WaypointBeacons.h"

// Registers the package's two beacon classes, base class first, and returns their number.
INT RegisterzulEnvironmentClasses() {
  AzulWaypointBeacon::StaticClass();
  AzulLocalizedWaypointBeacon::StaticClass();
  return 2;
}
