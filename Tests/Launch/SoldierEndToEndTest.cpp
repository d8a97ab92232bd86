// The soldier package on the sample disc: "System/zulCharacters.u" holds the
// soldier and infantry classes, both bind at start-up (the bound-class count
// holds them), and nothing warns about them.
#include "Tests/Launch/VmoRunner.h"

#include <gtest/gtest.h>

#include <string>

TEST(SoldierEndToEndTest, TheSoldierClassesBindToTheirPackage) {
  FTempDir Nand;
  FProcessResult R = RunVmoOn(SampleDisc(), Nand, {"DiscTestMap", "--frames=2"}, {});
  EXPECT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(CountLines(R.Output, kBoundClassesLine), 1) << R.Output;
  for (const char* Name : {"zulCharacters", "KettrowPawn"})
    EXPECT_EQ(R.Output.find(Name), std::string::npos) << "no warning names " << Name << "\n" << R.Output;
}
