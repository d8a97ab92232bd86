// Registration of benchmark cases in pairs (ours and a peer, run one after the
// other) and the closing table of both times and their ratio.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

// The body of one side of a case; a benchmark iteration performs Ops operations.
using FBenchBody = std::function<void(benchmark::State&)>;

// Registers "<Case>/ours" and "<Case>/peer". Times in the table are per
// operation (one iteration / Ops). Target, when not empty, is the ratio the case
// must stay within ("<= 1.0").
// With RealTime the case is timed by the wall clock (work on other threads counts),
// else by the calling thread's CPU time; with ManualTime too, each iteration's wall
// time is what the body gives (State.SetIterationTime).
void AddBenchPair(const std::string& Case, const std::string& PeerName, long long Ops, FBenchBody Ours,
                  FBenchBody Peer, double TargetRatio = 0.0, int FixedIterations = 0, bool RealTime = false,
                  bool ManualTime = false);

// The cases of each file.
void RegisterMallocBenchmarks();
void RegisterNameBenchmarks();
void RegisterObjectBenchmarks();
void RegisterScriptBenchmarks();
void RegisterGXBenchmarks();
void RegisterModelBenchmarks();
void RegisterCollisionBenchmarks();
void RegisterNavigationBenchmarks();
void RegisterAnimationBenchmarks();
void RegisterSkinningBenchmarks();
void RegisterSoldierAIBenchmarks();
void RegisterDestinationBenchmarks();
void RegisterFrameBenchmarks();
void RegisterGUISortBenchmarks();
void RegisterGUIFrameBenchmarks();
void RegisterGUIListBenchmarks();
void RegisterParticleBenchmarks();
void RegisterTerrainBenchmarks();
void RegisterDecorationBenchmarks();
void RegisterEngineFrameBenchmarks();

// The engine's cases run their life in a child process, this program started
// again with "--engine-frames=CASE --result=FILE" (Bench/BenchEngineFrame.cpp).
bool IsEngineFramesChild(int Argc, char** Argv);
int RunEngineFramesChild(int Argc, char** Argv);
void RegisterTriangleBenchmarks();
void RegisterContactBenchmarks();
void RegisterKineticWorldBenchmarks();
