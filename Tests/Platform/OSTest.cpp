/*
 * Checks the OS layer's clock, interrupt, thread, report, fatal-error and cache calls against
 * their visible effects. The clock source, the interrupt lock and the fatal hook are shared by the
 * whole process, so a test that changes one puts it back before it ends. Calls that would end the
 * process run in a child or are left through an exception.
 */
#include "Platform/Host/InterruptLock.h"
#include "Platform/Host/TestClock.h"
#include "Platform/OS/OS.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

// Asks from a second thread because the lock is recursive: try_lock on the thread that already
// holds it would succeed and prove nothing. A successful probe unlocks again, so the lock is left
// as it was found.
bool LockFreeForOtherThread() {
  return std::async(std::launch::async, [] {
           const bool Got = HostInterruptLock().try_lock();
           if (Got) HostInterruptLock().unlock();
           return Got;
         })
      .get();
}

}  // namespace

// One microsecond is 60.75 ticks, so 4 microseconds are exactly 243 ticks and convert back without
// loss, while 50 give a fraction that is dropped.
TEST(OSClockTest, TicksRunAtAQuarterOfTheBusClock) {
  EXPECT_EQ(OS_TIMER_CLOCK, 60750000u);
  EXPECT_EQ(OSSecondsToTicks(2), 121500000);
  EXPECT_EQ(OSMillisecondsToTicks(3), 182250);
  EXPECT_EQ(OSMicrosecondsToTicks(50), 3037);  // 3037.5 ticks, cut
  EXPECT_EQ(OSMicrosecondsToTicks(4), 243);
  EXPECT_EQ(OSTicksToMicroseconds(243), 4);
  EXPECT_EQ(OSTicksToMilliseconds(OSSecondsToTicks(7)), 7000);
}

TEST(OSClockTest, RealClockIsMonotonicAtTheTickRate) {
  ASSERT_FALSE(HostTestClockActive());
  // Busy-wait 20 ms of the host's steady clock and compare the tick count with it.
  // A busy machine can preempt the test between reading the two clocks, so the
  // rate is measured a few times and one close measure is enough.
  double Best = 1e30;
  // Stops at the first attempt within 10%; for 20 ms that is about 121500 ticks off an expected
  // 1215000.
  for (int Attempt = 0; Attempt < 5 && Best > 0.1; Attempt++) {
    const OSTime T0 = OSGetTime();
    const auto C0 = std::chrono::steady_clock::now();
    OSTime Last = T0;
    std::chrono::steady_clock::time_point C1;
    do {
      const OSTime Now = OSGetTime();
      // Equal readings are allowed, as two calls can fall within the same tick.
      ASSERT_GE(Now, Last);
      Last = Now;
      C1 = std::chrono::steady_clock::now();
    } while (C1 - C0 < std::chrono::milliseconds(20));
    // T0 is read before C0 and T1 after C1, so the tick interval encloses the steady-clock one.
    const OSTime T1 = OSGetTime();
    const double Seconds = std::chrono::duration<double>(C1 - C0).count();
    const double Expected = Seconds * OS_TIMER_CLOCK;
    Best = std::min(Best, std::abs(double(T1 - T0) - Expected) / Expected);
  }
  EXPECT_LE(Best, 0.1);
}

TEST(OSClockTest, TestClockIsSetAndAdvancedByHand) {
  HostUseTestClock(1000);
  EXPECT_TRUE(HostTestClockActive());
  EXPECT_EQ(OSGetTime(), 1000);
  EXPECT_EQ(OSGetTime(), 1000);  // does not move by itself
  HostAdvanceTestClock(OSSecondsToTicks(2));
  EXPECT_EQ(OSGetTime(), 1000 + OSSecondsToTicks(2));
  HostSetTestClock(5);
  EXPECT_EQ(OSGetTime(), 5);
  HostUseRealClock();
  EXPECT_FALSE(HostTestClockActive());
  EXPECT_GT(OSGetTime(), 5);
}

// An hour is 218700000000 ticks, more than 32 bits hold, so this also covers wide tick counts. The
// steady clock at the end shows that no real waiting took place.
TEST(OSClockTest, SleepUnderTheTestClockAdvancesItAndReturnsAtOnce) {
  HostUseTestClock(0);
  const auto C0 = std::chrono::steady_clock::now();
  OSSleepTicks(OSSecondsToTicks(3600));
  EXPECT_EQ(OSGetTime(), OSSecondsToTicks(3600));
  // Another thread's sleep advances the same clock.
  std::thread([] { OSSleepTicks(OSMillisecondsToTicks(50)); }).join();
  EXPECT_EQ(OSGetTime(), OSSecondsToTicks(3600) + OSMillisecondsToTicks(50));
  OSSleepTicks(-10);  // a negative sleep does nothing
  EXPECT_EQ(OSGetTime(), OSSecondsToTicks(3600) + OSMillisecondsToTicks(50));
  EXPECT_LT(std::chrono::steady_clock::now() - C0, std::chrono::seconds(5));
  HostUseRealClock();
}

