// The frames the real vmo presents: until a level is drawn, each frame is the
// cleared frame buffer in the copy clear colour, 640x448 (the host's NTSC
// progressive mode less its 16-line overscan margins). The first is the video
// base's clear colour; from the second on the GX render device draws the frame,
// whose copy clear is (0, 0, 0, 0).
#include "Tests/Launch/PixelChecks.h"
#include "Tests/Launch/VmoRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The image hash of a 640x448 frame in the render device's copy clear colour (0, 0, 0).
constexpr uint64_t kDeviceClearFrameHash = 0x46fd96e31cd8a325;
// A drawn frame of the test map from its player's start (the lit brick walls,
// the doorway open on the second room, the rifleman's bullet hole beside it,
// the dancer in its pose of that frame, the crate and the pane on the floor
// left of the doorway, the smoke rising right of the doorway, the magenta beam
// under the ceiling on the right, the crate debris right of the smoke, and
// the game HUD fading in), and the progress frame a map load paints over it (the next
// frame's view with the HUD's compass, clock and orange text drawn).
constexpr uint64_t kTestMapFrameHash = 0xfcc35ad8a581d0cd;
constexpr uint64_t kProgressFrameHash = 0x3f1c50735452692a;
// Frame 30 of the test map from its player's start: the same view, with the
// smoke's warmed-up plume of grey puffs rising from the floor in front of the
// far wall, right of the doorway; yellow sparks flying from the far wall left
// of the doorway; the magenta beam from high on the far wall across to the
// right wall; the cyan trail arcing behind its circling particle near the right corner; and
// the lit crate debris falling and lying on the floor below the trail.
constexpr uint64_t kTestMapSmokeFrameHash = 0x3130cdadc811d7c0;

// The crate's brick sides, brighter than the wall behind them, and the pane's
// white glass cover their spots on the floor left of the doorway.
std::string CrateAndPaneFault(const PngImage& Image) {
  const PixelRgb Crate = MeanColour(Image, {213, 237, 228, 250});
  if (const std::string Fault = NotLitBrick(Crate, 220); !Fault.empty())
    return "the crate " + Describe(Crate) + ": " + Fault;
  if (PixelsNear(Image, {258, 232, 276, 248}, {255, 255, 255}, 16) < 18 * 16 * 9 / 10)
    return "the pane " + Describe(MeanColour(Image, {258, 232, 276, 248})) + " is not white";
  return "";
}
// The outdoor map from its player's place: the terrain's green grass checks
// over the room's floor, the blue-grey rock patch on the left, the grassy hill
// on the right, the hole ahead showing the brown floor below, the far brick
// walls; yellow-green grass tufts in the front right, leaning right in the
// zone's wind (the start of its sway), pale pebbles in the
// front left, three sandstone rocks right of the hole, two brown poles across
// the view, the water square far left in grey checks (its texture copied
// from the ripples drawn into the frame's corner), the far edge of the grass
// beyond the hole faded into the sky's lilac; the test HUD's white line at
// the top.
constexpr uint64_t kOutdoorMapFrameHash = 0x1af9b1064356f9db;

// The OS clock's time at the end of the main loop, or -1 without the line.
double ExitClockSeconds(const std::string& Output) {
  const std::string Prefix = "Exit: OS clock ";
  for (const std::string& L : Lines(Output))
    if (L.rfind(Prefix, 0) == 0) return std::stod(L.substr(Prefix.size()));
  return -1;
}

}  // namespace

