// Moving through air and water: falling of actors and pawns (air control,
// the jump apex, landing and sliding down walls), pawn flight, swimming with
// the water line and buoyancy, and projectile flight with bounces and the
// zero-size pass.
#include "Core/Foundation/MathUtils.h"
#include "Core/Foundation/MemStack.h"
#include "Core/Object/Class.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineActors.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Inventory.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Movement/Model.h"
#include "Engine/Movement/PhysicsCommon.h"

namespace {

// Lowest normal Z that counts as floor. For a unit normal 0.7 is a slope of about 45.6 degrees;
// anything steeper is treated as a wall to slide along.
constexpr FLOAT MinFloorZ = 0.7f;

// 1 - NetBuoyancy / Mass; without mass the buoyancy term is left out (0/0
// would make the location NaN).
FLOAT BuoyancyFactor(const AActor* Actor, FLOAT NetBuoyancy) {
  // Scales gravity: a NetBuoyancy of half the mass halves it, one equal to the mass cancels it,
  // and a larger one turns it into lift.
  return Actor->Mass != 0.f ? 1.f - NetBuoyancy / Actor->Mass : 1.f;
}

FLOAT TerminalVelocityOf(const AActor* Actor) {
  // Without a volume this gives 0, which ClampToTerminal reads as no limit.
  return Actor->CurrentPhysicsVolume ? Actor->CurrentPhysicsVolume->TerminalVelocity : 0.f;
}

// Velocity = V limited to the volume's terminal velocity.
FVector ClampToTerminal(const AActor* Actor, const FVector& V) {
  const FLOAT Terminal = TerminalVelocityOf(Actor);
  if (Terminal > 0.f && V.SizeSquared() > Terminal * Terminal)
    return V.SafeNormal() * Terminal;
  return V;
}

// The end-of-step velocity from the mid-step one the move used.
void EndOfStepVelocity(AActor* Actor, const FVector& OldLocation, const FVector& OldVelocity, FLOAT TimeTick) {
  // The move added the zone velocity, so it is taken off again. The rest is the mid-step velocity,
  // and twice that minus the old one extrapolates to the end: from -100 with acceleration -1000
  // over 0.1 s, the middle is -150 and the end -200.
  FVector V = (Actor->Location - OldLocation) / TimeTick - VolumeZoneVelocity(Actor);
  // A fall that something slowed is not extrapolated. With an old Z of -300 and a measured -100,
  // the formula would give +100 and throw the actor upward.
  if (V.Z < OldVelocity.Z || OldVelocity.Z >= 0.f)
    V = V * 2.f - OldVelocity;
  Actor->Velocity = ClampToTerminal(Actor, V);
}

// Landing on a floor hit during a sub-step: velocity from the part of the
// step before the hit, then the actor's landing with what is left of the tick.
void LandOnFloor(AActor* Actor, const FCheckResult& Hit, const FVector& OldLocation, FLOAT TimeTick,
                 FLOAT Remaining, INT Iterations) {
  // The part of the sub-step after the hit goes back to the tick: a hit at 0.4 of a 0.05 s step
  // returns 0.03 s.
  Remaining += TimeTick * (1.f - Hit.Time);
  // Velocity is measured only over a long enough stretch, since dividing by a tiny time would
  // magnify rounding errors. A set bTeleported means the displacement is not plain motion, so
  // Velocity stays as it was.
  if (!(Actor->ActorFlags3 & AActor::bTeleported) && Hit.Time > 0.1f && Hit.Time * TimeTick > 0.003f)
    Actor->Velocity = (Actor->Location - OldLocation) / (TimeTick * Hit.Time);
  Actor->processLanded(Hit.Location, Hit.Normal, Hit.Actor, Remaining, Iterations);
}

// Slides along the wall of Hit after the move Adjusted; lands on a floor or
// in a ditch met on the way. 1 when the fall ended (landed or destroyed);
// otherwise OldVelocity takes the sub-step's horizontal displacement rate.
UBOOL FallAlongWall(AActor* Actor, const FVector& Adjusted, FCheckResult& Hit, UBOOL bHalveUpward, INT Iterations,
                   const FVector& OldLocation, FLOAT TimeTick, FVector& OldVelocity) {
  // Storing the measured rate in OldVelocity makes EndOfStepVelocity, with no zone velocity,
  // return the same X and Y (2m - m = m), so the wall's effect is not extrapolated. Z keeps its
  // old value, so gravity still is.
  auto GoOn = [&]() -> UBOOL {
    const FVector Moved = (Actor->Location - OldLocation) / TimeTick;
    OldVelocity.X = Moved.X;
    OldVelocity.Y = Moved.Y;
    return 0;
  };
  // Kept because the next PhysicsMove overwrites Hit, while TwoWallAdjust and the ditch test need
  // the first wall's normal as well.
  FVector OldHitNormal = Hit.Normal;
  FVector Delta = AlongPlane(Adjusted, Hit.Normal) * (1.f - Hit.Time);
  // A slide that would lead back against the intended move is dropped, and the fall goes on from
  // where the actor stands.
  if ((Delta | Adjusted) < 0.f)
    return GoOn();
  // AActor::physFalling asks for this and APawn::physFalling does not, so other actors climb a
  // wall by only half of an upward slide.
  if (bHalveUpward && Delta.Z > 0.f)
    Delta = Delta * 0.5f;
  PhysicsMove(Actor, Delta, Hit);
  if (Actor->IsPendingKill())
    return 1;
  if (Hit.Time >= 1.f)
    return GoOn();
  if (Hit.Normal.Z >= MinFloorZ) {
    // Landing after a slide passes on no remaining time, unlike LandOnFloor, which hands over what
    // is left of the tick.
    Actor->processLanded(Hit.Location, Hit.Normal, Hit.Actor, 0.f, Iterations);
    return 1;
  }
  Actor->processHitWall(Hit.Location, Hit.Normal, Hit.Actor);
  // A wall handler that changes the physics mode also ends the fall; the 1 makes the caller return
  // without touching the velocity the handler left.
  if (Actor->IsPendingKill() || Actor->PhysicsMode != PHYS_Falling)
    return 1;
  FVector Desired = Adjusted.SafeNormal();
  Actor->TwoWallAdjust(Desired, Delta, Hit.Normal, OldHitNormal, Hit.Time);
  // Two slopes too steep to stand on can form a ditch that holds the actor. Normals (0.8, 0, 0.6)
  // and (-0.8, 0, 0.6) have the dot product -0.28, so they face each other, and a Delta without Z
  // shows there is no way further down.
  const UBOOL bDitch =
      OldHitNormal.Z > 0.f && Hit.Normal.Z > 0.f && Delta.Z == 0.f && (OldHitNormal | Hit.Normal) < 0.f;
  // The ditch landing reports the second wall, so its hit is copied before the next move
  // overwrites it.
  FCheckResult Ditch = Hit;
  PhysicsMove(Actor, Delta, Hit);
  if (Actor->IsPendingKill())
    return 1;
  // A real floor met by this last move takes precedence over landing in the ditch.
  if (Hit.Time < 1.f && Hit.Normal.Z >= MinFloorZ) {
    Actor->processLanded(Hit.Location, Hit.Normal, Hit.Actor, 0.f, Iterations);
    return 1;
  }
  if (bDitch) {
    Actor->processLanded(Ditch.Location, Ditch.Normal, Ditch.Actor, 0.f, Iterations);
    return 1;
  }
  return GoOn();
}

}  // namespace

