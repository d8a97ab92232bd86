// The least forms of the game classes that the pawn, the pawn list and the
// player controller name before their own subsystems build them: the game
// weapon with the turret weapon. Each registers in zulBase with its script
// name and an empty native table. The AI's classes they used to stand in for
// come with this header.
#pragma once

#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineInterfaces.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Inventory.h"
#include "zulBase/AIPerception.h"
#include "zulBase/AIUnits.h"

class AzulPawn;

class AzulWeapon : public AWeapon {
  DECLARE_CLASS(AzulWeapon, AWeapon, 0x4, "zulBase")

public:
  virtual ~AzulWeapon() { ConditionalDestroy(); }
};

struct ATurretWeapon_eventTargetIsInMyConeOfFire_Parms {
  AzulPawn* Target;
  DWORD bFlag;        // a script bool
  DWORD ReturnValue;  // a script bool
};

// A mounted gun.
class ATurretWeapon : public AzulWeapon {
  DECLARE_CLASS(ATurretWeapon, AzulWeapon, 0x4, "zulBase")

public:
  virtual ~ATurretWeapon() { ConditionalDestroy(); }
  // Whether Target lies in the gun's cone of fire; false without the event.
  UBOOL eventTargetIsInMyConeOfFire(AzulPawn* Target, UBOOL bFlag);
};

extern FNativeEntry GzulBaseAzulWeaponNatives[];
DECLARE_NATIVE_LOOKUP(zulBase, AzulWeapon)
