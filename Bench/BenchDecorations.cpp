// Terrain decorations: one frame's RenderDecorations of a grass layer of 4,096
// copies (about 1,024 of them within the 1,200 units where grass bends) on the
// GX render device with the null back end, beside a plain loop that displaces
// the same near copies and loads every copy's matrix and colour before
// replaying the same display list, with no culling, sorting or ring
// bookkeeping. Both time a frame after a first, untimed one.
#include "Bench/BenchPairs.h"
#include "Bench/BenchRootedObject.h"

#include <cmath>
#include <vector>

#include "Core/Foundation/MallocOrb.h"
#include "Engine/Actors/EngineClasses.h"
#include "Engine/Actors/EngineGlobals.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/GameEngine.h"
#include "Engine/Render/LevelRender.h"
#include "Engine/Render/SceneNode.h"
#include "Engine/Render/Texture.h"
#include "Engine/World/StaticMesh.h"
#include "Engine/World/TerrainDecorationDraw.h"
#include "Engine/World/TerrainInfo.h"
#include "GXRender/GXRenderDevice.h"
#include "Platform/GX/GX.h"
#include "Platform/GX/GXBackEnd.h"
#include "Platform/MTX/MTX.h"
#include "Tests/Support/Engine/ShaderTestSupport.h"
#include "Tests/Support/EngineFixtures/TplTexture.h"
#include "Tools/ScriptKit/TerrainData.h"

