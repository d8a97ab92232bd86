// The soldier's mind: the target queue and its ranking, contact and
// ignoring, the role overrides, the see-or-suppress memory, with natives,
// events and registration. Fatigue is in MindFatigue.cpp.
#include "zulAI/Mind.h"

#include "Core/Foundation/MathTypes.h"
#include "Core/Foundation/MathUtils.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/FlagScriptStruct.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Inventory.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Game/Level.h"
#include "zulAI/AIControllerClasses.h"
#include "zulAI/NavigationController.h"
#include "zulAI/zulAINames.h"
#include "zulBase/AIPawnEvents.h"
#include "zulBase/AIUnits.h"
#include "zulBase/zulWeapon.h"
#include "zulBase/zulPawn.h"
#include "zulBase/zulPlayerController.h"
#include "zulBase/zulSVehicle.h"

// Ranks the enemies a soldier knows about and answers sight questions from what the soldier
// remembers of them. PrioritizeTargets drives the ranking: it drops gone targets, measures the
// rest, scores each through the virtual CalculateTargetPriority and leaves the winner in
// BestTargetIndex. Scoring also decides whether a target stays in contact, and that state steers
// later passes. Script events raised on the way can change the queue, so entries are looked up
// again by index and pawn after such calls. Gunner and anti-tank minds adjust the base score, and
// sight queries try the remembered location before the controller's own test.
BEGIN_SCRIPT_STRUCT(FTargetInfo, "TargetInfo")
  SCRIPT_PROPERTY(Pawn, 0)
  SCRIPT_PROPERTY(bOutOfContact, 0)
  SCRIPT_PROPERTY(Priority, 0)
  SCRIPT_PROPERTY(ThreatRating, 0)
  SCRIPT_PROPERTY(ActiveThreat, 0)
  SCRIPT_PROPERTY(HoldUntilTime, 0)
  SCRIPT_PROPERTY(ExposureTime, 0)
  SCRIPT_PROPERTY(PriorityTime, 0)
  SCRIPT_PROPERTY(LastContactTime, 0)
  SCRIPT_PROPERTY(FirstContactTime, 0)
  SCRIPT_PROPERTY(Distance, 0)
  SCRIPT_PROPERTY(Exposure, 0)
  SCRIPT_PROPERTY(ExposureToTarget, 0)
  SCRIPT_PROPERTY(NoticeDifficulty, 0)
  SCRIPT_PROPERTY(DistanceTerm, 0)
  SCRIPT_PROPERTY(CloseRangeTerm, 0)
  SCRIPT_PROPERTY(ThreatTerm, 0)
  SCRIPT_PROPERTY(TargetUnitTerm, 0)
  SCRIPT_PROPERTY(EnemyTerm, 0)
  SCRIPT_PROPERTY(PlayerTerm, 0)
  SCRIPT_PROPERTY(ExposureTerm, 0)
  SCRIPT_PROPERTY(ExposureToTargetTerm, 0)
  SCRIPT_PROPERTY(UnattackableTerm, 0)
  SCRIPT_PROPERTY(ContactTerm, 0)
  SCRIPT_PROPERTY(WeightSum, 0)
  SCRIPT_PROPERTY(LastKnownLocation, 0)
  SCRIPT_PROPERTY(HoldNode, 0)
END_SCRIPT_STRUCT(FTargetInfo)
SCRIPT_STRUCT_HOME(FTargetInfo, AMind)

