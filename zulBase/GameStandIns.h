// The least forms of the game classes that the pawn, the pawn list and the
// player controller name before their own subsystems build them: the unit and
// the game AI controller, the AI debug camera, the see-and-suppress cache
// (which answers "cannot see"), and the game weapon with the turret weapon.
// Each registers in zulBase with its script name and an empty native table.
#pragma once

#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineInterfaces.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Inventory.h"

class AzulPawn;

struct AUnit_eventGetUnitTypeName_Parms {
  FString ReturnValue;
};

// A squad or fire team.
class AUnit : public AInfo {
  DECLARE_CLASS(AUnit, AInfo, 0, "zulBase")

public:
  virtual ~AUnit() { ConditionalDestroy(); }
  // The unit kind's name as script gives it; empty without the event.
  FString eventGetUnitTypeName();
};

class AzulAIController : public AAIController {
  DECLARE_CLASS(AzulAIController, AAIController, 0x4, "zulBase")

public:
  virtual ~AzulAIController() { ConditionalDestroy(); }
};

struct UIAIDebugCamera_eventTick_Parms {
  FLOAT DeltaTime;
};

// The AI debug camera as the player controller drives it.
class UIAIDebugCamera : public UObject {
  DECLARE_CLASS(UIAIDebugCamera, UObject, 0x8, "zulBase")

public:
  virtual ~UIAIDebugCamera() { ConditionalDestroy(); }
  // The first operation after UObject's: whether the camera is in use
  // (never, until the AI's camera implements it).
  virtual UBOOL IsActive() { return 0; }
  // A probe event: runs only when the object's state probes Tick.
  void eventTick(FLOAT DeltaTime);
};

// The AI's shared cache of see-and-suppress answers.
class USeeAndSuppressCache : public UISeeAndSuppressCache {
  DECLARE_CLASS(USeeAndSuppressCache, UISeeAndSuppressCache, 0x8, "zulBase")

public:
  virtual ~USeeAndSuppressCache() { ConditionalDestroy(); }
  // Whether Viewer can see or suppress Target (Posture -1: the viewer's
  // own), filling the out values: false, the out values untouched.
  UBOOL CanSeeOrSuppress(AzulPawn* Viewer, AzulPawn* Target, FVector& AimPoint, INT& bCanSee, FVector& OutA,
                         FVector& OutB, INT Posture) {
    return 0;
  }
  UBOOL CanSeeOrSuppressFromPosture(const FVector& From, AzulPawn* Viewer, AzulPawn* Target, FVector& AimPoint,
                                    INT& bCanSee, FVector& OutA, FVector& OutB, INT Posture) {
    return 0;
  }
};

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

extern FNativeEntry GzulBaseAUnitNatives[];
DECLARE_NATIVE_LOOKUP(zulBase, AUnit)
extern FNativeEntry GzulBaseAzulAIControllerNatives[];
DECLARE_NATIVE_LOOKUP(zulBase, AzulAIController)
extern FNativeEntry GzulBaseUSeeAndSuppressCacheNatives[];
DECLARE_NATIVE_LOOKUP(zulBase, USeeAndSuppressCache)
extern FNativeEntry GzulBaseAzulWeaponNatives[];
DECLARE_NATIVE_LOOKUP(zulBase, AzulWeapon)
