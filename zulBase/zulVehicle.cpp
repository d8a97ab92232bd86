// The vehicle pawn: its registration and layout, the receive hooks with their
// events, and the AI driving layer (move timer, stuck test, steering toward a
// direction, driving toward a point, turning toward a focus).
#include "zulBase/zulVehicle.h"

#include "Core/Foundation/MathUtils.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Actors/VehicleSteering.h"
#include "Engine/Client/Sound.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionHash.h"
#include "zulBase/zulBaseNames.h"

IMPLEMENT_CLASS(AzulVehicle)

BEGIN_SCRIPT_LAYOUT(AzulVehicle)
  SCRIPT_BOOL(VehicleFlags, bEnterable, ThisClass::bEnterable, 0)
  SCRIPT_BOOL(VehicleFlags, bDriving, ThisClass::bDriving, 0)
  SCRIPT_BOOL(VehicleFlags, bOldDriving, ThisClass::bOldDriving, 0)
  SCRIPT_BOOL(VehicleFlags, bCanBeDisabled, ThisClass::bCanBeDisabled, 0)
  SCRIPT_BOOL(VehicleFlags, bDriverVisible, ThisClass::bDriverVisible, 0)
  SCRIPT_BOOL(VehicleFlags, bHasHorn, ThisClass::bHasHorn, 0)
  SCRIPT_BOOL(VehicleFlags, bShowDamage, ThisClass::bShowDamage, 0)
  SCRIPT_BOOL(VehicleFlags, bPlayerDriveable, ThisClass::bPlayerDriveable, 0)
  SCRIPT_BOOL(VehicleFlags, bAIDriveable, ThisClass::bAIDriveable, 0)
  SCRIPT_BOOL(VehicleFlags, bEjectDriver, ThisClass::bEjectDriver, 0)
  SCRIPT_BOOL(VehicleFlags, bVehicleTurnInPlace, ThisClass::bVehicleTurnInPlace, 0)
  SCRIPT_BOOL(VehicleFlags, bDirectSteering, ThisClass::bDirectSteering, 0)
  SCRIPT_PROPERTY(VehicleSeatCount, 0)
  SCRIPT_BOOL(VehicleFlags2, bAutoGear, ThisClass::bAutoGear, 0)
  SCRIPT_BOOL(VehicleFlags2, bHeadlightsOn, ThisClass::bHeadlightsOn, 0)
  SCRIPT_BOOL(VehicleFlags2, bDriverHidden, ThisClass::bDriverHidden, 0)
  SCRIPT_BOOL(VehicleFlags2, bLockedByScript, ThisClass::bLockedByScript, 0)
  SCRIPT_BOOL(VehicleFlags2, bPassengerSeats, ThisClass::bPassengerSeats, 0)
  SCRIPT_BOOL(VehicleFlags2, bCanCrush, ThisClass::bCanCrush, 0)
  SCRIPT_BOOL(VehicleFlags2, bExplodes, ThisClass::bExplodes, 0)
  SCRIPT_BOOL(VehicleFlags2, bSlowInTurns, ThisClass::bSlowInTurns, 0)
  SCRIPT_BOOL(VehicleFlags2, bStopForObstacles, ThisClass::bStopForObstacles, 0)
  SCRIPT_PROPERTY(StuckCount, 0)
  SCRIPT_PROPERTY(Team, 0)
  SCRIPT_PROPERTY(OldTeam, 0)
  SCRIPT_PROPERTY(VehicleKind, 0)
  SCRIPT_PROPERTY(DisabledHealth, 0)
  SCRIPT_PROPERTY(Steering, 0)
  SCRIPT_PROPERTY(Throttle, 0)
  SCRIPT_PROPERTY(Rise, 0)
  SCRIPT_PROPERTY(DriverViewPitch, 0)
  SCRIPT_PROPERTY(DriverViewYaw, 0)
  SCRIPT_PROPERTY(LastUnstuckTime, 0)
  SCRIPT_PROPERTY(LastStuckTime, 0)
  SCRIPT_PROPERTY(LastMoveTowardTime, 0)
  SCRIPT_PROPERTY(EntryRadius, 0)
  SCRIPT_PROPERTY(ExitPositions, 0)
  SCRIPT_PROPERTY(DestinationOffset, 0)
  SCRIPT_PROPERTY(VehicleName, 0)
  SCRIPT_PROPERTY(Driver, 0)
  SCRIPT_PROPERTY(DriverWeapon, 0)
  SCRIPT_PROPERTY(VehicleHeight, 0)
  SCRIPT_PROPERTY(VehicleRadius, 0)
  SCRIPT_PROPERTY(DriverEnterMessage, 0)
  SCRIPT_PROPERTY(DriverLeaveMessage, 0)
  SCRIPT_PROPERTY(LockedMessage, 0)
  SCRIPT_PROPERTY(DisabledMessage, 0)
  SCRIPT_PROPERTY(CrushedMessage, 0)
  SCRIPT_PROPERTY(DestroyedMessage, 0)
  SCRIPT_PROPERTY(LastThrottle, 0)
  SCRIPT_PROPERTY(LastRouteCheckTime, 0)
  SCRIPT_PROPERTY(WheelsScale, 0)
  SCRIPT_PROPERTY(EngineSounds, 0)
  SCRIPT_PROPERTY(DamageSounds, 0)
