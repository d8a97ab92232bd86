/*
 * Paces and counts frames in one of three ways. A thread marked as pacing on real time sleeps on
 * its own steady clock and leaves the shared counter alone; otherwise the clock mode decides
 * between advancing the test clock and sleeping until the next due time. Virtual advances pass
 * through HostClockAdvance, which moves the shared tick count and then calls the registered
 * listeners under one lock. HostFrameEnd paces before it counts, so during the wait or the
 * listeners' calls the counter still shows the frames ended before.
 */
#include "Platform/Host/FrameClock.h"

#include "Platform/Host/HostSettings.h"
#include "Platform/Host/TestClock.h"
#include "Platform/Host/TestClockState.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <mutex>
#include <utility>
#include <vector>

namespace {

std::atomic<uint64_t> GFrameCount{0};
std::atomic<bool> GClockStarted{false};
std::atomic<OSTime> GClockStart{0};
// The OS time the next frame is due under Real; 0 until the first frame end.
OSTime GNextFrameTime = 0;

typedef void (*FAdvanceFn)(OSTime, OSTime, void*);

struct FAdvanceListeners {
  std::recursive_mutex Lock;  // serialises advances; listeners may advance again
  std::vector<std::pair<FAdvanceFn, void*>> List;
};

FAdvanceListeners& Listeners() {
  static FAdvanceListeners L;
  return L;
}

// The real-time pace of a thread that draws beside the main loop.
thread_local bool GPacesOnRealTime = false;
thread_local std::chrono::steady_clock::time_point GNextRealFrame{};

}  // namespace

bool HostSetThreadPacesOnRealTime(bool On) {
  const bool Was = GPacesOnRealTime;
  GPacesOnRealTime = On;
  // A zero time point means that no frame is due yet. Turning the flag on twice keeps the running
  // pace.
  if (On && !Was) GNextRealFrame = {};
  return Was;
}

bool HostThreadPacesOnRealTime() { return GPacesOnRealTime; }

void HostSleepRealTicks(OSTime Ticks) {
  if (Ticks > 0) std::this_thread::sleep_for(std::chrono::microseconds(OSTicksToMicroseconds(Ticks)));
}

EHostClock HostClockMode() { return HostSettings().Clock; }

void HostStartClock() {
  // The test clock has to be in place before the start time is read on the next line, so that
  // start and later readings come from the same clock.
  if (HostClockMode() == EHostClock::Virtual) HostUseTestClock(0);
  GClockStart.store(OSGetTime());
  GClockStarted.store(true);
}

OSTime HostClockElapsed() {
  // The exchange hands the old flag to one caller only, so a single late caller sets the start.
  if (!GClockStarted.exchange(true)) GClockStart.store(OSGetTime());
  return OSGetTime() - GClockStart.load();
}

uint64_t HostFrameCount() { return GFrameCount.load(); }

void HostFrameCountAdvance() {
  if (!GPacesOnRealTime) GFrameCount.fetch_add(1);
}

void HostFramePace() {
  if (GPacesOnRealTime) {
    using namespace std::chrono;
    constexpr auto Frame = duration_cast<steady_clock::duration>(microseconds(16667));
    const steady_clock::time_point Now = steady_clock::now();
    // Small delays keep the old rhythm, larger ones drop it, so missed frames are not made up in a
    // burst. With a frame due at 100 ms, arriving at 110 ms makes the next due at about 116.7 ms,
    // but arriving at 120 ms makes it about 136.7 ms.
    if (GNextRealFrame == steady_clock::time_point{} || Now > GNextRealFrame + Frame) GNextRealFrame = Now;
    if (Now < GNextRealFrame) std::this_thread::sleep_until(GNextRealFrame);
    GNextRealFrame += Frame;
    return;
  }
  if (HostClockMode() == EHostClock::Virtual) {
    HostClockAdvance(HOST_FRAME_TICKS);
    return;
  }
  const OSTime Now = OSGetTime();
  // Late by more than a frame, or the clock was set back: the ticks start anew.
  if (GNextFrameTime == 0 || Now > GNextFrameTime + HOST_FRAME_TICKS || Now + HOST_FRAME_TICKS < GNextFrameTime)
    GNextFrameTime = Now;
  if (Now < GNextFrameTime) OSSleepTicks(GNextFrameTime - Now);
  // Counted from the due time, not from the moment of waking, so that small oversleeps do not add
  // up.
  GNextFrameTime += HOST_FRAME_TICKS;
}

void HostFrameEnd() {
  HostFramePace();
  HostFrameCountAdvance();
}

void HostClockAdvance(OSTime Ticks) {
  if (Ticks <= 0 || !GHostTestClockOn.load()) return;
  FAdvanceListeners& L = Listeners();
  std::lock_guard<std::recursive_mutex> Guard(L.Lock);
  const OSTime From = GHostTestClockTicks.fetch_add(Ticks);
  const OSTime To = From + Ticks;
  // A copy: a listener may add or remove listeners.
  const std::vector<std::pair<FAdvanceFn, void*>> Calls = L.List;
  // Listeners added or removed during these calls count from the next advance, a nested one
  // included.
  for (const auto& C : Calls) C.first(From, To, C.second);
}

void HostClockAddAdvanceListener(FAdvanceFn Fn, void* Ctx) {
  FAdvanceListeners& L = Listeners();
  std::lock_guard<std::recursive_mutex> Guard(L.Lock);
  L.List.emplace_back(Fn, Ctx);
}

void HostClockRemoveAdvanceListener(FAdvanceFn Fn, void* Ctx) {
  FAdvanceListeners& L = Listeners();
  std::lock_guard<std::recursive_mutex> Guard(L.Lock);
  L.List.erase(std::remove(L.List.begin(), L.List.end(), std::make_pair(Fn, Ctx)), L.List.end());
}

void HostResetFrameClock() {
  GFrameCount.store(0);
  GNextFrameTime = 0;
}
