// Whether a pawn gets to a point or an actor by its own movement: answered by
// walking, flying, swimming or climbing the pawn through the level in test
// moves and putting it back. Also the jump simulation and suggestions, the
// pain-volume test and the way around a wall.
#include "Core/Foundation/MathUtils.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Inventory.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Movement/PhysicsCommon.h"

namespace {

constexpr DWORD TRACE_Reach = TB_Movers | TB_WorldBsp | TB_WorldActors;  // 0x86
constexpr DWORD TRACE_ReachAny = TRACE_Reach | TB_AnyHit;                // 0x286

// One test move of the pawn by Delta; true when it was cut short.
UBOOL TestMove(APawn* Pawn, const FVector& Delta, FCheckResult& Hit) {
  // Reset to time 1 first, so that a move that meets nothing reads as uncut.
  Hit = FCheckResult(1.f);
  Pawn->XLevel->MoveActor(Pawn, Delta, Pawn->Rotation, Hit, 1, 1, 0, 0);
  return Hit.Time < 1.f;
}
// Unlike TestMove this answers by the actor hit, not the time; some callers look at both. With an
// Extent it sweeps a box instead of a line.
UBOOL Trace(APawn* Pawn, FCheckResult& Hit, const FVector& End, const FVector& Start, DWORD Flags,
            const FVector& Extent = FVector(0.f, 0.f, 0.f)) {
  Hit = FCheckResult(1.f);
  Pawn->XLevel->SingleLineCheck(Hit, Pawn, End, Start, Flags, Extent);
  return Hit.Actor != nullptr;
}
FVector PawnExtent(const APawn* Pawn) {
  return FVector(Pawn->CollisionRadius, Pawn->CollisionRadius, Pawn->CollisionHeight);
}
// A sweep of the pawn's box; true when clear.
UBOOL SweepClear(APawn* Pawn, const FVector& Start, const FVector& End, DWORD Flags) {
  FCheckResult Hit(1.f);
  Pawn->XLevel->SingleLineCheck(Hit, Pawn, End, Start, Flags, PawnExtent(Pawn));
  return Hit.Time >= 1.f;
}
// Place may fail, and callers read Location back afterwards instead of assuming the pawn stands
// exactly at Point. PutBack's result is not looked at.
UBOOL Place(APawn* Pawn, const FVector& Point) { return Pawn->XLevel->FarMoveActor(Pawn, Point, 1, 0, 0); }
void PutBack(APawn* Pawn, const FVector& Saved) { Pawn->XLevel->FarMoveActor(Pawn, Saved, 1, 1, 0); }
FVector EyePoint(const APawn* Pawn) { return Pawn->Location + FVector(0.f, 0.f, Pawn->EyeHeight); }
UBOOL IsNavNode(UActorLite* Node) {
  return Node && (Node->IsA(ANavigationPoint::StaticClass()) || Node->IsA(UNavigationPointLite::StaticClass()));
}
// Goals come in two kinds, light navigation points and actors, each with its own fields; anything
// else has no volume.
APhysicsVolume* NodeVolume(UActorLite* Node) {
  if (UNavigationPointLite* Lite = Cast<UNavigationPointLite>(Node))
    return Lite->PhysicsVolume;
  if (AActor* Actor = Cast<AActor>(Node))
    return Actor->CurrentPhysicsVolume;
  return nullptr;
}
BYTE NodePhysics(UActorLite* Node) {
  if (UNavigationPointLite* Lite = Cast<UNavigationPointLite>(Node))
    return Lite->Physics;
  if (AActor* Actor = Cast<AActor>(Node))
    return Actor->PhysicsMode;
  return PHYS_None;
}
// The gravity of the actor's volume and of that volume class's defaults.
void VolumeGravities(const AActor* Actor, FLOAT& G, FLOAT& G0) {
  // Both are equal without a volume or its defaults. As gravity is negative, G > G0 means a weaker
  // pull than usual: -400 against -950.
  G = VolumeGravity(Actor).Z;
  G0 = G;
  if (Actor->CurrentPhysicsVolume)
    if (const APhysicsVolume* Defaults =
            (const APhysicsVolume*)Actor->CurrentPhysicsVolume->GetClass()->GetDefaultObject())
      G0 = Defaults->Gravity.Z;
}

// Success of a per-mode test that failed: a warp-zone marker counts as
// reached when the pawn is in its zone.
UBOOL ReachedWarpZone(APawn* Pawn, UActorLite* Goal) {
  AWarpZoneMarker* Marker = Cast<AWarpZoneMarker>(Goal);
  return Marker && Marker->MarkedZone && Pawn->Region.Zone == Marker->MarkedZone;
}

// The end of a walk, fly or swim reach test: a handed-on answer (another
// kind of move took over) holds, a warp zone reached counts, and the pawn is
// put back where and as it was. Answers the reach flags, or 0.
INT EndReachTest(APawn* Pawn, const FVector& SavedLocation, const FVector& SavedVelocity, UActorLite* Goal,
                 INT Flags, INT Success, INT bAnswered, INT Answer) {
  // A handed-on answer replaces whatever the caller's own loop had found.
  if (bAnswered)
    Success = Answer != 0;
  // Must come before PutBack, since it asks for the zone the pawn ended in. It can also rescue a
  // handed-on answer of 0.
  if (!Success)
    Success = ReachedWarpZone(Pawn, Goal);
  PutBack(Pawn, SavedLocation);
  Pawn->Velocity = SavedVelocity;
  if (!Success)
    return 0;
  // A handed-on answer is preferred because it holds the flags of the later moves too: a walk that
  // ended in flight answers with both. After a warp-zone rescue the caller's own flags are used.
  return bAnswered && Answer ? Answer : Flags;
}

}  // namespace

