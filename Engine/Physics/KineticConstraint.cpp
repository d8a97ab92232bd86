// The constraint actors: registration and script tables, the joint's
// set-up and tear-down, the frames, the tick order after the joined actors,
// the force event, the hinge's modes and the car wheel's drive, steering
// and suspension before each step.
#include "Core/Foundation/MathCheckResult.h"
#include "Core/Foundation/MathTypes.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/EngineNames.h"
#include "Engine/Game/Level.h"
#include "Engine/Physics/KVehicle.h"
#include "Engine/Physics/KineticClasses.h"
#include "Engine/Physics/KineticGlue.h"
#include "Platform/Physics/KineticConstraints.h"

#include <cmath>
#include <utility>

// Ties two rigid bodies, or one body and the world, together with a kit joint and keeps the
// level's actor and that joint in step. KInitConstraintKinetic finds the bodies, makes the joint
// that fits the actor's class and stores it in JointHandle; KTermConstraintKinetic takes it down
// again. While the handle is set, preKineticStep drives motors and reads results back, and
// physKinetic moves the actor to the joint. KUpdateConstraintParams sends the settings that are
// not sent each step, so a change to those waits for that call. Angle members are in rotation
// units where the kit takes radians, and one kit unit is 50 engine units.
IMPLEMENT_CLASS(AKConstraint)
BEGIN_SCRIPT_LAYOUT(AKConstraint)
  SCRIPT_NATIVE(JointHandle)
  SCRIPT_PROPERTY(JoinedActor1, CPF_Edit)
  SCRIPT_PROPERTY(JoinedActor2, CPF_Edit)
  SCRIPT_PROPERTY(JoinedBone1, CPF_Edit)
  SCRIPT_PROPERTY(JoinedBone2, CPF_Edit)
  SCRIPT_BOOL(ConstraintFlags, bNoJoinedCollision, ThisClass::bNoJoinedCollision, CPF_Edit)
  SCRIPT_PROPERTY(Frame1Position, 0)
  SCRIPT_PROPERTY(Frame1PrimaryAxis, 0)
  SCRIPT_PROPERTY(Frame1SecondaryAxis, 0)
  SCRIPT_PROPERTY(Frame2Position, 0)
  SCRIPT_PROPERTY(Frame2PrimaryAxis, 0)
  SCRIPT_PROPERTY(Frame2SecondaryAxis, 0)
  SCRIPT_BOOL(FrameFlags, bRecomputeFrames, ThisClass::bRecomputeFrames, 0)
  SCRIPT_PROPERTY(ForceEventThreshold, CPF_Edit)
END_SCRIPT_LAYOUT(AKConstraint)
IMPLEMENT_CLASS(AKBSJoint)
SCRIPT_LAYOUT_EMPTY(AKBSJoint)
IMPLEMENT_CLASS(AKHinge)
BEGIN_SCRIPT_LAYOUT(AKHinge)
  SCRIPT_PROPERTY(HingeMode, CPF_Edit)
  SCRIPT_PROPERTY(LimitStiffness, CPF_Edit)
  SCRIPT_PROPERTY(LimitDamping, CPF_Edit)
  SCRIPT_PROPERTY(MotorSpeed, CPF_Edit)
  SCRIPT_PROPERTY(MotorTorque, CPF_Edit)
  SCRIPT_PROPERTY(TargetAngle, CPF_Edit)
  SCRIPT_PROPERTY(ControlGap, CPF_Edit)
  SCRIPT_PROPERTY(SecondTargetAngle, CPF_Edit)
  SCRIPT_BOOL(HingeFlags, bUseSecondTarget, ThisClass::bUseSecondTarget, 0)
  SCRIPT_PROPERTY(MeasuredAngle, 0)
END_SCRIPT_LAYOUT(AKHinge)
IMPLEMENT_CLASS(AKConeLimit)
BEGIN_SCRIPT_LAYOUT(AKConeLimit)
  SCRIPT_PROPERTY(HalfAngle, CPF_Edit)
  SCRIPT_PROPERTY(ConeStiffness, CPF_Edit)
  SCRIPT_PROPERTY(ConeDamping, CPF_Edit)
