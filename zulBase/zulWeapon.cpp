// The game weapon: script tables, the pull-back and sight tests, fatigue, the
// first-person weapon bent toward the pointer and the ammunition panel; the
// mounted gun's events.
#include "zulBase/zulWeapon.h"

#include <cmath>

#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/MathCheckResult.h"
#include "Core/Foundation/MathUtils.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/EngineActors.h"
#include "Engine/Actors/EngineNames.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Animation/AnimPawn.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Canvas/Canvas.h"
#include "Engine/Client/Client.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Engine.h"
#include "Engine/Game/Level.h"
#include "zulBase/zulBaseNames.h"
#include "zulBase/zulHUD.h"
#include "zulBase/zulPawn.h"

// Handles the game weapon's behaviour in the holder's view: how far walls push it back, whether a
// friend is in the sights, how the drawn weapon bends toward the pointer, and the ammunition
// panel. OffsetWeaponCollision traces ahead and leaves its result in WallPullBack, which the
// overlay drawing turns into a shift backward and a lowered pitch. The two overlay entry points
// share one routine and differ in the aim settings they pass. DrawZULHud works in two parts, where
// part 0 stores the panel positions that part 1 draws its numbers at. The exec functions unpack
// script arguments and forward them.
IMPLEMENT_CLASS(AzulWeapon)
IMPLEMENT_CLASS(ATurretWeapon)
SCRIPT_LAYOUT_EMPTY(ATurretWeapon)

BEGIN_SCRIPT_STRUCT(FWeaponAccuracyTable, "WeaponAccuracyTable")
  SCRIPT_PROPERTY(MinError, 0)
  SCRIPT_PROPERTY(MaxErrorCrouchedStill, 0)
  SCRIPT_PROPERTY(MaxErrorStill, 0)
  SCRIPT_PROPERTY(MaxErrorMoving, 0)
  SCRIPT_PROPERTY(ErrorScale, 0)
END_SCRIPT_STRUCT(FWeaponAccuracyTable)
SCRIPT_STRUCT_HOME(FWeaponAccuracyTable, AzulWeapon)
BEGIN_SCRIPT_STRUCT(FWeaponAccuracy, "WeaponAccuracy")
  SCRIPT_PROPERTY(SinglePlay, 0)
  SCRIPT_PROPERTY(NetworkPlay, 0)
END_SCRIPT_STRUCT(FWeaponAccuracy)
SCRIPT_STRUCT_HOME(FWeaponAccuracy, AzulWeapon)

