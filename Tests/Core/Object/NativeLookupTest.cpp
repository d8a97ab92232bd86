// The process-wide table of native lookups that packages answer from.
#include "Frame.h"
#include "Package.h"

#include <gtest/gtest.h>

namespace {

// Clears the table for a test and restores it afterwards.
struct FLookupTableGuard {
  FNativeLookupFunc Saved[MAX_NATIVE_LOOKUP_FUNCS];
  FLookupTableGuard() {
    for (INT i = 0; i < MAX_NATIVE_LOOKUP_FUNCS; i++) Saved[i] = GNativeLookupFuncs[i];
    for (FNativeLookupFunc& F : GNativeLookupFuncs) F = nullptr;
  }
  ~FLookupTableGuard() {
    for (INT i = 0; i < MAX_NATIVE_LOOKUP_FUNCS; i++) GNativeLookupFuncs[i] = Saved[i];
  }
};

}  // namespace

TEST(NativeLookupTest, TheFirstAnsweringEntryWinsAndEmptySlotsAreSkipped) {
  FLookupTableGuard Guard;
  const char* Name = GCoreUObjectNatives[0].Name;
  ASSERT_NE(Name, nullptr);
  EXPECT_EQ(FindNative(Name), nullptr);
  GNativeLookupFuncs[MAX_NATIVE_LOOKUP_FUNCS - 1] = FindCoreUObjectNative;
  EXPECT_EQ(FindNative(Name), &GCoreUObjectNatives[0].Func);
  // Every package answers, whatever it holds.
  UPackage* Package = UObject::CreatePackage(nullptr, "NativeLookupPkg");
  EXPECT_EQ(Package->GetDllExport(Name, 1), (void*)&GCoreUObjectNatives[0].Func);
  EXPECT_EQ(Package->GetDllExport(Name, 0), (void*)&GCoreUObjectNatives[0].Func);
}

TEST(NativeLookupTest, NamesAreComparedWithTheirLetterCase) {
  FLookupTableGuard Guard;
  GNativeLookupFuncs[0] = FindCoreUObjectNative;
  std::string Upper = GCoreUObjectNatives[0].Name;
  for (char& C : Upper) C = char(toupper((unsigned char)C));
  EXPECT_EQ(FindNative(Upper.c_str()), nullptr);
  EXPECT_EQ(FindNative("intUObjectexecNoSuchNative"), nullptr);
}