END_SCRIPT_LAYOUT(AKConeLimit)
IMPLEMENT_CLASS(AKCarWheelJoint)
BEGIN_SCRIPT_LAYOUT(AKCarWheelJoint)
  SCRIPT_PROPERTY(TargetSteer, 0)
  SCRIPT_PROPERTY(SteerDeadband, 0)
  SCRIPT_PROPERTY(SteerForce, 0)
  SCRIPT_PROPERTY(SteerRate, 0)
  SCRIPT_BOOL(SteerFlags, bSteeringFixed, ThisClass::bSteeringFixed, 0)
  SCRIPT_PROPERTY(WheelMotorForce, 0)
  SCRIPT_PROPERTY(WheelMotorSpeed, 0)
  SCRIPT_PROPERTY(WheelBrakeForce, 0)
  SCRIPT_PROPERTY(SpringGain, 0)
  SCRIPT_PROPERTY(SpringDampGain, 0)
  SCRIPT_PROPERTY(SpringUpperLimit, 0)
  SCRIPT_PROPERTY(SpringLowerLimit, 0)
  SCRIPT_PROPERTY(SpringRestPoint, 0)
  SCRIPT_PROPERTY(SpringOffset, 0)
END_SCRIPT_LAYOUT(AKCarWheelJoint)

namespace {

// Rotation units and radians.
constexpr FLOAT RotToRad = 9.5875264e-05f;
// The reciprocal of RotToRad, so an angle sent to the kit and read back keeps its value; change
// both together. 16384 units, a quarter turn, become about 1.5708 radians.
constexpr FLOAT RadToRot = 10430.219f;

// The joint frame the constraint's placement gives, in the world: the
// position in kit units and the primary and secondary axes.
void PlacedFrame(const AKConstraint* C, FVector& Position, FVector& Primary, FVector& Secondary) {
  // The axes are read from the columns of F: the X components of its three axes make the primary
  // axis, the Y components the secondary. Without rotation they are (1, 0, 0) and (0, 1, 0).
  const FCoords F = GMath.UnitCoords * C->Rotation;
  Primary = FVector(F.XAxis.X, F.YAxis.X, F.ZAxis.X);
  Secondary = FVector(F.XAxis.Y, F.YAxis.Y, F.ZAxis.Y);
  // 0.02 is the inverse of the 50 used on the way back in physKinetic: a constraint at X = 100
  // lies at 2 in the kit.
  Position = C->Location * 0.02f;
}

// The frame of a body (none: the world) from the world frame.
void FrameInBody(FKdtBody* Body, const FVector& Position, const FVector& Primary, const FVector& Secondary,
                 FVector& OutPosition, FVector& OutPrimary, FVector& OutSecondary) {
  // The first null names the world as the source frame. Each call reads and writes three floats
  // from the address of X, so it relies on X, Y and Z lying next to each other.
  KdtConvertPositionVector(nullptr, &Position.X, Body, &OutPosition.X);
  KdtConvertVector(nullptr, &Primary.X, Body, &OutPrimary.X);
  KdtConvertVector(nullptr, &Secondary.X, Body, &OutSecondary.X);
}

// Which is 0 for the body of JoinedActor1 and 1 for that of JoinedActor2 or the world, the same
// order as in KdtConstraintSetBodies.
void SetBodyFrame(FKdtConstraint* Joint, int Which, const FVector& Position, const FVector& Primary,
                  const FVector& Secondary) {
  KdtConstraintBodySetPositionRel(Joint, Which, Position.X, Position.Y, Position.Z);
  KdtConstraintBodySetAxesRel(Joint, Which, Primary.X, Primary.Y, Primary.Z, Secondary.X, Secondary.Y,
                              Secondary.Z);
}

// An actor without UKineticParams counts as not sub-stepped. The caller compares two actors only
// when both have them.
UBOOL SubStepped(AActor* Actor) {
  UKineticParams* Params = Cast<UKineticParams>(Actor->RigidBodyParams);
  return Params && (Params->KineticFlags & UKineticParams::bKSubStepped);
}

// Picks the joint by class, subclasses included. A plain AKConstraint matches none of the four and
// gets null, on which KInitConstraintKinetic gives up.
FKdtConstraint* CreateJoint(AKConstraint* C, FKdtWorld* World) {
  if (C->IsA(AKBSJoint::StaticClass()))
    return KdtBSJointCreate(World);
  if (C->IsA(AKHinge::StaticClass()))
    return KdtHingeCreate(World);
  if (C->IsA(AKCarWheelJoint::StaticClass()))
    return KdtCarWheelCreate(World);
  if (C->IsA(AKConeLimit::StaticClass()))
    return KdtConeLimitCreate(World);
  return nullptr;
}

// A car-wheel joint between an AKCar and one of its front wheels (either
// way round) holds that wheel's steering: the car keeps its joint, which its
// steering reads. Joint null forgets it when it is still the car's.
void NoteFrontWheelJoint(AKConstraint* C, FKdtConstraint* Joint) {
  // Called with the new joint at set-up and with null at tear-down. The null call compares the
  // car's joint with C->JointHandle, so it has to come before the handle is cleared; a joint that
  // has since replaced this one in the car then stays.
  if (!C->IsA(AKCarWheelJoint::StaticClass()))
    return;
  AKCar* Car = Cast<AKCar>(C->JoinedActor1);
  AActor* Wheel = C->JoinedActor2;
  if (!Car) {
    Car = Cast<AKCar>(C->JoinedActor2);
    Wheel = C->JoinedActor1;
  }
  if (!Car || !Wheel)
    return;
  for (auto [Front, Held] : {std::pair{Car->FrontLeftWheel, &Car->FrontLeftJoint},
                             std::pair{Car->FrontRightWheel, &Car->FrontRightJoint}})
    if (Front == Wheel && (Joint || *Held == C->JointHandle))
      *Held = Joint;
}

}  // namespace

