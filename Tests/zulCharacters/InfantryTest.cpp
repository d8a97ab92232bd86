// The soldier and infantry pawns: the tick's recoveries and burst, the
// turning fatigue of AI infantry, the axes, and the skin set before drawing.
#include <gtest/gtest.h>

#include "Core/Object/Class.h"
#include "Core/Object/Property.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineGlobals.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Inventory.h"
#include "Engine/Animation/Mesh.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/ShaderMaterial.h"
#include "Engine/Render/Texture.h"
#include "Tests/zulCharacters/zulCharactersTestFixture.h"
#include "zulCharacters/KettrowPawn.h"
#include "zulCharacters/zulCharactersClasses.h"
#include "zulBase/zulWeapon.h"

// A mesh whose instance answers one material for slot 0.
class UTestSkinInstance : public UMeshInstance {
  DECLARE_CLASS(UTestSkinInstance, UMeshInstance, 0, "EngineTest")

public:
  UMaterial* Skin;
  // Done in the class's own destructor, because once the base destructor runs, virtual calls no
  // longer reach this class and its fields are gone.
  virtual ~UTestSkinInstance() { ConditionalDestroy(); }
  UMaterial* GetMaterial(INT Index, AActor* Owner) override { return Index == 0 ? Skin : nullptr; }
};
class UTestSkinMesh : public UMesh {
  DECLARE_CLASS(UTestSkinMesh, UMesh, 0, "EngineTest")

public:
  // Handed to any owner that asks, so a test must set it, and its Skin, before the pawn prepares
  // to draw.
  UTestSkinInstance* Instance;
  virtual ~UTestSkinMesh() { ConditionalDestroy(); }
  UMeshInstance* MeshGetInstance(const AActor* Owner) override { return Instance; }
};
IMPLEMENT_CLASS(UTestSkinInstance)
IMPLEMENT_CLASS(UTestSkinMesh)

namespace {

// One AI soldier in a level with a game. The controller carries no player flag and the game info
// is filled in because turning fatigue depends on both.
class InfantryTest : public FzulCharactersTest {
public:
  void SetUp() override {
    FzulCharactersTest::SetUp();
    Info->GameInfo = (AGameInfo*)Make(AGameInfo::StaticClass());
    Soldier = PlaceSoldier("Soldier");
    AI = (AController*)Make(AController::StaticClass());
    AI->Pawn = Soldier;
    Soldier->Controller = AI;
    Soldier->TurnFatigue = 0.25f;
    Soldier->TurnFatigueInterval = 2.f;
    Soldier->TurnThreshold = 1036;
    Soldier->TurnThresholdAlt = 5000;
  }
  // Moves the level clock before the pawn ticks, since the fatigue check compares its due time
  // with ElapsedTime. Calling Soldier->Tick directly would leave the clock standing.
  UBOOL Tick(FLOAT DeltaTime) {
    Info->ElapsedTime += DeltaTime;
    return Soldier->Tick(DeltaTime, LEVELTICK_All);
  }

