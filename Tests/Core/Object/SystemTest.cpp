// The system object: its class, its command, its settings from the system ini
// and what its destruction releases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Object/Class.h"
#include "Core/Foundation/Config.h"
#include "Core/CoreInit.h"
#include "Core/Foundation/FileLoad.h"
#include "Tests/Support/MemoryFileManager.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Object/Property.h"
#include "Core/Object/System.h"

namespace {

// The outer is passed through the placement form of new, and the object gets no name of its own.
// The destruction test deletes its objects; the other tests leave theirs alive.
USystem* NewSystem() { return new (UObject::GetTransientOuter()) USystem; }

// A configuration cache over an in-memory System folder with orbgame.ini as the
// system ini, installed as GConfig for the test.
class SystemConfigTest : public testing::Test {
protected:
  // The memory file manager goes in before the cache is set up, so that the cache works on it and
  // not on the disk. The tests add their ini text afterwards, which has to happen before
  // LoadConfig reads it.
  void SetUp() override {
    PreviousFiles = GFileManager;
    GFileManager = &Files;
    Cache.Init("orbgame.ini", "User.ini", 1);
    GConfig = &Cache;
  }
  void TearDown() override {
    // The cache is a member of the fixture and dies with it, so the global pointer must not
    // outlive the test. The last test in this file also asserts that it is null.
    GConfig = nullptr;
    GFileManager = PreviousFiles;
  }

  // Members are destroyed in reverse order, so the files outlive the cache that was built over
  // them.
  FTestMemoryFileManager Files;
  FConfigCacheIni Cache;
  FFileManager* PreviousFiles = nullptr;
};

// Plain vectors let a test compare a whole array, order included, in one assertion that prints
// both sides when it fails.
std::vector<std::string> Texts(const TArray<FString>& A) {
  std::vector<std::string> Out;
  for (INT i = 0; i < A.Num(); i++) Out.push_back(*A(i));
  return Out;
}

std::vector<std::string> Texts(const TArray<FName>& A) {
  std::vector<std::string> Out;
  for (INT i = 0; i < A.Num(); i++) Out.push_back(*A(i));
  return Out;
}

}  // namespace

TEST(SystemObject, IsAConfigurationSubsystemOfCoreReadFromTheSystemFile) {
  UClass* Class = USystem::StaticClass();
  EXPECT_EQ(Class->GetSuperClass(), USubsystem::StaticClass());
  EXPECT_STREQ(Class->GetName(), "System");
  EXPECT_EQ(Class->GetPathName(), FString("Core.System"));
  EXPECT_TRUE(Class->ClassFlags & CLASS_Config);
  EXPECT_EQ(Class->ConfigName, FName("System"));
  // The native configuration properties sit on the members they name.
  UIntProperty* Days = FindField<UIntProperty>(Class, "PurgeCacheDays");
  ASSERT_NE(Days, nullptr);
  EXPECT_EQ(Days->PropertyFlags & CPF_Config, (DWORD)CPF_Config);
  // The member's address minus the object's address is its true byte offset. A property registered
  // with another offset would load its setting into a different member.
  EXPECT_EQ(Days->Offset, (INT)((BYTE*)&((USystem*)Class->GetDefaultObject())->PurgeCacheDays -
                               (BYTE*)Class->GetDefaultObject()));
}

TEST(SystemObject, ANewObjectSavesTheLicenseeVersion) {
  USystem* System = NewSystem();
  EXPECT_EQ(System->bSaveLicenseeVersion, 1u);
  EXPECT_EQ(System->Paths.Num(), 0);
  EXPECT_EQ(System->Suppress.Num(), 0);
  EXPECT_EQ(System->CachePath, FString(""));
  // Through its command interface too.
  FExec* Exec = System;
  FStringOutputDevice Out;
  EXPECT_FALSE(Exec->Exec("NOTACOMMAND", Out));
}

TEST(SystemObject, ExitLogsAndRequestsExit) {
  USystem* System = NewSystem();
  struct FCase {
    const TCHAR* Cmd;
    UBOOL Handled;
  };
  // Leading spaces and letter case are ignored, and the command must be a whole word: "Exit now"
  // matches with text after it, while "EXITS" does not.
  const FCase Cases[] = {{"EXIT", 1}, {"  exit", 1}, {"Exit now", 1}, {"EXITS", 0}, {"QUIT", 0}, {"", 0}};
  for (const FCase& C : Cases) {
    // A handled case leaves this at 1, so without the reset the later unhandled ones would appear
    // to have asked for the exit.
    GIsRequestingExit = 0;
    FStringOutputDevice Out;
    EXPECT_EQ(System->Exec(C.Cmd, Out), C.Handled) << C.Cmd;
    EXPECT_EQ(GIsRequestingExit.load(), (INT)C.Handled) << C.Cmd;
    EXPECT_EQ(Out, FString(C.Handled ? "Closing by request" : "")) << C.Cmd;
  }
  // Cleared so that code run later in this process does not see a pending exit.
  GIsRequestingExit = 0;
}

