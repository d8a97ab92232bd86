// The system's own screens on the real vmo with PNG frames: the home menu that
// Home opens and Resume closes, the loading sequence that stands in for a
// damaged one, and the no-disc screen while the disc root is away.
#include "Tests/Launch/PixelChecks.h"
#include "Tests/Launch/PngFrames.h"
#include "Tests/Launch/VmoRunner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

// The number of frames --video=png wrote to Out/frames.
int FrameCount(const FTempDir& Out) {
  int N = 0;
  while (Out.Exists("frames/frame-" + std::string(6 - std::to_string(N + 1).size(), '0') + std::to_string(N + 1) +
                    ".png"))
    ++N;
  return N;
}

// The first frame from From on whose image hash is Hash, or 0.
int FindFrame(const FTempDir& Out, uint64_t Hash, int From = 1) {
  const int Count = FrameCount(Out);
  for (int Frame = From; Frame <= Count; ++Frame) {
    std::string Name;
    if (ImageHash(ReadFrame(Out, Frame, Name)) == Hash) return Frame;
  }
  return 0;
}

}  // namespace

// The disc root moved away mid-run: the main loop's disc check finds no disc
// and shows the English no-disc screen on every frame until the root is back;
// then the level runs on to its last frame and the run exits 0.
TEST(SystemScreensLaunchEndToEndTest, DiscRootMovedAwayShowsTheNoDiscScreenUntilItIsBack) {
  // The English no-disc screen: "Please insert the", the title of the sample
  // disc's game (the second: "Ironvale: Stonefall"), "Game Disc."
  constexpr uint64_t kNoDiscHash = 0x621905f3816d8bc7;
  namespace fs = std::filesystem;
  FTempDir Disc, Nand, Out;
  CopySampleDisc(Disc);
  const std::string Root = Disc.Path() + "/root", Away = Disc.Path() + "/away";
  fs::create_directory(Root);
  for (const fs::directory_entry& E : fs::directory_iterator(Disc.Path()))
    if (E.path() != Root) fs::rename(E.path(), Root + "/" + E.path().filename().string());
  FRunningProcess Vmo(VMO_EXE, VmoArgumentsOn(Root, Nand,
                                              {"DiscTestMap", "--clock=virtual", "--frames=60",
                                               "--video=png:" + Out.Path() + "/frames"}));
  ASSERT_TRUE(Vmo.WaitForLine("Init: Main loop")) << Vmo.Output();
  const auto WaitForFrames = [&](int Count) {
    for (int i = 0; i < 600 && FrameCount(Out) < Count; ++i) usleep(50000);
    return FrameCount(Out) >= Count;
  };
  ASSERT_TRUE(WaitForFrames(5)) << Vmo.Output();
  fs::rename(Root, Away);
  const int Moved = FrameCount(Out);
  // Some frames of the screen while the disc is away.
  ASSERT_TRUE(WaitForFrames(Moved + 6)) << Vmo.Output();
  const int Shown = FindFrame(Out, kNoDiscHash, Moved);
  std::string Name;
  ASSERT_GT(Shown, 0) << "the no-disc screen; frame " << Moved + 4 << " has hash 0x" << std::hex
                      << ImageHash(ReadFrame(Out, Moved + 4, Name));
  const int Last = FrameCount(Out) - 1;  // the newest may still be written
  for (int Frame = Shown; Frame <= Last; ++Frame)
    EXPECT_EQ(ImageHash(ReadFrame(Out, Frame, Name)), kNoDiscHash) << Name << ": the disc is still away";
  fs::rename(Away, Root);
  const FProcessResult R = Vmo.Finish(120);
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Exit: Main loop ended after 60 frames"), 1) << R.Output;
  // The level's frames follow the screen's.
  const int Count = FrameCount(Out);
  int After = 0;
  for (int Frame = Last + 1; Frame <= Count; ++Frame) After += ImageHash(ReadFrame(Out, Frame, Name)) != kNoDiscHash;
  EXPECT_GT(After, 0) << "no level frames after the disc came back";
}