IMPLEMENT_CLASS(AMind)
BEGIN_SCRIPT_LAYOUT(AMind)
  SCRIPT_PROPERTY(SoldierPawn, 0)
  SCRIPT_PROPERTY(TargetQueue, 0)
  SCRIPT_PROPERTY(BestTargetIndex, 0)
  SCRIPT_PROPERTY(LastPrioritizeTime, 0)
  SCRIPT_PROPERTY(TargetUnitOnlyFlag, 0)
  SCRIPT_PROPERTY(DeadlockProtectionFlag, 0)
  SCRIPT_PROPERTY(NoticeDotMin, 0)
  SCRIPT_PROPERTY(NoticeDotMax, 0)
  SCRIPT_PROPERTY(NearDistance, 0)
  SCRIPT_PROPERTY(FarDistance, 0)
  SCRIPT_PROPERTY(DistanceScale, 0)
  SCRIPT_PROPERTY(DistanceWeight, 0)
  SCRIPT_PROPERTY(CloseRangeWeight, 0)
  SCRIPT_PROPERTY(ThreatWeight, 0)
  SCRIPT_PROPERTY(EnemyWeight, 0)
  SCRIPT_PROPERTY(ExposureWeight, 0)
  SCRIPT_PROPERTY(ExposureToTargetWeight, 0)
  SCRIPT_PROPERTY(TargetUnitWeight, 0)
  SCRIPT_PROPERTY(PlayerWeight, 0)
  SCRIPT_PROPERTY(UnattackableWeight, 0)
  SCRIPT_PROPERTY(ContactWeight, 0)
  SCRIPT_PROPERTY(ContactFadeTime, 0)
  SCRIPT_PROPERTY(MovedAwayDistance, 0)
  SCRIPT_PROPERTY(LostContactTime, 0)
  SCRIPT_PROPERTY(LostContactTimeAlone, 0)
  SCRIPT_PROPERTY(LostContactTimeShared, 0)
  SCRIPT_PROPERTY(ContactFadeStep, 0)
  SCRIPT_PROPERTY(PriorityHoldTime, 0)
  SCRIPT_PROPERTY(PriorityHoldDistanceRatio, 0)
  SCRIPT_PROPERTY(ExposureRefreshTime, 0)
  SCRIPT_PROPERTY(ExposureRefreshDistanceRatio, 0)
  SCRIPT_PROPERTY(CloseTargetDistance, 0)
  SCRIPT_PROPERTY(HoldBreakDistance, 0)
  SCRIPT_PROPERTY(DeadlockMinDistance, 0)
  SCRIPT_PROPERTY(WarningShotMinDistance, 0)
  SCRIPT_PROPERTY(MissBeyondDistance, 0)
  SCRIPT_PROPERTY(TeammateLineDot, 0)
  SCRIPT_BOOL(MindFlags, bMindFlags_80000000, 0x80000000u, 0)
  SCRIPT_BOOL(MindFlags, bBestTargetWorthless, ThisClass::bBestTargetWorthless, 0)
  SCRIPT_BOOL(MindFlags, bMindFlags_20000000, 0x20000000u, 0)
  SCRIPT_BOOL(MindFlags, bMindFlags_10000000, 0x10000000u, 0)
  SCRIPT_BOOL(MindFlags, bMindFlags_08000000, 0x08000000u, 0)
  SCRIPT_BOOL(MindFlags, bMindFlags_04000000, 0x04000000u, 0)
  SCRIPT_BOOL(MindFlags, bClimbReady, ThisClass::bClimbReady, 0)
  SCRIPT_BOOL(MindFlags, bTargetWithinCloseDistance, ThisClass::bTargetWithinCloseDistance, 0)
  SCRIPT_BOOL(MindFlags, bPrioritizeRequested, ThisClass::bPrioritizeRequested, 0)
  SCRIPT_BOOL(MindFlags, bMindFlags_00400000, 0x00400000u, 0)
  SCRIPT_BOOL(MindFlags, bMindFlags_00200000, 0x00200000u, 0)
  SCRIPT_BOOL(MindFlags, bMindFlags_00100000, 0x00100000u, 0)
  SCRIPT_BOOL(MindFlags, bMindFlags_00080000, 0x00080000u, 0)
  SCRIPT_BOOL(MindFlags, bClimbing, ThisClass::bClimbing, 0)
  SCRIPT_BOOL(MindFlags, bMindFlags_00020000, 0x00020000u, 0)
  SCRIPT_BOOL(MindFlags, bFoundPerfectCover, ThisClass::bFoundPerfectCover, 0)
  SCRIPT_BOOL(MindFlags, bFoundPartialCover, ThisClass::bFoundPartialCover, 0)
  SCRIPT_BOOL(MindFlags, bFoundRetreatNode, ThisClass::bFoundRetreatNode, 0)
  SCRIPT_BOOL(MindFlags, bMindFlags_00002000, 0x00002000u, 0)
  SCRIPT_BOOL(MindFlags, bMindFlags_00001000, 0x00001000u, 0)
  SCRIPT_BOOL(MindFlags, bMindFlags_00000800, 0x00000800u, 0)
  SCRIPT_BOOL(MindFlags, bMindFlags_00000400, 0x00000400u, 0)
  SCRIPT_BOOL(MindFlags, bMindFlags_00000200, 0x00000200u, 0)
  SCRIPT_BOOL(MindFlags, bMindFlags_00000100, 0x00000100u, 0)
  SCRIPT_BOOL(MindFlags, bMindFlags_00000080, 0x00000080u, 0)
  SCRIPT_BOOL(MindFlags, bAIDebugTracking, ThisClass::bAIDebugTracking, 0)
  SCRIPT_PROPERTY(UnitNodeDistanceMax, 0)
  SCRIPT_PROPERTY(UnitNodeDistanceScale, 0)
  SCRIPT_PROPERTY(SelfDistanceMax, 0)
  SCRIPT_PROPERTY(SelfDistanceScale, 0)
  SCRIPT_PROPERTY(IdealDistanceMax, 0)
  SCRIPT_PROPERTY(IdealDistanceScale, 0)
  SCRIPT_PROPERTY(AdditionalCoverBonus, 0)
  SCRIPT_PROPERTY(CornerBonus, 0)
  SCRIPT_PROPERTY(VantageBonus, 0)
  SCRIPT_PROPERTY(FearWeight, 0)
  SCRIPT_PROPERTY(ThreatQueue, 0)
  SCRIPT_PROPERTY(ThreatLocations, 0)
  SCRIPT_PROPERTY(NavigationController, 0)
  SCRIPT_PROPERTY(FacingPolicy, 0)
  SCRIPT_PROPERTY(ClimbStartTime, 0)
  SCRIPT_PROPERTY(Companion, 0)
END_SCRIPT_LAYOUT(AMind)
IMPLEMENT_CLASS(AMindPanzerfaust)
SCRIPT_LAYOUT_EMPTY(AMindPanzerfaust)
IMPLEMENT_CLASS(AMindMG42Gunner)
SCRIPT_LAYOUT_EMPTY(AMindMG42Gunner)
IMPLEMENT_CLASS(AMindHalftrackMG42Gunner)
SCRIPT_LAYOUT_EMPTY(AMindHalftrackMG42Gunner)
IMPLEMENT_CLASS(AMindPak36Gunner)
BEGIN_SCRIPT_LAYOUT(AMindPak36Gunner)
  SCRIPT_PROPERTY(MinAimDot, 0)
END_SCRIPT_LAYOUT(AMindPak36Gunner)
IMPLEMENT_CLASS(AMindPAK88Gunner)
SCRIPT_LAYOUT_EMPTY(AMindPAK88Gunner)

SCRIPT_EVENT_NO_PARMS(AMind, NotifyTargetRemovedFromQueue, 0)
BEGIN_SCRIPT_EVENT(AMind, GetFatigueRecoveryRate, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_EVENT(AMind, GetFatigueRecoveryRate)

SCRIPT_NATIVE_FUNCTION_NO_PARMS(AMind, PrioritizeTargets, -1, 0)
SCRIPT_NATIVE_FUNCTION_NO_PARMS(AMind, InitializeAIDebugTracker, -1, 0)
BEGIN_SCRIPT_NATIVE_FUNCTION(AMind, InitTargetInfo, -1, 0)
  SCRIPT_OUT_PARM(Info, 0)
END_SCRIPT_NATIVE_FUNCTION(AMind, InitTargetInfo, -1)
BEGIN_SCRIPT_NATIVE_FUNCTION(AMind, FindTargetInQueue, -1, 0)
  SCRIPT_PARM(Target, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AMind, FindTargetInQueue, -1)
BEGIN_SCRIPT_NATIVE_FUNCTION(AMind, SetContactedTarget, -1, 0)
  SCRIPT_PARM(Index, 0)
END_SCRIPT_NATIVE_FUNCTION(AMind, SetContactedTarget, -1)
BEGIN_SCRIPT_NATIVE_FUNCTION(AMind, GetTargetExposure, -1, 0)
  SCRIPT_PARM(Target, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AMind, GetTargetExposure, -1)
BEGIN_SCRIPT_NATIVE_FUNCTION(AMind, CanSeeOrSuppress, -1, 0)
  SCRIPT_PARM(Target, 0)
  SCRIPT_OUT_PARM(SeeLocation, 0)
  SCRIPT_OUT_PARM(bSeen, 0)
  SCRIPT_OUT_PARM(SuppressLocation, 0)
  SCRIPT_OUT_PARM(BlockLocation, 0)
  SCRIPT_PARM(Posture, CPF_OptionalParm)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AMind, CanSeeOrSuppress, -1)
BEGIN_SCRIPT_NATIVE_FUNCTION(AMind, CanSeeOrSuppressFromPoint, -1, 0)
  SCRIPT_PARM(Target, 0)
  SCRIPT_PARM(Point, 0)
  SCRIPT_OUT_PARM(SeeLocation, 0)
  SCRIPT_OUT_PARM(bSeen, 0)
  SCRIPT_OUT_PARM(SuppressLocation, 0)
  SCRIPT_OUT_PARM(BlockLocation, 0)
  SCRIPT_PARM(Posture, CPF_OptionalParm)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AMind, CanSeeOrSuppressFromPoint, -1)
