// Registration and script tables of the inventory, weapon and pickup classes.
#include "Engine/Actors/Inventory.h"

#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Client/Sound.h"
#include "Engine/Render/Material.h"

// Makes these actor classes known to the object system and describes to script the members it can
// reach. Each class is implemented first and then given its layout, an empty one where it adds
// nothing for script. Flags of one class share a DWORD, so a bool row names that word and the mask
// of its bit. Rows marked CPF_Transient hold state that is not saved. Below the layouts, two event
// functions pack their arguments into a parameter struct and hand it to script, and the native
// tables tie names to exec functions.
IMPLEMENT_CLASS(AInventory)
BEGIN_SCRIPT_LAYOUT(AInventory)
  SCRIPT_PROPERTY(NextInventory, 0)
  SCRIPT_PROPERTY(ViewOffset, 0)
  SCRIPT_PROPERTY(BobDamping, 0)
  SCRIPT_PROPERTY(ZoomedBobDamping, 0)
  SCRIPT_BOOL(InventoryFlags, bDrawingOverlay, ThisClass::bDrawingOverlay, 0)
  SCRIPT_PROPERTY(InventoryString1, 0)
  SCRIPT_PROPERTY(InventoryString2, 0)
END_SCRIPT_LAYOUT(AInventory)
IMPLEMENT_CLASS(AAmmunition)
BEGIN_SCRIPT_LAYOUT(AAmmunition)
  SCRIPT_PROPERTY(AmmoAmount, 0)
END_SCRIPT_LAYOUT(AAmmunition)
IMPLEMENT_CLASS(APowerups)
SCRIPT_LAYOUT_EMPTY(APowerups)
IMPLEMENT_CLASS(AWeapon)
BEGIN_SCRIPT_LAYOUT(AWeapon)
  SCRIPT_FIXED_ARRAY(FireModes, 0)
  SCRIPT_PROPERTY(WeaponState, 0)
  SCRIPT_PROPERTY(bSwapFireButtons, 0)
  SCRIPT_BOOL(WeaponFlags, bNoPawnFollow, ThisClass::bNoPawnFollow, 0)
  SCRIPT_BOOL(WeaponFlags, bFriendlyInSights, ThisClass::bFriendlyInSights, CPF_Transient)
  SCRIPT_BOOL(WeaponFlags, bWeaponFlags_20000000, 0x20000000u, 0)
  SCRIPT_BOOL(WeaponFlags, bWeaponFlags_10000000, 0x10000000u, 0)
  SCRIPT_BOOL(WeaponFlags, bWeaponFlags_08000000, 0x08000000u, 0)
  SCRIPT_BOOL(WeaponFlags, bWeaponFlags_04000000, 0x04000000u, 0)
  SCRIPT_BOOL(WeaponFlags, bWeaponFlags_02000000, 0x02000000u, 0)
  SCRIPT_BOOL(WeaponFlags, bIgnorePointerAim, ThisClass::bIgnorePointerAim, 0)
  SCRIPT_BOOL(WeaponFlags, bWeaponFlags_00800000, 0x00800000u, 0)
  SCRIPT_BOOL(WeaponFlags, bWeaponFlags_00400000, 0x00400000u, 0)
  SCRIPT_BOOL(WeaponFlags, bNoAnalogButtons, ThisClass::bNoAnalogButtons, 0)
  SCRIPT_PROPERTY(OverlayFOV, 0)
  SCRIPT_PROPERTY(HandSide, 0)
  SCRIPT_PROPERTY(WallPullBack, 0)
  SCRIPT_PROPERTY(WallPullBackScale, 0)
  SCRIPT_PROPERTY(WallPullBackMax, 0)
  SCRIPT_PROPERTY(DrawPitch, CPF_Transient)
  SCRIPT_PROPERTY(PointerPitchOffset, CPF_Transient)
  SCRIPT_PROPERTY(PointerYawOffset, CPF_Transient)
  SCRIPT_PROPERTY(LessThanScale, 0)
  SCRIPT_PROPERTY(GreaterThanScale, 0)
  SCRIPT_PROPERTY(AIRating, 0)
  SCRIPT_PROPERTY(Attachment, 0)
  SCRIPT_PROPERTY(ClipSize, 0)
  SCRIPT_PROPERTY(ClipAmmo, 0)
  SCRIPT_PROPERTY(Ammunition, 0)
  SCRIPT_PROPERTY(WeaponString1, 0)
  SCRIPT_PROPERTY(WeaponString2, 0)
  SCRIPT_PROPERTY(WeaponString3, 0)
END_SCRIPT_LAYOUT(AWeapon)
IMPLEMENT_CLASS(AInventoryAttachment)
SCRIPT_LAYOUT_EMPTY(AInventoryAttachment)
IMPLEMENT_CLASS(AWeaponAttachment)
BEGIN_SCRIPT_LAYOUT(AWeaponAttachment)
  SCRIPT_PROPERTY(FiringOffset, 0)
