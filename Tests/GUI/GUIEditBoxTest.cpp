// The edit box's scrolling, mask, caret and select-all block, and the number
// fields' layout, over a canvas that records its calls.
#include <gtest/gtest.h>

#include <cmath>

#include "GUI/GUINames.h"
#include "Tests/GUI/GUIWidgetDoubles.h"

namespace {

using Lines = std::vector<std::string>;

// A focused box 100 x 20 at (100, 50) with 2-pixel insets: 96 pixels of text,
// 16 characters of the 6-pixel font.
class GUIEditBoxTest : public FGUIWidgetTest {
public:
  void SetUp() override {
    FGUIWidgetTest::SetUp();
    Edit = (UGUIEditBox*)MakeComponent(UGUIEditBox::StaticClass(), nullptr, 100.f, 50.f, 100.f, 20.f, "Edit");
    Edit->Style = Style;
    Edit->TextLeftInset = Edit->TextRightInset = 2;
    Edit->ComponentFlags |= UGUIComponent::bHasFocus;
    Edit->MenuState = MS_Focused;
    Controller->PulseAlphaA = 200.f;
  }
  // The caret's tile ("" for none) and the shown text of one draw.
  std::string Caret() {
    DrawCalls(Edit);
    const Lines Tiles = CallsStartingWith("DrawTile White");
    return Tiles.empty() ? "" : Tiles[0];
  }
  std::string Shown() {
    DrawCalls(Edit);
    return Calls.empty() ? "" : Calls.back();
  }
  UGUIEditBox* Edit = nullptr;
};

TEST_F(GUIEditBoxTest, AnEmptyBoxShowsACaretAsHighAsW) {
  Edit->SelectFlags = UGUIEditBox::bAllSelected;
  EXPECT_EQ(Caret(), "DrawTile White 102 55 3 10 0 0 3 1 | 255 255 255 200 5");
  EXPECT_FALSE(Edit->SelectFlags & UGUIEditBox::bAllSelected);
  // The caret's alpha is the pulse's even with PulseMode 0.
  Controller->PulseAlphaA = 64.f;
  EXPECT_EQ(Caret(), "DrawTile White 102 55 3 10 0 0 3 1 | 255 255 255 64 5");
}

// FirstVis, the caret and the insets are script values: a first character
// far outside the text, with insets that leave no room, scrolls over the text
// alone (it stepped through two thousand million places, measuring at each),
// and a pulse beyond the integers gives a saturated caret alpha.
TEST_F(GUIEditBoxTest, ScriptValuesAtTheEndsOfTheIntegersDrawSoundly) {
  Edit->TextStr = "hello";
  Edit->CaretPos = 5;
  Edit->LastCaretPos = -1;
  Edit->FirstVis = -2000000000;
  Edit->TextLeftInset = Edit->TextRightInset = 0x7FFFFFFF;
  Shown();
  EXPECT_EQ(Edit->FirstVis, 5) << "stepped to the end of the text";
  Edit->TextLeftInset = Edit->TextRightInset = 2;
  Edit->FirstVis = 2000000000;
  Edit->CaretPos = -0x7FFFFFFF - 1;
  Shown();
  EXPECT_EQ(Edit->FirstVis, 0);
  for (const FLOAT Pulse : {1e30f, -1e30f, std::nanf("")}) {
    SCOPED_TRACE(Pulse);
    Controller->PulseAlphaA = Pulse;
    EXPECT_NE(Caret(), "");
  }
}

TEST_F(GUIEditBoxTest, TheTextScrollsToKeepTheCaretInView) {
  // No "x": every character is 6 pixels wide.
  Edit->TextStr = "abcdefghijklmnopqrstuvwyz0";
  Edit->CaretPos = 26;
  Edit->LastCaretPos = -1;
  EXPECT_EQ(Shown(), "DrawTextJustified klmnopqrstuvwyz0 Face 0 102 50 198 70 1 1 | 30 0 0 255 1");
  EXPECT_EQ(Edit->FirstVis, 10);
  EXPECT_EQ(Edit->LastLength, 26);
  EXPECT_EQ(Caret(), "DrawTile White 198 55 3 10 0 0 3 1 | 255 255 255 200 5");
  struct Case {
    INT Caret, FirstVis;
  };
  for (const Case& Test : {Case{10, 9}, Case{5, 4}, Case{0, 0}}) {
    Edit->CaretPos = Test.Caret;
    Shown();
    EXPECT_EQ(Edit->FirstVis, Test.FirstVis) << Test.Caret;
  }
  // Unchanged length and caret: no scrolling.
  Edit->LastCaretPos = Edit->CaretPos = 20;
  Edit->FirstVis = 2;
  Shown();
  EXPECT_EQ(Edit->FirstVis, 2);
}

TEST_F(GUIEditBoxTest, AMaskedBoxScrollsTheHashes) {
  Edit->TextStr = "aaaaaaaaaaxxxxxxxxxx";
  Edit->EditFlags = UGUIEditBox::bMaskText;
  Edit->CaretPos = 20;
  EXPECT_EQ(Shown(), "DrawTextJustified ################ Face 0 102 50 198 70 1 1 | 30 0 0 255 1");
  EXPECT_EQ(Edit->FirstVis, 4) << "the 9-pixel x is not measured";
  Edit->EditFlags = 0;
  Edit->LastLength = 0;
  Edit->FirstVis = 0;
  Shown();
  EXPECT_EQ(Edit->FirstVis, 9) << "unmasked: one a and the ten 9-pixel x fit";
}

// Every measure runs the font's script, which may clear the box's controller:
// whichever measure clears it, the draw ends soundly, and a caret begun with
// the controller is drawn with its white tile.
TEST_F(GUIEditBoxTest, AMeasureThatClearsTheControllerLeavesTheDrawWhole) {
  INT Asked = 0, ClearAt = 0;
  GGUIHook = [&](UObject*, FName Event, void*) {
    if (Event == GUI_GetFont && ++Asked == ClearAt)
      Edit->Controller = nullptr;
  };
  UGUIController* const Was = Controller;
  Caret();
  Asked = 0;
  const std::string Whole = Caret();
  EXPECT_EQ(Whole, "DrawTile White 102 55 3 10 0 0 3 1 | 255 255 255 200 5");
  const INT Measures = Asked;
  ASSERT_GT(Measures, 1);
  for (ClearAt = 1; ClearAt <= Measures; ClearAt++) {
    SCOPED_TRACE(ClearAt);
    Edit->Controller = Was;
    Asked = 0;
    const std::string Seen = Caret();
    // Without the controller the box's place is its own Top, unscaled.
    EXPECT_TRUE(Seen.empty() || Seen.rfind("DrawTile White 102 ", 0) == 0) << Seen;
    EXPECT_EQ(Edit->Controller, nullptr);
  }
}

TEST_F(GUIEditBoxTest, AReadOnlyBoxStartsAtItsFirstCharacter) {
  Edit->TextStr = "abcdefghijklmnopqrstuvwxyz";
  Edit->CaretPos = 26;
  Edit->EditStateFlags = UGUIEditBox::bReadOnly;
  EXPECT_EQ(Caret(), "");
  EXPECT_EQ(Edit->FirstVis, 0);
  Edit->EditStateFlags |= UGUIEditBox::bAlwaysShowCaret;
  Edit->CaretPos = 3;
  Edit->SelectFlags = UGUIEditBox::bAllSelected;
  EXPECT_EQ(Caret(), "DrawTile White 102 55 21 10 0 0 3 1 | 255 255 255 100 5") << "the select-all block";
  Edit->EditStateFlags = 0;
  Edit->ComponentFlags &= ~UGUIComponent::bHasFocus;
  EXPECT_EQ(Caret(), "") << "no focus";
}

TEST_F(FGUIWidgetTest, ANumberFieldStacksItsButtonsAtOneEnd) {
  // Both classes lay out the same way.
  auto Check = [this](auto* Field) {
    UGUIEditBox* Edit = (UGUIEditBox*)MakeComponent(UGUIEditBox::StaticClass(), Field, 0.f, 0.f, 1.f, 1.f);
    UGUIComponent* Top = MakeComponent(UGUIComponent::StaticClass(), Field, 0.f, 0.f, 1.f, 1.f);
    UGUIComponent* Bottom = MakeComponent(UGUIComponent::StaticClass(), Field, 0.f, 0.f, 1.f, 1.f);
    Field->EditBox = Edit;
    Field->TopButton = Top;
    Field->BottomButton = Bottom;
    DrawCalls(Field);
    EXPECT_EQ(Rect(Edit), "100 50 180 40");
    EXPECT_EQ(Rect(Top), "280 50 20 20");
    EXPECT_EQ(Rect(Bottom), "280 70 20 20");
    Field->FieldFlags = UGUINumericEdit::bButtonsOnLeft;
    DrawCalls(Field);
    EXPECT_EQ(Rect(Edit), "120 50 180 40");
    EXPECT_EQ(Rect(Top), "100 50 20 20");
    EXPECT_EQ(Rect(Bottom), "100 70 20 20");
  };
  Check((UGUINumericEdit*)MakeComponent(UGUINumericEdit::StaticClass(), nullptr, 100.f, 50.f, 200.f, 40.f));
  Check((UGUIFloatEdit*)MakeComponent(UGUIFloatEdit::StaticClass(), nullptr, 100.f, 50.f, 200.f, 40.f));
}

}  // namespace
