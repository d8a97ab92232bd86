// A scene's actions and timed sub-actions, the look target, the demo actor
// and the mesh object, with their tables.
#include "Core/Foundation/MathUtils.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Scene/SceneManager.h"
#include "Engine/Scene/SceneScriptStructs.h"

// Steps timed sub-actions through a scene: each compares the scene's fraction with its own window
// and, while that is open, changes the scene, its view actor or the level. The base Update moves
// Status from waiting through running and ending to expired. The subclasses reach it through
// UpdateStatus, whose result tells them whether to act on this call. Those that interpolate then
// get their progress from GetWindowFraction, which reads Status, so UpdateStatus has to come
// first. The layout tables list the fields for script.
IMPLEMENT_CLASS(UMatObject)
SCRIPT_LAYOUT_EMPTY(UMatObject)
IMPLEMENT_CLASS(UMatAction)
IMPLEMENT_CLASS(UActionMoveCamera)
IMPLEMENT_CLASS(UActionPause)
SCRIPT_LAYOUT_EMPTY(UActionPause)
IMPLEMENT_CLASS(UMatSubAction)
IMPLEMENT_CLASS(USubActionFade)
IMPLEMENT_CLASS(USubActionTrigger)
IMPLEMENT_CLASS(USubActionFOV)
IMPLEMENT_CLASS(USubActionCameraShake)
IMPLEMENT_CLASS(USubActionOrientation)
IMPLEMENT_CLASS(USubActionGameSpeed)
IMPLEMENT_CLASS(USubActionSceneSpeed)
IMPLEMENT_CLASS(ALookTarget)
SCRIPT_LAYOUT_EMPTY(ALookTarget)
IMPLEMENT_CLASS(AMatDemoActor)
SCRIPT_LAYOUT_EMPTY(AMatDemoActor)
IMPLEMENT_CLASS(UMeshObject)
SCRIPT_LAYOUT_EMPTY(UMeshObject)

BEGIN_SCRIPT_LAYOUT(UMatAction)
  SCRIPT_PROPERTY(PathPoint, CPF_Edit)
  SCRIPT_PROPERTY(Note, CPF_Edit)
  SCRIPT_PROPERTY(Duration, CPF_Edit)
  SCRIPT_PROPERTY(SubActionList, CPF_Edit)
  SCRIPT_PROPERTY(MatActionWord, 0)
  SCRIPT_PROPERTY(LeaveHandle, CPF_Edit)
  SCRIPT_PROPERTY(ArriveHandle, CPF_Edit)
  SCRIPT_BOOL(MatActionFlags, bFixedSpeed, ThisClass::bFixedSpeed, CPF_Edit)
  SCRIPT_PROPERTY(FixedSpeed, CPF_Edit)
  SCRIPT_PROPERTY(SegmentLength, CPF_Transient)
  SCRIPT_PROPERTY(SegmentSamples, CPF_Transient)
  SCRIPT_PROPERTY(StartFraction, CPF_Transient)
  SCRIPT_PROPERTY(EndFraction, CPF_Transient)
  SCRIPT_PROPERTY(SpanFraction, CPF_Transient)
END_SCRIPT_LAYOUT(UMatAction)

BEGIN_SCRIPT_LAYOUT(UActionMoveCamera)
  SCRIPT_PROPERTY(PathStyle, CPF_Edit)
END_SCRIPT_LAYOUT(UActionMoveCamera)

BEGIN_SCRIPT_LAYOUT(UMatSubAction)
  SCRIPT_PROPERTY(Delay, CPF_Edit)
  SCRIPT_PROPERTY(Duration, CPF_Edit)
  SCRIPT_PROPERTY(SubActionWord, 0)
  SCRIPT_PROPERTY(Status, CPF_Transient)
  SCRIPT_PROPERTY(TypeName, 0)
  SCRIPT_PROPERTY(StartFraction, CPF_Transient)
  SCRIPT_PROPERTY(EndFraction, CPF_Transient)
  SCRIPT_PROPERTY(SpanFraction, CPF_Transient)
