// Inventory, weapons, pickups, weapon fire, projectiles and damage types.
// Engine code may include it.
#pragma once

#include "Engine/Actors/Actor.h"

// An item an actor carries; the items of one actor form a chain from its
// FirstInventory.
class AInventory : public AActor {
  DECLARE_CLASS(AInventory, AActor, 0x800, "Engine")

public:
  AInventory* NextInventory;
  // Where the item is drawn in first person, and how much its bob is damped.
  FVector ViewOffset;
  FLOAT BobDamping;
  FLOAT ZoomedBobDamping;  // the bob damping while the player looks through the sights
  static constexpr DWORD bDrawingOverlay = 0x80000000u;  // set only while drawn as a first-person overlay
  DWORD InventoryFlags;
  // Released by the destructor; known by kind and order only, after the named fields.
  FStringNoInit InventoryString1;
  FStringNoInit InventoryString2;

  virtual ~AInventory() { ConditionalDestroy(); }
};

// Rounds a weapon draws on.
class AAmmunition : public AInventory {
  DECLARE_CLASS(AAmmunition, AInventory, 0x800, "Engine")

public:
  INT AmmoAmount;  // rounds left, the loaded clip's included

  virtual ~AAmmunition() { ConditionalDestroy(); }
};

ENGINE_PLAIN_CLASS(APowerups, AInventory, 0x800)

class AInventoryAttachment;
class AWeaponFire;
class UCanvas;
class UViewport;

class AWeapon : public AInventory {
  DECLARE_CLASS(AWeapon, AInventory, 0x804, "Engine")

public:
  static constexpr DWORD bNoPawnFollow = 0x80000000u;  // the pawn's tick does not carry it along
  static constexpr DWORD bFriendlyInSights = 0x40000000u;  // the last sight test met a friendly soldier
  // The same bit as the overlay sees it: the weapon is not moved in front of
  // the camera.
  static constexpr DWORD bKeepOverlayLocation = bNoPawnFollow;
  static constexpr DWORD bIgnorePointerAim = 0x01000000u;  // no lean toward the pointer
  static constexpr DWORD bZoomed = bIgnorePointerAim;       // the same bit: a zoomed weapon aims where it looks
  static constexpr DWORD bNoAnalogButtons = 0x00200000u;   // the binding language's analog buttons are off

  AWeaponFire* FireModes[3];  // modes 0, 1, 2; any may be none
  BYTE WeaponState;
  BYTE bSwapFireButtons;      // non-zero: fire and alternate fire exchange modes 0 and 1
  DWORD WeaponFlags;
  // The first-person overlay (WeaponOverlay.cpp): the canvas's field of view,
  // the hand side (-1 left, 0 centre, 1 right), the pull-back by nearby
  // geometry, the pitch last drawn and the lean toward the pointer.
  FLOAT OverlayFOV;
  FLOAT HandSide;
  FLOAT WallPullBack;
  FLOAT WallPullBackScale;
  FLOAT WallPullBackMax;
  INT DrawPitch;
  INT PointerPitchOffset;
  INT PointerYawOffset;
  // The binding language's BUTTON thresholds are scaled by these when the
  // command asks (CHECKWEAPON=): LESSTHAN= by the first, GREATERTHAN= by the second.
  FLOAT LessThanScale;
  FLOAT GreaterThanScale;
  FLOAT AIRating;  // how dangerous the weapon is to an AI gunner choosing targets
  AInventoryAttachment* Attachment;  // the weapon's third-person model, or none
  INT ClipSize;             // rounds a full clip holds
  INT ClipAmmo;             // rounds in the loaded clip
  AAmmunition* Ammunition;  // the rounds carried, or none
  // Released by the destructor; known by kind and order only, after the named fields.
  FStringNoInit WeaponString1;
  FStringNoInit WeaponString2;
  FStringNoInit WeaponString3;

