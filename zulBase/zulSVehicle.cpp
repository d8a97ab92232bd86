// The rigid-body vehicle base: registration, natives and events; wheel set-up
// and posing; the kit-step hooks; the frame (flip test, headlights); arrival
// and the claiming of navigation points.
#include "zulBase/zulSVehicle.h"

#include <cmath>

#include "Core/Foundation/MathUtils.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Game/Level.h"
#include "Engine/Physics/KineticBody.h"
#include "Engine/Physics/KineticGlue.h"
#include "Engine/Physics/SVehicle.h"
#include "Engine/Physics/SVehicleParts.h"
#include "Platform/Physics/KineticKit.h"
#include "zulBase/zulWeapon.h"
#include "zulBase/zulBaseNames.h"

// Carries a wheeled rigid body through the physics step and keeps its marks on the navigation
// points around it. Before a step the script event runs the craft's model and the wheel forces
// follow; contacts then set the on-ground flag, and the wheels are posed once the body has moved.
// Tick reads that flag for its flip test and switches the lights with the driving state. Claiming
// is a separate pass, started from script, that first lets go of points left behind and then walks
// the level's list for new ones.
IMPLEMENT_CLASS(AzulSVehicleFactory)
SCRIPT_LAYOUT_EMPTY(AzulSVehicleFactory)
IMPLEMENT_CLASS(AzulHeadlightProjector)
SCRIPT_LAYOUT_EMPTY(AzulHeadlightProjector)
IMPLEMENT_CLASS(AzulHeadlightCorona)
SCRIPT_LAYOUT_EMPTY(AzulHeadlightCorona)
IMPLEMENT_CLASS(AzulSVehicle)

BEGIN_SCRIPT_LAYOUT(AzulSVehicle)
  SCRIPT_PROPERTY(Wheels, 0)
  SCRIPT_BOOL(SVehicleFlags, bVehicleOnGround, ThisClass::bVehicleOnGround, 0)
  SCRIPT_BOOL(SVehicleFlags, bHasHandbrakeSound, ThisClass::bHasHandbrakeSound, 0)
  SCRIPT_PROPERTY(VehicleMass, 0)
  SCRIPT_PROPERTY(LastFlipCheckTime, 0)
  SCRIPT_PROPERTY(TireRadiusScale, 0)
  SCRIPT_PROPERTY(FlipTorque, 0)
  SCRIPT_BOOL(SVehicleFlags2, bEnableHeadlights, ThisClass::bEnableHeadlights, 0)
  SCRIPT_BOOL(SVehicleFlags2, bHeadlightsFollowDriver, ThisClass::bHeadlightsFollowDriver, 0)
  SCRIPT_BOOL(SVehicleFlags2, bCheckFlip, ThisClass::bCheckFlip, 0)
  SCRIPT_PROPERTY(HeadlightCorona, 0)
  SCRIPT_PROPERTY(HeadlightCoronaOffset, 0)
  SCRIPT_PROPERTY(HeadlightCoronaMaxDrawScale, 0)
  SCRIPT_PROPERTY(HeadlightProjector, 0)
  SCRIPT_PROPERTY(HeadlightProjectorOffset, 0)
  SCRIPT_PROPERTY(ClaimedNavPoints, 0)
  SCRIPT_PROPERTY(OccupiedNavPoints, 0)
  SCRIPT_PROPERTY(ClaimCheckInterval, 0)
  SCRIPT_PROPERTY(ClaimRadius, 0)
  SCRIPT_PROPERTY(ClaimAheadDot, 0)
  SCRIPT_PROPERTY(ClaimAheadDistSquared, 0)
END_SCRIPT_LAYOUT(AzulSVehicle)

BEGIN_SCRIPT_EVENT(AzulSVehicle, PawnUnClaimNavPoint, 0)
  SCRIPT_PARM(Pawn, 0)
END_SCRIPT_EVENT(AzulSVehicle, PawnUnClaimNavPoint)
BEGIN_SCRIPT_EVENT(AzulSVehicle, ControllerCoverPointStolen, 0)
  SCRIPT_PARM(Controller, 0)
  SCRIPT_PARM(Point, 0)
END_SCRIPT_EVENT(AzulSVehicle, ControllerCoverPointStolen)
SCRIPT_EVENT_NO_PARMS(AzulSVehicle, VehicleStateReceived, 0)
SCRIPT_EVENT_NO_PARMS(AzulSVehicle, SVehicleUpdateParams, 0)
// The "UpdateVehicle" event is this native: script overrides it and calls
// the craft's model through it.
BEGIN_SCRIPT_NATIVE_FUNCTION(AzulSVehicle, UpdateVehicle, -1, FUNC_Event)
  SCRIPT_PARM(DeltaTime, 0)
