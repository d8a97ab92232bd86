// Moving actors in the level: swept moves against walls, encroachers pushing
// pawns, bases carrying what is attached, teleports and dropping to the floor.
#include <algorithm>
#include <string>
#include <vector>

#include "Core/Foundation/MemStack.h"
#include "Core/Object/Class.h"
#include "Engine/Actors/Info.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionHash.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/SpawnMoveTestDoubles.h"

namespace {

using Log = std::vector<std::string>;

UBOOL Logged(const std::string& Line) {
  return std::find(GCollisionLog.begin(), GCollisionLog.end(), Line) != GCollisionLog.end();
}

class LevelMoveTest : public FEngineLevelTest {
public:
  void SetUp() override {
    FEngineLevelTest::SetUp();
    // Level geometry blocks whatever collides with the world.
    Info->ActorFlags |= AActor::bLevelGeometry;
  }

  // An actor that may move, colliding with the world (and with actors as
  // Place makes it).
  AActor* Mover(UClass* Class, const TCHAR* Name, const FVector& Location, FLOAT Radius = 10.f,
                FLOAT Height = 10.f) {
    AActor* A = Place(Class, Name, Location, Radius, Height);
    A->ActorFlags2 |= AActor::bMoveAllowed | AActor::bCollidesWithWorld;
    return A;
  }

