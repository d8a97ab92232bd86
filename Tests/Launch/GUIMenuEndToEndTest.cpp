// The GUI on the sample disc: the start URL ("Menu=GUI.zul_DlgMenuPressStart")
// opens the title page through the GUI controller's script, which logs it
// once; its frames show the page over the menu map, with the table hash, the
// title and the frame where they belong, and two runs draw the same.
#include "Tests/Launch/PngFrames.h"
#include "Tests/Launch/VmoRunner.h"
#include "Tests/Launch/WavFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
      RunVmoOn(SampleDisc(), Nand,
               {"Menu_map?SKIPLOGOS", "--video=png:" + Out.Path() + "/frames", "--frames=3", "--clock=virtual"});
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
                              {START_URL_WITHOUT_INTRO, "--video=png:" + Out.Path() + "/frames", "--frames=24",
                               "--clock=virtual", Input});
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
                               {START_URL_WITHOUT_INTRO, "--video=png:" + Out2.Path() + "/frames", "--frames=24",
                                "--clock=virtual", Input});
  ASSERT_EQ(R2.ExitCode, 0) << R2.Output;
  for (int Frame = 1; Frame <= 24; ++Frame) {
    std::string Name, Name2;
    const PngImage A = ReadFrame(Out, Frame, Name), B = ReadFrame(Out2, Frame, Name2);
    ASSERT_TRUE(A.Read && B.Read) << Name;
    EXPECT_EQ(ImageHash(A), ImageHash(B)) << Name;
  }
}

// The title page driven by the Remote. The pointer goes onto Play (its hover
// look, blue, and its hint), off it into empty space (the normal look, no
// hint) and back; A clicks the control under the pointer: Play takes the
// focus and opens the second page ("GUI: click Play"); B (cancel there)
// closes it, Play keeping the focus (amber); the pointer is lost, Down moves
// the focus to Lists; Home opens the home menu once (the GUI took the
// button, the binding did not) and A resumes, reaching no button. Each
// settled look has a fixed hash; the pointer's glides between places (and
// its return onto Play before the click) are not checked. The sound is a pointer-free run's until the hover sound,
// then differs; two runs give the same frames and sound.
namespace {

struct FRemoteMenuStep {
  int First, Last;  // frames showing the look
  uint64_t Hash;
  const char* What;
};

constexpr uint64_t kPlayHoverHash = 0xa8996cd00e34110b;
constexpr uint64_t kPointerAwayHash = 0x313b34c903322034;
constexpr uint64_t kSecondPageHash = 0xc90bc741f9fc6571;
constexpr uint64_t kPlayFocusedPointerHash = 0x4ff4e0464615f08e;
constexpr uint64_t kPlayFocusedHash = 0xe0110553616f46e9;
constexpr uint64_t kListsFocusedHash = 0x78a8005f84739353;

constexpr FRemoteMenuStep kRemoteMenuSteps[] = {
    {11, 24, kPlayHoverHash, "the pointer on Play: its hover look and hint"},
    {36, 39, kPointerAwayHash, "the pointer in empty space: Play's normal look, no hint"},
    {62, 64, kSecondPageHash, "the second page"},
    {70, 75, kPlayFocusedPointerHash, "the title page again, Play focused under the pointer"},
    {77, 80, kPlayFocusedHash, "the pointer gone, Play focused"},
    {82, 90, kListsFocusedHash, "Down: Lists focused"},
    {93, 110, kListsFocusedHash, "after the home menu: Lists focused still"},
};

const char kRemoteMenuScript[] =
    "0 connect 0\n"
    "10 pointer 0 0 0.55 1\n"
    "25 pointer 0 0.6 0.55 1\n"
    "40 pointer 0 0 0.55 1\n"
    "55 press 0 A\n56 release 0 A\n"
    "65 press 0 B\n66 release 0 B\n"
    "75 pointer 0 0 0.55 0\n"
    "80 press 0 Down\n81 release 0 Down\n"
    "90 press 0 Home\n91 release 0 Home\n"
    "100 press 0 A\n101 release 0 A\n";

// The script without its pointer lines.
std::string WithoutPointer(const std::string& Script) {
  std::string Out, Line;
  for (char C : Script) {
    Line += C;
    if (C == '\n') {
      if (Line.find("pointer") == std::string::npos) Out += Line;
      Line.clear();
    }
  }
  return Out;
}

}  // namespace

