// The sprite emitter's vertices: four per live particle, the facing modes'
// half-axes, spin in both directions, sub-image coordinates and the
// cross-fade, and the index pattern.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "Core/Foundation/Random.h"
#include "Engine/Actors/Info.h"
#include "Engine/Render/SceneNode.h"
#include "Engine/Render/Texture.h"
#include "Engine/World/SpriteEmitter.h"
#include "Tests/Support/Engine/RecordingRenderInterface.h"
#include "Tests/Support/Engine/LevelTestFixture.h"

namespace {

// Checks the vertex fill, sub-image choice, spin, zone tint, index pattern and draw calls of a
// sprite emitter against numbers worked out by hand. The fixture places one actor at the origin,
// and MakeSprites hangs an emitter on it whose first Live particles are set alive directly,
// without a spawn or a tick. A test then changes fields of the emitter or a particle and calls
// Fill, which runs FillVertices with fixed camera axes and returns just the vertices written. The
// last two tests go round Fill and look at buffer sizes and at the calls a recording render
// interface receives.
class SpriteEmitterTest : public FEngineLevelTest {
public:
  AEmitter* Actor = nullptr;
  // Camera axes of a view along +X: up +Z, right +Y.
  const FVector Up{0.f, 0.f, 1.f}, Right{0.f, 1.f, 0.f}, Facing{1.f, 0.f, 0.f};

  void SetUp() override {
    FEngineLevelTest::SetUp();
    // Both seeds are set for each test, so a random pick does not depend on which tests ran
    // before.
    appRandInit(1);
    uOtherRandSeed = 1;
    Actor = (AEmitter*)Place(AEmitter::StaticClass(), "Effect", FVector(0.f, 0.f, 0.f), 10.f, 10.f, 0, 0);
  }

  // Live must not exceed Max, because the loop indexes the particles directly after
  // Initialize(Max).
  USpriteEmitter* MakeSprites(INT Live, INT Max = 256) {
    USpriteEmitter* E = (USpriteEmitter*)Make(USpriteEmitter::StaticClass());
    E->MaxParticles = Max;
    E->Initialize(Max);
    E->Owner = Actor;
    for (INT i = 0; i < Live; i++) {
      FParticle& P = E->Particles(i);
      P.Flags = PTCL_Alive;
      // Three different values show which component a facing mode reads. They are half-extents: a
      // Size.X of 2 puts the corners at -2 and +2.
      P.Size = FVector(2.f, 3.f, 4.f);
      // -1 lets the particle's age choose the sub-image; a number from 0 up fixes it.
      P.Subdivision = -1;
      // With a lifetime of 1, Time is also the fraction of life passed.
      P.MaxLifetime = 1.f;
      P.Location = P.OldLocation = FVector(100.f, 0.f, 0.f);
    }
    E->ActiveParticles = Live;
    return E;
  }

