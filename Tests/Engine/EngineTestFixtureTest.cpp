// The engine tests' fixture shares one load of Core.u and Engine.u between the
// cases of a process: a case that changes nothing of the two packages leaves the
// load to the next case; one that changes what a load restores brings a new load.
#include <cstdlib>
#include <functional>

#include "Core/Object/Class.h"
#include "Core/Object/Linker.h"
#include "Engine/Actors/Actor.h"
#include "Tests/Support/Engine/EngineTestFixture.h"

namespace {

class EngineTestFixtureTest : public FEngineTest {
protected:
  // This case ends and the next one starts, in this process.
  void NextCase() {
    TearDown();
    SetUp();
  }
  static AActor* DefaultActor() { return (AActor*)AActor::StaticClass()->GetDefaultObject(); }
  static ULinkerLoad* LoaderOf(const TCHAR* Package) {
    for (INT i = 0; i < GObjLoaders.Num(); i++)
      if (!appStricmp(UObject::GetLoader(i)->LinkerRoot->GetName(), Package))
        return UObject::GetLoader(i);
    return nullptr;
  }
};

TEST_F(EngineTestFixtureTest, ACaseThatMakesObjectsAndPackagesKeepsTheSharedLoadAndDropsThePackagesLoaders) {
  ASSERT_NE(Make(AActor::StaticClass()), nullptr);
  ASSERT_NE(ComposeScriptPackage("FixtureSharedLoad", "package FixtureSharedLoad\n"
                                                      "class SharedLoadThing extends Engine.Actor\n"
                                                      "  var int Count\n"),
            nullptr);
  ASSERT_NE(LoaderOf("FixtureSharedLoad"), nullptr);
  const INT Loads = EnginePackageLoads();
  ULinkerLoad* const EngineLoader = LoaderOf("Engine");

  NextCase();

  // VMO_TEST_FRESH_ENGINE_LOAD=1 (CTest sets it for this binary) loads anew for every case.
  const char* Fresh = getenv("VMO_TEST_FRESH_ENGINE_LOAD");
  if (Fresh && *Fresh == '1') {
    EXPECT_EQ(EnginePackageLoads(), Loads + 1);
  } else {
    EXPECT_EQ(EnginePackageLoads(), Loads);
    EXPECT_EQ(LoaderOf("Engine"), EngineLoader);
  }
  EXPECT_EQ(LoaderOf("FixtureSharedLoad"), nullptr) << "the composed package's loader read an earlier case's disc";
  EXPECT_NE(UObject::StaticFindObject(UClass::StaticClass(), nullptr, "FixtureSharedLoad.SharedLoadThing"), nullptr);
  EXPECT_TRUE(Disc.HasFile("../System/Engine.u")) << "every case's disc holds the packages' files";
}

TEST_F(EngineTestFixtureTest, ACaseThatChangesWhatALoadRestoresBringsANewLoad) {
  const FLOAT DrawScale = DefaultActor()->DrawScale;
  struct FChange {
    const char* What;
    std::function<void()> Change;
  };
  const FChange Changes[] = {
      {"an engine class's default", [] { DefaultActor()->DrawScale += 1.0f; }},
      {"an engine object's flags", [] { AActor::StaticClass()->ClearFlags(RF_Public); }},
      {"an engine class's flags", [] { AActor::StaticClass()->ClassFlags ^= CLASS_Localized; }},
      {"the packages' loaders dropped", [] { UObject::ResetLoaders(nullptr, 0, 1); }},
  };
  for (const FChange& C : Changes) {
    SCOPED_TRACE(C.What);
    const INT Loads = EnginePackageLoads();
    const DWORD ClassFlags = AActor::StaticClass()->ClassFlags;
    C.Change();

    NextCase();

    EXPECT_EQ(EnginePackageLoads(), Loads + 1);
    EXPECT_EQ(DefaultActor()->DrawScale, DrawScale);
    EXPECT_TRUE(AActor::StaticClass()->GetFlags() & RF_Public);
    EXPECT_EQ(AActor::StaticClass()->ClassFlags, ClassFlags);
    ASSERT_NE(LoaderOf("Engine"), nullptr);
  }
}

// A suite that asks for a new load gets one for every case.
class EngineTestFixtureFreshTest : public EngineTestFixtureTest {
protected:
  EngineTestFixtureFreshTest() { bFreshEngineLoad = 1; }
};

TEST_F(EngineTestFixtureFreshTest, EveryCaseLoadsThePackagesAnew) {
  const INT Loads = EnginePackageLoads();
  NextCase();
  EXPECT_EQ(EnginePackageLoads(), Loads + 1);
}

}  // namespace
