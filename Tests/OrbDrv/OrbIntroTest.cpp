// The boot intro: names by aspect ratio, the sequences' settings, the whole
// intro on the loading-screen thread (hint, SideStick hint, legal screen, three
// movies) before the end call returns, a start that fails (a missing sequence,
// a damaged movie) leaving no thread, and the main thread's disc error and reset
// after an intro that finished before the end call.
#include "OrbDrv/OrbIntro.h"

#include "OrbDrv/OrbBanIcon.h"
#include "OrbDrv/OrbDVDError.h"
#include "OrbDrv/OrbLoadingThread.h"
#include "Core/CoreInit.h"
#include "Core/Foundation/DiscError.h"
#include "GXRender/VideoBase.h"
#include "Platform/DVD/DVD.h"
#include "Platform/GX/GX.h"
#include "Platform/OS/OS.h"
#include "Platform/PAD/KPAD.h"
#include "Platform/PAD/PadHost.h"
#include "Tests/OrbDrv/OrbScreenFixture.h"
#include "Tools/MovieKit/MovieEncoder.h"
#include "Tools/ScreenMedia/LoadingSequenceFile.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

std::mutex GIntroLock;
std::vector<std::pair<DWORD, FLOAT>> GIntroSequenceFrames;
std::atomic<INT> GIntroFrameEnds{0};

}  // namespace

class OrbIntroTest : public OrbScreenTest {
protected:
  void SetUp() override {
    OrbScreenTest::SetUp();
    GIntroSequenceFrames.clear();
    GIntroFrameEnds = 0;
    GLoadingScreenFrameHook = [](DWORD Frame, FLOAT Fade) {
      std::lock_guard<std::mutex> Guard(GIntroLock);
      GIntroSequenceFrames.emplace_back(Frame, Fade);
    };
    GOrbSystemScreenFrameEnd = [] {
      const INT N = ++GIntroFrameEnds;
      HostWPADSetInput(0, FRemoteInput(), N / 60.0);
      HostPADFrameEnd(uint32_t(N));
    };
    HostPADStart(EHostClock::Virtual, nullptr);
    KPADInit();
    HostWPADConnect(0, 0);
    FOrbHomeMenuBanIcon::GetBanIconInstance()->bActive = 0;
    for (const char* Name : {"OrbRemote", "OrbRemote_Widescreen", "legal", "SideStick"})
      WriteDiscFile(std::string("Media/") + Name + "_EN.lte", WriteLteFile(SmallLoadingSequence(1.0f, 4)));
    for (const char* Name : {"WexLogo", "ZulLogo", "VmoLogo"}) WriteMovie(std::string("Media/") + Name + ".flk");
  }
  void TearDown() override {
    GLoadingScreenFrameHook = nullptr;
    GOrbSystemScreenFrameEnd = nullptr;
    FOrbHomeMenuBanIcon::GetBanIconInstance()->bActive = 0;
    unsetenv("VMO_ASPECT");
    OrbScreenTest::TearDown();
  }
  void WriteMovie(const std::string& Rel) {
    FMovieDescription M;
    M.Width = 32, M.Height = 24, M.Frames = 3, M.FrameRate = 60;
    std::vector<uint8_t> Bytes;
    std::string Error;
    ASSERT_TRUE(EncodeMovieToMemory(Bytes, M, [](uint32_t, FMoviePlanes&) {}, Error)) << Error;
    WriteDiscFile(Rel, Bytes);
  }
};

TEST_F(OrbIntroTest, NamesFollowTheAspectRatio) {
  EXPECT_STREQ(FIntroLTE::RemoteHintName(), "OrbRemote");
  EXPECT_STREQ(FIntroLTE::LogoMovieName(0), "/media/WexLogo.flk");
  EXPECT_STREQ(FIntroLTE::LogoMovieName(2), "/media/VmoLogo.flk");
  setenv("VMO_ASPECT", "16:9", 1);
  EXPECT_STREQ(FIntroLTE::RemoteHintName(), "OrbRemote_Widescreen");
  EXPECT_STREQ(FIntroLTE::LogoMovieName(1), "/media/ZulLogoWide.flk");
  EXPECT_STREQ(FIntroLTE::LogoMovieName(2), "/media/VmoLogoWide.flk");
}

