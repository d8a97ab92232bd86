// The GUI package's registration: its 53 classes with their bases, script
// names, package, configuration file and flags; the script tables; the
// by-name native tables and their finders; the event names.
#include <gtest/gtest.h>

#include <map>

#include "Core/Object/Class.h"
#include "Core/Object/ClassBuilder.h"
#include "Core/Object/Package.h"
#include "GUI/GUIClasses.h"
#include "GUI/GUIController.h"
#include "GUI/GUINames.h"
#include "GUI/GUIStyles.h"
#include "GUI/GUIWidgets.h"
#include "Tests/GUI/GUITestFixture.h"
#include "Tests/Support/ScriptTableChecks.h"

namespace {

// Holds the StaticClass functions and not their results, so building this table at program start
// registers no class; the test calls them when it runs.
struct FGUIClassCase {
  UClass* (*Class)();
  UClass* (*Super)();
  DWORD OwnFlags;
  const char* Name;
};

// Bases before their subclasses.
const FGUIClassCase GGUIClassCases[] = {
    {&UGUI::StaticClass, &UObject::StaticClass, 0x0, "GUI"},
    {&UGUIComponent::StaticClass, &UGUI::StaticClass, 0x0, "GUIComponent"},
    {&UGUIButton::StaticClass, &UGUIComponent::StaticClass, 0x0, "GUIButton"},
    {&UGUIEditBox::StaticClass, &UGUIButton::StaticClass, 0x0, "GUIEditBox"},
    {&UGUIGFXButton::StaticClass, &UGUIButton::StaticClass, 0x0, "GUIGFXButton"},
    {&UGUICheckBoxButton::StaticClass, &UGUIGFXButton::StaticClass, 0x0, "GUICheckBoxButton"},
    {&UGUISpinnerButton::StaticClass, &UGUIGFXButton::StaticClass, 0x0, "GUISpinnerButton"},
    {&UGUIVertGripButton::StaticClass, &UGUIGFXButton::StaticClass, 0x0, "GUIVertGripButton"},
    {&UGUIHorzGripButton::StaticClass, &UGUIGFXButton::StaticClass, 0x0, "GUIHorzGripButton"},
    {&UGUIHorzScrollButton::StaticClass, &UGUIGFXButton::StaticClass, 0x0, "GUIHorzScrollButton"},
    {&UGUIVertScrollButton::StaticClass, &UGUIGFXButton::StaticClass, 0x0, "GUIVertScrollButton"},
    {&UGUIComboButton::StaticClass, &UGUIVertScrollButton::StaticClass, 0x0, "GUIComboButton"},
    {&UGUIIconButton::StaticClass, &UGUIButton::StaticClass, 0x0, "GUIIconButton"},
    {&UGUITabButton::StaticClass, &UGUIButton::StaticClass, 0x0, "GUITabButton"},
    {&UGUIImage::StaticClass, &UGUIComponent::StaticClass, 0x0, "GUIImage"},
    {&UGUILabel::StaticClass, &UGUIComponent::StaticClass, 0x0, "GUILabel"},
    {&UGUIVertScrollZone::StaticClass, &UGUIComponent::StaticClass, 0x0, "GUIVertScrollZone"},
    {&UGUIHorzScrollZone::StaticClass, &UGUIComponent::StaticClass, 0x0, "GUIHorzScrollZone"},
    {&UGUISlider::StaticClass, &UGUIComponent::StaticClass, 0x0, "GUISlider"},
    {&UGUIProgressBar::StaticClass, &UGUIComponent::StaticClass, 0x0, "GUIProgressBar"},
    {&UGUITitleBar::StaticClass, &UGUIComponent::StaticClass, 0x0, "GUITitleBar"},
    {&UGUIMultiColumnListHeader::StaticClass, &UGUIComponent::StaticClass, 0x0, "GUIMultiColumnListHeader"},
    {&UGUIListBase::StaticClass, &UGUIComponent::StaticClass, 0x0, "GUIListBase"},
    {&UGUIVertList::StaticClass, &UGUIListBase::StaticClass, 0x0, "GUIVertList"},
    {&UGUIList::StaticClass, &UGUIVertList::StaticClass, 0x0, "GUIList"},
    {&UGUIScrollText::StaticClass, &UGUIList::StaticClass, 0x0, "GUIScrollText"},
    {&UGUIMultiColumnList::StaticClass, &UGUIVertList::StaticClass, 0x0, "GUIMultiColumnList"},
    {&UGUIHorzList::StaticClass, &UGUIListBase::StaticClass, 0x0, "GUIHorzList"},
    {&UGUICircularList::StaticClass, &UGUIListBase::StaticClass, 0x0, "GUICircularList"},
    {&UGUIMultiComponent::StaticClass, &UGUIComponent::StaticClass, 0x0, "GUIMultiComponent"},
    {&UGUIPage::StaticClass, &UGUIMultiComponent::StaticClass, 0x0, "GUIPage"},
    {&Uzul_ScreenABXY::StaticClass, &UGUIPage::StaticClass, 0x0, "zul_ScreenABXY"},
    {&UGUIPanel::StaticClass, &UGUIMultiComponent::StaticClass, 0x0, "GUIPanel"},
    {&UGUITabPanel::StaticClass, &UGUIPanel::StaticClass, 0x0, "GUITabPanel"},
    {&UGUISplitter::StaticClass, &UGUIPanel::StaticClass, 0x0, "GUISplitter"},
    {&Uzul_MPLobbyPlayer::StaticClass, &UGUIPanel::StaticClass, 0x0, "zul_MPLobbyPlayer"},
    {&UGUIListBoxBase::StaticClass, &UGUIMultiComponent::StaticClass, 0x0, "GUIListBoxBase"},
    {&UGUIListBox::StaticClass, &UGUIListBoxBase::StaticClass, 0x0, "GUIListBox"},
    {&UGUIScrollTextBox::StaticClass, &UGUIListBoxBase::StaticClass, 0x0, "GUIScrollTextBox"},
    {&UGUIMultiColumnListBox::StaticClass, &UGUIListBoxBase::StaticClass, 0x0, "GUIMultiColumnListBox"},
    {&UGUIScrollBarBase::StaticClass, &UGUIMultiComponent::StaticClass, 0x0, "GUIScrollBarBase"},
    {&UGUIVertScrollBar::StaticClass, &UGUIScrollBarBase::StaticClass, 0x0, "GUIVertScrollBar"},
    {&UGUIHorzScrollBar::StaticClass, &UGUIScrollBarBase::StaticClass, 0x0, "GUIHorzScrollBar"},
    {&UGUIComboBox::StaticClass, &UGUIMultiComponent::StaticClass, 0x0, "GUIComboBox"},
    {&UGUISpinListControl::StaticClass, &UGUIMultiComponent::StaticClass, 0x0, "GUISpinListControl"},
    {&UGUIMenuOption::StaticClass, &UGUIMultiComponent::StaticClass, 0x0, "GUIMenuOption"},
    {&UGUINumericEdit::StaticClass, &UGUIMultiComponent::StaticClass, 0x0, "GUINumericEdit"},
    {&UGUIFloatEdit::StaticClass, &UGUIMultiComponent::StaticClass, 0x0, "GUIFloatEdit"},
    {&UGUITabControl::StaticClass, &UGUIMultiComponent::StaticClass, 0x0, "GUITabControl"},
    {&Uzul_MPLobbyPlayerMarker::StaticClass, &UGUIMultiComponent::StaticClass, 0x0, "zul_MPLobbyPlayerMarker"},
    {&UGUIFont::StaticClass, &UGUI::StaticClass, 0x0, "GUIFont"},
    {&UGUIStyles::StaticClass, &UGUI::StaticClass, 0x0, "GUIStyles"},
    {&UGUIController::StaticClass, &UBaseGUIController::StaticClass, 0x4, "GUIController"},
};

// Flags a class takes over from its super class.
constexpr DWORD INHERITED_CLASS_FLAGS = 0x030F86ECu;

// Expected maps each class to the flags it should have, worked out from the expected flags of its
// super class and not from the real ones. A wrong flag on one class is therefore reported there
// and does not become the expectation for its subclasses.
TEST(GUIRegistration, EveryClassHasItsSuperScriptNamePackageConfigAndFlags) {
  EXPECT_EQ(RegisterGUIClasses(), 53);
  // Ties the table to the registered count: a class added to the package without a row here fails
  // the test.
  ASSERT_EQ(std::size(GGUIClassCases), 53u);
  std::map<UClass*, DWORD> Expected;
  // UObject and UBaseGUIController are bases that have no row in the table, so their real flags
  // serve as the starting points.
  Expected[UObject::StaticClass()] = UObject::StaticClass()->ClassFlags;
  Expected[UBaseGUIController::StaticClass()] = UBaseGUIController::StaticClass()->ClassFlags;
  for (const FGUIClassCase& C : GGUIClassCases) {
    SCOPED_TRACE(C.Name);
    UClass* Class = C.Class();
    UClass* Super = C.Super();
    // Without this stop, reading Expected for an unlisted super would insert a zero entry and give
    // the subclass a wrong expectation.
    ASSERT_TRUE(Expected.count(Super)) << "the table lists a base before its subclasses";
    // Neither bit of 0x12 is in the inherited mask, whose low byte is 0xEC, so the value has to be
    // added for each class anew. The controller's own 0x4 is in the mask, so a subclass of it
    // would take that flag over.
    const DWORD Flags = C.OwnFlags | 0x12 | (Expected[Super] & INHERITED_CLASS_FLAGS);
    Expected[Class] = Flags;
    EXPECT_STREQ(Class->GetName(), C.Name);
    EXPECT_EQ(Class->GetSuperClass(), Super);
    EXPECT_EQ(Class->ClassFlags, Flags);
    EXPECT_STREQ(Class->GetOuter()->GetName(), "GUI");
    EXPECT_EQ(Class->WithinClass, UObject::StaticClass());
    // The configuration name is the same for each class in the table, as are the package and the
    // within class above.
    EXPECT_EQ(Class->ConfigName, FName("System"));
  }
  EXPECT_STREQ(Uzul_MPLobbyPlayerMarker::StaticClass()->GetName(), "zul_MPLobbyPlayerMarker");
}

TEST(GUIRegistration, RequestingTheComboButtonRegistersItsFiveBasesFirstInOrder) {
  // The most derived class is requested first, on its own. Had the bases been requested before it,
  // they would be in the right order whether or not the request brought them along.
  UClass* Combo = UGUIComboButton::StaticClass();
  UClass* Chain[] = {UGUI::StaticClass(), UGUIComponent::StaticClass(), UGUIButton::StaticClass(),
                     UGUIGFXButton::StaticClass(), UGUIVertScrollButton::StaticClass(), Combo};
  // Starts at 1 because each step compares a class with the one before it. A base must be the
  // direct super class and also have the lower object index, which shows that it was registered
  // earlier.
  for (INT i = 1; i < 6; i++) {
    SCOPED_TRACE(Chain[i]->GetName());
    EXPECT_EQ(Chain[i]->GetSuperClass(), Chain[i - 1]);
    EXPECT_LT(Chain[i - 1]->GetIndex(), Chain[i]->GetIndex()) << Chain[i - 1]->GetName() << " first";
  }
}

TEST(GUITables, EveryGUITableBuildsAsTheCompilerLaidItOut) {
  RegisterGUIClasses();
  // The classes composed from the tables go into a package of their own, apart from the registered
  // GUI classes they are checked against.
  UPackage* Package = UObject::CreatePackage(nullptr, "GUITablesBuild");
  FTableComposer Composer(Package);
  FTableCheckCounts Counts;
  CheckTabledClassesBuildAsTheirTables(Composer, "GUI", Counts);
  // The class count is exact, so a skipped table fails. The member count is only a lower bound,
  // which leaves room for members to be added without a change here.
  EXPECT_EQ(Counts.Classes, 53);
  EXPECT_GE(Counts.Members, 150);
}

TEST(GUITables, GUIConstructorsLeaveScriptBytesAlone) {
  RegisterGUIClasses();
  INT Checked = 0;
  CheckConstructorsLeaveScriptBytesAlone("GUI", Checked);
  // The helper reports how many classes it looked at; without this check a run that found none
  // would pass.
  EXPECT_EQ(Checked, 53);
}

// Each table's finder answers its own natives by their exact full names.
TEST(GUINatives, TheFindersAnswerExactFullNamesOnly) {
  struct FCase {
    // A finder returns a pointer to a stored native, or null when its own table has no such name.
    Native* (*Find)(const TCHAR*);
    const char* Name;
    // Null means that the name must not be found. The casts in the table are needed because C++
    // does not implicitly convert a pointer to a derived class's member function into one for the
    // base class.
    Native Expected;
  } Cases[] = {
      {FindGUIUGUIComponentNative, "intUGUIComponentexecSetTimer", static_cast<Native>(&UGUIComponent::execSetTimer)},
      {FindGUIUGUIComponentNative, "intUGUIComponentexecActualWidth",
       static_cast<Native>(&UGUIComponent::execActualWidth)},
      {FindGUIUGUIComponentNative, "intugUIComponentexecSetTimer", nullptr},
      {FindGUIUGUIComponentNative, "INTUGUICOMPONENTEXECSETTIMER", nullptr},
      {FindGUIUGUIComponentNative, "intUGUIPageexecGetBackgroundAlpha", nullptr},
      {FindGUIUGUIMultiComponentNative, "intUGUIMultiComponentexecInitializeControls",
       static_cast<Native>(&UGUIMultiComponent::execInitializeControls)},
      {FindGUIUGUIPageNative, "intUGUIPageexecGetBackgroundAlpha",
       static_cast<Native>(&UGUIPage::execGetBackgroundAlpha)},
      {FindGUIUGUIPageNative, "intUGUIPageexecInitExecution", static_cast<Native>(&UGUIPage::execInitExecution)},
      {FindGUIUGUIFontNative, "intUGUIFontexecGetFont", static_cast<Native>(&UGUIFont::execGetFont)},
      {FindGUIUGUIFontNative, "intUGUIFontexecGetBlurFont", static_cast<Native>(&UGUIFont::execGetBlurFont)},
      {FindGUIUGUIStylesNative, "intUGUIStylesexecDrawText", static_cast<Native>(&UGUIStyles::execDrawText)},
      {FindGUIUGUIStylesNative, "intUGUIStylesexecTextSize", static_cast<Native>(&UGUIStyles::execTextSize)},
      {FindGUIUGUIControllerNative, "intUGUIControllerexecGetStyle", static_cast<Native>(&UGUIController::execGetStyle)},
      {FindGUIUGUIControllerNative, "intUGUIControllerexecGetMenuFont",
       static_cast<Native>(&UGUIController::execGetMenuFont)},
      {FindGUIUGUIControllerNative, "intUGUIControllerexecPlayClickSound",
       static_cast<Native>(&UGUIController::execPlayClickSound)},
      {FindGUIUGUIControllerNative, "intUGUIControllerexecMouseEmulation",
       static_cast<Native>(&UGUIController::execMouseEmulation)},
      {FindGUIUGUIListNative, "intUGUIListexecSortList", static_cast<Native>(&UGUIList::execSortList)},
      {FindGUIUGUIListNative, "intUGUIListexecsortlist", nullptr},
  };
  // The names join "int", the C++ class name, "exec" and the function name. The null cases show
  // that changed case is not accepted, as in "execsortlist", and that one class's finder does not
  // answer for another: the component's finder knows nothing of the page's GetBackgroundAlpha.
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Native* Found = C.Find(C.Name);
    // A name that should be missing is done once null is confirmed; going on would dereference
    // that null.
    if (!C.Expected) {
      EXPECT_EQ(Found, nullptr);
      continue;
    }
    // An ASSERT and not an EXPECT, because the next line reads through the pointer.
    ASSERT_NE(Found, nullptr);
    EXPECT_TRUE(*Found == C.Expected);
  }
  // The eleven finders are the package's lookups, in order.
  EXPECT_EQ(GGUINativeLookups[0], &FindGUIUzul_MPLobbyPlayerNative);
  // Together with the first entry this samples the start and the end of the list; eleven entries
  // put the last one at index 10.
  EXPECT_EQ(GGUINativeLookups[1], &FindGUIUGUIComponentNative);
  EXPECT_EQ(GGUINativeLookups[10], &FindGUIUGUIStylesNative);
}