BEGIN_SCRIPT_LAYOUT(AzulWeapon)
  SCRIPT_PROPERTY(AmmoIconU, 0)
  SCRIPT_PROPERTY(AmmoIconV, 0)
  SCRIPT_PROPERTY(ClipIconU, 0)
  SCRIPT_PROPERTY(ClipIconV, 0)
  SCRIPT_BOOL(zulWeaponFlags, bzulWeaponFlags_80000000, 0x80000000u, 0)
  SCRIPT_BOOL(zulWeaponFlags, bzulWeaponFlags_40000000, 0x40000000u, 0)
  SCRIPT_BOOL(zulWeaponFlags, bzulWeaponFlags_20000000, 0x20000000u, 0)
  SCRIPT_BOOL(zulWeaponFlags, bzulWeaponFlags_10000000, 0x10000000u, 0)
  SCRIPT_BOOL(zulWeaponFlags, bzulWeaponFlags_08000000, 0x08000000u, 0)
  SCRIPT_BOOL(zulWeaponFlags, bzulWeaponFlags_04000000, 0x04000000u, 0)
  SCRIPT_BOOL(zulWeaponFlags, bPointerFade, ThisClass::bPointerFade, 0)
  SCRIPT_BOOL(zulWeaponFlags, bTargetsVehicles, ThisClass::bTargetsVehicles, 0)
  SCRIPT_BOOL(zulWeaponFlags, bForceFriendlyCheck, ThisClass::bForceFriendlyCheck, 0)
  SCRIPT_BOOL(zulWeaponFlags, bzulWeaponFlags_00400000, 0x00400000u, 0)
  SCRIPT_BOOL(zulWeaponFlags, bHudLayoutValid, ThisClass::bHudLayoutValid, CPF_Transient)
  SCRIPT_BOOL(zulWeaponFlags, bzulWeaponFlags_00100000, 0x00100000u, 0)
  SCRIPT_BOOL(zulWeaponFlags, bzulWeaponFlags_00080000, 0x00080000u, 0)
  SCRIPT_BOOL(zulWeaponFlags, bStrafeWhenZoomed, ThisClass::bStrafeWhenZoomed, 0)
  SCRIPT_PROPERTY(HudLayoutClipX, CPF_Transient)
  SCRIPT_PROPERTY(HudLayoutClipY, CPF_Transient)
  SCRIPT_PROPERTY(ClipCountTime, 0)
  SCRIPT_PROPERTY(ClipCountLastTime, 0)
  SCRIPT_PROPERTY(AmmoChangeTime, 0)
  SCRIPT_PROPERTY(Fatigue, 0)
  SCRIPT_PROPERTY(ClipPanelX, CPF_Transient)
  SCRIPT_PROPERTY(ClipPanelY, CPF_Transient)
  SCRIPT_PROPERTY(AmmoPanelX, CPF_Transient)
  SCRIPT_PROPERTY(AmmoPanelY, CPF_Transient)
  SCRIPT_PROPERTY(OffsetUpdateTime, 0)
  SCRIPT_PROPERTY(OffsetStart, 0)
  SCRIPT_PROPERTY(OffsetTarget, 0)
  SCRIPT_PROPERTY(MinOffset, 0)
  SCRIPT_PROPERTY(LastFriendlyCheckTime, 0)
  SCRIPT_PROPERTY(WeaponKind, 0)
  SCRIPT_PROPERTY(ZoomYawScale, 0)
  SCRIPT_PROPERTY(ZoomPitchScale, 0)
  SCRIPT_PROPERTY(OrbYawScale, 0)
  SCRIPT_PROPERTY(OrbPitchScale, 0)
  SCRIPT_PROPERTY(OrbTargetXScale, 0)
  SCRIPT_PROPERTY(ZoomPointerXScale, 0)
  SCRIPT_PROPERTY(PointerFadeStart, 0)
  SCRIPT_PROPERTY(Accuracy, 0)
  SCRIPT_PROPERTY(ZoomTurnFactor, 0)
  SCRIPT_PROPERTY(ZoomTurnMultiplier, 0)
END_SCRIPT_LAYOUT(AzulWeapon)

BEGIN_SCRIPT_NATIVE_FUNCTION(AzulWeapon, OffsetWeaponCollision, -1, 0)
  SCRIPT_PARM(Start, 0)
  SCRIPT_PARM(Dir, 0)
  SCRIPT_BOOL_PARM(bUpdateOffset, CPF_OptionalParm)
  SCRIPT_BOOL_PARM(bCheckNow, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AzulWeapon, OffsetWeaponCollision, -1)
BEGIN_SCRIPT_NATIVE_FUNCTION(AzulWeapon, RenderOrbOverlays, -1, 0)
  SCRIPT_PARM(Canvas, 0)
END_SCRIPT_NATIVE_FUNCTION(AzulWeapon, RenderOrbOverlays, -1)
BEGIN_SCRIPT_NATIVE_FUNCTION(AzulWeapon, RenderZoomedOverlay, -1, 0)
  SCRIPT_PARM(Canvas, 0)
  SCRIPT_PARM(AimArc, CPF_OptionalParm)
  SCRIPT_PARM(Unused, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AzulWeapon, RenderZoomedOverlay, -1)
BEGIN_SCRIPT_NATIVE_FUNCTION(AzulWeapon, DrawZULHudC, -1, 0)
  SCRIPT_PARM(Canvas, 0)
  SCRIPT_PARM(HUD, 0)
  SCRIPT_PARM(Font, 0)
  SCRIPT_PARM(Part, 0)
END_SCRIPT_NATIVE_FUNCTION(AzulWeapon, DrawZULHudC, -1)