// Writes the outputs only in water or where gravity differs from the default volume's. Otherwise
// they keep the caller's values, so callers must set both to 0 first, as those here do.
void AActor::GetNetBuoyancy(FLOAT& NetBuoyancy, FLOAT& NetFluidFriction) {
  APhysicsVolume* Volume = CurrentPhysicsVolume;
  if (!Volume)
    return;
  if (Volume->PhysicsVolumeFlags & APhysicsVolume::bWaterVolume) {
    // The line runs down the cylinder's axis, so Hit.Time is the part above the surface: a hit at
    // 0.25 leaves 0.75 submerged. Without a hit, or with no height, buoyancy or brush, the actor
    // counts as fully submerged.
    FLOAT Submerged = 1.f;
    if (CollisionHeight != 0.f && Buoyancy != 0.f && Volume->Brush) {
      FCheckResult Hit(1.f);
      if (Volume->Brush->LineCheck(Hit, Volume, Location - FVector(0.f, 0.f, CollisionHeight),
                                   Location + FVector(0.f, 0.f, CollisionHeight), FVector(0.f, 0.f, 0.f), 0,
                                   0) == 0)
        Submerged = 1.f - Hit.Time;
    }
    NetBuoyancy = Buoyancy * Submerged;
    NetFluidFriction = Volume->FluidFriction * Submerged;
    return;
  }
  APhysicsVolume* Default = LevelInfo ? LevelInfo->GetDefaultPhysicsVolume() : nullptr;
  // Outside water, a volume with unusual vertical gravity gives half the buoyancy and half the
  // friction.
  if (Default && Volume->Gravity.Z != Default->Gravity.Z) {
    NetBuoyancy = 0.5f * Buoyancy;
    NetFluidFriction = 0.5f * Volume->FluidFriction;
  }
}

