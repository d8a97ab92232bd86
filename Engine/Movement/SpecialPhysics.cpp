// The remaining modes: ladders, walking on walls and ceilings, trailing the
// owner, root motion from the skeletal animation, and movers gliding between
// their keys.
#include "Core/Foundation/MathUtils.h"
#include "Core/Object/Class.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Mover.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Animation/Mesh.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Movement/PhysicsCommon.h"

// The axes of the root bone's motion that move an actor: the vertical part is
// dropped.
FVector m_vecRootMotionOffset(1.f, 1.f, 0.f);

namespace {

// The walking (or, in water, swimming) a pawn takes up when it leaves its
// ladder, with the rest of the tick.
void LeaveLadder(APawn* Pawn, FLOAT Remaining, INT Iterations) {
  // The mode is set before startNewPhysics hands it the rest of the tick. A pawn that is pending
  // kill after the change gets no further physics.
  Pawn->setPhysics(InWater(Pawn) ? PHYS_Swimming : PHYS_Walking, nullptr, FVector(0.f, 0.f, 1.f));
  if (!Pawn->IsPendingKill())
    Pawn->startNewPhysics(Remaining, Iterations + 1);
}

// The slide of a move that hit a wall, as the sliding move does it.
void SlideAfterHit(AActor* Actor, const FVector& Move, FCheckResult& Hit) {
  // The first wall's normal is kept because the next move overwrites Hit, and TwoWallAdjust needs
  // both normals if the slide meets a second wall.
  FVector OldHitNormal = Hit.Normal;
  // Only the part of the move not yet made is slid: a hit at Time 0.25 leaves 0.75 of the move
  // along the wall.
  FVector Delta = AlongPlane(Move, Hit.Normal) * (1.f - Hit.Time);
  if ((Move | Delta) < 0.f)
    return;
  FVector Desired = Move.SafeNormal();
  PhysicsMove(Actor, Delta, Hit);
  if (Hit.Time < 1.f && !Actor->IsPendingKill()) {
    Actor->SmoothHitWall(Hit.Location, Hit.Normal, Hit.Actor);
    if (Actor->IsPendingKill())
      return;
    Actor->TwoWallAdjust(Desired, Delta, Hit.Normal, OldHitNormal, Hit.Time);
    PhysicsMove(Actor, Delta, Hit);
  }
}

}  // namespace

// Ladders.

