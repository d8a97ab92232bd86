// The controller's latent moves: MoveTo, MoveToward, FinishRotation,
// WaitToSeeEnemy and WaitForLanding with the polls the state code runs once
// per tick until the move ends, the steering away from danger spots inside
// the move polls, and the natives that end or test a latent move.
#include "Core/Foundation/MathUtils.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/ControllerLatent.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionHash.h"

using namespace ControllerLatent;

namespace {

// A pawn target gives the move this long.
constexpr FLOAT PawnTargetMoveTime = 1.2f;
// Falling longer than this raises LongFall on every poll.
constexpr FLOAT LongFallSeconds = 4.f;
// An enemy seen this recently counts as in view.
constexpr FLOAT EnemyInViewSeconds = 0.1f;
// Moves strafe when the pawn was drawn this recently.
constexpr FLOAT StrafeRenderedSeconds = 5.f;
// What a move's blocked-goal trace looks for.
constexpr DWORD MoveTraceFlags = TB_Movers | TB_WorldBsp | TB_WorldActors | TB_AnyHit;

// Whether the pawn's yaw is within 2000 units of its desired yaw.
UBOOL FacesDesiredDirection(const APawn* Pawn) {
  // Yaw runs over 65536 units, so a large difference can be a small turn across the wrap: desired
  // 500 and actual 65036 differ by 64536, above 63535, yet lie 1000 apart. Only the actual yaw is
  // wrapped here.
  const INT Delta = Abs(Pawn->DesiredRotation.Yaw - (Pawn->Rotation.Yaw & 0xFFFF));
  return Delta < 2000 || Delta > 63535;
}

}  // namespace

// Events.

struct AController_eventPrepareForMove_Parms {
  UActorLite* Goal;
  UReachSpec* Path;
};
BEGIN_SCRIPT_EVENT(AController, PrepareForMove, 0)
  SCRIPT_PARM(Goal, 0)
  SCRIPT_PARM(Path, 0)
END_SCRIPT_EVENT(AController, PrepareForMove)
SCRIPT_EVENT_NO_PARMS(AController, LongFall, 0)

