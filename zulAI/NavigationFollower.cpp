// The route follower's steps: the 0.1 s tick with the stuck test, route
// planning (breadth-first, or cover-weighted for a soldier under threat),
// setting up each leg, following it, detours around blocking pawns, jumps,
// and the end of a manoeuvre.
#include "Core/Foundation/MathTypes.h"
#include "Core/Foundation/MathUtils.h"
#include "Core/Foundation/Random.h"
#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineNames.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Game/Level.h"
#include "zulAI/AIMoveMath.h"
#include "zulAI/Mind.h"
#include "zulAI/NavigationController.h"
#include "zulAI/zulAINames.h"
#include "zulBase/AIUnits.h"
#include "zulBase/CornerPoint.h"
#include "zulBase/zulBaseNames.h"
#include "zulBase/zulPawn.h"

namespace {

// Drives a soldier along a route in small steps. Tick calls HandleNavigating, which plans a leg
// through SetNextNavPoint and FindPath when bStepReady is clear and otherwise moves the pawn along
// the present one. Arrival at a route point clears bStepReady, a timed-out point joins AvoidNodes,
// and reaching or missing the goal ends in EndManeuver, which tells script. Progress lives in
// NavigationFlags and in the pawn controller's MoveGoal, Destination and MoveTimeLeft. The order
// of the tests in HandleNavigating matters: mounting and waiting come before planning, and
// planning before movement.
constexpr INT REACH_Jump = 0x8;
constexpr DWORD TRACE_Blockers = 0x1;
constexpr DWORD TRACE_Floor = 0x86;
constexpr INT ROUTE_CACHE_SIZE = 16;

using AIMove::TargetLocation;
using AIMove::TeamOf;

// Sets the avoid flag on the nodes that lack it; returns those it set.
void FlagAvoided(TArray<UActorLite*>& Nodes, TArray<DWORD*>& Set) {
  for (INT i = 0; i < Nodes.Num(); i++) {
    DWORD* Flags = Nodes(i) ? NodeNavFlags(Nodes(i)) : nullptr;
    if (Flags && !(*Flags & ANavigationPoint::bAvoided)) {
      *Flags |= ANavigationPoint::bAvoided;
      // A node already flagged, by the other list or before this search, is not recorded again, so
      // FindPath later clears just the bits it set itself.
      Set.AddItem(Flags);
    }
  }
}

// Clears the flag whoever set it, unlike the cleanup in FindPath, which undoes its own bits.
void UnflagAvoided(TArray<UActorLite*>& Nodes) {
  for (INT i = 0; i < Nodes.Num(); i++)
    if (DWORD* Flags = Nodes(i) ? NodeNavFlags(Nodes(i)) : nullptr)
      *Flags &= ~ANavigationPoint::bAvoided;
}

}  // namespace

SCRIPT_EVENT_NO_PARMS(ANavigationController, ManeuverComplete, 0)
SCRIPT_EVENT_NO_PARMS(ANavigationController, ManeuverFailed, 0)
SCRIPT_EVENT_NO_PARMS(ANavigationController, RequestPawnToStand, 0)
SCRIPT_EVENT_NO_PARMS(ANavigationController, RequestPawnToCrouch, 0)
BEGIN_SCRIPT_EVENT(ANavigationController, StartMountAnimation, 0)
  SCRIPT_PARM(Kind, 0)
END_SCRIPT_EVENT(ANavigationController, StartMountAnimation)

void ANavigationController::eventManeuverComplete() {
  zulAI_RegisterNames();
  RaiseScriptEvent(this, ZULAI_ManeuverComplete, nullptr);
}
void ANavigationController::eventManeuverFailed() {
  zulAI_RegisterNames();
  RaiseScriptEvent(this, ZULAI_ManeuverFailed, nullptr);
}
void ANavigationController::eventRequestPawnToStand() {
  zulAI_RegisterNames();
  RaiseScriptEvent(this, ZULAI_RequestPawnToStand, nullptr);
}
void ANavigationController::eventRequestPawnToCrouch() {
  zulAI_RegisterNames();
  RaiseScriptEvent(this, ZULAI_RequestPawnToCrouch, nullptr);
}
void ANavigationController::eventStartMountAnimation(BYTE Kind) {
  zulAI_RegisterNames();
  ANavigationController_eventStartMountAnimation_Parms Parms = {Kind};
  RaiseScriptEvent(this, ZULAI_StartMountAnimation, &Parms);
}

