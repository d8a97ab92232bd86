// The multi-column list's sort keys and slots, its header's clicks, drags,
// pointer shape and cells, and the list box that lays the header above.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Core/Object/Class.h"
#include "Engine/Canvas/Font.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/Texture.h"
#include "GUI/GUINames.h"
#include "GUI/GUIStyles.h"
#include "GUI/GUIWidgets.h"
#include "Tests/GUI/GUITestFixture.h"
#include "Tests/Support/Engine/GameEngineTestDoubles.h"

// The sort strings of the items, by item (kept outside the list, whose
// memory the object system frees without running member destructors).
std::vector<std::string> GSortStrings;
// The lengths of SortSlots and SlotOfItem at each GetSortString.
std::vector<std::pair<INT, INT>> GArraysSeen;

// Answers GetSortString from GSortStrings and records its other events
// ("OnSortChanged", "OnColumnSized <column>", "InitializeColumns").
class UTestColumnList : public UGUIMultiColumnList {
  DECLARE_CLASS(UTestColumnList, UGUIMultiColumnList, 0, "GUITest")

public:
  virtual ~UTestColumnList() { ConditionalDestroy(); }
  // Intercepts the list's script events by name. The hook runs before the event is answered, so a
  // test can change state first. Nothing is passed on to the base class, so an event not named
  // here is dropped without a record.
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override {
    if (!Function)
      return;
    const FName Name = Function->GetFName();
    if (GGUIHook)
      GGUIHook(this, Name, Parms);
    if (Name == GUI_GetSortString) {
      // Mirrors the parameter block of the event: the item first, then the returned string. The
      // order and types must match what the caller lays out, because Parms is cast to it
      // unchecked.
      struct FParms {
        INT Item;
        FString ReturnValue;
      }* P = (FParms*)Parms;
      // at() throws for an item without a string, so a test has to push an item's string before
      // the list can ask for it.
      P->ReturnValue = GSortStrings.at(P->Item).c_str();
      GArraysSeen.emplace_back(SortSlots.Num(), SlotOfItem.Num());
    } else if (Name == GUI_OnColumnSized) {
      GGUIEvents.push_back("OnColumnSized " + std::to_string(*(INT*)Parms));
    } else if (Name == GUI_OnSortChanged || Name == GUI_InitializeColumns) {
      GGUIEvents.push_back(*Name);
    }
  }
};
IMPLEMENT_CLASS(UTestColumnList)

// Children whose SetVisibility shows or hides them ("<name> SetVisibility 1").
#define SHOW_HIDE(Name, Base)                                                                                \
  class Name : public Base {                                                                                 \
    DECLARE_CLASS(Name, Base, 0, "GUITest")                                                                 \
                                                                                                             \
  public:                                                                                                    \
    virtual ~Name() { ConditionalDestroy(); }                                                                \
    void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override {                  \
      if (!Function || Function->GetFName() != GUI_SetVisibility)                                            \
        return;                                                                                              \
      if (GGUIHook)                                                                                          \
        GGUIHook(this, GUI_SetVisibility, Parms);                                                            \
      const UBOOL bShow = ((UGUIComponent_eventSetVisibility_Parms*)Parms)->bIsVisible != 0;                 \
      GGUIEvents.push_back(std::string(GetName()) + " SetVisibility " + (bShow ? "1" : "0"));                \
      ComponentFlags = bShow ? (ComponentFlags | bVisible) : (ComponentFlags & ~bVisible);                   \
    }                                                                                                        \
  };                                                                                                         \
  IMPLEMENT_CLASS(Name)
SHOW_HIDE(UTestColumnHeader, UGUIMultiColumnListHeader)
SHOW_HIDE(UTestColumnBar, UGUIComponent)

