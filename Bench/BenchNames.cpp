// Names: creating and looking up FNames beside std::unordered_map<std::string,
// int> on the same strings.
#include "Bench/BenchPairs.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "Core/Foundation/Name.h"
#include "Core/Object/Object.h"

namespace {

constexpr int NAMES = 10000;
constexpr int NEW_NAMES = 2000;

// Names as the game's content has them: words, class-like prefixes, numbers.
std::vector<std::string> MakeTexts(const std::string& Tag, int Count = NAMES) {
  static const char* const Stems[] = {"Actor", "Pawn", "Light", "Mover", "Trigger", "Weapon", "Sound", "Mesh"};
  std::vector<std::string> Out;
  Out.reserve(Count);
  for (int i = 0; i < Count; i++) Out.push_back(Tag + Stems[i % 8] + "_" + std::to_string(i));
  return Out;
}

int Generation = 0;

}  // namespace

void RegisterNameBenchmarks() {
  static std::vector<std::string> Texts;
  static std::unordered_map<std::string, int> Map;
  Texts = MakeTexts("Find");
  for (const std::string& T : Texts) Map.emplace(T, FName(T.c_str(), NameFindOrAdd).GetIndex());
  AddBenchPair(
      "FName look-up (10,000 names)", "unordered_map find", NAMES,
      [](benchmark::State& State) {
        for (auto _ : State)
          for (const std::string& T : Texts) benchmark::DoNotOptimize(FName(T.c_str(), NameFindOnly).GetIndex());
      },
      [](benchmark::State& State) {
        for (auto _ : State)
          for (const std::string& T : Texts) benchmark::DoNotOptimize(Map.find(T)->second);
      },
      1.5);

  // Creation: every iteration adds fresh names. The table only grows (and the
  // console's table holds some 65,000 names), so the iterations are fixed, and
  // every tenth one a collection (untimed) deletes the names made so far.
  AddBenchPair(
      "FName creation (2,000 new names)", "unordered_map insert", NEW_NAMES,
      [](benchmark::State& State) {
        int Round = 0;
        for (auto _ : State) {
          State.PauseTiming();
          if (++Round % 10 == 0) UObject::CollectGarbage(RF_Native);
          const std::vector<std::string> Texts = MakeTexts("New" + std::to_string(Generation++), NEW_NAMES);
          State.ResumeTiming();
          for (const std::string& T : Texts) benchmark::DoNotOptimize(FName(T.c_str(), NameFindOrAdd).GetIndex());
        }
        // The names made are used by nothing: a collection deletes them, so
        // repetitions reuse their slots (the list of free name slots holds
        // some 65,000 entries).
        UObject::CollectGarbage(RF_Native);
      },
      [](benchmark::State& State) {
        for (auto _ : State) {
          State.PauseTiming();
          const std::vector<std::string> Texts = MakeTexts("New" + std::to_string(Generation++), NEW_NAMES);
          auto* Map = new std::unordered_map<std::string, int>;
          State.ResumeTiming();
          int Index = 0;
          for (const std::string& T : Texts) benchmark::DoNotOptimize(Map->emplace(T, Index++).first);
          State.PauseTiming();
          delete Map;
          State.ResumeTiming();
        }
      },
      0.0, 60);
}
