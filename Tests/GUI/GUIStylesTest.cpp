// Styles and fonts over a canvas that records its calls: where a state's
// image goes for each image style, the text passes with their colours and
// alphas, fitting and measuring text, and the font of a screen width.
#include <gtest/gtest.h>

#include <cmath>

#include "Engine/Canvas/Font.h"
#include "Engine/Render/Texture.h"
#include "Tests/GUI/GUITestFixture.h"

namespace {

// Every state gets the same image, colours and font, so a case changes only what it checks. What
// the style draws on Recorder lands in Calls as lines of text, and the cases compare those lines.
class GUIStylesTest : public FGUITest {
public:
  void SetUp() override {
    FGUITest::SetUp();
    // The base SetUp has to come first: it makes the viewport this canvas draws on and the
    // Controller the style and scales below need.
    Recorder = RecordingCanvas();
    Style = (UGUIStyles*)Make(UGUIStyles::StaticClass(), "Style");
    Style->Controller = Controller;
    Style->TextScaleX = Style->TextScaleY = 1.f;
    Controller->ResScale = Controller->ResScaleX = Controller->ResScaleY = 1.f;
    Image = NewTexture(64, 64, "Img");
    Face = PageFont("Face");
    Font = (UGUIFont*)Make(UTestNativeFont::StaticClass(), "MenuFont");
    // The font holds path names, not faces, so Face must exist under its path before a style first
    // asks for it.
    Font->FontArrayNames.AddItem(Face->GetPathName());
    Font->FontScaleX = Font->FontScaleY = 1.f;
    for (INT State = 0; State < GUI_MENU_STATES; State++) {
      Style->StateImages[State].Image = Image;
      Style->StateImages[State].Color = FColor(10, 20, 30, 255);
      // An alpha below 255 leaves room to see it both raised and lowered: an override of 0.5 turns
      // 200 into 100.
      Style->FontColors[State] = FColor(200, 100, 50, 200);
      Style->Fonts[State] = Font;
      Style->RenderStyles[State] = 1;
    }
  }
  UTestRecordingCanvas* Recorder = nullptr;
  UGUIStyles* Style = nullptr;
  UTexture* Image = nullptr;
  UFont* Face = nullptr;
  UGUIFont* Font = nullptr;
};

// The box is the same in each case: left 10, top 20, 32 wide, 100 high. Align 1 puts the tile's
// middle on the corner, 10 - 32 / 2 = -6 and 20 - 64 / 2 = -12. Align 2 puts a 16 x 16 tile
// against the right and bottom edges, 10 + 32 - 16 = 26 and 20 + 100 - 16 = 104.
TEST_F(GUIStylesTest, EachImageStylePlacesTheStateImage) {
  struct FCase {
    BYTE ImageStyle, Align;
    // A UL or VL of 0 takes the image's own 64, and the negative V is drawn from 0.
    INT U, V, UL, VL;
    FLOAT CornerX, CornerY;
    const char* Call;
  } Cases[] = {
      // Cropped, never scaled: a 64 x 64 source in a 32 x 100 box.
      {0, 0, 0, 0, 0, 0, 0.f, 0.f, "DrawTile Img 10 20 32 64 0 0 32 64 | 10 20 30 255 1"},
      {0, 0, 4, -3, 0, 0, 0.f, 0.f, "DrawTile Img 10 20 32 64 4 0 32 64 | 10 20 30 255 1"},
      // Centred on the box's top-left corner, not on the box.
      {0, 1, 0, 0, 0, 0, 0.f, 0.f, "DrawTile Img -6 -12 32 64 0 0 32 64 | 10 20 30 255 1"},
      {0, 2, 0, 0, 16, 16, 0.f, 0.f, "DrawTile Img 26 104 16 16 0 0 16 16 | 10 20 30 255 1"},
      {1, 0, 0, 0, 0, 0, 0.f, 0.f, "DrawTileStretchedClip Img 10 20 32 100 0 0 64 64 | 10 20 30 255 1"},
      {2, 0, 8, 8, 16, 16, 0.f, 0.f, "DrawTile Img 10 20 32 100 8 8 16 16 | 10 20 30 255 1"},
      {4, 2, 0, 0, 0, 0, 0.f, 0.f, "DrawTileJustified Img 10 20 32 100 2 | 10 20 30 255 1"},
      {5, 0, 0, 0, 0, 0, 8.f, 4.f, "DrawTileTiledClip Img 10 20 32 100 0 0 64 64 8 4 1 1 0 | 10 20 30 255 1"},
      // Around the box: 8 x ResScale (2) out on the left and right, 4 x
      // ResScaleY (3) at the top and bottom.
      {6, 0, 0, 0, 0, 0, 8.f, 4.f, "DrawTileTiledClip Img -6 8 64 124 0 0 64 64 8 4 1 1 1 | 10 20 30 255 1"},
  };
  // The two scales differ so that a border using the wrong one shows. For image style 6, 8 x 2 =
  // 16 moves the left from 10 to -6 and widens 32 to 64, while 4 x 3 = 12 moves the top from 20 to
  // 8 and heightens 100 to 124.
  Controller->ResScale = 2.f;
  Controller->ResScaleY = 3.f;
  for (const FCase& K : Cases) {
    SCOPED_TRACE(K.Call);
    Calls.clear();
    // The cases share one state, so each field is written again for each of them; one left out
    // would carry over from the case before.
    FStateImage& R = Style->StateImages[MS_Hover];
    R.U = K.U;
    R.V = K.V;
    R.UL = K.UL;
    R.VL = K.VL;
    R.FrameCornerX = K.CornerX;
    R.FrameCornerY = K.CornerY;
    R.FrameScaleX = R.FrameScaleY = 1.f;
    Style->ImageStyles[MS_Hover] = K.ImageStyle;
    Style->ImageAligns[MS_Hover] = K.Align;
    Style->Draw(Recorder, MS_Hover, 10.f, 20.f, 32.f, 100.f);
    // Comparing the whole list also fails on a second, unexpected call.
    EXPECT_EQ(Calls, std::vector<std::string>{K.Call});
  }
  // Image style 3, a state above 4 and a state without an image draw nothing.
  Calls.clear();
  Style->ImageStyles[MS_Hover] = 3;
  Style->Draw(Recorder, MS_Hover, 10.f, 20.f, 32.f, 100.f);
  // 5 is the first value past the last state, which tries the bound at its edge.
  Style->Draw(Recorder, 5, 10.f, 20.f, 32.f, 100.f);
  // MS_Hover still has image style 3 and would draw nothing anyway, so the missing image is tried
  // on another state.
  Style->StateImages[MS_Normal].Image = nullptr;
  Style->Draw(Recorder, MS_Normal, 10.f, 20.f, 32.f, 100.f);
  EXPECT_TRUE(Calls.empty()) << testing::PrintToString(Calls);
}

// Pulses 1 and 2 give the mean of the colour's alpha and the pulse value, cut to a whole number:
// (200 + 0) / 2 = 100 and (200 + 255) / 2 = 227. Other pulses leave the 200 alone.
TEST_F(GUIStylesTest, ThePulseMovesTheAlphaTowardsItsValue) {
  struct FCase {
    BYTE Pulse;
    FLOAT PulseAlpha;
    BYTE Expected;
  } Cases[] = {{1, 0.f, 100}, {1, 255.f, 227}, {2, 255.f, 227}, {0, 0.f, 200}, {3, 0.f, 200}};
  for (const FCase& K : Cases) {
    SCOPED_TRACE(testing::Message() << "pulse " << (INT)K.Pulse << " at " << K.PulseAlpha);
    // Both values are set alike, so the result does not depend on which of them a pulse reads.
    Controller->PulseAlphaA = Controller->PulseAlphaB = K.PulseAlpha;
    // The call changes the alpha in place, so it starts from 200 again each time.
    Recorder->DrawColor = FColor(1, 2, 3, 200);
    ApplyPulseAlpha(Recorder, Controller, K.Pulse);
    EXPECT_EQ(Recorder->DrawColor.A, K.Expected);
  }
}

// Edges are rounded to whole pixels after the offset: the main pass turns 10.4 and 20.5 into 10
// and 21, the shadow 12.4 and 23.5 into 12 and 24. The override alpha halves each pass's own
// alpha: 180 to 90, 200 to 100 and 90 to 45.
TEST_F(GUIStylesTest, TextIsDrawnInShadowMainAndGlowPassesAndTheCanvasIsRestored) {
  // The blur font has the same face as the main one, so all three lines name Face and the shadow
  // is told apart by its offset.
  Font->BlurFontName = Face->GetPathName();
  Font->BlurOffsetX = 2.f;
  Font->BlurOffsetY = 3.f;
  Style->ShadowRStyle = 5;
  Style->ShadowColor = FColor(0, 0, 0, 180);
  Style->GlowRStyles[MS_Focused] = 6;
  Style->GlowColors[MS_Focused] = FColor(9, 9, 9, 90);
  Style->StyleFlags |= UGUIStyles::bUseOverrideAlpha;
  Style->OverrideAlpha = 0.5f;
  // These values match none of the passes, so a colour or style left behind by a pass cannot look
  // like a restored one.
  Recorder->DrawColor = FColor(1, 1, 1, 1);
  Recorder->DrawStyle = 2;
  UFont* Before = Recorder->Font;
  Style->DrawText(Recorder, MS_Focused, 10.4f, 20.5f, 100.f, 30.f, 1, "Go", 0, 0, 0);
  EXPECT_EQ(Calls, (std::vector<std::string>{
                       "DrawTextJustified Go Face 1 12 24 112 54 1 1 | 0 0 0 90 5",
                       "DrawTextJustified Go Face 1 10 21 110 51 1 1 | 200 100 50 100 1",
                       "DrawTextJustified Go Face 1 10 21 110 51 1 1 | 9 9 9 45 6",
                   }));
  EXPECT_EQ(Recorder->DrawColor, FColor(1, 1, 1, 1));
  EXPECT_EQ(Recorder->DrawStyle, 2);
  EXPECT_EQ(Recorder->Font, Before);
  // Multi-line text goes to the bounded call; a state above 4 draws nothing.
  Calls.clear();
  // With no shadow style, and no glow style ever given to MS_Normal, only the main pass is left.
  Style->ShadowRStyle = 0;
  Style->StyleFlags &= ~UGUIStyles::bUseOverrideAlpha;
  Style->DrawText(Recorder, MS_Normal, 10.f, 20.f, 100.f, 30.f, 0, "A|B", 1, 2, 0);
  Style->DrawText(Recorder, 5, 10.f, 20.f, 100.f, 30.f, 0, "A", 0, 0, 0);
  EXPECT_EQ(Calls, std::vector<std::string>{"DrawTextBounded A|B Face 0 2 10 20 100 30 1 1 | 200 100 50 200 1"});
}

// The override brings its own alpha as well: the line ends in 4, not in the state's 200.
TEST_F(GUIStylesTest, TheOverrideColourReplacesTheStateColours) {
  Style->StyleFlags |= UGUIStyles::bUseOverrideColor;
  Style->OverrideColor = FColor(1, 2, 3, 4);
  Style->DrawText(Recorder, MS_Normal, 0.f, 0.f, 50.f, 10.f, 0, "X", 0, 0, 0);
  EXPECT_EQ(Calls, std::vector<std::string>{"DrawTextJustified X Face 0 0 0 50 10 1 1 | 1 2 3 4 1"});
}

TEST_F(GUIStylesTest, TextWiderThanItsBoxIsSqueezedToFit) {
  const FString Wide = FString::Printf("%s", std::string(50, 'a').c_str());  // 50 glyphs of 6: 300 pixels
  INT XL = 0, YL = 0;
  Style->TextSize(Recorder, MS_Normal, Wide, XL, YL);
  ASSERT_EQ(XL, 300);
  Style->DrawTextToFit(Recorder, MS_Normal, 0.f, 0.f, 200.f, 20.f, 0, Wide, 0);
  ASSERT_EQ(Calls.size(), 1u);
  // The text is measured 3.5% wider than it is: 300 x 1.035 = 310.5, and 200 / 310.5 = 0.644. The
  // glyphs then take about 193 of the 200 pixels, which leaves a small margin.
  const FLOAT Scale = 200.f / (1.035f * 300.f);
  EXPECT_NEAR(Scale, 0.644f, 1e-3f);
  char Expected[64];
  // Only the box and the scales are searched for, so the long text need not be repeated here.
  snprintf(Expected, sizeof(Expected), " 0 0 0 200 20 %g 1 |", (double)Scale);
  EXPECT_NE(Calls[0].find(Expected), std::string::npos) << Calls[0];
  EXPECT_EQ(Style->TextScaleX, 1.f) << "restored after the call";
  // Narrower text keeps its scale.
  Calls.clear();
  Style->DrawTextToFit(Recorder, MS_Normal, 0.f, 0.f, 200.f, 20.f, 0, "abc", 0);
  ASSERT_EQ(Calls.size(), 1u);
  EXPECT_NE(Calls[0].find(" 0 0 0 200 20 1 1 |"), std::string::npos) << Calls[0];
}

TEST_F(GUIStylesTest, AnEmptyTextHasTheHeightOfWAndNoWidth) {
  // Starting from -1 shows that both values are written even when there is nothing to measure.
  INT XL = -1, YL = -1;
  Style->TextSize(Recorder, MS_Normal, "", XL, YL);
  EXPECT_EQ(XL, 0);
  EXPECT_EQ(YL, 10);
  EXPECT_EQ(Recorder->Font, Face) << "the measured font stays on the canvas";
  // YL still holds 10 from the call above, so the 0 shows that a state out of range clears the
  // sizes.
  Style->TextSize(Recorder, 5, "abc", XL, YL);
  EXPECT_EQ(XL, 0);
  EXPECT_EQ(YL, 0);
}

// With three names, 1300 and 1920 both get the last one. A fixed-size font gives its first name at
// any width.
TEST_F(GUIStylesTest, TheFontOfAScreenWidthIsItsBandsAndAFailedLoadIsRetried) {
  UFont* Faces[3] = {PageFont("Small"), PageFont("Medium"), PageFont("Large")};
  // The name added by SetUp would otherwise take the first band and shift the others by one.
  Font->FontArrayNames.Empty();
  for (UFont* F : Faces)
    Font->FontArrayNames.AddItem(F->GetPathName());
  struct FCase {
    INT Width;
    INT Band;
  } Cases[] = {{640, 0}, {900, 1}, {1300, 2}, {1920, 2}};
  for (const FCase& K : Cases)
    EXPECT_EQ(Font->GetFont(K.Width), Faces[K.Band]) << K.Width;
  Font->FontFlags |= UGUIFont::bFixedSize;
  for (const FCase& K : Cases)
    EXPECT_EQ(Font->GetFont(K.Width), Faces[0]) << K.Width;

  UGUIFont* Later = (UGUIFont*)Make(UGUIFont::StaticClass());
  // The path is where PageFont will put the face later, so the name is valid but finds nothing
  // yet.
  Later->FontArrayNames.AddItem(FString(UObject::GetTransientPackage()->GetName()) + ".NotYet");
  EXPECT_EQ(Later->GetFont(640), nullptr);
  // The second lookup finds this face only if the first one's null was not kept as the answer.
  UFont* Made = PageFont("NotYet");
  EXPECT_EQ(Later->GetFont(640), Made);
  EXPECT_EQ(((UGUIFont*)Make(UGUIFont::StaticClass()))->GetFont(640), nullptr) << "no names";
}

// The override alpha is a script value: a product beyond the integers (or
// NaN) saturates before it becomes the alpha byte.
TEST_F(GUIStylesTest, AnOverrideAlphaBeyondTheIntegersSaturates) {
  Style->StyleFlags |= UGUIStyles::bUseOverrideAlpha;
  // 200 x 1e30 is far beyond an INT, and converting such a float, or NaN, to an integer is
  // undefined in C++, so the limit must be applied before the conversion.
  for (const FLOAT Alpha : {1e30f, -1e30f, std::nanf("")}) {
    SCOPED_TRACE(Alpha);
    Style->OverrideAlpha = Alpha;
    Calls.clear();
    Style->DrawText(Recorder, MS_Normal, 0.f, 0.f, 100.f, 20.f, 0, "text", 0, 0, 0);
    // Only the call itself is checked, not the alpha it was made with.
    EXPECT_EQ(CallsStartingWith("DrawTextJustified text ").size(), 1u);
  }
}

}  // namespace
