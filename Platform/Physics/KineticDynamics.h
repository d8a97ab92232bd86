// The physics kit's dynamics (the Kdt family): worlds, bodies, the joints
// and contact groups attached to bodies, and contact parameters. Units are
// the kit's (one length unit is 50 world units). A body's transform is a
// 4x4 matrix of rows: rows 0 to 2 its axes, row 3 its origin; its centre
// of mass sits at an offset from that origin in the body's frame.
// Quaternions are W, X, Y, Z. Main thread only. Any layer may include it.
#pragma once

#include "Platform/Physics/KineticSupport.h"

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

// A body at the origin with unit mass and inertia, enabled.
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
void KdtBodyEnable(FKdtBody* Body);
void KdtBodyDisable(FKdtBody* Body);
int KdtBodyIsEnabled(const FKdtBody* Body);
// The joints and contact groups attached to the body, in attachment order.
int KdtBodyGetConstraintCount(const FKdtBody* Body);
FKdtConstraint* KdtBodyGetConstraint(const FKdtBody* Body, int Index);

// Joint kinds; contacts and contact groups are joints to the walks over a
// body's joints.
enum EKdtConstraintType { KDT_Contact, KDT_ContactGroup, KDT_BallAndSocket, KDT_Hinge, KDT_ConeLimit, KDT_CarWheel };
int KdtConstraintGetType(const FKdtConstraint* Constraint);
void KdtConstraintSetUserData(FKdtConstraint* Constraint, void* Data);
void* KdtConstraintGetUserData(const FKdtConstraint* Constraint);
// Body 0 or 1 of the joint; null for the world or none.
FKdtBody* KdtConstraintGetBody(const FKdtConstraint* Constraint, int Which);

// The asset factory's joint maker: the joint a joint description of an
// asset asks for between two bodies; null when the kit has none of its kind.
FKdtConstraint* KdtConstraintCreateFromMeFJoint(void* JointDescription, FKdtWorld* World, FKdtBody* Body1,
                                                FKdtBody* Body2);

// The contacts found in the last step between two bodies, or a body and the
// world.
int KdtContactGroupGetCount(FKdtContactGroup* Group);

// Contact parameters of a pair of materials; plain data that both kits
// share.
struct FKdtContactParams {
  int Type;
  int FrictionModel;
  float FrictionCoeff;
  float Softness;
  float Friction;
  float Restitution;
};
inline void KdtContactParamsSetType(FKdtContactParams* Params, int Type) { Params->Type = Type; }
inline void KdtContactParamsSetFrictionModel(FKdtContactParams* Params, int Model) { Params->FrictionModel = Model; }
inline void KdtContactParamsSetFrictionCoeff(FKdtContactParams* Params, float Coeff) { Params->FrictionCoeff = Coeff; }
inline void KdtContactParamsSetSoftness(FKdtContactParams* Params, float Softness) { Params->Softness = Softness; }
inline void KdtContactParamsSetFriction(FKdtContactParams* Params, float Friction) { Params->Friction = Friction; }
