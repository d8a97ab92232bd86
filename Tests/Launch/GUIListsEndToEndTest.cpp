// The title page's Lists button opens the lists page: the "Menu" maps and
// forty numbered items in a list box with its bar, a ring of five icons, a
// paragraph revealed by the page's timer with its block cursor, and a table
// of six players sorted by name; the bar's grip is brighter than its track.
// The pointer then walks down the map list an item every 20 frames: the
// selection moves item by item, and the remote rumbles once for each move and
// at no other time. Two runs draw the same frames and log the same lines.
#include "Tests/Launch/PixelChecks.h"
#include "Tests/Launch/PngFrames.h"
#include "Tests/Launch/VmoRunner.h"

#include <gtest/gtest.h>

#include <future>
#include <sstream>
#include <string>

namespace {

// The pointer on Lists and A; parked right of the map list at its first
// item's height (over the icons, which track no pointer); from frame 100 on
// the map list, one item lower every 20 frames.
const char kListsScript[] =
    "0 connect 0\n"
    "10 pointer 0 0 0.7 1\n"
    "30 press 0 A\n31 release 0 A\n"
    "35 pointer 0 0.95 -0.514 1\n"
    "100 pointer 0 -0.6 -0.5140 1\n"
    "120 pointer 0 -0.6 -0.4365 1\n"
    "140 pointer 0 -0.6 -0.3590 1\n"
    "160 pointer 0 -0.6 -0.2815 1\n"
    "180 pointer 0 -0.6 -0.2040 1\n"
    "200 pointer 0 -0.6 -0.1265 1\n"
    "220 pointer 0 -0.6 -0.0490 1\n"
    "240 pointer 0 -0.6 0.0285 1\n"
    "260 pointer 0 -0.6 0.1060 1\n";
constexpr int kFrames = 280, kFirstStep = 100, kStepFrames = 20, kSteps = 9;

// Frames of the page before the pointer reaches the map list, the paragraph
// revealed up to "Lists show what the", "... offer:" and "... maps to play",
// the grey cursor block after the last letter shown.
struct FRevealFrame {
  int Frame;
  uint64_t Hash;
};
constexpr FRevealFrame kRevealFrames[] = {
    {60, 0xbc119aa47237bba5}, {80, 0xf329623cc5e8f234}, {99, 0x190bde1f742590db}};
// The last frame of each step: the map list's item k selected (amber, dark
// text; Menu_map twice, then Item 1 to Item 7), the others in the focused
// list's pale yellow; the five icons, the table sorted by name (Ada first)
// and the paragraph as far as the reveal has reached (whole from frame 199).
constexpr uint64_t kStepHashes[kSteps] = {0x9216a6f9b8972bce, 0x021b7d75e210a3ac, 0x2919bfb039cecd70,
                                          0x998e2ff2884cf51b, 0xc5ce8ef320cc4d29, 0xd98a3b5715ce1bb7,
                                          0x4282b86775d6f9d8, 0x0c88a8feb955ad6a, 0xa259bfd6f14707bf};

// Item k's slot in the 640x448 frame: the list's client top and a slot
// height of 19 at 640x480, scaled.
unsigned SlotMiddleY(int Item) { return unsigned((102.f + 19.f * float(Item) + 9.5f) * 448.f / 480.f); }

bool IsAmber(PixelRgb P) { return P.R > 240 && P.G > 180 && P.G < 220 && P.B < 90; }

// The "Input: Frame N: motor ..." lines' frame numbers (detail: the runs
// show it with --verbose).
std::vector<int> MotorFrames(const std::string& Output) {
  std::vector<int> Frames;
  std::istringstream In(Output);
  for (std::string Line; std::getline(In, Line);)
    if (Line.rfind("Dev: Input: Frame ", 0) == 0 && Line.find(": motor ") != std::string::npos)
      Frames.push_back(std::stoi(Line.substr(18)));
  return Frames;
}

// The lines of the run that vary with the pointer and the rumble.
std::string MotorLines(const std::string& Output) {
  std::string Lines;
  std::istringstream In(Output);
  for (std::string Line; std::getline(In, Line);)
    if (Line.find(": motor ") != std::string::npos) Lines += Line + "\n";
  return Lines;
}

// Pale letters on line Line of the paragraph.
size_t LineInk(const PngImage& Image, unsigned Line) {
  return PixelsNear(Image, {334, 161 + 18 * Line, 600, 177 + 18 * Line}, {210, 215, 230}, 40);
}

}  // namespace

