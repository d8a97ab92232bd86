// The soldier's route follower (package "zulAI"): script fills a destination
// and switches the follower on; from then on it plans routes (breadth-first
// or cover-weighted), hands the pawn's controller one route point at a time,
// steers around friendly pawns, waits for or evicts soldiers on a wall-climb
// point, makes the pawn jump, frees a stuck pawn and reports
// "ManeuverComplete" or "ManeuverFailed". Also the mount controller, whose
// behaviour is script. Main thread only, inside the level tick.
#pragma once

#include "Engine/Actors/Actor.h"

class AController;
class AMind;
class APawn;
class UActorLite;
class UReachSpec;

// The step the follower's checks rise by: (0, 0, 35).
extern const FVector vStepHeight;

// An actor that script consults during a mount or climb.
class AMountController : public AActor {
  DECLARE_CLASS(AMountController, AActor, 0x4, "zulAI")

public:
  // The flag word, first declared in the most significant bit.
  static constexpr DWORD bHoldMountRotation = 0x02000000u;  // the follower holds the pawn at ClimbRotation
  static constexpr DWORD bPausedForClimb = 0x00800000u;     // a climb paused this actor's Tick and Timer
  DWORD MountFlags;

  virtual ~AMountController() { ConditionalDestroy(); }
};

struct ANavigationController_eventSetMyRecentlyTouchedNavPoint_Parms {
  UActorLite* Node;
};
struct ANavigationController_eventStartMountAnimation_Parms {
  BYTE Kind;
};

class ANavigationController : public AActor {
  DECLARE_CLASS(ANavigationController, AActor, 0, "zulAI")

public:
  // The flag word, first declared in the most significant bit.
  static constexpr DWORD bNavigating = 0x80000000u;
  static constexpr DWORD bStepReady = 0x40000000u;
  static constexpr DWORD bJumpPending = 0x20000000u;
  static constexpr DWORD bClimbPending = 0x10000000u;
  static constexpr DWORD bUseUnitLeash = 0x08000000u;
  static constexpr DWORD bClimbing = 0x04000000u;
  static constexpr DWORD bClimbNodeOnRoute = 0x02000000u;
  static constexpr DWORD bWaitingForToucher = 0x01000000u;
  static constexpr DWORD bMounting = 0x00400000u;
  static constexpr DWORD bDirectLeg = 0x00200000u;
  static constexpr DWORD bRestoreAfterClimb = 0x00100000u;
  static constexpr DWORD bCollisionOff = 0x00080000u;
  // How often the follower steps, and the stuck test's period and distance.
  static constexpr FLOAT StepInterval = 0.1f;
  static constexpr FLOAT StuckInterval = 0.5f;
  static constexpr FLOAT StuckDistance = 3.f;

  AMind* Mind;
  AController* PawnController;
  AActor* MountActor;
  APawn* Pawn;
  FLOAT NextNavigateTime;
  FLOAT LastStuckCheckTime;
  FVector LastStuckCheckLocation;
  BYTE FacingPolicy;  // 1: face where the pawn walks, and keep facing that way on stopping
  BYTE SavedFacingPolicy;
  FLOAT CoverWeight;
  BYTE CoverPosture;  // the posture the first cover leg allows: 2 stand, 1 crouch, 0 prone
  BYTE CurrentPosture;
  FVector DestinationLocation;
  UActorLite* DestinationPoint;
  UActorLite* NextNavPoint;
  UActorLite* LastNavPoint;
  FLOAT JumpTime;
  FLOAT IgnorePawnUntil;
  APawn* IgnoredPawn;
  FLOAT SteerTimeoutTime;
  FLOAT CoverRouteMinLength;
  TArrayNoInit<UActorLite*> AvoidNodes;
  FLOAT InitialRouteLength;
  TArrayNoInit<UActorLite*> TempAvoidNodes;
  FVector ThreatLocation;
  // The wall-climb state.
  UReachSpec* ClimbSpec;
  UActorLite* ClimbStart;
  UActorLite* ClimbEnd;
  FVector ClimbStartLocation;
  FVector ClimbEndLocation;
  APawn* ClimbToucher;
  FLOAT SavedMoveTimer;
  FLOAT ToucherWaitUntil;  // -1: none
  FVector ClimbFocus;
  FVector ClimbStandLocation;
  FRotator ClimbRotation;
  DWORD NavigationFlags;

  virtual ~ANavigationController() { ConditionalDestroy(); }

  void eventManeuverComplete();
  void eventManeuverFailed();
  void eventRequestPawnToStand();
  void eventRequestPawnToCrouch();
  void eventStartMountAnimation(BYTE Kind);
};

