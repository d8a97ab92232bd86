// Commandlets (Main, the script event and the script native) and the current
// language.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Object/Class.h"
#include "Core/Object/ClassBuilder.h"
#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/Config.h"
#include "Core/Foundation/FileManagerHost.h"
#include "Core/Foundation/Localize.h"
#include "Core/Object/Package.h"
#include "Core/Foundation/Parse.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Core/Script/ScriptTokens.h"
#include "Tests/Support/StartedDiscTest.h"
#include "Tests/Support/TestNativePackageNatives.h"

namespace {

// A script class deriving from Parent, with a function "Main" when WithMain.
UClass* MakeScriptClass(UClass* Parent, const TCHAR* Name, UBOOL WithMain, UFunction** MainOut = nullptr) {
  // Classes from different tests all go into a package of this one name, so each caller passes a
  // class name of its own.
  UPackage* Package = UObject::CreatePackage(nullptr, "ScriptCommandlets");
  UClass* Class = new (Package, Name) UClass(Parent);
  if (WithMain) {
    // The function has the class as its outer and becomes its first child. This overwrites
    // FirstChild, so the class declares this one field and nothing else.
    UFunction* Main = new (Class, "Main") UFunction((UFunction*)nullptr);
    Class->FirstChild = Main;
    if (MainOut)
      *MainOut = Main;
  }
  // Link, BuildDefaults and Bind run in this order on a class built by hand, and before an object
  // of it is constructed. The plain archive just fills Link's parameter, as there is no file
  // behind this class.
  FArchive Ar;
  Class->Link(Ar, 1);
  Class->BuildDefaults();
  Class->Bind();
  return Class;
}

template <class T>
T* Construct(UClass* Class) {
  // The cast is unchecked: the caller has to pass a class whose objects really are a T, such as a
  // script class derived from T's class. The tests that go on to use the object assert that it is
  // not null.
  return (T*)UObject::StaticConstructObject(Class, UObject::GetTransientOuter());
}

}  // namespace

TEST(Commandlet, RegistersWithItsFlagsInCore) {
  UClass* Class = UCommandlet::StaticClass();
  EXPECT_EQ(Class->ClassFlags & 0xFF, 0x29u | CLASS_Compiled | CLASS_Parsed);
  EXPECT_STREQ(Class->GetOuter()->GetName(), "Core");
  // A commandlet's class flags other than abstract reach its subclasses.
  EXPECT_EQ(UTestEventCommandlet::StaticClass()->ClassFlags & (CLASS_Abstract | CLASS_Transient),
            (DWORD)CLASS_Transient);
}

TEST(Commandlet, HelpStringsComeFromTheClassDefaults) {
  UClass* Class = UTestHelpCommandlet::StaticClass();
  UTestHelpCommandlet* Default = (UTestHelpCommandlet*)Class->GetDefaultObject();
  ASSERT_NE(Default, nullptr);
  Default->HelpCmd = "batchexport";
  Default->HelpWebLink = "none";
  // The first and last elements are set and those between are left alone, so the checks below
  // cover both ends of the array and an element that stays empty.
  Default->HelpParm[0] = "package";
  Default->HelpParm[15] = "path";
  // The second round constructs from the same defaults after the first object has been destroyed
  // and deleted, which shows that freeing a copy did not free the strings it came from.
  for (INT Round = 0; Round < 2; Round++) {
    UTestHelpCommandlet* Object = Construct<UTestHelpCommandlet>(Class);
    ASSERT_NE(Object, nullptr);
    EXPECT_STREQ(*Object->HelpCmd, "batchexport");
    EXPECT_STREQ(*Object->HelpWebLink, "none");
    EXPECT_STREQ(*Object->HelpParm[0], "package");
    EXPECT_STREQ(*Object->HelpParm[1], "");
    EXPECT_STREQ(*Object->HelpParm[15], "path");
    // Copies of their own: changing or freeing them leaves the defaults alone.
    EXPECT_NE(*Object->HelpCmd, *Default->HelpCmd);
    Object->HelpCmd = "changed";
    Object->ConditionalDestroy();
    delete Object;
  }
  EXPECT_STREQ(*Default->HelpCmd, "batchexport");
}

