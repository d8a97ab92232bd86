// The pawn's steering: the move time-out, the top speed, one step toward a
// destination (weaving along route links), facing its focus, and the arrival
// test the whole route code uses.
#include "Core/Foundation/MathUtils.h"
#include "Core/Foundation/Random.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineNames.h"
#include "Engine/Actors/Inventory.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Movement/PhysicsCommon.h"
#include "Engine/Physics/KVehicle.h"
#include "Engine/Physics/KineticGlue.h"

namespace {

// The goal's cylinder and physics, of a light node or an actor.
struct FGoalShape {
  // The zero defaults are what a goal that is neither a light node nor an actor ends up with, so
  // radius and height tests then rest on the pawn's own size.
  FLOAT Radius = 0.f;
  FLOAT Height = 0.f;
  BYTE Physics = PHYS_None;
};
FGoalShape GoalShape(UActorLite* Goal) {
  FGoalShape Shape;
  if (UNavigationPointLite* Lite = Cast<UNavigationPointLite>(Goal)) {
    Shape.Radius = Lite->CollisionRadius;
    Shape.Height = Lite->CollisionHeight;
    Shape.Physics = Lite->Physics;
  } else if (AActor* Actor = Cast<AActor>(Goal)) {
    Shape.Radius = Actor->CollisionRadius;
    Shape.Height = Actor->CollisionHeight;
    Shape.Physics = Actor->PhysicsMode;
  }
  return Shape;
}

// Normalises V in place unless it is zero.
FVector Unit(const FVector& V) { return V.SafeNormal(); }

}  // namespace

// Gives the move a generous time budget, based on 0.6 of the scaled top speed. With a scale of 1,
// a top speed of 500 and a move of 600 units, Speed is 300 and the limit is 0.5 + 2 * 600 / 300 =
// 4.5 seconds.
void APawn::setMoveTimer(FLOAT MoveSize) {
  if (!Controller)
    return;
  // A zero speed fraction or top speed would make the move endless: half a
  // second, like a stopped pawn.
  const FLOAT Speed = 0.6f * TargetSpeedScale * GetMaxSpeed();
  if (TargetSpeedScale == 0.f || Speed <= 0.f) {
    Controller->MoveTimeLeft = 0.5f;
  } else {
    FLOAT Factor = 2.f;
    const UBOOL bCrouch = (PawnFlags & bCrouched) != 0, bWalk = (PawnFlags & bWalkSpeed) != 0;
    FLOAT Fraction = 1.f;
    if (bCrouch && bWalk)
      Fraction = CrouchedPct * WalkingPct;
    else if (bCrouch)
      Fraction = CrouchedPct;
    else if (bWalk)
      Fraction = WalkingPct;
    // Only a fraction below one half stretches the budget: 0.4 raises the factor from 2 to 2.5.
    // Testing for a positive fraction first keeps a zero percentage from dividing.
    if (Fraction > 0.f && 1.f / Fraction > Factor)
      Factor = 1.f / Fraction;
    Controller->MoveTimeLeft = 0.5f + Factor * MoveSize / Speed;
  }
  // Added on top of either limit above, so a pawn still waiting on its pending move actor gets two
  // more seconds.
  if ((Controller->ControllerFlags & AController::bAwaitingMovePrep) && Controller->PendingMoveActor)
    Controller->MoveTimeLeft += 2.f;
}

FLOAT APawn::GetMaxSpeed() {
  if (PhysicsMode == PHYS_Flying)
    return AirSpeed;
  if (PhysicsMode == PHYS_Swimming)
    return WaterSpeed;
  return GroundSpeed;
}

// Makes the pawn run straight: the large positive time keeps moveToward out of its swinging
// branch, and the zero distance makes the offset-holding branch do nothing but count down.
void APawn::ClearSerpentine() {
  SerpentineTime = 999.f;
  SerpentineDist = 0.f;
}

