// What the particle kinds share when they draw: the blend rows of the draw
// styles, the render settings, the distance alpha fade, the effect actor's
// render entry and its bounds in the render record.
#include <gtest/gtest.h>

#include <algorithm>

#include "Engine/Actors/EngineGlobals.h"
#include "Engine/Actors/Info.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/DynamicActor.h"
#include "Engine/Render/SceneNode.h"
#include "Engine/Render/ShaderMaterial.h"
#include "Engine/World/Emitter.h"
#include "Engine/World/ParticleDraw.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/RecordingRenderInterface.h"

namespace {

class ParticleDrawTest : public FEngineLevelTest {};

// Any vertex type: the fade does not read the vertices.
struct FTestParticleVertex {
  FVector Position;
  static INT GetComponents(FVertexComponent*) { return 0; }
};

TEST_F(ParticleDrawTest, EachDrawStyleSetsItsBlendRowAndStylesAbove6BlendAs0) {
  struct FRow {
    BYTE Style, Blending, Source, Destination;
    FPlane Factor, Colour;
  };
  const FRow Rows[] = {
      {0, 2, 2, 2, FPlane(0, 0, 0, 1), FPlane(0, 0, 0, 0)},      {1, 1, 5, 6, FPlane(0, 0, 1, 0), FPlane(0, 0, 0, 0)},
      {2, 1, 9, 3, FPlane(0, 0, 0, 1), FPlane(.5f, .5f, .5f, 0)}, {3, 1, 2, 2, FPlane(0, 0, 0, 1), FPlane(0, 0, 0, 0)},
      {4, 1, 2, 6, FPlane(0, 0, 1, 1), FPlane(0, 0, 0, 0)},      {5, 1, 1, 4, FPlane(0, 0, 0, 1), FPlane(0, 0, 0, 0)},
      {6, 1, 2, 4, FPlane(0, 0, 0, 1), FPlane(0, 0, 0, 0)},      {9, 2, 2, 2, FPlane(0, 0, 0, 1), FPlane(0, 0, 0, 0)},
  };
  UZulShaderMaterial* M = (UZulShaderMaterial*)Make(UZulShaderMaterial::StaticClass());
  for (const FRow& R : Rows) {
    SCOPED_TRACE(testing::Message() << "style " << (INT)R.Style);
    SetZulBlendModeFromDrawStyle(M, R.Style);
    EXPECT_EQ(M->BlendEquationOverride, 1);
    EXPECT_EQ(M->AlphaBlendOverride, R.Blending);
    EXPECT_EQ(M->SrcBlendOverride, R.Source);
    EXPECT_EQ(M->DstBlendOverride, R.Destination);
    EXPECT_EQ(g_TransparentFactor, R.Factor);
    EXPECT_EQ(g_TransparentColor, R.Colour);
  }
  const FColor Fog = ParticleBlendForDrawStyle(2).FogColor;
  EXPECT_EQ(Fog, FColor(127, 127, 127, 0)) << "modulation fogs towards grey";
  EXPECT_TRUE(ParticleBlendForDrawStyle(3).bFogColorOverride);
  EXPECT_FALSE(ParticleBlendForDrawStyle(1).bFogColorOverride);
}

TEST_F(ParticleDrawTest, TheRenderSettingsFollowTheEmittersDepthAndAlphaFlags) {
  UZulShaderMaterial* M = (UZulShaderMaterial*)Make(UZulShaderMaterial::StaticClass());
  UParticleEmitter* E = (UParticleEmitter*)Make(UParticleEmitter::StaticClass());
  E->AlphaRef = 0x1234;
  SetParticleRenderSettings(M, E);
  EXPECT_EQ(M->ZWriteOverride, 2);
  EXPECT_EQ(M->DepthFunctionOverride, 8);
  EXPECT_EQ(M->AlphaFunctionOverride, 8);
  EXPECT_EQ(M->AlphaRefOverride, 0x34);
  E->EmitterFlags |= UParticleEmitter::bZWrite | UParticleEmitter::bZTest | UParticleEmitter::bAlphaTest;
  SetParticleRenderSettings(M, E);
  EXPECT_EQ(M->ZWriteOverride, 1);
  EXPECT_EQ(M->DepthFunctionOverride, 4);
  EXPECT_EQ(M->AlphaFunctionOverride, 5);
}

TEST_F(ParticleDrawTest, TheAlphaFadeGives128HalfwayAndNothingWithoutASceneNode) {
  AActor* A = Place(AEmitter::StaticClass(), "Effect", FVector(0.f, 0.f, 0.f), 10.f, 10.f, 0, 0);
  A->ActorFlags2 |= AActor::bDistanceFade;
  FDynamicActor Record(A);
  Record.BoundingSphere = FSphere(FVector(1500.f, 0.f, 0.f), 10.f);
  Info->AlphaFogStart = 2000.f;  // far
  Info->AlphaFogEnd = 1000.f;    // near
  Info->AlphaFogScale = 1.f;
  FLevelSceneNode Node;
  Node.Level = Level;
  Node.ViewZone = 0;
  Node.ViewOrigin = FVector(0.f, 0.f, 0.f);
  FRecordingRenderInterface RI;
  FParticleVertexStream<FTestParticleVertex> Stream;
  CalcAlphaFog(Stream, 0, &Record, &RI);
  EXPECT_EQ(Stream.FogScale, 0.f) << "no scene node";
  EXPECT_EQ(Stream.FogBias, 1.f);
  EXPECT_TRUE(RI.Calls.empty());
  Stream.SceneNode = &Node;
  CalcAlphaFog(Stream, 0, &Record, &RI);
  EXPECT_FLOAT_EQ(Stream.FogScale, 1.f / 1000.f);
  EXPECT_FLOAT_EQ(Stream.FogBias, -1.f);
  ASSERT_EQ(RI.Calls.size(), 1u);
  EXPECT_EQ(RI.Calls[0], "SetOverrideAlpha 128");
  // Equal distances fade nothing.
  Info->AlphaFogStart = Info->AlphaFogEnd;
  CalcAlphaFog(Stream, 0, &Record, &RI);
  EXPECT_EQ(Stream.FogScale, 0.f);
  EXPECT_EQ(Stream.FogBias, 1.f);
}

TEST_F(ParticleDrawTest, AnUninitialisedEffectsFirstRenderDrawsNothingAndTheRecordTakesItsBox) {
  AEmitter* A = (AEmitter*)Place(AEmitter::StaticClass(), "Effect", FVector(0.f, 0.f, 0.f), 10.f, 10.f, 0, 0);
  UParticleEmitter* E = (UParticleEmitter*)Make(UParticleEmitter::StaticClass());
  E->StateFlags |= UParticleEmitter::bNotDrawnSinceTick;
  A->Emitters.AddItem(E);
  FLevelSceneNode Node;
  FRecordingRenderInterface RI;
  A->Render(nullptr, &Node, nullptr, &RI);
  EXPECT_EQ(A->InitState, 1);
  EXPECT_TRUE(RI.Calls.empty());
  EXPECT_TRUE(E->StateFlags & UParticleEmitter::bNotDrawnSinceTick) << "not drawn";
  A->DrawType = 10;
  A->BoundingBox = FBox(FVector(-10.f, -20.f, -30.f), FVector(10.f, 20.f, 30.f));
  FDynamicActor Record(A);
  Record.Update();
  EXPECT_EQ(Record.BoundingBox.Min, A->BoundingBox.Min);
  EXPECT_EQ(Record.BoundingBox.Max, A->BoundingBox.Max);
  EXPECT_NEAR(Record.BoundingSphere.W, FVector(10.f, 20.f, 30.f).Size() * 1.001f, 1e-3f);
}

}  // namespace
