// The remote pointer's sticky aim assist in a test level: a pawn under the
// pointer is taken and held, one of the held target's team is refused, and a
// target no longer under the pointer decays until it is dropped.
#include <gtest/gtest.h>

#include "Core/Object/Class.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Inventory.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Game/Level.h"
#include "OrbDrv/OrbClient.h"
#include "OrbDrv/OrbInputManager.h"
#include "OrbDrv/OrbViewport.h"
#include "Tests/Support/Engine/LevelTestFixture.h"

class OrbAimAssistTest : public FEngineLevelTest {
public:
  UOrbClient* Client = nullptr;
  UOrbInputManager* Manager = nullptr;
  UOrbViewport* View = nullptr;
  APlayerController* PC = nullptr;
  APawn* Me = nullptr;

  void SetUp() override {
    FEngineLevelTest::SetUp();
    RegisterOrbDrvClasses();
    Client = ConstructObject<UOrbClient>(UOrbClient::StaticClass(), UObject::GetTransientPackage());
    Client->Init(nullptr);
    Manager = Client->InputManager;
    View = (UOrbViewport*)Client->NewViewport(NAME_None);
    View->SizeX = 640;
    View->SizeY = 480;
    PC = (APlayerController*)Place(APlayerController::StaticClass(), "Player", FVector(0, 0, 0));
    Me = (APawn*)Place(APawn::StaticClass(), "Me", FVector(0, 0, 0));
    Me->TeamIndex = 1;
    Me->Weapon = (AWeapon*)Make(AWeapon::StaticClass());
    PC->Pawn = Me;
    PC->FieldOfView = PC->DefaultFieldOfView = 85.f;
    PC->PointerConfidence = 255;
    PC->AimAcquireRate[0] = 6.f;
    PC->AimAcquireRange[0] = 1.e6f;
    PC->AimDecayBase[0] = 3.f;
    View->PlayerActor = PC;
    Manager->CurrentViewport = View;
    Manager->DeltaTime = 0.1f;
  }
};

APawn* PlaceEnemy(OrbAimAssistTest& T, const TCHAR* Name, FLOAT X, BYTE Team) {
  APawn* Pawn = (APawn*)T.Place(APawn::StaticClass(), Name, FVector(X, 0, 0), 40.f, 40.f);
  Pawn->TeamIndex = Team;
  Pawn->HitPoints = 100;
  return Pawn;
}

TEST_F(OrbAimAssistTest, AHeldTargetsTeamIsRefusedAndTheTargetDecays) {
  auto Aim = [&] { Manager->HandleOrbRemotePointer(0.f, 0.f); };
  APawn* Target = PlaceEnemy(*this, "Target", 400.f, 2);
  Aim();
  ASSERT_EQ(PC->AimAssistTarget, Target) << "the pawn under the pointer is taken";
  EXPECT_NEAR(PC->AimAssistStrength, 0.6f, 1e-5f);
  EXPECT_FALSE(PC->PlayerControllerFlags & APlayerController::TargetFriendly);
  // Held, the target's own team is no candidate: it decays.
  Aim();
  EXPECT_EQ(PC->AimAssistTarget, Target);
  EXPECT_NEAR(PC->AimAssistStrength, 0.3f, 1e-5f);
  // A pawn of another team in front is taken, and so is the first again once
  // that one is out of the way.
  APawn* Third = PlaceEnemy(*this, "Third", 200.f, 3);
  Aim();
  EXPECT_EQ(PC->AimAssistTarget, Third);
  EXPECT_NEAR(PC->AimAssistStrength, 0.9f, 1e-5f);
  Third->SetCollision(0, 0, 0);
  Aim();
  EXPECT_EQ(PC->AimAssistTarget, Target);
  EXPECT_EQ(PC->AimAssistStrength, 1.f);
  // A pawn of the held target's team is refused; the target decays until dropped.
  PlaceEnemy(*this, "Other", 300.f, 2);
  Aim();
  EXPECT_EQ(PC->AimAssistTarget, Target);
  EXPECT_NEAR(PC->AimAssistStrength, 0.7f, 1e-5f);
  Aim();
  Aim();
  EXPECT_NEAR(PC->AimAssistStrength, 0.1f, 1e-5f);
  Aim();
  EXPECT_EQ(PC->AimAssistTarget, nullptr) << "dropped below 0.05";
  EXPECT_EQ(PC->AimAssistStrength, 0.f);
  // Without a pawn nothing is held.
  Aim();
  EXPECT_NE(PC->AimAssistTarget, nullptr);
  PC->Pawn = nullptr;
  Aim();
  EXPECT_EQ(PC->AimAssistTarget, nullptr);
  EXPECT_EQ(PC->AimAssistStrength, 0.f);
}
