// The triggered script's fields, registration, latent waits with their polls
// and the navigation point natives.
#include "zulScripted/TriggeredScript.h"

#include "Core/Foundation/MathUtils.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/ControllerLatent.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Client/Sound.h"
#include "Engine/Game/Level.h"
#include "zulAI/Mind.h"
#include "zulAI/NavigationController.h"
#include "zulBase/AIUnits.h"
#include "zulBase/zulPawn.h"
#include "zulBase/zulSVehicle.h"
#include "zulScripted/zulScriptedNames.h"

using ControllerLatent::SetLatentAction;

// Each wait follows one pattern: a script-called native checks its arguments, stores what it waits
// for in the object's fields and sets a latent action, whose poll then tests those fields until it
// clears the action.
IMPLEMENT_CLASS(ATriggeredScript)

BEGIN_SCRIPT_STRUCT(FActorCacheEntry, "ActorCacheEntry")
  SCRIPT_PROPERTY(CacheKey, 0)
  SCRIPT_PROPERTY(CacheFlags, 0)
  SCRIPT_PROPERTY(Actors, 0)
END_SCRIPT_STRUCT(FActorCacheEntry)
SCRIPT_STRUCT_HOME(FActorCacheEntry, ATriggeredScript)

BEGIN_SCRIPT_LAYOUT(ATriggeredScript)
  SCRIPT_BOOL(ScriptFlags, bEnabled, ThisClass::bEnabled, 0)
  SCRIPT_PROPERTY(KeyWaitDeadline, 0)
  SCRIPT_FIXED_ARRAY(InterceptedKeys, 0)
  SCRIPT_PROPERTY(ButtonWaitDeadline, 0)
  SCRIPT_PROPERTY(ButtonMask, 0)
  SCRIPT_BOOL(WaitFlags, bWaitFlags_80000000, ThisClass::bWaitFlags_80000000, 0)
  SCRIPT_BOOL(WaitFlags, bWaitFlags_40000000, ThisClass::bWaitFlags_40000000, 0)
  SCRIPT_BOOL(WaitFlags, bSkipTimeWaits, ThisClass::bSkipTimeWaits, 0)
  SCRIPT_FIXED_ARRAY(ActorCache, 0)
  SCRIPT_PROPERTY(SavedTag, 0)
  SCRIPT_PROPERTY(WaitPawn, 0)
  SCRIPT_PROPERTY(UnitMemberCount, 0)
  SCRIPT_PROPERTY(WaitUnit, 0)
  SCRIPT_PROPERTY(WaitController, 0)
  SCRIPT_PROPERTY(WaitUntilTime, 0)
  SCRIPT_FIXED_ARRAY(ScriptText, 0)
  SCRIPT_PROPERTY(InterceptSound, 0)
  SCRIPT_PROPERTY(InterceptSoundName, 0)
  SCRIPT_BOOL(InterceptFlags, bSilentIntercept, ThisClass::bSilentIntercept, 0)
END_SCRIPT_LAYOUT(ATriggeredScript)

BEGIN_SCRIPT_EVENT(ATriggeredScript, GetAbsoluteTime, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_EVENT(ATriggeredScript, GetAbsoluteTime)

// Script declarations of the natives found by name.

struct ATriggeredScript_execACTION_WaitForEvent_Parms {
  // The struct fields and the SCRIPT_PARM lines list the same parameters in the same order, which
  // is also the order in which the native reads them. A new parameter goes into all three places.
  FName EventName;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, ACTION_WaitForEvent, -1, 0)
  SCRIPT_PARM(EventName, 0)
END_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, ACTION_WaitForEvent, -1)

struct ATriggeredScript_execACTION_WaitForPawnMoveTo_Parms {
  // Typed as any actor; the native narrows it to a pawn with a controller and starts no wait for
  // anything else.
  AActor* Pawn;
  FVector Dest;
  // When the script leaves this out, the native reads null.
  AActor* Focus;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, ACTION_WaitForPawnMoveTo, -1, 0)
  SCRIPT_PARM(Pawn, 0)
  SCRIPT_PARM(Dest, 0)
  SCRIPT_PARM(Focus, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, ACTION_WaitForPawnMoveTo, -1)

