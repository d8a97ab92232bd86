// A recording double of the physics kit's direct calls (Platform/Physics/
// KineticKit.h): installed for its lifetime, it answers each collision model
// with a body of its own, records every force and torque added to a body, and
// answers contact counts that the test scripts per group.
#pragma once

#include <map>
#include <vector>

#include "Platform/Physics/KineticKit.h"

class FKineticKitDouble : public FKineticKit {
public:
  // One force or torque added to a body (kit units); Position only for forces.
  struct FCall {
    FKdtBody* Body;
    bool bTorque;
    float Value[3];
    float Position[3];
  };
  std::vector<FCall> Calls;
  // The answer of KdtContactGroupGetCount per group (0 when not set).
  std::map<FKdtContactGroup*, int> ContactCounts;

  FKineticKitDouble();
  ~FKineticKitDouble() override;

  // The body the double gives Model (the model's own address).
  static FKdtBody* BodyOf(FMcdModel* Model) { return reinterpret_cast<FKdtBody*>(Model); }
  // The calls of one kind made on Body, in order.
  std::vector<FCall> CallsOn(FKdtBody* Body, bool bTorque) const;

  FKdtBody* ModelGetBody(FMcdModel* Model) override { return BodyOf(Model); }
  void BodyAddForceAtPosition(FKdtBody* Body, float Fx, float Fy, float Fz, float Px, float Py, float Pz) override;
  void BodyAddTorque(FKdtBody* Body, float Tx, float Ty, float Tz) override;
  int ContactGroupGetCount(FKdtContactGroup* Group) override;

private:
  FKineticKit* Previous;
};
