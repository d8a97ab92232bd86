// The sample disc's test map's rooms through the level's traces: what its
// DiscTracer logs end to end (a line down to the first room's floor, a box
// through the doorway, one stopped short of a wall, each room's zone), here
// computed on the same built model.
#include <gtest/gtest.h>

#include "Core/Object/Class.h"
#include "Engine/Actors/Info.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionHash.h"
#include "Engine/Render/Model.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/EngineFixtures/ModelBuilder.h"

namespace {

class TestMapTracesTest : public FEngineLevelTest {
public:
  UModel* Rooms = nullptr;
  AActor* Tracer = nullptr;

  void SetUp() override {
    FEngineLevelTest::SetUp();
    Rooms = (UModel*)Make(UModel::StaticClass(), "Rooms");
    FModelBuilder::TwoRooms().Build(Rooms);
    Level->Model = Rooms;
    Tracer = Place(AActor::StaticClass(), "Tracer", FVector(0, 0, 0), 10.f, 10.f, 0, 0);
  }

  // The script's Trace without actors: movers, level geometry, materials.
  UBOOL Trace(FCheckResult& Hit, const FVector& Start, const FVector& End, FLOAT Extent) {
    return Level->SingleLineCheck(Hit, Tracer, End, Start, TB_Movers | TB_WorldBsp | TB_WorldActors | TB_Material,
                                  FVector(Extent, Extent, Extent));
  }
};

TEST_F(TestMapTracesTest, TheTracersLinesBoxesAndZones) {
  FCheckResult Floor(1.f);
  ASSERT_EQ(Trace(Floor, FVector(0, 0, 0), FVector(0, 0, -1000), 0.f), 0);
  EXPECT_NEAR((Floor.Location - FVector(0, 0, -255.5f)).Size(), 0.f, 1e-4f);  // the log's four places
  EXPECT_NEAR((Floor.Normal - FVector(0, 0, 1)).Size(), 0.f, 1e-4f);
  EXPECT_EQ(Floor.Actor, Info);

  FCheckResult Doorway(1.f);
  EXPECT_EQ(Trace(Doorway, FVector(0, 0, -200), FVector(1280, 0, -200), 32.f), 1) << "through the doorway";
  EXPECT_EQ(Doorway.Actor, nullptr);

  FCheckResult Wall(1.f);
  ASSERT_EQ(Trace(Wall, FVector(0, 300, -200), FVector(1280, 300, -200), 32.f), 0);
  EXPECT_NEAR((Wall.Location - FVector(476, 300, -200)).Size(), 0.f, 1e-4f);
  EXPECT_NEAR((Wall.Normal - FVector(-1, 0, 0)).Size(), 0.f, 1e-4f);
  EXPECT_EQ(Wall.Actor, Info);

  // Neither room has a zone actor: both are the level's.
  const FPointRegion First = Rooms->PointRegion(Info, FVector(0, 0, 0));
  const FPointRegion Second = Rooms->PointRegion(Info, FVector(1280, 0, 0));
  EXPECT_EQ(First.ZoneNumber, 1);
  EXPECT_EQ(First.Zone, Info);
  EXPECT_EQ(Second.ZoneNumber, 2);
  EXPECT_EQ(Second.Zone, Info);
}

}  // namespace