  virtual ~AWeapon() { ConditionalDestroy(); }
  // Drives the fire modes from the controller's buttons (PawnTick.cpp).
  void TickAuthoritative(FLOAT DeltaSeconds) override;
  AActor* GetProjectorBase() override { return Owner ? Owner : this; }
  // Operations AWeapon adds.
  virtual void SetFatigue(FLOAT Fatigue) {}
  // The game weapon's rules for the remote's pointer, from its flag word (a
  // plain weapon has none): zoomed, the SideStick strafes; the pointer turns
  // the view at half speed; the aim assist takes vehicles and crewed guns;
  // the zoomed view turns by this factor (the product of its two zoom-turn
  // factors).
  virtual UBOOL StrafesWhenZoomed() { return 0; }
  virtual UBOOL HalvesPointerTurn() { return 0; }
  virtual UBOOL AimAssistTakesVehicles() { return 0; }
  virtual FLOAT ZoomTurnScale() { return 1.f; }

  // Current + a quarter of the way to Target, the step limited to MaxStep
  // truncated (WeaponOverlay.cpp).
  static FLOAT StabilizePointerRotation(FLOAT Current, FLOAT Target, FLOAT MaxStep);
  // Whether the overlay draws: the hand side is in -1..1 and the weapon has a
  // holder; a player's hand-side preference is taken, and 2 hides the weapon.
  UBOOL PrepareOverlay();
  // Script draws each fire mode's muzzle flash on Canvas.
  void DrawMuzzleFlashes(UCanvas* Canvas);
  // Moves the weapon, unless it keeps its location, to the holder's draw
  // place shifted by Offset.
  void PlaceOverlay(const FVector& Offset);
  // Rolls NewRotation by the hand side (a centred weapon doubles the class
  // default's roll), turns the weapon to it and draws it over the scene with
  // the holder's lighting and OverlayFOV.
  void TurnAndDrawOverlay(UCanvas* Canvas, FRotator NewRotation);
  // Leans the weapon toward the pointer of the viewport's player controller
  // (frozen while its level is paused) and adds the lean to Rotation.
  void UpdatePointerLean(UViewport* Viewport, FRotator& Rotation);
  // Places the weapon in front of its holder's view, leaned toward the
  // pointer, and draws it over the scene on Canvas.
  void RenderOverlays(UCanvas* Canvas);
  DECLARE_FUNCTION(execSetFatigue);
  DECLARE_FUNCTION(execRenderOverlays);
};

// The third-person model of an inventory item.
class AInventoryAttachment : public AActor {
  DECLARE_CLASS(AInventoryAttachment, AActor, 0x800, "Engine")

public:
  virtual ~AInventoryAttachment() { ConditionalDestroy(); }
  // Where a location seen with the field of view BaseFOV is seen with the
  // holder's own; the location itself unless a local player with a viewport
  // controls the holder (FieldOfViewLocation.cpp).
  FVector GetFOVLocation(const FVector& InLocation, FLOAT BaseFOV);
  DECLARE_FUNCTION(execGetFOVLocation);
};

struct AWeaponAttachment_eventUpdateHit_Parms {
  AActor* HitActor;
  FVector HitLocation;
  FVector HitNormal;
  UMaterial* HitMaterial;
  DWORD bWater;  // a script bool
};

struct AActor_eventTakeDamage_Parms {
  INT Damage;
  APawn* InstigatedBy;
  FVector HitLocation;
  FVector Momentum;
  UClass* DamageType;
  FName HitName;
};

// A weapon's third-person model.
class AWeaponAttachment : public AInventoryAttachment {
  DECLARE_CLASS(AWeaponAttachment, AInventoryAttachment, 0x800, "Engine")

public:
  // Where shots leave the model, in the axes of the weapon that carries it
  // (a mounted gun's muzzle, say).
  FVector FiringOffset;

  virtual ~AWeaponAttachment() { ConditionalDestroy(); }
  // Script shows what a shot hit (none: nothing); bWater for a water surface.
  void eventUpdateHit(AActor* HitActor, FVector HitLocation, FVector HitNormal, UMaterial* HitMaterial, UBOOL bWater);
};

