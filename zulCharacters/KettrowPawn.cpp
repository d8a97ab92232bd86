// The soldier pawn and the infantry pawn: ticks, the aiming test, the axes
// of a rotation, the skin set before drawing, with the native, event and
// script tables.
#include "zulCharacters/KettrowPawn.h"

#include "Core/Foundation/MathTypes.h"
#include "Core/Foundation/MathUtils.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineActors.h"
#include "Engine/Actors/Info.h"
#include "Engine/Animation/Mesh.h"
#include "Engine/Canvas/Canvas.h"
#include "Engine/Client/Sound.h"
#include "Engine/Render/ShaderMaterial.h"
#include "Engine/Actors/Inventory.h"
#include "zulBase/zulBaseNames.h"
#include "zulBase/zulWeapon.h"
#include "zulCharacters/zulCharactersClasses.h"

// Joins two pawn classes to the script system and runs their per-frame work in layers. The
// infantry tick calls the soldier tick, which calls the game pawn's tick, and each layer goes on
// only if the one below returned true. The soldier tick turns a pending-burst flag into a script
// event once the aiming test passes. Before a draw, skin and colour are pushed to the mesh ahead
// of the base's own preparation. The script call for the HUD panel is unpacked here and passed on
// to DrawZULHud.
IMPLEMENT_CLASS(AKettrowPawn)
IMPLEMENT_CLASS(AInfantry)

FLOAT AKettrowPawn::fLocalLongTimerStart = 0.f;
FLOAT AKettrowPawn::fLocalShortTimerStart = 0.f;

// Ties script property names to the native members, so a renamed or retyped member must be changed
// here as well. The compass arrays are transient because the panel refills them as it draws.
BEGIN_SCRIPT_LAYOUT(AKettrowPawn)
  SCRIPT_BOOL(KettrowPawnFlags, bFireBurstWhenAimed, ThisClass::bFireBurstWhenAimed, 0)
  SCRIPT_BOOL(KettrowPawnFlags, bSkinOverride, ThisClass::bSkinOverride, 0)
  SCRIPT_BOOL(KettrowPawnFlags, bKettrowScriptFlag, ThisClass::bKettrowScriptFlag, 0)
  SCRIPT_BOOL(KettrowPawnFlags, bAimAssistWhenStatic, ThisClass::bAimAssistWhenStatic, 0)
  SCRIPT_PROPERTY(SkinTexture, 0)
  SCRIPT_PROPERTY(HeadHandsColor, 0)
  SCRIPT_PROPERTY(CompassRefreshTime, CPF_Transient)
  SCRIPT_FIXED_ARRAY(CompassSlotX, CPF_Transient)
  SCRIPT_FIXED_ARRAY(CompassSlotY, CPF_Transient)
  SCRIPT_FIXED_ARRAY(CompassArrowX, CPF_Transient)
  SCRIPT_FIXED_ARRAY(CompassArrowY, CPF_Transient)
  SCRIPT_FIXED_ARRAY(CompassArrowYaw, CPF_Transient)
END_SCRIPT_LAYOUT(AKettrowPawn)

BEGIN_SCRIPT_LAYOUT(AInfantry)
  SCRIPT_BOOL(InfantryFlags, bInfantryScriptFlag1, ThisClass::bInfantryScriptFlag1, 0)
  SCRIPT_BOOL(InfantryFlags, bInfantryScriptFlag2, ThisClass::bInfantryScriptFlag2, 0)
  SCRIPT_BOOL(InfantryFlags, bInfantryScriptFlag3, ThisClass::bInfantryScriptFlag3, 0)
  SCRIPT_BOOL(InfantryFlags, bInfantryScriptFlag4, ThisClass::bInfantryScriptFlag4, 0)
  SCRIPT_BOOL(InfantryFlags, bSuppressParaHead, ThisClass::bSuppressParaHead, 0)
  SCRIPT_PROPERTY(TurnThreshold, 0)
  SCRIPT_PROPERTY(TurnThresholdAlt, 0)
  SCRIPT_PROPERTY(InfantrySounds, 0)
  SCRIPT_PROPERTY(InfantryString, 0)
END_SCRIPT_LAYOUT(AInfantry)

BEGIN_SCRIPT_EVENT(AKettrowPawn, FireWeaponBurst, 0)
  SCRIPT_BOOL_PARM(bBurst, 0)
END_SCRIPT_EVENT(AKettrowPawn, FireWeaponBurst)

BEGIN_SCRIPT_NATIVE_FUNCTION(AKettrowPawn, DrawZULHudC, -1, 0)
  SCRIPT_PARM(Canvas, 0)
  SCRIPT_PARM(HUD, 0)
  SCRIPT_PARM(FontInfo, 0)
  SCRIPT_PARM(Mode, 0)
END_SCRIPT_NATIVE_FUNCTION(AKettrowPawn, DrawZULHudC, -1)

FNativeEntry GzulCharactersAKettrowPawnNatives[] = {
    MAP_NATIVE(AKettrowPawn, execDrawZULHudC)
    {nullptr, nullptr},
};
IMPLEMENT_NATIVE_LOOKUP(zulCharacters, AKettrowPawn)

void AKettrowPawn::execDrawZULHudC(FFrame& Stack, RESULT_DECL) {
  // Each macro reads the next argument from the script's code stream, so these lines must keep the
  // order in which script declares the parameters, and P_FINISH must follow the last one.
  P_GET_OBJECT(UCanvas, Canvas);
  P_GET_OBJECT(AHUD, HUD);
  P_GET_OBJECT(UFontInfo, FontInfo);
  P_GET_INT(Mode);
  P_FINISH;
  DrawZULHud(Canvas, HUD, FontInfo, Mode);
}
IMPLEMENT_FUNCTION(AKettrowPawn, -1, execDrawZULHudC)

