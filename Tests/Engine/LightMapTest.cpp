// Light maps lit at run time: ambient, smoothing of the light bitmaps, the
// light effects' falloff, merging and saturation, the GCache item, and the
// light-map page as a composite texture.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Core/Foundation/MemCache.h"
#include "Core/Foundation/MemStack.h"
#include "Engine/Actors/Info.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/DynamicLight.h"
#include "Engine/Render/LightMap.h"
#include "Engine/Render/Model.h"
#include "Tests/Support/Engine/LevelTestFixture.h"

namespace {

// Lights small maps on a one-surface floor model and compares the texels with values worked out by
// hand. Read takes the whole path through GetTextureData and GCache, while Intensities calls the
// two stages, SmoothLightBitmap and Illuminate, directly and bypasses the cache. A light made by
// Light reaches a map's texels in Read only after Lit has attached a bitmap for it. GCache is
// shared by the whole process, so SetUp and TearDown flush it, lest a map of one test be served to
// the next.
class LightMapTest : public FEngineLevelTest {
public:
  std::vector<AActor*> Placed;
  INT Count = 0;

  void SetUp() override {
    FEngineLevelTest::SetUp();
    if (!GCache.IsInitialized())
      GCache.Init(65536, 1024, nullptr, 0);
    GCache.Flush();
    Info->LightBrightnessScale = 1.f;
    Info->AmbientLightHue = 0;
    Info->AmbientLightSaturation = 0;
    Info->AmbientLightBrightness = 0;
    Model->Vectors.AddItem(FVector(0.f, 0.f, 1.f));
    const INT iSurf = Model->Surfs.AddZeroed();
    Model->Surfs(iSurf).vNormal = 0;
    // With no zone actor the ambient light comes from the level's Info, which the tests set.
    Model->Zones[0].ZoneActor = nullptr;
  }
  void TearDown() override {
    for (AActor* A : Placed) {
      delete A->LightRenderData;
      A->LightRenderData = nullptr;
    }
    Model->LightMaps.Empty();
    Model->LightMapTextures.Empty();
    GCache.Flush();
    FEngineLevelTest::TearDown();
  }