// OSDisableInterrupts returns the previous state: 1 if interrupts were enabled, 0 if already
// disabled. Restoring the inner 0 keeps the lock held, and only the outer 1 frees it, so each
// restore must be given the value from its own disable.
TEST(OSInterruptTest, DisablingTakesTheProcessWideLockRecursively) {
  ASSERT_TRUE(LockFreeForOtherThread());
  const int Outer = OSDisableInterrupts();
  EXPECT_EQ(Outer, 1);
  EXPECT_FALSE(LockFreeForOtherThread());
  const int Inner = OSDisableInterrupts();
  EXPECT_EQ(Inner, 0);
  OSRestoreInterrupts(Inner);
  EXPECT_FALSE(LockFreeForOtherThread());
  OSRestoreInterrupts(Outer);
  EXPECT_TRUE(LockFreeForOtherThread());
  // A restore without a disable must not release a lock this thread does not hold.
  OSRestoreInterrupts(1);
  EXPECT_TRUE(LockFreeForOtherThread());
  EXPECT_EQ(OSDisableInterrupts(), 1);
  OSRestoreInterrupts(1);
}

TEST(OSThreadTest, CurrentThreadIsStablePerThreadAndDistinctBetweenThreads) {
  OSThread* Main = OSGetCurrentThread();
  ASSERT_NE(Main, nullptr);
  EXPECT_EQ(OSGetCurrentThread(), Main);
  OSThread* Other = nullptr;
  std::thread([&Other, Main] {
    Other = OSGetCurrentThread();
    EXPECT_NE(Other, Main);
  }).join();
  // Read only after join, so the other thread's write to Other is complete.
  EXPECT_NE(Other, nullptr);
}

TEST(OSReportTest, WritesToStandardOutput) {
  testing::internal::CaptureStdout();
  OSReport("Log: %s %d\n", "value", 42);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Log: value 42\n");
}

TEST(OSFatalTest, PrintsAndExitsNonZero) {
  EXPECT_EXIT(OSFatal({0, 0, 128, 0}, {255, 255, 255, 0}, "Disc unreadable"), testing::ExitedWithCode(1),
              "Disc unreadable");
}

// The hook throws, which leaves OSFatal before it can end the process; FAIL is reached only if
// OSFatal returns normally.
TEST(OSFatalTest, HookSeesTheMessageFirst) {
  HostFatalHook Previous = HostSetFatalHook([](const char* Message) { throw std::runtime_error(Message); });
  try {
    OSFatal({0, 0, 0, 0}, {0, 0, 0, 0}, "hooked");
    FAIL() << "OSFatal returned";
  } catch (const std::runtime_error& E) {
    EXPECT_STREQ(E.what(), "hooked");
  }
  HostSetFatalHook(Previous);
}

// Offset 3 plus 61 bytes ends at 64, so bytes 3 to 63 become zero and both neighbours, 2 and 64,
// must keep 0xAB.
TEST(OSCacheTest, ZeroRangeZeroesExactlyTheRange) {
  unsigned char Bytes[100];
  memset(Bytes, 0xAB, sizeof(Bytes));
  DCZeroRange(Bytes + 3, 61);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(Bytes[i], (i >= 3 && i < 64) ? 0 : 0xAB) << i;
  DCFlushRange(Bytes, 100);
  DCInvalidateRange(Bytes, 100);
  EXPECT_EQ(Bytes[0], 0xAB);
}

// With 32-byte blocks, {3, 100} covers a partial head, the whole blocks from 32 to 95 and a tail
// up to 102. {0, 64} is whole blocks only, {5, 10} stays inside one block, {40, 0} must change
// nothing, and {31, 2} crosses a boundary without filling a block.
TEST(OSCacheTest, MemZeroZeroesExactlyItsBytesAroundWholeBlocks) {
  alignas(32) unsigned char Bytes[160];
  struct Case {
    int From, Count;
  } Cases[] = {{3, 100}, {0, 64}, {5, 10}, {40, 0}, {31, 2}};
  for (const Case& C : Cases) {
    // Refilled for each case, so zeros left by the previous one can't hide a missed byte.
    memset(Bytes, 0xAB, sizeof(Bytes));
    DCMemZero(Bytes + C.From, uint32_t(C.Count));
    for (int i = 0; i < 160; ++i)
      EXPECT_EQ(Bytes[i], (i >= C.From && i < C.From + C.Count) ? 0 : 0xAB) << C.From << " " << C.Count << " " << i;
  }
}
