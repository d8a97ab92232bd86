// The tick steps of pawns, weapons, their fire modes and line-of-sight
// triggers: a simulated pawn falls when nothing holds it up, a pawn keeps its
// weapon at its side, updates its eye height and counts down its breath; a
// weapon drives its fire modes from the controller's buttons; a trigger tells
// script when a local player looks at what it watches.
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineActors.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Inventory.h"
#include "Engine/Actors/LinkChain.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionHash.h"

namespace {

// What a simulated pawn's floor trace stops at.
constexpr DWORD FloorTraceFlags =
    TB_Pawns | TB_Movers | TB_WorldBsp | TB_Volumes | TB_OtherActors | TB_BlockingOnly | TB_WorldActors;
// What a line-of-sight trigger's view is blocked by.
constexpr DWORD SightTraceFlags = TB_Movers | TB_WorldBsp | TB_WorldActors | TB_AnyHit;
// The least floor normal Z a simulated pawn stands on.
constexpr FLOAT WalkableFloorZ = 0.7f;
// Breath below this counts as run out.
constexpr FLOAT BreathEpsilon = 0.001f;

}  // namespace

// Events.

struct APawn_eventUpdateEyeHeight_Parms {
  FLOAT DeltaTime;
};
BEGIN_SCRIPT_EVENT(APawn, UpdateEyeHeight, 0)
  SCRIPT_PARM(DeltaTime, 0)
END_SCRIPT_EVENT(APawn, UpdateEyeHeight)
SCRIPT_EVENT_NO_PARMS(APawn, BreathTimer, 0)

struct AWeaponFire_eventModeTick_Parms {
  FLOAT DeltaTime;
};
BEGIN_SCRIPT_EVENT(AWeaponFire, ModeTick, 0)
  SCRIPT_PARM(DeltaTime, 0)
END_SCRIPT_EVENT(AWeaponFire, ModeTick)
SCRIPT_EVENT_NO_PARMS(AWeaponFire, ModeDoFire, 0)
SCRIPT_EVENT_NO_PARMS(AWeaponFire, ModeHoldFire, 0)

struct AWeapon_eventServerStartFire_Parms {
  // A byte here, while the other mode events take an INT, so this event cannot go through
  // RaiseFireModeEvent.
  BYTE Mode;
};
BEGIN_SCRIPT_EVENT(AWeapon, ServerStartFire, 0)
  SCRIPT_PARM(Mode, 0)
END_SCRIPT_EVENT(AWeapon, ServerStartFire)
struct AWeapon_eventFireMode_Parms {
  INT Mode;
};
// The event tables expect a struct named after each event. These three share one layout, which
// lets RaiseFireModeEvent fill any of them.
typedef AWeapon_eventFireMode_Parms AWeapon_eventStopFire_Parms;
typedef AWeapon_eventFireMode_Parms AWeapon_eventClientStartFire_Parms;
typedef AWeapon_eventFireMode_Parms AWeapon_eventClientStopFire_Parms;
#define WEAPON_MODE_EVENT_TABLE(EventName)        \
  BEGIN_SCRIPT_EVENT(AWeapon, EventName, 0)       \
    SCRIPT_PARM(Mode, 0)                          \
  END_SCRIPT_EVENT(AWeapon, EventName)
WEAPON_MODE_EVENT_TABLE(StopFire)
WEAPON_MODE_EVENT_TABLE(ClientStartFire)
WEAPON_MODE_EVENT_TABLE(ClientStopFire)
#undef WEAPON_MODE_EVENT_TABLE

struct ALineOfSightTrigger_eventPlayerSeesMe_Parms {
  APlayerController* P;
};
BEGIN_SCRIPT_EVENT(ALineOfSightTrigger, PlayerSeesMe, 0)
  SCRIPT_PARM(P, 0)
END_SCRIPT_EVENT(ALineOfSightTrigger, PlayerSeesMe)

void APawn::eventUpdateEyeHeight(FLOAT DeltaSeconds) {
  APawn_eventUpdateEyeHeight_Parms Parms{DeltaSeconds};
  RaiseScriptEvent(this, ENGINE_UpdateEyeHeight, &Parms);
}

