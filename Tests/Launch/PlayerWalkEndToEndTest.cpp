// The player's walk through the sample disc's test map, as a new user makes
// it with the Remote: the input script beside this test
// (Tests/Launch/TestMapWalk.input) holds the stick forward, turns, walks the
// soldier through the doorway into the second room and presses A at its far
// wall. The player's pawn enters zone 2 once, its one shot hits the far wall
// (the level's impact manager takes the hit), no binding complains, and every
// run draws the same frames: those at the start, in the doorway and in the
// second room by their hashes, and every frame by one hash over all (so one
// run serves: a run that drew anything else would miss the fold).
#include "Tests/Launch/PixelChecks.h"
#include "Tests/Launch/PngFrames.h"
#include "Tests/Launch/VmoRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

std::string WalkScript() {
  return (std::filesystem::path(VMO_SOURCE_DIR) / "Tests" / "Launch" / "TestMapWalk.input").string();
}

constexpr int kWalkFrames = 160;

struct FWalkFrame {
  int Frame;
  const char* Where;
  uint64_t Hash;
};
// From the start in the first room's back corner, the doorway ahead open on
// the second room's walls, the crate and the pane left of it, the smoke right
// of it, the beam under the ceiling and the crate debris on the right and the
// dancer near on the left; in the doorway,
// its side walls near on both sides and the second room ahead; in the second
// room, facing its far wall, the new bullet hole a light spot at the middle
// of the view.
constexpr FWalkFrame kWalkViews[] = {
    {3, "at the start", 0x7cd73b46f0a1075a},
    {110, "in the doorway", 0x602622538db0ed0a},
    {160, "in the second room", 0x94fb1a7b96b35e80},
};
// The image hashes of frames 1 to 160, each folded byte by byte into one
// FNV-1a hash: every run of the walk draws exactly these frames.
constexpr uint64_t kWalkAllFramesHash = 0x16d3fbb9432d64cf;

struct FWalkRun {
  FTempDir Nand, Out;
  FProcessResult Result;
  uint64_t AllFrames = 14695981039346656037ull;
};

// One run of the walk, its frames written and folded into AllFrames.
void RunWalk(FWalkRun& W) {
  // 160 frames drawn in software: about a minute in a sanitizer build.
  const std::vector<std::string> Args = {"DiscTestMap", "--clock=virtual", "--frames=" + std::to_string(kWalkFrames),
                                         "--input=script:" + WalkScript(), "--video=png:" + W.Out.Path() + "/frames"};
  W.Result = RunProcess(VMO_EXE, VmoArgumentsOn(SampleDisc(), W.Nand, Args), {}, 560);
  for (int Frame = 1; Frame <= kWalkFrames; ++Frame) {
    std::string Name;
    const uint64_t Hash = ImageHash(ReadFrame(W.Out, Frame, Name));
    for (int Byte = 0; Byte < 8; ++Byte) W.AllFrames = (W.AllFrames ^ ((Hash >> (8 * Byte)) & 0xff)) * 1099511628211ull;
  }
}

void ExpectWalkFrames(const FWalkRun& W) {
  for (const FWalkFrame& View : kWalkViews) {
    std::string Name;
    const PngImage Image = ReadFrame(W.Out, View.Frame, Name);
    ASSERT_TRUE(Image.Read) << Name;
    EXPECT_EQ(ImageHash(Image), View.Hash) << Name << " (" << View.Where << ")" << std::hex << ": image hash 0x"
                                           << ImageHash(Image);
  }
  EXPECT_EQ(W.AllFrames, kWalkAllFramesHash) << std::hex << "frames 1 to " << std::dec << kWalkFrames << std::hex
                                             << " fold to 0x" << W.AllFrames;
}

}  // namespace

