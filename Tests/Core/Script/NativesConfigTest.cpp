// The configuration natives and the dynamic load run through bytecode against
// the object system's own configuration and package loader: configuration in
// ini files on a temporary disc, packages on an in-memory disc.
#include "Tests/Core/Script/NativesTestHarness.h"

#include "Core/Foundation/Config.h"
#include "Core/Foundation/Localize.h"
#include "Core/Foundation/FileManagerHost.h"
#include "Tests/Support/TempDir.h"
#include "Tests/Support/TestNativePackageConfig.h"

#include "Tests/Core/Object/LoaderTestFixture.h"

#include <string>

namespace NativesTest {
namespace {

// A started engine whose configuration cache reads and writes a temporary
// disc (system ini "orbgame.ini", user ini "User.ini").
class NativesConfigTest : public NativesTest {
protected:
  void SetUp() override {
    NativesTest::SetUp();
    SavedFiles = GFileManager;
    GFileManager = &Files;
    Files.MakeDirectory("../System");
    GConfig = FConfigCacheIni::Factory();
    static_cast<FConfigCacheIni*>(GConfig)->Init("orbgame.ini", "User.ini", 1);
    GIsStarted = 1;
  }
  void TearDown() override {
    delete GConfig;
    GConfig = nullptr;
    GIsStarted = 0;
    GFileManager = SavedFiles;
    NativesTest::TearDown();
  }
  void WriteIni(const std::string& Name, const std::string& Text) { Dir.WriteFile("System/" + Name, Text); }
  std::string ReadIni(const std::string& Name) const { return Dir.ReadFile("System/" + Name); }
  // Runs a configuration native (by number, or by name when Number is 0) on
  // the object.
  void RunConfigNative(UObject* On, INT Number, const char* Name = nullptr) {
    INT Ignored = 0;
    FScriptAssembler A;
    if (Name && !InstallNamed(Name))
      return;
    EmitCall(A, Name ? (INT)NATIVE_TestByName : Number, {});
    RunOn(On, A, &Ignored);
  }
  static UTestConfigBase* Defaults() { return (UTestConfigBase*)UTestConfigBase::StaticClass()->GetDefaultObject(); }
  static UTestConfigBase* NewConfigObject() {
    return (UTestConfigBase*)UObject::StaticConstructObject(UTestConfigBase::StaticClass(),
                                                            UObject::GetTransientOuter(), FName("Obj"));
  }

