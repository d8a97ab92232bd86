// Terrain decoration drawing per copy: the layer's recorded strip, a copy's
// fade and tint, the wind and blast deformation of grass and the sector order.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Engine/Actors/EngineGlobals.h"
#include "Engine/World/StaticMesh.h"
#include "Engine/World/TerrainDecorationDraw.h"
#include "Engine/World/TerrainInfo.h"
#include "Platform/GX/GX.h"
#include "Platform/GX/GXBackEnd.h"
#include "Platform/GX/GXState.h"
#include "Tests/Support/Engine/EngineTestFixture.h"

namespace {

// Checks terrain decoration step by step, from the recorded strip and the per-copy values to whole
// sectors replayed on a recorder. The routines under test take much of their input from globals
// (view matrix, fade, wind, blasts, blend), so SetUp puts the shared ones into a neutral state and
// each test changes what it needs. SetupDecoWind has to run before AddDecorationToVertexBuffer,
// which bends a mesh by the state prepared for that copy. The sector fixture further down also
// records the layer's list and sets the vertex format before it draws.
class TerrainDecorationDrawTest : public FEngineTest {
public:
  // A strip of four vertices whose UV V runs 0 (top) to 1 (bottom).
  UStaticMesh* Strip() {
    UStaticMesh* M = (UStaticMesh*)Make(UStaticMesh::StaticClass());
    (::new (M->Sections) FStaticMeshSection())->IsStrip = 1;
    // The first two points are the foot at Z 0 and the last two the top at Z 20. The V values
    // below match, which is what lets wind hold the foot still.
    const FVector P[4] = {{0, 0, 0}, {10, 0, 0}, {0, 0, 20}, {10, 0, 20}};
    const SWORD V[4] = {1, 1, 0, 0};
    FStaticMeshUVStream_LUMEN& UV = *::new (M->UVStreams_LUMEN) FStaticMeshUVStream_LUMEN();
    // Scale 1 and offset 0 make the stored integers the V values themselves.
    UV.UVScale = 1.f;
    UV.UVOffset = 0.f;
    for (INT i = 0; i < 4; i++) {
      M->VertexStream.Vertices.AddItem(P[i]);
      FStaticMeshUV_LUMEN C;
      C.V = V[i];
      UV.Vertices.AddItem(C);
      M->IndexBuffer.Indices.AddItem((_WORD)i);
    }
    return M;
  }

  // An upright copy standing at Location.
  static FDecoInfo Copy(const FVector& Location) {
    // The rows hold a 3 x 4 transform with the position in the last column, the layout the draw
    // values are compared in.
    FDecoInfo D = {};
    for (INT i = 0; i < 3; i++) D.Matrix[i][i] = 1.f;
    D.Matrix[0][3] = Location.X;
    D.Matrix[1][3] = Location.Y;
    D.Matrix[2][3] = Location.Z;
    D.Color = FColor(127, 127, 127, 255);
    return D;
  }