TEST(SystemObject, DestructionForgetsThePackageSearchThatPointsAtIt) {
  USystem* System = NewSystem();
  new (System->Paths) FString("../System/*.u");
  System->CachePath = "../Cache";
  // The settings hold pointers into the system object's members, not copies. That is why its
  // destruction has to clear them: they would otherwise point into freed memory.
  GPackageSearch = FPackageSearchSettings{&System->Paths, &System->CachePath, &System->CacheExt};
  GSys = System;
  // A second object that the globals do not point at. Deleting it shows that the destructor
  // compares before it clears.
  USystem* Other = NewSystem();
  delete Other;
  EXPECT_EQ(GPackageSearch.Paths, &System->Paths) << "another system object leaves them alone";
  delete System;
  EXPECT_EQ(GPackageSearch.Paths, nullptr);
  EXPECT_EQ(GPackageSearch.CachePath, nullptr);
  EXPECT_EQ(GSys, nullptr);
}

TEST_F(SystemConfigTest, SettingsComeFromTheCoreSystemSectionArraysInPairOrder) {
  // The Paths and Suppress lines are interleaved, so each array must collect its own keys in file
  // order. The Paths line under Engine.Engine must not be picked up.
  Files.SetFile("orbgame.ini",
                "[Core.System]\n"
                "Paths=../System/*.u\n"
                "SavePath=../Saves\n"
                "Suppress=DevLoad\n"
                "Paths=../Maps/*.zulmap\n"
                "CachePath=../Cache\n"
                "Suppress=NewCategory\n"
                "CacheExt=.uxx\n"
                "Paths=*.u\n"
                "[Engine.Engine]\n"
                "Paths=Ignored\n");
  USystem* System = NewSystem();
  System->LoadConfig();
  EXPECT_EQ(Texts(System->Paths), (std::vector<std::string>{"../System/*.u", "../Maps/*.zulmap", "*.u"}));
  EXPECT_EQ(Texts(System->Suppress), (std::vector<std::string>{"DevLoad", "NewCategory"}));
  EXPECT_EQ(System->SavePath, FString("../Saves"));
  EXPECT_EQ(System->CachePath, FString("../Cache"));
  EXPECT_EQ(System->CacheExt, FString(".uxx"));

  // Loading again replaces the arrays rather than adding to them.
  System->LoadConfig();
  // Three and two again; a load that appended would give six and four.
  EXPECT_EQ(System->Paths.Num(), 3);
  EXPECT_EQ(System->Suppress.Num(), 2);
}

TEST_F(SystemConfigTest, AMissingSectionLeavesEverythingAsItWas) {
  // The file exists but has no Core.System section. That differs from a section lacking a key,
  // which the next test covers.
  Files.SetFile("orbgame.ini", "[Engine.Engine]\nLanguage=int\n");
  USystem* System = NewSystem();
  new (System->Paths) FString("Kept/*.u");
  System->CacheExt = ".keep";
  System->LoadConfig();
  EXPECT_EQ(Texts(System->Paths), std::vector<std::string>{"Kept/*.u"});
  EXPECT_EQ(System->CacheExt, FString(".keep"));
}

TEST_F(SystemConfigTest, ASectionWithoutTheKeyEmptiesTheArray) {
  Files.SetFile("orbgame.ini", "[Core.System]\nCacheExt=.uxx\n");
  USystem* System = NewSystem();
  // Both arrays are filled first, so that an empty result can be told from one that was empty all
  // along.
  new (System->Paths) FString("Old/*.u");
  System->Suppress.AddItem(FName(NAME_DevLoad));
  System->LoadConfig();
  EXPECT_EQ(System->Paths.Num(), 0);
  EXPECT_EQ(System->Suppress.Num(), 0);
  EXPECT_EQ(System->CacheExt, FString(".uxx"));
}

TEST(SystemObject, WithoutAConfigurationNothingIsRead) {
  // A precondition: a cache left installed by another test would make the check below say nothing
  // about the missing configuration.
  ASSERT_EQ(GConfig, nullptr);
  USystem* System = NewSystem();
  System->LoadConfig();
  EXPECT_EQ(System->Paths.Num(), 0);
}
