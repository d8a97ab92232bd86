// The Engine package's script tables: each builds as the compiler laid the
// native class out, constructors leave script-visible bytes alone, and the
// composed Engine.u binds every tabled class.
#include <gtest/gtest.h>

#include "Core/Object/Class.h"
#include "Core/Object/ClassBuilder.h"
#include "Core/Object/Package.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Actors/EngineClasses.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Inventory.h"
#include "Tests/Support/Engine/EngineTestFixture.h"
#include "Tests/Support/ScriptTableChecks.h"

#include <cstddef>

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace {

// Runs without the engine fixture and composes the classes into a package of its own. The counts
// show how much the check visited, so a registration that yields no classes cannot pass as a clean
// run.
TEST(EngineTables, EveryEngineTableBuildsAsTheCompilerLaidItOut) {
  RegisterEngineClasses();
  UPackage* Package = UObject::CreatePackage(nullptr, "EngineTablesBuild");
  FTableComposer Composer(Package);
  FTableCheckCounts Counts;
  CheckTabledClassesBuildAsTheirTables(Composer, "Engine", Counts);
  // These are floors, not exact totals: new classes or members do not break them, while a list
  // that shrinks or is empty does.
  EXPECT_GE(Counts.Classes, 103);
  EXPECT_GE(Counts.Members, 300);
}

// Registration has to come first here too, since the check finds its classes by package name and
// reports through Checked how many it tried.
TEST(EngineTables, EngineConstructorsLeaveScriptBytesAlone) {
  RegisterEngineClasses();
  INT Checked = 0;
  CheckConstructorsLeaveScriptBytesAlone("Engine", Checked);
  EXPECT_GE(Checked, 103);
}

using EngineTablesBound = FEngineTest;

TEST_F(EngineTablesBound, EveryTabledEngineClassBindsToEngineU) {
  INT Bound = 0;
  // The list links the layouts of more than one package, so the others are skipped by name,
  // ignoring case. The count of those left is compared with a floor after the loop, because a walk
  // that matches nothing would otherwise pass.
  for (const FScriptClassLayout* Layout = GetFirstScriptClassLayout(); Layout; Layout = Layout->NextLayout) {
    if (appStricmp(Layout->PackageName, "Engine") != 0)
      continue;
    UClass* Native = Layout->StaticClass();
    SCOPED_TRACE(Layout->ClassName);
    // The linker shows that the class was read from a package file. A layout match alone would not
    // prove that the script side was loaded.
    EXPECT_NE(Native->GetLinker(), nullptr) << "bound to Engine.u";
    FString Property, Error;
    // On a mismatch the two strings name the property and the reason for the message. EXPECT lets
    // the walk go on, so one run reports every class that differs.
    EXPECT_TRUE(MatchesNativeLayout(Native, &Property, &Error)) << *Property << ": " << *Error;
    Bound++;
  }
  EXPECT_GE(Bound, 103);
  // The actor's fields are properties once bound; Core's value types are
  // Object's structs.
  UStructProperty* Location = FindField<UStructProperty>(AActor::StaticClass(), "Location");
  // Fatal, because the next line reads through the pointer.
  ASSERT_NE(Location, nullptr);
  EXPECT_EQ(Location->Struct->GetOuter(), UObject::StaticClass());
  // The typed lookup checks the kind as well as the name: a bCorona bound as an integer would not
  // be found as a UBoolProperty.
  EXPECT_NE(FindField<UBoolProperty>(AActor::StaticClass(), "bCorona"), nullptr);
  EXPECT_TRUE(Warn.Lines.empty()) << Warn.All();
}

// The inventory chain: an actor's first item and each item's next one are
// inventory references in Engine.u, where the native members lie.
TEST_F(EngineTablesBound, TheInventoryChainLinksBindAsInventoryReferencesAtTheirNativeOffsets) {
  // Owner serves twice: it is the class searched and the class that must declare the field.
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
    // A field of the same name declared by another class of the hierarchy would fail here, even if
    // the search found it.
    EXPECT_EQ(Link->GetOwnerClass(), C.Owner);
    EXPECT_EQ(Link->PropertyClass, AInventory::StaticClass());
    // Native code reaches the member at its compiled offset and script at the property's offset.
    // If they differed, the two would read different bytes.
    EXPECT_EQ(Link->Offset, C.Offset);
  }
}

