// Controllers: the controller base with its data as native code uses it, the
// AI and player controllers, the camera, and the player object with its two
// auxiliary classes. Engine code may include it.
#pragma once

#include "Core/Foundation/Exec.h"
#include "Core/Foundation/OutputDevice.h"
#include "Engine/Actors/Actor.h"

class APawn;
class UCheatManager;
class UPlayer;
class UPlayerInput;

// The controller's volume notifications: the volume, and whether script
// handled the change.
struct AController_eventNotifyVolumeChange_Parms {
  APhysicsVolume* NewVolume;
  DWORD ReturnValue;
};
typedef AController_eventNotifyVolumeChange_Parms AController_eventNotifyPhysicsVolumeChange_Parms;
typedef AController_eventNotifyVolumeChange_Parms AController_eventNotifyHeadVolumeChange_Parms;
struct AController_eventNotifyBump_Parms {
  AActor* Other;
  DWORD ReturnValue;
};

class AController : public AActor {
  DECLARE_CLASS(AController, AActor, 0x804, "Engine")

public:
  static constexpr DWORD bIsPlayer = 0x80000000u;
  static constexpr DWORD bIgnoresSight = 0x40000000u;
  static constexpr DWORD bAltLineOfSight = 0x20000000u;
  static constexpr DWORD bStrafing = 0x10000000u;
  static constexpr DWORD bMayUseDoors = 0x08000000u;
  static constexpr DWORD bMayUseSpecialMoves = 0x04000000u;
  static constexpr DWORD bAdjusting = 0x02000000u;
  static constexpr DWORD bAwaitingMovePrep = 0x01000000u;
  static constexpr DWORD bTeleportRotatesRoot = 0x00800000u;
  static constexpr DWORD bEnemyInSight = 0x00400000u;
  static constexpr DWORD bDeaf = 0x00200000u;
  static constexpr DWORD bStrafeWhenUnseen = 0x00100000u;

  APawn* Pawn;
  FLOAT StanceErrorScale[4];
  FLOAT SightCheckTimer;
  FLOAT FieldOfView;
  DWORD ControllerFlags;
  FVector AdjustLocation;
  AController* NextController;
  FLOAT LastViewDot;
  FLOAT MoveTimeLeft;
  UActorLite* MoveGoal;
  FVector Destination;
  FVector FocusPoint;
  AActor* FocusActor;
  AActor* PendingMoveActor;
  AActor* SubGoals[4];
  FLOAT RespawnLookahead;
  APawn* Enemy;
  FVector EnemySeenSpot;
  FVector EnemySeenFrom;
  FLOAT EnemySeenTime;
  UActorLite* RouteCache[16];
  UReachSpec* CurrentPathSpec;
  FVector CurrentPathDirection;
  UReachSpec* NextPathSpec;
  AActor* RouteTarget;
  FLOAT RouteSearchTime;
  AActor* PlayerInfo;
  FLOAT PitchSettleTime;
  AActor* DangerSpots[2];
  AActor* FailedReachGoal;
  FLOAT FailedReachTime;
  FVector FailedReachSpot;
  FLOAT Fatigue;
  // Released by the destructor; known by kind and order only, after the named fields.
  FStringNoInit ControllerString;

  virtual ~AController() { ConditionalDestroy(); }

  // Both answer false when script does not handle them.
  UBOOL eventNotifyPhysicsVolumeChange(APhysicsVolume* NewVolume);
  UBOOL eventNotifyHeadVolumeChange(APhysicsVolume* NewVolume);
  // The pawn bumped into Other; true when script handled it (LevelMove.cpp).
  UBOOL eventNotifyBump(AActor* Other);

  // Operations AController adds, in slot order.
  virtual UBOOL WouldFilterForSplit(AActor* Other, FLOAT* Volume) { return 0; }
  virtual UBOOL CheckHearSound(AActor* Actor, INT Id, USound* Sound, FVector Parameters, FLOAT Radius) { return 0; }
  virtual UBOOL CanSeePawn(APawn* Other) { return 0; }
  virtual INT LineOfSightTo(AActor* Other, INT bUseLOSFlag = 0) { return 0; }
  virtual AActor* GetViewTarget();
  virtual UBOOL AcceptNearbyPath(UActorLite* Goal) { return 0; }
  virtual void AdjustFromWall(FVector HitNormal, AActor* HitActor) {}
  virtual void SetAdjustLocation(FVector NewLoc) {}
  virtual UBOOL LocalPlayerController() { return 0; }
  virtual UBOOL WantsLedgeCheck() { return 0; }
  virtual UBOOL StopAtLedge() { return 0; }
  virtual UBOOL HasSpecialDeadlockProtection() { return 0; }
  virtual FLOAT GetTargetExposure(APawn* Target) { return 0.f; }
};

class AAIController : public AController {
  DECLARE_CLASS(AAIController, AController, 0x4, "Engine")

public:
  static constexpr DWORD bAIControllerFlag = 0x80000000u;
  static constexpr DWORD bAdjustsFromWalls = 0x40000000u;

  DWORD AIControllerFlags;

  virtual ~AAIController() { ConditionalDestroy(); }
};

// The player controller's bindings, known by kind and order only: a word and
// three strings, three strings, a word and two strings. Elements are made by
// their arrays, so their strings start empty.
struct FKeyBindingStruct {
  INT KeyBindingWord;
  FString KeyBindingString1;
  FString KeyBindingString2;
  FString KeyBindingString3;
};
struct FActionKeyBindStruct {
  FString ActionKeyBindString1;
  FString ActionKeyBindString2;
  FString ActionKeyBindString3;
};
struct FActionBindStruct {
  INT ActionBindWord;
  FString ActionBindString1;
  FString ActionBindString2;
};

