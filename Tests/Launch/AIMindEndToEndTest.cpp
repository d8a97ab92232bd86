// The AI package on the sample disc: its classes bind to "System/zulAI.u",
// and the test map's mind, possessing a game pawn, ranks the two enemies its
// script queued: the nearer (300 units, priority 1 - 300 / 10000) first.
#include "Tests/Launch/VmoRunner.h"

#include <gtest/gtest.h>

#include <string>

TEST(AIMindEndToEndTest, TheDiscMindRanksTheTwoEnemiesItsScriptQueued) {
  FTempDir Nand;
  FProcessResult R = RunVmoOn(SampleDisc(), Nand, {"DiscTestMap", "--frames=3"}, {});
  EXPECT_EQ(R.ExitCode, 0) << R.Output;
  // 220 before the soldier AI, its 6 classes in zulBase and zulAI's 18.
  EXPECT_EQ(CountLines(R.Output, kBoundClassesLine), 1) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Log: DiscMind: BestTargetIndex 0"), 1) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Log: DiscMind: Priority 0 0.9700"), 1) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Log: DiscMind: Priority 1 0.9500"), 1) << R.Output;
  EXPECT_EQ(R.Output.find("zulAI"), std::string::npos) << "no warning names the package\n" << R.Output;
}