BEGIN_SCRIPT_NATIVE_FUNCTION(AMind, UpdateFatigue, -1, 0)
  SCRIPT_PARM(DeltaTime, 0)
END_SCRIPT_NATIVE_FUNCTION(AMind, UpdateFatigue, -1)
BEGIN_SCRIPT_NATIVE_FUNCTION(AMind, FindBestDestination, -1, 0)
  SCRIPT_OUT_PARM(BestNode, 0)
  SCRIPT_BOOL_PARM(bIgnoreCover, 0)
  SCRIPT_BOOL_PARM(bRequireVantage, 0)
  SCRIPT_BOOL_PARM(bFallBack, 0)
  SCRIPT_OUT_PARM(Threats, 0)
  SCRIPT_BOOL_PARM(bVantageOnTargetUnit, 0)
  SCRIPT_PARM(VantageTarget, 0)
  SCRIPT_BOOL_PARM(bUseFormationCache, 0)
  SCRIPT_PARM(SearchCenter, 0)
  SCRIPT_PARM(SearchRadius, 0)
  SCRIPT_OUT_PARM(ExcludeList, 0)
  SCRIPT_OUT_PARM(bOutPerfectCover, 0)
  SCRIPT_OUT_PARM(bOutPartialCover, 0)
  SCRIPT_OUT_PARM(FarPoint, 0)
END_SCRIPT_NATIVE_FUNCTION(AMind, FindBestDestination, -1)
BEGIN_SCRIPT_NATIVE_FUNCTION(AMind, CoverNoLongerValid, -1, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AMind, CoverNoLongerValid, -1)
BEGIN_SCRIPT_NATIVE_FUNCTION(AMind, FindFarthestDestinationFromVector, -1, 0)
  SCRIPT_PARM(Origin, 0)
  SCRIPT_PARM(MaxRadius, 0)
  SCRIPT_BOOL_PARM(bRequireLineOfSight, 0)
  SCRIPT_PARM(MinDot, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AMind, FindFarthestDestinationFromVector, -1)
BEGIN_SCRIPT_NATIVE_FUNCTION(AMind, BuildGrenadeExcludeList, -1, 0)
  SCRIPT_OUT_PARM(List, 0)
  SCRIPT_PARM(Center, 0)
  SCRIPT_PARM(Radius, 0)
END_SCRIPT_NATIVE_FUNCTION(AMind, BuildGrenadeExcludeList, -1)

FNativeEntry GzulAIAMindNatives[] = {
    MAP_NATIVE(AMind, execGetTargetExposure)
    MAP_NATIVE(AMind, execInitTargetInfo)
    MAP_NATIVE(AMind, execUpdateFatigue)
    MAP_NATIVE(AMind, execCanSeeOrSuppressFromPoint)
    MAP_NATIVE(AMind, execCanSeeOrSuppress)
    MAP_NATIVE(AMind, execSetContactedTarget)
    MAP_NATIVE(AMind, execFindTargetInQueue)
    MAP_NATIVE(AMind, execPrioritizeTargets)
    MAP_NATIVE(AMind, execInitializeAIDebugTracker)
    MAP_NATIVE(AMind, execFindBestDestination)
    MAP_NATIVE(AMind, execCoverNoLongerValid)
    MAP_NATIVE(AMind, execFindFarthestDestinationFromVector)
    MAP_NATIVE(AMind, execBuildGrenadeExcludeList)
    {nullptr, nullptr},
};
// A native registered with -1 has no fixed number and is found by name, so an exec method needs
// its row in the table above as well as its IMPLEMENT_FUNCTION line.
IMPLEMENT_NATIVE_LOOKUP(zulAI, AMind)

namespace {

// Both masks go to SingleLineCheck unchanged. 0xC6 lacks the bits 0x39 that 0xFF has, so a look
// from a given point can meet different things than one from the soldier's own location.
constexpr DWORD TRACE_Memory = 0xFF;
constexpr DWORD TRACE_MemoryFromPoint = 0xC6;

// The entry's pawn as a pawn (vehicles are queued too) and as a game pawn.
APawn* EnemyOf(const FTargetInfo& T) { return (APawn*)T.Pawn; }
// The stored pointer may really be a vehicle, so the type is checked at run time through UObject.
// The result is null for anything that is not an AzulPawn, and callers must test it.
AzulPawn* SoldierOf(const FTargetInfo& T) { return Cast<AzulPawn>((UObject*)T.Pawn); }

// Whether Pawn is one of the game's rigid-body vehicles.
UBOOL IsGameVehicle(APawn* Pawn) { return Pawn && Pawn->IsA(AzulSVehicle::StaticClass()); }

UBOOL MansTurret(APawn* Pawn) { return Pawn && (Pawn->NavigationFlags & APawn::bTurretAiming); }

FLOAT Clamp01(FLOAT X) { return Clamp(X, 0.f, 1.f); }

}  // namespace

// The level.

FLOAT AMind::Now() const { return LevelTime(); }
// A mind with no LevelInfo counts as standalone, so it gets the sight range cut and the
// single-player rules for losing contact.
UBOOL AMind::IsStandalone() const { return !LevelInfo || LevelInfo->NetworkMode == NM_Standalone; }
AUnit* AMind::SoldierUnit() const { return SoldierPawn ? SoldierPawn->Unit : nullptr; }

// The names are registered before the event's name is used. Handlers may change the queue, so
// callers must not keep entry references across this call.
void AMind::eventNotifyTargetRemovedFromQueue() {
  zulAI_RegisterNames();
  RaiseScriptEvent(this, ZULAI_NotifyTargetRemovedFromQueue, nullptr);
}

// The queue.

FLOAT AMind::FindClosestTargetDistance() {
  // This value is returned as it stands when the queue is empty or holds only gone targets.
  FLOAT Closest = NoTargetDistance;
  for (INT i = 0; i < TargetQueue.Num();) {
    APawn* Enemy = EnemyOf(TargetQueue(i));
    if (IsGoneTarget(Enemy)) {
      // The entry is removed before the event, so script sees the queue without it. The index
      // stays put because the next entry has moved into this slot, and Num() is read again on each
      // turn in case the handler changed the queue.
      TargetQueue.Remove(i);
      eventNotifyTargetRemovedFromQueue();
      continue;
    }
    const FLOAT Distance = Pawn ? (Enemy->Location - Pawn->Location).Size() : 0.f;
    // The scoring below reads this stored distance instead of measuring again, so this pass has to
    // come before it. Without a pawn the distance is 0.
    TargetQueue(i).Distance = Distance;
    Closest = Min(Closest, Distance);
    i++;
  }
  return Closest;
}

