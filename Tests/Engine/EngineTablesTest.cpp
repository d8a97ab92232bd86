// The Engine package's script tables: each builds as the compiler laid the
// native class out, constructors leave script-visible bytes alone, and the
// composed Engine.u binds every tabled class.
#include <gtest/gtest.h>

#include "Core/Object/Class.h"
#include "Core/Object/ClassBuilder.h"
#include "Core/Object/Package.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Actors/EngineClasses.h"
#include "Engine/Actors/Inventory.h"
#include "Tests/Support/Engine/EngineTestFixture.h"
#include "Tests/Support/ScriptTableChecks.h"

#include <cstddef>

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace {

TEST(EngineTables, EveryEngineTableBuildsAsTheCompilerLaidItOut) {
  RegisterEngineClasses();
  UPackage* Package = UObject::CreatePackage(nullptr, "EngineTablesBuild");
  FTableComposer Composer(Package);
  FTableCheckCounts Counts;
  CheckTabledClassesBuildAsTheirTables(Composer, "Engine", Counts);
  EXPECT_GE(Counts.Classes, 103);
  EXPECT_GE(Counts.Members, 300);
}

TEST(EngineTables, EngineConstructorsLeaveScriptBytesAlone) {
  RegisterEngineClasses();
  INT Checked = 0;
  CheckConstructorsLeaveScriptBytesAlone("Engine", Checked);
  EXPECT_GE(Checked, 103);
}

using EngineTablesBound = FEngineTest;

TEST_F(EngineTablesBound, EveryTabledEngineClassBindsToEngineU) {
  INT Bound = 0;
  for (const FScriptClassLayout* Layout = GetFirstScriptClassLayout(); Layout; Layout = Layout->NextLayout) {
    if (appStricmp(Layout->PackageName, "Engine") != 0)
      continue;
    UClass* Native = Layout->StaticClass();
    SCOPED_TRACE(Layout->ClassName);
    EXPECT_NE(Native->GetLinker(), nullptr) << "bound to Engine.u";
    FString Property, Error;
    EXPECT_TRUE(MatchesNativeLayout(Native, &Property, &Error)) << *Property << ": " << *Error;
    Bound++;
  }
  EXPECT_GE(Bound, 103);
  // The actor's fields are properties once bound; Core's value types are
  // Object's structs.
  UStructProperty* Location = FindField<UStructProperty>(AActor::StaticClass(), "Location");
  ASSERT_NE(Location, nullptr);
  EXPECT_EQ(Location->Struct->GetOuter(), UObject::StaticClass());
  EXPECT_NE(FindField<UBoolProperty>(AActor::StaticClass(), "bCorona"), nullptr);
  EXPECT_TRUE(Warn.Lines.empty()) << Warn.All();
}

// The inventory chain: an actor's first item and each item's next one are
// inventory references in Engine.u, where the native members lie.
TEST_F(EngineTablesBound, TheInventoryChainLinksBindAsInventoryReferencesAtTheirNativeOffsets) {
  struct FCase {
    UClass* Owner;
    const char* Name;
    INT Offset;
  } Cases[] = {
      {AActor::StaticClass(), "FirstInventory", INT(offsetof(AActor, FirstInventory))},
      {AInventory::StaticClass(), "NextInventory", INT(offsetof(AInventory, NextInventory))},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    UObjectProperty* Link = FindField<UObjectProperty>(C.Owner, C.Name);
    ASSERT_NE(Link, nullptr);
    EXPECT_EQ(Link->GetOwnerClass(), C.Owner);
    EXPECT_EQ(Link->PropertyClass, AInventory::StaticClass());
    EXPECT_EQ(Link->Offset, C.Offset);
  }
}

}  // namespace
