// The loading-screen thread: the closing fade after the end call, the end call
// without a start, Home and other buttons during a level load, the skip delay,
// the end of a sequence that stops by itself, and the host rules (the thread's
// frames move neither the virtual clock nor the frame counter; GX comes back
// from a thread that ends owning it).
#include "OrbDrv/OrbLoadingThread.h"

#include "OrbDrv/OrbBanIcon.h"
#include "OrbDrv/OrbDVDError.h"
#include "OrbDrv/OrbLoadingSequence.h"
#include "Platform/GX/GX.h"
#include "Platform/Host/FrameClock.h"
#include "Platform/PAD/KPAD.h"
#include "Platform/PAD/PadHost.h"
#include "Platform/PAD/WPAD.h"
#include "Platform/VI/VI.h"
#include "Tests/OrbDrv/OrbScreenFixture.h"
#include "Tools/ScreenMedia/LoadingSequenceFile.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Every frame the loading screen drew: its number and fade.
std::mutex GDrawnLock;
std::vector<std::pair<DWORD, FLOAT>> GDrawn;
std::atomic<INT> GPadFrames{0};
DWORD GHeld = 0;
INT GHeldFrom = 0;

std::vector<std::pair<DWORD, FLOAT>> Drawn() {
  std::lock_guard<std::mutex> Guard(GDrawnLock);
  return GDrawn;
}

}  // namespace

class OrbLoadingThreadTest : public OrbScreenTest {
protected:
  void SetUp() override {
    OrbScreenTest::SetUp();
    GDrawn.clear();
    GPadFrames = 0;
    GHeld = 0, GHeldFrom = 0;
    GLoadingScreenFrameHook = [](DWORD Frame, FLOAT Fade) {
      std::lock_guard<std::mutex> Guard(GDrawnLock);
      GDrawn.emplace_back(Frame, Fade);
    };
    // Each frame end makes the next frame's samples; buttons GHeld from frame GHeldFrom.
    GOrbSystemScreenFrameEnd = [] {
      const INT N = ++GPadFrames;
      FRemoteInput In;
      if (N >= GHeldFrom) In.Held = GHeld;
      HostWPADSetInput(0, In, N / 60.0);
      HostPADFrameEnd(uint32_t(N));
    };
    HostPADStart(EHostClock::Virtual, nullptr);
    KPADInit();
    HostWPADConnect(0, 0);
    FOrbHomeMenuBanIcon::GetBanIconInstance()->bActive = 0;
    WriteDiscFile("Media/Level_EN.lte", WriteLteFile(SmallLoadingSequence(1.0f, 600)));
  }
  void TearDown() override {
    GLoadingScreenFrameHook = nullptr;
    GOrbSystemScreenFrameEnd = nullptr;
    FOrbHomeMenuBanIcon::GetBanIconInstance()->bActive = 0;
    OrbScreenTest::TearDown();
  }
  // Plays a sequence on this thread (the GX owner) as the thread would.
  static std::vector<std::pair<DWORD, FLOAT>> Play(FVmoLoadingSequence& Seq) {
    Seq.ThreadActive = 1;
    PlayLoadingSequence(Seq);
    Seq.ThreadActive = 0;
    return Drawn();
  }
};

