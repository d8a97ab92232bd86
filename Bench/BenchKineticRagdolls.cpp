// Two ten-part ragdolls on the kit on ODE: one lying on the floor, the other
// dropped across it, stepped 1200 times at 1/60 s while they fall, pile up
// and settle. Ours: the kit's bodies with the asset joints a ragdoll gets
// (skeletal: a ball joint whose cone and twist limit is a user-mode angular
// motor re-aimed before each solve), contacts in the kit's contact groups,
// stepped by the engine's world step (partitions, the kit's solve by ODE's
// quick step, integration). The peer: the same bodies on bare ODE ball
// joints with Euler angular motors holding the same angles as stops,
// contact joints, ODE's quick step at the same iteration count. Both sides
// take their contacts from the same code (balls against the floor and
// against the other ragdoll's balls), so the row weighs the joints and the
// step. One operation is the 1200 steps of a fresh pile.
#include "Bench/BenchKineticRagdolls.h"

#include <benchmark/benchmark.h>

#include <ode/ode.h>

#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "Engine/Physics/KineticGlue.h"
#include "Platform/Physics/KineticAssets.h"

namespace KineticRagdollBench {

constexpr int PARTS = 10, RAGDOLLS = 2, STEPS = 1200;
constexpr float STEP = 1.f / 60.f, GRAVITY = 9.81f, RADIUS = 0.12f, MASS = 1.f, FRICTION = 0.8f;
constexpr float CONE1 = 0.35f, CONE2 = 0.87f, TWIST = 0.3f;

// A figure standing along Z: pelvis, chest, head, two arms of two parts,
// two legs (the left of two parts); each part's parent comes before it.
const float LAYOUT[PARTS][3] = {{0, 0, 0},     {0, 0, 0.3f},     {0, 0, 0.6f},   {0.3f, 0, 0.3f}, {0.6f, 0, 0.3f},
                                {-0.3f, 0, 0.3f}, {-0.6f, 0, 0.3f}, {0.15f, 0, -0.3f}, {0.15f, 0, -0.6f},
                                {-0.15f, 0, -0.3f}};
const int PARENT[PARTS] = {-1, 0, 1, 1, 3, 1, 5, 0, 7, 0};

// Where a part starts: the first figure lies along X just above the floor,
// the second lies along Y across it, a little higher.
void PartStart(int Ragdoll, int Part, float Out[3]) {
  const float* L = LAYOUT[Part];
  if (Ragdoll == 0) {
    Out[0] = L[2];
    Out[1] = L[0];
    Out[2] = RADIUS + 0.01f;
  } else {
    Out[0] = L[0] + 0.1f;
    Out[1] = L[2];
    Out[2] = 3.f * RADIUS + 0.05f;
  }
}

// A joint's anchor (halfway between the parts) and its axes: the primary
// along the limb, the orthogonal across it.
void JointFrame(int Ragdoll, int Part, float Anchor[3], float Primary[3], float Orthogonal[3]) {
  float P[3], C[3];
  PartStart(Ragdoll, PARENT[Part], P);
  PartStart(Ragdoll, Part, C);
  float Length = 0.f;
  for (int i = 0; i < 3; i++) {
    Anchor[i] = 0.5f * (P[i] + C[i]);
    Primary[i] = C[i] - P[i];
    Length += Primary[i] * Primary[i];
  }
  Length = std::sqrt(Length);
  for (int i = 0; i < 3; i++)
    Primary[i] /= Length;
  // Both figures lie flat: the limbs are horizontal, so Z is across them.
  Orthogonal[0] = Orthogonal[1] = 0.f;
  Orthogonal[2] = 1.f;
}

// A contact of the step: ball A against ball B of the other figure (B -1:
// the floor), the normal from B towards A.
struct FContact {
  int A, B;
  float Position[3], Normal[3], Depth;
};

// The contacts of balls at Positions (RAGDOLLS x PARTS, kit units).
void FindContacts(const float (*Positions)[3], std::vector<FContact>& Out) {
  Out.clear();
  const int Count = RAGDOLLS * PARTS;
  for (int a = 0; a < Count; a++) {
    const float* P = Positions[a];
    if (P[2] < RADIUS)
      Out.push_back({a, -1, {P[0], P[1], 0.5f * (P[2] - RADIUS)}, {0, 0, 1}, RADIUS - P[2]});
    for (int b = a < PARTS ? PARTS : Count; b < Count; b++) {
      const float* Q = Positions[b];
      const float D[3] = {P[0] - Q[0], P[1] - Q[1], P[2] - Q[2]};
      const float Dist = std::sqrt(D[0] * D[0] + D[1] * D[1] + D[2] * D[2]);
      if (Dist >= 2.f * RADIUS || Dist <= 0.f)
        continue;
      FContact C{a, b, {}, {D[0] / Dist, D[1] / Dist, D[2] / Dist}, 2.f * RADIUS - Dist};
      for (int i = 0; i < 3; i++)
        C.Position[i] = Q[i] + C.Normal[i] * (RADIUS - 0.5f * C.Depth);
      Out.push_back(C);
    }
  }
}

struct FKitPile {
  FKdtWorld* World = nullptr;
  std::vector<FKdtBody*> Bodies;
  std::vector<FKdtConstraint*> Joints;
  std::map<std::pair<int, int>, FKdtContactGroup*> Groups;
  std::vector<FContact> Contacts;