// Makes the joint for a constraint in PHYS_Kinetic. A missing or dying joined actor, or a pair
// from different passes, sets the mode to PHYS_None, so later calls stop at the mode check. The
// other early exits leave the mode alone, so a later call can try again, for example once the
// level has its rigid-body world.
void KInitConstraintKinetic(AKConstraint* C) {
  if (GKineticCallHook)
    GKineticCallHook("KInitConstraintKinetic", C, 0);
  if (!KGData || !C || KActorBeingDestroyed(C))
    return;
  KSetSecName("KINETIC: INIT CONSTRAINT");
  if (C->PhysicsMode != PHYS_Kinetic)
    return;
  AActor* A1 = C->JoinedActor1;
  AActor* A2 = C->JoinedActor2;
  if (!A1 || KActorBeingDestroyed(A1) || (A2 && KActorBeingDestroyed(A2))) {
    C->PhysicsMode = PHYS_None;
    return;
  }
  ULevel* Level = C->XLevel;
  // A constraint that already has its joint is left as it is, so a repeated call makes no second
  // one.
  if (C->JointHandle || !Level || !Level->RigidBodyWorld)
    return;
  // Actors stepped in different passes cannot share a joint.
  if (A2 && Cast<UKineticParams>(A1->RigidBodyParams) && Cast<UKineticParams>(A2->RigidBodyParams) &&
      SubStepped(A1) != SubStepped(A2)) {
    C->PhysicsMode = PHYS_None;
    return;
  }
  FVector Position, Primary, Secondary;
  PlacedFrame(C, Position, Primary, Secondary);
  FKdtBody* Body1 = nullptr;
  FKdtBody* Body2 = nullptr;
  FMcdModel* Model1 = nullptr;
  FMcdModel* Model2 = nullptr;
  // Each actor's own physics is initialised before its bodies are searched. The search takes the
  // joint's position and the bone name, which settle which body of a ragdoll is joined.
  KInitActorKinetic(A1);
  KFindNearestActorBody(A1, &Position.X, C->JoinedBone1, &Body1, &Model1);
  if (A2) {
    KInitActorKinetic(A2);
    KFindNearestActorBody(A2, &Position.X, C->JoinedBone2, &Body2, &Model2);
  }
  // Nothing has been created so far, so leaving here needs no clean-up. The test also refuses a
  // joint whose two ends would be the same body.
  if (!Body1 || Body1 == Body2)
    return;
  FKdtConstraint* Joint = CreateJoint(C, Level->RigidBodyWorld);
  if (!Joint)
    return;
  KdtConstraintSetBodies(Joint, Body1, Body2);
  const UBOOL bRagdoll1 = A1->PhysicsMode == PHYS_KineticRagDoll;
  const UBOOL bRagdoll2 = A2 && A2->PhysicsMode == PHYS_KineticRagDoll;
  // Stored frames are used unless the flag asks for new ones. PostEditMove works them out against
  // the actor's placement, but a ragdoll is joined by one of its bones, so its side is rebuilt
  // from the body found. With the flag clear and only the second actor a ragdoll, Frame1 stays and
  // Frame2 is rebuilt.
  const UBOOL bRecompute = (C->FrameFlags & AKConstraint::bRecomputeFrames) != 0;
  if (bRecompute || bRagdoll1 || bRagdoll2) {
    if (bRecompute || bRagdoll1)
      FrameInBody(Body1, Position, Primary, Secondary, C->Frame1Position, C->Frame1PrimaryAxis,
                  C->Frame1SecondaryAxis);
    if (bRecompute || bRagdoll2)
      FrameInBody(Body2, Position, Primary, Secondary, C->Frame2Position, C->Frame2PrimaryAxis,
                  C->Frame2SecondaryAxis);
    // The new frames are now the stored ones, and the next set-up reuses them rather than
    // measuring again.
    C->FrameFlags &= ~AKConstraint::bRecomputeFrames;
  }
  SetBodyFrame(Joint, 0, C->Frame1Position, C->Frame1PrimaryAxis, C->Frame1SecondaryAxis);
  SetBodyFrame(Joint, 1, C->Frame2Position, C->Frame2PrimaryAxis, C->Frame2SecondaryAxis);
  // The handle has to be set before KUpdateConstraintParams, which works through it and would
  // otherwise send nothing. The joint is enabled only after its frames and parameters are in
  // place.
  C->JointHandle = Joint;
  KdtConstraintSetUserData(Joint, C);
  NoteFrontWheelJoint(C, Joint);
  C->KUpdateConstraintParams();
  KdtConstraintEnable(Joint);
  if (C->ConstraintFlags & AKConstraint::bNoJoinedCollision) {
    // Without a second actor the level's own model takes its place, so the flag then stops the
    // body from colliding with the level it is joined to.
    FMcdModel* Second = A2 ? (Body2 ? KdtBodyGetModel(Body2) : nullptr) : Level->RigidBodyLevelModel;
    FMcdModel* First = KdtBodyGetModel(Body1);
    if (First && Second && First != Second)
      KDisablePairCollision(First, Second, Level);
  }
  KUpdateJoined(A1, 1);
  KSetSecName("KINETIC: POST INIT CONSTRAINT");
}

