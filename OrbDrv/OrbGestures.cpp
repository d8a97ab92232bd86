// The input manager's motion gestures: the remote's thrust (keys 164 and 165,
// the latter also the grenade key), the SideStick's shake (166 and 167) and the
// blinking grenade icon while a motion throw is armed.
#include <cmath>

#include "Engine/Actors/Controller.h"
#include "OrbDrv/OrbInputManager.h"
#include "OrbDrv/OrbViewport.h"

namespace {

// The thrust test, in the remote library's units of gravity.
constexpr FLOAT kXTestVal = 0.7f;
constexpr FLOAT kYTestVal = -0.5f;
constexpr FLOAT kZTestVal = 0.8f;

constexpr INT KEY_Thrust = 164;
constexpr INT KEY_Grenade = 165;
constexpr INT KEY_ShortShake = 166;
constexpr INT KEY_LongShake = 167;
constexpr FLOAT SHORT_SHAKE_SECONDS = 0.75f;
constexpr FLOAT LONG_SHAKE_SECONDS = 2.0f;
constexpr FLOAT SHAKE_COOL_DOWN = 2.5f;

// One step of a blinking icon: 225 down to 25 and back every 0.2 seconds.
BYTE BlinkIcon(FLOAT& Phase, INT& Delta, FLOAT DeltaTime) {
  // The reset comes before Alpha is worked out, so Phase is below 0.2 there and the blink spans 25
  // to 225. With Delta at -200 and Phase at 0.1, Alpha is -100 + 225 = 125. A blinking icon does
  // not reach 0, which HandleGrenadeThrowIcon takes as the mark of an idle one.
  if (Phase >= 0.2f) {
    Phase = 0.f;
    Delta = -Delta;
  }
  const INT Alpha = (INT)(Delta * Phase / 0.2f + (Delta < 0 ? 225.f : 25.f));
  Phase += DeltaTime;
  return (BYTE)Clamp(Alpha, 0, 225);
}

}  // namespace

void UOrbInputManager::HandleOrbRemoteMotion() {
  APlayerController* PC = CurrentViewport ? CurrentViewport->PlayerActor : nullptr;
  const DWORD Actions = PC ? PC->ActionFlags : 0;
  const UBOOL GrenadeMode = (Actions & APlayerController::GrenadeMode) != 0;
  const UBOOL Motion = (Actions & APlayerController::UseGrenadeMotion) != 0;
  // A thrust is a press on one tick and its release on the next. Returning here keeps a new press
  // out of the release tick.
  if (RemoteGestureHeld) {
    RaiseKey(KEY_Thrust, 3);
    RemoteGestureHeld = 0;
    return;
  }
  if (GrenadeGestureHeld && !GrenadeMode) {
    RaiseKey(KEY_Grenade, 3);
    GrenadeGestureHeld = 0;
    return;
  }
  // Without the motion option no thrust is needed: the mode itself puts the key down, and the
  // block above releases it once the mode ends.
  if (GrenadeMode && !Motion) {
    RaiseKey(KEY_Grenade, 1);
    GrenadeGestureHeld = 1;
  }
  for (INT i = 0; i < SampleCount; i++) {
    const KPADVec3& Acc = Samples[i].Acc;
    // One matching sample is enough. An Acc of (0.1, -0.6, 0.9) passes, while (0.1, -0.4, 0.9)
    // fails on y.
    if (Acc.z > kZTestVal && Acc.y < kYTestVal && std::fabs(Acc.x) < kXTestVal) {
      if (GrenadeMode && Motion) {
        RaiseKey(KEY_Grenade, 1);
        GrenadeGestureHeld = 1;
      } else {
        RaiseKey(KEY_Thrust, 1);
        RemoteGestureHeld = 1;
      }
      break;
    }
  }
}

