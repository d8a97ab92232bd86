// The BSP model's loader: a map of one 16,384-node model loaded through the
// package loader and the model's own serialisation (every record read by field,
// every index checked), beside a plain parse and copy of the same bytes.
//
// The model is one room whose walls are cut into triangles: a node's polygon
// takes a run of vertex links, and the links of 16,384 four-sided polygons
// (65,536) would pass the 65,504 elements an array holds; three-sided ones take
// 49,152.
#include "Bench/BenchPairs.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/FileLoad.h"
#include "Core/Foundation/FileManager.h"
#include "Core/Foundation/MathTypes.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Foundation/RunState.h"
#include "Core/Object/Linker.h"
#include "Core/Object/Object.h"
#include "Core/Object/Package.h"
#include "Engine/Render/Model.h"
#include "Tests/Support/EngineFixtures/EngineStart.h"
#include "Tests/Support/EngineFixtures/ModelBuilder.h"
#include "Tests/Support/EngineFixtures/ModelData.h"
#include "Tests/Support/MemoryFileManager.h"

namespace {

constexpr INT MODEL_NODES = 16384;
constexpr FLOAT PIECE = 64.f;
const char* const MODEL_FILE = "../Maps/BenchModel.zulmap";

struct FModelSet {
  FTestMemoryFileManager Disc;
  TArray<FString> Paths;
  std::string Bytes;
  INT DataOffset = 0, DataSize = 0;  // the model export's data in the file
};

// The disc: Core.u and Engine.u composed from the tables, and the map.
FModelSet* MakeModelSet() {
  FModelSet* Set = new FModelSet;
  FFileManager* const SavedFiles = GFileManager;
  GFileManager = &Set->Disc;
  Set->Paths.AddItem(FString("../System/*.u"));
  Set->Paths.AddItem(FString("../Maps/*.zulmap"));
  GPackageSearch.Paths = &Set->Paths;
  const UBOOL SavedScriptable = GIsScriptable;
  GIsScriptable = 1;
  FString Error;
  if (!StartEngineClasses(&Error)) {
    fprintf(stderr, "BenchModel: %s\n", *Error);
    exit(1);
  }

  // A room of 32 x 32 x 48 pieces: 8,192 pieces, two triangles each, and no
  // piece cut by another wall's plane.
  UModel* Model = (UModel*)UObject::StaticConstructObject(UModel::StaticClass(), UObject::GetTransientPackage(),
                                                          NAME_None, 0, nullptr, GError, nullptr);
  FModelBuilder Builder;
  Builder.MaxPieceSize = PIECE;
  Builder.bTriangles = true;
  Builder.AddRoom(FBox(FVector(0.f, 0.f, 0.f), FVector(32 * PIECE, 32 * PIECE, 48 * PIECE)), 1);
  if (Builder.Build(Model) != MODEL_NODES) {
    fprintf(stderr, "BenchModel: the builder made %d nodes, not %d\n", Model->Nodes.Num(), MODEL_NODES);
    exit(1);
  }
  const std::vector<BYTE> File = ModelPackageFile(*Model, PACKAGE_FILE_VERSION_LICENSEE);
  Set->Bytes.assign(File.begin(), File.end());
  Set->Disc.SetFile(MODEL_FILE, Set->Bytes);
  // The model export is the file's only one.
  INT Word[2];
  memcpy(Word, Set->Bytes.data() + 20, 8);  // export count, export table offset
  const BYTE* Export = (const BYTE*)Set->Bytes.data() + Word[1];
  memcpy(&Set->DataSize, Export + 20, 4);
  memcpy(&Set->DataOffset, Export + 24, 4);

  GIsScriptable = SavedScriptable;
  GPackageSearch.Paths = nullptr;
  GFileManager = SavedFiles;
  return Set;
}

FModelSet& ModelSet() {
  static FModelSet* Set = MakeModelSet();
  return *Set;
}

// The peer's records: the stored fields in plain structs, numbers copied from
// their little-endian bytes (this licensee's compact indices are four bytes).
struct FPlainNode {
  float Plane[4];
  uint64_t ZoneMask;
  uint8_t Flags;
  int32_t Links[7];
  float Sphere[4], Reserved[4];
  uint8_t Zones[2], NumVertices;
  int32_t Tail[5];
};
struct FPlainSurf {
  int32_t Material;
  uint32_t PolyFlags;
  int32_t Links[5], Actor;
  float Plane[4];
  uint32_t Reserved;
};
struct FPlainBox {
  float Min[3], Max[3];
  uint8_t IsValid;
};
struct FPlainZone {
  int32_t Actor;
  uint64_t Reserved, Connectivity;
  float LastRenderTime;
};
struct FPlainLeaf {
  int32_t Zone, Permeating;
  uint64_t Visible;
};
struct FPlainModel {
  FPlainBox Box;
  float Sphere[4];
  std::vector<std::array<float, 3>> Vectors, Points;
  std::vector<FPlainNode> Nodes;
  std::vector<FPlainSurf> Surfs;
  std::vector<std::array<int32_t, 2>> Verts;
  int32_t SharedSides = 0, NumZones = 0, Polys = 0, RootOutside = 0, Linked = 0;
  std::vector<FPlainZone> Zones;
  std::vector<FPlainBox> Bounds;
  std::vector<int32_t> Hulls, Lights;
  std::vector<FPlainLeaf> Leaves;
};

struct FPlainModelReader {
  const BYTE* At;
  const BYTE* End;
  template <class T>
  void Get(T& V) {
    if (At + sizeof(T) <= End) memcpy(&V, At, sizeof(T));
    At += sizeof(T);
  }
  template <class T, size_t N>
  void Get(T (&V)[N]) {
    for (T& E : V) Get(E);
  }
  template <class T, size_t N>
  void Get(std::array<T, N>& V) {
    for (T& E : V) Get(E);
  }
  void Get(FPlainBox& B) { Get(B.Min), Get(B.Max), Get(B.IsValid); }
  template <class T, class F>
  void Array(std::vector<T>& Out, F&& Each) {
    int32_t Count = 0;
    Get(Count);
    Out.resize(Count > 0 && End - At >= Count ? size_t(Count) : 0);
    for (T& E : Out) Each(E);
  }
  template <class T>
  void Array(std::vector<T>& Out) {
    Array(Out, [this](T& E) { Get(E); });
  }
};

// Reads the model export's data (property list end, bounds, then every record
// array in stored order) into plain vectors; returns the node count.
size_t PlainModelParse(const std::string& File, INT Offset, INT Size, FPlainModel& M) {
  const BYTE* Base = (const BYTE*)File.data();
  FPlainModelReader R{Base + Offset, Base + Offset + Size};
  int32_t None;
  R.Get(None);
  R.Get(M.Box);
  R.Get(M.Sphere);
  R.Array(M.Vectors);
  R.Array(M.Points);
  R.Array(M.Nodes, [&R](FPlainNode& N) {
    R.Get(N.Plane), R.Get(N.ZoneMask), R.Get(N.Flags), R.Get(N.Links), R.Get(N.Sphere), R.Get(N.Reserved);
    R.Get(N.Zones), R.Get(N.NumVertices), R.Get(N.Tail);
    N.Flags &= 0x1F;
  });
  R.Array(M.Surfs, [&R](FPlainSurf& S) {
    R.Get(S.Material), R.Get(S.PolyFlags), R.Get(S.Links), R.Get(S.Actor), R.Get(S.Plane), R.Get(S.Reserved);
  });
  R.Array(M.Verts);
  R.Get(M.SharedSides);
  R.Get(M.NumZones);
  M.Zones.resize(M.NumZones >= 0 && M.NumZones <= 64 ? size_t(M.NumZones) : 0);
  for (FPlainZone& Z : M.Zones) R.Get(Z.Actor), R.Get(Z.Reserved), R.Get(Z.Connectivity), R.Get(Z.LastRenderTime);
  R.Get(M.Polys);
  R.Array(M.Bounds);
  R.Array(M.Hulls);
  R.Array(M.Leaves, [&R](FPlainLeaf& L) { R.Get(L.Zone), R.Get(L.Permeating), R.Get(L.Visible); });
  R.Array(M.Lights);
  R.Get(M.RootOutside);
  R.Get(M.Linked);
  return M.Nodes.size();
}

}  // namespace

