// Stand-ins for the platform services a life starts and ends with, until the
// boot intro exists. Each keeps the real call's shape and logs what it stands
// for; they go when the intro lands.
#pragma once

#include "Core/Foundation/CoreTypes.h"

// The boot intro (hints, legal screen, logo movies) before the menu map.
bool StartIntroLoadTimeEntertainment();
void EndIntroLoadTimeEntertainment(INT Frames);
