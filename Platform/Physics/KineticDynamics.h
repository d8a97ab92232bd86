// The physics kit's dynamics (the Kdt family): worlds, bodies, the joints
// and contact groups attached to bodies, and contact parameters. Units are
// the kit's (one length unit is 50 world units). A body's transform is a
// 4x4 matrix of rows: rows 0 to 2 its axes, row 3 its origin; its centre
// of mass sits at an offset from that origin in the body's frame.
// Quaternions are W, X, Y, Z. Main thread only. Any layer may include it.
#pragma once

#include "Platform/Physics/KineticSupport.h"

#include <vector>

struct FKdtWorld;
struct FKdtBody;
struct FKdtConstraint;
struct FKdtContactGroup;
struct FKdtContactParams;

// Called with a body the world put to sleep or woke, or a contact group
// that is about to go.
typedef void (*KdtBodyCallback)(FKdtBody* Body);
typedef void (*KdtContactGroupCallback)(FKdtContactGroup* Group);

// A world of MaxBodies bodies (0: no limit) and MaxConstraints joints, with
// its length and mass scales (the clamps of masses and inertias follow from
// them). No gravity: callers add their own forces. Auto-disable starts off.
FKdtWorld* KdtWorldCreate(int MaxBodies, int MaxConstraints, float LengthScale, float MassScale);
// Destroys the world with every body and joint still in it.
void KdtWorldDestroy(FKdtWorld* World);
float KdtWorldGetLengthScale(const FKdtWorld* World);
float KdtWorldGetMassScale(const FKdtWorld* World);
void KdtWorldSetCheckSim(FKdtWorld* World, int bCheck);
void KdtWorldSetAutoDisable(FKdtWorld* World, int bAutoDisable);
int KdtWorldGetAutoDisable(const FKdtWorld* World);
void KdtWorldSetEpsilon(FKdtWorld* World, float Epsilon);
float KdtWorldGetEpsilon(const FKdtWorld* World);
void KdtWorldSetGamma(FKdtWorld* World, float Gamma);
// Auto-disable thresholds, compared with squared magnitudes.
void KdtWorldSetAutoDisableVelocityThreshold(FKdtWorld* World, float Threshold);
void KdtWorldSetAutoDisableAccelerationThreshold(FKdtWorld* World, float Threshold);
void KdtWorldSetAutoDisableAngularVelocityThreshold(FKdtWorld* World, float Threshold);
void KdtWorldSetAutoDisableAngularAccelerationThreshold(FKdtWorld* World, float Threshold);
void KdtWorldSetMaxMatrixSize(FKdtWorld* World, int Size);
void KdtWorldSetBodyDisableCallback(FKdtWorld* World, KdtBodyCallback Callback);
void KdtWorldSetBodyEnableCallback(FKdtWorld* World, KdtBodyCallback Callback);
void KdtWorldSetContactGroupDestroyCallback(FKdtWorld* World, KdtContactGroupCallback Callback);
// Advances every enabled body by Step seconds; a step of 0 moves nothing.
void KdtWorldStep(FKdtWorld* World, float Step);
int KdtWorldGetBodyCount(const FKdtWorld* World);
// The world's bodies in the order they were made, enabled or not; null past
// the last.
FKdtBody* KdtWorldGetBody(const FKdtWorld* World, int Index);
// The shortest step the engine's safe-time stepping may shorten a step to
// (0.001 s).
float KdtWorldGetMinSafeTime(const FKdtWorld* World);
// Constraint iterations of a solve (40; a host setting of the adapter).
void KdtWorldSetSolverIterations(FKdtWorld* World, int Iterations);

// Solves Count bodies over Step: the world's other bodies are held still
// (disabled without callbacks and enabled again after), the listed joints
// and contact groups become the solver's rows, each body's impulses become
// velocity, its damping a force against its velocity, and with its forces
// the solver finds the constraint forces. The bodies stay where they were
// with the velocities they had (impulses added): the solve leaves each its
// accelerations (the velocity change over Step) for the caller to integrate,
// and each joint and contact its force. The world's body callbacks hear of
// every body whose enabled state the solve changed. Bodies listed twice or
// from another world are the caller's fault.
void KdtWorldSolve(FKdtWorld* World, FKdtBody* const* Bodies, int Count, FKdtConstraint* const* Constraints,
                   int NumConstraints, float Step);

