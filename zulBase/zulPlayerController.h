// The game's player controller (package "zulBase"), with the two script
// objects whose natives run its camera and promotion flows: it ticks the
// oracle camera and the AI debug camera, keeping the player's input flowing to
// them while the level is paused for the oracle; it answers the AI's
// see-or-suppress and exposure questions about the player's pawn; and it holds
// the command state the HUD reads. Main thread only.
#pragma once

#include "Engine/Actors/Controller.h"

class AUnit;
class AzulPawn;
class UCue;
class UIAIDebugCamera;

struct UVeviraCamera_eventGetCamActorCentroid_Parms {
  AActor* Actor;
  FVector ReturnValue;
};
struct UVeviraCamera_eventTick_Parms {
  FLOAT DeltaTime;
};
struct UVeviraCamera_execGetNearestScreenTarget_Parms {
  FLOAT X;
  FLOAT Y;
  AActor* ReturnValue;
};

// The oracle camera: a tactical view the player brings up, which may pause
// the level; its decisions are script.
class UVeviraCamera : public UObject {
  DECLARE_CLASS(UVeviraCamera, UObject, 0xC, "zulBase")

public:
  // The state word (the controller answers it to the scene code and the
  // audio device): the first bool and the fourth.
  static constexpr DWORD bVeviraActive = 0x80000000u;  // the camera is in use
  static constexpr DWORD bVeviraInput = 0x10000000u;   // the camera takes the player's input

  APlayerController* Controller;  // whose viewport the camera uses
  TArrayNoInit<AActor*> Targets;  // what can be picked on the screen
  DWORD VeviraFlags;
  FStringNoInit VeviraString1;
  FStringNoInit VeviraString2;
  FStringNoInit VeviraString3;

  virtual ~UVeviraCamera() { ConditionalDestroy(); }

  // The target whose centroid lies nearest the screen point (X, Y), within
  // a squared distance below 100000; walked from the last target, so a tie
  // keeps the later one. None without a viewport or a target near enough.
  AActor* GetNearestScreenTarget(FLOAT X, FLOAT Y);
  // The point of an actor that script compares on the screen.
  FVector eventGetCamActorCentroid(AActor* Actor);
  // A probe event: runs only when the camera's state probes Tick.
  void eventTick(FLOAT DeltaTime);

  DECLARE_FUNCTION(execInitExecution);
  DECLARE_FUNCTION(execGetNearestScreenTarget);
};

// The promotion flow of the field menus: all script, run as state code.
class UFieldPromotionFlow : public UObject {
  DECLARE_CLASS(UFieldPromotionFlow, UObject, 0, "zulBase")

public:
  virtual ~UFieldPromotionFlow() { ConditionalDestroy(); }
  DECLARE_FUNCTION(execInitExecution);
};

struct AzulPlayerController_execCanSeeOrSuppress_Parms {
  APawn* Target;
  FVector AimPoint;
  INT bCanSee;
  FVector OutA;
  FVector OutB;
  INT Posture;
  DWORD ReturnValue;  // a script bool
};
struct AzulPlayerController_execCanSeeOrSuppressFromPoint_Parms {
  APawn* Target;
  FVector Point;
  FVector AimPoint;
  INT bCanSee;
  FVector OutA;
  FVector OutB;
  INT Posture;
  DWORD ReturnValue;  // a script bool
};
struct AzulPlayerController_execGetTargetExposureToMeNative_Parms {
  AActor* Target;
  FLOAT ReturnValue;
};

class AzulPlayerController : public APlayerController {
  DECLARE_CLASS(AzulPlayerController, APlayerController, 0x4, "zulBase")

public:
  static constexpr DWORD bIgnoredByAI = 0x80000000u;  // the AI does not target the player

  INT SelectedSubUnit;  // the selected slot among the commanded unit's sub-units
  UVeviraCamera* VeviraCamera;
  UIAIDebugCamera* AIDebugCamera;
  AUnit* CommandedUnit;
  DWORD zulPlayerFlags;
  FStringNoInit ProfileName;  // the profile of the player the controller belongs to
  TArrayNoInit<UCue*> Cues;

  virtual ~AzulPlayerController() { ConditionalDestroy(); }

  // The base tick while the level runs; while it is paused for the oracle
  // the cameras alone get the player's input, which is then cleared so the
  // pawn does not act on it. True once a camera ticked.
  UBOOL Tick(FLOAT DeltaSeconds, INT TickType) override;
  // How much of Target the own pawn sees.
  FLOAT GetTargetExposure(APawn* Target) override;
  // The oracle camera's state word (0 without one).
  DWORD GetGameCameraState() override;
  // The oracle camera's state word and the centroid of the view target.
  UBOOL GetOracleCamera(DWORD& StateWord, FVector& Centroid) override;

  // How much of Target the viewer sees from its standing aim point: 1.0 with
  // the head and the feet in view, 0.5 with the head only; hidden at the
  // head, 0.25 for a crouched game pawn whose standing eye is in view and
  // whose blocker lies within 1000 of it, else 0.0. 0.0 without a target or
  // with a viewer that is no game pawn.
  FLOAT CalculateExposure(APawn* Viewer, APawn* Target);

  DECLARE_FUNCTION(execCanSeeOrSuppress);
  DECLARE_FUNCTION(execCanSeeOrSuppressFromPoint);
  DECLARE_FUNCTION(execGetTargetExposureToMeNative);

private:
  // Whether the cameras take the player's input this tick.
  UBOOL CamerasTakeInput();
  // Reads the player's input for the cameras and hands it to the input object.
  void FeedCameraInput(FLOAT DeltaSeconds);
};

extern FNativeEntry GzulBaseAzulPlayerControllerNatives[];
DECLARE_NATIVE_LOOKUP(zulBase, AzulPlayerController)
extern FNativeEntry GzulBaseUVeviraCameraNatives[];
DECLARE_NATIVE_LOOKUP(zulBase, UVeviraCamera)
extern FNativeEntry GzulBaseUFieldPromotionFlowNatives[];
DECLARE_NATIVE_LOOKUP(zulBase, UFieldPromotionFlow)