END_SCRIPT_LAYOUT(UMatSubAction)

BEGIN_SCRIPT_LAYOUT(USubActionFade)
  SCRIPT_PROPERTY(ScreenColor, CPF_Edit)
  SCRIPT_BOOL(FadeFlags, bFadingOut, ThisClass::bFadingOut, CPF_Edit)
END_SCRIPT_LAYOUT(USubActionFade)

BEGIN_SCRIPT_LAYOUT(USubActionTrigger)
  SCRIPT_PROPERTY(Event, CPF_Edit)
END_SCRIPT_LAYOUT(USubActionTrigger)

BEGIN_SCRIPT_LAYOUT(USubActionFOV)
  SCRIPT_PROPERTY(StartValue, CPF_Edit)
  SCRIPT_PROPERTY(EndValue, CPF_Edit)
END_SCRIPT_LAYOUT(USubActionFOV)

BEGIN_SCRIPT_LAYOUT(USubActionCameraShake)
  SCRIPT_PROPERTY(ShakeRange, CPF_Edit)
  SCRIPT_PROPERTY(ShakeWords, 0)
END_SCRIPT_LAYOUT(USubActionCameraShake)

BEGIN_SCRIPT_LAYOUT(USubActionOrientation)
  SCRIPT_PROPERTY(NewOrientation, CPF_Edit)
END_SCRIPT_LAYOUT(USubActionOrientation)

BEGIN_SCRIPT_LAYOUT(USubActionGameSpeed)
  SCRIPT_PROPERTY(StartValue, CPF_Edit)
  SCRIPT_PROPERTY(EndValue, CPF_Edit)
END_SCRIPT_LAYOUT(USubActionGameSpeed)

BEGIN_SCRIPT_LAYOUT(USubActionSceneSpeed)
  SCRIPT_PROPERTY(StartValue, CPF_Edit)
  SCRIPT_PROPERTY(EndValue, CPF_Edit)
END_SCRIPT_LAYOUT(USubActionSceneSpeed)

// Actions.

void UMatAction::PostLoad() {
  // A path point that is already flagged as destroyed is dropped after loading, so later code sees
  // null and not a dead actor.
  UMatObject::PostLoad();
  if (PathPoint && (PathPoint->ActorFlags & AActor::bDestroyed))
    PathPoint = nullptr;
}

// Does for the look-at actor what UMatAction does for its path point; a null LookAtActor has to be
// expected afterwards.
void USubActionOrientation::PostLoad() {
  UMatSubAction::PostLoad();
  if (NewOrientation.LookAtActor && (NewOrientation.LookAtActor->ActorFlags & AActor::bDestroyed))
    NewOrientation.LookAtActor = nullptr;
}

// Sub-actions.

const TCHAR* UMatSubAction::GetStatusText(BYTE InStatus) {
  // Status is a plain byte, so a value outside the four states gets a text too, and GetStatString
  // can always hand the result to %s.
  switch (InStatus) {
    case SASTATUS_Waiting:
      return "SASTATUS_Waiting";
    case SASTATUS_Running:
      return "SASTATUS_Running";
    case SASTATUS_Ending:
      return "SASTATUS_Ending";
    case SASTATUS_Expired:
      return "SASTATUS_Expired";
    default:
      return "Unknown";
  }
}

// Ending counts as running, which gives a sub-action one last call to act on after its window has
// passed.
UBOOL UMatSubAction::IsRunning() { return Status == SASTATUS_Running || Status == SASTATUS_Ending; }

// With a window of 0.2 to 0.5, a Fraction of 0.2 changes nothing, 0.3 sets Running and 0.6 sets
// Ending; the call after that sets Expired and returns 0. A jump from 0.1 to 0.6 goes straight to
// Ending, so even a window skipped between two calls is acted on once. Expired is not tested on
// entry, so a later call can set the state again.
UBOOL UMatSubAction::Update(FLOAT Fraction, ASceneManager* Scene) {
  if (Status == SASTATUS_Ending) {
    Status = SASTATUS_Expired;
    return 0;
  }
  if (Fraction > StartFraction && Fraction <= EndFraction)
    Status = SASTATUS_Running;
  else if (Fraction > EndFraction)
    Status = SASTATUS_Ending;
  return 1;
}

