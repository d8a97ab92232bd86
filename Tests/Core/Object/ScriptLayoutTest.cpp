// Script layout tables and the class builder: every tabled class built from
// its table lays out as the compiler lays out the native class, constructors
// leave script-visible memory alone, and a loaded class that replaces a native
// one must match its table.
#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <string>

#include "Core/Object/ClassBuilder.h"
#include "Core/Foundation/CoreGlobals.h"
#include "Tests/Core/Object/LoaderTestFixture.h"
#include "Tools/ScriptKit/ScriptAssembler.h"
#include "Core/Foundation/MathTypes.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Object/System.h"
#include "Tests/Support/ScriptTableChecks.h"
#include "Tests/Support/TestNativePackage.h"
#include "Tests/Support/TestNativePackageAll.h"
#include "Tests/Support/TestNativePackageConfig.h"
#include "Tests/Support/TestNativePackageLoad.h"
#include "Tests/Support/TestNativePackageProperties.h"
#include "Tests/Support/TestNativePackageSave.h"
#include "Tests/Support/TestNativePackageScript.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace {

// The checker finds a table that does not match: a member listed out of order,
// a wrong bool mask, a missing native range.
struct FCheckedLayout {
  // With 8-byte pointers the members lie at 0, 4, 8 and 16: Ref is aligned to 8, which leaves four
  // unused bytes after Bits and makes the struct 24 bytes long.
  INT A;
  INT B;
  DWORD Bits;
  UObject* Ref;
};
// Each entry carries the true offset of its member; only the order is wrong.
constexpr FScriptMember GSwapped[] = {
    MakeScriptMember<INT>("B", 0, offsetof(FCheckedLayout, B)),
    MakeScriptMember<INT>("A", 0, offsetof(FCheckedLayout, A)),
};
// The result is the index of the first entry that does not fit, or -1 when the whole table
// matches. B is listed first, where the rules place a member at offset 0, but its native offset is
// 4, so entry 0 is reported.
static_assert(ScriptLayoutMismatch(GSwapped, 2, 0, 1, sizeof(FCheckedLayout), -1, alignof(FCheckedLayout)) == 0);
constexpr FScriptMember GBadMask[] = {
    MakeScriptMember<INT>("A", 0, offsetof(FCheckedLayout, A)),
    MakeScriptMember<INT>("B", 0, offsetof(FCheckedLayout, B)),
    FScriptMember{"bX", 0, offsetof(FCheckedLayout, Bits), 1, 0x80000000u, &GScriptBoolType, 4},
    FScriptMember{"bY", 0, offsetof(FCheckedLayout, Bits), 1, 0x20000000u, &GScriptBoolType, 4},
};
// Bools in a row share a word and take its bits from the top down. bX rightly has 0x80000000, but
// bY has to follow with 0x40000000, so entry 3 is reported.
static_assert(ScriptLayoutMismatch(GBadMask, 4, 0, 1, 24, -1, 8) == 3);
constexpr FScriptMember GGood[] = {
    MakeScriptMember<INT>("A", 0, offsetof(FCheckedLayout, A)),
    MakeScriptMember<INT>("B", 0, offsetof(FCheckedLayout, B)),
    FScriptMember{"bX", 0, offsetof(FCheckedLayout, Bits), 1, 0x80000000u, &GScriptBoolType, 4},
    FScriptMember{"bY", 0, offsetof(FCheckedLayout, Bits), 1, 0x40000000u, &GScriptBoolType, 4},
    MakeScriptMember<UObject*>("Ref", 0, offsetof(FCheckedLayout, Ref)),
};
// A size that does not fit is reported as the index just past the last entry, which is why the
// shortened table below yields 4, its own length.
static_assert(ScriptLayoutMismatch(GGood, 5, 0, 1, sizeof(FCheckedLayout), -1, alignof(FCheckedLayout)) == -1);
// Without its last member the block is smaller than the native one.
static_assert(ScriptLayoutMismatch(GGood, 4, 0, 1, sizeof(FCheckedLayout), -1, alignof(FCheckedLayout)) == 4);

