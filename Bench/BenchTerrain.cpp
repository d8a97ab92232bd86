// Terrain generation: one Update of a 255 x 255 terrain of four layers whose
// coverage comes from GX-tiled I8 alpha maps (vertices, weights, each
// sector's bounds, passes and quad indices, on the null device), beside a
// plain loop making the same vertex, weight and index data from untiled bytes.
#include "Bench/BenchPairs.h"
#include "Bench/BenchRootedObject.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Engine/Actors/EngineClasses.h"
#include "Engine/Game/GameEngine.h"
#include "Engine/Render/NullRenderDevice.h"
#include "Engine/Render/Texture.h"
#include "Engine/World/TerrainInfo.h"
#include "Platform/GX/GXTypes.h"
#include "Tests/Support/EngineFixtures/TplTexture.h"
#include "Tools/ScriptKit/TerrainData.h"

// A namespace of its own: the benchmarks build in unity batches.
namespace TerrainBench {

constexpr INT POINTS = 255, SECTOR = 16, LAYERS = 4;

_WORD Height(INT X, INT Y) { return _WORD(30000 + ((X * 37 + Y * 91) % 5000)); }
// Layer k's coverage: bands of its own.
BYTE Cover(INT k, INT X, INT Y) { return k == 0 ? 255 : BYTE(((X + Y * k) * (40 + k * 30)) & 0xFF); }

// Generation drops the vertex colours once weighed; each run starts with them.
void Recolour(ATerrainInfo* T) {
  T->VertexColors.Empty(POINTS * POINTS);
  for (INT i = 0; i < POINTS * POINTS; i++) T->VertexColors.AddItem(FColor(200, 190, 180, 255));
}

struct FScene {
  ATerrainInfo* Terrain = nullptr;
  FRenderCaps* Caps = nullptr;
  std::vector<BYTE> Heights;                 // G16, low byte first, untiled
  std::vector<std::vector<BYTE>> Coverage;   // untiled, one byte a point
};

UTexture* TextureOf(const FTextureDesc& Desc) {
  UTexture* T = MakeDescTexture(UObject::GetTransientPackage(), NAME_None, 0, Desc);
  T->AddToRoot();
  return T;
}

FScene& Scene() {
  static FScene S;
  if (S.Terrain)
    return S;
  RegisterEngineClasses();
  GMath.InitSinCosTable();  // the layers' texture matrices turn through the sine table
  ULevel* Level = nullptr;
  ALevelInfo* Info = MakeRootedLevel(Level);
  UGameEngine* Engine = (UGameEngine*)MakeRootedObject(UGameEngine::StaticClass());
  UNullRenderDevice* Device = (UNullRenderDevice*)MakeRootedObject(UNullRenderDevice::StaticClass());
  Device->Init();
  Engine->RenderDevice = Device;
  Level->Engine = Engine;
  S.Caps = Device->GetRenderCaps();

  ATerrainInfo* T = (ATerrainInfo*)MakeRootedObject(ATerrainInfo::StaticClass());
  T->XLevel = Level;
  T->LevelInfo = Info;
  Level->Actors.AddItem(T);
  T->SectorSize = SECTOR;
  T->TerrainScale = FVector(64.f, 64.f, 64.f);
  const FTextureDesc Heights = TerrainHeightTexture(TEXF_G16, POINTS, POINTS, Height);
  S.Heights = Heights.Mips[0].Data;
  T->HeightmapTexture = TextureOf(Heights);
  for (INT k = 0; k < LAYERS; k++) {
    auto Alpha = [k](INT X, INT Y) { return Cover(k, X, Y); };
    T->Layers[k].Texture = TextureOf(TerrainAlphaTexture(GX_TF_I8, 8, 8, Alpha));
    T->Layers[k].AlphaMap = TextureOf(TerrainAlphaTexture(GX_TF_I8, POINTS, POINTS, Alpha));
    std::vector<BYTE> Untiled(size_t(POINTS) * POINTS);
    for (INT Y = 0; Y < POINTS; Y++)
      for (INT X = 0; X < POINTS; X++) Untiled[size_t(Y) * POINTS + X] = Alpha(X, Y);
    S.Coverage.push_back(std::move(Untiled));
  }
  T->SetupSectors();
  T->CalcCoords();
  // One generation first, as the peer's arrays are made before it runs: the
  // timed one refills streams and index buffers of the right sizes.
  Recolour(T);
  T->Update(0.f, 0, 0, 0, 0, 0);
  S.Terrain = T;
  return S;
}

void Ours(benchmark::State& State) {
  FScene& S = Scene();
  for (auto _ : State) {
    State.PauseTiming();
    Recolour(S.Terrain);
    State.ResumeTiming();
    S.Terrain->Update(0.f, 0, 0, 0, 0, 0);
  }
  INT Quads = 0;
  for (INT i = 0; i < S.Terrain->Sectors.Num(); i++) Quads += S.Terrain->Sectors(i)->IndexBuffer.NumQuads;
  State.counters["quads"] = Quads;
}

// The same data by plain loops: vertices from the untiled heights, weights
// from the untiled coverage (lower layers scaled as the device asks), four
// indices a quad per sector.
void Peer(benchmark::State& State) {
  FScene& S = Scene();
  const bool bScaleLower = S.Caps && S.Caps->Caps[6] > 0;
  std::vector<FTerrainVertex> Vertices(size_t(POINTS) * POINTS);
  std::vector<std::vector<BYTE>> Weights(LAYERS, std::vector<BYTE>(Vertices.size()));
  std::vector<std::vector<_WORD>> Indices(size_t(S.Terrain->Sectors.Num()));
  std::vector<FColor> Colours;
  for (auto _ : State) {
    State.PauseTiming();
    Colours.assign(Vertices.size(), FColor(200, 190, 180, 255));
    State.ResumeTiming();
    for (INT Y = 0; Y < POINTS; Y++)
      for (INT X = 0; X < POINTS; X++) {
        const size_t i = size_t(Y) * POINTS + X;
        FTerrainVertex& V = Vertices[i];
        V.X = _WORD(X);
        V.Y = _WORD(Y);
        V.Z = SWORD((S.Heights[2 * i] | (S.Heights[2 * i + 1] << 8)) - 32768);
        V.R = Colours[i].R;
        V.G = Colours[i].G;
        V.B = Colours[i].B;
        Weights[0][i] = 255;
        for (INT k = 1; k < LAYERS; k++) {
          const BYTE A = S.Coverage[size_t(k)][i];
          Weights[size_t(k)][i] = A;
          if (bScaleLower)
            for (INT j = 0; j < k; j++) Weights[size_t(j)][i] = BYTE(Weights[size_t(j)][i] * (255 - A) / 255);
        }
      }
    for (INT s = 0; s < S.Terrain->Sectors.Num(); s++) {
      const UTerrainSector* Sector = S.Terrain->Sectors(s);
      std::vector<_WORD>& Out = Indices[size_t(s)];
      Out.clear();
      for (INT y = 0; y < Sector->QuadsY; y++)
        for (INT x = 0; x < Sector->QuadsX; x++) {
          const _WORD a = _WORD((y + Sector->OffsetY) * POINTS + x + Sector->OffsetX);
          Out.insert(Out.end(), {a, _WORD(a + POINTS), _WORD(a + POINTS + 1), _WORD(a + 1)});
        }
    }
    benchmark::DoNotOptimize(Vertices.data());
    benchmark::DoNotOptimize(Indices.data());
  }
}

}  // namespace TerrainBench

void RegisterTerrainBenchmarks() {
  AddBenchPair("Terrain Update (255 x 255, four tiled I8 layers)", "plain loops over untiled bytes", 1,
               TerrainBench::Ours, TerrainBench::Peer, 1.5, 300);
}
