// The viewport's debugging commands and the client's display settings.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Core/CoreInit.h"
#include "Core/Foundation/Config.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Object/Class.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Property.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/RenderTuning.h"
#include "Engine/Render/SceneNode.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/TestClient.h"

namespace {

class ViewportTest : public FEngineLevelTest {
public:
  UTestClient* Client = nullptr;
  UViewport* Viewport = nullptr;
  APlayerController* Player = nullptr;

  void SetUp() override {
    FEngineLevelTest::SetUp();
    Client = (UTestClient*)Make(UTestClient::StaticClass());
    Viewport = Client->NewViewport(NAME_None);
    Player = (APlayerController*)Place(APlayerController::StaticClass(), "Player", FVector(0, 0, 0), 10, 10, 0, 0);
    Viewport->PlayerActor = Player;
  }
};

}  // namespace

TEST_F(ViewportTest, EveryShowWordTogglesItsBitAndStaticActorsAreTestedAgain) {
  struct FCase {
    const char* Word;
    bool bSecond;
    INT Bit;
  };
  const FCase Cases[] = {
      {"ACTORS", false, 3},     {"ACTORINFO", false, 26}, {"STATICMESHES", false, 15},     {"TERRAIN", false, 18},
      {"FOG", false, 19},       {"SKY", false, 2},        {"CORONAS", false, 22},          {"PARTICLES", false, 24},
      {"BSP", false, 25},       {"RADII", false, 1},      {"FLUID", false, 28},            {"PROJECTORS", false, 29},
      {"FALLBACKMATERIALS", false, 30}, {"COLLISION", false, 31}, {"KPROPS", false, 13},  {"PATHNODES", true, 2},
      {"COVERLINES", true, 3},  {"KDOPCOLLISION", true, 4}, {"DEPTHCOMPLEXITY", true, 5},
  };
  AActor* Static = Place(APlayerController::StaticClass(), "Static", FVector(100, 0, 0), 10, 10, 0, 0);
  Static->ActorFlags3 |= AActor::bForcedStatic;
  Level->Actors.AddItem(Player);
  Level->Actors.AddItem(Static);
  FStringOutputDevice Out;
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Word);
    Player->ShowFlags = Player->ShowFlagsExtra = 0;
    Static->RenderCacheState = 7;
    Player->RenderCacheState = 7;
    EXPECT_TRUE(Viewport->Exec(*FString::Printf("SHOW %s", C.Word), Out));
    EXPECT_EQ(C.bSecond ? Player->ShowFlagsExtra : Player->ShowFlags, 1u << C.Bit);
    EXPECT_EQ(C.bSecond ? Player->ShowFlags : Player->ShowFlagsExtra, 0u);
    EXPECT_EQ(Static->RenderCacheState, 0);
    EXPECT_EQ(Player->RenderCacheState, 7);
    Viewport->Exec(*FString::Printf("SHOW %s", C.Word), Out);
    EXPECT_EQ(Player->ShowFlags | Player->ShowFlagsExtra, 0u);
  }
  // Another word toggles nothing but still resets the static actors.
  Static->RenderCacheState = 7;
  EXPECT_TRUE(Viewport->Exec("SHOW NOSUCHWORD", Out));
  EXPECT_EQ(Player->ShowFlags | Player->ShowFlagsExtra, 0u);
  EXPECT_EQ(Static->RenderCacheState, 0);
}

TEST_F(ViewportTest, InANetworkClientsLevelTheStandaloneCommandsAreRefused) {
  Info->NetworkMode = NM_Client;
  FStringOutputDevice Out;
  for (const char* Cmd : {"SHOW ACTORS", "SHOWACTORS", "REND BONE", "RMODE 2", "FIXEDVISIBILITY"})
    EXPECT_FALSE(Viewport->Exec(Cmd, Out)) << Cmd;
  EXPECT_EQ(Player->ShowFlags, 0u);
  EXPECT_EQ(Viewport->bShowBones, 0);
  // CINEMATICS is not a standalone command.
  EXPECT_TRUE(Viewport->Exec("CINEMATICS", Out));
}

