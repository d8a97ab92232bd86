// The AI tests' fixture: the zulBase fixture's level with the zulAI classes
// registered, their lookup functions entered and zulAI.u composed and loaded,
// and a script package "zulAITest" whose classes answer the events the AI
// raises (counting them, or answering from their own variables).
#pragma once

#include "Tests/zulBase/zulBaseTestFixture.h"

class AMind;
class AUnit;
class AUnitControllerAIInfantry;
class AzulPawn;

class FzulAITest : public FzulBaseTest {
public:
  void SetUp() override;

  // A soldier pawn of team Team at Location (a zulAITest.TestSoldier).
  AzulPawn* Soldier(const TCHAR* Name, const FVector& Location, BYTE Team = 1);
  // A mind of Class (a zulAITest.TestMind by default) possessing Pawn, its
  // weights all 0 but the distance weight 1 (scale 10000), sight 10000,
  // contact lost only after 1000 s.
  AMind* MindFor(AzulPawn* Pawn, UClass* Class = nullptr);
  // A unit of its members with an infantry controller (a
  // zulAITest.TestUnitController).
  AUnit* UnitOf(std::initializer_list<AzulPawn*> Members);
  void SetTime(FLOAT Seconds);
  // A script bool of Object, by its bit in its word.
  void SetBool(UObject* Object, const char* Name, UBOOL bValue);
  UBOOL GetBool(UObject* Object, const char* Name);
};