struct ATriggeredScript_execACTION_WaitForPawnRotateToward_Parms {
  AActor* Pawn;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, ACTION_WaitForPawnRotateToward, -1, 0)
  SCRIPT_PARM(Pawn, 0)
END_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, ACTION_WaitForPawnRotateToward, -1)

struct ATriggeredScript_execACTION_WaitForTankMoveTo_Parms {
  AActor* Pawn;
  // A plain object, because the target may be a light point rather than an actor; the native
  // requires that it casts to UActorLite.
  UObject* Dest;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, ACTION_WaitForTankMoveTo, -1, 0)
  SCRIPT_PARM(Pawn, 0)
  SCRIPT_PARM(Dest, 0)
END_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, ACTION_WaitForTankMoveTo, -1)

typedef ATriggeredScript_execACTION_WaitForPawnRotateToward_Parms ATriggeredScript_execACTION_WaitForTankRotateToward_Parms;
BEGIN_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, ACTION_WaitForTankRotateToward, -1, 0)
  SCRIPT_PARM(Pawn, 0)
END_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, ACTION_WaitForTankRotateToward, -1)

struct ATriggeredScript_execACTION_WaitForAnimEnd_Parms {
  APawn* Pawn;
  INT Channel;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, ACTION_WaitForAnimEnd, -1, 0)
  SCRIPT_PARM(Pawn, 0)
  SCRIPT_PARM(Channel, 0)
END_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, ACTION_WaitForAnimEnd, -1)

struct ATriggeredScript_execWaitForAbsoluteTime_Parms {
  FLOAT Time;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, WaitForAbsoluteTime, -1, 0)
  SCRIPT_PARM(Time, 0)
END_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, WaitForAbsoluteTime, -1)

struct ATriggeredScript_execACTION_WaitForUnitMoveTo_Parms {
  AActor* Unit;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, ACTION_WaitForUnitMoveTo, -1, 0)
  SCRIPT_PARM(Unit, 0)
END_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, ACTION_WaitForUnitMoveTo, -1)

struct ATriggeredScript_execGetNavigationPointMatchesTag_Parms {
  FName Tag;
  // The return value comes after the parameters; the native writes it through Result as an object
  // pointer.
  UObject* ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, GetNavigationPointMatchesTag, -1, 0)
  SCRIPT_PARM(Tag, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, GetNavigationPointMatchesTag, -1)

struct ATriggeredScript_execBlockNavigationPointMatchesTag_Parms {
  FName Tag;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, BlockNavigationPointMatchesTag, -1, 0)
  SCRIPT_PARM(Tag, 0)
END_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, BlockNavigationPointMatchesTag, -1)
typedef ATriggeredScript_execBlockNavigationPointMatchesTag_Parms
    ATriggeredScript_execUnBlockNavigationPointMatchesTag_Parms;
BEGIN_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, UnBlockNavigationPointMatchesTag, -1, 0)
  SCRIPT_PARM(Tag, 0)
END_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, UnBlockNavigationPointMatchesTag, -1)

struct ATriggeredScript_execACTION_SetAlwaysTick_Parms {
  // A script bool travels as a whole DWORD, hence SCRIPT_BOOL_PARM here and P_GET_UBOOL in the
  // native.
  DWORD bAlways;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, ACTION_SetAlwaysTick, -1, 0)
  SCRIPT_BOOL_PARM(bAlways, 0)
END_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, ACTION_SetAlwaysTick, -1)

SCRIPT_NATIVE_FUNCTION_NO_PARMS(ATriggeredScript, CleanupDestroyedActors, -1, 0)