TEST(PlayerWalkEndToEndTest, TheRemoteWalksTheSoldierIntoTheSecondRoomAndItsShotHitsTheFarWall) {
  FWalkRun W;
  RunWalk(W);
  const FProcessResult& R = W.Result;
  ASSERT_EQ(R.ExitCode, 0) << R.Output;

  EXPECT_EQ(CountLines(R.Output, "Log: DiscPlayer: entered zone 2"), 1) << R.Output;
  EXPECT_EQ(CountLinesStartingWith(R.Output, "Log: DiscPlayer: entered zone "), 1) << R.Output;
  // Half a unit short of the far wall's face at X 1792, facing back along
  // the shot, at the height of the pawn's eyes.
  std::string ShotLine;
  for (const std::string& Line : Lines(R.Output))
    if (Line.rfind("Log: DiscPlayer: shot hit ", 0) == 0) ShotLine = Line;
  EXPECT_EQ(CountLinesStartingWith(R.Output, "Log: DiscPlayer: shot hit "), 1) << R.Output;
  EXPECT_EQ(ShotLine.rfind("Log: DiscPlayer: shot hit 1791.5", 0), 0u) << ShotLine;
  const std::string FacingBack = ",-178.1500 normal -1.0000,0.0000,0.0000";
  ASSERT_GE(ShotLine.size(), FacingBack.size()) << R.Output;
  EXPECT_EQ(ShotLine.substr(ShotLine.size() - FacingBack.size()), FacingBack) << ShotLine;
  // The rifleman's hit beside the doorway and the player's on the far wall:
  // the walls' handler serves both.
  EXPECT_EQ(CountLines(R.Output, "Log: DiscImpactHandler: surface 6"), 2) << R.Output;
  EXPECT_LT(FindLine(R.Output, "Log: DiscPlayer: entered zone 2"), FindLine(R.Output, ShotLine));
  EXPECT_EQ(R.Output.find("Bad Button command"), std::string::npos) << R.Output;
  EXPECT_EQ(R.Output.find("Bad Axis command"), std::string::npos) << R.Output;
  EXPECT_EQ(CountLinesStartingWith(R.Output, "ScriptWarning: "), 0) << R.Output;

  ExpectWalkFrames(W);
  std::string Name;
  // The first view: lit walls, and the doorway shows the second room's
  // walls, not black.
  EXPECT_EQ(TestMapViewFault(ReadFrame(W.Out, 3, Name)), "") << Name;
  // In the second room: the far wall's brick, dim (the lamp hangs in the
  // first room), and the hole the shot left at the middle of the view.
  const PngImage Room2 = ReadFrame(W.Out, kWalkFrames, Name);
  EXPECT_EQ(NotLitBrick(MeanColour(Room2, {200, 110, 500, 210}), 40), "")
      << Name << ": the far wall " << Describe(MeanColour(Room2, {200, 110, 500, 210}));
  EXPECT_GE(PixelsNear(Room2, {310, 214, 330, 234}, {235, 238, 251}, 24), 4u) << Name << ": the bullet hole";
  const PngImage BeforeShot = ReadFrame(W.Out, 151, Name);
  EXPECT_EQ(PixelsNear(BeforeShot, {290, 200, 350, 250}, {235, 238, 251}, 24), 0u) << Name << ": no hole yet";
}

// The same walk with the window's keyboard (--input=sdl) on a virtual X
// display: once vmo's window shows, W (the stick up, as the README's input
// map has it) is held in it until the log says the pawn entered the second
// room, then the window is closed. From the start, which faces the doorway,
// straight forward leads through it.
TEST(PlayerWalkEndToEndTest, TheWindowsKeyboardWalksTheSoldierIntoTheSecondRoom) {
#ifndef WINDOW_CLOSER_EXE
  GTEST_SKIP() << "the window helper needs Xlib (libx11-dev)";
#else
  const std::string XvfbRun = "/usr/bin/xvfb-run";
  if (access(XvfbRun.c_str(), X_OK) != 0) GTEST_SKIP() << "xvfb-run (package xvfb) is not installed";
  FTempDir Nand;
  std::vector<std::string> Args = {"-a", "-s", "-screen 0 800x600x24", WINDOW_CLOSER_EXE, "--hold", "w",
                                   "--until", "DiscPlayer: entered zone 2", VMO_EXE};
  // The window and the keyboard in place of the test runner's null video and
  // no input (the later options win).
  for (const std::string& A :
       VmoArgumentsOn(SampleDisc(), Nand, {"--video=window", "--input=sdl", "--clock=virtual", "DiscTestMap"}))
    Args.push_back(A);
  const FProcessResult R = RunProcess(XvfbRun, Args, {"WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="}, 300);
  if (R.ExitCode == 125) GTEST_SKIP() << "the virtual X display did not open: " << R.Output;
  if (CountLinesStartingWith(R.Output, "vmo: --video=window: ") > 0)
    GTEST_SKIP() << "SDL opens no window on the virtual X display: " << R.Output;
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Input: SDL keyboard, mouse and game controllers"), 1) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "WindowCloser: w held"), 1) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "WindowCloser: w released"), 1) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Log: DiscPlayer: entered zone 2"), 1) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Exit: Power off"), 1) << R.Output;
  EXPECT_EQ(R.Output.find("Bad Button command"), std::string::npos) << R.Output;
  EXPECT_EQ(R.Output.find("Bad Axis command"), std::string::npos) << R.Output;
#endif
}
