// Thunks and script signatures of the events the soldier AI raises on game
// pawns and unit controllers.
#include "zulBase/AIPawnEvents.h"

#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/EngineNames.h"
#include "Engine/Actors/Inventory.h"
#include "zulBase/AIUnits.h"
#include "zulBase/zulBaseNames.h"
#include "zulBase/zulPawn.h"

// Turns C++ calls into script events on a pawn or a unit controller. The macro blocks describe
// each event's parameter struct to the script system, and the functions further down fill such a
// struct, hand its address to RaiseScriptEvent and read any answer back out of it. Functions that
// use a ZULBASE_ name call zulBase_RegisterNames before reading it. Answers start at zero, so an
// event that no script handles reads as false.
BEGIN_SCRIPT_EVENT(AzulPawn, IsCoveredFrom, 0)
  SCRIPT_PARM(ThreatLocation, 0)
  SCRIPT_OUT_PARM(CoverPoint, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_EVENT(AzulPawn, IsCoveredFrom)
BEGIN_SCRIPT_EVENT(AzulPawn, IsFiringFromCover, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_EVENT(AzulPawn, IsFiringFromCover)
BEGIN_SCRIPT_EVENT(AzulPawn, CanBeAttackedBy, 0)
  SCRIPT_PARM(Weapon, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_EVENT(AzulPawn, CanBeAttackedBy)
BEGIN_SCRIPT_EVENT(AzulPawn, SameTeamAs, 0)
  SCRIPT_PARM(Other, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_EVENT(AzulPawn, SameTeamAs)
BEGIN_SCRIPT_EVENT(AzulPawn, StopSpeech, 0)
  SCRIPT_PARM(Handle, 0)
END_SCRIPT_EVENT(AzulPawn, StopSpeech)
BEGIN_SCRIPT_EVENT(AzulPawn, IShotAtYou, 0)
  SCRIPT_PARM(Shooter, 0)
  SCRIPT_BOOL_PARM(bWarningShot, 0)
END_SCRIPT_EVENT(AzulPawn, IShotAtYou)
BEGIN_SCRIPT_EVENT(AzulPawn, Approaching, 0)
  SCRIPT_PARM(Vehicle, 0)
  SCRIPT_PARM(Direction, 0)
END_SCRIPT_EVENT(AzulPawn, Approaching)
BEGIN_SCRIPT_EVENT(AUnitController, MemberSurprisedByAttacker, 0)
  SCRIPT_PARM(Attacker, 0)
  SCRIPT_PARM(Member, 0)
END_SCRIPT_EVENT(AUnitController, MemberSurprisedByAttacker)

namespace AzulPawnEvents {

UBOOL IsCoveredFrom(AzulPawn* Pawn, const FVector& ThreatLocation, UActorLite*& CoverPoint) {
  zulBase_RegisterNames();
  AzulPawn_eventIsCoveredFrom_Parms Parms{ThreatLocation, nullptr, 0};
  RaiseScriptEvent(Pawn, ZULBASE_IsCoveredFrom, &Parms);
  // Copied back whatever the answer is, so the caller's old CoverPoint is overwritten even when
  // the result is false.
  CoverPoint = Parms.CoverPoint;
  return Parms.ReturnValue != 0;
}

UBOOL IsFiringFromCover(AzulPawn* Pawn) {
  zulBase_RegisterNames();
  AzulPawn_eventIsFiringFromCover_Parms Parms{0};
  RaiseScriptEvent(Pawn, ZULBASE_IsFiringFromCover, &Parms);
  return Parms.ReturnValue != 0;
}

UBOOL CanBeAttackedBy(AzulPawn* Pawn, AWeapon* Weapon) {
  zulBase_RegisterNames();
  AzulPawn_eventCanBeAttackedBy_Parms Parms{Weapon, 0};
  RaiseScriptEvent(Pawn, ZULBASE_CanBeAttackedBy, &Parms);
  return Parms.ReturnValue != 0;
}

UBOOL SameTeamAs(AzulPawn* Pawn, APawn* Other) {
  if (!Pawn)
    return 0;
  // This event's name comes from the engine's set, so zulBase_RegisterNames is not needed before
  // it is read.
  AzulPawn_eventSameTeamAs_Parms Parms{Other, 0};
  RaiseScriptEvent(Pawn, ENGINE_SameTeamAs, &Parms);
  return Parms.ReturnValue != 0;
}

void StopSpeech(AzulPawn* Pawn, INT Handle) {
  if (!Pawn)
    return;
  zulBase_RegisterNames();
  AzulPawn_eventStopSpeech_Parms Parms{Handle};
  RaiseScriptEvent(Pawn, ZULBASE_StopSpeech, &Parms);
}

void MemberSurprisedByAttacker(AUnitController* Controller, AzulPawn* Attacker, AzulPawn* Member) {
  zulBase_RegisterNames();
  // The initialisers follow the field order of the struct. Both fields have the same pointer type,
  // so swapping attacker and member would still compile.
  AUnitController_eventMemberSurprisedByAttacker_Parms Parms{Attacker, Member};
  RaiseScriptEvent(Controller, ZULBASE_MemberSurprisedByAttacker, &Parms);
}

void IShotAtYou(AzulPawn* Pawn, AzulPawn* Shooter, UBOOL bWarningShot) {
  if (!Pawn)
    return;
  zulBase_RegisterNames();
  // Any nonzero bWarningShot becomes SCRIPT_TRUE, so 1 and 2 reach the script as the same value.
  AzulPawn_eventIShotAtYou_Parms Parms{Shooter, bWarningShot ? SCRIPT_TRUE : 0u};
  RaiseScriptEvent(Pawn, ZULBASE_IShotAtYou, &Parms);
}

void Approaching(AzulPawn* Pawn, APawn* Vehicle, const FVector& Direction) {
  if (!Pawn)
    return;
  zulBase_RegisterNames();
  AzulPawn_eventApproaching_Parms Parms{Vehicle, Direction};
  RaiseScriptEvent(Pawn, ZULBASE_Approaching, &Parms);
}

}  // namespace AzulPawnEvents
