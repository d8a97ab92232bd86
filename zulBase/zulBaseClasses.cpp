// The zulBase package's class list.
#include "zulBase/zulBaseClasses.h"

#include "Core/Object/Class.h"
#include "zulBase/AIPerception.h"
#include "zulBase/AISpeech.h"
#include "zulBase/AIUnits.h"
#include "zulBase/CornerPoint.h"
#include "zulBase/zulWeapon.h"
#include "zulBase/ImpactManager.h"
#include "zulBase/zulPawn.h"
#include "zulBase/zulPawnList.h"
#include "zulBase/zulPlayerController.h"
#include "zulBase/zulSVehicle.h"
#include "zulBase/zulTreadCraft.h"
#include "zulBase/zulChopperCraft.h"
#include "zulBase/zulHoverCraft.h"
#include "zulBase/zulBeacons.h"
#include "zulBase/zulHUD.h"
#include "zulBase/zulPlaneCraft.h"
#include "zulBase/zulVehicle.h"
#include "zulBase/zulWheeledCraft.h"

namespace {

using FStaticClass = UClass* (*)();

// The package's classes, in the order of its class list.
const FStaticClass GzulBaseClasses[] = {
    &ATurretWeapon::StaticClass,      &AUnit::StaticClass,
    &AzulAIController::StaticClass,   &AzulPawn::StaticClass,
    &AzulPawnList::StaticClass,       &AzulPlayerController::StaticClass,
    &AzulWeapon::StaticClass,         &UFieldPromotionFlow::StaticClass,
    &UIAIDebugCamera::StaticClass,    &UVeviraCamera::StaticClass,
    &USeeAndSuppressCache::StaticClass,
    &AzulVehicle::StaticClass,
    &AzulSVehicle::StaticClass,
    &AzulSVehicleFactory::StaticClass,
    &AzulHeadlightProjector::StaticClass,
    &AzulHeadlightCorona::StaticClass,
    &AzulWheeledCraft::StaticClass,
    &AzulTreadCraft::StaticClass,
    &AzulChopperCraft::StaticClass,
    &AzulHoverCraft::StaticClass,
    &AzulPlaneCraft::StaticClass,
    // The soldier AI's classes of the package.
    &AAISpeechManager::StaticClass,   &ACornerPoint::StaticClass,
    &AMultiplayerUnit::StaticClass,   &ATankCornerPoint::StaticClass,
    &AUnitController::StaticClass,    &UVoiceType::StaticClass,
    // The HUD, its icons, the objective beacons and the victory conditions' base.
    &AzulHUD::StaticClass,            &AzulBeacons::StaticClass,
    &AzulBaseVictoryCondition::StaticClass,
    &AInWorldIcon::StaticClass,       &AInWorldAttachTarget::StaticClass,
    &AInWorldTurretIcon::StaticClass, &AInWorldUnitIcon::StaticClass,
    &AHUDClockIcon::StaticClass,
    // Bullet impacts: the manager, its handlers and the bullet hole.
    &UImpactManager::StaticClass,     &AMaterialImpact::StaticClass,
    &AImpactHandlerDefault::StaticClass, &AImpactHandlerDirt::StaticClass,
    &AImpactHandlerGrass::StaticClass, &AImpactHandlerMetal::StaticClass,
    &AImpactHandlerPlaster::StaticClass, &AImpactHandlerShrubbery::StaticClass,
    &AImpactHandlerStone::StaticClass, &AImpactHandlerWood::StaticClass,
    &AImpactHandlerAsparagus::StaticClass, &AImpactHandlerAirExplosions::StaticClass,
    &AImpactHandlerWater::StaticClass, &AImpactHandlerHay::StaticClass,
    &AImpactHandlerFlesh::StaticClass, &AzulBulletImpactDecal::StaticClass,
};

}  // namespace

// The length 20 stands both here and in the header, so a new lookup function needs both changed. A
// twenty-first entry alone does not compile, while a raised length without a new entry leaves a
// null pointer at the end. A const array at namespace scope is private to its source file by
// default; the extern declaration in the included header is what lets the start-up link to it. The
// list covers fewer classes than GzulBaseClasses, 20 against 51, and keeps its own order.
const FNativeLookupFunc GzulBaseNativeLookups[20] = {
    FindzulBaseAzulAIControllerNative,     FindzulBaseAzulPawnNative,
    FindzulBaseAzulPawnListNative,         FindzulBaseAzulPlayerControllerNative,
    FindzulBaseAzulWeaponNative,           FindzulBaseAUnitNative,
    FindzulBaseUFieldPromotionFlowNative,  FindzulBaseUVeviraCameraNative,
    FindzulBaseUSeeAndSuppressCacheNative, FindzulBaseAzulSVehicleNative,
    FindzulBaseAAISpeechManagerNative,     FindzulBaseACornerPointNative,
    FindzulBaseATankCornerPointNative,     FindzulBaseAUnitControllerNative,
    FindzulBaseUVoiceTypeNative,           FindzulBaseAzulBeaconsNative,
    FindzulBaseAzulHUDNative,              FindzulBaseAHUDClockIconNative,
    FindzulBaseAInWorldUnitIconNative,     FindzulBaseUImpactManagerNative,
};

// Walks GzulBaseClasses from first to last. A class added to the package has to be entered in that
// table as well, because the loop reaches only what is listed there.
INT RegisterzulBaseClasses() {
  // The table holds the addresses of accessor functions rather than class pointers, so filling it
  // runs no class code; the classes are first asked for by these calls. The returned UClass is
  // dropped because only the call itself matters here.
  for (FStaticClass StaticClass : GzulBaseClasses)
    StaticClass();
  // Byte size over entry size, so the number follows the table without a constant to maintain:
  // with 8-byte pointers 408 / 8 = 51. It counts entries, so a class listed twice would count
  // twice.
  return (INT)(sizeof(GzulBaseClasses) / sizeof(GzulBaseClasses[0]));
}
