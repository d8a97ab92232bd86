// The level's line and point queries over a box-room model and the actors in
// the collision hash.
#include <gtest/gtest.h>

#include "Core/Foundation/MemStack.h"
#include "Core/Object/Class.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionHash.h"
#include "Tests/Support/Engine/LevelTestFixture.h"

namespace {

// Runs line and point queries on a level and compares which actors come back, in what order and at
// what times. The fixture adds one wall to the room model; a test then places actors, terrain or
// further solids around it and queries. Hits on the level's own geometry are reported with Info as
// their actor. Multi-hit results are linked lists on a memory stack, so a test marks the stack,
// reads the list and pops the mark, in that order.
class LevelCollisionTest : public FEngineLevelTest {
public:
  // A wall across the X axis from X = 100 to 120.
  void SetUp() override {
    FEngineLevelTest::SetUp();
    Model->AddSolid(FBox(FVector(100, -500, -500), FVector(120, 500, 500)));
  }

  // The actors of every hit of a line from (0, 0, 0) to (400, 0, 0).
  std::vector<AActor*> Trace(DWORD TraceFlags, AActor* Source = nullptr) {
    std::vector<AActor*> Actors;
    // The hits live in GMem from this mark until the pop, so the actors are copied out first and
    // no hit pointer leaves this method.
    FMemMark Mark(GMem);
    for (FCheckResult* Hit = Level->MultiLineCheck(GMem, FVector(400, 0, 0), FVector(0, 0, 0), FVector(0, 0, 0),
                                                   Info, TraceFlags, Source);
         Hit; Hit = Hit->GetNext())
      Actors.push_back(Hit->Actor);
    Mark.Pop();
    return Actors;
  }
};

using FHitList = std::vector<AActor*>;

TEST_F(LevelCollisionTest, TracesOfTheWallAndTheActorsAroundIt) {
  // The wall's hit lies 0.4 units before X = 100 (the checks back off by a
  // thousandth of the segment); later stages trace on 5 units beyond it.
  AActor* Pawn = Place(APawn::StaticClass(), "Pawn", FVector(300, 0, 0));
  // Actors placed here have a radius of 10, so Near's front is at X = 102.6, 3 units past the
  // wall's hit at 99.6, and Far's is at 109.6, 10 units past. A trace that goes on to 104.6
  // reaches Near but not Far.
  AActor* Near = Place(AActor::StaticClass(), "Near", FVector(99.6f + 3 + 10, 0, 0));
  AActor* Far = Place(AActor::StaticClass(), "Far", FVector(99.6f + 10 + 10, 0, 0));
  AActor* Projected = Place(AActor::StaticClass(), "Projected", FVector(350, 0, 0));
  Projected->ActorFlags |= AActor::bAcceptsProjectors;
  AActor* Front = Place(AActor::StaticClass(), "Front", FVector(50, 0, 0));

  // The expected lists are in order along the line, which differs from the order of placing: Front
  // is placed last but comes first at X = 50.
  struct FCase {
    const char* Name;
    DWORD Flags;
    FHitList Expected;
  } Cases[] = {
      {"0x200: the first geometry hit ends the query", 0x214, {Info}},
      {"without 0x4 actors are hit through walls (pawns by 0x1)", 0x11, {Front, Near, Far, Pawn, Projected}},
      {"3 units past the wall yes, 10 units no", 0x14, {Front, Info, Near}},
      {"0x8000 sees only actors accepting projections", 0x8010, {Projected}},
      {"0x8004: the wall still stops it", 0x8004, {Info}},
  };
  for (const FCase& C : Cases) {
    // Near is within reach behind the wall in the first case too, so a list of Info alone shows
    // that the query ended at the wall. The other cases switch Front's collision back on through
    // the same call.
    Front->SetCollision(C.Flags == 0x214 ? 0 : 1, 1, 1);  // nothing in front for the first case
    EXPECT_EQ(Trace(C.Flags), C.Expected) << C.Name;
  }
}

// B is placed before A but lies farther along the line, so the order of the hits has to come from
// their times.
TEST_F(LevelCollisionTest, HitsAreSortedAndCarryTheirTimesOverTheWholeSegment) {
  AActor* B = Place(AActor::StaticClass(), "B", FVector(60, 0, 0));
  AActor* A = Place(AActor::StaticClass(), "A", FVector(30, 0, 0));
  FMemMark Mark(GMem);
  FCheckResult* Hit = Level->MultiLineCheck(GMem, FVector(400, 0, 0), FVector(0, 0, 0), FVector(0, 0, 0), Info,
                                            0x14, nullptr);
  ASSERT_NE(Hit, nullptr);
  EXPECT_EQ(Hit->Actor, A);
  // Its time counts over the whole segment, though it was found on the part
  // up to 5 units past the wall.
  EXPECT_NEAR(Hit->Time, 20.f / 400, 1e-3f);
  // The line starts at X = 0 and is 400 long, so time and location must agree: A's front at X = 20
  // gives 0.05. Counted over the shortened part up to 104.6 it would be about 0.19.
  EXPECT_NEAR(Hit->Time * 400, Hit->Location.X, 1e-2f);
  EXPECT_EQ(Hit->GetNext()->Actor, B);
  FCheckResult* Wall = Hit->GetNext()->GetNext();
  ASSERT_NE(Wall, nullptr);
  EXPECT_EQ(Wall->Actor, Info);
  // Item is the index of the solid that was hit; the wall from SetUp is the first one added.
  EXPECT_EQ(Wall->Item, 0);
  EXPECT_EQ(Wall->ResultFlags, 0u) << "only terrain keeps a colour";
  EXPECT_EQ(Wall->HitColor, FColor(0, 0, 0, 0));
  EXPECT_EQ(Wall->GetNext(), nullptr);
  Mark.Pop();
}

TEST_F(LevelCollisionTest, AtMostSixtyFourHitsPerQuery) {
  // Seventy actors at one spot are six more than a query returns, and the vertical line through
  // the origin passes through each of them.
  for (INT i = 0; i < 70; i++)
    Place(AActor::StaticClass(), nullptr, FVector(0, 0, 0), 10, 10, 0, 0);
  FMemMark Mark(GMem);
  INT Count = 0;
  for (FCheckResult* Hit = Level->MultiLineCheck(GMem, FVector(0, 0, -100), FVector(0, 0, 100), FVector(0, 0, 0),
                                                 nullptr, 0x10, nullptr);
       Hit; Hit = Hit->GetNext())
    Count++;
  Mark.Pop();
  EXPECT_EQ(Count, 64);
}

// Pins down the memory a query takes: one buffer on the caller's stack, small enough for a default
// chunk, whatever the number of hits.
TEST_F(LevelCollisionTest, AQueryTakesOneBufferOfSixtyFourHitsFromItsStack) {
  Place(AActor::StaticClass(), "A", FVector(30, 0, 0));
  FMemStack Mem;
  Mem.Init(65536);
  Mem.Exit();  // no spare chunk of another stack: the first chunk is a new one
  FMemMark Mark(Mem);
  ASSERT_NE(Level->MultiLineCheck(Mem, FVector(400, 0, 0), FVector(0, 0, 0), FVector(0, 0, 0), Info, 0x14, nullptr),
            nullptr);
  ASSERT_NE(Mem.TopChunk, nullptr);
  EXPECT_EQ(Mem.TopChunk->Next, nullptr) << "one default chunk holds it";
  EXPECT_EQ(Mem.TopChunk->DataSize, 65536 - FMemStack::ChunkHeaderSize);
  // The bound is 64 results plus room for two more, so a second buffer of hits would break it.
  EXPECT_LE(Mem.Top - Mem.TopChunk->Data(), INT(66 * sizeof(FCheckResult)));
  Mark.Pop();
}

// Both actors start a trace of their own while the outer query is filtering them. The outer list
// must still hold A, B and the wall in order, so the inner queries may not write into the outer
// one's hits.
TEST_F(LevelCollisionTest, ATraceFilterThatTracesAgainLeavesTheOuterHitsIntact) {
  ATestToucher* A = (ATestToucher*)Place(ATestToucher::StaticClass(), "A", FVector(30, 0, 0));
  ATestToucher* B = (ATestToucher*)Place(ATestToucher::StaticClass(), "B", FVector(60, 0, 0));
  A->bTraceInFilter = 1;
  B->bTraceInFilter = 1;
  EXPECT_EQ(Trace(0x14), (FHitList{A, B, Info}));
}

TEST_F(LevelCollisionTest, SingleLineCheckGivesTheFirstHitAlone) {
  AActor* A = Place(AActor::StaticClass(), "A", FVector(30, 0, 0));
  FCheckResult Hit;
  // The return value is 0 when something was hit and 1 when the line is free, the reverse of the
  // point check EncroachingWorldGeometry.
  EXPECT_EQ(Level->SingleLineCheck(Hit, nullptr, FVector(400, 0, 0), FVector(0, 0, 0), 0x14), 0);
  EXPECT_EQ(Hit.Actor, A);
  EXPECT_EQ(Hit.Next, nullptr);

  // Flag 0x04 is left out here, so the wall does not count, and with A as the source nothing
  // remains to hit. Hit still holds the previous result, so the checks below also show that a free
  // line resets it.
  EXPECT_EQ(Level->SingleLineCheck(Hit, A, FVector(400, 0, 0), FVector(0, 0, 0), 0x10), 1)
      << "the source is never hit";
  EXPECT_EQ(Hit.Actor, nullptr);
  EXPECT_EQ(Hit.Time, 1.f);
}

TEST_F(LevelCollisionTest, ShadowTracesPassFlaggedSurfaces) {
  // The second solid stands in front of the wall and has surface flag 0x80, which a trace with
  // 0x100 passes through.
  Model->AddSolid(FBox(FVector(50, -500, -500), FVector(60, 500, 500)), 0, 0x80);
  FCheckResult Hit;
  EXPECT_EQ(Level->SingleLineCheck(Hit, nullptr, FVector(400, 0, 0), FVector(0, 0, 0), 0x04), 0);
  EXPECT_EQ(Hit.Item, 1) << "the backdrop in front";
  // The model reports its nearest solid only; passing it leaves nothing.
  EXPECT_EQ(Level->SingleLineCheck(Hit, nullptr, FVector(400, 0, 0), FVector(0, 0, 0), 0x104), 1);
}

TEST_F(LevelCollisionTest, PointChecksAgainstTheWallAndLevelGeometryActors) {
  FCheckResult Hit;
  // The box reaches from X = 85 to 105 and so overlaps the wall's face at 100. Around X = 50 it
  // spans 40 to 60 and touches nothing.
  EXPECT_EQ(Level->EncroachingWorldGeometry(Hit, FVector(95, 0, 0), FVector(10, 10, 10), 0, Info), 1);
  EXPECT_EQ(Hit.Actor, Info);
  EXPECT_EQ(Level->EncroachingWorldGeometry(Hit, FVector(50, 0, 0), FVector(10, 10, 10), 0, Info), 0);

  AActor* Plain = Place(AActor::StaticClass(), "Plain", FVector(50, 0, 0));
  EXPECT_EQ(Level->EncroachingWorldGeometry(Hit, FVector(50, 0, 0), FVector(10, 10, 10), 0, Info), 0)
      << "a plain actor is no level geometry";
  Plain->ActorFlags |= AActor::bLevelGeometry;
  EXPECT_EQ(Level->EncroachingWorldGeometry(Hit, FVector(50, 0, 0), FVector(10, 10, 10), 0, Info), 1);
  EXPECT_EQ(Hit.Actor, Plain);

  // All results: the wall first, then the actors.
  Plain->Location = FVector(95, 0, 0);
  // Location was written directly, without a move, so collision is set again afterwards, before
  // the query that expects Plain at X = 95.
  Plain->SetCollision(1, 1, 1);
  FMemMark Mark(GMem);
  FCheckResult* All = Level->MultiPointCheck(GMem, FVector(95, 0, 0), FVector(10, 10, 10), 0, Info, 1, 0, 0);
  ASSERT_NE(All, nullptr);
  EXPECT_EQ(All->Actor, Info);
  ASSERT_NE(All->GetNext(), nullptr);
  EXPECT_EQ(All->GetNext()->Actor, Plain);
  Mark.Pop();
}

TEST_F(LevelCollisionTest, TerrainCountsOnlyInItsOwnZone) {
  // Zone 1 covers X < 0; its terrain is the plane Z = 0.
  AZoneInfo* Zone = (AZoneInfo*)Make(AZoneInfo::StaticClass());
  Model->AddZone(FBox(FVector(-1000, -1000, -1000), FVector(0, 1000, 1000)), 1, Zone);
  ATestFlatTerrain* Terrain = (ATestFlatTerrain*)Make(ATestFlatTerrain::StaticClass());
  // The zone needs both the flag and the entry in its terrain list.
  Zone->ZoneFlags |= AZoneInfo::bTerrainZone;
  Zone->ZoneTerrains.AddItem(Terrain);

  // Traces 200 units straight down at X and returns the actor hit, or null, with a copy of the
  // result. The plane Z = 0 lies halfway, at time 0.5; half a unit of pull-back makes it 0.4975.
  auto Down = [&](FLOAT X, DWORD Flags) {
    FCheckResult Hit;
    const UBOOL bFree = Level->SingleLineCheck(Hit, nullptr, FVector(X, 0, -100), FVector(X, 0, 100), Flags);
    return std::make_pair(bFree ? nullptr : Hit.Actor, Hit);
  };
  auto In = Down(-50, 0x04);
  EXPECT_EQ(In.first, Terrain);
  EXPECT_NEAR(In.second.Time, 0.5f - 0.5f / 200.f, 1e-4f) << "pulled back half a unit";
  EXPECT_EQ(In.second.ResultFlags, 0u) << "no colour asked for";
  EXPECT_EQ(Down(-50, 0x40004).second.HitColor, FColor(1, 2, 3, 255));
  EXPECT_EQ(Down(-50, 0x40004).second.ResultFlags, 1u);
  EXPECT_EQ(Down(50, 0x04).first, nullptr) << "the hit lies in zone 0";
  EXPECT_EQ(Down(-50, 0x10).first, nullptr) << "terrain is level geometry";

  // An actor 15 units under the terrain is still seen, one 30 units under is
  // not.
  AActor* Shallow = Place(AActor::StaticClass(), "Shallow", FVector(-50, 0, -15 - 10));
  AActor* Deep = Place(AActor::StaticClass(), "Deep", FVector(-50, 0, -30 - 10));
  FMemMark Mark(GMem);
  std::vector<AActor*> Actors;
  for (FCheckResult* Hit = Level->MultiLineCheck(GMem, FVector(-50, 0, -100), FVector(-50, 0, 100),
                                                 FVector(0, 0, 0), Info, 0x14, nullptr);
       Hit; Hit = Hit->GetNext())
    Actors.push_back(Hit->Actor);
  Mark.Pop();
  EXPECT_EQ(Actors, (FHitList{Terrain, Shallow}));
  Deep->SetCollision(0, 0, 0);

  FCheckResult Hit;
  // The box spans Z = -5 to 15 and so straddles the terrain plane. The same box at X = 50 lies in
  // zone 0, where this terrain does not count.
  EXPECT_EQ(Level->EncroachingWorldGeometry(Hit, FVector(-50, 0, 5), FVector(10, 10, 10), 0, Info), 1);
  EXPECT_EQ(Hit.Actor, Terrain);
  EXPECT_EQ(Level->EncroachingWorldGeometry(Hit, FVector(50, 0, 5), FVector(10, 10, 10), 0, Info), 0);
}

TEST_F(LevelCollisionTest, TheBoxRoomModelGivesZonesByPlace) {
  AZoneInfo* Zone = (AZoneInfo*)Make(AZoneInfo::StaticClass());
  Model->AddZone(FBox(FVector(0, 0, 0), FVector(100, 100, 100)), 3, Zone);
  const FPointRegion In = Model->PointRegion(Info, FVector(50, 50, 50));
  EXPECT_EQ(In.Zone, Zone);
  EXPECT_EQ(In.ZoneNumber, 3);
  // A point outside the added zones falls back to the level info as its zone, with number 0 and no
  // leaf.
  const FPointRegion Out = Model->PointRegion(Info, FVector(-50, 50, 50));
  EXPECT_EQ(Out.Zone, (AZoneInfo*)Info);
  EXPECT_EQ(Out.ZoneNumber, 0);
  EXPECT_EQ(Out.iLeaf, -1);
}

}  // namespace
