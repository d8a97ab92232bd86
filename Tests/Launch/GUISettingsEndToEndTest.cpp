// The title page's Settings button opens the settings page: a title bar
// docking a tab control, the Options tab's menu options (check box, combo
// box, spin list, number field, slider, progress bar) and, once A chooses
// the Look tab under the pointer, its edit box, splitter, images in the five
// styles, label and lobby player with its marker. The active tab's caption
// is white, the slider's value caption whole above the progress row, and the
// images show their picture against the page. The Remote's input script
// (SettingsPage.input) walks the options' focus links with the D-pad, ticks
// the check box, opens the combo's drop-down and steps the spin list, number
// field and slider; on the Look tab the label fades between its captions on
// the page's timer and the edit box's caret pulses. Each look has a fixed
// hash; two runs draw the same frames.
#include "Tests/Launch/PixelChecks.h"
#include "Tests/Launch/PngFrames.h"
#include "Tests/Launch/VmoRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <string>

namespace {

std::string SettingsInput() {
  return (std::filesystem::path(VMO_SOURCE_DIR) / "Tests" / "Launch" / "SettingsPage.input").string();
}

constexpr int kSettingsFrames = 440;

// The colour of the pixel at (X, Y).
PixelRgb SettingsPixel(const PngImage& Image, unsigned X, unsigned Y) {
  return MeanColour(Image, {X, Y, X + 1, Y + 1});
}

// Pixels in the box whose colour passes Test.
template <typename TTest>
size_t CountPixels(const PngImage& Image, unsigned X0, unsigned Y0, unsigned X1, unsigned Y1, TTest Test) {
  size_t N = 0;
  for (unsigned Y = Y0; Y < Y1; ++Y)
    for (unsigned X = X0; X < X1; ++X) N += Test(SettingsPixel(Image, X, Y));
  return N;
}

bool IsAmberText(const PixelRgb& P) { return P.R > 200 && P.G > 150 && P.B < 120; }
bool IsLight(const PixelRgb& P) { return P.R > 150 && P.G > 150 && P.B > 150; }

// Amber caption pixels of the option in row Row (0 Subtitles ... 4 Volume).
size_t AmberCaption(const PngImage& Image, unsigned Row) {
  const unsigned Top = 100 + 41 * Row;
  return CountPixels(Image, 40, Top, 130, Top + 20, IsAmberText);
}

// Each look holds from its first frame to its last.
struct FLook {
  int First, Last;
  uint64_t Hash;
  const char* What;
};

// Options, the pointer gone, the focus on Subtitles: its caption amber, the
// check box ticked in an amber frame; the combo box "Medium", the spin list
// "Normal", the number field "42", the slider's thumb at 6 of 10 with "6"
// below it, the progress bar's amber fill at 60 with "60/100".
constexpr uint64_t kSubtitlesFocused = 0x2ba99063e3379ad2;
constexpr uint64_t kUnticked = 0xe3e0bd23d7fdb8dc;
constexpr uint64_t kDetailFocused = 0x54693c4d6b3986ea;
constexpr uint64_t kDropDownOpen = 0xf28e9b4012f0e086;
constexpr uint64_t kDifficultyFocused = 0x8699da3e4b07f0a0;
constexpr uint64_t kHard = 0x1ca79e5239ccd466;
constexpr uint64_t kSensitivityFocused = 0xc9e117ce076557c4;
constexpr uint64_t k43 = 0x09bf78d6842631ed;
constexpr uint64_t kVolumeFocused = 0x9c3a0a5c82d20f4f;
constexpr uint64_t kThumbAt7 = 0x86ea1b36d74299f9;
constexpr uint64_t kBackToSensitivity = 0xecde3fa1ae057053;
// The Look tab: the edit box "Player One" with its caret, the splitter's two
// framed panels, the five images, the label and the lobby player's framed
// panel with its marker right of its bottom-right corner.
constexpr uint64_t kCaretDim = 0x56c958d6313c453f;
constexpr uint64_t kCaretBright = 0xf465c9b22362d602;
constexpr uint64_t kFadeStart = 0x719b6a700b52865a;
constexpr uint64_t kFadeMiddle = 0xf250fd4357d3132a;
constexpr uint64_t kFadeSwap = 0xcbc5c8d4d0949b1b;

const FLook kLooks[] = {
    {36, 50, kSubtitlesFocused, "Subtitles focused, ticked"},
    {51, 60, kUnticked, "A: the check box unticked"},
    {61, 70, kDetailFocused, "Down: Detail focused"},
    {71, 80, kDropDownOpen, "A: the drop-down Low, Medium, High"},
    {81, 90, kDetailFocused, "A: the drop-down closed"},
    {91, 100, kDifficultyFocused, "Down: Difficulty focused"},
    {101, 110, kHard, "Right: Hard"},
    {111, 120, kSensitivityFocused, "Down: Sensitivity focused"},
    {121, 130, k43, "Right: 43"},
    {131, 140, kVolumeFocused, "Down: Volume focused, its thumb amber"},
    {141, 150, kThumbAt7, "Right: the thumb at 7, \"7\" below"},
    {151, 160, kBackToSensitivity, "Up: Sensitivity focused again"},
    {240, 240, kCaretDim, "the caret half lit, the label \"Set\""},
    {260, 260, kCaretBright, "the caret almost white"},
    {392, 392, kFadeStart, "\"Ready\" starts to fade out"},
    {406, 406, kFadeMiddle, "\"Ready\" at half alpha"},
    {421, 421, kFadeSwap, "the swap: \"Set\" at alpha 0"},
};

}  // namespace