// No GUI native has a number: looking one up by number finds none of them.
TEST(GUINatives, NoGUINativeHasAFixedNumber) {
  // Each table ends with an entry whose Name is null, which stops the loop over E. Every entry is
  // compared with all MAX_NATIVES slots of the numbered table, so a native that was given any
  // number fails and is reported with that number.
  for (const FNativeEntry* Table : {GGUIUGUIComponentNatives, GGUIUGUIMultiComponentNatives, GGUIUGUIPageNatives,
                                    GGUIUGUIFontNatives, GGUIUGUIStylesNatives, GGUIUGUIControllerNatives})
    for (const FNativeEntry* E = Table; E->Name; E++)
      for (INT i = 0; i < MAX_NATIVES; i++)
        EXPECT_FALSE(GNatives[i] == E->Func) << E->Name << " at " << i;
}

// The names are registered before any is read. FName comparison ignores case, so the check through
// the string is the one that proves the spelling exactly as written.
TEST(GUINames, RegisterNamesGUIMakesEachNameAsWritten) {
  RegisterNamesGUI();
  EXPECT_EQ(GUI_Timer, FName("Timer"));
  EXPECT_EQ(GUI_OnDrawPre, FName("OnDrawPre"));
  EXPECT_STREQ(*GUI_OnNeedRawKeyPress, "OnNeedRawKeyPress");
  INT Count = 0;
#define GUI_COUNT_NAME(Name) Count += GUI_##Name != NAME_None;
  // GUI_NAMES applies the counting macro to each name in its list. The comparison binds tighter
  // than +=, so a registered name adds 1 and one still equal to NAME_None adds 0; a total of 92
  // means that none was left out.
  GUI_NAMES(GUI_COUNT_NAME)
#undef GUI_COUNT_NAME
  EXPECT_EQ(Count, 92);
}

