// The script tables of the rigid-body structs, for the native and event
// tables that hold them. Engine/Physics/ sources include it.
#pragma once

#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Physics/KineticBody.h"

BEGIN_SCRIPT_STRUCT(_FKRBVec, "KRBVec")
  SCRIPT_PROPERTY(X, 0)
  SCRIPT_PROPERTY(Y, 0)
  SCRIPT_PROPERTY(Z, 0)
END_SCRIPT_STRUCT(_FKRBVec)

BEGIN_SCRIPT_STRUCT(_FKRigidBodyState, "KRigidBodyState")
  SCRIPT_PROPERTY(Position, 0)
  SCRIPT_PROPERTY(Quaternion, 0)
  SCRIPT_PROPERTY(LinVel, 0)
  SCRIPT_PROPERTY(AngVel, 0)
END_SCRIPT_STRUCT(_FKRigidBodyState)

BEGIN_SCRIPT_STRUCT(_FKSimParams, "KSimParams")
  SCRIPT_PROPERTY(GammaRate, 0)
  SCRIPT_PROPERTY(WorldEpsilon, 0)
  SCRIPT_PROPERTY(PenetrationAllowance, 0)
  SCRIPT_PROPERTY(PenetrationScale, 0)
  SCRIPT_PROPERTY(ContactSoftness, 0)
  SCRIPT_PROPERTY(MaxPenetrationDepth, 0)
  SCRIPT_PROPERTY(MaxStepTime, 0)
END_SCRIPT_STRUCT(_FKSimParams)