END_SCRIPT_NATIVE_FUNCTION(AzulSVehicle, UpdateVehicle, -1)
SCRIPT_NATIVE_FUNCTION_NO_PARMS(AzulSVehicle, GraphData, -1, 0)
SCRIPT_NATIVE_FUNCTION_NO_PARMS(AzulSVehicle, ClaimUnClaimNavPoints, -1, 0)

FNativeEntry GzulBaseAzulSVehicleNatives[] = {
    MAP_NATIVE(AzulSVehicle, execUpdateVehicle)
    MAP_NATIVE(AzulSVehicle, execGraphData)
    MAP_NATIVE(AzulSVehicle, execClaimUnClaimNavPoints)
    {nullptr, nullptr},
};
IMPLEMENT_NATIVE_LOOKUP(zulBase, AzulSVehicle)

// Natives and events.

void AzulSVehicle::execUpdateVehicle(FFrame& Stack, RESULT_DECL) {
  P_GET_FLOAT(DeltaTime);
  P_FINISH;
  // The call is virtual, so a script override that calls this native reaches the model of the
  // actual craft, such as the plane's.
  UpdateVehicle(DeltaTime);
}
IMPLEMENT_FUNCTION(AzulSVehicle, -1, execUpdateVehicle)

void AzulSVehicle::execGraphData(FFrame& Stack, RESULT_DECL) { P_FINISH; }
IMPLEMENT_FUNCTION(AzulSVehicle, -1, execGraphData)

void AzulSVehicle::execClaimUnClaimNavPoints(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  ClaimUnClaimNavPoints();
}
IMPLEMENT_FUNCTION(AzulSVehicle, -1, execClaimUnClaimNavPoints)

void AzulSVehicle::eventUpdateVehicle(FLOAT DeltaTime) {
  zulBase_RegisterNames();
  AzulSVehicle_eventUpdateVehicle_Parms Parms{DeltaTime};
  RaiseScriptEvent(this, ZULBASE_UpdateVehicle, &Parms);
}

void AzulSVehicle::eventVehicleStateReceived() {
  zulBase_RegisterNames();
  RaiseScriptEvent(this, ZULBASE_VehicleStateReceived, nullptr);
}

void AzulSVehicle::eventSVehicleUpdateParams() {
  zulBase_RegisterNames();
  RaiseScriptEvent(this, ZULBASE_SVehicleUpdateParams, nullptr);
}

void AzulSVehicle::eventPawnUnClaimNavPoint(APawn* Pawn) {
  zulBase_RegisterNames();
  AzulSVehicle_eventPawnUnClaimNavPoint_Parms Parms{Pawn};
  RaiseScriptEvent(this, ZULBASE_PawnUnClaimNavPoint, &Parms);
}

void AzulSVehicle::eventControllerCoverPointStolen(AzulAIController* Controller, UActorLite* Point) {
  zulBase_RegisterNames();
  AzulSVehicle_eventControllerCoverPointStolen_Parms Parms{Controller, Point};
  RaiseScriptEvent(this, ZULBASE_ControllerCoverPointStolen, &Parms);
}

// Hooks of the actor.

void AzulSVehicle::PostEditChange() {
  AActor::PostEditChange();
  // Script is told after the actor has handled the edit, so it can bring its vehicle parameters up
  // to date.
  eventSVehicleUpdateParams();
}

void AzulSVehicle::PostNetReceive() {
  AzulVehicle::PostNetReceive();
  // The event comes after the base has dealt with the received values, so script reacts to the
  // finished update.
  eventVehicleStateReceived();
}

void AzulSVehicle::TickAuthoritative(FLOAT DeltaSeconds) {
  // This runs first because it can destroy the actor or change its physics mode, and the test
  // below has to see the outcome.
  AActor::TickAuthoritative(DeltaSeconds);
  // The actor's tick leaves an autonomous proxy's physics out; a vehicle's
  // body runs there too.
  if (LocalNetRole == ROLE_AutonomousProxy && !(ActorFlags & bDestroyed) && PhysicsMode != PHYS_None)
    performPhysics(DeltaSeconds);
}

