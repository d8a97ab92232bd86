// Grass decorations on the GX device: near copies bend through blocks of the
// device's vertex ring, fading out over the last stretch before 1200 units,
// and each bent draw records its ring block's token.
#include "GXRender/GXRenderDevice.h"

#include <vector>

#include "Core/Foundation/MallocOrb.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Engine/Actors/EngineGlobals.h"
#include "Engine/World/StaticMesh.h"
#include "Engine/World/TerrainDecorationDraw.h"
#include "Engine/World/TerrainInfo.h"
#include "Platform/GX/GX.h"
#include "Platform/GX/GXBackEnd.h"
#include "Platform/GX/GXState.h"

#include <gtest/gtest.h>

namespace {

class DecorationGrassTest : public testing::Test {
protected:
  void SetUp() override {
    GXInit(Fifo.data(), uint32_t(Fifo.size()));
    GXSetBackEnd(&Recorder);
    Device = ConstructObject<UGXRenderDevice>(UGXRenderDevice::StaticClass(), UObject::GetTransientPackage());
    ASSERT_NE(Device, nullptr);
    Device->Init();
    Device->DeferredState.Init(Device);
    MallocMEM1.Init();  // the heap the vertex ring takes its memory from
    Device->VertexRing.AllocateBuffer();

    Terrain = ConstructObject<ATerrainInfo>(ATerrainInfo::StaticClass(), UObject::GetTransientPackage());
    Terrain->AmbientColor = FPlane(0, 0, 0, 0);
    Terrain->DecoViewOrigin = FVector(0, 0, 0);
    Terrain->DecoMinDistSq = 0.f;
    Terrain->DecoMaxDistSq = 5000.f * 5000.f;
    Blade = ConstructObject<UStaticMesh>(UStaticMesh::StaticClass(), UObject::GetTransientPackage());
    // A blade of two rungs: its foot (V 1) at height 0, its tip (V 0) at 20.
    (::new (Blade->Sections) FStaticMeshSection())->IsStrip = 1;
    FStaticMeshUVStream_LUMEN& UV = *::new (Blade->UVStreams_LUMEN) FStaticMeshUVStream_LUMEN();
    for (INT i = 0; i < 4; i++) {
      Blade->VertexStream.Vertices.AddItem(FVector((i & 1) ? 10.f : 0.f, 0.f, i < 2 ? 0.f : 20.f));
      FStaticMeshUV_LUMEN C;
      C.U = SWORD(i & 1);
      C.V = SWORD(i < 2 ? 1 : 0);
      UV.Vertices.AddItem(C);
      Blade->IndexBuffer.Indices.AddItem((_WORD)i);
    }
    SetupLayerDisplayList(Layer, Blade);
    ASSERT_NE(Layer.DisplayList, nullptr);
    gpCurrDisplayList = (GDLObj*)Layer.DisplayList;
    gCurrDecoShader = 1;
    gCamDir = FVector(1, 0, 0);
    gDecoFadeOffset = 4000.f * 4000.f;
    gDecoFadeScale = 1.f / (5000.f * 5000.f - 4000.f * 4000.f);
    for (INT i = 0; i < 4; i++)
      for (INT j = 0; j < 4; j++) gViewMtx[i][j] = i == j ? 1.f : 0.f;
    // A wind of 8 along X at full sway, no blast.
    g_Wind = FPlane(1, 0, 0, 8);
    g_WindCycles = FPlane(0, 0, 0, 0);
    g_BlastFactor = FPlane(0, 0, 0, 0);
    g_BlastEpicenter[0] = g_BlastEpicenter[1] = FPlane(0, 0, 0, 0);
    SetupDecoVertexFormat(Blade);
  }
  void TearDown() override {
    gpCurrDisplayList = nullptr;
    gCurrDecoShader = 0;
    g_Wind = FPlane(0, 0, 0, 0);
    gBlendFactor = 1.f;
    Device->Exit(nullptr);
    Device->VertexRing.FreeBuffer();
    GXSetBackEnd(nullptr);
  }
  // The X of the blade's tip as drawn for one copy Distance ahead (its
  // position before the copy's matrix), or -1 when nothing is drawn.
  FLOAT TipX(FLOAT Distance) {
    FDecoSectorInfo Sector;
    FDecoInfo D = {};
    for (INT i = 0; i < 3; i++) D.Matrix[i][i] = 1.f;
    D.Matrix[0][3] = Distance;
    D.Color = FColor(127, 127, 127, 255);
    Sector.DecoInfos.AddItem(D);
    Recorder.Draws.clear();
    RenderDecorationSector(Terrain, Sector, Blade);
    if (Recorder.Draws.size() != 1 || Recorder.Draws[0].Vertices.size() != 4)
      return -1.f;
    return Recorder.Draws[0].Vertices[2].Position[0];
  }

  std::vector<uint8_t> Fifo = std::vector<uint8_t>(0x10000);
  GXRecordingBackEnd Recorder;
  UGXRenderDevice* Device = nullptr;
  ATerrainInfo* Terrain = nullptr;
  UStaticMesh* Blade = nullptr;
  FDecorationLayer Layer = {};
};

TEST_F(DecorationGrassTest, NearGrassBendsByTheWindFadingToNoneAtTwelveHundred) {
  const struct {
    FLOAT Distance, Tip;
  } Cases[] = {
      {300.f, 8.f},              // full wind
      {1183.f, 8.f},             // just before the fade
      {1190.f, 8.f * 0.5975f},   // 1 - (1,416,100 - 1,400,000) / 40,000
      {1200.f, 0.f},             // exactly 1200: not deformed
      {2000.f, 0.f},
  };
  for (const auto& C : Cases) EXPECT_NEAR(TipX(C.Distance), C.Tip, 2e-3f) << C.Distance;
}

TEST_F(DecorationGrassTest, ABentCopyDrawsFromARingBlockAndLeavesTheMeshsPositionsAfter) {
  const _WORD Before = Device->VertexRing.GetCurrentToken();
  ASSERT_NEAR(TipX(300.f), 8.f, 1e-4f);
  EXPECT_NE(Device->VertexRing.GetCurrentToken(), Before) << "a block taken for the bent copy";
  EXPECT_EQ(Device->DynamicVertexToken, Device->VertexRing.GetCurrentToken());
  EXPECT_EQ(Blade->VertexStream.Vertices(2).X, 0.f) << "the mesh itself is not bent";
  // The next plain draw reads the mesh's own positions again.
  gCurrDecoShader = 0;
  EXPECT_EQ(TipX(300.f), 0.f);
}

}  // namespace
