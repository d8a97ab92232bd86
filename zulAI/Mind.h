// The soldier's mind (package "zulAI"): the controller of an AI infantry
// pawn, whose decisions are script. Its native half keeps the queue of known
// enemies and ranks them, decides when an enemy is out of contact or may be
// ignored, answers see-or-suppress questions from its memory of where an
// enemy was last seen, updates fatigue, and holds the weights the
// destination search, fatigue and firing read. Five role subclasses change
// the ranking for crew roles. Main thread only.
#pragma once

#include <cstddef>

#include "zulBase/AIPerception.h"

class ANavigationController;
class AUnit;
class AzulPawn;

// One known enemy of the target queue.
struct FTargetInfo {
  AzulPawn* Pawn;
  INT bOutOfContact;  // 1: not (or no longer) in contact; never the best target
  FLOAT Priority;
  FLOAT ThreatRating;
  FLOAT ActiveThreat;
  FLOAT HoldUntilTime;  // while later than now the enemy is held at priority 0
  FLOAT ExposureTime;
  FLOAT PriorityTime;
  FLOAT LastContactTime;
  FLOAT FirstContactTime;
  FLOAT Distance;
  FLOAT Exposure;          // how much of the enemy the soldier sees
  FLOAT ExposureToTarget;  // how much of the soldier the enemy sees
  FLOAT NoticeDifficulty;
  // The terms of the last priority, for the debug display.
  FLOAT DistanceTerm;
  FLOAT CloseRangeTerm;
  FLOAT ThreatTerm;
  FLOAT TargetUnitTerm;
  FLOAT EnemyTerm;
  FLOAT PlayerTerm;
  FLOAT ExposureTerm;
  FLOAT ExposureToTargetTerm;
  FLOAT UnattackableTerm;
  FLOAT ContactTerm;
  FLOAT WeightSum;
  FVector LastKnownLocation;
  UActorLite* HoldNode;  // the point the enemy claimed when the hold started
};
// Every scalar 32 bits; the two pointers take the host's 8 bytes.
static_assert(offsetof(FTargetInfo, bOutOfContact) == sizeof(void*), "FTargetInfo scalars follow the pawn");
static_assert(offsetof(FTargetInfo, LastKnownLocation) == sizeof(void*) + 24 * 4, "FTargetInfo's 24 scalars");
static_assert(offsetof(FTargetInfo, HoldNode) == 120 && sizeof(FTargetInfo) == 128, "FTargetInfo on this host");

struct AMind_execPrioritizeTargets_Parms {};
struct AMind_execInitTargetInfo_Parms {
  FTargetInfo Info;
};
struct AMind_execFindTargetInQueue_Parms {
  APawn* Target;
  INT ReturnValue;
};
struct AMind_execSetContactedTarget_Parms {
  INT Index;
};
struct AMind_execGetTargetExposure_Parms {
  APawn* Target;
  FLOAT ReturnValue;
};
typedef AzulAIController_execCanSeeOrSuppress_Parms AMind_execCanSeeOrSuppress_Parms;
typedef AzulAIController_execCanSeeOrSuppressFromPoint_Parms AMind_execCanSeeOrSuppressFromPoint_Parms;
struct AMind_execUpdateFatigue_Parms {
  FLOAT DeltaTime;
};
struct AMind_eventGetFatigueRecoveryRate_Parms {
  FLOAT ReturnValue;
};
struct AMind_execFindBestDestination_Parms {
  UActorLite* BestNode;
  DWORD bIgnoreCover;
  DWORD bRequireVantage;
  DWORD bFallBack;
  TArrayNoInit<FVector> Threats;
  DWORD bVantageOnTargetUnit;
  APawn* VantageTarget;
  DWORD bUseFormationCache;
  FVector SearchCenter;
  FLOAT SearchRadius;
  TArrayNoInit<UActorLite*> ExcludeList;
  BYTE bOutPerfectCover;
  BYTE bOutPartialCover;
  FVector FarPoint;
};
struct AMind_execCoverNoLongerValid_Parms {
  DWORD ReturnValue;
};
struct AMind_execFindFarthestDestinationFromVector_Parms {
  FVector Origin;
  FLOAT MaxRadius;
  DWORD bRequireLineOfSight;
  FLOAT MinDot;
  UActorLite* ReturnValue;
};
struct AMind_execBuildGrenadeExcludeList_Parms {
  TArrayNoInit<UActorLite*> List;
  FVector Center;
  FLOAT Radius;
};