namespace {

// Yaw units within which a turn counts as done.
constexpr INT FacingYawTolerance = 2000;

// A navigation point's tag: an actor point's actor tag, a light point's own.
FName NodeTag(UActorLite* Node) {
  if (UNavigationPointLite* Lite = Cast<UNavigationPointLite>(Node))
    return Lite->NodeName;
  if (AActor* Actor = Cast<AActor>(Node))
    return Actor->Tag;
  // Any other kind of node counts as untagged, so a search for NAME_None matches it too.
  return NAME_None;
}

// Where a move target stands: an actor's location, or a light point's.
FVector TargetLocation(UActorLite* Target) { return NodeLocation(Target); }

// The flattened direction toward Target and the vehicle's flattened facing:
// their dot product and the Z of facing ^ direction.
void FlatAim(const APawn* Vehicle, FVector Target, FLOAT& Dot, FLOAT& CrossZ) {
  // Heights are dropped on both sides, so a target far above or below does not lower the dot
  // product and spoil the aim. From and Target are copies; the vehicle is not changed.
  FVector From = Vehicle->Location;
  From.Z = 0.f;
  Target.Z = 0.f;
  // A target straight above or below leaves a zero vector, which SafeNormal returns as zero, so
  // Dot and CrossZ both become 0.
  const FVector Dir = (Target - From).SafeNormal();
  // Yaw alone is used, so a vehicle pitched on a slope still gets a unit facing in the ground
  // plane.
  const FVector Facing = FRotator(0, Vehicle->Rotation.Yaw, 0).Vector();
  Dot = Facing | Dir;
  CrossZ = (Facing ^ Dir).Z;
}

// +1 steers toward a target on the right of facing ^ direction, -1 left.
FLOAT SteerToward(FLOAT CrossZ) { return CrossZ < 0.f ? 1.f : -1.f; }

// Lets the waits treat a null actor, an actor that is no pawn and a pawn without a controller
// alike. The check holds only for the moment of the call, so the polls that use the controller
// test it again.
APawn* PawnWithController(AActor* Actor) {
  APawn* Pawn = Cast<APawn>(Actor);
  return Pawn && Pawn->Controller ? Pawn : nullptr;
}

}  // namespace

FLOAT ATriggeredScript::eventGetAbsoluteTime() {
  // Starts at 0, which is what the caller gets unless the script's event writes a return value.
  ATriggeredScript_eventGetAbsoluteTime_Parms Parms{0.f};
  RaiseScriptEvent(this, ZULSCRIPTED_GetAbsoluteTime, &Parms);
  return Parms.ReturnValue;
}

// Event waits.

void ATriggeredScript::execACTION_WaitForEvent(FFrame& Stack, RESULT_DECL) {
  P_GET_NAME(EventName);
  P_FINISH;
  zulScripted_RegisterNames();
  // The old tag must be saved before it is overwritten, since the poll recognises the end of the
  // wait by comparing the two. If EventName equals the present tag, the first poll already ends
  // the wait.
  SavedTag = Tag;
  Tag = EventName;
  // A nonzero number makes the script's state code wait while the native of that number is polled;
  // the poll passes 0 to let the script go on.
  SetLatentAction(this, NATIVE_PollWaitForEvent);
}
IMPLEMENT_FUNCTION(ATriggeredScript, -1, execACTION_WaitForEvent)

// The script's event handling puts the tag back when the event arrives.
void ATriggeredScript::execPollACTION_WaitForEvent(FFrame& Stack, RESULT_DECL) {
  if (Tag == SavedTag)
    SetLatentAction(this, 0);
}
// Polls are registered under a number, because SetLatentAction names them by it; the natives
// registered with -1 are found by name through the table at the end.
IMPLEMENT_FUNCTION(ATriggeredScript, NATIVE_PollWaitForEvent, execPollACTION_WaitForEvent)

// Pawn waits.

