// The first-person weapon overlay: whether it draws, the smoothed lean toward
// the pointer, and the fatigue native.
#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/MathUtils.h"
#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Inventory.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Level.h"

namespace {

// 25 and 50 degrees in rotation units.
constexpr FLOAT PointerLeanRange = 4551.111f;
constexpr FLOAT PointerLeanMaxStep = 9102.2227f;
// Where the pointer counts as resting while it is off screen.
constexpr FLOAT PointerRestY = -0.55f;

}  // namespace

FLOAT AWeapon::StabilizePointerRotation(FLOAT Current, FLOAT Target, FLOAT MaxStep) {
  FLOAT Delta = Target - Current;
  if (Abs(Delta) > MaxStep) {
    const FLOAT Step = (FLOAT)appFastTruncate(MaxStep);
    Delta = Delta < 0.f ? -Step : Step;
  }
  return Current + 0.25f * Delta;
}

UBOOL AWeapon::PrepareOverlay() {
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

void AWeapon::UpdatePointerLean(UViewport* Viewport, FRotator& NewRotation) {
  APlayerController* PC = Viewport ? Viewport->PlayerActor : nullptr;
  if (!PC || (PC->XLevel && PC->XLevel->IsPaused()))
    return;
  FLOAT X = 0.f, Y = PointerRestY;
  const UBOOL bSecond = PC->PointerWeight > 0.75f;
  if ((PC->PlayerControllerFlags & APlayerController::PointerValid) || bSecond) {
    const FLOAT PX = bSecond ? PC->PointerSecondX : PC->PointerX;
    const FLOAT PY = bSecond ? PC->PointerSecondY : PC->PointerY;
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

struct AWeapon_execSetFatigue_Parms {
  FLOAT Fatigue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AWeapon, SetFatigue, -1, 0)
  SCRIPT_PARM(Fatigue, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AWeapon, SetFatigue, -1)

void AWeapon::execSetFatigue(FFrame& Stack, RESULT_DECL) {
  P_GET_FLOAT_OPTX(Fatigue, 0.f);
  P_FINISH;
  SetFatigue(Fatigue);
}
IMPLEMENT_FUNCTION(AWeapon, -1, execSetFatigue)
