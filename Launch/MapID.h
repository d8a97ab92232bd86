// The chapter number of the current map, set once a life knows its map name.
#pragma once

#include "Core/Foundation/CoreTypes.h"

// The chapter number of the current map: 1 to 37 for chapters, 39 for the menu
// map, 0 when the map name matched nothing.
extern INT GCurrentMapID;

// Sets GCurrentMapID from the first entry of the chapter table whose text occurs
// in MapName (letter case ignored); leaves it unchanged when none does.
void DetermineCurrentMapID(const TCHAR* MapName);
