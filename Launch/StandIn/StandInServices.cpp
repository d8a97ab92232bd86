/*
 * Logs the start and end of the intro loading screen and shows nothing.
 */
#include "Launch/StandIn/StandInServices.h"

#include "Platform/OS/OS.h"

bool StartIntroLoadTimeEntertainment() {
  OSReport("Init: Loading screen started: intro\n");
  return true;
}

void EndIntroLoadTimeEntertainment(INT Frames) { OSReport("Init: Loading screen ended\n"); }
