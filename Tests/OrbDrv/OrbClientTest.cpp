// The Orb client, its viewports and the memory-card manager.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/CoreInit.h"
#include "Core/Foundation/Config.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Foundation/RunState.h"
#include "Core/Object/Class.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Render/Texture.h"
#include "Engine/Client/LoadSaveManager.h"
#include "OrbDrv/OrbClient.h"
#include "OrbDrv/OrbInputManager.h"
#include "OrbDrv/OrbMcManager.h"
#include "OrbDrv/OrbViewport.h"
#include "Tests/Support/Engine/EngineTestFixture.h"

namespace {

// Keeps every line written to it.
class FLines : public FOutputDevice {
public:
  std::vector<std::string> Lines;
  void Serialize(const TCHAR* Text, EName Event) override { Lines.push_back(Text); }
};

std::vector<INT> GRepainted;  // the client index of each repaint, blit as +100

}  // namespace

// A viewport that records its repaints.
class UTestOrbViewport : public UOrbViewport {
  DECLARE_CLASS(UTestOrbViewport, UOrbViewport, CLASS_Transient, "OrbDrvTest")

public:
  // The destroy call sits in this class's own destructor because virtual calls still reach this
  // class's overrides there. By the time the base destructor runs they no longer would.
  virtual ~UTestOrbViewport() { ConditionalDestroy(); }
  // Nothing is drawn. The order of the entries is the order of the repaints, and the encoding
  // stays readable while client indices are below 100, so 101 means viewport 1 with the blit.
  void Repaint(UBOOL Blit) override { GRepainted.push_back(ClientIndex + (Blit ? 100 : 0)); }
};
IMPLEMENT_CLASS(UTestOrbViewport)
SCRIPT_LAYOUT_EMPTY(UTestOrbViewport)

// A load/save manager that records the commands offered to it.
class UTestOfferedLoadSaveManager : public ULoadSaveManager {
  DECLARE_CLASS(UTestOfferedLoadSaveManager, ULoadSaveManager, CLASS_Transient, "OrbDrvTest")

public:
  // Static, so the record outlives any one manager and a test has to clear it before reading it.
  static std::vector<std::string> Offered;
  // Returning 0 declines the command, which lets the client go on to whatever handler comes next.
  UBOOL Exec(const TCHAR* Cmd, FOutputDevice& Ar) override {
    Offered.push_back(Cmd);
    return 0;
  }
};
IMPLEMENT_CLASS(UTestOfferedLoadSaveManager)
SCRIPT_LAYOUT_EMPTY(UTestOfferedLoadSaveManager)
std::vector<std::string> UTestOfferedLoadSaveManager::Offered;

class OrbClientTest : public FEngineTest {
public:
  UOrbClient* Client = nullptr;

  // The classes are registered before the client is constructed, and Init comes last because the
  // tests rely on the managers it provides. GRepainted is shared by the whole file, so it is
  // emptied here to keep one test's repaints out of the next.
  void SetUp() override {
    FEngineTest::SetUp();
    RegisterOrbDrvClasses();
    GRepainted.clear();
    Client = ConstructObject<UOrbClient>(UOrbClient::StaticClass(), UObject::GetTransientPackage());
    Client->Init(nullptr);
  }

  // The client is passed as the outer object, and constructing the viewport also enters it in
  // Client->Viewports. Callers may therefore drop the returned pointer, and loops that wait for
  // the list to grow come to an end.
  UViewport* AddViewport() {
    return ConstructObject<UTestOrbViewport>(UTestOrbViewport::StaticClass(), Client);
  }

  // Sends a command through the client's Exec and returns the reply with its lines joined without
  // separators. The text comes back whether or not the command was handled; pass Handled to tell
  // an empty reply from a refusal.
  std::string Run(const char* Cmd, UBOOL* Handled = nullptr) {
    FLines Out;
    const UBOOL Result = Client->Exec(Cmd, Out);
    if (Handled)
      *Handled = Result;
    std::string All;
    for (const std::string& L : Out.Lines) All += L;
    return All;
  }
};

