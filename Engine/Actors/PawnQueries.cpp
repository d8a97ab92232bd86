// The pawn's own queries and natives: who controls it, whether a player sees
// an actor, posture, noise, move flags, the trace filter, the
// special-volume test and the first-person draw offset.
#include "Core/Foundation/MathUtils.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineNames.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Inventory.h"
#include "Engine/Actors/LinkChain.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionHash.h"

namespace {

// How far an actor may be from a viewer's view target (squared, per unit of
// its radius) and how far off the view axis (cos² 60°).
constexpr FLOAT SeeMeDistanceFactor = 100000.f;
constexpr FLOAT SeeMeDistanceBase = 3.6f;
constexpr FLOAT SeeMeConeCosSq = 0.25f;

// Paces below this are quiet; their noises carry 0.3 of their loudness.
constexpr BYTE QuietPaceLimit = 2;
constexpr FLOAT QuietPaceNoise = 0.3f;

// The game's item that special blocking volumes stop.
constexpr const TCHAR* BlockedItemClassName = "zulMP.zulMcGuffin";

}  // namespace

// Script declarations.

struct AActor_execPlayerCanSeeMe_Parms {
  DWORD ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, PlayerCanSeeMe, 532, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, PlayerCanSeeMe, 532)

struct AActor_execMakeNoise_Parms {
  FLOAT Loudness;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, MakeNoise, 512, 0)
  SCRIPT_PARM(Loudness, 0)
END_SCRIPT_NATIVE_FUNCTION(AActor, MakeNoise, 512)

SCRIPT_NATIVE_FUNCTION_NO_PARMS(APawn, ForceCrouch, -1, 0)
SCRIPT_NATIVE_FUNCTION_NO_PARMS(APawn, ForceGoProne, -1, 0)
SCRIPT_NATIVE_FUNCTION_NO_PARMS(APawn, ForceUnCrouch, -1, 0)

