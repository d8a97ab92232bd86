// Console commands: the engine's own (statistics pages, tuning values, URL
// dump, SetActor, report files), the game engine's (travel, saves, audio
// restart, movies, game mode) with the chain behind them, and the player's
// chain of receivers with ConsoleCommand through bytecode.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Core/CoreInit.h"
#include "Core/Foundation/Config.h"
#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/FileManagerOrbNAND.h"
#include "Core/Foundation/Localize.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Foundation/RunState.h"
#include "Core/Object/Class.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Property.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Inventory.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Client/AudioSubsystem.h"
#include "Tests/Support/Engine/TestClient.h"
#include "Engine/Client/MoviePlayer.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/NullRenderDevice.h"
#include "Engine/Render/RenderTuning.h"
#include "Tests/Support/Engine/GameEngineTestDoubles.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/MovieTestDoubles.h"
#include "Tests/Support/TempDir.h"
#include "Platform/Host/HostSettings.h"

namespace {

// A game engine on the test level, without a client until a test gives it
// one; the configuration comes from "orbgame.ini" on the test disc.
class ConsoleCommandTest : public FEngineLevelTest {
public:
  UTestGameEngine* Engine = nullptr;
  UTestFrameClient* Client = nullptr;
  UViewport* Viewport = nullptr;

  // The process's command line, which a case may set: put back for the next case.
  FString SavedCmdLine;

  void SetUp() override {
    FEngineLevelTest::SetUp();
    SavedCmdLine = GCmdLine ? GCmdLine : "";
    GGameEngineLog.clear();
    UseConfig("");
    Engine = (UTestGameEngine*)Make(UTestGameEngine::StaticClass());
    Engine->CurrentLevel = Level;
    Level->Engine = Engine;
  }
  void TearDown() override {
    GAudioDevice = nullptr;
    GMoviePlayer = nullptr;
    UTestRecordingAudio::bFailInit = false;
    UTestGameEngine::BrowseError = nullptr;
    FURL::StaticExit();
    delete GConfig;
    GConfig = nullptr;
    appSetCmdLine(*SavedCmdLine);
    FEngineLevelTest::TearDown();
  }
  // A fresh configuration whose [Engine.Engine] holds Keys.
  void UseConfig(const std::string& Keys) {
    Disc.SetFile("orbgame.ini", "[Engine.Engine]\n" + Keys);
    Disc.SetFile("User.ini", "");
    delete GConfig;
    GConfig = FConfigCacheIni::Factory();
    GConfig->Init("orbgame.ini", "User.ini", 1);
  }
  // A recording client with one viewport.
  void GiveClient() {
    Client = (UTestFrameClient*)Make(UTestFrameClient::StaticClass());
    Client->Engine = Engine;
    Engine->Client = Client;
    Viewport = Client->NewViewport(NAME_None);
  }
  // The result and the text of one command.
  struct FResult {
    UBOOL Handled;
    std::string Text;
  };
  FResult Run(const TCHAR* Cmd) {
    FStringOutputDevice Out;
    const UBOOL Handled = Engine->Exec(Cmd, Out);
    return {Handled, std::string(*Out)};
  }
  INT Count(const std::string& Line) const {
    INT N = 0;
    for (const std::string& L : GGameEngineLog) N += L == Line;
    return N;
  }
};

TEST_F(ConsoleCommandTest, StatRenderCyclesThroughItsFourPages) {
  std::vector<INT> Levels;
  for (INT i = 0; i < 5; i++) {
    EXPECT_TRUE(Run("STAT RENDER").Handled);
    Levels.push_back(Engine->StatRenderLevel);
  }
  EXPECT_EQ(Levels, (std::vector<INT>{1, 2, 3, 4, 0}));
}

// "ALL" switches on all but the animation, histograph and memory-card pages;
// "DEFAULT" then switches off all but the frame rate (and the memory card).
TEST_F(ConsoleCommandTest, StatAllThenDefaultLeavesOnlyTheFrameRate) {
  Engine->bStatLumenMem = 1;
  EXPECT_TRUE(Run("STAT ALL").Handled);
  for (INT UEngine::*Switch : {&UEngine::bStatFPS, &UEngine::StatRenderLevel, &UEngine::bStatHardware,
                               &UEngine::bStatScene, &UEngine::bStatGame, &UEngine::bStatNavigation,
                               &UEngine::bStatOrbRemote, &UEngine::bStatAudio, &UEngine::bStatNet, &UEngine::bStatMem,
                               &UEngine::StatMemSimple})
    EXPECT_EQ(Engine->*Switch, 1);
  EXPECT_EQ(Engine->bStatAnim, 0);
  EXPECT_EQ(Engine->bStatHistograph, 0);

  EXPECT_TRUE(Run("stat default").Handled) << "any letter case";
  EXPECT_EQ(Engine->bStatFPS, 1);
  EXPECT_EQ(Engine->bStatLumenMem, 1);
  for (INT UEngine::*Switch : {&UEngine::StatRenderLevel, &UEngine::bStatHardware, &UEngine::bStatScene,
                               &UEngine::bStatGame, &UEngine::bStatNavigation, &UEngine::bStatOrbRemote,
                               &UEngine::bStatAudio, &UEngine::bStatNet, &UEngine::bStatMem, &UEngine::StatMemSimple,
                               &UEngine::bStatAnim, &UEngine::bStatHistograph})
    EXPECT_EQ(Engine->*Switch, 0);

  EXPECT_TRUE(Run("STAT NONE").Handled);
  EXPECT_EQ(Engine->bStatFPS, 0);
  EXPECT_EQ(Engine->bStatLumenMem, 1);
}

TEST_F(ConsoleCommandTest, StatPagesFlipTheirSwitchAndUnknownOnesAreNotHandled) {
  struct FCase {
    const TCHAR* Cmd;
    INT UEngine::*Switch;
  };
  const FCase Cases[] = {
      {"STAT FPS", &UEngine::bStatFPS},         {"STAT HARDWARE", &UEngine::bStatHardware},
      {"STAT GAME", &UEngine::bStatGame},       {"STAT NAVIGATION", &UEngine::bStatNavigation},
      {"STAT ORBREMOTE", &UEngine::bStatOrbRemote}, {"STAT HISTOGRAPH", &UEngine::bStatHistograph},
      {"STAT LUMENMEM", &UEngine::bStatLumenMem}, {"STAT SCENE", &UEngine::bStatScene},
      {"STAT AUDIO", &UEngine::bStatAudio},     {"STAT NET", &UEngine::bStatNet},
      {"STAT MEM", &UEngine::bStatMem},         {"STAT MEM SIMPLE", &UEngine::StatMemSimple},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Cmd);
    Engine->*C.Switch = 5;
    EXPECT_TRUE(Run(C.Cmd).Handled);
    EXPECT_EQ(Engine->*C.Switch, 0) << "any value but 0 flips to 0";
    EXPECT_TRUE(Run(C.Cmd).Handled);
    EXPECT_EQ(Engine->*C.Switch, 1);
  }
  for (const TCHAR* Cmd : {"STAT NOSUCHPAGE", "STATS FPS", "STAT", "STAT TEXLIST"}) {
    SCOPED_TRACE(Cmd);
    EXPECT_FALSE(Run(Cmd).Handled);
  }
  // With a render device the texture page is known.
  Engine->RenderDevice = (URenderDevice*)Make(UNullRenderDevice::StaticClass());
  EXPECT_TRUE(Run("STAT TEXLIST ALL").Handled);
}