void APawn::eventBreathTimer() { RaiseScriptEvent(this, ENGINE_BreathTimer, nullptr); }

// The pawn.

void APawn::TickSimulated(FLOAT DeltaSeconds) {
  // Only the direction is kept. A pawn without velocity gets zero, which UpdateMovementAnimation
  // needs to treat it as standing.
  Acceleration = Velocity.SafeNormal();
  APhysicsVolume* Volume = CurrentPhysicsVolume;
  // The mode is worked out anew on each tick: water comes before ladders, and ladders before
  // walking or flying. The floor test below may still replace it with falling.
  if (Volume && (Volume->PhysicsVolumeFlags & APhysicsVolume::bWaterVolume))
    PhysicsMode = PHYS_Swimming;
  else if ((PawnTickFlags & bCanUseLadders) && Cast<ALadderVolume>(Volume))
    PhysicsMode = PHYS_Ladder;
  else
    PhysicsMode = (PawnTickFlags & bWalksWhenSimulated) ? PHYS_Walking : PHYS_Flying;
  moveSmooth(Velocity * DeltaSeconds);

  if ((PawnTickFlags & bWalksWhenSimulated) && !(PawnTickFlags & bNoSimulatedFalling)) {
    // A time of 1 means nothing was hit. A rising pawn is not traced at all and so goes to the
    // falling branch.
    FCheckResult Hit(1.f);
    // A level pawn looks far down with a flat box, so steps and slopes do not make it fall: with a
    // CollisionHeight of 80 the box moves 120 down from the centre, 40 past the pawn's bottom. A
    // falling pawn moves its full box only 8 units, so it lands only when close to the floor.
    if (XLevel && Velocity.Z == 0.f)
      XLevel->SingleLineCheck(Hit, this, Location - FVector(0.f, 0.f, 1.5f * CollisionHeight), Location,
                              FloorTraceFlags, FVector(CollisionRadius, CollisionRadius, 4.f));
    else if (XLevel && Velocity.Z < 0.f)
      XLevel->SingleLineCheck(Hit, this, Location - FVector(0.f, 0.f, 8.f), Location, FloorTraceFlags,
                              FVector(CollisionRadius, CollisionRadius, CollisionHeight));
    // A normal Z of 0.7 is a slope of about 45 degrees; steeper ground does not hold the pawn.
    if (Hit.Time != 1.f && Hit.Normal.Z >= WalkableFloorZ) {
      Velocity.Z = 0.f;
    } else {
      const FVector Gravity = Volume ? Volume->Gravity : FVector(0.f, 0.f, 0.f);
      // Gives a fall a starting speed, and a Z below 0 makes the next tick use the short trace.
      // With gravity -950 it starts at -142.5, and a 0.05 s tick adds another -23.75.
      if (Velocity.Z == 0.f)
        Velocity.Z = 0.15f * Gravity.Z;
      Velocity += Gravity * 0.5f * DeltaSeconds;
      PhysicsMode = PHYS_Falling;
    }
  }
  // Raised last, so script sees the position, velocity and mode this tick settled on.
  eventTick(DeltaSeconds);
}

void APawn::TickSpecial(FLOAT DeltaSeconds) {
  if (!(ActorFlags3 & bInterpolating) && (PawnTickFlags & bAnimatesMovement) && Mesh)
    UpdateMovementAnimation(DeltaSeconds);

  // A first-person weapon stays where it is drawn; any other goes with the pawn.
  if (Weapon && !(Weapon->ActorFlags & bDestroyed) && !(Weapon->WeaponFlags & AWeapon::bNoPawnFollow)) {
    APlayerController* Player = Cast<APlayerController>(Controller);
    // The local human player must be viewing from this very pawn and not in third person; if any
    // of these fails, the weapon is moved to the pawn.
    const UBOOL bFirstPerson = IsLocallyControlled() && IsHumanControlled() && Player &&
                               Player->GetViewTarget() == this &&
                               !(Player->PlayerTickFlags & APlayerController::bThirdPersonView);
    if (!bFirstPerson && XLevel)
      XLevel->FarMoveActor(Weapon, Location, 0, 0, 1);
  }

  if ((PawnTickFlags & bAlwaysUpdateEyeHeight) || IsHumanControlled())
    eventUpdateEyeHeight(DeltaSeconds);

  // Zero means no countdown is running, and only the authority counts.
  if (LocalNetRole == ROLE_Authority && BreathTimeLeft > 0.f) {
    BreathTimeLeft -= DeltaSeconds;
    // The margin absorbs float remainders: 0.1005 less 0.1 leaves about 0.0005 and counts as run
    // out. The time is zeroed before the event, so a new time set by its handler is kept.
    if (BreathTimeLeft < BreathEpsilon) {
      BreathTimeLeft = 0.f;
      eventBreathTimer();
    }
  }
}

