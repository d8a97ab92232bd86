// The soldier AI: 32 minds each ranking the other 31 soldiers with their
// exposure refreshed (two line checks per enemy through a level of pillars),
// beside a plain loop making the same line checks and weighted sums; and 992
// cached see-or-suppress answers beside std::unordered_map lookups of the
// same keys.
#include "Bench/BenchPairs.h"
#include "Bench/BenchRootedObject.h"

#include <algorithm>
#include <random>
#include <unordered_map>
#include <vector>

#include "Core/Object/Object.h"
#include "Core/Object/Package.h"
#include "Engine/Actors/EngineClasses.h"
#include "Engine/Actors/Info.h"
#include "Engine/Game/GameEngine.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionHash.h"
#include "Engine/Movement/Primitive.h"
#include "zulAI/Mind.h"
#include "zulAI/zulAIClasses.h"
#include "zulBase/zulBaseClasses.h"
#include "zulBase/zulPawn.h"

// A namespace of its own: the benchmarks build in unity batches.
namespace SoldierAIBench {

// Each soldier is paired with every other but not with itself, which gives 32 * 31 = 992 ordered
// pairs.
constexpr int SOLDIERS = 32;
constexpr int PILLARS = 200;

struct FScene {
  ALevelInfo* Info = nullptr;
  std::vector<AzulPawn*> Pawns;
  std::vector<AMind*> Minds;
  USeeAndSuppressCache* Cache = nullptr;
};

// A level of 4 km by 4 km with pillars between soldiers of two teams.
FScene& Scene() {
  // All four timed functions share this scene. Info doubles as the mark that it has been built, so
  // later calls return at once.
  static FScene S;
  if (S.Info)
    return S;
  GMath.InitSinCosTable();  // facing vectors go through the sine table
  RegisterEngineClasses();
  RegisterzulBaseClasses();
  RegisterzulAIClasses();
  ULevel* Level = (ULevel*)MakeRootedObject(ULevel::StaticClass());
  S.Info = (ALevelInfo*)MakeRootedObject(ALevelInfo::StaticClass());
  S.Info->XLevel = Level;
  // Nothing in this benchmark advances the clock, so each iteration starts from the same time.
  S.Info->ElapsedTime = 10.f;
  Level->Actors.AddItem(S.Info);
  UGameEngine* Engine = (UGameEngine*)MakeRootedObject(UGameEngine::StaticClass());
  Engine->Cylinder = (UPrimitive*)MakeRootedObject(UPrimitive::StaticClass());
  Level->Engine = Engine;
  Level->CollisionHash = GNewCollisionHash();
  // The fixed seed repeats the layout from run to run of one build. Pillars draw from it first, so
  // changing PILLARS also moves the soldiers.
  std::mt19937 Rng(32);
  std::uniform_real_distribution<FLOAT> Coord(-2000.f, 2000.f);
  auto Place = [&](UClass* Class, FLOAT Radius, FLOAT Height) {
    AActor* Actor = (AActor*)MakeRootedObject(Class);
    Actor->XLevel = Level;
    Actor->LevelInfo = S.Info;
    // Every centre lies at height 0, so only the eye heights and cylinder sizes decide what a line
    // passes over.
    Actor->Location = FVector(Coord(Rng), Coord(Rng), 0.f);
    Actor->CollisionRadius = Radius;
    Actor->CollisionHeight = Height;
    // Comes last, once the level, location and cylinder are set; no other call here brings the
    // actor into collision.
    Actor->SetCollision(1, 1, 1);
    return Actor;
  };
  // Heights cycle through 30, 70 and 110, measured from the centre. A pillar of 30 stays below the
  // eye line at 35 but can block the line that falls to a target's centre, which is how an
  // exposure of one half arises.
  for (int i = 0; i < PILLARS; i++)
    Place(AActor::StaticClass(), 40.f, 30.f + 40.f * (i % 3));
  for (int i = 0; i < SOLDIERS; i++) {
    AzulPawn* Pawn = (AzulPawn*)Place(AzulPawn::StaticClass(), 20.f, 40.f);
    Pawn->HitPoints = 100;
    Pawn->SightRange = 100000.f;
    Pawn->EyeHeight = Pawn->LiveEyeHeight = 35.f;
    // Teams alternate 1, 2, 1, 2, yet every mind is later given all 31 others as targets, its own
    // team included.
    Pawn->TeamIndex = 1 + i % 2;
    Pawn->PawnIndex = i + 1;
    AMind* Mind = (AMind*)MakeRootedObject(AMind::StaticClass());
    Mind->XLevel = Level;
    Mind->LevelInfo = S.Info;
    Mind->Pawn = Pawn;
    Mind->SoldierPawn = Pawn;
    Pawn->Controller = Mind;
    // Four weights of 1 sum to 4, the divisor the peer uses; the distance scale below is likewise
    // the peer's 4000.
    Mind->DistanceWeight = Mind->ThreatWeight = Mind->ExposureWeight = Mind->ExposureToTargetWeight = 1.f;
    Mind->DistanceScale = 4000.f;
    Mind->NearDistance = 500.f;
    Mind->FarDistance = 3000.f;
    Mind->NoticeDotMin = -1.f;
    Mind->NoticeDotMax = 1.f;
    Mind->VisibilityRange = 300.f;
    Mind->LostContactTime = Mind->LostContactTimeAlone = Mind->LostContactTimeShared = 1000.f;
    Mind->MovedAwayDistance = 100000.f;
    Mind->ExposureRefreshTime = -1.f;  // every ranking refreshes every exposure
    S.Pawns.push_back(Pawn);
    S.Minds.push_back(Mind);
  }
  // A second pass, because each queue points at pawns that must all exist first. Mind i skips
  // itself, so for mind 5 entry 4 is pawn 4 and entry 5 is pawn 6.
  for (int i = 0; i < SOLDIERS; i++)
    for (int j = 0; j < SOLDIERS; j++)
      if (i != j) {
        FTargetInfo Info{};
        Info.Pawn = S.Pawns[j];
        // The same value stands as the constant 0.5 in the peer's score.
        Info.ThreatRating = 0.5f;
        S.Minds[i]->InitTargetInfo(Info);
        S.Minds[i]->TargetQueue.AddItem(Info);
      }
  S.Cache = (USeeAndSuppressCache*)MakeRootedObject(USeeAndSuppressCache::StaticClass());
  S.Cache->NativeInitialize();
  return S;
}

// The peer's exposure: the same two line checks as the mind's.
FLOAT PeerExposure(ULevel* Level, AzulPawn* Viewer, AzulPawn* Target) {
  const FVector From = Viewer->Location + FVector(0.f, 0.f, Viewer->EyeHeight);
  FCheckResult Hit(1.f);
  // The line check returns nonzero when nothing was hit. Striking the target itself also counts as
  // seeing it; any other actor in the way ends with exposure 0 and no second check.
  if (!Level->SingleLineCheck(Hit, Viewer, Target->Location + FVector(0.f, 0.f, Target->LiveEyeHeight), From, 0xFF) &&
      Hit.Actor != Target)
    return 0.f;
  // Reset so that an actor left by the first check cannot answer for the second.
  Hit = FCheckResult(1.f);
  // The eyes are visible by now: a clear line to the centre as well gives 1, a blocked one gives
  // 0.5.
  return Level->SingleLineCheck(Hit, Viewer, Target->Location, From, 0xFF) || Hit.Actor == Target ? 1.f : 0.5f;
}

void Rank(benchmark::State& State) {
  FScene& S = Scene();
  for (auto _ : State)
    for (AMind* Mind : S.Minds) {
      // One timed iteration runs this for all 32 minds, so it covers 992 rankings of an enemy.
      Mind->PrioritizeTargets();
      benchmark::DoNotOptimize(Mind->BestTargetIndex);
    }
}

void PeerRank(benchmark::State& State) {
  FScene& S = Scene();
  ULevel* Level = S.Info->XLevel;
  for (auto _ : State)
    for (int i = 0; i < SOLDIERS; i++) {
      AzulPawn* Self = S.Pawns[i];
      int Best = -1;
      // Scores are at least 0.5, so the first enemy always replaces this start value. On a tie the
      // earlier enemy stays.
      float BestPriority = -1.f;
      // k numbers the enemies without the soldier itself, matching the order in which the minds'
      // queues were filled.
      for (int j = 0, k = 0; j < SOLDIERS; j++) {
        if (j == i)
          continue;
        AzulPawn* Enemy = S.Pawns[j];
        const float Distance = (Enemy->Location - Self->Location).Size();
        const float Exposure = PeerExposure(Level, Self, Enemy);
        // At distance 1000 with exposure 0.5 the score is 0.75 + 0.5 + 0.5 = 1.75 and the priority
        // 0.4375. Beyond 4000 the distance term stays at 0.
        const float Score = (1.f - std::min(Distance / 4000.f, 1.f)) + 0.5f + Exposure;
        const float Priority = Score / 4.f;
        if (Priority > BestPriority) {
          BestPriority = Priority;
          Best = k;
        }
        k++;
      }
      benchmark::DoNotOptimize(Best);
    }
}

void CachedAnswers(benchmark::State& State) {
  FScene& S = Scene();
  FVector See, Suppress, Block;
  INT bSeen = 0;
  // An untimed pass asks every pair once, so the timed loop repeats questions the cache has
  // already been asked.
  for (AzulPawn* V : S.Pawns)
    for (AzulPawn* T : S.Pawns)
      if (V != T)
        S.Cache->CanSeeOrSuppress(V, T, See, bSeen, Suppress, Block, 2);
  for (auto _ : State)
    for (AzulPawn* V : S.Pawns)
      for (AzulPawn* T : S.Pawns)
        if (V != T)
          benchmark::DoNotOptimize(S.Cache->CanSeeOrSuppress(V, T, See, bSeen, Suppress, Block, 2));
}

void PeerMapAnswers(benchmark::State& State) {
  FScene& S = Scene();
  std::unordered_map<QWORD, FCSSCacheRecord> Map;
  // The map is filled before timing starts, with the cache's own key function and the same last
  // argument, 2, so both sides look up the same pairs.
  for (AzulPawn* V : S.Pawns)
    for (AzulPawn* T : S.Pawns)
      if (V != T)
        Map[USeeAndSuppressCache::RecordKey(V, T, 2)] = FCSSCacheRecord{};
  FVector See, Suppress, Block;
  for (auto _ : State)
    for (AzulPawn* V : S.Pawns)
      for (AzulPawn* T : S.Pawns)
        if (V != T) {
          // The result is used without a test against end(), which holds only while this loop
          // visits the same pairs with the same key as the filling loop above.
          const FCSSCacheRecord& R = Map.find(USeeAndSuppressCache::RecordKey(V, T, 2))->second;
          See = R.SeeLocation;
          Suppress = R.SuppressLocation;
          Block = R.BlockLocation;
          benchmark::DoNotOptimize(See);
        }
}

}  // namespace SoldierAIBench

void RegisterSoldierAIBenchmarks() {
  using namespace SoldierAIBench;
  // Both cases pass 992 as their count, since one iteration of either handles each ordered pair
  // once.
  AddBenchPair("Soldier AI: 32 minds rank 31 enemies with exposure", "plain loop of the same line checks and sums",
               SOLDIERS * (SOLDIERS - 1), Rank, PeerRank, 1.3);
  AddBenchPair("Soldier AI: 992 cached see-or-suppress answers", "std::unordered_map lookups of the same keys",
               SOLDIERS * (SOLDIERS - 1), CachedAnswers, PeerMapAnswers, 2.0);
}
