// The game's weapon base (package "zulBase", script name "zulWeapon") and the
// mounted gun's base ("TurretWeapon"). Script fires, reloads and manages the
// inventory; the native half keeps the first-person weapon out of walls and
// tests what the player points at (OffsetWeaponCollision), places and draws
// the first-person weapon bent toward the pointer (RenderOrbOverlays,
// RenderZoomedOverlay), draws the HUD's ammunition panel (DrawZULHud) and
// keeps the aiming fatigue. Main thread only; script and the HUD call it.
#pragma once

#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineInterfaces.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Inventory.h"
#include "zulBase/AIPerception.h"
#include "zulBase/AIUnits.h"

class AHUD;
class AzulPawn;
class UCanvas;
class UFontInfo;
class USkeletalMeshInstance;

// One table of the weapon's accuracy record, in rotation units; the AI reads
// it by name (Engine/Actors/ControllerSenses.cpp).
struct FWeaponAccuracyTable {
  INT MinError;
  INT MaxErrorCrouchedStill;
  INT MaxErrorStill;
  INT MaxErrorMoving;
  FLOAT ErrorScale;
};
struct FWeaponAccuracy {
  FWeaponAccuracyTable SinglePlay;
  FWeaponAccuracyTable NetworkPlay;
};

struct AzulWeapon_execOffsetWeaponCollision_Parms {
  FVector Start;
  FVector Dir;
  DWORD bUpdateOffset;  // script bools
  DWORD bCheckNow;
};
struct AzulWeapon_execRenderOrbOverlays_Parms {
  UCanvas* Canvas;
};
struct AzulWeapon_execRenderZoomedOverlay_Parms {
  UCanvas* Canvas;
  FLOAT AimArc;
  FLOAT Unused;
};
struct AzulWeapon_execDrawZULHudC_Parms {
  UCanvas* Canvas;
  AHUD* HUD;
  UFontInfo* Font;
  INT Part;
};

class AzulWeapon : public AWeapon {
  DECLARE_CLASS(AzulWeapon, AWeapon, 0x4, "zulBase")

public:
  // The flag word, first declared bool in the top bit.
  static constexpr DWORD bPointerFade = 0x02000000u;  // the pointer's pull fades during the fire action
  // The same bit as the pointer reads it: pointer turning runs at half speed.
  static constexpr DWORD bHalfPointerTurn = bPointerFade;
  static constexpr DWORD bTargetsVehicles = 0x01000000u;     // aim assist takes vehicles and crewed guns
  static constexpr DWORD bForceFriendlyCheck = 0x00800000u;  // handed to the next friendly test
  static constexpr DWORD bHudLayoutValid = 0x00200000u;      // the panel positions fit HudLayoutClipX/Y
  static constexpr DWORD bStrafeWhenZoomed = 0x00040000u;    // zoomed, the SideStick strafes

  // Kinds the overlays treat apart.
  enum { KindBolt = 2, KindScoped = 5 };

  INT AmmoIconU;  // atlas texels of the 26 x 26 bullet and clip icons
  INT AmmoIconV;
  INT ClipIconU;
  INT ClipIconV;
  DWORD zulWeaponFlags;
  FLOAT HudLayoutClipX;
  FLOAT HudLayoutClipY;
  FLOAT ClipCountTime;      // seconds the clip count still shows
  FLOAT ClipCountLastTime;  // level time it was last counted down
  FLOAT AmmoChangeTime;     // level time the panel's fade started
  FLOAT Fatigue;
  FLOAT ClipPanelX;
  FLOAT ClipPanelY;
  FLOAT AmmoPanelX;
  FLOAT AmmoPanelY;
  FLOAT OffsetUpdateTime;   // level time the current pull-back step started
  FLOAT OffsetStart;
  FLOAT OffsetTarget;
  FLOAT MinOffset;
  FLOAT LastFriendlyCheckTime;
  BYTE WeaponKind;
  FLOAT ZoomYawScale;
  FLOAT ZoomPitchScale;
  FLOAT OrbYawScale;
  FLOAT OrbPitchScale;
  FLOAT OrbTargetXScale;
  FLOAT ZoomPointerXScale;
  FLOAT PointerFadeStart;
  FWeaponAccuracy Accuracy;
  // Their product scales zoomed aiming (OrbDrv's zoomed mode).
  FLOAT ZoomTurnFactor;
  FLOAT ZoomTurnMultiplier;

