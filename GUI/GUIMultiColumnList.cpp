// The multi-column list's sort slots and keys, its header (headings, column
// resizing, sort clicks) and the list box that lays the header above the list.
#include "Core/Foundation/CharUtils.h"
#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/MathUtils.h"
#include "Core/Foundation/Sort.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Canvas/Canvas.h"
#include "Engine/Canvas/SaturatedMath.h"
#include "GUI/GUIController.h"
#include "GUI/GUINames.h"
#include "GUI/GUIStyles.h"
#include "GUI/GUIWidgets.h"

// Keeps a list's sort order as two arrays that invert each other: SortSlots gives the item shown
// in a slot, and SlotOfItem gives the slot of an item. Script supplies the sort strings,
// AddedItem, UpdatedItem and ChangeSortOrder store them as keys, and SortList orders the slots and
// rebuilds the inverse. The header draws the columns and turns mouse input into new widths or a
// new sort column, then tells script through events. The box places header, list and scroll bar
// before each draw. MLSortOrder is shared by all lists, so SortList sets it before sorting.
INT MLSortOrder = 1;

// UGUIMultiColumnList

FString UGUIMultiColumnList::SortKey(INT Item) {
  // No separator between the two parts: a sort string that begins another
  // can sort after it ("ab5" after "ab112"), as the stored orders expect.
  return eventGetSortString(Item) + appItoa(Item);
}

// Appends a slot at the end and points item and slot at each other, so a new item stays last until
// SortList runs. With three items present the new one gets index 3 in both arrays.
void UGUIMultiColumnList::AddedItem() {
  // Script calls it once an item: a list as long as an array holds takes no
  // more items (one warning) rather than stopping the program at the limit.
  if (SortSlots.Num() >= TArray<FMultiColumnSortData>::Limit || SlotOfItem.Num() >= TArray<INT>::Limit) {
    // Returning here leaves NumItems as it was, so the count does not grow for an item that has no
    // slot.
    GWarn->Logf(NAME_Warning, "%s: AddedItem: SortSlots is full at %d items; the item gets no slot", *GetFullName(),
                SortSlots.Num());
    return;
  }
  // The new item's slot exists before script is asked for its sort string,
  // so script sees the item in the arrays while it answers.
  const INT Item = SortSlots.AddZeroed();
  SlotOfItem.AddZeroed();
  FString Key = SortKey(Item);
  // Script may have changed the arrays while it answered.
  if (Item < SortSlots.Num()) {
    SortSlots(Item).SortKey = Key;
    SortSlots(Item).ItemIndex = Item;
  }
  // The two arrays are checked separately because script can resize one without the other.
  if (Item >= 0 && Item < SlotOfItem.Num())
    SlotOfItem(Item) = Item;
  NumItems = appSaturatedAdd(NumItems, 1);
}

// Refreshes the key in the slot where the item now stands, and does not move it: the order stays
// as it was until SortList runs. An item outside SlotOfItem, or one whose slot is out of range, is
// ignored.
void UGUIMultiColumnList::UpdatedItem(INT Item) {
  if (Item < 0 || Item >= SlotOfItem.Num() || SlotOfItem(Item) < 0 || SlotOfItem(Item) >= SortSlots.Num())
    return;
  FString Key = SortKey(Item);
  // Script may have changed the arrays while it answered.
  if (Item < SlotOfItem.Num() && SlotOfItem(Item) >= 0 && SlotOfItem(Item) < SortSlots.Num())
    SortSlots(SlotOfItem(Item)).SortKey = Key;
}

// Puts the slots back in item order and asks script for fresh keys, as needed when the sort column
// changes. SlotOfItem is not touched here; SortList rebuilds it, so the two belong together in
// that order.
void UGUIMultiColumnList::ChangeSortOrder() {
  for (INT j = 0; j < SortSlots.Num(); j++) {
    FString Key = SortKey(j);
    // SortKey runs script, which may have shortened the array since the loop test.
    if (j >= SortSlots.Num())
      break;
    SortSlots(j).ItemIndex = j;
    SortSlots(j).SortKey = Key;
  }
}

