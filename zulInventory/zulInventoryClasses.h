// The zulInventory package's registration: the start-up (Launch/Life.cpp),
// the disc builder and the tests call it once the object system runs, after
// zulHUD's.
#pragma once

#include "Core/Foundation/CoreTypes.h"
#include "Core/Script/Frame.h"

// Registers every class of the package through its StaticClass accessor;
// returns their number.
INT RegisterzulInventoryClasses();

// The package's native lookup functions, in the order the start-up enters
// them.
extern const FNativeLookupFunc GzulInventoryNativeLookups[3];