INT APawn::HitGoal(UActorLite* Goal) {
  // Bumping into a navigation point does not count as reaching it; that takes ReachedDestination.
  // Touching another kind of goal does.
  return Goal && Goal->IsA(ANavigationPoint::StaticClass()) ? TESTMOVE_Stopped : TESTMOVE_HitGoal;
}

// Looks through the volumes the actor touches, not only its current one. A volume whose damage
// type the pawn is immune to does not count, and a goal that is no actor never hurts.
UBOOL APawn::HurtByVolume(UActorLite* Other) {
  AActor* Actor = Cast<AActor>(Other);
  if (!Actor)
    return 0;
  for (INT i = 0; i < Actor->TouchList.Num(); i++) {
    APhysicsVolume* Volume = Cast<APhysicsVolume>(Actor->TouchList(i));
    if (Volume && (Volume->PhysicsVolumeFlags & APhysicsVolume::bPainCausing) && Volume->DamagePerSec > 0.f &&
        Volume->DamageType != HurtImmunity)
      return 1;
  }
  return 0;
}

// The cheap tests settle most of the refusals; only when they answer -1 is the pawn moved through
// the level towards the Dest they prepared.
INT APawn::actorReachable(UActorLite* Goal, UBOOL bKnowVisible, UBOOL bNoAnchorCheck) {
  FVector Dest;
  const INT Answer = actorReachableAs(Goal, bKnowVisible, bNoAnchorCheck,
                                      FReachBody{CollisionRadius, CollisionHeight, 0, 500000.f}, Dest);
  return Answer >= 0 ? Answer : Reachable(Dest, Goal);
}

// Answers 0 for no, a positive value for yes and -1 for undecided. Dest is ready for use only with
// -1. Body lets the caller ask on behalf of another size or node range.
INT APawn::actorReachableAs(UActorLite* Goal, UBOOL bKnowVisible, UBOOL bNoAnchorCheck, const FReachBody& Body,
                            FVector& Dest) {
  if (!Goal)
    return 0;
  AActor* GoalActor = Cast<AActor>(Goal);
  if (GoalActor) {
    if (GoalActor->ActorFlags & bDestroyed)
      return 0;
    if (GoalActor->PhysicsMode == PHYS_Flying && !(PawnFlags & bMayFly))
      return 0;
  }
  // A pickup with a marker is judged as that node in the route network; the tests further down use
  // the pickup itself again.
  UActorLite* NavGoal = Goal;
  if (APickup* Pickup = Cast<APickup>(Goal))
    if (Pickup->NavMarker)
      NavGoal = Pickup->NavMarker;
  if (IsNavNode(NavGoal)) {
    const FVector Dir = NodeLocation(NavGoal) - Location;
    if (!bNoAnchorCheck) {
      // Standing on the node settles the question and makes it the pawn's anchor for later
      // searches.
      if (ReachedDestination(Dir, NavGoal)) {
        Anchor = NavGoal;
        return 1;
      }
      // With a valid anchor the route network decides alone: without a reach spec to the node the
      // answer is no, even if the pawn could walk there.
      if (ValidAnchor()) {
        UReachSpec* Reach = NodeReachSpecTo(Anchor, NavGoal);
        if (!Reach)
          return 0;
        const INT Fall = appSaturatedTrunc(SafeFallSpeed);
        // The size-free question also clears REACH_IgnoreSize from the move flags.
        return Body.bNoSizeFromAnchor ? Reach->supports_NoSize(calcMoveFlags() & ~REACH_IgnoreSize, Fall)
                                      : Reach->supports(appSaturatedTrunc(Body.Radius), appSaturatedTrunc(Body.Height),
                                                        calcMoveFlags(), Fall);
      }
    }
    // Nodes have a shorter range than other goals: the 500000 passed by actorReachable is about
    // 707 units, against 1000 for the test below.
    if (Dir.SizeSquared() > Body.MaxNodeDistSquared)
      return 0;
  }
  const FVector GoalLocation = NodeLocation(Goal);
  const FVector Dir = GoalLocation - Location;
  if (Dir.SizeSquared() > 1000000.f)
    return 0;
  if (HurtByVolume(Goal))
    return 0;
  APhysicsVolume* GoalVolume = NodeVolume(Goal);
  // A goal in water asks for swimming; one elsewhere asks for walking or flying.
  if (GoalVolume && (GoalVolume->PhysicsVolumeFlags & APhysicsVolume::bWaterVolume)) {
    if (!(PawnFlags & bMaySwim))
      return 0;
  } else if (!(PawnFlags & (bMayWalk | bMayFly))) {
    return 0;
  }
  FCheckResult Hit;
  // A trace that ends on the goal itself is a clear view.
  if (!bKnowVisible && Trace(this, Hit, GoalLocation, EyePoint(this), TRACE_Reach) && Hit.Actor != Goal)
    return 0;
  // A pawn this close counts as reached without a test move. For two radii of 34 the limit is 68
  // plus at most 51, so up to 119 units between centres.
  if (APawn* OtherPawn = Cast<APawn>(Goal))
    if (Dir.SizeSquared() <=
        Square(OtherPawn->CollisionRadius + Body.Radius + Min(1.5f * Body.Radius, PawnReachRange)))
      return 1;
  Dest = GoalLocation;
  const FVector Saved = Location;
  // A falling goal is judged by the floor beneath it: up to 400 units are searched, and no floor
  // means no. The pawn is placed there for a moment to find where it fits, then put back before
  // the view to that spot is tested, whatever bKnowVisible says.
  if (NodePhysics(Goal) == PHYS_Falling) {
    if (!Trace(this, Hit, Dest - FVector(0.f, 0.f, 400.f), Dest, TRACE_Reach) && Hit.Time >= 1.f)
      return 0;
    Dest = Hit.Location + FVector(0.f, 0.f, 35.f + Body.Radius);
    if (!Place(this, Dest))
      return 0;
    Dest = Location;
    PutBack(this, Saved);
    if (Trace(this, Hit, Dest, EyePoint(this), TRACE_Reach) && Hit.Actor != Goal)
      return 0;
  } else if (Body.Radius > NodeCollisionRadius(Goal) || Body.Height > NodeCollisionHeight(Goal)) {
    // A body larger than the goal may not fit at its centre, so the spot where the pawn really
    // came to stand becomes the destination. If it cannot be placed, the goal's own location
    // stays.
    if (Place(this, Dest)) {
      Dest = Location;
      PutBack(this, Saved);
    }
  }
  return -1;
}

