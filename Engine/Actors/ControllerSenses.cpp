// What a controller perceives and how well it aims: the level's controller
// list, line of sight, seeing pawns and places, target picking, noises and
// hearing, weapon error and fatigue.
#include "Core/Foundation/MathUtils.h"
#include "Core/Foundation/Random.h"
#include "Core/Object/Class.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Property.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineNames.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Inventory.h"
#include "Engine/Actors/LinkChain.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionHash.h"
#include "Engine/Movement/Model.h"
#include "Engine/Movement/RouteSearch.h"

namespace {

// Trace flags: sight stops at world geometry, movers and flagged actors;
// targeting the same without flagged actors; hearing the BSP only.
constexpr DWORD SightTraceFlags = TB_Movers | TB_WorldBsp | TB_WorldActors | TB_AnyHit | TB_VisBlocking;  // 0x80286
constexpr DWORD TargetTraceFlags = TB_Movers | TB_WorldBsp | TB_WorldActors | TB_AnyHit;                  // 0x286
constexpr DWORD HearingTraceFlags = TB_WorldBsp;                                                         // 4

// Line of sight: how far anything is seen (squared), how far a non-enemy
// other than a pawn seen by a player, and the least apparent size (radius²
// over distance²) that still earns the side-point traces.
constexpr FLOAT SightMaxDistSq = 64000000.f;       // 8000 units
constexpr FLOAT SightNonPawnMaxDistSq = 4000000.f;  // 2000 units
// Both limits compare squares. A target of radius 40 has 1600 over the squared distance, so as an
// enemy it earns side traces up to 4000 units, and as anything else up to about 3266.
constexpr FLOAT EnemyMinApparentSize = 0.0001f;
constexpr FLOAT OtherMinApparentSize = 0.00015f;
// Share of the collision height added to the target's centre for the second trace, which puts that
// point near its top.
constexpr FLOAT RaisedTargetHeight = 0.8f;

// Pawns this close are seen without a trace.
constexpr FLOAT SeenWithoutTraceDist = 1000.f;

// Facing: yaw differences inside this many units either side of the focus.
constexpr INT FacingTolerance = 2000;

// Any-target picking ignores actors farther than 2000 units (squared).
constexpr FLOAT PickAnyMaxDistSq = 4000000.f;

// Noises: a repeat within 0.2 s, 50 units and at least 90 % of a remembered
// noise's loudness is dropped; a slot older than 0.18 s is free.
constexpr FLOAT NoiseRepeatTime = 0.2f;
constexpr FLOAT NoiseRepeatDistSq = 2500.f;
constexpr FLOAT NoiseRepeatLoudness = 0.9f;
// Shorter than the repeat time, so the two windows overlap: a slot 0.19 seconds old may be
// overwritten although its noise would still have suppressed a repeat.
constexpr FLOAT NoiseSlotFreeTime = 0.18f;
// Sound around corners carries an eighth of its loudness.
constexpr FLOAT CornerLoudnessDivisor = 8.f;

// A line is clear for sight when it hits nothing or first hits Other.
UBOOL SightClear(AController* Viewer, const FVector& End, const FVector& Start, DWORD TraceFlags,
                 UActorLite* Other) {
  // SingleLineCheck returns nonzero for a clear line. Otherwise Hit names what was struck, and
  // striking Other itself counts as seeing it.
  FCheckResult Hit(1.f);
  return Viewer->XLevel->SingleLineCheck(Hit, Viewer, End, Start, TraceFlags) || (UActorLite*)Hit.Actor == Other;
}

UBOOL IsPawnNode(UActorLite* Node) {
  // A lite node casts to null here and so never passes as a pawn.
  AActor* Actor = Cast<AActor>(Node);
  return Actor && Actor->IsAPawn();
}

// One table of a weapon's accuracy record.
struct FAccuracyTable {
  INT MinError = 0;
  INT MaxErrorCrouchedStill = 0;
  INT MaxErrorStill = 0;
  INT MaxErrorMoving = 0;
  FLOAT ErrorScale = 0.f;
};

// The game weapon's record is a struct property "Accuracy" holding the
// tables "SinglePlay" and "NetworkPlay"; read by name, since the game
// declares it. Missing fields read as 0.
UBOOL ReadAccuracyTable(AWeapon* Weapon, UBOOL bNetwork, FAccuracyTable& Table) {
  UStructProperty* Record = FindField<UStructProperty>(Weapon->GetClass(), "Accuracy");
  // A weapon whose class has no such record makes this return 0, and CalculateNPCWeaponError then
  // reports no error at all.
  if (!Record || !Record->Struct)
    return 0;
  UStructProperty* Part = FindField<UStructProperty>(Record->Struct, bNetwork ? "NetworkPlay" : "SinglePlay");
  if (!Part || !Part->Struct)
    return 0;
  // The tables lie inside the weapon object: the record's offset leads into the weapon, the part's
  // offset into the record, and each field's offset is added to that.
  BYTE* Data = (BYTE*)Weapon + Record->Offset + Part->Offset;
  auto ReadInt = [&](const TCHAR* Name, INT& Out) {
    // The lookup asks for the property type as well as the name, so a field declared with another
    // type is not found and keeps its 0.
    if (UIntProperty* Field = FindField<UIntProperty>(Part->Struct, Name))
      Out = *(INT*)(Data + Field->Offset);
  };
  ReadInt("MinError", Table.MinError);
  ReadInt("MaxErrorCrouchedStill", Table.MaxErrorCrouchedStill);
  ReadInt("MaxErrorStill", Table.MaxErrorStill);
  ReadInt("MaxErrorMoving", Table.MaxErrorMoving);
  if (UFloatProperty* Field = FindField<UFloatProperty>(Part->Struct, "ErrorScale"))
    Table.ErrorScale = *(FLOAT*)(Data + Field->Offset);
  return 1;
}

}  // namespace

