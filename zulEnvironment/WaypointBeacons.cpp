// The placeable beacons' registration and script tables.
#include "zulEnvironment/WaypointBeacons.h"

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"

// Registers the two beacon classes and describes their script-visible fields; only the localized
// beacon adds one, its text.
IMPLEMENT_CLASS(AzulWaypointBeacon)
IMPLEMENT_CLASS(AzulLocalizedWaypointBeacon)

SCRIPT_LAYOUT_EMPTY(AzulWaypointBeacon)
BEGIN_SCRIPT_LAYOUT(AzulLocalizedWaypointBeacon)
  SCRIPT_PROPERTY(LocalizedText, CPF_Localized)
END_SCRIPT_LAYOUT(AzulLocalizedWaypointBeacon)
