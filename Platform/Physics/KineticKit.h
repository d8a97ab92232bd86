// The physics kit's body and contact-group operations that the vehicle code
// calls directly: the body of a collision model, a force at a position and a
// torque added to a body (kit units), and the contact count of a contact
// group. The kit does not simulate yet: the host implementation hands each
// call to GKineticKit when one is set (tests set a recording double) and
// otherwise does nothing (no body, no contacts). Any layer may include it.
#pragma once

// Kit objects, opaque to their callers.
struct FMcdModel;
struct FKdtBody;
struct FKdtContactGroup;

// The kit behind the four calls; null until a kit is installed.
class FKineticKit {
public:
  virtual ~FKineticKit() {}
  virtual FKdtBody* ModelGetBody(FMcdModel* Model) = 0;
  virtual void BodyAddForceAtPosition(FKdtBody* Body, float Fx, float Fy, float Fz, float Px, float Py, float Pz) = 0;
  virtual void BodyAddTorque(FKdtBody* Body, float Tx, float Ty, float Tz) = 0;
  virtual int ContactGroupGetCount(FKdtContactGroup* Group) = 0;
};
extern FKineticKit* GKineticKit;

// The dynamic body of a collision model; null for none.
FKdtBody* McdModelGetBody(FMcdModel* Model);
// Adds a force (kit units) acting at a world position (kit units) to the body
// for the coming step.
void KdtBodyAddForceAtPosition(FKdtBody* Body, float Fx, float Fy, float Fz, float Px, float Py, float Pz);
// Adds a torque to the body for the coming step.
void KdtBodyAddTorque(FKdtBody* Body, float Tx, float Ty, float Tz);
// The number of contacts the group found in the last step.
int KdtContactGroupGetCount(FKdtContactGroup* Group);