// Runs one full ranking pass. The order matters: the close-distance flag is cleared before scoring
// because scoring sets it, and the closest distance must be known before the first entry is
// scored.
void AMind::PrioritizeTargets() {
  LastPrioritizeTime = Now();
  MindFlags &= ~bTargetWithinCloseDistance;
  const FLOAT Closest = FindClosestTargetDistance();
  BestTargetIndex = -1;
  // Starting at -1 lets a target with priority 0 still win, while one scored -1 never does. The
  // comparison is strict, so on a tie the earlier entry keeps the place.
  FLOAT Best = -1.f;
  // A mind without a pawn has no targets to rank.
  for (INT i = 0; Pawn && i < TargetQueue.Num(); i++) {
    // Scoring can raise events that shrink the queue, which is why the index is tested again on
    // the next line before the entry is read.
    const FLOAT Priority = CalculateTargetPriority(TargetQueue(i), i, Closest);
    if (i < TargetQueue.Num() && TargetQueue(i).bOutOfContact == 0 && Priority > Best) {
      Best = Priority;
      BestTargetIndex = i;
    }
  }
  // A later entry's events may have shrunk the queue past the best one.
  if (!TargetQueue.IsValidIndex(BestTargetIndex))
    BestTargetIndex = -1;
  // This reads the priority stored in the entry, whereas the ranking compared the returned values.
  // An override that returns something else without storing it affects only the ranking.
  if (BestTargetIndex > -1 && TargetQueue(BestTargetIndex).Priority <= WorthlessPriority)
    MindFlags |= bBestTargetWorthless;
  else
    MindFlags &= ~bBestTargetWorthless;
  // Cleared last, so a request raised by an event during this pass is taken as served by it.
  MindFlags &= ~bPrioritizeRequested;
}

// Rates how hard the enemy is to notice, from 0 (near and straight ahead) to 1 (far and off to the
// side), as the mean of a distance part and an angle part. With NearDistance 500, FarDistance
// 2500, dots from 0 to 1, a distance of 1500 and a cosine of 0.75, the parts are 0.5 and 0.25 and
// the result is 0.375. Pawn must not be null.
FLOAT AMind::NoticeDifficultyOf(AzulPawn* Enemy, FLOAT Distance) {
  APawn* Enemy_ = (APawn*)Enemy;
  const FLOAT Span = FarDistance - NearDistance;
  // A zero span would divide by zero, so it becomes a step: 0 up to NearDistance and 1 beyond it.
  // The angle part below does the same at NoticeDotMax.
  const FLOAT D = Span != 0.f ? Clamp01((Distance - NearDistance) / Span) : (Distance > NearDistance ? 1.f : 0.f);
  const FVector Toward = (Enemy_->Location - Pawn->Location).SafeNormal();
  const FLOAT Cos = Toward | Pawn->Rotation.Vector();
  const FLOAT DotSpan = NoticeDotMax - NoticeDotMin;
  const FLOAT A = DotSpan != 0.f ? Clamp01(1.f - (Cos - NoticeDotMin) / DotSpan) : (Cos >= NoticeDotMax ? 0.f : 1.f);
  return (D + A) * 0.5f;
}

// Finds an entry again after a call that may have changed the queue. Null means the slot is gone
// or holds another pawn; the target may still be queued elsewhere, but callers give up on it for
// this pass.
FTargetInfo* AMind::TargetAt(INT Index, AzulPawn* Target) {
  return TargetQueue.IsValidIndex(Index) && TargetQueue(Index).Pawn == Target ? &TargetQueue(Index) : nullptr;
}

