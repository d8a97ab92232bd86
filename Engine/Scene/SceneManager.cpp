// The scene manager: its tick, the scene's start and end, the lay-out of the
// actions on the scene fraction, and the placing and turning of the view
// actor; its table, events and natives.
#include "Engine/Scene/SceneManager.h"
#include "Engine/Scene/SceneScriptStructs.h"

#include "Core/Foundation/MathUtils.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Level.h"

// Plays a camera scene by turning elapsed time into a fraction from 0 to 1 of the scene's length
// and placing the view actor by it. Tick starts the scene when script has set bPlaying, advances
// SceneClock, and either updates the view or ends the scene and raises its event. The start lays
// every action and sub-action out on that fraction, so later steps compare fractions and not
// seconds. Each update picks the active action, moves the actor along its samples or to a bone,
// runs the sub-actions, and turns the actor last. Orientation changes blend from the actor's
// rotation at the time of the change.
IMPLEMENT_CLASS(ASceneManager)

SCRIPT_STRUCT_HOME(FOrientation, ASceneManager)
SCRIPT_STRUCT_HOME(FInterpolator, ASceneManager)

BEGIN_SCRIPT_LAYOUT(ASceneManager)
  SCRIPT_PROPERTY(ActionList, CPF_Edit)
  SCRIPT_PROPERTY(SceneWord1, 0)
  SCRIPT_PROPERTY(SceneWord2, 0)
  SCRIPT_BOOL(SceneOptions, bTriggerOwnEventAtEnd, ThisClass::bTriggerOwnEventAtEnd, CPF_Edit)
  SCRIPT_BOOL(SceneOptions, bCinematicBars, ThisClass::bCinematicBars, CPF_Edit)
  SCRIPT_PROPERTY(SceneWord3, 0)
  SCRIPT_PROPERTY(FollowUpEvent, CPF_Edit)
  SCRIPT_PROPERTY(SceneFraction, CPF_Transient)
  SCRIPT_PROPERTY(ActiveAction, CPF_Transient)
  SCRIPT_PROPERTY(PlaybackRate, 0)
  SCRIPT_PROPERTY(SceneLength, CPF_Transient)
  SCRIPT_PROPERTY(ViewActor, 0)
  SCRIPT_PROPERTY(EventInstigator, 0)
  SCRIPT_BOOL(SceneFlags, bPlaying, ThisClass::bPlaying, CPF_Transient)
  SCRIPT_BOOL(SceneFlags, bStartHandled, ThisClass::bStartHandled, CPF_Transient)
  SCRIPT_BOOL(SceneFlags, bAttachToBone, ThisClass::bAttachToBone, 0)
  SCRIPT_BOOL(SceneFlags, bHoldShakeOffset, ThisClass::bHoldShakeOffset, CPF_Transient)
  SCRIPT_PROPERTY(SceneClock, CPF_Transient)
  SCRIPT_PROPERTY(LastStepTime, CPF_Transient)
  SCRIPT_PROPERTY(PathSamples, CPF_Transient)
  SCRIPT_PROPERTY(ActiveSubActions, CPF_Transient)
  SCRIPT_PROPERTY(ViewOrientation, CPF_Transient)
  SCRIPT_PROPERTY(FormerOrientation, CPF_Transient)
  SCRIPT_PROPERTY(OrientationBlend, CPF_Transient)
  SCRIPT_PROPERTY(FrameRotationOffset, CPF_Transient)
  SCRIPT_PROPERTY(ShakeOffset, CPF_Transient)
  SCRIPT_PROPERTY(SceneVector, 0)
  SCRIPT_PROPERTY(BoneActor, 0)
  SCRIPT_PROPERTY(BoneName, 0)
  SCRIPT_PROPERTY(bUseBoneRotationOffset, 0)
  SCRIPT_PROPERTY(BoneRotationOffset, 0)
END_SCRIPT_LAYOUT(ASceneManager)

