// The Orb client on the sample disc: one full-screen viewport at start, a
// second player's viewport from ADDSPLIT, and ORBMENU ending the run.
#include "Tests/Launch/VmoRunner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(SplitScreenEndToEndTest, AddSplitOpensASecondViewportAndOrbMenuEndsTheRun) {
  FTempDir Disc, Nand;
  CopySampleDisc(Disc);
  SetGameSection(Disc, "DiscGame",
                 "Command[0]=NUMVIEWPORTS\nCommandAt[0]=2\n"
                 "Command[1]=ADDSPLIT\nCommandAt[1]=3\n"
                 "Command[2]=NUMVIEWPORTS\nCommandAt[2]=4\n"
                 "Command[3]=ORBMENU\nCommandAt[3]=5\n");
  const FProcessResult Run = RunVmo(Disc, Nand, {"--frames=200"});
  ASSERT_EQ(Run.ExitCode, 0) << Run.Output;
  EXPECT_EQ(CountLines(Run.Output, "Init: Opened viewport 0 (port 0): 640x480"), 1) << Run.Output;
  const std::vector<int> At = FindInOrder(
      Run.Output, {"Log: DiscGame: NUMVIEWPORTS: 1", "Init: Opened viewport 1 (port 1): 640x480",
                   "Log: Split screen: 2 viewports of 640x224", "Log: DiscGame: ADDSPLIT",
                   "Log: DiscGame: NUMVIEWPORTS: 2", "Log: DiscGame: ORBMENU"});
  for (int I : At) EXPECT_GE(I, 0) << Run.Output;
}
