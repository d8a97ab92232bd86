// The soldier AI's destination search: 32 soldiers each choosing a point from
// its unit's 40-point formation cache against three threats (cover bits per
// threat sector and one vantage line check per candidate through a level of
// pillars), beside a plain loop making the same line checks and summing the
// same cover bits.
#include "Bench/BenchPairs.h"
#include "Bench/BenchRootedObject.h"

#include <random>
#include <vector>

#include "Core/Object/Object.h"
#include "Core/Object/Package.h"
#include "Engine/Actors/EngineClasses.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Game/GameEngine.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionHash.h"
#include "Engine/Movement/Primitive.h"
#include "zulAI/Mind.h"
#include "zulAI/UnitControllersAI.h"
#include "zulAI/zulAIClasses.h"
#include "zulBase/AIUnits.h"
#include "zulBase/CornerPoint.h"
#include "zulBase/zulBaseClasses.h"
#include "zulBase/zulPawn.h"

// A namespace of its own: the benchmarks build in unity batches.
namespace DestinationBench {

constexpr int SOLDIERS = 32;
constexpr int CACHE_POINTS = 40;
constexpr int PILLARS = 200;
constexpr float EYE = 168.f;

struct FScene {
  ULevel* Level = nullptr;
  std::vector<AMind*> Minds;
  std::vector<AzulPawn*> Targets;  // each soldier's vantage target
  // Never destroyed: its store comes from the engine's allocator.
  TArray<FVector>& Threats = *new TArray<FVector>;
};

FScene& Scene() {
  static FScene S;
  if (S.Level)
    return S;
  GMath.InitSinCosTable();
  RegisterEngineClasses();
  RegisterzulBaseClasses();
  RegisterzulAIClasses();
  ALevelInfo* Info = MakeRootedLevel(S.Level);
  UGameEngine* Engine = (UGameEngine*)MakeRootedObject(UGameEngine::StaticClass());
  Engine->Cylinder = (UPrimitive*)MakeRootedObject(UPrimitive::StaticClass());
  S.Level->Engine = Engine;
  S.Level->CollisionHash = GNewCollisionHash();
  std::mt19937 Rng(40);
  std::uniform_real_distribution<FLOAT> Coord(-2000.f, 2000.f);
  std::uniform_int_distribution<int> Bits(0, 255);
  auto Place = [&](UClass* Class, FLOAT Radius, FLOAT Height, UBOOL bCollide) {
    AActor* Actor = (AActor*)MakeRootedObject(Class);
    Actor->XLevel = S.Level;
    Actor->LevelInfo = Info;
    Actor->Location = FVector(Coord(Rng), Coord(Rng), 0.f);
    Actor->CollisionRadius = Radius;
    Actor->CollisionHeight = Height;
    Actor->SetCollision(bCollide, bCollide, bCollide);
    return Actor;
  };
  for (int i = 0; i < PILLARS; i++)
    Place(AActor::StaticClass(), 40.f, 60.f + 80.f * (i % 3), 1);
  for (int i = 0; i < 3; i++)
    S.Threats.AddItem(FVector(Coord(Rng), Coord(Rng), 40.f));
  for (int i = 0; i < SOLDIERS; i++) {
    AzulPawn* Pawn = (AzulPawn*)Place(AzulPawn::StaticClass(), 20.f, 40.f, 1);
    Pawn->TeamIndex = 1;
    AzulPawn* Target = (AzulPawn*)Place(AzulPawn::StaticClass(), 20.f, 40.f, 1);
    Target->TeamIndex = 2;
    AMind* Mind = (AMind*)MakeRootedObject(AMind::StaticClass());
    Mind->XLevel = S.Level;
    Mind->LevelInfo = Info;
    Mind->Pawn = Pawn;
    Mind->SoldierPawn = Pawn;
    Pawn->Controller = Mind;
    Mind->AdditionalCoverBonus = 1.f;
    Mind->VantageBonus = 2.f;
    AUnit* Unit = (AUnit*)MakeRootedObject(AUnit::StaticClass());
    AUnitControllerAI* Squad = (AUnitControllerAI*)MakeRootedObject(AUnitControllerAI::StaticClass());
    Unit->UnitController = Squad;
    Squad->Unit = Unit;
    Pawn->Unit = Unit;
    for (int k = 0; k < CACHE_POINTS; k++) {
      ANavigationPoint* Point = (ANavigationPoint*)Place(APathNode::StaticClass(), 40.f, 40.f, 0);
      // One posture byte with a few sectors: partial cover at most, so every
      // candidate takes its vantage line check.
      Point->CoverBits[k % 3] = (BYTE)(Bits(Rng) & 0x55);
      FNavPointCacheEntry& Entry = Squad->FormationCache(Squad->FormationCache.AddZeroed());
      Entry.Node = Point;
      if (k == 0)
        Unit->FormationNode = Point;
    }
    S.Minds.push_back(Mind);
    S.Targets.push_back(Target);
  }
  return S;
}

void Choose(benchmark::State& State) {
  FScene& S = Scene();
  TArray<UActorLite*> Exclude;
  for (auto _ : State)
    for (int i = 0; i < SOLDIERS; i++) {
      UActorLite* Best = nullptr;
      BYTE bPerfect = 0, bPartial = 0;
      FVector FarPoint(0.f, 0.f, 0.f);
      S.Minds[i]->FindBestDestination(Best, 0, 0, 0, S.Threats, 0, S.Targets[i], 1, FVector(0.f, 0.f, 0.f), 0.f,
                                      Exclude, bPerfect, bPartial, FarPoint);
      benchmark::DoNotOptimize(Best);
    }
}

int SectorOf(const FVector& D) { return ((D.Rotation().Yaw + 4096) & 0xFFFF) >> 13; }

void PeerChoose(benchmark::State& State) {
  FScene& S = Scene();
  for (auto _ : State)
    for (int i = 0; i < SOLDIERS; i++) {
      AUnitController* Squad = S.Minds[i]->SoldierPawn->Unit->UnitController;
      AzulPawn* Target = S.Targets[i];
      UActorLite* Best = nullptr;
      float BestScore = -1.f;
      bool bFoundPerfect = false;
      for (int k = 0; k < Squad->FormationCache.Num(); k++) {
        ANavigationPoint* Point = (ANavigationPoint*)Squad->FormationCache(k).Node;
        const int Cover = Point->CoverBits[0] | Point->CoverBits[1] | Point->CoverBits[2];
        float Score = 0.f;
        int Covered = 0;
        for (int t = 0; t < S.Threats.Num(); t++) {
          const int Sector = SectorOf(S.Threats(t) - Point->Location);
          Covered += (Cover >> Sector) & 1;
          for (int Offset = 7; Offset <= 9; Offset++)
            Score += (Cover >> ((Sector + Offset) & 7)) & 1;
        }
        const bool bPerfect = Covered == S.Threats.Num();
        bFoundPerfect = bFoundPerfect || bPerfect;
        // The same skips as the search: no line check once a perfectly
        // covered point is known, or where standing cover shields the target.
        const bool bShielded = (Point->CoverBits[2] >> SectorOf(Target->Location - Point->Location)) & 1;
        FCheckResult Hit(1.f);
        const FVector Eye = Point->Location + FVector(0.f, 0.f, EYE - Point->CollisionHeight);
        if ((!bFoundPerfect || bPerfect) && !bShielded &&
            S.Level->SingleLineCheck(Hit, nullptr, Target->Location, Eye, 0x286))
          Score += 2.f;
        if (Score > BestScore) {
          BestScore = Score;
          Best = Point;
        }
      }
      benchmark::DoNotOptimize(Best);
    }
}

}  // namespace DestinationBench

void RegisterDestinationBenchmarks() {
  using namespace DestinationBench;
  AddBenchPair("Soldier AI: 32 destination searches of a 40-point formation cache, 3 threats",
               "plain loop of the same line checks and cover sums", SOLDIERS, Choose, PeerChoose, 1.5);
}
