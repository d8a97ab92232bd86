// The script tables of the scene structs, for the tables of the classes that
// hold them. Engine/Scene/ sources include it.
#pragma once

#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Scene/SceneManager.h"

BEGIN_SCRIPT_STRUCT(FOrientation, "Orientation")
  SCRIPT_PROPERTY(OrientationMode, 0)
  SCRIPT_PROPERTY(LookAtActor, 0)
  SCRIPT_PROPERTY(EaseInTime, 0)
  SCRIPT_PROPERTY(bInvertPitchBlend, 0)
  SCRIPT_PROPERTY(bInvertYawBlend, 0)
  SCRIPT_PROPERTY(bInvertRollBlend, 0)
  SCRIPT_PROPERTY(OwnerSubAction, 0)
  SCRIPT_PROPERTY(EaseStartFraction, 0)
  SCRIPT_PROPERTY(EaseEndFraction, 0)
  SCRIPT_PROPERTY(EaseSpanFraction, 0)
  SCRIPT_PROPERTY(BlendFromRotation, 0)
END_SCRIPT_STRUCT(FOrientation)

BEGIN_SCRIPT_STRUCT(FInterpolator, "Interpolator")
  SCRIPT_BOOL(bFinished, bFinished, 0x80000000u, 0)
  SCRIPT_PROPERTY(Progress, 0)
  SCRIPT_PROPERTY(TimeLeft, 0)
  SCRIPT_PROPERTY(Length, 0)
  SCRIPT_PROPERTY(Rate, 0)
  SCRIPT_PROPERTY(RateChange, 0)
END_SCRIPT_STRUCT(FInterpolator)