// The frames of a virtual-clock run on the start URL, the boot intro's clear
// and then the menu map's drawn frames under the GUI's title page: one file a frame (none flipped twice, none skipped), the
// image hash of each in the table, and 1/60 s of OS time a frame.
TEST(VideoLaunchEndToEndTest, PngFramesOfAVirtualRunHaveTheTableHashesAndAdvanceTheClock) {
  // The boot intro's thread left GX's copy clear black: the first frame is the
  // device's clear, the menu map and its title page draw the others.
  const uint64_t kFrameHashes[] = {kDeviceClearFrameHash, kStartMenuFrameHash, kStartMenuFrameHash};
  FTempDir Nand, Out;
  FProcessResult R =
      RunVmoOn(SampleDisc(), Nand, {"--video=png:" + Out.Path() + "/frames", "--frames=3", "--clock=virtual"});
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  for (int Frame = 1; Frame <= 3; ++Frame) {
    std::string Name;
    const PngImage Image = ReadFrame(Out, Frame, Name);
    ASSERT_TRUE(Image.Read) << Name;
    EXPECT_EQ(ImageHash(Image), kFrameHashes[Frame - 1]) << Name << std::hex << ": image hash 0x" << ImageHash(Image);
  }
  // The life ends on one more frame, drawn after the main loop and named for
  // what it is: the loading text in the ROM font. --frames=3 writes three
  // main-loop frames.
  const std::string ExitName = Out.Path() + "/frames/exit-000001.png";
  const PngImage ExitFrame = ReadPng(ExitName);
  ASSERT_TRUE(ExitFrame.Read) << ExitName;
  size_t Lit = 0;
  for (uint8_t B : ExitFrame.Rgb) Lit += B > 100;
  EXPECT_GT(Lit, 100u) << ExitName << ": the exit text";
  EXPECT_FALSE(Out.Exists("frames/frame-000004.png"));
  EXPECT_FALSE(Out.Exists("frames/exit-000002.png"));
  // Three frames more take 3/60 s more of OS time: each frame, drawn or only
  // presented, waits for one retrace.
  FTempDir Nand6, Out6;
  FProcessResult R6 =
      RunVmoOn(SampleDisc(), Nand6, {"--video=png:" + Out6.Path() + "/frames", "--frames=6", "--clock=virtual"});
  ASSERT_EQ(R6.ExitCode, 0) << R6.Output;
  EXPECT_TRUE(Out6.Exists("frames/frame-000006.png"));  // six, and the exit text beside them
  EXPECT_FALSE(Out6.Exists("frames/frame-000007.png"));
  EXPECT_TRUE(Out6.Exists("frames/exit-000001.png"));
  const double Seconds3 = ExitClockSeconds(R.Output), Seconds6 = ExitClockSeconds(R6.Output);
  ASSERT_GE(Seconds3, 3.0 / 60) << R.Output;
  EXPECT_NEAR(Seconds6 - Seconds3, 3.0 / 60, 1e-3) << R.Output << R6.Output;
}

// A map load inside the game paints one progress frame while it blocks the
// main loop: travel from the test map to the menu map without a reboot writes
// that frame among the run's PNGs, each with the hash in the table.
TEST(VideoLaunchEndToEndTest, AMapLoadsProgressFrameIsWrittenWithTheTableHash) {
  // The test map's loading screen leaves its black copy clear colour behind.
  const uint64_t kFrameHashes[] = {kDeviceClearFrameHash, kTestMapFrameHash, kProgressFrameHash};
  FTempDir Disc, Nand, Out;
  CopySampleDisc(Disc);
  SetTraveller(Disc, 2, "Menu_map?NOREBOOT", "DiscTestMapGame");
  FProcessResult R =
      RunVmo(Disc, Nand, {"DiscTestMap", "--video=png:" + Out.Path() + "/frames", "--frames=3", "--clock=virtual"});
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(CountLinesStartingWith(R.Output, "Exit: Reboot to "), 0) << R.Output;
  // The viewport's locks: the progress frame's two (its canvas and depth clear,
  // then the frame) and the menu map's frame. Without the progress frame the
  // travel frame would lock nothing and its PNG would look the same.
  EXPECT_EQ(CountLinesStartingWith(R.Output, "Exit: Frames drawn 3;"), 1) << R.Output;
  for (int Frame = 1; Frame <= 3; ++Frame) {
    std::string Name;
    const PngImage Image = ReadFrame(Out, Frame, Name);
    ASSERT_TRUE(Image.Read) << Name;
    EXPECT_EQ(Image.Width, 640u);
    EXPECT_EQ(Image.Height, 448u);
    EXPECT_EQ(ImageHash(Image), kFrameHashes[Frame - 1]) << Name << std::hex << ": image hash 0x" << ImageHash(Image);
    if (Frame > 1) {
      EXPECT_EQ(TestMapViewFault(Image), "") << Name;
      EXPECT_EQ(CrateAndPaneFault(Image), "") << Name;
    }
  }
  // The exit text's frame beside them, and no more.
  EXPECT_FALSE(Out.Exists("frames/frame-000004.png"));
  EXPECT_TRUE(Out.Exists("frames/exit-000001.png"));
  EXPECT_FALSE(Out.Exists("frames/exit-000002.png"));
}

