// An actor's rigid body as native code and script drive it: waking, the
// body's state, forces and impulses, the block flag, and the script natives
// over the body and its parameters.
#include "Engine/Physics/KineticScriptStructs.h"

#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Actors/Info.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Game/Level.h"
#include "Engine/Physics/KMeshProps.h"
#include "Engine/Physics/KineticClasses.h"
#include "Engine/Physics/KineticGlue.h"
#include "Engine/World/StaticMesh.h"

SCRIPT_STRUCT_HOME(_FKRBVec, AActor)
SCRIPT_STRUCT_HOME(_FKRigidBodyState, AActor)
SCRIPT_STRUCT_HOME(_FKSimParams, AActor)

namespace {

// Null when the actor has no model or its model has no body, so callers test the result before
// they use it.
FKdtBody* BodyOf(const AActor* Actor) {
  FMcdModel* Model = (FMcdModel*)Actor->getKModel();
  return Model ? McdModelGetBody(Model) : nullptr;
}

// The physics switch is off (KSTOP): impulses are dropped.
bool PhysicsSwitchedOff() { return KGData && !KGData->bTickEnabled; }

// The body of a live ragdoll's bone; none while no ragdoll is live.
FKdtBody* RagdollBoneBody(AActor* Actor, INT Bone) {
  FMcdModel* Model;
  FKineticRagdollBones* Ragdoll;
  // The range test also turns away the -1 that stands for no bone, so callers can pass on a failed
  // match or a used-up hit bone unchecked.
  if (!GetModels(Actor, Model, Ragdoll) || !Ragdoll || Bone < 0 || Bone >= Ragdoll->BoneModels.Num())
    return nullptr;
  // A bone within range may still have no model of its own.
  return Ragdoll->BoneModels(Bone) ? McdModelGetBody(Ragdoll->BoneModels(Bone)) : nullptr;
}

}  // namespace

// An actor without a body of its own counts as asleep. Ragdoll bones are not consulted here,
// although KWake does reach them.
UBOOL AActor::KIsAwake() {
  FKdtBody* Body = BodyOf(this);
  return Body && KdtBodyIsEnabled(Body);
}

// Enables the actor's own body if there is one. Otherwise, in ragdoll mode, it enables the body of
// bone 0 and no other bone.
void AActor::KWake() {
  if (FKdtBody* Body = BodyOf(this)) {
    KdtBodyEnable(Body);
    return;
  }
  if (PhysicsMode == PHYS_KineticRagDoll)
    if (FKdtBody* Root = RagdollBoneBody(this, 0))
      KdtBodyEnable(Root);
}

// Fills every member of State in both cases, so callers may pass an uninitialised one. Without a
// body the state is at the origin, unrotated and at rest.
void AActor::KGetRigidBodyState(_FKRigidBodyState* State) {
  FKdtBody* Body = BodyOf(this);
  if (!Body) {
    *State = _FKRigidBodyState{{0, 0, 0}, FQuat(0, 0, 0, 1), {0, 0, 0}, {0, 0, 0}};
    return;
  }
  MeVector3 P = {0, 0, 0}, V = {0, 0, 0}, W = {0, 0, 0};
  // The kit keeps the quaternion's scalar part first and FQuat keeps it last, so no rotation is
  // {1,0,0,0} here and (0,0,0,1) above. The conversion below moves Q[0] to the end for that
  // reason.
  MeVector4 Q = {1, 0, 0, 0};
  KdtBodyGetPosition(Body, P);
  KdtBodyGetQuaternion(Body, Q);
  KdtBodyGetLinearVelocity(Body, V);
  KdtBodyGetAngularVelocity(Body, W);
  // Kit lengths are multiplied by 50 to reach engine units, so a kit position of 2 reads as 100.
  // Linear velocity scales the same way, while angular velocity has no length in it and is copied
  // as it is.
  State->Position = _FKRBVec{P[0] * 50.f, P[1] * 50.f, P[2] * 50.f};
  State->Quaternion = FQuat(Q[1], Q[2], Q[3], Q[0]);
  State->LinVel = _FKRBVec{V[0] * 50.f, V[1] * 50.f, V[2] * 50.f};
  State->AngVel = _FKRBVec{W[0], W[1], W[2]};
}

// Force and torque go to the kit unscaled, unlike the impulse in KAddImpulse. Nothing here enables
// the body, so a caller that needs it awake calls KWake as well. Bodies of ragdoll bones are not
// reached.
void AActor::KAddForces(FVector Force, FVector Torque) {
  if (FKdtBody* Body = BodyOf(this)) {
    KdtBodyAddForce(Body, Force.X, Force.Y, Force.Z);
    KdtBodyAddTorque(Body, Torque.X, Torque.Y, Torque.Z);
  }
}

