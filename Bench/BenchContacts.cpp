// The contact update: 200 awake rigid boxes in a grid, each touching its
// neighbours, their pairs found through the level's octree, kept, and handed
// to the narrow phase by KUpdateContacts, beside ODE's own hash space
// colliding the same boxes. Both sides do the same work: the peer's boxes
// are awake bodies too, its space holds a world (a floor of triangles below
// the boxes, as the level's world model is paired with every box), and its
// near callback turns every contact into a contact joint, as the update
// turns each into a dynamics contact of its pair's group.
#include "Bench/BenchKineticScene.h"
#include "Bench/BenchPairs.h"

#include <vector>

#include "Platform/Physics/KineticCollision.h"

// A namespace of its own: the benchmarks build in unity batches.
namespace ContactsBench {

// 20 by 10 boxes of 100 units, 99 apart: each overlaps its neighbours by one
// unit.
constexpr int BOXES_X = 20, BOXES_Y = 10;
constexpr float SIDE = 100.f, SPACING = 99.f;
constexpr int MAX_CONTACTS = 10;  // per pair, as the engine's request keeps

struct FScene {
  ULevel* Level = nullptr;
  dWorldID World = nullptr;
  dSpaceID Space = nullptr;
  dJointGroupID Joints = nullptr;
  std::vector<float> FloorPoints;
  std::vector<dTriIndex> FloorIndices;
};

FScene& Scene() {
  static FScene S;
  if (S.Level)
    return S;
  ALevelInfo* Info = MakeKineticLevel(S.Level);
  UStaticMesh* Mesh = MakeKineticBoxMesh(SIDE);

  dInitODE2(0);
  S.World = dWorldCreate();
  S.Space = dHashSpaceCreate(nullptr);
  S.Joints = dJointGroupCreate(0);
  // The floor: two triangles under the whole grid, facing up, 150 units
  // below the boxes' bottoms.
  MakeODEFloor(S.Space, -2.f, (BOXES_X + 1) * SPACING * 0.02f, S.FloorPoints, S.FloorIndices);
  for (int y = 0; y < BOXES_Y; y++)
    for (int x = 0; x < BOXES_X; x++) {
      const FVector Location(x * SPACING, y * SPACING, 200.f);
      PlaceKineticBox(S.Level, Info, Mesh, Location, SIDE * 0.5f, SIDE * 0.5f, 1);
      MakeODEBox(S.World, S.Space, SIDE, Location);
    }
  return S;
}

void Ours(benchmark::State& State) {
  FScene& S = Scene();
  if (S.Level->ContactActors.Num() != BOXES_X * BOXES_Y) {
    State.SkipWithError("the boxes are not all in the contact update");
    return;
  }
  for (auto _ : State)
    KUpdateContacts(S.Level->ContactActors, S.Level, 0);
  // The contacts the update left in its pairs' groups: the same work as the
  // peer's only when the kit's narrow phase found them.
  int Contacts = 0;
  for (TMap<QWORD, void*>::TIterator It(S.Level->ModelPairMap); It; ++It)
    if (auto* Group = (FKdtContactGroup*)((FMcdModelPair*)It.Value())->ResponseData)
      Contacts += KdtContactGroupGetCount(Group);
  if (Contacts == 0)
    State.SkipWithError("the boxes found no contact");
  State.counters["pairs"] = S.Level->ModelPairMap.Num();
  State.counters["contacts"] = Contacts;
}

// The peer's near callback: every pair the space finds is collided, and each
// contact becomes a contact joint between the two bodies, with friction,
// bounce and softness as the engine's contacts carry.
struct FPeerContacts {
  FScene* Scene;
  dContactGeom Contacts[MAX_CONTACTS];
  int Total = 0;
};
void Near(void* Data, dGeomID G1, dGeomID G2) {
  auto* Out = (FPeerContacts*)Data;
  const int Count = dCollide(G1, G2, MAX_CONTACTS, Out->Contacts, sizeof(dContactGeom));
  for (int n = 0; n < Count; n++) {
    dContact Joint{};
    Joint.surface.mode = dContactSlip1 | dContactSlip2 | dContactBounce | dContactSoftCFM;
    Joint.surface.mu = dInfinity;
    Joint.surface.slip1 = Joint.surface.slip2 = 0.01f;
    Joint.surface.soft_cfm = 0.001f;
    Joint.geom = Out->Contacts[n];
    dJointID J = dJointCreateContact(Out->Scene->World, Out->Scene->Joints, &Joint);
    dJointAttach(J, dGeomGetBody(G1), dGeomGetBody(G2));
  }
  Out->Total += Count;
}

void Peer(benchmark::State& State) {
  FScene& S = Scene();
  int Total = 0;
  for (auto _ : State) {
    FPeerContacts Out;
    Out.Scene = &S;
    dSpaceCollide(S.Space, &Out, Near);
    dJointGroupEmpty(S.Joints);
    benchmark::DoNotOptimize(Out.Total);
    if (Out.Total == 0)
      State.SkipWithError("the boxes found no contact");
    Total = Out.Total;
  }
  State.counters["contacts"] = Total;
}

}  // namespace ContactsBench

void RegisterContactBenchmarks() {
  AddBenchPair("Contact update: 200 awake boxes", "ODE hash space collision", 1, ContactsBench::Ours,
               ContactsBench::Peer, 2.0);
}
