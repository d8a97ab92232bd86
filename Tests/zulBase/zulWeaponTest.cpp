// The game weapon: the pull-back from walls in steps, fatigue through the
// sights, the hidden weapon, the ammunition panel's colours and clip count,
// the accuracy record the AI reads by name, and the mounted gun's question
// to script.
#include <gtest/gtest.h>

#include <vector>

#include "Core/Foundation/MathUtils.h"
#include "Core/Object/Class.h"
#include "Core/Object/Property.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Canvas/Canvas.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Engine.h"
#include "Tests/Support/Engine/GameEngineTestDoubles.h"
#include "Tests/Support/Engine/PresentationTestDoubles.h"
#include "Tests/Support/Engine/SensesTestDoubles.h"
#include "Tests/Support/EngineFixtures/SkeletalTestMeshes.h"
#include "Tests/zulBase/zulBaseTestFixture.h"
#include "zulBase/zulHUD.h"
#include "zulBase/zulPawn.h"
#include "zulBase/zulWeapon.h"

// A canvas that keeps the colour and source texels of every tile.
class UzulTestTileCanvas : public UCanvas {
  DECLARE_CLASS(UzulTestTileCanvas, UCanvas, CLASS_Transient, "zulBaseTest")

public:
  // U and V are the source texels of the tile's corner, by which a test recognises an icon. Color
  // holds fractions of 1, not bytes.
  struct FTile {
    FLOAT X, Y, U, V;
    FPlane Color;
  };
  // Shared by all canvases and kept between draws, so it must be cleared before a new draw is
  // examined and at the end of a test.
  static std::vector<FTile> Tiles;
  // Destruction has to start here, while the object still has its own type; in a base destructor
  // virtual calls would no longer reach this class.
  virtual ~UzulTestTileCanvas() { ConditionalDestroy(); }
  void DrawTile(UMaterial* Material, FLOAT X, FLOAT Y, FLOAT XL, FLOAT YL, FLOAT U, FLOAT V, FLOAT UL, FLOAT VL,
                FLOAT Z, FPlane Color, FPlane Fog) override {
    // The base method is not called, so nothing is drawn; size, depth, material and fog are
    // dropped.
    Tiles.push_back({X, Y, U, V, Color});
  }
};
IMPLEMENT_CLASS(UzulTestTileCanvas)
std::vector<UzulTestTileCanvas::FTile> UzulTestTileCanvas::Tiles;

namespace {

// A turret class whose script answers true, to be compared with the native class that has no
// script for the event.
const char* const kWeaponTestDeclarations = R"(
package zulWeaponTest
class RefusingTurret extends zulBase.TurretWeapon
  event RejectDamageRequest
    code
      return
      true
    end
)";

// Sets up a weapon that was made but not placed, so its level, level info and holder are linked by
// hand. The pull-back tests call Step repeatedly and read OffsetTarget and WallPullBack after it.
class zulWeaponTest : public FzulBaseTest {
public:
  AzulWeapon* Weapon = nullptr;
  APawn* Holder = nullptr;

  void SetUp() override {
    FzulBaseTest::SetUp();
    Holder = (APawn*)Place(ATestViewPawn::StaticClass(), "Holder", FVector(0.f, 0.f, -200.f));
    Weapon = (AzulWeapon*)Make(AzulWeapon::StaticClass(), "Rifle");
    Weapon->XLevel = Level;
    Weapon->LevelInfo = Info;
    Weapon->ResponsiblePawn = Holder;
    Weapon->CollisionRadius = 10.f;
    // Far below zero, so the smallest offset does not raise the pull-back in tests that do not set
    // it.
    Weapon->MinOffset = -100.f;
    // Every call starts a new step: the step clock lags far behind.
    Weapon->OffsetUpdateTime = -100.f;
  }
  void TearDown() override {
    // The list is static and would otherwise carry tiles into the next test.
    UzulTestTileCanvas::Tiles.clear();
    FzulBaseTest::TearDown();
  }
  // Looks from the origin along +X, the line on which the tests put their wall.
  void Step() { Weapon->OffsetWeaponCollision(FVector(0.f, 0.f, 0.f), FVector(1.f, 0.f, 0.f), 1, 0); }
};

