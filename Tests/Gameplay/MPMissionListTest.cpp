// The multiplayer mission list: the content file's entries reach script one
// by one (the language's file, else the "int" one), parentheses around a
// value are dropped, and the parser and validation natives.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Core/Foundation/Config.h"
#include "Core/Foundation/CoreGlobals.h"
#include "Core/Object/Class.h"
#include "Core/Script/Frame.h"
#include "Gameplay/GameplayClasses.h"
#include "Gameplay/MPMissionList.h"
#include "Tests/Support/Engine/EngineTestFixture.h"
#include "Tests/Support/EngineFixtures/EngineStart.h"

// A mission list that keeps what script would be handed.
class UTestMissionList : public UzulMPMissionList {
  DECLARE_CLASS(UTestMissionList, UzulMPMissionList, 0, "GameplayTest")

public:
  // Static, so the entries can be read without going through the object; they pile up over scans
  // and tests until someone clears them.
  static std::vector<std::vector<std::string>> Lines;
  // Destruction has to begin here, while the object is still a whole UTestMissionList, and not in
  // a base destructor.
  virtual ~UTestMissionList() { ConditionalDestroy(); }
  // Every event passes through here after the normal handling. Parms has a different layout for
  // each function, so it is cast only once the name matches, and the strings are copied because
  // the block belongs to the caller.
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override {
    UzulMPMissionList::ProcessEvent(Function, Parms, Result);
    if (Function->GetFName() == GAMEPLAY_ParseContentFileInfoLine) {
      auto* P = (UzulMPMissionList_eventParseContentFileInfoLine_Parms*)Parms;
      Lines.push_back({*P->Key, *P->Value, *P->FileName});
    }
  }
};
std::vector<std::vector<std::string>> UTestMissionList::Lines;
IMPLEMENT_CLASS(UTestMissionList)

namespace {

typedef std::vector<std::string> FLine;

class MPMissionListTest : public FEngineTest {
public:
  UTestMissionList* List = nullptr;
  FString SavedLanguage;

