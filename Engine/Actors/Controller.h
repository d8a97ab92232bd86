// Controllers: the controller base with its data as native code uses it, the
// AI and player controllers, the camera, and the player object with its two
// auxiliary classes. Engine code may include it.
#pragma once

#include "Core/Foundation/Exec.h"
#include "Core/Foundation/OutputDevice.h"
#include "Engine/Actors/Actor.h"

class APawn;
class AWeapon;
class UCheatManager;
class UInteraction;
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

// The controller's perception events.
struct AController_eventAIHearSound_Parms {
  AActor* Actor;
  INT Id;
  USound* S;
  FVector SoundLocation;
  FVector Parameters;
  DWORD bAttenuate;
};
// The record of "ClientHearSound", both the native and the event that calls it.
struct APlayerController_execClientHearSound_Parms {
  AActor* Actor;
  INT Id;
  USound* S;
  FVector SoundLocation;
  FVector Parameters;
  DWORD bAttenuate;
  DWORD bLipSync;
  INT Handle;
  FName Tag;
};
struct AController_eventSeePlayer_Parms {
  APawn* Seen;
};
struct AController_eventHearNoise_Parms {
  FLOAT Loudness;
  AActor* NoiseMaker;
};
struct APlayerController_eventClientSetViewTarget_Parms {
  AActor* A;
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
  static constexpr DWORD bFacingFocusTarget = 0x00080000u;  // the pawn faces its focus target
  static constexpr DWORD bNotifyApex = 0x00040000u;         // NotifyJumpApex at the top of the next fall
  static constexpr DWORD bJumpOverWall = 0x00020000u;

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
  UActorLite* RouteTarget;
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
  // The tick's data, after the rest.
  static constexpr DWORD bUseOwnRotationForView = 0x80000000u;
  static constexpr DWORD bWideWeave = 0x40000000u;  // weaving along links swings wide
  DWORD ControllerTickFlags;
  APawn* MonitoredPawn;
  FVector MonitorStartLocation;
  FLOAT MonitorMaxDistanceSquared;
  BYTE FirePressed;
  BYTE AltFirePressed;
  BYTE ThirdFirePressed;
  // What the pawn's movement reads of its controller.
  FLOAT MinHitWall;     // a wall hit whose normal is nearer the move's direction than this raises nothing
  AActor* FocusTarget;  // with FocusActor the same: the pawn turns at FocusTurnRate
  INT FocusTurnRate;    // units per second
  FLOAT RouteDist;      // length of the cached route from the pawn

  virtual ~AController() { ConditionalDestroy(); }

  // FinishAnim on a controller waits for its pawn's channel
  // (Engine/Animation/AnimationNatives.cpp).
  void StartAnimPoll() override;
  UBOOL CheckAnimFinished(INT Channel) override;

  // Both answer false when script does not handle them.
  UBOOL eventNotifyPhysicsVolumeChange(APhysicsVolume* NewVolume);
  UBOOL eventNotifyHeadVolumeChange(APhysicsVolume* NewVolume);
  // The pawn bumped into Other; true when script handled it (LevelMove.cpp).
  UBOOL eventNotifyBump(AActor* Other);

  // Operations AController adds, in slot order.
  // Whether a split-screen player would leave the sound to the other one (its
  // squared distance to the source through OutDistSq); controllers that are
  // no players never filter (ControllerHearing.cpp).
  virtual UBOOL WouldFilterForSplit(AActor* Source, FLOAT* OutDistSq) { return 0; }
  // A sound offered to this controller: Parameters are (volume, the sound's
  // radius / 100, pitch), Radius the sound's radius / 100. An AI controller
  // that probes "AIHearSound" hears it within the radius; a player's
  // controller raises "ClientHearSound" (ControllerHearing.cpp).
  virtual UBOOL CheckHearSound(AActor* Source, INT Id, USound* Sound, FVector Parameters, FLOAT Radius,
                               INT bAttenuate, INT bLipSync, INT Handle, FName Tag);
  virtual UBOOL CanSeePawn(APawn* Other) { return 0; }
  virtual INT LineOfSightTo(UActorLite* Other, INT bUseLOSFlag = 0);
  virtual AActor* GetViewTarget();
  virtual UBOOL AcceptNearbyPath(UActorLite* Goal) { return 0; }
  virtual void AdjustFromWall(FVector HitNormal, AActor* HitActor) {}
  virtual void SetAdjustLocation(FVector NewLoc) {}
  virtual UBOOL LocalPlayerController() { return 0; }
  virtual UBOOL WantsLedgeCheck();  // ControllerRoutes.cpp
  virtual UBOOL StopAtLedge();      // ControllerRoutes.cpp
  virtual UBOOL HasSpecialDeadlockProtection() { return 0; }
  virtual FLOAT GetTargetExposure(APawn* Target) { return 0.f; }
  // LineOfSightTo's tests with the eye at ViewPoint and distances measured
  // from ViewTarget (the view target's eye by default; a gunner's muzzle,
  // say). The last corner test traces the first CornersTraced of the four
  // corners, skipping the one farthest from the world origin and the nearest.
  INT LineOfSightFrom(UActorLite* Other, AActor* ViewTarget, const FVector& ViewPoint, INT bUseLOSFlag,
                      INT CornersTraced = 4);