class AMind : public AzulAIController {
  DECLARE_CLASS(AMind, AzulAIController, 0x4, "zulAI")

public:
  // The flag word, first declared in the most significant bit.
  static constexpr DWORD bBestTargetWorthless = 0x40000000u;
  static constexpr DWORD bTargetWithinCloseDistance = 0x01000000u;
  static constexpr DWORD bPrioritizeRequested = 0x00800000u;  // script asks for a ranking
  static constexpr DWORD bClimbing = 0x00040000u;             // the route follower climbs
  static constexpr DWORD bClimbReady = 0x02000000u;           // cleared when a climb starts
  static constexpr DWORD bFoundPerfectCover = 0x00010000u;
  static constexpr DWORD bFoundPartialCover = 0x00008000u;
  static constexpr DWORD bFoundRetreatNode = 0x00004000u;
  static constexpr DWORD bAIDebugTracking = 0x00000040u;
  // The largest priority that counts as worthless.
  static constexpr FLOAT WorthlessPriority = 0.00001f;
  // FindClosestTargetDistance's answer for an empty queue.
  static constexpr FLOAT NoTargetDistance = 10000000.0f;

  AzulPawn* SoldierPawn;  // the possessed pawn as the game pawn
  TArrayNoInit<FTargetInfo> TargetQueue;
  INT BestTargetIndex;  // after PrioritizeTargets; -1 for none
  FLOAT LastPrioritizeTime;
  FFlag TargetUnitOnlyFlag;      // enemies outside the target unit get -1
  FFlag DeadlockProtectionFlag;  // the soldier reports deadlock protection
  // Priority weights and ranges.
  FLOAT NoticeDotMin;
  FLOAT NoticeDotMax;
  FLOAT NearDistance;
  FLOAT FarDistance;
  FLOAT DistanceScale;
  FLOAT DistanceWeight;
  FLOAT CloseRangeWeight;
  FLOAT ThreatWeight;
  FLOAT EnemyWeight;
  FLOAT ExposureWeight;
  FLOAT ExposureToTargetWeight;
  FLOAT TargetUnitWeight;
  FLOAT PlayerWeight;
  FLOAT UnattackableWeight;  // a penalty: script gives it a negative value
  FLOAT ContactWeight;
  FLOAT ContactFadeTime;
  FLOAT MovedAwayDistance;
  FLOAT LostContactTime;
  FLOAT LostContactTimeAlone;
  FLOAT LostContactTimeShared;
  FLOAT ContactFadeStep;
  FLOAT PriorityHoldTime;
  FLOAT PriorityHoldDistanceRatio;
  FLOAT ExposureRefreshTime;
  FLOAT ExposureRefreshDistanceRatio;
  FLOAT CloseTargetDistance;
  FLOAT HoldBreakDistance;
  FLOAT DeadlockMinDistance;
  FLOAT WarningShotMinDistance;
  FLOAT MissBeyondDistance;
  FLOAT TeammateLineDot;
  DWORD MindFlags;
  // The destination search's weights.
  FLOAT UnitNodeDistanceMax;
  FLOAT UnitNodeDistanceScale;
  FLOAT SelfDistanceMax;
  FLOAT SelfDistanceScale;
  FLOAT IdealDistanceMax;
  FLOAT IdealDistanceScale;
  FLOAT AdditionalCoverBonus;
  FLOAT CornerBonus;
  FLOAT VantageBonus;
  FLOAT FearWeight;
  TArrayNoInit<FTargetInfo> ThreatQueue;  // kept by script
  TArrayNoInit<FVector> ThreatLocations;  // kept by script
  // The route follower's.
  ANavigationController* NavigationController;
  BYTE FacingPolicy;
  FLOAT ClimbStartTime;  // reset when a climb starts
  AActor* Companion;