// Picks the next sideways motion relative to the link. SerpentineTime carries the mode to
// moveToward: positive means hold an offset of SerpentineDist for that long, zero means swing out
// until that offset is reached.
void APawn::StartNewSerpentine(FVector LinkDir, FVector LinkStart) {
  // A quarter turn in the horizontal plane, then flipped if the pawn is already on that side of
  // the link, so the next swing crosses the line instead of going further out.
  SerpentineDir = FVector(LinkDir.Y, -LinkDir.X, LinkDir.Z);
  if ((SerpentineDir | (Location - LinkStart)) > 0.f)
    SerpentineDir = -SerpentineDir;
  const FLOAT LinkRadius =
      Controller && Controller->CurrentPathSpec ? (FLOAT)Controller->CurrentPathSpec->CollisionRadius : CollisionRadius;
  // Without wide weaving the pawn keeps one random lane for practically the whole link. With a
  // link radius of 100 and a pawn radius of 34 the lane lies 0 to 66 units off the line, and four
  // times in ten it is on the side the pawn already occupies.
  if (!Controller || !(Controller->ControllerTickFlags & AController::bWideWeave)) {
    SerpentineTime = 9999.f;
    SerpentineDist = appFrand() * Max(0.f, LinkRadius - CollisionRadius);
    if (appFrand() < 0.4f)
      SerpentineDir = -SerpentineDir;
    return;
  }
  // One time in five the swing is put off for 0.1 to 0.5 seconds. SerpentineDist keeps its earlier
  // value, and moveToward calls here again when the time runs out.
  if (appFrand() < 0.2f) {
    SerpentineTime = 0.1f + 0.4f * appFrand();
    return;
  }
  SerpentineTime = 0.f;
  // Keeps swings from being too small to notice. For a pawn radius of 34 and a link radius of 200,
  // Base is 0.68, so the distance falls between about 113 and 166. Links up to four pawn radii
  // wide always use the full width.
  const FLOAT Base = LinkRadius > 0.f ? Min(1.f, 4.f * CollisionRadius / LinkRadius) : 1.f;
  SerpentineDist = (Base + (1.f - Base) * appFrand()) * (LinkRadius - CollisionRadius);
}

namespace {

// Drives a car toward Dest: steers its front wheel (or the car) at the
// target, or at the next route target once within the look-ahead distance,
// and sets gear and throttle by its speed and the distance to the route
// target (reverse gear brakes).
void SteerCar(AKCar* Car, const FVector& Dest) {
  constexpr FLOAT PI = 3.14159265358979f;
  FLOAT Heading = Car->Rotation.Yaw * (2.f * PI / 65536.f);
  // The joint must come from the same side as the wheel, since its steering angle corrects the
  // heading for that wheel.
  AActor* Wheel = Car->FrontLeftWheel ? Car->FrontLeftWheel : Car->FrontRightWheel;
  FKdtConstraint* Joint = Car->FrontLeftWheel ? Car->FrontLeftJoint : Car->FrontRightJoint;
  FVector P = Car->Location;
  if (Wheel) {
    P = Wheel->Location;
    if (FKdtCarWheel* CarWheel = KdtConstraintDCastCarWheel(Joint))
      Heading -= KdtCarWheelGetSteeringAngle(CarWheel);
  }
  const FRotator Facing(Car->Rotation.Pitch, (INT)(65536.f * Heading / (2.f * PI)), Car->Rotation.Roll);
  const FVector F = (-Facing.Vector()).SafeNormal();
  FVector T = Dest;
  // Only the steering looks ahead to the next route target; the throttle below still works from
  // the current one.
  if ((Dest - P).Size() < Car->TargetLookAheadDist && Car->NextRouteTarget)
    T = NodeLocation(Car->NextRouteTarget);
  const FVector D = (T - P).SafeNormal();
  const FLOAT Units = (FLOAT)(INT)(65536.f * Abs(F | D) / (2.f * PI));
  const FLOAT SteerAmount = Car->MaxSteerAngle > 0.f ? Min(1.f, Units / Car->MaxSteerAngle) : 1.f;
  // Within the look-ahead distance of the chosen target the steering keeps its previous value.
  if ((T - P).Size() > Car->TargetLookAheadDist)
    Car->Steering = (F ^ D).Z < 0.f ? SteerAmount : -SteerAmount;
  // Cleared on every step; moveToward runs its arrival test after this call and sets the flag
  // again once the car has arrived.
  Car->CarFlags &= ~AKCar::bBraking;
  const FLOAT Speed = Car->Velocity.Size();
  // The throttle that holds the car near a fraction of its reference speed.
  auto Hold = [&](FLOAT Fraction) { return Speed > 0.f ? Min(0.5f, Fraction * Car->ThrottleSpeedRef / Speed) : 0.5f; };
  const FLOAT Dt = ((Car->RouteTarget ? NodeLocation(Car->RouteTarget) : Dest) - Car->Location).Size();
  // Two braking zones: under 500 units the car reverses gear above speed 200, under 1000 units
  // above speed 500. Below those speeds Hold eases the throttle: with a reference speed of 300 and
  // a speed of 200, the near zone gives 0.25 * 300 / 200 = 0.375.
  if (Dt < 500.f) {
    Car->Gear = Speed > 200.f ? -1 : 1;
    Car->Throttle = Speed > 200.f ? Car->NearBrakeThrottle : Hold(0.25f);
  } else if (Dt < 1000.f) {
    Car->Gear = Speed > 500.f ? -1 : 1;
    Car->Throttle = Speed > 500.f ? Car->FarBrakeThrottle : Hold(0.5f);
  } else {
    Car->Gear = 1;
    Car->Throttle = Speed < 600.f ? 0.5f : Hold(1.f);
  }
}

}  // namespace

