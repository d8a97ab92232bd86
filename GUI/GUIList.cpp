// The list base's item delegates and the text list's item drawing and sort.
#include <cstring>

#include "Core/Foundation/CharUtils.h"
#include "Core/Foundation/Sort.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Canvas/Canvas.h"
#include "Engine/Render/Material.h"
#include "GUI/GUINames.h"
#include "GUI/GUIStyles.h"
#include "GUI/GUIWidgets.h"

UGUIList* GSList = nullptr;

// UGUIListBase

void UGUIListBase::delegateOnDrawItem(UCanvas* Canvas, INT Item, FLOAT X, FLOAT Y, FLOAT W, FLOAT H,
                                      UBOOL bSelected) {
  UGUIListBase_eventOnDrawItem_Parms Parms{Canvas, Item, X, Y, W, H, bSelected ? 0x80000000u : 0u};
  ProcessDelegate(GUI_OnDrawItem, &OnDrawItem, &Parms);
}

void UGUIListBase::delegateOnPostDrawItem(UCanvas* Canvas, INT Item, FLOAT X, FLOAT Y, FLOAT W, FLOAT H,
                                          UBOOL bSelected) {
  UGUIListBase_eventOnPostDrawItem_Parms Parms{Canvas, Item, X, Y, W, H, bSelected ? 0x80000000u : 0u};
  ProcessDelegate(GUI_OnPostDrawItem, &OnPostDrawItem, &Parms);
}

// UGUIList

void UGUIList::DrawItem(UCanvas* Canvas, INT Item, FLOAT X, FLOAT Y, FLOAT W, FLOAT H) {
  if (!Style || Item < 0 || Item >= Entries.Num())
    return;
  Style->DrawText(Canvas, MenuState, X, Y, W, H, TextJustify, Entries(Item).Text, 0, 0, 0);
}

INT UGUIList::delegateCompareItem(const FGUIListElem& A, const FGUIListElem& B) {
  UGUIList_eventCompareItem_Parms Parms{A, B, 0};
  ProcessDelegate(GUI_CompareItem, &CompareItem, &Parms);
  return Parms.ReturnValue;
}

INT Compare(FGUIListElem& A, FGUIListElem& B) {
  if (GSList)
    return GSList->delegateCompareItem(A, B);
  return appStricmp(*A.Text, *B.Text);
}

void UGUIList::SortList() {
  // The list before is restored afterwards, so a sort that CompareItem runs
  // leaves the outer sort's order alone.
  UGUIList* Outer = GSList;
  GSList = IsBound(CompareItem) ? this : nullptr;
  auto SortEntries = [](TArray<FGUIListElem>& Items) {
    Sort(&Items(0), Items.Num(), ExchangeRecords<FGUIListElem>,
         [](FGUIListElem& A, FGUIListElem& B) { return Compare(A, B); });
  };
  if (Entries.Num() > 1) {
    if (GSList) {
      // CompareItem is script, which may change Entries (add, remove, empty
      // them) while the sort holds places in them: the sort orders a copy,
      // which then becomes the list.
      TArray<FGUIListElem> Sorted = Entries;
      SortEntries(Sorted);
      Entries = Sorted;
    } else {
      SortEntries(Entries);
    }
  }
  GSList = Outer;
}

// Script tables and natives.

SCRIPT_NATIVE_FUNCTION_NO_PARMS(UGUIList, SortList, -1, 0)
void UGUIList::execSortList(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  SortList();
}
IMPLEMENT_FUNCTION(UGUIList, -1, execSortList)

FNativeEntry GGUIUGUIListNatives[] = {
    MAP_NATIVE(UGUIList, execSortList)
    {nullptr, nullptr},
};
IMPLEMENT_NATIVE_LOOKUP(GUI, UGUIList)