struct ANavigationPoint_eventSuggestMovePreparation_Parms {
  APawn* Other;
  DWORD ReturnValue;
};
BEGIN_SCRIPT_EVENT(ANavigationPoint, SuggestMovePreparation, 0)
  SCRIPT_PARM(Other, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_EVENT(ANavigationPoint, SuggestMovePreparation)
typedef ANavigationPoint_eventSuggestMovePreparation_Parms UNavigationPointLite_eventSuggestMovePreparation_Parms;
// Both node classes register the same layout, so NodeSuggestMovePreparation can raise the event on
// either with one struct.
BEGIN_SCRIPT_EVENT(UNavigationPointLite, SuggestMovePreparation, 0)
  SCRIPT_PARM(Other, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_EVENT(UNavigationPointLite, SuggestMovePreparation)

void AController::eventPrepareForMove(UActorLite* Goal, UReachSpec* Path) {
  if (!IsProbing(ENGINE_PrepareForMove))
    return;
  AController_eventPrepareForMove_Parms Parms{Goal, Path};
  RaiseScriptEvent(this, ENGINE_PrepareForMove, &Parms);
}

void AController::eventLongFall() { RaiseScriptEvent(this, ENGINE_LongFall, nullptr); }

UBOOL NodeSuggestMovePreparation(UActorLite* Node, APawn* Other) {
  // ReturnValue starts at 0, so the answer is no when script writes none.
  ANavigationPoint_eventSuggestMovePreparation_Parms Parms{Other, 0};
  RaiseScriptEvent(Node, ENGINE_SuggestMovePreparation, &Parms);
  return Parms.ReturnValue != 0;
}

// Script declarations of the natives.

struct AController_execMoveTo_Parms {
  FVector NewDestination;
  AActor* ViewFocus;
  DWORD bShouldWalk;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AController, MoveTo, 500, 0)
  SCRIPT_PARM(NewDestination, 0)
  SCRIPT_PARM(ViewFocus, CPF_OptionalParm)
  SCRIPT_BOOL_PARM(bShouldWalk, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AController, MoveTo, 500)

struct AController_execMoveToward_Parms {
  AActor* NewTarget;
  AActor* ViewFocus;
  FLOAT DestinationOffset;
  DWORD bUseStrafing;
  DWORD bShouldWalk;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AController, MoveToward, 502, 0)
  SCRIPT_PARM(NewTarget, 0)
  SCRIPT_PARM(ViewFocus, CPF_OptionalParm)
  SCRIPT_PARM(DestinationOffset, CPF_OptionalParm)
  SCRIPT_BOOL_PARM(bUseStrafing, CPF_OptionalParm)
  SCRIPT_BOOL_PARM(bShouldWalk, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AController, MoveToward, 502)

SCRIPT_NATIVE_FUNCTION_NO_PARMS(AController, FinishRotation, 508, 0)
SCRIPT_NATIVE_FUNCTION_NO_PARMS(AController, WaitForLanding, 527, 0)
SCRIPT_NATIVE_FUNCTION_NO_PARMS(AController, StopWaiting, -1, 0)
SCRIPT_NATIVE_FUNCTION_NO_PARMS(AController, EndClimbLadder, -1, 0)

struct AController_execInLatentExecution_Parms {
  INT LatentActionNumber;
  DWORD ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AController, InLatentExecution, -1, 0)
  SCRIPT_PARM(LatentActionNumber, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AController, InLatentExecution, -1)

struct AAIController_execWaitToSeeEnemy_Parms {
  AActor* SeenEnemy;
  INT Unused;
  FLOAT Wait;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AAIController, WaitToSeeEnemy, 510, 0)
  SCRIPT_PARM(SeenEnemy, 0)
  SCRIPT_PARM(Unused, CPF_OptionalParm)
  SCRIPT_PARM(Wait, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AAIController, WaitToSeeEnemy, 510)

// MoveTo.

void AController::BeginMoveTo(const FVector& NewDestination, AActor* ViewFocus) {
  // Pawn must be set. The distance is used only to set the move's time limit.
  const FLOAT Dist = (NewDestination - Pawn->Location).Size();
  // With no goal actor, the polls steer to the fixed Destination; the path specs are cleared below
  // so that an earlier MoveToward's edge doesn't linger.
  MoveGoal = nullptr;
  Pawn->PawnFlags &= ~APawn::bSlowingDown;
  Pawn->TargetSpeedScale = Pawn->MaxSpeedScale;
  Pawn->ArrivalOffset = 0.f;
  Pawn->NextLegRadius = 0.f;
  FocusActor = ViewFocus;
  Pawn->setMoveTimer(Dist);
  Destination = NewDestination;
  if (!FocusActor)
    FocusPoint = Destination;
  CurrentPathSpec = nullptr;
  NextPathSpec = nullptr;
  ControllerFlags &= ~(bAdjusting | bStrafing);
  Pawn->ClearSerpentine();
  AdjustLocation = Destination;
  // The first step is taken at once and its result dropped; if the pawn is already there, the poll
  // finds that out.
  Pawn->moveToward(Destination, nullptr);
}

// A falling pawn finishes its fall before a timed-out move ends.
// A steering step can raise events (a missed jump, a goal pickup's touch)
// whose script unpossesses or kills the pawn: the move then ends.
UBOOL AController::StepMoveTo() {
  if (!Pawn || (MoveTimeLeft < 0.f && Pawn->PhysicsMode != PHYS_Falling))
    return 1;
  // A detour to AdjustLocation comes before the real destination. Once it is reached, the same
  // poll goes on to steer at Destination.
  if (ControllerFlags & bAdjusting) {
    if (Pawn->moveToward(AdjustLocation, nullptr))
      ControllerFlags &= ~bAdjusting;
    if (!Pawn)
      return 1;
  }
  if (!(ControllerFlags & bAdjusting) && Pawn->moveToward(Destination, nullptr))
    return 1;
  // Runs after steering because it turns the acceleration the pawn holds by then.
  CheckFears();
  return 0;
}

void AController::execMoveTo(FFrame& Stack, RESULT_DECL) {
  P_GET_STRUCT(FVector, NewDestination);
  P_GET_OBJECT_OPTX(AActor, ViewFocus, nullptr);
  P_GET_UBOOL_OPTX(bShouldWalk, 0);
  P_FINISH;
  // No latent action is set without a pawn, so the call starts no wait.
  if (!Pawn)
    return;
  // Set before the first step, which can run script: an action that script ends or replaces there
  // must not be overwritten afterwards.
  SetLatentAction(this, NATIVE_PollMoveTo);
  BeginMoveTo(NewDestination, ViewFocus);
}
IMPLEMENT_FUNCTION(AController, 500, execMoveTo)

void AController::execPollMoveTo(FFrame& Stack, RESULT_DECL) {
  if (StepMoveTo())
    SetLatentAction(this, 0);
}
IMPLEMENT_FUNCTION(AController, NATIVE_PollMoveTo, execPollMoveTo)

// MoveToward.

void AController::execMoveToward(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(UActorLite, NewTarget);
  // The focus defaults to the target itself, or to null when the target is a UActorLite that is no
  // AActor.
  P_GET_OBJECT_OPTX(AActor, ViewFocus, Cast<AActor>(NewTarget));
  P_GET_FLOAT_OPTX(DestinationOffset, 0.f);
  P_GET_UBOOL_OPTX(bUseStrafing, 0);
  P_GET_UBOOL_OPTX(bShouldWalk, 0);
  P_FINISH;
  if (!NewTarget || !Pawn)
    return;
  Pawn->PawnFlags &= ~APawn::bSlowingDown;
  Pawn->TargetSpeedScale = Pawn->MaxSpeedScale;
  MoveGoal = NewTarget;
  FocusActor = ViewFocus;
  if (Cast<APawn>(NewTarget))
    MoveTimeLeft = PawnTargetMoveTime;
  else
    Pawn->setMoveTimer((NodeLocation(NewTarget) - Pawn->Location).Size());
  Destination = NodeLocation(NewTarget);
  // Set ahead of the preparation events, so that the early returns below leave a poll behind to
  // end the move.
  SetLatentAction(this, NATIVE_PollMoveToward);
  ControllerFlags &= ~bAdjusting;
  AdjustLocation = Destination;
  Pawn->ClearSerpentine();

  // Strafing needs the caller's request and one of these: a network game, a pawn drawn within the
  // last 5 seconds, or bStrafeWhenUnseen. In a standalone game, a pawn last drawn 8 seconds ago
  // strafes only with that flag.
  const UBOOL bMayStrafe = (LevelInfo && LevelInfo->NetworkMode != NM_Standalone) ||
                           LevelTime() - Pawn->LastRenderedTime < StrafeRenderedSeconds ||
                           (ControllerFlags & bStrafeWhenUnseen);
  if (bUseStrafing && bMayStrafe)
    ControllerFlags |= bStrafing;
  else
    ControllerFlags &= ~bStrafing;

  // The preparation events below run script that may unpossess or kill the
  // pawn, or set the controller's route fields: each is re-read after them,
  // and a move whose pawn has gone sets up nothing more (its poll ends it).
  FLOAT Arrival = 0.f;
  CurrentPathSpec = nullptr;
  NextPathSpec = nullptr;
  if (NodeHasHint(NewTarget, ANavigationPoint::bPrepareOnArrival)) {
    NodeSuggestMovePreparation(NewTarget, Pawn);
    if (!Pawn)
      return;
  }
  // The edge is looked up from the pawn's anchor. Without a valid anchor CurrentPathSpec stays
  // null unless script set it, and the edge's preparation and the weave are left out.
  if (Pawn->ValidAnchor())
    CurrentPathSpec = NodeReachSpecTo(Pawn->Anchor, NewTarget);
  if (CurrentPathSpec) {
    if (RouteTarget && CurrentPathSpec->End == NewTarget && RouteTarget != NewTarget) {
      // Finds the node after NewTarget on the route: with A, B, C cached and B as target,
      // NextPathSpec becomes the edge from B to C. The index stops at 14 because the body reads
      // entry i + 1.
      for (INT i = 0; i < 15 && RouteCache[i]; i++) {
        if (RouteCache[i] == NewTarget) {
          UActorLite* Next = RouteCache[i + 1];
          // Only the two node classes are asked for a reach spec; another kind of actor next on
          // the route leaves NextPathSpec null.
          if (Next && (Cast<ANavigationPoint>(Next) || Cast<UNavigationPointLite>(Next)))
            NextPathSpec = NodeReachSpecTo(NewTarget, Next);
          break;
        }
      }
    }
    // A flagged node on a special path prepares the move itself, and the fit test is then skipped.
    // Otherwise the controller is told when the pawn's size, movement abilities or safe fall speed
    // don't suit the edge.
    if (CurrentPathSpec->bSpecialPath && Cast<ANavigationPoint>(NewTarget) &&
        NodeHasHint(NewTarget, ANavigationPoint::bPrepareOnSpecialPath)) {
      NodeSuggestMovePreparation(NewTarget, Pawn);
    } else if (!CurrentPathSpec->supports(appSaturatedTrunc(Pawn->CollisionRadius),
                                          appSaturatedTrunc(Pawn->CollisionHeight), Pawn->calcMoveFlags(),
                                          appSaturatedTrunc(Pawn->SafeFallSpeed))) {
      eventPrepareForMove(NewTarget, CurrentPathSpec);
    }
    if (!Pawn)
      return;
  }
  // Tested again because the events above run script that can change CurrentPathSpec.
  if (CurrentPathSpec) {
    if (CurrentPathSpec->Start && CurrentPathSpec->End)
      CurrentPathDirection = (NodeLocation(CurrentPathSpec->End) - NodeLocation(CurrentPathSpec->Start)).SafeNormal();
  }
  // Either flag turns off both the weave and the early arrival below.
  if (!NodeHasHint(NewTarget, ANavigationPoint::bNoSerpentine | ANavigationPoint::bNoSerpentineAlt)) {
    if (CurrentPathSpec) {
      // The side-to-side weave along the edge.
      const FLOAT Radius = Pawn->CollisionRadius;
      Pawn->SerpentineTime = 0.f;
      Pawn->SerpentineDir = Pawn->Velocity.SafeNormal();
      // The room beside the pawn, capped at four radii, times 0.5 to 1.5. An edge radius of 100
      // and a pawn radius of 25 leave 75, giving 37.5 to 112.5.
      Pawn->SerpentineDist =
          Clamp((FLOAT)CurrentPathSpec->CollisionRadius - Radius, 0.f, 4.f * Radius) * (0.5f + appFrand());
      // Compares the edge with the pawn's present heading. Moving along the edge gives 1 and
      // removes the weave; a standing pawn gives 0 and keeps it whole; 0.5 keeps 0.9375 of it.
      // Heading nearly backwards, as at -0.9, the fourth power is 0.6561, so the full distance
      // stays and SerpentineTime becomes 0.8 instead.
      const FLOAT Dot = CurrentPathDirection | Pawn->SerpentineDir;
      const FLOAT Dot4 = Dot * Dot * Dot * Dot;
      if (Dot < 0.f && 1.f - Dot4 < 0.5f)
        Pawn->SerpentineTime = 0.8f;
      else
        Pawn->SerpentineDist *= 1.f - Dot4;
    }
    // A target that isn't the route's end may count as reached early, by 70 to 100 percent of the
    // next leg's spare radius: NextLegRadius 100 and pawn radius 25 give 52.5 to 75. The floor of
    // 0 covers a leg narrower than the pawn.
    if (NewTarget != RouteTarget)
      Arrival = (0.7f + 0.3f * appFrand()) * Max(0.f, Pawn->NextLegRadius - Pawn->CollisionRadius);
  }
  // A nonzero offset from the caller replaces the computed one.
  if (DestinationOffset != 0.f)
    Arrival = DestinationOffset;
  Pawn->ArrivalOffset = Arrival;
  // Used up by this move; left set, it would widen the arrival of the next one.
  Pawn->NextLegRadius = 0.f;
  // While a preparation is pending the first step is left out, and the poll holds the move in the
  // same way.
  if (!(ControllerFlags & bAwaitingMovePrep))
    Pawn->moveToward(Destination, MoveGoal);
}
IMPLEMENT_FUNCTION(AController, 502, execMoveToward)

void AController::execPollMoveToward(FFrame& Stack, RESULT_DECL) {
  if (!MoveGoal || !Pawn) {
    SetLatentAction(this, 0);
    return;
  }
  // A preparation of the move holds it where it is: not even a timed-out
  // move ends meanwhile.
  if (ControllerFlags & bAwaitingMovePrep)
    return;
  if (MoveTimeLeft < 0.f && Pawn->PhysicsMode != PHYS_Falling) {
    SetLatentAction(this, 0);
    return;
  }
  // While the detour lasts, the poll returns before the goal tests and CheckFears. The goal and
  // pawn are tested again after the step because it can run script.
  if (ControllerFlags & bAdjusting) {
    if (Pawn->moveToward(AdjustLocation, MoveGoal))
      ControllerFlags &= ~bAdjusting;
    if (!MoveGoal || !Pawn) {
      SetLatentAction(this, 0);
      return;
    }
    if (ControllerFlags & bAdjusting)
      return;
  }

  // Read anew on each poll that gets this far, so a goal that moves is followed.
  Destination = NodeLocation(MoveGoal);
  APawn* GoalPawn = Cast<APawn>(MoveGoal);
  // A flying pawn aims off the goal's centre. For a pawn goal it aims 0.7 of the goal's height
  // above: 44 gives 30.8 units.
  if (Pawn->PhysicsMode == PHYS_Flying) {
    if (GoalPawn) {
      Destination.Z += 0.7f * GoalPawn->CollisionHeight;
    } else if (Cast<ANavigationPoint>(MoveGoal) || Cast<UNavigationPointLite>(MoveGoal)) {
      // Going from a lift centre to its exit, the pawn keeps its own X and Y and changes height
      // only. For other nodes, a pawn below the node aims 500 units above it.
      if (Cast<ALiftExit>(MoveGoal) && CurrentPathSpec && Cast<ALiftCenter>(CurrentPathSpec->Start))
        Destination = FVector(Pawn->Location.X, Pawn->Location.Y, Destination.Z);
      else if (Pawn->Location.Z < Destination.Z)
        Destination.Z += 500.f;
    }
  } else if (Pawn->PhysicsMode == PHYS_Spider) {
    // On a surface of any slope, the aim is shifted against the ground normal by the goal's
    // radius.
    Destination -= Pawn->GroundNormal * NodeCollisionRadius(MoveGoal);
  }

  // Kept so that a change made during the step can be undone below when the goal is a pawn.
  const FLOAT SavedSpeedScale = Pawn->TargetSpeedScale;
  if (Pawn->moveToward(Destination, MoveGoal) || !MoveGoal || !Pawn) {
    SetLatentAction(this, 0);
    return;
  }
  // Standing over or under the goal: the move runs out, and ends at once when
  // a floor lies between.
  const FVector Dir = Destination - Pawn->Location;
  if (Pawn->PhysicsMode == PHYS_Walking && Dir.X * Dir.X + Dir.Y * Dir.Y < Square(Pawn->CollisionRadius)) {
    // This comes on top of the normal countdown, so a pawn that hovers over the goal's column
    // without arriving doesn't stay there for the full time.
    MoveTimeLeft -= Pawn->AveragePhysicsTime;
    // The trace is made only from well above: with a radius of 25, more than 95 units over the
    // destination.
    if (Pawn->Location.Z - Destination.Z > 70.f + Pawn->CollisionRadius && XLevel) {
      FCheckResult Hit(1.f);
      XLevel->SingleLineCheck(Hit, Pawn, Destination, Pawn->Location, MoveTraceFlags);
      // A time below 1 means something was hit before the destination. Hitting the goal itself is
      // no obstacle.
      if (Hit.Time < 1.f && Hit.Actor != MoveGoal) {
        SetLatentAction(this, 0);
        return;
      }
    }
  }
  if (!MoveGoal || !Pawn) {
    SetLatentAction(this, 0);
    return;
  }
  CheckFears();
  // Drops the flying or spider offset, which served only this poll's steering.
  Destination = NodeLocation(MoveGoal);
  if (GoalPawn) {
    Pawn->TargetSpeedScale = SavedSpeedScale;
    // A pawn that can't swim gives up a goal pawn standing in water. The negative time ends the
    // move at the next poll that tests it, once the pawn isn't falling.
    if (!(Pawn->PawnFlags & APawn::bMaySwim) && GoalPawn->CurrentPhysicsVolume &&
        (GoalPawn->CurrentPhysicsVolume->PhysicsVolumeFlags & APhysicsVolume::bWaterVolume))
      MoveTimeLeft = -1.f;
  }
}
IMPLEMENT_FUNCTION(AController, NATIVE_PollMoveToward, execPollMoveToward)

// Danger spots.

void AController::CheckFears() {
  // With no acceleration there is no direction to turn, and the division by its size below would
  // fail.
  if (!Pawn || Pawn->Acceleration.IsZero())
    return;
  FVector Fear(0.f, 0.f, 0.f);
  for (INT i = 0; i < 2; i++) {
    AActor* Spot = DangerSpots[i];
    if (!Spot)
      continue;
    if (Spot->IsPendingKill()) {
      DangerSpots[i] = nullptr;
      continue;
    }
    const FVector Delta = Pawn->Location - Spot->Location;
    // Outside the spot's cylinder, widened by the pawn's own size, the slot is emptied and not
    // merely skipped, so the spot has to be set again to count later.
    if (Square(Delta.Z) > Square(Pawn->CollisionHeight + Spot->CollisionHeight) ||
        Delta.X * Delta.X + Delta.Y * Delta.Y > Square(Pawn->CollisionRadius + Spot->CollisionRadius)) {
      DangerSpots[i] = nullptr;
      continue;
    }
    // Each spot pushes away from its centre by the offset as a fraction of its radius: 30 units
    // from a spot of radius 60 adds 0.5. A zero radius adds nothing, which avoids dividing by
    // zero.
    if (Spot->CollisionRadius != 0.f)
      Fear += Delta / Spot->CollisionRadius;
  }
  if (Fear.IsZero())
    return;
  Fear = Fear.SafeNormal();
  const FLOAT AccelSize = Pawn->Acceleration.Size();
  const FVector Dir = Pawn->Acceleration / AccelSize;
  const FLOAT Dot = Fear | Dir;
  // Already heading within about 45 degrees of straight away, the pawn needs no correction.
  if (Dot > 0.7f)
    return;
  // A spot straight ahead: always step to the same side.
  if (Dot < -0.7f)
    Fear = 2.f * (Dir ^ FVector(0.f, 0.f, 1.f)).SafeNormal();
  // Only the direction changes; the size is kept. Heading (1, 0, 0) with the push (0, 1, 0) gives
  // about (0.71, 0.71, 0). For a spot straight ahead the doubled side step (0, -2, 0) gives about
  // (0.45, -0.89, 0), more sideways than forward.
  Pawn->Acceleration = (Dir + Fear).SafeNormal() * AccelSize;
}

// Rotation, enemies and landing.

void AController::execFinishRotation(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  // Set without looking at the pawn, since the poll ends the wait both for a missing pawn and for
  // one that already faces the right way.
  SetLatentAction(this, NATIVE_PollFinishRotation);
}
IMPLEMENT_FUNCTION(AController, 508, execFinishRotation)

void AController::execPollFinishRotation(FFrame& Stack, RESULT_DECL) {
  if (!Pawn || FacesDesiredDirection(Pawn))
    SetLatentAction(this, 0);
}
IMPLEMENT_FUNCTION(AController, NATIVE_PollFinishRotation, execPollFinishRotation)

// Its arguments are read and not used.
void AAIController::execWaitToSeeEnemy(FFrame& Stack, RESULT_DECL) {
  alignas(16) BYTE Unused[SCRIPT_BUFFER_ZEROED];
  // Each argument must still be evaluated to move the script stream past it; the count of three
  // matches the declared parameters. The buffer is cleared each time so that no value carries over
  // into the next.
  for (INT i = 0; i < 3; i++) {
    appMemzero(Unused, sizeof(Unused));
    Stack.Step(Stack.Object, Unused);
  }
  P_FINISH;
  if (!Pawn || !Enemy)
    return;
  // The enemy becomes the focus before the wait, whose poll tests the pawn's yaw against its
  // desired yaw.
  FocusActor = Enemy;
  SetLatentAction(this, NATIVE_PollWaitToSeeEnemy);
}
IMPLEMENT_FUNCTION(AAIController, 510, execWaitToSeeEnemy)

void AAIController::execPollWaitToSeeEnemy(FFrame& Stack, RESULT_DECL) {
  if (!Pawn || !Enemy) {
    SetLatentAction(this, 0);
    return;
  }
  // Being seen and being faced must hold in the same poll: an enemy last seen more than 0.1
  // seconds ago keeps the wait going even if the pawn faces the right way.
  if (LevelTime() - EnemySeenTime > EnemyInViewSeconds)
    return;
  if (FacesDesiredDirection(Pawn))
    SetLatentAction(this, 0);
}
IMPLEMENT_FUNCTION(AAIController, NATIVE_PollWaitToSeeEnemy, execPollWaitToSeeEnemy)

void AController::execWaitForLanding(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  // LatentSeconds is the field Sleep uses too. StopWaiting writes it only while the Sleep poll is
  // active, so it can't disturb this countdown.
  LatentSeconds = LongFallSeconds;
  // A pawn that isn't falling starts no wait.
  if (Pawn && Pawn->PhysicsMode == PHYS_Falling)
    SetLatentAction(this, NATIVE_PollWaitForLanding);
}
IMPLEMENT_FUNCTION(AController, 527, execWaitForLanding)

// A pawn that is gone has nothing left to land: the wait ends.
void AController::execPollWaitForLanding(FFrame& Stack, RESULT_DECL) {
  if (!Pawn || Pawn->PhysicsMode != PHYS_Falling) {
    SetLatentAction(this, 0);
    return;
  }
  // For a poll, Result carries the tick's seconds in, rather than a return value out.
  LatentSeconds -= *(FLOAT*)Result;
  // Running out of time doesn't end the wait by itself; it goes on until the pawn leaves its fall
  // or script ends it.
  if (LatentSeconds < 0.f)
    eventLongFall();
}
IMPLEMENT_FUNCTION(AController, NATIVE_PollWaitForLanding, execPollWaitForLanding)

// Ending and testing waits.

void AController::execStopWaiting(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  // Cuts short a Sleep only; a move or another latent wait in progress is left as it is.
  ControllerLatent::StopWaiting(this);
}
IMPLEMENT_FUNCTION(AController, -1, execStopWaiting)

void AController::execInLatentExecution(FFrame& Stack, RESULT_DECL) {
  // The number to pass is the poll's, not the starting native's: 503 for MoveToward, not 502. An
  // object without a state frame reads as 0.
  P_GET_INT(LatentActionNumber);
  P_FINISH;
  *(DWORD*)Result = LatentAction(this) == LatentActionNumber ? SCRIPT_TRUE : 0;
}
IMPLEMENT_FUNCTION(AController, -1, execInLatentExecution)

void AController::execEndClimbLadder(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  ALadder* Ladder = Cast<ALadder>(MoveGoal);
  // Acts only during a MoveToward whose goal is a ladder; a null goal fails the cast and is turned
  // away here as well.
  if (LatentAction(this) != NATIVE_PollMoveToward || !Pawn || !Ladder)
    return;
  // The ladder becomes the anchor only if the pawn touches it, but the move ends either way.
  if (Pawn->IsOverlapping(Ladder))
    Pawn->SetAnchor(Ladder);
  SetLatentAction(this, 0);
}
IMPLEMENT_FUNCTION(AController, -1, execEndClimbLadder)