namespace {

using Lines = std::vector<std::string>;

class GUIMultiColumnListTest : public FGUITest {
public:
  // The globals outlive each test, so they are emptied before the list can ask for strings.
  // SortedColumn 0 turns sorting on; with -1 the list counts as unsorted and SortList moves
  // nothing.
  void SetUp() override {
    FGUITest::SetUp();
    GSortStrings.clear();
    GArraysSeen.clear();
    List = (UTestColumnList*)MakeComponent(UTestColumnList::StaticClass(), nullptr, 0, 0, 1, 1, "Columns");
    List->SortedColumn = 0;
  }
  // The string goes in before AddedItem, which asks for the new item's sort string while it runs.
  // Item numbers and positions in GSortStrings therefore agree as long as items are added through
  // here.
  void Add(std::initializer_list<const char*> Strings) {
    for (const char* S : Strings) {
      GSortStrings.push_back(S);
      List->AddedItem();
    }
  }
  // Reads the item held by each slot, from the first slot to the last. SlotOfItem is the inverse:
  // an order of {1, 0, 2} means that SlotOfItem(1) is 0.
  std::vector<INT> Order() const {
    std::vector<INT> Out;
    for (INT j = 0; j < List->SortSlots.Num(); j++)
      Out.push_back(List->SortSlots(j).ItemIndex);
    return Out;
  }
  Lines Keys() const {
    Lines Out;
    for (INT j = 0; j < List->SortSlots.Num(); j++)
      Out.push_back(*List->SortSlots(j).SortKey);
    return Out;
  }
  UTestColumnList* List = nullptr;
};

// Each key is the item's string followed by its item number, which settles ties: "b" of item 0
// gives "b0" and "b" of item 2 gives "b2". Ascending order is a1, b0, b2, so items 1, 0, 2;
// descending is the exact reverse, 2, 0, 1.
TEST_F(GUIMultiColumnListTest, KeysAndTheSortBothWays) {
  Add({"b", "a", "b"});
  EXPECT_EQ(Keys(), (Lines{"b0", "a1", "b2"}));
  EXPECT_EQ(List->NumItems, 3);
  List->SortList();
  EXPECT_EQ(Order(), (std::vector<INT>{1, 0, 2}));
  EXPECT_EQ(MLSortOrder, 1);
  EXPECT_EQ(List->SlotOfItem(1), 0);
  EXPECT_EQ(List->SlotOfItem(0), 1);
  List->MultiColumnFlags |= UGUIMultiColumnList::bDescending;
  List->SortList();
  EXPECT_EQ(Order(), (std::vector<INT>{2, 0, 1}));
  EXPECT_EQ(MLSortOrder, -1);
  EXPECT_EQ(List->SlotOfItem(2), 0);
  // A changed string refreshes the key in place; items outside are ignored.
  GSortStrings[1] = "c";
  // After the descending sort item 1 sits in the last slot, so its new key c1 appears there and no
  // slot moves. With three items, 7 and -1 are the numbers out of range.
  List->UpdatedItem(1);
  List->UpdatedItem(7);
  List->UpdatedItem(-1);
  EXPECT_EQ(Keys(), (Lines{"b2", "b0", "c1"}));
  // Afterwards the slots stand in item order with their current keys. Sorted ascending they would
  // read b0, b2, c1, so the expected b0, c1, b2 shows that no key order has been applied yet.
  List->ChangeSortOrder();
  EXPECT_EQ(Keys(), (Lines{"b0", "c1", "b2"}));
  EXPECT_EQ(Order(), (std::vector<INT>{0, 1, 2}));
  // Unsorted, nothing moves.
  List->SortedColumn = -1;
  // The keys b0, c1, b2 are in order in neither direction, so a sort that ran by mistake would
  // show: ascending would give items 0, 2, 1 and descending 1, 2, 0.
  List->SortList();
  EXPECT_EQ(Order(), (std::vector<INT>{0, 1, 2}));
}

// The new item's slot is in the arrays when script is asked for its sort
// string.
TEST_F(GUIMultiColumnListTest, AnAddedItemsSlotExistsWhenItsSortStringIsAsked) {
  Add({"x", "y"});
  // Each pair already counts the item being added. Asking before the slots were made would record
  // {0, 0} and {1, 1} instead.
  EXPECT_EQ(GArraysSeen, (std::vector<std::pair<INT, INT>>{{1, 1}, {2, 2}}));
  EXPECT_EQ(Keys(), (Lines{"x0", "y1"}));
  EXPECT_EQ(List->SlotOfItem(1), 1);
  EXPECT_EQ(List->NumItems, 2);
}

// Thirteen items are needed to reach a two-digit item number. Item 5 has key "ab5" and item 12 has
// "ab112"; they first differ at the third character, where 1 comes before 5, so item 12 leads
// although "ab" alone sorts before "ab1". The other keys start with z and follow.
TEST_F(GUIMultiColumnListTest, NoSeparatorInTheKeys) {
  for (INT i = 0; i < 13; i++)
    Add({i == 5 ? "ab" : i == 12 ? "ab1" : "z"});
  List->SortList();
  EXPECT_EQ(Order()[0], 12) << "ab112 before ab5";
  EXPECT_EQ(Order()[1], 5);
}

// A header at (100, 50), 300 x 20, over columns 100, 100 and 10 wide; the
// controller's click sounds 3 and 4 heard through the engine's audio.
class GUIColumnHeaderTest : public GUIMultiColumnListTest {
public:
  // Builds the chain from player to level to engine to audio device, through which click sounds
  // reach the log. The columns start at the header's left side, 100, so their right edges lie at
  // 200, 300 and 310, and the rest of the header up to 400 belongs to no column.
  void SetUp() override {
    GUIMultiColumnListTest::SetUp();
    APlayerController* Player = MakePlayer();
    Player->XLevel = (ULevel*)Make(ULevel::StaticClass());
    Player->XLevel->Engine = (UEngine*)Make(UTestGameEngine::StaticClass());
    Player->XLevel->Engine->AudioDevice = (UTestRecordingAudio*)Make(UTestRecordingAudio::StaticClass());
    // The array counts from 0, so click sound 3 is stored at index 2 and sound 4 at index 3.
    Controller->ClickSounds[2] = (USound*)Make(UTestSound::StaticClass(), "Click3");
    Controller->ClickSounds[3] = (USound*)Make(UTestSound::StaticClass(), "Click4");
    Header = (UGUIMultiColumnListHeader*)MakeComponent(UGUIMultiColumnListHeader::StaticClass(), nullptr, 100, 50,
                                                        300, 20, "Header");
    Header->ComponentFlags |= UGUIComponent::bAcceptsInput;
    // Links the header to the list whose column sizes, sorted column and flags its mouse handlers
    // use.
    Header->OwnerList = List;
    Header->UpdateBounds();
    for (FLOAT W : {100.f, 100.f, 10.f})
      List->ColumnSizes.AddItem(W);
  }
  // Presses at X; returns the sort events and sounds that followed.
  Lines Click(FLOAT X) {
    // Y 60 lies inside the header's 50 to 70, so only X decides what is hit. Both logs are cleared
    // first, so the result covers this press alone. Sort events are listed before sounds whatever
    // their real order, since the two come from separate logs.
    Controller->MouseX = X;
    Controller->MouseY = 60.f;
    GGUIEvents.clear();
    GGameEngineLog.clear();
    EXPECT_TRUE(Header->MousePressed(0));
    Lines Out;
    for (const std::string& E : GGUIEvents)
      if (E == "OnSortChanged")
        Out.push_back(E);
    for (const std::string& L : GGameEngineLog)
      for (const char* Sound : {"Click3", "Click4"})
        if (L.find(Sound) != std::string::npos)
          Out.push_back(Sound);
    return Out;
  }
  UGUIMultiColumnListHeader* Header = nullptr;
};

// X 250 falls in column 1, which spans 200 to 300. The list starts sorted on column 0, so the
// first click selects column 1 ascending with Click3; further clicks on the same column flip the
// direction, with Click4 for descending.
TEST_F(GUIColumnHeaderTest, ClicksOnHeadingsChangeTheSort) {
  EXPECT_EQ(Click(250.f), (Lines{"OnSortChanged", "Click3"}));
  EXPECT_EQ(List->SortedColumn, 1);
  EXPECT_EQ(Header->PressedColumn, 1);
  EXPECT_EQ(Click(250.f), (Lines{"OnSortChanged", "Click4"})) << "now descending";
  EXPECT_TRUE(List->MultiColumnFlags & UGUIMultiColumnList::bDescending);
  EXPECT_EQ(Click(250.f), (Lines{"OnSortChanged", "Click3"})) << "ascending again";
  // Near an edge, or on a column 10 wide, no heading is clicked.
  for (FLOAT X : {104.f, 196.f, 203.f, 305.f}) {
    // 104 and 196 are 4 units from an edge and 203 is 3 units from one, while 305 is the middle of
    // the narrow column and only 5 from both its edges. The press is still taken, but
    // PressedColumn becomes -1 and the sort stays.
    EXPECT_EQ(Click(X), Lines{}) << X;
    EXPECT_EQ(Header->PressedColumn, -1) << X;
  }
  EXPECT_EQ(List->SortedColumn, 1);
  // A repeated press does nothing more.
  Header->PressedColumn = 7;
  // PressedColumn holds 7, which no column here has, so any write by the repeated press would
  // show.
  EXPECT_TRUE(Header->MousePressed(1));
  EXPECT_EQ(Header->PressedColumn, 7);
  // Never sorted: the click only tells script.
  List->SortedColumn = -1;
  // The event is sent without a sound, and SortedColumn stays -1: a click does not start sorting
  // on a list that has none.
  EXPECT_EQ(Click(150.f), Lines{"OnSortChanged"});
  EXPECT_EQ(List->SortedColumn, -1);
  // Off the header: no press.
  Controller->MouseY = 90.f;
  // Y 90 is below the header's bottom at 70, while X is still the 150 that hit a heading a moment
  // ago.
  EXPECT_FALSE(Header->MousePressed(0));
}

TEST_F(GUIColumnHeaderTest, EdgesDragAndShapeThePointer) {
  // 201 is one unit past the edge at 200, so the press takes hold of that edge instead of a
  // heading. The column dragged is the one to the left of the edge, column 0.
  Click(201.f);
  EXPECT_EQ(Header->DragColumn, 0);
  EXPECT_TRUE(Header->ComponentFlags & UGUIComponent::bMouseCapture);
  Header->MenuState = MS_Pressed;
  struct Step {
    FLOAT X;
    FLOAT Width;
  };
  // The width follows the pointer's distance from the column's left side at 100. 150 gives 50; 500
  // would give 400 but is held to 300, the header's width; 50 would give -50 and is held to 0.
  for (const Step& S : {Step{150.f, 50.f}, Step{500.f, 300.f}, Step{50.f, 0.f}}) {
    Controller->MouseX = S.X;
    GGUIEvents.clear();
    // The move reports false even while it resizes, and each one tells script once which column
    // changed.
    EXPECT_FALSE(Header->MouseMove(0, 0));
    EXPECT_FLOAT_EQ(List->ColumnSizes(0), S.Width) << S.X;
    EXPECT_EQ(GGUIEvents, Lines{"OnColumnSized 0"});
  }
  EXPECT_TRUE(Header->MouseReleased());
  // Release ends the drag at once, but the capture flag stays set until the next MouseMove outside
  // the pressed state.
  EXPECT_EQ(Header->DragColumn, -1);
  Header->MenuState = MS_Normal;
  Header->MouseMove(0, 0);
  EXPECT_FALSE(Header->ComponentFlags & UGUIComponent::bMouseCapture) << "cleared by the next move";
  // The drag left the column at width 0, so it is restored to put the edges back at 200, 300 and
  // 310. The pointer changes at 2 units from an edge on either side and no longer at 3. A press at
  // 203 therefore hits neither a heading nor a pointer-changing edge.
  List->ColumnSizes(0) = 100.f;
  for (const auto& [X, Cursor] : std::vector<std::pair<FLOAT, INT>>{{202.f, 5}, {198.f, 5}, {203.f, 0}, {150.f, 0}, {310.f, 5}}) {
    Controller->MouseX = X;
    EXPECT_FALSE(Header->MouseHover());
    EXPECT_EQ(Header->CursorIndex, Cursor) << X;
  }
}

TEST_F(GUIColumnHeaderTest, CellsCaptionsAndTheBarsColumn) {
  UTestRecordingCanvas* Recorder = RecordingCanvas();
  Controller->ResScale = Controller->ResScaleX = Controller->ResScaleY = 1.f;
  UGUIStyles* Style = (UGUIStyles*)Make(UGUIStyles::StaticClass(), "Style");
  Style->Controller = Controller;
  Style->TextScaleX = Style->TextScaleY = 1.f;
  UGUIFont* Font = (UGUIFont*)Make(UTestNativeFont::StaticClass(), "HeadFont");
  Font->FontArrayNames.AddItem(PageFont("Face")->GetPathName());
  Font->FontScaleX = Font->FontScaleY = 1.f;
  // Each state gets the same font, image and render style, so the calls counted below do not
  // depend on the state a cell is drawn in.
  for (INT State = 0; State < GUI_MENU_STATES; State++) {
    Style->Fonts[State] = Font;
    Style->StateImages[State].Image = NewTexture(8, 8, "Cell");
    Style->RenderStyles[State] = 1;
  }
  Header->Style = Style;
  Header->PreDraw(Recorder);
  EXPECT_FLOAT_EQ(Header->LayoutHeight, 12.f) << "1.2 x the height of A";
  Header->LayoutHeight = 20.f;
  List->Headings[0] = "Name";
  // The columns cover 210 of the header's 300 units. While the bar is visible the remaining 90 get
  // a cell of their own, the fourth; once its visible flag is cleared only the three columns are
  // drawn.
  List->ListScrollBar = MakeComponent(UGUIComponent::StaticClass(), nullptr, 0, 0, 1, 1);
  Calls.clear();
  Header->Draw(Recorder);
  EXPECT_EQ(CallsStartingWith("DrawTile Cell").size(), 4u) << "three cells and the rest of the row";
  EXPECT_EQ(CallsStartingWith("DrawTextJustified Name ").size(), 1u);
  List->ListScrollBar->ComponentFlags &= ~UGUIComponent::bVisible;
  Calls.clear();
  Header->Draw(Recorder);
  EXPECT_EQ(CallsStartingWith("DrawTile Cell").size(), 3u);
  // Columns past the eighth have cells but no caption.
  List->ColumnSizes.Empty();
  // Ten columns of 20 take 200 units, and the bar is still hidden, so ten cells are expected with
  // none for the rest. Headings has MaxColumns entries, so the guard keeps the loop from writing
  // past its end.
  for (INT i = 0; i < 10; i++) {
    List->ColumnSizes.AddItem(20.f);
    if (i < UGUIMultiColumnList::MaxColumns)
      List->Headings[i] = "H";
  }
  Calls.clear();
  Header->Draw(Recorder);
  EXPECT_EQ(CallsStartingWith("DrawTile Cell").size(), 10u);
  EXPECT_EQ(CallsStartingWith("DrawTextJustified H ").size(), 8u);
}

// A box at (100, 100), 300 x 100: a header 20 high above the list and bar.
class GUIColumnBoxTest : public GUIMultiColumnListTest {
public:
  // Five items with room for four make the scroll bar necessary in the first layout. The box
  // refers to the same list twice, as BoxList and as ColumnList, and both must be set.
  void SetUp() override {
    GUIMultiColumnListTest::SetUp();
    Box = (UGUIMultiColumnListBox*)MakeComponent(UGUIMultiColumnListBox::StaticClass(), nullptr, 100, 100, 300, 100,
                                                 "Box");
    Box->HeaderBar = (UGUIMultiColumnListHeader*)MakeComponent(UTestColumnHeader::StaticClass(), Box, 0, 0, 1, 20,
                                                                "Header");
    Box->BoxScrollBar = MakeComponent(UTestColumnBar::StaticClass(), Box, 0, 0, 20, 1, "Bar");
    List->OwnerComponent = Box;
    Box->InitializeControl(List);
    Box->BoxList = Box->ColumnList = List;
    List->VisibleCount = 4;
    List->NumItems = 5;
  }
  UGUIMultiColumnListBox* Box = nullptr;
};

// Formats the computed rectangle as left, top, width and height, not the layout values the test
// put in. %g prints whole numbers without decimals, so 100.0 compares as "100".
std::string ColumnRect(UGUIComponent* C) {
  char Out[64];
  snprintf(Out, sizeof(Out), "%g %g %g %g", (double)C->ActualLeft(), (double)C->ActualTop(), (double)C->ActualWidth(),
           (double)C->ActualHeight());
  return Out;
}

TEST_F(GUIColumnBoxTest, HeaderAboveListAndBar) {
  // The header takes 20 off the top, leaving 80 from 120 down. The bar takes 20 off the right, so
  // the list is 280 wide and the bar starts at 100 + 280 = 380.
  Box->PreDraw(Canvas);
  EXPECT_EQ(ColumnRect(Box->HeaderBar), "100 100 300 20");
  EXPECT_EQ(ColumnRect(List), "100 120 280 80");
  EXPECT_EQ(ColumnRect(Box->BoxScrollBar), "380 120 20 80");
  EXPECT_EQ(GGUIEvents.back(), "InitializeColumns") << "until the columns are ready";
  // Ready and no change of the bar: the columns stay.
  List->MultiColumnFlags |= UGUIMultiColumnList::bColumnsReady;
  GGUIEvents.clear();
  Box->PreDraw(Canvas);
  EXPECT_EQ(std::count(GGUIEvents.begin(), GGUIEvents.end(), "InitializeColumns"), 0);
  // The bar goes: set up again.
  List->NumItems = 4;
  GGUIEvents.clear();
  // Four items now fit the four visible rows, so the bar is hidden and the list widens from 280 to
  // 300. That change raises InitializeColumns although the ready flag is still set.
  Box->PreDraw(Canvas);
  EXPECT_EQ(GGUIEvents.back(), "InitializeColumns");
  EXPECT_EQ(ColumnRect(List), "100 120 300 80");
}

TEST_F(GUIColumnBoxTest, ABoxNoTallerThanItsHeaderHidesIt) {
  // Exactly the header's own height, the boundary case: no row would be left for the list below
  // it.
  Box->LayoutHeight = 20.f;
  Box->PreDraw(Canvas);
  EXPECT_NE(std::find(GGUIEvents.begin(), GGUIEvents.end(), "Header SetVisibility 0"), GGUIEvents.end());
  EXPECT_FALSE(Box->HeaderBar->ComponentFlags & UGUIComponent::bVisible);
}

// Script adds items one call at a time: a list whose slots fill an array
// takes no more (one warning) instead of stopping the program, and the item
// count holds to the integers.
TEST_F(GUIMultiColumnListTest, AddedItemStopsAtTheArraysLimit) {
  GSortStrings.push_back("a");
  // The count starts at the largest INT, where one more would overflow, so it has to stay put. The
  // arrays are still empty, and the only sort string is that of item 0: the new item's number has
  // to come from the slots and not from this count.
  List->NumItems = 0x7FFFFFFF;
  List->AddedItem();
  EXPECT_EQ(List->NumItems, 0x7FFFFFFF);
  EXPECT_EQ(List->SortSlots.Num(), 1);
  // One slot exists already, so Limit - 1 more fill the array exactly. Both arrays are filled
  // because an added item needs a place in each.
  List->SortSlots.AddZeroed(TArray<FMultiColumnSortData>::Limit - 1);
  List->SlotOfItem.AddZeroed(TArray<INT>::Limit - 1);
  List->NumItems = TArray<INT>::Limit;
  // Drops earlier warnings so that the count below belongs to the refused item alone.
  Warn.Lines.clear();
  List->AddedItem();
  EXPECT_EQ(List->SortSlots.Num(), TArray<FMultiColumnSortData>::Limit);
  EXPECT_EQ(List->NumItems, TArray<INT>::Limit);
  EXPECT_EQ(Warn.Lines.size(), 1u) << Warn.All();
}

// The box's parts are taken once: a SetVisibility whose script clears the
// box's references leaves the box laid out with the parts it began with,
// instead of calling through the cleared ones.
TEST_F(GUIColumnBoxTest, ASetVisibilityThatClearsTheBoxsPartsIsSound) {
  // The hook runs inside the SetVisibility event of the header or the bar, so the references
  // disappear in the middle of PreDraw.
  GGUIHook = [&](UObject*, FName Event, void*) {
    if (Event == GUI_SetVisibility) {
      Box->BoxList = nullptr;
      Box->BoxScrollBar = nullptr;
      Box->HeaderBar = nullptr;
      Box->ColumnList = nullptr;
    }
  };
  Box->PreDraw(Canvas);
  // The list has given up the bar's 20 units of width but not yet the header's 20 of height; a
  // completed layout would read "100 120 280 80".
  EXPECT_EQ(ColumnRect(List), "100 100 280 100") << "laid out by the box before the parts went";
  EXPECT_EQ(Box->BoxList, nullptr);
}

}  // namespace
