// Registration, script tables and events of the game classes' least forms.
#include "zulBase/GameStandIns.h"

#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "zulBase/zulBaseNames.h"
#include "zulBase/zulPawn.h"

IMPLEMENT_CLASS(AUnit)
SCRIPT_LAYOUT_EMPTY(AUnit)
IMPLEMENT_CLASS(AzulAIController)
SCRIPT_LAYOUT_EMPTY(AzulAIController)
IMPLEMENT_CLASS(UIAIDebugCamera)
SCRIPT_LAYOUT_EMPTY(UIAIDebugCamera)
IMPLEMENT_CLASS(USeeAndSuppressCache)
SCRIPT_LAYOUT_EMPTY(USeeAndSuppressCache)
IMPLEMENT_CLASS(AzulWeapon)
SCRIPT_LAYOUT_EMPTY(AzulWeapon)
IMPLEMENT_CLASS(ATurretWeapon)
SCRIPT_LAYOUT_EMPTY(ATurretWeapon)

BEGIN_SCRIPT_EVENT(AUnit, GetUnitTypeName, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_EVENT(AUnit, GetUnitTypeName)
BEGIN_SCRIPT_EVENT(UIAIDebugCamera, Tick, 0)
  SCRIPT_PARM(DeltaTime, 0)
END_SCRIPT_EVENT(UIAIDebugCamera, Tick)
BEGIN_SCRIPT_EVENT(ATurretWeapon, TargetIsInMyConeOfFire, 0)
  SCRIPT_PARM(Target, 0)
  SCRIPT_BOOL_PARM(bFlag, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_EVENT(ATurretWeapon, TargetIsInMyConeOfFire)

// Their natives come with the classes' own subsystems.
FNativeEntry GzulBaseAUnitNatives[] = {{nullptr, nullptr}};
IMPLEMENT_NATIVE_LOOKUP(zulBase, AUnit)
FNativeEntry GzulBaseAzulAIControllerNatives[] = {{nullptr, nullptr}};
IMPLEMENT_NATIVE_LOOKUP(zulBase, AzulAIController)
FNativeEntry GzulBaseUSeeAndSuppressCacheNatives[] = {{nullptr, nullptr}};
IMPLEMENT_NATIVE_LOOKUP(zulBase, USeeAndSuppressCache)
FNativeEntry GzulBaseAzulWeaponNatives[] = {{nullptr, nullptr}};
IMPLEMENT_NATIVE_LOOKUP(zulBase, AzulWeapon)

FString AUnit::eventGetUnitTypeName() {
  zulBase_RegisterNames();
  AUnit_eventGetUnitTypeName_Parms Parms;
  RaiseScriptEvent(this, ZULBASE_GetUnitTypeName, &Parms);
  return Parms.ReturnValue;
}

void UIAIDebugCamera::eventTick(FLOAT DeltaTime) {
  zulBase_RegisterNames();
  if (!IsProbing(ZULBASE_Tick))
    return;
  UIAIDebugCamera_eventTick_Parms Parms{DeltaTime};
  RaiseScriptEvent(this, ZULBASE_Tick, &Parms);
}

UBOOL ATurretWeapon::eventTargetIsInMyConeOfFire(AzulPawn* Target, UBOOL bFlag) {
  zulBase_RegisterNames();
  ATurretWeapon_eventTargetIsInMyConeOfFire_Parms Parms{Target, bFlag ? SCRIPT_TRUE : 0u, 0};
  RaiseScriptEvent(this, ZULBASE_TargetIsInMyConeOfFire, &Parms);
  return Parms.ReturnValue != 0;
}
