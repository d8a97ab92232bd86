// The firing controllers: the aim of every shot with its purposeful-miss
// rules (AdjustAimNew, DoDeadlock, DoWarningShot) and the events around it;
// the machine-gun controllers' StopWaiting cuts the wait between bursts
// short, by the controller's own rule for a Sleep.
#include "Core/Foundation/MathCheckResult.h"
#include "Core/Foundation/MathTypes.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/ControllerLatent.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Inventory.h"
#include "Engine/Game/Level.h"
#include "zulAI/AIControllerClasses.h"
#include "zulAI/Mind.h"
#include "zulAI/zulAINames.h"
#include "zulBase/AIPawnEvents.h"
#include "zulBase/AIUnits.h"
#include "zulBase/zulPawn.h"

// The events the aim raises on the soldier's mind.
struct AMind_eventIsBeingFlankedByAssaulter_Parms {
  AzulPawn* Target;
  DWORD ReturnValue;  // a script bool
};

// Makes the controller's fields visible to script under these names. FiringFlags is exposed
// through its single bit bHoldFire, not as a whole word.
BEGIN_SCRIPT_LAYOUT(AFiringControllerBase)
  SCRIPT_PROPERTY(ShooterPawn, 0)
  SCRIPT_PROPERTY(TargetPawn, 0)
  SCRIPT_PROPERTY(FiringWeapon, 0)
  SCRIPT_PROPERTY(Mind, 0)
  SCRIPT_BOOL(FiringFlags, bHoldFire, ThisClass::bHoldFire, 0)
  SCRIPT_PROPERTY(AimAtHead, 0)
  SCRIPT_PROPERTY(SeeLocation, 0)
  SCRIPT_PROPERTY(SuppressLocation, 0)
  SCRIPT_PROPERTY(TargetLocation, 0)
END_SCRIPT_LAYOUT(AFiringControllerBase)

BEGIN_SCRIPT_NATIVE_FUNCTION(AFiringControllerBase, AdjustAimNew, -1, 0)
  SCRIPT_PARM(Ignored, 0)
  SCRIPT_PARM(FireStart, 0)
  SCRIPT_PARM(AimRotation, 0)
  SCRIPT_OUT_PARM(MissData, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AFiringControllerBase, AdjustAimNew, -1)