  // The controller's tick (ControllerTick.cpp).
  UBOOL Tick(FLOAT DeltaSeconds, INT TickType) override;
  void eventMonitoredPawnAlert();
  // The pawn's movement events (Engine/Movement/); the two answers are true
  // when script handled them.
  UBOOL eventNotifyHitWall(FVector HitNormal, AActor* Wall);
  UBOOL eventNotifyLanded(FVector HitNormal);
  void eventMayFall();
  void eventNotifyJumpApex();

  // Latent moves (ControllerLatentMoves.cpp).
  void CheckFears();
  // The start of a move to a point, as MoveTo prepares it (the pawn must be
  // there): speed, move timer, destination, focus; then one moveToward step.
  void BeginMoveTo(const FVector& NewDestination, AActor* ViewFocus);
  // One poll of that move: true when it has ended (arrived, timed out on the
  // ground, or no pawn).
  UBOOL StepMoveTo();
  void eventPrepareForMove(UActorLite* Goal, UReachSpec* Path);
  void eventLongFall();
  DECLARE_FUNCTION(execMoveTo);
  DECLARE_FUNCTION(execPollMoveTo);
  DECLARE_FUNCTION(execMoveToward);
  DECLARE_FUNCTION(execPollMoveToward);
  DECLARE_FUNCTION(execFinishRotation);
  DECLARE_FUNCTION(execPollFinishRotation);
  DECLARE_FUNCTION(execWaitForLanding);
  DECLARE_FUNCTION(execPollWaitForLanding);
  DECLARE_FUNCTION(execStopWaiting);
  DECLARE_FUNCTION(execInLatentExecution);
  DECLARE_FUNCTION(execEndClimbLadder);

  // Routes (ControllerRoutes.cpp).
  UActorLite* FindPath(FVector Point, UActorLite* Goal, INT bWeightDetours, TArrayNoInit<UActorLite*>* Avoid,
                       FLOAT Leash);
  UActorLite* SetPath(INT bInitialPath = 1);
  UActorLite* HandleSpecial(UActorLite* Best);
  UBOOL ActorReachableCached(UActorLite* Goal);
  FLOAT eventDesireability(AActor* Pickup);
  void eventNotifyHitMover(FVector HitNormal, AActor* Mover);
  // The route cache (Engine/Movement/RouteSearch.cpp, AStarSearch.cpp):
  // from a search's parent chain, from the A* path, and reuse of the cache
  // while the pawn is on it (1).
  void SetRouteCache(UActorLite* EndPath, FLOAT StartDist, FLOAT EndDist, TArrayNoInit<UActorLite*>* Corridor,
                     FLOAT CorridorRadiusSq);
  void StoreAStarPath(UActorLite* EndPath);
  INT CheckRouteCache(UActorLite* Goal);
  UBOOL eventAllowDetourTo(UActorLite* N);
  void eventSetupSpecialPathAbilities();
  void eventNotifyMissedJump();
  DECLARE_FUNCTION(execFindPathToward);
  DECLARE_FUNCTION(execFindPathTo);
  DECLARE_FUNCTION(execFindPathToIntercept);
  DECLARE_FUNCTION(execFindPathTowardNearest);
  DECLARE_FUNCTION(execFindRandomDest);
  DECLARE_FUNCTION(execFindBestInventoryPath);
  DECLARE_FUNCTION(execactorReachable);
  DECLARE_FUNCTION(execpointReachable);
  DECLARE_FUNCTION(execEAdjustJump);
  DECLARE_FUNCTION(execPickWallAdjust);

