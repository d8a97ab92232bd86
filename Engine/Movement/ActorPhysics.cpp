// The physics framework: the mode change, the per-mode dispatch of actors,
// pawns and movers, rotation physics, the sliding move, the base search, and
// the chain that turns wall hits and landings into script events.
#include "Core/Foundation/MathUtils.h"
#include "Core/Foundation/MemStack.h"
#include "Core/Foundation/Random.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineActors.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Inventory.h"
#include "Engine/Actors/Mover.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Movement/PhysicsCommon.h"
#include "Engine/Physics/KineticGlue.h"
#include "Engine/World/StaticMeshActor.h"

// The mode change.

void AActor::setPhysics(BYTE NewPhysics, AActor* NewFloor, FVector NewFloorNormal) {
  // Setting the current mode again does nothing at all: even a different NewFloor is ignored and
  // the volume is not told.
  if (PhysicsMode == NewPhysics)
    return;
  const BYTE OldPhysics = PhysicsMode;
  // The mode is changed before the kinetic calls below, so they find the new mode on the actor.
  PhysicsMode = NewPhysics;

  // The old kinetic state is ended before a new one starts, which matters when going from
  // PHYS_Kinetic to PHYS_KineticRagDoll or back.
  if (OldPhysics == PHYS_Kinetic) {
    if (IsKConstraint(this))
      KTermConstraintKinetic((AKConstraint*)this);
    else
      KTermActorDynamics(this);
  } else if (OldPhysics == PHYS_KineticRagDoll) {
    KTermActorKinetic(this);
  }
  if (NewPhysics == PHYS_Kinetic || NewPhysics == PHYS_KineticRagDoll)
    KInitActorKinetic(this);

  // These modes rest on something: they take the caller's floor, or search for one when none is
  // given. The other modes let go of their base.
  if (NewPhysics == PHYS_None || NewPhysics == PHYS_Walking || NewPhysics == PHYS_Rotating ||
      NewPhysics == PHYS_Spider || NewPhysics == PHYS_RootMotion) {
    if (!NewFloor)
      FindBase();
    else if (Base != NewFloor)
      SetBase(NewFloor, NewFloorNormal, 1);
  } else if (Base) {
    SetBase(nullptr, FVector(0.f, 0.f, 1.f), 1);
  }
  if (NewPhysics == PHYS_None || NewPhysics == PHYS_Rotating) {
    Velocity = FVector(0.f, 0.f, 0.f);
    Acceleration = FVector(0.f, 0.f, 0.f);
  }
  // The volume is told last, when mode, base and velocity are settled.
  if (CurrentPhysicsVolume)
    CurrentPhysicsVolume->eventPhysicsChangedFor(this);
}

// Per-mode dispatch.

namespace {

// Serves one element of the actor's PostTouch list.
void ServePendingTouch(AActor* Actor) {
  // The list is linked through the actors' own PendingTouch fields. With A linked to B and B to C,
  // B gets the event, A is then linked to C and B's link is cleared, so the next call serves C.
  // The link is read after the event, so that a change made by the handler counts.
  AActor* Touched = Actor->PendingTouch;
  if (!Touched)
    return;
  Touched->eventPostTouch(Actor);
  AActor* Next = Touched->PendingTouch;
  Actor->PendingTouch = Next;
  Touched->PendingTouch = nullptr;
}

// The modes every actor class moves the same way; 1 when Mode was one.
UBOOL DispatchSharedMode(AActor* Actor, FLOAT DeltaSeconds) {
  // Pawns do not come through here; they use startNewPhysics, which can carry an iteration count.
  switch (Actor->PhysicsMode) {
    case PHYS_Falling:
      Actor->physFalling(DeltaSeconds, 0);
      return 1;
    case PHYS_Projectile:
      Actor->physProjectile(DeltaSeconds, 0);
      return 1;
    case PHYS_Trailer:
      Actor->physTrailer(DeltaSeconds);
      return 1;
    case PHYS_Kinetic:
      Actor->physKinetic(DeltaSeconds);
      return 1;
    case PHYS_KineticRagDoll:
      Actor->physKineticRagDoll(DeltaSeconds);
      return 1;
    default:
      return 0;
  }
}

}  // namespace

void AActor::performPhysics(FLOAT DeltaSeconds) {
  // Unseen rotating actors are frozen.
  if (PhysicsMode == PHYS_Rotating && !(ActorFlags3 & bInterpolating) && LevelTime() - LastRenderedTime > 1.f)
    return;
  // Root motion is tried here because movers share the dispatch above but do not have that mode.
  if (!DispatchSharedMode(this, DeltaSeconds) && PhysicsMode == PHYS_RootMotion)
    physRootMotion(DeltaSeconds);
  // The move can run script that destroys the actor, so nothing more is done with it then.
  if (IsPendingKill())
    return;
  if (!RotationRate.IsZero() && !(ActorFlags3 & bInterpolating))
    physicsRotation(DeltaSeconds);
  ServePendingTouch(this);
}