void APawn::physLadder(FLOAT DeltaTime, INT Iterations) {
  // Nothing carries over from the last tick, so a pawn without acceleration hangs still on its
  // ladder.
  Velocity = FVector(0.f, 0.f, 0.f);
  FLOAT Remaining = DeltaTime;
  // The moves below can clear ClimbedLadder, which is why it is tested again after them. This
  // local copy still supplies the directions for stepping off.
  ALadderVolume* Ladder = ClimbedLadder;
  if (!Ladder || !Controller || Acceleration.IsZero() || !XLevel) {
    if (!Controller)
      setPhysics(PHYS_Falling, nullptr, FVector(0.f, 0.f, 1.f));
    return;
  }
  // Pushing towards the ladder counts as climbing up. With ClimbDir (0,0,1) and FacingDir (1,0,0),
  // an acceleration of (5,0,-2) gives 3 and climbs; a sum of exactly zero climbs down.
  const UBOOL bClimbUp = (Acceleration | (Ladder->ClimbDir + Ladder->FacingDir)) > 0.f;
  const UBOOL bProbes = !(Ladder->LadderFlags & ALadderVolume::bSkipLadderProbes);
  FCheckResult Hit(1.f);

  // Up to the ladder.
  if (bProbes && bClimbUp) {
    Velocity = Ladder->FacingDir * GroundSpeed;
    PhysicsMove(this, Ladder->FacingDir * (DeltaTime * GroundSpeed), Hit);
    if (IsPendingKill())
      return;
    // The approach uses up time until it touches something. A hit at 0.25 of a 0.04 s tick leaves
    // 0.03 s for the climb, while an unhindered approach takes the whole tick.
    Remaining = DeltaTime * (1.f - Hit.Time);
    if (!ClimbedLadder) {
      LeaveLadder(this, Remaining, Iterations);
      return;
    }
    if (Remaining == 0.f)
      return;
  }

  // The climb.
  Velocity = Ladder->ClimbDir * (bClimbUp ? LadderSpeed : -LadderSpeed);
  const FVector Adjusted = Velocity * Remaining;
  PhysicsMove(this, Adjusted, Hit);
  if (IsPendingKill())
    return;
  Remaining *= 1.f - Hit.Time;

  if (!ClimbedLadder) {
    // Leaving the ladder while moving with gravity means its lower end was passed, so the pawn
    // falls. Otherwise it has come out at the top.
    if ((Adjusted | VolumeGravity(this)) > 0.f) {
      setPhysics(PHYS_Falling, nullptr, FVector(0.f, 0.f, 1.f));
      return;
    }
    // Off the top: over the edge and onto it.
    const FVector Up = Adjusted.SafeNormal() * (1.1f * CollisionHeight);
    // The pawn rises 1.1 times its CollisionHeight, goes forward half its radius, comes down by
    // the rise plus the climb, and then corrects the forward part. With a radius of 34 it goes 17
    // forward and 14 back, so 3 units remain if nothing blocks it.
    PhysicsMove(this, Up, Hit);
    PhysicsMove(this, Ladder->FacingDir * (0.5f * CollisionRadius), Hit);
    PhysicsMove(this, (Up + Adjusted) * -1.f, Hit);
    PhysicsMove(this, Ladder->FacingDir * (3.f - 0.5f * CollisionRadius), Hit);
    if (IsPendingKill())
      return;
    Velocity = FVector(0.f, 0.f, 0.f);
    LeaveLadder(this, Remaining, Iterations);
    return;
  }

  if (Hit.Time < 1.f && Hit.Actor && (Hit.Actor->ActorFlags & bLevelGeometry)) {
    // Against the world: step over it.
    const FVector OldLocation = Location;
    // Climbing up steps towards the ladder's face, climbing down steps away from it.
    const FVector Move = Ladder->FacingDir * (GroundSpeed * Remaining * (bClimbUp ? 1.f : -1.f));
    PhysicsMove(this, Move, Hit);
    if (IsPendingKill())
      return;
    if (Hit.Time < 1.f) {
      stepUp(GravityDirection(this), Move.SafeNormal(), Move, Hit);
      if (IsPendingKill())
        return;
      // stepUp can change the mode, so a pawn still on its ladder is put back into climbing.
      if (ClimbedLadder && PhysicsMode != PHYS_Ladder)
        setPhysics(PHYS_Ladder, nullptr, FVector(0.f, 0.f, 1.f));
    }
    // The velocity is taken from the distance really covered, and the test keeps the division from
    // a zero time.
    if (Remaining > 0.f)
      Velocity = (Location - OldLocation) / Remaining;
  } else if (!bClimbUp && bProbes) {
    // Climbing down: towards the ladder where nothing is below.
    PhysicsMove(this, Ladder->ClimbDir * -35.f, Hit);
    // The probe's Time is kept because the next move overwrites Hit. The way back up must equal
    // the drop really made: a probe stopped at 0.6 went down 21 units and is raised by 21.
    const FLOAT ProbeTime = Hit.Time;
    if (ProbeTime == 1.f)
      PhysicsMove(this, Ladder->FacingDir * (DeltaTime * GroundSpeed), Hit);
    PhysicsMove(this, Ladder->ClimbDir * (35.f * ProbeTime), Hit);
    if (IsPendingKill())
      return;
    if (!ClimbedLadder)
      setPhysics(InWater(this) ? PHYS_Swimming : PHYS_Walking, nullptr, FVector(0.f, 0.f, 1.f));
  }
}

// Walls and ceilings.

INT APawn::checkFloor(FVector Dir, FCheckResult& Hit) {
  // Dir points away from the surface sought, so (0,0,1) looks for ground below. The pawn's own
  // extent is swept 35 units against Dir, and a hit also makes the surface the pawn's base.
  Hit = FCheckResult(1.f);
  XLevel->SingleLineCheck(Hit, nullptr, Location - Dir * 35.f, Location, TRACE_Surfaces,
                          FVector(CollisionRadius, CollisionRadius, CollisionHeight));
  if (Hit.Time < 1.f) {
    SetBase(Hit.Actor, Hit.Normal, 1);
    return 1;
  }
  return 0;
}