// Sorts the slots by key without regard to case, then rebuilds SlotOfItem. The item number is part
// of the key and is compared as text: items 2 and 10 with the same sort string "ab" have the keys
// "ab2" and "ab10", and item 10 comes first when ascending.
void UGUIMultiColumnList::SortList() {
  // -1 means that no column is sorted: the slots keep their present order.
  if (SortedColumn == -1)
    return;
  // The comparison captures nothing, so the direction reaches it through this global; -1 swaps the
  // sign of each result and so reverses the order.
  MLSortOrder = (MultiColumnFlags & bDescending) ? -1 : 1;
  if (SortSlots.Num() > 1)
    Sort(&SortSlots(0), SortSlots.Num(), ExchangeRecords<FMultiColumnSortData>,
         [](FMultiColumnSortData& A, FMultiColumnSortData& B) {
           return MLSortOrder * appStricmp(*A.SortKey, *B.SortKey);
         });
  // Inverts the sorted order. If the slots now hold items 2, 0, 1, then SlotOfItem becomes 1, 2,
  // 0.
  for (INT j = 0; j < SortSlots.Num(); j++) {
    const INT Item = SortSlots(j).ItemIndex;
    // ItemIndex is a script property, so it is checked before it is used as an index.
    if (Item >= 0 && Item < SlotOfItem.Num())
      SlotOfItem(Item) = j;
  }
}

// The parameter blocks of the script events. Their fields must agree in order and type with the
// SCRIPT_PARM and SCRIPT_RETURN entries of the event tables further down.
struct UGUIMultiColumnList_eventGetSortString_Parms {
  INT Item;
  FString ReturnValue;
};
struct UGUIMultiColumnList_eventOnColumnSized_Parms {
  INT Column;
};
struct UGUIMultiColumnList_eventInitializeColumns_Parms {
  UCanvas* Canvas;
};

// Runs script, so a caller has to check its array indices again afterwards, as SortKey's callers
// do.
FString UGUIMultiColumnList::eventGetSortString(INT Item) {
  UGUIMultiColumnList_eventGetSortString_Parms Parms{Item, FString()};
  CallScriptEvent(this, GUI_GetSortString, &Parms);
  return Parms.ReturnValue;
}

void UGUIMultiColumnList::eventOnSortChanged() { CallScriptEvent(this, GUI_OnSortChanged, nullptr); }

void UGUIMultiColumnList::eventOnColumnSized(INT Column) {
  UGUIMultiColumnList_eventOnColumnSized_Parms Parms{Column};
  CallScriptEvent(this, GUI_OnColumnSized, &Parms);
}

void UGUIMultiColumnList::eventInitializeColumns(UCanvas* Canvas) {
  UGUIMultiColumnList_eventInitializeColumns_Parms Parms{Canvas};
  CallScriptEvent(this, GUI_InitializeColumns, &Parms);
}

// UGUIMultiColumnListHeader

void UGUIMultiColumnListHeader::PreDraw(UCanvas* Canvas) {
  UGUIComponent::PreDraw(Canvas);
  if (!Style)
    return;
  INT XL = 0, YL = 0;
  Style->TextSize(Canvas, MenuState, "A", XL, YL);
  // The header is a fifth taller than a line of its text: a text height of 20 gives 24. Without a
  // style the former height stays.
  LayoutHeight = 1.2f * (FLOAT)YL;
}

// Draws the columns from left to right, each cut off at the header's right edge. In a header 200
// wide, columns of 150 and 100 are drawn 150 and 50 wide, and a third finds no room and is
// skipped.
void UGUIMultiColumnListHeader::Draw(UCanvas* Canvas) {
  if (!(ComponentFlags & bVisible) || !Style || !OwnerList)
    return;
  UGUIComponent::Draw(Canvas);
  const FLOAT Left = ActualLeft(), Top = ActualTop(), Height = ActualHeight(), Right = Left + ActualWidth();
  const INT* Border = Style->BorderOffsets;
  FLOAT X = Left;
  for (INT i = 0; i < OwnerList->ColumnSizes.Num(); i++) {
    const FLOAT W = Min(OwnerList->ColumnSizes(i), Right - X);
    if (W <= 0.f)
      continue;
    // The sorted column keeps its focused look even while it is pressed, since that case is tested
    // first.
    const BYTE State = i == OwnerList->SortedColumn ? MS_Focused : i == PressedColumn ? MS_Pressed : MS_Normal;
    Style->Draw(Canvas, State, X, Top, W, Height);
    // The list holds eight captions: a column past them is drawn without one.
    if (i < UGUIMultiColumnList::MaxColumns)
      Style->DrawTextToFit(Canvas, State, X + (FLOAT)Border[0], Top + (FLOAT)Border[1],
                           W - (FLOAT)Border[0] - (FLOAT)Border[2], Height - (FLOAT)Border[1] - (FLOAT)Border[3], 1,
                           OwnerList->Headings[i], 0);
    X += W;
  }
  // The columns may end before the header does; with the scroll bar showing, the rest of the strip
  // is filled with an empty heading.
  UGUIComponent* Bar = OwnerList->ListScrollBar;
  if (Bar && (Bar->ComponentFlags & bVisible) && X < Right)
    Style->Draw(Canvas, MS_Normal, X, Top, Right - X, Height);
}

