// The remote input manager replayed on input scripts under the virtual clock:
// buttons and pads, the SideStick's stick and modes, the pointer filter and its
// canvas mapping, gestures, the controller check, rumble, the commands and the
// pointer's turning and aiming helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "Core/CoreInit.h"
#include "Core/Foundation/Config.h"
#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/MemCache.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Object/Class.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Inventory.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Canvas/Input.h"
#include "Engine/Game/Level.h"
#include "OrbDrv/OrbClient.h"
#include "OrbDrv/OrbInputManager.h"
#include "OrbDrv/OrbViewport.h"
#include "Platform/Host/TestClock.h"
#include "Platform/OS/OS.h"
#include "Platform/PAD/InputScript.h"
#include "Platform/PAD/KPAD.h"
#include "Platform/PAD/PAD.h"
#include "Platform/PAD/PadHost.h"
#include "Platform/PAD/WPAD.h"
#include "Tests/Support/Engine/EngineTestFixture.h"

namespace {

struct FEvent {
  INT Port, Frame, Key, Action;
  FLOAT Delta;
};
std::vector<FEvent> GEvents;
INT GFrame = 0;
UBOOL GHandled = 1;  // what the recording viewports answer

class FInputLines : public FOutputDevice {
public:
  std::vector<std::string> Lines;
  void Serialize(const TCHAR* Text, EName Event) override { Lines.push_back(Text); }
};

}  // namespace

// A viewport that records the events raised into it.
class UInputTestViewport : public UOrbViewport {
  DECLARE_CLASS(UInputTestViewport, UOrbViewport, CLASS_Transient, "OrbDrvTest")

public:
  virtual ~UInputTestViewport() { ConditionalDestroy(); }
  void Repaint(UBOOL Blit) override {}
  UBOOL CauseInputEvent(INT Key, INT Action, FLOAT Delta) override {
    GEvents.push_back({PortIndex, GFrame, Key, Action, Delta});
    return GHandled;
  }
};
IMPLEMENT_CLASS(UInputTestViewport)
SCRIPT_LAYOUT_EMPTY(UInputTestViewport)

class OrbInputManagerTest : public FEngineTest {
public:
  UOrbClient* Client = nullptr;
  UOrbInputManager* Manager = nullptr;
  UInputTestViewport* View = nullptr;
  APlayerController* PC = nullptr;
  ALevelInfo* Info = nullptr;
  DWORD NextFrame = 0;
  FOutputDevice* SavedLog = nullptr;
  FConfigCache* SavedConfig = nullptr;
  FInputLines Log;

  void SetUp() override {
    FEngineTest::SetUp();
    RegisterOrbDrvClasses();
    UInputTestViewport::StaticClass();
    GEvents.clear();
    GFrame = 0;
    GHandled = 1;
    GDoControllerWarnings = 1;
    GKickOrbRemotes = 0;
    GCurrentMapID = 0;
    UOrbInputManager::StartWaitDone = 0;
    UOrbInputManager::StartWaitTimeTaken = 0;
    UOrbInputManager::chviewDown = UOrbInputManager::chviewUp = 0;
    SavedLog = GLog;
    GLog = &Log;
    SavedConfig = GConfig;
    if (!GConfig)
      GConfig = FConfigCacheIni::Factory();
    KPADInit();
    PADInit();
    Client = ConstructObject<UOrbClient>(UOrbClient::StaticClass(), UObject::GetTransientPackage());
    Client->Init(nullptr);
    Manager = Client->InputManager;
    View = AddViewport(0);
    Info = MakeLevelInfo();
    PC = (APlayerController*)Make(APlayerController::StaticClass());
    PC->LevelInfo = Info;
    View->PlayerActor = PC;
  }

  void TearDown() override {
    GLog = SavedLog;
    HostUseRealClock();
    if (GConfig != SavedConfig) {
      delete GConfig;
      GConfig = SavedConfig;
    }
    FEngineTest::TearDown();
  }

  UInputTestViewport* AddViewport(INT Port) {
    UInputTestViewport* V = ConstructObject<UInputTestViewport>(UInputTestViewport::StaticClass(), Client);
    V->PortIndex = Port;
    return V;
  }

  void Start(const std::string& Script) {
    std::string Error;
    std::unique_ptr<FInputScript> Parsed = FInputScript::Parse(Script, "test.script", &Error);
    ASSERT_TRUE(Parsed) << Error;
    HostPADStart(EHostClock::Virtual, std::move(Parsed));
    NextFrame = 0;
  }

  // Makes the samples of the next Frames frames, then ticks the manager once.
  void Frame(INT Frames = 1) {
    for (INT i = 0; i < Frames; i++)
      HostPADFrameEnd(NextFrame++);
    GFrame = (INT)NextFrame - 1;
    Manager->Tick(1.f / 60.f);
  }

  std::vector<std::tuple<INT, INT, INT>> EventsOf(std::initializer_list<INT> Keys) const {
    std::vector<std::tuple<INT, INT, INT>> Out;
    for (const FEvent& E : GEvents)
      if (std::find(Keys.begin(), Keys.end(), E.Key) != Keys.end())
        Out.emplace_back(E.Frame, E.Key, E.Action);
    return Out;
  }

  std::string Run(const char* Cmd, UBOOL* Handled = nullptr) {
    FInputLines Out;
    const UBOOL Result = Client->Exec(Cmd, Out);
    if (Handled)
      *Handled = Result;
    std::string All;
    for (const std::string& Line : Out.Lines)
      All += Line + "\n";
    return All;
  }

  INT CountLog(const std::string& Line) const {
    return (INT)std::count(Log.Lines.begin(), Log.Lines.end(), Line);
  }
};

