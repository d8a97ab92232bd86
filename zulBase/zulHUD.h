// The game's HUD base (package "zulBase", script name "zulHUD") and its icons:
// the HUD state that script declares and the native drawing reads (compass,
// messages, subtitles, icons, victory conditions), and the textured fans the
// HUD draws straight into the canvas batcher: the ring arc of the compass and
// the clock pies of the HUD clock icon and the in-world unit icon. The HUD
// that the game spawns derives from it (zulHUD/KettrowHUD.h). Main thread
// only; script and the compass call the drawing.
#pragma once

#include "Engine/Actors/EngineActors.h"
#include "Engine/Actors/Info.h"

class APawn;
class AzulBeacons;
class UCanvas;
class UFont;
class UMaterial;

// One localized HUD message; the HUD frees its string.
struct FHUDLocalizedMessage {
  FStringNoInit Message;
  FLOAT EndOfLife;
  FColor DrawColor;
};

// One subtitle line.
struct FSubTitleMessage {
  FStringNoInit SubTitle;
  FLOAT EndOfLife;
};

// The mission's goals: script subclasses them (zulGameplay, zulMP); the HUD
// keeps a list of them.
class AzulBaseVictoryCondition : public AInfo {
  DECLARE_CLASS(AzulBaseVictoryCondition, AInfo, 0, "zulBase")

public:
  virtual ~AzulBaseVictoryCondition() { ConditionalDestroy(); }
};

// An icon floating over something in the 3D scene; script places it.
class AInWorldIcon : public AActor {
  DECLARE_CLASS(AInWorldIcon, AActor, 0, "zulBase")

public:
  TArrayNoInit<AInWorldIcon*> AttachedIcons;

  virtual ~AInWorldIcon() { ConditionalDestroy(); }
};

class AInWorldAttachTarget : public AInWorldIcon {
  DECLARE_CLASS(AInWorldAttachTarget, AInWorldIcon, 0, "zulBase")

public:
  virtual ~AInWorldAttachTarget() { ConditionalDestroy(); }
};

class AInWorldTurretIcon : public AInWorldAttachTarget {
  DECLARE_CLASS(AInWorldTurretIcon, AInWorldAttachTarget, 0, "zulBase")

public:
  virtual ~AInWorldTurretIcon() { ConditionalDestroy(); }
};

struct AInWorldUnitIcon_execRenderClock_Parms {
  UMaterial* Mat;
  FLOAT U, V, UL, VL;
  FVector WorldLocation;
  FLOAT Radius;
  FLOAT Percent;
  UCanvas* Canvas;
};

// A squad's icon: its clock pie shows the part of a timed action not done
// yet, at the screen point of a world location.
class AInWorldUnitIcon : public AInWorldAttachTarget {
  DECLARE_CLASS(AInWorldUnitIcon, AInWorldAttachTarget, 0, "zulBase")

public:
  FColor UnitClockColor;

  virtual ~AInWorldUnitIcon() { ConditionalDestroy(); }
  // A pie of (1 - Percent / 100) of a turn from the top, counter-clockwise,
  // in steps of an eighth of a half turn, around the projection of
  // WorldLocation through the canvas player's view; nothing behind the
  // camera or without a view actor.
  void RenderClock(UMaterial* Mat, FLOAT U, FLOAT V, FLOAT UL, FLOAT VL, const FVector& WorldLocation, FLOAT Radius,
                   FLOAT Percent, UCanvas* Canvas);
  DECLARE_FUNCTION(execRenderClock);
};

struct AHUDClockIcon_execRenderClock_Parms {
  UMaterial* Mat;
  FLOAT U, V, UL, VL;
  FVector Centre;
  FLOAT Radius;
  INT Segments;
  FLOAT Fraction;
  AHUD* HUD;
  UCanvas* Canvas;
};

// A clock pie on the screen, anchored to its lower right corner.
class AHUDClockIcon : public AActor {
  DECLARE_CLASS(AHUDClockIcon, AActor, 0, "zulBase")

public:
  FColor ClockColor;

