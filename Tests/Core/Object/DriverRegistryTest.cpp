// The driver registry read from localisation files, and ParseParms.
#include "Tests/Support/StartedDiscTest.h"

#include <string>
#include <vector>

#include "Core/Object/Class.h"
#include "Core/Foundation/Config.h"
#include "Core/Object/DriverRegistry.h"
#include "Core/Foundation/FileLoad.h"
#include "Core/Foundation/FileManagerHost.h"
#include "Core/Foundation/Localize.h"
#include "Core/Object/Package.h"
#include "Tests/Support/TempDir.h"
#include "Tests/Support/TestNativePackageNatives.h"

namespace {

// Keeps only the Object strings, in array order, so a comparison with a vector also checks the
// order of the entries.
std::vector<std::string> Names(const TArray<FRegistryObjectInfo>& Infos) {
  std::vector<std::string> Result;
  for (INT i = 0; i < Infos.Num(); i++)
    Result.push_back(*Infos(i).Object);
  return Result;
}

// A disc with packages in System and Maps, their localisation files, and the
// search paths pointing at both.
class DriverRegistryTest : public FStartedDiscTest {
protected:
  // The localisation files are written before the base SetUp, so they are already on the disc when
  // the engine starts. The search paths are set after it.
  void SetUp() override {
    Dir.WriteFile("System/Core.int", "[General]\nNone=None\n");
    Dir.WriteFile("System/Core.det", "[General]\nNone=Nichts\n");
    Dir.WriteFile("System/Core.u", "package");
    // Both Object lines are of class Class and differ in MetaClass, so a query has to match both
    // values. The Ignored key and the Other section are there to be passed over.
    Dir.WriteFile("System/Engine.int",
                  "[Public]\n"
                  "Object=(Name=TestPkg.TestObject,Class=Class,MetaClass=Core.Object,Description=\"A test object\")\n"
                  "Object=(Name=Engine.Other,Class=Class,MetaClass=Engine.Actor)\n"
                  "Preferences=(Caption=\"Display\",Parent=Advanced,Class=TestPkg.TestObject,Category=Drivers,"
                  "Immediate=True)\n"
                  "Ignored=(Name=Nothing)\n"
                  "[Other]\nObject=(Name=NotPublic)\n");
    Dir.WriteFile("System/Engine.det",
                  "[Public]\n"
                  "object=Name=TestPkg.Deutsch,Class=Class,MetaClass=Core.Object\n");
    // This entry has no MetaClass, so the tests find it by asking with a null meta class.
    Dir.WriteFile("Maps/Game.int", "[Public]\nObject=(Name=Game.Mode,Class=GameInfo,Description=Mode)\n");
    // The German file exists but has no Public section, which forces the fallback to Game.int.
    Dir.WriteFile("Maps/Game.det", "[Strings]\nTitle=Spiel\n");
    Dir.WriteFile("Maps/Level1.zulmap", "map");
    FStartedDiscTest::SetUp();
    // Placement new on a TArray appends an element and constructs it in place.
    new (Paths) FString("../System/*.u");
    new (Paths) FString("../Maps/*.zulmap");
    // The engine gets the address of a fixture member, so the pointer must not outlive the
    // fixture.
    GPackageSearch.Paths = &Paths;
  }
  void TearDown() override {
    // Paths is destroyed with the fixture, so the global pointer to it is cleared first.
    GPackageSearch.Paths = nullptr;
    FStartedDiscTest::TearDown();
  }

  // Each call starts with an empty array, so the result holds this query's matches alone. With
  // Force at 0 an up-to-date registry is reused.
  std::vector<std::string> Registered(UClass* Class, UClass* MetaClass, UBOOL Force = 0) {
    TArray<FRegistryObjectInfo> Results;
    UObject::GetRegistryObjects(Results, Class, MetaClass, Force);
    return Names(Results);
  }

  TArray<FString> Paths;
};

}  // namespace

