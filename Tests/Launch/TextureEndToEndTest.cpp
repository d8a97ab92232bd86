// The test map's surface textures on the sample disc: they load from the
// texture package "t_disctest" through the map's imports and are precached
// before the first frame is drawn, and nothing is warned about.
#include <gtest/gtest.h>

#include "Tests/Launch/VmoRunner.h"

namespace {

TEST(TextureEndToEndTest, TheTestMapsSurfaceTexturesLoadAndArePrecachedBeforeTheFirstFrameWithoutAWarning) {
  FTempDir Nand;
  FProcessResult R = RunVmoOn(SampleDisc(), Nand, {"DiscTestMap", "--frames=3"}, {});
  EXPECT_EQ(R.ExitCode, 0) << R.Output;
  // Floor, wall and ceiling.
  EXPECT_EQ(CountLines(R.Output, "Exit: The level's surfaces name 3 textures, 3 loaded with their mips; precached: yes"),
            1)
      << R.Output;
  // The precache ran at start-up: every frame of the run was drawn.
  EXPECT_EQ(CountLines(R.Output, "Exit: Frames drawn 3; the level's model has 25 nodes"), 1) << R.Output;
  EXPECT_EQ(CountLinesStartingWith(R.Output, "Warning:"), 0) << R.Output;
  EXPECT_EQ(R.Output.find("refused"), std::string::npos) << R.Output;
}

}  // namespace
