// The zulScripted package's registration: the start-up (Launch/Life.cpp),
// the disc builder and the tests call it once the object system runs, after
// zulEffects' classes.
#pragma once

#include "Core/Foundation/CoreTypes.h"
#include "Core/Script/Frame.h"

// Registers every class of the package through its StaticClass accessor;
// returns their number.
INT RegisterzulScriptedClasses();

// The package's native lookup functions, in the order the start-up enters
// them.
extern const FNativeLookupFunc GzulScriptedNativeLookups[1];