// Gives the mid-step velocity that the move uses; EndOfStepVelocity later extrapolates it to the
// end of the step. The buoyancy factor scales all of OldAcceleration, which from physFalling
// includes air control and FallingForce, whereas AActor::physFalling scales gravity alone.
FVector APawn::NewFallVelocity(FVector OldVelocity, FVector OldAcceleration, FLOAT timeTick) {
  FLOAT NetBuoyancy = 0.f, NetFluidFriction = 0.f;
  GetNetBuoyancy(NetBuoyancy, NetFluidFriction);
  return OldVelocity * (1.f - NetFluidFriction * timeTick) +
         OldAcceleration * (0.5f * timeTick * BuoyancyFactor(this, NetBuoyancy));
}

// Falls in sub-steps. Each moves with the mid-step velocity, then handles a hit as a bounce, a
// landing or a slide, and last derives the end velocity. Handlers called on the way may destroy
// the actor or change its mode, hence the checks after each one.
void AActor::physFalling(FLOAT DeltaTime, INT Iterations) {
  if (!XLevel || CheckKillZ(1))
    return;
  if (Region.ZoneNumber == 0 && !(ActorFlags3 & bIgnoreOutsideWorld)) {
    eventFellOutOfWorld(0);
    return;
  }
  const FVector SavedAcceleration = Acceleration;
  const FVector Gravity = VolumeGravity(this);
  FLOAT Remaining = DeltaTime;
  INT Bounces = 0;
  while (Remaining > 0.f && Iterations < MaxPhysicsIterations) {
    Iterations++;
    FLOAT TimeTick = NextSubStep(Remaining);
    Remaining -= TimeTick;
    const FVector OldLocation = Location;
    // Cleared for each sub-step, so that finding it set afterwards means the displacement must not
    // be turned into a velocity.
    ActorFlags3 &= ~bTeleported;
    FVector OldVelocity = Velocity;

    FLOAT NetBuoyancy = 0.f, NetFluidFriction = 0.f;
    GetNetBuoyancy(NetBuoyancy, NetFluidFriction);
    Velocity = OldVelocity * (1.f - NetFluidFriction * TimeTick) +
               (Acceleration + Gravity * BuoyancyFactor(this, NetBuoyancy)) * (0.5f * TimeTick);

    const FVector ZoneVelocity = VolumeZoneVelocity(this);
    FVector Adjusted = (Velocity + ZoneVelocity) * TimeTick;
    FCheckResult Hit(1.f);
    PhysicsMove(this, Adjusted, Hit);
    if (IsPendingKill())
      return;
    if (Hit.Time < 1.f && ShrinkCollision(Hit.Actor)) {
      TimeTick *= 1.f - Hit.Time;
      Adjusted = (Velocity + ZoneVelocity) * TimeTick;
      PhysicsMove(this, Adjusted, Hit);
      if (IsPendingKill())
        return;
    }

    if (Hit.Time < 1.f) {
      ADecoration* Decoration = Cast<ADecoration>(this);
      if (Decoration && Hit.Actor && Hit.Actor->IsAPawn() && Decoration->NumLandings > 0)
        Decoration->NumLandings--;
      if (ActorFlags3 & bBounce) {
        eventHitWall(Hit.Location, Hit.Normal, Hit.Actor);
        if (IsPendingKill() || PhysicsMode == PHYS_None)
          return;
        // Only the first two bounces get back the time left after the hit; later ones lose it,
        // which keeps an actor wedged in a corner from using up the iterations.
        if (Bounces++ < 2)
          Remaining += TimeTick * (1.f - Hit.Time);
        continue;
      }
      if (Hit.Normal.Z >= MinFloorZ) {
        LandOnFloor(this, Hit, OldLocation, TimeTick, Remaining, Iterations);
        return;
      }
      processHitWall(Hit.Location, Hit.Normal, Hit.Actor);
      if (IsPendingKill() || PhysicsMode != PHYS_Falling)
        return;
      if (FallAlongWall(this, Adjusted, Hit, 1, Iterations, OldLocation, TimeTick, OldVelocity))
        return;
    }
    if (!(ActorFlags3 & (bBounce | bTeleported)))
      EndOfStepVelocity(this, OldLocation, OldVelocity, TimeTick);
  }
  Acceleration = SavedAcceleration;
}

