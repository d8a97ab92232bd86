// Packages, their binding, and natives found by name.
#include "Tests/Core/Object/LoaderTestFixture.h"

#include "Core/Object/Class.h"
#include "Core/Script/Frame.h"
#include "Core/Object/Package.h"
#include "Tests/Support/TestNativePackageNatives.h"

namespace {

// The lookup functions of the test package installed as start-up installs
// Core's and the packages' own.
void InstallTestLookups() {
  ClearNativeLookups();
  EXPECT_EQ(AddNativeLookup(&FindCoreUCommandletNative), 0);
  EXPECT_EQ(AddNativeLookup(&FindTestPkgUTestNativeObjectNative), 1);
}

// A function of Owner named Name, flagged native without a number.
UFunction* MakeNativeFunction(UClass* Owner, const TCHAR* Name) {
  UFunction* Function = new (Owner, Name) UFunction((UFunction*)nullptr);
  Function->FunctionFlags |= FUNC_Native;
  Function->NativeIndex = 0;
  Function->NativeEntry = nullptr;
  return Function;
}

INT CallNative(UObject* Object, Native Entry) {
  FFrame Stack(Object);
  INT Result = 0;
  (Object->*Entry)(Stack, &Result);
  return Result;
}

}  // namespace

TEST(NativeLookup, TableLookupIsExactAndCaseSensitive) {
  UTestNativeObject::StaticClass();
  struct FCase {
    const TCHAR* Name;
    INT Entry;  // index into the table, -1 for none
  } Cases[] = {
      {"intUTestNativeObjectexecPing", 0},
      {"intUTestNativeObjectexecPong", 1},
      {"intUTestNativeObjectexecping", -1},
      {"INTUTESTNATIVEOBJECTEXECPING", -1},
      {"intUTestNativeObjectexecPin", -1},
      {"intUTestNativeObjectexecPingg", -1},
      {"", -1},
  };
  for (const FCase& C : Cases) {
    Native* Found = FindTestPkgUTestNativeObjectNative(C.Name);
    if (C.Entry < 0)
      EXPECT_EQ(Found, nullptr) << C.Name;
    else
      EXPECT_EQ(Found, &GTestPkgUTestNativeObjectNatives[C.Entry].Func) << C.Name;
  }
  EXPECT_EQ(FindNativeEntry(GTestPkgUTestNativeObjectNatives, nullptr), nullptr);
  EXPECT_TRUE(GTestPkgUTestNativeObjectNatives[0].Func == static_cast<Native>(&UTestNativeObject::execPing));
}

TEST(NativeLookup, FindNativeAsksTheSlotsInOrderAndTheFirstAnswerWins) {
  ClearNativeLookups();
  EXPECT_EQ(FindNative("intUTestNativeObjectexecPing"), nullptr);
  // Slot 0 left empty: lookups skip it.
  GNativeLookupFuncs[3] = &FindTestPkgUTestNativeShadowNative;
  GNativeLookupFuncs[7] = &FindTestPkgUTestNativeObjectNative;
  EXPECT_EQ(FindNative("intUTestNativeObjectexecPing"), &GTestPkgUTestNativeShadowNatives[0].Func);
  EXPECT_EQ(FindNative("intUTestNativeObjectexecPong"), &GTestPkgUTestNativeObjectNatives[1].Func);
  EXPECT_EQ(FindNative("intUTestNativeShadowexecShadowPing"), &GTestPkgUTestNativeShadowNatives[1].Func);
  // AddNativeLookup takes the first empty slot.
  EXPECT_EQ(AddNativeLookup(&FindCoreUCommandletNative), 0);
  EXPECT_EQ(AddNativeLookup(&FindCoreUCommandletNative), 1);
}

namespace {
INT GCountingCalls = 0;
Native* CountingLookup(const TCHAR* Name) {
  GCountingCalls++;
  return nullptr;
}
}  // namespace

TEST(NativeLookup, AnUnknownNameIsNullAfterEverySlotWasAsked) {
  ClearNativeLookups();
  for (INT i = 0; i < MAX_NATIVE_LOOKUPS; i++)
    EXPECT_EQ(AddNativeLookup(&CountingLookup), i);
  // The list is full.
  EXPECT_EQ(AddNativeLookup(&FindCoreUCommandletNative), INDEX_NONE);
  GCountingCalls = 0;
  EXPECT_EQ(FindNative("intUNobodyexecNothing"), nullptr);
  EXPECT_EQ(GCountingCalls, MAX_NATIVE_LOOKUPS);
}

