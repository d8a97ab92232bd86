// The level's rigid-body tick: 25 boxes in five stacks of five, dropped with
// gaps between them onto a room's floor, where they land, stack and come to
// rest; one KTickLevelKinetic of 1/60 s (contact update, partitions, the
// solve, integration and the actors following their bodies) beside the same
// boxes in a plain ODE world (hash space, a floor of two triangles, contact
// joints, dWorldQuickStep with 40 iterations, ODE's auto-disable). Every 120
// ticks both sides drop their boxes again, so the run keeps falling,
// landing and resting stacks in the same proportions.
#include "Bench/BenchKineticScene.h"
#include "Bench/BenchPairs.h"

#include <vector>

#include "Engine/Actors/Brush.h"
#include "Engine/Render/Model.h"
#include "Tests/Support/EngineFixtures/ModelBuilder.h"

// A namespace of its own: the benchmarks build in unity batches.
namespace KineticWorldBench {

constexpr int STACKS = 5, HEIGHT = 5;
constexpr float SIDE = 100.f, GAP = 20.f, STACK_SPACING = 300.f;
constexpr float GRAVITY = -950.f;  // engine units a second squared
constexpr float TICK = 1.f / 60.f;
constexpr int CYCLE = 120;        // ticks from one drop to the next
constexpr int MAX_CONTACTS = 10;  // per pair, as the engine's request keeps

// Where box Level of stack Stack starts, engine units: the bottom one a gap
// above the floor at Z 0, each one a gap above the one below.
FVector Start(int Stack, int Level) {
  return FVector(Stack * STACK_SPACING, 0.f, SIDE * 0.5f + GAP + Level * (SIDE + GAP));
}

struct FScene {
  ULevel* Level = nullptr;
  std::vector<AActor*> Boxes;
  int OursTicks = 0;
  dWorldID World = nullptr;
  dSpaceID Space = nullptr;
  dJointGroupID Joints = nullptr;
  std::vector<dBodyID> Bodies;
  std::vector<float> FloorPoints;
  std::vector<dTriIndex> FloorIndices;
  int PeerTicks = 0;
};

FScene& Scene() {
  static FScene S;
  if (S.Level)
    return S;
  // One room whose floor is at Z 0, under all the stacks.
  UModel* Model = (UModel*)MakeRootedObject(UModel::StaticClass());
  FModelBuilder Builder;
  Builder.AddRoom(FBox(FVector(-500.f, -500.f, 0.f), FVector(STACKS * STACK_SPACING + 500.f, 500.f, 1000.f)), 1);
  Builder.Build(Model);
  ALevelInfo* Info = MakeKineticLevel(S.Level, Model);
  APhysicsVolume* Volume = (APhysicsVolume*)MakeRootedObject(APhysicsVolume::StaticClass());
  Volume->Gravity = FVector(0.f, 0.f, GRAVITY);
  UStaticMesh* Mesh = MakeKineticBoxMesh(SIDE);

  dInitODE2(0);
  S.World = dWorldCreate();
  dWorldSetGravity(S.World, 0, 0, GRAVITY * 0.02f);
  dWorldSetQuickStepNumIterations(S.World, 40);
  dWorldSetAutoDisableFlag(S.World, 1);
  S.Space = dHashSpaceCreate(nullptr);
  S.Joints = dJointGroupCreate(0);
  MakeODEFloor(S.Space, -10.f, (STACKS * STACK_SPACING + 500.f) * 0.02f, S.FloorPoints, S.FloorIndices);
  // The boxes block nothing: a stack's boxes follow their bodies unhindered.
  // Their cylinders reach past their corners and faces, so that neighbours
  // are paired before they touch.
  for (int s = 0; s < STACKS; s++)
    for (int l = 0; l < HEIGHT; l++) {
      AActor* Actor = PlaceKineticBox(S.Level, Info, Mesh, Start(s, l), SIDE * 0.75f, SIDE * 0.6f, 0);
      Actor->CurrentPhysicsVolume = Volume;
      S.Boxes.push_back(Actor);
      S.Bodies.push_back(MakeODEBox(S.World, S.Space, SIDE, Start(s, l)));
    }
  return S;
}

// Both sides' boxes back at their starts, upright, still and awake.
void DropOurs(FScene& S) {
  for (size_t i = 0; i < S.Boxes.size(); i++) {
    AActor* Actor = S.Boxes[i];
    const FVector Location = Start((int)i / HEIGHT, (int)i % HEIGHT);
    S.Level->FarMoveActor(Actor, Location, 0, 1);
    FKdtBody* Body = McdModelGetBody((FMcdModel*)Actor->getKModel());
    KdtBodySetPosition(Body, Location.X * 0.02f, Location.Y * 0.02f, Location.Z * 0.02f);
    KdtBodySetQuaternion(Body, 1.f, 0.f, 0.f, 0.f);
    KdtBodySetLinearVelocity(Body, 0.f, 0.f, 0.f);
    KdtBodySetAngularVelocity(Body, 0.f, 0.f, 0.f);
    KdtBodyEnable(Body);
  }
}
void DropPeer(FScene& S) {
  for (size_t i = 0; i < S.Bodies.size(); i++) {
    const FVector Location = Start((int)i / HEIGHT, (int)i % HEIGHT) * 0.02f;
    dBodyID Body = S.Bodies[i];
    dBodySetPosition(Body, Location.X, Location.Y, Location.Z);
    const dQuaternion Identity = {1, 0, 0, 0};
    dBodySetQuaternion(Body, Identity);
    dBodySetLinearVel(Body, 0, 0, 0);
    dBodySetAngularVel(Body, 0, 0, 0);
    dBodyEnable(Body);
  }
}

void Ours(benchmark::State& State) {
  FScene& S = Scene();
  // Awake at the start, every box is in the contact update (sleeping ones
  // leave it later).
  if (S.OursTicks == 0 && S.Level->ContactActors.Num() != STACKS * HEIGHT) {
    State.SkipWithError("the boxes are not all in the contact update");
    return;
  }
  int Awake = 0;
  for (auto _ : State) {
    if (S.OursTicks++ % CYCLE == 0)
      DropOurs(S);
    KTickLevelKinetic(S.Level, TICK);
    KClearLevelKineticStepped(S.Level);
  }
  for (AActor* Actor : S.Boxes)
    Awake += KdtBodyIsEnabled(McdModelGetBody((FMcdModel*)Actor->getKModel())) ? 1 : 0;
  State.counters["awake"] = Awake;
  State.counters["top_z"] = S.Boxes.back()->Location.Z;
}

// The peer's near callback: every pair the space finds is collided, each
// contact a contact joint with friction, bounce and softness.
struct FPeerContacts {
  FScene* Scene;
  dContactGeom Contacts[MAX_CONTACTS];
};
void Near(void* Data, dGeomID G1, dGeomID G2) {
  auto* Out = (FPeerContacts*)Data;
  dBodyID B1 = dGeomGetBody(G1), B2 = dGeomGetBody(G2);
  // Two sleeping boxes, or a sleeping box and the floor, make no contact.
  if ((!B1 || !dBodyIsEnabled(B1)) && (!B2 || !dBodyIsEnabled(B2)))
    return;
  const int Count = dCollide(G1, G2, MAX_CONTACTS, Out->Contacts, sizeof(dContactGeom));
  for (int n = 0; n < Count; n++) {
    dContact Joint{};
    Joint.surface.mode = dContactBounce | dContactSoftCFM;
    Joint.surface.mu = 1.f;
    Joint.surface.soft_cfm = 0.001f;
    Joint.geom = Out->Contacts[n];
    dJointID J = dJointCreateContact(Out->Scene->World, Out->Scene->Joints, &Joint);
    dJointAttach(J, B1, B2);
  }
}

void Peer(benchmark::State& State) {
  FScene& S = Scene();
  for (auto _ : State) {
    if (S.PeerTicks++ % CYCLE == 0)
      DropPeer(S);
    FPeerContacts Out;
    Out.Scene = &S;
    dSpaceCollide(S.Space, &Out, Near);
    dWorldQuickStep(S.World, TICK);
    dJointGroupEmpty(S.Joints);
  }
  int Awake = 0;
  for (dBodyID Body : S.Bodies)
    Awake += dBodyIsEnabled(Body) ? 1 : 0;
  State.counters["awake"] = Awake;
  State.counters["top_z"] = dBodyGetPosition(S.Bodies.back())[2] * 50.f;
}

}  // namespace KineticWorldBench

void RegisterKineticWorldBenchmarks() {
  AddBenchPair("Kinetic tick: 25 boxes in five falling stacks", "ODE world, quick step 40 iterations", 1,
               KineticWorldBench::Ours, KineticWorldBench::Peer, 2.0);
}