// Scores one entry as the sum of its terms divided by the sum of the weights. A term that does not
// apply adds nothing to the score, yet its weight still counts in the divisor, so priorities stay
// comparable between targets. Needs the distance that FindClosestTargetDistance stored.
FLOAT AMind::CalculateTargetPriority(FTargetInfo& Entry, INT Index, FLOAT ClosestDistance) {
  // Script events below may grow or shrink the queue: the entry is found
  // again at Index after each (as the tank gun controller does).
  AzulPawn* const Target = Entry.Pawn;
  // E replaces the Entry reference from here on, because Entry may point at freed or shifted
  // memory once the queue has changed.
  FTargetInfo* E = &Entry;
  // This local hides the controller's member of the same name, which is why the current-enemy test
  // below spells out this->Enemy.
  APawn* Enemy = EnemyOf(*E);
  if (IsGoneTarget(Enemy) || !Pawn)
    return 0.f;
  const FLOAT Time = Now();
  // In standalone play a target beyond sight range leaves contact at once, before any term is
  // worked out. In network play distance alone does not do this.
  if (IsStandalone() && E->Distance > Pawn->SightRange) {
    E->bOutOfContact = 1;
    E->Priority = E->ExposureToTarget = E->Exposure = 0.f;
    return 0.f;
  }
  // A recently set priority is reused for targets well behind the closest one, which saves the
  // exposure work. With a ratio of 2 and the closest at 500, a target at 1200 keeps its stored
  // value, while one at 900 is scored afresh.
  if (E->PriorityTime > 0.f && E->PriorityTime + PriorityHoldTime > Time &&
      E->Distance > ClosestDistance * PriorityHoldDistanceRatio)
    return E->Priority;

  FLOAT Score = 0.f;
  FLOAT Weights = 0.f;
  // Distance.
  const FLOAT Ratio = DistanceScale != 0.f ? Clamp01(E->Distance / DistanceScale) : 1.f;
  // Falls in a straight line with distance: with DistanceScale 1000 and DistanceWeight 2, a target
  // at 250 gets 1.5 and one at 1000 or more gets 0. A zero scale also gives 0.
  E->DistanceTerm = DistanceWeight * (1.f - Ratio);
  Score += E->DistanceTerm;
  Weights += DistanceWeight;
  // Close range.
  if (E->Distance <= NearDistance) {
    E->CloseRangeTerm = CloseRangeWeight;
    Score += E->CloseRangeTerm;
  }
  Weights += CloseRangeWeight;
  // Threat.
  E->ThreatTerm = E->ThreatRating * ThreatWeight;
  Score += E->ThreatTerm;
  Weights += ThreatWeight;
  // Target unit.
  AUnit* Unit = SoldierUnit();
  // A soldier without a unit has no target unit, so this is false for its targets. The result is
  // used again further down for the TargetUnitOnlyFlag test.
  const UBOOL bInTargetUnit = Unit && Unit->IsInTargetUnit(SoldierOf(*E));
  if (bInTargetUnit) {
    E->TargetUnitTerm = TargetUnitWeight;
    Score += E->TargetUnitTerm;
  }
  Weights += TargetUnitWeight;
  // The controller's current enemy.
  if (Enemy == this->Enemy) {
    E->EnemyTerm = EnemyWeight;
    Score += E->EnemyTerm;
  }
  Weights += EnemyWeight;
  // A human player.
  if (Enemy->IsHumanControlled()) {
    AzulPlayerController* Player = Cast<AzulPlayerController>(Enemy->Controller);
    // A player flagged to be ignored leaves here with 0, before the exposure and contact steps, so
    // those stored values stay as they were.
    if (Player && (Player->zulPlayerFlags & AzulPlayerController::bIgnoredByAI))
      return 0.f;
    E->PlayerTerm = PlayerWeight;
    Score += E->PlayerTerm;
  }
  Weights += PlayerWeight;
  // Contact fade.
  if (E->FirstContactTime > 0.0001f) {
    // Contact is worth most when fresh and fades to nothing over ContactFadeTime. One second into
    // a fade of four, Fade is 0.25 and three quarters of ContactWeight remain.
    const FLOAT Fade = ContactFadeTime != 0.f ? Clamp01((Time - E->FirstContactTime) / ContactFadeTime) : 1.f;
    E->ContactTerm = ContactWeight * (1.f - Fade);
  }
  // Notice difficulty.
  E->NoticeDifficulty = NoticeDifficultyOf(Target, E->Distance);
  // Exposure refresh.
  if (E->ExposureTime + ExposureRefreshTime < Time || E->Distance < ClosestDistance * ExposureRefreshDistanceRatio) {
    // Exposure is refreshed when it has aged past ExposureRefreshTime or when the target is close
    // to the nearest one. With a ratio above 1, the closest target itself qualifies on each pass
    // that gets here, unless its distance is 0.
    E->Exposure = CalculateExposure(Pawn, Enemy);
    // The target must be at least half exposed and easy enough to notice. The call comes last
    // because it has side effects: it renews the contact time and remembered location even when it
    // returns 0.
    if (E->Exposure >= 0.5f && E->NoticeDifficulty <= 0.5f && SetContactedTarget(Index, Unit)) {
      // A return of 1 means contact was regained and an event may have run, so the entry is looked
      // up again. Its contact term then starts at full weight.
      if (!(E = TargetAt(Index, Target)))
        return 0.f;
      E->ContactTerm = ContactWeight;
    }
    // This asks the enemy's controller how exposed our pawn is to it. The answer is held in a
    // local until the entry has been found again, since E may no longer be valid after the call.
    const FLOAT ExposureToTarget = Enemy->Controller ? Enemy->Controller->GetTargetExposure(Pawn) : 0.f;
    if (!(E = TargetAt(Index, Target)))
      return 0.f;
    E->ExposureToTarget = ExposureToTarget;
  }
  E->ExposureTerm = E->Exposure * ExposureWeight;
  E->ExposureToTargetTerm = E->ExposureToTarget * ExposureToTargetWeight;
  // The contact term is added only now because the refresh above may have raised it to its full
  // weight.
  Score += E->ContactTerm;
  Score += E->ExposureTerm;
  Score += E->ExposureToTargetTerm;
  Weights += ContactWeight + ExposureWeight + ExposureToTargetWeight;

  // Must follow the exposure and contact steps, as the decision reads Exposure, ContactTerm and
  // LastContactTime from the entry.
  const INT bIgnore = ShouldIgnoreTarget(*E, Index, Time);
  if (!(E = TargetAt(Index, Target)))
    return 0.f;
  if (bIgnore) {
    E->bOutOfContact = 1;
    E->Priority = 0.f;
    return 0.f;
  }
  E->bOutOfContact = 0;
  // One such entry is enough to set the flag for the whole pass. Entries that returned earlier,
  // through a held priority or lost contact, do not take part.
  if (E->Distance <= CloseTargetDistance)
    MindFlags |= bTargetWithinCloseDistance;
  // Unattackable: the penalty weight is negative, so the divisor grows.
  AzulPawn* EnemySoldier = SoldierOf(*E);
  // An enemy that is not an AzulPawn, such as a vehicle, counts as attackable without asking
  // script.
  const UBOOL bAttackable = !EnemySoldier || AzulPawnEvents::CanBeAttackedBy(EnemySoldier, Pawn->Weapon);
  if (!(E = TargetAt(Index, Target)))
    return 0.f;
  E->UnattackableTerm = bAttackable ? 0.f : UnattackableWeight;
  Score += E->UnattackableTerm;
  // The divisor grows for attackable targets too. With a score of 3, weights of 10 and
  // UnattackableWeight -2, an attackable target gets 3 / 12 = 0.25 and an unattackable one 1 / 12,
  // about 0.08.
  Weights -= UnattackableWeight;

  // The penalty can push the score below zero. Clamping it keeps -1 free for the exclusion below.
  Score = Max(Score, 0.f);
  // A zero weight sum has no mean: priority 0.
  E->Priority = Weights != 0.f ? Score / Weights : 0.f;
  E->WeightSum = Weights;
  // When only the target unit may be attacked, others get -1, which cannot beat the starting value
  // in PrioritizeTargets.
  if (!bInTargetUnit && IsTrue(TargetUnitOnlyFlag)) {
    E->Priority = -1.f;
    return -1.f;
  }
  // A held target is worth 0 as long as it still claims the node it was held at and keeps its
  // distance. Once it claims another node or comes nearer than HoldBreakDistance, the hold is
  // cleared and the computed priority stands.
  if (E->HoldUntilTime > Time) {
    if (EnemySoldier && E->HoldNode == EnemySoldier->ClaimedNavPoint && E->Distance >= HoldBreakDistance) {
      E->Priority = 0.f;
    } else {
      E->HoldNode = nullptr;
      E->HoldUntilTime = 0.f;
    }
  }
  return E->Priority;
}

