// The script events the movement physics raises, with their tables. Each is
// sent only when the receiver probes its name, except FellOutOfWorld,
// NotifyJumpApex and KeyFrameReached, which are always sent.
#include "Core/Object/ScriptLayout.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Mover.h"
#include "Engine/Actors/Pawn.h"

// Carries movement events from native code to script. An event function packs its arguments into a
// parameter record and passes it to RaiseScriptEvent with the event's name, or passes null when
// there are no parameters. The table beside a record lists its fields in the order of the struct,
// and the brace initialisers fill them by position, so a changed parameter has to be changed in
// all three. Answers come back through the record itself. Handlers run inside the call and may
// change or destroy the actor, so movement code has to test its state again afterwards.
struct AActor_eventHitWall_Parms {
  FVector HitLocation;
  FVector HitNormal;
  AActor* Wall;
};
BEGIN_SCRIPT_EVENT(AActor, HitWall, 0)
  SCRIPT_PARM(HitLocation, 0)
  SCRIPT_PARM(HitNormal, 0)
  SCRIPT_PARM(Wall, 0)
END_SCRIPT_EVENT(AActor, HitWall)

struct AActor_eventLanded_Parms {
  FVector HitLocation;
  FVector HitNormal;
};
BEGIN_SCRIPT_EVENT(AActor, Landed, 0)
  SCRIPT_PARM(HitLocation, 0)
  SCRIPT_PARM(HitNormal, 0)
END_SCRIPT_EVENT(AActor, Landed)

SCRIPT_EVENT_NO_PARMS(AActor, Falling, 0)
SCRIPT_EVENT_NO_PARMS(AActor, EndedRotation, 0)

typedef AActor_eventOther_Parms AActor_eventPostTouch_Parms;
// The record is an alias of the shared one with a single actor, so the field is named Other here
// as well.
BEGIN_SCRIPT_EVENT(AActor, PostTouch, 0)
  SCRIPT_PARM(Other, 0)
END_SCRIPT_EVENT(AActor, PostTouch)

struct AActor_eventFellOutOfWorld_Parms {
  BYTE KillType;
};
BEGIN_SCRIPT_EVENT(AActor, FellOutOfWorld, 0)
  SCRIPT_PARM(KillType, 0)
END_SCRIPT_EVENT(AActor, FellOutOfWorld)

typedef AActor_eventOther_Parms APhysicsVolume_eventPhysicsChangedFor_Parms;
BEGIN_SCRIPT_EVENT(APhysicsVolume, PhysicsChangedFor, 0)
  SCRIPT_PARM(Other, 0)
END_SCRIPT_EVENT(APhysicsVolume, PhysicsChangedFor)

struct APawn_eventModifyVelocity_Parms {
  FLOAT DeltaTime;
  // The velocity before this update; the current one is read from the pawn itself.
  FVector OldVelocity;
};
BEGIN_SCRIPT_EVENT(APawn, ModifyVelocity, 0)
  SCRIPT_PARM(DeltaTime, 0)
  SCRIPT_PARM(OldVelocity, 0)
END_SCRIPT_EVENT(APawn, ModifyVelocity)

