// Walking: the velocity update shared by the pawn modes, the walking tick in
// sub-steps with floor keeping, slope sliding and the ledge rule, and the
// step up over obstacles.
#include "Core/Foundation/CharUtils.h"
#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/MathUtils.h"
#include "Core/Object/Class.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineActors.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Movement/PhysicsCommon.h"

// The one-shot flag of map 1's placement of its player pawn; set once.
BYTE gDoneFern42Hack = 0;

namespace {

constexpr FLOAT FloorProbeDepth = 37.f;  // how far below the cylinder walking looks for the floor
// Also scales the slide down a floor that is too steep to stand on.
constexpr FLOAT MaxStepHeight = 35.f;
// A normal's Z is the cosine of the slope, so 0.7 allows floors up to about 45 degrees.
constexpr FLOAT MinWalkableZ = 0.7f;
constexpr FLOAT MinFloorDist = 1.9f;  // resting height above the floor: 1.9 to 2.4, restored to 2.15
constexpr FLOAT MaxFloorDist = 2.4f;
constexpr FLOAT RestFloorDist = 2.15f;

}  // namespace

// Works in a fixed order: braking or steering, then drag and acceleration, buoyancy, the script
// event, and last the speed limit, so the limit also holds for what the script changed. AccelDir
// has to be a unit vector or zero. The pawn may be destroyed on return, which callers must test.
void APawn::calcVelocity(FVector AccelDir, FLOAT DeltaTime, FLOAT MaxSpeed, FLOAT Friction, INT bFluid, INT bBrake,
                         INT bBuoyant) {
  const FVector OldVelocity = Velocity;
  const FVector OldAccel = Acceleration;
  // Only the direction of the incoming acceleration counts from here on; zero stays zero, which
  // the braking test relies on.
  Acceleration = Acceleration.SafeNormal() * AccelRate;

  if (bBrake && Acceleration.IsZero()) {
    // Takes off a fixed amount of speed rather than a share of it.
    Velocity = Velocity - Velocity.SafeNormal() * (Friction * BrakingFactor * DeltaTime);
    // A negative dot product means braking overshot and reversed the velocity. Below 10 units per
    // second (100 squared) the pawn stops as well.
    if ((Velocity | OldVelocity) < 0.f || Velocity.SizeSquared() < 100.f)
      Velocity = FVector(0.f, 0.f, 0.f);
  } else {
    const FLOAT VelSize = Velocity.Size();
    // The acceleration is AccelRate long at this point, so a crouch or walk share below 1 shortens
    // it here.
    if (PawnFlags & bCrouched) {
      if (Acceleration.SizeSquared() > Square(AccelRate * CrouchedPct))
        Acceleration = AccelDir * AccelRate * CrouchedPct;
    } else if (PawnFlags & bWalkSpeed) {
      if (Acceleration.SizeSquared() > Square(AccelRate * WalkingPct))
        Acceleration = AccelDir * AccelRate * WalkingPct;
    } else if (Acceleration.SizeSquared() > Square(AccelRate)) {
      Acceleration = AccelDir * AccelRate;
    }
    // Turns the velocity towards AccelDir without adding speed. With DeltaTime * Friction = 0.4, a
    // velocity of (300, 0, 0) and AccelDir (0, 1, 0) give (180, 120, 0).
    Velocity = Velocity - (Velocity - AccelDir * VelSize) * (DeltaTime * Friction);
  }

  // bFluid is a factor of 0 or 1: walking passes 0, which leaves out the drag.
  Velocity = Velocity * (1.f - DeltaTime * Friction * bFluid) + Acceleration * DeltaTime;

  const UBOOL bPlayer = Controller && Controller->IsAPlayerController();
  if (!bPlayer)
    MaxSpeed *= TargetSpeedScale;
  if (SpeedLimitScale < 1.f)
    MaxSpeed *= SpeedLimitScale;

  // Buoyancy; without mass there is none (0/0 would make the velocity NaN).
  if (bBuoyant && Mass != 0.f)
    Velocity += VolumeGravity(this) * (DeltaTime * (1.f - Buoyancy / Mass));

  eventModifyVelocity(DeltaTime, OldVelocity);
  // The script event can destroy the pawn, so nothing further may be computed for it.
  if (IsPendingKill())
    return;

  // A zero velocity has no direction to measure the limit along.
  if (Velocity.IsZero()) {
    PawnFlags |= bHoldCrouch;
    return;
  }
  const FVector VelDir = Velocity.SafeNormal();
  const FLOAT Dot = Rotation.Vector() | VelDir;
  const FLOAT AbsDot = Abs(Dot);
  // Blends the forward or backward scale with the strafe scale by how far the pawn faces its
  // movement. At 60 degrees off, Dot is 0.5, and a StrafeSpeedScale of 0.8 gives 0.5 + 0.5 * 0.8 =
  // 0.9.
  const FLOAT Factor = AbsDot * (Dot < 0.f ? BackwardSpeedScale : 1.f) + (1.f - AbsDot) * StrafeSpeedScale;
  FVector MaxVel;
  if (PawnFlags & bCrouched)
    MaxVel = VelDir * (Factor * CrouchedPct * MaxSpeed);
  else if (SpeedScale < 1.f)
    MaxVel = VelDir * (Factor * MaxSpeed * SpeedScale);
  else
    MaxVel = VelDir * (Factor * MaxSpeed);

  if (Velocity.SizeSquared() > MaxVel.SizeSquared()) {
    if (PawnFlags & bWalkSpeed) {
      if (Velocity.Size() > WalkingPct * MaxVel.Size())
        Velocity = MaxVel * (WalkingPct * SpeedScale);
    } else {
      Velocity = MaxVel;
    }
  }

  // A player pawn's horizontal speed grows no faster than its controller's
  // horizontal acceleration.
  if (bPlayer) {
    // Old2D is the size of the acceleration as it came in, before scaling, and is used as a speed.
    // Going from 100 to 400 with an incoming 250 ends at 250; a pawn that is slowing down is left
    // alone.
    const FLOAT Old2D = OldAccel.Size2D(), New2D = Velocity.Size2D(), Prev2D = OldVelocity.Size2D();
    if (New2D - Old2D > 0.f && New2D - Prev2D >= 0.f)
      Velocity = Velocity.SafeNormal() * Old2D;
  }
}