void AMover::performPhysics(FLOAT DeltaSeconds) {
  if (!DispatchSharedMode(this, DeltaSeconds) && PhysicsMode == PHYS_MovingBrush)
    physMovingBrush(DeltaSeconds);
  if (IsPendingKill())
    return;
  // An unseen rotating mover stops turning after two seconds if its flag allows, but it still
  // moves and serves its pending touch. A frozen plain actor returns before both.
  if (!RotationRate.IsZero() && !(ActorFlags3 & bInterpolating) &&
      !(PhysicsMode == PHYS_Rotating && (MoverFlags & bSkipRotationWhenUnseen) &&
        LevelTime() - LastRenderedTime >= 2.f))
    physicsRotation(DeltaSeconds);
  ServePendingTouch(this);
}

UBOOL AActor::CheckKillZ(UBOOL bSoftLowered) {
  AZoneInfo* Zone = Region.Zone;
  if (!Zone)
    return 0;
  // The lowering needs both the caller's consent and the zone's flag: a kill height of -10000 then
  // becomes -12500.
  FLOAT KillZ = Zone->KillZ;
  if (bSoftLowered && (Zone->ZoneFlags & AZoneInfo::bSoftKillZ))
    KillZ -= 2500.f;
  if (Location.Z >= KillZ)
    return 0;
  // The event need not destroy the actor, so a caller has to ask IsPendingKill as well.
  eventFellOutOfWorld(Zone->KillZDamageType);
  return 1;
}

void APawn::performPhysics(FLOAT DeltaSeconds) {
  // Kill height; a pawn without controller is spared damage type 2.
  if (AZoneInfo* Zone = Region.Zone) {
    // A walking pawn is held to the unlowered height; in other modes a soft zone gives it 2500
    // units more.
    FLOAT KillZ = Zone->KillZ;
    if ((Zone->ZoneFlags & AZoneInfo::bSoftKillZ) && PhysicsMode != PHYS_Walking)
      KillZ -= 2500.f;
    if (Location.Z < KillZ && (Controller || Zone->KillZDamageType != 2)) {
      eventFellOutOfWorld(Zone->KillZDamageType);
      if (IsPendingKill())
        return;
    }
  }
  // Zone 0 counts as outside the world for a pawn that collides with it. The tick ends here, even
  // if the event leaves the pawn alive.
  if ((ActorFlags2 & bCollidesWithWorld) && Region.ZoneNumber == 0 && !(ActorFlags3 & bIgnoreOutsideWorld)) {
    eventFellOutOfWorld(0);
    return;
  }

  // Kept for physicsRotation, which works out the acceleration of this tick from it to bank the
  // pawn.
  const FVector OldVelocity = Velocity;
  OldZ = Location.Z;
  ApplyPostureRequests(DeltaSeconds);
  if (IsPendingKill())
    return;
  startNewPhysics(DeltaSeconds, 0);
  if (IsPendingKill())
    return;

  // The mode is read after the move, which may have changed it by a landing or a fall.
  if (PhysicsMode == PHYS_Walking || PhysicsMode == PHYS_Falling)
    PawnFlags |= bIsWalkingOrFalling;
  else
    PawnFlags &= ~bIsWalkingOrFalling;
  EndPosturesAfterMove();
  if (IsPendingKill())
    return;

  if (Controller) {
    Controller->MoveTimeLeft -= DeltaSeconds;
    // Rotation is skipped when nothing asks for it: no floor alignment, the desired rotation
    // reached, no roll rate and no player controller.
    if (!(ActorFlags3 & bInterpolating) && PhysicsMode != PHYS_Kinetic && PhysicsMode != PHYS_KineticRagDoll &&
        ((PawnFlags & bAlignToFloor) || Rotation != DesiredRotation || RotationRate.Roll > 0 ||
         Controller->IsAPlayerController()))
      physicsRotation(DeltaSeconds, OldVelocity);
  }
  OldAcceleration = Acceleration;
  // A running average that takes a fifth of each new tick: from 0.020 and a tick of 0.030 it
  // becomes 0.016 + 0.006 = 0.022.
  AveragePhysicsTime = 0.8f * AveragePhysicsTime + 0.2f * DeltaSeconds;
  if (!IsPendingKill())
    ServePendingTouch(this);
}

void APawn::startNewPhysics(FLOAT DeltaTime, INT Iterations) {
  // Ends the chain of moves that pass their remaining time on, as a landing does. Under 0.3 ms the
  // rest is dropped, and with a limit of 8 the counts 0 to 7 still run.
  if (DeltaTime < 0.0003f || Iterations > MaxPhysicsIterations - 1)
    return;
  switch (PhysicsMode) {
    case PHYS_Walking:
      physWalking(DeltaTime, Iterations);
      break;
    case PHYS_Falling:
      physFalling(DeltaTime, Iterations);
      break;
    case PHYS_Swimming:
      physSwimming(DeltaTime, Iterations);
      break;
    case PHYS_Flying:
      physFlying(DeltaTime, Iterations);
      break;
    case PHYS_Spider:
      physSpider(DeltaTime, Iterations);
      break;
    case PHYS_Ladder:
      physLadder(DeltaTime, Iterations);
      break;
    case PHYS_RootMotion:
      physRootMotion(DeltaTime);
      break;
    case PHYS_Kinetic:
      physKinetic(DeltaTime);
      break;
    case PHYS_KineticRagDoll:
      physKineticRagDoll(DeltaTime);
      break;
    default:
      break;
  }
}

