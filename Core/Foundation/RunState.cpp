/*
 * Defines the run-state flags, whose constant initialisers take effect before any dynamic
 * initialisation.
 */
#include "Core/Foundation/RunState.h"

UBOOL GIsStarted = 0;
std::atomic<INT> GIsRunning{0};
std::atomic<INT> GIsRequestingExit{0};
UBOOL GIsScriptable = 0;
UBOOL GIsClient = 1;
UBOOL GIsServer = 1;
UBOOL GIsBenchmarking = 0;
UBOOL GIsSlowTask = 0;