// Tries the six axis directions in order, ground first and ceiling last, and takes the first
// surface found. On 0 the caller must stop, because the pawn may be gone or may already have spent
// the remaining time falling.
INT APawn::findNewFloor(FVector OldLocation, FLOAT DeltaTime, FLOAT remainingTime, INT Iterations) {
  static const FVector Directions[] = {FVector(0.f, 0.f, 1.f),  FVector(0.f, 1.f, 0.f), FVector(0.f, -1.f, 0.f),
                                       FVector(1.f, 0.f, 0.f),  FVector(-1.f, 0.f, 0.f), FVector(0.f, 0.f, -1.f)};
  FCheckResult Hit(1.f);
  for (const FVector& Dir : Directions) {
    if (checkFloor(Dir, Hit)) {
      GroundNormal = Hit.Normal;
      return 1;
    }
  }
  // Script may destroy the pawn or pick another mode here, so falling is set only if the pawn is
  // still in PHYS_Spider.
  eventFalling();
  if (IsPendingKill())
    return 0;
  if (PhysicsMode == PHYS_Spider)
    setPhysics(PHYS_Falling, nullptr, FVector(0.f, 0.f, 1.f));
  if (PhysicsMode == PHYS_Falling) {
    const FLOAT VelZ = Velocity.Z;
    // The fall starts with the sideways speed really achieved and keeps its vertical speed. With a
    // DeltaTime of 0.05 and 0.02 left, the distance is divided by 0.03. A teleport would make that
    // distance meaningless.
    if (!(ActorFlags3 & bTeleported) && DeltaTime > remainingTime) {
      Velocity = (Location - OldLocation) / (DeltaTime - remainingTime);
      Velocity.Z = VelZ;
    }
    if (remainingTime > 0.005f)
      physFalling(remainingTime, Iterations);
  }
  return 0;
}

// Carries a blocked wall-walking move past its obstacle. A steep obstacle is first tried by
// lifting the pawn 35 units off its surface, a gentle one becomes the surface at once, and the
// last move presses the pawn back down.
void APawn::SpiderstepUp(FVector DesiredDir, FVector Delta, FCheckResult& Hit) {
  FVector Down = GroundNormal * -35.f;
  if ((GroundNormal | Hit.Normal) < 0.1f) {
    PhysicsMove(this, Down * -1.f, Hit);
    PhysicsMove(this, Delta, Hit);
  } else {
    GroundNormal = Hit.Normal;
    Down = GroundNormal * -35.f;
    // The move is raised by its length times the slope's Z: 10 units against a normal with Z 0.6
    // gain 6 units of height.
    PhysicsMove(this, Delta + FVector(0.f, 0.f, Delta.Size() * Hit.Normal.Z), Hit);
  }
  if (IsPendingKill())
    return;
  if (Hit.Time < 1.f) {
    // Another step is tried only after enough progress. A 20-unit move stopped at 0.5 gives 200
    // and steps again; stopped at 0.3 it gives 120, and the obstacle is taken as the new surface.
    if ((GroundNormal | Hit.Normal) < 0.1f && Delta.SizeSquared() * Hit.Time > 144.f) {
      PhysicsMove(this, Down, Hit);
      SpiderstepUp(DesiredDir, Delta * (1.f - Hit.Time), Hit);
      return;
    }
    // The obstacle becomes the surface; the move carries over onto it.
    const FVector OldFloor = GroundNormal;
    GroundNormal = Hit.Normal;
    Down = GroundNormal * -35.f;
    // Only the normal kept for TwoWallAdjust is flattened; GroundNormal has already taken the full
    // one.
    Hit.Normal.Z = 0.f;
    Hit.Normal = Hit.Normal.SafeNormal();
    const FVector FirstDelta = Delta;
    FVector OldHitNormal = Hit.Normal;
    // X runs along the edge between the two surfaces and Y across it on the old one. Motion along
    // X is kept and motion along Y is turned onto the new surface. Walking (10,0,0) from floor
    // (0,0,1) onto a wall with normal (-1,0,0) becomes (0,0,10), straight up.
    const FVector X = (GroundNormal ^ OldFloor).SafeNormal();
    const FVector Y = (X ^ OldFloor).SafeNormal();
    Delta = (X ^ GroundNormal) * (Y | Delta) + X * (X | Delta) + GroundNormal * (OldFloor | Delta);
    if ((Delta | FirstDelta) >= 0.f) {
      PhysicsMove(this, Delta, Hit);
      if (Hit.Time < 1.f && !IsPendingKill()) {
        processHitWall(Hit.Location, Hit.Normal, Hit.Actor);
        // The wall hit can make the pawn fall or destroy it, and neither may be followed by more
        // surface moves.
        if (PhysicsMode == PHYS_Falling || IsPendingKill())
          return;
        TwoWallAdjust(DesiredDir, Delta, Hit.Normal, OldHitNormal, Hit.Time);
        PhysicsMove(this, Delta, Hit);
      }
    }
  }
  if (!IsPendingKill())
    PhysicsMove(this, Down, Hit);
}

