// The helicopter: registration, heading functions and the heading hold, the
// frame and the flight model.
#include "zulBase/zulChopperCraft.h"

#include <cmath>

#include "Core/Foundation/MathUtils.h"
#include "Core/Foundation/Random.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Physics/KineticBody.h"
#include "Engine/Physics/SVehicleParts.h"

// Flies the helicopter by turning driver input into forces and torques on its rigid body. On the
// authority, Tick copies the driver's controls into the Output fields and packs the state;
// UpdateVehicle reads those fields, builds thrust, damping and turbulence, and adds the torque
// from HeadingHoldTorque. TargetHeading and its initialized flag persist between updates, so the
// craft follows the view at a limited rate. Headings are radians within -Pi..Pi, which the angle
// helpers rely on and maintain.
BEGIN_SCRIPT_STRUCT(FCopterState, "CopterState")
  SCRIPT_PROPERTY(ChassisPosition, 0)
  SCRIPT_PROPERTY(ChassisQuaternion, 0)
  SCRIPT_PROPERTY(ChassisLinVel, 0)
  SCRIPT_PROPERTY(ChassisAngVel, 0)
  SCRIPT_PROPERTY(ServerThrottle, 0)
  SCRIPT_PROPERTY(ServerStrafe, 0)
  SCRIPT_PROPERTY(ServerRise, 0)
  SCRIPT_PROPERTY(ServerViewPitch, 0)
  SCRIPT_PROPERTY(ServerViewYaw, 0)
END_SCRIPT_STRUCT(FCopterState)

IMPLEMENT_CLASS(AzulChopperCraft)
SCRIPT_STRUCT_HOME(FCopterState, AzulChopperCraft)

BEGIN_SCRIPT_LAYOUT(AzulChopperCraft)
  SCRIPT_PROPERTY(ForwardThrust, 0)
  SCRIPT_PROPERTY(ForwardDamping, 0)
  SCRIPT_PROPERTY(StrafeThrust, 0)
  SCRIPT_PROPERTY(StrafeDamping, 0)
  SCRIPT_PROPERTY(RiseForce, 0)
  SCRIPT_PROPERTY(RiseDamping, 0)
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
  SCRIPT_PROPERTY(TurbulenceStrength, 0)
  SCRIPT_PROPERTY(TurbulenceInterval, 0)
  SCRIPT_PROPERTY(CopterMPH, 0)
  SCRIPT_PROPERTY(TargetHeading, 0)
  SCRIPT_BOOL(CopterFlags, bHeadingInitialized, ThisClass::bHeadingInitialized, 0)
  SCRIPT_PROPERTY(OutputThrottle, 0)
  SCRIPT_PROPERTY(OutputStrafe, 0)
  SCRIPT_PROPERTY(OutputRise, 0)
  SCRIPT_PROPERTY(TurbulenceForce, 0)
  SCRIPT_PROPERTY(TurbulenceTorque, 0)
  SCRIPT_PROPERTY(TurbulenceTimer, 0)
  SCRIPT_PROPERTY(CopterState, 0)
  SCRIPT_PROPERTY(OldCopterState, 0)
END_SCRIPT_LAYOUT(AzulChopperCraft)

namespace {

constexpr FLOAT Pi = 3.14159265359f;

}  // namespace

FLOAT UnwindHeading(FLOAT A) {
  // One whole turn off, as a heading usually is, comes back by one step; a
  // heading further off by the remainder, so that no heading (a huge one, or
  // one that each subtraction leaves unchanged) keeps the craft turning here
  // for ever. A heading that is not a number of radians at all is none: 0.
  if (A > Pi)
    A -= 2.f * Pi;
  else if (A < -Pi)
    A += 2.f * Pi;
  // Examples: 4 has become -2.283 and returns here; 10 has become 3.717, still too large, and the
  // remainder below makes it -2.566.
  if (A >= -Pi && A <= Pi)
    return A;
  // NaN fails every comparison above and an infinity stays infinite, so both arrive here.
  if (!std::isfinite(A))
    return 0.f;
  const FLOAT R = FLOAT(std::remainder(DOUBLE(A), 2.0 * DOUBLE(Pi)));
  return Clamp(R, -Pi, Pi);
}