  FKitPile() {
    World = KdtWorldCreate(0, 0, 1.f, 1.f);
    KdtWorldSetEpsilon(World, 1e-5f);
    KdtWorldSetGamma(World, 0.2f);
    // A level's world takes partitions of up to 256 rows (a bare world's
    // limit, 0, would drop every contact).
    KdtWorldSetMaxMatrixSize(World, 256);
    for (int r = 0; r < RAGDOLLS; r++)
      for (int p = 0; p < PARTS; p++) {
        FKdtBody* B = KdtBodyCreate(World);
        KdtBodySetMass(B, MASS);
        const float I = 0.4f * MASS * RADIUS * RADIUS;
        const float Tensor[3][3] = {{I, 0, 0}, {0, I, 0}, {0, 0, I}};
        KdtBodySetInertiaTensor(B, Tensor);
        float At[3];
        PartStart(r, p, At);
        KdtBodySetPosition(B, At[0], At[1], At[2]);
        KdtBodyEnable(B);
        Bodies.push_back(B);
        if (PARENT[p] < 0)
          continue;
        // The joint as a ragdoll's asset gives it, its frames in the parts'
        // frames (the bodies start unturned).
        FMeFJoint D;
        D.Kind = MEF_Skeletal;
        float Anchor[3], Primary[3], Orthogonal[3], Parent[3];
        JointFrame(r, p, Anchor, Primary, Orthogonal);
        PartStart(r, PARENT[p], Parent);
        for (int i = 0; i < 3; i++) {
          D.Frames[0].Position[i] = Anchor[i] - Parent[i];
          D.Frames[1].Position[i] = Anchor[i] - At[i];
          D.Frames[0].Primary[i] = D.Frames[1].Primary[i] = Primary[i];
          D.Frames[0].Orthogonal[i] = D.Frames[1].Orthogonal[i] = Orthogonal[i];
        }
        D.ConePrimary = CONE1;
        D.ConeSecondary = CONE2;
        D.TwistLow = -TWIST;
        D.TwistHigh = TWIST;
        FKdtConstraint* J = KdtConstraintCreateFromMeFJoint(&D, World, Bodies[r * PARTS + PARENT[p]], B);
        KdtConstraintEnable(J);
        Joints.push_back(J);
      }
  }
  ~FKitPile() { KdtWorldDestroy(World); }

  FKdtContactGroup* Group(int A, int B) {
    FKdtContactGroup*& G = Groups[{A, B}];
    if (!G) {
      G = KdtContactGroupCreate(World);
      KdtConstraintSetBodies(KdtContactGroupGetConstraint(G), Bodies[A], B < 0 ? nullptr : Bodies[B]);
    }
    return G;
  }
  void Step() {
    float Positions[RAGDOLLS * PARTS][3];
    for (size_t i = 0; i < Bodies.size(); i++) {
      KdtBodyGetPosition(Bodies[i], Positions[i]);
      KdtBodyAddForce(Bodies[i], 0.f, 0.f, -GRAVITY * MASS);
    }
    for (auto& [Key, G] : Groups) {
      KdtContactGroupReset(G);
      KdtConstraintDisable(KdtContactGroupGetConstraint(G));
    }
    FindContacts(Positions, Contacts);
    for (const FContact& C : Contacts) {
      FKdtContactGroup* G = Group(C.A, C.B);
      FKdtContact* K = KdtContactGroupCreateContact(G);
      for (int i = 0; i < 3; i++) {
        K->Position[i] = C.Position[i];
        K->Normal[i] = C.Normal[i];
      }
      K->Penetration = C.Depth;
      KdtContactParamsSetType(&K->Params, 2);
      KdtContactParamsSetFrictionModel(&K->Params, 1);
      KdtContactParamsSetFrictionCoeff(&K->Params, FRICTION);
      KdtConstraintEnable(KdtContactGroupGetConstraint(G));
    }
    KWorldStepSafeTime(World, STEP, nullptr, 0, 1);
  }
};

struct FPeerPile {
  dWorldID World;
  dJointGroupID ContactJoints;
  std::vector<dBodyID> Bodies;
  std::vector<FContact> Contacts;

