// The dynamics half of the physics kit on ODE (double precision). An ODE
// body sits at the kit body's centre of mass with the body's orientation;
// the kit transform is the body's own frame, whose origin lies at minus the
// centre-of-mass offset from there. Masses and inertias are the kit's as
// given (the engine clamps them). ODE's gravity is zero and its own
// auto-disable stays off: the engine decides when bodies sleep.
#include "Platform/Physics/CarWheel.h"
#include "Platform/Physics/KineticCollisionObjects.h"

#include <ode/ode.h>

#include <algorithm>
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
};

struct FKdtConstraint {
  int Type;
  FKdtBody* Bodies[2];
  void* UserData;
  float SteeringAngle;  // car wheels
};

struct FKdtContactGroup {
  FKdtConstraint Constraint;
  int Count;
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

void WriteMass(FKdtBody* B) {
  dMass M;
  dMassSetParameters(&M, B->Mass > 0 ? B->Mass : 1e-6, 0, 0, 0, B->Inertia[0][0], B->Inertia[1][1], B->Inertia[2][2],
                     B->Inertia[0][1], B->Inertia[0][2], B->Inertia[1][2]);
  dBodySetMass(B->Body, &M);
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
  dWorldSetCFM(World->World, Epsilon);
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

void KdtWorldStep(FKdtWorld* World, float Step) {
  // ODE refuses a step of no length; the transforms are read back all the same.
  if (Step > 0.f)
    dWorldStep(World->World, Step);
  for (FKdtBody* Body : World->Bodies)
    ReadTransform(Body);
}

int KdtWorldGetBodyCount(const FKdtWorld* World) { return (int)World->Bodies.size(); }

FKdtBody* KdtBodyCreate(FKdtWorld* World) {
  FKdtBody* Body = MeNew<FKdtBody>();
  if (!Body)
    return nullptr;
  Body->World = World;
  Body->Body = dBodyCreate(World->World);
  dBodySetData(Body->Body, Body);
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
  for (FKdtConstraint* C : Body->Constraints)
    for (FKdtBody*& Other : C->Bodies)
      if (Other == Body)
        Other = nullptr;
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

void KdtBodyEnable(FKdtBody* Body) {
  if (dBodyIsEnabled(Body->Body))
    return;
  dBodyEnable(Body->Body);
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

// No asset describes joints yet.
FKdtConstraint* KdtConstraintCreateFromMeFJoint(void*, FKdtWorld*, FKdtBody*, FKdtBody*) { return nullptr; }

int KdtContactGroupGetCount(FKdtContactGroup* Group) { return Group ? Group->Count : 0; }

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
  return CarWheel ? reinterpret_cast<FKdtConstraint*>(CarWheel)->SteeringAngle : 0.f;
}
