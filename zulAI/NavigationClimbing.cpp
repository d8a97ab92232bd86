// The route follower's dealings with other soldiers: a detour around a
// pawn in the way, and wall climbs (finding a climb on the route, waiting for
// or evicting a soldier on a climb point, another route when the wait lasts,
// and preparing the pawn and its mind for the climb animation script plays).
#include "Core/Foundation/MathTypes.h"
#include "Core/Object/Class.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Game/Level.h"
#include "zulAI/AIMoveMath.h"
#include "zulAI/Mind.h"
#include "zulAI/NavigationController.h"
#include "zulAI/zulAINames.h"
#include "zulBase/zulBaseNames.h"
#include "zulBase/zulPawn.h"
#include "zulBase/zulVehicle.h"

namespace {

// Finds ways past soldiers in the follower's path and runs its side of a wall climb.
// CheckForWallClimbNode records the two ends of a climb leg, and the toucher checks compare other
// soldiers with that record, so it has to run first. The soldier found is kept in ClimbToucher,
// which the follower's steps poll until it leaves or CheckForWallClimbAltPath finds a way round.
// SetUpWallClimbAnimation and RestoreAfterClimb form a pair linked by bits in NavigationFlags,
// which tell a later step what has to be put back.
constexpr DWORD TRACE_Steer = 0x287;
// The alternative route around a climb: both short, or not much longer.
constexpr FLOAT AltRouteShortOld = 2400.f;
constexpr FLOAT AltRouteShortNew = 3000.f;
constexpr FLOAT AltRouteLonger = 1.2f;

using AIMove::TargetLocation;
using AIMove::TeamOf;
using AIMove::YawOf;
using AIMove::YawVector;

// Probe events of an object's current state: switching one off, and back on
// only where the state's or the class's probe mask has it and the state's
// ignore mask lets it through.
QWORD ProbeBit(FName Name) {
  // A name outside the probe range gives an empty mask, so disabling or enabling it changes
  // nothing; the first probe name is bit 0.
  const INT Index = Name.GetIndex();
  return Index >= NAME_PROBEMIN && Index < NAME_PROBEMAX ? (QWORD)1 << (Index - NAME_PROBEMIN) : 0;
}
void DisableProbe(UObject* Object, FName Name) {
  if (Object && Object->GetStateFrame())
    Object->GetStateFrame()->ProbeMask &= ~ProbeBit(Name);
}
void EnableProbe(UObject* Object, FName Name) {
  FStateFrame* Frame = Object ? Object->GetStateFrame() : nullptr;
  UState* State = Frame ? Frame->StateNode : nullptr;
  if (State && ((State->ProbeMask | Object->GetClass()->ProbeMask) & State->IgnoreMask & ProbeBit(Name)))
    Frame->ProbeMask |= ProbeBit(Name);
}

// The route follower of a controller that is a soldier's mind.
ANavigationController* FollowerOf(AController* Controller) {
  AMind* Mind = Cast<AMind>(Controller);
  return Mind ? Mind->NavigationController : nullptr;
}

}  // namespace

