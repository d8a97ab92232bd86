// The game engine: its frame (travel, autosave, frame-rate flags), the start-up
// without the classes the configuration names, and the travel text.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Core/Foundation/Config.h"
#include "Core/Foundation/MallocAnsiTracked.h"
#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/MemStack.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Foundation/RunState.h"
#include "Core/Object/Class.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Core/Object/Property.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Tests/Support/Engine/TestClient.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/NullRenderDevice.h"
#include "Tests/Support/Engine/GameEngineTestDoubles.h"
#include "Tests/Support/Engine/LevelTestFixture.h"

namespace {

// A game engine with a recording client of one viewport, playing the test
// level.
class GameEngineFrameTest : public FEngineLevelTest {
public:
  UTestGameEngine* Engine = nullptr;
  UTestFrameClient* Client = nullptr;
  UViewport* Viewport = nullptr;
  QWORD SavedTicks = 0;

  void SetUp() override {
    FEngineLevelTest::SetUp();
    GEngineMem.Init(65536);
    GGameEngineLog.clear();
    // Past the eleventh frame's linker release.
    SavedTicks = GTicks;
    GTicks = 100;
    Engine = (UTestGameEngine*)Make(UTestGameEngine::StaticClass());
    Client = (UTestFrameClient*)Make(UTestFrameClient::StaticClass());
    Client->Engine = Engine;
    Engine->Client = Client;
    Viewport = Client->NewViewport(NAME_None);
    Engine->CurrentLevel = Level;
    Level->Engine = Engine;
    Level->FirstDynamicIndex = 1;
    Info->TimeScale = 1.f;
    Info->AutoSaveTime = -1.f;
  }
  void TearDown() override {
    GTicks = SavedTicks;
    FEngineLevelTest::TearDown();
  }
  INT Count(const std::string& Line) const {
    INT N = 0;
    for (const std::string& L : GGameEngineLog) N += L == Line;
    return N;
  }
};

// A frame that travels ends after Browse: the client is not ticked and the
// frame is not counted; the next frame is.
TEST_F(GameEngineFrameTest, ATravellingFrameNeitherCountsNorTicksTheClient) {
  struct FCase {
    const char* Name;
    bool bByScript;
  };
  for (const FCase& C : {FCase{"script", true}, FCase{"player", false}}) {
    SCOPED_TRACE(C.Name);
    GGameEngineLog.clear();
    if (C.bByScript) {
      Info->NextTravelURL = "MapB";
      Info->NextTravelDelay = 0.f;
    } else {
      Viewport->PendingTravelURL = "MapB";
    }
    const QWORD Before = GTicks;
    Engine->Tick(0.01f);
    EXPECT_EQ(GTicks, Before);
    EXPECT_EQ(Count("Browse MapB"), 1);
    EXPECT_EQ(Count("Tick"), 0);
    EXPECT_EQ(Info->NextTravelURL.Len(), 0);
    EXPECT_EQ(Viewport->PendingTravelURL.Len(), 0);

    Engine->Tick(0.01f);
    EXPECT_EQ(GTicks, Before + 1);
    EXPECT_EQ(Count("Tick"), 1);
    EXPECT_EQ(Count("Browse MapB"), 1);
  }
}

// Script travel waits out its delay: frames before it run whole.
TEST_F(GameEngineFrameTest, ScriptTravelWaitsForItsDelay) {
  Info->NextTravelURL = "MapB";
  Info->NextTravelDelay = 0.025f;
  Engine->Tick(0.01f);
  Engine->Tick(0.01f);
  EXPECT_EQ(Count("Browse MapB"), 0);
  EXPECT_EQ(Count("Tick"), 2);
  Engine->Tick(0.01f);
  EXPECT_EQ(Count("Browse MapB"), 1);
  EXPECT_EQ(Count("Tick"), 2);
}

// The autosave fires once the level time is strictly past AutoSaveTime, then
// disarms itself; the save is copied into the current player's profile.
TEST_F(GameEngineFrameTest, AnAutosaveFiresOnceWhenTheLevelTimeIsStrictlyLater) {
  Info->LevelFlags |= ALevelInfo::bAutoSaveSkipsCollect;
  Client->LoadSaveManager = (UTestLoadSaveManager*)Make(UTestLoadSaveManager::StaticClass());
  Level->ElapsedTime = 5.0;
  Info->ElapsedTime = 5.f;
  Info->AutoSaveTime = 5.f;
  Engine->Tick(0.01f);
  EXPECT_EQ(Count("SaveGame 1"), 0) << "equal times do not save";
  EXPECT_EQ(Info->AutoSaveTime, 5.f);
  ASSERT_GT(Info->ElapsedTime, 5.f);

  Engine->Tick(0.01f);
  EXPECT_EQ(Count("SaveGame 1"), 1);
  EXPECT_EQ(Count("CopySaveGame 2 1 1"), 1);
  EXPECT_EQ(Info->AutoSaveTime, -1.f);

  Engine->Tick(0.01f);
  EXPECT_EQ(Count("SaveGame 1"), 1) << "the autosave disarmed itself";
}

// The slow-frame flags compare the frame with 1 / MinDesiredFrameRate and
// 1 / (MinDesiredFrameRate - 5), each rate clamped to 1..100.
TEST_F(GameEngineFrameTest, TheSlowFrameFlagsFollowTheMinimumFrameRate) {
  struct FCase {
    FLOAT MinRate;
    FLOAT Delta;
    bool bBelow;
    bool bFarBelow;
  };
  const FLOAT Eps = 1e-6f;
  const FCase Cases[] = {
      {30.f, 1.f / 30.f, false, false},         {30.f, 1.f / 30.f + Eps, true, false},
      {30.f, 1.f / 25.f, true, false},          {30.f, 1.f / 25.f + Eps, true, true},
      {0.f, 1.f, false, false},                 {0.f, 1.f + Eps * 2, true, true},
      {200.f, 1.f / 100.f + Eps, true, true},   {200.f, 1.f / 100.f, false, false},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << "rate " << C.MinRate << ", frame " << C.Delta);
    Client->MinDesiredFrameRate = C.MinRate;
    Engine->Tick(C.Delta);
    EXPECT_EQ((Info->LevelFlags & ALevelInfo::bBelowMinFrameRate) != 0, C.bBelow);
    EXPECT_EQ((Info->LevelFlags & ALevelInfo::bFarBelowMinFrameRate) != 0, C.bFarBelow);
  }
}