// An event's record: function parameters never share a bool word, so two
// bools take two words; a class's properties would share one.
struct FCheckedRecord {
  // Three words at offsets 0, 4 and 8, so the record is 12 bytes long.
  DWORD bA;
  DWORD bB;
  INT Result;
};
// Each bool uses the top bit of its own word, so both masks are 0x80000000.
constexpr FScriptMember GRecordBools[] = {
    FScriptMember{"bA", CPF_Parm, 0, 1, 0x80000000u, &GScriptBoolType, 4},
    FScriptMember{"bB", CPF_Parm, 4, 1, 0x80000000u, &GScriptBoolType, 4},
    MakeScriptMember<INT>("Result", CPF_Parm | CPF_OutParm | CPF_ReturnParm, offsetof(FCheckedRecord, Result)),
};
static_assert(ScriptEventMismatch(GRecordBools, 3, sizeof(FCheckedRecord), alignof(FCheckedRecord)) == -1);
// The same table checked by the rules for a class fails at entry 1: there bB would share the word
// of bA at offset 0 with the mask 0x40000000.
static_assert(ScriptLayoutMismatch(GRecordBools, 3, 0, 1, sizeof(FCheckedRecord), -1, alignof(FCheckedRecord)) == 1);
// The return value must come last, and every member is a parameter.
constexpr FScriptMember GReturnFirst[] = {
    FScriptMember{"bA", CPF_Parm | CPF_OutParm | CPF_ReturnParm, 0, 1, 0x80000000u, &GScriptBoolType, 4},
    FScriptMember{"bB", CPF_Parm, 4, 1, 0x80000000u, &GScriptBoolType, 4},
    MakeScriptMember<INT>("Result", CPF_Parm, offsetof(FCheckedRecord, Result)),
};
// The offsets and masks are the good ones from above; only the return flag has moved. Entry 0 is
// reported because it claims to be the return value while others follow it.
static_assert(ScriptEventMismatch(GReturnFirst, 3, sizeof(FCheckedRecord), alignof(FCheckedRecord)) == 0);
constexpr FScriptMember GNotAParm[] = {
    FScriptMember{"bA", CPF_Parm, 0, 1, 0x80000000u, &GScriptBoolType, 4},
    FScriptMember{"bB", 0, 4, 1, 0x80000000u, &GScriptBoolType, 4},
};
// bB lies at the right place but lacks CPF_Parm, so entry 1 is reported. The record is two words:
// 8 bytes, aligned to 4.
static_assert(ScriptEventMismatch(GNotAParm, 2, 8, 4) == 1);

TEST(ScriptLayout, EveryTabledClassBuildsAsItsTableAndTheCompilerLayItOut) {
  RegisterEveryTestClass();
  UPackage* Package = UObject::CreatePackage(nullptr, "ScriptLayoutBuild");
  FTableComposer Composer(Package);
  FTableCheckCounts Counts;
  CheckTabledClassesBuildAsTheirTables(Composer, nullptr, Counts);
  // The checks run inside the helper, once per table it visits. These lower bounds make the test
  // fail if the walk finds few tables or none.
  EXPECT_GE(Counts.Classes, 35);
  EXPECT_GE(Counts.Members, 100);
  EXPECT_GE(Counts.CrossChecked, 60);
}

TEST(ScriptLayout, BuiltDefaultsAreTheNativeClassDefaults) {
  RegisterTestPropertyClasses();
  UPackage* Package = UObject::CreatePackage(nullptr, "ScriptLayoutBuild");
  FTableComposer Composer(Package);
  UClass* Class = Composer.Build(UTestPropertyObject::StaticClass());
  // Reading the built class's defaults through the native type works only because both have the
  // same layout, which the test above establishes.
  const UTestPropertyObject* Defaults = (const UTestPropertyObject*)Class->GetDefaults();
  ASSERT_NE(Defaults, nullptr);
  EXPECT_EQ(Defaults->IntValue, 7);
  EXPECT_EQ(Defaults->BoolBits, (DWORD)UTestPropertyObject::bOther);
  EXPECT_EQ(Defaults->NameValue, FName("DefaultName"));
  EXPECT_EQ(Defaults->StrValue.Value, FString("Default"));
  // An ASSERT, because the next check indexes the second element.
  ASSERT_EQ(Defaults->IntArray.Num(), 2);
  EXPECT_EQ(Defaults->IntArray(1), 2);
  // A copy, not the native defaults' own array.
  EXPECT_NE(Defaults->IntArray.GetData(),
            ((const UTestPropertyObject*)UTestPropertyObject::StaticClass()->GetDefaults())->IntArray.GetData());
  EXPECT_EQ(Defaults->Location.Z, 3.f);
  // Point is a struct inside the object and Label a string inside that, so this covers values
  // nested below the top level.
  EXPECT_EQ(Defaults->Point.Label.Value, FString("P"));
}

