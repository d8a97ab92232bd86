// Registration and script tables of the controllers and the player.
#include "Engine/Actors/Controller.h"

#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Property.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Actors/EngineNames.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Canvas/Interaction.h"
#include "Engine/Client/AudioSubsystem.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Engine.h"

// Opens the controllers and the player to script and holds the native side of the traffic between
// them: raising script events, tying a controller to its player, and saving and restoring view
// settings. An event method packs its arguments into a Parms struct, hands that to
// RaiseScriptEvent under an engine name, and reads results back from the same struct, so struct
// and parameter table must agree in order and type. SetPlayer ties player and controller in both
// directions before it tells script. A remembered view has to be taken before it is given back.
IMPLEMENT_CLASS(AController)
IMPLEMENT_CLASS(AAIController)
IMPLEMENT_CLASS(APlayerController)

void APlayerController::StaticConstructor() { FlashScale = FVector(1.f, 1.f, 1.f); }
// The camera, like the cheat manager below, is registered with an empty layout: the class is known
// to script but adds no fields of its own to what it inherits.
IMPLEMENT_CLASS(ACamera)
SCRIPT_LAYOUT_EMPTY(ACamera)
IMPLEMENT_CLASS(UPlayer)
IMPLEMENT_CLASS(UCheatManager)
SCRIPT_LAYOUT_EMPTY(UCheatManager)
IMPLEMENT_CLASS(UPlayerInput)
BEGIN_SCRIPT_LAYOUT(UPlayerInput)
  SCRIPT_PROPERTY(DeadZoneSetting, CPF_Edit)
END_SCRIPT_LAYOUT(UPlayerInput)

BEGIN_SCRIPT_LAYOUT(AController)
  SCRIPT_PROPERTY(Pawn, 0)
  SCRIPT_PROPERTY(StanceErrorScale, 0)
  SCRIPT_PROPERTY(SightCheckTimer, 0)
  SCRIPT_PROPERTY(FieldOfView, 0)
  SCRIPT_BOOL(ControllerFlags, bIsPlayer, ThisClass::bIsPlayer, 0)
  SCRIPT_BOOL(ControllerFlags, bIgnoresSight, ThisClass::bIgnoresSight, 0)
  SCRIPT_BOOL(ControllerFlags, bAltLineOfSight, ThisClass::bAltLineOfSight, 0)
  SCRIPT_BOOL(ControllerFlags, bStrafing, ThisClass::bStrafing, 0)
  SCRIPT_BOOL(ControllerFlags, bMayUseDoors, ThisClass::bMayUseDoors, 0)
  SCRIPT_BOOL(ControllerFlags, bMayUseSpecialMoves, ThisClass::bMayUseSpecialMoves, 0)
  SCRIPT_BOOL(ControllerFlags, bAdjusting, ThisClass::bAdjusting, 0)
  SCRIPT_BOOL(ControllerFlags, bAwaitingMovePrep, ThisClass::bAwaitingMovePrep, 0)
  SCRIPT_BOOL(ControllerFlags, bTeleportRotatesRoot, ThisClass::bTeleportRotatesRoot, 0)
  SCRIPT_BOOL(ControllerFlags, bEnemyInSight, ThisClass::bEnemyInSight, 0)
  SCRIPT_BOOL(ControllerFlags, bDeaf, ThisClass::bDeaf, 0)
  SCRIPT_BOOL(ControllerFlags, bStrafeWhenUnseen, ThisClass::bStrafeWhenUnseen, 0)
  SCRIPT_BOOL(ControllerFlags, bFacingFocusTarget, ThisClass::bFacingFocusTarget, 0)
  SCRIPT_BOOL(ControllerFlags, bNotifyApex, ThisClass::bNotifyApex, 0)
  SCRIPT_BOOL(ControllerFlags, bJumpOverWall, ThisClass::bJumpOverWall, 0)
  SCRIPT_PROPERTY(AdjustLocation, 0)
  SCRIPT_PROPERTY(NextController, 0)
  SCRIPT_PROPERTY(LastViewDot, 0)
  SCRIPT_PROPERTY(MoveTimeLeft, 0)
  SCRIPT_PROPERTY(MoveGoal, 0)
  SCRIPT_PROPERTY(Destination, 0)
  SCRIPT_PROPERTY(FocusPoint, 0)
  SCRIPT_PROPERTY(FocusActor, 0)
  SCRIPT_PROPERTY(PendingMoveActor, 0)
  SCRIPT_PROPERTY(SubGoals, 0)
  SCRIPT_PROPERTY(RespawnLookahead, 0)
  SCRIPT_PROPERTY(Enemy, 0)
  SCRIPT_PROPERTY(EnemySeenSpot, 0)
  SCRIPT_PROPERTY(EnemySeenFrom, 0)
  SCRIPT_PROPERTY(EnemySeenTime, 0)
  SCRIPT_PROPERTY(RouteCache, 0)
  SCRIPT_PROPERTY(CurrentPathSpec, 0)
  SCRIPT_PROPERTY(CurrentPathDirection, 0)
  SCRIPT_PROPERTY(NextPathSpec, 0)
  SCRIPT_PROPERTY(RouteTarget, 0)
  SCRIPT_PROPERTY(RouteSearchTime, 0)
  SCRIPT_PROPERTY(PlayerInfo, 0)
  SCRIPT_PROPERTY(PitchSettleTime, 0)
  SCRIPT_PROPERTY(DangerSpots, 0)
  SCRIPT_PROPERTY(FailedReachGoal, 0)
  SCRIPT_PROPERTY(FailedReachTime, 0)
  SCRIPT_PROPERTY(FailedReachSpot, 0)
  SCRIPT_PROPERTY(Fatigue, 0)
  SCRIPT_PROPERTY(ControllerString, 0)
  SCRIPT_BOOL(ControllerTickFlags, bUseOwnRotationForView, ThisClass::bUseOwnRotationForView, 0)
  SCRIPT_BOOL(ControllerTickFlags, bWideWeave, ThisClass::bWideWeave, 0)
  SCRIPT_PROPERTY(MonitoredPawn, 0)
  SCRIPT_PROPERTY(MonitorStartLocation, 0)
  SCRIPT_PROPERTY(MonitorMaxDistanceSquared, 0)
  SCRIPT_PROPERTY(FirePressed, CPF_Input)
  SCRIPT_PROPERTY(AltFirePressed, CPF_Input)
  SCRIPT_PROPERTY(ThirdFirePressed, CPF_Input)
  SCRIPT_PROPERTY(MinHitWall, 0)
  SCRIPT_PROPERTY(FocusTarget, 0)
  SCRIPT_PROPERTY(FocusTurnRate, 0)
  SCRIPT_PROPERTY(RouteDist, 0)
