// The player's brightness setting in the real vmo on the sample disc: start-up
// unlocks the render device's brightness and sends it the setting the system
// ini in flash keeps for the test games' player; without one the player's
// default keeps the display's start gamma.
#include "Tests/Launch/VmoRunner.h"

#include <gtest/gtest.h>

#include <string>

TEST(BrightnessEndToEndTest, TheSettingSavedInFlashReachesTheRenderDeviceAtStartUp) {
  FTempDir Nand;
  // The first start writes the system ini into flash.
  const FProcessResult First = RunVmoOn(SampleDisc(), Nand, {"DiscTestMap", "--frames=1"});
  ASSERT_EQ(First.ExitCode, 0) << First.Output;
  EXPECT_EQ(CountLines(First.Output, "Init: Brightness 5 sent to the render device: gamma 6"), 1) << First.Output;
  const std::string Copy = FLASH_SYSTEM + "/orbgame.ini";
  const std::string Saved = Nand.ReadFile(Copy);
  ASSERT_NE(Saved.find("[Engine.Engine]"), std::string::npos) << Saved;

  const struct {
    const char* Map;
    int Brightness;
    int Gamma;  // the device's table: 0..10 to 1 2 3 4 5 6 7 8 10 13 18
  } Cases[] = {{"DiscTestMap", 2, 3}, {"Menu_map", 9, 13}, {"DiscTestMap", 10, 18}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string(C.Map) + " brightness " + std::to_string(C.Brightness));
    Nand.WriteFile(Copy, Saved + "\n[DiscTest.DiscPlayer]\nBrightness=" + std::to_string(C.Brightness) + "\n");
    const FProcessResult R = RunVmoOn(SampleDisc(), Nand, {C.Map, "--frames=2"});
    ASSERT_EQ(R.ExitCode, 0) << R.Output;
    const std::string Line = "Init: Brightness " + std::to_string(C.Brightness) +
                             " sent to the render device: gamma " + std::to_string(C.Gamma);
    EXPECT_EQ(CountLines(R.Output, Line), 1) << R.Output;
    // Sent once the engine has its player, before the first frame.
    const std::vector<int> Order = FindInOrder(R.Output, {Line, "Init: Main loop"});
    EXPECT_GE(Order[1], 0) << R.Output;
  }
}