UBOOL SameTeam(AActor* A, AActor* B) {
  // Both arguments must be non-null. The two classes must share the very same Team property,
  // inherited from one declaration, before the values are compared; two separate properties that
  // merely have the same name do not match.
  UProperty* TeamA = FindField<UProperty>(A->GetClass(), "Team");
  UProperty* TeamB = FindField<UProperty>(B->GetClass(), "Team");
  return TeamA && TeamA == TeamB && TeamA->Identical((BYTE*)A + TeamA->Offset, (BYTE*)B + TeamB->Offset);
}

UBOOL HasTeam(AActor* Info) {
  UProperty* Team = Info ? FindField<UProperty>(Info->GetClass(), "Team") : nullptr;
  if (!Team)
    return 0;
  const BYTE* Value = (const BYTE*)Info + Team->Offset;
  // Checks raw bytes, so it works whatever type the game gave Team: any nonzero byte means that a
  // team is set.
  for (INT i = 0; i < Team->ElementSize; i++)
    if (Value[i])
      return 1;
  return 0;
}

// Script declarations.

struct AController_execLineOfSightTo_Parms {
  AActor* Other;
  DWORD ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AController, LineOfSightTo, 514, 0)
  SCRIPT_PARM(Other, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AController, LineOfSightTo, 514)

struct AController_execCanSee_Parms {
  APawn* Other;
  DWORD ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AController, CanSee, 533, 0)
  SCRIPT_PARM(Other, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AController, CanSee, 533)

struct AController_execCanSeeLocation_Parms {
  FVector Spot;
  DWORD ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AController, CanSeeLocation, -1, 0)
  SCRIPT_PARM(Spot, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AController, CanSeeLocation, -1)

struct AController_execPickTarget_Parms {
  // A cosine that goes in as the least aim accepted and comes back as the aim of the target found
  // within it. If nothing qualifies, it returns unchanged.
  FLOAT BestAim;
  FLOAT BestDist;
  FVector FireDir;
  FVector ProjStart;
  FLOAT MaxRange;
  APawn* ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AController, PickTarget, 531, 0)
  SCRIPT_OUT_PARM(BestAim, 0)
  SCRIPT_OUT_PARM(BestDist, 0)
  SCRIPT_PARM(FireDir, 0)
  SCRIPT_PARM(ProjStart, 0)
  SCRIPT_PARM(MaxRange, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AController, PickTarget, 531)

struct AController_execPickAnyTarget_Parms {
  FLOAT BestAim;
  FLOAT BestDist;
  FVector FireDir;
  FVector ProjStart;
  AActor* ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AController, PickAnyTarget, 534, 0)
  SCRIPT_OUT_PARM(BestAim, 0)
  SCRIPT_OUT_PARM(BestDist, 0)
  SCRIPT_PARM(FireDir, 0)
  SCRIPT_PARM(ProjStart, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AController, PickAnyTarget, 534)

struct AController_execIsFacingFocus_Parms {
  DWORD ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AController, IsFacingFocus, -1, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AController, IsFacingFocus, -1)

SCRIPT_NATIVE_FUNCTION_NO_PARMS(AController, AddController, 529, 0)
SCRIPT_NATIVE_FUNCTION_NO_PARMS(AController, RemoveController, 530, 0)

struct AController_execJogFatigue_Parms {
  FLOAT Change;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AController, JogFatigue, -1, 0)
  SCRIPT_PARM(Change, 0)
END_SCRIPT_NATIVE_FUNCTION(AController, JogFatigue, -1)

BEGIN_SCRIPT_EVENT(AController, SeePlayer, 0)
  SCRIPT_PARM(Seen, 0)