INT APawn::pointReachable(FVector Dest, INT bKnowVisible) {
  // Only the flat distance is limited to 1000 units here; actorReachableAs counts height as well.
  if ((Location - Dest).SizeSquared2D() > 1000000.f)
    return 0;
  FCheckResult Hit;
  if (!bKnowVisible && Trace(this, Hit, Dest, EyePoint(this), TRACE_ReachAny))
    return 0;
  const FVector Saved = Location;
  // Aims at the spot where the pawn fits; if placing fails the point is tried as given.
  if (Place(this, Dest)) {
    Dest = Location;
    PutBack(this, Saved);
  }
  return Reachable(Dest, nullptr);
}

// Runs the test that suits the pawn's surroundings, with the pawn in the lowest posture it may
// take, then restores its posture. The answer is a mask of the moves used, or 0.
INT APawn::Reachable(FVector Dest, UActorLite* Goal) {
  const UBOOL bWasCrouched = (PawnFlags & bCrouched) != 0, bWasProne = (PawnFlags & bProne) != 0;
  UBOOL bCrouchedHere = 0, bProneHere = 0;
  if ((PawnFlags & bHoldCrouch) && !bWasCrouched) {
    // The simulated change sets no flag, so bCrouchedHere and bProneHere must remember what was
    // done.
    Crouch(1);
    bCrouchedHere = 1;
  }
  if ((PawnFlags & bProneAllowed) && !bWasProne) {
    GoProne(1);
    bProneHere = 1;
  }
  INT Result = 0;
  APhysicsVolume* Volume = CurrentPhysicsVolume;
  // Water and ladders come before the physics mode, as a pawn may be inside such a volume while
  // still marked as walking or falling. A mode not named here answers 0.
  if (Volume && (Volume->PhysicsVolumeFlags & APhysicsVolume::bWaterVolume))
    Result = swimReachable(Dest, 0, Goal);
  else if (Volume && Volume->IsA(ALadderVolume::StaticClass()))
    Result = ladderReachable(Dest, 0, Goal);
  else if (PhysicsMode == PHYS_Walking || PhysicsMode == PHYS_Swimming || PhysicsMode == PHYS_Ladder ||
           PhysicsMode == PHYS_Falling || PhysicsMode == PHYS_RootMotion)
    Result = walkReachable(Dest, 0, Goal);
  else if (PhysicsMode == PHYS_Flying)
    Result = flyReachable(Dest, 0, Goal);
  else if (PhysicsMode == PHYS_Kinetic)
    Result = kineticReachable(Dest, 0, Goal);
  // Stands up only a pawn that was in neither posture. When both were taken here, the first call
  // restores the full height and the second has nothing left to raise.
  if (bCrouchedHere && !bWasProne)
    UnCrouch(1);
  if (bProneHere && !bWasCrouched)
    GoUnProne(1);
  // A pawn that came in crouched or prone may have been tested in the other posture; this gives
  // its own size back. It returns at once if the size already fits.
  if (bWasCrouched)
    Crouch(1);
  else if (bWasProne)
    GoProne(1);
  return Result;
}

