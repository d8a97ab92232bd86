// The trail emitter: a new trail, the newest point dragged below the distance
// threshold, the full ring, crossed sheets, ring sizes from packages and
// edits, the draw counts and the 16-bit index limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Foundation/Random.h"
#include "Engine/Render/Texture.h"
#include "Engine/World/TrailEmitter.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/RecordingRenderInterface.h"

namespace {

class TrailEmitterTest : public FEngineLevelTest {
public:
  AEmitter* Actor = nullptr;

  void SetUp() override {
    FEngineLevelTest::SetUp();
    appRandInit(1);
    uOtherRandSeed = 1;
    Actor = (AEmitter*)Place(AEmitter::StaticClass(), "Effect", FVector(0.f, 0.f, 0.f), 10.f, 10.f, 0, 0);
  }

  UTrailEmitter* MakeTrails(INT Points, INT Max = 4) {
    UTrailEmitter* E = (UTrailEmitter*)Make(UTrailEmitter::StaticClass());
    E->MaxParticles = Max;
    E->MaxPointsPerTrail = Points;
    E->DistanceThreshold = 10.f;
    E->LifetimeRange = FRange(5.f, 5.f);
    E->Opacity = 1.f;
    E->StartSizeRange = FRangeVector(FRange(2.f, 2.f), FRange(2.f, 2.f), FRange(2.f, 2.f));
    E->AddLocationFromOtherEmitter = E->AddVelocityFromOtherEmitter = E->SpawnFromOtherEmitter = -1;
    E->Initialize(Max);
    E->Owner = Actor;
    return E;
  }

  // Spawns slot Index and makes it live at Location.
  static void Spawn(UTrailEmitter* E, INT Index, const FVector& Location) {
    E->SpawnParticle(Index, 0.f, 0, 0, FVector(0.f, 0.f, 0.f));
    FParticle& P = E->Particles(Index);
    P.Flags = PTCL_Alive;
    P.Location = Location;
    E->TrailInfo(Index).LastLocation = Location;
    E->TrailData(Index * E->RingSize()).Location = E->TrailData(Index * E->RingSize() + 1).Location = Location;
    E->ActiveParticles = Max(E->ActiveParticles, Index + 1);
  }