END_SCRIPT_LAYOUT(AWeaponAttachment)
IMPLEMENT_CLASS(APickup)
BEGIN_SCRIPT_LAYOUT(APickup)
  SCRIPT_PROPERTY(MaxDesirability, 0)
  SCRIPT_PROPERTY(NavMarker, 0)
  SCRIPT_BOOL(PickupFlags, bPredictRespawn, ThisClass::bPredictRespawn, 0)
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
  SCRIPT_BOOL(FireFlags, bFiring, ThisClass::bFiring, 0)
  SCRIPT_BOOL(FireFlags, bFiresOnRelease, ThisClass::bFiresOnRelease, 0)
  SCRIPT_BOOL(FireFlags, bNeedsRelease, ThisClass::bNeedsRelease, 0)
  SCRIPT_BOOL(FireFlags, bAwaitingRelease, ThisClass::bAwaitingRelease, 0)
  SCRIPT_BOOL(FireFlags, bDelayedServerStart, ThisClass::bDelayedServerStart, 0)
  SCRIPT_BOOL(FireFlags, bDelayedServerStop, ThisClass::bDelayedServerStop, 0)
  SCRIPT_BOOL(FireFlags, bNextShotHarmless, ThisClass::bNextShotHarmless, 0)
  SCRIPT_PROPERTY(HeldTime, 0)
  SCRIPT_PROPERTY(MaxHeldTime, 0)
  SCRIPT_PROPERTY(NextShotTime, 0)
  SCRIPT_PROPERTY(PreShotDelay, 0)
  SCRIPT_PROPERTY(Weapon, 0)
  SCRIPT_PROPERTY(DamageScale, 0)
  SCRIPT_PROPERTY(WeaponFireString1, 0)
  SCRIPT_PROPERTY(WeaponFireString2, 0)
  SCRIPT_PROPERTY(WeaponFireString3, 0)
  SCRIPT_PROPERTY(WeaponFireString4, 0)
  SCRIPT_PROPERTY(WeaponFireString5, 0)
END_SCRIPT_LAYOUT(AWeaponFire)
IMPLEMENT_CLASS(AProjectile)
BEGIN_SCRIPT_LAYOUT(AProjectile)
  SCRIPT_PROPERTY(Damage, CPF_Edit)
  SCRIPT_PROPERTY(MaxSpeed, CPF_Edit)
  SCRIPT_BOOL(ProjectileFlags, bSwitchToZeroCollision, ThisClass::bSwitchToZeroCollision, CPF_Edit)
  SCRIPT_PROPERTY(ZeroCollider, 0)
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

BEGIN_SCRIPT_EVENT(AWeaponAttachment, UpdateHit, 0)
  SCRIPT_PARM(HitActor, 0)
  SCRIPT_PARM(HitLocation, 0)
  SCRIPT_PARM(HitNormal, 0)
  SCRIPT_PARM(HitMaterial, 0)
  SCRIPT_BOOL_PARM(bWater, 0)
END_SCRIPT_EVENT(AWeaponAttachment, UpdateHit)

void AWeaponAttachment::eventUpdateHit(AActor* HitActor, FVector HitLocation, FVector HitNormal,
                                       UMaterial* HitMaterial, UBOOL bWater) {
  // The braces fill the struct by position, so the arguments must stay in the order of its fields.
  // bWater is a DWORD there: any non-zero UBOOL, 1 or 4 alike, becomes SCRIPT_TRUE, the one value
  // used for a true script bool.
  AWeaponAttachment_eventUpdateHit_Parms Parms{HitActor, HitLocation, HitNormal, HitMaterial,
                                              bWater ? SCRIPT_TRUE : 0u};
  // Parms lives on this stack frame and is lent to script for the length of the call; nothing is
  // read back from it.
  RaiseScriptEvent(this, ENGINE_UpdateHit, &Parms);
}

// The event belongs to AActor, so any actor can be sent it, although its parameter struct is
// declared in the inventory header. The rows follow the fields of AActor_eventTakeDamage_Parms; a
// parameter added or moved has to change in the struct, in these rows and in the initializer below
// together.
BEGIN_SCRIPT_EVENT(AActor, TakeDamage, 0)
  SCRIPT_PARM(Damage, 0)
  SCRIPT_PARM(InstigatedBy, 0)
  SCRIPT_PARM(HitLocation, 0)
  SCRIPT_PARM(Momentum, 0)
  SCRIPT_PARM(DamageType, 0)
  SCRIPT_PARM(HitName, 0)
END_SCRIPT_EVENT(AActor, TakeDamage)

void AActor::eventTakeDamage(INT Damage, APawn* InstigatedBy, FVector HitLocation, FVector Momentum,
                             UClass* DamageType, FName HitName) {
  // Filled by position as well: HitLocation and Momentum are both FVector, so the compiler would
  // not notice if they were exchanged.
  AActor_eventTakeDamage_Parms Parms{Damage, InstigatedBy, HitLocation, Momentum, DamageType, HitName};
  // The caller gets no result: a Damage value that script changes in its parameters stays in Parms
  // and is dropped on return.
  RaiseScriptEvent(this, ENGINE_TakeDamage, &Parms);
}

// Natives by name; the weapon and pickup natives fill them.
FNativeEntry GEngineAWeaponNatives[] = {
    MAP_NATIVE(AWeapon, execSetFatigue)
    MAP_NATIVE(AWeapon, execRenderOverlays)
    {nullptr, nullptr},
};
// The macro finds the array by its name, built from the package and the class (GEngine, AWeapon,
// Natives), so renaming either breaks the pairing. The null pair ends the table, which carries no
// count; new natives go above it.
IMPLEMENT_NATIVE_LOOKUP(Engine, AWeapon)
FNativeEntry GEngineAPickupNatives[] = {
    MAP_NATIVE(APickup, execAddToNavigation)
    MAP_NATIVE(APickup, execRemoveFromNavigation)
    {nullptr, nullptr}};
// These two natives are a pair for script: one enters the pickup in the navigation data, the other
// takes it out.
IMPLEMENT_NATIVE_LOOKUP(Engine, APickup)
FNativeEntry GEngineAInventoryAttachmentNatives[] = {
    MAP_NATIVE(AInventoryAttachment, execGetFOVLocation)
    {nullptr, nullptr},
};
// A native is matched by the text of its name, so the entry must be spelled like the exec function
// declared in the class.
IMPLEMENT_NATIVE_LOOKUP(Engine, AInventoryAttachment)
