// "REPORT" in the real vmo on the sample disc: the test game runs it as one of
// its timed console commands, and the report, which goes to the clipboard, is
// written to the log with the game's class and difficulty.
#include "Tests/Launch/VmoRunner.h"

#include <gtest/gtest.h>

#include <string>

TEST(ConsoleReportEndToEndTest, TheGamesTimedReportPrintsItsDifficulty) {
  FTempDir Disc, Nand;
  CopySampleDisc(Disc);
  SetGameSection(Disc, "DiscTestMapGame", "PlayerCommand=REPORT\nPlayerCommandAt=2\n");
  const FProcessResult R = RunVmo(Disc, Nand, {"DiscTestMap", "--frames=4"});
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  const std::vector<int> Order =
      FindInOrder(R.Output, {"Clipboard: Report:", "Clipboard:    Player class: DiscPlayer",
                             "Clipboard:    Game class: DiscTestMapGame", "Clipboard:    Difficulty: 2"});
  for (int I : Order) EXPECT_GE(I, 0) << R.Output;
  EXPECT_EQ(CountLinesStartingWith(R.Output, "Clipboard: Report:"), 1) << R.Output;
  EXPECT_EQ(CountLinesStartingWith(R.Output, "Clipboard:    URL: DiscTestMap"), 1) << R.Output;
}
