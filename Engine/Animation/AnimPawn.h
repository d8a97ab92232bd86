// The animated pawn: a pawn whose skeletal character the engine turns every
// frame (root yaw, body twist, eyes, head and spine looking and aiming), that
// moves its mouth from a voice's lip-sync track and draws its own marker on
// the heads-up display. The game's pawns derive from it. Engine code and the
// game's packages may include it.
#pragma once

#include "Engine/Actors/EngineGlobals.h"
#include "Engine/Actors/Pawn.h"

class AHUD;
class UCanvas;
class UFontInfo;
class UMaterial;
class USkeletalMeshInstance;

// Elements of the script-managed queues; native code only makes and frees
// the arrays that hold them.
struct FAnimQueueElement {
  FName AnimName;
};
struct FIdleQueueAnim {
  FName AnimName;
};

// Event records.
struct AAnimPawn_eventUpdateTorsoRotation_Parms {
  FLOAT DeltaTime;
  FRotator DesiredAim;
};
struct AAnimPawn_eventGetCharacterRankName_Parms {
  FString ReturnValue;
};
struct AAnimPawn_eventTargetFriendly_Parms {
  FVector HitLocation;
  APawn* Shooter;
  DWORD bForce;
  DWORD ReturnValue;
};

// The fixed map of the 50 phoneme codes to the 11 visemes.
extern const INT phoneme_to_viseme[50];

class AAnimPawn : public APawn {
  DECLARE_CLASS(AAnimPawn, APawn, 0x4, "Engine")

public:
  // First flag word.
  static constexpr DWORD bReleaseOnPhysicsChange = 0x80000000u;
  static constexpr DWORD bMovementAnimSuppressed = 0x40000000u;
  static constexpr DWORD bSuppressedAnimEnded = 0x20000000u;
  static constexpr DWORD bHeadFollowsAim = 0x10000000u;
  static constexpr DWORD bHeadFollowsLook = 0x08000000u;
  static constexpr DWORD bTurnInPlace = 0x04000000u;
  static constexpr DWORD bTwistCatchingUp = 0x02000000u;
  static constexpr DWORD bStandingTwist = 0x01000000u;
  static constexpr DWORD bEyesLookAt = 0x00800000u;
  static constexpr DWORD bHeadLookAt = 0x00400000u;
  static constexpr DWORD bAimAt = 0x00200000u;
  static constexpr DWORD bAimTargetSet = 0x00100000u;
  static constexpr DWORD bLookTargetSet = 0x00080000u;
  static constexpr DWORD bHeadOnTarget = 0x00040000u;
  static constexpr DWORD bVisemesActive = 0x00020000u;
  // Second flag word.
  static constexpr DWORD bTorsoOnTarget = 0x80000000u;
  // Third flag word.
  static constexpr DWORD bHeadPitchAsRoll = 0x80000000u;
  static constexpr DWORD bLookBonesSet = 0x40000000u;
  // Fourth flag word.
  static constexpr DWORD bHudNameNoCentre = 0x80000000u;

  // The lip-sync blend stages: base viseme on the top lip and the jaw, then
  // the current viseme on both.
  enum {
    VISEME_BaseTopLip = 30,
    VISEME_BaseJaw = 31,
    VISEME_TopLip = 32,
    VISEME_Jaw = 33,
    NUM_VISEMES = 11,
  };

