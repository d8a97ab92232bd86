// The spark emitter: segment counts, the spark record a spawn keeps, the
// segment ends along the flown path, the pool bound after ResetMaxParticles,
// and the line-list draw.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Core/Foundation/Random.h"
#include "Engine/Render/Texture.h"
#include "Engine/World/SparkEmitter.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/RecordingRenderInterface.h"

namespace {

// Builds spark emitters whose ranges have equal ends, so each drawn value is known in advance, and
// places a live spark by hand where a test needs exact path values. Tests then read the emitter's
// counts, its particle and spark records, the filled vertices or the recorded render calls.
class SparkEmitterTest : public FEngineLevelTest {
public:
  AEmitter* Actor = nullptr;

  // Both random seeds are reset for each test, so no result depends on which tests ran before.
  void SetUp() override {
    FEngineLevelTest::SetUp();
    appRandInit(1);
    uOtherRandSeed = 1;
    Actor = (AEmitter*)Place(AEmitter::StaticClass(), "Effect", FVector(0.f, 0.f, 0.f), 10.f, 10.f, 0, 0);
  }

  // The segment range and the pool size must be set before Initialize, after which the
  // per-particle counts and the spark records are read. The three -1 indices name no other
  // emitter, so a spawn takes its place and speed from this one alone.
  USparkEmitter* MakeSparks(INT Max = 8, FRange Segments = FRange(3.f, 3.f)) {
    USparkEmitter* E = (USparkEmitter*)Make(USparkEmitter::StaticClass());
    E->MaxParticles = Max;
    E->LineSegmentsRange = Segments;
    E->LifetimeRange = FRange(2.f, 2.f);
    E->Opacity = 1.f;
    E->TimeBetweenSegmentsRange = FRange(0.1f, 0.1f);
    E->ExtraTimeRange = FRange(0.5f, 0.5f);
    E->AddLocationFromOtherEmitter = E->AddVelocityFromOtherEmitter = E->SpawnFromOtherEmitter = -1;
    E->Initialize(Max);
    E->Owner = Actor;
    return E;
  }

  // One live spark in slot 0 of age Time from Start with Velocity.
  static void Place1(USparkEmitter* E, FLOAT Time, const FVector& Start, const FVector& Velocity) {
    FParticle& P = E->Particles(0);
    P.Flags = PTCL_Alive;
    P.Time = Time;
    P.Color = FColor(10, 20, 30, 40);
    E->SparkData(0).StartLocation = Start;
    E->SparkData(0).StartVelocity = Velocity;
    E->SparkData(0).TimeBetweenSegments = 0.1f;
    // Raises the active count far enough to cover slot 0 without lowering a larger count.
    E->ActiveParticles = Max(E->ActiveParticles, 1);
  }
};

TEST_F(SparkEmitterTest, TheSegmentCountIsTheLargerEndAndAtLeastTwo) {
  struct FCase {
    FRange Range;
    INT Segments;
  };
  // The larger end counts whichever side it is on, and its fraction is dropped: (5.5, 3.7) gives 5
  // and (2, 9.9) gives 9, not 10. Ranges of 0 and 1 are lifted to 2.
  const FCase Cases[] = {{FRange(1.f, 1.f), 2}, {FRange(0.f, 0.f), 2}, {FRange(5.5f, 3.7f), 5}, {FRange(2.f, 9.9f), 9}};
  for (const FCase& C : Cases) {
    USparkEmitter* E = MakeSparks(4, C.Range);
    SCOPED_TRACE(C.Segments);
    EXPECT_EQ(E->NumSegments, C.Segments);
    // Segments share no vertices: each has its own two ends, so 5 segments take 10 vertices and
    // make 5 lines.
    EXPECT_EQ(E->VerticesPerParticle, 2 * C.Segments);
    EXPECT_EQ(E->IndicesPerParticle, 2 * C.Segments);
    EXPECT_EQ(E->PrimitivesPerParticle, C.Segments);
    EXPECT_EQ(E->SparkData.Num(), 4);
  }
  EXPECT_EQ(MakeSparks()->GetMaxParticleMemory(), 1332);
}

// A segment count past what one draw holds, or no number at all, is bounded:
// the per-particle counts stay what the records and the draw can hold, and
// the draw takes as many live sparks as fit.
TEST_F(SparkEmitterTest, ASegmentCountPastTheDrawOrNotANumberIsBounded) {
  const FLOAT NaN = std::numeric_limits<FLOAT>::quiet_NaN();
  struct FCase {
    FRange Range;
    INT Segments;
  };
  // 2e9 fits an INT but its double, the vertex count, does not; 1e30 does not even fit before
  // doubling. NaN has to end at the lower bound of 2.
  const FCase Cases[] = {{FRange(2e9f, 2e9f), USparkEmitter::MaxSegments},
                         {FRange(1e30f, 3.f), USparkEmitter::MaxSegments},
                         {FRange(40000.f, 40000.f), USparkEmitter::MaxSegments},
                         {FRange(NaN, NaN), 2},
                         {FRange(-1e30f, -1e30f), 2}};
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Range.Max);
    USparkEmitter* E = MakeSparks(4, C.Range);
    EXPECT_EQ(E->NumSegments, C.Segments);
    EXPECT_EQ(E->VerticesPerParticle, 2 * C.Segments);
    // One spark must fit in a draw by itself, or an emitter with this many segments could never
    // draw anything.
    EXPECT_LE(E->VerticesPerParticle, UParticleEmitter::MaxDrawEntries);
    EXPECT_EQ(E->SparkData.Num(), 4);
  }
  // Each spark takes 2 * 20000 = 40000 vertices. All four are alive, so only the room in the draw
  // limits the result to one; the rest are left out, not put in a second draw.
  USparkEmitter* E = MakeSparks(4, FRange(20000.f, 20000.f));
  for (INT i = 0; i < 4; i++)
    E->Particles(i).Flags = PTCL_Alive;
  E->ActiveParticles = 4;
  E->Texture = (UMaterial*)Make(UTexture::StaticClass());
  FRecordingRenderInterface RI;
  EXPECT_EQ(E->RenderParticles(nullptr, nullptr, nullptr, &RI), 1) << "one spark of 40000 vertices fits";
  ASSERT_EQ(RI.StreamVertexCounts.size(), 1u);
  EXPECT_EQ(RI.StreamVertexCounts[0], 40000);
}