  void SetUp() override {
    FEngineTest::SetUp();
    RegisterGameplayClasses();
    // A static initialiser runs once per process, so the lookups are not added again for each
    // test.
    static const bool bLookups = [] {
      for (FNativeLookupFunc Find : GGameplayNativeLookups)
        AddNativeLookup(Find);
      return true;
    }();
    (void)bLookups;
    FString Error;
    // The package has to be written before LoadPackage below can find it, and the list's class
    // functions are looked up only after that.
    ASSERT_TRUE(WriteComposedTablePackage("Gameplay", &Error)) << *Error;
    ResetOtherLoaders();
    ASSERT_NE(UObject::LoadPackage(nullptr, "Gameplay", 0), nullptr) << Warn.All();
    Gameplay_RegisterNames();
    List = (UTestMissionList*)Make(UTestMissionList::StaticClass());
    UTestMissionList::Lines.clear();
    // The language is global state that Scan changes, so TearDown puts this value back.
    SavedLanguage = UObject::GetLanguage();
    Disc.SetFile("orbgame.ini", "");
    Disc.SetFile("User.ini", "");
  }
  void TearDown() override {
    UObject::SetLanguage(*SavedLanguage);
    // The cache is the one the last Scan made. Clearing the pointer keeps the base TearDown from
    // meeting a deleted object.
    delete GConfig;
    GConfig = nullptr;
    FEngineTest::TearDown();
  }
  // A configuration cache made afresh reads the files as the test left them.
  void Scan(const TCHAR* Language) {
    UObject::SetLanguage(Language);
    delete GConfig;
    GConfig = FConfigCacheIni::Factory();
    GConfig->Init("orbgame.ini", "User.ini", 1);
    // Calling through ProcessEvent runs the native as script would, and the entries it finds come
    // back through the overridden ProcessEvent into Lines.
    List->ProcessEvent(List->FindFunction(FName("ScanForContent")), nullptr);
  }
};

TEST_F(MPMissionListTest, ALanguageWithoutItsFileReportsTheIntEntries) {
  Disc.SetFile("DefMPMaps.int", "[Public]\r\nMap1=(Beach)\r\nMap2=Town\r\n");
  Scan("det");
  EXPECT_EQ(UTestMissionList::Lines,
            (std::vector<FLine>{{"Map1", "Beach", "DefMPMaps"}, {"Map2", "Town", "DefMPMaps"}}));
}

// The fallback depends on the section and not on the file alone: a .det file holding only [Other]
// still yields the int entry. Once it has [Public], only its own entry is reported and the two
// files are not merged.
TEST_F(MPMissionListTest, ALanguageFileWithoutThePublicSectionFallsBackToInt) {
  Disc.SetFile("DefMPMaps.int", "[Public]\r\nMap1=Beach\r\n");
  Disc.SetFile("DefMPMaps.det", "[Other]\r\nMap1=Strand\r\n");
  Scan("det");
  EXPECT_EQ(UTestMissionList::Lines, (std::vector<FLine>{{"Map1", "Beach", "DefMPMaps"}}));
  UTestMissionList::Lines.clear();
  Disc.SetFile("DefMPMaps.det", "[Public]\r\nMap1=Strand\r\n");
  Scan("det");
  EXPECT_EQ(UTestMissionList::Lines, (std::vector<FLine>{{"Map1", "Strand", "DefMPMaps"}}));
}

// The opening parenthesis decides. "(Open" loses it even without a partner, while "Closed)" has
// none in front and keeps its end. Only the first equals sign splits key from value, so E keeps
// "Name=Bridge,Max=8", and D is reported with an empty value.
TEST_F(MPMissionListTest, ParenthesesAroundAValueAreDroppedAndEqualsSignsInsideStay) {
  Disc.SetFile("DefMPMaps.int",
               "[Public]\r\nA=(Wrapped)\r\nB=(Open\r\nC=Plain\r\nD=\r\nE=(Name=Bridge,Max=8)\r\nF=Closed)\r\n");
  Scan("int");
  EXPECT_EQ(UTestMissionList::Lines,
            (std::vector<FLine>{{"A", "Wrapped", "DefMPMaps"},
                                {"B", "Open", "DefMPMaps"},
                                {"C", "Plain", "DefMPMaps"},
                                {"D", "", "DefMPMaps"},
                                {"E", "Name=Bridge,Max=8", "DefMPMaps"},
                                {"F", "Closed)", "DefMPMaps"}}));
}

TEST_F(MPMissionListTest, NoFileReportsNothing) {
  Scan("det");
  EXPECT_TRUE(UTestMissionList::Lines.empty());
}

TEST_F(MPMissionListTest, ParseFindsAKeyAndValidationIsNeverInProgress) {
  UFunction* ParseFunction = List->FindFunction(FName("Parse"));
  ASSERT_NE(ParseFunction, nullptr);
  // The members stand in the order of the script function's parameters, with the return value
  // last, because ProcessEvent gets only the address of the block.
  struct {
    FString Stream, Match, Value;
    DWORD ReturnValue;
  } Parms{FString("Name=Bridge Max=8"), FString("Max="), FString(), 0};
  List->ProcessEvent(ParseFunction, &Parms);
  EXPECT_NE(Parms.ReturnValue, 0u);
  EXPECT_EQ(Parms.Value, FString("8"));
  struct {
    DWORD ReturnValue;
  } Validation{1};
  List->ProcessEvent(List->FindFunction(FName("ContentValidationInProgress")), &Validation);
  EXPECT_EQ(Validation.ReturnValue, 0u);
}

TEST_F(MPMissionListTest, TheTableNamesTheThreeNativesInOrder) {
  EXPECT_STREQ(GGameplayUzulMPMissionListNatives[0].Name, "intUzulMPMissionListexecScanForContent");
  EXPECT_STREQ(GGameplayUzulMPMissionListNatives[1].Name, "intUzulMPMissionListexecParse");
  EXPECT_STREQ(GGameplayUzulMPMissionListNatives[2].Name, "intUzulMPMissionListexecContentValidationInProgress");
  // The entry after the last native has a null name, which marks the end of the table.
  EXPECT_EQ(GGameplayUzulMPMissionListNatives[3].Name, nullptr);
  EXPECT_NE(FindGameplayUzulMPMissionListNative("intUzulMPMissionListexecParse"), nullptr);
  EXPECT_EQ(UzulMPMissionList::StaticClass()->ClassFlags & 0x4, 0x4u);
}

}  // namespace
