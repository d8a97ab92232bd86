// The AI's perception: see or suppress through the cache, node-to-node
// lines of sight, exposure, how often an enemy in view is reported, the
// mind's memory of a moving enemy, corner cover and fear costs.
#include <gtest/gtest.h>

#include "Core/Foundation/MathTypes.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Inventory.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Game/Level.h"
#include "Tests/Support/Engine/CollisionTestDoubles.h"
#include "Tests/zulAI/zulAITestFixture.h"
#include "zulAI/Mind.h"
#include "zulBase/AIPerception.h"
#include "zulBase/AIUnits.h"
#include "zulBase/CornerPoint.h"
#include "zulBase/zulWeapon.h"
#include "zulBase/zulPawn.h"

namespace {

// Puts a see-and-suppress cache where the AI looks for it, on the game info reached through the
// level info. The clock starts at 10 and record ages count from there.
class PerceptionTest : public FzulAITest {
public:
  USeeAndSuppressCache* Cache = nullptr;
  AGameInfo* Game = nullptr;

  void SetUp() override {
    FzulAITest::SetUp();
    Game = (AGameInfo*)Place(AGameInfo::StaticClass(), nullptr, FVector(0, 0, 0), 1.f, 1.f, 0, 0);
    Game->SetCollision(0, 0, 0);
    Info->GameInfo = Game;
    Cache = (USeeAndSuppressCache*)Make(USeeAndSuppressCache::StaticClass());
    // Called by hand, because the tests depend on the lifetimes and distances it sets.
    Cache->NativeInitialize();
    Game->SeeAndSuppressCache = Cache;
    SetTime(10.f);
  }
  // A wall across the X axis at X, thin, from Y -500 to 500, up to Z 500.
  void Wall(FLOAT X) { Model->AddSolid(FBox(FVector(X - 5, -500, -500), FVector(X + 5, 500, 500))); }
};

// The geometry below is built on these numbers: walls are placed around 700 and 1000, the aside
// aim expects 150, and a record goes stale after 1 second.
TEST_F(PerceptionTest, NativeInitializeSetsTheTuning) {
  EXPECT_EQ(Cache->RecordLifetime, 1.0f);
  EXPECT_EQ(Cache->SuppressMaxDistFromTarget, 1000.f);
  EXPECT_EQ(Cache->SuppressMinDistFromViewer, 700.f);
  EXPECT_EQ(Cache->CornerAimOffset, 150.f);
}

TEST_F(PerceptionTest, AWallNearTheViewerBlocksSuppressionCoverNearTheTargetAllowsIt) {
  struct FCase {
    FLOAT WallX;
    FLOAT TargetX;
    UBOOL bResult;
    bool bSuppress;
  };
  // The shot stops at the wall's near face, 5 before WallX. For 1200 that is 1195: more than 700
  // from the viewer and 305 from the target, so suppression is allowed. For 1000 it is 995, which
  // leaves 1505 to the target, too far.
  const FCase Cases[] = {
      {300.f, 1500.f, 0, false},   // hit within 700 of the viewer
      {1200.f, 1500.f, 1, true},   // hit within 1000 of the target
      {1000.f, 2500.f, 0, false},  // hit beyond 1000 of the target
  };
  for (const FCase& C : Cases) {
    Model->Solids.Empty();
    Wall(C.WallX);
    // A new pair for each row. The clock stands still, so a reused pair could be answered from the
    // row before.
    AzulPawn* Viewer = Soldier(nullptr, FVector(0, 0, 0));
    AzulPawn* Target = Soldier(nullptr, FVector(C.TargetX, 0, 0), 2);
    FVector See, Suppress, Block;
    // Neither 0 nor 1, so the check below fails unless the call writes it.
    INT bSeen = 7;
    // The last argument is the posture; -1 takes the viewer's own.
    const UBOOL bResult = Cache->CanSeeOrSuppress(Viewer, Target, See, bSeen, Suppress, Block, -1);
    EXPECT_EQ(bResult, C.bResult) << C.WallX;
    EXPECT_EQ(bSeen, 0);
    EXPECT_TRUE(See.IsZero());
    // In these rows exactly one of the two points is filled in: a place to suppress, or the place
    // where the line was blocked.
    EXPECT_EQ(!Suppress.IsZero(), C.bSuppress) << C.WallX;
    EXPECT_EQ(Block.IsZero(), C.bSuppress) << C.WallX;
    if (!C.bSuppress) {
      EXPECT_NEAR(Block.X, C.WallX - 5.f, 5.f);
    }
    // The pawns stay in the level, so their collision goes off to keep them out of the next row's
    // traces.
    Viewer->SetCollision(0, 0, 0);
    Target->SetCollision(0, 0, 0);
  }
}

TEST_F(PerceptionTest, SuppressionBesideACoveringCornerPointAimsAsideOfIt) {
  Wall(1200.f);
  AzulPawn* Viewer = Soldier(nullptr, FVector(0, 0, 0));
  AzulPawn* Target = Soldier(nullptr, FVector(1500, 0, 0), 2);
  ACornerPoint* Corner = (ACornerPoint*)Place(ACornerPoint::StaticClass(), nullptr, FVector(1300, 0, 0), 1.f, 1.f, 0, 0);
  Corner->SetCollision(0, 0, 0);
  // The index is the posture, 2 for standing, and each bit is one of eight sectors of 8192 yaw
  // units. The viewer lies along -X from the corner, yaw 32768, which is sector 4 and so bit 0x10.
  Corner->CoverBits[2] = 0x10;  // sector 4: the viewer, seen from the corner
  Corner->CornerFlags = ACornerPoint::bAimPositiveSide;
  // Script bools are bits within an INT, and this one is the top bit; a plain 1 would set another.
  Field<INT>(Target, "bCovered") = (INT)0x80000000u;
  Field<UObject*>(Target, "CoverNode") = Corner;
  FVector See, Suppress, Block;
  INT bSeen = 0;
  EXPECT_TRUE(Cache->CanSeeOrSuppress(Viewer, Target, See, bSeen, Suppress, Block, 2));
  EXPECT_NEAR(Suppress.X, 1300.f, 0.5f);
  // The corner's Y of 0 plus the CornerAimOffset of 150, toward the positive side as its flag
  // asks.
  EXPECT_NEAR(Suppress.Y, 150.f, 0.5f);
}

TEST_F(PerceptionTest, TheCacheKeysByOwnPostureAndACachedSeeAimsAtTheTargetNow) {
  AzulPawn* Viewer = Soldier(nullptr, FVector(0, 0, 0));
  AzulPawn* Target = Soldier(nullptr, FVector(1000, 0, 0), 2);
  FVector See, Suppress, Block;
  INT bSeen = 0;
  EXPECT_TRUE(Cache->CanSeeOrSuppress(Viewer, Target, See, bSeen, Suppress, Block, -1));
  EXPECT_EQ(bSeen, 1);
  EXPECT_EQ(See, FVector(1000, 0, 0));  // eye height 30, aimed 30 lower
  ASSERT_EQ(Cache->Records.Num(), 1);
  EXPECT_NE(Cache->Records.Find(USeeAndSuppressCache::RecordKey(Viewer, Target, 2)), nullptr) << "standing";
  // Only the viewer's posture changes, so the second record comes from the key and not from a
  // different pair.
  Viewer->PawnFlags |= APawn::bCrouched;
  Cache->CanSeeOrSuppress(Viewer, Target, See, bSeen, Suppress, Block, -1);
  EXPECT_NE(Cache->Records.Find(USeeAndSuppressCache::RecordKey(Viewer, Target, 1)), nullptr) << "crouched";
  EXPECT_EQ(Cache->Records.Num(), 2);
  // Fresh: the wall is not seen yet, and the aim follows the target.
  Wall(500.f);
  Target->Location = FVector(1000, 200, 0);
  // The crouched record was made at 10 and is half a second old, within its lifetime of 1. The
  // seen flag comes from the record while the aim point is taken from the target's present
  // location.
  SetTime(10.5f);
  EXPECT_TRUE(Cache->CanSeeOrSuppress(Viewer, Target, See, bSeen, Suppress, Block, 1));
  EXPECT_EQ(See, FVector(1000, 200, 0));
  // Stale after a second.
  SetTime(11.6f);
  // Now 1.6 seconds old, so the line is traced again. The wall is hit at 495, closer than 700 to
  // the viewer, which rules out suppression too.
  EXPECT_FALSE(Cache->CanSeeOrSuppress(Viewer, Target, See, bSeen, Suppress, Block, 1));
}

TEST_F(PerceptionTest, KeysStayDistinctPast128Pawns) {
  AzulPawn* A = Soldier(nullptr, FVector(0, 0, 0));
  AzulPawn* B = Soldier(nullptr, FVector(0, 0, 0));
  // Indices are set by hand to get a pair that would collide with a key base of 128: 1 x 128 + 129
  // and 2 x 128 + 1 are both 257.
  A->PawnIndex = 1;
  B->PawnIndex = 129;
  AzulPawn* C = Soldier(nullptr, FVector(0, 0, 0));
  C->PawnIndex = 2;
  // Viewer 1 on 129 and viewer 2 on 1 shared a key before.
  EXPECT_NE(USeeAndSuppressCache::RecordKey(A, B, 2), USeeAndSuppressCache::RecordKey(C, A, 2));
}

TEST_F(PerceptionTest, NodeLinesOfSightShareOneEntryBothWaysAndNeverExpire) {
  AzulPawn* Viewer = Soldier(nullptr, FVector(0, 0, 0));
  AActor* A = Place(APathNode::StaticClass(), nullptr, FVector(0, 0, 0), 1.f, 1.f, 0, 0);
  AActor* B = Place(APathNode::StaticClass(), nullptr, FVector(3000, 0, 0), 1.f, 1.f, 0, 0);
  A->SetCollision(0, 0, 0);
  B->SetCollision(0, 0, 0);
  // A node has no line of sight to itself, and the count of 1 further down shows that this
  // question stores nothing.
  EXPECT_EQ(Cache->HasLineOfSightToNode(Viewer, (UActorLite*)A, (UActorLite*)A), 0);
  EXPECT_EQ(Cache->HasLineOfSightToNode(Viewer, (UActorLite*)A, (UActorLite*)B), 1);
  Wall(500.f);
  // Asked the other way round with a wall now between them: the answer is still 1, because the
  // pair has one entry whatever the order.
  EXPECT_EQ(Cache->HasLineOfSightToNode(Viewer, (UActorLite*)B, (UActorLite*)A), 1) << "the stored answer";
  EXPECT_EQ(Cache->VantageRecords.Num(), 1);
  // The separate counter must agree with the number of stored entries.
  EXPECT_EQ(Cache->VantageRecordCount, 1);
  AActor* C = Place(APathNode::StaticClass(), nullptr, FVector(-3000, 0, 0), 1.f, 1.f, 0, 0);
  C->SetCollision(0, 0, 0);
  // A new pair, so it is traced now, and the line from 3000 to -3000 meets the wall at 500.
  EXPECT_EQ(Cache->HasLineOfSightToNode(Viewer, (UActorLite*)B, (UActorLite*)C), 0);
}

// The levels run from 1 for a visible body, through 0.5 for the head alone and 0.25 for a crouched
// target that would show if it stood, down to 0. At X 800 the line from the eye at 30 to the body
// at 0 has dropped to 6, under a wall of height 10, while the line to the head stays at 30.
TEST_F(PerceptionTest, ExposureLevels) {
  struct FCase {
    const char* Name;
    FBox Wall;
    bool bCrouched;
    FLOAT Expected;
  };
  // The viewer's eye at 30 (aim point lowered by 0); the target at X 1000
  // with its head at 30.
  const FCase Cases[] = {
      {"in the open", FBox(FVector(0, 5000, 0), FVector(1, 5001, 1)), false, 1.f},
      {"only the head above a low wall", FBox(FVector(800, -500, -500), FVector(810, 500, 10)), false, 0.5f},
      {"a crouched target that could stand into view", FBox(FVector(800, -500, -500), FVector(810, 500, 35)), true, 0.25f},
      {"a standing target behind a high wall", FBox(FVector(800, -500, -500), FVector(810, 500, 35)), false, 0.f},
      {"a wall near the viewer", FBox(FVector(50, -500, -500), FVector(60, 500, 500)), false, 0.f},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Model->Solids.Empty();
    Model->AddSolid(C.Wall);
    AzulPawn* Viewer = Soldier(nullptr, FVector(0, 0, 0));
    AMind* Mind = MindFor(Viewer);
    AzulPawn* Target = Soldier(nullptr, FVector(1000, 0, 0), 2);
    // Added to the eye height of 30, this puts the standing eye at 60. The line to it passes X 800
    // at a height of 54, over the wall of 35 that hides the crouched head.
    Target->CrouchEyeDrop = 30.f;  // standing eye at 60 when crouched
    if (C.bCrouched)
      Target->PawnFlags |= APawn::bCrouched;
    Mind->VisibilityRange = 500.f;
    EXPECT_EQ(Mind->CalculateExposure(Viewer, Target), C.Expected);
    Viewer->SetCollision(0, 0, 0);
    Target->SetCollision(0, 0, 0);
  }
}

TEST_F(PerceptionTest, AnEnemyInViewIsReportedEveryThreeSecondsAndAThirteenthReplacesTheOldest) {
  AzulPawn* Self = Soldier(nullptr, FVector(0, 0, 0));
  AMind* Mind = MindFor(Self);
  // One more than the mind remembers, so the last one has to displace another.
  AzulPawn* Enemies[13];
  for (INT i = 0; i < 13; i++) {
    Enemies[i] = Soldier(nullptr, FVector(100.f * i, 500, 0), 2);
    Enemies[i]->Controller = Mind;  // any controller
  }
  // The friend has a controller as well, so its team is the only reason it is not reported.
  AzulPawn* Friend = Soldier(nullptr, FVector(0, 100, 0), 1);
  Friend->Controller = Mind;
  EXPECT_FALSE(Mind->CanSeePawn(Friend));
  EXPECT_TRUE(Mind->CanSeePawn(Enemies[0]));
  SetTime(12.9f);
  EXPECT_FALSE(Mind->CanSeePawn(Enemies[0]));
  // Exactly 3 seconds after the first report is enough. The refused look at 12.9 did not restart
  // the interval.
  SetTime(13.f);
  EXPECT_TRUE(Mind->CanSeePawn(Enemies[0]));
  for (INT i = 1; i < 12; i++) {
    // Times 14 to 24 fill the other eleven entries, leaving enemy 0, reported at 13, as the
    // oldest.
    SetTime(13.f + i);
    EXPECT_TRUE(Mind->CanSeePawn(Enemies[i]));
  }
  // Enemy 0 was seen longest ago: the thirteenth takes its entry.
  SetTime(30.f);
  EXPECT_TRUE(Mind->CanSeePawn(Enemies[12]));
  // The newcomer takes over the oldest slot in place; the list neither grows nor shifts.
  EXPECT_EQ(Mind->RecentlySeenPawns[0].Pawn, Enemies[12]);
  EXPECT_TRUE(Mind->CanSeePawn(Enemies[0])) << "forgotten, so new again";
}

TEST_F(PerceptionTest, TheMindFiresAtWhereAHiddenMovingEnemyWasLastSeen) {
  AzulPawn* Self = Soldier(nullptr, FVector(0, 0, 0));
  AMind* Mind = MindFor(Self);
  AzulPawn* Enemy = Soldier(nullptr, FVector(1000, 0, 0), 2);
  FTargetInfo Info{};
  Info.Pawn = Enemy;
  Info.LastKnownLocation = FVector(1000, 0, 0);
  // Zero exposure marks the enemy as hidden, which makes the mind use the remembered place rather
  // than the real one.
  Info.Exposure = 0.f;
  Mind->TargetQueue.AddItem(Info);
  // Moved 800 sideways, so a shot at the real position could not be mistaken for one at the
  // remembered position.
  Enemy->Location = FVector(1000, 800, 0);
  FVector See, Suppress, Block;
  // Starts as 1 to show that an answer from memory clears it.
  INT bSeen = 1;
  EXPECT_TRUE(Mind->CanSeeOrSuppress(Enemy, See, bSeen, Suppress, Block, -1));
  EXPECT_EQ(Suppress, FVector(1000, 0, 0));
  EXPECT_TRUE(See.IsZero());
  EXPECT_EQ(bSeen, 0);
  EXPECT_EQ(Cache->Records.Num(), 0) << "answered from memory";
  // A wall before the remembered place with nothing seen: blocked.
  Wall(500.f);
  EXPECT_FALSE(Mind->CanSeeOrSuppress(Enemy, See, bSeen, Suppress, Block, -1));
  // The near face of the wall at 500. This close to the viewer the hit leaves nothing to suppress,
  // so the point is reported as the block.
  EXPECT_NEAR(Block.X, 495.f, 1.f);
}

TEST_F(PerceptionTest, CornerCoverRingNeighboursAndHumanPawns) {
  // Facing yaw 32768 the corner's back points along +X: back sector 0.
  ACornerPoint* Corner = (ACornerPoint*)Place(ACornerPoint::StaticClass(), nullptr, FVector(0, 0, 0), 1.f, 1.f, 0, 0);
  Corner->SetCollision(0, 0, 0);
  Corner->Rotation = FRotator(0, 32768, 0);
  EXPECT_EQ(Corner->BackSector(), 0);
  // Only sector 0 has a standing bit, so cover from any other sector must come from the neighbour
  // rule.
  Corner->CoverBits[2] = 0x01;
  // Sector 7 is yaw 57344, or 315 degrees, and sector 1 is 45 degrees. They are the two neighbours
  // of back sector 0, one of them across the wrap from 7 to 0.
  const FVector Sector7 = FRotator(0, 7 * 8192, 0).Vector() * 1000.f;
  const FVector Sector1 = FRotator(0, 8192, 0).Vector() * 1000.f;
  const FVector Sector4 = FRotator(0, 4 * 8192, 0).Vector() * 1000.f;
  EXPECT_TRUE(Corner->ProvidesCoverFrom(Sector7, 2, nullptr));
  EXPECT_TRUE(Corner->ProvidesCoverFrom(Sector1, 2, nullptr));
  EXPECT_FALSE(Corner->ProvidesCoverFrom(Sector4, 2, nullptr));
  EXPECT_FALSE(Corner->ProvidesCoverFrom(Sector7, 1, nullptr)) << "no crouched bits";
  EXPECT_TRUE(AreNeighbourSectors(0, 7));
  EXPECT_TRUE(AreNeighbourSectors(7, 0));
  // Sectors 7 and 1 both touch 0, but they are two steps apart.
  EXPECT_FALSE(AreNeighbourSectors(7, 1));
  // A human-controlled pawn gets the plain bits only.
  AzulPawn* Human = Soldier(nullptr, FVector(0, 0, 0));
  APlayerController* PC = (APlayerController*)Place(APlayerController::StaticClass(), nullptr, FVector(0, 0, 0), 1.f, 1.f, 0, 0);
  PC->SetCollision(0, 0, 0);
  Human->Controller = PC;
  // The same sector that covered an unnamed pawn gives nothing here, as its own bit is clear.
  // Straight along +X is sector 0, whose bit is set.
  EXPECT_FALSE(Corner->ProvidesCoverFrom(Sector7, 2, Human));
  EXPECT_TRUE(Corner->ProvidesCoverFrom(FVector(1000, 0, 0), 2, Human));
}

TEST_F(PerceptionTest, FearDoublesThenAddsUpToTheMaximumAndSkipsHiddenPoints) {
  Game->MaxFearCost = 100;
  AUnit* Unit = UnitOf({});
  AUnitController* Squad = Unit->UnitController;
  Squad->FearCostAmount = 20;
  // Far, at 1500, is outside this radius. Hidden is inside it at 500, but the wall at Y 200 stands
  // between it and the source.
  Squad->FearRadius = 1000.f;
  ANavigationPoint* Open = (ANavigationPoint*)Place(APathNode::StaticClass(), nullptr, FVector(500, 0, 0), 1.f, 1.f, 0, 0);
  ANavigationPoint* Hidden = (ANavigationPoint*)Place(APathNode::StaticClass(), nullptr, FVector(0, 500, 0), 1.f, 1.f, 0, 0);
  ANavigationPoint* Far = (ANavigationPoint*)Place(APathNode::StaticClass(), nullptr, FVector(-1500, 0, 0), 1.f, 1.f, 0, 0);
  for (ANavigationPoint* Node : {Open, Hidden, Far}) {
    Node->SetCollision(0, 0, 0);
    FNavPointCacheEntry Entry{};
    Entry.Node = Node;
    // The squad's cached formation points are what SetFearCost works through, so each node has to
    // be entered here.
    Squad->FormationCache.AddItem(Entry);
  }
  Model->AddSolid(FBox(FVector(-500, 200, -500), FVector(500, 210, 500)));
  AActor* Source = Place(AActor::StaticClass(), nullptr, FVector(0, 0, 0), 1.f, 1.f, 0, 0);
  Source->SetCollision(0, 0, 0);
  // An amount of 20 gives 10 at half the radius. The fourth call would reach 10 + 2 x 70 = 150 and
  // is cut to the maximum of 100.
  const INT Expected[] = {10, 30, 70, 100, 100};  // 10 + 2 x previous, up to 100
  for (INT Cost : Expected) {
    Squad->SetFearCost(Source, 1);
    EXPECT_EQ(Open->FearCost[1], Cost);
  }
  // The cost is kept per team; only the team passed in is charged.
  EXPECT_EQ(Open->FearCost[0], 0);
  EXPECT_EQ(Hidden->FearCost[1], 0);
  EXPECT_EQ(Far->FearCost[1], 0);
  // Five calls touched this node, yet it is listed once.
  ASSERT_EQ(Game->FearedNodes.Num(), 1);
  EXPECT_EQ(Game->FearedNodes(0), (UActorLite*)Open);
  // Nothing is checked after these two calls; they only have to return with a team out of range
  // and with a null source.
  Squad->SetFearCost(Source, 2);  // no third team
  Squad->SetFearCost(nullptr, 1);
}

}  // namespace