  DWORD AnimPawnFlags;
  FVector LastVelocity;
  DWORD AnimPawnFlags2;
  INT TwistBaseYaw;     // 0..65535
  INT OldTwistBaseYaw;
  INT TwistDirection;   // +1 or -1: side of the last catch-up turn
  FLOAT EyeLookAlpha;
  FLOAT HeadLookAlpha;
  FLOAT AimAlpha;
  FVector EyeLookLocation;
  FVector HeadLookLocation;
  FVector AimLocation;
  FVector EyePosition;  // where every look and aim direction starts
  FRotator LeftEyeRotation;
  FRotator RightEyeRotation;
  FRotator HeadRotation;
  FRotator TorsoRotation;  // the turn of each spine bone
  FRotator RootTurnRotation;
  // Fraction of the remaining turn left after one second.
  FLOAT EyeSmoothing;
  FLOAT HeadSmoothing;
  FLOAT TorsoSmoothing;
  FLOAT LookBlendRate;  // alpha per second of HeadLookAlpha and AimAlpha
  AActor* LookAtTarget;
  AActor* AimAtTarget;
  FRotator TorsoTwist;
  DWORD AnimPawnFlags3;
  INT HeadPitchMin;
  INT HeadPitchMax;
  INT HeadYawMin;
  INT HeadYawMax;
  INT EyeYawLimitOut;
  INT EyeYawLimitIn;
  INT EyePitchLimitUp;
  INT EyePitchLimitDown;
  INT LeftEyeYawOffset;
  INT LeftEyePitchOffset;
  INT RightEyeYawOffset;
  INT RightEyePitchOffset;
  FLOAT TopLipMaxWeight;
  FLOAT JawMaxWeight;
  FName RootBone;
  FName HeadBone;
  FName SpineBone1;
  FName SpineBone2;
  FName LeftEyeBone;
  FName RightEyeBone;
  // Lip sync: the track (owned by the sound; entries of two little-endian
  // int32: end time in milliseconds, phoneme code) and its clock times in
  // seconds. Native only.
  const BYTE* LipSyncData;
  DOUBLE LipSyncOffset;
  DOUBLE LipSyncBaseTime;
  DOUBLE NextVisemeTime;
  DOUBLE PhonemeStartTime;
  DOUBLE PhonemeEndTime;
  DOUBLE PhonemeDuration;
  DOUBLE LipSyncPauseTime;
  INT PhonemeIndex;
  INT CurrentViseme;
  INT PhonemeCount;
  FName VisemeAnims[NUM_VISEMES];
  // Managed by script.
  TArrayNoInit<FAnimQueueElement> AnimQueue;
  TArrayNoInit<UObject*> ExtendedAttachmentInfos;
  TArrayNoInit<UMaterial*> AnimPawnMaterials;
  TArrayNoInit<UObject*> ScriptedAttachmentInfos;
  FStringNoInit AnimPawnString1;
  FStringNoInit AnimPawnString2;
  TArrayNoInit<FIdleQueueAnim> IdleQueue;
  FName LookAtBone;  // bone of this pawn that other pawns look at
  // The heads-up marker: when the name and icon were shown (level time;
  // below 0 not shown), the bone and offset of the name, the icon's bone.
  FLOAT HudNameTime;
  FLOAT HudIconTime;
  FName HudNameBone;
  FVector HudNameOffset;
  FName HudIconBone;
  DWORD AnimPawnFlags4;
  FLOAT CharacterRank;

  virtual ~AAnimPawn() { ConditionalDestroy(); }

  // ---- Engine overrides (AnimPawn.cpp) ----
  void Spawned() override;
  void PostScriptDestroyed() override { AActor::PostScriptDestroyed(); }
  void NotifyAnimEnd(INT Channel) override;
  void PostBeginPlay() override;
  void PreRenderActor() override;
  void UpdateMovementAnimation(FLOAT DeltaTime) override;