// Naming an actor switches the animation page on with it; the same name
// again switches it off and keeps the actor; no name clears it.
TEST_F(ConsoleCommandTest, StatAnimChoosesAnActorByName) {
  AActor* Runner = Place(AActor::StaticClass(), "Runner", FVector(0, 0, 0));
  EXPECT_TRUE(Run("STAT ANIM Name=runner").Handled);
  EXPECT_EQ(Engine->StatAnimActor, Runner);
  EXPECT_EQ(Engine->bStatAnim, 1);
  Run("STAT ANIM Name=Runner");
  EXPECT_EQ(Engine->StatAnimActor, Runner);
  EXPECT_EQ(Engine->bStatAnim, 0);
  Run("STAT ANIM");
  EXPECT_EQ(Engine->StatAnimActor, nullptr);
  EXPECT_EQ(Engine->bStatAnim, 1);
  Runner->ActorFlags |= AActor::bDestroyed;
  Run("STAT ANIM Name=Runner");
  EXPECT_EQ(Engine->StatAnimActor, nullptr) << "a destroyed actor is not chosen";
}

// Report files are appended through the file managers: an existing report
// keeps its bytes (the reports write nothing here) and a missing one is made.
TEST_F(ConsoleCommandTest, StatReportPagesAppendToTheirFiles) {
  const struct {
    const TCHAR* Cmd;
    const char* File;
  } Cases[] = {
      {"STAT MAP", "Z:\\System\\MapReport.txt"},
      {"STAT SOUND", "Z:\\System\\SoundReport.txt"},
      {"STAT STATICMESH", "Z:\\System\\StaticMeshReport.txt"},
      {"STAT SKELMESHINST", "Z:\\System\\SkeletalMeshInstanceReport.txt"},
      {"STAT SKELMESHTYPE", "Z:\\System\\SkeletalMeshTypeReport.txt"},
      {"STAT SKELANIM", "Z:\\System\\SkeletalAnimationReport.txt"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Cmd);
    EXPECT_FALSE(Disc.HasFile(C.File));
    EXPECT_TRUE(Run(C.Cmd).Handled);
    ASSERT_TRUE(Disc.HasFile(C.File));
    EXPECT_EQ(Disc.GetFile(C.File), "");
    Disc.SetFile(C.File, "earlier report\n");
    EXPECT_TRUE(Run(C.Cmd).Handled);
    EXPECT_EQ(Disc.GetFile(C.File), "earlier report\n");
  }
  // A file that cannot be opened is skipped.
  Disc.bRefuseWriters = true;
  EXPECT_TRUE(Run("STAT MAP").Handled);
}

