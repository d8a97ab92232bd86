// Ray-cast wheels and repulsors: the wheel's ground contact, the repulsor
// update every actor with a rigid body runs before contacts are generated,
// the wheel steps shared by every ray-cast craft, and the simple vehicle.
#include "Engine/Physics/SVehicle.h"

#include <cmath>

#include "Core/Foundation/MathUtils.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/EngineNames.h"
#include "Engine/Actors/Mover.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Game/Level.h"
#include "Engine/Physics/KineticGlue.h"
#include "Platform/Physics/KineticKit.h"

namespace {

// Turns line checks against the ground into contacts for the physics kit and poses the wheels of a
// skeletal mesh to match. Before a step, repulsors and wheels look for ground and fill one contact
// each, or empty it when nothing is near. In the step's pre-call the script is asked for drive
// values, which are then applied along the directions the contact update left in the wheels.
// Posing comes later and reads the spring offset from that same update, so the order of the calls
// matters. The contact groups belong to the wheels and repulsors, which must release them.
FKdtBody* BodyOf(AActor* Actor) {
  FMcdModel* Model = (FMcdModel*)Actor->getKModel();
  return Model ? McdModelGetBody(Model) : nullptr;
}

// The contact group of Group (made on Body against the world on first use)
// holding exactly one contact, which it returns; null when the kit has none.
FKdtContact* OneContact(FKdtContactGroup*& Group, FKdtBody* Body) {
  // Group is passed by reference so that the new group is kept by its owner and used again on the
  // next hit.
  if (!Group) {
    Group = KdtContactGroupCreate(KdtBodyGetWorld(Body));
    if (!Group)
      return nullptr;
    FKdtConstraint* Constraint = KdtContactGroupGetConstraint(Group);
    // The null second body stands for the world.
    KdtConstraintSetBodies(Constraint, Body, nullptr);
    KdtConstraintEnable(Constraint);
  }
  // A contact found here still holds the values of an earlier update, so callers write its fields
  // afresh.
  FKdtContact* Contact = KdtContactGroupGetFirstContact(Group);
  return Contact ? Contact : KdtContactGroupCreateContact(Group);
}

void EnableGroup(FKdtContactGroup* Group) {
  FKdtConstraint* Constraint = KdtContactGroupGetConstraint(Group);
  // Needed because EmptyGroup disables the constraint of a group that OneContact then returns
  // without enabling it.
  if (!KdtConstraintIsEnabled(Constraint))
    KdtConstraintEnable(Constraint);
}

// Between hits a group stays allocated, disabled and empty.
void EmptyGroup(FKdtContactGroup* Group) {
  if (!Group)
    return;
  // Removing the first contact is enough, since OneContact never lets a group hold more than one.
  if (FKdtContact* Contact = KdtContactGroupGetFirstContact(Group))
    KdtContactGroupDestroyContact(Group, Contact);
  FKdtConstraint* Constraint = KdtContactGroupGetConstraint(Group);
  if (KdtConstraintIsEnabled(Constraint))
    KdtConstraintDisable(Constraint);
}

}  // namespace

void KDestroyOwnContactGroup(FKdtContactGroup*& Group) {
  // The pointer is cleared at the end, so a second call does nothing.
  if (!Group)
    return;
  FKdtConstraint* Constraint = KdtContactGroupGetConstraint(Group);
  if (KdtConstraintIsEnabled(Constraint))
    KdtConstraintDisable(Constraint);
  KdtContactGroupDestroy(Group);
  Group = nullptr;
}

// Repulsors.

void AKRepulsor::Destroy() {
  // Released while the repulsor is still whole, before the base class takes it down.
  KDestroyOwnContactGroup(RepelContact);
  AActor::Destroy();
}