// Walks the pawn towards Dest in steps, and when a step fails tries flying, jumping or shorter
// steps in that order of ability. Running out of passes is a failure. The pawn really moves, so
// every way out of the loop must pass EndReachTest.
INT APawn::walkReachable(FVector Dest, INT ReachFlags, UActorLite* Goal) {
  INT Flags = ReachFlags | MoveFlagWalk;
  const FVector SavedLocation = Location, SavedVelocity = Velocity;
  const UBOOL bCanJump = (PawnFlags & bUsesJumpRoutes) != 0, bCanFly = (PawnFlags & bMayFly) != 0;
  // Pawns that jump take strides of at least 128 units, others of at least 12, and neither less
  // than the radius: a walker of radius 34 takes 34.
  FLOAT Step = Max(bCanJump ? 128.f : 12.f, CollisionRadius);
  const FLOAT Threshold = Step;
  INT Success = 0, bAnswered = 0, Answer = 0;
  INT Result = TESTMOVE_Moved;
  for (INT Pass = 0; Pass < 101 && Result == TESTMOVE_Moved; Pass++) {
    FVector Dir = Dest - Location;
    if (ReachedDestination(Dir, Goal)) {
      Success = 1;
      break;
    }
    Dir.Z = 0.f;
    FCheckResult Hit;
    // The last stretch is taken in one move and must gain 8 units; a full stride needs only 4.1.
    Result = Dir.SizeSquared() < Threshold * Threshold ? walkMove(Dir, Hit, Goal, 8.f)
                                                        : walkMove(Dir.SafeNormal() * Step, Hit, Goal, 4.1f);
    UBOOL bStop = 0;
    if (Result == TESTMOVE_HitGoal) {
      Success = 1;
      bStop = 1;
    } else if (Result != TESTMOVE_Moved) {
      if (Region.ZoneNumber == 0) {
        bStop = 1;
      } else if (bCanFly) {
        // Flying goes on from where the walk got stuck. Passing Flags along keeps the walk in the
        // answer.
        Answer = flyReachable(Dest, Flags, Goal);
        bAnswered = 1;
        bStop = 1;
      } else if (bCanJump) {
        Flags |= MoveFlagJump;
        if (Result == TESTMOVE_Fell) {
          // Shifts the target from the goal's centre to where the pawn's centre would be when
          // standing at the goal's foot. With Dest.Z 100, goal height 50 and pawn height 78 that
          // is 128.
          FVector Target = Dest;
          if (Goal)
            Target.Z = Dest.Z - NodeCollisionHeight(Goal) + CollisionHeight;
          // A jump that works leaves the pawn at its landing, and the walk goes on from there.
          Result = FindBestJump(Target) ? TESTMOVE_Moved : TESTMOVE_Stopped;
        } else {
          // Something is in the way rather than a drop, so a jump on top of it is tried over the
          // whole remaining flat distance.
          Result = FindJumpUp(Dir);
          if (Result == TESTMOVE_HitGoal)
            Success = 1;
          else if (Result != TESTMOVE_Moved)
            Result = TESTMOVE_Stopped;
        }
        if (Result != TESTMOVE_Moved)
          bStop = 1;
      } else if (Result == TESTMOVE_Fell && Step > 35.f) {
        // A long stride may step past a narrow floor, so a wide walker of radius 50 tries again
        // with strides of 35. This happens once, as Step is then no longer above 35.
        Step = 35.f;
        Result = TESTMOVE_Moved;
      } else {
        bStop = 1;
      }
    }
    // After every move: pain, water and ladders decide.
    if (HurtByVolume(this)) {
      Success = 0;
      bAnswered = 0;
      break;
    }
    APhysicsVolume* Volume = CurrentPhysicsVolume;
    // Water ends the walk either way: swimming takes over with the flags so far, and for a pawn
    // that cannot swim the result so far stands.
    if (Volume && (Volume->PhysicsVolumeFlags & APhysicsVolume::bWaterVolume)) {
      if (PawnFlags & bMaySwim) {
        Answer = swimReachable(Dest, Flags, Goal);
        bAnswered = 1;
      }
      break;
    }
    if ((PawnFlags & bMayClimbLadders) && Volume && Volume->IsA(ALadderVolume::StaticClass())) {
      ANavigationPoint* GoalNav = Cast<ANavigationPoint>(Goal);
      if (GoalNav && GoalNav->CurrentPhysicsVolume == Volume) {
        // With the goal on this same ladder, only the distance along the climbing direction
        // counts; it must be less than the larger of the two heights.
        Success = Abs((Dest - Location) | ((ALadderVolume*)Volume)->ClimbDir) <
                  Max(CollisionHeight, GoalNav->CollisionHeight);
        bAnswered = 0;
        break;
      }
    }
    if (bStop)
      break;
  }
  return EndReachTest(this, SavedLocation, SavedVelocity, Goal, Flags, Success, bAnswered, Answer);
}

// Flies in strides of 200 units or the radius, if larger. For 450 units that makes two full
// strides and a last one of 50.
INT APawn::flyReachable(FVector Dest, INT ReachFlags, UActorLite* Goal) {
  const INT Flags = ReachFlags | MoveFlagFly;
  const FVector SavedLocation = Location, SavedVelocity = Velocity;
  const FLOAT Step = Max(200.f, CollisionRadius);
  INT Success = 0, bAnswered = 0, Answer = 0;
  for (INT Pass = 0; Pass < 101; Pass++) {
    const FVector Dir = Dest - Location;
    if (ReachedDestination(Dir, Goal)) {
      Success = 1;
      break;
    }
    const INT Result = Dir.SizeSquared() < Step * Step ? flyMove(Dir, Goal, 8.f)
                                                        : flyMove(Dir.SafeNormal() * Step, Goal, 4.1f);
    if (Result == TESTMOVE_HitGoal) {
      Success = 1;
      break;
    }
    if (Result == TESTMOVE_Stopped)
      break;
    // Flight ends at the water: a pawn that swims and is not hurt there goes on swimming, for
    // others the test fails.
    if (InWater(this)) {
      if ((PawnFlags & bMaySwim) && !HurtByVolume(this)) {
        Answer = swimReachable(Dest, Flags, Goal);
        bAnswered = 1;
      }
      break;
    }
  }
  return EndReachTest(this, SavedLocation, SavedVelocity, Goal, Flags, Success, bAnswered, Answer);
}

// Swims with the same strides as flyReachable for as long as the pawn stays in water; on leaving
// it, another kind of move takes over or the test ends.
INT APawn::swimReachable(FVector Dest, INT ReachFlags, UActorLite* Goal) {
  const INT Flags = ReachFlags | MoveFlagSwim;
  const FVector SavedLocation = Location, SavedVelocity = Velocity;
  const FLOAT Step = Max(200.f, CollisionRadius);
  INT Success = 0, bAnswered = 0, Answer = 0;
  for (INT Pass = 0; Pass < 101; Pass++) {
    const FVector Dir = Dest - Location;
    if (ReachedDestination(Dir, Goal)) {
      Success = 1;
      break;
    }
    const INT Result = Dir.SizeSquared() < Step * Step ? swimMove(Dir, Goal, 8.f)
                                                        : swimMove(Dir.SafeNormal() * Step, Goal, 4.1f);
    if (Result == TESTMOVE_HitGoal) {
      Success = 1;
      break;
    }
    if (InWater(this)) {
      // A stop matters only in water: swimMove also reports one when the pawn surfaces, and then
      // the ways out below get their chance.
      if (HurtByVolume(this) || Result == TESTMOVE_Stopped)
        break;
      continue;
    }
    // Out of the water: fly on, or climb out onto the bank.
    if (PawnFlags & bMayFly) {
      Answer = flyReachable(Dest, Flags, Goal);
      bAnswered = 1;
    } else if ((PawnFlags & bMayWalk) && Dest.Z < Location.Z + 125.f) {
      FCheckResult Hit;
      // The climb onto the bank is tested as a free lift followed by flight. With a height of 50
      // and Dest 60 above, the lift is 85; with Dest 100 above it is 100. Success is reported as
      // MoveFlagWalk alone, not as flying.
      if (!TestMove(this, FVector(0.f, 0.f, Max(CollisionHeight + 35.f, Dest.Z - Location.Z)), Hit)) {
        Answer = flyReachable(Dest, Flags, Goal) ? (INT)MoveFlagWalk : 0;
        bAnswered = 1;
      }
    }
    break;
  }
  return EndReachTest(this, SavedLocation, SavedVelocity, Goal, Flags, Success, bAnswered, Answer);
}

