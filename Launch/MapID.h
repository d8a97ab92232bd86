// The chapter number of the current map, set once a life knows its map name.
#pragma once

#include "Core/Foundation/CoreGlobals.h"  // GCurrentMapID
#include "Core/Foundation/CoreTypes.h"

// Sets GCurrentMapID from the first entry of the chapter table whose text occurs
// in MapName (letter case ignored); leaves it unchanged when none does.
void DetermineCurrentMapID(const TCHAR* MapName);