void AActor::preContactUpdate() {
  UKineticParams* Params = Cast<UKineticParams>(RigidBodyParams);
  // Only an actor in PHYS_Kinetic with kinetic parameters and a body goes on; the others leave
  // their repulsors untouched.
  FKdtBody* Body = PhysicsMode == PHYS_Kinetic && Params ? BodyOf(this) : nullptr;
  if (!Body || !XLevel)
    return;
  for (INT i = 0; i < Params->RepulsorList.Num(); i++) {
    AKRepulsor* R = Params->RepulsorList(i);
    if (!R)
      continue;
    R->RepelFlags &= ~AKRepulsor::bRepelTouching;
    const FVector Start = R->Location;
    const FVector End = Start + R->RepelRange * R->RepelDir;
    // Starts as a miss at time 1. An inactive repulsor makes no check and so ends in the branch
    // that empties its group.
    FCheckResult Hit(1.f);
    if (R->RepelFlags & AKRepulsor::bRepelActive)
      XLevel->SingleLineCheck(Hit, this, End, Start, 0x40087);
    if (Hit.ResultFlags & 1)
      R->RepelHitColor = Hit.HitColor;
    // An actor that repulsors should not hit is turned into a miss, although the colour above has
    // already been taken from it.
    if (Hit.Actor && !KRepulsorsShouldHit(Hit.Actor))
      Hit.Time = 1.f;
    // A normal with Z above 0.7 is ground tilted by less than about 45 degrees; steeper surfaces
    // count as no ground.
    if (Hit.Time < 1.f && Hit.Normal.Z > 0.7f) {
      FKdtContact* Contact = OneContact(R->RepelContact, Body);
      if (!Contact)
        continue;
      // The contact sits at the far end of the ray and not at the hit, and its normal points back
      // along the ray.
      KU2MEPosition(Contact->Position, End);
      Contact->Normal[0] = -R->RepelDir.X;
      Contact->Normal[1] = -R->RepelDir.Y;
      Contact->Normal[2] = -R->RepelDir.Z;
      // The part of the ray beyond the hit, in kit units. With a range of 100, a hit at 0.6, scale
      // 1 and offset 0 this is 0.02 * 40 = 0.8, so nearer ground pushes harder.
      Contact->Penetration =
          0.02f * (R->RepelDepthScale * (1.f - Hit.Time) * R->RepelRange + R->RepelDepthOffset);
      Contact->WorldVelocity[0] = Contact->WorldVelocity[1] = Contact->WorldVelocity[2] = 0.f;
      KdtContactParamsReset(&Contact->Params);
      KdtContactParamsSetSoftness(&Contact->Params, Abs(R->RepelSoftness));
      KdtContactParamsSetType(&Contact->Params, 0);
      R->RepelFlags |= AKRepulsor::bRepelTouching;
      EnableGroup(R->RepelContact);
    } else {
      EmptyGroup(R->RepelContact);
    }
  }
}

// Wheels.