// Weapons and their fire modes.

void AWeaponFire::ModeTick(FLOAT DeltaTime) {
  AWeaponFire_eventModeTick_Parms Parms{DeltaTime};
  RaiseScriptEvent(this, ENGINE_ModeTick, &Parms);
  const FLOAT Now = LevelTime();
  // Read after the script event, so changes its handler makes to the flags count on this tick.
  const UBOOL bHeld = (FireFlags & bFiring) != 0;
  const UBOOL bOnRelease = (FireFlags & bFiresOnRelease) != 0;
  // An ordinary mode passes while the button is held, a release mode while it is not. Holding past
  // MaxHeldTime also passes, unless that limit is 0.
  if (bHeld != bOnRelease || (MaxHeldTime > 0.f && HeldTime > MaxHeldTime)) {
    if (Now >= NextShotTime && !(FireFlags & bAwaitingRelease)) {
      RaiseScriptEvent(this, ENGINE_ModeDoFire, nullptr);
      // Blocks further shots until a tick reaches the part below, which for an ordinary mode means
      // the button was let go and for a release mode that it was pressed again.
      if (FireFlags & bNeedsRelease)
        FireFlags |= bAwaitingRelease;
    }
    return;
  }
  if ((FireFlags & bNeedsRelease) && Now >= NextShotTime) {
    FireFlags &= ~bAwaitingRelease;
    // HeldTime is increased only afterwards, so the event marks the first such tick of a hold.
    if (HeldTime == 0.f)
      RaiseScriptEvent(this, ENGINE_ModeHoldFire, nullptr);
  }
  HeldTime += DeltaTime;
}

namespace {

// Whether the weapon is still the one its pawn holds under a live controller.
UBOOL WeaponIsHeld(AWeapon* Weapon) {
  // Checks both directions: the weapon must name the pawn and the pawn must name this weapon, so
  // one that was dropped or switched away does not fire.
  APawn* Pawn = Weapon->ResponsiblePawn;
  return !(Weapon->ActorFlags & AActor::bDestroyed) && Pawn && !Pawn->IsPendingKill() && Pawn->Controller &&
         !Pawn->Controller->IsPendingKill() && Pawn->Weapon == Weapon;
}

void RaiseFireModeEvent(AWeapon* Weapon, FName Event, INT Mode) {
  AWeapon_eventFireMode_Parms Parms{Mode};
  RaiseScriptEvent(Weapon, Event, &Parms);
}

}  // namespace