// On the console the report names reach the flash file manager, which
// refuses them (they are no flash names): nothing is written anywhere.
TEST_F(ConsoleCommandTest, ReportFilesInFlashMemoryAreRefusedWithoutAFile) {
  FTempDir Dir;
  HostSettings().Nand = Dir.Path() + "/nand";
  NANDHostReset();
  GIsGWF42 = 1;
  FileUtilsOrb::ResetNandPrefix();
  for (const char* D : {"/G", "/G/System"})
    ASSERT_EQ(NANDCreateDir((std::string("/title/00010000/564d4f45/data") + D).c_str(),
                            NAND_PERM_OWNER_READ | NAND_PERM_OWNER_WRITE, 0),
              NAND_RESULT_OK);
  FFileManagerOrbNAND Flash;
  GFileManager = &Flash;
  EXPECT_TRUE(Run("STAT MAP").Handled);
  EXPECT_TRUE(Run("STAT SOUND").Handled);
  GFileManager = &Disc;
  NANDHostReset();
  for (const auto& Entry : std::filesystem::recursive_directory_iterator(Dir.Path()))
    EXPECT_FALSE(Entry.is_regular_file()) << Entry.path();
}

TEST_F(ConsoleCommandTest, TuningValuesAreSetByHand) {
  const FLOAT SavedAspect = GPixelAspectRatio, SavedNear = NEAR_CLIPPING_PLANE, SavedBias = GProjectorBiasNear;
  const struct {
    const TCHAR* Cmd;
    FLOAT Expected;
  } Aspects[] = {{"PIXELASPECT 5", 2.f}, {"PIXELASPECT 0.1", 0.5f}, {"PIXELASPECT 1.25", 1.25f}, {"PIXELASPECT", 1.f}};
  for (const auto& C : Aspects) {
    SCOPED_TRACE(C.Cmd);
    GPixelAspectRatio = 1.5f;
    EXPECT_TRUE(Run(C.Cmd).Handled);
    EXPECT_FLOAT_EQ(GPixelAspectRatio, C.Expected);
  }
  NEAR_CLIPPING_PLANE = 10.f;
  EXPECT_TRUE(Run("NEARCLIP").Handled);
  EXPECT_FLOAT_EQ(NEAR_CLIPPING_PLANE, 10.f) << "without a number the plane stays";
  Run("NEARCLIP 25");
  EXPECT_FLOAT_EQ(NEAR_CLIPPING_PLANE, 25.f);
  GProjectorBiasNear = 3.f;
  EXPECT_TRUE(Run("PROJECTORBIASNEAR").Handled);
  EXPECT_FLOAT_EQ(GProjectorBiasNear, 0.f) << "without a number the bias is 0";
  GPixelAspectRatio = SavedAspect;
  NEAR_CLIPPING_PLANE = SavedNear;
  GProjectorBiasNear = SavedBias;
}

TEST_F(ConsoleCommandTest, CrackURLListsTheURLOrWritesBadURL) {
  const FResult Bad = Run("CRACKURL /Level2");
  EXPECT_TRUE(Bad.Handled);
  EXPECT_EQ(Bad.Text, "BAD URL");
  FURL::DefaultProtocol = "vmo";
  const FResult Good = Run("CRACKURL //host:7777/Map?Team=2?Name=Ann#Spot");
  EXPECT_TRUE(Good.Handled);
  EXPECT_EQ(Good.Text, "     Protocol: vmo"
                       "         Host: host"
                       "         Port: 7777"
                       "          Map: Map"
                       "   NumOptions: 2"
                       "     Option 0: Team=2"
                       "     Option 1: Name=Ann"
                       "       Portal: Spot"
                       "       String: '//host:7777/Map?Team=2?Name=Ann#Spot'");
}

