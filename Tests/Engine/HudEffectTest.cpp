// HUD screen effects: the pool and its active snapshot, particle creation
// from the seeded random source in its exact order, the vertices, and the
// one draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Core/Foundation/Random.h"
#include "Engine/Actors/EngineClasses.h"
#include "Engine/Canvas/HudEffect.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/Texture.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/RecordingRenderInterface.h"

namespace {

class HudEffectTest : public FEngineLevelTest {
public:
  UHudEffectBlood* Blood = nullptr;
  FRecordingRenderInterface RI;

  void SetUp() override {
    FEngineLevelTest::SetUp();
    Blood = (UHudEffectBlood*)Make(UHudEffectBlood::StaticClass());
    Blood->Initialize();
    Blood->CellsX = 2;
    Blood->CellsY = 2;
    Blood->TimeSource = Info;
    Level->ElapsedTime = 0.0;
  }
  static INT Started(const UHudEffect* Effect) {
    INT N = 0;
    for (INT i = 0; i < Effect->Particles.Num(); i++)
      N += Effect->Particles(i).StartTime != 0.f;
    return N;
  }
  // The first particle's vertices.
  std::vector<FHudParticleVertex> Vertices(UHudEffect* Effect) {
    FHudParticleVertexStream Stream(Effect);
    std::vector<FHudParticleVertex> Out(size_t(Stream.NumVerts()));
    Stream.GetStreamData(Out.data());
    return Out;
  }
  static FHudParticle Still() {
    FHudParticle P;
    std::memset(&P, 0, sizeof(P));
    P.MoveDistance = 0.2f;
    P.SlideRate = 0.5f;
    P.FadeInTime = 0.1f;
    P.FadeOutStart = 1.f;
    P.WidthScale = 1.f;
    P.Size = 0.2f;
    P.MaxAlpha = 1.f;
    P.Brightness = 1.f;
    P.HeightScale = 1.f;
    P.U1 = P.V1 = 1.f;
    return P;
  }
};

TEST_F(HudEffectTest, InitializeSetsTheParametersAndAZeroedPool) {
  EXPECT_EQ(Blood->MaxParticles, 250);
  EXPECT_FLOAT_EQ(Blood->Lifetime, 5.f);
  ASSERT_EQ(Blood->Particles.Num(), 250);
  EXPECT_EQ(Started(Blood), 0);
  EXPECT_FLOAT_EQ(Blood->Particles(249).Size, 0.f) << "new particles are zeroed";
  EXPECT_FLOAT_EQ(Blood->Params.FadeInVariance, 0.2f);
  EXPECT_FLOAT_EQ(Blood->Params.AttenLinear, 5.f);
  EXPECT_FLOAT_EQ(Blood->Params.SizeClampMin, 0.01f);
  UHudEffectRain* Rain = (UHudEffectRain*)Make(UHudEffectRain::StaticClass());
  Rain->Initialize();
  EXPECT_FLOAT_EQ(Rain->Lifetime, 3.f);
  EXPECT_FLOAT_EQ(Rain->Params.BrightnessMax, 0.33f);
  EXPECT_FLOAT_EQ(Rain->Params.SizeMin, 2.f);
  EXPECT_FLOAT_EQ(Rain->Params.GrowTimeBase, 0.1f);
  EXPECT_EQ(FindEngineUHudEffectNative("intUHudEffectexecCreateParticles"), &GEngineUHudEffectNatives[1].Func);
  INT Count = 0;
  for (FNativeEntry* E = GEngineUHudEffectNatives; E->Name; E++)
    Count++;
  EXPECT_EQ(Count, 5);
}

TEST_F(HudEffectTest, ClearedParticlesCountAsActiveUntilTheLevelTimeReachesTheLifetime) {
  Blood->ClearParticles();
  Level->ElapsedTime = 4.0;
  Blood->UpdateActiveParticles();
  EXPECT_EQ(Blood->ActiveParticles.Num(), 250);
  // A full pool makes nothing.
  const FHudParticle Before = Blood->Particles(0);
  Blood->CreateParticles(5);
  EXPECT_EQ(std::memcmp(&Before, &Blood->Particles(0), sizeof(Before)), 0);
  EXPECT_EQ(Started(Blood), 0);
  // Past the lifetime the first five free particles are refilled.
  Level->ElapsedTime = 6.0;
  Blood->CreateParticles(5);
  EXPECT_EQ(Started(Blood), 5);
  EXPECT_NE(Blood->Particles(4).StartTime, 0.f);
  EXPECT_EQ(Blood->Particles(5).StartTime, 0.f);
  // Without a time source nothing is made.
  Blood->TimeSource = nullptr;
  Blood->CreateParticles(5);
  EXPECT_EQ(Started(Blood), 5);
}

// The particle's values replayed from the same seed, in the stated order.
TEST_F(HudEffectTest, ParticlesDrawTheirRandomNumbersInTheStatedOrder) {
  for (const bool bRain : {false, true}) {
    UHudEffect* Effect = Blood;
    if (bRain) {
      UHudEffectRain* Rain = (UHudEffectRain*)Make(UHudEffectRain::StaticClass());
      Rain->Initialize();
      Rain->CellsX = Rain->CellsY = 2;
      Rain->TimeSource = Info;
      Effect = Rain;
    }
    const FHudEffectParameters& P = bRain ? ((UHudEffectRain*)Effect)->Params : Blood->Params;
    bool bSawColumn[2] = {false, false};
    for (INT Seed = 1; Seed < 40; Seed++) {
      Effect->ClearParticles();
      Level->ElapsedTime = 10.0;
      Effect->ReferenceDir = FVector(1.f, 0.f, 0.f);
      Effect->EffectDir = bRain ? FVector(0.f, 0.f, 2.f) : FVector(2.f, 0.f, 0.f);
      Effect->MoveDir = FVector(0.f, 1.f, 0.f);
      appSRandInit(Seed);
      Effect->CreateParticles(1);
      appSRandInit(Seed);
      FLOAT R[15];
      for (FLOAT& V : R)
        V = appSRand();
      auto S = [&](INT i) { return 2.f * (R[i] - 0.5f); };
      const FHudParticle& H = Effect->Particles(0);
      EXPECT_FLOAT_EQ(H.Position.X, S(0));
      EXPECT_FLOAT_EQ(H.Position.Y, S(1));
      const FLOAT D = (FVector(S(0), S(1), 0.f) - FVector(0.f, 1.f, 0.f)).Size();
      EXPECT_FLOAT_EQ(H.Size, Clamp((P.SizeMin + (P.SizeMax - P.SizeMin) * R[2]) / (1.f + 5.f * D), 0.01f, 0.25f));
      EXPECT_NEAR(H.StartTime, 10.f + 0.02f * S(3) + D * 0.01f, 1e-5f);
      EXPECT_FLOAT_EQ(H.MoveTime, 0.1f + 0.01f * S(4));
      EXPECT_FLOAT_EQ(H.SlideRate, 0.01f * (H.Size * R[7]));
      EXPECT_FLOAT_EQ(H.FadeInTime, 0.001f + 0.2f * S(8));
      EXPECT_FLOAT_EQ(H.FadeOutStart, 1.f + 3.f * S(9));
      EXPECT_FLOAT_EQ(H.WidthScale, 1.f) << "k is 0 for these directions";
      const INT Column = std::min(INT(3.f * R[13]), 1);
      EXPECT_FLOAT_EQ(H.U0, FLOAT(Column) / 2.f) << Seed;
      EXPECT_FLOAT_EQ(H.V0, FLOAT(std::min(INT(3.f * R[14]), 1)) / 2.f);
      bSawColumn[Column] = true;
      EXPECT_EQ(Column, R[13] < 1.f / 3.f ? 0 : 1);
    }
    EXPECT_TRUE(bSawColumn[0] && bSawColumn[1]);
  }
}

TEST_F(HudEffectTest, VerticesFollowGrowthMovementAndFades) {
  Blood->MoveDir = FVector(0.f, 1.f, 0.f);
  Level->ElapsedTime = 0.5;
  // MoveTime 0: at the end position from the start, never sliding; GrowTime 0: full size.
  FHudParticle P = Still();
  Blood->ActiveParticles.Empty();
  Blood->ActiveParticles.AddItem(P);
  std::vector<FHudParticleVertex> V = Vertices(Blood);
  ASSERT_EQ(V.size(), 6u);
  EXPECT_NEAR(V[0].Position.X, -0.1f, 1e-5f);
  EXPECT_NEAR(V[0].Position.Y, -0.3f, 1e-5f);
  EXPECT_NEAR(V[1].Position.X, 0.1f, 1e-5f);
  EXPECT_NEAR(V[1].Position.Y, -0.1f, 1e-5f);
  EXPECT_EQ(V[0].Color, FColor(255, 255, 255, 255));
  EXPECT_FLOAT_EQ(V[1].U, 1.f);
  EXPECT_FLOAT_EQ(V[2].U, 0.f);
  EXPECT_FLOAT_EQ(V[2].V, 1.f);

  // Half grown, a quarter of the way moved.
  P.GrowTime = 1.f;
  P.MoveTime = 2.f;
  Blood->ActiveParticles(0) = P;
  V = Vertices(Blood);
  EXPECT_NEAR(V[1].Position.X - V[0].Position.X, 0.1f, 1e-5f);
  EXPECT_NEAR((V[0].Position.Y + V[1].Position.Y) * 0.5f, -0.05f, 1e-5f);

  // A negative fade-in time gives alpha 0 once started; a fade-out start
  // beyond the lifetime gives 0 throughout.
  P = Still();
  P.FadeInTime = -0.1f;
  Blood->ActiveParticles(0) = P;
  EXPECT_EQ(Vertices(Blood)[0].Color.A, 0);
  P = Still();
  P.FadeOutStart = 6.f;
  Blood->ActiveParticles(0) = P;
  EXPECT_EQ(Vertices(Blood)[0].Color.A, 0);
}

TEST_F(HudEffectTest, RenderDrawsOnceAndIsActiveHoldsUntilTheNextRender) {
  UTexture* Atlas = (UTexture*)Make(UTexture::StaticClass());
  Atlas->USize = Atlas->VSize = 64;
  Blood->Material = Atlas;
  Blood->ClearParticles();
  Level->ElapsedTime = 10.0;
  appSRandInit(7);
  Blood->CreateParticles(3);
  Blood->UpdateActiveParticles();
  ASSERT_EQ(Blood->ActiveParticles.Num(), 3);
  Blood->Render(&RI);
  EXPECT_EQ(std::count(RI.Calls.begin(), RI.Calls.end(), "DrawPrimitive 0 6"), 1);
  ASSERT_EQ(RI.StreamVertexCounts.size(), 1u);
  EXPECT_EQ(RI.StreamVertexCounts[0], 18);
  EXPECT_TRUE(RI.Balanced());

  // Expired particles stay active until the next render updates the set.
  Level->ElapsedTime = 100.0;
  EXPECT_TRUE(Blood->IsActive());
  Blood->Render(&RI);
  EXPECT_FALSE(Blood->IsActive());
  EXPECT_EQ(RI.StreamVertexCounts.size(), 1u) << "nothing more drawn";
  // Without a time source nothing is drawn.
  Blood->ClearParticles();
  Blood->UpdateActiveParticles();
  Blood->TimeSource = nullptr;
  Blood->Render(&RI);
  EXPECT_EQ(RI.StreamVertexCounts.size(), 1u);
}

// The atlas's cell counts are script values: a count at either end of the
// integers picks a cell without wrapping round.
TEST_F(HudEffectTest, CellCountsAtTheEndsOfTheIntegersPickACellWithoutWrapping) {
  for (const INT Cells : {0x7FFFFFFF, -0x7FFFFFFF - 1, 0, -1}) {
    SCOPED_TRACE(Cells);
    Blood->CellsX = Blood->CellsY = Cells;
    Blood->ClearParticles();
    Level->ElapsedTime = 10.0;
    appSRandInit(3);
    Blood->CreateParticles(2);
    EXPECT_EQ(Started(Blood), 2);
  }
}

// Script may grow the pool past what one draw's vertex array holds: the first
// particles that fit are drawn (six vertices each) with one warning, instead
// of stopping the program at the array's limit.
TEST_F(HudEffectTest, APoolLargerThanOneDrawDrawsTheParticlesThatFit) {
  UTexture* Atlas = (UTexture*)Make(UTexture::StaticClass());
  Atlas->USize = Atlas->VSize = 64;
  Blood->Material = Atlas;
  Blood->Particles.AddZeroed(11000 - Blood->Particles.Num());
  Blood->ClearParticles();
  Level->ElapsedTime = 1.0;
  Blood->UpdateActiveParticles();
  ASSERT_EQ(Blood->ActiveParticles.Num(), 11000);
  const INT Fit = TArray<FHudParticleVertex>::Limit / 6;
  EXPECT_EQ(Blood->DrawnParticleCount(), Fit);
  FHudParticleVertexStream Stream(Blood);
  EXPECT_NE(Stream.GetStaticData(), nullptr);  // as the device reads a dynamic stream
  EXPECT_EQ(Stream.NumVerts(), 6 * Fit);
  Warn.Lines.clear();
  Blood->Render(&RI);
  EXPECT_EQ(std::count(RI.Calls.begin(), RI.Calls.end(), "DrawPrimitive 0 " + std::to_string(2 * Fit)), 1);
  EXPECT_EQ(Warn.Lines.size(), 1u) << Warn.All();
  Blood->Render(&RI);
  EXPECT_EQ(Warn.Lines.size(), 1u) << "one warning";
}

}  // namespace