END_SCRIPT_EVENT(AController, SeePlayer)
SCRIPT_EVENT_NO_PARMS(AController, EnemyNotVisible, 0)
BEGIN_SCRIPT_EVENT(AController, HearNoise, 0)
  SCRIPT_PARM(Loudness, 0)
  SCRIPT_PARM(NoiseMaker, 0)
END_SCRIPT_EVENT(AController, HearNoise)

void AController::eventSeePlayer(APawn* Seen) {
  AController_eventSeePlayer_Parms Parms{Seen};
  RaiseScriptEvent(this, ENGINE_SeePlayer, &Parms);
}

void AController::eventEnemyNotVisible() { RaiseScriptEvent(this, ENGINE_EnemyNotVisible, nullptr); }

void AController::eventHearNoise(FLOAT Loudness, AActor* NoiseMaker) {
  AController_eventHearNoise_Parms Parms{Loudness, NoiseMaker};
  RaiseScriptEvent(this, ENGINE_HearNoise, &Parms);
}

// The level's controller list.

void AController::execAddController(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  // New controllers go to the front, so walks along the list meet the latest one first.
  if (ALevelInfo* Info = LevelInfo)
    LinkAtHead(Info->FirstController, (AController*)this, &AController::NextController);
}
IMPLEMENT_FUNCTION(AController, 529, execAddController)

void AController::execRemoveController(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  if (ALevelInfo* Info = LevelInfo)
    Unlink(Info->FirstController, (AController*)this, &AController::NextController);
}
IMPLEMENT_FUNCTION(AController, 530, execRemoveController)

// Sight.

INT AController::LineOfSightTo(UActorLite* Other, INT bUseLOSFlag) {
  AActor* ViewTarget = Other && XLevel ? GetViewTarget() : nullptr;
  if (!ViewTarget)
    return 0;
  FVector ViewPoint = ViewTarget->Location;
  // Eye height is added only when looking through the controller's own pawn. Any other view target
  // looks from its bare location.
  if (ViewTarget == Pawn)
    ViewPoint.Z += Pawn->EyeHeight;
  return LineOfSightFrom(Other, ViewTarget, ViewPoint, bUseLOSFlag);
}

INT AController::LineOfSightFrom(UActorLite* Other, AActor* ViewTarget, const FVector& ViewPoint, INT bUseLOSFlag,
                                 INT CornersTraced) {
  if (!Other || !ViewTarget || !XLevel)
    return 0;
  const FVector Target = NodeLocation(Other);
  const FLOAT Radius = NodeCollisionRadius(Other);
  FLOAT DistSq;

  // The enemy has its own branch because seeing it also updates the controller's memory of it. Its
  // centre is tried first, then its eye.
  if (Enemy && Other == Enemy) {
    FCheckResult Hit(1.f);
    UBOOL bClear = XLevel->SingleLineCheck(Hit, this, Target, ViewPoint, SightTraceFlags);
    // The second trace reuses Hit, so the test after it sees the result of whichever trace ran
    // last.
    if (!bClear && Hit.Actor != Enemy)
      bClear = XLevel->SingleLineCheck(Hit, this, Enemy->Location + FVector(0.f, 0.f, Enemy->EyeHeight), ViewPoint,
                                       SightTraceFlags);
    if (bClear || Hit.Actor == Enemy) {
      // The memory is refreshed only for a clear centre or eye. An enemy seen by a corner trace
      // further down returns 1 but leaves these fields as they were.
      EnemySeenTime = LevelInfo ? LevelInfo->ElapsedTime : 0.f;
      EnemySeenFrom = ViewTarget->Location;
      EnemySeenSpot = Enemy->Location;
      ControllerFlags |= bEnemyInSight;
      return 1;
    }
    DistSq = (Target - ViewTarget->Location).SizeSquared();
    if (Radius * Radius / DistSq < EnemyMinApparentSize)
      return 0;
  } else {
    // The distance limits come after this trace, so they only save the further ones: a target with
    // a clear line to its centre counts as seen at any distance.
    if (SightClear(this, Target, ViewPoint, SightTraceFlags, Other))
      return 1;
    DistSq = (Target - ViewTarget->Location).SizeSquared();
    if (DistSq > SightMaxDistSq)
      return 0;
    // A pawn looked at by a player's controller is exempt from the shorter limit, while a player
    // looking at a pickup 2500 units away stops here.
    if (!((ControllerFlags & bIsPlayer) && IsPawnNode(Other)) && DistSq > SightNonPawnMaxDistSq)
      return 0;
    // Without bUseLOSFlag both the raised point and the corners are tried. With it, the work is
    // split by bAltLineOfSight: when that is clear only the raised point is traced, when it is set
    // only the corners are.
    const UBOOL bAltFlag = (ControllerFlags & bAltLineOfSight) != 0;
    if (!(bUseLOSFlag && bAltFlag) &&
        SightClear(this, Target + FVector(0.f, 0.f, RaisedTargetHeight * NodeCollisionHeight(Other)), ViewPoint,
                   SightTraceFlags, Other))
      return 1;
    if (bUseLOSFlag && !bAltFlag)
      return 0;
    if (Radius * Radius / DistSq < OtherMinApparentSize)
      return 0;
  }

  // The four corners of the target's square; the one farthest from the
  // world origin and the one nearest are not traced.
  const FVector Side[4] = {
      Target - FVector(Radius, -Radius, 0.f),
      Target + FVector(Radius, Radius, 0.f),
      Target - FVector(Radius, Radius, 0.f),
      Target + FVector(Radius, -Radius, 0.f),
  };
  // For a target at (1000, 1000) with radius 50, corner 1 at (1050, 1050) is the farthest and
  // corner 2 at (950, 950) the nearest, which leaves 0 and 3 to trace. The comparisons are strict,
  // so on equal lengths the earlier corner keeps its place.
  INT Farthest = 0, Nearest = 0;
  FLOAT MaxSq = Side[0].SizeSquared(), MinSq = MaxSq;
  for (INT i = 1; i < 4; i++) {
    const FLOAT LengthSq = Side[i].SizeSquared();
    if (LengthSq > MaxSq) {
      MaxSq = LengthSq;
      Farthest = i;
    } else if (LengthSq < MinSq) {
      MinSq = LengthSq;
      Nearest = i;
    }
  }
  // CornersTraced limits the index, not the number of traces: with 2, only corners 0 and 1 are
  // considered, and either may still be skipped as farthest or nearest.
  for (INT i = 0; i < CornersTraced && i < 4; i++)
    if (i != Farthest && i != Nearest && SightClear(this, Side[i], ViewPoint, SightTraceFlags, Other))
      return 1;
  return 0;
}

