// The AI tank's controller: routes over tank points, driving by the
// vehicle's steering and throttle, turning in place toward a focus, the
// look for soldiers in the way, destination scoring, the two latent actions
// and their polls (851, 852), natives and registration.
#include "zulAI/TankControllers.h"

#include "Core/Foundation/MathCheckResult.h"
#include "Core/Foundation/MathTypes.h"
#include "Core/Foundation/MathUtils.h"
#include "Core/Foundation/MemStack.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/ControllerLatent.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Game/Level.h"
#include "zulAI/AIMoveMath.h"
#include "zulAI/zulAINames.h"
#include "zulBase/AIPawnEvents.h"
#include "zulBase/AIUnits.h"
#include "zulBase/zulSVehicle.h"
#include "zulVehicles/Tank.h"

// Drives an AI tank's vehicle pawn by writing its Steering and Throttle, along two routes of
// control that share MoveGoal, PawnCheckTime and the same driving helpers. In the first, Tick runs
// a navigation step at intervals while bNavigating is set: it searches a path to Goal, drives to
// the first point, then searches again from there until Goal itself is reached. In the second,
// script calls a native that starts a latent action, and its poll drives or turns until done and
// then clears the action. Turning in place needs bRotating, and both Tick and the poll may carry
// it out and clear the flag. The destination functions only choose a point and return it; they
// start no movement.
IMPLEMENT_CLASS(ATankController)
BEGIN_SCRIPT_LAYOUT(ATankController)
  SCRIPT_PROPERTY(Tank, 0)
  SCRIPT_PROPERTY(NextNavigateTime, 0)
  SCRIPT_BOOL(NavigateFlags, bNavigating, ThisClass::bNavigating, 0)
  SCRIPT_PROPERTY(Goal, 0)
  SCRIPT_BOOL(RouteFlags, bHasRoute, ThisClass::bHasRoute, 0)
  SCRIPT_PROPERTY(RouteStart, 0)
  SCRIPT_BOOL(PawnCheckFlags, bCheckForPawnsInTheWay, ThisClass::bCheckForPawnsInTheWay, 0)
  SCRIPT_PROPERTY(PawnCheckTime, 0)
  SCRIPT_BOOL(FacingFlags, bRotating, ThisClass::bRotating, 0)
  SCRIPT_BOOL(FacingFlags, bFaceTarget, ThisClass::bFaceTarget, 0)
  SCRIPT_PROPERTY(FaceTarget, 0)
  SCRIPT_BOOL(HoldFlags, bHoldStill, ThisClass::bHoldStill, 0)
  SCRIPT_PROPERTY(FaceTargetRange, 0)
  SCRIPT_PROPERTY(FaceTraceTime, 0)
  SCRIPT_PROPERTY(FaceUntil, 0)
  SCRIPT_PROPERTY(NavigationEndTime, 0)
  SCRIPT_BOOL(StopFlags, bStopFlags_80000000, 0x80000000u, 0)
  SCRIPT_BOOL(StopFlags, bStopFlags_40000000, 0x40000000u, 0)
  SCRIPT_BOOL(StopFlags, bHoldWhileStopped, ThisClass::bHoldWhileStopped, 0)
  SCRIPT_BOOL(StopFlags, bUnderWay, ThisClass::bUnderWay, 0)
  SCRIPT_PROPERTY(DestScoreScale, 0)
  SCRIPT_PROPERTY(DestRangeWeight, 0)
  SCRIPT_PROPERTY(DestTravelWeight, 0)
END_SCRIPT_LAYOUT(ATankController)

