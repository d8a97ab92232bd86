// The terrain's data (sector set-up, coordinate systems, heights, bitmaps,
// the stored form) and what it generates from it (vertices, weights from
// GX-tiled alpha maps, dominant materials, layer passes and quad indices).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <vector>

#include "Core/Foundation/Random.h"
#include "Core/Object/Class.h"
#include "Core/Object/Linker.h"
#include "Core/Object/Package.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/NullRenderDevice.h"
#include "Engine/Render/Texture.h"
#include "Engine/World/StaticMesh.h"
#include "Engine/World/TerrainInfo.h"
#include "Platform/GX/GXTypes.h"
#include "Tests/Support/Engine/CollisionTestDoubles.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tools/ScriptKit/TerrainData.h"

namespace {

class TerrainTest : public FEngineLevelTest {
public:
  UNullRenderDevice* Device = nullptr;

  void SetUp() override {
    FEngineLevelTest::SetUp();
    Device = (UNullRenderDevice*)Make(UNullRenderDevice::StaticClass());
    Level->Engine->RenderDevice = Device;
  }

  // The terrain of a map Name written by the kit at licensee version Ver.
  ATerrainInfo* LoadWritten(const std::string& Name, INT Ver, const FTerrainPackageDesc& Desc) {
    const std::vector<BYTE> File = WriteTerrainPackage(Ver, Desc);
    Disc.SetFile("../Maps/" + Name + ".zulmap", std::string(File.begin(), File.end()));
    return (ATerrainInfo*)UObject::StaticLoadObject(ATerrainInfo::StaticClass(), nullptr,
                                                    *FString::Printf("%s.TerrainInfo0", Name.c_str()), nullptr,
                                                    LOAD_None, nullptr);
  }

  // A texture object holding what Desc describes, its mip in memory.
  UTexture* Texture(const FTextureDesc& Desc) {
    UTexture* T = (UTexture*)Make(UTexture::StaticClass());
    T->Format = Desc.Format;
    T->USize = T->UClamp = Desc.USize;
    T->VSize = T->VClamp = Desc.VSize;
    for (const FTextureMipDesc& M : Desc.Mips) {
      FMipmap* Mip = ::new (T->Mips) FMipmap(M.UBits, M.VBits, (INT)M.Data.size());
      Mip->USize = M.USize;
      Mip->VSize = M.VSize;
      if (!M.Data.empty())
        appMemcpy(Mip->DataArray.GetData(), M.Data.data(), M.Data.size());
    }
    return T;
  }

  // A terrain of Width x Height points at Location, 64 units a step, heights
  // from Heights, every point coloured Color; sectors and coordinates set up.
  ATerrainInfo* Terrain(INT Width, INT Height, INT SectorSize, const FTerrainHeightFunction& Heights,
                        const FVector& At = FVector(0.f, 0.f, 0.f), FColor Color = FColor(255, 255, 255, 255)) {
    ATerrainInfo* T = (ATerrainInfo*)Place(ATerrainInfo::StaticClass(), nullptr, At);
    T->SectorSize = SectorSize;
    T->TerrainScale = FVector(64.f, 64.f, 64.f);
    T->HeightmapTexture = Texture(TerrainHeightTexture(TEXF_G16, Width, Height, Heights));
    T->SetupSectors();
    T->CalcCoords();
    if (Width * Height <= ATerrainInfo::MaxGridPoints)
      for (INT i = 0; i < Width * Height; i++) T->VertexColors.AddItem(Color);
    return T;
  }
  static _WORD Flat(INT, INT) { return 32767; }