TEST_F(OrbInputManagerTest, ButtonEdgesArriveInTheFrameThatReadThem) {
  Start("0 connect 0\n2 press 0 A\n3 release 0 A\n5 press 0 B\n7 release 0 B\n");
  Frame(2);  // frames 0, 1
  // A press and a release made between two reads both arrive at the next.
  Frame(2);  // frames 2, 3
  EXPECT_EQ(EventsOf({200}), (std::vector<std::tuple<INT, INT, INT>>{{3, 200, 1}, {3, 200, 3}}));
  // More samples than the library keeps: the release sample is lost, and the
  // newest held mask lacking B releases it.
  Frame(1);  // frame 4
  Frame(1);  // frame 5
  Frame(1);  // frame 6
  Frame(8);  // frames 7 to 14: 26 samples, the oldest ten (the release among them) lost
  EXPECT_EQ(EventsOf({201}), (std::vector<std::tuple<INT, INT, INT>>{{5, 201, 1}, {14, 201, 3}}));
}

TEST_F(OrbInputManagerTest, ASecondRemoteIsDisconnectedAtTheNextTick) {
  Start("0 connect 0\n3 connect 1\n");
  Frame(4);
  EXPECT_TRUE(HostWPADConnected(1));
  GKickOrbRemotes = 1;  // the connect callback's flag
  Frame();
  EXPECT_FALSE(HostWPADConnected(1));
  EXPECT_TRUE(HostWPADConnected(0));
  EXPECT_EQ(GKickOrbRemotes, 0);
}

TEST_F(OrbInputManagerTest, PadEdgesReachTheirPortsViewportOnly) {
  AddViewport(1);
  Start("0 connect 0\n1 padpress 1 A Start\n3 padrelease 1 A\n4 padpress 3 B\n");
  for (INT i = 0; i < 6; i++)
    Frame();
  std::vector<std::tuple<INT, INT, INT, INT>> Pads;
  for (const FEvent& E : GEvents)
    if (E.Key >= 148 && E.Key <= 159)
      Pads.emplace_back(E.Port, E.Frame, E.Key, E.Action);
  // Port 3 has no viewport: its pad raises nothing.
  EXPECT_EQ(Pads, (std::vector<std::tuple<INT, INT, INT, INT>>{{1, 1, 151, 1}, {1, 1, 154, 1}, {1, 3, 154, 3}}));
}

TEST_F(OrbInputManagerTest, TheStickStrafesOrTurnsNeverBothAndPauseForcesTurning) {
  PC->StickModeSetting = 1;  // strafe
  Start("0 connect 0\n0 attach 0\n0 stick 0 0.5 0.25\n");
  Frame();
  Frame();
  EXPECT_EQ(Manager->MovementMode, 2);
  Info->PausingPlayer = (APlayerReplicationInfo*)Make(APlayerReplicationInfo::StaticClass());
  Frame();
  Frame();
  Info->PausingPlayer = nullptr;
  Frame();
  std::vector<std::pair<INT, INT>> Axes;
  for (const FEvent& E : GEvents)
    if (E.Key == 224 || E.Key == 232)
      Axes.emplace_back(E.Frame, E.Key);
  EXPECT_EQ(Axes, (std::vector<std::pair<INT, INT>>{{0, 232}, {1, 232}, {2, 224}, {3, 224}, {4, 232}}));
  EXPECT_EQ(Manager->MovementMode, 2);
  EXPECT_EQ(Manager->SavedMovementMode, 0);
  EXPECT_TRUE(PC->PlayerControllerFlags & APlayerController::StrafeMode);
  // Without a SideStick no stick value goes out.
  GEvents.clear();
  Start("0 connect 0\n0 stick 0 0.5 0.25\n");
  Frame();
  EXPECT_TRUE(EventsOf({224, 225, 232, 233}).empty());
}

TEST_F(OrbInputManagerTest, ChapterTwentySixHoldsTheStickForSevenSecondsOfLevelTime) {
  GCurrentMapID = 26;
  PC->XLevel = (ULevel*)Make(ULevel::StaticClass());
  Start("0 connect 0\n0 attach 0\n0 stick 0 0.5 0\n1 press 0 A\n");
  for (INT i = 0; i < 8; i++) {
    Info->ElapsedTime = (FLOAT)i;
    Frame();
    if (i == 1) {
      EXPECT_EQ(EventsOf({200}).size(), 1u) << "buttons work during the wait";
    }
    EXPECT_EQ(EventsOf({224, 225}).empty(), i <= 7) << i;
  }
  Info->ElapsedTime = 7.5f;
  Frame();
  EXPECT_FALSE(EventsOf({224, 225}).empty());
  // Once over, the wait never comes back.
  EXPECT_TRUE(UOrbInputManager::StartWaitDone);
}

TEST_F(OrbInputManagerTest, InvalidateMovementModeAppliesTheSettingsAtOnce) {
  PC->StickModeSetting = 2;
  Start("0 connect 0\n");
  Frame();
  EXPECT_EQ(Manager->MovementMode, 1);
  PC->StickModeSetting = 1;
  PC->ChangeViewSetting = 1;
  UBOOL Handled = 0;
  Run("InvalidateMovementMode", &Handled);
  EXPECT_TRUE(Handled);
  EXPECT_EQ(Manager->MovementMode, 2);
  EXPECT_EQ(Manager->DefaultMovementMode, 2);
  EXPECT_EQ(Manager->ChangeViewMode, 2);
}

TEST_F(OrbInputManagerTest, ChangeViewDownTogglesOrSelectsTheMode) {
  PC->StickModeSetting = 2;
  PC->ChangeViewSetting = 1;
  Start("0 connect 0\n0 attach 0\n");
  Frame();
  EXPECT_EQ(Manager->MovementMode, 1);
  Run("ChangeViewDown");
  Run("ChangeViewDown");
  Frame();
  EXPECT_EQ(Manager->MovementMode, 2);
  EXPECT_TRUE(PC->PlayerControllerFlags & APlayerController::ViewChanged);
  Run("ChangeViewUp");
  Frame();
  EXPECT_EQ(Manager->MovementMode, 1);
  PC->PlayerControllerFlags |= APlayerController::ChangeViewToggles;
  Run("ChangeViewDown");
  Frame();
  EXPECT_EQ(Manager->MovementMode, 2);
  EXPECT_EQ(PC->MovementIconAlpha, 225);
  EXPECT_TRUE(PC->PlayerControllerFlags & APlayerController::StrafeIconMode);
}