// Only a goal on the ladder the pawn is climbing is answered here, and without moving the pawn.
// All else is left to the walk test.
INT APawn::ladderReachable(FVector Dest, INT ReachFlags, UActorLite* Goal) {
  if (!ClimbedLadder || !Goal)
    return walkReachable(Dest, ReachFlags, Goal);
  ALadder* LadderNode = Cast<ALadder>(Goal);
  if (NodePhysics(Goal) != PHYS_Ladder && !LadderNode)
    return walkReachable(Dest, ReachFlags, Goal);
  ALadderVolume* GoalLadder = nullptr;
  if (LadderNode)
    GoalLadder = LadderNode->MyLadder;
  else if (APawn* OtherPawn = Cast<APawn>(Goal))
    GoalLadder = OtherPawn->ClimbedLadder;
  if (GoalLadder && GoalLadder == ClimbedLadder)
    return ReachFlags | MoveFlagLadder;
  return walkReachable(Dest, ReachFlags, Goal);
}

// Makes no test moves: a clear line from the pawn's centre to the goal is enough, and it is
// reported as a walk.
INT APawn::kineticReachable(FVector Dest, INT ReachFlags, UActorLite* Goal) {
  if (!Goal)
    return 0;
  FCheckResult Hit;
  Trace(this, Hit, NodeLocation(Goal), Location, TRACE_ReachAny);
  return Hit.Time >= 1.f && !Hit.Actor ? ReachFlags | MoveFlagWalk : 0;
}

// One stride on the ground: forward, over a step of up to 35 units if cut short, then down to the
// floor. Moved and Fell differ in where they leave the pawn: on the floor, or over the drop.
INT APawn::walkMove(FVector Delta, FCheckResult& Hit, UActorLite* Goal, FLOAT MinDist) {
  const FVector Start = Location;
  Delta.Z = 0.f;
  const FVector Down = GravityDirection(this);
  if (TestMove(this, Delta, Hit) && Goal && Hit.Actor == Goal)
    return HitGoal(Goal);
  if (Hit.Time < 1.f) {
    const FVector Mid = Location;
    // The rest of the stride must be worked out now, because the next TestMove overwrites Hit. A
    // stride of 34 cut at 0.25 leaves 25.5.
    Delta = Delta * (1.f - Hit.Time);
    TestMove(this, Down * -35.f, Hit);
    if (TestMove(this, Delta, Hit) && Goal && Hit.Actor == Goal)
      return HitGoal(Goal);
    // A normal with Z under 0.7 is steeper than about 45 degrees and no floor to stand on, so the
    // step is undone.
    if (TestMove(this, Down * 35.f, Hit) && Hit.Normal.Z < 0.7f) {
      PutBack(this, Mid);
      return TESTMOVE_Stopped;
    }
  }
  const FVector Mid = Location;
  // Probes 2 units deeper than the step height. If no floor, or too steep a one, is found, the
  // pawn goes back up to the edge, from where a jump can start.
  if (!TestMove(this, Down * 37.f, Hit) || Hit.Normal.Z < 0.7f) {
    PutBack(this, Mid);
    return TESTMOVE_Fell;
  }
  if (Goal && Hit.Actor == Goal)
    return HitGoal(Goal);
  return (Location - Start).SizeSquared() < MinDist * MinDist ? TESTMOVE_Stopped : TESTMOVE_Moved;
}

// Like walkMove without the floor: when cut short it rises 35 units, once, and tries the rest of
// the move. It does not come down again.
INT APawn::flyMove(FVector Delta, UActorLite* Goal, FLOAT MinDist) {
  const FVector Start = Location;
  FCheckResult Hit;
  if (TestMove(this, Delta, Hit)) {
    if (Goal && Hit.Actor == Goal)
      return HitGoal(Goal);
    Delta = Delta * (1.f - Hit.Time);
    TestMove(this, FVector(0.f, 0.f, 35.f), Hit);
    if (TestMove(this, Delta, Hit) && Goal && Hit.Actor == Goal)
      return HitGoal(Goal);
  }
  return (Location - Start).SizeSquared() < MinDist * MinDist ? TESTMOVE_Stopped : TESTMOVE_Moved;
}

INT APawn::swimMove(FVector Delta, UActorLite* Goal, FLOAT MinDist) {
  const FVector Start = Location;
  FCheckResult Hit;
  // Kept apart because the move to the water line below reuses Hit.
  const UBOOL bCut = TestMove(this, Delta, Hit);
  if (bCut && Goal && Hit.Actor == Goal)
    return HitGoal(Goal);
  if (!InWater(this)) {
    // Having left the water, the pawn is drawn back to the surface it crossed, so a climb out
    // starts there and not in mid-air.
    const FVector WaterLine = findWaterLine(Start, Location);
    if (WaterLine != Location)
      TestMove(this, WaterLine - Location, Hit);
    return TESTMOVE_Stopped;
  }
  if (bCut) {
    Delta = Delta * (1.f - Hit.Time);
    TestMove(this, FVector(0.f, 0.f, 35.f), Hit);
    if (TestMove(this, Delta, Hit) && Goal && Hit.Actor == Goal)
      return HitGoal(Goal);
  }
  return (Location - Start).SizeSquared() < MinDist * MinDist ? TESTMOVE_Stopped : TESTMOVE_Moved;
}

