// Registration, script tables and events of the game classes' least forms.
#include "zulBase/GameStandIns.h"

#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "zulBase/zulBaseNames.h"
#include "zulBase/zulPawn.h"

// Registers the two weapon classes with empty script layouts and lets C++ ask a turret's script
// whether a target is in its cone of fire.
IMPLEMENT_CLASS(AzulWeapon)
SCRIPT_LAYOUT_EMPTY(AzulWeapon)
IMPLEMENT_CLASS(ATurretWeapon)
SCRIPT_LAYOUT_EMPTY(ATurretWeapon)

BEGIN_SCRIPT_EVENT(ATurretWeapon, TargetIsInMyConeOfFire, 0)
  SCRIPT_PARM(Target, 0)
  SCRIPT_BOOL_PARM(bFlag, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_EVENT(ATurretWeapon, TargetIsInMyConeOfFire)

// Their natives come with the classes' own subsystems.
FNativeEntry GzulBaseAzulWeaponNatives[] = {{nullptr, nullptr}};
IMPLEMENT_NATIVE_LOOKUP(zulBase, AzulWeapon)

UBOOL ATurretWeapon::eventTargetIsInMyConeOfFire(AzulPawn* Target, UBOOL bFlag) {
  zulBase_RegisterNames();
  // ReturnValue starts at 0, so the answer stays false when no script event fills it in. bFlag is
  // turned into the script's own true value first.
  ATurretWeapon_eventTargetIsInMyConeOfFire_Parms Parms{Target, bFlag ? SCRIPT_TRUE : 0u, 0};
  RaiseScriptEvent(this, ZULBASE_TargetIsInMyConeOfFire, &Parms);
  return Parms.ReturnValue != 0;
}