// The same preparation as the controller's MoveTo, with the wait held here.
void ATriggeredScript::execACTION_WaitForPawnMoveTo(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(AActor, PawnActor);
  P_GET_STRUCT(FVector, Dest);
  P_GET_OBJECT_OPTX(AActor, Focus, nullptr);
  P_FINISH;
  APawn* Mover = PawnWithController(PawnActor);
  // Returning before SetLatentAction means no wait at all: the script goes straight on. The
  // parameters have been read to P_FINISH by then, which the script's code stream needs on every
  // path.
  if (!Mover)
    return;
  // The pawn, tank and animation waits share WaitPawn, which works because the object holds one
  // latent action at a time.
  WaitPawn = Mover;
  SetLatentAction(this, NATIVE_PollWaitForPawnMoveTo);
  // Starts the move on the pawn's controller, while the latent action sits on this script; the
  // poll below then steps the same controller.
  Mover->Controller->BeginMoveTo(Dest, Focus);
}
IMPLEMENT_FUNCTION(ATriggeredScript, -1, execACTION_WaitForPawnMoveTo)

void ATriggeredScript::execPollACTION_WaitForPawnMoveTo(FFrame& Stack, RESULT_DECL) {
  // The order of the tests guards the call: a pawn or controller lost during the wait ends it
  // before StepMoveTo is reached. Otherwise StepMoveTo runs once per poll and a nonzero result
  // ends the wait.
  if (!WaitPawn || !WaitPawn->Controller || WaitPawn->Controller->StepMoveTo())
    SetLatentAction(this, 0);
}
IMPLEMENT_FUNCTION(ATriggeredScript, NATIVE_PollWaitForPawnMoveTo, execPollACTION_WaitForPawnMoveTo)

void ATriggeredScript::execACTION_WaitForPawnRotateToward(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(AActor, PawnActor);
  P_FINISH;
  APawn* Turner = PawnWithController(PawnActor);
  if (!Turner)
    return;
  // Only watches the turn: neither this native nor its poll sets DesiredRotation.
  WaitPawn = Turner;
  SetLatentAction(this, NATIVE_PollWaitForPawnRotateToward);
}
IMPLEMENT_FUNCTION(ATriggeredScript, -1, execACTION_WaitForPawnRotateToward)

// Within the tolerance either way round the 65536-unit circle.
void ATriggeredScript::execPollACTION_WaitForPawnRotateToward(FFrame& Stack, RESULT_DECL) {
  if (!WaitPawn) {
    SetLatentAction(this, 0);
    return;
  }
  // The mask brings the current yaw into 0 to 65535, and the second test catches turns across the
  // zero point. Desired 500 and yaw -300, masked to 65236, differ by 64736, more than 63535, so
  // the turn counts as done though only 800 units remain. Desired 10000 against yaw 7000 differs
  // by 3000 and keeps waiting.
  const INT Delta = Abs(WaitPawn->DesiredRotation.Yaw - (WaitPawn->Rotation.Yaw & 0xFFFF));
  if (Delta < FacingYawTolerance || Delta > 65536 - FacingYawTolerance - 1)
    SetLatentAction(this, 0);
}
IMPLEMENT_FUNCTION(ATriggeredScript, NATIVE_PollWaitForPawnRotateToward, execPollACTION_WaitForPawnRotateToward)

// Tank waits: the poll drives the vehicle's inputs itself.

void ATriggeredScript::execACTION_WaitForTankMoveTo(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(AActor, PawnActor);
  P_GET_OBJECT(UObject, Dest);
  P_FINISH;
  APawn* Tank = PawnWithController(PawnActor);
  UActorLite* Target = Cast<UActorLite>(Dest);
  // The vehicle test belongs here because the poll writes Steering and Throttle, which it reaches
  // through AzulSVehicle.
  if (!Tank || !Target || !Cast<AzulSVehicle>(Tank))
    return;
  WaitPawn = Tank;
  // The target is kept in the controller's MoveGoal, not in this object, so the poll follows
  // whatever MoveGoal holds at that time, and clearing it ends the wait.
  Tank->Controller->MoveGoal = Target;
  SetLatentAction(this, NATIVE_PollWaitForTankMoveTo);
}
IMPLEMENT_FUNCTION(ATriggeredScript, -1, execACTION_WaitForTankMoveTo)

