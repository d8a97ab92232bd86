// The engine object's class: abstract, declared by its static constructor
// with its one configuration property, and bound to Engine.u with the fields
// script sees.
#include <gtest/gtest.h>

#include "Core/Object/Class.h"
#include "Core/Object/Package.h"
#include "Core/Object/Property.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Actors/EngineClasses.h"
#include "Engine/Game/Engine.h"
#include "Engine/Movement/Primitive.h"
#include "Tests/Support/Engine/EngineTestFixture.h"

// The engine class is not standard-layout; GCC still gives its offsets.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace {

// Checks the engine class in two stages. The first test reads the class object as its static
// constructor leaves it: name, super class, flags and a single property. The second runs on the
// engine fixture, where the class has a linker, and compares script fields with the native members
// by offset and type.
TEST(EngineObject, IsAnAbstractSubsystemOfEngineWithItsCacheSize) {
  UClass* Class = UEngine::StaticClass();
  EXPECT_STREQ(Class->GetName(), "Engine");
  EXPECT_STREQ(Class->GetOuter()->GetName(), "Engine");
  EXPECT_EQ(Class->GetSuperClass(), USubsystem::StaticClass());
  // The mask keeps the low byte only, so higher flags cannot fail this. 0x1F is 0x1 + 0x2 + 0x4 +
  // 0x8 + 0x10, one bit for each of the five words in the message.
  EXPECT_EQ(Class->ClassFlags & 0xFFu, 0x1Fu) << "abstract, config, transient, compiled, parsed";
  EXPECT_EQ(Class->ConfigName, FName("System"));
  EXPECT_EQ(Class->GetFlags() & 0x4084004u, 0x4084004u);
  // The static constructor declares CacheSizeMegs alone, at its native place.
  INT Properties = 0;
  // This chain is walked without going to the super class, and fields that are not properties add
  // 0. The total of 1 belongs to the class before Engine.u adds its own fields.
  for (UField* Field = Class->FirstChild; Field; Field = Field->Next)
    Properties += (Field->GetClass()->ClassFlags & CLASS_IsAUProperty) ? 1 : 0;
  EXPECT_EQ(Properties, 1);
  UIntProperty* CacheSize = FindField<UIntProperty>(Class, "CacheSizeMegs");
  ASSERT_NE(CacheSize, nullptr);
  EXPECT_EQ(CacheSize->Offset, (INT)offsetof(UEngine, CacheSizeMegs));
  EXPECT_EQ(CacheSize->PropertyFlags & CPF_Config, (DWORD)CPF_Config);
}

using EngineObjectBound = FEngineTest;

TEST_F(EngineObjectBound, EngineUDeclaresTheFieldsScriptSees) {
  UClass* Class = UEngine::StaticClass();
  // A linker shows that the class was bound to a package file; without one the lookups below would
  // say nothing about Engine.u.
  ASSERT_NE(Class->GetLinker(), nullptr);
  UObjectProperty* Cylinder = FindField<UObjectProperty>(Class, "Cylinder");
  ASSERT_NE(Cylinder, nullptr);
  EXPECT_EQ(Cylinder->PropertyClass, UPrimitive::StaticClass());
  EXPECT_EQ(Cylinder->Offset, (INT)offsetof(UEngine, Cylinder));
  UIntProperty* CacheSize = FindField<UIntProperty>(Class, "CacheSizeMegs");
  ASSERT_NE(CacheSize, nullptr);
  EXPECT_NE(CacheSize->PropertyFlags & CPF_Config, 0u);
  UFloatProperty* TickRate = FindField<UFloatProperty>(Class, "CurrentTickRate");
  ASSERT_NE(TickRate, nullptr);
  EXPECT_EQ(TickRate->Offset, (INT)offsetof(UEngine, CurrentTickRate));
  UObjectProperty* AnimActor = FindField<UObjectProperty>(Class, "StatAnimActor");
  ASSERT_NE(AnimActor, nullptr);
  EXPECT_EQ(AnimActor->PropertyClass, AActor::StaticClass());
  EXPECT_EQ(FindField<UProperty>(Class, "bStatFPS"), nullptr) << "the switches are native only";
  // Binding must also be silent; a failure prints the collected warnings.
  EXPECT_TRUE(Warn.Lines.empty()) << Warn.All();
}

}  // namespace
