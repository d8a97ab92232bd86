// The GUI on the sample disc: the start URL ("Menu=GUI.zul_DlgMenuPressStart")
// opens the title page through the GUI controller's script, which logs it
// once; its frames show the page over the menu map, with the table hash, the
// title and the frame where they belong, and two runs draw the same.
#include "Tests/Launch/PngFrames.h"
#include "Tests/Launch/VmoRunner.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The pixel at (X, Y).
struct FPixel {
  uint8_t R, G, B;
};
FPixel PixelAt(const PngImage& Image, unsigned X, unsigned Y) {
  const size_t At = (size_t(Y) * Image.Width + X) * 3;
  return {Image.Rgb[At], Image.Rgb[At + 1], Image.Rgb[At + 2]};
}

// How many pixels of the box are warm white (the title's colour, 255 236 180).
size_t TitlePixels(const PngImage& Image, unsigned Left, unsigned Top, unsigned Right, unsigned Bottom) {
  size_t Lit = 0;
  for (unsigned Y = Top; Y < Bottom; ++Y)
    for (unsigned X = Left; X < Right; ++X) {
      const FPixel P = PixelAt(Image, X, Y);
      Lit += P.R > 200 && P.G > 180 && P.B > 120 && P.B < 220;
    }
  return Lit;
}

}  // namespace

TEST(GUIMenuEndToEndTest, TheStartURLOpensTheTitlePageOnceAndDrawsIt) {
  FTempDir Nand, Out, Nand2, Out2;
  FProcessResult R = RunVmoOn(SampleDisc(), Nand, {"--video=png:" + Out.Path() + "/frames", "--frames=3", "--clock=virtual"});
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Log: GUI: opened zul_DlgMenuPressStart"), 1) << R.Output;
  EXPECT_EQ(CountLines(R.Output, kBoundClassesLine), 1) << R.Output;
  EXPECT_EQ(R.Output.find("Warning:"), std::string::npos) << R.Output;
  for (int Frame = 2; Frame <= 3; ++Frame) {
    std::string Name;
    const PngImage Image = ReadFrame(Out, Frame, Name);
    ASSERT_TRUE(Image.Read) << Name;
    EXPECT_EQ(ImageHash(Image), kStartMenuFrameHash) << Name << std::hex << ": image hash 0x" << ImageHash(Image);
    // The title lies in the panel's middle band, none of it outside the panel.
    EXPECT_GT(TitlePixels(Image, 192, 200, 448, 250), 300u) << Name;
    EXPECT_EQ(TitlePixels(Image, 0, 0, 640, 120), 0u) << Name;
    // The frame's light rim at the panel's left edge (0.2 of 640 = 128); the
    // dark background left of it.
    const FPixel Rim = PixelAt(Image, 130, 224), Outside = PixelAt(Image, 100, 224);
    EXPECT_GT(Rim.R, 180) << Name;
    EXPECT_LT(Outside.R, 80) << Name;
  }
  FProcessResult R2 =
      RunVmoOn(SampleDisc(), Nand2, {"--video=png:" + Out2.Path() + "/frames", "--frames=3", "--clock=virtual"});
  ASSERT_EQ(R2.ExitCode, 0) << R2.Output;
  // The main loop's three frames and the exit text's.
  for (const char* File : {"/frames/frame-000001.png", "/frames/frame-000002.png", "/frames/frame-000003.png",
                           "/frames/exit-000001.png"}) {
    const PngImage A = ReadPng(Out.Path() + File), B = ReadPng(Out2.Path() + File);
    ASSERT_TRUE(A.Read && B.Read) << File;
    EXPECT_EQ(ImageHash(A), ImageHash(B)) << File;
  }
}

// The menu map without a menu option opens no page: the GUI draws nothing.
TEST(GUIMenuEndToEndTest, TheMenuMapWithoutAMenuOpensNoPage) {
  FTempDir Nand, Out;
  FProcessResult R =
      RunVmoOn(SampleDisc(), Nand, {"Menu_map", "--video=png:" + Out.Path() + "/frames", "--frames=3", "--clock=virtual"});
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Log: GUI: opened zul_DlgMenuPressStart"), 0) << R.Output;
  std::string Name;
  const PngImage Image = ReadFrame(Out, 2, Name);
  ASSERT_TRUE(Image.Read) << Name;
  EXPECT_EQ(ImageHash(Image), kMenuMapFrameHash) << Name << std::hex << ": image hash 0x" << ImageHash(Image);
}

// The Remote's pointer over the title page: an input script points it at
// (0.5, 0.25), canvas (480, 280), on frame 10 and loses it on frame 20 (the
// events of input frame N show in picture N + 1). While it points, pictures
// 11 to 20 carry the GUI's pointer, a white arrow with its tip there; once lost
// (presence below full) it is gone and the pictures are the title page's
// again. Two runs draw the same pictures.
TEST(GUIMenuEndToEndTest, TheRemotesPointerIsDrawnWhereItPointsThenGone) {
  FTempDir Scripts, Nand, Out, Nand2, Out2;
  Scripts.WriteFile("pointer.script", "0 connect 0\n10 pointer 0 0.5 0.25 1\n20 pointer 0 0.5 0.25 0\n");
  const std::string Input = "--input=script:" + Scripts.Path() + "/pointer.script";
  FProcessResult R = RunVmoOn(SampleDisc(), Nand,
                              {"--video=png:" + Out.Path() + "/frames", "--frames=24", "--clock=virtual", Input});
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Log: GUI: opened zul_DlgMenuPressStart"), 1) << R.Output;
  EXPECT_EQ(R.Output.find("Warning:"), std::string::npos) << R.Output;
  for (int Frame = 2; Frame <= 24; ++Frame) {
    std::string Name;
    const PngImage Image = ReadFrame(Out, Frame, Name);
    ASSERT_TRUE(Image.Read) << Name;
    const bool bPointer = Frame >= 11 && Frame <= 20;
    EXPECT_EQ(ImageHash(Image), bPointer ? kStartMenuPointerFrameHash : kStartMenuFrameHash)
        << Name << std::hex << ": image hash 0x" << ImageHash(Image);
    // Inside the arrow below its tip it is white; the panel there is dark, and
    // so it stays right of the arrow's steep edge and left of the pointer.
    const FPixel Spot = PixelAt(Image, 483, 288), Beside = PixelAt(Image, 470, 284);
    const FPixel RightOfArrow = PixelAt(Image, 490, 284);
    if (bPointer)
      EXPECT_TRUE(Spot.R > 240 && Spot.G > 240 && Spot.B > 240) << Name;
    else
      EXPECT_LT(Spot.R, 80) << Name;
    EXPECT_LT(Beside.R, 80) << Name;
    EXPECT_LT(RightOfArrow.R, 80) << Name;
  }
  FProcessResult R2 = RunVmoOn(SampleDisc(), Nand2,
                               {"--video=png:" + Out2.Path() + "/frames", "--frames=24", "--clock=virtual", Input});
  ASSERT_EQ(R2.ExitCode, 0) << R2.Output;
  for (int Frame = 1; Frame <= 24; ++Frame) {
    std::string Name, Name2;
    const PngImage A = ReadFrame(Out, Frame, Name), B = ReadFrame(Out2, Frame, Name2);
    ASSERT_TRUE(A.Read && B.Read) << Name;
    EXPECT_EQ(ImageHash(A), ImageHash(B)) << Name;
  }
}
