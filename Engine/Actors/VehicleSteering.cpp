// The engine's vehicle: registration, the replication events, and the AI
// steering that turns an AI controller's moves into driving inputs.
#include "Engine/Actors/VehicleSteering.h"

#include <cmath>

#include "Core/Foundation/MathCheckResult.h"
#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineNames.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Game/Level.h"

IMPLEMENT_CLASS(AVehicle)
BEGIN_SCRIPT_LAYOUT(AVehicle)
  SCRIPT_BOOL(VehicleFlags, bDriving, ThisClass::bDriving, 0)
  SCRIPT_BOOL(VehicleFlags, bOldDriving, ThisClass::bOldDriving, 0)
  SCRIPT_BOOL(VehicleFlags, bPivotTurn, ThisClass::bPivotTurn, 0)
  SCRIPT_BOOL(VehicleFlags, bStrafeSteering, ThisClass::bStrafeSteering, 0)
  SCRIPT_BOOL(VehicleFlags, bBrakeInTurns, ThisClass::bBrakeInTurns, 0)
  SCRIPT_PROPERTY(StuckCount, 0)
  SCRIPT_PROPERTY(Team, 0)
  SCRIPT_PROPERTY(OldTeam, 0)
  SCRIPT_BOOL(VehicleFlags2, bRiseOverObstacles, ThisClass::bRiseOverObstacles, 0)
  SCRIPT_BOOL(VehicleFlags2, bAimAtMoveTarget, ThisClass::bAimAtMoveTarget, 0)
  SCRIPT_PROPERTY(Steering, 0)
  SCRIPT_PROPERTY(Throttle, 0)
  SCRIPT_PROPERTY(Rise, 0)
  SCRIPT_PROPERTY(LastMovingTime, 0)
  SCRIPT_PROPERTY(LastStuckTime, 0)
  SCRIPT_PROPERTY(LastMoveTowardTime, 0)
  SCRIPT_PROPERTY(OldThrottle, 0)
  SCRIPT_PROPERTY(LastObstacleCheckTime, 0)
  SCRIPT_PROPERTY(WheelsScale, 0)
END_SCRIPT_LAYOUT(AVehicle)

SCRIPT_EVENT_NO_PARMS(AVehicle, TeamChanged, 0)
SCRIPT_EVENT_NO_PARMS(AVehicle, DrivingStatusChanged, 0)
BEGIN_SCRIPT_EVENT(AVehicle, SetWheelsScale, 0)
  SCRIPT_PARM(NewScale, 0)
END_SCRIPT_EVENT(AVehicle, SetWheelsScale)

FLOAT AVehicle::SavedWheelsScale = 0.f;

void AVehicle::eventTeamChanged() { RaiseScriptEvent(this, ENGINE_TeamChanged, nullptr); }
void AVehicle::eventDrivingStatusChanged() { RaiseScriptEvent(this, ENGINE_DrivingStatusChanged, nullptr); }
void AVehicle::eventSetWheelsScale(FLOAT NewScale) {
  AVehicle_eventSetWheelsScale_Parms Parms{NewScale};
  RaiseScriptEvent(this, ENGINE_SetWheelsScale, &Parms);
}

// SavedWheelsScale is one static shared by every vehicle, so the copy is good only until another
// vehicle's PreNetReceive. The base receive, the property updates and PostNetReceive must finish
// for one vehicle before the next one starts.
void AVehicle::PreNetReceive() {
  SavedWheelsScale = WheelsScale;
  APawn::PreNetReceive();
}

void RaiseVehicleReceiveEvents(BYTE Team, BYTE& OldTeam, DWORD& Flags, DWORD bDriving, DWORD bOldDriving,
                               FLOAT WheelsScale, FLOAT SavedWheelsScale, const FVehicleReceiveEvents& Events) {
  if (Team != OldTeam) {
    // Raised before OldTeam is updated, so script handling the event can still read the previous
    // team there.
    Events.TeamChanged();
    OldTeam = Team;
  }
  if (((Flags & bDriving) != 0) != ((Flags & bOldDriving) != 0)) {
    Events.DrivingStatusChanged();
    // Flags is read again after the event, so a driving bit that script changed meanwhile is the
    // one copied.
    Flags = (Flags & bDriving) ? (Flags | bOldDriving) : (Flags & ~bOldDriving);
  }
  if (WheelsScale != SavedWheelsScale)
    Events.SetWheelsScale(WheelsScale);
}