// Runs one step of the move by setting Acceleration, and returns nonzero once the move is
// finished. Each physics mode first adjusts Direction or handles the step entirely; those that
// break out share the arrival test, weaving and slowdown below.
UBOOL APawn::moveToward(const FVector& Dest, UActorLite* GoalActor) {
  if (!Controller)
    return 0;
  // While adjusting, the goal's size and type must not count, so arrival is judged against the
  // bare Dest point.
  if (Controller->ControllerFlags & AController::bAdjusting)
    GoalActor = nullptr;
  FVector Direction = Dest - Location;
  DistanceToDestination = Direction.Size();
  // Kept because walking flattens Direction just below, while the later height check still needs
  // the real difference.
  const FLOAT DZ = Direction.Z;
  ANavigationPoint* GoalNav = Cast<ANavigationPoint>(GoalActor);

  switch (PhysicsMode) {
    case PHYS_Walking:
      Direction.Z = 0.f;
      break;
    case PHYS_Falling: {
      if (Velocity.Z >= 0.f)
        return 0;
      APhysicsVolume* Volume = CurrentPhysicsVolume;
      const APhysicsVolume* VolumeDefaults =
          Volume ? (const APhysicsVolume*)Volume->GetClass()->GetDefaultObject() : nullptr;
      // Gravity is negative, so this passes only when it is weaker than nine tenths of the volume
      // class's default. With a default of -950 the limit is -855: -400 allows air steering, -950
      // does not.
      if (!Volume || !VolumeDefaults || !(Volume->Gravity.Z > 0.9f * VolumeDefaults->Gravity.Z))
        return 0;
      if (DZ > 0.f) {
        // A falling pawn cannot rise to a destination this far above it, so the negative time ends
        // the move and the controller is told the jump missed.
        if (DZ > 192.f) {
          Controller->MoveTimeLeft = -1.f;
          Controller->eventNotifyMissedJump();
        }
        return 0;
      }
      if (Velocity.X == 0.f && Velocity.Y == 0.f) {
        Acceleration = FVector(0.f, 0.f, 0.f);
        return 0;
      }
      const FLOAT Dist2D = Direction.Size2D();
      Direction.Z = 0.f;
      Acceleration = Unit(Direction) * AccelRate;
      // Brakes in the air when the drop is steep and the pawn would overshoot. At 100 units across
      // and 300 down, any closing speed above 50 reverses the acceleration, because Direction is
      // not normalised and the test becomes speed * 100 > 5000.
      if (Dist2D < 0.5f * Abs(DZ) && (Velocity | Direction) > 0.5f * Dist2D * Dist2D)
        Acceleration = -Acceleration;
      const FLOAT GoalRadius =
          GoalActor ? Min(GoalShape(GoalActor).Radius, 1.5f * CollisionRadius) : 1.5f * CollisionRadius;
      // Above the goal the sideways speed is removed, so the pawn drops straight onto it.
      if (Dist2D < GoalRadius) {
        Velocity.X = 0.f;
        Velocity.Y = 0.f;
      }
      return 0;
    }
    case PHYS_Ladder:
      if (ClimbedLadder) {
        if (ReachedDestination(Direction, GoalActor)) {
          Acceleration = FVector(0.f, 0.f, 0.f);
          if (GoalNav)
            SetAnchor(GoalNav);
          return 1;
        }
        // Left at unit length until the let-go test has used it as a direction; LadderSpeed is
        // applied afterwards.
        Acceleration = Unit(Direction);
        // Leaving the ladder downward toward a goal off it: let go.
        AActor* GoalAsActor = Cast<AActor>(GoalActor);
        if (GoalAsActor && GoalAsActor->CurrentPhysicsVolume != ClimbedLadder &&
            ((ClimbedLadder->ClimbDir + ClimbedLadder->FacingDir) | Acceleration) > 0.f &&
            GoalAsActor->Location.Z < Location.Z)
          setPhysics(PHYS_Falling, nullptr, FVector(0.f, 0.f, 1.f));
        Acceleration = Acceleration * LadderSpeed;
        return 0;
      }
      break;
    case PHYS_Kinetic:
      if (AKCar* Car = Cast<AKCar>(this))
        SteerCar(Car, Dest);
      break;
    default:
      break;
  }

  // A pawn standing on its goal pickup collects it.
  if (APickup* Pickup = Cast<APickup>(Controller->MoveGoal)) {
    if (Abs(Location.Z - Pickup->Location.Z) < CollisionHeight &&
        Square(Location.X - Pickup->Location.X) + Square(Location.Y - Pickup->Location.Y) < Square(CollisionRadius))
      Pickup->eventTouch(this);
    // The pickup's script may have unpossessed the pawn.
    if (!Controller)
      return 0;
  }

  const FLOAT Dist = Direction.Size();
  const UBOOL bSteer3D =
      !(NavigationFlags & bFreeSteering) && (PhysicsMode == PHYS_Flying || PhysicsMode == PHYS_Swimming);
  // Takes the unflattened difference, because the arrival test judges height separately. Flyers
  // and swimmers that steer by rotation keep their acceleration on arrival.
  if (ReachedDestination(Dest - Location, GoalActor)) {
    if (!bSteer3D)
      Acceleration = FVector(0.f, 0.f, 0.f);
    if (PhysicsMode == PHYS_Kinetic) {
      if (AKVehicle* Vehicle = Cast<AKVehicle>(this))
        Vehicle->Steering = Vehicle->Throttle = 0.f;
      if (AKCar* Car = Cast<AKCar>(this)) {
        Car->Gear = 0;
        Car->CarFlags |= AKCar::bBraking;
      }
    }
    if (GoalNav)
      SetAnchor(GoalNav);
    return 1;
  }
  // The pawn is at the right spot horizontally but the arrival test failed on height. A bare point
  // counts as done; a goal does only if it is more than 70 units plus the pawn's height above and
  // the trace toward it hits something.
  if (PhysicsMode == PHYS_Walking && Dist < CollisionRadius) {
    if (!GoalActor)
      return 1;
    if (DZ > 70.f + CollisionHeight) {
      FCheckResult Hit(1.f);
      XLevel->SingleLineCheck(Hit, this, Dest, Location, TB_Movers | TB_WorldBsp | TB_WorldActors);
      if (Hit.Actor)
        return 1;
    }
  }
  if (bSteer3D) {
    Direction = Rotation.Vector();
  } else if (Dist > 0.f) {
    Direction = Direction / Dist;
    if (UReachSpec* Link = Controller->CurrentPathSpec) {
      if (Link->Start) {
        const FVector LinkStart = NodeLocation(Link->Start);
        const FVector LinkDir = Controller->CurrentPathDirection;
        const FVector Along = Location - LinkStart;
        // Removes the part of the position that runs along the link, leaving the sideways offset;
        // this needs CurrentPathDirection to be of unit length. For a link along X from the origin
        // and a pawn at (300, 40, 0), the offset is (0, 40, 0).
        const FVector Offset = Location - (LinkStart + LinkDir * (Along | LinkDir));
        const UBOOL bAtAmplitude =
            Offset.SizeSquared() >= Square(SerpentineDist) && (Offset | SerpentineDir) > 0.f;
        if (SerpentineTime > 0.f) {
          SerpentineTime -= AveragePhysicsTime;
          if (SerpentineTime <= 0.f) {
            StartNewSerpentine(LinkDir, LinkStart);
          } else if (SerpentineDist > 0.f) {
            // Near the end of the move the lane is dropped so the pawn can close on Dest.
            // Otherwise it drifts gently outward, and once at the offset it aims at a point
            // equally far beside Dest, which keeps it in its lane.
            if (Dist < 2.f * SerpentineDist)
              ClearSerpentine();
            else if (bAtAmplitude)
              Direction = Unit((Dest - Location) + SerpentineDir * SerpentineDist);
            else
              Direction = Unit(Direction + SerpentineDir * 0.2f);
          }
        }
        // Tested separately rather than as an else, so a swing just started by the expired timer
        // takes effect in this same step. Adding the full side vector heads about 45 degrees off
        // the line, and reaching the amplitude starts a swing back.
        if (SerpentineTime <= 0.f) {
          if (Dist < 2.f * SerpentineDist)
            ClearSerpentine();
          else if (bAtAmplitude)
            StartNewSerpentine(LinkDir, LinkStart);
          else
            Direction = Unit(Direction + SerpentineDir);
        }
      }
    }
  }
  Acceleration = Direction * AccelRate;

  if (!(Controller->ControllerFlags & AController::bAdjusting))
    if (APawn* Target = Cast<APawn>(Controller->MoveGoal))
      return Dist < CollisionRadius + Target->CollisionRadius + 0.8f * PawnReachRange;

  const FLOAT Speed = Velocity.Size();
  // Damps sideways drift in proportion to how far the velocity strays from the wanted direction.
  // At speed 400 the factor is 0 when aligned, 80 at a right angle and 160 when opposed.
  if (!bSteer3D && Speed > 100.f) {
    const FVector VelDir = Velocity / Speed;
    Acceleration -= (VelDir - Direction) * (Speed * 0.2f * (1.f - (Direction | VelDir)));
  }
  // Less than 1.4 steps of travel remain: at speed 400 and a step of 0.05 seconds, under 28 units.
  // The flag limits the 0.51 cut to once per slowdown, while the 200 / Speed cap applies on each
  // such step. Pawns steering by rotation count as arrived here.
  if (Dist < 1.4f * AveragePhysicsTime * Speed) {
    if (!(PawnFlags & bSlowingDown)) {
      PawnFlags |= bSlowingDown;
      TargetSpeedScale *= 0.51f;
    }
    if (Speed > 0.f)
      TargetSpeedScale = Min(TargetSpeedScale, 200.f / Speed);
    return bSteer3D;
  }
  return 0;
}

