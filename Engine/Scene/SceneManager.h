// Scripted camera scenes: the scene manager that plays a list of actions on
// its view actor, the actions and their timed sub-actions, the small actor and
// object classes that go with them, and the path tools that sample the camera
// path between the actions' interpolation points. Engine code may include it;
// script starts a scene by setting the scene manager's bPlaying.
#pragma once

#include "Engine/Actors/EngineActors.h"
#include "Engine/Actors/Info.h"

class AInterpolationPoint;
class APawn;
class ASceneManager;
class UMatSubAction;

// Orientation modes of FOrientation.
enum EOrientationMode : BYTE {
  CAMORIENT_None = 0,
  CAMORIENT_LookAtActor = 1,
  CAMORIENT_FacePath = 2,
  CAMORIENT_Interpolation = 3,
  CAMORIENT_Dolly = 4,
};

// How the view is turned during a scene: a mode, an actor to look at and the
// easing into the rule when it takes effect.
struct FOrientation {
  BYTE OrientationMode;
  AActor* LookAtActor;
  FLOAT EaseInTime;
  INT bInvertPitchBlend;
  INT bInvertYawBlend;
  INT bInvertRollBlend;
  UMatSubAction* OwnerSubAction;
  FLOAT EaseStartFraction;
  FLOAT EaseEndFraction;
  FLOAT EaseSpanFraction;
  FRotator BlendFromRotation;

  // Writes nothing, so that the records held by new objects keep their class
  // defaults; Default() gives the default orientation.
  FOrientation() = default;
  // Face path, no actor, no easing, no owner; the fractions and the rotation
  // zero.
  static FOrientation Default() {
    FOrientation O;
    O.OrientationMode = CAMORIENT_FacePath;
    O.LookAtActor = nullptr;
    O.EaseInTime = 0.f;
    O.bInvertPitchBlend = O.bInvertYawBlend = O.bInvertRollBlend = 0;
    O.OwnerSubAction = nullptr;
    O.EaseStartFraction = O.EaseEndFraction = O.EaseSpanFraction = 0.f;
    O.BlendFromRotation = FRotator(0, 0, 0);
    return O;
  }
};

// Eases a value from 0 to about 1 over a length of time: the rate grows for
// the first half and shrinks for the second.
struct FInterpolator {
  DWORD bFinished;  // script bool: 0x80000000 when finished
  FLOAT Progress;
  FLOAT TimeLeft;
  FLOAT Length;
  FLOAT Rate;
  FLOAT RateChange;

  // Starts an easing of Length seconds; a length of 0 or less finishes at
  // once with progress 1 and answers false.
  UBOOL Start(FLOAT InLength);
  void Tick(FLOAT DeltaTime);
};

// A rotator with float components, for blending rotations.
struct FRotatorF {
  FLOAT Pitch, Yaw, Roll;

  FRotatorF() : Pitch(0.f), Yaw(0.f), Roll(0.f) {}
  FRotatorF(FLOAT P, FLOAT Y, FLOAT R) : Pitch(P), Yaw(Y), Roll(R) {}
  explicit FRotatorF(const FRotator& R) : Pitch((FLOAT)R.Pitch), Yaw((FLOAT)R.Yaw), Roll((FLOAT)R.Roll) {}
  FRotatorF operator+(const FRotatorF& O) const { return FRotatorF(Pitch + O.Pitch, Yaw + O.Yaw, Roll + O.Roll); }
  FRotatorF operator-(const FRotatorF& O) const { return FRotatorF(Pitch - O.Pitch, Yaw - O.Yaw, Roll - O.Roll); }
  FRotatorF operator*(FLOAT S) const { return FRotatorF(Pitch * S, Yaw * S, Roll * S); }
  // Each component truncated toward zero (saturating).
  FRotator Rotator() const;
};

// The base of a scene's data objects.
class UMatObject : public UObject {
  DECLARE_CLASS(UMatObject, UObject, 0, "Engine")

public:
  virtual ~UMatObject() { ConditionalDestroy(); }
};