// A body at the origin with unit mass and inertia, disabled (enabling it
// tells the world's body-enabled callback).
FKdtBody* KdtBodyCreate(FKdtWorld* World);
// Destroys the body; its joints lose it.
void KdtBodyDestroy(FKdtBody* Body);
FKdtWorld* KdtBodyGetWorld(const FKdtBody* Body);
void KdtBodySetUserData(FKdtBody* Body, void* Data);
void* KdtBodyGetUserData(const FKdtBody* Body);
// Mass, its inverse and the inertia tensor (body frame) as given, unclamped.
void KdtBodySetMass(FKdtBody* Body, float Mass);
float KdtBodyGetMass(const FKdtBody* Body);
float KdtBodyGetInverseMass(const FKdtBody* Body);
void KdtBodySetInertiaTensor(FKdtBody* Body, const float I[3][3]);
void KdtBodyGetInertiaTensor(const FKdtBody* Body, float I[3][3]);
void KdtBodySetInverseInertiaTensor(FKdtBody* Body, const float InvI[3][3]);
void KdtBodyGetInverseInertiaTensor(const FKdtBody* Body, float InvI[3][3]);
// The centre of mass in the body's frame; the transform stays.
void KdtBodySetCenterOfMassRelativePosition(FKdtBody* Body, const MeVector3 Offset);
void KdtBodyGetCenterOfMassRelativePosition(const FKdtBody* Body, MeVector3 Offset);
void KdtBodyGetCenterOfMassPosition(const FKdtBody* Body, MeVector3 Position);
void KdtBodySetTransform(FKdtBody* Body, const MeMatrix4 TM);
void KdtBodyGetTransform(const FKdtBody* Body, MeMatrix4 TM);
void KdtBodySetPosition(FKdtBody* Body, float X, float Y, float Z);
void KdtBodyGetPosition(const FKdtBody* Body, MeVector3 Position);
void KdtBodySetQuaternion(FKdtBody* Body, float W, float X, float Y, float Z);
void KdtBodyGetQuaternion(const FKdtBody* Body, MeVector4 Q);
// Velocities of the centre of mass, world frame.
void KdtBodySetLinearVelocity(FKdtBody* Body, float X, float Y, float Z);
void KdtBodyGetLinearVelocity(const FKdtBody* Body, MeVector3 V);
void KdtBodySetAngularVelocity(FKdtBody* Body, float X, float Y, float Z);
void KdtBodyGetAngularVelocity(const FKdtBody* Body, MeVector3 W);
// Force at the centre of mass, force at a world position, torque; for the
// coming step.
void KdtBodyAddForce(FKdtBody* Body, float Fx, float Fy, float Fz);
void KdtBodyAddForceAtPosition(FKdtBody* Body, float Fx, float Fy, float Fz, float Px, float Py, float Pz);
void KdtBodyAddTorque(FKdtBody* Body, float Tx, float Ty, float Tz);
// Impulses for the coming step: at the centre of mass, at a world position
// (which adds the angular part), or angular. They become velocity when the
// body is next stepped.
void KdtBodyAddImpulse(FKdtBody* Body, float Ix, float Iy, float Iz);
void KdtBodyAddImpulseAtPosition(FKdtBody* Body, float Ix, float Iy, float Iz, float Px, float Py, float Pz);
void KdtBodyAddAngularImpulse(FKdtBody* Body, float Lx, float Ly, float Lz);
// The acceleration of the centre of mass over the last step (zero before
// the first).
void KdtBodyGetLinearAcceleration(const FKdtBody* Body, MeVector3 A);
// Velocity damping: each step removes the fraction Damping x step of the
// velocity.
void KdtBodySetLinearVelocityDamping(FKdtBody* Body, float Damping);
void KdtBodySetAngularVelocityDamping(FKdtBody* Body, float Damping);
float KdtBodyGetLinearVelocityDamping(const FKdtBody* Body);
float KdtBodyGetAngularVelocityDamping(const FKdtBody* Body);
// Whether the body turns with its full tensor (else a sphere's of the
// tensor's mean diagonal).
void KdtBodyEnableNonSphericalInertia(FKdtBody* Body);
void KdtBodyDisableNonSphericalInertia(FKdtBody* Body);
int KdtBodyIsNonSphericalInertiaEnabled(const FKdtBody* Body);
// Whether the body's turning feels the gyroscopic (Coriolis) torque of its
// own spin, -w x Iw; a new body does.
void KdtBodyEnableCoriolisForce(FKdtBody* Body);
void KdtBodyDisableCoriolisForce(FKdtBody* Body);
int KdtBodyIsCoriolisForceEnabled(const FKdtBody* Body);
// The world's body callbacks hear of each change of state.
void KdtBodyEnable(FKdtBody* Body);
void KdtBodyDisable(FKdtBody* Body);
int KdtBodyIsEnabled(const FKdtBody* Body);
// Seconds of solves since the body was last enabled.
float KdtBodyGetEnabledTime(const FKdtBody* Body);
// The angular acceleration of the last solve or step (world frame); both
// accelerations can be set (the world step integrates them).
void KdtBodyGetAngularAcceleration(const FKdtBody* Body, MeVector3 A);
void KdtBodySetLinearAcceleration(FKdtBody* Body, float X, float Y, float Z);
void KdtBodySetAngularAcceleration(FKdtBody* Body, float X, float Y, float Z);
// The force and torque added for the coming solve; after a solve, those it
// used, until reset.
void KdtBodyGetForce(const FKdtBody* Body, MeVector3 Force);
void KdtBodyGetTorque(const FKdtBody* Body, MeVector3 Torque);
void KdtBodyResetForces(FKdtBody* Body);
// Drops the impulses not yet turned into velocity.
void KdtBodyResetImpulses(FKdtBody* Body);
// A unit axis (body frame) about which the body may spin fast: integration
// turns it about that axis exactly. Zero removes it.
void KdtBodySetFastSpinAxis(FKdtBody* Body, float X, float Y, float Z);
// 1 and the axis in world frame when the body has one.
int KdtBodyGetFastSpinAxis(const FKdtBody* Body, MeVector3 Axis);
// The frame at the centre of mass (the body's axes, origin at its centre
// of mass), and the body put there with the unit quaternion Q (the
// transform's rotation rows are taken from Q).
void KdtBodyGetCOMTransform(const FKdtBody* Body, MeMatrix4 TM);
void KdtBodySetCOMTransform(FKdtBody* Body, const MeMatrix4 TM, const MeVector4 Q);
// The partitioning's marks on a body: its flag word (EKdtPartitionFlags),
// its partition, its place in the partition and in the partition output.
void KdtBodySetFlags(FKdtBody* Body, int Flags);
int KdtBodyGetFlags(const FKdtBody* Body);
void KdtBodySetPartitionIndices(FKdtBody* Body, int Partition, int IndexInPartition, int GlobalIndex);
int KdtBodyGetPartition(const FKdtBody* Body);
// The joints and contact groups attached to the body, in attachment order.
int KdtBodyGetConstraintCount(const FKdtBody* Body);
FKdtConstraint* KdtBodyGetConstraint(const FKdtBody* Body, int Index);