// The sliding move and the base search.

UBOOL AActor::moveSmooth(FVector Delta) {
  if (!XLevel)
    return 0;
  FCheckResult Hit(1.f);
  const UBOOL bResult = PhysicsMove(this, Delta, Hit);
  // A move that met nothing is complete. The result returned is that of this first move, whatever
  // the slide below does.
  if (Hit.Time >= 1.f || IsPendingKill())
    return bResult;

  const FVector GravDir = GravityDirection(this);
  const FVector DesiredDir = Delta.SafeNormal();
  const FLOAT Dot = GravDir | DesiredDir;
  // The surface is nearly upright and the move runs mostly across gravity, so the obstacle may be
  // a step: stepUp gets the part of the move not yet made.
  if (Abs(Hit.Normal.Z) < 0.2f && Dot > -0.2f && Dot < 0.5f) {
    stepUp(GravDir, DesiredDir, Delta * (1.f - Hit.Time), Hit);
    return bResult;
  }
  // Just the unused part slides along the surface: a hit at time 0.25 leaves three quarters of it.
  FVector Adjusted = AlongPlane(Delta, Hit.Normal) * (1.f - Hit.Time);
  if ((Delta | Adjusted) < 0.f)
    return bResult;
  // The next move overwrites Hit, and TwoWallAdjust needs the normals of both walls.
  FVector OldHitNormal = Hit.Normal;
  FVector Desired = DesiredDir;
  PhysicsMove(this, Adjusted, Hit);
  if (Hit.Time < 1.f && !IsPendingKill()) {
    // Reported through the virtual method, so a pawn can let its controller answer first.
    SmoothHitWall(Hit.Location, Hit.Normal, Hit.Actor);
    if (IsPendingKill())
      return bResult;
    TwoWallAdjust(Desired, Adjusted, Hit.Normal, OldHitNormal, Hit.Time);
    PhysicsMove(this, Adjusted, Hit);
  }
  return bResult;
}

void AActor::TwoWallAdjust(FVector& DesiredDir, FVector& Delta, FVector& HitNormal, FVector& OldHitNormal,
                           FLOAT HitTime) {
  // The sign of the dot product tells the corner's shape. For normals (-1,0,0) and (0,-1,0) it is
  // 0 and the crease is vertical, so a level move has no part along it and stops.
  if ((OldHitNormal | HitNormal) <= 0.f) {
    // A corner of 90 degrees or sharper: along the crease.
    const FVector NewDir = (HitNormal ^ OldHitNormal).SafeNormal();
    Delta = NewDir * ((Delta | NewDir) * (1.f - HitTime));
    if ((DesiredDir | Delta) < 0.f)
      Delta = Delta * -1.f;
  } else {
    Delta = AlongPlane(Delta, HitNormal) * (1.f - HitTime);
    // In a wide corner, a slide that would lead back against the wanted direction is dropped,
    // which keeps the actor from bouncing between the walls.
    if ((Delta | DesiredDir) <= 0.f)
      Delta = FVector(0.f, 0.f, 0.f);
  }
}

void AActor::FindBase() {
  if (!XLevel)
    return;
  FCheckResult Hit(1.f);
  // Sweeps the actor's full cylinder 8 units down. SetBase is called just when the answer differs
  // from the present base.
  XLevel->SingleLineCheck(Hit, this, Location + FVector(0.f, 0.f, -8.f), Location, TRACE_Blocking,
                          FVector(CollisionRadius, CollisionRadius, CollisionHeight));
  if (Hit.Actor != Base)
    SetBase(Hit.Actor, Hit.Normal, 1);
}

// Rotation physics.

// The rate comes from script's RotationRate (saturated to an int by the
// caller): sums with it are taken in 64 bits, whose low 16 bits are the
// angle the console's wrapping arithmetic gives.
INT AActor::fixedTurn(INT Current, INT Desired, INT DeltaRate) {
  // Angles are 16 bits wide, with 65536 for a full turn. Even without a turn the answer is brought
  // into 0 to 65535.
  if (DeltaRate == 0)
    return Current & 0xFFFF;
  Current &= 0xFFFF;
  Desired &= 0xFFFF;
  auto Turned = [&]() { return (INT)(((SQWORD)Current + DeltaRate) & 0xFFFF); };
  const UBOOL bToDesired = (ActorFlags3 & bTurnToFocus) != 0;
  // A fixed direction follows the sign of the rate, even the long way round. Without a target it
  // turns on without end.
  if (ActorFlags3 & bFixedRotationDir) {
    if (!bToDesired)
      return Turned();
    // The target is lifted by a full turn when it lies beyond the wrap. From 65000 to 500 at 2000,
    // D is 66036 and the gap 1036, so the turn stops at 500 instead of passing it.
    if (DeltaRate > 0) {
      const INT D = Desired + (Current > Desired ? 65536 : 0);
      if (DeltaRate > D - Current)
        return Desired;
    } else {
      // The mirror case lifts the start instead: from 500 to 65000 at -2000, C is 66036 and the
      // gap -1036, so the answer is 65000.
      const INT C = Current + (Current < Desired ? 65536 : 0);
      if (DeltaRate < Desired - C)
        return Desired;
    }
    return Turned();
  }
  if (!bToDesired)
    return Current;
  // No step goes farther than a turn.
  const INT Rate = (INT)Min<SQWORD>(Abs((SQWORD)DeltaRate), 65536);
  INT Result = Current;
  // Takes the shorter way, whatever the sign of the rate. From 60000 to 1000 at 3000 the
  // difference is over half a turn, so it goes up to 63000; at 8000 the step is cut to 6536 and
  // the final mask makes 66536 into 1000.
  if (Current > Desired) {
    if (Current - Desired >= 32768)
      Result += Min(Rate, Desired + 65536 - Current);
    else
      Result -= Min(Rate, Current - Desired);
  } else {
    if (Desired - Current >= 32768)
      Result -= Min(Rate, Current + 65536 - Desired);
    else
      Result += Min(Rate, Desired - Current);
  }
  return Result & 0xFFFF;
}

