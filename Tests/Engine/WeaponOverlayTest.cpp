// The first-person weapon overlay: the pointer rotation's smoothing, whether
// the overlay draws, the lean toward the pointer, and the whole overlay drawn
// on a recording canvas.
#include <gtest/gtest.h>

#include <algorithm>

#include "Core/Foundation/CoreGlobals.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineClasses.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Inventory.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Canvas/Canvas.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Render/DynamicActor.h"
#include "Engine/Game/Level.h"
#include "Tests/Support/Engine/EngineTestFixture.h"
#include "Tests/Support/Engine/GameEngineTestDoubles.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/PresentationTestDoubles.h"
#include "Tests/Support/Engine/RecordingRenderInterface.h"
#include "Tests/Support/Engine/SensesTestDoubles.h"
#include "Tests/Support/TestNativePackageScript.h"

namespace {

// The remaining difference is limited to the step, whose fraction is dropped, and a quarter of the
// result is added. From 0 to 100 with step 50 that gives 50 / 4 = 12.5; step 50.7 counts as 50, so
// the second case gives -12.5 and not -12.675. From 10 to 20 the difference is below the step, so
// the result is 10 + 10 / 4 = 12.5.
TEST(WeaponOverlay, StabilizePointerRotationMovesAQuarterWithTheStepTruncated) {
  struct FCase {
    FLOAT Current, Target, MaxStep, Expected;
  } Cases[] = {{0.f, 100.f, 50.f, 12.5f}, {0.f, -100.f, 50.7f, -12.5f}, {10.f, 20.f, 50.f, 12.5f}};
  for (const FCase& C : Cases)
    EXPECT_FLOAT_EQ(AWeapon::StabilizePointerRotation(C.Current, C.Target, C.MaxStep), C.Expected)
        << C.Current << " to " << C.Target;
  // The native is bound by its name string, so renaming it on one side alone makes this lookup
  // return null.
  EXPECT_NE(FindEngineAWeaponNative("intAWeaponexecSetFatigue"), nullptr);
}

// Bare objects without a level, enough to call the overlay's helper methods directly. SetUp leaves
// the weapon without a holder, which the first test relies on for its opening check.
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
    // The hand side preference is reached from the weapon through its holder and the holder's
    // controller, so this link has to exist before a preference can take effect.
    Holder->Controller = PC;
  }
};

// The steps build on each other: PrepareOverlay copies the player's preference into HandSide, and
// the value 2 hides the weapon. Once HandSide is 2 the preference is no longer copied, so going
// back to 1 has no effect here.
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

// Rotation units are 65536 to a full turn, so 25 degrees is 4551.1 units and the resting pitch of
// -0.55 times that is about -2503.
TEST_F(WeaponOverlayTest, WithThePointerOffScreenTheWeaponSettlesAtItsRestingLean) {
  UViewport* Viewport = (UViewport*)Make(UViewport::StaticClass());
  Viewport->PlayerActor = PC;
  Viewport->SizeX = 640;
  Viewport->SizeY = 480;
  FRotator Rotation(0, 0, 0);
  // A hundred quarter steps are ample to converge. The offsets are integers, so once a quarter of
  // the remaining distance is below one unit the truncation can stop the approach short, hence the
  // tolerance of 4.
  for (INT i = 0; i < 100; i++)
    Weapon->UpdatePointerLean(Viewport, Rotation);
  EXPECT_NEAR(Weapon->PointerPitchOffset, -2503, 4);
  EXPECT_EQ(Weapon->PointerYawOffset, 0);
  // On screen at the top right corner the lean heads for +25 degrees each way.
  PC->PlayerControllerFlags |= APlayerController::PointerValid;
  // The horizontal position is scaled by the pixel aspect ratio, and the expected yaw below
  // carries the same factor; the pitch does not.
  PC->PointerCanvasX = 640.f * GPixelAspectRatio;
  PC->PointerCanvasY = 0.f;
  for (INT i = 0; i < 100; i++)
    Weapon->UpdatePointerLean(Viewport, Rotation);
  EXPECT_NEAR(Weapon->PointerPitchOffset, 4551, 4);
  EXPECT_NEAR(Weapon->PointerYawOffset, GPixelAspectRatio * 4551.111f, 4);
  // A rotation starting at zero shows what one call contributes: the lean already settled above,
  // on both axes.
  FRotator Once(0, 0, 0);
  Weapon->UpdatePointerLean(Viewport, Once);
  EXPECT_EQ(Once.Pitch, Weapon->PointerPitchOffset);
  EXPECT_EQ(Once.Yaw, Weapon->PointerYawOffset);
}

