// The game's base package on the sample disc: its classes bind to
// "System/zulBase.u" at start-up, and the test map's game pawn ticks through
// the game pawn's own tick.
#include "Tests/Launch/VmoRunner.h"

#include <gtest/gtest.h>

#include <string>

TEST(GamePawnEndToEndTest, ZulBaseBindsItsClassesAndTheTestMapsGamePawnLogsItsFirstTick) {
  FTempDir Nand;
  FProcessResult R = RunVmoOn(SampleDisc(), Nand, {"DiscTestMap", "--frames=3"}, {});
  EXPECT_EQ(R.ExitCode, 0) << R.Output;
  // 209 before the game's base package, and its 11 classes.
  EXPECT_EQ(CountLines(R.Output, "Init: Native classes bound to their script packages: 223"), 1) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Log: DiscZulPawn: Tick"), 1) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Exit: Main loop ended after 3 frames"), 1) << R.Output;
  EXPECT_EQ(R.Output.find("zulBase"), std::string::npos) << "no warning names the package\n" << R.Output;
}
