/*
 * Forwards free function calls to the kit object in GKineticKit; while that is unset, or the
 * model, body or group passed is null, they do nothing and return null or zero.
 */
#include "Platform/Physics/KineticKit.h"

FKineticKit* GKineticKit = nullptr;

FKdtBody* McdModelGetBody(FMcdModel* Model) {
  return GKineticKit && Model ? GKineticKit->ModelGetBody(Model) : nullptr;
}

void KdtBodyAddForceAtPosition(FKdtBody* Body, float Fx, float Fy, float Fz, float Px, float Py, float Pz) {
  if (GKineticKit && Body)
    GKineticKit->BodyAddForceAtPosition(Body, Fx, Fy, Fz, Px, Py, Pz);
}

void KdtBodyAddTorque(FKdtBody* Body, float Tx, float Ty, float Tz) {
  if (GKineticKit && Body)
    GKineticKit->BodyAddTorque(Body, Tx, Ty, Tz);
}

int KdtContactGroupGetCount(FKdtContactGroup* Group) {
  return GKineticKit && Group ? GKineticKit->ContactGroupGetCount(Group) : 0;
}
