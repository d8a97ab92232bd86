// The disc-error screens: which statuses show one, the texts by language, the
// screen's image in each language, the switch from an unreadable disc to no
// disc, the ban icon on HOME, the muted sound and the clock.
#include "OrbDrv/OrbDVDError.h"

#include "Core/CoreInit.h"
#include "Core/Foundation/FileManagerOrbNAND.h"
#include "Core/Foundation/MallocOrb.h"
#include "Platform/GX/GX.h"
#include "Platform/OS/OS.h"
#include "OrbDrv/OrbBanIcon.h"
#include "Platform/AX/AX.h"
#include "Platform/DVD/DVD.h"
#include "Platform/PAD/KPAD.h"
#include "Platform/PAD/PadHost.h"
#include "Platform/PAD/WPAD.h"
#include "Tests/OrbDrv/OrbScreenFixture.h"
#include "Tools/ScreenMedia/SampleMedia.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace {

INT GServed = 0;
INT GFrameEnds = 0;
std::function<void(INT)> GOnFrameEnd;

std::string Line(const ErrorMessage& M, INT i) { return M.Lines[i] ? M.Lines[i] : "-"; }

}  // namespace

class OrbDVDErrorTest : public OrbScreenTest {
protected:
  void SetUp() override {
    OrbScreenTest::SetUp();
    InstallOrbDVDError();
    GServed = GFrameEnds = 0;
    GOnFrameEnd = nullptr;
    GDiscErrorServeRequests = [] { ++GServed; };
    GOrbSystemScreenFrameEnd = [] {
      const INT N = GFrameEnds++;
      if (GOnFrameEnd) GOnFrameEnd(N);
    };
    GHomeMenuOffset = 0;
  }
  void TearDown() override {
    GIsGWF42 = 0;
    GDiscErrorIndicate = nullptr;
    GDiscErrorServeRequests = nullptr;
    GOrbSystemScreenFrameEnd = nullptr;
    GOnFrameEnd = nullptr;
    FOrbHomeMenuBanIcon::GetBanIconInstance()->Shutdown();
    OrbScreenTest::TearDown();
  }
  // Shows the screen of Status for Frames frames (the drive's problem then ends).
  void ShowFor(INT Status, INT Frames) {
    HostDVDSetDriveStatus(Status);
    GOnFrameEnd = [Frames](INT N) {
      if (N + 1 >= Frames) HostDVDSetDriveStatus(0);
    };
    FOrbDVDError().TestForError(DVDGetDriveStatus());
  }
};

TEST_F(OrbDVDErrorTest, StatusesWithoutAScreenShowNothingAndStillServeTheButtons) {
  for (INT Status : {0, 1, 2, 3, 5, 7, 8, 9, 10}) {
    const INT Before = GServed;
    FOrbDVDError().TestForError(Status);
    EXPECT_EQ(GServed, Before + 1) << Status;
  }
  EXPECT_TRUE(Frames.empty());
}

TEST_F(OrbDVDErrorTest, EachLanguageHasItsTexts) {
  GIsGWF42 = 1;
  const struct {
    const char* Language;
    INT Status;
    const char* Lines[6];
  } Cases[] = {
      {"german", 6, {"Bitte schiebe die", "Ironvale: Greywater", "-Disc ein.", "-", "-", "-"}},
      {"english", 4, {"Please insert the", "Ironvale: Greywater", "Game Disc.", "-", "-", "-"}},
      {"japanese", 4, {"Please insert the", "Ironvale: Greywater", "Game Disc.", "-", "-", "-"}},
      {"dutch", 11,
       {"The Game Disc could not be read.", "Please read the Orb Operations Manual", "for more information.", "-", "-",
        "-"}},
      {"french", 4, {"Veuillez ins\xE9rer le disque de", "Ironvale: Greywater.", "-", "-", "-", "-"}},
      {"spanish", 6, {"Inserta el disco de", "Ironvale: Greywater.", "-", "-", "-", "-"}},
      {"italian", 4, {"Inserisci il disco di", "Ironvale: Greywater", "-", "-", "-", "-"}},
      {"german", -1,
       {"Ein Fehler ist aufgetreten.", "-", "Dr\xFC" "cke den Ausgabeknopf, entnimm die Disc",
        "und schalte die Orb-Konsole aus.", "Bitte lies die Orb-Bedienungsanleitung,",
        "um weitere Informationen zu erhalten."}},
      {"english", 3, {"Unhandled DVD Error!", "-", "-", "-", "-", "-"}},
  };
  for (const auto& C : Cases) {
    SetLanguage(C.Language);
    ErrorMessage M;
    GetLocalizedErrorMessage(M, C.Status);
    for (INT i = 0; i < 6; ++i) EXPECT_EQ(Line(M, i), C.Lines[i]) << C.Language << " " << C.Status << " line " << i + 1;
  }
}

