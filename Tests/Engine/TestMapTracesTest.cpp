// The sample disc's test map's rooms through the level's traces: what its
// DiscTracer logs end to end (a line down to the first room's floor, a box
// through the doorway, one stopped short of a wall, each room's zone), here
// computed on the same built model; and a pawn walking and testing its way on
// those floors, as the map's DiscTestPawn does.
#include <gtest/gtest.h>

#include "Core/Object/Class.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionHash.h"
#include "Engine/Render/Model.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/SpawnMoveTestDoubles.h"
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

// A pawn with a controller on the first room's floor (at Z -256), walking at
// 300 units a second under gravity.
class TestMapWalkTest : public TestMapTracesTest {
public:
  APawn* Pawn = nullptr;

  void SetUp() override {
    TestMapTracesTest::SetUp();
    Info->ActorFlags |= AActor::bLevelGeometry;
    APhysicsVolume* Air = (APhysicsVolume*)Make(APhysicsVolume::StaticClass(), "Air");
    Info->CurrentPhysicsVolume = Air;
    Pawn = (APawn*)Place(ATestEventPawn::StaticClass(), "Walker", FVector(-200, 0, -256.f + 40.f + 6.f), 20.f, 40.f);
    Pawn->ActorFlags2 |= AActor::bMoveAllowed | AActor::bCollidesWithWorld;
    Pawn->CurrentPhysicsVolume = Air;
    Pawn->Region = Rooms->PointRegion(Info, Pawn->Location);
    AController* Mind = (AController*)Make(ATestEventController::StaticClass(), "Mind");
    Mind->Pawn = Pawn;
    Mind->XLevel = Level;
    Mind->LevelInfo = Info;
    Pawn->Controller = Mind;
    Pawn->HitPoints = 100;
    Pawn->GroundSpeed = 300.f;
    Pawn->PawnFlags |= APawn::bMayWalk;
    Pawn->PhysicsMode = PHYS_Walking;
  }

  // What the walking floor probe reads: the pawn's cylinder traced 37 down,
  // 37 x the hit time.
  FLOAT FloorProbe() {
    FCheckResult Hit(1.f);
    Level->SingleLineCheck(Hit, Pawn, Pawn->Location - FVector(0, 0, 37), Pawn->Location,
                           TB_Movers | TB_WorldBsp | TB_WorldActors, FVector(20, 20, 40));
    return 37.f * Hit.Time;
  }
  FLOAT AboveFloor() const { return Pawn->Location.Z - Pawn->CollisionHeight - -256.f; }
};

// A box trace against the rooms' hulls stops 10 % of its length short (3.7
// units of the 37-unit probe), so the walking pawn, which keeps its probe
// reading 1.9 to 2.4, stands some 6 units above the floor itself; a box
// room's exact floor has no such margin.
TEST_F(TestMapWalkTest, TheFloorProbeReadsTheGapLessItsPullBack) {
  const struct {
    FLOAT Gap, Probe;
  } Cases[] = {{5.85f, 2.15f}, {6.1f, 2.4f}, {3.2f, 0.f}};
  for (const auto& C : Cases) {
    Level->FarMoveActor(Pawn, FVector(-200, 0, -256.f + 40.f + C.Gap), 1, 1, 0);
    EXPECT_NEAR(FloorProbe(), C.Probe, 1e-3f) << C.Gap;
  }
}

// Landed where a fall's pull-back left it (3.2 above the floor), a pawn that
// walks is put to its resting height: the probe reads 1.9 to 2.4.
TEST_F(TestMapWalkTest, AWalkingPawnSettlesAtItsRestingHeight) {
  Level->FarMoveActor(Pawn, FVector(-200, 0, -256.f + 40.f + 3.2f), 1, 1, 0);
  Pawn->Acceleration = FVector(Pawn->AccelRate, 0, 0);
  for (INT i = 0; i < 10; i++)
    Pawn->performPhysics(0.05f);
  EXPECT_EQ(Pawn->PhysicsMode, PHYS_Walking);
  EXPECT_GT(Pawn->Location.X, -100.f) << "it walked";
  EXPECT_GE(FloorProbe(), 1.9f);
  EXPECT_LE(FloorProbe(), 2.4f);
  EXPECT_NEAR(AboveFloor(), 3.7f + FloorProbe(), 1e-2f);
}

// The reach tests walk the pawn over the rooms' floor: a step moves it, the
// second room (900 along) is reachable through the doorway, a spot beside the
// doorway is not (the wall is in the way), and each test puts it back.
TEST_F(TestMapWalkTest, ReachTestsWalkTheRoomsFloor) {
  Level->FarMoveActor(Pawn, FVector(0, 0, -256.f + 40.f + 5.85f), 1, 1, 0);
  const FVector Start = Pawn->Location;
  FCheckResult Hit(1.f);
  EXPECT_EQ(Pawn->walkMove(FVector(12, 0, 0), Hit, nullptr, 4.1f), TESTMOVE_Moved);
  EXPECT_NEAR(Pawn->Location.X, 12.f, 1e-3f);
  Level->FarMoveActor(Pawn, Start, 1, 1, 0);

  EXPECT_TRUE(Pawn->pointReachable(FVector(900, 0, Start.Z), 0));
  EXPECT_EQ(Pawn->Location, Start);
  EXPECT_FALSE(Pawn->pointReachable(FVector(900, 400, Start.Z), 0));
  EXPECT_EQ(Pawn->Location, Start);
}

}  // namespace