// Returns 1 when the pawn must go back to where the tick began, 0 when it may fall. MayFall is
// raised first because its handler can change the flags tested afterwards; it can also destroy the
// pawn, so callers test that on both results.
UBOOL APawn::StepsBackAtLedge() {
  if ((PawnFlags & bCanWalkOffLedges) && Controller)
    Controller->eventMayFall();
  // physWalking clears this flag before its sub-steps, so here it means the pawn was relocated
  // since.
  if (ActorFlags3 & bTeleported)
    return 0;
  if (!(PawnFlags & bCanWalkOffLedges))
    return 1;
  if (PawnFlags2 & bForceLedgeFall)
    return 0;
  // Even a pawn allowed off ledges steps back while sprinting, crouched or prone.
  return (PawnFlags & (bIsSprinting | bCrouched | bProne)) != 0;
}

// Hands the rest of the tick to another mode. Iterations is passed on, so the sub-steps already
// used still count.
void APawn::FallFromLedge(BYTE FromMode, FLOAT Remaining, INT Iterations) {
  Velocity.Z = 0.f;
  eventFalling();
  if (IsPendingKill())
    return;
  // The Falling handler may have picked a mode of its own, which must not be overwritten.
  if (PhysicsMode == FromMode)
    setPhysics(PHYS_Falling, nullptr, FVector(0.f, 0.f, 1.f));
  startNewPhysics(Remaining, Iterations);
}