  // A non-colliding actor that may move.
  AActor* Loose(UClass* Class, const TCHAR* Name, const FVector& Location) {
    AActor* A = (AActor*)Make(Class, Name);
    A->XLevel = Level;
    A->LevelInfo = Info;
    A->Location = Location;
    A->ActorFlags2 |= AActor::bMoveAllowed;
    Level->Actors.AddItem(A);
    return A;
  }
};

struct FWallCase {
  FLOAT Gap;            // from the actor's cylinder to the wall
  UBOOL bTurn;          // a new rotation is asked too
  UBOOL bResult;
  FLOAT MovedX;
  FLOAT HitTime;
};

class LevelMoveWallTest : public LevelMoveTest, public testing::WithParamInterface<FWallCase> {};

TEST_P(LevelMoveWallTest, AMoveStopsTwoUnitsShortOfAWall) {
  const FWallCase& Case = GetParam();
  Model->AddSolid(FBox(FVector(10.f + Case.Gap, -100, -100), FVector(200, 100, 100)));
  AActor* A = Mover(ATestEventActor::StaticClass(), "Walker", FVector(0, 0, 0));
  const FRotator Turned = Case.bTurn ? FRotator(0, 4096, 0) : FRotator(0, 0, 0);
  FCheckResult Hit(1.f);
  FMemMark Outer(GMem);
  GMem.PushBytes(16, 16);
  BYTE* const Top = GMem.Top;
  EXPECT_EQ(Level->MoveActor(A, FVector(100, 0, 0), Turned, Hit), Case.bResult);
  EXPECT_EQ(GMem.Top, Top);
  Outer.Pop();
  EXPECT_NEAR(A->Location.X, Case.MovedX, 1e-3f);
  EXPECT_NEAR(Hit.Time, Case.HitTime, 1e-5f);
  EXPECT_EQ(Hit.Actor, (AActor*)Info);
  EXPECT_EQ(Hit.Next, nullptr);
  EXPECT_EQ(A->Rotation, Turned);
  EXPECT_TRUE(A->IsInOctree());
}

INSTANTIATE_TEST_SUITE_P(Walls, LevelMoveWallTest,
                         // 48 and 0.48, less the engine's box check's skin of 0.001 of
                         // the 102-unit sweep.
                         testing::Values(FWallCase{50.f, 0, 1, 48.f - 0.102f, 0.48f - 0.00102f},
                                         FWallCase{1.5f, 0, 0, 0.f, 0.f},
                                         FWallCase{1.5f, 1, 0, 0.f, 0.f}));

TEST_F(LevelMoveTest, WithNoFailAMovePassesThroughAndNamesTheWall) {
  Model->AddSolid(FBox(FVector(60, -100, -100), FVector(70, 100, 100)));
  AActor* A = Mover(ATestEventActor::StaticClass(), "Ghost", FVector(0, 0, 0));
  FCheckResult Hit(1.f);
  EXPECT_TRUE(Level->MoveActor(A, FVector(100, 0, 0), A->Rotation, Hit, 0, 0, 0, 1));
  EXPECT_EQ(A->Location, FVector(100, 0, 0));
  EXPECT_EQ(Hit.Actor, (AActor*)Info);
  EXPECT_LT(Hit.Time, 1.f);
}

TEST_F(LevelMoveTest, AZeroMoveWithTheSameRotationDoesNothing) {
  AActor* A = Mover(ATestEventActor::StaticClass(), "Still", FVector(0, 0, 0));
  GCollisionLog.clear();
  FCheckResult Hit(1.f);
  EXPECT_TRUE(Level->MoveActor(A, FVector(0, 0, 0), A->Rotation, Hit));
  EXPECT_TRUE(GCollisionLog.empty());
  // Refused without bMoveAllowed or with bNotMovable.
  A->ActorFlags2 &= ~AActor::bMoveAllowed;
  EXPECT_FALSE(Level->MoveActor(A, FVector(10, 0, 0), A->Rotation, Hit));
  EXPECT_FALSE(Level->FarMoveActor(A, FVector(10, 0, 0)));
  A->ActorFlags2 |= AActor::bMoveAllowed;
  A->ActorFlags |= AActor::bNotMovable;
  EXPECT_FALSE(Level->FarMoveActor(A, FVector(10, 0, 0)));
  EXPECT_EQ(A->Location, FVector(0, 0, 0));
}

TEST_F(LevelMoveTest, AMoveBumpsWhatStopsItAndTouchesWhatItPasses) {
  AActor* A = Mover(ATestEventPawn::StaticClass(), "Runner", FVector(0, 0, 0));
  AActor* Blocker = Place(ATestEventActor::StaticClass(), "Blocker", FVector(100, 0, 0));
  AActor* Passed = Place(ATestEventActor::StaticClass(), "Passed", FVector(60, 0, 0), 30.f, 5.f, 0, 0);
  ATestEventController* Controller = (ATestEventController*)Make(ATestEventController::StaticClass(), "Mind");
  Controller->LevelInfo = Info;
  ((APawn*)A)->Controller = Controller;
  GCollisionLog.clear();
  FCheckResult Hit(1.f);
  EXPECT_TRUE(Level->MoveActor(A, FVector(150, 0, 0), A->Rotation, Hit));
  EXPECT_EQ(Hit.Actor, Blocker);
  // 78, less the skin of 0.001 of the 152-unit sweep.
  EXPECT_NEAR(A->Location.X, 78.f - 0.152f, 1e-3f);
  // The hit actor first, then the mover, whose controller sees it first.
  EXPECT_EQ(GCollisionLog.front(), "Blocker.Bump(Runner)");
  EXPECT_TRUE(Logged("Mind.NotifyBump(Blocker)"));
  EXPECT_TRUE(Logged("Runner.Bump(Blocker)"));
  EXPECT_TRUE(Logged("Runner.Touch(Passed)"));
  EXPECT_NE(A->TouchList.FindItemIndex(Passed), INDEX_NONE);

  // A controller that takes the bump keeps it from the pawn.
  ASSERT_TRUE(Level->FarMoveActor(A, FVector(0, 0, 0)));
  Controller->bTakeBump = 1;
  GCollisionLog.clear();
  EXPECT_TRUE(Level->MoveActor(A, FVector(150, 0, 0), A->Rotation, Hit));
  EXPECT_TRUE(Logged("Mind.NotifyBump(Blocker)"));
  EXPECT_FALSE(Logged("Runner.Bump(Blocker)"));

  // Moving away ends the touch.
  EXPECT_TRUE(Level->MoveActor(A, FVector(0, 200, 0), A->Rotation, Hit));
  EXPECT_EQ(A->TouchList.FindItemIndex(Passed), INDEX_NONE);
  EXPECT_TRUE(Logged("Passed.UnTouch(Runner)"));
}

TEST_F(LevelMoveTest, ARisingEncroacherPushesAPawnAndSlidesItBack) {
  AActor* Lift = Place(ATestEventActor::StaticClass(), "Lift", FVector(0, 0, 0), 50.f, 10.f);
  Lift->ActorFlags2 |= AActor::bMoveAllowed;
  Lift->PhysicsMode = 14;  // a rigid body: an encroacher
  ASSERT_TRUE(Lift->IsEncroacher());
  AActor* Pawn = Mover(ATestEventPawn::StaticClass(), "Rider", FVector(0, 0, 25));
  GCollisionLog.clear();
  FCheckResult Hit(1.f);
  EXPECT_TRUE(Level->MoveActor(Lift, FVector(0, 0, 20), Lift->Rotation, Hit));
  EXPECT_EQ(Lift->Location, FVector(0, 0, 20));
  // Pushed up by the rise, then slid back to stop 2 units above the lift
  // (and the skin of 0.001 of the 22-unit sweep).
  EXPECT_NEAR(Pawn->Location.Z, 42.f + 0.022f, 1e-3f);
  EXPECT_TRUE(Logged("Lift.RanInto(Rider)"));
  EXPECT_TRUE(Logged("Rider.EncroachedBy(Lift)"));
  EXPECT_FALSE(Logged("Lift.EncroachingOn(Rider)"));
}

TEST_F(LevelMoveTest, AnEncroacherThatCannotFreeAPawnMayBeRefused) {
  // A ceiling keeps the pawn from being pushed up.
  Model->AddSolid(FBox(FVector(-100, -100, 36), FVector(100, 100, 60)));
  ATestEventActor* Lift = (ATestEventActor*)Place(ATestEventActor::StaticClass(), "Lift", FVector(0, 0, 0), 50.f, 10.f);
  Lift->ActorFlags2 |= AActor::bMoveAllowed;
  Lift->PhysicsMode = 14;
  Lift->bRefuseEncroach = 1;
  AActor* Pawn = Mover(ATestEventPawn::StaticClass(), "Rider", FVector(0, 0, 23));
  FCheckResult Hit(1.f);
  // Every way out releases what the move put on the global stack.
  FMemMark Outer(GMem);
  GMem.PushBytes(16, 16);
  BYTE* const Top = GMem.Top;
  EXPECT_FALSE(Level->MoveActor(Lift, FVector(0, 0, 20), Lift->Rotation, Hit));
  EXPECT_EQ(GMem.Top, Top);
  Outer.Pop();
  EXPECT_EQ(Lift->Location, FVector(0, 0, 0));
  EXPECT_TRUE(Logged("Lift.EncroachingOn(Rider)"));
  EXPECT_TRUE(Lift->IsInOctree());
  (void)Pawn;
}

TEST_F(LevelMoveTest, ARotatingBaseCarriesItsAttachmentsAndKeepsAPawnsRoll) {
  AActor* Base = Loose(ATestEventActor::StaticClass(), "Turntable", FVector(0, 0, 0));
  AActor* Cargo = Loose(ATestEventActor::StaticClass(), "Cargo", FVector(100, 0, 0));
  AActor* Boned = Loose(ATestEventActor::StaticClass(), "Boned", FVector(0, 0, 50));
  APawn* Rider = (APawn*)Loose(ATestEventPawn::StaticClass(), "Rider", FVector(0, 100, 0));
  ATestEventController* Mind = (ATestEventController*)Make(ATestEventController::StaticClass(), "Mind");
  Rider->Controller = Mind;
  Rider->Rotation = FRotator(0, 0, 1000);
  Mind->Rotation = FRotator(0, 0, 500);
  Cargo->SetBase(Base);
  Rider->SetBase(Base);
  Boned->SetBase(Base);
  Boned->AttachBoneName = FName("Hand");
  ASSERT_EQ(Cargo->RelativeLocation, FVector(100, 0, 0));

  FCheckResult Hit(1.f);
  const FRotator Turned(0, 16384, 4096);
  EXPECT_TRUE(Level->MoveActor(Base, FVector(0, 0, 0), Turned, Hit));
  EXPECT_EQ(Base->Rotation, Turned);
  // A quarter turn carries the cargo from +X to +Y, turned and rolled.
  EXPECT_NEAR(Cargo->Location.X, 0.f, 0.05f);
  EXPECT_NEAR(Cargo->Location.Y, 100.f, 0.05f);
  EXPECT_EQ(Cargo->Rotation, Turned);
  // The pawn turns with the base but keeps its roll; so does its controller.
  EXPECT_EQ(Rider->Rotation, FRotator(0, 16384, 1000));
  EXPECT_EQ(Mind->Rotation, FRotator(0, 16384, 500));
  // A bone attachment is placed by the mesh, not here.
  EXPECT_EQ(Boned->Location, FVector(0, 0, 50));
}

TEST_F(LevelMoveTest, AFarMoveTeleportsCarriesAttachmentsAndLeavesItsBase) {
  AActor* Platform = Loose(ATestEventActor::StaticClass(), "Platform", FVector(0, 0, -50));
  AActor* A = Loose(ATestEventActor::StaticClass(), "Jumper", FVector(0, 0, 0));
  AActor* Hat = Loose(ATestEventActor::StaticClass(), "Hat", FVector(0, 0, 20));
  A->SetBase(Platform);
  Hat->SetBase(A);
  EXPECT_TRUE(Level->FarMoveActor(A, FVector(500, 0, 0)));
  EXPECT_EQ(A->Location, FVector(500, 0, 0));
  EXPECT_TRUE(A->ActorFlags3 & AActor::bTeleported);
  EXPECT_EQ(A->Base, nullptr);
  EXPECT_EQ(Hat->Location, FVector(500, 0, 20));
  EXPECT_EQ(Hat->Base, A);
  // A trial far move still moves, but neither detaches nor carries.
  A->SetBase(Platform);
  EXPECT_TRUE(Level->FarMoveActor(A, FVector(900, 0, 0), 1));
  EXPECT_EQ(A->Location, FVector(900, 0, 0));
  EXPECT_EQ(A->Base, Platform);
  EXPECT_EQ(Hat->Location, FVector(500, 0, 20));
}

TEST_F(LevelMoveTest, AFarMoveIntoAWallFindsAFreeSpot) {
  Model->AddSolid(FBox(FVector(-100, -100, -100), FVector(100, 100, -8)));
  AActor* A = Mover(ATestEventActor::StaticClass(), "Lander", FVector(500, 0, 0));
  // The cylinder reaches 2 units into the floor: the spot is raised out.
  EXPECT_TRUE(Level->FarMoveActor(A, FVector(0, 0, 0)));
  EXPECT_GT(A->Location.Z, 2.f - 1e-3f);
  FCheckResult Free(1.f);
  EXPECT_FALSE(Level->EncroachingWorldGeometry(Free, A->Location, FVector(10, 10, 10), 0, Info));
  // A free spot is taken as it is.
  FVector Spot(0, 0, 50);
  EXPECT_TRUE(Level->FindSpot(FVector(10, 10, 10), Spot));
  EXPECT_EQ(Spot, FVector(0, 0, 50));
  // Deep inside the solid no spot is found.
  FVector Buried(0, 0, -60);
  EXPECT_FALSE(Level->FindSpot(FVector(10, 10, 10), Buried));
}

TEST_F(LevelMoveTest, ToFloorDropsAnActorOntoWhatIsBelowIt) {
  AActor* Floor = Place(ATestEventActor::StaticClass(), "Floor", FVector(0, 0, -100), 200.f, 10.f);
  Floor->ActorFlags |= AActor::bLevelGeometry;
  AActor* A = Loose(ATestEventActor::StaticClass(), "Crate", FVector(0, 0, 0));
  A->CollisionRadius = 10.f;
  A->CollisionHeight = 20.f;
  EXPECT_TRUE(Level->ToFloor(A, 1));
  // The crate moves down to where the box trace stops above the floor, and
  // takes the floor's slope: a flat floor's normal has the pitch 16383, one
  // short of a quarter turn, so the aligned pitch is -1.
  EXPECT_LE(A->Location.Z, 0.f);
  EXPECT_EQ(A->Rotation, FRotator(-1, 0, 0));
  // Nothing below: no move.
  AActor* B = Loose(ATestEventActor::StaticClass(), "Floating", FVector(1000, 0, 0));
  EXPECT_FALSE(Level->ToFloor(B, 0));
  EXPECT_EQ(B->Location, FVector(1000, 0, 0));
}

}  // namespace
