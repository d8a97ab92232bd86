#include "Platform/Physics/CarWheel.h"

// The kit builds no car-wheel joint yet: no joint has that view.
FKdtCarWheel* KdtConstraintDCastCarWheel(FKdtConstraint* Constraint) {
  (void)Constraint;
  return nullptr;
}

float KdtCarWheelGetSteeringAngle(FKdtCarWheel* CarWheel) {
  (void)CarWheel;
  return 0.f;
}
