#include "Engine/Physics/KineticBody.h"

#include "Engine/Actors/Actor.h"

FKineticBody* GKineticBody = nullptr;

UBOOL KIsAwake(AActor* Actor) { return GKineticBody && Actor ? GKineticBody->IsAwake(Actor) : 0; }

void KWake(AActor* Actor) {
  if (GKineticBody && Actor)
    GKineticBody->Wake(Actor);
}

void KGetRigidBodyState(AActor* Actor, FKRigidBodyState* State) {
  if (!State)
    return;
  *State = FKRigidBodyState{Actor ? Actor->Location : FVector(0, 0, 0), FQuat(0, 0, 0, 1), FVector(0, 0, 0),
                            FVector(0, 0, 0)};
  if (GKineticBody && Actor)
    GKineticBody->GetRigidBodyState(Actor, State);
}

void KAddForces(AActor* Actor, const FVector& Force, const FVector& Torque) {
  if (GKineticBody && Actor)
    GKineticBody->AddForces(Actor, Force, Torque);
}

void KAddImpulse(AActor* Actor, const FVector& Impulse, const FVector& Position, FName Bone) {
  if (GKineticBody && Actor)
    GKineticBody->AddImpulse(Actor, Impulse, Position, Bone);
}

void KAddAngularImpulse(AActor* Actor, const FVector& AngImpulse) {
  if (GKineticBody && Actor)
    GKineticBody->AddAngularImpulse(Actor, AngImpulse);
}
