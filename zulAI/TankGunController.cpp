// The AI tank's gun controller: its queue of known enemies, their ranking
// with the tank's terms, when an enemy is no longer worth tracking, the
// gun's aiming cone and the exposure test; natives, events and
// registration.
#include "Core/Foundation/MathTypes.h"
#include "Core/Foundation/MathUtils.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Inventory.h"
#include "zulAI/TankControllers.h"
#include "zulAI/zulAINames.h"
#include "zulBase/AIPawnEvents.h"
#include "zulBase/AIUnits.h"
#include "zulBase/zulPawn.h"
#include "zulBase/zulPlayerController.h"

// Ranks the tank gun's known enemies and answers how well each can be seen or aimed at. A ranking
// pass first drops gone enemies and refreshes distances, then scores the entries one by one,
// raising script events midway for the gun direction and the exposures and at the end to adjust
// the result. The queue is shared with script, which supplies contact times, threat ratings and
// hold times, so an entry may move or vanish during an event. That is why entries are looked up
// again by index after events instead of being held by reference.
BEGIN_SCRIPT_STRUCT(FTankTargetInfo, "TankTargetInfo")
  SCRIPT_PROPERTY(Pawn, 0)
  SCRIPT_PROPERTY(bOutOfContact, 0)
  SCRIPT_PROPERTY(Priority, 0)
  SCRIPT_PROPERTY(ThreatRating, 0)
  SCRIPT_PROPERTY(ActiveThreat, 0)
  SCRIPT_PROPERTY(HoldUntilTime, 0)
  SCRIPT_PROPERTY(ExposureTime, 0)
  SCRIPT_PROPERTY(PriorityTime, 0)
  SCRIPT_PROPERTY(LastContactTime, 0)
  SCRIPT_PROPERTY(LastKnownLocation, 0)
  SCRIPT_PROPERTY(bWasHidden, 0)
  SCRIPT_PROPERTY(HiddenLocation, 0)
  SCRIPT_PROPERTY(Distance, 0)
  SCRIPT_PROPERTY(Exposure, 0)
  SCRIPT_PROPERTY(ExposureToTarget, 0)
  SCRIPT_PROPERTY(AimTerm, 0)
  SCRIPT_PROPERTY(DistanceTerm, 0)
  SCRIPT_PROPERTY(ThreatTerm, 0)
  SCRIPT_PROPERTY(WeaponTerm, 0)
  SCRIPT_PROPERTY(TargetUnitTerm, 0)
  SCRIPT_PROPERTY(EnemyTerm, 0)
  SCRIPT_PROPERTY(PlayerTerm, 0)
  SCRIPT_PROPERTY(ExposureTerm, 0)
  SCRIPT_PROPERTY(ExposureToTargetTerm, 0)
  SCRIPT_PROPERTY(ScriptValue, 0)
  SCRIPT_PROPERTY(WeightSum, 0)
END_SCRIPT_STRUCT(FTankTargetInfo)
SCRIPT_STRUCT_HOME(FTankTargetInfo, ATankGunController)

IMPLEMENT_CLASS(ATankGunController)
BEGIN_SCRIPT_LAYOUT(ATankGunController)
  SCRIPT_PROPERTY(Pawn, 0)
  SCRIPT_PROPERTY(TankController, 0)
  SCRIPT_PROPERTY(Enemy, 0)
  SCRIPT_PROPERTY(AimConeCos, 0)
  SCRIPT_PROPERTY(MovedAwayDistance, 0)
  SCRIPT_PROPERTY(LostContactTimeAlone, 0)
  SCRIPT_PROPERTY(LostContactTimeShared, 0)
  SCRIPT_PROPERTY(ContactFadeStep, 0)
  SCRIPT_PROPERTY(TargetQueue, 0)
  SCRIPT_BOOL(GunFlags, bPrioritizeRequested, ThisClass::bPrioritizeRequested, 0)
  SCRIPT_PROPERTY(BestTargetIndex, 0)
  SCRIPT_PROPERTY(LastPrioritizeTime, 0)
  SCRIPT_PROPERTY(PriorityHoldTime, 0)
  SCRIPT_PROPERTY(ExposureRefreshTime, 0)
  SCRIPT_PROPERTY(ExposureRefreshDistanceRatio, 0)
  SCRIPT_PROPERTY(PriorityHoldDistanceRatio, 0)
  SCRIPT_PROPERTY(DistanceScale, 0)
  SCRIPT_PROPERTY(DistanceWeight, 0)
  SCRIPT_PROPERTY(ThreatWeight, 0)
  SCRIPT_PROPERTY(WeaponWeight, 0)
  SCRIPT_PROPERTY(EnemyWeight, 0)
  SCRIPT_PROPERTY(ExposureWeight, 0)
  SCRIPT_PROPERTY(ExposureToTargetWeight, 0)
  SCRIPT_PROPERTY(TargetUnitWeight, 0)
  SCRIPT_PROPERTY(PlayerWeight, 0)
  SCRIPT_PROPERTY(VisibilityRange, 0)