// Joint kinds; contacts and contact groups are joints to the walks over a
// body's joints.
enum EKdtConstraintType {
  KDT_Contact,
  KDT_ContactGroup,
  KDT_BallAndSocket,
  KDT_Hinge,
  KDT_ConeLimit,
  KDT_CarWheel,
  KDT_Angular3,
  KDT_Skeletal,  // a ball joint with a cone-and-twist limit
};
int KdtConstraintGetType(const FKdtConstraint* Constraint);
void KdtConstraintSetUserData(FKdtConstraint* Constraint, void* Data);
void* KdtConstraintGetUserData(const FKdtConstraint* Constraint);
// Body 0 or 1 of the joint; null for the world or none.
FKdtBody* KdtConstraintGetBody(const FKdtConstraint* Constraint, int Which);

// Joins Body1 and Body2 (null: the world); a joint acts only once enabled.
void KdtConstraintSetBodies(FKdtConstraint* Constraint, FKdtBody* Body1, FKdtBody* Body2);
// The joint's primary and orthogonal axes in the frame of body Which.
void KdtConstraintBodySetAxesRel(FKdtConstraint* Constraint, int Which, float Px, float Py, float Pz, float Ox,
                                 float Oy, float Oz);
void KdtConstraintEnable(FKdtConstraint* Constraint);
void KdtConstraintDisable(FKdtConstraint* Constraint);
int KdtConstraintIsEnabled(const FKdtConstraint* Constraint);
// Detaches the joint from its bodies and destroys it.
void KdtConstraintDestroy(FKdtConstraint* Constraint);
// The force the joint put on body Which in the last step.
void KdtConstraintGetForce(const FKdtConstraint* Constraint, int Which, MeVector3 Force);
// The partitioning's flag word of a joint (EKdtPartitionFlags).
void KdtConstraintSetFlags(FKdtConstraint* Constraint, int Flags);
int KdtConstraintGetFlags(const FKdtConstraint* Constraint);
// 1 when every force the joint (or each contact of a group) put on its
// bodies in the last solve is a finite number.
int KdtConstraintForcesAreFinite(const FKdtConstraint* Constraint);
// Zeroes the forces of the last solve.
void KdtConstraintResetForces(FKdtConstraint* Constraint);