END_SCRIPT_LAYOUT(AController)

BEGIN_SCRIPT_LAYOUT(AAIController)
  SCRIPT_BOOL(AIControllerFlags, bAIControllerFlag, ThisClass::bAIControllerFlag, 0)
  SCRIPT_BOOL(AIControllerFlags, bAdjustsFromWalls, ThisClass::bAdjustsFromWalls, 0)
END_SCRIPT_LAYOUT(AAIController)

BEGIN_SCRIPT_STRUCT(FKeyBindingStruct, "KeyBindingStruct")
  SCRIPT_PROPERTY(KeyCode, 0)
  SCRIPT_PROPERTY(KeyName, 0)
  SCRIPT_PROPERTY(KeyBindingString2, 0)
  SCRIPT_PROPERTY(ButtonToken, 0)
END_SCRIPT_STRUCT(FKeyBindingStruct)
SCRIPT_STRUCT_HOME(FKeyBindingStruct, APlayerController)

BEGIN_SCRIPT_STRUCT(FActionKeyBindStruct, "ActionKeyBindStruct")
  SCRIPT_PROPERTY(ActionKeyBindString1, 0)
  SCRIPT_PROPERTY(ActionKeyBindString2, 0)
  SCRIPT_PROPERTY(ActionKeyBindString3, 0)
END_SCRIPT_STRUCT(FActionKeyBindStruct)
SCRIPT_STRUCT_HOME(FActionKeyBindStruct, APlayerController)

BEGIN_SCRIPT_STRUCT(FActionBindStruct, "ActionBindStruct")
  SCRIPT_PROPERTY(KeyCode, 0)
  SCRIPT_PROPERTY(Command, 0)
  SCRIPT_PROPERTY(ActionBindString2, 0)
END_SCRIPT_STRUCT(FActionBindStruct)
SCRIPT_STRUCT_HOME(FActionBindStruct, APlayerController)

BEGIN_SCRIPT_STRUCT(FGameStatusStruct, "GameStatusStruct")
  SCRIPT_PROPERTY(GameMode, 0)
END_SCRIPT_STRUCT(FGameStatusStruct)
SCRIPT_STRUCT_HOME(FGameStatusStruct, APlayerController)