void AzulSVehicle::setPhysics(BYTE NewPhysics, AActor* NewFloor, FVector NewFloorNormal) {
  // A request for any other mode is dropped without a sign to the caller, and the present mode
  // stays.
  if (NewPhysics == PHYS_None || NewPhysics == PHYS_Kinetic)
    AActor::setPhysics(NewPhysics, NewFloor, NewFloorNormal);
}

// Counterpart of the wheel set-up in PostBeginPlay.
void AzulSVehicle::KTermSVehicleDynamics() { SVehicleTermWheels(Wheels); }

UBOOL AzulSVehicle::ReachedDestination(FVector Dir, UActorLite* GoalActor) {
  // The class default supplies the standard height, passed beside this vehicle's own, which may
  // differ from it; without a default object the own height serves for both.
  const AzulSVehicle* Defaults = (const AzulSVehicle*)GetClass()->GetDefaultObject();
  return ReachedDestinationWithin(Dir, GoalActor, VehicleRadius, VehicleHeight,
                                  Defaults ? Defaults->VehicleHeight : VehicleHeight);
}

// Wheels.

void AzulSVehicle::PostBeginPlay() {
  AzulVehicle::PostBeginPlay();
  SVehicleSetUpWheels(this, Wheels, 1);
}

void AzulSVehicle::preKineticStep(FLOAT DeltaTime) {
  AzulVehicle::preKineticStep(DeltaTime);
  // The model runs before the wheel forces are applied, so what it sets on the wheels counts in
  // this same step.
  eventUpdateVehicle(DeltaTime);
  SVehicleApplyWheelForces(this, Wheels);
}

void AzulSVehicle::preContactUpdate() {
  AzulVehicle::preContactUpdate();
  // Outside rigid-body physics the on-ground flag keeps its last value.
  if (PhysicsMode != PHYS_Kinetic)
    return;
  // Cleared first, so that the flag falls as soon as the contact update reports no wheel on the
  // ground.
  SVehicleFlags &= ~bVehicleOnGround;
  if (SVehicleUpdateWheelContacts(this, Wheels))
    SVehicleFlags |= bVehicleOnGround;
}

void AzulSVehicle::physKinetic(FLOAT DeltaTime) {
  AzulVehicle::physKinetic(DeltaTime);
  // The wheels are posed after the base has moved the body, so they match its new place.
  SVehiclePoseWheels(this, Wheels, DeltaTime);
}

// The frame.

UBOOL AzulSVehicle::Tick(FLOAT DeltaTime, INT TickType) {
  if (!AzulVehicle::Tick(DeltaTime, TickType))
    return 0;
  // A vehicle on its way out, or one without a player in a viewports-only tick, still reports a
  // done tick but skips the flip test and the lights.
  if (IsPendingKill() || (TickType == LEVELTICK_ViewportsOnly && !PlayerControlled()))
    return 1;
  const FLOAT T = Now();
  // The time is stamped only when a test was really made. After a check at 10.0 nothing happens at
  // 10.4; a vehicle in the air from 10.5 until it lands at 11.2 is tested on landing.
  if (LocalNetRole == ROLE_Authority && (SVehicleFlags2 & bCheckFlip) && T - LastFlipCheckTime > 0.5f) {
    UKineticParams* Params = Cast<UKineticParams>(RigidBodyParams);
    if (Params &&
        ((Params->CollisionFlags & UKineticParamsCollision::bContactingWorld) || (SVehicleFlags & bVehicleOnGround))) {
      // The flip event is raised even with nobody at the wheel; a driver, if there is one, is then
      // made to leave.
      if (eventNeedsFlip() && Driver)
        eventKDriverLeave(1);
      LastFlipCheckTime = T;
    }
  }
  // A dedicated server draws nothing and skips the lights; a missing LevelInfo counts as a machine
  // that draws.
  if (!LevelInfo || LevelInfo->NetworkMode != NM_DedicatedServer) {
    const UBOOL bLit = (VehicleFlags & bDriving) != 0;
    // Re-attached every frame so the beam follows the vehicle.
    if (HeadlightProjector) {
      // Detaching comes first in either case, so an unlit projector simply stays detached.
      HeadlightProjector->Detach(0);
      if (bLit)
        HeadlightProjector->Attach(nullptr, nullptr);
    }
    for (INT i = 0; i < HeadlightCorona.Num(); i++) {
      if (AzulHeadlightCorona* Corona = HeadlightCorona(i)) {
        if (bLit)
          Corona->ActorFlags |= bCorona;
        else
          Corona->ActorFlags &= ~bCorona;
      }
    }
  }
  return 1;
}

