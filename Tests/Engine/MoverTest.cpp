// Movers: the key origin at spawn, the load markers, the editor operations
// that keep the keys in step, the lighting keys and the trace filter.
#include "Core/Object/Package.h"
#include "Engine/Actors/Mover.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionHash.h"
#include "Engine/Render/Model.h"
#include "Engine/Render/Polys.h"
#include "Tests/Support/Engine/LevelTestFixture.h"

namespace {

// Places one mover in a test level and drives its load, editor, lighting and trace calls directly,
// checking the state each leaves behind. The expected pose of a key is BaseLocation plus that
// key's offset: with the base at (100, 0, 0), key 1 stands at (100, 0, 50) and key 23 at (100, 0,
// 230). SetUp builds this state anew for each test, which then changes only the fields it needs.
class MoverTest : public FEngineLevelTest {
public:
  AMover* Mover = nullptr;
  void SetUp() override {
    FEngineLevelTest::SetUp();
    Mover = (AMover*)Place(AMover::StaticClass(), "Door", FVector(100, 0, 0));
    Level->Actors.AddItem(Mover);
    Mover->BaseLocation = FVector(100, 0, 0);
    Mover->KeyOffsets[1] = FVector(0, 0, 50);
    Mover->KeyRotations[1] = FRotator(0, 1000, 0);
    // Requests above key 23 are limited to it, so its offset differs from key 1's to show which
    // key was used.
    Mover->KeyOffsets[23] = FVector(0, 0, 230);
  }
  UBOOL InHash() const { return Mover->IsInOctree(); }
};

TEST_F(MoverTest, IsAMoverAndSpawnedFixesTheKeyOrigin) {
  EXPECT_TRUE(Mover->IsAMover());
  Mover->Location = FVector(1, 2, 3);
  Mover->Rotation = FRotator(4, 5, 6);
  Mover->Spawned();
  EXPECT_EQ(Mover->BaseLocation, FVector(1, 2, 3));
  EXPECT_EQ(Mover->BaseRotation, FRotator(4, 5, 6));
}

TEST_F(MoverTest, PostLoadSetsTheMarkersOfNothingSaved) {
  Mover->PostLoad();
  EXPECT_EQ(Mover->SavedLocation, FVector(-12345, -12345, -12345));
  EXPECT_EQ(Mover->SavedRotation, FRotator(123, 456, 789));
}

TEST_F(MoverTest, PostLoadLinksEachBrushPolygonToItsOwnPosition) {
  UModel* Brush = (UModel*)UObject::StaticConstructObject(UModel::StaticClass(), UObject::GetTransientPackage());
  Brush->EmptyModel(1, 1);
  // Neither the repeated 7 nor the -1 may survive: the links must become 0, 1, 2.
  for (INT Link : {7, -1, 7}) {
    FPoly Poly;
    Poly.iLink = Link;
    Brush->Polys->Element.AddItem(Poly);
  }
  Mover->Brush = Brush;
  Mover->PostLoad();
  for (INT i = 0; i < 3; i++)
    EXPECT_EQ(Brush->Polys->Element(i).iLink, i);
  Mover->Brush = nullptr;
}

TEST_F(MoverTest, PostEditChangeLimitsTheKeyTo23AndPlacesTheMoverThere) {
  Mover->CurrentKey = 30;
  Mover->Location = FVector(100, 0, 0);
  // Location less PrevLocation gives the base, here (100, 0, 0), before key 23's offset is added.
  Mover->PrevLocation = FVector(0, 0, 0);
  Mover->PostEditChange();
  EXPECT_EQ(Mover->CurrentKey, 23);
  EXPECT_EQ(Mover->BaseLocation, FVector(100, 0, 0));
  EXPECT_EQ(Mover->PrevLocation, FVector(0, 0, 230));
  EXPECT_EQ(Mover->Location, FVector(100, 0, 230));
}

TEST_F(MoverTest, PostEditMoveAtAKeyRewritesThatKeyAndAtKey0MovesTheBase) {
  Mover->CurrentKey = 1;
  // Less the base, this leaves (0, 0, 80), which replaces key 1's offset of 50.
  Mover->Location = FVector(100, 0, 80);
  Mover->Rotation = FRotator(0, 3000, 0);
  Mover->PostEditMove();
  EXPECT_EQ(Mover->KeyOffsets[1], FVector(0, 0, 80));
  EXPECT_EQ(Mover->KeyRotations[1], FRotator(0, 3000, 0));
  EXPECT_EQ(Mover->PrevLocation, FVector(0, 0, 80));
  EXPECT_EQ(Mover->Location, FVector(100, 0, 80));

  Mover->CurrentKey = 0;
  // Key 0 has no offset, so the (0, 0, 80) left by the move at key 1 is cleared first.
  Mover->PrevLocation = FVector(0, 0, 0);
  Mover->PrevRotation = FRotator(0, 0, 0);
  Mover->Location = FVector(150, 0, 0);
  Mover->PostEditMove();
  EXPECT_EQ(Mover->BaseLocation, FVector(150, 0, 0));
  EXPECT_EQ(Mover->Location, FVector(150, 0, 0));
}

TEST_F(MoverTest, TheWorldLightingKey255LeavesTheMoverWhereItIs) {
  Mover->WorldLightingKey = 255;
  Mover->Location = FVector(7, 7, 7);
  Mover->PreRaytrace();
  EXPECT_EQ(Mover->Location, FVector(7, 7, 7));
  // Still zero, so no pose was saved either.
  EXPECT_EQ(Mover->SavedLocation, FVector(0, 0, 0));
}

TEST_F(MoverTest, LightingKeysPlaceTheMoverAndKeepTheCollisionHashInStep) {
  // The later hash checks mean something only if the mover starts in the hash.
  ASSERT_TRUE(InHash());
  Mover->WorldLightingKey = 1;
  Mover->PreRaytrace();
  EXPECT_EQ(Mover->Location, FVector(100, 0, 50));
  EXPECT_EQ(Mover->Rotation, FRotator(0, 1000, 0));
  EXPECT_TRUE(InHash());
  Mover->BrushLightingKey = 40;
  Mover->SetBrushRaytraceKey();
  EXPECT_EQ(Mover->BrushLightingKey, 23);
  EXPECT_EQ(Mover->Location, FVector(100, 0, 230));
  // Restores the pose held before PreRaytrace, not the key 1 pose that preceded the brush key.
  Mover->PostRaytrace();
  EXPECT_EQ(Mover->Location, FVector(100, 0, 0));
  EXPECT_TRUE(InHash());
}

TEST_F(MoverTest, AMoverThatDoesNotCollideIsMovedWithoutEnteringTheHash) {
  Mover->SetCollision(0, 0, 0);
  ASSERT_FALSE(InHash());
  Mover->WorldLightingKey = 1;
  Mover->SetWorldRaytraceKey();
  EXPECT_EQ(Mover->Location, FVector(100, 0, 50));
  EXPECT_FALSE(InHash());
}

TEST_F(MoverTest, OnlyTracesAskingForMoversSeeAMover) {
  EXPECT_TRUE(Mover->ShouldTrace(nullptr, TB_Movers));
  // Even the three other actor flags together do not let a mover through.
  EXPECT_FALSE(Mover->ShouldTrace(nullptr, TB_OtherActors | TB_Pawns | TB_WorldActors));
}

}  // namespace