TEST_F(SparkEmitterTest, AtAgeZeroEveryEndIsTheStartAndLaterEndsFollowTheSquaredAcceleration) {
  USparkEmitter* E = MakeSparks();
  E->Acceleration = FVector(0.f, 0.f, -10.f);
  const FVector Start(1.f, 2.f, 3.f), Velocity(100.f, 0.f, 50.f);
  Place1(E, 0.f, Start, Velocity);
  std::vector<FSparkVertex> V(6);
  ASSERT_EQ(E->FillVertices(V.data(), 6), 6);
  for (const FSparkVertex& Vertex : V)
    EXPECT_EQ(Vertex.Position, Start);
  // Age 0.25, segments 0.1 apart: ends at 0.25, 0.15, 0.05 and 0 (clamped).
  Place1(E, 0.25f, Start, Velocity);
  ASSERT_EQ(E->FillVertices(V.data(), 6), 6);
  // The acceleration term has no factor of one half. At T = 0.25 the height is 3 + 50 * 0.25 - 10
  // * 0.0625 = 14.875; with the half it would be 15.1875 and fail the tolerance.
  auto At = [&](FLOAT T) { return Start + Velocity * T + FVector(0.f, 0.f, -10.f) * (T * T); };
  // Each segment begins at the age where the one before ended, so the three form an unbroken line.
  // The last end would be at 0.25 - 0.3 = -0.05, before the spawn, without the clamp.
  const FLOAT Ends[3][2] = {{0.25f, 0.15f}, {0.15f, 0.05f}, {0.05f, 0.f}};
  for (INT j = 0; j < 3; j++) {
    SCOPED_TRACE(j);
    for (INT k = 0; k < 2; k++) {
      const FVector Expected = At(Ends[j][k]);
      EXPECT_NEAR(V[2 * j + k].Position.X, Expected.X, 1e-3f);
      EXPECT_NEAR(V[2 * j + k].Position.Z, Expected.Z, 1e-3f);
      EXPECT_EQ(V[2 * j + k].Color, FColor(10, 20, 30, 40));
      // U runs from 0 at the younger end of the path to 1 at the older end within each segment,
      // while V is constant along a segment: 0, 1/3, then 2/3.
      EXPECT_FLOAT_EQ(V[2 * j + k].U, (FLOAT)k);
      EXPECT_FLOAT_EQ(V[2 * j + k].V, (FLOAT)j / 3.f);
    }
  }
  // A spark needs 6 vertices here, and with room for 5 it is left out whole instead of being cut
  // short.
  EXPECT_EQ(E->FillVertices(V.data(), 5), 0) << "never past the room given";
}