  virtual ~AMind() { ConditionalDestroy(); }

  // AController.
  UBOOL HasSpecialDeadlockProtection() override;
  FLOAT GetTargetExposure(APawn* Target) override;
  // AzulAIController: from the soldier's memory of a moving, hidden enemy.
  UBOOL CanSeeOrSuppress(APawn* Target, FVector& SeeLocation, INT& bSeen, FVector& SuppressLocation,
                         FVector& BlockLocation, INT Posture) override;
  UBOOL CanSeeOrSuppressFromPoint(APawn* Target, const FVector& Point, FVector& SeeLocation, INT& bSeen,
                                  FVector& SuppressLocation, FVector& BlockLocation, INT Posture) override;
  // The operation AMind adds: the priority of entry T at Index, given the
  // nearest target's distance. Script events on the way may grow or shrink
  // TargetQueue: after each, the entry is found again at Index (T is not used
  // again), and an entry that is gone or moved ranks 0.
  virtual FLOAT CalculateTargetPriority(FTargetInfo& T, INT Index, FLOAT ClosestDistance);
  // The queue's entry at Index while it still holds Target; null otherwise.
  FTargetInfo* TargetAt(INT Index, AzulPawn* Target);

  // Ranks the queue: BestTargetIndex and the flags.
  void PrioritizeTargets();
  // Purges dead entries (raising NotifyTargetRemovedFromQueue for each),
  // refreshes the distances and returns the nearest.
  FLOAT FindClosestTargetDistance();
  // 1 when the enemy of T is to be ignored now (also when an event on the way
  // took the entry from Index).
  INT ShouldIgnoreTarget(FTargetInfo& T, INT Index, FLOAT Now);
  // Marks entry Index in contact; 1 when contact was regained (then Unit's
  // controller hears MemberSurprisedByAttacker). Nothing outside the queue.
  INT SetContactedTarget(INT Index, AUnit* Unit);
  void InitTargetInfo(FTargetInfo& Info);
  INT FindTargetInQueue(APawn* Target);
  FVector GetLastKnownLocation(APawn* Target);
  void InitializeAIDebugTracker();

  // Fatigue, suppression and berserk through the soldier's unit.
  void UpdateFatigue(FLOAT DeltaTime);
  void IncreaseFatigue(FLOAT Rate, FLOAT DeltaTime);
  void IncreaseFatigueMovement(FLOAT Rate, FLOAT DeltaTime, AActor* Enemy);
  void DoFatigueRecovery(FLOAT Rate, FLOAT DeltaTime);
  void ClampFatigueSpecial();
  FLOAT GetSuppressionLevelAnalog();
  BYTE GetSuppressionLevel();
  INT IsBerserk();

  void eventNotifyTargetRemovedFromQueue();
  FLOAT eventGetFatigueRecoveryRate();

