// The tick steps of pawns and weapons: simulated falling, the breath timer,
// the fire buttons that drive a weapon's modes.
#include <gtest/gtest.h>

#include <algorithm>

#include "Core/Object/Class.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Actors/Info.h"
#include "Engine/Client/Viewport.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/MoveTestDoubles.h"

namespace {

class PawnTickTest : public FEngineLevelTest {
public:
  ATestMovePawn* Pawn = nullptr;
  APhysicsVolume* Volume = nullptr;

  void SetUp() override {
    FEngineLevelTest::SetUp();
    GMoveEvents.clear();
    Pawn = (ATestMovePawn*)Place(ATestMovePawn::StaticClass(), "Walker", FVector(0, 0, 500), 20.f, 40.f);
    Volume = (APhysicsVolume*)Make(APhysicsVolume::StaticClass());
    Volume->Gravity = FVector(0, 0, -1000);
    Pawn->CurrentPhysicsVolume = Volume;
  }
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
  EXPECT_FLOAT_EQ(Pawn->Velocity.Z, -250.f);
  // A pawn that may not fall keeps its speed.
  Pawn->PawnTickFlags |= APawn::bNoSimulatedFalling;
  Pawn->Velocity = FVector(0, 0, 0);
  Pawn->TickSimulated(0.1f);
  EXPECT_EQ(Pawn->PhysicsMode, PHYS_Walking);
  EXPECT_FLOAT_EQ(Pawn->Velocity.Z, 0.f);
}

TEST_F(PawnTickTest, AStandingSimulatedPawnOnAFloorStaysStanding) {
  Model->AddSolid(FBox(FVector(-500, -500, -100), FVector(500, 500, 455)));
  Pawn->PawnTickFlags |= APawn::bWalksWhenSimulated;
  Pawn->TickSimulated(0.1f);
  EXPECT_EQ(Pawn->PhysicsMode, PHYS_Walking);
  EXPECT_FLOAT_EQ(Pawn->Velocity.Z, 0.f);
}

TEST_F(PawnTickTest, BreathRunningOutRaisesBreathTimerAndEndsAtZero) {
  Pawn->LocalNetRole = ROLE_Authority;
  Pawn->BreathTimeLeft = 0.0005f + 0.01f;
  Pawn->TickSpecial(0.01f);
  EXPECT_EQ(Count("Walker.BreathTimer"), 1);
  EXPECT_EQ(Pawn->BreathTimeLeft, 0.f);
  Pawn->TickSpecial(0.01f);
  EXPECT_EQ(Count("Walker.BreathTimer"), 1);
  // Only where the pawn is the authority.
  Pawn->LocalNetRole = ROLE_SimulatedProxy;
  Pawn->BreathTimeLeft = 0.0005f;
  Pawn->TickSpecial(0.01f);
  EXPECT_FLOAT_EQ(Pawn->BreathTimeLeft, 0.0005f);
}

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
  Pawn->Weapon = Weapon;
  Weapon->TickAuthoritative(0.1f);
  EXPECT_EQ(Count("Mode0.ModeTick"), 1);
  EXPECT_EQ(Count("Gun.ClientStartFire"), 1);
}

TEST_F(WeaponTickTest, AModeFiringOnReleaseWhileHeldOnlyAccumulatesHeldTime) {
  Modes[0]->FireFlags |= AWeaponFire::bFiring | AWeaponFire::bFiresOnRelease;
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