// Returns 1 when the target should drop out of contact. The order of the tests matters: target
// unit members, turret users and exposed enemies firing from cover are kept before bOutOfContact
// is looked at, so they can come back into contact without SetContactedTarget. A zero last known
// location counts as no memory at all.
INT AMind::ShouldIgnoreTarget(FTargetInfo& T, INT Index, FLOAT Time) {
  APawn* Enemy = EnemyOf(T);
  if (!Enemy || T.LastKnownLocation.IsZero())
    return 1;
  AUnit* Unit = SoldierUnit();
  AzulPawn* const Target = T.Pawn;
  AzulPawn* EnemySoldier = SoldierOf(T);
  if (Unit && Unit->IsInTargetUnit(EnemySoldier))
    return 0;
  if (MansTurret(Enemy))
    return 0;
  // Read before the event below, since T may not be valid after it.
  const bool bExposed = T.Exposure > 0.f;
  if (EnemySoldier && AzulPawnEvents::IsFiringFromCover(EnemySoldier) && bExposed)
    return 0;
  // The event may have changed the queue: the entry is read again at Index.
  FTargetInfo* const E = TargetAt(Index, Target);
  if (!E)
    return 1;
  // Lost contact stays lost here. For other targets it takes SetContactedTarget, through a fresh
  // sighting, to bring them back.
  if (E->bOutOfContact)
    return 1;
  // Whether another entry is an active threat; asked only where it decides
  // (nothing from here on changes the queue).
  auto OtherThreats = [&] {
    for (INT i = 0; i < TargetQueue.Num(); i++)
      if (i != Index && TargetQueue(i).ActiveThreat > 0.f)
        return 1;
    return 0;
  };
  auto MovedAway = [&] { return (E->LastKnownLocation - Enemy->Location).Size() > MovedAwayDistance; };
  if (IsStandalone()) {
    // Standalone: a target is dropped once it poses no active threat, its contact term has faded
    // out and the last contact is old enough. All three must hold.
    if (E->ActiveThreat < 0.0000001f && E->ContactTerm < 0.000001f && Time - E->LastContactTime >= LostContactTime)
      return 1;
    // Otherwise a harmless target is dropped early only if it has left the remembered spot while
    // someone else is an active threat.
    return E->ActiveThreat < 0.0000001f && MovedAway() && OtherThreats();
  }
  // With no other active threat to attend to, time since the last contact alone decides.
  if (!OtherThreats())
    return Time - E->LastContactTime >= LostContactTimeAlone;
  // Each pass with low exposure moves the last contact back, so contact ages faster than the
  // clock. At time 12 with a last contact of 10 and a step of 1.5 it becomes 8.5, an age of 3.5
  // instead of 2. The clamp stops it at 0.
  if (E->Exposure < 0.5f)
    E->LastContactTime = Clamp(E->LastContactTime - ContactFadeStep, 0.f, E->LastContactTime);
  if (Time - E->LastContactTime >= LostContactTimeShared)
    return 1;
  return MovedAway();
}

// Records a sighting of the entry and returns 1 only if it had been out of contact. The event is
// raised only in that case, so after a return of 0 the caller's entry pointer has not been
// disturbed by it.
INT AMind::SetContactedTarget(INT Index, AUnit* Unit) {
  if (!TargetQueue.IsValidIndex(Index))
    return 0;
  FTargetInfo& T = TargetQueue(Index);
  INT bRegained = 0;
  if (T.bOutOfContact) {
    // Contact state is updated before the event, so a handler that looks at the queue already
    // finds the target in contact. T must not be used after the event.
    T.bOutOfContact = 0;
    T.FirstContactTime = Now();
    if (Unit && Unit->UnitController)
      AzulPawnEvents::MemberSurprisedByAttacker(Unit->UnitController, T.Pawn, SoldierPawn);
    bRegained = 1;
  }
  // The event may have changed the queue.
  if (!TargetQueue.IsValidIndex(Index))
    return bRegained;
  FTargetInfo& Entry = TargetQueue(Index);
  Entry.LastContactTime = Now();
  Entry.LastKnownLocation = Entry.Pawn ? EnemyOf(Entry)->Location : FVector(0.f, 0.f, 0.f);
  return bRegained;
}

// Fills in the measured values of an entry whose Pawn is already set; contact flags, times and
// priority are left alone. With no target nothing is written, and without a pawn of our own the
// exposures and distance become 0.
void AMind::InitTargetInfo(FTargetInfo& Info) {
  APawn* Enemy = EnemyOf(Info);
  if (!Enemy)
    return;
  Info.Exposure = Pawn ? CalculateExposure(Pawn, Enemy) : 0.f;
  Info.ExposureToTarget = Enemy->Controller && Pawn ? Enemy->Controller->GetTargetExposure(Pawn) : 0.f;
  Info.Distance = Pawn ? (Enemy->Location - Pawn->Location).Size() : 0.f;
  if (Pawn)
    Info.NoticeDifficulty = NoticeDifficultyOf(Info.Pawn, Info.Distance);
  // Setting this at the start matters, as ShouldIgnoreTarget drops entries whose remembered
  // location is zero.
  Info.LastKnownLocation = Enemy->Location;
}

// Returns the target's index, or -1 for null or a target that is not queued. The best target is
// tried first to spare the search, but only if its index is still valid.
INT AMind::FindTargetInQueue(APawn* Target) {
  if (!Target)
    return -1;
  if (TargetQueue.IsValidIndex(BestTargetIndex) && EnemyOf(TargetQueue(BestTargetIndex)) == Target)
    return BestTargetIndex;
  for (INT i = 0; i < TargetQueue.Num(); i++)
    if (EnemyOf(TargetQueue(i)) == Target)
      return i;
  return -1;
}

// Returns the exposure stored at the last refresh, without a new trace, and 0 for a target not in
// the queue.
FLOAT AMind::GetTargetExposure(APawn* Target) {
  for (INT i = 0; i < TargetQueue.Num(); i++)
    if (EnemyOf(TargetQueue(i)) == Target)
      return TargetQueue(i).Exposure;
  return 0.f;
}

// An unknown target gives the zero vector, the same value ShouldIgnoreTarget reads as no memory.
FVector AMind::GetLastKnownLocation(APawn* Target) {
  const INT Index = FindTargetInQueue(Target);
  return Index >= 0 ? TargetQueue(Index).LastKnownLocation : FVector(0.f, 0.f, 0.f);
}

UBOOL AMind::HasSpecialDeadlockProtection() { return IsTrue(DeadlockProtectionFlag); }

void AMind::InitializeAIDebugTracker() {
  if (LevelInfo && (LevelInfo->LevelFlags & ALevelInfo::bAIDebugTracking))
    MindFlags |= bAIDebugTracking;
  else
    MindFlags &= ~bAIDebugTracking;
}

// See or suppress from memory.