struct APlayerController_eventPlayerCalcView_Parms {
  AActor* ViewActor;
  FVector CameraLocation;
  FRotator CameraRotation;
};

class APlayerController : public AController {
  DECLARE_CLASS(APlayerController, AController, 0x804, "Engine")

public:
  static constexpr DWORD bBehindView = 0x80000000u;
  static constexpr DWORD bGuestPlayer = 0x40000000u;  // the online service answered "TRUE" at login

  UPlayer* Player;
  DWORD PlayerControllerFlags;
  INT ViewMode;
  AActor* ViewTarget;
  AController* RealViewTarget;
  FLOAT DefaultFieldOfView;
  UObject* HudObject;
  UCheatManager* CheatManager;
  UObject* LastCommandTarget;
  UPlayerInput* PlayerInput;
  FVector RouteFailSpot;
  APlayerController* NextPlayerController;
  // The view the player draws with: ShowFlags and the flag word after it, and
  // three further view words. With FieldOfView and ViewMode they are the seven
  // settings a reload of the same level keeps (ULevel::RememberActors).
  DWORD ShowFlags;
  DWORD ShowFlagsExtra;
  INT ViewWords[3];
  // Online identity, from the login options.
  FStringNoInit GamerTag;
  FStringNoInit OnlineUserId;
  INT SkillRating;
  // Released by the destructor; known by kind and order only, after the named fields.
  FInterpCurve PlayerCurves1[2];
  FInterpCurve PlayerCurves2[2];
  TArrayNoInit<FKeyBindingStruct> KeyBindings1;
  TArrayNoInit<FKeyBindingStruct> KeyBindings2;
  TArrayNoInit<FKeyBindingStruct> KeyBindings3;
  TArrayNoInit<FActionKeyBindStruct> ActionKeyBindings1;
  TArrayNoInit<FActionKeyBindStruct> ActionKeyBindings2;
  TArrayNoInit<FActionKeyBindStruct> ActionKeyBindings3;
  TArrayNoInit<FActionBindStruct> ActionBindings;
  FStringNoInit PlayerControllerStringList1[27];
  FMatrix PlayerControllerMatrix;
  FStringNoInit PlayerControllerString1;
  FStringNoInit PlayerControllerStringList2[4];
  FStringNoInit PlayerControllerString2;
  FStringNoInit PlayerControllerString3;
  FStringNoInit PlayerControllerString4;
  FStringNoInit PlayerControllerString5;
  FStringNoInit PlayerControllerString6;
  FStringNoInit PlayerControllerString7;
  FStringNoInit PlayerControllerString8;
  FStringNoInit PlayerControllerString9;
  FStringNoInit PlayerControllerString10;
  FStringNoInit PlayerControllerString11;
  // The detached camera: while set, the scene is drawn from the detached
  // location and rotation, and CapturedViewMatrix keeps the player's own view.
  static constexpr DWORD bDetachedCamera = 0x80000000u;
  DWORD DetachedCameraFlags;
  FVector DetachedCameraLocation;
  FRotator DetachedCameraRotation;
  FMatrix CapturedViewMatrix;

  // Script may move the camera and change the view actor before a draw.
  void eventPlayerCalcView(AActor*& ViewActor, FVector& CameraLocation, FRotator& CameraRotation);

  virtual ~APlayerController() { ConditionalDestroy(); }

  UBOOL IsAPlayerController() override { return 1; }
  AActor* GetViewTarget() override;
  // Local: its player is a viewport (ActorTick.cpp).
  UBOOL LocalPlayerController() override;
  UBOOL IsNetRelevantFor(APlayerController* RealViewer, AActor* Viewer, FVector SrcLocation) override { return 0; }

  // Links the player and this controller both ways (the player's previous
  // controller loses it); a viewport gets "InitInputSystem"; on a network
  // client or listen server the audio device enters voice chat.
  void SetPlayer(UPlayer* InPlayer);

  // Events of logging in and of showing the loading progress.
  void eventInitInputSystem();
  void eventSetProgressMessage(INT Index, const FString& Message, FColor Color);
  void eventSetProgressTime(FLOAT Time);
};

// What the view keeps across a reload of the same level: a player
// controller's seven view settings, held by its viewport meanwhile.
struct FRememberedView {
  FLOAT FieldOfView;
  DWORD ShowFlags;
  DWORD ShowFlagsExtra;
  INT ViewMode;
  INT ViewWords[3];

  void Take(const APlayerController* From);
  void Give(APlayerController* To) const;
};

ENGINE_PLAIN_CLASS(ACamera, APlayerController, 0x4)

// The object that connects a player controller to a viewport and routes
// console commands; one object with three tables (object, output device,
// command).
class UPlayer : public UObject, public FOutputDevice, public FExec {
  DECLARE_ABSTRACT_CLASS(UPlayer, UObject, 0xD, "Engine")

public:
  APlayerController* PlayerActor;
  UObject* Console;             // the viewport's console (an interaction)
  INT GamepadIndex;             // 0
  INT ClientIndex;              // position in the client's viewport list
  UObject* InteractionMaster;   // the client's interaction master
  TArrayNoInit<UObject*> LocalInteractions;

  virtual ~UPlayer() { ConditionalDestroy(); }

  // Operations UPlayer adds after UObject's.
  UBOOL Exec(const TCHAR* Cmd, FOutputDevice& Ar) override { return 0; }
  virtual void ReadInput(FLOAT DeltaSeconds) {}
  // The output-device table.
  void Serialize(const TCHAR* Data, EName Event) override {}
  void Serialize(FArchive& Ar) override { UObject::Serialize(Ar); }
};

ENGINE_PLAIN_CLASS(UCheatManager, UObject, 0)
ENGINE_PLAIN_CLASS(UPlayerInput, UObject, 0xC)
