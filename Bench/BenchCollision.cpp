// The level's collision hash: line and box traces of mixed lengths among
// 2,000 actors in the octree, beside the same traces in the list hash that
// asks every actor (the tests' oracle).
#include "Bench/BenchPairs.h"
#include "Bench/BenchRootedObject.h"

#include <random>
#include <vector>

#include "Core/Foundation/MemStack.h"
#include "Core/Object/Object.h"
#include "Core/Object/Package.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Actors/EngineClasses.h"
#include "Engine/Actors/Info.h"
#include "Engine/Game/GameEngine.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionHash.h"
#include "Engine/Movement/Primitive.h"
#include "Tests/Support/EngineFixtures/CollisionList.h"

// A namespace of its own: the benchmarks build in unity batches.
namespace CollisionBench {

constexpr int ACTORS = 2000;
constexpr int TRACES = 1000;

struct FTrace {
  FVector Start, End, Extent;
};

// Kept for the life of the process: the actors they hold go with the object
// system at exit.
struct FScene {
  FCollisionHashBase* Octree = nullptr;
  FCollisionHashBase* List = nullptr;
  std::vector<FTrace> Traces;
};

// A level of 8 km by 8 km by 1 km with actors of every size up to a room's,
// and traces from a few units to the level's width; half are boxes.
FScene& Scene() {
  static FScene S;
  if (S.Octree)
    return S;
  RegisterEngineClasses();
  ULevel* Level = nullptr;
  ALevelInfo* Info = MakeRootedLevel(Level);
  UGameEngine* Engine = (UGameEngine*)MakeRootedObject(UGameEngine::StaticClass());
  Engine->Cylinder = (UPrimitive*)MakeRootedObject(UPrimitive::StaticClass());
  Level->Engine = Engine;
  S.Octree = GNewCollisionHash();
  S.List = NewCollisionList();
  std::mt19937 Rng(2000);
  std::uniform_real_distribution<FLOAT> Coord(-4000.f, 4000.f), Height(-500.f, 500.f), Size(10.f, 120.f),
      Unit(0.f, 1.f);
  for (int i = 0; i < ACTORS; i++) {
    AActor* Actor = (AActor*)MakeRootedObject(AActor::StaticClass());
    Actor->XLevel = Level;
    Actor->LevelInfo = Info;
    Actor->Location = FVector(Coord(Rng), Coord(Rng), Height(Rng));
    Actor->CollisionRadius = Size(Rng);
    Actor->CollisionHeight = Size(Rng);
    S.Octree->AddActor(Actor);
    S.List->AddActor(Actor);
  }
  for (int i = 0; i < TRACES; i++) {
    FTrace T;
    T.Start = FVector(Coord(Rng), Coord(Rng), Height(Rng));
    // Lengths from a few units to the level's width, most of them short.
    const FLOAT Length = 8000.f * Unit(Rng) * Unit(Rng) * Unit(Rng);
    FVector Dir(Unit(Rng) - 0.5f, Unit(Rng) - 0.5f, (Unit(Rng) - 0.5f) * 0.2f);
    T.End = T.Start + Dir.SafeNormal() * Length;
    T.Extent = i % 2 ? FVector(0, 0, 0) : FVector(20, 20, 40);
    S.Traces.push_back(T);
  }
  return S;
}

void Trace(benchmark::State& State, FCollisionHashBase* (*Hash)(FScene&)) {
  FScene& S = Scene();
  FCollisionHashBase* H = Hash(S);
  for (auto _ : State) {
    FMemMark Mark(GMem);
    for (const FTrace& T : S.Traces)
      benchmark::DoNotOptimize(H->ActorLineCheck(GMem, T.End, T.Start, T.Extent, TB_OtherActors, 0, nullptr));
    Mark.Pop();
  }
}

}  // namespace CollisionBench

void RegisterCollisionBenchmarks() {
  using namespace CollisionBench;
  AddBenchPair(
      "Collision hash traces (2,000 actors)", "list of every actor", TRACES,
      [](benchmark::State& State) { Trace(State, [](FScene& S) { return S.Octree; }); },
      [](benchmark::State& State) { Trace(State, [](FScene& S) { return S.List; }); }, 0.1);
}