// The pointer filter's settings the tests use.
class OrbPointerTest : public OrbInputManagerTest {
public:
  void SetUp() override {
    OrbInputManagerTest::SetUp();
    PC->PointerSmoothing = 1.f;
    PC->PointerExtrapolationLimit = 60.f;
    PC->PointerExtrapolationSpeedScale = 0.f;
    PC->PointerEdgePinLimit = 0.05f;
    GHandled = 0;
  }
  DWORD Lost() const { return Manager->SampleCounter - Manager->PointerHistory[Manager->PointerHistoryHead].Sample; }
  UBOOL Valid() const { return (PC->PlayerControllerFlags & APlayerController::PointerValid) != 0; }
};

TEST_F(OrbPointerTest, ASteadyPointerLostKeepsItsPlaceWithConfidenceFallingLinearly) {
  Start("0 connect 0\n0 pointer 0 0.2 0.1 1\n20 pointer 0 0.2 0.1 0\n");
  for (INT i = 0; i < 20; i++)
    Frame();
  EXPECT_EQ(PC->PointerConfidence, 255);
  EXPECT_TRUE(Valid());
  EXPECT_NEAR(PC->PointerX, 0.2f, 1e-4f);
  INT Last = 255;
  INT Frames = 0;
  for (;;) {
    Frame();
    if (!Valid())
      break;
    Frames++;
    const FLOAT L = (FLOAT)Lost();
    EXPECT_LT(L, 60.f);
    EXPECT_EQ(PC->PointerConfidence, (INT)std::lround(255.f * (1.f - L / 60.f)));
    EXPECT_LT(PC->PointerConfidence, Last);
    Last = PC->PointerConfidence;
    EXPECT_NEAR(PC->PointerX, 0.2f, 1e-4f);
    EXPECT_NEAR(PC->PointerY, 0.1f, 1e-4f);
    ASSERT_LT(Frames, 100);
  }
  EXPECT_GE((FLOAT)Lost(), 60.f);
  EXPECT_EQ(PC->PointerConfidence, 0);
  EXPECT_GE(Frames, 16);
}

TEST_F(OrbPointerTest, APointerLostMovingRightIsPinnedToTheEdgeForTheLimit) {
  // Moving right by 0.14 a frame (about 0.04 a sample), lost at x = 0.9.
  std::string Script = "0 connect 0\n";
  for (INT i = 0; i <= 10; i++)
    Script += std::to_string(i) + " pointer 0 " + std::to_string(-0.5f + 0.14f * i) + " 0 " + (i < 10 ? "1" : "0") + "\n";
  Start(Script + "20 pointer 0 0.5 0 1\n");
  for (INT i = 0; i < 10; i++)
    Frame();
  EXPECT_EQ(PC->PointerConfidence, 255);
  std::vector<INT> Confidence;
  std::vector<FLOAT> X;
  for (INT i = 0; i < 6; i++) {
    Frame();
    Confidence.push_back(PC->PointerConfidence);
    X.push_back(PC->PointerX);
  }
  // Pinned at x = 1 with confidence 33 for the 0.05 s limit (three frames),
  // then extrapolated (clamped) at a falling confidence.
  EXPECT_EQ(std::vector<INT>(Confidence.begin(), Confidence.begin() + 3), (std::vector<INT>{33, 33, 33}));
  EXPECT_EQ(std::vector<FLOAT>(X.begin(), X.begin() + 3), (std::vector<FLOAT>{1.f, 1.f, 1.f}));
  EXPECT_NE(Confidence[3], 33);
  EXPECT_GE(Manager->EdgePinTime, 0.05f);
  // Valid again: full confidence and the pin time starts over.
  for (INT i = 0; i < 5; i++)
    Frame();
  EXPECT_EQ(PC->PointerConfidence, 255);
  EXPECT_EQ(Manager->EdgePinTime, 0.f);
}

TEST_F(OrbPointerTest, SampleNumbersWrapWithUnsignedDifferences) {
  Manager->SampleCounter = 0xFFFFFFF0u;
  Start("0 connect 0\n0 pointer 0 0.3 -0.3 1\n");
  for (INT i = 0; i < 12; i++)
    Frame();
  EXPECT_LT(Manager->SampleCounter, 100u);
  EXPECT_EQ(PC->PointerConfidence, 255);
  EXPECT_NEAR(PC->PointerX, 0.3f, 1e-4f);
  EXPECT_NEAR(PC->PointerY, -0.3f, 1e-4f);
}

TEST_F(OrbPointerTest, CanvasMappingKeepsTheMargin) {
  View->SizeX = 640;
  View->SizeY = 448;
  PC->PointerMargin = 20;
  struct FCase {
    FLOAT P, X, Y;
  } Cases[] = {{-1.f, 20.f, 20.f}, {1.f, 620.f, 428.f}, {0.f, 320.f, 224.f}, {-3.f, 20.f, 20.f}, {0.5f, 470.f, 326.f}};
  for (const FCase& C : Cases) {
    FLOAT X = -1.f, Y = -1.f;
    UOrbInputManager::OrbPointerToCanvas(View, X, Y, C.P, C.P, 0.f, 0.f, 1.f);
    EXPECT_EQ(X, C.X) << C.P;
    EXPECT_EQ(Y, C.Y) << C.P;
  }
  // A viewport of no width puts every position at its centre.
  View->SizeX = 0;
  FLOAT X = -1.f, Y = -1.f;
  UOrbInputManager::OrbPointerToCanvas(View, X, Y, 1.f, -1.f, 0.f, 0.f, 1.f);
  EXPECT_EQ(X, 0.f);
  EXPECT_EQ(Y, 224.f);
}