// Picks a body first: the actor's own in PHYS_Kinetic, or one bone's in PHYS_KineticRagDoll. It
// then applies the scaled impulse and wakes that body. In other physics modes no body is chosen
// and the call does nothing.
void AActor::KAddImpulse(FVector Impulse, FVector Position, FName BoneName) {
  if (PhysicsSwitchedOff())
    return;
  FKdtBody* Body = nullptr;
  UBOOL bRagdoll = 0;
  if (PhysicsMode == PHYS_Kinetic)
    Body = BodyOf(this);
  USkeletalMeshInstance* Instance = !Body && PhysicsMode == PHYS_KineticRagDoll ? KSkeletalInstance(this) : nullptr;
  if (Instance) {
    // The bone named, matched on the skeleton, else the last line check's
    // hit bone; either way the hit bone is used up.
    const INT Bone = BoneName != NAME_None ? Instance->MatchRefBone(BoneName) : Instance->KRagdoll.LastHitBone;
    // A name that matches no bone, or a hit bone already used up, gives no body here, and the
    // impulse is dropped further down.
    Body = RagdollBoneBody(this, Bone);
    // Cleared even when no body was found, so a later call without a bone name can't push a bone
    // from an old line check.
    Instance->KRagdoll.LastHitBone = -1;
    bRagdoll = 1;
  }
  if (!Body)
    return;
  // Scales the impulse to the kit's units: 5000 along X becomes 1.
  const FVector I = Impulse * 0.0002f;
  // A zero Position means that no point was given, so the impulse is applied without one and adds
  // no spin from an offset. Ragdoll bones take this path whatever Position says. Otherwise the
  // point is scaled by 0.02, the inverse of the 50 in KGetRigidBodyState, so 100 engine units
  // become 2.
  if (bRagdoll || Position.IsZero())
    KdtBodyAddImpulse(Body, I.X, I.Y, I.Z);
  else
    KdtBodyAddImpulseAtPosition(Body, I.X, I.Y, I.Z, Position.X * 0.02f, Position.Y * 0.02f, Position.Z * 0.02f);
  // A sleeping body has to be enabled as well, or it would not move from the impulse.
  KdtBodyEnable(Body);
}

// Works on the actor's own body in PHYS_Kinetic only, so ragdolls are left out. The value is
// handed over unscaled, unlike the linear impulse.
void AActor::KAddAngularImpulse(FVector AngImpulse) {
  if (PhysicsSwitchedOff() || PhysicsMode != PHYS_Kinetic)
    return;
  if (FKdtBody* Body = BodyOf(this)) {
    KdtBodyAddAngularImpulse(Body, AngImpulse.X, AngImpulse.Y, AngImpulse.Z);
    KdtBodyEnable(Body);
  }
}

void AActor::KSetBlockKinetic(UBOOL bBlock) {
  // Both sides of the comparison are reduced to 0 or 1, so a bBlock of 4 still equals a flag that
  // is set. A call that changes nothing returns before it touches the collision, and constraint
  // actors never get past this test.
  const UBOOL bCurrent = (ActorFlags3 & bRigidBodyContacts) != 0;
  if ((bBlock != 0) == bCurrent || IsA(AKConstraint::StaticClass()))
    return;
  KSetActorCollision(this, bBlock != 0);
  if (bBlock)
    ActorFlags3 |= bRigidBodyContacts;
  else
    ActorFlags3 &= ~bRigidBodyContacts;
  // The second flag is worked out again from the actor after the contact flag has its new value.
  // It is not a copy of bBlock, so the two flags can differ.
  if (KShouldStopKinetic(this))
    ActorFlags3 |= bBlocksRigidBodies;
  else
    ActorFlags3 &= ~bBlocksRigidBodies;
}

// ---- Natives ----------------------------------------------------------------------

namespace {

// Each helper gives null when the actor has no parameter object or one of another class. The
// natives below rely on that: a setter then does nothing. Which helper a native uses decides the
// kinds of parameter object it accepts.
UKineticParams* ParamsOf(AActor* Actor) { return Cast<UKineticParams>(Actor->RigidBodyParams); }
UKineticParamsRBFull* FullParamsOf(AActor* Actor) { return Cast<UKineticParamsRBFull>(Actor->RigidBodyParams); }
UKineticParamsCollision* AnyParamsOf(AActor* Actor) {
  return Cast<UKineticParamsCollision>(Actor->RigidBodyParams);
}
UKMeshProps* StaticMeshPropsOf(AActor* Actor) {
  // The mesh is tested first because its PhysicsProps are read through it; an actor without a
  // static mesh has no fallback values.
  return Actor->StaticMesh ? Cast<UKMeshProps>(Actor->StaticMesh->PhysicsProps) : nullptr;
}

// Both actors' models for the pair natives; false unless both exist and differ.
bool PairModels(AActor* Actor, AActor* Other, FMcdModel*& M1, FMcdModel*& M2) {
  // XLevel is tested here because both pair natives go on to use it. On this early return M1 and
  // M2 are not written, so callers may read them only after a true result.
  if (!Other || !Actor->XLevel)
    return false;
  M1 = (FMcdModel*)Actor->getKModel();
  M2 = (FMcdModel*)Other->getKModel();
  return M1 && M2 && M1 != M2;
}

}  // namespace

