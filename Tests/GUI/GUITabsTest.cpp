// Panels and the tab control: the tabs flowed into rows, the control's
// height, docking, the drawing order and looks, and the pointer offered to
// the active tab and its panel first.
#include <gtest/gtest.h>

#include "Engine/Render/Texture.h"
#include "GUI/GUINames.h"
#include "Tests/GUI/GUIWidgetDoubles.h"

namespace {

using Lines = std::vector<std::string>;

// A tab control at (20, 100), 250 wide, with 30-pixel rows; its tabs'
// captions are 15 characters (90 pixels), so each tab is 100 wide.
class GUITabsTest : public FGUIWidgetTest {
public:
  void SetUp() override {
    FGUIWidgetTest::SetUp();
    Tabs = (UGUITabControl*)MakeComponent(UGUITabControl::StaticClass(), nullptr, 20.f, 100.f, 250.f, 0.f, "Tabs");
    Tabs->TabHeight = 30.f;
  }
  UGUITabButton* AddTab(const TCHAR* Name) {
    UGUITabButton* Tab = (UGUITabButton*)MakeComponent(UGUITabButton::StaticClass(), Tabs, 0.f, 0.f, 1.f, 1.f, Name);
    Tab->Style = Style;
    Tab->Caption = "aaaaaaaaaaaaaaa";
    Tab->ComponentFlags |= UGUIComponent::bRelativePos;
    Tabs->TabStack.AddItem(Tab);
    return Tab;
  }
  // The tab's layout values: "left top width height".
  static std::string Dims(UGUIComponent* C) {
    char Out[96];
    snprintf(Out, sizeof(Out), "%g %g %g %g", (double)C->LayoutLeft, (double)C->LayoutTop, (double)C->LayoutWidth,
             (double)C->LayoutHeight);
    return Out;
  }
  UGUITabControl* Tabs = nullptr;
};

TEST_F(GUITabsTest, TabsFlowIntoRowsThatOverlapByThreePixels) {
  UGUITabButton* A = AddTab("A");
  UGUITabButton* B = AddTab("B");
  UGUITabButton* C = AddTab("C");
  Tabs->PreDraw(Recorder);
  EXPECT_EQ(Dims(A), "0 0 100 30");
  EXPECT_EQ(Dims(B), "100 0 100 30");
  EXPECT_EQ(Dims(C), "0 27 100 30");
  EXPECT_EQ(Tabs->LayoutHeight, 54.f);
  EXPECT_EQ(Rect(C), "20 127 100 30");
  Tabs->TabRowFlags = UGUITabControl::bFillRows;
  Tabs->PreDraw(Recorder);
  EXPECT_EQ(Dims(A), "0 0 125 30");
  EXPECT_EQ(Dims(B), "125 0 125 30");
  EXPECT_EQ(Dims(C), "0 27 250 30");
}

TEST_F(GUITabsTest, RowHeightsBordersAndDocking) {
  // A tab wider than the control opens the first row alone.
  UGUITabButton* Wide = AddTab("Wide");
  Wide->Caption = FString::Printf("%050d", 0);
  UGUITabButton* Next = AddTab("Next");
  Tabs->TabHeight = 0.05f;
  Tabs->PreDraw(Recorder);
  EXPECT_EQ(Dims(Wide), "0 0 310 24") << "0.05 of 480";
  EXPECT_EQ(Dims(Next), "0 21 100 24");
  // Docking: the active tab's panel below the last row.
  UGUITabPanel* Panel = (UGUITabPanel*)MakeComponent(UGUITabPanel::StaticClass(), Tabs, 0.f, 0.f, 1.f, 1.f);
  Next->TabPanel = Panel;
  Tabs->ActiveTab = Next;
  Tabs->TabControlFlags = UGUITabControl::bDockPanels;
  Tabs->PreDraw(Recorder);
  EXPECT_EQ(Panel->LayoutTop, 100.f + 21.f + 24.f);
  // No tabs: the height is the background style's side borders.
  Tabs->TabStack.Empty();
  UGUIStyles* Back = (UGUIStyles*)Make(UGUIStyles::StaticClass());
  Back->BorderOffsets[0] = 3;
  Back->BorderOffsets[1] = 5;
  Back->BorderOffsets[2] = 4;
  Tabs->BackgroundStyle = Back;
  Tabs->PreDraw(Recorder);
  EXPECT_EQ(Tabs->LayoutHeight, 7.f);
  // With tabs the borders frame the rows: the top offset starts the first.
  Tabs->TabStack.AddItem(Next);
  Tabs->PreDraw(Recorder);
  EXPECT_EQ(Dims(Next), "3 5 100 24");
  EXPECT_EQ(Tabs->LayoutHeight, 21.f + 7.f);
}

// Measuring a tab raises its font's GetFont, script which may empty the
// stack (freeing its store) while a row is laid out: the row reads the stack
// as it stands, instead of the places it counted.
TEST_F(GUITabsTest, ARowWhoseMeasuringEmptiesTheStackIsLaidOutSoundly) {
  AddTab("A");
  AddTab("B");
  AddTab("C");
  INT Measured = 0;
  GGUIHook = [&](UObject*, FName Event, void*) {
    if (Event == GUI_GetFont && ++Measured == 4)  // the first tab measured again for its row
      Tabs->TabStack.Empty();
  };
  Tabs->PreDraw(Recorder);
  EXPECT_EQ(Tabs->TabStack.Num(), 0);
}

TEST_F(GUITabsTest, TheActiveTabDrawsLastPressedOrFocusedThenItsPanel) {
  UGUITabButton* A = AddTab("A");
  UGUITabButton* B = AddTab("B");
  UGUITabPanel* Panel = (UGUITabPanel*)MakeComponent(UGUITabPanel::StaticClass(), Tabs, 0.f, 0.f, 1.f, 1.f);
  Panel->PanelBackground = NewTexture(4, 4, "PanelBack");
  A->TabPanel = Panel;
  Tabs->ActiveTab = A;
  Tabs->MenuState = MS_Hover;
  Controller->HoverControl = B;
  Tabs->PreDraw(Recorder);
  struct Case {
    UGUIComponent* RawInput;
    const char* ActiveLook;
  };
  for (const Case& Test : {Case{nullptr, "S3"}, Case{Tabs, "S2"}}) {
    Controller->RawInputControl = Test.RawInput;
    DrawCalls(Tabs);
    Lines Tiles;
    for (const std::string& L : CallsStartingWith("DrawTile")) {
      const size_t Name = L.find(' ') + 1;
      Tiles.push_back(L.substr(Name, L.find(' ', Name) - Name));
    }
    EXPECT_EQ(Tiles, (Lines{"S1", Test.ActiveLook, "PanelBack"})) << Test.ActiveLook;
    EXPECT_EQ(A->MenuState, MS_Hover) << "the control's state after drawing";
  }
  // A focused child keeps the active tab pressed.
  Tabs->FocusedControl = Panel;
  DrawCalls(Tabs);
  EXPECT_EQ(CallsStartingWith("DrawTile S3").size(), 1u);
}

TEST_F(GUITabsTest, ThePointerGoesToTheActiveTabAndPanelFirst) {
  UGUITabButton* A = AddTab("A");
  UGUITabButton* B = AddTab("B");
  for (UGUITabButton* Tab : {A, B})
    Tab->ComponentFlags |= UGUIComponent::bAcceptsInput;
  UGUITabPanel* Panel = (UGUITabPanel*)MakeComponent(UGUITabPanel::StaticClass(), Tabs, 0.f, 130.f, 250.f, 100.f);
  B->TabPanel = Panel;
  Tabs->ActiveTab = B;
  Tabs->PreDraw(Recorder);
  Panel->UpdateBounds();
  EXPECT_EQ(Tabs->UnderCursor(50.f, 110.f), A);
  EXPECT_EQ(Tabs->UnderCursor(150.f, 110.f), B);
  // A panel is hit even where it has no control.
  Panel->ComponentFlags |= UGUIComponent::bAcceptsInput;
  EXPECT_TRUE(Panel->PerformHitTest(60, 200));
  EXPECT_EQ(Tabs->UnderCursor(60.f, 200.f), Panel);
  EXPECT_EQ(Tabs->UnderCursor(600.f, 400.f), nullptr);
}

TEST_F(FGUIWidgetTest, ATabPanelFillsDownToItsParentsBottom) {
  UGUIMultiComponent* Owner =
      (UGUIMultiComponent*)MakeComponent(UGUIMultiComponent::StaticClass(), nullptr, 0.f, 100.f, 300.f, 200.f);
  UGUITabPanel* Panel = (UGUITabPanel*)MakeComponent(UGUITabPanel::StaticClass(), Owner, 0.f, 150.f, 100.f, 20.f);
  Panel->TabPanelFlags = UGUITabPanel::bFillHeight;
  Recorder->ClipHeight = 480.f;
  Panel->PreDraw(Recorder);
  EXPECT_EQ(Panel->ActualHeight(), 330.f) << "the clip's bottom";
  Panel->ComponentFlags |= UGUIComponent::bRelativeSize;
  Panel->LayoutWidth = 0.5f;
  Panel->PreDraw(Recorder);
  EXPECT_EQ(Panel->LayoutHeight, 150.f) << "the owner's bottom";
}

}  // namespace
