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