UBOOL AMind::AnswerFromMemory(APawn* Target, const FVector* Point, DWORD TraceFlags, FVector& SeeLocation, INT& bSeen,
                              FVector& SuppressLocation, FVector& BlockLocation, INT& Posture, UBOOL& Result) {
  // Returns 1 when memory settles the question, with the answer in Result and the locations filled
  // in. A return of 0 leaves those outputs untouched, and the caller goes on to the controller's
  // own test.
  if (!Target || !SoldierPawn || !XLevel)
    return 0;
  const INT Index = FindTargetInQueue(Target);
  if (Index < 0)
    return 0;
  const FTargetInfo& T = TargetQueue(Index);
  // Memory helps only when the target is mostly hidden and has left the remembered spot; otherwise
  // the live test is the better one.
  if (T.Exposure >= 0.5f || (T.LastKnownLocation - Target->Location).IsNearlyZero())
    return 0;
  // Posture is a reference, so once -1 has been resolved here, the fallback in the caller also
  // gets the resolved posture.
  if (Posture == -1)
    Posture = (SoldierPawn->PawnFlags & APawn::bCrouched) ? AzulPawn::POSTURE_Crouching : AzulPawn::POSTURE_Standing;
  const FVector Eye = SoldierPawn->GetEyePointAtPosture(Posture, Point ? *Point : SoldierPawn->Location, 1);
  const FVector Remembered = T.LastKnownLocation;
  const FLOAT Exposure = T.Exposure;
  FCheckResult Hit(1.f);
  const FVector Zero(0.f, 0.f, 0.f);
  // SingleLineCheck returns nonzero when nothing is in the way. The remembered spot can then be
  // fired on but the target is not seen there, so it is reported as the place to suppress.
  if (XLevel->SingleLineCheck(Hit, SoldierPawn, Remembered, Eye, TraceFlags)) {
    SeeLocation = BlockLocation = Zero;
    SuppressLocation = Remembered;
    bSeen = 0;
    Result = 1;
    return 1;
  }
  // The trace met the target itself on the way to the remembered spot. The location counts as one
  // to look at, though bSeen stays 0.
  if (Hit.Actor == Target) {
    SeeLocation = Remembered;
    SuppressLocation = BlockLocation = Zero;
    bSeen = 0;
    Result = 1;
    return 1;
  }
  // Something else blocks the line and the target is not exposed at all, so the answer is no and
  // the hit point tells where. With a small exposure, above zero but below 0.5, the question goes
  // to the controller's test instead.
  if (Exposure <= 0.000001f) {
    SeeLocation = SuppressLocation = Zero;
    bSeen = 0;
    BlockLocation = Hit.Location;
    Result = 0;
    return 1;
  }
  return 0;
}

UBOOL AMind::CanSeeOrSuppress(APawn* Target, FVector& SeeLocation, INT& bSeen, FVector& SuppressLocation,
                              FVector& BlockLocation, INT Posture) {
  // AnswerFromMemory may fail to settle the matter, so Result is used only when it returns 1.
  UBOOL Result = 0;
  if (AnswerFromMemory(Target, nullptr, TRACE_Memory, SeeLocation, bSeen, SuppressLocation, BlockLocation, Posture,
                       Result))
    return Result;
  return AzulAIController::CanSeeOrSuppress(Target, SeeLocation, bSeen, SuppressLocation, BlockLocation, Posture);
}

UBOOL AMind::CanSeeOrSuppressFromPoint(APawn* Target, const FVector& Point, FVector& SeeLocation, INT& bSeen,
                                       FVector& SuppressLocation, FVector& BlockLocation, INT Posture) {
  UBOOL Result = 0;
  if (AnswerFromMemory(Target, &Point, TRACE_MemoryFromPoint, SeeLocation, bSeen, SuppressLocation, BlockLocation,
                       Posture, Result))
    return Result;
  return AzulAIController::CanSeeOrSuppressFromPoint(Target, Point, SeeLocation, bSeen, SuppressLocation,
                                                     BlockLocation, Posture);
}

// Role overrides.

namespace {

// The gunners' cone: 0 when the soldier mans a turret that does not cover
// the enemy (the stored priority keeps the base's).
FLOAT GunnerPriority(AMind* Mind, AzulPawn* Target, FLOAT Priority) {
  // The base priority was worked out before this call, so its contact and exposure updates take
  // place even when the cone test returns 0. A soldier who is not on a turret keeps the base
  // priority.
  AzulPawn* Soldier = Mind->SoldierPawn;
  if (Soldier && MansTurret(Soldier) && Soldier->Turret &&
      !Soldier->Turret->eventTargetIsInMyConeOfFire(Target, 0))
    return 0.f;
  return Priority;
}

}  // namespace

FLOAT AMindMG42Gunner::CalculateTargetPriority(FTargetInfo& T, INT Index, FLOAT ClosestDistance) {
  // The pawn is copied first because the base call may change the queue and leave T invalid.
  AzulPawn* const Target = T.Pawn;
  return GunnerPriority(this, Target, AMind::CalculateTargetPriority(T, Index, ClosestDistance));
}

// Gives the world position of the mounted gun's muzzle. Returns 0 and leaves Muzzle alone when the
// soldier mans no turret or the turret has no weapon attachment, and callers then use the
// controller's own version.
UBOOL AMindMG42Gunner::MuzzlePoint(AzulPawn* Soldier, FVector& Muzzle) {
  ATurretWeapon* Gun = Soldier && MansTurret(Soldier) ? Soldier->Turret : nullptr;
  AWeaponAttachment* Model = Gun ? Cast<AWeaponAttachment>(Gun->Attachment) : nullptr;
  if (!Model)
    return 0;
  // Turns the offset from the gun's space into world space. With the gun at (100, 0, 0) turned 90
  // degrees in yaw, its X axis points along world Y, and an offset of 50 along X gives (100, 50,
  // 0).
  const FCoords Axes = GMath.UnitCoords / Gun->Rotation;
  const FVector& Offset = Model->FiringOffset;
  Muzzle = Gun->Location + Axes.XAxis * Offset.X + Axes.YAxis * Offset.Y + Axes.ZAxis * Offset.Z;
  return 1;
}

// Measures exposure from the muzzle, so a target counts as exposed when the gun has a line to it.
// A viewer that is not an AzulPawn sees nothing.
FLOAT AMindMG42Gunner::CalculateExposure(APawn* Viewer, APawn* Target) {
  AzulPawn* Gunner = Cast<AzulPawn>(Viewer);
  if (!Gunner)
    return AIExposure::None;
  FVector Muzzle;
  if (!MuzzlePoint(Gunner, Muzzle))
    return AzulAIController::CalculateExposure(Viewer, Target);
  return ExposureFrom(Muzzle, Gunner, Target);
}

// Uses the same muzzle point as CalculateExposure, so both tests agree on where the gunner looks
// from.
INT AMindMG42Gunner::LineOfSightTo(UActorLite* Other, INT bUseLOSFlag) {
  if (!Other || !SoldierPawn)
    return 0;
  FVector Muzzle;
  if (!MuzzlePoint(SoldierPawn, Muzzle))
    return AzulAIController::LineOfSightTo(Other, bUseLOSFlag);
  // The corner test traces three corners from the muzzle.
  return LineOfSightFrom(Other, GetViewTarget(), Muzzle, bUseLOSFlag, 3);
}