// One step of a scene: a camera segment ending at PathPoint, or a hold.
class UMatAction : public UMatObject {
  DECLARE_CLASS(UMatAction, UMatObject, 0, "Engine")

public:
  static constexpr DWORD bFixedSpeed = 0x80000000u;

  AInterpolationPoint* PathPoint;
  FStringNoInit Note;
  FLOAT Duration;
  TArrayNoInit<UMatSubAction*> SubActionList;
  INT MatActionWord;  // declared by script, not read natively
  FVector LeaveHandle;
  FVector ArriveHandle;
  DWORD MatActionFlags;
  FLOAT FixedSpeed;
  FLOAT SegmentLength;
  TArrayNoInit<FVector> SegmentSamples;
  FLOAT StartFraction;
  FLOAT EndFraction;
  FLOAT SpanFraction;

  virtual ~UMatAction() { ConditionalDestroy(); }
  // Drops a path point that was destroyed.
  void PostLoad() override;
  void PostEditChange() override { UMatObject::PostEditChange(); }
};

class UActionMoveCamera : public UMatAction {
  DECLARE_CLASS(UActionMoveCamera, UMatAction, 0, "Engine")

public:
  BYTE PathStyle;  // 0 straight, other values curved

  virtual ~UActionMoveCamera() { ConditionalDestroy(); }
};

// A hold; its segment is always straight.
class UActionPause : public UMatAction {
  DECLARE_CLASS(UActionPause, UMatAction, 0, "Engine")

public:
  virtual ~UActionPause() { ConditionalDestroy(); }
};

// Sub-action states.
enum ESubActionStatus : BYTE {
  SASTATUS_Waiting = 0,
  SASTATUS_Running = 1,
  SASTATUS_Ending = 2,
  SASTATUS_Expired = 3,
};

// A timed effect inside an action.
class UMatSubAction : public UMatObject {
  DECLARE_CLASS(UMatSubAction, UMatObject, 0, "Engine")

public:
  FLOAT Delay;     // seconds from the action's start
  FLOAT Duration;  // seconds
  INT SubActionWord;  // declared by script, not read natively
  BYTE Status;     // ESubActionStatus
  FStringNoInit TypeName;
  FLOAT StartFraction;
  FLOAT EndFraction;
  FLOAT SpanFraction;

  virtual ~UMatSubAction() { ConditionalDestroy(); }
  void PostEditChange() override { UMatObject::PostEditChange(); }

  // Operations UMatSubAction adds, in slot order. Update advances the status
  // by the scene fraction (subclasses then apply their effect); the scene
  // manager ignores its answer.
  virtual UBOOL Update(FLOAT Fraction, ASceneManager* Scene);
  virtual FString GetStatString();
  virtual UBOOL IsRunning();

  // The display text of a status value.
  static const TCHAR* GetStatusText(BYTE InStatus);

protected:
  // The fraction of the sub-action's window reached at Fraction (1 while ending).
  FLOAT GetWindowFraction(FLOAT Fraction) const;
  // The base's status step, then whether the subclass's effect applies:
  // 0 for "stop with false", 1 for "stop with true", 2 for "apply the effect".
  INT UpdateStatus(FLOAT Fraction, ASceneManager* Scene);
};

class USubActionFade : public UMatSubAction {
  DECLARE_CLASS(USubActionFade, UMatSubAction, 0, "Engine")

public:
  static constexpr DWORD bFadingOut = 0x80000000u;

  FColor ScreenColor;
  DWORD FadeFlags;

  virtual ~USubActionFade() { ConditionalDestroy(); }
  UBOOL Update(FLOAT Fraction, ASceneManager* Scene) override;
  FString GetStatString() override;
};

class USubActionTrigger : public UMatSubAction {
  DECLARE_CLASS(USubActionTrigger, UMatSubAction, 0, "Engine")

public:
  FName Event;

  virtual ~USubActionTrigger() { ConditionalDestroy(); }
  UBOOL Update(FLOAT Fraction, ASceneManager* Scene) override;
  FString GetStatString() override;
};

class USubActionFOV : public UMatSubAction {
  DECLARE_CLASS(USubActionFOV, UMatSubAction, 0, "Engine")

public:
  FLOAT StartValue;  // degrees; 0 takes the controller's at the first update
  FLOAT EndValue;

