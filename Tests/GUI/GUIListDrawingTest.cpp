// The lists' drawing loops over a canvas that records its calls: the vertical
// list's measure, pointer selection and menu rumble, the state each item is
// drawn in, the whole-list delegate call; the horizontal row; the circular
// row's wrapping, centring and spreading.
#include <gtest/gtest.h>

#include "Core/Object/Class.h"
#include "Engine/Canvas/Font.h"
#include "Engine/Client/Client.h"
#include "Engine/Render/Texture.h"
#include "GUI/GUINames.h"
#include "GUI/GUIStyles.h"
#include "GUI/GUIWidgets.h"
#include "Tests/GUI/GUITestFixture.h"
#include "Tests/Support/Engine/GameEngineTestDoubles.h"

// Lists that record each DrawItem ("DrawItem <item> <x> <y> <w> <h> <state>")
// and each item delegate raised on them ("OnDrawItem <item> <x> <y> <w> <h>
// <selected>") into GGUIEvents; other events go to GGUIHook.
#define RECORDING_LIST(Name, Base)                                                                      \
  class Name : public Base {                                                                            \
    DECLARE_CLASS(Name, Base, 0, "GUITest")                                                            \
                                                                                                        \
  public:                                                                                               \
    virtual ~Name() { ConditionalDestroy(); }                                                           \
    void DrawItem(UCanvas* Canvas, INT Item, FLOAT X, FLOAT Y, FLOAT W, FLOAT H) override {             \
      GGUIEvents.push_back(DrawnItem("DrawItem", Item, X, Y, W, H, MenuState));                         \
    }                                                                                                   \
    void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override {             \
      const UGUIListBase_eventOnDrawItem_Parms* P = (const UGUIListBase_eventOnDrawItem_Parms*)Parms;   \
      if (Function && (Function->GetFName() == GUI_OnDrawItem || Function->GetFName() == GUI_OnPostDrawItem)) \
        GGUIEvents.push_back(DrawnItem(*Function->GetFName(), P->Item, P->X, P->Y, P->W, P->H,          \
                                       P->bSelected ? 1 : 0));                                          \
      else if (Function && GGUIHook)                                                                    \
        GGUIHook(this, Function->GetFName(), Parms);                                                    \
    }                                                                                                   \
  };                                                                                                    \
  IMPLEMENT_CLASS(Name)

namespace {
std::string DrawnItem(const char* Call, INT Item, FLOAT X, FLOAT Y, FLOAT W, FLOAT H, INT Last) {
  char Line[128];
  snprintf(Line, sizeof(Line), "%s %d %g %g %g %g %d", Call, Item, (double)X, (double)Y, (double)W, (double)H, Last);
  return Line;
}
}  // namespace

RECORDING_LIST(UTestVertList, UGUIVertList)
RECORDING_LIST(UTestHorzList, UGUIHorzList)
RECORDING_LIST(UTestCircularList, UGUICircularList)

