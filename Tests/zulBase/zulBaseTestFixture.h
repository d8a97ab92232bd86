// The zulBase tests' fixture: the engine level of the engine tests with the
// zulBase classes registered, their lookup functions entered, zulBase.u
// composed from the tables and loaded (so the natives bind as on the disc),
// and a script package "zulTest" whose classes answer the events the tests
// raise. The level's info is a zulTest.TestLevelInfo, which answers
// GetPawnList with its PawnList.
#pragma once

#include <string>

#include "Core/Object/Property.h"
#include "Tests/Support/Engine/LevelTestFixture.h"

class AzulPawn;
class AzulPawnList;

class FzulBaseTest : public FEngineLevelTest {
public:
  AzulPawnList* PawnList = nullptr;

  void SetUp() override;

  // A class of the script package zulTest.
  UClass* TestClass(const char* Name);
  // The value of a script property of an object.
  template <class T>
  T& Field(UObject* Object, const char* Name) {
    UProperty* Property = FindField<UProperty>(Object->GetClass(), Name);
    EXPECT_NE(Property, nullptr) << Name;
    return *reinterpret_cast<T*>(reinterpret_cast<BYTE*>(Object) + (Property ? Property->Offset : 0));
  }
  // A game pawn (of Class, a zulPawn by default) placed at Location with
  // 100 hit points.
  AzulPawn* PlacePawn(const TCHAR* Name, const FVector& Location = FVector(0, 0, 0), UClass* Class = nullptr);
};
