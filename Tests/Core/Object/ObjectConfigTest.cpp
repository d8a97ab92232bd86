// Configuration and localized text of objects: class and per-object sections
// in ini files, propagation through parents, saving and the reload of a
// configuration family, reset from the default files, and localized values
// from a package's localisation files.
#include <gtest/gtest.h>

#include <string>

#include "Core/Foundation/Config.h"
#include "Core/Foundation/FileManagerHost.h"
#include "Core/Foundation/Localize.h"
#include "Core/Object/Package.h"
#include "Tests/Support/TempDir.h"
#include "Tests/Support/TestNativePackageConfig.h"

namespace {

// A started engine whose configuration cache reads and writes a temporary
// disc (system ini "orbgame.ini", user ini "User.ini").
class ObjectConfigTest : public testing::Test {
protected:
  // Swaps the global file manager for one rooted in the temporary folder before the cache is made,
  // since NewCache() and each later read or write go through the globals. The order matters: a
  // cache made first would still find the previous file manager in place.
  void SetUp() override {
    PreviousFiles = GFileManager;
    GFileManager = &Files;
    Files.MakeDirectory("../System");
    NewCache();
    // Localized values are read only while this is set;
    // NothingIsLocalizedBeforeTheEngineHasStarted clears it to show that.
    GIsStarted = 1;
    // The language is also the extension of the localisation files, so "int" makes the tests read
    // "LocPkg.int" and its like. Tests that switch it rely on this line and on TearDown to put it
    // back.
    appStrcpy(GLanguage, "int");
  }
  // Deletes the cache while Files is still the global file manager, then restores the previous
  // one. A test may already have deleted the cache and set GConfig to null, in which case the
  // delete does nothing.
  void TearDown() override {
    delete GConfig;
    GConfig = nullptr;
    GIsStarted = 0;
    appStrcpy(GLanguage, "int");
    GFileManager = PreviousFiles;
  }
  // A fresh cache: everything is read again from the files.
  void NewCache() {
    // Values changed in memory but not saved are gone after this, so a later read proves what
    // reached the disc. Pointers to the old cache must not be kept across the call.
    delete GConfig;
    // The factory hands back a general configuration object. The cast keeps the concrete type at
    // hand, because one test walks the cache's Files map.
    Cache = static_cast<FConfigCacheIni*>(FConfigCacheIni::Factory());
    Cache->Init("orbgame.ini", "User.ini", 1);
    GConfig = Cache;
  }
  // Tests call this after SetUp has already made the cache, so they rely on a file being read when
  // a value is first looked up. Write an ini before touching the class or object that reads it.
  void WriteIni(const std::string& Name, const std::string& Text) { Dir.WriteFile("System/" + Name, Text); }
  std::string ReadIni(const std::string& Name) const { return Dir.ReadFile("System/" + Name); }
  // Ignores whether the key was found: a missing key gives an empty string. With no file named,
  // the lookup goes to the system ini; "User" or "Other" picks another one.
  FString CachedValue(const TCHAR* Section, const TCHAR* Key, const TCHAR* File = nullptr) {
    FString Value;
    GConfig->GetString(Section, Key, Value, File);
    return Value;
  }

  // Construction already applies the configured defaults, or the object's own section for
  // per-object classes. Tests that want to see an explicit LoadConfig() work therefore overwrite
  // the fields first.
  template <class T>
  static T* New(UObject* Outer, const TCHAR* Name, DWORD Flags = 0) {
    return (T*)UObject::StaticConstructObject(T::StaticClass(), Outer, FName(Name), Flags);
  }
  // Returns the shared default object of the class, not a copy, so it shows at once what a save or
  // a reset has reloaded.
  template <class T>
  static T* Defaults() {
    return (T*)T::StaticClass()->GetDefaultObject();
  }