// Looks for a column edge to drag first, then for a heading to sort by. An edge reaches 2 pixels
// to either side and a heading starts 5 pixels inside its column, so a press between the two is
// taken but does nothing.
UBOOL UGUIMultiColumnListHeader::MousePressed(UBOOL IsRepeat) {
  if (!UGUIComponent::MousePressed(IsRepeat))
    return 0;
  if (IsRepeat || !OwnerList || !Controller)
    return 1;
  DragColumn = PressedColumn = -1;
  const FLOAT PointerX = Controller->MouseX;
  const TArray<FLOAT>& Sizes = OwnerList->ColumnSizes;
  FLOAT X = ActualLeft();
  for (INT i = 0; i < Sizes.Num(); i++) {
    X += Sizes(i);
    if (PointerX >= X - 2.f && PointerX <= X + 2.f) {
      // The search goes on after a hit, so of several columns ending at the same place the last
      // wins. With widths 100, 0 and 80, a press at 101 from the left picks column 1, which lets a
      // column closed to zero be pulled open again.
      DragColumn = i;
      ComponentFlags |= bMouseCapture;
    } else if (DragColumn != -1) {
      return 1;
    }
  }
  X = ActualLeft();
  for (INT i = 0; i < Sizes.Num(); i++) {
    const FLOAT W = Sizes(i);
    // A column of 10 pixels or less has no room between its two margins and cannot be clicked.
    if (PointerX >= X + 5.f && PointerX <= X + W - 5.f && W > 10.f) {
      PressedColumn = i;
      // A press on the sorted column flips the direction, while another column starts out
      // ascending. With sorting off (-1) neither changes, but the event below is still raised.
      if (i == OwnerList->SortedColumn) {
        OwnerList->MultiColumnFlags ^= UGUIMultiColumnList::bDescending;
        Controller->PlayClickSound((OwnerList->MultiColumnFlags & UGUIMultiColumnList::bDescending) ? 4 : 3);
      } else if (OwnerList->SortedColumn != -1) {
        OwnerList->SortedColumn = i;
        OwnerList->MultiColumnFlags &= ~UGUIMultiColumnList::bDescending;
        Controller->PlayClickSound(3);
      }
      // The header does not sort by itself, it reports the change. The event runs script, which
      // may change ColumnSizes, so the method returns without reading the sizes again.
      OwnerList->eventOnSortChanged();
      return 1;
    }
    X += W;
  }
  return 1;
}

UBOOL UGUIMultiColumnListHeader::MouseReleased() {
  UGUIComponent::MouseReleased();
  DragColumn = PressedColumn = -1;
  return 1;
}

// Sets the dragged column's width from the pointer's position rather than by adding up the deltas,
// so the edge meets the pointer again after the width was held at a limit.
UBOOL UGUIMultiColumnListHeader::MouseMove(INT XDelta, INT YDelta) {
  UGUIComponent::MouseMove(XDelta, YDelta);
  if (MenuState == MS_Pressed && OwnerList && Controller && DragColumn >= 0 &&
      DragColumn < OwnerList->ColumnSizes.Num()) {
    FLOAT Start = ActualLeft();
    for (INT i = 0; i < DragColumn; i++)
      Start += OwnerList->ColumnSizes(i);
    const FLOAT Limit = ActualLeft() + ActualWidth() - Start;
    // With the header at 100 and 300 wide, column 0 being 50 wide, column 1 starts at 150: a
    // pointer at 220 makes it 70 wide, and 250 is the most it can get.
    OwnerList->ColumnSizes(DragColumn) = Clamp(Controller->MouseX - Start, 0.f, Limit);
    OwnerList->eventOnColumnSized(DragColumn);
  } else {
    // After a release DragColumn is -1, so the next move comes here and gives up the mouse capture
    // that MousePressed took.
    DragColumn = -1;
    ComponentFlags &= ~bMouseCapture;
  }
  return 0;
}

