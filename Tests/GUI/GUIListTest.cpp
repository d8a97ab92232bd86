// The text list's sort (text order and a script comparison) and its item
// drawing.
#include <gtest/gtest.h>

#include <algorithm>

#include "Core/Object/Class.h"
#include "Engine/Canvas/Font.h"
#include "GUI/GUINames.h"
#include "GUI/GUIWidgets.h"
#include "Tests/GUI/GUITestFixture.h"

// Answers CompareItem with Answer (and is pending kill with bDying), counts the calls, and (with Inner set)
// sorts Inner from inside the comparison.
class UTestCompareList : public UGUIList {
  DECLARE_CLASS(UTestCompareList, UGUIList, 0, "GUITest")

public:
  INT Answer = 0;
  INT Calls = 0;
  UGUIList* Inner = nullptr;
  UBOOL bDying = 0;
  virtual ~UTestCompareList() { ConditionalDestroy(); }
  UBOOL IsPendingKill() override { return bDying; }
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override {
    if (!Function || Function->GetFName() != GUI_CompareItem)
      return;
    Calls++;
    if (GGUIHook)
      GGUIHook(this, Function->GetFName(), Parms);
    if (Inner)
      Inner->SortList();
    ((UGUIList_eventCompareItem_Parms*)Parms)->ReturnValue = Answer;
  }
};
IMPLEMENT_CLASS(UTestCompareList)

