// The Gameplay package's class list, lookup functions and the scripted
// controller's registration.
#include "Gameplay/GameplayClasses.h"

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Gameplay/MPMissionList.h"
#include "Gameplay/ScriptedController.h"

IMPLEMENT_CLASS(AScriptedController)
SCRIPT_LAYOUT_EMPTY(AScriptedController)

const FNativeLookupFunc GGameplayNativeLookups[1] = {FindGameplayUzulMPMissionListNative};

INT RegisterGameplayClasses() {
  UzulMPMissionList::StaticClass();
  AScriptedController::StaticClass();
  return 2;
}