// Falls like the actor version, but with limited horizontal steering, an apex notice and a
// handover to swimming. Acceleration is changed for the duration of the fall and put back at the
// end of the loop.
void APawn::physFalling(FLOAT DeltaTime, INT Iterations) {
  if (!XLevel)
    return;
  FVector SavedAcceleration = Acceleration;
  // A falling pawn steers only horizontally; the saved copy still holds the Z component.
  Acceleration.Z = 0.f;

  // Air control, none while steering into something.
  FLOAT AirControlNow = AirControl;
  if (AirControlNow > 0.05f) {
    // Sweeps the pawn's own size along the horizontal path expected for the whole tick. A blocked
    // path sets air control to 0, so steering does not press the pawn against the obstacle.
    FVector Probe = (Acceleration.SafeNormal() * (AirControlNow * AccelRate) + Velocity) * DeltaTime;
    Probe.Z = 0.f;
    FCheckResult Hit(1.f);
    if (!XLevel->SingleLineCheck(Hit, this, Location + Probe, Location, TB_Movers | TB_WorldBsp | TB_WorldActors |
                                                                            TB_AnyHit,
                                 FVector(CollisionRadius, CollisionRadius, CollisionHeight)) &&
        Hit.Actor)
      AirControlNow = 0.f;
  }
  FLOAT MaxAccel = AccelRate * AirControlNow;
  // Negative means no limit; the clamp in the loop tests for this.
  FLOAT SpeedLimit2D = -1.f;
  const FLOAT Speed2D = Velocity.Size2D();
  if (Speed2D < 10.f && AirControlNow > 0.f) {
    // A nearly still pawn may reach a speed of 10 within the tick even with weak air control: at
    // speed 4 and 0.05 s this adds 120, and 120 times 0.05 is the missing 6.
    MaxAccel += (10.f - Speed2D) / DeltaTime;
  } else if (Speed2D >= GroundSpeed) {
    // At ground speed or above, a pawn with hardly any air control gets almost no acceleration.
    // One with more may turn freely, but its horizontal speed is held to what it had when the tick
    // began.
    if (AirControlNow <= 0.05f)
      MaxAccel = 1.f;
    else
      SpeedLimit2D = Speed2D;
  }
  if (Acceleration.SizeSquared() > MaxAccel * MaxAccel)
    Acceleration = Acceleration.SafeNormal() * MaxAccel;

  const FVector Gravity = VolumeGravity(this);
  FLOAT Remaining = DeltaTime;
  while (Remaining > 0.f && Iterations < MaxPhysicsIterations) {
    Iterations++;
    const FLOAT TimeTick = NextSubStep(Remaining);
    Remaining -= TimeTick;
    const FVector OldLocation = Location;
    ActorFlags3 &= ~bTeleported;
    FVector OldVelocity = Velocity;

    Velocity = NewFallVelocity(OldVelocity, Acceleration + Gravity + FallingForce, TimeTick);
    eventModifyVelocity(TimeTick, OldVelocity);
    if (IsPendingKill())
      return;

    if (Controller && (Controller->ControllerFlags & AController::bNotifyApex) && Velocity.Z <= 0.f) {
      // Setting the flag makes the end of the sub-step skip EndOfStepVelocity, so a velocity set
      // by the apex handler is not replaced.
      ActorFlags3 |= bTeleported;
      // Cleared before the event, so the notice comes once per request and a handler can ask for
      // another.
      Controller->ControllerFlags &= ~AController::bNotifyApex;
      Controller->eventNotifyJumpApex();
      if (IsPendingKill())
        return;
      // Tested again because the handler may have left the pawn without a controller.
      if (Controller)
        Controller->ControllerFlags &= ~AController::bJumpOverWall;
    }

    if (SpeedLimit2D >= 0.f && Velocity.SizeSquared2D() > SpeedLimit2D * SpeedLimit2D) {
      // Scales X and Y alike, which keeps the heading and leaves the fall speed alone: a limit of
      // 500 at speed 625 gives 0.8.
      const FLOAT Scale = SpeedLimit2D / Velocity.Size2D();
      Velocity.X *= Scale;
      Velocity.Y *= Scale;
    }

    const FVector Adjusted = (Velocity + VolumeZoneVelocity(this)) * TimeTick;
    FCheckResult Hit(1.f);
    PhysicsMove(this, Adjusted, Hit);
    if (IsPendingKill())
      return;
    // The move itself can change the mode on entering water. Swimming then takes over with the
    // rest of the tick plus the part of this step after a hit; without a hit Hit.Time is 1 and
    // adds nothing.
    if (PhysicsMode == PHYS_Swimming) {
      startSwimming(OldLocation, OldVelocity, TimeTick, Remaining + TimeTick * (1.f - Hit.Time), Iterations);
      return;
    }

    if (Hit.Time < 1.f) {
      if (Hit.Normal.Z >= MinFloorZ) {
        LandOnFloor(this, Hit, OldLocation, TimeTick, Remaining, Iterations);
        return;
      }
      if (SavedAcceleration.IsZero() && Controller && Controller->IsA(AAIController::StaticClass())) {
        // An AI pawn falling against a wall steers along its motion.
        FVector Horizontal = Velocity;
        Horizontal.Z = 0.f;
        Acceleration = Horizontal.SafeNormal() * AccelRate;
        // Saved as well, so the new steering survives the restore after the loop.
        SavedAcceleration = Acceleration;
      } else {
        processHitWall(Hit.Location, Hit.Normal, Hit.Actor);
        if (IsPendingKill() || PhysicsMode != PHYS_Falling)
          return;
      }
      if (FallAlongWall(this, Adjusted, Hit, 0, Iterations, OldLocation, TimeTick, OldVelocity))
        return;
    }
    if (!(ActorFlags3 & bTeleported))
      EndOfStepVelocity(this, OldLocation, OldVelocity, TimeTick);
  }
  Acceleration = SavedAcceleration;
}