  AInfantry* Soldier = nullptr;
  AController* AI = nullptr;
};

TEST_F(InfantryTest, TheTickCountsThePackagesRegistrationAndRecoversPulseAndSpeed) {
  const INT Before = GzulCharactersRegisterNamesCount;
  Soldier->TilePulseSeen = 0.05f;
  Soldier->SpeedScale = 0.99f;
  ASSERT_TRUE(Tick(0.1f));
  EXPECT_EQ(GzulCharactersRegisterNamesCount, Before + 1);
  EXPECT_EQ(Soldier->TilePulseSeen, 0.f) << "held at 0, not negative";
  // A tenth of a second gives back 0.005. At that rate the full second below would add 0.05 and
  // reach 1.045, which is what puts the cap to the test.
  EXPECT_FLOAT_EQ(Soldier->SpeedScale, 0.995f);
  ASSERT_TRUE(Tick(1.f));
  EXPECT_EQ(Soldier->SpeedScale, 1.f) << "capped";
  EXPECT_EQ(Soldier->TilePulseSeen, 0.f);
}

TEST_F(InfantryTest, ADeadSoldierRecoversNothing) {
  Soldier->HitPoints = 0;
  Soldier->TilePulseSeen = 0.5f;
  Tick(0.1f);
  EXPECT_EQ(Soldier->TilePulseSeen, 0.5f);
}

TEST_F(InfantryTest, ABurstWaitsUntilThePawnIsOnTargetAndFiresOnce) {
  Soldier->KettrowPawnFlags |= AKettrowPawn::bFireBurstWhenAimed;
  Soldier->AnimPawnFlags |= AAnimPawn::bAimAt;
  // The pawn aims but its torso has not come round yet. The request has to stay in its flag,
  // unfired, so that a later tick can still carry it out.
  Soldier->AnimPawnFlags2 &= ~AAnimPawn::bTorsoOnTarget;
  EXPECT_FALSE(Soldier->IsAimingAtTarget());
  Tick(0.1f);
  EXPECT_EQ(Field<INT>(Soldier, "Bursts"), 0);
  EXPECT_TRUE(Soldier->KettrowPawnFlags & AKettrowPawn::bFireBurstWhenAimed);

  Soldier->DrawType = 8;  // a static-mesh pawn is always on target
  EXPECT_TRUE(Soldier->IsAimingAtTarget());
  Tick(0.1f);
  EXPECT_EQ(Field<INT>(Soldier, "Bursts"), 1);
  EXPECT_FALSE(Soldier->KettrowPawnFlags & AKettrowPawn::bFireBurstWhenAimed);
  // Still on target, but the burst cleared the request, so the count must not rise again.
  Tick(0.1f);
  EXPECT_EQ(Field<INT>(Soldier, "Bursts"), 1);
}

TEST_F(InfantryTest, AimingFollowsTheTorsoOnlyWhileAimingAtATarget) {
  Soldier->AnimPawnFlags2 |= AAnimPawn::bTorsoOnTarget;
  EXPECT_FALSE(Soldier->IsAimingAtTarget());
  Soldier->AnimPawnFlags |= AAnimPawn::bAimAt;
  EXPECT_TRUE(Soldier->IsAimingAtTarget());
}

// From 65000 to 500 the plain difference is -64500, and adding a turn of 65536 gives 1036. The
// first two cases sit on either side of the limit: a turn equal to the threshold tires, one unit
// less does not.
TEST_F(InfantryTest, TurningFatigueMeasuresTheShortWayRound) {
  struct FCase {
    INT Yaw, Desired, Threshold;
    UBOOL bAlternative;
    UBOOL bTires;
  };
  const FCase Cases[] = {
      {65000, 500, 1036, 0, 1},   // 1036 the short way, not 64500
      {65000, 500, 1037, 0, 0},
      {500, 65000, 1036, 0, 1},
      {65000 + 65536, 500, 1036, 0, 1},  // whole turns in the ints change nothing
      {0, 3000, 1036, 1, 0},      // the alternative threshold (5000) applies
      {0, 6000, 1036, 1, 1},
  };
  for (const FCase& C : Cases) {
    AI->Fatigue = 0.f;
    // A gain of fatigue puts the next check 2 s ahead, and the cases are just 0.1 s apart, so
    // without this reset a tiring case would block the ones after it.
    Soldier->NextTurnFatigueTime = 0.f;
    Soldier->TurnThreshold = C.Threshold;
    // Plain assignment also clears the flag left by an earlier case. With it set, the 5000 from
    // SetUp replaces TurnThreshold, so a turn of 3000 does not tire although it is well over 1036.
    Info->LevelTurnFlags = C.bAlternative ? ALevelInfo::bAlternativeTurnThreshold : 0;
    Soldier->Rotation = FRotator(0, C.Yaw, 0);
    Soldier->DesiredRotation = FRotator(0, C.Desired, 0);
    Tick(0.1f);
    EXPECT_FLOAT_EQ(AI->Fatigue, C.bTires ? 0.25f : 0.f) << C.Yaw << " to " << C.Desired;
  }
}

TEST_F(InfantryTest, FatigueIsCheckedOncePerInterval) {
  Soldier->Rotation = FRotator(0, 0, 0);
  Soldier->DesiredRotation = FRotator(0, 20000, 0);
  Tick(0.1f);
  EXPECT_FLOAT_EQ(AI->Fatigue, 0.25f);
  EXPECT_FLOAT_EQ(Soldier->NextTurnFatigueTime, Info->ElapsedTime + 2.f);
  // One second after the first gain the check is not due. After 1.5 s more, 2.5 s have passed and
  // the same unfinished turn tires the soldier again.
  Tick(1.f);
  EXPECT_FLOAT_EQ(AI->Fatigue, 0.25f);
  Tick(1.5f);
  EXPECT_FLOAT_EQ(AI->Fatigue, 0.5f);
}

TEST_F(InfantryTest, APlayersInfantryAndAGamelessLevelGainNoTurningFatigue) {
  Soldier->Rotation = FRotator(0, 0, 0);
  Soldier->DesiredRotation = FRotator(0, 20000, 0);
  AI->ControllerFlags |= AController::bIsPlayer;
  Tick(0.1f);
  EXPECT_EQ(AI->Fatigue, 0.f);
  AI->ControllerFlags &= ~AController::bIsPlayer;
  AGameInfo* Game = Info->GameInfo;
  Info->GameInfo = nullptr;
  Tick(0.1f);
  EXPECT_EQ(AI->Fatigue, 0.f);
  Info->GameInfo = Game;
  // The gain comes just 0.1 s later, so the two refused ticks did not use up the interval. Had
  // they moved NextTurnFatigueTime on, it would have to wait 2 s.
  Tick(0.1f);
  EXPECT_FLOAT_EQ(AI->Fatigue, 0.25f);
}

TEST_F(InfantryTest, GetAxesGivesForwardRightAndUp) {
  FVector X, Y, Z;
  // 16384 is a quarter of 65536, a turn of 90 degrees: forward swings from X to Y, right from Y to
  // -X, and up stays on Z.
  Soldier->GetAxes(FRotator(0, 16384, 0), X, Y, Z);
  EXPECT_NEAR(X.X, 0.f, 1e-4f);
  EXPECT_NEAR(X.Y, 1.f, 1e-4f);
  EXPECT_NEAR(Y.X, -1.f, 1e-4f);
  EXPECT_NEAR(Y.Y, 0.f, 1e-4f);
  EXPECT_NEAR(Z.Z, 1.f, 1e-4f);
}

TEST_F(InfantryTest, TheSkinGoesIntoTheShadersFirstSlotAndTheHeadColourAlways) {
  UMaterial* Old = (UMaterial*)Make(UTexture::StaticClass());
  UMaterial* Skin = (UMaterial*)Make(UTexture::StaticClass());
  UZulShaderMaterial* Shader = (UZulShaderMaterial*)Make(UZulShaderMaterial::StaticClass());
  Shader->Textures.AddZeroed(1);
  Shader->Textures(0).Textures.AddItem(Old);
  UTestSkinMesh* Mesh = (UTestSkinMesh*)Make(UTestSkinMesh::StaticClass());
  Mesh->Instance = (UTestSkinInstance*)Make(UTestSkinInstance::StaticClass());
  Mesh->Instance->Skin = Shader;
  Soldier->Mesh = Mesh;
  Soldier->HeadHandsColor = FColor(0, 255, 0, 255);
  Soldier->KettrowPawnFlags |= AKettrowPawn::bSkinOverride;

  // Without a texture the material stays; the head colour still applies.
  g_CharacterHeadHands = FPlane(0, 0, 0, 0);
  // The head colour is a global, zeroed above so that a value from an earlier draw cannot pass the
  // check. Colour bytes become fractions, so a green of 255 turns into 1.
  Soldier->SkinTexture = nullptr;
  Soldier->PreRenderActor();
  EXPECT_EQ(Shader->Textures(0).Textures(0), Old);
  EXPECT_EQ(g_CharacterHeadHands, FPlane(0, 1, 0, 1));

  // Without the flag the texture waits.
  Soldier->SkinTexture = Skin;
  Soldier->KettrowPawnFlags &= ~AKettrowPawn::bSkinOverride;
  Soldier->PreRenderActor();
  EXPECT_EQ(Shader->Textures(0).Textures(0), Old);

  Soldier->KettrowPawnFlags |= AKettrowPawn::bSkinOverride;
  Soldier->PreRenderActor();
  EXPECT_EQ(Shader->Textures(0).Textures(0), Skin);

  // A material that is no shader is left alone.
  Mesh->Instance->Skin = Old;
  // The flag and SkinTexture are still set, so the pawn has a skin to apply but finds a plain
  // texture. Nothing is compared; the call just has to return without treating it as a shader.
  Soldier->PreRenderActor();
}

TEST_F(InfantryTest, TheNativeLooksUpByItsExactName) {
  EXPECT_NE(FindzulCharactersAKettrowPawnNative("intAKettrowPawnexecDrawZULHudC"), nullptr);
  // The same name in lower case finds nothing, so the lookup is case-sensitive.
  EXPECT_EQ(FindzulCharactersAKettrowPawnNative("intakettrowpawnexecdrawzulhudc"), nullptr);
  EXPECT_EQ(RegisterzulCharactersClasses(), 2);
  EXPECT_EQ(AInfantry::StaticClass()->GetSuperClass(), AKettrowPawn::StaticClass());
}

}  // namespace

