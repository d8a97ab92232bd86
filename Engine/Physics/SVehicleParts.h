// The parts of a rigid-body vehicle that the physics integration owns: the
// wheel object (bones, axes, suspension, contact and tyre state, the force
// and torque of the step), the rigid-body parameters with their repulsors and
// contact flag, and the repulsor actor. Their data is what the game's crafts
// read and write; the physics kit's contact and force work on them comes with
// the kit (until then a wheel's contact is its bWheelOnGround flag as set).
// Engine and game code may include it.
#pragma once

#include "Core/Foundation/MathCurve.h"
#include "Engine/Actors/Actor.h"

struct FKdtContactGroup;
class AKRepulsor;

// One wheel of a rigid-body vehicle. Axes are 0 X, 1 Y, 2 Z; steer types
// 1 steers with the car, 2 opposite, other fixed.
class USVehicleWheel : public UObject {
  DECLARE_CLASS(USVehicleWheel, UObject, 0, "Engine")

public:
  static constexpr DWORD bHandbrakeWheel = 0x80000000u;  // the hand brake scales its lateral grip
  static constexpr DWORD bReactionTorque = 0x40000000u;  // its drive torque turns the body
  static constexpr DWORD bReverseSpin = 0x20000000u;     // the spin angle runs backward
  static constexpr DWORD bWheelOnGround = 0x10000000u;   // touched the ground at the last contact update

  // Set-up.
  FName BoneName;
  FVector BoneOffset;  // wheel centre in the bone's frame
  FName SupportBoneName;
  BYTE SupportBoneAxis;
  BYTE WheelAxis;
  BYTE SteerAxis;
  BYTE SteerType;
  FLOAT WheelRadius;
  FLOAT WheelInertia;
  FLOAT SuspensionTravel;  // the suspension position's upper limit
  FInterpCurve LongFrictionFunc;  // |longitudinal skid| -> friction
  FInterpCurve LatSlipFunc;       // lateral skid -> lateral skid factor
  DWORD WheelFlags;
  FLOAT HandbrakeFrictionFactor;
  FLOAT HandbrakeSlipFactor;
  // State.
  FVector WheelPosition;       // vehicle space, from the reference pose
  FLOAT SupportPivotDistance;  // from the support bone's pivot
  FLOAT SteerAngle;            // degrees
  FLOAT SpinRate;              // radians per second
  INT SpinAngle;               // rotator units, kept to 16 bits
  FLOAT SuspensionPosition;
  FLOAT ContactOffset;
  FLOAT SuspensionOffset;
  FLOAT TireLoad;  // contact force of the last contact update
  FLOAT SlipLong;  // longitudinal skid of the last contact
  FLOAT SlipLat;   // lateral skid of the last contact
  FLOAT DriveForce;
  FLOAT LongFriction;
  FLOAT LatFriction;
  FLOAT LatSlipFactor;
  FVector WheelForce;  // applied at the wheel this step, times ForceScale
  FLOAT ForceScale;
  FVector WheelTorque;  // applied to the body this step, times TorqueScale
  FLOAT TorqueScale;

  virtual ~USVehicleWheel() { ConditionalDestroy(); }
  // Keeps the wheel's ground contact for Vehicle; true when it touches.
  virtual UBOOL preContactUpdate(AActor* Vehicle) { return (WheelFlags & bWheelOnGround) != 0; }
  // Releases the wheel's physics state.
  virtual void KTermSVehicleDynamics() {}
};

// What pure collision needs of an actor's parameters.
class UKineticParamsCollision : public UObject {
  DECLARE_CLASS(UKineticParamsCollision, UObject, 0, "Engine")

public:
  virtual ~UKineticParamsCollision() { ConditionalDestroy(); }
};

// An actor's rigid-body parameters as the vehicles read them.
class UKineticParams : public UKineticParamsCollision {
  DECLARE_CLASS(UKineticParams, UKineticParamsCollision, 0, "Engine")

public:
  static constexpr DWORD bContactingLevel = 0x80000000u;  // set by the per-contact callback

  TArrayNoInit<AKRepulsor*> Repulsors;
  DWORD KineticFlags;

  virtual ~UKineticParams() { ConditionalDestroy(); }
};

// A line check that pushes its body off the ground.
class AKRepulsor : public AActor {
  DECLARE_CLASS(AKRepulsor, AActor, 0, "Engine")

public:
  static constexpr DWORD bEnableRepulsion = 0x80000000u;  // only enabled repulsors cast their check

  DWORD RepulsorFlags;
  FColor RepulsorColor;  // the ground's colour under it
  FKdtContactGroup* ContactGroup;  // the kit's contacts of its check, or none

  virtual ~AKRepulsor() { ConditionalDestroy(); }
};
