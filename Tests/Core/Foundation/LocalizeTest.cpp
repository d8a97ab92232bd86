/*
 * Checks how a text is looked up by section, key, package and language in the .int and .det files
 * of a temporary disc. The fixture sets the global file manager, configuration cache, started flag
 * and language that the lookup depends on, and takes down all but the language again. The tests
 * follow the order of answers: the wanted language, then int, then a placeholder naming the key,
 * or the bare key while no engine or cache is there.
 */
#include "Core/Foundation/Localize.h"
#include "Core/Foundation/Config.h"
#include "Core/Foundation/FileManagerHost.h"
#include "Tests/Support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// A started engine with a configuration cache over a temporary disc holding
// Core.int and Core.det.
class LocalizeTest : public testing::Test {
protected:
  void SetUp() override {
    Dir.WriteFile("System/Core.int", "[Errors]\nAbstract=Cannot create abstract object\n"
                                     "[General]\nYes=Yes\nOnlyInt=from int\n");
    Dir.WriteFile("System/Core.det", "[General]\nYes=Ja\n");
    // The file manager must be in place before the cache is initialised, as the cache reads
    // through it.
    GFileManager = &Files;
    Cache = static_cast<FConfigCacheIni*>(FConfigCacheIni::Factory());
    Cache->Init("orbgame.ini", "User.ini", 1);
    GConfig = Cache;
    GIsStarted = 1;
    appStrcpy(GLanguage, "int");
  }
  void TearDown() override {
    // GConfig and Cache are the same object, so this one delete frees it.
    delete GConfig;
    GConfig = nullptr;
    GIsStarted = 0;
    GFileManager = &FileError;
  }

  FTempDir Dir;
  FFileManagerHost Files{Dir.Path().c_str()};
  FConfigCacheIni* Cache = nullptr;
};

TEST(LocalizeBeforeStartTest, GivesTheKey) {
  ASSERT_EQ(GIsStarted, 0u);
  FString Result;
  EXPECT_STREQ(Localize(Result, "Errors", "Abstract", "Core"), "Abstract");
  EXPECT_STREQ(*Result, "Abstract");
  EXPECT_STREQ(*LocalizeError("Abstract", "Core"), "Abstract");
}

TEST_F(LocalizeTest, FindsTheCurrentLanguage) {
  FString Result;
  EXPECT_STREQ(LocalizeError(Result, "Abstract", "Core"), "Cannot create abstract object");
  appStrcpy(GLanguage, "det");
  EXPECT_STREQ(*LocalizeGeneral("Yes", "Core"), "Ja");
  EXPECT_STREQ(*LocalizeGeneral("Yes", "Core", "int"), "Yes");
}

TEST_F(LocalizeTest, FallsBackToIntThenToThePlaceholder) {
  appStrcpy(GLanguage, "det");
  EXPECT_STREQ(*Localize("General", "OnlyInt", "Core"), "from int");
  EXPECT_STREQ(*Localize("Errors", "Abstract", "Core", "frt"), "Cannot create abstract object");
  EXPECT_STREQ(*LocalizeGeneral("Foo", "Core"), "<?int?Core.General.Foo?>");
  // The last argument marks the text as optional: a miss gives an empty string instead of the
  // placeholder.
  EXPECT_STREQ(*Localize("General", "Foo", "Core", nullptr, 1), "");
  EXPECT_STREQ(*LocalizeProgress("Foo", "Missing"), "<?int?Missing.Progress.Foo?>");
}

TEST_F(LocalizeTest, AskingForIntLooksOnlyThere) {
  appStrcpy(GLanguage, "det");
  EXPECT_STREQ(*Localize("General", "Foo", "Core", "int"), "<?int?Core.General.Foo?>");
  EXPECT_EQ(Cache->Files.Find(FString("Core.det")), nullptr);
  EXPECT_NE(Cache->Files.Find(FString("Core.int")), nullptr);
}

TEST_F(LocalizeTest, OutsidePackageNamesReachNoFileOutsideTheFolder) {
  // Secret.int lies beside System, exactly where "../Secret" would lead from there.
  Dir.WriteFile("Secret.int", "[S]\nK=secret\n");
  Dir.WriteFile("System/Sub/Pkg.int", "[S]\nK=nested\n");
  EXPECT_STREQ(*Localize("S", "K", "../Secret"), "<?int?../Secret.S.K?>");
  EXPECT_STREQ(*Localize("S", "K", "..\\Secret"), "<?int?..\\Secret.S.K?>");
  EXPECT_STREQ(*Localize("S", "K", "Sub/Pkg"), "<?int?Sub/Pkg.S.K?>");
  // Here the language carries the path. It is refused, the lookup falls back to int, and Core.int
  // has no such key.
  EXPECT_STREQ(*Localize("S", "K", "Core", "../../Secret"), "<?int?Core.S.K?>");
  EXPECT_EQ(Cache->Files.Num(), 1);  // only Core.int was asked for
}

TEST_F(LocalizeTest, WithoutAConfigurationCacheGivesTheKey) {
  delete GConfig;
  // Cleared so that the delete in TearDown acts on a null pointer.
  GConfig = nullptr;
  EXPECT_STREQ(*LocalizeError("Abstract", "Core"), "Abstract");
}

TEST(LocalizeLanguageTest, StartsAsTheDefaultLanguage) { EXPECT_STREQ(GLanguage, "int"); }

}  // namespace
