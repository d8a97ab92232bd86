// The dynamics half of the physics kit on ODE (double precision). An ODE
// body sits at the kit body's centre of mass with the body's orientation;
// the kit transform is the body's own frame, whose origin lies at minus the
// centre-of-mass offset from there. Masses and inertias are the kit's as
// given (the engine clamps them). ODE's gravity is zero and its own
// auto-disable stays off: the engine decides when bodies sleep. The
// engine's world step solves partitions with KdtWorldSolve (ODE's quick
// step) and integrates the bodies itself.
#include "Platform/Physics/CarWheel.h"
#include "Platform/Physics/KineticAssets.h"
#include "Platform/Physics/KineticCollisionObjects.h"
#include "Platform/Physics/KineticConstraints.h"
#include "Platform/Physics/KineticContactStore.h"
#include "Platform/Physics/ODE/KineticConstraintsODE.h"
#include "Platform/Physics/ODE/KineticJointsODE.h"

#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

struct FKdtWorld {
  dWorldID World;
  float LengthScale;
  float MassScale;
  int bCheckSim = 0;
  int bAutoDisable = 0;
  float Epsilon = 0.f;
  float Gamma = 0.f;
  float Thresholds[4] = {0, 0, 0, 0};
  int MaxMatrixSize = 0;
  KdtBodyCallback OnDisable = nullptr;
  KdtBodyCallback OnEnable = nullptr;
  KdtContactGroupCallback OnGroupDestroy = nullptr;
  std::vector<FKdtBody*> Bodies;
  float AliveWindow = 0.4f;
  int Iterations = 40;
  std::vector<FKdtBody*> Held;  // bodies a solve holds still
  // The contact joints of the step in progress, made from the enabled
  // contact groups and emptied after it, with the feedback of each.
  dJointGroupID ContactJoints = nullptr;
  struct FStepContact {
    FKdtContact* Contact;
    dJointID Joint;
    dJointID Adhesion;
    dJointFeedback Feedback;
    dJointFeedback AdhesionFeedback;
  };
  std::vector<FStepContact> StepContacts;
};

struct FKdtBody {
  FKdtWorld* World;
  dBodyID Body;
  float Mass = 1.f;
  float InvMass = 1.f;
  float Inertia[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  float InvInertia[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  MeVector3 CenterOfMass = {0, 0, 0};  // body frame
  MeMatrix4 TM;                        // the kit transform, kept for models that point at it
  void* UserData = nullptr;
  FMcdModel* Model = nullptr;
  std::vector<FKdtConstraint*> Constraints;
  float LinDamping = 0.f;
  float AngDamping = 0.f;
  int bNonSpherical = 0;
  // What the engine's world step reads and keeps.
  float EnabledTime = 0.f;
  MeVector3 LinAcc = {0, 0, 0};
  MeVector3 AngAcc = {0, 0, 0};
  MeVector3 FastSpinAxis = {0, 0, 0};  // body frame; zero for none
  int Flags = 0;
  int Partition = -1;
  int IndexInPartition = -1;
  int GlobalIndex = -1;
  int bInSolve = 0;
  // Impulses waiting for the next step, and the velocity before the step
  // (for the acceleration over it).
  dVector3 PendingImpulse = {0, 0, 0};
  dVector3 PendingAngularImpulse = {0, 0, 0};
  dVector3 VelocityBefore = {0, 0, 0};
};

struct FKdtConstraint {
  int Type;
  FKdtBody* Bodies[2];
  void* UserData;
  float SteeringAngle;  // car wheels
  FKdtWorld* World = nullptr;
  dJointID Joint = nullptr;  // the ODE joint, while enabled
  dJointFeedback Feedback = {};
  int bEnabled = 0;
  // Angular joints: rotation about the primary axis, and the spring.
  int bRotationEnabled = 1;
  float Stiffness = 0.f;
  float Damping = 0.f;
  float Axes[2][6] = {{0, 0, 1, 1, 0, 0}, {0, 0, 1, 1, 0, 0}};
  int Flags = 0;  // the partitioning's
  FKJointODE* Limb = nullptr;  // an asset's ball, hinge or skeletal joint
  FKConstraintODE* Ode = nullptr;  // the constraint actors' joints
};

struct FKdtContactGroup {
  FKdtConstraint Constraint;
  FKdtContactStore Store;
};

namespace {

int GLiveWorlds = 0;

// The kit transform from the ODE body, and the ODE body from a transform.
void ReadTransform(FKdtBody* B) {
  const dReal* R = dBodyGetRotation(B->Body);  // 3x4 rows, column form
  const dReal* P = dBodyGetPosition(B->Body);
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++)
      B->TM[i][j] = (float)R[j * 4 + i];
    B->TM[i][3] = 0.f;
  }
  for (int j = 0; j < 3; j++) {
    float Offset = 0.f;
    for (int i = 0; i < 3; i++)
      Offset += B->CenterOfMass[i] * B->TM[i][j];
    B->TM[3][j] = (float)P[j] - Offset;
  }
  B->TM[3][3] = 1.f;
}

void WriteTransform(FKdtBody* B, const MeMatrix4 TM) {
  dMatrix3 R;
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++)
      R[j * 4 + i] = TM[i][j];
    R[i * 4 + 3] = 0;
  }
  dBodySetRotation(B->Body, R);
  dReal P[3];
  for (int j = 0; j < 3; j++) {
    P[j] = TM[3][j];
    for (int i = 0; i < 3; i++)
      P[j] += B->CenterOfMass[i] * TM[i][j];
  }
  dBodySetPosition(B->Body, P[0], P[1], P[2]);
  ReadTransform(B);
}

// Without non-spherical inertia the body turns as a sphere of the tensor's
// mean diagonal.
void WriteMass(FKdtBody* B) {
  dMass M;
  if (B->bNonSpherical) {
    dMassSetParameters(&M, B->Mass > 0 ? B->Mass : 1e-6, 0, 0, 0, B->Inertia[0][0], B->Inertia[1][1],
                       B->Inertia[2][2], B->Inertia[0][1], B->Inertia[0][2], B->Inertia[1][2]);
  } else {
    const float Mean = (B->Inertia[0][0] + B->Inertia[1][1] + B->Inertia[2][2]) / 3.f;
    dMassSetParameters(&M, B->Mass > 0 ? B->Mass : 1e-6, 0, 0, 0, Mean, Mean, Mean, 0, 0, 0);
  }
  dBodySetMass(B->Body, &M);
}

dReal Dot3(const dVector3 A, const dVector3 B) { return A[0] * B[0] + A[1] * B[1] + A[2] * B[2]; }

// The world frame's axes of a body's relative axis (the world's own without
// a body).
void WorldAxis(const FKdtBody* B, const float* Rel, dVector3 Out) {
  for (int j = 0; j < 3; j++)
    Out[j] = B ? Rel[0] * B->TM[0][j] + Rel[1] * B->TM[1][j] + Rel[2] * B->TM[2][j] : Rel[j];
}