// A viewport asks for client travel; the next frame performs it.
TEST_F(GameEngineFrameTest, ClientTravelIsStoredInTheViewportForTheNextFrame) {
  Engine->SetClientTravel(Viewport, "MapC?Game=X", 1, TRAVEL_Absolute);
  EXPECT_EQ(Count("Exec FULLSCREENVIEWPORT 0"), 1);
  EXPECT_STREQ(*Viewport->PendingTravelURL, "MapC?Game=X");
  EXPECT_EQ(Viewport->bPendingTravelItems, 1);
  EXPECT_EQ(Viewport->PendingTravelType, TRAVEL_Absolute);
  Engine->Tick(0.01f);
  EXPECT_EQ(Count("Browse MapC"), 1);
}

// A client whose viewports are all gone ends the program.
TEST_F(GameEngineFrameTest, AClientWithoutViewportsRequestsExit) {
  Client->Viewports.Empty();
  GIsRequestingExit = 0;
  Engine->Tick(0.01f);
  EXPECT_EQ(GIsRequestingExit.load(), 1);
  EXPECT_EQ(Count("Tick"), 0);
  GIsRequestingExit = 0;
}

// The travel text: the header, each travel property that differs from the
// class default (array elements by index, actor references by name on their
// own line before the exported text), the closing brace.
class GameEngineTravelTextTest : public FEngineTest {};

TEST_F(GameEngineTravelTextTest, ExportTravelWritesTheChangedTravelPropertiesOfATravellingActor) {
  ASSERT_NE(ComposeScriptPackage("EngineTestTravel",
                                 "package EngineTestTravel\n"
                                 "class Traveller extends Engine.Actor\n"
                                 "  var travel int Count\n"
                                 "  var travel int Slots[3]\n"
                                 "  var travel object(Engine.Actor) Buddy\n"
                                 "  var travel int Unchanged\n"
                                 "  var int Stays\n"),
            nullptr)
      << Warn.All();
  UClass* Class = FindObject<UClass>(ANY_PACKAGE, "Traveller");
  ASSERT_NE(Class, nullptr);
  AActor* Actor = (AActor*)Make(Class, "Traveller7");
  AActor* Pal = (AActor*)Make(Class, "Pal");
  auto Int = [&](const char* Name, INT Index) -> INT& {
    UProperty* P = FindField<UProperty>(Class, Name);
    return *(INT*)((BYTE*)Actor + P->Offset + Index * P->ElementSize);
  };
  Int("Count", 0) = 7;
  Int("Slots", 1) = 3;
  Int("Stays", 0) = 9;
  UProperty* Buddy = FindField<UProperty>(Class, "Buddy");
  *(AActor**)((BYTE*)Actor + Buddy->Offset) = Pal;
  FString BuddyText;
  Buddy->ExportTextItem(BuddyText, (BYTE*)Actor + Buddy->Offset, nullptr, 0);

  FStringOutputDevice Off;
  Actor->ActorFlags2 &= ~AActor::bTravels;
  ExportTravel(Off, Actor);
  EXPECT_STREQ(*Off, "") << "an actor that does not travel writes nothing";

  Actor->ActorFlags2 |= AActor::bTravels;
  FStringOutputDevice Out;
  ExportTravel(Out, Actor);
  const std::string Expected = "Class=EngineTestTravel.Traveller Name=Traveller7\r\n{\r\n"
                               "Count=7\r\n"
                               "Slots[1]=3\r\n"
                               "Buddy=Pal\r\n" +
                               std::string(*BuddyText) + "\r\n}\r\n";
  EXPECT_EQ(std::string(*Out), Expected);
}