// Signed shortest turn from A1 to A2. One correction is enough because both lie within -Pi..Pi:
// from 3 to -3 the difference -6 becomes 0.283, a small step across the seam.
FLOAT FindDeltaAngle(FLOAT A1, FLOAT A2) {
  const FLOAT D = A2 - A1;
  if (D > Pi)
    return D - 2.f * Pi;
  if (D < -Pi)
    return D + 2.f * Pi;
  return D;
}

FLOAT HeadingAngle(const FVector& Dir) {
  // acosf yields only 0..Pi, so the sign comes from Y. The clamp stops a rounded X just above 1
  // from producing NaN.
  const FLOAT A = acosf(Clamp(Dir.X, -1.f, 1.f));
  return Dir.Y < 0.f ? -A : A;
}

FVector HeadingHoldTorque(const FHeadingHold& Hold, FLOAT& TargetHeading, UBOOL& bInitialized, const FVector& FH,
                          const FVector& Forward, const FVector& Right, const FVector& W, INT ViewPitch, INT ViewYaw,
                          FLOAT Strafe, FLOAT Throttle, FLOAT DeltaTime) {
  const FVector Z(0, 0, 1);
  FVector View = FRotator(ViewPitch, ViewYaw, 0).Vector();
  // Only the compass direction of the view steers; looking up or down must not change the heading.
  View.Z = 0.f;
  View = View.SafeNormal();
  const FLOAT Current = HeadingAngle(FH), Desired = HeadingAngle(View);
  // Starting from the craft's own heading avoids a swing from a stale target on the first update.
  if (!bInitialized) {
    TargetHeading = Current;
    bInitialized = 1;
  }
  const FLOAT MaxStep = Hold.MaxYawRate * DeltaTime;
  // The target moves at most MaxStep and is wrapped again for the next difference. With a step of
  // 0.05, target 3.13 and desired -3.0, the short way is +0.153, held to 0.05; 3.18 wraps to
  // -3.103.
  TargetHeading = UnwindHeading(TargetHeading + Clamp(FindDeltaAngle(TargetHeading, Desired), -MaxStep, MaxStep));
  const FLOAT Error = FindDeltaAngle(Current, TargetHeading);
  // Error / Pi lies within -1..1, so a quarter turn asks for half of TurnTorqueFactor before the
  // limit applies.
  FVector Torque = Z * Clamp(Error / Pi * Hold.TurnTorqueFactor, -Hold.MaxTurnTorque, Hold.MaxTurnTorque);
  // The craft banks into turns and sideways moves, and dips its nose
  // flying forward.
  Torque += Forward * Clamp(-Error / Pi * Hold.BankTorqueFactor + Strafe * Hold.StrafeBankFactor, -Hold.MaxBankTorque,
                            Hold.MaxBankTorque);
  Torque += Right * Clamp(Throttle * Hold.PitchTorqueFactor, -Hold.MaxPitchTorque, Hold.MaxPitchTorque);
  // The damping terms come after the clamps, so the Max limits do not restrict them.
  Torque -= Z * ((W | Z) * Hold.TurnDamping);
  Torque -= Forward * ((W | Forward) * Hold.BankDamping);
  Torque -= Right * ((W | Right) * Hold.PitchDamping);
  return Torque;
}

UBOOL AzulChopperCraft::Tick(FLOAT DeltaTime, INT TickType) {
  if (!AzulSVehicle::Tick(DeltaTime, TickType))
    return 0;
  // Elsewhere the Output fields are not set from the controls here.
  if (LocalNetRole == ROLE_Authority) {
    if (Driver) {
      OutputThrottle = Throttle;
      OutputStrafe = Steering;
      OutputRise = Rise;
      // UpdateVehicle does nothing for a sleeping body, so a driven craft is woken each time.
      KWake();
    }
    PackState();
  }
  return 1;
}