TEST_F(OrbDVDErrorTest, TheTitleLineNamesTheGameThatRuns) {
  // The game flag is set for the first game ("Greywater", as its save banner
  // and its title folder "G" say) and clear for the second ("Stonefall").
  const struct {
    INT bFirstGame;
    const char* Language;
    const char* Title;
  } Cases[] = {
      {1, "english", "Ironvale: Greywater"},  {0, "english", "Ironvale: Stonefall"},
      {1, "german", "Ironvale: Greywater"},   {0, "german", "Ironvale: Stonefall"},
      {1, "french", "Ironvale: Greywater."},  {0, "french", "Ironvale: Stonefall."},
      {1, "spanish", "Ironvale: Greywater."}, {0, "spanish", "Ironvale: Stonefall."},
      {1, "italian", "Ironvale: Greywater"},  {0, "italian", "Ironvale: Stonefall"},
      {1, "japanese", "Ironvale: Greywater"}, {0, "japanese", "Ironvale: Stonefall"},
  };
  for (const auto& C : Cases) {
    GIsGWF42 = C.bFirstGame;
    SetLanguage(C.Language);
    ErrorMessage M;
    GetLocalizedErrorMessage(M, DVD_STATE_NO_DISK);
    EXPECT_EQ(Line(M, 1), C.Title) << C.Language << " first game " << C.bFirstGame;
  }
}

TEST_F(OrbDVDErrorTest, TheNoDiscScreenOfEachLanguageHasItsImage) {
  const struct {
    const char* Language;
    uint64_t Hash;
  } Cases[] = {{"english", 0x56894b40d51cee6bull}, {"german", 0xf5db6d0a30a478e0ull}, {"french", 0x53de5a00db78643aull},
                 {"spanish", 0xdaba432e6f48be60ull}, {"italian", 0xc46acf5c0986c6d4ull},
                 {"japanese", 0x56894b40d51cee6bull}};
  GIsGWF42 = 1;  // the first game's title
  for (const auto& C : Cases) {
    SetLanguage(C.Language);
    Frames.clear();
    ShowFor(DVD_STATE_NO_DISK, 2);
    ASSERT_FALSE(Frames.empty());
    const uint64_t H = FrameHash(Frames.back());
    EXPECT_EQ(H, C.Hash) << C.Language;
  }
}

TEST_F(OrbDVDErrorTest, AnUnreadableDiscTakenOutSwitchesToTheNoDiscScreen) {
  HostDVDSetDriveStatus(DVD_STATE_RETRY);
  GOnFrameEnd = [](INT N) {
    if (N == 3) HostDVDSetDriveStatus(DVD_STATE_NO_DISK);
    if (N == 7) HostDVDSetDriveStatus(0);
  };
  FOrbDVDError().TestForError(DVDGetDriveStatus());
  EXPECT_EQ(GFrameEnds, 4) << "the wait for status 11 ends when the drive reports 4";
  EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_NO_DISK);
  ASSERT_FALSE(Frames.empty());
  const uint64_t Retry = FrameHash(Frames.back());
  FOrbDVDError().TestForError(DVDGetDriveStatus());
  EXPECT_EQ(GFrameEnds, 8);
  EXPECT_NE(FrameHash(Frames.back()), Retry);
  EXPECT_EQ(GServed, 2);
  EXPECT_EQ(DVDGetDriveStatus(), 0);
}

TEST_F(OrbDVDErrorTest, TheSoundIsMutedMeanwhileAndTheTimeIsNotGameTime) {
  AXSetMasterVolume(0x6000);
  uint16_t During = 0xFFFF;
  GOnFrameEnd = [&During](INT N) {
    During = AXGetMasterVolume();
    if (N == 11) HostDVDSetDriveStatus(0);
  };
  HostDVDSetDriveStatus(DVD_STATE_WRONG_DISK);
  const DOUBLE Before = appSeconds();
  FOrbDVDError().TestForError(DVDGetDriveStatus());
  EXPECT_EQ(During, 0);
  EXPECT_EQ(AXGetMasterVolume(), 0x6000);
  EXPECT_GE(GHomeMenuOffset, 11.0 / 60);
  EXPECT_NEAR(appSeconds(), Before, 1e-6) << "the screen's seconds do not count";
}

TEST_F(OrbDVDErrorTest, HomeOnTheErrorScreenFadesInTheBanIcon) {
  WriteDiscFile("media/Icon-HomeButtonMenu_is_not_available.tpl", SampleBanIconFile());
  FOrbHomeMenuBanIcon* Icon = FOrbHomeMenuBanIcon::GetBanIconInstance();
  Icon->Init();
  ASSERT_NE(Icon->TexObj, nullptr);
  HostPADStart(EHostClock::Virtual, nullptr);
  KPADInit();
  KPADInitDone = 1;
  HostWPADConnect(0, 0);
  FRemoteInput Home;
  Home.Held = WPAD_BUTTON_HOME;
  GOnFrameEnd = [&](INT N) {
    if (N == 1) HostWPADSetInput(0, Home, 0);
    if (N == 12) HostDVDSetDriveStatus(0);
    HostPADFrameEnd(uint32_t(N + 1));
  };
  HostDVDSetDriveStatus(DVD_STATE_NO_DISK);
  FOrbDVDError().TestForError(DVDGetDriveStatus());
  KPADInitDone = 0;
  EXPECT_TRUE(Icon->bActive);
  EXPECT_GT(Icon->Frame, 5);
  EXPECT_LT(Icon->Frame, 13);
  ASSERT_GE(Frames.size(), 3u);
  EXPECT_NE(FrameHash(Frames[1]), FrameHash(Frames.back())) << "the icon is drawn";
}