// Returns 0 when the sub-action has just expired, 1 when there is nothing to do yet and 2 when the
// caller should act. The base Update is named explicitly because the subclass overrides call this
// method, and a virtual call would recurse without end.
INT UMatSubAction::UpdateStatus(FLOAT Fraction, ASceneManager* Scene) {
  if (!UMatSubAction::Update(Fraction, Scene))
    return 0;
  if (!IsRunning())
    return 1;
  return 2;
}

// Progress through the window: start 0.2, span 0.3 and Fraction 0.35 give 0.5. This relies on
// SpanFraction being the window's width. The lower clamp keeps the result just above 0.
FLOAT UMatSubAction::GetWindowFraction(FLOAT Fraction) const {
  // Fraction is already past the window here, so exactly 1 is returned and interpolated values
  // finish on their end value.
  if (Status == SASTATUS_Ending)
    return 1.f;
  return Clamp((Fraction - StartFraction) / SpanFraction, 0.0001f, 1.f);
}

// Ends without a line break, because the subclass versions append their own values and the break.
FString UMatSubAction::GetStatString() {
  return FString::Printf("TYPE : %s, Status : %s, Delay : %1.1f, Duration : %1.1f", *TypeName,
                         GetStatusText(Status), (DOUBLE)Delay, (DOUBLE)Duration);
}

namespace {

// The view actor when it is a player controller.
APlayerController* ViewController(ASceneManager* Scene) {
  // Null for a missing scene, a missing view actor or one of another kind; the callers then skip
  // their change and return as usual.
  AActor* View = Scene ? Scene->ViewActor : nullptr;
  return View && View->IsAPlayerController() ? static_cast<APlayerController*>(View) : nullptr;
}

// The base version is called by its qualified name, since the subclass GetStatString calls this
// helper and a virtual call would come straight back.
FString StartEndStat(UMatSubAction* Sub, FLOAT StartValue, FLOAT EndValue) {
  return Sub->UMatSubAction::GetStatString() +
         FString::Printf(", Start : %1.1f, End : %1.1f\n", (DOUBLE)StartValue, (DOUBLE)EndValue);
}

}  // namespace

UBOOL USubActionTrigger::Update(FLOAT Fraction, ASceneManager* Scene) {
  const INT Step = UpdateStatus(Fraction, Scene);
  // Results 0 and 1 already mean what Update has to return, so they are passed on unchanged; the
  // other overrides do the same.
  if (Step < 2)
    return Step;
  // The event is raised on the first call that finds the sub-action running or ending, and 0 is
  // returned with it, as the base does on expiry.
  Scene->eventTriggerEvent(Event, Scene->ViewActor, Scene->EventInstigator);
  return 0;
}

FString USubActionTrigger::GetStatString() {
  return UMatSubAction::GetStatString() + FString::Printf(", Event : %s\n", *Event);
}

UBOOL USubActionFOV::Update(FLOAT Fraction, ASceneManager* Scene) {
  const INT Step = UpdateStatus(Fraction, Scene);
  if (Step < 2)
    return Step;
  const FLOAT T = GetWindowFraction(Fraction);
  if (APlayerController* PC = ViewController(Scene)) {
    // A StartValue of 0 means to start from the current field of view. It is stored in the
    // property on the first acting call, because reading the view again on later calls would pick
    // up the value written below. From 90 to 60, T = 0.5 gives 75.
    if (StartValue == 0.f)
      StartValue = PC->FieldOfView;
    PC->FieldOfView = StartValue + T * (EndValue - StartValue);
  }
  return 1;
}

FString USubActionFOV::GetStatString() { return StartEndStat(this, StartValue, EndValue); }