void AzulChopperCraft::UpdateVehicle(FLOAT DeltaTime) {
  // Cleared first, so the early returns below leave a speed of 0.
  CopterMPH = 0.f;
  if (!KIsAwake() || !Cast<UKineticParams>(RigidBodyParams))
    return;
  const FVector Z(0, 0, 1);
  // Undriven, it sinks.
  if (!(VehicleFlags & bDriving)) {
    // The same force as a full downward OutputRise of -1.
    KAddForces(Z * -RiseForce, FVector(0, 0, 0));
    return;
  }
  const FMatrix ToWorld = LocalToWorld();
  const FVector Forward = ToWorld.TransformNormal(FVector(1, 0, 0)).SafeNormal();
  const FVector Right = ToWorld.TransformNormal(FVector(0, 1, 0)).SafeNormal();
  // Thrust uses flattened axes, so a dipped nose does not turn throttle into a dive.
  const FVector FH = FVector(Forward.X, Forward.Y, 0).SafeNormal();
  const FVector RH = FVector(Right.X, Right.Y, 0).SafeNormal();
  _FKRigidBodyState State;
  KGetRigidBodyState(&State);
  const FLOAT VF = Velocity | FH, VR = Velocity | RH, VZ = Velocity | Z;

  FVector Force = FH * (OutputThrottle * ForwardThrust);
  // Damping fades as input grows: at throttle 0.25 three quarters of it remain, at full throttle
  // none.
  Force -= FH * (VF * ForwardDamping * (1.f - Abs(OutputThrottle)));
  Force += RH * (-OutputStrafe * StrafeThrust);
  Force -= RH * (VR * StrafeDamping * (1.f - Abs(OutputStrafe)));
  FVector Torque(0, 0, 0);

  TurbulenceTimer += DeltaTime;
  if (TurbulenceTimer > TurbulenceInterval) {
    TurbulenceTimer = 0.f;
    // appFrand's 0..1 becomes -TurbulenceStrength..TurbulenceStrength; strength 10 and a draw of
    // 0.75 give 5.
    auto Random = [this] { return TurbulenceStrength * 2.f * (appFrand() - 0.5f); };
    TurbulenceForce.X = Random();
    TurbulenceForce.Y = Random();
    TurbulenceForce.Z = Random();
    TurbulenceTorque.X = Random();
    TurbulenceTorque.Y = Random();
    TurbulenceTorque.Z = Random();
  }
  // Any vertical input, however small, switches off both climb damping and turbulence.
  if (OutputRise == 0.f) {
    // Holding altitude: the climb is damped and turbulence shakes it.
    Force -= Z * (RiseDamping * VZ);
    Force += TurbulenceForce;
    Torque += TurbulenceTorque;
  } else {
    Force += Z * (OutputRise * RiseForce);
  }

  const FHeadingHold Hold{TurnTorqueFactor,  MaxTurnTorque,  TurnDamping,      MaxYawRate,
                          PitchTorqueFactor, MaxPitchTorque, PitchDamping,     BankTorqueFactor,
                          StrafeBankFactor,  MaxBankTorque,  BankDamping};
  // HeadingHoldTorque needs a UBOOL reference, which a flag bit cannot supply, so the bit is
  // copied out and stored back afterwards.
  UBOOL bInitialized = (CopterFlags & bHeadingInitialized) != 0;
  Torque += HeadingHoldTorque(Hold, TargetHeading, bInitialized, FH, Forward, Right, KRBVecToVector(State.AngVel),
                              DriverViewPitch, DriverViewYaw, OutputStrafe, OutputThrottle, DeltaTime);
  if (bInitialized)
    CopterFlags |= bHeadingInitialized;
  // Only forward or backward motion counts, without sign: a VF of 1408 or -1408 gives 36.
  CopterMPH = Abs(VF * 3600.f / 140800.f);
  KAddForces(Force, Torque);
}
