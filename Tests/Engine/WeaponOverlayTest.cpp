// The first-person weapon overlay: the pointer rotation's smoothing, whether
// the overlay draws, and the lean toward the pointer.
#include <gtest/gtest.h>

#include "Core/Foundation/CoreGlobals.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineClasses.h"
#include "Engine/Actors/Inventory.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Client/Viewport.h"
#include "Tests/Support/Engine/EngineTestFixture.h"

namespace {

TEST(WeaponOverlay, StabilizePointerRotationMovesAQuarterWithTheStepTruncated) {
  struct FCase {
    FLOAT Current, Target, MaxStep, Expected;
  } Cases[] = {{0.f, 100.f, 50.f, 12.5f}, {0.f, -100.f, 50.7f, -12.5f}, {10.f, 20.f, 50.f, 12.5f}};
  for (const FCase& C : Cases)
    EXPECT_FLOAT_EQ(AWeapon::StabilizePointerRotation(C.Current, C.Target, C.MaxStep), C.Expected)
        << C.Current << " to " << C.Target;
  EXPECT_NE(FindEngineAWeaponNative("intAWeaponexecSetFatigue"), nullptr);
}

class WeaponOverlayTest : public FEngineTest {
public:
  AWeapon* Weapon = nullptr;
  APawn* Holder = nullptr;
  APlayerController* PC = nullptr;

  void SetUp() override {
    FEngineTest::SetUp();
    Weapon = (AWeapon*)Make(AWeapon::StaticClass());
    Holder = (APawn*)Make(APawn::StaticClass());
    PC = (APlayerController*)Make(APlayerController::StaticClass());
    Holder->Controller = PC;
  }
};

TEST_F(WeaponOverlayTest, AWeaponWithoutHolderOrHiddenByThePlayerDrawsNothing) {
  EXPECT_FALSE(Weapon->PrepareOverlay()) << "no holder";
  Weapon->ResponsiblePawn = Holder;
  PC->HandSidePreference = -1.f;
  EXPECT_TRUE(Weapon->PrepareOverlay());
  EXPECT_EQ(Weapon->HandSide, -1.f);
  PC->HandSidePreference = 2.f;
  EXPECT_FALSE(Weapon->PrepareOverlay());
  EXPECT_EQ(Weapon->HandSide, 2.f);
  PC->HandSidePreference = 1.f;
  EXPECT_FALSE(Weapon->PrepareOverlay()) << "latched until script resets the hand side";
  EXPECT_EQ(Weapon->HandSide, 2.f);
}

TEST_F(WeaponOverlayTest, WithThePointerOffScreenTheWeaponSettlesAtItsRestingLean) {
  UViewport* Viewport = (UViewport*)Make(UViewport::StaticClass());
  Viewport->PlayerActor = PC;
  Viewport->SizeX = 640;
  Viewport->SizeY = 480;
  FRotator Rotation(0, 0, 0);
  for (INT i = 0; i < 100; i++)
    Weapon->UpdatePointerLean(Viewport, Rotation);
  EXPECT_NEAR(Weapon->PointerPitchOffset, -2503, 4);
  EXPECT_EQ(Weapon->PointerYawOffset, 0);
  // On screen at the top right corner the lean heads for +25 degrees each way.
  PC->PlayerControllerFlags |= APlayerController::PointerValid;
  PC->PointerX = 640.f * GPixelAspectRatio;
  PC->PointerY = 0.f;
  for (INT i = 0; i < 100; i++)
    Weapon->UpdatePointerLean(Viewport, Rotation);
  EXPECT_NEAR(Weapon->PointerPitchOffset, 4551, 4);
  EXPECT_NEAR(Weapon->PointerYawOffset, GPixelAspectRatio * 4551.111f, 4);
  FRotator Once(0, 0, 0);
  Weapon->UpdatePointerLean(Viewport, Once);
  EXPECT_EQ(Once.Pitch, Weapon->PointerPitchOffset);
  EXPECT_EQ(Once.Yaw, Weapon->PointerYawOffset);
}

}  // namespace