  virtual ~USubActionFOV() { ConditionalDestroy(); }
  UBOOL Update(FLOAT Fraction, ASceneManager* Scene) override;
  FString GetStatString() override;
};

class USubActionCameraShake : public UMatSubAction {
  DECLARE_CLASS(USubActionCameraShake, UMatSubAction, 0, "Engine")

public:
  FRangeVector ShakeRange;  // pitch, yaw and roll offsets in rotation units
  INT ShakeWords[10];       // declared by script, not read natively

  virtual ~USubActionCameraShake() { ConditionalDestroy(); }
  UBOOL Update(FLOAT Fraction, ASceneManager* Scene) override;
  FString GetStatString() override { return FString(); }
};

class USubActionOrientation : public UMatSubAction {
  DECLARE_CLASS(USubActionOrientation, UMatSubAction, 0, "Engine")

public:
  FOrientation NewOrientation;

  virtual ~USubActionOrientation() { ConditionalDestroy(); }
  // Drops a look-at actor that was destroyed.
  void PostLoad() override;
  UBOOL Update(FLOAT Fraction, ASceneManager* Scene) override;
  FString GetStatString() override;
  UBOOL IsRunning() override { return UMatSubAction::IsRunning(); }
};

class USubActionGameSpeed : public UMatSubAction {
  DECLARE_CLASS(USubActionGameSpeed, UMatSubAction, 0, "Engine")

public:
  FLOAT StartValue;  // 0 takes the level's time scale at the first update
  FLOAT EndValue;

  virtual ~USubActionGameSpeed() { ConditionalDestroy(); }
  UBOOL Update(FLOAT Fraction, ASceneManager* Scene) override;
  FString GetStatString() override;
};

class USubActionSceneSpeed : public UMatSubAction {
  DECLARE_CLASS(USubActionSceneSpeed, UMatSubAction, 0, "Engine")

public:
  FLOAT StartValue;  // 0 takes the scene's playback rate at the first update
  FLOAT EndValue;

  virtual ~USubActionSceneSpeed() { ConditionalDestroy(); }
  UBOOL Update(FLOAT Fraction, ASceneManager* Scene) override;
  FString GetStatString() override;
};

// An actor to be looked at by a look-at orientation.
ENGINE_PLAIN_CLASS(ALookTarget, AKeypoint, 0)
ENGINE_PLAIN_CLASS(AMatDemoActor, AActor, 0)
ENGINE_PLAIN_CLASS(UMeshObject, UObject, 0)

struct ASceneManager_eventTriggerEvent_Parms {
  FName EventName;
  AActor* Other;
  APawn* EventInstigator;
};
struct ASceneManager_execGetTotalSceneTime_Parms {
  FLOAT ReturnValue;
};
struct ASceneManager_execSceneCalcView_Parms {
  AActor* ViewActor;
  FVector CameraLocation;
  FRotator CameraRotation;
};

class ASceneManager : public AInfo {
  DECLARE_CLASS(ASceneManager, AInfo, 0, "Engine")

public:
  // Option word.
  static constexpr DWORD bTriggerOwnEventAtEnd = 0x80000000u;
  static constexpr DWORD bCinematicBars = 0x40000000u;
  // Runtime word.
  static constexpr DWORD bPlaying = 0x80000000u;
  static constexpr DWORD bStartHandled = 0x40000000u;
  static constexpr DWORD bAttachToBone = 0x20000000u;
  static constexpr DWORD bHoldShakeOffset = 0x10000000u;

  TArrayNoInit<UMatAction*> ActionList;
  INT SceneWord1;  // declared by script, not read natively
  INT SceneWord2;
  DWORD SceneOptions;
  INT SceneWord3;
  FName FollowUpEvent;
  FLOAT SceneFraction;
  UMatAction* ActiveAction;
  FLOAT PlaybackRate;
  FLOAT SceneLength;
  AActor* ViewActor;
  APawn* EventInstigator;
  DWORD SceneFlags;
  FLOAT SceneClock;
  FLOAT LastStepTime;
  TArrayNoInit<FVector> PathSamples;
  TArrayNoInit<UMatSubAction*> ActiveSubActions;
  FOrientation ViewOrientation;
  FOrientation FormerOrientation;
  FInterpolator OrientationBlend;
  FRotator FrameRotationOffset;
  FVector ShakeOffset;
  FVector SceneVector;  // declared by script, not read natively
  AActor* BoneActor;
  FName BoneName;
  INT bUseBoneRotationOffset;
  FRotator BoneRotationOffset;