// A native without parameters that runs the member of its name, or nothing.
#define K_NATIVE_FORWARD(Name)                               \
  SCRIPT_NATIVE_FUNCTION_NO_PARMS(AActor, Name, -1, 0)       \
  void AActor::exec##Name(FFrame& Stack, RESULT_DECL) {      \
    P_FINISH;                                                \
    Name();                                                  \
  }                                                          \
  IMPLEMENT_FUNCTION(AActor, -1, exec##Name)
// A native of a bool result.
#define K_BOOL_GETTER_TABLE(Name)                   \
  struct AActor_exec##Name##_Parms {                \
    DWORD ReturnValue;                              \
  };                                                \
  BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, Name, -1, 0) \
  SCRIPT_BOOL_RETURN(ReturnValue)                   \
  END_SCRIPT_NATIVE_FUNCTION(AActor, Name, -1)

// Each native with parameters or a result has a record like this one. Its members, the rows of the
// table below it and the P_GET reads in the exec function keep one order, so a parameter added to
// one has to be added to the others at the same place.
struct AActor_execKGetSimParams_Parms {
  _FKSimParams SimParams;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, KGetSimParams, -1, 0)
  SCRIPT_OUT_PARM(SimParams, 0)
END_SCRIPT_NATIVE_FUNCTION(AActor, KGetSimParams, -1)
void AActor::execKGetSimParams(FFrame& Stack, RESULT_DECL) {
  // An out parameter is read as a reference, so SimParams points at the script's own variable.
  // Without KGData that variable keeps the value it had.
  P_GET_STRUCT_REF(_FKSimParams, SimParams);
  P_FINISH;
  // The values are given by position, so their order has to follow the members of _FKSimParams.
  // The setter below assigns by name and shows which member belongs to which setting.
  if (KGData)
    *SimParams = _FKSimParams{KGData->GammaRate,        KGData->WorldEpsilon,    KGData->PenetrationAllowance,
                              KGData->PenetrationScale, KGData->ContactSoftness, KGData->MaxPenetrationDepth,
                              KGData->MaxStepTime};
}
// Registers the exec function so the script function can be bound to it. Each native in this part
// of the code has its own line of this kind.
IMPLEMENT_FUNCTION(AActor, -1, execKGetSimParams)

struct AActor_execKSetSimParams_Parms {
  _FKSimParams SimParams;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, KSetSimParams, -1, 0)
  SCRIPT_PARM(SimParams, 0)
END_SCRIPT_NATIVE_FUNCTION(AActor, KSetSimParams, -1)
void AActor::execKSetSimParams(FFrame& Stack, RESULT_DECL) {
  // Read by value, so the settings take a copy and later changes to the script's variable don't
  // reach them.
  P_GET_STRUCT(_FKSimParams, SimParams);
  P_FINISH;
  if (!KGData)
    return;
  // The settings live in the global KGData rather than on the actor, so a call on one actor
  // changes them for every user of KGData.
  KGData->GammaRate = SimParams.GammaRate;
  KGData->WorldEpsilon = SimParams.WorldEpsilon;
  KGData->PenetrationAllowance = SimParams.PenetrationAllowance;
  KGData->PenetrationScale = SimParams.PenetrationScale;
  KGData->ContactSoftness = SimParams.ContactSoftness;
  KGData->MaxPenetrationDepth = SimParams.MaxPenetrationDepth;
  KGData->MaxStepTime = SimParams.MaxStepTime;
}
IMPLEMENT_FUNCTION(AActor, -1, execKSetSimParams)

struct AActor_execKGetRBQuaternion_Parms {
  FQuat ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, KGetRBQuaternion, -1, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, KGetRBQuaternion, -1)
void AActor::execKGetRBQuaternion(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  // Needs no initial value because KGetRigidBodyState writes the whole state. An actor without a
  // body therefore returns the identity rotation.
  _FKRigidBodyState State;
  KGetRigidBodyState(&State);
  *(FQuat*)Result = State.Quaternion;
}
IMPLEMENT_FUNCTION(AActor, -1, execKGetRBQuaternion)

struct AActor_execKGetRigidBodyState_Parms {
  _FKRigidBodyState RBState;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, KGetRigidBodyState, -1, 0)
  SCRIPT_OUT_PARM(RBState, 0)
END_SCRIPT_NATIVE_FUNCTION(AActor, KGetRigidBodyState, -1)
void AActor::execKGetRigidBodyState(FFrame& Stack, RESULT_DECL) {
  // The member writes straight into the script's variable, which is overwritten with the rest
  // state when the actor has no body.
  P_GET_STRUCT_REF(_FKRigidBodyState, RBState);
  P_FINISH;
  KGetRigidBodyState(RBState);
}
IMPLEMENT_FUNCTION(AActor, -1, execKGetRigidBodyState)

struct AActor_execKDrawRigidBodyState_Parms {
  _FKRigidBodyState RBState;
  DWORD AltColour;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, KDrawRigidBodyState, -1, 0)
  SCRIPT_PARM(RBState, 0)
  SCRIPT_BOOL_PARM(AltColour, 0)
