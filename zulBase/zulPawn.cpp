// The game pawn: iterators over the pawn list, the walking bob, eye points,
// warning shots, the weapon draw offset and the per-frame tick, with its
// natives, event and registration.
#include "zulBase/zulPawn.h"

#include <cmath>

#include "Core/Foundation/MathTypes.h"
#include "Core/Foundation/MathUtils.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Inventory.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Game/Level.h"
#include "zulBase/zulWeapon.h"
#include "zulBase/zulBaseNames.h"
#include "zulBase/zulPawnList.h"
#include "zulBase/zulPlayerController.h"

// Gives the game pawn its per-frame behaviour and the helpers that script and AI call. Tick
// updates the aim of player pawns and runs the look-at check for the others. The iterators fetch
// the level's pawn list on each call and keep no state, so the caller carries the index from one
// call to the next. The bob, warning-shot and look-at code do keep state in pawn fields between
// calls, timed by DeltaTime or the level's clock. On destruction the pawn removes itself from the
// navigation points it had claimed.
IMPLEMENT_CLASS(AzulPawn)

BEGIN_SCRIPT_LAYOUT(AzulPawn)
  SCRIPT_BOOL(zulPawnFlags, bLookAtPlayer, ThisClass::bLookAtPlayer, 0)
  SCRIPT_BOOL(zulPawnFlags, bWarningShots, ThisClass::bWarningShots, 0)
  SCRIPT_BOOL(zulPawnFlags, bEyeAtLocation, ThisClass::bEyeAtLocation, 0)
  SCRIPT_PROPERTY(Unit, 0)
  SCRIPT_PROPERTY(CrouchEyeDrop, 0)
  SCRIPT_PROPERTY(AimPointDrop, 0)
  SCRIPT_PROPERTY(WarningShotStart, 0)
  SCRIPT_PROPERTY(WarningShotMark, 0)
  SCRIPT_PROPERTY(WarningShotLead, 0)
  SCRIPT_PROPERTY(WarningShotRepeat, 0)
  SCRIPT_PROPERTY(WarningShotGap, 0)
  SCRIPT_PROPERTY(WarningShotWindow, 0)
  SCRIPT_PROPERTY(SmoothedSpeed, 0)
  SCRIPT_PROPERTY(TurnFatigue, 0)
  SCRIPT_PROPERTY(TurnFatigueInterval, 0)
  SCRIPT_PROPERTY(NextTurnFatigueTime, 0)
  SCRIPT_PROPERTY(TilePulseScale, 0)
  SCRIPT_PROPERTY(TilePulseSeen, 0)
  SCRIPT_PROPERTY(LookCheckInterval, 0)
  SCRIPT_PROPERTY(NextLookCheckTime, 0)
  SCRIPT_BOOL(zulPawnLookFlags, bLookingAtPlayer, ThisClass::bLookingAtPlayer, 0)
  SCRIPT_PROPERTY(LookTarget, 0)
  SCRIPT_PROPERTY(LookMaxDistance, 0)
  SCRIPT_PROPERTY(LookMinCos, 0)
  SCRIPT_BOOL(zulPawnLookFlags2, bNoLookAt, ThisClass::bNoLookAt, 0)
  SCRIPT_PROPERTY(DrawOffsetAdjust, 0)
  SCRIPT_PROPERTY(CurrentWeaponClass, 0)
  SCRIPT_PROPERTY(BobScale, 0)
  SCRIPT_PROPERTY(LandBob, 0)
  SCRIPT_PROPERTY(VerticalBob, 0)
  SCRIPT_PROPERTY(BobPhase, 0)
  SCRIPT_PROPERTY(WalkBob, 0)
  SCRIPT_PROPERTY(Turret, 0)
  SCRIPT_PROPERTY(ClaimedNavPoint, 0)
  SCRIPT_PROPERTY(RecentlyTouchedNavPoint, 0)
  SCRIPT_PROPERTY(PawnIndex, 0)
  SCRIPT_BOOL(zulPawnAIFlags, bPrioritizeVehicles, ThisClass::bPrioritizeVehicles, 0)
  SCRIPT_BOOL(zulPawnAIFlags, bVulnerableOnlyInRange, ThisClass::bVulnerableOnlyInRange, 0)
  SCRIPT_BOOL(zulPawnAIFlags, bNeedsDoubleCover, ThisClass::bNeedsDoubleCover, 0)
  SCRIPT_BOOL(zulPawnAIFlags, bUseCoverRouting, ThisClass::bUseCoverRouting, 0)
  SCRIPT_BOOL(zulPawnAIFlags, bFullyExposed, ThisClass::bFullyExposed, 0)
  SCRIPT_PROPERTY(VulnerableRange, 0)
  SCRIPT_PROPERTY(WalkFatigueRate, 0)
  SCRIPT_PROPERTY(RunFatigueRate, 0)
  SCRIPT_PROPERTY(SprintFatigueRate, 0)