UBOOL USVehicleWheel::preContactUpdate(AActor* Vehicle) {
  if (!Vehicle)
    return 0;
  // Cleared ahead of every early return, so a wheel off the ground reports no load, slip or
  // rolling direction. SteeredAxle is not among them and keeps its last value.
  SpringOffset = 0.f;
  GroundFlags &= ~bTouchingGround;
  RollDirection = FVector(0, 0, 0);
  GroundLoad = 0.f;
  SpinSlipSpeed = 0.f;
  DriftAngle = 0.f;
  FKdtBody* Body = BodyOf(Vehicle);
  if (!Body || !Vehicle->XLevel)
    return 0;
  const FMatrix M = Vehicle->LocalToWorld();
  const FVector Down = -FVector(M.M[2][0], M.M[2][1], M.M[2][2]).SafeNormal();
  // RestCentre raised by RayStartOffset along the vehicle's up axis, as Down points the other way.
  const FVector Centre = M.TransformFVector(RestCentre) - RayStartOffset * Down;
  const FVector Start = Centre - TyreRadius * Down;
  const FVector ContactPoint = Centre + TyreRadius * Down;
  const FVector End = ContactPoint + TyreRadius * Down;
  FCheckResult Hit(1.f);
  Vehicle->XLevel->SingleLineCheck(Hit, Vehicle, End, Start, 0x87);
  // The ray runs from one radius above the centre to one below the bottom:
  // past two thirds of it the ground is below the wheel.
  if (Hit.Time > 0.6666f)
    Hit.Time = 1.f;
  if (Hit.Time >= 1.f) {
    EmptyGroup(GroundContact);
    return 0;
  }
  FVector Ground(0, 0, 0);
  // A mover carries the wheel along: its velocity goes into the contact in kit units, raised by a
  // tenth. A speed of 100 gives 2.2.
  if (Hit.Actor && Hit.Actor->IsA(AMover::StaticClass()))
    Ground = 1.1f * Hit.Actor->Velocity * 0.02f;
  FKdtContact* Contact = OneContact(GroundContact, Body);
  if (!Contact)
    return 0;
  const FVector N = -Down;
  KU2MEPosition(Contact->Position, ContactPoint);
  Contact->Normal[0] = N.X;
  Contact->Normal[1] = N.Y;
  Contact->Normal[2] = N.Z;
  Contact->WorldVelocity[0] = Ground.X;
  Contact->WorldVelocity[1] = Ground.Y;
  Contact->WorldVelocity[2] = Ground.Z;
  // How far the ground reaches above the wheel's bottom. With a radius of 30 and a hit at 0.5 this
  // is 3 * 0.1666 * 30, about 15.
  SpringOffset = 3.f * (0.6666f - Hit.Time) * TyreRadius;
  const FLOAT Depth = 0.02f * SpringOffset - SpringDepthOffset;
  // Past the spring's travel the contact turns stiff, as a bump stop. An offset of 15 with
  // SpringDepthOffset 0.1 gives a depth of 0.2; with a travel of 8 the limit is 0.16, so 0.001 is
  // used.
  const FLOAT Softness = Depth > 0.02f * SpringTravel ? 0.001f : SpringSoftness;
  Contact->Penetration = Depth * SpringDepthScale;
  // The axle: the body's second axis turned about its third by the steering.
  MeMatrix4 TM = {};
  KdtBodyGetTransform(Body, TM);
  MeVector4 Turn;
  MeVector3 Axle;
  MeQuaternionMake(Turn, TM[2], 3.14159265f * SteerDegrees / 180.f);
  MeQuaternionRotateVector3(Axle, Turn, TM[1]);
  SteeredAxle = FVector(Axle[0], Axle[1], Axle[2]);
  FVector Roll;
  // An axle almost in line with the normal has no usable cross product, so some direction in the
  // contact plane is taken instead.
  if (Abs(SteeredAxle | N) > 0.999f) {
    MeVector3 NV = {N.X, N.Y, N.Z}, P, Q;
    MeVector3PlaneSpace(NV, P, Q);
    Roll = FVector(P[0], P[1], P[2]);
  } else {
    // An axle along Y with the normal along Z gives rolling along X.
    Roll = (SteeredAxle ^ N).SafeNormal();
  }
  // The primary friction (ForwardGrip) acts along the rolling direction and
  // the secondary (SideGrip) across it, along the axle on the ground, as the
  // crafts' drive models set them (braking friction forward, grip sideways)
  // and as a tyre's contact has them. With the axle as the primary
  // direction the side grip held against the rolling, and a car with side
  // grip could not drive.
  KdtContactSetDirection(Contact, Roll.X, Roll.Y, Roll.Z);
  RollDirection = Roll;
  MeVector3 Force = {};
  // The solve for this update has not run yet, so the force comes from an earlier one. Only its
  // part along the normal counts, and a pull is cut to 0.
  KdtConstraintGetForce(KdtContactGroupGetConstraint(GroundContact), 0, Force);
  GroundLoad = Max(0.f, FVector(Force[0], Force[1], Force[2]) | N);
  FKdtContactParams& P = Contact->Params;
  // Reset first, so that nothing set for an earlier hit remains, and then every value the wheel
  // uses is written.
  KdtContactParamsReset(&P);
  KdtContactParamsSetType(&P, SideGrip < 0.01f ? 1 : 2);
  KdtContactParamsSetFrictionModel(&P, 0);
  P.Friction = ForwardGrip;
  P.Friction2 = SideGrip;
  KdtContactParamsSetPrimarySlip(&P, ForwardSlipFactor);
  KdtContactParamsSetSecondarySlip(&P, SideSlipFactor);
  KdtContactParamsSetSoftness(&P, Softness);
  KdtContactParamsSetRestitution(&P, TyreBounce);
  KdtContactParamsSetMaxAdhesiveForce(&P, TyreStick);
  // The body's velocity at the contact against the ground's.
  MeVector3 Lin = {}, Ang = {}, Com = {}, At = {};
  KdtBodyGetLinearVelocity(Body, Lin);
  KdtBodyGetAngularVelocity(Body, Ang);
  KdtBodyGetCenterOfMassPosition(Body, Com);
  KU2MEPosition(At, ContactPoint);
  const FVector Arm(At[0] - Com[0], At[1] - Com[1], At[2] - Com[2]);
  // Linear velocity plus the spin crossed with the arm from the centre of mass, relative to moving
  // ground and in kit units.
  const FVector V = FVector(Lin[0], Lin[1], Lin[2]) + (FVector(Ang[0], Ang[1], Ang[2]) ^ Arm) - Ground;
  const FVector T = V - (V | N) * N;
  // In world units, with SpinRate in radians per second. A radius of 30 at 10 gives 300; a forward
  // speed of 5 kit units is 250, so the slip is 50. Positive means the wheel turns faster than it
  // travels.
  SpinSlipSpeed = TyreRadius * SpinRate - 50.f * (Roll | V);
  // Below a sliding speed of 0.05 the direction is mostly noise and the angle stays 0. The clamp
  // at 0 makes rolling backwards read as 90 degrees.
  if (T.SizeSquared() >= 0.0025f)
    DriftAngle = acosf(Clamp(Roll | T.SafeNormal(), 0.f, 1.f)) * 57.29577951f;
  GroundFlags |= bTouchingGround;
  EnableGroup(GroundContact);
  return 1;
}