void UOrbInputManager::HandleSideStickMotion() {
  if (ShakeCoolDown > 0.f)
    ShakeCoolDown -= DeltaTime;
  // A shake key stays down until the cool-down begun by its press has run out. When both are down
  // they are released on successive ticks, 166 first.
  if (ShakeCoolDown <= 0.f) {
    if (ShakeHeld166) {
      RaiseKey(KEY_ShortShake, 3);
      ShakeHeld166 = ShakeActive = 0;
      return;
    }
    if (ShakeHeld167) {
      RaiseKey(KEY_LongShake, 3);
      ShakeHeld167 = ShakeActive = 0;
      return;
    }
  }
  if (SampleCount <= 0)
    return;
  const KPADStatus& Newest = Samples[0];
  const FLOAT Z = Newest.SideStickAcc.z, V = Newest.SideStickAccValue, S = Newest.SideStickAccSpeed;
  // The faster the swing, the less negative Z has to be. A speed of 0.07 gives K of about 0.58 and
  // a threshold near -0.52; from 0.12 upwards the threshold stays at -0.25.
  const FLOAT K = Clamp(S / 0.12f, 0.f, 1.f);
  const FLOAT Threshold = 0.65f * K - 0.9f;
  if ((Z <= Threshold && S >= 0.07f) || V >= 2.5f) {
    if (!ShakeActive) {
      ShakeActive = 1;
      ShakeTime = 0.f;
    } else {
      ShakeTime += DeltaTime;
    }
    ShakeQuietTime = ShakeStillTime = 0.f;
  } else if (ShakeActive) {
    // A shake survives short lulls, and ShakeTime runs on through them. It ends after 0.3 seconds
    // without a shaking sample, or sooner once the SideStick has been still for 0.025 seconds.
    if (Z > -0.15f && S < 0.05f)
      ShakeStillTime += DeltaTime;
    else
      ShakeStillTime = 0.f;
    ShakeQuietTime += DeltaTime;
    ShakeTime += DeltaTime;
    if (ShakeQuietTime >= 0.3f || ShakeStillTime >= 0.025f)
      ShakeActive = 0;
  }
  if (!ShakeActive)
    return;
  // A shake kept up presses 166 at 0.75 seconds and 167 at 2.0. The second press restarts the
  // cool-down, which also puts off the release of 166.
  if (ShakeTime >= SHORT_SHAKE_SECONDS && !ShakeHeld166) {
    RaiseKey(KEY_ShortShake, 1);
    ShakeHeld166 = 1;
    ShakeCoolDown = SHAKE_COOL_DOWN;
  } else if (ShakeTime >= LONG_SHAKE_SECONDS && !ShakeHeld167) {
    RaiseKey(KEY_LongShake, 1);
    ShakeHeld167 = 1;
    ShakeCoolDown = SHAKE_COOL_DOWN;
  }
}

void UOrbInputManager::HandleGrenadeThrowIcon() {
  APlayerController* PC = CurrentViewport ? CurrentViewport->PlayerActor : nullptr;
  if (!PC)
    return;
  const DWORD Armed = APlayerController::GrenadeMode | APlayerController::UseGrenadeMotion;
  if ((PC->ActionFlags & Armed) != Armed) {
    PC->GrenadeIconAlpha = 0;
    return;
  }
  // An alpha of 0 means the icon was hidden until now, so the blink starts afresh at full
  // brightness and fades first.
  if (PC->GrenadeIconAlpha == 0) {
    GrenadeIconDelta = -200;
    GrenadeIconPhase = 0.f;
    PC->GrenadeIconAlpha = 225;
  }
  PC->GrenadeIconAlpha = BlinkIcon(GrenadeIconPhase, GrenadeIconDelta, DeltaTime);
}

void UOrbInputManager::AnimateMovementIcon(APlayerController* PC) {
  if (MovementIconTime <= 0.f) {
    PC->MovementIconAlpha = 0;
    return;
  }
  PC->MovementIconAlpha = BlinkIcon(MovementIconPhase, MovementIconDelta, DeltaTime);
  MovementIconTime -= DeltaTime;
}