TEST(GUIListsEndToEndTest, ThePointerWalksDownTheMapListItemByItem) {
  FTempDir Scripts, Nand, Out, Nand2, Out2;
  Scripts.WriteFile("lists.script", kListsScript);
  auto Run = [&](FTempDir& Flash, FTempDir& Dir) {
    return RunLongVmoOn(SampleDisc(), Flash,
                        {START_URL_WITHOUT_INTRO, "--video=png:" + Dir.Path() + "/frames",
                         "--frames=" + std::to_string(kFrames), "--clock=virtual",
                         "--input=script:" + Scripts.Path() + "/lists.script"});
  };
  // The second run, for the comparison at the end, beside the first.
  std::future<FProcessResult> Second = std::async(std::launch::async, [&] { return Run(Nand2, Out2); });
  const FProcessResult R = Run(Nand, Out);
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(R.Output.find("Warning:"), std::string::npos) << R.Output;
  EXPECT_EQ(R.Output.find("out of bounds"), std::string::npos) << R.Output;
  const std::vector<int> At = FindInOrder(R.Output, {"Log: GUI: click Lists", "Log: GUI: opened zul_DlgMenuLists"});
  for (int I : At) EXPECT_GE(I, 0) << R.Output;

  // One burst of "UIFeedback" (0.15 s: the motor lines of ten frames) from
  // each step's move onto the next item, starting within three frames of it;
  // none while the pointer rests, nor before it reaches the list. The player
  // rumbles at all only because the disc's PlayerController defaults
  // bMenuRumble to true.
  const std::vector<int> Motor = MotorFrames(R.Output);
  ASSERT_FALSE(Motor.empty()) << R.Output;
  for (int Frame : Motor) {
    const int Step = (Frame - kFirstStep) / kStepFrames;
    const int Into = Frame - kFirstStep - Step * kStepFrames;
    EXPECT_TRUE(Frame > kFirstStep && Step < kSteps && Into >= 1 && Into <= 12) << "motor line at frame " << Frame;
  }
  for (int Step = 0; Step < kSteps; ++Step) {
    const int From = kFirstStep + Step * kStepFrames;
    const std::string On = "motor on, channel 0";
    bool bStarted = false;
    for (int Frame = From + 1; Frame <= From + 3; ++Frame)
      bStarted |= R.Output.find("Dev: Input: Frame " + std::to_string(Frame) + ": " + On) != std::string::npos;
    EXPECT_TRUE(bStarted) << "no burst after the step at frame " << From << "\n" << MotorLines(R.Output);
  }

  for (const FRevealFrame& F : kRevealFrames) {
    std::string Name;
    const PngImage Image = ReadFrame(Out, F.Frame, Name);
    ASSERT_TRUE(Image.Read) << Name;
    EXPECT_EQ(ImageHash(Image), F.Hash) << Name << std::hex << ": image hash 0x" << ImageHash(Image);
    for (int Item = 0; Item < kSteps; ++Item)
      EXPECT_FALSE(IsAmber(MeanColour(Image, {150, SlotMiddleY(Item), 151, SlotMiddleY(Item) + 1})))
          << Name << ": item " << Item << " selected before the pointer came";
  }
  // The paragraph grows line by line: its first line only, then its second,
  // then all four (the last, "item.", short).
  std::string Name;
  struct FReveal {
    int Frame;
    unsigned Line;
  } Reveals[] = {{60, 0}, {99, 1}, {199, 3}};
  for (const FReveal& F : Reveals) {
    const PngImage Image = ReadFrame(Out, F.Frame, Name);
    ASSERT_TRUE(Image.Read) << Name;
    for (unsigned Line = 0; Line < 4; ++Line)
      if (Line <= F.Line)
        EXPECT_GT(LineInk(Image, Line), 20u) << Name << ": line " << Line;
      else
        EXPECT_LT(LineInk(Image, Line), 5u) << Name << ": line " << Line;
  }

  for (int Step = 0; Step < kSteps; ++Step) {
    const int Frame = kFirstStep + Step * kStepFrames + kStepFrames - 1;
    const PngImage Image = ReadFrame(Out, Frame, Name);
    ASSERT_TRUE(Image.Read) << Name;
    EXPECT_EQ(ImageHash(Image), kStepHashes[Step]) << Name << std::hex << ": image hash 0x" << ImageHash(Image);
    for (int Item = 0; Item < kSteps; ++Item) {
      const unsigned Y = SlotMiddleY(Item);
      EXPECT_EQ(IsAmber(MeanColour(Image, {150, Y, 151, Y + 1})), Item == Step) << Name << ": item " << Item;
    }
  }

  // The map bar's grip, at the top of its track while the list shows its
  // first items, is brighter than the track: its pale rim against the
  // track's dim one, in the same column.
  {
    const PngImage Before = ReadFrame(Out, kFirstStep - 1, Name);
    ASSERT_TRUE(Before.Read) << Name;
    const PixelRgb Grip = MeanColour(Before, {295, 112, 296, 136}), Track = MeanColour(Before, {295, 150, 296, 250});
    EXPECT_GT(Grip.R, 200) << Name << ": grip " << Describe(Grip);
    EXPECT_LT(Track.R, 100) << Name << ": track " << Describe(Track);
    EXPECT_GT(Grip.R + Grip.G + Grip.B, 2 * (Track.R + Track.G + Track.B)) << Name;
  }

  // The icons' five colours, left to right, in the ring's row.
  const PngImage Last = ReadFrame(Out, kFrames, Name);
  ASSERT_TRUE(Last.Read) << Name;
  const PixelRgb Icons[] = {{230, 70, 60}, {250, 190, 50}, {80, 200, 90}, {70, 150, 240}, {190, 90, 220}};
  for (int i = 0; i < 5; ++i)
    EXPECT_GT(PixelsNear(Last, {unsigned(360 + 48 * i), 104, unsigned(398 + 48 * i), 138}, Icons[i], 4), 800u)
        << Name << ": icon " << i;

  const FProcessResult R2 = Second.get();
  ASSERT_EQ(R2.ExitCode, 0) << R2.Output;
  EXPECT_EQ(MotorLines(R.Output), MotorLines(R2.Output));
  for (int Frame = 1; Frame <= kFrames; ++Frame) {
    std::string A, B;
    const PngImage First = ReadFrame(Out, Frame, A), Second = ReadFrame(Out2, Frame, B);
    ASSERT_TRUE(First.Read && Second.Read) << A;
    EXPECT_EQ(ImageHash(First), ImageHash(Second)) << A;
  }
}