BEGIN_SCRIPT_EVENT(ATankController, GetTargetExposureToMe, 0)
  SCRIPT_PARM(Target, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_EVENT(ATankController, GetTargetExposureToMe)
BEGIN_SCRIPT_NATIVE_FUNCTION(ATankController, TankFindPathToward, -1, 0)
  SCRIPT_PARM(Goal, 0)
  SCRIPT_BOOL_PARM(bWeightDetours, CPF_OptionalParm)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(ATankController, TankFindPathToward, -1)
BEGIN_SCRIPT_NATIVE_FUNCTION(ATankController, TankMoveToward, -1, 0)
  SCRIPT_PARM(Target, 0)
  SCRIPT_PARM(Unused, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(ATankController, TankMoveToward, -1)
SCRIPT_NATIVE_FUNCTION_NO_PARMS(ATankController, TankFinishRotation, -1, 0)
BEGIN_SCRIPT_NATIVE_FUNCTION(ATankController, GetNearestTankFriendlyNavpoint, -1, 0)
  SCRIPT_PARM(From, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(ATankController, GetNearestTankFriendlyNavpoint, -1)
BEGIN_SCRIPT_NATIVE_FUNCTION(ATankController, GetBestTankDestination, -1, 0)
  SCRIPT_PARM(Target, 0)
  SCRIPT_PARM(DesiredDistance, CPF_OptionalParm)
  SCRIPT_PARM(MaxDistance, CPF_OptionalParm)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(ATankController, GetBestTankDestination, -1)

namespace {

// Lines of sight between points and toward the face target.
constexpr DWORD TRACE_TankSight = 0x286;
// The look for soldiers in the way: pawns only.
constexpr DWORD TRACE_PawnsInTheWay = 0x1;
// A further flag that keeps a point from being a tank destination.
constexpr DWORD NAV_NotTankDestination = 0x20000000u;
// Seconds between navigation steps run from Tick, so at most about 20 steps a second whatever the
// frame rate.
constexpr FLOAT NavigateInterval = 0.05f;
// Shared by two separate timers: the sight trace to the face target and the look for soldiers
// ahead.
constexpr FLOAT LookInterval = 0.1f;
// Once the face target is seen, the tank stands and turns toward it for this many seconds before
// sight is tested again.
constexpr FLOAT FaceHoldSeconds = 1.f;
// Pass 2 of the destination search tests the line this much higher.
constexpr FLOAT RaisedTargetHeight = 100.f;
// The local player's pawn closer than this many vehicle radii stops an
// advancing tank.
constexpr FLOAT PlayerSafetyRadii = 1.75f;

using AIMove::IsTankNode;
using AIMove::NodeTeam;
using AIMove::PointLocation;
using AIMove::TargetLocation;

// Distances and directions for driving are taken in the ground plane, so a target uphill or
// downhill does not shorten the forward component.
FVector Flat(FVector V) {
  V.Z = 0.f;
  return V;
}

// The unit vector of a rotation with pitch and roll 0.
FVector Heading(const FRotator& Rotation) { return FRotator(0, Rotation.Yaw, 0).Vector(); }

// Disabled: team 2, health at or below the threshold, and the flag clear.
UBOOL IsDisabled(AzulVehicle* Vehicle) {
  return Vehicle->Team == 2 && (FLOAT)Vehicle->HitPoints <= Vehicle->DisabledHealth &&
         !(Vehicle->VehicleFlags & AzulVehicle::bCanBeDisabled);
}

// Team 1 or 2 of a tank, else 0.
INT TeamClassOf(ATank* Tank) { return Tank->Team == 1 || Tank->Team == 2 ? Tank->Team : 0; }

// The flag is one bit and not a count: clearing it opens the point no matter who set it. Null
// entries and points without navigation flags are skipped.
void SetObstructed(TArrayNoInit<UActorLite*>& Points, UBOOL bObstructed) {
  for (INT i = 0; i < Points.Num(); i++)
    if (DWORD* Flags = Points(i) ? NodeNavFlags(Points(i)) : nullptr) {
      if (bObstructed)
        *Flags |= ANavigationPoint::bObstructed;
      else
        *Flags &= ~ANavigationPoint::bObstructed;
    }
}

// The clamp of A / Scale to 0..1; a scale of 0 gives 1 for any positive A.
FLOAT Ratio01(FLOAT A, FLOAT Scale) {
  // Handled apart so that an unset scale never divides by zero.
  if (Scale <= 0.f)
    return A > 0.f ? 1.f : 0.f;
  // With a scale of 2000, 500 gives 0.25 and 3000 is capped at 1.
  return Clamp(A / Scale, 0.f, 1.f);
}

}  // namespace

// Null when there is no pawn or the pawn is of another class, so callers test the result before
// driving.
AzulSVehicle* ATankController::Vehicle() const { return Cast<AzulSVehicle>((UObject*)Pawn); }

// Asks script for the value. The names must be registered before the event is raised by name, and
// the return slot starts at 0, which is the answer if the event writes nothing.
FLOAT ATankController::GetTargetExposure(APawn* Target) {
  zulAI_RegisterNames();
  ATankController_eventGetTargetExposureToMe_Parms Parms{Target, 0.f};
  RaiseScriptEvent(this, ZULAI_GetTargetExposureToMe, &Parms);
  return Parms.ReturnValue;
}

// Driving.

void ATankController::DriveToward(AzulSVehicle* V, const FVector& Target) {
  // Both vectors are flat unit vectors, so the dot product is the cosine of the angle off course
  // and the sign of the cross product's Z tells the side the target lies on.
  const FVector Dir = (Flat(Target) - Flat(V->Location)).SafeNormal();
  const FVector Forward = Heading(V->Rotation);
  const FLOAT Cross = (Forward ^ Dir).Z;
  const FLOAT Cos = Forward | Dir;
  // Steering is all or nothing: zero once the cosine reaches SteerCos, else full lock toward the
  // target's side. A target exactly behind has a cross product of 0 and takes the -1 branch, so
  // the tank still picks a side to turn to.
  if (Cross < 0.f)
    V->Steering = Cos < SteerCos ? 1.f : 0.f;
  else
    V->Steering = Cos < SteerCos ? -1.f : 0.f;
  // Throttle falls in steps as the angle grows. The tests must run from the largest cosine down,
  // since the first match wins. At or below SlowThrottleCos the throttle is 0 and the vehicle only
  // turns.
  if (Cos > FullThrottleCos)
    V->Throttle = 1.f;
  else if (Cos > HalfThrottleCos)
    V->Throttle = 0.5f;
  else if (Cos > SlowThrottleCos)
    V->Throttle = 0.2f;
  else
    V->Throttle = 0.f;
  // The look ahead is made only at half throttle or more. Steering and Throttle are worked out
  // afresh on each call, so this stop lasts only as long as the check keeps returning 1.
  if (V->Throttle >= 0.5f && (PawnCheckFlags & bCheckForPawnsInTheWay) && CheckForPawnsInTheWay() == 1)
    V->Throttle = V->Steering = 0.f;
}

// One step of turning in place toward FocusActor, or FocusPoint when there is no actor. It returns
// 1 when the turn is over and 0 while more steps are needed. Holding still and being disabled also
// return 1, so a script waiting on the rotation is released instead of waiting on a tank that will
// not turn.
INT ATankController::HandleRotating(AzulSVehicle* V) {
  if (HoldFlags & bHoldStill) {
    V->Steering = 0.f;
    return 1;
  }
  if (IsDisabled(V)) {
    StopFlags &= ~bUnderWay;
    V->Steering = V->Throttle = 0.f;
    return 1;
  }
  const FVector Aim = FocusActor ? FocusActor->Location : FocusPoint;
  const FVector Dir = (Flat(Aim) - Flat(V->Location)).SafeNormal();
  const FVector Forward = Heading(V->Rotation);
  INT Error = Abs(AIMove::YawOf(Dir) - AIMove::YawOf(Forward));
  // Takes the short way round, with 65536 units to a full turn: yaws of 65000 and 500 differ by
  // 64500, which folds to 1036.
  if (Error > 32768)
    Error = 65536 - Error;
  const FLOAT Cross = (Forward ^ Dir).Z;
  if (Error > 0) {
    // Large errors turn at full rate and small ones at 0.3, which lessens the swing past the aim
    // between steps.
    const FLOAT Turn = Error >= FullTurnYaw ? 1.f : 0.3f;
    V->Steering = Cross < 0.f ? Turn : -Turn;
  }
  // The tolerance ends the turn before an exact match, which discrete steps might never hit. It
  // comes after the steering choice so that it overrides it.
  if (Error < TurnDoneYaw) {
    V->Steering = 0.f;
    return 1;
  }
  return 0;
}

// Ends the journey for good by clearing bNavigating, unlike the holds in HandleNavigating, which
// leave it set. The tank's claims on points are updated here, and the end time is recorded.
void ATankController::StopNavigating(AzulSVehicle* V) {
  if (Tank)
    Tank->ClaimUnClaimNavPoints();
  StopFlags &= ~bUnderWay;
  V->Steering = V->Throttle = 0.f;
  NavigationEndTime = LevelTime();
  NavigateFlags &= ~bNavigating;
}

// Routes.

UActorLite* ATankController::TankFindPath(FVector Dest, UActorLite* InGoal, INT bWeightDetours,
                                          TArrayNoInit<UActorLite*>* AvoidList, FLOAT Leash) {
  // Both are needed: Pawn runs the search and Tank holds the claimed points.
  if (!Pawn || !Tank)
    return nullptr;
  RouteSearchTime = LevelTime();
  // Drops any move still being prepared, so an earlier pending target does not carry over into the
  // new route.
  PendingMoveActor = nullptr;
  ControllerFlags &= ~bAwaitingMovePrep;
  // Other tanks' points are open to this search, and so are this tank's own.
  TArray<ATank*> Others;
  if (XLevel)
    for (INT i = 0; i < XLevel->Actors.Num(); i++)
      if (ATank* Other = Cast<ATank>(XLevel->Actors(i)))
        if (Other != Tank)
          Others.AddItem(Other);
  for (INT i = 0; i < Others.Num(); i++)
    SetObstructed(Others(i)->ClaimedNavPoints, 0);
  SetObstructed(Tank->ClaimedNavPoints, 0);
  UActorLite* First = nullptr;
  // A result above 0 means a path was found, and SetPath then returns its first step. Otherwise
  // First stays null, which callers take as no route.
  if (Pawn->findPathToward(InGoal, Dest, nullptr, 0.f, bWeightDetours, AvoidList, Leash, 0, FVector(0.f, 0.f, 0.f)) >
      0.f)
    First = SetPath(1);
  // Everyone else's searches keep off the points this tank holds.
  for (INT i = 0; i < Others.Num(); i++)
    SetObstructed(Others(i)->ClaimedNavPoints, 0);
  SetObstructed(Tank->ClaimedNavPoints, 1);
  return First;
}

// The tick.

UBOOL ATankController::Tick(FLOAT DeltaSeconds, INT TickType) {
  // The base tick goes first and can end this one. The pawn is tested after it, since the base
  // tick may have changed it.
  if (!AzulAIController::Tick(DeltaSeconds, TickType) || !Pawn)
    return 0;
  const FLOAT Now = LevelTime();
  // Navigation takes precedence: while bNavigating is set, Tick does no turning for bRotating,
  // though the rotation poll still can.
  if (NavigateFlags & bNavigating) {
    if (NextNavigateTime < Now) {
      NextNavigateTime = Now + NavigateInterval;
      HandleNavigating();
    }
  } else if (FacingFlags & bRotating) {
    AzulSVehicle* V = Vehicle();
    if (!V || HandleRotating(V) == 1)
      FacingFlags &= ~bRotating;
  }
  return 1;
}

// One navigation step. The order matters: reasons to stand still come first, then the face target,
// then finding a route, then arrival, and driving last. Each earlier case returns, so nothing
// later overwrites the controls it set.
void ATankController::HandleNavigating() {
  AzulSVehicle* V = Vehicle();
  if (!V)
    return;
  // This hold and the two cases below return with bNavigating still set, so the journey goes on
  // once they no longer apply.
  if (HoldFlags & bHoldStill) {
    V->Steering = V->Throttle = 0.f;
    return;
  }
  if (!(StopFlags & bUnderWay) && (StopFlags & bHoldWhileStopped)) {
    V->Throttle = 0.f;
    return;
  }
  if (IsDisabled(V)) {
    // With bHoldWhileStopped also set, clearing this keeps the tank waiting even after it is no
    // longer disabled, until bUnderWay is set again.
    StopFlags &= ~bUnderWay;
    V->Steering = V->Throttle = 0.f;
    return;
  }
  const FLOAT Now = LevelTime();
  if ((FacingFlags & bFaceTarget) && FaceTarget) {
    // Within the hold the target is not traced again; the tank keeps turning toward it even if it
    // slips out of sight.
    if (FaceUntil > Now) {
      V->Throttle = 0.f;
      FocusActor = FaceTarget;
      HandleRotating(V);
      return;
    }
    // Range is tested before the trace, which runs at most every 0.1 seconds. Seen at time 10, the
    // target holds the tank until 11; the trace timer ran out at 10.1, so sight is tested again at
    // once and a target still visible renews the hold before the tank drives on.
    if ((FaceTarget->Location - V->Location).Size() <= FaceTargetRange && FaceTraceTime < Now) {
      FaceTraceTime = Now + LookInterval;
      FCheckResult Hit(1.f);
      // A nonzero result means the line is clear, so this branch is the one where the target can
      // be seen.
      if (XLevel && XLevel->SingleLineCheck(Hit, this, FaceTarget->Location, V->Location, TRACE_TankSight)) {
        FaceUntil = Now + FaceHoldSeconds;
        V->Throttle = 0.f;
        FocusActor = FaceTarget;
        HandleRotating(V);
        return;
      }
    }
  }
  if (!(RouteFlags & bHasRoute)) {
    if (!Goal) {
      StopNavigating(V);
      return;
    }
    // The search aims at the Goal actor, so the destination vector is left zero. MoveGoal gets
    // only the first step of the path, not Goal itself.
    RouteStart = MoveGoal = TankFindPath(FVector(0.f, 0.f, 0.f), Goal, 0, nullptr, 0.f);
    if (!MoveGoal) {
      StopNavigating(V);
      return;
    }
    RouteFlags |= bHasRoute;
  }
  if (!MoveGoal) {
    StopNavigating(V);
    return;
  }
  // Reaching MoveGoal ends the journey only if Goal is reached too. If Goal has meanwhile become
  // null, the route flag is cleared and the next step stops navigation.
  if (V->ReachedDestination(TargetLocation(MoveGoal) - V->Location, MoveGoal)) {
    if (Goal && V->ReachedDestination(TargetLocation(Goal) - V->Location, Goal))
      StopNavigating(V);
    else
      RouteFlags &= ~bHasRoute;  // the next step searches again from here
    return;
  }
  DriveToward(V, TargetLocation(MoveGoal));
  // An advancing tank never drives into the local player.
  AUnit* Unit = V->Unit;
  // Tested after DriveToward so that it overrides the controls just set. The distance is flat:
  // with a vehicle radius of 200, a player within 350 units stops the tank.
  APlayerController* Player = LevelInfo ? LevelInfo->GetLocalPlayerController() : nullptr;
  if (Unit && (Unit->UnitFlags & AUnit::bAdvancing) && Player && Player->Pawn &&
      (Flat(Player->Pawn->Location) - Flat(V->Location)).Size() < PlayerSafetyRadii * V->VehicleRadius)
    V->Throttle = V->Steering = 0.f;
}

// Sweeps a box along the cached route and returns 1 if a living soldier of the pawn's own team is
// in it. Every living soldier hit is told of the approach, but other teams do not stop the tank. A
// return of 0 can also mean that the timer had not yet run out.
INT ATankController::CheckForPawnsInTheWay() {
  if (!Pawn)
    return 0;
  const FLOAT Now = LevelTime();
  if (PawnCheckTime > Now)
    return 0;
  PawnCheckTime = Now + LookInterval;
  // The look covers the distance travelled in about one second at GroundSpeed, measured along the
  // route and not straight ahead.
  FLOAT Reach = Pawn->GroundSpeed;
  const FLOAT Radius = Tank ? Tank->VehicleRadius : Pawn->CollisionRadius;
  // Starts near the front of the hull, and the box below is narrowed to three quarters, so
  // soldiers merely beside the tank are less likely to count.
  FVector Start = Pawn->Location + Pawn->Rotation.Vector() * (0.9f * Radius);
  FVector Extent(Pawn->CollisionRadius, Pawn->CollisionRadius, Pawn->CollisionHeight);
  if (ATank* AsTank = Cast<ATank>((UObject*)Pawn))
    Extent = FVector(AsTank->VehicleRadius, AsTank->VehicleRadius, AsTank->VehicleHeight);
  Extent.X *= 0.75f;
  Extent.Y *= 0.75f;
  INT Friendly = 0;
  // Each leg uses up part of Reach: with 600 to go and a first leg of 250, the second leg is cut
  // off at 350. The walk ends at that cut, at the first empty cache entry or after 16 points.
  for (INT i = 0; i < 16 && RouteCache[i] && XLevel; i++) {
    const FVector Point = TargetLocation(RouteCache[i]);
    FVector Seg = Point - Start;
    const FLOAT Length = Seg.Size();
    const UBOOL bLast = Length > Reach;
    if (bLast)
      Seg = Seg.SafeNormal() * Reach;
    const FVector Direction = Seg.SafeNormal();
    // The hit list is allocated from GMem, so it must not be used after the mark is popped.
    FMemMark Mark(GMem);
    for (FCheckResult* Hit = XLevel->MultiLineCheck(GMem, Start + Seg, Start, Extent, LevelInfo, TRACE_PawnsInTheWay,
                                                    Pawn);
         Hit; Hit = Hit->GetNext()) {
      AzulPawn* Soldier = Cast<AzulPawn>((UObject*)Hit->Actor);
      if (!Soldier || ((APawn*)Soldier)->HitPoints <= 0)
        continue;
      AzulPawnEvents::Approaching(Soldier, Pawn, Direction);
      // A soldier touched by two legs is counted twice, which does no harm as only zero or nonzero
      // matters.
      if (AzulPawnEvents::SameTeamAs(Soldier, Pawn))
        Friendly++;
    }
    Mark.Pop();
    if (bLast)
      break;
    Reach -= Length;
    Start = Point;
  }
  if (Friendly == 0)
    return 0;
  // Without this reset the next call could fall inside the 0.1 second interval, return 0 and let
  // the tank move off while the soldier is still there.
  PawnCheckTime = 0.f;  // look again at once next time
  return 1;
}

// Destinations.

UBOOL ATankController::QualifiesAsDestination(UActorLite* Node, INT TeamClass) const {
  if (!IsTankNode(Node))
    return 0;
  const BYTE Team = NodeTeam(Node);
  const DWORD* Flags = NodeNavFlags(Node);
  return (Team == 0 || Team == TeamClass) && !NodeClaimedBy(Node) && Flags &&
         !(*Flags & (ANavigationPoint::bNotDestination | NAV_NotTankDestination));
}

// Finds the closest qualifying point with a clear line to From, or null if there is none.
UActorLite* ATankController::GetNearestTankFriendlyNavpoint(AActor* From) {
  if (!From || !Tank || !LevelInfo || !XLevel)
    return nullptr;
  const INT TeamClass = TeamClassOf(Tank);
  UActorLite* Best = nullptr;
  FLOAT BestDistSq = 0.f;
  for (UActorLite* Node = LevelInfo->FirstNavigationPoint; Node; Node = Node->NextNavigationPoint) {
    if (!QualifiesAsDestination(Node, TeamClass))
      continue;
    const FVector Location = PointLocation(Node);
    const FLOAT DistSq = (Location - From->Location).SizeSquared();
    // The cheap distance test comes before the trace, so only points that could win are traced.
    // Best is tested too because BestDistSq starts at 0 and would otherwise reject everything; on
    // a tie the earlier point stays.
    if (Best && DistSq >= BestDistSq)
      continue;
    FCheckResult Hit(1.f);
    if (XLevel->SingleLineCheck(Hit, nullptr, Location, From->Location, TRACE_TankSight)) {
      Best = Node;
      BestDistSq = DistSq;
    }
  }
  return Best;
}

// Adds two weighted terms, each from 0 to 1 before weighting: how well the point suits the desired
// distance from the target, and how well its distance from the tank suits the travel needed.
FLOAT ATankController::ScoreDestNavPoint(const FVector& Target, const FVector& Point, FLOAT DesiredDistance) {
  const FLOAT Scale = DestScoreScale;
  const FLOAT D = (Point - Target).Size();
  // With a desired distance of 1000 and a scale of 2000, a point 1500 from the target gets 1 - 500
  // / 2000 = 0.75, and one 500 away gets 500 / 2000 = 0.25.
  FLOAT Range = D > DesiredDistance ? 1.f - Ratio01(D - DesiredDistance, Scale) : Ratio01(D, Scale);
  Range *= DestRangeWeight;
  const FVector TankAt = Tank ? Tank->Location : (Pawn ? Pawn->Location : FVector(0.f, 0.f, 0.f));
  // How far the tank must go to come within the desired distance: 3000 from the target with 1000
  // desired gives 2000. It is 0 when the tank is already close enough.
  const FLOAT Travel = Max((Target - TankAt).Size() - DesiredDistance, 0.f);
  const FLOAT P = (Point - TankAt).Size();
  // Continuing with a travel of 2000 and a scale of 2000, a point 2500 from the tank gets 0.75 and
  // one 1000 away gets 0.5.
  const FLOAT TravelTerm = P > Travel ? 1.f - Ratio01(P - Travel, Scale) : Ratio01(P, Scale);
  return Range + TravelTerm * DestTravelWeight;
}

UActorLite* ATankController::GetBestTankDestination(const FVector& Target, FLOAT DesiredDistance, FLOAT MaxDistance) {
  if (!Tank || !LevelInfo || !XLevel)
    return nullptr;
  const INT TeamClass = TeamClassOf(Tank);
  // The second pass runs only if the first found nothing, so any point with a clear line to the
  // target itself beats all those that see only the raised spot.
  for (INT Pass = 0; Pass < 2; Pass++) {
    const FVector LineEnd = Target + FVector(0.f, 0.f, Pass == 0 ? 0.f : RaisedTargetHeight);
    UActorLite* Best = nullptr;
    FLOAT BestScore = 0.f;
    for (UActorLite* Node = LevelInfo->FirstNavigationPoint; Node; Node = Node->NextNavigationPoint) {
      if (!QualifiesAsDestination(Node, TeamClass))
        continue;
      const FVector Location = PointLocation(Node);
      // A limit of 1 or less, including the native's default of 0, means no limit.
      if (MaxDistance > 1.f && (Location - Target).Size() > MaxDistance)
        continue;
      FCheckResult Hit(1.f);
      // The line starts at the vehicle's height above the point, roughly what the tank would see
      // if it stood there.
      if (!XLevel->SingleLineCheck(Hit, nullptr, LineEnd, Location + FVector(0.f, 0.f, Tank->VehicleHeight),
                                   TRACE_TankSight))
        continue;
      const FLOAT Score = ScoreDestNavPoint(Target, Location, DesiredDistance);
      // The test of Best lets the first candidate in even with a score of 0 or less; equal scores
      // keep the earlier point.
      if (!Best || Score > BestScore) {
        Best = Node;
        BestScore = Score;
      }
    }
    if (Best)
      return Best;
  }
  return nullptr;
}

// Natives.

void ATankController::execTankFindPathToward(FFrame& Stack, RESULT_DECL) {
  // Parameters must be read in the order script passes them, and P_FINISH must come before any
  // return so that the script stream is left at the right place.
  P_GET_OBJECT(AActor, InGoal);
  P_GET_UBOOL_OPTX(bWeightDetours, 0);
  P_FINISH;
  *(UActorLite**)Result =
      InGoal ? TankFindPath(FVector(0.f, 0.f, 0.f), InGoal, bWeightDetours ? 1 : 0, nullptr, 0.f) : nullptr;
}
IMPLEMENT_FUNCTION(ATankController, -1, execTankFindPathToward)

void ATankController::execTankMoveToward(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(AActor, Target);
  // Read although its value is not used: skipping it would leave the optional argument in the
  // script stream.
  P_GET_FLOAT_OPTX(Unused, 0.f);
  P_FINISH;
  (void)Unused;
  // Without a target or pawn no latent action is set, so script goes on at once.
  if (!Target || !Pawn)
    return;
  MoveGoal = Target;
  // Clears the timer so that the first drive step fast enough to look for soldiers does so at
  // once.
  PawnCheckTime = 0.f;
  ControllerLatent::SetLatentAction(this, NATIVE_PollTankMoveToward);
}
IMPLEMENT_FUNCTION(ATankController, -1, execTankMoveToward)

void ATankController::execPollTankMoveToward(FFrame& Stack, RESULT_DECL) {
  AzulSVehicle* V = Vehicle();
  // Losing the goal or the vehicle ends the action, so script is not left waiting.
  if (!MoveGoal || !V) {
    ControllerLatent::SetLatentAction(this, 0);
    return;
  }
  if (V->ReachedDestination(TargetLocation(MoveGoal) - V->Location, MoveGoal)) {
    V->Steering = V->Throttle = 0.f;
    ControllerLatent::SetLatentAction(this, 0);
    return;
  }
  // Drives straight at the target given by script; unlike the navigation step, this poll searches
  // no route.
  DriveToward(V, TargetLocation(MoveGoal));
}
// The polls are registered under fixed numbers because SetLatentAction refers to them by number;
// the natives script calls by name use -1.
IMPLEMENT_FUNCTION(ATankController, ATankController::NATIVE_PollTankMoveToward, execPollTankMoveToward)

void ATankController::execTankFinishRotation(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  // Must be set before the first poll, which treats a clear flag as a finished turn.
  FacingFlags |= bRotating;
  ControllerLatent::SetLatentAction(this, NATIVE_PollTankFinishRotation);
}
IMPLEMENT_FUNCTION(ATankController, -1, execTankFinishRotation)

void ATankController::execPollTankFinishRotation(FFrame& Stack, RESULT_DECL) {
  AzulSVehicle* V = Vehicle();
  // The flag may already have been cleared by Tick, which turns the tank through the same
  // function; the poll then only ends the action. The flag is tested first so that a finished turn
  // is not started again.
  if (!V || !(FacingFlags & bRotating) || HandleRotating(V) == 1) {
    FacingFlags &= ~bRotating;
    ControllerLatent::SetLatentAction(this, 0);
  }
}
IMPLEMENT_FUNCTION(ATankController, ATankController::NATIVE_PollTankFinishRotation, execPollTankFinishRotation)

void ATankController::execGetNearestTankFriendlyNavpoint(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(AActor, From);
  P_FINISH;
  *(UActorLite**)Result = GetNearestTankFriendlyNavpoint(From);
}
IMPLEMENT_FUNCTION(ATankController, -1, execGetNearestTankFriendlyNavpoint)

void ATankController::execGetBestTankDestination(FFrame& Stack, RESULT_DECL) {
  P_GET_STRUCT(FVector, Target);
  // Left out, the desired distance is 0, and the range term then favours points close to the
  // target but not on it.
  P_GET_FLOAT_OPTX(DesiredDistance, 0.f);
  P_GET_FLOAT_OPTX(MaxDistance, 0.f);
  P_FINISH;
  *(UActorLite**)Result = GetBestTankDestination(Target, DesiredDistance, MaxDistance);
}
IMPLEMENT_FUNCTION(ATankController, -1, execGetBestTankDestination)

FNativeEntry GzulAIATankControllerNatives[] = {
    MAP_NATIVE(ATankController, execTankFindPathToward)
    MAP_NATIVE(ATankController, execTankMoveToward)
    MAP_NATIVE(ATankController, execPollTankMoveToward)
    MAP_NATIVE(ATankController, execTankFinishRotation)
    MAP_NATIVE(ATankController, execPollTankFinishRotation)
    MAP_NATIVE(ATankController, execGetNearestTankFriendlyNavpoint)
    MAP_NATIVE(ATankController, execGetBestTankDestination)
    {nullptr, nullptr},
};
// Lookup uses the table above, so a new native needs an entry there, placed before the closing
// null pair.
IMPLEMENT_NATIVE_LOOKUP(zulAI, ATankController)
