// Each case runs in a child process: the watcher blocks the signals for good and
// a button without a callback ends the process.
#include "Platform/Host/InterruptLock.h"
#include "Platform/Host/SignalWatcher.h"
#include "Platform/OS/OS.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>
#include <unistd.h>

namespace {

std::atomic<int> GResets{0};
std::atomic<int> GPowers{0};
// Stays -1 until a callback has run, then holds 1 if the interrupt lock was taken during it and 0
// if not.
std::atomic<int> GLockHeld{-1};

// Probes from a second thread, because try_lock on the thread that owns a lock is undefined for a
// plain mutex and succeeds for a recursive one. A lock that was obtained is given back at once and
// reported as not held.
bool LockHeldElsewhere() {
  return !std::async(std::launch::async, [] {
            const bool Got = HostInterruptLock().try_lock();
            if (Got) HostInterruptLock().unlock();
            return Got;
          }).get();
}

void OnReset() {
  // Stored before the counter goes up: PressBySignal waits on the counters, so once it sees a
  // press the lock result is already there.
  GLockHeld = LockHeldElsewhere();
  ++GResets;
}

void OnPower() {
  GLockHeld = LockHeldElsewhere();
  ++GPowers;
}

// Watcher and callbacks must be in place before the signal is sent, or the process would end
// without printing its counts. The line goes to stderr because that is the stream EXPECT_EXIT
// matches.
[[noreturn]] void PressBySignal(int Signal) {
  HostStartSignalWatcher();
  OSSetResetCallback(OnReset);
  OSSetPowerCallback(OnPower);
  kill(getpid(), Signal);
  // The limit turns a press that never arrives into a line of zeros and a failed match instead of
  // a hang.
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (GResets + GPowers == 0 && std::chrono::steady_clock::now() < Deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  fprintf(stderr, "resets=%d powers=%d locked=%d\n", GResets.load(), GPowers.load(), GLockHeld.load());
  exit(0);
}

[[noreturn]] void SignalWithoutCallback(int Signal) {
  HostStartSignalWatcher();
  kill(getpid(), Signal);
  // Reached in full only if the signal did not end the process; the exit code 0 then fails the
  // expectation.
  std::this_thread::sleep_for(std::chrono::seconds(20));
  exit(0);
}

}  // namespace

TEST(SignalWatcherTest, SignalsPressResetAndPowerUnderTheInterruptLock) {
  struct Case {
    int Signal;
    const char* Expected;
  } Cases[] = {
      {SIGINT, "resets=0 powers=1 locked=1"},
      {SIGTERM, "resets=0 powers=1 locked=1"},
      {SIGHUP, "resets=1 powers=0 locked=1"},
  };
  for (const Case& C : Cases) EXPECT_EXIT(PressBySignal(C.Signal), testing::ExitedWithCode(0), C.Expected) << C.Signal;
}

TEST(SignalWatcherTest, ReportsReadinessOnce) {
  testing::internal::CaptureStdout();
  HostStartSignalWatcher();  // starting says nothing
  HostAnnounceSignalWatcher();
  HostAnnounceSignalWatcher();  // a second call changes nothing
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Init: Ready for reset (SIGHUP) and power (SIGINT, SIGTERM)\n");
}

TEST(SignalWatcherTest, ButtonWithoutCallbackEndsTheProcessAsTheSignalWould) {
  // SIGTERM is 15 and SIGHUP is 1, so the codes are 143 and 129, as a shell reports them.
  EXPECT_EXIT(SignalWithoutCallback(SIGTERM), testing::ExitedWithCode(128 + SIGTERM), "");
  EXPECT_EXIT(SignalWithoutCallback(SIGHUP), testing::ExitedWithCode(128 + SIGHUP), "");
}

TEST(SignalWatcherTest, InstallingACallbackReturnsThePreviousOne) {
  EXPECT_EQ(OSSetPowerCallback(OnPower), nullptr);
  EXPECT_EQ(OSSetPowerCallback(nullptr), &OnPower);
  EXPECT_EQ(OSSetResetCallback(OnReset), nullptr);
  EXPECT_EQ(OSSetResetCallback(nullptr), &OnReset);
  // Pressing a button by hand runs its callback the same way.
  OSSetResetCallback(OnReset);
  // Called on this thread with no lock taken here, so a held lock seen by OnReset was taken by the
  // press itself. The count is exactly 1 because the signal cases above raise their counters in
  // child processes.
  HostPressReset(SIGHUP);
  EXPECT_EQ(GResets.load(), 1);
  EXPECT_EQ(GLockHeld.load(), 1);
  OSSetResetCallback(nullptr);
}
