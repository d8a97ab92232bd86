// The simple vehicle: one rigid body, its chassis, held up by ray-cast
// wheels (USVehicleWheel). Script computes the driving in UpdateVehicle;
// native code applies each wheel's force and torque before a world step,
// keeps the wheels' ground contacts, poses the wheel and arm bones and keeps
// the body awake while a wheel spins. The wheel steps are free functions so
// that the game's crafts, which are not simple vehicles, share them. Engine
// and game code may include it. Main thread only.
#pragma once

#include "Engine/Actors/Pawn.h"
#include "Engine/Physics/SVehicleParts.h"

class USkeletalMesh;

struct ASVehicle_eventUpdateVehicle_Parms {
  FLOAT DeltaTime;
};
typedef ASVehicle_eventUpdateVehicle_Parms ASVehicle_execUpdateVehicle_Parms;

class ASVehicle : public AVehicle {
  DECLARE_CLASS(ASVehicle, AVehicle, 0x4, "Engine")

public:
  static constexpr DWORD bVehicleOnGround = 0x80000000u;  // SVehicleFlags: a wheel touched at the last update

  TArrayNoInit<USVehicleWheel*> WheelList;
  DWORD SVehicleFlags;

  virtual ~ASVehicle() { ConditionalDestroy(); }
  // Runs AActor's, skipping the pawn's.
  void Destroy() override;
  // The actor's, then "SVehicleUpdateParams".
  void PostEditChange() override;
  // The vehicle's, then "VehicleStateReceived".
  void PostNetReceive() override;
  void PostNetReceiveLocation() override;
  // As the rigid-body vehicle's tick; physics only when the mode is not none.
  void TickAuthoritative(FLOAT DeltaSeconds) override;
  void TickSimulated(FLOAT DeltaSeconds) override { TickAuthoritative(DeltaSeconds); }
  // The actor's, then the wheels' rest centres and arm levers.
  void PostBeginPlay() override;
  // Only none (0) and rigid body (13); other modes are ignored.
  void setPhysics(BYTE NewPhysics, AActor* NewFloor = nullptr, FVector NewFloorNormal = FVector(0, 0, 1)) override;
  // The actor's, then the wheel and arm bones posed from the wheels.
  void physKinetic(FLOAT DeltaTime) override;
  // The actor's, "UpdateVehicle", then each wheel's force and torque.
  void preKineticStep(FLOAT DeltaTime) override;
  // The repulsors, then the wheels' contacts (rigid body only).
  void preContactUpdate() override;
  void KTermSVehicleDynamics() override;
  // The craft's driving model: nothing here; game classes replace it.
  virtual void UpdateVehicle(FLOAT DeltaTime) {}

  void eventUpdateVehicle(FLOAT DeltaTime);
  void eventVehicleStateReceived();
  void eventSVehicleUpdateParams();
  DECLARE_FUNCTION(execUpdateVehicle);
  DECLARE_FUNCTION(execGraphData);
};

// The matrix from Mesh's reference frame to the actor frame: the mesh's
// orientation correction about its origin offset (no scaling).
FMatrix RefMeshToWorld(USkeletalMesh* Mesh);
// A rotation of Angle rotator units about bone axis 0 (X: roll), 1 (Y:
// pitch) or any other (Z: yaw).
FRotator WheelAxisRotation(BYTE Axis, INT Angle);
// Each wheel's RestCentre and ArmLever from the reference pose of Vehicle's
// skeletal mesh, scaled by the mesh's scale and, with bDrawScaled, by the
// actor's draw scales too; a wheel whose bone the skeleton lacks keeps its
// values. The actor's local-to-world matrix carries its draw scales, so a
// RestCentre taken through it wants the mesh's scale alone.
void SVehicleSetUpWheels(AActor* Vehicle, const TArray<USVehicleWheel*>& Wheels, UBOOL bDrawScaled);
// Adds WheelDriveForce along RollDirection at each wheel's rest centre and
// AxleTorque about SteeredAxle to Vehicle's body.
void SVehicleApplyWheelForces(AActor* Vehicle, const TArray<USVehicleWheel*>& Wheels);
// Each wheel's contact update, then its SpringOffset raised by the ray's
// start offsets; true when a wheel touches ground.
UBOOL SVehicleUpdateWheelContacts(AActor* Vehicle, const TArray<USVehicleWheel*>& Wheels);
// Spins, steers and lifts the wheel bones and turns the arm bones of
// Vehicle's skeletal mesh instance; wakes the body while a wheel spins.
void SVehiclePoseWheels(AActor* Vehicle, const TArray<USVehicleWheel*>& Wheels, FLOAT DeltaTime);
// Releases every wheel's ground contact.
void SVehicleTermWheels(const TArray<USVehicleWheel*>& Wheels);