// The upright joint as ODE's angular motor in user mode: two axes
// perpendicular to the second frame's primary axis, each a stop at angle 0
// whose ERP and CFM make the spring at this step (a third about the primary
// axis while rotation is disabled). The angles are the first body's primary
// axis tilted towards them, set before every step.
void UpdateAngular3(FKdtConstraint* C, float Step) {
  FKdtBody* B = C->Bodies[0];
  if (!C->Joint || !B || Step <= 0.f)
    return;
  dVector3 Up, Ortho, Side, BodyUp, BodyOrtho;
  WorldAxis(C->Bodies[1], C->Axes[1], Up);
  WorldAxis(C->Bodies[1], C->Axes[1] + 3, Ortho);
  Side[0] = Up[1] * Ortho[2] - Up[2] * Ortho[1];
  Side[1] = Up[2] * Ortho[0] - Up[0] * Ortho[2];
  Side[2] = Up[0] * Ortho[1] - Up[1] * Ortho[0];
  WorldAxis(B, C->Axes[0], BodyUp);
  WorldAxis(B, C->Axes[0] + 3, BodyOrtho);
  const int Axes = C->bRotationEnabled ? 2 : 3;
  dJointSetAMotorNumAxes(C->Joint, Axes);
  dJointSetAMotorAxis(C->Joint, 0, 0, Ortho[0], Ortho[1], Ortho[2]);
  dJointSetAMotorAxis(C->Joint, 1, 0, Side[0], Side[1], Side[2]);
  // Turning the body about Ortho by a moves its up axis towards -Side.
  dJointSetAMotorAngle(C->Joint, 0, -std::atan2(Dot3(BodyUp, Side), Dot3(BodyUp, Up)));
  dJointSetAMotorAngle(C->Joint, 1, std::atan2(Dot3(BodyUp, Ortho), Dot3(BodyUp, Up)));
  if (Axes == 3) {
    dJointSetAMotorAxis(C->Joint, 2, 0, Up[0], Up[1], Up[2]);
    dJointSetAMotorAngle(C->Joint, 2,
                         std::atan2(Dot3(BodyOrtho, Side), Dot3(BodyOrtho, Ortho)));
  }
  // A spring of stiffness k and damping d at step h: ERP = hk / (hk + d),
  // CFM = 1 / (hk + d). No stiffness holds rigidly.
  const float HK = Step * C->Stiffness, Sum = HK + C->Damping;
  const bool bSpring = C->Stiffness > 0.f && Sum > 0.f;
  const dReal Erp = bSpring ? HK / Sum : 0.8, Cfm = bSpring ? 1.f / Sum : 1e-5;
  const int Params[3][4] = {{dParamLoStop, dParamHiStop, dParamStopERP, dParamStopCFM},
                            {dParamLoStop2, dParamHiStop2, dParamStopERP2, dParamStopCFM2},
                            {dParamLoStop3, dParamHiStop3, dParamStopERP3, dParamStopCFM3}};
  for (int a = 0; a < Axes; a++) {
    dJointSetAMotorParam(C->Joint, Params[a][0], 0);
    dJointSetAMotorParam(C->Joint, Params[a][1], 0);
    dJointSetAMotorParam(C->Joint, Params[a][2], Erp);
    dJointSetAMotorParam(C->Joint, Params[a][3], Cfm);
  }
}

// The kit's world epsilon and contact softness give velocity per unit
// impulse; ODE's CFM gives it per unit force, so it is the compliance times
// the step. Passed as they were, a step of 1/60 s made every contact 60
// times softer than the kit's: stacked boxes sank into one another.
dReal CompliantCFM(float Compliance, float Step) { return (dReal)Compliance * Step; }

// A friction direction's CFM for the kit's slip. The world's epsilon is the
// least slip a contact has: slip up to it holds as rigidly as any row (the
// world's CFM), slip beyond it creeps at that much velocity per unit force.
// So the grip of friction 1 (slip epsilon) holds, and the CFM never falls
// as the slip grows. A world without an epsilon takes the slip as it is.
dReal SlipCFM(float Slip, float Epsilon, float Step) {
  if (Epsilon <= 0.f)
    return Slip;
  return CompliantCFM(Epsilon, Step) + std::max(0.f, Slip - Epsilon);
}

// The world's epsilon as ODE's CFM for the step; a world whose epsilon was
// never set keeps ODE's own.
void SetWorldCFM(FKdtWorld* World, float Step) {
  dWorldSetCFM(World->World, World->Epsilon > 0.f ? CompliantCFM(World->Epsilon, Step) : (dReal)1e-5);
}

// One ODE contact joint for each contact of every enabled contact group:
// box friction as force limits, Coulomb friction as ODE's friction pyramid
// scaled by the normal force, slip, bounce, the softness as the contact's
// CFM, the primary direction when set, and the velocity of a moving surface
// as the contact's motion. An adhesive force is a motor along the normal
// limited to it, holding the bodies together up to that force at the
// surface's normal velocity (a moving surface carries what sticks to it).
void MakeContactJoints(FKdtWorld* World, const std::vector<FKdtContactGroup*>& Groups, float Step) {
  World->StepContacts.clear();
  size_t Count = 0;
  for (FKdtContactGroup* G : Groups)
    Count += G->Store.Contacts.size();
  if (!Count)
    return;
  if (!World->ContactJoints)
    World->ContactJoints = dJointGroupCreate(0);
  // Feedback records must stay where they are while ODE points at them.
  World->StepContacts.reserve(Count);
  for (FKdtContactGroup* G : Groups) {
    dBodyID B1 = G->Constraint.Bodies[0]->Body;
    dBodyID B2 = G->Constraint.Bodies[1] ? G->Constraint.Bodies[1]->Body : nullptr;
    for (FKdtContact* K : G->Store.Contacts) {
      const FKdtContactParams& P = K->Params;
      dContact C;
      std::memset(&C, 0, sizeof(C));
      for (int i = 0; i < 3; i++) {
        C.geom.pos[i] = K->Position[i];
        C.geom.normal[i] = K->Normal[i];
      }
      C.geom.depth = K->Penetration;
      auto Limit = [](float F) { return F >= 3.0e38f ? dInfinity : (dReal)F; };
      // Type 1 has friction along the primary direction only, type 2 along
      // both; ODE takes a zero second friction for none.
      if (P.Type == 1 || P.Type == 2) {
        C.surface.mode |= dContactMu2;
        if (P.FrictionModel == 1) {
          C.surface.mode |= dContactApprox1;
          C.surface.mu = Limit(P.FrictionCoeff);
          C.surface.mu2 = P.Type == 2 ? Limit(P.FrictionCoeff2) : 0;
        } else {
          C.surface.mu = Limit(P.Friction);
          C.surface.mu2 = P.Type == 2 ? Limit(P.Friction2) : 0;
        }
        // Slip: the contact gives way along the direction (no slip keeps
        // the world's CFM).
        if (P.Slip > 0.f) {
          C.surface.mode |= dContactSlip1;
          C.surface.slip1 = SlipCFM(P.Slip, World->Epsilon, Step);
        }
        if (P.Type == 2 && P.Slip2 > 0.f) {
          C.surface.mode |= dContactSlip2;
          C.surface.slip2 = SlipCFM(P.Slip2, World->Epsilon, Step);
        }
      }
      if (P.Restitution > 0.f) {
        C.surface.mode |= dContactBounce;
        C.surface.bounce = P.Restitution;
      }
      if (P.Softness > 0.f) {
        C.surface.mode |= dContactSoftCFM;
        C.surface.soft_cfm = CompliantCFM(P.Softness, Step);
      }
      // The friction directions: the one set, else a pair across the normal,
      // so that a moving surface's velocity can be split along them.
      dVector3 Dir1, Dir2;
      const dVector3 N = {K->Normal[0], K->Normal[1], K->Normal[2], 0};
      if (K->bDirection) {
        for (int i = 0; i < 3; i++)
          Dir1[i] = K->Direction[i];
        Dir2[0] = N[1] * Dir1[2] - N[2] * Dir1[1];
        Dir2[1] = N[2] * Dir1[0] - N[0] * Dir1[2];
        Dir2[2] = N[0] * Dir1[1] - N[1] * Dir1[0];
      } else {
        dPlaneSpace(N, Dir1, Dir2);
      }
      const dReal* W = nullptr;
      const dVector3 WV = {K->WorldVelocity[0], K->WorldVelocity[1], K->WorldVelocity[2], 0};
      if (WV[0] != 0 || WV[1] != 0 || WV[2] != 0)
        W = WV;
      if (K->bDirection || W) {
        C.surface.mode |= dContactFDir1;
        for (int i = 0; i < 3; i++)
          C.fdir1[i] = Dir1[i];
      }
      if (W) {
        C.surface.mode |= dContactMotion1 | dContactMotion2 | dContactMotionN;
        C.surface.motion1 = Dot3(WV, Dir1);
        C.surface.motion2 = Dot3(WV, Dir2);
        C.surface.motionN = Dot3(WV, N);
      }
      FKdtWorld::FStepContact& S = World->StepContacts.emplace_back();
      S.Contact = K;
      S.Joint = dJointCreateContact(World->World, World->ContactJoints, &C);
      dJointAttach(S.Joint, B1, B2);
      dJointSetFeedback(S.Joint, &S.Feedback);
      S.Adhesion = nullptr;
      if (P.MaxAdhesiveForce > 0.f) {
        S.Adhesion = dJointCreateLMotor(World->World, World->ContactJoints);
        dJointAttach(S.Adhesion, B1, B2);
        dJointSetLMotorNumAxes(S.Adhesion, 1);
        dJointSetLMotorAxis(S.Adhesion, 0, 0, N[0], N[1], N[2]);
        dJointSetLMotorParam(S.Adhesion, dParamVel, W ? Dot3(WV, N) : 0);
        dJointSetLMotorParam(S.Adhesion, dParamFMax, P.MaxAdhesiveForce);
        // As soft as the contact it holds (a lifter's softness acts on it).
        if (P.Softness > 0.f)
          dJointSetLMotorParam(S.Adhesion, dParamCFM, C.surface.soft_cfm);
        dJointSetFeedback(S.Adhesion, &S.AdhesionFeedback);
      }
    }
  }
}