END_SCRIPT_NATIVE_FUNCTION(AActor, KDrawRigidBodyState, -1)
void AActor::execKDrawRigidBodyState(FFrame& Stack, RESULT_DECL) {
  P_GET_STRUCT(_FKRigidBodyState, RBState);
  P_GET_UBOOL(AltColour);
  P_FINISH;
}
IMPLEMENT_FUNCTION(AActor, -1, execKDrawRigidBodyState)

struct AActor_execKRBVecToVector_Parms {
  _FKRBVec RBVec;
  FVector ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, KRBVecToVector, -1, 0)
  SCRIPT_PARM(RBVec, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, KRBVecToVector, -1)
void AActor::execKRBVecToVector(FFrame& Stack, RESULT_DECL) {
  // The conversion works on the argument alone; nothing of the actor is read.
  P_GET_STRUCT(_FKRBVec, RBVec);
  P_FINISH;
  *(FVector*)Result = KRBVecToVector(RBVec);
}
IMPLEMENT_FUNCTION(AActor, -1, execKRBVecToVector)

struct AActor_execKRBVecFromVector_Parms {
  FVector V;
  _FKRBVec ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, KRBVecFromVector, -1, 0)
  SCRIPT_PARM(V, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, KRBVecFromVector, -1)
void AActor::execKRBVecFromVector(FFrame& Stack, RESULT_DECL) {
  // The components are copied without the factor of 50 that KGetRigidBodyState applies, so a
  // vector of 100 stays 100.
  P_GET_STRUCT(FVector, V);
  P_FINISH;
  *(_FKRBVec*)Result = _FKRBVec{V.X, V.Y, V.Z};
}
IMPLEMENT_FUNCTION(AActor, -1, execKRBVecFromVector)

// Natives of one float argument, and of a float result.
#define K_FLOAT_SETTER_TABLE(Name, Arg)           \
  struct AActor_exec##Name##_Parms {              \
    FLOAT Arg;                                    \
  };                                              \
  BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, Name, -1, 0) \
  SCRIPT_PARM(Arg, 0)                             \
  END_SCRIPT_NATIVE_FUNCTION(AActor, Name, -1)
#define K_FLOAT_GETTER_TABLE(Name)                \
  struct AActor_exec##Name##_Parms {              \
    FLOAT ReturnValue;                            \
  };                                              \
  BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, Name, -1, 0) \
  SCRIPT_RETURN(ReturnValue)                      \
  END_SCRIPT_NATIVE_FUNCTION(AActor, Name, -1)

K_FLOAT_SETTER_TABLE(KSetMass, Mass)
void AActor::execKSetMass(FFrame& Stack, RESULT_DECL) {
  P_GET_FLOAT(Mass);
  P_FINISH;
  // The mass is stored in the parameter object and not written to the body here. PostEditChange
  // then lets the object act on the new value, so it must come after the assignment.
  if (UKineticParams* Params = ParamsOf(this)) {
    Params->KMass = Mass;
    Params->PostEditChange();
  }
}
IMPLEMENT_FUNCTION(AActor, -1, execKSetMass)

K_FLOAT_GETTER_TABLE(KGetMass)
void AActor::execKGetMass(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  // Reads the parameter object and not the body, so script gets the stored setting back.
  if (UKineticParams* Params = ParamsOf(this))
    *(FLOAT*)Result = Params->KMass;
}
IMPLEMENT_FUNCTION(AActor, -1, execKGetMass)

struct AActor_execKSetInertiaTensor_Parms {
  FVector It1;
  FVector It2;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, KSetInertiaTensor, -1, 0)
  SCRIPT_PARM(It1, 0)
  SCRIPT_PARM(It2, 0)
END_SCRIPT_NATIVE_FUNCTION(AActor, KSetInertiaTensor, -1)
void AActor::execKSetInertiaTensor(FFrame& Stack, RESULT_DECL) {
  P_GET_STRUCT(FVector, It1);
  P_GET_STRUCT(FVector, It2);
  P_FINISH;
  // Only the full parameter class has a tensor of its own, so with plain UKineticParams the call
  // does nothing.
  if (UKineticParamsRBFull* Params = FullParamsOf(this)) {
    // It1 fills elements 0 to 2 and It2 elements 3 to 5: (1,2,3) and (4,5,6) are stored as 1 2 3 4
    // 5 6. PostEditChange runs once, after the loop, so it sees the complete tensor.
    const FLOAT Tensor[6] = {It1.X, It1.Y, It1.Z, It2.X, It2.Y, It2.Z};
    for (INT i = 0; i < 6; i++)
      Params->KInertiaTensor[i] = Tensor[i];
    Params->PostEditChange();
  }
}
IMPLEMENT_FUNCTION(AActor, -1, execKSetInertiaTensor)

struct AActor_execKGetInertiaTensor_Parms {
  FVector It1;
  FVector It2;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, KGetInertiaTensor, -1, 0)
  SCRIPT_OUT_PARM(It1, 0)
  SCRIPT_OUT_PARM(It2, 0)