TEST(NativeLookup, AFunctionFlaggedNativeWithoutANumberBindsByName) {
  InstallTestLookups();
  UClass* Class = UTestNativeObject::StaticClass();
  UFunction* Ping = MakeNativeFunction(Class, "Ping");
  UFunction* Pong = MakeNativeFunction(Class, "Pong");
  Ping->Bind();
  Pong->Bind();
  ASSERT_TRUE(Ping->NativeEntry == static_cast<Native>(&UTestNativeObject::execPing));
  ASSERT_TRUE(Pong->NativeEntry == static_cast<Native>(&UTestNativeObject::execPong));

  // The bound entries run the natives of the object.
  UTestNativeObject* Object = (UTestNativeObject*)UObject::StaticConstructObject(Class, UObject::GetTransientOuter());
  ASSERT_NE(Object, nullptr);
  EXPECT_EQ(CallNative(Object, Ping->NativeEntry), 1);
  EXPECT_EQ(CallNative(Object, Pong->NativeEntry), 2);
  EXPECT_EQ(CallNative(Object, Ping->NativeEntry), 1);
  EXPECT_EQ(Object->Pings, 2);
  EXPECT_EQ(Object->Pongs, 1);
}

TEST(NativeLookup, AFunctionThatNoTableNamesKeepsItsEntry) {
  InstallTestLookups();
  UClass* Class = UTestNativeObject::StaticClass();
  // A name that differs only in case is not found.
  UFunction* Lower = MakeNativeFunction(Class, "ping_other");
  UFunction* Missing = MakeNativeFunction(Class, "Missing");
  Missing->NativeEntry = &UObject::ProcessInternal;
  Lower->Bind();
  Missing->Bind();
  EXPECT_TRUE(Lower->NativeEntry == nullptr);
  EXPECT_TRUE(Missing->NativeEntry == &UObject::ProcessInternal);
  // A function of another class does not find this class's natives.
  UFunction* Elsewhere = MakeNativeFunction(UTestObject::StaticClass(), "Ping");
  Elsewhere->Bind();
  EXPECT_TRUE(Elsewhere->NativeEntry == nullptr);
}

TEST(NativeLookup, EveryTopLevelPackageAnswersForEveryClass) {
  InstallTestLookups();
  UTestNativeObject::StaticClass();
  UPackage* Core = FindObject<UPackage>(nullptr, "Core");
  UPackage* TestPkg = FindObject<UPackage>(nullptr, "TestPkg");
  UPackage* Other = UObject::CreatePackage(nullptr, "Unrelated");
  ASSERT_NE(Core, nullptr);
  ASSERT_NE(TestPkg, nullptr);
  for (UPackage* Package : {Core, TestPkg, Other}) {
    for (UBOOL IsFunction : {1, 0}) {
      EXPECT_EQ(Package->GetDllExport("intUTestNativeObjectexecPing", IsFunction),
                &GTestPkgUTestNativeObjectNatives[0].Func)
          << Package->GetName();
      EXPECT_EQ(Package->GetDllExport("intUCommandletexecMain", IsFunction), &GCoreUCommandletNatives[0].Func);
    }
    // No table holds class exports.
    EXPECT_EQ(Package->GetDllExport("autoclassUTestNativeObject", 0), nullptr);
    EXPECT_EQ(Package->GetDllExport("intUTestNativeObjectexecping", 1), nullptr);
  }
}

TEST(NativeLookup, ANativeClassKeepsItsConstructorWithoutAClassExport) {
  InstallTestLookups();
  UClass* Class = UTestNativeObject::StaticClass();
  FClassConstructor Before = Class->ClassConstructor;
  Class->Bind();
  EXPECT_EQ(Class->ClassConstructor, Before);
}

TEST(Package, TopLevelPackagesBindOnceAndGroupsNever) {
  UPackage* Top = UObject::CreatePackage(nullptr, "BoundTop");
  ASSERT_NE(Top, nullptr);
  EXPECT_NE(Top->DllHandle, nullptr);
  EXPECT_EQ(Top->AttemptedBind, 1);
  EXPECT_EQ(Top->PackageFlags, 0u);

  // A group inside it is never bound.
  UPackage* Group = UObject::CreatePackage(Top, "Group");
  ASSERT_NE(Group, nullptr);
  EXPECT_EQ(Group->GetOuter(), Top);
  EXPECT_EQ(Group->DllHandle, nullptr);
  EXPECT_EQ(Group->AttemptedBind, 0);
  UObject::BindPackage(Group);
  EXPECT_EQ(Group->DllHandle, nullptr);
  EXPECT_EQ(Group->AttemptedBind, 0);

  // Binding again does nothing, even without a handle: the attempt was made.
  Top->DllHandle = nullptr;
  UObject::BindPackage(Top);
  EXPECT_EQ(Top->DllHandle, nullptr);
  EXPECT_EQ(Top->AttemptedBind, 1);

  // The transient package is a bound top-level package too.
  EXPECT_NE(UObject::GetTransientPackage()->DllHandle, nullptr);
}