BEGIN_SCRIPT_LAYOUT(APlayerController)
  SCRIPT_PROPERTY(Player, CPF_Transient)
  SCRIPT_BOOL(PlayerControllerFlags, bBehindView, ThisClass::bBehindView, 0)
  SCRIPT_BOOL(PlayerControllerFlags, PointerValid, ThisClass::PointerValid, CPF_Transient)
  SCRIPT_BOOL(PlayerControllerFlags, bGuestPlayer, ThisClass::bGuestPlayer, 0)
  SCRIPT_BOOL(PlayerControllerFlags, TargetFriendly, ThisClass::TargetFriendly, CPF_Transient)
  SCRIPT_BOOL(PlayerControllerFlags, ChangeViewToggles, ThisClass::ChangeViewToggles, 0)
  SCRIPT_BOOL(PlayerControllerFlags, StrafeIconMode, ThisClass::StrafeIconMode, CPF_Transient)
  SCRIPT_BOOL(PlayerControllerFlags, ViewChanged, ThisClass::ViewChanged, CPF_Transient)
  SCRIPT_BOOL(PlayerControllerFlags, StrafeMode, ThisClass::StrafeMode, CPF_Transient)
  SCRIPT_BOOL(PlayerControllerFlags, bFreezeAim, ThisClass::bFreezeAim, 0)
  SCRIPT_BOOL(PlayerControllerFlags, bPlayerControllerFlags_00400000, ThisClass::bPlayerControllerFlags_00400000, 0)
  SCRIPT_BOOL(PlayerControllerFlags, bPlayerControllerFlags_00200000, ThisClass::bPlayerControllerFlags_00200000, 0)
  SCRIPT_BOOL(PlayerControllerFlags, bPlayerControllerFlags_00100000, ThisClass::bPlayerControllerFlags_00100000, 0)
  SCRIPT_BOOL(PlayerControllerFlags, bPlayerControllerFlags_00080000, ThisClass::bPlayerControllerFlags_00080000, 0)
  SCRIPT_BOOL(PlayerControllerFlags, bPlayerControllerFlags_00040000, ThisClass::bPlayerControllerFlags_00040000, 0)
  SCRIPT_BOOL(PlayerControllerFlags, bPlayerControllerFlags_00020000, ThisClass::bPlayerControllerFlags_00020000, 0)
  SCRIPT_BOOL(PlayerControllerFlags, bPlayerControllerFlags_00010000, ThisClass::bPlayerControllerFlags_00010000, 0)
  SCRIPT_BOOL(PlayerControllerFlags, bPlayerControllerFlags_00008000, ThisClass::bPlayerControllerFlags_00008000, 0)
  SCRIPT_BOOL(PlayerControllerFlags, bPlayerControllerFlags_00004000, ThisClass::bPlayerControllerFlags_00004000, 0)
  SCRIPT_BOOL(PlayerControllerFlags, bPlayerControllerFlags_00002000, ThisClass::bPlayerControllerFlags_00002000, 0)
  SCRIPT_BOOL(PlayerControllerFlags, bPlayerControllerFlags_00001000, ThisClass::bPlayerControllerFlags_00001000, 0)
  SCRIPT_BOOL(PlayerControllerFlags, bPlayerControllerFlags_00000800, ThisClass::bPlayerControllerFlags_00000800, 0)
  SCRIPT_BOOL(PlayerControllerFlags, bPlayerControllerFlags_00000400, ThisClass::bPlayerControllerFlags_00000400, 0)
  SCRIPT_BOOL(PlayerControllerFlags, bFixedVisibility, ThisClass::bFixedVisibility, CPF_Transient)
  SCRIPT_PROPERTY(ViewMode, 0)
  SCRIPT_PROPERTY(ViewTarget, 0)
  SCRIPT_PROPERTY(RealViewTarget, 0)
  SCRIPT_PROPERTY(DefaultFieldOfView, 0)
  SCRIPT_PROPERTY(HudObject, 0)
  SCRIPT_PROPERTY(CheatManager, 0)
  SCRIPT_PROPERTY(LastCommandTarget, 0)
  SCRIPT_PROPERTY(PlayerInput, 0)
  SCRIPT_PROPERTY(RouteFailSpot, 0)
  SCRIPT_PROPERTY(NextPlayerController, 0)
  SCRIPT_PROPERTY(ScreenFadeColor, CPF_Transient)
  SCRIPT_PROPERTY(ScreenFadeAmount, CPF_Transient)
  SCRIPT_PROPERTY(PointerX, CPF_Transient)
  SCRIPT_PROPERTY(PointerY, CPF_Transient)
  SCRIPT_PROPERTY(PointerWeight, CPF_Transient)
  SCRIPT_PROPERTY(PointerSecondX, CPF_Transient)
  SCRIPT_PROPERTY(PointerSecondY, CPF_Transient)
  SCRIPT_PROPERTY(HandSidePreference, 0)
  SCRIPT_PROPERTY_AS(ShowFlags, INT, 0)
  SCRIPT_PROPERTY_AS(ShowFlagsExtra, INT, 0)
  SCRIPT_PROPERTY(ViewWords, 0)
  SCRIPT_PROPERTY(GamerTag, 0)
  SCRIPT_PROPERTY(OnlineUserId, 0)
  SCRIPT_PROPERTY(SkillRating, 0)
  SCRIPT_BOOL(LookInputFlags, bLookInputSpare, ThisClass::bLookInputSpare, 0)
  SCRIPT_BOOL(LookInputFlags, bBlockLookInput, ThisClass::bBlockLookInput, 0)
  SCRIPT_PROPERTY(LookCurvesX, 0)
  SCRIPT_PROPERTY(LookCurvesY, 0)
  SCRIPT_PROPERTY(LookModeIndex, 0)
  SCRIPT_BOOL(KeyBindingFlags, bKeyBindingsReady, ThisClass::bKeyBindingsReady, 0)
  SCRIPT_BOOL(KeyBindingFlags, bUpdatingActionKeys, ThisClass::bUpdatingActionKeys, 0)
  SCRIPT_PROPERTY(KeyDescriptions, 0)
  SCRIPT_PROPERTY(KeyBindings2, 0)
  SCRIPT_PROPERTY(KeyBindings3, 0)
  SCRIPT_PROPERTY(ActionKeyBindings1, 0)
  SCRIPT_PROPERTY(ActionKeyBindings2, 0)
  SCRIPT_PROPERTY(ActionKeyBindings3, 0)
  SCRIPT_PROPERTY(KeyCommands, 0)
  SCRIPT_PROPERTY(KeyBlockTable, 0)
  SCRIPT_PROPERTY(BlockActionMask, 0)
  SCRIPT_PROPERTY(ActionCommands, 0)
  SCRIPT_PROPERTY(InterceptedKeys, 0)
  SCRIPT_PROPERTY(InterceptedButtons, 0)
  SCRIPT_PROPERTY(KeyHoldTimes, 0)
  SCRIPT_PROPERTY(KeyPressTimes, 0)
  SCRIPT_BOOL(AnyKeyFlags, bWaitingForAnyKey, ThisClass::bWaitingForAnyKey, 0)
  SCRIPT_BOOL(AnyKeyFlags, bAnyKeyPressed, ThisClass::bAnyKeyPressed, 0)
  SCRIPT_PROPERTY(PlayerControllerMatrix, 0)
  SCRIPT_PROPERTY(PlayerControllerString1, 0)
  SCRIPT_PROPERTY(PlayerControllerStringList2, 0)
  SCRIPT_PROPERTY(PlayerControllerString2, 0)
  SCRIPT_PROPERTY(PlayerControllerString3, 0)
  SCRIPT_PROPERTY(PlayerControllerString4, 0)
  SCRIPT_PROPERTY(PlayerControllerString5, 0)
  SCRIPT_PROPERTY(PlayerControllerString6, 0)
  SCRIPT_PROPERTY(PlayerControllerString7, 0)
  SCRIPT_PROPERTY(PlayerControllerString8, 0)
  SCRIPT_PROPERTY(PlayerControllerString9, 0)
  SCRIPT_PROPERTY(PlayerControllerString10, 0)
  SCRIPT_PROPERTY(PlayerControllerString11, 0)
  SCRIPT_BOOL(PlayerTickFlags, bThirdPersonView, ThisClass::bThirdPersonView, 0)
  SCRIPT_PROPERTY(TickTimeTotal, 0)
  SCRIPT_PROPERTY(RemoteViewRotation, 0)
  SCRIPT_PROPERTY(RemoteEyeHeight, 0)
  SCRIPT_PROPERTY(RemoteWeaponOffset, 0)
  SCRIPT_PROPERTY(LastMoveTime, 0)
  SCRIPT_PROPERTY(MoveTimeout, 0)
  SCRIPT_BOOL(DetachedCameraFlags, bDetachedCamera, ThisClass::bDetachedCamera, 0)
  SCRIPT_PROPERTY(DetachedCameraLocation, 0)
  SCRIPT_PROPERTY(DetachedCameraRotation, 0)
  SCRIPT_PROPERTY(CapturedViewMatrix, 0)
  SCRIPT_PROPERTY(FixedViewLocation, CPF_Transient)
  SCRIPT_PROPERTY(FixedViewRotation, CPF_Transient)
  SCRIPT_PROPERTY(FixedViewMatrix, CPF_Transient)
  SCRIPT_PROPERTY(GameStatus, 0)
  SCRIPT_PROPERTY(ViewTurnRate, 0)
  SCRIPT_PROPERTY(PointerCanvasX, CPF_Transient)
  SCRIPT_PROPERTY(PointerCanvasY, CPF_Transient)
  SCRIPT_PROPERTY(PointerCanvasDeltaX, CPF_Transient)
  SCRIPT_PROPERTY(PointerCanvasDeltaY, CPF_Transient)
  SCRIPT_PROPERTY(PointerConfidence, CPF_Transient)
  SCRIPT_PROPERTY(PointerMargin, 0)
  SCRIPT_PROPERTY(PointerSmoothing, 0)
  SCRIPT_PROPERTY(PointerExtrapolationLimit, 0)
  SCRIPT_PROPERTY(PointerExtrapolationSpeedScale, 0)
  SCRIPT_PROPERTY(PointerEdgePinLimit, 0)
  SCRIPT_PROPERTY(AimDirection, CPF_Transient)
  SCRIPT_PROPERTY(AimAssistTarget, CPF_Transient)
  SCRIPT_PROPERTY(AimAssistStrength, CPF_Transient)
  SCRIPT_PROPERTY(AimAssistRotation, CPF_Transient)
  SCRIPT_PROPERTY(AimAssistCanvasX, CPF_Transient)
  SCRIPT_PROPERTY(AimAssistCanvasY, CPF_Transient)
  SCRIPT_PROPERTY(AimAcquireRate, 0)
  SCRIPT_PROPERTY(AimAcquireRange, 0)
  SCRIPT_PROPERTY(AimDecayBase, 0)
  SCRIPT_PROPERTY(AimDecayByDistance, 0)
  SCRIPT_PROPERTY(ZoomTurnRate, 0)
  SCRIPT_BOOL(ActionFlags, GrenadeMode, ThisClass::GrenadeMode, CPF_Transient)
  SCRIPT_BOOL(ActionFlags, UseGrenadeMotion, ThisClass::UseGrenadeMotion, 0)
  SCRIPT_PROPERTY(MovementIconAlpha, CPF_Transient)
  SCRIPT_PROPERTY(GrenadeIconAlpha, CPF_Transient)
  SCRIPT_PROPERTY(StickModeSetting, 0)
  SCRIPT_PROPERTY(ChangeViewSetting, 0)
  SCRIPT_PROPERTY(CurrentFogColor, CPF_Transient)
  SCRIPT_PROPERTY(CurrentFogStart, CPF_Transient)
  SCRIPT_PROPERTY(CurrentFogEnd, CPF_Transient)
  SCRIPT_PROPERTY(LastDrawnFogEnd, CPF_Transient)
  SCRIPT_PROPERTY(FogBlendTimer, CPF_Transient)
  SCRIPT_PROPERTY(LastViewZone, CPF_Transient)
  SCRIPT_PROPERTY(OrthoZoom, 0)
  SCRIPT_PROPERTY(FlashScale, 0)
  SCRIPT_PROPERTY(FlashFog, 0)
  SCRIPT_BOOL(MenuFlags, bMenuRumble, ThisClass::bMenuRumble, 0)
  SCRIPT_PROPERTY(AudioViewportWord, 0)
  SCRIPT_PROPERTY(AudioViewportFlag, 0)