// A class the configuration names that does not exist: the engine warns,
// naming the key, and runs without a client, as a server does.
class GameEngineStartUpTest : public FEngineTest {
public:
  void TearDown() override {
    delete GConfig;
    GConfig = nullptr;
    GRenderDevice = nullptr;
    FEngineTest::TearDown();
  }
};

TEST_F(GameEngineStartUpTest, AMissingClassIsWarnedAboutByItsKeyAndTheEngineRunsWithoutAClient) {
  struct FCase {
    const char* Keys;
    const char* Warned;  // null: no warning
    bool bClient;
  };
  const FCase Cases[] = {
      {"", "ini:Engine.Engine.ViewportManager", false},
      {"ViewportManager=EngineTest.TestClient\n", "ini:Engine.Engine.RenderDevice", false},
      {"ViewportManager=Engine.NoSuchClient\nRenderDevice=Engine.NullRenderDevice\n",
       "ini:Engine.Engine.ViewportManager", false},
      {"ViewportManager=EngineTest.TestClient\nRenderDevice=Engine.NullRenderDevice\n", nullptr, true},
  };
  UTestClient::StaticClass();  // the configuration names it
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Keys);
    Warn.Lines.clear();
    GRenderDevice = nullptr;
    Disc.SetFile("orbgame.ini", std::string("[Engine.Engine]\n") + C.Keys);
    Disc.SetFile("User.ini", "");
    delete GConfig;
    GConfig = FConfigCacheIni::Factory();
    GConfig->Init("orbgame.ini", "User.ini", 0);
    const UBOOL SavedClient = GIsClient;
    GIsClient = 1;
    UGameEngine* Engine =
        ConstructObject<UGameEngine>(UGameEngine::StaticClass(), UObject::GetTransientPackage());
    Engine->PreInit();
    Engine->Init();
    Engine->PostInit();
    const QWORD Before = GTicks;
    Engine->Tick(0.01f);
    EXPECT_EQ(GTicks, Before + 1) << "the engine runs";
    // The warnings about configured classes; with a client the engine also
    // loads "Entry", which this disc lacks: that load warns naming the map.
    std::vector<std::string> KeyWarnings, MapWarnings;
    for (const std::string& L : Warn.Lines)
      (L.find("ini:") != std::string::npos ? KeyWarnings : MapWarnings).push_back(L);
    if (C.Warned) {
      ASSERT_EQ(KeyWarnings.size(), 1u) << Warn.All();
      EXPECT_NE(KeyWarnings[0].find(C.Warned), std::string::npos) << Warn.All();
    } else {
      EXPECT_TRUE(KeyWarnings.empty()) << Warn.All();
    }
    for (const std::string& L : MapWarnings)
      EXPECT_NE(L.find("Map Entry"), std::string::npos) << Warn.All();
    EXPECT_EQ(MapWarnings.size(), C.bClient ? 1u : 0u) << Warn.All();
    EXPECT_EQ(Engine->Client != nullptr, C.bClient);
    if (C.bClient) {
      EXPECT_TRUE(Engine->Client->IsA(UTestClient::StaticClass()));
      EXPECT_TRUE(Engine->RenderDevice && Engine->RenderDevice->IsA(UNullRenderDevice::StaticClass()));
      ASSERT_EQ(Engine->Client->Viewports.Num(), 1);
      EXPECT_EQ(Engine->Client->Viewports(0)->SizeX, 640);
      EXPECT_EQ(Engine->Client->Viewports(0)->SizeY, 480);
    }
    Engine->ConditionalDestroy();
    GIsClient = SavedClient;
  }
}

