// What the particle kinds share when they draw: the blend rows of the draw
// styles, the render settings, the distance alpha fade, the effect actor's
// render entry and its bounds in the render record.
#include <gtest/gtest.h>

#include <algorithm>

#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineGlobals.h"
#include "Engine/Actors/Info.h"
#include "Engine/Game/Level.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Render/BuiltInShaders.h"
#include "Engine/Render/DynamicActor.h"
#include "Engine/Render/SceneNode.h"
#include "Engine/Render/ShaderMaterial.h"
#include "Engine/Render/Texture.h"
#include "Engine/World/Emitter.h"
#include "Engine/World/ParticleDraw.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/RecordingRenderInterface.h"

namespace {

// The tests use the fixture's Level and Info directly and add no set-up of their own; each makes
// the actors, materials and scene nodes it needs.
class ParticleDrawTest : public FEngineLevelTest {};

// Any vertex type: the fade does not read the vertices.
struct FTestParticleVertex {
  FVector Position;
  // Declares no components; the type only has to satisfy the template parameter of
  // FParticleVertexStream.
  static INT GetComponents(FVertexComponent*) { return 0; }
};

// One material goes through all the rows, so each call must also overwrite what the style before
// it left. Going from style 6 to 9 shows this: the fog override flag has to be cleared again.
TEST_F(ParticleDrawTest, EachDrawStyleSetsItsBlendRowAndStylesAbove6BlendAs0) {
  struct FRow {
    BYTE Style, Blending, Source, Destination;
    FPlane Factor, Colour;
    bool bFogOverride;
    BYTE FogGrey;
  };
  // Style 9 expects the same values as style 0. Styles without a fog override still expect
  // ShaderColor to be written, as zero.
  const FRow Rows[] = {
      {0, 2, 2, 2, FPlane(0, 0, 0, 1), FPlane(0, 0, 0, 0), false, 0},
      {1, 1, 5, 6, FPlane(0, 0, 1, 0), FPlane(0, 0, 0, 0), false, 0},
      {2, 1, 9, 3, FPlane(0, 0, 0, 1), FPlane(.5f, .5f, .5f, 0), true, 127},
      {3, 1, 2, 2, FPlane(0, 0, 0, 1), FPlane(0, 0, 0, 0), true, 0},
      {4, 1, 2, 6, FPlane(0, 0, 1, 1), FPlane(0, 0, 0, 0), true, 0},
      {5, 1, 1, 4, FPlane(0, 0, 0, 1), FPlane(0, 0, 0, 0), true, 0},
      {6, 1, 2, 4, FPlane(0, 0, 0, 1), FPlane(0, 0, 0, 0), true, 0},
      {9, 2, 2, 2, FPlane(0, 0, 0, 1), FPlane(0, 0, 0, 0), false, 0},
  };
  UZulShaderMaterial* M = (UZulShaderMaterial*)Make(UZulShaderMaterial::StaticClass());
  // A colour no row expects, so a style that failed to write ShaderColor would be caught on the
  // first row.
  M->ShaderColor = FColor(1, 2, 3, 4);
  for (const FRow& R : Rows) {
    SCOPED_TRACE(testing::Message() << "style " << (INT)R.Style);
    SetZulBlendModeFromDrawStyle(M, R.Style);
    EXPECT_EQ(M->BlendEquationOverride, 1);
    EXPECT_EQ(M->AlphaBlendOverride, R.Blending);
    EXPECT_EQ(M->SrcBlendOverride, R.Source);
    EXPECT_EQ(M->DstBlendOverride, R.Destination);
    // The factor and colour are globals rather than fields of the material, so they hold the
    // values of the last style set, whichever material it was set on.
    EXPECT_EQ(g_TransparentFactor, R.Factor);
    EXPECT_EQ(g_TransparentColor, R.Colour);
    // The fog colour override is the material's fifth flag, its colour ShaderColor.
    EXPECT_EQ((M->ShaderMaterialFlags & UZulShaderMaterial::bMaterialFlag5) != 0, R.bFogOverride);
    EXPECT_EQ(M->ShaderColor, FColor(R.FogGrey, R.FogGrey, R.FogGrey, 0));
  }
  // The same row can be read without a material, and here the fog colour and its flag come
  // straight from it.
  const FColor Fog = ParticleBlendForDrawStyle(2).FogColor;
  EXPECT_EQ(Fog, FColor(127, 127, 127, 0)) << "modulation fogs towards grey";
  EXPECT_TRUE(ParticleBlendForDrawStyle(3).bFogColorOverride);
  EXPECT_FALSE(ParticleBlendForDrawStyle(1).bFogColorOverride);
}

TEST_F(ParticleDrawTest, TheRenderSettingsFollowTheEmittersDepthAndAlphaFlags) {
  UZulShaderMaterial* M = (UZulShaderMaterial*)Make(UZulShaderMaterial::StaticClass());
  UParticleEmitter* E = (UParticleEmitter*)Make(UParticleEmitter::StaticClass());
  // Wider than a byte on purpose: only the low byte reaches AlphaRefOverride, so 0x1234 becomes
  // 0x34.
  E->AlphaRef = 0x1234;
  M->MaterialByte1 = 1;
  SetParticleRenderSettings(M, E);
  EXPECT_EQ(M->MaterialByte1, 0) << "wireframe off";
  EXPECT_EQ(M->Switch11Override, 1) << "two-sided";
  EXPECT_EQ(M->ZWriteOverride, 2);
  EXPECT_EQ(M->DepthFunctionOverride, 8);
  EXPECT_EQ(M->AlphaFunctionOverride, 8);
  EXPECT_EQ(M->AlphaRefOverride, 0x34);
  // The second call reuses the material, so the three flags must replace the values written
  // without them: depth write goes from 2 to 1, the depth function from 8 to 4 and the alpha
  // function from 8 to 5.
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
  // The stream has no SceneNode yet, so there is no view to measure from. Scale 0 and bias 1 give
  // 1 at any distance, and no alpha is sent to the render interface.
  CalcAlphaFog(Stream, 0, &Record, &RI);
  EXPECT_EQ(Stream.FogScale, 0.f) << "no scene node";
  EXPECT_EQ(Stream.FogBias, 1.f);
  EXPECT_TRUE(RI.Calls.empty());
  Stream.SceneNode = &Node;
  // The fade is distance times FogScale plus FogBias. The scale is 1 / (2000 - 1000) and the bias
  // -1000 / 1000, so 1500 gives 1.5 - 1 = 0.5, sent as 128. The distance runs to the sphere's
  // centre; its radius of 10 does not count.
  CalcAlphaFog(Stream, 0, &Record, &RI);
  EXPECT_FLOAT_EQ(Stream.FogScale, 1.f / 1000.f);
  EXPECT_FLOAT_EQ(Stream.FogBias, -1.f);
  ASSERT_EQ(RI.Calls.size(), 1u);
  EXPECT_EQ(RI.Calls[0], "SetOverrideAlpha 128");
  // Equal distances fade nothing.
  Info->AlphaFogStart = Info->AlphaFogEnd;
  // The stream still holds 1/1000 and -1 from the call before, so the neutral pair must be written
  // back; dividing by the zero span would give no usable scale.
  CalcAlphaFog(Stream, 0, &Record, &RI);
  EXPECT_EQ(Stream.FogScale, 0.f);
  EXPECT_EQ(Stream.FogBias, 1.f);
}

// An emitter that fades in near the viewer takes the zone's near pair (faded
// out at the inner distance, clear at the outer); any other the far pair
// (clear from its start, faded out at its end).
TEST_F(ParticleDrawTest, AnEmitterFadingInTakesTheZonesNearPair) {
  AActor* A = Place(AEmitter::StaticClass(), "Effect", FVector(0.f, 0.f, 0.f), 10.f, 10.f, 0, 0);
  A->ActorFlags2 |= AActor::bDistanceFade;
  FDynamicActor Record(A);
  Info->AlphaFogStart = 2048.f;
  Info->AlphaFogEnd = 1024.f;
  Info->NearAlphaFogInner = 128.f;
  Info->NearAlphaFogOuter = 384.f;
  // The scale multiplies both pairs: the near one becomes 256 to 768 and the far one 2048 to 4096.
  // At 512 the near fade is (512 - 256) / 512 = 0.5, and results outside a pair are clamped to 0
  // or 255.
  Info->AlphaFogScale = 2.f;
  FLevelSceneNode Node;
  Node.Level = Level;
  Node.ViewZone = 0;
  Node.ViewOrigin = FVector(0.f, 0.f, 0.f);
  const struct {
    bool bInverse;
    FLOAT Distance;
    const char* Alpha;
  } Cases[] = {
      {true, 200.f, "SetOverrideAlpha 0"},      // inside the inner distance (256)
      {true, 512.f, "SetOverrideAlpha 128"},    // halfway from 256 to 768
      {true, 3000.f, "SetOverrideAlpha 255"},   // past the outer distance
      {false, 1000.f, "SetOverrideAlpha 0"},    // short of the far pair's 2048
      {false, 3072.f, "SetOverrideAlpha 128"},  // halfway from 2048 to 4096
  };
  for (const auto& C : Cases) {
    // The actor is shared by all the cases, so the flag has to be cleared as well as set.
    A->ActorFlags = C.bInverse ? A->ActorFlags | AActor::bInverseDistanceFade
                               : A->ActorFlags & ~AActor::bInverseDistanceFade;
    Record.BoundingSphere = FSphere(FVector(C.Distance, 0.f, 0.f), 10.f);
    // A new recorder and stream for each case keep the call count at one and carry no fade over
    // from the case before.
    FRecordingRenderInterface RI;
    FParticleVertexStream<FTestParticleVertex> Stream;
    Stream.SceneNode = &Node;
    CalcAlphaFog(Stream, 0, &Record, &RI);
    ASSERT_EQ(RI.Calls.size(), 1u) << C.bInverse << " " << C.Distance;
    EXPECT_EQ(RI.Calls[0], C.Alpha) << C.bInverse << " " << C.Distance;
  }
}

TEST_F(ParticleDrawTest, AnUninitialisedEffectsFirstRenderDrawsNothingAndTheRecordTakesItsBox) {
  AEmitter* A = (AEmitter*)Place(AEmitter::StaticClass(), "Effect", FVector(0.f, 0.f, 0.f), 10.f, 10.f, 0, 0);
  UParticleEmitter* E = (UParticleEmitter*)Make(UParticleEmitter::StaticClass());
  E->StateFlags |= UParticleEmitter::bNotDrawnSinceTick;
  A->Emitters.AddItem(E);
  FLevelSceneNode Node;
  FRecordingRenderInterface RI;
  // The first render only moves InitState to 1. The emitter is already in the list, so its
  // untouched bNotDrawnSinceTick flag shows that it was skipped.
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
  // The box is centred on the origin, so its half diagonal is the length of (10, 20, 30), about
  // 37.417; the sphere is made larger by a factor of 1.001, to about 37.454.
  EXPECT_NEAR(Record.BoundingSphere.W, FVector(10.f, 20.f, 30.f).Size() * 1.001f, 1e-3f);
  // Before its first tick the box is empty: the record stands at the location.
  A->BoundingBox.Init();
  // Moved off the origin so that a box at the location can be told from a zeroed one. The record
  // reads the actor again on each Update, so the change needs no new record.
  A->Location = FVector(5.f, 6.f, 7.f);
  Record.Update();
  ASSERT_TRUE(Record.BoundingBox.IsValid);
  EXPECT_EQ(Record.BoundingBox.Min, A->Location);
  EXPECT_EQ(Record.BoundingBox.Max, A->Location);
  EXPECT_EQ(FVector(Record.BoundingSphere), A->Location);
}

// Each channel is multiplied by the tint and divided by 256, dropping the fraction: 200 * 128 /
// 256 = 100, 200 * 64 / 256 = 50 and 200 * 255 / 256 = 199. A white tint is therefore not neutral,
// and the untinted cases must leave the colour alone instead of applying white.
TEST_F(ParticleDrawTest, TheZoneTintMultipliesEachChannelOver256OnlyOutsideZone0) {
  AEmitter* A = (AEmitter*)Place(AEmitter::StaticClass(), "Effect", FVector(0.f, 0.f, 0.f), 10.f, 10.f, 0, 0);
  UParticleEmitter* E = (UParticleEmitter*)Make(UParticleEmitter::StaticClass());
  E->Owner = A;
  AZoneInfo* Zone = (AZoneInfo*)Make(AZoneInfo::StaticClass());
  EXPECT_EQ(Zone->ParticleTint, FColor(255, 255, 255, 255)) << "a zone tints white by default";
  Zone->ParticleTint = FColor(128, 64, 255, 0);
  A->Region.Zone = Zone;
  // Set before the first check, so that the missing bTintByZone flag is the only reason the colour
  // stays as it was.
  A->Region.ZoneNumber = 1;
  const FColor C(200, 200, 200, 200);
  EXPECT_EQ(FParticleZoneTint(E).Apply(C), C) << "without bTintByZone";
  E->EmitterFlags |= UParticleEmitter::bTintByZone;
  EXPECT_EQ(FParticleZoneTint(E).Apply(C), FColor(100, 50, 199, 0));
  // Region.Zone still points at the tinted zone; the number alone turns the tint off.
  A->Region.ZoneNumber = 0;
  EXPECT_EQ(FParticleZoneTint(E).Apply(C), C) << "zone 0 is not tinted";
  E->Owner = nullptr;
  EXPECT_EQ(FParticleZoneTint(E).Apply(C), C) << "no actor, no zone";
}

TEST_F(ParticleDrawTest, RenderMode7DrawsWithoutTheTexture) {
  UZulShaderMaterial* M = FBuiltInShaders::GetScreenEffect_ParticleMaterial();
  ASSERT_NE(M, nullptr);
  // The built-in material is shared, so slots are added only where there are none; slot 0 of both
  // arrays must exist before it is read below.
  if (!M->Textures.Num())
    M->Textures.AddZeroed(1);
  if (!M->Textures(0).Textures.Num())
    M->Textures(0).Textures.AddZeroed(1);
  UParticleEmitter* E = (UParticleEmitter*)Make(UParticleEmitter::StaticClass());
  E->Texture = (UMaterial*)Make(UTexture::StaticClass());
  APlayerController* Player = (APlayerController*)Make(APlayerController::StaticClass());
  UViewport* Viewport = (UViewport*)Make(UViewport::StaticClass());
  Viewport->PlayerActor = Player;
  FLevelSceneNode Node;
  Node.Viewport = Viewport;
  FRecordingRenderInterface RI;
  struct FCase {
    INT ViewMode;
    bool bTextured;
  };
  // The textured mode runs first, so mode 7 must clear the texture left in the shared material's
  // slot, not merely skip setting it.
  for (const FCase& C : {FCase{5, true}, FCase{7, false}}) {
    SCOPED_TRACE(C.ViewMode);
    // The view mode is reached through the scene node's viewport and its PlayerActor, so changing
    // it here takes effect on the next set-up.
    Player->ViewMode = C.ViewMode;
    ASSERT_EQ(SetUpParticleDraw(E, &Node, &RI, 0, 0), M);
    EXPECT_EQ(M->Textures(0).Textures(0), C.bTextured ? E->Texture : nullptr);
  }
}

}  // namespace
