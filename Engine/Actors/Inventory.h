// Inventory, weapons, pickups, weapon fire, projectiles and damage types.
// Engine code may include it.
#pragma once

#include "Engine/Actors/Actor.h"

ENGINE_PLAIN_CLASS(AInventory, AActor, 0x800)
ENGINE_PLAIN_CLASS(AAmmunition, AInventory, 0x800)
ENGINE_PLAIN_CLASS(APowerups, AInventory, 0x800)

class AWeapon : public AInventory {
  DECLARE_CLASS(AWeapon, AInventory, 0x804, "Engine")

public:
  virtual ~AWeapon() { ConditionalDestroy(); }
  AActor* GetProjectorBase() override { return Owner ? Owner : this; }
  // Operations AWeapon adds.
  virtual void SetFatigue(FLOAT Fatigue) {}
};

ENGINE_PLAIN_CLASS(AInventoryAttachment, AActor, 0x800)
ENGINE_PLAIN_CLASS(AWeaponAttachment, AInventoryAttachment, 0x800)
ENGINE_PLAIN_CLASS(APickup, AActor, 0x800)
ENGINE_PLAIN_CLASS(AAmmo, APickup, 0)
ENGINE_PLAIN_CLASS(AStationaryWeapons, APickup, 0x800)

class AWeaponFire : public AActor {
  DECLARE_CLASS(AWeaponFire, AActor, 0x4, "Engine")

public:
  virtual ~AWeaponFire() { ConditionalDestroy(); }
  // Operations AWeaponFire adds.
  virtual FLOAT MaxRange() { return 5000.f; }
};

class AProjectile : public AActor {
  DECLARE_CLASS(AProjectile, AActor, 0, "Engine")

public:
  FLOAT Damage;

  virtual ~AProjectile() { ConditionalDestroy(); }
  UBOOL IsAProjectile() override { return 1; }
};

ENGINE_PLAIN_CLASS(ADamageType, AActor, 0)
