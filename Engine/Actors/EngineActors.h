// The other engine actor and object classes of the Engine package: markers,
// lights, triggers, the HUD, decorations and the small object classes.
// Engine code may include it.
#pragma once

#include "Engine/Actors/Actor.h"

class AAnimPawn;
class APawn;
class FDynamicActor;

ENGINE_PLAIN_CLASS(AAntiPortalActor, AActor, 0)
ENGINE_PLAIN_CLASS(ACarriedObject, AActor, 0x800)
// A decoration: a prop that may be pushed and slides off edges it lands on.
class ADecoration : public AActor {
  DECLARE_CLASS(ADecoration, AActor, 0, "Engine")

public:
  static constexpr DWORD bPushable = 0x80000000u;

  DWORD DecorationFlags;
  INT NumLandings;  // landings on an edge in a row

  virtual ~ADecoration() { ConditionalDestroy(); }
  // Slides off an edge before it lands (Engine/Movement/ActorPhysics.cpp).
  void processLanded(FVector HitLocation, FVector HitNormal, AActor* HitActor, FLOAT RemainingTime,
                     INT Iterations) override;
};

class AzulCharacterSpawner : public AActor {
  DECLARE_CLASS(AzulCharacterSpawner, AActor, 0, "Engine")

public:
  virtual ~AzulCharacterSpawner() { ConditionalDestroy(); }
  // Operations AzulCharacterSpawner adds.
  virtual void RenderEditorSelected(FLevelSceneNode* SceneNode, FRenderInterface* RI, FDynamicActor* Actor) {}
};

// One line of the HUD's console, known by kind and order only: its text, a
// colour and a plain word. The HUD holds them as members, so like every member
// they are constructed without writing (the text keeps the class defaults').
struct FConsoleMessage {
  FStringNoInit ConsoleMessageString;
  FColor ConsoleMessageColor;
  INT ConsoleMessageWord;
};

class UCanvas;

// The records of the HUD's two drawing events.
struct AHUD_eventViewRender_Parms {
  UCanvas* Canvas;
};
struct AHUD_eventPostRender_Parms {
  UCanvas* Canvas;
};

class AHUD : public AActor {
  DECLARE_CLASS(AHUD, AActor, 0xC, "Engine")

public:
  static constexpr INT NumConsoleMessages = 8;

  // Released by the destructor; known by kind and order only.
  FStringNoInit HUDString1;
  FStringNoInit HUDString2;
  FStringNoInit HUDString3;
  FStringNoInit HUDString4;
  FStringNoInit HUDString5;
  FStringNoInit HUDString6;
  FStringNoInit HUDString7;
  FConsoleMessage ConsoleMessages[NumConsoleMessages];
  // The animated pawns the HUD draws.
  TArrayNoInit<AAnimPawn*> AnimatedPawns;
  // The game's screen and icon scales and its icons, read by the pawns'
  // markers.
  static constexpr DWORD bUniformIconScale = 0x80000000u;  // icons take IconScale both ways
  FLOAT TextScaleX;
  FLOAT TextScaleY;
  FLOAT IconScaleX;
  FLOAT IconScaleY;
  FLOAT IconScale;
  DWORD HUDFlags;
  UMaterial* HudAtlas;
  UMaterial* HudIconMaterial;

  virtual ~AHUD() { ConditionalDestroy(); }
  // The player controller whose HUD this is (its HudObject), or none
  // (HUDNatives.cpp).
  APlayerController* GetPlayerController();
  // The player's view raises these each frame: ViewRender after the level
  // is drawn, PostRender after the screen flash.
  void eventViewRender(UCanvas* Canvas);
  void eventPostRender(UCanvas* Canvas);
  DECLARE_FUNCTION(execDraw3DLine);
};