  FTempDir Dir;
  FFileManagerHost Files{Dir.Path().c_str()};
  FFileManager* SavedFiles = nullptr;
};

// SaveConfig writes the object's configuration properties (and nothing else)
// to its class's file; StaticSaveConfig writes the class defaults instead.
TEST_F(NativesConfigTest, SaveConfigWritesTheObjectsOwnValuesAndStaticSaveConfigTheDefaults) {
  UTestConfigBase* Obj = NewConfigObject();
  ASSERT_NE(Obj, nullptr);
  Obj->BaseInt = 123;
  Obj->NotConfig = 55;
  RunConfigNative(Obj, 536);
  std::string Ini = ReadIni("orbgame.ini");
  EXPECT_NE(Ini.find("[TestPkg.TestConfigBase]\nBaseInt=123\n"), std::string::npos) << Ini;
  EXPECT_EQ(Ini.find("NotConfig"), std::string::npos) << Ini;
  // Saving reloaded the defaults from what was written.
  EXPECT_EQ(Defaults()->BaseInt, 123);

  Defaults()->BaseInt = 77;
  Obj->BaseInt = 5;
  RunConfigNative(Obj, 0, "StaticSaveConfig");
  Ini = ReadIni("orbgame.ini");
  EXPECT_NE(Ini.find("BaseInt=77\n"), std::string::npos) << Ini;
  EXPECT_EQ(Obj->BaseInt, 5);
}

// ResetConfig restores the class's section from "Default.ini" and reloads
// the defaults and the objects of the class.
TEST_F(NativesConfigTest, ResetConfigRestoresTheClassFromTheDefaultFile) {
  WriteIni("Default.ini", "[TestPkg.TestConfigBase]\nBaseInt=5\nShared=0.125\n");
  WriteIni("orbgame.ini", "[TestPkg.TestConfigBase]\nBaseInt=99\n");
  UTestConfigBase* Obj = NewConfigObject();
  ASSERT_EQ(Obj->BaseInt, 99);
  RunConfigNative(Obj, 543);
  EXPECT_EQ(Defaults()->BaseInt, 5);
  EXPECT_FLOAT_EQ(Defaults()->Shared, 0.125f);
  EXPECT_EQ(Obj->BaseInt, 5);
  FString Cached;
  GConfig->GetString("TestPkg.TestConfigBase", "BaseInt", Cached);
  EXPECT_STREQ(*Cached, "5");
}

// An in-memory disc with a map package "Town" holding the records A and B.
class NativesDynamicLoadTest : public NativesTest {
protected:
  void SetUp() override {
    NativesTest::SetUp();
    RegisterTestLoadClasses();
    SavedFiles = GFileManager;
    GFileManager = &Disc;
    SavedWarn = GWarn;
    GWarn = &Warn;
    Paths.AddItem(FString("../System/*.u"));
    Paths.AddItem(FString("../Maps/*.zulmap"));
    GPackageSearch.Paths = &Paths;
    for (const char* Native : {"../System/Core.u", "../System/TestPkg.u"})
      Disc.SetFile(Native, Bytes(FPackageBuilder()));
    FRecordPackage R;
    FPackageRef B = R.Record("B", 2, FPackageRef(), "Bee");
    R.Record("A", 1, B, "Ay");
    Disc.SetFile("../Maps/Town.zulmap", Bytes(R.P));
  }
  void TearDown() override {
    GPackageSearch.Paths = nullptr;
    GWarn = SavedWarn;
    GFileManager = SavedFiles;
    NativesTest::TearDown();
  }
  static std::string Bytes(const FPackageBuilder& P) {
    const std::vector<BYTE> Data = P.Write(nullptr, nullptr);
    return std::string(Data.begin(), Data.end());
  }
  UObject* Load(const char* Name, UClass* Class, const FOperand& MayFail) {
    return CallNamed<UObject*>("DynamicLoadObject", {Str(Name), Obj(Class), MayFail});
  }

  FTestMemoryFileManager Disc;
  FCaptureWarn Warn;
  TArray<FString> Paths;
  FFileManager* SavedFiles = nullptr;
  FFeedbackContext* SavedWarn = nullptr;
};

TEST_F(NativesDynamicLoadTest, LoadsTheObjectFromItsPackageFile) {
  ASSERT_EQ(FindObject<UTestLoadRecord>(ANY_PACKAGE, "A"), nullptr);
  UObject* Loaded = Load("Town.A", UTestLoadRecord::StaticClass(), Omit());
  ASSERT_NE(Loaded, nullptr) << Warn.All();
  EXPECT_GT(Disc.Stats("../Maps/Town.zulmap").Readers, 0);
  EXPECT_EQ(Loaded->GetPathName(), FString("Town.A"));
  UTestLoadRecord* A = (UTestLoadRecord*)Loaded;
  EXPECT_EQ(A->Number, 1);
  ASSERT_NE(A->Ref, nullptr);
  EXPECT_EQ(((UTestLoadRecord*)A->Ref)->Number, 2);
  // Loaded once: the second call finds it.
  EXPECT_EQ(Load("Town.A", UTestLoadRecord::StaticClass(), True()), Loaded);
}

TEST_F(NativesDynamicLoadTest, MissingObjectsAndPackagesGiveNone) {
  struct FCase {
    const char* Name;
    UClass* Class;
  } const Cases[] = {
      {"Town.A", nullptr},  // no class: nothing is looked up in the file
      {"Town.Nobody", UTestLoadRecord::StaticClass()},
      {"Town.A", UTestLoadLazy::StaticClass()},  // another class
      {"Nowhere.A", UTestLoadRecord::StaticClass()},
  };
  for (const FCase& Case : Cases) {
    EXPECT_EQ(Load(Case.Name, Case.Class, Omit()), nullptr) << Case.Name;
    EXPECT_EQ(Load(Case.Name, Case.Class, True()), nullptr) << Case.Name;
  }
}

}  // namespace
}  // namespace NativesTest