// A ratio the letterbox cannot divide by is refused with the command's
// message and leaves the ratio as it was; a positive one is taken.
TEST_F(ViewportTest, CinematicsRatioRefusesARatioOfZeroOrLessAndKeepsTheOld) {
  struct FCase {
    const char* Cmd;
    FLOAT Expected;  // the ratio afterwards
    bool bRefused;
  };
  const FCase Cases[] = {
      {"CINEMATICSRATIO 2.35", 2.35f, false}, {"CINEMATICSRATIO 0", 1.66f, true},
      {"CINEMATICSRATIO abc", 1.66f, true},   {"CINEMATICSRATIO", 1.66f, true},
      {"CINEMATICSRATIO -1.5", 1.66f, true},  {"CINEMATICSRATIO 1e39", 1.66f, true},
      {"CINEMATICSRATIO 0.5", 0.5f, false},
  };
  for (const FCase& C : Cases) {
    Viewport->CinematicsRatio = 1.66f;
    FStringOutputDevice Out;
    EXPECT_TRUE(Viewport->Exec(C.Cmd, Out)) << C.Cmd;
    EXPECT_FLOAT_EQ(Viewport->CinematicsRatio, C.Expected) << C.Cmd;
    EXPECT_EQ(std::string(*Out).find("CINEMATICSRATIO") != std::string::npos, C.bRefused) << C.Cmd << ": " << *Out;
  }
}

TEST_F(ViewportTest, ShowActorsSetsAndHideActorsClearsBitThree) {
  FStringOutputDevice Out;
  EXPECT_TRUE(Viewport->Exec("SHOWACTORS", Out));
  EXPECT_EQ(Player->ShowFlags, 8u);
  EXPECT_TRUE(Viewport->Exec("HIDEACTORS", Out));
  EXPECT_EQ(Player->ShowFlags, 0u);
}

TEST_F(ViewportTest, RealtimeFollowsTwoShowFlags) {
  const struct {
    DWORD Flags;
    UBOOL bRealtime;
  } Cases[] = {{0, 0}, {0x4000, 1}, {0x0800, 1}, {0x1000, 0}};
  for (const auto& C : Cases) {
    Player->ShowFlags = C.Flags;
    EXPECT_EQ(Viewport->IsRealtime(), C.bRealtime) << C.Flags;
  }
}

// A player controller whose script half has ClientMessage; it keeps each
// message it is sent.
class ATestMessagedController : public APlayerController {
  DECLARE_CLASS(ATestMessagedController, APlayerController, CLASS_Transient, "EngineTest")

public:
  static std::vector<std::string> Messages;
  virtual ~ATestMessagedController() { ConditionalDestroy(); }
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override {
    if (Function->GetFName() == FName("ClientMessage"))
      Messages.push_back(*(*(FString*)Parms));
  }
};
IMPLEMENT_CLASS(ATestMessagedController)
SCRIPT_LAYOUT_EMPTY(ATestMessagedController)
std::vector<std::string> ATestMessagedController::Messages;

// A display command tells the first viewport's player the new setting.
TEST_F(ViewportTest, BrightnessWithAPlayerSendsItsNewSetting) {
  FTestScriptFunction Event(ATestMessagedController::StaticClass(), "ClientMessage");
  Event.Param<UStrProperty>("S");
  Event.Param<UNameProperty>("Type");
  Event.Finish();
  Viewport->PlayerActor =
      (APlayerController*)Place(ATestMessagedController::StaticClass(), "Told", FVector(0, 0, 0), 10, 10, 0, 0);
  ATestMessagedController::Messages.clear();
  FStringOutputDevice Out;
  EXPECT_TRUE(Client->Exec("BRIGHTNESS 0.77", Out));
  EXPECT_FLOAT_EQ(Client->Brightness, 0.77f);
  EXPECT_EQ(ATestMessagedController::Messages, (std::vector<std::string>{"Brightness 7"}));
  // A setting the configuration holds as no number (a damaged flash ini)
  // still steps and tells its tenths as an integer, saturated.
  ATestMessagedController::Messages.clear();
  Client->Brightness = std::numeric_limits<FLOAT>::quiet_NaN();
  EXPECT_TRUE(Client->Exec("BRIGHTNESS +", Out));
  Client->Contrast = -1e30f;
  EXPECT_TRUE(Client->Exec("CONTRAST +", Out));
  EXPECT_EQ(ATestMessagedController::Messages,
            (std::vector<std::string>{"Brightness -2147483648", "Contrast -2147483648"}));
}