// A weapon held by a pawn of a player controller, in the test level, drawn
// on a recording canvas; fire modes 0 and 2 exist.
class WeaponRenderOverlaysTest : public FEngineLevelTest {
public:
  UClass* WeaponClass = nullptr;
  AWeapon* Weapon = nullptr;
  ATestViewPawn* Holder = nullptr;
  APlayerController* PC = nullptr;
  UTestRecordingCanvas* Canvas = nullptr;
  std::vector<FDrawnActor> Drawn;
  std::vector<std::string> Events;
  // GEngine is a global that one of the tests replaces, so its value is kept here and put back in
  // TearDown.
  UEngine* SavedEngine = nullptr;

  void SetUp() override {
    // The weapon's by-name natives bind as the packages load.
    static const INT WeaponLookup = AddNativeLookup(FindEngineAWeaponNative);
    (void)WeaponLookup;
    FEngineLevelTest::SetUp();
    SavedEngine = GEngine;
    // The overlay takes its roll from the class default object, not from the weapon itself. A
    // class made for the test can have a default roll of 1000 while AWeapon's own default stays
    // untouched.
    WeaponClass = MakeTestScriptClass("OverlayWeapon", AWeapon::StaticClass());
    ((AWeapon*)WeaponClass->GetDefaultObject())->Rotation.Roll = 1000;
    Weapon = (AWeapon*)Make(WeaponClass, "Gun");
    Weapon->XLevel = Level;
    Weapon->LevelInfo = Info;
    Weapon->ActorFlags2 |= AActor::bMoveAllowed;
    Weapon->OverlayFOV = 55.f;
    // These values make both limits visible: 2.55 * 4 = 10.2 exceeds the maximum of 8, so the cap
    // decides the pull-back, and 10 * 2.55 = 25.5 shows the pitch being truncated to 25.
    Weapon->WallPullBack = 2.55f;
    Weapon->WallPullBackScale = 4.f;
    Weapon->WallPullBackMax = 8.f;
    Holder = (ATestViewPawn*)Make(ATestViewPawn::StaticClass(), "Holder");
    Holder->XLevel = Level;
    Holder->LevelInfo = Info;
    Holder->Location = FVector(100.f, 0.f, 0.f);
    // A yaw of 16384 is a quarter turn, which faces +Y. The answer is static and outlives the
    // test, so TearDown resets it.
    ATestViewPawn::ViewRotationAnswer = FRotator(0, 16384, 0);
    // Four different components, so a channel copied to the wrong place would show in the
    // comparison.
    Holder->LightingColor = FColor(9, 8, 7, 6);
    PC = (APlayerController*)Make(APlayerController::StaticClass());
    Holder->Controller = PC;
    PC->HandSidePreference = 1.f;
    Weapon->ResponsiblePawn = Holder;
    // Slot 1 is left out on purpose: drawing the muzzle flashes has to step over a gap instead of
    // stopping at it.
    for (INT i : {0, 2}) {
      ATestRecordingWeaponFire* Mode = (ATestRecordingWeaponFire*)Make(ATestRecordingWeaponFire::StaticClass());
      Mode->Events = &Events;
      Weapon->FireModes[i] = Mode;
    }
    Canvas = (UTestRecordingCanvas*)Make(UTestRecordingCanvas::StaticClass(), "Canvas");
    Canvas->Drawn = &Drawn;
  }
  // The recording objects hold raw pointers to vectors owned by this fixture. They are cleared
  // while Weapon and Canvas can still be reached, before the base class tears down.
  void TearDown() override {
    ATestViewPawn::ViewRotationAnswer = FRotator(0, 0, 0);
    GEngine = SavedEngine;
    for (AWeaponFire* Mode : Weapon->FireModes)
      if (Mode)
        ((ATestRecordingWeaponFire*)Mode)->Events = nullptr;
    Canvas->Drawn = nullptr;
    FEngineLevelTest::TearDown();
  }
};

// The same latch as in PrepareOverlay's own test, here seen through RenderOverlays: a hidden
// weapon must leave neither a drawn actor nor a muzzle flash event.
TEST_F(WeaponRenderOverlaysTest, AWeaponWithoutAHolderOrHiddenByThePlayerDrawsNothing) {
  Weapon->ResponsiblePawn = nullptr;
  Weapon->RenderOverlays(Canvas);
  EXPECT_TRUE(Drawn.empty());
  Weapon->ResponsiblePawn = Holder;
  PC->HandSidePreference = 2.f;
  Weapon->RenderOverlays(Canvas);
  EXPECT_EQ(Weapon->HandSide, 2.f);
  PC->HandSidePreference = 1.f;
  Weapon->RenderOverlays(Canvas);
  EXPECT_TRUE(Drawn.empty()) << "the hidden hand side stays latched";
  EXPECT_TRUE(Events.empty()) << "no muzzle flash either";
  // Any hand side other than 2 would release the latch; the next call then takes the preference of
  // 1 and draws.
  Weapon->HandSide = 0.f;
  Weapon->RenderOverlays(Canvas);
  EXPECT_EQ(Drawn.size(), 1u) << "script reset the hand side";
}

