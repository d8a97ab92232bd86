// The AI tank's controllers (package "zulAI"). ATankController drives the
// tank: it finds routes over tank points, steers along them by the
// vehicle's steering and throttle inputs, turns in place toward a focus,
// stops for friendly soldiers in its way and warns any soldier it is about
// to run over, and scores destinations to fire from; two latent actions let
// script wait for a move or a turn. ATankGunController ranks what the
// tank's gun shoots at. Main thread only.
#pragma once

#include "zulBase/AIPerception.h"

class ATank;
class AzulPawn;
class AzulSVehicle;

struct ATankController_execTankFindPathToward_Parms {
  AActor* Goal;
  DWORD bWeightDetours;  // a script bool
  UActorLite* ReturnValue;
};
struct ATankController_execTankMoveToward_Parms {
  AActor* Target;
  FLOAT Unused;
};
struct ATankController_execGetNearestTankFriendlyNavpoint_Parms {
  AActor* From;
  UActorLite* ReturnValue;
};
struct ATankController_execGetBestTankDestination_Parms {
  FVector Target;
  FLOAT DesiredDistance;
  FLOAT MaxDistance;
  UActorLite* ReturnValue;
};
struct ATankController_eventGetTargetExposureToMe_Parms {
  APawn* Target;
  FLOAT ReturnValue;
};

class ATankController : public AzulAIController {
  DECLARE_CLASS(ATankController, AzulAIController, 0x4, "zulAI")

public:
  // The latent actions' polls, at their fixed native numbers.
  enum { NATIVE_PollTankMoveToward = 851, NATIVE_PollTankFinishRotation = 852 };
  // Driving: no steering within this cosine; the throttle steps.
  static constexpr FLOAT SteerCos = 0.997f;
  static constexpr FLOAT FullThrottleCos = 0.984f;
  static constexpr FLOAT HalfThrottleCos = 0.955f;
  static constexpr FLOAT SlowThrottleCos = 0.866f;
  // A turn closer than this many yaw units is finished; from the first
  // value on the tank turns at full steering.
  static constexpr INT TurnDoneYaw = 300;
  static constexpr INT FullTurnYaw = 1000;

  // Flag words (each flag the most significant bit script gives its word).
  static constexpr DWORD bNavigating = 0x80000000u;
  static constexpr DWORD bHasRoute = 0x80000000u;
  static constexpr DWORD bCheckForPawnsInTheWay = 0x80000000u;
  static constexpr DWORD bRotating = 0x80000000u;
  static constexpr DWORD bFaceTarget = 0x40000000u;  // the word of bRotating
  static constexpr DWORD bHoldStill = 0x80000000u;
  static constexpr DWORD bHoldWhileStopped = 0x20000000u;
  static constexpr DWORD bUnderWay = 0x10000000u;  // the word of bHoldWhileStopped

  ATank* Tank;
  FLOAT NextNavigateTime;
  DWORD NavigateFlags;  // bNavigating
  UActorLite* Goal;
  DWORD RouteFlags;  // bHasRoute
  UActorLite* RouteStart;
  DWORD PawnCheckFlags;  // bCheckForPawnsInTheWay
  FLOAT PawnCheckTime;
  DWORD FacingFlags;  // bRotating, bFaceTarget
  AActor* FaceTarget;
  DWORD HoldFlags;  // bHoldStill
  FLOAT FaceTargetRange;
  FLOAT FaceTraceTime;
  FLOAT FaceUntil;
  FLOAT NavigationEndTime;
  DWORD StopFlags;  // bHoldWhileStopped, bUnderWay
  FLOAT DestScoreScale;
  FLOAT DestRangeWeight;
  FLOAT DestTravelWeight;

  virtual ~ATankController() { ConditionalDestroy(); }

  // The controller's tick; then a navigation step every 0.05 s while
  // navigating, else the turn of TankFinishRotation.
  UBOOL Tick(FLOAT DeltaSeconds, INT TickType) override;
  // Script's answer to GetTargetExposureToMe (0 without one).
  FLOAT GetTargetExposure(APawn* Target) override;