namespace {

using Lines = std::vector<std::string>;

// The calls without the canvas's colour and style.
Lines Shapes(const Lines& Calls) {
  Lines Out;
  // The canvas's lines put colour and style after " |". A line without the bar makes find return
  // npos, and substr then keeps it whole.
  for (const std::string& Line : Calls)
    Out.push_back(Line.substr(0, Line.find(" |")));
  return Out;
}

class GUIListDrawingTest : public FGUITest {
public:
  void SetUp() override {
    FGUITest::SetUp();
    Recorder = RecordingCanvas();
    GGameEngineLog.clear();
    // With the scales at 1 the expected coordinates below are plain pixels.
    Controller->ResScale = Controller->ResScaleX = Controller->ResScaleY = 1.f;
    // The texture's name ends up in the recorded calls, so "DrawTile White" picks out the
    // selection tiles and "DrawTile Back" the backgrounds.
    Controller->WhiteTile = NewTexture(32, 32, "White");
    Style = (UGUIStyles*)Make(UGUIStyles::StaticClass(), "Style");
    Style->Controller = Controller;
    Style->TextScaleX = Style->TextScaleY = 1.f;
    UGUIFont* Font = (UGUIFont*)Make(UTestNativeFont::StaticClass(), "ListFont");
    Font->FontArrayNames.AddItem(PageFont("Face")->GetPathName());
    Font->FontScaleX = Font->FontScaleY = 2.f;
    // Each state gets the same font and background, so changing MenuState in a test alters only
    // the list's own choices. A test that wants a state without a font removes it itself.
    for (INT State = 0; State < GUI_MENU_STATES; State++) {
      Style->Fonts[State] = Font;
      Style->StateImages[State].Image = NewTexture(8, 8, "Back");
      Style->StateImages[State].Color = FColor(1, 2, 3, 255);
      Style->RenderStyles[State] = 1;
    }
  }
  // A list of Class at (100, 100), 200 x 200, accepting input, with Count items.
  template <class T>
  T* MakeList(INT Count) {
    // Values above 1 are absolute, so the box runs from 100 to 300 both ways.
    T* List = (T*)MakeComponent(T::StaticClass(), nullptr, 100.f, 100.f, 200.f, 200.f, "List");
    List->ComponentFlags |= UGUIComponent::bAcceptsInput;
    List->Style = Style;
    List->NumItems = Count;
    List->CurrentItem = -1;
    List->SelectionColor = FColor(9, 8, 7, 255);
    // Draw works from the stored bounds. A test that changes the layout afterwards has to call
    // this again, as the circular one does for its width of 320.
    List->UpdateBounds();
    return List;
  }
  // The old position becomes the last one, so each call is one step of the mouse. Calling it twice
  // with the same point makes the pointer stand still.
  void PointAt(FLOAT X, FLOAT Y) {
    Controller->LastMouseX = Controller->MouseX;
    Controller->LastMouseY = Controller->MouseY;
    Controller->MouseX = X;
    Controller->MouseY = Y;
  }
  // Everything one Draw recorded: canvas calls first, then the list's own.
  Lines Draw(UGUIComponent* List) {
    // The two logs are cleared first, so the result covers this one draw. They are joined rather
    // than interleaved: order holds within the canvas calls and within the list's own calls, not
    // between them. GGameEngineLog is left alone, which lets rumbles add up over several draws.
    Calls.clear();
    GGUIEvents.clear();
    List->Draw(Recorder);
    Lines Out = Calls;
    Out.insert(Out.end(), GGUIEvents.begin(), GGUIEvents.end());
    return Out;
  }
  // A running total since GGameEngineLog was last cleared, not the count of a single draw.
  INT Rumbles() const {
    INT N = 0;
    for (const std::string& Line : GGameEngineLog)
      N += Line == "PlayFeedbackEffect UIFeedback";
    return N;
  }
  UTestRecordingCanvas* Recorder = nullptr;
  UGUIStyles* Style = nullptr;
};

TEST_F(GUIListDrawingTest, VerticalPreDrawMeasuresTheSlotsFromTheFont) {
  UTestVertList* List = MakeList<UTestVertList>(3);
  List->PreDraw(Recorder);
  EXPECT_EQ(List->SlotHeight, 20) << "the glyphs' 10 pixels at the font's scale 2";
  // The box's 200 pixels divided by the slot's 20.
  EXPECT_EQ(List->VisibleCount, 10);
  // Without a font for the state the last measure stays.
  List->MenuState = MS_Hover;
  Style->Fonts[MS_Hover] = nullptr;
  List->SlotHeight = 7;
  // A fresh count for a height of 7 would be 28, so the 10 expected below shows that neither value
  // was measured again.
  List->PreDraw(Recorder);
  EXPECT_EQ(List->SlotHeight, 7);
  EXPECT_EQ(List->VisibleCount, 10);
}

TEST_F(GUIListDrawingTest, ThePointerSelectsAndRumblesOnlyOntoAnotherItem) {
  APlayerController* Player = MakePlayer();
  Player->MenuFlags |= APlayerController::bMenuRumble;
  UTestVertList* List = MakeList<UTestVertList>(10);
  List->ListFlags |= UGUIListBase::bTrackHover;
  // The item is FirstVisible plus the whole slots above the pointer: at y 161 that is 61 / 20 = 3,
  // so 5 + 3 = 8. At 201 it is 5 + 5 = 10, one past the last item: the selection goes there
  // without a rumble, and coming back to 9 rumbles again.
  List->FirstVisible = 5;
  List->SlotHeight = 20;
  List->VisibleCount = 10;
  GGameEngineLog.clear();
  struct Step {
    FLOAT Y;
    INT Item;
    INT Rumbles;
  };
  for (const Step& S : {Step{161.f, 8, 1}, Step{165.f, 8, 1}, Step{181.f, 9, 2}, Step{201.f, 10, 2},
                        Step{199.f, 9, 3}}) {
    PointAt(150.f, S.Y);
    const Lines Seen = Draw(List);
    EXPECT_EQ(List->CurrentItem, S.Item) << S.Y;
    EXPECT_EQ(Rumbles(), S.Rumbles) << S.Y;
    INT Selected = 0;
    // The state is the last character of a DrawItem line. Comparing one character is enough only
    // while the states are single digits.
    for (const std::string& Line : Seen)
      Selected += Line.rfind("DrawItem", 0) == 0 && Line.back() == '0' + MS_Pressed;
    EXPECT_EQ(Selected, S.Item < 10 ? 1 : 0) << "past the end no item shows as selected";
  }
  // The pointer standing still leaves the selection alone.
  List->CurrentItem = 2;
  // The loop ended at this same point, so last and current position now agree and the draw sees no
  // movement.
  PointAt(150.f, 199.f);
  Draw(List);
  EXPECT_EQ(List->CurrentItem, 2);
  // Without the player's flag the selection moves silently.
  Player->MenuFlags = 0;
  // 21 / 20 = 1 slot down, so item 5 + 1 = 6. The total of 3 rumbles carries over from the loop.
  PointAt(150.f, 121.f);
  Draw(List);
  EXPECT_EQ(List->CurrentItem, 6);
  EXPECT_EQ(Rumbles(), 3);
}

TEST_F(GUIListDrawingTest, VerticalItemStatesAndTheSelectionBehind) {
  UTestVertList* List = MakeList<UTestVertList>(2);
  List->SlotHeight = 20;
  List->VisibleCount = 3;
  List->CurrentItem = 1;
  struct Case {
    BYTE ListState;
    INT Selection;  // selection tiles drawn
    INT Other;      // the unselected item's state
  };
  // The selected item is drawn pressed in each case, even where no selection tile lies behind it.
  // The other item takes the list's state, except that a pressed list draws it as focused.
  for (const Case& Test : {Case{MS_Normal, 0, MS_Normal}, Case{MS_Hover, 0, MS_Hover}, Case{MS_Focused, 1, MS_Focused},
                           Case{MS_Pressed, 1, MS_Focused}}) {
    List->MenuState = Test.ListState;
    const Lines Seen = Draw(List);
    EXPECT_EQ((INT)CallsStartingWith("DrawTile White").size(), Test.Selection) << (INT)Test.ListState;
    // The list's own calls come last in the result, and of the three slots only two have an item,
    // so the last two lines are the items.
    const Lines Items(Seen.end() - 2, Seen.end());
    EXPECT_EQ(Items, (Lines{DrawnItem("DrawItem", 0, 100, 100, 200, 20, Test.Other),
                            DrawnItem("DrawItem", 1, 100, 120, 200, 20, MS_Pressed)}))
        << (INT)Test.ListState;
    // DrawItem sees an item's state through the list's MenuState, which changes from item to item
    // during the loop. Left unrestored, the last item's state would become the list's own.
    EXPECT_EQ(List->MenuState, Test.ListState) << "restored";
  }
  List->MenuState = MS_Focused;
  const Lines Seen = Draw(List);
  // Item 1 lies one slot down, at 100 + 20, and the whole 32 x 32 texture is the source.
  EXPECT_EQ(Shapes(CallsStartingWith("DrawTile White")), Lines{"DrawTile White 100 120 200 20 0 0 32 32"});
  // An image is stretched under the selection colour.
  List->SelectionImage = NewTexture(16, 16, "Sel");
  Draw(List);
  const Lines Stretched = CallsStartingWith("DrawTileStretchedClip Sel");
  ASSERT_EQ(Stretched.size(), 1u);
  // rfind with position 0 tests for a prefix, which leaves the render style after the colour open.
  // 9 8 7 255 is the SelectionColor from MakeList.
  EXPECT_EQ(Stretched[0].rfind("DrawTileStretchedClip Sel 100 120 200 20 0 0 16 16 | 9 8 7 255 ", 0), 0u)
      << "under the selection colour: " << Stretched[0];
}

TEST_F(GUIListDrawingTest, DelegatesDrawInsteadAndTheEmptyListDrawsOnce) {
  UTestVertList* List = MakeList<UTestVertList>(0);
  List->SlotHeight = 20;
  List->VisibleCount = 3;
  EXPECT_EQ(Draw(List), Lines{}) << "empty, not drawn when empty";
  List->ListFlags |= UGUIListBase::bDrawWhenEmpty;
  List->OnDrawItem = FScriptDelegate{List, GUI_OnDrawItem};
  Lines Seen = Draw(List);
  ASSERT_EQ(Seen.size(), 2u);
  EXPECT_EQ(Seen[0].rfind("DrawTile Back 100 100 ", 0), 0u) << Seen[0];
  // Item -1 stands for the list as a whole, so the rectangle is the full 200 x 200 box and the
  // selected flag is 0.
  EXPECT_EQ(Seen[1], DrawnItem("OnDrawItem", -1, 100, 100, 200, 200, 0));
  List->ListFlags |= UGUIListBase::bNoBackground;
  EXPECT_EQ(Draw(List), Lines{DrawnItem("OnDrawItem", -1, 100, 100, 200, 200, 0)});
  // With items the delegate draws each one and the list draws neither items
  // nor the selection; the post delegate follows each.
  List->NumItems = 2;
  List->CurrentItem = 1;
  List->MenuState = MS_Focused;
  List->OnPostDrawItem = FScriptDelegate{List, GUI_OnPostDrawItem};
  // The whole-list call comes first here too, followed by each item's pair. Canvas calls would
  // stand at the front of the result, so this equality also rules out a selection tile for the
  // focused list.
  EXPECT_EQ(Draw(List), (Lines{DrawnItem("OnDrawItem", -1, 100, 100, 200, 200, 0),
                               DrawnItem("OnDrawItem", 0, 100, 100, 200, 20, 0),
                               DrawnItem("OnPostDrawItem", 0, 100, 100, 200, 20, 0),
                               DrawnItem("OnDrawItem", 1, 100, 120, 200, 20, 1),
                               DrawnItem("OnPostDrawItem", 1, 100, 120, 200, 20, 1)}));
}

TEST_F(GUIListDrawingTest, ASlotOfNoSizeShowsAndSelectsNothing) {
  MakePlayer()->MenuFlags |= APlayerController::bMenuRumble;
  UTestVertList* List = MakeList<UTestVertList>(3);
  List->ListFlags |= UGUIListBase::bTrackHover;
  List->CurrentItem = 1;
  List->SlotHeight = 0;
  List->VisibleCount = 0;
  // The point lies inside the list, so it is the empty slots, not a miss, that keep item 1
  // selected and the rumble silent.
  PointAt(150.f, 150.f);
  Draw(List);
  EXPECT_EQ(List->CurrentItem, 1);
  EXPECT_EQ(Rumbles(), 0);
  UTestHorzList* Row = MakeList<UTestHorzList>(3);
  Row->ListFlags |= UGUIListBase::bTrackHover;
  Row->SlotWidth = 0;
  const Lines Seen = Draw(Row);
  EXPECT_EQ(Row->VisibleCount, 0);
  EXPECT_EQ(Seen.size(), 1u) << "the background alone";
}

TEST_F(GUIListDrawingTest, HorizontalRowHighlightsTheItemUnderThePointer) {
  UTestHorzList* Row = MakeList<UTestHorzList>(0);
  Row->SlotWidth = 50;
  EXPECT_EQ(Draw(Row), Lines{}) << "no draw-when-empty for a row";
  Row->NumItems = 3;
  Row->FirstVisible = 1;
  Row->CurrentItem = 2;
  Row->MenuState = MS_Focused;
  Lines Seen = Draw(Row);
  // 200 / 50 slots fit, but from item 1 on only items 1 and 2 exist, so two are drawn. Item 2 sits
  // in the second slot, at x 150.
  EXPECT_EQ(Row->VisibleCount, 4);
  EXPECT_EQ(Shapes(CallsStartingWith("DrawTile White")), Lines{"DrawTile White 150 100 50 200 0 0 32 32"});
  // A row marks its selected item with the hover state, where the vertical list uses pressed.
  EXPECT_EQ(Lines(Seen.end() - 2, Seen.end()), (Lines{DrawnItem("DrawItem", 1, 100, 100, 50, 200, MS_Focused),
                                                      DrawnItem("DrawItem", 2, 150, 100, 50, 200, MS_Hover)}));
  // The pointer highlights without moving CurrentItem, whether it moved or not.
  Row->ListFlags |= UGUIListBase::bTrackHover;
  Row->MenuState = MS_Normal;
  // Current and last position are set alike, so nothing moved. x 120 falls in the first slot,
  // which shows item 1.
  Controller->MouseX = Controller->LastMouseX = 120.f;
  Controller->MouseY = Controller->LastMouseY = 150.f;
  Seen = Draw(Row);
  EXPECT_EQ(CallsStartingWith("DrawTile White"), Lines{}) << "only a focused row draws the selection";
  EXPECT_EQ(Lines(Seen.end() - 2, Seen.end()), (Lines{DrawnItem("DrawItem", 1, 100, 100, 50, 200, MS_Hover),
                                                      DrawnItem("DrawItem", 2, 150, 100, 50, 200, MS_Normal)}));
  EXPECT_EQ(Row->CurrentItem, 2);
}

// The hover's hit test raises OnHitTest, script that may clear the list's
// controller: the pointer is read from the controller the draw began with.
TEST_F(GUIListDrawingTest, AHitTestThatClearsTheControllerLeavesTheDrawWhole) {
  UGUIListBase* Clearing = nullptr;
  // The hook holds Clearing by reference, so it can be set up before the lists exist and be aimed
  // at a different one in each pass.
  GGUIHook = [&](UObject*, FName Event, void*) {
    if (Event == GUI_OnHitTest && Clearing)
      Clearing->Controller = nullptr;
  };
  UTestVertList* List = MakeList<UTestVertList>(10);
  UTestHorzList* Row = MakeList<UTestHorzList>(3);
  UTestCircularList* Ring = MakeList<UTestCircularList>(3);
  List->SlotHeight = 20;
  List->VisibleCount = 10;
  Row->SlotWidth = Ring->SlotWidth = 50;
  for (UGUIListBase* Each : {(UGUIListBase*)List, (UGUIListBase*)Row, (UGUIListBase*)Ring}) {
    SCOPED_TRACE(Each->GetClass()->GetName());
    Each->ListFlags |= UGUIListBase::bTrackHover;
    Each->OnHitTest = FScriptDelegate{Each, GUI_OnHitTest};
    Clearing = Each;
    // For the vertical list this is slot 25 / 20 = 1, the item checked at the end.
    PointAt(160.f, 125.f);
    const Lines Seen = Draw(Each);
    // The cleared controller proves that the hit test really ran during the draw.
    EXPECT_EQ(Each->Controller, nullptr);
    EXPECT_FALSE(Seen.empty());
  }
  EXPECT_EQ(List->CurrentItem, 1) << "the item under the pointer";
}

TEST_F(GUIListDrawingTest, CircularRowWrapsCentresAndSpreads) {
  struct Case {
    INT Fixed;
    DWORD Flags;
    std::vector<INT> Xs;
  };
  // Six slots of 50 leave 20 of the 320 pixels. Centring starts half of that in, at 110; spreading
  // adds 20 / 6 = 3 to each step, giving 53; both together do both. Eight fixed slots need 400:
  // centring then stays at 100 instead of starting left of the list, and spreading shrinks the
  // step to 320 / 8 = 40.
  const DWORD Centre = UGUICircularList::bCentreItems, Spread = UGUICircularList::bSpreadItems;
  // A list 320 wide (100 to 420) with 50-pixel slots.
  for (const Case& Test : {Case{0, 0, {100, 150, 200, 250, 300, 350}}, Case{0, Centre, {110, 160, 210, 260, 310, 360}},
                           Case{0, Spread, {100, 153, 206, 259, 312, 365}},
                           Case{0, Centre | Spread, {110, 163, 216, 269, 322, 375}},
                           Case{8, Centre, {100, 150, 200, 250, 300, 350, 400, 450}},
                           Case{8, Spread, {100, 140, 180, 220, 260, 300, 340, 380}}}) {
    UTestCircularList* Ring = MakeList<UTestCircularList>(3);
    Ring->LayoutWidth = 320.f;
    Ring->UpdateBounds();
    Ring->SlotWidth = 50;
    Ring->FixedCount = Test.Fixed;
    Ring->CircularFlags = Test.Flags;
    Draw(Ring);
    std::vector<INT> Xs;
    // "DrawItem " is nine characters, so the search from there finds the space after the item
    // number, and x follows it.
    for (const std::string& Line : GGUIEvents)
      Xs.push_back(std::stoi(Line.substr(Line.find(' ', 9) + 1)));
    EXPECT_EQ(Xs, Test.Xs) << Test.Fixed << " " << Test.Flags;
  }
  UTestCircularList* Ring = MakeList<UTestCircularList>(3);
  Ring->FirstVisible = 2;
  Ring->FixedCount = 5;
  Ring->SlotWidth = 40;
  Ring->ListFlags |= UGUIListBase::bTrackHover;
  std::vector<INT> Items;
  Controller->MouseX = 125.f;  // the pointer over slot 0: item 2
  Controller->MouseY = 150.f;
  Draw(Ring);
  INT Highlighted = 0;
  for (const std::string& Line : GGUIEvents) {
    Items.push_back(std::stoi(Line.substr(9)));
    Highlighted += Line.back() == '0' + MS_Hover;
  }
  // Slots count on from 2 and wrap at three items: 2, 3, 4, 5, 6 become 2, 0, 1, 2, 0.
  EXPECT_EQ(Items, (std::vector<INT>{2, 0, 1, 2, 0}));
  EXPECT_EQ(Highlighted, 2) << "item 2 in both slots that show it";
  Controller->MouseX = 165.f;  // slot 1 shows item 0 wrapped; the pointer's item is 3
  Draw(Ring);
  for (const std::string& Line : GGUIEvents)
    EXPECT_NE(Line.back(), '0' + MS_Hover) << Line;
  // No slots (no width and no fixed count) with spreading: the background
  // alone; no items: nothing at all.
  Ring->FixedCount = 0;
  Ring->SlotWidth = 0;
  Ring->CircularFlags = UGUICircularList::bSpreadItems;
  // Spreading shares the leftover width among the slots, a division that must not be reached with
  // a count of zero.
  EXPECT_EQ(Draw(Ring).size(), 1u);
  Ring->NumItems = 0;
  EXPECT_EQ(Draw(Ring), Lines{});
}

// The first item, the counts and the slot sizes are script values: the items
// are counted without wrapping round, a row's wrap-round never traps on the
// modulo, and no row visits more slots than the canvas has pixels along it
// (a count of two thousand million drew for minutes).
TEST_F(GUIListDrawingTest, CountsAtTheEndsOfTheIntegersDrawSoundly) {
  auto Drawn = [&](UGUIComponent* List) {
    Draw(List);
    INT N = 0;
    for (const std::string& Line : GGUIEvents)
      N += Line.rfind("DrawItem ", 0) == 0;
    return N;
  };
  UTestVertList* Column = MakeList<UTestVertList>(0x7FFFFFFF);
  Column->SlotHeight = 20;
  // Adding the ten slots to this first item would pass the largest integer. Only 0x7FFFFFFD and
  // 0x7FFFFFFE lie below the item count.
  Column->FirstVisible = 0x7FFFFFFD;
  Column->VisibleCount = 10;
  EXPECT_EQ(Drawn(Column), 2) << "the two last items";
  Column->FirstVisible = 0;
  Column->VisibleCount = 2000000000;
  // The limit counts slots, not what fits: at 20 pixels each, 480 slots reach far below the
  // canvas.
  EXPECT_EQ(Drawn(Column), 480) << "no more slots than the canvas is high";

  UTestHorzList* Row = MakeList<UTestHorzList>(0x7FFFFFFF);
  Row->SlotWidth = 1;
  // The last valid item. The row has 200 one-pixel slots, so counting on from here would overflow
  // as well.
  Row->FirstVisible = 0x7FFFFFFE;
  EXPECT_EQ(Drawn(Row), 1);

  UTestCircularList* Ring = MakeList<UTestCircularList>(-1);
  // The smallest integer modulo -1 is undefined in C++, because the quotient does not fit; this
  // pair of values hits exactly that case.
  Ring->FirstVisible = -0x7FFFFFFF - 1;
  Ring->FixedCount = 3;
  Ring->SlotWidth = 50;
  EXPECT_EQ(Drawn(Ring), 3) << "a count of -1 wraps to item 0";
  Ring->NumItems = 3;
  Ring->FirstVisible = 0x7FFFFFFF;
  // Two thousand million slots of a million pixels come to 2e15, far past 32 bits, and centring
  // and spreading both depend on the total width.
  Ring->FixedCount = 2000000000;
  Ring->SlotWidth = 1000000;
  Ring->CircularFlags = UGUICircularList::bCentreItems | UGUICircularList::bSpreadItems;
  EXPECT_EQ(Drawn(Ring), 640) << "no more slots than the canvas is wide";
}

}  // namespace