// Flying and swimming.

namespace {

// The volume's current: always for players, for others only when strong.
FVector Current(const APawn* Pawn, FLOAT MinSizeSquared) {
  // Callers here pass 90000, the square of 300, so a pawn without a player feels only currents
  // faster than 300.
  const FVector ZoneVelocity = VolumeZoneVelocity(Pawn);
  if ((Pawn->Controller && Pawn->Controller->IsAPlayerController()) || ZoneVelocity.SizeSquared() > MinSizeSquared)
    return ZoneVelocity;
  return FVector(0.f, 0.f, 0.f);
}

// The hit of a flying or swimming move Adjusted: the floor normal, then a
// step up a low wall, else a slide along it (and along a second one), each
// further move made by Move. The height the step gained.
template <class TMove>
FLOAT StepOrSlide(APawn* Pawn, const FVector& Adjusted, FCheckResult& Hit, TMove Move) {
  Pawn->GroundNormal = Hit.Normal;
  const FVector GravDir = GravityDirection(Pawn);
  // With a unit GravDir this is the cosine between gravity and the motion. The range below admits
  // headings from about 11.5 degrees above the horizontal to 30 below, and walls within about 11.5
  // degrees of upright; steeper dives and climbs slide instead.
  const FLOAT UpDown = GravDir | Pawn->Velocity.SafeNormal();
  if (Abs(Hit.Normal.Z) < 0.2f && UpDown > -0.2f && UpDown < 0.5f) {
    const FLOAT StartZ = Pawn->Location.Z;
    Pawn->stepUp(GravDir, Adjusted.SafeNormal(), Adjusted * (1.f - Hit.Time), Hit);
    return Pawn->Location.Z - StartZ;
  }
  Pawn->processHitWall(Hit.Location, Hit.Normal, Hit.Actor);
  if (Pawn->IsPendingKill())
    return 0.f;
  FVector OldHitNormal = Hit.Normal;
  FVector Delta = AlongPlane(Adjusted, Hit.Normal) * (1.f - Hit.Time);
  if ((Delta | Adjusted) < 0.f)
    return 0.f;
  FVector Desired = Adjusted.SafeNormal();
  Move(Delta, Hit);
  if (Hit.Time < 1.f && !Pawn->IsPendingKill()) {
    Pawn->processHitWall(Hit.Location, Hit.Normal, Hit.Actor);
    if (Pawn->IsPendingKill())
      return 0.f;
    Pawn->TwoWallAdjust(Desired, Delta, Hit.Normal, OldHitNormal, Hit.Time);
    Move(Delta, Hit);
  }
  // Slides report no gain even when they rise, since only a step is to be kept out of the
  // velocity.
  return 0.f;
}

}  // namespace

