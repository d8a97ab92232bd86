// Registration of the firing controllers (their script layout and natives
// are in FiringControllers.cpp; the debugging aids register in
// AIDebugAids.cpp, the tank controllers in TankController.cpp and
// TankGunController.cpp).
#include "zulAI/AIControllerClasses.h"

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"

IMPLEMENT_CLASS(AFiringControllerBase)
IMPLEMENT_CLASS(AFiringControllerInfantry)
SCRIPT_LAYOUT_EMPTY(AFiringControllerInfantry)
IMPLEMENT_CLASS(AFiringControllerMG)
SCRIPT_LAYOUT_EMPTY(AFiringControllerMG)
IMPLEMENT_CLASS(AFiringControllerHalftrackMG)
SCRIPT_LAYOUT_EMPTY(AFiringControllerHalftrackMG)