void AActor::physicsRotation(FLOAT DeltaTime) {
  const UBOOL bToDesired = (ActorFlags3 & bTurnToFocus) != 0;
  if (!bToDesired && !(ActorFlags3 & bFixedRotationDir))
    return;
  if (bToDesired && Rotation == DesiredRotation)
    return;
  // Truncation can swallow a slow turn: a rate of 50 over 0.016 seconds gives 0.8, which becomes
  // 0, and that axis does not move.
  const FRotator DeltaRot(appFastTruncate(RotationRate.Pitch * DeltaTime),
                          appFastTruncate(RotationRate.Yaw * DeltaTime), appFastTruncate(RotationRate.Roll * DeltaTime));
  FRotator NewRotation = Rotation;
  if (DeltaRot.Yaw != 0 && (!bToDesired || DesiredRotation.Yaw != Rotation.Yaw))
    NewRotation.Yaw = fixedTurn(Rotation.Yaw, DesiredRotation.Yaw, DeltaRot.Yaw);
  if (DeltaRot.Pitch != 0 && (!bToDesired || DesiredRotation.Pitch != Rotation.Pitch))
    NewRotation.Pitch = fixedTurn(Rotation.Pitch, DesiredRotation.Pitch, DeltaRot.Pitch);
  if (DeltaRot.Roll != 0 && (!bToDesired || DesiredRotation.Roll != Rotation.Roll))
    NewRotation.Roll = fixedTurn(Rotation.Roll, DesiredRotation.Roll, DeltaRot.Roll);
  if (NewRotation != Rotation && XLevel)
    TurnInPlace(this, NewRotation);
  // Rotation itself is compared, so a turn that was not carried out does not report its end. The
  // early return above keeps the event from repeating while the actor stays at the target.
  if (bToDesired && Rotation == DesiredRotation)
    eventEndedRotation();
}

FRotator AActor::FindSlopeRotation(FVector FloorNormal, FRotator NewRotation) {
  // Floors within about 18 degrees of level, and a zero normal, leave the actor upright with just
  // its yaw.
  if (FloorNormal.Z < 0.95f && !FloorNormal.IsNearlyZero()) {
    FRotator Flat = NewRotation;
    // The level heading is laid onto the floor: its slope gives the pitch, and the slope of the
    // axis across it gives the roll. The yaw is kept.
    Flat.Pitch = 0;
    const FVector Facing = Flat.Vector();
    const FVector OnFloor = AlongPlane(Facing, FloorNormal);
    FRotator Result = NewRotation;
    Result.Pitch = OnFloor.Rotation().Pitch;
    Result.Roll = (OnFloor ^ FloorNormal).Rotation().Pitch;
    return Result;
  }
  return FRotator(0, NewRotation.Yaw, 0);
}

FRotator APawn::FindSlopeRotation(FVector FloorNormal, FRotator NewRotation) {
  if (PhysicsMode == PHYS_Spider && Controller) {
    // On spider physics the floor normal becomes the up axis and the controller's facing the
    // heading; both arguments are ignored.
    const FVector Axis = Controller->Rotation.Vector();
    return FCoords(FVector(0.f, 0.f, 0.f), Axis ^ GroundNormal, Axis, GroundNormal).OrthoRotation();
  }
  return AActor::FindSlopeRotation(FloorNormal, NewRotation);
}