FLOAT AMindHalftrackMG42Gunner::CalculateTargetPriority(FTargetInfo& T, INT Index, FLOAT ClosestDistance) {
  // Copied before the base call for the same reason as in the MG42 gunner.
  AzulPawn* const Target = T.Pawn;
  return GunnerPriority(this, Target, AMind::CalculateTargetPriority(T, Index, ClosestDistance));
}

FLOAT AMindPanzerfaust::CalculateTargetPriority(FTargetInfo& T, INT Index, FLOAT ClosestDistance) {
  APawn* Enemy = EnemyOf(T);
  if (IsGoneTarget(Enemy) || Index < 0)
    return 0.f;
  AUnit* Unit = SoldierUnit();
  // With the vehicle flag set, and a weapon and unit controller present, a vehicle goes straight
  // to priority 1 and skips the base scoring. Its contact flag is not touched, so
  // PrioritizeTargets still passes it over while it is out of contact.
  if (Pawn && Pawn->Weapon && Unit && Unit->UnitController && SoldierPawn &&
      (SoldierPawn->zulPawnAIFlags & AzulPawn::bPrioritizeVehicles) && IsGameVehicle(Enemy)) {
    T.Priority = 1.f;
    return 1.f;
  }
  return AMind::CalculateTargetPriority(T, Index, ClosestDistance);
}

// Lets the base score the target first, then overrules it by aim and by type. If the entry can no
// longer be found at Index, the base's result stands.
FLOAT AMindPak36Gunner::CalculateTargetPriority(FTargetInfo& T, INT Index, FLOAT ClosestDistance) {
  AzulPawn* const Target = T.Pawn;
  const FLOAT Priority = AMind::CalculateTargetPriority(T, Index, ClosestDistance);
  // The base's events may have moved the entry: it is read again at Index.
  FTargetInfo* E = TargetAt(Index, Target);
  APawn* Enemy = E ? EnemyOf(*E) : nullptr;
  if (Pawn && Pawn->Weapon && Enemy) {
    AWeapon* Gun = Pawn->Weapon;
    const FVector Toward = (Enemy->Location - Gun->Location).SafeNormal();
    // The aim test comes before the vehicle test, so a vehicle outside the cone gets 0, not 1.
    // With MinAimDot 0.9, a target 30 degrees off has a dot of about 0.87 and is rejected. The 0
    // is stored as well as returned.
    if ((Toward | Gun->Rotation.Vector()) < MinAimDot) {
      E->Priority = 0.f;
      return 0.f;
    }
    if (IsGameVehicle(Enemy)) {
      E->Priority = 1.f;
      return 1.f;
    }
  }
  return Priority;
}

// Undoes the base's loss of contact after each scoring, so even a target the base gave 0 can still
// be chosen and is not held back by the out-of-contact test on the next pass.
FLOAT AMindPAK88Gunner::CalculateTargetPriority(FTargetInfo& T, INT Index, FLOAT ClosestDistance) {
  AzulPawn* const Target = T.Pawn;
  const FLOAT Priority = AMind::CalculateTargetPriority(T, Index, ClosestDistance);
  // The base's events may have moved the entry: it is read again at Index.
  FTargetInfo* E = TargetAt(Index, Target);
  if (!E)
    return Priority;
  // The gun crew never drops a target from contact.
  E->bOutOfContact = 0;
  // A vehicle gets 1 whatever the base decided, including the -1 for targets outside the target
  // unit. There is no aim test here, unlike the Pak36 gunner.
  if (Pawn && Pawn->Weapon && IsGameVehicle(EnemyOf(*E))) {
    E->Priority = 1.f;
    return 1.f;
  }
  return Priority;
}

// Natives.

void AMind::execPrioritizeTargets(FFrame& Stack, RESULT_DECL) {
  // Registered up front because the ranking can raise script events by name.
  zulAI_RegisterNames();
  P_FINISH;
  PrioritizeTargets();
}
IMPLEMENT_FUNCTION(AMind, -1, execPrioritizeTargets)

void AMind::execInitTargetInfo(FFrame& Stack, RESULT_DECL) {
  // Taken by reference so that the values are written into the script's own struct, not a copy.
  P_GET_STRUCT_REF(FTargetInfo, Info);
  P_FINISH;
  InitTargetInfo(*Info);
}
IMPLEMENT_FUNCTION(AMind, -1, execInitTargetInfo)

void AMind::execFindTargetInQueue(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(APawn, Target);
  P_FINISH;
  *(INT*)Result = FindTargetInQueue(Target);
}
IMPLEMENT_FUNCTION(AMind, -1, execFindTargetInQueue)

void AMind::execSetContactedTarget(FFrame& Stack, RESULT_DECL) {
  zulAI_RegisterNames();
  P_GET_INT(Index);
  P_FINISH;
  // From script the call does nothing for a soldier without a unit, although the method itself
  // accepts a null unit. The regained-contact result is not passed back.
  if (AUnit* Unit = SoldierUnit())
    SetContactedTarget(Index, Unit);
}
IMPLEMENT_FUNCTION(AMind, -1, execSetContactedTarget)

void AMind::execGetTargetExposure(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(APawn, Target);
  P_FINISH;
  *(FLOAT*)Result = GetTargetExposure(Target);
}
IMPLEMENT_FUNCTION(AMind, -1, execGetTargetExposure)

// The controller's natives, which reach the mind's memory through the
// virtual calls.
void AMind::execCanSeeOrSuppress(FFrame& Stack, RESULT_DECL) { AzulAIController::execCanSeeOrSuppress(Stack, Result); }
IMPLEMENT_FUNCTION(AMind, -1, execCanSeeOrSuppress)

void AMind::execCanSeeOrSuppressFromPoint(FFrame& Stack, RESULT_DECL) {
  AzulAIController::execCanSeeOrSuppressFromPoint(Stack, Result);
}
IMPLEMENT_FUNCTION(AMind, -1, execCanSeeOrSuppressFromPoint)

void AMind::execInitializeAIDebugTracker(FFrame& Stack, RESULT_DECL) {
  // The parameter list must be closed with P_FINISH even without parameters, or script execution
  // would go on from the wrong place.
  P_FINISH;
  InitializeAIDebugTracker();
}
IMPLEMENT_FUNCTION(AMind, -1, execInitializeAIDebugTracker)

void AMind::execUpdateFatigue(FFrame& Stack, RESULT_DECL) {
  zulAI_RegisterNames();
  P_GET_FLOAT(DeltaTime);
  P_FINISH;
  UpdateFatigue(DeltaTime);
}
IMPLEMENT_FUNCTION(AMind, -1, execUpdateFatigue)