// An angular joint that keeps the primary axis of body 0 along the primary
// axis of body 1 (the world's Z without one); rotation about that axis is
// free while enabled (the default). Stiffness and damping make it a spring.
FKdtConstraint* KdtAngular3Create(FKdtWorld* World);
void KdtAngular3EnableRotation(FKdtConstraint* Constraint, int bEnable);
int KdtAngular3RotationIsEnabled(const FKdtConstraint* Constraint);
void KdtAngular3SetStiffness(FKdtConstraint* Constraint, float Stiffness);
void KdtAngular3SetDamping(FKdtConstraint* Constraint, float Damping);

// The asset factory's joint maker: the joint a joint description of an
// asset (an FMeFJoint) asks for between two bodies (null: the world), with
// its frames in the parts' frames and its limits; disabled. Null when the
// kit has none of its kind, or for one body at both ends.
FKdtConstraint* KdtConstraintCreateFromMeFJoint(void* JointDescription, FKdtWorld* World, FKdtBody* Body1,
                                                FKdtBody* Body2);
// The joint's position in the frame of body Which (0 or 1), world
// coordinates: apart by how far the joint is pulled.
void KdtConstraintBodyGetPosition(const FKdtConstraint* Constraint, int Which, MeVector3 Position);
// Switches a hinge's stops on or off.
void KdtHingeSetLimited(FKdtConstraint* Constraint, int bLimited);
// Scales a hinge's stops or a skeletal joint's two cone angles by Scale and
// sets their stiffness; twist limits never change. Other joints keep theirs.
void KdtConstraintScaleLimits(FKdtConstraint* Constraint, float Scale, float Stiffness);
// A hinge's stops (low, high, stiffness, switch) or a skeletal joint's
// limits (primary and secondary cone angle, cone stiffness, twist low and
// high); zeros for other joints.
void KdtConstraintGetLimits(const FKdtConstraint* Constraint, float Limits[5]);