TEST_F(SparkEmitterTest, ASpawnKeepsTheDrawsAndTheStartOfItsParticle) {
  USparkEmitter* E = MakeSparks();
  E->StartVelocityRange = FRangeVector(FRange(7.f, 7.f), FRange(0.f, 0.f), FRange(0.f, 0.f));
  E->StartLocationOffset = FVector(5.f, 0.f, 0.f);
  // Slot 2 is used so that a record written to the wrong index, such as 0, would show.
  E->SpawnParticle(2, 0.f, PTCL_JustSpawned, 0, FVector(0.f, 0.f, 0.f));
  const FParticleSparkData& R = E->SparkData(2);
  EXPECT_FLOAT_EQ(R.ExtraTime, 0.5f);
  EXPECT_FLOAT_EQ(R.TimeBetweenSegments, 0.1f);
  EXPECT_EQ(R.StartLocation, E->Particles(2).Location);
  EXPECT_EQ(R.StartVelocity, E->Particles(2).Velocity);
  EXPECT_FLOAT_EQ(R.StartVelocity.X, 7.f);
}

TEST_F(SparkEmitterTest, AfterResetMaxParticlesFourRecordsExistAndNoSpawnWritesPastThem) {
  USparkEmitter* E = MakeSparks(8);
  E->ResetMaxParticles(4);
  E->Owner = Actor;
  ASSERT_EQ(E->SparkData.Num(), 4);
  ASSERT_EQ(E->Particles.Num(), 4);
  EXPECT_EQ(E->MaxParticles, 8) << "the setting stays larger than the pool";
  // Indices 4 to 7 lie below MaxParticles but past the pool, so a bound taken from the setting
  // would write outside both arrays.
  for (INT i = 0; i < 8; i++)
    E->SpawnParticle(i, 0.f, PTCL_JustSpawned, 0, FVector(0.f, 0.f, 0.f));
  EXPECT_EQ(E->SparkData.Num(), 4);
  EXPECT_FLOAT_EQ(E->SparkData(3).ExtraTime, 0.5f);
  // Rate spawning wraps within the pool.
  E->SpawnParticles(0.f, 100.f, 0.1f);
  EXPECT_EQ(E->SparkData.Num(), 4);
  EXPECT_LE(E->ActiveParticles, 4);
}

TEST_F(SparkEmitterTest, DrawingIsOneLineListWithoutIndices) {
  USparkEmitter* E = MakeSparks();
  Place1(E, 0.f, FVector(0.f, 0.f, 0.f), FVector(0.f, 0.f, 0.f));
  E->Particles(1).Flags = PTCL_Alive;
  E->ActiveParticles = 2;
  FRecordingRenderInterface RI;
  EXPECT_EQ(E->RenderParticles(nullptr, nullptr, nullptr, &RI), 0) << "no texture";
  EXPECT_TRUE(RI.Calls.empty());
  E->Texture = (UMaterial*)Make(UTexture::StaticClass());
  EXPECT_EQ(E->RenderParticles(nullptr, nullptr, nullptr, &RI), 2);
  ASSERT_EQ(RI.StreamVertexCounts.size(), 1u);
  // Two sparks of three segments with two ends each: 2 * 3 * 2 = 12 vertices, drawn as the 6 lines
  // expected below.
  EXPECT_EQ(RI.StreamVertexCounts[0], 12);
  EXPECT_EQ(FSparkVertexStream().GetStride(), 24);
  std::vector<std::string> Draws;
  // Keeps only the calls with these prefixes, in the order they were made, so other recorded calls
  // do not affect the check.
  for (const std::string& C : RI.Calls)
    if (C.rfind("Draw", 0) == 0 || C.rfind("SetIndexBuffer", 0) == 0 || C.rfind("SetMaterial", 0) == 0)
      Draws.push_back(C);
  ASSERT_EQ(Draws.size(), 3u);
  EXPECT_EQ(Draws[0].rfind("SetIndexBuffer None", 0), 0u) << Draws[0];
  EXPECT_EQ(Draws[1].rfind("SetMaterial 5", 0), 0u) << Draws[1];
  EXPECT_EQ(Draws[2], "DrawPrimitive 4 6");
}

}  // namespace