TEST(OrbBanIconTest, TheFadeRampsInHoldsAndRampsOut) {
  const struct {
    INT Frame, Alpha;
  } Cases[] = {{0, 0}, {1, 17}, {14, 238}, {15, 255}, {74, 255}, {75, 255}, {76, 238}, {89, 17}, {90, 0}};
  for (const auto& C : Cases) EXPECT_EQ(FOrbHomeMenuBanIcon::AlphaAt(C.Frame), C.Alpha) << C.Frame;
}

TEST(OrbBanIconTest, ASecondStartDoesNotRestartARunningFade) {
  FOrbHomeMenuBanIcon Icon;
  Icon.StartFadeIn();
  Icon.Frame = 40;
  Icon.StartFadeIn();
  EXPECT_EQ(Icon.Frame, 40);
  // Without a texture nothing is drawn and the fade does not advance.
  Icon.MaybeRender(255);
  EXPECT_EQ(Icon.Frame, 40);
  Icon.bActive = 0;
  Icon.StartFadeIn();
  EXPECT_EQ(Icon.Frame, 0);
}

namespace {

// Runs Body on a thread of its own and waits for it at most 30 s of real time;
// a wait that never ends stops the run instead of hanging it.
void RunBounded(const std::function<void()>& Body, const char* What) {
  std::atomic<bool> Done{false};
  std::thread T([&] {
    Body();
    Done = true;
  });
  for (int i = 0; i < 3000 && !Done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!Done) {
    fprintf(stderr, "%s never ends\n", What);
    std::abort();
  }
  T.join();
}

}  // namespace

// The main thread and the thread that owns GX meet through the font slot when
// both meet the error. When the drive is well again before the other thread
// has looked at it (a tray opened and shut at once), each wait also ends on
// its own drive read: neither waits for the other for ever.
TEST_F(OrbDVDErrorTest, EachThreadsWaitEndsWhenItsOwnDriveReadIsClear) {
  OSThread* const SavedAlloc = AllocThread;
  OSThread* Main = nullptr;
  // The main thread meets the error; the GX owner (another thread, alive
  // meanwhile) never does.
  std::atomic<bool> Taken{false}, Release{false};
  std::thread Holder([&] {
    GXSetCurrentGXThread();
    Taken = true;
    while (!Release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
  while (!Taken) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  HostDVDSetDriveStatus(DVD_STATE_NO_DISK, 3);
  RunBounded(
      [&] {
        AllocThread = Main = OSGetCurrentThread();
        FOrbDVDError().IndicateError(DVD_STATE_NO_DISK);
      },
      "the main thread's wait for the drawing thread");
  Release = true;
  Holder.join();
  EXPECT_EQ(GDVDErrorFont.load(), nullptr);
  EXPECT_TRUE(Frames.empty()) << "nobody drew";

  // The GX owner meets it; the main thread (this one) never does.
  AllocThread = OSGetCurrentThread();
  HostDVDSetDriveStatus(DVD_STATE_NO_DISK, 3);
  RunBounded(
      [&] {
        GXSetCurrentGXThread();
        FOrbDVDError().IndicateError(DVD_STATE_NO_DISK);
      },
      "the drawing thread's wait for the main thread's font");
  EXPECT_EQ(GDVDErrorFont.load(), nullptr);
  EXPECT_TRUE(Frames.empty());

  // Both meet it: the owner draws with the main thread's font until it clears.
  HostDVDSetDriveStatus(DVD_STATE_NO_DISK);
  GOnFrameEnd = [](INT N) {
    if (N == 4) HostDVDSetDriveStatus(0);
  };
  std::thread Owner([] {
    GXSetCurrentGXThread();
    FOrbDVDError().IndicateError(DVD_STATE_NO_DISK);
  });
  RunBounded(
      [&] {
        AllocThread = OSGetCurrentThread();
        FOrbDVDError().IndicateError(DVD_STATE_NO_DISK);
      },
      "the main thread's wait while the owner draws");
  Owner.join();
  EXPECT_EQ(GDVDErrorFont.load(), nullptr);
  EXPECT_GE(GFrameEnds, 5);
  AllocThread = SavedAlloc;
  GXSetCurrentGXThread();
}