BEGIN_SCRIPT_EVENT(AFiringControllerBase, DoPurposefulMiss, 0)
  SCRIPT_PARM(AimPoint, 0)
  SCRIPT_PARM(FireStart, 0)
  SCRIPT_PARM(Target, 0)
  SCRIPT_OUT_PARM(MissData, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_EVENT(AFiringControllerBase, DoPurposefulMiss)
BEGIN_SCRIPT_EVENT(AFiringControllerBase, MissShotAgainstAssaulter, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_EVENT(AFiringControllerBase, MissShotAgainstAssaulter)
SCRIPT_EVENT_NO_PARMS(AMind, NotifyPawnIsShooting, 0)
BEGIN_SCRIPT_EVENT(AMind, IsBeingFlankedByAssaulter, 0)
  SCRIPT_PARM(Target, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_EVENT(AMind, IsBeingFlankedByAssaulter)

namespace {

// The line of fire: what a bullet may hit.
constexpr DWORD TRACE_LineOfFire = 0xBF;
// The aiming-state value of a soldier aiming down the sights.
constexpr BYTE AIMING_Sights = 3;

// The weapon's fire mode the controller reads and flags (the primary).
AWeaponFire* FireModeOf(AWeapon* Weapon) { return Weapon ? Weapon->FireModes[0] : nullptr; }

// Sets the bit on the primary fire mode and leaves the other flags alone. A missing weapon or fire
// mode makes this a no-op.
void MarkHarmless(AWeapon* Weapon) {
  if (AWeaponFire* Mode = FireModeOf(Weapon))
    Mode->FireFlags |= AWeaponFire::bNextShotHarmless;
}

// Accepts a null mind, because AdjustAimNew also calls it on the early exit where the mind may be
// the missing piece.
void NotifyPawnIsShooting(AMind* Mind) {
  if (Mind)
    RaiseScriptEvent(Mind, ZULAI_NotifyPawnIsShooting, nullptr);
}

// Unlike the helper above it needs a valid mind; its caller has checked that already. The answer
// is preset to 0, so it reads as false if no script sets it.
UBOOL IsBeingFlankedByAssaulter(AMind* Mind, AzulPawn* Target) {
  AMind_eventIsBeingFlankedByAssaulter_Parms Parms{Target, 0};
  RaiseScriptEvent(Mind, ZULAI_IsBeingFlankedByAssaulter, &Parms);
  return Parms.ReturnValue != 0;
}

}  // namespace

FRotator AFiringControllerBase::eventDoPurposefulMiss(const FVector& AimPoint, const FVector& FireStart,
                                                      AzulPawn* Target, INT& MissData) {
  // MissData goes in by value with the parameters and is copied back after the event, which is how
  // script's change to it reaches the caller.
  AFiringControllerBase_eventDoPurposefulMiss_Parms Parms{AimPoint, FireStart, Target, MissData, FRotator(0, 0, 0)};
  RaiseScriptEvent(this, ZULAI_DoPurposefulMiss, &Parms);
  MissData = Parms.MissData;
  return Parms.ReturnValue;
}

UBOOL AFiringControllerBase::eventMissShotAgainstAssaulter() {
  AFiringControllerBase_eventMissShotAgainstAssaulter_Parms Parms{0};
  RaiseScriptEvent(this, ZULAI_MissShotAgainstAssaulter, &Parms);
  return Parms.ReturnValue != 0;
}

INT AFiringControllerBase::DoDeadlock(AzulPawn* Target, FLOAT Distance) {
  // A human player gets no deadlock protection; the rule is for AI targets.
  if (!Target || !Mind || ((APawn*)Target)->IsHumanControlled())
    return 0;
  UActorLite* CoverPoint = nullptr;
  // Without a shooter, cover is judged from the world origin.
  const FVector From = ShooterPawn ? ((AActor*)ShooterPawn)->Location : FVector(0.f, 0.f, 0.f);
  // The target's own rule is asked only when cover has not already settled the matter.
  const UBOOL bProtected =
      AzulPawnEvents::IsCoveredFrom(Target, From, CoverPoint) || Target->HasSpecialDeadlockProtection();
  // The limit itself counts as far enough: with DeadlockMinDistance 500, a protected target at 500
  // must be missed and one at 499 may be hit.
  return bProtected && Distance >= Mind->DeadlockMinDistance;
}

INT AFiringControllerBase::DoWarningShot(FLOAT Distance) {
  // Here the limit itself is too close, the reverse of DoDeadlock: at exactly
  // WarningShotMinDistance there is no warning shot.
  if (!Mind || !TargetPawn || Distance <= Mind->WarningShotMinDistance)
    return 0;
  return TargetPawn->DoWarningShot() ? 1 : 0;
}

FRotator AFiringControllerBase::AdjustAimNew(const FVector& FireStart, FRotator AimRotation, INT& MissData) {
  // Comes first because the events raised below are looked up by the names it registers.
  zulAI_RegisterNames();
  // With fire held or a participant missing, the weapon's own rotation goes back unchanged, but
  // the mind and the target are still told of the shot.
  if ((FiringFlags & bHoldFire) || !ShooterPawn || !TargetPawn || !FiringWeapon || !Mind) {
    NotifyPawnIsShooting(Mind);
    AzulPawnEvents::IShotAtYou(TargetPawn, ShooterPawn, 0);
    return AimRotation;
  }
  APawn* Shooter = (APawn*)ShooterPawn;
  APawn* Target = (APawn*)TargetPawn;
  INT Scratch = 0;
  // A soldier without a unit is given skill 255.
  const BYTE Skill = ShooterPawn->Unit ? ShooterPawn->Unit->UnitSkill : 255;
  FLOAT Error =
      (FLOAT)Mind->CalculateNPCWeaponError(Shooter->AimingState == AIMING_Sights, FiringWeapon, Scratch, Skill);
  // Measured to the TargetLocation field, not to the target pawn's present position, so the range
  // rules below depend on script keeping that field current.
  const FLOAT Range = (TargetLocation - Shooter->Location).Size();

  ALevelInfo* Level = LevelInfo;
  const UBOOL bScaleLongRange = Level && (Level->LevelFlags & ALevelInfo::bScaleLongRangeError);
  FVector AimPoint(0.f, 0.f, 0.f);
  UBOOL bMiss = 0, bDirect = 0, bSuppressing = 0, bWarning = 0;
  // The order of these cases matters: too far comes before suppressing, and suppressing before
  // seeing. The distance cut-off applies only while the level does not scale long-range error;
  // otherwise far shots get a larger error instead.
  if (!bScaleLongRange && Range >= Mind->MissBeyondDistance) {
    bMiss = 1;
    AimPoint = TargetLocation;
  } else if (!SuppressLocation.IsZero()) {
    AimPoint = Mind->GetLastKnownLocation(Target);
    bSuppressing = 1;
    MarkHarmless(FiringWeapon);
  } else if (!SeeLocation.IsZero()) {
    AimPoint = Target->Location;
    if (AimAtHead > 0)
      AimPoint.Z += Target->EyeHeight;
    // Both level values must be positive, so an unset scale of 0 cannot wipe out the error and
    // give perfect aim.
    if (bScaleLongRange && Level->LongRangeErrorDistance > 0.f && Level->LongRangeErrorScale > 0.f &&
        Range >= Level->LongRangeErrorDistance)
      Error *= Level->LongRangeErrorScale;
  } else {
    // Neither seen nor suppressed: the last known location is used, but as bSuppressing stays 0
    // the miss rules still apply.
    AimPoint = Mind->GetLastKnownLocation(Target);
  }
  AimRotation = (AimPoint - FireStart).Rotation();
  // The error is applied before the line check, so that check follows the shot as it will really
  // fly. The fraction is dropped: 12.9 becomes 12.
  Mind->ApplyAccuracy(AimRotation, (INT)Error);

  // Suppressing fire skips the miss rules, as its shot has already been marked harmless.
  if (!bSuppressing) {
    AWeaponFire* Mode = FireModeOf(FiringWeapon);
    const FLOAT Reach = Mode ? Mode->MaxRange() : 0.f;
    FCheckResult Hit(1.f);
    // SingleLineCheck gives 0 when something is hit. With no level or no reach the check is
    // skipped and bDirect stays 0, which also rules out a warning shot.
    if (XLevel && Reach > 0.f &&
        !XLevel->SingleLineCheck(Hit, nullptr, FireStart + AimRotation.Vector() * Reach, FireStart, TRACE_LineOfFire)) {
      // The first pawn in the line decides: the target makes it a direct hit, while a teammate or
      // another protected pawn forces a miss.
      if (AzulPawn* InLine = Cast<AzulPawn>((UObject*)Hit.Actor)) {
        if (InLine == TargetPawn)
          bDirect = 1;
        else if (AzulPawnEvents::SameTeamAs(InLine, Shooter))
          bMiss = 1;
        else if (DoDeadlock(InLine, (((APawn*)InLine)->Location - Shooter->Location).Size()))
          bMiss = 1;
      }
    }
    // A VulnerableRange of practically 0 means every shot misses. With 500, a shot from 800 misses
    // and one from 300 is left to the other rules.
    if ((TargetPawn->zulPawnAIFlags & AzulPawn::bVulnerableOnlyInRange) &&
        (TargetPawn->VulnerableRange < 0.00001f || Range > TargetPawn->VulnerableRange))
      bMiss = 1;
    // The two script events come last in the condition, so they are raised only for an AI target
    // whose miss is still undecided.
    if (!bMiss && !Target->IsHumanControlled() && IsBeingFlankedByAssaulter(Mind, TargetPawn) &&
        eventMissShotAgainstAssaulter())
      bMiss = 1;
    if (!bMiss && DoDeadlock(TargetPawn, Range)) {
      // Only a shot that would hit the protected target squarely is turned
      // into a purposeful miss; any shot at it is harmless.
      bMiss = bDirect;
      MarkHarmless(FiringWeapon);
    }
    // Tested even if a miss is already settled, so that the target still learns it was a warning
    // shot.
    if (bDirect && DoWarningShot(Range)) {
      bWarning = 1;
      bMiss = 1;
    }
    // Script gets the exact aim point, without the error, and its rotation replaces the one worked
    // out above.
    if (bMiss)
      AimRotation = eventDoPurposefulMiss(AimPoint, FireStart, TargetPawn, MissData);
  }
  NotifyPawnIsShooting(Mind);
  AzulPawnEvents::IShotAtYou(TargetPawn, ShooterPawn, bWarning);
  return AimRotation;
}

void AFiringControllerBase::execAdjustAimNew(FFrame& Stack, RESULT_DECL) {
  P_GET_INT(Ignored);
  P_GET_STRUCT(FVector, FireStart);
  P_GET_STRUCT(FRotator, AimRotation);
  // Read as a reference, so the value AdjustAimNew leaves in it lands in the calling script's
  // variable.
  P_GET_INT_REF(MissData);
  P_FINISH;
  (void)Ignored;
  *(FRotator*)Result = AdjustAimNew(FireStart, AimRotation, *MissData);
}
IMPLEMENT_FUNCTION(AFiringControllerBase, -1, execAdjustAimNew)

FNativeEntry GzulAIAFiringControllerBaseNatives[] = {
    MAP_NATIVE(AFiringControllerBase, execAdjustAimNew)
    {nullptr, nullptr},
};
IMPLEMENT_NATIVE_LOOKUP(zulAI, AFiringControllerBase)

SCRIPT_NATIVE_FUNCTION_NO_PARMS(AFiringControllerMG, StopWaiting, -1, 0)
SCRIPT_NATIVE_FUNCTION_NO_PARMS(AFiringControllerHalftrackMG, StopWaiting, -1, 0)

void AFiringControllerMG::execStopWaiting(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  // The two machine-gun classes are siblings, so each needs its own native; both hand over to the
  // same shared helper.
  ControllerLatent::StopWaiting(this);
}
IMPLEMENT_FUNCTION(AFiringControllerMG, -1, execStopWaiting)

void AFiringControllerHalftrackMG::execStopWaiting(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  ControllerLatent::StopWaiting(this);
}
IMPLEMENT_FUNCTION(AFiringControllerHalftrackMG, -1, execStopWaiting)

FNativeEntry GzulAIAFiringControllerHalftrackMGNatives[] = {
    MAP_NATIVE(AFiringControllerHalftrackMG, execStopWaiting)
    {nullptr, nullptr},
};
IMPLEMENT_NATIVE_LOOKUP(zulAI, AFiringControllerHalftrackMG)
FNativeEntry GzulAIAFiringControllerMGNatives[] = {
    MAP_NATIVE(AFiringControllerMG, execStopWaiting)
    {nullptr, nullptr},
};
IMPLEMENT_NATIVE_LOOKUP(zulAI, AFiringControllerMG)