// The mounted gunner sees from his gun's muzzle while he mans a gun with a
// weapon model.
class GunnerSightTest : public PerceptionTest {
public:
  AzulPawn* Gunner = nullptr;
  AMindMG42Gunner* Mind = nullptr;
  ATurretWeapon* Gun = nullptr;

  void SetUp() override {
    PerceptionTest::SetUp();
    Gunner = Soldier(nullptr, FVector(0, 0, 0));
    // The cast relies on the class passed to MindFor being this same class.
    Mind = (AMindMG42Gunner*)MindFor(Gunner, AMindMG42Gunner::StaticClass());
    Mind->VisibilityRange = 500.f;
    Gun = (ATurretWeapon*)Place(ATurretWeapon::StaticClass(), nullptr, FVector(0, 0, 0), 1.f, 1.f, 0, 0);
    Gun->SetCollision(0, 0, 0);
  }
  // Gunner mans Gun (yaw Yaw) whose model is of ModelClass with the firing
  // offset Offset; a null ModelClass leaves the gun without a model.
  void Man(INT Yaw, UClass* ModelClass, const FVector& Offset) {
    // Manning is set on every call, so a test that wants an unmanned gun clears the flag after
    // calling Man.
    Gunner->NavigationFlags |= APawn::bTurretAiming;
    Gunner->Turret = Gun;
    Gun->Rotation = FRotator(0, Yaw, 0);
    // Drops the previous case's model first, so that a null ModelClass really leaves none.
    Gun->Attachment = nullptr;
    if (ModelClass) {
      Gun->Attachment = (AInventoryAttachment*)Place(ModelClass, nullptr, FVector(0, 0, 0), 1.f, 1.f, 0, 0);
      Gun->Attachment->SetCollision(0, 0, 0);
      // Only a weapon attachment has a firing offset; for a plain inventory attachment the cast
      // gives null and the offset is ignored.
      if (AWeaponAttachment* Model = Cast<AWeaponAttachment>(Gun->Attachment))
        Model->FiringOffset = Offset;
    }
  }
};