UBOOL USubActionCameraShake::Update(FLOAT Fraction, ASceneManager* Scene) {
  const INT Step = UpdateStatus(Fraction, Scene);
  if (Step < 2)
    return Step;
  // A new random offset is added on each acting call. It is added and not assigned, so shakes that
  // overlap in time sum up; progress through the window plays no part.
  Scene->ShakeOffset += ShakeRange.GetRand();
  Scene->SceneFlags &= ~ASceneManager::bHoldShakeOffset;
  return 1;
}

UBOOL USubActionOrientation::Update(FLOAT Fraction, ASceneManager* Scene) {
  const INT Step = UpdateStatus(Fraction, Scene);
  if (Step < 2)
    return Step;
  Scene->ChangeOrientation(NewOrientation);
  // The change is made once, so the state goes straight to Expired without passing through Ending.
  Status = SASTATUS_Expired;
  return 0;
}

FString USubActionOrientation::GetStatString() {
  FString Actor;
  // The actor is named just for the look-at mode, and it can be null there, for instance after
  // PostLoad dropped it.
  if (NewOrientation.OrientationMode == CAMORIENT_LookAtActor)
    Actor = FString::Printf(" Actor : %s,", NewOrientation.LookAtActor ? NewOrientation.LookAtActor->GetName()
                                                                       : "NULL");
  return UMatSubAction::GetStatString() +
         FString::Printf(", Orientation : %s,%s EaseInTime : %1.1f\n",
                         GSceneTools.GetOrientationDesc(NewOrientation.OrientationMode), *Actor,
                         (DOUBLE)NewOrientation.EaseInTime);
}

UBOOL USubActionGameSpeed::Update(FLOAT Fraction, ASceneManager* Scene) {
  const INT Step = UpdateStatus(Fraction, Scene);
  if (Step < 2)
    return Step;
  const FLOAT T = GetWindowFraction(Fraction);
  if (ALevelInfo* Info = Scene->LevelInfo) {
    // As with the field of view, 0 takes the current time scale once and keeps it. From 1 to 0.25,
    // T = 0.5 gives 0.625.
    if (StartValue == 0.f)
      StartValue = Info->TimeScale;
    Info->TimeScale = StartValue + T * (EndValue - StartValue);
  }
  return 1;
}

FString USubActionGameSpeed::GetStatString() { return StartEndStat(this, StartValue, EndValue); }

UBOOL USubActionSceneSpeed::Update(FLOAT Fraction, ASceneManager* Scene) {
  const INT Step = UpdateStatus(Fraction, Scene);
  if (Step < 2)
    return Step;
  const FLOAT T = GetWindowFraction(Fraction);
  // The starting rate is captured before PlaybackRate is first overwritten, so every later step
  // interpolates from the same value.
  if (StartValue == 0.f)
    StartValue = Scene->PlaybackRate;
  Scene->PlaybackRate = StartValue + T * (EndValue - StartValue);
  return 1;
}

FString USubActionSceneSpeed::GetStatString() { return StartEndStat(this, StartValue, EndValue); }

UBOOL USubActionFade::Update(FLOAT Fraction, ASceneManager* Scene) {
  const INT Step = UpdateStatus(Fraction, Scene);
  if (Step < 2)
    return Step;
  const FLOAT T = GetWindowFraction(Fraction);
  if (APlayerController* PC = ViewController(Scene)) {
    PC->ScreenFadeColor = FVector(ScreenColor);
    // The amount falls from 1 to 0 when bFadingOut is set and rises from 0 to 1 otherwise: a T of
    // 0.25 gives 0.75 or 0.25.
    PC->ScreenFadeAmount = (FadeFlags & bFadingOut) ? 1.f - T : T;
  }
  return 0;
}

FString USubActionFade::GetStatString() {
  return UMatSubAction::GetStatString() + FString::Printf("Fade [%s], Color : %d,%d,%d\n",
                                                          (FadeFlags & bFadingOut) ? "Out" : "In",
                                                          (INT)ScreenColor.R, (INT)ScreenColor.G,
                                                          (INT)ScreenColor.B);
}