struct AzulWeapon_eventTestForUseTarget_Parms {
  // The members mirror the event's parameters declared below, in the same order, because script
  // reads them from this memory.
  AActor* Target;
  FVector HitLocation;
  FVector HitNormal;
  // OffsetWeaponCollision raises the event for its effect in script and does not read this answer.
  DWORD ReturnValue;  // a script bool
};
BEGIN_SCRIPT_EVENT(AzulWeapon, TestForUseTarget, 0)
  SCRIPT_PARM(Target, 0)
  SCRIPT_PARM(HitLocation, 0)
  SCRIPT_PARM(HitNormal, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_EVENT(AzulWeapon, TestForUseTarget)

BEGIN_SCRIPT_EVENT(ATurretWeapon, TargetIsInMyConeOfFire, 0)
  SCRIPT_PARM(Target, 0)
  SCRIPT_BOOL_PARM(bFlag, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_EVENT(ATurretWeapon, TargetIsInMyConeOfFire)
BEGIN_SCRIPT_EVENT(ATurretWeapon, RejectDamageRequest, 0)
  SCRIPT_PARM(Instigator, 0)
  SCRIPT_PARM(Victim, 0)
  SCRIPT_PARM(DamageType, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_EVENT(ATurretWeapon, RejectDamageRequest)
BEGIN_SCRIPT_EVENT(ATurretWeapon, GetMuzzleLocationWorld, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_EVENT(ATurretWeapon, GetMuzzleLocationWorld)

FNativeEntry GzulBaseAzulWeaponNatives[] = {
    MAP_NATIVE(AzulWeapon, execOffsetWeaponCollision)
    MAP_NATIVE(AzulWeapon, execRenderOrbOverlays)
    MAP_NATIVE(AzulWeapon, execRenderZoomedOverlay)
    MAP_NATIVE(AzulWeapon, execDrawZULHudC)
    {nullptr, nullptr}};
IMPLEMENT_NATIVE_LOOKUP(zulBase, AzulWeapon)

UBOOL ATurretWeapon::eventTargetIsInMyConeOfFire(AzulPawn* Target, UBOOL bFlag) {
  // The target and flag go in with a zeroed ReturnValue, so a script that does not answer counts
  // as false, here and in eventRejectDamageRequest.
  zulBase_RegisterNames();
  ATurretWeapon_eventTargetIsInMyConeOfFire_Parms Parms{Target, bFlag ? SCRIPT_TRUE : 0u, 0};
  RaiseScriptEvent(this, ZULBASE_TargetIsInMyConeOfFire, &Parms);
  return Parms.ReturnValue != 0;
}

UBOOL ATurretWeapon::eventRejectDamageRequest(APawn* Instigator, APawn* Victim, UClass* DamageType) {
  zulBase_RegisterNames();
  ATurretWeapon_eventRejectDamageRequest_Parms Parms{Instigator, Victim, DamageType, 0};
  RaiseScriptEvent(this, ZULBASE_RejectDamageRequest, &Parms);
  return Parms.ReturnValue != 0;
}

FVector ATurretWeapon::eventGetMuzzleLocationWorld() {
  // Preset to the weapon's own location, which is what the caller gets unless script writes a
  // muzzle position. The event's name is an ENGINE_ one, so the zulBase names need no registering
  // here.
  ATurretWeapon_eventGetMuzzleLocationWorld_Parms Parms{Location};
  RaiseScriptEvent(this, ENGINE_GetMuzzleLocationWorld, &Parms);
  return Parms.ReturnValue;
}

namespace {

// The pull-back's step: its length in game seconds and its largest change.
constexpr FLOAT kOffsetStepTime = 0.1f;
constexpr FLOAT kOffsetStepMax = 10.f;
// How far ahead of the weapon the wall and sight tests look.
constexpr FLOAT kWallReach = 120.f;
// Longer than the wall reach, since a friend matters at a distance while a wall matters only near
// the weapon.
constexpr FLOAT kSightReach = 1024.f;
// Seconds between sight tests, unless the caller asks for one at once.
constexpr FLOAT kFriendlyCheckInterval = 0.2f;
constexpr DWORD kWallTraceFlags = 0xDF;
// The wall flags with bit 0x20000 added.
constexpr DWORD kSightTraceFlags = 0x200DF;
// Degrees to rotation units.
constexpr FLOAT kRotationPerDegree = 182.044f;
// The unzoomed pointer's reach: 25 degrees (its step limit is twice that).
constexpr FLOAT kOrbAimRotation = 4551.11f;
// The pointer height used when no pointer or aim assist counts, on a scale from -1 at the bottom
// of the screen to 1 at the top. With the unzoomed range it turns the weapon down by 0.55 * 25 =
// 13.75 degrees.
constexpr FLOAT kPointerRestY = -0.55f;

// Alpha is not clamped, so callers must keep it from 0 to 1. Both uses in OffsetWeaponCollision
// divide a time of at most one step by the step length.
FLOAT Lerp(FLOAT A, FLOAT B, FLOAT Alpha) { return A == B ? B : A + Alpha * (B - A); }

// The ammunition panel's colours (R, G, B) and its fade.
const FColor kBeige(228, 220, 197, 255);
const FColor kRed(185, 48, 38, 255);
const FColor kDark(26, 20, 14, 255);
constexpr FLOAT kPanelFadeTime = 3.f;

// The clamp comes before the cast, because a BYTE would wrap: 260 would turn into 4 instead of
// 255.
FColor WithAlpha(const FColor& Color, INT Alpha) {
  FColor Out = Color;
  Out.A = (BYTE)Clamp(Alpha, 0, 255);
  return Out;
}

}  // namespace

// The two overlays differ in when and where the pointer counts and how its
// aim feeds the view (see RenderOrbOverlays and RenderZoomedOverlay).
struct AzulWeapon::FPointerAim {
  // Set by the entry point that was called, not by the weapon's bZoomed flag, which
  // RenderPointerOverlay tests separately.
  UBOOL bZoomedView;
  FLOAT PitchRange;  // rotation units the pointer turns at the screen edge
  FLOAT YawRange;
};

// Moves WallPullBack in steps of a tenth of a second, so the weapon slides away from a wall
// instead of jumping. Within a step it interpolates between OffsetStart and OffsetTarget; when the
// step is over it traces again and sets up the next one. The test for friends in the sights
// follows, on its own clock, and runs even when bUpdateOffset is off.
void AzulWeapon::OffsetWeaponCollision(const FVector& Start, const FVector& Dir, UBOOL bUpdateOffset,
                                       UBOOL bCheckNow) {
  zulBase_RegisterNames();
  if (!XLevel || !LevelInfo)
    return;
  const FLOAT Now = LevelInfo->ElapsedTime;
  const UBOOL bZoomedView = (WeaponFlags & bZoomed) != 0;
  // While zoomed, WallPullBack is held still except in weapon state 7. The targets are still
  // worked out, so they are current when the hold ends.
  const UBOOL bFrozen = bZoomedView && WeaponState != 7;
  if (bUpdateOffset) {
    const FLOAT T = Now - OffsetUpdateTime;
    if (T >= 0.f && T <= kOffsetStepTime) {
      if (!bFrozen)
        WallPullBack = Lerp(OffsetStart, OffsetTarget, T / kOffsetStepTime);
    } else {
      // The part of the new step that has already passed. With OffsetUpdateTime 10.0 and a clock
      // of 10.13, T is 0.13, so Ahead is 0.03 and the new step starts 30 percent done. After a
      // long gap it is capped at one whole step, and each call then catches up by one.
      FLOAT Ahead = 0.f;
      if (T < 0.f)
        OffsetUpdateTime = Now;
      else
        Ahead = Min(T - kOffsetStepTime, kOffsetStepTime);
      // Lands exactly on the old target before a new step begins, because the last interpolation
      // may have stopped short of it.
      if (!bZoomedView)
        WallPullBack = OffsetTarget;
      FCheckResult Hit(1.f);
      const FVector End = Start + Dir * (kWallReach + CollisionRadius);
      // The line check returns zero when something was hit. The trace is longer by
      // CollisionRadius, which is taken off the measured distance again below.
      if (!XLevel->SingleLineCheck(Hit, ResponsiblePawn, End, Start, kWallTraceFlags) && Hit.Actor) {
        // A hit on the level itself, such as a plain wall, still pushes the weapon back but is not
        // offered to script as a target.
        if (Hit.Actor != LevelInfo) {
          AzulWeapon_eventTestForUseTarget_Parms Parms{Hit.Actor, Hit.Location, Hit.Normal, 0};
          RaiseScriptEvent(this, ZULBASE_TestForUseTarget, &Parms);
        }
        // With a CollisionRadius of 20 and a wall 90 units away, the pull is 120 - (90 - 20) = 50.
        // A hit at the far end of the trace gives 0, and MinOffset is the floor in both cases.
        OffsetTarget = Max(kWallReach - ((Hit.Location - Start).Size() - CollisionRadius), MinOffset);
      } else {
        OffsetTarget = Max(0.f, MinOffset);
      }
      // When zoomed, start and target are equal, so the step limit below does not apply and a
      // permitted update takes the whole pull at once.
      OffsetStart = bZoomedView ? OffsetTarget : WallPullBack;
      // At most 10 units per step: a pull going from 0 to 50 needs five steps, about half a
      // second.
      if (Abs(OffsetTarget - OffsetStart) > kOffsetStepMax)
        OffsetTarget = OffsetTarget > OffsetStart ? OffsetStart + kOffsetStepMax : OffsetStart - kOffsetStepMax;
      // Advances by one step rather than to the current time, so the remainder carried in Ahead is
      // not lost.
      OffsetUpdateTime += kOffsetStepTime;
      if (!bFrozen)
        WallPullBack = Lerp(OffsetStart, OffsetTarget, Ahead / kOffsetStepTime);
    }
  }
  if (bCheckNow || Now - LastFriendlyCheckTime > kFriendlyCheckInterval) {
    LastFriendlyCheckTime = Now;
    FCheckResult Hit(1.f);
    const FVector End = Start + Dir * (kSightReach + CollisionRadius);
    // Cleared before the trace, so a miss or a hit on anything but an animated pawn leaves no
    // friend marked.
    WeaponFlags &= ~bFriendlyInSights;
    if (!XLevel->SingleLineCheck(Hit, ResponsiblePawn, End, Start, kSightTraceFlags) && Hit.Actor &&
        Hit.Actor->IsA(AAnimPawn::StaticClass())) {
      if (static_cast<AAnimPawn*>(Hit.Actor)->eventTargetFriendly(Hit.Location, ResponsiblePawn,
                                                                  (zulWeaponFlags & bForceFriendlyCheck) != 0))
        WeaponFlags |= bFriendlyInSights;
      // The forced check is used up once a pawn has been tested. A trace that meets none keeps the
      // request for the next test.
      zulWeaponFlags &= ~bForceFriendlyCheck;
    }
  }
}

// Unzoomed, the new value is simply stored. Zoomed, a non-zero value is dropped and the old one
// stays.
void AzulWeapon::SetFatigue(FLOAT NewFatigue) {
  if (!(WeaponFlags & bZoomed)) {
    Fatigue = NewFatigue;
    return;
  }
  // Through the sights only a rest counts: the fatigue sway stops at once.
  if (NewFatigue != 0.f)
    return;
  // Takes blend channel 1 to zero with no blend time. A weapon without a skeletal mesh has no
  // instance, but its fatigue is still reset.
  if (USkeletalMeshInstance* Instance = GetSkeletalInstance())
    Instance->BlendToAlpha(1, 0.f, 0.f);
  Fatigue = 0.f;
}

// Gives null unless both the mesh and its instance are of the skeletal kind. The two class tests
// are what permit the cast, so callers must check for null.
USkeletalMeshInstance* AzulWeapon::GetSkeletalInstance() {
  if (!Mesh || !Mesh->IsA(USkeletalMesh::StaticClass()))
    return nullptr;
  UMeshInstance* Instance = Mesh->MeshGetInstance(this);
  return Instance && Instance->IsA(USkeletalMeshInstance::StaticClass()) ? static_cast<USkeletalMeshInstance*>(Instance)
                                                                          : nullptr;
}

// Draws the weapon in the holder's view. It starts from the view rotation and the wall's pull,
// adds the bend toward the pointer when that applies, then places and turns the overlay.
// PointerPitchOffset and PointerYawOffset carry over from one frame to the next as the starting
// point for the stabilizing.
void AzulWeapon::RenderPointerOverlay(UCanvas* Canvas, const FPointerAim& Aim) {
  if (!PrepareOverlay())
    return;
  APawn* Holder = ResponsiblePawn;
  DrawMuzzleFlashes(Canvas);
  const FRotator ViewRotation = Holder->eventGetViewRotation();
  const FLOAT PullBack = Min(WallPullBackMax, WallPullBack * WallPullBackScale);
  FVector Offset = ViewRotation.Vector() * -PullBack;
  FRotator NewRotation = ViewRotation;
  // Dips the weapon by 10 rotation units per unit of pull, so a pull of 50 lowers it by 500. This
  // uses the uncapped WallPullBack, while the shift backward uses the capped one.
  DrawPitch = NewRotation.Pitch - appFastTruncate(10.f * WallPullBack);
  NewRotation.Pitch = DrawPitch;

  UClient* Client = GEngine ? GEngine->Client : nullptr;
  UViewport* Viewport = Client && Client->Viewports.Num() ? Client->Viewports(0) : nullptr;
  APlayerController* PC = Viewport ? Viewport->PlayerActor : nullptr;
  // With bZoomed set, without a player in the first viewport or in a paused level, the bend is
  // skipped. The weapon then follows the view, and the stored pointer offsets stay as they were.
  if (!(WeaponFlags & bZoomed) && PC && !(PC->XLevel && PC->XLevel->IsPaused())) {
    const UBOOL bPointer = (PC->PlayerControllerFlags & APlayerController::PointerValid) != 0;
    const FLOAT Weight = PC->AimAssistStrength;
    FLOAT NX = 0.f, NY = kPointerRestY;
    // The zoomed overlay needs a valid pointer. The unzoomed one also accepts strong aim assist,
    // so it can bend toward a target without a pointer.
    if (Aim.bZoomedView ? bPointer : (bPointer || Weight > 0.75f)) {
      FLOAT PX = PC->PointerCanvasX, PY = PC->PointerCanvasY;
      if (Aim.bZoomedView) {
        PX *= ZoomPointerXScale;
      } else {
        // The two axes switch to the assisted point separately. With a strength of 0.9 and
        // OrbTargetXScale 0.8 the product is 0.72, so X stays with the pointer while Y follows the
        // target.
        if (OrbTargetXScale * Weight > 0.75f)
          PX = PC->AimAssistCanvasX;
        if (Weight > 0.75f)
          PY = PC->AimAssistCanvasY;
      }
      // Maps canvas pixels to the range -1 to 1. At a pixel aspect ratio of 1 and a width of 640,
      // a pointer at 480 gives 0.5. Y is turned over so that the top of the screen is 1.
      NX = 2.f * (PX / GPixelAspectRatio) / (FLOAT)Viewport->SizeX - 1.f;
      NY = 1.f - 2.f * PY / (FLOAT)Viewport->SizeY;
    }
    if (Aim.bZoomedView) {
      if (WeaponKind == KindScoped)
        NX -= 0.03f;
    } else if ((zulWeaponFlags & bPointerFade) && FireModes[2]) {
      // Out and back in over the third mode's action; an action already over
      // leaves the pull whole rather than dividing by its length.
      const FLOAT Length = FireModes[2]->NextShotTime - PointerFadeStart;
      if (Length > 0.f) {
        const FLOAT Now = LevelInfo ? LevelInfo->ElapsedTime : 0.f;
        // Falls to 0 at half the length and rises again. With a length of 2 seconds and a ratio of
        // 1 it is 1 at the start, 0.5 after half a second, 0 after one second and 1 at the end.
        // The clamp holds it at 1 or less afterwards.
        FLOAT Fade = Clamp(Abs(2.f * (Now - PointerFadeStart) - Length) / (Length * GPixelAspectRatio), 0.f, 1.f);
        if (GPixelAspectRatio > 1.2f)
          Fade *= Fade;
        NX *= Fade;
        NY *= Fade;
      }
    }
    // The previous offset goes in with the new wanted one, so the result depends on earlier
    // frames. At the unzoomed range an NY of 0.5 asks for about 2275 rotation units.
    PointerPitchOffset = appFastTruncate(
        StabilizePointerRotation((FLOAT)PointerPitchOffset, Aim.PitchRange * NY, 2.f * Aim.PitchRange));
    PointerYawOffset = appFastTruncate(StabilizePointerRotation(
        (FLOAT)PointerYawOffset, GPixelAspectRatio * Aim.YawRange * NX, 2.f * Aim.YawRange));
    if (Aim.bZoomedView) {
      // Scoped and bolt weapons turn sideways by two thirds of the offset, so 300 becomes 200.
      NewRotation.Yaw += (WeaponKind == KindScoped || WeaponKind == KindBolt)
                             ? appFastTruncate((FLOAT)PointerYawOffset / 1.5f)
                             : PointerYawOffset;
      // Downward turns are halved, so -400 becomes -200, while upward ones count in full.
      NewRotation.Pitch += PointerPitchOffset < 0 ? PointerPitchOffset / 2 : PointerPitchOffset;
    } else {
      NewRotation.Yaw += PointerYawOffset;
      NewRotation.Pitch += PointerPitchOffset;
    }
    if (!(WeaponFlags & bKeepOverlayLocation)) {
      // The weapon sits halfway toward where the view would turn.
      const FLOAT YawScale = Aim.bZoomedView ? ZoomYawScale : OrbYawScale;
      const FLOAT PitchScale = Aim.bZoomedView ? ZoomPitchScale : OrbPitchScale;
      // The player's rotation is changed for a moment so that the holder's view event answers for
      // the turned view. It must be put back below, or drawing the weapon would turn the player's
      // aim.
      const FRotator Saved = PC->Rotation;
      PC->Rotation.Yaw += appFastTruncate((FLOAT)PointerYawOffset * YawScale);
      if (PointerPitchOffset < 0)
        PC->Rotation.Pitch += appFastTruncate((FLOAT)PointerPitchOffset * PitchScale);
      const FVector Turned = Holder->eventGetViewRotation().Vector();
      // Averages the pull along the present view with the pull along the turned one. Without a
      // wall PullBack is 0, both are zero and the weapon does not shift.
      Offset = (Offset - Turned * PullBack) / 2.f;
      PC->Rotation = Saved;
    }
  }
  PlaceOverlay(Offset);
  TurnAndDrawOverlay(Canvas, NewRotation);
}

void AzulWeapon::RenderOrbOverlays(UCanvas* Canvas) {
  RenderPointerOverlay(Canvas, FPointerAim{0, kOrbAimRotation, kOrbAimRotation});
}

void AzulWeapon::RenderZoomedOverlay(UCanvas* Canvas, FLOAT AimArc) {
  // The first call's arc holds for the rest of the life.
  static const FLOAT kPitchAimRotation = kRotationPerDegree * AimArc / 2.f;
  // An arc of 50 degrees gives 182.044 * 25, about 4551 rotation units, to each side.
  static const FLOAT kYawAimRotation = kRotationPerDegree * AimArc / 2.f;
  RenderPointerOverlay(Canvas, FPointerAim{1, kPitchAimRotation, kYawAimRotation});
}

// Part 0 draws the backgrounds and icons and part 1 the numbers; other values draw nothing. Part 0
// must have run before part 1, as it sets the panel positions. The class test on HUD is needed for
// the cast to AzulHUD below.
void AzulWeapon::DrawZULHud(UCanvas* Canvas, AHUD* HUD, UFontInfo* Font, INT Part) {
  if (!Canvas || !ResponsiblePawn || !LevelInfo || !HUD || !HUD->IsA(AzulHUD::StaticClass()))
    return;
  // Put back at the end, so the counter font does not carry over into later drawing.
  UFont* SavedFont = Canvas->Font;
  if (UFont* HudFont = static_cast<AzulHUD*>(HUD)->CounterFont)
    Canvas->Font = HudFont;
  const FLOAT SX = HUDIconScaleX(HUD), SY = HUDIconScaleY(HUD);
  const FLOAT Now = LevelInfo->ElapsedTime;
  const FLOAT SinceChange = Now - AmmoChangeTime;
  // Fades from 255 to 51 over three seconds after the ammunition changed and then stays at 51, so
  // the panel remains faintly visible. After 1.5 seconds it is 153.
  const INT Alpha = SinceChange >= kPanelFadeTime ? 51 : appFastTruncate(255.f - SinceChange / kPanelFadeTime * 204.f);
  const FColor& AmmoColor = ClipAmmo <= 2 ? kRed : kBeige;
  const UBOOL bClipCount = ClipCountTime > 0.f && Ammunition;
  // Full until the last second, then falling with the time left: 0.5 seconds gives 127.
  const INT ClipAlpha = ClipCountTime < 1.f ? appFastTruncate(255.f * ClipCountTime) : 255;
  // Whole clips left beside the loaded one; a weapon without clips has none.
  INT Clips = 0;
  // AmmoAmount includes the loaded rounds, so they are taken off first. With 50 rounds, 8 loaded
  // and clips of 15, 42 / 15 = 2.8 is rounded up to 3, so a part-filled clip counts as one. The
  // ClipSize test also prevents a division by zero.
  if (bClipCount && ClipSize > 0 && Ammunition->AmmoAmount > 0)
    Clips = (INT)std::ceil((FLOAT)(Ammunition->AmmoAmount - ClipAmmo) / (FLOAT)ClipSize);
  const FColor& ClipColor = Clips <= 2 ? kRed : kBeige;
  // W and H serve both as the size in the atlas and, once scaled, as the size on screen.
  auto Tile = [&](const FColor& Color, INT A, FLOAT X, FLOAT Y, FLOAT W, FLOAT H, FLOAT U, FLOAT V) {
    Canvas->DrawTile(HUD->HudAtlas, X, Y, W * SX, H * SY, U, V, W, H, 0.f, WithAlpha(Color, A).Plane(),
                     FPlane(0.f, 0.f, 0.f, 0.f));
  };
  // A number with its right edge at X and its top at Y.
  auto Number = [&](INT Value, const FColor& Color, INT A, FLOAT X, FLOAT Y) {
    const FString Text = FString::Printf("%d", Value);
    FLOAT XL = 0.f, YL = 0.f;
    // Measured at the scale it is drawn with, or the right edge would not line up. The pen is
    // relative to the canvas origin, so the origin is taken off below.
    Canvas->NativeStrLen(Text, XL, YL, SX, SY);
    Canvas->DrawColor = WithAlpha(Color, A);
    Canvas->PenX = X - XL - Canvas->OriginX;
    Canvas->PenY = Y - Canvas->OriginY;
    Canvas->NativeDrawText(Text, 0, SX, SY);
  };
  if (Part == 0) {
    // The positions are worked out again when the clip size changes or the flag is cleared. A
    // change in anything else they depend on must clear bHudLayoutValid.
    if (!(zulWeaponFlags & bHudLayoutValid) || HudLayoutClipX != Canvas->ClipWidth ||
        HudLayoutClipY != Canvas->ClipHeight) {
      const FLOAT Right = Canvas->OriginX + Canvas->ClipWidth, Bottom = Canvas->OriginY + Canvas->ClipHeight;
      // At scale 1 with the right edge at 640, the clip panel starts at 493 and the ammunition
      // panel at 568. Each is 65 wide, which leaves a gap of 10 between them.
      ClipPanelX = Right - 147.f * SX;
      ClipPanelY = Bottom - 46.f * SY;
      AmmoPanelX = Right - 72.f * SX;
      AmmoPanelY = Bottom - 46.f * SY;
      HudLayoutClipX = Canvas->ClipWidth;
      HudLayoutClipY = Canvas->ClipHeight;
      zulWeaponFlags |= bHudLayoutValid;
    }
    Tile(kDark, Alpha, AmmoPanelX, AmmoPanelY, 65.f, 31.f, 412.f, 205.f);
    // The icon starts 39 in and is 26 wide, so it ends at the panel's right edge. Part 1 ends the
    // round count at 35, just left of it.
    Tile(AmmoColor, Alpha, AmmoPanelX + 39.f * SX, AmmoPanelY + 2.5f * SY, 26.f, 26.f, (FLOAT)AmmoIconU,
         (FLOAT)AmmoIconV);
    if (bClipCount) {
      Tile(kDark, ClipAlpha, ClipPanelX, ClipPanelY, 65.f, 31.f, 412.f, 205.f);
      Tile(ClipColor, ClipAlpha, ClipPanelX + 39.f * SX, ClipPanelY + 2.5f * SY, 26.f, 26.f, (FLOAT)ClipIconU,
           (FLOAT)ClipIconV);
    }
  } else if (Part == 1) {
    Number(ClipAmmo, AmmoColor, Alpha, AmmoPanelX + 35.f * SX, AmmoPanelY - 7.f * SY);
    if (bClipCount) {
      Number(Clips, ClipColor, ClipAlpha, ClipPanelX + 39.f * SX, ClipPanelY - 7.f * SY);
      // The count fades out during its last second.
      ClipCountTime -= Now - ClipCountLastTime;
      // Stored with each subtraction, so that the next draw takes off just the time since this
      // one. The countdown advances when part 1 is drawn with the clip count showing, and a hidden
      // panel does not run it down.
      ClipCountLastTime = Now;
    }
  }
  Canvas->Font = SavedFont;
}

void AzulWeapon::execOffsetWeaponCollision(FFrame& Stack, RESULT_DECL) {
  P_GET_STRUCT(FVector, Start);
  P_GET_STRUCT(FVector, Dir);
  // When script leaves out both optional arguments, the pull-back is updated and the sight test
  // keeps to its interval.
  P_GET_UBOOL_OPTX(bUpdateOffset, 1);
  P_GET_UBOOL_OPTX(bCheckNow, 0);
  P_FINISH;
  OffsetWeaponCollision(Start, Dir, bUpdateOffset, bCheckNow);
}

void AzulWeapon::execRenderOrbOverlays(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(UCanvas, Canvas);
  P_FINISH;
  RenderOrbOverlays(Canvas);
}

void AzulWeapon::execRenderZoomedOverlay(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(UCanvas, Canvas);
  P_GET_FLOAT_OPTX(AimArc, 0.f);
  // Not used in the drawing, but it must be read in its place so that the script's argument list
  // is consumed up to P_FINISH.
  P_GET_FLOAT_OPTX(Unused, 0.f);
  P_FINISH;
  (void)Unused;
  RenderZoomedOverlay(Canvas, AimArc);
}

void AzulWeapon::execDrawZULHudC(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(UCanvas, Canvas);
  P_GET_OBJECT(AHUD, HUD);
  P_GET_OBJECT(UFontInfo, Font);
  // The arguments are read in the order the native declares them, and P_FINISH closes the list
  // before the call.
  P_GET_INT(Part);
  P_FINISH;
  DrawZULHud(Canvas, HUD, Font, Part);
}
