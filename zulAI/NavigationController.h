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
  // The reach flags of a climb leg.
  static constexpr INT REACH_Climbs = 0x400 | 0x800;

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

  // UObject: releases the destination's claim and the avoided points.
  void Destroy() override;
  // AActor: steps the follower every 0.1 s and runs the stuck test.
  UBOOL Tick(FLOAT DeltaTime, INT TickType) override;
  // Registers the AI package's event names.
  void Spawned() override;

  // Route following (NavigationFollower.cpp).
  // Teleports the pawn to Location, raising it a unit per failure; 0 after
  // 20 failures.
  INT SetPawnAtLocation(FVector Location);
  // The cover-weighted route to Dest; sets CoverPosture from the first leg.
  UActorLite* FindPathUsingCover(FVector Dest, TArrayNoInit<UActorLite*>* Corridor, FLOAT CorridorRadiusSq);
  void KeepFacingSameDirection();
  void NavigatingDone(UBOOL bSuccess);
  // A new route toward the destination with the avoided points flagged for
  // this search only; returns its first point.
  UActorLite* FindPath();
  // Plans and sets up the next leg (skipping Skip when it heads the route);
  // 0 when there is neither a route nor a direct way.
  INT SetNextNavPoint(UActorLite* Skip);
  // One navigation step.
  void HandleNavigating();

  // Steering around pawns and wall climbing (NavigationClimbing.cpp).
  // Sets AdjustLocation to a detour around Other (standing at OtherGround).
  void SteerAroundPawn(const FVector& Dir, APawn* Other, const FVector& OtherGround);
  INT CheckForWallClimbNode(UActorLite* Point);
  INT CheckForWallClimbToucher();
  INT CheckIfWallClimbToucherStillTouching();
  INT CheckForWallClimbAltPath();
  void SetUpWallClimbAnimation(UReachSpec* Leg);
  // Undoes what SetUpWallClimbAnimation did to the mind and its companion.
  void RestoreAfterClimb();

  void eventManeuverComplete();
  void eventManeuverFailed();
  void eventRequestPawnToStand();
  void eventRequestPawnToCrouch();
  void eventStartMountAnimation(BYTE Kind);

private:
  // Where the controller heads: the move target, else the destination
  // point, else the destination location.
  FVector HeadingLocation();
  // The destination point's location, or the destination location.
  FVector GoalLocation();
  void EndManeuver(UBOOL bSuccess);
  // The goal test of a following step; 1 when it ended the manoeuvre.
  UBOOL EndIfGoalReached();
  // Whether the pawn reached Node at Location; on a direct leg the pawn is
  // placed exactly there.
  UBOOL ReachedPoint(UActorLite* Node, const FVector& Location);
  void StopPawn();
  // Holds the pawn for Seconds while a toucher stands on the climb points.
  void WaitForToucher(FLOAT Seconds);
  // The climb check of a new leg toward Point; 1 when a toucher holds it.
  UBOOL WaitsForClimbToucher(UActorLite* Point, FLOAT Seconds);
  void TouchNavPoint(UActorLite* Node);
};

