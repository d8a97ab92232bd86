// Registration and script tables of the inventory, weapon and pickup classes.
#include "Engine/Actors/Inventory.h"

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Client/Sound.h"

IMPLEMENT_CLASS(AInventory)
BEGIN_SCRIPT_LAYOUT(AInventory)
  SCRIPT_PROPERTY(NextInventory, 0)
  SCRIPT_PROPERTY(InventoryString1, 0)
  SCRIPT_PROPERTY(InventoryString2, 0)
END_SCRIPT_LAYOUT(AInventory)
IMPLEMENT_CLASS(AAmmunition)
SCRIPT_LAYOUT_EMPTY(AAmmunition)
IMPLEMENT_CLASS(APowerups)
SCRIPT_LAYOUT_EMPTY(APowerups)
IMPLEMENT_CLASS(AWeapon)
BEGIN_SCRIPT_LAYOUT(AWeapon)
  SCRIPT_PROPERTY(OverlayFOV, 0)
  SCRIPT_PROPERTY(HandSide, 0)
  SCRIPT_PROPERTY(WallPullBack, 0)
  SCRIPT_PROPERTY(WallPullBackScale, 0)
  SCRIPT_PROPERTY(WallPullBackMax, 0)
  SCRIPT_PROPERTY(DrawPitch, CPF_Transient)
  SCRIPT_PROPERTY(PointerPitchOffset, CPF_Transient)
  SCRIPT_PROPERTY(PointerYawOffset, CPF_Transient)
  SCRIPT_PROPERTY(WeaponString1, 0)
  SCRIPT_PROPERTY(WeaponString2, 0)
  SCRIPT_PROPERTY(WeaponString3, 0)
END_SCRIPT_LAYOUT(AWeapon)
IMPLEMENT_CLASS(AInventoryAttachment)
SCRIPT_LAYOUT_EMPTY(AInventoryAttachment)
IMPLEMENT_CLASS(AWeaponAttachment)
SCRIPT_LAYOUT_EMPTY(AWeaponAttachment)
IMPLEMENT_CLASS(APickup)
BEGIN_SCRIPT_LAYOUT(APickup)
  SCRIPT_PROPERTY(PickupString1, 0)
  SCRIPT_PROPERTY(PickupString2, 0)
  SCRIPT_PROPERTY(PickupString3, 0)
END_SCRIPT_LAYOUT(APickup)
IMPLEMENT_CLASS(AAmmo)
SCRIPT_LAYOUT_EMPTY(AAmmo)
IMPLEMENT_CLASS(AStationaryWeapons)
SCRIPT_LAYOUT_EMPTY(AStationaryWeapons)
IMPLEMENT_CLASS(AWeaponFire)
BEGIN_SCRIPT_LAYOUT(AWeaponFire)
  SCRIPT_PROPERTY(WeaponFireString1, 0)
  SCRIPT_PROPERTY(WeaponFireString2, 0)
  SCRIPT_PROPERTY(WeaponFireString3, 0)
  SCRIPT_PROPERTY(WeaponFireString4, 0)
  SCRIPT_PROPERTY(WeaponFireString5, 0)
END_SCRIPT_LAYOUT(AWeaponFire)
IMPLEMENT_CLASS(AProjectile)
BEGIN_SCRIPT_LAYOUT(AProjectile)
  SCRIPT_PROPERTY(Damage, CPF_Edit)
END_SCRIPT_LAYOUT(AProjectile)
IMPLEMENT_CLASS(ADamageType)
BEGIN_SCRIPT_LAYOUT(ADamageType)
  SCRIPT_PROPERTY(DamageTypeString1, 0)
  SCRIPT_PROPERTY(DamageTypeString2, 0)
  SCRIPT_PROPERTY(DamageTypeString3, 0)
  SCRIPT_PROPERTY(DamageTypeString4, 0)
  SCRIPT_PROPERTY(DamageTypeSounds1, 0)
  SCRIPT_PROPERTY(DamageTypeSounds2, 0)
END_SCRIPT_LAYOUT(ADamageType)

// Natives by name; the weapon and pickup natives fill them.
FNativeEntry GEngineAWeaponNatives[] = {
    MAP_NATIVE(AWeapon, execSetFatigue)
    {nullptr, nullptr},
};
IMPLEMENT_NATIVE_LOOKUP(Engine, AWeapon)
FNativeEntry GEngineAPickupNatives[] = {{nullptr, nullptr}};
IMPLEMENT_NATIVE_LOOKUP(Engine, APickup)
FNativeEntry GEngineAInventoryAttachmentNatives[] = {{nullptr, nullptr}};
IMPLEMENT_NATIVE_LOOKUP(Engine, AInventoryAttachment)