END_SCRIPT_NATIVE_FUNCTION(AActor, KGetInertiaTensor, -1)
// The first vector receives yy, yz, zz and the second xx, xy, xz: the
// reverse of the setter, as script has always seen it.
void AActor::execKGetInertiaTensor(FFrame& Stack, RESULT_DECL) {
  P_GET_STRUCT_REF(FVector, It1);
  P_GET_STRUCT_REF(FVector, It2);
  P_FINISH;
  // The actor's full parameters win over the tensor of its static mesh. With neither, both vectors
  // keep what script had in them. After setting (1,2,3) and (4,5,6), It1 comes back as (4,5,6) and
  // It2 as (1,2,3), so script that hands the values back to the setter has to swap them.
  const FLOAT* Tensor = nullptr;
  if (UKineticParamsRBFull* Params = FullParamsOf(this))
    Tensor = Params->KInertiaTensor;
  else if (UKMeshProps* Props = StaticMeshPropsOf(this))
    Tensor = Props->MeshInertiaTensor;
  if (!Tensor)
    return;
  *It1 = FVector(Tensor[3], Tensor[4], Tensor[5]);
  *It2 = FVector(Tensor[0], Tensor[1], Tensor[2]);
}
IMPLEMENT_FUNCTION(AActor, -1, execKGetInertiaTensor)

struct AActor_execKSetCOMOffset_Parms {
  FVector Offset;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, KSetCOMOffset, -1, 0)
  SCRIPT_PARM(Offset, 0)
END_SCRIPT_NATIVE_FUNCTION(AActor, KSetCOMOffset, -1)
void AActor::execKSetCOMOffset(FFrame& Stack, RESULT_DECL) {
  P_GET_STRUCT(FVector, Offset);
  P_FINISH;
  // As with the tensor, only full parameters can hold an offset. The static mesh's own offset is
  // never written from here, so a mesh shared by several actors stays as it is.
  if (UKineticParamsRBFull* Params = FullParamsOf(this)) {
    Params->KCOMOffset = Offset;
    Params->PostEditChange();
  }
}
IMPLEMENT_FUNCTION(AActor, -1, execKSetCOMOffset)

struct AActor_execKGetCOMOffset_Parms {
  FVector Offset;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, KGetCOMOffset, -1, 0)
  SCRIPT_OUT_PARM(Offset, 0)
END_SCRIPT_NATIVE_FUNCTION(AActor, KGetCOMOffset, -1)
void AActor::execKGetCOMOffset(FFrame& Stack, RESULT_DECL) {
  P_GET_STRUCT_REF(FVector, Offset);
  P_FINISH;
  // Uses the same order of sources as KGetInertiaTensor: full parameters first, then the static
  // mesh. With neither, Offset is left unchanged.
  if (UKineticParamsRBFull* Params = FullParamsOf(this))
    *Offset = Params->KCOMOffset;
  else if (UKMeshProps* Props = StaticMeshPropsOf(this))
    *Offset = Props->MeshCOMOffset;
}
IMPLEMENT_FUNCTION(AActor, -1, execKGetCOMOffset)

struct AActor_execKGetCOMPosition_Parms {
  FVector Pos;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, KGetCOMPosition, -1, 0)
  SCRIPT_OUT_PARM(Pos, 0)
END_SCRIPT_NATIVE_FUNCTION(AActor, KGetCOMPosition, -1)
void AActor::execKGetCOMPosition(FFrame& Stack, RESULT_DECL) {
  P_GET_STRUCT_REF(FVector, Pos);
  P_FINISH;
  // Asks the live body, unlike KGetCOMOffset, which reads stored settings. The kit answers in its
  // own units, so the result goes through KME2UPosition before script sees it. Without a body, Pos
  // is left unchanged.
  if (FKdtBody* Body = BodyOf(this)) {
    MeVector3 C = {0, 0, 0};
    KdtBodyGetCenterOfMassPosition(Body, C);
    KME2UPosition(Pos, C);
  }
}
IMPLEMENT_FUNCTION(AActor, -1, execKGetCOMPosition)

struct AActor_execKSetDampingProps_Parms {
  FLOAT LinDamp;
  FLOAT AngDamp;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, KSetDampingProps, -1, 0)
  SCRIPT_PARM(LinDamp, 0)
  SCRIPT_PARM(AngDamp, 0)
END_SCRIPT_NATIVE_FUNCTION(AActor, KSetDampingProps, -1)
void AActor::execKSetDampingProps(FFrame& Stack, RESULT_DECL) {
  P_GET_FLOAT(LinDamp);
  P_GET_FLOAT(AngDamp);
  P_FINISH;
  // Both values are stored before the single PostEditChange, so the object never acts on a new
  // linear damping paired with an old angular one.
  if (UKineticParams* Params = ParamsOf(this)) {
    Params->KLinearDamping = LinDamp;
    Params->KAngularDamping = AngDamp;
    Params->PostEditChange();
  }
}
IMPLEMENT_FUNCTION(AActor, -1, execKSetDampingProps)

struct AActor_execKGetDampingProps_Parms {
  FLOAT LinDamp;
  FLOAT AngDamp;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, KGetDampingProps, -1, 0)
  SCRIPT_OUT_PARM(LinDamp, 0)
  SCRIPT_OUT_PARM(AngDamp, 0)
