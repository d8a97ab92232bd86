// A fire mode that hits at once along a line (package "zulInventory", script
// name "InstantFire"). Script aims and calls DoTrace once a shot; the trace
// finds what the bullet hits, shows it through the weapon's third-person
// model or the level's impact manager, and deals the damage with the
// player's aim assist taken into account. Main thread only.
#pragma once

#include "Engine/Actors/Inventory.h"

struct AInstantFire_execDoTrace_Parms {
  FVector Start;
  FRotator Dir;
  FVector HitLocation;  // out
  FVector HitNormal;    // out
};

class AInstantFire : public AWeaponFire {
  DECLARE_CLASS(AInstantFire, AWeaponFire, 0, "zulInventory")

public:
  UClass* DamageType;
  // Damage ranges: of human and of computer shooters, each also under the
  // level's alternative damage.
  FLOAT PlayerDamageMin;
  FLOAT PlayerDamageMax;
  FLOAT PlayerAltDamageMin;
  FLOAT PlayerAltDamageMax;
  FLOAT AIDamageMin;
  FLOAT AIDamageMax;
  FLOAT AIAltDamageMin;
  FLOAT AIAltDamageMax;
  FLOAT TraceRange;  // world units
  FLOAT Momentum;

  virtual ~AInstantFire() { ConditionalDestroy(); }
  FLOAT MaxRange() override { return TraceRange; }
  UClass* InstantDamageType() override { return DamageType; }

  // One shot from Start along Dir; HitLocation and HitNormal come back from
  // the first hit (zero when nothing was hit).
  void DoTrace(const FVector& Start, const FRotator& Dir, FVector& HitLocation, FVector& HitNormal);
  DECLARE_FUNCTION(execDoTrace);
};

extern FNativeEntry GzulInventoryAInstantFireNatives[];
DECLARE_NATIVE_LOOKUP(zulInventory, AInstantFire)
