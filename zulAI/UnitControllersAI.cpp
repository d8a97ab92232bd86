// The AI squads' controllers: registration and the berserk test.
#include "zulAI/UnitControllersAI.h"

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"

// Registers the AI squad controllers and their script-visible fields, binds the formation natives
// to script, and decides whether an infantry squad is berserk. The berserk state is not stored as
// a flag but worked out on each query from a start time and a duration.
IMPLEMENT_CLASS(AUnitControllerAI)
BEGIN_SCRIPT_LAYOUT(AUnitControllerAI)
  SCRIPT_PROPERTY(SuppressionLevel, 0)
END_SCRIPT_LAYOUT(AUnitControllerAI)
IMPLEMENT_CLASS(AUnitControllerAIInfantry)
BEGIN_SCRIPT_LAYOUT(AUnitControllerAIInfantry)
  SCRIPT_PROPERTY(BerserkStartTime, 0)
  SCRIPT_PROPERTY(BerserkDuration, 0)
END_SCRIPT_LAYOUT(AUnitControllerAIInfantry)

BEGIN_SCRIPT_NATIVE_FUNCTION(AUnitControllerAI, BuildFormationNavPointCache, -1, 0)
  SCRIPT_PARM(MinEntries, 0)
END_SCRIPT_NATIVE_FUNCTION(AUnitControllerAI, BuildFormationNavPointCache, -1)
SCRIPT_NATIVE_FUNCTION_NO_PARMS(AUnitControllerAI, ExpandFormationNavPointCache, -1, 0)
BEGIN_SCRIPT_NATIVE_FUNCTION(AUnitControllerAI, FormationDirection, -1, 0)
  SCRIPT_PARM(Node, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AUnitControllerAI, FormationDirection, -1)

FNativeEntry GzulAIAUnitControllerAINatives[] = {
    MAP_NATIVE(AUnitControllerAI, execBuildFormationNavPointCache)
    MAP_NATIVE(AUnitControllerAI, execExpandFormationNavPointCache)
    MAP_NATIVE(AUnitControllerAI, execFormationDirection)
    {nullptr, nullptr},
};
IMPLEMENT_NATIVE_LOOKUP(zulAI, AUnitControllerAI)

INT AUnitControllerAIInfantry::IsBerserk() {
  // The start must be above 0, or an unset one would read as berserk early in a level: at time 5
  // with duration 10, 5 - 0 <= 10 would hold.
  return BerserkStartTime > 0.f && LevelTime() - BerserkStartTime <= BerserkDuration;
}