// A script actor with a plain and a configuration property, for SetActor and
// the network client's SET guard.
UClass* ComposeSettableActor(FEngineTest& Test) {
  const UObject* Package = Test.ComposeScriptPackage("EngineTestConsole",
                                                     "package EngineTestConsole\n"
                                                     "class SettableActor extends Engine.Actor\n"
                                                     "  var int Plain\n"
                                                     "  var config int Setting\n");
  UClass* Class = Package ? LoadClass<AActor>(nullptr, "EngineTestConsole.SettableActor") : nullptr;
  // The actors an earlier case of this process placed stay in memory: they are
  // gone for this case.
  for (TObjectIterator<AActor> It; Class && It; ++It)
    if (It->IsA(Class))
      It->ActorFlags |= AActor::bDestroyed;
  return Class;
}

INT& IntOf(UObject* Object, const TCHAR* Name) {
  UProperty* Property = FindField<UProperty>(Object->GetClass(), Name);
  return *(INT*)((BYTE*)Object + Property->Offset);
}

TEST_F(ConsoleCommandTest, SetActorSetsAPropertyOfTheTargetItFinds) {
  UClass* Settable = ComposeSettableActor(*this);
  ASSERT_NE(Settable, nullptr) << Warn.All();
  UProperty* Plain = FindField<UProperty>(Settable, "Plain");
  ASSERT_NE(Plain, nullptr);
  // The declared properties are editable; the command sets only those that
  // are not.
  Plain->PropertyFlags &= ~CPF_Edit;
  Plain->SetFlags(RF_Public);

  EXPECT_EQ(Run("SetActor Class=SettableActor Plain 4").Text, "Target not found") << "no live actor of the class";
  AActor* Far = Place(Settable, "FarOne", FVector(500, 0, 0));
  AActor* Near = Place(Settable, "NearOne", FVector(100, 0, 0));
  // Without a player every actor is as near as the first the object table
  // holds. New objects take the slots earlier cases freed, last freed first, so
  // either of the two may come first.
  AActor* const First = Far->GetIndex() < Near->GetIndex() ? Far : Near;
  AActor* const Second = First == Far ? Near : Far;
  EXPECT_TRUE(Run("SetActor Class=SettableActor Plain 4").Handled);
  EXPECT_EQ(IntOf(First, "Plain"), 4);
  EXPECT_EQ(IntOf(Second, "Plain"), 0);

  EXPECT_TRUE(Run("SetActor Name=nearone Plain 8").Handled);
  EXPECT_EQ(IntOf(Near, "Plain"), 8);
  // A property of the engine's own table, as its package loads it.
  EXPECT_TRUE(Run("SetActor Name=NearOne LifeRemaining 2.5").Handled);
  EXPECT_FLOAT_EQ(Near->LifeRemaining, 2.5f);
  EXPECT_TRUE(Run("SetActor Defaults Class=SettableActor Plain 9").Handled);
  EXPECT_EQ(IntOf(Settable->GetDefaultObject(), "Plain"), 9);
  // An editable property is left alone, without a reply.
  Plain->PropertyFlags |= CPF_Edit;
  const FResult Editable = Run("SetActor Name=NearOne Plain 1");
  EXPECT_EQ(IntOf(Near, "Plain"), 8);
  EXPECT_EQ(Editable.Text, "");
  EXPECT_EQ(Run("SetActor Name=Nobody Plain 1").Text, "Target not found");
  Near->ActorFlags |= AActor::bDestroyed;
  EXPECT_EQ(Run("SetActor Name=NearOne Plain 1").Text, "Target not found");
}

