// The hover craft: registration, the frame, the repulsors' choice of what
// they push against, and the drive.
#include "zulBase/zulHoverCraft.h"

#include "Core/Foundation/MathUtils.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Physics/KineticBody.h"
#include "Engine/Physics/SVehicleParts.h"
#include "zulBase/zulChopperCraft.h"

// Drives a hovering rigid body from its driver's input and decides what its repulsors push
// against. On the authority, Tick copies throttle and steering into the output fields, which
// UpdateVehicle later turns into a force and a torque for the body. Tick also switches the
// repulsors with the driving flag. The torque comes from the heading hold shared with the chopper,
// whose target heading and initialized flag persist in this craft between steps.
BEGIN_SCRIPT_STRUCT(FHoverCraftState, "HoverCraftState")
  SCRIPT_PROPERTY(ChassisPosition, 0)
  SCRIPT_PROPERTY(ChassisQuaternion, 0)
  SCRIPT_PROPERTY(ChassisLinVel, 0)
  SCRIPT_PROPERTY(ChassisAngVel, 0)
  SCRIPT_PROPERTY(ServerThrust, 0)
  SCRIPT_PROPERTY(ServerStrafe, 0)
  SCRIPT_PROPERTY(ServerViewPitch, 0)
  SCRIPT_PROPERTY(ServerViewYaw, 0)
END_SCRIPT_STRUCT(FHoverCraftState)

IMPLEMENT_CLASS(AzulHoverCraft)
SCRIPT_STRUCT_HOME(FHoverCraftState, AzulHoverCraft)

BEGIN_SCRIPT_LAYOUT(AzulHoverCraft)
  SCRIPT_PROPERTY(ThrustForce, 0)
  SCRIPT_PROPERTY(LongDamping, 0)
  SCRIPT_PROPERTY(StrafeForce, 0)
  SCRIPT_PROPERTY(LatDamping, 0)
  SCRIPT_PROPERTY(TurnTorqueFactor, 0)
  SCRIPT_PROPERTY(MaxTurnTorque, 0)
  SCRIPT_PROPERTY(TurnDamping, 0)
  SCRIPT_PROPERTY(MaxYawRate, 0)
  SCRIPT_PROPERTY(PitchTorqueFactor, 0)
  SCRIPT_PROPERTY(MaxPitchTorque, 0)
  SCRIPT_PROPERTY(PitchDamping, 0)
  SCRIPT_PROPERTY(BankTorqueFactor, 0)
  SCRIPT_PROPERTY(StrafeBankFactor, 0)
  SCRIPT_PROPERTY(MaxBankTorque, 0)
  SCRIPT_PROPERTY(BankDamping, 0)
  SCRIPT_PROPERTY(HoverMPH, 0)
  SCRIPT_PROPERTY(TargetHeading, 0)
  SCRIPT_BOOL(HoverFlags, bHeadingInitialized, ThisClass::bHeadingInitialized, 0)
  SCRIPT_PROPERTY(OutputThrust, 0)
  SCRIPT_PROPERTY(OutputStrafe, 0)
  SCRIPT_PROPERTY(HoverState, 0)
  SCRIPT_PROPERTY(OldHoverState, 0)
END_SCRIPT_LAYOUT(AzulHoverCraft)

UBOOL AzulHoverCraft::Tick(FLOAT DeltaTime, INT TickType) {
  // A base tick that returns 0 ends the frame here, before inputs or repulsors are touched.
  if (!AzulSVehicle::Tick(DeltaTime, TickType))
    return 0;
  if (LocalNetRole == ROLE_Authority) {
    if (Driver) {
      OutputThrust = Throttle;
      OutputStrafe = Steering;
      // UpdateVehicle does nothing for a sleeping body, so a craft at rest would ignore its driver
      // without this wake.
      KWake();
    }
    PackState();
  }
  // An empty hover craft settles on the ground.
  if (UKineticParams* Params = Cast<UKineticParams>(RigidBodyParams)) {
    const UBOOL bOn = (VehicleFlags & bDriving) != 0;
    // This runs on every role, not just the authority. Only the active bit changes, and empty list
    // entries are skipped.
    for (INT i = 0; i < Params->RepulsorList.Num(); i++)
      if (AKRepulsor* Repulsor = Params->RepulsorList(i))
        Repulsor->RepelFlags = bOn ? (Repulsor->RepelFlags | AKRepulsor::bRepelActive)
                                      : (Repulsor->RepelFlags & ~AKRepulsor::bRepelActive);
  }
  return 1;
}