  FPeerPile() {
    World = dWorldCreate();
    dWorldSetERP(World, 0.2);
    dWorldSetCFM(World, 1e-5);
    dWorldSetQuickStepNumIterations(World, 40);
    ContactJoints = dJointGroupCreate(0);
    for (int r = 0; r < RAGDOLLS; r++)
      for (int p = 0; p < PARTS; p++) {
        dBodyID B = dBodyCreate(World);
        dMass M;
        dMassSetSphereTotal(&M, MASS, RADIUS);
        dBodySetMass(B, &M);
        float At[3];
        PartStart(r, p, At);
        dBodySetPosition(B, At[0], At[1], At[2]);
        Bodies.push_back(B);
        if (PARENT[p] < 0)
          continue;
        dBodyID Parent = Bodies[r * PARTS + PARENT[p]];
        float Anchor[3], Primary[3], Orthogonal[3];
        JointFrame(r, p, Anchor, Primary, Orthogonal);
        dJointID Ball = dJointCreateBall(World, nullptr);
        dJointAttach(Ball, Parent, B);
        dJointSetBallAnchor(Ball, Anchor[0], Anchor[1], Anchor[2]);
        // Euler angles: the swing across the limb on the parent, the twist
        // along it on the child, their stops the cone's and the twist's.
        dJointID Motor = dJointCreateAMotor(World, nullptr);
        dJointAttach(Motor, Parent, B);
        dJointSetAMotorMode(Motor, dAMotorEuler);
        dJointSetAMotorAxis(Motor, 0, 1, Orthogonal[0], Orthogonal[1], Orthogonal[2]);
        dJointSetAMotorAxis(Motor, 2, 2, Primary[0], Primary[1], Primary[2]);
        dJointSetAMotorParam(Motor, dParamLoStop, -CONE1);
        dJointSetAMotorParam(Motor, dParamHiStop, CONE1);
        dJointSetAMotorParam(Motor, dParamLoStop2, -CONE2);
        dJointSetAMotorParam(Motor, dParamHiStop2, CONE2);
        dJointSetAMotorParam(Motor, dParamLoStop3, -TWIST);
        dJointSetAMotorParam(Motor, dParamHiStop3, TWIST);
      }
  }
  ~FPeerPile() {
    dJointGroupDestroy(ContactJoints);
    dWorldDestroy(World);
  }
  void Step() {
    float Positions[RAGDOLLS * PARTS][3];
    for (size_t i = 0; i < Bodies.size(); i++) {
      const dReal* P = dBodyGetPosition(Bodies[i]);
      for (int j = 0; j < 3; j++)
        Positions[i][j] = (float)P[j];
      dBodyAddForce(Bodies[i], 0, 0, -GRAVITY * MASS);
    }
    dJointGroupEmpty(ContactJoints);
    FindContacts(Positions, Contacts);
    for (const FContact& C : Contacts) {
      dContact K{};
      K.surface.mode = dContactMu2 | dContactApprox1;
      K.surface.mu = K.surface.mu2 = FRICTION;
      for (int i = 0; i < 3; i++) {
        K.geom.pos[i] = C.Position[i];
        K.geom.normal[i] = C.Normal[i];
      }
      K.geom.depth = C.Depth;
      dJointID J = dJointCreateContact(World, ContactJoints, &K);
      dJointAttach(J, Bodies[C.A], C.B < 0 ? nullptr : Bodies[C.B]);
    }
    dWorldQuickStep(World, STEP);
  }
};

// Steps a new pile STEPS times per round; making and freeing it is not timed.
template <class TPile>
void StepPiles(benchmark::State& State) {
  for (auto _ : State) {
    State.PauseTiming();
    TPile* Pile = new TPile;
    State.ResumeTiming();
    for (int s = 0; s < STEPS; s++)
      Pile->Step();
    State.PauseTiming();
    delete Pile;
    State.ResumeTiming();
  }
}
void Ours(benchmark::State& State) { StepPiles<FKitPile>(State); }
void Peer(benchmark::State& State) {
  dInitODE2(0);
  StepPiles<FPeerPile>(State);
  dCloseODE();
}

}  // namespace KineticRagdollBench

void RegisterKineticRagdollBench() {
  benchmark::RegisterBenchmark("KineticRagdolls/ours", KineticRagdollBench::Ours);
  benchmark::RegisterBenchmark("KineticRagdolls/peer", KineticRagdollBench::Peer);
}