// The contacts found in the last step between two bodies, or a body and the
// world.
int KdtContactGroupGetCount(FKdtContactGroup* Group);
// The joint as a contact group; null for other kinds.
FKdtContactGroup* KdtConstraintDCastContactGroup(FKdtConstraint* Constraint);
FKdtConstraint* KdtContactGroupGetConstraint(FKdtContactGroup* Group);
// Contact Index of the group: its position, unit normal and the force it put
// on the group's first body in the last step.
void KdtContactGroupGetContact(FKdtContactGroup* Group, int Index, MeVector3 Position, MeVector3 Normal,
                               MeVector3 Force);
// Disables and destroys a contact group (its constraint).
void KdtContactGroupDestroy(FKdtContactGroup* Group);

// Contact parameters of a pair of materials, and of each contact; plain
// data that both kits share. Type 0 is frictionless, 1 has friction along
// the primary direction only, 2 in two directions (the secondary one across
// the primary and the normal). Friction model 0 is box friction (Friction and Friction2 are
// the force limits along the two directions), 1 Coulomb friction
// (FrictionCoeff and FrictionCoeff2 times the normal force). Slip lets a
// contact creep at a speed proportional to the friction force.
struct FKdtContactParams {
  int Type;
  int FrictionModel;
  float FrictionCoeff;
  float Softness;
  float Friction;
  float Restitution;
  float FrictionCoeff2;
  float Friction2;
  float Slip;
  float Slip2;
  float MaxAdhesiveForce;
};
// The kit's defaults: frictionless, rigid, no bounce, no adhesion.
inline void KdtContactParamsReset(FKdtContactParams* Params) { *Params = FKdtContactParams{}; }
inline void KdtContactParamsSetType(FKdtContactParams* Params, int Type) { Params->Type = Type; }
inline void KdtContactParamsSetFrictionModel(FKdtContactParams* Params, int Model) { Params->FrictionModel = Model; }
// The coefficient, friction and slip setters set both directions; the
// Primary and Secondary ones one each.
inline void KdtContactParamsSetFrictionCoeff(FKdtContactParams* Params, float Coeff) {
  Params->FrictionCoeff = Params->FrictionCoeff2 = Coeff;
}
inline void KdtContactParamsSetPrimaryFrictionCoeff(FKdtContactParams* Params, float Coeff) {
  Params->FrictionCoeff = Coeff;
}
inline void KdtContactParamsSetSecondaryFrictionCoeff(FKdtContactParams* Params, float Coeff) {
  Params->FrictionCoeff2 = Coeff;
}
inline void KdtContactParamsSetSoftness(FKdtContactParams* Params, float Softness) { Params->Softness = Softness; }
inline void KdtContactParamsSetFriction(FKdtContactParams* Params, float Friction) {
  Params->Friction = Params->Friction2 = Friction;
}
inline void KdtContactParamsSetSlip(FKdtContactParams* Params, float Slip) { Params->Slip = Params->Slip2 = Slip; }
inline void KdtContactParamsSetPrimarySlip(FKdtContactParams* Params, float Slip) { Params->Slip = Slip; }
inline void KdtContactParamsSetSecondarySlip(FKdtContactParams* Params, float Slip) { Params->Slip2 = Slip; }
inline void KdtContactParamsSetRestitution(FKdtContactParams* Params, float Restitution) {
  Params->Restitution = Restitution;
}
inline void KdtContactParamsSetMaxAdhesiveForce(FKdtContactParams* Params, float Force) {
  Params->MaxAdhesiveForce = Force;
}

// A contact of a contact group: where and along which normal (from the
// group's second body, or the world, towards its first), how deep, the
// primary friction direction when one is set, the velocity of the surface
// the first body rests on (for a surface that moves without a body), its
// parameters and the force it put on the group's first body in the last
// step.
struct FKdtContact {
  MeVector3 Position;
  MeVector3 Normal;
  float Penetration;
  MeVector3 Direction;
  int bDirection;
  MeVector3 WorldVelocity;
  FKdtContactParams Params;
  MeVector3 Force;
};
inline void KdtContactSetDirection(FKdtContact* Contact, float X, float Y, float Z) {
  Contact->Direction[0] = X;
  Contact->Direction[1] = Y;
  Contact->Direction[2] = Z;
  Contact->bDirection = 1;
}