TEST(VideoLaunchEndToEndTest, TheTestMapsThirtiethFrameShowsTheSmokeSparksBeamTrailAndDebris) {
  FTempDir Nand, Out;
  FProcessResult R = RunVmoOn(SampleDisc(), Nand,
                              {"DiscTestMap", "--video=png:" + Out.Path() + "/frames", "--frames=30", "--clock=virtual"});
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  std::string Name;
  const PngImage Image = ReadFrame(Out, 30, Name);
  ASSERT_TRUE(Image.Read) << Name;
  EXPECT_EQ(ImageHash(Image), kTestMapSmokeFrameHash) << Name << std::hex << ": image hash 0x" << ImageHash(Image);
  EXPECT_EQ(TestMapViewFault(Image), "") << Name;
  // The puffs' grey (the texture's 190 under the lamp) where the far wall's
  // lit brick would be, from the floor up.
  EXPECT_GE(PixelsNear(Image, {380, 205, 415, 248}, {187, 187, 187}, 25), 250u) << Name << ": no smoke";
  EXPECT_GE(PixelsNear(Image, {385, 236, 405, 245}, {187, 187, 187}, 25), 40u) << Name << ": no smoke at the floor";
  // The other kinds, each drawn opaque in its own colour (the lines and
  // sheets) or lit by the lamp (the crate copies' pale brick).
  EXPECT_GE(PixelsNear(Image, {200, 175, 250, 220}, {240, 210, 60}, 45), 30u) << Name << ": no yellow sparks";
  EXPECT_GE(PixelsNear(Image, {370, 40, 640, 120}, {255, 51, 254}, 25), 400u) << Name << ": no magenta beam";
  EXPECT_GE(PixelsNear(Image, {425, 145, 485, 172}, {52, 255, 255}, 25), 100u) << Name << ": no cyan trail";
  EXPECT_GE(PixelsNear(Image, {430, 165, 480, 252}, {250, 160, 110}, 35), 250u) << Name << ": no debris";
  EXPECT_GE(PixelsNear(Image, {430, 236, 480, 252}, {250, 160, 110}, 35), 100u) << Name << ": no debris on the floor";
}