TEST_F(zulWeaponTest, AWallFiftyAheadPullsTheWeaponBackToEightyInEightStepsOfTen) {
  // The wall's near face is at X = 50, and it reaches 500 to either side so that the look along +X
  // must meet it.
  Model->AddSolid(FBox(FVector(50.f, -500.f, -500.f), FVector(70.f, 500.f, 500.f)));
  for (INT i = 1; i <= 8; i++) {
    Step();
    // The target moves by at most 10 in one step, so the distance of 80 takes eight. The pull-back
    // equals it because the step's time has long run out.
    EXPECT_FLOAT_EQ(Weapon->OffsetTarget, 10.f * i) << "step " << i;
    EXPECT_FLOAT_EQ(Weapon->WallPullBack, 10.f * i) << "step " << i;
  }
  Step();
  EXPECT_NEAR(Weapon->OffsetTarget, 80.f, 0.5f) << "120 - (50 - radius 10)";
  // Halfway through a step the pull-back is interpolated.
  Weapon->OffsetStart = 70.f;
  // Halfway at 0.05 s means that a step lasts 0.1 s. Between a start of 70 and a target near 80
  // the pull-back is then about 75.
  Weapon->OffsetUpdateTime = Info->ElapsedTime - 0.05f;
  Step();
  EXPECT_NEAR(Weapon->WallPullBack, 0.5f * (70.f + Weapon->OffsetTarget), 1e-3f);
}

TEST_F(zulWeaponTest, NothingAheadLetsThePullBackFallToTheSmallestOffsetOrZero) {
  // With nothing ahead the target is the larger of MinOffset and 0, so -30 gives 0 and 5 gives 5.
  struct FCase {
    FLOAT MinOffset, Target;
  } Cases[] = {{-30.f, 0.f}, {5.f, 5.f}};
  for (const FCase& C : Cases) {
    Weapon->MinOffset = C.MinOffset;
    // Both are reset, because the second case would otherwise start from the first one's result.
    Weapon->OffsetTarget = Weapon->WallPullBack = 0.f;
    Step();
    EXPECT_FLOAT_EQ(Weapon->OffsetTarget, C.Target) << C.MinOffset;
  }
}

TEST_F(zulWeaponTest, ZoomedThePullBackFreezesUnlessTheWeaponStateIsSeven) {
  Model->AddSolid(FBox(FVector(50.f, -500.f, -500.f), FVector(70.f, 500.f, 500.f)));
  Weapon->WeaponFlags |= AWeapon::bZoomed;
  // No step of 10 from zero gives 33, so an unchanged value shows that the pull-back was frozen
  // and not worked out again.
  Weapon->WallPullBack = 33.f;
  Step();
  Step();
  EXPECT_FLOAT_EQ(Weapon->WallPullBack, 33.f);
  Weapon->WeaponState = 7;
  Step();
  EXPECT_NE(Weapon->WallPullBack, 33.f);
}

