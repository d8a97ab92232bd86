#include "Platform/OS/OS.h"

#include "Platform/Host/FrameClock.h"
#include "Platform/Host/TestClockState.h"

#include <cerrno>
#include <ctime>

OSTime OSGetTime() {
  if (GHostTestClockOn.load()) return GHostTestClockTicks.load();
  timespec Now;
  clock_gettime(CLOCK_MONOTONIC, &Now);
  // Nanoseconds to ticks: 60,750,000 / 1e9 = 243 / 4000.
  const __int128 Ns = __int128(Now.tv_sec) * 1000000000 + Now.tv_nsec;
  return OSTime(Ns * 243 / 4000);
}

void OSInit() {}

OSTick OSGetTick() { return OSTick(uint64_t(OSGetTime())); }

void OSSleepTicks(OSTime Ticks) {
  if (Ticks <= 0) return;
  // Under the test (virtual) clock a sleep advances the clock and returns; a
  // thread that draws beside the main loop sleeps real time (Host/FrameClock.h).
  if (GHostTestClockOn.load() && !HostThreadPacesOnRealTime()) {
    HostClockAdvance(Ticks);
    return;
  }
  const __int128 Ns = __int128(Ticks) * 4000 / 243;
  timespec Left;
  Left.tv_sec = time_t(Ns / 1000000000);
  Left.tv_nsec = decltype(Left.tv_nsec)(Ns % 1000000000);
  while (nanosleep(&Left, &Left) != 0 && errno == EINTR) {
  }
}