// Plays a jump in steps of 0.1 s and answers whether it lands somewhere else. Failure is expressed
// by putting the pawn back at Start, since the answer is only whether Location changed.
INT APawn::jumpLanding(FVector TestVelocity, INT bMoveActor) {
  const FVector Start = Location;
  const FVector Gravity = VolumeGravity(this);
  UBOOL bLanded = 0;
  for (INT Steps = 1; !bLanded; Steps++) {
    const FLOAT Friction = InWater(this) ? CurrentPhysicsVolume->FluidFriction : 0.f;
    // Velocity changes before the move: 420 upwards under a gravity of -950 becomes 325, and the
    // first step rises 32.5 units. The volume's own flow is added to the move but not to the
    // velocity.
    TestVelocity = TestVelocity * (1.f - 0.1f * Friction) + Gravity * 0.1f;
    const FVector Delta = (TestVelocity + VolumeZoneVelocity(this)) * 0.1f;
    FCheckResult Hit;
    const UBOOL bCut = TestMove(this, Delta, Hit);
    if (InWater(this)) {
      bLanded = 1;
    } else if (TestVelocity.Z < -SafeFallSpeed) {
      PutBack(this, Start);
      bLanded = 1;
    } else if (bCut) {
      if (Hit.Normal.Z >= 0.7f) {
        bLanded = 1;
      } else {
        FVector OldNormal = Hit.Normal;
        // Against a wall the rest of the step slides along it, unless that would lead backwards. A
        // second wall gets one more adjusted move; the velocity itself is not changed by either.
        FVector Adjusted = AlongPlane(Delta, Hit.Normal) * (1.f - Hit.Time);
        if ((Adjusted | Delta) >= 0.f) {
          FVector DesiredDir = Delta.SafeNormal();
          if (TestMove(this, Adjusted, Hit)) {
            if (Hit.Normal.Z >= 0.7f) {
              bLanded = 1;
            } else {
              FVector Normal = Hit.Normal;
              TwoWallAdjust(DesiredDir, Adjusted, Normal, OldNormal, Hit.Time);
              if (TestMove(this, Adjusted, Hit) && Hit.Normal.Z >= 0.7f)
                bLanded = 1;
            }
          }
        }
      }
    }
    // Gives up after 36 steps, 3.6 seconds of flight, or when the pawn is in zone 0.
    if (!bLanded && (Region.ZoneNumber == 0 || Steps >= 36)) {
      PutBack(this, Start);
      bLanded = 1;
    }
  }
  // A scout remembers the fastest fall over all its jumps, failed ones included.
  if (AScout* Scout = Cast<AScout>(this))
    Scout->MaxLandingVelocity = Max(Scout->MaxLandingVelocity, -TestVelocity.Z);
  // Must be compared before the pawn is put back.
  const INT Result = Location != Start;
  if (!bMoveActor)
    PutBack(this, Start);
  return Result;
}

// Lifts the pawn 61 units, walks from there, and lets it down 96, which is the lift plus a step
// height of 35. The goal is not passed to walkMove, so touching it is not reported.
INT APawn::FindJumpUp(FVector Dir) {
  const FVector Start = Location;
  FCheckResult Hit;
  TestMove(this, FVector(0.f, 0.f, 61.f), Hit);
  const INT Result = walkMove(Dir, Hit, nullptr, 4.1f);
  if (Result != TESTMOVE_Stopped) {
    TestMove(this, FVector(0.f, 0.f, -96.f), Hit);
    // 16.81 is 4.1 squared: less flat progress than a stride must gain means the jump got nowhere.
    return (Location - Start).SizeSquared2D() < 16.81f ? TESTMOVE_Stopped : Result;
  }
  PutBack(this, FVector(Start.X, Start.Y, Location.Z));
  return Result;
}

// Accepts a jump only if it lands without pain, not in water the pawn cannot swim in, and nearer
// to Dest on the flat than it began. The pawn stays at the landing even when the answer is 0; the
// reach test that called it puts it back.
INT APawn::FindBestJump(FVector Dest) {
  const FVector Start = Location;
  const FVector Jump = SuggestJumpVelocity(Dest, GroundSpeed, 0.f);
  if (!jumpLanding(Jump, 1))
    return 0;
  if (HurtByVolume(this))
    return 0;
  if (InWater(this) && !(PawnFlags & bMaySwim))
    return 0;
  return (Dest - Location).SizeSquared2D() < (Dest - Start).SizeSquared2D();
}

FVector AActor::SuggestFallVelocity(FVector Dest, FVector Start, FLOAT XYSpeed, FLOAT BaseZ, FLOAT JumpZ,
                                    FLOAT MaxXYSpeed) {
  FVector D = Dest - Start;
  const FLOAT ZDiff = D.Z;
  D.Z = 0.f;
  const FLOAT XYDist = D.Size();
  // Without a flat distance or speed there is no flight time to divide by, so the answer is a
  // plain vertical jump.
  if (XYDist == 0.f || XYSpeed == 0.f)
    return FVector(0.f, 0.f, Max(BaseZ, JumpZ));
  D = D / XYDist;
  FLOAT G, G0;
  VolumeGravities(this, G, G0);
  if (G >= 0.f)
    return D * XYSpeed;
  FLOAT T = XYDist / XYSpeed;
  if (ZDiff < 0.f && G > G0)
    T -= appSqrt(ZDiff / (0.5f * G));
  // Solves ZDiff = Vz * T + G * T * T / 2 for Vz. With G -950, T 1 and level ground that is 475.
  FLOAT Vz = ZDiff / T - 0.5f * G * T;
  if (ZDiff > 0.f && G <= G0)
    Vz += 50.f;
  if (Vz < BaseZ) {
    const FLOAT Root = BaseZ * BaseZ + 2.f * G * ZDiff;
    FLOAT T2 = Root < 0.f ? 0.05f : (appSqrt(Root) - BaseZ) / G;
    if (T2 < 0.05f)
      T2 = 0.05f;
    XYSpeed = Min(MaxXYSpeed, XYDist / T2);
    Vz = BaseZ;
  } else if (Vz > BaseZ + JumpZ) {
    // Too high for the jump: both parts shrink by one factor, which keeps the take-off angle. With
    // a limit of 420, a Vz of 600 and flat speed of 600 both become 420.
    XYSpeed *= (BaseZ + JumpZ) / Vz;
    Vz = BaseZ + JumpZ;
  }
  return FVector(D.X * XYSpeed, D.Y * XYSpeed, Vz);
}

