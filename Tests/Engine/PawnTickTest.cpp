// The tick steps of pawns and weapons: simulated falling, the breath timer,
// the fire buttons that drive a weapon's modes.
#include <gtest/gtest.h>

#include <algorithm>

#include "Core/Object/Class.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Actors/Info.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Level.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/MoveTestDoubles.h"

namespace {

// Common ground for the tick tests: a walker 500 units up, in a volume whose gravity is a round
// -1000 so that speeds can be worked out by hand. The fixtures further down build on it.
class PawnTickTest : public FEngineLevelTest {
public:
  ATestMovePawn* Pawn = nullptr;
  APhysicsVolume* Volume = nullptr;

  void SetUp() override {
    FEngineLevelTest::SetUp();
    // The event log is a global that the test doubles write to, so events of an earlier test have
    // to go before anything is counted.
    GMoveEvents.clear();
    Pawn = (ATestMovePawn*)Place(ATestMovePawn::StaticClass(), "Walker", FVector(0, 0, 500), 20.f, 40.f);
    Volume = (APhysicsVolume*)Make(APhysicsVolume::StaticClass());
    Volume->Gravity = FVector(0, 0, -1000);
    Pawn->CurrentPhysicsVolume = Volume;
  }
  // Counts the log entries equal to the given text, which has the form of object name, dot, event
  // name. The names given to objects in the fixtures are therefore part of what the tests check.
  INT Count(const std::string& Event) const { return (INT)std::count(GMoveEvents.begin(), GMoveEvents.end(), Event); }
};

TEST_F(PawnTickTest, AStandingSimulatedPawnWithNoFloorStartsFallingAtAFractionOfGravity) {
  Pawn->PawnTickFlags |= APawn::bWalksWhenSimulated;
  Pawn->TickSimulated(0.1f);
  EXPECT_EQ(Pawn->PhysicsMode, PHYS_Falling);
  // 0.15 * -1000, then half of gravity over the step.
  EXPECT_FLOAT_EQ(Pawn->Velocity.Z, -150.f - 50.f);
  // Falling on, it gains half of gravity per step.
  Pawn->TickSimulated(0.1f);
  // The step adds -1000 * 0.1 / 2 = -50 to the -200 reached before. The starting push of -150 is
  // given only once.
  EXPECT_FLOAT_EQ(Pawn->Velocity.Z, -250.f);
  // A pawn that may not fall keeps its speed.
  Pawn->PawnTickFlags |= APawn::bNoSimulatedFalling;
  // Set to zero so that any gravity still applied would show. The pawn is falling at this point,
  // and the tick has to put it back to walking.
  Pawn->Velocity = FVector(0, 0, 0);
  Pawn->TickSimulated(0.1f);
  EXPECT_EQ(Pawn->PhysicsMode, PHYS_Walking);
  EXPECT_FLOAT_EQ(Pawn->Velocity.Z, 0.f);
}

TEST_F(PawnTickTest, AStandingSimulatedPawnOnAFloorStaysStanding) {
  // The box's top is at 455 and the pawn, centred at 500 with a height of 40, reaches down to 460.
  // The gap of 5 units still counts as standing on a floor.
  Model->AddSolid(FBox(FVector(-500, -500, -100), FVector(500, 500, 455)));
  Pawn->PawnTickFlags |= APawn::bWalksWhenSimulated;
  Pawn->TickSimulated(0.1f);
  EXPECT_EQ(Pawn->PhysicsMode, PHYS_Walking);
  EXPECT_FLOAT_EQ(Pawn->Velocity.Z, 0.f);
}

TEST_F(PawnTickTest, BreathRunningOutRaisesBreathTimerAndEndsAtZero) {
  Pawn->LocalNetRole = ROLE_Authority;
  // After the step of 0.01 about 0.0005 is left. That remainder already counts as run out, and the
  // time is set to exactly 0 rather than left as a tiny rest.
  Pawn->BreathTimeLeft = 0.0005f + 0.01f;
  Pawn->TickSpecial(0.01f);
  EXPECT_EQ(Count("Walker.BreathTimer"), 1);
  EXPECT_EQ(Pawn->BreathTimeLeft, 0.f);
  // A timer that stands at zero is idle: the event comes once when the breath runs out, not on
  // each tick after it.
  Pawn->TickSpecial(0.01f);
  EXPECT_EQ(Count("Walker.BreathTimer"), 1);
  // Only where the pawn is the authority.
  Pawn->LocalNetRole = ROLE_SimulatedProxy;
  Pawn->BreathTimeLeft = 0.0005f;
  Pawn->TickSpecial(0.01f);
  EXPECT_FLOAT_EQ(Pawn->BreathTimeLeft, 0.0005f);
}

// Links player, pawn and weapon by hand, in both directions, because the weapon's tick follows
// these pointers to the buttons. The viewport makes the player a local one, and the two recording
// fire modes log their calls as Mode0 and Mode1.
class WeaponTickTest : public PawnTickTest {
public:
  APlayerController* Player = nullptr;
  ATestRecordingWeapon* Weapon = nullptr;
  ATestRecordingFire* Modes[2] = {};