// The outdoor map's terrain: frame 2 has the table's hash and shows both of
// its layers, its hole and its dressing; its tracer's line down hits the
// terrain's flat grass face up on the first tick; the decoration volume
// scattered its three rocks; nothing is warned about.
TEST(VideoLaunchEndToEndTest, TheOutdoorMapShowsItsTerrainAndDressingAndIsTracedOnTheFirstTick) {
  FTempDir Nand, Out;
  FProcessResult R = RunVmoOn(SampleDisc(), Nand,
                              {"DiscOutdoorMap", "--video=png:" + Out.Path() + "/frames", "--frames=3", "--clock=virtual"});
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(CountLinesStartingWith(R.Output, "Warning:"), 0) << R.Output;
  // Half a unit above the flat grass at -400, the terrain's.
  EXPECT_EQ(CountLines(R.Output, "Log: DiscOutdoorTracer: terrain 788.0000,512.0000,-399.5000 normal "
                                 "0.0000,0.0000,1.0000 hit DiscOutdoorMap.TerrainInfo0"),
            1)
      << R.Output;
  // The decoration volume's rocks, each of which found the terrain below it.
  EXPECT_EQ(CountLines(R.Output, "Log: DiscDecoCounter: 3 DecoVolumeObject"), 1) << R.Output;
  std::string Name;
  const PngImage Image = ReadFrame(Out, 2, Name);
  ASSERT_TRUE(Image.Read) << Name;
  EXPECT_EQ(ImageHash(Image), kOutdoorMapFrameHash) << Name << std::hex << ": image hash 0x" << ImageHash(Image);
  EXPECT_EQ(PixelsNear(Image, WholeFrame(Image), kFallbackRed, 12), 0u) << Name;
  // The rock layer, painted over the grass by its I8 map: its blue-grey.
  const PixelRgb Rock = MeanColour(Image, {180, 240, 260, 262});
  EXPECT_TRUE(Rock.B > Rock.G && Rock.G > Rock.R && Rock.B - Rock.R >= 25) << "rock " << Describe(Rock);
  // The base layer's grass in the front.
  const PixelRgb Grass = MeanColour(Image, {100, 380, 540, 440});
  EXPECT_TRUE(Grass.G > Grass.R + 40 && Grass.G > Grass.B + 40) << "grass " << Describe(Grass);
  // Through the hole, the room's floor: its grey and brown checks.
  const PixelRgb Hole = MeanColour(Image, {285, 300, 360, 322});
  EXPECT_TRUE(Hole.R >= Hole.G && Hole.G >= Hole.B && Hole.R - Hole.B >= 15 && Hole.R > 60) << "hole " << Describe(Hole);
  // The dressing: the grass layer's yellow-green tufts (the blade texture
  // doubled by the decoration shader) in the front right and nowhere left of
  // the hole; the pebble layer's pale pyramids in the front left; the
  // volume's three sandstone rocks right of the hole; the two brown poles
  // and the two wires between them.
  const struct {
    const char* What;
    PixelBox Box;
    PixelRgb Colour;
    int Tolerance;
    size_t AtLeast;
  } Dressing[] = {
      {"grass tufts", {370, 260, 640, 448}, {178, 255, 17}, 40, 5000},
      {"pebbles", {60, 290, 280, 440}, {235, 230, 220}, 30, 1500},
      {"rocks", {370, 238, 435, 265}, {200, 110, 45}, 25, 250},
      {"left pole", {195, 110, 215, 215}, {115, 75, 35}, 25, 200},
      {"right pole", {430, 110, 445, 165}, {115, 75, 35}, 25, 100},
      // The two near-black wires sagging between the poles' tops.
      {"wires", {250, 110, 390, 155}, {24, 24, 28}, 30, 100},
      // Through the ceiling, the sky room's mountain: its two snow checks.
      {"mountain's dark checks", {200, 10, 440, 70}, {160, 110, 210}, 30, 3000},
      {"mountain's light checks", {200, 10, 440, 70}, {200, 170, 235}, 30, 3000},
      // The water: the ripples' two colours as the intensity of its texture.
      {"water's light checks", {120, 205, 270, 236}, {100, 100, 100}, 12, 200},
      {"water's dark checks", {120, 205, 270, 236}, {21, 21, 21}, 10, 200},
  };
  for (const auto& D : Dressing)
    EXPECT_GE(PixelsNear(Image, D.Box, D.Colour, D.Tolerance), D.AtLeast) << Name << ": no " << D.What;
  EXPECT_EQ(PixelsNear(Image, {0, 260, 360, 448}, {178, 255, 17}, 40), 0u) << Name << ": grass tufts left";
}