// Home on the first remote opens the home menu over the level: its frames are
// the menu's screen (a fixed image) from the frame after the press until A
// takes Resume, the first item (its frames written as "home-NNNNNN.png", apart
// from the level's); then the menu closes and the level runs on:
// the game's command at its 75th tick answers after the menu and the run ends
// after its 90 frames with exit code 0. The taps last one frame each.
TEST(SystemScreensLaunchEndToEndTest, HomeOpensTheHomeMenuAndResumeClosesItWithTheLevelRunningOn) {
  // "HOME Menu" over Resume (chosen: yellow), Reset and Return to menu (grey)
  // in the ROM font, and below them "Settings: orbgame.ini (flash)" (dim
  // grey), the system ini this first run made.
  constexpr uint64_t kHomeMenuHash = 0x31b779b2195db4fd;
  FTempDir Disc, Nand, Out, Scripts;
  CopySampleDisc(Disc);
  Scripts.WriteFile("in.script", "0 connect 0\n30 press 0 Home\n31 release 0 Home\n60 press 0 A\n61 release 0 A\n");
  SetGameSection(Disc, "DiscTestMapGame", "Command[0]=ControllerAvailable PORT=0\nCommandAt[0]=75\n");
  const FProcessResult R = RunVmoOn(Disc.Path(), Nand,
                                    {"DiscTestMap", "--clock=virtual", "--frames=90",
                                     "--input=script:" + Scripts.Path() + "/in.script",
                                     "--video=png:" + Out.Path() + "/frames"});
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  const std::vector<int> At = FindInOrder(
      R.Output, {"Input: Frame 30: script press 0 Home", "Home menu: open", "Input: Frame 60: script press 0 A",
                 "Home menu: resume", "Log: DiscGame: ControllerAvailable PORT=0: TRUE",
                 "Exit: Main loop ended after 90 frames"});
  for (int I : At) EXPECT_GE(I, 0) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Home menu: open"), 1) << R.Output;

  // The menu's frames are named for what they are ("home-NNNNNN.png"), each
  // the menu's image; the level's 90 frames are the "frame-" files, none of
  // them the menu.
  const int Count = FrameCount(Out);
  std::string Name;
  EXPECT_EQ(Count, 90) << "the level's frames alone";
  EXPECT_EQ(FindFrame(Out, kHomeMenuHash), 0) << "the menu among the level's frames";
  int Menu = 0;
  for (;; ++Menu) {
    char File[32];
    snprintf(File, sizeof(File), "/frames/home-%06d.png", Menu + 1);
    const PngImage Image = ReadPng(Out.Path() + File);
    if (!Image.Read) break;
    EXPECT_EQ(ImageHash(Image), kHomeMenuHash) << File << std::hex << ": image hash 0x" << ImageHash(Image);
  }
  EXPECT_GE(Menu, 25) << "the menu stays up until Resume";
}

// The home menu shows which item is chosen: the chosen item's glyphs yellow
// (its colour 255, 210, 60), the others grey (160, 160, 160); Down moves the yellow to the
// next item, and again to the last. Each item's row is read by its pixels.
TEST(SystemScreensLaunchEndToEndTest, TheHomeMenuDrawsTheChosenItemYellowAndTheOthersGrey) {
  FTempDir Nand, Out, Scripts;
  Scripts.WriteFile("in.script",
                    "0 connect 0\n10 press 0 Home\n11 release 0 Home\n20 press 0 Down\n21 release 0 Down\n"
                    "30 press 0 Down\n31 release 0 Down\n40 press 0 B\n41 release 0 B\n");
  const FProcessResult R = RunVmoOn(SampleDisc(), Nand,
                                    {"DiscTestMap", "--clock=virtual", "--frames=30", "--audio=null",
                                     "--input=script:" + Scripts.Path() + "/in.script",
                                     "--video=png:" + Out.Path() + "/frames"});
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  ASSERT_GE(FindLine(R.Output, "Home menu: resume"), 0) << R.Output;
  // The engine disconnects the channels that never held a remote as the menu
  // closes: detail, not lines of the log.
  for (const std::string& Line : Lines(R.Output))
    EXPECT_FALSE(Line.rfind("Input: ", 0) == 0 && Line.find("disconnect") != std::string::npos) << Line;
  // The items' rows (Resume, Reset, Return to menu): 40 pixels apart from 230.
  const auto Row = [](int Item) { return PixelBox{200, unsigned(230 + 40 * Item), 440, unsigned(254 + 40 * Item)}; };
  // The glyph sheet's ink is not full white, so the glyphs are the colour
  // scaled: yellow is red and green well above blue, grey is equal parts.
  const auto Count = [](const PngImage& Image, PixelBox Box, bool bYellow) {
    size_t N = 0;
    for (unsigned Y = Box.Y0; Y < Box.Y1; ++Y)
      for (unsigned X = Box.X0; X < Box.X1; ++X) {
        const uint8_t* P = &Image.Rgb[(size_t(Y) * Image.Width + X) * 3];
        N += bYellow ? P[0] > 120 && P[1] > 100 && P[0] > P[2] + 90 && P[1] > P[2] + 70
                     : P[0] > 80 && P[0] == P[1] && P[1] == P[2];
      }
    return N;
  };
  // The menu's frames: the first shows Resume chosen; the last, after two
  // Downs, Return to menu. Read the one just before each Down and the last.
  std::vector<PngImage> Shown;
  for (int N = 1;; ++N) {
    char File[32];
    snprintf(File, sizeof(File), "/frames/home-%06d.png", N);
    PngImage Image = ReadPng(Out.Path() + File);
    if (!Image.Read) break;
    Shown.push_back(std::move(Image));
  }
  ASSERT_GE(Shown.size(), 25u) << R.Output;
  const struct {
    size_t Frame;
    int Chosen;
  } Looks[] = {{2, 0}, {Shown.size() / 2, 1}, {Shown.size() - 1, 2}};
  for (const auto& L : Looks)
    for (int Item = 0; Item < 3; ++Item) {
      const size_t Yellow = Count(Shown[L.Frame], Row(Item), true);
      const size_t Grey = Count(Shown[L.Frame], Row(Item), false);
      EXPECT_EQ(Yellow > 20, Item == L.Chosen) << "menu frame " << L.Frame + 1 << ", item " << Item << ": " << Yellow;
      EXPECT_EQ(Grey > 20, Item != L.Chosen) << "menu frame " << L.Frame + 1 << ", item " << Item << ": " << Grey;
    }
}
