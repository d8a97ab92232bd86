// Shared set-up of the loader tests: an in-memory disc served through
// GFileManager with package search paths, the test classes, a warning capture,
// and builders for packages of test records.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/FileLoad.h"
#include "Core/Object/Linker.h"
#include "Core/Foundation/MallocAnsiTracked.h"
#include "Tests/Support/CaptureWarn.h"
#include "Tests/Support/MemoryFileManager.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Object/Package.h"
#include "Tools/ScriptKit/PackageDump.h"
#include "Tools/ScriptKit/PackageBuilder.h"
#include "Tests/Support/TestNativePackage.h"
#include "Tests/Support/TestNativePackageLoad.h"

// Object flags of exports that load in every context.
constexpr DWORD TEST_EXPORT_FLAGS = RF_Public | RF_LoadForClient | RF_LoadForServer | RF_LoadForEdit;

// A package of test records: imports TestPkg and its record class.
struct FRecordPackage {
  FPackageBuilder P;
  FPackageRef TestPkg, RecordClass;

  explicit FRecordPackage(INT Licensee = PACKAGE_FILE_VERSION_LICENSEE) : P(Licensee) {
    TestPkg = P.Import("Core", "Package", FPackageRef(), "TestPkg");
    RecordClass = P.Import("Core", "Class", TestPkg, "TestLoadRecord");
  }
  // Data of a record: number, reference, label, values.
  std::vector<BYTE> RecordData(INT Number, FPackageRef Ref = FPackageRef(), const char* Label = "None",
                               std::vector<INT> Values = {}) {
    FPackageData D = P.Data();
    D.Int(Number).Object(Ref).Name(Label).Index(INT(Values.size()));
    for (INT V : Values) D.Int(V);
    return D.GetBytes();
  }
  // A group: a package export holding just the root object's part (an empty
  // property list).
  FPackageRef Group(const char* Name, FPackageRef Outer = FPackageRef()) {
    if (PackageClass.IsNull())
      PackageClass = P.Import("Core", "Class", P.Import("Core", "Package", FPackageRef(), "Core"), "Package");
    return P.Export(PackageClass, FPackageRef(), Outer, Name, TEST_EXPORT_FLAGS, P.Data().EndProperties().GetBytes());
  }
  FPackageRef PackageClass;
  FPackageRef Record(const char* Name, INT Number, FPackageRef Ref = FPackageRef(), const char* Label = "None",
                     FPackageRef Outer = FPackageRef(), DWORD Flags = TEST_EXPORT_FLAGS) {
    return P.Export(RecordClass, FPackageRef(), Outer, Name, Flags, RecordData(Number, Ref, Label));
  }
};

class FLoaderTest : public testing::Test {
public:
  FTestMemoryFileManager Disc;
  FFileManager* SavedFileManager = nullptr;
  FFeedbackContext* SavedWarn = nullptr;
  FCaptureWarn Warn;
  TArray<FString> Paths;

  void SetUp() override {
    RegisterTestLoadClasses();
    GTestLoadEvents.clear();
    SavedFileManager = GFileManager;
    GFileManager = &Disc;
    SavedWarn = GWarn;
    GWarn = &Warn;
    Paths.AddItem(FString("../System/*.u"));
    Paths.AddItem(FString("../Maps/*.zulmap"));
    GPackageSearch.Paths = &Paths;
    // The native packages have (empty) files, as every native package has on the disc.
    PutEmpty("../System/Core.u");
    PutEmpty("../System/TestPkg.u");
  }
  void TearDown() override {
    GPackageSearch.Paths = nullptr;
    GWarn = SavedWarn;
    GFileManager = SavedFileManager;
  }

  void Put(const std::string& Name, const std::vector<BYTE>& Bytes) {
    Disc.SetFile(Name, std::string(Bytes.begin(), Bytes.end()));
  }
  void Put(const std::string& Name, const FPackageBuilder& P, const FPackageDamage* Damage = nullptr) {
    Put(Name, P.Write(nullptr, Damage));
  }
  void PutEmpty(const std::string& Name) { Put(Name, FPackageBuilder()); }

  static INT LiveBlocks() { return static_cast<FMallocAnsiTracked*>(GMalloc)->GetLiveBlockCount(); }
  static ULinkerLoad* LoaderOf(UObject* Root) {
    for (INT i = 0; i < GObjLoaders.Num(); i++)
      if (UObject::GetLoader(i)->LinkerRoot == Root) return UObject::GetLoader(i);
    return nullptr;
  }
  // The dump of a file for failure messages.
  static std::string Dump(const char* Filename) { return DumpPackageFile(Filename); }
};

// The same, with script events running (GIsScriptable set for the test).
class FScriptableLoaderTest : public FLoaderTest {
public:
  UBOOL SavedScriptable = 0;

  void SetUp() override {
    FLoaderTest::SetUp();
    SavedScriptable = GIsScriptable;
    GIsScriptable = 1;
  }
  void TearDown() override {
    GIsScriptable = SavedScriptable;
    FLoaderTest::TearDown();
  }
};