TEST_F(OrbClientTest, InitGivesTheScreenAndBothManagers) {
  EXPECT_EQ(Client->FullscreenViewportIndex, -1);
  EXPECT_EQ(Client->FullscreenViewportX, 640);
  EXPECT_EQ(Client->FullscreenViewportY, 480);
  EXPECT_EQ(Client->WindowedViewportX, 640);
  EXPECT_EQ(Client->WindowedViewportY, 480);
  ASSERT_NE(Client->InputManager, nullptr);
  ASSERT_NE(Client->McManager, nullptr);
  EXPECT_EQ(Client->McManager->Client, Client);
  // The texture class holds a static pointer to the client. Destroying the client has to clear it,
  // as checked at the end, or textures would be left pointing at a dead object.
  EXPECT_EQ(UTexture::__Client, (UClient*)Client);
  ASSERT_NE(Client->TextureDetailEnum, nullptr);
  ASSERT_EQ(Client->TextureDetailEnum->Names.Num(), 9);
  EXPECT_STREQ(*Client->TextureDetailEnum->Names(2), "High");
  EXPECT_STREQ(*Client->TextureDetailEnum->Names(3), "Higher");
  Client->ConditionalDestroy();
  EXPECT_EQ(UTexture::__Client, nullptr);
}

TEST_F(OrbClientTest, DisplayCommandsStepClampAndDefaultTheirSettings) {
  struct FCase {
    const char* Cmd;
    // A pointer to member lets one loop drive all three settings.
    FLOAT UClient::*Setting;
    FLOAT Before;
    FLOAT After;
  };
  // A "+" adds 0.1 and wraps to the bottom of the range at the top: brightness 0.95 would become
  // 1.05 and goes to 0, gamma 2.4 goes to 0.5. A given number is clamped instead, so 7 becomes 1
  // for brightness and 2.5 for gamma. With no argument the setting takes its default, whatever it
  // held before.
  const FCase Cases[] = {
      {"BRIGHTNESS +", &UClient::Brightness, 0.85f, 0.95f}, {"BRIGHTNESS +", &UClient::Brightness, 0.95f, 0.0f},
      {"BRIGHTNESS 7", &UClient::Brightness, 0.5f, 1.0f},   {"BRIGHTNESS", &UClient::Brightness, 0.2f, 0.5f},
      {"GAMMA +", &UClient::Gamma, 2.4f, 0.5f},             {"GAMMA +", &UClient::Gamma, 1.0f, 1.1f},
      {"GAMMA 7", &UClient::Gamma, 1.0f, 2.5f},             {"GAMMA", &UClient::Gamma, 2.0f, 1.0f},
      {"CONTRAST 3", &UClient::Contrast, 1.0f, 2.0f},       {"CONTRAST", &UClient::Contrast, 1.0f, 0.5f},
      {"CONTRAST -1", &UClient::Contrast, 1.0f, 0.0f},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Cmd);
    // The starting value is planted for each row, so a step does not depend on what the previous
    // row left behind.
    Client->*C.Setting = C.Before;
    UBOOL Handled = 0;
    Run(C.Cmd, &Handled);
    EXPECT_TRUE(Handled);
    EXPECT_FLOAT_EQ(Client->*C.Setting, C.After);
  }
}

TEST_F(OrbClientTest, SplitLayoutSizesByTheNumberOfViewports) {
  struct FCase {
    INT Count;
    INT SizeX, SizeY;
  };
  // Viewports are added and never removed between rows, so the counts must rise. Three has no
  // layout of its own: its row expects the planted 111x222 back.
  const FCase Cases[] = {{1, 640, 480}, {2, 640, 224}, {3, 111, 222}, {4, 320, 224}};
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Count);
    while (Client->Viewports.Num() < C.Count) AddViewport();
    // Sizes no layout produces, so that a viewport the layout skipped can be told from one it
    // resized.
    for (INT i = 0; i < Client->Viewports.Num(); i++) {
      Client->Viewports(i)->SizeX = 111;
      Client->Viewports(i)->SizeY = 222;
    }
    Client->ApplySplitLayout();
    for (INT i = 0; i < Client->Viewports.Num(); i++) {
      EXPECT_EQ(Client->Viewports(i)->SizeX, C.SizeX);
      EXPECT_EQ(Client->Viewports(i)->SizeY, C.SizeY);
      EXPECT_EQ(Client->Viewports(i)->ClientIndex, i);
    }
  }
}