void APawn::physicsRotation(FLOAT DeltaTime, FVector OldVelocity) {
  if (!Controller)
    return;
  FRotator NewRotation = Rotation;
  const UBOOL bGround = PhysicsMode == PHYS_Walking || PhysicsMode == PHYS_RootMotion;
  // The controller decides whether the pawn turns towards DesiredRotation.
  ActorFlags3 = (ActorFlags3 & ~(bTurnToFocus | bFixedRotationDir)) | (Controller->ActorFlags3 & bTurnToFocus);
  const UBOOL bToDesired = (ActorFlags3 & bTurnToFocus) != 0;

  // Despite its name, this step also limits the pitch turns below, and the roll when all axes
  // rotate.
  INT YawDelta = 0;
  if (Controller->IsAPlayerController()) {
    if (bToDesired) {
      YawDelta = appRound(DeltaTime * 2.f * ((APlayerController*)Controller)->ViewTurnRate);
      DesiredRotation.Pitch = Controller->DesiredRotation.Pitch;
      DesiredRotation.Yaw = Controller->DesiredRotation.Yaw;
    }
  } else if (bToDesired && Controller->FocusTarget && Controller->FocusTarget == Controller->FocusActor) {
    APawn* Target = Controller->FocusTarget->GetAPawn();
    INT Rate = Controller->FocusTurnRate;
    // A pawn already facing a target that moves fast enough takes the larger of the two yaw rates,
    // to keep up with it.
    if ((Controller->ControllerFlags & AController::bFacingFocusTarget) && Target && Target->MovementPace > 1)
      Rate = Max(RotationRate.Yaw, Controller->RotationRate.Yaw);
    YawDelta = appRound(Rate * DeltaTime);
    const INT Gap = Abs((Rotation.Yaw & 0xFFFF) - DesiredRotation.Yaw);
    // The second limit is the same kind of closeness seen across the wrap: a gap of 63287 is 2249
    // short of a full turn. The flag set here allows the faster rate from the next tick on.
    if (Gap < 2048 || Gap > 63287)
      Controller->ControllerFlags |= AController::bFacingFocusTarget;
  } else {
    INT Gap = Abs((Rotation.Yaw & 0xFFFF) - DesiredRotation.Yaw);
    if (Gap > 32768)
      Gap -= 32768;
    // The turn speeds up with the gap, between the yaw rate and twice that. At a rate of 20000, a
    // gap of 5000 gives 20000, 15000 gives 30000 and 25000 gives 40000.
    Gap *= 2;
    // Twice a rate from script may pass the integers.
    const SQWORD Rate = Clamp<SQWORD>(Gap, RotationRate.Yaw, 2 * (SQWORD)RotationRate.Yaw);
    YawDelta = appRound((FLOAT)Rate * DeltaTime);
  }

  // On a ladder the facing is set outright, without a gradual turn.
  if (PhysicsMode == PHYS_Ladder && ClimbedLadder) {
    NewRotation = ClimbedLadder->FacingRotation;
  } else if (bToDesired) {
    NewRotation.Yaw = fixedTurn(NewRotation.Yaw, DesiredRotation.Yaw, YawDelta);
    // Pawns on the ground or falling stay level. The field itself is overwritten, so the desired
    // pitch is lost, not just ignored for this tick.
    if (!(PawnTickFlags & bRotateAllAxes) && (bGround || PhysicsMode == PHYS_Falling))
      DesiredRotation.Pitch = 0;
    // A floor-aligned pawn on the ground gets its pitch from FindSlopeRotation further down.
    if (!((PawnFlags & bAlignToFloor) && bGround))
      NewRotation.Pitch = fixedTurn(NewRotation.Pitch, DesiredRotation.Pitch, YawDelta);
    // The controller copies the pawn's yaw but turns its own pitch, since the pawn's may have been
    // levelled above.
    if (Controller->ActorFlags3 & bTurnToFocus) {
      Controller->Rotation.Yaw = NewRotation.Yaw;
      Controller->Rotation.Pitch =
          Controller->fixedTurn(Controller->Rotation.Pitch, Controller->DesiredRotation.Pitch, YawDelta);
    }
  }

  if (PawnTickFlags & bRotateAllAxes) {
    NewRotation.Roll = fixedTurn(NewRotation.Roll, DesiredRotation.Roll, YawDelta);
  } else if (PawnFlags & bAlignToFloor) {
    // Without a floor to align with, pitch and roll return to zero at the yaw rate.
    if (!bGround) {
      const INT Level = appFastTruncate(RotationRate.Yaw * DeltaTime);
      NewRotation.Pitch = fixedTurn(NewRotation.Pitch, 0, Level);
      NewRotation.Roll = fixedTurn(NewRotation.Roll, 0, Level);
    } else {
      NewRotation = FindSlopeRotation(GroundNormal, NewRotation);
    }
  } else if (RotationRate.Roll > 0) {
    // Banking into turns.
    INT Roll = NewRotation.Roll & 0xFFFF;
    // Rolls below 32768 lean one way, those above lean the other, and each is held within the roll
    // rate of zero. At a rate of 4000, 6000 becomes 4000 and 60000 becomes 61536.
    if (Roll < 32768)
      Roll = Min(Roll, RotationRate.Roll);
    else
      Roll = Max(Roll, 65536 - RotationRate.Roll);
    NewRotation.Roll = Roll;
    // Takes away the share S of the lean towards the nearer end of the circle: with S at 0.25,
    // 1000 becomes 750 and 64536 becomes 64786.
    auto LevelOut = [&](FLOAT S) {
      if (NewRotation.Roll < 32768)
        NewRotation.Roll = appFastTruncate(NewRotation.Roll * (1.f - S));
      else
        NewRotation.Roll = appFastTruncate((65536 - NewRotation.Roll) * S + NewRotation.Roll);
    };
    // The cap keeps a long tick from overshooting: from 0.125 seconds on, the roll is levelled in
    // one step.
    const FLOAT SlowS = Min(1.f, 8.f * DeltaTime);
    // A walking pawn slower than 200 units per second levels out, however hard it accelerates.
    if (PhysicsMode == PHYS_Walking && Velocity.SizeSquared() < 40000.f) {
      LevelOut(SlowS);
    } else {
      const FVector Accel = DeltaTime > 0.f ? (Velocity - OldVelocity) / DeltaTime : FVector(0.f, 0.f, 0.f);
      if (Accel.SizeSquared() > 10000.f) {
        FRotator Flat = NewRotation;
        Flat.Roll = 0;
        // The roll is left out of these axes, so the present lean does not alter what counts as
        // sideways.
        const FCoords Axes = GMath.UnitCoords / Flat;
        const FLOAT Side = Accel | Axes.YAxis;
        const FLOAT MaxBank = PhysicsMode == PHYS_Walking ? 4096.f : 28000.f;
        // The lean grows with sideways acceleration, up to the roll rate. Walking with an
        // AccelRate of 2048, a Side of 512 gives 1024 and -512 gives 64512, the same lean to the
        // other side.
        const INT Target = Side > 0.f
                               ? Min(RotationRate.Roll, appFastTruncate(Side * MaxBank / AccelRate))
                               : Max(65536 - RotationRate.Roll, appFastTruncate(65536.f + Side * MaxBank / AccelRate));
        // Puts the present roll on the target's side of the wrap, so that the blend goes the short
        // way. For a target of 64512, a roll of 100 becomes 65636; blended from 100 it would swing
        // through half a turn.
        Rotation.Roll &= 0xFFFF;
        if (Target > 32768 && Rotation.Roll < 32768)
          Rotation.Roll += 65536;
        else if (Target <= 32768 && Rotation.Roll > 32768)
          Rotation.Roll -= 65536;
        const FLOAT S = Min(1.f, 5.f * DeltaTime);
        NewRotation.Roll = appFastTruncate(Target * S + Rotation.Roll * (1.f - S));
      } else {
        LevelOut(SlowS);
      }
    }
  } else {
    NewRotation.Roll = 0;
  }

  // With bNoRotationMove the turn is dropped, but the changes already made to DesiredRotation and
  // to the controller stay.
  if (NewRotation != Rotation && !(PawnFlags2 & bNoRotationMove) && XLevel)
    TurnInPlace(this, NewRotation);
}

