/*
 * Holds the hand-driven clock as two atomics, a switch and a tick count, which any thread may read
 * without a lock.
 */
#include "Platform/Host/TestClock.h"

#include "Platform/Host/FrameClock.h"
#include "Platform/Host/TestClockState.h"

std::atomic<bool> GHostTestClockOn{false};
std::atomic<int64_t> GHostTestClockTicks{0};

void HostUseTestClock(int64_t StartTicks) {
  // The ticks are stored before the switch, so a reader that sees the clock on never gets an older
  // start value.
  GHostTestClockTicks.store(StartTicks);
  GHostTestClockOn.store(true);
}

void HostUseRealClock() { GHostTestClockOn.store(false); }

bool HostTestClockActive() { return GHostTestClockOn.load(); }

void HostSetTestClock(int64_t Ticks) { GHostTestClockTicks.store(Ticks); }

void HostAdvanceTestClock(int64_t Ticks) {
  // Setting the clock back tells no listener.
  if (Ticks < 0)
    GHostTestClockTicks.fetch_add(Ticks);
  else
    HostClockAdvance(Ticks);
}
