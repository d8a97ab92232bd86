// The player's key bindings as read for its class: the sample disc's player,
// DiscPlayer, has every input variable the disc's bindings name, so pressing A
// (the alias Fire, "Button bFire") runs without a complaint; a binding naming
// a variable it lacks is reported once when the map's player takes its
// bindings, naming the key and the command, and pressing that key logs nothing.
#include "Tests/Launch/VmoRunner.h"

#include <gtest/gtest.h>

#include <string>

TEST(InputBindingsEndToEndTest, ABindingToAMissingVariableIsReportedOnceAndItsPressesSayNothing) {
  FTempDir Disc, Nand, Scripts;
  CopySampleDisc(Disc);
  Disc.WriteFile("System/DefUser.ini", Disc.ReadFile("System/DefUser.ini") + "OrbPlus=Button bNoSuchButton\n");
  Scripts.WriteFile("in.script",
                    "0 connect 0\n0 attach 0\n10 press 0 Plus A\n12 release 0 Plus A\n14 press 0 Plus A B C\n"
                    "16 release 0 Plus A B C\n");
  FProcessResult R = RunVmo(
      Disc, Nand, {"DiscTestMap", "--clock=virtual", "--input=script:" + Scripts.Path() + "/in.script", "--frames=30"});
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Warning: Input: key OrbPlus is bound to \"Button bNoSuchButton\", but DiscPlayer has "
                                 "no input variable bNoSuchButton"),
            1)
      << R.Output;
  EXPECT_EQ(CountLinesStartingWith(R.Output, "Warning: "), 1) << R.Output;
  EXPECT_EQ(CountLinesStartingWith(R.Output, "Input: Frame 14: script press 0 Plus A B C"), 1) << R.Output;
  EXPECT_EQ(R.Output.find("Bad Button command"), std::string::npos) << R.Output;
  EXPECT_EQ(R.Output.find("Bad Axis command"), std::string::npos) << R.Output;
}