// Wall hits.

void AActor::SmoothHitWall(FVector HitLocation, FVector HitNormal, AActor* HitActor) {
  eventHitWall(HitLocation, HitNormal, HitActor);
}

void AActor::processHitWall(FVector HitLocation, FVector HitNormal, AActor* HitActor) {
  // Running into a pawn is not a wall hit.
  if (HitActor && HitActor->IsAPawn())
    return;
  eventHitWall(HitLocation, HitNormal, HitActor);
}

void APawn::SmoothHitWall(FVector HitLocation, FVector HitNormal, AActor* HitActor) {
  if (Controller) {
    // The flattened normal goes to the controller and also to eventHitWall if the controller does
    // not take the hit.
    if (PhysicsMode == PHYS_Walking)
      HitNormal.Z = 0.f;
    if (Controller->eventNotifyHitWall(HitNormal, HitActor))
      return;
  }
  eventHitWall(HitLocation, HitNormal, HitActor);
}

void APawn::processHitWall(FVector HitLocation, FVector HitNormal, AActor* HitActor) {
  if (!HitActor || HitActor->IsAPawn())
    return;
  if (!(PawnFlags2 & bNoWallNotify) && Controller) {
    // A controlled pawn that is not trying to move ignores the wall, without any event.
    if (Acceleration.IsZero())
      return;
    FVector Dir = (Controller->Destination - Location).SafeNormal();
    if (PhysicsMode == PHYS_Walking) {
      HitNormal.Z = 0.f;
      HitNormal = HitNormal.SafeNormal();
      Dir.Z = 0.f;
      Dir = Dir.SafeNormal();
    }
    // Heading straight into the wall gives -1, sliding along it 0. With a MinHitWall of -0.5, a
    // glancing -0.3 is ignored and -0.9 is reported.
    if ((Dir | HitNormal) > Controller->MinHitWall)
      return;
    if (Controller->eventNotifyHitWall(HitNormal, HitActor))
      return;
    // The notification can destroy the pawn or take its controller away, and both are used below.
    // The same goes for the move that follows.
    if (IsPendingKill() || !Controller)
      return;
    if (PhysicsMode != PHYS_Falling) {
      // The crouch-walk test of a crouch-holding AI pawn always fails, so
      // the press and the adjustment happen alike for every pawn.
      FCheckResult Press(1.f);
      XLevel->MoveActor(this, FVector(0.f, 0.f, -35.f), Rotation, Press);
      if (IsPendingKill() || !Controller)
        return;
      Controller->AdjustFromWall(HitNormal, HitActor);
      if (IsPendingKill())
        return;
    }
  }
  eventHitWall(HitLocation, HitNormal, HitActor);
}

// Landing.

