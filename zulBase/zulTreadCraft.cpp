// The tracked vehicle: registration, the frame and the tracked drive.
#include "zulBase/zulTreadCraft.h"

#include "Core/Foundation/MathUtils.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Physics/KineticBody.h"
#include "Engine/Physics/SVehicleParts.h"
#include "Platform/Physics/KineticKit.h"

// Drives a tracked vehicle as one rigid body. On the authority, Tick copies the driver's inputs
// into OutputThrottle and OutputSteering and wakes the body when either input is non-zero.
// UpdateVehicle reads those outputs, sums one force and one torque from thrust, damping and
// steering, and passes both to the physics kit in a single call. It leaves a sleeping body alone,
// so a craft at rest depends on the wake in Tick to start moving.
BEGIN_SCRIPT_STRUCT(FTreadCraftState, "TreadCraftState")
  SCRIPT_PROPERTY(ChassisPosition, 0)
  SCRIPT_PROPERTY(ChassisQuaternion, 0)
  SCRIPT_PROPERTY(ChassisLinVel, 0)
  SCRIPT_PROPERTY(ChassisAngVel, 0)
  SCRIPT_PROPERTY(ServerThrottle, 0)
  SCRIPT_PROPERTY(ServerSteering, 0)
END_SCRIPT_STRUCT(FTreadCraftState)

IMPLEMENT_CLASS(AzulTreadCraft)
SCRIPT_STRUCT_HOME(FTreadCraftState, AzulTreadCraft)

BEGIN_SCRIPT_LAYOUT(AzulTreadCraft)
  SCRIPT_PROPERTY(RepulsorContacts, 0)
  SCRIPT_PROPERTY(MaxThrust, 0)
  SCRIPT_PROPERTY(TurnTorque, 0)
  SCRIPT_PROPERTY(LongDamping, 0)
  SCRIPT_PROPERTY(TurnSpeedDamping, 0)
  SCRIPT_PROPERTY(LatDamping, 0)
  SCRIPT_PROPERTY(ParkedDamping, 0)
  SCRIPT_PROPERTY(YawDamping, 0)
  SCRIPT_PROPERTY(ThrustPitchTorque, 0)
  SCRIPT_PROPERTY(PitchDamping, 0)
  SCRIPT_PROPERTY(TurnThrust, 0)
  SCRIPT_PROPERTY(RollDamping, 0)
  SCRIPT_PROPERTY(IdleDamping, 0)
  SCRIPT_PROPERTY(IdleYawDamping, 0)
  SCRIPT_PROPERTY(ReverseSteerThreshold, 0)
  SCRIPT_PROPERTY(WheelSteerSpeed, 0)
  SCRIPT_PROPERTY(WheelSteerAngle, 0)
  SCRIPT_PROPERTY(MaxWheelSteerAngle, 0)
  SCRIPT_PROPERTY(TreadMPH, 0)
  SCRIPT_PROPERTY(OutputThrottle, 0)
  SCRIPT_PROPERTY(OutputSteering, 0)
  SCRIPT_PROPERTY(TreadState, 0)
  SCRIPT_PROPERTY(OldTreadState, 0)
END_SCRIPT_LAYOUT(AzulTreadCraft)

UBOOL AzulTreadCraft::Tick(FLOAT DeltaTime, INT TickType) {
  if (!AzulSVehicle::Tick(DeltaTime, TickType))
    return 0;
  // Without authority the outputs keep the values they already hold.
  if (LocalNetRole == ROLE_Authority) {
    OutputThrottle = Throttle;
    OutputSteering = Steering;
    if (Throttle != 0.f || Steering != 0.f)
      KWake();
    PackState();
  }
  if (UKineticParams* Params = Cast<UKineticParams>(RigidBodyParams)) {
    // The shorter list bounds the loop, since nothing here keeps the two arrays the same length. A
    // repulsor without a contact group leaves its entry at the earlier count.
    const INT Count = Min(Params->RepulsorList.Num(), RepulsorContacts.Num());
    for (INT i = 0; i < Count; i++) {
      AKRepulsor* Repulsor = Params->RepulsorList(i);
      if (Repulsor && Repulsor->RepelContact)
        RepulsorContacts(i) = KdtContactGroupGetCount(Repulsor->RepelContact);
    }
  }
  return 1;
}