// Does nothing without a joint, so calling it twice is harmless. Otherwise the mode falls to
// PHYS_None, and KInitConstraintKinetic makes no new joint until the mode is set to PHYS_Kinetic
// again.
void KTermConstraintKinetic(AKConstraint* C) {
  if (GKineticCallHook)
    GKineticCallHook("KTermConstraintKinetic", C, 0);
  if (!KGData || !C || !C->JointHandle)
    return;
  if (C->PhysicsMode == PHYS_Kinetic)
    C->PhysicsMode = PHYS_None;
  // Comes before the handle is cleared, since the car's joint is compared with it.
  NoteFrontWheelJoint(C, nullptr);
  KdtConstraintDisable(C->JointHandle);
  KdtConstraintDestroy(C->JointHandle);
  C->JointHandle = nullptr;
  if (C->JoinedActor1 && !KActorBeingDestroyed(C->JoinedActor1))
    KUpdateJoined(C->JoinedActor1, 1);
}

// Sends edited values to a live joint at once, through the override of the actual class.
void AKConstraint::PostEditChange() {
  AKActor::PostEditChange();
  KUpdateConstraintParams();
}

// Stores the placed frame relative to each joined actor directly, without using bRecomputeFrames.
// If only the second actor is set, it takes the part of the first.
void AKConstraint::PostEditMove() {
  AActor* A1 = JoinedActor1;
  AActor* A2 = JoinedActor2;
  if (!A1) {
    A1 = A2;
    A2 = nullptr;
  }
  if (!A1)
    return;
  FLOAT T1[4][4], T2[4][4];
  KU2METransform(T1, A1->Location, A1->Rotation);
  if (A2) {
    KU2METransform(T2, A2->Location, A2->Rotation);
  } else {
    // An identity transform leaves the second frame in world terms: a constraint at X = 100 with
    // one actor gets a Frame2Position.X of 2.
    for (INT i = 0; i < 4; i++)
      for (INT j = 0; j < 4; j++)
        T2[i][j] = i == j ? 1.f : 0.f;
  }
  FVector Position, Primary, Secondary;
  PlacedFrame(this, Position, Primary, Secondary);
  MeTMInverseTransform(&Frame1Position.X, T1, &Position.X);
  MeTMInverseRotate(&Frame1PrimaryAxis.X, T1, &Primary.X);
  MeTMInverseRotate(&Frame1SecondaryAxis.X, T1, &Secondary.X);
  MeTMInverseTransform(&Frame2Position.X, T2, &Position.X);
  MeTMInverseRotate(&Frame2PrimaryAxis.X, T2, &Primary.X);
  MeTMInverseRotate(&Frame2SecondaryAxis.X, T2, &Secondary.X);
}

