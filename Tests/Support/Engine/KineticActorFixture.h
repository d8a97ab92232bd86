// A level with the physics glue started (the level has its world) and the
// kit double, for tests of actors with rigid bodies on the fake kit.
#pragma once

#include "Engine/Game/Level.h"
#include "Engine/Physics/KineticGlue.h"
#include "Tests/Support/Engine/KineticKitDouble.h"
#include "Tests/Support/Engine/LevelTestFixture.h"

class FKineticActorTest : public FEngineLevelTest {
public:
  FKineticKitDouble Kit;

  void SetUp() override {
    FEngineLevelTest::SetUp();
    KInitGameKinetic();
    KInitLevelKinetic(Level);
  }
  // The double's bodies go first; the glue then shuts down whatever the
  // test left.
  void TearDown() override {
    Kit.Release();
    KTermLevelKinetic(Level);
    KGData->bGameEnding = 1;
    KGData->ModelCount = KGData->GeometryCount = 0;
    KTermGameKinetic();
    FEngineLevelTest::TearDown();
  }
};