void ANavigationController::TouchNavPoint(UActorLite* Node) {
  if (!Pawn)
    return;
  zulBase_RegisterNames();
  ANavigationController_eventSetMyRecentlyTouchedNavPoint_Parms Parms = {Node};
  RaiseScriptEvent(Pawn, ZULBASE_SetMyRecentlyTouchedNavPoint, &Parms);
}

// Life cycle.

void ANavigationController::Spawned() {
  zulAI_RegisterNames();
  zulBase_RegisterNames();
}

void ANavigationController::Destroy() {
  // The claim is released only when this pawn holds it, so another soldier's claim on the same
  // point survives.
  APawn** Claimer = DestinationPoint ? NodeClaimer(DestinationPoint) : nullptr;
  if (Claimer && Pawn && *Claimer == Pawn)
    *Claimer = nullptr;
  UnflagAvoided(AvoidNodes);
  AvoidNodes.Empty();
  NavigationFlags &= ~bNavigating;
  AActor::Destroy();
}

UBOOL ANavigationController::Tick(FLOAT DeltaTime, INT TickType) {
  // The actor's own tick runs the script half (state code, timers); a
  // deferred tick comes again, when the time guard below keeps the follower
  // from stepping twice.
  const UBOOL bTicked = AActor::Tick(DeltaTime, TickType);
  if (!Pawn || !PawnController)
    return 0;
  if (!(NavigationFlags & bNavigating))
    return bTicked;
  const FLOAT Now = LevelTime();
  if (NextNavigateTime >= Now)
    return 1;
  // Set before the step, because a step may overwrite it with 0 to be called again on the next
  // tick.
  NextNavigateTime = Now + StepInterval;
  HandleNavigating();
  // A step that finished its leg or dropped a timed-out point leaves bStepReady clear; the second
  // call plans the next leg at once instead of 0.1 s later. The pointers are tested again because
  // events raised in the first call run script.
  if ((NavigationFlags & bNavigating) && !(NavigationFlags & bStepReady) && Pawn && PawnController)
    HandleNavigating();
  // The stuck test runs on the level's own double-precision clock.
  if (!Pawn || !XLevel)
    return bTicked;
  const DOUBLE Clock = XLevel->ElapsedTime;
  if (LastStuckCheckTime + StuckInterval < Clock) {
    // Less than 3 units of horizontal movement over the period counts as stuck. Flying is a brief
    // state here: a later step of HandleNavigating turns it into falling.
    if ((Pawn->Location - LastStuckCheckLocation).Size2D() < StuckDistance)
      Pawn->setPhysics(PHYS_Flying, nullptr, FVector(0.f, 0.f, 1.f));
    LastStuckCheckTime = (FLOAT)Clock;
    LastStuckCheckLocation = Pawn->Location;
  }
  return bTicked;
}

// Small steps.

FVector ANavigationController::GoalLocation() {
  return DestinationPoint ? TargetLocation(DestinationPoint) : DestinationLocation;
}

FVector ANavigationController::HeadingLocation() {
  return PawnController && PawnController->MoveGoal ? TargetLocation(PawnController->MoveGoal) : GoalLocation();
}

void ANavigationController::StopPawn() {
  Pawn->Acceleration = FVector(0.f, 0.f, 0.f);
  Pawn->Velocity = FVector(0.f, 0.f, 0.f);
}

void ANavigationController::WaitForToucher(FLOAT Seconds) {
  NavigationFlags |= bWaitingForToucher;
  ToucherWaitUntil = LevelTime() + Seconds;
  // HandleNavigating puts the leg's remaining time back when the toucher leaves, so the wait does
  // not use it up.
  SavedMoveTimer = PawnController->MoveTimeLeft;
  StopPawn();
}

UBOOL ANavigationController::WaitsForClimbToucher(UActorLite* Point, FLOAT Seconds) {
  // Once bClimbNodeOnRoute is set the climb is on record, and HandleNavigating watches it from
  // then on.
  if ((NavigationFlags & bClimbNodeOnRoute) || !CheckForWallClimbNode(Point))
    return 0;
  // CheckForWallClimbToucher writes this on a find and does not reset it, so a soldier from an
  // earlier check has to be cleared first.
  ClimbToucher = nullptr;
  if (!CheckForWallClimbToucher())
    return 0;
  WaitForToucher(Seconds);
  return 1;
}