TEST_F(zulWeaponTest, ThroughTheSightsOnlyARestChangesFatigueAndStopsItsAnimation) {
  Weapon->Mesh = MakeTestChainMesh(3, "RifleMesh");
  USkeletalMeshInstance* Instance = (USkeletalMeshInstance*)Weapon->Mesh->MeshGetInstance(Weapon);
  ASSERT_NE(Instance, nullptr);
  // Channel 1 has to exist before Channels(1) is indexed below.
  ASSERT_TRUE(Instance->ValidateAnimChannel(1));
  Instance->Channels(1).BlendTarget = 1.f;
  Weapon->SetFatigue(0.7f);
  EXPECT_FLOAT_EQ(Weapon->Fatigue, 0.7f) << "unzoomed, any value";
  Weapon->WeaponFlags |= AWeapon::bZoomed;
  // Zoomed, a value other than 0 is ignored altogether: the old fatigue stays and the animation
  // channel is not touched.
  Weapon->SetFatigue(0.5f);
  EXPECT_FLOAT_EQ(Weapon->Fatigue, 0.7f);
  EXPECT_FLOAT_EQ(Instance->Channels(1).BlendTarget, 1.f);
  // A value of 0 still passes when zoomed, and it also sends channel 1 toward a blend of 0.
  Weapon->SetFatigue(0.f);
  EXPECT_FLOAT_EQ(Weapon->Fatigue, 0.f);
  EXPECT_FLOAT_EQ(Instance->Channels(1).BlendTarget, 0.f);
  // The animation fades out through a blend instead of being cut off.
  EXPECT_TRUE(Instance->Channels(1).bBlending);
}

TEST_F(zulWeaponTest, AHiddenHandSideDrawsNeitherOverlay) {
  std::vector<FDrawnActor> Drawn;
  UTestRecordingCanvas* Canvas = (UTestRecordingCanvas*)Make(UTestRecordingCanvas::StaticClass());
  Canvas->Drawn = &Drawn;
  APlayerController* PC = (APlayerController*)Make(APlayerController::StaticClass());
  Holder->Controller = PC;
  // The preference 2 hides the weapon, so both overlays return without drawing it.
  PC->HandSidePreference = 2.f;
  Weapon->RenderOrbOverlays(Canvas);
  Weapon->RenderZoomedOverlay(Canvas, 20.f);
  EXPECT_TRUE(Drawn.empty());
  PC->HandSidePreference = 1.f;
  Weapon->HandSide = 1.f;
  Weapon->RenderOrbOverlays(Canvas);
  // Fatal on failure, because the next line indexes the first entry.
  ASSERT_EQ(Drawn.size(), 1u);
  EXPECT_EQ(Drawn[0].Actor, Weapon);
  // The canvas object may outlive this function while Drawn is a local, so the pointer is cleared
  // before it would dangle.
  Canvas->Drawn = nullptr;
}

// With the pointer off screen both overlays head for the resting pitch, each
// by its own reach: 25 degrees unzoomed, half the first aim arc through the
// sights, where a downward lean turns the weapon only half as far.
TEST_F(zulWeaponTest, EachOverlayLeansTowardTheRestingPointerByItsOwnReach) {
  // GEngine is global, so it is saved here and put back at the end. The checks in between are
  // non-fatal, so a failed one does not skip the restore.
  UEngine* SavedEngine = GEngine;
  UTestGameEngine* Engine = (UTestGameEngine*)Make(UTestGameEngine::StaticClass());
  UTestFrameClient* Client = (UTestFrameClient*)Make(UTestFrameClient::StaticClass());
  Engine->Client = Client;
  GEngine = Engine;
  UViewport* Viewport = Client->NewViewport(NAME_None);
  Viewport->SizeX = 640;
  Viewport->SizeY = 480;
  APlayerController* PC = (APlayerController*)Make(APlayerController::StaticClass());
  PC->XLevel = Level;
  PC->HandSidePreference = 1.f;
  Viewport->PlayerActor = PC;
  Holder->Controller = PC;
  std::vector<FDrawnActor> Drawn;
  UTestRecordingCanvas* Canvas = (UTestRecordingCanvas*)Make(UTestRecordingCanvas::StaticClass());
  Canvas->Drawn = &Drawn;
  Weapon->ActorFlags2 |= AActor::bMoveAllowed;
  Weapon->RenderOrbOverlays(Canvas);
  // -0.55 x 4551 is about -2503 and a quarter of it -625.8, cut to -625. One call covers only a
  // quarter of the way to the resting pitch.
  EXPECT_EQ(Weapon->PointerPitchOffset, -625) << "a quarter of -0.55 x 4551";
  EXPECT_EQ(Weapon->Rotation.Pitch, -625);
  // Back to zero, so the next overlay's quarter step is measured from the same start.
  Weapon->PointerPitchOffset = 0;
  Weapon->RenderZoomedOverlay(Canvas, 20.f);
  // Half of the 20 degree arc is 10 degrees, or 1820 rotation units; x -0.55 is about -1001 and a
  // quarter of that is -250.
  EXPECT_EQ(Weapon->PointerPitchOffset, -250) << "a quarter of -0.55 x 10 degrees";
  EXPECT_EQ(Weapon->Rotation.Pitch, -125) << "halved downward";
  Weapon->PointerPitchOffset = 0;
  // An arc of 80 would give about -1001 here; the result of -250 shows that the arc from the first
  // zoomed call is kept.
  Weapon->RenderZoomedOverlay(Canvas, 80.f);
  EXPECT_EQ(Weapon->PointerPitchOffset, -250) << "the first call's arc holds";
  EXPECT_EQ(Drawn.size(), 3u);
  Canvas->Drawn = nullptr;
  GEngine = SavedEngine;
}