void AzulTreadCraft::UpdateVehicle(FLOAT DeltaTime) {
  // Cleared before the sleep test, so a sleeping vehicle reads zero instead of its last speed.
  TreadMPH = 0.f;
  if (!KIsAwake())
    return;
  const FMatrix ToWorld = LocalToWorld();
  const FVector Forward = ToWorld.TransformNormal(FVector(1, 0, 0)).SafeNormal();
  const FVector Right = ToWorld.TransformNormal(FVector(0, 1, 0)).SafeNormal();
  const FVector Up = ToWorld.TransformNormal(FVector(0, 0, 1)).SafeNormal();
  _FKRigidBodyState State;
  KGetRigidBodyState(&State);
  const FVector W = KRBVecToVector(State.AngVel);
  // Signed speed along the hull, negative in reverse, so the terms with -V below oppose the motion
  // in both directions.
  const FLOAT V = Velocity | Forward;
  FVector Force(0, 0, 0), Torque(0, 0, 0);

  // Thrust; the hull rears when accelerating.
  Force += Forward * (OutputThrottle * MaxThrust);
  Torque += Right * (ThrustPitchTorque * OutputThrottle);
  Torque += Right * (-(W | Right) * PitchDamping);
  // Forward damping, more when idle, parked or turning.
  FLOAT Damping = LongDamping;
  // The additions stack: with LongDamping 10, IdleDamping 5 and ParkedDamping 20, an empty craft
  // without throttle gets 35.
  if (Abs(OutputThrottle) < 0.001f)
    Damping += IdleDamping;
  if (!Driver)
    Damping += ParkedDamping;
  Force += Forward * (-V * Damping);
  Force += Forward * (-Abs(OutputSteering) * V * TurnSpeedDamping);
  // Backing up turns like a car backing up.
  const FLOAT Steer = OutputThrottle < ReverseSteerThreshold ? -OutputSteering : OutputSteering;
  // The steerable wheels follow for show.
  const FLOAT SteerStep = WheelSteerSpeed * DeltaTime;
  // Moves toward the wanted angle by at most one step: at 60 degrees per second and a DeltaTime of
  // 0.05 the angle changes by no more than 3 degrees.
  WheelSteerAngle += Clamp(-OutputSteering * MaxWheelSteerAngle - WheelSteerAngle, -SteerStep, SteerStep);
  for (INT i = 0; i < Wheels.Num(); i++)
    if (USVehicleWheel* Wheel = Wheels(i))
      Wheel->SteerDegrees = Wheel->SteerType == 1 ? WheelSteerAngle : Wheel->SteerType == 2 ? -WheelSteerAngle : 0.f;
  // Sideways damping.
  const FLOAT L = Velocity | Right;
  Force += Right * (-L * (LatDamping + (Driver ? 0.f : ParkedDamping)));
  // Yaw damping.
  Torque += Up * (-(Abs(OutputSteering) < 0.001f ? IdleYawDamping : YawDamping) * (W | Up));
  // Turning: on the spot with bVehicleTurnInPlace, else growing with speed.
  FLOAT Effective = Steer;
  // With MaxThrust 600, a ground speed of 300 gives half the steering and 600 or more gives all of
  // it. A MaxThrust of zero gives none, which also avoids the division.
  if (!(VehicleFlags & bVehicleTurnInPlace))
    Effective = MaxThrust > 0.f ? Steer * Clamp(Velocity.Size2D() / MaxThrust, 0.f, 1.f) : 0.f;
  Torque += Up * (-TurnTorque * Effective);
  Force += Forward * (TurnThrust * Effective);
  Torque += Forward * (-(W | Forward) * RollDamping);
  KAddForces(Force, Torque);
  // A forward speed of 440 units per second gives 11.25, and reversing at 440 gives the same.
  TreadMPH = Abs(V * 3600.f / 140800.f);
}