  // Sight, hearing, aim error and fatigue (ControllerSenses.cpp).
  UBOOL SeePawn(APawn* Other, UBOOL bMaySkipChecks = 1);
  UBOOL CanSeeLocation(FVector Spot);
  // Raises EnemyNotVisible when the enemy is out of sight.
  void CheckEnemyVisible();
  // Tells the controllers that see this one's pawn (SeePlayer).
  void ShowSelf();
  UBOOL CanHear(FVector NoiseLoc, FLOAT Loudness, AActor* NoiseMaker);
  // Whether a hearer at HearerLocation is strictly within 100 × Radius of the
  // source (ControllerHearing.cpp).
  UBOOL CanHearSound(FVector HearerLocation, AActor* Source, FLOAT Radius);
  void eventAIHearSound(AActor* Source, INT Id, USound* Sound, FVector SoundLocation, FVector Parameters,
                        DWORD bAttenuate);
  void JogFatigue(FLOAT Change);
  INT CalculateNPCWeaponError(INT bScaleByWeapon, AWeapon* Weapon, INT& MaxError, BYTE Stance);
  void ApplyAccuracy(FRotator& Aim, INT Error);
  void eventSeePlayer(APawn* Seen);
  void eventEnemyNotVisible();
  void eventHearNoise(FLOAT Loudness, AActor* NoiseMaker);
  DECLARE_FUNCTION(execLineOfSightTo);
  DECLARE_FUNCTION(execCanSee);
  DECLARE_FUNCTION(execCanSeeLocation);
  DECLARE_FUNCTION(execPickTarget);
  DECLARE_FUNCTION(execPickAnyTarget);
  DECLARE_FUNCTION(execIsFacingFocus);
  DECLARE_FUNCTION(execAddController);
  DECLARE_FUNCTION(execRemoveController);
  DECLARE_FUNCTION(execJogFatigue);
};

class AAIController : public AController {
  DECLARE_CLASS(AAIController, AController, 0x4, "Engine")

public:
  static constexpr DWORD bAIControllerFlag = 0x80000000u;
  static constexpr DWORD bAdjustsFromWalls = 0x40000000u;

  DWORD AIControllerFlags;

  virtual ~AAIController() { ConditionalDestroy(); }

  UBOOL AcceptNearbyPath(UActorLite* Goal) override;
  void AdjustFromWall(FVector HitNormal, AActor* HitActor) override;
  void SetAdjustLocation(FVector NewLoc) override;
  DECLARE_FUNCTION(execWaitToSeeEnemy);
  DECLARE_FUNCTION(execPollWaitToSeeEnemy);
};

// The player controller's key lists, filled by its script. A key's
// description: its code, its name, a script field and its button token (for
// example "%button_START%"). Elements are made by their arrays, so their
// strings start empty.
struct FKeyBindingStruct {
  INT KeyCode;
  FString KeyName;
  FString KeyBindingString2;
  FString ButtonToken;
};
struct FActionKeyBindStruct {
  FString ActionKeyBindString1;
  FString ActionKeyBindString2;
  FString ActionKeyBindString3;
};
// A bound key and its command.
struct FActionBindStruct {
  INT KeyCode;
  FString Command;
  FString ActionBindString2;
};

struct APlayerController_eventIsZoomed_Parms {
  DWORD ReturnValue;  // a script bool
};

struct APlayerController_eventPlayerCalcView_Parms {
  AActor* ViewActor;
  FVector CameraLocation;
  FRotator CameraRotation;
};

// The state of the game the player plays, as the menus set it.
struct FGameStatusStruct {
  BYTE GameMode;  // 2: a skirmish
};