END_SCRIPT_NATIVE_FUNCTION(AActor, KGetDampingProps, -1)
void AActor::execKGetDampingProps(FFrame& Stack, RESULT_DECL) {
  P_GET_FLOAT_REF(LinDamp);
  P_GET_FLOAT_REF(AngDamp);
  P_FINISH;
  // Gives the stored settings, not the body's current damping. Without UKineticParams, both
  // variables keep their values.
  if (UKineticParams* Params = ParamsOf(this)) {
    *LinDamp = Params->KLinearDamping;
    *AngDamp = Params->KAngularDamping;
  }
}
IMPLEMENT_FUNCTION(AActor, -1, execKGetDampingProps)

// A member of any parameter object (Any) or of UKineticParams only, set
// without a push and read back.
#define K_PARAM_ACCESSORS(Member, Arg, SetName, GetName, ParamsOfKind)         \
  K_FLOAT_SETTER_TABLE(SetName, Arg)                                         \
  void AActor::exec##SetName(FFrame& Stack, RESULT_DECL) {                   \
    P_GET_FLOAT(Arg);                                                        \
    P_FINISH;                                                                \
    if (auto* Params = ParamsOfKind(this))                                   \
      Params->Member = Arg;                                                  \
  }                                                                          \
  IMPLEMENT_FUNCTION(AActor, -1, exec##SetName)                              \
  K_FLOAT_GETTER_TABLE(GetName)                                              \
  void AActor::exec##GetName(FFrame& Stack, RESULT_DECL) {                   \
    P_FINISH;                                                                \
    if (auto* Params = ParamsOfKind(this))                                   \
      *(FLOAT*)Result = Params->Member;                                      \
  }                                                                          \
  IMPLEMENT_FUNCTION(AActor, -1, exec##GetName)

K_PARAM_ACCESSORS(KRestitution, Rest, KSetRestitution, KGetRestitution, AnyParamsOf)
K_PARAM_ACCESSORS(KFriction, Friction, KSetFriction, KGetFriction, AnyParamsOf)
K_PARAM_ACCESSORS(KImpactThreshold, Thresh, KSetImpactThreshold, KGetImpactThreshold, AnyParamsOf)
K_PARAM_ACCESSORS(KActorGravScale, ActorGravScale, KSetActorGravScale, KGetActorGravScale, ParamsOf)

struct AActor_execKSetBlockKinetic_Parms {
  DWORD bNewBlockKinetic;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, KSetBlockKinetic, -1, 0)
  SCRIPT_BOOL_PARM(bNewBlockKinetic, 0)
END_SCRIPT_NATIVE_FUNCTION(AActor, KSetBlockKinetic, -1)
void AActor::execKSetBlockKinetic(FFrame& Stack, RESULT_DECL) {
  P_GET_UBOOL(bNewBlockKinetic);
  P_FINISH;
  // The member does the checks, so script may repeat a call with the same value at no cost beyond
  // the comparison.
  KSetBlockKinetic(bNewBlockKinetic);
}
IMPLEMENT_FUNCTION(AActor, -1, execKSetBlockKinetic)

K_NATIVE_FORWARD(KWake)

K_BOOL_GETTER_TABLE(KIsAwake)
void AActor::execKIsAwake(FFrame& Stack, RESULT_DECL) {
  // Written out by hand because K_NATIVE_FORWARD drops the member's result, while this one has to
  // be stored as a DWORD for script.
  P_FINISH;
  *(DWORD*)Result = KIsAwake();
}
IMPLEMENT_FUNCTION(AActor, -1, execKIsAwake)

struct AActor_execKAddImpulse_Parms {
  FVector Impulse;
  FVector Position;
  FName BoneName;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, KAddImpulse, -1, 0)
  SCRIPT_PARM(Impulse, 0)
  SCRIPT_PARM(Position, 0)
  SCRIPT_PARM(BoneName, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AActor, KAddImpulse, -1)
void AActor::execKAddImpulse(FFrame& Stack, RESULT_DECL) {
  P_GET_STRUCT(FVector, Impulse);
  P_GET_STRUCT(FVector, Position);
  // A script call that leaves out BoneName gets NAME_None, which makes KAddImpulse fall back on
  // the last line check's hit bone for a ragdoll.
  P_GET_NAME_OPTX(BoneName, NAME_None);
  P_FINISH;
  KAddImpulse(Impulse, Position, BoneName);
}
IMPLEMENT_FUNCTION(AActor, -1, execKAddImpulse)

struct AActor_execKAddAngularImpulse_Parms {
  FVector AngImpulse;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, KAddAngularImpulse, -1, 0)
  SCRIPT_PARM(AngImpulse, 0)
END_SCRIPT_NATIVE_FUNCTION(AActor, KAddAngularImpulse, -1)
void AActor::execKAddAngularImpulse(FFrame& Stack, RESULT_DECL) {
  P_GET_STRUCT(FVector, AngImpulse);
  P_FINISH;
  // The physics switch and the physics mode are tested in the member, so native and script callers
  // are held to the same conditions.
  KAddAngularImpulse(AngImpulse);
}
IMPLEMENT_FUNCTION(AActor, -1, execKAddAngularImpulse)

struct AActor_execKSetStayUpright_Parms {
  DWORD stayUpright;
  DWORD allowRotate;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, KSetStayUpright, -1, 0)
  SCRIPT_BOOL_PARM(stayUpright, 0)
  SCRIPT_BOOL_PARM(allowRotate, 0)
END_SCRIPT_NATIVE_FUNCTION(AActor, KSetStayUpright, -1)
void AActor::execKSetStayUpright(FFrame& Stack, RESULT_DECL) {
  P_GET_UBOOL(StayUpright);
  P_GET_UBOOL(AllowRotate);
  P_FINISH;
  UKineticParams* Params = ParamsOf(this);
  if (!Params)
    return;
  // Flags and Values run in parallel: entry i of one belongs to entry i of the other, so they must
  // be kept in the same order.
  const DWORD Flags[2] = {UKineticParams::bKStayUpright, UKineticParams::bKAllowRotate};
  const DWORD Values[2] = {StayUpright, AllowRotate};
  // Each flag is set or cleared on its own, and the other bits of KineticFlags are kept. With
  // stayUpright true and allowRotate false, the first bit is set and the second cleared, even if
  // it was set before.
  for (INT i = 0; i < 2; i++)
    Params->KineticFlags = Values[i] ? (Params->KineticFlags | Flags[i]) : (Params->KineticFlags & ~Flags[i]);
  // Called once, after both flags have their final values.
  Params->PostEditChange();
}
IMPLEMENT_FUNCTION(AActor, -1, execKSetStayUpright)

struct AActor_execKSetStayUprightParams_Parms {
  FLOAT stiffness;
  FLOAT damping;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, KSetStayUprightParams, -1, 0)
  SCRIPT_PARM(stiffness, 0)
  SCRIPT_PARM(damping, 0)
END_SCRIPT_NATIVE_FUNCTION(AActor, KSetStayUprightParams, -1)
void AActor::execKSetStayUprightParams(FFrame& Stack, RESULT_DECL) {
  P_GET_FLOAT(Stiffness);
  P_GET_FLOAT(Damping);
  P_FINISH;
  // Stores only how strongly the actor is held upright. Whether it is held at all is decided by
  // the flag that KSetStayUpright sets, so the two natives can be called in either order.
  if (UKineticParams* Params = ParamsOf(this)) {
    Params->StayUprightStiffness = Stiffness;
    Params->StayUprightDamping = Damping;
    Params->PostEditChange();
  }
}
IMPLEMENT_FUNCTION(AActor, -1, execKSetStayUprightParams)

// The two collision-pair natives share one record.
struct AActor_execKDisableCollision_Parms {
  AActor* Other;
};
// The alias gives the enable native a record under its own name, following the naming pattern of
// the other records, so both tables can describe the same layout.
typedef AActor_execKDisableCollision_Parms AActor_execKEnableCollision_Parms;
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, KDisableCollision, -1, 0)
  SCRIPT_PARM(Other, 0)
