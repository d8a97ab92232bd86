// The rigid-body physics mode: before each world step the body gets its
// damping, gravity and script forces; after it the actor follows the body
// (with the tunnelling check) and the speeds are clamped; once a frame
// script may impose a state on the body and the velocity-drop event fires.
#include "Core/Foundation/MathCheckResult.h"
#include "Core/Foundation/MemStack.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Actors/EngineNames.h"
#include "Engine/Actors/Info.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionHash.h"
#include "Engine/Movement/Primitive.h"
#include "Engine/Physics/KineticScriptStructs.h"
#include "Engine/Physics/KineticClasses.h"
#include "Engine/Physics/KineticGlue.h"

BEGIN_SCRIPT_EVENT(AActor, KApplyForce, 0)
  SCRIPT_OUT_PARM(Force, 0)
  SCRIPT_OUT_PARM(Torque, 0)
END_SCRIPT_EVENT(AActor, KApplyForce)

BEGIN_SCRIPT_EVENT(AActor, KUpdateState, 0)
  SCRIPT_OUT_PARM(NewState, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_EVENT(AActor, KUpdateState)

SCRIPT_EVENT_NO_PARMS(AActor, KVelDropBelow, 0)

void AActor::eventKApplyForce(FVector& Force, FVector& Torque) {
  AActor_eventKApplyForce_Parms Parms{Force, Torque};
  RaiseScriptEvent(this, ENGINE_KApplyForce, &Parms);
  Force = Parms.Force;
  Torque = Parms.Torque;
}

UBOOL AActor::eventKUpdateState(_FKRigidBodyState& NewState) {
  AActor_eventKUpdateState_Parms Parms{NewState, 0};
  RaiseScriptEvent(this, ENGINE_KUpdateState, &Parms);
  NewState = Parms.NewState;
  return Parms.ReturnValue != 0;
}

void AActor::eventKVelDropBelow() { RaiseScriptEvent(this, ENGINE_KVelDropBelow, nullptr); }

namespace {

FKdtBody* BodyOfModel(FMcdModel* Model) { return Model ? McdModelGetBody(Model) : nullptr; }

// Whether the step must end for the actor: it is going, or its model or
// body is no longer the one it stepped with.
bool StepEnded(AActor* Actor, FMcdModel* Model, FKdtBody* Body) {
  return KActorBeingDestroyed(Actor) || (FMcdModel*)Actor->getKModel() != Model || BodyOfModel(Model) != Body;
}

// Whether a line (or a box of Extent) from Start to End hits an actor that
// rigid bodies stop on.
bool TraceHitsObstacle(AActor* Actor, const FVector& Start, const FVector& End, const FVector& Extent) {
  FMemMark Mark(GMem);
  bool bHit = false;
  for (FCheckResult* Hit =
           Actor->XLevel->MultiLineCheck(GMem, End, Start, Extent, Actor->LevelInfo,
                                         TB_Movers | TB_WorldBsp | TB_Volumes | TB_WorldActors, Actor);
       Hit && !bHit; Hit = (FCheckResult*)Hit->GetNext())
    bHit = Hit->Actor && (Hit->Actor->ActorFlags3 & AActor::bBlocksRigidBodies);
  Mark.Pop();
  return bHit;
}

// The kit's quaternion product (W, X, Y, Z).
void QuatMultiply(const FLOAT A[4], const FLOAT B[4], FLOAT Out[4]) {
  Out[0] = A[0] * B[0] - A[1] * B[1] - A[2] * B[2] - A[3] * B[3];
  Out[1] = A[0] * B[1] + A[1] * B[0] + A[2] * B[3] - A[3] * B[2];
  Out[2] = A[0] * B[2] - A[1] * B[3] + A[2] * B[0] + A[3] * B[1];
  Out[3] = A[0] * B[3] + A[1] * B[2] - A[2] * B[1] + A[3] * B[0];
}

// Rescales V to at most Limit.
void ClampLength(MeVector3 V, FLOAT Limit) {
  const FLOAT Size = appSqrt(V[0] * V[0] + V[1] * V[1] + V[2] * V[2]);
  if (Size > Limit)
    for (INT i = 0; i < 3; i++)
      V[i] *= Limit / Size;
}

}  // namespace

void AActor::preKineticStep(FLOAT DeltaTime) {
  if (PhysicsMode == PHYS_KineticRagDoll) {
    preKineticStep_skeletal(DeltaTime);
    return;
  }
  FKdtBody* Body = BodyOfModel((FMcdModel*)getKModel());
  if (!Body)
    return;
  const FLOAT Mass = KdtBodyGetMass(Body);
  const FVector Gravity = CurrentPhysicsVolume ? CurrentPhysicsVolume->Gravity * 0.02f : FVector(0, 0, 0);
  UKineticParams* Params = Cast<UKineticParams>(RigidBodyParams);
  if (!Params)
    return;
  FLOAT Scale = Params->KActorGravScale;
  if (LevelInfo)
    Scale *= LevelInfo->RigidBodyGravityScale;
  FLOAT Linear = Params->KLinearDamping, Angular = Params->KAngularDamping, Buoyancy = 0.f;
  if (CurrentPhysicsVolume && (CurrentPhysicsVolume->PhysicsVolumeFlags & APhysicsVolume::bWaterVolume)) {
    Linear += CurrentPhysicsVolume->KExtraLinearDamping;
    Angular += CurrentPhysicsVolume->KExtraAngularDamping;
    Buoyancy = CurrentPhysicsVolume->KBuoyancy * Params->KBuoyancy;
  }
  const FVector G(Gravity.X * Scale * Mass, Gravity.Y * Scale * Mass, Gravity.Z * (1.f - Buoyancy) * Scale * Mass);
  KdtBodySetLinearVelocityDamping(Body, Linear);
  KdtBodySetAngularVelocityDamping(Body, Angular);
  FVector Force(0, 0, 0), Torque(0, 0, 0);
  eventKApplyForce(Force, Torque);
  const FVector Total = G + Force;
  KdtBodyAddForce(Body, Total.X, Total.Y, Total.Z);
  KdtBodyAddTorque(Body, Torque.X, Torque.Y, Torque.Z);
}

void AActor::postKineticStep() {
  UKineticParams* Params = Cast<UKineticParams>(RigidBodyParams);
  if (!Params || KActorBeingDestroyed(this) || (PhysicsMode != PHYS_Kinetic && PhysicsMode != PHYS_KineticRagDoll))
    return;
  if (PhysicsMode == PHYS_KineticRagDoll) {
    postKineticStep_skeletal();
    return;
  }
  FMcdModel* Model = (FMcdModel*)getKModel();
  FKdtBody* Body = BodyOfModel(Model);
  if (!Body)
    return;
  MeMatrix4 TM;
  KdtBodyGetTransform(Body, TM);
  FVector NewLocation;
  FRotator NewRotation;
  KME2UTransform(&NewLocation, &NewRotation, TM);
  const FVector Delta = NewLocation - Location;
  // The body went where it went: world geometry does not stop the move below.
  ActorFlags2 &= ~bCollidesWithWorld;
  if (McdGeometryGetType(McdModelGetGeometry(Model)) != MCD_Null)
    McdModelUpdate(Model);

  // A body that passed through an obstacle within the step fell out of the
  // world, when a thin line and a one-unit box both see the obstacle.
  if ((Params->KineticFlags & UKineticParams::bKCheckWorldPenetration) && LocalNetRole == ROLE_Authority &&
      !Delta.IsZero() && XLevel) {
    FVector Center(0, 0, 0), Extent;
    if (UPrimitive* Primitive = GetPrimitive())
      Primitive->GetCollisionBoundingBox(this).GetCenterAndExtents(Center, Extent);
    if (TraceHitsObstacle(this, Center, Center + Delta, FVector(0, 0, 0)) &&
        TraceHitsObstacle(this, Center, Center + Delta, FVector(1, 1, 1)))
      eventFellOutOfWorld(0);
    if (StepEnded(this, Model, Body))
      return;
  }

  if (!XLevel)
    return;
  FCheckResult Hit(1.f);
  XLevel->MoveActor(this, Delta, NewRotation, Hit);
  if (StepEnded(this, Model, Body))
    return;
  // Outside the collision octree the actor left the world's collision space.
  if (CollidesWithActors() && !IsInOctree()) {
    XLevel->DestroyActor(this);
    return;
  }

  MeVector3 V, W, A;
  KdtBodyGetLinearVelocity(Body, V);
  const FLOAT MaxSpeed = 0.02f * Params->KSpeedLimit;
  if (V[0] * V[0] + V[1] * V[1] + V[2] * V[2] > MaxSpeed * MaxSpeed) {
    ClampLength(V, MaxSpeed);
    KdtBodySetLinearVelocity(Body, V[0], V[1], V[2]);
  }
  KdtBodyGetAngularVelocity(Body, W);
  if (W[0] * W[0] + W[1] * W[1] + W[2] * W[2] > Params->KSpinLimit * Params->KSpinLimit) {
    ClampLength(W, Params->KSpinLimit);
    KdtBodySetAngularVelocity(Body, W[0], W[1], W[2]);
  }
  KME2UPosition(&Velocity, V);
  KdtBodyGetLinearAcceleration(Body, A);
  KME2UPosition(&Params->KLastAccel, A);
}

void AActor::physKinetic(FLOAT DeltaTime) { physKinetic_internal(DeltaTime); }

void AActor::physKinetic_internal(FLOAT DeltaTime) {
  FKdtBody* Body = BodyOfModel((FMcdModel*)getKModel());
  if (!XLevel || !XLevel->RigidBodyWorld || !Body)
    return;

  _FKRigidBodyState State;
  appMemzero(&State, sizeof(State));
  const UBOOL bScripted = eventKUpdateState(State);
  // Script may have ended the body (or the actor).
  if (BodyOfModel((FMcdModel*)getKModel()) != Body || KActorBeingDestroyed(this))
    return;
  if (bScripted) {
    const FQuat& S = State.Quaternion;
    const FLOAT SizeSq = S.X * S.X + S.Y * S.Y + S.Z * S.Z + S.W * S.W;
    // Only a unit quaternion makes the state count, position included.
    if (SizeSq >= 0.001f && Abs(SizeSq - 1.f) < 0.001f) {
      KdtBodyEnable(Body);
      MeVector3 P, V;
      KdtBodyGetPosition(Body, P);
      KdtBodyGetLinearVelocity(Body, V);
      const FVector Current(P[0], P[1], P[2]);
      const FVector Target = KRBVecToVector(State.Position) * 0.02f;
      FVector NewPosition = Target, Correction(0, 0, 0);
      if ((Target - Current).SizeSquared() < 20.f) {
        // Near: a body almost at rest moves a fifth of the way; the rest of
        // the offset becomes velocity.
        NewPosition = V[0] * V[0] + V[1] * V[1] + V[2] * V[2] < 0.2f ? Target * 0.2f + Current * 0.8f : Current;
        Correction = Target - NewPosition;
      }
      KdtBodySetPosition(Body, NewPosition.X, NewPosition.Y, NewPosition.Z);
      const FVector NewVelocity = KRBVecToVector(State.LinVel) * 0.02f + Correction;
      KdtBodySetLinearVelocity(Body, NewVelocity.X, NewVelocity.Y, NewVelocity.Z);

      MeVector4 Q;
      KdtBodyGetQuaternion(Body, Q);
      const FLOAT Wanted[4] = {S.W, S.X, S.Y, S.Z};
      const FLOAT Conjugate[4] = {-Q[0], Q[1], Q[2], Q[3]};
      FLOAT E[4];
      QuatMultiply(Wanted, Conjugate, E);
      if (E[0] < 0.f)
        for (FLOAT& C : E)
          C = -C;
      const FVector Axis(E[1], E[2], E[3]);
      const FLOAT Angle = 2.f * atan2f(Clamp(Axis.Size(), -1.f, 1.f), Clamp(E[0], -1.f, 1.f));
      constexpr FLOAT HalfPi = 1.5707964f, SnapSum = 37.699112f;  // 12 pi
      bool bSnap = Abs(Angle) >= HalfPi;
      FVector Spin(0, 0, 0);
      if (bSnap) {
        KRotationError = 0.f;
      } else {
        if (Abs(Angle) < 0.6283185f)
          KRotationError = 0.f;
        else
          KRotationError += Abs(Angle);
        if (KRotationError >= SnapSum) {
          bSnap = true;
          KRotationError = 0.f;
        } else {
          Spin = Axis.SafeNormal() * Angle;
        }
      }
      if (bSnap)
        KdtBodySetQuaternion(Body, S.W, S.X, S.Y, S.Z);
      else
        KdtBodySetQuaternion(Body, Q[0], Q[1], Q[2], Q[3]);
      const FVector NewSpin = KRBVecToVector(State.AngVel) + Spin;
      KdtBodySetAngularVelocity(Body, NewSpin.X, NewSpin.Y, NewSpin.Z);
    }
  }

  if (UKineticParams* Params = Cast<UKineticParams>(RigidBodyParams)) {
    const FLOAT Speed = Velocity.Size();
    if (Speed < Params->KVelDropBelowThreshold && Params->KLastSpeed > Params->KVelDropBelowThreshold)
      eventKVelDropBelow();
    Params->KLastSpeed = Speed;
    if (BodyOfModel((FMcdModel*)getKModel()) != Body || KActorBeingDestroyed(this))
      return;
  }
  if (!KdtBodyIsEnabled(Body) || !KGData || !KGData->bStepWorld)
    Velocity = FVector(0, 0, 0);
}