// physKinetic reads where the joint is, so the joined actors should have moved first. The first
// one found not yet ticked defers this actor and ends the check; empty slots are skipped.
UBOOL AKConstraint::CheckOwnerUpdated() {
  if (!AActor::CheckOwnerUpdated())
    return 0;
  for (AActor* Joined : {JoinedActor1, JoinedActor2}) {
    if (XLevel && Joined && !Joined->IsTickedThisFrame()) {
      DeferTick(this);
      return 0;
    }
  }
  return 1;
}

// RaiseScriptEvent gets this record as a bare pointer, so its fields must agree with the
// SCRIPT_PARM list below.
struct AKConstraint_eventKForceExceed_Parms {
  FLOAT Force;
};
BEGIN_SCRIPT_EVENT(AKConstraint, KForceExceed, 0)
  SCRIPT_PARM(Force, 0)
END_SCRIPT_EVENT(AKConstraint, KForceExceed)

void AKConstraint::eventKForceExceed(FLOAT Force) {
  AKConstraint_eventKForceExceed_Parms Parms{Force};
  RaiseScriptEvent(this, ENGINE_KForceExceed, &Parms);
}

void AKConstraint::physKinetic(FLOAT DeltaTime) {
  if (!JointHandle)
    return;
  MeVector3 At;
  KdtConstraintGetPosition(JointHandle, At);
  FCheckResult Hit(1.f, nullptr);
  // MoveActor takes a displacement, hence the subtraction: a joint at 2 kit units and an actor at
  // X = 90 give a move of 10.
  XLevel->MoveActor(this, FVector(At[0], At[1], At[2]) * 50.f - Location, FRotator(0, 0, 0), Hit);
  if (IsProbing(ENGINE_KForceExceed)) {
    MeVector3 Force;
    KdtConstraintGetForce(JointHandle, 0, Force);
    // The size stays in kit units, without the factor of 50 that KGetConstraintForce applies, so
    // ForceEventThreshold is compared in kit units too. A force equal to the threshold raises
    // nothing, and the force is not fetched unless the event is probed.
    const FLOAT Size = FVector(Force[0], Force[1], Force[2]).Size();
    if (Size > ForceEventThreshold)
      eventKForceExceed(Size);
  }
  // Visibility is rewritten on each call that finds a joint, so a bHidden set elsewhere does not
  // last.
  if (KGData && (KGData->DebugDrawFlags & 0x10))
    ActorFlags &= ~bHidden;
  else
    ActorFlags |= bHidden;
}