// Computes the velocity once, then moves in sub-steps. Each one moves or steps up, frees a stuck
// pawn, looks for the floor, corrects the height and ends on a walkable floor or under the ledge
// rule. Moves and events can destroy the pawn or change its mode, hence the repeated tests after
// them.
void APawn::physWalking(FLOAT DeltaTime, INT Iterations) {
  if (!Controller || !XLevel)
    return;
  APhysicsVolume* Volume = CurrentPhysicsVolume;
  const FLOAT GroundFriction = Volume ? Volume->GroundFriction : 0.f;

  Velocity.Z = 0.f;
  Acceleration.Z = 0.f;
  // Without acceleration the current heading is kept.
  const FVector AccelDir = Acceleration.IsZero() ? Velocity.SafeNormal() : Acceleration.SafeNormal();
  calcVelocity(AccelDir, DeltaTime, GroundSpeed, GroundFriction, 0, 1, 0);
  if (IsPendingKill() || !Controller)
    return;

  FVector DesiredMove = Velocity;
  const FVector ZoneVelocity = VolumeZoneVelocity(this);
  // Players drift with any zone velocity, other pawns only above 100 units per second (10000
  // squared). The factor 25 * DeltaTime is 1 for a tick of 0.04 s.
  if (!ZoneVelocity.IsZero() && (Controller->IsAPlayerController() || ZoneVelocity.SizeSquared() > 10000.f))
    DesiredMove += ZoneVelocity * (25.f * DeltaTime);

  const FVector GravDir = GravityDirection(this);
  const FVector DownStep = GravDir * FloorProbeDepth;
  // Location, floor and base at the start of the tick, kept for stepping back from a ledge.
  const FVector StartLocation = Location;
  const FVector StartFloor = GroundNormal;
  AActor* const OldBase = Base;
  ActorFlags3 &= ~bTeleported;

  FCheckResult Hit(1.f);
  Hit.Normal = FVector(0.f, 0.f, 0.f);
  Hit.Actor = nullptr;
  FLOAT Remaining = DeltaTime;
  while (Remaining > 0.f && Iterations < MaxPhysicsIterations && Controller) {
    Iterations++;
    // A tick of 0.12 s runs as 0.05, 0.035 and 0.035 s.
    const FLOAT TimeTick = NextSubStep(Remaining);
    Remaining -= TimeTick;
    const FVector Delta = DesiredMove * TimeTick;
    const FVector OldLocation = Location;
    UBOOL bWallHit = 0;
    FVector WallNormal(0.f, 0.f, 0.f);
    AActor* WallActor = nullptr;

    // A standing pawn needs at most one pass, and none on a base that is not a mover, because that
    // floor has not moved away.
    if (Delta.IsNearlyZero()) {
      Remaining = 0.f;
      if (Base && !Base->IsAMover())
        break;
    } else {
      // The move is skipped on slopes steeper than about 11 degrees. Hit keeps its earlier normal,
      // which is zero on the first sub-step and a walkable floor's on later ones; the pawn's
      // stepUp answers both by lifting and moving.
      if (GroundNormal.Z < 0.98f && (GroundNormal | Delta) < 0.f) {
        // Uphill against the current floor: blocked where the last sub-step was.
        Hit.Time = 0.f;
      } else {
        PhysicsMove(this, Delta, Hit);
        if (IsPendingKill())
          return;
      }
      if (Hit.Time < 1.f) {
        const FLOAT DeltaLen = Delta.Size();
        // Only the part of the move not yet made is passed on.
        stepUp(GravDir, Delta / DeltaLen, Delta * (1.f - Hit.Time), Hit);
        if (IsPendingKill())
          return;
        if (PhysicsMode == PHYS_Falling) {
          // Gives back the time not used, by horizontal distance: 6 of 10 units covered in 0.05 s
          // returns 0.02 s.
          Remaining += TimeTick * (1.f - Min(1.f, (Location - OldLocation).Size2D() / DeltaLen));
          eventFalling();
          if (IsPendingKill())
            return;
          // The Falling handler may have switched to flying; the pawn then starts straight up.
          if (PhysicsMode == PHYS_Flying) {
            Velocity = FVector(0.f, 0.f, AirSpeed);
            Acceleration = FVector(0.f, 0.f, AccelRate);
          }
          startNewPhysics(Remaining, Iterations);
          return;
        }
        // When the step ran to its end, Hit comes from its closing move down, so the normal
        // recorded here is that of the floor landed on.
        if (Hit.Time < 1.f) {
          bWallHit = 1;
          WallNormal = Hit.Normal;
          WallActor = Hit.Actor;
        }
      }
      if (PhysicsMode == PHYS_Swimming) {
        startSwimming(StartLocation, Velocity, TimeTick, Remaining, Iterations);
        return;
      }
    }

    // Map 1 places its player pawn once, on its first walking sub-step. The
    // placement goes through the level (without checks) so that the
    // collision hash and the zone follow the pawn.
    if (GCurrentMapID == 1 && !gDoneFern42Hack && appStricmp(GetName(), "zulPlayerPawn0") == 0) {
      gDoneFern42Hack = 1;
      XLevel->FarMoveActor(this, FVector(Location.X, Location.Y, 163.38f), 0, 1, 0);
      if (IsPendingKill())
        return;
    }

    // Unstick: the lower half inside world geometry is pushed up.
    FCheckResult Stuck(1.f);
    // The check returns 0 on a hit. This thin trace runs from the centre to the feet and only
    // detects the overlap.
    if (!XLevel->SingleLineCheck(Stuck, this, Location - FVector(0.f, 0.f, CollisionHeight), Location,
                                 TB_WorldBsp | TB_AnyHit)) {
      // Repeats the trace with a flat box as wide as the pawn to find how deep it is. A height of
      // 50 and a time of 0.8 push it up by 10 + 2 = 12.
      XLevel->SingleLineCheck(Stuck, this, Location - FVector(0.f, 0.f, CollisionHeight), Location, TRACE_Blocking,
                              FVector(CollisionRadius, CollisionRadius, 2.f));
      FCheckResult Up(1.f);
      XLevel->MoveActor(this, FVector(0.f, 0.f, CollisionHeight * (1.f - Stuck.Time) + 2.f), Rotation, Up);
      if (IsPendingKill())
        return;
    }

    // The floor.
    FLOAT FloorDist;
    // The step already found a surface, so no probe is made. Any time below 1 counts as a hit, and
    // this distance avoids a height correction on an unchanged base.
    if (bWallHit) {
      Hit = FCheckResult(0.1f);
      Hit.Normal = WallNormal;
      Hit.Actor = WallActor;
      FloorDist = MaxFloorDist;
    } else {
      Hit = FCheckResult(1.f);
      XLevel->SingleLineCheck(Hit, this, Location + DownStep, Location, TRACE_FloorProbe,
                              FVector(CollisionRadius, CollisionRadius, CollisionHeight));
      if (Hit.ResultFlags & 1)
        LightingColor = Hit.HitColor;
      // A time of 0.05 means 1.85 units, which is below the minimum; a miss gives the full 37.
      FloorDist = FloorProbeDepth * Hit.Time;
    }
    GroundNormal = Hit.Normal;

    if (Hit.Normal.Z < MinWalkableZ && (Delta | Hit.Normal) <= 0.f) {
      // Too steep: slide down along it.
      FCheckResult Slide(1.f);
      // The part of a 35 unit drop that lies along the slope. A normal of (0.8, 0, 0.6) gives
      // (16.8, 0, -22.4).
      const FVector SlideDelta = Hit.Normal * (MaxStepHeight * Hit.Normal.Z) - FVector(0.f, 0.f, MaxStepHeight);
      XLevel->MoveActor(this, SlideDelta, Rotation, Slide);
      if (IsPendingKill())
        return;
      if (Hit.Actor != Base && PhysicsMode == PHYS_Walking)
        SetBase(Hit.Actor, Hit.Normal, 1);
    } else if (Hit.Time < 1.f && (Hit.Actor != Base || FloorDist > MaxFloorDist)) {
      // A new floor, or one further than 2.4 below: move down the full probe depth and let the
      // collision stop the pawn.
      FCheckResult Snap(1.f);
      XLevel->MoveActor(this, DownStep, Rotation, Snap);
      if (IsPendingKill())
        return;
      if (Hit.Actor != Base && PhysicsMode == PHYS_Walking)
        SetBase(Hit.Actor, Hit.Normal, 1);
    } else if (FloorDist < MinFloorDist) {
      const FVector FloorNormal = Hit.Normal;
      // A gap of 1.5 is raised by 0.65. The move overwrites Hit, so the floor's normal and a time
      // below 1 are put back for the walkable test.
      XLevel->MoveActor(this, FVector(0.f, 0.f, RestFloorDist - FloorDist), Rotation, Hit);
      if (IsPendingKill())
        return;
      Hit.Time = 0.f;
      Hit.Normal = FloorNormal;
    }

    if (PhysicsMode == PHYS_Swimming) {
      startSwimming(StartLocation, Velocity, TimeTick, Remaining, Iterations);
      return;
    }

    if (Hit.Time < 1.f && Hit.Normal.Z >= MinWalkableZ) {
      // A walkable floor: slippery slopes slide the pawn down.
      const FLOAT Friction = Max(0.5f, GroundFriction);
      // The lower bound of 0.5 also keeps the division below from zero. At a normal Z of 0.8,
      // friction 4 slides (3.2) and friction 8 does not (6.4).
      if (Hit.Normal.Z < 0.99f && Hit.Normal.Z * Friction < 3.3f) {
        const FVector Slide = VolumeGravity(this) * (DeltaTime * DeltaTime / (2.f * Friction));
        const FVector OnFloor = AlongPlane(Slide, Hit.Normal);
        if ((OnFloor | Slide) >= 0.f) {
          FCheckResult SlideHit(1.f);
          XLevel->MoveActor(this, OnFloor, Rotation, SlideHit);
          if (IsPendingKill())
            return;
        }
        if (PhysicsMode == PHYS_Swimming) {
          startSwimming(StartLocation, Velocity, TimeTick, Remaining, Iterations);
          return;
        }
      }
    } else {
      // A ledge: step back or fall.
      if (StepsBackAtLedge()) {
        if (IsPendingKill())
          return;
        Velocity = FVector(0.f, 0.f, 0.f);
        Acceleration = FVector(0.f, 0.f, 0.f);
        // Goes back to the start of the whole tick, not of this sub-step.
        XLevel->FarMoveActor(this, StartLocation, 0, 0, 0);
        // The old base is restored only if it is of a kind that stays put.
        if (OldBase && ((OldBase->ActorFlags & bNotMovable) || (OldBase->ActorFlags & bLevelGeometry) ||
                        !(OldBase->ActorFlags2 & bMoveAllowed)))
          SetBase(OldBase, StartFloor, 1);
        if (Controller)
          Controller->MoveTimeLeft = -1.f;
        return;
      }
      if (IsPendingKill())
        return;
      const FLOAT DeltaLen = Delta.Size();
      // Without a move there is no share of the distance to work out, so no time is left over.
      if (DeltaLen == 0.f)
        Remaining = 0.f;
      else
        Remaining += TimeTick * (1.f - Min(1.f, (Location - OldLocation).Size2D() / DeltaLen));
      FallFromLedge(PHYS_Walking, Remaining, Iterations);
      return;
    }

    // A sub-step past the move's destination is undone.
    if (DistanceToDestination > 0.f) {
      // Measured in three dimensions, so height corrections count too. Once negative, the distance
      // switches this test off until it is set again.
      DistanceToDestination -= (Location - OldLocation).Size();
      if (DistanceToDestination < 0.f) {
        XLevel->FarMoveActor(this, OldLocation, 0, 0, 0);
        Remaining = 0.f;
      }
    }
  }

  // The velocity becomes what was really travelled, so blocked movement shows up as lost speed. A
  // relocation would turn into a false speed, and a push has already set the speed it wants; both
  // are left out.
  if (!(ActorFlags3 & bTeleported) && !(PawnFlags2 & bKeepVelocity))
    Velocity = (Location - StartLocation) / DeltaTime;
  PawnFlags2 &= ~bKeepVelocity;
  Velocity.Z = 0.f;
}

