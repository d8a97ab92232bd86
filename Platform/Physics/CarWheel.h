// The physics kit's car-wheel joints, as the engine's steering reads them: a
// joint of the kit seen as a car wheel, and the wheel's steering angle.
// Engine code (the rigid-body glue and the pawn steering) may include it.
#pragma once

// A joint of the physics kit, and its car-wheel view; both opaque.
struct FKdtConstraint;
struct FKdtCarWheel;

// The car-wheel view of Constraint; null for a joint of another kind or none.
FKdtCarWheel* KdtConstraintDCastCarWheel(FKdtConstraint* Constraint);
// The wheel's current steering angle in radians; 0 for none.
float KdtCarWheelGetSteeringAngle(FKdtCarWheel* CarWheel);
// The wheel's hinge (spin) axis in the world, unit; zero for none.
void KdtCarWheelGetHingeAxis(FKdtCarWheel* CarWheel, float Axis[3]);