  // The first point of a route toward Goal (or Dest), or null. Other
  // tanks' claimed points are open to the search; afterwards this tank's
  // are marked obstructed for everyone else's.
  UActorLite* TankFindPath(FVector Dest, UActorLite* Goal, INT bWeightDetours, TArrayNoInit<UActorLite*>* AvoidList,
                           FLOAT Leash);
  // Turns the vehicle toward the focus; 1 when facing it (or it cannot
  // turn).
  INT HandleRotating(AzulSVehicle* Vehicle);
  // One navigation step along the route to Goal.
  void HandleNavigating();
  // 1 when a friendly soldier blocks the route ahead; every living soldier
  // there hears "Approaching".
  INT CheckForPawnsInTheWay();
  // Sets the steering and throttle toward Target.
  void DriveToward(AzulSVehicle* Vehicle, const FVector& Target);
  // Ends navigation: points unclaimed, inputs 0, not under way.
  void StopNavigating(AzulSVehicle* Vehicle);
  // The nearest free tank point of the tank's team in clear view of From.
  UActorLite* GetNearestTankFriendlyNavpoint(AActor* From);
  // How good Point is to fire at Target from, DesiredDistance away.
  FLOAT ScoreDestNavPoint(const FVector& Target, const FVector& Point, FLOAT DesiredDistance);
  // The best scored free tank point with a clear line to Target (within
  // MaxDistance of it when that is above 1).
  UActorLite* GetBestTankDestination(const FVector& Target, FLOAT DesiredDistance, FLOAT MaxDistance);

  DECLARE_FUNCTION(execTankFindPathToward);
  DECLARE_FUNCTION(execTankMoveToward);
  DECLARE_FUNCTION(execPollTankMoveToward);
  DECLARE_FUNCTION(execTankFinishRotation);
  DECLARE_FUNCTION(execPollTankFinishRotation);
  DECLARE_FUNCTION(execGetNearestTankFriendlyNavpoint);
  DECLARE_FUNCTION(execGetBestTankDestination);

private:
  // The possessed pawn as a rigid-body vehicle, or null.
  AzulSVehicle* Vehicle() const;
  // Whether the tank point Node may be chosen as a destination.
  UBOOL QualifiesAsDestination(UActorLite* Node, INT TeamClass) const;
};

// One known enemy of the tank gun's queue.
struct FTankTargetInfo {
  AzulPawn* Pawn;
  BYTE bOutOfContact;  // 1: ignored; never the best target
  FLOAT Priority;
  FLOAT ThreatRating;    // 0..1, set by script
  FLOAT ActiveThreat;    // non-zero while an active threat (script)
  FLOAT HoldUntilTime;   // while later than now the priority is 0
  FLOAT ExposureTime;    // when the exposures were last refreshed (script)
  FLOAT PriorityTime;    // when the priority was last taken (script)
  FLOAT LastContactTime;
  FVector LastKnownLocation;  // zero: never in contact
  BYTE bWasHidden;            // set once the exposure first fell below 0.1
  FVector HiddenLocation;
  FLOAT Distance;
  FLOAT Exposure;          // how much of the tank the enemy sees
  FLOAT ExposureToTarget;  // how much of the enemy the tank sees
  FLOAT AimTerm;           // how well the gun points at the enemy (for script)
  // The terms of the last priority.
  FLOAT DistanceTerm;
  FLOAT ThreatTerm;
  FLOAT WeaponTerm;
  FLOAT TargetUnitTerm;
  FLOAT EnemyTerm;
  FLOAT PlayerTerm;
  FLOAT ExposureTerm;
  FLOAT ExposureToTargetTerm;
  FLOAT ScriptValue;  // script's own
  FLOAT WeightSum;
};