class APlayerController : public AController {
  DECLARE_CLASS(APlayerController, AController, 0x804, "Engine")

public:
  // Class defaults: no screen flash (FlashScale 1).
  void StaticConstructor();
  static constexpr DWORD bBehindView = 0x80000000u;
  static constexpr DWORD PointerValid = 0x40000000u;  // the pointer is on screen
  static constexpr DWORD bGuestPlayer = 0x20000000u;  // the online service answered "TRUE" at login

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
  // Written by scene fades; the game's display draws them.
  FVector ScreenFadeColor;
  FLOAT ScreenFadeAmount;
  // The pointer as the first-person weapon leans toward it: its position in
  // screen pixels, a second position taken while PointerWeight is above 0.75,
  // and the player's hand side for the weapon (2 hides it).
  FLOAT PointerX;
  FLOAT PointerY;
  FLOAT PointerWeight;
  FLOAT PointerSecondX;
  FLOAT PointerSecondY;
  FLOAT HandSidePreference;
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
  // The input state the bindings and the action-key blocks keep (Input.cpp,
  // ActionKeys.cpp); the script class declares it.
  static constexpr DWORD bLookInputSpare = 0x80000000u;  // script's
  static constexpr DWORD bBlockLookInput = 0x40000000u;  // a block covers the look axes
  DWORD LookInputFlags;
  FInterpCurve LookCurvesX[2];  // response curves of the look modes
  FInterpCurve LookCurvesY[2];
  BYTE LookModeIndex;           // which curve of each axis is in use
  static constexpr DWORD bKeyBindingsReady = 0x80000000u;    // script built KeyCommands and KeyDescriptions
  static constexpr DWORD bUpdatingActionKeys = 0x40000000u;  // an action-key operation runs
  DWORD KeyBindingFlags;
  TArrayNoInit<FKeyBindingStruct> KeyDescriptions;
  // Released by the destructor; known by kind and order only.
  TArrayNoInit<FKeyBindingStruct> KeyBindings2;
  TArrayNoInit<FKeyBindingStruct> KeyBindings3;
  TArrayNoInit<FActionKeyBindStruct> ActionKeyBindings1;
  TArrayNoInit<FActionKeyBindStruct> ActionKeyBindings2;
  TArrayNoInit<FActionKeyBindStruct> ActionKeyBindings3;
  TArrayNoInit<FActionBindStruct> KeyCommands;  // each bound key's command
  BYTE KeyBlockTable[256];        // non-zero: the key's binding does not run
  INT BlockActionMask;            // the action bits under a block
  FStringNoInit ActionCommands[27];  // the command of each action bit
  BYTE InterceptedKeys[256];      // non-zero: pressed (or held long enough) since cleared
  BYTE InterceptedButtons[20];    // the same for the remote's buttons 0 to 19 (nothing sets them here)
  FLOAT KeyHoldTimes[256];        // how long a key must be held to count; <= 0: a press counts
  FLOAT KeyPressTimes[256];       // level time of the last press; -1 after a release
  static constexpr DWORD bWaitingForAnyKey = 0x80000000u;
  static constexpr DWORD bAnyKeyPressed = 0x40000000u;
  DWORD AnyKeyFlags;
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
  // The tick's data, after the rest.
  static constexpr DWORD bThirdPersonView = 0x80000000u;
  DWORD PlayerTickFlags;
  FLOAT TickTimeTotal;
  FRotator RemoteViewRotation;
  FLOAT RemoteEyeHeight;
  FVector RemoteWeaponOffset;
  // The move clock of a remote player: level time of the last move applied
  // for it, and how long it may go without one before the server catches its
  // actor up (ActorTick.cpp).
  FLOAT LastMoveTime;
  FLOAT MoveTimeout;

  // The detached camera: while set, the scene is drawn from the detached
  // location and rotation, and CapturedViewMatrix keeps the player's own view.
  static constexpr DWORD bDetachedCamera = 0x80000000u;
  DWORD DetachedCameraFlags;
  FVector DetachedCameraLocation;
  FRotator DetachedCameraRotation;
  FMatrix CapturedViewMatrix;
  // The view kept while bFixedVisibility is on: where the player stood and
  // looked when it was switched on, and its world-to-camera matrix.
  FVector FixedViewLocation;
  FRotator FixedViewRotation;
  FMatrix FixedViewMatrix;

  // The game being played; "GAMEMODE IS_SKIRMISH" reads its mode.
  FGameStatusStruct GameStatus;
  // How fast the player's pawn turns, units per second.
  INT ViewTurnRate;