// The natives: the joint's force and torque on its first body (x50), the
// parameter push, and the car wheel's steering angle in radians.
struct AKConstraint_execKGetConstraintForce_Parms {
  FVector Force;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AKConstraint, KGetConstraintForce, -1, 0)
  SCRIPT_OUT_PARM(Force, 0)
END_SCRIPT_NATIVE_FUNCTION(AKConstraint, KGetConstraintForce, -1)
void AKConstraint::execKGetConstraintForce(FFrame& Stack, RESULT_DECL) {
  // The parameters are read and finished before the joint is checked, because the script's code
  // pointer must move past them in either case. Without a joint, Force keeps the caller's value.
  P_GET_STRUCT_REF(FVector, Force);
  P_FINISH;
  if (!JointHandle)
    return;
  MeVector3 F;
  KdtConstraintGetForce(JointHandle, 0, F);
  *Force = FVector(F[0], F[1], F[2]) * 50.f;
}
IMPLEMENT_FUNCTION(AKConstraint, -1, execKGetConstraintForce)

struct AKConstraint_execKGetConstraintTorque_Parms {
  FVector Torque;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AKConstraint, KGetConstraintTorque, -1, 0)
  SCRIPT_OUT_PARM(Torque, 0)
END_SCRIPT_NATIVE_FUNCTION(AKConstraint, KGetConstraintTorque, -1)
void AKConstraint::execKGetConstraintTorque(FFrame& Stack, RESULT_DECL) {
  P_GET_STRUCT_REF(FVector, Torque);
  P_FINISH;
  // As with the force, the caller's Torque is left untouched when there is no joint.
  if (!JointHandle)
    return;
  MeVector3 T;
  KdtConstraintGetTorque(JointHandle, 0, T);
  *Torque = FVector(T[0], T[1], T[2]) * 50.f;
}
IMPLEMENT_FUNCTION(AKConstraint, -1, execKGetConstraintTorque)

SCRIPT_NATIVE_FUNCTION_NO_PARMS(AKConstraint, KUpdateConstraintParams, -1, 0)
void AKConstraint::execKUpdateConstraintParams(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  KUpdateConstraintParams();
}
IMPLEMENT_FUNCTION(AKConstraint, -1, execKUpdateConstraintParams)

struct AKCarWheelJoint_execKGetWheelAngle_Parms {
  FLOAT Angle;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AKCarWheelJoint, KGetWheelAngle, -1, 0)
  SCRIPT_OUT_PARM(Angle, 0)
END_SCRIPT_NATIVE_FUNCTION(AKCarWheelJoint, KGetWheelAngle, -1)
void AKCarWheelJoint::execKGetWheelAngle(FFrame& Stack, RESULT_DECL) {
  P_GET_FLOAT_REF(Angle);
  P_FINISH;
  // Angle is written only for a car-wheel joint. TargetSteer is in rotation units, so script must
  // convert before comparing the two: 0.5 radians are about 5215 units.
  if (FKdtCarWheel* Wheel = KdtConstraintDCastCarWheel(JointHandle))
    *Angle = KdtCarWheelGetSteeringAngle(Wheel);
}
IMPLEMENT_FUNCTION(AKCarWheelJoint, -1, execKGetWheelAngle)

FNativeEntry GEngineAKConstraintNatives[] = {
    MAP_NATIVE(AKConstraint, execKGetConstraintForce)
    MAP_NATIVE(AKConstraint, execKGetConstraintTorque)
    MAP_NATIVE(AKConstraint, execKUpdateConstraintParams)
    {nullptr, nullptr},
};
// The lookup uses the table above, which ends at the null pair. A new native needs an entry there
// as well as its IMPLEMENT_FUNCTION.
IMPLEMENT_NATIVE_LOOKUP(Engine, AKConstraint)
FNativeEntry GEngineAKCarWheelJointNatives[] = {
    MAP_NATIVE(AKCarWheelJoint, execKGetWheelAngle)
    {nullptr, nullptr},
};
IMPLEMENT_NATIVE_LOOKUP(Engine, AKCarWheelJoint)