SCRIPT_EVENT_NO_PARMS(ASceneManager, SceneStarted, 0)
SCRIPT_EVENT_NO_PARMS(ASceneManager, SceneEnded, 0)
BEGIN_SCRIPT_EVENT(ASceneManager, TriggerEvent, 0)
  SCRIPT_PARM(EventName, 0)
  SCRIPT_PARM(Other, 0)
  SCRIPT_PARM(EventInstigator, 0)
END_SCRIPT_EVENT(ASceneManager, TriggerEvent)

BEGIN_SCRIPT_NATIVE_FUNCTION(ASceneManager, GetTotalSceneTime, -1, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(ASceneManager, GetTotalSceneTime, -1)
BEGIN_SCRIPT_NATIVE_FUNCTION(ASceneManager, SceneCalcView, -1, 0)
  SCRIPT_OUT_PARM(ViewActor, 0)
  SCRIPT_OUT_PARM(CameraLocation, 0)
  SCRIPT_OUT_PARM(CameraRotation, 0)
END_SCRIPT_NATIVE_FUNCTION(ASceneManager, SceneCalcView, -1)

FNativeEntry GEngineASceneManagerNatives[] = {
    MAP_NATIVE(ASceneManager, execGetTotalSceneTime)
    MAP_NATIVE(ASceneManager, execSceneCalcView)
    {nullptr, nullptr},
};
IMPLEMENT_NATIVE_LOOKUP(Engine, ASceneManager)

// Easing and float rotators.

UBOOL FInterpolator::Start(FLOAT InLength) {
  // The rate rises to a peak of 2 / Length at half time and falls back to 0, so the area under it
  // is 1. For a length of 2, RateChange is 1 / (0.25 * 4) = 1: the rate peaks at 1 after one
  // second, with progress near 0.5.
  bFinished = 0;
  if (InLength <= 0.f) {
    // Progress 1 makes GetRotation use the new orientation in full from the first frame.
    bFinished = 0x80000000u;
    Progress = 1.f;
    return 0;
  }
  Progress = 0.f;
  Rate = 0.f;
  TimeLeft = InLength;
  Length = InLength;
  RateChange = 1.f / (0.25f * InLength * InLength);
  return 1;
}

void FInterpolator::Tick(FLOAT DeltaTime) {
  if (bFinished)
    return;
  TimeLeft -= DeltaTime;
  // TimeLeft has already been lowered, so the step that reaches past the middle slows down for its
  // whole length. Progress is a sum of steps, and its end value therefore depends on the frame
  // times.
  if (TimeLeft < 0.5f * Length)
    Rate -= RateChange * DeltaTime;
  else
    Rate += RateChange * DeltaTime;
  Progress += Rate * DeltaTime;
  bFinished = TimeLeft < 0.f ? 0x80000000u : 0u;
}

FRotator FRotatorF::Rotator() const {
  return FRotator(appFastTruncate(Pitch), appFastTruncate(Yaw), appFastTruncate(Roll));
}

// Life cycle.

void ASceneManager::StaticConstructor() {
  ViewOrientation = FOrientation::Default();
  FormerOrientation = FOrientation::Default();
  // A finished blend at progress 1 is skipped by Tick and lets the orientation apply without
  // easing.
  OrientationBlend.bFinished = 0x80000000u;
  OrientationBlend.Progress = 1.f;
}

void ASceneManager::PostEditChange() {
  AInfo::PostEditChange();
  PreparePath();
}

void ASceneManager::PostBeginPlay() {
  AInfo::PostBeginPlay();
  PreparePath();
}

void ASceneManager::eventSceneStarted() { RaiseScriptEvent(this, ENGINE_SceneStarted, nullptr); }
void ASceneManager::eventSceneEnded() { RaiseScriptEvent(this, ENGINE_SceneEnded, nullptr); }

void ASceneManager::eventTriggerEvent(FName EventName, AActor* Other, APawn* Instigator) {
  // The fields are filled in the order in which the event's parameters are declared to script.
  ASceneManager_eventTriggerEvent_Parms Parms{EventName, Other, Instigator};
  RaiseScriptEvent(this, ENGINE_TriggerEvent, &Parms);
}

namespace {

// The viewport of a view actor that is a player controller with a viewport.
UViewport* GetCinematicViewport(AActor* ViewActor) {
  // The class check must come before the cast, because a scene can have any actor as its view
  // actor.
  if (!ViewActor || !ViewActor->IsAPlayerController())
    return nullptr;
  UPlayer* Player = static_cast<APlayerController*>(ViewActor)->Player;
  return Player && Player->IsA(UViewport::StaticClass()) ? static_cast<UViewport*>(Player) : nullptr;
}

}  // namespace

void ASceneManager::SceneStarted() {
  // Normally the path was sampled at the start of play; this covers a manager whose samples are
  // still empty.
  if (PathSamples.Num() == 0)
    PreparePath();
  SceneFlags |= bPlaying;
  // The lay-out comes before the script event, so script already sees the new SceneLength and the
  // fractions.
  SetSceneStartTime();
  eventSceneStarted();
  // These are set after the event, so values that script gives ActiveAction, PlaybackRate or the
  // orientation in SceneStarted are replaced here.
  ActiveAction = nullptr;
  PlaybackRate = 1.f;
  // The default orientation has an ease time of 0, so the view faces the path at once.
  ChangeOrientation(FOrientation::Default());
  // SceneEnded lowers this count again, so each start needs exactly one end.
  GSceneTools.ScenesPlaying++;
  if (SceneOptions & bCinematicBars)
    if (UViewport* Viewport = GetCinematicViewport(ViewActor))
      Viewport->CinematicsMode = 1;
}

void ASceneManager::SceneEnded() {
  FormerOrientation.OwnerSubAction = nullptr;
  // Both flags are cleared before the script event. If script sets bPlaying again in SceneEnded,
  // it stays set, and the next Tick starts the scene afresh because bStartHandled is clear.
  SceneFlags &= ~(bPlaying | bStartHandled);
  eventSceneEnded();
  GSceneTools.ScenesPlaying--;
  if (SceneOptions & bCinematicBars)
    if (UViewport* Viewport = GetCinematicViewport(ViewActor))
      Viewport->CinematicsMode = 0;
}

UBOOL ASceneManager::Tick(FLOAT DeltaTime, INT TickType) {
  const UBOOL bTicked = AInfo::Tick(DeltaTime, TickType);
  // Script only sets bPlaying; the start itself happens in the first Tick that finds it set.
  if (!(SceneFlags & bPlaying))
    return bTicked;
  LastStepTime = DeltaTime;
  if (!(SceneFlags & bStartHandled)) {
    // Marks the start as done so that later ticks advance the clock instead of starting again. The
    // first tick adds no time, so the scene's first view is at clock 0.
    SceneFlags |= bStartHandled;
    SceneStarted();
    if (ActionList.Num() > 0 && ActionList(0) && ActionList(0)->PathPoint && ViewActor && XLevel) {
      FCheckResult Hit(1.f);
      // A move by a zero vector only turns the actor, here to the first path point's rotation
      // before the first update.
      XLevel->MoveActor(ViewActor, FVector(0.f, 0.f, 0.f), ActionList(0)->PathPoint->Rotation, Hit, 0, 0, 0, 0);
    }
  } else {
    // The blend runs in plain seconds, while the scene clock is scaled by PlaybackRate. At a rate
    // of 0.5 the scene takes twice as long, but an ease of one second still takes one second.
    if (!OrientationBlend.bFinished)
      OrientationBlend.Tick(DeltaTime);
    SceneClock += DeltaTime * PlaybackRate;
  }
  // A scene without length is over at once (its fraction would be 0/0).
  const UBOOL bNoLength = !(SceneLength > 0.f);
  // A clock of 3 in a scene of 12 seconds gives 0.25.
  SceneFraction = bNoLength ? 1.f : SceneClock / SceneLength;
  // A fraction of exactly 1 still updates the view; the tick that goes past it ends the scene and
  // leaves the actor where it was.
  if (bNoLength || SceneFraction > 1.f) {
    SceneEnded();
    // FollowUpEvent takes precedence; the manager's own Tag is raised only when there is none and
    // the option is set.
    if (FollowUpEvent != NAME_None)
      eventTriggerEvent(FollowUpEvent, ViewActor, EventInstigator);
    else if (SceneOptions & bTriggerOwnEventAtEnd)
      eventTriggerEvent(Tag, ViewActor, EventInstigator);
  } else {
    // The update places the actor directly, so its velocity is worked out from the distance
    // covered in this tick. The test on DeltaTime keeps the division from being by zero.
    const FVector OldLocation = ViewActor ? ViewActor->Location : FVector(0.f, 0.f, 0.f);
    UpdateViewerFromPct(SceneFraction);
    if (ViewActor && DeltaTime > 0.f)
      ViewActor->Velocity = (ViewActor->Location - OldLocation) / DeltaTime;
  }
  return 1;
}

// Lay-out on the scene fraction.

FLOAT ASceneManager::GetTotalSceneTime() {
  FLOAT Total = 0.f;
  // Empty list entries are skipped here and in SetSceneStartTime, so the sum agrees with the time
  // laid out there.
  for (INT i = 0; i < ActionList.Num(); i++)
    if (ActionList(i))
      Total += ActionList(i)->Duration;
  return Total;
}

void ASceneManager::SetSceneStartTime() {
  SceneLength = GetTotalSceneTime();
  // Returns before the divisions below, leaving the clock and old fractions as they were; Tick
  // then ends the scene at once.
  if (SceneLength == 0.f)
    return;
  SceneClock = 0.f;
  ActiveSubActions.Empty();
  UBOOL bFull = 0;
  FLOAT Time = 0.f;
  for (INT i = 0; i < ActionList.Num(); i++) {
    UMatAction* Action = ActionList(i);
    if (!Action)
      continue;
    // Actions follow one another without gaps. With durations of 2 and 6 seconds the length is 8,
    // so the first covers 0 to 0.25 and the second 0.25 to 1.
    Action->StartFraction = Time / SceneLength;
    Action->EndFraction = (Time + Action->Duration) / SceneLength;
    Action->SpanFraction = Action->EndFraction - Action->StartFraction;
    for (INT j = 0; j < Action->SubActionList.Num(); j++) {
      UMatSubAction* Sub = Action->SubActionList(j);
      if (!Sub)
        continue;
      // More sub-actions in the map than one array holds: the rest never run.
      if (ActiveSubActions.Num() >= TArray<UMatSubAction*>::Limit) {
        // bFull limits the warning to the first sub-action left out.
        if (!bFull)
          GWarn->Logf(NAME_Warning, "%s: ActiveSubActions refused past %d sub-actions: %s on are left out",
                      *GetPathName(), ActiveSubActions.Num(), *Sub->GetPathName());
        bFull = 1;
        continue;
      }
      // Back to waiting, so that a scene played again runs its sub-actions again.
      Sub->Status = SASTATUS_Waiting;
      // Delay counts from the action's start. In an action starting at 2 seconds of 8, a delay of
      // 3 and a duration of 1 give 0.625 to 0.75. Nothing cuts the window at the action's end, so
      // it may reach into the next one.
      Sub->StartFraction = (Time + Sub->Delay) / SceneLength;
      Sub->EndFraction = (Time + Sub->Delay + Sub->Duration) / SceneLength;
      Sub->SpanFraction = Sub->EndFraction - Sub->StartFraction;
      if (Sub->IsA(USubActionOrientation::StaticClass())) {
        // A reference, so the ease window is written into the sub-action's own record. EaseInTime
        // is in seconds: 0.5 of 8 seconds adds 0.0625 to the start fraction.
        FOrientation& O = static_cast<USubActionOrientation*>(Sub)->NewOrientation;
        O.OwnerSubAction = Sub;
        O.EaseStartFraction = Sub->StartFraction;
        O.EaseEndFraction = O.EaseStartFraction + O.EaseInTime / SceneLength;
        O.EaseSpanFraction = O.EaseEndFraction - O.EaseStartFraction;
      }
      ActiveSubActions.AddItem(Sub);
    }
    Time += Action->Duration;
  }
}

UMatAction* ASceneManager::GetActionFromPct(FLOAT Fraction) {
  // Takes the first action that ends at or after the fraction, which relies on ends rising in list
  // order. On a shared boundary the earlier action wins, so an action of zero duration is passed
  // over for the one before it. Past the last end the answer is null.
  for (INT i = 0; i < ActionList.Num(); i++)
    if (ActionList(i) && ActionList(i)->EndFraction >= Fraction)
      return ActionList(i);
  return nullptr;
}

FLOAT ASceneManager::GetActionPctFromScenePct(FLOAT Fraction) {
  // An action already set is used without checking that it covers Fraction, so UpdateViewerFromPct
  // must choose ActiveAction first.
  if (!ActiveAction)
    ActiveAction = GetActionFromPct(Fraction);
  if (!ActiveAction)
    return Fraction;
  // A span of 0 is replaced by 1 to avoid dividing by zero.
  const FLOAT Span = ActiveAction->SpanFraction != 0.f ? ActiveAction->SpanFraction : 1.f;
  // For an action from 0.25 to 1, a scene fraction of 0.625 gives 0.375 / 0.75 = 0.5. The result
  // can exceed 1, and callers have to allow for that.
  return Clamp((Fraction - ActiveAction->StartFraction) / Span, 0.0001f, 100.f);
}

// The view actor.

UBOOL ASceneManager::GetBoneCamera(FVector& OutLocation, FRotator& OutRotation, UBOOL bRefresh) {
  if (!BoneActor || !BoneActor->Mesh)
    return 0;
  UMeshInstance* Instance = BoneActor->Mesh->MeshGetInstance(BoneActor);
  // Only a skeletal instance has bones, and the cast below depends on this check.
  if (!Instance || !Instance->IsA(USkeletalMeshInstance::StaticClass()))
    return 0;
  USkeletalMeshInstance* Skeletal = static_cast<USkeletalMeshInstance*>(Instance);
  const INT Bone = Skeletal->MatchRefBone(BoneName);
  if (Bone < 0)
    return 0;
  if (bRefresh)
    Skeletal->ForceBoneRefresh(false);
  OutLocation = Skeletal->GetBoneCoords((DWORD)Bone).Origin;
  FRotator Rotation = Skeletal->GetBoneRotation((DWORD)Bone, 1);
  if (bUseBoneRotationOffset)
    Rotation = Rotation + BoneRotationOffset;
  // ShakeOffset holds pitch, yaw and roll in X, Y and Z. The sum is made in floats and truncated
  // once at the end.
  OutRotation = (FRotatorF(Rotation) + FRotatorF(ShakeOffset.X, ShakeOffset.Y, ShakeOffset.Z)).Rotator();
  return 1;
}

void ASceneManager::UpdateViewerFromPct(FLOAT Fraction) {
  Fraction = Clamp(Fraction, 0.0001f, 100.f);
  // Chosen anew on each update, because GetActionPctFromScenePct reuses whatever is stored here.
  ActiveAction = GetActionFromPct(Fraction);
  if (!ActiveAction)
    return;
  const UBOOL bBoneCamera = (SceneFlags & bAttachToBone) && BoneActor && BoneActor->Mesh;
  if (bBoneCamera) {
    FVector BoneLocation;
    FRotator BoneRotation;
    // The pose is read as it stands, without a refresh. This runs before the sub-actions, so the
    // rotation carries the ShakeOffset left by the previous update.
    if (GetBoneCamera(BoneLocation, BoneRotation, 0) && ViewActor && XLevel) {
      XLevel->FarMoveActor(ViewActor, BoneLocation, 0, 1, 1);
      FCheckResult Hit(1.f);
      XLevel->MoveActor(ViewActor, FVector(0.f, 0.f, 0.f), BoneRotation, Hit, 0, 0, 0, 0);
    }
  } else {
    // Without samples there is no location, and the whole update stops here, sub-actions and
    // turning included.
    if (ActiveAction->SegmentSamples.Num() == 0)
      return;
    const FVector NewLocation = GetLocation(&ActiveAction->SegmentSamples, Fraction);
    if (ViewActor && XLevel)
      XLevel->FarMoveActor(ViewActor, NewLocation, 0, 1, 1);
  }
  if (!(SceneFlags & bHoldShakeOffset))
    ShakeOffset = FVector(0.f, 0.f, 0.f);
  FrameRotationOffset = FRotator(0, 0, 0);
  // The hold lasts for one update. Clearing it before the loop means that a hold set while the
  // sub-actions run is kept for the next update.
  SceneFlags &= ~bHoldShakeOffset;
  for (INT i = 0; i < ActiveSubActions.Num(); i++) {
    UMatSubAction* Sub = ActiveSubActions(i);
    if (Sub && Sub->Status != SASTATUS_Expired)
      Sub->Update(Fraction, this);
  }
  // The turn comes after the move and the sub-actions, so it uses the new location and any
  // orientation or shake they changed in this frame. A bone camera already has its rotation from
  // the bone.
  if (!bBoneCamera && ViewActor) {
    const FRotator NewRotation =
        GetRotation(&PathSamples, Fraction, ViewActor->Location, ViewActor->Rotation, ActiveAction, 1);
    if (XLevel) {
      FCheckResult Hit(1.f);
      XLevel->MoveActor(ViewActor, FVector(0.f, 0.f, 0.f), NewRotation, Hit, 0, 0, 0, 0);
    }
  }
}

namespace {

// The sample a path position names; 0 when the position has none (an action
// without samples, or an index past its last).
UBOOL GetPathSample(const FPathIdx& Idx, FVector& Out) {
  if (!Idx.Action || Idx.Idx < 0 || Idx.Idx >= Idx.Action->SegmentSamples.Num())
    return 0;
  Out = Idx.Action->SegmentSamples(Idx.Idx);
  return 1;
}

}  // namespace

FRotator ASceneManager::GetRotation(TArray<FVector>* Samples, FLOAT Fraction, FVector ViewLocation,
                                    FRotator ViewRotation, UMatAction* Action, INT Flag) {
  const FLOAT ActionFraction = GetActionPctFromScenePct(Fraction);
  FRotatorF R(ViewRotation);
  switch (ViewOrientation.OrientationMode) {
    case CAMORIENT_FacePath: {
      const FLOAT F = 99.f * ActionFraction;
      const INT I = appFastTruncate(F);
      FVector P0, P1, P2;
      // Positions past the samples (an action fraction above 1) keep the
      // rotation rather than read outside the arrays.
      if (GetPathSample(FPathIdx(this, I, Action), P0) && GetPathSample(FPathIdx(this, I + 1, Action), P1) &&
          GetPathSample(FPathIdx(this, I + 2, Action), P2)) {
        const FLOAT U = F - (FLOAT)I;
        // Blends the directions of two neighbouring pieces of the path. As U nears 1 the result
        // nears P2 - P1, which is where the next index starts, so the heading does not jump at a
        // sample.
        const FVector Direction = (P1 - P0) * (1.f - U) + (P2 - P1) * U;
        R = FRotatorF(Direction.Rotation());
      }
      break;
    }
    case CAMORIENT_LookAtActor:
      if (ViewOrientation.LookAtActor)
        R = FRotatorF((ViewOrientation.LookAtActor->Location - ViewLocation).Rotation());
      break;
    case CAMORIENT_Interpolation: {
      UMatAction* Prev = GSceneTools.GetPrevAction(this, Action);
      // Turns from the previous action's path point to this one's: a yaw from 0 to 16384 stands at
      // 4096 at a fraction of 0.25. If either point is missing, the rotation stays as passed in.
      if (Action && Prev && Action->PathPoint && Prev->PathPoint) {
        const FRotator From = Prev->PathPoint->Rotation;
        const FRotator To = Action->PathPoint->Rotation;
        R = FRotatorF(From) + FRotatorF(To - From) * ActionFraction;
      }
      break;
    }
    // The remaining modes keep the view actor's present rotation as the target.
    default:
      break;
  }
  const FRotatorF S(ViewOrientation.BlendFromRotation);
  FRotatorF D = R - S;
  // Shifts a difference by nearly a whole turn so that the blend goes the other way round: 60000
  // becomes -5535. A difference of 0 becomes -65535, nearly a full turn.
  auto Invert = [](FLOAT& Component) { Component += Component < 0.f ? 65535.f : -65535.f; };
  if (ViewOrientation.bInvertPitchBlend)
    Invert(D.Pitch);
  if (ViewOrientation.bInvertYawBlend)
    Invert(D.Yaw);
  if (ViewOrientation.bInvertRollBlend)
    Invert(D.Roll);
  // Progress 0 gives the rotation held when the orientation changed, and 1 gives the new target.
  R = S + D * OrientationBlend.Progress;
  // Added after the blend, so easing does not weaken the shake.
  R = R + FRotatorF(ShakeOffset.X, ShakeOffset.Y, ShakeOffset.Z);
  return R.Rotator();
}

void ASceneManager::ChangeOrientation(FOrientation Orientation) {
  ViewOrientation = Orientation;
  // Replaces any start rotation in the record passed in, so the blend begins from the view as it
  // is now.
  if (ViewActor)
    ViewOrientation.BlendFromRotation = ViewActor->Rotation;
  OrientationBlend.Start(Orientation.EaseInTime);
}

UBOOL ASceneManager::SceneCalcView(AActor** ViewActorOut, FVector* LocationOut, FRotator* RotationOut) {
  FVector BoneLocation;
  FRotator BoneRotation;
  if (!BoneActor || !BoneActor->Mesh)
    return 0;
  // Find the bone before refreshing the pose, so that a missing bone writes
  // nothing.
  UMeshInstance* Instance = BoneActor->Mesh->MeshGetInstance(BoneActor);
  // GetBoneCamera makes the same checks, but here they must pass before the first output is
  // written.
  if (!Instance || !Instance->IsA(USkeletalMeshInstance::StaticClass()) ||
      static_cast<USkeletalMeshInstance*>(Instance)->MatchRefBone(BoneName) < 0)
    return 0;
  *ViewActorOut = ViewActor;
  // Asks for the pose to be recomputed first, unlike the call in UpdateViewerFromPct.
  if (!GetBoneCamera(BoneLocation, BoneRotation, 1))
    return 0;
  *LocationOut = BoneLocation;
  *RotationOut = BoneRotation;
  return 1;
}

// Natives.

void ASceneManager::execGetTotalSceneTime(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  *(FLOAT*)Result = GetTotalSceneTime();
}
IMPLEMENT_FUNCTION(ASceneManager, -1, execGetTotalSceneTime)

void ASceneManager::execSceneCalcView(FFrame& Stack, RESULT_DECL) {
  // Parameters must be read in the order declared in the script layout, with P_FINISH after the
  // last; these refer to the caller's own variables.
  P_GET_OBJECT_REF(AActor, OutViewActor);
  P_GET_STRUCT_REF(FVector, CameraLocation);
  P_GET_STRUCT_REF(FRotator, CameraRotation);
  P_FINISH;
  // The script function declares no return value, so the 0 for a missing bone is dropped and the
  // caller's variables simply keep their values.
  SceneCalcView(OutViewActor, CameraLocation, CameraRotation);
}
IMPLEMENT_FUNCTION(ASceneManager, -1, execSceneCalcView)