  // The remote's pointer as the input manager filters it (OrbDrv): PointerX
  // and PointerY above hold its position from -1 to 1; these hold it in canvas
  // pixels, its move since the last frame, how sure the filter is (0 to 255),
  // the filter's settings and the world direction under it.
  static constexpr DWORD TargetFriendly = 0x10000000u;    // the aim-assist target is of the player's team
  static constexpr DWORD ChangeViewToggles = 0x08000000u; // "ChangeViewDown" toggles turn and strafe
  static constexpr DWORD StrafeIconMode = 0x04000000u;    // the movement icon shows strafing
  static constexpr DWORD ViewChanged = 0x02000000u;       // a change of view was applied
  static constexpr DWORD StrafeMode = 0x01000000u;        // the SideStick's X axis strafes
  static constexpr DWORD bFreezeAim = 0x00800000u;        // the pawn's aim stops following the view
  static constexpr DWORD bPlayerControllerFlags_00400000 = 0x00400000u;
  static constexpr DWORD bPlayerControllerFlags_00200000 = 0x00200000u;
  static constexpr DWORD bPlayerControllerFlags_00100000 = 0x00100000u;
  static constexpr DWORD bPlayerControllerFlags_00080000 = 0x00080000u;
  static constexpr DWORD bPlayerControllerFlags_00040000 = 0x00040000u;
  static constexpr DWORD bPlayerControllerFlags_00020000 = 0x00020000u;
  static constexpr DWORD bPlayerControllerFlags_00010000 = 0x00010000u;
  static constexpr DWORD bPlayerControllerFlags_00008000 = 0x00008000u;
  static constexpr DWORD bPlayerControllerFlags_00004000 = 0x00004000u;
  static constexpr DWORD bPlayerControllerFlags_00002000 = 0x00002000u;
  static constexpr DWORD bPlayerControllerFlags_00001000 = 0x00001000u;
  static constexpr DWORD bPlayerControllerFlags_00000800 = 0x00000800u;
  static constexpr DWORD bPlayerControllerFlags_00000400 = 0x00000400u;
  // "FIXEDVISIBILITY": the scene keeps drawing through the stored view
  // (FixedViewLocation, FixedViewRotation, FixedViewMatrix below).
  static constexpr DWORD bFixedVisibility = 0x00000200u;
  FLOAT PointerCanvasX;
  FLOAT PointerCanvasY;
  FLOAT PointerCanvasDeltaX;
  FLOAT PointerCanvasDeltaY;
  BYTE PointerConfidence;
  BYTE PointerMargin;  // pixels kept free at the canvas edges
  FLOAT PointerSmoothing;
  FLOAT PointerExtrapolationLimit;       // samples a lost pointer is extrapolated for
  FLOAT PointerExtrapolationSpeedScale;
  FLOAT PointerEdgePinLimit;             // seconds a lost pointer stays pinned to an edge
  FVector AimDirection;                  // unit world direction under the pointer
  // The sticky aim assist and its tables (index 0 to 2 the level's assist
  // level, 3 a moving player).
  APawn* AimAssistTarget;
  FLOAT AimAssistStrength;
  FRotator AimAssistRotation;
  FLOAT AimAssistCanvasX;
  FLOAT AimAssistCanvasY;
  FLOAT AimAcquireRate[4];
  FLOAT AimAcquireRange[4];
  FLOAT AimDecayBase[4];
  FLOAT AimDecayByDistance[4];
  FLOAT ZoomTurnRate;
  // Actions and control settings: a grenade is readied, grenades are thrown
  // by motion; the icons' alphas; the stick setting (1 strafe, 2 turn) and the
  // change-view setting (0, 1, 2).
  static constexpr DWORD GrenadeMode = 0x80000000u;
  static constexpr DWORD UseGrenadeMotion = 0x40000000u;
  DWORD ActionFlags;
  BYTE MovementIconAlpha;
  BYTE GrenadeIconAlpha;
  BYTE StickModeSetting;
  BYTE ChangeViewSetting;
  // The zone fog the view blends (LevelSceneNode.cpp): the colour and
  // distances last reached, the end last drawn, seconds since the blend
  // started (the tick adds the frame time) and the zone last viewed from.
  FColor CurrentFogColor;
  FLOAT CurrentFogStart;
  FLOAT CurrentFogEnd;
  FLOAT LastDrawnFogEnd;
  FLOAT FogBlendTimer;
  INT LastViewZone;
  FLOAT OrthoZoom;  // world units across an orthographic view
  // The screen flash: a tile of colour FlashFog over the view at opacity
  // 1 - FlashScale.X while FlashScale.X is below 1.
  FVector FlashScale;
  FVector FlashFog;
  // Menus may rumble this player's remote (set by script; the vertical list
  // reads it when the pointer moves its selection).
  static constexpr DWORD bMenuRumble = 0x80000000u;
  DWORD MenuFlags;
  // A word script may set, and the flag beside it that the audio device's
  // SetViewport raises to 1 when it takes this player's viewport while the
  // word is non-zero.
  INT AudioViewportWord;
  BYTE AudioViewportFlag;