void ATriggeredScript::execPollACTION_WaitForTankMoveTo(FFrame& Stack, RESULT_DECL) {
  AzulSVehicle* Tank = Cast<AzulSVehicle>(WaitPawn);
  AController* C = WaitPawn ? WaitPawn->Controller : nullptr;
  // Covers a lost pawn, a lost controller and a cleared goal, before any of them is used below.
  if (!Tank || !C || !C->MoveGoal) {
    SetLatentAction(this, 0);
    return;
  }
  // Read again at each poll, so a target that moves is followed.
  const FVector Target = TargetLocation(C->MoveGoal);
  // The offset passed here keeps its height difference; only the steering below works in the flat
  // plane.
  if (Tank->ReachedDestination(Target - Tank->Location, C->MoveGoal)) {
    // Once the latent action is cleared this poll writes the inputs no more, so both are zeroed
    // first; the last throttle would otherwise stay set.
    Tank->Steering = Tank->Throttle = 0.f;
    SetLatentAction(this, 0);
    return;
  }
  FLOAT Dot, CrossZ;
  FlatAim(Tank, Target, Dot, CrossZ);
  // Steering is full left, full right or none, with a dead band of about 4.4 degrees (cosine
  // 0.997) to stop it swinging about the line. With CrossZ at 0, as for a target exactly behind,
  // SteerToward gives -1, so the turn still begins.
  Tank->Steering = Dot < 0.997f ? SteerToward(CrossZ) : 0.f;
  // Throttle falls as the aim gets worse: full within about 10 degrees, half within 17, a fifth
  // within 30 and none beyond, so the tank turns before it drives. From the origin at yaw 0, a
  // target at (1000, 100) gives Dot 0.995: full throttle with steering still on. A target at (100,
  // 100) gives 0.707: steering only.
  Tank->Throttle = Dot > 0.984f ? 1.f : Dot > 0.955f ? 0.5f : Dot > 0.866f ? 0.2f : 0.f;
}
IMPLEMENT_FUNCTION(ATriggeredScript, NATIVE_PollWaitForTankMoveTo, execPollACTION_WaitForTankMoveTo)

void ATriggeredScript::execACTION_WaitForTankRotateToward(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(AActor, PawnActor);
  P_FINISH;
  APawn* Tank = PawnWithController(PawnActor);
  // The pawn must be a vehicle with a controller, because the poll takes its aim point from the
  // controller and writes the vehicle's steering.
  if (!Tank || !Cast<AzulSVehicle>(Tank))
    return;
  WaitPawn = Tank;
  SetLatentAction(this, NATIVE_PollWaitForTankRotateToward);
}
IMPLEMENT_FUNCTION(ATriggeredScript, -1, execACTION_WaitForTankRotateToward)

// Turns toward the controller's focal point; the throttle is left alone.
void ATriggeredScript::execPollACTION_WaitForTankRotateToward(FFrame& Stack, RESULT_DECL) {
  AzulSVehicle* Tank = Cast<AzulSVehicle>(WaitPawn);
  if (!Tank || !Tank->Controller) {
    SetLatentAction(this, 0);
    return;
  }
  FLOAT Dot, CrossZ;
  // FocusPoint is read at every poll, so moving it during the wait redirects the turn.
  FlatAim(Tank, Tank->Controller->FocusPoint, Dot, CrossZ);
  // The band is tighter than in the move poll, about 2.6 degrees, as facing the point is the whole
  // goal here. The same limit ends the wait below, so the poll that finishes has just set Steering
  // to 0.
  Tank->Steering = Dot < 0.999f ? SteerToward(CrossZ) : 0.f;
  if (Dot >= 0.999f)
    SetLatentAction(this, 0);
}
IMPLEMENT_FUNCTION(ATriggeredScript, NATIVE_PollWaitForTankRotateToward, execPollACTION_WaitForTankRotateToward)