  static void MoveTo(UTrailEmitter* E, INT Index, const FVector& Location) {
    E->Particles(Index).Location = Location;
    E->UpdateParticle(0.f, Index);
  }
};

TEST_F(TrailEmitterTest, ANewTrailIsTwoPointsInOnePlaceAndDrawsAZeroLengthQuad) {
  UTrailEmitter* E = MakeTrails(5);
  E->StartLocationOffset = FVector(3.f, 4.f, 5.f);
  E->SpawnParticle(1, 0.f, 0, 0, FVector(0.f, 0.f, 0.f));
  const FParticleTrailInfo& R = E->TrailInfo(1);
  EXPECT_EQ(R.TrailIndex, 1);
  EXPECT_EQ(R.NumPoints, 2);
  EXPECT_EQ(R.LastLocation, E->Particles(1).Location);
  for (INT k = 0; k < 2; k++) {
    const FParticleTrailData& P = E->TrailData(5 + k);
    EXPECT_EQ(P.Location, E->Particles(1).Location);
    EXPECT_FLOAT_EQ(P.Size, E->Particles(1).Size.X);
  }
  E->Particles(1).Flags = PTCL_Alive;
  E->ActiveParticles = 2;
  const UTrailEmitter::FDrawCounts C = E->CountDraw();
  EXPECT_EQ(C.Trails, 1);
  EXPECT_EQ(C.Vertices, 4);
  EXPECT_EQ(C.Triangles, 2);
  EXPECT_EQ(C.Indices, 6);
  EXPECT_EQ(E->GetMaxParticleMemory(), 1300 + 32 * 5 + 20);
}

TEST_F(TrailEmitterTest, ASlowParticleDragsItsNewestPointUntilTheThresholdStartsANewOne) {
  UTrailEmitter* E = MakeTrails(5);
  Spawn(E, 0, FVector(0.f, 0.f, 0.f));
  MoveTo(E, 0, FVector(4.f, 0.f, 0.f));
  MoveTo(E, 0, FVector(8.f, 0.f, 0.f));
  EXPECT_EQ(E->TrailInfo(0).NumPoints, 2);
  EXPECT_EQ(E->TrailInfo(0).TrailIndex, 1);
  EXPECT_EQ(E->TrailData(1).Location, FVector(8.f, 0.f, 0.f)) << "the newest point follows the particle";
  EXPECT_EQ(E->TrailData(0).Location, FVector(0.f, 0.f, 0.f));
  MoveTo(E, 0, FVector(10.f, 0.f, 0.f));  // exactly the threshold from where the newest began
  EXPECT_EQ(E->TrailInfo(0).NumPoints, 3);
  EXPECT_EQ(E->TrailInfo(0).TrailIndex, 2);
  EXPECT_EQ(E->TrailInfo(0).LastLocation, FVector(10.f, 0.f, 0.f));
  EXPECT_EQ(E->TrailData(2).Location, FVector(10.f, 0.f, 0.f));
  EXPECT_EQ(E->TrailData(1).Location, FVector(8.f, 0.f, 0.f)) << "the old newest stays where it was";
}

TEST_F(TrailEmitterTest, AFullRingOverwritesTheOldestAndKeepsNumPoints) {
  UTrailEmitter* E = MakeTrails(3);
  Spawn(E, 0, FVector(0.f, 0.f, 0.f));
  for (INT Step = 1; Step <= 4; Step++)
    MoveTo(E, 0, FVector(20.f * (FLOAT)Step, 0.f, 0.f));
  EXPECT_EQ(E->TrailInfo(0).NumPoints, 3);
  EXPECT_EQ(E->TrailInfo(0).TrailIndex, 2);  // 1 -> 2 -> 0 -> 1 -> 2
  EXPECT_EQ(E->TrailData(2).Location, FVector(80.f, 0.f, 0.f));
  EXPECT_EQ(E->TrailData(1).Location, FVector(60.f, 0.f, 0.f));
  EXPECT_EQ(E->TrailData(0).Location, FVector(40.f, 0.f, 0.f));
  // Drawn newest first: U runs 0, 1/3, 2/3 along 80, 60, 40.
  std::vector<FTrailVertex> V(6);
  ASSERT_EQ(E->FillVertices(V.data(), 6, FVector(0.f, 0.f, 500.f)), 6);
  EXPECT_FLOAT_EQ(V[0].Position.X, 80.f);
  EXPECT_FLOAT_EQ(V[4].Position.X, 40.f);
  EXPECT_FLOAT_EQ(V[2].U, 1.f / 3.f);
  EXPECT_FLOAT_EQ(V[0].V, 1.f);
  EXPECT_FLOAT_EQ(V[1].V, 0.f);
}

TEST_F(TrailEmitterTest, CrossedSheetsLieInTheUpCrossTangentPlaneWhateverTheViewer) {
  UTrailEmitter* E = MakeTrails(3);
  E->TrailFlags |= UTrailEmitter::bCrossedSheets;
  E->SheetTwist = 30000;  // ignored for crossed sheets
  Spawn(E, 0, FVector(0.f, 0.f, 0.f));
  MoveTo(E, 0, FVector(50.f, 0.f, 0.f));  // three points; the newest first, tangent along -X
  for (const FVector& Viewer : {FVector(0.f, 0.f, 1000.f), FVector(25.f, 300.f, -40.f)}) {
    std::vector<FTrailVertex> V(12);
    ASSERT_EQ(E->FillVertices(V.data(), 12, Viewer), 12);
    // First sheet: (0, 0, 1) x (-1, 0, 0) = (0, -1, 0), times the size 2.
    EXPECT_NEAR(V[0].Position.Y, -2.f, 1e-4f);
    EXPECT_NEAR(V[0].Position.Z, 0.f, 1e-4f);
    EXPECT_NEAR(V[1].Position.Y, 2.f, 1e-4f);
    // Second sheet: a quarter turn about the tangent, upright.
    EXPECT_NEAR(V[6].Position.Y, 0.f, 1e-3f);
    EXPECT_NEAR(Abs(V[6].Position.Z), 2.f, 1e-3f);
  }
  const UTrailEmitter::FDrawCounts C = E->CountDraw();
  EXPECT_EQ(C.Vertices, 12);
  EXPECT_EQ(C.Triangles, 8);
  EXPECT_EQ(C.Indices, 24);
  std::vector<_WORD> I(24);
  ASSERT_EQ(E->FillIndices(I.data(), 24), 24);
  // Each sheet's last point starts no quad: the second sheet's first quad is on vertices 6 .. 9.
  const _WORD Expected[12] = {0, 1, 2, 2, 1, 3, 6, 7, 8, 8, 7, 9};
  for (INT k = 0; k < 6; k++) {
    EXPECT_EQ(I[k], Expected[k]) << k;
    EXPECT_EQ(I[12 + k], Expected[6 + k]) << k;
  }
}

TEST_F(TrailEmitterTest, RingSizesFromPackagesAndEdits) {
  struct FCase {
    INT Package;
    INT Ring;       // before an edit
    INT AfterEdit;  // MaxPointsPerTrail after one
  };
  const FCase Cases[] = {{0, 2, 3}, {1, 2, 3}, {2, 2, 3}, {3, 3, 3}, {7, 7, 7}};
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Package);
    UTrailEmitter* E = MakeTrails(C.Package, 4);
    EXPECT_EQ(E->RingSize(), C.Ring);
    EXPECT_EQ(E->TrailData.Num(), 4 * C.Ring);
    // Every slot spawns and moves far: nothing is written outside the rings.
    for (INT i = 0; i < 4; i++) {
      Spawn(E, i, FVector(0.f, 0.f, 0.f));
      for (INT Step = 1; Step <= 5; Step++)
        MoveTo(E, i, FVector(0.f, 100.f * (FLOAT)Step, 0.f));
      EXPECT_LE(E->TrailInfo(i).NumPoints, C.Ring);
    }
    EXPECT_EQ(E->TrailData.Num(), 4 * C.Ring);
    E->PostEditChange();
    EXPECT_EQ(E->MaxPointsPerTrail, C.AfterEdit);
    EXPECT_EQ(E->TrailData.Num(), 4 * C.AfterEdit);
  }
}