  // Script may move the camera and change the view actor before a draw.
  void eventPlayerCalcView(AActor*& ViewActor, FVector& CameraLocation, FRotator& CameraRotation);

  virtual ~APlayerController() { ConditionalDestroy(); }

  UBOOL IsAPlayerController() override { return 1; }
  AActor* GetViewTarget() override;
  // Hearing (ControllerHearing.cpp).
  UBOOL WouldFilterForSplit(AActor* Source, FLOAT* OutDistSq) override;
  UBOOL CheckHearSound(AActor* Source, INT Id, USound* Sound, FVector Parameters, FLOAT Radius, INT bAttenuate,
                       INT bLipSync, INT Handle, FName Tag) override;
  void eventClientHearSound(AActor* Source, INT Id, USound* Sound, FVector SoundLocation, FVector Parameters,
                            DWORD bAttenuate, DWORD bLipSync, INT Handle, FName Tag);
  // The game camera's state word (the audio device pauses on its menu bits);
  // the game's own player controller answers, others have none.
  virtual DWORD GetGameCameraState() { return 0; }
  // The game's oracle camera, for the scene code: the camera's state word
  // (0x80000000 in use, 0x10000000 taking input) when there is a camera, and
  // true with the point its script centres on only while it is active (in
  // use, not taking input); false ("no active camera") in the base.
  virtual UBOOL GetOracleCamera(DWORD& StateWord, FVector& Centroid) { return 0; }
  // The player's brightness setting (0 to 10): the byte "Brightness" the
  // game's script declares; without one, 5, which gives the display's start
  // gamma.
  INT GetBrightnessSetting();
  // Whether the player looks through the sights (script; false without it).
  UBOOL eventIsZoomed();
  // Local: its player is a viewport (ActorTick.cpp).
  UBOOL LocalPlayerController() override;
  // The view target, ledges and the player list (PlayerControllerView.cpp).
  void SetViewTarget(AActor* NewViewTarget);
  UBOOL WantsLedgeCheck() override;
  UBOOL StopAtLedge() override { return 0; }
  void eventClientSetViewTarget(AActor* A);
  DECLARE_FUNCTION(execSetViewTarget);
  DECLARE_FUNCTION(execAddPlayerController);
  DECLARE_FUNCTION(execRemovePlayerController);
  // The console line through the player's chain (PlayerConsole.cpp).
  DECLARE_FUNCTION(execConsoleCommand);
  // The player controller's tick (ControllerTick.cpp).
  UBOOL Tick(FLOAT DeltaSeconds, INT TickType) override;
  void eventInitInputSystem();
  void eventPlayerTick(FLOAT DeltaSeconds);
  void eventServerPlayerTick(FLOAT DeltaSeconds);
  UBOOL IsNetRelevantFor(APlayerController* RealViewer, AActor* Viewer, FVector SrcLocation) override { return 0; }

  // Links the player and this controller both ways (the player's previous
  // controller loses it); a viewport gets "InitInputSystem"; on a network
  // client or listen server the audio device enters voice chat.
  void SetPlayer(UPlayer* InPlayer);

  // Events of logging in and of showing the loading progress.
  void eventSetProgressMessage(INT Index, const FString& Message, FColor Color);
  void eventSetProgressTime(FLOAT Time);

  // Natives of the player's environment and the release of the input and
  // cheat objects (PlayerControllerNatives.cpp).
  void PostScriptDestroyed() override;
  // The pitch to show for a step of DeltaTime; a stored pitch above 32768 is
  // first rewritten as its negative equivalent.
  INT FindStairRotation(FLOAT DeltaTime);
  void eventCloseMenu(UBOOL bA, UBOOL bB, UBOOL bC);
  void eventPreClientTravel();
  DECLARE_FUNCTION(execUpdateURL);
  DECLARE_FUNCTION(execGetDefaultURL);
  DECLARE_FUNCTION(execGetEntryLevel);
  DECLARE_FUNCTION(execResetKeyboard);
  DECLARE_FUNCTION(execSetNetSpeed);
  DECLARE_FUNCTION(execIsSharingScreen);
  DECLARE_FUNCTION(execClientHearSound);
  DECLARE_FUNCTION(execLeaveVoiceChat);  // ActorSoundNatives.cpp
  DECLARE_FUNCTION(execChangeVoiceChatter);
  DECLARE_FUNCTION(execGetNextVoiceChatterHandle);
  DECLARE_FUNCTION(execFindStairRotation);
  DECLARE_FUNCTION(execClientTravel);
  DECLARE_FUNCTION(execGetPlayerNetworkAddress);
  DECLARE_FUNCTION(execGetServerNetworkAddress);
  DECLARE_FUNCTION(execCopyToClipboard);
  DECLARE_FUNCTION(execPasteFromClipboard);

