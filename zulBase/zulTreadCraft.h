// The tracked vehicle (package "zulBase"): a rigid body pushed and turned
// directly by forces and torques (no tyre model), its wheels steered for
// show, its repulsors' ground contacts counted each frame. Main thread only.
#pragma once

#include "zulBase/zulSVehicle.h"

// A tracked vehicle's state record for replication; native code only
// constructs it.
struct FTreadCraftState {
  FVector ChassisPosition;
  FQuat ChassisQuaternion;
  FVector ChassisLinVel;
  FVector ChassisAngVel;
  FLOAT ServerThrottle;
  FLOAT ServerSteering;
};

class AzulTreadCraft : public AzulSVehicle {
  DECLARE_CLASS(AzulTreadCraft, AzulSVehicle, 0x804, "zulBase")

public:
  TArrayNoInit<INT> RepulsorContacts;  // ground contacts of each repulsor at the last frame
  FLOAT MaxThrust;                     // forward force per throttle; the speed of full turning
  FLOAT TurnTorque;
  FLOAT LongDamping;
  FLOAT TurnSpeedDamping;
  FLOAT LatDamping;
  FLOAT ParkedDamping;  // added to forward and sideways damping without a driver
  FLOAT YawDamping;
  FLOAT ThrustPitchTorque;
  FLOAT PitchDamping;
  FLOAT TurnThrust;
  FLOAT RollDamping;
  FLOAT IdleDamping;
  FLOAT IdleYawDamping;
  FLOAT ReverseSteerThreshold;  // below this throttle steering reverses
  FLOAT WheelSteerSpeed;        // degrees per second
  FLOAT WheelSteerAngle;
  FLOAT MaxWheelSteerAngle;
  FLOAT TreadMPH;
  FLOAT OutputThrottle;
  FLOAT OutputSteering;
  FTreadCraftState TreadState;
  FTreadCraftState OldTreadState;

  virtual ~AzulTreadCraft() { ConditionalDestroy(); }

  INT* GetOptimizedRepList(BYTE* InDefault, void* Retire, INT* Ptr, void* Map, void* Channel) override {
    return Ptr;
  }
  // The base's frame, then the inputs copied on the authority and the
  // repulsors' contact counts.
  UBOOL Tick(FLOAT DeltaTime, INT TickType) override;
  void PostNetReceive() override {}
  // The tracked drive: thrust, damping, steering and turning torques.
  void UpdateVehicle(FLOAT DeltaTime) override;

  // The operation the tracked vehicle adds.
  virtual void PackState() {}
};
