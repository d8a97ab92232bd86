// Stand-ins for the platform services a life starts and ends with, until the
// loading-screen thread and the system font exist. Each
// keeps the real call's shape and logs what it stands for; they go when those
// subsystems land.
#pragma once

#include "Core/Foundation/CoreTypes.h"

// The loading screens. The intro (logo movies) starts; no map has a loading
// sequence of its own, so StartLoadTimeEntertainment answers false for every
// name but "default".
bool StartIntroLoadTimeEntertainment();
bool StartLoadTimeEntertainment(const TCHAR* MapName, const TCHAR* Music);
void EndLoadTimeEntertainment(INT Frames);
void EndIntroLoadTimeEntertainment(INT Frames);
