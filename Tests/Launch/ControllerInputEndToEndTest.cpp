// The real vmo on an input script: the game's controller calls and the connect
// callbacks are logged with their frame numbers; a bad script stops start-up.
#include "Tests/Launch/VmoRunner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(ControllerInputLaunchEndToEndTest, LogsConnectAndPointerCallsWithTheirFrames) {
  FTempDir Nand, Scripts;
  Scripts.WriteFile("in.script", "0 connect 0\n0 attach 0\n5 connect 1\n7 press 0 A\n");
  const FProcessResult R = RunVmoOn(
      SampleDisc(), Nand, {"--clock=virtual", "--input=script:" + Scripts.Path() + "/in.script", "--frames=60"});
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Input: Script " + Scripts.Path() + "/in.script"), 1) << R.Output;
  // Start-up turns the first remote's pointer off, the frame loop on again (in
  // frame 1 of the record: the boot intro's thread has ended frame 0 already).
  EXPECT_EQ(CountLines(R.Output, "Input: Frame 0: pointer off, channel 0"), 1) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Input: Frame 1: pointer on, channel 0"), 1) << R.Output;
  // Channels 1 to 3 have the launch's connect callback; channel 0 none.
  EXPECT_EQ(CountLines(R.Output, "Input: Frame 5: connect callback (connected), channel 1"), 1) << R.Output;
  EXPECT_EQ(R.Output.find("connect callback (connected), channel 0"), std::string::npos) << R.Output;
  // The script's own events leave a line each, channel 0's too, at their frames.
  EXPECT_EQ(FindInOrder(R.Output, {"Input: Frame 0: script connect 0", "Input: Frame 0: script attach 0",
                                   "Input: Frame 5: script connect 1", "Input: Frame 7: script press 0 A"})
                .back(),
            FindLine(R.Output, "Input: Frame 7: script press 0 A"))
      << R.Output;
  EXPECT_GE(FindLine(R.Output, "Input: Frame 7: script press 0 A"), 0) << R.Output;
}

TEST(ControllerInputLaunchEndToEndTest, BadScriptStopsStartUpWithItsLineNumber) {
  FTempDir Nand, Scripts;
  Scripts.WriteFile("bad.script", "0 connect 0\n# fine so far\n3 press 0 Jump\n");
  const std::string Path = Scripts.Path() + "/bad.script";
  const FProcessResult R = RunVmoOn(SampleDisc(), Nand, {"--input=script:" + Path, "--frames=10"});
  EXPECT_EQ(R.ExitCode, 1);
  EXPECT_EQ(CountLines(R.Output, "vmo: input script " + Path + ":3: unknown button \"Jump\""), 1) << R.Output;
  EXPECT_EQ(R.Output.find("Init: Native classes"), std::string::npos) << "start-up stopped first\n" << R.Output;
}

TEST(ControllerInputLaunchEndToEndTest, SdlInputAskedForWithoutDisplayStops) {
  // The program inherits this process's environment: no display in it.
  for (const char* Name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) unsetenv(Name);
  FTempDir Nand;
  const FProcessResult R = RunVmoOn(SampleDisc(), Nand, {"--input=sdl", "--frames=3"});
  ASSERT_EQ(R.ExitCode, 1) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "vmo: --input=sdl: no display to read the keyboard and mouse from (no DISPLAY or "
                                 "WAYLAND_DISPLAY); use --input=none or script:FILE"),
            1)
      << R.Output;
  EXPECT_EQ(CountLinesStartingWith(R.Output, "Init: "), 0) << R.Output;
}