// The nearest live actor of the class in the player's level is the target.
TEST_F(ConsoleCommandTest, SetActorByClassTakesTheActorNearestToThePlayer) {
  UClass* Settable = ComposeSettableActor(*this);
  ASSERT_NE(Settable, nullptr) << Warn.All();
  UProperty* Plain = FindField<UProperty>(Settable, "Plain");
  Plain->PropertyFlags &= ~CPF_Edit;
  Plain->SetFlags(RF_Public);
  AActor* Far = Place(Settable, "FarOne", FVector(500, 0, 0));
  AActor* Near = Place(Settable, "NearOne", FVector(100, 0, 0));
  AActor* Elsewhere = Place(Settable, "Elsewhere", FVector(1, 0, 0));
  Elsewhere->XLevel = (ULevel*)Make(ULevel::StaticClass());
  // A client that leaves the line to the engine.
  UClient* Headless = (UClient*)Make(UTestClient::StaticClass());
  Engine->Client = Headless;
  UViewport* View = Headless->NewViewport(NAME_None);
  APlayerController* Player = (APlayerController*)Place(APlayerController::StaticClass(), "Me", FVector(0, 0, 0));
  View->PlayerActor = Player;
  EXPECT_TRUE(Run("SetActor Class=SettableActor Plain 6").Handled);
  EXPECT_EQ(IntOf(Near, "Plain"), 6);
  EXPECT_EQ(IntOf(Far, "Plain"), 0);
  EXPECT_EQ(IntOf(Elsewhere, "Plain"), 0) << "another level's actor does not count";
}

TEST_F(ConsoleCommandTest, TravelCommandsRecordAClientTravelOrBrowse) {
  EXPECT_TRUE(Run("OPEN MapB").Handled);
  EXPECT_EQ(Count("Browse MapB"), 1);
  UTestGameEngine::BrowseError = "no such map";
  EXPECT_EQ(Run("OPEN MapC").Text, "Open failed: no such map");
  EXPECT_EQ(Run("START MapC").Text, "Start failed: no such map");
  EXPECT_EQ(Run("DISCONNECT").Text, "Disconnect failed: no such map");
  EXPECT_EQ(Run("RECONNECT").Text, "Reconnect failed: no such map");
  UTestGameEngine::BrowseError = "";
  EXPECT_EQ(Run("OPEN MapC").Text, "") << "an empty error text is not reported";
  UTestGameEngine::BrowseError = nullptr;

  GiveClient();
  GGameEngineLog.clear();
  EXPECT_TRUE(Run("OPEN MapD?Team=1").Handled);
  EXPECT_STREQ(*Viewport->PendingTravelURL, "MapD?Team=1");
  EXPECT_EQ(Viewport->PendingTravelType, TRAVEL_Partial);
  EXPECT_TRUE(Run("START MapE").Handled);
  EXPECT_EQ(Viewport->PendingTravelType, TRAVEL_Absolute);
  EXPECT_TRUE(Run("DISCONNECT").Handled);
  EXPECT_EQ(Count("Exec XLIVE DISCONNECT"), 1);
  EXPECT_STREQ(*Viewport->PendingTravelURL, "?failed");
  EXPECT_EQ(Count("Browse MapD"), 0) << "the next frame travels";
}

TEST_F(ConsoleCommandTest, SimpleCommandsAnswerAndSaveCommandsNeedADigit) {
  Engine->CurrentTickRate = 29.5f;
  EXPECT_EQ(Run("GETCURRENTTICKRATE").Text, "29.500000");
  EXPECT_EQ(Run("GETMAXTICKRATE").Text, "0.000000");
  EXPECT_TRUE(Run("LOBBYLITE").Handled);

  struct FCase {
    const TCHAR* Cmd;
    const char* Logged;  // null: nothing
    const char* Reply;
  };
  const FCase Cases[] = {
      {"SAVEGAME 2", "SaveGame 2", ""},
      {"SAVEGAME x", nullptr, ""},
      {"SAVEGAME", nullptr, ""},
      {"SAVEGAMEDELETE 3", "SaveGameDelete 3", ""},
      {"SAVEGAMEDELETE -3", nullptr, ""},
      {"SAVEGAMEEXISTS 4", "SaveGameExists 4", "FALSE"},
      {"SAVEGAMEEXISTS", nullptr, ""},
      {"SAVECHECKPOINT", "SaveCheckpoint", ""},
      {"LOADCHECKPOINT", "LoadCheckpoint", ""},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Cmd);
    GGameEngineLog.clear();
    const FResult R = Run(C.Cmd);
    EXPECT_TRUE(R.Handled);
    EXPECT_EQ(R.Text, C.Reply);
    EXPECT_EQ(GGameEngineLog, C.Logged ? std::vector<std::string>{C.Logged} : std::vector<std::string>{});
  }

  const FResult Exit = Run("QUIT");
  EXPECT_TRUE(Exit.Handled);
  EXPECT_EQ(Exit.Text, "Closing by request");
  EXPECT_TRUE(GIsRequestingExit);
  GIsRequestingExit = 0;
}

