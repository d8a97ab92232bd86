// The controller's services to the menu scripts: devices and profiles from
// the command line and the viewports, the gamer sort, the disc's maps, the
// resolution, the engine and its main menu, the player of a viewport, and
// the natives that script calls them through.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/FileManagerOrbDVD.h"
#include "Core/Object/System.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Client/Client.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/GameEngine.h"
#include "Engine/Game/URL.h"
#include "GUI/GUIClasses.h"
#include "GUI/GUIWidgets.h"
#include "Platform/DVD/DVD.h"
#include "Platform/Host/HostSettings.h"
#include "Tests/GUI/GUITestFixture.h"
#include "Tests/Support/MemoryFileManager.h"
#include "Tests/Support/TempDir.h"

namespace {

// A disc whose file search answers from a fixed set of files, by name without
// the folder as the disc's does, and keeps every pattern asked. "/" names the
// disc's root, which holds the folders that "../" names from "System".
class FMapFolderDisc : public FTestMemoryFileManager {
public:
  // The last two are there to be left out: a file in the maps' folder with another extension, and
  // one in another folder.
  std::vector<std::string> Files = {"../Maps/Menu_map.zulmap", "../Maps/DiscTestMap.zulmap", "../Maps/Entry.zulmap",
                                    "../Maps/Notes.txt", "../System/Core.u"};
  std::vector<std::string> Patterns;
  void FindFiles(const TCHAR* Wildcard, TArray<FString>& Result, UBOOL Plain, UBOOL) override {
    Patterns.push_back(Wildcard);
    std::string Pattern = Wildcard;
    if (Pattern.rfind("/", 0) == 0)
      Pattern = ".." + Pattern;
    for (const std::string& File : Files)
      if (Plain && WildcardMatch(Pattern.c_str(), File.c_str()))
        Result.AddItem(FString(File.substr(File.rfind('/') + 1).c_str()));
  }
};

class GUIControllerServicesTest : public FGUITest {
public:
  // The command line belongs to the whole process, so it is cleared or the next test would read
  // this one's switches.
  void TearDown() override {
    appSetCmdLine("");
    FGUITest::TearDown();
  }
  // Gamers made from Given (score, name) in that order, sorted by the
  // controller; each as "<score> <name>", in the order the sort left them.
  static std::vector<std::string> SortedGamers(TArray<FGamer>& Gamers,
                                               std::initializer_list<std::pair<INT, const char*>> Given) {
    // The gamers are added behind whatever the array already holds, so a caller that wants just
    // these passes an empty array. It keeps them afterwards in sorted order.
    for (const auto& [Score, Name] : Given) {
      const INT i = Gamers.AddZeroed();
      Gamers(i).Score = Score;
      Gamers(i).GamerName = Name;
    }
    UGUIController::SortGamers(Gamers);
    std::vector<std::string> Order;
    for (INT i = 0; i < Gamers.Num(); i++)
      Order.push_back(std::to_string(Gamers(i).Score) + " " + *Gamers(i).GamerName);
    return Order;
  }
};

TEST_F(GUIControllerServicesTest, UsedControllersFromTheCommandLine) {
  struct Case {
    const char* CmdLine;
    INT First, Second;
    BYTE Used[4];
  };
  // VPn= names the device of viewport n. The first two are returned, but VP3=1 still marks device
  // 1 as used. A device outside 0 to 3, such as 7, reads as -1 and marks nothing, the same as a
  // missing switch.
  for (const Case& Test : {Case{"Menu VP0=2 VP1=0 VP3=1", 2, 0, {1, 1, 1, 0}},
                           Case{"Menu VP0=7 VP1=3", -1, 3, {0, 0, 0, 1}},
                           Case{"Menu VP0=-1", -1, -1, {0, 0, 0, 0}}, Case{"Menu", -1, -1, {0, 0, 0, 0}}}) {
    appSetCmdLine(Test.CmdLine);
    // The marks are cleared so that those compared below come from this call and not from the case
    // before.
    for (BYTE& Used : Controller->ControllerUsed)
      Used = 0;
    // 9 is neither a device nor -1, so an output that was not written would show.
    INT First = 9, Second = 9;
    Controller->GetUsedControllersFromCmdLine(First, Second);
    EXPECT_EQ(First, Test.First) << Test.CmdLine;
    EXPECT_EQ(Second, Test.Second) << Test.CmdLine;
    for (INT i = 0; i < 4; i++)
      EXPECT_EQ(Controller->ControllerUsed[i], Test.Used[i]) << Test.CmdLine << " device " << i;
  }
}

TEST_F(GUIControllerServicesTest, ProfilesOfThePlayersDevicesFromTheCommandLine) {
  // The number after PROF is a device, not a player. The first player holds device 2 and so gets
  // "Pat"; PROF0= belongs to a device that neither player holds.
  appSetCmdLine("Menu PROF2=Pat PROF0=Other");
  Controller->PlayerControllers[0] = 2;
  Controller->PlayerControllers[1] = -1;
  // Both start filled, to show that a player without a device, -1, has the name emptied and not
  // just left alone.
  FString First = "x", Second = "y";
  Controller->GetUsedProfilesFromCmdLine(First, Second);
  EXPECT_STREQ(*First, "Pat");
  EXPECT_STREQ(*Second, "");
  Controller->PlayerControllers[1] = 3;
  Controller->GetUsedProfilesFromCmdLine(First, Second);
  EXPECT_STREQ(*Second, "") << "no PROF3=";
}

TEST_F(GUIControllerServicesTest, GamersSortByScoreThenNameBackwards) {
  TArray<FGamer> Gamers;
  EXPECT_EQ(SortedGamers(Gamers, {{10, "b"}, {30, "a"}, {30, "c"}}),
            (std::vector<std::string>{"30 c", "30 a", "10 b"}));
  // GetGamers reports failure and also empties the array, which still holds the three gamers
  // sorted above.
  EXPECT_FALSE(Controller->GetGamers(Gamers));
  EXPECT_EQ(Gamers.Num(), 0);
}

// Scores are script values: the order comes from comparing them, not from
// their difference, which passes the integers at their ends.
TEST_F(GUIControllerServicesTest, GamersWithScoresAtTheEndsOfTheIntegersSortInOrder) {
  TArray<FGamer> Gamers;
  // -0x7FFFFFFF - 1 is the lowest INT, spelled so because its digits without the sign do not fit
  // an INT. Its difference from 0x7FFFFFFF would wrap to 1 and put "low" on the wrong side of
  // "high". The two equal scores fall back to the name, backwards.
  EXPECT_EQ(SortedGamers(Gamers, {{-0x7FFFFFFF - 1, "low"}, {0x7FFFFFFF, "high"}, {0, "zero"},
                                  {-0x7FFFFFFF - 1, "low2"}}),
            (std::vector<std::string>{"2147483647 high", "0 zero", "-2147483648 low2", "-2147483648 low"}));
}

TEST_F(GUIControllerServicesTest, ResolutionEngineAndPlayers) {
  EXPECT_STREQ(*Controller->GetCurrentRes(), "640x480");
  EXPECT_EQ(Controller->GetEngine(), Client->Engine);
  APlayerController* Player = MakePlayer();
  EXPECT_EQ(Controller->GetPlayerControllerForPlayer(0), Player);
  // Indices past the last viewport and below 0 both give null, so script may ask for a player who
  // is not there.
  EXPECT_EQ(Controller->GetPlayerControllerForPlayer(1), nullptr) << "one viewport";
  EXPECT_EQ(Controller->GetPlayerControllerForPlayer(-1), nullptr);
  // With no viewport left, the resolution is an empty string and the player null, instead of a
  // read from an empty array.
  Client->Viewports.Empty();
  EXPECT_STREQ(*Controller->GetCurrentRes(), "");
  EXPECT_EQ(Controller->GetPlayerControllerForPlayer(0), nullptr);
}

TEST_F(GUIControllerServicesTest, BindingsComeFromAndGoToTheViewports) {
  MakePlayer();
  Viewport->GamepadIndex = 3;
  // The old profile and the second player's device are set beforehand, so that the load has
  // something stale to replace.
  Controller->PlayerProfiles[0] = "Old";
  Controller->PlayerControllers[1] = 1;
  Controller->LoadPlayerControllerBindings(1);
  EXPECT_EQ(Controller->PlayerControllers[0], 3);
  EXPECT_EQ(Controller->PlayerControllers[1], -1) << "no second viewport";
  EXPECT_STREQ(*Controller->PlayerProfiles[0], "") << "a plain player controller has no profile";
  Controller->PlayerControllers[0] = 2;
  Controller->ApplyControllersToViewports();
  EXPECT_EQ(Viewport->GamepadIndex, 2);
  // -1 means no device and is not passed on: the viewport keeps the 2 it was given before.
  Controller->PlayerControllers[0] = -1;
  Controller->ApplyControllersToViewports();
  EXPECT_EQ(Viewport->GamepadIndex, 2);
}

TEST_F(GUIControllerServicesTest, MenuFontIgnoresCase) {
  UGUIFont* Font = (UGUIFont*)Make(UGUIFont::StaticClass());
  Font->KeyName = "MenuFont";
  Controller->FontStack.AddItem(Font);
  EXPECT_EQ(Controller->GetMenuFont("menufont"), Font);
  // The whole name has to match; the beginning of one is not enough.
  EXPECT_EQ(Controller->GetMenuFont("menu"), nullptr);
}

class GUIMapListTest : public GUIControllerServicesTest {
public:
  void SetUp() override {
    GUIControllerServicesTest::SetUp();
    // The file manager and the map extension are globals, kept here and put back in TearDown. GSys
    // is not kept: it is made for each test and set to null afterwards.
    SavedFiles = GFileManager;
    GFileManager = &Maps;
    SavedExt = FURL::DefaultMapExt;
    FURL::DefaultMapExt = "zulmap";
    GSys = (USystem*)Make(USystem::StaticClass());
    // This form of new appends an element to the array. The first path has another extension than
    // the maps', so a search that used it would show up in Patterns.
    new (GSys->Paths) FString("../System/*.u");
    new (GSys->Paths) FString("../Maps/*.zulmap");
    List = (UGUIList*)Make(UGUIList::StaticClass());
  }
  // GFileManager points at the fixture's own Maps, so it has to be put back before the fixture is
  // destroyed.
  void TearDown() override {
    GSys = nullptr;
    FURL::DefaultMapExt = SavedExt;
    GFileManager = SavedFiles;
    GUIControllerServicesTest::TearDown();
  }
  std::vector<std::string> Listed() const {
    std::vector<std::string> Out;
    for (INT i = 0; i < List->Entries.Num(); i++)
      Out.push_back(*List->Entries(i).Text);
    return Out;
  }

