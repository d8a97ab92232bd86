// The script-package composer and the ScriptPackages tool: composed packages
// load over the native classes and match their tables, declared script-only
// classes compose and load, and a package whose layout differs from the native
// class stops the program naming package, class and property.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string>
#include <vector>

#include "Tests/Core/Object/LoaderTestFixture.h"
#include "Core/Object/ClassBuilder.h"
#include "Tests/Support/ProcessRunner.h"
#include "Tools/ScriptKit/ScriptPackageComposer.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Object/System.h"
#include "Tests/Support/TempDir.h"
#include "Tests/Support/TestNativePackage.h"
#include "Tests/Support/TestNativePackageAll.h"
#include "Tests/Support/TestNativePackageConfig.h"
#include "Tests/Support/TestNativePackageLoad.h"
#include "Tests/Support/TestNativePackageProperties.h"
#include "Tests/Support/TestNativePackageSave.h"
#include "Tests/Support/TestNativePackageScript.h"

namespace {

// Checks composed packages against the native classes they belong to, and checks declared classes
// that are added to them. Most loading tests follow one path: register the native classes, parse
// any declarations, let ComposeAll write each package to the disc and reset the loaders, then load
// and compare with the layout tables. The order counts, since the composer works from the
// registered tables and the loader from the saved files. Other tests run the command-line tool as
// a separate process and judge its exit code, output and files. The error tables give each row its
// own composer.
const char* const GMenuDeclarations =
    "# script-only content\n"
    "package TestPkg\n"
    "class MenuPage extends TestTailBase within Object\n"
    "  var int Count\n"
    "  var bool bShown\n"
    "  var bool bFocused   # shares bShown's word\n"
    "  var object(TestTailBase) Owner\n"
    "  var class(Subsystem) Kind\n"
    "  var float Values[3]\n"
    "  function Open\n"
    "  state Idle\n"
    "    function Tick\n"
    "  end\n"
    "class SubPage extends MenuPage\n"
    "  var name Title\n";

// Unlike the fixture of the declaration tests, this one derives from FLoaderTest, so the tests
// that run script code switch GIsScriptable on themselves and put the old value back.
class ComposerTest : public FLoaderTest {
public:
  FScriptPackageComposer Composer;