// Only a dedicated server travels its clients or speaks to them.
TEST_F(ConsoleCommandTest, ServerTravelAndSayAreLeftAloneOnAClient) {
  const UBOOL SavedServer = GIsServer, SavedClient = GIsClient;
  GIsServer = 1;
  GIsClient = 1;
  EXPECT_FALSE(Run("SERVERTRAVEL MapB").Handled);
  EXPECT_FALSE(Run("SAY hello").Handled);
  GIsClient = 0;
  EXPECT_TRUE(Run("SERVERTRAVEL MapB").Handled);
  EXPECT_TRUE(Run("SAY hello").Handled);
  GIsServer = SavedServer;
  GIsClient = SavedClient;
}

TEST_F(ConsoleCommandTest, CancelConnectClearsTheProgressAndThePendingLevel) {
  EXPECT_TRUE(Run("CANCEL_CONNECT").Handled);
  EXPECT_EQ(GGameEngineLog, std::vector<std::string>{"SetProgress ||0.000000"});
  GGameEngineLog.clear();
  Engine->PendingLevel = (UPendingLevel*)Make(UTestPendingLevel::StaticClass());
  EXPECT_TRUE(Run("CANCEL_CONNECT").Handled);
  const std::string Cancelled = *LocalizeProgress("CancelledConnect", "Engine");
  EXPECT_EQ(GGameEngineLog, std::vector<std::string>{"SetProgress " + Cancelled + "||2.000000"});
  EXPECT_EQ(Engine->PendingLevel, nullptr);
}

TEST_F(ConsoleCommandTest, PreloadLogIsNotStartedWhileTheEntryLevelLoads) {
  GMapBeingLoaded = "entry";
  EXPECT_TRUE(Run("PRELOADLOG ENABLE").Handled);
  EXPECT_TRUE(Run("PRELOADLOG DISABLE").Handled);
  EXPECT_TRUE(Run("PRELOADLOG SOMETHING").Handled);
  GMapBeingLoaded = "";
}

// The audio restart deletes the device and creates the configured one again,
// listening where the old one did; without a class it runs without audio.
TEST_F(ConsoleCommandTest, SoundRebootCreatesTheConfiguredDeviceAgain) {
  UTestRecordingAudio::StaticClass();
  struct FCase {
    const char* What;
    std::string Keys;
    bool bFailInit;
    bool bNewDevice;
  };
  const FCase Cases[] = {
      {"configured", "AudioDevice=EngineTest.TestRecordingAudio\n", false, true},
      {"not configured", "", false, false},
      {"failing", "AudioDevice=EngineTest.TestRecordingAudio\n", true, false},
  };
  GiveClient();
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.What);
    UseConfig(C.Keys);
    UTestRecordingAudio::bFailInit = false;
    UTestRecordingAudio* Old = (UTestRecordingAudio*)Make(UTestRecordingAudio::StaticClass());
    Old->AddToRoot();
    GAudioDevice = Engine->AudioDevice = Old;
    Old->SetViewport(Viewport);
    GGameEngineLog.clear();
    UTestRecordingAudio::bFailInit = C.bFailInit;

    EXPECT_TRUE(Run("SOUND_REBOOT").Handled);
    std::vector<std::string> Expected{"Destroy audio"};
    if (!C.Keys.empty())
      Expected.push_back("Init audio");
    if (C.bFailInit)
      Expected.push_back("Destroy audio");
    if (C.bNewDevice)
      Expected.push_back("SetViewport");
    EXPECT_EQ(GGameEngineLog, Expected);
    EXPECT_EQ(GAudioDevice, Engine->AudioDevice);
    ASSERT_EQ(Engine->AudioDevice != nullptr, C.bNewDevice);
    if (C.bNewDevice) {
      EXPECT_EQ(Engine->AudioDevice->GetViewport(), Viewport);
      EXPECT_TRUE(Engine->AudioDevice->IsA(UTestRecordingAudio::StaticClass()));
    }
  }
  EXPECT_TRUE(Warn.Lines.empty()) << Warn.All();
  // Without a device the command does nothing.
  GGameEngineLog.clear();
  UseConfig("AudioDevice=EngineTest.TestRecordingAudio\n");
  GAudioDevice = Engine->AudioDevice = nullptr;
  EXPECT_TRUE(Run("SOUND_REBOOT").Handled);
  EXPECT_TRUE(GGameEngineLog.empty());
  EXPECT_EQ(Engine->AudioDevice, nullptr);
}