// The hinge.

void AKHinge::KUpdateConstraintParams() {
  // The type is checked as well as the handle, because the limit calls below are meant for a
  // hinge.
  if (!JointHandle || KdtConstraintGetType(JointHandle) != KDT_Hinge)
    return;
  FKdtLimit* Limit = KdtHingeGetLimit(JointHandle);
  const FLOAT Angle = ((HingeFlags & bUseSecondTarget) ? SecondTargetAngle : TargetAngle) * RotToRad;
  // Both stops get the same angle, so once the limits are active the hinge is held at that one
  // angle, with the given stiffness and damping. In the other modes the values are stored but the
  // limits are off.
  KdtLimitSetLowerLimit(Limit, Angle, LimitStiffness, LimitDamping);
  KdtLimitSetUpperLimit(Limit, Angle, LimitStiffness, LimitDamping);
  switch (HingeMode) {
    case HINGE_Fixed:
      KdtLimitActivateLimits(Limit, 1);
      break;
    case HINGE_Motor:
      KdtLimitActivateLimits(Limit, 0);
      KdtLimitSetLimitedForceMotor(Limit, MotorSpeed * RotToRad, MotorTorque);
      break;
    // Covers HINGE_Free and HINGE_Controlled; the latter gets its motor from preKineticStep.
    default:
      KdtLimitActivateLimits(Limit, 0);
      break;
  }
}

void AKHinge::preKineticStep(FLOAT DeltaTime) {
  if (!JointHandle || KdtConstraintGetType(JointHandle) != KDT_Hinge)
    return;
  FKdtLimit* Limit = KdtHingeGetLimit(JointHandle);
  // The controlled mode reads its members afresh before each step, so a new target needs no
  // KUpdateConstraintParams. MotorSpeed in HINGE_Motor does need it.
  if (HingeMode == HINGE_Controlled) {
    const FLOAT Angle = (HingeFlags & bUseSecondTarget) ? SecondTargetAngle : TargetAngle;
    KdtLimitController(Limit, Angle * RotToRad, ControlGap * RotToRad, MotorSpeed * RotToRad, MotorTorque);
  }
  // Read in every mode, ahead of the coming step, so it shows where the previous step left the
  // hinge.
  MeasuredAngle = KdtLimitGetPosition(Limit) * RadToRot;
}

// The cone limit.

void AKConeLimit::KUpdateConstraintParams() {
  if (KActorBeingDestroyed(this) || !JointHandle || KdtConstraintGetType(JointHandle) != KDT_ConeLimit)
    return;
  // HalfAngle is measured from the cone's axis to its side: 8192 units give about 0.785 radians, a
  // cone 90 degrees wide.
  KdtConeLimitSetConeHalfAngle(JointHandle, HalfAngle * RotToRad);
  KdtConeLimitSetStiffnessAndDamping(JointHandle, ConeStiffness, ConeDamping);
}

// The car wheel.

FLOAT KCarWheelSteeringSpeed(FLOAT Target, FLOAT Current, FLOAT Deadband, FLOAT Rate) {
  // With a Rate of 2 and a Deadband of 0.1, an error of 0.3 gives -2 and one of 0.05 gives -1. At
  // exactly 0.1 the proportional part also gives -2, so the speed does not jump at the edge.
  const FLOAT Error = Target - Current;
  if (Error < -Deadband)
    return Rate;
  if (Error > Deadband)
    return -Rate;
  // Without a deadband only an error of exactly 0 gets here, which asks for
  // no speed (rather than 0 / 0).
  return Deadband > 0.f ? -Error * Rate / Deadband : 0.f;
}

void AKCarWheelJoint::KUpdateConstraintParams() {
  FKdtCarWheel* Wheel = KdtConstraintDCastCarWheel(JointHandle);
  if (!Wheel)
    return;
  // The steering lock and the suspension are sent only here, while drive and steering speed are
  // sent before each step. Since preKineticStep also reads bSteeringFixed, a change of that flag
  // has to be followed by this call to keep the two in agreement.
  KdtCarWheelSetSteeringLock(Wheel, (SteerFlags & bSteeringFixed) != 0);
  KdtCarWheelSetSuspension(Wheel, SpringUpperLimit, SpringLowerLimit, 0.f, SpringGain, SpringDampGain,
                           SpringRestPoint);
}

