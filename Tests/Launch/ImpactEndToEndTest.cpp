// The sample disc's test map's marksman: at its first tick it gives the level
// its impact manager and has the rifleman fire at the first room's wall beside
// the doorway. The rifleman's instant fire hands the hit to the manager: the
// handler serving the wall's surface type logs once, the default handler
// never, and the bullet hole stays on the wall.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Tests/Launch/VmoRunner.h"

TEST(ImpactEndToEndTest, AShotAtTheTestMapsWallReachesTheWallsHandlerOnceAndLeavesAHoleThere) {
  FTempDir Nand;
  const FProcessResult R = RunVmoOn(SampleDisc(), Nand, {"DiscTestMap", "--clock=virtual", "--frames=6"}, {});
  EXPECT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(CountLines(R.Output, kBoundClassesLine), 1) << R.Output;
  EXPECT_EQ(CountLinesStartingWith(R.Output, "Log: DiscRifleman: shot hit 511.5000,300.0000,-200.0000 "), 1)
      << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Log: DiscImpactHandler: surface 6"), 1) << R.Output;
  EXPECT_EQ(CountLinesStartingWith(R.Output, "Log: DiscImpactHandler: surface "), 1) << "no other handler: " << R.Output;
  EXPECT_EQ(R.Output.find("DiscMarksman0.Tick"), std::string::npos) << "no script error in its body";

  // Three ticks later the hole is still where the bullet met the wall (its
  // face at x 512; the trace stops half a unit short and the impact sits two
  // units off the face), projected.
  const std::string Prefix = "Log: DiscMarksman: hole at ";
  ASSERT_EQ(CountLinesStartingWith(R.Output, Prefix), 1) << R.Output;
  for (const std::string& L : Lines(R.Output)) {
    if (L.rfind(Prefix, 0) != 0)
      continue;
    float X = 0, Y = 0, Z = 0;
    char Attached[16] = {};
    ASSERT_EQ(std::sscanf(L.c_str() + Prefix.size(), "%f,%f,%f attached %15s", &X, &Y, &Z, Attached), 4) << L;
    EXPECT_NEAR(X, 509.5f, 0.01f) << L;
    EXPECT_FLOAT_EQ(Y, 300.f) << L;
    EXPECT_FLOAT_EQ(Z, -200.f) << L;
    EXPECT_STREQ(Attached, "True") << L;
  }
}
