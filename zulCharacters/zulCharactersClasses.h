// The zulCharacters package's registration: the start-up (Launch/Life.cpp),
// the disc builder and the tests call it once the object system runs, after
// zulAI's.
#pragma once

#include "Core/Foundation/CoreTypes.h"
#include "Core/Script/Frame.h"

// Registers every class of the package through its StaticClass accessor;
// returns their number.
INT RegisterzulCharactersClasses();

// The package's native lookup functions, in the order the start-up enters
// them.
extern const FNativeLookupFunc GzulCharactersNativeLookups[1];

// How many times zulCharacters_RegisterNames ran. The package raises no
// names of its own: the routine only counts (the soldier's tick calls it).
extern INT GzulCharactersRegisterNamesCount;
void zulCharacters_RegisterNames();
