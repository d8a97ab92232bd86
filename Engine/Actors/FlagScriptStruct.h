// The script table of the timed flag FFlag, for the layouts of classes that
// declare FFlag members (its home is AActor, in Actor.cpp).
#pragma once

#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Actor.h"

BEGIN_SCRIPT_STRUCT(FFlag, "Flag")
  SCRIPT_PROPERTY(Value, 0)
  SCRIPT_PROPERTY(bJustSet, 0)
  SCRIPT_PROPERTY(bJustCleared, 0)
  SCRIPT_PROPERTY(SetTime, 0)
  SCRIPT_PROPERTY(ClearTime, 0)
  SCRIPT_PROPERTY(Duration, 0)
END_SCRIPT_STRUCT(FFlag)