void AVehicle::PostNetReceive() {
  APawn::PostNetReceive();
  RaiseVehicleReceiveEvents(Team, OldTeam, VehicleFlags, bDriving, bOldDriving, WheelsScale, SavedWheelsScale,
                            {[this] { eventTeamChanged(); }, [this] { eventDrivingStatusChanged(); },
                             [this](FLOAT Scale) { eventSetWheelsScale(Scale); }});
}

INT VehicleMoveFlags(INT PawnMoveFlags) {
  const INT Constant = APawn::REACH_Any | APawn::REACH_Climb1 | APawn::REACH_Climb2;
  // REACH_Any is masked out and set again, so the result has it whatever the pawn reported. For
  // example, 0xD08 loses 0x100, 0x400 and 0x800, keeps 0x8 and becomes 0x1108.
  return (PawnMoveFlags & ~Constant) | APawn::REACH_Any | APawn::REACH_IgnoreSize;
}

INT AVehicle::calcMoveFlags() { return VehicleMoveFlags(APawn::calcMoveFlags()); }

FLOAT AVehicle::Now() const { return LevelInfo ? LevelInfo->ElapsedTime : 0.f; }

namespace {

// The steering rule's view of V's inputs and flags.
FVehicleSteering SteeringOf(AVehicle* V) {
  // The first four members are references, so the rule's writes land in the vehicle at once. The
  // rest are copies, so LastMoveTowardTime must be up to date before this call.
  return FVehicleSteering{V->Steering,
                          V->Throttle,
                          V->Rise,
                          V->OldThrottle,
                          V->LastMoveTowardTime,
                          V->CollisionRadius,
                          (V->VehicleFlags & AVehicle::bPivotTurn) != 0,
                          (V->VehicleFlags & AVehicle::bStrafeSteering) != 0,
                          (V->VehicleFlags & AVehicle::bBrakeInTurns) != 0,
                          (V->VehicleFlags2 & AVehicle::bRiseOverObstacles) != 0};
}

}  // namespace

// Restarts the clock that IsStuck reads. A zero throttle counts as moving, since a vehicle that is
// not trying to drive cannot be stuck; otherwise the speed must exceed 100. It tests the throttle
// of the previous steer and so runs before the inputs are rewritten.
void AVehicle::NoteMoving() {
  if (Throttle == 0.f || Velocity.SizeSquared() > 10000.f)
    LastMovingTime = Now();
}

FLOAT HoldHeightRise(const FVector& Velocity) {
  if (Velocity.Z < -100.f)
    return 1.f;
  if (Velocity.Z > 800.f)
    return -1.f;
  return 0.f;
}

UBOOL AVehicle::IsStuck() {
  const FLOAT T = Now();
  // A positive answer holds for a second whatever the speed. Repeated questions within a tick
  // therefore agree and StuckCount rises once, not once per question.
  if (T - LastStuckTime < 1.f)
    return 1;
  // A speed above 10, or movement noted within the last second, clears the count. A vehicle pinned
  // under throttle since 10.0 is reported stuck at 11.0 with count 1, and again at 12.0 with count
  // 2.
  if (Velocity.SizeSquared() > 100.f || T - LastMovingTime < 1.f) {
    StuckCount = 0;
    return 0;
  }
  StuckCount++;
  LastStuckTime = T;
  return 1;
}

void AVehicle::setMoveTimer(FVector MoveDir) {
  if (!Controller)
    return;
  APawn::setMoveTimer(MoveDir.Size());
  Controller->MoveTimeLeft += 2.f;
  // A negative dot product means the destination lies behind, so turning round earns another two
  // seconds, four in all on top of the pawn's own time.
  if ((MoveDir | Rotation.Vector()) < 0.f)
    Controller->MoveTimeLeft += 2.f;
}

