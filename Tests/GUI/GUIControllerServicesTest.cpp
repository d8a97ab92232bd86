// The controller's services to the menu scripts: devices and profiles from
// the command line and the viewports, the gamer sort, the resolution, the
// engine and the player of a viewport.
#include <gtest/gtest.h>

#include "Core/Foundation/CoreGlobals.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Client/Client.h"
#include "Engine/Client/Viewport.h"
#include "Tests/GUI/GUITestFixture.h"

namespace {

class GUIControllerServicesTest : public FGUITest {
public:
  void TearDown() override {
    appSetCmdLine("");
    FGUITest::TearDown();
  }
};

TEST_F(GUIControllerServicesTest, UsedControllersFromTheCommandLine) {
  struct Case {
    const char* CmdLine;
    INT First, Second;
    BYTE Used[4];
  };
  for (const Case& Test : {Case{"Menu VP0=2 VP1=0 VP3=1", 2, 0, {1, 1, 1, 0}},
                           Case{"Menu VP0=7 VP1=3", -1, 3, {0, 0, 0, 1}},
                           Case{"Menu VP0=-1", -1, -1, {0, 0, 0, 0}}, Case{"Menu", -1, -1, {0, 0, 0, 0}}}) {
    appSetCmdLine(Test.CmdLine);
    for (BYTE& Used : Controller->ControllerUsed)
      Used = 0;
    INT First = 9, Second = 9;
    Controller->GetUsedControllersFromCmdLine(First, Second);
    EXPECT_EQ(First, Test.First) << Test.CmdLine;
    EXPECT_EQ(Second, Test.Second) << Test.CmdLine;
    for (INT i = 0; i < 4; i++)
      EXPECT_EQ(Controller->ControllerUsed[i], Test.Used[i]) << Test.CmdLine << " device " << i;
  }
}

TEST_F(GUIControllerServicesTest, ProfilesOfThePlayersDevicesFromTheCommandLine) {
  appSetCmdLine("Menu PROF2=Pat PROF0=Other");
  Controller->PlayerControllers[0] = 2;
  Controller->PlayerControllers[1] = -1;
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
  const std::pair<INT, const char*> Given[] = {{10, "b"}, {30, "a"}, {30, "c"}};
  for (const auto& [Score, Name] : Given) {
    const INT i = Gamers.AddZeroed();
    Gamers(i).Score = Score;
    Gamers(i).GamerName = Name;
  }
  UGUIController::SortGamers(Gamers);
  std::vector<std::string> Order;
  for (INT i = 0; i < Gamers.Num(); i++)
    Order.push_back(std::to_string(Gamers(i).Score) + " " + *Gamers(i).GamerName);
  EXPECT_EQ(Order, (std::vector<std::string>{"30 c", "30 a", "10 b"}));
  EXPECT_FALSE(Controller->GetGamers(Gamers));
  EXPECT_EQ(Gamers.Num(), 0);
}

TEST_F(GUIControllerServicesTest, ResolutionEngineAndPlayers) {
  EXPECT_STREQ(*Controller->GetCurrentRes(), "640x480");
  EXPECT_EQ(Controller->GetEngine(), Client->Engine);
  APlayerController* Player = MakePlayer();
  EXPECT_EQ(Controller->GetPlayerControllerForPlayer(0), Player);
  EXPECT_EQ(Controller->GetPlayerControllerForPlayer(1), nullptr) << "one viewport";
  EXPECT_EQ(Controller->GetPlayerControllerForPlayer(-1), nullptr);
  Client->Viewports.Empty();
  EXPECT_STREQ(*Controller->GetCurrentRes(), "");
  EXPECT_EQ(Controller->GetPlayerControllerForPlayer(0), nullptr);
}

TEST_F(GUIControllerServicesTest, BindingsComeFromAndGoToTheViewports) {
  MakePlayer();
  Viewport->GamepadIndex = 3;
  Controller->PlayerProfiles[0] = "Old";
  Controller->PlayerControllers[1] = 1;
  Controller->LoadPlayerControllerBindings(1);
  EXPECT_EQ(Controller->PlayerControllers[0], 3);
  EXPECT_EQ(Controller->PlayerControllers[1], -1) << "no second viewport";
  EXPECT_STREQ(*Controller->PlayerProfiles[0], "") << "a plain player controller has no profile";
  Controller->PlayerControllers[0] = 2;
  Controller->ApplyControllersToViewports();
  EXPECT_EQ(Viewport->GamepadIndex, 2);
  Controller->PlayerControllers[0] = -1;
  Controller->ApplyControllersToViewports();
  EXPECT_EQ(Viewport->GamepadIndex, 2);
}

TEST_F(GUIControllerServicesTest, MenuFontIgnoresCase) {
  UGUIFont* Font = (UGUIFont*)Make(UGUIFont::StaticClass());
  Font->KeyName = "MenuFont";
  Controller->FontStack.AddItem(Font);
  EXPECT_EQ(Controller->GetMenuFont("menufont"), Font);
  EXPECT_EQ(Controller->GetMenuFont("menu"), nullptr);
}

}  // namespace