// Adds a recording canvas, a game HUD and ammunition to the weapon. The tests set ammunition
// counts, call DrawZULHud and look up the drawn icons by their texel column.
class zulWeaponPanelTest : public zulWeaponTest {
public:
  UzulTestTileCanvas* Canvas = nullptr;
  AzulHUD* HUD = nullptr;
  AAmmunition* Ammo = nullptr;

  void SetUp() override {
    // Comes first because it makes the weapon that the lines below fill in.
    zulWeaponTest::SetUp();
    Canvas = (UzulTestTileCanvas*)Make(UzulTestTileCanvas::StaticClass());
    Canvas->ClipWidth = 640.f;
    Canvas->ClipHeight = 480.f;
    HUD = (AzulHUD*)Make(AzulHUD::StaticClass());
    HUD->IconScaleX = HUD->IconScaleY = 1.f;
    Ammo = (AAmmunition*)Make(AAmmunition::StaticClass());
    Weapon->Ammunition = Ammo;
    // The two icons get different texel columns, so IconColor can tell the bullet tile (100) from
    // the clip tile (200).
    Weapon->AmmoIconU = 100;
    Weapon->ClipIconU = 200;
    Weapon->AmmoChangeTime = Info->ElapsedTime - 10.f;
  }
  // The colour of the icon tile drawn from texel column U, as bytes.
  std::vector<INT> IconColor(FLOAT U) {
    // Returns the first match in drawing order, so tiles left from an earlier draw would hide
    // newer ones. Exact comparison works because the columns are small whole numbers.
    for (const auto& T : UzulTestTileCanvas::Tiles)
      if (T.U == U)
        return {appRound(T.Color.X * 255.f), appRound(T.Color.Y * 255.f), appRound(T.Color.Z * 255.f),
                appRound(T.Color.W * 255.f)};
    // Reports the missing tile without ending the test; the empty list returned then fails the
    // caller's comparison too.
    ADD_FAILURE() << "no tile from " << U;
    return {};
  }
};

TEST_F(zulWeaponPanelTest, TwoBulletsShowRedThreeBeige) {
  struct FCase {
    INT Bullets;
    std::vector<INT> Color;
  } Cases[] = {{2, {185, 48, 38, 51}}, {3, {228, 220, 197, 51}}};
  for (const FCase& C : Cases) {
    // Without this the second case would find the first case's red tile.
    UzulTestTileCanvas::Tiles.clear();
    Weapon->ClipAmmo = C.Bullets;
    Weapon->DrawZULHud(Canvas, HUD, nullptr, 0);
    EXPECT_EQ(IconColor(100.f), C.Color) << C.Bullets;
  }
  // The panel sits at the canvas's lower right corner.
  EXPECT_FLOAT_EQ(Weapon->AmmoPanelX, 640.f - 72.f);
  // On the 640 x 480 canvas the corner values are 568 for X and 434 for Y.
  EXPECT_FLOAT_EQ(Weapon->ClipPanelY, 480.f - 46.f);
}