void AController::execLineOfSightTo(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(AActor, Other);
  P_FINISH;
  *(DWORD*)Result = LineOfSightTo(Other, 0) ? SCRIPT_TRUE : 0;
}
IMPLEMENT_FUNCTION(AController, 514, execLineOfSightTo)

UBOOL AController::SeePawn(APawn* Other, UBOOL bMaySkipChecks) {
  if (!Other || !Pawn)
    return 0;
  const FLOAT Dist = (Other->Location - Pawn->Location).Size();
  // Tested before SightRange, so it wins over it: with a SightRange of 800 a pawn 900 units away
  // is still seen, even through a wall.
  if (Dist <= SeenWithoutTraceDist)
    return 1;
  if (Dist > Pawn->SightRange)
    return 0;
  return LineOfSightTo(Other, 0) != 0;
}

void AController::execCanSee(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(APawn, Other);
  P_FINISH;
  *(DWORD*)Result = SeePawn(Other, 0) ? SCRIPT_TRUE : 0;
}
IMPLEMENT_FUNCTION(AController, 533, execCanSee)

// The view cone is flattened: vertical offsets count double.
UBOOL AController::CanSeeLocation(FVector Spot) {
  if (!Pawn || !XLevel)
    return 0;
  FVector Dir = Spot - Pawn->Location;
  if (Dir.SizeSquared() > Square(Pawn->SightRange))
    return 0;
  // Normalising twice is what makes the doubling an angle change. A spot 45 degrees up goes from
  // (0.71, 0.71) to about (0.45, 0.89), so for a level view the cosine drops from 0.71 to 0.45.
  Dir = Dir.SafeNormal();
  Dir.Z *= 2.f;
  Dir = Dir.SafeNormal();
  // Uses the controller's rotation, not the pawn's. The value is kept even when the spot lies
  // outside the cone, but not when it is out of range.
  LastViewDot = Dir | Rotation.Vector();
  if (LastViewDot < Pawn->SightConeCosine)
    return 0;
  FCheckResult Hit(1.f);
  // The line must be entirely clear. There is no target actor here that would be allowed to stop
  // it.
  return XLevel->SingleLineCheck(Hit, this, Spot, Pawn->Location + FVector(0.f, 0.f, Pawn->LiveEyeHeight),
                                 SightTraceFlags);
}

void AController::execCanSeeLocation(FFrame& Stack, RESULT_DECL) {
  P_GET_STRUCT(FVector, Spot);
  P_FINISH;
  *(DWORD*)Result = CanSeeLocation(Spot) ? SCRIPT_TRUE : 0;
}
IMPLEMENT_FUNCTION(AController, -1, execCanSeeLocation)

