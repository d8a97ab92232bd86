// The scroll bars' layout of zone, buttons and grip, the zones' backgrounds,
// and the list box that shows its bar only while the list overflows.
#include <gtest/gtest.h>

#include "Core/Object/Class.h"
#include "Engine/Render/Texture.h"
#include "GUI/GUINames.h"
#include "GUI/GUIStyles.h"
#include "GUI/GUIWidgets.h"
#include "Tests/GUI/GUITestFixture.h"

// A component whose SetVisibility event shows or hides it, as the disc's
// script does, and records each call ("SetVisibility 1").
class UTestShowHide : public UGUIComponent {
  DECLARE_CLASS(UTestShowHide, UGUIComponent, 0, "GUITest")

public:
  // ConditionalDestroy has to run while the object is still a UTestShowHide; in a base destructor,
  // virtual calls no longer reach this class's overrides.
  virtual ~UTestShowHide() { ConditionalDestroy(); }
  // Other events and a null function are ignored. Changing bVisible, and not just logging, matters
  // because the box's layout depends on whether its bar is showing.
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override {
    if (!Function || Function->GetFName() != GUI_SetVisibility)
      return;
    const UBOOL bShow = ((UGUIComponent_eventSetVisibility_Parms*)Parms)->bIsVisible != 0;
    GGUIEvents.push_back(std::string("SetVisibility ") + (bShow ? "1" : "0"));
    if (bShow)
      ComponentFlags |= bVisible;
    else
      ComponentFlags &= ~bVisible;
  }
};
IMPLEMENT_CLASS(UTestShowHide)