TEST_F(GunnerSightTest, TheMuzzleLiesAtTheFiringOffsetInTheGunsAxes) {
  // A yaw of 16384 is 90 degrees, which turns the gun's forward axis to +Y and its Y axis to -X.
  // The offset of -100 on that axis therefore becomes +100 on X, and the 10 forward becomes +10 on
  // Y.
  Man(16384, AWeaponAttachment::StaticClass(), FVector(10, -100, 40));  // the gun faces +Y
  FVector Muzzle;
  ASSERT_TRUE(AMindMG42Gunner::MuzzlePoint(Gunner, Muzzle));
  EXPECT_NEAR(Muzzle.X, 100.f, 0.1f);
  EXPECT_NEAR(Muzzle.Y, 10.f, 0.1f);
  EXPECT_NEAR(Muzzle.Z, 40.f, 0.1f);
  // Gunner->Turret still points at the gun, so the flag alone decides whether he mans it.
  Gunner->NavigationFlags &= ~APawn::bTurretAiming;
  EXPECT_FALSE(AMindMG42Gunner::MuzzlePoint(Gunner, Muzzle)) << "a gun he does not man";
}

TEST_F(GunnerSightTest, ExposureFromTheMuzzle) {
  struct FCase {
    const char* Name;
    UBOOL bMans;
    UClass* ModelClass;
    INT Yaw;
    FBox Wall;
    FLOAT Expected;
  };
  // A tall wall at X 50 stops the gunner's own eye; a muzzle 100 ahead of
  // the gun (yaw 16384, offset -100 on the gun's Y axis) lies beyond it.
  const FBox NearWall(FVector(50, -500, -500), FVector(60, 500, 500));
  const FCase Cases[] = {
      {"not manning: the eye behind the wall", 0, AWeaponAttachment::StaticClass(), 16384, NearWall, 0.f},
      {"manning: the muzzle beyond the wall", 1, AWeaponAttachment::StaticClass(), 16384, NearWall, 1.f},
      {"the gun turned the other way", 1, AWeaponAttachment::StaticClass(), -16384, NearWall, 0.f},
      {"a model that is no weapon model", 1, AInventoryAttachment::StaticClass(), 16384, NearWall, 0.f},
      {"no model", 1, nullptr, 16384, NearWall, 0.f},
      {"only the head above a low wall", 1, AWeaponAttachment::StaticClass(), 16384,
       FBox(FVector(800, -500, -500), FVector(810, 500, 10)), 0.5f},
  };
  // One target serves all rows, since nothing here is cached between them or moves it.
  AzulPawn* Target = Soldier(nullptr, FVector(1000, 0, 0), 2);
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Model->Solids.Empty();
    Model->AddSolid(C.Wall);
    Gunner->NavigationFlags &= ~APawn::bTurretAiming;
    // The muzzle ends up at X 100, or at -100 with the yaw reversed, behind the wall again. In the
    // last row it is at height 0: the line to the head at 30 passes X 800 at about 23, over the
    // wall of 10, while the line to the body is stopped.
    Man(C.Yaw, C.ModelClass, FVector(0, -100, 0));
    if (!C.bMans)
      Gunner->NavigationFlags &= ~APawn::bTurretAiming;
    EXPECT_EQ(Mind->CalculateExposure(Gunner, Target), C.Expected);
  }
}