// Each contact's force on its group's first body in the step just taken;
// the step's joints go.
void ReadContactForces(FKdtWorld* World) {
  for (FKdtWorld::FStepContact& S : World->StepContacts)
    for (int i = 0; i < 3; i++)
      S.Contact->Force[i] = (float)(S.Feedback.f1[i] + (S.Adhesion ? S.AdhesionFeedback.f1[i] : 0));
  World->StepContacts.clear();
  if (World->ContactJoints)
    dJointGroupEmpty(World->ContactJoints);
}

// The body's inertia about its centre of mass in world frame, times V.
void WorldInertiaTimes(dBodyID Body, const dReal* V, dReal Out[3]) {
  dMass M;
  dBodyGetMass(Body, &M);
  const dReal* R = dBodyGetRotation(Body);
  dReal Local[3], IL[3];
  for (int i = 0; i < 3; i++)
    Local[i] = R[0 * 4 + i] * V[0] + R[1 * 4 + i] * V[1] + R[2 * 4 + i] * V[2];
  for (int i = 0; i < 3; i++)
    IL[i] = M.I[i * 4 + 0] * Local[0] + M.I[i * 4 + 1] * Local[1] + M.I[i * 4 + 2] * Local[2];
  for (int i = 0; i < 3; i++)
    Out[i] = R[i * 4 + 0] * IL[0] + R[i * 4 + 1] * IL[1] + R[i * 4 + 2] * IL[2];
}

bool Finite3(const dReal* V) { return std::isfinite(V[0]) && std::isfinite(V[1]) && std::isfinite(V[2]); }

// Whether the joint has ODE joints in the world now.
bool HasODEJoint(const FKdtConstraint* C) { return C->Joint || KConstraintODEIsMade(C->Ode); }

void DetachConstraint(FKdtConstraint* C) {
  for (FKdtBody* Body : C->Bodies)
    if (Body)
      Body->Constraints.erase(std::remove(Body->Constraints.begin(), Body->Constraints.end(), C),
                              Body->Constraints.end());
}

}  // namespace

FKdtWorld* KdtWorldCreate(int MaxBodies, int MaxConstraints, float LengthScale, float MassScale) {
  (void)MaxBodies;
  (void)MaxConstraints;
  if (GLiveWorlds++ == 0)
    dInitODE2(0);
  FKdtWorld* World = MeNew<FKdtWorld>();
  if (!World) {
    if (--GLiveWorlds == 0)
      dCloseODE();
    return nullptr;
  }
  World->World = dWorldCreate();
  World->LengthScale = LengthScale;
  World->MassScale = MassScale;
  dWorldSetGravity(World->World, 0, 0, 0);
  dWorldSetAutoDisableFlag(World->World, 0);
  return World;
}

void KdtWorldDestroy(FKdtWorld* World) {
  if (!World)
    return;
  while (!World->Bodies.empty())
    KdtBodyDestroy(World->Bodies.back());
  if (World->ContactJoints)
    dJointGroupDestroy(World->ContactJoints);
  dWorldDestroy(World->World);
  MeDelete(World);
  if (--GLiveWorlds == 0)
    dCloseODE();
}

float KdtWorldGetLengthScale(const FKdtWorld* World) { return World->LengthScale; }
float KdtWorldGetMassScale(const FKdtWorld* World) { return World->MassScale; }
void KdtWorldSetCheckSim(FKdtWorld* World, int bCheck) { World->bCheckSim = bCheck; }
void KdtWorldSetAutoDisable(FKdtWorld* World, int bAutoDisable) { World->bAutoDisable = bAutoDisable; }
int KdtWorldGetAutoDisable(const FKdtWorld* World) { return World->bAutoDisable; }
void KdtWorldSetEpsilon(FKdtWorld* World, float Epsilon) {
  World->Epsilon = Epsilon;
}
float KdtWorldGetEpsilon(const FKdtWorld* World) { return World->Epsilon; }
void KdtWorldSetGamma(FKdtWorld* World, float Gamma) {
  World->Gamma = Gamma;
  dWorldSetERP(World->World, Gamma);
}
void KdtWorldSetAutoDisableVelocityThreshold(FKdtWorld* World, float T) { World->Thresholds[0] = T; }
void KdtWorldSetAutoDisableAccelerationThreshold(FKdtWorld* World, float T) { World->Thresholds[1] = T; }
void KdtWorldSetAutoDisableAngularVelocityThreshold(FKdtWorld* World, float T) { World->Thresholds[2] = T; }
void KdtWorldSetAutoDisableAngularAccelerationThreshold(FKdtWorld* World, float T) { World->Thresholds[3] = T; }
void KdtWorldSetMaxMatrixSize(FKdtWorld* World, int Size) { World->MaxMatrixSize = Size; }
void KdtWorldSetBodyDisableCallback(FKdtWorld* World, KdtBodyCallback Callback) { World->OnDisable = Callback; }
void KdtWorldSetBodyEnableCallback(FKdtWorld* World, KdtBodyCallback Callback) { World->OnEnable = Callback; }
void KdtWorldSetContactGroupDestroyCallback(FKdtWorld* World, KdtContactGroupCallback Callback) {
  World->OnGroupDestroy = Callback;
}

namespace {

// The world-frame inverse inertia times V.
void ApplyInverseInertia(FKdtBody* B, const dVector3 V, dVector3 Out) {
  dMass M;
  dBodyGetMass(B->Body, &M);
  const dReal* I = M.I;  // rows of 4
  const dReal A = I[0], Bc = I[1], C = I[2], D = I[4], E = I[5], F = I[6], G = I[8], H = I[9], K = I[10];
  const dReal Det = A * (E * K - F * H) - Bc * (D * K - F * G) + C * (D * H - E * G);
  if (Det == 0) {
    Out[0] = Out[1] = Out[2] = 0;
    return;
  }
  const dReal Inv[9] = {(E * K - F * H) / Det, (C * H - Bc * K) / Det, (Bc * F - C * E) / Det,
                        (F * G - D * K) / Det, (A * K - C * G) / Det, (C * D - A * F) / Det,
                        (D * H - E * G) / Det, (Bc * G - A * H) / Det, (A * E - Bc * D) / Det};
  dVector3 Local;
  dBodyVectorFromWorld(B->Body, V[0], V[1], V[2], Local);
  const dVector3 R = {Inv[0] * Local[0] + Inv[1] * Local[1] + Inv[2] * Local[2],
                      Inv[3] * Local[0] + Inv[4] * Local[1] + Inv[5] * Local[2],
                      Inv[6] * Local[0] + Inv[7] * Local[1] + Inv[8] * Local[2]};
  dBodyVectorToWorld(B->Body, R[0], R[1], R[2], Out);
}

// Turns the body's pending impulses into velocity and remembers the
// velocity the step starts from.
void BeginBodyStep(FKdtBody* B) {
  const dReal* V = dBodyGetLinearVel(B->Body);
  const dReal InvMass = B->Mass > 0 ? 1.0 / B->Mass : 0.0;
  dBodySetLinearVel(B->Body, V[0] + B->PendingImpulse[0] * InvMass, V[1] + B->PendingImpulse[1] * InvMass,
                    V[2] + B->PendingImpulse[2] * InvMass);
  dVector3 DW;
  ApplyInverseInertia(B, B->PendingAngularImpulse, DW);
  const dReal* W = dBodyGetAngularVel(B->Body);
  dBodySetAngularVel(B->Body, W[0] + DW[0], W[1] + DW[1], W[2] + DW[2]);
  for (int i = 0; i < 3; i++)
    B->PendingImpulse[i] = B->PendingAngularImpulse[i] = 0;
  V = dBodyGetLinearVel(B->Body);
  for (int i = 0; i < 3; i++)
    B->VelocityBefore[i] = V[i];
}

void EndBodyStep(FKdtBody* B, float Step) {
  const dReal* V = dBodyGetLinearVel(B->Body);
  for (int i = 0; i < 3; i++)
    B->LinAcc[i] = (float)((V[i] - B->VelocityBefore[i]) / Step);
}

}  // namespace

