// The frame loop of a life.
#pragma once

#include "Core/Foundation/CoreTypes.h"

class UEngine;

// What the frame loop drives: the engine's frame and its frames-per-second
// figure. MainLoop(UEngine*) drives the game engine through it; tests give
// their own.
class FLaunchEngine {
public:
  virtual ~FLaunchEngine() = default;
  virtual void Tick(FLOAT DeltaSeconds) = 0;
  // Told after CurrentTickRate changed.
  virtual void TickRateChanged() {}
  // Frames per second, updated by the frame loop once a second.
  FLOAT CurrentTickRate = 0.f;
};

// Runs frames until exit is requested: each frame ticks the engine with the time
// since the last one, updates the engine's frames-per-second figure once a
// second, checks the disc and holds normal gamma while the console dims the
// screen. The engine's drawing ends each frame at the video base, whose retrace
// wait (VIWaitForRetrace) paces and counts it on the host's frame clock. Host
// addition: with the host option --frames=N, exit is requested once N frames
// have run, and HostSettings().Frames is left holding the frames the run has
// left for its next life. Returns the number of frames run.
INT MainLoop(FLaunchEngine* Engine);
// The game engine's frames. The level render pass shows each drawn frame through
// the frame flip; a frame that flipped nothing ends at the video base (the
// cleared frame buffer shown, one retrace waited for).
INT MainLoop(UEngine* Engine);
// One tick of the game engine as MainLoop(UEngine*) runs it: the engine's tick,
// and the video base's frame end when it flipped nothing (the benchmarks step
// the engine's frames through it).
void TickGameEngine(UEngine* Engine, FLOAT DeltaSeconds);

// The frame's disc-error check on the drive status (FOrbDVDError::TestForError,
// which ends by serving pending reset and power requests); tests may replace it.
// After it the frame serves a pending reset or power request (MaybeShutdownOrb)
// in any case.
extern void (*GDiscErrorCheck)();
