#include "Launch/StandIn/StandInServices.h"

#include "Core/Foundation/CharUtils.h"
#include "Core/Foundation/Config.h"
#include "Platform/AX/AI.h"
#include "Platform/AX/AX.h"
#include "Platform/AX/MIX.h"
#include "Platform/OS/OS.h"

bool CreateAudioDeviceStandIn() {
  TCHAR Device[256] = "";
  if (!GConfig || !GConfig->GetString("Engine.Engine", "AudioDevice", Device, sizeof(Device)))
    appStrcpy(Device, "(none configured)");
  // The sound libraries start as the device would start them: the output runs
  // and the frames are mixed, with no voice playing.
  AIInit(nullptr);
  AXInitSpecifyMem(AX_MAX_VOICES, nullptr);
  MIXInitSpecifyMem(nullptr);
  OSReport("Init: Audio device %s: stand-in, AX and MIX started without voices\n", Device);
  return false;
}

void DestroyAudioDeviceStandIn() {
  if (!AXIsInit()) return;
  MIXQuit();
  AXQuit();
  AIReset();
  OSReport("Exit: AX and MIX stopped\n");
}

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

const TCHAR* LookupAudioFilename(const TCHAR* MapName) { return ""; }

void DrawExitTextStandIn(const TCHAR* Text) { OSReport("Exit: Loading text: %s\n", Text); }