INT ANavigationController::SetPawnAtLocation(FVector Location) {
  if (!Pawn || !XLevel)
    return 0;
  for (INT Attempt = 0; Attempt < 20; Attempt++) {
    if (XLevel->FarMoveActor(Pawn, Location, 0, 0, 0))
      return 1;
    Location.Z += 1.f;
  }
  return 0;
}

void ANavigationController::KeepFacingSameDirection() {
  PawnController->FocusPoint = Pawn->Location + Pawn->Rotation.Vector() * 200.f;
}

void ANavigationController::NavigatingDone(UBOOL bSuccess) {
  Pawn->MaxSpeedScale = 1.f;
  // Done before the events, so a manoeuvre that script starts in answer to one begins with no
  // avoided points.
  UnflagAvoided(AvoidNodes);
  AvoidNodes.Empty();
  if (bSuccess) {
    AzulPawn* Soldier = Cast<AzulPawn>(Pawn);
    TouchNavPoint(Soldier ? Soldier->ClaimedNavPoint : nullptr);
    eventManeuverComplete();
  } else {
    eventManeuverFailed();
  }
}

void ANavigationController::EndManeuver(UBOOL bSuccess) {
  if (FacingPolicy == 1)
    KeepFacingSameDirection();
  Pawn->Acceleration = FVector(0.f, 0.f, 0.f);
  // Cleared before the event is raised, so that script can start a new manoeuvre from it without
  // having the flag wiped here.
  NavigationFlags &= ~bNavigating;
  NavigatingDone(bSuccess);
}

UBOOL ANavigationController::ReachedPoint(UActorLite* Node, const FVector& Location) {
  if (!(NavigationFlags & bDirectLeg))
    return Pawn->ReachedDestination(Location - Pawn->Location, Node);
  if (!Pawn->ReachedDestination(Location - Pawn->Location, nullptr))
    return 0;
  StopPawn();
  SetPawnAtLocation(Location);
  return 1;
}

UBOOL ANavigationController::EndIfGoalReached() {
  if (!ReachedPoint(DestinationPoint, GoalLocation()))
    return 0;
  EndManeuver(1);
  return 1;
}

// Routes.

UActorLite* ANavigationController::FindPathUsingCover(FVector Dest, TArrayNoInit<UActorLite*>* Corridor,
                                                      FLOAT CorridorRadiusSq) {
  // Prepared as AController::FindPath prepares its searches.
  PawnController->RouteSearchTime = LevelTime();
  PawnController->PendingMoveActor = nullptr;
  PawnController->ControllerFlags &= ~AController::bAwaitingMovePrep;
  AzulPawn* Soldier = Cast<AzulPawn>(Pawn);
  UActorLite* Recent = Soldier ? Soldier->RecentlyTouchedNavPoint : nullptr;
  // The cover bits are read from the leg leaving the point the pawn stands on, so a point it has
  // since left does not count.
  UActorLite* Reached =
      Recent && Pawn->ReachedDestination(TargetLocation(Recent) - Pawn->Location, Recent) ? Recent : nullptr;
  if (!Pawn->findAStarPathToward(Dest, Corridor, CorridorRadiusSq, 1, ThreatLocation, CoverWeight))
    return nullptr;
  UActorLite* Result = PawnController->SetPath(1);
  CoverPosture = 2;
  if (Result && Reached) {
    const INT Sector = CoverSector(ThreatLocation - TargetLocation(Reached));
    if (UReachSpec* Leg = NodeReachSpecTo(Reached, Result)) {
      const BYTE Bit = (BYTE)(1 << Sector);
      // Sector 3 gives the bit 8: a leg with that bit missing in CoverStand but set in CoverCrouch
      // yields 1. The higher posture wins, and a leg without cover in that sector yields 2.
      CoverPosture = (Leg->CoverStand & Bit) ? 2 : (Leg->CoverCrouch & Bit) ? 1 : (Leg->CoverProne & Bit) ? 0 : 2;
    }
  }
  return Result;
}