// Each start-up builds the game engine's class defaults again (registration,
// then the disc's Engine.u over the native class, with the configuration
// read into them): the earlier default object's values are released, so two
// start-ups in one process hold no more engine memory than one.
TEST_F(GameEngineStartUpTest, RebuiltClassDefaultsKeepNoBlockOfTheEarlierDefaultObject) {
  FMallocAnsiTracked* Tracked = dynamic_cast<FMallocAnsiTracked*>(GMalloc);
  if (!Tracked)
    GTEST_SKIP() << "engine memory is not tracked in this build";
  Disc.SetFile("orbgame.ini", "[Engine.GameEngine]\nFallbackMenu=GUI.SomeLongFallbackMenuName\n");
  Disc.SetFile("User.ini", "");
  delete GConfig;
  GConfig = FConfigCacheIni::Factory();
  GConfig->Init("orbgame.ini", "User.ini", 0);
  UClass* Class = UGameEngine::StaticClass();
  auto StartUp = [Class] {
    Class->BuildDefaults();
    Class->GetDefaultObject()->LoadConfig(0, Class, nullptr);
  };
  StartUp();
  ASSERT_STREQ(*((UGameEngine*)Class->GetDefaultObject())->FallbackMenu, "GUI.SomeLongFallbackMenuName");
  const INT Blocks = Tracked->GetLiveBlockCount();
  StartUp();
  EXPECT_EQ(Tracked->GetLiveBlockCount(), Blocks);
  StartUp();
  EXPECT_EQ(Tracked->GetLiveBlockCount(), Blocks);
}

}  // namespace