// Works out the rise needed at full GroundSpeed, rounds it to no jump, half a jump or a full one,
// then slows the flat speed to fit the flight. The XYSpeed passed in survives only if no flight
// time is found.
FVector APawn::SuggestJumpVelocity(FVector Dest, FLOAT XYSpeed, FLOAT BaseZ) {
  FVector D = Dest - Location;
  const FLOAT ZDiff = D.Z;
  D.Z = 0.f;
  const FLOAT XYDist = D.Size();
  if (XYDist == 0.f)
    return FVector(0.f, 0.f, Max(BaseZ, JumpSpeed));
  D = D / XYDist;
  FLOAT G, G0;
  VolumeGravities(this, G, G0);
  if (G >= 0.f || GroundSpeed <= 0.f)
    return D * GroundSpeed;
  const FLOAT T = XYDist / GroundSpeed;
  const FLOAT V = ZDiff / T - 0.5f * G * T;
  FLOAT Vz = BaseZ;
  // With BaseZ 0 and JumpSpeed 420, a needed speed of 150 gives 210 and one of 300 gives 420.
  if (V > BaseZ)
    Vz = V > BaseZ + 0.5f * JumpSpeed ? BaseZ + JumpSpeed : BaseZ + 0.5f * JumpSpeed;
  // Negative when this jump never gets as high as Dest.
  const FLOAT Root = Vz * Vz + 2.f * G * ZDiff;
  if (Root >= 0.f) {
    // Takes the later crossing of the destination's height, on the way down. A Vz of 420 under
    // -950 on level ground flies about 0.88 s, so 300 units need a flat speed of about 339.
    const FLOAT Flight = (-Vz - appSqrt(Root)) / G;
    if (Flight > 0.f)
      XYSpeed = Min(GroundSpeed, XYDist / Flight);
  }
  return FVector(D.X * XYSpeed, D.Y * XYSpeed, Vz);
}

namespace {

// What the wall adjustments share: the direction to the destination, the
// goal's own geometry (not an obstruction), and the side step.
struct FWallAdjust {
  APawn* Pawn;
  AController* Controller;
  FVector Eye;
  FVector Dir;
  FLOAT DestZ;
  FLOAT MinDist;
  AActor* GoalGeom = nullptr;

  // Needs a pawn with a controller; both callers check that first. The height difference is kept
  // in DestZ before Dir is flattened.
  explicit FWallAdjust(APawn* InPawn) : Pawn(InPawn), Controller(InPawn->Controller) {
    Eye = EyePoint(Pawn);
    Dir = Controller->Destination - Pawn->Location;
    DestZ = Dir.Z;
    Dir.Z = 0.f;
    // The width of the side step: 67 units for a radius of 34.
    MinDist = 1.5f * Pawn->CollisionRadius + 16.f;
    if (ANavigationPoint* Nav = Cast<ANavigationPoint>(Controller->MoveGoal))
      GoalGeom = Nav->AssociatedLevelGeometry();
  }
  UBOOL Obstructed(const FVector& Start) {
    FCheckResult Hit;
    return Trace(Pawn, Hit, Controller->Destination, Start, TRACE_ReachAny) && Hit.Actor != GoalGeom;
  }
  // Two sweeps of the whole body: the side step itself, then a short way on from its end, so that
  // a step ending before the same wall is refused.
  UBOOL SweepsClear(const FVector& Side, const FVector& Check) {
    const FVector L = Pawn->Location;
    return SweepClear(Pawn, L, L + Side, TRACE_ReachAny) && SweepClear(Pawn, L + Side, L + Side + Check, TRACE_ReachAny);
  }
};

}  // namespace