// Tries the point behind a crossing pawn first, then a point on either side of it. The result goes
// into AdjustLocation, which the calling step uses as a temporary destination.
void ANavigationController::SteerAroundPawn(const FVector& Dir, APawn* Other, const FVector& OtherGround) {
  if (!Pawn || !Other || !PawnController || !XLevel)
    return;
  AController* C = PawnController;
  const FLOAT Radius = Pawn->CollisionRadius;
  const FVector Extent(Radius, Radius, Pawn->CollisionHeight * 0.75f);
  const INT OtherYaw = Other->Rotation.Yaw & 0xFFFF;
  // A tank is always passed at the side, wider and by its own radius.
  AzulVehicle* Tank = AIMove::TankOf(Other);
  const FLOAT Reach = Tank ? 1.5f * Tank->VehicleRadius : 4.f * Radius + Other->CollisionRadius;
  // In these units 65536 is a full turn: 16384 is square to the line between the pawns, while
  // 21845 is 120 degrees and so puts a tank's side point back toward this soldier.
  const INT SideOffset = Tank ? 21845 : 16384;
  auto Clear = [&](AActor* Source, const FVector& From, const FVector& To, FLOAT* Time) {
    FCheckResult Hit(1.f);
    XLevel->SingleLineCheck(Hit, Source, To, From, TRACE_Steer, Extent);
    if (Time)
      *Time = Hit.Time;
    return Hit.Time >= 1.f;
  };

  // Other crosses the path between 15 and 165 degrees off it, unless it
  // faces within 45 degrees of where this soldier is going.
  const INT Cross = Abs((YawOf(Dir) & 0x7FFF) - (OtherYaw & 0x7FFF));
  UBOOL bCrossing = !Tank && Cross >= 2730 && Cross <= 30038;
  if (bCrossing && C->MoveGoal) {
    INT Facing = (YawOf(TargetLocation(C->MoveGoal) - Other->Location) - OtherYaw) & 0xFFFF;
    // Folds the angle to at most half a turn: 60000 becomes 5536, about 30 degrees, which cancels
    // the crossing.
    if (Facing > 32767)
      Facing = 65536 - Facing;
    if (Facing < 8192)
      bCrossing = 0;
  }
  if (bCrossing) {
    const FVector Behind = OtherGround + vStepHeight;
    const FVector B = Behind + YawVector(OtherYaw + 32768) * Reach;
    // The point behind has to be open both from Other and from this soldier; otherwise the sides
    // are tried.
    if (Clear(Other, Behind, B, nullptr) && Clear(Pawn, Pawn->Location + vStepHeight, B, nullptr)) {
      C->AdjustLocation = B;
      return;
    }
  }

  const INT Base = YawOf(FVector(Other->Location.X - Pawn->Location.X, Other->Location.Y - Pawn->Location.Y, 0.f));
  INT LeftYaw = Base - SideOffset;
  if (LeftYaw < 0)
    LeftYaw += 65536;
  INT RightYaw = Base + SideOffset;
  if (RightYaw > 65535)
    RightYaw -= 65536;
  const FVector Start = OtherGround + vStepHeight;
  const FVector L = Start + YawVector(LeftYaw) * Reach;
  const FVector R = Start + YawVector(RightYaw) * Reach;
  FLOAT TimeL = 1.f;
  FLOAT TimeR = 1.f;
  const UBOOL bClearL = Clear(Other, Start, L, &TimeL);
  const UBOOL bClearR = Clear(Other, Start, R, &TimeR);
  // With both sides open, the one nearer to the move goal wins; without a move goal AdjustLocation
  // keeps its value.
  if (bClearL && bClearR) {
    if (C->MoveGoal) {
      const FVector Goal = TargetLocation(C->MoveGoal);
      C->AdjustLocation = (L - Goal).Size() < (R - Goal).Size() ? L : R;
    }
    return;
  }
  // An open side has time 1 and beats a blocked one; of two blocked sides the one with the longer
  // open stretch is taken, and a tie goes right.
  C->AdjustLocation = TimeL > TimeR ? L : R;
}

// Takes the first climb leg in the point's path list that has both ends. When there is none, an
// earlier record and its flag stay as they were.
INT ANavigationController::CheckForWallClimbNode(UActorLite* Point) {
  if (!Point)
    return 0;
  for (INT i = 0; i < Point->PathList.Num(); i++) {
    UReachSpec* Leg = Point->PathList(i);
    if (!Leg || !(Leg->ReachFlags & REACH_Climbs) || !Leg->Start || !Leg->End)
      continue;
    NavigationFlags |= bClimbNodeOnRoute;
    ClimbStart = Leg->Start;
    ClimbEnd = Leg->End;
    ClimbStartLocation = TargetLocation(ClimbStart);
    ClimbEndLocation = TargetLocation(ClimbEnd);
    return 1;
  }
  return 0;
}