  // A map of SizeX x SizeY texels Step units apart on the floor z = 0, with
  // texel (0, 0)'s corner at the origin.
  FLightMap& Map(INT SizeX, INT SizeY, FLOAT Step = 1.f) {
    // The map lives in the Model->LightMaps array, whose storage can move as it grows, so a
    // reference returned here holds only until the next call of Map.
    FLightMap* M = ::new (Model->LightMaps) FLightMap();
    M->iSurf = 0;
    M->iZone = 0;
    M->SizeX = SizeX;
    M->SizeY = SizeY;
    M->UAxis = FVector(Step, 0.f, 0.f);
    M->VAxis = FVector(0.f, Step, 0.f);
    M->Level = Level;
    return *M;
  }
  // A white steady light of world radius 25 x (Radius + 1).
  AActor* Light(const FVector& Location, BYTE Effect = 0, BYTE Radius = 10, BYTE Brightness = 255) {
    AActor* L = Place(AActor::StaticClass(), *FString::Printf("Lamp%d", Count++), Location);
    L->LightType = 1;
    L->LightEffect = Effect;
    L->LightBrightness = Brightness;
    L->LightHue = 0;
    L->LightSaturation = 0;
    L->LightRadius = Radius;
    Placed.push_back(L);
    return L;
  }
  // Light's bitmap over the whole map, every texel visible.
  static void Lit(FLightMap& M, AActor* L) {
    FLightBitmap* B = ::new (M.Bitmaps) FLightBitmap();
    B->LightActor = L;
    // Bytes per row, rounded up: 4 texels take 1 byte, 9 take 2. MaxX and MaxY are inclusive.
    B->RowStride = (M.SizeX + 7) / 8;
    B->Rows = M.SizeY;
    B->MaxX = M.SizeX - 1;
    B->MaxY = M.SizeY - 1;
    for (INT i = 0; i < B->RowStride * B->Rows; i++)
      B->Bits.AddItem(0xFF);
  }
  static std::vector<FColor> Read(FLightMap& M) {
    std::vector<FColor> Texels(size_t(M.SizeX * M.SizeY));
    M.GetTextureData(0, Texels.data(), M.SizeX * INT(sizeof(FColor)), TEXF_RGBA8, 0);
    return Texels;
  }
  // Intensities of light L over the whole map, every texel fully visible.
  std::vector<BYTE> Intensities(FLightMap& M, AActor* L) {
    FMemMark Mark(GSceneMem);
    const INT W = M.SizeX, H = M.SizeY;
    BYTE* Vis = SmoothLightBitmap(nullptr, 0, 0, W - 1, H - 1);
    BYTE* Out = Illuminate(Vis, Model->Surfs(0), &M, nullptr, 0, 0, W - 1, H - 1, L->GetLightRenderData());
    std::vector<BYTE> Result(Out, Out + W * H);
    Mark.Pop();
    return Result;
  }
};

// Index 0 stands for a relative distance of 1/64, not 0, since the curve is divided by the
// distance; the first entry comes to about 63.95.
TEST(LightingTablesTest, TheFalloffEndsAtZeroAndTheSmoothingRowsSumToTheKernel) {
  const FLOAT X0 = 1.f / 64.f;
  EXPECT_NEAR(LightingTables.Falloff[0], (1.f - 3.f * X0 * X0 + 2.f * X0 * X0 * X0) / X0, 1e-3f);
  EXPECT_FLOAT_EQ(LightingTables.Falloff[4095], 0.f);
  for (INT i = 1; i < 4096; i++)
    ASSERT_LE(LightingTables.Falloff[i], LightingTables.Falloff[i - 1]) << i;
  // All seven bits lit: each texel gets 70, 114 and 70 from the three rows.
  EXPECT_EQ(LightingTables.Smooth[127][0], 0x46464646u);
  EXPECT_EQ(LightingTables.Smooth[127][1], 0x72727272u);
  EXPECT_EQ(LightingTables.Smooth[127][3], 0u);
  // Only texel 0 (bit 2) lit: texel 0 gets the centre, texel 1 the side.
  EXPECT_EQ(LightingTables.Smooth[4][1], DWORD(255 * 64 / 320) | DWORD(255 * 40 / 320) << 8);
}

TEST(LightMapIdTest, ACacheIdPacksBaseNumbersAndTheObjectIndex) {
  EXPECT_EQ(MakeCacheID(CID_LightMap, 3, 2, nullptr), QWORD(1 + (3 << 16) + (2 << 8)));
}

TEST_F(LightMapTest, SmoothingKeepsASingleRowWhollyVisibleAndGivesAFullyLitTexel254) {
  FMemMark Mark(GSceneMem);
  FLightBitmap Row;
  Row.RowStride = 1;
  Row.Rows = 1;
  Row.Bits.AddItem(0x01);
  // Only one of the six texels is lit, yet all must come out at 255: a single row is not smoothed,
  // and no bitmap at all means visible everywhere.
  const BYTE* Single = SmoothLightBitmap(&Row, 0, 0, 5, 0);
  for (INT x = 0; x < 6; x++)
    EXPECT_EQ(Single[x], 255) << x;
  const BYTE* None = SmoothLightBitmap(nullptr, 0, 0, 2, 1);
  for (INT i = 0; i < 6; i++)
    EXPECT_EQ(None[i], 255) << i;

  // Three rows of eight: all lit but texel 3 of the middle row.
  FLightBitmap Block;
  Block.RowStride = 1;
  Block.Rows = 3;
  for (BYTE Bits : {BYTE(0xFF), BYTE(0xF7), BYTE(0xFF)})
    Block.Bits.AddItem(Bits);
  // Bit n of a byte is texel n, so 0xF7 darkens texel 3. A texel's own row counts for 114 when
  // lit; losing a side texel leaves 82, losing the centre leaves 63. A row above or below counts
  // for 70, or 38 without its centre.
  const BYTE* S = SmoothLightBitmap(&Block, 0, 0, 7, 2);
  EXPECT_EQ(S[8 * 1 + 6], 254) << "a lit texel with a lit neighbourhood";
  EXPECT_EQ(S[0], 254) << "edges repeat the first row and texel";
  EXPECT_EQ(S[8 * 1 + 2], 70 + 82 + 70) << "one dark neighbour to the right";
  EXPECT_EQ(S[8 * 0 + 3], 70 + 114 + 38) << "the dark texel below";
  EXPECT_EQ(S[8 * 1 + 3], 70 + 63 + 70) << "the dark texel itself";
  Mark.Pop();
}

TEST_F(LightMapTest, AMapWithoutBitmapsIsTheFlatAmbientOfItsZone) {
  FLightMap& M = Map(4, 3);
  Info->AmbientLightBrightness = 255;  // white (saturation 0), halved
  for (const FColor& C : Read(M))
    EXPECT_EQ(C, FColor(127, 127, 127, 255));
  GCache.Flush();
  Info->AmbientLightBrightness = 0;
  for (const FColor& C : Read(M))
    EXPECT_EQ(C, FColor(0, 0, 0, 255));
}

TEST_F(LightMapTest, APointLightFallsOffToNothingAtItsRadius) {
  // 64 texels 10 units apart below a light of radius 275 that stands 20 up.
  FLightMap& M = Map(64, 1, 10.f);
  AActor* L = Light(FVector(5.f, 5.f, 20.f));
  const FLOAT R = L->GetLightRenderData()->Radius;
  ASSERT_FLOAT_EQ(R, 275.f);
  const std::vector<BYTE> I = Intensities(M, L);
  for (INT x = 0; x < 64; x++) {
    // Texel centres lie 5 units in, with texel 0 right under the light, so the offset is 10 * x
    // across and 20 down. Texel 27 has a squared distance of 73300, below 275 * 275 = 75625; texel
    // 28 has 78800 and gets nothing.
    const FVector V(10.f * x, 0.f, -20.f);
    const FLOAT D = V.Size(), T = D / R;
    if (V.SizeSquared() * 4093.f / (R * R) >= 4095.5f)
      EXPECT_EQ(I[x], 0) << "texel " << x << " at the radius or beyond";
    else {
      // The table's steps of squared distance cost a few per cent near the light.
      const FLOAT Expected = 255.f * (20.f / D) * (1.f - 3.f * T * T + 2.f * T * T * T);
      EXPECT_NEAR(I[x], Expected, 3.f + 0.04f * Expected) << x;
    }
  }
  EXPECT_GT(I[10], 0);
  EXPECT_EQ(I[28], 0);
}

TEST_F(LightMapTest, ACylinderLightIgnoresHeightWhereAPointLightGivesNothing) {
  FLightMap& M = Map(8, 1, 10.f);
  AActor* Point = Light(FVector(5.f, 5.f, 1000.f));
  AActor* Cylinder = Light(FVector(5.f, 5.f, 1000.f), LE_Cylinder);
  const std::vector<BYTE> P = Intensities(M, Point), C = Intensities(M, Cylinder);
  const FLOAT R = 275.f;
  for (INT x = 0; x < 8; x++) {
    EXPECT_EQ(P[x], 0) << x;
    const FLOAT XY = 10.f * x;
    // At x = 7 the distance is 70: 255 * (1 - 4900 / 75625) is about 238.5, floored to 238. The
    // height of 1000 plays no part here, while it puts the point light far beyond its radius.
    EXPECT_EQ(C[x], BYTE(std::floor(255.f * (1.f - XY * XY / (R * R))))) << x;
  }
}

TEST_F(LightMapTest, SunlightLightsOneSidedSurfacesFacingItAndTwoSidedOnesEitherWay) {
  FLightMap& M = Map(4, 2);
  AActor* Sun = Light(FVector(0.f, 0.f, 0.f), LE_Sunlight);
  // Pitch runs in 65536 units to the circle: -16384 shines straight down on the floor, 16384
  // straight up from behind it, and -8192 comes in at 45 degrees for 255 * 0.7071 = 180.
  struct FCase {
    INT Pitch;
    DWORD PolyFlags;
    BYTE Expected;
  } Cases[] = {{-16384, 0, 255}, {16384, 0, 0}, {16384, 0x100, 255}, {-8192, 0, 180}};
  for (const FCase& Case : Cases) {
    Sun->Rotation = FRotator(Case.Pitch, 0, 0);
    Sun->GetLightRenderData()->Update();
    Model->Surfs(0).PolyFlags = Case.PolyFlags;
    for (BYTE Value : Intensities(M, Sun))
      EXPECT_EQ(Value, Case.Expected) << Case.Pitch << " " << Case.PolyFlags;
  }
}

TEST_F(LightMapTest, SeveralLightsSaturateAt255AndAMapStaysLitFromTheCache) {
  FLightMap& M = Map(4, 1);
  Info->AmbientLightBrightness = 255;
  for (INT i = 0; i < 3; i++)
    Lit(M, Light(FVector(2.f, 0.5f, 5.f)));
  for (const FColor& C : Read(M))
    EXPECT_EQ(C, FColor(255, 255, 255, 255));

  // A cached map is not lit again while every light is in it.
  FMemCache::FCacheItem* Item = nullptr;
  FCachedLightMap* Cached =
      (FCachedLightMap*)GCache.Get(MakeCacheID(CID_LightMap, 0, 0, Model), Item);
  ASSERT_NE(Cached, nullptr);
  Item->Unlock();
  EXPECT_EQ(Cached->NumLights, 3);
  Cached->Texels[1] = FColor(1, 2, 3, 4);
  EXPECT_EQ(Read(M)[1], FColor(1, 2, 3, 4));

  // Once relit, a destroyed light is left out, and its cleared flag makes
  // every read light the map again.
  Placed[0]->ActorFlags |= AActor::bDestroyed;
  Placed[1]->ActorFlags |= AActor::bDestroyed;
  Placed[2]->ActorFlags |= AActor::bDestroyed;
  // Clearing a single flag is enough to have the map lit again; with all three lights destroyed
  // only the ambient 127 is left.
  Cached->LightValid[2] = 0;
  for (const FColor& C : Read(M))
    EXPECT_EQ(C, FColor(127, 127, 127, 255));
  EXPECT_EQ(Cached->LightValid[0], 0);
  Cached->Texels[1] = FColor(1, 2, 3, 4);
  EXPECT_EQ(Read(M)[1], FColor(127, 127, 127, 255));
  for (AActor* A : Placed)
    A->ActorFlags &= ~AActor::bDestroyed;
}

TEST_F(LightMapTest, AMapOfOtherSizesInTheCacheIsBuiltAgain) {
  FLightMap& M = Map(2, 2);
  Info->AmbientLightBrightness = 255;
  Read(M);
  // The cache ID does not contain the size, so the old 2 x 2 entry is found again and has to be
  // refused by its dimensions.
  M.SizeX = 3;
  const std::vector<FColor> Texels = Read(M);
  ASSERT_EQ(Texels.size(), 6u);
  for (const FColor& C : Texels)
    EXPECT_EQ(C, FColor(127, 127, 127, 255));
  FMemCache::FCacheItem* Item = nullptr;
  FCachedLightMap* Cached = (FCachedLightMap*)GCache.Get(MakeCacheID(CID_LightMap, 0, 0, Model), Item);
  ASSERT_NE(Cached, nullptr);
  Item->Unlock();
  EXPECT_EQ(Cached->SizeX, 3);
}

TEST_F(LightMapTest, MergingScalesTheLightsColourByEachIntensity) {
  FColor Texels[4] = {FColor(0, 0, 0, 255), FColor(10, 10, 10, 255), FColor(0, 0, 0, 255), FColor(0, 0, 0, 255)};
  FDynamicLight Record(nullptr);
  Record.Color = FPlane(1.f, 0.5f, 0.f, 0.f);
  BYTE Intensity[2] = {200, 255};
  // The colour is scaled and added, then capped: 10 + 255 becomes 255 and 10 + 127.5 becomes 137.
  // The rectangle covers one row, so the texels from index 2 on are left alone, and alpha stays.
  MergeLightMap(Intensity, 0, 0, 1, 0, &Record, Texels, 2);
  EXPECT_EQ(Texels[0], FColor(200, 100, 0, 255));
  EXPECT_EQ(Texels[1], FColor(255, 137, 10, 255));
  EXPECT_EQ(Texels[2], FColor(0, 0, 0, 255));
}

TEST_F(LightMapTest, APageHandsOutItsMapsAtTheirOffsetsAndAPageWithoutIndicesHasNoChildren) {
  Map(2, 2).Level = nullptr;
  FLightMap& Second = Map(4, 4);
  Second.OffsetX = 16;
  Second.OffsetY = 32;
  // Cleared so that the check below shows GetChild handing the page's Level on to the map.
  Second.Level = nullptr;
  FLightMapTexture* Page = ::new (Model->LightMapTextures) FLightMapTexture();
  EXPECT_EQ(Page->GetCompositeTextureInterface(), Page);
  EXPECT_EQ(Page->GetNumChildren(), 0);
  Page->Level = Level;
  // Entries are indices into Model->LightMaps, while GetChild counts positions in this list: child
  // 0 is map 1, and child 1 does not exist.
  Page->LightMaps.AddItem(1);
  ASSERT_EQ(Page->GetNumChildren(), 1);
  INT X = 0, Y = 0;
  EXPECT_EQ(Page->GetChild(0, &X, &Y), &Model->LightMaps(1));
  EXPECT_EQ(X, 16);
  EXPECT_EQ(Y, 32);
  EXPECT_EQ(Second.Level, Level);
  EXPECT_EQ(Page->GetChild(1, &X, &Y), nullptr);
  EXPECT_EQ(Second.GetWidth(), 4);
  EXPECT_EQ(Second.GetFormat(), TEXF_RGBA8);
  EXPECT_EQ(Second.GetTextureInterface(), &Second);
  EXPECT_EQ(Page->GetWidth(), 512);
}

}  // namespace
