// The test map's frames as a new user sees them: from the player's start in a
// back corner of the first room, the brick walls lit by the lamp (never the
// flat red of something the renderer cannot draw), the doorway open on the
// second room's lit walls, the bullet hole beside it, the dancer walking on
// the floor ahead, lit by the lamp, the crate and the pane on the floor left
// of the doorway, the smoke rising in front of the far wall right of it, the
// magenta beam under the ceiling from the far wall to the right wall, the crate
// debris falling and lying on the floor right of the smoke (the sparks and the
// trail grow visible over the next frames), and the game HUD's orange
// objective text.
// Frame 2 shows the HUD fading in; from frame 3 on the dancer's pose changes
// every frame while the rest but the particles holds still; a second run draws the same frames,
// and the third is the README's picture (docs/test-map-frame.png).
#include "Tests/Launch/PixelChecks.h"
#include "Tests/Launch/VmoRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// The image hashes of the test map's frames 3 to 8.
constexpr uint64_t kTestMapFrameHashes[] = {0x3f1c50735452692a, 0x46aca94598691b29, 0xd00699f7fea7c245,
                                            0xf2349a969e3c789b, 0x136f600981c442bc, 0x3ed3af212670f8a5};

// Where the dancer stands in the view: a figure up to 18 pixels wide and 55
// high on the floor ahead and left of the view's middle, its skinned pose
// changing each frame (its quad, skinned by its spine and head, sways and
// twists as it walks, turning narrower). The lamp lights the side it shows.
constexpr PixelBox kDancer{224, 268, 262, 340};

// How many of the box's pixels differ between two frames.
size_t PixelsChanged(const PngImage& A, const PngImage& B, PixelBox Box) {
  size_t Changed = 0;
  for (unsigned Y = Box.Y0; Y < Box.Y1 && Y < A.Height && Y < B.Height; ++Y)
    for (unsigned X = Box.X0; X < Box.X1 && X < A.Width && X < B.Width; ++X) {
      const size_t At = (size_t(Y) * A.Width + X) * 3;
      Changed += A.Rgb[At] != B.Rgb[At] || A.Rgb[At + 1] != B.Rgb[At + 1] || A.Rgb[At + 2] != B.Rgb[At + 2];
    }
  return Changed;
}

// How many of the box's pixels are light in every channel (at least 130):
// the lit figure's, never the floor's grey and brown checks around it nor
// an unlit figure's near-black.
size_t PixelsLit(const PngImage& Image, PixelBox Box) {
  size_t Lit = 0;
  for (unsigned Y = Box.Y0; Y < Box.Y1 && Y < Image.Height; ++Y)
    for (unsigned X = Box.X0; X < Box.X1 && X < Image.Width; ++X) {
      const size_t At = (size_t(Y) * Image.Width + X) * 3;
      Lit += Image.Rgb[At] >= 130 && Image.Rgb[At + 1] >= 130 && Image.Rgb[At + 2] >= 130;
    }
  return Lit;
}

// The test map's frame the README shows, kept in the repository.
std::string KeptFrame() {
  return (std::filesystem::path(VMO_SOURCE_DIR) / "docs" / "test-map-frame.png")
      .string();
}

// The HUD's objective text, and its colour.
constexpr PixelBox kObjectiveText{18, 280, 190, 315};
constexpr PixelRgb kObjectiveOrange{254, 125, 20};

}  // namespace

TEST(TestMapFrameEndToEndTest, TheFirstViewShowsLitWallsTheOpenDoorwayTheHudAndTheDancerMovingAsTheReadmeShows) {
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
  PngImage Previous;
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
    // The dancer: a lit figure where it stands, posed anew each frame.
    EXPECT_GE(PixelsLit(Image, kDancer), 120u) << Name << ": the dancer's lit figure";
    if (Previous.Read) {
      EXPECT_GE(PixelsChanged(Previous, Image, kDancer), 20u) << Name << ": the dancer did not move";
    }
    EXPECT_EQ(ImageHash(Image), kTestMapFrameHashes[Frame - 3])
        << Name << std::hex << ": image hash 0x" << ImageHash(Image);
    const PngImage Again = ReadFrame(Out2, Frame, Name);
    ASSERT_TRUE(Again.Read) << Name;
    EXPECT_EQ(Again.Rgb, Image.Rgb) << Name << ": the second run's frame";
    Previous = Image;
  }
  // The README's picture is a frame of today's test map.
  std::string Name;
  const PngImage Kept = ReadPng(KeptFrame()), Fresh = ReadFrame(Out, 3, Name);
  ASSERT_TRUE(Kept.Read) << KeptFrame();
  EXPECT_EQ(Kept.Width, Fresh.Width);
  EXPECT_EQ(Kept.Rgb, Fresh.Rgb) << KeptFrame() << " is not the test map's frame " << Name
                                 << ": copy a fresh frame there once it has been looked at";
}