namespace {

// Other packages read two of the soldiers' bools by their bit.
TEST_F(InfantryTest, TheFlagsOtherPackagesReadSitAtTheirBits) {
  struct FCase {
    const char* Name;
    DWORD Mask;
  };
  // These are bits 28 and 27. A bool's bit follows from its place among the declared flags, so
  // adding or removing one ahead of them would move them away from where other packages look.
  for (const FCase& C : {FCase{"bAimAssistWhenStatic", 0x10000000u}, FCase{"bSuppressParaHead", 0x08000000u}}) {
    UBoolProperty* Flag = FindField<UBoolProperty>(Soldier->GetClass(), C.Name);
    ASSERT_NE(Flag, nullptr) << C.Name;
    EXPECT_EQ(Flag->BitMask, C.Mask) << C.Name;
  }
  // The bit means something only within the right word, so the property's byte offset from the
  // start of the object must be that of InfantryFlags.
  EXPECT_EQ(FindField<UBoolProperty>(Soldier->GetClass(), "bSuppressParaHead")->Offset,
            INT((BYTE*)&Soldier->InfantryFlags - (BYTE*)Soldier));
}

}  // namespace

// A fire mode that fires instantly with a damage class.
class ATestInstantFire : public AWeaponFire {
  DECLARE_CLASS(ATestInstantFire, AWeaponFire, CLASS_Transient, "EngineTest")

public:
  virtual ~ATestInstantFire() { ConditionalDestroy(); }
  // Returning a damage class instead of null is what makes this mode count as instant fire in the
  // aim-assist rules.
  UClass* InstantDamageType() override { return ADamageType::StaticClass(); }
};
IMPLEMENT_CLASS(ATestInstantFire)
SCRIPT_LAYOUT_EMPTY(ATestInstantFire)