// Stepping up.

namespace {

// The slide of a step that ended against an obstacle (Hit): along the wall,
// and along the crease of a second one. 0 when the actor fell or was
// destroyed on the way.
UBOOL SlideAlongStep(AActor* Actor, const FVector& DesiredDir, FVector Delta, FCheckResult& Hit) {
  Actor->processHitWall(Hit.Location, Hit.Normal, Hit.Actor);
  if (Actor->PhysicsMode == PHYS_Falling || Actor->IsPendingKill())
    return 0;
  // A level normal leaves the height part of Delta unchanged by the projection.
  Hit.Normal.Z = 0.f;
  Hit.Normal = Hit.Normal.SafeNormal();
  const FVector FirstDelta = Delta;
  // The next move overwrites Hit, and the crease needs both normals.
  FVector OldHitNormal = Hit.Normal;
  FVector Desired = DesiredDir;
  Delta = AlongPlane(Delta, Hit.Normal) * (1.f - Hit.Time);
  if ((Delta | FirstDelta) >= 0.f) {
    PhysicsMove(Actor, Delta, Hit);
    if (Hit.Time < 1.f) {
      Actor->processHitWall(Hit.Location, Hit.Normal, Hit.Actor);
      if (Actor->PhysicsMode == PHYS_Falling || Actor->IsPendingKill())
        return 0;
      Actor->TwoWallAdjust(Desired, Delta, Hit.Normal, OldHitNormal, Hit.Time);
      PhysicsMove(Actor, Delta, Hit);
    }
  }
  return !Actor->IsPendingKill();
}

// The rest of a step after its first move ended with Hit: a wall high
// enough is stepped again above the part already moved (unless a
// decoration was pushed), any other obstacle is slid along; then back down.
void FinishStep(AActor* Actor, const FVector& GravDir, const FVector& DesiredDir, const FVector& Delta,
                FCheckResult& Hit, UBOOL bPushed) {
  const FVector Down = GravDir * MaxStepHeight;
  if (Hit.Time < 1.f) {
    // 0.08 accepts walls within about 5 degrees of vertical. A Delta of 20 units stopped at 0.5
    // gives 400 * 0.5 = 200, enough for another step; stopped at 0.3 it gives 120 and slides
    // instead.
    if (!bPushed && Abs(Hit.Normal.Z) < 0.08f && Delta.SizeSquared() * Hit.Time > 144.f) {
      PhysicsMove(Actor, Down, Hit);
      Actor->stepUp(GravDir, DesiredDir, Delta * (1.f - Hit.Time), Hit);
      return;
    }
    if (!SlideAlongStep(Actor, DesiredDir, Delta, Hit))
      return;
  }
  // Undoes the lift and leaves the surface landed on in Hit for the caller.
  PhysicsMove(Actor, Down, Hit);
}

}  // namespace