namespace {

// Steps 1 and 2 of every landing: the kill height and a launching volume;
// 1 when the landing goes no further.
UBOOL LandingStopsEarly(AActor* Actor) {
  // The result is not used: what counts is whether the event destroyed the actor. The height is
  // the unlowered one even in a soft zone.
  Actor->CheckKillZ(0);
  if (Actor->IsPendingKill())
    return 1;
  APhysicsVolume* Volume = Actor->CurrentPhysicsVolume;
  // The volume throws the actor off again: its velocity is replaced, not added to, and as no
  // landing event runs the actor stays in its mode.
  if (Volume && (Volume->PhysicsVolumeFlags & APhysicsVolume::bLaunchOnLanding) && !Volume->ZoneVelocity.IsZero()) {
    Actor->Velocity = Volume->ZoneVelocity + FVector(0.f, 0.f, 80.f);
    return 1;
  }
  return 0;
}

void ActorLanding(AActor* Actor, const FVector& HitLocation, const FVector& HitNormal, AActor* HitActor) {
  Actor->eventLanded(HitLocation, HitNormal);
  if (Actor->IsPendingKill())
    return;
  // Script may have picked another mode in the landing event; just an actor still falling is put
  // to rest on what it hit.
  if (Actor->PhysicsMode == PHYS_Falling) {
    Actor->setPhysics(PHYS_None, HitActor, HitNormal);
    Actor->Velocity = FVector(0.f, 0.f, 0.f);
  }
  if ((Actor->ActorFlags & AActor::bOrientOnLanding) && Actor->PhysicsMode == PHYS_None && Actor->XLevel)
    TurnInPlace(Actor, Actor->FindSlopeRotation(HitNormal, Actor->Rotation));
}

}  // namespace

void AActor::processLanded(FVector HitLocation, FVector HitNormal, AActor* HitActor, FLOAT RemainingTime,
                           INT Iterations) {
  if (LandingStopsEarly(this))
    return;
  ActorLanding(this, HitLocation, HitNormal, HitActor);
}

void ADecoration::processLanded(FVector HitLocation, FVector HitNormal, AActor* HitActor, FLOAT RemainingTime,
                                INT Iterations) {
  if (LandingStopsEarly(this))
    return;
  // Up to five landings in a row may tip the decoration off an edge; after that it settles
  // wherever it is.
  if (NumLandings < 5 && XLevel) {
    const FLOAT R = CollisionRadius, H = CollisionHeight;
    FCheckResult Hit(1.f);
    // A thin trace below the middle: with a radius of 20 and a height of 30 it runs from 24 to 58
    // units under the centre. If it finds something, the decoration is supported and lands
    // normally.
    const UBOOL bClearBelow = XLevel->SingleLineCheck(
        Hit, this, Location - FVector(0.f, 0.f, H + R + 8.f), Location - FVector(0.f, 0.f, 0.8f * H),
        (TRACE_Blocking & ~TB_BlockingOnly) | TB_ShotTargetsOnly | TB_AnyHit);
    if (bClearBelow) {
      // Which of the four corners has nothing below it.
      auto Clear = [&](FLOAT SX, FLOAT SY) -> INT {
        // Each probe has half the radius and sits half a radius out, so the four together cover
        // the footprint.
        const FVector Start = Location + FVector(SX * 0.5f * R, SY * 0.5f * R, 0.f);
        FCheckResult Probe(1.f);
        return XLevel->SingleLineCheck(Probe, this, Start - FVector(0.f, 0.f, 8.f), Start,
                                       TRACE_Blocking | TB_AnyHit, FVector(0.5f * R, 0.5f * R, H))
                   ? 1
                   : 0;
      };
      const INT PP = Clear(1.f, 1.f), MM = Clear(-1.f, -1.f), MP = Clear(-1.f, 1.f), PM = Clear(1.f, -1.f);
      // At least two corners must be free, one from each diagonal, which means a whole side hangs
      // over. Two opposite corners alone do not count.
      if (PP + MM + MP + PM > 1 && (PP || MM) && (MP || PM)) {
        NumLandings++;
        // The push goes towards the free side. With PP and PM free, X is 2 and Y is 0; at a radius
        // of 20 and a fall speed of 100 the clamp gives 50, so the velocity is (200, 0, 50).
        const FLOAT X = (FLOAT)(PP + PM - MP - MM), Y = (FLOAT)(PP + MP - MM - PM);
        Velocity = FVector(X, Y, 0.5f) * (2.f * Clamp(-Velocity.Z, 30.f, 30.f + R));
        return;
      }
    }
  }
  // The landing is final, so a later fall has all its tips again.
  NumLandings = 0;
  ActorLanding(this, HitLocation, HitNormal, HitActor);
}