TEST(ScriptLayout, StructsAndEnumerationsBuildFromTheirTables) {
  RegisterTestPropertyClasses();
  // Levels is a compile-time constant that points at this array, which therefore needs static
  // storage. The count of 3 given below has to agree with the number of names.
  static constexpr const TCHAR* Names[] = {"Low", "Mid", "High"};
  static constexpr FScriptEnumLayout Levels{"TestLevels", Names, 3};
  UPackage* Package = UObject::CreatePackage(nullptr, "ScriptLayoutBuild");
  // A struct that serves only as the outer of what is built here. Building the same table again in
  // the same scope has to return the object already there.
  UStruct* Scope = new (Package, "Scope", RF_Public) UStruct((UStruct*)nullptr);
  UEnum* Enum = BuildScriptEnum(Levels, Scope);
  ASSERT_EQ(Enum->Names.Num(), 3);
  EXPECT_EQ(Enum->Names(2), FName("High"));
  EXPECT_EQ(BuildScriptEnum(Levels, Scope), Enum) << "found again, not built twice";

  // The struct "TestPoint", as the table of its class names it.
  const FScriptClassLayout* Owner = FindScriptClassLayout("TestPkg", "TestPropertyObject");
  ASSERT_NE(Owner, nullptr);
  const FScriptStructLayout* PointLayout = nullptr;
  // An entry may have no name, so that is tested before the comparison. PointLayout stays null if
  // no member matches, and the ASSERT after the loop stops the test there.
  for (INT i = 0; i < Owner->NumMembers; i++)
    if (Owner->Members[i].Name && appStricmp(Owner->Members[i].Name, "Point") == 0)
      PointLayout = Owner->Members[i].Type->Struct;
  ASSERT_NE(PointLayout, nullptr);
  UStruct* Point = BuildScriptStruct(*PointLayout, Scope);
  // The built size and the offsets of Label and Ref are compared with the compiler's own numbers
  // for FTestPoint, not with figures written into the table.
  EXPECT_EQ(Point->GetPropertiesSize(), (INT)sizeof(FTestPoint));
  EXPECT_EQ(FindField<UProperty>(Point, "Label")->Offset, offsetof(FTestPoint, Label));
  EXPECT_EQ(FindField<UProperty>(Point, "Ref")->Offset, offsetof(FTestPoint, Ref));
  EXPECT_EQ(BuildScriptStruct(*PointLayout, Scope), Point);
}

TEST(ScriptLayout, TheSystemObjectsPropertiesComeFromItsTable) {
  UClass* Class = USystem::StaticClass();
  const FScriptClassLayout* Layout = FindScriptClassLayout("Core", "System");
  ASSERT_NE(Layout, nullptr);
  FString Property, Error;
  // On a mismatch the call fills in the property and the reason, which are printed with the
  // failure.
  EXPECT_TRUE(MatchesNativeLayout(Class, &Property, &Error)) << *Property << ": " << *Error;
  UArrayProperty* Paths = FindField<UArrayProperty>(Class, "Paths");
  ASSERT_NE(Paths, nullptr);
  // Masked, because this check concerns the config flag alone and others may be set beside it.
  EXPECT_EQ(Paths->PropertyFlags & CPF_Config, (DWORD)CPF_Config);
  EXPECT_EQ(Paths->Offset, offsetof(USystem, Paths));
  ASSERT_NE(Paths->Inner, nullptr);
  // The element type of an array is held by its Inner property: strings for Paths, names for
  // Suppress.
  EXPECT_EQ(Paths->Inner->GetClass(), UStrProperty::StaticClass());
  UArrayProperty* Suppress = FindField<UArrayProperty>(Class, "Suppress");
  ASSERT_NE(Suppress, nullptr);
  EXPECT_EQ(Suppress->Inner->GetClass(), UNameProperty::StaticClass());
  // The constructor's flag word is a native range: never stored or configured.
  UProperty* Flag = FindField<UProperty>(Class, *ScriptFillerName(offsetof(USystem, bSaveLicenseeVersion)));
  ASSERT_NE(Flag, nullptr);
  // The whole flag word is compared, so a stray CPF_Config or any other extra flag fails as well.
  EXPECT_EQ(Flag->PropertyFlags, CPF_Native | CPF_Transient);
  EXPECT_EQ(Flag->ArrayCount, 4);
}