// Works out a velocity along the current surface, then moves in substeps. After a substep the
// surface is normally probed again, so GroundNormal and Base follow the pawn round corners.
void APawn::physSpider(FLOAT DeltaTime, INT Iterations) {
  if (!Controller || !XLevel)
    return;
  // A zero GroundNormal means no surface is known yet. If none is found, findNewFloor has already
  // dealt with the tick.
  if (GroundNormal.IsNearlyZero() && !findNewFloor(Location, DeltaTime, DeltaTime, Iterations))
    return;
  const FLOAT GroundFriction = CurrentPhysicsVolume ? CurrentPhysicsVolume->GroundFriction : 0.f;

  if (Acceleration.IsZero()) {
    const FVector Old = Velocity;
    // Braking uses twice the friction. A DeltaTime of 0.05 and friction 8 leave 0.2 of the speed;
    // friction 12 would reverse it, which the next test turns into a stop.
    Velocity = Velocity - Velocity * (2.f * DeltaTime * GroundFriction);
    if ((Old | Velocity) < 0.f)
      Velocity = FVector(0.f, 0.f, 0.f);
  } else {
    const FVector AccelDir = Acceleration.SafeNormal();
    if (Acceleration.SizeSquared() > AccelRate * AccelRate)
      Acceleration = AccelDir * AccelRate;
    // Friction pulls the velocity towards the wanted direction at the current speed, so it mainly
    // turns the pawn; speed is gained from the acceleration added below.
    Velocity = Velocity - (Velocity - AccelDir * Velocity.Size()) * (DeltaTime * GroundFriction);
  }
  Velocity += Acceleration * DeltaTime;
  // The part pointing into or away from the surface is removed, leaving motion along it.
  Velocity = Velocity - GroundNormal * (GroundNormal | Velocity);
  Iterations++;
  const FLOAT MaxSpeed = GroundSpeed * TargetSpeedScale;
  if (Velocity.SizeSquared() > MaxSpeed * MaxSpeed)
    Velocity = Velocity.SafeNormal() * MaxSpeed;
  const FVector DesiredMove = Velocity;
  const FVector StartLocation = Location;
  // Cleared here so that at the end the flag tells of a teleport during this tick only.
  ActorFlags3 &= ~bTeleported;

  FLOAT Remaining = DeltaTime;
  const UBOOL bPlayer = Controller->IsAPlayerController();
  while (Remaining > 0.f && Iterations < MaxPhysicsIterations) {
    Iterations++;
    FLOAT TimeTick = Remaining;
    // Players' long ticks are always split. Other pawns split only when the move exceeds the
    // smaller of their radius and 35 units: at radius 20, a 30-unit move gives 900 against 400 and
    // is split.
    if (Remaining > MaxSubStep &&
        (bPlayer || Remaining * Remaining * DesiredMove.SizeSquared() > Min(Square(CollisionRadius), 1225.f)))
      TimeTick = Min(MaxSubStep, 0.5f * Remaining);
    Remaining -= TimeTick;
    const FVector Delta = DesiredMove * TimeTick;
    const FVector OldLocation = Location;
    UBOOL bAdjust = 1;
    FCheckResult Hit(1.f);
    // A pawn standing still ends the loop after this pass. If the line from its foot finds its own
    // base 4.1 to 4.6 units away, as a Time of 0.22 (4.4 units) does, it rests properly and is not
    // pressed down again.
    if (Delta.IsNearlyZero()) {
      Remaining = 0.f;
      const FVector Start = Location - GroundNormal * CollisionHeight;
      XLevel->SingleLineCheck(Hit, this, Start - GroundNormal * 20.f, Start, TRACE_Surfaces);
      if (Hit.Actor == Base && 20.f * Hit.Time >= 4.1f && 20.f * Hit.Time <= 4.6f)
        bAdjust = 0;
    } else {
      PhysicsMove(this, Delta, Hit);
      if (IsPendingKill())
        return;
      if (Hit.Time < 1.f) {
        SpiderstepUp(Delta.SafeNormal(), Delta * (1.f - Hit.Time), Hit);
        if (IsPendingKill())
          return;
      }
      // The move led into water, so swimming takes over with the time left.
      if (PhysicsMode == PHYS_Swimming) {
        startSwimming(OldLocation, Velocity, TimeTick, Remaining, Iterations);
        return;
      }
    }
    if (!bAdjust)
      continue;
    FCheckResult Floor(1.f);
    XLevel->SingleLineCheck(Floor, this, Location - GroundNormal * 37.f, Location, TRACE_Blocking,
                            FVector(CollisionRadius, CollisionRadius, CollisionHeight));
    // With no surface under the pawn, it is pushed 8 units that way and all six directions are
    // searched, which lets it go round an outer edge.
    if (Floor.Time >= 1.f) {
      PhysicsMove(this, GroundNormal * -8.f, Hit);
      if (IsPendingKill() || !findNewFloor(Location, DeltaTime, DeltaTime, Iterations))
        return;
    } else {
      GroundNormal = Floor.Normal;
      PhysicsMove(this, GroundNormal * -37.f, Hit);
      if (IsPendingKill())
        return;
      if (Floor.Actor != Base)
        SetBase(Floor.Actor, GroundNormal, 1);
    }
  }
  // The reported velocity is the distance really covered over the whole tick, so blocked moves
  // lower it.
  if (!(ActorFlags3 & bTeleported))
    Velocity = (Location - StartLocation) / DeltaTime;
}