  DECLARE_FUNCTION(execGetTargetExposure);
  DECLARE_FUNCTION(execInitTargetInfo);
  DECLARE_FUNCTION(execUpdateFatigue);
  DECLARE_FUNCTION(execCanSeeOrSuppressFromPoint);
  DECLARE_FUNCTION(execCanSeeOrSuppress);
  DECLARE_FUNCTION(execSetContactedTarget);
  DECLARE_FUNCTION(execFindTargetInQueue);
  DECLARE_FUNCTION(execPrioritizeTargets);
  DECLARE_FUNCTION(execInitializeAIDebugTracker);

protected:
  // The level's time and network mode.
  FLOAT Now() const;
  UBOOL IsStandalone() const;
  // The soldier's unit, or none.
  AUnit* SoldierUnit() const;
  // The notice difficulty of Enemy at Distance: 0 near and ahead, 1 far and
  // behind.
  FLOAT NoticeDifficultyOf(AzulPawn* Enemy, FLOAT Distance);
  // The memory branch of both see-or-suppress questions; 1 with Result set
  // when it answered, else Posture as the fallback should use it.
  UBOOL AnswerFromMemory(APawn* Target, const FVector* Point, DWORD TraceFlags, FVector& SeeLocation, INT& bSeen,
                         FVector& SuppressLocation, FVector& BlockLocation, INT& Posture, UBOOL& Result);

public:
  // The destination search (MindDestination.cpp). One candidate point.
  struct SNodeScore {
    UActorLite* Node;
    BYTE bPerfectCover;  // covered from every threat
    BYTE bPartialCover;  // covered from at least one
    BYTE bVantage;
    BYTE bRetreat;  // farther from the threats than the soldier's claimed point
    FLOAT Score;
    BYTE VantageCount;
  };
  // The best point to go to, in BestNode (left alone when none qualifies):
  // candidates from the unit's formation cache or the level within
  // SearchRadius of SearchCenter, filtered by the best cover class found
  // and scored. FarPoint is written only without threats.
  void FindBestDestination(UActorLite*& BestNode, UBOOL bIgnoreCover, UBOOL bRequireVantage, UBOOL bFallBack,
                           TArray<FVector>& Threats, UBOOL bVantageOnTargetUnit, APawn* VantageTarget,
                           UBOOL bUseFormationCache, FVector SearchCenter, FLOAT SearchRadius,
                           TArray<UActorLite*>& ExcludeList, BYTE& bOutPerfectCover, BYTE& bOutPartialCover,
                           FVector& FarPoint);
  // Appends Node's entry to Output unless a node test excludes it.
  void PreQualifyPoint(UActorLite* Node, UBOOL bIgnoreCover, UBOOL bFallBack, UBOOL bRadiusTest, FLOAT Radius,
                       const FVector& Center, UBOOL bVantageOnTargetUnit, AUnit* TargetUnit, APawn* VantageTarget,
                       TArray<SNodeScore>& Output, TArray<UActorLite*>& ExcludeList, TArray<FVector>& Threats,
                       const FVector& FarPoint);
  INT NodeIsNotDestination(UActorLite* Node);
  INT NodeIsExcluded(UActorLite* Node, TArray<UActorLite*>& ExcludeList);
  INT NodeIsAlreadyClaimed(UActorLite* Node);
  INT NodeIsObstructed(UActorLite* Node);
  INT NodeIsUnusable(UActorLite* Node);
  // Covered from every threat (or from FarPoint without threats); Partial
  // when from at least one.
  INT HasPerfectCover(UActorLite* Node, TArray<FVector>& Threats, const FVector& FarPoint, UBOOL& bPartial);
  // Whether a soldier at Node could fire at Target.
  INT HasVantage(UActorLite* Node, APawn* Target);
  INT IsFurtherAwayFromThreats(UActorLite* Node, TArray<FVector>& Threats);
  // The soldier's place at the new formation point; 0 without both points.
  INT GetIdealLocation(AUnit* Unit, FVector& Ideal);
  FLOAT ScorePointHasThreats(SNodeScore& Entry, UBOOL bIgnoreCover, UBOOL bNotFallBack, TArray<FVector>& Threats,
                             INT bIdeal, const FVector& IdealLocation, const FVector* UnitNodeLocation);
  FLOAT ScorePointNoThreats(SNodeScore& Entry, UBOOL bIgnoreCover, UBOOL bNotFallBack, INT bIdeal,
                            const FVector& IdealLocation, const FVector& FarPoint, const FVector* UnitNodeLocation);
  FLOAT ScorePointForAdditionalCover(UActorLite* Node, TArray<FVector>& Threats);
  FLOAT ScorePointForAdditionalCover(UActorLite* Node, const FVector& Point);
  FVector GetLocation(UActorLite* Node);
  // Whether the soldier should leave its cover.
  UBOOL CoverNoLongerValid();
  UActorLite* FindFarthestDestinationFromVector(FVector Origin, FLOAT MaxRadius, UBOOL bRequireLineOfSight,
                                                FLOAT MinDot);
  // Appends every point within Radius of Center (the list is not emptied).
  void BuildGrenadeExcludeList(TArray<UActorLite*>& List, FVector Center, FLOAT Radius);