  void SetUp() override {
    PawnTickTest::SetUp();
    Player = (APlayerController*)Make(APlayerController::StaticClass(), "Player");
    Player->Player = (UPlayer*)Make(UViewport::StaticClass());
    Player->Pawn = Pawn;
    Pawn->Controller = Player;
    Weapon = (ATestRecordingWeapon*)Place(ATestRecordingWeapon::StaticClass(), "Gun", FVector(0, 0, 0));
    Weapon->ResponsiblePawn = Pawn;
    Weapon->LocalNetRole = ROLE_Authority;
    Weapon->WeaponState = 4;
    Pawn->Weapon = Weapon;
    for (INT i = 0; i < 2; i++) {
      Modes[i] = (ATestRecordingFire*)Make(ATestRecordingFire::StaticClass(), *FString::Printf("Mode%d", i));
      Weapon->FireModes[i] = Modes[i];
    }
  }
};

TEST_F(WeaponTickTest, WithSwappedFireButtonsTheAlternateButtonStartsModeZero) {
  // Without swapping, the alternate button belongs to mode 1. Only one button is held, so just one
  // start is expected.
  Player->AltFirePressed = 1;
  Weapon->TickAuthoritative(0.1f);
  EXPECT_EQ(Count("Gun.ClientStartFire"), 1);
  EXPECT_EQ(Count("Mode1.ModeTick"), 1);
  GMoveEvents.clear();
  Weapon->bSwapFireButtons = 1;
  Weapon->TickAuthoritative(0.1f);
  EXPECT_EQ(Count("Gun.ClientStartFire"), 1);
  // Mode 0 is not firing and its (swapped) button is held: it starts.
  Modes[1]->FireFlags |= AWeaponFire::bFiring;
  GMoveEvents.clear();
  Weapon->TickAuthoritative(0.1f);
  EXPECT_EQ(Count("Gun.ClientStartFire"), 1);
  EXPECT_EQ(Count("Gun.ClientStopFire"), 1);
}

TEST_F(WeaponTickTest, AWeaponWhosePawnHoldsAnotherWeaponRunsNoFireLogic) {
  Player->FirePressed = 1;
  Pawn->Weapon = (AWeapon*)Make(AWeapon::StaticClass());
  Weapon->TickAuthoritative(0.1f);
  EXPECT_EQ(Count("Mode0.ModeTick"), 0);
  EXPECT_EQ(Count("Gun.ClientStartFire"), 0);
  // The button is still held and only the pawn's weapon changes, so the missing ticks and starts
  // above came from that link alone.
  Pawn->Weapon = Weapon;
  Weapon->TickAuthoritative(0.1f);
  EXPECT_EQ(Count("Mode0.ModeTick"), 1);
  EXPECT_EQ(Count("Gun.ClientStartFire"), 1);
}

TEST_F(WeaponTickTest, AModeFiringOnReleaseWhileHeldOnlyAccumulatesHeldTime) {
  Modes[0]->FireFlags |= AWeaponFire::bFiring | AWeaponFire::bFiresOnRelease;
  // While the mode is held, each tick only adds its time, 0.25 + 0.25 = 0.5, and the shot waits.
  Modes[0]->ModeTick(0.25f);
  Modes[0]->ModeTick(0.25f);
  EXPECT_FLOAT_EQ(Modes[0]->HeldTime, 0.5f);
  EXPECT_EQ(Count("Mode0.ModeDoFire"), 0);
  // Released, it fires.
  Modes[0]->FireFlags &= ~AWeaponFire::bFiring;
  Modes[0]->ModeTick(0.25f);
  EXPECT_EQ(Count("Mode0.ModeDoFire"), 1);
}

}  // namespace

namespace {

class ControllerTickTest : public PawnTickTest {
public:
  ATestMoveController* Controller = nullptr;
  ATestMovePawn* Watched = nullptr;