// Sets DesiredRotation toward the focus, or hands the aim to script for turrets. Pawns that steer
// by rotation also get their thrust along the current Rotation, matching moveToward.
void APawn::rotateToward(UActorLite* Focus, FVector FocalPoint) {
  if ((NavigationFlags & bRotationFixed) || PhysicsMode == PHYS_Spider)
    return;
  if (!(NavigationFlags & bFreeSteering) && (PhysicsMode == PHYS_Flying || PhysicsMode == PHYS_Swimming))
    Acceleration = Rotation.Vector() * AccelRate;
  if (Focus) {
    const FVector FocusLocation = NodeLocation(Focus);
    // Shifts the focal point by the pawn's offset from the link start, so a weaving pawn looks
    // parallel to the link. With a start at the origin, a focus at (1000, 0, 0) and a pawn at
    // (300, 50, 0), the look vector is (1000, 0, 0).
    if (Controller && Controller->CurrentPathSpec && Controller->CurrentPathSpec->Start &&
        Controller->MoveGoal == Focus && !Velocity.IsZero())
      FocalPoint = FocusLocation - NodeLocation(Controller->CurrentPathSpec->Start) + Location;
    else
      FocalPoint = FocusLocation;
  }
  const FVector Look = FocalPoint - Location;
  if (NavigationFlags & bTurretAiming) {
    // Script fills in the view origin first, because the aim is computed from it; DesiredRotation
    // is left alone on this path.
    FVector Origin(0.f, 0.f, 0.f);
    RaiseScriptEvent(this, ENGINE_GetTurretViewOrigin, &Origin);
    Origin.Z += EyeHeight;
    FRotator Aim = (FocalPoint - Origin).Rotation();
    RaiseScriptEvent(this, ENGINE_RotateTurret, &Aim);
    return;
  }
  DesiredRotation = Look.Rotation();
  // Wraps the yaw into 0 to 65535, so -16384 becomes 49152.
  DesiredRotation.Yaw &= 0xFFFF;
  if (PhysicsMode == PHYS_Walking && !(Controller && Cast<APawn>(Controller->MoveGoal)))
    DesiredRotation.Pitch = 0;
}