// Each event of each table is a function whose parameters lie exactly where
// the record's members do.
TEST(ScriptLayout, EventsBuildAsFunctionsLaidOutAsTheirRecords) {
  RegisterEveryTestClass();
  UPackage* Package = UObject::CreatePackage(nullptr, "ScriptLayoutBuild");
  FTableComposer Composer(Package);
  INT Events = 0;
  // The tables form a linked list through NextLayout. For each one the class is built first, then
  // its event tables are looked up by package and class name; a class without events simply skips
  // the inner loop.
  for (const FScriptClassLayout* Layout = GetFirstScriptClassLayout(); Layout; Layout = Layout->NextLayout) {
    UClass* Class = Composer.Build(Layout->StaticClass());
    const TArray<const FScriptEventLayout*> Tables = FindScriptEventLayouts(Layout->PackageName, Layout->ClassName);
    for (INT e = 0; e < Tables.Num(); e++) {
      const FScriptEventLayout& Event = *Tables(e);
      SCOPED_TRACE(Event.EventName);
      Events++;
      UFunction* Function = FindField<UFunction>(Class, Event.EventName);
      ASSERT_NE(Function, nullptr);
      EXPECT_EQ(Function->GetOuter(), Class);
      EXPECT_EQ(Function->FunctionFlags, Event.FunctionFlags);
      // An event, or a native script calls (keeping its number; one found by
      // name has none).
      if (!(Event.FunctionFlags & FUNC_Event)) {
        EXPECT_NE(Function->FunctionFlags & FUNC_Native, 0u);
        EXPECT_EQ(Function->NativeIndex, Event.NativeIndex >= 0 ? Event.NativeIndex : 0);
      } else {
        EXPECT_NE(Function->FunctionFlags & FUNC_Event, 0u);
      }
      EXPECT_EQ(Function->ParmCount, Event.NumMembers);
      // The function's fields and the table's entries are walked side by side. The count above is
      // only an EXPECT, so a function with too few fields is stopped by the null check inside the
      // loop.
      UField* Field = Function->FirstChild;
      INT End = 0;
      for (INT i = 0; i < Event.NumMembers; i++, Field = Field->Next) {
        const FScriptMember& M = Event.Members[i];
        ASSERT_NE(Field, nullptr);
        UProperty* P = (UProperty*)Field;
        EXPECT_STREQ(P->GetName(), M.Name);
        EXPECT_STREQ(P->GetClass()->GetName(), ExpectedPropertyClass(M.Type->Kind));
        EXPECT_EQ(P->Offset, M.Offset) << P->GetName();
        // CPF_NeedCtorLink is masked out of the built property's flags, so a property that gained
        // it while being built still agrees with its table entry.
        EXPECT_EQ(P->PropertyFlags & ~CPF_NeedCtorLink, M.PropertyFlags);
        if (M.Type->Kind == SK_Bool) {
          EXPECT_EQ(((UBoolProperty*)P)->BitMask, 0x80000000u);
        }
        if (M.PropertyFlags & CPF_ReturnParm) {
          EXPECT_EQ(Function->ReturnValueOffset, M.Offset);
        }
        // Overwritten on every pass, so after the loop it holds the end of the last parameter. It
        // stays 0 for a function without parameters.
        End = P->Offset + P->ArrayCount * P->ElementSize;
      }
      EXPECT_EQ(Function->ParmsSize, End);
      // The C++ record may be longer than the parameters, since the compiler pads it to its
      // alignment: parameters ending at 44 in a record aligned to 8 make it 48 bytes.
      EXPECT_LE(Function->ParmsSize, Event.Size);
      if (Function->FunctionFlags & FUNC_Native) {
        // A parameter token per parameter, the end of the parameters, a byte.
        const INT Parms = Event.NumMembers - (Function->ReturnValueOffset != 0xFFFF);
        ASSERT_EQ(Function->Script.Num(), Parms * 5 + 2);
        for (INT i = 0; i < Parms; i++)
          EXPECT_EQ(Function->Script(i * 5), EX_NativeParm);
        EXPECT_EQ(Function->Script(Parms * 5), EX_EndFunctionParms);
      } else {
        // An event that is not native gets a minimal body that returns at once, so it can be
        // called before real script replaces it.
        ASSERT_EQ(Function->Script.Num(), 2);
        EXPECT_EQ(Function->Script(0), EX_Return);
      }
    }
  }
  EXPECT_GE(Events, 5);  // Object's two, Commandlet's Main, the test object's two

  // The test object's event, field by field against the compiler's record.
  UClass* Class = Composer.Build(UTestObject::StaticClass());
  UFunction* Report = FindField<UFunction>(Class, "Report");
  ASSERT_NE(Report, nullptr);
  // Six parameters and the return value, which counts as one of them.
  EXPECT_EQ(Report->ParmCount, 7);
  EXPECT_EQ(FindField<UProperty>(Report, "Text")->Offset, offsetof(UTestObject_eventReport_Parms, Text));
  EXPECT_EQ(FindField<UProperty>(Report, "bSecond")->Offset, offsetof(UTestObject_eventReport_Parms, bSecond));
  EXPECT_EQ(FindField<UProperty>(Report, "Level")->Offset, offsetof(UTestObject_eventReport_Parms, Level));
  EXPECT_EQ(Report->ReturnValueOffset, offsetof(UTestObject_eventReport_Parms, ReturnValue));
  // ParmsSize ends right behind the returned FLOAT and takes in no padding that may follow it in
  // the record.
  EXPECT_EQ(Report->ParmsSize, offsetof(UTestObject_eventReport_Parms, ReturnValue) + sizeof(FLOAT));
  UFunction* Scale = FindField<UFunction>(Class, "Scale");
  ASSERT_NE(Scale, nullptr);
  EXPECT_EQ(Scale->NativeIndex, 1999);
  // The flags equal FUNC_Native and nothing else, so Scale is a native that script calls and not
  // an event.
  EXPECT_EQ(Scale->FunctionFlags, (DWORD)FUNC_Native);
  EXPECT_EQ(Scale->ParmCount, 3);
  EXPECT_EQ(Scale->ReturnValueOffset, offsetof(UTestObject_execScale_Parms, ReturnValue));
  UFunction* Reset = FindField<UFunction>(Class, "Reset");
  ASSERT_NE(Reset, nullptr);
  EXPECT_EQ(Reset->ParmCount, 0);
  EXPECT_EQ(Reset->ReturnValueOffset, 0xFFFF);
}

