// The level tick with real spawning and destruction: an actor spawned while
// the level ticks is ticked once in the same frame, and an actor whose life
// span runs out is destroyed by its tick and waits for deletion afterwards.
#include <gtest/gtest.h>

#include "Core/Foundation/MemStack.h"
#include "Core/Object/Class.h"
#include "Engine/Actors/Info.h"
#include "Engine/Game/Level.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/TickTestDoubles.h"

namespace {

class LevelTickSpawnTest : public FEngineLevelTest {
public:
  void SetUp() override {
    FEngineLevelTest::SetUp();
    GEngineMem.Init(65536);
    GTickLog.clear();
    GTickHook = nullptr;
    Info->TimeScale = 1.f;
    Level->FirstDynamicIndex = 1;
    ATestTickActor* Default = (ATestTickActor*)ATestTickActor::StaticClass()->GetDefaultObject();
    SavedRole = Default->LocalNetRole;
    Default->LocalNetRole = 4;
  }
  void TearDown() override {
    GTickHook = nullptr;
    ((ATestTickActor*)ATestTickActor::StaticClass()->GetDefaultObject())->LocalNetRole = SavedRole;
    FEngineLevelTest::TearDown();
  }

  ATestTickActor* Spawn(const TCHAR* Name) {
    return (ATestTickActor*)Level->SpawnActor(ATestTickActor::StaticClass(), FName(Name), FVector(0, 0, 0),
                                              FRotator(0, 0, 0), nullptr, 1);
  }

  BYTE SavedRole = 0;
};

TEST_F(LevelTickSpawnTest, AnActorSpawnedDuringTheTickTicksOnceInTheSameFrame) {
  ATestTickActor* Spawner = Spawn("Spawner");
  ASSERT_NE(Spawner, nullptr);
  ATestTickActor* Spawned = nullptr;
  GTickHook = [&](AActor* Ticking) {
    if (Ticking == Spawner && !Spawned)
      Spawned = Spawn("Spawned");
  };
  Level->Tick(LEVELTICK_All, 0.1f);
  ASSERT_NE(Spawned, nullptr);
  EXPECT_EQ(TickCount(Spawner), 1);
  EXPECT_EQ(TickCount(Spawned), 1) << "reached by the array pass, not again from the spawned list";
  EXPECT_EQ(Level->SpawnedThisTick, nullptr);
  EXPECT_FALSE(Level->bInsideTick);

  // Next frame both tick once more.
  GTickHook = nullptr;
  Level->Tick(LEVELTICK_All, 0.1f);
  EXPECT_EQ(TickCount(Spawner), 2);
  EXPECT_EQ(TickCount(Spawned), 2);
}

TEST_F(LevelTickSpawnTest, AnActorWhoseLifeRunsOutIsDestroyedByItsTickAndWaitsForDeletion) {
  ATestTickActor* Short = Spawn("Short");
  ATestTickActor* Long = Spawn("Long");
  ASSERT_NE(Short, nullptr);
  ASSERT_NE(Long, nullptr);
  Short->LifeRemaining = 0.00005f;
  Long->LifeRemaining = 10.f;
  Level->Tick(LEVELTICK_All, 0.1f);
  EXPECT_TRUE(Short->ActorFlags & AActor::bDestroyed);
  EXPECT_FALSE(Long->ActorFlags & AActor::bDestroyed);
  EXPECT_EQ(Level->GetActorIndex(Short), INDEX_NONE) << "compacted out of the actor list at the tick's end";
  // One waiting actor without bFreeWithoutScan is not deleted by the tick's cleanup.
  EXPECT_EQ(Level->DestroyedActors, Short);
  EXPECT_NEAR(Long->LifeRemaining, 9.9f, 1e-5f);
}

} // namespace
