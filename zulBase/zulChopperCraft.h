// The helicopter (package "zulBase"): a rigid body held in the air by forces
// and torques it computes each physics step. Throttle and steering move it
// in the horizontal plane, Rise climbs and descends, and the body turns
// toward the driver's view heading; while it holds altitude, turbulence
// shakes it. The heading hold serves the hover craft too. Main thread only.
#pragma once

#include "zulBase/zulSVehicle.h"

// Heading angles in radians.
// A brought into -pi..pi by whole turns.
FLOAT UnwindHeading(FLOAT A);
// A2 - A1 wrapped once into -pi..pi.
FLOAT FindDeltaAngle(FLOAT A1, FLOAT A2);
// The heading of a horizontal unit vector: acos of X, negative for Y < 0.
FLOAT HeadingAngle(const FVector& Dir);

// The heading hold of the chopper and the hover craft: a target heading
// that follows the driver's view at MaxYawRate, and the yaw, bank and pitch
// torques with their damping.
struct FHeadingHold {
  FLOAT TurnTorqueFactor, MaxTurnTorque, TurnDamping, MaxYawRate;
  FLOAT PitchTorqueFactor, MaxPitchTorque, PitchDamping;
  FLOAT BankTorqueFactor, StrafeBankFactor, MaxBankTorque, BankDamping;
};
// The torque of one step. TargetHeading is the craft's; bInitialized says
// whether it was taken from the body yet (the first call does so and sets
// it). FH is the horizontal forward axis, W the angular velocity.
FVector HeadingHoldTorque(const FHeadingHold& Hold, FLOAT& TargetHeading, UBOOL& bInitialized, const FVector& FH,
                          const FVector& Forward, const FVector& Right, const FVector& W, INT ViewPitch, INT ViewYaw,
                          FLOAT Strafe, FLOAT Throttle, FLOAT DeltaTime);

// A chopper's replication state; native code only constructs it.
struct FCopterState {
  FVector ChassisPosition;
  FQuat ChassisQuaternion;
  FVector ChassisLinVel;
  FVector ChassisAngVel;
  FLOAT ServerThrottle;
  FLOAT ServerStrafe;
  FLOAT ServerRise;
  INT ServerViewPitch;
  INT ServerViewYaw;
};

class AzulChopperCraft : public AzulSVehicle {
  DECLARE_CLASS(AzulChopperCraft, AzulSVehicle, 0x804, "zulBase")

public:
  static constexpr DWORD bHeadingInitialized = 0x80000000u;  // TargetHeading was taken from the body

  FLOAT ForwardThrust;
  FLOAT ForwardDamping;
  FLOAT StrafeThrust;
  FLOAT StrafeDamping;
  FLOAT RiseForce;  // per unit of rise; also the downward force when not driven
  FLOAT RiseDamping;
  FLOAT TurnTorqueFactor;
  FLOAT MaxTurnTorque;
  FLOAT TurnDamping;
  FLOAT MaxYawRate;  // radians per second
  FLOAT PitchTorqueFactor;
  FLOAT MaxPitchTorque;
  FLOAT PitchDamping;
  FLOAT BankTorqueFactor;
  FLOAT StrafeBankFactor;
  FLOAT MaxBankTorque;
  FLOAT BankDamping;
  FLOAT TurbulenceStrength;
  FLOAT TurbulenceInterval;
  FLOAT CopterMPH;
  FLOAT TargetHeading;  // radians
  DWORD CopterFlags;
  FLOAT OutputThrottle;
  FLOAT OutputStrafe;
  FLOAT OutputRise;
  FVector TurbulenceForce;
  FVector TurbulenceTorque;
  FLOAT TurbulenceTimer;
  FCopterState CopterState;
  FCopterState OldCopterState;

  virtual ~AzulChopperCraft() { ConditionalDestroy(); }

  INT* GetOptimizedRepList(BYTE* InDefault, void* Retire, INT* Ptr, void* Map, void* Channel) override {
    return Ptr;
  }
  // The base's frame, then the inputs copied on the authority while driven.
  UBOOL Tick(FLOAT DeltaTime, INT TickType) override;
  void PostNetReceive() override {}
  // Thrust, rise, turbulence and the heading hold.
  void UpdateVehicle(FLOAT DeltaTime) override;

  // The operation the chopper adds.
  virtual void PackState() {}
};