TEST_F(zulWeaponPanelTest, SeventyFiveRoundsWithFifteenOfThirtyLoadedShowTwoClipsInRed) {
  // Two seconds left shows the clip count at full alpha; below one second it fades.
  Weapon->ClipCountTime = 2.f;
  Weapon->ClipSize = 30;
  Weapon->ClipAmmo = 15;
  // AmmoAmount includes the loaded rounds: 75 - 15 = 60 spare rounds fill exactly two clips.
  Ammo->AmmoAmount = 75;
  Weapon->DrawZULHud(Canvas, HUD, nullptr, 0);
  EXPECT_EQ(IconColor(200.f), std::vector<INT>({185, 48, 38, 255})) << "ceil(60 / 30) = 2 clips";
  // 106 - 15 = 91 spare rounds, one more than three clips hold, so a fourth is counted and the
  // colour changes to beige.
  Ammo->AmmoAmount = 106;
  UzulTestTileCanvas::Tiles.clear();
  Weapon->DrawZULHud(Canvas, HUD, nullptr, 0);
  EXPECT_EQ(IconColor(200.f), std::vector<INT>({228, 220, 197, 255})) << "ceil(91 / 30) = 4 clips";
}

TEST_F(zulWeaponPanelTest, AWeaponWithoutClipsShowsNoneAndTheCountFadesWithTime) {
  Weapon->ClipCountTime = 0.5f;
  Weapon->ClipCountLastTime = Info->ElapsedTime - 0.25f;
  // A clip size of 0 must be handled apart, since the clip count is otherwise a division by it.
  Weapon->ClipSize = 0;
  Ammo->AmmoAmount = 40;
  Weapon->DrawZULHud(Canvas, HUD, nullptr, 0);
  EXPECT_EQ(IconColor(200.f), std::vector<INT>({185, 48, 38, 127})) << "0 clips, alpha 255 x 0.5";
  Weapon->DrawZULHud(Canvas, HUD, nullptr, 1);
  // The 0.25 s since ClipCountLastTime is taken from 0.5. The time stamp then moves up to now, so
  // the same span is not taken twice.
  EXPECT_FLOAT_EQ(Weapon->ClipCountTime, 0.25f);
  EXPECT_FLOAT_EQ(Weapon->ClipCountLastTime, Info->ElapsedTime);
  // Only a game HUD gets the panel.
  UzulTestTileCanvas::Tiles.clear();
  // A plain AHUD is not a game HUD, so the call draws nothing.
  Weapon->DrawZULHud(Canvas, (AHUD*)Make(AHUD::StaticClass()), nullptr, 0);
  EXPECT_TRUE(UzulTestTileCanvas::Tiles.empty());
}

TEST_F(zulWeaponTest, TheAIReadsBothAccuracyTablesByName) {
  // The values differ between the tables and within them, so the result shows which table and
  // which entry was read: here the third, 500 or 50.
  Weapon->Accuracy.SinglePlay = {100, 300, 500, 900, 0.5f};
  Weapon->Accuracy.NetworkPlay = {10, 30, 50, 90, 2.f};
  AController* Mind = (AController*)Make(AAIController::StaticClass(), "Mind");
  Mind->XLevel = Level;
  Mind->LevelInfo = Info;
  Mind->Pawn = Holder;
  Holder->Controller = Mind;
  // Scales of 1 leave the table's value unchanged in the result.
  for (FLOAT& Scale : Mind->StanceErrorScale)
    Scale = 1.f;
  Mind->Fatigue = 1.f;
  // Not a value from either table, so the call must have written its result here.
  INT MaxError = -1;
  Mind->CalculateNPCWeaponError(0, Weapon, MaxError, 9);
  EXPECT_EQ(MaxError, 500) << "tired and standing still, single play";
  Info->NetworkMode = NM_ListenServer;
  // The network mode and this flag are set together; with both in place the second table is used.
  Info->LevelFlags |= ALevelInfo::bUseNetworkAccuracy;
  Mind->CalculateNPCWeaponError(0, Weapon, MaxError, 9);
  EXPECT_EQ(MaxError, 50) << "the network table";
}

