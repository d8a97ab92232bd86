// The title page's Settings button opens the settings page: a title bar
// docking a tab control, the Options tab's menu options (check box, combo
// box, spin list, number field, slider, progress bar) and, once A chooses
// the Look tab under the pointer, its edit box, splitter, images in the five
// styles, label and lobby player with its marker. Each tab shown has a fixed
// hash; two runs draw the same frames.
#include "Tests/Launch/PixelChecks.h"
#include "Tests/Launch/PngFrames.h"
#include "Tests/Launch/VmoRunner.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The pointer on Settings and A; the pointer lost; on the Look tab and A.
const char kSettingsScript[] =
    "0 connect 0\n"
    "10 pointer 0 0 0.9 1\n"
    "30 press 0 A\n31 release 0 A\n"
    "35 pointer 0 0 0.9 0\n"
    "55 pointer 0 -0.6 -0.6 1\n"
    "95 press 0 A\n96 release 0 A\n";

// The Options tab, the pointer gone: the title bar with "SETTINGS", the
// Options tab pressed, and six menu options: a ticked check box, the combo
// box "Medium" with its list button, the spin list "Normal" between < and >,
// the number field "42" with + and -, the slider's thumb at 6 of 10 and the
// progress bar's amber fill at 60 with "60/100".
constexpr uint64_t kOptionsTabHash = 0xac5cd4695102ab47;
// The Look tab under the pointer: the edit box "Player One", the splitter's
// two framed panels, the five images, the caption "Ready" and the lobby
// player's framed panel with its marker right of its bottom-right corner.
constexpr uint64_t kLookTabHash = 0x814ffbfc4d3c1f54;

// The colour of the pixel at (X, Y).
PixelRgb SettingsPixel(const PngImage& Image, unsigned X, unsigned Y) {
  return MeanColour(Image, {X, Y, X + 1, Y + 1});
}

}  // namespace

TEST(GUISettingsEndToEndTest, SettingsShowsTheOptionsTabThenTheLookTab) {
  FTempDir Scripts, Nand, Out, Nand2, Out2;
  Scripts.WriteFile("settings.script", kSettingsScript);
  auto Run = [&](FTempDir& Flash, FTempDir& Dir) {
    return RunVmoOn(SampleDisc(), Flash,
                    {"--video=png:" + Dir.Path() + "/frames", "--frames=140", "--clock=virtual",
                     "--input=script:" + Scripts.Path() + "/settings.script"});
  };
  const FProcessResult R = Run(Nand, Out);
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(R.Output.find("Warning:"), std::string::npos) << R.Output;
  const std::vector<int> At = FindInOrder(
      R.Output, {"Log: GUI: click Settings", "Log: GUI: opened zul_DlgMenuSettings", "Log: GUI: tab Look"});
  for (int I : At) EXPECT_GE(I, 0) << R.Output;

  struct FStep {
    int First, Last;
    uint64_t Hash;
  } Steps[] = {{36, 54, kOptionsTabHash}, {132, 140, kLookTabHash}};
  for (const FStep& Step : Steps)
    for (int Frame = Step.First; Frame <= Step.Last; ++Frame) {
      std::string Name;
      const PngImage Image = ReadFrame(Out, Frame, Name);
      ASSERT_TRUE(Image.Read) << Name;
      EXPECT_EQ(ImageHash(Image), Step.Hash) << Name << std::hex << ": image hash 0x" << ImageHash(Image);
    }

  std::string Name;
  const PngImage Options = ReadFrame(Out, 50, Name);
  ASSERT_TRUE(Options.Read) << Name;
  // The ticked check box's white mark, the progress bar's amber fill at 60 of
  // 100 and its dark rest, the slider's thumb at 6 of 10.
  const PixelRgb Tick = SettingsPixel(Options, 253, 108), Fill = SettingsPixel(Options, 300, 314);
  const PixelRgb Rest = SettingsPixel(Options, 480, 314);
  EXPECT_TRUE(Tick.R > 240 && Tick.G > 240 && Tick.B > 240) << Name;
  EXPECT_TRUE(Fill.R > 240 && Fill.G > 180 && Fill.B < 100) << Name;
  EXPECT_LT(Rest.R, 80) << Name;
  const PixelRgb Thumb = SettingsPixel(Options, 447, 273), Track = SettingsPixel(Options, 430, 273);
  EXPECT_GT(Thumb.R, 80) << Name;
  EXPECT_LT(Track.R, 40) << Name;

  const PngImage Look = ReadFrame(Out, 135, Name);
  ASSERT_TRUE(Look.Read) << Name;
  // The label's warm white caption, the marker outside the lobby panel's
  // bottom-right corner (corner 2: right of it, bottom-aligned).
  size_t Caption = 0;
  for (unsigned Y = 295; Y < 318; ++Y)
    for (unsigned X = 40; X < 120; ++X) {
      const PixelRgb P = SettingsPixel(Look, X, Y);
      Caption += P.R > 200 && P.G > 180 && P.B > 120 && P.B < 220;
    }
  EXPECT_GT(Caption, 50u) << Name;
  EXPECT_LT(SettingsPixel(Options, 60, 305).R, 80) << "no caption on the Options tab";
  const PixelRgb MarkerRim = SettingsPixel(Look, 511, 262), MarkerInside = SettingsPixel(Look, 517, 263);
  const PixelRgb BelowMarker = SettingsPixel(Look, 517, 275);
  EXPECT_GT(MarkerRim.R, 80) << Name;
  EXPECT_LT(MarkerInside.R, 40) << Name;
  EXPECT_LT(BelowMarker.R, 40) << Name;

  const FProcessResult R2 = Run(Nand2, Out2);
  ASSERT_EQ(R2.ExitCode, 0) << R2.Output;
  for (int Frame = 1; Frame <= 140; ++Frame) {
    std::string A, B;
    const PngImage First = ReadFrame(Out, Frame, A), Second = ReadFrame(Out2, Frame, B);
    ASSERT_TRUE(First.Read && Second.Read) << A;
    EXPECT_EQ(ImageHash(First), ImageHash(Second)) << A;
  }
}