// Without a pawn nothing is faced.
void AController::execIsFacingFocus(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  UBOOL bFacing = 0;
  if (Pawn) {
    // The mask brings the pawn's yaw into 0 to 65535. The second test below catches angles on
    // either side of the wrap: desired 100 and actual 65000 differ by 64900, which is above 63535,
    // so the pawn is facing its focus.
    const INT Diff = Abs(Pawn->DesiredRotation.Yaw - (Pawn->Rotation.Yaw & 0xFFFF));
    bFacing = Diff < FacingTolerance || Diff > 65535 - FacingTolerance;
  }
  *(DWORD*)Result = bFacing ? SCRIPT_TRUE : 0;
}
IMPLEMENT_FUNCTION(AController, -1, execIsFacingFocus)

void AController::CheckEnemyVisible() {
  // When the enemy is in view, this call also refreshes the sighting memory through
  // LineOfSightFrom.
  if (Enemy && !LineOfSightTo(Enemy, 0))
    eventEnemyNotVisible();
}

void AController::ShowSelf() {
  ALevelInfo* Info = LevelInfo;
  if (!Pawn || !Info)
    return;
  FChainGuard Guard;
  // The cheap flag, timer and probe tests come first, and SeePawn with its possible traces comes
  // last. Every controller that passes gets its own event.
  for (AController* C = Info->FirstController; C && Guard.Step(C); C = C->NextController)
    if (C != this && !(C->ControllerFlags & bIgnoresSight) && C->SightCheckTimer < 0.f &&
        C->IsProbing(NAME_SeePlayer) && C->CanSeePawn(Pawn) && C->SeePawn(Pawn, 1))
      C->eventSeePlayer(Pawn);
}

// Targets.

void AController::execPickTarget(FFrame& Stack, RESULT_DECL) {
  P_GET_FLOAT_REF(BestAim);
  P_GET_FLOAT_REF(BestDist);
  P_GET_STRUCT(FVector, FireDir);
  P_GET_STRUCT(FVector, ProjStart);
  P_GET_FLOAT(MaxRange);
  P_FINISH;
  APawn* Best = nullptr;
  ALevelInfo* Info = XLevel ? XLevel->GetLevelInfo() : nullptr;
  if (!Pawn || !Info) {
    *(APawn**)Result = nullptr;
    return;
  }
  // Triples the allowed deviation from a perfect aim of 1 for the fallback below: a BestAim of 0.9
  // gives a floor of 0.7.
  const FLOAT Floor = 3.f * *BestAim - 2.f;
  const FLOAT MaxRangeSq = MaxRange * MaxRange;
  FVector FlatFireDir = FireDir;
  // The level direction lets the fallback accept targets that are off mainly in height.
  FlatFireDir.Z = 0.f;
  FlatFireDir = FlatFireDir.SafeNormal();
  const UBOOL bTeamPlay = Info->GameInfo && (Info->GameInfo->GameInfoFlags & AGameInfo::bTeamPlay);
  // A player whose field of view differs from the default is not held to MaxRange.
  const UBOOL bZoomed =
      IsAPlayerController() && FieldOfView != ((APlayerController*)this)->DefaultFieldOfView;
  const FVector Eye = Pawn->Location + FVector(0.f, 0.f, Pawn->LiveEyeHeight);
  // Clear to the target's centre, or failing that to its eye.
  auto Targetable = [&](APawn* Target) -> UBOOL {
    FCheckResult Hit(1.f);
    if (XLevel->SingleLineCheck(Hit, this, Target->Location, Eye, TargetTraceFlags))
      return 1;
    return XLevel->SingleLineCheck(Hit, this, Target->Location + FVector(0.f, 0.f, Target->LiveEyeHeight), Eye,
                                   TargetTraceFlags);
  };
  FChainGuard Guard;
  for (AController* P = Info->FirstController; P && Guard.Step(P); P = P->NextController) {
    APawn* Target = P->Pawn;
    if (P == this || !Target || Target->HitPoints <= 0 || !(Target->ActorFlags3 & bTraceBlocking))
      continue;
    // Team mates are skipped only in team play, and only when both controllers have a PlayerInfo
    // to compare.
    if (bTeamPlay && PlayerInfo && P->PlayerInfo && SameTeam(PlayerInfo, P->PlayerInfo))
      continue;
    const FVector Dir = Target->Location - ProjStart;
    // With a unit FireDir this is distance times cosine. Zero or less means the target is beside
    // or behind the shooter, and skipping it also rules out a zero distance in the division below.
    const FLOAT Aim = FireDir | Dir;
    const FLOAT FlatAim = FlatFireDir | Dir;
    if (Aim <= 0.f)
      continue;
    const FLOAT DistSq = Dir.SizeSquared();
    if (DistSq >= MaxRangeSq && !bZoomed)
      continue;
    const FLOAT Dist = appSqrt(DistSq);
    const FLOAT NewAim = Aim / Dist;
    // Each accepted target raises BestAim, so a later one must be strictly better aligned. The
    // traces run last because they cost the most.
    if (NewAim > *BestAim) {
      if (Targetable(Target)) {
        Best = Target;
        *BestAim = NewAim;
        *BestDist = Dist;
      }
    } else if (!Best && FlatAim / Dist > *BestAim && NewAim > Floor && Targetable(Target)) {
      // Fallback for a target above or below the aim. With BestAim 0.9, a level aim of 0.95 and a
      // true aim of 0.8 pass. BestAim is not raised, so a later target inside the real cone still
      // replaces this one.
      Best = Target;
      *BestDist = Dist;
    }
  }
  *(APawn**)Result = Best;
}
IMPLEMENT_FUNCTION(AController, 531, execPickTarget)

