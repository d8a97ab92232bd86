// The zulAI package's class list and lookup functions.
#include "zulAI/zulAIClasses.h"

#include "Core/Object/Class.h"
#include "zulAI/AIControllerClasses.h"
#include "zulAI/Mind.h"
#include "zulAI/NavigationController.h"
#include "zulAI/UnitControllersAI.h"

namespace {

using FStaticClass = UClass* (*)();

// The package's classes, in the order of its class list.
const FStaticClass GzulAIClasses[] = {
    &AFiringControllerBase::StaticClass,     &AFiringControllerHalftrackMG::StaticClass,
    &AFiringControllerInfantry::StaticClass, &AFiringControllerMG::StaticClass,
    &AMind::StaticClass,                     &AMindHalftrackMG42Gunner::StaticClass,
    &AMindMG42Gunner::StaticClass,           &AMindPAK88Gunner::StaticClass,
    &AMindPak36Gunner::StaticClass,          &AMindPanzerfaust::StaticClass,
    &AMountController::StaticClass,          &ANavigationController::StaticClass,
    &ATankController::StaticClass,           &ATankGunController::StaticClass,
    &AUnitControllerAI::StaticClass,         &AUnitControllerAIInfantry::StaticClass,
    &UAIDebugCamera::StaticClass,            &UAIDebugTracker::StaticClass,
};

}  // namespace

// Nine of the eighteen classes listed above have a lookup here. The written size makes a tenth
// entry a compile error, but removing one without lowering the 9 would compile and leave a null
// pointer in the last slot.
const FNativeLookupFunc GzulAINativeLookups[9] = {
    FindzulAIAFiringControllerBaseNative, FindzulAIAFiringControllerHalftrackMGNative,
    FindzulAIAFiringControllerMGNative,   FindzulAIAMindNative,
    FindzulAIATankControllerNative,       FindzulAIATankGunControllerNative,
    FindzulAIAUnitControllerAINative,     FindzulAIUAIDebugCameraNative,
    FindzulAIUAIDebugTrackerNative,
};

// Calls each StaticClass for its effect alone and drops the class it returns. The calls follow the
// order of the list above, so moving an entry changes when its class is first asked for.
INT RegisterzulAIClasses() {
  for (FStaticClass StaticClass : GzulAIClasses)
    StaticClass();
  // Derived from the array, so it follows edits to the list: eighteen pointers give 18.
  return (INT)(sizeof(GzulAIClasses) / sizeof(GzulAIClasses[0]));
}
