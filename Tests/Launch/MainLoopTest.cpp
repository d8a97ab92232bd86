// The frame loop under the test clock, with an engine that records what it sees.
#include "Core/Foundation/Config.h"
#include "Core/CoreInit.h"
#include "Core/Foundation/FileManagerHost.h"
#include "Platform/Host/FrameClock.h"
#include "Platform/Host/HostSettings.h"
#include "Platform/Host/TestClock.h"
#include "Launch/Buttons.h"
#include "Launch/LaunchObjects.h"
#include "Launch/MainLoop.h"
#include "Platform/OS/OS.h"
#include "Platform/PAD/KPAD.h"
#include "Platform/PAD/WPAD.h"
#include "Platform/VI/VI.h"
#include "Tests/Support/TempDir.h"
#include "GXRender/VideoBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr OSTime MS = OS_TIMER_CLOCK / 1000;

// Each tick takes the time the test gives it (the clock moves on by it) and may
// run an action of the test; exit is requested after ExitAfter ticks.
class FTestEngine : public FLaunchEngine {
public:
  std::vector<OSTime> TickTimes;  // per tick; the last one repeats
  std::function<void(INT Frame)> OnTick;
  INT ExitAfter = -1;
  INT Ticks = 0;
  std::vector<FLOAT> Deltas;

  void Tick(FLOAT DeltaSeconds) override {
    Deltas.push_back(DeltaSeconds);
    ++Ticks;
    if (OnTick) OnTick(Ticks);
    if (!TickTimes.empty()) HostAdvanceTestClock(TickTimes[std::min(size_t(Ticks), TickTimes.size()) - 1]);
    if (Ticks == ExitAfter) GIsRequestingExit = 1;
    // The frame ends with the retrace wait, as the video base's swap ends it.
    VIWaitForRetrace();
  }
};

// The frames-per-second figure after each frame, as the frame's disc check sees it.
FTestEngine* GTestEngine = nullptr;
std::vector<FLOAT> GRates;

class MainLoopTest : public testing::Test {
protected:
  void SetUp() override {
    HostSettings().Frames = -1;
    HostUseTestClock(OSSecondsToTicks(1000));
    HostResetFrameClock();
    GTestEngine = &Engine;
    GDiscErrorCheck = [] { GRates.push_back(GTestEngine->CurrentTickRate); };
  }
  FTestEngine Engine;
};

}  // namespace

TEST_F(MainLoopTest, TicksWithTheTimeSinceTheLastFrameAndEndsWhenExitIsRequested) {
  Engine.TickTimes = {20 * MS, 35 * MS, 5 * MS};
  Engine.ExitAfter = 4;
  KPADDisableDPD(0);
  EXPECT_EQ(MainLoop(&Engine), 4) << "the frames run";
  EXPECT_EQ(Engine.Ticks, 4);
  ASSERT_EQ(Engine.Deltas.size(), 4u);
  EXPECT_FLOAT_EQ(Engine.Deltas[0], 0.0f);
  EXPECT_FLOAT_EQ(Engine.Deltas[1], 0.020f);
  EXPECT_FLOAT_EQ(Engine.Deltas[2], 0.035f);
  EXPECT_NEAR(Engine.Deltas[3], 1 / 60.0, 1e-6) << "a 5 ms frame waits for the next 1/60 s tick";
  EXPECT_EQ(HostFrameCount(), 4u) << "each frame ends on the frame clock";
  EXPECT_EQ(GRates.size(), 4u) << "one disc check a frame";
  EXPECT_EQ(GIsRunning.load(), 0);
  EXPECT_TRUE(HostKPADDPDEnabled(0)) << "the first remote's pointer comes on";
}

TEST_F(MainLoopTest, TheFramesPerSecondFigureIsFirstWrittenAfterMoreThanOneSecond) {
  // Frame k starts when ticks 1 to k-1 are over: frame 29 at 0.98 s, frame 30 at
  // 1.02 s. Then 45 ms a frame: frame 53 is the first to start more than a second
  // after frame 30 (at 2.055 s), 23 frames later.
  Engine.TickTimes.assign(28, 35 * MS);
  Engine.TickTimes.push_back(40 * MS);
  Engine.TickTimes.push_back(45 * MS);
  Engine.ExitAfter = 60;
  MainLoop(&Engine);
  ASSERT_EQ(GRates.size(), 60u);
  for (size_t i = 0; i < 29; ++i) EXPECT_EQ(GRates[i], 0.0f) << "frame " << i + 1;
  EXPECT_NEAR(GRates[29], 30 / 1.02, 1e-4);  // 29.41
  EXPECT_NEAR(GRates[29], 29.41, 0.005);
  for (size_t i = 30; i < 52; ++i) EXPECT_EQ(GRates[i], GRates[29]) << "frame " << i + 1;
  EXPECT_NEAR(GRates[52], 23 / 1.035, 1e-4);
}