END_SCRIPT_LAYOUT(AzulVehicle)

BEGIN_SCRIPT_EVENT(AzulVehicle, KDriverLeave, 0)
  SCRIPT_BOOL_PARM(bForceLeave, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_EVENT(AzulVehicle, KDriverLeave)
BEGIN_SCRIPT_EVENT(AzulVehicle, NeedsFlip, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_EVENT(AzulVehicle, NeedsFlip)
BEGIN_SCRIPT_EVENT(AzulVehicle, SetWheelsScale, 0)
  SCRIPT_PARM(NewScale, 0)
END_SCRIPT_EVENT(AzulVehicle, SetWheelsScale)
SCRIPT_EVENT_NO_PARMS(AzulVehicle, TeamChanged, 0)
SCRIPT_EVENT_NO_PARMS(AzulVehicle, DrivingStatusChanged, 0)

FLOAT AzulVehicle::SavedWheelsScale = 0.f;

// Events.

UBOOL AzulVehicle::eventKDriverLeave(UBOOL bForceLeave) {
  zulBase_RegisterNames();
  AzulVehicle_eventKDriverLeave_Parms Parms{bForceLeave ? SCRIPT_TRUE : 0u, 0u};
  RaiseScriptEvent(this, ZULBASE_KDriverLeave, &Parms);
  return Parms.ReturnValue != 0;
}

UBOOL AzulVehicle::eventNeedsFlip() {
  zulBase_RegisterNames();
  AzulVehicle_eventNeedsFlip_Parms Parms{0u};
  RaiseScriptEvent(this, ZULBASE_NeedsFlip, &Parms);
  return Parms.ReturnValue != 0;
}

void AzulVehicle::eventSetWheelsScale(FLOAT NewScale) {
  zulBase_RegisterNames();
  AzulVehicle_eventSetWheelsScale_Parms Parms{NewScale};
  RaiseScriptEvent(this, ZULBASE_SetWheelsScale, &Parms);
}

void AzulVehicle::eventTeamChanged() {
  zulBase_RegisterNames();
  RaiseScriptEvent(this, ZULBASE_TeamChanged, nullptr);
}

void AzulVehicle::eventDrivingStatusChanged() {
  zulBase_RegisterNames();
  RaiseScriptEvent(this, ZULBASE_DrivingStatusChanged, nullptr);
}

// Network receive.

void AzulVehicle::PreNetReceive() {
  SavedWheelsScale = WheelsScale;
  AzulPawn::PreNetReceive();
}

void AzulVehicle::PostNetReceive() {
  AzulPawn::PostNetReceive();
  if (Team != OldTeam) {
    eventTeamChanged();
    OldTeam = Team;
  }
  if (((VehicleFlags & bDriving) != 0) != ((VehicleFlags & bOldDriving) != 0)) {
    eventDrivingStatusChanged();
    if (VehicleFlags & bDriving)
      VehicleFlags |= bOldDriving;
    else
      VehicleFlags &= ~bOldDriving;
  }
  if (WheelsScale != SavedWheelsScale)
    eventSetWheelsScale(WheelsScale);
}

void AzulVehicle::performPhysics(FLOAT DeltaSeconds) { APawn::performPhysics(DeltaSeconds); }

INT AzulVehicle::calcMoveFlags() {
  // The pawn's capability bits, with 0x100 | 0x1000 in place of the walking
  // pawn's constant 0x100 | 0x400 | 0x800.
  const INT Constant = REACH_Any | REACH_Climb1 | REACH_Climb2;
  return (APawn::calcMoveFlags() & ~Constant) | REACH_Any | REACH_IgnoreSize;
}

INT AzulVehicle::Reachable(FVector Dest, UActorLite* GoalActor) { return kineticReachable(Dest, 0, GoalActor); }

// The AI driving layer.

FLOAT AzulVehicle::Now() const { return LevelInfo ? LevelInfo->ElapsedTime : 0.f; }

FVector AzulVehicle::FlatForward() const { return FRotator(0, Rotation.Yaw, 0).Vector(); }

FLOAT AzulVehicle::HoldAltitudeRise() const {
  if (Velocity.Z < -100.f)
    return 1.f;
  if (Velocity.Z > 800.f)
    return -1.f;
  return 0.f;
}

void AzulVehicle::NoteProgress() {
  if (Throttle == 0.f || Velocity.SizeSquared() > 10000.f)
    LastUnstuckTime = Now();
}

void AzulVehicle::setMoveTimer(FVector MoveDelta) {
  if (!Controller)
    return;
  APawn::setMoveTimer(MoveDelta.Size());
  Controller->MoveTimeLeft += 2.f;
  if ((MoveDelta | FlatForward()) < 0.f)
    Controller->MoveTimeLeft += 2.f;
}

UBOOL AzulVehicle::IsStuck() {
  const FLOAT T = Now();
  // An episode lasts a second from its detection. Before the first detection
  // there is none (LastStuckTime 0 would otherwise count the level's first
  // second as stuck).
  if (StuckCount > 0 && T - LastStuckTime < 1.f)
    return 1;
  if (Velocity.SizeSquared() > 100.f) {
    StuckCount = 0;
    return 0;
  }
  if (T - LastUnstuckTime >= 1.f) {
    StuckCount++;
    LastStuckTime = T;
    return 1;
  }
  StuckCount = 0;
  return 0;
}

void AzulVehicle::SteerVehicle(FVector Dir) {
  FVehicleSteering S{Steering,
                     Throttle,
                     Rise,
                     LastThrottle,
                     LastMoveTowardTime,
                     VehicleRadius,
                     (VehicleFlags & bVehicleTurnInPlace) != 0,
                     (VehicleFlags & bDirectSteering) != 0,
                     (VehicleFlags2 & bSlowInTurns) != 0,
                     (VehicleFlags2 & bStopForObstacles) != 0};
  SteerVehicleInputs(this, S, Dir, Now(), [this] { return IsStuck(); });
}

UBOOL AzulVehicle::moveToward(const FVector& Dest, UActorLite* ViaActor) {
  if (!Controller || !Driver) {
    Throttle = Steering = Rise = 0.f;
    return 0;
  }
  AController* C = Controller;
  const FLOAT T = Now();
  FVector Target = Dest;
  // Corner cutting: alongside the next leg and within its radius, head for
  // that leg's end.
  if (ViaActor && C->CurrentPathSpec && C->NextPathSpec && C->NextPathSpec->Start && C->NextPathSpec->End) {
    UReachSpec* Next = C->NextPathSpec;
    const FVector S = NodeLocation(Next->Start), E = NodeLocation(Next->End), D = E - S;
    if (((Location - S) | D) > 0.f && ((Location - E) | D) < 0.f) {
      const FVector N = D.SafeNormal();
      const FVector P = S + N * (N | (Location - S));
      FVector Off = Location - P;
      const FLOAT R = (FLOAT)Next->CollisionRadius;
      UBOOL bAdvance = Off.SizeSquared() < R * R;
      if (!bAdvance && Off.Z > 0.f && Off.Z < 400.f && T - LastRouteCheckTime > 0.2f && XLevel) {
        Off.Z = 0.f;
        FCheckResult Hit(1.f);
        bAdvance = Off.SizeSquared() < R * R &&
                   XLevel->SingleLineCheck(Hit, this, P, Location, 0x86,
                                           FVector(VehicleRadius, VehicleRadius, VehicleHeight));
      }
      if (bAdvance) {
        if (C->RouteTarget == C->MoveGoal)
          C->RouteTarget = Next->End;
        C->MoveGoal = Next->End;
        Target = NodeLocation(C->MoveGoal);
        C->CurrentPathSpec = Next;
        C->NextPathSpec = nullptr;
      }
    }
  }
  NoteProgress();
  LastMoveTowardTime = T;
  FVector Dir = Target - Location;
  const FLOAT Dz = Dir.Z;
  Dir.Z = 0.f;
  const FLOAT Dist = Dir.Size();

  if (ReachedDestination(Target - Location, ViaActor)) {
    Throttle = 0.f;
    if (Cast<ANavigationPoint>(ViaActor) || Cast<UNavigationPointLite>(ViaActor))
      SetAnchor(ViaActor);
    else if ((VehicleFlags2 & bStopForObstacles) && Cast<APawn>(ViaActor) && ViaActor == C->Enemy)
      Rise = -1.f;
    return 1;
  }
  if (Dist < VehicleRadius) {
    if (!ViaActor)
      return 1;
    // The target is on a level above.
    FCheckResult Hit(1.f);
    if (Dz > 70.f + VehicleHeight && XLevel && !XLevel->SingleLineCheck(Hit, this, Target, Location, 0x86))
      return 1;
  }

  // Vertical control.
  if (PawnFlags & bMayFly) {
    if (Dz > -0.7f * VehicleHeight) {
      Rise = 1.f;
    } else if (Dz < -VehicleHeight) {
      if (Dz < -6.f * VehicleHeight || Dist < Max(400.f, Abs(Dz)))
        Rise = -1.f;
    } else {
      Rise = HoldAltitudeRise();
    }
  } else if (!(VehicleFlags2 & bStopForObstacles)) {
    Rise = 0.f;
  } else if (T - LastRouteCheckTime > 0.2f) {
    LastRouteCheckTime = T;
    FCheckResult Hit(1.f);
    if (Rise == 0.f && XLevel &&
        !XLevel->SingleLineCheck(Hit, this, Location + Dir.SafeNormal() * 500.f, Location, 0x87) && Hit.Actor) {
      if ((Hit.Actor->ActorFlags & bLevelGeometry) && Dist > 300.f) {
        Rise = 1.f;
      } else if (APawn* Other = Hit.Actor->GetAPawn()) {
        // A vehicle or a friendly pawn in the way. The pawns' team numbers
        // stand for their replication records' teams.
        if (Other->IsA(AzulVehicle::StaticClass()) || (TeamIndex != 0 && Other->TeamIndex == TeamIndex))
          Rise = 1.f;
      }
    }
  }

  SteerVehicle(Dir);

  if (APawn* TargetPawn = Cast<APawn>(C->MoveGoal))
    return Dist < VehicleRadius + TargetPawn->CollisionRadius + 0.8f * PawnReachRange;
  if (IsStuck())
    C->MoveTimeLeft = -1.f;
  const FLOAT Speed = Velocity.Size();
  if (Speed != 0.f)
    Throttle *= Min(1.f, 2.f * Dist / Speed);
  return 0;
}

void AzulVehicle::rotateToward(AActor* FaceActor, FVector FocalPoint) {
  if (!Controller)
    return;
  NoteProgress();
  const UBOOL bDirect = (VehicleFlags & bDirectSteering) != 0;
  const UBOOL bTurnInPlace = (VehicleFlags & bVehicleTurnInPlace) != 0;
  if (!bDirect && PhysicsMode != PHYS_Kinetic) {
    APawn::rotateToward(FaceActor, FocalPoint);
    return;
  }
  if (FaceActor) {
    FocalPoint = FaceActor->Location;
    Controller->FocusPoint = FocalPoint;
  }
  const FVector Dir = FocalPoint - Location - FVector(0.f, 0.f, EyeHeight);
  const UBOOL bIdle = LastMoveTowardTime < Now();  // no move under way this frame
  if (bDirect) {
    Controller->Rotation = Dir.Rotation();
    DesiredRotation = Controller->Rotation;
    if (bIdle)
      Throttle = bTurnInPlace ? 0.f : 1.f;
    return;
  }
  SteerVehicle(Dir.SafeNormal());
  if (bTurnInPlace && bIdle) {
    Throttle = 0.f;
    if (PawnFlags & bMayFly)
      Rise = HoldAltitudeRise();
  }
}
