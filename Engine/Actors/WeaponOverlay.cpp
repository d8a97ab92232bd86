// The first-person weapon overlay: whether it draws, where it is placed, the
// smoothed lean toward the pointer, and the overlay and fatigue natives.
#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/MathCheckResult.h"
#include "Core/Foundation/MathUtils.h"
#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Inventory.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Canvas/Canvas.h"
#include "Engine/Client/Client.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Engine.h"
#include "Engine/Game/Level.h"

namespace {

// 25 and 50 degrees in rotation units.
constexpr FLOAT PointerLeanRange = 4551.111f;
constexpr FLOAT PointerLeanMaxStep = 9102.2227f;
// Where the pointer counts as resting while it is off screen.
constexpr FLOAT PointerRestY = -0.55f;

}  // namespace

// Covers a quarter of the remaining way per call, with that way first limited to MaxStep. From 0
// toward 1000 it returns 250; toward 20000 with a limit of 9102.2227 it returns a quarter of 9102,
// 2275.5.
FLOAT AWeapon::StabilizePointerRotation(FLOAT Current, FLOAT Target, FLOAT MaxStep) {
  FLOAT Delta = Target - Current;
  if (Abs(Delta) > MaxStep) {
    const FLOAT Step = (FLOAT)appFastTruncate(MaxStep);
    Delta = Delta < 0.f ? -Step : Step;
  }
  return Current + 0.25f * Delta;
}

UBOOL AWeapon::PrepareOverlay() {
  // The stored side is tested before the holder's preference is read. A preference of 2 is stored
  // and hides the overlay, and later calls then stop here until HandSide is set elsewhere.
  if (HandSide < -1.f || HandSide > 1.f || !ResponsiblePawn)
    return 0;
  AController* Holder = ResponsiblePawn->Controller;
  if (Holder && Holder->IsAPlayerController()) {
    HandSide = static_cast<APlayerController*>(Holder)->HandSidePreference;
    if (HandSide == 2.f)
      return 0;
  }
  return 1;
}

// Eases the two stored offsets toward the pointer and adds them to NewRotation. The offsets live
// in the weapon, so the motion continues from frame to frame. Without a player, or while paused,
// both the offsets and the rotation stay untouched.
void AWeapon::UpdatePointerLean(UViewport* Viewport, FRotator& NewRotation) {
  APlayerController* PC = Viewport ? Viewport->PlayerActor : nullptr;
  if (!PC || (PC->XLevel && PC->XLevel->IsPaused()))
    return;
  FLOAT X = 0.f, Y = PointerRestY;
  // Above this weight the second pointer is used, even when the first one is not valid.
  const UBOOL bSecond = PC->PointerWeight > 0.75f;
  if ((PC->PlayerControllerFlags & APlayerController::PointerValid) || bSecond) {
    const FLOAT PX = bSecond ? PC->PointerSecondX : PC->PointerCanvasX;
    const FLOAT PY = bSecond ? PC->PointerSecondY : PC->PointerCanvasY;
    // Maps the pointer to -1..1 with 0 at the centre: at aspect 1, pixel 480 of 640 gives 0.5. Y
    // is flipped so that the top edge gives 1 and raises the pitch.
    X = 2.f * (PX / GPixelAspectRatio) / (FLOAT)Viewport->SizeX - 1.f;
    Y = 1.f - 2.f * PY / (FLOAT)Viewport->SizeY;
  }
  PointerPitchOffset = appFastTruncate(
      StabilizePointerRotation((FLOAT)PointerPitchOffset, PointerLeanRange * Y, PointerLeanMaxStep));
  PointerYawOffset = appFastTruncate(StabilizePointerRotation((FLOAT)PointerYawOffset,
                                                              GPixelAspectRatio * PointerLeanRange * X,
                                                              PointerLeanMaxStep));
  NewRotation.Yaw += PointerYawOffset;
  NewRotation.Pitch += PointerPitchOffset;
}

void AWeapon::DrawMuzzleFlashes(UCanvas* Canvas) {
  for (AWeaponFire* Mode : FireModes)
    if (Mode)
      Mode->eventDrawMuzzleFlash(Canvas);
}

// The holder is read again here and below: the muzzle-flash and view events
// on the way run script that may have cleared it.
void AWeapon::PlaceOverlay(const FVector& Offset) {
  if ((WeaponFlags & bKeepOverlayLocation) || !ResponsiblePawn)
    return;
  const FVector NewLocation = ResponsiblePawn->Location + ResponsiblePawn->CalcDrawOffset(this) + Offset;
  if (NewLocation != Location && XLevel)
    XLevel->FarMoveActor(this, NewLocation, 0, 0, 0);
}