void AController::execPickAnyTarget(FFrame& Stack, RESULT_DECL) {
  P_GET_FLOAT_REF(BestAim);
  P_GET_FLOAT_REF(BestDist);
  P_GET_STRUCT(FVector, FireDir);
  P_GET_STRUCT(FVector, ProjStart);
  P_FINISH;
  AActor* Best = nullptr;
  if (XLevel)
    for (INT i = 0; i < XLevel->Actors.Num(); i++) {
      AActor* Actor = XLevel->Actors(i);
      // Entries of the actor list can be null. Pawns are left to PickTarget.
      if (!Actor || !(Actor->ActorFlags3 & bTraceBlocking) || Actor->IsAPawn())
        continue;
      const FVector Dir = Actor->Location - ProjStart;
      const FLOAT Aim = FireDir | Dir;
      const FLOAT DistSq = Dir.SizeSquared();
      if (Aim <= 0.f || DistSq >= PickAnyMaxDistSq)
        continue;
      const FLOAT Dist = appSqrt(DistSq);
      const FLOAT NewAim = Aim / Dist;
      // The sight test comes after the aim test because it may run several traces. It looks from
      // the controller's view target, not from ProjStart.
      if (NewAim > *BestAim && LineOfSightTo(Actor, 0)) {
        Best = Actor;
        *BestAim = NewAim;
        *BestDist = Dist;
      }
    }
  *(AActor**)Result = Best;
}
IMPLEMENT_FUNCTION(AController, 534, execPickAnyTarget)

// Noises and hearing.

void AActor::CheckNoiseHearing(FLOAT Loudness) {
  APawn* Maker = ResponsiblePawn;
  ALevelInfo* Info = LevelInfo;
  // Noise is credited to the responsible pawn, whose two slots remember it. Without a controller
  // on that pawn nobody is told.
  if (!Maker || !Maker->Controller || !Info)
    return;
  const FLOAT Now = XLevel ? (FLOAT)XLevel->ElapsedTime : Info->ElapsedTime;
  auto Near = [&](const FVector& Spot) { return (Spot - Location).SizeSquared() < NoiseRepeatDistSq; };
  auto Repeats = [&](const FVector& Spot, FLOAT Time, FLOAT Loud) {
    // With a remembered loudness of 100, a new noise of 110 is a repeat (0.9 * 110 = 99) and one
    // of 120 is not (108).
    return Time > Now - NoiseRepeatTime && Near(Spot) && Loud >= NoiseRepeatLoudness * Loudness;
  };
  // A dropped noise does not refresh the slot's time, so a steady sound is let through again once
  // the repeat time has passed.
  if (Repeats(Maker->NoiseSpotA, Maker->NoiseTimeA, Maker->NoiseLoudnessA) ||
      Repeats(Maker->NoiseSpotB, Maker->NoiseTimeB, Maker->NoiseLoudnessB))
    return;

  auto Remember = [&](FVector& Spot, FLOAT& Time, FLOAT& Loud) {
    Spot = Location;
    Time = Now;
    Loud = Loudness;
  };
  // A slot that has aged out is used first, A before B. If both are recent, A is replaced by a
  // noise near it that is at least as loud, otherwise B by one at least as loud as its own. A
  // noise that fits neither is not remembered but is still sent to the listeners.
  if (Maker->NoiseTimeA < Now - NoiseSlotFreeTime)
    Remember(Maker->NoiseSpotA, Maker->NoiseTimeA, Maker->NoiseLoudnessA);
  else if (Maker->NoiseTimeB < Now - NoiseSlotFreeTime)
    Remember(Maker->NoiseSpotB, Maker->NoiseTimeB, Maker->NoiseLoudnessB);
  else if (Near(Maker->NoiseSpotA) && Maker->NoiseLoudnessA <= Loudness)
    Remember(Maker->NoiseSpotA, Maker->NoiseTimeA, Maker->NoiseLoudnessA);
  else if (Maker->NoiseLoudnessB <= Loudness)
    Remember(Maker->NoiseSpotB, Maker->NoiseTimeB, Maker->NoiseLoudnessB);

  // Noises of ordinary AI are heard only by controllers of the same tag.
  const UBOOL bAnyTag = Maker->IsPlayer() || (Maker->Controller->Enemy && Maker->Controller->Enemy->IsPlayer());
  FChainGuard Guard;
  // The tag compared is that of the actor making the noise, not of the pawn responsible for it.
  // CanHear may trace, so it is asked last.
  for (AController* C = Info->FirstController; C && Guard.Step(C); C = C->NextController)
    if (C->Pawn != Maker && C->IsProbing(NAME_HearNoise) && (bAnyTag || C->Tag == Tag) &&
        C->CanHear(Location, Loudness, this))
      C->eventHearNoise(Loudness, this);
}