  virtual ~AHUDClockIcon() { ConditionalDestroy(); }
  // Fraction of a turn from the top, counter-clockwise, in Segments steps a
  // turn; Centre is the offset from the canvas's lower right corner, scaled
  // by the HUD's icon scale. Nothing for Segments of 0 or below.
  void RenderClock(UMaterial* Mat, FLOAT U, FLOAT V, FLOAT UL, FLOAT VL, const FVector& Centre, FLOAT Radius,
                   INT Segments, FLOAT Fraction, AHUD* HUD, UCanvas* Canvas);
  DECLARE_FUNCTION(execRenderClock);
};

struct AzulHUD_execRenderArc_Parms {
  UMaterial* Mat;
  FLOAT U, V, UL, VL;
  FVector Centre;
  FLOAT Radius;
  INT Segments;
  INT Yaw;
  FLOAT Fraction;
  FColor Color;
  AHUD* HUD;
  UCanvas* Canvas;
};

class AzulHUD : public AHUD {
  DECLARE_CLASS(AzulHUD, AHUD, 0xC, "zulBase")

public:
  enum { NumLocalizedMessages = 10, NumSubTitles = 8, MaxCompassBeacons = 20 };
  static constexpr DWORD bThrottleMarkers = 0x80000000u;  // reuse marker positions between refreshes

  APawn* ViewerPawn;   // whose view the compass follows
  UFont* LabelFont;    // pawn labels
  UFont* CounterFont;  // the soldier panel's counter text
  FHUDLocalizedMessage LocalizedMessages[NumLocalizedMessages];
  FSubTitleMessage SubTitles[NumSubTitles];
  FStringNoInit zulHUDString1;
  FStringNoInit zulHUDString2;
  // The compass (zulHUD/Compass.cpp); the corner and marker ring in texels
  // before the icon scale.
  FLOAT CompassX;
  FLOAT CompassY;
  FLOAT CompassXUniform;
  FLOAT CompassYUniform;
  FLOAT MarkerCentreX;
  FLOAT MarkerCentreY;
  FLOAT MarkerWidth;
  FLOAT MarkerHeight;
  AzulBeacons* CompassBeacons[MaxCompassBeacons];
  FLOAT WaypointRefreshTime;
  AActor* ClosestWaypoints[MaxCompassBeacons];
  TArrayNoInit<AInWorldIcon*> InWorldIcons;
  DWORD zulHUDFlags;  // bThrottleMarkers
  FLOAT LastCompassTime;
  INT CompassYaw;      // needle plus overshoot, 0 to 65535
  FStringNoInit zulHUDString3;
  FStringNoInit zulHUDString4;
  TArrayNoInit<AzulBaseVictoryCondition*> VictoryConditions;

  virtual ~AzulHUD() { ConditionalDestroy(); }

  // Fraction of a ring of Radius around Centre (canvas pixels), centred on
  // Yaw (0 up, clockwise), in Segments steps a turn, textured from the
  // quarter image whose lower left corner is (U, V + VL) mirrored into all
  // four quadrants; the offsets scale by HUD's icon scale. UL is not used.
  // Nothing for Segments of 0 or below, Fraction of 0 or below, or without
  // the canvas's batcher, final blend, material or screen-effect material.
  void RenderArc(UMaterial* Mat, FLOAT U, FLOAT V, FLOAT UL, FLOAT VL, const FVector& Centre, FLOAT Radius,
                 INT Segments, INT Yaw, FLOAT Fraction, FColor Color, AHUD* HUD, UCanvas* Canvas);
  DECLARE_FUNCTION(execRenderArc);
};

// The HUD's icon scale per axis: IconScale both ways when uniform.
FLOAT HUDIconScaleX(const AHUD* HUD);
FLOAT HUDIconScaleY(const AHUD* HUD);

extern FNativeEntry GzulBaseAzulHUDNatives[];
extern FNativeEntry GzulBaseAHUDClockIconNatives[];
extern FNativeEntry GzulBaseAInWorldUnitIconNatives[];
DECLARE_NATIVE_LOOKUP(zulBase, AzulHUD)
DECLARE_NATIVE_LOOKUP(zulBase, AHUDClockIcon)
DECLARE_NATIVE_LOOKUP(zulBase, AInWorldUnitIcon)