// A new contact group of the world without bodies or contacts, disabled;
// null when none can be made. Its bodies are set as any joint's
// (KdtConstraintSetBodies on its constraint); it acts while enabled.
FKdtContactGroup* KdtContactGroupCreate(FKdtWorld* World);
// The order in which the solver takes the group; whether its bodies are in
// the other order than its maker's models; the maker's record (the model
// pair that made it).
void KdtContactGroupSetSortKey(FKdtContactGroup* Group, int Key);
int KdtContactGroupGetSortKey(FKdtContactGroup* Group);
void KdtContactGroupSetSwapped(FKdtContactGroup* Group, int bSwapped);
int KdtContactGroupIsSwapped(FKdtContactGroup* Group);
void KdtContactGroupSetGenerator(FKdtContactGroup* Group, void* Generator);
void* KdtContactGroupGetGenerator(FKdtContactGroup* Group);
// A new contact at the end of the group (zeroed); null when none can be made.
FKdtContact* KdtContactGroupCreateContact(FKdtContactGroup* Group);
void KdtContactGroupDestroyContact(FKdtContactGroup* Group, FKdtContact* Contact);
// The group's contacts in order; null past the last.
FKdtContact* KdtContactGroupGetFirstContact(FKdtContactGroup* Group);
FKdtContact* KdtContactGroupGetNextContact(FKdtContactGroup* Group, FKdtContact* Contact);
// Destroys every contact of the group.
void KdtContactGroupReset(FKdtContactGroup* Group);

// Partitions: groups of awake bodies joined by joints and contact groups,
// each solved on its own. The engine builds them; these are the records
// and the kit's rules for their sizes.
enum EKdtPartitionFlags {
  KDT_Added = 1,            // body or joint: in a partition being built
  KDT_WokenByPartition = 2, // body: enabled only because a neighbour moves
};
// The size of a partition: solver rows, contact groups and joints.
struct FKdtPartInfo {
  int Rows;
  int ContactGroups;
  int Joints;
};
inline void KdtPartInfoReset(FKdtPartInfo* Info) { *Info = FKdtPartInfo{}; }
// Adds a joint's rows: a contact's 3 with friction (1 without), a
// ball-and-socket's 3, a hinge's 5, a cone limit's 1, a car wheel's 4, an
// angular joint's 2 (3 without rotation).
void KdtPartInfoAddConstraint(FKdtPartInfo* Info, FKdtConstraint* Constraint);
// The world's partition parameters: auto-disable switch; linear velocity,
// angular velocity, linear acceleration and angular acceleration
// thresholds (squared magnitudes); the seconds a newly enabled body stays
// awake; the largest partition the solver takes, in rows.
struct FKdtPartitionParams {
  int bAutoDisable;
  float VelocityThreshold;
  float AngularVelocityThreshold;
  float AccelerationThreshold;
  float AngularAccelerationThreshold;
  float AliveWindow;
  int MaxMatrixSize;
};
void KdtWorldGetPartitionParams(const FKdtWorld* World, FKdtPartitionParams* Params);
void KdtWorldSetAliveWindow(FKdtWorld* World, float Seconds);
struct FKdtPartition {
  int FirstBody;
  int BodyCount;
  int FirstConstraint;
  int ConstraintCount;
  FKdtPartInfo Info;
};
// Partitions share one body list and one joint list, each a run of them.
// The lists hold as many entries as their capacities (set by the caller).
struct FKdtPartitionOutput {
  std::vector<FKdtBody*> BodyList;
  std::vector<FKdtConstraint*> ConstraintList;
  std::vector<FKdtPartition> Partitions;
  int PartitionCount = 0;
  int TotalBodies = 0;
  int TotalConstraints = 0;
  FKdtPartInfo Totals = {};
};
// Reduces the last partition until its rows fit the parameters' maximum:
// drops the shallowest contacts of its contact groups, one at a time.
void KdtLODLastPartition(FKdtPartitionOutput* Out, const FKdtPartitionParams* Params);