ENGINE_PLAIN_CLASS(AKeypoint, AActor, 0)
ENGINE_PLAIN_CLASS(AAIScript, AKeypoint, 0)
ENGINE_PLAIN_CLASS(AClipMarker, AKeypoint, 0)
// A scene's camera path point (Engine/Scene/).
class AInterpolationPoint : public AKeypoint {
  DECLARE_CLASS(AInterpolationPoint, AKeypoint, 0, "Engine")

public:
  virtual ~AInterpolationPoint() { ConditionalDestroy(); }
  void PostEditChange() override { AKeypoint::PostEditChange(); }
  void PostEditMove() override {}
};
ENGINE_PLAIN_CLASS(APolyMarker, AKeypoint, 0)
// A light actor; beyond AActor's light fields it carries its corona's
// settings, which the corona renderer reads.
class ALight : public AActor {
  DECLARE_CLASS(ALight, AActor, 0, "Engine")

public:
  static constexpr DWORD bDirectCorona = 0x80000000u;  // the corona draws its skin as it is, not blended

  FLOAT MinCoronaSize;         // limits of the corona's half sizes (world units)
  FLOAT MaxCoronaSize;
  FLOAT CoronaRotation;        // turn rate with distance, in quarter turns per distance factor
  FLOAT CoronaRotationOffset;  // fixed turn, in rotator units
  DWORD LightFlags;

  // Defaults: no lower limit and, in effect, no upper one.
  void StaticConstructor();
  virtual ~ALight() { ConditionalDestroy(); }
};
ENGINE_PLAIN_CLASS(ANote, AActor, 0)
ENGINE_PLAIN_CLASS(ASVehicleFactory, AActor, 0)
ENGINE_PLAIN_CLASS(ATriggers, AActor, 0)
ENGINE_PLAIN_CLASS(AAvoidMarker, ATriggers, 0)
// Tells script when a local player looks at the watched actor.
class ALineOfSightTrigger : public ATriggers {
  DECLARE_CLASS(ALineOfSightTrigger, ATriggers, 0, "Engine")

public:
  static constexpr DWORD bSightEnabled = 0x80000000u;
  static constexpr DWORD bSightTriggered = 0x40000000u;

  DWORD SightFlags;
  AActor* WatchedActor;
  FLOAT MaxSightDistance;
  FLOAT MinViewDot;
  FLOAT LastSightCheckTime;  // level time

  virtual ~ALineOfSightTrigger() { ConditionalDestroy(); }
  void TickAuthoritative(FLOAT DeltaSeconds) override;  // PawnTick.cpp
};
// Which actors a trigger reacts to.
enum ETriggerKind : BYTE {
  TT_PlayerProximity = 0,  // pawns a player controls
  TT_PawnProximity = 1,    // any pawn
  TT_ClassProximity = 2,   // actors of TriggerClass or a subclass
  TT_AnyProximity = 3,     // any actor
  TT_Shoot = 4,            // projectiles of at least ShotDamageThreshold damage
  TT_HumanPlayerProximity = 5,  // humanly controlled pawns
};

class ATrigger : public ATriggers {
  DECLARE_CLASS(ATrigger, ATriggers, 0, "Engine")

public:
  static constexpr DWORD bTriggerActive = 0x80000000u;

  BYTE TriggerKind;  // ETriggerKind
  DWORD TriggerFlags;
  FName RequiredTag;  // None: any tag
  UClass* TriggerClass;
  FLOAT ShotDamageThreshold;

  virtual ~ATrigger() { ConditionalDestroy(); }
  // A volume that stands for the trigger is traced for Other only when the
  // trigger reacts to Other.
  UBOOL ShouldTraceIndirect(AActor* Other) override { return IsRelevantVol(Other); }
  // Whether the trigger reacts to Other.
  UBOOL IsRelevantVol(AActor* Other);
};
ENGINE_PLAIN_CLASS(UFontInfo, UObject, 0)
// What a map package says about itself: its title and two further texts.
class ULevelSummary : public UObject {
  DECLARE_CLASS(ULevelSummary, UObject, 0, "Engine")

public:
  FStringNoInit Title;
  FStringNoInit LevelSummaryString2;
  FStringNoInit LevelSummaryString3;

  virtual ~ULevelSummary() { ConditionalDestroy(); }
  // The title becomes the localised "Title" of section "LevelInfo0" in the
  // localisation file of the map package (empty when the file has none).
  void PostLoad() override;
};