void AKettrowPawn::eventFireWeaponBurst(UBOOL bBurst) {
  // The event is looked up by a registered name, so registration has to come before
  // ZULBASE_FireWeaponBurst is used.
  zulBase_RegisterNames();
  // Any nonzero UBOOL is reduced to exactly 1 for the script's bool.
  AKettrowPawn_eventFireWeaponBurst_Parms Parms{bBurst ? 1u : 0u};
  RaiseScriptEvent(this, ZULBASE_FireWeaponBurst, &Parms);
}

UBOOL AKettrowPawn::AcceptsAimAssistFrom(APawn* Player) {
  if (DrawType == 8 && !(KettrowPawnFlags & bAimAssistWhenStatic))
    return 0;
  // Without a mounted gun there is nothing more to ask, so the player's weapon matters only for
  // the crew of one.
  if (!Turret)
    return 1;
  AWeapon* Weapon = Player ? Player->Weapon : nullptr;
  if (!Weapon)
    return 0;
  AWeaponFire* Fire = Weapon->FireModes[0];
  // The damage class comes from the first fire mode alone. The crew's answer is a refusal, hence
  // the negation; a missing fire mode or class falls through to the weapon's own setting.
  if (UClass* Damage = Fire ? Fire->InstantDamageType() : nullptr)
    return !Turret->eventRejectDamageRequest(Player, this, Damage);
  return Weapon->AimAssistTakesVehicles();
}

UBOOL AKettrowPawn::Tick(FLOAT DeltaTime, INT TickType) {
  zulCharacters_RegisterNames();
  const UBOOL bTicked = AzulPawn::Tick(DeltaTime, TickType);
  if (!bTicked || IsDead())
    return bTicked;
  // Counts down in seconds and stops at exactly 0, the value that means no pulse is left to show
  // on the panel.
  if (TilePulseSeen != 0.f)
    TilePulseSeen = Max(TilePulseSeen - DeltaTime, 0.f);
  // Regains 0.05 per second up to 1, so a factor of 0.9 takes two seconds to recover. A factor
  // already above 1 is left alone.
  if (SpeedScale < 1.f)
    SpeedScale = Min(SpeedScale + 0.05f * DeltaTime, 1.f);
  if ((KettrowPawnFlags & bFireBurstWhenAimed) && IsAimingAtTarget()) {
    // Cleared first, so a burst script asks for again stays asked for.
    KettrowPawnFlags &= ~bFireBurstWhenAimed;
    eventFireWeaponBurst(1);
  }
  return bTicked;
}

UBOOL AKettrowPawn::IsAimingAtTarget() {
  if (DrawType == 8)  // a static mesh
    return 1;
  if (AnimPawnFlags & bAimAt)
    return (AnimPawnFlags2 & bTorsoOnTarget) != 0;
  return 0;
}

void AKettrowPawn::GetAxes(const FRotator& R, FVector& X, FVector& Y, FVector& Z) {
  // Turns the world axes by R. A yaw of 16384, a quarter turn, gives X = (0, 1, 0), Y = (-1, 0, 0)
  // and Z unchanged.
  const FCoords Coords = GMath.UnitCoords / R;
  X = Coords.XAxis;
  Y = Coords.YAxis;
  Z = Coords.ZAxis;
}

void AKettrowPawn::PreRenderActor() {
  if ((KettrowPawnFlags & bSkinOverride) && SkinTexture && Mesh) {
    UMeshInstance* Instance = Mesh->MeshGetInstance(this);
    // The cast leaves the mesh's material untouched when its first slot holds some other kind of
    // material.
    if (UZulShaderMaterial* Shader = Instance ? Cast<UZulShaderMaterial>(Instance->GetMaterial(0, this)) : nullptr)
      Shader->SetTexture(0, 0, SkinTexture);
  }
  SetCharacterHeadHands(HeadHandsColor);
  AzulPawn::PreRenderActor();
}

UBOOL AInfantry::Tick(FLOAT DeltaTime, INT TickType) {
  if (!AKettrowPawn::Tick(DeltaTime, TickType))
    return 0;
  // Tires AI soldiers only, and only where the level has a game info, which network clients lack.
  if (!LevelInfo || !LevelInfo->GameInfo || !Controller || (Controller->ControllerFlags & AController::bIsPlayer))
    return 1;
  const FLOAT Now = LevelTime();
  if (!(Now > NextTurnFatigueTime))
    return 1;
  // The turn between the two yaws the short way round, whatever turns the
  // ints hold.
  INT Turn = (Rotation.Yaw - DesiredRotation.Yaw) & 0xFFFF;
  // The mask gives 0 to 65535, and anything past half a turn is measured the other way round. Yaw
  // 1000 against a desired 64536 gives 2000; swapped, it gives 63536, which becomes 2000 here.
  if (Turn > 32768)
    Turn = 65536 - Turn;
  const INT Threshold =
      (LevelInfo->LevelTurnFlags & ALevelInfo::bAlternativeTurnThreshold) ? TurnThresholdAlt : TurnThreshold;
  if (Turn < Threshold)
    return 1;
  Controller->JogFatigue(TurnFatigue);
  // The wait starts only after a turn that counted, so smaller turns do not use up the interval.
  NextTurnFatigueTime = Now + TurnFatigueInterval;
  return 1;
}