// ADDSPLIT opens a further viewport on the next port at the screen's size,
// then lays the screen out: two split 640x224, three keep their sizes, four
// take 320x224 each.
TEST_F(OrbClientTest, AddSplitOpensAViewportOnTheNextPortAndLaysTheScreenOut) {
  // The first viewport is made by hand, since ADDSPLIT adds to those already open. Each row below
  // then builds on the one before.
  AddViewport();
  Client->ApplySplitLayout();
  struct FCase {
    INT Count;
    INT SizeX[4], SizeY[4];
  };
  // At three, the first two still have 224 lines from the two-way split while the new one keeps
  // the 480 it opened with. The unused tail of each array is zero and is not read, because the
  // checks stop at Count.
  const FCase Cases[] = {
      {2, {640, 640}, {224, 224}},
      {3, {640, 640, 640}, {224, 224, 480}},
      {4, {320, 320, 320, 320}, {224, 224, 224, 224}},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Count);
    UBOOL Handled = 0;
    Run("ADDSPLIT", &Handled);
    EXPECT_TRUE(Handled);
    ASSERT_EQ(Client->Viewports.Num(), C.Count);
    // The list holds base viewports, and the port index is read through the derived class, hence
    // the cast and the null check before it is used.
    UOrbViewport* Added = Cast<UOrbViewport>(Client->Viewports(C.Count - 1));
    ASSERT_NE(Added, nullptr);
    EXPECT_EQ(Added->PortIndex, C.Count - 1);
    EXPECT_EQ(Added->ClientIndex, C.Count - 1);
    for (INT i = 0; i < C.Count; i++) {
      EXPECT_EQ(Client->Viewports(i)->SizeX, C.SizeX[i]) << i;
      EXPECT_EQ(Client->Viewports(i)->SizeY, C.SizeY[i]) << i;
    }
  }
}

TEST_F(OrbClientTest, FullscreenViewportDrawsOnlyThatOneAndClearSplitLeavesOne) {
  AddViewport();
  AddViewport();
  UBOOL Handled = 0;
  Run("CLEARSPLIT", &Handled);  // two: the second goes
  EXPECT_TRUE(Handled);
  ASSERT_EQ(Client->Viewports.Num(), 1);
  Run("CLEARSPLIT");  // one: only the index is reset
  ASSERT_EQ(Client->Viewports.Num(), 1);
  AddViewport();
  // The index counts from zero, so 1 picks the second viewport. The other one is shrunk to 0x0
  // rather than closed.
  Run("FULLSCREENVIEWPORT 1", &Handled);
  EXPECT_TRUE(Handled);
  EXPECT_EQ(Client->FullscreenViewportIndex, 1);
  EXPECT_EQ(Client->Viewports(0)->SizeX, 0);
  EXPECT_EQ(Client->Viewports(0)->SizeY, 0);
  EXPECT_EQ(Client->Viewports(1)->SizeX, 640);
  EXPECT_EQ(Client->Viewports(1)->SizeY, 480);
  Client->Tick();
  EXPECT_EQ(GRepainted, (std::vector<INT>{101}));
  // Viewport 0, at 0x0 until now, is the one that survives, so it must be given the full screen
  // again as well as the index being reset.
  Run("CLEARSPLIT");
  EXPECT_EQ(Client->FullscreenViewportIndex, -1);
  ASSERT_EQ(Client->Viewports.Num(), 1);
  EXPECT_EQ(Client->Viewports(0)->SizeX, 640);
  EXPECT_EQ(Client->Viewports(0)->SizeY, 480);
  // Split: every viewport, the last with the blit.
  AddViewport();
  // The earlier tick's 101 is still recorded and would spoil the comparison.
  GRepainted.clear();
  Client->Tick();
  EXPECT_EQ(GRepainted, (std::vector<INT>{0, 101}));
}

TEST_F(OrbClientTest, FullscreenViewportOutsideTheListChangesNothing) {
  AddViewport();
  AddViewport();
  Client->ApplySplitLayout();
  UBOOL Handled = 0;
  // With two viewports the valid indices are 0 and 1, so 2 is the first one past the end. A
  // rejected index still counts as a handled command.
  for (const char* Cmd : {"FULLSCREENVIEWPORT 5", "FULLSCREENVIEWPORT 2", "FULLSCREENVIEWPORT -3"}) {
    SCOPED_TRACE(Cmd);
    Run(Cmd, &Handled);
    EXPECT_TRUE(Handled);
    EXPECT_EQ(Client->FullscreenViewportIndex, -1);
    for (INT i = 0; i < 2; i++) {
      EXPECT_EQ(Client->Viewports(i)->SizeX, 640);
      EXPECT_EQ(Client->Viewports(i)->SizeY, 224);
    }
  }
  // Still split: both drawn, the last with the blit.
  Client->Tick();
  EXPECT_EQ(GRepainted, (std::vector<INT>{0, 101}));
}