  virtual ~ASceneManager() { ConditionalDestroy(); }
  // Class defaults: both orientations face the path, the blend is finished.
  void StaticConstructor();

  void PostEditChange() override;
  UBOOL Tick(FLOAT DeltaTime, INT TickType) override;
  void PostBeginPlay() override;

  void PreparePath();
  void SceneStarted();
  void SceneEnded();
  void SetSceneStartTime();
  FLOAT GetTotalSceneTime();
  UMatAction* GetActionFromPct(FLOAT Fraction);
  FLOAT GetActionPctFromScenePct(FLOAT Fraction);
  void UpdateViewerFromPct(FLOAT Fraction);
  FVector GetLocation(TArray<FVector>* Samples, FLOAT Fraction);
  FRotator GetRotation(TArray<FVector>* Samples, FLOAT Fraction, FVector ViewLocation, FRotator ViewRotation,
                       UMatAction* Action, INT Flag);
  void ChangeOrientation(FOrientation Orientation);
  // The camera taken from BoneActor's bone; 0 (nothing written) without one.
  UBOOL SceneCalcView(AActor** ViewActorOut, FVector* LocationOut, FRotator* RotationOut);

  void eventSceneStarted();
  void eventSceneEnded();
  void eventTriggerEvent(FName EventName, AActor* Other, APawn* Instigator);

  DECLARE_FUNCTION(execGetTotalSceneTime);
  DECLARE_FUNCTION(execSceneCalcView);

private:
  // The bone camera: BoneActor's bone frame and rotation with the offsets;
  // 0 when there is no such bone. bRefresh recomputes the pose first.
  UBOOL GetBoneCamera(FVector& Location, FRotator& Rotation, UBOOL bRefresh);
};

// A position on a scene's samples: an index into an action's SegmentSamples.
struct FPathIdx {
  INT Idx;
  UMatAction* Action;

  // Index I of Action, carried into the next action from 99 on, never across
  // the wrap back to the first action.
  FPathIdx(ASceneManager* Scene, INT I, UMatAction* InAction);
};

// Samples a cubic Bezier curve.
class FBezier {
public:
  virtual ~FBezier() = default;
  // Appends Count points of the curve of the four control points to Out and
  // returns the polyline's length.
  FLOAT Evaluate(FVector* ControlPoints, INT Count, TArray<FVector>* Out);
};

// The editor's preview of a scene's cast; nothing fills it at run time.
struct FPreviewAction {
  UMatAction* Action;
};
struct FPreviewCastActor {
  AActor* Actor;
  TArray<FPreviewAction> Actions;
};
struct FPreviewCinActorList {
  TArray<FPreviewCastActor> CastActors;
};

// The scene path tools: neighbouring actions and segment sampling.
class FSceneTools {
public:
  UObject* CurrentScene = nullptr;
  UObject* CurrentAction = nullptr;
  UObject* CurrentSubAction = nullptr;
  FPreviewCinActorList PreviewList;
  INT ScenesPlaying = 0;  // raised at a scene's start, lowered at its end

  ~FSceneTools();

  INT GetActionIdx(ASceneManager* Scene, UMatAction* Action);
  UMatAction* GetNextAction(ASceneManager* Scene, UMatAction* Action);
  UMatAction* GetPrevAction(ASceneManager* Scene, UMatAction* Action);
  INT GetPathStyle(UMatAction* Action);
  // Samples the segment from From's path point to the next action's into Out
  // and records its length in the next action.
  void GetSamples(ASceneManager* Scene, UMatAction* From, TArray<FVector>* Out);
  const TCHAR* GetOrientationDesc(INT Mode);
};

extern FSceneTools GSceneTools;