  void SetUp() override {
    FEngineTest::SetUp();
    // Globals outlive a test, so wind or a blast left over from an earlier one would bend grass
    // here.
    g_Wind = FPlane(0, 0, 0, 0);
    g_WindCycles = FPlane(0, 0, 0, 0);
    g_BlastFactor = FPlane(0, 0, 0, 0);
    g_BlastEpicenter[0] = g_BlastEpicenter[1] = FPlane(0, 0, 0, 0);
    gBlendFactor = 1.f;
    for (INT i = 0; i < 4; i++)
      for (INT j = 0; j < 4; j++) gViewMtx[i][j] = i == j ? 1.f : 0.f;
  }
};

TEST_F(TerrainDecorationDrawTest, TheLayerListIsOneStripOfEveryIndexTwicePaddedTo32Bytes) {
  FDecorationLayer Layer = {};
  SetupLayerDisplayList(Layer, Strip());
  ASSERT_NE(Layer.DisplayList, nullptr);
  const GDLObj* List = (const GDLObj*)Layer.DisplayList;
  // GX needs display lists to start on a 32-byte boundary and to be a multiple of 32 bytes long.
  EXPECT_EQ((PTRINT)List->start % 32, 0u);
  // 4 x 4 + 34 = 50: the largest multiple of 32 not above it.
  ASSERT_EQ(List->length, 32u);
  // The strip opcode, a 16-bit count of 4, then each 16-bit index twice, once for the position and
  // once for the UV. That is 3 + 4 x 4 = 19 bytes, which leaves 13 zeros, read by GX as no-ops.
  const BYTE Expected[] = {0x98, 0, 4, 0, 0, 0, 0, 0, 1, 0, 1, 0, 2, 0, 2, 0, 3, 0, 3};
  for (size_t i = 0; i < sizeof(Expected); i++) EXPECT_EQ(List->start[i], Expected[i]) << i;
  for (size_t i = sizeof(Expected); i < 32; i++) EXPECT_EQ(List->start[i], 0) << "padding " << i;
}

TEST_F(TerrainDecorationDrawTest, AMeshLackingSectionsUVsOrIndicesGetsNoList) {
  for (INT Lack = 0; Lack < 3; Lack++) {
    // A new mesh each round, so exactly one thing is missing at a time.
    UStaticMesh* M = Strip();
    if (Lack == 0)
      M->Sections.Empty();
    if (Lack == 1)
      M->UVStreams_LUMEN.Empty();
    if (Lack == 2)
      M->IndexBuffer.Indices.Empty();
    FDecorationLayer Layer = {};
    SetupLayerDisplayList(Layer, M);
    EXPECT_EQ(Layer.DisplayList, nullptr) << Lack;
  }
}

TEST_F(TerrainDecorationDrawTest, AlphaIsOpaqueBeforeTheFadeStartAndZeroAtItsEnd) {
  const FLOAT Start = 4000.f, End = 5000.f;
  const struct {
    FLOAT DistanceScale, Distance;
    BYTE Alpha;
  } Cases[] = {
      {1.f, 100.f, 255}, {1.f, 3999.f, 255}, {1.f, 5000.f, 0}, {1.f, 6000.f, 0},
      {2.f, 10000.f, 0}, {0.8f, 3000.f, 255}, {0.8f, 4100.f, 0},  // a zero fade span: 0 or 255
  };
  for (const auto& C : Cases) {
    gDecoFadeOffset = Start * Start;
    // Alpha falls linearly in squared distance: 255 x (1 - (d² - offset) x scale). At distance
    // scale 0.8 the end is 5000 x 0.8 = 4000, equal to the start, so this divides by zero and the
    // scale is infinite. Then 3000 gives minus infinity times the scale's sign and clamps to 255,
    // while 4100 clamps to 0.
    gDecoFadeScale = 1.f / ((End * C.DistanceScale) * (End * C.DistanceScale) - Start * Start);
    const FDecoRenderData R = DecoRenderData(Copy(FVector(C.Distance, 0, 0)), FVector(0, 0, 0), FPlane(0, 0, 0, 0));
    EXPECT_EQ(R.A, C.Alpha) << C.DistanceScale << " " << C.Distance;
  }
}

TEST_F(TerrainDecorationDrawTest, TheDrawValuesAreTheViewTimesTheCopyAndTheColourPlusAmbient) {
  gViewMtx[0][3] = 5.f;  // the view moves everything 5 along X
  gDecoFadeOffset = 0.f;
  // A zero scale switches the fade off, so alpha is 255 at any distance.
  gDecoFadeScale = 0.f;
  FDecoInfo D = Copy(FVector(100, 20, 3));
  D.Color = FColor(102, 0, 0, 255);
  const FDecoRenderData R = DecoRenderData(D, FVector(0, 0, 0), FPlane(0.25f, 0.5f, 1.5f, 0));
  EXPECT_FLOAT_EQ(R.Matrix[0][3], 105.f);
  EXPECT_FLOAT_EQ(R.Matrix[1][3], 20.f);
  EXPECT_FLOAT_EQ(R.Matrix[2][3], 3.f);
  EXPECT_FLOAT_EQ(R.Matrix[0][0], 1.f);
  // 102 / 255 = 0.4, plus 0.25 is 0.65, and 0.65 x 255 = 165.75 is cut to 165. Green is ambient
  // alone: 127.5 cut to 127.
  EXPECT_EQ(R.R, 165);  // 0.4 + 0.25 of 255
  EXPECT_EQ(R.G, 127);
  EXPECT_EQ(R.B, 255);  // saturated
  EXPECT_EQ(R.A, 255);
}

TEST_F(TerrainDecorationDrawTest, GrassBendsWithinTwelveHundredFadingOverItsLastStretch) {
  // A negative result is the signal not to deform, so callers can test the sign instead of the
  // distance.
  EXPECT_LT(DecoWindBlend(1200.f * 1200.f), 0.f) << "at exactly 1200: not deformed";
  // The value fits (1200² - 1190²) / 40000 = 23900 / 40000, which reaches 1 at a distance of about
  // 1183.
  EXPECT_NEAR(DecoWindBlend(1190.f * 1190.f), 0.5975f, 1e-4f);
  EXPECT_EQ(DecoWindBlend(1000.f * 1000.f), 1.f);
  EXPECT_EQ(DecoWindBlend(0.f), 1.f);
}

TEST_F(TerrainDecorationDrawTest, WithoutWindOrBlastGrassIsCopiedUnchanged) {
  UStaticMesh* M = Strip();
  const FDecoInfo D = Copy(FVector(300, 0, 0));
  g_BlastEpicenter[0] = FPlane(5000, 0, 0, 100);  // far outside its radius
  SetupDecoWind(D);
  FLOAT Out[12];
  // Out holds three floats a vertex in mesh space: the copy's position of 300 is not added.
  AddDecorationToVertexBuffer(D, M, Out);
  for (INT i = 0; i < 4; i++) {
    EXPECT_EQ(Out[i * 3 + 0], M->VertexStream.Vertices(i).X);
    EXPECT_EQ(Out[i * 3 + 1], M->VertexStream.Vertices(i).Y);
    EXPECT_EQ(Out[i * 3 + 2], M->VertexStream.Vertices(i).Z);
  }
}

TEST_F(TerrainDecorationDrawTest, WindMovesTheTopOfTheBladeAndLeavesItsFoot) {
  UStaticMesh* M = Strip();
  const FDecoInfo D = Copy(FVector(300, 0, 0));
  g_Wind = FPlane(1, 0, 0, 8);  // along X, strength 8; phase 0: full sway
  SetupDecoWind(D);
  gBlendFactor = 0.5f;
  FLOAT Out[12];
  AddDecorationToVertexBuffer(D, M, Out);
  EXPECT_EQ(Out[0], 0.f) << "foot (V = 1) stays";
  // Vertex 2 starts at X 0 and ends at 4. Its height stays 20, so the sway is purely sideways
  // here.
  EXPECT_FLOAT_EQ(Out[6], 0.f + 8.f * 0.5f) << "top (V = 0) moves the whole wind times the blend";
  EXPECT_FLOAT_EQ(Out[8], 20.f);
}

TEST_F(TerrainDecorationDrawTest, ACopyAtABlastCentreGetsNoDirectionNotNaN) {
  UStaticMesh* M = Strip();
  const FDecoInfo D = Copy(FVector(300, 40, 0));
  // The epicentre equals the copy's position, so the direction between them has no length and
  // normalising it would divide zero by zero. The direction becomes zero while the knockdown keeps
  // its strength.
  g_BlastEpicenter[0] = FPlane(300, 40, 0, 100);
  g_BlastFactor = FPlane(1, 1, 50, 50);
  SetupDecoWind(D);
  EXPECT_EQ(gBlast0DirN, FVector(0, 0, 0));
  EXPECT_EQ(gBlast0Knockdown, 50.f);
  FLOAT Out[12];
  AddDecorationToVertexBuffer(D, M, Out);
  for (FLOAT F : Out) EXPECT_FALSE(std::isnan(F));
}

TEST_F(TerrainDecorationDrawTest, SectorKeysPackTheDistanceAboveTheIndexAndSortEitherWay) {
  // The distance is cut to a whole number first, so 2.9 counts as 2.
  EXPECT_EQ(DecoSectorKey(3, 2.9f), 3 + (2 << 16));
  // A distance past 32767 wraps into the sign bit rather than overflowing.
  EXPECT_EQ(DecoSectorKey(1, 40000.f), (INT)(1u + (40000u << 16)));
  INT Keys[] = {DecoSectorKey(0, 500.f), DecoSectorKey(1, 100.f), DecoSectorKey(2, 300.f)};
  // 1 sorts nearest first, giving copies 1, 2, 0 at 100, 300 and 500; -1 reverses that. The index
  // is read back from the low 16 bits.
  IntSortOrder = 1;
  SortDecoSectorKeys(Keys, 3);
  EXPECT_EQ(Keys[0] & 0xFFFF, 1);
  EXPECT_EQ(Keys[2] & 0xFFFF, 0);
  IntSortOrder = -1;
  SortDecoSectorKeys(Keys, 3);
  EXPECT_EQ(Keys[0] & 0xFFFF, 0);
  EXPECT_EQ(Keys[2] & 0xFFFF, 1);
  // SetUp does not reset this global, so it is put back by hand for later tests.
  IntSortOrder = 1;
}

// A sector's copies drawn on the GX recorder: one strip per copy drawn.
class DecorationSectorDrawTest : public TerrainDecorationDrawTest {
public:
  // GXInit is handed this memory, so it is a member and lasts as long as the test.
  std::vector<uint8_t> Fifo = std::vector<uint8_t>(0x10000);
  GXRecordingBackEnd Recorder;
  ATerrainInfo* Terrain = nullptr;
  UStaticMesh* Mesh = nullptr;
  FDecorationLayer Layer = {};