END_SCRIPT_NATIVE_FUNCTION(AActor, KDisableCollision, -1)
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, KEnableCollision, -1, 0)
  SCRIPT_PARM(Other, 0)
END_SCRIPT_NATIVE_FUNCTION(AActor, KEnableCollision, -1)
void AActor::execKDisableCollision(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(AActor, Other);
  P_FINISH;
  // Left unset on purpose; PairModels fills them, and they are read only when it returns true. An
  // actor paired with itself is turned away there, because both models would be the same.
  FMcdModel *M1, *M2;
  if (PairModels(this, Other, M1, M2))
    KDisablePairCollision(M1, M2, XLevel);
}
IMPLEMENT_FUNCTION(AActor, -1, execKDisableCollision)

void AActor::execKEnableCollision(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(AActor, Other);
  P_FINISH;
  FMcdModel *M1, *M2;
  // The pair is found by the key of its two models, the same kind of key under which asset
  // instances record the pairs they keep apart. The entry is for these models, so it says nothing
  // about models the actors may get later.
  if (PairModels(this, Other, M1, M2))
    XLevel->DisabledCollisionPairs.Remove(KModelsToKey(M1, M2));
}
IMPLEMENT_FUNCTION(AActor, -1, execKEnableCollision)

// The ragdoll natives run the ragdoll operations on the actor's skeletal
// mesh instance (Engine/Physics/KineticRagdoll.cpp).
struct AActor_execKSetSkelVel_Parms {
  FVector Velocity;
  FVector AngVelocity;
  DWORD AddToCurrent;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, KSetSkelVel, -1, 0)
  SCRIPT_PARM(Velocity, 0)
  SCRIPT_PARM(AngVelocity, CPF_OptionalParm)
  SCRIPT_BOOL_PARM(AddToCurrent, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AActor, KSetSkelVel, -1)
