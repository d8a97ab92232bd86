// A level to test actors in: a level info, a box-room model, a collision
// hash, and actors placed with their collision switched on.
#pragma once

#include "Tests/Support/Engine/CollisionTestDoubles.h"
#include "Tests/Support/Engine/EngineTestFixture.h"

class ULevel;

class FEngineLevelTest : public FEngineTest {
public:
  ULevel* Level = nullptr;
  ALevelInfo* Info = nullptr;
  UTestBoxRoomModel* Model = nullptr;

  void SetUp() override;
  void TearDown() override;

  // An actor of Class named Name at Location with a cylinder of Radius and
  // Height, colliding with actors and blocking as the flags say.
  AActor* Place(UClass* Class, const TCHAR* Name, const FVector& Location, FLOAT Radius = 10.f,
                FLOAT Height = 10.f, UBOOL bBlockActors = 1, UBOOL bBlockPlayers = 1);
};
