// Runs under the virtual frame clock: a run of N frames takes exactly N/60 s of
// OS time, the same in every run.
#include "Tests/Launch/VmoRunner.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The line that gives the OS clock's time at the end of the main loop.
std::string ClockLine(const std::string& Output) {
  for (const std::string& L : Lines(Output))
    if (L.rfind("Exit: OS clock ", 0) == 0) return L;
  return "";
}

}  // namespace

TEST(FrameClockLaunchEndToEndTest, AVirtualRunOfSixHundredFramesTakesTenSecondsOfOSTimeEveryTime) {
  FTempDir NandA, NandB;
  // SomeMap is not on the disc: the engine stays in "Entry", where nothing travels.
  const std::vector<std::string> Args = {"SomeMap", "--clock=virtual", "--frames=600"};
  const FProcessResult A = RunVmoOn(SampleDisc(), NandA, Args);
  const FProcessResult B = RunVmoOn(SampleDisc(), NandB, Args);
  // Status 1: the map the run asked for is not on the disc (Entry runs).
  ASSERT_EQ(A.ExitCode, 1) << A.Output;
  ASSERT_EQ(B.ExitCode, 1) << B.Output;
  EXPECT_EQ(CountLines(A.Output, "Exit: Main loop ended after 600 frames"), 1) << A.Output;
  const std::string Clock = ClockLine(A.Output);
  ASSERT_FALSE(Clock.empty()) << A.Output;
  EXPECT_EQ(Clock, ClockLine(B.Output));
  // Ten seconds of frames and whatever start-up slept, never less.
  const double Seconds = std::stod(Clock.substr(std::string("Exit: OS clock ").size()));
  EXPECT_GE(Seconds, 10.0) << Clock;
  EXPECT_LT(Seconds, 11.0) << Clock;
}

TEST(FrameClockLaunchEndToEndTest, AnUnknownClockIsRefused) {
  FTempDir Nand;
  const FProcessResult R = RunVmoOn(SampleDisc(), Nand, {"SomeMap", "--clock=fast", "--frames=1"});
  EXPECT_EQ(R.ExitCode, 2) << R.Output;
  EXPECT_NE(R.Output.find("bad host option: --clock=fast"), std::string::npos) << R.Output;
}
