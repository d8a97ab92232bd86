// The graphic, icon and tab buttons' drawing over a canvas that records its
// calls: the five placements, the source rectangle's defaults, the state's
// tint, check boxes, the background beneath, the icon's size and the caption,
// the highlighted tab's hover look.
#include <gtest/gtest.h>

#include "Engine/Canvas/Font.h"
#include "Engine/Render/Texture.h"
#include "GUI/GUIStyles.h"
#include "GUI/GUIWidgets.h"
#include "Tests/GUI/GUITestFixture.h"

namespace {

// Draws buttons into a recording canvas and compares the text of the calls they made, so an
// expected string fixes the tile, its rectangle and its colour at once. The first fixture's button
// is 32 x 16 at (100, 50) with a 64 x 64 graphic, and the expected numbers follow from those
// sizes. Calls is shared by whatever is drawn in a test, so it is emptied before each drawing.
// Fields set for one drawing stay set for the next.
class GUIButtonTest : public FGUITest {
public:
  void SetUp() override {
    FGUITest::SetUp();
    Recorder = RecordingCanvas();
    Image = NewTexture(64, 64, "Img");
    Button = (UGUIGFXButton*)MakeComponent(UGUIGFXButton::StaticClass(), nullptr, 100.f, 50.f, 32.f, 16.f, "Button");
    Button->Graphic = Image;
    // Each state gets its own red, 10 for state 0, 20 for state 1 and 30 for state 2, so a
    // recorded colour tells which state was used.
    for (INT State = 0; State < GUI_MENU_STATES; State++)
      Button->GraphicColors[State] = FColor(10 * (State + 1), 0, 0, 255);
  }
  std::vector<std::string> Draw() {
    Calls.clear();
    Button->Draw(Recorder);
    return Calls;
  }
  UTestRecordingCanvas* Recorder = nullptr;
  UTexture* Image = nullptr;
  UGUIGFXButton* Button = nullptr;
};

using Lines = std::vector<std::string>;

TEST_F(GUIButtonTest, PlacementsAndSourceRectangle) {
  struct Case {
    BYTE Position;
    INT X, Y, W, H;
    const char* Call;
  };
  // In a DrawTile call the numbers are the target's x, y, width and height, then the source's. In
  // the second case the source begins at ((64 - 32) / 2, (64 - 16) / 2) = (16, 24). In the fourth
  // the height of 8 also makes the target 8 tall instead of 16, and in the last the 8 x 8 source
  // is drawn unstretched at the button's corner.
  for (const Case& Test : {
           // The whole source squeezed into the button.
           Case{0, 0, 0, 0, 0, "DrawTile Img 100 50 32 16 0 0 64 64 | 10 0 0 255 5"},
           // The middle of the source, one texel a pixel.
           Case{1, 0, 0, 0, 0, "DrawTile Img 100 50 32 16 16 24 32 16 | 10 0 0 255 5"},
           Case{2, 0, 0, 0, 0, "DrawTileScaleBound Img 100 50 32 16 | 10 0 0 255 5"},
           // Negative corners read as 0, a width of -3 as the material's.
           Case{0, -5, -7, -3, 8, "DrawTile Img 100 50 32 8 0 0 64 8 | 10 0 0 255 5"},
           Case{7, 4, 2, 8, 8, "DrawTile Img 100 50 8 8 4 2 8 8 | 10 0 0 255 5"},
       }) {
    Button->GraphicPosition = Test.Position;
    Button->GraphicX = Test.X;
    Button->GraphicY = Test.Y;
    Button->GraphicWidth = Test.W;
    Button->GraphicHeight = Test.H;
    EXPECT_EQ(Draw(), Lines{Test.Call}) << (INT)Test.Position;
  }
}

TEST_F(GUIButtonTest, TintFollowsTheStateSourceAndCheckBoxesTheirTick) {
  UGUIComponent* Source = MakeComponent(UGUIComponent::StaticClass(), nullptr, 0, 0, 1, 1);
  Source->MenuState = MS_Focused;
  // The button's own state is left alone: red 30 is the source's MS_Focused entry, 10 x (2 + 1),
  // where its own would give 10.
  Button->StateSource = Source;
  EXPECT_EQ(Draw(), Lines{"DrawTile Img 100 50 32 16 0 0 64 64 | 30 0 0 255 5"});
  Button->StateSource = nullptr;
  // From here the flags build up. A check box without a tick records no call; a ticked one is
  // white, or 200 in all four channels when disabled, and takes nothing from GraphicColors.
  Button->GraphicFlags |= UGUIGFXButton::bCheckBox;
  EXPECT_EQ(Draw(), Lines{}) << "not ticked";
  Button->GraphicFlags |= UGUIGFXButton::bChecked;
  EXPECT_EQ(Draw(), Lines{"DrawTile Img 100 50 32 16 0 0 64 64 | 255 255 255 255 5"});
  Button->MenuState = MS_Disabled;
  EXPECT_EQ(Draw(), Lines{"DrawTile Img 100 50 32 16 0 0 64 64 | 200 200 200 200 5"});
  Button->ComponentFlags &= ~UGUIComponent::bVisible;
  EXPECT_EQ(Draw(), Lines{});
}

TEST_F(GUIButtonTest, ClientBoundsAndTheStylesBackgroundBeneath) {
  Button->GraphicFlags |= UGUIGFXButton::bUseClientBounds;
  // The bounds are left, top, right and bottom: 130 - 102 = 28 wide and 64 - 52 = 12 tall, in
  // place of the button's 32 x 16.
  Button->ClientBounds[0] = 102;
  Button->ClientBounds[1] = 52;
  Button->ClientBounds[2] = 130;
  Button->ClientBounds[3] = 64;
  EXPECT_EQ(Draw(), Lines{"DrawTile Img 102 52 28 12 0 0 64 64 | 10 0 0 255 5"});
  UGUIStyles* Style = (UGUIStyles*)Make(UGUIStyles::StaticClass(), "Style");
  Style->Controller = Controller;
  Style->StateImages[0].Image = NewTexture(8, 8, "Back");
  Style->StateImages[0].Color = FColor(1, 2, 3, 255);
  Style->RenderStyles[0] = 1;
  Button->Style = Style;
  // The background has to be recorded first, since what is drawn later lies on top. Its call is
  // compared by its start alone, the graphic's in full.
  const Lines Seen = Draw();
  ASSERT_EQ(Seen.size(), 2u);
  EXPECT_EQ(Seen[0].rfind("DrawTile Back ", 0), 0u) << Seen[0];
  EXPECT_EQ(Seen[1], "DrawTile Img 102 52 28 12 0 0 64 64 | 10 0 0 255 5");
}

// An icon button 200 x 40 at (100, 50) with a style whose normal state has
// a font and no image, so the calls are the icon's tile and the caption's.
class GUIIconButtonTest : public FGUITest {
public:
  void SetUp() override {
    FGUITest::SetUp();
    Recorder = RecordingCanvas();
    Controller->ResScale = Controller->ResScaleX = Controller->ResScaleY = 1.f;
    UGUIStyles* Style = (UGUIStyles*)Make(UGUIStyles::StaticClass(), "Style");
    Style->Controller = Controller;
    Style->TextScaleX = Style->TextScaleY = 1.f;
    UFont* Face = PageFont("Face");
    UGUIFont* Font = (UGUIFont*)Make(UTestNativeFont::StaticClass(), "MenuFont");
    Font->FontArrayNames.AddItem(Face->GetPathName());
    Font->FontScaleX = Font->FontScaleY = 1.f;
    Style->Fonts[MS_Normal] = Font;
    Style->FontColors[MS_Normal] = FColor(9, 9, 9, 255);
    Style->RenderStyles[MS_Normal] = 1;
    Style->ImageStyles[MS_Normal] = 3;
    Button = (UGUIIconButton*)MakeComponent(UGUIIconButton::StaticClass(), nullptr, 100.f, 50.f, 200.f, 40.f, "Icon");
    Button->Style = Style;
    Button->Caption = "Go";
    Button->IconColors[MS_Normal] = FColor(1, 2, 3, 255);
  }
  // The icon's tile call, "" when none was drawn, and how many text calls.
  std::string IconCall(INT* TextCalls = nullptr) {
    Calls.clear();
    Button->Draw(Recorder);
    std::string Out;
    INT Texts = 0;
    for (const std::string& L : Calls) {
      // The icon is known by its texture's name, so a test has to name the texture "Src" for its
      // tile to be found.
      if (L.rfind("DrawTile Src", 0) == 0)
        Out = L;
      else if (L.rfind("DrawText", 0) == 0)
        Texts++;
    }
    if (TextCalls)
      *TextCalls = Texts;
    return Out;
  }
  UTestRecordingCanvas* Recorder = nullptr;
  UGUIIconButton* Button = nullptr;
};

TEST_F(GUIIconButtonTest, IconScaleAndAspect) {
  struct Case {
    INT SourceW, SourceH;
    bool bKeepAspect;
    const char* Call;
  };
  // The icon is 0.5 x 40 = 20 tall and centred at 50 + (40 - 20) / 2 = 60. Without bKeepAspect it
  // is 20 x 20; with it the width follows the source, 20 x 64 / 32 = 40 or 20 x 32 / 64 = 10.
  for (const Case& Test : {Case{64, 32, false, "DrawTile Src 100 60 20 20 0 0 64 32 | 1 2 3 255 1"},
                           Case{64, 32, true, "DrawTile Src 100 60 40 20 0 0 64 32 | 1 2 3 255 1"},
                           Case{32, 64, true, "DrawTile Src 100 60 10 20 0 0 32 64 | 1 2 3 255 1"}}) {
    Button->Icon = NewTexture(Test.SourceW, Test.SourceH, "Src");
    Button->IconScale = 0.5f;
    Button->IconFlags = Test.bKeepAspect ? UGUIIconButton::bKeepAspect : 0;
    EXPECT_EQ(IconCall(), Test.Call) << Test.SourceW << "x" << Test.SourceH;
  }
}

TEST_F(GUIIconButtonTest, PassiveShowsNoCaptionAndNoIconDrawsNoTile) {
  INT Texts = 0;
  EXPECT_EQ(IconCall(&Texts), "");
  EXPECT_GT(Texts, 0);
  Button->Icon = NewTexture(16, 16, "Src");
  Button->IconScale = 0.5f;
  Button->ComponentFlags |= UGUIComponent::bPassive;
  EXPECT_NE(IconCall(&Texts), "");
  EXPECT_EQ(Texts, 0);
}

TEST_F(GUIIconButtonTest, ACaptionWiderThanTheButtonIsFittedInto95Percent) {
  Button->Caption = FString::Printf("%0200d", 0);
  IconCall();
  ASSERT_FALSE(Calls.empty());
  // No icon: the caption starts 5 pixels in (the gap) and is fitted into
  // 0.95 x 200 = 190 pixels, shrunk.
  const std::string& Text = Calls.back();
  // The right edge is 105 + 190 = 295, and 65 to 75 is centred in the button's 50 to 90. The scale
  // is matched by its first digits, so 0.1 and whatever begins with it passes.
  EXPECT_NE(Text.find(" Face 0 105 65 295 75 0.1"), std::string::npos) << Text;
  INT XL = 0, YL = 0;
  Button->Style->TextSize(Recorder, MS_Normal, Button->Caption, XL, YL);
  EXPECT_GT(XL, 190) << "the caption is wider than 95 %";
}

// A highlighted tab draws its style's hover image whatever its state, and
// keeps its state; otherwise its own state's.
TEST_F(GUIButtonTest, AHighlightedTabDrawsInTheHoverLook) {
  UGUIStyles* Style = (UGUIStyles*)Make(UGUIStyles::StaticClass());
  const TCHAR* Names[GUI_MENU_STATES] = {"S0", "S1", "S2", "S3", "S4"};
  // Each image is named after its state's index, so the recorded name tells which state's look was
  // drawn.
  for (INT State = 0; State < GUI_MENU_STATES; State++) {
    Style->StateImages[State].Image = NewTexture(8, 8, Names[State]);
    Style->ImageStyles[State] = UGUIStyles::ISTY_Scaled;
  }
  UGUITabButton* Tab =
      (UGUITabButton*)MakeComponent(UGUITabButton::StaticClass(), nullptr, 10.f, 20.f, 30.f, 40.f, "Tab");
  Tab->Style = Style;
  struct Case {
    DWORD Flags;
    BYTE State;
    const char* Image;
  };
  constexpr DWORD Lit = UGUITabButton::bHighlight;
  // Both highlighted cases expect S1, the hover image; without the flag MS_Pressed gets its own
  // S3.
  for (const Case& Test : {Case{Lit, MS_Normal, "S1"}, Case{Lit, MS_Pressed, "S1"}, Case{0, MS_Normal, "S0"},
                           Case{0, MS_Pressed, "S3"}}) {
    Tab->TabFlags = Test.Flags;
    Tab->MenuState = Test.State;
    Calls.clear();
    Tab->Draw(Recorder);
    const std::vector<std::string> Tiles = CallsStartingWith("DrawTile ");
    ASSERT_EQ(Tiles.size(), 1u) << Test.Image;
    EXPECT_EQ(Tiles[0].rfind(std::string("DrawTile ") + Test.Image + " 10 20 30 40", 0), 0u) << Tiles[0];
    EXPECT_EQ(Tab->MenuState, Test.State);
  }
}

}  // namespace