void RegisterModelBenchmarks() {
  AddBenchPair(
      "LoadModel (16,384 nodes)", "plain parse + copy", MODEL_NODES,
      [](benchmark::State& State) {
        FModelSet& Set = ModelSet();
        FFileManager* const SavedFiles = GFileManager;
        GFileManager = &Set.Disc;
        GPackageSearch.Paths = &Set.Paths;
        for (auto _ : State) {
          UModel* Model = (UModel*)UObject::StaticLoadObject(UModel::StaticClass(), nullptr, "BenchModel.Model0",
                                                             nullptr, LOAD_None, nullptr);
          if (!Model || Model->Nodes.Num() != MODEL_NODES) {
            State.SkipWithError("the model did not load");
            break;
          }
          State.PauseTiming();
          // Only the map's loader goes: Core.u's and Engine.u's stay open, as
          // they do in a running game between two loads, and the peer opens no
          // class packages either.
          UObject* Map = Model;
          while (Map->GetOuter()) Map = Map->GetOuter();
          UObject::ResetLoaders(Map, 0, 1);
          UObject::CollectGarbage(RF_Native);
          if (UObject::StaticFindObject(UModel::StaticClass(), nullptr, "BenchModel.Model0")) {
            State.SkipWithError("the model outlived its package");
            break;
          }
          State.ResumeTiming();
        }
        GPackageSearch.Paths = nullptr;
        GFileManager = SavedFiles;
        State.counters["MB/s"] =
            benchmark::Counter(double(Set.Bytes.size()) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
      },
      [](benchmark::State& State) {
        FModelSet& Set = ModelSet();
        for (auto _ : State) {
          // The file's bytes copied once, as a loader's read does, then parsed.
          const std::string File = Set.Bytes;
          FPlainModel Model;
          if (PlainModelParse(File, Set.DataOffset, Set.DataSize, Model) != size_t(MODEL_NODES)) {
            State.SkipWithError("the plain parse found another node count");
            break;
          }
          benchmark::DoNotOptimize(Model.Leaves.data());
        }
        State.counters["MB/s"] =
            benchmark::Counter(double(Set.Bytes.size()) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
      },
      3.0);
}