UActorLite* ANavigationController::FindPath() {
  if (!Pawn || !PawnController)
    return nullptr;
  TArray<DWORD*> Flagged;
  FlagAvoided(AvoidNodes, Flagged);
  FlagAvoided(TempAvoidNodes, Flagged);

  AzulPawn* Soldier = Cast<AzulPawn>(Pawn);
  TArrayNoInit<UActorLite*>* Corridor = nullptr;
  FLOAT CorridorRadiusSq = 0.f;
  if ((NavigationFlags & bUseUnitLeash) && Soldier && Soldier->Unit) {
    Corridor = &Soldier->Unit->UnitNodes;
    CorridorRadiusSq = Soldier->Unit->FormationRadius * Soldier->Unit->FormationRadius;
  }
  // A tank corner point is searched by location, never as a goal.
  const UBOOL bCornerGoal = DestinationPoint && DestinationPoint->IsA(ATankCornerPoint::StaticClass());
  UActorLite* Goal = DestinationPoint && !bCornerGoal ? DestinationPoint : nullptr;
  // The plain search runs even for a soldier that routes by cover, since its RouteDist decides
  // whether the cover search follows.
  UActorLite* Result = PawnController->FindPath(GoalLocation(), Goal, 0, Corridor, CorridorRadiusSq);
  if (Soldier && (Soldier->zulPawnAIFlags & AzulPawn::bUseCoverRouting) && !bCornerGoal &&
      PawnController->RouteDist > CoverRouteMinLength) {
    for (INT i = 0; i < ROUTE_CACHE_SIZE; i++)
      PawnController->RouteCache[i] = nullptr;
    Result = FindPathUsingCover(GoalLocation(), Corridor, CorridorRadiusSq);
  }

  // The flags are cleared before the retry below, which therefore sees the temporary points as
  // open again unless they are also in AvoidNodes.
  for (INT i = 0; i < Flagged.Num(); i++)
    *Flagged(i) &= ~ANavigationPoint::bAvoided;
  if (TempAvoidNodes.Num()) {
    // Emptied before the recursive call, so the retry can go no more than one level deep.
    TempAvoidNodes.Remove(0, TempAvoidNodes.Num(), 0);
    if (!Result)
      Result = FindPath();
  }
  return Result;
}