// Uses the same 2 pixels around an edge as MousePressed, so the cursor changes where a press would
// begin a drag. Keep the two in step.
UBOOL UGUIMultiColumnListHeader::MouseHover() {
  CursorIndex = 0;
  if (!OwnerList || !Controller)
    return 0;
  FLOAT Edge = ActualLeft();
  for (INT i = 0; i < OwnerList->ColumnSizes.Num(); i++) {
    Edge += OwnerList->ColumnSizes(i);
    if (Controller->MouseX >= Edge - 2.f && Controller->MouseX <= Edge + 2.f) {
      CursorIndex = 5;
      break;
    }
  }
  return 0;
}

// UGUIMultiColumnListBox

void UGUIMultiColumnListBox::PreDraw(UCanvas* Canvas) {
  // Read before the base class's PreDraw, which may show or hide the bar; the comparison at the
  // end needs the state from before.
  const UBOOL bBarWasVisible = BoxScrollBar && (BoxScrollBar->ComponentFlags & bVisible);
  UGUIListBoxBase::PreDraw(Canvas);
  // The events below run script, which may clear the box's references: the
  // parts are taken once.
  UGUIMultiColumnListHeader* Header = HeaderBar;
  UGUIListBase* List = BoxList;
  UGUIComponent* Bar = BoxScrollBar;
  if (!(ComponentFlags & bVisible) || !Header || !List || !Bar)
    return;
  // The header's height also serves as the scroll bar's width.
  const FLOAT H = Header->ActualHeight();
  Bar->SetWidth(H);
  Bar->eventSetVisibility((Bar->ComponentFlags & bVisible) && List->LayoutHeight > 0.f);
  // Read again because the event above runs script, which has the last word on whether the bar
  // shows.
  const UBOOL bBarVisible = (Bar->ComponentFlags & bVisible) != 0;
  const FLOAT BarWidth = bBarVisible ? H : 0.f;
  // A box 300 by 200 at (10, 20) with a header 20 high and the bar showing gives a list of 280 by
  // 180 at (10, 40). The bar is placed next, from the list's resulting width.
  List->SetDims(ActualWidth() - BarWidth, ActualHeight() - H, ActualLeft(), ActualTop() + H);
  Bar->SetDims(H, ActualHeight() - H, ActualLeft() + List->ActualWidth(), ActualTop() + H);
  Header->eventSetVisibility(ActualHeight() > H);
  Header->SetWidth(ActualWidth());
  Header->SetLeft(ActualLeft());
  Header->SetTop(ActualTop());
  PreDrawControls(Canvas);
  UGUIMultiColumnList* Columns = ColumnList;
  // The bar's coming or going changes the list's width, so the columns are set up anew. This
  // method does not set bColumnsReady: while it stays clear, the event is raised at each PreDraw.
  if (Columns && (!(Columns->MultiColumnFlags & UGUIMultiColumnList::bColumnsReady) || bBarVisible != bBarWasVisible)) {
    Columns->eventInitializeColumns(Canvas);
    if (IsBound(Columns->OnPreDraw)) {
      UGUIComponent_eventOnPreDraw_Parms Parms{Canvas, 0};
      Columns->ProcessDelegate(GUI_OnPreDraw, &Columns->OnPreDraw, &Parms);
    }
  }
}

// Script tables and natives.

BEGIN_SCRIPT_STRUCT(FMultiColumnSortData, "MultiColumnSortData")
  SCRIPT_PROPERTY(SortKey, 0)
  SCRIPT_PROPERTY(ItemIndex, 0)
END_SCRIPT_STRUCT(FMultiColumnSortData)
SCRIPT_STRUCT_HOME(FMultiColumnSortData, UGUIMultiColumnList)
BEGIN_SCRIPT_LAYOUT(UGUIMultiColumnList)
  SCRIPT_PROPERTY(SortSlots, 0)
  SCRIPT_PROPERTY(SlotOfItem, 0)
  SCRIPT_PROPERTY(Headings, 0)
  SCRIPT_PROPERTY(ColumnSizes, 0)
  SCRIPT_PROPERTY(ColumnScriptSizes, 0)
  SCRIPT_PROPERTY(ColumnScriptWord, 0)
  SCRIPT_PROPERTY(SortedColumn, 0)
  SCRIPT_PROPERTY(ColumnScriptWords, 0)
  SCRIPT_PROPERTY(ColumnScriptList, 0)
  SCRIPT_BOOL(MultiColumnFlags, bDescending, ThisClass::bDescending, 0)
  SCRIPT_BOOL(MultiColumnFlags, bSortScriptFlag, ThisClass::bSortScriptFlag, 0)
  SCRIPT_BOOL(MultiColumnFlags, bColumnsReady, ThisClass::bColumnsReady, 0)
