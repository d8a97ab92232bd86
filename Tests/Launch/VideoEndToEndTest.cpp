// The frames the real vmo presents: until a level is drawn, each frame is the
// cleared frame buffer in the copy clear colour, 640x448 (the host's NTSC
// progressive mode less its 16-line overscan margins).
#include "Tests/Launch/VmoRunner.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct PngImage {
  bool Read = false;
  uint32_t Width = 0, Height = 0;
  std::vector<uint8_t> Rgb;
};

PngImage ReadPng(const std::string& Path) {
  PngImage Out;
  png_image Image{};
  Image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&Image, Path.c_str())) return Out;
  Image.format = PNG_FORMAT_RGB;
  Out.Rgb.resize(PNG_IMAGE_SIZE(Image));
  Out.Read = png_image_finish_read(&Image, nullptr, Out.Rgb.data(), 0, nullptr) != 0;
  Out.Width = Image.width, Out.Height = Image.height;
  return Out;
}

}  // namespace

TEST(VideoLaunchEndToEndTest, PngVideoWritesOneFileAFrameInTheClearColour) {
  FTempDir Nand, Out;
  FProcessResult R = RunVmoOn(SampleDisc(), Nand, {"--video=png:" + Out.Path() + "/frames", "--frames=3"});
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  for (int Frame = 1; Frame <= 3; ++Frame) {
    char Name[64];
    snprintf(Name, sizeof(Name), "frames/frame-%06d.png", Frame);
    const PngImage Image = ReadPng(Out.Path() + "/" + Name);
    ASSERT_TRUE(Image.Read) << Name;
    EXPECT_EQ(Image.Width, 640u);
    EXPECT_EQ(Image.Height, 448u);
    size_t Other = 0;
    for (size_t I = 0; I < Image.Rgb.size(); I += 3)
      Other += Image.Rgb[I] != 32 || Image.Rgb[I + 1] != 32 || Image.Rgb[I + 2] != 48;
    EXPECT_EQ(Other, 0u) << Name << ": pixels not in the clear colour";
  }
  EXPECT_FALSE(Out.Exists("frames/frame-000004.png"));
}

TEST(VideoLaunchEndToEndTest, WindowVideoAskedForWithoutADisplayStopsAndTheDefaultIsNull) {
  FTempDir Nand;
  FProcessResult R = RunVmoOn(SampleDisc(), Nand, {"--video=window", "--frames=2"},
                              {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="});
  ASSERT_EQ(R.ExitCode, 1) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "vmo: --video=window: no display to open a window on (no DISPLAY or "
                                 "WAYLAND_DISPLAY); use --video=null or png:DIR"),
            1)
      << R.Output;
  // Without the option the run goes on without frames, and its one line says why.
  FProcessResult Default = RunProcess(VMO_EXE, {"--disc=" + SampleDisc(), "--nand=" + Nand.Path(), "--audio=null",
                                                "--input=none", "--frames=2"},
                                      {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="});
  ASSERT_EQ(Default.ExitCode, 0) << Default.Output;
  EXPECT_EQ(CountLinesStartingWith(Default.Output, "Init: Disc " + SampleDisc() + "; flash memory " + Nand.Path() +
                                                       "; video to nowhere (null) since no DISPLAY or WAYLAND_DISPLAY;"),
            1)
      << Default.Output;
  EXPECT_EQ(CountLinesStartingWith(Default.Output, "Init: Video: "), 0) << Default.Output;
}

// Under a virtual X display: vmo shows its window, the helper asks the window to
// close as a window manager does, and vmo powers off with status 0.
TEST(VideoLaunchEndToEndTest, ClosingTheWindowPowersOff) {
#ifndef WINDOW_CLOSER_EXE
  GTEST_SKIP() << "the window closer needs Xlib (libx11-dev)";
#else
  const std::string XvfbRun = "/usr/bin/xvfb-run";
  if (access(XvfbRun.c_str(), X_OK) != 0) GTEST_SKIP() << "xvfb-run (package xvfb) is not installed";
  FTempDir Nand;
  std::vector<std::string> Args = {"-a", "-s", "-screen 0 800x600x24", WINDOW_CLOSER_EXE, VMO_EXE};
  for (const std::string& A : VmoArgumentsOn(SampleDisc(), Nand, {"--video=window", "--clock=virtual"}))
    Args.push_back(A);
  FProcessResult R = RunProcess(XvfbRun, Args, {"WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="}, 90);
  EXPECT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(CountLinesStartingWith(R.Output, "Init: Video: "), 0) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "WindowCloser: close requested"), 1) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Exit: Power off"), 1) << R.Output;
#endif
}