TEST(Commandlet, MainWithoutAScriptMainReturnsZero) {
  // These statics are shared by the tests of this class. The result is set to 55 so that an event
  // raised by mistake shows as a return value other than 0 as well as in the count.
  UTestEventCommandlet::Events = 0;
  UTestEventCommandlet::EventResult = 55;
  UTestEventCommandlet* Native = Construct<UTestEventCommandlet>(UTestEventCommandlet::StaticClass());
  ASSERT_NE(Native, nullptr);
  EXPECT_EQ(Native->Main("-anything"), 0);
  // A script class without "Main" is the same.
  UClass* Script = MakeScriptClass(UTestEventCommandlet::StaticClass(), "NoMainCommandlet", 0);
  UCommandlet* Object = Construct<UCommandlet>(Script);
  ASSERT_NE(Object, nullptr);
  EXPECT_EQ(Object->Main("x"), 0);
  // The count covers both calls above, as the script class derives from the same native class and
  // would count in the same static.
  EXPECT_EQ(UTestEventCommandlet::Events, 0);
}

TEST(Commandlet, MainRaisesTheScriptEventWithTheParametersAndAZeroResult) {
  UFunction* ScriptMain = nullptr;
  UClass* Script = MakeScriptClass(UTestEventCommandlet::StaticClass(), "MainCommandlet", 1, &ScriptMain);
  UCommandlet* Object = Construct<UCommandlet>(Script);
  ASSERT_NE(Object, nullptr);
  UTestEventCommandlet::EventResult = 42;
  EXPECT_EQ(Object->Main("-run level=3"), 42);
  EXPECT_EQ(UTestEventCommandlet::Events, 1);
  // The event has to receive the very function made for the script class, not just one of the same
  // name.
  EXPECT_EQ(UTestEventCommandlet::LastFunction, ScriptMain);
  EXPECT_EQ(UTestEventCommandlet::LastParms, "-run level=3");
  // The result is already 0 when the event starts, so a script Main that sets no result would give
  // 0 and not leftover memory.
  EXPECT_EQ(UTestEventCommandlet::ResultSeenBefore, 0);
  // Called directly, without Main in between, the event still hands back the 42 set above and
  // passes the empty string on.
  EXPECT_EQ(Object->eventMain(FString("")), 42);
  EXPECT_EQ(UTestEventCommandlet::LastParms, "");
}

TEST(Commandlet, TheScriptNativeMainIsFoundByName) {
  // Dropping the lookups first leaves the commandlet table as the one source, so a hit below can
  // have come from nowhere else.
  ClearNativeLookups();
  AddNativeLookup(&FindCoreUCommandletNative);
  EXPECT_EQ(FindNative("intUCommandletexecMain"), &GCoreUCommandletNatives[0].Func);
  // The lookup minds case: the lower case m is enough to miss.
  EXPECT_EQ(FindNative("intUCommandletexecmain"), nullptr);
  // An entry with a null name ends the table, here right after its single native.
  EXPECT_EQ(GCoreUCommandletNatives[1].Name, nullptr);

  UFunction* Main = new (UCommandlet::StaticClass(), "Main") UFunction((UFunction*)nullptr);
  Main->FunctionFlags |= FUNC_Native;
  // Bind fills NativeEntry from the registered lookups, so the lookup has to be added and the
  // native flag set before it.
  Main->Bind();
  EXPECT_TRUE(Main->NativeEntry == static_cast<Native>(&UCommandlet::execMain));
}

