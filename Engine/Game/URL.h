// Travel URLs.
#pragma once

#include "Core/Foundation/CoreTypes.h"

// How a URL text is read against the URL travelled from.
enum ETravelType : BYTE {
  TRAVEL_Absolute = 0,  // the text alone (a few player options carry over)
  TRAVEL_Partial = 1,   // the text, keeping the base's options that survive travel
  TRAVEL_Relative = 2,  // the text relative to the base: its protocol, host, map, portal and port too
};
