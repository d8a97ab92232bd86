// The rigid-body actor and parameter classes: the rigid-body actor, the
// constraint actors (ball-and-socket, hinge, cone limit, car-wheel joint),
// the tyre, the simple vehicle, and the parameter chain from pure collision
// to full rigid bodies and ragdolls. Registered with the bases their script
// classes have; their members come with the code that uses them. Engine code
// may include it.
#pragma once

#include "Engine/Actors/Pawn.h"
#include "Engine/Physics/SVehicleParts.h"

class AKActor : public AActor {
  DECLARE_CLASS(AKActor, AActor, 0, "Engine")

public:
  virtual ~AKActor() { ConditionalDestroy(); }
};

class AKConstraint : public AKActor {
  DECLARE_CLASS(AKConstraint, AKActor, 0, "Engine")

public:
  virtual ~AKConstraint() { ConditionalDestroy(); }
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

class UKineticParamsRBFull : public UKineticParams {
  DECLARE_CLASS(UKineticParamsRBFull, UKineticParams, 0, "Engine")

public:
  virtual ~UKineticParamsRBFull() { ConditionalDestroy(); }
};

class UKineticParamsSkel : public UKineticParams {
  DECLARE_CLASS(UKineticParamsSkel, UKineticParams, 0, "Engine")

public:
  virtual ~UKineticParamsSkel() { ConditionalDestroy(); }
};