// Finds a way round for a walking pawn: a jump over the obstacle if it may, else a step to the
// side, handed to the controller as a temporary destination. Flyers and swimmers go to
// Pick3DWallAdjust. The side is chosen by traces, not by HitNormal.
UBOOL APawn::PickWallAdjust(FVector HitNormal) {
  if (PhysicsMode == PHYS_Falling || !Controller)
    return 0;
  if (PhysicsMode == PHYS_Swimming || PhysicsMode == PHYS_Flying)
    return Pick3DWallAdjust(HitNormal);
  FWallAdjust W(this);
  if (W.DestZ < CollisionHeight && W.Dir.SizeSquared() < Square(CollisionRadius))
    return 0;
  if (W.Dir.IsZero())
    return 0;
  W.Dir = W.Dir.SafeNormal();
  // With the destination out of sight the step is made one radius wider: 101 instead of 67.
  if (W.Obstructed(W.Eye))
    W.MinDist += CollisionRadius;
  // At right angles to Dir on the flat: heading (1, 0) gives (0, -1).
  FVector Side(W.Dir.Y, -W.Dir.X, 0.f);
  FVector Off = Side * (1.4f * CollisionRadius);
  UBOOL bOtherSide = 0;
  // Prefers the side from which the destination can be seen; if neither side sees it there is no
  // side step, and no jump either.
  if (W.Obstructed(W.Eye + Off)) {
    bOtherSide = 1;
    Side = -Side;
    Off = -Off;
    if (W.Obstructed(W.Eye + Off))
      return 0;
  }
  const FVector Check = W.Dir * 14.f;
  if (PhysicsMode == PHYS_Walking && (NavigationFlags & bCanJumpObstacles)) {
    const FLOAT F = (NavigationFlags & bDoubleJumpHeight) ? 2.f : 1.f;
    const FVector Up(0.f, 0.f, 96.f * F);
    FCheckResult Hit;
    Trace(this, Hit, Location + Up, Location, TRACE_Reach, PawnExtent(this));
    const FLOAT T1 = Hit.Time;
    // Both cases ask for more than 48 units of headroom: half of 96, or a quarter of 192.
    if (T1 > 0.5f / F) {
      FVector From = Location + Up * T1;
      UBOOL bClear = SweepClear(this, From, From + Check, TRACE_ReachAny);
      // Blocked at the height of a double jump, the pawn may still fit through at 96 units,
      // provided the headroom reached that far.
      if (!bClear && F > 1.f && T1 > 1.f / F) {
        From = Location + FVector(0.f, 0.f, 96.f);
        bClear = SweepClear(this, From, From + Check, TRACE_ReachAny);
      }
      if (bClear) {
        FVector J = Controller->Destination - Location;
        J.Z = 0.f;
        J = J.SafeNormal();
        // The pawn takes off at once, so no adjust location is set; the flags tell the controller
        // that a jump is under way.
        Velocity = J * GroundSpeed;
        Velocity.Z = JumpSpeed;
        Acceleration = J * AccelRate;
        NavigationFlags |= bObstacleJump;
        Controller->ControllerFlags |= AController::bJumpOverWall | AController::bNotifyApex;
        setPhysics(PHYS_Falling, nullptr, FVector(0.f, 0.f, 1.f));
        return 1;
      }
    }
  }
  Side = Side * W.MinDist;
  if (W.SweepsClear(Side, Check)) {
    Controller->SetAdjustLocation(Location + Side);
    return 1;
  }
  // The first side was already ruled out by its trace, so nothing is left to try.
  if (bOtherSide)
    return 0;
  Off = -Off;
  FCheckResult Hit;
  // The second side has not been traced yet, so it must pass the view test before its sweeps.
  if (Trace(this, Hit, Controller->Destination, W.Eye + Off, TRACE_ReachAny) || Hit.Time < 1.f)
    return 0;
  Side = -Side;
  if (!W.SweepsClear(Side, Check))
    return 0;
  Controller->SetAdjustLocation(Location + Side);
  return 1;
}

// The version for swimming and flying, which can also go up or down. Tries a vertical step when
// the destination is near, then the sides, then the vertical steps left over.
UBOOL APawn::Pick3DWallAdjust(FVector HitNormal) {
  if (!Controller)
    return 0;
  FWallAdjust W(this);
  // Remembers which vertical step was tried first, 1 for up and -1 for down, so that the end does
  // not repeat it.
  INT Vert = 0;
  if (W.DestZ < CollisionHeight) {
    if (W.Dir.SizeSquared() < Square(CollisionRadius))
      return 0;
    if (W.Dir.SizeSquared() < 4.f * Square(CollisionHeight)) {
      FVector Up(0.f, 0.f, CollisionHeight);
      Vert = 1;
      if (Location.Z < Controller->Destination.Z) {
        Up = -Up;
        Vert = -1;
      }
      if (SweepClear(this, Location, Location + Up, TRACE_ReachAny) &&
          SweepClear(this, Location + Up, Location + Up + W.Dir.SafeNormal() * CollisionRadius, TRACE_ReachAny)) {
        Controller->SetAdjustLocation(Location + Up);
        return 1;
      }
    }
  }
  if (W.Dir.IsZero())
    return 0;
  W.Dir = W.Dir.SafeNormal();
  // Asks for two heights of free room above but rises by only one.
  if (W.Obstructed(W.Eye) && W.DestZ > 0.f &&
      SweepClear(this, Location, Location + FVector(0.f, 0.f, 2.f * CollisionHeight), TRACE_ReachAny)) {
    Controller->SetAdjustLocation(Location + FVector(0.f, 0.f, CollisionHeight));
    return 1;
  }
  FVector Side(W.Dir.Y, -W.Dir.X, 0.f);
  FVector Off = Side * (1.4f * CollisionRadius);
  UBOOL bOtherSide = 0;
  if (W.Obstructed(W.Eye + Off)) {
    bOtherSide = 1;
    Side = -Side;
    Off = -Off;
    if (W.Obstructed(W.Eye + Off))
      return 0;
  }
  const FVector Check = W.Dir * 14.f;
  Side = Side * W.MinDist;
  if (W.SweepsClear(Side, Check)) {
    Controller->SetAdjustLocation(Location + Side);
    return 1;
  }
  // Mirrors the walking case: the other side is tried only if it has not been ruled out, and after
  // its own view test.
  if (!bOtherSide) {
    FCheckResult Hit;
    if (Trace(this, Hit, Controller->Destination, W.Eye - Off, TRACE_ReachAny) || Hit.Time < 1.f)
      return 0;
    if (W.SweepsClear(-Side, Check)) {
      Controller->SetAdjustLocation(Location - Side);
      return 1;
    }
  }
  // Vertical escapes.
  if (Vert != 1) {
    const FVector Up(0.f, 0.f, CollisionHeight);
    if (W.SweepsClear(Up, Check)) {
      Controller->SetAdjustLocation(Location + Up);
      return 1;
    }
  }
  if (Vert != -1) {
    const FVector Down(0.f, 0.f, -CollisionHeight);
    if (W.SweepsClear(Down, Check)) {
      Controller->SetAdjustLocation(Location + Down);
      return 1;
    }
  }
  // No way round was found, and the controller's adjust location has not been touched.
  return 0;
}