END_SCRIPT_LAYOUT(APlayerController)

BEGIN_SCRIPT_EVENT(APlayerController, IsZoomed, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_EVENT(APlayerController, IsZoomed)
BEGIN_SCRIPT_EVENT(APlayerController, PlayerCalcView, 0)
  SCRIPT_OUT_PARM(ViewActor, 0)
  SCRIPT_OUT_PARM(CameraLocation, 0)
  SCRIPT_OUT_PARM(CameraRotation, 0)
END_SCRIPT_EVENT(APlayerController, PlayerCalcView)

UBOOL APlayerController::eventIsZoomed() {
  // The return slot starts at 0, so when script leaves it unwritten the answer is "not zoomed".
  // The struct lives on this call's stack, which is enough because the result is read from it as
  // soon as the event returns.
  APlayerController_eventIsZoomed_Parms Parms{0};
  RaiseScriptEvent(this, ENGINE_IsZoomed, &Parms);
  // Script bools are held in a full DWORD and true may be stored as some other nonzero value than
  // 1; the comparison turns it into a plain 0 or 1.
  return Parms.ReturnValue != 0;
}

// All three arguments go both ways. The caller must fill them with a usable view before the call,
// because these values are what script sees on entry and what comes back for each one that script
// leaves alone.
void APlayerController::eventPlayerCalcView(AActor*& ViewActor, FVector& CameraLocation, FRotator& CameraRotation) {
  // The struct holds copies, so script works on those and not on the caller's variables. The
  // initialisers follow the order of the out parameters in the event's table; swapping two would
  // hand script the wrong value.
  APlayerController_eventPlayerCalcView_Parms Parms{ViewActor, CameraLocation, CameraRotation};
  RaiseScriptEvent(this, ENGINE_PlayerCalcView, &Parms);
  // The copies are written back one by one. Without these three lines the view that script
  // computed would be lost with the struct.
  ViewActor = Parms.ViewActor;
  CameraLocation = Parms.CameraLocation;
  CameraRotation = Parms.CameraRotation;
}

// Reads a setting that is looked up by name at run time instead of through a native field. The
// search starts from the object's actual class, so a property declared by a subclass is found as
// well. Nothing is cached: each call repeats the search, which matters to code that would call
// this often.
INT APlayerController::GetBrightnessSetting() {
  // FindField is asked for a byte property, so one of the same name but another type does not
  // match and the fallback applies. Offset counts bytes from the start of the object, hence the
  // cast to BYTE* before adding: with an offset of 64 and a 7 stored there, the byte at this + 64
  // is read and 7 is returned.
  if (UByteProperty* Brightness = FindField<UByteProperty>(GetClass(), "Brightness"))
    return *((BYTE*)this + Brightness->Offset);
  // Reached when the class has no matching property. A stored value of 0 does not lead here, since
  // the test is on the property and not on its content.
  return 5;
}

// The output-device and command tables are secondary bases: native only.
BEGIN_SCRIPT_LAYOUT(UPlayer)
  SCRIPT_NATIVE_TO(SL_OFFSET(PlayerActor))
  SCRIPT_PROPERTY(PlayerActor, 0)
  SCRIPT_PROPERTY(Console, 0)
  SCRIPT_PROPERTY(GamepadIndex, 0)
  SCRIPT_PROPERTY(ClientIndex, 0)
  SCRIPT_PROPERTY(InteractionMaster, 0)
  SCRIPT_PROPERTY(LocalInteractions, 0)
END_SCRIPT_LAYOUT(UPlayer)

// Natives by name; the controller natives fill them.
FNativeEntry GEngineAControllerNatives[] = {
    MAP_NATIVE(AController, execMoveTo)
    MAP_NATIVE(AController, execPollMoveTo)
    MAP_NATIVE(AController, execMoveToward)
    MAP_NATIVE(AController, execPollMoveToward)
    MAP_NATIVE(AController, execFinishRotation)
    MAP_NATIVE(AController, execPollFinishRotation)
    MAP_NATIVE(AController, execWaitForLanding)
    MAP_NATIVE(AController, execPollWaitForLanding)
    MAP_NATIVE(AController, execStopWaiting)
    MAP_NATIVE(AController, execInLatentExecution)
    MAP_NATIVE(AController, execEndClimbLadder)
    MAP_NATIVE(AController, execFindPathToward)
    MAP_NATIVE(AController, execFindPathTo)
    MAP_NATIVE(AController, execFindPathToIntercept)
    MAP_NATIVE(AController, execFindPathTowardNearest)
    MAP_NATIVE(AController, execFindRandomDest)
    MAP_NATIVE(AController, execFindBestInventoryPath)
    MAP_NATIVE(AController, execactorReachable)
    MAP_NATIVE(AController, execpointReachable)
    MAP_NATIVE(AController, execEAdjustJump)
    MAP_NATIVE(AController, execPickWallAdjust)
    // The controller list, sight, targets and fatigue.
    MAP_NATIVE(AController, execAddController)
    MAP_NATIVE(AController, execRemoveController)
    MAP_NATIVE(AController, execLineOfSightTo)
    MAP_NATIVE(AController, execCanSee)
    MAP_NATIVE(AController, execCanSeeLocation)
    MAP_NATIVE(AController, execPickTarget)
    MAP_NATIVE(AController, execPickAnyTarget)
    MAP_NATIVE(AController, execIsFacingFocus)
    MAP_NATIVE(AController, execJogFatigue)
    {nullptr, nullptr},
};
// Ties the table above to its class. Actions that last longer than one call come as pairs there,
// such as execMoveTo with execPollMoveTo: the first starts the action and the second is called
// again until it is finished, so both halves must stay listed. The null pair has to remain the
// last entry, because the search has no other count to stop at.
IMPLEMENT_NATIVE_LOOKUP(Engine, AController)
FNativeEntry GEngineAAIControllerNatives[] = {
    MAP_NATIVE(AAIController, execWaitToSeeEnemy)
    MAP_NATIVE(AAIController, execPollWaitToSeeEnemy)
    {nullptr, nullptr}};
// The AI controller keeps a table of its own for the natives it adds; the ones it inherits stay in
// the AController table. The same null pair closes this one.
IMPLEMENT_NATIVE_LOOKUP(Engine, AAIController)
FNativeEntry GEngineAPlayerControllerNatives[] = {
    // The view target and the player list.
    MAP_NATIVE(APlayerController, execSetViewTarget)
    MAP_NATIVE(APlayerController, execAddPlayerController)
    MAP_NATIVE(APlayerController, execRemovePlayerController)
    // The player's environment.
    MAP_NATIVE(APlayerController, execUpdateURL)
    MAP_NATIVE(APlayerController, execGetDefaultURL)
    MAP_NATIVE(APlayerController, execGetEntryLevel)
    MAP_NATIVE(APlayerController, execResetKeyboard)
    MAP_NATIVE(APlayerController, execSetNetSpeed)
    MAP_NATIVE(APlayerController, execIsSharingScreen)
    MAP_NATIVE(APlayerController, execClientHearSound)
    MAP_NATIVE(APlayerController, execLeaveVoiceChat)
    MAP_NATIVE(APlayerController, execChangeVoiceChatter)
    MAP_NATIVE(APlayerController, execGetNextVoiceChatterHandle)
    MAP_NATIVE(APlayerController, execFindStairRotation)
    MAP_NATIVE(APlayerController, execClientTravel)
    MAP_NATIVE(APlayerController, execGetPlayerNetworkAddress)
    MAP_NATIVE(APlayerController, execGetServerNetworkAddress)
    // Action-key blocking.
    MAP_NATIVE(APlayerController, execBlockActionKeys)
    MAP_NATIVE(APlayerController, execUnblockActionKeys)
    MAP_NATIVE(APlayerController, execBlockLumenButtons)
    MAP_NATIVE(APlayerController, execUnblockLumenButtons)
    MAP_NATIVE(APlayerController, execCopyToClipboard)
    MAP_NATIVE(APlayerController, execPasteFromClipboard)
    MAP_NATIVE(APlayerController, execConsoleCommand)
    {nullptr, nullptr},
};
// A new by-name native of the player controller needs an entry in the table above, placed before
// the null pair; an entry behind it would never be reached. The order of the entries otherwise
// carries no meaning, as they are found by name.
IMPLEMENT_NATIVE_LOOKUP(Engine, APlayerController)

AActor* AController::GetViewTarget() { return Pawn ? (AActor*)Pawn : (AActor*)this; }

// The table names the argument first and the return value last, which is the order in which the
// event method fills its struct. The head volume's event below has the same shape but its own
// struct and name, so a change to one does not carry over to the other.
BEGIN_SCRIPT_EVENT(AController, NotifyPhysicsVolumeChange, 0)
  SCRIPT_PARM(NewVolume, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_EVENT(AController, NotifyPhysicsVolumeChange)
BEGIN_SCRIPT_EVENT(AController, NotifyHeadVolumeChange, 0)
  SCRIPT_PARM(NewVolume, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_EVENT(AController, NotifyHeadVolumeChange)

UBOOL AController::eventNotifyPhysicsVolumeChange(APhysicsVolume* NewVolume) {
  // The second initialiser clears the return slot, so a controller whose script does not handle
  // the event answers 0.
  AController_eventNotifyPhysicsVolumeChange_Parms Parms{NewVolume, 0};
  RaiseScriptEvent(this, ENGINE_NotifyPhysicsVolumeChange, &Parms);
  return Parms.ReturnValue != 0;
}

// Works like the physics volume's event but under its own name, so script can treat the head
// entering a volume apart from the body. NewVolume is passed on as it comes, without a null check.
UBOOL AController::eventNotifyHeadVolumeChange(APhysicsVolume* NewVolume) {
  AController_eventNotifyHeadVolumeChange_Parms Parms{NewVolume, 0};
  RaiseScriptEvent(this, ENGINE_NotifyHeadVolumeChange, &Parms);
  return Parms.ReturnValue != 0;
}

// Events of logging in and of the loading progress.
SCRIPT_EVENT_NO_PARMS(APlayerController, InitInputSystem, 0)
struct APlayerController_eventSetProgressMessage_Parms {
  INT Index;
  // Held by value, so the struct owns its own string while the event runs and releases it when the
  // event method returns.
  FString Message;
  FColor Color;
};
// There is no return entry: the message goes one way, and the event method reads nothing back.
// Index, text and colour must keep the order of the struct's fields.
BEGIN_SCRIPT_EVENT(APlayerController, SetProgressMessage, 0)
  SCRIPT_PARM(Index, 0)
  SCRIPT_PARM(Message, 0)
  SCRIPT_PARM(Color, 0)
END_SCRIPT_EVENT(APlayerController, SetProgressMessage)
struct APlayerController_eventSetProgressTime_Parms {
  FLOAT Time;
};
// A single FLOAT with no return value, so the struct above needs nothing besides the time itself.
BEGIN_SCRIPT_EVENT(APlayerController, SetProgressTime, 0)
  SCRIPT_PARM(Time, 0)
END_SCRIPT_EVENT(APlayerController, SetProgressTime)

void APlayerController::eventInitInputSystem() { RaiseScriptEvent(this, ENGINE_InitInputSystem, nullptr); }

// The message arrives by reference but is copied into the struct, so script can change its
// parameter without touching the caller's string. That costs a string copy on each call, even if
// no script handles the event.
void APlayerController::eventSetProgressMessage(INT Index, const FString& Message, FColor Color) {
  APlayerController_eventSetProgressMessage_Parms Parms{Index, Message, Color};
  RaiseScriptEvent(this, ENGINE_SetProgressMessage, &Parms);
}

// The time is handed over unchanged: no range is enforced here, so a zero or negative value
// reaches script as it is.
void APlayerController::eventSetProgressTime(FLOAT Time) {
  APlayerController_eventSetProgressTime_Parms Parms{Time};
  RaiseScriptEvent(this, ENGINE_SetProgressTime, &Parms);
}

namespace {

// The audio device, when there is one, enters voice chat.
void EnterVoiceChat() {
  // Both pointers are tested in order, the engine first, since the device is reached through it.
  // With either one null the call does nothing, so SetPlayer can run without an engine or without
  // sound and still complete.
  if (GEngine && GEngine->AudioDevice)
    GEngine->AudioDevice->EnterVoiceChat();
}

}  // namespace

// Makes this controller the one that drives the given player, which must not be null. The steps
// are ordered: release the former controller, link both sides, then raise the input event, then
// voice chat. The voice step depends on the network mode alone and not on the kind of player;
// without a LevelInfo, or in a mode other than client or listen server, it is left out.
void APlayerController::SetPlayer(UPlayer* InPlayer) {
  // Keeps two controllers from pointing at one player. If player P belongs to A and B takes it
  // over, A's Player becomes null before P and B are linked. The comparison with this covers a
  // repeated call for the same player, where there is no former controller to release.
  if (InPlayer->PlayerActor && InPlayer->PlayerActor != this)
    InPlayer->PlayerActor->Player = nullptr;
  // Each side holds a pointer to the other, and both must be set before the event below, so that a
  // script handler which follows Player or PlayerActor finds the new pair.
  Player = InPlayer;
  InPlayer->PlayerActor = this;
  // Input is set up just for a player that is a viewport or derives from it; another kind of
  // UPlayer is linked in the same way but gets no input event.
  if (InPlayer->IsA(UViewport::StaticClass()))
    eventInitInputSystem();
  // Voice chat on a network client or listen server.
  if (LevelInfo && (LevelInfo->NetworkMode == NM_Client || LevelInfo->NetworkMode == NM_ListenServer))
    EnterVoiceChat();
}

// Copies the controller's view settings by value, so later changes to the controller do not reach
// the snapshot. A second call overwrites the first: one record remembers one view. From must not
// be null, and a field added here needs its counterpart in Give, or it would be saved and never
// restored.
void FRememberedView::Take(const APlayerController* From) {
  // This is the current field of view, not DefaultFieldOfView, so a zoom in effect at this moment
  // is remembered with it.
  FieldOfView = From->FieldOfView;
  ShowFlags = From->ShowFlags;
  ShowFlagsExtra = From->ShowFlagsExtra;
  ViewMode = From->ViewMode;
  // The bound of 3 has to match the ViewWords arrays on both sides and the loop in Give; a longer
  // array would be copied only in part.
  for (INT i = 0; i < 3; i++)
    ViewWords[i] = From->ViewWords[i];
}

// Writes the snapshot over the target's settings without changing the snapshot, so the same one
// can be given again or to another controller than it came from. It does not check that Take has
// run: on a record that was never filled, whatever the fields hold is written to the controller.
void FRememberedView::Give(APlayerController* To) const {
  // Only the current value is replaced. DefaultFieldOfView keeps what the target had, so code that
  // later returns to the default gets the target's own and not the remembered one.
  To->FieldOfView = FieldOfView;
  To->ShowFlags = ShowFlags;
  To->ShowFlagsExtra = ShowFlagsExtra;
  To->ViewMode = ViewMode;
  // Mirrors the loop in Take word for word, so each word returns to the index it came from.
  for (INT i = 0; i < 3; i++)
    To->ViewWords[i] = ViewWords[i];
}
