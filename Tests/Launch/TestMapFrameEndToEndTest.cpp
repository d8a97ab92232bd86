// The test map's frames as a new user sees them: from the player's start in a
// back corner of the first room, the brick walls lit by the lamp (never the
// flat red of something the renderer cannot draw), the doorway open on the
// second room's lit walls, the bullet hole beside it, and the game HUD's orange
// objective text. Frame 2 shows the HUD fading in; from frame 3 on the picture
// holds still, the same in every frame, in a second run and in the README's
// picture (docs/test-map-frame.png).
#include "Tests/Launch/PixelChecks.h"
#include "Tests/Launch/VmoRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// The image hash of the test map's frames from the third on.
constexpr uint64_t kTestMapSteadyFrameHash = 0x0e570715ad9579d7;

// The test map's frame the README shows, kept in the repository.
std::string KeptFrame() {
  return (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "docs" / "test-map-frame.png")
      .string();
}

// The HUD's objective text, and its colour.
constexpr PixelBox kObjectiveText{18, 280, 190, 315};
constexpr PixelRgb kObjectiveOrange{254, 125, 20};

}  // namespace

TEST(TestMapFrameEndToEndTest, TheFirstViewShowsLitWallsTheOpenDoorwayAndTheHudAndHoldsStillAsTheReadmeShows) {
  FTempDir Nand, Out, Nand2, Out2;
  const std::vector<std::string> Args = {"DiscTestMap", "--frames=8", "--clock=virtual"};
  std::vector<std::string> First = Args, Second = Args;
  First.push_back("--video=png:" + Out.Path() + "/frames");
  Second.push_back("--video=png:" + Out2.Path() + "/frames");
  FProcessResult R = RunVmoOn(SampleDisc(), Nand, First);
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(CountLinesStartingWith(R.Output, "Warning: GX: shader id"), 0) << R.Output;
  EXPECT_EQ(CountLinesStartingWith(R.Output, "Log: DiscMarksman: hole at 509.5000,300.0000,-200.0000"), 1) << R.Output;
  FProcessResult R2 = RunVmoOn(SampleDisc(), Nand2, Second);
  ASSERT_EQ(R2.ExitCode, 0) << R2.Output;
  for (int Frame = 3; Frame <= 8; ++Frame) {
    std::string Name;
    const PngImage Image = ReadFrame(Out, Frame, Name);
    EXPECT_EQ(TestMapViewFault(Image), "") << Name;
    // The lamp hangs nearer the right wall than the far one; the second room,
    // seen through the doorway, lies further from it.
    const PixelRgb Far = MeanColour(Image, {160, 90, 260, 140}), Right = MeanColour(Image, {470, 100, 600, 200});
    EXPECT_EQ(NotLitBrick(Right, 100), "") << Name << ": the right wall " << Describe(Right);
    EXPECT_GT(Right.R, Far.R) << Name;
    EXPECT_LT(MeanColour(Image, {290, 180, 340, 230}).R, Far.R) << Name;
    EXPECT_GT(PixelsNear(Image, kObjectiveText, kObjectiveOrange, 16), 60u) << Name << ": the HUD's objective text";
    EXPECT_EQ(ImageHash(Image), kTestMapSteadyFrameHash) << Name << std::hex << ": image hash 0x" << ImageHash(Image);
    const PngImage Again = ReadFrame(Out2, Frame, Name);
    ASSERT_TRUE(Again.Read) << Name;
    EXPECT_EQ(Again.Rgb, Image.Rgb) << Name << ": the second run's frame";
  }
  // The README's picture is a frame of today's test map.
  std::string Name;
  const PngImage Kept = ReadPng(KeptFrame()), Fresh = ReadFrame(Out, 3, Name);
  ASSERT_TRUE(Kept.Read) << KeptFrame();
  EXPECT_EQ(Kept.Width, Fresh.Width);
  EXPECT_EQ(Kept.Rgb, Fresh.Rgb) << KeptFrame() << " is not the test map's frame " << Name
                                 << ": copy a fresh frame there once it has been looked at";
}
