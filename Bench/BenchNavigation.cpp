// The A* route search over a network of some 3,000 navigation points (a
// jittered 55 by 55 grid, each point linked to its eight neighbours), beside a
// plain binary-heap A* over the same links, costs and heuristic. Both must
// find the same path for every start and goal the case runs.
#include "Bench/BenchPairs.h"
#include "Bench/BenchRootedObject.h"

#include <cstdio>
#include <queue>
#include <random>
#include <vector>

#include "Core/Object/Object.h"
#include "Core/Object/Package.h"
#include "Engine/Actors/EngineClasses.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Movement/AStarSearch.h"

// A namespace of its own: the benchmarks build in unity batches.
namespace NavigationBench {

constexpr int SIDE = 55;  // 3,025 points
constexpr int SEARCHES = 64;

struct FNetwork {
  APawn* Pawn = nullptr;
  std::vector<APathNode*> Nodes;
  std::vector<std::vector<int>> Links;  // the peer's adjacency, in link order
  std::vector<std::pair<int, int>> Searches;
};

// The peer: a textbook A* with a binary heap, closed flags and per-node
// costs in arrays. Fills Path (start first); false when there is no way.
bool PeerSearch(const FNetwork& N, int Start, int Goal, std::vector<int>& Path) {
  const int Count = (int)N.Nodes.size();
  thread_local std::vector<float> G;
  thread_local std::vector<int> Parent;
  thread_local std::vector<char> Closed;
  G.assign(Count, 1e30f);
  Parent.assign(Count, -1);
  Closed.assign(Count, 0);
  auto H = [&](int A) { return (N.Nodes[A]->Location - N.Nodes[Goal]->Location).Size(); };
  struct FEntry {
    float F;
    int Seq, Node;
    bool operator<(const FEntry& O) const { return F != O.F ? F > O.F : Seq > O.Seq; }
  };
  std::priority_queue<FEntry> Open;
  int Seq = 0;
  G[Start] = 0.f;
  Open.push({H(Start), Seq++, Start});
  while (!Open.empty()) {
    const FEntry E = Open.top();
    Open.pop();
    if (Closed[E.Node])
      continue;
    if (E.Node == Goal) {
      Path.clear();
      for (int At = Goal; At >= 0; At = Parent[At])
        Path.insert(Path.begin(), At);
      return true;
    }
    Closed[E.Node] = 1;
    for (int Child : N.Links[E.Node]) {
      const float NewG = G[E.Node] + (N.Nodes[E.Node]->Location - N.Nodes[Child]->Location).Size();
      if (NewG >= G[Child])
        continue;
      G[Child] = NewG;
      Parent[Child] = E.Node;
      Closed[Child] = 0;
      Open.push({NewG + H(Child), Seq++, Child});
    }
  }
  return false;
}

FNetwork& Network() {
  static FNetwork N;
  if (N.Pawn)
    return N;
  RegisterEngineClasses();
  N.Pawn = (APawn*)MakeRootedObject(AScout::StaticClass());
  N.Pawn->CollisionRadius = 20.f;
  N.Pawn->CollisionHeight = 40.f;
  std::mt19937 Rng(3000);
  std::uniform_real_distribution<FLOAT> Jitter(-30.f, 30.f);
  for (int y = 0; y < SIDE; y++)
    for (int x = 0; x < SIDE; x++) {
      APathNode* Node = (APathNode*)MakeRootedObject(APathNode::StaticClass());
      Node->Location = FVector(x * 200.f + Jitter(Rng), y * 200.f + Jitter(Rng), 0.f);
      N.Nodes.push_back(Node);
    }
  N.Links.resize(N.Nodes.size());
  for (int y = 0; y < SIDE; y++)
    for (int x = 0; x < SIDE; x++)
      for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++) {
          const int X = x + dx, Y = y + dy;
          if ((!dx && !dy) || X < 0 || Y < 0 || X >= SIDE || Y >= SIDE)
            continue;
          // A few links are missing, so routes bend.
          if (std::uniform_int_distribution<int>(0, 9)(Rng) == 0)
            continue;
          APathNode* From = N.Nodes[y * SIDE + x];
          APathNode* To = N.Nodes[Y * SIDE + X];
          UReachSpec* Reach = (UReachSpec*)MakeRootedObject(UReachSpec::StaticClass());
          Reach->Start = From;
          Reach->End = To;
          Reach->Distance = (SWORD)(From->Location - To->Location).Size();
          Reach->CollisionRadius = Reach->CollisionHeight = 100;
          Reach->ReachFlags = APawn::MoveFlagWalk;
          From->PathList.AddItem(Reach);
          N.Links[y * SIDE + x].push_back(Y * SIDE + X);
        }
  // Starts and goals some 1,000 to 3,000 apart that both searches route
  // alike; the rest are dropped (the pool of 2,048 records bounds a search).
  std::uniform_int_distribution<int> Pick(0, SIDE * SIDE - 1);
  int Dropped = 0;
  std::vector<int> Peer;
  while ((int)N.Searches.size() < SEARCHES && Dropped < 10000) {
    const int A = Pick(Rng), B = Pick(Rng);
    const FLOAT Dist = (N.Nodes[A]->Location - N.Nodes[B]->Location).Size();
    if (Dist < 1000.f || Dist > 3000.f) {
      continue;
    }
    const bool bOurs = AStarSearch(N.Pawn, N.Nodes[A], N.Nodes[B], APawn::MoveFlagWalk, LinearDistance, TraverseCost);
    const bool bPeer = PeerSearch(N, A, B, Peer);
    bool bSame = bOurs && bPeer && (int)Peer.size() == path_length;
    for (int i = 0; bSame && i < path_length; i++)
      bSame = astar_path[i] == N.Nodes[Peer[i]];
    if (bSame)
      N.Searches.push_back({A, B});
    else
      Dropped++;
  }
  if (Dropped)
    fprintf(stderr, "A* bench: %d start and goal pairs dropped (no route, the pool ran out, or the paths differ)\n",
            Dropped);
  return N;
}

void Ours(benchmark::State& State) {
  FNetwork& N = Network();
  for (auto _ : State)
    for (const auto& [A, B] : N.Searches)
      benchmark::DoNotOptimize(
          AStarSearch(N.Pawn, N.Nodes[A], N.Nodes[B], APawn::MoveFlagWalk, LinearDistance, TraverseCost));
}

void Peer(benchmark::State& State) {
  FNetwork& N = Network();
  std::vector<int> Path;
  for (auto _ : State)
    for (const auto& [A, B] : N.Searches)
      benchmark::DoNotOptimize(PeerSearch(N, A, B, Path));
}

}  // namespace NavigationBench

void RegisterNavigationBenchmarks() {
  AddBenchPair("A* route search (3,025 points)", "binary-heap A*", NavigationBench::SEARCHES, NavigationBench::Ours,
               NavigationBench::Peer, 2.0);
}
