// The temporary-objects root and the server commandlet: registered references
// are cleared by every collection and by passes that neither load nor save;
// the server commandlet's run flags survive binding to Engine.u.
#include <gtest/gtest.h>

#include "Core/Foundation/Archive.h"
#include "Core/Object/Class.h"
#include "Core/Object/Package.h"
#include "Core/Object/Property.h"
#include "Engine/Actors/EngineClasses.h"
#include "Engine/Game/GlobalTempObjects.h"
#include "Engine/Game/ServerCommandlet.h"
#include "Engine/Movement/Primitive.h"
#include "Tests/Support/Engine/EngineTestFixture.h"

namespace {

// On-demand objects kept in references the object system does not see.
UObject* GFirstTemp = nullptr;
UObject* GSecondTemp = nullptr;

// Each test gets its own root object, published in GGlobalTempObjects, and the temporaries live in
// file-level pointers because the root is given the addresses of the variables, not the objects.
class GlobalTempObjectsTest : public testing::Test {
protected:
  void SetUp() override {
    RegisterEngineClasses();
    Root = (UGlobalTempObjects*)UObject::StaticConstructObject(UGlobalTempObjects::StaticClass(),
                                                              UObject::GetTransientPackage(), NAME_None, 0,
                                                              nullptr, GError, nullptr);
    GGlobalTempObjects = Root;
  }
  void TearDown() override {
    // The pointers outlast the fixture, so they are reset here to keep one test's objects from
    // showing up in the next.
    GFirstTemp = GSecondTemp = nullptr;
    // Leaving GObjRoot ends the root's protection, so a later collection can free it; the global
    // is nulled so that it cannot dangle.
    if (GGlobalTempObjects) {
      GGlobalTempObjects->RemoveFromRoot();
      GGlobalTempObjects = nullptr;
    }
  }
  // Makes both objects and registers their references (the first twice).
  void MakeTemps() {
    GFirstTemp = UObject::StaticConstructObject(UPrimitive::StaticClass(), UObject::GetTransientPackage(), "FirstTemp", 0,
                                             nullptr, GError, nullptr);
    GSecondTemp = UObject::StaticConstructObject(UPrimitive::StaticClass(), UObject::GetTransientPackage(), "SecondTemp",
                                              0, nullptr, GError, nullptr);
    // Passing the pointer's address lets the root null the variable itself. Registering the first
    // one twice checks that a duplicate entry does no harm when the list is cleared.
    Root->AddGlobalObject(&GFirstTemp);
    Root->AddGlobalObject(&GSecondTemp);
    Root->AddGlobalObject(&GFirstTemp);
  }
  UGlobalTempObjects* Root = nullptr;
};

TEST_F(GlobalTempObjectsTest, ACollectionClearsEveryReferenceAndFreesTheObjects) {
  // Nothing in the fixture adds Root to GObjRoot, so finding it there shows that construction did
  // it.
  EXPECT_NE(GObjRoot.FindItemIndex(Root), INDEX_NONE) << "the root keeps itself";
  UObject* Default = UGlobalTempObjects::StaticClass()->GetDefaultObject();
  ASSERT_NE(Default, nullptr);
  EXPECT_EQ(GObjRoot.FindItemIndex(Default), INDEX_NONE) << "the class default object is not rooted";

  MakeTemps();
  // The temporaries are made with flags 0, so RF_Native does not keep them.
  UObject::CollectGarbage(RF_Native);
  EXPECT_EQ(GFirstTemp, nullptr);
  EXPECT_EQ(GSecondTemp, nullptr);
  EXPECT_EQ(Root->GlobalObjects.Num(), 0);
  // A null pointer alone would not prove the object is gone; a failed lookup by name does.
  EXPECT_EQ(UObject::StaticFindObject(UPrimitive::StaticClass(), (UObject*)UObject::GetTransientPackage(), "FirstTemp", 1),
            nullptr);
  EXPECT_EQ(UObject::StaticFindObject(UPrimitive::StaticClass(), (UObject*)UObject::GetTransientPackage(), "SecondTemp", 1),
            nullptr);

  // Made and registered again, they are cleared again by the next collection.
  MakeTemps();
  // The second round shows that the root outlived the first collection and that its emptied list
  // still takes registrations.
  UObject::CollectGarbage(RF_Native);
  EXPECT_EQ(GFirstTemp, nullptr);
  EXPECT_EQ(GSecondTemp, nullptr);
  EXPECT_EQ(GObjRoot.FindItemIndex(UGlobalTempObjects::StaticClass()->GetDefaultObject()), INDEX_NONE);
}

TEST_F(GlobalTempObjectsTest, ACountingPassClearsButLoadingAndSavingDoNot) {
  MakeTemps();
  FArchive Saver;
  Saver.ArIsSaving = 1;
  // Saving has to come first, because the counting pass below empties the list and would leave
  // nothing to keep.
  Root->Serialize(Saver);
  EXPECT_NE(GFirstTemp, nullptr) << "saving keeps the references";
  // With no flag set, a plain archive is neither loading nor saving, which is the case that
  // clears.
  FArchive Counter;
  Root->Serialize(Counter);
  EXPECT_EQ(GFirstTemp, nullptr);
  EXPECT_EQ(GSecondTemp, nullptr);
  EXPECT_EQ(Root->GlobalObjects.Num(), 0);
}

TEST_F(GlobalTempObjectsTest, DestroyingTheRootClearsTheReferences) {
  MakeTemps();
  // Unrooting comes first so that GObjRoot does not hold a destroyed object.
  Root->RemoveFromRoot();
  Root->ConditionalDestroy();
  EXPECT_EQ(GFirstTemp, nullptr);
  EXPECT_EQ(GSecondTemp, nullptr);
}

// Run flags the server commandlet sets and clears, and one it keeps.
constexpr DWORD SERVER_SET = 0x80000000u | 0x40000000u | 0x08000000u;
constexpr DWORD SERVER_CLEAR = 0x20000000u | 0x10000000u;

TEST(ServerCommandlet, ItsStaticConstructorSetsAndClearsTheRunFlags) {
  UClass* Class = UServerCommandlet::StaticClass();
  EXPECT_EQ(Class->GetSuperClass(), UCommandlet::StaticClass());
  const DWORD Flags = ((UCommandlet*)Class->GetDefaultObject())->RunFlags;
  // Comparing with the whole mask demands all three bits; a nonzero test would pass with just one.
  EXPECT_EQ(Flags & SERVER_SET, SERVER_SET);
  EXPECT_EQ(Flags & SERVER_CLEAR, 0u);
  const DWORD Parent = ((UCommandlet*)UCommandlet::StaticClass()->GetDefaultObject())->RunFlags;
  // The two masks together are 0xF8000000, so the low 27 bits must match the parent's default.
  EXPECT_EQ(Flags & ~(SERVER_SET | SERVER_CLEAR), Parent & ~(SERVER_SET | SERVER_CLEAR));
}

using ServerCommandletBound = FEngineTest;

TEST_F(ServerCommandletBound, TheClassBoundToEngineUKeepsItsRunFlags) {
  UClass* Class = UServerCommandlet::StaticClass();
  // Without a linker the checks below would only repeat the unbound test, so this stops the test.
  ASSERT_NE(Class->GetLinker(), nullptr) << "bound to Engine.u";
  ASSERT_NE(FindField<UIntProperty>(Class, "RunFlags"), nullptr);
  const DWORD Flags = ((UCommandlet*)Class->GetDefaultObject())->RunFlags;
  EXPECT_EQ(Flags & SERVER_SET, SERVER_SET);
  EXPECT_EQ(Flags & SERVER_CLEAR, 0u);
  UCommandlet* Made = (UCommandlet*)Make(Class);
  ASSERT_NE(Made, nullptr);
  // Flags was read from the class default object, so equality shows the instance was initialised
  // from it.
  EXPECT_EQ(Made->RunFlags, Flags) << "a new commandlet takes the defaults";
  EXPECT_TRUE(Warn.Lines.empty()) << Warn.All();
}

}  // namespace