TEST(GUIMenuEndToEndTest, TheRemoteDrivesTheTitlePageAndItsSecondPage) {
  FTempDir Scripts, Nand, Out, Nand2, Out2, NandQuiet, OutQuiet;
  Scripts.WriteFile("menu.script", kRemoteMenuScript);
  Scripts.WriteFile("quiet.script", WithoutPointer(kRemoteMenuScript));
  // The quiet run's sound alone is read: it writes no frames.
  auto Run = [&](FTempDir& Flash, FTempDir& Dir, const char* Script, bool bFrames = true) {
    return RunVmoOn(SampleDisc(), Flash,
                    {START_URL_WITHOUT_INTRO, bFrames ? "--video=png:" + Dir.Path() + "/frames" : "--video=null",
                     "--audio=wav:" + Dir.Path() + "/sound.wav", "--frames=110", "--clock=virtual",
                     "--input=script:" + Scripts.Path() + "/" + Script});
  };
  const FProcessResult R = Run(Nand, Out, "menu.script");
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(R.Output.find("Warning:"), std::string::npos) << R.Output;
  const std::vector<int> At =
      FindInOrder(R.Output, {"Log: GUI: opened zul_DlgMenuPressStart", "Input: Frame 55: script press 0 A",
                             "Log: GUI: click Play", "Log: GUI: opened zul_DlgMenuPlay",
                             "Input: Frame 90: script press 0 Home", "Home menu: open", "Home menu: resume"});
  for (int I : At) EXPECT_GE(I, 0) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Log: GUI: click Play"), 1) << R.Output;
  EXPECT_EQ(CountLinesStartingWith(R.Output, "Log: GUI: click "), 1) << "A after the home menu clicks nothing\n"
                                                                     << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Home menu: open"), 1) << R.Output;

  for (const FRemoteMenuStep& Step : kRemoteMenuSteps)
    for (int Frame = Step.First; Frame <= Step.Last; ++Frame) {
      std::string Name;
      const PngImage Image = ReadFrame(Out, Frame, Name);
      ASSERT_TRUE(Image.Read) << Name;
      EXPECT_EQ(ImageHash(Image), Step.Hash) << Step.What << ": " << Name << std::hex << ": image hash 0x"
                                             << ImageHash(Image);
    }
  // Play's frame rim: blue under the pointer, grey in its normal look, amber
  // focused. The hint line is lit while the pointer is on a button, gone in
  // empty space; the last button's hint stays once the pointer is lost.
  struct FLook {
    int Frame;
    bool bBlue, bAmber, bHint;
  } Looks[] = {{20, true, false, true}, {38, false, false, false}, {70, false, true, true}, {85, false, false, true}};
  for (const FLook& L : Looks) {
    std::string Name;
    const PngImage Image = ReadFrame(Out, L.Frame, Name);
    ASSERT_TRUE(Image.Read) << Name;
    const FPixel Rim = PixelAt(Image, 226, 340);
    EXPECT_EQ(Rim.B > Rim.R + 20, L.bBlue) << Name << " " << int(Rim.R) << "," << int(Rim.G) << "," << int(Rim.B);
    EXPECT_EQ(Rim.R > Rim.B + 80, L.bAmber) << Name << " " << int(Rim.R) << "," << int(Rim.G) << "," << int(Rim.B);
    size_t Hint = 0;
    for (unsigned Y = 295; Y < 300; ++Y)
      for (unsigned X = 200; X < 440; ++X) Hint += PixelAt(Image, X, Y).B > 200;
    EXPECT_EQ(Hint > 0, L.bHint) << Name;
  }

  const std::vector<uint8_t> Sound = ReadWavBytes(Out.Path() + "/sound.wav");
  const FProcessResult Quiet = Run(NandQuiet, OutQuiet, "quiet.script", false);
  ASSERT_EQ(Quiet.ExitCode, 0) << Quiet.Output;
  const std::vector<uint8_t> QuietSound = ReadWavBytes(OutQuiet.Path() + "/sound.wav");
  ASSERT_EQ(Sound.size(), QuietSound.size());
  size_t Differs = 0;
  while (Differs < Sound.size() && Sound[Differs] == QuietSound[Differs]) ++Differs;
  // The same header and opening; then the hover sound (the pointer reaches
  // Play on frame 11, a tenth of the run).
  EXPECT_LT(Differs, Sound.size()) << "the hover sound is heard";
  EXPECT_GT(Differs, Sound.size() / 20) << "the sound is the same until the hover";

  const FProcessResult R2 = Run(Nand2, Out2, "menu.script");
  ASSERT_EQ(R2.ExitCode, 0) << R2.Output;
  for (int Frame = 1; Frame <= 110; ++Frame) {
    std::string Name, Name2;
    const PngImage A = ReadFrame(Out, Frame, Name), B = ReadFrame(Out2, Frame, Name2);
    ASSERT_TRUE(A.Read && B.Read) << Name;
    EXPECT_EQ(ImageHash(A), ImageHash(B)) << Name;
  }
  EXPECT_EQ(WavFingerprint(Sound), WavFingerprint(ReadWavBytes(Out2.Path() + "/sound.wav")));
}

// The title page's focus without the pointer. A hover is forgotten when the
// pointer goes: A then clicks the focused button, not the one the pointer
// last lit. With no pointer and nothing focused, the first of Up, Down or A
// gives the focus to Play; Down then walks it to Lists, and A opens Lists.
TEST(GUIMenuEndToEndTest, WithoutThePointerAClicksTheFocusedButton) {
  const struct {
    const char* What;
    const char* Script;
  } Cases[] = {
      {"the pointer on Settings, then gone",
       "0 connect 0\n10 pointer 0 0 0.9 1\n20 pointer 0 0 0.9 0\n30 press 0 Up\n31 release 0 Up\n"
       "40 press 0 Down\n41 release 0 Down\n50 press 0 A\n51 release 0 A\n"},
      {"no pointer at all",
       "0 connect 0\n30 press 0 Down\n31 release 0 Down\n40 press 0 Down\n41 release 0 Down\n"
       "50 press 0 A\n51 release 0 A\n"},
  };
  for (const auto& C : Cases) {
    FTempDir Scripts, Nand;
    Scripts.WriteFile("in.script", C.Script);
    const FProcessResult R =
        RunVmoOn(SampleDisc(), Nand,
                 {START_URL_WITHOUT_INTRO, "--frames=60", "--clock=virtual", "--input=script:" + Scripts.Path() + "/in.script"});
    ASSERT_EQ(R.ExitCode, 0) << C.What << "\n" << R.Output;
    EXPECT_EQ(CountLinesStartingWith(R.Output, "Log: GUI: click "), 1) << C.What << "\n" << R.Output;
    EXPECT_EQ(CountLines(R.Output, "Log: GUI: click Lists"), 1) << C.What << "\n" << R.Output;
    EXPECT_GE(FindLine(R.Output, "Log: GUI: opened zul_DlgMenuLists"), 0) << C.What << "\n" << R.Output;
  }
}