// Makes one move for the whole tick, without sub-steps, and then takes Velocity from the distance
// covered.
void APawn::physFlying(FLOAT DeltaTime, INT Iterations) {
  if (!XLevel)
    return;
  if (Region.ZoneNumber == 0 && (ActorFlags2 & bCollidesWithWorld) && !(ActorFlags3 & bIgnoreOutsideWorld)) {
    // Outside the world a pawn not marked as a player is destroyed, while a player's pawn just
    // stays where it is.
    if (!Controller || !(Controller->ControllerFlags & AController::bIsPlayer))
      XLevel->DestroyActor(this);
    return;
  }
  const FVector AccelDir = Acceleration.SafeNormal();
  const FLOAT FluidFriction = CurrentPhysicsVolume ? CurrentPhysicsVolume->FluidFriction : 0.f;
  calcVelocity(AccelDir, DeltaTime, AirSpeed, 0.5f * FluidFriction, 1, 0, 0);
  if (IsPendingKill())
    return;

  FVector OldLocation = Location;
  ActorFlags3 &= ~bTeleported;
  const FVector Adjusted = (Velocity + Current(this, 90000.f)) * DeltaTime;
  FCheckResult Hit(1.f);
  PhysicsMove(this, Adjusted, Hit);
  if (IsPendingKill())
    return;
  if (Hit.Time < 1.f) {
    // Raising the old location by the step's height keeps the step out of the velocity. A climb of
    // 20 in 0.05 s would otherwise read as an upward speed of 400.
    OldLocation.Z += StepOrSlide(this, Adjusted, Hit, [&](const FVector& Delta, FCheckResult& Next) {
      PhysicsMove(this, Delta, Next);
    });
  } else {
    GroundNormal = FVector(0.f, 0.f, 0.f);
  }
  if (IsPendingKill())
    return;
  if (!(ActorFlags3 & bTeleported) && !(PawnFlags2 & bKeepVelocity))
    Velocity = (Location - OldLocation) / DeltaTime;
  // The flag protects Velocity for one move only, so it is cleared whether or not it was needed.
  PawnFlags2 &= ~bKeepVelocity;
}

// Moves by Delta and, if that leaves the water, pulls the pawn back to the water line. Returns the
// share of Delta that lay beyond the line: 4 of 10 units outside gives 0.4, and a move that stays
// in water gives 0.
FLOAT APawn::Swim(FVector Delta, FCheckResult& Hit) {
  const FVector Start = Location;
  PhysicsMove(this, Delta, Hit);
  if (IsPendingKill() || InWater(this))
    return 0.f;
  const FVector WaterLine = findWaterLine(Start, Location);
  // findWaterLine returns its second argument unchanged when it finds no surface, so there is
  // nothing to go back to.
  if (WaterLine == Location)
    return 0.f;
  const FLOAT DeltaLen = Delta.Size();
  FLOAT Result = 0.f;
  // The share counts only if the line lies behind the pawn as seen along its motion.
  if (((Location - Start) | (WaterLine - Location)) <= 0.f && DeltaLen > 0.f)
    Result = (WaterLine - Location).Size() / DeltaLen;
  // A separate result, because the caller still needs Hit to describe the forward move.
  FCheckResult Back(1.f);
  PhysicsMove(this, WaterLine - Location, Back);
  return Result;
}