TEST_F(DriverRegistryTest, PublicObjectLinesBecomeRegistryEntries) {
  TArray<FRegistryObjectInfo> Results;
  // Force is 0, yet the entries are there: the first query builds the registry. Engine.Other is
  // also of class Class, but its meta class is Engine.Actor, so one result remains.
  UObject::GetRegistryObjects(Results, UClass::StaticClass(), UObject::StaticClass(), 0);
  ASSERT_EQ(Results.Num(), 1);
  EXPECT_STREQ(*Results(0).Object, "TestPkg.TestObject");
  EXPECT_STREQ(*Results(0).Class, "Class");
  EXPECT_STREQ(*Results(0).MetaClass, "Core.Object");
  EXPECT_STREQ(*Results(0).Description, "A test object");
  EXPECT_STREQ(*Results(0).Autodetect, "");

  // An entry without meta class answers a query without one; the class is
  // compared by name, ignoring case.
  EXPECT_EQ(Registered(UClass::StaticClass(), nullptr), std::vector<std::string>{});
  UPackage* Engine = UObject::CreatePackage(nullptr, "Engine");
  // Lower case on purpose, since the file says GameInfo.
  UClass* GameInfo = new (Engine, "gameinfo") UClass(UObject::StaticClass());
  EXPECT_EQ(Registered(GameInfo, nullptr), std::vector<std::string>{"Game.Mode"});
  // Made inside Engine so that its path is Engine.Actor, the text the MetaClass field holds.
  UClass* Actor = new (Engine, "Actor") UClass(UObject::StaticClass());
  EXPECT_EQ(Registered(UClass::StaticClass(), Actor), std::vector<std::string>{"Engine.Other"});
  // Lines of other sections and other keys are not entries.
  for (INT i = 0; i < GObjDrivers.Num(); i++) {
    EXPECT_STRNE(*GObjDrivers(i).Object, "NotPublic");
    EXPECT_STRNE(*GObjDrivers(i).Object, "Nothing");
  }
}

TEST_F(DriverRegistryTest, ResultsAreAppendedNotReplaced) {
  TArray<FRegistryObjectInfo> Results;
  new (Results) FRegistryObjectInfo;
  Results(0).Object = "Earlier";
  UObject::GetRegistryObjects(Results, UClass::StaticClass(), UObject::StaticClass(), 0);
  EXPECT_EQ(Names(Results), (std::vector<std::string>{"Earlier", "TestPkg.TestObject"}));
}

TEST_F(DriverRegistryTest, PreferencesLinesBecomePreferencesEntries) {
  // One call fills GObjPreferences as well as GObjDrivers.
  UObject::CacheDrivers(1);
  ASSERT_EQ(GObjPreferences.Num(), 1);
  const FPreferencesInfo& Info = GObjPreferences(0);
  EXPECT_STREQ(*Info.Caption, "Display");
  EXPECT_STREQ(*Info.ParentCaption, "Advanced");
  EXPECT_STREQ(*Info.Class, "TestPkg.TestObject");
  EXPECT_STREQ(*Info.Category, "Drivers");
  EXPECT_EQ(Info.Immediate, 1);
  // Names flagged RF_Native are not purged by garbage collection, so the category stays valid even
  // when no object refers to it.
  EXPECT_NE(Info.Category.GetFlags() & RF_Native, 0u);
}

TEST_F(DriverRegistryTest, CoreLocalisationFilesAreTheLanguages) {
  // Each Core localisation file gives one entry named after its extension, listed alphabetically.
  // Core.u shares the base name but is not a language.
  EXPECT_EQ(Registered(UClass::StaticClass(), ULanguage::StaticClass()), (std::vector<std::string>{"det", "int"}));
  EXPECT_STREQ(*ULanguage::StaticClass()->GetPathName(), "Core.Language");
  Dir.WriteFile("System/Core.ilk", "");
  Dir.WriteFile("System/Core.SO", "");
  Dir.WriteFile("System/Core.frt", "");
  // The language has not changed, so without Force the cached list would hide the new files. Of
  // the three, frt alone is added; ilk and SO are left out, whatever their case.
  EXPECT_EQ(Registered(UClass::StaticClass(), ULanguage::StaticClass(), 1),
            (std::vector<std::string>{"det", "frt", "int"}));
}

