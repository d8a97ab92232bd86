// Property, configuration, enumeration and lookup natives run through
// bytecode.
#include "Tests/Core/Script/NativesTestHarness.h"

#include "Core/Foundation/CoreGlobals.h"
#include "Core/Object/ClassBuilder.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Tests/Core/Script/ScriptTestUtil.h"

#include <string>

namespace NativesTest {
namespace {

// Exercises natives that reach properties, enumerations, objects and names by text. The two
// helpers wrap the property calls, and the tests then compare the returned text or read the
// object's members directly. Several tests touch state that outlives them, such as the log device,
// the pixel ratio and the functions of the Object class, so they either restore it or first check
// whether it is already set up. Most calls go by name; the last ones assemble bytecode where the
// call form itself matters.
class NativesPropertyTest : public NativesTest {
protected:
  std::string GetText(const char* Name) { return *CallNamed<FString>("GetPropertyText", {Str(Name)}); }
  void SetText(const char* Name, const char* Value) { CallNamed<INT>("SetPropertyText", {Str(Name), Str(Value)}); }
};

TEST_F(NativesPropertyTest, GetPropertyText) {
  // Different values per property, so that reading the wrong one shows up in the text.
  Object->Plain = 42;
  Object->Editable = -3;
  Object->Hidden = 9;
  // The number sets the length: 3000 comes back as that many letters x, not as digits.
  Object->LongText = 3000;
  struct FCase {
    const char* Name;
    std::string Expected;
  } const Cases[] = {
      {"Plain", "42"},
      {"pLAIN", "42"},       // letter case ignored
      {"Editable", "-3"},    // readable although not settable
      {"Hidden", ""},        // not public
      {"Unknown", ""},
      {"", ""},
      {"LongText", std::string(3000, 'x')},  // whole, however long
  };
  for (const auto& Case : Cases) EXPECT_EQ(GetText(Case.Name), Case.Expected) << Case.Name;
}

// Only public properties without the first property flag (editable) are set.
TEST_F(NativesPropertyTest, SetPropertyTextIsRefusedForEditableAndHiddenProperties) {
  struct FCase {
    const char* Name;
    // A pointer to member lets each row say which field to read after the call.
    INT UNativesTestObject::*Member;
    INT Expected;
  } const Cases[] = {
      {"Plain", &UNativesTestObject::Plain, 17},
      {"PLAIN", &UNativesTestObject::Plain, 17},
      {"Editable", &UNativesTestObject::Editable, 1},
      {"Hidden", &UNativesTestObject::Hidden, 1},
  };
  for (const auto& Case : Cases) {
    // Starts every case from 1; otherwise the 17 left by the first row would let the second pass
    // without a write.
    Object->Plain = Object->Editable = Object->Hidden = 1;
    SetText(Case.Name, "17");
    EXPECT_EQ(Object->*Case.Member, Case.Expected) << Case.Name;
  }
  SetText("Unknown", "17");
  // Still 1 from the last reset, so an unknown name has not written to another property.
  EXPECT_EQ(Object->Plain, 1);
  SetText("Ratio", "0.25");
  // 0.25 has an exact binary form, so the parsed value can be compared with ==.
  EXPECT_EQ(Object->Ratio, 0.25f);
}

TEST_F(NativesPropertyTest, GetEnum) {
  UEnum* Enum = new (Object->GetClass(), FName("NativesTestEnum"), RF_Public) UEnum(nullptr);
  Enum->Names.AddItem(FName("First"));
  Enum->Names.AddItem(FName("Second"));
  // With two names, the valid indexes are 0 and 1; -1 and 2 test just outside each end. An object
  // that is no enumeration and a null one give NAME_None too.
  struct FCase {
    const UObject* E;
    INT Index;
    FName Expected;
  } const Cases[] = {
      {Enum, 0, FName("First")}, {Enum, 1, FName("Second")}, {Enum, -1, NAME_None},
      {Enum, 2, NAME_None},      {Object, 0, NAME_None},      {nullptr, 0, NAME_None},
  };
  for (const auto& Case : Cases)
    EXPECT_EQ(CallNamed<FName>("GetEnum", {Obj(Case.E), Int(Case.Index)}), Case.Expected) << Case.Index;
}

TEST_F(NativesPropertyTest, FindingObjectsAndNamesByText) {
  UClass* Class = Object->GetClass();
  EXPECT_EQ(CallNamed<UObject*>("FindObject", {Str("TestPkg.NativesTestObject"), Obj(UClass::StaticClass())}), Class);
  // The same path fails once another class is asked for: the object exists but is a class, not an
  // enumeration.
  EXPECT_EQ(CallNamed<UObject*>("FindObject", {Str("TestPkg.NativesTestObject"), Obj(UEnum::StaticClass())}), nullptr);
  EXPECT_EQ(CallNamed<UObject*>("FindObject", {Str("TestPkg.NoSuchThing"), Obj(nullptr)}), nullptr);

  EXPECT_EQ(CallNamed<UObject*>("DynamicLoadObject", {Str("TestPkg.NativesTestObject"), Obj(UClass::StaticClass()), Omit()}),
            Class);

  const FName Known("NativesKnownName");
  EXPECT_EQ(CallNamed<FName>("FindNameFromString", {Str("nativesknownname")}), Known);
  const INT NamesBefore = FName::Names.Num();
  EXPECT_EQ(CallNamed<FName>("FindNameFromString", {Str("NativesNeverUsedName")}), NAME_None);
  // Looking up an unknown name must not add it to the name table, which would grow with each
  // failed search.
  EXPECT_EQ(FName::Names.Num(), NamesBefore);
  EXPECT_EQ(FName("NativesNeverUsedName", NameFindOnly), NAME_None);
}

TEST_F(NativesPropertyTest, DynamicLoadOfAnEmptyNameIsReportedAndTriesNothing) {
  FLogCapture Log;
  FFrame::LogDevice.Forward = &Log;
  // Starts non-null, so the null below must have been written by the call.
  UObject* Result = Object;
  FScriptAssembler A;
  InstallNamed("DynamicLoadObject");
  EmitCall(A, NATIVE_TestByName, {Str(""), Obj(UClass::StaticClass()), True()});
  Run(A, &Result);
  EXPECT_EQ(Result, nullptr);
  EXPECT_TRUE(Log.Has("execDynamicLoadObject: Name == NULL"));
  // The log is a local object, so the device must let go of it before the test returns.
  FFrame::LogDevice.Forward = nullptr;
}

// Script calls DynamicLoadObject as a function of Object (its table gives it,
// bound to the native by name): through a final-function call, with the
// optional flag given or left out.
TEST_F(NativesPropertyTest, DynamicLoadObjectIsAFunctionOfObjectThatScriptCalls) {
  const FScriptEventLayout* Layout = nullptr;
  const TArray<const FScriptEventLayout*> Tables = FindScriptEventLayouts("Core", "Object");
  for (INT i = 0; i < Tables.Num(); i++)
    if (appStricmp(Tables(i)->EventName, "DynamicLoadObject") == 0)
      Layout = Tables(i);
  ASSERT_NE(Layout, nullptr);
  UFunction* Function = FindField<UFunction>(UObject::StaticClass(), "DynamicLoadObject");
  // The Object class is shared by the whole process, so the function is built only if it is not
  // there yet. Linking again then takes the new function into account.
  if (!Function) {
    Function = BuildScriptEvent(*Layout, UObject::StaticClass());
    UObject::StaticClass()->Link(GArchiveDummySave, 0);
  }
  ASSERT_NE(Function, nullptr);
  EXPECT_TRUE(Function->FunctionFlags & FUNC_Native);
  // Name, class, optional flag and the return value, which counts as a parameter and lies last in
  // the block.
  EXPECT_EQ(Function->ParmCount, 4);
  EXPECT_EQ(Function->ReturnValueOffset, Function->ParmsSize - (INT)sizeof(UObject*));
  // Bound by name, through Core's lookup.
  if (!FindNative("intUObjectexecDynamicLoadObject"))
    AddNativeLookup(FindCoreUObjectNative);
  // Binding resolves the native by name, so the lookup has to be registered first.
  Function->Bind();
  EXPECT_EQ(Function->NativeEntry, &UObject::execDynamicLoadObject);

  UClass* Class = Object->GetClass();
  for (const FOperand& MayFail : {Omit(), True(), False()}) {
    FScriptAssembler A;
    A.FinalFunction(FScriptObject(UObject::GetObjectHandle(Function)));
    Str("TestPkg.NativesTestObject")(A);
    Obj(UClass::StaticClass())(A);
    MayFail(A);
    A.EndParms();
    // Null at the start, so a call that returns nothing cannot pass.
    UObject* Result = nullptr;
    Run(A, &Result);
    EXPECT_EQ(Result, Class);
  }
}

// The object's own class and its ancestor Object match. Class does not: it is the type of the
// class object, not a parent of this one.
TEST_F(NativesPropertyTest, IsAComparesClassNames) {
  struct FCase {
    const char* Name;
    DWORD Expected;
  } const Cases[] = {
      {"NativesTestObject", T}, {"Object", T}, {"Class", 0}, {"TestScriptObject", 0}, {"None", 0},
  };
  for (const auto& Case : Cases) EXPECT_EQ(Call<DWORD>(303, {Name(Case.Name)}), Case.Expected) << Case.Name;
}

TEST_F(NativesPropertyTest, PixelAspect) {
  for (const FLOAT Ratio : {1.0f, 1.33333f}) {
    GPixelAspectRatio = Ratio;
    EXPECT_EQ(CallNamed<FLOAT>("GetPixelAspect", {}), Ratio);
    Object->RunCount = 0;
    // The answer is 1 at both ratios.
    EXPECT_EQ(CallNamed<INT>("ShouldSpawnObject", {Int(5), CountBool()}), 1);
    EXPECT_EQ(Object->RunCount, 1);  // the operands are evaluated
  }
  // Puts the global back for the tests that run later.
  GPixelAspectRatio = 1.0f;
}

}  // namespace
}  // namespace NativesTest