// The rigid-body members of actors, level infos and physics volumes: each is
// a property of Engine.u at its native place, and the level info's defaults
// come from the package.
TEST_F(EngineTablesBound, RigidBodyMembersBindAtTheirNativePlacesWithTheirDefaults) {
  // A Mask of 0 marks a row that is not a bool and skips the bit check.
  struct FCase {
    UClass* Owner;
    const char* Name;
    INT Offset;
    DWORD Mask;  // bools: the bit in the word at Offset
  } Cases[] = {
      {AActor::StaticClass(), "KStepTag", INT(offsetof(AActor, KStepTag)), 0},
      {AActor::StaticClass(), "RigidJointGroup", INT(offsetof(AActor, RigidJointGroup)), 0},
      {AActor::StaticClass(), "KRotationError", INT(offsetof(AActor, KRotationError)), 0},
      {AActor::StaticClass(), "bHasKineticModel", INT(offsetof(AActor, ActorFlags2)), AActor::bHasKineticModel},
      {ALevelInfo::StaticClass(), "PhysicsTimeScale", INT(offsetof(ALevelInfo, PhysicsTimeScale)), 0},
      {ALevelInfo::StaticClass(), "RagdollTimeScale", INT(offsetof(ALevelInfo, RagdollTimeScale)), 0},
      {ALevelInfo::StaticClass(), "RigidBodyGravityScale", INT(offsetof(ALevelInfo, RigidBodyGravityScale)), 0},
      {ALevelInfo::StaticClass(), "MaxRagdolls", INT(offsetof(ALevelInfo, MaxRagdolls)), 0},
      {ALevelInfo::StaticClass(), "AutoDisableVelocityThreshold",
       INT(offsetof(ALevelInfo, AutoDisableVelocityThreshold)), 0},
      {ALevelInfo::StaticClass(), "AutoDisableAccelerationThreshold",
       INT(offsetof(ALevelInfo, AutoDisableAccelerationThreshold)), 0},
      {ALevelInfo::StaticClass(), "AutoDisableAngularVelocityThreshold",
       INT(offsetof(ALevelInfo, AutoDisableAngularVelocityThreshold)), 0},
      {ALevelInfo::StaticClass(), "AutoDisableAngularAccelerationThreshold",
       INT(offsetof(ALevelInfo, AutoDisableAngularAccelerationThreshold)), 0},
      {ALevelInfo::StaticClass(), "bPhysicsFreeze", INT(offsetof(ALevelInfo, LevelFlags)), ALevelInfo::bPhysicsFreeze},
      {ALevelInfo::StaticClass(), "bStaticFriction", INT(offsetof(ALevelInfo, LevelFlags)),
       ALevelInfo::bStaticFriction},
      {APhysicsVolume::StaticClass(), "KExtraLinearDamping", INT(offsetof(APhysicsVolume, KExtraLinearDamping)), 0},
      {APhysicsVolume::StaticClass(), "KExtraAngularDamping", INT(offsetof(APhysicsVolume, KExtraAngularDamping)), 0},
      {APhysicsVolume::StaticClass(), "KBuoyancy", INT(offsetof(APhysicsVolume, KBuoyancy)), 0},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    UProperty* Property = FindField<UProperty>(C.Owner, C.Name);
    ASSERT_NE(Property, nullptr);
    EXPECT_EQ(Property->GetOwnerClass(), C.Owner);
    EXPECT_EQ(Property->Offset, C.Offset);
    // The offset of a bool names only its word. bPhysicsFreeze and bStaticFriction both lie in
    // LevelFlags and share one offset, so only the mask tells them apart. The IsA assertion has to
    // precede the cast.
    if (C.Mask) {
      ASSERT_TRUE(Property->IsA(UBoolProperty::StaticClass()));
      EXPECT_EQ(((UBoolProperty*)Property)->BitMask, C.Mask);
    }
  }
  const ALevelInfo* Defaults = (const ALevelInfo*)ALevelInfo::StaticClass()->GetDefaultObject();
  ASSERT_NE(Defaults, nullptr);
  EXPECT_EQ(Defaults->PhysicsTimeScale, 1.f);
  EXPECT_EQ(Defaults->RagdollTimeScale, 1.f);
  EXPECT_EQ(Defaults->RigidBodyGravityScale, 1.f);
  EXPECT_EQ(Defaults->MaxRagdolls, 4);
  // Exact comparison works for 0.2, which has no exact binary form, as long as the stored default
  // and the literal are rounded to the same float.
  EXPECT_EQ(Defaults->AutoDisableVelocityThreshold, 0.2f);
  EXPECT_EQ(Defaults->AutoDisableAccelerationThreshold, 20.f);
  EXPECT_EQ(Defaults->AutoDisableAngularVelocityThreshold, 0.2f);
  EXPECT_EQ(Defaults->AutoDisableAngularAccelerationThreshold, 20.f);
  // Only these two bits are tested, so other flags in the word may have any default.
  EXPECT_EQ(Defaults->LevelFlags & (ALevelInfo::bPhysicsFreeze | ALevelInfo::bStaticFriction), 0u);
}

}  // namespace
