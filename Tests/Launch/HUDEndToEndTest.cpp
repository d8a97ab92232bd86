// The game HUD on the sample disc: the HUD packages bind at start-up (the
// bound-class count holds them), and the test map's HUD, a KettrowHUD, runs
// its compass, clock and bounded-text natives every frame over the map's
// waypoint beacon.
#include "Tests/Launch/VmoRunner.h"

#include <gtest/gtest.h>

#include <string>

TEST(HUDEndToEndTest, TheTestHUDDrawsItsCompassClockAndTextEveryFrame) {
  FTempDir Nand;
  FProcessResult R = RunVmoOn(SampleDisc(), Nand, {"DiscTestMap", "--frames=5"}, {});
  EXPECT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(CountLines(R.Output, kBoundClassesLine), 1) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Log: DiscTestHUD: PostRender"), 1) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Log: DiscTestHUD: HUD drawn"), 1) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Exit: Main loop ended after 5 frames"), 1) << R.Output;
  for (const char* Name : {"KettrowHUD", "zulBeacons", "DiscBeacon", "HUDClockIcon", "zulMP", "zulEnvironment",
                           "zulGameplay", "zulHUD"})
    EXPECT_EQ(R.Output.find(Name), std::string::npos) << "no warning names " << Name << "\n" << R.Output;
}
