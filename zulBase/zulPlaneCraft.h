// The aeroplane (package "zulBase"): a rigid body with a thrust that builds
// up and dies down over time, lift and drag from curves over the angle of
// attack, and pitch and roll torques from the turning the controller
// gathered in its rotation since the previous physics step (used up there).
// Main thread only.
#pragma once

#include "Core/Foundation/MathCurve.h"
#include "zulBase/zulSVehicle.h"

class AzulPlaneCraft : public AzulSVehicle {
  DECLARE_CLASS(AzulPlaneCraft, AzulSVehicle, 0x804, "zulBase")

public:
  FInterpCurve LiftCurve;  // angle of attack -> lift coefficient
  FInterpCurve DragCurve;  // angle of attack -> drag coefficient
  FLOAT AeroFactor;        // scale of lift and drag, times airspeed squared
  FLOAT MaxThrust;
  FLOAT ThrustRate;  // thrust change per second
  FLOAT OutputThrottle;
  FLOAT OutputSteering;
  FLOAT OutputRise;
  FLOAT CurrentThrust;  // 0..MaxThrust
  FLOAT PitchTorque;    // per 4096 rotator units of input at full airspeed
  FLOAT RollTorque;

  virtual ~AzulPlaneCraft() { ConditionalDestroy(); }

  INT* GetOptimizedRepList(BYTE* InDefault, void* Retire, INT* Ptr, void* Map, void* Channel) override {
    return Ptr;
  }
  // The base's frame, then the inputs copied on the authority while driven.
  UBOOL Tick(FLOAT DeltaTime, INT TickType) override;
  void PostNetReceive() override {}
  // Thrust, lift, drag and the control torques.
  void UpdateVehicle(FLOAT DeltaTime) override;

  // The operation the plane adds.
  virtual void PackState() {}
};