void USVehicleWheel::KTermSVehicleDynamics() { KDestroyOwnContactGroup(GroundContact); }

FMatrix RefMeshToWorld(USkeletalMesh* Mesh) {
  FMatrix M = FRotationMatrix(Mesh->MeshRotation);
  const FVector O = -Mesh->MeshOrigin;
  // Adds the negated mesh origin, turned by the rotation, to row 3, so that a point is moved by
  // the origin first and then rotated: the origin itself maps to zero.
  M.M[3][0] += O | FVector(M.M[0][0], M.M[1][0], M.M[2][0]);
  M.M[3][1] += O | FVector(M.M[0][1], M.M[1][1], M.M[2][1]);
  M.M[3][2] += O | FVector(M.M[0][2], M.M[1][2], M.M[2][2]);
  return M;
}

FRotator WheelAxisRotation(BYTE Axis, INT Angle) {
  // Axis 0 is roll, 1 is pitch and any other value yaw, as FRotator takes pitch, yaw and roll in
  // that order.
  if (Axis == 0)
    return FRotator(0, 0, Angle);
  if (Axis == 1)
    return FRotator(Angle, 0, 0);
  return FRotator(0, Angle, 0);
}

void SVehicleSetUpWheels(AActor* Vehicle, const TArray<USVehicleWheel*>& Wheels, UBOOL bDrawScaled) {
  USkeletalMesh* SkelMesh = Cast<USkeletalMesh>(Vehicle->Mesh);
  if (!SkelMesh)
    return;
  const FVector Scale =
      bDrawScaled ? Vehicle->DrawScale3D * Vehicle->DrawScale * SkelMesh->MeshScale : SkelMesh->MeshScale;
  TArray<FCoords> RefBases;
  MeshReferencePose(*SkelMesh, RefBases);
  const FMatrix R2W = RefMeshToWorld(SkelMesh);
  // Scale comes after rotation and origin, so it acts along the actor's axes and not the mesh's.
  auto MeshToActor = [&](const FVector& P) { return Scale * R2W.TransformFVector(P); };
  for (INT i = 0; i < Wheels.Num(); i++) {
    USVehicleWheel* W = Wheels(i);
    // A null wheel or a bone the mesh lacks is skipped and keeps the RestCentre it had.
    const INT Bone = W ? SkelMesh->MatchRefBone(W->WheelBone) : -1;
    if (Bone < 0)
      continue;
    const FCoords& C = RefBases(Bone);
    // The offset is given in the bone's own axes and is turned into the mesh's before it is added.
    W->RestCentre = MeshToActor(C.Origin + W->WheelBoneOffset.TransformVectorByTranspose(C));
    const INT Arm = W->ArmBone == NAME_None ? -1 : SkelMesh->MatchRefBone(W->ArmBone);
    if (Arm < 0)
      continue;
    const FCoords& S = RefBases(Arm);
    const FVector Pivot = MeshToActor(S.Origin);
    const FVector& Axis = W->ArmAxis == 0 ? S.XAxis : W->ArmAxis == 1 ? S.YAxis : S.ZAxis;
    // The signed level distance from the arm's pivot to the wheel, measured across the arm's axis.
    // A wheel 20 along X from the pivot with the axis along Y gives -20; the sign later decides
    // which way the arm turns.
    W->ArmLever = ((W->RestCentre - Pivot) ^ FVector(0, 0, 1)) | R2W.TransformNormal(Axis);
  }
}

