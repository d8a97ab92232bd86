// The compound widgets' layout: the combo box's drop-down opening down or
// up, the spin list's buttons, and the menu option's label and control.
#include <gtest/gtest.h>

#include "Tests/GUI/GUIWidgetDoubles.h"

namespace {

// Lays out compound widgets by calling PreDraw on the parent and then reads where its children
// ended up, as "x y width height". The children start at (0, 0) with a size of 1, so the expected
// rectangles can come from nothing but the parent's layout. A test may call PreDraw several times,
// changing the parent's fields in between, and each call has to place the children anew.
class GUIComboBoxTest : public FGUIWidgetTest {
public:
  void SetUp() override {
    FGUIWidgetTest::SetUp();
    Combo = (UGUIComboBox*)MakeComponent(UGUIComboBox::StaticClass(), nullptr, 100.f, 400.f, 200.f, 20.f);
    Combo->Edit = (UGUIEditBox*)MakeComponent(UGUIEditBox::StaticClass(), Combo, 0.f, 0.f, 1.f, 1.f);
    Combo->ShowListButton = MakeComponent(UGUIComboButton::StaticClass(), Combo, 0.f, 0.f, 1.f, 1.f);
    Combo->ListBox = MakeComponent(UGUIListBox::StaticClass(), Combo, 0.f, 0.f, 1.f, 1.f);
    Combo->ComboList = (UGUIList*)MakeComponent(UGUIList::StaticClass(), nullptr, 0.f, 0.f, 1.f, 1.f);
    Combo->ComboList->Style = Style;
    Combo->ComboList->SlotHeight = 16;
    Combo->ComboList->Entries.AddZeroed(10);
    Combo->MaxVisibleItems = 5;
    Recorder->ClipHeight = 480.f;
  }
  UGUIComboBox* Combo = nullptr;
};

TEST_F(GUIComboBoxTest, TheListOpensBelowOrWithoutRoomAbove) {
  // Five of the ten rows show, 5 x 16 = 80 pixels. Below the box they would end at 400 + 20 + 80 =
  // 500, past the clip height of 480, so the list opens above, one pixel clear of the box: 400 -
  // 80 - 1 = 319.
  Combo->PreDraw(Recorder);
  EXPECT_EQ(Rect(Combo->Edit), "100 400 180 20");
  EXPECT_EQ(Rect(Combo->ShowListButton), "280 400 20 20");
  EXPECT_EQ(Rect(Combo->ListBox), "100 319 200 80");
  Combo->LayoutTop = 100.f;
  Combo->PreDraw(Recorder);
  EXPECT_EQ(Rect(Combo->ListBox), "100 120 200 80");
  // The side borders of the list's style add to its height.
  Style->BorderOffsets[0] = 2;
  // The 50 at index 1 must not be counted: the height is 80 + 2 + 3 = 85.
  Style->BorderOffsets[1] = 50;
  Style->BorderOffsets[2] = 3;
  Combo->PreDraw(Recorder);
  EXPECT_EQ(Rect(Combo->ListBox), "100 120 200 85");
}

TEST_F(GUIComboBoxTest, MaxVisibleItems) {
  Combo->LayoutTop = 100.f;
  struct Case {
    INT Max, Items;
    FLOAT Height;
  };
  // A maximum of -1 gives eight rows, 8 x 16 = 128, whatever the list holds, even nothing. A
  // positive maximum is cut to the items there are: 3 x 16 = 48, not 20 x 16.
  for (const Case& Test : {Case{-1, 3, 128.f}, Case{-1, 0, 128.f}, Case{20, 3, 48.f}}) {
    Combo->MaxVisibleItems = Test.Max;
    Combo->ComboList->Entries.Empty();
    Combo->ComboList->Entries.AddZeroed(Test.Items);
    Combo->PreDraw(Recorder);
    EXPECT_EQ(Combo->ListBox->ActualHeight(), Test.Height) << Test.Max << " " << Test.Items;
  }
  Combo->MaxVisibleItems = 0;
  // The 7 is a marker that a layout would overwrite.
  Combo->ListBox->LayoutHeight = 7.f;
  Combo->PreDraw(Recorder);
  EXPECT_EQ(Combo->ListBox->LayoutHeight, 7.f) << "no drop-down laid out";
}

TEST_F(FGUIWidgetTest, ASpinListHasSquareButtonsAtItsEnds) {
  UGUISpinListControl* Spin =
      (UGUISpinListControl*)MakeComponent(UGUISpinListControl::StaticClass(), nullptr, 100.f, 50.f, 200.f, 20.f);
  Spin->LeftButton = MakeComponent(UGUISpinnerButton::StaticClass(), Spin, 0.f, 0.f, 1.f, 1.f);
  Spin->RightButton = MakeComponent(UGUISpinnerButton::StaticClass(), Spin, 0.f, 0.f, 1.f, 1.f);
  Spin->SpinList = MakeComponent(UGUIHorzList::StaticClass(), Spin, 0.f, 0.f, 1.f, 1.f);
  // The buttons are as wide as the control is tall, 20, which leaves 200 - 2 x 20 = 160 for the
  // list between them.
  Spin->PreDraw(Recorder);
  EXPECT_EQ(Rect(Spin->LeftButton), "100 50 20 20");
  EXPECT_EQ(Rect(Spin->SpinList), "120 50 160 20");
  EXPECT_EQ(Rect(Spin->RightButton), "280 50 20 20");
  EXPECT_EQ(Spin->SpinList->Bounds[0], 120) << "pre-drawn again with its new place";
}

class GUIMenuOptionTest : public FGUIWidgetTest {
public:
  void SetUp() override {
    FGUIWidgetTest::SetUp();
    Option = (UGUIMenuOption*)MakeComponent(UGUIMenuOption::StaticClass(), nullptr, 100.f, 50.f, 300.f, 24.f);
    Option->CaptionLabel = (UGUILabel*)MakeComponent(UGUILabel::StaticClass(), Option, 0.f, 0.f, 1.f, 1.f);
    Option->OptionControl = MakeComponent(UGUIComponent::StaticClass(), Option, 0.f, 0.f, 1.f, 1.f);
    Option->CaptionWidth = 0.4f;
    Option->ComponentWidth = -1.f;
  }
  UGUIMenuOption* Option = nullptr;
};

TEST_F(GUIMenuOptionTest, LabelAndControlSideBySide) {
  struct Case {
    FLOAT ComponentWidth;
    BYTE Justification;
    DWORD Flags, LayoutFlags;
    const char* Label;
    const char* Control;
  };
  // The label is 0.4 x 300 = 120 wide. A component width of -1 takes the remaining 180, and 0.25
  // is 0.25 x 300 = 75. Justification 1 moves the control to the right end, 400 - 75 = 325, but
  // changes nothing once flipped. bSquare overrides the width with the height, 24.
  for (const Case& Test : {
           Case{-1.f, 0, 0, 0, "100 50 120 24", "220 50 180 24"},
           Case{0.25f, 0, 0, 0, "100 50 120 24", "220 50 75 24"},
           Case{0.25f, 1, 0, 0, "100 50 120 24", "325 50 75 24"},
           Case{0.25f, 0, UGUIMenuOption::bFlipped, 0, "175 50 120 24", "100 50 75 24"},
           Case{0.25f, 1, UGUIMenuOption::bFlipped, 0, "175 50 120 24", "100 50 75 24"},
           Case{0.25f, 0, 0, UGUIMenuOption::bSquare, "100 50 120 24", "220 50 24 24"},
       }) {
    Option->ComponentWidth = Test.ComponentWidth;
    Option->ComponentJustification = Test.Justification;
    Option->OptionFlags = Test.Flags;
    Option->OptionLayoutFlags = Test.LayoutFlags;
    Option->PreDraw(Recorder);
    EXPECT_EQ(Rect(Option->CaptionLabel), Test.Label) << Test.ComponentWidth << " " << (INT)Test.Justification;
    EXPECT_EQ(Rect(Option->OptionControl), Test.Control) << Test.ComponentWidth << " " << (INT)Test.Justification;
  }
  // A caption width of 90 is taken as pixels, not as a share: the control starts at 100 + 90 and
  // gets 300 - 90 = 210.
  Option->CaptionWidth = 90.f;
  Option->ComponentWidth = -1.f;
  Option->OptionFlags = Option->OptionLayoutFlags = 0;
  Option->PreDraw(Recorder);
  EXPECT_EQ(Rect(Option->OptionControl), "190 50 210 24") << "a label 90 pixels wide";
}

TEST_F(GUIMenuOptionTest, TheLabelAboveTheControl) {
  Option->LayoutHeight = 100.f;
  // Here the share is of the height: 0.3 x 100 = 30 for the label, and the other 70 for the
  // control, both at full width.
  Option->CaptionWidth = 0.3f;
  Option->OptionLayoutFlags = UGUIMenuOption::bVerticalLayout;
  Option->PreDraw(Recorder);
  EXPECT_EQ(Rect(Option->CaptionLabel), "100 50 300 30");
  EXPECT_EQ(Rect(Option->OptionControl), "100 80 300 70");
  Option->OptionControl = nullptr;
  // Half of 100 would make the label 50 tall; it keeps its 30, so the layout was skipped.
  Option->CaptionWidth = 0.5f;
  Option->PreDraw(Recorder);
  EXPECT_EQ(Rect(Option->CaptionLabel), "100 50 300 30") << "nothing without a control";
}

}  // namespace