TEST_F(ViewportTest, ADisplayCommandIsSavedToTheConfiguration) {
  Disc.SetFile("orbgame.ini", "");
  Disc.SetFile("User.ini", "");
  FConfigCache* Saved = GConfig;
  GConfig = FConfigCacheIni::Factory();
  GConfig->Init("orbgame.ini", "User.ini", 0);
  FStringOutputDevice Out;
  EXPECT_TRUE(Client->Exec("BRIGHTNESS 0.3", Out));
  FLOAT Value = 0.f;
  EXPECT_TRUE(GConfig->GetFloat(*Client->GetClass()->GetPathName(), "Brightness", Value, "System"));
  EXPECT_FLOAT_EQ(Value, 0.3f);
  delete GConfig;
  GConfig = Saved;
}

TEST_F(ViewportTest, ScreenToWorldGivesTheUnnormalisedNearPlaneDirection) {
  Player->Location = FVector(100.f, 50.f, 20.f);
  Player->Rotation = FRotator(0, 16384, 0);  // facing +Y
  Player->FieldOfView = 90.f;
  Viewport->SizeX = 640;
  Viewport->SizeY = 480;
  const FVector Centre = Viewport->ScreenToWorld(FVector(320.f, 240.f, 0.f));
  EXPECT_NEAR(Centre.X, 0.f, 1e-3f);
  EXPECT_NEAR(Centre.Y, NEAR_CLIPPING_PLANE, 1e-3f);
  EXPECT_NEAR(Centre.Z, 0.f, 1e-3f);
  // At the right edge a 90-degree view is as far to the side as ahead.
  const FVector Edge = Viewport->ScreenToWorld(FVector(640.f, 240.f, 0.f));
  EXPECT_NEAR(Edge.Size(), NEAR_CLIPPING_PLANE * std::sqrt(2.f), 1e-2f);
  // A point projected and taken back lies on the same ray.
  const FVector World(300.f, 400.f, 90.f);
  const FVector Screen = Viewport->WorldToScreen(World);
  const FVector Back = Viewport->ScreenToWorld(Screen).SafeNormal();
  const FVector Ray = (World - Player->Location).SafeNormal();
  EXPECT_NEAR(Back | Ray, 1.f, 1e-4f);
}

TEST_F(ViewportTest, RModeSetsTheRenderModeFromOneUp) {
  const struct {
    const char* Command;
    INT Mode;  // the player's render mode after it, from 7
  } Cases[] = {{"RMODE 5", 5}, {"RMODE 1", 1}, {"RMODE 36", 36}, {"RMODE 0", 7}, {"RMODE -2", 7}, {"RMODE", 7}};
  FStringOutputDevice Out;
  for (const auto& C : Cases) {
    Player->ViewMode = 7;
    EXPECT_TRUE(Viewport->Exec(C.Command, Out)) << C.Command;
    EXPECT_EQ(Player->ViewMode, C.Mode) << C.Command;
  }
}

// FIXEDVISIBILITY toggles the player's fixed view; switching it on keeps the
// player's place, rotation and the world-to-camera matrix a camera there has,
// switching it off keeps what was stored.
TEST_F(ViewportTest, FixedVisibilityKeepsThePlayersViewWhenSwitchedOn) {
  FStringOutputDevice Out;
  struct FCase {
    INT Mode;
    FVector Location;
    FRotator Rotation;
  };
  const FCase Cases[] = {
      {0, FVector(100, 200, 300), FRotator(0, 16384, 0)},
      {5, FVector(-50, 10, 40), FRotator(-2000, 300, 0)},
      {13, FVector(10, 20, 30), FRotator(0, 8000, 0)},  // the top view: no rotation
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Mode);
    Player->ViewMode = C.Mode;
    Player->Location = C.Location;
    Player->Rotation = C.Rotation;
    ASSERT_TRUE(Viewport->Exec("FIXEDVISIBILITY", Out));
    EXPECT_TRUE(Player->PlayerControllerFlags & APlayerController::bFixedVisibility);
    EXPECT_EQ(Player->FixedViewLocation, C.Location);
    EXPECT_EQ(Player->FixedViewRotation, C.Rotation);
    FCameraSceneNode Camera(Viewport, &Viewport->RenderTarget, nullptr, C.Location, C.Rotation, 90.f,
                            NEAR_CLIPPING_PLANE, FAR_CLIPPING_PLANE);
    EXPECT_TRUE(Player->FixedViewMatrix == Camera.WorldToCamera);
    // Off again: the stored view stays as it was.
    Player->Location = FVector(0, 0, 0);
    ASSERT_TRUE(Viewport->Exec("FIXEDVISIBILITY", Out));
    EXPECT_FALSE(Player->PlayerControllerFlags & APlayerController::bFixedVisibility);
    EXPECT_EQ(Player->FixedViewLocation, C.Location);
  }
}