// Works in the horizontal plane with two numbers: D, the cosine of the angle between facing and
// way, and SideDot, whose sign tells the side. They select one of four cases: facing the way,
// strafing, backing up to a close point, or turning. Rise is written only in the turning case;
// elsewhere the caller's value stands.
void SteerVehicleInputs(APawn* Vehicle, FVehicleSteering& S, FVector Direction, FLOAT Now,
                        const std::function<UBOOL()>& IsStuck) {
  const FVector Up(0.f, 0.f, 1.f);
  const FVector& Velocity = Vehicle->Velocity;
  Direction.Z = 0.f;
  if (S.bStrafeSteering && S.LastMoveTowardTime == Now) {
    // Cancel the sideways drift.
    const FVector Side = (Direction ^ Up).SafeNormal();
    const FVector V = (Velocity | Side) * Side;
    const FLOAT V2 = V.SizeSquared();
    // A drift above 400 but below the distance is countered at full strength, which aims 45
    // degrees off the way. Smaller drifts are just subtracted: 200 against a distance of 1000
    // shifts the aim by about 11 degrees.
    if (V2 > 160000.f && V2 < Direction.SizeSquared())
      Direction = Direction - Direction.Size() * V.SafeNormal();
    else if (V2 > 10000.f)
      Direction = Direction - V;
  }
  const FLOAT L = Direction.Size();
  // A zero direction stays zero instead of dividing by zero; D and SideDot are then 0 as well.
  if (L != 0.f)
    Direction = Direction / L;
  const FVector Facing = FRotator(0, Vehicle->Rotation.Yaw, 0).Vector();
  const FLOAT D = Facing | Direction;
  const FLOAT SideDot = (Facing ^ Up) | Direction;
  S.Throttle = 1.f;
  // More than about 26 degrees off the way, a pivoting vehicle stands still to turn. It reverses
  // only when the way is almost straight behind and longer than half its radius.
  if (S.bPivotTurn && D < 0.9f)
    S.Throttle = (D < -0.9f && L > 0.5f * S.Radius) ? -1.f : 0.f;
  if (D > 0.98f) {
    // No move was made this tick, so this is a pure turn that has reached its heading.
    if (S.LastMoveTowardTime < Now)
      S.Throttle = 0.f;
    S.Steering = 0.f;
    Vehicle->DesiredRotation.Yaw = Vehicle->Rotation.Yaw;
  } else if (S.bStrafeSteering) {
    // The way is split into its forward and side parts: facing (1,0,0) with the way at
    // (0.8,-0.6,0) gives throttle 0.8 and steering 0.6.
    S.Throttle = D;
    S.Steering = (Facing ^ Up).SafeNormal() | Direction;
  } else if (!S.bPivotTurn && D < -0.7f && L > 1.5f && L < 500.f) {
    // Close behind: back up, steering the other way.
    S.Throttle = -1.f;
    S.Steering = SideDot < 0.f ? 1.f : -1.f;
  } else {
    S.Steering = SideDot > 0.f ? 1.f : -1.f;
    // Once reversing, keep reversing until the way lies clearly ahead.
    if (!S.bPivotTurn && D < (S.OldThrottle == -1.f ? 0.3f : 0.f)) {
      // With D at 0.2, a vehicle that drove forward goes on forward, while one that was reversing
      // stays in reverse until D reaches 0.3. Without the two thresholds it could flip direction
      // every tick around D = 0.
      S.Throttle = -1.f;
      S.Steering = -S.Steering;
    }
    if (IsStuck()) {
      if (S.bRiseOverObstacles) {
        S.Rise = 1.f;
      } else {
        // Mirrors both inputs chosen above: throttle 1 with steering 1 becomes -1 with -1.
        S.Steering = -S.Steering;
        S.Throttle = -S.Throttle;
      }
    }
    if (S.bBrakeInTurns) {
      // Brakes above a speed of 400 when the way is more than about 22 degrees off; beyond about
      // 45 degrees the throttle is cut too.
      if (D < 0.93f && Velocity.SizeSquared() > 160000.f) {
        S.Rise = -1.f;
        if (D < 0.7f)
          S.Throttle = 0.f;
      } else {
        S.Rise = 0.f;
      }
    }
  }
  // Stored before DriveVehicleToward scales the throttle down, so the exact comparison with -1
  // still recognises reversing at the next steer.
  S.OldThrottle = S.Throttle;
}

void AVehicle::SteerVehicle(FVector Direction) {
  FVehicleSteering S = SteeringOf(this);
  SteerVehicleInputs(this, S, Direction, Now(), [this] { return IsStuck(); });
}