  // Layer k of T: a texture of its own and an alpha map in GX format Format.
  void Layer(ATerrainInfo* T, INT k, DWORD Format, const FTerrainAlphaFunction& Alpha) {
    T->Layers[k].Texture = (UMaterial*)Make(UTexture::StaticClass());
    T->Layers[k].AlphaMap = Texture(TerrainAlphaTexture(Format, T->HeightmapX, T->HeightmapY, Alpha));
    T->Layers[k].UScale = T->Layers[k].VScale = 1.f;
  }
};

// -- Data

TEST_F(TerrainTest, SectorSizesAreClampedAndTheLastRowAndColumnAreOneQuadShort) {
  struct Case {
    INT Points, SectorSize, SectorsX, Size;
  } Cases[] = {{9, 1, 4, 2}, {257, 1000, 1, 256}, {257, 16, 16, 16}};
  for (const Case& C : Cases) {
    ATerrainInfo* T = Terrain(C.Points, C.Points, C.SectorSize, Flat);
    ASSERT_EQ(T->SectorsX, C.SectorsX) << C.Points << " " << C.SectorSize;
    ASSERT_EQ(T->SectorsY, C.SectorsX);
    ASSERT_EQ(T->Sectors.Num(), C.SectorsX * C.SectorsX);
    const UTerrainSector* First = T->Sectors(0);
    const UTerrainSector* Last = T->Sectors(T->Sectors.Num() - 1);
    if (C.SectorsX > 1) {
      EXPECT_EQ(First->QuadsX, C.Size);
      EXPECT_EQ(First->QuadsY, C.Size);
    }
    EXPECT_EQ(Last->QuadsX, C.Size - 1);
    EXPECT_EQ(Last->QuadsY, C.Size - 1);
    EXPECT_EQ(Last->OffsetX, (C.SectorsX - 1) * C.Size);
    EXPECT_EQ(Last->Info, T);
    EXPECT_EQ(T->QuadVisibilityBitmap.Num(), C.Points * C.Points / 32);
  }
}

TEST_F(TerrainTest, HeightsAreReadByFormat) {
  struct Case {
    ETextureFormat Format;
    std::vector<BYTE> Bytes;
    INT Height;
  } Cases[] = {{TEXF_G16, {0x34, 0x12}, 0x1234}, {TEXF_L8, {0x80}, 0x8000},  {TEXF_P8, {0x80}, 0x8000},
               {TEXF_A8, {0x80}, 0x8000},         {TEXF_AL8, {0x80}, 0x8000}, {TEXF_RGBA8, {1, 2, 3, 4}, 0}};
  for (const Case& C : Cases) {
    FTextureDesc Desc;
    Desc.Format = C.Format;
    Desc.USize = Desc.VSize = 1;
    Desc.Mips.push_back({C.Bytes, 1, 1, 0, 0});
    ATerrainInfo* T = (ATerrainInfo*)Make(ATerrainInfo::StaticClass());
    T->HeightmapTexture = Texture(Desc);
    EXPECT_EQ(T->GetHeightmap(0, 0), C.Height) << INT(C.Format);
    EXPECT_EQ(T->GetHeightmap(1, 0), 0) << "past the mip";
  }
}

TEST_F(TerrainTest, TheGridCentreAtHeight32767IsTheActorsLocation) {
  const FVector At(1000.f, -512.f, 300.f);
  ATerrainInfo* T = Terrain(33, 17, 16, Flat, At);
  const FVector Centre = FVector(16.f, 8.f, 32767.f).TransformPointBy(T->ToWorld);
  EXPECT_NEAR((Centre - At).Size(), 0.f, 1e-3f);
  const FVector Back = At.TransformPointBy(T->ToHeightmap);
  EXPECT_NEAR(Back.X, 16.f, 1e-3f);
  EXPECT_NEAR(Back.Z, 32767.f, 1e-1f);
  EXPECT_NEAR(T->GridPoint(17, 8).X - At.X, 64.f, 1e-3f);
  // A stored location more than the root of 5 off is moved there.
  for (FLOAT Off : {2.f, 3.f}) {
    T->Location = At + FVector(Off, 0.f, 0.f);
    T->PostLoad();
    EXPECT_NEAR(T->Location.X, Off < 2.2f ? At.X + Off : At.X, 1e-3f) << Off;
  }
}

TEST_F(TerrainTest, BitsPastTheBitmapsWordsReadVisibleAndPlainAndAreNeverWritten) {
  // 9 x 9 points: 81 bits would need 3 words, the bitmaps hold 2.
  ATerrainInfo* T = Terrain(9, 9, 4, Flat);
  ASSERT_EQ(T->QuadVisibilityBitmap.Num(), 2);
  T->QuadVisibilityBitmap(0) = T->QuadVisibilityBitmap(1) = 0;
  T->EdgeTurnBitmap(0) = T->EdgeTurnBitmap(1) = 0xFFFFFFFFu;
  EXPECT_FALSE(T->GetQuadVisibilityBitmap(7, 6)) << "bit 61";
  EXPECT_TRUE(T->GetQuadVisibilityBitmap(7, 7)) << "bit 70 lies past the words";
  EXPECT_FALSE(T->GetEdgeTurnBitmap(7, 7));
  T->SetQuadVisibilityBitmap(7, 7, 0);
  T->SetEdgeTurnBitmap(7, 7, 1);
  EXPECT_EQ(T->QuadVisibilityBitmap.Num(), 2);
  EXPECT_TRUE(T->GetQuadVisibilityBitmap(7, 7));
}

TEST_F(TerrainTest, ASavedTerrainReloadsWithItsBoxesColoursHolesAndTurnedEdges) {
  UPackage* Map = UObject::CreatePackage(nullptr, "TerrainMap");
  UTexture* Heights = (UTexture*)UObject::StaticConstructObject(UTexture::StaticClass(), Map, FName("Heights"),
                                                                RF_Public | RF_Standalone, nullptr, GError, nullptr);
  const FTextureDesc Desc = TerrainHeightTexture(TEXF_G16, 9, 9, [](INT X, INT Y) { return _WORD(30000 + X * 100); });
  Heights->Format = Desc.Format;
  Heights->USize = Heights->UClamp = Heights->VSize = Heights->VClamp = 9;
  FMipmap* Mip = ::new (Heights->Mips) FMipmap(4, 4, (INT)Desc.Mips[0].Data.size());
  Mip->USize = Mip->VSize = 9;
  appMemcpy(Mip->DataArray.GetData(), Desc.Mips[0].Data.data(), Desc.Mips[0].Data.size());
  ATerrainInfo* T = (ATerrainInfo*)UObject::StaticConstructObject(ATerrainInfo::StaticClass(), Map,
                                                                  FName("TerrainInfo0"), RF_Public | RF_Standalone,
                                                                  nullptr, GError, nullptr);
  T->SectorSize = 4;
  T->TerrainScale = FVector(64.f, 64.f, 64.f);
  T->HeightmapTexture = Heights;
  T->SetupSectors();
  T->CalcCoords();
  for (INT i = 0; i < 81; i++) T->VertexColors.AddItem(FColor(BYTE(i), 2, 3, 255));
  for (INT i = 0; i < T->Sectors.Num(); i++) T->Sectors(i)->BoundingBox = FBox(FVector(i, 0, 0), FVector(i, 1, 2));
  // A hole and a turned quad, which a map keeps.
  T->SetQuadVisibilityBitmap(2, 3, 0);
  T->SetEdgeTurnBitmap(5, 1, 1);
  const INT Sectors = T->Sectors.Num();
  ASSERT_TRUE(SavePackage(Map, nullptr, RF_Standalone, "../Maps/TerrainMap.zulmap")) << Warn.All();
  Heights->ClearFlags(RF_Standalone);
  T->ClearFlags(RF_Standalone);
  Map->Rename("TerrainMapSaved");
  UObject::ResetLoaders(nullptr, 0, 1);

  ATerrainInfo* L = (ATerrainInfo*)UObject::StaticLoadObject(ATerrainInfo::StaticClass(), nullptr,
                                                             "TerrainMap.TerrainInfo0", nullptr, LOAD_None, nullptr);
  ASSERT_NE(L, nullptr) << Warn.All();
  EXPECT_EQ(L->HeightmapX, 9);
  EXPECT_EQ(L->SectorsX, 2);
  ASSERT_EQ(L->Sectors.Num(), Sectors);
  for (INT i = 0; i < Sectors; i++) {
    ASSERT_NE(L->Sectors(i), nullptr);
    EXPECT_EQ(L->Sectors(i)->BoundingBox.Min.X, (FLOAT)i);
    EXPECT_EQ(L->Sectors(i)->BoundingBox.Max.Z, 2.f);
    EXPECT_EQ(L->Sectors(i)->Info, L);
  }
  ASSERT_EQ(L->VertexColors.Num(), 81);
  EXPECT_EQ(L->VertexColors(80), FColor(80, 2, 3, 255));
  ASSERT_EQ(L->QuadVisibilityBitmap.Num(), 2);
  EXPECT_FALSE(L->GetQuadVisibilityBitmap(2, 3)) << "the hole";
  EXPECT_TRUE(L->GetQuadVisibilityBitmap(3, 3));
  EXPECT_TRUE(L->GetEdgeTurnBitmap(5, 1)) << "the turned quad";
  EXPECT_FALSE(L->GetEdgeTurnBitmap(4, 1));
  EXPECT_NE(L->DataFlags & ATerrainInfo::DF_Pending, 0u) << "generation asked for";
  EXPECT_EQ(L->GetQuadDomMaterialBitmap(0, 0), nullptr) << "before PostLevelLoad";
  ASSERT_NE(L->HeightmapTexture, nullptr);
  EXPECT_EQ(L->GetHeightmap(3, 0), 30300);
  L->PostLevelLoad();
  EXPECT_EQ(L->GetHeightmap(4, 0), 30400) << "read again after the unload";
  EXPECT_TRUE(Warn.Lines.empty()) << Warn.All();
}

TEST_F(TerrainTest, AWrittenTerrainLoadsAtEveryLicenseeVersionDroppingTheLegacyArrays) {
  for (INT Ver : {1, 14, 41}) {
    const std::string Name = "Written" + std::to_string(Ver);
    FTerrainPackageDesc Desc;
    Desc.Heights = [](INT X, INT Y) { return _WORD(30000 + X * 100 + Y); };
    Desc.LayerAlphas = {[](INT, INT) { return BYTE(255); }, [](INT X, INT) { return BYTE(X < 4 ? 0 : 200); }};
    Desc.Location[0] = 128.f;
    Desc.Location[2] = 50.f;
    Desc.OldVertices = 5;
    Desc.OldNormalPairs = 3;
    Desc.bInverted = true;
    for (INT i = 0; i < 81; i++) Desc.VertexColors.push_back({BYTE(i), 2, 3, 255});
    ATerrainInfo* L = LoadWritten(Name, Ver, Desc);
    ASSERT_NE(L, nullptr) << Ver << Warn.All();
    EXPECT_EQ(L->SectorSize, 4);
    EXPECT_EQ(L->HeightmapX, 9);
    EXPECT_EQ(L->SectorsX, 2);
    EXPECT_EQ(L->SectorsY, 2);
    EXPECT_NE(L->TerrainFlags & ATerrainInfo::bInverted, 0u);
    ASSERT_EQ(L->Sectors.Num(), 4) << Ver;
    EXPECT_EQ(L->Sectors(3)->Info, L);
    EXPECT_EQ(L->Sectors(3)->OffsetX, 4);
    EXPECT_EQ(L->Sectors(3)->QuadsY, 3);
    EXPECT_FLOAT_EQ(L->Sectors(1)->BoundingBox.Min.X, 128.f);
    ASSERT_EQ(L->VertexColors.Num(), 81) << "read past the legacy arrays";
    EXPECT_EQ(L->VertexColors(80), FColor(80, 2, 3, 255));
    EXPECT_EQ(L->NumUsedLayers(), 2);
    // The grid centre at 32767 is the actor's location.
    const FVector Centre = FVector(4.f, 4.f, 32767.f).TransformPointBy(L->ToWorld);
    EXPECT_NEAR(Centre.X, 128.f, 1e-3f);
    EXPECT_NEAR(Centre.Z, 50.f, 1e-3f);
    EXPECT_NEAR(L->Location.X, 128.f, 1e-3f);
    EXPECT_EQ(L->GetHeightmap(3, 2), 30302) << Ver;
    L->CheckComputeDataOnLoad();
    // Generation rebuilt the written flat box from the heights.
    EXPECT_NEAR(L->Sectors(0)->BoundingBox.Max.Z, L->GridPoint(4, 4).Z, 1e-3f);
    EXPECT_EQ(L->GetQuadDomMaterialBitmap(0, 0), nullptr) << "before PostLevelLoad";
    L->PostLevelLoad();
    EXPECT_EQ(L->GetQuadDomMaterialBitmap(6, 0), L->Layers[1].Texture);
  }
  EXPECT_TRUE(Warn.Lines.empty()) << Warn.All();
}

TEST_F(TerrainTest, AWrittenTerrainLoadsItsDecorationLayersMeshesAndDensityMaps) {
  for (INT Ver : {1, 41}) {
    const std::string Name = "Decorated" + std::to_string(Ver);
    FTerrainPackageDesc Desc;
    Desc.DecoHeightOffset = 3.f;
    Desc.DecoDistanceScale = 1.5f;
    FTerrainPackageDecoLayerDesc Grass;  // everywhere, two a quad
    Grass.Layer.TriesPerQuad = 2;
    Grass.Layer.RandomSeed = 7;
    Grass.Layer.ShaderType = 1;
    Grass.Layer.SectorOrder = 2;
    Grass.Layer.bOnHiddenQuads = 1;
    Grass.Layer.SizeRange[0] = 0.5f;  // reversed, as a map may store it
    Grass.Layer.SizeRange[1] = 0.2f;
    Grass.Layer.CullScale = 1.5f;
    FTerrainPackageDecoLayerDesc Pebbles;  // the grid's right half only
    Pebbles.Layer.bEnabled = 0;
    Pebbles.Layer.RandomSeed = 11;
    Pebbles.Layer.bFollowSlope = 1;
    Pebbles.Layer.bNeutralColor = 1;
    Pebbles.Layer.bOnHiddenQuads = 1;
    Pebbles.Layer.MinDrawDistance = 250.f;
    Pebbles.Layer.DensityRange[0] = 0.5f;
    Pebbles.Layer.DensityRange[1] = 4.f;
    Pebbles.Density = [](INT X, INT) { return BYTE(X < 4 ? 0 : 255); };
    Desc.DecoLayers = {Grass, Pebbles};
    ATerrainInfo* L = LoadWritten(Name, Ver, Desc);
    ASSERT_NE(L, nullptr) << Ver << Warn.All();
    EXPECT_EQ(L->DecoHeightOffset, 3.f);
    EXPECT_EQ(L->DecoDistanceScale, 1.5f);
    ASSERT_EQ(L->DecoLayers.Num(), 2) << Ver;
    const FDecorationLayer& G = L->DecoLayers(0);
    const FDecorationLayer& P = L->DecoLayers(1);
    EXPECT_EQ(G.bEnabled, 1);
    EXPECT_EQ(P.bEnabled, 0);
    EXPECT_EQ(G.TriesPerQuad, 2);
    EXPECT_EQ(G.RandomSeed, 7);
    EXPECT_EQ(P.RandomSeed, 11);
    EXPECT_EQ(G.ShaderType, 1);
    EXPECT_EQ(G.SectorOrder, 2);
    EXPECT_EQ(G.bFollowSlope, 0);
    EXPECT_EQ(P.bFollowSlope, 1);
    EXPECT_EQ(P.bNeutralColor, 1);
    EXPECT_EQ(P.MinDrawDistance, 250.f);
    EXPECT_EQ(G.SizeRange.Min, 0.5f) << "kept as stored";
    EXPECT_EQ(G.SizeRange.Max, 0.2f);
    EXPECT_EQ(P.DensityRange.Min, 0.5f);
    EXPECT_EQ(P.DensityRange.Max, 4.f);
    EXPECT_EQ(G.CullScaleRange.Z.Max, 1.5f);
    EXPECT_EQ(G.DisplayList, nullptr);
    // Each layer refers to its own mesh and density map.
    ASSERT_NE(G.DecoMesh, nullptr);
    ASSERT_NE(P.DensityTexture, nullptr);
    EXPECT_STREQ(G.DecoMesh->GetName(), "DecoMesh0");
    EXPECT_STREQ(P.DecoMesh->GetName(), "DecoMesh1");
    EXPECT_STREQ(P.DensityTexture->GetName(), "Density1");
    ASSERT_EQ(G.DecoMesh->Sections.Num(), 1);
    EXPECT_TRUE(G.DecoMesh->Sections(0).IsStrip);
    EXPECT_EQ(G.DecoMesh->IndexBuffer.Indices.Num(), 4);
    EXPECT_NEAR(G.DecoMesh->BoundingBox.Max.Z, 32.f, 1e-4f);
    // Generation places copies by the loaded density maps: every attempt
    // for the grass; the pebbles only on the right half (sector 1), grey.
    // Triangles (and so copies) are generated for a terrain of a level with
    // a render device.
    L->XLevel = Level;
    L->CheckComputeDataOnLoad();
    ASSERT_EQ(L->DecoLayerData.Num(), 2) << Ver;
    const UTerrainSector* S0 = L->Sectors(0);
    EXPECT_EQ(L->DecoLayerData(0).SectorInfos(0).DecoInfos.Num(), S0->QuadsX * S0->QuadsY * 2);
    EXPECT_EQ(L->DecoLayerData(1).SectorInfos(0).DecoInfos.Num(), 0) << "left half: density 0";
    const auto& Right = L->DecoLayerData(1).SectorInfos(1).DecoInfos;
    ASSERT_GT(Right.Num(), 0) << Ver;
    for (INT i = 0; i < Right.Num(); i++) {
      EXPECT_GE(Right(i).Matrix[0][3], L->GridPoint(4, 0).X - 1e-3f) << i;
      EXPECT_EQ(Right(i).Color, FColor(127, 127, 127, 255)) << i;
    }
    const INT Placed = Right.Num();
    L->PostLevelLoad();
    L->UpdateDecorations(1);
    EXPECT_EQ(L->DecoLayerData(1).SectorInfos(1).DecoInfos.Num(), Placed) << "density read again after the unload";
  }
  EXPECT_TRUE(Warn.Lines.empty()) << Warn.All();
}

// Damage in a written package costs only the damaged field: a sector that
// does not lie in the grid, a height texture whose size overflows, is not the
// grid's or outruns its bytes (and with it the grid), a density texture too
// large for the grid or whose bytes disagree with its size. One warning names
// the field; the rest loads and generates.
TEST_F(TerrainTest, DamagedGridDataIsRefusedAtLoadFieldByField) {
  using FEdit = std::function<void(FTerrainDesc&, std::vector<FTerrainSectorDesc>&, std::vector<FTextureDesc*>&)>;
  // Textures: 0 the heights, 1 the layer's alpha, 2 the density. Sectors of
  // the 9 x 9 grid: 4 x 4 quads at (0, 0), 3 x 4 at (4, 0), 4 x 3 at (0, 4)
  // and 3 x 3 at (4, 4).
  const struct {
    const char* Name;
    FEdit Edit;
    const char* Field;
    INT Sectors;
    bool bHeights, bDensity;
    bool bTraceHits;  // a line down through the grid's middle (sector 3) hits
  } Cases[] = {
      {"HugeSector", [](auto&, auto& S, auto&) { S[0].QuadsX = S[0].QuadsY = 32768; }, "Sectors[0]", 3, true, true,
       true},
      {"WrappingSector", [](auto&, auto& S, auto&) { S[2].QuadsX = S[2].QuadsY = 65536; }, "Sectors[2]", 3, true,
       true, true},
      {"SectorPastTheGrid", [](auto&, auto& S, auto&) { S[3].OffsetX = 6; }, "Sectors[3]", 3, true, true, false},
      {"SectorBeforeTheGrid", [](auto&, auto& S, auto&) { S[1].OffsetY = -4; }, "Sectors[1]", 3, true, true, true},
      {"WideHeights", [](auto&, auto&, auto& X) { X[0]->USize = 0x40000000; }, "HeightmapTexture", 0, false, true,
       false},
      {"HeightsOffTheGrid", [](auto&, auto&, auto& X) { X[0]->USize = 8; }, "HeightmapTexture", 0, false, true, false},
      {"ShortHeights", [](auto&, auto&, auto& X) { X[0]->Mips[0].Data.resize(100); }, "HeightmapTexture", 0, false,
       true, false},
      // 2000 x 2000 points whose bitmaps would need 125,000 words.
      {"HeightsPastTheBitmaps",
       [](auto& T, auto&, auto& X) {
         *X[0] = TerrainHeightTexture(TEXF_L8, 2000, 2000, [](INT, INT) { return _WORD(32767); });
         T.HeightmapX = T.HeightmapY = 2000;
       },
       "HeightmapTexture", 0, false, true, false},
      {"WideDensity", [](auto&, auto&, auto& X) { X[2]->USize = 0x7FFFFF00; }, "DecoLayers[0].DensityTexture", 4,
       true, false, true},
      {"DensityOfAnotherSize", [](auto&, auto&, auto& X) { X[2]->VSize = 18; }, "DecoLayers[0].DensityTexture", 4,
       true, false, true},
      {"ShortDensity", [](auto&, auto&, auto& X) { X[2]->Mips[0].Data.resize(0x40 + 8); },
       "DecoLayers[0].DensityTexture", 4, true, false, true},
      // The stored coordinate systems and sector counts.
      {"NaNToHeightmap", [](auto& T, auto&, auto&) { T.ToHeightmap[3] = std::nanf(""); }, "ToHeightmap", 4, true,
       true, true},
      {"HugeToHeightmap", [](auto& T, auto&, auto&) { T.ToHeightmap[0] = 1e30f; }, "ToHeightmap", 4, true, true,
       true},
      {"InfiniteToHeightmap", [](auto& T, auto&, auto&) { T.ToHeightmap[11] = INFINITY; }, "ToHeightmap", 4, true,
       true, true},
      {"ToWorldOfAnotherScale", [](auto& T, auto&, auto&) { T.ToWorld[3] = 65.f; }, "ToWorld", 4, true, true, true},
      {"InfiniteToWorld", [](auto& T, auto&, auto&) { T.ToWorld[1] = -INFINITY; }, "ToWorld", 4, true, true, true},
      {"WrappingSectorCounts", [](auto& T, auto&, auto&) { T.SectorsX = T.SectorsY = 65536; }, "SectorsX", 4, true,
       true, true},
      {"HugeSectorCounts", [](auto& T, auto&, auto&) { T.SectorsX = 0x7FFFFFFF; }, "SectorsX", 4, true, true, true},
      {"SectorCountsOfAnotherGrid", [](auto& T, auto&, auto&) { T.SectorsY = 3; }, "SectorsX", 4, true, true, true},
      {"AMissingSector", [](auto& T, auto&, auto&) { T.Sectors.pop_back(); }, "Sectors refused", 0, true, true,
       false},
      {"ZeroScale", [](auto& T, auto&, auto&) { T.TerrainScale[0] = 0.f; }, "TerrainScale", 0, false, true, false},
      {"NaNScale", [](auto& T, auto&, auto&) { T.TerrainScale[2] = std::nanf(""); }, "TerrainScale", 0, false, true,
       false},
  };
  for (const auto& C : Cases) {
    FTerrainPackageDesc Desc;
    Desc.LayerAlphas = {[](INT, INT) { return BYTE(255); }};
    FTerrainPackageDecoLayerDesc Grass;
    Grass.Layer.bOnHiddenQuads = 1;
    Desc.DecoLayers = {Grass};
    Desc.VertexColors.assign(81, {1, 2, 3, 255});
    Desc.Edit = C.Edit;
    Warn.Lines.clear();
    ATerrainInfo* L = LoadWritten(std::string("Damaged") + C.Name, 41, Desc);
    ASSERT_NE(L, nullptr) << C.Name << Warn.All();
    ASSERT_EQ(Warn.Lines.size(), 1u) << C.Name << Warn.All();
    EXPECT_NE(Warn.Lines[0].find(C.Field), std::string::npos) << C.Name << Warn.All();
    EXPECT_NE(Warn.Lines[0].find("refused"), std::string::npos) << C.Name << Warn.All();
    INT Sectors = 0;
    for (INT i = 0; i < L->Sectors.Num(); i++) Sectors += L->Sectors(i) != nullptr;
    EXPECT_EQ(Sectors, C.Sectors) << C.Name;
    EXPECT_EQ(L->HeightmapTexture != nullptr, C.bHeights) << C.Name;
    EXPECT_EQ(L->HeightmapX, C.bHeights ? 9 : 0) << C.Name;
    ASSERT_EQ(L->DecoLayers.Num(), 1) << C.Name;
    EXPECT_NE(L->DecoLayers(0).DecoMesh, nullptr) << C.Name;
    EXPECT_EQ(L->DecoLayers(0).DensityTexture != nullptr, C.bDensity) << C.Name;
    // What is left generates: indices of grid points only, copies where a
    // density is left.
    L->XLevel = Level;
    L->CheckComputeDataOnLoad();
    L->PostLevelLoad();
    INT Copies = 0;
    for (INT i = 0; i < L->Sectors.Num(); i++) {
      const UTerrainSector* S = L->Sectors(i);
      if (!S)
        continue;
      EXPECT_EQ(S->IndexBuffer.NumIndices, 4 * S->QuadsX * S->QuadsY) << C.Name << " " << i;
      for (INT k = 0; k < S->IndexBuffer.Indices.Num(); k++) EXPECT_LT(S->IndexBuffer.Indices(k), 81) << C.Name;
      Copies += L->DecoLayerData(0).SectorInfos(i).DecoInfos.Num();
    }
    EXPECT_EQ(Copies > 0, C.Sectors > 0 && C.bDensity) << C.Name;
    // Traces walk the grid the sound transform gives: a line down through
    // the middle hits the flat grid where its sector is kept, and a box
    // there touches it.
    FCheckResult Hit(1.f);
    const UBOOL bClear =
        L->LineCheck(Hit, FVector(10.f, 20.f, -5000.f), FVector(10.f, 20.f, 5000.f), FVector(0.f, 0.f, 0.f), 0, 0);
    EXPECT_EQ(!bClear, C.bTraceHits) << C.Name;
    if (!bClear) {
      EXPECT_NEAR(Hit.Location.Z, 0.f, 1.f) << C.Name;
    }
    FCheckResult Touch(1.f);
    EXPECT_EQ(!L->PointCheck(Touch, FVector(10.f, 20.f, 10.f), FVector(16.f, 16.f, 16.f), 0), C.bHeights) << C.Name;
    EXPECT_EQ(Warn.Lines.size(), 1u) << C.Name << Warn.All();
  }
}

// A sector that another terrain's list names is refused by the terrain whose
// list it is not (the sector names its own terrain), which then neither
// generates nor traces it; its own terrain keeps it.
TEST_F(TerrainTest, ASectorOfAnotherTerrainIsRefusedByTheTerrainThatListsIt) {
  ATerrainInfo* Own = Terrain(9, 9, 4, Flat);
  ATerrainInfo* Other = Terrain(9, 9, 4, Flat, FVector(5000.f, 0.f, 0.f));
  UTerrainSector* Borrowed = Own->Sectors(3);
  Other->Sectors(3) = Borrowed;
  Warn.Lines.clear();
  Other->PostLoad();
  ASSERT_EQ(Warn.Lines.size(), 1u) << Warn.All();
  EXPECT_NE(Warn.Lines[0].find(*Other->GetPathName()), std::string::npos) << Warn.All();
  EXPECT_NE(Warn.Lines[0].find("Sectors[3]"), std::string::npos) << Warn.All();
  EXPECT_NE(Warn.Lines[0].find("belongs to another terrain"), std::string::npos) << Warn.All();
  EXPECT_EQ(Other->Sectors(3), nullptr);
  EXPECT_EQ(Own->Sectors(3), Borrowed);
  EXPECT_EQ(Borrowed->Info, Own);
  Own->DataFlags |= ATerrainInfo::DF_Pending;
  Other->CheckComputeDataOnLoad();
  Own->CheckComputeDataOnLoad();
  // Down through quad (5, 5), in sector 3 of each grid.
  auto Down = [](ATerrainInfo* T) {
    FCheckResult Hit(1.f);
    const FVector At = T->Location + FVector(64.f * 1.5f, 64.f * 1.5f, 0.f);
    const FVector Zero(0.f, 0.f, 0.f), Up(0.f, 0.f, 500.f);
    return !T->LineCheck(Hit, At - Up, At + Up, Zero, 0, 0);
  };
  EXPECT_FALSE(Down(Other));
  EXPECT_TRUE(Down(Own));
  EXPECT_EQ(Borrowed->Info, Own);
  EXPECT_EQ(Warn.Lines.size(), 1u) << Warn.All();
}

// -- Generation

TEST_F(TerrainTest, VerticesHoldGridPositionsHeightsAndColours) {
  ATerrainInfo* T = Terrain(128, 128, 16, [](INT X, INT Y) { return _WORD(X * 256 + Y); }, FVector(0, 0, 0),
                            FColor(10, 20, 30, 255));
  T->Update(0.f, 0, 0, 0, 0, 0);
  ASSERT_EQ(T->VertexStreams.Num(), 1);
  ASSERT_EQ(T->VertexStreams(0).Vertices.Num(), 16384);
  const FTerrainVertex& V = T->VertexStreams(0).Vertices(5 + 7 * 128);
  // Copied out: the packed vertex's words lie at odd addresses.
  const INT X = V.X, Y = V.Y, Z = V.Z, G = V.G;
  EXPECT_EQ(X, 5);
  EXPECT_EQ(Y, 7);
  EXPECT_EQ(Z, 5 * 256 + 7 - 32768);
  EXPECT_EQ(G, 20);
  EXPECT_EQ(T->VertexColors.Num(), 0) << "dropped once weighed";
  EXPECT_NE(T->DataFlags & ATerrainInfo::DF_Generated, 0u);
  FVertexComponent C[FVertexStream::MaxComponents];
  ASSERT_EQ(T->VertexStreams(0).GetComponents(C), 2);
  EXPECT_EQ(C[0].Type, CT_PackedTerrainPosition);
  EXPECT_EQ(C[1].Function, FVF_Diffuse);
}

TEST_F(TerrainTest, AlphaTexelsAreReadFromTiledBytes) {
  struct Case {
    DWORD Format;
    BYTE Alpha;
    INT Read;
  } Cases[] = {{GX_TF_I8, 200, 200}, {GX_TF_IA8, 77, 77}, {GX_TF_RGBA8, 33, 33}, {GX_TF_RGB5A3, 255, 255},
               {GX_TF_RGB5A3, 0x6D, 109}};
  for (const Case& C : Cases) {
    UTexture* T = Texture(TerrainAlphaTexture(C.Format, 16, 8, [&](INT X, INT Y) {
      return X == 9 && Y == 5 ? C.Alpha : BYTE(0);
    }));
    EXPECT_EQ(GetOrbTexelAlpha(T, 9.f, 5.f), C.Read) << C.Format;
    EXPECT_EQ(GetOrbTexelAlpha(T, 8.f, 5.f), C.Format == GX_TF_RGB5A3 ? 0 : 0) << C.Format;
    EXPECT_EQ(GetOrbTexelAlpha(T, 3.f, 800.f), 0) << "past the mip";
  }
  // A width that is no multiple of the blocks' (a 33-point grid's map): each
  // row of blocks spans the width rounded up, so every texel reads its own.
  for (const Case& C : Cases) {
    UTexture* T = Texture(TerrainAlphaTexture(C.Format, 33, 9, [&](INT X, INT Y) {
      return (X == 32 && Y == 5) || (X == 1 && Y == 8) ? C.Alpha : BYTE(0);
    }));
    EXPECT_EQ(GetOrbTexelAlpha(T, 32.f, 5.f), C.Read) << C.Format;
    EXPECT_EQ(GetOrbTexelAlpha(T, 1.f, 8.f), C.Read) << C.Format;
    EXPECT_EQ(GetOrbTexelAlpha(T, 0.f, 8.f), 0) << C.Format;
  }
  // RGB5A3 by its first byte: 0x70 and 0x30 are translucent, 0xF0 opaque.
  FTextureDesc Raw = TerrainAlphaTexture(GX_TF_RGB5A3, 4, 4, [](INT, INT) { return BYTE(0); });
  for (auto [First, Read] : {std::pair{0x70, 255}, std::pair{0x30, 109}, std::pair{0xF0, 255}}) {
    Raw.Mips[0].Data[0x40] = BYTE(First);
    EXPECT_EQ(GetOrbTexelAlpha(Texture(Raw), 0.f, 0.f), Read) << First;
  }
  // Not a TPL-native texture: nothing.
  EXPECT_EQ(GetOrbTexelAlpha(Texture(TerrainHeightTexture(TEXF_L8, 4, 4, Flat)), 0.f, 0.f), 0);
}

TEST_F(TerrainTest, WeightsAreRawAlphaOnGXCapsAndScaleLowerLayersOtherwise) {
  for (INT LayersPerPass : {0, 1}) {
    Device->Caps.Caps[6] = LayersPerPass;
    ATerrainInfo* T = Terrain(16, 16, 8, Flat);
    Layer(T, 0, GX_TF_I8, [](INT, INT) { return BYTE(255); });
    Layer(T, 1, GX_TF_I8, [](INT X, INT) { return BYTE(X < 8 ? 200 : 0); });
    T->Update(0.f, 0, 0, 0, 0, 0);
    ASSERT_EQ(T->WeightStreams.Num(), 2);
    EXPECT_EQ(T->WeightStreams(1).Weights(3), 200);
    EXPECT_EQ(T->WeightStreams(0).Weights(3), LayersPerPass ? 255 * 55 / 255 : 255);
    EXPECT_EQ(T->WeightStreams(0).Weights(12), 255);
  }
  // A map that is not native contributes nothing.
  ATerrainInfo* T = Terrain(16, 16, 8, Flat);
  Layer(T, 0, GX_TF_I8, [](INT, INT) { return BYTE(255); });
  Layer(T, 1, GX_TF_I8, [](INT, INT) { return BYTE(255); });
  T->Layers[1].AlphaMap = Texture(TerrainHeightTexture(TEXF_L8, 16, 16, [](INT, INT) { return _WORD(0xFFFF); }));
  T->Update(0.f, 0, 0, 0, 0, 0);
  EXPECT_EQ(T->WeightStreams(1).Weights(0), 0);
}

TEST_F(TerrainTest, TheDominantMaterialIsTheLayerWeighingMostOverAQuad) {
  ATerrainInfo* T = Terrain(16, 16, 8, Flat);
  Layer(T, 0, GX_TF_I8, [](INT, INT) { return BYTE(255); });
  Layer(T, 1, GX_TF_I8, [](INT X, INT) { return BYTE(X < 4 ? 255 : 0); });
  EXPECT_EQ(T->GetQuadDomMaterialBitmap(1, 1), nullptr);
  T->PostLevelLoad();
  EXPECT_EQ(T->GetQuadDomMaterialBitmap(1, 1), T->Layers[1].Texture);
  EXPECT_EQ(T->GetQuadDomMaterialBitmap(8, 1), T->Layers[0].Texture);
  EXPECT_EQ(T->GetQuadDomMaterialBitmap(15, 1), nullptr) << "the last column";
}

TEST_F(TerrainTest, SectorsPassOnlyTheLayersTheyShow) {
  // Layer 1 covers nothing of sector 0; layer 2 covers all of sector 1.
  Device->Caps.Caps[6] = 1;
  ATerrainInfo* T = Terrain(16, 8, 8, Flat);
  ASSERT_EQ(T->Sectors.Num(), 2);
  Layer(T, 0, GX_TF_I8, [](INT, INT) { return BYTE(255); });
  Layer(T, 1, GX_TF_I8, [](INT X, INT) { return BYTE(X < 8 ? 0 : 100); });
  Layer(T, 2, GX_TF_I8, [](INT X, INT) { return BYTE(X < 8 ? 50 : 255); });
  T->Update(0.f, 0, 0, 0, 0, 0);
  auto Layers = [&](INT Sector) {
    std::vector<INT> Out;
    for (INT p = 0; p < T->Sectors(Sector)->RenderPasses.Num(); p++) {
      const FTerrainRenderCombination& C = T->RenderCombinations(T->Sectors(Sector)->RenderPasses(p).RenderCombinationNum);
      for (INT i = 0; i < C.Layers.Num(); i++) Out.push_back(C.Layers(i));
    }
    return Out;
  };
  EXPECT_EQ(Layers(0), (std::vector<INT>{0, 2}));
  EXPECT_EQ(Layers(1), (std::vector<INT>{2}));
  EXPECT_EQ(T->Sectors(0)->RenderPasses.Num(), 2) << "one layer a pass";
}

TEST_F(TerrainTest, QuadsIndexTheirCornersAndHolesAreLeftOut) {
  ATerrainInfo* T = Terrain(16, 8, 8, Flat);
  for (INT y = 0; y < 8; y++)
    for (INT x = 8; x < 16; x++) T->SetQuadVisibilityBitmap(x, y, 0);
  T->SetEdgeTurnBitmap(1, 0, 1);
  T->Update(0.f, 0, 0, 0, 0, 0);
  const FTerrainSectorIndexBuffer& B = T->Sectors(0)->IndexBuffer;
  EXPECT_EQ(B.NumQuads, 8 * 7);
  EXPECT_EQ(B.NumIndices, 4 * 8 * 7);
  EXPECT_EQ(B.Indices(0), 0);   // a
  EXPECT_EQ(B.Indices(1), 16);  // d-1
  EXPECT_EQ(B.Indices(2), 17);  // d
  EXPECT_EQ(B.Indices(3), 1);   // a+1
  EXPECT_EQ(B.Indices(4), 17);  // turned: d-1 first
  EXPECT_EQ(B.Indices(7), 1);
  EXPECT_EQ(B.MinIndex, 0);
  EXPECT_EQ(B.MaxIndex, 7 * 16 + 8);
  EXPECT_EQ(T->Sectors(1)->IndexBuffer.NumIndices, 0) << "all holes";
  EXPECT_NEAR(T->Sectors(0)->BoundingBox.Max.X - T->Sectors(0)->BoundingBox.Min.X, 8 * 64.f, 1e-3f);
}

// Generation against plain point-by-point readings on a grid whose width is
// no multiple of the alpha blocks' (row tails), at an odd place and scale:
// the same heights, weights, bounds and indices, bit for bit.
TEST_F(TerrainTest, GenerationMatchesPointByPointReadings) {
  constexpr INT W = 37, H = 29, LAYERS = 4;
  Device->Caps.Caps[6] = 1;  // lower layers scaled
  ATerrainInfo* T = Terrain(W, H, 8, [](INT X, INT Y) { return _WORD(20000 + (X * 977 + Y * 1553) % 25000); },
                            FVector(-1234.5f, 777.25f, 33.f));
  T->TerrainScale = FVector(63.7f, 41.3f, 0.77f);
  T->CalcCoords();
  auto Alpha = [](INT k, INT X, INT Y) { return k == 0 ? BYTE(255) : BYTE((X * (31 + 20 * k) + Y * 7 * k) & 0xFF); };
  for (INT k = 0; k < LAYERS; k++) Layer(T, k, GX_TF_I8, [&, k](INT X, INT Y) { return Alpha(k, X, Y); });
  for (INT i = 0; i < 40; i++) {
    T->SetQuadVisibilityBitmap((i * 7) % (W - 1), (i * 5) % (H - 1), 0);
    T->SetEdgeTurnBitmap((i * 11) % (W - 1), (i * 3) % (H - 1), 1);
  }
  T->Update(0.f, 0, 0, 0, 0, 0);

  ASSERT_EQ(T->WeightStreams.Num(), LAYERS);
  for (INT Y = 0; Y < H; Y++)
    for (INT X = 0; X < W; X++) {
      const INT i = X + Y * W;
      const FTerrainVertex& V = T->VertexStreams(0).Vertices(i);
      ASSERT_EQ((INT)V.Z, T->GetHeightmap(X, Y) - 32768) << X << "," << Y;
      INT Want[LAYERS] = {255};
      for (INT k = 1; k < LAYERS; k++) {
        const INT a = Alpha(k, X, Y);
        Want[k] = a;
        for (INT j = 0; j < k; j++) Want[j] = Want[j] * (255 - a) / 255;
      }
      for (INT k = 0; k < LAYERS; k++) ASSERT_EQ(T->WeightStreams(k).Weights(i), Want[k]) << X << "," << Y << " " << k;
    }

  for (INT s = 0; s < T->Sectors.Num(); s++) {
    const UTerrainSector* S = T->Sectors(s);
    FBox Box(0);
    for (INT y = 0; y <= S->QuadsY; y++)
      for (INT x = 0; x <= S->QuadsX; x++) Box += T->GridPoint(x + S->OffsetX, y + S->OffsetY);
    EXPECT_EQ(S->BoundingBox.Min, Box.Min) << s;
    EXPECT_EQ(S->BoundingBox.Max, Box.Max) << s;
    std::vector<INT> Want;
    for (INT y = S->OffsetY; y < S->OffsetY + S->QuadsY; y++)
      for (INT x = S->OffsetX; x < S->OffsetX + S->QuadsX; x++) {
        if (!T->GetQuadVisibilityBitmap(x, y))
          continue;
        const INT a = x + y * W, d1 = a + W;
        if (T->GetEdgeTurnBitmap(x, y))
          Want.insert(Want.end(), {d1, d1 + 1, a + 1, a});
        else
          Want.insert(Want.end(), {a, d1, d1 + 1, a + 1});
      }
    const FTerrainSectorIndexBuffer& B = S->IndexBuffer;
    ASSERT_EQ(B.NumIndices, (INT)Want.size()) << s;
    EXPECT_EQ(B.NumQuads * 4, B.NumIndices) << s;
    for (INT i = 0; i < B.NumIndices; i++) ASSERT_EQ((INT)B.Indices(i), Want[size_t(i)]) << s << " " << i;
    if (!Want.empty()) {
      EXPECT_EQ(B.MinIndex, *std::min_element(Want.begin(), Want.end())) << s;
      EXPECT_EQ(B.MaxIndex, *std::max_element(Want.begin(), Want.end())) << s;
    }
  }
}

// An edit that gives the terrain a larger height texture with as many
// sectors leaves the vertices of the last grid (its colours are gone): no
// weight and no quad index reaches past them.
TEST_F(TerrainTest, AnEditToALargerGridOfAsManySectorsWritesNoWeightOrIndexPastTheVertices) {
  ATerrainInfo* T = Terrain(9, 9, 4, Flat);
  Layer(T, 0, GX_TF_I8, [](INT, INT) { return BYTE(255); });
  Layer(T, 1, GX_TF_I8, [](INT X, INT) { return BYTE(X * 20); });
  T->Update(0.f, 0, 0, 0, 0, 0);
  ASSERT_EQ(T->VertexStreams(0).Vertices.Num(), 81);
  ASSERT_EQ(T->WeightStreams.Num(), 2);
  T->HeightmapTexture = Texture(TerrainHeightTexture(TEXF_G16, 11, 11, Flat));
  T->PostEditChange();
  ASSERT_EQ(T->HeightmapX, 11);
  ASSERT_EQ(T->Sectors.Num(), 4);
  const INT Vertices = T->VertexStreams.Num() ? T->VertexStreams(0).Vertices.Num() : 0;
  for (INT k = 0; k < T->WeightStreams.Num(); k++) EXPECT_EQ(T->WeightStreams(k).Weights.Num(), Vertices) << k;
  for (INT i = 0; i < T->Sectors.Num(); i++) {
    const FTerrainSectorIndexBuffer& B = T->Sectors(i)->IndexBuffer;
    for (INT k = 0; k < B.Indices.Num(); k++) EXPECT_LT(B.Indices(k), Vertices) << i;
    EXPECT_LE(B.MaxIndex, Max(Vertices - 1, 0)) << i;
  }
}

TEST_F(TerrainTest, AGridOfMorePointsThanTheArraysHoldKeepsItsSectorsAndWarnsOnce) {
  ATerrainInfo* T = Terrain(300, 300, 64, Flat);
  EXPECT_EQ(T->Sectors.Num(), 16);
  T->DataFlags |= ATerrainInfo::DF_Pending;
  T->CheckComputeDataOnLoad();
  T->Update(0.f, 0, 0, 0, 0, 0);
  EXPECT_EQ(T->VertexStreams.Num(), 0);
  EXPECT_EQ(T->WeightStreams.Num(), 0);
  EXPECT_GT(T->Sectors(0)->BoundingBox.Max.X, T->Sectors(0)->BoundingBox.Min.X);
  INT Warnings = 0;
  for (const std::string& Line : Warn.Lines) Warnings += Line.find(T->GetName()) != std::string::npos;
  EXPECT_EQ(Warnings, 1) << Warn.All();
}

// -- Traces

// A 9 x 9 terrain at the origin, one sector, 64 units a step and a quarter
// unit a height step; point (2, 1) lies 100 units above the rest.
class TerrainTraceTest : public TerrainTest {
public:
  ATerrainInfo* T = nullptr;
  void SetUp() override {
    TerrainTest::SetUp();
    T = Terrain(9, 9, 8, [](INT X, INT Y) { return _WORD(X == 2 && Y == 1 ? 32767 + 400 : 32767); });
    T->DataFlags |= ATerrainInfo::DF_Pending;  // as a load leaves it: generated on the first trace
  }
  // World point of grid position (GX, GY) at height Z.
  FVector At(FLOAT GX, FLOAT GY, FLOAT Z) const { return FVector((GX - 4.f) * 64.f, (GY - 4.f) * 64.f, Z); }
  UBOOL Trace(FCheckResult& Hit, const FVector& Start, const FVector& End, DWORD Flags = 0) {
    Hit = FCheckResult(1.f);
    return T->LineCheck(Hit, End, Start, FVector(0, 0, 0), Flags, 0);
  }
};

TEST_F(TerrainTraceTest, VerticalLinesHitPlainQuadsOnTheADSplitAndTurnedOnesOnTheOther) {
  FCheckResult Hit;
  ASSERT_EQ(Trace(Hit, At(1.75f, 1.25f, 1000.f), At(1.75f, 1.25f, -1000.f)), 0);
  EXPECT_NEAR(Hit.Location.Z, 50.f + 0.5f, 1e-2f) << "half way up a+1 on (a, a+1, d), pulled back 0.5";
  EXPECT_EQ(Hit.Actor, T);
  T->SetEdgeTurnBitmap(1, 1, 1);
  ASSERT_EQ(Trace(Hit, At(1.75f, 1.25f, 1000.f), At(1.75f, 1.25f, -1000.f)), 0);
  EXPECT_NEAR(Hit.Location.Z, 75.f + 0.5f, 1e-2f) << "three quarters up a+1 on (a, a+1, d-1)";
  ASSERT_EQ(Trace(Hit, At(0.5f, 0.5f, 1000.f), At(0.5f, 0.5f, -1000.f)), 0);
  EXPECT_NEAR(Hit.Normal.Z, 1.f, 1e-4f) << "up";
}

TEST_F(TerrainTraceTest, FacesAreHitFromTheFrontOnly) {
  struct Case {
    const char* What;
    UBOOL bInverted;
    FLOAT From, To;
    UBOOL Free;
  } Cases[] = {{"from above", 0, 100.f, -100.f, 0},
               {"from below", 0, -100.f, 100.f, 1},
               {"inverted, from below", 1, -100.f, 100.f, 0},
               {"inverted, from above", 1, 100.f, -100.f, 1}};
  for (const Case& C : Cases) {
    T->TerrainFlags = C.bInverted ? ATerrainInfo::bInverted : 0;
    FCheckResult Hit;
    EXPECT_EQ(Trace(Hit, At(0.5f, 2.5f, C.From), At(0.5f, 2.5f, C.To)), C.Free) << C.What;
    if (!C.Free) {
      EXPECT_NEAR(Hit.Normal.Z, C.bInverted ? -1.f : 1.f, 1e-4f) << C.What;
    }
  }
}

TEST_F(TerrainTraceTest, TimesArePulledBackHalfAUnitAndNeverBeforeTheStart) {
  FCheckResult Hit;
  ASSERT_EQ(Trace(Hit, At(0.5f, 0.5f, 100.f), At(0.5f, 0.5f, -100.f)), 0);
  EXPECT_NEAR(Hit.Time, 0.5f - 0.5f / 200.f, 1e-5f);
  EXPECT_NEAR(Hit.Location.Z, 0.5f, 1e-3f);
  ASSERT_EQ(Trace(Hit, At(0.5f, 0.5f, 0.f), At(0.5f, 0.5f, -100.f)), 0);
  EXPECT_EQ(Hit.Time, 0.f);
  // Entirely beside the grid: nothing.
  EXPECT_EQ(Trace(Hit, At(-0.5f, 0.5f, 100.f), At(-3.f, 0.5f, -100.f)), 1);
  EXPECT_EQ(Trace(Hit, At(0.5f, 8.5f, 100.f), At(0.5f, 10.f, -100.f)), 1);
}

TEST_F(TerrainTraceTest, ASlantedLineWalksTheQuadsUnderItAndFindsTheNearestHit) {
  // Across the grid, passing over the raised point, down to the ground half
  // way (grid x 3.5).
  FCheckResult Hit;
  ASSERT_EQ(Trace(Hit, At(0.2f, 1.25f, 300.f), At(6.8f, 1.25f, -300.f)), 0);
  EXPECT_NEAR(Hit.Location.X, At(3.5f, 0.f, 0.f).X, 0.5f);
  EXPECT_NEAR(Hit.Location.Z, 0.f, 0.5f);
  // Back the other way, low: the raised point's slope is met first.
  ASSERT_EQ(Trace(Hit, At(3.f, 1.1f, 40.f), At(0.5f, 1.1f, 40.f)), 0);
  EXPECT_GT(Hit.Location.X, At(2.f, 0.f, 0.f).X) << "on the slope beyond the peak";
  // A swept box hits earlier than the line, by its half height.
  FCheckResult Box(1.f);
  ASSERT_EQ(T->LineCheck(Box, At(0.5f, 2.5f, -100.f), At(0.5f, 2.5f, 100.f), FVector(4, 4, 10), 0, 0), 0);
  EXPECT_NEAR(Box.Location.Z, 10.5f, 1e-3f);
}

// Lines that cross several sectors find what testing every quad finds: the
// walk over the columns (or rows) under the line and the rejection of the
// sectors whose boxes the line misses lose no hit, and keep the nearest.
TEST_F(TerrainTest, TracesAcrossSectorsFindTheNearestHitOfAllQuads) {
  // 16 x 16 points in sectors of 4 (16 sectors, those of the last row and
  // column 3 quads deep: every quad in one), rolling hills, two holes.
  ATerrainInfo* T = Terrain(16, 16, 4, [](INT X, INT Y) {
    return _WORD(32767 + (INT)(600.f * std::sin(X * 0.7f) * std::cos(Y * 0.5f)));
  });
  T->SetQuadVisibilityBitmap(6, 9, 0);
  T->SetQuadVisibilityBitmap(10, 3, 0);
  T->SetEdgeTurnBitmap(7, 7, 1);
  T->DataFlags |= ATerrainInfo::DF_Pending;
  T->CheckComputeDataOnLoad();
  ASSERT_EQ(T->Sectors.Num(), 16);
  appRandInit(7);
  INT Hits = 0, Crossing = 0;
  for (INT n = 0; n < 400; n++) {
    // From above the grid to below it, the ends anywhere over it (or past its sides).
    auto Coordinate = [] { return (appFrand() * 20.f - 10.f) * 64.f; };
    const FVector Start(Coordinate(), Coordinate(), 600.f + appFrand() * 400.f);
    const FVector End(Coordinate(), Coordinate(), -600.f - appFrand() * 400.f);
    FCheckResult Walked(1.f);
    const UBOOL bWalked = !T->LineCheck(Walked, End, Start, FVector(0.f, 0.f, 0.f), 0, 0);
    FCheckResult Every(1.f);
    UBOOL bEvery = 0;
    for (INT Y = 0; Y < 15; Y++)
      for (INT X = 0; X < 15; X++)
        bEvery |= T->LineCheckWithQuad(X, Y, Every, End, Start, FVector(0.f, 0.f, 0.f), 0, 0);
    ASSERT_EQ(bWalked, bEvery) << n << ": (" << Start.X << ", " << Start.Y << ", " << Start.Z << ") to (" << End.X
                               << ", " << End.Y << ", " << End.Z << ")";
    if (!bWalked)
      continue;
    Hits++;
    EXPECT_NEAR((Walked.Location - Every.Location).Size(), 0.f, 0.01f) << n;
    EXPECT_FLOAT_EQ(Walked.Time, Every.Time) << n;
    EXPECT_EQ(Walked.Actor, T);
    const FVector GS = Start.TransformPointBy(T->ToHeightmap), GH = Walked.Location.TransformPointBy(T->ToHeightmap);
    Crossing += (INT)GS.X / 4 != (INT)GH.X / 4 || (INT)GS.Y / 4 != (INT)GH.Y / 4;
  }
  EXPECT_GT(Hits, 100);
  EXPECT_GT(Crossing, 50) << "lines that start over one sector and hit in another";
}

TEST_F(TerrainTraceTest, HoleQuadsNeverHit) {
  T->SetQuadVisibilityBitmap(0, 2, 0);
  FCheckResult Hit;
  EXPECT_EQ(Trace(Hit, At(0.5f, 2.5f, 100.f), At(0.5f, 2.5f, -100.f)), 1);
  EXPECT_EQ(Trace(Hit, At(1.5f, 2.5f, 100.f), At(1.5f, 2.5f, -100.f)), 0);
}

TEST_F(TerrainTraceTest, TheDominantMaterialComesAfterPostLevelLoad) {
  Layer(T, 0, GX_TF_I8, [](INT, INT) { return BYTE(255); });
  FCheckResult Hit;
  ASSERT_EQ(Trace(Hit, At(0.5f, 0.5f, 100.f), At(0.5f, 0.5f, -100.f), 0x1000), 0);
  EXPECT_EQ(Hit.Material, nullptr);
  T->PostLevelLoad();
  ASSERT_EQ(Trace(Hit, At(0.5f, 0.5f, 100.f), At(0.5f, 0.5f, -100.f), 0x1000), 0);
  EXPECT_EQ(Hit.Material, T->Layers[0].Texture);
  ASSERT_EQ(Trace(Hit, At(0.5f, 0.5f, 100.f), At(0.5f, 0.5f, -100.f), 0), 0);
  EXPECT_EQ(Hit.Material, nullptr) << "not asked for";
}

TEST_F(TerrainTraceTest, APointCheckReportsTheSurfaceLiftedByTheExtent) {
  FCheckResult Hit(1.f);
  ASSERT_EQ(T->PointCheck(Hit, At(0.5f, 2.5f, 20.f), FVector(10, 10, 50), 0), 0);
  EXPECT_NEAR(Hit.Location.Z, 50.5f, 1e-3f) << "50 above the surface point hit (pulled back half a unit)";
  FCheckResult Far(1.f);
  EXPECT_EQ(T->PointCheck(Far, At(0.5f, 2.5f, 80.f), FVector(10, 10, 50), 0), 1);
}

TEST_F(TerrainTraceTest, HitColourIsTheMeanOfTheQuadsCorners) {
  // Quad (0, 2): a = 18, a+1 = 19, d-1 = 27, d = 28.
  T->VertexColors(27) = FColor(255, 255, 255, 255);
  T->VertexColors(28) = FColor(255, 255, 1, 255);
  T->VertexColors(18) = T->VertexColors(19) = FColor(0, 0, 0, 255);
  FCheckResult Hit;
  ASSERT_EQ(Trace(Hit, At(0.5f, 2.5f, 100.f), At(0.5f, 2.5f, -100.f), 0x40000), 0);
  EXPECT_EQ(Hit.HitColor, FColor(127, 127, 64, 255));
  EXPECT_EQ(Hit.ResultFlags & 1, 1u);
}

// -- Decoration placement

class TerrainDecorationTest : public TerrainTest {
public:
  // A decoration layer over T: density Density everywhere, range (1, 1),
  // Tries attempts a quad, seed Seed.
  FDecorationLayer& DecoLayer(ATerrainInfo* T, BYTE Density, INT Tries, INT Seed) {
    FDecorationLayer& L = T->DecoLayers(T->DecoLayers.AddZeroed());
    L.DecoMesh = (UStaticMesh*)Make(UStaticMesh::StaticClass());
    L.DensityTexture = Texture(TerrainAlphaTexture(GX_TF_I8, T->HeightmapX, T->HeightmapY,
                                                   [=](INT, INT) { return Density; }));
    L.DensityRange = FRange(1.f, 1.f);
    L.TriesPerQuad = Tries;
    L.RandomSeed = Seed;
    L.bOnHiddenQuads = 1;
    return L;
  }
  static const TArray<FDecoInfo, INT, 2147483616>& Copies(ATerrainInfo* T, INT Layer, INT Sector) {
    return T->DecoLayerData(Layer).SectorInfos(Sector).DecoInfos;
  }
  // The copy's scale and where its mesh Z axis points.
  static FLOAT ScaleOf(const FDecoInfo& D) {
    return FVector(D.Matrix[0][2], D.Matrix[1][2], D.Matrix[2][2]).Size();
  }
  static FVector UpOf(const FDecoInfo& D) {
    return FVector(D.Matrix[0][2], D.Matrix[1][2], D.Matrix[2][2]) / ScaleOf(D);
  }
  // Copies B are copies A moved Step along X, in the same order.
  static void ExpectShifted(const TArray<FDecoInfo, INT, 2147483616>& A, const TArray<FDecoInfo, INT, 2147483616>& B,
                            FLOAT Step) {
    ASSERT_EQ(B.Num(), A.Num());
    for (INT i = 0; i < A.Num(); i++) {
      EXPECT_NEAR(A(i).Matrix[0][3] - B(i).Matrix[0][3], Step, 1e-2f) << i;
      EXPECT_NEAR(A(i).Matrix[1][3], B(i).Matrix[1][3], 1e-2f) << i;
      EXPECT_EQ(A(i).Matrix[0][0], B(i).Matrix[0][0]) << i;
    }
  }
};

TEST_F(TerrainDecorationTest, APlacementRepeatsAndASectorDrawsFromTheSeedPlusItsIndex) {
  // Sectors 0 and 1 both of 4 x 4 quads.
  ATerrainInfo* T = Terrain(17, 17, 4, Flat);
  DecoLayer(T, 128, 2, 40);
  T->UpdateDecorations(1);
  const TArray<FDecoInfo, INT, 2147483616> First = Copies(T, 0, 1);
  ASSERT_GT(First.Num(), 0);
  T->UpdateDecorations(1);
  ASSERT_EQ(Copies(T, 0, 1).Num(), First.Num());
  EXPECT_EQ(appMemcmp(Copies(T, 0, 1).GetData(), First.GetData(), First.Num() * sizeof(FDecoInfo)), 0);
  // Sector 0 with seed 41 places as sector 1 with seed 40, one sector over.
  T->DecoLayers(0).RandomSeed = 41;
  T->UpdateDecorations(0);
  ExpectShifted(First, Copies(T, 0, 0), (T->Sectors(1)->OffsetX - T->Sectors(0)->OffsetX) * T->TerrainScale.X);
}

// A seed near the int range's end plus the sector index wraps as unsigned
// numbers do: sector 2 of seed 0x7ffffffe places as sector 0 of seed
// 0x80000000 (the same bits), two sectors over.
TEST_F(TerrainDecorationTest, ASeedPlusTheSectorIndexWrapsPastTheIntRange) {
  ATerrainInfo* T = Terrain(17, 17, 4, Flat);
  DecoLayer(T, 128, 2, 0x7FFFFFFE);
  T->UpdateDecorations(2);
  const TArray<FDecoInfo, INT, 2147483616> Second = Copies(T, 0, 2);
  ASSERT_GT(Second.Num(), 0);
  T->DecoLayers(0).RandomSeed = INT_MIN;
  T->UpdateDecorations(0);
  ExpectShifted(Second, Copies(T, 0, 0), (T->Sectors(2)->OffsetX - T->Sectors(0)->OffsetX) * T->TerrainScale.X);
}

TEST_F(TerrainDecorationTest, DensityZeroPlacesNoneAndFullDensityEveryAttempt) {
  ATerrainInfo* T = Terrain(9, 9, 4, Flat);
  DecoLayer(T, 0, 3, 7);
  DecoLayer(T, 255, 3, 7);
  T->UpdateDecorations(0);
  const UTerrainSector* S = T->Sectors(0);
  EXPECT_EQ(Copies(T, 0, 0).Num(), 0);
  EXPECT_EQ(Copies(T, 1, 0).Num(), S->QuadsX * S->QuadsY * 3);
  // Every placement sets the fade distances, whatever was stored.
  EXPECT_EQ(T->DecoLayers(0).FadeStartDistance, 4000.f);
  EXPECT_EQ(T->DecoLayers(1).FadeEndDistance, 5000.f);
  // Without a density texture the layer's earlier copies go.
  T->DecoLayers(1).DensityTexture = nullptr;
  T->UpdateDecorations(0);
  EXPECT_EQ(Copies(T, 1, 0).Num(), 0);
}

TEST_F(TerrainDecorationTest, CopiesStandUprightOrLeanWithTheSlope) {
  // Heights rising 256 a point: 64 units up per 64 across, a 45 degree slope.
  ATerrainInfo* T = Terrain(9, 9, 8, [](INT X, INT) { return _WORD(20000 + 256 * X); });
  const FVector Step = T->GridPoint(1, 0) - T->GridPoint(0, 0);
  ASSERT_NEAR(Step.Z, Step.X, 1e-3f);
  FDecorationLayer& Upright = DecoLayer(T, 255, 1, 3);
  Upright.bFollowSlope = 0;
  FDecorationLayer& Leaning = DecoLayer(T, 255, 1, 3);
  Leaning.bFollowSlope = 1;
  T->UpdateDecorations(0);
  ASSERT_GT(Copies(T, 0, 0).Num(), 0);
  for (INT i = 0; i < Copies(T, 0, 0).Num(); i++) {
    EXPECT_NEAR(UpOf(Copies(T, 0, 0)(i)).Z, 1.f, 1e-4f) << i;
    EXPECT_NEAR(std::acos(UpOf(Copies(T, 1, 0)(i)).Z), 3.14159265f / 4.f, 1e-3f) << i;
  }
}

// A sector's attempts stay within MaxSectorDecoTries, one a quad at least:
// a large TriesPerQuad neither wraps the room reserved nor runs for ever.
TEST_F(TerrainDecorationTest, ALayersAttemptsInASectorAreBounded) {
  const struct {
    INT Points, SectorSize, Tries, Copies;
  } Cases[] = {
      {9, 4, 3, 48},                // sector 0: 4 x 4 quads
      {9, 4, 4096, 65536},          // exactly the bound
      {9, 4, 4097, 65536},          // lowered to 4096 a quad
      {9, 4, 0x10000001, 65536},    // 16 x it wraps to 16 in 32 bits
      {9, 4, 0x7FFFFFFF, 65536},
      {9, 4, -5, 0},
      {257, 256, 2, 65025},         // 255 x 255 quads: one try a quad
  };
  for (const auto& C : Cases) {
    ATerrainInfo* T = Terrain(C.Points, C.Points, C.SectorSize, Flat);
    DecoLayer(T, 255, C.Tries, 9);
    T->UpdateDecorations(0);
    EXPECT_EQ(Copies(T, 0, 0).Num(), C.Copies) << C.Tries;
  }
}

TEST_F(TerrainDecorationTest, ASizeRangeInEitherOrderScalesByOnePlusItsSpan) {
  ATerrainInfo* T = Terrain(9, 9, 8, Flat);
  // As a package stores them: the first layer's ends reversed.
  FRange& Reversed = DecoLayer(T, 255, 2, 5).SizeRange;
  Reversed.Min = 0.5f;
  Reversed.Max = 0.2f;
  FRange& Ordered = DecoLayer(T, 255, 2, 5).SizeRange;
  Ordered.Min = 0.2f;
  Ordered.Max = 0.5f;
  T->UpdateDecorations(0);
  ASSERT_GT(Copies(T, 0, 0).Num(), 0);
  for (INT i = 0; i < Copies(T, 0, 0).Num(); i++) {
    const FLOAT S = ScaleOf(Copies(T, 0, 0)(i));
    EXPECT_GE(S, 1.2f - 1e-4f) << i;
    EXPECT_LE(S, 1.5f + 1e-4f) << i;
    EXPECT_NEAR(S, ScaleOf(Copies(T, 1, 0)(i)), 1e-5f) << i;
  }
}

}  // namespace
