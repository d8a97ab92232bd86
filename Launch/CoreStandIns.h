// Core globals and services that the frame loop needs before the core's own
// start-up exists. Stand-ins: they go when the core provides them.
#pragma once

#include "CoreTypes.h"

#include <atomic>

// The frame loop's run flag and the exit request. The exit request is also set by
// the button callbacks on the signal watcher thread, hence atomics.
extern std::atomic<INT> GIsRunning;
extern std::atomic<INT> GIsRequestingExit;

// Seconds of the OS clock (the test clock while one is in use).
DOUBLE appSeconds();
// Requests exit; the argument is not used.
void appRequestExit(INT Unused);
