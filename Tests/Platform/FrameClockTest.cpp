// The frame clock: frame counter, pacing by clock mode, virtual advances and
// their listeners. Every case runs on the test clock; nothing waits for real time.
#include "Platform/Host/FrameClock.h"

#include "Platform/Host/HostSettings.h"
#include "Platform/Host/TestClock.h"
#include "Platform/OS/OS.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

struct FAdvance {
  OSTime From, To;
  std::thread::id Thread;
};

// Ctx is the fixture's Advances vector. The same function and Ctx pair is passed again to take the
// listener off.
void Record(OSTime From, OSTime To, void* Ctx) {
  static_cast<std::vector<FAdvance>*>(Ctx)->push_back({From, To, std::this_thread::get_id()});
}

class FrameClockTest : public testing::Test {
protected:
  void SetUp() override {
    HostResetSettings();
    HostResetFrameClock();
  }
  // The listener points into this fixture, so it must be gone before Advances is destroyed. The
  // removal also runs for tests that never added one.
  void TearDown() override {
    HostClockRemoveAdvanceListener(Record, &Advances);
    HostUseRealClock();
    HostResetSettings();
  }
  std::vector<FAdvance> Advances;
};

}  // namespace

TEST_F(FrameClockTest, ClockOptionAndEnvironment) {
  EXPECT_EQ(HostClockMode(), EHostClock::Real) << "real by default";
  struct FCase {
    const char* Arg;
    bool Good;
    EHostClock Mode;
  };
  for (const FCase& C : {FCase{"--clock=virtual", true, EHostClock::Virtual}, FCase{"--clock=real", true, EHostClock::Real},
                         FCase{"--clock=fast", false, EHostClock::Real}, FCase{"--clock=", false, EHostClock::Real}}) {
    // Each case starts from the defaults, so a rejected value is seen to leave the mode at Real
    // rather than at what an earlier case chose.
    HostResetSettings();
    char A0[] = "vmo";
    std::string A1 = C.Arg;
    char* Argv[] = {A0, A1.data(), nullptr};
    int Argc = 2;
    EXPECT_EQ(HostParseOptions(Argc, Argv), C.Good) << C.Arg;
    EXPECT_EQ(HostClockMode(), C.Mode) << C.Arg;
  }
  // The variable is set before the settings are reset and removed before TearDown resets them
  // again, so later tests do not inherit the virtual clock.
  setenv("VMO_CLOCK", "virtual", 1);
  HostResetSettings();
  EXPECT_EQ(HostClockMode(), EHostClock::Virtual);
  unsetenv("VMO_CLOCK");
}

TEST_F(FrameClockTest, VirtualFramesAdvanceTheClockByExactlyOneSixtiethEach) {
  // The mode has to be chosen before HostStartClock, which then puts the test clock in use,
  // starting at 0.
  HostSettings().Clock = EHostClock::Virtual;
  HostStartClock();
  ASSERT_TRUE(HostTestClockActive());
  EXPECT_EQ(OSGetTime(), 0);
  for (int i = 0; i < 600; ++i) HostFrameEnd();
  EXPECT_EQ(HostFrameCount(), 600u);
  // 600 frames of 1/60 second are 10 seconds. The comparison is exact, so even one tick of
  // rounding per frame would fail it.
  EXPECT_EQ(OSGetTime(), OSSecondsToTicks(10));
  EXPECT_EQ(HostClockElapsed(), OSSecondsToTicks(10));
  OSSleepTicks(OSMillisecondsToTicks(250));
  EXPECT_EQ(HostClockElapsed(), OSSecondsToTicks(10) + OSMillisecondsToTicks(250)) << "a sleep advances it";
  EXPECT_EQ(HostFrameCount(), 600u) << "a sleep counts no frame";
}

TEST_F(FrameClockTest, RealFramesWaitForTheNextTick) {
  // On the test clock a wait shows as the clock's advance.
  HostUseTestClock(OSSecondsToTicks(100));
  const OSTime T0 = OSGetTime();
  HostFramePace();  // the first frame end starts the ticks
  EXPECT_EQ(OSGetTime(), T0);
  // The next tick is one frame after T0. With 5 ms already gone, the wait covers only the rest of
  // the frame.
  HostAdvanceTestClock(OSMillisecondsToTicks(5));
  HostFramePace();  // a short frame waits for its tick
  EXPECT_EQ(OSGetTime(), T0 + HOST_FRAME_TICKS);
  HostAdvanceTestClock(HOST_FRAME_TICKS + OSMillisecondsToTicks(1));
  HostFramePace();  // late by less than a frame: no wait, the ticks stay
  EXPECT_EQ(OSGetTime(), T0 + 2 * HOST_FRAME_TICKS + OSMillisecondsToTicks(1));
  // The tick grid still counts from T0, so this wait is 1 ms shorter than a frame and makes up for
  // the late one.
  HostFramePace();
  EXPECT_EQ(OSGetTime(), T0 + 3 * HOST_FRAME_TICKS);
  HostAdvanceTestClock(OSSecondsToTicks(1));
  HostFramePace();  // late by much: the ticks start anew
  HostFramePace();
  // The first call after the long delay returned at once at T0 + 3 frames + 1 s and made that the
  // new start; the second waited one full frame from there.
  EXPECT_EQ(OSGetTime(), T0 + 4 * HOST_FRAME_TICKS + OSSecondsToTicks(1));
  EXPECT_EQ(HostFrameCount(), 0u) << "pacing counts no frame";
  HostFrameCountAdvance();
  EXPECT_EQ(HostFrameCount(), 1u);
}

TEST_F(FrameClockTest, ListenersHearEveryAdvanceOnTheAdvancingThread) {
  HostSettings().Clock = EHostClock::Virtual;
  HostStartClock();
  HostClockAddAdvanceListener(Record, &Advances);
  HostFrameEnd();
  OSSleepTicks(100);
  std::thread::id Other;
  // The join comes before Advances is read, as the vector has no lock of its own and this thread's
  // sleep appends to it.
  std::thread([&] {
    Other = std::this_thread::get_id();
    OSSleepTicks(7);
  }).join();
  HostClockAdvance(0);  // nothing to advance: no call
  ASSERT_EQ(Advances.size(), 3u);
  EXPECT_EQ(Advances[0].From, 0);
  EXPECT_EQ(Advances[0].To, HOST_FRAME_TICKS);
  EXPECT_EQ(Advances[1].From, HOST_FRAME_TICKS);
  EXPECT_EQ(Advances[1].To, HOST_FRAME_TICKS + 100);
  // The sleeps of both threads add up on one shared clock: 100 + 7 ticks after the first frame.
  EXPECT_EQ(Advances[2].To, HOST_FRAME_TICKS + 107);
  EXPECT_EQ(Advances[0].Thread, std::this_thread::get_id());
  EXPECT_EQ(Advances[2].Thread, Other);
  HostClockRemoveAdvanceListener(Record, &Advances);
  HostFrameEnd();
  EXPECT_EQ(Advances.size(), 3u);
}

TEST_F(FrameClockTest, AdvancingTheRealClockDoesNothing) {
  HostUseRealClock();
  // The listener is registered, so an empty list means that the advance was ignored, not that
  // nobody was listening.
  HostClockAddAdvanceListener(Record, &Advances);
  HostClockAdvance(OSSecondsToTicks(3600));
  EXPECT_TRUE(Advances.empty());
}