TEST_F(ViewportTest, ReportNamesTheGamesDifficultyCutToAnInteger) {
  FStringOutputDevice Out;
  Player->Location = FVector(10.7f, -3.2f, 5.f);
  Info->GameInfo = (AGameInfo*)Make(AGameInfo::StaticClass());
  const struct {
    FLOAT Difficulty;
    const char* Line;
  } Cases[] = {{2.7f, "   Difficulty: 2\r\n"}, {0.f, "   Difficulty: 0\r\n"}, {3.f, "   Difficulty: 3\r\n"}};
  for (const auto& C : Cases) {
    Info->GameInfo->Difficulty = C.Difficulty;
    appClipboardCopy("");
    EXPECT_TRUE(Viewport->Exec("REPORT", Out));
    const std::string Report = *appClipboardPaste();
    EXPECT_EQ(Report.rfind("Report:\r\n", 0), 0u) << Report;
    EXPECT_NE(Report.find("   Location: 10 -3 5\r\n"), std::string::npos) << Report;
    EXPECT_NE(Report.find("   Game class: GameInfo\r\n"), std::string::npos) << Report;
    EXPECT_NE(Report.find(C.Line), std::string::npos) << Report;
  }
  // Without a game info the level is a network client's.
  Info->GameInfo = nullptr;
  EXPECT_TRUE(Viewport->Exec("REPORT", Out));
  const std::string Report = *appClipboardPaste();
  EXPECT_NE(Report.find("   Network client\r\n"), std::string::npos) << Report;
  EXPECT_EQ(Report.find("Difficulty"), std::string::npos) << Report;
}

// The report cuts the player's place and the game's difficulty (floats that a
// map or a URL sets) to integers as the console's conversion does: beyond
// the range they saturate, NaN gives the smallest integer.
TEST_F(ViewportTest, ReportSaturatesPlacesAndDifficultiesNoIntegerHolds) {
  FStringOutputDevice Out;
  Info->GameInfo = (AGameInfo*)Make(AGameInfo::StaticClass());
  Player->Location = FVector(1e30f, -1e30f, std::nanf(""));
  Info->GameInfo->Difficulty = std::numeric_limits<FLOAT>::infinity();
  appClipboardCopy("");
  EXPECT_TRUE(Viewport->Exec("REPORT", Out));
  const std::string Report = *appClipboardPaste();
  EXPECT_NE(Report.find("   Location: 2147483647 -2147483648 -2147483648\r\n"), std::string::npos) << Report;
  EXPECT_NE(Report.find("   Difficulty: 2147483647\r\n"), std::string::npos) << Report;
}

// A command file that runs itself, directly or through another, stops at a
// nesting depth with one line saying so, instead of recursing until the
// stack runs out.
TEST_F(ViewportTest, CommandFilesThatRunThemselvesStopAtANestingDepth) {
  Disc.SetFile("loop.txt", "CINEMATICS\nEXEC loop.txt\n");
  Disc.SetFile("ping.txt", "EXEC pong.txt\n");
  Disc.SetFile("pong.txt", "EXEC ping.txt\n");
  FStringOutputDevice Out;
  Viewport->CinematicsMode = 0;
  EXPECT_TRUE(Viewport->Exec("EXEC loop.txt", Out));
  // Each level toggled it once: an even number of levels leaves it as it was,
  // an odd one toggled; either way the run came back.
  EXPECT_TRUE(Viewport->Exec("EXEC ping.txt", Out));
  EXPECT_NE(std::string(*Out).find("nest"), std::string::npos) << *Out;
  // A file run after them runs whole again.
  Disc.SetFile("once.txt", "CINEMATICS 5\n");
  EXPECT_TRUE(Viewport->Exec("EXEC once.txt", Out));
  EXPECT_EQ(Viewport->CinematicsMode, 5);
}