// Returns 1 when another soldier holds the climb. ClimbToucher is written when one is found but
// not cleared here, so callers start with it null.
INT ANavigationController::CheckForWallClimbToucher() {
  if (!Pawn || !LevelInfo)
    return 0;
  for (AController* C = LevelInfo->FirstController; C; C = C->NextController) {
    APawn* Other = C->Pawn;
    if (!Other || C == Pawn->Controller)
      continue;
    // A soldier climbing the same leg counts however far away it is.
    ANavigationController* Follower = FollowerOf(C);
    if (Follower && (Follower->NavigationFlags & bClimbing) &&
        (Follower->ClimbStart == ClimbStart || Follower->ClimbStart == ClimbEnd))
      ClimbToucher = Other;
    auto Touches = [&](UActorLite* Point, const FVector& Location) {
      if (!Other->ReachedDestination(Location - Other->Location, Point))
        return 0;
      // A soldier on the point ends the search either way, but becomes the toucher only when it is
      // nearer to the point than this pawn.
      if ((Other->Location - Location).Size() < (Pawn->Location - Location).Size())
        ClimbToucher = Other;
      return 1;
    };
    if (Touches(ClimbStart, ClimbStartLocation))
      break;
    if ((NavigationFlags & bClimbPending) && Touches(ClimbEnd, ClimbEndLocation))
      break;
  }
  if (!ClimbToucher)
    return 0;

  // A friendly, idle soldier that claimed a climb point gives it up.
  AzulPawn* Toucher = Cast<AzulPawn>(ClimbToucher);
  AMind* ToucherMind = Cast<AMind>(ClimbToucher->Controller);
  ANavigationController* ToucherFollower = FollowerOf(ClimbToucher->Controller);
  const INT Team = TeamOf(ClimbToucher);
  if ((Team == 0 || Team == TeamOf(Pawn)) && ToucherFollower && Toucher &&
      !(ToucherFollower->NavigationFlags & bNavigating) && Toucher->ClaimedNavPoint &&
      (Toucher->ClaimedNavPoint == ClimbStart || Toucher->ClaimedNavPoint == ClimbEnd)) {
    zulBase_RegisterNames();
    // Saved first, because script may clear the claim while it handles UnClaimNavPoint.
    UActorLite* Stolen = Toucher->ClaimedNavPoint;
    RaiseScriptEvent(Toucher, ZULBASE_UnClaimNavPoint, nullptr);
    APawn** StartClaim = NodeClaimer(ClimbStart);
    APawn** EndClaim = NodeClaimer(ClimbEnd);
    // Both ends read as claimed by this pawn while the NavigationPointStolen event runs, and are
    // left unclaimed afterwards.
    if (StartClaim)
      *StartClaim = Pawn;
    if (EndClaim)
      *EndClaim = Pawn;
    struct {
      UActorLite* Node;
    } Parms = {Stolen};
    RaiseScriptEvent(ToucherMind, ZULBASE_NavigationPointStolen, &Parms);
    if (StartClaim)
      *StartClaim = nullptr;
    if (EndClaim)
      *EndClaim = nullptr;
  }
  return 1;
}

// Rechecks the recorded soldier alone. One that is climbing from either end holds the climb
// wherever it stands; otherwise it has to be at one of the ends still. A toucher without a
// controller counts as gone.
INT ANavigationController::CheckIfWallClimbToucherStillTouching() {
  if (!ClimbToucher || !ClimbToucher->Controller)
    return 0;
  ANavigationController* Follower = FollowerOf(ClimbToucher->Controller);
  if (Follower && (Follower->NavigationFlags & bClimbing) &&
      (Follower->ClimbStart == ClimbStart || Follower->ClimbStart == ClimbEnd))
    return 1;
  if (ClimbToucher->ReachedDestination(ClimbStartLocation - ClimbToucher->Location, ClimbStart))
    return 1;
  return ClimbToucher->ReachedDestination(ClimbEndLocation - ClimbToucher->Location, ClimbEnd) ? 1 : 0;
}