TEST_F(OrbPointerTest, TheFirstTickCentresThePointer) {
  Start("");
  Frame();
  EXPECT_EQ(PC->PointerCanvasX, 320.f * GPixelAspectRatio);
}

TEST_F(OrbInputManagerTest, RemoteThrusts) {
  // x = 0.7 is not a thrust; a thrust held three frames gives press, release, press.
  Start("0 connect 0\n1 acc 0 0.7 -1 1.5\n3 acc 0 0 -1 1.5\n6 acc 0 0 -1 0\n");
  for (INT i = 0; i < 8; i++)
    Frame();
  EXPECT_EQ(EventsOf({164}), (std::vector<std::tuple<INT, INT, INT>>{{3, 164, 1}, {4, 164, 3}, {5, 164, 1}, {6, 164, 3}}));
}

TEST_F(OrbInputManagerTest, AReadiedGrenadePressesEveryFrameAndReleasesOnce) {
  Start("0 connect 0\n");
  Frame();
  PC->ActionFlags |= APlayerController::GrenadeMode;
  Frame();
  Frame();
  Frame();
  PC->ActionFlags &= ~APlayerController::GrenadeMode;
  Frame();
  Frame();
  EXPECT_EQ(EventsOf({165}), (std::vector<std::tuple<INT, INT, INT>>{{1, 165, 1}, {2, 165, 1}, {3, 165, 1}, {4, 165, 3}}));
  // With motion throwing a thrust throws, and the icon blinks while armed.
  GEvents.clear();
  Run("ToggleUseGrenadeMotion");
  EXPECT_TRUE(PC->ActionFlags & APlayerController::UseGrenadeMotion);
  PC->ActionFlags |= APlayerController::GrenadeMode;
  Start("0 connect 0\n0 pointer 0 0 0 1\n2 acc 0 0 -1 1.5\n");
  Frame();
  EXPECT_EQ(PC->GrenadeIconAlpha, 225);
  Frame();
  Frame();
  EXPECT_LT(PC->GrenadeIconAlpha, 225);
  EXPECT_EQ(EventsOf({164, 165}), (std::vector<std::tuple<INT, INT, INT>>{{2, 165, 1}}));
}

TEST_F(OrbInputManagerTest, SideStickShakes) {
  // A 2.6 g jolt of half a second raises nothing.
  Start("0 connect 0\n0 attach 0\n10 sidestickacc 0 0 0 2.6\n40 sidestickacc 0 0 -1 0\n");
  for (INT i = 0; i < 60; i++)
    Frame();
  EXPECT_TRUE(EventsOf({166, 167}).empty());
  // A shake of one second: 166 at 0.75 s, released 2.5 s later.
  Start("0 connect 0\n0 attach 0\n10 sidestickacc 0 0 0 2.6\n70 sidestickacc 0 0 -1 0\n");
  for (INT i = 0; i < 300; i++)
    Frame();
  std::vector<std::tuple<INT, INT, INT>> Short = EventsOf({166, 167});
  ASSERT_EQ(Short.size(), 2u);
  EXPECT_NEAR(std::get<0>(Short[0]), 10 + 45, 1);
  EXPECT_EQ(std::get<2>(Short[0]), 1);
  EXPECT_NEAR(std::get<0>(Short[1]) - std::get<0>(Short[0]), 150, 1);
  EXPECT_EQ(std::get<2>(Short[1]), 3);
  // Kept up past 2 s: 167 follows, and the two release in consecutive frames.
  GEvents.clear();
  Start("0 connect 0\n0 attach 0\n10 sidestickacc 0 0 0 2.6\n160 sidestickacc 0 0 -1 0\n");
  for (INT i = 0; i < 400; i++)
    Frame();
  std::vector<std::tuple<INT, INT, INT>> Long = EventsOf({166, 167});
  ASSERT_EQ(Long.size(), 4u);
  EXPECT_EQ(std::get<1>(Long[0]), 166);
  EXPECT_EQ(std::get<1>(Long[1]), 167);
  EXPECT_NEAR(std::get<0>(Long[1]), 10 + 120, 1);
  EXPECT_NEAR(std::get<0>(Long[2]) - std::get<0>(Long[1]), 150, 1);
  EXPECT_EQ(Long[2], std::make_tuple(std::get<0>(Long[2]), 166, 3));
  EXPECT_EQ(Long[3], std::make_tuple(std::get<0>(Long[2]) + 1, 167, 3));
}

TEST_F(OrbInputManagerTest, NoControlWarnRunsNoCheck) {
  GDoControllerWarnings = 0;
  Start("");
  Frame(60);
  for (INT i = 0; i < 3; i++)
    Frame(60);
  EXPECT_EQ(Manager->WarningState, 0);
  EXPECT_EQ(CountLog("Controller warning WARNING_LOST_CONTROLLER"), 0);
}

TEST_F(OrbInputManagerTest, HiddenWarningsStillReportAnEmptyBattery) {
  HostUseTestClock(OSSecondsToTicks(40));
  GConfig->SetBool("OrbDrv.OrbInputManager", "ShowControllerWarnings", 0);
  Start("0 connect 0\n0 battery 0 0\n");
  for (INT i = 0; i < 70; i++)
    Frame();
  EXPECT_EQ(CountLog("Controller warning WARNING_LOST_SIDESTICK"), 0);
  EXPECT_EQ(CountLog("Controller warning WARNING_BATTERY_CRITICAL"), 1);
  EXPECT_EQ(Manager->WarningState, 3);
  EXPECT_EQ(Run("SideStickAvailable PORT=0"), "TRUE\n");
  EXPECT_EQ(Run("ControllerAvailable PORT=0"), "TRUE\n");
  // Warned once for the life.
  HostAdvanceTestClock(OSSecondsToTicks(40));
  for (INT i = 0; i < 70; i++)
    Frame();
  EXPECT_EQ(CountLog("Controller warning WARNING_BATTERY_CRITICAL"), 1);
  GConfig->SetBool("OrbDrv.OrbInputManager", "ShowControllerWarnings", 1);
}