  // The four spare vertices lie beyond the Room the fill is told about. With Room 10 the vector
  // holds 14, so a wrongly written third quad would still land inside it and show up as a count of
  // 12 instead of overrunning memory.
  std::vector<FSpriteParticleVertex> Fill(USpriteEmitter* E, INT Room) {
    std::vector<FSpriteParticleVertex> V(Room + 4);
    const INT N = E->FillVertices(V.data(), Room, Up, Right, Facing, FVector(0.f, 0.f, 0.f));
    V.resize(N);
    return V;
  }
};

TEST_F(SpriteEmitterTest, HundredLiveParticlesWriteFourHundredVerticesAnAllDeadPoolNone) {
  USpriteEmitter* E = MakeSprites(100);
  EXPECT_EQ(E->CountLiveParticles(), 100);
  EXPECT_EQ(Fill(E, 400).size(), 400u);
  // Quads are written whole or not at all: room for 10 holds two of them, 8 vertices.
  EXPECT_EQ(Fill(E, 10).size(), 8u) << "never past the room given";
  for (INT i = 0; i < 100; i++)
    E->Particles(i).Flags = 0;
  // ActiveParticles still says 100 here, so the zero comes from the particles' own flags.
  EXPECT_EQ(Fill(E, 400).size(), 0u);
}

TEST_F(SpriteEmitterTest, ModeZeroIsSquareOnSizeXAndModeSevenTakesSizeYUp) {
  USpriteEmitter* E = MakeSprites(1);
  for (BYTE Mode : {0, 7}) {
    SCOPED_TRACE((INT)Mode);
    E->UseDirectionAs = Mode;
    const auto V = Fill(E, 4);
    ASSERT_EQ(V.size(), 4u);
    // Across, both modes use Size.X. Upwards mode 0 uses it again while mode 7 takes Size.Y, so
    // its corners are (-2, -3) and (2, 3) in Y and Z.
    const FLOAT Half = Mode == 0 ? 2.f : 3.f;
    EXPECT_EQ(V[0].Position, FVector(100.f, -2.f, -Half));  // L - A - B
    EXPECT_EQ(V[3].Position, FVector(100.f, 2.f, Half));    // L + A + B
  }
}

TEST_F(SpriteEmitterTest, ANegativeSpinTurnsTheOtherWay) {
  USpriteEmitter* E = MakeSprites(1);
  E->EmitterFlags |= UParticleEmitter::bSpinParticles;
  FParticle& P = E->Particles(0);
  P.Time = 1.f;
  // A full turn is 65536 units, and with Time at 1 the rate is the whole angle, so 16384 is a
  // quarter turn.
  P.SpinRate.X = 16384.f;
  const FVector Forward = Fill(E, 4)[3].Position;
  P.SpinRate.X = -16384.f;
  const FVector Back = Fill(E, 4)[3].Position;
  // A quarter turn one way, 65535 minus a quarter turn the other: the
  // corner (2, 2) goes to (-2, 2) and to about (2, -2).
  EXPECT_NEAR(Forward.Y, -2.f, 1e-3f);
  EXPECT_NEAR(Forward.Z, 2.f, 1e-3f);
  // 65535 - 16384 = 49151 is one unit short of three quarters of a turn, so the corner is only
  // near (2, -2) and the tolerance is wider.
  EXPECT_NEAR(Back.Y, 2.f, 0.02f);
  EXPECT_NEAR(Back.Z, -2.f, 0.02f);
}

TEST_F(SpriteEmitterTest, SubImagesCoverTheirCellAndTheLastCrossFadesWithItself) {
  USpriteEmitter* E = MakeSprites(1);
  E->TextureUSubdivisions = 2;
  E->TextureVSubdivisions = 4;
  FParticle& P = E->Particles(0);
  // Sub-images are numbered down the V axis first: 5 / 4 = 1 is the column, U 0.5 to 1, and 5 % 4
  // = 1 the row, V 0.25 to 0.5. Vertex 0 is a lower corner and so has the larger V.
  P.Subdivision = 5;
  auto V = Fill(E, 4);
  EXPECT_FLOAT_EQ(V[0].U, 0.5f);
  EXPECT_FLOAT_EQ(V[1].U, 1.f);
  EXPECT_FLOAT_EQ(V[2].V, 0.25f);
  EXPECT_FLOAT_EQ(V[0].V, 0.5f);
  EXPECT_EQ(V[0].Color2.A, 0) << "a fixed sub-image does not fade";
  // Age-driven at the very end: sub-image 7 fades into itself.
  P.Subdivision = -1;
  // 0.99 * 8 = 7.92 selects sub-image 7. The one after it would be 8, outside the grid, so the
  // second coordinates stay on 7 too, and the fraction 0.92 gives a fade alpha of 234.
  P.Time = 0.99f;
  E->EmitterFlags2 |= UParticleEmitter::bBlendBetweenSubdivisions;
  V = Fill(E, 4);
  EXPECT_FLOAT_EQ(V[0].U, V[0].U2);
  EXPECT_FLOAT_EQ(V[0].V, V[0].V2);
  EXPECT_EQ(V[0].Color2.A, (BYTE)appFastTruncate(255.f * appFractional(0.99f * 8.f)));
}

// Sub-image counts and ranges are stored ints of any size: their product
// and difference are taken in 64 bits (a grid of 65536 x 65536 has more
// sub-images than an int counts, not none), and a particle's random pick
// between ends of the int range is one of them.
TEST_F(SpriteEmitterTest, SubImageCountsAndRangesAtTheIntRangesEndsStayInTheirCells) {
  // The second grid has 2^33 sub-images, which in 32 bits would wrap to 0 just like the first. The
  // last case is the third with its ends swapped, a difference of -(2^32 - 1).
  const struct {
    INT U, V, Start, End;
  } Cases[] = {
      {65536, 65536, 0, 0},         // 2^32 sub-images
      {0x40000000, 8, 0, 0},
      {2, 4, INT_MIN, INT_MAX},     // a range of 2^32 - 1
      {2, 4, INT_MAX, INT_MIN},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::to_string(C.U) + " x " + std::to_string(C.V) + ", " + std::to_string(C.Start) + " to " +
                 std::to_string(C.End));
    USpriteEmitter* E = MakeSprites(1);
    E->TextureUSubdivisions = C.U;
    E->TextureVSubdivisions = C.V;
    E->SubdivisionStart = C.Start;
    E->SubdivisionEnd = C.End;
    E->EmitterFlags2 |= UParticleEmitter::bBlendBetweenSubdivisions;
    E->Particles(0).Time = 0.5f;
    const auto V = Fill(E, 4);
    ASSERT_EQ(V.size(), 4u);
    for (const FSpriteParticleVertex& Vertex : V) {
      // Written as comparisons that must hold, the check also fails for a NaN coordinate.
      EXPECT_TRUE(Vertex.U >= 0.f && Vertex.U <= 1.f && Vertex.V >= 0.f && Vertex.V <= 1.f)
          << Vertex.U << ", " << Vertex.V;
    }
    // The random pick of a spawn.
    E->EmitterFlags2 |= UParticleEmitter::bUseRandomSubdivision;
    E->LifetimeRange = FRange(1.f, 1.f);
    // Spawns over particle 0. Only its being alive is checked, since the picked sub-image may be
    // any in the range.
    E->SpawnParticle(0, 0.f, 0, 0, FVector(0.f, 0.f, 0.f));
    EXPECT_TRUE(E->Particles(0).Flags & PTCL_Alive);
  }
}