  void SetUp() override {
    PawnTickTest::SetUp();
    Controller = (ATestMoveController*)Place(ATestMoveController::StaticClass(), "Watcher", FVector(0, 0, 0));
    Controller->LocalNetRole = ROLE_Authority;
    Pawn->Controller = Controller;
    Controller->Pawn = Pawn;
    // Brought down from 500 to the origin, so that the distances in the cases can be read straight
    // from the coordinates.
    Pawn->Location = FVector(0, 0, 0);
    Watched = (ATestMovePawn*)Place(ATestMovePawn::StaticClass(), "Watched", FVector(100, 0, 0));
    Watched->Controller = Controller;  // any controller
    // The reference for how fast the watched pawn must move to count as heading away; the speeds
    // in the cases are chosen against it.
    Watched->GroundSpeed = 100.f;
    Controller->MonitoredPawn = Watched;
    Controller->MonitorStartLocation = FVector(100, 0, 0);
    Controller->MonitorMaxDistanceSquared = 250000.f;  // 500 units
  }
};

TEST_F(ControllerTickTest, TheMonitoredPawnAlertsWhenItLeavesOrHeadsAway) {
  struct FCase {
    const char* What;
    FVector Location;
    FVector Velocity;
    UBOOL bAlert;
  };
  // 600 squared is 360,000, over the limit of 250,000. In the third row the pawn is about 316
  // away, inside that limit, and it is the 300 from its start that alerts. Heading away takes both
  // enough distance and enough speed: at 300 a speed of 10 alerts and 7 does not, and at 200 even
  // 10 does not.
  const FCase Cases[] = {
      {"standing where it started", FVector(100, 0, 0), FVector(0, 0, 0), 0},
      {"too far from the pawn", FVector(600, 0, 0), FVector(0, 0, 0), 1},
      {"too far from its start", FVector(100, 300, 0), FVector(0, 0, 0), 1},
      {"walking away, far enough", FVector(300, 0, 0), FVector(10, 0, 0), 1},
      {"walking away, near", FVector(200, 0, 0), FVector(10, 0, 0), 0},
      {"walking toward the pawn", FVector(300, 0, 0), FVector(-10, 0, 0), 0},
      {"creeping away", FVector(300, 0, 0), FVector(7, 0, 0), 0},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    GMoveEvents.clear();
    Watched->Location = Case.Location;
    Watched->Velocity = Case.Velocity;
    Controller->Tick(0.1f, LEVELTICK_All);
    EXPECT_EQ(Count("Watcher.MonitoredPawnAlert"), Case.bAlert ? 1 : 0);
  }
  // Without a controller on the monitored pawn it alerts at once.
  GMoveEvents.clear();
  // Back to the position and speed of the first case, which raised no alert, so the missing
  // controller is the only possible cause.
  Watched->Location = FVector(100, 0, 0);
  Watched->Velocity = FVector(0, 0, 0);
  Watched->Controller = nullptr;
  Controller->Tick(0.1f, LEVELTICK_All);
  EXPECT_EQ(Count("Watcher.MonitoredPawnAlert"), 1);
}

TEST_F(ControllerTickTest, TheSightCheckTimerIsThrottledAndTheControllerTakesItsPawnsRotation) {
  // Without a monitored pawn the tick has only the sight check and the rotation left to show.
  Controller->MonitoredPawn = nullptr;
  // A timer below zero means that the check is due on this tick.
  Controller->SightCheckTimer = -0.01f;
  Pawn->Rotation = FRotator(0, 1234, 0);
  Controller->Tick(0.1f, LEVELTICK_All);
  // Probing EnemyNotVisible (an object without a state frame probes every
  // event): the enemy is checked and the timer set to 0.05 to 0.15, then the
  // step is taken off.
  EXPECT_GE(Controller->SightCheckTimer, 0.05f - 0.1f - 1e-5f);
  EXPECT_LE(Controller->SightCheckTimer, 0.15f - 0.1f + 1e-5f);
  EXPECT_EQ(Controller->Rotation, FRotator(0, 1234, 0));
  // Viewports-only ticks skip the controller.
  const FLOAT Timer = Controller->SightCheckTimer;
  Controller->Tick(0.1f, LEVELTICK_ViewportsOnly);
  EXPECT_FLOAT_EQ(Controller->SightCheckTimer, Timer);
}

}  // namespace

