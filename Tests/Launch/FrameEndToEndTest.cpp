// The frame on the sample disc: the test map's player view runs the level
// render pass every frame and raises the test HUD's two drawing events; the
// HUD logs the first of each.
#include "Tests/Launch/VmoRunner.h"

#include <gtest/gtest.h>

#include <string>

TEST(FrameEndToEndTest, TheTestMapsHudLogsItsFirstViewRenderAndPostRender) {
  FTempDir Nand;
  FProcessResult R = RunVmoOn(SampleDisc(), Nand, {"DiscTestMap", "--frames=10"}, {});
  EXPECT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Log: DiscTestHUD: ViewRender"), 1) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Log: DiscTestHUD: PostRender"), 1) << R.Output;
  // The view's event comes first.
  EXPECT_LT(R.Output.find("DiscTestHUD: ViewRender"), R.Output.find("DiscTestHUD: PostRender"));
}
