// The outdoor map's wind in a run of vmo: its zone blows across the view, so
// the grass tufts in the front right lean with it, most at the start of each
// two-second sway and upright again a second later, while the pebbles in the
// front left, which no wind moves, stay as they are.
#include "Tests/Launch/PixelChecks.h"
#include "Tests/Launch/PngFrames.h"
#include "Tests/Launch/VmoRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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

namespace {

std::string OutdoorWalkScript() {
  return (std::filesystem::path(VMO_SOURCE_DIR) / "Tests" / "Launch" / "OutdoorWalk.input").string();
}

bool IsPixel(const PngImage& Image, unsigned X, unsigned Y, bool (*Test)(const uint8_t*)) {
  return Test(&Image.Rgb[(size_t(Y) * Image.Width + X) * 3]);
}
// The sky's snow checks, light and dark purple.
bool LightSnow(const uint8_t* P) { return P[0] > 185 && P[2] > 215; }
bool DarkSnow(const uint8_t* P) { return P[2] > 190 && P[0] > 130 && P[0] < 175; }
// The room's orange wall, or the wires' and poles' dark strokes before it.
bool Backdrop(const uint8_t* P) {
  return (std::abs(P[0] - 175) <= 20 && std::abs(P[1] - 74) <= 20 && std::abs(P[2] - 49) <= 20) ||
         std::max({P[0], P[1], P[2]}) < 70;
}
// Grass washed toward the sky's colour by the terrain's distance fade (the
// grass's own blue stays under 60).
bool Washed(const uint8_t* P) { return P[2] > 90; }

// Where row Y of the frame crosses from one snow check to the next, between
// X0 and X1.
std::vector<unsigned> SnowEdges(const PngImage& Image, unsigned Y, unsigned X0, unsigned X1) {
  std::vector<unsigned> Edges;
  int Last = 0;
  for (unsigned X = X0; X < X1; ++X) {
    const int Now = IsPixel(Image, X, Y, LightSnow) ? 1 : IsPixel(Image, X, Y, DarkSnow) ? 2 : 0;
    if (Now && Last && Now != Last) Edges.push_back(X);
    if (Now) Last = Now;
  }
  return Edges;
}

// The highest row of the hill's grass between columns 380 and 520.
unsigned HillTop(const PngImage& Image) {
  unsigned Top = Image.Height;
  for (unsigned X = 380; X < 520; ++X)
    for (unsigned Y = 40; Y < Top; ++Y) {
      const uint8_t* P = &Image.Rgb[(size_t(Y) * Image.Width + X) * 3];
      if (P[1] > P[0] + 40 && P[1] > P[2] + 40) {
        Top = Y;
        break;
      }
    }
  return Top;
}

// In column X, how many rows of the terrain from its far edge (the first
// row below the wall) down are washed by the fade.
unsigned WashedRows(const PngImage& Image, unsigned X) {
  unsigned Y = 60;
  while (Y < Image.Height && IsPixel(Image, X, Y, Backdrop)) ++Y;
  unsigned Rows = 0;
  while (Y < Image.Height && IsPixel(Image, X, Y, Washed)) ++Y, ++Rows;
  return Rows;
}

}  // namespace

// The input script beside this test walks the soldier from the start down the
// unseen steps and across the grass toward the terrain's far edge. The sky's
// checks, a twentieth as far off as the viewer moves, keep their places
// while the hill ahead rises far up the view; the far edge of the grass,
// faded into the sky's colour at the start, comes in solid as it nears.
TEST(OutdoorEndToEndTest, WalkingAcrossTheTerrainMovesItUnderTheSkyAndBringsInItsFadedFarEdge) {
  FTempDir Nand, Out;
  const FProcessResult R =
      RunVmoOn(SampleDisc(), Nand,
               {"DiscOutdoorMap", "--video=png:" + Out.Path(), "--frames=60", "--clock=virtual",
                "--input=script:" + OutdoorWalkScript()});
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(CountLinesStartingWith(R.Output, "Warning:"), 0) << R.Output;
  EXPECT_EQ(CountLinesStartingWith(R.Output, "ScriptWarning: "), 0) << R.Output;
  EXPECT_EQ(R.Output.find("Bad Axis command"), std::string::npos) << R.Output;
  const PngImage Start = ReadPng(Out.Path() + "/frame-000002.png");
  const PngImage End = ReadPng(Out.Path() + "/frame-000060.png");
  ASSERT_TRUE(Start.Read && End.Read);

  // The hill has come 40 rows or more up the view.
  EXPECT_GE(HillTop(Start), HillTop(End) + 40) << HillTop(Start) << " to " << HillTop(End);
  // The sky's checks cross the row near the top of the view at the same
  // columns, give or take 6 pixels.
  const std::vector<unsigned> SkyBefore = SnowEdges(Start, 12, 200, 440), SkyAfter = SnowEdges(End, 12, 200, 440);
  ASSERT_GE(SkyBefore.size(), 4u);
  ASSERT_EQ(SkyBefore.size(), SkyAfter.size());
  for (size_t i = 0; i < SkyBefore.size(); ++i)
    EXPECT_LE(std::abs(int(SkyBefore[i]) - int(SkyAfter[i])), 6) << SkyBefore[i] << " to " << SkyAfter[i];

  // Between the left pole and the hill the far edge is washed for several
  // rows at the start and at most a row once the soldier has walked.
  for (unsigned X = 285; X < 316; X += 5) {
    EXPECT_GE(WashedRows(Start, X), 6u) << "column " << X << " at the start";
    EXPECT_LE(WashedRows(End, X), 1u) << "column " << X << " after the walk";
  }
}