// The animated pawn clears its wait mark when the channel's animation ends.
void ATriggeredScript::execACTION_WaitForAnimEnd(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(APawn, Animated);
  P_GET_INT(Channel);
  P_FINISH;
  zulScripted_RegisterNames();
  // Unlike the move and turn waits, this one needs no controller; any pawn will do.
  if (!Animated)
    return;
  WaitPawn = Animated;
  SetLatentAction(this, NATIVE_PollWaitForAnimEnd);
  // The poll only compares this with zero, so the poll's own number serves as the nonzero mark. It
  // must be set before the first poll, or the wait would end at once.
  Animated->AnimWaitCount = NATIVE_PollWaitForAnimEnd;
  Animated->AnimWaitChannel = Channel;
}
IMPLEMENT_FUNCTION(ATriggeredScript, -1, execACTION_WaitForAnimEnd)

void ATriggeredScript::execPollACTION_WaitForAnimEnd(FFrame& Stack, RESULT_DECL) {
  // The channel is not checked here; the poll relies on the mark alone.
  if (!WaitPawn || WaitPawn->AnimWaitCount == 0)
    SetLatentAction(this, 0);
}
IMPLEMENT_FUNCTION(ATriggeredScript, NATIVE_PollWaitForAnimEnd, execPollACTION_WaitForAnimEnd)

// Time waits.

void ATriggeredScript::execWaitForAbsoluteTime(FFrame& Stack, RESULT_DECL) {
  P_GET_FLOAT(Time);
  P_FINISH;
  zulScripted_RegisterNames();
  // A time already reached causes no wait: with Time 12.5 and a clock of 12.5 the script goes
  // straight on. The clock is whatever the script's GetAbsoluteTime event returns.
  if ((WaitFlags & bSkipTimeWaits) || eventGetAbsoluteTime() >= Time)
    return;
  WaitUntilTime = Time;
  SetLatentAction(this, NATIVE_PollWaitForAbsoluteTime);
}
IMPLEMENT_FUNCTION(ATriggeredScript, -1, execWaitForAbsoluteTime)

void ATriggeredScript::execPollWaitForAbsoluteTime(FFrame& Stack, RESULT_DECL) {
  // The flag is tested again at each poll, so setting bSkipTimeWaits also ends a wait in progress,
  // and without asking the script for the time.
  if ((WaitFlags & bSkipTimeWaits) || eventGetAbsoluteTime() >= WaitUntilTime)
    SetLatentAction(this, 0);
}
IMPLEMENT_FUNCTION(ATriggeredScript, NATIVE_PollWaitForAbsoluteTime, execPollWaitForAbsoluteTime)

// Unit waits: the wait lasts while exactly as many members navigate as the
// unit had active members when it began.

void ATriggeredScript::execACTION_WaitForUnitMoveTo(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(AActor, UnitActor);
  P_FINISH;
  AUnit* Unit = Cast<AUnit>(UnitActor);
  if (!Unit)
    return;
  WaitUnit = Unit;
  // Taken once and not updated, so a member lost during the wait changes the comparison in the
  // poll and ends it.
  UnitMemberCount = Unit->GetNumActiveMembers();
  SetLatentAction(this, NATIVE_PollWaitForUnitMoveTo);
}
IMPLEMENT_FUNCTION(ATriggeredScript, -1, execACTION_WaitForUnitMoveTo)