  // Must stay declared before Files, whose initializer asks it for the path; members are built in
  // declaration order and destroyed in reverse.
  FTempDir Dir;
  FFileManagerHost Files{Dir.Path().c_str()};
  FFileManager* PreviousFiles = nullptr;
  // The same object as GConfig, which owns it for deletion; this is only a typed view and dangles
  // once GConfig is deleted.
  FConfigCacheIni* Cache = nullptr;
};

TEST_F(ObjectConfigTest, RegistrationReadsTheClassSection) {
  // Each odd key is a decoy: the bare Speed=5 must not reach the array of two, and Single[0]=77
  // must not replace the 33 given under the bare name.
  WriteIni("orbgame.ini",
           "[TestPkg.TestConfigBase]\nBaseInt=42\nShared=1.5\nSpeed[0]=11\nSpeed[1]=22\nSpeed=5\n"
           "Single=33\nSingle[0]=77\nbEnabled=True\nNotConfig=99\n");
  UTestConfigBase* D = Defaults<UTestConfigBase>();
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(D->BaseInt, 42);
  EXPECT_FLOAT_EQ(D->Shared, 1.5f);
  // A fixed array of two uses indexed keys, one of a single element the bare name.
  EXPECT_EQ(D->Speed[0], 11);
  EXPECT_EQ(D->Speed[1], 22);
  EXPECT_EQ(D->Single[0], 33);
  // Compares the whole word, so loading one flag must also leave the other bits of ConfigBits
  // clear.
  EXPECT_EQ(D->ConfigBits, (DWORD)UTestConfigBase::bEnabled);
  EXPECT_EQ(D->NotConfig, 40);  // not a configuration property
  EXPECT_EQ(D->GlobalValue, 2);  // missing key: the default stays
  // New objects start from the configured defaults.
  UTestConfigBase* Obj = New<UTestConfigBase>(UObject::GetTransientOuter(), "Obj");
  EXPECT_EQ(Obj->BaseInt, 42);
}

TEST_F(ObjectConfigTest, RejectedTextLeavesTheValue) {
  WriteIni("orbgame.ini", "[TestPkg.TestConfigBase]\nBaseInt=abc\nbEnabled=Maybe\n");
  UTestConfigBase* D = Defaults<UTestConfigBase>();
  // Text that is not a number keeps the built-in 1; it is not read as 0.
  EXPECT_EQ(D->BaseInt, 1);
  EXPECT_EQ(D->ConfigBits, 0u);
}

TEST_F(ObjectConfigTest, ChildSectionOverridesTheParentsWhenPropagating) {
  WriteIni("orbgame.ini",
           "[TestPkg.TestConfigBase]\nShared=1.5\nBaseInt=7\n"
           "[TestPkg.TestConfigChild]\nShared=2.5\nChildInt=8\n");
  UTestConfigChild* Obj = New<UTestConfigChild>(UObject::GetTransientOuter(), "Obj");
  // Cleared because construction has already filled these from the ini; otherwise the checks would
  // pass without LoadConfig() doing anything.
  Obj->BaseInt = 0;
  Obj->Shared = 0;
  Obj->ChildInt = 0;
  // With propagation the parent's section is applied first and the child's on top. Shared goes 0,
  // 1.5, 2.5, while BaseInt, which only the parent's section has, ends at 7.
  Obj->LoadConfig(1);
  EXPECT_EQ(Obj->BaseInt, 7);
  EXPECT_FLOAT_EQ(Obj->Shared, 2.5f);
  EXPECT_EQ(Obj->ChildInt, 8);

  // Without propagation only the child's section is read.
  Obj->BaseInt = 0;
  Obj->Shared = 0;
  Obj->LoadConfig(0);
  // The child's section has no BaseInt and a missing key leaves the field alone, so the 0 set
  // above survives.
  EXPECT_EQ(Obj->BaseInt, 0);
  EXPECT_FLOAT_EQ(Obj->Shared, 2.5f);

  // Seen through the parent class, the parent's section is read.
  Obj->LoadConfig(0, UTestConfigBase::StaticClass());
  EXPECT_EQ(Obj->BaseInt, 7);
  EXPECT_FLOAT_EQ(Obj->Shared, 1.5f);
}

TEST_F(ObjectConfigTest, NonConfigurationClassReadsNothing) {
  // The section and keys exist and would match by name, so only the class not being a
  // configuration class can keep Plain at 5.
  WriteIni("orbgame.ini", "[TestPkg.TestLocalized]\nLocalizedInt=9\nPlain=9\n");
  UTestLocalized* Obj = New<UTestLocalized>(UObject::GetTransientOuter(), "Obj");
  Obj->LoadConfig(1);
  EXPECT_EQ(Obj->Plain, 5);
}

TEST_F(ObjectConfigTest, GlobalConfigurationUsesTheDeclaringClassSection) {
  // Both sections carry the key with different numbers, so the result tells which was used: 9 is
  // the declaring class's, 3 the child's.
  WriteIni("orbgame.ini", "[TestPkg.TestConfigBase]\nGlobalValue=9\n[TestPkg.TestConfigChild]\nGlobalValue=3\n");
  UTestConfigChild* Obj = New<UTestConfigChild>(UObject::GetTransientOuter(), "Obj");
  EXPECT_EQ(Obj->GlobalValue, 9);
  Obj->GlobalValue = 0;
  // Even without propagation the value comes from the parent's section, because a global property
  // is looked up where it is declared and not in the section of the object's class.
  Obj->LoadConfig(0);
  EXPECT_EQ(Obj->GlobalValue, 9);

  Obj->GlobalValue = 55;
  // Saving follows the same rule as loading: 55 goes to the declaring class's section, and the
  // child's stale 3 is neither updated nor removed.
  Obj->SaveConfig();
  EXPECT_STREQ(*CachedValue("TestPkg.TestConfigBase", "GlobalValue"), "55");
  EXPECT_STREQ(*CachedValue("TestPkg.TestConfigChild", "GlobalValue"), "3");
}

TEST_F(ObjectConfigTest, SaveWritesTheFileAndRoundTrips) {
  UTestConfigChild* Obj = New<UTestConfigChild>(UObject::GetTransientOuter(), "Obj");
  Obj->ChildInt = -3;
  Obj->BaseInt = 12;
  Obj->Shared = 2.5f;
  Obj->GlobalValue = 4;
  Obj->Speed[0] = 5;
  Obj->Speed[1] = 6;
  Obj->Single[0] = 7;
  Obj->ConfigBits = UTestConfigBase::bEnabled;
  // Set to a value that would be easy to spot; the exact file text below shows that a property
  // without the configuration flag is not written.
  Obj->NotConfig = 8;
  Obj->SaveConfig();
  // Own properties first, then the parent's; global ones in the parent's section.
  EXPECT_EQ(ReadIni("orbgame.ini"),
            "[TestPkg.TestConfigChild]\nChildInt=-3\nBaseInt=12\nShared=2.500000\nSpeed[0]=5\nSpeed[1]=6\n"
            "Single=7\nbEnabled=True\n\n"
            "[TestPkg.TestConfigBase]\nGlobalValue=4\n\n");

  // Drops the values still held in memory, so that everything checked below must have come back
  // from the file.
  NewCache();
  UTestConfigChild* Again = New<UTestConfigChild>(UObject::GetTransientOuter(), "Again");
  // Zeroes what construction has just loaded; each value found afterwards was put there by
  // LoadConfig(1). Propagation is not what brings GlobalValue back, as it is always looked up in
  // its declaring class's section.
  Again->ChildInt = Again->BaseInt = Again->GlobalValue = Again->Speed[0] = Again->Speed[1] = Again->Single[0] = 0;
  Again->NotConfig = 0;
  Again->Shared = 0;
  Again->ConfigBits = 0;
  Again->LoadConfig(1);
  EXPECT_EQ(Again->ChildInt, -3);
  EXPECT_EQ(Again->BaseInt, 12);
  EXPECT_FLOAT_EQ(Again->Shared, 2.5f);
  EXPECT_EQ(Again->GlobalValue, 4);
  EXPECT_EQ(Again->Speed[0], 5);
  EXPECT_EQ(Again->Speed[1], 6);
  EXPECT_EQ(Again->Single[0], 7);
  EXPECT_EQ(Again->ConfigBits, (DWORD)UTestConfigBase::bEnabled);
  EXPECT_EQ(Again->NotConfig, 0);
}

TEST_F(ObjectConfigTest, SavingReloadsTheDefaultsOfTheWholeFamily) {
  // Both classes are touched before the cache is changed, so their default objects hold the old
  // values. Touched later, they would pick up the new ones by themselves and the reload would go
  // unseen.
  UClass* Sibling = UTestConfigSibling::StaticClass();
  UClass* Child = UTestConfigChild::StaticClass();
  ASSERT_TRUE(Sibling && Child);
  // Changed in the cache only: nobody has read it yet.
  GConfig->SetString("TestPkg.TestConfigSibling", "SiblingInt", "321");
  GConfig->SetString("TestPkg.TestConfigBase", "BaseInt", "654");
  EXPECT_EQ(Defaults<UTestConfigSibling>()->SiblingInt, 200);

  UTestConfigChild* Obj = New<UTestConfigChild>(UObject::GetTransientOuter(), "Obj");
  Obj->ChildInt = 5;
  // Writes the child's section and then reloads the defaults of the related classes, the parent
  // and the sibling included. The sibling thereby picks up 321 from its own section and 654 from
  // the parent's, though only a child object was saved.
  Obj->SaveConfig();
  EXPECT_EQ(Defaults<UTestConfigSibling>()->SiblingInt, 321);
  EXPECT_EQ(Defaults<UTestConfigSibling>()->BaseInt, 654);
  EXPECT_EQ(Defaults<UTestConfigBase>()->BaseInt, 654);
  EXPECT_EQ(Defaults<UTestConfigChild>()->ChildInt, 5);
  // The child's section now holds the saved BaseInt, which overrides.
  EXPECT_EQ(Defaults<UTestConfigChild>()->BaseInt, Obj->BaseInt);
}

TEST_F(ObjectConfigTest, SaveToAGivenFile) {
  UTestConfigBase* Obj = New<UTestConfigBase>(UObject::GetTransientOuter(), "Obj");
  Obj->BaseInt = 31;
  // The first argument selects properties by flag, the second replaces the class's own file for
  // this call.
  Obj->SaveConfig(CPF_Config, "Custom.ini");
  EXPECT_NE(ReadIni("Custom.ini").find("[TestPkg.TestConfigBase]\nBaseInt=31\n"), std::string::npos);
  // The usual file must not appear as a side effect of saving elsewhere.
  EXPECT_FALSE(Dir.Exists("System/orbgame.ini"));
  Obj->BaseInt = 0;
  // A null class means the object's own. The same file name has to be given again, as the object
  // does not remember where it was saved.
  Obj->LoadConfig(0, nullptr, "Custom.ini");
  EXPECT_EQ(Obj->BaseInt, 31);
}

TEST_F(ObjectConfigTest, PerObjectConfigurationUsesTheOuterAndTheObjectName) {
  // Four candidate values for Level would be confusing if equal, so each place has its own: 5 in
  // the outer's file, 6 in the object's section of the class's file and 2 in the class section.
  // The built-in Volume is 1.
  WriteIni("PerObjPkg.ini", "[Knob]\nLevel=5\nVolume=0.25\n");
  WriteIni("orbgame.ini", "[Knob]\nLevel=6\n[TestPkg.TestPerObjectConfig]\nLevel=2\n");
  // The class default object has no table slot: the class section.
  EXPECT_EQ(Defaults<UTestPerObjectConfig>()->Level, 2);

  UPackage* Package = UObject::CreatePackage(nullptr, "PerObjPkg");
  // The outer's name gives the file and the object's name the section, so this reads [Knob] in
  // PerObjPkg.ini.
  UTestPerObjectConfig* InPackage = New<UTestPerObjectConfig>(Package, "Knob");
  EXPECT_EQ(InPackage->Level, 5);
  EXPECT_FLOAT_EQ(InPackage->Volume, 0.25f);
  // In the transient package: the class's file, the object's section.
  UTestPerObjectConfig* Transient = New<UTestPerObjectConfig>(UObject::GetTransientOuter(), "Knob");
  EXPECT_EQ(Transient->Level, 6);
  // [Knob] in orbgame.ini has no Volume, and the default is kept; the 0.25 from the package's file
  // does not leak in.
  EXPECT_FLOAT_EQ(Transient->Volume, 1.0f);

  InPackage->Level = 9;
  InPackage->SaveConfig();
  EXPECT_EQ(ReadIni("PerObjPkg.ini"), "[Knob]\nLevel=9\nVolume=0.250000\n\n");
  // Without a new cache the 9 could come from memory; now it must have been written to
  // PerObjPkg.ini.
  NewCache();
  InPackage->Level = 0;
  InPackage->LoadConfig();
  EXPECT_EQ(InPackage->Level, 9);
}

TEST_F(ObjectConfigTest, PerObjectConfigurationRefusesOuterNamesThatLeaveTheFolder) {
  // Lies beside the System folder, exactly where "../Evil" plus ".ini" would lead from inside it.
  // Its Level=5 would show up in the object if the name were followed.
  Dir.WriteFile("Evil.ini", "[Knob]\nLevel=5\n");
  // Covers both kinds of slash, a subfolder, the bare "..", two dots inside a name and an absolute
  // path.
  const TCHAR* Names[] = {"../Evil", "..\\Evil", "a/b", "a\\b", "..", "x..y", "/abs"};
  for (const TCHAR* Name : Names) {
    UObject* Outer = UObject::StaticConstructObject(UPackage::StaticClass(), nullptr, FName(Name));
    ASSERT_NE(Outer, nullptr) << Name;
    // Makes sure the odd text really became the outer's name; had it been altered, the rest of the
    // loop would test an ordinary name.
    ASSERT_STREQ(Outer->GetName(), Name);
    UTestPerObjectConfig* Obj = New<UTestPerObjectConfig>(Outer, "Knob");
    // The built-in 1 shows that construction did not read the 5 from Evil.ini.
    EXPECT_EQ(Obj->Level, 1) << Name;
    Obj->Level = 9;
    Obj->SaveConfig();
    // Looks at the names of all cached files after the save: a refused name must not even be held
    // in memory, since a later flush could still write it out.
    for (TMap<FString, FConfigFile>::TIterator It(Cache->Files); It; ++It)
      EXPECT_EQ(appStrfind(*It.Key(), Name), nullptr) << *It.Key();
  }
  // The saves above carried Level=9, so unchanged text means none of them reached this file.
  EXPECT_EQ(Dir.ReadFile("Evil.ini"), "[Knob]\nLevel=5\n");
  EXPECT_FALSE(Dir.Exists("System/a"));
  EXPECT_FALSE(Dir.Exists("abs.ini"));
}

TEST_F(ObjectConfigTest, ResetRestoresTheSystemSectionFromDefaultIni) {
  WriteIni("Default.ini", "[TestPkg.TestConfigBase]\nBaseInt=5\nShared=0.125\n");
  WriteIni("orbgame.ini", "[TestPkg.TestConfigBase]\nBaseInt=99\n[TestPkg.TestConfigChild]\nBaseInt=77\n");
  UTestConfigChild* Obj = New<UTestConfigChild>(UObject::GetTransientOuter(), "Obj");
  // Confirms that the value from orbgame.ini was in use before the reset, so the later 5 is a real
  // change.
  EXPECT_EQ(Defaults<UTestConfigBase>()->BaseInt, 99);
  // Marks the live object, to show that a reset reaches existing objects and not just the class
  // defaults.
  Obj->Shared = 0;

  // Copies the class's section from Default.ini into the cache, then reloads from there. BaseInt
  // goes from 99 to 5 and Shared, absent from orbgame.ini, appears as 0.125.
  UObject::ResetConfig(UTestConfigBase::StaticClass());
  EXPECT_STREQ(*CachedValue("TestPkg.TestConfigBase", "BaseInt"), "5");
  EXPECT_STREQ(*CachedValue("TestPkg.TestConfigBase", "Shared"), "0.125");
  EXPECT_EQ(Defaults<UTestConfigBase>()->BaseInt, 5);
  EXPECT_FLOAT_EQ(Defaults<UTestConfigBase>()->Shared, 0.125f);
  // Children reload with propagation: their own section still overrides.
  EXPECT_EQ(Defaults<UTestConfigChild>()->BaseInt, 77);
  EXPECT_FLOAT_EQ(Defaults<UTestConfigChild>()->Shared, 0.125f);
  EXPECT_FLOAT_EQ(Obj->Shared, 0.125f);
  EXPECT_EQ(Obj->BaseInt, 77);
  // The cache is not flushed.
  EXPECT_EQ(ReadIni("orbgame.ini"), "[TestPkg.TestConfigBase]\nBaseInt=99\n[TestPkg.TestConfigChild]\nBaseInt=77\n");
}

TEST_F(ObjectConfigTest, ResetRestoresTheUserSectionFromDefUserIni) {
  // The two default files disagree, 4 against 3, so the result shows that a class kept in the user
  // ini is reset from DefUser.ini and not from Default.ini.
  WriteIni("DefUser.ini", "[TestPkg.TestUserConfig]\nUserInt=4\n");
  WriteIni("Default.ini", "[TestPkg.TestUserConfig]\nUserInt=3\n");
  WriteIni("User.ini", "[TestPkg.TestUserConfig]\nUserInt=8\n");
  EXPECT_EQ(Defaults<UTestUserConfig>()->UserInt, 8);
  UObject::ResetConfig(UTestUserConfig::StaticClass());
  EXPECT_EQ(Defaults<UTestUserConfig>()->UserInt, 4);
  EXPECT_STREQ(*CachedValue("TestPkg.TestUserConfig", "UserInt", "User"), "4");
}

TEST_F(ObjectConfigTest, ResetLeavesOtherConfigurationFilesAlone) {
  // Offers a default that must not be used: only classes kept in the system or user ini are reset,
  // so the 8 from Other.ini stays in the object, the defaults and the cache.
  WriteIni("Default.ini", "[TestPkg.TestOtherConfig]\nOtherInt=4\n");
  WriteIni("Other.ini", "[TestPkg.TestOtherConfig]\nOtherInt=8\n");
  UTestOtherConfig* Obj = New<UTestOtherConfig>(UObject::GetTransientOuter(), "Obj");
  EXPECT_EQ(Obj->OtherInt, 8);
  UObject::ResetConfig(UTestOtherConfig::StaticClass());
  EXPECT_EQ(Defaults<UTestOtherConfig>()->OtherInt, 8);
  EXPECT_STREQ(*CachedValue("TestPkg.TestOtherConfig", "OtherInt", "Other"), "8");
}

TEST_F(ObjectConfigTest, WithoutAConfigurationCacheNothingIsRead) {
  // Deleted before any class or object of the test is touched, so creation, loading, saving and
  // resetting all have to cope with a null GConfig. Cache is cleared too, as it pointed at the
  // same object.
  delete GConfig;
  GConfig = nullptr;
  Cache = nullptr;
  UTestConfigBase* Obj = New<UTestConfigBase>(UObject::GetTransientOuter(), "Obj");
  Obj->LoadConfig(1);
  Obj->SaveConfig();
  UObject::ResetConfig(UTestConfigBase::StaticClass());
  EXPECT_EQ(Obj->BaseInt, 1);
}

// --- Configuration arrays, strings and maps --------------------------------

TEST_F(ObjectConfigTest, ArraysReadTheirRepeatedKeysInOrder) {
  // The second key is written "items" and another key stands between the elements: neither the
  // case of the name nor the gap may disturb the order A, B, C. The quotes around the title are
  // dropped on reading.
  WriteIni("orbgame.ini",
           "[TestPkg.TestConfigContainers]\nItems=A\nAfter=3\nitems=B\nItems=C\nNumbers=1\nNumbers=-2\n"
           "Title=\"Hello World\"\n");
  UTestConfigContainers* Obj = New<UTestConfigContainers>(UObject::GetTransientOuter(), "Obj");
  ASSERT_EQ(Obj->Items.Num(), 3);
  EXPECT_STREQ(*Obj->Items(0), "A");
  EXPECT_STREQ(*Obj->Items(1), "B");
  EXPECT_STREQ(*Obj->Items(2), "C");
  ASSERT_EQ(Obj->Numbers.Num(), 2);
  EXPECT_EQ(Obj->Numbers(0), 1);
  EXPECT_EQ(Obj->Numbers(1), -2);
  EXPECT_STREQ(*Obj->Title.Value, "Hello World");
  EXPECT_EQ(Obj->After, 3);
}

TEST_F(ObjectConfigTest, ArraysAreReplacedOnlyWhenTheSectionExists) {
  UTestConfigContainers* Obj = New<UTestConfigContainers>(UObject::GetTransientOuter(), "Obj");
  ASSERT_EQ(Obj->Items.Num(), 1);
  EXPECT_STREQ(*Obj->Items(0), "Default");
  // There is no ini here and so no section, which leaves the built-in element "Default" in place.
  Obj->LoadConfig();
  EXPECT_EQ(Obj->Items.Num(), 1);

  // A section without the key empties the array.
  GConfig->SetString("TestPkg.TestConfigContainers", "After", "4");
  Obj->LoadConfig();
  EXPECT_EQ(Obj->Items.Num(), 0);
  EXPECT_EQ(Obj->After, 4);
}

TEST_F(ObjectConfigTest, ArraysSaveOneLinePerElementAndRoundTrip) {
  WriteIni("orbgame.ini", "[TestPkg.TestConfigContainers]\nItems=Old1\nAfter=3\nItems=Old2\nItems=Old3\nItems=Old4\n");
  UTestConfigContainers* Obj = New<UTestConfigContainers>(UObject::GetTransientOuter(), "Obj");
  // Construction has loaded the four Old lines; they are dropped so that the saved array is
  // shorter than the one in the file and no old line may be left over.
  Obj->Items.Empty();
  Obj->Items.AddItem(FString("A"));
  Obj->Items.AddItem(FString("B b"));
  Obj->Items.AddItem(FString("C"));
  Obj->Numbers.AddItem(7);
  Obj->Title.Value = "Saved title";
  Obj->SaveConfig();
  // Old element lines are removed and the new ones appended, while After keeps its line. Title had
  // no line yet and comes last, as it is written after the arrays.
  EXPECT_EQ(ReadIni("orbgame.ini"),
            "[TestPkg.TestConfigContainers]\nAfter=3\nItems=A\nItems=B b\nItems=C\nNumbers=7\nTitle=Saved title\n\n");

  NewCache();
  UTestConfigContainers* Again = New<UTestConfigContainers>(UObject::GetTransientOuter(), "Again");
  Again->Items.Empty();
  Again->LoadConfig();
  ASSERT_EQ(Again->Items.Num(), 3);
  EXPECT_STREQ(*Again->Items(0), "A");
  EXPECT_STREQ(*Again->Items(1), "B b");
  EXPECT_STREQ(*Again->Items(2), "C");
  ASSERT_EQ(Again->Numbers.Num(), 1);
  EXPECT_EQ(Again->Numbers(0), 7);
  EXPECT_STREQ(*Again->Title.Value, "Saved title");

  // Saved again: the same element lines in the same order, written after
  // the section's other lines.
  GConfig->SetString("TestPkg.TestConfigContainers", "After", "9");
  Again->After = 3;
  Again->SaveConfig();
  // Title now stands before the arrays: it already had a line and kept it, whereas the element
  // lines were taken out and appended again.
  EXPECT_EQ(ReadIni("orbgame.ini"),
            "[TestPkg.TestConfigContainers]\nAfter=3\nTitle=Saved title\nItems=A\nItems=B b\nItems=C\nNumbers=7\n\n");
}

TEST_F(ObjectConfigTest, SavingKeepsTheLinesOfMapProperties) {
  // The map's two lines surround After, so the test also sees whether their places are kept when
  // that line is rewritten.
  WriteIni("orbgame.ini", "[TestPkg.TestConfigContainers]\nTable=(1,2)\nAfter=3\nTable=(3,4)\n");
  UTestConfigContainers* Obj = New<UTestConfigContainers>(UObject::GetTransientOuter(), "Obj");
  EXPECT_EQ(Obj->Table.Num(), 0);  // never read
  EXPECT_EQ(Obj->Items.Num(), 0);  // the section exists without the key
  Obj->After = 5;
  Obj->SaveConfig();
  // Only After changes, in place. The empty Items and Numbers write no line, and Title, which had
  // none, is appended with its default.
  EXPECT_EQ(ReadIni("orbgame.ini"),
            "[TestPkg.TestConfigContainers]\nTable=(1,2)\nAfter=5\nTable=(3,4)\nTitle=Untitled\n\n");
}

TEST_F(ObjectConfigTest, ResetReplacesConfigurationArraysWhole) {
  WriteIni("Default.ini", "[TestPkg.TestConfigContainers]\nItems=A\nItems=B\nItems=C\nNumbers=5\nTitle=Reset\n");
  // Items has fewer lines than in Default.ini and Numbers more, so a reset has to grow one array
  // from 1 to 3 and shrink the other from 3 to 1 without leaving old elements behind.
  WriteIni("orbgame.ini", "[TestPkg.TestConfigContainers]\nItems=X\nNumbers=1\nNumbers=2\nNumbers=3\nTitle=Mine\n");
  UTestConfigContainers* Obj = New<UTestConfigContainers>(UObject::GetTransientOuter(), "Obj");
  ASSERT_EQ(Obj->Items.Num(), 1);
  UObject::ResetConfig(UTestConfigContainers::StaticClass());
  ASSERT_EQ(Obj->Items.Num(), 3);
  EXPECT_STREQ(*Obj->Items(0), "A");
  EXPECT_STREQ(*Obj->Items(2), "C");
  ASSERT_EQ(Obj->Numbers.Num(), 1);
  EXPECT_EQ(Obj->Numbers(0), 5);
  EXPECT_STREQ(*Obj->Title.Value, "Reset");
  UTestConfigContainers* D = Defaults<UTestConfigContainers>();
  EXPECT_EQ(D->Items.Num(), 3);
  EXPECT_EQ(D->Numbers.Num(), 1);
}

// --- Localized text -------------------------------------------------------

TEST_F(ObjectConfigTest, ClassDefaultsReadTheirPackagesLocalisation) {
  // The file is named after the package and the section after the class alone, without the
  // "TestPkg." that configuration sections carry. Plain=99 is there to be ignored.
  WriteIni("TestPkg.int", "[TestLocalized]\nLocalizedInt=11\nLocalizedFloat[0]=1.5\nLocalizedFloat[1]=2.5\nPlain=99\n");
  UTestLocalized* D = Defaults<UTestLocalized>();
  EXPECT_EQ(D->LocalizedInt, 11);
  EXPECT_FLOAT_EQ(D->LocalizedFloat[0], 1.5f);
  EXPECT_FLOAT_EQ(D->LocalizedFloat[1], 2.5f);
  EXPECT_EQ(D->Plain, 5);
}

TEST_F(ObjectConfigTest, ObjectsReadTheirOutersLocalisationWithFallBackToInt) {
  WriteIni("LocPkg.int", "[O]\nLocalizedInt=21\nLocalizedFloat[1]=3.5\n");
  WriteIni("LocPkg.det", "[O]\nLocalizedInt=31\n");
  UPackage* Package = UObject::CreatePackage(nullptr, "LocPkg");
  UTestLocalized* Obj = New<UTestLocalized>(Package, "O");
  // Changed after the object was made, so the explicit load below is the first to look for "det"
  // text.
  appStrcpy(GLanguage, "det");
  // Each key is looked up by itself: LocalizedInt is found in LocPkg.det as 31, while
  // LocalizedFloat[1] is missing there and is taken from LocPkg.int.
  Obj->LoadLocalized();
  EXPECT_EQ(Obj->LocalizedInt, 31);
  EXPECT_FLOAT_EQ(Obj->LocalizedFloat[0], 0.25f);  // missing everywhere: unchanged
  EXPECT_FLOAT_EQ(Obj->LocalizedFloat[1], 3.5f);   // from "int"
  appStrcpy(GLanguage, "int");
  // Reads the text again for the language now set, replacing the 31 with the 21 of "int".
  Obj->LanguageChange();
  EXPECT_EQ(Obj->LocalizedInt, 21);
}

TEST_F(ObjectConfigTest, AnEmptyLocalizedTextLeavesTheValue) {
  // One empty text is bare and one is in quotes; both count as missing, so the number is not
  // turned into 0.
  WriteIni("LocPkg.int", "[O]\nLocalizedInt=\nLocalizedFloat[0]=\"\"\n");
  UTestLocalized* Obj = New<UTestLocalized>(UObject::CreatePackage(nullptr, "LocPkg"), "O");
  Obj->LoadLocalized();
  EXPECT_EQ(Obj->LocalizedInt, 1);
  EXPECT_FLOAT_EQ(Obj->LocalizedFloat[0], 0.25f);
}

TEST_F(ObjectConfigTest, PerObjectLocalizedObjectsUsePrefixedKeysInTheOutersSection) {
  // The file is that of the outermost package, the section is the direct outer "Grp", and the
  // object's name moves into the key as "O.". The [O] section with 1000 is what a lookup without
  // the flag would use in this file.
  WriteIni("LocPkg.int", "[Grp]\nO.LocalizedInt=41\nO.LocalizedFloat[0]=4.5\n[O]\nLocalizedInt=1000\n");
  UPackage* Package = UObject::CreatePackage(nullptr, "LocPkg");
  UPackage* Group = UObject::CreatePackage(Package, "Grp");
  UTestLocalized* Obj = New<UTestLocalized>(Group, "O", RF_PerObjectLocalized);
  Obj->LoadLocalized();
  EXPECT_EQ(Obj->LocalizedInt, 41);
  EXPECT_FLOAT_EQ(Obj->LocalizedFloat[0], 4.5f);
  EXPECT_FLOAT_EQ(Obj->LocalizedFloat[1], 0.75f);
  // Without the flag the object's name is the section, in the outer's file ("Grp").
  WriteIni("Grp.int", "[O]\nLocalizedInt=51\n");
  Obj->ClearFlags(RF_PerObjectLocalized);
  Obj->LoadLocalized();
  EXPECT_EQ(Obj->LocalizedInt, 51);
}

TEST_F(ObjectConfigTest, NothingIsLocalizedBeforeTheEngineHasStarted) {
  WriteIni("LocPkg.int", "[O]\nLocalizedInt=21\n");
  UTestLocalized* Obj = New<UTestLocalized>(UObject::CreatePackage(nullptr, "LocPkg"), "O");
  // Cleared only after the object exists, so the call below is the one that has to do nothing,
  // even though a matching text is on disc.
  GIsStarted = 0;
  Obj->LoadLocalized();
  EXPECT_EQ(Obj->LocalizedInt, 1);
}

TEST_F(ObjectConfigTest, NonLocalizedClassesReadNoLocalisation) {
  // BaseInt is a configuration property and the key matches, but the class has no localized text,
  // so the built-in 1 stays.
  WriteIni("LocPkg.int", "[O]\nBaseInt=21\n");
  UTestConfigBase* Obj = New<UTestConfigBase>(UObject::CreatePackage(nullptr, "LocPkg"), "O");
  Obj->LoadLocalized();
  EXPECT_EQ(Obj->BaseInt, 1);
}

TEST_F(ObjectConfigTest, LocalizedStructMembersUseDottedKeys) {
  WriteIni("LocPkg.int",
           "[O]\nPos.X=1.5\nPos.Y=9\nPos.Inner.Z=7\nPair[1].X=2.5\nPair[1].Inner.Z=8\nPair.X=99\nCaption=Hallo Welt\n");
  UTestLocalizedStruct* Obj = New<UTestLocalizedStruct>(UObject::CreatePackage(nullptr, "LocPkg"), "O");
  Obj->LoadLocalized();
  EXPECT_FLOAT_EQ(Obj->Pos.X, 1.5f);
  EXPECT_FLOAT_EQ(Obj->Pos.Y, 0.5f);  // not localized
  EXPECT_EQ(Obj->Pos.Inner.Z, 7);
  // Neither the unindexed Pair.X nor the value meant for element 1 may end up in element 0.
  EXPECT_FLOAT_EQ(Obj->Pair[0].X, 0.0f);
  EXPECT_FLOAT_EQ(Obj->Pair[1].X, 2.5f);
  EXPECT_EQ(Obj->Pair[1].Inner.Z, 8);
  EXPECT_STREQ(*Obj->Caption.Value, "Hallo Welt");
}

TEST_F(ObjectConfigTest, PerObjectLocalizedStructMembersArePrefixedWithTheObjectName) {
  // The object's name comes before the whole member path, so element 0 of Pair is addressed as
  // O.Pair[0].Inner.Z within the outer's section.
  WriteIni("LocPkg.int", "[Grp]\nO.Pos.X=3.5\nO.Pair[0].Inner.Z=4\nO.Caption=Per object\n");
  UPackage* Group = UObject::CreatePackage(UObject::CreatePackage(nullptr, "LocPkg"), "Grp");
  UTestLocalizedStruct* Obj = New<UTestLocalizedStruct>(Group, "O", RF_PerObjectLocalized);
  Obj->LoadLocalized();
  EXPECT_FLOAT_EQ(Obj->Pos.X, 3.5f);
  EXPECT_EQ(Obj->Pair[0].Inner.Z, 4);
  EXPECT_STREQ(*Obj->Caption.Value, "Per object");
}

}  // namespace