UBOOL APawn::ReachedDestination(FVector Dir, UActorLite* GoalActor) {
  const APawn* Defaults = (const APawn*)GetClass()->GetDefaultObject();
  return ReachedDestinationWithin(Dir, GoalActor, CollisionRadius, CollisionHeight,
                                  Defaults ? Defaults->CollisionHeight : CollisionHeight);
}

// Dir must run from the pawn to the destination with its height included. The horizontal distance
// is tested first, then height against separate upward and downward allowances, and finally a
// floor trace gives extra allowance on slopes.
UBOOL APawn::ReachedDestinationWithin(FVector Dir, UActorLite* GoalActor, FLOAT Radius, FLOAT Height,
                                      FLOAT DefaultHeight) {
  // A crouched pawn gets back upward what it lost in height: with a default of 44 and a current
  // height of 29, Up is 59 and Down is 29, the same total as when standing.
  FLOAT R = Radius, Down = Height, Up = 2.f * DefaultHeight - Height;
  FLOAT GoalRadius2 = 0.f;
  if (GoalActor) {
    const FGoalShape Goal = GoalShape(GoalActor);
    GoalRadius2 = Goal.Radius;
    if (ANavigationPoint* Nav = Cast<ANavigationPoint>(GoalActor)) {
      R = Max(R, Goal.Radius);
      // On a ladder only the distance along the climb direction counts, and a pawn that is not
      // climbing has not arrived.
      if (Nav->IsA(ALadder::StaticClass()))
        return ClimbedLadder && Abs(Dir | ClimbedLadder->ClimbDir) < Height;
      // A teleporter that collides with actors is reached only by touching it; being near is not
      // enough.
      if ((Nav->ActorFlags2 & bCollidesWithActors) && Nav->IsA(ATeleporter::StaticClass())) {
        for (INT i = 0; i < Nav->TouchList.Num(); i++)
          if (Nav->TouchList(i) == this)
            return 1;
        return 0;
      }
      // Leaves 37 units of slack between the two cylinders' heights. For a goal height of 80 and a
      // pawn height of 44, Up becomes at least 73 while Down stays at no less than 44.
      Up = Max(Up, Goal.Height + 37.f - Height);
      Down = Max(Down, Height + 37.f - Goal.Height);
    } else if (Cast<UNavigationPointLite>(GoalActor)) {
      R = Max(R, Goal.Radius);
      Up = Max(Up, Goal.Height + 37.f - Height);
      Down = Max(Down, Height + 37.f - Goal.Height);
    } else if (APawn* Other = Cast<APawn>(GoalActor)) {
      Up = Max(Up, Goal.Height);
      // A falling pawn will come down, so it may be up to 192 units higher and still count as
      // reached.
      if (Other->PhysicsMode == PHYS_Falling)
        Up += 192.f;
      Down = Max(Down, Goal.Height);
      R = Goal.Radius + Radius + Min(1.5f * Radius, PawnReachRange);
    } else if (AActor* Actor = Cast<AActor>(GoalActor)) {
      Up += Goal.Height;
      Down += Goal.Height;
      // A blocking actor keeps the pawn's centre outside its cylinder, so both radii must be added
      // or the goal could never be reached.
      if (Actor->ActorFlags2 & bBlocksActors)
        R = Radius + Goal.Radius;
    }
    R += ArrivalOffset;
  }
  const FLOAT Z = Dir.Z;
  const FLOAT Dist2DSq = Dir.SizeSquared2D();
  if (Dist2DSq > (IsA(AKCar::StaticClass()) ? Square(1.5f * R) : R * R))
    return 0;
  if ((Z > 0.f && Z <= Up) || (Z <= 0.f && -Z <= Down))
    return 1;
  // Beyond twice the allowance even a slope is not considered, which also saves the trace.
  if (Abs(Z) > 2.f * (Z > 0.f ? Up : Down))
    return 0;
  // On a slope the floor below the destination may lie lower.
  if (!XLevel)
    return 0;
  FCheckResult Hit(1.f);
  // Sweeps the pawn's own box 6 units down, just to read the normal of the floor it stands on.
  XLevel->SingleLineCheck(Hit, this, Location - FVector(0.f, 0.f, 6.f), Location,
                          TB_Movers | TB_WorldBsp | TB_WorldActors,
                          FVector(Radius, Radius, Height));
  const FLOAT NZ = Hit.Normal.Z;
  // Accepts slopes of roughly 18 to 45 degrees. K is the slope's tangent: a normal Z of 0.8 gives
  // 0.75, so with a radius of 34 and a default height of 44 a destination less than 69.5 units
  // below is reached.
  if (Hit.Time < 1.f && NZ >= 0.7f && NZ < 0.95f) {
    const FLOAT K = appSqrt(1.f / (NZ * NZ) - 1.f);
    if (Z < 0.f && -Z < Radius * K + DefaultHeight)
      return 1;
    // A bare point has no radius of its own, so the default navigation point's radius stands in
    // for the test below. Despite its name, GoalRadius2 is a plain radius, not a square.
    if (!GoalActor) {
      const ANavigationPoint* NavDefaults = (const ANavigationPoint*)ANavigationPoint::StaticClass()->GetDefaultObject();
      GoalRadius2 = NavDefaults ? NavDefaults->CollisionRadius : 0.f;
    }
    if (Radius < GoalRadius2 && Z < (15.f + GoalRadius2 - Radius) * K + DefaultHeight)
      return 1;
  }
  return 0;
}