  DECLARE_FUNCTION(execFindBestDestination);
  DECLARE_FUNCTION(execCoverNoLongerValid);
  DECLARE_FUNCTION(execFindFarthestDestinationFromVector);
  DECLARE_FUNCTION(execBuildGrenadeExcludeList);
};

// The destination search's scratch arrays: every search empties them and
// keeps their capacity.
extern TArray<AMind::SNodeScore>& gPreCandidateNodes;
extern TArray<AMind::SNodeScore>& gCandidateNodes;

// The anti-tank rocket soldier: vehicles first.
class AMindPanzerfaust : public AMind {
  DECLARE_CLASS(AMindPanzerfaust, AMind, 0x4, "zulAI")

public:
  virtual ~AMindPanzerfaust() { ConditionalDestroy(); }
  FLOAT CalculateTargetPriority(FTargetInfo& T, INT Index, FLOAT ClosestDistance) override;
};

// The machine gunner on a mounted gun: nothing outside the gun's cone, and
// while he mans a gun with a weapon model he sees from its muzzle.
class AMindMG42Gunner : public AMind {
  DECLARE_CLASS(AMindMG42Gunner, AMind, 0x4, "zulAI")

public:
  virtual ~AMindMG42Gunner() { ConditionalDestroy(); }
  FLOAT CalculateTargetPriority(FTargetInfo& T, INT Index, FLOAT ClosestDistance) override;
  // The exposure test and the controller's sight test with the muzzle as
  // the eye; the general ones when the soldier mans no such gun.
  FLOAT CalculateExposure(APawn* Viewer, APawn* Target) override;
  INT LineOfSightTo(UActorLite* Other, INT bUseLOSFlag = 0) override;

  // The muzzle of the gun Soldier mans: the gun's location plus its model's
  // firing offset in the gun's axes. 0 when he mans no gun with a model.
  static UBOOL MuzzlePoint(AzulPawn* Soldier, FVector& Muzzle);
};

// The machine gunner on a halftrack: as the mounted gunner.
class AMindHalftrackMG42Gunner : public AMind {
  DECLARE_CLASS(AMindHalftrackMG42Gunner, AMind, 0x4, "zulAI")

public:
  virtual ~AMindHalftrackMG42Gunner() { ConditionalDestroy(); }
  FLOAT CalculateTargetPriority(FTargetInfo& T, INT Index, FLOAT ClosestDistance) override;
};

// The anti-tank gun crewman: nothing outside the gun's cone, vehicles first.
class AMindPak36Gunner : public AMind {
  DECLARE_CLASS(AMindPak36Gunner, AMind, 0x4, "zulAI")

public:
  FLOAT MinAimDot;  // the cosine of the gun's firing cone

  virtual ~AMindPak36Gunner() { ConditionalDestroy(); }
  FLOAT CalculateTargetPriority(FTargetInfo& T, INT Index, FLOAT ClosestDistance) override;
};

// The 88 mm gun crewman: never drops a target from contact, vehicles first.
class AMindPAK88Gunner : public AMind {
  DECLARE_CLASS(AMindPAK88Gunner, AMind, 0x4, "zulAI")

public:
  virtual ~AMindPAK88Gunner() { ConditionalDestroy(); }
  FLOAT CalculateTargetPriority(FTargetInfo& T, INT Index, FLOAT ClosestDistance) override;
};

extern FNativeEntry GzulAIAMindNatives[];
DECLARE_NATIVE_LOOKUP(zulAI, AMind)
