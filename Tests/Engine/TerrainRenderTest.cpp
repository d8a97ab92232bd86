// Drawing a terrain through the recording render interface: what is pushed,
// which sectors the distance keeps, how sector passes batch, and the
// per-point distance fade.
#include <gtest/gtest.h>

#include <algorithm>

#include "Core/Object/Class.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/LevelRender.h"
#include "Engine/Render/NullRenderDevice.h"
#include "Engine/Render/SceneNode.h"
#include "Engine/Render/Texture.h"
#include "Engine/World/TerrainInfo.h"
#include "Platform/GX/GXTypes.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/RecordingRenderInterface.h"
#include "Tests/Support/Engine/ShaderTestSupport.h"
#include "Tools/ScriptKit/TerrainData.h"

namespace {

// Sees everything.
class FSeeAll : public FVisibilityInterface {
public:
  UBOOL Visible(const FBox& Box) override { return 1; }
};

class TerrainRenderTest : public FEngineLevelTest {
public:
  UNullRenderDevice* Device = nullptr;
  std::vector<UZulShader*> Shaders;
  FRecordingRenderInterface RI;
  FSeeAll SeeAll;

  void SetUp() override {
    FEngineLevelTest::SetUp();
    ForgetBuiltInShaders();
    Device = (UNullRenderDevice*)Make(UNullRenderDevice::StaticClass());
    Level->Engine->RenderDevice = Device;
    for (const TCHAR* Name : {"TER_1Layer", "TER_2Layer", "TER_3Layer", "TER_4Layer"})
      Shaders.push_back(MakeMemoryShader("Terrain", Name, 1, {4}));
  }
  void TearDown() override {
    for (UZulShader* Shader : Shaders) UnrootMemoryShader(Shader);
    ForgetBuiltInShaders();
    FEngineLevelTest::TearDown();
  }

  UTexture* Texture(const FTextureDesc& Desc) {
    UTexture* T = (UTexture*)Make(UTexture::StaticClass());
    T->Format = Desc.Format;
    T->USize = T->UClamp = Desc.USize;
    T->VSize = T->VClamp = Desc.VSize;
    for (const FTextureMipDesc& M : Desc.Mips) {
      FMipmap* Mip = ::new (T->Mips) FMipmap(M.UBits, M.VBits, (INT)M.Data.size());
      Mip->USize = M.USize;
      Mip->VSize = M.VSize;
      appMemcpy(Mip->DataArray.GetData(), M.Data.data(), M.Data.size());
    }
    return T;
  }
  // A flat terrain of Width x Height points, SectorSize quads a sector, with
  // layer k's coverage Alphas[k].
  ATerrainInfo* Terrain(INT Width, INT Height, INT SectorSize, std::vector<FTerrainAlphaFunction> Alphas) {
    ATerrainInfo* T = (ATerrainInfo*)Place(ATerrainInfo::StaticClass(), nullptr, FVector(0, 0, 0));
    T->SectorSize = SectorSize;
    T->TerrainScale = FVector(64.f, 64.f, 64.f);
    T->HeightmapTexture = Texture(TerrainHeightTexture(TEXF_G16, Width, Height, [](INT, INT) { return _WORD(32767); }));
    T->SetupSectors();
    T->CalcCoords();
    for (INT i = 0; i < Width * Height; i++) T->VertexColors.AddItem(FColor(255, 255, 255, 255));
    for (size_t k = 0; k < Alphas.size(); k++) {
      T->Layers[k].Texture = (UMaterial*)Make(UTexture::StaticClass());
      T->Layers[k].AlphaMap = Texture(TerrainAlphaTexture(GX_TF_I8, Width, Height, Alphas[k]));
    }
    T->DataFlags |= ATerrainInfo::DF_Pending;
    return T;
  }
  static BYTE Full(INT, INT) { return 255; }
  static BYTE Half(INT, INT) { return 128; }
  static BYTE None(INT, INT) { return 0; }