UBOOL AzulHoverCraft::KRepulsorsShouldHit(AActor* Other) {
  APawn* Pawn = Cast<APawn>(Other);
  if (!Pawn)
    return 1;
  // The chopper test has to stay ahead of the vehicle test, which would accept a chopper that also
  // counts as an AVehicle.
  if (Pawn->IsA(AzulChopperCraft::StaticClass()))
    return 0;
  if (Pawn->IsA(AVehicle::StaticClass()))
    return 1;
  // Pawns carry no replication record yet: the pawn's own team index (1 or
  // 2; anything else is no team) stands for the record's team.
  if (Pawn->TeamIndex != 1 && Pawn->TeamIndex != 2)
    return 1;
  // The craft of team 1 is held up by a team 1 pawn but not by one of team 2.
  return Pawn->TeamIndex == Team;
}

void AzulHoverCraft::UpdateVehicle(FLOAT DeltaTime) {
  // Cleared first so that each early return leaves a speed of 0, not the last one.
  HoverMPH = 0.f;
  if (!KIsAwake() || !Cast<UKineticParams>(RigidBodyParams) || !Controller)
    return;
  const FMatrix ToWorld = LocalToWorld();
  const FVector Forward = ToWorld.TransformNormal(FVector(1, 0, 0)).SafeNormal();
  const FVector Right = ToWorld.TransformNormal(FVector(0, 1, 0)).SafeNormal();
  // Flattened and normalized again, so a pitched or banked craft gets its full force in the
  // horizontal plane and no lift from it.
  const FVector FH = FVector(Forward.X, Forward.Y, 0).SafeNormal();
  const FVector RH = FVector(Right.X, Right.Y, 0).SafeNormal();
  _FKRigidBodyState State;
  KGetRigidBodyState(&State);
  const FLOAT VF = Velocity | FH, VR = Velocity | RH;

  FVector Force = FH * (OutputThrust * ThrustForce);
  // Damping fades as input grows: at OutputThrust 0.25 three quarters of it remain, at 1 or -1
  // none. The strafe axis below works the same way.
  Force -= FH * (VF * LongDamping * (1.f - Abs(OutputThrust)));
  // The minus sign makes positive steering push toward the craft's left.
  Force += RH * (-OutputStrafe * StrafeForce);
  Force -= RH * (VR * LatDamping * (1.f - Abs(OutputStrafe)));

  // Filled by position with values that are all floats, so the compiler won't notice a swap; the
  // order must follow FHeadingHold.
  const FHeadingHold Hold{TurnTorqueFactor,  MaxTurnTorque,  TurnDamping,      MaxYawRate,
                          PitchTorqueFactor, MaxPitchTorque, PitchDamping,     BankTorqueFactor,
                          StrafeBankFactor,  MaxBankTorque,  BankDamping};
  // The flag is one bit of HoverFlags, so a local stands in for the reference parameter and is
  // stored back below. Without that, every step would take the target heading from the body again.
  UBOOL bInitialized = (HoverFlags & bHeadingInitialized) != 0;
  const FVector Torque =
      HeadingHoldTorque(Hold, TargetHeading, bInitialized, FH, Forward, Right, KRBVecToVector(State.AngVel),
                        DriverViewPitch, DriverViewYaw, OutputStrafe, OutputThrust, DeltaTime);
  if (bInitialized)
    HoverFlags |= bHeadingInitialized;
  KAddForces(Force, Torque);
  // Counts only motion along the craft's heading, with reverse as positive: a VF of 880 gives
  // 22.5.
  HoverMPH = Abs(VF * 3600.f / 140800.f);
}
