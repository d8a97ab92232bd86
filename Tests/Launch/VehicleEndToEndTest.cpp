// The vehicle classes on the sample disc: the base package's vehicle classes
// bind to "System/zulBase.u", the effects to "System/zulEffects.u" and the
// tank to "System/zulVehicles.u" at start-up (the bound-class count holds
// them), and the test map's car and tank tick through their crafts' own
// ticks.
#include "Tests/Launch/VmoRunner.h"

#include <gtest/gtest.h>

#include <string>

TEST(VehicleEndToEndTest, TheVehicleClassesBindAndTheTestMapsCarLogsItsFirstTick) {
  FTempDir Nand;
  FProcessResult R = RunVmoOn(SampleDisc(), Nand, {"DiscTestMap", "--frames=3"}, {});
  EXPECT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(CountLines(R.Output, kBoundClassesLine), 1) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Log: DiscZulCar: Tick"), 1) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Log: DiscTank: Tick"), 1) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Exit: Main loop ended after 3 frames"), 1) << R.Output;
  EXPECT_EQ(R.Output.find("zulVehicle"), std::string::npos) << "no warning names a vehicle class\n" << R.Output;
  EXPECT_EQ(R.Output.find("WheeledCraft"), std::string::npos) << "no warning names a vehicle class\n" << R.Output;
  EXPECT_EQ(R.Output.find("zulVehicles"), std::string::npos) << "no warning names the vehicles package\n" << R.Output;
  EXPECT_EQ(R.Output.find("zulEffects"), std::string::npos) << "no warning names the effects package\n" << R.Output;
  EXPECT_EQ(R.Output.find("TreadCraft"), std::string::npos) << "no warning names a vehicle class\n" << R.Output;
}