// A noise whose perceived loudness is zero is never heard, not even at the
// ear itself.
UBOOL AController::CanHear(FVector NoiseLoc, FLOAT Loudness, AActor* NoiseMaker) {
  if ((ControllerFlags & bDeaf) || !NoiseMaker || !NoiseMaker->ResponsiblePawn ||
      !NoiseMaker->ResponsiblePawn->Controller || !Pawn || !XLevel)
    return 0;
  const FLOAT DistSq = (Pawn->Location - NoiseLoc).SizeSquared();
  // Loudness is compared with squared distances, hence the squared scale: a loudness of 1000000
  // carries 1000 units at HearingScale 1 and 2000 at scale 2. An AlertnessBias of -1 or lower
  // makes the pawn hear nothing.
  FLOAT Perceived = Loudness * Square(Pawn->HearingScale) * Max(0.f, 1.f + Pawn->AlertnessBias);
  if (Perceived <= 0.f || Perceived < DistSq)
    return 0;
  const DWORD Hears = Pawn->PawnFlags2;
  // Either flag is enough in the same zone, and no trace is made.
  if ((Hears & (APawn::bHearsSameZone | APawn::bHearsNearZone)) && Pawn->Region.Zone == NoiseMaker->Region.Zone)
    return 1;
  // The trace, wall and corner checks that follow all depend on this flag, so without it the other
  // two hearing flags have no effect.
  if (!(Hears & APawn::bHearsByTrace))
    return 0;

  const FVector Ear = Pawn->Location + FVector(0.f, 0.f, Pawn->EyeHeight);
  FCheckResult Hit(1.f);
  if (XLevel->SingleLineCheck(Hit, this, NoiseLoc, Ear, HearingTraceFlags))
    return 1;
  // The factor 4 on a squared distance means that sound through a wall carries at most half as far
  // as it does in the open.
  if ((Hears & APawn::bHearsThroughWalls) && Perceived > 4.f * DistSq) {
    // The wall's thickness along the line, from both sides.
    FCheckResult Back(1.f);
    const FVector BackHit =
        XLevel->SingleLineCheck(Back, this, Ear, NoiseLoc, HearingTraceFlags) ? NoiseLoc : Back.Location;
    // This is a squared length, and the test below squares it again. With Perceived 1000000 at 400
    // units, a 10-unit wall needs 640000 + 10000 and is heard through, while a 30-unit wall needs
    // 640000 + 810000 and is not.
    const FLOAT Thickness = (Hit.Location - BackHit).SizeSquared();
    if (Perceived > 4.f * DistSq + Thickness * Thickness)
      return 1;
  }
  if (!(Hears & APawn::bHearsAroundCorners))
    return 0;

  // Around corners: through the nearest sound-carrying node that the level
  // sees both ends from.
  Perceived /= CornerLoudnessDivisor;
  const FVector MakerLoc = NoiseMaker->Location;
  FSortedPathList Carriers;
  FChainGuard Guard;
  for (UActorLite* Node = LevelInfo ? LevelInfo->FirstNavigationPoint : nullptr; Node && Guard.Step(Node);
       Node = Node->NextNavigationPoint) {
    if (!NodeHasHint(Node, ANavigationPoint::bCarriesSound))
      continue;
    const FVector Spot = NodeLocation(Node);
    // Each leg must be within range by itself. The 1000000 of the example above has shrunk to
    // 125000 here, so both the pawn and the maker must be within about 353 units of the node.
    const FLOAT ToPawn = (Spot - Pawn->Location).SizeSquared();
    const FLOAT ToMaker = (Spot - MakerLoc).SizeSquared();
    if (ToPawn < Perceived && ToMaker < Perceived)
      Carriers.addPath(Node, appSaturatedTrunc(ToPawn + ToMaker));
  }
  // The loop also tests the model, so without one nothing is heard around corners.
  UModel* Model = XLevel->Model;
  for (INT i = 0; i < Carriers.Count && Model; i++) {
    const FVector Spot = NodeLocation(Carriers.Nodes[i]);
    // The carriers come in order of their summed distances, so the search ends at the nearest one
    // with two clear legs.
    if (Model->FastLineCheck(NoiseLoc, Spot) && Model->FastLineCheck(Ear, Spot))
      return 1;
  }
  return 0;
}