FVector APawn::findWaterLine(FVector InWater, FVector OutOfWater) {
  if (!XLevel)
    return OutOfWater;
  // The hit list lives in GMem until Mark.Pop, so Result takes a copy of the location rather than
  // pointing into the list.
  FMemMark Mark(GMem);
  FVector Result = OutOfWater;
  // Points toward the water. The check runs the same way, from the dry end, so the surface nearest
  // the dry end is met first.
  const FVector Dir = (InWater - OutOfWater).SafeNormal();
  for (FCheckResult* Hit = XLevel->MultiLineCheck(GMem, InWater, OutOfWater, FVector(0.f, 0.f, 0.f), LevelInfo,
                                                  TB_Movers | TB_WorldBsp | TB_Volumes | TB_WorldActors, this);
       Hit; Hit = Hit->GetNext()) {
    AActor* Other = Hit->Actor;
    if (Other && Other->IsOwnedBy(this))
      continue;
    // Level geometry before any water ends the search, and OutOfWater is returned as it came.
    if (Other && (Other->ActorFlags & bLevelGeometry))
      break;
    APhysicsVolume* Volume = Cast<APhysicsVolume>(Other);
    if (Volume && (Volume->PhysicsVolumeFlags & APhysicsVolume::bWaterVolume)) {
      // Stops 0.1 short of or past the surface so the result is not exactly on it: on the wet side
      // if the pawn's current volume is this water, else on the dry side.
      Result = Hit->Location + Dir * (Volume == CurrentPhysicsVolume ? 0.1f : -0.1f);
      break;
    }
  }
  Mark.Pop();
  return Result;
}

void APawn::startSwimming(FVector OldLocation, FVector OldVelocity, FLOAT timeTick, FLOAT remainingTime,
                          INT Iterations) {
  if (!(ActorFlags3 & (bBounce | bTeleported))) {
    if (timeTick > 0.f)
      Velocity = (Location - OldLocation) / timeTick;
    // As in EndOfStepVelocity, the measured average stands for the middle of the step and is
    // extrapolated to its end.
    Velocity = ClampToTerminal(this, Velocity * 2.f - OldVelocity);
  }
  const FVector End = findWaterLine(OldLocation, Location);
  if (End != Location) {
    const FLOAT Moved = (Location - OldLocation).Size();
    // The pawn goes back to the surface and gets back the time spent beyond it: 10 of 50 units in
    // a 0.05 s step returns 0.01 s.
    if (Moved > 0.f)
      remainingTime += timeTick * (End - Location).Size() / Moved;
    FCheckResult Hit(1.f);
    PhysicsMove(this, End - Location, Hit);
    if (IsPendingKill())
      return;
  }
  // A slow entry gets a downward speed that grows with the horizontal one: 100 across gives -150.
  // Falls of 160 or faster keep their own speed.
  if (Velocity.Z > -160.f && Velocity.Z < 0.f)
    Velocity.Z = -80.f - 0.7f * Velocity.Size2D();
  if (remainingTime > 0.01f && Iterations < MaxPhysicsIterations)
    physSwimming(remainingTime, Iterations);
}

void APawn::physSwimming(FLOAT DeltaTime, INT Iterations) {
  if (!XLevel)
    return;
  FLOAT NetBuoyancy = 0.f, NetFluidFriction = 0.f;
  GetNetBuoyancy(NetBuoyancy, NetFluidFriction);
  // In water the ratio is the submerged share, so a pawn rising quickly with half its height out
  // loses half its upward speed.
  if (Velocity.Z > 100.f && Buoyancy != 0.f)
    Velocity.Z *= NetBuoyancy / Buoyancy;

  const FVector OldLocation = Location;
  ActorFlags3 &= ~bTeleported;
  const FVector AccelDir = Acceleration.SafeNormal();
  const FLOAT FluidFriction = CurrentPhysicsVolume ? CurrentPhysicsVolume->FluidFriction : 0.f;
  calcVelocity(AccelDir, DeltaTime, WaterSpeed, 0.5f * FluidFriction, 1, 0, 1);
  if (IsPendingKill())
    return;
  // Kept for a pawn that ends outside the water, where the pull back to the surface would spoil
  // the vertical speed measured from the displacement.
  const FLOAT SwimVelZ = Velocity.Z;

  const FVector Adjusted = (Velocity + Current(this, 90000.f) * 25.f) * DeltaTime;
  FCheckResult Hit(1.f);
  // The share swum beyond the surface becomes time for the next physics mode: 0.4 of a 0.1 s tick
  // leaves 0.04 s.
  FLOAT Remaining = DeltaTime * Swim(Adjusted, Hit);
  if (IsPendingKill())
    return;
  if (Hit.Time < 1.f) {
    StepOrSlide(this, Adjusted, Hit, [&](const FVector& Delta, FCheckResult& Next) {
      const FLOAT Before = Next.Time;
      Remaining = Remaining * (1.f - Before) * Swim(Delta, Next);
    });
  } else {
    GroundNormal = FVector(0.f, 0.f, 0.f);
  }
  if (IsPendingKill())
    return;

  // Velocity covers only the time spent in the water, and the comparison also keeps the divisor
  // above zero.
  if (!(ActorFlags3 & bTeleported) && Remaining < DeltaTime) {
    if (!(PawnFlags2 & bKeepVelocity))
      Velocity = (Location - OldLocation) / (DeltaTime - Remaining);
    PawnFlags2 &= ~bKeepVelocity;
    if (!InWater(this))
      Velocity.Z = SwimVelZ;
  }
  if (!InWater(this)) {
    if (PhysicsMode == PHYS_Swimming)
      setPhysics(PHYS_Falling, nullptr, FVector(0.f, 0.f, 1.f));
    // A weak upward speed at the surface is replaced by one that lifts the pawn clear: 200 across
    // gives 120 up.
    if (Velocity.Z > 0.f && Velocity.Z < 160.f)
      Velocity.Z = 40.f + 0.4f * Velocity.Size2D();
  }
  if (PhysicsMode != PHYS_Swimming && !IsPendingKill())
    startNewPhysics(Remaining, Iterations + 1);
}