void SVehicleApplyWheelForces(AActor* Vehicle, const TArray<USVehicleWheel*>& Wheels) {
  FKdtBody* Body = BodyOf(Vehicle);
  if (!Body || !Wheels.Num())
    return;
  const FMatrix ToWorld = Vehicle->LocalToWorld();
  for (INT i = 0; i < Wheels.Num(); i++) {
    USVehicleWheel* W = Wheels(i);
    if (!W)
      continue;
    FLOAT At[3];
    KU2MEPosition(At, ToWorld.TransformFVector(W->RestCentre));
    // RollDirection is zero off the ground, so the drive force vanishes there, while the torque
    // about the last steered axle still acts.
    const FVector Force = W->WheelDriveForce * W->RollDirection, Torque = W->AxleTorque * W->SteeredAxle;
    KdtBodyAddForceAtPosition(Body, Force.X, Force.Y, Force.Z, At[0], At[1], At[2]);
    KdtBodyAddTorque(Body, Torque.X, Torque.Y, Torque.Z);
  }
}

UBOOL SVehicleUpdateWheelContacts(AActor* Vehicle, const TArray<USVehicleWheel*>& Wheels) {
  UBOOL bOnGround = 0;
  for (INT i = 0; i < Wheels.Num(); i++) {
    USVehicleWheel* W = Wheels(i);
    if (!W)
      continue;
    // Called for every wheel, with no early way out once one touches, because each call also
    // renews that wheel's state.
    if (W->preContactUpdate(Vehicle))
      bOnGround = 1;
    // Turns the contact's offset into the one used for posing, also for wheels in the air. 15 with
    // SpringDepthOffset 0.1 and RayStartOffset 2 becomes 22. It relies on preContactUpdate having
    // just set SpringOffset anew; otherwise the sum would grow with each call.
    W->SpringOffset += 50.f * W->SpringDepthOffset + W->RayStartOffset;
  }
  return bOnGround;
}