// Loading Core.u declares "Main" as a native event bound to execMain. That
// declaration is no script implementation: run as one, execMain would run Main,
// which raises the event again without end.
TEST(Commandlet, TheNativeDeclarationOfMainIsNoScriptImplementation) {
  GIsScriptable = 1;
  ClearNativeLookups();
  AddNativeLookup(&FindCoreUCommandletNative);
  const TArray<const FScriptEventLayout*> Events = FindScriptEventLayouts("Core", "Commandlet");
  ASSERT_EQ(Events.Num(), 1);
  UFunction* Main = BuildScriptEvent(*Events(0), UCommandlet::StaticClass());
  EXPECT_EQ(Main->FunctionFlags, (DWORD)(FUNC_Native | FUNC_Event));
  EXPECT_TRUE(Main->NativeEntry == static_cast<Native>(&UCommandlet::execMain));
  FArchive Ar;
  // The class is linked again once the declaration has been added, and before a subclass is made
  // from it.
  UCommandlet::StaticClass()->Link(Ar, 0);
  UClass* Script = MakeScriptClass(UCommandlet::StaticClass(), "PlainCommandlet", 0);
  UCommandlet* Object = Construct<UCommandlet>(Script);
  ASSERT_NE(Object, nullptr);
  // The script object does find the inherited declaration. The 0 below therefore comes from Main
  // telling a native declaration from a script body, not from a failed search.
  EXPECT_EQ(Object->FindFunction(FName("Main")), Main);
  EXPECT_EQ(Object->Main("x"), 0);
}

TEST(Commandlet, TheScriptNativeRunsAnOverriddenMainAndStoresItsResult) {
  UTestNativeCommandlet::Calls.clear();
  UTestNativeCommandlet* Object = Construct<UTestNativeCommandlet>(UTestNativeCommandlet::StaticClass());
  ASSERT_NE(Object, nullptr);
  // No argument, then the end of the parameters.
  BYTE Code[] = {EX_EndFunctionParms, EX_Nothing};
  FFrame Stack(Object);
  Stack.Code = Code;
  // A start value that is neither 0 nor the expected 100 shows that execMain really wrote the
  // result.
  INT Result = -1;
  Object->execMain(Stack, &Result);
  EXPECT_EQ(Result, 100);
  // The native reads past the end marker and stops there: the pointer has moved one byte and
  // stands on EX_Nothing.
  EXPECT_EQ(Stack.Code, Code + 1);
  ASSERT_EQ(UTestNativeCommandlet::Calls.size(), 1u);
  // An argument left out of the script call reaches Main as an empty string.
  EXPECT_EQ(UTestNativeCommandlet::Calls[0], "");
}

TEST(Commandlet, TheScriptNativeOfAScriptCommandletRaisesTheEvent) {
  UFunction* ScriptMain = nullptr;
  UClass* Script = MakeScriptClass(UTestEventCommandlet::StaticClass(), "NativeToEvent", 1, &ScriptMain);
  UCommandlet* Object = Construct<UCommandlet>(Script);
  UTestEventCommandlet::EventResult = 9;
  UTestEventCommandlet::Events = 0;
  BYTE Code[] = {EX_EndFunctionParms, EX_Nothing};
  FFrame Stack(Object);
  Stack.Code = Code;
  INT Result = 0;
  // The call goes from the script native to Main and from there to the event, and the event's 9
  // comes back the same way into Result.
  Object->execMain(Stack, &Result);
  EXPECT_EQ(Result, 9);
  EXPECT_EQ(UTestEventCommandlet::Events, 1);
  EXPECT_EQ(UTestEventCommandlet::LastFunction, ScriptMain);
}

// The language.

namespace {

class LanguageTest : public FStartedDiscTest {
protected:
  void SetUp() override {
    // Both word files have to exist before the base SetUp runs. The det file leaves out False,
    // which lets a test see the fallback to the int text.
    Dir.WriteFile("System/Core.int", "[General]\nNone=None\nTrue=True\nFalse=False\nYes=Yes\nNo=No\n");
    Dir.WriteFile("System/Core.det", "[General]\nNone=Nichts\nTrue=Wahr\nYes=Ja\nNo=Nein\n");
    FStartedDiscTest::SetUp();
    // Cleared last, so notices from earlier tests or from the start itself are not counted.
    UTestLanguageWatcher::Heard.clear();
  }
};

}  // namespace

