/*
 * Exit requests only ever set the flag here; nothing resets it.
 */
#include "CoreStandIns.h"

#include "OS/OS.h"

std::atomic<INT> GIsRunning{0};
std::atomic<INT> GIsRequestingExit{0};

DOUBLE appSeconds() { return DOUBLE(OSGetTime()) / DOUBLE(OS_TIMER_CLOCK); }

void appRequestExit(INT) { GIsRequestingExit = 1; }