  void SetUp() override {
    TerrainDecorationDrawTest::SetUp();
    GXInit(Fifo.data(), uint32_t(Fifo.size()));
    GXSetBackEnd(&Recorder);
    Terrain = (ATerrainInfo*)Make(ATerrainInfo::StaticClass());
    Terrain->AmbientColor = FPlane(0, 0, 0, 0);
    Terrain->DecoViewOrigin = FVector(0, 0, 0);
    // Both bounds are squared, to be compared with squared distances.
    Terrain->DecoMinDistSq = 100.f * 100.f;
    Terrain->DecoMaxDistSq = 3000.f * 3000.f;
    Mesh = Strip();
    SetupLayerDisplayList(Layer, Mesh);
    // Points at the list held by Layer, so TearDown clears it before the layer goes away.
    gpCurrDisplayList = (GDLObj*)Layer.DisplayList;
    gCurrDecoShader = 0;
    gCamDir = FVector(1, 0, 0);
    gDecoFadeOffset = 4000.f * 4000.f;
    gDecoFadeScale = 1.f / (5000.f * 5000.f - 4000.f * 4000.f);
    SetupDecoVertexFormat(Mesh);
  }
  void TearDown() override {
    gpCurrDisplayList = nullptr;
    gCurrDecoShader = 0;
    // The recorder is a member, so GX must let go of it before the fixture is destroyed.
    GXSetBackEnd(nullptr);
    TerrainDecorationDrawTest::TearDown();
  }
  // How many copies standing at Locations are drawn.
  size_t Drawn(const std::vector<FVector>& Locations) {
    FDecoSectorInfo Sector;
    for (const FVector& L : Locations) Sector.DecoInfos.AddItem(Copy(L));
    // Cleared for each call, so the count covers this sector alone.
    Recorder.Draws.clear();
    RenderDecorationSector(Terrain, Sector, Mesh);
    return Recorder.Draws.size();
  }
};

TEST_F(DecorationSectorDrawTest, CopiesAtTheDistanceBoundsDrawAndBeyondOrBehindDoNot) {
  const struct {
    FVector Location;
    size_t Draws;
  } Cases[] = {
      {{100, 0, 0}, 1},   {{3000, 0, 0}, 1},  {{99, 0, 0}, 0},    {{3001, 0, 0}, 0},
      {{-500, 0, 0}, 0},  // behind the viewer
      {{0, 500, 0}, 0},   // level with it, across the view
      {{500, 300, 0}, 1},
  };
  // Both distance bounds are inclusive, but the view test is strict: (0, 500, 0) has a dot product
  // of 0 with the view direction and is not drawn.
  for (const auto& C : Cases) EXPECT_EQ(Drawn({C.Location}), C.Draws) << C.Location.X << " " << C.Location.Y;
}

TEST_F(DecorationSectorDrawTest, EachCopyCarriesItsFadeInTheTevColourAndReplaysTheStrip) {
  ASSERT_EQ(Drawn({FVector(200, 0, 0), FVector(4500, 0, 0)}), 1u) << "4500 is past DecoMaxDistSq";
  Terrain->DecoMaxDistSq = 5000.f * 5000.f;
  ASSERT_EQ(Drawn({FVector(200, 0, 0), FVector(4500, 0, 0)}), 2u);
  EXPECT_EQ(Recorder.Draws[0].Vertices.size(), 4u);
  EXPECT_EQ(Recorder.Draws[0].State.TevReg[GX_TEVREG0].a, 255);
  // 255 x (1 - (4500^2 - 4000^2) / (5000^2 - 4000^2)) = 134.6
  EXPECT_NEAR(Recorder.Draws[1].State.TevReg[GX_TEVREG0].a, 134, 1) << "part way through the fade";
}

TEST_F(DecorationSectorDrawTest, GrassWithoutARingDrawsUnbentAndTheMeshKeepsItsPositions) {
  gCurrDecoShader = 1;
  g_Wind = FPlane(1, 0, 0, 8);
  ASSERT_EQ(Drawn({FVector(200, 0, 0)}), 1u);
  // Vertex 2 is a top vertex, the kind the wind would push along X, so an X of 0 shows that no
  // bending took place.
  EXPECT_EQ(Recorder.Draws[0].Vertices[2].Position[0], 0.f) << "no device: no ring block, no bending";
}

}  // namespace