TEST_F(WeaponRenderOverlaysTest, TheWeaponIsPlacedPulledBackTurnedAndDrawnWithItsFieldOfView) {
  Weapon->RenderOverlays(Canvas);
  // One event for each of the two fire modes present, with the canvas passed along as the
  // argument.
  EXPECT_EQ(Events, (std::vector<std::string>{"DrawMuzzleFlash Canvas", "DrawMuzzleFlash Canvas"}));
  ASSERT_EQ(Drawn.size(), 1u);
  EXPECT_EQ(Drawn[0].Actor, Weapon);
  EXPECT_EQ(Drawn[0].FOV, 55.f);
  // The flag is cleared again before RenderOverlays returns, so its value during the draw has to
  // come from the canvas's record.
  EXPECT_TRUE(Drawn[0].bDrawingOverlay) << "marked while drawn";
  EXPECT_EQ(Weapon->InventoryFlags & AInventory::bDrawingOverlay, 0u) << "and not after";
  EXPECT_EQ(Weapon->LightingColor, FColor(9, 8, 7, 6));
  // Pull-back min(2.55 * 4, 8) = 8 units against the view (facing +Y).
  const FVector Expected = Holder->Location + Holder->CalcDrawOffset(Weapon) + FVector(0.f, -8.f, 0.f);
  EXPECT_NEAR(Weapon->Location.X, Expected.X, 1e-3f);
  EXPECT_NEAR(Weapon->Location.Y, Expected.Y, 1e-3f);
  EXPECT_NEAR(Weapon->Location.Z, Expected.Z, 1e-3f);
  // Pitch lowered by 10 x 2.55 truncated; no viewport, so no pointer lean;
  // the class default's roll times the hand side.
  EXPECT_EQ(Weapon->DrawPitch, -25);
  EXPECT_EQ(Weapon->Rotation, FRotator(-25, 16384, 1000));
  EXPECT_EQ(Weapon->HandSide, 1.f);
}

// The holder's view event runs script that may take the weapon from it: the
// weapon then stays where it is and is still drawn once.
TEST_F(WeaponRenderOverlaysTest, AWeaponTakenFromItsHolderByTheViewEventIsNotPlaced) {
  const FVector Before = Weapon->Location;
  // The hook clears the holder in the middle of RenderOverlays, after the first check for one has
  // passed. Code that runs after the view event must therefore look at ResponsiblePawn again
  // before using it.
  GSensesHook = [&](UObject*, const std::string& Event) {
    if (Event == "GetViewRotation")
      Weapon->ResponsiblePawn = nullptr;
  };
  Weapon->RenderOverlays(Canvas);
  // The hook is global and its lambda refers to this test's objects, so it must not stay installed
  // after the test.
  GSensesHook = nullptr;
  EXPECT_EQ(Weapon->ResponsiblePawn, nullptr);
  EXPECT_EQ(Weapon->Location, Before);
  EXPECT_EQ(Drawn.size(), 1u);
}

// The default roll of 1000 is multiplied by the hand side: -1 gives -1000 and 0.5 gives 500. Zero
// is a special case that gives 2000, not 0. The same weapon is drawn for all cases, so the results
// also show that the roll is worked out afresh and does not accumulate.
TEST_F(WeaponRenderOverlaysTest, TheRollFollowsTheHandSideAndACentredWeaponDoublesIt) {
  struct FCase {
    FLOAT Preference;
    INT Roll;
  } Cases[] = {{0.f, 2000}, {-1.f, -1000}, {0.5f, 500}};
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Preference);
    PC->HandSidePreference = C.Preference;
    Weapon->RenderOverlays(Canvas);
    EXPECT_EQ(Weapon->Rotation.Roll, C.Roll);
  }
}