void SVehiclePoseWheels(AActor* Vehicle, const TArray<USVehicleWheel*>& Wheels, FLOAT DeltaTime) {
  USkeletalMeshInstance* Inst = Cast<USkeletalMesh>(Vehicle->Mesh)
                                    ? Cast<USkeletalMeshInstance>(Vehicle->Mesh->MeshGetInstance(Vehicle))
                                    : nullptr;
  if (!Inst)
    return;
  // Without scale, so that the travel set on the bone below keeps its length.
  const FMatrix Unscaled = Vehicle->LocalToWorld().RemoveScaling();
  UBOOL bSpinning = 0;
  for (INT i = 0; i < Wheels.Num(); i++) {
    USVehicleWheel* W = Wheels(i);
    if (!W)
      continue;
    // Radians to rotation units: a SpinRate of 6.283 over 0.1 seconds is about 6553 units.
    const FLOAT Turn = 65535.f * W->SpinRate * DeltaTime / 6.283185307f;
    FLOAT Spun = W->SpinAngle + ((W->WheelFlags & USVehicleWheel::bSpinReversed) ? -Turn : Turn);
    // Kept within one turn of 65536 units, its fraction kept.
    Spun -= 65536.f * floorf(Spun / 65536.f);
    W->SpinAngle = Spun;
    const INT SpinUnits = appFastTruncate(W->SpinAngle);
    const FRotator Steer = WheelAxisRotation(W->WheelSteerAxis, appFastTruncate(65535.f * W->SteerDegrees / 360.f));
    // Roll takes the angle as it is, pitch and yaw take it negated.
    const FRotator Spin = WheelAxisRotation(W->WheelSpinAxis, W->WheelSpinAxis == 0 ? SpinUnits : -SpinUnits);
    const FLOAT Travel = Min(W->BoneTravelLimit, W->SpringOffset);
    // A bone the skeleton lacks is left alone.
    if (Inst->MatchRefBone(W->WheelBone) >= 0) {
      Inst->SetBoneRotation(W->WheelBone, (GMath.UnitCoords * Steer * Spin).OrthoRotation(), 0, 1.f);
      Inst->SetBoneLocation(W->WheelBone, Unscaled.TransformNormal(FVector(0, 0, Travel)), 1.f);
    }
    // The lever is tested because the angle divides by it; a wheel level with its pivot leaves the
    // arm alone.
    if (W->ArmBone != NAME_None && Abs(W->ArmLever) > 0.001f && Inst->MatchRefBone(W->ArmBone) >= 0) {
      // 10430.22 turns radians into rotation units. A travel of 10 on a lever of 10 is a slope of
      // 1, or 8191 units, about 45 degrees.
      const INT Angle = appFastTruncate(10430.22f * atanf(Travel / W->ArmLever));
      Inst->SetBoneRotation(W->ArmBone, WheelAxisRotation(W->ArmAxis, W->ArmAxis > 1 ? -Angle : Angle), 0, 1.f);
    }
    // Small spin is set to zero so that it cannot keep the vehicle awake for ever.
    if (Abs(W->SpinRate) < 0.01f)
      W->SpinRate = 0.f;
    else
      bSpinning = 1;
  }
  // A body at rest would otherwise fall asleep while its wheels are still turning.
  if (bSpinning)
    Vehicle->KWake();
}

void SVehicleTermWheels(const TArray<USVehicleWheel*>& Wheels) {
  for (INT i = 0; i < Wheels.Num(); i++)
    if (Wheels(i))
      Wheels(i)->KTermSVehicleDynamics();
}

// The simple vehicle.

IMPLEMENT_CLASS(ASVehicle)
BEGIN_SCRIPT_LAYOUT(ASVehicle)
  SCRIPT_PROPERTY(WheelList, 0)
  SCRIPT_BOOL(SVehicleFlags, bVehicleOnGround, ThisClass::bVehicleOnGround, 0)
END_SCRIPT_LAYOUT(ASVehicle)

SCRIPT_EVENT_NO_PARMS(ASVehicle, VehicleStateReceived, 0)
SCRIPT_EVENT_NO_PARMS(ASVehicle, SVehicleUpdateParams, 0)
BEGIN_SCRIPT_NATIVE_FUNCTION(ASVehicle, UpdateVehicle, -1, FUNC_Event)
  SCRIPT_PARM(DeltaTime, 0)
END_SCRIPT_NATIVE_FUNCTION(ASVehicle, UpdateVehicle, -1)
SCRIPT_NATIVE_FUNCTION_NO_PARMS(ASVehicle, GraphData, -1, 0)

FNativeEntry GEngineASVehicleNatives[] = {
    MAP_NATIVE(ASVehicle, execUpdateVehicle)
    MAP_NATIVE(ASVehicle, execGraphData)
    {nullptr, nullptr},
};
IMPLEMENT_NATIVE_LOOKUP(Engine, ASVehicle)

