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
#include "Core/Object/ScriptLayout.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/TestNativePackageScript.h"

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
    Arm(PC);
    Manager->CurrentViewport = View;
    Manager->DeltaTime = 0.1f;
  }
  // Player plays Me with a steady pointer and the assist's first table
  // entries, in the viewport.
  void Arm(APlayerController* Player) {
    Player->Pawn = Me;
    Player->FieldOfView = Player->DefaultFieldOfView = 85.f;
    Player->PointerConfidence = 255;
    Player->AimAcquireRate[0] = 6.f;
    Player->AimAcquireRange[0] = 1.e6f;
    Player->AimDecayBase[0] = 3.f;
    View->PlayerActor = Player;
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

// A player whose PlayerCalcView puts the camera at Camera (behind its pawn,
// say), looking along the controller's rotation.
class ABehindViewPlayer : public APlayerController {
  DECLARE_CLASS(ABehindViewPlayer, APlayerController, CLASS_Transient, "EngineTest")

public:
  static FVector Camera;
  virtual ~ABehindViewPlayer() { ConditionalDestroy(); }
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override {
    if (Function->GetFName() == FName("PlayerCalcView"))
      ((APlayerController_eventPlayerCalcView_Parms*)Parms)->CameraLocation = Camera;
  }
};
IMPLEMENT_CLASS(ABehindViewPlayer)
SCRIPT_LAYOUT_EMPTY(ABehindViewPlayer)
FVector ABehindViewPlayer::Camera(0.f, 0.f, 0.f);

// Where the game has the trace start at the camera, it is the camera the
// player's view gives, not the pawn's eyes: a pawn between that camera and
// the player's own pawn is under the pointer.
TEST_F(OrbAimAssistTest, TheTraceStartsAtTheCameraThePlayersViewGives) {
  FTestScriptFunction Event(ABehindViewPlayer::StaticClass(), "PlayerCalcView");
  Event.Finish();
  ABehindViewPlayer* Behind = (ABehindViewPlayer*)Place(ABehindViewPlayer::StaticClass(), "Behind", FVector(0, 0, 0));
  Arm(Behind);
  Behind->LevelInfo = Info;
  Info->GameInfo = (AGameInfo*)Make(AGameInfo::StaticClass());
  Info->GameInfo->GameInfoFlags |= UOrbInputManager::GameStickStrafes;
  Me->EyeHeight = 40.f;
  ABehindViewPlayer::Camera = FVector(-400.f, 0.f, 0.f);

  FVector Direction(0, 0, 0), Camera(0, 0, 0);
  UOrbInputManager::GetWorldAimDirection(View, 320.f, 240.f, Direction, Camera);
  EXPECT_EQ(Camera, FVector(-400.f, 0.f, 0.f));
  EXPECT_NEAR(Direction.X, 1.f, 1e-4f);

  APawn* Between = PlaceEnemy(*this, "Between", -200.f, 2);
  Manager->HandleOrbRemotePointer(0.f, 0.f);
  EXPECT_EQ(Behind->AimAssistTarget, Between) << "traced from the camera behind the pawn";
  View->PlayerActor = PC;
}

// A game weapon whose flag word lets the aim assist take vehicles.
class AVehicleTargetingWeapon : public AWeapon {
  DECLARE_CLASS(AVehicleTargetingWeapon, AWeapon, CLASS_Transient, "EngineTest")

public:
  virtual ~AVehicleTargetingWeapon() { ConditionalDestroy(); }
  UBOOL AimAssistTakesVehicles() override { return 1; }
};
IMPLEMENT_CLASS(AVehicleTargetingWeapon)
SCRIPT_LAYOUT_EMPTY(AVehicleTargetingWeapon)

TEST_F(OrbAimAssistTest, AVehicleIsTakenOnlyByAWeaponThatTargetsVehicles) {
  AVehicle* Car = (AVehicle*)Place(AVehicle::StaticClass(), "Car", FVector(400, 0, 0), 40.f, 40.f);
  Car->TeamIndex = 2;
  Car->HitPoints = 100;
  Manager->HandleOrbRemotePointer(0.f, 0.f);
  EXPECT_EQ(PC->AimAssistTarget, nullptr) << "a plain weapon";
  Me->Weapon = (AWeapon*)Make(AVehicleTargetingWeapon::StaticClass());
  Manager->HandleOrbRemotePointer(0.f, 0.f);
  EXPECT_EQ(PC->AimAssistTarget, Car);
}