// Trailers and root motion.

void AActor::physTrailer(FLOAT DeltaTime) {
  // A trailer attached to a base is left alone.
  if (!Owner || Base || !XLevel)
    return;
  const UBOOL bOwnerRotation = (ActorFlags & bTrailerUsesOwnerRotation) != 0;
  if (DrawType != 1) {
    XLevel->FarMoveActor(this, Owner->Location, 0, 1, 0);
    if (IsPendingKill() || !Owner)
      return;
    // Without the owner's rotation, the trailer points against the owner's motion, or straight up
    // (a pitch of 16384 is a quarter turn) when the owner stands still.
    FRotator NewRotation;
    if (bOwnerRotation)
      NewRotation = Owner->Rotation;
    else if (Owner->Velocity.IsNearlyZero())
      NewRotation = FRotator(16384, 0, 0);
    else
      NewRotation = (Owner->Velocity * -1.f).Rotation();
    TurnInPlace(this, NewRotation);
    return;
  }
  // Draw type 1 sits Mass units behind its owner.
  const FVector Dest = bOwnerRotation ? Owner->Location - Owner->Rotation.Vector() * Mass : Owner->Location;
  XLevel->FarMoveActor(this, Dest, 0, 1, 0);
}

// Moves the actor by the root bone's displacement, then steps up or slides if blocked. For a pawn
// it finally checks for ground and applies the ledge rule. Without a skeletal mesh instance the
// actor just stops.
void AActor::physRootMotion(FLOAT DeltaTime) {
  USkeletalMeshInstance* Instance =
      Mesh && XLevel ? Cast<USkeletalMeshInstance>(Mesh->MeshGetInstance(this)) : nullptr;
  if (!Instance || !Mesh->IsA(USkeletalMesh::StaticClass())) {
    Velocity = FVector(0.f, 0.f, 0.f);
    Acceleration = FVector(0.f, 0.f, 0.f);
    return;
  }
  const FVector OldLocation = Location;
  FVector RootDelta = Instance->IsRootMotion() ? Instance->GetRootLocationDelta() : FVector(0.f, 0.f, 0.f);
  RootDelta = FVector(RootDelta.X * m_vecRootMotionOffset.X, RootDelta.Y * m_vecRootMotionOffset.Y,
                      RootDelta.Z * m_vecRootMotionOffset.Z);
  FCheckResult Hit(1.f);
  PhysicsMove(this, RootDelta, Hit);
  if (IsPendingKill())
    return;
  if (!(ActorFlags3 & bTeleported) && DeltaTime > 0.f)
    Velocity = (Location - OldLocation) / DeltaTime;

  if (Hit.Time < 1.f) {
    const FVector GravDir = GravityDirection(this);
    const FVector DesiredDir = RootDelta.SafeNormal();
    const FLOAT Dot = GravDir | DesiredDir;
    // Only a nearly upright wall met by a roughly level move is stepped over; other hits slide.
    if (Abs(Hit.Normal.Z) < 0.2f && Dot > -0.2f && Dot < 0.5f)
      stepUp(GravDir, DesiredDir, RootDelta * (1.f - Hit.Time), Hit);
    else
      SlideAfterHit(this, RootDelta, Hit);
    if (IsPendingKill())
      return;
  }

  APawn* Pawn = GetAPawn();
  if (!Pawn)
    return;
  FCheckResult Floor(1.f);
  // Ground within 8 units ends the work here, so the ledge handling runs only when there is none.
  if (!XLevel->SingleLineCheck(Floor, nullptr, Location + FVector(0.f, 0.f, -8.f), Location, TRACE_Surfaces,
                               FVector(CollisionRadius, CollisionRadius, CollisionHeight)))
    return;
  // A ledge: the walking rule.
  if (Pawn->StepsBackAtLedge()) {
    if (IsPendingKill())
      return;
    Velocity = FVector(0.f, 0.f, 0.f);
    Acceleration = FVector(0.f, 0.f, 0.f);
    // The pawn returns to where the tick began, undoing the step or slide as well.
    XLevel->FarMoveActor(this, OldLocation, 0, 0, 0);
    if (Pawn->Controller)
      Pawn->Controller->MoveTimeLeft = -1.f;
    return;
  }
  if (!IsPendingKill())
    Pawn->FallFromLedge(PHYS_RootMotion, DeltaTime, 0);
}