TEST_F(LanguageTest, ChangingTheLanguageRelocalizesTheWordsAndTellsEveryObjectInOrder) {
  UObject* Outer = UObject::GetTransientOuter();
  UObject* First = UObject::StaticConstructObject(UTestLanguageWatcher::StaticClass(), Outer, "First");
  UObject* Second = UObject::StaticConstructObject(UTestLanguageWatcher::StaticClass(), Outer, "Second");
  // The order of notices checked below is that of the object indices, so the test first makes sure
  // that First has the lower one.
  ASSERT_LT(First->GetIndex(), Second->GetIndex());
  EXPECT_STREQ(UObject::GetLanguage(), "int");

  UObject::SetLanguage("det");
  EXPECT_STREQ(UObject::GetLanguage(), "det");
  EXPECT_STREQ(GLanguage, "det");
  EXPECT_STREQ(GNone, "Nichts");
  EXPECT_STREQ(GTrue, "Wahr");
  EXPECT_STREQ(GFalse, "False");  // not in Core.det: the int text
  EXPECT_STREQ(GYes, "Ja");
  EXPECT_STREQ(GNo, "Nein");
  ASSERT_EQ(UTestLanguageWatcher::Heard.size(), 2u);
  EXPECT_EQ(UTestLanguageWatcher::Heard[0], First);
  EXPECT_EQ(UTestLanguageWatcher::Heard[1], Second);

  // Parsing follows the new words.
  INT OnOff = 0;
  // OnOff starts at 0, so the 1 below proves that the word Wahr was taken as true.
  EXPECT_TRUE(ParseUBOOL("Flag=Wahr", "Flag=", OnOff));
  EXPECT_EQ(OnOff, 1);

  UObject::SetLanguage("int");
  EXPECT_STREQ(GNone, "None");
  EXPECT_STREQ(GTrue, "True");
  // Two watchers heard two changes each: 2 + 2 = 4.
  EXPECT_EQ(UTestLanguageWatcher::Heard.size(), 4u);
}

TEST_F(LanguageTest, TheSameLanguageInAnotherCaseChangesNothing) {
  UObject::StaticConstructObject(UTestLanguageWatcher::StaticClass(), UObject::GetTransientOuter(), "Watcher");
  // A marker that relocalizing would overwrite: if it survives, the words were not read again.
  appStrcpy(GNone, "Untouched");
  UObject::SetLanguage("INT");
  EXPECT_STREQ(GLanguage, "int");
  EXPECT_STREQ(GNone, "Untouched");
  EXPECT_TRUE(UTestLanguageWatcher::Heard.empty());
  UObject::SetLanguage("det");
  UObject::SetLanguage("DET");
  EXPECT_STREQ(GLanguage, "det");
  // Only the change from int to det is heard. DET compares equal to det, so it sends no notice and
  // the stored spelling stays in lower case.
  EXPECT_EQ(UTestLanguageWatcher::Heard.size(), 1u);
}

TEST_F(LanguageTest, AWordLongerThanItsBufferIsCut) {
  std::string Long(100, 'x');
  Dir.WriteFile("System/Core.frt", "[General]\nNone=" + Long + "\n");
  UObject::SetLanguage("frt");
  // The last place of the buffer is kept for the terminator, so 100 letters shrink to one less
  // than the buffer size.
  EXPECT_EQ(appStrlen(GNone), LOCALIZED_WORD_SIZE - 1);
  // A code too long for GLanguage is cut as well.
  const std::string LongCode(80, 'q');
  UObject::SetLanguage(LongCode.c_str());
  // Of the 80 letters the first 63 are kept, and with the terminator they take 64 characters.
  EXPECT_EQ(appStrlen(GLanguage), 63);
  EXPECT_EQ(std::string(GLanguage), LongCode.substr(0, 63));
}