void KdtWorldStep(FKdtWorld* World, float Step) {
  // ODE refuses a step of no length; the transforms are read back all the same.
  if (Step > 0.f) {
    for (FKdtBody* Body : World->Bodies) {
      for (FKdtConstraint* C : Body->Constraints)
        if (C->Type == KDT_Angular3 && C->Bodies[0] == Body)
          UpdateAngular3(C, Step);
      // Damping removes the fraction Damping x Step of the velocities.
      const dReal L = std::max(0.f, 1.f - Body->LinDamping * Step), A = std::max(0.f, 1.f - Body->AngDamping * Step);
      const dReal* V = dBodyGetLinearVel(Body->Body);
      dBodySetLinearVel(Body->Body, V[0] * L, V[1] * L, V[2] * L);
      const dReal* W = dBodyGetAngularVel(Body->Body);
      dBodySetAngularVel(Body->Body, W[0] * A, W[1] * A, W[2] * A);
    }
    std::vector<FKdtContactGroup*> Groups;
    for (FKdtBody* Body : World->Bodies) {
      BeginBodyStep(Body);
      for (FKdtConstraint* C : Body->Constraints)
        if (C->Type == KDT_ContactGroup && C->bEnabled && C->Bodies[0] == Body)
          Groups.push_back(reinterpret_cast<FKdtContactGroup*>(C));
    }
    MakeContactJoints(World, Groups, Step);
    SetWorldCFM(World, Step);
    KJointsBeforeSolve(World->World, Step);
    KConstraintsODEBeforeSolve(World->World, Step);
    dWorldStep(World->World, Step);
    ReadContactForces(World);
    for (FKdtBody* Body : World->Bodies)
      EndBodyStep(Body, Step);
  }
  for (FKdtBody* Body : World->Bodies)
    ReadTransform(Body);
}

int KdtWorldGetBodyCount(const FKdtWorld* World) { return (int)World->Bodies.size(); }
FKdtBody* KdtWorldGetBody(const FKdtWorld* World, int Index) {
  return Index >= 0 && Index < (int)World->Bodies.size() ? World->Bodies[Index] : nullptr;
}
float KdtWorldGetMinSafeTime(const FKdtWorld*) { return 0.001f; }
void KdtWorldSetSolverIterations(FKdtWorld* World, int Iterations) { World->Iterations = Iterations; }
void KdtWorldSetAliveWindow(FKdtWorld* World, float Seconds) { World->AliveWindow = Seconds; }
void KdtWorldGetPartitionParams(const FKdtWorld* World, FKdtPartitionParams* Params) {
  Params->bAutoDisable = World->bAutoDisable;
  Params->VelocityThreshold = World->Thresholds[0];
  Params->AngularVelocityThreshold = World->Thresholds[2];
  Params->AccelerationThreshold = World->Thresholds[1];
  Params->AngularAccelerationThreshold = World->Thresholds[3];
  Params->AliveWindow = World->AliveWindow;
  Params->MaxMatrixSize = World->MaxMatrixSize;
}

void KdtWorldSolve(FKdtWorld* World, FKdtBody* const* Bodies, int Count, FKdtConstraint* const* Constraints,
                   int NumConstraints, float Step) {
  if (!World || Count <= 0 || !(Step > 0.f))
    return;
  for (FKdtBody* B : World->Bodies)
    B->bInSolve = 0;
  for (int i = 0; i < Count; i++)
    Bodies[i]->bInSolve = 1;
  // The others stay where they are, without telling the engine.
  World->Held.clear();
  for (FKdtBody* B : World->Bodies)
    if (!B->bInSolve && dBodyIsEnabled(B->Body)) {
      dBodyDisable(B->Body);
      World->Held.push_back(B);
    }
  struct FSaved {
    dVector3 Pos, Vel, AngVel, Force, Torque;
    dQuaternion Q;
    int bWasEnabled;
  };
  std::vector<FSaved> Saved(Count);
  for (int i = 0; i < Count; i++) {
    FKdtBody* B = Bodies[i];
    FSaved& S = Saved[i];
    S.bWasEnabled = dBodyIsEnabled(B->Body);
    dBodyEnable(B->Body);
    // Impulses become velocity.
    BeginBodyStep(B);
    std::memcpy(S.Pos, dBodyGetPosition(B->Body), sizeof(dReal) * 3);
    std::memcpy(S.Q, dBodyGetQuaternion(B->Body), sizeof(dQuaternion));
    std::memcpy(S.Vel, dBodyGetLinearVel(B->Body), sizeof(dReal) * 3);
    std::memcpy(S.AngVel, dBodyGetAngularVel(B->Body), sizeof(dReal) * 3);
    std::memcpy(S.Force, dBodyGetForce(B->Body), sizeof(dReal) * 3);
    std::memcpy(S.Torque, dBodyGetTorque(B->Body), sizeof(dReal) * 3);
    // Damping: a force against the velocity, and a torque against the spin,
    // removing the fraction Damping of it per second.
    const dReal M = B->Mass;
    dBodyAddForce(B->Body, -M * B->LinDamping * S.Vel[0], -M * B->LinDamping * S.Vel[1],
                  -M * B->LinDamping * S.Vel[2]);
    dReal IW[3];
    WorldInertiaTimes(B->Body, S.AngVel, IW);
    dBodyAddTorque(B->Body, -B->AngDamping * IW[0], -B->AngDamping * IW[1], -B->AngDamping * IW[2]);
  }
  std::vector<FKdtContactGroup*> Groups;
  for (int i = 0; i < NumConstraints; i++) {
    FKdtConstraint* C = Constraints[i];
    if (C->Type == KDT_ContactGroup && C->bEnabled && C->Bodies[0])
      Groups.push_back(reinterpret_cast<FKdtContactGroup*>(C));
    else if (C->Type == KDT_Angular3)
      UpdateAngular3(C, Step);
  }
  MakeContactJoints(World, Groups, Step);
  dWorldSetQuickStepNumIterations(World->World, World->Iterations);
  SetWorldCFM(World, Step);
  KJointsBeforeSolve(World->World, Step);
  KConstraintsODEBeforeSolve(World->World, Step);
  dWorldQuickStep(World->World, Step);
  ReadContactForces(World);
  // Back where they were, with the velocity change as acceleration.
  for (int i = 0; i < Count; i++) {
    FKdtBody* B = Bodies[i];
    const FSaved& S = Saved[i];
    const dReal* V = dBodyGetLinearVel(B->Body);
    const dReal* W = dBodyGetAngularVel(B->Body);
    for (int k = 0; k < 3; k++) {
      B->LinAcc[k] = (float)((V[k] - S.Vel[k]) / Step);
      B->AngAcc[k] = (float)((W[k] - S.AngVel[k]) / Step);
    }
    dBodySetPosition(B->Body, S.Pos[0], S.Pos[1], S.Pos[2]);
    dBodySetQuaternion(B->Body, S.Q);
    dBodySetLinearVel(B->Body, S.Vel[0], S.Vel[1], S.Vel[2]);
    dBodySetAngularVel(B->Body, S.AngVel[0], S.AngVel[1], S.AngVel[2]);
    dBodySetForce(B->Body, S.Force[0], S.Force[1], S.Force[2]);
    dBodySetTorque(B->Body, S.Torque[0], S.Torque[1], S.Torque[2]);
    ReadTransform(B);
    B->EnabledTime += Step;
  }
  for (FKdtBody* B : World->Held)
    dBodyEnable(B->Body);
  World->Held.clear();
  for (int i = 0; i < Count; i++) {
    FKdtBody* B = Bodies[i];
    const int bNow = dBodyIsEnabled(B->Body);
    if (bNow && !Saved[i].bWasEnabled && World->OnEnable)
      World->OnEnable(B);
    else if (!bNow && Saved[i].bWasEnabled && World->OnDisable)
      World->OnDisable(B);
  }
}