  // ---- Operations the animated pawn adds, in slot order ----
  virtual void SetAimAtPoint(FVector Point, INT Aim);
  virtual void SetLookAtPoint(FVector Point, INT Eyes, INT Head);
  virtual void SetAimAtTarget(AActor* Target, INT Aim);
  virtual void SetLookAtTarget(AActor* Target, INT Eyes, INT Head);
  virtual void StopLookAt(INT Eyes, INT Head, INT Aim);
  // With a skeletal mesh, the instance's SetBlendParams / BlendToAlpha.
  virtual void AnimBlendParams(INT Stage, FLOAT Alpha, FLOAT InTime, FLOAT OutTime, FName Bone, INT GlobalPose);
  virtual void AnimBlendToAlpha(INT Stage, FLOAT Alpha, FLOAT Time);
  // Lip sync (AnimPawnLipSync.cpp). The audio device calls these on the main
  // thread only.
  virtual void StartViseme();
  virtual void StopViseme();
  virtual void AnimateViseme(INT On);
  virtual void PlayVisemeBaseAnim(FName Anim, FLOAT Rate, FLOAT TweenTime, FLOAT Weight);
  virtual void PlayVisemeAnim(FName Anim, FLOAT Rate, FLOAT TweenTime, FLOAT Weight);
  virtual void InitLipSync(INT SizeInBytes, const void* Data, DOUBLE Offset);
  virtual void StartLipSync();
  virtual void ResetLipSync();
  virtual void UpdateLipSyncAnimation();
  virtual void PauseLipSyncAnimation();
  virtual void ResumeLipSyncAnimation();
  // The heads-up marker (AnimPawnHud.cpp): Mode non-zero draws the rank
  // name, 0 the icon. Font is not used.
  virtual void DrawSelfForZULHud(UCanvas* Canvas, AHUD* HUD, UFontInfo* Font, INT Mode);

  // ---- Movement, twist and look (AnimPawn.cpp) ----
  // 0 forward, 1 backward, 2 and 3 to either side.
  INT Get4WayDirection() { return Get4WayDirectionVel(Velocity); }
  INT Get4WayDirectionVel(FVector V);
  void UpdateMovementDir(FLOAT DeltaTime);
  void UpdateTwistLook(FLOAT DeltaTime);
  void UpdateLookDir(FLOAT DeltaTime);
  // Aims eyes, head and torso 100 units straight ahead at eye height.
  void ResetLookAt(INT Eyes, INT Head, INT Aim);
  // Releases the chosen bones at once.
  void ResetLookAtImmediate(INT Eyes, INT Head, INT Aim);
  void ResetRootRotation();
  // The difference A - B of two angles in -32767..32768.
  static INT GetRotDiff(INT A, INT B);
  // From moved the fraction Alpha of the shortest way to To.
  static FRotator LerpRot(const FRotator& From, const FRotator& To, FLOAT Alpha);
  // Dir held within the eye limits around Ref.
  FRotator LimitEyeDir(FRotator Dir, const FRotator& Ref, UBOOL bLeftEye) const;
  static void SetCharacterRank(FLOAT Rank);
  static void SetCharacterHeadHands(const FColor& Colour);
  // The skeletal instance, made when missing; null without a skeletal mesh.
  USkeletalMeshInstance* GetSkeletalInstance();

  void eventUpdateTorsoRotation(FLOAT DeltaTime, FRotator DesiredAim);
  FString eventGetCharacterRankName();
  UBOOL eventTargetFriendly(FVector HitLocation, APawn* Shooter, UBOOL bForce);

  DECLARE_FUNCTION(execGet4WayDirection);
  DECLARE_FUNCTION(execGet4WayDirectionVel);
  DECLARE_FUNCTION(execResetRootRotation);
  DECLARE_FUNCTION(execSetCharacterRank);
  DECLARE_FUNCTION(execResetLookAt);
  DECLARE_FUNCTION(execResetLookAtImmediate);
  DECLARE_FUNCTION(execStopLookAt);
  DECLARE_FUNCTION(execSetLookAtTarget);
  DECLARE_FUNCTION(execSetAimAtTarget);
  DECLARE_FUNCTION(execSetLookAtPoint);
  DECLARE_FUNCTION(execSetAimAtPoint);
  DECLARE_FUNCTION(execDrawSelfForZULHudC);

private:
  // Finds the trace below the pawn and takes the floor's lighting colour.
  void TakeFloorColor();
  // The world origin of a named bone of Instance.
  static FVector BoneOrigin(USkeletalMeshInstance* Instance, FName Bone);
  void ReleaseEyes(USkeletalMeshInstance* Instance, INT Space);
};