// Controller events the steering and routes raise.
void AController::eventNotifyMissedJump() { RaiseScriptEvent(this, ENGINE_NotifyMissedJump, nullptr); }
void AController::eventSetupSpecialPathAbilities() {
  RaiseScriptEvent(this, ENGINE_SetupSpecialPathAbilities, nullptr);
}
// The block handed to script by address: N goes in and ReturnValue comes back. The registration
// below describes these same fields, so both must change together.
struct AController_eventAllowDetourTo_Parms {
  UActorLite* N;
  DWORD ReturnValue;
};
BEGIN_SCRIPT_EVENT(AController, AllowDetourTo, 0)
  SCRIPT_PARM(N, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_EVENT(AController, AllowDetourTo)
SCRIPT_EVENT_NO_PARMS(AController, SetupSpecialPathAbilities, 0)
SCRIPT_EVENT_NO_PARMS(AController, NotifyMissedJump, 0)

UBOOL AController::eventAllowDetourTo(UActorLite* N) {
  // ReturnValue starts at zero, so the detour is refused unless the script event writes a nonzero
  // answer.
  AController_eventAllowDetourTo_Parms Parms{N, 0};
  RaiseScriptEvent(this, ENGINE_AllowDetourTo, &Parms);
  return Parms.ReturnValue != 0;
}