void AWeapon::TickAuthoritative(FLOAT DeltaSeconds) {
  AActor::TickAuthoritative(DeltaSeconds);
  if (!WeaponIsHeld(this))
    return;
  const FLOAT Now = LevelTime();
  for (INT Mode = 0; Mode < 3; Mode++) {
    AWeaponFire* Fire = FireModes[Mode];
    if (!Fire)
      continue;
    Fire->ModeTick(DeltaSeconds);
    // ModeTick runs script that may take away the pawn or its controller, so both are read again
    // before going on.
    APawn* Pawn = ResponsiblePawn;
    if (!Pawn || !Pawn->Controller)
      return;
    if (LocalNetRole != ROLE_Authority)
      continue;
    // Starts early enough to cover the delay before the shot: at time 10.0, with a delay of 0.25,
    // a shot due at 10.2 starts now. The flag is cleared before the event, so a handler can set it
    // again. When a start is raised, a pending stop waits for a later tick.
    if ((Fire->FireFlags & AWeaponFire::bDelayedServerStart) && Fire->NextShotTime <= Now + Fire->PreShotDelay) {
      Fire->FireFlags &= ~AWeaponFire::bDelayedServerStart;
      AWeapon_eventServerStartFire_Parms Parms{(BYTE)Mode};
      RaiseScriptEvent(this, ENGINE_ServerStartFire, &Parms);
    } else if (Fire->FireFlags & AWeaponFire::bDelayedServerStop) {
      Fire->FireFlags &= ~AWeaponFire::bDelayedServerStop;
      RaiseFireModeEvent(this, ENGINE_StopFire, Mode);
    }
  }
  APawn* Pawn = ResponsiblePawn;
  if ((WeaponState == 4 || WeaponState == 9 || WeaponState == 10) && Pawn->IsLocallyControlled()) {
    AController* C = Pawn->Controller;
    // Copied in mode order, so swapping the first two leaves the controller's own button state
    // unchanged.
    BYTE Buttons[3] = {C->FirePressed, C->AltFirePressed, C->ThirdFirePressed};
    if (bSwapFireButtons)
      Exchange(Buttons[0], Buttons[1]);
    for (INT Mode = 0; Mode < 3; Mode++) {
      AWeaponFire* Fire = FireModes[Mode];
      if (!Fire)
        continue;
      // Compares the firing state with the button instead of watching for presses, so an event
      // repeats on each tick until the two agree.
      const UBOOL bFiring = (Fire->FireFlags & AWeaponFire::bFiring) != 0;
      if (bFiring && !Buttons[Mode])
        RaiseFireModeEvent(this, ENGINE_ClientStopFire, Mode);
      else if (!bFiring && Buttons[Mode])
        RaiseFireModeEvent(this, ENGINE_ClientStartFire, Mode);
    }
  }
}

// Line-of-sight triggers.

// Only the first local player near enough is asked, whether it looks or not.
void ALineOfSightTrigger::TickAuthoritative(FLOAT DeltaSeconds) {
  AActor::TickAuthoritative(DeltaSeconds);
  // The trace is tried only if the watched actor was rendered since the last check, which spares
  // the search while nobody is drawing it.
  if ((SightFlags & bSightEnabled) && !(SightFlags & bSightTriggered) && WatchedActor &&
      WatchedActor->LastRenderedTime >= LastSightCheckTime && LevelInfo) {
    FChainGuard Guard;
    for (AController* C = LevelInfo->FirstController; C && Guard.Step(C); C = C->NextController) {
      APlayerController* Player = Cast<APlayerController>(C);
      if (!Player || !Player->LocalPlayerController())
        continue;
      AActor* View = Player->GetViewTarget();
      // The range is measured from the trigger itself, not from the watched actor.
      if ((View->Location - Location).SizeSquared() >= Square(MaxSightDistance))
        continue;
      const FVector ToWatched = (WatchedActor->Location - View->Location).SafeNormal();
      // Compares the cosine of the angle off the view axis, so a MinViewDot of 0.7 accepts about
      // 45 degrees to each side.
      if ((Player->Rotation.Vector() | ToWatched) > MinViewDot && XLevel) {
        FCheckResult Hit(1.f);
        // A nonzero result is taken as a clear line. bSightTriggered is not set here, so the event
        // repeats on later ticks that pass until it is set or the trigger is disabled.
        if (XLevel->SingleLineCheck(Hit, nullptr, View->Location, WatchedActor->Location, SightTraceFlags)) {
          ALineOfSightTrigger_eventPlayerSeesMe_Parms Parms{Player};
          RaiseScriptEvent(this, ENGINE_PlayerSeesMe, &Parms);
        }
      }
      break;
    }
  }
  // Updated even when the trigger is off, so enabling it later does not count old renders.
  LastSightCheckTime = LevelTime();
}
