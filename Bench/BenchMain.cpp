// The benchmark program: starts the core as the program does (the console
// allocator with its built-in heap budgets, the name table, the object system),
// runs every case beside its peer, and ends with one table of both times and
// their ratio.
#include "Bench/BenchPairs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <map>
#include <vector>

#include "Core/Foundation/CoreGlobals.h"
#include "Platform/Host/HostSettings.h"
#include "Core/Foundation/MallocOrb.h"
#include "Core/Foundation/MemStack.h"
#include "Core/Foundation/Name.h"
#include "Core/Object/Object.h"

namespace {

struct FCase {
  std::string Name, PeerName;
  long long Ops = 1;
  double Target = 0.0;
  bool RealTime = false;
  double Ours = -1.0, Peer = -1.0;  // ns per operation
  std::string OursNote, PeerNote;
};

std::vector<FCase>& Cases() {
  static std::vector<FCase> List;
  return List;
}

FCase* FindCase(const std::string& Name) {
  for (FCase& C : Cases())
    if (C.Name == Name) return &C;
  return nullptr;
}

std::string Note(const benchmark::BenchmarkReporter::Run& Run) {
  std::string Out;
  for (const auto& [Key, Counter] : Run.counters) {
    char Text[64];
    const double V = Counter.value;
    if (V >= 1e6)
      snprintf(Text, sizeof(Text), "%s %.2fM", Key.c_str(), V / 1e6);
    else
      snprintf(Text, sizeof(Text), "%s %.1f", Key.c_str(), V);
    Out += Out.empty() ? Text : std::string(", ") + Text;
  }
  return Out;
}

// The console output as usual, and each run's time kept for the table (the
// median when repetitions are asked for).
class FTableReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& Runs) override {
    benchmark::ConsoleReporter::ReportRuns(Runs);
    for (const Run& R : Runs) {
      if (R.run_type == Run::RT_Aggregate && R.aggregate_name != "median") continue;
      const std::string Full = R.run_name.function_name;
      const size_t Slash = Full.rfind('/');
      if (Slash == std::string::npos) continue;
      FCase* C = FindCase(Full.substr(0, Slash));
      if (!C) continue;
      const double Time = C->RealTime ? R.GetAdjustedRealTime() : R.GetAdjustedCPUTime();
      const double Ns = Time * benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
                        benchmark::GetTimeUnitMultiplier(R.time_unit) / double(C->Ops);
      if (Full.compare(Slash + 1, std::string::npos, "ours") == 0) {
        C->Ours = Ns;
        C->OursNote = Note(R);
      } else {
        C->Peer = Ns;
        C->PeerNote = Note(R);
      }
    }
  }
};

void PrintTable() {
  size_t Width = 12;
  for (const FCase& C : Cases()) Width = std::max(Width, C.Name.size() + C.PeerName.size() + 5);
  const int W = int(Width);
  printf("\n%-*s %11s %11s %7s %7s\n", W, "case (peer)", "ours ns/op", "peer ns/op", "ratio", "target");
  for (const FCase& C : Cases()) {
    if (C.Ours < 0 && C.Peer < 0) continue;
    const std::string Label = C.Name + " (" + C.PeerName + ")" + (C.RealTime ? " *" : "");
    const double Ratio = C.Ours > 0 && C.Peer > 0 ? C.Ours / C.Peer : 0.0;
    char Target[16] = "";
    if (C.Target > 0) snprintf(Target, sizeof(Target), "<=%.1f", C.Target);
    const char* Verdict = C.Target <= 0 ? "" : Ratio <= C.Target ? "  met" : "  MISSED";
    printf("%-*s %11.2f %11.2f %7.2f %7s%s\n", W, Label.c_str(), C.Ours, C.Peer, Ratio, Target, Verdict);
    if (!C.OursNote.empty() || !C.PeerNote.empty())
      printf("%-*s ours: %s | peer: %s\n", W, "", C.OursNote.c_str(), C.PeerNote.c_str());
  }
  printf("ratio = ours / peer (CPU time per operation, wall time for cases marked *; below 1 ours is faster)\n");
}

// The engine's allocator of this process.
FMallocOrb GBenchMalloc;

}  // namespace

void AddBenchPair(const std::string& Case, const std::string& PeerName, long long Ops, FBenchBody Ours,
                  FBenchBody Peer, double TargetRatio, int FixedIterations, bool RealTime, bool ManualTime) {
  FCase C;
  C.Name = Case;
  C.PeerName = PeerName;
  C.Ops = Ops;
  C.Target = TargetRatio;
  C.RealTime = RealTime;
  Cases().push_back(C);
  for (auto [Side, Body] : {std::pair{"/ours", &Ours}, std::pair{"/peer", &Peer}}) {
    benchmark::internal::Benchmark* B = benchmark::RegisterBenchmark((Case + Side).c_str(), *Body);
    B->Unit(benchmark::kNanosecond);
    if (FixedIterations) B->Iterations(FixedIterations);
    if (ManualTime)
      B->UseManualTime();
    else if (RealTime)
      B->UseRealTime();
  }
}

int main(int Argc, char** Argv) {
  // A child of an engine case runs the engine's life alone, before any core start.
  if (IsEngineFramesChild(Argc, Argv)) return RunEngineFramesChild(Argc, Argv);
  // The C runtime's heap keeps fixed thresholds: left adaptive, whether a large
  // block is mapped afresh (and its pages faulted in) or taken from the heap
  // depends on what earlier cases freed, and a case's time on which ran before it
  // (the in-memory disc's file buffers of the package cases are such blocks).
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  // Room for the object-heavy cases; the defaults are the console's sizes.
  setenv("VMO_MEM2_MB", "1024", 0);
  // No disc: the allocator takes its built-in unit budgets, as for a map
  // without a budget file.
  HostResetSettings();
  HostSettings().Disc = "/nonexistent-bench-disc";
  appSetCmdLine("Bench");

  FMalloc* const Previous = GMalloc;
  GMalloc = &GBenchMalloc;
  GMalloc->Init();
  FName::StaticInit();
  UObject::StaticInit();

  RegisterMallocBenchmarks();
  RegisterNameBenchmarks();
  RegisterObjectBenchmarks();
  RegisterScriptBenchmarks();
  RegisterGXBenchmarks();
  RegisterModelBenchmarks();
  RegisterCollisionBenchmarks();
  RegisterNavigationBenchmarks();
  RegisterAnimationBenchmarks();
  RegisterSkinningBenchmarks();
  RegisterSoldierAIBenchmarks();
  RegisterDestinationBenchmarks();
  RegisterFrameBenchmarks();
  RegisterGUISortBenchmarks();
  RegisterGUIFrameBenchmarks();
  RegisterGUIListBenchmarks();
  RegisterParticleBenchmarks();
  RegisterTerrainBenchmarks();
  RegisterDecorationBenchmarks();
  RegisterEngineFrameBenchmarks();
  RegisterTriangleBenchmarks();
  RegisterContactBenchmarks();
  RegisterKineticWorldBenchmarks();

  benchmark::Initialize(&Argc, Argv);
  if (benchmark::ReportUnrecognizedArguments(Argc, Argv)) return 1;
  FTableReporter Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  PrintTable();
  benchmark::Shutdown();

  UObject::StaticExit();
  FName::StaticExit();
  // The memory stacks' spare chunks go back while their allocator lives (the
  // scene stack's destructor would free them after it).
  GMem.Exit();
  GMalloc->Exit();
  GMalloc = Previous;
  return 0;
}