TEST_F(ConsoleCommandTest, MovieNamesTakeThePlatformsForm) {
  const struct {
    const char* In;
    const char* Out;
  } Cases[] = {
      {"C:\\Movies\\Intro.mpg", "/Movies/Intro.flk"},
      {"..\\Movies\\Intro.mpg", "../Movies/Intro.flk"},
      {"Intro.flk", "Intro.flk"},
      {"abc", "flk"},
      {"C:ab", "flk"},
      {"", "flk"},
  };
  for (const auto& C : Cases) {
    FString Name(C.In);
    ConvertToOrbMovieFilename(Name);
    EXPECT_STREQ(*Name, C.Out) << C.In;
  }
}

TEST_F(ConsoleCommandTest, PlayMovieOpensPlacesPlaysAndCloses) {
  EXPECT_FALSE(Run("PLAYMOVIE Intro.mpg").Handled) << "no movie player";
  FTestRecordingMoviePlayer Player;
  GMoviePlayer = &Player;
  Disc.SetFile("../Movies/Intro_CAPT.int", "1 Hello");
  Disc.SetFile("_CAPT.int", "1 Short");
  struct FCase {
    const TCHAR* Cmd;
    INT Result;
    std::vector<std::string> Calls;
  };
  const FCase Cases[] = {
      {"PLAYMOVIE", 0, {}},
      {"PLAYMOVIE C:\\Movies\\Intro.mpg", 7,
       {"Open /Movies/Intro.flk 1", "Position 0 0 640 480", "Play 0 1 0", "Close"}},
      {"PLAYMOVIE Intro.mpg 0 2", 7, {"Open Intro.flk 1", "Position 0 0 640 480", "Play 0 0 0", "Close"}},
      {"PLAYMOVIE Intro.mpg 1 1 1 10 20 320 240", 7,
       {"Open Intro.flk 1", "Position 10 20 320 240", "PlayThreaded 0 1 1"}},
      {"PLAYMOVIECAPTIONED ..\\Movies\\Intro.mpg", 7,
       {"Open ../Movies/Intro.flk 1", "Position 0 0 640 480", "PlayCaptioned 0 0 1 0 1 Hello FF0FF90F FFFFFFFF",
        "Close"}},
      {"PLAYMOVIECAPTIONED ..\\Movies\\Intro.mpg 5 0", 7,
       {"Open ../Movies/Intro.flk 1", "Position 0 0 640 480", "PlayCaptioned 1 0 0 0 1 Hello FF0FF90F FFFFFFFF"}},
      {"PLAYMOVIECAPTIONED Other.mpg", 7, {"Open Other.flk 1", "Position 0 0 640 480", "Play 0 1 0", "Close"}},
      // A name too short for an extension: its captions have an empty base.
      {"PLAYMOVIECAPTIONED ab", 7,
       {"Open flk 1", "Position 0 0 640 480", "PlayCaptioned 0 0 1 0 1 Short FF0FF90F FFFFFFFF", "Close"}},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Cmd);
    Player.Calls.clear();
    EXPECT_EQ(Run(C.Cmd).Handled, C.Result);
    EXPECT_EQ(Player.Calls, C.Calls);
  }
  Player.Calls.clear();
  Player.bOpens = false;
  EXPECT_EQ(Run("PLAYMOVIE Intro.mpg").Handled, 1) << "a movie that does not open";
  EXPECT_EQ(Player.Calls, std::vector<std::string>{"Open Intro.flk 1"});
}

// A caption file holding bytes no text has is named in one warning a run; the
// movie still plays with its captions. A clean one says nothing.
TEST_F(ConsoleCommandTest, ADamagedCaptionFileIsNamedOnceAndTheMovieStillPlays) {
  FTestRecordingMoviePlayer Player;
  GMoviePlayer = &Player;
  Disc.SetFile("../Movies/Bad_CAPT.int", std::string("1 Hel\x0blo\n"));
  Disc.SetFile("../Movies/Good_CAPT.int", "1 Hello\n");
  for (INT Play = 0; Play < 2; Play++) {
    Player.Calls.clear();
    Warn.Lines.clear();
    EXPECT_EQ(Run("PLAYMOVIECAPTIONED ..\\Movies\\Bad.mpg").Handled, 7);
    ASSERT_EQ(Player.Calls.size(), 4u);
    EXPECT_EQ(Player.Calls[2].rfind("PlayCaptioned ", 0), 0u) << Player.Calls[2];
    ASSERT_EQ(Warn.Lines.size(), Play ? 0u : 1u) << Warn.All();
    if (!Play) {
      EXPECT_NE(Warn.Lines[0].find("Caption file ../Movies/Bad_CAPT.int is damaged: byte 5 is not text (0x0b)"),
                std::string::npos)
          << Warn.All();
    }
  }
  Warn.Lines.clear();
  EXPECT_EQ(Run("PLAYMOVIECAPTIONED ..\\Movies\\Good.mpg").Handled, 7);
  EXPECT_TRUE(Warn.Lines.empty()) << Warn.All();
}

