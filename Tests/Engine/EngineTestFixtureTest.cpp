// The engine tests' fixture shares one load of Core.u and Engine.u between the
// cases of a process: a case that changes nothing of the two packages leaves the
// load to the next case; one that changes what a load restores brings a new load.
#include <cstdlib>
#include <functional>

#include "Core/Foundation/FileLoad.h"
#include "Core/Object/Class.h"
#include "Core/Object/Linker.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Actors/EngineClasses.h"
#include "Engine/Actors/Inventory.h"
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

  // VMO_TEST_FRESH_ENGINE_LOAD=1 loads anew for every case.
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
  // A later case's disc lacks the composed file: the package search must not
  // answer from its memory of the earlier case.
  Disc.Delete("../System/FixtureSharedLoad.u");
  FString Found;
  EXPECT_FALSE(appFindPackageFile("FixtureSharedLoad", nullptr, Found))
      << "the package search remembered the file of an earlier case's disc";
}

// A by-name native lookup added after the load (a suite's set-up adds its own)
// brings a new load, which binds the natives it finds.
TEST_F(EngineTestFixtureTest, ANativeLookupAddedAfterTheLoadBringsANewLoadThatBindsItsNatives) {
  const INT Loads = EnginePackageLoads();
  ASSERT_NE(AddNativeLookup(FindEngineAWeaponNative), INDEX_NONE);

  NextCase();

  EXPECT_EQ(EnginePackageLoads(), Loads + 1);
  UFunction* Render = AWeapon::StaticClass()->GetDefaultObject()->FindFunction(FName("RenderOverlays"));
  ASSERT_NE(Render, nullptr);
  EXPECT_NE(Render->NativeEntry, nullptr);
  NextCase();
  EXPECT_EQ(EnginePackageLoads(), Loads + 1) << "the next case shares that load";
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