namespace {

// Key and axis events: dropped until the engine runs; the interaction master
// first (a consumed release still clears the held key), the analog axes
// never reach the bindings, the rest go through the held-key table.
TEST_F(GameEngineFrameTest, InputEventsGoToTheInteractionsThenTheHeldKeyTableThenTheBindings) {
  UTestInteractionMaster* Master = (UTestInteractionMaster*)Make(UTestInteractionMaster::StaticClass());
  Client->InteractionMaster = Master;
  UTestInteractionMaster::Consumed = {EInputKey(0x20)};
  UInput* Input = (UInput*)Make(UTestBindingInput::StaticClass());
  Viewport->Input = Input;
  const EInputKey Space = EInputKey(0x20), A = EInputKey(0x41);

  GIsRunning = 0;
  EXPECT_EQ(Engine->InputEvent(Viewport, A, IST_Press, 0.f, 0), 0) << "not running yet";
  EXPECT_EQ(Engine->Key(Viewport, A, 'a'), 0);
  GIsRunning = 1;
  EXPECT_EQ(Engine->Key(Viewport, A, 'a'), 1);

  // The bindings see a press once and a release only of a held key.
  EXPECT_EQ(Engine->InputEvent(Viewport, A, IST_Press, 0.f, 0), 1);
  EXPECT_EQ(Engine->InputEvent(Viewport, A, IST_Press, 0.f, 0), 0);
  EXPECT_EQ(Engine->InputEvent(Viewport, A, IST_Release, 0.f, 0), 1);
  EXPECT_EQ(Engine->InputEvent(Viewport, A, IST_Release, 0.f, 0), 0);
  EXPECT_EQ(Count("Process 65 1"), 1);
  EXPECT_EQ(Count("Process 65 3"), 1);

  // Axis events the interactions leave never reach the bindings.
  for (BYTE Axis : {0xE0, 0xE1, 0xE8, 0xE9})
    EXPECT_EQ(Engine->InputEvent(Viewport, EInputKey(Axis), IST_Axis, 0.5f, 0), 0) << INT(Axis);

  // A consumed press leaves the table alone unless the master asks; a
  // consumed release clears a held key.
  Input->KeyDownTable[Space] = 1;
  EXPECT_EQ(Engine->InputEvent(Viewport, Space, IST_Press, 0.f, 0), 1);
  EXPECT_EQ(Input->KeyDownTable[Space], 1);
  EXPECT_EQ(Engine->InputEvent(Viewport, Space, IST_Release, 0.f, 0), 1);
  EXPECT_EQ(Input->KeyDownTable[Space], 0);
  Master->MasterFlags |= UInteractionMaster::bTrackConsumedKeys;
  EXPECT_EQ(Engine->InputEvent(Viewport, Space, IST_Press, 0.f, 0), 1);
  EXPECT_EQ(Input->KeyDownTable[Space], 1);
  EXPECT_EQ(Count("Process 32 1") + Count("Process 32 3"), 0) << "consumed events never reach the bindings";
  GIsRunning = 0;
}

// The detached camera: the player's own view is captured as translation,
// inverse rotation (not for the orthographic modes) and the mode's
// projection; the scene is drawn from the detached camera.
TEST_F(GameEngineFrameTest, ADetachedCameraCapturesThePlayersViewMatrix) {
  APlayerController* Player = (APlayerController*)Make(APlayerController::StaticClass());
  Player->XLevel = Level;
  Player->LevelInfo = Info;
  Player->Location = FVector(10.f, 20.f, 30.f);
  Player->Rotation = FRotator(0, 16384, 0);
  Player->Player = Viewport;
  Viewport->PlayerActor = Player;
  Viewport->SizeX = 640;
  Viewport->SizeY = 480;
  Player->DetachedCameraFlags |= APlayerController::bDetachedCamera;
  Player->DetachedCameraLocation = FVector(1.f, 2.f, 3.f);

  struct FCase {
    INT ViewMode;
    FMatrix Projection;
    bool bRotates;
  };
  const FLOAT SX = 640.f, SY = 480.f;
  const FCase Cases[] = {
      {13, FMatrix(FPlane(SX, 0, 0, 0), FPlane(0, -SY, 0, 0), FPlane(0, 0, -1, 0), FPlane(0, 0, -30.f, 1)), false},
      {14, FMatrix(FPlane(SX, 0, 0, 0), FPlane(0, 0, -1, 0), FPlane(0, SY, 0, 0), FPlane(0, 0, -20.f, 1)), false},
      {15, FMatrix(FPlane(0, 0, 1, 0), FPlane(SX, 0, 0, 0), FPlane(0, SY, 0, 0), FPlane(0, 0, 10.f, 1)), false},
      {0, FMatrix(FPlane(0, 0, 1, 0), FPlane(SX, 0, 0, 0), FPlane(0, SY, 0, 0), FPlane(0, 0, 0, 1)), true},
  };
  GIsRunning = 1;
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.ViewMode);
    GGameEngineLog.clear();
    Player->ViewMode = C.ViewMode;
    Engine->Draw(Viewport, 1, nullptr, nullptr);
    FMatrix View = FTranslationMatrix(FVector(-10.f, -20.f, -30.f));
    if (C.bRotates)
      View = View * FInverseRotationMatrix(Player->Rotation);
    const FMatrix Expected = View * C.Projection;
    for (INT Row = 0; Row < 4; Row++)
      for (INT Col = 0; Col < 4; Col++)
        EXPECT_NEAR(Player->CapturedViewMatrix.M[Row][Col], Expected.M[Row][Col], 1e-3f) << Row << "," << Col;
    EXPECT_EQ(Count("Lock"), 1);
    EXPECT_EQ(Count("Unlock"), 1);
    EXPECT_EQ(Viewport->PresentPending, 1) << "the frame shows at the next draw";
    EXPECT_EQ(Viewport->CurrentSceneNode, nullptr);
  }
  // The frame drawn last is presented first; a draw without Blit leaves
  // nothing to present.
  GGameEngineLog.clear();
  Engine->Draw(Viewport, 0, nullptr, nullptr);
  EXPECT_EQ(Count("Present"), 1);
  Engine->Draw(Viewport, 0, nullptr, nullptr);
  EXPECT_EQ(Count("Present"), 1);
  GIsRunning = 0;
}

// A new device asks for the level's precache; the precache answers it once,
// leaves the first viewport unmarked and the level precached, and a second
// call without a request does nothing.
TEST_F(GameEngineFrameTest, ThePrecacheAnswersTheDevicesRequestOnce) {
  UNullRenderDevice* Device = (UNullRenderDevice*)Make(UNullRenderDevice::StaticClass());
  Device->Init();
  Engine->RenderDevice = Device;
  Viewport->RenderDevice = Device;
  EXPECT_EQ(Device->PrecacheOnFlip, 1u);
  Level->bTexturesPrecached = 0;
  Engine->PrecacheTextures();
  EXPECT_EQ(Device->PrecacheOnFlip, 0u);
  EXPECT_EQ(Level->bTexturesPrecached, 1);
  EXPECT_EQ(Viewport->bPrecaching, 0);
  Level->bTexturesPrecached = 0;
  Engine->PrecacheTextures();
  EXPECT_EQ(Level->bTexturesPrecached, 0) << "no request";
  Engine->RenderDevice = nullptr;
  Viewport->RenderDevice = nullptr;
}

}  // namespace
