// Instant fire on the sample disc's test map: the rifleman's shot, fired by
// its script through the fire's native when the marksman tells it to at the
// first tick, hits the first room's wall.
#include <gtest/gtest.h>

#include <string>

#include "Tests/Launch/VmoRunner.h"

TEST(WeaponLaunchEndToEndTest, TheRiflemansFirstShotHitsTheWallBesideTheDoorway) {
  FTempDir Nand;
  const FProcessResult R = RunVmoOn(SampleDisc(), Nand, {"DiscTestMap", "--clock=virtual", "--frames=3"}, {});
  EXPECT_EQ(R.ExitCode, 0) << R.Output;
  // Half a unit short of the wall's face at 512, facing back along the
  // shot; once, at the first tick only.
  EXPECT_EQ(CountLines(R.Output,
                       "Log: DiscRifleman: shot hit 511.5000,300.0000,-200.0000 normal -1.0000,0.0000,0.0000"),
            1)
      << R.Output;
  EXPECT_NE(R.Output.find(kBoundClassesLine), std::string::npos) << R.Output;
}
