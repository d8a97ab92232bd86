// The object system's console commands: GET and SET of class defaults (live
// objects and the ini file included), OBJ GARBAGE under NOGC, LOGSUP, the
// commands that are recognised and those passed on, and malformed lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Foundation/Config.h"
#include "Core/Foundation/FileManagerHost.h"
#include "Core/Foundation/Localize.h"
#include "Core/Object/Package.h"
#include "Tests/Support/StartedDiscTest.h"
#include "Tests/Core/Script/ScriptTestUtil.h"
#include "Tests/Support/TempDir.h"
#include "Tests/Support/TestNativePackage.h"
#include "Tests/Support/TestNativePackageProperties.h"
#include "Tests/Support/LogCapture.h"

// A configuration class ("System") with a configured int and string and a plain
// int; counts the PostEditChange calls each object receives.
class UTestExecTarget : public UObject {
  DECLARE_CLASS(UTestExecTarget, UObject, CLASS_Config, "TestPkg")

public:
  enum { bSwitch = 0x80000000 };

  INT Level;
  FStringNoInit Title;
  INT Plain;
  DWORD Bits;
  INT EditChanges;  // native only

  UTestExecTarget() {}
  void StaticConstructor();
  void PostEditChange() override {
    UObject::PostEditChange();
    EditChanges++;
  }
};

class UTestExecTargetChild : public UTestExecTarget {
  DECLARE_CLASS(UTestExecTargetChild, UTestExecTarget, 0, "TestPkg")

public:
  UTestExecTargetChild() {}
};

IMPLEMENT_CLASS(UTestExecTarget)
IMPLEMENT_CLASS(UTestExecTargetChild)

void UTestExecTarget::StaticConstructor() {
  UClass* TheClass = GetClass();
  new (TheClass, "bSwitch", RF_Public) UBoolProperty(CPP_PROPERTY(Bits), bSwitch, "Test", CPF_Config);
  new (TheClass, "Plain", RF_Public) UIntProperty(CPP_PROPERTY(Plain), "Test", CPF_Edit);
  new (TheClass, "Title", RF_Public) UStrProperty(CPP_PROPERTY(Title), "Test", CPF_Config);
  new (TheClass, "Level", RF_Public) UIntProperty(CPP_PROPERTY(Level), "Test", CPF_Config);
  Level = 1;
  Title = "Start";
  Plain = 2;
  Bits = 0;
  EditChanges = 0;
}

namespace {


// A started engine whose configuration cache reads and writes a temporary disc
// (system ini "orbgame.ini").
class ObjectExecTest : public FStartedDiscTest {
protected:
  void SetUp() override {
    Files.MakeDirectory("../System");
    FStartedDiscTest::SetUp();
  }
  void WriteIni(const std::string& Name, const std::string& Text) { Dir.WriteFile("System/" + Name, Text); }
  std::string ReadIni(const std::string& Name) const { return Dir.ReadFile("System/" + Name); }

  // Runs one command; its result and every line it wrote.
  UBOOL Exec(const TCHAR* Cmd) {
    Out.Lines.clear();
    return UObject::StaticExec(Cmd, Out);
  }
  // The text of the single line the last command wrote.
  std::string OnlyLine() const {
    EXPECT_EQ(Out.Lines.size(), 1u);
    return Out.Lines.empty() ? std::string("<no line>") : Out.Lines[0].Text;
  }

  template <class T>
  static T* New(const TCHAR* Name) {
    return (T*)UObject::StaticConstructObject(T::StaticClass(), UObject::CreatePackage(nullptr, "ExecPkg"),
                                              FName(Name));
  }
  template <class T>
  static T* Defaults() {
    return (T*)T::StaticClass()->GetDefaultObject();
  }