void AActor::execKSetSkelVel(FFrame& Stack, RESULT_DECL) {
  P_GET_STRUCT(FVector, Velocity);
  // Left out by script, the angular velocity is zero.
  P_GET_STRUCT_OPTX(FVector, AngVelocity, FVector(0, 0, 0));
  P_GET_UBOOL_OPTX(AddToCurrent, 0);
  P_FINISH;
  // An actor without a skeletal mesh instance has nothing to set, so the call ends quietly.
  if (USkeletalMeshInstance* Instance = KSkeletalInstance(this))
    KSetSkelVel(Instance, Velocity, AngVelocity);
}
IMPLEMENT_FUNCTION(AActor, -1, execKSetSkelVel)

struct AActor_execKAddBoneLifter_Parms {
  FName BoneName;
  FInterpCurve LiftVel;
  FLOAT LateralFriction;
  FInterpCurve Softness;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, KAddBoneLifter, -1, 0)
  SCRIPT_PARM(BoneName, 0)
  SCRIPT_PARM(LiftVel, 0)
  SCRIPT_PARM(LateralFriction, 0)
  SCRIPT_PARM(Softness, 0)
END_SCRIPT_NATIVE_FUNCTION(AActor, KAddBoneLifter, -1)
void AActor::execKAddBoneLifter(FFrame& Stack, RESULT_DECL) {
  // The arguments must be read in the order of the record, with the friction between the two
  // curves. The bone goes on as a name here, while KRemoveLifterFromBone turns it into an index
  // itself.
  P_GET_NAME(BoneName);
  P_GET_STRUCT(FInterpCurve, LiftVel);
  P_GET_FLOAT(LateralFriction);
  P_GET_STRUCT(FInterpCurve, Softness);
  P_FINISH;
  KAddBoneLifter(this, BoneName, LiftVel, LateralFriction, Softness);
}
IMPLEMENT_FUNCTION(AActor, -1, execKAddBoneLifter)

struct AActor_execKRemoveLifterFromBone_Parms {
  FName BoneName;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, KRemoveLifterFromBone, -1, 0)
  SCRIPT_PARM(BoneName, 0)
END_SCRIPT_NATIVE_FUNCTION(AActor, KRemoveLifterFromBone, -1)
void AActor::execKRemoveLifterFromBone(FFrame& Stack, RESULT_DECL) {
  P_GET_NAME(BoneName);
  P_FINISH;
  if (USkeletalMeshInstance* Instance = KSkeletalInstance(this)) {
    const INT Bone = Instance->MatchRefBone(BoneName);
    // A name that matches no bone must stop here. Passed on, its negative index could be taken for
    // the -1 with which KRemoveAllBoneLifters asks for every bone, and a misspelt name would strip
    // the whole skeleton.
    if (Bone >= 0)
      KRemoveBoneLifters(this, Bone);
  }
}
IMPLEMENT_FUNCTION(AActor, -1, execKRemoveLifterFromBone)

SCRIPT_NATIVE_FUNCTION_NO_PARMS(AActor, KRemoveAllBoneLifters, -1, 0)
void AActor::execKRemoveAllBoneLifters(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  // In place of a bone index, -1 stands for all bones.
  KRemoveBoneLifters(this, -1);
}
IMPLEMENT_FUNCTION(AActor, -1, execKRemoveAllBoneLifters)

K_FLOAT_GETTER_TABLE(KGetSkelMass)
void AActor::execKGetSkelMass(FFrame& Stack, RESULT_DECL) {
  // The mass comes from the ragdoll operation on the skeletal mesh instance, not from the KMass
  // that KGetMass reads.
  P_FINISH;
  *(FLOAT*)Result = KGetSkelMass(KSkeletalInstance(this));
}
IMPLEMENT_FUNCTION(AActor, -1, execKGetSkelMass)

K_NATIVE_FORWARD(KFreezeRagdoll)

K_BOOL_GETTER_TABLE(KIsRagdollAvailable)
void AActor::execKIsRagdollAvailable(FFrame& Stack, RESULT_DECL) {
  // True while the level has fewer ragdolls than its limit: with MaxRagdolls at 4, three live ones
  // give true and four give false. An actor without a level or level info gets false. The test
  // reserves nothing, so the answer holds only until another ragdoll is added.
  P_FINISH;
  *(DWORD*)Result = XLevel && LevelInfo && XLevel->RagdollActors.Num() < LevelInfo->MaxRagdolls;
}
IMPLEMENT_FUNCTION(AActor, -1, execKIsRagdollAvailable)

K_NATIVE_FORWARD(KMakeRagdollAvailable)

struct AActor_execKScaleJointLimits_Parms {
  FLOAT Scale;
  FLOAT Stiffness;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, KScaleJointLimits, -1, 0)
  SCRIPT_PARM(Scale, 0)
  SCRIPT_PARM(Stiffness, 0)
END_SCRIPT_NATIVE_FUNCTION(AActor, KScaleJointLimits, -1)
void AActor::execKScaleJointLimits(FFrame& Stack, RESULT_DECL) {
  P_GET_FLOAT(Scale);
  P_GET_FLOAT(Stiffness);
  P_FINISH;
  // Scale and Stiffness are passed on unchanged, and the limits affected are those of this actor's
  // skeletal mesh instance.
  KScaleJointLimits(KSkeletalInstance(this), Scale, Stiffness);
}
IMPLEMENT_FUNCTION(AActor, -1, execKScaleJointLimits)
