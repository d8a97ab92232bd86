// The zulBase package's registration: the start-up (Launch/Life.cpp) and the
// disc builder call it once the object system runs.
#pragma once

#include "Core/Foundation/CoreTypes.h"
#include "Core/Script/Frame.h"

// Registers every class of the package through its StaticClass accessor;
// returns their number.
INT RegisterzulBaseClasses();

// The package's native lookup functions, in the order the start-up enters
// them.
extern const FNativeLookupFunc GzulBaseNativeLookups[20];
