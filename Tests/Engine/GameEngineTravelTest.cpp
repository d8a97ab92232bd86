// Browse and the map load: which travel reboots, which loads at once, the
// returns to a menu, the saved-game slots, link files, and the actor list a
// map load leaves.
#include <string>
#include <vector>

#include "Core/Foundation/Config.h"
#include "Core/Foundation/CoreGlobals.h"
#include "Core/CoreInit.h"
#include "Core/Object/Class.h"
#include "Core/Object/Linker.h"
#include "Core/Object/Package.h"
#include "Core/Object/System.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Actors/EngineActors.h"
#include "Engine/Actors/Info.h"
#include "Engine/Canvas/Interaction.h"
#include "Tests/Support/Engine/TestClient.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/GameEngine.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionHash.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/TravelTestDoubles.h"

namespace {

std::vector<std::string> GReboots;
void RecordReboot(const TCHAR* URL) { GReboots.push_back(URL); }

class GameEngineTravelTest : public FGameEngineMapTest {
public:

  void SetUp() override {
    FGameEngineMapTest::SetUp();
    GReboots.clear();
    GRebootToLevel = RecordReboot;
    appSetCmdLine("MapA");
    // The level the tests start in.
    Level->Engine = Engine;
    Engine->CurrentLevel = Level;
    for (const char* Map : {"MapB", "Entry"})
      SaveMap(Map);
  }

  void TearDown() override {
    GRebootToLevel = nullptr;
    FGameEngineMapTest::TearDown();
  }

  // A map package "../Maps/<Name>.zulmap" holding a level "MyLevel": level
  // info, brush, then one note for each entry of Static, unmovable when it is
  // true; not left in memory.
  void SaveMap(const char* Name, const std::vector<bool>& Static = {}) {
    UPackage* Map = UObject::CreatePackage(nullptr, Name);
    ULevel* MapLevel = (ULevel*)UObject::StaticConstructObject(ULevel::StaticClass(), Map, FName("MyLevel"),
                                                               RF_Public | RF_Standalone);
    for (UClass* Class : {ALevelInfo::StaticClass(), ABrush::StaticClass()})
      MapLevel->Actors.AddItem((AActor*)UObject::StaticConstructObject(Class, Map));
    for (bool bStatic : Static) {
      AActor* Note = (AActor*)UObject::StaticConstructObject(ANote::StaticClass(), Map);
      Note->ActorFlags = bStatic ? (Note->ActorFlags | AActor::bNotMovable) : (Note->ActorFlags & ~AActor::bNotMovable);
      MapLevel->Actors.AddItem(Note);
    }
    for (INT i = 0; i < MapLevel->Actors.Num(); i++)
      MapLevel->Actors(i)->LevelInfo = (ALevelInfo*)MapLevel->Actors(0);
    ASSERT_TRUE(SavePackage(Map, nullptr, RF_Standalone, *FString::Printf("../Maps/%s.zulmap", Name)));
    MapLevel->ClearFlags(RF_Standalone);
    Map->Rename(*FString::Printf("Saved%s", Name));
    UObject::CollectGarbage(RF_Native);
  }