// Native code fills the record, the script function reads its parameters and
// writes its out parameter and result back into the record.
TEST(ScriptLayout, AnEventRaisedWithItsRecordRunsTheScriptFunction) {
  GIsScriptable = 1;
  RegisterTestNativePackage();
  UPackage* Package = UObject::CreatePackage(nullptr, "ScriptLayoutBuild");
  FTableComposer Composer(Package);
  UClass* Class = Composer.Build(UTestObject::StaticClass());
  UFunction* Report = FindField<UFunction>(Class, "Report");
  ASSERT_NE(Report, nullptr);
  // Looks the name up among Report's own fields, so the script refers to the very properties whose
  // offsets match the record.
  auto Parm = [&](const char* Name) { return FScriptObject(Handle(FindField<UProperty>(Report, Name))); };
  // if (bFirst) { Text = "seen"; return 2.5; } return -1;
  FScriptAssembler Code;
  // The jump target is a label defined further down. The condition follows the jump, then the code
  // for the true case, and "Off" marks the code reached when bFirst is clear.
  Code.JumpIfNot("Off").BoolVariable().LocalVariable(Parm("bFirst"))
      .Let().LocalVariable(Parm("Text")).StringConst("seen")
      .Return().FloatConst(2.5f)
      .Label("Off").Return().FloatConst(-1.f);
  // Replaces the minimal body that the builder gave the function.
  SetScript(Report, Code.MemoryForm());

  UObject* Object = UObject::StaticConstructObject(Class, Package, "Reporter");
  ASSERT_NE(Object, nullptr);
  // The object must find the same function by name, or the script just installed would not be the
  // one its class offers for "Report".
  ASSERT_EQ(Object->FindFunction(FName("Report")), Report);
  // The values follow the order of the record: Count, Text, bFirst, bSecond, Other, Level,
  // ReturnValue. A bool is passed as 0x80000000 because the property tests the top bit of its
  // word; a plain 1 would read as false.
  UTestObject_eventReport_Parms On{3, FString("in"), 0x80000000u, 0, Object, 2, 0.f};
  Object->ProcessEvent(Report, &On);
  EXPECT_EQ(On.ReturnValue, 2.5f);
  EXPECT_EQ(On.Text, FString("seen"));
  // Count and Other are not assigned by the script and must come back as they were passed.
  EXPECT_EQ(On.Count, 3);
  EXPECT_EQ(On.Other, Object);
  // Now bSecond is set and bFirst clear. Reading the wrong word would take the first branch; the
  // right one jumps to "Off", returns -1 and leaves Text alone.
  UTestObject_eventReport_Parms Off{3, FString("in"), 0, 0x80000000u, nullptr, 2, 0.f};
  Object->ProcessEvent(Report, &Off);
  EXPECT_EQ(Off.ReturnValue, -1.f);
  EXPECT_EQ(Off.Text, FString("in"));
}