INT ANavigationController::SetNextNavPoint(UActorLite* Skip) {
  NextNavPoint = FindPath();
  // Skip is a point the caller already counts as reached; the second route point replaces it, but
  // a route of one point is kept.
  if (Skip && PawnController->RouteCache[0] == Skip && PawnController->RouteCache[1])
    NextNavPoint = PawnController->RouteCache[1];

  NavigationFlags &= ~bDirectLeg;
  if (NextNavPoint) {
    LastNavPoint = NextNavPoint;
    // Returning here leaves bStepReady clear, so the leg is planned afresh when the wait is over.
    if (WaitsForClimbToucher(NextNavPoint, 1.f))
      return 1;
    UReachSpec* AnchorSpec = Pawn->ValidAnchor() ? NodeReachSpecTo(Pawn->Anchor, NextNavPoint) : nullptr;
    // A climb leg from the pawn's anchor is taken without weaving, stepped on every tick and ended
    // by placing the pawn exactly on its end.
    if (AnchorSpec && (AnchorSpec->ReachFlags & REACH_Climbs))
      NavigationFlags |= bDirectLeg;
  }

  Pawn->PawnFlags &= ~APawn::bSlowingDown;
  if (Pawn->PawnFlags & APawn::bIsSprinting) {
    struct {
      DWORD bWalking;
    } Parms = {0};
    RaiseScriptEvent(Pawn, ENGINE_SetWalking, &Parms);
  }
  Pawn->TargetSpeedScale = Pawn->MaxSpeedScale;
  PawnController->MoveGoal = NextNavPoint;

  const FLOAT Now = LevelTime();
  if (NextNavPoint) {
    // A length below 1 counts as not yet recorded; later legs leave the recorded one in place.
    if (InitialRouteLength < 1.f)
      InitialRouteLength = PawnController->RouteDist;
    // The timer is sized by the distance to the final goal, not to the next point; a pawn as the
    // next point gets a flat 1.2.
    if (Cast<APawn>(NextNavPoint))
      PawnController->MoveTimeLeft = 1.2f;
    else
      Pawn->setMoveTimer((Pawn->Location - GoalLocation()).Size());
    PawnController->Destination = HeadingLocation();
    PawnController->ControllerFlags &= ~AController::bAdjusting;
    PawnController->AdjustLocation = PawnController->Destination;
    Pawn->ClearSerpentine();
    PawnController->ControllerTickFlags &= ~AController::bWideWeave;
    PawnController->CurrentPathSpec = nullptr;
    if (Cast<ANavigationPoint>(NextNavPoint) && NodeHasHint(NextNavPoint, ANavigationPoint::bPrepareOnArrival))
      NodeSuggestMovePreparation(NextNavPoint, Pawn);

    AzulPawn* Soldier = Cast<AzulPawn>(Pawn);
    UActorLite* Recent = Soldier ? Soldier->RecentlyTouchedNavPoint : nullptr;
    if (Recent && Recent != NextNavPoint) {
      UReachSpec* Leg = NodeReachSpecTo(Recent, NextNavPoint);
      PawnController->CurrentPathSpec = Leg;
      if (Leg && (Leg->ReachFlags & REACH_Jump)) {
        NavigationFlags |= bJumpPending;
        // Zero makes the next tick step the follower; the jump itself waits for JumpTime.
        NextNavigateTime = 0.f;
        JumpTime = Now + 0.1f;
      }
      // The climb is set up by a following step, not here. During a mount no second one is
      // requested.
      if (Leg && !(NavigationFlags & bMounting) && (Leg->ReachFlags & REACH_Climbs)) {
        NavigationFlags |= bClimbPending;
        ClimbSpec = Leg;
        NextNavigateTime = 0.f;
      }
    }
    if (Pawn->ValidAnchor()) {
      UReachSpec* Leg = NodeReachSpecTo(Pawn->Anchor, NextNavPoint);
      // The anchor's leg replaces the one from the last touched point, even when the anchor has
      // none.
      PawnController->CurrentPathSpec = Leg;
      if (Leg) {
        ANavigationPoint* Nav = Cast<ANavigationPoint>(NextNavPoint);
        if (Nav && (Nav->NavFlags & ANavigationPoint::bSpecialPath) && Leg->bSpecialPath)
          NodeSuggestMovePreparation(NextNavPoint, Pawn);
        PawnController->CurrentPathDirection = (TargetLocation(Leg->End) - TargetLocation(Leg->Start)).SafeNormal();
      }
    }

    // Weaving along the leg, within the next point's width.
    FLOAT Lateral = 0.f;
    UActorLite* Target = PawnController->MoveGoal;
    if (Target && !(NavigationFlags & bDirectLeg) &&
        !NodeHasHint(NextNavPoint, ANavigationPoint::bNoSerpentine | ANavigationPoint::bNoSerpentineAlt)) {
      const FLOAT Radius = Pawn->CollisionRadius;
      Pawn->SerpentineTime = 0.f;
      Pawn->SerpentineDir = Pawn->Velocity.SafeNormal();
      FLOAT Width = Radius;
      if (Target->IsA(ANavigationPoint::StaticClass()) || Target->IsA(UNavigationPointLite::StaticClass()))
        Width = 2.f * NodeCollisionRadius(Target);
      else if (AzulVehicle* Tank = AIMove::TankOf(Target))
        Width = Tank->VehicleRadius;
      Width = Min(Width, 4.f * Radius);
      // With a pawn radius of 20 and a next point of radius 50 the width is 100, capped to 80;
      // less the pawn's radius that leaves 60, and the random factor gives 48 to 72.
      Pawn->SerpentineDist = Clamp(Width - Radius, 0.f, Width) * (0.8f + 0.4f * appFrand());
      const FLOAT C = (TargetLocation(Target) - Pawn->Location).SafeNormal() | Pawn->SerpentineDir;
      const FLOAT C4 = C * C * C * C;
      // C is the cosine between the pawn's motion and the leg. Motion within about 33 degrees of
      // straight back sets SerpentineTime and keeps the distance. Otherwise the distance shrinks
      // with C: to 0 when the pawn already moves along the leg, and not at all when it moves
      // across it.
      if (C < 0.f && 1.f - C4 < 0.5f)
        Pawn->SerpentineTime = 0.8f;
      else
        Pawn->SerpentineDist *= 1.f - C4;
      if (NextNavPoint != PawnController->RouteTarget)
        Lateral = (0.7f + 0.3f * appFrand()) * Max(0.f, Width - Radius);
    }
    Pawn->LateralAllowance = Lateral;
    Pawn->NextLegRadius = 0.f;
  } else {
    // The goal is directly reachable, or there is no way at all.
    PawnController->Destination = GoalLocation();
    if (!Pawn->pointReachable(PawnController->Destination))
      return 0;
    Pawn->setMoveTimer((Pawn->Location - GoalLocation()).Size());
    PawnController->ControllerFlags &= ~AController::bAdjusting;
    PawnController->AdjustLocation = PawnController->Destination;
    Pawn->ClearSerpentine();
    PawnController->ControllerTickFlags &= ~AController::bWideWeave;
  }
  NavigationFlags |= bStepReady;
  return 1;
}

