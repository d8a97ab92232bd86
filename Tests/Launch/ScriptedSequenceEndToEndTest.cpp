// The scripted-sequence package on the sample disc: the test map's triggered
// script waits in its state code until 2 s of level time, then logs once. The
// runs take the virtual clock (a 60th of a second a frame), so a loaded
// machine's slow frames do not stretch the level's time.
#include "Tests/Launch/VmoRunner.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char* const kSequenceLine = "Log: DiscSequence: 2 s of level time passed";

TEST(ScriptedSequenceEndToEndTest, TheTriggeredScriptLogsOnceAfterTwoSecondsOfLevelTime) {
  FTempDir Nand;
  FProcessResult R = RunVmoOn(SampleDisc(), Nand, {"DiscTestMap", "--clock=virtual", "--frames=150"}, {});
  EXPECT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(CountLines(R.Output, kBoundClassesLine), 1) << R.Output;
  EXPECT_EQ(CountLines(R.Output, kSequenceLine), 1) << R.Output;
  EXPECT_EQ(R.Output.find("zulScripted"), std::string::npos) << "no warning names the package\n" << R.Output;
  EXPECT_EQ(R.Output.find("Gameplay"), std::string::npos) << "no warning names the package\n" << R.Output;
}

TEST(ScriptedSequenceEndToEndTest, BeforeTwoSecondsOfLevelTimeTheTriggeredScriptStillWaits) {
  FTempDir Nand;
  FProcessResult R = RunVmoOn(SampleDisc(), Nand, {"DiscTestMap", "--clock=virtual", "--frames=60"}, {});
  EXPECT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Exit: Main loop ended after 60 frames"), 1) << R.Output;
  EXPECT_EQ(CountLines(R.Output, kSequenceLine), 0) << R.Output;
}

}  // namespace