// The check asks for the warning each second while the SideStick is out; the
// log names it once.
TEST_F(OrbInputManagerTest, ASideStickOutThreeAndAHalfSecondsIsLoggedOnce) {
  Start("0 connect 0\n0 attach 0\n30 detach 0\n240 attach 0\n");
  for (INT i = 0; i < 240; i++)
    Frame();
  const INT Asked = CountLog("Controller warning WARNING_LOST_SIDESTICK");
  EXPECT_EQ(Asked, 1);
  EXPECT_EQ(Manager->WarningState, 2);
  EXPECT_EQ(Run("SideStickAvailable PORT=0"), "FALSE\n");
  for (INT i = 0; i < 61; i++)
    Frame();
  EXPECT_EQ(Manager->WarningState, 0);
  EXPECT_EQ(CountLog("Controller warning WARNING_LOST_SIDESTICK"), Asked);
}

TEST_F(OrbInputManagerTest, RumbleRunsItsDutyCycleAndDropsASecondEffect) {
  Start("0 connect 0\n");
  Frame();
  HostPADTakeNewCalls();
  auto MotorFrames = [&](INT Frames) {
    std::string Out;
    for (INT i = 0; i < Frames; i++)
      Frame();
    for (const FPadCall& Call : HostPADTakeNewCalls())
      if (Call.Kind == EPadCall::Motor)
        Out += Call.Value ? "1" : "0";
    return Out;
  };
  // Case-blind: one frame on per 1/60 s for 0.1 s, then off.
  Client->PlayFeedbackEffect("rifleFIRE");
  EXPECT_EQ(Manager->RumbleStrength, 1.f);
  EXPECT_EQ(MotorFrames(8), "1111110");
  EXPECT_EQ(Manager->RumbleActive, 0);
  Client->PlayFeedbackEffect("NoSuchEffect");
  EXPECT_EQ(Manager->RumbleStrength, 0.5f);
  EXPECT_FLOAT_EQ(Manager->RumbleDuration, 0.1f);
  Client->PlayFeedbackEffect("BigDeath");  // dropped while one runs
  EXPECT_EQ(Manager->RumbleStrength, 0.5f);
  EXPECT_EQ(MotorFrames(8), "1101010");
  Manager->StartRumbling(0.75f, 9.f / 60.f - 0.001f);
  EXPECT_EQ(MotorFrames(10), "1111011100");
  // Vibration off: no effect starts; the setting is saved and reported.
  EXPECT_EQ(Run("VibrationEnabled"), "True\n");
  Run("DisableVibration");
  EXPECT_EQ(Run("VibrationEnabled"), "False\n");
  Client->PlayFeedbackEffect("Default");
  EXPECT_EQ(MotorFrames(3), "");
  Run("EnableVibration");
  EXPECT_EQ(Run("VibrationEnabled"), "True\n");
}

TEST_F(OrbInputManagerTest, CommandsAnswerForPortsAndBindings) {
  struct FCase {
    const char* Cmd;
    const char* Reply;
  } Cases[] = {
      {"ControllerAvailable PORT=4", "FALSE\n"}, {"ControllerAvailable PORT=0", "TRUE\n"},
      {"ControllerAvailable", "FALSE\n"},        {"SideStickAvailable PORT=3", "TRUE\n"},
      {"ControllerLost PORT=0", ""},             {"SideStickLost PORT=0", ""},
      {"ControllerBatteryWarn PORT=0", ""},      {"GetBind Port=2 KeyName=A", "\n"},
      {"ChangeViewUp", ""},
  };
  for (const FCase& C : Cases) {
    UBOOL Handled = 0;
    EXPECT_EQ(Run(C.Cmd, &Handled), C.Reply) << C.Cmd;
    EXPECT_TRUE(Handled) << C.Cmd;
  }
  Manager->WarningState = 1;
  EXPECT_EQ(Run("ControllerAvailable PORT=0"), "FALSE\n");
  UBOOL Handled = 1;
  Run("NoSuchInputCommand", &Handled);
  EXPECT_FALSE(Handled);
}

TEST_F(OrbInputManagerTest, SetBindThenGetBindGivesTheNewCommand) {
  // The input object finds its axis variables through the memory cache.
  if (!GCache.IsInitialized())
    GCache.Init(65536, 1024, nullptr, 0);
  UInput::StaticInitInput();
  View->Input = (UInput*)Make(UInput::StaticClass());
  View->Input->Init(View);
  EXPECT_EQ(Run("SetBind Port=0 KeyName=OrbHome Command=\"Fire\""), "");
  EXPECT_EQ(Run("GetBind Port=0 KeyName=OrbHome"), "Fire\n");
  EXPECT_EQ(Run("GetBind Port=0 KeyName=NoSuchKey"), "\n");
}