// One navigation step.

void ANavigationController::HandleNavigating() {
  if (!Pawn || !PawnController)
    return;
  AController* C = PawnController;
  const FLOAT Now = LevelTime();
  if (NavigationFlags & bDirectLeg)
    NextNavigateTime = 0.f;

  if (NavigationFlags & bMounting) {
    AMountController* Mount = Cast<AMountController>(MountActor);
    if (Mount && (Mount->MountFlags & AMountController::bHoldMountRotation)) {
      StopPawn();
      const FRotator R = Pawn->Rotation;
      // Masking treats pawn rotations a full turn apart as equal. The move below has zero length
      // and just turns the pawn.
      if ((R.Pitch & 0xFFFF) != ClimbRotation.Pitch || (R.Yaw & 0xFFFF) != ClimbRotation.Yaw ||
          (R.Roll & 0xFFFF) != ClimbRotation.Roll) {
        FCheckResult Hit(1.f);
        XLevel->MoveActor(Pawn, FVector(0.f, 0.f, 0.f), ClimbRotation, Hit);
      }
    }
    return;
  }

  if (NavigationFlags & bClimbNodeOnRoute) {
    // Looks for a toucher while none is known, and otherwise watches for the known one to leave;
    // then the saved time is restored and the step goes on.
    if (!ClimbToucher) {
      if (CheckForWallClimbToucher())
        WaitForToucher(3.f);
    } else if (!CheckIfWallClimbToucherStillTouching()) {
      NavigationFlags &= ~bWaitingForToucher;
      ClimbToucher = nullptr;
      ToucherWaitUntil = -1.f;
      C->MoveTimeLeft = SavedMoveTimer;
    }
  }
  if (NavigationFlags & bWaitingForToucher) {
    // Steps end here until the deadline has passed. It is then set to -1, so another route is
    // sought once per wait, and if that fails later steps stop here until the toucher leaves.
    if (!(ToucherWaitUntil > 0.f) || !(ToucherWaitUntil < Now))
      return;
    ToucherWaitUntil = -1.f;
    // Clearing these bits discards the leg along with the climb, so this same step goes on to plan
    // a route that avoids both ends.
    if (CheckForWallClimbAltPath())
      NavigationFlags &= ~(bStepReady | bClimbPending | bClimbNodeOnRoute | bWaitingForToucher);
  }
  if (NavigationFlags & bClimbPending) {
    SetUpWallClimbAnimation(ClimbSpec);
    NavigationFlags &= ~bClimbPending;
    return;
  }
  // Reached after bMounting is cleared, so collision returns when the climb is over.
  if (NavigationFlags & bCollisionOff) {
    Pawn->SetCollision(1, 1, 1);
    NavigationFlags &= ~bCollisionOff;
  }
  if (NavigationFlags & bRestoreAfterClimb)
    RestoreAfterClimb();

  if (!(NavigationFlags & bStepReady)) {
    if (!SetNextNavPoint(nullptr)) {
      EndManeuver(0);
      return;
    }
    if (NavigationFlags & (bWaitingForToucher | bMounting))
      return;
  }

  // Out of time on the way to a route point, that point is avoided until the manoeuvre ends and
  // another route is planned; out of time toward the goal itself, the manoeuvre fails.
  if (C->MoveTimeLeft < 0.f) {
    if (C->MoveGoal && C->MoveGoal != DestinationPoint) {
      AvoidNodes.AddItem(C->MoveGoal);
      NavigationFlags &= ~bStepReady;
    } else {
      EndManeuver(0);
    }
    return;
  }

  if (NavigationFlags & bJumpPending) {
    if (JumpTime < Now) {
      NavigationFlags &= ~bJumpPending;
      C->Destination = HeadingLocation();
      FVector Dir = C->Destination - Pawn->Location;
      // Height is dropped before normalising so that GroundSpeed applies horizontally in full;
      // JumpSpeed then supplies the upward part.
      Dir.Z = 0.f;
      Dir = Dir.SafeNormal();
      Pawn->Velocity = Dir * Pawn->GroundSpeed;
      Pawn->Velocity.Z = Pawn->JumpSpeed;
      Pawn->Acceleration = Dir * Pawn->AccelRate;
      Pawn->setPhysics(PHYS_Falling, nullptr, FVector(0.f, 0.f, 1.f));
      return;
    }
    // Makes the follower step on every tick until the jump is due.
    NextNavigateTime = Now;
  }

  // A pawn of the soldier's side (or of none) in the way: a detour.
  if (!(C->ControllerFlags & AController::bAdjusting)) {
    C->Destination = HeadingLocation();
    const FVector Dir = (C->Destination - Pawn->Location).SafeNormal();
    const FLOAT Radius = Pawn->CollisionRadius;
    const FVector Extent(Radius, Radius, Pawn->CollisionHeight * 0.75f);
    const FVector Start = Pawn->Location + vStepHeight;
    FCheckResult Hit(1.f);
    APawn* Blocker = nullptr;
    // The sweep looks 7 radii ahead, 168 units for a radius of 24. A zero result means something
    // was hit.
    if (!XLevel->SingleLineCheck(Hit, Pawn, Start + Dir * (7.f * Radius), Start, TRACE_Blockers, Extent) && Hit.Actor)
      Blocker = Hit.Actor->GetAPawn();
    // Pawns of other teams cause no detour, nor do pawns farther off than the destination plus one
    // radius or one that is being ignored for the moment.
    if (Blocker && (TeamOf(Blocker) == TeamOf(Pawn) || TeamOf(Blocker) == 0) &&
        (Blocker->ActorFlags2 & AActor::bBlocksActors) &&
        (Blocker->Location - Pawn->Location).Size() < (C->Destination - Pawn->Location).Size() + Radius &&
        !(Blocker == IgnoredPawn && IgnorePawnUntil >= Now)) {
      FVector Ground = Blocker->Location + FVector(0.f, 0.f, Blocker->CollisionHeight);
      FCheckResult Down(1.f);
      if (!XLevel->SingleLineCheck(Down, Blocker, Blocker->Location - FVector(0.f, 0.f, 500.f), Blocker->Location,
                                   TRACE_Floor))
        Ground = Down.Location + FVector(0.f, 0.f, Pawn->CollisionHeight);
      // A tank is measured by its own radius, not its collision cylinder.
      AzulVehicle* BlockingTank = AIMove::TankOf(Blocker);
      const FLOAT Limit = 2.f * Radius + (BlockingTank ? BlockingTank->VehicleRadius : Blocker->CollisionRadius);
      // The blocker occupies the point this soldier is heading for: with both radii at 24 that
      // means within 72 units of it. The point then counts as touched and the route goes on past
      // it.
      if ((Blocker->Location - C->Destination).Size() <= Limit && C->MoveGoal) {
        if (WaitsForClimbToucher(C->MoveGoal, 3.f))
          return;
        LastNavPoint = C->MoveGoal;
        TouchNavPoint(C->MoveGoal);
        // A friend on the goal that has itself arrived: this soldier is there too.
        const FVector Goal = GoalLocation();
        if (Blocker->ReachedDestination(Goal - Blocker->Location, DestinationPoint)) {
          EndManeuver(1);
          return;
        }
        for (INT i = 0; i < ROUTE_CACHE_SIZE; i++)
          C->RouteCache[i] = nullptr;
        // The present point is passed as Skip, so the new leg leads beyond it where the route
        // allows; SteerAroundPawn then picks a side by the new move goal.
        SetNextNavPoint(C->MoveGoal);
      }
      SteerAroundPawn(Dir, Blocker, Ground);
      FCheckResult Floor(1.f);
      // The detour point is set down on a floor up to 200 units below it; without one it stays at
      // its height.
      if (!XLevel->SingleLineCheck(Floor, nullptr, C->AdjustLocation - FVector(0.f, 0.f, 200.f), C->AdjustLocation,
                                   TRACE_Floor))
        C->AdjustLocation = Floor.Location + FVector(0.f, 0.f, Pawn->CollisionHeight);
      C->ControllerFlags |= AController::bAdjusting;
      C->CurrentPathSpec = nullptr;
      Pawn->setMoveTimer((C->AdjustLocation - Pawn->Location).Size());
    }
  }

  // Ends a flying state such as the stuck test in Tick sets.
  if (Pawn->PhysicsMode == PHYS_Flying)
    Pawn->setPhysics(PHYS_Falling, nullptr, FVector(0.f, 0.f, 1.f));

  if (C->ControllerFlags & AController::bAdjusting) {
    if (C->MoveTimeLeft < 0.f) {
      C->ControllerFlags &= ~AController::bAdjusting;
      IgnorePawnUntil = SteerTimeoutTime = Now + 0.5f;
    } else {
      C->Destination = C->AdjustLocation;
      if (FacingPolicy == 1)
        C->FocusPoint = C->AdjustLocation;
      // On arrival the detour ends and the same step carries on with the leg.
      if (Pawn->moveToward(C->AdjustLocation, nullptr)) {
        C->ControllerFlags &= ~AController::bAdjusting;
        C->Destination = HeadingLocation();
        C->CurrentPathSpec = nullptr;
        Pawn->ClearSerpentine();
        C->AdjustLocation = C->Destination;
        C->ControllerTickFlags &= ~AController::bWideWeave;
      }
    }
  }
  if (C->ControllerFlags & AController::bAdjusting)
    return;

  // Following the leg.
  C->Destination = HeadingLocation();
  AzulPawn* Soldier = Cast<AzulPawn>(Pawn);
  // Prone cover asks for a crouch too. CurrentPosture is not written here, so the request repeats
  // on later steps until the two match.
  if (Soldier && (Soldier->zulPawnAIFlags & AzulPawn::bUseCoverRouting) && CoverPosture != CurrentPosture) {
    if (CoverPosture == 2)
      eventRequestPawnToStand();
    else
      eventRequestPawnToCrouch();
  }
  if (FacingPolicy == 1)
    C->FocusPoint = C->Destination;
  UBOOL bReached;
  if (NavigationFlags & bDirectLeg) {
    bReached = Pawn->moveToward(C->Destination, nullptr);
    if (bReached) {
      StopPawn();
      SetPawnAtLocation(C->Destination);
    }
  } else {
    bReached = Pawn->moveToward(C->Destination, C->MoveGoal);
  }
  // Without a move goal the pawn was heading straight for the goal, so arriving but failing the
  // goal test leaves no further leg to try.
  if (bReached && !C->MoveGoal) {
    if (!EndIfGoalReached())
      EndManeuver(0);
    return;
  }
  if (bReached) {
    UActorLite* Target = C->MoveGoal;
    TouchNavPoint(Target);
    if (EndIfGoalReached())
      return;
    if (ReachedPoint(Target, TargetLocation(Target))) {
      // Tick sees the cleared bit and calls a second step, which plans the next leg without a
      // pause.
      NavigationFlags &= ~bStepReady;
      return;
    }
  }

  // Close enough to the goal by distance.
  const FLOAT Distance = (Pawn->Location - GoalLocation()).Size();
  // With a radius of 24, closer than 48 units is success, and closer than 96 makes the follower
  // step on every tick, so the pawn has less chance to run past between steps.
  if (Distance < 4.f * Pawn->CollisionRadius) {
    if (Distance < 2.f * Pawn->CollisionRadius) {
      if (DestinationPoint)
        TouchNavPoint(DestinationPoint);
      EndManeuver(1);
    } else {
      NextNavigateTime = 0.f;
    }
  }
}