struct ATankGunController_execFindTargetInQueue_Parms {
  AActor* Target;
  INT ReturnValue;
};
struct ATankGunController_execTankGunControllerCanSee_Parms {
  FRotator GunRotation;
  APawn* Target;
  DWORD ReturnValue;  // a script bool
};
struct ATankGunController_execGetTargetExposureToTankNative_Parms {
  AActor* Target;
  FLOAT ReturnValue;
};
struct ATankGunController_eventGetTargetExposureToMe_Parms {
  APawn* Target;
  FLOAT ReturnValue;
};
typedef ATankGunController_eventGetTargetExposureToMe_Parms ATankGunController_eventGetExposureToTarget_Parms;
struct ATankGunController_eventGetGunControllerRotation_Parms {
  FVector ReturnValue;
};
struct ATankGunController_eventSetContactedTarget_Parms {
  INT Index;
};
typedef ATankGunController_eventSetContactedTarget_Parms ATankGunController_eventAdjustTargetPriority_Parms;

// Chooses what an AI tank's gun shoots at: its own queue of known enemies,
// ranked with tank terms, dropped when out of contact; whether an enemy lies
// in the gun's cone and how exposed it is. Aiming and firing are script.
class ATankGunController : public AActor {
  DECLARE_CLASS(ATankGunController, AActor, 0, "zulAI")

public:
  static constexpr DWORD bPrioritizeRequested = 0x80000000u;
  // FindClosestTargetDistance's answer for an empty queue.
  static constexpr FLOAT NoTargetDistance = 10000000.0f;

  AzulPawn* Pawn;               // the tank whose gun this is
  AController* TankController;  // its pawn gives the distances
  APawn* Enemy;                 // chosen by script
  FLOAT AimConeCos;
  FLOAT MovedAwayDistance;
  FLOAT LostContactTimeAlone;
  FLOAT LostContactTimeShared;
  FLOAT ContactFadeStep;
  TArrayNoInit<FTankTargetInfo> TargetQueue;
  DWORD GunFlags;  // bPrioritizeRequested
  INT BestTargetIndex;
  FLOAT LastPrioritizeTime;
  FLOAT PriorityHoldTime;
  FLOAT ExposureRefreshTime;
  FLOAT ExposureRefreshDistanceRatio;
  FLOAT PriorityHoldDistanceRatio;
  FLOAT DistanceScale;
  FLOAT DistanceWeight;
  FLOAT ThreatWeight;
  FLOAT WeaponWeight;
  FLOAT EnemyWeight;
  FLOAT ExposureWeight;
  FLOAT ExposureToTargetWeight;
  FLOAT TargetUnitWeight;
  FLOAT PlayerWeight;
  FLOAT VisibilityRange;

  virtual ~ATankGunController() { ConditionalDestroy(); }
  // The operation ATankGunController adds: the priority of Target, whose
  // entry is at Index (found when below 0), given the nearest distance.
  virtual FLOAT CalculateTargetPriority(AzulPawn* Target, INT Index, FLOAT ClosestDistance);

  // Ranks the queue: BestTargetIndex, the request flag cleared.
  void PrioritizeTargets();
  // Drops dead entries silently, refreshes the distances, returns the
  // nearest.
  FLOAT FindClosestTargetDistance();
  INT ShouldIgnoreTarget(FTankTargetInfo& T, INT Index, FLOAT Now);
  INT FindTargetInQueue(AActor* Target);
  // 1 when Target lies within the aiming cone of a gun turned to Rotation.
  INT TankGunControllerSeePawn(const FRotator& Rotation, APawn* Target);
  // How exposed Target is to Viewer: 0, 0.25, 0.5 or 1.
  FLOAT CalculateExposure(APawn* Viewer, APawn* Target);

  DECLARE_FUNCTION(execPrioritizeTargets);
  DECLARE_FUNCTION(execFindTargetInQueue);
  DECLARE_FUNCTION(execTankGunControllerCanSee);
  DECLARE_FUNCTION(execGetTargetExposureToTankNative);
};

extern FNativeEntry GzulAIATankGunControllerNatives[];
DECLARE_NATIVE_LOOKUP(zulAI, ATankGunController)
extern FNativeEntry GzulAIATankControllerNatives[];
DECLARE_NATIVE_LOOKUP(zulAI, ATankController)
