#include "Launch/StandIn/StandInServices.h"

#include "Core/Foundation/CharUtils.h"
#include "Core/Foundation/Config.h"
#include "Platform/OS/OS.h"

bool StartIntroLoadTimeEntertainment() {
  OSReport("Init: Loading screen started: intro\n");
  return true;
}

bool StartLoadTimeEntertainment(const TCHAR* MapName, const TCHAR* Music) {
  if (appStricmp(MapName, "default") != 0) return false;
  OSReport("Init: Loading screen started: %s\n", MapName);
  return true;
}

void EndLoadTimeEntertainment(INT Frames) { OSReport("Init: Loading screen ended\n"); }

void EndIntroLoadTimeEntertainment(INT Frames) { OSReport("Init: Loading screen ended\n"); }