TEST_F(GunnerSightTest, LineOfSightFromTheMuzzle) {
  // The gunner's eye and the muzzle both stand at (0, 0, 30); the gunner's
  // own pawn does not block.
  Gunner->SetCollision(0, 0, 0);
  AzulPawn* Target = Soldier(nullptr, FVector(1000, 0, 0), 2);
  Target->SetCollision(1, 1, 1);
  APathNode* Node = (APathNode*)Place(APathNode::StaticClass(), nullptr, FVector(1000, 0, 0), 100.f, 50.f, 0, 0);
  Node->SetCollision(0, 0, 0);
  // No actor to look at gives 0, even before a gun is manned.
  EXPECT_EQ(Mind->LineOfSightTo(nullptr, 0), 0);
  Man(0, AWeaponAttachment::StaticClass(), FVector(0, 0, 30));
  EXPECT_EQ(Mind->LineOfSightTo(Node, 0), 1) << "a clear line";

  // Walls that leave only the corner (1100, -100) of the node's square in
  // view: the general test traces it, the muzzle's three-corner test not.
  Model->AddSolid(FBox(FVector(495, -60, -500), FVector(505, -50, 500)));
  // At X 500 the two walls leave only Y -50 to -20 open. The line to corner (1100, -100) passes
  // there at about -45, the one to (900, -100) is stopped at about -56, and those to the centre
  // and the positive corners run into the larger wall.
  Model->AddSolid(FBox(FVector(495, -20, -500), FVector(505, 500, 500)));
  EXPECT_EQ(Mind->LineOfSightTo(Node, 0), 0) << "manning";
  Gunner->NavigationFlags &= ~APawn::bTurretAiming;
  EXPECT_EQ(Mind->LineOfSightTo(Node, 0), 1) << "not manning";

  // Seeing the enemy records where and when.
  Model->Solids.Empty();
  Model->AddSolid(FBox(FVector(50, -500, -500), FVector(60, 500, 500)));
  // The sighting fields describe the mind's Enemy, so the target is made that before it is looked
  // at.
  Mind->Enemy = Target;
  EXPECT_EQ(Mind->LineOfSightTo(Target, 0), 0) << "the eye behind the wall";
  // Moves the muzzle to (100, 0, 30), past the wall at 50 to 60 that just hid the target from the
  // eye.
  Man(16384, AWeaponAttachment::StaticClass(), FVector(0, -100, 30));
  SetTime(12.f);
  EXPECT_EQ(Mind->LineOfSightTo(Target, 0), 1) << "the muzzle beyond it";
  EXPECT_EQ(Mind->EnemySeenTime, 12.f);
  // The place noted is the gunner's own location and not the muzzle he saw from.
  EXPECT_EQ(Mind->EnemySeenFrom, Gunner->Location);
  EXPECT_EQ(Mind->EnemySeenSpot, Target->Location);
  EXPECT_NE(Mind->ControllerFlags & AController::bEnemyInSight, 0u);
}