TEST_F(OrbInputManagerTest, PointerTurningHelpers) {
  FLOAT Dh = 0.f, Dv = 0.f;
  UOrbInputManager::PointerDeadZones(1, 640, 448, Dh, Dv);
  EXPECT_FLOAT_EQ(Dv, 0.5f);
  EXPECT_FLOAT_EQ(Dh, 0.35f);
  UOrbInputManager::PointerDeadZones(4, 640, 448, Dh, Dv);
  EXPECT_FLOAT_EQ(Dv, 0.75f);
  EXPECT_FLOAT_EQ(Dh, (640.f - 112.f) / 640.f);
  // A zoom of 60 % or more turns fastest; the view climbs faster the further it looks up.
  FLOAT Sh = 0.f, Sv = 0.f;
  UOrbInputManager::PointerTurnSpeeds(90.f, 36.f, 0.5f, 0.f, Sh, Sv);
  EXPECT_FLOAT_EQ(Sh, 0.55f);
  EXPECT_FLOAT_EQ(Sv, 1.5f);
  UOrbInputManager::PointerTurnSpeeds(90.f, 10.f, -0.5f, -0.5f, Sh, Sv);
  EXPECT_FLOAT_EQ(Sh, 0.55f);
  EXPECT_FLOAT_EQ(Sv, 1.5f + 6.f * 0.33f);
  UOrbInputManager::PointerTurnSpeeds(90.f, 90.f, 0.5f, -0.2f, Sh, Sv);
  EXPECT_FLOAT_EQ(Sh, 0.25f);
  EXPECT_FLOAT_EQ(Sv, 1.5f);
  struct FCase {
    INT In, Out;
  } Cases[] = {{20000, 6369}, {-20000, -6369}, {6371, 6369}, {65536 - 1000, -24}, {0, 0}, {3185, 796}};
  for (const FCase& C : Cases) {
    INT R = C.In;
    UOrbInputManager::StabilizeRotation(R);
    EXPECT_NEAR(R, C.Out, 1) << C.In;
  }
  INT R = 40000;
  UOrbInputManager::CenterRotation(R);
  EXPECT_EQ(R, 40000 - 65536);
}

TEST_F(OrbPointerTest, InTurnModeThePointerNeverTurnsTheViewAndReportsMoves) {
  PC->StickModeSetting = 2;  // turn
  PC->Pawn = (APawn*)Make(APawn::StaticClass());
  Start("0 connect 0\n0 pointer 0 0.9 0 1\n4 pointer 0 0.9 0 1\n8 pointer 0 0.5 0 1\n");
  GHandled = 1;
  for (INT i = 0; i < 10; i++)
    Frame();
  EXPECT_TRUE(EventsOf({224, 233}).empty());
  EXPECT_FALSE(EventsOf({244}).empty());
  // In strafe mode it turns: confidence 33 (pinned) does, 32 would not.
  GEvents.clear();
  PC->StickModeSetting = 1;
  Run("InvalidateMovementMode");
  Frame();
  EXPECT_FALSE(EventsOf({224}).empty());
}

TEST_F(OrbPointerTest, OnlyAConfidenceAbove32TurnsTheViewAndOnlyInStrafeMode) {
  PC->Pawn = (APawn*)Make(APawn::StaticClass());
  Manager->CurrentViewport = View;
  GHandled = 1;
  struct FCase {
    BYTE Mode, Confidence;
    UBOOL Turns;
  } Cases[] = {{2, 32, 0}, {2, 33, 1}, {2, 255, 1}, {1, 255, 0}};
  FLOAT X = 0.1f;
  for (const FCase& C : Cases) {
    GEvents.clear();
    Manager->MovementMode = C.Mode;
    PC->PointerConfidence = C.Confidence;
    X += 0.1f;
    Manager->HandleOrbRemotePointer(X, 0.2f);
    EXPECT_EQ(!EventsOf({224}).empty(), C.Turns) << int(C.Mode) << " " << int(C.Confidence);
    // A pointer that does not turn the view reports its move.
    EXPECT_EQ(EventsOf({244}).size(), C.Turns ? 0u : 1u) << int(C.Mode) << " " << int(C.Confidence);
  }
  // Turning nobody takes invalidates the pointer for the frame.
  GHandled = 0;
  Manager->MovementMode = 2;
  PC->PointerConfidence = 255;
  PC->PlayerControllerFlags |= APlayerController::PointerValid;
  Manager->HandleOrbRemotePointer(0.5f, 0.5f);
  EXPECT_EQ(PC->PointerConfidence, 0);
  EXPECT_FALSE(PC->PlayerControllerFlags & APlayerController::PointerValid);
}

// The pointer turns the view only outside the dead zone its player input's
// setting sizes: at x = 0.4 on a 640 x 480 view the horizontal zone is 0.1875
// for setting 0 and 0.8125 for setting 4, so only the first turns.
TEST_F(OrbPointerTest, ThePlayerInputsDeadZoneSettingSizesTheTurningZone) {
  ASSERT_NE(ComposeScriptPackage("PointerTurn", "package PointerTurn\n"
                                                "class TurningPlayer extends Engine.PlayerController\n"
                                                "  var input float aBaseX\n"
                                                "  var input float aLookUp\n"),
            nullptr);
  UClass* Class = FindObject<UClass>(ANY_PACKAGE, "PointerTurn.TurningPlayer");
  ASSERT_NE(Class, nullptr);
  APlayerController* Player = (APlayerController*)Make(Class);
  Player->LevelInfo = Info;
  Player->Pawn = (APawn*)Make(APawn::StaticClass());
  Player->Player = View;
  Player->PlayerInput = (UPlayerInput*)Make(UPlayerInput::StaticClass());
  View->PlayerActor = Player;
  View->SizeX = 640;
  View->SizeY = 480;
  // The input object finds its axis variables through the memory cache.
  if (!GCache.IsInitialized())
    GCache.Init(65536, 1024, nullptr, 0);
  UInput::StaticInitInput();
  View->Input = (UInput*)Make(UInput::StaticClass());
  View->Input->Init(View);
  Manager->CurrentViewport = View;
  Manager->MovementMode = 2;
  GHandled = 0;  // the events reach the input object's axes
  UFloatProperty* Turn = FindField<UFloatProperty>(Class, "aBaseX");
  ASSERT_NE(Turn, nullptr);
  const struct {
    INT Setting;
    bool bTurns;
  } Cases[] = {{0, true}, {4, false}, {1, true}, {3, false}};
  for (const auto& C : Cases) {
    Player->PlayerInput->DeadZoneSetting = C.Setting;
    Player->PointerConfidence = 255;
    *(FLOAT*)((BYTE*)Player + Turn->Offset) = 0.f;
    Manager->HandleOrbRemotePointer(0.4f, 0.f);
    EXPECT_EQ(*(FLOAT*)((BYTE*)Player + Turn->Offset) != 0.f, C.bTurns) << C.Setting;
  }
  View->Input = nullptr;
  View->PlayerActor = PC;
}