TEST_F(OrbClientTest, NumViewportsAndOrbMenu) {
  AddViewport();
  AddViewport();
  EXPECT_EQ(Run("NUMVIEWPORTS"), "2");
  // Both flags are global to the process. Left set, they would tell later tests that an exit was
  // requested, so they are put back at the end.
  const INT SavedExit = GIsRequestingExit, SavedMenu = GOrbShouldReturnToMenu;
  UBOOL Handled = 0;
  Run("ORBMENU", &Handled);
  EXPECT_TRUE(Handled);
  EXPECT_EQ(GIsRequestingExit.load(), 1);
  EXPECT_EQ(GOrbShouldReturnToMenu.load(), 1);
  GIsRequestingExit = SavedExit;
  GOrbShouldReturnToMenu = SavedMenu;
}

TEST_F(OrbClientTest, AnUnknownCommandFallsThroughEveryManagerAndIsNotHandled) {
  UTestOfferedLoadSaveManager::Offered.clear();
  Client->LoadSaveManager =
      ConstructObject<UTestOfferedLoadSaveManager>(UTestOfferedLoadSaveManager::StaticClass(), UObject::GetTransientPackage());
  UBOOL Handled = 1;
  EXPECT_EQ(Run("NOSUCHCOMMAND 1", &Handled), "");
  EXPECT_FALSE(Handled);
  // The command arrives once and whole, argument included.
  EXPECT_EQ(UTestOfferedLoadSaveManager::Offered, (std::vector<std::string>{"NOSUCHCOMMAND 1"}));
  // The memory-card manager comes last and answers its own commands.
  EXPECT_EQ(Run("MemoryCardStatus 0", &Handled), "UNKNOWN");
  EXPECT_TRUE(Handled);
}

TEST_F(OrbClientTest, MemoryCardCommandsAnswerFromTheCardRecords) {
  struct FCase {
    const char* Cmd;
    const char* Reply;
  };
  // Indices 0 to 3 name a card. Outside that range the status command answers "Bad index" while
  // the others say nothing, yet all of them still count as handled.
  const FCase Cases[] = {
      {"MemoryCardStatus 4", "Bad index"}, {"MemoryCardStatus -1", "Bad index"}, {"MemoryCardStatus 3", "UNKNOWN"},
      {"FormatMemoryCard 0", "False"},     {"FormatMemoryCard 9", ""},           {"UnFormatMemoryCard 1", "False"},
      {"LoadMemoryCard 2", "False"},       {"LoadMemoryCard -1", ""},            {"SaveMemoryCard 7", ""},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Cmd);
    FLines Out;
    EXPECT_TRUE(Client->McManager->Exec(C.Cmd, Out));
    std::string All;
    for (const std::string& L : Out.Lines) All += L;
    EXPECT_EQ(All, C.Reply);
  }
  FLines Out;
  // The beginning of a command's name is not enough to match it.
  EXPECT_FALSE(Client->McManager->Exec("MemoryCard 0", Out));
}

TEST_F(OrbClientTest, SaveMemoryCardAnswersTrueWithTheUserConfigurationAndWritesNothing) {
  const std::string Saved = GUserIni;
  // A configuration is created only if none exists. The pointer kept here tells the cleanup
  // whether the current one was made by this test and must be deleted.
  FConfigCache* SavedConfig = GConfig;
  if (!GConfig)
    GConfig = FConfigCacheIni::Factory();
  appStrcpy(GUserIni, "user.ini");
  FLines Out;
  EXPECT_TRUE(Client->McManager->Exec("SaveMemoryCard 0", Out));
  ASSERT_EQ(Out.Lines.size(), 1u);
  EXPECT_EQ(Out.Lines[0], "True");
  EXPECT_EQ(Client->McManager->Cards[0].bHasData, 1);
  // Cutting the name at its first character leaves no user configuration to save, and the answer
  // turns to "False".
  GUserIni[0] = 0;
  FLines Out2;
  Client->McManager->Exec("SaveMemoryCard 1", Out2);
  ASSERT_EQ(Out2.Lines.size(), 1u);
  EXPECT_EQ(Out2.Lines[0], "False");
  appStrcpy(GUserIni, Saved.c_str());
  if (GConfig != SavedConfig) {
    delete GConfig;
    GConfig = SavedConfig;
  }
}

