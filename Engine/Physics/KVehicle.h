// Rigid-body vehicles: a pawn whose driving logic is script's, and the car,
// whose controls and route targets the pawn steering fills (moveToward).
// Engine code may include it.
#pragma once

#include "Engine/Actors/Pawn.h"

struct FKdtConstraint;

class AKVehicle : public APawn {
  DECLARE_CLASS(AKVehicle, APawn, 0x4, "Engine")

public:
  FLOAT Steering;  // -1 to 1
  FLOAT Throttle;  // -1 to 1

  virtual ~AKVehicle() { ConditionalDestroy(); }
  // The actor's, then "KVehicleUpdateParams".
  void PostEditChange() override;
  // The pawn's, then "VehicleStateReceived".
  void PostNetReceive() override;
  // "Tick", state code, timers and life span, then physics in whatever mode
  // and role the vehicle is.
  void TickAuthoritative(FLOAT DeltaSeconds) override;
  void TickSimulated(FLOAT DeltaSeconds) override { TickAuthoritative(DeltaSeconds); }
  // A rigid-body vehicle keeps its mode: requests to change it are ignored.
  void setPhysics(BYTE NewPhysics, AActor* NewFloor = nullptr, FVector NewFloorNormal = FVector(0, 0, 1)) override {}

  void eventKVehicleUpdateParams();
  void eventVehicleStateReceived();
  DECLARE_FUNCTION(execGraphData);
};

class AKCar : public AKVehicle {
  DECLARE_CLASS(AKCar, AKVehicle, 0x4, "Engine")

public:
  static constexpr DWORD bBraking = 0x80000000u;

  INT Gear;  // 1 forward, -1 reverse, 0 neutral
  DWORD CarFlags;
  FLOAT ThrottleSpeedRef;     // speed the throttle is scaled against
  FLOAT TargetLookAheadDist;  // within it the car steers for the next target
  FLOAT NearBrakeThrottle;    // reverse throttle braking near the route target
  FLOAT FarBrakeThrottle;     // the same further away
  FLOAT MaxSteerAngle;        // yaw units of full steering
  UActorLite* RouteTarget;
  UActorLite* NextRouteTarget;
  // The front steering wheels and the kit joints holding them.
  AActor* FrontLeftWheel;
  AActor* FrontRightWheel;
  FKdtConstraint* FrontLeftJoint;
  FKdtConstraint* FrontRightJoint;

  virtual ~AKCar() { ConditionalDestroy(); }
};