TEST_F(WeaponRenderOverlaysTest, AKeptLocationStaysAndThePointerLeansOnlyWhenAsked) {
  UTestGameEngine* Engine = (UTestGameEngine*)Make(UTestGameEngine::StaticClass());
  UTestFrameClient* Client = (UTestFrameClient*)Make(UTestFrameClient::StaticClass());
  Engine->Client = Client;
  // The weapon finds the viewport for its lean through the global engine and its client. Without
  // this, as in the other tests on the recording canvas, there is no lean.
  GEngine = Engine;
  UViewport* Viewport = Client->NewViewport(NAME_None);
  Viewport->SizeX = 640;
  Viewport->SizeY = 480;
  Viewport->PlayerActor = PC;
  PC->XLevel = Level;
  Weapon->Location = FVector(1.f, 2.f, 3.f);
  // Both flags are set for the first draw: the location stays and the pointer is ignored, yet the
  // pitch of -25 from the wall pull-back still applies.
  Weapon->WeaponFlags = AWeapon::bKeepOverlayLocation | AWeapon::bIgnorePointerAim;
  Weapon->RenderOverlays(Canvas);
  EXPECT_EQ(Weapon->Location, FVector(1.f, 2.f, 3.f));
  EXPECT_EQ(Weapon->PointerPitchOffset, 0);
  EXPECT_EQ(Weapon->Rotation.Pitch, -25);
  // The pointer off screen: a quarter of the way to -0.55 x 25 degrees.
  Weapon->WeaponFlags = 0;
  Weapon->RenderOverlays(Canvas);
  // A quarter of -2503.1 is -625.8, truncated to -625. The lean is then added to the pull-back's
  // pitch.
  EXPECT_EQ(Weapon->PointerPitchOffset, -625);
  EXPECT_EQ(Weapon->Rotation.Pitch, -25 - 625);
  EXPECT_NE(Weapon->Location, FVector(1.f, 2.f, 3.f));
  // A paused level freezes the lean.
  Info->LevelFlags |= ALevelInfo::bForcePaused;
  // The lean is still far from its rest at about -2503, so an unpaused draw would move it on to
  // about -1094; an unchanged value therefore proves the freeze.
  const INT Frozen = Weapon->PointerPitchOffset;
  Weapon->RenderOverlays(Canvas);
  EXPECT_EQ(Weapon->PointerPitchOffset, Frozen);
  Info->LevelFlags &= ~ALevelInfo::bForcePaused;
}

// Script draws the weapon through its native; Engine.u carries the flags and
// the muzzle-flash event where the native code keeps them.
TEST_F(WeaponRenderOverlaysTest, ScriptDrawsTheOverlayThroughTheNativeAndEngineUHoldsItsFields) {
  UFunction* Render = AWeapon::StaticClass()->GetDefaultObject()->FindFunction(FName("RenderOverlays"));
  ASSERT_NE(Render, nullptr);
  // The call is assembled as script bytecode with the canvas as its one argument. The evaluated
  // result is ignored, since the effect shows in Drawn.
  Eval<UIntProperty, INT>(Weapon, WeaponClass, [&](FScriptAssembler& A) {
    A.FinalFunction(O(Render)).ObjectConst(O(Canvas)).EndParms();
  });
  ASSERT_EQ(Drawn.size(), 1u);
  EXPECT_EQ(Drawn[0].Actor, Weapon);
  // Script and native names can differ: bNoPawnFollow in script is the bit the native code calls
  // bKeepOverlayLocation. The masks have to agree, or script would set a different flag from the
  // one the native code reads.
  struct FCase {
    UClass* Owner;
    const char* Name;
    DWORD Mask;
  } Cases[] = {{AWeapon::StaticClass(), "bIgnorePointerAim", AWeapon::bIgnorePointerAim},
               {AWeapon::StaticClass(), "bNoPawnFollow", AWeapon::bKeepOverlayLocation},
               {AInventory::StaticClass(), "bDrawingOverlay", AInventory::bDrawingOverlay}};
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    UBoolProperty* Flag = FindField<UBoolProperty>(C.Owner, C.Name);
    ASSERT_NE(Flag, nullptr);
    EXPECT_EQ(Flag->BitMask, C.Mask);
  }
  EXPECT_NE(AWeaponFire::StaticClass()->GetDefaultObject()->FindFunction(FName("DrawMuzzleFlash")), nullptr);
}

// On a real canvas the weapon is drawn through one actor scene node.
TEST_F(WeaponRenderOverlaysTest, OnARealCanvasTheWeaponRendersOneActorSceneNode) {
  FRecordingRenderInterface RI;
  UViewport* Viewport = (UViewport*)Make(UViewport::StaticClass());
  Viewport->SizeX = 640;
  Viewport->SizeY = 480;
  Viewport->RenderTarget.Viewport = Viewport;
  Viewport->RenderInterface = &RI;
  Viewport->PlayerActor = PC;
  UCanvas* Real = (UCanvas*)Make(UCanvas::StaticClass());
  Real->Viewport = Viewport;
  Real->Update();
  Weapon->RenderOverlays(Real);
  EXPECT_EQ(std::count(RI.Calls.begin(), RI.Calls.end(), "SetTransform 1"), 1) << "one view of the weapon";
  EXPECT_TRUE(RI.Balanced());
  // Drawing on a real canvas leaves render data attached to the weapon. The test frees it and
  // clears the pointer so that nothing later follows it.
  delete Weapon->ActorRenderData;
  Weapon->ActorRenderData = nullptr;
  // The render interface is a local of this test, so the viewport must let go of it before it goes
  // out of scope.
  Viewport->RenderInterface = nullptr;
}

}  // namespace