// A game weapon as the pointer sees it: its flag word's rules and its zoom-turn
// factor, set by the test (static: the class adds no script-visible layout).
class ATestPointerWeapon : public AWeapon {
  DECLARE_CLASS(ATestPointerWeapon, AWeapon, CLASS_Transient, "OrbDrvTest")

public:
  static UBOOL bStrafes, bHalves, bVehicles;
  static FLOAT TurnFactor;
  virtual ~ATestPointerWeapon() { ConditionalDestroy(); }
  UBOOL StrafesWhenZoomed() override { return bStrafes; }
  UBOOL HalvesPointerTurn() override { return bHalves; }
  UBOOL AimAssistTakesVehicles() override { return bVehicles; }
  FLOAT ZoomTurnScale() override { return TurnFactor; }
};
IMPLEMENT_CLASS(ATestPointerWeapon)
SCRIPT_LAYOUT_EMPTY(ATestPointerWeapon)
UBOOL ATestPointerWeapon::bStrafes = 0;
UBOOL ATestPointerWeapon::bHalves = 0;
UBOOL ATestPointerWeapon::bVehicles = 0;
FLOAT ATestPointerWeapon::TurnFactor = 1.f;

// A pawn that operates a mounted weapon: mounted, though no vehicle.
class ATestMountedPawn : public APawn {
  DECLARE_CLASS(ATestMountedPawn, APawn, CLASS_Transient, "OrbDrvTest")

public:
  virtual ~ATestMountedPawn() { ConditionalDestroy(); }
  UBOOL IsMounted() override { return 1; }
};
IMPLEMENT_CLASS(ATestMountedPawn)
SCRIPT_LAYOUT_EMPTY(ATestMountedPawn)

TEST_F(OrbInputManagerTest, OnlyAZoomedGameWeaponThatAsksForItForcesStrafing) {
  PC->Pawn = (APawn*)Make(APawn::StaticClass());
  Manager->CurrentViewport = View;
  EXPECT_FALSE(Manager->IsStrafeModeRequired()) << "no weapon";
  ATestPointerWeapon* Weapon = (ATestPointerWeapon*)Make(ATestPointerWeapon::StaticClass());
  PC->Pawn->Weapon = Weapon;
  const struct {
    UBOOL bZoomed, bStrafes, bRequired;
  } Cases[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}};
  for (const auto& C : Cases) {
    Weapon->WeaponFlags = C.bZoomed ? AWeapon::bZoomed : 0;
    Weapon->bStrafes = C.bStrafes;
    EXPECT_EQ(Manager->IsStrafeModeRequired(), C.bRequired) << C.bZoomed << " " << C.bStrafes;
  }
}

TEST_F(OrbInputManagerTest, AGameWeaponMayHalveThePointersTurningSpeeds) {
  const struct {
    FLOAT FOV, Y, Pitch;
    UBOOL bHalved;
    FLOAT Sh, Sv;
  } Cases[] = {{90.f, 0.5f, 0.f, 0, 0.25f, 1.5f},          {90.f, 0.5f, 0.f, 1, 0.125f, 0.75f},
               {36.f, -0.5f, -0.5f, 1, 0.275f, 0.5f * (1.5f + 6.f * 0.33f)}};
  for (const auto& C : Cases) {
    FLOAT Sh = 0.f, Sv = 0.f;
    UOrbInputManager::PointerTurnSpeeds(90.f, C.FOV, C.Y, C.Pitch, Sh, Sv, C.bHalved);
    EXPECT_FLOAT_EQ(Sh, C.Sh) << C.FOV << " " << C.bHalved;
    EXPECT_FLOAT_EQ(Sv, C.Sv) << C.FOV << " " << C.bHalved;
  }
}

// Zoomed, the view turns towards the aim by the cubic response, scaled by
// the frame time, the turn rate and the weapon's zoom-turn factor.
TEST_F(OrbInputManagerTest, ZoomedAimingTurnsTheViewByTheWeaponsZoomTurnFactor) {
  PC->Pawn = (APawn*)Make(APawn::StaticClass());
  ATestPointerWeapon* Weapon = (ATestPointerWeapon*)Make(ATestPointerWeapon::StaticClass());
  PC->Pawn->Weapon = Weapon;
  Manager->CurrentViewport = View;
  Manager->DeltaTime = 0.5f;
  PC->ZoomTurnRate = 2.f;
  // The aim 20000 units of yaw and 3185 of pitch away from the view.
  PC->AimDirection = FRotator(3185, 20000, 0).Vector();
  const struct {
    UBOOL bZoomed;
    BYTE State;
    FLOAT Factor;
    INT Yaw, Pitch;  // the view's rotation after one frame
  } Cases[] = {
      {1, 0, 1.f, INT(0.75f * 6369), 796},   // yaw 20000 is taken as 6371 before the scaling
      {1, 0, 0.5f, INT(0.75f * 6369 * 0.5f), 398},
      {1, 7, 1.f, 0, 0},                    // state 7: not active
      {0, 0, 1.f, 0, 0},                    // not zoomed
  };
  for (const auto& C : Cases) {
    Weapon->WeaponFlags = C.bZoomed ? AWeapon::bZoomed : 0;
    Weapon->WeaponState = C.State;
    Weapon->TurnFactor = C.Factor;
    PC->Rotation = FRotator(0, 0, 0);
    Manager->HandleOrbRemoteZoomedMode();
    EXPECT_NEAR(PC->Rotation.Yaw, C.Yaw, 2) << C.Factor << " " << int(C.State);
    EXPECT_NEAR(PC->Rotation.Pitch, C.Pitch, 2) << C.Factor << " " << int(C.State);
    EXPECT_EQ(Manager->ZoomActive, C.bZoomed && C.State != 7);
  }
}