TEST_F(DriverRegistryTest, ANewLanguageRebuildsFromItsFilesFallingBackToInt) {
  EXPECT_EQ(Registered(UClass::StaticClass(), UObject::StaticClass()), std::vector<std::string>{"TestPkg.TestObject"});
  // Switching the language does not rebuild by itself: the cached language stays int until the
  // next query notices the difference.
  UObject::SetLanguage("det");
  EXPECT_STREQ(*GObjCachedLanguage, "int");
  // Engine.det has its own "Public" section (unparenthesised, lower-case
  // key); Game.det has none, so Game.int's is read.
  EXPECT_EQ(Registered(UClass::StaticClass(), UObject::StaticClass()), std::vector<std::string>{"TestPkg.Deutsch"});
  EXPECT_STREQ(*GObjCachedLanguage, "det");
  UPackage* Engine = UObject::CreatePackage(nullptr, "Engine");
  UClass* GameInfo = new (Engine, "GameInfo") UClass(UObject::StaticClass());
  EXPECT_EQ(Registered(GameInfo, nullptr), std::vector<std::string>{"Game.Mode"});
  // The fallback works on the whole section. Engine.det has a Public section without a Preferences
  // line, so the one in Engine.int is not merged in.
  EXPECT_EQ(GObjPreferences.Num(), 0);
}

TEST_F(DriverRegistryTest, TheRegistryIsRebuiltOnlyWhenForcedOrTheLanguageChanged) {
  UObject::CacheDrivers(0);
  const INT Built = GObjDrivers.Num();
  ASSERT_GT(Built, 0);
  // A blank entry serves as a marker: it survives as long as the registry is reused, and a rebuild
  // drops it.
  new (GObjDrivers) FRegistryObjectInfo;
  UObject::CacheDrivers(0);
  EXPECT_EQ(GObjDrivers.Num(), Built + 1);
  // The same language in another case is no change.
  appStrcpy(GLanguage, "INT");
  UObject::CacheDrivers(0);
  EXPECT_EQ(GObjDrivers.Num(), Built + 1);
  UObject::CacheDrivers(1);
  EXPECT_EQ(GObjDrivers.Num(), Built);
}

TEST_F(DriverRegistryTest, WithoutSearchPathsOnlyLanguagesAreListed) {
  // Languages do not come from the search paths, so they remain when the paths are gone.
  GPackageSearch.Paths = nullptr;
  UObject::CacheDrivers(1);
  EXPECT_EQ(Names(GObjDrivers), (std::vector<std::string>{"det", "int"}));
  // A path without a wildcard lists nothing.
  GPackageSearch.Paths = &Paths;
  Paths.Empty();
  // Core.int, Core.det and Core.u all begin with this path, but without a wildcard it is not
  // expanded to them.
  new (Paths) FString("../System/Core");
  UObject::CacheDrivers(1);
  EXPECT_EQ(Names(GObjDrivers), (std::vector<std::string>{"det", "int"}));
}

// ParseParms.

TEST(ParseParms, SetsTheNamedPropertiesAndIgnoresTheRest) {
  UTestObject* Object = (UTestObject*)UObject::StaticConstructObject(UTestObject::StaticClass(),
                                                                     UObject::GetTransientOuter());
  // Pins the starting value, so the 12 below can come only from the parameters.
  ASSERT_EQ(Object->IntValue, 7);
  // Covers an unknown key, a value ended by a comma, and a key that merely ends in a property's
  // name.
  Object->ParseParms("IntValue=12 Unknown=4 FloatValue=1.5, XByteValue=9 bFirst=True");
  EXPECT_EQ(Object->IntValue, 12);
  EXPECT_FLOAT_EQ(Object->FloatValue, 1.5f);
  EXPECT_EQ(Object->ByteValue, 3);  // "XByteValue=" is another word
  EXPECT_EQ(Object->ShortValue, -4);
  // The text names bFirst alone, so the bSecond bit was set beforehand. Writing one flag must
  // leave its neighbours in the same DWORD alone.
  EXPECT_EQ(Object->BoolBits, (DWORD)(UTestObject::bFirst | UTestObject::bSecond));
  // Null and empty text are both accepted and change nothing.
  Object->ParseParms(nullptr);
  Object->ParseParms("");
  EXPECT_EQ(Object->IntValue, 12);
}

TEST(ParseParms, ReachesInheritedProperties) {
  UTestLazyChild::StaticClass();
  UTestLazyChild* Object = (UTestLazyChild*)UObject::StaticConstructObject(UTestLazyChild::StaticClass(),
                                                                           UObject::GetTransientOuter());
  Object->ParseParms("ChildValue=3 BaseValue=8");
  EXPECT_EQ(Object->ChildValue, 3);
  EXPECT_EQ(Object->BaseValue, 8);
}