  INT Browse(const char* Text, FString* Error = nullptr) {
    return BrowseURL(FURL(nullptr, Text, TRAVEL_Absolute), Error);
  }
  INT BrowseURL(const FURL& URL, FString* Error = nullptr) {
    FString Local;
    return Engine->Browse(URL, nullptr, Error ? *Error : Local);
  }
  // A URL whose map is Map (a name the parser would take for a host).
  static FURL MapURL(const char* Map) {
    FURL URL(nullptr);
    URL.Map = Map;
    return URL;
  }
  std::string LoadedMap() const {
    return Engine->CurrentLevel && Engine->CurrentLevel != Level ? Engine->CurrentLevel->GetOuter()->GetName()
                                                                 : "";
  }
};

// With a level loaded, a local map reboots into it unless something forbids
// the reboot; then it is loaded at once.
struct FLocalMapCase {
  const char* URL;
  const char* CommandLine;
  const char* Reboot;  // the URL the reboot was asked for, "" for none
  const char* Loaded;  // the map loaded at once, "" for none
  const char* LevelURL;
};

class BrowseLocalMapTest : public GameEngineTravelTest, public testing::WithParamInterface<FLocalMapCase> {};

TEST_P(BrowseLocalMapTest, RebootsOrLoadsAtOnce) {
  const FLocalMapCase& Case = GetParam();
  appSetCmdLine(Case.CommandLine);
  FString Error = "stale";
  EXPECT_EQ(Browse(Case.URL, &Error), 1) << Warn.All();
  EXPECT_EQ(Error, "");
  EXPECT_EQ(GReboots, std::string(Case.Reboot).empty() ? std::vector<std::string>{}
                                                      : std::vector<std::string>{Case.Reboot});
  EXPECT_EQ(LoadedMap(), Case.Loaded);
  if (*Case.Loaded) {
    EXPECT_EQ(std::string(*Engine->CurrentLevel->URL.String(0)), Case.LevelURL);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrowseLocalMapTest,
    testing::Values(FLocalMapCase{"MapB?Team=2", "MapA", "MapB?Team=2", "", ""},
                    FLocalMapCase{"MapB?NOREBOOT?Team=2", "MapA", "", "MapB", "MapB?Team=2"},
                    FLocalMapCase{"MapB?NORELAY=1", "MapA -NOREL", "", "MapB", "MapB"},
                    FLocalMapCase{"Entry?EntryPoint=3?Team=1", "MapA", "", "Entry", "Entry?Team=1"}));

// The start URL's map is the command line's first token, unless that token is
// "SERVER" (any case; the next one is taken instead) or a switch; without a
// map the default local map is used.
TEST_F(GameEngineTravelTest, TheCommandLinesFirstTokenIsTheMapUnlessItIsServerOrASwitch) {
  const FString SavedLocalMap = FURL::DefaultLocalMap;
  FURL::DefaultLocalMap = FString("Index.zulmap");
  const FString DefaultMap = FURL(nullptr, *FURL::DefaultLocalMap, TRAVEL_Partial).Map;
  ASSERT_FALSE(DefaultMap.Len() == 0);
  struct FCase {
    const char* CmdLine;
    const char* Map;  // null: the default local map
  } Cases[] = {
      {"MapB", "MapB"},
      {"MapB -NOSOUND", "MapB"},
      {"SERVER MapB", "MapB"},
      {"server MapB", "MapB"},
      {"SERVER", nullptr},
      {"SERVER -NOSOUND", nullptr},
      {"-NOSOUND", nullptr},
      {"-NOSOUND MapB", nullptr},
      {"", nullptr},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.CmdLine);
    appSetCmdLine(C.CmdLine);
    const FURL URL = Engine->ParseCommandLineURL();
    EXPECT_STREQ(*URL.Map, C.Map ? C.Map : *DefaultMap);
  }
  appSetCmdLine("MapA");
  FURL::DefaultLocalMap = SavedLocalMap;
}

TEST_F(GameEngineTravelTest, BeforeAnyLevelIsLoadedALocalMapLoadsAtOnce) {
  Engine->CurrentLevel = nullptr;
  EXPECT_EQ(Browse("MapB"), 1) << Warn.All();
  EXPECT_TRUE(GReboots.empty());
  EXPECT_EQ(LoadedMap(), "MapB");
}

TEST_F(GameEngineTravelTest, AMapThatDoesNotLoadWarnsNamingItAndLeavesNoLevel) {
  Engine->CurrentLevel = nullptr;
  FString Error = "stale";
  EXPECT_EQ(Browse("Nowhere?Quiet", &Error), 0);
  EXPECT_EQ(Error, "");
  EXPECT_EQ(Engine->CurrentLevel, nullptr);
  ASSERT_EQ(Warn.Lines.size(), 1u) << Warn.All();
  EXPECT_NE(Warn.Lines[0].find("Nowhere"), std::string::npos) << Warn.All();
}

TEST_F(GameEngineTravelTest, EntrySwitchesToTheEntryLevelWithoutLoadingOrRebooting) {
  ULevel* Entry = (ULevel*)Make(ULevel::StaticClass());
  ALevelInfo* EntryInfo = MakeLevelInfo();
  EntryInfo->ActivityState = 4;
  Entry->Actors.AddItem(EntryInfo);
  Engine->EntryLevel = Entry;
  EXPECT_EQ(Browse("MapB?entry"), 1);
  EXPECT_TRUE(GReboots.empty());
  EXPECT_EQ(Engine->CurrentLevel, Entry);
  EXPECT_EQ(EntryInfo->ActivityState, 0);
}

TEST_F(GameEngineTravelTest, RestartRebootsIntoTheLastTravelURL) {
  Engine->LastTravelURL = FURL(nullptr, "MapA?Team=3#Door", TRAVEL_Absolute);
  EXPECT_EQ(Browse("Elsewhere?restart"), 1);
  EXPECT_EQ(GReboots, (std::vector<std::string>{*Engine->LastTravelURL.String(0)}));
}

TEST_F(GameEngineTravelTest, FailedUsesTheStoredPendingMenuOnceAndEmptiesItInTheDefaultsAndTheIni) {
  UGameEngine* Defaults = (UGameEngine*)UGameEngine::StaticClass()->GetDefaultObject();
  Defaults->PendingMenu = "GUI.zul_Lobby";
  Defaults->PendingMenuArg = "Room2";
  Engine->PendingMenu = "GUI.zul_Own";
  Engine->FallbackMenu = "GUI.zul_Fallback";
  EXPECT_EQ(Browse("MapB?failed"), 1);
  EXPECT_EQ(Defaults->PendingMenu, "");
  EXPECT_EQ(Defaults->PendingMenuArg, "");
  EXPECT_EQ(Engine->PendingMenu, "GUI.zul_Own");
  FString Saved = "unread";
  EXPECT_TRUE(GConfig->GetString("Engine.GameEngine", "PendingMenu", Saved));
  EXPECT_EQ(Saved, "");
  // The second failure falls back.
  EXPECT_EQ(Browse("MapB?failed"), 1);
  ASSERT_EQ(GReboots.size(), 2u);
  EXPECT_NE(GReboots[0].find("Menu=GUI.zul_Lobby?MenuArg1=Room2"), std::string::npos) << GReboots[0];
  EXPECT_NE(GReboots[1].find("Menu=GUI.zul_Fallback"), std::string::npos) << GReboots[1];
  EXPECT_EQ(GReboots[1].find("failed"), std::string::npos) << GReboots[1];
}

TEST_F(GameEngineTravelTest, FailedWithoutAnyMenuReturnsToTheMainMenuOfTheMenuMap) {
  EXPECT_EQ(Browse("MapB?failed"), 1);
  ASSERT_EQ(GReboots.size(), 1u);
  const FURL Next(nullptr, GReboots[0].c_str(), TRAVEL_Absolute);
  EXPECT_EQ(Next.Map, FURL(nullptr, *FURL::DefaultMenuMap, TRAVEL_Absolute).Map);
  EXPECT_TRUE(Next.HasOption("Menu=GUI.zul_MenuMain")) << GReboots[0];
}

TEST_F(GameEngineTravelTest, LoadingSlot3AtPushedCount2CopiesTwoStackFilesAndDeletesTheRest) {
  SaveMap("SlotMap");
  Disc.SetFile("../Save/Save3.usa", Disc.GetFile("../Maps/SlotMap.zulmap"));
  // The saved game's level, as its load leaves it (the count is not a
  // saved property): 2 levels pushed.
  ULevel* Saved = (ULevel*)UObject::StaticLoadObject(ULevel::StaticClass(), nullptr, "MyLevel", "../Save/Save3.usa",
                                                     0x1, nullptr);
  ASSERT_NE(Saved, nullptr) << Warn.All();
  Saved->GetLevelInfo()->PushedLevelCount = 2;
  for (const char* File : {"../Save/Save30.usa", "../Save/Save31.usa"})
    Disc.SetFile(File, std::string("slot ") + File);
  for (const char* File : {"../Save/Game0.usa", "../Save/Game1.usa", "../Save/Game2.usa", "../Save/Game3.usa",
                           "../Save/Game5.usa"})
    Disc.SetFile(File, "old");
  ASSERT_EQ(Browse("MapB?load=3"), 1) << Warn.All();
  ASSERT_NE(Engine->CurrentLevel, nullptr);
  EXPECT_EQ(Engine->CurrentLevel, Saved);
  EXPECT_EQ(Engine->CurrentLevel->GetLevelInfo()->PushedLevelCount, 2);
  EXPECT_TRUE(GReboots.empty());
  EXPECT_EQ(Disc.GetFile("../Save/Game0.usa"), "slot ../Save/Save30.usa");
  EXPECT_EQ(Disc.GetFile("../Save/Game1.usa"), "slot ../Save/Save31.usa");
  EXPECT_FALSE(Disc.HasFile("../Save/Game2.usa"));
  EXPECT_FALSE(Disc.HasFile("../Save/Game3.usa"));
  EXPECT_TRUE(Disc.HasFile("../Save/Game5.usa")) << "past the unbroken run";
  EXPECT_EQ(Engine->LastTravelURL.String(0), Engine->CurrentLevel->URL.String(0));
}

TEST_F(GameEngineTravelTest, ALinkFileWithoutTheServerKeyFailsWithInvalidLink) {
  Disc.SetFile("Far.quorin.ini", "[Link]\nOther=1\n");
  FString Error;
  EXPECT_EQ(BrowseURL(MapURL("Far.quorin"), &Error), 0);
  // Before the engine has started the localized text is its key.
  EXPECT_EQ(Error, "InvalidLink");
  EXPECT_TRUE(GReboots.empty());
}

TEST_F(GameEngineTravelTest, ALinkFileWithTheServerKeyTravelsWhereItSays) {
  // The configuration cache reads a name without a three- or four-letter
  // extension with ".ini" added.
  Disc.SetFile("Near.quorin.ini", "[Link]\nServer=MapB?Team=4\n");
  EXPECT_EQ(BrowseURL(MapURL("Near.quorin")), 1) << Warn.All();
  EXPECT_EQ(GReboots, (std::vector<std::string>{"MapB?Team=4"}));
}

TEST_F(GameEngineTravelTest, OtherProtocolsAndNetworkURLsFail) {
  FString Error;
  EXPECT_EQ(Browse("http://example.invalid/page", &Error), 0);
  EXPECT_EQ(Error, "");
  EXPECT_TRUE(GReboots.empty());
}

TEST_F(GameEngineTravelTest, AfterTheMapLoadOnlyTheUnmovableActorsComeBeforeTheFirstDynamicOne) {
  SaveMap("Sorted", {false, true, false, true, true});
  Engine->CurrentLevel = nullptr;
  EXPECT_EQ(Browse("Sorted"), 1) << Warn.All();
  ULevel* Loaded = Engine->CurrentLevel;
  ASSERT_NE(Loaded, nullptr);
  // Level info, brush, three static notes, two dynamic ones, then the game
  // info and the default physics volume made by the load.
  EXPECT_EQ(Loaded->FirstDynamicIndex, 5);
  EXPECT_EQ(Loaded->Actors.Num(), 9);
  for (INT i = 0; i < Loaded->Actors.Num(); i++) {
    ASSERT_NE(Loaded->Actors(i), nullptr) << i;
    if (i >= 2) {
      EXPECT_EQ((Loaded->Actors(i)->ActorFlags & AActor::bNotMovable) != 0, i < Loaded->FirstDynamicIndex) << i;
    }
  }
  ALevelInfo* LoadedInfo = Loaded->GetLevelInfo();
  ASSERT_NE(LoadedInfo->GameInfo, nullptr);
  EXPECT_EQ(Loaded->Actors(7), LoadedInfo->GameInfo);
  EXPECT_TRUE(LoadedInfo->LevelFlags & ALevelInfo::bActorsInitialized);
  EXPECT_FALSE(LoadedInfo->LevelFlags & ALevelInfo::bStartingUp);
  EXPECT_EQ(LoadedInfo->EngineVersionText, "2229");
  EXPECT_EQ(Engine->LastTravelURL.String(0), FString("Sorted"));
}

// A loaded level has no autosave pending, even when its level info class
// came from a package (which keeps no transient defaults: the time reads 0).
TEST_F(GameEngineTravelTest, ALoadedLevelHasNoAutosavePending) {
  SaveMap("Armed");
  ALevelInfo* Defaults = (ALevelInfo*)ALevelInfo::StaticClass()->GetDefaultObject();
  const FLOAT Saved = Defaults->AutoSaveTime;
  Defaults->AutoSaveTime = 0.f;
  Engine->CurrentLevel = nullptr;
  const UBOOL bLoaded = Browse("Armed");
  Defaults->AutoSaveTime = Saved;
  ASSERT_EQ(bLoaded, 1) << Warn.All();
  ASSERT_NE(Engine->CurrentLevel, nullptr);
  EXPECT_EQ(Engine->CurrentLevel->GetLevelInfo()->AutoSaveTime, -1.f);
}

TEST_F(GameEngineTravelTest, TheGameClassIsTheLastGameOptionReadFromItsOwnOption) {
  ASSERT_NE(ComposeScriptPackage("EngineTestGames", "package EngineTestGames\n"
                                                    "class LongGame extends Engine.GameInfo\n"),
            nullptr);
  Engine->CurrentLevel = nullptr;
  EXPECT_EQ(Browse("MapB?Game=Engine.Nowhere?Game=EngineTestGames.LongGame?Team=1"), 1) << Warn.All();
  ASSERT_NE(Engine->CurrentLevel, nullptr);
  AGameInfo* Game = Engine->CurrentLevel->GetLevelInfo()->GameInfo;
  ASSERT_NE(Game, nullptr);
  EXPECT_STREQ(Game->GetClass()->GetName(), "LongGame");
}

TEST_F(GameEngineTravelTest, TheURLsMenuOpensOnTheFirstViewportsGUIController) {
  ATestTravelNatives::StaticClass();  // its natives' numbers
  ASSERT_NE(ComposeScriptPackage("EngineTestMenus", "package EngineTestMenus\n" + MenuRecordingController("Menus")),
            nullptr);
  UClass* Menus = LoadClass<UBaseGUIController>(nullptr, "EngineTestMenus.Menus");
  ASSERT_NE(Menus, nullptr);
  GOpenedMenus.clear();
  Engine->Client = (UClient*)Make(UTestAnsweringClient::StaticClass());
  UViewport* Viewport = Engine->Client->NewViewport(NAME_None);
  ASSERT_NE(Viewport, nullptr);
  Viewport->GUIController = Make(Menus);
  // Options not yet printed and parsed again: the menu name keeps the tail.
  FURL Unparsed(nullptr);
  Unparsed.AddOption("Menu=GUI.zul_Lobby?MenuArg1=Room2");
  Engine->URLMenuLoad(Unparsed, nullptr);
  Engine->URLMenuLoad(FURL(nullptr, "Map?Menu=GUI.zul_Lobby?MenuArg1=Room2?MenuArg2=\"a b\"", TRAVEL_Absolute),
                      nullptr);
  Engine->URLMenuLoad(FURL(nullptr, "Map?Team=1", TRAVEL_Absolute), nullptr);
  EXPECT_EQ(GOpenedMenus, (std::vector<std::string>{"GUI.zul_Lobby?MenuArg1=Room2|Room2|",
                                                    "GUI.zul_Lobby|Room2|a b"}));
  // "entry" opens the URL's menu on the entry level.
  ULevel* Entry = (ULevel*)Make(ULevel::StaticClass());
  Entry->Actors.AddItem(MakeLevelInfo());
  Engine->EntryLevel = Entry;
  GOpenedMenus.clear();
  EXPECT_EQ(Browse("MapB?entry?Menu=GUI.zul_MenuMain"), 1);
  EXPECT_EQ(GOpenedMenus, (std::vector<std::string>{"GUI.zul_MenuMain||"}));
}

}  // namespace
