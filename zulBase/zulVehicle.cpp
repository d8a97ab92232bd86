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
#include "Engine/Actors/Inventory.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Actors/VehicleSteering.h"
#include "Engine/Client/Sound.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionHash.h"
#include "zulBase/zulBaseNames.h"

// Connects the vehicle pawn to script and to the network, and lets an AI controller drive it
// through Throttle, Steering and Rise. A network receive is bracketed by PreNetReceive and
// PostNetReceive, which raise script events for replicated values that changed. For driving,
// moveToward and rotateToward first refresh the progress clock, then pack the vehicle's inputs and
// flags into a steering record and pass it to shared steering functions together with IsStuck as a
// callback. IsStuck judges by that same clock, so the refresh has to come before the steering.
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
  // The names are registered before the ZULBASE_ name is used. Script bools are whole DWORDs, so a
  // non-zero bForceLeave is turned into SCRIPT_TRUE. ReturnValue starts at 0, so the answer is
  // false unless script sets it.
  zulBase_RegisterNames();
  AzulVehicle_eventKDriverLeave_Parms Parms{bForceLeave ? SCRIPT_TRUE : 0u, 0u};
  RaiseScriptEvent(this, ZULBASE_KDriverLeave, &Parms);
  return Parms.ReturnValue != 0;
}

UBOOL AzulVehicle::eventNeedsFlip() {
  zulBase_RegisterNames();
  // Starts at 0, so a vehicle whose script gives no answer needs no flip.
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
  // Must be taken before the base call and read back in PostNetReceive. Team and bDriving need no
  // such copy, because OldTeam and bOldDriving are kept in the vehicle itself.
  SavedWheelsScale = WheelsScale;
  AzulPawn::PreNetReceive();
}

UBOOL AzulVehicle::AcceptsAimAssistFrom(APawn* Player) {
  // A missing player or a player without a weapon gives false.
  return Player && Player->Weapon && Player->Weapon->AimAssistTakesVehicles();
}

void AzulVehicle::PostNetReceive() {
  AzulPawn::PostNetReceive();
  // Runs after the base receive. The callbacks capture this, so the events go to the vehicle that
  // has just received.
  RaiseVehicleReceiveEvents(Team, OldTeam, VehicleFlags, bDriving, bOldDriving, WheelsScale, SavedWheelsScale,
                            {[this] { eventTeamChanged(); }, [this] { eventDrivingStatusChanged(); },
                             [this](FLOAT Scale) { eventSetWheelsScale(Scale); }});
}

// Names APawn directly, so whatever AzulPawn may do in this operation is bypassed; calcMoveFlags
// does the same.
void AzulVehicle::performPhysics(FLOAT DeltaSeconds) { APawn::performPhysics(DeltaSeconds); }

INT AzulVehicle::calcMoveFlags() { return VehicleMoveFlags(APawn::calcMoveFlags()); }

INT AzulVehicle::Reachable(FVector Dest, UActorLite* GoalActor) { return kineticReachable(Dest, 0, GoalActor); }

// The AI driving layer.

FLOAT AzulVehicle::Now() const { return LevelInfo ? LevelInfo->ElapsedTime : 0.f; }

// Uses yaw alone, so the vector stays level and of unit length when the vehicle stands on a slope.
FVector AzulVehicle::FlatForward() const { return FRotator(0, Rotation.Yaw, 0).Vector(); }

void AzulVehicle::NoteProgress() {
  // 10000 is 100 units per second squared. With no throttle the vehicle is not trying to move, so
  // standing still must not count toward being stuck.
  if (Throttle == 0.f || Velocity.SizeSquared() > 10000.f)
    LastUnstuckTime = Now();
}

void AzulVehicle::setMoveTimer(FVector MoveDelta) {
  if (!Controller)
    return;
  // The base timer comes first, because the extra seconds are added to what it leaves in
  // MoveTimeLeft.
  APawn::setMoveTimer(MoveDelta.Size());
  Controller->MoveTimeLeft += 2.f;
  // A negative dot product means the destination lies behind, which adds 4 seconds in all. One
  // exactly to the side gives zero and gets 2.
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
  // This limit is 10 units per second, well under the 100 that NoteProgress asks for. A vehicle
  // crawling at 50 is not stuck, yet its progress clock keeps running.
  if (Velocity.SizeSquared() > 100.f) {
    StuckCount = 0;
    return 0;
  }
  // With LastUnstuckTime 5, a vehicle standing under throttle is found stuck at 6 and stays so
  // until 7. If it is still standing then, the count rises to 2 and another second begins.
  if (T - LastUnstuckTime >= 1.f) {
    StuckCount++;
    LastStuckTime = T;
    return 1;
  }
  StuckCount = 0;
  return 0;
}

namespace {

// The steering rule's view of V's inputs and flags.
FVehicleSteering SteeringOf(AzulVehicle* V) {
  // The values are matched to the record by position, so their order must follow its declaration.
  // The flag tests are reduced to true or false with != 0.
  return FVehicleSteering{V->Steering,
                          V->Throttle,
                          V->Rise,
                          V->LastThrottle,
                          V->LastMoveTowardTime,
                          V->VehicleRadius,
                          (V->VehicleFlags & AzulVehicle::bVehicleTurnInPlace) != 0,
                          (V->VehicleFlags & AzulVehicle::bDirectSteering) != 0,
                          (V->VehicleFlags2 & AzulVehicle::bSlowInTurns) != 0,
                          (V->VehicleFlags2 & AzulVehicle::bStopForObstacles) != 0};
}

}  // namespace

void AzulVehicle::SteerVehicle(FVector Dir) {
  FVehicleSteering S = SteeringOf(this);
  // The callback goes through the virtual IsStuck, so a derived vehicle's own test is the one
  // used.
  SteerVehicleInputs(this, S, Dir, Now(), [this] { return IsStuck(); });
}

UBOOL AzulVehicle::moveToward(const FVector& Dest, UActorLite* ViaActor) {
  // Without a controller or driver the inputs are zeroed, so the last ones do not go on driving
  // the vehicle. The result 0 means not arrived.
  if (!Controller || !Driver) {
    Throttle = Steering = Rise = 0.f;
    return 0;
  }
  const FLOAT T = Now();
  FVector Target = Dest;
  // Corner cutting: alongside the next leg and within its radius, head for
  // that leg's end (ViaActor stays the one the move was given).
  if (ViaActor)
    if (UActorLite* Next = TakeVehiclePathShortcut(this, T, LastRouteCheckTime, VehicleRadius, VehicleHeight))
      Target = NodeLocation(Next);
  // Judges by the throttle left from the previous call, so it must run before the steering below
  // writes a new one.
  NoteProgress();
  LastMoveTowardTime = T;
  FVehicleSteering S = SteeringOf(this);
  // LastRouteCheckTime goes both to the shortcut search above and to this call, so the two share
  // one clock for their probes. ViaActor is still the original one, even when Target was moved to
  // the next leg.
  return DriveVehicleToward(this, S, Target, ViaActor, VehicleHeight, T, LastRouteCheckTime,
                            AzulVehicle::StaticClass(), [this] { return IsStuck(); });
}

void AzulVehicle::rotateToward(AActor* FaceActor, FVector FocalPoint) {
  // Unlike moveToward, this leaves the inputs as they are when there is no controller, and it does
  // not ask for a driver.
  if (!Controller)
    return;
  NoteProgress();
  FVehicleSteering S = SteeringOf(this);
  TurnVehicleToward(this, S, FaceActor, FocalPoint, 0, Now(), [this] { return IsStuck(); });
}