  void Draw(ATerrainInfo* T, const FVector& ViewOrigin) {
    FLevelSceneNode Node;
    Node.Level = Level;
    Node.ViewZone = 0;
    Node.ViewOrigin = ViewOrigin;
    T->Render(&Node, &RI, &SeeAll, nullptr, 0, nullptr, 0);
  }
  INT Count(const std::string& Prefix) const {
    return (INT)std::count_if(RI.Calls.begin(), RI.Calls.end(),
                              [&](const std::string& C) { return C.rfind(Prefix, 0) == 0; });
  }
};

TEST_F(TerrainRenderTest, ADisabledTerrainPushesNothing) {
  ATerrainInfo* T = Terrain(9, 9, 8, {Full});
  T->TerrainFlags |= ATerrainInfo::bDisabled;
  Draw(T, FVector(0, 0, 1000));
  EXPECT_TRUE(RI.Calls.empty());
  T->TerrainFlags &= ~ATerrainInfo::bDisabled;
  Draw(T, FVector(0, 0, 1000));
  EXPECT_EQ(Count("DrawIndexedPrimitive 5 49 0"), 1) << "7 x 7 quads";
  EXPECT_TRUE(RI.Balanced());
}

TEST_F(TerrainRenderTest, SectorsAreCulledPastTheDistanceLessTheirDiagonal) {
  struct Case {
    FLOAT FadeEnd, Cull, Offset;
    INT Draws;
  } Cases[] = {{20000.f, 20000.f, -1.f, 1}, {20000.f, 20000.f, 1.f, 0}, {5000.f, 15000.f, -1.f, 1},
               {5000.f, 15000.f, 1.f, 0}};
  ATerrainInfo* T = Terrain(9, 9, 8, {Full});
  T->CheckComputeDataOnLoad();
  const FBox& Box = T->Sectors(0)->BoundingBox;
  const FVector Centre = (Box.Min + Box.Max) * 0.5f;
  const FLOAT Diagonal = (Box.Max - Box.Min).Size();
  for (const Case& C : Cases) {
    Info->DistanceFadeStart = 0.f;
    Info->DistanceFadeEnd = C.FadeEnd;
    RI.Calls.clear();
    Draw(T, Centre + FVector(C.Cull + Diagonal + C.Offset, 0.f, 0.f));
    EXPECT_EQ(Count("DrawIndexedPrimitive"), C.Draws) << C.FadeEnd << " " << C.Offset;
  }
}

TEST_F(TerrainRenderTest, FiveLayersInOnePassAreNeverDrawn) {
  Device->Caps.Caps[6] = 5;
  ATerrainInfo* T = Terrain(9, 9, 8, {Full, Half, Half, Half, Half});
  Draw(T, FVector(0, 0, 1000));
  ASSERT_EQ(T->RenderCombinations.Num(), 1);
  EXPECT_EQ(T->RenderCombinations(0).Layers.Num(), 5);
  EXPECT_EQ(Count("DrawIndexedPrimitive"), 0);
  EXPECT_EQ(Count("SetMaterial"), 0);
}

TEST_F(TerrainRenderTest, FirstPassesOfOneCombinationBatchAndSecondPassesNeverJoin) {
  // Two sectors side by side. Layer 1 is absent from the first and covers
  // all of the second: passes (0), (1) and then (1).
  ATerrainInfo* T = Terrain(16, 8, 8, {Full, [](INT X, INT) { return BYTE(X < 8 ? (X < 4 ? 0 : 90) : 255); }});
  Draw(T, FVector(0, 0, 1000));
  ASSERT_EQ(T->Sectors.Num(), 2);
  EXPECT_EQ(T->Sectors(0)->RenderPasses.Num(), 2);
  EXPECT_EQ(T->Sectors(1)->RenderPasses.Num(), 1);
  EXPECT_EQ(Count("SetMaterial 3"), 3) << "the second pass of sector 0 does not join sector 1's first";
  EXPECT_EQ(Count("DrawIndexedPrimitive"), 3);

  // Layer 1 nowhere: both sectors' single passes draw in one batch.
  RI.Calls.clear();
  ATerrainInfo* Plain = Terrain(16, 8, 8, {Full, None});
  Draw(Plain, FVector(0, 0, 1000));
  EXPECT_EQ(Count("SetMaterial 3"), 1);
  EXPECT_EQ(Count("DrawIndexedPrimitive"), 2);
  EXPECT_EQ(Count("SetDisplayList"), 2);
  EXPECT_EQ(Count("SetIndexBuffer 0"), 2);
}

TEST_F(TerrainRenderTest, FadeBytesRunFromFullAtTheStartToNoneAtTheEnd) {
  const FLOAT Near = 100.f, Far = 200.f;
  struct Case {
    FLOAT DistanceSq;
    BYTE Fade;
  } Cases[] = {{Near * Near, 255}, {Far * Far, 0}, {(Near * Near + Far * Far) * 0.5f, 128}, {0.f, 255},
               {4.f * Far * Far, 0}};
  for (const Case& C : Cases) {
    FTerrainVertex V;
    BYTE Out = 7;
    GetTerDistanceFadeAlpha(V, FVector(appSqrt(C.DistanceSq), 0.f, 0.f), Near * Near, Far * Far, &Out);
    EXPECT_EQ(Out, C.Fade) << C.DistanceSq;
  }
}

TEST_F(TerrainRenderTest, EqualFadeDistancesLeaveTheStream) {
  ATerrainInfo* T = Terrain(9, 9, 8, {Full});
  T->CheckComputeDataOnLoad();
  Info->DistanceFadeStart = Info->DistanceFadeEnd = 3000.f;
  T->UpdateDistanceFadeStream(FVector(0, 0, 0), Info);
  EXPECT_EQ(T->DistanceFadeStream->Vertices.Num(), 0);
  // A range: the stream gets a byte per point (and four more), full near the
  // viewer, none past the end.
  Info->DistanceFadeStart = 64.f;
  Info->DistanceFadeEnd = 128.f;
  T->UpdateDistanceFadeStream(T->GridPoint(0, 0), Info);
  ASSERT_EQ(T->DistanceFadeStream->Vertices.Num(), 81 + 4);
  EXPECT_EQ(T->DistanceFadeStream->Vertices(0), 255);
  EXPECT_EQ(T->DistanceFadeStream->Vertices(2), 0);
  EXPECT_EQ(T->DistanceFadeStream->Vertices(80), 0);
}

}  // namespace