namespace {

// A trigger at the origin watches an actor 500 units ahead, within its range of 1000. The player
// stands at the trigger's place and heads the level's controller list, where the trigger looks for
// players. A minimum view dot of 0.9 allows about 26 degrees off the view axis.
class SightTriggerTest : public PawnTickTest {
public:
  ATestSightTrigger* Trigger = nullptr;
  ATestRecordingPlayer* Player = nullptr;
  AActor* Watched = nullptr;

  void SetUp() override {
    PawnTickTest::SetUp();
    Trigger = (ATestSightTrigger*)Place(ATestSightTrigger::StaticClass(), "Trigger", FVector(0, 0, 0));
    Trigger->SightFlags |= ALineOfSightTrigger::bSightEnabled;
    Trigger->MaxSightDistance = 1000.f;
    Trigger->MinViewDot = 0.9f;
    Watched = Place(ATestMovePawn::StaticClass(), "Watched", FVector(500, 0, 0));
    Trigger->WatchedActor = Watched;
    Player = (ATestRecordingPlayer*)Place(ATestRecordingPlayer::StaticClass(), "Player", FVector(0, 0, 0));
    Player->Player = (UPlayer*)Make(UViewport::StaticClass());
    Info->FirstController = Player;
    Info->ElapsedTime = 10.f;
  }
};

TEST_F(SightTriggerTest, ALocalPlayerLookingAtTheWatchedActorTriggersOnlyWhileItIsDrawn) {
  struct FCase {
    const char* What;
    FLOAT Rendered;
    INT Yaw;
    UBOOL bSees;
  };
  // The last check was at 9.2, so a drawing at 9.5 is newer and counts, while one at 9 does not. A
  // yaw of 16384 is a quarter turn, which makes the view dot 0, below the 0.9 required.
  const FCase Cases[] = {
      {"drawn, looked at", 9.5f, 0, 1},
      {"not drawn since the last check", 9.f, 0, 0},
      {"drawn, looked away", 9.5f, 16384, 0},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    GMoveEvents.clear();
    // Each tick moves this time on to the clock's 10, whether or not the actor was seen, so it has
    // to be put back for every case.
    Trigger->LastSightCheckTime = 9.2f;
    Watched->LastRenderedTime = Case.Rendered;
    Player->Rotation = FRotator(0, Case.Yaw, 0);
    Trigger->TickAuthoritative(0.1f);
    EXPECT_EQ(Count("Trigger.PlayerSeesMe"), Case.bSees ? 1 : 0);
    EXPECT_FLOAT_EQ(Trigger->LastSightCheckTime, 10.f);
  }
  // A wall between hides it.
  GMoveEvents.clear();
  // The wall crosses the straight line from the player to the watched actor. Everything else is as
  // in the first case, which did trigger, so the wall alone hides it.
  Model->AddSolid(FBox(FVector(200, -50, -50), FVector(210, 50, 50)));
  Trigger->LastSightCheckTime = 9.2f;
  Watched->LastRenderedTime = 9.5f;
  Player->Rotation = FRotator(0, 0, 0);
  Trigger->TickAuthoritative(0.1f);
  EXPECT_EQ(Count("Trigger.PlayerSeesMe"), 0);
}

TEST_F(SightTriggerTest, APlayerControllerWithoutInputAsksForItAndThenRunsItsPlayerTick) {
  Player->LocalNetRole = ROLE_Authority;
  // The recording player only logs the request for input and creates none. PlayerTick therefore
  // cannot run on this tick, while ServerPlayerTick does not wait for the input.
  Player->Tick(0.1f, LEVELTICK_All);
  EXPECT_EQ(Count("Player.InitInputSystem"), 1);
  EXPECT_EQ(Count("Player.PlayerTick"), 0);
  EXPECT_EQ(Count("Player.ServerPlayerTick"), 1);
  Player->PlayerInput = (UPlayerInput*)Make(UPlayerInput::StaticClass());
  // Unlike the controller in the test before, a player controller is not skipped on a
  // viewports-only tick: PlayerTick runs and the step is added to the total, 0.1 + 0.1 = 0.2.
  Player->Tick(0.1f, LEVELTICK_ViewportsOnly);
  EXPECT_EQ(Count("Player.InitInputSystem"), 1);
  EXPECT_EQ(Count("Player.PlayerTick"), 1);
  EXPECT_FLOAT_EQ(Player->TickTimeTotal, 0.2f);
  // A player controller raises no script Tick of its own.
  EXPECT_EQ(Count("Player.Tick"), 0);
}

}  // namespace