// Lifts the actor over a near-vertical obstacle, otherwise moves it up along the slope: 10 units
// against a normal Z of 0.6 rise by 6. A lift cut short is not noticed, since the second move
// replaces Hit.
void AActor::stepUp(FVector GravDir, FVector DesiredDir, FVector Delta, FCheckResult& Hit) {
  if (Abs(Hit.Normal.Z) < 0.08f) {
    PhysicsMove(this, GravDir * -MaxStepHeight, Hit);
    PhysicsMove(this, Delta, Hit);
  } else {
    PhysicsMove(this, Delta + FVector(0.f, 0.f, Delta.Size() * Hit.Normal.Z), Hit);
  }
  if (!IsPendingKill())
    FinishStep(this, GravDir, DesiredDir, Delta, Hit, 0);
}

// Differs from the actor's version in that a walkable slope is also climbed by lifting. On a steep
// slope a walking pawn makes no move here, so Hit still holds the caller's result and FinishStep
// slides along it.
void APawn::stepUp(FVector GravDir, FVector DesiredDir, FVector Delta, FCheckResult& Hit) {
  if (Abs(Hit.Normal.Z) < 0.08f || Hit.Normal.Z >= MinWalkableZ) {
    PhysicsMove(this, GravDir * -MaxStepHeight, Hit);
    PhysicsMove(this, Delta, Hit);
  } else if (PhysicsMode != PHYS_Walking) {
    // A walking pawn does not climb slopes between a wall and a floor.
    PhysicsMove(this, Delta + FVector(0.f, 0.f, Delta.Size() * Hit.Normal.Z), Hit);
  }
  if (IsPendingKill())
    return;
  UBOOL bPushed = 0;
  if (Hit.Time < 1.f) {
    ADecoration* Decoration = Cast<ADecoration>(Hit.Actor);
    // Only a player moving nearly head-on, within about 26 degrees of the normal, pushes.
    if (Decoration && (Decoration->DecorationFlags & ADecoration::bPushable) && Controller &&
        Controller->IsAPlayerController() && (Hit.Normal | DesiredDir) < -0.9f) {
      // Pushing a decoration slows the pawn by the two masses.
      bPushed = 1;
      // Keeps physWalking from replacing the slowed velocity with the distance travelled.
      PawnFlags2 |= bKeepVelocity;
      const FLOAT Total = Mass + Decoration->Mass;
      // A pawn of mass 100 against a decoration of 50 keeps two thirds of its velocity.
      if (Total != 0.f)
        Velocity = Velocity * (Mass / Total);
      processHitWall(Hit.Location, Hit.Normal, Decoration);
      if (PhysicsMode == PHYS_Falling || IsPendingKill())
        return;
    }
  }
  FinishStep(this, GravDir, DesiredDir, Delta, Hit, bPushed);
}
