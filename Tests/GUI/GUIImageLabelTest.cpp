// The image's five styles and its source rectangle, and the label's font,
// background, state, caption drawing and fade, over a canvas that records
// its calls.
#include <gtest/gtest.h>

#include "Engine/Actors/Info.h"
#include "Engine/Render/Texture.h"
#include "GUI/GUINames.h"
#include "Tests/GUI/GUIWidgetDoubles.h"

namespace {

using Lines = std::vector<std::string>;

class GUIImageTest : public FGUIWidgetTest {
public:
  void SetUp() override {
    FGUIWidgetTest::SetUp();
    Image = (UGUIImage*)MakeComponent(UGUIImage::StaticClass(), nullptr, 100.f, 50.f, 40.f, 30.f, "Image");
    Image->Image = NewTexture(64, 64, "Pic");
    Image->ImageColor = FColor(1, 2, 3, 4);
    Image->ImageRenderStyle = 5;
    Image->X1 = Image->Y1 = Image->X2 = Image->Y2 = -1;
  }
  UGUIImage* Image = nullptr;
};

TEST_F(GUIImageTest, StylesAndSourceRectangle) {
  struct Case {
    BYTE Style, Align;
    INT X1, Y1, X2, Y2;
    const char* Call;
  };
  for (const Case& Test : {
           // Unset bounds: the component-sized top-left of the larger
           // material, at its texel size.
           Case{0, 0, -1, -1, -1, -1, "DrawTile Pic 100 50 40 30 0 0 40 30 | 1 2 3 4 5"},
           // X2 - X1 with X1 unset spans 11 texels from U 0.
           Case{0, 0, -1, -1, 10, -1, "DrawTile Pic 100 50 11 30 0 0 11 30 | 1 2 3 4 5"},
           Case{0, 1, 4, 6, 24, 16, "DrawTile Pic 90 45 20 10 4 6 20 10 | 1 2 3 4 5"},
           Case{1, 0, -1, -1, -1, -1, "DrawTileStretchedClip Pic 100 50 40 30 0 0 64 64 | 1 2 3 4 5"},
           // One bound set: a W x H tile, centred by half the source.
           Case{1, 1, 4, 6, 24, 16, "DrawTile Pic 90 45 40 30 4 6 20 10 | 1 2 3 4 5"},
           Case{2, 1, -1, -1, -1, -1, "DrawTileScaleBound Pic 100 50 40 30 | 1 2 3 4 5"},
           Case{2, 1, 4, 6, 24, 16, "DrawTile Pic 100 50 40 30 4 6 20 10 | 1 2 3 4 5"},
           // Styles 3 and 4 ignore the bounds.
           Case{3, 0, 4, 6, 24, 16, "DrawTile Pic 100 50 40 30 0 0 40 30 | 1 2 3 4 5"},
           Case{4, 2, 4, 6, 24, 16, "DrawTileJustified Pic 100 50 40 30 2 | 1 2 3 4 5"},
       }) {
    Image->ImageStyle = Test.Style;
    Image->ImageAlign = Test.Align;
    Image->X1 = Test.X1;
    Image->Y1 = Test.Y1;
    Image->X2 = Test.X2;
    Image->Y2 = Test.Y2;
    EXPECT_EQ(DrawCalls(Image), Lines{Test.Call}) << (INT)Test.Style << " " << Test.X1 << " " << Test.X2;
  }
  Image->ImageStyle = 7;
  EXPECT_EQ(DrawCalls(Image), Lines{});
}

// Without a material nothing is drawn, not even the component's design box.
TEST_F(GUIImageTest, NoMaterialDrawsNothingAtAll) {
  Controller->DesignFlags |= UGUIController::bDesignMode;
  Controller->DesignMaterial = NewTexture(4, 4, "Design");
  EXPECT_EQ(DrawCalls(Image).size(), 2u) << "the design box and the image";
  Image->Image = nullptr;
  EXPECT_EQ(DrawCalls(Image), Lines{});
}

class GUILabelTest : public FGUIWidgetTest {
public:
  void SetUp() override {
    FGUIWidgetTest::SetUp();
    Label = (UGUILabel*)MakeComponent(UGUILabel::StaticClass(), nullptr, 100.f, 50.f, 200.f, 20.f, "Label");
    Label->Caption = "Old";
    Label->TextFont = "MenuFont";
    Label->TextColor = FColor(1, 1, 1, 255);
    Label->FocusedTextColor = FColor(2, 2, 2, 255);
    Label->BackColor = FColor(3, 3, 3, 255);
    Label->TextRenderStyle = 1;
    Label->ForcedState = -1;
    Label->LabelFlags = UGUILabel::bTransparent;
  }
  // The text calls of one draw.
  Lines Texts() {
    DrawCalls(Label);
    Lines Out;
    for (const std::string& L : Calls)
      if (L.rfind("DrawText", 0) == 0)
        Out.push_back(L);
    return Out;
  }
  Lines StyleEvents() {
    Lines Out;
    for (const std::string& E : GGUIEvents)
      if (E.rfind("Style ", 0) == 0)
        Out.push_back(E);
    GGUIEvents.clear();
    return Out;
  }
  UGUILabel* Label = nullptr;
};

TEST_F(GUILabelTest, WithoutAStyleTheFocusedColourIsForASingleLineOnly) {
  struct Case {
    DWORD Flags;
    BYTE State;
    const char* Text;
  };
  for (const Case& Test : {
           Case{0, MS_Normal, "DrawTextJustified Old Face 0 100 50 300 70 1 1 | 1 1 1 255 1"},
           Case{0, MS_Focused, "DrawTextJustified Old Face 0 100 50 300 70 1 1 | 2 2 2 255 1"},
           Case{UGUILabel::bMultiLine, MS_Focused, "DrawTextBounded Old Face 0 0 100 50 200 20 1 1 | 1 1 1 255 1"},
           // Fitting needs a style: without one the label draws as usual.
           Case{UGUILabel::bDrawToFit, MS_Normal, "DrawTextJustified Old Face 0 100 50 300 70 1 1 | 1 1 1 255 1"},
       }) {
    Label->LabelFlags = UGUILabel::bTransparent | Test.Flags;
    Label->MenuState = Test.State;
    EXPECT_EQ(Texts(), Lines{Test.Text});
  }
}

TEST_F(GUILabelTest, BackgroundAndTheForcedState) {
  Label->LabelFlags = 0;
  EXPECT_EQ(DrawCalls(Label)[0], "DrawTile White 100 50 200 20 0 0 32 32 | 255 255 255 255 1");
  Label->Style = Style;
  Label->MenuState = MS_Hover;
  struct Case {
    INT Forced;
    const char* Tile;
  };
  for (const Case& Test : {Case{3, "S3"}, Case{0, "S0"}, Case{5, "S1"}, Case{-1, "S1"}}) {
    Label->ForcedState = Test.Forced;
    const Lines Seen = DrawCalls(Label);
    ASSERT_FALSE(Seen.empty());
    EXPECT_EQ(Seen[0].rfind(std::string("DrawTile ") + Test.Tile + " 100 50 200 20", 0), 0u) << Seen[0];
  }
}

// A missing font stops the drawing after the component's own: no background,
// no text, no fade step.
TEST_F(GUILabelTest, AMissingFontDrawsNothing) {
  Label->LabelFlags = 0;
  Label->TextFont = "NoSuchFont";
  Label->FadeEndTime = 5.f;
  EXPECT_EQ(DrawCalls(Label), Lines{});
  Label->Style = Style;
  Style->Fonts[MS_Normal] = nullptr;
  EXPECT_EQ(DrawCalls(Label), Lines{});
  EXPECT_EQ(Label->FadeEndTime, 5.f);
  EXPECT_EQ(StyleEvents(), Lines{});
}

// The font's GetFont is script and may clear the label's controller: the
// background is drawn without the controller's white tile instead of reading
// it through null, and the caption follows.
TEST_F(GUILabelTest, AFontEventThatClearsTheControllerLeavesTheDrawWhole) {
  Label->LabelFlags = 0;
  GGUIHook = [&](UObject*, FName Event, void*) {
    if (Event == GUI_GetFont)
      Label->Controller = nullptr;
  };
  DrawCalls(Label);
  EXPECT_EQ(Label->Controller, nullptr);
  INT Texts = 0;
  for (const std::string& Line : Calls)
    Texts += Line.rfind("DrawText", 0) == 0;
  EXPECT_EQ(Texts, 1);
}

TEST_F(GUILabelTest, AStyleDrawsTheCaptionUnderTheOverrideColour) {
  Label->Style = Style;
  Label->LabelFlags |= UGUILabel::bOverrideTextColor | UGUILabel::bDrawToFit;
  const Lines Drawn = Texts();
  ASSERT_EQ(Drawn.size(), 1u);
  EXPECT_EQ(Drawn[0], "DrawTextJustified Old Face 0 100 50 300 70 1 1 | 10 0 0 255 1");
  EXPECT_EQ(StyleEvents(),
            (Lines{"Style SetOverrideColor 1 1 1 255", "Style ClearOverrideColor", "Style ClearOverrideAlpha"}));
  Label->LabelFlags = UGUILabel::bTransparent | UGUILabel::bMultiLine;
  EXPECT_EQ(Texts(), Lines{"DrawTextBounded Old Face 0 0 100 50 200 20 1 1 | 10 0 0 255 1"});
  EXPECT_EQ(StyleEvents(), Lines{"Style ClearOverrideAlpha"});
}

// A fade-out to a pending caption, the swap and the fade-in, on the player
// level's real time.
TEST_F(GUILabelTest, TheFadeSwapsInThePendingCaption) {
  Label->Style = Style;
  Label->FadeTime = 2.f;
  Label->FadeEndTime = 12.f;
  Label->PendingCaption = "New";
  Label->PendingTextColor = FColor(9, 9, 9, 0);
  struct Step {
    FLOAT Now;
    const char* Alpha;
    const char* Caption;
    FLOAT EndTime;
  };
  for (const Step& S : {
           Step{11.f, "Style SetOverrideAlpha 0.5", "Old", 12.f},
           // The swap frame draws the new caption at alpha 0 and starts a
           // full fade-in; the pending colour of alpha 0 is ignored.
           Step{13.f, "Style SetOverrideAlpha 0", "New", 15.f},
           Step{13.5f, "Style SetOverrideAlpha 0.25", "New", 15.f},
           Step{15.f, "Style SetOverrideAlpha 1", "New", 0.f},
       }) {
    Player->LevelInfo->RealElapsedTime = S.Now;
    const Lines Drawn = Texts();
    ASSERT_EQ(Drawn.size(), 1u);
    EXPECT_EQ(Drawn[0].rfind(std::string("DrawTextJustified ") + S.Caption, 0), 0u) << Drawn[0];
    EXPECT_EQ(StyleEvents(), (Lines{S.Alpha, "Style ClearOverrideAlpha"})) << S.Now;
    EXPECT_EQ(Label->FadeEndTime, S.EndTime) << S.Now;
  }
  EXPECT_EQ(Label->TextColor, FColor(1, 1, 1, 255));
  Texts();
  EXPECT_EQ(StyleEvents(), Lines{"Style ClearOverrideAlpha"}) << "idle: no override alpha";
}

TEST_F(GUILabelTest, APendingColourIsSwappedInAndAZeroFadeTimeEndsAtOnce) {
  Label->Style = Style;
  Label->FadeTime = 0.f;
  Player->LevelInfo->RealElapsedTime = 7.f;
  Label->FadeEndTime = 7.f;
  Label->PendingCaption = "New";
  Label->PendingTextColor = FColor(9, 9, 9, 200);
  Texts();
  EXPECT_EQ(StyleEvents(), (Lines{"Style SetOverrideAlpha 0", "Style ClearOverrideAlpha"}));
  EXPECT_EQ(Label->TextColor, FColor(9, 9, 9, 200));
  EXPECT_EQ(Label->PendingTextColor.A, 0);
  EXPECT_EQ(Label->FadeEndTime, 7.f);
  Texts();
  EXPECT_EQ(StyleEvents(), (Lines{"Style SetOverrideAlpha 1", "Style ClearOverrideAlpha"}));
  EXPECT_EQ(Label->FadeEndTime, 0.f);
}

}  // namespace
