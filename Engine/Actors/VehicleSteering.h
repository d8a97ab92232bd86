// The steering rule that turns a move direction into a vehicle's driving
// inputs, shared by the engine's vehicle and the game's vehicles, which keep
// the inputs and flags in members of their own. Main thread only.
#pragma once

#include <functional>

#include "Engine/Actors/Pawn.h"

// The inputs the rule writes and what it steers by.
struct FVehicleSteering {
  FLOAT& Steering;
  FLOAT& Throttle;
  FLOAT& Rise;
  FLOAT& OldThrottle;         // the Throttle the previous steer left
  FLOAT LastMoveTowardTime;   // equal to Now while the vehicle is moved this tick
  FLOAT Radius;               // the vehicle's radius for the pivot turn's reverse
  UBOOL bPivotTurn;           // drives only while facing the way
  UBOOL bStrafeSteering;      // throttle and steering split the direction
  UBOOL bBrakeInTurns;        // Rise -1 (and no throttle) in sharp turns at speed
  UBOOL bRiseOverObstacles;   // Rise 1 when stuck instead of backing out
};

// Steering, Throttle, Rise and OldThrottle of Vehicle for a move along
// Direction (its length the distance) at level time Now; IsStuck is the
// vehicle's stuck test, asked only where the rule needs it.
void SteerVehicleInputs(APawn* Vehicle, FVehicleSteering& S, FVector Direction, FLOAT Now,
                        const std::function<UBOOL()>& IsStuck);

// A vehicle's move flags from the pawn's (APawn::calcMoveFlags): the
// capability bits kept, 0x100 | 0x1000 in place of the walking pawn's
// constant 0x100 | 0x400 | 0x800.
INT VehicleMoveFlags(INT PawnMoveFlags);

// Rise that holds a flier's height: up when sinking faster than 100, down
// when climbing faster than 800.
FLOAT HoldHeightRise(const FVector& Velocity);

// The path shortcut past a navigation point that Vehicle has passed: when it
// lies between the ends of its controller's next path and within that path's
// radius of its line (or, at most every 0.2 s after LastCheckTime, only above
// it and a sweep of Radius and Height down to the line hits nothing), the
// next path's end becomes the move target (and the route goal, when that was
// the move target) and the next path the current one. Returns the new move
// target; null when the shortcut is not taken. Vehicle must have a controller.
UActorLite* TakeVehiclePathShortcut(APawn* Vehicle, FLOAT Now, FLOAT LastCheckTime, FLOAT Radius, FLOAT Height);

// One tick of Vehicle turning toward FaceActor, or the point FaceDir
// without one (from its eyes; with bAimAtMoveTarget along the way to its
// move target, or straight ahead without one). Outside the rigid-body mode a
// vehicle that does not strafe turns as a pawn; a strafing one faces the way
// (and with no move this tick throttles to 1, or 0 with bPivotTurn); others
// steer toward it, and a pivoting one with no move this tick stands (a flier
// holding its height). The caller has noted whether the vehicle moves.
// Vehicle must have a controller.
void TurnVehicleToward(APawn* Vehicle, FVehicleSteering& S, AActor* FaceActor, FVector FaceDir,
                       UBOOL bAimAtMoveTarget, FLOAT Now, const std::function<UBOOL()>& IsStuck);

// What a vehicle's receive raises, in this order: TeamChanged when Team
// differs from OldTeam (which then takes it), DrivingStatusChanged when the
// bDriving bit of Flags differs from its bOldDriving bit (which then takes
// it), SetWheelsScale when WheelsScale differs from SavedWheelsScale.
struct FVehicleReceiveEvents {
  std::function<void()> TeamChanged, DrivingStatusChanged;
  std::function<void(FLOAT)> SetWheelsScale;
};
void RaiseVehicleReceiveEvents(BYTE Team, BYTE& OldTeam, DWORD& Flags, DWORD bDriving, DWORD bOldDriving,
                               FLOAT WheelsScale, FLOAT SavedWheelsScale, const FVehicleReceiveEvents& Events);

// One tick of a vehicle driving toward Dest (Target the object there, or
// null), S with LastMoveTowardTime at Now and Radius the vehicle's: arrival
// by the vehicle's reach test (throttle off; a navigation point becomes its
// anchor, the controller's enemy lowers a riser); the destination within
// Radius; the vertical input (a flier's toward its height, none on the
// ground, or with bRiseOverObstacles a probe 500 ahead at most every 0.2 s
// after LastCheckTime, rising over movers, vehicles of VehicleClass and
// friendly pawns); the steering; the arrival at a pawn target; the stuck
// test's give-up; easing off within two seconds. True when the move is over.
// Vehicle must have a controller.
UBOOL DriveVehicleToward(APawn* Vehicle, FVehicleSteering& S, const FVector& Dest, UActorLite* Target,
                         FLOAT Height, FLOAT Now, FLOAT& LastCheckTime, UClass* VehicleClass,
                         const std::function<UBOOL()>& IsStuck);