namespace {

// The soldier's own aim-assist rules: a static-mesh soldier only with its
// flag; a crewed gun by the player's weapon (instant fire the crew does not
// refuse, or a game weapon that targets crewed guns).
TEST_F(InfantryTest, ASoldiersAimAssistRulesFollowItsDrawTypeAndItsGun) {
  APawn* Player = (APawn*)Make(APawn::StaticClass());
  AWeapon* Plain = (AWeapon*)Make(AWeapon::StaticClass());
  AzulWeapon* Targeting = (AzulWeapon*)Make(AzulWeapon::StaticClass());
  Targeting->zulWeaponFlags |= AzulWeapon::bTargetsVehicles;
  AWeapon* Instant = (AWeapon*)Make(AWeapon::StaticClass());
  // The weapon itself is a plain AWeapon, so nothing but its fire mode can get it accepted against
  // the gun.
  Instant->FireModes[0] = (AWeaponFire*)Make(ATestInstantFire::StaticClass());
  ATurretWeapon* Gun = (ATurretWeapon*)Make(ATurretWeapon::StaticClass());
  // Without a gun the draw type decides, and type 8 needs the flag. With a gun the player's weapon
  // decides, and having no weapon at all is a refusal, so the null pointer must be handled before
  // its flags or fire modes are read.
  const struct {
    BYTE DrawType;
    DWORD Flags;
    ATurretWeapon* Turret;
    AWeapon* Weapon;
    UBOOL Accepted;
  } Cases[] = {
      {2, 0, nullptr, Plain, 1},
      {8, 0, nullptr, Plain, 0},
      {8, AKettrowPawn::bAimAssistWhenStatic, nullptr, Plain, 1},
      {2, 0, Gun, nullptr, 0},
      {2, 0, Gun, Plain, 0},
      {2, 0, Gun, Targeting, 1},
      {2, 0, Gun, Instant, 1},
  };
  for (const auto& Case : Cases) {
    Soldier->DrawType = Case.DrawType;
    Soldier->KettrowPawnFlags = Case.Flags;
    Soldier->Turret = Case.Turret;
    Player->Weapon = Case.Weapon;
    EXPECT_EQ(Soldier->AcceptsAimAssistFrom(Player), Case.Accepted)
        << INT(Case.DrawType) << " " << Case.Flags << " " << (Case.Turret != nullptr) << " "
        << (Case.Weapon ? Case.Weapon->GetName() : "none");
  }
  Soldier->Turret = nullptr;
  Soldier->DrawType = 2;
}

}  // namespace