  // Composes and saves every package the composer knows into the disc's System folder.
  void ComposeAll() {
    // Goes through the packages in the composer's own order, which starts with Core. Names met in
    // declarations count as well: the test that declares a package "Reader" loads it after this
    // call.
    for (const std::string& Package : Composer.PackageNames()) {
      FString Error;
      const FString Filename = FString::Printf("../System/%s.u", Package.c_str());
      // A failed assertion leaves this helper and skips the reset below; the calling test itself
      // goes on to its next line.
      ASSERT_TRUE(Composer.ComposeAndSave(Package.c_str(), *Filename, &Error)) << Package << ": " << *Error;
    }
    // Done once after the last save, so that the loads which follow start from the files now on
    // the disc.
    UObject::ResetLoaders(nullptr, 0, 1);
  }
};

// Covers the whole table of native classes. Loading has to bind the existing native class to its
// package, so the loop at the end inspects the native class objects and not new ones.
TEST_F(ComposerTest, EveryRegisteredClassComposesSavesAndLoadsOverItsNativeClass) {
  // Comes before PackageNames, which is expected to list Core and at least one more package at
  // that point.
  RegisterEveryTestClass();
  const std::vector<std::string> Packages = Composer.PackageNames();
  ASSERT_GE(Packages.size(), 2u);
  EXPECT_EQ(Packages[0], "Core");
  ComposeAll();

  // The composed Object carries the object header the table gives.
  const FScriptClassLayout* ObjectLayout = FindScriptClassLayout("Core", "Object");
  ASSERT_NE(ObjectLayout, nullptr);
  // Asks for the composed counterpart of a native class. It is a separate UClass, which is why its
  // properties and size can be compared with the native class.
  UClass* ComposedObject = Composer.ComposedClass(UObject::StaticClass());
  ASSERT_NE(ComposedObject, nullptr);
  for (INT i = 0; i < ObjectLayout->NumMembers; i++) {
    // Filler entries of the table stand for space without a property, so there is nothing to look
    // up for them.
    if (!ObjectLayout->Members[i].IsFiller()) {
      EXPECT_NE(FindField<UProperty>(ComposedObject, ObjectLayout->Members[i].Name), nullptr)
          << ObjectLayout->Members[i].Name;
    }
  }
  // Fillers included, the composed layout has to come out at exactly the size the C++ compiler
  // gives UObject.
  EXPECT_EQ(ComposedObject->GetPropertiesSize(), (INT)sizeof(UObject));

  for (const std::string& Package : Packages)
    ASSERT_NE(UObject::LoadPackage(nullptr, Package.c_str(), 0), nullptr) << Package << "\n" << Warn.All();
  // Counts the classes seen, because a loop over an empty list would pass without testing
  // anything.
  INT Checked = 0;
  for (const FScriptClassLayout* Layout = GetFirstScriptClassLayout(); Layout; Layout = Layout->NextLayout) {
    UClass* Native = Layout->StaticClass();
    SCOPED_TRACE(Layout->ClassName);
    // A native class exists before any load, so its linker is the sign that the package file was
    // really attached to it.
    EXPECT_NE(Native->GetLinker(), nullptr) << "bound to its package";
    FString Property, Error;
    // On a mismatch the call names the property and the reason in its two output strings, which go
    // into the failure message.
    EXPECT_TRUE(MatchesNativeLayout(Native, &Property, &Error)) << *Property << ": " << *Error;
    EXPECT_EQ(Native->GetPropertiesSize(), Layout->Size);
    Checked++;
  }
  // A lower bound, so that adding classes does not break the test while losing registrations does.
  EXPECT_GE(Checked, 33);
  EXPECT_TRUE(Warn.Lines.empty()) << Warn.All();
}

TEST_F(ComposerTest, DeclaredScriptOnlyClassesComposeAndLoad) {
  RegisterEveryTestClass();
  FString Error;
  // Has to come before ComposeAll: MenuPage and SubPage join TestPkg, the package that also holds
  // tabled classes, and are saved in the same file.
  ASSERT_TRUE(Composer.ParseDeclarations(GMenuDeclarations, "Menu.txt", &Error)) << *Error;
  ComposeAll();
  ASSERT_NE(UObject::LoadPackage(nullptr, "TestPkg", 0), nullptr) << Warn.All();

  UClass* Menu = LoadClass<UObject>(nullptr, "TestPkg.MenuPage");
  ASSERT_NE(Menu, nullptr) << Warn.All();
  UClass* Base = UTestTailBase::StaticClass();
  // The file was made with a composed parent, yet the loaded class must hang below the native one.
  EXPECT_EQ(Menu->GetSuperClass(), Base);
  EXPECT_EQ(Menu->WithinClass, UObject::StaticClass());
  UIntProperty* Count = FindField<UIntProperty>(Menu, "Count");
  ASSERT_NE(Count, nullptr);
  // The first declared property follows the parent's unpadded size, aligned to 4, and so may lie
  // in what C++ counts as tail padding of the parent. Using the full size here would expect the
  // wrong offset.
  EXPECT_EQ(Count->Offset, ScriptAlignUp(Base->UnpaddedSize, 4));
  UBoolProperty* Shown = FindField<UBoolProperty>(Menu, "bShown");
  UBoolProperty* Focused = FindField<UBoolProperty>(Menu, "bFocused");
  ASSERT_TRUE(Shown && Focused);
  EXPECT_EQ(Shown->Offset, Focused->Offset);
  // Neighbouring bools share a word and take bits from the top down: bShown gets 0x80000000 and
  // bFocused the next lower bit, 0x40000000.
  EXPECT_EQ(Shown->BitMask, 0x80000000u);
  EXPECT_EQ(Focused->BitMask, 0x40000000u);
  UObjectProperty* Owner = FindField<UObjectProperty>(Menu, "Owner");
  ASSERT_NE(Owner, nullptr);
  EXPECT_EQ(Owner->PropertyClass, Base) << "the composed class became the native one on load";
  UClassProperty* Kind = FindField<UClassProperty>(Menu, "Kind");
  ASSERT_NE(Kind, nullptr);
  // Subsystem was written without its package and still has to resolve to the native class.
  EXPECT_EQ(Kind->MetaClass, USubsystem::StaticClass());
  UFloatProperty* Values = FindField<UFloatProperty>(Menu, "Values");
  ASSERT_NE(Values, nullptr);
  EXPECT_EQ(Values->ArrayCount, 3);

  UFunction* Open = FindField<UFunction>(Menu, "Open");
  ASSERT_NE(Open, nullptr);
  EXPECT_EQ(Open->GetOuter(), Menu);
  UState* Idle = FindField<UState>(Menu, "Idle");
  ASSERT_NE(Idle, nullptr);
  // Looked up in the state, since Tick is declared inside Idle and is not a function of the class
  // itself.
  UFunction* Tick = FindField<UFunction>(Idle, "Tick");
  ASSERT_NE(Tick, nullptr);
  EXPECT_EQ(Tick->GetOuter(), Idle);

  UClass* Sub = LoadClass<UObject>(nullptr, "TestPkg.SubPage");
  ASSERT_NE(Sub, nullptr);
  // SubPage extends a class declared in the same text, so its parent must be the loaded MenuPage.
  EXPECT_EQ(Sub->GetSuperClass(), Menu);
  EXPECT_NE(FindField<UNameProperty>(Sub, "Title"), nullptr);
  EXPECT_GE(Sub->GetPropertiesSize(), Menu->GetPropertiesSize());

  // An object of the script class runs its empty function.
  UObject* Page = UObject::StaticConstructObject(Sub, UObject::GetTransientPackage(), NAME_None, 0);
  ASSERT_NE(Page, nullptr);
  // Open belongs to MenuPage and is run on a SubPage. It has neither parameters nor a return
  // value, so no record is needed and null is passed.
  Page->ProcessEvent(Open, nullptr);
  // The tabled class still matches its table.
  FString Property;
  // Repeated for the parent class, to show that adding script-only classes to its package left its
  // own layout untouched.
  EXPECT_TRUE(MatchesNativeLayout(Base, &Property, &Error)) << *Property << ": " << *Error;
}

// A declaration naming a tabled class adds code to it: its events get bodies
// (with locals), new functions join it; its layout, defaults and the table's
// parameters stay, and it still loads over the native class.
TEST_F(ComposerTest, ATabledClassTakesBodiesAndFunctionsFromDeclarations) {
  // The native TestObject must be known first; otherwise the declaration would describe a new
  // class instead of adding to the table's.
  RegisterEveryTestClass();
  FString Error;
  // Report is declared without parameters because the table supplies them, and yet its code may
  // name the parameter Text. The code assigns "reported" to Text and returns 2.5. Extra is new to
  // the class, so it states its own return type. The default line changes a value of the native
  // class without touching its layout.
  ASSERT_TRUE(Composer.ParseDeclarations("package TestPkg\n"
                                         "class TestObject extends Object\n"
                                         "  event Report\n"
                                         "    local int Unused\n"
                                         "    code\n"
                                         "      let\n"
                                         "      local Text\n"
                                         "      stringconst \"reported\"\n"
                                         "      return\n"
                                         "      floatconst 2.5\n"
                                         "    end\n"
                                         "  function Extra returns int\n"
                                         "    code\n"
                                         "      return\n"
                                         "      intconst 7\n"
                                         "    end\n"
                                         "  default IntValue 42\n",
                                         "D", &Error))
      << *Error;
  ComposeAll();
  ASSERT_NE(UObject::LoadPackage(nullptr, "TestPkg", 0), nullptr) << Warn.All();
  UClass* Class = UTestObject::StaticClass();
  ASSERT_NE(Class->GetLinker(), nullptr) << "bound to the file";
  FString Property;
  // Added functions, locals and defaults must not move any member, or the package could no longer
  // load over the native class.
  EXPECT_TRUE(MatchesNativeLayout(Class, &Property, &Error)) << *Property << ": " << *Error;

  // The flag is global and would carry over into later tests, so the old value is kept and
  // restored once the script calls are done.
  const UBOOL SavedScriptable = GIsScriptable;
  GIsScriptable = 1;
  UTestObject* Object = (UTestObject*)UObject::StaticConstructObject(Class, UObject::GetTransientPackage(), NAME_None, 0);
  ASSERT_NE(Object, nullptr);
  // The declared default reached the native class: a new object starts with 42.
  EXPECT_EQ(Object->IntValue, 42);
  UFunction* Report = Object->FindFunction(FName("Report"));
  ASSERT_NE(Report, nullptr);
  EXPECT_GT(Report->Script.Num(), 2) << "the declared body";
  // The braces zero the record, so 2.5 and "reported" can come from nothing but the script body.
  UTestObject_eventReport_Parms Parms{};
  Parms.Count = 3;
  Object->ProcessEvent(Report, &Parms);
  EXPECT_EQ(Parms.ReturnValue, 2.5f);
  // Read from the caller's record after the call: what the body assigned to its parameter is
  // visible there.
  EXPECT_STREQ(*Parms.Text, "reported");
  UFunction* Extra = Object->FindFunction(FName("Extra"));
  ASSERT_NE(Extra, nullptr);
  EXPECT_EQ(Extra->GetOuter(), Class);
  // Extra has no parameters, so its record is just the INT return value at offset 0, and the
  // address of one INT will do.
  INT Seven = 0;
  Object->ProcessEvent(Extra, &Seven);
  GIsScriptable = SavedScriptable;
  EXPECT_EQ(Seven, 7);
}

// Code of one package reads a member of another package's class that none
// of its own classes derives from: the member is found, its import names
// the class's package, and the loaded code reads it.
TEST_F(ComposerTest, CodeReadsAMemberOfAnotherPackagesClass) {
  RegisterEveryTestClass();
  FString Error;
  // Peek evaluates Other as a context and reads IntValue inside it. The label Read stands right
  // behind the member expression; the composer turns "contextskip Read" into the distance to it.
  // Other is typed as plain Object, so the member has to be found by its full path and not through
  // the type of the parameter.
  ASSERT_TRUE(Composer.ParseDeclarations("package Reader\n"
                                         "class Peeker extends Object\n"
                                         "  function Peek object(Object) Other returns int\n"
                                         "    code\n"
                                         "      return\n"
                                         "      context\n"
                                         "      local Other\n"
                                         "      contextskip Read 4\n"
                                         "      instance TestPkg.TestObject.IntValue\n"
                                         "    Read:\n"
                                         "    end\n",
                                         "D", &Error))
      << *Error;
  ComposeAll();
  // TestPkg is loaded first, so the import in Reader finds the native TestObject already bound to
  // its package.
  ASSERT_NE(UObject::LoadPackage(nullptr, "TestPkg", 0), nullptr) << Warn.All();
  UClass* Peeker = LoadClass<UObject>(nullptr, "Reader.Peeker");
  ASSERT_NE(Peeker, nullptr) << Warn.All();

  const UBOOL SavedScriptable = GIsScriptable;
  GIsScriptable = 1;
  // Two objects are needed: the value sits in Target, while the code runs on Reader, whose class
  // has no IntValue.
  UTestObject* Target =
      (UTestObject*)UObject::StaticConstructObject(UTestObject::StaticClass(), UObject::GetTransientPackage(), NAME_None, 0);
  UObject* Reader = UObject::StaticConstructObject(Peeker, UObject::GetTransientPackage(), NAME_None, 0);
  ASSERT_TRUE(Target && Reader);
  // Set by hand on the object, so the 1234 returned below shows a read of this instance at run
  // time and not of a default.
  Target->IntValue = 1234;
  // Follows the declaration of Peek: the object reference first, then the return value. The 0
  // makes a missing write visible.
  struct {
    UObject* Other;
    INT ReturnValue;
  } Parms{Target, 0};
  Reader->ProcessEvent(Reader->FindFunction(FName("Peek")), &Parms);
  GIsScriptable = SavedScriptable;
  EXPECT_EQ(Parms.ReturnValue, 1234);
}

// Builds a package that is valid in itself but disagrees with the C++ layout, and expects the load
// to end the program. A shifted offset would make script and native code use different memory for
// the same member.
TEST_F(ComposerTest, APropertyAtAnotherOffsetThanTheNativeOneStopsTheProgram) {
  // In this style the test binary is started again for the death test and repeats this test up to
  // EXPECT_DEATH, so the setup has to work a second time in the child process.
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  RegisterEveryTestClass();
  FString Error;
  // Compose without saving, because the class is altered in memory before it is written.
  ASSERT_NE(Composer.Compose("TestPkg", &Error), nullptr) << *Error;
  // A property put in front of "Tail" moves it.
  UClass* Composed = Composer.ComposedClass(UTestTailBase::StaticClass());
  ASSERT_NE(Composed, nullptr);
  // Created inside the composed class, since a property has to have its class as outer object to
  // be saved as part of it.
  UIntProperty* Extra = new (Composed, FName("Extra"), RF_Public) UIntProperty;
  // The new property takes over the old head of the list before it becomes the head; in the
  // reverse order the remaining properties would be lost.
  Extra->Next = Composed->FirstChild;
  Composed->FirstChild = Extra;
  // Offsets follow the order of the child list, so linking again gives Extra the first place and
  // pushes Tail back. The defaults are rebuilt afterwards because their block has to fit the new
  // layout.
  Composed->Link(GArchiveDummySave, 1);
  Composed->BuildDefaults();
  // Saves the outer object of the class, which is the altered package, to the place where the
  // loader will look.
  ASSERT_TRUE(SavePackage(Composed->GetOuter(), nullptr, RF_Standalone, "../System/TestPkg.u"));
  UObject::ResetLoaders(nullptr, 0, 1);
  // The load runs in a child process, so its end does not stop the test run. The text is matched
  // against what the child writes to its error output and has to name package, class and property.
  EXPECT_DEATH(UObject::LoadPackage(nullptr, "TestPkg", 0),
               "Package TestPkg: class TestTailBase does not match its native class: property Tail: offset");
}

// Unreadable declarations name the file and line.
TEST(ScriptPackageComposer, DeclarationErrorsNameTheLine) {
  const std::string C = "package P\nclass A extends Object\n";
  // The three usage texts are shared by many rows; the one for events differs from the one for
  // functions in its first keyword.
  const std::string Default = "expected: default <Name>[<Index>] <text>";
  const std::string Function = "expected: function <Name> [<type> <Param>]... [returns <type>] [body <Body>]";
  const std::string Event = "expected: event <Name> [<type> <Param>]... [returns <type>] [body <Body>]";
  // Names are compared without case: "class a" repeats A, and "int A int a" repeats a parameter.
  // Words with a meaning, such as "returns" and "body", cannot be parameter names, and a function
  // with a return value may not have a parameter called ReturnValue. Variables, functions and
  // states of a class share one set of names, so a function X after a variable X is refused. An
  // error found at the end of the text, such as a state without "end", gives the line where the
  // state began.
  const struct {
    std::string Text;
    std::string Error;
  } Cases[] = {
      {"class A extends Object\n", "D:1: class outside a package"},
      {"package P\nclass A Object\n", "D:2: expected: class <Name> extends <Parent> [within <Class>] [checkpoint]"},
      {"package P\nclass A extends Object checkpoint now\n",
       "D:2: expected: class <Name> extends <Parent> [within <Class>] [checkpoint]"},
      {"package P\nvar int X\n", "D:2: var outside a class"},
      {C + "var vector X\n", "D:3: unknown type vector"},
      {C + "var int X[0]\n", "D:3: expected: var <type> <Name>[<Count>]"},
      {C + "var int X[\n", "D:3: expected: var <type> <Name>[<Count>]"},
      {C + "state S\nstate T\n", "D:4: state outside a class"},
      {C + "state S\n", "D:3: state without end"},
      {C + "end\n", "D:3: end without state"},
      {C + "class a extends Object\n", "D:3: class declared twice"},
      {"package P\nreplicate\n", "D:2: unknown declaration"},
      {"package P\ndefault X 1\n", "D:2: default outside a class"},
      {C + "state S\ndefault X 1\nend\n", "D:4: default outside a class"},
      {C + "default X\n", "D:3: " + Default},
      {C + "default X   # only a comment\n", "D:3: " + Default},
      {C + "default X[a] 1\n", "D:3: " + Default},
      {C + "default X[] 1\n", "D:3: " + Default},
      {C + "default 1X 1\n", "D:3: " + Default},
      {"package P\nfunction F\n", "D:2: function outside a class"},
      {"package P\nevent F\n", "D:2: event outside a class"},
      {C + "function\n", "D:3: " + Function},
      {C + "function F vector V\n", "D:3: unknown type vector"},
      {C + "function F int\n", "D:3: " + Function},
      {C + "function F int A int a\n", "D:3: " + Function},
      {C + "function F int returns\n", "D:3: " + Function},
      {C + "function F int Body body B\n", "D:3: " + Function},
      {C + "function F int 2A\n", "D:3: " + Function},
      {C + "function F int A[2]\n", "D:3: " + Function},
      {C + "function F returns\n", "D:3: " + Function},
      {C + "function F returns int int B\n", "D:3: " + Function},
      {C + "function F int ReturnValue returns int\n", "D:3: " + Function},
      {C + "function F body\n", "D:3: " + Function},
      {C + "function F body B returns int\n", "D:3: " + Function},
      {C + "function F body B C\n", "D:3: " + Function},
      {C + "event F object(A X\n", "D:3: " + Event},
      {C + "function F\nevent f\n", "D:4: function declared twice"},
      {C + "state S\nfunction F\nfunction F int X\nend\n", "D:5: function declared twice"},
      {C + "state S\nend\nstate s\nend\n", "D:5: member declared twice"},
      {C + "var int X\nvar bool x\n", "D:4: member declared twice"},
      {C + "var int X\nfunction X\n", "D:4: member declared twice"},
      {C + "function X\nstate X\nend\n", "D:4: member declared twice"},
  };
  for (const auto& Case : Cases) {
    // Needed for each row because most of them declare class A in package P, which a shared
    // composer would refuse as declared twice.
    FScriptPackageComposer Composer;
    FString Error;
    EXPECT_FALSE(Composer.ParseDeclarations(Case.Text, "D", &Error)) << Case.Text;
    // The whole message is compared, so a change to its wording, line or source name has to be
    // made here too.
    EXPECT_STREQ(*Error, Case.Error.c_str()) << Case.Text;
  }
}

TEST_F(ComposerTest, DeclaredClassesNeedKnownParentsAndFreeNames) {
  RegisterEveryTestClass();
  // These texts parse and fail when the package is composed. For a class that has a table, the
  // table rules: the declaration may not add properties, name another parent, give a native
  // function a body or list parameters for a known event. Errors about a function carry its own
  // line; the others carry the line of the class.
  const struct {
    const char* Text;
    const char* Error;
  } Cases[] = {
      {"package TestPkg\nclass A extends NoSuchClass\n", "D:2: class A: no parent class NoSuchClass"},
      {"package TestPkg\nclass TestTailBase extends Object\nvar int X\n",
       "D:2: class TestTailBase: composed from its table, its layout is native: it declares no properties, structs, "
       "enumerations or within class"},
      {"package TestPkg\nclass TestTailDerived extends Object\n",
       "D:2: class TestTailDerived: composed from its table, it extends TestTailBase"},
      {"package TestPkg\nclass TestObject extends Object\nfunction Scale\n",
       "D:3: class TestObject: function Scale: the table's function is native: it takes no body"},
      {"package TestPkg\nclass TestObject extends Object\nevent Report int N\n",
       "D:3: class TestObject: function Report: the table gives its parameters: it declares none"},
      {"package TestPkg\nclass A extends Object within Nowhere\n", "D:2: class A: no within class Nowhere"},
      {"package TestPkg\nclass A extends Object\nvar object(Nope) X\n", "D:2: class A: property X: no class Nope"},
  };
  for (const auto& Case : Cases) {
    // TestPkg is composed anew for every row, so a failed attempt leaves nothing behind for the
    // next.
    FScriptPackageComposer Each;
    FString Error;
    ASSERT_TRUE(Each.ParseDeclarations(Case.Text, "D", &Error)) << *Error;
    EXPECT_EQ(Each.Compose("TestPkg", &Error), nullptr) << Case.Text;
    EXPECT_STREQ(*Error, Case.Error);
  }
}

// The tool writes Core.u; a fresh object system loads it over the native Core
// classes, each bound to the file and matching its table.
TEST_F(ComposerTest, TheToolWritesCoreThatLoadsOverTheNativeClasses) {
  FTempDir Dir;
  // The extra class is declared in Core itself, so the tool has to merge declared and tabled
  // classes into one file.
  Dir.WriteFile("menu.txt", "package Core\nclass MenuPage extends Object\nvar int Count\nfunction Open\n");
  // The first argument is the output folder and the others are declaration files. The folder
  // System is not created here; the tool has to make it.
  const FProcessResult Run = RunProcess(SCRIPT_PACKAGES_EXE, {Dir.Path() + "/System", Dir.Path() + "/menu.txt"});
  ASSERT_EQ(Run.ExitCode, 0) << Run.Output;
  // One line for each package, in the order they are composed. The comparison is exact, so a new
  // package or another order has to be entered here.
  EXPECT_EQ(Run.Output, "Core.u\nEngine.u\nOrbDrv.u\nOrbAudio.u\nGXDrv.u\nGameplay.u\nGUI.u\nzulBase.u\nzulAI.u\nzulCharacters.u\nzulEffects.u\nzulScripted.u\nzulHUD.u\nzulInventory.u\nzulEnvironment.u\nzulGameplay.u\nzulMP.u\nzulVehicles.u\n");
  ASSERT_TRUE(Dir.Exists("System/Core.u"));
  const std::string Bytes = Dir.ReadFile("System/Core.u");
  // The tool wrote to a temporary folder; its bytes are copied to the path from which this test's
  // loader reads packages.
  Put("../System/Core.u", std::vector<BYTE>(Bytes.begin(), Bytes.end()));

  ASSERT_NE(UObject::LoadPackage(nullptr, "Core", 0), nullptr) << Warn.All();
  INT Checked = 0;
  for (const FScriptClassLayout* Layout = GetFirstScriptClassLayout(); Layout; Layout = Layout->NextLayout) {
    // The list holds layouts of other packages as well, but Core.u is the one file copied to the
    // disc, so the others cannot be bound.
    if (appStricmp(Layout->PackageName, "Core") != 0)
      continue;
    SCOPED_TRACE(Layout->ClassName);
    UClass* Native = Layout->StaticClass();
    EXPECT_NE(Native->GetLinker(), nullptr);
    FString Property, Error;
    EXPECT_TRUE(MatchesNativeLayout(Native, &Property, &Error)) << *Property << ": " << *Error;
    Checked++;
  }
  // Guards against a filter that skips every layout, in which case no comparison would have been
  // made.
  EXPECT_GE(Checked, 3);
  UClass* Menu = LoadClass<UObject>(nullptr, "Core.MenuPage");
  ASSERT_NE(Menu, nullptr) << Warn.All();
  EXPECT_NE(FindField<UFunction>(Menu, "Open"), nullptr);
  // Object leaves no room at its end, so the first property of a direct child starts at
  // sizeof(UObject).
  EXPECT_EQ(FindField<UIntProperty>(Menu, "Count")->Offset, (INT)sizeof(UObject));
  EXPECT_TRUE(Warn.Lines.empty()) << Warn.All();
}

// The words a package file holds (its names and texts: runs of name
// characters ended by a zero byte), sorted: what a package says, whatever the
// order of its tables.
std::vector<std::string> WordsOf(const std::string& Bytes) {
  std::vector<std::string> Words;
  std::string Run;
  for (char C : Bytes) {
    // The cast is needed because isalnum is undefined for negative values, and a plain char may be
    // negative for bytes from 0x80 up.
    if (std::isalnum((unsigned char)C) || C == '_') {
      Run += C;
      continue;
    }
    // A run counts if it has two or more characters and a zero byte follows. In the bytes "Tag",
    // 0, "x", 0, "ab!" this keeps Tag, drops x as too short and drops ab because "!" ends it.
    // Short runs are common by accident in binary data.
    if (C == '\0' && Run.size() >= 2)
      Words.push_back(Run);
    // Cleared at each byte that is not a name character, whether or not the run was kept; a run
    // that reaches the end of the file is dropped.
    Run.clear();
  }
  // Sorting removes the order of the file, and set_difference in the test below requires sorted
  // input.
  std::sort(Words.begin(), Words.end());
  return Words;
}

// A package does not depend on what packages composed before it read of
// other packages' classes. Code of the GUI package reading a member of
// LevelInfo declares the members of its whole chain, Actor's among them;
// zulBase, composed later, then wrote Actor members (a bullet hole's
// bMoveAllowed) into its classes' defaults only in that case, and the
// unnamed properties of later packages took other numbers. (The order of a
// package's tables follows the order objects were made in, which those
// declarations change; its size and its words do not.)
TEST(ScriptPackagesTool, APackageIsTheSameWhateverEarlierPackagesRead) {
  // Two output folders, so that the same packages from both runs can be compared side by side.
  FTempDir Plain, Reading;
  // The probe sits in GUI, which is composed before the packages compared below, and reads a
  // member of an Engine class.
  Reading.WriteFile("reader.txt",
                    "package GUI\n"
                    "class ComposeOrderProbe extends Object\n"
                    "  function Peek object(Object) Other returns float\n"
                    "    code\n"
                    "      return\n"
                    "      context\n"
                    "      local Other\n"
                    "      contextskip Read 4\n"
                    "      instance Engine.LevelInfo.RealElapsedTime\n"
                    "    Read:\n"
                    "    end\n");
  FProcessResult Run = RunProcess(SCRIPT_PACKAGES_EXE, {Plain.Path(), DISC_TEST_DECLARATIONS});
  ASSERT_EQ(Run.ExitCode, 0) << Run.Output;
  // Both runs end with the same declarations; the reader is the one difference in the input.
  Run = RunProcess(SCRIPT_PACKAGES_EXE, {Reading.Path(), Reading.Path() + "/reader.txt", DISC_TEST_DECLARATIONS});
  ASSERT_EQ(Run.ExitCode, 0) << Run.Output;
  // A check on the test itself: if the reader had no effect on GUI.u, equal packages later on
  // would prove nothing.
  EXPECT_NE(Plain.ReadFile("GUI.u"), Reading.ReadFile("GUI.u")) << "the reader is in GUI.u";
  for (const char* Package : {"zulBase.u", "zulAI.u", "zulVehicles.u", "DiscTest.u"}) {
    const std::string A = Plain.ReadFile(Package), B = Reading.ReadFile(Package);
    // The plain bytes are not compared, as the order of the tables may differ; an equal size still
    // catches added or missing entries.
    EXPECT_EQ(A.size(), B.size()) << Package;
    const std::vector<std::string> WordsA = WordsOf(A), WordsB = WordsOf(B);
    std::vector<std::string> OnlyA, OnlyB;
    // Taken in both directions, because one difference shows just what the second list lacks.
    // Repeats count: a word found twice in A and once in B appears once in OnlyA.
    std::set_difference(WordsA.begin(), WordsA.end(), WordsB.begin(), WordsB.end(), std::back_inserter(OnlyA));
    std::set_difference(WordsB.begin(), WordsB.end(), WordsA.begin(), WordsA.end(), std::back_inserter(OnlyB));
    // The lists can be long, so the message gives their sizes and the first word of each; the
    // checks for empty keep it from reading element 0 of an empty list.
    EXPECT_TRUE(OnlyA.empty() && OnlyB.empty())
        << Package << ": " << OnlyA.size() << " words only without the reader (first "
        << (OnlyA.empty() ? "" : OnlyA[0]) << "), " << OnlyB.size() << " only with it (first "
        << (OnlyB.empty() ? "" : OnlyB[0]) << ")";
  }
}

TEST(ScriptPackagesTool, ReportsUnreadableDeclarationsAndWrongUse) {
  FTempDir Dir;
  // The error is on the second line, after a valid package line, so the line number in the output
  // is tested too.
  Dir.WriteFile("bad.txt", "package Core\nvar int X\n");
  FProcessResult Run = RunProcess(SCRIPT_PACKAGES_EXE, {Dir.Path(), Dir.Path() + "/bad.txt"});
  // Exit code 1 stands for declarations that cannot be used, whether unreadable or wrong; the call
  // without arguments at the end gives 2.
  EXPECT_EQ(Run.ExitCode, 1);
  EXPECT_NE(Run.Output.find("bad.txt:2: var outside a class"), std::string::npos) << Run.Output;
  // The declarations are read before anything is written, so a bad file leaves no package behind.
  EXPECT_FALSE(Dir.Exists("Core.u"));
  // The folder exists and the file does not, so the failure has to come from reading the
  // declarations.
  Run = RunProcess(SCRIPT_PACKAGES_EXE, {Dir.Path(), Dir.Path() + "/missing.txt"});
  EXPECT_EQ(Run.ExitCode, 1);
  EXPECT_NE(Run.Output.find("missing.txt: cannot read"), std::string::npos) << Run.Output;
  Run = RunProcess(SCRIPT_PACKAGES_EXE, {});
  EXPECT_EQ(Run.ExitCode, 2);
}

}  // namespace