TEST_F(OrbClientTest, OnlyPortZeroTicksTheInputManager) {
  UOrbViewport* First = (UOrbViewport*)AddViewport();
  UOrbViewport* Second = (UOrbViewport*)AddViewport();
  // The first viewport stays on port 0. Both share one input manager, so letting the second tick
  // it too would advance input twice a frame.
  Second->PortIndex = 1;
  // Each tick takes the frame's time step.
  Second->UpdateInput(0, 0.1f);
  EXPECT_EQ(Client->InputManager->DeltaTime, 0.f);
  First->UpdateInput(0, 0.1f);
  EXPECT_EQ(Client->InputManager->DeltaTime, 0.1f);
  // A time step of -1 polls nothing.
  First->ReadInput(-1.f);
  EXPECT_EQ(Client->InputManager->DeltaTime, 0.1f);
  First->ReadInput(0.2f);
  EXPECT_EQ(Client->InputManager->DeltaTime, 0.2f);
}

TEST_F(OrbClientTest, ViewportCommandsToggleTheirFlags) {
  UOrbViewport* View = (UOrbViewport*)AddViewport();
  EXPECT_EQ(View->SizeX, 640);
  EXPECT_EQ(View->SizeY, 480);
  FLines Out;
  View->bShowSkins = 1;
  View->bShowBones = 1;
  EXPECT_TRUE(View->Exec("REND BOUND", Out));
  EXPECT_EQ(View->bShowBounds, 1);
  // Default does not simply clear the flags: skins stay on while bones and bounds go off.
  EXPECT_TRUE(View->Exec("REND DEFAULT", Out));
  EXPECT_EQ(View->bShowSkins, 1);
  EXPECT_EQ(View->bShowBones, 0);
  EXPECT_EQ(View->bShowBounds, 0);
  EXPECT_FALSE(View->Exec("REND NOSUCH", Out));
  // Without a number the command flips the mode between 0 and 1; with one it sets that mode
  // directly.
  EXPECT_TRUE(View->Exec("CINEMATICS", Out));
  EXPECT_EQ(View->CinematicsMode, 1);
  View->Exec("CINEMATICS", Out);
  EXPECT_EQ(View->CinematicsMode, 0);
  View->Exec("CINEMATICS 2", Out);
  EXPECT_EQ(View->CinematicsMode, 2);
  EXPECT_TRUE(View->Exec("VIBRATE Length=0.5", Out));
  EXPECT_TRUE(View->Exec("HOMEMENU", Out));
  // Keys 255 and -1 are refused rather than passed on as input.
  EXPECT_FALSE(View->CauseInputEvent(255, 1, 0.f));
  EXPECT_FALSE(View->CauseInputEvent(-1, 1, 0.f));
}

TEST_F(OrbClientTest, TheSafeAreaComesFromTheFractionsInSinglePrecision) {
  const FLOAT SavedW = GSafeAreaWidthPct, SavedH = GSafeAreaHeightPct;
  struct FCase {
    FLOAT Fraction;
    INT Width, X;
  };
  // The margin is half of what the width leaves: 640 * 0.9 = 576 and (640 - 576) / 2 = 32.
  // Precision matters here, because 0.9f is slightly below 0.9: in single precision the product
  // rounds to 576, while in double it is about 575.99998 and would truncate to 575.
  for (const FCase& C : {FCase{0.9f, 576, 32}, FCase{0.75f, 480, 80}}) {
    // Set before the viewport is made, since it works out its safe area on creation.
    GSafeAreaWidthPct = GSafeAreaHeightPct = C.Fraction;
    UViewport* View = AddViewport();
    EXPECT_EQ(View->SafeAreaWidth, C.Width);
    EXPECT_EQ(View->SafeAreaX, C.X);
  }
  GSafeAreaWidthPct = SavedW;
  GSafeAreaHeightPct = SavedH;
}

TEST_F(OrbClientTest, ExecRunsAFilesLinesAndAMissingFileIsReported) {
  UViewport* View = AddViewport();
  // One line ends in CR LF and the other in LF alone, so both endings must be stripped for the two
  // commands to take effect.
  Disc.SetFile("cmds.txt", "CINEMATICS 3\r\nREND BONE\n");
  FLines Out;
  EXPECT_TRUE(View->Exec("EXEC cmds.txt", Out));
  EXPECT_EQ(View->CinematicsMode, 3);
  EXPECT_EQ(View->bShowBones, 1);
  // The command counts as handled even when there is no file to run.
  EXPECT_TRUE(View->Exec("EXEC missing.txt", Out));
}