TEST(GUISettingsEndToEndTest, TheRemoteWalksTheOptionsThenTheLookTabFadesItsLabel) {
  FTempDir Nand, Out, Nand2, Out2;
  auto Run = [&](FTempDir& Flash, FTempDir& Dir) {
    return RunLongVmoOn(SampleDisc(), Flash,
                        {START_URL_WITHOUT_INTRO, "--video=png:" + Dir.Path() + "/frames",
                         "--frames=" + std::to_string(kSettingsFrames), "--clock=virtual",
                         "--input=script:" + SettingsInput()});
  };
  // The second run, for the comparison at the end, beside the first.
  std::future<FProcessResult> Second = std::async(std::launch::async, [&] { return Run(Nand2, Out2); });
  const FProcessResult R = Run(Nand, Out);
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(R.Output.find("Warning:"), std::string::npos) << R.Output;
  const std::vector<int> At = FindInOrder(
      R.Output, {"Log: GUI: click Settings", "Log: GUI: opened zul_DlgMenuSettings", "Log: GUI: tab Look"});
  for (int I : At) EXPECT_GE(I, 0) << R.Output;

  for (const FLook& Look : kLooks)
    for (int Frame = Look.First; Frame <= Look.Last; ++Frame) {
      std::string Name;
      const PngImage Image = ReadFrame(Out, Frame, Name);
      ASSERT_TRUE(Image.Read) << Name;
      EXPECT_EQ(ImageHash(Image), Look.Hash)
          << Name << " (" << Look.What << ")" << std::hex << ": image hash 0x" << ImageHash(Image);
    }

  auto Frame = [&](int N) {
    std::string Name;
    PngImage Image = ReadFrame(Out, N, Name);
    EXPECT_TRUE(Image.Read) << Name;
    return Image;
  };
  const PngImage Subtitles = Frame(40), Unticked = Frame(55), Detail = Frame(65), Open = Frame(75);
  const PngImage Difficulty = Frame(95), Hard = Frame(105), Sensitivity = Frame(115), Is43 = Frame(125);
  const PngImage Volume = Frame(135), At7 = Frame(145), Back = Frame(155);

  // The focus walks down the captions and back up: only the focused one is
  // amber.
  struct FFocus {
    const PngImage* Image;
    unsigned Row;
  } Focus[] = {{&Subtitles, 0}, {&Detail, 1}, {&Difficulty, 2}, {&Sensitivity, 3}, {&Volume, 4}, {&Back, 3}};
  for (const FFocus& F : Focus)
    for (unsigned Row = 0; Row < 5; ++Row)
      if (Row == F.Row)
        EXPECT_GT(AmberCaption(*F.Image, Row), 5u) << "row " << Row;
      else
        EXPECT_EQ(AmberCaption(*F.Image, Row), 0u) << "row " << Row << " with row " << F.Row << " focused";

  // The check box's white mark, then none after A.
  const PixelRgb Tick = SettingsPixel(Subtitles, 253, 108), NoTick = SettingsPixel(Unticked, 253, 108);
  EXPECT_TRUE(Tick.R > 240 && Tick.G > 240 && Tick.B > 240);
  EXPECT_LT(NoTick.R, 40);
  // The drop-down's opaque box over the spin list's row, its last item
  // "High" light; closed, the spin list's caption shows again.
  EXPECT_GT(CountPixels(Open, 236, 203, 275, 218, IsLight), 30u);
  EXPECT_EQ(CountPixels(Open, 280, 182, 560, 200, IsLight), 0u);
  EXPECT_EQ(CountPixels(Detail, 236, 203, 275, 218, IsLight), 0u);
  const PixelRgb DropBox = SettingsPixel(Open, 400, 195);
  EXPECT_TRUE(DropBox.R > 20 && DropBox.R < 45 && DropBox.B > 40 && DropBox.B < 60);
  // Right changes the spin list's caption and the number field's digits.
  EXPECT_NE(CountPixels(Difficulty, 280, 182, 560, 200, IsLight), CountPixels(Hard, 280, 182, 560, 200, IsLight));
  EXPECT_NE(CountPixels(Sensitivity, 240, 224, 300, 242, IsLight), CountPixels(Is43, 240, 224, 300, 242, IsLight));
  // The focused slider's thumb amber at 6 of 10; Right moves it to 7.
  const PixelRgb Thumb6 = SettingsPixel(Volume, 446, 273), Thumb7 = SettingsPixel(At7, 481, 273);
  EXPECT_TRUE(IsAmberText(Thumb6));
  EXPECT_LT(SettingsPixel(At7, 446, 273).R, 40);
  EXPECT_GT(Thumb7.R, 200);
  // The progress bar's amber fill at 60 of 100 and its dark rest.
  const PixelRgb Fill = SettingsPixel(Subtitles, 300, 333), Rest = SettingsPixel(Subtitles, 480, 333);
  EXPECT_TRUE(Fill.R > 240 && Fill.G > 180 && Fill.B < 100);
  EXPECT_LT(Rest.R, 80);

  // The slider's value caption is whole: its digit's ink lies in the strip
  // just below the slider, and the progress row's pale frame starts below
  // that strip, so no part of the digit is drawn over.
  for (const PngImage* Image : {&Volume, &At7}) {
    EXPECT_GT(CountPixels(*Image, 400, 286, 440, 312, [](const PixelRgb& P) { return P.R + P.G + P.B > 300; }), 15u);
    EXPECT_EQ(PixelsNear(*Image, {240, 286, 505, 312}, {222, 206, 123}, 30), 0u);
  }

  // The active tab's caption is white in its amber frame (the tab style's
  // pressed colours); the other tab's caption is not.
  const PngImage LookShown = Frame(260);
  auto TabWhite = [](const PngImage& Image, unsigned X0, unsigned X1) {
    return CountPixels(Image, X0, 58, X1, 82, [](const PixelRgb& P) { return P.R > 230 && P.G > 230 && P.B > 230; });
  };
  EXPECT_GT(TabWhite(Subtitles, 22, 90), 20u) << "Options active";
  EXPECT_EQ(TabWhite(Subtitles, 92, 137), 0u);
  EXPECT_GT(TabWhite(LookShown, 92, 137), 10u) << "Look active";
  EXPECT_EQ(TabWhite(LookShown, 22, 90), 0u);
  // The Look tab's five images show the sample picture's red and blue
  // quarters against the dark page, each in its own style.
  for (unsigned i = 0; i < 5; ++i) {
    const PixelBox Box{40 + 60 * i, 224, 90 + 60 * i, 271};
    EXPECT_GT(PixelsNear(LookShown, Box, {230, 60, 50}, 30), 100u) << "image " << i;
    EXPECT_GT(PixelsNear(LookShown, Box, {90, 170, 255}, 30), 100u) << "image " << i;
  }

  // The caret's alpha follows the pulse: brighter at 260 than at 240.
  const PngImage CaretDim = Frame(240), CaretBright = Frame(260);
  EXPECT_GT(SettingsPixel(CaretBright, 136, 109).R, SettingsPixel(CaretDim, 136, 109).R + 40);
  // The label: "Ready" full at the fade's start (its warm white caption),
  // half at its middle, and on the swap "Set" (narrower) at alpha 0, nothing
  // right of it.
  auto Brightest = [&](const PngImage& Image) {
    int Max = 0;
    for (unsigned Y = 295; Y < 318; ++Y)
      for (unsigned X = 85; X < 118; ++X) Max = std::max(Max, (int)SettingsPixel(Image, X, Y).R);
    return Max;
  };
  const PngImage Start = Frame(392), Middle = Frame(406), Swap = Frame(421);
  EXPECT_GT(CountPixels(Start, 40, 295, 120, 318,
                        [](const PixelRgb& P) { return P.R > 200 && P.G > 180 && P.B > 120 && P.B < 220; }),
            50u);
  EXPECT_GT(Brightest(Start), 230);
  EXPECT_TRUE(Brightest(Middle) > 100 && Brightest(Middle) < 170);
  EXPECT_LT(Brightest(Swap), 40);
  // The marker outside the lobby panel's bottom-right corner (corner 2:
  // right of it, bottom-aligned).
  const PixelRgb MarkerRim = SettingsPixel(CaretBright, 511, 262), MarkerInside = SettingsPixel(CaretBright, 517, 263);
  EXPECT_GT(MarkerRim.R, 80);
  EXPECT_LT(MarkerInside.R, 40);
  EXPECT_LT(SettingsPixel(CaretBright, 517, 275).R, 40);

  const FProcessResult R2 = Second.get();
  ASSERT_EQ(R2.ExitCode, 0) << R2.Output;
  for (int N = 1; N <= kSettingsFrames; ++N) {
    std::string A, B;
    const PngImage First = ReadFrame(Out, N, A), Second = ReadFrame(Out2, N, B);
    ASSERT_TRUE(First.Read && Second.Read) << A;
    EXPECT_EQ(ImageHash(First), ImageHash(Second)) << A;
  }
}