// The four posture events share one record: the change of the half-height.
struct APawn_eventPosture_Parms {
  FLOAT HeightAdjust;
};
// The aliases give each posture event a record under its own name, though the functions fill the
// shared type.
typedef APawn_eventPosture_Parms APawn_eventStartCrouch_Parms;
typedef APawn_eventPosture_Parms APawn_eventEndCrouch_Parms;
typedef APawn_eventPosture_Parms APawn_eventStartProne_Parms;
typedef APawn_eventPosture_Parms APawn_eventEndProne_Parms;
// Produces both the table and the event function from one name, so the two cannot drift apart. The
// name has to match an ENGINE_ name and a declared event function of APawn.
#define PAWN_POSTURE_EVENT(EventName)             \
  BEGIN_SCRIPT_EVENT(APawn, EventName, 0)         \
    SCRIPT_PARM(HeightAdjust, 0)                  \
  END_SCRIPT_EVENT(APawn, EventName)              \
  void APawn::event##EventName(FLOAT HeightAdjust) { \
    if (!IsProbing(ENGINE_##EventName))           \
      return;                                     \
    APawn_eventPosture_Parms Parms{HeightAdjust}; \
    RaiseScriptEvent(this, ENGINE_##EventName, &Parms); \
  }
PAWN_POSTURE_EVENT(StartCrouch)
PAWN_POSTURE_EVENT(EndCrouch)
PAWN_POSTURE_EVENT(StartProne)
PAWN_POSTURE_EVENT(EndProne)
#undef PAWN_POSTURE_EVENT

struct AController_eventNotifyHitWall_Parms {
  FVector HitNormal;
  AActor* Wall;
  // The script's bool is held in a full DWORD and compared with zero, not with 1.
  DWORD ReturnValue;
};
BEGIN_SCRIPT_EVENT(AController, NotifyHitWall, 0)
  SCRIPT_PARM(HitNormal, 0)
  SCRIPT_PARM(Wall, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_EVENT(AController, NotifyHitWall)

struct AController_eventNotifyLanded_Parms {
  FVector HitNormal;
  DWORD ReturnValue;
};
BEGIN_SCRIPT_EVENT(AController, NotifyLanded, 0)
  SCRIPT_PARM(HitNormal, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_EVENT(AController, NotifyLanded)

SCRIPT_EVENT_NO_PARMS(AController, MayFall, 0)
SCRIPT_EVENT_NO_PARMS(AController, NotifyJumpApex, 0)
SCRIPT_EVENT_NO_PARMS(AMover, KeyFrameReached, 0)

void AActor::eventHitWall(FVector HitLocation, FVector HitNormal, AActor* Wall) {
  // Testing first saves building the record for a receiver that does not listen.
  if (!IsProbing(ENGINE_HitWall))
    return;
  AActor_eventHitWall_Parms Parms{HitLocation, HitNormal, Wall};
  RaiseScriptEvent(this, ENGINE_HitWall, &Parms);
}

void AActor::eventLanded(FVector HitLocation, FVector HitNormal) {
  if (!IsProbing(ENGINE_Landed))
    return;
  AActor_eventLanded_Parms Parms{HitLocation, HitNormal};
  RaiseScriptEvent(this, ENGINE_Landed, &Parms);
}

// FallFromLedge raises this before it changes the mode, so a handler can choose another one. After
// a failed step up the mode is already falling.
void AActor::eventFalling() {
  if (IsProbing(ENGINE_Falling))
    RaiseScriptEvent(this, ENGINE_Falling, nullptr);
}

void AActor::eventEndedRotation() {
  if (IsProbing(ENGINE_EndedRotation))
    RaiseScriptEvent(this, ENGINE_EndedRotation, nullptr);
}

void AActor::eventPostTouch(AActor* Other) {
  if (!IsProbing(ENGINE_PostTouch))
    return;
  AActor_eventPostTouch_Parms Parms{Other};
  RaiseScriptEvent(this, ENGINE_PostTouch, &Parms);
}

void AActor::eventFellOutOfWorld(BYTE KillType) {
  AActor_eventFellOutOfWorld_Parms Parms{KillType};
  RaiseScriptEvent(this, ENGINE_FellOutOfWorld, &Parms);
}

void APhysicsVolume::eventPhysicsChangedFor(AActor* Other) {
  if (!IsProbing(ENGINE_PhysicsChangedFor))
    return;
  APhysicsVolume_eventPhysicsChangedFor_Parms Parms{Other};
  RaiseScriptEvent(this, ENGINE_PhysicsChangedFor, &Parms);
}

// Called from calcVelocity before the speed limit, so a velocity set by the handler is still
// limited.
void APawn::eventModifyVelocity(FLOAT DeltaTime, FVector OldVelocity) {
  if (!IsProbing(ENGINE_ModifyVelocity))
    return;
  APawn_eventModifyVelocity_Parms Parms{DeltaTime, OldVelocity};
  RaiseScriptEvent(this, ENGINE_ModifyVelocity, &Parms);
}

UBOOL AController::eventNotifyHitWall(FVector HitNormal, AActor* Wall) {
  // ReturnValue starts at 0, so a controller that does not probe the event answers no.
  AController_eventNotifyHitWall_Parms Parms{HitNormal, Wall, 0};
  if (IsProbing(ENGINE_NotifyHitWall))
    RaiseScriptEvent(this, ENGINE_NotifyHitWall, &Parms);
  // Read after the call, since the handler's answer is written into the record.
  return Parms.ReturnValue != 0;
}

UBOOL AController::eventNotifyLanded(FVector HitNormal) {
  // The same rule as for a wall hit: without a handler the answer is no.
  AController_eventNotifyLanded_Parms Parms{HitNormal, 0};
  if (IsProbing(ENGINE_NotifyLanded))
    RaiseScriptEvent(this, ENGINE_NotifyLanded, &Parms);
  return Parms.ReturnValue != 0;
}

// StepsBackAtLedge raises this before reading the pawn's flags, so the handler can still decide
// whether the pawn falls.
void AController::eventMayFall() {
  if (IsProbing(ENGINE_MayFall))
    RaiseScriptEvent(this, ENGINE_MayFall, nullptr);
}

void AController::eventNotifyJumpApex() { RaiseScriptEvent(this, ENGINE_NotifyJumpApex, nullptr); }

void AMover::eventKeyFrameReached() { RaiseScriptEvent(this, ENGINE_KeyFrameReached, nullptr); }