TEST(ScriptLayout, ConstructorsLeaveEveryScriptVisibleByteAlone) {
  RegisterEveryTestClass();
  INT Checked = 0;
  // The helper adds to Checked for what it examines, and the lower bound below keeps an empty walk
  // from passing.
  CheckConstructorsLeaveScriptBytesAlone(nullptr, Checked);
  EXPECT_GE(Checked, 35);
}

// Loaded classes that replace native ones.
class ReplacedNativeClassTest : public FLoaderTest {
public:
  // TestPkg.u holding a script class Name (deriving from Core.Object) with int
  // or float properties in the given order.
  void PutTestPkgClass(const char* Name, std::vector<std::pair<const char*, const char*>> Properties,
                       bool WithParent = true) {
    FPackageBuilder P;
    FPackageRef Core = P.Import("Core", "Package", FPackageRef(), "Core");
    FPackageRef ObjectClass = P.Import("Core", "Class", Core, "Object");
    FPackageRef Class = P.Export(FPackageRef(), ObjectClass, FPackageRef(), Name, TEST_EXPORT_FLAGS);
    // Two passes are needed: every property is exported first and its data written afterwards,
    // because the data of each one refers to the next.
    std::vector<FPackageRef> Refs;
    for (const auto& Prop : Properties) {
      FPackageRef Kind = P.Import("Core", "Class", Core, Prop.second);
      Refs.push_back(P.Export(Kind, FPackageRef(), Class, Prop.first, TEST_EXPORT_FLAGS));
    }
    for (size_t i = 0; i < Refs.size(); i++) {
      FPackageData D = P.Data();
      // The second reference links to the following property, which makes the order of the list
      // the order of the fields; the last one gets a null reference. For {Tail, Extra}, Tail
      // points to Extra and Extra to nothing.
      D.EndProperties().Object(FPackageRef()).Object(i + 1 < Refs.size() ? Refs[i + 1] : FPackageRef());
      D.Word(1).Dword(CPF_Edit).Name("None");
      P.SetData(Refs[i], D);
    }
    FClassData C;
    // Without a parent the super reference is null, so the class does not derive from Object.
    // Within is set in either case.
    C.Super = WithParent ? ObjectClass : FPackageRef();
    // The head of the chain built above, or null for a class without properties.
    C.FirstChild = Refs.empty() ? FPackageRef() : Refs[0];
    C.Within = ObjectClass;
    P.SetData(Class, P.Data().ClassBody(C));
    Put("../System/TestPkg.u", P);
  }
};

