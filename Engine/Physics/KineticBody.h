// The script structs of an actor's rigid body: a vector of the kit's, the
// body's state and the global simulation parameters. The operations on the
// body are AActor's (KWake, KGetRigidBodyState, KAddForces, ...). Engine and
// game code may include it.
#pragma once

#include "Core/Foundation/MathTypes.h"

// A vector as script hands it to the rigid-body natives (no unit change).
struct _FKRBVec {
  FLOAT X;
  FLOAT Y;
  FLOAT Z;
};

// Componentwise, without a change of units.
inline FVector KRBVecToVector(const _FKRBVec& V) { return FVector(V.X, V.Y, V.Z); }

// The state of an actor's body: position (engine units), orientation (X, Y,
// Z, W; the kit orders W first), linear velocity (engine units per second)
// and angular velocity (radians per second).
struct _FKRigidBodyState {
  _FKRBVec Position;
  FQuat Quaternion;
  _FKRBVec LinVel;
  _FKRBVec AngVel;
};

// The seven global simulation parameters, in the order the glue's block
// keeps them.
struct _FKSimParams {
  FLOAT GammaRate;
  FLOAT WorldEpsilon;
  FLOAT PenetrationAllowance;
  FLOAT PenetrationScale;
  FLOAT ContactSoftness;
  FLOAT MaxPenetrationDepth;
  FLOAT MaxStepTime;
};

// The records of the rigid-body mode's script events.
struct AActor_eventKApplyForce_Parms {
  FVector Force;   // kit units
  FVector Torque;
};
struct AActor_eventKUpdateState_Parms {
  _FKRigidBodyState NewState;
  DWORD ReturnValue;
};