END_SCRIPT_LAYOUT(ATankGunController)

BEGIN_SCRIPT_EVENT(ATankGunController, GetTargetExposureToMe, 0)
  SCRIPT_PARM(Target, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_EVENT(ATankGunController, GetTargetExposureToMe)
BEGIN_SCRIPT_EVENT(ATankGunController, GetExposureToTarget, 0)
  SCRIPT_PARM(Target, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_EVENT(ATankGunController, GetExposureToTarget)
BEGIN_SCRIPT_EVENT(ATankGunController, GetGunControllerRotation, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_EVENT(ATankGunController, GetGunControllerRotation)
BEGIN_SCRIPT_EVENT(ATankGunController, SetContactedTarget, 0)
  SCRIPT_PARM(Index, 0)
END_SCRIPT_EVENT(ATankGunController, SetContactedTarget)
BEGIN_SCRIPT_EVENT(ATankGunController, AdjustTargetPriority, 0)
  SCRIPT_PARM(Index, 0)
END_SCRIPT_EVENT(ATankGunController, AdjustTargetPriority)
SCRIPT_NATIVE_FUNCTION_NO_PARMS(ATankGunController, PrioritizeTargets, -1, 0)
BEGIN_SCRIPT_NATIVE_FUNCTION(ATankGunController, FindTargetInQueue, -1, 0)
  SCRIPT_PARM(Target, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(ATankGunController, FindTargetInQueue, -1)
BEGIN_SCRIPT_NATIVE_FUNCTION(ATankGunController, TankGunControllerCanSee, -1, 0)
  SCRIPT_PARM(GunRotation, 0)
  SCRIPT_PARM(Target, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(ATankGunController, TankGunControllerCanSee, -1)
BEGIN_SCRIPT_NATIVE_FUNCTION(ATankGunController, GetTargetExposureToTankNative, -1, 0)
  SCRIPT_PARM(Target, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(ATankGunController, GetTargetExposureToTankNative, -1)

namespace {

// The exposure lines: geometry and blocking actors.
constexpr DWORD TRACE_GunExposure = 0xC6;
// An exposure below this marks the enemy as having hidden.
constexpr FLOAT HiddenExposure = 0.1f;
// Below this exposure a shared contact fades.
constexpr FLOAT FadingExposure = 0.5f;

// Serves both exposure events, whose parameter structs are the same type. The return value starts
// at 0, so an event that script does not answer reads as no exposure.
FLOAT EventOnPawn(ATankGunController* Gun, FName Name, APawn* Target) {
  ATankGunController_eventGetTargetExposureToMe_Parms Parms{Target, 0.f};
  RaiseScriptEvent(Gun, Name, &Parms);
  return Parms.ReturnValue;
}

void EventAtIndex(ATankGunController* Gun, FName Name, INT Index) {
  ATankGunController_eventSetContactedTarget_Parms Parms{Index};
  RaiseScriptEvent(Gun, Name, &Parms);
}

}  // namespace

// The queue.

INT ATankGunController::FindTargetInQueue(AActor* Target) {
  if (!Target)
    return -1;
  // Compares pointers only, so a dead enemy is still found until the next distance pass removes
  // it. With duplicates the lowest index wins.
  for (INT i = 0; i < TargetQueue.Num(); i++)
    if ((AActor*)TargetQueue(i).Pawn == Target)
      return i;
  return -1;
}

// Doubles as the queue's clean-up, so indices held from before the call may be stale afterwards.
// Without a controlled pawn it returns before the loop, leaving gone entries and old distances as
// they were.
FLOAT ATankGunController::FindClosestTargetDistance() {
  FLOAT Closest = NoTargetDistance;
  if (!TankController || !TankController->Pawn)
    return Closest;
  const FVector From = TankController->Pawn->Location;
  for (INT i = 0; i < TargetQueue.Num();) {
    APawn* Enemy_ = (APawn*)TargetQueue(i).Pawn;
    if (IsGoneTarget(Enemy_)) {
      // The next entry slides into slot i, so i must not advance here or that entry would be
      // skipped.
      TargetQueue.Remove(i);
      continue;
    }
    TargetQueue(i).Distance = (Enemy_->Location - From).Size();
    Closest = Min(Closest, TargetQueue(i).Distance);
    i++;
  }
  return Closest;
}

void ATankGunController::PrioritizeTargets() {
  zulAI_RegisterNames();
  LastPrioritizeTime = LevelTime();
  // Must come before the scoring loop: it removes gone entries, which shifts indices, and it
  // refreshes the distances that the hold, distance and exposure tests read.
  const FLOAT Closest = FindClosestTargetDistance();
  BestTargetIndex = -1;
  // Starts below 0 so that an enemy ranked 0 can still be chosen when nothing better is in
  // contact. The later comparison is strict, so a tie keeps the earlier entry: priorities 0.4,
  // 0.6, 0.6 choose index 1.
  FLOAT Best = -1.f;
  for (INT i = 0; i < TargetQueue.Num(); i++) {
    const FLOAT Priority = CalculateTargetPriority(TargetQueue(i).Pawn, i, Closest);
    // Script may have changed the queue in the events.
    if (i < TargetQueue.Num() && TargetQueue(i).bOutOfContact == 0 && Priority > Best) {
      Best = Priority;
      BestTargetIndex = i;
    }
  }
  GunFlags &= ~bPrioritizeRequested;
}

// Adds up weighted terms and divides them by the sum of the weights, storing each term in the
// entry for script to read. The early exits for a missing, dead or unqueued target return 0
// without touching the entry.
FLOAT ATankGunController::CalculateTargetPriority(AzulPawn* Target, INT Index, FLOAT ClosestDistance) {
  zulAI_RegisterNames();
  APawn* X = (APawn*)Target;
  if (!TankController || !TankController->Pawn || !X || X->HitPoints <= 0)
    return 0.f;
  if (Index < 0)
    Index = FindTargetInQueue(X);
  // Also rejects an index that no longer belongs to Target, so a caller's outdated index cannot
  // score the wrong entry.
  if (Index < 0 || Index >= TargetQueue.Num() || TargetQueue(Index).Pawn != Target)
    return 0.f;
  const FLOAT Now = LevelTime();
  {
    FTankTargetInfo& T = TargetQueue(Index);
    if (T.HoldUntilTime > Now) {
      T.Priority = 0.f;
      return 0.f;
    }
    // A recent priority is reused for enemies that are not among the nearest, which saves the
    // events below. With a ratio of 1.5 and the closest enemy at 1000, one at 2000 keeps its value
    // until the hold time runs out, while one at 1200 is scored afresh.
    if (T.PriorityTime > 0.f && T.PriorityTime + PriorityHoldTime > Now &&
        T.Distance > ClosestDistance * PriorityHoldDistanceRatio)
      return T.Priority;
  }
  FLOAT Sum = 0.f;
  FLOAT Weights = 0.f;
  {
    FTankTargetInfo& T = TargetQueue(Index);
    // Falls linearly from the full weight at distance 0 to nothing at DistanceScale and beyond.
    // With weight 2 and scale 1000, an enemy at 250 gets 2 * (1 - 0.25) = 1.5. A scale of 0 or
    // less gives 0 instead of dividing by it.
    T.DistanceTerm = DistanceWeight * (1.f - (DistanceScale > 0.f ? Clamp(T.Distance / DistanceScale, 0.f, 1.f) : 1.f));
    T.ThreatTerm = T.ThreatRating * ThreatWeight;
    T.WeaponTerm = X->Weapon ? X->Weapon->AIRating * WeaponWeight : 0.f;
    AUnit* Mine = Pawn ? Pawn->Unit : nullptr;
    T.TargetUnitTerm = Mine && Mine->TargetUnit && Target->Unit == Mine->TargetUnit ? TargetUnitWeight : 0.f;
    T.EnemyTerm = X == Enemy ? EnemyWeight : 0.f;
    Sum += T.DistanceTerm + T.ThreatTerm + T.WeaponTerm + T.TargetUnitTerm + T.EnemyTerm;
    Weights += DistanceWeight + ThreatWeight + WeaponWeight + TargetUnitWeight + EnemyWeight;
    AzulPlayerController* Player = Cast<AzulPlayerController>((UObject*)X->Controller);
    // Leaves before the gun and exposure events, so none of them is raised for such a player.
    if (Player && (Player->zulPlayerFlags & AzulPlayerController::bIgnoredByAI))
      return 0.f;
    T.PlayerTerm = X->IsHumanControlled() ? PlayerWeight : 0.f;
    Sum += T.PlayerTerm;
    Weights += PlayerWeight + Abs(PlayerWeight);
  }
  // How well the gun points at the enemy.
  const FVector Gun = [&] {
    ATankGunController_eventGetGunControllerRotation_Parms Parms{FVector(0.f, 0.f, 0.f)};
    RaiseScriptEvent(this, ZULAI_GetGunControllerRotation, &Parms);
    return Parms.ReturnValue;
  }();
  // The cosine between the gun's direction and the enemy's, provided script returns a unit vector.
  // An unanswered event leaves the zero vector and so a cosine of 0.
  const FLOAT Cos = Gun | (X->Location - TankController->Pawn->Location).SafeNormal();
  if (Index >= TargetQueue.Num())
    return 0.f;
  // With AimConeCos 0.9, a cosine of 0.96 gives (1 + 0.96) / 2 = 0.98, while 0.8 lies outside the
  // cone and gives 0. The term is not part of the sum.
  TargetQueue(Index).AimTerm = Cos > AimConeCos ? Clamp((1.f + Cos) * 0.5f, 0.f, 1.f) : 0.f;
  // The exposures, refreshed when stale or when the enemy is among the nearest.
  if (TargetQueue(Index).ExposureTime + ExposureRefreshTime < Now ||
      TargetQueue(Index).Distance < ClosestDistance * ExposureRefreshDistanceRatio) {
    const FLOAT Exposure = EventOnPawn(this, ZULAI_GetTargetExposureToMe, X);
    if (Index >= TargetQueue.Num())
      return 0.f;
    FTankTargetInfo& T = TargetQueue(Index);
    T.Exposure = Exposure;
    // Only the first drop is recorded; HiddenLocation then stays put until bWasHidden is cleared
    // elsewhere.
    if (Exposure < HiddenExposure && !T.bWasHidden) {
      T.bWasHidden = 1;
      T.HiddenLocation = X->Location;
    }
    // Contact needs both a non-zero exposure and the gun on the enemy. T must not be used after
    // this event, since script may resize the queue.
    if (Exposure > 0.f && T.AimTerm > 0.f)
      EventAtIndex(this, ZULAI_SetContactedTarget, Index);
    const FLOAT ToTarget = EventOnPawn(this, ZULAI_GetExposureToTarget, X);
    if (Index >= TargetQueue.Num())
      return 0.f;
    TargetQueue(Index).ExposureToTarget = ToTarget;
  }
  FTankTargetInfo& T = TargetQueue(Index);
  T.ExposureTerm = T.Exposure * ExposureWeight;
  T.ExposureToTargetTerm = T.ExposureToTarget * ExposureToTargetWeight;
  Sum += T.ExposureTerm + T.ExposureToTargetTerm;
  Weights += ExposureWeight + ExposureToTargetWeight;
  // Comes after the exposure refresh because the contact rules read T.Exposure.
  if (ShouldIgnoreTarget(T, Index, Now)) {
    T.Priority = 0.f;
    T.bOutOfContact = 1;
    return 0.f;
  }
  T.bOutOfContact = 0;
  T.WeightSum = Weights;
  // A zero weight sum ranks the enemy at 0 rather than dividing by it.
  T.Priority = Weights != 0.f ? Max(Sum, 0.f) / Weights : 0.f;
  // Script may overwrite the stored priority here, hence the fresh read on the next line.
  EventAtIndex(this, ZULAI_AdjustTargetPriority, Index);
  return Index < TargetQueue.Num() ? TargetQueue(Index).Priority : 0.f;
}

// The order of the tests decides the outcome: never contacted, firing from cover, already lost,
// then the time and distance limits. It can also change the entry, by ageing its last contact.
INT ATankGunController::ShouldIgnoreTarget(FTankTargetInfo& T, INT Index, FLOAT Now) {
  APawn* Enemy_ = (APawn*)T.Pawn;
  if (!Enemy_ || T.LastKnownLocation.IsZero())
    return 1;
  // Stands ahead of the bOutOfContact test, so an enemy already dropped comes back into contact by
  // firing from cover while exposed.
  if (AzulPawnEvents::IsFiringFromCover(T.Pawn) && T.Exposure > 0.f)
    return 0;
  UBOOL bOtherThreat = 0;
  for (INT i = 0; i < TargetQueue.Num() && !bOtherThreat; i++)
    bOtherThreat = i != Index && TargetQueue(i).ActiveThreat > 0.f;
  if (T.bOutOfContact)
    return 1;
  // With no other active threat only elapsed time counts; neither fading nor distance moved
  // applies.
  if (!bOtherThreat)
    return Now - T.LastContactTime >= LostContactTimeAlone ? 1 : 0;
  // Each call moves the contact further into the past, so it expires sooner than by the clock
  // alone. With a step of 2 and a limit of 5, a contact at 98 becomes 96 at time 100 and is kept,
  // then 94 at time 101 and is lost.
  if (T.Exposure < FadingExposure)
    T.LastContactTime = Clamp(T.LastContactTime - ContactFadeStep, 0.f, T.LastContactTime);
  if (Now - T.LastContactTime >= LostContactTimeShared)
    return 1;
  return (T.LastKnownLocation - Enemy_->Location).Size() > MovedAwayDistance ? 1 : 0;
}

// Sight.

INT ATankGunController::TankGunControllerSeePawn(const FRotator& Rotation, APawn* Target) {
  if (!Target || !Pawn)
    return 0;
  const FVector Toward = (Target->Location - ((AActor*)Pawn)->Location).SafeNormal();
  // The cone's edge counts as inside here, whereas AimTerm needs a cosine strictly above
  // AimConeCos.
  return (Rotation.Vector() | Toward) >= AimConeCos ? 1 : 0;
}

// The order of the arguments matters: sight is measured from Viewer's location toward Target,
// limited by VisibilityRange.
FLOAT ATankGunController::CalculateExposure(APawn* Viewer, APawn* Target) {
  if (!Viewer || !Target)
    return AIExposure::None;
  return AIExposure::Measure(Viewer->Location, Viewer, Target, VisibilityRange, TRACE_GunExposure);
}

// Natives.

void ATankGunController::execPrioritizeTargets(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  PrioritizeTargets();
}
IMPLEMENT_FUNCTION(ATankGunController, -1, execPrioritizeTargets)

void ATankGunController::execFindTargetInQueue(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(AActor, Target);
  P_FINISH;
  *(INT*)Result = FindTargetInQueue(Target);
}
IMPLEMENT_FUNCTION(ATankGunController, -1, execFindTargetInQueue)

void ATankGunController::execTankGunControllerCanSee(FFrame& Stack, RESULT_DECL) {
  // Parameters are read from the script stream in their declared order, and P_FINISH must follow
  // the last one.
  P_GET_STRUCT(FRotator, GunRotation);
  P_GET_OBJECT(APawn, Target);
  P_FINISH;
  *(DWORD*)Result = TankGunControllerSeePawn(GunRotation, Target) ? SCRIPT_TRUE : 0;
}
IMPLEMENT_FUNCTION(ATankGunController, -1, execTankGunControllerCanSee)

void ATankGunController::execGetTargetExposureToTankNative(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(AActor, Target);
  P_FINISH;
  // An actor that is not a pawn becomes null here and reports 0. The tank is the viewer, so the
  // result is how exposed Target is to the tank.
  APawn* AsPawn = Cast<APawn>(Target);
  *(FLOAT*)Result = AsPawn ? CalculateExposure((APawn*)Pawn, AsPawn) : 0.f;
}
IMPLEMENT_FUNCTION(ATankGunController, -1, execGetTargetExposureToTankNative)

FNativeEntry GzulAIATankGunControllerNatives[] = {
    MAP_NATIVE(ATankGunController, execPrioritizeTargets)
    MAP_NATIVE(ATankGunController, execFindTargetInQueue)
    MAP_NATIVE(ATankGunController, execTankGunControllerCanSee)
    MAP_NATIVE(ATankGunController, execGetTargetExposureToTankNative)
    {nullptr, nullptr},
};
IMPLEMENT_NATIVE_LOOKUP(zulAI, ATankGunController)
