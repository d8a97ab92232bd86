// The video base: render modes by console settings, the frame flow on the test
// clock, and the shutdown routine as the platform modules see it.
#include "GXRender/VideoBase.h"

#include "Core/CoreInit.h"
#include "Engine/Render/FrameFlip.h"
#include "Platform/AX/AI.h"
#include "Platform/AX/AX.h"
#include "Platform/GX/GX.h"
#include "Platform/Host/FrameClock.h"
#include "Platform/Host/TestClock.h"
#include "Platform/MTX/MTX.h"
#include "Platform/OS/OS.h"
#include "Platform/PAD/PadHost.h"
#include "Platform/PAD/WPAD.h"
#include "Platform/SC/SC.h"
#include "Platform/VI/VI.h"
#include "Platform/VI/VIPresenter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <thread>

namespace {

// Clock ticks in one millisecond, so the timing cases can be written as multiples such as 15 * MS.
constexpr OSTime MS = OS_TIMER_CLOCK / 1000;

// Takes the place of the video output and counts the frames that reach it. The presenter is handed
// over as a unique_ptr and the fixture keeps no pointer to it, so the count goes out through Count
// and the last frame's size through statics. Count has to outlive the presenter.
class CountingPresenter : public VIPresenter {
public:
  explicit CountingPresenter(int* InCount) : Count(InCount) {}
  void Present(const uint8_t*, uint32_t W, uint32_t H, const uint8_t*) override {
    ++*Count;
    Width = W, Height = H;
  }
  int* Count;
  static inline uint32_t Width = 0, Height = 0;
};

// One row of console settings and the render mode expected from them: the fields from TvFormat to
// Aspect are fed in, those from Scan on are compared afterwards.
struct FModeCase {
  const char* Name;
  uint32_t TvFormat;
  uint32_t DTV;
  const char* Progressive;  // VMO_PROGRESSIVE
  const char* Aspect;       // VMO_ASPECT
  uint32_t Scan;            // of the chosen record
  uint32_t RecordFormat;
  uint16_t EfbHeight, XfbHeight, ViWidth, ViXOrigin, ViHeight, ViYOrigin;
  uint32_t MaxFrameMS;
};

// 16 lines off the top and bottom except in PAL.
const FModeCase kModes[] = {
    {"NtscProgressive", VI_NTSC, 1, "1", "4:3", VI_PROGRESSIVE, VI_NTSC, 448, 448, 686, 17, 448, 16, 16},
    {"NtscProgressiveSettingOff", VI_NTSC, 1, "0", "4:3", VI_INTERLACE, VI_NTSC, 448, 448, 640, 40, 448, 16, 16},
    {"NtscAnalogCable", VI_NTSC, 0, "1", "4:3", VI_INTERLACE, VI_NTSC, 448, 448, 640, 40, 448, 16, 16},
    {"NtscInterlacedWide", VI_NTSC, 0, "1", "16:9", VI_INTERLACE, VI_NTSC, 448, 448, 686, 17, 448, 16, 16},
    {"OtherFormatAsNtsc", VI_DEBUG, 1, "1", "4:3", VI_PROGRESSIVE, VI_NTSC, 448, 448, 686, 17, 448, 16, 16},
    {"Eurgb60Interlaced", VI_EURGB60, 0, "1", "4:3", VI_INTERLACE, VI_EURGB60, 448, 448, 640, 40, 448, 16, 16},
    {"Eurgb60InterlacedWide", VI_EURGB60, 0, "1", "16:9", VI_INTERLACE, VI_EURGB60, 448, 448, 686, 17, 448, 16, 16},
    {"Eurgb60Progressive", VI_EURGB60, 1, "1", "4:3", VI_PROGRESSIVE, VI_EURGB60, 448, 448, 686, 17, 448, 16, 16},
    {"MpalInterlaced", VI_MPAL, 0, "1", "4:3", VI_INTERLACE, VI_MPAL, 448, 448, 686, 17, 448, 16, 20},
    {"MpalProgressive", VI_MPAL, 1, "1", "4:3", VI_PROGRESSIVE, VI_MPAL, 448, 448, 686, 17, 448, 16, 20},
    {"PalKeepsItsInterlacedRecord", VI_PAL, 1, "1", "4:3", VI_INTERLACE, VI_PAL, 528, 574, 660, 30, 574, 25, 20},
};

class VideoBaseModeTest : public testing::TestWithParam<FModeCase> {
protected:
  // Environment variables belong to the whole process, so values left set here would still be in
  // force for whichever test runs next.
  void TearDown() override {
    unsetenv("VMO_PROGRESSIVE");
    unsetenv("VMO_ASPECT");
  }
};

TEST_P(VideoBaseModeTest, SettingsChooseTheRecordAndTheFrameLimit) {
  const FModeCase& C = GetParam();
  // The format, cable status and both variables must be in place before SetRenderMode, since the
  // record and the frame limit are read back straight after that one call.
  HostVISetTvFormat(C.TvFormat);
  HostVISetDTVStatus(C.DTV);
  setenv("VMO_PROGRESSIVE", C.Progressive, 1);
  setenv("VMO_ASPECT", C.Aspect, 1);
  OrbBase::SetRenderMode();
  const GXRenderModeObj& M = *OrbBase::GetRenderModeObj();
  EXPECT_EQ(&M, &gRenderModeObj);
  // Format and scan mode are checked together as the single packed value the record holds. For
  // "NtscAnalogCable" the progressive setting is "1" but the cable status is 0, so the expected
  // value is built from VI_NTSC and VI_INTERLACE.
  EXPECT_EQ(M.viTVmode, VITVMode(C.RecordFormat, C.Scan));
  EXPECT_EQ(M.fbWidth, 640);
  EXPECT_EQ(M.efbHeight, C.EfbHeight);
  EXPECT_EQ(M.xfbHeight, C.XfbHeight);
  EXPECT_EQ(M.viWidth, C.ViWidth);
  EXPECT_EQ(M.viXOrigin, C.ViXOrigin);
  EXPECT_EQ(M.viHeight, C.ViHeight);
  EXPECT_EQ(M.viYOrigin, C.ViYOrigin);
  EXPECT_EQ(gMaxFrameTimeMS, C.MaxFrameMS);
}

INSTANTIATE_TEST_SUITE_P(Modes, VideoBaseModeTest, testing::ValuesIn(kModes),
                         [](const testing::TestParamInfo<FModeCase>& I) { return std::string(I.param.Name); });

class VideoBaseFrameTest : public testing::Test {
protected:
  // The clock is switched to test time before anything reads it. The presenter is installed ahead
  // of Init so that a frame shown during start-up would be counted, which is what lets a test
  // expect Presented to be 0 afterwards.
  void SetUp() override {
    HostUseTestClock(OSSecondsToTicks(100));
    HostResetFrameClock();
    HostVISetPresenter(std::make_unique<CountingPresenter>(&Presented));
    OrbBase::Init();
  }
  // The presenter holds a pointer to this fixture's Presented, so it has to be gone before the
  // fixture is destroyed. The frame flip is dropped as well, so that a later FlipFrame does not
  // run this test's flip.
  void TearDown() override {
    RegisterFrameFlip(nullptr);
    HostVISetPresenter(nullptr);
    HostUseRealClock();
  }
  int Presented = 0;
};

TEST_F(VideoBaseFrameTest, StartUpCarvesMemoryAndLeavesTheOutputBlackUntilTheFirstSwap) {
  const uintptr_t Fifo = uintptr_t(gpDefaultFifoBuffer), Fb1 = uintptr_t(gpFrameBuffer1),
                  Fb2 = uintptr_t(gpFrameBuffer2);
  EXPECT_EQ(Fifo % 32, 0u);
  EXPECT_EQ(Fb1 % 32, 0u);
  EXPECT_EQ(Fb2 % 32, 0u);
  // The regions must lie in this order without overlapping: at least 0x100000 bytes of FIFO, the
  // first frame buffer, the second, and only then the memory still free in the arena.
  EXPECT_GE(Fb1, Fifo + 0x100000);
  // Two bytes a pixel: 640 * 448 * 2 = 573440 bytes for each buffer.
  EXPECT_EQ(gAllocatedFrameBufferSize, 640u * 448 * 2);
  EXPECT_GE(Fb2, Fb1 + gAllocatedFrameBufferSize);
  EXPECT_GE(uintptr_t(OSGetMEM1ArenaLo()), Fb2 + gAllocatedFrameBufferSize);
  // The current buffer is the one the next swap shows or leaves behind, and it alternates: buffer
  // 2 after start-up, buffer 1 after the first swap, buffer 2 again after the second.
  EXPECT_EQ(gpCurrentBuffer, gpFrameBuffer2);
  EXPECT_EQ(Presented, 0) << "blanked until the first swap";
  EXPECT_EQ(GXGetCPUFifo(), gpDefaultFifoObj);

  // The first swap unblanks; a later one leaves the blanking alone.
  OrbBase::DoneRender(true);
  EXPECT_EQ(Presented, 1);
  EXPECT_EQ(CountingPresenter::Width, 640u);
  EXPECT_EQ(CountingPresenter::Height, 448u);
  EXPECT_EQ(gpCurrentBuffer, gpFrameBuffer1);
  // Blanking by hand makes the two kinds of swap distinguishable. If the second DoneRender
  // unblanked too, Presented would reach 2; instead it stays at 1 while the buffers still change
  // places.
  VISetBlack(GX_TRUE);
  OrbBase::DoneRender(true);
  EXPECT_EQ(Presented, 1) << "a later swap turned the output on";
  EXPECT_EQ(gpCurrentBuffer, gpFrameBuffer2);
}

struct FTimingCase {
  const char* Name;
  OSTime Start;  // test clock at BeforeRender
  OSTime Frame;  // time the frame takes
  bool Wait;
  bool Retrace;  // a retrace is waited for
};

// The limit is 16 ms here; the tick arithmetic is unsigned 32-bit, so a frame
// across the wrap of the low 32 bits measures as it should.
const FTimingCase kTimings[] = {
    {"ForcedWaitAfterASlowFrame", OSSecondsToTicks(200), 100 * MS, true, true},
    {"FastFrameWaits", OSSecondsToTicks(200), 15 * MS, false, true},
    {"FrameOfExactlyTheLimitGoesOn", OSSecondsToTicks(200), 16 * MS, false, false},
    {"SlowFrameGoesOn", OSSecondsToTicks(200), 40 * MS, false, false},
    {"FastFrameAcrossTheTickWrap", (OSTime(1) << 32) - 5 * MS, 15 * MS, false, true},
    {"SlowFrameAcrossTheTickWrap", (OSTime(1) << 32) - 5 * MS, 16 * MS, false, false},
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// base beside the one VideoBaseFrameTest already has.
class VideoBaseTimingTest : public VideoBaseFrameTest, public testing::WithParamInterface<FTimingCase> {};

// In "FastFrameAcrossTheTickWrap" the frame starts 5 ms before the low 32 bits wrap and ends 10 ms
// after it. The unsigned difference is still 15 ms, below the limit of 16, so a retrace is waited
// for. One millisecond more, as in the slow case, and the wait is skipped.
TEST_P(VideoBaseTimingTest, TheRetraceWaitFollowsTheFrameTime) {
  const FTimingCase& C = GetParam();
  OrbBase::DoneRender(true);  // the first swap is out of the way
  // The clock is set before BeforeRender because the frame's time is measured from there;
  // advancing it afterwards is what gives the frame its length.
  HostSetTestClock(C.Start);
  OrbBase::BeforeRender();
  HostAdvanceTestClock(C.Frame);
  // The counters are read after the warm-up swap and compared as differences, so neither start-up
  // nor that swap affects the result.
  const uint32_t Retraces = VIGetRetraceCount();
  const uint64_t Frames = HostFrameCount();
  const int Shown = Presented;
  OrbBase::DoneRender(C.Wait);
  EXPECT_EQ(VIGetRetraceCount() - Retraces, C.Retrace ? 1u : 0u);
  // Waited for or not, the frame is presented and counted.
  EXPECT_EQ(Presented, Shown + 1);
  EXPECT_EQ(HostFrameCount(), Frames + 1);
}

INSTANTIATE_TEST_SUITE_P(Timings, VideoBaseTimingTest, testing::ValuesIn(kTimings),
                         [](const testing::TestParamInfo<FTimingCase>& I) { return std::string(I.param.Name); });

// The test registers no flip itself, so the one FlipFrame runs was put in place by OrbBase::Init
// in SetUp.
TEST_F(VideoBaseFrameTest, TheRegisteredFlipShowsTheFrameAndBeginsTheNext) {
  const uint64_t Frames = HostFrameCount();
  FlipFrame();
  EXPECT_EQ(Presented, 1);
  EXPECT_EQ(HostFrameCount(), Frames + 1);
  EXPECT_EQ(gFrameStartTime, OSGetTick()) << "BeforeRender ran after the swap";
  RegisterFrameFlip(nullptr);
  FlipFrame();
  EXPECT_EQ(Presented, 1) << "with no flip registered nothing happens";
}

TEST(VideoBaseCameraTest, TheOrthographicMatrixMapsNearToMinusOneAndFarToZero) {
  Mtx44 M;
  C_MTXOrtho(M, 0.0f, 448.0f, 0.0f, 640.0f, 2.0f, 10.0f);
  // Multiplies one matrix row by the point (X, Y, Z, 1). The view looks down negative Z, so the
  // near plane 2 is at Z = -2. The depth row works out as -Z/8 - 1.25, giving 0.25 - 1.25 = -1
  // there and 1.25 - 1.25 = 0 at Z = -10.
  auto Apply = [&](float X, float Y, float Z, int Row) { return M[Row][0] * X + M[Row][1] * Y + M[Row][2] * Z + M[Row][3]; };
  EXPECT_FLOAT_EQ(Apply(0, 0, -2, 2), -1.0f);
  EXPECT_FLOAT_EQ(Apply(0, 0, -10, 2), 0.0f);
  EXPECT_FLOAT_EQ(Apply(0, 0, 0, 0), -1.0f);
  EXPECT_FLOAT_EQ(Apply(640, 0, 0, 0), 1.0f);
  EXPECT_FLOAT_EQ(Apply(0, 0, 0, 1), 1.0f) << "the top row is y = 0";
  EXPECT_FLOAT_EQ(Apply(0, 448, 0, 1), -1.0f);
  EXPECT_FLOAT_EQ(M[3][3], 1.0f);
}

// The shutdown routine.

[[noreturn]] void ThrowExit(EHostOSExit Exit) { throw Exit; }

class MaybeShutdownOrbTest : public VideoBaseFrameTest {
protected:
  // The first swap is done here so that the output is already on: each test starts with Presented
  // at 1, and a later swap that leaves it at 1 proves the output was blanked. Audio and pads are
  // started so that silencing them can be observed.
  void SetUp() override {
    VideoBaseFrameTest::SetUp();
    OrbBase::DoneRender(true);
    AIInit(nullptr);
    AXInitSpecifyMem(AX_MAX_VOICES, nullptr);
    AXRegisterCallback(+[] {});
    HostPADStart(EHostClock::Real, nullptr);
    KPADInitDone = 1;
    // The hook throws instead of exiting, which unwinds out of MaybeShutdownOrb into Run and keeps
    // the test process alive.
    HostSetOSExitHook(ThrowExit);
  }
  void TearDown() override {
    HostSetOSExitHook(nullptr);
    AXQuit();
    VideoBaseFrameTest::TearDown();
  }
  // Runs the routine; the exit it reached, or none.
  std::optional<EHostOSExit> Run() {
    try {
      MaybeShutdownOrb();
    } catch (EHostOSExit Exit) {
      return Exit;
    }
    return std::nullopt;
  }
};

TEST_F(MaybeShutdownOrbTest, WithNoRequestItReturnsAtOnceAndChangesNothing) {
  const uint32_t Retraces = VIGetRetraceCount();
  EXPECT_FALSE(Run().has_value());
  EXPECT_EQ(VIGetRetraceCount(), Retraces);
  EXPECT_EQ(AXGetMasterVolume(), 0x8000);
  EXPECT_TRUE(HostPADCalls().empty());
}

// The worker calls the routine directly, because it is expected to end the thread there and never
// reach the assignment. The join makes the plain bool readable afterwards. The final swap raises
// Presented from 1 to 2, so the output was still on.
TEST_F(MaybeShutdownOrbTest, AThreadThatDoesNotOwnGXEndsItselfAndNothingElseHappens) {
  GOrbShouldShutdown = 1;
  bool bReturned = false;
  std::thread Worker([&] {
    MaybeShutdownOrb();
    bReturned = true;
  });
  Worker.join();
  EXPECT_FALSE(bReturned) << "the thread went on past the request";
  EXPECT_EQ(AXGetMasterVolume(), 0x8000);
  EXPECT_TRUE(HostPADCalls().empty());
  OrbBase::DoneRender(true);
  EXPECT_EQ(Presented, 2) << "the output was blanked";
}

// The flags may be set together, and the rows fix the precedence: restart beats power off, and
// power off beats the return to the menu.
struct FRequestCase {
  const char* Name;
  INT Restart, Shutdown, Menu;
  EHostOSExit Exit;
};
const FRequestCase kRequests[] = {
    {"Restart", 1, 0, 0, EHostOSExit::Restart},
    {"RestartWinsOverPowerOff", 1, 1, 0, EHostOSExit::Restart},
    {"PowerOff", 0, 1, 1, EHostOSExit::Shutdown},
    {"ReturnToMenu", 0, 0, 1, EHostOSExit::ReturnToMenu},
};

class MaybeShutdownOrbRequestTest : public MaybeShutdownOrbTest, public testing::WithParamInterface<FRequestCase> {};

TEST_P(MaybeShutdownOrbRequestTest, TheGXOwnerSilencesBlanksAndExits) {
  const FRequestCase& C = GetParam();
  GOrbShouldRestart = C.Restart;
  GOrbShouldShutdown = C.Shutdown;
  GOrbShouldReturnToMenu = C.Menu;
  const uint32_t Retraces = VIGetRetraceCount();
  const std::optional<EHostOSExit> Exit = Run();
  ASSERT_TRUE(Exit.has_value());
  EXPECT_EQ(*Exit, C.Exit);
  EXPECT_EQ(AXGetMasterVolume(), 0);
  // AXRegisterCallback returns the callback it replaces, so a null answer means the one registered
  // in SetUp had already been removed.
  EXPECT_EQ(AXRegisterCallback(nullptr), nullptr) << "the audio callback was left in place";
  const std::vector<FPadCall> Calls = HostPADCalls();
  ASSERT_EQ(Calls.size(), 1u);
  EXPECT_EQ(Calls[0].Kind, EPadCall::Motor);
  EXPECT_EQ(Calls[0].Value, int32_t(WPAD_MOTOR_STOP));
  // Exactly one retrace passes, which gives the blanking requested from VI the chance to take
  // effect before the exit.
  EXPECT_EQ(VIGetRetraceCount(), Retraces + 1);
  OrbBase::DoneRender(true);
  EXPECT_EQ(Presented, 1) << "the output is black";
}

INSTANTIATE_TEST_SUITE_P(Requests, MaybeShutdownOrbRequestTest, testing::ValuesIn(kRequests),
                         [](const testing::TestParamInfo<FRequestCase>& I) { return std::string(I.param.Name); });

}  // namespace
