// A recording double of the physics kit as the vehicle code reaches it,
// through the fake kit (Tests/Support/FakeKinetic). Installed for its
// lifetime (the fake kit is reset when it starts and when it ends), it
// answers each collision model with a body of its own, records every force
// and torque, answers the contact counts the test scripts, and gives actors
// bodies the fake keeps (state, awake flag, velocities).
#pragma once

#include <map>
#include <vector>

#include "Core/Foundation/MathTypes.h"
#include "Tests/Support/FakeKinetic/FakeKinetic.h"

class AActor;
class UKineticParamsCollision;

class FKineticKitDouble {
public:
  // One force or torque added to a kit body (kit units); Position only for
  // forces at a position. Kept by the fake kit.
  using FCall = FFakeKineticForce;
  std::vector<FCall>& Calls;
  // The answer of KdtContactGroupGetCount per group (0 when not set).
  std::map<FKdtContactGroup*, int>& ContactCounts;

  FKineticKitDouble();
  ~FKineticKitDouble();

  // The body the double gives Model (the model's own address).
  static FKdtBody* BodyOf(FMcdModel* Model) { return reinterpret_cast<FKdtBody*>(Model); }
  // The calls of one kind made on Body, in order.
  std::vector<FCall> CallsOn(FKdtBody* Body, bool bTorque) const;
  // Gives the actor a model with a body the fake keeps, disabled, in a world
  // of the double's (parameters of Actor's kind are made when it has none);
  // the body.
  FKdtBody* GiveBody(AActor* Actor);
  // The fake's calls of Name on Body, in order.
  std::vector<FFakeKineticCall> CallsOn(FKdtBody* Body, const char* Name) const;
  // The force and torque of each KAddForces on the actor's body (a force at
  // the centre of mass and the torque right after it), in order.
  struct FForces {
    FVector A;  // force
    FVector B;  // torque
  };
  std::vector<FForces> ForcesOn(AActor* Actor) const;
  // Takes its models from the parameters it gave them to and destroys the
  // bodies, models and world it made (while the kit's memory hooks and the
  // parameters live, when a test started the glue).
  void Release();
  // The body of the actor's model, or null.
  static FKdtBody* BodyOfActor(AActor* Actor);

private:
  void Free();

  FKdtWorld* World = nullptr;
  std::vector<UKineticParamsCollision*> Holders;
  std::vector<FKdtBody*> Bodies;
  std::vector<FMcdModel*> Models;
  FMcdGeometry* NullGeometry = nullptr;
};
