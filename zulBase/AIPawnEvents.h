// The script events the soldier AI raises on game pawns and unit controllers
// (their script halves answer; a class without the event gives the zeroed
// answer). Main thread only.
#pragma once

#include "Core/Foundation/MathTypes.h"

class APawn;
class AWeapon;
class AzulPawn;
class AUnitController;
class UActorLite;

struct AzulPawn_eventIsCoveredFrom_Parms {
  FVector ThreatLocation;
  UActorLite* CoverPoint;
  DWORD ReturnValue;  // a script bool
};
struct AzulPawn_eventIsFiringFromCover_Parms {
  DWORD ReturnValue;  // a script bool
};
struct AzulPawn_eventCanBeAttackedBy_Parms {
  AWeapon* Weapon;
  DWORD ReturnValue;  // a script bool
};
struct AzulPawn_eventSameTeamAs_Parms {
  APawn* Other;
  DWORD ReturnValue;  // a script bool
};
struct AzulPawn_eventStopSpeech_Parms {
  INT Handle;
};
struct AzulPawn_eventIShotAtYou_Parms {
  AzulPawn* Shooter;
  DWORD bWarningShot;  // a script bool
};
struct AzulPawn_eventApproaching_Parms {
  APawn* Vehicle;
  FVector Direction;
};
struct AUnitController_eventMemberSurprisedByAttacker_Parms {
  AzulPawn* Attacker;
  AzulPawn* Member;
};

namespace AzulPawnEvents {
// Whether Pawn is covered from ThreatLocation; CoverPoint the point that
// covers it (left null when the script names none).
UBOOL IsCoveredFrom(AzulPawn* Pawn, const FVector& ThreatLocation, UActorLite*& CoverPoint);
UBOOL IsFiringFromCover(AzulPawn* Pawn);
// Whether Weapon can hurt Pawn (false, as every unanswered event).
UBOOL CanBeAttackedBy(AzulPawn* Pawn, AWeapon* Weapon);
// Whether Pawn's script counts Other on its team (false for a null pawn).
UBOOL SameTeamAs(AzulPawn* Pawn, APawn* Other);
// Tells Pawn's script to stop the line it plays under Handle.
void StopSpeech(AzulPawn* Pawn, INT Handle);
// Tells a unit's controller that Attacker surprised its Member.
void MemberSurprisedByAttacker(AUnitController* Controller, AzulPawn* Attacker, AzulPawn* Member);
// Tells Pawn that Shooter fired at it (bWarningShot: a shot meant to miss
// as a warning). Nothing for a null pawn.
void IShotAtYou(AzulPawn* Pawn, AzulPawn* Shooter, UBOOL bWarningShot);
// Warns Pawn that Vehicle is about to drive over it, travelling along
// Direction (a unit vector). Nothing for a null pawn.
void Approaching(AzulPawn* Pawn, APawn* Vehicle, const FVector& Direction);
}  // namespace AzulPawnEvents