  // Action-key blocking (ActionKeyBlocking.cpp, in Engine/Canvas). An action
  // is a bit 0 to 26 of a mask naming a command that keys are bound to
  // (ActionCommands, fixed texts for bits 16 and 17); -1 means every key.
  // The next key after list position *Index whose KeyCommands entry holds
  // Command (ignoring case), or -1; start with *Index = -1.
  INT GetInputKey(const FString& Command, INT* Index);
  // The commands whose keys action bit Bit stands for: those its block
  // covers, or (bInterceptCheck) those its interception check reads.
  TArray<FString> GetActionCommands(INT Bit, UBOOL bInterceptCheck);
  // Blocks the keys of the actions; held keys are released through the
  // engine first (not those of bits 16 and 17).
  void BlockActionKeys(INT Mask);
  void UnblockActionKeys(INT Mask);
  // Whether any key of the actions was intercepted.
  UBOOL CheckForInterceptedActionKeys(INT Mask);
  // Script events: whether a menu is open; fill the key lists.
  UBOOL eventMenuIsActive();
  void eventInitKeyBindings();
  DECLARE_FUNCTION(execBlockActionKeys);
  DECLARE_FUNCTION(execUnblockActionKeys);
  DECLARE_FUNCTION(execBlockLumenButtons);
  DECLARE_FUNCTION(execUnblockLumenButtons);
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
  TArrayNoInit<UInteraction*> LocalInteractions;  // the viewport's own interactions

  virtual ~UPlayer() { ConditionalDestroy(); }

  // Destroys the player's controller with it, unless the controller's view
  // mode keeps it (PlayerConsole.cpp).
  void Destroy() override;

  // Operations UPlayer adds after UObject's.
  // Offers a console line to the level, the game info, the HUD object, the
  // cheat manager, the controller, its input object, the pawn with its weapon
  // and item, the engine and the last command target, in that order;
  // non-zero when one handled it. Nothing without a controller
  // (PlayerConsole.cpp).
  UBOOL Exec(const TCHAR* Cmd, FOutputDevice& Ar) override;
  virtual void ReadInput(FLOAT DeltaSeconds) {}
  // The output-device table.
  void Serialize(const TCHAR* Data, EName Event) override {}
  void Serialize(FArchive& Ar) override { UObject::Serialize(Ar); }
};

ENGINE_PLAIN_CLASS(UCheatManager, UObject, 0)
// The player's input object: script reads the player's input through it
// each tick; the pointer's turning dead zone is sized by its setting.
class UPlayerInput : public UObject {
  DECLARE_CLASS(UPlayerInput, UObject, 0xC, "Engine")

public:
  INT DeadZoneSetting;  // 0 to 2 grow the zone in steps, 4 the widest; others between

  virtual ~UPlayerInput() { ConditionalDestroy(); }
};
// The record of the player input object's script event PlayerInput, raised
// after the player's input was read.
struct UPlayerInput_eventPlayerInput_Parms {
  FLOAT DeltaTime;
};

// Two player-information actors are on one team when both carry the same
// "Team" property (declared by the game) with equal values
// (ControllerSenses.cpp).
UBOOL SameTeam(AActor* A, AActor* B);
// Whether a player-information actor names a team: its "Team" property is
// set (not none, not zero).
UBOOL HasTeam(AActor* Info);

// With two local players on one screen each sound goes to one of them: the
// one whose view target made (or owns) it, else the nearer, ties to the first.
// Set (1) by default.
extern BYTE gGoodSplitScreenSound;
class UClient;
// Offers a sound to the local players of Level through their viewports
// (ControllerHearing.cpp).
void SplitScreenFriendlyCheckHearSound(UClient* Client, ULevel* Level, AActor* Source, INT Id, USound* Sound,
                                       FVector Parameters, FLOAT Radius, INT bAttenuate, INT bLipSync, INT Handle,
                                       FName Tag);