TEST_F(TrailEmitterTest, AfterResetMaxParticlesNoSpawnWritesPastTheRings) {
  UTrailEmitter* E = MakeTrails(4, 8);
  E->ResetMaxParticles(2);
  E->Owner = Actor;
  ASSERT_EQ(E->TrailInfo.Num(), 2);
  ASSERT_EQ(E->TrailData.Num(), 8);
  for (INT i = 0; i < 8; i++)
    E->SpawnParticle(i, 0.f, 0, 0, FVector(0.f, 0.f, 0.f));
  EXPECT_EQ(E->TrailInfo(1).NumPoints, 2);
  EXPECT_EQ(E->TrailData.Num(), 8);
}

// The rings of a whole pool fit the points' array: a ring size whose
// product over the pool passes what it holds (or passes 32 bits and wraps
// small) is cut so that it fits, with one warning naming the emitter and the
// field; every slot then spawns and moves within its ring. A ring size set
// after the rings were built (as script may) never reaches past them.
TEST_F(TrailEmitterTest, RingsPastWhatThePoolsPointsHoldAreCutWithOneWarning) {
  const struct {
    INT Max, Points, Ring;
  } Cases[] = {
      {100, 1000, 655},                          // 100,000 points
      {256, 16777216, 255},                      // 2^32: wraps to 0
      {4, 0x40000001, 16376},                    // wraps to 4
      {4, 16376, 16376},                         // fits: no cut
      {8, 3, 3},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Max) + " x " + std::to_string(C.Points));
    Warn.Lines.clear();
    UTrailEmitter* E = MakeTrails(C.Points, C.Max);
    EXPECT_EQ(E->MaxPointsPerTrail, C.Ring);
    EXPECT_EQ(E->RingSize(), C.Ring);
    ASSERT_EQ(E->TrailData.Num(), C.Max * C.Ring);
    ASSERT_EQ(Warn.Lines.size(), C.Points == C.Ring ? 0u : 1u) << Warn.All();
    if (C.Points != C.Ring) {
      EXPECT_NE(Warn.Lines[0].find("MaxPointsPerTrail"), std::string::npos) << Warn.All();
      EXPECT_NE(Warn.Lines[0].find(E->GetName()), std::string::npos) << Warn.All();
    }
    for (INT i = 0; i < C.Max; i += Max(1, C.Max / 8)) {
      Spawn(E, i, FVector(0.f, 0.f, 0.f));
      for (INT Step = 1; Step <= 4; Step++)
        MoveTo(E, i, FVector(0.f, 100.f * (FLOAT)Step, 0.f));
      EXPECT_EQ(E->TrailInfo(i).NumPoints, Min(6, C.Ring));
    }
    // A ring size script sets later, whose product over the slots wraps.
    E->MaxPointsPerTrail = 0x40000001;
    EXPECT_EQ(E->Ring(C.Max - 1), nullptr);
    EXPECT_EQ(E->Ring(3), nullptr);
    E->SpawnParticle(C.Max - 1, 0.f, 0, 0, FVector(0.f, 0.f, 0.f));
    MoveTo(E, 0, FVector(0.f, 900.f, 0.f));
    EXPECT_EQ(E->TrailData.Num(), C.Max * C.Ring);
    EXPECT_EQ(E->CountDraw().Trails, 0);
  }
}

