// The AI package's controller classes (package "zulAI"): the firing
// controllers and the AI debug camera and tracker; the tank and tank gun
// controllers are in TankControllers.h (included here), the mount and route
// controllers in NavigationController.h.
#pragma once

#include "zulAI/TankControllers.h"
#include "zulBase/AIPerception.h"

class AMind;
class AWeapon;
class AzulPawn;

struct AFiringControllerBase_execAdjustAimNew_Parms {
  INT Ignored;
  FVector FireStart;
  FRotator AimRotation;
  INT MissData;
  FRotator ReturnValue;
};
struct AFiringControllerBase_eventDoPurposefulMiss_Parms {
  FVector AimPoint;
  FVector FireStart;
  AzulPawn* Target;
  INT MissData;
  FRotator ReturnValue;
};
struct AFiringControllerBase_eventMissShotAgainstAssaulter_Parms {
  DWORD ReturnValue;  // a script bool
};

// Attached by script to a soldier while he shoots: before every shot it
// gives the aim rotation, turning the shot into a purposeful miss where the
// rules say (FiringControllers.cpp). The mind and the target hear of every
// shot.
class AFiringControllerBase : public AActor {
  DECLARE_CLASS(AFiringControllerBase, AActor, 0x4, "zulAI")

public:
  static constexpr DWORD bHoldFire = 0x80000000u;  // AdjustAimNew does not aim

  AzulPawn* ShooterPawn;
  AzulPawn* TargetPawn;
  AWeapon* FiringWeapon;
  AMind* Mind;
  DWORD FiringFlags;
  INT AimAtHead;             // above 0: aim at the enemy's eye height
  FVector SeeLocation;       // non-zero while the enemy is seen
  FVector SuppressLocation;  // non-zero while firing at where the enemy was
  FVector TargetLocation;    // gives the range; the aim point when too far

  virtual ~AFiringControllerBase() { ConditionalDestroy(); }

  // The rotation to fire with from FireStart, given the weapon's AimRotation;
  // MissData passes to and from script's purposeful miss.
  FRotator AdjustAimNew(const FVector& FireStart, FRotator AimRotation, INT& MissData);
  // 1 when a shot at Pawn from Distance must miss: it is protected against
  // a deadlock (covered from the shooter, or by its own rule) and not closer
  // than the mind's DeadlockMinDistance.
  INT DoDeadlock(AzulPawn* Pawn, FLOAT Distance);
  // 1 when the target's warning-shot timing asks for one and Distance is
  // beyond the mind's WarningShotMinDistance.
  INT DoWarningShot(FLOAT Distance);

  FRotator eventDoPurposefulMiss(const FVector& AimPoint, const FVector& FireStart, AzulPawn* Target, INT& MissData);
  UBOOL eventMissShotAgainstAssaulter();

  DECLARE_FUNCTION(execAdjustAimNew);
};

class AFiringControllerInfantry : public AFiringControllerBase {
  DECLARE_CLASS(AFiringControllerInfantry, AFiringControllerBase, 0x4, "zulAI")

public:
  virtual ~AFiringControllerInfantry() { ConditionalDestroy(); }
};

class AFiringControllerMG : public AFiringControllerInfantry {
  DECLARE_CLASS(AFiringControllerMG, AFiringControllerInfantry, 0x4, "zulAI")

public:
  virtual ~AFiringControllerMG() { ConditionalDestroy(); }
  // Cuts the wait between bursts short: a Sleep of the state code ends at
  // its next poll (FiringControllers.cpp).
  DECLARE_FUNCTION(execStopWaiting);
};

class AFiringControllerHalftrackMG : public AFiringControllerInfantry {
  DECLARE_CLASS(AFiringControllerHalftrackMG, AFiringControllerInfantry, 0x4, "zulAI")

public:
  virtual ~AFiringControllerHalftrackMG() { ConditionalDestroy(); }
  // Cuts the wait between bursts short: a Sleep of the state code ends at
  // its next poll (FiringControllers.cpp).
  DECLARE_FUNCTION(execStopWaiting);
};


// The game's AI debug camera; keeps IsActive's answer. Its natives
// (AIDebugAids.cpp) read their parameters and draw nothing: script draws.
class UAIDebugCamera : public UIAIDebugCamera {
  DECLARE_CLASS(UAIDebugCamera, UIAIDebugCamera, 0x8, "zulAI")

public:
  virtual ~UAIDebugCamera() { ConditionalDestroy(); }
  DECLARE_FUNCTION(execDrawMoveModeHud);
  DECLARE_FUNCTION(execDrawTargetModeHud);
};

// One soldier's debug history, kept by script; its natives (AIDebugAids.cpp)
// read their parameters and record nothing.
class UAIDebugTracker : public UObject {
  DECLARE_CLASS(UAIDebugTracker, UObject, 0x8, "zulAI")

public:
  virtual ~UAIDebugTracker() { ConditionalDestroy(); }
  DECLARE_FUNCTION(execInitializeTracker);
  DECLARE_FUNCTION(execStartNewMove);
  DECLARE_FUNCTION(execRemoveAllEnemies);
  DECLARE_FUNCTION(execAnalyzeEnemies);
  DECLARE_FUNCTION(execStartNewFiringCycle);
  DECLARE_FUNCTION(execSetMoveSuccess);
  DECLARE_FUNCTION(execAddFiringFactor);
  DECLARE_FUNCTION(execAddMoveReason);
  DECLARE_FUNCTION(execAddCachedPathNode);
  DECLARE_FUNCTION(execAddCandidatePathNode);
  DECLARE_FUNCTION(execAddExcludedPathNode);
  DECLARE_FUNCTION(execAddCoverPathNode);
  DECLARE_FUNCTION(execAddVantagePathNode);
  DECLARE_FUNCTION(execRemoveVantagePathNode);
  DECLARE_FUNCTION(execAddEnemy);
  DECLARE_FUNCTION(execRemoveEnemy);
  DECLARE_FUNCTION(execUpdateLastKnownLoc);
  DECLARE_FUNCTION(execUpdateCSSData);
};

extern FNativeEntry GzulAIAFiringControllerBaseNatives[];
DECLARE_NATIVE_LOOKUP(zulAI, AFiringControllerBase)
extern FNativeEntry GzulAIAFiringControllerHalftrackMGNatives[];
DECLARE_NATIVE_LOOKUP(zulAI, AFiringControllerHalftrackMG)
extern FNativeEntry GzulAIAFiringControllerMGNatives[];
DECLARE_NATIVE_LOOKUP(zulAI, AFiringControllerMG)
extern FNativeEntry GzulAIUAIDebugCameraNatives[];
DECLARE_NATIVE_LOOKUP(zulAI, UAIDebugCamera)
extern FNativeEntry GzulAIUAIDebugTrackerNatives[];
DECLARE_NATIVE_LOOKUP(zulAI, UAIDebugTracker)
