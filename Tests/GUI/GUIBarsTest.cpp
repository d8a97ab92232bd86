// The title bar's size and docking, the splitter's panels, bar and drag, the
// slider's track, thumb and caption, the progress bar's areas and fill, and
// the lobby marker's corners.
#include <gtest/gtest.h>

#include "Engine/Canvas/Font.h"
#include "Engine/Render/Texture.h"
#include "GUI/GUINames.h"
#include "Tests/GUI/GUIWidgetDoubles.h"

namespace {

using Lines = std::vector<std::string>;

TEST_F(FGUIWidgetTest, ATitleBarSizedToItsTextDocksBelowItself) {
  for (INT i = 0; i < Face->Characters.Num(); i++)
    Face->Characters(i).GlyphHeight = 14;
  // The borders run left, top, right, bottom. Sized to its text, the bar becomes 14 + 4 + 4 = 22
  // high.
  Style->BorderOffsets[0] = 5;
  Style->BorderOffsets[1] = 4;
  Style->BorderOffsets[2] = 7;
  Style->BorderOffsets[3] = 4;
  UGUITitleBar* Bar = (UGUITitleBar*)MakeComponent(UGUITitleBar::StaticClass(), nullptr, 100.f, 40.f, 300.f, 50.f);
  UGUIComponent* Docked = MakeComponent(UGUIComponent::StaticClass(), nullptr, 0.f, 0.f, 120.f, 60.f);
  Bar->Style = Style;
  Bar->DockedTo = Docked;
  Bar->TitleFlags = UGUITitleBar::bSizeToText;
  Bar->PreDraw(Recorder);
  EXPECT_EQ(Rect(Bar), "100 40 300 22");
  // Rect gives left, top, width and height. The docked component moves in by the left border to
  // 105 and is 300 - 5 - 7 = 288 wide; its height stays 60.
  EXPECT_EQ(Rect(Docked), "105 60 288 60");
  Bar->TitleFlags = UGUITitleBar::bDockTopOnly;
  // Moved away on purpose: docking the top alone must leave this left edge of 10 in place.
  Docked->SetLeft(10.f);
  Bar->PreDraw(Recorder);
  EXPECT_EQ(Rect(Docked), "10 97 288 60") << "top + the docked height - 3, nothing else";
  // Without a style only the bounds are updated, and nothing is drawn.
  Bar->Style = nullptr;
  // A new top shows that the bounds are still worked out without a style, while the docked
  // component stays where it was.
  Bar->LayoutTop = 200.f;
  Bar->PreDraw(Recorder);
  EXPECT_EQ(Bar->Bounds[1], 200);
  EXPECT_EQ(Rect(Docked), "10 97 288 60");
  EXPECT_EQ(DrawCalls(Bar), Lines{});
}

TEST_F(FGUIWidgetTest, ATitleBarDrawsItsTitleInTheHoverLook) {
  Style->BorderOffsets[0] = 5;
  UGUITitleBar* Bar = (UGUITitleBar*)MakeComponent(UGUITitleBar::StaticClass(), nullptr, 100.f, 40.f, 300.f, 20.f);
  Bar->Style = Style;
  Bar->Caption = "Title";
  Bar->TextAlign = 1;
  Bar->MenuState = MS_Focused;
  // A tile is recorded as left, top, width and height, a text as left, top, right and bottom. The
  // text area is shifted by the left border of 5 and not narrowed, so it runs from 105 to 405.
  EXPECT_EQ(DrawCalls(Bar), (Lines{"DrawTile S0 100 40 300 20 0 0 8 8 | 255 255 255 255 1",
                                   "DrawTextJustified Title Face 1 105 40 405 60 1 1 | 20 0 0 255 1"}));
}

class GUISplitterTest : public FGUIWidgetTest {
public:
  void SetUp() override {
    FGUIWidgetTest::SetUp();
    Page = MakePage("Page", 0);
    Splitter = (UGUISplitter*)MakeComponent(UGUISplitter::StaticClass(), Page, 0.f, 100.f, 200.f, 300.f, "Splitter");
    Splitter->Style = Style;
    Splitter->SplitAreaSize = 6.f;
    Splitter->SplitPosition = 0.5f;
    // Both panels start at size 1 by 1, so the sizes checked later can only come from the
    // splitter.
    for (const TCHAR* Name : {"First", "Second"})
      MakeComponent(UGUIPanel::StaticClass(), Splitter, 0.f, 0.f, 1.f, 1.f, Name)->ComponentFlags |=
          UGUIComponent::bRelativePos;
    // The first two controls, in Controls' order.
    Panels = {Splitter->Controls(0), Splitter->Controls(1)};
  }
  // The pointer at (X, Y) and a move while pressed.
  void DragTo(FLOAT X, FLOAT Y) {
    Controller->MouseX = X;
    Controller->MouseY = Y;
    // A move counts as a drag only in the pressed state; in others it just ends the capture.
    Splitter->MenuState = MS_Pressed;
    EXPECT_FALSE(Splitter->MouseMove(0, 0));
  }
  UGUIPage* Page = nullptr;
  UGUISplitter* Splitter = nullptr;
  std::vector<UGUIComponent*> Panels;
};

TEST_F(GUISplitterTest, ThePanelsShareTheSplitAroundTheBar) {
  Splitter->PreDraw(Recorder);
  // The bar takes 6 of the 300 pixels and the panels share the other 294 evenly, 147 each. The
  // second starts at 100 + 147 + 6 = 253.
  EXPECT_EQ(Rect(Panels[0]), "0 100 200 147");
  EXPECT_EQ(Rect(Panels[1]), "0 253 200 147");
  Splitter->SplitterFlags |= UGUISplitter::bDrawSplitter;
  const Lines Drawn = DrawCalls(Splitter);
  ASSERT_FALSE(Drawn.empty());
  EXPECT_EQ(Drawn.back(), "DrawTile S0 0 247 200 6 0 0 8 8 | 255 255 255 255 1") << "the bar, not the box";
  // A single call: the splitter draws its bar without a box of its own behind it.
  EXPECT_EQ(Drawn.size(), 1u);
  Splitter->SplitOrientation = 1;
  // Places the panels again without a PreDraw. Side by side they share 200 - 6 = 194 pixels of
  // width, 97 each.
  Splitter->SplitterUpdatePositions();
  EXPECT_EQ(Rect(Panels[0]), "0 100 97 300");
  EXPECT_EQ(Rect(Panels[1]), "103 100 97 300");
}

TEST_F(GUISplitterTest, ADragMovesTheBarWithinItsRange) {
  struct Case {
    FLOAT Min, Max, Position;
  };
  // A pointer at Y 130 is 30 of 300 pixels down, a position of 0.1. The first case raises it to
  // the minimum 0.2, the second keeps it, and the third lowers it to the maximum 0.08.
  for (const Case& Test : {Case{0.2f, 0.8f, 0.2f}, Case{0.f, 0.8f, 0.1f}, Case{0.05f, 0.08f, 0.08f}}) {
    Splitter->MinPosition = Test.Min;
    Splitter->MaxPosition = Test.Max;
    DragTo(50.f, 130.f);
    EXPECT_FLOAT_EQ(Splitter->SplitPosition, Test.Position) << Test.Min;
  }
  EXPECT_EQ(Panels[0]->ActualHeight(), 24.f) << "re-placed with the drag";
  // The pointer is far below the splitter, and the position still stops at the maximum.
  DragTo(50.f, 900.f);
  EXPECT_FLOAT_EQ(Splitter->SplitPosition, 0.08f);
  // A splitter of no height keeps its position.
  Splitter->MinPosition = Splitter->MaxPosition = 0.f;
  Splitter->SplitPosition = 0.4f;
  // The position is the pointer's share of the height, and a height of 0 leaves nothing to divide
  // by.
  Splitter->LayoutHeight = 0.f;
  DragTo(50.f, 130.f);
  EXPECT_FLOAT_EQ(Splitter->SplitPosition, 0.4f);
  // Any other state ends the capture.
  Splitter->ComponentFlags |= UGUIComponent::bMouseCapture;
  Splitter->MenuState = MS_Normal;
  Splitter->MouseMove(0, 0);
  EXPECT_FALSE(Splitter->ComponentFlags & UGUIComponent::bMouseCapture);
}

TEST_F(GUISplitterTest, OnlyAMovableBarShowsTheResizePointerAndTakesPresses) {
  Controller->MouseX = 50.f;
  Controller->MouseY = 250.f;
  struct Case {
    BYTE Orientation;
    DWORD Flags;
    INT Cursor;
  };
  // The pointer at (50, 250) is on the bar when the panels lie one above the other, since the bar
  // covers Y 247 to 253. Side by side the bar covers X 97 to 103, and the pointer misses it.
  for (const Case& Test : {Case{0, 0, 3}, Case{0, UGUISplitter::bFixedSplitter, 0}, Case{1, 0, 0}}) {
    Splitter->SplitOrientation = Test.Orientation;
    Splitter->SplitterFlags = Test.Flags;
    // A value that none of the cases expects, so a cursor of 0 proves that MouseHover wrote it.
    Splitter->CursorIndex = 9;
    EXPECT_FALSE(Splitter->MouseHover());
    EXPECT_EQ(Splitter->CursorIndex, Test.Cursor) << (INT)Test.Orientation << " " << Test.Flags;
  }
  // The last case left the splitter movable and side by side, so X 100 now lies on the bar.
  Controller->MouseX = 100.f;
  Splitter->MouseHover();
  EXPECT_EQ(Splitter->CursorIndex, 5) << "side by side, on the bar";

  Splitter->SplitOrientation = 0;
  Controller->MouseX = 50.f;
  Splitter->SplitterFlags = UGUISplitter::bFixedSplitter;
  EXPECT_FALSE(Splitter->MousePressed(0)) << "the panels take no input";
  EXPECT_FALSE(Splitter->ComponentFlags & UGUIComponent::bMouseCapture);
  Splitter->SplitterFlags = 0;
  // A press on a movable bar starts the capture, which then lasts until the release below.
  EXPECT_TRUE(Splitter->MousePressed(0));
  EXPECT_TRUE(Splitter->ComponentFlags & UGUIComponent::bMouseCapture);
  EXPECT_TRUE(Splitter->MousePressed(1)) << "a drag under way";
  Splitter->MouseReleased();
  EXPECT_FALSE(Splitter->ComponentFlags & UGUIComponent::bMouseCapture);
}

class GUISliderTest : public FGUIWidgetTest {
public:
  void SetUp() override {
    FGUIWidgetTest::SetUp();
    // The test subclass supplies the caption text that the caption test expects.
    Slider = (UGUISlider*)MakeComponent(UTestCaptionSlider::StaticClass(), nullptr, 100.f, 50.f, 200.f, 20.f);
    Slider->Style = Style;
    Slider->MaxValue = 10.f;
    Slider->MenuState = MS_Focused;
  }
  UGUISlider* Slider = nullptr;
};

TEST_F(GUISliderTest, TheThumbSitsAtTheValuesFraction) {
  struct Case {
    FLOAT Min, Max, Value;
    const char* Thumb;
  };
  // The thumb's left edge travels the slider's width less its own, 200 - 16 = 184. Value 5 of 10
  // gives 100 + 92 = 192, and 15 gives 100 + 276 = 376, since the value is not held to the range.
  for (const Case& Test : {
           // A 16-pixel thumb on a 640-wide canvas, past the end for 15.
           Case{0.f, 10.f, 15.f, "DrawTile S2 376 50 16 20 0 0 8 8 | 255 255 255 255 1"},
           Case{0.f, 10.f, 5.f, "DrawTile S2 192 50 16 20 0 0 8 8 | 255 255 255 255 1"},
           // An empty range puts the thumb at the start.
           Case{5.f, 5.f, 7.f, "DrawTile S2 100 50 16 20 0 0 8 8 | 255 255 255 255 1"},
       }) {
    Slider->MinValue = Test.Min;
    Slider->MaxValue = Test.Max;
    Slider->Value = Test.Value;
    EXPECT_EQ(DrawCalls(Slider),
              (Lines{"DrawTile S0 108 55 184 10 0 0 8 8 | 255 255 255 255 1", Test.Thumb}));
  }
  // A range from 0 to 0 draws nothing, neither track nor thumb, unlike the empty range from 5 to 5
  // above.
  Slider->MinValue = Slider->MaxValue = 0.f;
  EXPECT_EQ(DrawCalls(Slider), Lines{});
}

TEST_F(GUISliderTest, TheCaptionBelowComesFromOnDrawCaption) {
  Slider->Value = 4.f;
  Slider->CaptionStyle = Style;
  const Lines Drawn = DrawCalls(Slider);
  ASSERT_EQ(Drawn.size(), 3u);
  // The caption starts at the slider's lower edge, 50 + 20 = 70, and spans its full width.
  EXPECT_EQ(Drawn[2], "DrawTextJustified caption 4 Face 1 100 70 300 80 1 1 | 10 0 0 255 1");
}

class GUIProgressBarTest : public FGUIWidgetTest {
public:
  void SetUp() override {
    FGUIWidgetTest::SetUp();
    Bar = (UGUIProgressBar*)MakeComponent(UGUIProgressBar::StaticClass(), nullptr, 100.f, 50.f, 200.f, 20.f);
    Bar->BarBack = NewTexture(16, 16, "Back");
    Bar->BarTop = NewTexture(16, 16, "Top");
    Bar->BarColor = FColor(5, 6, 7, 8);
    // A share of the width: a quarter of 200 reserves 50 pixels for the caption, while the width
    // for the value on the right is given in pixels.
    Bar->CaptionWidth = 0.25f;
    Bar->ValueRightWidth = 40.f;
    Bar->ValueRightAlign = 2;
    Bar->GraphicMargin = 10.f;
    Bar->Value = 30.f;
    Bar->High = 60.f;
    Bar->Caption = "Cap";
    Bar->FontName = "MenuFont";
    Bar->BarFlags = UGUIProgressBar::bShowHigh | UGUIProgressBar::bShowValue;
  }
  UGUIProgressBar* Bar = nullptr;
};

TEST_F(GUIProgressBarTest, CaptionValueBarAndFill) {
  // Caption, value and margin take 50 + 40 + 10 of the 200 pixels and leave a bar of 100. Half the
  // margin lies before it, so it starts at 155. The value 30 of 60 fills half, 50 pixels, and only
  // the fill takes BarColor.
  EXPECT_EQ(DrawCalls(Bar), (Lines{
                                "DrawTextJustified Cap Face 0 100 50 150 70 1 1 | 255 255 255 255 1",
                                "DrawTextJustified 30/60 Face 2 260 50 300 70 1 1 | 255 255 255 255 1",
                                "DrawTileStretchedClip Back 155 50 100 20 0 0 16 16 | 255 255 255 255 1",
                                "DrawTileStretchedClip Top 155 50 50 20 0 0 16 16 | 5 6 7 8 1",
                            }));
}

TEST_F(GUIProgressBarTest, TheFillNeedsAValueAboveLowAndAHighAboveZero) {
  struct Case {
    FLOAT Low, High, Value;
    size_t Calls;
  };
  // The first case fails because the value only equals Low, the next two because High is not above
  // zero. In each, caption, value and back remain, three calls.
  for (const Case& Test : {Case{30.f, 60.f, 30.f, 3}, Case{0.f, 0.f, 30.f, 3}, Case{0.f, -5.f, 30.f, 3},
                           Case{0.f, 20.f, 30.f, 4}}) {
    Bar->Low = Test.Low;
    Bar->High = Test.High;
    Bar->Value = Test.Value;
    const Lines Drawn = DrawCalls(Bar);
    EXPECT_EQ(Drawn.size(), Test.Calls) << Test.High;
    if (Drawn.size() == 4u) {
      // A value of 30 against a High of 20 fills 1.5 times the bar's 100 pixels: the fill is not
      // cut at the end.
      EXPECT_EQ(Drawn[3], "DrawTileStretchedClip Top 155 50 150 20 0 0 16 16 | 5 6 7 8 1") << "past the bar";
    }
  }
}

TEST_F(GUIProgressBarTest, ValueTextsAndTheCaptionArea) {
  struct Case {
    DWORD Flags;
    FLOAT CaptionWidth;
    const char* Font;
    const char* Value;
  };
  for (const Case& Test : {
           Case{UGUIProgressBar::bShowHigh | UGUIProgressBar::bShowValue, 0.25f, "MenuFont",
                "DrawTextJustified 8/10 Face 2 260 50 300 70 1 1 | 255 255 255 255 1"},
           Case{UGUIProgressBar::bShowValue, 0.25f, "MenuFont",
                "DrawTextJustified 8 Face 2 260 50 300 70 1 1 | 255 255 255 255 1"},
           Case{UGUIProgressBar::bShowHigh, 0.25f, "MenuFont",
                "DrawTextJustified 10 Face 2 260 50 300 70 1 1 | 255 255 255 255 1"},
           // A caption width of 1 reserves one pixel.
           Case{UGUIProgressBar::bShowHigh, 1.f, "MenuFont",
                "DrawTextJustified 10 Face 2 260 50 300 70 1 1 | 255 255 255 255 1"},
           // No menu font: no caption text, its area kept.
           Case{UGUIProgressBar::bShowHigh, 0.25f, "NoFont",
                "DrawTextJustified 10 None 2 260 50 300 70 1 1 | 255 255 255 255 1"},
       }) {
    Bar->BarFlags = Test.Flags;
    Bar->CaptionWidth = Test.CaptionWidth;
    Bar->FontName = Test.Font;
    // The value is written as a whole number, and 7.6 becomes 8, so it is not simply cut off.
    Bar->Value = 7.6f;
    Bar->High = 10.f;
    // The font set in the case before would otherwise still be there, and the case without a menu
    // font could not show None.
    Recorder->Font = nullptr;
    Recorder->DrawColor = FColor(255, 255, 255, 255);
    const Lines Drawn = DrawCalls(Bar);
    const Lines Texts = CallsStartingWith("DrawText");
    ASSERT_FALSE(Texts.empty());
    EXPECT_EQ(Texts.back(), Test.Value) << Test.Flags << " " << Test.Font;
    // The value is drawn in every case; the caption joins it only where its font was found.
    EXPECT_EQ(Texts.size(), std::string(Test.Font) == "MenuFont" ? 2u : 1u);
    if (Test.CaptionWidth == 1.f) {
      EXPECT_EQ(Texts[0], "DrawTextJustified Cap Face 0 100 50 101 70 1 1 | 255 255 255 255 1");
    }
  }
}

TEST_F(FGUIWidgetTest, ALobbyMarkerGoesOutsideTheChosenCorner) {
  Uzul_MPLobbyPlayer* Panel =
      (Uzul_MPLobbyPlayer*)MakeComponent(Uzul_MPLobbyPlayer::StaticClass(), nullptr, 200.f, 100.f, 150.f, 40.f);
  UGUIComponent* Marker =
      MakeComponent(Uzul_MPLobbyPlayerMarker::StaticClass(), nullptr, 10.f, 20.f, 16.f, 16.f);
  struct Case {
    INT Corner;
    const char* Rect;
  };
  // The panel covers X 200 to 350 and Y 100 to 140. A marker of 16 goes to X 184 on the left or
  // 350 on the right, and its lower position is 140 - 16 = 124. Values outside 0 to 3 act like 3.
  for (const Case& Test : {Case{0, "184 100 16 16"}, Case{1, "184 124 16 16"}, Case{2, "350 124 16 16"},
                           Case{3, "350 100 16 16"}, Case{4, "350 100 16 16"}, Case{-1, "350 100 16 16"}}) {
    Panel->BindMarker(Marker, Test.Corner);
    EXPECT_EQ(Rect(Marker), Test.Rect) << Test.Corner;
  }
  // Binding no marker must be accepted as well.
  Panel->BindMarker(nullptr, 0);
}

// A widget's drawing raises script (the style's OnDraw and override events,
// the fonts' GetFont), which may clear the widget's references: each widget
// draws on with the style (and the active tab) it began with, instead of
// calling through the cleared reference.
TEST_F(FGUIWidgetTest, AWidgetWhoseScriptClearsItsStyleMidDrawDrawsOn) {
  struct FCase {
    const char* What;
    UClass* Class;
    // The event during which the hook clears the style, chosen so that it is raised while the
    // widget is still drawing.
    FName ClearedOn;
  };
  const FCase Cases[] = {
      {"a button", UGUIButton::StaticClass(), GUI_OnDraw},
      {"an icon button", UGUIIconButton::StaticClass(), GUI_OnDraw},
      {"an edit box", UGUIEditBox::StaticClass(), GUI_OnDraw},
      {"a title bar", UGUITitleBar::StaticClass(), GUI_OnDraw},
      {"a slider", UGUISlider::StaticClass(), GUI_OnDraw},
      {"a label with its own colour", UGUILabel::StaticClass(), GUI_SetOverrideColor},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.What);
    UGUIComponent* W = MakeComponent(C.Class, nullptr, 100.f, 50.f, 100.f, 20.f);
    W->Style = Style;
    // A slider whose range is 0 to 0 draws nothing and would not raise the event, so it gets a
    // range.
    if (UGUISlider* Slider = Cast<UGUISlider>(W))
      Slider->MaxValue = 10.f;
    // The flag gives the label its own colour, so that the override event its case waits for is
    // raised.
    if (UGUILabel* Label = Cast<UGUILabel>(W))
      Label->LabelFlags |= UGUILabel::bOverrideTextColor;
    GGUIHook = [&](UObject*, FName Event, void*) {
      if (Event == C.ClearedOn)
        W->Style = nullptr;
    };
    const std::vector<std::string> Drawn = DrawCalls(W);
    // The hook refers to this pass's local variables and has to go before they do.
    GGUIHook = nullptr;
    // Shows that the hook really fired in the middle of the draw; otherwise the count below would
    // prove nothing.
    EXPECT_EQ(W->Style, nullptr);
    EXPECT_GE(Drawn.size(), 2u) << "the box and the rest, in the style begun with";
  }
  // The active tab's drawing clears the control's active tab.
  UGUITabControl* Tabs = (UGUITabControl*)MakeComponent(UGUITabControl::StaticClass(), nullptr, 0.f, 0.f, 200.f,
                                                        40.f, "Tabs");
  UGUITabButton* Tab = (UGUITabButton*)MakeComponent(UGUITabButton::StaticClass(), Tabs, 0.f, 0.f, 50.f, 20.f, "Tab");
  Tab->Style = Style;
  Tabs->TabStack.AddItem(Tab);
  // The tab is both in the stack and active, so drawing the control draws it too and reaches the
  // hook through the tab's style.
  Tabs->ActiveTab = Tab;
  Tab->TabPanel = (UGUITabPanel*)MakeComponent(UGUITabPanel::StaticClass(), Tabs, 0.f, 20.f, 200.f, 20.f, "Panel");
  GGUIHook = [&](UObject*, FName Event, void*) {
    if (Event == GUI_OnDraw)
      Tabs->ActiveTab = nullptr;
  };
  DrawCalls(Tabs);
  // As with the styles, this proves that the reference was cleared during the draw.
  EXPECT_EQ(Tabs->ActiveTab, nullptr);
  EXPECT_EQ(Tab->MenuState, Tabs->MenuState) << "the tab drawn took the control's state back";
}

}  // namespace