void ATriggeredScript::execPollACTION_WaitForUnitMoveTo(FFrame& Stack, RESULT_DECL) {
  // A missing or empty unit ends the wait before its members are read.
  if (!WaitUnit || WaitUnit->MemberCount <= 0 || WaitUnit->InitialMemberCount == 0) {
    SetLatentAction(this, 0);
    return;
  }
  INT Navigating = 0;
  // The bound keeps the index inside Members even if MemberCount exceeds MAX_MEMBERS.
  for (INT i = 0; i < Min<INT>(WaitUnit->MemberCount, AUnit::MAX_MEMBERS); i++) {
    AzulPawn* Member = WaitUnit->Members[i];
    // Empty slots and members whose controller is not an AMind are passed over and count as not
    // navigating.
    AMind* Mind = Member ? Cast<AMind>(Member->Controller) : nullptr;
    ANavigationController* Navigation = Mind ? Mind->NavigationController : nullptr;
    // The && chain yields 0 or 1 whatever the position of the flag bit, so the sum is a head count
    // of living members under way. Member is not null when its hit points are read, because
    // Navigation was found through it.
    Navigating += Navigation && Member->HitPoints > 0 && (Navigation->NavigationFlags & ANavigationController::bNavigating);
  }
  // With 4 active members at the start, the wait holds while 4 navigate and ends when the first
  // one stops and the count is 3. The members must be under way by the first poll: a count of 0
  // then ends it too.
  if (Navigating != UnitMemberCount)
    SetLatentAction(this, 0);
}
IMPLEMENT_FUNCTION(ATriggeredScript, NATIVE_PollWaitForUnitMoveTo, execPollACTION_WaitForUnitMoveTo)

// Navigation points by tag.

UActorLite* ATriggeredScript::GetNavigationPointMatchesTag(FName MatchTag) {
  // Walks the level's linked list and returns the first match in list order, so with duplicate
  // tags the later points are not found this way. Without a LevelInfo the loop does not run and
  // the answer is null.
  for (UActorLite* Node = LevelInfo ? LevelInfo->FirstNavigationPoint : nullptr; Node; Node = Node->NextNavigationPoint)
    if (NodeTag(Node) == MatchTag)
      return Node;
  return nullptr;
}

// Unlike the lookup above, this goes through the whole list and changes each point that carries
// the tag.
void ATriggeredScript::BlockNavigationPointsMatchingTag(FName MatchTag, UBOOL bBlock) {
  // Nodes for which NodeNavFlags gives null are skipped. Only the bClosed bit changes, so
  // repeating a call has no further effect, and one unblock undoes any number of blocks.
  for (UActorLite* Node = LevelInfo ? LevelInfo->FirstNavigationPoint : nullptr; Node; Node = Node->NextNavigationPoint)
    if (DWORD* Flags = NodeTag(Node) == MatchTag ? NodeNavFlags(Node) : nullptr)
      *Flags = bBlock ? *Flags | ANavigationPoint::bClosed : *Flags & ~ANavigationPoint::bClosed;
}

// Hands the script null when no point matches, so script code has to test the result.
void ATriggeredScript::execGetNavigationPointMatchesTag(FFrame& Stack, RESULT_DECL) {
  P_GET_NAME(MatchTag);
  P_FINISH;
  *(UObject**)Result = GetNavigationPointMatchesTag(MatchTag);
}
IMPLEMENT_FUNCTION(ATriggeredScript, -1, execGetNavigationPointMatchesTag)

void ATriggeredScript::execBlockNavigationPointMatchesTag(FFrame& Stack, RESULT_DECL) {
  P_GET_NAME(MatchTag);
  P_FINISH;
  // Block and unblock share one routine and differ only in this last argument.
  BlockNavigationPointsMatchingTag(MatchTag, 1);
}
IMPLEMENT_FUNCTION(ATriggeredScript, -1, execBlockNavigationPointMatchesTag)

void ATriggeredScript::execUnBlockNavigationPointMatchesTag(FFrame& Stack, RESULT_DECL) {
  P_GET_NAME(MatchTag);
  P_FINISH;
  BlockNavigationPointsMatchingTag(MatchTag, 0);
}
IMPLEMENT_FUNCTION(ATriggeredScript, -1, execUnBlockNavigationPointMatchesTag)