void APawn::processLanded(FVector HitLocation, FVector HitNormal, AActor* HitActor, FLOAT RemainingTime,
                          INT Iterations) {
  const FLOAT R = CollisionRadius, H = CollisionHeight;
  if (XLevel) {
    FCheckResult Below(1.f);
    // Sweeps a cylinder of nine tenths the size, so that contact at the rim alone does not count
    // as ground. At a height of 50 it reaches 13 units below the pawn's feet.
    XLevel->SingleLineCheck(Below, this, Location - FVector(0.f, 0.f, 0.2f * H + 8.f), Location,
                            TB_Pawns | TB_Movers | TB_WorldBsp | TB_OtherActors | TB_WorldActors | TB_AnyHit,
                            FVector(0.9f * R, 0.9f * R, 0.9f * H));
    if (Below.Time == 1.f) {
      // Only an edge was touched: off to a free spot, still falling.
      FVector Spot = Location;
      // The spot is sought for a slightly larger cylinder, to keep the pawn clear of the edge. If
      // there is none, or it is where the pawn already stands, the landing goes on as usual.
      if (XLevel->FindSpot(FVector(1.1f * R, 1.1f * R, 1.1f * H), Spot) && Spot != Location) {
        XLevel->FarMoveActor(this, Spot, 0, 0, 0);
        // A random push of up to 30 units per second each way, so that repeated landings on one
        // edge do not run alike.
        Velocity.X += 60.f * appFrand() - 30.f;
        Velocity.Y += 60.f * appFrand() - 30.f;
        return;
      }
    }
  }
  // Set before the events, so their handlers find the new floor.
  GroundNormal = HitNormal;
  // A nonzero answer from the controller replaces the pawn's own landing event.
  if (!Controller || !Controller->eventNotifyLanded(HitNormal))
    eventLanded(HitLocation, HitNormal);
  if (IsPendingKill())
    return;
  // Skipped if a handler has already changed the mode. A pawn without hit points does not start to
  // walk.
  if (PhysicsMode == PHYS_Falling)
    setPhysics(HitPoints > 0 ? PHYS_Walking : PHYS_None, HitActor, HitNormal);
  if (IsPendingKill())
    return;
  if (PhysicsMode == PHYS_Walking)
    Acceleration = Acceleration.SafeNormal();
  // The rest of the tick is spent in the new mode. Passing Iterations on keeps the total within
  // the limit of startNewPhysics.
  startNewPhysics(RemainingTime, Iterations);
  if (!Controller && PhysicsMode == PHYS_None && !IsPendingKill() && XLevel)
    TurnInPlace(this, FindSlopeRotation(HitNormal, Rotation));
}

// Zero-collision pass of projectiles.

UBOOL AProjectile::ShrinkCollision(AActor* HitActor) {
  // A projectile already at zero size answers 0, so the switch cannot repeat on the next hit.
  if (!(ProjectileFlags & bSwitchToZeroCollision) || (CollisionRadius == 0.f && CollisionHeight == 0.f))
    return 0;
  // What stops line traces is never passed (the zero-size move is a line
  // trace, which would stop on it again) unless it is a static-mesh actor
  // that opts in.
  if (HitActor && (HitActor->ActorFlags3 & bStopsLineTraces)) {
    const AStaticMeshActor* Mesh = Cast<AStaticMeshActor>(HitActor);
    if (!Mesh || !(Mesh->StaticMeshActorFlags & AStaticMeshActor::bZeroCollisionPassThrough))
      return 0;
  }
  SetCollisionSize(0.f, 0.f);
  // Remembers the actor whose hit brought about the switch.
  ZeroCollider = HitActor;
  return 1;
}

// Natives: MoveSmooth, SetPhysics and AutonomousPhysics at 3969 to 3971, and
// by name.

struct AActor_execSetPhysics_Parms {
  BYTE NewPhysics;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, SetPhysics, 3970, 0)
  SCRIPT_PARM(NewPhysics, 0)
END_SCRIPT_NATIVE_FUNCTION(AActor, SetPhysics, 3970)
struct AActor_execAutonomousPhysics_Parms {
  FLOAT DeltaSeconds;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, AutonomousPhysics, 3971, 0)
  SCRIPT_PARM(DeltaSeconds, 0)
END_SCRIPT_NATIVE_FUNCTION(AActor, AutonomousPhysics, 3971)
struct AActor_execMoveSmooth_Parms {
  FVector Delta;
  // Script reads the result as a 32-bit bool, which is why the native writes a whole DWORD.
  DWORD ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, MoveSmooth, 3969, 0)
  SCRIPT_PARM(Delta, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, MoveSmooth, 3969)

void AActor::execSetPhysics(FFrame& Stack, RESULT_DECL) {
  P_GET_BYTE(NewPhysics);
  P_FINISH;
  // Script gives no floor, so a mode that rests on something searches for its base.
  setPhysics(NewPhysics, nullptr, FVector(0.f, 0.f, 1.f));
}
IMPLEMENT_FUNCTION(AActor, 3970, execSetPhysics)

void AActor::execAutonomousPhysics(FFrame& Stack, RESULT_DECL) {
  P_GET_FLOAT(DeltaSeconds);
  P_FINISH;
  // Velocity to tenths, truncated towards zero.
  Velocity = FVector(appFastTruncate(10.f * Velocity.X) * 0.1f, appFastTruncate(10.f * Velocity.Y) * 0.1f,
                     appFastTruncate(10.f * Velocity.Z) * 0.1f);
  // An actor without physics still has its velocity rounded, but does not move.
  if (PhysicsMode != PHYS_None)
    performPhysics(DeltaSeconds);
}
IMPLEMENT_FUNCTION(AActor, 3971, execAutonomousPhysics)

void AActor::execMoveSmooth(FFrame& Stack, RESULT_DECL) {
  P_GET_STRUCT(FVector, Delta);
  P_FINISH;
  // Cleared first, so that a flag found set afterwards comes from this move.
  ActorFlags3 &= ~bTeleported;
  *(DWORD*)Result = moveSmooth(Delta) ? 1 : 0;
}
IMPLEMENT_FUNCTION(AActor, 3969, execMoveSmooth)
