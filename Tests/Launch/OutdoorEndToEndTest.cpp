// The outdoor map's wind in a run of vmo: its zone blows across the view, so
// the grass tufts in the front right lean with it, most at the start of each
// two-second sway and upright again a second later, while the pebbles in the
// front left, which no wind moves, stay as they are.
#include "Tests/Launch/PixelChecks.h"
#include "Tests/Launch/PngFrames.h"
#include "Tests/Launch/VmoRunner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// The grass patch and the pebbles, from the player's place.
constexpr PixelBox kGrass{370, 260, 640, 448}, kPebbles{0, 280, 300, 448};

}  // namespace

TEST(OutdoorEndToEndTest, TheWindSwaysTheGrassAndLeavesThePebbles) {
  FTempDir Nand, Out;
  const FProcessResult R = RunVmoOn(SampleDisc(), Nand,
                                    {"DiscOutdoorMap", "--video=png:" + Out.Path(), "--frames=61", "--clock=virtual"});
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(CountLinesStartingWith(R.Output, "Warning:"), 0) << R.Output;
  const PngImage Leaning = ReadPng(Out.Path() + "/frame-000002.png");
  const PngImage Halfway = ReadPng(Out.Path() + "/frame-000030.png");
  const PngImage Upright = ReadPng(Out.Path() + "/frame-000060.png");
  ASSERT_TRUE(Leaning.Read && Halfway.Read && Upright.Read);
  // The tips move between each pair of frames, most from leaning to upright.
  const size_t Early = ChangedPixels(Leaning, Halfway, kGrass), Whole = ChangedPixels(Leaning, Upright, kGrass);
  EXPECT_GT(Early, 2000u);
  EXPECT_GT(Whole, Early);
  EXPECT_EQ(ChangedPixels(Leaning, Upright, kPebbles), 0u);
}