TEST(VideoLaunchEndToEndTest, PngVideoWritesOneFileAFrameTheFirstInTheClearColour) {
  FTempDir Nand, Out;
  FProcessResult R = RunVmoOn(SampleDisc(), Nand, {"--video=png:" + Out.Path() + "/frames", "--frames=3"});
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  for (int Frame = 1; Frame <= 3; ++Frame) {
    std::string Name;
    const PngImage Image = ReadFrame(Out, Frame, Name);
    ASSERT_TRUE(Image.Read) << Name;
    EXPECT_EQ(Image.Width, 640u);
    EXPECT_EQ(Image.Height, 448u);
    if (Frame > 1) {
      // The start URL's title page, whatever the clock.
      EXPECT_EQ(ImageHash(Image), kStartMenuFrameHash) << Name << std::hex << ": image hash 0x" << ImageHash(Image);
      continue;
    }
    // Black: the boot intro's copy clear.
    const uint8_t Want[3] = {0, 0, 0};
    size_t Other = 0;
    for (size_t I = 0; I < Image.Rgb.size(); I += 3)
      Other += Image.Rgb[I] != Want[0] || Image.Rgb[I + 1] != Want[1] || Image.Rgb[I + 2] != Want[2];
    EXPECT_EQ(Other, 0u) << Name << ": pixels not in the clear colour";
  }
  // The exit text's frame beside them, and no more.
  EXPECT_FALSE(Out.Exists("frames/frame-000004.png"));
  EXPECT_TRUE(Out.Exists("frames/exit-000001.png"));
  EXPECT_FALSE(Out.Exists("frames/exit-000002.png"));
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

// An output that fails in the middle of a run (a full disk: the third frame's
// file and the WAV file go to /dev/full) stops the run with one line naming the
// file and the reason, status 1; the frames written before it are whole files.
TEST(VideoLaunchEndToEndTest, AnOutputThatFailsMidRunStopsTheRunWithOneLine) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  FTempDir Out, Nand;
  std::filesystem::create_directories(Out.Path() + "/frames");
  std::filesystem::create_symlink("/dev/full", Out.Path() + "/frames/frame-000003.png.part");
  FProcessResult R =
      RunVmoOn(SampleDisc(), Nand, {"--video=png:" + Out.Path() + "/frames", "--frames=10", "--clock=virtual"});
  EXPECT_EQ(R.ExitCode, 1) << R.Output;
  EXPECT_EQ(CountLinesStartingWith(R.Output, "vmo: "), 1) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "vmo: --video=png:" + Out.Path() + "/frames: the file " + Out.Path() +
                                     "/frames/frame-000003.png cannot be written (No space left on device)"),
            1)
      << R.Output;
  EXPECT_EQ(R.Output.find("libpng"), std::string::npos) << R.Output;
  // The main loop's frames, and the loading screen's beside them.
  std::vector<std::string> Names, Frames;
  for (const auto& E : std::filesystem::directory_iterator(Out.Path() + "/frames"))
    Names.push_back(E.path().filename().string());
  std::sort(Names.begin(), Names.end());
  for (const std::string& Name : Names)
    if (Name.rfind("loading-", 0) != 0) Frames.push_back(Name);
  EXPECT_EQ(Frames, (std::vector<std::string>{"frame-000001.png", "frame-000002.png"}));
  for (const std::string& Name : Names) {
    const std::string Bytes = ReadHostFile(Out.Path() + "/frames/" + Name);
    // A whole PNG ends with its IEND chunk.
    ASSERT_GE(Bytes.size(), 12u) << Name;
    EXPECT_EQ(Bytes.substr(Bytes.size() - 8, 4), "IEND") << Name;
  }

  FProcessResult W = RunVmoOn(SampleDisc(), Nand, {"--audio=wav:/dev/full", "--frames=10", "--clock=virtual"});
  EXPECT_EQ(W.ExitCode, 1) << W.Output;
  EXPECT_EQ(CountLinesStartingWith(W.Output, "vmo: "), 1) << W.Output;
  EXPECT_EQ(CountLinesStartingWith(W.Output, "vmo: --audio=wav:/dev/full: the file /dev/full cannot be written ("), 1)
      << W.Output;
}
