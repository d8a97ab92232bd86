// The zulVehicles package's class list and lookup functions.
#include "zulVehicles/zulVehiclesClasses.h"

#include "Core/Object/Class.h"
#include "zulVehicles/Tank.h"

const FNativeLookupFunc GzulVehiclesNativeLookups[1] = {FindzulVehiclesATankNative};

INT RegisterzulVehiclesClasses() {
  ATank::StaticClass();
  return 1;
}