UActorLite* TakeVehiclePathShortcut(APawn* V, FLOAT Now, FLOAT LastCheckTime, FLOAT Radius, FLOAT Height) {
  AController* C = V->Controller;
  UReachSpec* Next = C->NextPathSpec;
  if (!C->CurrentPathSpec || !Next || !Next->Start || !Next->End)
    return nullptr;
  const FVector S = NodeLocation(Next->Start), E = NodeLocation(Next->End);
  FVector P = E - S;
  const FVector& Location = V->Location;
  // The position must lie beyond the start and short of the end, measured along the path. A path
  // whose ends coincide makes P zero and stops here.
  if (((Location - S) | P) <= 0.f || ((Location - E) | P) >= 0.f)
    return nullptr;
  P = P.SafeNormal();
  // For a path from (0,0,0) to (1000,0,0) and a vehicle at (300,40,0), Closest is (300,0,0) and
  // the offset 40, which a path radius of 50 accepts.
  const FVector Closest = S + ((Location - S) | P) * P;
  FVector O = Location - Closest;
  // The radius is a 16-bit integer; its square is exact as a float.
  const FLOAT R2 = (FLOAT)((INT)Next->CollisionRadius * (INT)Next->CollisionRadius);
  UBOOL bShortcut = O.SizeSquared() < R2;
  if (!bShortcut && O.Z > 0.f && O.Z < 400.f && Now - LastCheckTime > 0.2f && V->XLevel) {
    // Height is dropped from the offset, so a vehicle up to 400 above the line needs only its
    // horizontal offset within the radius, plus a clear sweep.
    O.Z = 0.f;
    FCheckResult Hit(1.f);
    bShortcut = O.SizeSquared() < R2 &&
                V->XLevel->SingleLineCheck(Hit, V, Closest, Location, 134, FVector(Radius, Radius, Height));
  }
  if (!bShortcut)
    return nullptr;
  // Compared before MoveGoal changes below; afterwards the old goal would be lost.
  if (C->RouteTarget == C->MoveGoal)
    C->RouteTarget = Next->End;
  C->MoveGoal = Next->End;
  C->CurrentPathSpec = Next;
  // With no next path, further calls return null until the controller is given another one.
  C->NextPathSpec = nullptr;
  return C->MoveGoal;
}

UBOOL DriveVehicleToward(APawn* V, FVehicleSteering& S, const FVector& Dest, UActorLite* Target, FLOAT H,
                         FLOAT Now, FLOAT& LastCheckTime, UClass* VehicleClass,
                         const std::function<UBOOL()>& IsStuck) {
  AController* C = V->Controller;
  const FVector& Location = V->Location;
  FVector Dir = Dest - Location;
  const FLOAT DZ = Dir.Z;
  Dir.Z = 0.f;
  const FLOAT Dist = Dir.Size();
  const FLOAT R = S.Radius;
  // Takes the full offset, because Dir has already lost its height.
  if (V->ReachedDestination(Dest - Location, Target)) {
    S.Throttle = 0.f;
    if (Cast<ANavigationPoint>(Target) || Cast<UNavigationPointLite>(Target))
      V->SetAnchor(Target);
    else if (S.bRiseOverObstacles && Cast<APawn>(Target) && Target == C->Enemy)
      S.Rise = -1.f;
    return 1;
  }
  if (Dist < R) {
    if (!Target)
      return 1;
    // The destination is on a level above.
    FCheckResult Hit(1.f);
    // The line check returns 0 when something blocks it. With H 50, a target more than 120 above
    // and behind an obstacle ends the move; otherwise driving goes on beneath it.
    if (DZ > 70.f + H && V->XLevel && !V->XLevel->SingleLineCheck(Hit, V, Dest, Location, 134))
      return 1;
  }
  if (V->PawnFlags & APawn::bMayFly) {
    // With H 100, a destination higher than 70 below the vehicle makes it climb, one 70 to 100
    // below makes it hold its height, and a lower one lets it descend.
    if (DZ > -0.7f * H)
      S.Rise = 1.f;
    else if (DZ < -H) {
      // Descent waits until the vehicle is near enough horizontally or the drop exceeds six
      // heights; until then Rise keeps its previous value.
      if (DZ < -6.f * H || Dist < Max(400.f, Abs(DZ)))
        S.Rise = -1.f;
    } else
      S.Rise = HoldHeightRise(V->Velocity);
  } else if (!S.bRiseOverObstacles) {
    // Releases a braking Rise left by an earlier turn, which the steering does not clear once the
    // vehicle faces its way.
    S.Rise = 0.f;
  } else if (Now - LastCheckTime > 0.2f) {
    LastCheckTime = Now;
    // Straight above or below the probe has no direction: it is skipped.
    FCheckResult Hit(1.f);
    if (S.Rise == 0.f && Dist > 0.f && V->XLevel &&
        !V->XLevel->SingleLineCheck(Hit, V, Location + 500.f * Dir / Dist, Location, 135) && Hit.Actor) {
      if ((Hit.Actor->ActorFlags & AActor::bLevelGeometry) && Dist > 300.f) {
        S.Rise = 1.f;
      } else if (APawn* Other = Hit.Actor->GetAPawn()) {
        // A vehicle in the way, or a pawn whose player information names
        // the team this vehicle's player information names.
        AActor* Mine = V->Controller ? V->Controller->PlayerInfo : nullptr;
        AActor* Theirs = Other->Controller ? Other->Controller->PlayerInfo : nullptr;
        if (Other->IsA(VehicleClass) || (Mine && Theirs && HasTeam(Mine) && SameTeam(Mine, Theirs)))
          S.Rise = 1.f;
      }
    }
  }
  SteerVehicleInputs(V, S, Dir, Now, IsStuck);
  // A pawn target returns here whether reached or not, so neither the stuck give-up nor the easing
  // below applies to it.
  if (APawn* TargetPawn = Cast<APawn>(C->MoveGoal))
    return Dist < R + TargetPawn->CollisionRadius + 0.8f * V->PawnReachRange;
  if (IsStuck())
    C->MoveTimeLeft = -1.f;
  const FLOAT Speed = V->Velocity.Size();
  // At distance 100 and speed 400 the factor is 2 * 100 / 400, so the throttle is halved. The test
  // avoids dividing by a zero speed.
  if (Speed != 0.f)
    S.Throttle *= Min(1.f, 2.f * Dist / Speed);
  return 0;
}


