// The AI package's classes registered with their flags, its natives bound by
// name when zulAI.u loads, and its names registered once.
#include <gtest/gtest.h>

#include <vector>

#include "Core/Object/Class.h"
#include "Core/Script/Frame.h"
#include "Tests/zulAI/zulAITestFixture.h"
#include "zulAI/AIControllerClasses.h"
#include "zulAI/Mind.h"
#include "zulAI/UnitControllersAI.h"
#include "zulAI/zulAIClasses.h"
#include "zulAI/zulAINames.h"
#include "zulBase/AISpeech.h"
#include "zulBase/AIUnits.h"
#include "zulBase/CornerPoint.h"

namespace {

using zulAIRegistrationTest = FzulAITest;

// SetUp has already registered the classes and loaded their package, so the table only reads the
// result: the outer package, two flag bits and the super class.
TEST_F(zulAIRegistrationTest, TheSoldierAIsClassesRegisterInTheirPackagesWithTheirFlags) {
  struct FCase {
    UClass* Class;
    const char* Package;
    DWORD Flags;
    UClass* Parent;
  };
  const FCase Cases[] = {
      {AMind::StaticClass(), "zulAI", 0x4, AzulAIController::StaticClass()},
      {AMindPak36Gunner::StaticClass(), "zulAI", 0x4, AMind::StaticClass()},
      {AUnitControllerAIInfantry::StaticClass(), "zulAI", 0, AUnitControllerAI::StaticClass()},
      {ATankController::StaticClass(), "zulAI", 0x4, AzulAIController::StaticClass()},
      {UAIDebugCamera::StaticClass(), "zulAI", 0x8, UIAIDebugCamera::StaticClass()},
      {UAIDebugTracker::StaticClass(), "zulAI", 0x8, UObject::StaticClass()},
      {ACornerPoint::StaticClass(), "zulBase", 0, ANavigationPoint::StaticClass()},
      {ATankCornerPoint::StaticClass(), "zulBase", 0, ACornerPoint::StaticClass()},
      {AMultiplayerUnit::StaticClass(), "zulBase", 0, AUnit::StaticClass()},
      {AUnitController::StaticClass(), "zulBase", 0, AActor::StaticClass()},
      {AAISpeechManager::StaticClass(), "zulBase", 0x8, AIAISpeechManager::StaticClass()},
      {UVoiceType::StaticClass(), "zulBase", 0xC, UObject::StaticClass()},
      {USeeAndSuppressCache::StaticClass(), "zulBase", 0x8, UISeeAndSuppressCache::StaticClass()},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Class->GetName());
    EXPECT_STREQ(C.Class->GetOuter()->GetName(), C.Package);
    // Only bits 0x4 and 0x8 are compared; other class flags may be set without failing a case. An
    // expected 0 therefore means neither of the two.
    EXPECT_EQ(C.Class->ClassFlags & 0xC, C.Flags);
    EXPECT_EQ(C.Class->GetSuperClass(), C.Parent);
  }
  // The call repeats the one in SetUp and still reports 18, so the count does not depend on being
  // the first to register.
  EXPECT_EQ(RegisterzulAIClasses(), 18);
}

// This checks the path from a script function to its C++ body: the composed package declares the
// function as native, and the lookup functions entered by the fixture supply the body by name
// while the package loads.
TEST_F(zulAIRegistrationTest, TheComposedClassesBindTheirNativesByName) {
  struct FCase {
    UClass* Class;
    const char* Function;
    Native Body;
  };
  // The bodies are methods of different classes, so each is cast to the one Native type before it
  // can be kept in a table and compared.
  const FCase Cases[] = {
      {AMind::StaticClass(), "PrioritizeTargets", static_cast<Native>(&AMind::execPrioritizeTargets)},
      {AMind::StaticClass(), "InitTargetInfo", static_cast<Native>(&AMind::execInitTargetInfo)},
      {AMind::StaticClass(), "UpdateFatigue", static_cast<Native>(&AMind::execUpdateFatigue)},
      {AzulAIController::StaticClass(), "HasLineOfSightToNode",
       static_cast<Native>(&AzulAIController::execHasLineOfSightToNode)},
      {USeeAndSuppressCache::StaticClass(), "NeedNewRecord",
       static_cast<Native>(&USeeAndSuppressCache::execNeedNewRecord)},
      {ACornerPoint::StaticClass(), "ProvidesCoverFrom", static_cast<Native>(&ACornerPoint::execProvidesCoverFrom)},
      {ATankCornerPoint::StaticClass(), "SetCoverBits", static_cast<Native>(&ATankCornerPoint::execSetCoverBits)},
      {AUnitController::StaticClass(), "SetFearCost", static_cast<Native>(&AUnitController::execSetFearCost)},
      {AUnit::StaticClass(), "CalculateDummyThreat", static_cast<Native>(&AUnit::execCalculateDummyThreat)},
  };
  for (const FCase& C : Cases) {
    UFunction* Function = FindField<UFunction>(C.Class, C.Function);
    ASSERT_NE(Function, nullptr) << C.Function;
    EXPECT_TRUE(Function->FunctionFlags & FUNC_Native) << C.Function;
    EXPECT_TRUE(Function->NativeEntry == C.Body) << C.Function;
  }
  // The lookup takes the whole name with its int prefix, class and exec part; spelled in lower
  // case it finds nothing.
  EXPECT_EQ(FindzulAIAMindNative("intamindexecprioritizetargets"), nullptr) << "case-sensitive";
  EXPECT_EQ(FindzulAIUAIDebugTrackerNative("intuaidebugtrackerexecinitializetracker"), nullptr) << "case-sensitive";
}

TEST_F(zulAIRegistrationTest, ASecondRegistrationChangesNoName) {
  zulAI_RegisterNames();
  std::vector<FName> First;
// ZULAI_NAMES expands ZULAI_NAME once for each listed name, so this definition turns the list into
// one push_back per name, and a name added to the list is covered without a change here.
#define ZULAI_NAME(Name) First.push_back(ZULAI_##Name);
  ZULAI_NAMES
#undef ZULAI_NAME
  ASSERT_EQ(First.size(), (size_t)ZULAI_NAME_COUNT);
  const INT Count = GzulAIRegisterNamesCount;
  zulAI_RegisterNames();
  EXPECT_EQ(GzulAIRegisterNamesCount, Count + 1);
  // Each pair is compared once, j staying below i, so two entries that share one name fail.
  for (size_t i = 0; i < First.size(); i++)
    for (size_t j = 0; j < i; j++) EXPECT_NE(First[i], First[j]);
  EXPECT_STREQ(*ZULAI_ManeuverComplete, "ManeuverComplete");
  EXPECT_STREQ(*ZULAI_VantagePointStolen, "VantagePointStolen");
}

}  // namespace
