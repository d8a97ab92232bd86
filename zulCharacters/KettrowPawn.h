// The game's soldier pawn (package "zulCharacters", script name
// "KettrowPawn"), player and AI alike, and its infantry subclass
// ("Infantry"): per-frame recovery of the speed factor and of the unit tile's
// pulse, a burst fired once the pawn is on target, the aiming test, the
// skin and head-and-hands colour set before each draw, the turning fatigue
// of AI infantry, and the soldier's panel on the HUD (SoldierPanel.cpp).
// Main thread only; script drives both classes.
#pragma once

#include "zulBase/zulPawn.h"

class AzulHUD;
class USound;

struct AKettrowPawn_eventFireWeaponBurst_Parms {
  DWORD bBurst;  // a script bool
};
struct AKettrowPawn_execDrawZULHudC_Parms {
  UCanvas* Canvas;
  AHUD* HUD;
  UFontInfo* FontInfo;
  INT Mode;
};

class AKettrowPawn : public AzulPawn {
  DECLARE_CLASS(AKettrowPawn, AzulPawn, 0x4, "zulCharacters")

public:
  enum { NumCompassSlots = 3 };
  static constexpr DWORD bFireBurstWhenAimed = 0x80000000u;  // fire a burst once on target
  static constexpr DWORD bSkinOverride = 0x40000000u;        // SkinTexture goes into the shader's first slot
  static constexpr DWORD bKettrowScriptFlag = 0x20000000u;   // script's alone
  // A static-mesh soldier is an aim-assist target only with this set.
  static constexpr DWORD bAimAssistWhenStatic = 0x10000000u;

  DWORD KettrowPawnFlags;
  UMaterial* SkinTexture;
  FColor HeadHandsColor;  // passed to the animated pawn before each draw
  // The panel's fire-team markers: when they are next recomputed, and their
  // positions and heading arrows per compass slot (slot - 1).
  FLOAT CompassRefreshTime;
  FLOAT CompassSlotX[NumCompassSlots];
  FLOAT CompassSlotY[NumCompassSlots];
  FLOAT CompassArrowX[NumCompassSlots];
  FLOAT CompassArrowY[NumCompassSlots];
  FLOAT CompassArrowYaw[NumCompassSlots];

  // Level times the panel's protection timers count from, shared by every
  // soldier.
  static FLOAT fLocalLongTimerStart;
  static FLOAT fLocalShortTimerStart;

  virtual ~AKettrowPawn() { ConditionalDestroy(); }

  // A static-mesh soldier only with bAimAssistWhenStatic; a soldier on a
  // mounted gun when the player's weapon fires instantly with a damage class
  // its crew does not refuse, or without such a class, when the player's
  // game weapon targets vehicles and crewed guns.
  UBOOL AcceptsAimAssistFrom(APawn* Player) override;

  // The game pawn's tick, then: the tile pulse seen and the speed factor
  // recover, and a pending burst fires once on target. False, doing nothing
  // more, when the base did not tick or the pawn is dead.
  UBOOL Tick(FLOAT DeltaTime, INT TickType) override;
  // The soldier's panel (Mode 0) or its counter text (any other Mode) on a
  // game HUD of the player's (SoldierPanel.cpp).
  void DrawZULHud(UCanvas* Canvas, AHUD* HUD, UFontInfo* FontInfo, INT Mode) override;
  // The skin override and the head-and-hands colour, then the base's.
  void PreRenderActor() override;

  // A static-mesh pawn is always on target; else the torso's on-target flag
  // while it aims at a target.
  UBOOL IsAimingAtTarget();
  // The forward, right and up axes of R.
  void GetAxes(const FRotator& R, FVector& X, FVector& Y, FVector& Z);
  // One fire-team marker of the player's unit: sub-unit slot Index around
  // the compass (or in its fixed slot), with its heading arrow and, when
  // selected, its frame. Mode is not used.
  void DrawCompassUnit(UCanvas* Canvas, AzulHUD* HUD, INT Mode, INT Index);

  void eventFireWeaponBurst(UBOOL bBurst);

  DECLARE_FUNCTION(execDrawZULHudC);

private:
  // The panel's warning-shot protection timers, as lines of text.
  void DrawProtectionTimers(UCanvas* Canvas, AzulHUD* HUD);
};

class AInfantry : public AKettrowPawn {
  DECLARE_CLASS(AInfantry, AKettrowPawn, 0x4, "zulCharacters")

public:
  // The first four bools are script's alone.
  static constexpr DWORD bInfantryScriptFlag1 = 0x80000000u;
  static constexpr DWORD bInfantryScriptFlag2 = 0x40000000u;
  static constexpr DWORD bInfantryScriptFlag3 = 0x20000000u;
  static constexpr DWORD bInfantryScriptFlag4 = 0x10000000u;
  // The soldier refuses the first game's paratrooper head (the engine's
  // attachment code reads it by name).
  static constexpr DWORD bSuppressParaHead = 0x08000000u;

  DWORD InfantryFlags;
  // Least turn (rotation units) between rotation and desired rotation that
  // tires an AI soldier; the second while the level asks for it.
  INT TurnThreshold;
  INT TurnThresholdAlt;
  TArrayNoInit<USound*> InfantrySounds;
  FStringNoInit InfantryString;

  virtual ~AInfantry() { ConditionalDestroy(); }

  // The soldier's tick; then an AI soldier turning by at least the threshold
  // jogs its controller's fatigue by TurnFatigue, once every
  // TurnFatigueInterval.
  UBOOL Tick(FLOAT DeltaTime, INT TickType) override;
};

extern FNativeEntry GzulCharactersAKettrowPawnNatives[];
DECLARE_NATIVE_LOOKUP(zulCharacters, AKettrowPawn)
