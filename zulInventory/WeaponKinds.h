// The infantry weapon base (script name "KettrowWeapon"), whose first-person
// model lags behind fast view turns and sways through the sights, and the
// mounted machine gun (script name "WeapDEMG42_"), which draws an icon at its
// aim point. Package "zulInventory"; main thread only.
#pragma once

#include "zulBase/zulWeapon.h"

class UMaterial;

struct AKettrowWeapon_execAdjustWeaponAngle_Parms {
  INT SwayRange;
};

class AKettrowWeapon : public AzulWeapon {
  DECLARE_CLASS(AKettrowWeapon, AzulWeapon, 0, "zulInventory")

public:
  static constexpr DWORD bNoSway = 0x80000000u;  // no sway through the sights
  // The lag's largest offset and its step per call, rotation units.
  static constexpr INT MaxLag = 2000;
  static constexpr FLOAT LagStep = 15.f;

  FRotator LagTarget;
  FRotator SwayStart;   // the offset when the sway segment began
  FRotator LagOffset;   // its yaw and roll turn the weapon's bones
  INT LastViewPitch;    // the controller's pitch and yaw when they last stood still
  INT LastViewYaw;
  FLOAT SwayYawRate;    // units per second
  FLOAT SwayRollRate;
  FLOAT SwayYawSpeed;
  FLOAT SwayRollSpeed;
  FLOAT LagRollStep;    // +-15 a call
  FLOAT LagYawStep;
  FLOAT LastSwayUpdate;    // level time
  FLOAT SwaySegmentStart;  // level time
  FLOAT SwayMaxAccel;
  FLOAT SwaySegmentTime;   // seconds
  FLOAT SwayScale;
  FName LagBoneName;
  FName SwayBoneName;
  DWORD KettrowWeaponFlags;  // bNoSway

  virtual ~AKettrowWeapon() { ConditionalDestroy(); }

  // Unzoomed, the lag behind the controller's turning; zoomed (unless
  // bNoSway) a random sway within SwayRange; either turns the weapon bone.
  void AdjustWeaponAngle(INT SwayRange);
  DECLARE_FUNCTION(execAdjustWeaponAngle);

private:
  void UpdateLag(AController* Controller, FLOAT Now);
  void UpdateSway(INT SwayRange, FLOAT Now);
  void TurnBone(FName Bone);
};

struct AWeapDEMG42__execDrawTraceIcon_Parms {
  UCanvas* Canvas;
  FVector Unused;
  FVector WorldLocation;
  UMaterial* Material;
  FLOAT XL, YL, U, V, UL, VL;
};

class AWeapDEMG42_ : public ATurretWeapon {
  DECLARE_CLASS(AWeapDEMG42_, ATurretWeapon, 0, "zulInventory")

public:
  TArrayNoInit<APawn*> Crew;  // script keeps it

  virtual ~AWeapDEMG42_() { ConditionalDestroy(); }
  // The XL x YL tile (U, V, UL, VL of Material) centred on WorldLocation's
  // screen point, in the canvas's style and colour.
  void DrawTraceIcon(UCanvas* Canvas, const FVector& WorldLocation, UMaterial* Material, FLOAT XL, FLOAT YL, FLOAT U,
                     FLOAT V, FLOAT UL, FLOAT VL);
  DECLARE_FUNCTION(execDrawTraceIcon);
};

extern FNativeEntry GzulInventoryAKettrowWeaponNatives[];
extern FNativeEntry GzulInventoryAWeapDEMG42_Natives[];
DECLARE_NATIVE_LOOKUP(zulInventory, AKettrowWeapon)
DECLARE_NATIVE_LOOKUP(zulInventory, AWeapDEMG42_)
