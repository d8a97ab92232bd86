// The Gameplay package's registration: the start-up (Launch/Life.cpp), the
// disc builder and the tests call it once the object system runs, right
// after the engine's classes.
#pragma once

#include "Core/Foundation/CoreTypes.h"
#include "Core/Script/Frame.h"

// Registers every class of the package through its StaticClass accessor;
// returns their number.
INT RegisterGameplayClasses();

// The package's native lookup functions, in the order the start-up enters
// them.
extern const FNativeLookupFunc GGameplayNativeLookups[1];
