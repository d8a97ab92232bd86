// The menu map's frames through the software back end: the player's view
// draws the level (the first room's brick wall, the doorway ahead open on the
// second room's floor) and
// then the test HUD's "PostRender", whose one line of white text the canvas
// draws at (32, 32). Each frame's image hash is in the table, and
// a second run writes the same files byte for byte. (A window cannot be
// checked without a display; --video=window presents the same frames.)
#include "Tests/Launch/PixelChecks.h"
#include "Tests/Launch/VmoRunner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The image hashes of the menu map's frames 2 and 3 (frame 1 is the loading
// screen's clear). The runs skip the boot intro, whose frames no check reads.
constexpr uint64_t kMenuHudFrameHashes[] = {kMenuMapFrameHash, kMenuMapFrameHash};

// How many pixels of rows [Top, Bottom) are near white (every channel above 200).
size_t WhitePixels(const PngImage& Image, unsigned Top, unsigned Bottom) {
  size_t Lit = 0;
  for (unsigned Y = Top; Y < Bottom && Y < Image.Height; ++Y)
    for (unsigned X = 0; X < Image.Width; ++X) {
      const size_t At = (size_t(Y) * Image.Width + X) * 3;
      Lit += Image.Rgb[At] > 200 && Image.Rgb[At + 1] > 200 && Image.Rgb[At + 2] > 200;
    }
  return Lit;
}

}  // namespace

TEST(HudFrameEndToEndTest, TheMenuMapsFramesShowTheHudsTextLineWithTheTableHashesAndRepeat) {
  FTempDir Nand, Out, Nand2, Out2;
  FProcessResult R =
      RunVmoOn(SampleDisc(), Nand,
               {"Menu_map?SKIPLOGOS", "--video=png:" + Out.Path() + "/frames", "--frames=3", "--clock=virtual"});
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Log: DiscTestHUD: PostRender"), 1) << R.Output;
  EXPECT_EQ(CountLinesStartingWith(R.Output, "Exit: Frames drawn 3;"), 1) << R.Output;
  EXPECT_EQ(CountLinesStartingWith(R.Output, "Warning:"), 0) << R.Output;
  for (int Frame = 2; Frame <= 3; ++Frame) {
    std::string Name;
    const PngImage Image = ReadFrame(Out, Frame, Name);
    ASSERT_TRUE(Image.Read) << Name;
    ASSERT_EQ(Image.Width, 640u);
    ASSERT_EQ(Image.Height, 448u);
    // The text line's white glyphs lie in the rows below the pen at Y 32 (in
    // the frame, 16 rows higher: the overscan margin), over the level's walls.
    EXPECT_GT(WhitePixels(Image, 0, 48), 100u) << Name;
    EXPECT_EQ(MenuMapViewFault(Image), "") << Name;
    EXPECT_EQ(ImageHash(Image), kMenuHudFrameHashes[Frame - 2])
        << Name << std::hex << ": image hash 0x" << ImageHash(Image);
  }
  // A second run writes the same frames.
  FProcessResult R2 = RunVmoOn(SampleDisc(), Nand2,
                               {"Menu_map?SKIPLOGOS", "--video=png:" + Out2.Path() + "/frames", "--frames=3",
                                "--clock=virtual"});
  ASSERT_EQ(R2.ExitCode, 0) << R2.Output;
  // The main loop's three frames and the exit text's.
  for (const char* File : {"frames/frame-000001.png", "frames/frame-000002.png", "frames/frame-000003.png",
                           "frames/exit-000001.png"}) {
    ASSERT_TRUE(Out.Exists(File)) << File;
    EXPECT_EQ(Out.ReadFile(File), Out2.ReadFile(File)) << File;
  }
}
