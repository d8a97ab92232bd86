// The GUI package's registration: the start-up (Launch/Life.cpp), the disc
// builder and the tests call it once the object system runs, after
// Gameplay's and before the game's packages.
#pragma once

#include "Core/Foundation/CoreTypes.h"
#include "Core/Script/Frame.h"

// Registers the package's 53 classes through their StaticClass accessors,
// bases before their subclasses; returns their number.
INT RegisterGUIClasses();

// The package's eleven native lookup functions, in the order the start-up
// enters them.
extern const FNativeLookupFunc GGUINativeLookups[11];
