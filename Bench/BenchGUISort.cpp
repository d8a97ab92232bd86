// The text list's sort: SortList of 10,000 entries (random texts of 8 to 16
// letters) beside std::sort of the same records in the same appStricmp order.
#include "Bench/BenchPairs.h"

#include <algorithm>
#include <random>
#include <vector>

#include "Core/Foundation/CharUtils.h"
#include "Core/Object/Object.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "GUI/GUIWidgets.h"

namespace {

constexpr int ENTRIES = 10000;

std::vector<FGUIListElem> MakeEntries() {
  std::mt19937 Random(107);
  std::uniform_int_distribution<int> Length(8, 16), Letter(0, 51);
  std::vector<FGUIListElem> Out(ENTRIES);
  for (int i = 0; i < ENTRIES; i++) {
    TCHAR Text[17] = {};
    const int N = Length(Random);
    for (int c = 0; c < N; c++) {
      const int L = Letter(Random);
      Text[c] = (TCHAR)(L < 26 ? 'a' + L : 'A' + L - 26);
    }
    Out[i].Text = Text;
    Out[i].Payload = i;
  }
  return Out;
}

}  // namespace

void RegisterGUISortBenchmarks() {
  // Kept past the program's end: its strings belong to the engine's
  // allocator, which is gone by the time static objects are destroyed.
  static std::vector<FGUIListElem>& Source = *new std::vector<FGUIListElem>(MakeEntries());
  static UGUIList* List = nullptr;
  AddBenchPair(
      "GUI SortList (10,000 entries)", "std::sort", ENTRIES,
      [](benchmark::State& State) {
        if (!List)
          List = ConstructObject<UGUIList>(UGUIList::StaticClass(), UObject::GetTransientPackage());
        for (auto _ : State) {
          State.PauseTiming();
          List->Entries.Empty();
          for (const FGUIListElem& E : Source)
            new (&List->Entries(List->Entries.AddZeroed())) FGUIListElem(E);
          State.ResumeTiming();
          List->SortList();
        }
      },
      [](benchmark::State& State) {
        for (auto _ : State) {
          State.PauseTiming();
          std::vector<FGUIListElem> Records = Source;
          State.ResumeTiming();
          std::sort(Records.begin(), Records.end(), [](const FGUIListElem& A, const FGUIListElem& B) {
            return appStricmp(*A.Text, *B.Text) < 0;
          });
          benchmark::DoNotOptimize(Records.data());
        }
      },
      2.0);
}