END_SCRIPT_LAYOUT(UGUIMultiColumnList)
BEGIN_SCRIPT_LAYOUT(UGUIMultiColumnListHeader)
  SCRIPT_PROPERTY(OwnerList, 0)
  SCRIPT_PROPERTY(DragColumn, 0)
  SCRIPT_PROPERTY(PressedColumn, 0)
END_SCRIPT_LAYOUT(UGUIMultiColumnListHeader)
BEGIN_SCRIPT_LAYOUT(UGUIMultiColumnListBox)
  SCRIPT_PROPERTY(HeaderBar, 0)
  SCRIPT_PROPERTY(ColumnList, 0)
  SCRIPT_PROPERTY(BoxScriptText, 0)
END_SCRIPT_LAYOUT(UGUIMultiColumnListBox)

BEGIN_SCRIPT_EVENT(UGUIMultiColumnList, GetSortString, 0)
  SCRIPT_PARM(Item, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_EVENT(UGUIMultiColumnList, GetSortString)
SCRIPT_EVENT_NO_PARMS(UGUIMultiColumnList, OnSortChanged, 0)
BEGIN_SCRIPT_EVENT(UGUIMultiColumnList, OnColumnSized, 0)
  SCRIPT_PARM(Column, 0)
END_SCRIPT_EVENT(UGUIMultiColumnList, OnColumnSized)
BEGIN_SCRIPT_EVENT(UGUIMultiColumnList, InitializeColumns, 0)
  SCRIPT_PARM(Canvas, 0)
END_SCRIPT_EVENT(UGUIMultiColumnList, InitializeColumns)

struct UGUIMultiColumnList_execUpdatedItem_Parms {
  INT Item;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(UGUIMultiColumnList, UpdatedItem, -1, 0)
  SCRIPT_PARM(Item, 0)
END_SCRIPT_NATIVE_FUNCTION(UGUIMultiColumnList, UpdatedItem, -1)
void UGUIMultiColumnList::execUpdatedItem(FFrame& Stack, RESULT_DECL) {
  // Parameters are read in the order the table above declares them, and P_FINISH must follow the
  // last one before the native runs.
  P_GET_INT(Item);
  P_FINISH;
  UpdatedItem(Item);
}
IMPLEMENT_FUNCTION(UGUIMultiColumnList, -1, execUpdatedItem)

SCRIPT_NATIVE_FUNCTION_NO_PARMS(UGUIMultiColumnList, AddedItem, -1, 0)
void UGUIMultiColumnList::execAddedItem(FFrame& Stack, RESULT_DECL) {
  // Needed even without parameters: it moves the script's code pointer past the end of the
  // parameter list.
  P_FINISH;
  AddedItem();
}
IMPLEMENT_FUNCTION(UGUIMultiColumnList, -1, execAddedItem)

SCRIPT_NATIVE_FUNCTION_NO_PARMS(UGUIMultiColumnList, ChangeSortOrder, -1, 0)
void UGUIMultiColumnList::execChangeSortOrder(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  ChangeSortOrder();
}
IMPLEMENT_FUNCTION(UGUIMultiColumnList, -1, execChangeSortOrder)

SCRIPT_NATIVE_FUNCTION_NO_PARMS(UGUIMultiColumnList, SortList, -1, 0)
void UGUIMultiColumnList::execSortList(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  SortList();
}
IMPLEMENT_FUNCTION(UGUIMultiColumnList, -1, execSortList)

FNativeEntry GGUIUGUIMultiColumnListNatives[] = {
    MAP_NATIVE(UGUIMultiColumnList, execUpdatedItem)
    MAP_NATIVE(UGUIMultiColumnList, execAddedItem)
    MAP_NATIVE(UGUIMultiColumnList, execChangeSortOrder)
    MAP_NATIVE(UGUIMultiColumnList, execSortList)
    {nullptr, nullptr},
};
// The lookup works on the table above, which the null pair ends: a new native's entry goes before
// that pair.
IMPLEMENT_NATIVE_LOOKUP(GUI, UGUIMultiColumnList)
