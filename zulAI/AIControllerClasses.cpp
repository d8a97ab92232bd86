// Registration of the AI package's classes whose native halves come later
// (the debugging aids register in AIDebugAids.cpp; the firing controllers'
// script layout and natives are in FiringControllers.cpp).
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
IMPLEMENT_CLASS(ATankController)
SCRIPT_LAYOUT_EMPTY(ATankController)
IMPLEMENT_CLASS(ATankGunController)
SCRIPT_LAYOUT_EMPTY(ATankGunController)

// Their natives come with the tank code.
FNativeEntry GzulAIATankControllerNatives[] = {{nullptr, nullptr}};
IMPLEMENT_NATIVE_LOOKUP(zulAI, ATankController)
FNativeEntry GzulAIATankGunControllerNatives[] = {{nullptr, nullptr}};
IMPLEMENT_NATIVE_LOOKUP(zulAI, ATankGunController)