TEST_F(ReplacedNativeClassTest, AMatchingClassReplacesTheNativeOneInPlace) {
  // Taken before loading, so that the native class exists by then and its address can be compared
  // with that of the loaded one.
  UClass* Native = UTestTailBase::StaticClass();
  PutTestPkgClass("TestTailBase", {{"Tail", "IntProperty"}});
  UClass* Loaded = LoadClass<UObject>(nullptr, "TestPkg.TestTailBase");
  // The same address means that pointers to the native class held elsewhere stay valid. The dump
  // of the package and the warnings are printed if the load gives anything else.
  ASSERT_EQ(Loaded, Native) << Dump("../System/TestPkg.u") << Warn.All();
  // A linker shows that the class is now bound to the package file and is not simply the untouched
  // native one.
  EXPECT_NE(Loaded->GetLinker(), nullptr);
  EXPECT_EQ(Loaded->GetPropertiesSize(), (INT)sizeof(UTestTailBase));
  EXPECT_EQ(FindField<UIntProperty>(Loaded, "Tail")->Offset, offsetof(UTestTailBase, Tail));
  // A native class the package lacks keeps no linker.
  EXPECT_EQ(UTestTailDerived::StaticClass()->GetLinker(), nullptr);
}

TEST_F(ReplacedNativeClassTest, AClassWhosePropertyLiesElsewhereStopsTheProgram) {
  // In this style the child process starts the test program afresh and runs this test up to the
  // death check, so the steps before it are carried out there as well.
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  // Called for its effect alone: the native class has to exist before the package is loaded, or
  // there would be nothing to compare with.
  UTestObject::StaticClass();
  // The same members, the first two swapped: same size, other offsets.
  PutTestPkgClass("TestObject", {{"FloatValue", "FloatProperty"},
                                 {"IntValue", "IntProperty"},
                                 {"ByteValue", "ByteProperty"},
                                 {"ShortValue", "ShortProperty"},
                                 {"bFirst", "BoolProperty"},
                                 {"bSecond", "BoolProperty"}});
  // FloatValue now takes the first four bytes, which pushes IntValue four bytes past its native
  // place. The load must end the program with a message that names the property and what differs.
  EXPECT_DEATH(LoadClass<UObject>(nullptr, "TestPkg.TestObject"),
               "Package TestPkg: class TestObject does not match its native class: property IntValue: offset");
}

TEST_F(ReplacedNativeClassTest, AClassWhoseParentChainReachesNoNativeClassStopsTheProgram) {
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  UTestTailBase::StaticClass();
  // The property itself is right; the final false leaves out the parent, and that is the only
  // thing wrong with this class.
  PutTestPkgClass("TestTailBase", {{"Tail", "IntProperty"}}, false);
  EXPECT_DEATH(LoadClass<UObject>(nullptr, "TestPkg.TestTailBase"),
               "Package TestPkg: class TestTailBase does not match its native class: its parent chain reaches no "
               "native class");
}

TEST_F(ReplacedNativeClassTest, AClassWithAPropertyTheTableLacksStopsTheProgram) {
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  UTestTailBase::StaticClass();
  // Tail still lies where the native class has it, so the extra property behind it is the only
  // difference.
  PutTestPkgClass("TestTailBase", {{"Tail", "IntProperty"}, {"Extra", "IntProperty"}});
  EXPECT_DEATH(LoadClass<UObject>(nullptr, "TestPkg.TestTailBase"),
               "class TestTailBase does not match its native class: property Extra: not in the native class");
}