// The level keeps ticking actors with this flag where it skips others.
void ATriggeredScript::execACTION_SetAlwaysTick(FFrame& Stack, RESULT_DECL) {
  P_GET_UBOOL(bAlways);
  P_FINISH;
  // Only this one bit is set or cleared; the other bits of ActorFlags2 keep their values.
  ActorFlags2 = bAlways ? ActorFlags2 | bTickWhilePaused : ActorFlags2 & ~bTickWhilePaused;
}
IMPLEMENT_FUNCTION(ATriggeredScript, -1, execACTION_SetAlwaysTick)

void ATriggeredScript::execCleanupDestroyedActors(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  // An actor without a level makes this a call with no effect.
  if (XLevel)
    XLevel->CleanupDestroyed(1);
}
IMPLEMENT_FUNCTION(ATriggeredScript, -1, execCleanupDestroyedActors)

FNativeEntry GzulScriptedATriggeredScriptNatives[] = {
    MAP_NATIVE(ATriggeredScript, execACTION_WaitForEvent)
    MAP_NATIVE(ATriggeredScript, execACTION_WaitForPawnMoveTo)
    MAP_NATIVE(ATriggeredScript, execACTION_WaitForPawnRotateToward)
    MAP_NATIVE(ATriggeredScript, execACTION_WaitForTankMoveTo)
    MAP_NATIVE(ATriggeredScript, execACTION_WaitForTankRotateToward)
    MAP_NATIVE(ATriggeredScript, execACTION_WaitForAnimEnd)
    MAP_NATIVE(ATriggeredScript, execWaitForAbsoluteTime)
    MAP_NATIVE(ATriggeredScript, execACTION_WaitForUnitMoveTo)
    MAP_NATIVE(ATriggeredScript, execGetNavigationPointMatchesTag)
    MAP_NATIVE(ATriggeredScript, execBlockNavigationPointMatchesTag)
    MAP_NATIVE(ATriggeredScript, execUnBlockNavigationPointMatchesTag)
    MAP_NATIVE(ATriggeredScript, execACTION_SetAlwaysTick)
    MAP_NATIVE(ATriggeredScript, execCleanupDestroyedActors)
    MAP_NATIVE(ATriggeredScript, execACTION_BlockActionKeys)
    MAP_NATIVE(ATriggeredScript, execACTION_UnblockActionKeys)
    MAP_NATIVE(ATriggeredScript, execACTION_ClearInterceptedActionKeys)
    MAP_NATIVE(ATriggeredScript, execACTION_CheckForInterceptedActionKeys)
    MAP_NATIVE(ATriggeredScript, execACTION_WaitForInterceptedActionKeys)
    MAP_NATIVE(ATriggeredScript, execACTION_WaitForInterceptedActionKeysHeld)
    MAP_NATIVE(ATriggeredScript, execACTION_WaitForAnyKey)
    MAP_NATIVE(ATriggeredScript, execACTION_BlockLumenButtons)
    MAP_NATIVE(ATriggeredScript, execACTION_UnblockLumenButtons)
    MAP_NATIVE(ATriggeredScript, execACTION_ClearLumenInterceptedButtons)
    MAP_NATIVE(ATriggeredScript, execACTION_CheckForLumenInterceptedButton)
    MAP_NATIVE(ATriggeredScript, execACTION_WaitForLumenInterceptedButton)
    MAP_NATIVE(ATriggeredScript, execACTION_WaitForLumenInterceptedButtonHeld)
    MAP_NATIVE(ATriggeredScript, execACTION_MoveToward)
    MAP_NATIVE(ATriggeredScript, execACTION_MoveTowardTag)
    MAP_NATIVE(ATriggeredScript, execPawnIsAtDestination)
    MAP_NATIVE(ATriggeredScript, execACTION_VehicleFollowPath)
    MAP_NATIVE(ATriggeredScript, execVehicleIsAtDestination)
    {nullptr, nullptr},
};
// The table holds the natives that script finds by name; the numbered polls are left out on
// purpose, as they are reached through their number. A new named native needs an entry before the
// closing null pair as well as its IMPLEMENT_FUNCTION line.
IMPLEMENT_NATIVE_LOOKUP(zulScripted, ATriggeredScript)
