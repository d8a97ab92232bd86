// Stand-ins for the platform services a life starts and ends with, until the
// audio subsystem, the loading-screen thread and the system font exist. Each
// keeps the real call's shape and logs what it stands for; they go when those
// subsystems land.
#pragma once

#include "Core/Foundation/CoreTypes.h"

// What runs when the audio device named by the configuration (Engine.Engine
// AudioDevice) could not be made, as no package provides one yet: AI, AX and
// MIX are started as the device starts them, and play no voice. Returns false.
bool CreateAudioDeviceStandIn();
// Stops what CreateAudioDeviceStandIn started (the device's shutdown).
void DestroyAudioDeviceStandIn();

// The loading screens. The intro (logo movies) starts; no map has a loading
// sequence of its own, so StartLoadTimeEntertainment answers false for every
// name but "default".
bool StartIntroLoadTimeEntertainment();
bool StartLoadTimeEntertainment(const TCHAR* MapName, const TCHAR* Music);
void EndLoadTimeEntertainment(INT Frames);
void EndIntroLoadTimeEntertainment(INT Frames);
// The loading music of a map: none yet.
const TCHAR* LookupAudioFilename(const TCHAR* MapName);

// The plain loading text drawn when a life ends: logged instead.
void DrawExitTextStandIn(const TCHAR* Text);
