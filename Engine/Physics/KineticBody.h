// An actor's rigid body as the game code drives it: whether it is awake,
// its state (position, orientation, velocities), and forces, torques and
// impulses for the coming step. The physics kit's glue answers them once it
// simulates; until then each call goes to GKineticBody when one is set
// (tests set a recording double) and otherwise does nothing (a body at rest,
// asleep). Engine and game code may include it.
#pragma once

#include "Core/Foundation/MathTypes.h"
#include "Core/Foundation/Name.h"

class AActor;

// The state of an actor's body: position, orientation, linear and angular
// velocity.
struct FKRigidBodyState {
  FVector Position;
  FQuat Quaternion;
  FVector LinVel;
  FVector AngVel;
};

class FKineticBody {
public:
  virtual ~FKineticBody() {}
  virtual UBOOL IsAwake(AActor* Actor) = 0;
  virtual void Wake(AActor* Actor) = 0;
  virtual void GetRigidBodyState(AActor* Actor, FKRigidBodyState* State) = 0;
  virtual void AddForces(AActor* Actor, const FVector& Force, const FVector& Torque) = 0;
  virtual void AddImpulse(AActor* Actor, const FVector& Impulse, const FVector& Position, FName Bone) = 0;
  virtual void AddAngularImpulse(AActor* Actor, const FVector& AngImpulse) = 0;
};
extern FKineticBody* GKineticBody;

// Whether the actor's body is simulated now.
UBOOL KIsAwake(AActor* Actor);
// Wakes the actor's body.
void KWake(AActor* Actor);
// The body's state; a body at rest at the actor's location without one.
void KGetRigidBodyState(AActor* Actor, FKRigidBodyState* State);
// Adds a force and a torque to the body for the coming step.
void KAddForces(AActor* Actor, const FVector& Force, const FVector& Torque);
// An impulse at Position (the centre of mass when zero) on Bone's body (none:
// the actor's); wakes the body.
void KAddImpulse(AActor* Actor, const FVector& Impulse, const FVector& Position, FName Bone = NAME_None);
// An angular impulse; wakes the body.
void KAddAngularImpulse(AActor* Actor, const FVector& AngImpulse);
