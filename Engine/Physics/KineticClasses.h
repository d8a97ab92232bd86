// The rigid-body actor and parameter classes: the rigid-body actor, the
// constraint actors (ball-and-socket, hinge, cone limit, car-wheel joint),
// the tyre, the simple vehicle, and the parameter chain from pure collision
// to full rigid bodies and ragdolls. Registered with the bases their script
// classes have; the actor classes' members come with the code that uses them. Engine code
// may include it.
#pragma once

#include "Engine/Actors/Pawn.h"
#include "Engine/Physics/SVehicle.h"
#include "Engine/Physics/SVehicleParts.h"

class AKActor : public AActor {
  DECLARE_CLASS(AKActor, AActor, 0, "Engine")

public:
  virtual ~AKActor() { ConditionalDestroy(); }
  // A spawned rigid-body actor without parameters gets plain ones (a
  // constraint keeps none).
  virtual void Spawned() override;
};

// A joint between two actors' rigid bodies, or one body and the world,
// placed in a level: its location and rotation give the joint frame.
class AKConstraint : public AKActor {
  DECLARE_CLASS(AKConstraint, AKActor, 0, "Engine")

public:
  static constexpr DWORD bNoJoinedCollision = 0x80000000u;  // ConstraintFlags
  static constexpr DWORD bRecomputeFrames = 0x80000000u;    // FrameFlags

  FKdtConstraint* JointHandle;  // transient; the kit joint while one is made
  AActor* JoinedActor1;         // required
  AActor* JoinedActor2;         // none: the first joins the world
  FName JoinedBone1;            // a ragdoll's bone to join (none: the nearest)
  FName JoinedBone2;
  DWORD ConstraintFlags;
  // The joint frame in each body's frame (the world's without a second
  // body), kit units.
  FVector Frame1Position;
  FVector Frame1PrimaryAxis;
  FVector Frame1SecondaryAxis;
  FVector Frame2Position;
  FVector Frame2PrimaryAxis;
  FVector Frame2SecondaryAxis;
  DWORD FrameFlags;
  FLOAT ForceEventThreshold;  // KForceExceed above it

  virtual ~AKConstraint() { ConditionalDestroy(); }
  // A constraint has no collision model.
  virtual void* getKModel() const override { return nullptr; }
  FKdtConstraint* getKConstraint() const { return JointHandle; }
  void PostEditChange() override;
  // Recomputes the frames from the placement after an editor move.
  void PostEditMove() override;
  // Ticks after its owner and both joined actors.
  UBOOL CheckOwnerUpdated() override;
  // Follows the joint, and raises KForceExceed.
  void physKinetic(FLOAT DeltaTime) override;
  void preKineticStep(FLOAT DeltaTime) override {}
  void postKineticStep() override {}
  // Pushes the members into the joint.
  virtual void KUpdateConstraintParams() {}
  // Editor drawing; the editor is not part of the product.
  virtual void RenderEditorSelected() {}
  void eventKForceExceed(FLOAT Force);
  DECLARE_FUNCTION(execKGetConstraintForce);
  DECLARE_FUNCTION(execKGetConstraintTorque);
  DECLARE_FUNCTION(execKUpdateConstraintParams);
};

class AKBSJoint : public AKConstraint {
  DECLARE_CLASS(AKBSJoint, AKConstraint, 0, "Engine")

public:
  virtual ~AKBSJoint() { ConditionalDestroy(); }
};

// Angles are rotation units (65536 a turn).
class AKHinge : public AKConstraint {
  DECLARE_CLASS(AKHinge, AKConstraint, 0, "Engine")

public:
  enum EHingeMode : BYTE { HINGE_Free, HINGE_Fixed, HINGE_Motor, HINGE_Controlled };
  static constexpr DWORD bUseSecondTarget = 0x80000000u;  // HingeFlags

  BYTE HingeMode;
  FLOAT LimitStiffness;  // both stops
  FLOAT LimitDamping;
  FLOAT MotorSpeed;  // rotation units per second
  FLOAT MotorTorque;
  FLOAT TargetAngle;
  FLOAT ControlGap;
  FLOAT SecondTargetAngle;
  DWORD HingeFlags;
  FLOAT MeasuredAngle;  // after the last step

  virtual ~AKHinge() { ConditionalDestroy(); }
  void preKineticStep(FLOAT DeltaTime) override;
  void KUpdateConstraintParams() override;
};

class AKConeLimit : public AKConstraint {
  DECLARE_CLASS(AKConeLimit, AKConstraint, 0, "Engine")

public:
  FLOAT HalfAngle;  // rotation units
  FLOAT ConeStiffness;
  FLOAT ConeDamping;