// A pawn at a mounted weapon drives: the stick steers (keys 224 and 233)
// instead of moving the pawn (225 for its Y).
TEST_F(OrbInputManagerTest, OperatingAMountedWeaponCountsAsDriving) {
  for (UClass* Class : {APawn::StaticClass(), ATestMountedPawn::StaticClass()}) {
    const UBOOL bMounted = Class == ATestMountedPawn::StaticClass();
    GEvents.clear();
    PC->Pawn = (APawn*)Make(Class);
    Start("0 connect 0\n0 attach 0\n0 stick 0 0.5 0.25\n");
    Frame();
    EXPECT_EQ(!EventsOf({233}).empty(), bMounted) << Class->GetName();
    EXPECT_EQ(!EventsOf({225}).empty(), !bMounted) << Class->GetName();
  }
}

// The turn rate and the view's rotation are script's: a rate no integer step
// holds saturates as the console's conversion does, and the offsets and the
// turn are taken modulo 2^32 as rotator units are, with no signed overflow.
TEST_F(OrbInputManagerTest, ZoomedAimingSaturatesItsStepAndWrapsTheRotation) {
  PC->Pawn = (APawn*)Make(APawn::StaticClass());
  ATestPointerWeapon* Weapon = (ATestPointerWeapon*)Make(ATestPointerWeapon::StaticClass());
  PC->Pawn->Weapon = Weapon;
  Weapon->WeaponFlags = AWeapon::bZoomed;
  Weapon->WeaponState = 0;
  Weapon->TurnFactor = 1.f;
  Manager->CurrentViewport = View;
  Manager->DeltaTime = 0.5f;
  PC->AimDirection = FRotator(3185, 20000, 0).Vector();
  const struct {
    FLOAT Rate;
    INT StartYaw, StartPitch;
    INT Yaw, Pitch;
  } Cases[] = {
      {1e30f, 0, 0, 2147418111, 2147418111},  // INT_MAX steps, centred once
      {std::numeric_limits<FLOAT>::quiet_NaN(), 0, 0, -2147418112, -2147418112},
      {2.f, INT_MIN, INT_MIN, 2147413336, 2147411743},  // offsets wrap; steps -4776 and -6369
  };
  for (const auto& C : Cases) {
    PC->ZoomTurnRate = C.Rate;
    PC->Rotation = FRotator(C.StartPitch, C.StartYaw, 0);
    Manager->HandleOrbRemoteZoomedMode();
    EXPECT_EQ(PC->Rotation.Yaw, C.Yaw) << C.Rate;
    EXPECT_EQ(PC->Rotation.Pitch, C.Pitch) << C.Rate;
    EXPECT_EQ(Manager->ZoomActive, 1);
  }
}

// A pad's event can run a bound command that closes its own viewport
// ("CLEARSPLIT" deletes the last one): the pad's further events that frame
// find the viewport again and go nowhere once it is gone.
class UClosingTestViewport : public UInputTestViewport {
  DECLARE_CLASS(UClosingTestViewport, UInputTestViewport, CLASS_Transient, "OrbDrvTest")

public:
  virtual ~UClosingTestViewport() { ConditionalDestroy(); }
  UBOOL CauseInputEvent(INT Key, INT Action, FLOAT Delta) override {
    const UBOOL Handled = UInputTestViewport::CauseInputEvent(Key, Action, Delta);
    FInputLines Out;
    Client->Exec("CLEARSPLIT", Out);
    return Handled;
  }
};
IMPLEMENT_CLASS(UClosingTestViewport)
SCRIPT_LAYOUT_EMPTY(UClosingTestViewport)

TEST_F(OrbInputManagerTest, APadEventThatClosesItsViewportEndsThatPortsEvents) {
  UClosingTestViewport* Closing = ConstructObject<UClosingTestViewport>(UClosingTestViewport::StaticClass(), Client);
  Closing->PortIndex = 1;
  ASSERT_EQ(Client->Viewports.Num(), 2);
  Start("0 connect 0\n1 padpress 1 A B X Y\n");
  Frame(2);
  EXPECT_EQ(Client->Viewports.Num(), 1);
  INT Port1 = 0;
  for (const FEvent& E : GEvents) Port1 += E.Port == 1;
  EXPECT_EQ(Port1, 1) << "the first press closed the viewport";
}

// Opening the home menu releases the held B and Z through the viewport; a
// release whose bound command closes that viewport ends the opening there
// (no menu on a viewport that is gone) and leaves the level unpaused.
TEST_F(OrbInputManagerTest, AReleaseThatClosesTheHomeMenusViewportEndsTheOpening) {
  UClosingTestViewport* Closing = ConstructObject<UClosingTestViewport>(UClosingTestViewport::StaticClass(), Client);
  Closing->PortIndex = 1;
  ULevel* Level = (ULevel*)Make(ULevel::StaticClass());
  Level->Actors.AddItem(Info);
  Info->XLevel = Level;
  PC->XLevel = Level;
  Closing->PlayerActor = PC;
  UOrbInputManager::mButtonTriggered[201 - 200] = 1;
  UOrbInputManager::mButtonTriggered[207 - 200] = 1;
  Closing->ShowHomeMenu();
  EXPECT_EQ(Client->Viewports.Num(), 1);
  EXPECT_EQ(UOrbInputManager::mButtonTriggered[201 - 200], 0);
  EXPECT_EQ(Info->PausingPlayer, nullptr);
  UOrbInputManager::mButtonTriggered[207 - 200] = 0;
}
