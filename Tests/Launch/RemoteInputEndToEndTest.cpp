// The real vmo's remote input manager on input scripts under the virtual
// clock: the controller commands answer from the once-a-second controller
// check, and the player's vibration setting outlives a soft reboot.
#include "Tests/Launch/VmoRunner.h"

#include <gtest/gtest.h>

#include <string>

TEST(RemoteInputEndToEndTest, ControllerCommandsFollowTheSideStickAndTheRemote) {
  FTempDir Disc, Nand, Scripts;
  CopySampleDisc(Disc);
  // The SideStick goes at frame 20, the remote at frame 100; the controller
  // check runs once a second (every 60 frames).
  Scripts.WriteFile("in.script", "0 connect 0\n0 attach 0\n20 detach 0\n100 disconnect 0\n");
  SetGameSection(Disc, "DiscTestMapGame",
                 "Command[0]=SideStickAvailable PORT=0\nCommandAt[0]=10\n"
                 "Command[1]=SideStickAvailable PORT=0\nCommandAt[1]=85\n"
                 "Command[2]=ControllerAvailable PORT=0\nCommandAt[2]=90\n"
                 "Command[3]=ControllerAvailable PORT=0\nCommandAt[3]=170\n");
  const FProcessResult R = RunVmoOn(
      Disc.Path(), Nand,
      {"DiscTestMap", "--clock=virtual", "--input=script:" + Scripts.Path() + "/in.script", "--frames=175"});
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  const std::vector<int> At = FindInOrder(
      R.Output, {"Log: DiscGame: SideStickAvailable PORT=0: TRUE",
                 "Log: Controller warning WARNING_LOST_SIDESTICK",
                 "Log: DiscGame: SideStickAvailable PORT=0: FALSE",
                 "Log: DiscGame: ControllerAvailable PORT=0: TRUE",
                 "Log: Controller warning WARNING_LOST_CONTROLLER",
                 "Log: DiscGame: ControllerAvailable PORT=0: FALSE"});
  for (int I : At) EXPECT_GE(I, 0) << R.Output;
}

TEST(RemoteInputEndToEndTest, DisabledVibrationStaysOffAfterASoftReboot) {
  FTempDir Disc, Nand, Scripts;
  CopySampleDisc(Disc);
  Scripts.WriteFile("in.script", "0 connect 0\n0 attach 0\n");
  // The player's own user ini in flash, where the setting is saved.
  MakeFlashSystemFolder(Nand);
  Nand.WriteFile(FLASH_SYSTEM + "/User.ini", "[OrbDrv.OrbInputManager]\nbVibration=True\n");
  // The test map's life switches vibration off, then travels: the next life
  // (the menu map's game) asks.
  SetGameSection(Disc, "DiscTestMapGame",
                 "Command[0]=VibrationEnabled\nCommandAt[0]=1\n"
                 "Command[1]=DisableVibration\nCommandAt[1]=2\n"
                 "TravelAtFrame=4\nTravelURL=Menu_map\n");
  SetGameSection(Disc, "DiscGame", "Command[0]=VibrationEnabled\nCommandAt[0]=2\n");
  const FProcessResult R =
      RunVmoOn(Disc.Path(), Nand,
               {"DiscTestMap", "--clock=virtual", "--input=script:" + Scripts.Path() + "/in.script", "--frames=20"});
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  const std::vector<int> At =
      FindInOrder(R.Output, {"Log: DiscGame: VibrationEnabled: True", "Log: DiscGame: DisableVibration",
                             "Exit: Reboot to Menu_map", "Log: DiscGame: VibrationEnabled: False"});
  for (int I : At) EXPECT_GE(I, 0) << R.Output;
}

// Without input no remote ever comes: the check finds it lost each second, and
// the log says so once, not every second for the rest of the run.
TEST(RemoteInputEndToEndTest, ALostControllerIsLoggedOnce) {
  FTempDir Nand;
  const FProcessResult R = RunVmoOn(SampleDisc(), Nand, {"DiscTestMap", "--clock=virtual", "--frames=400"});
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Log: Controller warning WARNING_LOST_CONTROLLER"), 1) << R.Output;
}
