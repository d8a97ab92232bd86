// The test clock: time-driven code is tested by setting and advancing the OS
// clock by hand. While it is in use, OSGetTime returns its value and OSSleepTicks
// advances it instead of sleeping. Times are OS ticks (OS_TIMER_CLOCK per second).
#pragma once

#include <cstdint>

// Replaces the OS clock with the test clock, starting at StartTicks.
void HostUseTestClock(int64_t StartTicks = 0);
// Goes back to the host's monotonic clock.
void HostUseRealClock();
bool HostTestClockActive();
// Sets or advances the test clock (no effect on the real clock). An advance is
// HostClockAdvance (FrameClock.h): its listeners hear of it.
void HostSetTestClock(int64_t Ticks);
void HostAdvanceTestClock(int64_t Ticks);
