// The AI squads' controllers: registration and the berserk test.
#include "zulAI/UnitControllersAI.h"

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"

IMPLEMENT_CLASS(AUnitControllerAI)
BEGIN_SCRIPT_LAYOUT(AUnitControllerAI)
  SCRIPT_PROPERTY(SuppressionLevel, 0)
END_SCRIPT_LAYOUT(AUnitControllerAI)
IMPLEMENT_CLASS(AUnitControllerAIInfantry)
BEGIN_SCRIPT_LAYOUT(AUnitControllerAIInfantry)
  SCRIPT_PROPERTY(BerserkStartTime, 0)
  SCRIPT_PROPERTY(BerserkDuration, 0)
END_SCRIPT_LAYOUT(AUnitControllerAIInfantry)

// The formation cache's natives come with the formation search.
FNativeEntry GzulAIAUnitControllerAINatives[] = {{nullptr, nullptr}};
IMPLEMENT_NATIVE_LOOKUP(zulAI, AUnitControllerAI)

INT AUnitControllerAIInfantry::IsBerserk() {
  return BerserkStartTime > 0.f && LevelTime() - BerserkStartTime <= BerserkDuration;
}
