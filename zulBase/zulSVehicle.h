// The rigid-body vehicle base (package "zulBase"), under every craft the
// physics kit simulates as one body: the wheels set up from the reference
// skeleton, the "UpdateVehicle" step and wheel forces before each kit step,
// wheel contacts, the posing of wheel and support bones, the flip test, the
// headlights, arrival by the vehicle's AI extents and the claiming of the
// navigation points a vehicle covers. Also the vehicle factory, the
// headlight beam and the headlight glow. Main thread only.
#pragma once

#include "Engine/Actors/EngineActors.h"
#include "Engine/Render/Projector.h"
#include "zulBase/zulVehicle.h"

class USVehicleWheel;
class AzulAIController;

// A level-placed vehicle spawner; what it spawns is script's.
class AzulSVehicleFactory : public AActor {
  DECLARE_CLASS(AzulSVehicleFactory, AActor, 0, "zulBase")

public:
  virtual ~AzulSVehicleFactory() { ConditionalDestroy(); }
};

// The headlight beam, attached while the vehicle is driven.
class AzulHeadlightProjector : public AProjector {
  DECLARE_CLASS(AzulHeadlightProjector, AProjector, 0, "zulBase")

public:
  virtual ~AzulHeadlightProjector() { ConditionalDestroy(); }
};

// A headlight glow; its corona shows while the vehicle is driven.
class AzulHeadlightCorona : public ALight {
  DECLARE_CLASS(AzulHeadlightCorona, ALight, 0, "zulBase")

public:
  virtual ~AzulHeadlightCorona() { ConditionalDestroy(); }
};

struct AzulSVehicle_eventUpdateVehicle_Parms {
  FLOAT DeltaTime;
};
typedef AzulSVehicle_eventUpdateVehicle_Parms AzulSVehicle_execUpdateVehicle_Parms;
struct AzulSVehicle_eventPawnUnClaimNavPoint_Parms {
  APawn* Pawn;
};
struct AzulSVehicle_eventControllerCoverPointStolen_Parms {
  AzulAIController* Controller;
  UActorLite* Point;
};

class AzulSVehicle : public AzulVehicle {
  DECLARE_CLASS(AzulSVehicle, AzulVehicle, 0x4, "zulBase")

public:
  // First flag word.
  static constexpr DWORD bVehicleOnGround = 0x80000000u;  // a wheel touched at the last contact update
  static constexpr DWORD bHasHandbrakeSound = 0x40000000u;
  // Second flag word.
  static constexpr DWORD bEnableHeadlights = 0x80000000u;
  static constexpr DWORD bHeadlightsFollowDriver = 0x40000000u;
  static constexpr DWORD bCheckFlip = 0x20000000u;  // run the flip test

  TArrayNoInit<USVehicleWheel*> Wheels;
  DWORD SVehicleFlags;
  FLOAT VehicleMass;
  FLOAT LastFlipCheckTime;
  FLOAT TireRadiusScale;  // multiplies every wheel radius in the wheeled drive model
  FLOAT FlipTorque;
  DWORD SVehicleFlags2;
  TArrayNoInit<AzulHeadlightCorona*> HeadlightCorona;
  TArrayNoInit<FVector> HeadlightCoronaOffset;
  FLOAT HeadlightCoronaMaxDrawScale;
  AzulHeadlightProjector* HeadlightProjector;
  FVector HeadlightProjectorOffset;
  TArrayNoInit<UActorLite*> ClaimedNavPoints;   // points this vehicle claimed
  TArrayNoInit<UActorLite*> OccupiedNavPoints;  // points it stands on
  FLOAT ClaimCheckInterval;
  FLOAT ClaimRadius;            // points within it are claimed
  FLOAT ClaimAheadDot;          // cosine limit of points claimed ahead
  FLOAT ClaimAheadDistSquared;  // squared distance limit of points claimed ahead

  virtual ~AzulSVehicle() { ConditionalDestroy(); }

  INT* GetOptimizedRepList(BYTE* InDefault, void* Retire, INT* Ptr, void* Map, void* Channel) override {
    return Ptr;
  }
  // The actor's, then "SVehicleUpdateParams".
  void PostEditChange() override;
  // The pawn's tick, then the flip test and the headlights.
  UBOOL Tick(FLOAT DeltaTime, INT TickType) override;
  // The vehicle's receive, then "VehicleStateReceived".
  void PostNetReceive() override;
  // The actor's, with physics also for an autonomous proxy.
  void TickAuthoritative(FLOAT DeltaSeconds) override;
  void TickSimulated(FLOAT DeltaSeconds) override { TickAuthoritative(DeltaSeconds); }
  // The animated pawn's, then each wheel's position from the reference pose.
  void PostBeginPlay() override;
  // Only none (0) and rigid body (13); a vehicle never walks or falls.
  void setPhysics(BYTE NewPhysics, AActor* NewFloor = nullptr, FVector NewFloorNormal = FVector(0, 0, 1)) override;
  // The actor's, then the wheel and support bones posed from the wheels.
  void physKinetic(FLOAT DeltaTime) override;
  // The actor's, "UpdateVehicle", then each wheel's force and torque.
  void preKineticStep(FLOAT DeltaTime) override;
  // The actor's, then the wheels' contacts (rigid body only).
  void preContactUpdate() override;
  void KTermSVehicleDynamics() override;
  // The pawn's arrival test by VehicleRadius and VehicleHeight.
  UBOOL ReachedDestination(FVector Dir, UActorLite* GoalActor) override;

  // Operations the rigid-body vehicle adds, in slot order: the craft's
  // model (empty here) and the claiming of navigation points.
  virtual void UpdateVehicle(FLOAT DeltaTime) {}
  virtual void ClaimUnClaimNavPoints();

  void eventUpdateVehicle(FLOAT DeltaTime);
  void eventVehicleStateReceived();
  void eventSVehicleUpdateParams();
  void eventPawnUnClaimNavPoint(APawn* Pawn);
  void eventControllerCoverPointStolen(AzulAIController* Controller, UActorLite* Point);

  DECLARE_FUNCTION(execUpdateVehicle);
  DECLARE_FUNCTION(execGraphData);
  DECLARE_FUNCTION(execClaimUnClaimNavPoints);
};

extern FNativeEntry GzulBaseAzulSVehicleNatives[];
DECLARE_NATIVE_LOOKUP(zulBase, AzulSVehicle)