class APickup : public AActor {
  DECLARE_CLASS(APickup, AActor, 0x800, "Engine")

public:
  static constexpr DWORD bPredictRespawn = 0x80000000u;  // seekers may count on its respawn

  FLOAT MaxDesirability;
  UActorLite* NavMarker;  // the node it registered at
  DWORD PickupFlags;
  // Released by the destructor; known by kind and order only, after the named fields.
  FStringNoInit PickupString1;
  FStringNoInit PickupString2;
  FStringNoInit PickupString3;

  virtual ~APickup() { ConditionalDestroy(); }
  DECLARE_FUNCTION(execAddToNavigation);
  DECLARE_FUNCTION(execRemoveFromNavigation);
};

ENGINE_PLAIN_CLASS(AAmmo, APickup, 0)
ENGINE_PLAIN_CLASS(AStationaryWeapons, APickup, 0x800)

class AWeaponFire : public AActor {
  DECLARE_CLASS(AWeaponFire, AActor, 0x4, "Engine")

public:
  static constexpr DWORD bFiring = 0x80000000u;
  static constexpr DWORD bFiresOnRelease = 0x40000000u;
  static constexpr DWORD bNeedsRelease = 0x20000000u;
  static constexpr DWORD bAwaitingRelease = 0x10000000u;
  static constexpr DWORD bDelayedServerStart = 0x08000000u;
  static constexpr DWORD bDelayedServerStop = 0x04000000u;
  static constexpr DWORD bNextShotHarmless = 0x02000000u;  // the next trace clears it and does no damage or impact

  DWORD FireFlags;
  FLOAT HeldTime;
  FLOAT MaxHeldTime;
  FLOAT NextShotTime;  // level time
  FLOAT PreShotDelay;
  AWeapon* Weapon;     // the weapon the mode belongs to
  FLOAT DamageScale;   // multiplies the damage of each shot
  // Released by the destructor; known by kind and order only, after the named fields.
  FStringNoInit WeaponFireString1;
  FStringNoInit WeaponFireString2;
  FStringNoInit WeaponFireString3;
  FStringNoInit WeaponFireString4;
  FStringNoInit WeaponFireString5;

  virtual ~AWeaponFire() { ConditionalDestroy(); }
  // Operations AWeaponFire adds.
  virtual FLOAT MaxRange() { return 5000.f; }
  // The damage class of a mode that fires instantly; none for other modes.
  virtual UClass* InstantDamageType() { return nullptr; }
  // One tick of the mode, run by its weapon (PawnTick.cpp).
  void ModeTick(FLOAT DeltaTime);
  // Script draws the mode's muzzle flash while its weapon draws (WeaponOverlay.cpp).
  void eventDrawMuzzleFlash(UCanvas* Canvas);
};

class AProjectile : public AActor {
  DECLARE_CLASS(AProjectile, AActor, 0, "Engine")

public:
  static constexpr DWORD bSwitchToZeroCollision = 0x80000000u;  // passes non-blocking actors at zero size

  FLOAT Damage;
  FLOAT MaxSpeed;
  DWORD ProjectileFlags;
  AActor* ZeroCollider;  // the actor passed at zero size

  virtual ~AProjectile() { ConditionalDestroy(); }
  UBOOL IsAProjectile() override { return 1; }
  // The speed limit (Engine/Movement/FallingPhysics.cpp) and the pass at zero
  // size (Engine/Movement/ActorPhysics.cpp).
  void BoundProjectileVelocity() override;
  UBOOL ShrinkCollision(AActor* HitActor) override;
};

class ADamageType : public AActor {
  DECLARE_CLASS(ADamageType, AActor, 0, "Engine")

public:
  // Released by the destructor; known by kind and order only, after the named fields.
  FStringNoInit DamageTypeString1;
  FStringNoInit DamageTypeString2;
  FStringNoInit DamageTypeString3;
  FStringNoInit DamageTypeString4;
  TArrayNoInit<USound*> DamageTypeSounds1;
  TArrayNoInit<USound*> DamageTypeSounds2;

  virtual ~ADamageType() { ConditionalDestroy(); }
};