  FMapFolderDisc Maps;
  FFileManager* SavedFiles = nullptr;
  FString SavedExt;
  UGUIList* List = nullptr;
};

TEST_F(GUIMapListTest, EachMapIsListedTwiceWithoutItsExtensionFromThePathAndFromTheDiscRoot) {
  const std::vector<std::string> All = {"Menu_map", "DiscTestMap", "Entry"};
  struct Case {
    std::string Prefix;
    std::vector<std::string> Found;  // one pass's
  };
  for (const Case& Test : {Case{"", All}, Case{"Menu", {"Menu_map"}}, Case{"Nothing", {}}}) {
    SCOPED_TRACE(Test.Prefix);
    Maps.Patterns.clear();
    // Two old entries are added before each case; if they were kept, both the names and NumItems
    // would be off by two.
    List->Entries.AddZeroed(2);  // what was listed before goes
    List->Entries(0).Text = "Old";
    Controller->GetMapList(Test.Prefix.c_str(), List);
    // Only the maps' path is searched: first as it reads, then from the root.
    EXPECT_EQ(Maps.Patterns, (std::vector<std::string>{"../Maps/" + Test.Prefix + "*.zulmap",
                                                       "/Maps/" + Test.Prefix + "*.zulmap"}));
    // The two passes are joined one after the other and duplicates stay: "Menu" gives "Menu_map"
    // twice, and "Nothing" gives an empty list.
    std::vector<std::string> Twice = Test.Found;
    Twice.insert(Twice.end(), Test.Found.begin(), Test.Found.end());
    EXPECT_EQ(Listed(), Twice);
    EXPECT_EQ(List->NumItems, INT(Twice.size()));
  }
}

// With 300 characters the prefix would show a pattern that had been cut to a shorter length. No
// file matches it, so the list must end up empty with a count of 0.
TEST_F(GUIMapListTest, ALongPrefixIsSearchedWhole) {
  const std::string Prefix(300, 'M');
  Controller->GetMapList(Prefix.c_str(), List);
  ASSERT_EQ(Maps.Patterns.size(), 2u);
  EXPECT_EQ(Maps.Patterns[1], "/Maps/" + Prefix + "*.zulmap");
  EXPECT_EQ(List->Entries.Num(), 0);
  EXPECT_EQ(List->NumItems, 0);
}

TEST_F(GUIMapListTest, APathOutsideTheSystemFolderIsSearchedBelowTheDiscRootsSystemFolder) {
  GSys->Paths.Empty();
  new (GSys->Paths) FString("Extra/*.zulmap");
  Maps.Files.push_back("../System/Extra/Bonus.zulmap");
  Maps.Files.push_back("Extra/Bonus.zulmap");
  Controller->GetMapList("", List);
  EXPECT_EQ(Maps.Patterns, (std::vector<std::string>{"Extra/*.zulmap", "/System/Extra/*.zulmap"}));
}

// On a disc read through the DVD file manager, from its "System" folder: the
// maps are read from the "Maps" folder each time, so a map added to it is
// listed without anything else changing.
TEST_F(GUIMapListTest, TheDiscsMapsFolderIsReadEachTime) {
  FTempDir Root;
  Root.WriteFile("System/Core.u", "core");
  Root.WriteFile("Maps/Town.zulmap", "town");
  Root.WriteFile("Maps/Beach.zulmap", "beach");
  Root.WriteFile("Maps/Notes.txt", "notes");
  // The disc folder is a setting shared with other tests. HostDVDReset follows each change of it,
  // here and again when the old folder is put back.
  const std::string KeptDisc = HostSettings().Disc;
  HostSettings().Disc = Root.Path();
  HostDVDReset();
  FFileManagerOrbDVD DVD;
  DVD.SetDefaultDirectory("System");
  GFileManager = &DVD;
  // The names are sorted because the order in which a real folder lists its files is not part of
  // what is tested.
  auto Sorted = [this] {
    std::vector<std::string> Names = Listed();
    std::sort(Names.begin(), Names.end());
    return Names;
  };
  Controller->GetMapList("", List);
  EXPECT_EQ(Sorted(), (std::vector<std::string>{"Beach", "Beach", "Town", "Town"}));
  // The file is written while the same file manager stays in use, so a listing remembered from the
  // first call would lack "Harbour".
  Root.WriteFile("Maps/Harbour.zulmap", "harbour");
  Controller->GetMapList("", List);
  EXPECT_EQ(Sorted(), (std::vector<std::string>{"Beach", "Beach", "Harbour", "Harbour", "Town", "Town"}));
  Controller->GetMapList("T", List);
  EXPECT_EQ(Sorted(), (std::vector<std::string>{"Town", "Town"}));
  // DVD is local to this test, so the global must stop pointing at it before it goes out of scope;
  // TearDown then puts back the manager from before the fixture.
  GFileManager = &Maps;
  HostSettings().Disc = KeptDisc;
  HostDVDReset();
}

TEST_F(GUIControllerServicesTest, MainMenuClassIsTheGameEngines) {
  UGameEngine* Engine = (UGameEngine*)Make(UGameEngine::StaticClass());
  Engine->MainMenuClass = "GUI.zul_DlgMenuPressStart";
  // The fixture's engine is swapped for one with a menu class and put back at the end, since the
  // client outlasts these lines. In between, a null engine has to give an empty name.
  UEngine* Kept = Client->Engine;
  Client->Engine = Engine;
  EXPECT_STREQ(*Controller->GetMainMenuClass(), "GUI.zul_DlgMenuPressStart");
  Client->Engine = nullptr;
  EXPECT_STREQ(*Controller->GetMainMenuClass(), "");
  Client->Engine = Kept;
}

// Script reaches the services through their natives: the gamers sorted where
// they lie, the gamer list empty and false, the main menu's name.
TEST_F(GUIControllerServicesTest, ScriptCallsTheGamerAndMenuNatives) {
  for (const char* Name : {"intUGUIControllerexecSortGamers", "intUGUIControllerexecGetGamers",
                           "intUGUIControllerexecGetMapList", "intUGUIControllerexecGetMainMenuClass"})
    EXPECT_NE(FindGUIUGUIControllerNative(Name), nullptr) << Name;

  UFunction* Sort = Controller->FindFunction(FName("SortGamers"));
  ASSERT_NE(Sort, nullptr);
  // ProcessEvent takes the parameters as one block of memory, so each struct here lists them in
  // the script function's order, with the return value last.
  struct {
    TArray<FGamer> Gamers;
  } SortParms;
  appMemzero(&SortParms, sizeof(SortParms));
  const std::pair<INT, const char*> Given[] = {{10, "b"}, {30, "a"}, {30, "c"}};
  for (const auto& [Score, Name] : Given) {
    const INT i = SortParms.Gamers.AddZeroed();
    SortParms.Gamers(i).Score = Score;
    SortParms.Gamers(i).GamerName = Name;
  }
  // Naming UObject's ProcessEvent calls that version directly, past an override in a derived
  // class. The native sorts the array inside the block, so the result is read from SortParms
  // itself.
  Controller->UObject::ProcessEvent(Sort, &SortParms);
  std::vector<std::string> Order;
  for (INT i = 0; i < SortParms.Gamers.Num(); i++)
    Order.push_back(std::to_string(SortParms.Gamers(i).Score) + " " + *SortParms.Gamers(i).GamerName);
  EXPECT_EQ(Order, (std::vector<std::string>{"30 c", "30 a", "10 b"}));

  UFunction* Get = Controller->FindFunction(FName("GetGamers"));
  ASSERT_NE(Get, nullptr);
  struct {
    TArray<FGamer> Gamers;
    DWORD bFirst, bSecond, ReturnValue;
  } GetParms;
  appMemzero(&GetParms, sizeof(GetParms));
  // Two entries and a return value of 1 are put in first, so that an empty array and 0 can come
  // from nothing but the native.
  GetParms.Gamers.AddZeroed(2);
  GetParms.ReturnValue = 1;
  Controller->UObject::ProcessEvent(Get, &GetParms);
  EXPECT_EQ(GetParms.Gamers.Num(), 0);
  EXPECT_EQ(GetParms.ReturnValue, 0u);
  SortParms.Gamers.Empty();

  UGameEngine* Engine = (UGameEngine*)Make(UGameEngine::StaticClass());
  Engine->MainMenuClass = "GUI.zul_DlgMenuPressStart";
  UEngine* Kept = Client->Engine;
  Client->Engine = Engine;
  UFunction* Menu = Controller->FindFunction(FName("GetMainMenuClass"));
  ASSERT_NE(Menu, nullptr);
  // The function takes no parameters, so the returned string is the whole block.
  struct {
    FString ReturnValue;
  } MenuParms;
  Controller->UObject::ProcessEvent(Menu, &MenuParms);
  EXPECT_STREQ(*MenuParms.ReturnValue, "GUI.zul_DlgMenuPressStart");
  Client->Engine = Kept;
}

}  // namespace
