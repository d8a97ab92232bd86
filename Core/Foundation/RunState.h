// The run-state flags of an engine life: what stage the life is in and which
// roles it plays. Start-up, the frame loop, the button callbacks and the
// subsystems whose behaviour depends on them read these.
#pragma once

#include "Core/Foundation/CoreTypes.h"

#include <atomic>

// True for the whole of an engine life; until it is set, no file is consulted.
extern UBOOL GIsStarted;
// The frame loop's run flag and the exit request. The exit request is also set
// by the button callbacks on the signal watcher thread, hence atomics.
extern std::atomic<INT> GIsRunning;
extern std::atomic<INT> GIsRequestingExit;
// Set once the engine is up: script events are dropped while it is clear.
extern UBOOL GIsScriptable;
// Roles: the game runs as client and server. GIsClient is set by the engine
// (YesNof asks only then).
extern UBOOL GIsClient;
extern UBOOL GIsServer;
// Benchmarking is off.
extern UBOOL GIsBenchmarking;
// True while at least one slow task is open.
extern UBOOL GIsSlowTask;