struct APawn_execReachedDestination_Parms {
  AActor* Goal;
  DWORD ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(APawn, ReachedDestination, -1, 0)
  SCRIPT_PARM(Goal, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(APawn, ReachedDestination, -1)

struct APawn_execCheckEncroachment_Parms {
  FVector TestLocation;
  FRotator TestRotation;
  AActor* EncroachedActor;
  DWORD ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(APawn, CheckEncroachment, -1, 0)
  SCRIPT_PARM(TestLocation, 0)
  SCRIPT_PARM(TestRotation, 0)
  SCRIPT_OUT_PARM(EncroachedActor, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(APawn, CheckEncroachment, -1)

struct APawn_execCalcDrawOffset_Parms {
  AInventory* Item;
  FVector ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(APawn, CalcDrawOffset, -1, 0)
  SCRIPT_PARM(Item, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(APawn, CalcDrawOffset, -1)

BEGIN_SCRIPT_EVENT(APawn, ModifiedPlayerViewOffset, 0)
  SCRIPT_PARM(Item, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_EVENT(APawn, ModifiedPlayerViewOffset)
BEGIN_SCRIPT_EVENT(APawn, GetViewRotation, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_EVENT(APawn, GetViewRotation)
BEGIN_SCRIPT_EVENT(APawn, WeaponBob, 0)
  SCRIPT_PARM(BobDamping, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_EVENT(APawn, WeaponBob)
BEGIN_SCRIPT_EVENT(APawn, CameraShake, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_EVENT(APawn, CameraShake)

// Control queries.

UBOOL APawn::IsPlayer() { return Controller && (Controller->ControllerFlags & AController::bIsPlayer); }

APawn* APawn::GetPlayerPawn() const {
  if (!Controller || !Controller->IsAPlayerController() || !((APlayerController*)Controller)->Player)
    return nullptr;
  return const_cast<APawn*>(this);
}

UBOOL APawn::DelayScriptReplication(FLOAT LastFullUpdateTime) {
  return LevelInfo && LastFullUpdateTime != LevelInfo->ElapsedTime;
}

UBOOL APawn::RotateWithTeleportToRoot() {
  return Controller && (Controller->ControllerFlags & AController::bTeleportRotatesRoot);
}

// A controller whose state waits for AnimEnd takes it instead of the pawn.
void APawn::NotifyAnimEnd(INT Channel) {
  if (Controller && Controller->IsProbing(ENGINE_AnimEnd))
    Controller->eventAnimEnd(Channel);
  else
    eventAnimEnd(Channel);
}

UBOOL APawn::IsDead() { return IsPendingKill() || HitPoints <= 0; }

FRotator AActor::GetViewRotation() {
  APawn* Pawn = GetAPawn();
  return Pawn && Pawn->Controller ? Pawn->Controller->Rotation : Rotation;
}

// Whether a player sees an actor.

UBOOL AActor::PlayerCanSeeMeNative() {
  if (!LevelInfo)
    return 0;
  if (LevelInfo->NetworkMode == NM_Standalone || LevelInfo->NetworkMode == NM_Client) {
    const DOUBLE Now = XLevel ? XLevel->ElapsedTime : (DOUBLE)LevelInfo->ElapsedTime;
    return Now - LastRenderedTime < 1.0;
  }
  FChainGuard Guard;
  for (AController* C = LevelInfo->FirstController; C && Guard.Step(C); C = C->NextController)
    if (C->IsAPlayerController() && TestCanSeeMe((APlayerController*)C))
      return 1;
  return 0;
}

UBOOL AActor::TestCanSeeMe(APlayerController* Viewer) {
  if (!Viewer)
    return 0;
  AActor* ViewTarget = Viewer->GetViewTarget();
  if (ViewTarget == this)
    return 1;
  if (!ViewTarget)
    return 0;
  const FVector Dir = Location - ViewTarget->Location;
  const FLOAT DistSq = Dir.SizeSquared();
  if (!(DistSq < SeeMeDistanceFactor * (SeeMeDistanceBase + CollisionRadius)))
    return 0;
  // Squared, so the cone also opens behind the viewer.
  if (!(Viewer->PlayerControllerFlags & APlayerController::bBehindView)) {
    const FLOAT Dot = Viewer->Rotation.Vector() | Dir;
    if (Dot * Dot < SeeMeConeCosSq * DistSq)
      return 0;
  }
  return Viewer->LineOfSightTo(this, 0) != 0;
}

void AActor::execPlayerCanSeeMe(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  *(DWORD*)Result = PlayerCanSeeMeNative() ? SCRIPT_TRUE : 0;
}
IMPLEMENT_FUNCTION(AActor, 532, execPlayerCanSeeMe)

// Noise.

void AActor::execMakeNoise(FFrame& Stack, RESULT_DECL) {
  P_GET_FLOAT(Loudness);
  P_FINISH;
  if (!ResponsiblePawn || (LevelInfo && LevelInfo->NetworkMode == NM_Client))
    return;
  if (Owner == ResponsiblePawn || this == ResponsiblePawn)
    Loudness *= ResponsiblePawn->NoiseScale;
  if (ResponsiblePawn->MovementPace < QuietPaceLimit)
    Loudness *= QuietPaceNoise;
  CheckNoiseHearing(Loudness);
}
IMPLEMENT_FUNCTION(AActor, 512, execMakeNoise)

// Posture, arrival and encroachment.

void APawn::execForceCrouch(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  Crouch(0);
}
IMPLEMENT_FUNCTION(APawn, -1, execForceCrouch)

void APawn::execForceGoProne(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  GoProne(0);
}
IMPLEMENT_FUNCTION(APawn, -1, execForceGoProne)

void APawn::execForceUnCrouch(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  UnCrouch(0);
  PawnFlags &= ~bHoldCrouch;
}
IMPLEMENT_FUNCTION(APawn, -1, execForceUnCrouch)

void APawn::execReachedDestination(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(AActor, Goal);
  P_FINISH;
  *(DWORD*)Result = Goal && ReachedDestination(NodeLocation(Goal) - Location, Goal) ? SCRIPT_TRUE : 0;
}
IMPLEMENT_FUNCTION(APawn, -1, execReachedDestination)

void APawn::execCheckEncroachment(FFrame& Stack, RESULT_DECL) {
  P_GET_STRUCT(FVector, TestLocation);
  P_GET_STRUCT(FRotator, TestRotation);
  P_GET_OBJECT_REF(AActor, EncroachedActor);
  P_FINISH;
  *(DWORD*)Result =
      XLevel && XLevel->CheckEncroachment(this, TestLocation, TestRotation, 0, EncroachedActor) ? SCRIPT_TRUE : 0;
}
IMPLEMENT_FUNCTION(APawn, -1, execCheckEncroachment)

// Route matching and tracing.

INT APawn::calcMoveFlags() {
  const DWORD Ctrl = Controller ? Controller->ControllerFlags : 0;
  INT Flags = REACH_Any | REACH_Climb1 | REACH_Climb2;
  if (PawnFlags & bMayWalk)
    Flags |= MoveFlagWalk;
  if (PawnFlags & bMayFly)
    Flags |= MoveFlagFly;
  if (PawnFlags & bMaySwim)
    Flags |= MoveFlagSwim;
  if (PawnFlags & bUsesJumpRoutes)
    Flags |= MoveFlagJump;
  if (Ctrl & AController::bMayUseDoors)
    Flags |= MoveFlagDoor;
  if (Ctrl & AController::bMayUseSpecialMoves)
    Flags |= MoveFlagSpecial;
  if (PawnFlags & bMayClimbLadders)
    Flags |= MoveFlagLadder;
  if (Ctrl & AController::bIsPlayer)
    Flags |= MoveFlagPlayer;
  return Flags;
}

// Pawns are hit only by traces that ask for pawns.
UBOOL APawn::ShouldTrace(AActor* SourceActor, DWORD TraceFlags) {
  if ((TraceFlags & TB_ShadowTrace) && !(ActorFlags2 & bSpecialTraceTarget))
    return 0;
  if ((ActorFlags & bOnlyAffectPawns) && SourceActor && !SourceActor->IsAPawn())
    return 0;
  if (TraceFlags & TB_ProjectorTargets)
    return (ActorFlags & bAcceptsProjectors) != 0;
  if ((TraceFlags & TB_Meshes) && StaticMesh && DrawType == 8)
    return 1;
  return (TraceFlags & TB_Pawns) != 0;
}

// A pawn carrying the game's special item is stopped by special blocking
// volumes; without the item's package nothing stops it.
UBOOL APawn::AllowThroughBlockPlayersSpecialVolume(AActor* Volume) {
  UClass* Blocked =
      UObject::StaticLoadClass(AInventory::StaticClass(), nullptr, BlockedItemClassName, nullptr, 0, nullptr);
  if (!Blocked)
    return 1;
  FChainGuard Guard;
  for (AInventory* Item = FirstInventory; Item && Guard.Step(Item); Item = Item->NextInventory)
    if (Item->IsA(Blocked))
      return 0;
  return 1;
}

UBOOL APawn::IsMounted() { return IsA(AVehicle::StaticClass()); }

// The first-person draw offset.

FVector APawn::eventModifiedPlayerViewOffset(AInventory* Item) {
  APawn_eventModifiedPlayerViewOffset_Parms Parms{Item, FVector(0, 0, 0)};
  RaiseScriptEvent(this, ENGINE_ModifiedPlayerViewOffset, &Parms);
  return Parms.ReturnValue;
}

FRotator APawn::eventGetViewRotation() {
  APawn_eventGetViewRotation_Parms Parms{FRotator(0, 0, 0)};
  RaiseScriptEvent(this, ENGINE_GetViewRotation, &Parms);
  return Parms.ReturnValue;
}

FVector APawn::eventWeaponBob(FLOAT BobDamping) {
  APawn_eventWeaponBob_Parms Parms{BobDamping, FVector(0, 0, 0)};
  RaiseScriptEvent(this, ENGINE_WeaponBob, &Parms);
  return Parms.ReturnValue;
}

FVector APawn::eventCameraShake() {
  APawn_eventCameraShake_Parms Parms{FVector(0, 0, 0)};
  RaiseScriptEvent(this, ENGINE_CameraShake, &Parms);
  return Parms.ReturnValue;
}

// Without a controller the item's own offset, turned with the pawn (a null
// item gives the eye height alone). With one, script's offset is scaled to
// the held weapon's field of view (left unscaled without a weapon or with a
// zero field of view), turned with the view, then raised to the eye and, for
// the local player, bobbed and shaken.
FVector APawn::CalcDrawOffset(AInventory* Item) {
  FVector Offset(0, 0, 0);
  if (!Controller) {
    if (Item)
      Offset = Item->ViewOffset.TransformVectorBy(GMath.UnitCoords * Rotation);
    Offset.Z += EyeHeight;
    return Offset;
  }
  FVector ViewOffset = eventModifiedPlayerViewOffset(Item);
  if (Weapon && Weapon->OverlayFOV != 0.f)
    ViewOffset = ViewOffset * (FLOAT)(100.0 * (0.9 / (DOUBLE)Weapon->OverlayFOV));
  Offset = ViewOffset.TransformVectorBy(GMath.UnitCoords * eventGetViewRotation());
  // The view events' script may have unpossessed the pawn.
  if (!Controller || !Controller->LocalPlayerController()) {
    Offset.Z += EyeHeight;
    return Offset;
  }
  Offset.Z += LiveEyeHeight;
  if ((PawnFlags2 & bWeaponBobs) && Item)
    Offset += eventWeaponBob(Item->BobDamping);
  Offset += eventCameraShake();
  return Offset;
}

void APawn::execCalcDrawOffset(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(AInventory, Item);
  P_FINISH;
  *(FVector*)Result = CalcDrawOffset(Item);
}
IMPLEMENT_FUNCTION(APawn, -1, execCalcDrawOffset)