FKdtBody* KdtBodyCreate(FKdtWorld* World) {
  FKdtBody* Body = MeNew<FKdtBody>();
  if (!Body)
    return nullptr;
  Body->World = World;
  Body->Body = dBodyCreate(World->World);
  dBodySetData(Body->Body, Body);
  // Disabled until enabled, so that enabling it tells the world.
  dBodyDisable(Body->Body);
  WriteMass(Body);
  ReadTransform(Body);
  World->Bodies.push_back(Body);
  return Body;
}

void KdtBodyDestroy(FKdtBody* Body) {
  if (!Body)
    return;
  if (Body->Model)
    McdModelSetBody(Body->Model, nullptr);
  for (FKdtConstraint* C : Body->Constraints) {
    for (FKdtBody*& Other : C->Bodies)
      if (Other == Body)
        Other = nullptr;
    // The ODE joint goes with the body; the record stays enabled.
    if (C->Ode)
      KConstraintODEDisable(C->Ode);
    if (C->Joint) {
      dJointDestroy(C->Joint);
      C->Joint = nullptr;
    }
    if (C->Limb) {
      KJointDestroy(C->Limb);
      C->Limb = nullptr;
    }
  }
  auto& Bodies = Body->World->Bodies;
  Bodies.erase(std::remove(Bodies.begin(), Bodies.end(), Body), Bodies.end());
  dBodyDestroy(Body->Body);
  MeDelete(Body);
}

FKdtWorld* KdtBodyGetWorld(const FKdtBody* Body) { return Body->World; }
void KdtBodySetUserData(FKdtBody* Body, void* Data) { Body->UserData = Data; }
void* KdtBodyGetUserData(const FKdtBody* Body) { return Body->UserData; }

void KdtBodySetMass(FKdtBody* Body, float Mass) {
  Body->Mass = Mass;
  Body->InvMass = Mass != 0.f ? 1.f / Mass : 0.f;
  WriteMass(Body);
}
float KdtBodyGetMass(const FKdtBody* Body) { return Body->Mass; }
float KdtBodyGetInverseMass(const FKdtBody* Body) { return Body->InvMass; }
void KdtBodySetInertiaTensor(FKdtBody* Body, const float I[3][3]) {
  std::memcpy(Body->Inertia, I, sizeof(Body->Inertia));
  WriteMass(Body);
}
void KdtBodyGetInertiaTensor(const FKdtBody* Body, float I[3][3]) { std::memcpy(I, Body->Inertia, sizeof(Body->Inertia)); }
void KdtBodySetInverseInertiaTensor(FKdtBody* Body, const float InvI[3][3]) {
  std::memcpy(Body->InvInertia, InvI, sizeof(Body->InvInertia));
}
void KdtBodyGetInverseInertiaTensor(const FKdtBody* Body, float InvI[3][3]) {
  std::memcpy(InvI, Body->InvInertia, sizeof(Body->InvInertia));
}

void KdtBodySetCenterOfMassRelativePosition(FKdtBody* Body, const MeVector3 Offset) {
  MeMatrix4 TM;
  std::memcpy(TM, Body->TM, sizeof(TM));
  std::copy(Offset, Offset + 3, Body->CenterOfMass);
  WriteTransform(Body, TM);
}
void KdtBodyGetCenterOfMassRelativePosition(const FKdtBody* Body, MeVector3 Offset) {
  std::copy(Body->CenterOfMass, Body->CenterOfMass + 3, Offset);
}
void KdtBodyGetCenterOfMassPosition(const FKdtBody* Body, MeVector3 Position) {
  const dReal* P = dBodyGetPosition(Body->Body);
  for (int i = 0; i < 3; i++)
    Position[i] = (float)P[i];
}

void KdtBodySetTransform(FKdtBody* Body, const MeMatrix4 TM) { WriteTransform(Body, TM); }
void KdtBodyGetTransform(const FKdtBody* Body, MeMatrix4 TM) { std::memcpy(TM, Body->TM, sizeof(MeMatrix4)); }

void KdtBodySetPosition(FKdtBody* Body, float X, float Y, float Z) {
  MeMatrix4 TM;
  std::memcpy(TM, Body->TM, sizeof(TM));
  TM[3][0] = X;
  TM[3][1] = Y;
  TM[3][2] = Z;
  WriteTransform(Body, TM);
}
void KdtBodyGetPosition(const FKdtBody* Body, MeVector3 Position) { std::copy(Body->TM[3], Body->TM[3] + 3, Position); }

void KdtBodySetQuaternion(FKdtBody* Body, float W, float X, float Y, float Z) {
  MeVector4 Q = {W, X, Y, Z};
  MeQuaternionNormalise(Q);
  MeMatrix4 TM;
  std::memcpy(TM, Body->TM, sizeof(TM));
  MeQuaternionToTM(TM, Q);
  WriteTransform(Body, TM);
}
void KdtBodyGetQuaternion(const FKdtBody* Body, MeVector4 Q) {
  const dReal* R = dBodyGetQuaternion(Body->Body);
  for (int i = 0; i < 4; i++)
    Q[i] = (float)R[i];
}

void KdtBodySetLinearVelocity(FKdtBody* Body, float X, float Y, float Z) { dBodySetLinearVel(Body->Body, X, Y, Z); }
void KdtBodyGetLinearVelocity(const FKdtBody* Body, MeVector3 V) {
  const dReal* L = dBodyGetLinearVel(Body->Body);
  for (int i = 0; i < 3; i++)
    V[i] = (float)L[i];
}
void KdtBodySetAngularVelocity(FKdtBody* Body, float X, float Y, float Z) { dBodySetAngularVel(Body->Body, X, Y, Z); }
void KdtBodyGetAngularVelocity(const FKdtBody* Body, MeVector3 W) {
  const dReal* A = dBodyGetAngularVel(Body->Body);
  for (int i = 0; i < 3; i++)
    W[i] = (float)A[i];
}

void KdtBodyAddForce(FKdtBody* Body, float Fx, float Fy, float Fz) {
  if (Body)
    dBodyAddForce(Body->Body, Fx, Fy, Fz);
}
void KdtBodyAddForceAtPosition(FKdtBody* Body, float Fx, float Fy, float Fz, float Px, float Py, float Pz) {
  if (Body)
    dBodyAddForceAtPos(Body->Body, Fx, Fy, Fz, Px, Py, Pz);
}
void KdtBodyAddTorque(FKdtBody* Body, float Tx, float Ty, float Tz) {
  if (Body)
    dBodyAddTorque(Body->Body, Tx, Ty, Tz);
}
void KdtBodyAddImpulse(FKdtBody* Body, float Ix, float Iy, float Iz) {
  if (!Body)
    return;
  Body->PendingImpulse[0] += Ix;
  Body->PendingImpulse[1] += Iy;
  Body->PendingImpulse[2] += Iz;
}
void KdtBodyAddImpulseAtPosition(FKdtBody* Body, float Ix, float Iy, float Iz, float Px, float Py, float Pz) {
  if (!Body)
    return;
  KdtBodyAddImpulse(Body, Ix, Iy, Iz);
  const dReal* C = dBodyGetPosition(Body->Body);
  const dReal R[3] = {Px - C[0], Py - C[1], Pz - C[2]};
  KdtBodyAddAngularImpulse(Body, (float)(R[1] * Iz - R[2] * Iy), (float)(R[2] * Ix - R[0] * Iz),
                           (float)(R[0] * Iy - R[1] * Ix));
}
void KdtBodyAddAngularImpulse(FKdtBody* Body, float Lx, float Ly, float Lz) {
  if (!Body)
    return;
  Body->PendingAngularImpulse[0] += Lx;
  Body->PendingAngularImpulse[1] += Ly;
  Body->PendingAngularImpulse[2] += Lz;
}

