// The machine-gun firing controllers' native: StopWaiting cuts the wait
// between bursts short, by the controller's own rule for a Sleep.
#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/ControllerLatent.h"
#include "zulAI/AIControllerClasses.h"

SCRIPT_NATIVE_FUNCTION_NO_PARMS(AFiringControllerMG, StopWaiting, -1, 0)
SCRIPT_NATIVE_FUNCTION_NO_PARMS(AFiringControllerHalftrackMG, StopWaiting, -1, 0)

void AFiringControllerMG::execStopWaiting(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  ControllerLatent::StopWaiting(this);
}
IMPLEMENT_FUNCTION(AFiringControllerMG, -1, execStopWaiting)

void AFiringControllerHalftrackMG::execStopWaiting(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  ControllerLatent::StopWaiting(this);
}
IMPLEMENT_FUNCTION(AFiringControllerHalftrackMG, -1, execStopWaiting)

FNativeEntry GzulAIAFiringControllerHalftrackMGNatives[] = {
    MAP_NATIVE(AFiringControllerHalftrackMG, execStopWaiting)
    {nullptr, nullptr},
};
IMPLEMENT_NATIVE_LOOKUP(zulAI, AFiringControllerHalftrackMG)
FNativeEntry GzulAIAFiringControllerMGNatives[] = {
    MAP_NATIVE(AFiringControllerMG, execStopWaiting)
    {nullptr, nullptr},
};
IMPLEMENT_NATIVE_LOOKUP(zulAI, AFiringControllerMG)