END_SCRIPT_LAYOUT(AzulPawn)

BEGIN_SCRIPT_EVENT(AzulPawn, GetDefaultHealth, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_EVENT(AzulPawn, GetDefaultHealth)

BEGIN_SCRIPT_NATIVE_FUNCTION(AzulPawn, GetNextTeammate, -1, 0)
  SCRIPT_PARM(Index, 0)
  SCRIPT_OUT_PARM(Pawn, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AzulPawn, GetNextTeammate, -1)
BEGIN_SCRIPT_NATIVE_FUNCTION(AzulPawn, GetNextEnemy, -1, 0)
  SCRIPT_PARM(Index, 0)
  SCRIPT_OUT_PARM(Pawn, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AzulPawn, GetNextEnemy, -1)
BEGIN_SCRIPT_NATIVE_FUNCTION(AzulPawn, GetNextTeammateByTeam, -1, 0)
  SCRIPT_PARM(Team, 0)
  SCRIPT_PARM(Index, 0)
  SCRIPT_OUT_PARM(Pawn, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AzulPawn, GetNextTeammateByTeam, -1)
BEGIN_SCRIPT_NATIVE_FUNCTION(AzulPawn, GetNextEnemyByTeam, -1, 0)
  SCRIPT_PARM(Team, 0)
  SCRIPT_PARM(Index, 0)
  SCRIPT_OUT_PARM(Pawn, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AzulPawn, GetNextEnemyByTeam, -1)
BEGIN_SCRIPT_NATIVE_FUNCTION(AzulPawn, CalculateWalkingWalkBob, -1, 0)
  SCRIPT_PARM(DeltaTime, 0)
  SCRIPT_PARM(Y, 0)
END_SCRIPT_NATIVE_FUNCTION(AzulPawn, CalculateWalkingWalkBob, -1)
BEGIN_SCRIPT_NATIVE_FUNCTION(AzulPawn, GetEyePointAtPosture, -1, 0)
  SCRIPT_PARM(Posture, 0)
  SCRIPT_PARM(Location, CPF_OptionalParm)
  SCRIPT_BOOL_PARM(bAimPoint, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AzulPawn, GetEyePointAtPosture, -1)
BEGIN_SCRIPT_NATIVE_FUNCTION(AzulPawn, CalcDrawOffset, -1, 0)
  SCRIPT_PARM(Inv, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AzulPawn, CalcDrawOffset, -1)

FNativeEntry GzulBaseAzulPawnNatives[] = {
    MAP_NATIVE(AzulPawn, execGetEyePointAtPosture)
    MAP_NATIVE(AzulPawn, execCalculateWalkingWalkBob)
    MAP_NATIVE(AzulPawn, execGetNextEnemyByTeam)
    MAP_NATIVE(AzulPawn, execGetNextEnemy)
    MAP_NATIVE(AzulPawn, execGetNextTeammateByTeam)
    MAP_NATIVE(AzulPawn, execGetNextTeammate)
    MAP_NATIVE(AzulPawn, execCalcDrawOffset)
    {nullptr, nullptr},
};
// As with the HUD tables, the null pair ends the list and new natives go before it.
IMPLEMENT_NATIVE_LOOKUP(zulBase, AzulPawn)

INT AzulPawn::eventGetDefaultHealth() {
  // The event name must be registered before it is raised. Many entry points make this call, so it
  // has to tolerate being repeated.
  zulBase_RegisterNames();
  // Zeroed, so the result is 0 if the event writes no return value.
  AzulPawn_eventGetDefaultHealth_Parms Parms{0};
  RaiseScriptEvent(this, ZULBASE_GetDefaultHealth, &Parms);
  return Parms.ReturnValue;
}

// Teammates and enemies.

AzulPawnList* AzulPawn::GetPawnList() {
  // Null without a level, or when the event returns something other than an AzulPawnList; the
  // iterators answer -1 then.
  return LevelInfo ? Cast<AzulPawnList>(LevelInfo->eventGetPawnList()) : nullptr;
}

// Start with the caller's index and pass each result back in as the next Index until -1 comes
// back. Teammates here are found by this pawn's class, not by its team number.
INT AzulPawn::GetNextTeammate(INT Index, AzulPawn*& Pawn) {
  AzulPawnList* List = GetPawnList();
  if (!List)
    return -1;
  INT Next = List->GetZulPawn(GetClass(), Index, Pawn);
  // The pawn itself is in the list's answers too, so the search moves on for as long as it finds
  // this pawn.
  while (Next != -1 && Pawn == this)
    Next = List->GetZulPawn(GetClass(), Next, Pawn);
  return Next;
}

INT AzulPawn::GetNextTeammateByTeam(INT Team, INT Index, AzulPawn*& Pawn) {
  AzulPawnList* List = GetPawnList();
  if (!List)
    return -1;
  INT Next = List->GetZulPawnByTeam(Team, Index, Pawn);
  // One extra step is enough to get past this pawn as long as the list holds it once.
  if (Next != -1 && Pawn == this)
    Next = List->GetZulPawnByTeam(Team, Next, Pawn);
  return Next;
}

INT AzulPawn::GetNextEnemy(INT Index, AzulPawn*& Pawn) {
  AzulPawnList* List = GetPawnList();
  // No test for this pawn is made here, unlike in the teammate searches. Without a list, Pawn
  // keeps the caller's value.
  return List ? List->GetNextEnemy(GetClass(), Index, Pawn) : -1;
}

INT AzulPawn::GetNextEnemyByTeam(INT Team, INT Index, AzulPawn*& Pawn) {
  // Only teams 1 and 2 have an opposite. Any other number ends the iteration at once and leaves
  // Pawn as it was.
  if (Team != 1 && Team != 2)
    return -1;
  AzulPawnList* List = GetPawnList();
  return List ? List->GetZulPawnByTeam(Team == 1 ? 2 : 1, Index, Pawn) : -1;
}

// The view.

void AzulPawn::CalculateWalkingWalkBob(FLOAT DeltaTime, const FVector& Y) {
  // Works on a smoothed speed so that the bob swells and fades instead of jumping when the pawn
  // starts or stops.
  const FLOAT Speed = Velocity.Size();
  // The most the smoothed speed may change in this call. At GroundSpeed 400 and DeltaTime 0.05 it
  // is 40, so going from rest to full speed takes half a second.
  const FLOAT Step = 2.f * GroundSpeed * DeltaTime;
  if (Speed >= SmoothedSpeed)
    SmoothedSpeed = Min(Speed, SmoothedSpeed + Step);
  else
    SmoothedSpeed = Max(Speed, SmoothedSpeed - Step);
  // The phase runs in step with the clock at full ground speed and slower below it. The zero test
  // guards the division; a nearly still pawn gets a slow idle rate.
  if (SmoothedSpeed >= 10.f && GroundSpeed != 0.f)
    BobPhase += DeltaTime * SmoothedSpeed / GroundSpeed;
  else
    BobPhase += 0.2f * DeltaTime;
  // The sideways sway along Y completes a cycle each time BobPhase grows by 0.785.
  WalkBob = Y * BobScale * SmoothedSpeed * sinf(8.f * BobPhase);
  // Capped at 1 because a frame longer than a sixteenth of a second would otherwise turn
  // VerticalBob's sign around.
  const FLOAT K = Min(1.f, 16.f * DeltaTime);
  VerticalBob *= 1.f - K;
  // Replaces whatever Z the sway along Y produced, so this must follow the assignment above and
  // precede the step bob.
  WalkBob.Z = VerticalBob;
  // Runs at twice the sway's frequency, giving two vertical cycles for each sideways one.
  if (SmoothedSpeed > 10.f)
    WalkBob.Z += 0.75f * BobScale * SmoothedSpeed * sinf(16.f * BobPhase);
  // A landing feeds VerticalBob after WalkBob.Z was set, so it shows from the next call on. With
  // DeltaTime 0.05, LandBob 10 and VerticalBob 0, VerticalBob becomes 8 and LandBob 6; the next
  // call keeps a fifth of the 8 and puts 1.6 into WalkBob.Z.
  if (LandBob > 0.01f) {
    VerticalBob += LandBob * K;
    LandBob *= 1.f - 8.f * DeltaTime;
  }
}

// EyeHeight belongs to the posture the pawn is in now, so CrouchEyeDrop is applied only when the
// other posture is asked for. A crouched pawn with EyeHeight 20 and a drop of 25 has its standing
// eye 45 above Location.
FVector AzulPawn::GetEyePointAtPosture(INT Posture, const FVector& Location, INT bAimPoint) {
  FVector Result = Location;
  // With this flag the given location is the eye itself; neither posture nor the aim drop applies.
  if (zulPawnFlags & bEyeAtLocation)
    return Result;
  Result.Z += EyeHeight;
  const UBOOL bIsCrouched = (PawnFlags & bCrouched) != 0;
  if (bIsCrouched && Posture == POSTURE_Standing)
    Result.Z += CrouchEyeDrop;
  else if (!bIsCrouched && Posture == POSTURE_Crouching)
    Result.Z -= CrouchEyeDrop;
  if (bAimPoint)
    Result.Z -= AimPointDrop;
  return Result;
}

// Shifts Location by the height difference so that the bottom of the collision cylinder stays
// level. With CollisionHeight 50, a default of 80 and Location.Z 150, the result is 180, and the
// bottom is at 100 both times.
FVector AzulPawn::GetLocationAsIfStanding() {
  AzulPawn* Default = (AzulPawn*)GetClass()->GetDefaultObject();
  // Without a default object the two heights are equal and Location comes back unchanged.
  const FLOAT DefaultHeight = Default ? Default->CollisionHeight : CollisionHeight;
  return Location - FVector(0.f, 0.f, 1.f) * (CollisionHeight - DefaultHeight);
}

FVector AzulPawn::CalcDrawOffset(AInventory* Inv) {
  FVector Offset(0.f, 0.f, 0.f);
  // With no controller there is no view to ask for, so the item's raw ViewOffset turns with the
  // body's own rotation, without scaling, bob or shake.
  if (!Controller) {
    if (Inv)
      Offset = Inv->ViewOffset.TransformVectorBy(GMath.UnitCoords * Rotation);
    Offset.Z += EyeHeight;
    return Offset;
  }
  // This offset is multiplied below by 90 / OverlayFOV: a field of view of 60 stretches it by 1.5,
  // one of 90 leaves it alone. Scaling comes before the rotation, while the offset is still in
  // view axes.
  FVector View = eventModifiedPlayerViewOffset(Inv);
  // Without a weapon, or with a zero display field of view, the offset stays
  // unscaled (the scale would divide by zero).
  if (Weapon && Weapon->OverlayFOV != 0.f)
    View = View * (FLOAT)(100.0 * 0.9 / (DOUBLE)Weapon->OverlayFOV);
  Offset = View.TransformVectorBy(GMath.UnitCoords * eventGetViewRotation());
  // A pawn controlled elsewhere gets the plain eye height; the local one uses LiveEyeHeight and
  // adds the bob and shake below.
  if (!IsLocallyControlled()) {
    Offset.Z += EyeHeight;
    return Offset;
  }
  Offset.Z += LiveEyeHeight;
  AzulPlayerController* Player = Cast<AzulPlayerController>(Controller);
  // Zoomed views return early with their own bob damping and get neither camera shake nor
  // DrawOffsetAdjust.
  if (Player && Player->eventIsZoomed()) {
    if ((PawnFlags2 & bWeaponBobs) && Inv)
      Offset += eventWeaponBob(Inv->ZoomedBobDamping);
    return Offset;
  }
  if ((PawnFlags2 & bWeaponBobs) && Inv)
    Offset += eventWeaponBob(Inv->BobDamping);
  Offset += eventCameraShake();
  Offset += DrawOffsetAdjust;
  return Offset;
}

// AI support.

UBOOL AzulPawn::DoWarningShot() {
  // Returns 1 while a shot should be a warning and 0 when it may be meant. Say Lead is 2, Repeat
  // 1, Gap 0.5, Window 10 and the first call comes at 100. Calls before 102 return 1. One at 102.2
  // returns 0 and sets the mark there, so 1 follows until 103.2. A call at 104 is past 103.7, so
  // it returns 1 and moves the mark to 104.
  if (!(zulPawnFlags & bWarningShots) || !LevelInfo)
    return 0;
  const FLOAT Now = LevelInfo->ElapsedTime;
  // A start near zero means no sequence has begun. The window is counted from the start and later
  // calls don't extend it, so a new lead-in begins after it expires.
  if (WarningShotStart < 0.00001f || Now > WarningShotStart + WarningShotWindow) {
    WarningShotStart = Now;
    // Set one repeat early so that the first due time T below falls exactly at the end of the
    // lead.
    WarningShotMark = Now + (WarningShotLead - WarningShotRepeat);
    return 1;
  }
  if (Now < WarningShotStart + WarningShotLead)
    return 1;
  const FLOAT T = WarningShotMark + WarningShotRepeat;
  if (Now < T)
    return 1;
  // The mark moves even when the chance was missed, so a late caller waits a whole repeat for the
  // next one.
  WarningShotMark = Now;
  return Now < T + WarningShotGap ? 0 : 1;
}

UBOOL AzulPawn::HasSpecialDeadlockProtection() { return Controller && Controller->HasSpecialDeadlockProtection(); }

// Life cycle.

UBOOL AzulPawn::MountedMuzzleLocation(FVector& Location) {
  // Location is written only when a turret exists; on a return of 0 the caller's value stands.
  if (!Turret)
    return 0;
  Location = Turret->eventGetMuzzleLocationWorld();
  return 1;
}

UBOOL AzulPawn::Tick(FLOAT DeltaTime, INT TickType) {
  zulBase_RegisterNames();
  // Calls AActor directly, so a Tick defined by a class between AActor and this one does not run.
  if (!AActor::Tick(DeltaTime, TickType))
    return 0;
  // Dead and uncontrolled pawns still return 1, because their base tick did take place.
  if (IsDead())
    return 1;
  // Kept when the weapon goes away, so the field names the last weapon class seen.
  if (Weapon)
    CurrentWeaponClass = Weapon->GetClass();
  if (!Controller)
    return 1;
  if (Controller->ControllerFlags & AController::bIsPlayer) {
    APlayerController* Player = Cast<APlayerController>(Controller);
    // A player controller can freeze the aim, which leaves the last aim point standing. Otherwise
    // the point lies 60 units from the eye along the controller's rotation, not the body's.
    if (!Player || !(Player->PlayerControllerFlags & APlayerController::bFreezeAim))
      SetAimAtPoint(Location + FVector(0.f, 0.f, EyeHeight) + Controller->Rotation.Vector() * 60.f, 1);
    return 1;
  }
  UpdateLookAtPlayer();
  return 1;
}

void AzulPawn::UpdateLookAtPlayer() {
  if (!(zulPawnFlags & bLookAtPlayer) || (zulPawnLookFlags2 & bNoLookAt) || !LevelInfo)
    return;
  const FLOAT Now = LevelInfo->ElapsedTime;
  // Limits the work below to once per LookCheckInterval; the next time is set before the check,
  // whatever its outcome.
  if (!(NextLookCheckTime < Now))
    return;
  NextLookCheckTime = Now + LookCheckInterval;
  const FVector Facing = Rotation.Vector();
  // Whether Other is close enough and ahead enough to be looked at.
  auto InView = [&](APawn* Other) {
    const FVector ToOther = Other->Location - Location;
    // Both vectors have unit length, so their dot product is the cosine of the angle between them:
    // a LookMinCos of 0.5 admits targets up to 60 degrees off the facing.
    return ToOther.Size() <= LookMaxDistance && (Facing | ToOther.SafeNormal()) >= LookMinCos;
  };
  // While a target is held, the only question is whether to let it go. A new one is sought at a
  // later check, not in the same one. A set flag with a null target falls through to the search.
  if ((zulPawnLookFlags & bLookingAtPlayer) && LookTarget) {
    if (!InView(LookTarget)) {
      LookTarget = nullptr;
      zulPawnLookFlags &= ~bLookingAtPlayer;
      ResetLookAt(1, 1, 1);
    }
    return;
  }
  APlayerController* Player = LevelInfo->CachedPlayerController;
  // The actor list is scanned only while the level has no cached controller. The first one found
  // is stored for later checks; if none is found, the next check scans again.
  if (!Player && XLevel) {
    for (INT i = 0; i < XLevel->Actors.Num() && !Player; i++)
      Player = Cast<APlayerController>(XLevel->Actors(i));
    LevelInfo->CachedPlayerController = Player;
  }
  if (Player && Player->Pawn && InView(Player->Pawn)) {
    zulPawnLookFlags |= bLookingAtPlayer;
    LookTarget = Player->Pawn;
    SetLookAtTarget(Player->Pawn, 1, 1);
  }
}

void AzulPawn::Spawned() {
  zulBase_RegisterNames();
  SuperClass::Spawned();
}

void AzulPawn::PostScriptDestroyed() {
  SuperClass::PostScriptDestroyed();
  if (!LevelInfo)
    return;
  // Walks the whole list, so several claims are released and none keeps pointing at the destroyed
  // pawn. The list mixes actor points with lite ones, each with its own ClaimedBy, hence the two
  // casts.
  for (UActorLite* Node = LevelInfo->FirstNavigationPoint; Node; Node = Node->NextNavigationPoint) {
    if (ANavigationPoint* Nav = Cast<ANavigationPoint>(Node)) {
      if (Nav->ClaimedBy == this)
        Nav->ClaimedBy = nullptr;
    } else if (UNavigationPointLite* Lite = Cast<UNavigationPointLite>(Node)) {
      if (Lite->ClaimedBy == this)
        Lite->ClaimedBy = nullptr;
    }
  }
}

// Natives.

void AzulPawn::execGetNextTeammate(FFrame& Stack, RESULT_DECL) {
  zulBase_RegisterNames();
  P_GET_INT(Index);
  // Bound to the script's own variable, so the pawn found is written straight back to the caller.
  P_GET_OBJECT_REF(AzulPawn, Pawn);
  P_FINISH;
  *(INT*)Result = GetNextTeammate(Index, *Pawn);
}
IMPLEMENT_FUNCTION(AzulPawn, -1, execGetNextTeammate)

void AzulPawn::execGetNextTeammateByTeam(FFrame& Stack, RESULT_DECL) {
  zulBase_RegisterNames();
  P_GET_INT(Team);
  P_GET_INT(Index);
  P_GET_OBJECT_REF(AzulPawn, Pawn);
  P_FINISH;
  *(INT*)Result = GetNextTeammateByTeam(Team, Index, *Pawn);
}
IMPLEMENT_FUNCTION(AzulPawn, -1, execGetNextTeammateByTeam)

void AzulPawn::execGetNextEnemy(FFrame& Stack, RESULT_DECL) {
  zulBase_RegisterNames();
  P_GET_INT(Index);
  P_GET_OBJECT_REF(AzulPawn, Pawn);
  P_FINISH;
  *(INT*)Result = GetNextEnemy(Index, *Pawn);
}
IMPLEMENT_FUNCTION(AzulPawn, -1, execGetNextEnemy)

void AzulPawn::execGetNextEnemyByTeam(FFrame& Stack, RESULT_DECL) {
  zulBase_RegisterNames();
  P_GET_INT(Team);
  P_GET_INT(Index);
  P_GET_OBJECT_REF(AzulPawn, Pawn);
  P_FINISH;
  *(INT*)Result = GetNextEnemyByTeam(Team, Index, *Pawn);
}
IMPLEMENT_FUNCTION(AzulPawn, -1, execGetNextEnemyByTeam)

void AzulPawn::execCalculateWalkingWalkBob(FFrame& Stack, RESULT_DECL) {
  zulBase_RegisterNames();
  P_GET_FLOAT(DeltaTime);
  P_GET_STRUCT(FVector, Y);
  P_FINISH;
  CalculateWalkingWalkBob(DeltaTime, Y);
}
IMPLEMENT_FUNCTION(AzulPawn, -1, execCalculateWalkingWalkBob)

void AzulPawn::execGetEyePointAtPosture(FFrame& Stack, RESULT_DECL) {
  zulBase_RegisterNames();
  P_GET_INT(Posture);
  // Location is optional: when script leaves it out, the pawn's own Location is used.
  P_GET_STRUCT_OPTX(FVector, EyeLocation, Location);
  P_GET_UBOOL(bAimPoint);
  P_FINISH;
  *(FVector*)Result = GetEyePointAtPosture(Posture, EyeLocation, bAimPoint);
}
IMPLEMENT_FUNCTION(AzulPawn, -1, execGetEyePointAtPosture)

void AzulPawn::execCalcDrawOffset(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(AInventory, Inv);
  P_FINISH;
  *(FVector*)Result = CalcDrawOffset(Inv);
}
IMPLEMENT_FUNCTION(AzulPawn, -1, execCalcDrawOffset)
