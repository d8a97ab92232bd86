// Registration and script tables of the inventory, weapon and pickup classes.
#include "Engine/Actors/Inventory.h"

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"

IMPLEMENT_CLASS(AInventory)
SCRIPT_LAYOUT_EMPTY(AInventory)
IMPLEMENT_CLASS(AAmmunition)
SCRIPT_LAYOUT_EMPTY(AAmmunition)
IMPLEMENT_CLASS(APowerups)
SCRIPT_LAYOUT_EMPTY(APowerups)
IMPLEMENT_CLASS(AWeapon)
SCRIPT_LAYOUT_EMPTY(AWeapon)
IMPLEMENT_CLASS(AInventoryAttachment)
SCRIPT_LAYOUT_EMPTY(AInventoryAttachment)
IMPLEMENT_CLASS(AWeaponAttachment)
SCRIPT_LAYOUT_EMPTY(AWeaponAttachment)
IMPLEMENT_CLASS(APickup)
SCRIPT_LAYOUT_EMPTY(APickup)
IMPLEMENT_CLASS(AAmmo)
SCRIPT_LAYOUT_EMPTY(AAmmo)
IMPLEMENT_CLASS(AStationaryWeapons)
SCRIPT_LAYOUT_EMPTY(AStationaryWeapons)
IMPLEMENT_CLASS(AWeaponFire)
SCRIPT_LAYOUT_EMPTY(AWeaponFire)
IMPLEMENT_CLASS(AProjectile)
BEGIN_SCRIPT_LAYOUT(AProjectile)
  SCRIPT_PROPERTY(Damage, CPF_Edit)
END_SCRIPT_LAYOUT(AProjectile)
IMPLEMENT_CLASS(ADamageType)
SCRIPT_LAYOUT_EMPTY(ADamageType)

// Natives by name; the weapon and pickup natives fill them.
FNativeEntry GEngineAWeaponNatives[] = {{nullptr, nullptr}};
IMPLEMENT_NATIVE_LOOKUP(Engine, AWeapon)
FNativeEntry GEngineAPickupNatives[] = {{nullptr, nullptr}};
IMPLEMENT_NATIVE_LOOKUP(Engine, APickup)
FNativeEntry GEngineAInventoryAttachmentNatives[] = {{nullptr, nullptr}};
IMPLEMENT_NATIVE_LOOKUP(Engine, AInventoryAttachment)