TEST_F(TrailEmitterTest, ATrailThatWouldPassSixteenBitIndicesIsLeftOutThoseBeforeItDrawn) {
  // Rings of 20000 points: trails of 20000, 40000 and 40000 vertices; the third does not fit.
  UTrailEmitter* E = MakeTrails(20000, 3);
  for (INT i = 0; i < 3; i++) {
    Spawn(E, i, FVector(0.f, 0.f, 0.f));
    E->TrailInfo(i).NumPoints = 20000;
  }
  E->TrailInfo(0).NumPoints = 10000;
  UTrailEmitter::FDrawCounts C = E->CountDraw();
  EXPECT_EQ(C.Trails, 2) << "the third would pass 65536 vertices";
  EXPECT_EQ(C.Vertices, 60000);
  std::vector<_WORD> I(C.Indices);
  EXPECT_EQ(E->FillIndices(I.data(), C.Indices), C.Indices);
  EXPECT_EQ(I.back(), 59999);
  std::vector<FTrailVertex> V(C.Vertices);
  EXPECT_EQ(E->FillVertices(V.data(), C.Vertices, FVector(0.f, 0.f, 0.f)), C.Vertices);
}

TEST_F(TrailEmitterTest, DrawingIsOneIndexedTriangleListInWorldSpace) {
  UTrailEmitter* E = MakeTrails(4);
  E->CoordinateSystem = 1;
  Spawn(E, 0, FVector(0.f, 0.f, 0.f));
  MoveTo(E, 0, FVector(30.f, 0.f, 0.f));
  Spawn(E, 2, FVector(0.f, 0.f, 0.f));
  // Records the local-to-world transform.
  struct FTransformRI : FRecordingRenderInterface {
    FMatrix LocalToWorld = FMatrix::Identity;
    void SetTransform(ETransformType Type, const FMatrix& Matrix) override {
      if (Type == TT_LocalToWorld)
        LocalToWorld = Matrix;
      FRecordingRenderInterface::SetTransform(Type, Matrix);
    }
  } RI;
  Actor->Location = FVector(100.f, 0.f, 0.f);
  EXPECT_EQ(E->RenderParticles(nullptr, nullptr, nullptr, &RI), 0) << "no texture";
  EXPECT_TRUE(RI.Calls.empty());
  E->Texture = (UMaterial*)Make(UTexture::StaticClass());
  EXPECT_EQ(E->RenderParticles(nullptr, nullptr, nullptr, &RI), 2);
  ASSERT_EQ(RI.StreamVertexCounts.size(), 1u);
  EXPECT_EQ(RI.StreamVertexCounts[0], 10);
  EXPECT_FLOAT_EQ(RI.LocalToWorld.M[3][0], 0.f) << "the relative system's trail still draws in world space";
  bool bDrawn = false;
  for (const std::string& C : RI.Calls)
    bDrawn |= C == "DrawIndexedPrimitive 0 6 0";
  EXPECT_TRUE(bDrawn);
}

}  // namespace