TEST_F(OrbLoadingThreadTest, TheEndCallWaitsForTheFrameInProgressAndSixteenFadeFrames) {
  const OSTime ClockBefore = OSGetTime();
  const uint64_t FramesBefore = HostFrameCount();
  const size_t PresentedBefore = Frames.size();
  ASSERT_NE(StartLoadTimeEntertainment("Level", nullptr), 0);
  EXPECT_EQ(GIsLTERunning, 1);
  EXPECT_NE(ThreadStack, nullptr);
  EXPECT_EQ(OSCheckActiveThreads(), 2);
  // A few frames at the thread's own pace.
  for (int i = 0; i < 400 && Drawn().size() < 5; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_GE(Drawn().size(), 5u);
  EXPECT_NE(GXGetCurrentGXThread(), OSGetCurrentThread()) << "the thread owns GX";

  EndLoadTimeEntertainment(15);
  const std::vector<std::pair<DWORD, FLOAT>> D = Drawn();
  ASSERT_GE(D.size(), 17u);
  for (size_t i = 0; i < D.size(); ++i) EXPECT_EQ(D[i].first, DWORD(i)) << "frames run on";
  // Every frame before the fade at full strength, then exactly 16 fading ones.
  const size_t FadeStart = D.size() - 16;
  for (size_t i = 0; i < FadeStart; ++i) EXPECT_EQ(D[i].second, 1.0f) << "frame " << i;
  for (size_t i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(D[FadeStart + i].second, 1.0f - FLOAT(i) / 15.0f) << i;
  EXPECT_EQ(D.back().second, 0.0f);
  // All drawn before the end call returned; memory, GX and the thread are back.
  EXPECT_EQ(Frames.size() - PresentedBefore, D.size());
  EXPECT_EQ(GIsLTERunning, 0);
  EXPECT_EQ(ThreadStack, nullptr);
  EXPECT_EQ(GXGetCurrentGXThread(), OSGetCurrentThread());
  for (int i = 0; i < 400 && OSCheckActiveThreads() != 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(OSCheckActiveThreads(), 1);
  // Host: the thread's frames and the wait for them moved neither clock nor count.
  EXPECT_EQ(OSGetTime(), ClockBefore);
  EXPECT_EQ(HostFrameCount(), FramesBefore);
}

TEST_F(OrbLoadingThreadTest, WithoutAStartTheEndCallTouchesNothing) {
  EXPECT_EQ(StartLoadTimeEntertainment("NoSuchMap", nullptr), 0);
  EXPECT_EQ(GIsLTERunning, 0);
  EXPECT_EQ(ThreadStack, nullptr);
  // Another thread owns GX: the end call must not take it.
  std::thread([] { GXSetCurrentGXThread(); }).join();
  OSThread* const Owner = GXGetCurrentGXThread();
  EndLoadTimeEntertainment(15);
  EXPECT_EQ(GXGetCurrentGXThread(), Owner);
  EXPECT_TRUE(Drawn().empty());
  EXPECT_TRUE(Frames.empty());
  GXSetCurrentGXThread();
}

// A thread the host cannot start: the start undoes itself and reports no thread,
// so the end call returns at once instead of waiting for a thread that never ran.
TEST_F(OrbLoadingThreadTest, AThreadThatCannotStartLeavesNothingToWaitFor) {
  HostOSFailThreadStarts(1);
  EXPECT_EQ(StartLoadTimeEntertainment("Level", nullptr), 0);
  HostOSFailThreadStarts(0);
  EXPECT_EQ(GIsLTERunning, 0);
  EXPECT_EQ(ThreadStack, nullptr);
  EXPECT_EQ(GLoadTimeEntertainment.ThreadActive, 0);
  EXPECT_EQ(OSCheckActiveThreads(), 1);
  EndLoadTimeEntertainment(15);
  EXPECT_TRUE(Drawn().empty());
  EXPECT_EQ(GXGetCurrentGXThread(), OSGetCurrentThread());
  // The next start works.
  ASSERT_NE(StartLoadTimeEntertainment("Level", nullptr), 0);
  EndLoadTimeEntertainment(0);
  EXPECT_FALSE(Drawn().empty());
}

TEST_F(OrbLoadingThreadTest, HomeShowsTheBanIconAndNoButtonEndsALevelsSequence) {
  FVmoLoadingSequence Seq;
  ASSERT_EQ(Seq.Start("Level", nullptr), 1);
  GHeld = WPAD_BUTTON_A | WPAD_BUTTON_B | WPAD_BUTTON_1 | WPAD_BUTTON_2, GHeldFrom = 1;
  // The level's sequence runs on past 5 seconds of held buttons; only the end
  // call stops it (here from the frame hook at frame 340). Home from frame 320.
  static FVmoLoadingSequence* GSeq;
  GSeq = &Seq;
  GLoadingScreenFrameHook = [](DWORD Frame, FLOAT Fade) {
    std::lock_guard<std::mutex> Guard(GDrawnLock);
    GDrawn.emplace_back(Frame, Fade);
    if (Frame == 320) GHeld = WPAD_BUTTON_HOME;
    if (Frame == 340) GSeq->Running = 0;
  };
  FOrbHomeMenuBanIcon* Icon = FOrbHomeMenuBanIcon::GetBanIconInstance();
  const std::vector<std::pair<DWORD, FLOAT>> D = Play(Seq);
  ASSERT_EQ(D.size(), 341u + 1u) << "frames 0 to 340, then one fade frame";
  EXPECT_EQ(Icon->bActive, 1) << "Home started the ban icon's fade";
  Seq.Cleanup();
}

TEST_F(OrbLoadingThreadTest, ASkippableSequenceIgnoresButtonsForTwoAndAHalfSeconds) {
  for (const auto& [Tv, LastFrame] : {std::pair<uint32_t, DWORD>{VI_NTSC, 151}, {VI_PAL, 126}}) {
    SCOPED_TRACE(Tv);
    HostVISetTvFormat(Tv);
    GDrawn.clear();
    FVmoLoadingSequence Seq;
    ASSERT_EQ(Seq.Start("Level", nullptr), 1);
    Seq.SkipOnButton = 1;
    Seq.UseBanIcon = 0;
    GHeld = WPAD_BUTTON_A, GHeldFrom = 0;
    const std::vector<std::pair<DWORD, FLOAT>> D = Play(Seq);
    // The first frame past 2.5 s with a button held stops it and is drawn; then
    // the one-frame fade.
    ASSERT_EQ(D.size(), size_t(LastFrame) + 2);
    EXPECT_EQ(D[LastFrame].second, 1.0f);
    EXPECT_EQ(D.back().second, 0.0f);
    Seq.Cleanup();
  }
  HostVISetTvFormat(VI_NTSC);
}

TEST_F(OrbLoadingThreadTest, ASequenceThatStopsAtItsEndDrawsFramesZeroToPastItsLength) {
  // s x L = 1.5 x 60 = 90.
  WriteDiscFile("Media/Short_EN.lte", WriteLteFile(SmallLoadingSequence(1.5f, 60)));
  FVmoLoadingSequence Seq;
  ASSERT_EQ(Seq.Start("Short", nullptr), 1);
  Seq.StopAtEnd = 1;
  Seq.FadeOutFrames = 3;
  const std::vector<std::pair<DWORD, FLOAT>> D = Play(Seq);
  ASSERT_EQ(D.size(), 92u + 4u);
  for (DWORD i = 0; i <= 91; ++i) EXPECT_EQ(D[i].second, 1.0f) << i;
  EXPECT_FLOAT_EQ(D[92].second, 1.0f);
  EXPECT_FLOAT_EQ(D[93].second, 2.0f / 3.0f);
  EXPECT_FLOAT_EQ(D[95].second, 0.0f);
  Seq.Cleanup();
}

// Host mend: a thread that ends owning GX hands it back to the thread that
// started GX; one that ends without it leaves the owner alone.
TEST_F(OrbLoadingThreadTest, AThreadThatEndsOwningGXHandsItBack) {
  OSThread T;
  const auto Take = [](void*) -> void* {
    GXSetCurrentGXThread();
    return nullptr;
  };
  ASSERT_EQ(OSCreateThread(&T, Take, nullptr, nullptr, 0x10000, 15, 0), 1);
  EXPECT_EQ(OSResumeThread(&T), 1);
  for (int i = 0; i < 400 && OSCheckActiveThreads() != 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(OSCheckActiveThreads(), 1);
  EXPECT_EQ(GXGetCurrentGXThread(), OSGetCurrentThread());

  // A plain host thread takes GX; a created one ending without it changes nothing.
  std::thread([] { GXSetCurrentGXThread(); }).join();
  OSThread* const Owner = GXGetCurrentGXThread();
  OSThread U;
  ASSERT_EQ(OSCreateThread(&U, [](void*) -> void* { return nullptr; }, nullptr, nullptr, 0x10000, 15,
                           OS_THREAD_ATTR_DETACH),
            1);
  OSResumeThread(&U);
  for (int i = 0; i < 400 && OSCheckActiveThreads() != 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(GXGetCurrentGXThread(), Owner);
  GXSetCurrentGXThread();
}

// The closing fade runs FadeFrames + 1 frames; a negative count is taken as 0
// (one frame at fade 0) instead of a count that never ends, so the end call
// returns.
TEST_F(OrbLoadingThreadTest, ANegativeFadeCountDrawsOneFadeFrameAndTheEndCallReturns) {
  static std::atomic<INT> GFadeFrames;
  GFadeFrames = 0;
  GLoadingScreenFrameHook = [](DWORD Frame, FLOAT Fade) {
    std::lock_guard<std::mutex> Guard(GDrawnLock);
    GDrawn.emplace_back(Frame, Fade);
    // A fade that does not end would hold the end call for ever: stop the run.
    if (Fade < 1.0f && ++GFadeFrames > 1000) {
      fprintf(stderr, "the closing fade does not end\n");
      std::abort();
    }
  };
  for (const INT Count : {-1, -15, INT_MIN}) {
    SCOPED_TRACE(Count);
    GFadeFrames = 0;
    ASSERT_NE(StartLoadTimeEntertainment("Level", nullptr), 0);
    for (int i = 0; i < 400 && Drawn().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EndLoadTimeEntertainment(Count);
    const std::vector<std::pair<DWORD, FLOAT>> D = Drawn();
    ASSERT_FALSE(D.empty());
    EXPECT_EQ(D.back().second, 0.0f);
    EXPECT_EQ(GFadeFrames.load(), 1);
    EXPECT_EQ(GIsLTERunning, 0);
    std::lock_guard<std::mutex> Guard(GDrawnLock);
    GDrawn.clear();
  }
}

// The time scale is the file's: one that makes s x L no integer (NaN, 1e30)
// saturates as the console's conversion does instead of an undefined
// conversion. 1e30 never ends by its length (its time limit ends it); NaN
// ends at once.
TEST_F(OrbLoadingThreadTest, ATimeScaleNoIntegerHoldsSaturates) {
  const struct {
    float TimeScale;
    size_t Frames;
  } Cases[] = {{1e30f, 62}, {std::numeric_limits<float>::quiet_NaN(), 1}, {-1e30f, 1}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.TimeScale);
    WriteDiscFile("Media/Odd_EN.lte", WriteLteFile(SmallLoadingSequence(C.TimeScale, 600)));
    {
      std::lock_guard<std::mutex> Guard(GDrawnLock);
      GDrawn.clear();
    }
    FVmoLoadingSequence Seq;
    ASSERT_EQ(Seq.Start("Odd", nullptr), 1);
    Seq.StopAtEnd = 1;
    Seq.MaxSeconds = 1;
    const std::vector<std::pair<DWORD, FLOAT>> D = Play(Seq);
    EXPECT_EQ(D.size(), C.Frames + 1) << "frames, then the one-frame fade";
    Seq.Cleanup();
  }
}
