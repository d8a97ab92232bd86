// The home menu: the built-in module behind the module protocol, a module file
// naming no built-in module, the borrowed command buffer, the recording by
// language, and the menu's choices from a remote.
#include "OrbDrv/OrbHomeMenu.h"

#include "Core/CoreInit.h"
#include "Core/Foundation/FileManagerLinear.h"
#include "Core/Foundation/MallocOrb.h"
#include "GXRender/VideoBase.h"
#include "OrbDrv/OrbDVDError.h"
#include "Platform/GX/GX.h"
#include "Platform/PAD/KPAD.h"
#include "Platform/PAD/PadHost.h"
#include "Platform/PAD/WPAD.h"
#include "Tests/OrbDrv/OrbScreenFixture.h"
#include "Tools/ScreenMedia/SampleMedia.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

namespace {

std::function<void(INT)> GOnMenuFrame;
INT GMenuFrames = 0;

}  // namespace

class OrbHomeMenuTest : public OrbScreenTest {
protected:
  void SetUp() override {
    OrbScreenTest::SetUp();
    MallocMEM1.Init();
    GOrbShouldRestart = 0;
    GOrbShouldReturnToMenu = 0;
    GMenuFrames = 0;
    GOrbSystemScreenFrameEnd = [] {
      const INT N = GMenuFrames++;
      if (GOnMenuFrame) GOnMenuFrame(N);
      HostPADFrameEnd(uint32_t(N + 1));
    };
    HostPADStart(EHostClock::Virtual, nullptr);
    KPADInit();
    HostWPADConnect(0, 0);
  }
  void TearDown() override {
    GOrbSystemScreenFrameEnd = nullptr;
    GOnMenuFrame = nullptr;
    GOrbShouldRestart = 0;
    GOrbShouldReturnToMenu = 0;
    OrbScreenTest::TearDown();
  }
  // Presses Buttons on the first remote at frame N, released the frame after.
  static void PressAt(INT N, INT Frame, DWORD Buttons) {
    FRemoteInput In;
    if (N == Frame) In.Held = Buttons;
    if (N == Frame || N == Frame + 1) HostWPADSetInput(0, In, (N + 1) / 60.0);
  }
  void RunMenu() {
    OrbHomeMenu* Menu = new OrbHomeMenu;
    Menu->Init();
    Menu->ShowMenu();
    Menu->Shutdown();
    delete Menu;
  }
};

TEST_F(OrbHomeMenuTest, DownAndAChoosesReset) {
  WriteDiscFile("HomeMenu.umd", SampleHomeMenuArchive());
  GOnMenuFrame = [](INT N) {
    PressAt(N, 2, WPAD_BUTTON_DOWN);
    PressAt(N, 5, WPAD_BUTTON_A);
  };
  RunMenu();
  EXPECT_EQ(GOrbShouldRestart.load(), 1);
  EXPECT_EQ(GOrbShouldReturnToMenu.load(), 0);
  EXPECT_EQ(GHomeMenuBorrowedFifo, nullptr) << "the sound bank's buffer is given back";
  EXPECT_EQ(GXGetCPUFifo(), gpDefaultFifoObj);
  EXPECT_EQ(rso_ShowMenu(), 0) << "unbound again";
}

TEST_F(OrbHomeMenuTest, BResumes) {
  WriteDiscFile("HomeMenu.umd", SampleHomeMenuArchive());
  GOnMenuFrame = [](INT N) { PressAt(N, 3, WPAD_BUTTON_B); };
  RunMenu();
  EXPECT_EQ(GOrbShouldRestart.load(), 0);
  EXPECT_GE(GMenuFrames, 4);
  EXPECT_LE(GMenuFrames, 6);
}

TEST_F(OrbHomeMenuTest, AModuleFileNamingNoBuiltInModuleOpensNothing) {
  WriteDiscFile("HomeMenu.umd", SampleHomeMenuArchive("SomeoneElsesMenu"));
  OrbHomeMenu* Menu = new OrbHomeMenu;
  Menu->Init();
  EXPECT_EQ(Menu->Module, nullptr);
  EXPECT_EQ(Menu->ShowMenu(), 0);
  Menu->Shutdown();
  delete Menu;
  EXPECT_EQ(GMenuFrames, 0) << "no menu frame was drawn";
}