// Composed and loaded, every tabled GUI class binds to GUI.u and every native
// its script declares binds to a native function.
using GUIPackage = FGUITest;
// The alias gives this test its own suite name while it keeps the fixture's set-up.
TEST_F(GUIPackage, EveryTabledClassAndNativeBindsToGUIU) {
  INT Bound = 0, Natives = 0;
  // The layouts of all packages hang on one linked list, so those of other packages are skipped by
  // name, without regard to case.
  for (const FScriptClassLayout* Layout = GetFirstScriptClassLayout(); Layout; Layout = Layout->NextLayout) {
    if (appStricmp(Layout->PackageName, "GUI") != 0)
      continue;
    UClass* Class = Layout->StaticClass();
    SCOPED_TRACE(Layout->ClassName);
    // A class has a linker once it is tied to a loaded package file; a class that exists only in
    // native code would have none.
    EXPECT_NE(Class->GetLinker(), nullptr) << "bound to GUI.u";
    FString Property, Error;
    // On a mismatch the two strings receive the property and the reason, which the failure message
    // then prints.
    EXPECT_TRUE(MatchesNativeLayout(Class, &Property, &Error)) << *Property << ": " << *Error;
    for (TFieldIterator<UFunction> It(Class, 1); It; ++It)
      if (It->FunctionFlags & FUNC_Native) {
        // A function marked native in script but left without an entry has no C++ code to run, so
        // each one is checked and named when it fails.
        EXPECT_NE(It->NativeEntry, nullptr) << It->GetName();
        Natives++;
      }
    Bound++;
  }
  // The totals keep the loop honest: had it matched no layouts, every check inside would have been
  // skipped and the test would pass.
  EXPECT_EQ(Bound, 53);
  // The controller's 17 with the gamer, map list and main menu natives, the
  // splitter's and the lobby player's, the multi-column list's 4 and the scroll
  // text's word search.
  EXPECT_EQ(Natives, 45);
  // Binding problems that are only logged as warnings count as failures too, and the message lists
  // them.
  EXPECT_TRUE(Warn.Lines.empty()) << Warn.All();
}

}  // namespace