void KdtBodyEnable(FKdtBody* Body) {
  if (dBodyIsEnabled(Body->Body))
    return;
  dBodyEnable(Body->Body);
  Body->EnabledTime = 0.f;
  if (Body->World->OnEnable)
    Body->World->OnEnable(Body);
}
void KdtBodyDisable(FKdtBody* Body) {
  if (!dBodyIsEnabled(Body->Body))
    return;
  dBodyDisable(Body->Body);
  if (Body->World->OnDisable)
    Body->World->OnDisable(Body);
}
int KdtBodyIsEnabled(const FKdtBody* Body) { return dBodyIsEnabled(Body->Body); }
float KdtBodyGetEnabledTime(const FKdtBody* Body) { return Body->EnabledTime; }
void KdtBodyGetLinearAcceleration(const FKdtBody* Body, MeVector3 A) { std::copy(Body->LinAcc, Body->LinAcc + 3, A); }
void KdtBodyGetAngularAcceleration(const FKdtBody* Body, MeVector3 A) { std::copy(Body->AngAcc, Body->AngAcc + 3, A); }
void KdtBodySetLinearAcceleration(FKdtBody* Body, float X, float Y, float Z) {
  Body->LinAcc[0] = X;
  Body->LinAcc[1] = Y;
  Body->LinAcc[2] = Z;
}
void KdtBodySetAngularAcceleration(FKdtBody* Body, float X, float Y, float Z) {
  Body->AngAcc[0] = X;
  Body->AngAcc[1] = Y;
  Body->AngAcc[2] = Z;
}
void KdtBodyGetForce(const FKdtBody* Body, MeVector3 Force) {
  const dReal* F = dBodyGetForce(Body->Body);
  for (int i = 0; i < 3; i++)
    Force[i] = (float)F[i];
}
void KdtBodyGetTorque(const FKdtBody* Body, MeVector3 Torque) {
  const dReal* T = dBodyGetTorque(Body->Body);
  for (int i = 0; i < 3; i++)
    Torque[i] = (float)T[i];
}
void KdtBodyResetForces(FKdtBody* Body) {
  dBodySetForce(Body->Body, 0, 0, 0);
  dBodySetTorque(Body->Body, 0, 0, 0);
}
void KdtBodyResetImpulses(FKdtBody* Body) {
  for (int i = 0; i < 3; i++)
    Body->PendingImpulse[i] = Body->PendingAngularImpulse[i] = 0;
}
void KdtBodySetFastSpinAxis(FKdtBody* Body, float X, float Y, float Z) {
  Body->FastSpinAxis[0] = X;
  Body->FastSpinAxis[1] = Y;
  Body->FastSpinAxis[2] = Z;
}
int KdtBodyGetFastSpinAxis(const FKdtBody* Body, MeVector3 Axis) {
  const float* A = Body->FastSpinAxis;
  if (A[0] == 0.f && A[1] == 0.f && A[2] == 0.f)
    return 0;
  MeTMRotate(Axis, Body->TM, A);
  return 1;
}
void KdtBodyGetCOMTransform(const FKdtBody* Body, MeMatrix4 TM) {
  std::memcpy(TM, Body->TM, sizeof(MeMatrix4));
  const dReal* P = dBodyGetPosition(Body->Body);
  for (int i = 0; i < 3; i++)
    TM[3][i] = (float)P[i];
}
void KdtBodySetCOMTransform(FKdtBody* Body, const MeMatrix4 TM, const MeVector4 Q) {
  const dQuaternion DQ = {Q[0], Q[1], Q[2], Q[3]};
  dBodySetQuaternion(Body->Body, DQ);
  dBodySetPosition(Body->Body, TM[3][0], TM[3][1], TM[3][2]);
  ReadTransform(Body);
}
void KdtBodySetFlags(FKdtBody* Body, int Flags) { Body->Flags = Flags; }
int KdtBodyGetFlags(const FKdtBody* Body) { return Body->Flags; }
void KdtBodySetPartitionIndices(FKdtBody* Body, int Partition, int IndexInPartition, int GlobalIndex) {
  Body->Partition = Partition;
  Body->IndexInPartition = IndexInPartition;
  Body->GlobalIndex = GlobalIndex;
}
int KdtBodyGetPartition(const FKdtBody* Body) { return Body->Partition; }

void KdtBodySetLinearVelocityDamping(FKdtBody* Body, float Damping) { Body->LinDamping = Damping; }
void KdtBodySetAngularVelocityDamping(FKdtBody* Body, float Damping) { Body->AngDamping = Damping; }
float KdtBodyGetLinearVelocityDamping(const FKdtBody* Body) { return Body->LinDamping; }
float KdtBodyGetAngularVelocityDamping(const FKdtBody* Body) { return Body->AngDamping; }
void KdtBodyEnableNonSphericalInertia(FKdtBody* Body) {
  Body->bNonSpherical = 1;
  WriteMass(Body);
}
void KdtBodyDisableNonSphericalInertia(FKdtBody* Body) {
  Body->bNonSpherical = 0;
  WriteMass(Body);
}
int KdtBodyIsNonSphericalInertiaEnabled(const FKdtBody* Body) { return Body->bNonSpherical; }
void KdtBodyEnableCoriolisForce(FKdtBody* Body) { dBodySetGyroscopicMode(Body->Body, 1); }
void KdtBodyDisableCoriolisForce(FKdtBody* Body) { dBodySetGyroscopicMode(Body->Body, 0); }
int KdtBodyIsCoriolisForceEnabled(const FKdtBody* Body) { return dBodyGetGyroscopicMode(Body->Body) != 0; }

int KdtBodyGetConstraintCount(const FKdtBody* Body) { return (int)Body->Constraints.size(); }
FKdtConstraint* KdtBodyGetConstraint(const FKdtBody* Body, int Index) {
  return Index >= 0 && Index < (int)Body->Constraints.size() ? Body->Constraints[Index] : nullptr;
}

int KdtConstraintGetType(const FKdtConstraint* Constraint) { return Constraint->Type; }
void KdtConstraintSetUserData(FKdtConstraint* Constraint, void* Data) { Constraint->UserData = Data; }
void* KdtConstraintGetUserData(const FKdtConstraint* Constraint) { return Constraint->UserData; }
FKdtBody* KdtConstraintGetBody(const FKdtConstraint* Constraint, int Which) {
  return Which == 0 || Which == 1 ? Constraint->Bodies[Which] : nullptr;
}