// Movers.

void AMover::physMovingBrush(FLOAT DeltaTime) {
  const INT Key = LimitKey(CurrentKey);
  const FVector OldLocation = Location;
  // The antiportals keep DrawType 0 while the mover glides and get type 11 back only when it
  // arrives at key 0.
  if (ActorFlags3 & bInterpolating) {
    for (INT i = 0; i < AntiPortalList.Num(); i++)
      if (AntiPortalList(i) && AntiPortalList(i)->DrawType != 0)
        AntiPortalList(i)->SetDrawType(0);
  }
  FLOAT Remaining = DeltaTime;
  // One tick can finish a glide and go on with another that script starts on arrival, using the
  // time left over.
  while ((ActorFlags3 & bInterpolating) && Remaining > 0.f && XLevel) {
    const FLOAT NewAlpha = MoveAlpha + Remaining * MoveRate;
    FLOAT Alpha;
    if (NewAlpha > 1.f) {
      // Only the time past the key is kept. From MoveAlpha 0.8 at rate 4 with 0.1 s, NewAlpha is
      // 1.2 and 0.05 s remains.
      Remaining *= (NewAlpha - 1.f) / (NewAlpha - MoveAlpha);
      Alpha = 1.f;
    } else {
      Remaining = 0.f;
      Alpha = NewAlpha;
    }
    // Glide mode 1 eases in and out: an Alpha of 0.25 gives about 0.156, while 0, 0.5 and 1 stay
    // as they are.
    const FLOAT RenderAlpha = GlideMode == 1 ? 3.f * Alpha * Alpha - 2.f * Alpha * Alpha * Alpha : Alpha;
    // Targets are worked out from the start of the glide, not from the current place, so rounding
    // does not add up from tick to tick.
    const FRotator TargetRotation = PrevRotation + ((BaseRotation + KeyRotations[Key]) - PrevRotation) * RenderAlpha;
    const FVector TargetLocation = PrevLocation + ((BaseLocation + KeyOffsets[Key]) - PrevLocation) * RenderAlpha;
    FCheckResult Hit(1.f);
    if (!XLevel->MoveActor(this, TargetLocation - Location, TargetRotation, Hit))
      break;  // blocked: the glide resumes from here next tick
    if (IsPendingKill())
      return;
    MoveAlpha = Alpha;
    if (Alpha == 1.f) {
      // Cleared before the event, so that script can set it again to begin the next glide.
      ActorFlags3 &= ~bInterpolating;
      eventKeyFrameReached();
      if (IsPendingKill())
        return;
      if (Key == 0) {
        for (INT i = 0; i < AntiPortalList.Num(); i++)
          if (AntiPortalList(i) && AntiPortalList(i)->DrawType != 11)
            AntiPortalList(i)->SetDrawType(11);
      }
    }
  }
  if (DeltaTime > 0.f)
    Velocity = (Location - OldLocation) / DeltaTime;
}