UBOOL AVehicle::moveToward(const FVector& InDest, UActorLite* Target) {
  if (!Controller)
    return 0;
  const FLOAT T = Now();
  FVector Dest = InDest;
  if (Target) {
    if (UActorLite* Next = TakeVehiclePathShortcut(this, T, LastObstacleCheckTime, CollisionRadius, CollisionHeight)) {
      Target = Next;
      Dest = NodeLocation(Next);
    }
  }
  if (PhysicsMode != PHYS_Kinetic)
    return APawn::moveToward(Dest, Target);
  NoteMoving();
  // Must precede SteeringOf, which copies it. Its equality with the current time marks this tick
  // as a moving one for the steering and for a later rotateToward.
  LastMoveTowardTime = T;
  FVehicleSteering S = SteeringOf(this);
  return DriveVehicleToward(this, S, Dest, Target, CollisionHeight, T, LastObstacleCheckTime,
                            AVehicle::StaticClass(), [this] { return IsStuck(); });
}

void TurnVehicleToward(APawn* V, FVehicleSteering& S, AActor* FaceActor, FVector FaceDir, UBOOL bAimAtMoveTarget,
                       FLOAT Now, const std::function<UBOOL()>& IsStuck) {
  AController* C = V->Controller;
  if (!S.bStrafeSteering && V->PhysicsMode != PHYS_Kinetic) {
    V->APawn::rotateToward(FaceActor, FaceDir);
    return;
  }
  if (FaceActor) {
    FaceDir = FaceActor->Location;
    C->FocusPoint = FaceDir;
  }
  FVector D = FaceDir - (V->Location + FVector(0.f, 0.f, V->EyeHeight));
  // Replaces only the direction turned to; FocusPoint keeps the face actor's location.
  if (bAimAtMoveTarget)
    D = C->MoveGoal ? NodeLocation(C->MoveGoal) - V->Location : V->Rotation.Vector();
  const UBOOL bIdle = S.LastMoveTowardTime < Now;  // turning without moving this tick
  if (S.bStrafeSteering) {
    C->Rotation = D.Rotation();
    V->DesiredRotation = C->Rotation;
    if (bIdle)
      S.Throttle = S.bPivotTurn ? 0.f : 1.f;
    return;
  }
  // The direction goes in with length 1, so the reverse toward a close point, which needs more
  // than 1.5, is never chosen for a turn.
  SteerVehicleInputs(V, S, D.SafeNormal(), Now, IsStuck);
  if (S.bPivotTurn && bIdle) {
    S.Throttle = 0.f;
    if (V->PawnFlags & APawn::bMayFly)
      S.Rise = HoldHeightRise(V->Velocity);
  }
}

void AVehicle::rotateToward(AActor* FaceActor, FVector FaceDir) {
  if (!Controller)
    return;
  NoteMoving();
  FVehicleSteering S = SteeringOf(this);
  TurnVehicleToward(this, S, FaceActor, FaceDir, (VehicleFlags2 & bAimAtMoveTarget) != 0, Now(),
                    [this] { return IsStuck(); });
}