void AWeapon::TurnAndDrawOverlay(UCanvas* Canvas, FRotator NewRotation) {
  const INT DefaultRoll = static_cast<AWeapon*>(GetClass()->GetDefaultObject())->Rotation.Roll;
  // The side scales the class's default roll: 1000 stays 1000 at side 1, becomes -1000 at -1 and
  // 2000 at 0. The unsigned product wraps instead of overflowing a signed integer.
  NewRotation.Roll = HandSide == 0.f ? (INT)((DWORD)DefaultRoll * 2u) : appFastTruncate((FLOAT)DefaultRoll * HandSide);
  if (NewRotation != Rotation && XLevel) {
    FCheckResult Hit(1.f);
    // A zero move with a new rotation turns the weapon in place.
    XLevel->MoveActor(this, FVector(0.f, 0.f, 0.f), NewRotation, Hit, 0, 0, 0, 0);
  }
  // Set only around the draw call, so code reached from it can tell an overlay draw from others;
  // it must be cleared again on the way out.
  InventoryFlags |= bDrawingOverlay;
  if (ResponsiblePawn)
    LightingColor = ResponsiblePawn->LightingColor;
  if (Canvas)
    Canvas->DrawActor(this, OverlayFOV);
  InventoryFlags &= ~bDrawingOverlay;
}

void AWeapon::RenderOverlays(UCanvas* Canvas) {
  if (!PrepareOverlay())
    return;
  // PrepareOverlay has just checked that this is not null. The local copy keeps the view calls
  // below working on the same pawn if script clears ResponsiblePawn.
  APawn* Holder = ResponsiblePawn;
  DrawMuzzleFlashes(Canvas);
  // Nearby geometry pulls the weapon back along the view.
  PlaceOverlay(Holder->eventGetViewRotation().Vector() * -Min(WallPullBack * WallPullBackScale, WallPullBackMax));
  FRotator NewRotation = Holder->eventGetViewRotation();
  // A pull-back of 20 lowers the pitch by 200 units. DrawPitch is taken here, before the pointer
  // lean is added, so it does not include the lean.
  NewRotation.Pitch -= appFastTruncate(10.f * WallPullBack);
  DrawPitch = NewRotation.Pitch;
  if (!(WeaponFlags & bIgnorePointerAim)) {
    UClient* Client = GEngine ? GEngine->Client : nullptr;
    // Only the first viewport's player and pointer steer the lean.
    if (Client && Client->Viewports.Num())
      UpdatePointerLean(Client->Viewports(0), NewRotation);
  }
  TurnAndDrawOverlay(Canvas, NewRotation);
}

struct AWeaponFire_eventDrawMuzzleFlash_Parms {
  UCanvas* Canvas;
};
BEGIN_SCRIPT_EVENT(AWeaponFire, DrawMuzzleFlash, 0)
  SCRIPT_PARM(Canvas, 0)
END_SCRIPT_EVENT(AWeaponFire, DrawMuzzleFlash)

void AWeaponFire::eventDrawMuzzleFlash(UCanvas* Canvas) {
  AWeaponFire_eventDrawMuzzleFlash_Parms Parms{Canvas};
  RaiseScriptEvent(this, ENGINE_DrawMuzzleFlash, &Parms);
}

struct AWeapon_execRenderOverlays_Parms {
  UCanvas* Canvas;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AWeapon, RenderOverlays, -1, 0)
  SCRIPT_PARM(Canvas, 0)
END_SCRIPT_NATIVE_FUNCTION(AWeapon, RenderOverlays, -1)

void AWeapon::execRenderOverlays(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(UCanvas, Canvas);
  // Ends the argument list in the script stream, so it belongs after the last argument is read and
  // before the native work.
  P_FINISH;
  RenderOverlays(Canvas);
}
IMPLEMENT_FUNCTION(AWeapon, -1, execRenderOverlays)

struct AWeapon_execSetFatigue_Parms {
  FLOAT Fatigue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AWeapon, SetFatigue, -1, 0)
  SCRIPT_PARM(Fatigue, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AWeapon, SetFatigue, -1)

void AWeapon::execSetFatigue(FFrame& Stack, RESULT_DECL) {
  // A script call that omits the argument sets the fatigue to 0.
  P_GET_FLOAT_OPTX(Fatigue, 0.f);
  P_FINISH;
  SetFatigue(Fatigue);
}
IMPLEMENT_FUNCTION(AWeapon, -1, execSetFatigue)