TEST_F(MainLoopTest, TheFrameLimitOfTheHostOptionsRequestsExit) {
  HostSettings().Frames = 3;
  MainLoop(&Engine);
  EXPECT_EQ(Engine.Ticks, 3);
  EXPECT_EQ(GIsRequestingExit.load(), 1);
  EXPECT_EQ(HostSettings().Frames, 0) << "the frames the run has left";

  FTestEngine Other;
  GTestEngine = &Other;
  GIsRequestingExit = 0;
  HostSettings().Frames = 0;
  MainLoop(&Other);
  EXPECT_EQ(Other.Ticks, 0);
}

TEST_F(MainLoopTest, AnExitRequestedBeforeTheLoopRunsNoFrame) {
  GIsRequestingExit = 1;
  MainLoop(&Engine);
  EXPECT_EQ(Engine.Ticks, 0);
}

TEST_F(MainLoopTest, AButtonEndsTheLoopAfterTheFrameAndSetsItsTarget) {
  std::atomic<INT> Reset{0}, Power{0};
  SetResetCallbackTarget(&Reset);
  SetShutdownCallbackTarget(&Power);
  Engine.OnTick = [](INT Frame) {
    if (Frame == 2) HostPressReset(SIGHUP);
  };
  OSSetResetCallback(ResetCallback);
  OSSetPowerCallback(ShutdownCallback);
  MainLoop(&Engine);
  EXPECT_EQ(Engine.Ticks, 2);
  EXPECT_EQ(Reset.load(), 1);
  EXPECT_EQ(Power.load(), 0);
  EXPECT_EQ(GOrbShouldRestart.load(), 0) << "the callback set the redirected flag only";

  GIsRequestingExit = 0;
  HostPressPower(SIGINT);
  EXPECT_EQ(GIsRequestingExit.load(), 1);
  EXPECT_EQ(Power.load(), 1);
  EXPECT_EQ(GOrbShouldShutdown.load(), 0);
}

TEST_F(MainLoopTest, ARequestedPowerOffEndsTheProcessCleanlyBetweenFrames) {
  Engine.OnTick = [](INT Frame) {
    if (Frame == 3) HostPressPower(SIGTERM);
  };
  EXPECT_EXIT(
      {
        OSSetPowerCallback(ShutdownCallback);
        MainLoop(&Engine);
        fprintf(stderr, "the loop returned\n");
        exit(3);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(MainLoopTest, AReturnToTheMenuEndsTheProcessCleanly) {
  GOrbShouldReturnToMenu = 1;
  EXPECT_EXIT(
      {
        MaybeShutdownOrb();
        exit(3);
      },
      testing::ExitedWithCode(0), "");
}

namespace {

struct FDimmingCase {
  INT Setting;
  std::vector<int> Gammas;  // applied gamma after each frame
};

class DimmingTest : public MainLoopTest, public testing::WithParamInterface<FDimmingCase> {};

}  // namespace

// Dimming count per frame: 5, 5, 0, 0, 0, 3, 3. In frame 4 something else applies
// gamma 2; the loop does not apply 10 again while the screen stays dimmed.
TEST_P(DimmingTest, NormalGammaIsHeldOnceWhileTheScreenIsDimmed) {
  GCurrentGammaSetting = GetParam().Setting;
  static std::vector<int> Gammas;  // applied gamma when each frame starts
  Engine.ExitAfter = 7;
  Engine.OnTick = [](INT Frame) {
    Gammas.push_back(HostVIGetAppliedGamma());
    HostVISetDimmingCount(Frame >= 3 && Frame <= 5 ? 0 : Frame < 3 ? 5 : 3);
    if (Frame == 4) {
      VISetGamma(2);
      VIFlush();
    }
  };
  MainLoop(&Engine);
  std::vector<int> AfterEachFrame(Gammas.begin() + 1, Gammas.end());
  AfterEachFrame.push_back(HostVIGetAppliedGamma());
  EXPECT_EQ(AfterEachFrame, GetParam().Gammas);
}

INSTANTIATE_TEST_SUITE_P(Settings, DimmingTest,
                         testing::Values(FDimmingCase{6, {-1, -1, 10, 2, 2, 6, 6}},
                                         FDimmingCase{0, {-1, -1, 10, 2, 2, 0, 0}},
                                         FDimmingCase{10, {-1, -1, -1, 2, 2, 2, 2}},
                                         FDimmingCase{12, {-1, -1, -1, 2, 2, 2, 2}}),
                         [](const testing::TestParamInfo<FDimmingCase>& I) {
                           return "Gamma" + std::to_string(I.param.Setting);
                         });

TEST(ConnectCallbackTest, AConnectedRemoteAsksForTheOthersToBeDisconnected) {
  for (int32_t Channel = 1; Channel < 4; ++Channel) WPADSetConnectCallback(Channel, ConnectCallback);
  HostWPADSignalConnect(2, 1);  // a disconnection
  EXPECT_EQ(GKickOrbRemotes.load(), 0);
  HostWPADSignalConnect(3, 0);
  EXPECT_EQ(GKickOrbRemotes.load(), 1);
}