FKdtConstraint* KdtConstraintCreateFromMeFJoint(void* JointDescription, FKdtWorld* World, FKdtBody* Body1,
                                                FKdtBody* Body2) {
  const FMeFJoint* D = static_cast<const FMeFJoint*>(JointDescription);
  // ODE cannot attach one body at both ends, nor a joint to the world alone.
  if (!D || !World || Body1 == Body2)
    return nullptr;
  // The asset's frames lie in the parts' frames; ODE's body frames have
  // their origin at the centre of mass.
  FKJointFrame Frames[2];
  FKdtBody* Bodies[2] = {Body1, Body2};
  for (int b = 0; b < 2; b++)
    for (int i = 0; i < 3; i++) {
      Frames[b].Position[i] = D->Frames[b].Position[i] - (Bodies[b] ? Bodies[b]->CenterOfMass[i] : 0.f);
      Frames[b].Primary[i] = D->Frames[b].Primary[i];
      Frames[b].Orthogonal[i] = D->Frames[b].Orthogonal[i];
    }
  dBodyID B1 = Body1 ? Body1->Body : nullptr, B2 = Body2 ? Body2->Body : nullptr;
  FKJointODE* Limb = nullptr;
  int Type = KDT_BallAndSocket;
  if (D->Kind == MEF_Hinge) {
    Type = KDT_Hinge;
    FKHingeLimits L;
    L.bLimited = D->bHingeLimited;
    L.Low = D->HingeLow;
    L.High = D->HingeHigh;
    L.Stiffness = D->HingeStiffness;
    L.Damping = D->HingeDamping;
    Limb = KJointCreateHinge(World->World, B1, B2, Frames[0], Frames[1], L);
  } else if (D->Kind == MEF_Skeletal) {
    Type = KDT_Skeletal;
    FKSkeletalLimits L;
    L.ConePrimary = D->ConePrimary;
    L.ConeSecondary = D->ConeSecondary;
    L.TwistLow = D->TwistLow;
    L.TwistHigh = D->TwistHigh;
    L.ConeStiffness = D->ConeStiffness;
    L.ConeDamping = D->ConeDamping;
    L.TwistStiffness = D->TwistStiffness;
    L.TwistDamping = D->TwistDamping;
    Limb = KJointCreateSkeletal(World->World, B1, B2, Frames[0], Frames[1], L);
  } else {
    Limb = KJointCreateBall(World->World, B1, B2, Frames[0], Frames[1]);
  }
  if (!Limb)
    return nullptr;
  KJointSetEnabled(Limb, 0);
  FKdtConstraint* C = new FKdtConstraint{Type, {nullptr, nullptr}, nullptr, 0.f};
  C->World = World;
  C->Limb = Limb;
  KdtConstraintSetBodies(C, Body1, Body2);
  return C;
}

void KdtConstraintBodyGetPosition(const FKdtConstraint* Constraint, int Which, MeVector3 Position) {
  dReal P[3] = {0, 0, 0};
  if (Constraint->Limb && (Which == 0 || Which == 1))
    KJointGetPosition(Constraint->Limb, Which, P);
  for (int i = 0; i < 3; i++)
    Position[i] = (float)P[i];
}

void KdtHingeSetLimited(FKdtConstraint* Constraint, int bLimited) {
  if (Constraint->Limb && KJointIsHinge(Constraint->Limb))
    KJointHingeLimits(Constraint->Limb).bLimited = bLimited;
}

void KdtConstraintScaleLimits(FKdtConstraint* Constraint, float Scale, float Stiffness) {
  if (Constraint->Limb)
    KJointScaleLimits(Constraint->Limb, Scale, Stiffness);
}

void KdtConstraintGetLimits(const FKdtConstraint* Constraint, float Limits[5]) {
  for (int i = 0; i < 5; i++)
    Limits[i] = 0.f;
  FKJointODE* Limb = Constraint->Limb;
  if (!Limb)
    return;
  if (KJointIsSkeletal(Limb)) {
    const FKSkeletalLimits& L = KJointSkeletalLimits(Limb);
    const dReal Values[5] = {L.ConePrimary, L.ConeSecondary, L.ConeStiffness, L.TwistLow, L.TwistHigh};
    for (int i = 0; i < 5; i++)
      Limits[i] = (float)Values[i];
  } else if (KJointIsHinge(Limb)) {
    const FKHingeLimits& L = KJointHingeLimits(Limb);
    const dReal Values[4] = {L.Low, L.High, L.Stiffness, (dReal)L.bLimited};
    for (int i = 0; i < 4; i++)
      Limits[i] = (float)Values[i];
  }
}

int KdtContactGroupGetCount(FKdtContactGroup* Group) { return Group ? (int)Group->Store.Contacts.size() : 0; }
FKdtContactGroup* KdtConstraintDCastContactGroup(FKdtConstraint* Constraint) {
  return Constraint && Constraint->Type == KDT_ContactGroup ? reinterpret_cast<FKdtContactGroup*>(Constraint) : nullptr;
}
FKdtConstraint* KdtContactGroupGetConstraint(FKdtContactGroup* Group) { return Group ? &Group->Constraint : nullptr; }
void KdtContactGroupGetContact(FKdtContactGroup* Group, int Index, MeVector3 Position, MeVector3 Normal,
                               MeVector3 Force) {
  const FKdtContact Zero{};
  const auto& Contacts = Group->Store.Contacts;
  const FKdtContact& C = Index >= 0 && Index < (int)Contacts.size() ? *Contacts[Index] : Zero;
  for (int i = 0; i < 3; i++) {
    Position[i] = C.Position[i];
    Normal[i] = C.Normal[i];
    Force[i] = C.Force[i];
  }
}
void KdtContactGroupDestroy(FKdtContactGroup* Group) {
  if (!Group)
    return;
  FKdtWorld* World = Group->Constraint.World;
  if (World && World->OnGroupDestroy)
    World->OnGroupDestroy(Group);
  KdtConstraintDisable(&Group->Constraint);
  DetachConstraint(&Group->Constraint);
  delete Group;
}
FKdtContactGroup* KdtContactGroupCreate(FKdtWorld* World) {
  if (!World)
    return nullptr;
  FKdtContactGroup* Group = new FKdtContactGroup{{KDT_ContactGroup, {nullptr, nullptr}, nullptr, 0.f}, {}};
  Group->Constraint.World = World;
  return Group;
}
void KdtContactGroupSetSortKey(FKdtContactGroup* Group, int Key) { Group->Store.SortKey = Key; }
int KdtContactGroupGetSortKey(FKdtContactGroup* Group) { return Group->Store.SortKey; }
void KdtContactGroupSetSwapped(FKdtContactGroup* Group, int bSwapped) { Group->Store.bSwapped = bSwapped; }
int KdtContactGroupIsSwapped(FKdtContactGroup* Group) { return Group->Store.bSwapped; }
void KdtContactGroupSetGenerator(FKdtContactGroup* Group, void* Generator) { Group->Store.Generator = Generator; }
void* KdtContactGroupGetGenerator(FKdtContactGroup* Group) { return Group->Store.Generator; }
FKdtContact* KdtContactGroupCreateContact(FKdtContactGroup* Group) { return Group->Store.Create(); }
void KdtContactGroupDestroyContact(FKdtContactGroup* Group, FKdtContact* Contact) { Group->Store.Destroy(Contact); }
FKdtContact* KdtContactGroupGetFirstContact(FKdtContactGroup* Group) { return Group->Store.First(); }
FKdtContact* KdtContactGroupGetNextContact(FKdtContactGroup* Group, FKdtContact* Contact) {
  return Group->Store.Next(Contact);
}
void KdtContactGroupReset(FKdtContactGroup* Group) { Group->Store.Reset(); }