TEST_F(SpriteEmitterTest, TheFillTintsByTheActorsZone) {
  USpriteEmitter* E = MakeSprites(2);
  E->Particles(0).Color = FColor(200, 100, 50, 255);
  E->Particles(1).Color = FColor(10, 20, 30, 40);
  E->EmitterFlags |= UParticleEmitter::bTintByZone;
  AZoneInfo* Zone = (AZoneInfo*)Make(AZoneInfo::StaticClass());
  Zone->ParticleTint = FColor(128, 255, 0, 128);
  Actor->Region.Zone = Zone;
  Actor->Region.ZoneNumber = 2;
  const auto V = Fill(E, 8);
  ASSERT_EQ(V.size(), 8u);
  for (INT k = 0; k < 4; k++) {
    // Each channel, alpha included, is multiplied by the tint's and divided by 256, rounding down:
    // 200 * 128 / 256 = 100, but 100 * 255 / 256 = 99, so even a tint of 255 takes a little off.
    EXPECT_EQ(V[k].Color, FColor(100, 99, 0, 127));
    EXPECT_EQ(V[4 + k].Color, FColor(5, 19, 0, 20));
  }
}

TEST_F(SpriteEmitterTest, IndicesMakeTwoTrianglesPerQuad) {
  FSpriteParticleIndexBuffer Indices;
  Indices.NumParticles = 2;
  // Two particles of six 2-byte indices each.
  ASSERT_EQ(Indices.GetSize(), 24);
  EXPECT_EQ(Indices.GetIndexSize(), 2);
  _WORD Out[12];
  Indices.GetContents(Out);
  // Both triangles of a quad share the diagonal 1-2 and wind the same way; the second quad repeats
  // the first with 4 added.
  const _WORD Expected[12] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
  for (INT i = 0; i < 12; i++)
    EXPECT_EQ(Out[i], Expected[i]) << i;
  FSpriteParticleVertexStream Stream;
  Stream.NumParticles = 3;
  // Three particles of four 36-byte vertices each.
  EXPECT_EQ(Stream.GetSize(), 432);
  EXPECT_EQ(Stream.GetStride(), 36);
}

TEST_F(SpriteEmitterTest, DrawingBindsTheStreamIndicesAndParticleMaterialAndDrawsTwoTrianglesEach) {
  USpriteEmitter* E = MakeSprites(3);
  // Set by hand so that the draw without a texture can be seen to clear it.
  E->StateFlags |= UParticleEmitter::bNotDrawnSinceTick;
  FLevelSceneNode Node;
  FRecordingRenderInterface RI;
  EXPECT_EQ(E->RenderParticles(nullptr, &Node, nullptr, &RI), 0) << "no texture";
  EXPECT_FALSE(E->StateFlags & UParticleEmitter::bNotDrawnSinceTick) << "counts as drawn";
  EXPECT_TRUE(RI.Calls.empty());
  E->Texture = (UMaterial*)Make(UTexture::StaticClass());
  EXPECT_EQ(E->RenderParticles(nullptr, &Node, nullptr, &RI), 3);
  auto Has = [&](const std::string& Prefix) {
    for (const std::string& C : RI.Calls)
      if (C.rfind(Prefix, 0) == 0)
        return true;
    return false;
  };
  EXPECT_TRUE(Has("SetTransform 0"));
  EXPECT_TRUE(Has("SetDynamicStream"));
  EXPECT_TRUE(Has("SetMaterial 5"));
  // Six triangles for three particles. The trailing space keeps a count such as 60 from matching.
  EXPECT_TRUE(Has("DrawIndexedPrimitive 0 6 "));
}

}  // namespace