TEST_F(OrbIntroTest, TheSequencesSettings) {
  FIntroLTE Intro;
  EXPECT_EQ(Intro.SkipOnButton, 1);
  EXPECT_EQ(Intro.MaxSeconds, 25);
  EXPECT_EQ(Intro.FadeOutFrames, 25u);
  EXPECT_EQ(Intro.UseBanIcon, 0);
  EXPECT_EQ(Intro.LegalSequence.SkipOnButton, 0);
  EXPECT_EQ(Intro.LegalSequence.MaxSeconds, -1);
  EXPECT_EQ(Intro.LegalSequence.FadeOutFrames, 0u);
  EXPECT_EQ(Intro.SideStickSequence.MaxSeconds, 3);
  EXPECT_EQ(Intro.SideStickSequence.FadeOutFrames, 25u);
  for (FVmoLoadingSequence* S : {static_cast<FVmoLoadingSequence*>(&Intro), &Intro.LegalSequence, &Intro.SideStickSequence})
    EXPECT_EQ(S->StopAtEnd, 1);
}

TEST_F(OrbIntroTest, TheWholeIntroPlaysBeforeTheEndCallReturns) {
  ASSERT_NE(StartIntroLoadTimeEntertainment(), 0);
  EXPECT_EQ(GIsLTERunning, 1);
  ASSERT_NE(GIntroLTE, nullptr);
  EndIntroLoadTimeEntertainment(15);
  EXPECT_EQ(GIntroLTE, nullptr);
  EXPECT_EQ(GIsLTERunning, 0);
  EXPECT_EQ(ThreadStack, nullptr);
  EXPECT_EQ(GXGetCurrentGXThread(), OSGetCurrentThread());
  // Three sequences of length 4: frames 0 to 5 each, then fades of 26, 26 and 1 frames.
  std::lock_guard<std::mutex> Guard(GIntroLock);
  ASSERT_EQ(GIntroSequenceFrames.size(), 6u + 26u + 6u + 26u + 6u + 1u);
  EXPECT_EQ(GIntroSequenceFrames.back().second, 0.0f);
  // Then the movies: each shows its first frame; later ones may be skipped when
  // drawing falls behind the thread's real-time pace.
  EXPECT_GE(Frames.size(), GIntroSequenceFrames.size() + 3u);
  EXPECT_LE(Frames.size(), GIntroSequenceFrames.size() + 9u);
  for (int i = 0; i < 400 && OSCheckActiveThreads() != 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(OSCheckActiveThreads(), 1);
}

TEST_F(OrbIntroTest, AMissingSequenceOrDamagedMovieStartsNoThread) {
  WriteDiscFile("Media/ZulLogo.flk", std::vector<uint8_t>(3000, 1));
  testing::internal::CaptureStdout();
  EXPECT_EQ(StartIntroLoadTimeEntertainment(), 0);
  const std::string Out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(GIsLTERunning, 0);
  EXPECT_NE(GIntroLTE, nullptr) << "kept until the end call";
  size_t Count = 0;
  for (size_t At = Out.find("/media/ZulLogo.flk"); At != std::string::npos; At = Out.find("/media/ZulLogo.flk", At + 1))
    ++Count;
  EXPECT_EQ(Count, 1u) << Out;
  EndIntroLoadTimeEntertainment(15);
  EXPECT_EQ(GIntroLTE, nullptr);
  EXPECT_TRUE(Frames.empty());

  Disc.WriteFile("Media/legal_EN.lte", "");
  std::remove((Disc.Path() + "/Media/legal_EN.lte").c_str());
  EXPECT_EQ(StartIntroLoadTimeEntertainment(), 0);
  EndIntroLoadTimeEntertainment(15);
  EXPECT_TRUE(Frames.empty());
}

// Host mend: the intro thread, done before loading ends, has handed GX back to
// the main thread. A disc problem the main thread meets then shows its screen
// and clears, and a reset then restarts the program (with GX left to the ended
// thread the screen would wait for ever and the reset would park the main thread).
TEST_F(OrbIntroTest, AfterTheIntroADiscErrorShowsFromTheMainThreadAndAResetRestarts) {
  InstallOrbDVDError();
  ASSERT_NE(StartIntroLoadTimeEntertainment(), 0);
  ASSERT_NE(GIntroLTE, nullptr);
  for (int i = 0; i < 24000 && (GIntroLTE->IntroThreadActive || OSCheckActiveThreads() != 1); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(GIntroLTE->IntroThreadActive, 0);
  ASSERT_EQ(GIsLTERunning, 1) << "loading has not ended";
  EXPECT_EQ(GXGetCurrentGXThread(), OSGetCurrentThread());

  const size_t Before = Frames.size();
  HostDVDSetDriveStatus(DVD_STATE_NO_DISK, 10);
  FOrbDVDError().TestForError(DVDGetDriveStatus());
  EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_END);
  EXPECT_GE(Frames.size(), Before + 5) << "the no-disc screen, drawn by the main thread";

  const OSResetCallback OldReset = OSSetResetCallback([] { GOrbShouldRestart = 1; });
  const HostOSExitHook OldExit = HostSetOSExitHook([](EHostOSExit Exit) { throw Exit; });
  HostPressReset(SIGHUP);
  EXPECT_EQ(GOrbShouldRestart.load(), 1);
  bool Restarted = false;
  try {
    MaybeShutdownOrb();
  } catch (EHostOSExit Exit) {
    Restarted = Exit == EHostOSExit::Restart;
  }
  EXPECT_TRUE(Restarted);
  GOrbShouldRestart = 0;
  HostSetOSExitHook(OldExit);
  OSSetResetCallback(OldReset);
  EndIntroLoadTimeEntertainment(15);
  GDiscErrorIndicate = nullptr;
}

// A logo movie that fails to open because a disc read failed is read through
// once (the disc-error test) and all three are opened again: the intro starts.
// A file whose reads keep failing opens no better the second time, and the
// intro does not start.
TEST_F(OrbIntroTest, AMovieThatFailsOnADiscReadIsOpenedAgainAfterTheDiscTest) {
  HostDVDFailReadsOf("/media/ZulLogo.flk", 1);
  HostDVDClearRequests();
  ASSERT_NE(StartIntroLoadTimeEntertainment(), 0);
  const int32_t Zul = DVDConvertPathToEntrynum("/media/ZulLogo.flk");
  const int32_t Wex = DVDConvertPathToEntrynum("/media/WexLogo.flk");
  INT ZulReads = 0, WexReads = 0;
  for (const FHostDVDRequest& R : HostDVDRequests()) {
    ZulReads += R.Entry == Zul;
    WexReads += R.Entry == Wex;
  }
  EndIntroLoadTimeEntertainment(15);
  EXPECT_GT(ZulReads, 2) << "the failed read, the disc test's reads and the second open's";
  EXPECT_GT(WexReads, 1) << "the first movie is opened again too";
  EXPECT_FALSE(Frames.empty()) << "the intro played";

  Frames.clear();
  HostDVDFailReadsOf("/media/ZulLogo.flk", 1000000);
  EXPECT_EQ(StartIntroLoadTimeEntertainment(), 0);
  EXPECT_EQ(GIsLTERunning, 0);
  EndIntroLoadTimeEntertainment(15);
  EXPECT_TRUE(Frames.empty());
  HostDVDFailReadsOf(nullptr, 0);
}
