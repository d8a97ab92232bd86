// The frame loop of a life.
#pragma once

#include "Core/Foundation/CoreTypes.h"

class FLaunchEngine;

// Runs frames until exit is requested: each frame ticks the engine with the time
// since the last one, updates the engine's frames-per-second figure once a
// second, checks the disc and holds normal gamma while the console dims the
// screen. The engine's drawing ends each frame at the video base, whose retrace
// wait (VIWaitForRetrace) paces and counts it on the host's frame clock. Host
// addition: with the host option --frames=N, exit is requested once N frames
// have run.
void MainLoop(FLaunchEngine* Engine);

// The frame's disc-error check on the drive status (FRVLDVDError::TestForError,
// which ends by serving pending reset and power requests); tests may replace it.
// After it the frame serves a pending reset or power request (MaybeShutdownWii)
// in any case.
extern void (*GDiscErrorCheck)();
