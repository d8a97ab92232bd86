// The hover craft (package "zulBase"): floats on the repulsors of its
// rigid-body parameters and is driven like the chopper in the horizontal
// plane (thrust forward, strafe sideways, heading toward the driver's
// view), without climbing or turbulence. Its repulsors work only while it
// is driven and meet only pawns of its own team. Main thread only.
#pragma once

#include "zulBase/zulSVehicle.h"

// A hover craft's replication state; native code only constructs it.
struct FHoverCraftState {
  FVector ChassisPosition;
  FQuat ChassisQuaternion;
  FVector ChassisLinVel;
  FVector ChassisAngVel;
  FLOAT ServerThrust;
  FLOAT ServerStrafe;
  INT ServerViewPitch;
  INT ServerViewYaw;
};

class AzulHoverCraft : public AzulSVehicle {
  DECLARE_CLASS(AzulHoverCraft, AzulSVehicle, 0x804, "zulBase")

public:
  static constexpr DWORD bHeadingInitialized = 0x80000000u;  // TargetHeading was taken from the body

  FLOAT ThrustForce;
  FLOAT LongDamping;
  FLOAT StrafeForce;
  FLOAT LatDamping;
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
  FLOAT HoverMPH;
  FLOAT TargetHeading;  // radians
  DWORD HoverFlags;
  FLOAT OutputThrust;
  FLOAT OutputStrafe;
  FHoverCraftState HoverState;
  FHoverCraftState OldHoverState;

  virtual ~AzulHoverCraft() { ConditionalDestroy(); }

  INT* GetOptimizedRepList(BYTE* InDefault, void* Retire, INT* Ptr, void* Map, void* Channel) override {
    return Ptr;
  }
  // The base's frame, the inputs copied while driven, and the repulsors
  // switched with bDriving.
  UBOOL Tick(FLOAT DeltaTime, INT TickType) override;
  void PostNetReceive() override {}
  // Anything but a pawn; never a chopper; an engine vehicle; a pawn without
  // a team, or of the craft's own team.
  UBOOL KRepulsorsShouldHit(AActor* Other) override;
  // Thrust, strafe and the heading hold.
  void UpdateVehicle(FLOAT DeltaTime) override;

  // The operation the hover craft adds.
  virtual void PackState() {}
};