TEST_F(OrbHomeMenuTest, TheSoundBankBorrowsTheCommandBufferUntilFreed) {
  WriteDiscFile("HomeMenu.umd", SampleHomeMenuArchive());
  InitFileCache();
  void* Sound = home_loadfile(const_cast<char*>("/MEDIA/homebutton/Roland/GM16ADPCM.pcm"));
  ASSERT_NE(Sound, nullptr);
  EXPECT_EQ(Sound, gpDefaultFifoBuffer);
  EXPECT_EQ(GXGetCPUFifo(), &gShrunkenFifoObj);
  void* Other = home_loadfile(const_cast<char*>("/Vmo_Orb_Fin.sel"));
  ASSERT_NE(Other, nullptr);
  EXPECT_NE(Other, gpDefaultFifoBuffer);
  EXPECT_EQ(home_loadfile(const_cast<char*>("/NotThere.bin")), nullptr);
  home_free(Sound);
  EXPECT_EQ(GXGetCPUFifo(), gpDefaultFifoObj);
  EXPECT_EQ(GHomeMenuBorrowedFifo, nullptr);
  home_free(Other);
}

TEST_F(OrbHomeMenuTest, TheRecordingIsChosenByTheConsoleLanguage) {
  WriteDiscFile("HomeMenu.umd", SampleHomeMenuArchive());
  const struct {
    const char* Language;
    const char* Code;
  } Cases[] = {{"dutch", "NED"}, {"japanese", "ENG"}, {"english", "ENG"}, {"german", "GER"},
               {"french", "FRA"}, {"spanish", "SPA"}, {"italian", "ITA"}};
  for (const auto& C : Cases) {
    SetLanguage(C.Language);
    EXPECT_STREQ(HomeMenuLanguageCode(), C.Code);
  }
  SetLanguage("dutch");
  InitFileCache();
  EXPECT_EQ(GHomeMenuLinear, nullptr) << "no recording on the disc: the archive is read directly";
  WriteDiscFile("HomeMenu-NED.lin.gz", {1, 2, 3});
  InitFileCache();
  ASSERT_NE(GHomeMenuLinear, nullptr);
  EXPECT_EQ(GHomeMenuLinear->LinearFilename, FString("../HomeMenu-NED.lin"));
}

// The menu's last line names the system ini the run reads and where it lies;
// a name the file manager cannot serve says so, and the line fits its buffer.
TEST_F(OrbHomeMenuTest, TheSettingsLineNamesTheSystemIniAndItsOrigin) {
  TCHAR Saved[INI_NAME_SIZE];
  appStrcpy(Saved, GIni);
  appStrcpy(GIni, "NoSuchSettings.ini");
  char Line[64];
  HomeMenuSettingsLine(Line, sizeof(Line));
  EXPECT_STREQ(Line, "Settings: NoSuchSettings.ini (missing)");
  char Short[12];
  HomeMenuSettingsLine(Short, sizeof(Short));
  EXPECT_STREQ(Short, "Settings: N");
  appStrcpy(GIni, Saved);
}

// Closing the menu waits for the remote library to answer an information
// request with anything but "busy"; a remote that stays busy (an input script
// can make every answer -2) holds the close only for a while, not for ever.
TEST_F(OrbHomeMenuTest, ARemoteThatStaysBusyDoesNotHoldTheMenusCloseForEver) {
  WriteDiscFile("HomeMenu.umd", SampleHomeMenuArchive());
  HostWPADSetProbeResult(0, -2);
  GOnMenuFrame = [](INT N) { PressAt(N, 2, WPAD_BUTTON_B); };
  std::atomic<bool> Done{false};
  std::thread Watchdog([&Done] {
    for (int i = 0; i < 3000 && !Done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!Done) {
      fprintf(stderr, "the menu's close waits for ever\n");
      std::abort();
    }
  });
  RunMenu();
  Done = true;
  Watchdog.join();
  HostWPADSetProbeResult(0, 0);
  EXPECT_EQ(GOrbShouldRestart.load(), 0);
}
