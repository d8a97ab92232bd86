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

// One wheel of a ray-cast vehicle: each step it casts a ray down from above
// its rest centre and, where the ray meets the ground, holds the chassis up
// with a soft contact carrying tyre friction and slip. Axes are 0 X, 1 Y,
// 2 Z; steer types (script's) 1 steers with the car, 2 opposite, other fixed.
class USVehicleWheel : public UObject {
  DECLARE_CLASS(USVehicleWheel, UObject, 0, "Engine")

public:
  static constexpr DWORD bSpinReversed = 0x80000000u;    // WheelFlags: the spin angle runs backward
  static constexpr DWORD bHandbrakeWheel = 0x40000000u;  // WheelFlags: the hand brake scales its side grip
  static constexpr DWORD bReactionTorque = 0x20000000u;  // WheelFlags: its drive torque turns the body
  static constexpr DWORD bTouchingGround = 0x80000000u;  // GroundFlags: touched at the last contact update

  FLOAT SteerDegrees;
  FLOAT WheelDriveForce;  // along RollDirection at the wheel, kit units
  FLOAT SideGrip;         // across the rolling direction; below 0.01 the contact has ForwardGrip's only
  FLOAT ForwardGrip;      // along the rolling direction
  FLOAT SideSlipFactor;
  FLOAT ForwardSlipFactor;
  FLOAT AxleTorque;  // about SteeredAxle, on the chassis
  FName WheelBone;
  BYTE WheelSpinAxis;
  BYTE WheelSteerAxis;
  BYTE SteerType;
  FVector WheelBoneOffset;  // wheel centre in the bone's frame
  FLOAT TyreRadius;
  FLOAT WheelInertia;
  DWORD WheelFlags;
  FLOAT SpringSoftness;
  FLOAT SpringDepthScale;   // compression (kit units) to penetration
  FLOAT SpringDepthOffset;  // kit units taken off the compression
  FLOAT TyreBounce;
  FLOAT TyreStick;    // largest adhesive force
  FLOAT SpringTravel; // past it the contact is hard
  FLOAT RayStartOffset;   // the ray starts this far above the rest centre
  FLOAT BoneTravelLimit;  // largest offset given to the wheel bone
  FName ArmBone;
  BYTE ArmAxis;
  FInterpCurve LongFrictionFunc;  // |spin slip| -> friction
  FInterpCurve LatSlipFunc;       // drift angle -> side slip factor
  FLOAT HandbrakeFrictionFactor;
  FLOAT HandbrakeSlipFactor;
  FVector RestCentre;  // vehicle frame, from the reference pose
  FLOAT ArmLever;
  // Outputs of the last contact update.
  DWORD GroundFlags;
  FLOAT GroundLoad;  // the contact's normal force in the step before, not below 0
  FVector RollDirection;
  FVector SteeredAxle;
  FLOAT SpinRate;  // radians per second, set by script
  FLOAT DriftAngle;     // degrees between the rolling direction and the ground slip, 0 to 90
  FLOAT SpinSlipSpeed;  // TyreRadius x SpinRate less the ground speed along RollDirection
  FLOAT SpringOffset;   // compression, engine units
  FLOAT SpinAngle;      // rotator units
  FKdtContactGroup* GroundContact;  // transient; from the first touch until the body goes

  virtual ~USVehicleWheel() { ConditionalDestroy(); }
  // Keeps the wheel's ground contact on Vehicle's body for the coming
  // contacts; true when the wheel touches ground.
  virtual UBOOL preContactUpdate(AActor* Vehicle);
  // Releases the ground contact.
  virtual void KTermSVehicleDynamics();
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

// A ray that pushes its body off the ground it meets: each contact update
// (AActor::preContactUpdate) casts it from the repulsor and, over ground
// flatter than about 45 degrees, keeps one soft frictionless contact.
class AKRepulsor : public AActor {
  DECLARE_CLASS(AKRepulsor, AActor, 0, "Engine")

public:
  static constexpr DWORD bRepelActive = 0x80000000u;    // the ray is cast
  static constexpr DWORD bRepelTouching = 0x40000000u;  // pushed at the last update

  DWORD RepelFlags;
  FVector RepelDir;     // world space
  FLOAT RepelRange;     // ray length in units of RepelDir
  FLOAT RepelSoftness;  // its magnitude is used
  FLOAT RepelDepthScale;   // penetration per engine unit of ground above the ray's end
  FLOAT RepelDepthOffset;  // engine units
  FColor RepelHitColor;    // the last hit surface's colour
  FKdtContactGroup* RepelContact;  // transient; kept, disabled and empty, between hits

  virtual ~AKRepulsor() { ConditionalDestroy(); }
  // Releases the contact, then the actor's Destroy.
  virtual void Destroy() override;
};

// Disables and destroys a contact group made for a wheel or a repulsor and
// clears the handle; nothing for none.
void KDestroyOwnContactGroup(FKdtContactGroup*& Group);
