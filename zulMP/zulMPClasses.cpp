// The zulMP package's class list and lookup functions.
#include "zulMP/zulMPClasses.h"

#include "Core/Object/Class.h"
#include "zulMP/McGuffin.h"

// Two lookups for four classes: only the beacons have natives.
const FNativeLookupFunc GzulMPNativeLookups[2] = {FindzulMPAzulMcGuffinBeaconNative,
                                                  FindzulMPAzulMcGuffinDestinationBeaconNative};

// The accessor calls register the classes; a class added here also raises the returned literal.
INT RegisterzulMPClasses() {
  AzulMcGuffinBeacon::StaticClass();
  AzulMcGuffinDestinationBeacon::StaticClass();
  AzulMcGuffinBeaconOwner::StaticClass();
  AzulMcGuffinVictoryCondition::StaticClass();
  return 4;
}
