// The remote pointer's sticky aim assist in a test level: a pawn under the
// pointer is taken and held, one of the held target's team is refused, and a
// target no longer under the pointer decays until it is dropped; the trace's
// start, the candidate's controller flags and count, and the level's assist
// level.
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

// The vehicle rule belongs to the game's vehicle (its own aim-assist
// answer): the engine's vehicle is an ordinary pawn to the assist, taken by
// any weapon.
TEST_F(OrbAimAssistTest, TheEnginesVehicleIsTakenLikeAnyPawn) {
  AVehicle* Car = (AVehicle*)Place(AVehicle::StaticClass(), "Car", FVector(400, 0, 0), 40.f, 40.f);
  Car->TeamIndex = 2;
  Car->HitPoints = 100;
  Manager->HandleOrbRemotePointer(0.f, 0.f);
  EXPECT_EQ(PC->AimAssistTarget, Car) << "a plain weapon";
  PC->AimAssistTarget = nullptr;
  PC->AimAssistStrength = 0.f;
  Me->Weapon = (AWeapon*)Make(AVehicleTargetingWeapon::StaticClass());
  Manager->HandleOrbRemotePointer(0.f, 0.f);
  EXPECT_EQ(PC->AimAssistTarget, Car);
}

// A game controller whose camera state word a test sets.
class ACameraStatePlayer : public APlayerController {
  DECLARE_CLASS(ACameraStatePlayer, APlayerController, CLASS_Transient, "EngineTest")

public:
  static DWORD State;
  virtual ~ACameraStatePlayer() { ConditionalDestroy(); }
  DWORD GetGameCameraState() override { return State; }
};
IMPLEMENT_CLASS(ACameraStatePlayer)
SCRIPT_LAYOUT_EMPTY(ACameraStatePlayer)
DWORD ACameraStatePlayer::State = 0;

// Bit 28 of the game camera's state word turns the pointer off: no valid
// pointer, confidence 0, nothing mapped and no target taken.
TEST_F(OrbAimAssistTest, TheGameCamerasPointerOffBitDisablesThePointer) {
  ACameraStatePlayer* Player = (ACameraStatePlayer*)Place(ACameraStatePlayer::StaticClass(), "Gamer", FVector(0, 0, 0));
  Arm(Player);
  APawn* Target = PlaceEnemy(*this, "Target", 400.f, 2);
  const struct {
    DWORD State;
    bool Enabled;
  } Cases[] = {{0x10000000u, false}, {0x80000000u, true}, {0x90000000u, false}};
  for (const auto& Case : Cases) {
    ACameraStatePlayer::State = Case.State;
    Player->PointerConfidence = 255;
    Player->PlayerControllerFlags |= APlayerController::PointerValid;
    Player->PointerX = 0.5f;
    Player->AimAssistTarget = nullptr;
    Player->AimAssistStrength = 0.f;
    Manager->HandleOrbRemotePointer(0.f, 0.f);
    EXPECT_EQ(Player->PointerConfidence, Case.Enabled ? 255 : 0) << Case.State;
    EXPECT_EQ((Player->PlayerControllerFlags & APlayerController::PointerValid) != 0, Case.Enabled) << Case.State;
    EXPECT_EQ(Player->PointerX, Case.Enabled ? 0.f : 0.5f) << Case.State;
    EXPECT_EQ(Player->AimAssistTarget, Case.Enabled ? Target : nullptr) << Case.State;
  }
  ACameraStatePlayer::State = 0;
  View->PlayerActor = PC;
}

// A pawn operating a mounted gun whose muzzle a test places.
class AMountedTestPawn : public APawn {
  DECLARE_CLASS(AMountedTestPawn, APawn, CLASS_Transient, "EngineTest")

public:
  static FVector Muzzle;
  static UBOOL bMounted;
  virtual ~AMountedTestPawn() { ConditionalDestroy(); }
  UBOOL IsMounted() override { return bMounted; }
  UBOOL MountedMuzzleLocation(FVector& Location) override {
    Location = Muzzle;
    return 1;
  }
};
IMPLEMENT_CLASS(AMountedTestPawn)
SCRIPT_LAYOUT_EMPTY(AMountedTestPawn)
FVector AMountedTestPawn::Muzzle(0.f, 0.f, 0.f);
UBOOL AMountedTestPawn::bMounted = 0;