// A namespace of its own: the benchmarks build in unity batches.
namespace DecorationBench {

constexpr INT POINTS = 65, SECTOR = 13;  // 64 x 64 quads placed (the last sector of a row is a quad short), one copy each
constexpr FLOAT SPACING = 33.f;          // a quarter disc of 1,200 holds about 1,024 of them
constexpr INT BLADE_VERTICES = 8;

class FSeeAll : public FVisibilityInterface {
public:
  UBOOL Visible(const FBox&) override { return 1; }
};

struct FScene {
  ATerrainInfo* Terrain = nullptr;
  UStaticMesh* Blade = nullptr;
  UGXRenderDevice* Device = nullptr;
  FLevelSceneNode* Node = nullptr;
  FVector View;
  INT Bending = 0;
  std::vector<uint8_t> Fifo = std::vector<uint8_t>(0x40000);
};

// A blade of four rungs as a strip, V running 0 at its tip to 1 at its foot.
UStaticMesh* MakeBlade() {
  UStaticMesh* M = (UStaticMesh*)MakeRootedObject(UStaticMesh::StaticClass());
  (::new (M->Sections) FStaticMeshSection())->IsStrip = 1;
  ::new (M->Materials) FStaticMeshMaterial();
  M->Materials(0).Material = (UMaterial*)MakeRootedObject(UTexture::StaticClass());
  FStaticMeshUVStream_LUMEN& UV = *::new (M->UVStreams_LUMEN) FStaticMeshUVStream_LUMEN();
  UV.UVScale = 1.f / 4096.f;
  for (INT i = 0; i < BLADE_VERTICES; i++) {
    const INT Rung = i / 2;
    M->VertexStream.Vertices.AddItem(FVector((i & 1) ? 4.f : -4.f, 0.f, 10.f * Rung));
    FStaticMeshUV_LUMEN C;
    C.U = SWORD((i & 1) * 4096);
    C.V = SWORD(4096 - Rung * 4096 / 3);
    UV.Vertices.AddItem(C);
    M->IndexBuffer.Indices.AddItem((_WORD)i);
  }
  M->BoundingBox = FBox(FVector(-4.f, 0.f, 0.f), FVector(4.f, 0.f, 30.f));
  return M;
}

FScene& Scene() {
  static FScene S;
  if (S.Terrain)
    return S;
  RegisterEngineClasses();
  GMath.InitSinCosTable();
  for (const TCHAR* Name : {"DEC_Basic", "DEC_Grass", "DEC_TallGrass"}) MakeMemoryShader("DecoLayers", Name, 1, {0});

  GXInit(S.Fifo.data(), uint32_t(S.Fifo.size()));
  GXSetBackEnd(nullptr);  // the null back end: the front end's work only
  S.Device = (UGXRenderDevice*)MakeRootedObject(UGXRenderDevice::StaticClass());
  S.Device->Init();
  MallocMEM1.Init();  // the heap the vertex ring takes its memory from
  S.Device->VertexRing.AllocateBuffer();
  UViewport* Viewport = (UViewport*)MakeRootedObject(UViewport::StaticClass());
  Viewport->SizeX = 640;
  Viewport->SizeY = 480;
  S.Device->Lock(Viewport, nullptr, nullptr);

  ULevel* Level = nullptr;
  ALevelInfo* Info = MakeRootedLevel(Level);
  UGameEngine* Engine = (UGameEngine*)MakeRootedObject(UGameEngine::StaticClass());
  Engine->RenderDevice = S.Device;
  Level->Engine = Engine;
  ATerrainInfo* T = (ATerrainInfo*)MakeRootedObject(ATerrainInfo::StaticClass());
  T->XLevel = Level;
  T->LevelInfo = Info;
  Level->Actors.AddItem(T);
  T->SectorSize = SECTOR;
  T->TerrainScale = FVector(SPACING, SPACING, 64.f);
  T->HeightmapTexture = MakeDescTexture(UObject::GetTransientPackage(), NAME_None, 0,
                                        TerrainHeightTexture(TEXF_G16, POINTS, POINTS, [](INT, INT) { return _WORD(32768); }));
  T->HeightmapTexture->AddToRoot();
  for (INT i = 0; i < POINTS * POINTS; i++) T->VertexColors.AddItem(FColor(120, 160, 90, 255));
  T->DecoDistanceScale = 1.f;
  T->AmbientColor = FPlane(0.3f, 0.3f, 0.3f, 1.f);
  FDecorationLayer& L = T->DecoLayers(T->DecoLayers.AddZeroed());
  L.bEnabled = 1;
  L.ShaderType = 1;
  S.Blade = MakeBlade();
  L.DecoMesh = S.Blade;
  L.DensityTexture = MakeDescTexture(UObject::GetTransientPackage(), NAME_None, 0,
                                     TerrainAlphaTexture(GX_TF_I8, POINTS, POINTS, [](INT, INT) { return BYTE(255); }));
  L.DensityTexture->AddToRoot();
  L.DensityRange.Min = L.DensityRange.Max = 1.f;
  L.TriesPerQuad = 1;
  L.bOnHiddenQuads = 1;
  L.SizeRange.Min = L.SizeRange.Max = 0.f;
  T->SetupSectors();
  T->CalcCoords();
  T->DataFlags |= ATerrainInfo::DF_Pending;
  T->CheckComputeDataOnLoad();
  S.Terrain = T;

  // The viewer at the grid's corner, looking across it; a steady wind.
  S.View = T->GridPoint(0, 0) + FVector(-1.f, -1.f, 60.f);
  S.Node = new FLevelSceneNode();
  S.Node->ViewOrigin = S.View;
  g_Wind = FPlane(0.6f, 0.8f, 0.f, 12.f);
  g_WindCycles = FPlane(0.1f, 0.f, 0.f, 0.f);
  // One untimed frame first: the first draw loads the built-in shader set
  // (some 5 ms, once per run) and records
  // the layer's list, which the peer replays.
  FSeeAll SeeAll;
  gCamDir = FVector(1.f, 1.f, 0.f).SafeNormal();
  T->RenderDecorations(S.Node, &S.Device->RenderInterface, &SeeAll);
  for (INT s = 0; s < T->DecoLayerData(0).SectorInfos.Num(); s++) {
    const auto& Copies = T->DecoLayerData(0).SectorInfos(s).DecoInfos;
    for (INT i = 0; i < Copies.Num(); i++) {
      const FDecoInfo& D = Copies(i);
      S.Bending += (FVector(D.Matrix[0][3], D.Matrix[1][3], D.Matrix[2][3]) - S.View).SizeSquared() < 1200.f * 1200.f;
    }
  }
  return S;
}

void Ours(benchmark::State& State) {
  FScene& S = Scene();
  FSeeAll SeeAll;
  for (auto _ : State) {
    // Each run is a frame: the ring starts over as the device's unlock leaves
    // it (its 16-bit tokens would otherwise wrap after some 60 frames).
    S.Device->VertexRing.Reset();
    gCamDir = FVector(1.f, 1.f, 0.f).SafeNormal();
    S.Terrain->RenderDecorations(S.Node, &S.Device->RenderInterface, &SeeAll);
  }
  INT Copies = 0;
  for (INT s = 0; s < S.Terrain->DecoLayerData(0).SectorInfos.Num(); s++)
    Copies += S.Terrain->DecoLayerData(0).SectorInfos(s).DecoInfos.Num();
  State.counters["copies"] = Copies;
  State.counters["bending"] = S.Bending;
}

// Every copy in sector order: the near ones displaced by the same wind into a
// buffer of their own, then each one's matrix and colour loaded and the list
// replayed.
void Peer(benchmark::State& State) {
  FScene& S = Scene();
  const GDLObj* List = (const GDLObj*)S.Terrain->DecoLayers(0).DisplayList;
  if (!List) {
    State.SkipWithError("no display list: run ours first");
    return;
  }
  SetupDecoVertexFormat(S.Blade);
  std::vector<FLOAT> Bent(size_t(BLADE_VERTICES) * 3);
  const TArray<FVector>& Positions = S.Blade->VertexStream.Vertices;
  const FStaticMeshUVStream_LUMEN& UV = S.Blade->UVStreams_LUMEN(0);
  for (auto _ : State) {
    for (INT s = 0; s < S.Terrain->DecoLayerData(0).SectorInfos.Num(); s++) {
      const auto& Copies = S.Terrain->DecoLayerData(0).SectorInfos(s).DecoInfos;
      for (INT c = 0; c < Copies.Num(); c++) {
        const FDecoInfo& D = Copies(c);
        const FVector P(D.Matrix[0][3], D.Matrix[1][3], D.Matrix[2][3]);
        if ((P - S.View).SizeSquared() < 1200.f * 1200.f) {
          const FLOAT Sway = 0.5f + 0.5f * std::cos(2.f * 3.14159265f * g_WindCycles.X);
          for (INT i = 0; i < BLADE_VERTICES; i++) {
            const FLOAT W = 1.f - UV.DecodeV(i);
            Bent[size_t(i) * 3 + 0] = Positions(i).X + g_Wind.X * g_Wind.W * Sway * W;
            Bent[size_t(i) * 3 + 1] = Positions(i).Y + g_Wind.Y * g_Wind.W * Sway * W;
            Bent[size_t(i) * 3 + 2] = Positions(i).Z;
          }
          GXSetArray(GX_VA_POS, Bent.data(), 12);
        }
        FLOAT Matrix[3][4];
        PSMTXConcat(gViewMtx, D.Matrix, Matrix);
        GXSetTevColor(GX_TEVREG0, GXColor{D.Color.R, D.Color.G, D.Color.B, 255});
        GXLoadPosMtxImm(Matrix, GX_PNMTX2);
        GXSetCurrentMtx(GX_PNMTX2);
        GXCallDisplayList(List->start, List->length);
        GXSetArray(GX_VA_POS, Positions.GetData(), 12);
      }
    }
  }
}

}  // namespace DecorationBench

void RegisterDecorationBenchmarks() {
  AddBenchPair("RenderDecorations (4,096 grass copies, GX device, null back end)",
               "plain loop: near copies displaced, every matrix and colour loaded", 1, DecorationBench::Ours,
               DecorationBench::Peer, 1.5, 1);
}