// Sends drive and steering to the joint and reads the suspension back. A brake is a motor with
// target speed 0 and the brake force as its limit. A negative WheelMotorForce turns the speed
// round: -5 with a speed of 65536 asks for about -6.283 radians per second at a force of 5. Forces
// within 0.01 of zero count as none and leave a motor without force.
void AKCarWheelJoint::preKineticStep(FLOAT DeltaTime) {
  FKdtCarWheel* Wheel = KdtConstraintDCastCarWheel(JointHandle);
  if (!Wheel)
    return;
  FKdtBody* Chassis = KdtConstraintGetBody(JointHandle, 0);
  FKdtBody* Tyre = KdtConstraintGetBody(JointHandle, 1);
  if (!Chassis || !Tyre)
    return;
  MeVector3 HingeAxis;
  KdtCarWheelGetHingeAxis(Wheel, HingeAxis);
  const int bChassisAwake = KdtBodyIsEnabled(Chassis), bTyreAwake = KdtBodyIsEnabled(Tyre);
  // A vehicle at rest stays asleep: when both bodies sleep, nothing is sent and SpringOffset keeps
  // its last value. If one is awake the other is woken, so that both take part in the step.
  if (!bChassisAwake && !bTyreAwake)
    return;
  if (!bChassisAwake)
    KdtBodyEnable(Chassis);
  if (!bTyreAwake)
    KdtBodyEnable(Tyre);
  // Drive: the brake wins over the motor.
  if (WheelBrakeForce > 0.01f)
    KdtCarWheelSetHingeLimitedForceMotor(Wheel, 0.f, WheelBrakeForce);
  else if (WheelMotorForce > 0.01f)
    KdtCarWheelSetHingeLimitedForceMotor(Wheel, WheelMotorSpeed * RotToRad, WheelMotorForce);
  else if (WheelMotorForce < -0.01f)
    KdtCarWheelSetHingeLimitedForceMotor(Wheel, -WheelMotorSpeed * RotToRad, -WheelMotorForce);
  else
    KdtCarWheelSetHingeLimitedForceMotor(Wheel, 0.f, 0.f);
  if (!(SteerFlags & bSteeringFixed)) {
    // Target, deadband and rate are converted because the kit reports the steering angle in
    // radians. SteerForce limits how hard the motor may push to reach the speed.
    const FLOAT Speed = KCarWheelSteeringSpeed(TargetSteer * RotToRad, KdtCarWheelGetSteeringAngle(Wheel),
                                               SteerDeadband * RotToRad, SteerRate * RotToRad);
    KdtCarWheelSetSteeringLimitedForceMotor(Wheel, Speed, SteerForce);
  }
  MeVector3 SpinAxis;
  // The hinge axis comes in world terms and is turned into the tyre's own frame before it is set
  // as the fast spin axis.
  KdtConvertVector(nullptr, HingeAxis, Tyre, SpinAxis);
  KdtBodySetFastSpinAxis(Tyre, SpinAxis[0], SpinAxis[1], SpinAxis[2]);
  // The suspension's offset: the wheel along the steering axis (kept in the
  // chassis frame) from the joint position.
  MeVector3 AxisRel, Axis, Joint, Centre;
  KdtCarWheelGetSteeringAxis(Wheel, AxisRel);
  KdtConvertVector(Chassis, AxisRel, nullptr, Axis);
  KdtConstraintGetPosition(JointHandle, Joint);
  KdtBodyGetPosition(Tyre, Centre);
  // The dot product keeps only the travel along the steering axis and drops sideways displacement.
  // A wheel centre 0.1 kit units along the axis gives 5 engine units, and one on the opposite side
  // of the joint a negative value.
  SpringOffset = 50.f * ((Centre[0] - Joint[0]) * Axis[0] + (Centre[1] - Joint[1]) * Axis[1] +
                         (Centre[2] - Joint[2]) * Axis[2]);
}