void ASVehicle::execUpdateVehicle(FFrame& Stack, RESULT_DECL) {
  // Parameters are read from the script stack in their declared order, and P_FINISH has to follow
  // the last of them.
  P_GET_FLOAT(DeltaTime);
  P_FINISH;
  UpdateVehicle(DeltaTime);
}
IMPLEMENT_FUNCTION(ASVehicle, -1, execUpdateVehicle)

// A debugging aid of the driving script: does nothing.
void ASVehicle::execGraphData(FFrame& Stack, RESULT_DECL) { P_FINISH; }
IMPLEMENT_FUNCTION(ASVehicle, -1, execGraphData)

void ASVehicle::eventUpdateVehicle(FLOAT DeltaTime) {
  // The block lives on this stack frame, which is enough as the event is raised before the method
  // returns.
  ASVehicle_eventUpdateVehicle_Parms Parms{DeltaTime};
  RaiseScriptEvent(this, ENGINE_UpdateVehicle, &Parms);
}
void ASVehicle::eventVehicleStateReceived() { RaiseScriptEvent(this, ENGINE_VehicleStateReceived, nullptr); }
void ASVehicle::eventSVehicleUpdateParams() { RaiseScriptEvent(this, ENGINE_SVehicleUpdateParams, nullptr); }

void ASVehicle::Destroy() { AActor::Destroy(); }

void ASVehicle::PostEditChange() {
  AActor::PostEditChange();
  // Raised after the base class, so the script works its values out again from the edited
  // properties.
  eventSVehicleUpdateParams();
}

void ASVehicle::PostNetReceive() {
  // The base class goes first, so the event finds the state it has handled.
  AVehicle::PostNetReceive();
  eventVehicleStateReceived();
}

void ASVehicle::PostNetReceiveLocation() { AActor::PostNetReceiveLocation(); }

void ASVehicle::TickAuthoritative(FLOAT DeltaSeconds) {
  // Physics is skipped when the script and lifespan tick returns false, and for a vehicle whose
  // mode is PHYS_None.
  if (TickScriptAndLifeSpan(DeltaSeconds) && PhysicsMode != PHYS_None)
    performPhysics(DeltaSeconds);
}

void ASVehicle::PostBeginPlay() {
  AActor::PostBeginPlay();
  // The 0 leaves the actor's draw scale out, so the wheel positions follow the mesh scale alone.
  SVehicleSetUpWheels(this, WheelList, 0);
}

void ASVehicle::setPhysics(BYTE NewPhysics, AActor* NewFloor, FVector NewFloorNormal) {
  // Any other mode is ignored without notice, and the vehicle keeps the one it has.
  if (NewPhysics == PHYS_None || NewPhysics == PHYS_Kinetic)
    AActor::setPhysics(NewPhysics, NewFloor, NewFloorNormal);
}

void ASVehicle::physKinetic(FLOAT DeltaTime) {
  AActor::physKinetic(DeltaTime);
  // Posed after the base class has run, since it reads the vehicle's transform and uses the time
  // of the whole call to turn the wheels.
  SVehiclePoseWheels(this, WheelList, DeltaTime);
}

void ASVehicle::preKineticStep(FLOAT DeltaTime) {
  AActor::preKineticStep(DeltaTime);
  // The script runs before the forces are applied, so the drive force and axle torque it writes
  // count in this same step. DeltaTime is the step of the vehicle's partition, not the frame's
  // time.
  eventUpdateVehicle(DeltaTime);
  SVehicleApplyWheelForces(this, WheelList);
}

void ASVehicle::preContactUpdate() {
  // The base class handles the repulsors and makes its own check of the physics mode, so it comes
  // before the test below.
  AActor::preContactUpdate();
  if (PhysicsMode != PHYS_Kinetic)
    return;
  // Cleared first and set again by a single touching wheel, so the flag describes this update
  // only.
  SVehicleFlags &= ~bVehicleOnGround;
  if (SVehicleUpdateWheelContacts(this, WheelList))
    SVehicleFlags |= bVehicleOnGround;
}

// Releases the wheels' contact groups. Calling it again does no harm, and a later ground hit would
// create new ones.
void ASVehicle::KTermSVehicleDynamics() { SVehicleTermWheels(WheelList); }