void KdtConstraintSetBodies(FKdtConstraint* Constraint, FKdtBody* Body1, FKdtBody* Body2) {
  const int bWasEnabled = Constraint->bEnabled;
  KdtConstraintDisable(Constraint);
  DetachConstraint(Constraint);
  Constraint->Bodies[0] = Body1;
  Constraint->Bodies[1] = Body2;
  for (FKdtBody* Body : {Body1, Body2})
    if (Body)
      Body->Constraints.push_back(Constraint);
  if (bWasEnabled)
    KdtConstraintEnable(Constraint);
}
void KdtConstraintBodySetAxesRel(FKdtConstraint* Constraint, int Which, float Px, float Py, float Pz, float Ox,
                                 float Oy, float Oz) {
  if (Which != 0 && Which != 1)
    return;
  const float Axes[6] = {Px, Py, Pz, Ox, Oy, Oz};
  std::memcpy(Constraint->Axes[Which], Axes, sizeof(Axes));
}
// Only angular joints have an ODE joint of their own here; the others are
// records that the walks over a body's joints see.
void KdtConstraintEnable(FKdtConstraint* Constraint) {
  if (Constraint->bEnabled)
    return;
  Constraint->bEnabled = 1;
  if (Constraint->Limb)
    KJointSetEnabled(Constraint->Limb, 1);
  if (Constraint->Type == KDT_Angular3 && Constraint->World && Constraint->Bodies[0]) {
    Constraint->Joint = dJointCreateAMotor(Constraint->World->World, nullptr);
    dJointAttach(Constraint->Joint, Constraint->Bodies[0]->Body,
                 Constraint->Bodies[1] ? Constraint->Bodies[1]->Body : nullptr);
    dJointSetAMotorMode(Constraint->Joint, dAMotorUser);
    dJointSetFeedback(Constraint->Joint, &Constraint->Feedback);
  }
  if (Constraint->Ode)
    KConstraintODEEnable(Constraint->Ode, Constraint->Bodies[0], Constraint->Bodies[1], Constraint->Axes,
                         &Constraint->Feedback);
}
void KdtConstraintDisable(FKdtConstraint* Constraint) {
  Constraint->bEnabled = 0;
  if (Constraint->Limb)
    KJointSetEnabled(Constraint->Limb, 0);
  if (Constraint->Ode)
    KConstraintODEDisable(Constraint->Ode);
  if (Constraint->Joint) {
    dJointDestroy(Constraint->Joint);
    Constraint->Joint = nullptr;
  }
}
int KdtConstraintIsEnabled(const FKdtConstraint* Constraint) { return Constraint->bEnabled; }
void KdtConstraintSetFlags(FKdtConstraint* Constraint, int Flags) { Constraint->Flags = Flags; }
int KdtConstraintGetFlags(const FKdtConstraint* Constraint) { return Constraint->Flags; }
int KdtConstraintForcesAreFinite(const FKdtConstraint* Constraint) {
  if (Constraint->Type == KDT_ContactGroup) {
    for (const FKdtContact* C : reinterpret_cast<const FKdtContactGroup*>(Constraint)->Store.Contacts)
      if (!std::isfinite(C->Force[0]) || !std::isfinite(C->Force[1]) || !std::isfinite(C->Force[2]))
        return 0;
    return 1;
  }
  const dJointFeedback& F = Constraint->Feedback;
  return !HasODEJoint(Constraint) || (Finite3(F.f1) && Finite3(F.t1) && Finite3(F.f2) && Finite3(F.t2));
}
void KdtConstraintResetForces(FKdtConstraint* Constraint) {
  if (Constraint->Type == KDT_ContactGroup) {
    for (FKdtContact* C : reinterpret_cast<FKdtContactGroup*>(Constraint)->Store.Contacts)
      C->Force[0] = C->Force[1] = C->Force[2] = 0.f;
    return;
  }
  Constraint->Feedback = dJointFeedback{};
}
void KdtConstraintDestroy(FKdtConstraint* Constraint) {
  if (!Constraint)
    return;
  if (Constraint->Type == KDT_ContactGroup) {
    KdtContactGroupDestroy(reinterpret_cast<FKdtContactGroup*>(Constraint));
    return;
  }
  KdtConstraintDisable(Constraint);
  DetachConstraint(Constraint);
  if (Constraint->Limb)
    KJointDestroy(Constraint->Limb);
  KConstraintODEDestroy(Constraint->Ode);
  delete Constraint;
}
void KdtConstraintGetForce(const FKdtConstraint* Constraint, int Which, MeVector3 Force) {
  if (Constraint->Type == KDT_ContactGroup) {
    // The contacts' forces on the first body; the second takes the opposite.
    Force[0] = Force[1] = Force[2] = 0.f;
    for (const FKdtContact* C : reinterpret_cast<const FKdtContactGroup*>(Constraint)->Store.Contacts)
      for (int i = 0; i < 3; i++)
        Force[i] += Which == 0 ? C->Force[i] : -C->Force[i];
    return;
  }
  const dReal* F = Which == 0 ? Constraint->Feedback.f1 : Constraint->Feedback.f2;
  for (int i = 0; i < 3; i++)
    Force[i] = HasODEJoint(Constraint) ? (float)F[i] : 0.f;
}
void KdtConstraintGetTorque(const FKdtConstraint* Constraint, int Which, MeVector3 Torque) {
  const dReal* T = Which == 0 ? Constraint->Feedback.t1 : Constraint->Feedback.t2;
  for (int i = 0; i < 3; i++)
    Torque[i] = Constraint->Type != KDT_ContactGroup && HasODEJoint(Constraint) ? (float)T[i] : 0.f;
}

FKdtConstraint* KdtAngular3Create(FKdtWorld* World) {
  FKdtConstraint* C = new FKdtConstraint{KDT_Angular3, {nullptr, nullptr}, nullptr, 0.f};
  C->World = World;
  return C;
}
void KdtAngular3EnableRotation(FKdtConstraint* Constraint, int bEnable) { Constraint->bRotationEnabled = bEnable; }
int KdtAngular3RotationIsEnabled(const FKdtConstraint* Constraint) { return Constraint->bRotationEnabled; }
void KdtAngular3SetStiffness(FKdtConstraint* Constraint, float Stiffness) { Constraint->Stiffness = Stiffness; }
void KdtAngular3SetDamping(FKdtConstraint* Constraint, float Damping) { Constraint->Damping = Damping; }

void McdModelSetBody(FMcdModel* Model, FKdtBody* Body) {
  if (Model->Body && Model->Body->Model == Model)
    Model->Body->Model = nullptr;
  Model->Body = Body;
  if (Body) {
    Body->Model = Model;
    Model->TM = &Body->TM;
  }
}
FKdtBody* McdModelGetBody(FMcdModel* Model) { return Model ? Model->Body : nullptr; }
FMcdModel* KdtBodyGetModel(const FKdtBody* Body) { return Body ? Body->Model : nullptr; }

FKdtCarWheel* KdtConstraintDCastCarWheel(FKdtConstraint* Constraint) {
  return Constraint && Constraint->Type == KDT_CarWheel ? reinterpret_cast<FKdtCarWheel*>(Constraint) : nullptr;
}
float KdtCarWheelGetSteeringAngle(FKdtCarWheel* CarWheel) {
  if (!CarWheel)
    return 0.f;
  const FKdtConstraint* Joint = reinterpret_cast<FKdtConstraint*>(CarWheel);
  return Joint->Ode ? KConstraintODESteeringAngle(Joint->Ode) : Joint->SteeringAngle;
}
// The hinge is the joint's orthogonal axis in the wheel's frame (its second
// body, else its first), turned into the world.
void KdtCarWheelGetHingeAxis(FKdtCarWheel* CarWheel, float Axis[3]) {
  Axis[0] = Axis[1] = Axis[2] = 0.f;
  FKdtConstraint* Joint = reinterpret_cast<FKdtConstraint*>(CarWheel);
  if (!Joint)
    return;
  const int Which = Joint->Bodies[1] ? 1 : 0;
  FKdtBody* Wheel = Joint->Bodies[Which];
  const float* Local = &Joint->Axes[Which][3];
  if (!Wheel) {
    std::copy(Local, Local + 3, Axis);
    return;
  }
  ReadTransform(Wheel);
  MeTMRotate(Axis, Wheel->TM, Local);
}

dWorldID KdtWorldGetODE(const FKdtWorld* World) { return World->World; }
dBodyID KdtBodyGetODE(const FKdtBody* Body) { return Body->Body; }
FKdtConstraint* KdtConstraintCreateWithODE(FKdtWorld* World, int Type, FKConstraintODE* Part) {
  FKdtConstraint* C = new FKdtConstraint{Type, {nullptr, nullptr}, nullptr, 0.f};
  C->World = World;
  C->Ode = Part;
  return C;
}
FKConstraintODE* KdtConstraintGetODE(const FKdtConstraint* Constraint) { return Constraint->Ode; }