  FLogCapture Out;
};

TEST_F(ObjectExecTest, RecognisedAndPassedOnCommands) {
  Defaults<UTestObject>();
  struct FCase {
    const TCHAR* Cmd;
    UBOOL Handled;
  };
  const FCase Cases[] = {
      {"DUMPNATIVES", 1},
      {"dumpnatives extra words", 1},
      {"GTIME", 1},
      {"  gtime", 1},
      {"LOGSUP", 1},
      {"OBJ", 0},
      {"OBJ LIST", 0},
      {"OBJ LIST CLASS=TestObject", 0},
      {"OBJ GARBAGEX", 0},
      {"OBJGARBAGE", 0},
      {"GETX TestObject IntValue", 0},
      {"SETTINGS", 0},
      {"LOGSUPPRESS", 0},
      {"", 0},
      {"   ", 0},
      {"EXIT", 0},
      {"ScriptFunction 1 2", 0},
  };
  for (const FCase& C : Cases) {
    EXPECT_EQ(Exec(C.Cmd), C.Handled) << C.Cmd;
    EXPECT_TRUE(Out.Lines.empty()) << C.Cmd;
  }
}

TEST_F(ObjectExecTest, GetPrintsElementZeroOfEachPropertyKind) {
  RegisterTestPropertyClasses();
  UTestPropertyObject* D = Defaults<UTestPropertyObject>();
  ASSERT_NE(D, nullptr);
  D->ClassRef = UTestObject::StaticClass();
  struct FCase {
    const TCHAR* Cmd;
    const TCHAR* Printed;
  };
  const FCase Cases[] = {
      {"GET TestPropertyObject IntValue", "7"},
      {"get testpropertyobject intvalue", "7"},
      {"GET \"TestPropertyObject\" \"IntValue\"", "7"},
      {"GET TestPropertyObject FloatValue", "2.500000"},
      {"GET TestPropertyObject ByteValue", "3"},
      {"GET TestPropertyObject ShortValue", "-4"},
      {"GET TestPropertyObject bFlag", "False"},
      {"GET TestPropertyObject bOther", "True"},
      {"GET TestPropertyObject ObjectRef", "None"},
      {"GET TestPropertyObject ClassRef", "Class'TestPkg.TestObject'"},
      {"GET TestPropertyObject NameValue", "DefaultName"},
      {"GET TestPropertyObject StrValue", "Default"},
      {"GET TestPropertyObject IntArray", "(1,2)"},
      {"GET TestPropertyObject StrArray", "(\"a\")"},
      {"GET TestPropertyObject StaticInts", "0"},  // element 0 only
      {"GET TestPropertyObject Point", "(X=1.000000,Y=2.000000,Label=\"P\",Ref=None)"},
      {"GET TestPropertyObject Location", "(X=1.000000,Y=2.000000,Z=3.000000)"},
      {"GET TestPropertyObject MapValue", ""},
      // Inherited properties are found through the parent.
      {"GET TestPropertyChild IntValue", "7"},
      {"GET TestPropertyChild ChildValue", "21"},
  };
  for (const FCase& C : Cases) {
    EXPECT_TRUE(Exec(C.Cmd)) << C.Cmd;
    ASSERT_EQ(Out.Lines.size(), 1u) << C.Cmd;
    EXPECT_EQ(Out.Lines[0].Text, C.Printed) << C.Cmd;
    EXPECT_EQ(Out.Lines[0].Event, NAME_Log) << C.Cmd;
  }
}

TEST_F(ObjectExecTest, GetPrintsLongValuesWhole) {
  RegisterTestPropertyClasses();
  UTestPropertyObject* D = Defaults<UTestPropertyObject>();
  const std::string LongText(5000, 'x');
  D->StrValue.Value = LongText.c_str();
  std::string Ints = "(";
  D->IntArray.Empty();
  for (INT i = 0; i < 2000; i++) {
    D->IntArray.AddItem(100000 + i);
    // Appended (a literal + a moved string trips GCC 12's false -Wrestrict at -O3).
    Ints.append(i ? "," : "").append(std::to_string(100000 + i));
  }
  Ints += ")";
  const std::string Label(3000, 'L');
  D->Point.Label.Value = Label.c_str();
  std::string Strs = "(";
  D->StrArray.Empty();
  for (INT i = 0; i < 5; i++) {
    const std::string Element(1000, (TCHAR)('a' + i));
    D->StrArray.AddItem(FString(Element.c_str()));
    Strs += (i ? ",\"" : "\"") + Element + "\"";
  }
  Strs += ")";

  EXPECT_TRUE(Exec("GET TestPropertyObject StrValue"));
  EXPECT_EQ(OnlyLine(), LongText);
  EXPECT_TRUE(Exec("GET TestPropertyObject IntArray"));
  EXPECT_EQ(OnlyLine(), Ints);
  EXPECT_TRUE(Exec("GET TestPropertyObject Point"));
  EXPECT_EQ(OnlyLine(), "(X=1.000000,Y=2.000000,Label=\"" + Label + "\",Ref=None)");
  EXPECT_TRUE(Exec("GET TestPropertyObject StrArray"));
  EXPECT_EQ(OnlyLine(), Strs);
}

TEST_F(ObjectExecTest, MalformedLinesAreReportedAndHandled) {
  RegisterTestPropertyClasses();
  const std::string LongClass(300, 'C');
  const std::string LongProperty(300, 'P');
  struct FCase {
    std::string Cmd;
    std::string Warning;
  };
  const FCase Cases[] = {
      {"GET", "Unrecognized class "},
      {"SET", "Unrecognized class "},
      {"GET    ", "Unrecognized class "},
      {"GET NoSuchExecClass IntValue", "Unrecognized class NoSuchExecClass"},
      {"SET NoSuchExecClass IntValue 5", "Unrecognized class NoSuchExecClass"},
      {"GET " + LongClass + " IntValue", "Unrecognized class " + LongClass},
      // A property is not a class, even where it is found by name.
      {"GET IntValue IntValue", "Unrecognized class IntValue"},
      {"GET TestPropertyObject", "Unrecognized property "},
      {"SET TestPropertyObject", "Unrecognized property "},
      {"GET TestPropertyObject NoSuchProperty", "Unrecognized property NoSuchProperty"},
      {"SET TestPropertyObject NoSuchProperty 5", "Unrecognized property NoSuchProperty"},
      {"GET TestPropertyObject " + LongProperty, "Unrecognized property " + LongProperty},
      // A property of a child is not one of its parent.
      {"GET TestPropertyObject ChildValue", "Unrecognized property ChildValue"},
      // Functions and structs are fields, not properties.
      {"GET TestPropertyObject OnTest", "Unrecognized property OnTest"},
      {"GET TestPropertyObject TestPoint", "Unrecognized property TestPoint"},
  };
  for (const FCase& C : Cases) {
    EXPECT_TRUE(Exec(C.Cmd.c_str())) << C.Cmd;
    ASSERT_EQ(Out.Lines.size(), 1u) << C.Cmd;
    EXPECT_EQ(Out.Lines[0].Text, C.Warning) << C.Cmd;
    EXPECT_EQ(Out.Lines[0].Event, NAME_ExecWarning) << C.Cmd;
  }
  // Nothing was changed by the refused SETs.
  EXPECT_EQ(Defaults<UTestPropertyObject>()->IntValue, 7);

  // A SET without a value imports empty text: the int is left as it was.
  UTestPropertyObject* Live = New<UTestPropertyObject>("Live");
  EXPECT_TRUE(Exec("SET TestPropertyObject IntValue"));
  EXPECT_TRUE(Out.Lines.empty());
  EXPECT_EQ(Live->IntValue, 7);
  EXPECT_EQ(Defaults<UTestPropertyObject>()->IntValue, 7);
  // A value the property refuses changes nothing either.
  EXPECT_TRUE(Exec("SET TestPropertyObject ByteValue nonsense"));
  EXPECT_EQ(Live->ByteValue, 3);
  EXPECT_EQ(Defaults<UTestPropertyObject>()->ByteValue, 3);
}

TEST_F(ObjectExecTest, SetChangesDefaultsLiveObjectsAndTheIniFile) {
  WriteIni("orbgame.ini", "[TestPkg.TestExecTarget]\nLevel=3\n");
  ASSERT_EQ(Defaults<UTestExecTarget>()->Level, 3);
  UTestExecTarget* A = New<UTestExecTarget>("A");
  UTestExecTargetChild* B = New<UTestExecTargetChild>("B");
  UTestObject* Other = New<UTestObject>("Other");
  ASSERT_EQ(A->Level, 3);

  EXPECT_TRUE(Exec("SET TestExecTarget Level 42"));
  EXPECT_TRUE(Out.Lines.empty());
  EXPECT_EQ(A->Level, 42);
  EXPECT_EQ(B->Level, 42);  // objects of child classes too
  EXPECT_EQ(A->EditChanges, 1);
  EXPECT_EQ(B->EditChanges, 1);
  EXPECT_EQ(Other->IntValue, 7);
  EXPECT_EQ(Defaults<UTestExecTarget>()->Level, 42);
  // The family's defaults were reloaded from the saved section.
  EXPECT_EQ(Defaults<UTestExecTargetChild>()->Level, 42);
  EXPECT_EQ(ReadIni("orbgame.ini"), "[TestPkg.TestExecTarget]\nLevel=42\nTitle=Start\nbSwitch=False\n\n");
  EXPECT_TRUE(Exec("GET TestExecTarget Level"));
  EXPECT_EQ(OnlyLine(), "42");

  // The rest of the line after the blanks is the value; a bool takes the words.
  EXPECT_TRUE(Exec("SET TestExecTarget Title   two words, and more  "));
  EXPECT_STREQ(*A->Title, "two words, and more  ");
  EXPECT_STREQ(*Defaults<UTestExecTarget>()->Title, "two words, and more  ");
  EXPECT_TRUE(Exec("set testexectarget bswitch true"));
  EXPECT_EQ(A->Bits, (DWORD)UTestExecTarget::bSwitch);
  EXPECT_EQ(Defaults<UTestExecTarget>()->Bits, (DWORD)UTestExecTarget::bSwitch);

  // A fresh cache finds every value in the file.
  NewConfig();
  FString Value;
  ASSERT_TRUE(GConfig->GetString("TestPkg.TestExecTarget", "Level", Value, nullptr));
  EXPECT_STREQ(*Value, "42");
  ASSERT_TRUE(GConfig->GetString("TestPkg.TestExecTarget", "Title", Value, nullptr));
  EXPECT_STREQ(*Value, "two words, and more  ");
  ASSERT_TRUE(GConfig->GetString("TestPkg.TestExecTarget", "bSwitch", Value, nullptr));
  EXPECT_STREQ(*Value, "True");
  EXPECT_EQ(A->EditChanges, 3);
}

TEST_F(ObjectExecTest, SetOfAPlainPropertyChangesTheDefaultsButNotTheFile) {
  UTestExecTarget* A = New<UTestExecTarget>("A");
  EXPECT_TRUE(Exec("SET TestExecTarget Plain 9"));
  EXPECT_EQ(A->Plain, 9);
  EXPECT_EQ(Defaults<UTestExecTarget>()->Plain, 9);
  // New objects start from the new default.
  EXPECT_EQ(New<UTestExecTarget>("Later")->Plain, 9);
  EXPECT_EQ(ReadIni("orbgame.ini").find("Plain"), std::string::npos);

  // A class that is not configured: the defaults and objects change, no file
  // is written.
  UTestObject* T = New<UTestObject>("T");
  EXPECT_TRUE(Exec("SET TestObject IntValue -12"));
  EXPECT_EQ(T->IntValue, -12);
  EXPECT_EQ(Defaults<UTestObject>()->IntValue, -12);
  EXPECT_EQ(ReadIni("orbgame.ini").find("TestObject"), std::string::npos);
}

TEST_F(ObjectExecTest, SetOfALongValueKeepsItWhole) {
  UTestExecTarget* A = New<UTestExecTarget>("A");
  const std::string LongText(6000, 'v');
  EXPECT_TRUE(Exec(("SET TestExecTarget Title " + LongText).c_str()));
  EXPECT_EQ(std::string(*A->Title), LongText);
  EXPECT_TRUE(Exec("GET TestExecTarget Title"));
  EXPECT_EQ(OnlyLine(), LongText);
  EXPECT_NE(ReadIni("orbgame.ini").find("Title=" + LongText + "\n"), std::string::npos);
}

TEST_F(ObjectExecTest, GlobalSetPropertyWithoutImmediateLeavesLiveObjects) {
  UTestExecTarget* A = New<UTestExecTarget>("A");
  UProperty* Level = FindField<UProperty>(UTestExecTarget::StaticClass(), "Level");
  ASSERT_NE(Level, nullptr);
  UObject::GlobalSetProperty("17", UTestExecTarget::StaticClass(), Level, Level->Offset, 0);
  EXPECT_EQ(A->Level, 1);
  EXPECT_EQ(A->EditChanges, 0);
  EXPECT_EQ(Defaults<UTestExecTarget>()->Level, 17);
  EXPECT_NE(ReadIni("orbgame.ini").find("Level=17\n"), std::string::npos);
}

TEST_F(ObjectExecTest, ClassWithoutDefaultsPrintsAnEmptyLineAndSetsOnlyObjects) {
  UClass* Class = UTestTailBase::StaticClass();
  UTestTailBase* Live = New<UTestTailBase>("Live");
  TArray<BYTE> Saved = Class->Defaults;
  Class->Defaults.Empty();
  EXPECT_TRUE(Exec("GET TestTailBase Tail"));
  EXPECT_EQ(OnlyLine(), "");
  EXPECT_TRUE(Exec("SET TestTailBase Tail 5"));
  EXPECT_TRUE(Out.Lines.empty());
  EXPECT_EQ(Live->Tail, 5);
  EXPECT_EQ(Class->Defaults.Num(), 0);
  Class->Defaults = Saved;
  EXPECT_EQ(Defaults<UTestTailBase>()->Tail, 11);
}

TEST_F(ObjectExecTest, ObjGarbageCollectsEvenUnderNoGC) {
  UObject* Kept = New<UTestObject>("Kept");
  Kept->AddToRoot();
  New<UTestObject>("Garbage");
  GNoGC = 1;
  UObject::CollectGarbage(RF_Native);
  ASSERT_NE(FindObject<UTestObject>(ANY_PACKAGE, "Garbage"), nullptr);

  EXPECT_TRUE(Exec("OBJ GARBAGE"));
  EXPECT_TRUE(Out.Lines.empty());
  EXPECT_EQ(FindObject<UTestObject>(ANY_PACKAGE, "Garbage"), nullptr);
  EXPECT_EQ(FindObject<UTestObject>(ANY_PACKAGE, "Kept"), Kept);
  EXPECT_NE(UTestObject::StaticClass()->GetDefaultObject(), nullptr);
  // The switch is in force again.
  EXPECT_EQ(GNoGC, 1u);
  New<UTestObject>("Again");
  UObject::CollectGarbage(RF_Native);
  EXPECT_NE(FindObject<UTestObject>(ANY_PACKAGE, "Again"), nullptr);

  // Without the switch it collects as well and leaves the switch off.
  GNoGC = 0;
  EXPECT_TRUE(Exec("obj   garbage"));
  EXPECT_EQ(FindObject<UTestObject>(ANY_PACKAGE, "Again"), nullptr);
  EXPECT_EQ(GNoGC, 0u);
}

TEST_F(ObjectExecTest, LogsupSwitchesCategoriesByName) {
  auto Suppressed = [](const TCHAR* Name) {
    const FName Found(Name, NameFindOnly);
    return Found != NAME_None && (Found.GetFlags() & NAMEFLAG_Suppress) != 0;
  };
  EXPECT_TRUE(Exec("LOGSUP DISABLE=ExecTestCategory"));
  EXPECT_TRUE(Suppressed("ExecTestCategory"));
  const FName Category("ExecTestCategory", NameFindOnly);
  Out.Logf((EName)Category.GetIndex(), "hidden %d", 1);
  EXPECT_TRUE(Out.Lines.empty());
  EXPECT_TRUE(Exec("logsup enable=exectestcategory"));
  EXPECT_FALSE(Suppressed("ExecTestCategory"));
  Out.Logf((EName)Category.GetIndex(), "shown %d", 1);
  EXPECT_EQ(OnlyLine(), "shown 1");

  // Both on one line: DISABLE= first, whatever the order on the line.
  EXPECT_TRUE(Exec("LOGSUP ENABLE=ExecBoth DISABLE=ExecBoth"));
  EXPECT_FALSE(Suppressed("ExecBoth"));
  EXPECT_TRUE(Exec("LOGSUP DISABLE=ExecOne ENABLE=ExecTwo"));
  EXPECT_TRUE(Suppressed("ExecOne"));
  EXPECT_FALSE(Suppressed("ExecTwo"));

  // "all" is an ordinary name.
  EXPECT_TRUE(Exec("LOGSUP DISABLE=all"));
  EXPECT_TRUE(Suppressed("all"));
  EXPECT_FALSE(Suppressed("Log"));
  EXPECT_FALSE(Suppressed("ExecWarning"));

  // Suppressing ExecWarning silences the commands' own warnings.
  EXPECT_TRUE(Exec("LOGSUP DISABLE=ExecWarning"));
  EXPECT_TRUE(Exec("GET NoSuchExecClass IntValue"));
  EXPECT_TRUE(Out.Lines.empty());
}

// Console calls of script functions go to the version of the object's current
// state, and only a console-callable version runs.
class ObjectExecScriptTest : public ScriptTest {
protected:
  // A function of Owner that sets A to Value.
  void AddSetter(UStruct* Owner, const TCHAR* Name, DWORD Flags, INT Value) {
    FTestScriptFunction Builder(Owner, Name, Flags);
    UFunction* Function = Builder.Finish();
    FScriptAssembler A;
    A.Let().InstanceVariable(O(Prop("A"))).IntConst(Value).Return().Nothing();
    SetScript(Function, A.MemoryForm());
  }
};

TEST_F(ObjectExecScriptTest, ConsoleCallRunsTheCurrentStatesVersion) {
  AddSetter(Class, "Ping", FUNC_Exec, 1);
  AddSetter(Class, "Quiet", FUNC_Exec, 3);
  UState* Angry = AddTestState(Class, "Angry");
  AddSetter(Angry, "Ping", FUNC_Exec, 2);
  // The state's version is not console-callable: the line is not handled.
  AddSetter(Angry, "Quiet", 0, 4);

  FLogCapture Out;
  EXPECT_TRUE(Obj->ScriptConsoleExec("Ping", Out, nullptr));
  EXPECT_EQ(Obj->A, 1);
  EXPECT_TRUE(Obj->ScriptConsoleExec("Quiet", Out, nullptr));
  EXPECT_EQ(Obj->A, 3);
  Obj->GotoState(FName("Angry"));
  EXPECT_TRUE(Obj->ScriptConsoleExec("ping", Out, nullptr));
  EXPECT_EQ(Obj->A, 2);
  Obj->A = 0;
  EXPECT_FALSE(Obj->ScriptConsoleExec("Quiet", Out, nullptr));
  EXPECT_EQ(Obj->A, 0);
  // A state is not a function.
  EXPECT_FALSE(Obj->ScriptConsoleExec("Angry", Out, nullptr));
  EXPECT_TRUE(Out.Lines.empty());
}

}  // namespace