TEST_F(ConsoleCommandTest, GameModeAnswersWhetherASkirmishRuns) {
  appSetCmdLine("MapA");
  EXPECT_EQ(Run("GAMEMODE IS_SKIRMISH").Text, "FALSE");
  appSetCmdLine("MapA?Game=ZulGameplay.KettrowSkirmishPlus");
  EXPECT_EQ(Run("GAMEMODE IS_SKIRMISH").Text, "TRUE");
  EXPECT_EQ(Run("GAMEMODE IS_CAMPAIGN").Text, "FALSE");
  appSetCmdLine("MapA");
  GiveClient();
  APlayerController* Player = (APlayerController*)Place(APlayerController::StaticClass(), "Me", FVector(0, 0, 0));
  Viewport->PlayerActor = Player;
  Player->GameStatus.GameMode = 1;
  EXPECT_EQ(Run("GAMEMODE IS_SKIRMISH").Text, "FALSE");
  Player->GameStatus.GameMode = 2;
  EXPECT_EQ(Run("GAMEMODE IS_SKIRMISH").Text, "TRUE");
  EXPECT_NE(FindField<UStructProperty>(APlayerController::StaticClass(), "GameStatus"), nullptr);
}

// The engine offers a line to the core services before its own words.
TEST_F(ConsoleCommandTest, TheEngineOffersALineToTheCoreServicesFirst) {
  const FResult Cache = Run("DUMPCACHE");
  EXPECT_TRUE(Cache.Handled);
  EXPECT_TRUE(Run("GTIME").Handled);
  EXPECT_EQ(Run("FLUSH").Text, "Flushed engine caches");
  EXPECT_EQ(Run("RELOADSHADERS").Text, "Reloading all shaders");
  const BYTE Hot = GShowHotTerrain;
  EXPECT_TRUE(Run("SHOWHOTTERRAIN").Handled);
  EXPECT_NE(GShowHotTerrain, Hot);
  GShowHotTerrain = Hot;
  EXPECT_TRUE(Run("DUMPTIMERS all of them").Handled);
  EXPECT_FALSE(Run("NOSUCHCOMMAND").Handled);
}

// The line goes to the level before the engine: what the level takes never
// reaches the client the engine would ask first.
TEST_F(ConsoleCommandTest, ALineTheLevelTakesNeverReachesTheEngine) {
  GiveClient();
  const UBOOL Before = Level->bShowLineChecks;
  EXPECT_TRUE(Run("SHOWLINECHECK").Handled);
  EXPECT_NE(Level->bShowLineChecks, Before);
  EXPECT_EQ(Count("Exec SHOWLINECHECK"), 0);
  EXPECT_TRUE(Run("SOMETHINGELSE").Handled);
  EXPECT_EQ(Count("Exec SOMETHINGELSE"), 1);
}

// A network client may not set a plain property of an actor class by SET;
// configuration properties, game infos and other classes go on.
TEST_F(ConsoleCommandTest, ANetworkClientsSetOfAPlainActorPropertyIsRefused) {
  UClass* Settable = ComposeSettableActor(*this);
  ASSERT_NE(Settable, nullptr) << Warn.All();
  Info->NetworkMode = NM_Client;
  EXPECT_FALSE(Run("SET SettableActor Plain 5").Handled);
  EXPECT_EQ(IntOf(Settable->GetDefaultObject(), "Plain"), 0);
  EXPECT_TRUE(Run("SET SettableActor Setting 5").Handled);
  EXPECT_EQ(IntOf(Settable->GetDefaultObject(), "Setting"), 5);
  EXPECT_TRUE(Run("SET GameInfo GameInfoString1 x").Handled);
  EXPECT_TRUE(Run("SET Player GamepadIndex 3").Handled);
  Info->NetworkMode = NM_Standalone;
  EXPECT_TRUE(Run("SET SettableActor Plain 5").Handled);
  EXPECT_EQ(IntOf(Settable->GetDefaultObject(), "Plain"), 5);
}

}  // namespace