// Native code passes the event's record as it is laid out in C++: a loaded
// event whose parameters lie elsewhere would be read and written at the wrong
// places.
TEST_F(ReplacedNativeClassTest, AClassWhoseEventParametersDifferStopsTheProgram) {
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  UClass* Native = UTestObject::StaticClass();
  UPackage* Composed = UObject::CreatePackage(nullptr, "ComposedTestPkg");
  // Built from the real table into a package of another name, so the native class stays as it is
  // and only the copy is altered below.
  UClass* Class = BuildScriptClass(*FindScriptClassLayout("TestPkg", "TestObject"), Composed, UObject::StaticClass());
  // Count and Text swapped: the same parameters at other offsets.
  UFunction* Report = FindField<UFunction>(Class, "Report");
  ASSERT_NE(Report, nullptr);
  UField* Count = Report->FirstChild;
  UField* Text = Count->Next;
  // The order matters: Count has to take over the rest of the chain before Text->Next is
  // overwritten, or the parameters behind Text would be lost. Count, Text, rest becomes Text,
  // Count, rest.
  Count->Next = Text->Next;
  Text->Next = Count;
  Report->FirstChild = Text;
  // Link assigns offsets by the new order of the chain, and ComputeParms then has to run again
  // because its figures depend on that layout.
  Report->Link(GArchiveDummySave, 1);
  Report->ComputeParms();
  // The package is called ComposedTestPkg in memory but is saved as TestPkg.u, and the load below
  // finds it by that file name.
  ASSERT_TRUE(SavePackage(Composed, nullptr, RF_Standalone, "../System/TestPkg.u"));
  ASSERT_NE(Native, nullptr);
  // The expected text is a regular expression, hence the escaped parentheses. It needs to match
  // only a part of the message.
  EXPECT_DEATH(LoadClass<UObject>(nullptr, "TestPkg.TestObject"),
               "class TestObject does not match its native class: property Report \\(event\\): parameter Text");
}

// The test package's script half composed from its tables, saved, and loaded
// over the native classes: every class binds to the file and matches its table.
TEST_F(ReplacedNativeClassTest, ComposedScriptClassesSaveAndLoadOverTheNativeOnes) {
  RegisterEveryTestClass();
  UPackage* Composed = UObject::CreatePackage(nullptr, "ComposedTestPkg");
  // Maps each native class to the class composed for it, so that a child can be given the composed
  // version of its parent.
  std::map<UClass*, UClass*> Built;
  std::vector<const FScriptClassLayout*> Layouts;
  for (const FScriptClassLayout* Layout = GetFirstScriptClassLayout(); Layout; Layout = Layout->NextLayout)
    if (appStricmp(Layout->PackageName, "TestPkg") == 0)
      Layouts.push_back(Layout);
  // Parents first: a class whose parent is of this package waits for it.
  for (size_t Done = 0; Done < Layouts.size();) {
    for (const FScriptClassLayout* Layout : Layouts) {
      UClass* Native = Layout->StaticClass();
      UClass* Super = Native->GetSuperClass();
      if (Built.count(Native))
        continue;
      const UBOOL SuperHere = appStricmp(Super->GetOuter()->GetName(), "TestPkg") == 0;
      if (SuperHere && !Built.count(Super))
        continue;
      // A parent in TestPkg is replaced by its composed copy, so the saved classes refer to each
      // other; a parent from another package is used as it is.
      Built[Native] = BuildScriptClass(*Layout, Composed, SuperHere ? Built[Super] : Super);
      Done++;
    }
  }
  ASSERT_GE(Layouts.size(), 30u);
  ASSERT_TRUE(SavePackage(Composed, nullptr, RF_Standalone, "../System/TestPkg.u"));

  // Loads the whole package in one go, so each class in it must replace its native one without
  // stopping the program.
  ASSERT_NE(UObject::LoadPackage(nullptr, "TestPkg", 0), nullptr) << Warn.All();
  for (const FScriptClassLayout* Layout : Layouts) {
    UClass* Native = Layout->StaticClass();
    SCOPED_TRACE(Layout->ClassName);
    EXPECT_NE(Native->GetLinker(), nullptr) << "bound to its package";
    FString Property, Error;
    // The native class objects are checked after the load, so what is compared here is the layout
    // that came from the file.
    EXPECT_TRUE(MatchesNativeLayout(Native, &Property, &Error)) << *Property << ": " << *Error;
    EXPECT_EQ(Native->GetPropertiesSize(), Layout->Size);
  }
  // The defaults came through the file.
  const UTestObject* Defaults = (const UTestObject*)UTestObject::StaticClass()->GetDefaults();
  // These are the values that the native class starts with, and they must survive being composed,
  // saved and loaded.
  EXPECT_EQ(Defaults->IntValue, 7);
  EXPECT_EQ(Defaults->ShortValue, -4);
  EXPECT_EQ(Defaults->BoolBits, (DWORD)UTestObject::bSecond);
  // Nothing may have been logged as a warning along the way, even if every check above holds.
  EXPECT_TRUE(Warn.Lines.empty()) << Warn.All();
}

}  // namespace
