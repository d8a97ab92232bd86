// The physics kit's joints that constraint actors make: the ball-and-socket
// joint, the hinge with its limit (stops, limited-force motor, angle
// controller), the cone limit and the car wheel (steering, wheel motor and
// suspension). A joint is made without bodies; KdtConstraintSetBodies, the
// frames of both bodies (position and axes, in each body's frame; the world
// frame without a second body) and KdtConstraintEnable put it to work.
// Angles are radians, lengths kit units. Main thread only. Any layer may
// include it.
#pragma once

#include "Platform/Physics/CarWheel.h"
#include "Platform/Physics/KineticDynamics.h"

// The joint makers; null when the kit cannot make one.
FKdtConstraint* KdtBSJointCreate(FKdtWorld* World);
FKdtConstraint* KdtHingeCreate(FKdtWorld* World);
FKdtConstraint* KdtConeLimitCreate(FKdtWorld* World);
FKdtConstraint* KdtCarWheelCreate(FKdtWorld* World);

// The joint position in the frame of body Which.
void KdtConstraintBodySetPositionRel(FKdtConstraint* Constraint, int Which, float X, float Y, float Z);
// The joint position in the world, where body 0's frame puts it.
void KdtConstraintGetPosition(const FKdtConstraint* Constraint, MeVector3 Position);
// The torque the joint put on body Which in the last step.
void KdtConstraintGetTorque(const FKdtConstraint* Constraint, int Which, MeVector3 Torque);

// A point and a direction from the frame of body From into that of body To
// (null: the world's).
void KdtConvertPositionVector(const FKdtBody* From, const MeVector3 In, const FKdtBody* To, MeVector3 Out);
void KdtConvertVector(const FKdtBody* From, const MeVector3 In, const FKdtBody* To, MeVector3 Out);

// A hinge's limit about its primary axis: the hinge angle runs from the
// frames' rest (0) as body 1 turns against body 0.
struct FKdtLimit;
FKdtLimit* KdtHingeGetLimit(FKdtConstraint* Hinge);
// The stops, each with a stiffness and damping (no stiffness: rigid); they
// act while activated.
void KdtLimitSetLowerLimit(FKdtLimit* Limit, float Angle, float Stiffness, float Damping);
void KdtLimitSetUpperLimit(FKdtLimit* Limit, float Angle, float Stiffness, float Damping);
void KdtLimitActivateLimits(FKdtLimit* Limit, int bActive);
int KdtLimitIsActive(const FKdtLimit* Limit);
// Drives the hinge at Speed with at most MaxForce (0: no motor).
void KdtLimitSetLimitedForceMotor(FKdtLimit* Limit, float Speed, float MaxForce);
// The hinge angle now.
float KdtLimitGetPosition(const FKdtLimit* Limit);
// Drives the hinge toward Target: at Speed from outside the Gap around it,
// within the gap at a speed proportional to what is left; at most MaxForce.
void KdtLimitController(FKdtLimit* Limit, float Target, float Gap, float Speed, float MaxForce);

// The cone limit keeps body 1's primary axis within HalfAngle of body 0's;
// its stop's stiffness and damping (no stiffness: rigid).
void KdtConeLimitSetConeHalfAngle(FKdtConstraint* Cone, float HalfAngle);
void KdtConeLimitSetStiffnessAndDamping(FKdtConstraint* Cone, float Stiffness, float Damping);

// A car wheel joins a chassis (body 0) and a wheel (body 1): the wheel
// steers about the chassis frame's primary axis, along which it also rides
// its suspension, and spins about the wheel frame's orthogonal axis.
// The steering locked at 0, or free for its motor.
void KdtCarWheelSetSteeringLock(FKdtCarWheel* CarWheel, int bLock);
// The suspension along the steering axis: travel limits (the wheel's offset
// from the joint position along the axis), the limits' softness, the spring
// gain and damping, and the offset it rests at.
void KdtCarWheelSetSuspension(FKdtCarWheel* CarWheel, float UpperLimit, float LowerLimit, float LimitSoftness,
                              float Gain, float Damping, float RestPoint);
// The wheel's spin motor. A positive steering motor speed turns the steering
// angle down.
void KdtCarWheelSetHingeLimitedForceMotor(FKdtCarWheel* CarWheel, float Speed, float MaxForce);
void KdtCarWheelSetSteeringLimitedForceMotor(FKdtCarWheel* CarWheel, float Speed, float MaxForce);
// The steering axis in the chassis frame.
void KdtCarWheelGetSteeringAxis(FKdtCarWheel* CarWheel, MeVector3 Axis);