// Navigation points.

namespace {

// Sets or clears a node's vehicle-occupied flag (nothing for what is no node).
void SetVehicleOccupied(UActorLite* Point, UBOOL bOccupied) {
  if (DWORD* Flags = NodeNavFlags(Point))
    *Flags = bOccupied ? (*Flags | ANavigationPoint::bVehicleOccupied) : (*Flags & ~ANavigationPoint::bVehicleOccupied);
}

}  // namespace

// Works in three passes whose order matters: occupied points are released, then claimed ones, and
// only then are new ones taken. The two lists are this vehicle's own record, while the flag and
// the claimer live on the node and are shared with others.
void AzulSVehicle::ClaimUnClaimNavPoints() {
  zulBase_RegisterNames();
  auto DistanceTo = [this](UActorLite* Point) { return (NodeLocation(Point) - Location).Size(); };
  // Walking from the end keeps the indexes still to come valid when an entry is removed.
  for (INT i = OccupiedNavPoints.Num() - 1; i >= 0; i--) {
    UActorLite* Point = OccupiedNavPoints(i);
    if (!Point || DistanceTo(Point) > VehicleRadius) {
      if (Point)
        SetVehicleOccupied(Point, 0);
      OccupiedNavPoints.Remove(i);
    }
  }
  OccupiedNavPoints.Shrink();
  for (INT i = ClaimedNavPoints.Num() - 1; i >= 0; i--) {
    UActorLite* Point = ClaimedNavPoints(i);
    // Only the radius counts here, not the ahead test. With a ClaimRadius of 500, a point 800
    // ahead is let go in this pass and can be claimed again further down in the same call.
    if (!Point || DistanceTo(Point) > ClaimRadius) {
      APawn** Claimer = Point ? NodeClaimer(Point) : nullptr;
      // The list may hold points that someone else has claimed, so the claimer is cleared only if
      // it is still this vehicle.
      if (Claimer && *Claimer == this)
        *Claimer = nullptr;
      ClaimedNavPoints.Remove(i);
    }
  }
  ClaimedNavPoints.Shrink();
  if (!LevelInfo)
    return;
  // The facing includes pitch, so on a slope the ahead test tilts with the vehicle.
  const FVector Facing = Rotation.Vector();
  for (UActorLite* Point = LevelInfo->FirstNavigationPoint; Point; Point = Point->NextNavigationPoint) {
    const FVector Delta = NodeLocation(Point) - Location;
    const FLOAT Distance = Delta.Size();
    if (Distance <= VehicleRadius) {
      OccupiedNavPoints.AddUniqueItem(Point);
      // The flag is set again on each pass, even for a point already listed, which restores it if
      // another vehicle cleared it on leaving.
      SetVehicleOccupied(Point, 1);
    }
    // ClaimAheadDot is the cosine of the half angle of a cone around the facing: 0.9 admits points
    // up to about 26 degrees off, and a higher value narrows it.
    const UBOOL bAhead = Delta.SizeSquared() <= ClaimAheadDistSquared && (Delta.SafeNormal() | Facing) > ClaimAheadDot;
    if ((Distance > ClaimRadius && !bAhead) || ClaimedNavPoints.FindItemIndex(Point) != INDEX_NONE)
      continue;
    // The point is listed before its claimer is known, so being in the list does not prove a
    // claim. It also means that the claimer is not looked at again while the point stays listed.
    ClaimedNavPoints.AddItem(Point);
    APawn** Claimer = NodeClaimer(Point);
    if (!Claimer)
      continue;
    // A free point is taken at once. A taken one changes hands only if its claimer is an AzulPawn
    // with an AzulAIController; any other claimer keeps it.
    if (!*Claimer) {
      *Claimer = this;
    } else if (AzulPawn* Soldier = *Claimer != this ? Cast<AzulPawn>(*Claimer) : nullptr) {
      // Another soldier gives way to the vehicle; a point the vehicle holds
      // already stays as it is.
      if (AzulAIController* Mind = Cast<AzulAIController>(Soldier->Controller)) {
        // The soldier lets go before the vehicle is written in, so a script that clears the
        // claimer cannot wipe out the new claim.
        eventPawnUnClaimNavPoint(Soldier);
        *Claimer = this;
        // Raised last, so the point already belongs to the vehicle when the soldier's controller
        // hears of the loss.
        eventControllerCoverPointStolen(Mind, Point);
      }
    }
  }
}