namespace {

// A rectangle as "left top width height".
std::string Rect(UGUIComponent* C) {
  char Out[64];
  // %g prints whole floats without decimals, so 20.0 becomes "20" and the expected strings stay
  // exact.
  snprintf(Out, sizeof(Out), "%g %g %g %g", (double)C->ActualLeft(), (double)C->ActualTop(), (double)C->ActualWidth(),
           (double)C->ActualHeight());
  return Out;
}

class GUIScrollBarTest : public FGUITest {
public:
  void SetUp() override {
    FGUITest::SetUp();
    List = (UGUIListBase*)MakeComponent(UGUIListBase::StaticClass(), nullptr, 0, 0, 1, 1, "List");
    // With 10 of 100 items visible, the grip is a tenth of the zone.
    List->VisibleCount = 10;
    List->NumItems = 100;
  }
  // A vertical bar at (100, 50), 20 x 200, over List.
  UGUIVertScrollBar* VertBar() {
    UGUIVertScrollBar* Bar =
        (UGUIVertScrollBar*)MakeComponent(UGUIVertScrollBar::StaticClass(), nullptr, 100, 50, 20, 200, "Bar");
    Bar->List = List;
    Bar->ScrollZone = MakeComponent(UGUIVertScrollZone::StaticClass(), Bar, 0, 0, 1, 1, "Zone");
    Bar->UpButton = MakeComponent(UGUIComponent::StaticClass(), Bar, 0, 0, 1, 1, "Up");
    Bar->DownButton = MakeComponent(UGUIComponent::StaticClass(), Bar, 0, 0, 1, 1, "Down");
    Bar->GripButton = MakeComponent(UGUIComponent::StaticClass(), Bar, 0, 0, 1, 1, "Grip");
    return Bar;
  }
  UGUIListBase* List = nullptr;
};

// The buttons are squares as wide as the bar, 20 x 20, which leaves a zone of 200 - 40 = 160 from
// 50 + 20 = 70. The grip is 160 x 10 / 100 = 16 high, so it can travel 160 - 16 = 144.
TEST_F(GUIScrollBarTest, VerticalBarLaysOutZoneButtonsAndGrip) {
  UGUIVertScrollBar* Bar = VertBar();
  Bar->GripPos = 0.5f;
  Bar->PreDraw(Canvas);
  EXPECT_EQ(Rect(Bar->ScrollZone), "100 70 20 160");
  EXPECT_EQ(Rect(Bar->UpButton), "100 50 20 20");
  EXPECT_EQ(Rect(Bar->DownButton), "100 230 20 20");
  EXPECT_EQ(Rect(Bar->GripButton), "100 142 20 16") << "the zone's top + floor(144 x 0.5)";
  EXPECT_FLOAT_EQ(Bar->GripSize, 16.f);
  struct Case {
    INT Items;
    FLOAT Grip;
    FLOAT Top;
  };
  // Two items give 160 x 10 / 2 = 800, which is not cut to the zone. A thousand would give 1.6, so
  // the minimum of 12 applies; the travel is then 148, and half of it is 74. A Top of -1 skips the
  // position check.
  for (const Case& Test : {Case{2, 800.f, -1.f}, Case{1000, 12.f, 70.f + 74.f}}) {
    List->NumItems = Test.Items;
    Bar->PreDraw(Canvas);
    EXPECT_FLOAT_EQ(Bar->GripSize, Test.Grip) << Test.Items;
    if (Test.Top > 0.f) {  // a grip longer than the zone sits above it (negative positions read as fractions)
      EXPECT_FLOAT_EQ(Bar->GripButton->ActualTop(), Test.Top) << Test.Items;
    }
  }
  // An empty list keeps last frame's layout.
  List->NumItems = 0;
  // A new layout would shrink the zone to 100 - 40 = 60. The item count divides in the grip's
  // size, so with zero items nothing is recomputed and the grip keeps the 12 of the last row.
  Bar->LayoutHeight = 100.f;
  Bar->PreDraw(Canvas);
  EXPECT_EQ(Rect(Bar->ScrollZone), "100 70 20 160");
  EXPECT_FLOAT_EQ(Bar->GripSize, 12.f);
}

// The buttons take their size from the bar's height here. With GripPos at 1 the grip starts at 120
// + (160 - 16) = 264 and ends at 280, exactly where the right button begins.
TEST_F(GUIScrollBarTest, HorizontalBarExchangesTheAxes) {
  UGUIHorzScrollBar* Bar =
      (UGUIHorzScrollBar*)MakeComponent(UGUIHorzScrollBar::StaticClass(), nullptr, 100, 50, 200, 20, "Bar");
  Bar->List = List;
  Bar->ScrollZone = MakeComponent(UGUIHorzScrollZone::StaticClass(), Bar, 0, 0, 1, 1, "Zone");
  Bar->LeftButton = MakeComponent(UGUIComponent::StaticClass(), Bar, 0, 0, 1, 1, "Left");
  Bar->RightButton = MakeComponent(UGUIComponent::StaticClass(), Bar, 0, 0, 1, 1, "Right");
  Bar->GripButton = MakeComponent(UGUIComponent::StaticClass(), Bar, 0, 0, 1, 1, "Grip");
  Bar->GripPos = 1.f;
  Bar->PreDraw(Canvas);
  EXPECT_EQ(Rect(Bar->ScrollZone), "120 50 160 20");
  EXPECT_EQ(Rect(Bar->LeftButton), "100 50 20 20");
  EXPECT_EQ(Rect(Bar->RightButton), "280 50 20 20");
  EXPECT_EQ(Rect(Bar->GripButton), "264 50 16 20");
}

// A vertical zone one pixel wide or one pixel high draws no background, while a horizontal zone
// draws its own even at one pixel both ways.
TEST_F(GUIScrollBarTest, CollapsedZones) {
  UTestRecordingCanvas* Recorder = RecordingCanvas();
  UGUIStyles* Style = (UGUIStyles*)Make(UGUIStyles::StaticClass(), "Style");
  Style->Controller = Controller;
  Style->StateImages[0].Image = NewTexture(8, 8, "Back");
  Style->RenderStyles[0] = 1;
  struct Case {
    UClass* Class;
    FLOAT W, H;
    size_t Drawn;
  };
  // Layout values of 1 or less are shares of the 640 x 480 screen.
  const FLOAT OneWide = 1.f / 640.f, OneHigh = 1.f / 480.f;
  for (const Case& Test : {Case{UGUIVertScrollZone::StaticClass(), 20, 20, 1},
                           Case{UGUIVertScrollZone::StaticClass(), OneWide, 20, 0},
                           Case{UGUIVertScrollZone::StaticClass(), 20, OneHigh, 0},
                           Case{UGUIHorzScrollZone::StaticClass(), OneWide, OneHigh, 1}}) {
    UGUIComponent* Zone = MakeComponent(Test.Class, nullptr, 10, 10, Test.W, Test.H);
    Zone->Style = Style;
    Calls.clear();
    Zone->Draw(Recorder);
    EXPECT_EQ(CallsStartingWith("DrawTile Back").size(), Test.Drawn) << Test.W << " x " << Test.H;
  }
}

// A box at (100, 100), 200 x 100, its list showing 5 slots and a bar 20 wide.
class GUIListBoxTest : public FGUITest {
public:
  void SetUp() override {
    FGUITest::SetUp();
    Box = (UGUIListBoxBase*)MakeComponent(UGUIListBoxBase::StaticClass(), nullptr, 100, 100, 200, 100, "Box");
    Box->BoxList = (UGUIListBase*)MakeComponent(UGUIVertList::StaticClass(), Box, 0, 0, 1, 1, "List");
    Box->BoxList->VisibleCount = 5;
    // The bar is the recording component, so PreDraw's SetVisibility call is logged and also takes
    // effect before the layout is checked.
    Box->BoxScrollBar = MakeComponent(UTestShowHide::StaticClass(), Box, 0, 0, 20, 1, "Bar");
  }
  UGUIListBoxBase* Box = nullptr;
};

// Six items in five slots overflow, so the bar takes 20 of the box's 200 pixels and the list keeps
// 180. The flag hides the bar in spite of the overflow, and so does a visible count of 0.
TEST_F(GUIListBoxTest, TheBarShowsOnlyWhileTheListOverflows) {
  struct Case {
    INT Items;
    INT Visible;
    DWORD Flags;
    const char* Shown;
    const char* ListRect;
  };
  for (const Case& Test : {Case{5, 5, 0, "SetVisibility 0", "100 100 200 100"},
                           Case{6, 5, 0, "SetVisibility 1", "100 100 180 100"},
                           Case{6, 5, UGUIListBoxBase::bHideScrollBar, "SetVisibility 0", "100 100 200 100"},
                           Case{6, 0, 0, "SetVisibility 0", "100 100 200 100"}}) {
    Box->BoxList->NumItems = Test.Items;
    Box->BoxList->VisibleCount = Test.Visible;
    Box->BoxFlags = Test.Flags;
    GGUIEvents.clear();
    Box->PreDraw(Canvas);
    EXPECT_EQ(GGUIEvents, std::vector<std::string>{Test.Shown}) << Test.Items << " " << Test.Flags;
    EXPECT_EQ(Rect(Box->BoxList), Test.ListRect) << Test.Items << " " << Test.Flags;
    // Index 14 is the digit after "SetVisibility ". A shown bar starts at 100 + 180 = 280; a
    // hidden one is still placed, at 300, just past the box's right edge.
    EXPECT_EQ(Rect(Box->BoxScrollBar), std::string(Test.Shown[14] == '1' ? "280" : "300") + " 100 20 100");
  }
}

// The first PreDraw lays out an overflowing list with its bar shown. The new width and the single
// item would then widen the list and hide the bar, so unchanged rectangles and an empty log show
// that an invisible box skips both steps.
TEST_F(GUIListBoxTest, AHiddenBoxChangesNeitherChild) {
  Box->BoxList->NumItems = 6;
  Box->PreDraw(Canvas);
  const std::string ListRect = Rect(Box->BoxList), BarRect = Rect(Box->BoxScrollBar);
  Box->ComponentFlags &= ~UGUIComponent::bVisible;
  Box->LayoutWidth = 300.f;
  Box->BoxList->NumItems = 1;
  GGUIEvents.clear();
  Box->PreDraw(Canvas);
  EXPECT_EQ(GGUIEvents, std::vector<std::string>{});
  EXPECT_EQ(Rect(Box->BoxList), ListRect);
  EXPECT_EQ(Rect(Box->BoxScrollBar), BarRect);
}

}  // namespace