TEST_F(zulWeaponTest, TheMountedGunAsksScriptWhetherItsCrewRejectsDamage) {
  // Composed first, because the class is looked up by name right after.
  ASSERT_NE(ComposeScriptPackage("zulWeaponTest", kWeaponTestDeclarations), nullptr);
  UClass* Refusing =
      (UClass*)UObject::StaticFindObject(UClass::StaticClass(), nullptr, "zulWeaponTest.RefusingTurret");
  ASSERT_NE(Refusing, nullptr);
  ATurretWeapon* Gun = (ATurretWeapon*)Make(Refusing);
  Gun->LevelInfo = Info;
  // The native call runs the script's event and returns its answer.
  EXPECT_TRUE(Gun->eventRejectDamageRequest(Holder, Holder, nullptr));
  ATurretWeapon* Plain = (ATurretWeapon*)Make(ATurretWeapon::StaticClass());
  Plain->LevelInfo = Info;
  EXPECT_FALSE(Plain->eventRejectDamageRequest(Holder, Holder, nullptr)) << "no script: not rejected";
}

}  // namespace

namespace {

// The pointer's rules come from the flag word (bits 18, 24, 25) and the two
// zoom-turn factors; a pawn at a mounted gun counts as mounted.
TEST_F(zulWeaponTest, ThePointersRulesComeFromTheFlagWordAndTheZoomFactors) {
  // The first row has no flag and the next three have one each, so a question that reads the wrong
  // bit fails. The last row uses plain masks instead of the names, which ties the named flags to
  // their bit positions.
  const struct {
    DWORD Flags;
    UBOOL bStrafes, bVehicles, bHalves;
  } Cases[] = {{0, 0, 0, 0},
               {AzulWeapon::bStrafeWhenZoomed, 1, 0, 0},
               {AzulWeapon::bTargetsVehicles, 0, 1, 0},
               {AzulWeapon::bHalfPointerTurn, 0, 0, 1},
               {0x00040000u | 0x01000000u | 0x02000000u, 1, 1, 1}};
  for (const auto& C : Cases) {
    Weapon->zulWeaponFlags = C.Flags;
    // Compared with 1 and not just with non-zero, so the questions must return 0 or 1 and not the
    // masked bit itself.
    EXPECT_EQ(Weapon->StrafesWhenZoomed(), C.bStrafes) << C.Flags;
    EXPECT_EQ(Weapon->AimAssistTakesVehicles(), C.bVehicles) << C.Flags;
    EXPECT_EQ(Weapon->HalvesPointerTurn(), C.bHalves) << C.Flags;
  }
  Weapon->ZoomTurnFactor = 0.5f;
  Weapon->ZoomTurnMultiplier = 0.8f;
  // The two factors are multiplied: 0.5 x 0.8 = 0.4.
  EXPECT_FLOAT_EQ(Weapon->ZoomTurnScale(), 0.4f);

  AzulPawn* Gunner = (AzulPawn*)Make(AzulPawn::StaticClass(), "Gunner");
  EXPECT_FALSE(Gunner->IsMounted());
  // Setting Turret alone is enough to make the pawn count as mounted.
  Gunner->Turret = (ATurretWeapon*)Make(ATurretWeapon::StaticClass(), "Gun");
  EXPECT_TRUE(Gunner->IsMounted());
}

}  // namespace