namespace {

// Loading the script part of a native class from its package's file binds the
// functions declared native without a number to the natives of the by-name
// tables.
class NativeLoadTest : public FLoaderTest, public testing::WithParamInterface<INT> {};

// TestPkg's file: the class TestNativeObject (the native class's script part)
// with the native functions Ping, Pong and Lost (which no table holds), and a
// script class Derived with a native Ping of its own.
FPackageBuilder NativeClassPackage(INT Licensee) {
  FPackageBuilder P(Licensee);
  const FPackageRef Core = P.Import("Core", "Package", FPackageRef(), "Core");
  const FPackageRef ObjectClass = P.Import("Core", "Class", Core, "Object");
  const FPackageRef FunctionClass = P.Import("Core", "Class", Core, "Function");
  const FPackageRef Class = P.Export(FPackageRef(), ObjectClass, FPackageRef(), "TestNativeObject", TEST_EXPORT_FLAGS);
  const FPackageRef Ping = P.Export(FunctionClass, FPackageRef(), Class, "Ping", TEST_EXPORT_FLAGS);
  const FPackageRef Pong = P.Export(FunctionClass, FPackageRef(), Class, "Pong", TEST_EXPORT_FLAGS);
  const FPackageRef Lost = P.Export(FunctionClass, FPackageRef(), Class, "Lost", TEST_EXPORT_FLAGS);
  const FPackageRef Derived = P.Export(FPackageRef(), Class, FPackageRef(), "Derived", TEST_EXPORT_FLAGS);
  const FPackageRef DerivedPing = P.Export(FunctionClass, FPackageRef(), Derived, "Ping", TEST_EXPORT_FLAGS);
  auto Function = [&](FPackageRef Ref, FPackageRef Next) {
    FFunctionData F;
    F.Next = Next;
    F.FunctionFlags = FUNC_Native;
    P.SetData(Ref, P.Data().EndProperties().FunctionBody(F));
  };
  Function(Ping, Pong);
  Function(Pong, Lost);
  Function(Lost, FPackageRef());
  Function(DerivedPing, FPackageRef());
  FClassData C;
  C.Super = ObjectClass;
  C.FirstChild = Ping;
  C.Within = ObjectClass;
  P.SetData(Class, P.Data().ClassBody(C));
  FClassData D;
  D.Super = Class;
  D.FirstChild = DerivedPing;
  D.Within = ObjectClass;
  P.SetData(Derived, P.Data().ClassBody(D));
  return P;
}

TEST_P(NativeLoadTest, NativesOfALoadedPackageBindByName) {
  InstallTestLookups();
  UClass* NativeClass = UTestNativeObject::StaticClass();
  const FClassConstructor Constructor = NativeClass->ClassConstructor;
  // An object of the native class made before its script part loads.
  UTestNativeObject* Object =
      (UTestNativeObject*)UObject::StaticConstructObject(NativeClass, UObject::GetTransientOuter());
  ASSERT_NE(Object, nullptr);
  Object->Pings = Object->Pongs = 0;
  Put("../System/TestPkg.u", NativeClassPackage(GetParam()));

  ASSERT_NE(UObject::LoadPackage(nullptr, "TestPkg", 0), nullptr) << Dump("../System/TestPkg.u") << Warn.All();
  EXPECT_TRUE(Warn.Lines.empty()) << Warn.All();
  // The native class took its script part in place and kept its constructor.
  EXPECT_EQ(UTestNativeObject::StaticClass(), NativeClass);
  EXPECT_EQ(NativeClass->ClassConstructor, Constructor);
  UFunction* Ping = FindField<UFunction>(NativeClass, "Ping");
  UFunction* Pong = FindField<UFunction>(NativeClass, "Pong");
  UFunction* Lost = FindField<UFunction>(NativeClass, "Lost");
  ASSERT_NE(Ping, nullptr);
  ASSERT_NE(Pong, nullptr);
  ASSERT_NE(Lost, nullptr);
  EXPECT_TRUE(Ping->NativeEntry == static_cast<Native>(&UTestNativeObject::execPing));
  EXPECT_TRUE(Pong->NativeEntry == static_cast<Native>(&UTestNativeObject::execPong));
  EXPECT_TRUE(Lost->NativeEntry == nullptr);
  EXPECT_EQ(CallNative(Object, Ping->NativeEntry), 1);
  EXPECT_EQ(CallNative(Object, Pong->NativeEntry), 2);
  EXPECT_EQ(Object->Pings, 1);
  EXPECT_EQ(Object->Pongs, 1);

  // A script class asks by its own name ("intUDerivedexecPing"), which no
  // table holds.
  UClass* Derived = FindObject<UClass>(nullptr, "TestPkg.Derived");
  ASSERT_NE(Derived, nullptr);
  UFunction* DerivedPing = FindField<UFunction>(Derived, "Ping");
  ASSERT_NE(DerivedPing, nullptr);
  EXPECT_NE(DerivedPing, Ping);
  EXPECT_TRUE(DerivedPing->NativeEntry == nullptr);
}

TEST_P(NativeLoadTest, WithoutInstalledLookupsNothingBinds) {
  ClearNativeLookups();
  UClass* NativeClass = UTestNativeObject::StaticClass();
  Put("../System/TestPkg.u", NativeClassPackage(GetParam()));
  ASSERT_NE(UObject::LoadPackage(nullptr, "TestPkg", 0), nullptr) << Warn.All();
  UFunction* Ping = FindField<UFunction>(NativeClass, "Ping");
  ASSERT_NE(Ping, nullptr);
  EXPECT_TRUE(Ping->NativeEntry == nullptr);
}

INSTANTIATE_TEST_SUITE_P(Licensees, NativeLoadTest, testing::Values(13, 24, 33, 41));

}  // namespace
