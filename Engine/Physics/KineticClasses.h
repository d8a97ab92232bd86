// The rigid-body actor and parameter classes: the rigid-body actor, the
// constraint actors (ball-and-socket, hinge, cone limit, car-wheel joint),
// the tyre, the simple vehicle, and the parameter chain from pure collision
// to full rigid bodies and ragdolls. Registered with the bases their script
// classes have; the actor classes' members come with the code that uses them. Engine code
// may include it.
#pragma once

#include "Engine/Actors/Pawn.h"
#include "Engine/Physics/SVehicleParts.h"

class AKActor : public AActor {
  DECLARE_CLASS(AKActor, AActor, 0, "Engine")

public:
  virtual ~AKActor() { ConditionalDestroy(); }
  // A spawned rigid-body actor without parameters gets plain ones (a
  // constraint keeps none).
  virtual void Spawned() override;
};

class AKConstraint : public AKActor {
  DECLARE_CLASS(AKConstraint, AKActor, 0, "Engine")

public:
  virtual ~AKConstraint() { ConditionalDestroy(); }
  // A constraint has no collision model.
  virtual void* getKModel() const override { return nullptr; }
};

class AKBSJoint : public AKConstraint {
  DECLARE_CLASS(AKBSJoint, AKConstraint, 0, "Engine")

public:
  virtual ~AKBSJoint() { ConditionalDestroy(); }
};

class AKHinge : public AKConstraint {
  DECLARE_CLASS(AKHinge, AKConstraint, 0, "Engine")

public:
  virtual ~AKHinge() { ConditionalDestroy(); }
};

class AKConeLimit : public AKConstraint {
  DECLARE_CLASS(AKConeLimit, AKConstraint, 0, "Engine")

public:
  virtual ~AKConeLimit() { ConditionalDestroy(); }
};

class AKCarWheelJoint : public AKConstraint {
  DECLARE_CLASS(AKCarWheelJoint, AKConstraint, 0, "Engine")

public:
  virtual ~AKCarWheelJoint() { ConditionalDestroy(); }
};

class AKTire : public AKActor {
  DECLARE_CLASS(AKTire, AKActor, 0, "Engine")

public:
  virtual ~AKTire() { ConditionalDestroy(); }
};

class ASVehicle : public AVehicle {
  DECLARE_CLASS(ASVehicle, AVehicle, 0x4, "Engine")

public:
  virtual ~ASVehicle() { ConditionalDestroy(); }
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