INT ANavigationController::CheckForWallClimbAltPath() {
  if (!PawnController)
    return 0;
  const FLOAT Old = PawnController->RouteDist;
  AvoidNodes.AddItem(ClimbStart);
  AvoidNodes.AddItem(ClimbEnd);
  if (FindPath()) {
    const FLOAT New = PawnController->RouteDist;
    // An old route of 2000 accepts a new one of 2900, though 1.2 times 2000 is 2400; an old one of
    // 4000 needs less than 4800.
    if ((Old < AltRouteShortOld && New < AltRouteShortNew) || New < AltRouteLonger * Old)
      return 1;
  }
  // A rejected detour takes its two entries off the end again; an accepted one leaves them avoided
  // until the manoeuvre ends.
  AvoidNodes.Remove(AvoidNodes.Num() - 2, 2);
  return 0;
}

void ANavigationController::SetUpWallClimbAnimation(UReachSpec* Leg) {
  if (!Leg || !Pawn || !PawnController)
    return;
  NavigationFlags |= bClimbing | bMounting;
  ClimbStart = Leg->Start;
  ClimbEnd = Leg->End;
  StopPawn();
  AzulPawn* Soldier = Cast<AzulPawn>(Pawn);
  const FVector A = TargetLocation(Soldier ? Soldier->RecentlyTouchedNavPoint : nullptr);
  const FVector B = TargetLocation(NextNavPoint);
  // The focus lies 1000 units from the point last touched, along the line to the next one, so the
  // pawn faces the climb from where it is placed.
  ClimbFocus = A + (B - A).SafeNormal() * 1000.f;
  PawnController->FocusPoint = ClimbFocus;
  ClimbStandLocation = A;
  if ((Pawn->Location - A).Size2D() > 1.f && !SetPawnAtLocation(A)) {
    // If the pawn does not fit, its collision is switched off for a second try; bCollisionOff
    // makes a later step switch it on again.
    Pawn->SetCollision(0, 0, 0);
    NavigationFlags |= bCollisionOff;
    SetPawnAtLocation(A);
  }
  zulAI_RegisterNames();
  if (Mind) {
    Mind->MindFlags |= AMind::bClimbing;
    DisableProbe(Mind, FName(NAME_Timer));
    if (AMountController* Companion = Cast<AMountController>(Mind->Companion)) {
      Companion->MountFlags |= AMountController::bPausedForClimb;
      DisableProbe(Companion, FName(NAME_Tick));
      DisableProbe(Companion, FName(NAME_Timer));
    }
  }
  // While bMounting is set the follower's steps return early, so this request for
  // RestoreAfterClimb is met once the mount is over.
  NavigationFlags |= bRestoreAfterClimb;
  if (Mind) {
    SavedFacingPolicy = Mind->FacingPolicy;
    Mind->MindFlags &= ~AMind::bClimbReady;
    // The policy event's answer is not used; room for whatever it returns.
    struct {
      BYTE Policy;
      BYTE Answer[63];
    } Parms = {2, {}};
    RaiseScriptEvent(Mind, ZULAI_SetFacingPolicy, &Parms);
    RaiseScriptEvent(Mind, ZULAI_ImplementFacingPolicy, nullptr);
    RaiseScriptEvent(Mind, ZULAI_DontInterruptMe, nullptr);
    Mind->ClimbStartTime = 0.f;
  }
  eventRequestPawnToStand();
  if (Leg->ReachFlags & APawn::REACH_Climb1)
    eventStartMountAnimation(0);
  else if (Leg->ReachFlags & APawn::REACH_Climb2)
    eventStartMountAnimation(1);
}

// The request bit is cleared even without a mind, so the restore runs once per climb. EnableProbe
// judges by the states the mind and companion are in now, not those they had before the climb.
void ANavigationController::RestoreAfterClimb() {
  NavigationFlags &= ~bRestoreAfterClimb;
  if (!Mind)
    return;
  Mind->MindFlags &= ~AMind::bClimbing;
  EnableProbe(Mind, FName(NAME_Timer));
  if (AMountController* Companion = Cast<AMountController>(Mind->Companion)) {
    Companion->MountFlags &= ~AMountController::bPausedForClimb;
    EnableProbe(Companion, FName(NAME_Tick));
    EnableProbe(Companion, FName(NAME_Timer));
  }
}
