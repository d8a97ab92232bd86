// A recording double of the physics kit as the vehicle code reaches it: the
// kit's direct calls, through the fake kit (Tests/Support/FakeKinetic), and
// an actor's body operations (Engine/Physics/KineticBody.h). Installed for
// its lifetime (the fake kit is reset when it starts), it answers each
// collision model with a body of its own, records every force, torque,
// impulse and wake-up, answers contact counts and body states that the test
// scripts, and counts a body as awake once woken.
#pragma once

#include <map>
#include <vector>

#include "Engine/Physics/KineticBody.h"
#include "Tests/Support/FakeKinetic/FakeKinetic.h"

class FKineticKitDouble : public FKineticBody {
public:
  // One force or torque added to a kit body (kit units); Position only for
  // forces. Kept by the fake kit.
  using FCall = FFakeKineticForce;
  std::vector<FCall>& Calls;
  // The answer of KdtContactGroupGetCount per group (0 when not set).
  std::map<FKdtContactGroup*, int>& ContactCounts;

  // One operation on an actor's body.
  enum EBodyCall { BodyWake, BodyForces, BodyImpulse, BodyAngularImpulse };
  struct FBodyCall {
    AActor* Actor;
    EBodyCall Kind;
    FVector A;  // force, impulse or angular impulse
    FVector B;  // torque or impulse position
  };
  std::vector<FBodyCall> BodyCalls;
  // The state each actor's body reports (a body at rest at the actor when
  // not set).
  std::map<AActor*, FKRigidBodyState> States;

  FKineticKitDouble();
  ~FKineticKitDouble() override;

  // The body the double gives Model (the model's own address).
  static FKdtBody* BodyOf(FMcdModel* Model) { return reinterpret_cast<FKdtBody*>(Model); }
  // The calls of one kind made on Body, in order.
  std::vector<FCall> CallsOn(FKdtBody* Body, bool bTorque) const;
  // The body calls of one kind made on Actor, in order.
  std::vector<FBodyCall> BodyCallsOn(AActor* Actor, EBodyCall Kind) const;

  UBOOL IsAwake(AActor* Actor) override { return !BodyCallsOn(Actor, BodyWake).empty(); }
  void Wake(AActor* Actor) override { BodyCalls.push_back(FBodyCall{Actor, BodyWake, {}, {}}); }
  void GetRigidBodyState(AActor* Actor, FKRigidBodyState* State) override;
  void AddForces(AActor* Actor, const FVector& Force, const FVector& Torque) override {
    BodyCalls.push_back(FBodyCall{Actor, BodyForces, Force, Torque});
  }
  void AddImpulse(AActor* Actor, const FVector& Impulse, const FVector& Position, FName Bone) override {
    BodyCalls.push_back(FBodyCall{Actor, BodyImpulse, Impulse, Position});
  }
  void AddAngularImpulse(AActor* Actor, const FVector& AngImpulse) override {
    BodyCalls.push_back(FBodyCall{Actor, BodyAngularImpulse, AngImpulse, {}});
  }

private:
  FKineticBody* PreviousBody;
};
