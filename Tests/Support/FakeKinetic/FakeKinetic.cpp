/*
 * Fakes a rigid-body physics library for tests: it logs calls and keeps settings in plain records,
 * but runs no simulation. Worlds, bodies and constraints are small structs whose addresses are
 * registered in the one FFakeKinetic instance, which also holds the call log and the answers a
 * test scripts. Many setters log first and then write the record, while getters read the record or
 * the script. Many body functions look the address up in the registry before reading through it,
 * so that a made-up pointer can serve as a plain map key. Contact groups and hinge limits are
 * constraint records seen through another pointer type.
 */
#include "Tests/Support/FakeKinetic/FakeKinetic.h"

#include <algorithm>
#include <cstring>

#include "Platform/Physics/KineticAssets.h"
#include "Platform/Physics/KineticCollisionObjects.h"
#include "Platform/Physics/KineticContactStore.h"

// The scales have no default because KdtWorldCreate sets them. BodyCount and the length of
// BodyList must stay equal: KdtBodyCreate and KdtBodyDestroy change both together.
struct FKdtWorld {
  float LengthScale;
  float MassScale;
  int bAutoDisable = 0;
  float Epsilon = 0.f;
  KdtBodyCallback OnDisable = nullptr;
  KdtBodyCallback OnEnable = nullptr;
  KdtContactGroupCallback OnGroupDestroy = nullptr;
  int BodyCount = 0;
  std::vector<FKdtBody*> BodyList;  // in the order made
  float AliveWindow = 0.4f;
  float Thresholds[4] = {0, 0, 0, 0};  // velocity, acceleration, angular velocity, angular acceleration
  int MaxMatrixSize = 0;
};