// A mounted pawn traces from its gun's muzzle, a pawn on foot from its eyes:
// an enemy between the muzzle behind and the pawn is under the pointer only
// while mounted.
TEST_F(OrbAimAssistTest, AMountedPawnTracesFromItsGunsMuzzle) {
  AMountedTestPawn* Gunner = (AMountedTestPawn*)Place(AMountedTestPawn::StaticClass(), "Gunner", FVector(0, 0, 0));
  Gunner->TeamIndex = 1;
  Gunner->Weapon = Me->Weapon;
  Me = Gunner;
  Arm(PC);
  AMountedTestPawn::Muzzle = FVector(-400.f, 0.f, 0.f);
  APawn* Between = PlaceEnemy(*this, "Between", -200.f, 2);
  for (const UBOOL bMounted : {0, 1}) {
    AMountedTestPawn::bMounted = bMounted;
    PC->AimAssistTarget = nullptr;
    PC->AimAssistStrength = 0.f;
    PC->PointerConfidence = 255;
    Manager->HandleOrbRemotePointer(0.f, 0.f);
    EXPECT_EQ(PC->AimAssistTarget, bMounted ? Between : nullptr) << bMounted;
  }
  AMountedTestPawn::bMounted = 0;
}

// The candidate's controller flags: bit 30 always keeps the pawn out; bit 28
// only while the pawn's count is at most 1.
TEST_F(OrbAimAssistTest, TheControllersFlagsAndThePawnsCountKeepItOutOfTheAssist) {
  APawn* Target = PlaceEnemy(*this, "Target", 400.f, 2);
  AController* Mind = (AController*)Make(AAIController::StaticClass(), "Mind");
  Target->Controller = Mind;
  const struct {
    DWORD Flags;
    BYTE Count;
    bool bTaken;
  } Cases[] = {{0u, 0, true},           {0x40000000u, 5, false}, {0x10000000u, 0, false},
               {0x10000000u, 1, false}, {0x10000000u, 2, true},  {0x50000000u, 2, false}};
  for (const auto& C : Cases) {
    Mind->ControllerFlags = C.Flags;
    Target->AimAssistCount = C.Count;
    PC->AimAssistTarget = nullptr;
    PC->AimAssistStrength = 0.f;
    Manager->HandleOrbRemotePointer(0.f, 0.f);
    EXPECT_EQ(PC->AimAssistTarget, C.bTaken ? Target : nullptr) << std::hex << C.Flags << " " << (int)C.Count;
  }
}

// On foot the trace starts at the pawn's eyes raised by its view offset: a
// pawn level with the offset view is under the pointer, one level with the
// bare eyes is not.
TEST_F(OrbAimAssistTest, TheTraceStartsAtTheEyesPlusTheViewOffset) {
  APawn* High = (APawn*)Place(APawn::StaticClass(), "High", FVector(400, 0, 230), 20.f, 20.f);
  High->TeamIndex = 2;
  High->HitPoints = 100;
  Me->EyeHeight = 30.f;
  Manager->HandleOrbRemotePointer(0.f, 0.f);
  EXPECT_EQ(PC->AimAssistTarget, nullptr) << "the eyes alone pass under it";
  Me->ViewOffset = FVector(0.f, 0.f, 200.f);
  Manager->HandleOrbRemotePointer(0.f, 0.f);
  EXPECT_EQ(PC->AimAssistTarget, High);
}

// The level's assist level picks the tables' entry, clamped to 0..3.
TEST_F(OrbAimAssistTest, TheLevelsAssistLevelPicksTheTableEntry) {
  APawn* Target = PlaceEnemy(*this, "Target", 400.f, 2);
  PC->LevelInfo = Info;
  const FLOAT Rates[4] = {8.f, 2.f, 4.f, 6.f};
  for (INT i = 0; i < 4; i++) {
    PC->AimAcquireRate[i] = Rates[i];
    PC->AimAcquireRange[i] = 1.e6f;
  }
  const struct {
    BYTE Level;
    FLOAT Strength;  // one frame of 0.1 s at the entry's acquire rate
  } Cases[] = {{0, 0.8f}, {1, 0.2f}, {2, 0.4f}, {3, 0.6f}, {9, 0.6f}};
  for (const auto& C : Cases) {
    Info->AssistLevel = C.Level;
    PC->AimAssistTarget = nullptr;
    PC->AimAssistStrength = 0.f;
    Manager->HandleOrbRemotePointer(0.f, 0.f);
    EXPECT_EQ(PC->AimAssistTarget, Target);
    EXPECT_NEAR(PC->AimAssistStrength, C.Strength, 1e-5f) << (int)C.Level;
  }
}
