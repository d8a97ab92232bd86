// Registration and script tables of the rigid-body vehicles.
#include "Engine/Physics/KVehicle.h"

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/EngineNames.h"

// bBraking is a single bit inside CarFlags, so it is registered through that field and its mask.
// The two joint pointers are registered as native members, not as script properties.
IMPLEMENT_CLASS(AKVehicle)
BEGIN_SCRIPT_LAYOUT(AKVehicle)
  SCRIPT_PROPERTY(Steering, 0)
  SCRIPT_PROPERTY(Throttle, 0)
END_SCRIPT_LAYOUT(AKVehicle)
IMPLEMENT_CLASS(AKCar)
BEGIN_SCRIPT_LAYOUT(AKCar)
  SCRIPT_PROPERTY(Gear, 0)
  SCRIPT_BOOL(CarFlags, bBraking, ThisClass::bBraking, 0)
  SCRIPT_PROPERTY(ThrottleSpeedRef, 0)
  SCRIPT_PROPERTY(TargetLookAheadDist, 0)
  SCRIPT_PROPERTY(NearBrakeThrottle, 0)
  SCRIPT_PROPERTY(FarBrakeThrottle, 0)
  SCRIPT_PROPERTY(MaxSteerAngle, 0)
  SCRIPT_PROPERTY(RouteTarget, 0)
  SCRIPT_PROPERTY(NextRouteTarget, 0)
  SCRIPT_PROPERTY(FrontLeftWheel, 0)
  SCRIPT_PROPERTY(FrontRightWheel, 0)
  SCRIPT_NATIVE(FrontLeftJoint)
  SCRIPT_NATIVE(FrontRightJoint)
END_SCRIPT_LAYOUT(AKCar)

SCRIPT_EVENT_NO_PARMS(AKVehicle, KVehicleUpdateParams, 0)
SCRIPT_EVENT_NO_PARMS(AKVehicle, VehicleStateReceived, 0)
SCRIPT_NATIVE_FUNCTION_NO_PARMS(AKVehicle, GraphData, -1, 0)

// Natives by name.
FNativeEntry GEngineAKVehicleNatives[] = {
    MAP_NATIVE(AKVehicle, execGraphData)
    {nullptr, nullptr},
};
// The lookup uses the table above, whose null pair marks its end.
IMPLEMENT_NATIVE_LOOKUP(Engine, AKVehicle)

// A debugging aid of the driving script: does nothing.
void AKVehicle::execGraphData(FFrame& Stack, RESULT_DECL) { P_FINISH; }
IMPLEMENT_FUNCTION(AKVehicle, -1, execGraphData)

void AKVehicle::eventKVehicleUpdateParams() { RaiseScriptEvent(this, ENGINE_KVehicleUpdateParams, nullptr); }
void AKVehicle::eventVehicleStateReceived() { RaiseScriptEvent(this, ENGINE_VehicleStateReceived, nullptr); }

void AKVehicle::PostEditChange() {
  AActor::PostEditChange();
  eventKVehicleUpdateParams();
}

// Script is told last, once the base class has handled the received state.
void AKVehicle::PostNetReceive() {
  APawn::PostNetReceive();
  eventVehicleStateReceived();
}

// Physics runs only if the script and life span step returns nonzero. Simulated vehicles come
// through here too, and since setPhysics is overridden to do nothing, requests made through it
// during the tick leave the mode as it was.
void AKVehicle::TickAuthoritative(FLOAT DeltaSeconds) {
  if (TickScriptAndLifeSpan(DeltaSeconds))
    performPhysics(DeltaSeconds);
}
