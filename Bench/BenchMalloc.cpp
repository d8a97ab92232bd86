// The engine allocator (GMalloc, the console allocator) beside the C runtime's
// malloc: mixes of small-block allocations and frees, and realloc growth.
#include "Bench/BenchPairs.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Core/Foundation/Malloc.h"

namespace {

constexpr int SLOTS = 4096;        // live blocks of a mix
constexpr int MIX_OPS = 1 << 16;   // operations per iteration (one free and one allocation each)
constexpr int GROWTH_STEPS = 256;  // reallocations of one growing block
constexpr int GROWTH_ROUNDS = 16;  // growths per iteration, for a stable median

// A fixed pseudo-random sequence of block sizes and slots, the same for both sides.
struct FMixPlan {
  std::vector<DWORD> Sizes;
  std::vector<int> Slots;
  FMixPlan(const std::vector<DWORD>& Choices) {
    DWORD Seed = 12345;
    auto Next = [&Seed] {
      Seed = Seed * 1664525u + 1013904223u;
      return Seed >> 8;
    };
    for (int i = 0; i < MIX_OPS; i++) {
      Sizes.push_back(Choices[Next() % Choices.size()]);
      Slots.push_back(int(Next() % SLOTS));
    }
  }
};

// The sizes of the engine's own unit heaps (its built-in budgets) and every
// size from 1 to 256.
std::vector<DWORD> UnitSizes() { return {24, 28, 32, 40, 48, 64, 68, 72, 96, 128, 144}; }
std::vector<DWORD> AnySmallSize() {
  std::vector<DWORD> Out;
  for (DWORD S = 1; S <= 256; S++) Out.push_back(S);
  return Out;
}

template <class AllocFn, class FreeFn>
void RunMix(benchmark::State& State, const FMixPlan& Plan, AllocFn Alloc, FreeFn Free) {
  std::vector<void*> Live(SLOTS);
  for (int i = 0; i < SLOTS; i++) Live[i] = Alloc(Plan.Sizes[i]);
  for (auto _ : State) {
    for (int i = 0; i < MIX_OPS; i++) {
      void*& Slot = Live[Plan.Slots[i]];
      Free(Slot);
      Slot = Alloc(Plan.Sizes[i]);
      benchmark::DoNotOptimize(Slot);
    }
  }
  for (void* P : Live) Free(P);
}

// Allocate-then-free pairs in last-in first-out order (temporaries).
template <class AllocFn, class FreeFn>
void RunPairs(benchmark::State& State, const FMixPlan& Plan, AllocFn Alloc, FreeFn Free) {
  for (auto _ : State) {
    for (int i = 0; i < MIX_OPS; i += 4) {
      void* A = Alloc(Plan.Sizes[i]);
      void* B = Alloc(Plan.Sizes[i + 1]);
      benchmark::DoNotOptimize(A);
      benchmark::DoNotOptimize(B);
      Free(B);
      Free(A);
    }
  }
}

// Where a growing block can move depends on what the heap served before:
// each side's heap first serves the sizes-1..256 mix once (every block freed
// again), so both sides grow their block in a heap of the same history
// whichever cases ran before this one.
template <class AllocFn, class ReallocFn, class FreeFn>
void RunGrowth(benchmark::State& State, const FMixPlan& Plan, AllocFn Alloc, ReallocFn Realloc, FreeFn Free) {
  std::vector<void*> Live(SLOTS);
  for (int i = 0; i < SLOTS; i++) Live[i] = Alloc(Plan.Sizes[i]);
  for (int i = 0; i < MIX_OPS; i++) {
    void*& Slot = Live[Plan.Slots[i]];
    Free(Slot);
    Slot = Alloc(Plan.Sizes[i]);
  }
  for (void* P : Live) Free(P);
  for (auto _ : State) {
    for (int Round = 0; Round < GROWTH_ROUNDS; Round++) {
      void* P = nullptr;
      for (int i = 1; i <= GROWTH_STEPS; i++) {
        P = Realloc(P, DWORD(i * 16));
        static_cast<BYTE*>(P)[i * 16 - 1] = BYTE(i);
      }
      benchmark::DoNotOptimize(P);
      Free(P);
    }
  }
}

auto EngineAlloc = [](DWORD Size) { return appMalloc(Size); };
auto EngineFree = [](void* P) { appFree(P); };
auto CAlloc = [](DWORD Size) { return malloc(Size); };
auto CFree = [](void* P) { free(P); };

}  // namespace

void RegisterMallocBenchmarks() {
  static const FMixPlan UnitPlan(UnitSizes());
  static const FMixPlan AnyPlan(AnySmallSize());
  AddBenchPair(
      "GMalloc mix, unit-heap sizes", "malloc", MIX_OPS,
      [](benchmark::State& S) { RunMix(S, UnitPlan, EngineAlloc, EngineFree); },
      [](benchmark::State& S) { RunMix(S, UnitPlan, CAlloc, CFree); }, 1.0);
  AddBenchPair(
      "GMalloc mix, sizes 1..256", "malloc", MIX_OPS,
      [](benchmark::State& S) { RunMix(S, AnyPlan, EngineAlloc, EngineFree); },
      [](benchmark::State& S) { RunMix(S, AnyPlan, CAlloc, CFree); }, 2.0);
  AddBenchPair(
      "GMalloc LIFO pairs, unit-heap sizes", "malloc", MIX_OPS / 2,
      [](benchmark::State& S) { RunPairs(S, UnitPlan, EngineAlloc, EngineFree); },
      [](benchmark::State& S) { RunPairs(S, UnitPlan, CAlloc, CFree); }, 1.1);
  AddBenchPair(
      "GMalloc realloc growth 16..4096", "realloc", GROWTH_STEPS * GROWTH_ROUNDS,
      [](benchmark::State& S) {
        RunGrowth(S, AnyPlan, EngineAlloc, [](void* P, DWORD N) { return appRealloc(P, N); }, EngineFree);
      },
      [](benchmark::State& S) {
        RunGrowth(S, AnyPlan, CAlloc, [](void* P, DWORD N) { return realloc(P, N); }, CFree);
      },
      1.1);
}