  virtual ~AKConeLimit() { ConditionalDestroy(); }
  void KUpdateConstraintParams() override;
};

// A wheel body on a chassis: steering, drive, brake and suspension.
class AKCarWheelJoint : public AKConstraint {
  DECLARE_CLASS(AKCarWheelJoint, AKConstraint, 0, "Engine")

public:
  static constexpr DWORD bSteeringFixed = 0x80000000u;  // SteerFlags

  FLOAT TargetSteer;    // rotation units
  FLOAT SteerDeadband;  // rotation units
  FLOAT SteerForce;
  FLOAT SteerRate;  // rotation units per second
  DWORD SteerFlags;
  FLOAT WheelMotorForce;
  FLOAT WheelMotorSpeed;  // rotation units per second
  FLOAT WheelBrakeForce;
  FLOAT SpringGain;
  FLOAT SpringDampGain;
  FLOAT SpringUpperLimit;
  FLOAT SpringLowerLimit;
  FLOAT SpringRestPoint;
  FLOAT SpringOffset;  // output, engine units

  virtual ~AKCarWheelJoint() { ConditionalDestroy(); }
  void preKineticStep(FLOAT DeltaTime) override;
  void KUpdateConstraintParams() override;
  DECLARE_FUNCTION(execKGetWheelAngle);
};

// The steering motor's speed (radians per second) toward Target from
// Current: full Rate outside the Deadband, in proportion within it; a
// positive speed turns the angle down.
FLOAT KCarWheelSteeringSpeed(FLOAT Target, FLOAT Current, FLOAT Deadband, FLOAT Rate);

// A wheel body held to its chassis by a car-wheel joint: its contacts with
// the ground get tyre friction and slip from its members, and report the
// ground contact back into it.
class AKTire : public AKActor {
  DECLARE_CLASS(AKTire, AKActor, 0, "Engine")

public:
  static constexpr DWORD bTouchingGround = 0x80000000u;  // TireFlags

  AKConstraint* ChassisJoint;  // the car-wheel joint holding the tyre
  FLOAT ForwardFriction;       // along the rolling direction (x the ground's friction scale)
  FLOAT SideFriction;          // across it
  FLOAT ForwardSlipLimit;
  FLOAT SideSlipLimit;
  FLOAT BaseSlip;     // slip at zero spin
  FLOAT SlipPerSpin;  // slip added per radian per second of spin
  FLOAT TireSoftness;
  FLOAT TireAdhesion;  // maximum adhesive force of a contact
  FLOAT TireRestitution;
  // Outputs of the last contact generation.
  DWORD TireFlags;
  FLOAT ContactSlipSpeed;       // tangential slip speed, kit units
  FVector ContactSlipVelocity;  // tangential slip velocity, engine units
  FLOAT WheelSpinRate;          // spin about the hinge axis, rotation units per second
  INT ContactMaterial;          // the ground triangle's material's surface type, 0 without one

  void StaticConstructor();
  virtual ~AKTire() { ConditionalDestroy(); }
  // The repulsor update, then the outputs reset for the coming contacts.
  virtual void preContactUpdate() override;
};

// A rigid body with its own inertia tensor and centre of mass.
class UKineticParamsRBFull : public UKineticParams {
  DECLARE_CLASS(UKineticParamsRBFull, UKineticParams, 0, "Engine")

public:
  FLOAT KInertiaTensor[6];  // per unit mass and unit scale: xx, xy, xz, yy, yz, zz
  FVector KCOMOffset;       // kit units, from the body origin

  virtual ~UKineticParamsRBFull() { ConditionalDestroy(); }
};

// A ragdoll.
class UKineticParamsSkel : public UKineticParams {
  DECLARE_CLASS(UKineticParamsSkel, UKineticParams, 0, "Engine")

public:
  static constexpr DWORD bKConvulse = 0x80000000u;            // SkelFlags
  static constexpr DWORD bKLooseLimitsAtStart = 0x40000000u;  // SkelFlags: limits five-fold at creation
  static constexpr DWORD bKKeepRagdoll = 0x80000000u;         // KeepFlags: never frozen for another

  FStringNoInit KSkeletonAsset;  // the ragdoll asset's name
  DWORD SkelFlags;
  FRange KConvulseInterval;  // seconds between convulsions
  FVector KHitStart;         // the killing shot, engine units
  FVector KHitEnd;
  FLOAT KHitStrength;  // 0: no impulse
  DWORD KeepFlags;

  virtual ~UKineticParamsSkel() { ConditionalDestroy(); }
};