  virtual ~AzulWeapon() { ConditionalDestroy(); }
  void SetFatigue(FLOAT NewFatigue) override;
  // The pointer's rules from the flag word and the zoom-turn factors.
  UBOOL StrafesWhenZoomed() override { return (zulWeaponFlags & bStrafeWhenZoomed) != 0; }
  UBOOL HalvesPointerTurn() override { return (zulWeaponFlags & bHalfPointerTurn) != 0; }
  UBOOL AimAssistTakesVehicles() override { return (zulWeaponFlags & bTargetsVehicles) != 0; }
  FLOAT ZoomTurnScale() override { return ZoomTurnFactor * ZoomTurnMultiplier; }
  // The instance of the weapon's skeletal mesh, or none.
  USkeletalMeshInstance* GetSkeletalInstance();
  void DrawZULHud(UCanvas* Canvas, AHUD* HUD, UFontInfo* Font, INT Part) override;

  // Pulls the weapon back from what lies close ahead of Start along the unit
  // Dir, in steps of 0.1 s of at most 10 units, and (at most every 0.2 s
  // unless bCheckNow) tests for a friendly soldier in the sights.
  void OffsetWeaponCollision(const FVector& Start, const FVector& Dir, UBOOL bUpdateOffset, UBOOL bCheckNow);
  // The first-person weapon, bent toward the pointer: unzoomed, and through
  // the sights with the aim arc of the first call.
  void RenderOrbOverlays(UCanvas* Canvas);
  void RenderZoomedOverlay(UCanvas* Canvas, FLOAT AimArc);

  DECLARE_FUNCTION(execOffsetWeaponCollision);
  DECLARE_FUNCTION(execRenderOrbOverlays);
  DECLARE_FUNCTION(execRenderZoomedOverlay);
  DECLARE_FUNCTION(execDrawZULHudC);

private:
  struct FPointerAim;
  void RenderPointerOverlay(UCanvas* Canvas, const FPointerAim& Aim);
};

struct ATurretWeapon_eventTargetIsInMyConeOfFire_Parms {
  AzulPawn* Target;
  DWORD bFlag;        // a script bool
  DWORD ReturnValue;  // a script bool
};
struct ATurretWeapon_eventRejectDamageRequest_Parms {
  APawn* Instigator;
  APawn* Victim;
  UClass* DamageType;
  DWORD ReturnValue;  // a script bool
};

struct ATurretWeapon_eventGetMuzzleLocationWorld_Parms {
  FVector ReturnValue;
};

// A mounted gun: the game weapon's behaviour, and three questions to script.
class ATurretWeapon : public AzulWeapon {
  DECLARE_CLASS(ATurretWeapon, AzulWeapon, 0x4, "zulBase")

public:
  virtual ~ATurretWeapon() { ConditionalDestroy(); }
  // Whether Target lies in the gun's cone of fire; false without the event.
  UBOOL eventTargetIsInMyConeOfFire(AzulPawn* Target, UBOOL bFlag);
  // Whether the gun's crew refuses damage of DamageType from Instigator to
  // Victim; false without the event.
  UBOOL eventRejectDamageRequest(APawn* Instigator, APawn* Victim, UClass* DamageType);
  // Where the gun's muzzle lies in the world; the gun's location without the
  // event.
  FVector eventGetMuzzleLocationWorld();
};

extern FNativeEntry GzulBaseAzulWeaponNatives[];
DECLARE_NATIVE_LOOKUP(zulBase, AzulWeapon)