// Projectiles.

void AActor::BoundProjectileVelocity() {
  // The size of Acceleration doubles as the top speed, and zero acceleration means no limit.
  if (!Acceleration.IsZero() && Velocity.SizeSquared() > Acceleration.SizeSquared())
    Velocity = Velocity.SafeNormal() * Acceleration.Size();
}

void AProjectile::BoundProjectileVelocity() {
  // Here zero is no exception: a MaxSpeed of 0 stops the projectile. physProjectile applies the
  // limit only while Acceleration is nonzero.
  if (Velocity.SizeSquared() > MaxSpeed * MaxSpeed)
    Velocity = Velocity.SafeNormal() * MaxSpeed;
}

// Flies the whole remaining time in one move. Remaining is zeroed before it, so the loop repeats
// only when a shrink or a bounce puts time back.
void AActor::physProjectile(FLOAT DeltaTime, INT Iterations) {
  if (!XLevel || CheckKillZ(1))
    return;
  if (Region.ZoneNumber == 0 && !(ActorFlags3 & bIgnoreOutsideWorld)) {
    XLevel->DestroyActor(this);
    return;
  }
  ActorFlags3 &= ~bTeleported;
  // Back to full size once the actor passed at zero size is left behind.
  AProjectile* Projectile = Cast<AProjectile>(this);
  if ((ActorFlags2 & bCollidesWithActors) && Projectile && Projectile->ZeroCollider &&
      TouchList.FindItemIndex(Projectile->ZeroCollider) == INDEX_NONE) {
    Projectile->ZeroCollider = nullptr;
    // The size comes from the class defaults, so a size set on this actor during play is not what
    // returns.
    const AActor* Defaults = (const AActor*)GetClass()->GetDefaultObject();
    SetCollisionSize(Defaults->CollisionRadius, Defaults->CollisionHeight);
  }

  FLOAT Remaining = DeltaTime;
  INT Bounces = 0;
  while (Remaining > 0.f) {
    Iterations++;
    if (!Acceleration.IsZero()) {
      Velocity += Acceleration * Remaining;
      BoundProjectileVelocity();
    }
    const FLOAT TimeTick = Remaining;
    Remaining = 0.f;
    FCheckResult Hit(1.f);
    PhysicsMove(this, Velocity * TimeTick, Hit);
    if (Hit.Time >= 1.f || IsPendingKill() || (ActorFlags3 & bTeleported))
      break;
    if (ShrinkCollision(Hit.Actor)) {
      // The smaller actor continues with the unused time and without a hit event: a hit at 0.75 of
      // 0.04 s leaves 0.01 s.
      Remaining = TimeTick * (1.f - Hit.Time);
      continue;
    }
    eventHitWall(Hit.Location, Hit.Normal, Hit.Actor);
    if (IsPendingKill() || !(ActorFlags3 & bBounce))
      break;
    // From the third bounce on Remaining stays 0, which ends the loop.
    if (Bounces++ < 2)
      Remaining = TimeTick * (1.f - Hit.Time);
    if (PhysicsMode == PHYS_Falling) {
      // A bounce that hands the actor to falling ends the flight there.
      physFalling(Remaining, Iterations);
      break;
    }
  }
}
