// The aeroplane: registration, the frame and the flight model.
#include "zulBase/zulPlaneCraft.h"

#include <cmath>

#include "Core/Foundation/MathUtils.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Physics/KineticBody.h"
#include "Engine/Physics/SVehicleParts.h"

// Turns the driver's throttle and the controller's gathered turning into forces on a rigid body.
// Each frame on the authority, Tick copies the inputs and wakes the body while there is a driver;
// the physics step reaches UpdateVehicle through the base's script event, and that method skips a
// body that is asleep. Thrust carries over from step to step, while lift, drag and torques are
// worked out afresh from the current velocity.
IMPLEMENT_CLASS(AzulPlaneCraft)

BEGIN_SCRIPT_LAYOUT(AzulPlaneCraft)
  SCRIPT_PROPERTY(LiftCurve, 0)
  SCRIPT_PROPERTY(DragCurve, 0)
  SCRIPT_PROPERTY(AeroFactor, 0)
  SCRIPT_PROPERTY(MaxThrust, 0)
  SCRIPT_PROPERTY(ThrustRate, 0)
  SCRIPT_PROPERTY(OutputThrottle, 0)
  SCRIPT_PROPERTY(OutputSteering, 0)
  SCRIPT_PROPERTY(OutputRise, 0)
  SCRIPT_PROPERTY(CurrentThrust, 0)
  SCRIPT_PROPERTY(PitchTorque, 0)
  SCRIPT_PROPERTY(RollTorque, 0)
END_SCRIPT_LAYOUT(AzulPlaneCraft)

namespace {

// A rotator component brought to -32767..32768.
INT SignedRotation(INT Value) {
  // The mask drops whole turns and wraps negative values: 65535 becomes -1, 65636 becomes 100, and
  // 32768 stays positive.
  Value &= 0xFFFF;
  return Value > 32768 ? Value - 65536 : Value;
}

}  // namespace

UBOOL AzulPlaneCraft::Tick(FLOAT DeltaTime, INT TickType) {
  if (!AzulSVehicle::Tick(DeltaTime, TickType))
    return 0;
  if (LocalNetRole == ROLE_Authority) {
    if (Driver) {
      OutputThrottle = Throttle;
      OutputSteering = Steering;
      OutputRise = Rise;
      KWake();
    }
    PackState();
  }
  return 1;
}

void AzulPlaneCraft::UpdateVehicle(FLOAT DeltaTime) {
  // On this return the thrust and any gathered turning stay as they are for a later step.
  if (!KIsAwake() || !Cast<UKineticParams>(RigidBodyParams) || !Controller)
    return;
  const FMatrix ToWorld = LocalToWorld();
  const FVector Forward = ToWorld.TransformNormal(FVector(1, 0, 0)).SafeNormal();
  const FVector Right = ToWorld.TransformNormal(FVector(0, 1, 0)).SafeNormal();
  const FVector Up = ToWorld.TransformNormal(FVector(0, 0, 1)).SafeNormal();

  // The controller's turning since the last step, used up here.
  const INT P = SignedRotation(Controller->Rotation.Pitch);
  const INT Y = SignedRotation(Controller->Rotation.Yaw);
  // Without this reset the same turning would be applied again in the next step.
  Controller->Rotation = FRotator(0, 0, 0);

  if (Throttle > 0.f)
    CurrentThrust = Min(CurrentThrust + ThrustRate * DeltaTime, MaxThrust);
  else
    CurrentThrust = Max(CurrentThrust - ThrustRate * DeltaTime, 0.f);
  FVector Force = Forward * CurrentThrust;

  // Air flow without the sideways part, which is only damped.
  const FVector Side = Right * (Velocity | Right);
  const FVector Air = -(Velocity - Side);
  const FLOAT Airspeed = Air.Size();
  // At rest there is no angle of attack: no lift and no drag.
  if (Airspeed > 0.f) {
    // Both curve results scale with the square of the airspeed, so doubling the speed gives four
    // times the force at the same angle.
    const FLOAT Q = AeroFactor * Airspeed * Airspeed;
    FLOAT Alpha = acosf(Clamp((-Air | Forward) / Airspeed, -1.f, 1.f)) * 360.f / 3.14159265359f;
    if ((-Air | Up) > 0.f)
      Alpha = -Alpha;
    Force += Up * (LiftCurve.Eval(Alpha) * Q);
    // Drag points against the whole velocity, sideways part included, though its size comes from
    // the airflow without that part.
    Force += -Velocity.SafeNormal() * (Q * DragCurve.Eval(Alpha));
  }
  Force -= Side * 0.2f;

  // Control authority grows with airspeed up to 3000.
  const FLOAT K = Min(Airspeed / 3000.f, 1.f);
  // With P at 2048 and an airspeed of 1500, K is 0.5 and the size is a quarter of PitchTorque.
  const FLOAT PitchSize = Abs(P / 4096.f) * PitchTorque * K;
  const FLOAT RollSize = Abs(Y / 4096.f) * RollTorque * K;
  const FVector Torque = Right * (P > 0 ? PitchSize : -PitchSize) + Forward * (-Y > 0 ? RollSize : -RollSize);
  KAddForces(Force, Torque);
}