namespace {

class GUIListTest : public FGUITest {
public:
  UGUIList* MakeList(std::initializer_list<const char*> Texts, UClass* Class = nullptr) {
    UGUIList* List = (UGUIList*)Make(Class ? Class : UGUIList::StaticClass());
    List->Controller = Controller;
    INT Payload = 0;
    for (const char* Text : Texts) {
      const INT i = List->Entries.AddZeroed();
      List->Entries(i).Text = Text;
      List->Entries(i).Payload = Payload++;
    }
    List->NumItems = List->Entries.Num();
    return List;
  }
  // A style at scale 1 whose normal state draws the page font "Face" through
  // the font double "MenuFont".
  UGUIStyles* NormalStyle() {
    UGUIStyles* Style = (UGUIStyles*)Make(UGUIStyles::StaticClass(), "Style");
    Style->Controller = Controller;
    Style->TextScaleX = Style->TextScaleY = 1.f;
    Controller->ResScale = Controller->ResScaleX = Controller->ResScaleY = 1.f;
    UGUIFont* Font = (UGUIFont*)Make(UTestNativeFont::StaticClass(), "MenuFont");
    Font->FontArrayNames.AddItem(PageFont("Face")->GetPathName());
    Font->FontScaleX = Font->FontScaleY = 1.f;
    Style->Fonts[MS_Normal] = Font;
    return Style;
  }
  static std::vector<std::string> Texts(UGUIList* List) {
    std::vector<std::string> Out;
    for (INT i = 0; i < List->Entries.Num(); i++)
      Out.push_back(*List->Entries(i).Text);
    return Out;
  }
};

using Lines = std::vector<std::string>;

TEST_F(GUIListTest, TextOrderIgnoresCaseUntilTheTextsDiffer) {
  struct Case {
    std::initializer_list<const char*> Given;
    Lines Sorted;
  };
  for (const Case& Test : {Case{{"cherry", "apple", "Banana"}, {"Banana", "apple", "cherry"}},
                           Case{{"Apricot", "apple"}, {"apple", "Apricot"}}, Case{{"B2", "b"}, {"b", "B2"}},
                           Case{{"apple", "Zebra"}, {"Zebra", "apple"}}, Case{{"", "a", ""}, {"", "", "a"}},
                           Case{{"only"}, {"only"}}, Case{{}, {}}}) {
    UGUIList* List = MakeList(Test.Given);
    List->CurrentItem = 1;
    List->FirstVisible = 0;
    List->SortList();
    EXPECT_EQ(Texts(List), Test.Sorted);
    EXPECT_EQ(List->CurrentItem, 1) << "the selection keeps its index";
    EXPECT_EQ(List->NumItems, (INT)Test.Sorted.size());
    EXPECT_EQ(GSList, nullptr);
  }
  FGUIListElem Map{"Map", 0, ""}, LowerMap{"map", 1, ""};
  EXPECT_EQ(Compare(Map, LowerMap), 0);
}

TEST_F(GUIListTest, AComparisonAnsweringZeroKeepsEveryItem) {
  UTestCompareList* List =
      (UTestCompareList*)MakeList({"d", "b", "a", "c", "e", "h", "g", "f", "j", "i", "k"}, UTestCompareList::StaticClass());
  List->CompareItem = FScriptDelegate{List, GUI_CompareItem};
  List->SortList();
  EXPECT_GT(List->Calls, 0);
  Lines Sorted = Texts(List);
  std::sort(Sorted.begin(), Sorted.end());
  EXPECT_EQ(Sorted, (Lines{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"}));
  std::vector<INT> Payloads;
  for (INT i = 0; i < List->Entries.Num(); i++)
    Payloads.push_back(List->Entries(i).Payload);
  std::sort(Payloads.begin(), Payloads.end());
  for (INT i = 0; i < (INT)Payloads.size(); i++)
    EXPECT_EQ(Payloads[i], i) << "every record stays whole";
}

TEST_F(GUIListTest, AComparisonOnADyingObjectFallsBackToTextOrder) {
  UTestCompareList* Judge = (UTestCompareList*)Make(UTestCompareList::StaticClass());
  Judge->Answer = -1;
  UGUIList* List = MakeList({"cherry", "apple", "Banana"});
  List->CompareItem = FScriptDelegate{Judge, GUI_CompareItem};
  Judge->bDying = 1;
  List->SortList();
  EXPECT_EQ(Texts(List), (Lines{"Banana", "apple", "cherry"}));
  EXPECT_EQ(Judge->Calls, 0);
}

TEST_F(GUIListTest, ASortInsideCompareItemLeavesTheOuterOrderAlone) {
  UTestCompareList* Outer = (UTestCompareList*)MakeList({"a", "b", "c"}, UTestCompareList::StaticClass());
  Outer->CompareItem = FScriptDelegate{Outer, GUI_CompareItem};
  Outer->Answer = 1;  // every pair "after": the reverse of the order given is one answer
  Outer->Inner = MakeList({"z", "y"});
  Outer->SortList();
  EXPECT_EQ(Texts(Outer->Inner), (Lines{"y", "z"}));
  EXPECT_EQ(Outer->Calls, 3) << "each comparison went to the outer list's delegate";
  EXPECT_EQ(GSList, nullptr);
}

TEST_F(GUIListTest, DrawItemDrawsTheEntryTextAndNothingOutsideEntries) {
  UTestRecordingCanvas* Recorder = RecordingCanvas();
  UGUIStyles* Style = NormalStyle();
  Style->FontColors[MS_Normal] = FColor(1, 2, 3, 4);
  Style->RenderStyles[MS_Normal] = 1;
  UGUIList* List = MakeList({"one", "two"});
  List->Style = Style;
  List->TextJustify = 1;
  List->NumItems = 5;  // script's count may run past the entries
  for (INT Item : {1, 2, 4, -1})
    List->DrawItem(Recorder, Item, 10.f, 20.f, 100.f, 16.f);
  ASSERT_EQ(Calls.size(), 1u);
  EXPECT_EQ(Calls[0].rfind("DrawTextJustified two Face 1 10 20 110 36", 0), 0u) << Calls[0];
}

// CompareItem is script, which may change the entries being sorted (add
// some, and their store moves): the sort orders a copy, which then becomes
// the list, instead of exchanging records in a store that was freed.
TEST_F(GUIListTest, ACompareItemThatGrowsTheListLeavesTheSortedCopy) {
  UTestCompareList* List =
      (UTestCompareList*)MakeList({"d", "b", "a", "c", "e", "h", "g", "f", "j", "i", "k"}, UTestCompareList::StaticClass());
  List->CompareItem = FScriptDelegate{List, GUI_CompareItem};
  GGUIHook = [&](UObject*, FName Event, void*) {
    if (Event == GUI_CompareItem)
      List->Entries.AddZeroed(64);
  };
  List->SortList();
  EXPECT_GT(List->Calls, 0);
  Lines Sorted = Texts(List);
  std::sort(Sorted.begin(), Sorted.end());
  EXPECT_EQ(Sorted, (Lines{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"})) << "the sorted copy";
}

// Drawing an item raises script (the font's GetFont, the style's delegates),
// which may change the list's entries and move their store: the text drawn
// is kept by the style, instead of read from the entry that moved.
TEST_F(GUIListTest, AnItemWhoseDrawingGrowsTheListIsDrawnWhole) {
  UTestRecordingCanvas* Recorder = RecordingCanvas();
  UGUIStyles* Style = NormalStyle();
  Style->RenderStyles[MS_Normal] = 1;
  UGUIList* List = MakeList({"one", "two"});
  List->Style = Style;
  GGUIHook = [&](UObject*, FName Event, void*) {
    if (Event == GUI_GetFont && List->Entries.Num() < 1000)
      List->Entries.AddZeroed(100);
  };
  Calls.clear();
  List->DrawItem(Recorder, 1, 10.f, 20.f, 100.f, 12.f);
  ASSERT_EQ(CallsStartingWith("DrawTextJustified ").size(), 1u);
  EXPECT_EQ(CallsStartingWith("DrawTextJustified ")[0].rfind("DrawTextJustified two ", 0), 0u);
}

}  // namespace