// Aim error and fatigue.

// The weapon's error for this pawn now: between the table's minimum and
// maximum by fatigue, the maximum chosen by how the pawn stands or moves.
// Returns a random error below it (0 for no error) and gives it in MaxError.
INT AController::CalculateNPCWeaponError(INT bScaleByWeapon, AWeapon* Weapon, INT& MaxError, BYTE Stance) {
  // Cleared first, so the early return below leaves the caller with no error rather than an old
  // value.
  MaxError = 0;
  ALevelInfo* Info = LevelInfo;
  const UBOOL bNetwork = Info && Info->NetworkMode != NM_Standalone && (Info->LevelFlags & ALevelInfo::bUseNetworkAccuracy);
  FAccuracyTable Table;
  if (!Pawn || !Weapon || !ReadAccuracyTable(Weapon, bNetwork, Table))
    return 0;
  INT MinErr = Table.MinError;
  INT MaxErr;
  // Speeds up to 0.01 count as standing still. Crouching helps only then: a pawn that moves while
  // crouched gets the moving maximum.
  if (Pawn->Velocity.Size() <= 0.01f)
    MaxErr = (Pawn->PawnFlags & APawn::bCrouched) ? Table.MaxErrorCrouchedStill : Table.MaxErrorStill;
  else
    MaxErr = Table.MaxErrorMoving;
  if (bScaleByWeapon) {
    MinErr = appSaturatedTrunc((DOUBLE)MinErr * Table.ErrorScale);
    MaxErr = appSaturatedTrunc((DOUBLE)MaxErr * Table.ErrorScale);
  }
  // The bound on Stance also protects the index into StanceErrorScale. Larger values, and network
  // accuracy, leave the errors unscaled.
  if (!bNetwork && Stance < 4) {
    MinErr = appSaturatedTrunc((DOUBLE)MinErr * StanceErrorScale[Stance]);
    MaxErr = appSaturatedTrunc((DOUBLE)MaxErr * StanceErrorScale[Stance]);
  }
  // Done after all scaling, so that fatigue can never make the error smaller than its minimum.
  MaxErr = Max(MaxErr, MinErr);
  // The span is taken in floating point: the record's scales (from script)
  // may have saturated both ends, and their difference overflows an int.
  const INT Error = appSaturatedTrunc((DOUBLE)MinErr + (DOUBLE)Fatigue * ((DOUBLE)MaxErr - (DOUBLE)MinErr));
  // The caller gets the limit after fatigue, not the table's maximum. With 100 and 500 at Fatigue
  // 0.25 it is 200, and the value returned lies between 0 and 199.
  MaxError = Error;
  // appFrand may give 1.0: the draw stays below a positive error.
  INT Drawn = appSaturatedTrunc((DOUBLE)appFrand() * Error);
  if (Error > 0 && Drawn >= Error)
    Drawn = Error - 1;
  return Drawn;
}

// Turns the aim away from itself by Error units, in a random direction
// around it.
void AController::ApplyAccuracy(FRotator& Aim, INT Error) {
  // Rotators count a full turn as 65536 units, so this draws from the whole circle.
  const INT Roll = appSaturatedTrunc(65535.0 * appFrand());
  // Starts with the forward axis tilted by Error, spins it about that axis by Roll, then carries
  // it into the aim's frame. The order matters: spinning after the last step would turn it about a
  // world axis instead of the aim.
  const FVector Deviated = FRotator(Error, 0, 0)
                               .Vector()
                               .TransformVectorBy(GMath.UnitCoords * FRotator(0, 0, Roll))
                               .TransformVectorBy(GMath.UnitCoords * Aim);
  // A direction vector holds no roll, so any roll the aim had is lost.
  Aim = Deviated.Rotation();
}

void AController::JogFatigue(FLOAT Change) {
  // CalculateNPCWeaponError blends between minimum and maximum with this value and relies on it
  // staying within 0 to 1.
  Fatigue = Clamp(Fatigue + Change, 0.f, 1.f);
  // The weapon is handed the clamped total, not the change.
  if (Pawn && Pawn->Weapon)
    Pawn->Weapon->SetFatigue(Fatigue);
}

void AController::execJogFatigue(FFrame& Stack, RESULT_DECL) {
  P_GET_FLOAT(Change);
  P_FINISH;
  JogFatigue(Change);
}
IMPLEMENT_FUNCTION(AController, -1, execJogFatigue)