// TM holds the body's axes in rows 0 to 2 and its position in row 3, so vectors multiply from the
// left. Mass and InvMass change together in KdtBodySetMass, but Inertia and InvInertia have
// separate setters and neither is derived from the other.
struct FKdtBody {
  FKdtWorld* World;
  float Mass = 1.f;
  float InvMass = 1.f;
  float Inertia[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  float InvInertia[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  MeVector3 CenterOfMass = {0, 0, 0};
  MeMatrix4 TM = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  MeVector3 LinVel = {0, 0, 0};
  MeVector3 AngVel = {0, 0, 0};
  void* UserData = nullptr;
  FMcdModel* Model = nullptr;
  float LinDamping = 0.f;
  float AngDamping = 0.f;
  int bNonSpherical = 0;
  int bCoriolis = 1;
  float EnabledTime = 0.f;
  MeVector3 LinAcc = {0, 0, 0};  // what a test sets (FakeKineticSetLinearAcceleration)
  MeVector3 AngAcc = {0, 0, 0};
  MeVector3 Force = {0, 0, 0};
  MeVector3 Torque = {0, 0, 0};
  MeVector3 FastSpinAxis = {0, 0, 0};
  int Flags = 0;
  int Partition = -1;
};

// One record serves for joints and for contact groups, told apart by Type. A contact group's
// handle is the address of this record, and its contacts are kept apart in GStores. World stays
// null unless the creating function fills it in.
struct FKdtConstraint {
  int Type;
  FKdtBody* Bodies[2];
  void* UserData;
  FKdtWorld* World = nullptr;
  FFakeKineticJoint Joint = {0, 1, 0.f, 0.f, {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}}, {{0, 0, 0}, {0, 0, 0}}};
  int Flags = 0;
  // The slots depend on Type. A hinge keeps low, high, stiffness, limited flag and 0; a skeletal
  // joint keeps primary cone, secondary cone, stiffness, twist low and twist high.
  float Limits[5] = {0, 0, 0, 0, 0};  // as KdtConstraintGetLimits answers
};

namespace {

FFakeKinetic& Fake() { return FFakeKinetic::Get(); }
// The contacts of the groups the fake made (KdtContactGroupCreate).
std::map<const FKdtContactGroup*, FKdtContactStore*> GStores;
// Group must come from KdtContactGroupCreate: at() throws std::out_of_range for other handles
// instead of adding an empty entry.
FKdtContactStore& Store(FKdtContactGroup* Group) { return *GStores.at(Group); }
// Only bodies the fake made are read; others (made-up test pointers) are keys.
bool Live(const FKdtBody* Body) { return Body && Fake().Bodies.count(Body); }

}  // namespace

// The one instance is built on first use and lives until the program ends, so logs and scripts
// carry over from test to test unless Reset is called.
FFakeKinetic& FFakeKinetic::Get() {
  static FFakeKinetic Kit;
  return Kit;
}

// Clears the logs and the scripted answers but leaves Worlds, Bodies and Constraints registered,
// so objects made earlier still count as live. With Awake and BodyConstraints emptied, those
// bodies read as disabled and without joints afterwards.
void FFakeKinetic::Reset() {
  Calls.clear();
  Forces.clear();
  ContactCounts.clear();
  SteeringAngles.clear();
  HingeAxes.clear();
  Awake.clear();
  ModelBodies.clear();
  BodyConstraints.clear();
  GroupContacts.clear();
  NotFinite.clear();
  JointForces.clear();
  LimitPositions.clear();
  PrimitiveContacts = 0;
  // Back to the default, a slight overlap, after a test has scripted another separation.
  PrimitiveSeparation = -0.01f;
}

// The arguments are copied into a vector because an initializer list's storage does not outlive
// the call. Object is stored as a bare address and is not read here, so null and made-up pointers
// can be logged.
void FFakeKinetic::Record(const char* Name, const void* Object, std::initializer_list<float> Args) {
  Calls.push_back(FFakeKineticCall{Name, Object, std::vector<float>(Args)});
}

// Returns copies in the order the calls were made, and an empty vector when the name was never
// logged.
std::vector<FFakeKineticCall> FFakeKinetic::CallsNamed(const std::string& Name) const {
  std::vector<FFakeKineticCall> Out;
  for (const FFakeKineticCall& Call : Calls)
    if (Call.Name == Name)
      Out.push_back(Call);
  return Out;
}

// Makes the record and enters it in two places: the joint list of each body given, and the
// Constraints registry that tells real records from made-up pointers. A null side is left out of
// the lists. It logs nothing; the library functions that call it do that themselves.
FKdtConstraint* FakeKineticMakeConstraint(int Type, FKdtBody* Body1, FKdtBody* Body2, void* UserData) {
  // World is left out of the list here and so stays null; callers that need it set it afterwards.
  FKdtConstraint* C = new FKdtConstraint{Type, {Body1, Body2}, UserData};
  for (FKdtBody* Body : {Body1, Body2})
    if (Body)
      Fake().BodyConstraints[Body].push_back(C);
  Fake().Constraints.insert(C);
  return C;
}

// Takes the record out of the registries before freeing it. Every body's list is searched, not
// just those of the two current bodies, and remove followed by erase drops the entry even where it
// stands twice. The pointer must not be used afterwards.
void FakeKineticDestroyConstraint(FKdtConstraint* Constraint) {
  for (auto& [Body, List] : Fake().BodyConstraints)
    List.erase(std::remove(List.begin(), List.end(), Constraint), List.end());
  Fake().Constraints.erase(Constraint);
  Fake().GroupContacts.erase(Constraint);
  delete Constraint;
}

// This and the next two accessors read straight through the pointer, so they need an object the
// fake made.
const FFakeKineticJoint& FakeKineticJoint(const FKdtConstraint* Constraint) { return Constraint->Joint; }
float FakeKineticLinearDamping(const FKdtBody* Body) { return Body->LinDamping; }
float FakeKineticAngularDamping(const FKdtBody* Body) { return Body->AngDamping; }
// Sets what KdtBodyGetLinearAcceleration will answer. It is a test's own hook and leaves no entry
// in the call log.
void FakeKineticSetLinearAcceleration(FKdtBody* Body, float X, float Y, float Z) {
  Body->LinAcc[0] = X;
  Body->LinAcc[1] = Y;
  Body->LinAcc[2] = Z;
}

// The first two arguments are ignored. The world comes from MeNew, so it has to be freed with
// MeDelete, as KdtWorldDestroy does.
FKdtWorld* KdtWorldCreate(int, int, float LengthScale, float MassScale) {
  FKdtWorld* World = MeNew<FKdtWorld>();
  World->LengthScale = LengthScale;
  World->MassScale = MassScale;
  Fake().Worlds.insert(World);
  Fake().Record("KdtWorldCreate", World, {LengthScale, MassScale});
  return World;
}

void KdtWorldDestroy(FKdtWorld* World) {
  // Logged ahead of the null test, so destroying a null world still shows in the log.
  Fake().Record("KdtWorldDestroy", World);
  if (!World)
    return;
  // The bodies are gathered first because KdtBodyDestroy erases from Fake().Bodies, which would
  // invalidate the iterator of a loop running over that set. The world is freed last, since each
  // body's destruction still updates its count and list.
  std::vector<const FKdtBody*> Left;
  for (const FKdtBody* Body : Fake().Bodies)
    if (Body->World == World)
      Left.push_back(Body);
  for (const FKdtBody* Body : Left)
    KdtBodyDestroy(const_cast<FKdtBody*>(Body));
  Fake().Worlds.erase(World);
  MeDelete(World);
}

float KdtWorldGetLengthScale(const FKdtWorld* World) { return World->LengthScale; }
float KdtWorldGetMassScale(const FKdtWorld* World) { return World->MassScale; }
void KdtWorldSetCheckSim(FKdtWorld* World, int bCheck) { Fake().Record("KdtWorldSetCheckSim", World, {float(bCheck)}); }
void KdtWorldSetAutoDisable(FKdtWorld* World, int bAutoDisable) {
  World->bAutoDisable = bAutoDisable;
  Fake().Record("KdtWorldSetAutoDisable", World, {float(bAutoDisable)});
}
int KdtWorldGetAutoDisable(const FKdtWorld* World) { return World->bAutoDisable; }
void KdtWorldSetEpsilon(FKdtWorld* World, float Epsilon) {
  World->Epsilon = Epsilon;
  Fake().Record("KdtWorldSetEpsilon", World, {Epsilon});
}
float KdtWorldGetEpsilon(const FKdtWorld* World) { return World->Epsilon; }
void KdtWorldSetGamma(FKdtWorld* World, float Gamma) { Fake().Record("KdtWorldSetGamma", World, {Gamma}); }
// The four threshold setters share one array: slot 0 is velocity, 1 acceleration, 2 angular
// velocity and 3 angular acceleration. KdtWorldGetPartitionParams relies on these places.
void KdtWorldSetAutoDisableVelocityThreshold(FKdtWorld* World, float T) {
  World->Thresholds[0] = T;
  Fake().Record("KdtWorldSetAutoDisableVelocityThreshold", World, {T});
}
void KdtWorldSetAutoDisableAccelerationThreshold(FKdtWorld* World, float T) {
  World->Thresholds[1] = T;
  Fake().Record("KdtWorldSetAutoDisableAccelerationThreshold", World, {T});
}
void KdtWorldSetAutoDisableAngularVelocityThreshold(FKdtWorld* World, float T) {
  World->Thresholds[2] = T;
  Fake().Record("KdtWorldSetAutoDisableAngularVelocityThreshold", World, {T});
}
void KdtWorldSetAutoDisableAngularAccelerationThreshold(FKdtWorld* World, float T) {
  World->Thresholds[3] = T;
  Fake().Record("KdtWorldSetAutoDisableAngularAccelerationThreshold", World, {T});
}
void KdtWorldSetMaxMatrixSize(FKdtWorld* World, int Size) {
  World->MaxMatrixSize = Size;
  Fake().Record("KdtWorldSetMaxMatrixSize", World, {float(Size)});
}
void KdtWorldSetBodyDisableCallback(FKdtWorld* World, KdtBodyCallback Callback) { World->OnDisable = Callback; }
void KdtWorldSetBodyEnableCallback(FKdtWorld* World, KdtBodyCallback Callback) { World->OnEnable = Callback; }
void KdtWorldSetContactGroupDestroyCallback(FKdtWorld* World, KdtContactGroupCallback Callback) {
  World->OnGroupDestroy = Callback;
}
// Only the log changes: unlike KdtWorldSolve, this does not add to the bodies' enabled time.
void KdtWorldStep(FKdtWorld* World, float Step) { Fake().Record("KdtWorldStep", World, {Step}); }
int KdtWorldGetBodyCount(const FKdtWorld* World) { return World->BodyCount; }
// Indices follow the order of creation, and an index outside the list gives null. Destroying a
// body moves the later ones down by one, so a loop that destroys as it goes should not count
// upwards blindly.
FKdtBody* KdtWorldGetBody(const FKdtWorld* World, int Index) {
  return Index >= 0 && Index < (int)World->BodyList.size() ? World->BodyList[Index] : nullptr;
}
// A fixed answer that does not depend on the world, which may therefore be null.
float KdtWorldGetMinSafeTime(const FKdtWorld*) { return 0.001f; }
void KdtWorldSetSolverIterations(FKdtWorld* World, int Iterations) {
  Fake().Record("KdtWorldSetSolverIterations", World, {float(Iterations)});
}
void KdtWorldSetAliveWindow(FKdtWorld* World, float Seconds) { World->AliveWindow = Seconds; }
// The parameter struct wants velocity, angular velocity, acceleration, angular acceleration, while
// Thresholds is stored as velocity, acceleration and then the angular pair. Hence slots 0, 2, 1,
// 3: stored {1, 2, 3, 4} goes out as 1, 3, 2, 4.
void KdtWorldGetPartitionParams(const FKdtWorld* World, FKdtPartitionParams* Params) {
  *Params = FKdtPartitionParams{World->bAutoDisable, World->Thresholds[0], World->Thresholds[2], World->Thresholds[1],
                                World->Thresholds[3], World->AliveWindow, World->MaxMatrixSize};
}
// Records the step, the body count and the joint count; nothing moves, and
// the accelerations are what the test gave.
void KdtWorldSolve(FKdtWorld* World, FKdtBody* const* Bodies, int Count, FKdtConstraint* const*, int NumConstraints,
                   float Step) {
  Fake().Record("KdtWorldSolve", World, {Step, float(Count), float(NumConstraints)});
  // Enabled time is the only body state that advances. Three solves with a step of 0.02 add 0.06
  // to each live body passed in, whether or not it is enabled; null and made-up entries are
  // skipped.
  for (int i = 0; i < Count; i++)
    if (Live(Bodies[i]))
      Bodies[i]->EnabledTime += Step;
}

// Registers the body with its world and with the fake; the second entry is what makes Live answer
// true. No Awake entry is made, so the new body reads as disabled until KdtBodyEnable. World must
// not be null.
FKdtBody* KdtBodyCreate(FKdtWorld* World) {
  FKdtBody* Body = MeNew<FKdtBody>();
  Body->World = World;
  World->BodyCount++;
  World->BodyList.push_back(Body);
  Fake().Bodies.insert(Body);
  Fake().Record("KdtBodyCreate", Body);
  return Body;
}

void KdtBodyDestroy(FKdtBody* Body) {
  Fake().Record("KdtBodyDestroy", Body);
  // Everything below reads the record, so null, made-up and already destroyed bodies stop here
  // with just the log entry.
  if (!Live(Body))
    return;
  // This has to come before the body leaves Fake().Bodies, because McdModelSetBody clears the
  // body's link to the model only while the body is live. It also adds a McdModelSetBody entry to
  // the log.
  if (Body->Model)
    McdModelSetBody(Body->Model, nullptr);
  Body->World->BodyCount--;
  auto& List = Body->World->BodyList;
  // The order of the remaining bodies is kept, as KdtWorldGetBody depends on it.
  List.erase(std::remove(List.begin(), List.end(), Body), List.end());
  Fake().Bodies.erase(Body);
  // A later body may be given the same address; a leftover entry would make it start out enabled.
  Fake().Awake.erase(Body);
  MeDelete(Body);
}

FKdtWorld* KdtBodyGetWorld(const FKdtBody* Body) { return Live(Body) ? Body->World : nullptr; }
// User data is not logged. For a body that is not live the value is dropped, and the getter
// answers null.
void KdtBodySetUserData(FKdtBody* Body, void* Data) {
  if (Live(Body))
    Body->UserData = Data;
}
void* KdtBodyGetUserData(const FKdtBody* Body) { return Live(Body) ? Body->UserData : nullptr; }
void KdtBodySetMass(FKdtBody* Body, float Mass) {
  Fake().Record("KdtBodySetMass", Body, {Mass});
  if (Live(Body)) {
    Body->Mass = Mass;
    // Zero mass gets an inverse of zero instead of a division by zero, which makes the body ignore
    // linear impulses. A mass of 4 gives 0.25, so an impulse of 8 adds 2 to the velocity.
    Body->InvMass = Mass != 0.f ? 1.f / Mass : 0.f;
  }
}
float KdtBodyGetMass(const FKdtBody* Body) { return Live(Body) ? Body->Mass : 0.f; }
float KdtBodyGetInverseMass(const FKdtBody* Body) { return Live(Body) ? Body->InvMass : 0.f; }
// Sets this tensor alone. Angular impulses use the inverse tensor, so a caller that wants them to
// follow must also call KdtBodySetInverseInertiaTensor.
void KdtBodySetInertiaTensor(FKdtBody* Body, const float I[3][3]) {
  if (Live(Body))
    std::memcpy(Body->Inertia, I, sizeof(Body->Inertia));
}
// Like the other getters that fill an array behind a bare Live test, this leaves the caller's
// array untouched when the body is not live, so the caller should fill it beforehand if that can
// happen.
void KdtBodyGetInertiaTensor(const FKdtBody* Body, float I[3][3]) {
  if (Live(Body))
    std::memcpy(I, Body->Inertia, sizeof(Body->Inertia));
}
void KdtBodySetInverseInertiaTensor(FKdtBody* Body, const float InvI[3][3]) {
  if (Live(Body))
    std::memcpy(Body->InvInertia, InvI, sizeof(Body->InvInertia));
}
void KdtBodyGetInverseInertiaTensor(const FKdtBody* Body, float InvI[3][3]) {
  if (Live(Body))
    std::memcpy(InvI, Body->InvInertia, sizeof(Body->InvInertia));
}
void KdtBodySetCenterOfMassRelativePosition(FKdtBody* Body, const MeVector3 Offset) {
  Fake().Record("KdtBodySetCenterOfMassRelativePosition", Body, {Offset[0], Offset[1], Offset[2]});
  if (Live(Body))
    std::copy(Offset, Offset + 3, Body->CenterOfMass);
}
void KdtBodyGetCenterOfMassRelativePosition(const FKdtBody* Body, MeVector3 Offset) {
  if (Live(Body))
    std::copy(Body->CenterOfMass, Body->CenterOfMass + 3, Offset);
}
// Turns the relative offset by the body's axes and adds the position. With the body at (5, 0, 0),
// turned 90 degrees about Z so that its first axis is (0, 1, 0), an offset of (1, 0, 0) gives (5,
// 1, 0).
void KdtBodyGetCenterOfMassPosition(const FKdtBody* Body, MeVector3 Position) {
  if (!Live(Body))
    return;
  for (int j = 0; j < 3; j++) {
    Position[j] = Body->TM[3][j];
    for (int i = 0; i < 3; i++)
      Position[j] += Body->CenterOfMass[i] * Body->TM[i][j];
  }
}
void KdtBodySetTransform(FKdtBody* Body, const MeMatrix4 TM) {
  // Only the position row goes into the log. A test that cares about the rotation has to read it
  // back with KdtBodyGetTransform.
  Fake().Record("KdtBodySetTransform", Body, {TM[3][0], TM[3][1], TM[3][2]});
  if (Live(Body))
    std::memcpy(Body->TM, TM, sizeof(MeMatrix4));
}
void KdtBodyGetTransform(const FKdtBody* Body, MeMatrix4 TM) {
  if (Live(Body))
    std::memcpy(TM, Body->TM, sizeof(MeMatrix4));
}
void KdtBodySetPosition(FKdtBody* Body, float X, float Y, float Z) {
  Fake().Record("KdtBodySetPosition", Body, {X, Y, Z});
  // Only the first three numbers of row 3 change, so the rotation stays as it was.
  if (Live(Body)) {
    Body->TM[3][0] = X;
    Body->TM[3][1] = Y;
    Body->TM[3][2] = Z;
  }
}
void KdtBodyGetPosition(const FKdtBody* Body, MeVector3 Position) {
  if (Live(Body))
    std::copy(Body->TM[3], Body->TM[3] + 3, Position);
}
// W comes first, both in the arguments and in the log entry. The quaternion is not stored: it is
// turned into the matrix, and KdtBodyGetQuaternion computes one back from there.
void KdtBodySetQuaternion(FKdtBody* Body, float W, float X, float Y, float Z) {
  Fake().Record("KdtBodySetQuaternion", Body, {W, X, Y, Z});
  if (Live(Body)) {
    const MeVector4 Q = {W, X, Y, Z};
    MeQuaternionToTM(Body->TM, Q);
  }
}
void KdtBodyGetQuaternion(const FKdtBody* Body, MeVector4 Q) {
  if (Live(Body))
    MeTMToQuaternion(Q, Body->TM);
}
void KdtBodySetLinearVelocity(FKdtBody* Body, float X, float Y, float Z) {
  Fake().Record("KdtBodySetLinearVelocity", Body, {X, Y, Z});
  if (Live(Body)) {
    Body->LinVel[0] = X;
    Body->LinVel[1] = Y;
    Body->LinVel[2] = Z;
  }
}
void KdtBodyGetLinearVelocity(const FKdtBody* Body, MeVector3 V) {
  if (Live(Body))
    std::copy(Body->LinVel, Body->LinVel + 3, V);
}
void KdtBodySetAngularVelocity(FKdtBody* Body, float X, float Y, float Z) {
  Fake().Record("KdtBodySetAngularVelocity", Body, {X, Y, Z});
  if (Live(Body)) {
    Body->AngVel[0] = X;
    Body->AngVel[1] = Y;
    Body->AngVel[2] = Z;
  }
}
void KdtBodyGetAngularVelocity(const FKdtBody* Body, MeVector3 W) {
  if (Live(Body))
    std::copy(Body->AngVel, Body->AngVel + 3, W);
}
// Leaves an entry in the call log and nothing else: neither the Forces list nor the value
// KdtBodyGetForce answers is changed.
void KdtBodyAddForce(FKdtBody* Body, float Fx, float Fy, float Fz) {
  Fake().Record("KdtBodyAddForce", Body, {Fx, Fy, Fz});
}
// Null is dropped before logging, so such a call leaves no trace. Any other pointer is accepted,
// since the body is stored as an address and not read.
void KdtBodyAddForceAtPosition(FKdtBody* Body, float Fx, float Fy, float Fz, float Px, float Py, float Pz) {
  if (!Body)
    return;
  Fake().Record("KdtBodyAddForceAtPosition", Body, {Fx, Fy, Fz, Px, Py, Pz});
  Fake().Forces.push_back(FFakeKineticForce{Body, false, {Fx, Fy, Fz}, {Px, Py, Pz}});
}
// Shares the Forces list with KdtBodyAddForceAtPosition; the true flag marks the entry as a
// torque, and its position is filled with zeros.
void KdtBodyAddTorque(FKdtBody* Body, float Tx, float Ty, float Tz) {
  if (!Body)
    return;
  Fake().Record("KdtBodyAddTorque", Body, {Tx, Ty, Tz});
  Fake().Forces.push_back(FFakeKineticForce{Body, true, {Tx, Ty, Tz}, {0.f, 0.f, 0.f}});
}
// The fake never steps: impulses act on the velocities at once.
void KdtBodyAddImpulse(FKdtBody* Body, float Ix, float Iy, float Iz) {
  Fake().Record("KdtBodyAddImpulse", Body, {Ix, Iy, Iz});
  if (!Live(Body))
    return;
  const float I[3] = {Ix, Iy, Iz};
  // Velocity changes by impulse times inverse mass: (6, 0, 0) on a body of mass 2 adds (3, 0, 0).
  for (int i = 0; i < 3; i++)
    Body->LinVel[i] += I[i] * Body->InvMass;
}
void KdtBodyAddAngularImpulse(FKdtBody* Body, float Lx, float Ly, float Lz) {
  Fake().Record("KdtBodyAddAngularImpulse", Body, {Lx, Ly, Lz});
  if (!Live(Body))
    return;
  // The inverse inertia is kept in the body's frame: L into it, the change back out.
  const float L[3] = {Lx, Ly, Lz};
  // Worked through for a body turned 90 degrees about Z, with axes (0, 1, 0), (-1, 0, 0), (0, 0,
  // 1) and inverse inertia 2, 1, 1 on the diagonal: L = (0, 3, 0) becomes Local (3, 0, 0), then
  // Turned (6, 0, 0), and (0, 6, 0) is added to the angular velocity. Skipping the change of frame
  // would have used the factor 1 and added 3.
  float Local[3], Turned[3];
  for (int i = 0; i < 3; i++)
    Local[i] = Body->TM[i][0] * L[0] + Body->TM[i][1] * L[1] + Body->TM[i][2] * L[2];
  for (int i = 0; i < 3; i++)
    Turned[i] =
        Body->InvInertia[i][0] * Local[0] + Body->InvInertia[i][1] * Local[1] + Body->InvInertia[i][2] * Local[2];
  for (int j = 0; j < 3; j++)
    Body->AngVel[j] += Turned[0] * Body->TM[0][j] + Turned[1] * Body->TM[1][j] + Turned[2] * Body->TM[2][j];
}
// Splits the impulse in two: the whole of it acts on the linear velocity, and its moment about the
// centre of mass, R x I, on the angular velocity. With the centre at the origin, unit mass and
// unit inertia, (0, 0, 2) applied at (1, 0, 0) adds (0, 0, 2) to the linear and (0, -2, 0) to the
// angular velocity.
void KdtBodyAddImpulseAtPosition(FKdtBody* Body, float Ix, float Iy, float Iz, float Px, float Py, float Pz) {
  Fake().Record("KdtBodyAddImpulseAtPosition", Body, {Ix, Iy, Iz, Px, Py, Pz});
  if (!Live(Body))
    return;
  MeVector3 C;
  KdtBodyGetCenterOfMassPosition(Body, C);
  const float R[3] = {Px - C[0], Py - C[1], Pz - C[2]};
  const float I[3] = {Ix, Iy, Iz};
  for (int i = 0; i < 3; i++)
    Body->LinVel[i] += I[i] * Body->InvMass;
  // The nested call logs itself, so the length is noted first and the log cut back to it
  // afterwards. A test then finds one entry for the one call it made.
  const size_t Before = Fake().Calls.size();
  KdtBodyAddAngularImpulse(Body, R[1] * I[2] - R[2] * I[1], R[2] * I[0] - R[0] * I[2], R[0] * I[1] - R[1] * I[0]);
  Fake().Calls.resize(Before);  // the angular part is this call's own
}
// The damping is kept for the getters and logged, but it does not slow the body down.
void KdtBodySetLinearVelocityDamping(FKdtBody* Body, float Damping) {
  Fake().Record("KdtBodySetLinearVelocityDamping", Body, {Damping});
  if (Live(Body))
    Body->LinDamping = Damping;
}
void KdtBodySetAngularVelocityDamping(FKdtBody* Body, float Damping) {
  Fake().Record("KdtBodySetAngularVelocityDamping", Body, {Damping});
  if (Live(Body))
    Body->AngDamping = Damping;
}
float KdtBodyGetLinearVelocityDamping(const FKdtBody* Body) { return Live(Body) ? Body->LinDamping : 0.f; }
float KdtBodyGetAngularVelocityDamping(const FKdtBody* Body) { return Live(Body) ? Body->AngDamping : 0.f; }
// This switch, like the Coriolis one further down, is only remembered: the impulse functions give
// the same result either way. A new body starts with non-spherical inertia off and the Coriolis
// force on.
void KdtBodyEnableNonSphericalInertia(FKdtBody* Body) {
  Fake().Record("KdtBodyEnableNonSphericalInertia", Body);
  if (Live(Body))
    Body->bNonSpherical = 1;
}
void KdtBodyDisableNonSphericalInertia(FKdtBody* Body) {
  Fake().Record("KdtBodyDisableNonSphericalInertia", Body);
  if (Live(Body))
    Body->bNonSpherical = 0;
}
int KdtBodyIsNonSphericalInertiaEnabled(const FKdtBody* Body) { return Live(Body) ? Body->bNonSpherical : 0; }
void KdtBodyEnableCoriolisForce(FKdtBody* Body) {
  Fake().Record("KdtBodyEnableCoriolisForce", Body);
  if (Live(Body))
    Body->bCoriolis = 1;
}
void KdtBodyDisableCoriolisForce(FKdtBody* Body) {
  Fake().Record("KdtBodyDisableCoriolisForce", Body);
  if (Live(Body))
    Body->bCoriolis = 0;
}
int KdtBodyIsCoriolisForceEnabled(const FKdtBody* Body) { return Live(Body) ? Body->bCoriolis : 0; }
// A body starts disabled; the world hears of each change of state.
void KdtBodyEnable(FKdtBody* Body) {
  // The old state has to be read before Awake is overwritten, since the timer and the callback
  // below depend on whether it changed.
  const int bWas = KdtBodyIsEnabled(Body);
  Fake().Record("KdtBodyEnable", Body);
  Fake().Awake[Body] = 1;
  // The time counts from the last change to enabled. Enabling a body that is already enabled does
  // not restart it.
  if (!bWas && Live(Body))
    Body->EnabledTime = 0.f;
  // Called last, so the callback already sees the body enabled with its time at zero. A second
  // KdtBodyEnable in a row is logged but does not call it again. Made-up bodies have no world to
  // ask, hence the Live test.
  if (!bWas && Live(Body) && Body->World && Body->World->OnEnable)
    Body->World->OnEnable(Body);
}
// The mirror of KdtBodyEnable: the callback runs only when the body was enabled before, and after
// the new state is stored. Disabling a freshly made body is therefore logged without a callback.
// EnabledTime keeps its value.
void KdtBodyDisable(FKdtBody* Body) {
  const int bWas = KdtBodyIsEnabled(Body);
  Fake().Record("KdtBodyDisable", Body);
  Fake().Awake[Body] = 0;
  if (bWas && Live(Body) && Body->World && Body->World->OnDisable)
    Body->World->OnDisable(Body);
}
// Works on the address alone, so made-up bodies can be enabled and asked too. An address without
// an entry counts as disabled, and asking does not add one.
int KdtBodyIsEnabled(const FKdtBody* Body) {
  auto It = Fake().Awake.find(Body);
  return It != Fake().Awake.end() ? It->second : 0;
}

int KdtBodyGetConstraintCount(const FKdtBody* Body) {
  auto It = Fake().BodyConstraints.find(Body);
  return It == Fake().BodyConstraints.end() ? 0 : (int)It->second.size();
}
// Index runs from 0 to KdtBodyGetConstraintCount - 1; anything else gives null. Destroying a
// constraint or changing its bodies shifts the later entries down.
FKdtConstraint* KdtBodyGetConstraint(const FKdtBody* Body, int Index) {
  auto It = Fake().BodyConstraints.find(Body);
  if (It == Fake().BodyConstraints.end() || Index < 0 || Index >= (int)It->second.size())
    return nullptr;
  return It->second[Index];
}
int KdtConstraintGetType(const FKdtConstraint* Constraint) { return Constraint->Type; }
void KdtConstraintSetUserData(FKdtConstraint* Constraint, void* Data) { Constraint->UserData = Data; }
void* KdtConstraintGetUserData(const FKdtConstraint* Constraint) { return Constraint->UserData; }
// Which is 0 or 1, and other values give null. Null is also the answer for a side that has no
// body, so the two cases look alike to the caller.
FKdtBody* KdtConstraintGetBody(const FKdtConstraint* Constraint, int Which) {
  return Which == 0 || Which == 1 ? Constraint->Bodies[Which] : nullptr;
}
// The asset's joint as a record of its kind and limits.
FKdtConstraint* KdtConstraintCreateFromMeFJoint(void* JointDescription, FKdtWorld* World, FKdtBody* Body1,
                                                FKdtBody* Body2) {
  // Logged under the world, as the joint does not exist yet and may not be made at all.
  Fake().Record("KdtConstraintCreateFromMeFJoint", World);
  const FMeFJoint* D = static_cast<const FMeFJoint*>(JointDescription);
  // A joint needs two different sides. Equal pointers are refused, which also covers both being
  // null; a single null body is accepted.
  if (!D || !World || Body1 == Body2)
    return nullptr;
  // Kinds other than hinge and skeletal become ball and socket joints, whose limits stay zero.
  const int Type = D->Kind == MEF_Hinge ? KDT_Hinge : D->Kind == MEF_Skeletal ? KDT_Skeletal : KDT_BallAndSocket;
  FKdtConstraint* C = FakeKineticMakeConstraint(Type, Body1, Body2, nullptr);
  C->World = World;
  // Both layouts fill five slots, so the one that fits can be copied whole. The last hinge slot is
  // just padding.
  const float Hinge[5] = {D->HingeLow, D->HingeHigh, D->HingeStiffness, (float)D->bHingeLimited, 0.f};
  const float Skeletal[5] = {D->ConePrimary, D->ConeSecondary, D->ConeStiffness, D->TwistLow, D->TwistHigh};
  if (Type != KDT_BallAndSocket)
    std::memcpy(C->Limits, Type == KDT_Hinge ? Hinge : Skeletal, sizeof(C->Limits));
  return C;
}
void KdtConstraintBodyGetPosition(const FKdtConstraint*, int, MeVector3 Position) {
  Position[0] = Position[1] = Position[2] = 0.f;
}
void KdtHingeSetLimited(FKdtConstraint* Constraint, int bLimited) {
  // The type test matters because slot 3 is the lower twist limit on a skeletal joint, and writing
  // the flag there would overwrite it.
  if (Constraint->Type == KDT_Hinge)
    Constraint->Limits[3] = (float)bLimited;
}
void KdtConstraintScaleLimits(FKdtConstraint* Constraint, float Scale, float Stiffness) {
  if (Constraint->Type == KDT_Hinge || Constraint->Type == KDT_Skeletal) {
    // Slots 0 and 1 are scaled, while the stiffness is replaced. Hinge limits {-0.5, 1, 10, 1, 0}
    // with Scale 0.5 and Stiffness 20 become {-0.25, 0.5, 20, 1, 0}. The twist limits of a
    // skeletal joint are left alone. Scaling works on the current values, so repeated calls
    // multiply.
    Constraint->Limits[0] *= Scale;
    Constraint->Limits[1] *= Scale;
    Constraint->Limits[2] = Stiffness;
  }
}
void KdtConstraintGetLimits(const FKdtConstraint* Constraint, float Limits[5]) {
  std::memcpy(Limits, Constraint->Limits, sizeof(Constraint->Limits));
}

// Three sources are asked in turn: a count the test set, then the contacts the test scripted, then
// the store of a group the fake made. The first with an entry wins, so a scripted count of 0 hides
// contacts that were really created. Group is used only as a key, which lets a test pass a made-up
// one; an unknown group counts 0.
int KdtContactGroupGetCount(FKdtContactGroup* Group) {
  if (!Group)
    return 0;
  auto It = Fake().ContactCounts.find(Group);
  if (It != Fake().ContactCounts.end())
    return It->second;
  auto Scripted = Fake().GroupContacts.find(reinterpret_cast<const FKdtConstraint*>(Group));
  if (Scripted != Fake().GroupContacts.end())
    return (int)Scripted->second.size();
  auto Made = GStores.find(Group);
  return Made == GStores.end() ? 0 : (int)Made->second->Contacts.size();
}
// The handle is the constraint record's own address, which lets the KdtConstraint functions work
// on groups as well. The group starts without bodies and is listed under none until
// KdtConstraintSetBodies. The store is owned through GStores and freed by KdtContactGroupDestroy.
FKdtContactGroup* KdtContactGroupCreate(FKdtWorld* World) {
  FKdtConstraint* C = FakeKineticMakeConstraint(KDT_ContactGroup, nullptr, nullptr, nullptr);
  C->World = World;
  auto* Group = reinterpret_cast<FKdtContactGroup*>(C);
  GStores[Group] = new FKdtContactStore;
  Fake().Record("KdtContactGroupCreate", Group);
  return Group;
}
void KdtContactGroupSetSortKey(FKdtContactGroup* Group, int Key) { Store(Group).SortKey = Key; }
int KdtContactGroupGetSortKey(FKdtContactGroup* Group) { return Store(Group).SortKey; }
void KdtContactGroupSetSwapped(FKdtContactGroup* Group, int bSwapped) { Store(Group).bSwapped = bSwapped; }
int KdtContactGroupIsSwapped(FKdtContactGroup* Group) { return Store(Group).bSwapped; }
void KdtContactGroupSetGenerator(FKdtContactGroup* Group, void* Generator) { Store(Group).Generator = Generator; }
void* KdtContactGroupGetGenerator(FKdtContactGroup* Group) { return Store(Group).Generator; }
// The contacts made here live in the group's store and are walked with the first and next
// functions below. KdtContactGroupGetContact does not see them, as it reads scripted contacts.
FKdtContact* KdtContactGroupCreateContact(FKdtContactGroup* Group) { return Store(Group).Create(); }
void KdtContactGroupDestroyContact(FKdtContactGroup* Group, FKdtContact* Contact) { Store(Group).Destroy(Contact); }
FKdtContact* KdtContactGroupGetFirstContact(FKdtContactGroup* Group) { return Store(Group).First(); }
FKdtContact* KdtContactGroupGetNextContact(FKdtContactGroup* Group, FKdtContact* Contact) {
  return Store(Group).Next(Contact);
}
void KdtContactGroupReset(FKdtContactGroup* Group) {
  Fake().Record("KdtContactGroupReset", Group);
  Store(Group).Reset();
}
// Null gives null. Any other pointer must be a real record, because its Type is read.
FKdtContactGroup* KdtConstraintDCastContactGroup(FKdtConstraint* Constraint) {
  return Constraint && Constraint->Type == KDT_ContactGroup ? reinterpret_cast<FKdtContactGroup*>(Constraint) : nullptr;
}
FKdtConstraint* KdtContactGroupGetConstraint(FKdtContactGroup* Group) {
  return reinterpret_cast<FKdtConstraint*>(Group);
}
void KdtContactGroupGetContact(FKdtContactGroup* Group, int Index, MeVector3 Position, MeVector3 Normal,
                               MeVector3 Force) {
  // Reads only what the test put in GroupContacts; both lookups are checked, so a group without a
  // script, or an index past its end, throws. A count set through ContactCounts alone provides
  // nothing to read here.
  const FFakeKineticContact& C = Fake().GroupContacts.at(reinterpret_cast<const FKdtConstraint*>(Group)).at(Index);
  for (int i = 0; i < 3; i++) {
    Position[i] = C.Position[i];
    Normal[i] = C.Normal[i];
    Force[i] = C.Force[i];
  }
}
// Groups the test made up (no joint of the fake's) are only recorded.
void KdtContactGroupDestroy(FKdtContactGroup* Group) {
  FKdtConstraint* C = reinterpret_cast<FKdtConstraint*>(Group);
  Fake().Record("KdtContactGroupDestroy", Group);
  // A group found in GStores was made by the fake, which is what allows C->World to be read. The
  // callback runs before the store is deleted, so it can still go through the contacts.
  if (auto Made = GStores.find(Group); Made != GStores.end()) {
    if (C->World && C->World->OnGroupDestroy)
      C->World->OnGroupDestroy(Group);
    delete Made->second;
    GStores.erase(Made);
  }
  // The address is looked up without reading it, so a made-up group is neither followed nor
  // deleted.
  if (Fake().Constraints.count(C))
    FakeKineticDestroyConstraint(C);
}

// Takes the constraint out of every list before entering it under the new bodies, so that the old
// ones stop reporting it. Passing null for both detaches it entirely.
void KdtConstraintSetBodies(FKdtConstraint* Constraint, FKdtBody* Body1, FKdtBody* Body2) {
  Fake().Record("KdtConstraintSetBodies", Constraint);
  for (auto& [Body, List] : Fake().BodyConstraints)
    List.erase(std::remove(List.begin(), List.end(), Constraint), List.end());
  Constraint->Bodies[0] = Body1;
  Constraint->Bodies[1] = Body2;
  for (FKdtBody* Body : {Body1, Body2})
    if (Body)
      Fake().BodyConstraints[Body].push_back(Constraint);
}
void KdtConstraintBodySetAxesRel(FKdtConstraint* Constraint, int Which, float Px, float Py, float Pz, float Ox,
                                 float Oy, float Oz) {
  Fake().Record("KdtConstraintBodySetAxesRel", Constraint, {float(Which), Px, Py, Pz, Ox, Oy, Oz});
  // One row of six for each side: the P axis first, then the O axis. KdtCarWheelGetSteeringAxis
  // later returns the first three numbers of row 0. Other values of Which are logged but not
  // stored.
  const float Axes[6] = {Px, Py, Pz, Ox, Oy, Oz};
  if (Which == 0 || Which == 1)
    std::memcpy(Constraint->Joint.Axes[Which], Axes, sizeof(Axes));
}
void KdtConstraintEnable(FKdtConstraint* Constraint) {
  Fake().Record("KdtConstraintEnable", Constraint);
  Constraint->Joint.bEnabled = 1;
}
void KdtConstraintDisable(FKdtConstraint* Constraint) {
  Fake().Record("KdtConstraintDisable", Constraint);
  Constraint->Joint.bEnabled = 0;
}
int KdtConstraintIsEnabled(const FKdtConstraint* Constraint) { return Constraint->Joint.bEnabled; }
void KdtConstraintDestroy(FKdtConstraint* Constraint) {
  // A group needs the longer way, which calls the world's callback and frees the store. The log
  // then shows KdtContactGroupDestroy and no KdtConstraintDestroy. The return is essential,
  // because the record has been deleted by then.
  if (Constraint->Type == KDT_ContactGroup && GStores.count(reinterpret_cast<FKdtContactGroup*>(Constraint))) {
    KdtContactGroupDestroy(reinterpret_cast<FKdtContactGroup*>(Constraint));
    return;
  }
  Fake().Record("KdtConstraintDestroy", Constraint);
  FakeKineticDestroyConstraint(Constraint);
}
void KdtConstraintGetForce(const FKdtConstraint* Constraint, int Which, MeVector3 Force) {
  auto It = Fake().JointForces.find(Constraint);
  // A scripted force is reported for side 0 only; side 1, and joints without a script, get zeros.
  for (int i = 0; i < 3; i++)
    Force[i] = It != Fake().JointForces.end() && Which == 0 ? It->second[i] : 0.f;
}
void KdtConstraintGetTorque(const FKdtConstraint*, int, MeVector3 Torque) { Torque[0] = Torque[1] = Torque[2] = 0.f; }

// The constraint actors' joints: records of their kind that keep their
// frames and record every setting.
namespace {
// Shared by the creators below, whose world argument is ignored, so the record's World stays null.
// The joint has no bodies until KdtConstraintSetBodies. Logging follows creation because the entry
// carries the new joint's address.
FKdtConstraint* MakeJoint(const char* Name, int Type) {
  FKdtConstraint* C = FakeKineticMakeConstraint(Type, nullptr, nullptr, nullptr);
  Fake().Record(Name, C);
  return C;
}
}  // namespace
FKdtConstraint* KdtBSJointCreate(FKdtWorld*) { return MakeJoint("KdtBSJointCreate", KDT_BallAndSocket); }
FKdtConstraint* KdtHingeCreate(FKdtWorld*) { return MakeJoint("KdtHingeCreate", KDT_Hinge); }
FKdtConstraint* KdtConeLimitCreate(FKdtWorld*) { return MakeJoint("KdtConeLimitCreate", KDT_ConeLimit); }
FKdtConstraint* KdtCarWheelCreate(FKdtWorld*) { return MakeJoint("KdtCarWheelCreate", KDT_CarWheel); }
void KdtConstraintBodySetPositionRel(FKdtConstraint* Constraint, int Which, float X, float Y, float Z) {
  Fake().Record("KdtConstraintBodySetPositionRel", Constraint, {float(Which), X, Y, Z});
  if (Which == 0 || Which == 1) {
    Constraint->Joint.Positions[Which][0] = X;
    Constraint->Joint.Positions[Which][1] = Y;
    Constraint->Joint.Positions[Which][2] = Z;
  }
}
// Starts from the position stored for side 0; the one stored for side 1 plays no part, even if the
// two disagree.
void KdtConstraintGetPosition(const FKdtConstraint* Constraint, MeVector3 Position) {
  KdtConvertPositionVector(Constraint->Bodies[0], Constraint->Joint.Positions[0], nullptr, Position);
}
// The limit is the hinge's own address under another type. Calls on the limit are therefore logged
// under the hinge, and a test can look them up by the joint it holds. Null and joints of other
// types give null.
FKdtLimit* KdtHingeGetLimit(FKdtConstraint* Hinge) {
  return Hinge && Hinge->Type == KDT_Hinge ? reinterpret_cast<FKdtLimit*>(Hinge) : nullptr;
}
// The limit setters only log. What KdtConstraintGetLimits returns does not change with them.
void KdtLimitSetLowerLimit(FKdtLimit* Limit, float Angle, float Stiffness, float Damping) {
  Fake().Record("KdtLimitSetLowerLimit", Limit, {Angle, Stiffness, Damping});
}
void KdtLimitSetUpperLimit(FKdtLimit* Limit, float Angle, float Stiffness, float Damping) {
  Fake().Record("KdtLimitSetUpperLimit", Limit, {Angle, Stiffness, Damping});
}
void KdtLimitActivateLimits(FKdtLimit* Limit, int bActive) {
  Fake().Record("KdtLimitActivateLimits", Limit, {float(bActive)});
}
// The answer is 0 even after KdtLimitActivateLimits; a test checks that setting in the log.
int KdtLimitIsActive(const FKdtLimit*) { return 0; }
void KdtLimitSetLimitedForceMotor(FKdtLimit* Limit, float Speed, float MaxForce) {
  Fake().Record("KdtLimitSetLimitedForceMotor", Limit, {Speed, MaxForce});
}
float KdtLimitGetPosition(const FKdtLimit* Limit) {
  // The angle comes from the test, keyed by the hinge, and is 0 when none was given. Motors and
  // controllers do not move it.
  auto It = Fake().LimitPositions.find(reinterpret_cast<const FKdtConstraint*>(Limit));
  return It == Fake().LimitPositions.end() ? 0.f : It->second;
}
void KdtLimitController(FKdtLimit* Limit, float Target, float Gap, float Speed, float MaxForce) {
  Fake().Record("KdtLimitController", Limit, {Target, Gap, Speed, MaxForce});
}
void KdtConeLimitSetConeHalfAngle(FKdtConstraint* Cone, float HalfAngle) {
  Fake().Record("KdtConeLimitSetConeHalfAngle", Cone, {HalfAngle});
}
void KdtConeLimitSetStiffnessAndDamping(FKdtConstraint* Cone, float Stiffness, float Damping) {
  Fake().Record("KdtConeLimitSetStiffnessAndDamping", Cone, {Stiffness, Damping});
}
void KdtCarWheelSetSteeringLock(FKdtCarWheel* CarWheel, int bLock) {
  Fake().Record("KdtCarWheelSetSteeringLock", CarWheel, {float(bLock)});
}
void KdtCarWheelSetSuspension(FKdtCarWheel* CarWheel, float UpperLimit, float LowerLimit, float LimitSoftness,
                              float Gain, float Damping, float RestPoint) {
  Fake().Record("KdtCarWheelSetSuspension", CarWheel, {UpperLimit, LowerLimit, LimitSoftness, Gain, Damping, RestPoint});
}
void KdtCarWheelSetHingeLimitedForceMotor(FKdtCarWheel* CarWheel, float Speed, float MaxForce) {
  Fake().Record("KdtCarWheelSetHingeLimitedForceMotor", CarWheel, {Speed, MaxForce});
}
void KdtCarWheelSetSteeringLimitedForceMotor(FKdtCarWheel* CarWheel, float Speed, float MaxForce) {
  Fake().Record("KdtCarWheelSetSteeringLimitedForceMotor", CarWheel, {Speed, MaxForce});
}
void KdtCarWheelGetSteeringAxis(FKdtCarWheel* CarWheel, MeVector3 Axis) {
  // The handle is cast back to its constraint record and read, so a made-up wheel that merely has
  // a scripted steering angle cannot be used here. The axis is returned as it was stored, not
  // turned by the body.
  const FKdtConstraint* C = reinterpret_cast<const FKdtConstraint*>(CarWheel);
  for (int i = 0; i < 3; i++)
    Axis[i] = C->Joint.Axes[0][i];
}

FKdtConstraint* KdtAngular3Create(FKdtWorld* World) {
  FKdtConstraint* C = FakeKineticMakeConstraint(KDT_Angular3, nullptr, nullptr, nullptr);
  Fake().Record("KdtAngular3Create", C);
  return C;
}
// Kept in the joint record as well as logged, so a test can check either the final value or the
// sequence of calls. Stiffness and damping below work the same way.
void KdtAngular3EnableRotation(FKdtConstraint* Constraint, int bEnable) {
  Fake().Record("KdtAngular3EnableRotation", Constraint, {float(bEnable)});
  Constraint->Joint.bRotationEnabled = bEnable;
}
int KdtAngular3RotationIsEnabled(const FKdtConstraint* Constraint) { return Constraint->Joint.bRotationEnabled; }
void KdtAngular3SetStiffness(FKdtConstraint* Constraint, float Stiffness) {
  Fake().Record("KdtAngular3SetStiffness", Constraint, {Stiffness});
  Constraint->Joint.Stiffness = Stiffness;
}
void KdtAngular3SetDamping(FKdtConstraint* Constraint, float Damping) {
  Fake().Record("KdtAngular3SetDamping", Constraint, {Damping});
  Constraint->Joint.Damping = Damping;
}

void McdModelSetBody(FMcdModel* Model, FKdtBody* Body) {
  Fake().Record("McdModelSetBody", Model);
  // The old body lets go of the model only if it still points to this one, so a link it has since
  // gained to another model survives. Live comes before the read because the body may be made up.
  if (Model->Body && Live(Model->Body) && Model->Body->Model == Model)
    Model->Body->Model = nullptr;
  Model->Body = Body;
  // Null is stored as well, which lets McdModelGetBody tell a detached model from one it has never
  // seen.
  Fake().ModelBodies[Model] = Body;
  if (Live(Body)) {
    Body->Model = Model;
    // The model points at the body's matrix instead of holding a copy, so later moves of the body
    // show up in McdPrimitivesIntersect without another call.
    Model->TM = &Body->TM;
  }
}
FKdtBody* McdModelGetBody(FMcdModel* Model) {
  if (!Model)
    return nullptr;
  auto It = Fake().ModelBodies.find(Model);
  // A model never given a body answers with its own address as the body. A test can then use one
  // made-up pointer for both; as it is not registered as a body, the Live tests keep it from being
  // read.
  return It != Fake().ModelBodies.end() ? It->second : reinterpret_cast<FKdtBody*>(Model);
}
FMcdModel* KdtBodyGetModel(const FKdtBody* Body) { return Live(Body) ? Body->Model : nullptr; }

// A joint is a car wheel when the fake made it one or the test gave it a
// steering angle (the joint may be a made-up pointer).
FKdtCarWheel* KdtConstraintDCastCarWheel(FKdtConstraint* Constraint) {
  auto* Wheel = reinterpret_cast<FKdtCarWheel*>(Constraint);
  if (!Constraint)
    return nullptr;
  // The script is checked first because the pointer may be made up. Type is read only after the
  // registry has confirmed that the record is real.
  if (Fake().SteeringAngles.count(Wheel))
    return Wheel;
  return Fake().Constraints.count(Constraint) && Constraint->Type == KDT_CarWheel ? Wheel : nullptr;
}
float KdtCarWheelGetSteeringAngle(FKdtCarWheel* CarWheel) {
  auto It = Fake().SteeringAngles.find(CarWheel);
  return It == Fake().SteeringAngles.end() ? 0.f : It->second;
}
// Answers the axis the test scripted, or zeros. Unlike the steering axis, it does not come from
// the joint's record.
void KdtCarWheelGetHingeAxis(FKdtCarWheel* CarWheel, float Axis[3]) {
  auto It = Fake().HingeAxes.find(CarWheel);
  for (int i = 0; i < 3; i++)
    Axis[i] = It == Fake().HingeAxes.end() ? 0.f : It->second[i];
}

// The narrow phase answers what the test scripted: PrimitiveContacts
// contacts at the first model's origin, spread along X, normal +Z.
int McdPrimitivesIntersect(FMcdModel* First, FMcdModel* Second, FMcdIntersectResult* Result) {
  Fake().Record("McdPrimitivesIntersect", First);
  // The result's capacity is the upper bound: 3 scripted contacts with room for 2 give 2.
  const int Count = std::min(Fake().PrimitiveContacts, Result->Capacity);
  for (int n = 0; n < Count; n++) {
    FMcdContact& C = Result->Contacts[n];
    C = FMcdContact{};
    // Row 3 of the matrix is the position. A model without a matrix is taken to be at the origin.
    for (int i = 0; i < 3; i++)
      C.Position[i] = First->TM ? (*First->TM)[3][i] : 0.f;
    // With the model at X = 2, three contacts land at about 2, 2.1 and 2.2, which lets a test tell
    // them apart.
    C.Position[0] += 0.1f * n;
    C.Normal[2] = 1.f;
    C.Separation = Fake().PrimitiveSeparation;
  }
  (void)Second;
  Result->ContactCount = Count;
  Result->Normal[0] = Result->Normal[1] = 0.f;
  // Without contacts the normal is all zeros, and Touch and the return value are 0.
  Result->Normal[2] = Count ? 1.f : 0.f;
  Result->Touch = Count > 0;
  return Result->Touch;
}

// Triangle lists answer no contacts on the fake.
int McdTriangleListIntersect(FMcdModelPair* Pair, FMcdIntersectResult* Result) {
  Fake().Record("McdTriangleListIntersect", Pair);
  // The result is still written, so a caller that reuses it does not see counts from an earlier
  // test.
  Result->ContactCount = 0;
  Result->Touch = 0;
  return 0;
}

float KdtBodyGetEnabledTime(const FKdtBody* Body) { return Live(Body) ? Body->EnabledTime : 0.f; }
namespace {
void Copy3(MeVector3 Out, const MeVector3 In) { std::copy(In, In + 3, Out); }
void Set3(MeVector3 Out, float X, float Y, float Z) {
  Out[0] = X;
  Out[1] = Y;
  Out[2] = Z;
}
}  // namespace
// Answers zeros when the body is not live, where the velocity getters leave the output alone.
void KdtBodyGetLinearAcceleration(const FKdtBody* Body, MeVector3 A) {
  if (Live(Body))
    Copy3(A, Body->LinAcc);
  else
    Set3(A, 0, 0, 0);
}
// From here to KdtBodyGetTorque the record is read or written without the Live test, so Body must
// be one the fake made.
void KdtBodyGetAngularAcceleration(const FKdtBody* Body, MeVector3 A) { Copy3(A, Body->AngAcc); }
void KdtBodySetLinearAcceleration(FKdtBody* Body, float X, float Y, float Z) { Set3(Body->LinAcc, X, Y, Z); }
void KdtBodySetAngularAcceleration(FKdtBody* Body, float X, float Y, float Z) { Set3(Body->AngAcc, X, Y, Z); }
void KdtBodyGetForce(const FKdtBody* Body, MeVector3 Force) { Copy3(Force, Body->Force); }
void KdtBodyGetTorque(const FKdtBody* Body, MeVector3 Torque) { Copy3(Torque, Body->Torque); }
// Clears the values the force and torque getters answer. The Forces list, which is the history of
// what was applied, is kept.
void KdtBodyResetForces(FKdtBody* Body) {
  Fake().Record("KdtBodyResetForces", Body);
  if (Live(Body)) {
    Set3(Body->Force, 0, 0, 0);
    Set3(Body->Torque, 0, 0, 0);
  }
}
void KdtBodyResetImpulses(FKdtBody* Body) { Fake().Record("KdtBodyResetImpulses", Body); }
void KdtBodySetFastSpinAxis(FKdtBody* Body, float X, float Y, float Z) { Set3(Body->FastSpinAxis, X, Y, Z); }
int KdtBodyGetFastSpinAxis(const FKdtBody* Body, MeVector3 Axis) {
  const float* A = Body->FastSpinAxis;
  // An all-zero axis, the default, means that none is set: the result is 0 and Axis is not
  // written. Otherwise the stored axis is turned by the body's matrix.
  if (A[0] == 0.f && A[1] == 0.f && A[2] == 0.f)
    return 0;
  MeTMRotate(Axis, Body->TM, A);
  return 1;
}
// The fake's centre of mass sits at the body's origin.
void KdtBodyGetCOMTransform(const FKdtBody* Body, MeMatrix4 TM) { KdtBodyGetTransform(Body, TM); }
void KdtBodySetCOMTransform(FKdtBody* Body, const MeMatrix4 TM, const MeVector4 Q) {
  // TM is const, so the rotation from Q is written into a copy. The result goes through
  // KdtBodySetTransform, and the log shows that name with the position.
  MeMatrix4 Out;
  std::memcpy(Out, TM, sizeof(Out));
  MeVector4 Unit = {Q[0], Q[1], Q[2], Q[3]};
  MeQuaternionToTM(Out, Unit);
  KdtBodySetTransform(Body, Out);
}
void KdtBodySetFlags(FKdtBody* Body, int Flags) { Body->Flags = Flags; }
int KdtBodyGetFlags(const FKdtBody* Body) { return Body->Flags; }
// Only the partition is kept; the other two indices are ignored. It reads -1 until this is called.
void KdtBodySetPartitionIndices(FKdtBody* Body, int Partition, int, int) { Body->Partition = Partition; }
int KdtBodyGetPartition(const FKdtBody* Body) { return Body->Partition; }
void KdtConstraintSetFlags(FKdtConstraint* Constraint, int Flags) { Constraint->Flags = Flags; }
int KdtConstraintGetFlags(const FKdtConstraint* Constraint) { return Constraint->Flags; }
// Forces count as finite unless the test has put the constraint in NotFinite.
// KdtConstraintResetForces takes it out again, so code that resets a bad joint sees it recover.
int KdtConstraintForcesAreFinite(const FKdtConstraint* Constraint) { return !Fake().NotFinite.count(Constraint); }
void KdtConstraintResetForces(FKdtConstraint* Constraint) {
  Fake().Record("KdtConstraintResetForces", Constraint);
  Fake().NotFinite.erase(Constraint);
}
// Sets what KdtBodyGetForce answers until KdtBodyResetForces. It adds nothing to the call log or
// the Forces list.
void FakeKineticSetForce(FKdtBody* Body, float X, float Y, float Z) { Set3(Body->Force, X, Y, Z); }
