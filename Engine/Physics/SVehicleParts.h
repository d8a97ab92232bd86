// The parts of a rigid-body vehicle that the physics integration owns: the
// wheel object (bones, axes, suspension, contact and tyre state, the force
// and torque of the step), the rigid-body parameters (collision and body)
// with their repulsors, and the repulsor actor. Their data is what the game's crafts
// read and write; the physics kit's contact and force work on them comes with
// the kit (until then a wheel's contact is its bWheelOnGround flag as set).
// Engine and game code may include it.
#pragma once

#include "Core/Foundation/MathCurve.h"
#include "Engine/Actors/Actor.h"

struct FKdtConstraint;
struct FKdtContactGroup;
struct FMcdModel;
struct _KineticTriListData;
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

// What pure collision needs of an actor's parameters: the collision model,
// contact friction and restitution, and the summary of the body's contacts
// with the world.
class UKineticParamsCollision : public UObject {
  DECLARE_CLASS(UKineticParamsCollision, UObject, 0, "Engine")

public:
  // CollisionFlags: the body touched the world in the last step (set by the
  // contact callback, cleared before contacts are generated again).
  static constexpr DWORD bContactingWorld = 0x80000000u;

  FMcdModel* KModel;  // transient; the actor's collision model
  FLOAT KDrawScale;   // the actor's draw scales when its body was made
  FVector KDrawScale3D;
  FVector KLastAccel;  // the body's acceleration after the last step, engine units
  FLOAT KFriction;
  FLOAT KRestitution;
  FLOAT KImpactThreshold;
  DWORD CollisionFlags;
  // CalcContactRegion's results: mean contact position (engine units), the
  // mean normal (not normalised), the patch radius (engine units) and the
  // sum of the contact forces along their normals (kit units).
  FVector ContactRegionCenter;
  FVector ContactRegionNormal;
  FLOAT ContactRegionRadius;
  FLOAT ContactRegionNormalForce;

  void StaticConstructor();
  virtual ~UKineticParamsCollision() { ConditionalDestroy(); }
  // Summarises the body's contacts with the world while bContactingWorld is
  // set; nothing without a model with a body.
  void CalcContactRegion();
  DECLARE_FUNCTION(execCalcContactRegion);
};

// An actor's rigid body: mass, damping, gravity scale, speed limits, the
// upright constraint and the repulsors.
class UKineticParams : public UKineticParamsCollision {
  DECLARE_CLASS(UKineticParams, UKineticParamsCollision, 0, "Engine")

public:
  static constexpr DWORD bKStartAwake = 0x80000000u;           // StartFlags
  static constexpr DWORD bKNonSphericalInertia = 0x80000000u;  // InertiaFlags
  // KineticFlags.
  static constexpr DWORD bHighDetailPhysicsOnly = 0x80000000u;  // simulated only at high physics detail
  static constexpr DWORD bClientPhysicsOnly = 0x40000000u;      // never simulated on a dedicated server
  static constexpr DWORD bKSubStepped = 0x20000000u;            // stepped in the substeps
  static constexpr DWORD bKStayUpright = 0x10000000u;
  static constexpr DWORD bKAllowRotate = 0x08000000u;  // the upright body may turn about Z
  static constexpr DWORD bKDestroyOnSimError = 0x04000000u;
  static constexpr DWORD bKCheckWorldPenetration = 0x02000000u;
  static constexpr DWORD bKSafeTime = 0x01000000u;

  FKdtConstraint* StayUprightConstraint;  // transient; while bKStayUpright is on
  _KineticTriListData* KTriList;          // transient; a ragdoll's world triangles
  FLOAT KLastSpeed;
  FLOAT KMass;  // kit mass units
  FLOAT KLinearDamping;
  FLOAT KAngularDamping;
  FLOAT KBuoyancy;
  DWORD StartFlags;
  FVector KStartVelocity;  // engine units per second
  FVector KStartSpin;
  DWORD InertiaFlags;
  FLOAT KActorGravScale;
  FLOAT KVelDropBelowThreshold;  // engine units per second
  FLOAT KSpeedLimit;             // engine units per second
  FLOAT KSpinLimit;              // radians per second
  DWORD KineticFlags;
  FLOAT KSafeTimeSpeedSq;
  FLOAT StayUprightStiffness;
  FLOAT StayUprightDamping;
  TArrayNoInit<AKRepulsor*> RepulsorList;

  void StaticConstructor();
  virtual ~UKineticParams() { ConditionalDestroy(); }
  // Releases the repulsors' contact groups, then the base Destroy.
  virtual void Destroy() override;
  // Pushes the parameters into the live body (none: nothing reaches the kit).
  virtual void PostEditChange() override;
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
