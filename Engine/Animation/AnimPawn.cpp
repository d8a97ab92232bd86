// The animated pawn's registration, natives, movement update, body twist and
// look/aim bone driving.
#include "Engine/Animation/AnimPawn.h"

#include <cmath>

#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineActors.h"
#include "Engine/Actors/EngineClasses.h"
#include "Engine/Actors/EngineNames.h"
#include "Engine/Actors/Info.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Canvas/Canvas.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionHash.h"
#include "Engine/Render/Material.h"

// Implements the animated pawn: its script registration, and a per-update pass that turns the
// root, twists the body and drives the eye, head and spine bones. UpdateMovementAnimation runs the
// pass in a fixed order: root turn, then twist, which ends by calling UpdateLookDir, and then the
// base class movement animation. The SetLookAt, SetAimAt, StopLookAt and ResetLookAt methods
// mostly change flags, targets and points in shared state, and the next update turns these into
// smoothed bone rotations. Angles are integer rotator units, 65536 to a full turn. The natives at
// the end unpack script arguments and forward to these methods.
IMPLEMENT_CLASS(AAnimPawn)

BEGIN_SCRIPT_STRUCT(FAnimQueueElement, "AnimQueueElement")
  SCRIPT_PROPERTY(AnimName, 0)
END_SCRIPT_STRUCT(FAnimQueueElement)
SCRIPT_STRUCT_HOME(FAnimQueueElement, AAnimPawn)
BEGIN_SCRIPT_STRUCT(FIdleQueueAnim, "IdleQueueAnim")
  SCRIPT_PROPERTY(AnimName, 0)
END_SCRIPT_STRUCT(FIdleQueueAnim)
SCRIPT_STRUCT_HOME(FIdleQueueAnim, AAnimPawn)

BEGIN_SCRIPT_LAYOUT(AAnimPawn)
  SCRIPT_BOOL(AnimPawnFlags, bReleaseOnPhysicsChange, ThisClass::bReleaseOnPhysicsChange, 0)
  SCRIPT_BOOL(AnimPawnFlags, bMovementAnimSuppressed, ThisClass::bMovementAnimSuppressed, 0)
  SCRIPT_BOOL(AnimPawnFlags, bSuppressedAnimEnded, ThisClass::bSuppressedAnimEnded, 0)
  SCRIPT_BOOL(AnimPawnFlags, bHeadFollowsAim, ThisClass::bHeadFollowsAim, 0)
  SCRIPT_BOOL(AnimPawnFlags, bHeadFollowsLook, ThisClass::bHeadFollowsLook, 0)
  SCRIPT_BOOL(AnimPawnFlags, bTurnInPlace, ThisClass::bTurnInPlace, 0)
  SCRIPT_BOOL(AnimPawnFlags, bTwistCatchingUp, ThisClass::bTwistCatchingUp, 0)
  SCRIPT_BOOL(AnimPawnFlags, bStandingTwist, ThisClass::bStandingTwist, 0)
  SCRIPT_BOOL(AnimPawnFlags, bEyesLookAt, ThisClass::bEyesLookAt, 0)
  SCRIPT_BOOL(AnimPawnFlags, bHeadLookAt, ThisClass::bHeadLookAt, 0)
  SCRIPT_BOOL(AnimPawnFlags, bAimAt, ThisClass::bAimAt, 0)
  SCRIPT_BOOL(AnimPawnFlags, bAimTargetSet, ThisClass::bAimTargetSet, 0)
  SCRIPT_BOOL(AnimPawnFlags, bLookTargetSet, ThisClass::bLookTargetSet, 0)
  SCRIPT_BOOL(AnimPawnFlags, bHeadOnTarget, ThisClass::bHeadOnTarget, 0)
  SCRIPT_BOOL(AnimPawnFlags, bVisemesActive, ThisClass::bVisemesActive, 0)
  SCRIPT_PROPERTY(LastVelocity, 0)
  SCRIPT_BOOL(AnimPawnFlags2, bTorsoOnTarget, ThisClass::bTorsoOnTarget, 0)
  SCRIPT_PROPERTY(TwistBaseYaw, 0)
  SCRIPT_PROPERTY(OldTwistBaseYaw, 0)
  SCRIPT_PROPERTY(TwistDirection, 0)
  SCRIPT_PROPERTY(EyeLookAlpha, 0)
  SCRIPT_PROPERTY(HeadLookAlpha, 0)
  SCRIPT_PROPERTY(AimAlpha, 0)
  SCRIPT_PROPERTY(EyeLookLocation, 0)
  SCRIPT_PROPERTY(HeadLookLocation, 0)
  SCRIPT_PROPERTY(AimLocation, 0)
  SCRIPT_PROPERTY(EyePosition, 0)
  SCRIPT_PROPERTY(LeftEyeRotation, 0)
  SCRIPT_PROPERTY(RightEyeRotation, 0)
  SCRIPT_PROPERTY(HeadRotation, 0)
  SCRIPT_PROPERTY(TorsoRotation, 0)
  SCRIPT_PROPERTY(RootTurnRotation, 0)
  SCRIPT_PROPERTY(EyeSmoothing, 0)
  SCRIPT_PROPERTY(HeadSmoothing, 0)
  SCRIPT_PROPERTY(TorsoSmoothing, 0)
  SCRIPT_PROPERTY(LookBlendRate, 0)
  SCRIPT_PROPERTY(LookAtTarget, 0)
  SCRIPT_PROPERTY(AimAtTarget, 0)
  SCRIPT_PROPERTY(TorsoTwist, 0)
  SCRIPT_BOOL(AnimPawnFlags3, bHeadPitchAsRoll, ThisClass::bHeadPitchAsRoll, 0)
  SCRIPT_BOOL(AnimPawnFlags3, bLookBonesSet, ThisClass::bLookBonesSet, 0)
  SCRIPT_PROPERTY(HeadPitchMin, 0)
  SCRIPT_PROPERTY(HeadPitchMax, 0)
  SCRIPT_PROPERTY(HeadYawMin, 0)
  SCRIPT_PROPERTY(HeadYawMax, 0)
  SCRIPT_PROPERTY(EyeYawLimitOut, 0)
  SCRIPT_PROPERTY(EyeYawLimitIn, 0)
  SCRIPT_PROPERTY(EyePitchLimitUp, 0)
  SCRIPT_PROPERTY(EyePitchLimitDown, 0)
  SCRIPT_PROPERTY(LeftEyeYawOffset, 0)
  SCRIPT_PROPERTY(LeftEyePitchOffset, 0)
  SCRIPT_PROPERTY(RightEyeYawOffset, 0)
  SCRIPT_PROPERTY(RightEyePitchOffset, 0)
  SCRIPT_PROPERTY(TopLipMaxWeight, 0)
  SCRIPT_PROPERTY(JawMaxWeight, 0)
  SCRIPT_PROPERTY(RootBone, 0)
  SCRIPT_PROPERTY(HeadBone, 0)
  SCRIPT_PROPERTY(SpineBone1, 0)
  SCRIPT_PROPERTY(SpineBone2, 0)
  SCRIPT_PROPERTY(LeftEyeBone, 0)
  SCRIPT_PROPERTY(RightEyeBone, 0)
  SCRIPT_NATIVE(LipSyncPauseTime)
  SCRIPT_PROPERTY(PhonemeIndex, CPF_Transient)
  SCRIPT_PROPERTY(CurrentViseme, CPF_Transient)
  SCRIPT_PROPERTY(PhonemeCount, CPF_Transient)
  SCRIPT_PROPERTY(VisemeAnims, 0)
  SCRIPT_PROPERTY(AnimQueue, 0)
  SCRIPT_PROPERTY(ExtendedAttachmentInfos, 0)
  SCRIPT_PROPERTY(AnimPawnMaterials, 0)
  SCRIPT_PROPERTY(ScriptedAttachmentInfos, 0)
  SCRIPT_PROPERTY(AnimPawnString1, 0)
  SCRIPT_PROPERTY(AnimPawnString2, 0)
  SCRIPT_PROPERTY(IdleQueue, 0)
  SCRIPT_PROPERTY(LookAtBone, 0)
  SCRIPT_PROPERTY(HudNameTime, 0)
  SCRIPT_PROPERTY(HudIconTime, 0)
  SCRIPT_PROPERTY(HudNameBone, 0)
  SCRIPT_PROPERTY(HudNameOffset, 0)
  SCRIPT_PROPERTY(HudIconBone, 0)
  SCRIPT_BOOL(AnimPawnFlags4, bHudNameNoCentre, ThisClass::bHudNameNoCentre, 0)
  SCRIPT_PROPERTY(CharacterRank, 0)
END_SCRIPT_LAYOUT(AAnimPawn)

BEGIN_SCRIPT_EVENT(AAnimPawn, UpdateTorsoRotation, 0)
  SCRIPT_PARM(DeltaTime, 0)
  SCRIPT_PARM(DesiredAim, 0)
END_SCRIPT_EVENT(AAnimPawn, UpdateTorsoRotation)
BEGIN_SCRIPT_EVENT(AAnimPawn, GetCharacterRankName, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_EVENT(AAnimPawn, GetCharacterRankName)
BEGIN_SCRIPT_EVENT(AAnimPawn, TargetFriendly, 0)
  SCRIPT_PARM(HitLocation, 0)
  SCRIPT_PARM(Shooter, 0)
  SCRIPT_BOOL_PARM(bForce, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_EVENT(AAnimPawn, TargetFriendly)

void AAnimPawn::eventUpdateTorsoRotation(FLOAT DeltaTime, FRotator DesiredAim) {
  // The braces fill the parameter block by position, so the values must stay in the order in which
  // the event's parameters are registered above.
  AAnimPawn_eventUpdateTorsoRotation_Parms Parms{DeltaTime, DesiredAim};
  RaiseScriptEvent(this, ENGINE_UpdateTorsoRotation, &Parms);
}

FString AAnimPawn::eventGetCharacterRankName() {
  AAnimPawn_eventGetCharacterRankName_Parms Parms;
  RaiseScriptEvent(this, ENGINE_GetCharacterRankName, &Parms);
  return Parms.ReturnValue;
}

UBOOL AAnimPawn::eventTargetFriendly(FVector HitLocation, APawn* Shooter, UBOOL bForce) {
  // A script bool travels as a DWORD whose flag is the top bit, hence 0x80000000 for true. The
  // last field is the return value, started at false.
  AAnimPawn_eventTargetFriendly_Parms Parms{HitLocation, Shooter, bForce ? 0x80000000u : 0u, 0u};
  RaiseScriptEvent(this, ENGINE_TargetFriendly, &Parms);
  // Tests the whole word instead of comparing with 1, because a true script bool is not stored as
  // 1.
  return Parms.ReturnValue != 0;
}

namespace {

// True when at least one bit of Mask is set, not only when all are. StopLookAt relies on this to
// ask whether eyes or head still look.
UBOOL Has(DWORD Word, DWORD Mask) { return (Word & Mask) != 0; }
void SetFlag(DWORD& Word, DWORD Mask, UBOOL bOn) { Word = bOn ? (Word | Mask) : (Word & ~Mask); }

// An angle's low 16 bits as -32767..32768.
INT Wrap16(INT Angle) {
  // The cast to DWORD makes masking well defined for negative angles. Examples: 40000 gives
  // -25536, -1 gives -1, and exactly half a turn, 32768, stays positive.
  const INT Low = (INT)((DWORD)Angle & 0xFFFF);
  return Low > 32768 ? Low - 65536 : Low;
}

// The smoothing step of one update: after one second only the fraction
// Base of a difference remains, whatever the frame rate.
FLOAT SmoothAlpha(FLOAT Base, FLOAT DeltaTime) { return 1.f - std::pow(Base, DeltaTime); }

// A target that was destroyed (or never set) ends its look or aim.
UBOOL IsGone(AActor* Target) {
  return !Target || Has(Target->GetFlags(), RF_DebugDestroy) || Has(Target->ActorFlags, AActor::bDestroyed);
}

constexpr FRotator ZeroRotator(0, 0, 0);
const FVector ZeroVector(0.f, 0.f, 0.f);

}  // namespace

// ---- Rotator operations ----

INT AAnimPawn::GetRotDiff(INT A, INT B) { return Wrap16((INT)((DWORD)A - (DWORD)B)); }

// Moves each axis the short way round by the fraction Alpha of the remaining difference. From
// 65000 to 500 with Alpha 0.5, the difference is -1036, so the result is 65518 and does not swing
// back through 32768. The result is not wrapped, so callers that need a normal range must wrap it
// themselves.
FRotator AAnimPawn::LerpRot(const FRotator& From, const FRotator& To, FLOAT Alpha) {
  auto Step = [Alpha](INT F, INT T) { return (INT)((FLOAT)F - Alpha * (FLOAT)GetRotDiff(F, T)); };
  return FRotator(Step(From.Pitch, To.Pitch), Step(From.Yaw, To.Yaw), Step(From.Roll, To.Roll));
}

// Keeps an eye direction within its yaw and pitch range around Ref, the way the face points.
// Differences go through GetRotDiff, so the limits also hold where the yaw wraps.
FRotator AAnimPawn::LimitEyeDir(FRotator Dir, const FRotator& Ref, UBOOL bLeftEye) const {
  // The eyes mirror each other: turning to positive yaw is outward for the left eye and inward for
  // the right, so the two limits change places.
  const INT Out = bLeftEye ? EyeYawLimitOut : EyeYawLimitIn;  // limit on the positive side
  const INT In = bLeftEye ? EyeYawLimitIn : EyeYawLimitOut;   // limit on the negative side
  const INT D = GetRotDiff(Dir.Yaw, Ref.Yaw);
  if (D > Out)
    Dir.Yaw = Ref.Yaw + Out;
  else if (D < -In)
    Dir.Yaw = Ref.Yaw - In;
  const INT P = GetRotDiff(Dir.Pitch, Ref.Pitch);
  if (P > EyePitchLimitUp)
    Dir.Pitch = Ref.Pitch + EyePitchLimitUp;
  else if (P < -EyePitchLimitDown)
    Dir.Pitch = Ref.Pitch - EyePitchLimitDown;
  return Dir;
}

// ---- Shader colours ----

void AAnimPawn::SetCharacterRank(FLOAT Rank) { g_CharacterRankColor = FPlane(Rank, Rank, Rank, Rank); }

// Reduces each colour channel to on or off, so any nonzero value counts as 1. Blue goes into the
// plane's first component and red into its third.
void AAnimPawn::SetCharacterHeadHands(const FColor& Colour) {
  g_CharacterHeadHands = FPlane(Colour.B ? 1.f : 0.f, Colour.G ? 1.f : 0.f, Colour.R ? 1.f : 0.f, 1.f);
}

// The rank colour is a global shared by all pawns, so it is written for every pawn drawn. Without
// the zero in the else branch, an unranked pawn would take the colour of a ranked one drawn before
// it.
void AAnimPawn::PreRenderActor() {
  if (CharacterRank > 0.f)
    SetCharacterRank(CharacterRank);
  else
    g_CharacterRankColor = FPlane(0.f, 0.f, 0.f, 0.f);
}

// ---- Engine overrides ----

USkeletalMeshInstance* AAnimPawn::GetSkeletalInstance() {
  // Both the mesh and its instance are checked by class before the cast. Callers get null for a
  // missing or non-skeletal mesh and have to test for it.
  if (!Mesh || !Mesh->IsA(USkeletalMesh::StaticClass()))
    return nullptr;
  UMeshInstance* Instance = Mesh->MeshGetInstance(this);
  return Instance && Instance->IsA(USkeletalMeshInstance::StaticClass()) ? static_cast<USkeletalMeshInstance*>(Instance)
                                                                          : nullptr;
}

// A bone that is not found gives the zero vector, which a caller cannot tell from a bone at the
// world origin.
FVector AAnimPawn::BoneOrigin(USkeletalMeshInstance* Instance, FName Bone) {
  const INT Index = Instance->MatchRefBone(Bone);
  return Index >= 0 ? Instance->GetBoneCoords((DWORD)Index).Origin : FVector(0.f, 0.f, 0.f);
}

// Sweeps the pawn's collision box 512 units straight down and takes the colour of what it meets as
// the lighting colour. If nothing is hit, or the hit does not carry result bit 1, LightingColor
// keeps its value.
void AAnimPawn::TakeFloorColor() {
  if (!XLevel)
    return;
  // Time starts at 1, the end of the trace, so a value below 1 afterwards means something was hit.
  FCheckResult Hit(1.f);
  const DWORD Flags = TB_Pawns | TB_Movers | TB_WorldBsp | TB_Volumes | TB_OtherActors | TB_WorldActors |
                      TB_NearestOnly | TB_HitColor;
  XLevel->SingleLineCheck(Hit, this, Location - FVector(0.f, 0.f, 512.f), Location, Flags,
                          FVector(CollisionRadius, CollisionRadius, CollisionHeight));
  if (Hit.Time < 1.f && (Hit.ResultFlags & 1))
    LightingColor = Hit.HitColor;
}

void AAnimPawn::Spawned() {
  APawn::Spawned();
  TakeFloorColor();
}

// Samples the floor again after the base class has run, replacing the colour taken in Spawned when
// this trace finds one.
void AAnimPawn::PostBeginPlay() {
  APawn::PostBeginPlay();
  TakeFloorColor();
}

void AAnimPawn::NotifyAnimEnd(INT Channel) {
  // Only the end of the base channel lifts the suppression and clears the override animation;
  // blended channels may end without giving movement animation back.
  if (Mesh && Channel == 0) {
    AnimPawnFlags &= ~bMovementAnimSuppressed;
    OverrideAnimName = NAME_None;
  }
  // Unlike the block above, this is recorded for whichever channel ended, as long as the release
  // is tied to a physics change.
  if (Has(AnimPawnFlags, bReleaseOnPhysicsChange))
    AnimPawnFlags |= bSuppressedAnimEnded;
  APawn::NotifyAnimEnd(Channel);
  // Ends a wait only if it was for this very channel, and only after the base class has handled
  // the notification.
  if (AnimWaitCount > 0 && AnimWaitChannel == Channel)
    AnimWaitCount = 0;
}

// Does nothing without a skeletal instance, as does AnimBlendToAlpha below, so both can be called
// on a pawn that has no mesh.
void AAnimPawn::AnimBlendParams(INT Stage, FLOAT Alpha, FLOAT InTime, FLOAT OutTime, FName Bone, INT GlobalPose) {
  if (USkeletalMeshInstance* Instance = GetSkeletalInstance())
    Instance->SetBlendParams(Stage, Alpha, InTime, OutTime, Bone, GlobalPose);
}

void AAnimPawn::AnimBlendToAlpha(INT Stage, FLOAT Alpha, FLOAT Time) {
  if (USkeletalMeshInstance* Instance = GetSkeletalInstance())
    Instance->BlendToAlpha(Stage, Alpha, Time);
}

// ---- Movement ----

INT AAnimPawn::Get4WayDirectionVel(FVector V) {
  // Height is dropped first, so a pawn moving only up or down counts as not moving and yields 0,
  // the same answer as forward.
  V.Z = 0.f;
  if (V.IsNearlyZero())
    return 0;
  const FCoords Axes = GMath.UnitCoords / Rotation;
  V = V.SafeNormal();
  const FLOAT Forward = V | Axes.XAxis;
  // 0.82 is the cosine of about 35 degrees, so forward and backward each cover a cone of 35
  // degrees to either side and the rest is sideways. A velocity at 45 degrees towards the positive
  // Y axis has a forward part of about 0.71, fails both tests and gives 3.
  if (Forward > 0.82f)
    return 0;
  if (Forward < -0.82f)
    return 1;
  return (V | Axes.YAxis) > 0.f ? 3 : 2;
}

// Clears the wanted yaw together with the smoothed turn; if DesiredRootYaw stayed, the next
// UpdateMovementDir would start turning the root again.
void AAnimPawn::ResetRootRotation() {
  DesiredRootYaw = 0;
  RootTurnRotation = ZeroRotator;
  if (USkeletalMeshInstance* Instance = GetSkeletalInstance())
    Instance->SetBoneDirection(RootBone, ZeroRotator, ZeroVector, 1.f, 0);
}

// Runs one animation update. The root turn comes first because the torso aim, reached through
// UpdateTwistLook, subtracts RootTurnRotation. The values remembered for the next update are
// stored near the end, after everything that compares against them.
void AAnimPawn::UpdateMovementAnimation(FLOAT DeltaTime) {
  if ((LevelInfo && LevelInfo->NetworkMode == NM_DedicatedServer) || Has(PawnAnimFlags, bAnimUpdateDisabled) ||
      !Mesh)
    return;
  USkeletalMeshInstance* Instance = GetSkeletalInstance();
  if (!Instance)
    return;
  UpdateMovementDir(DeltaTime);
  UpdateTwistLook(DeltaTime);
  // A change of physics mode ends the suppression early if the pawn asked for that. OldPhysics
  // still holds the mode of the previous update here, so it must not be refreshed before this
  // test.
  if (Has(AnimPawnFlags, bReleaseOnPhysicsChange) && PhysicsMode != OldPhysics)
    AnimPawnFlags &= ~bMovementAnimSuppressed;
  const UBOOL bWalkingOrRoot = PhysicsMode == PHYS_Walking || PhysicsMode == PHYS_RootMotion;
  // The root and look work above has already run, so suppression stops only the base class's
  // movement animation. Physics modes not listed here skip that part as well.
  if (!Has(AnimPawnFlags, bMovementAnimSuppressed) &&
      (bWalkingOrRoot || PhysicsMode == PHYS_Falling || PhysicsMode == PHYS_Flying))
    APawn::UpdateMovementAnimation(DeltaTime);
  // The request to release on a physics change lasts only while the pawn walks or uses root
  // motion. It is dropped after the test above has had its chance to act on it.
  if (!bWalkingOrRoot)
    AnimPawnFlags &= ~bReleaseOnPhysicsChange;
  OldPhysics = PhysicsMode;
  LastVelocity = Velocity;
  OldRotYaw = (FLOAT)Rotation.Yaw;
  OldTwistBaseYaw = TwistBaseYaw;
  // A pawn at rest (exactly) lets its root turn go.
  if (Velocity.X == 0.f && Velocity.Y == 0.f && Velocity.Z == 0.f && (!RootTurnRotation.IsZero() || DesiredRootYaw != 0))
    ResetRootRotation();
}

void AAnimPawn::UpdateMovementDir(FLOAT DeltaTime) {
  const FRotator Target(0, DesiredRootYaw, 0);
  // The step depends on elapsed time, not on the number of frames. With TorsoSmoothing 0.25 and
  // DeltaTime 0.5 the fraction is 1 - 0.5 = 0.5, so a turn from 0 towards 8000 reaches 4000.
  const FRotator New = LerpRot(RootTurnRotation, Target, SmoothAlpha(TorsoSmoothing, DeltaTime));
  if (New != RootTurnRotation)
    if (USkeletalMeshInstance* Instance = GetSkeletalInstance())
      Instance->SetBoneDirection(RootBone, New, ZeroVector, 1.f, 0);
  // LerpRot does not wrap its result, so the stored turn is normalized here; the torso limits in
  // UpdateLookDir use this yaw directly.
  RootTurnRotation = New.Normalize();
}

// Keeps TwistBaseYaw, the yaw the twist is measured from. While the pawn moves, the base follows
// its rotation. When it stands, the base stays put until a turn in place is due. Changing from
// standing to moving goes through a catch-up phase, so the base does not jump.
void AAnimPawn::UpdateTwistLook(FLOAT DeltaTime) {
  // A player's view is the controller's yaw, which can differ from the pawn's own rotation; other
  // pawns use their rotation.
  const INT ViewYaw = IsPlayer() ? Controller->Rotation.Yaw : Rotation.Yaw;
  INT Twist = GetRotDiff(ViewYaw, TwistBaseYaw);
  // The limit is on squared horizontal speed, so standing means slower than about 31.6 units per
  // second while walking or in root motion.
  const UBOOL bStanding = Velocity.X * Velocity.X + Velocity.Y * Velocity.Y < 1000.f &&
                          (PhysicsMode == PHYS_Walking || PhysicsMode == PHYS_RootMotion);
  // On coming to a stop the twist restarts from the present rotation. Setting Twist to 0 also
  // makes a catch-up still in progress end in the block below.
  if (bStanding && !Has(AnimPawnFlags, bStandingTwist)) {
    AnimPawnFlags |= bStandingTwist;
    Twist = 0;
    TwistBaseYaw = Rotation.Yaw;
  } else if (!bStanding && Has(AnimPawnFlags, bStandingTwist)) {
    AnimPawnFlags &= ~bStandingTwist;
    AnimPawnFlags |= bTwistCatchingUp;
  }
  if (Has(AnimPawnFlags, bTwistCatchingUp)) {
    // The step is the most the base may turn in this update. With DeltaTime 0.02 it is 860 units
    // standing and 1240 moving, so a standing twist of 3000 closes in four updates: 860, 860, 860
    // and 420.
    const INT Step = (INT)((bStanding ? 43000.f : 62000.f) * DeltaTime);
    // Beyond 5000 units, about 27 degrees, the base is placed 5000 behind the rotation at once.
    // Within that range it steps towards the view, and Min keeps it from overshooting.
    if (Twist > 5000)
      TwistBaseYaw = Rotation.Yaw - 5000;  // the base is dragged along with the view
    else if (Twist > 0)
      TwistBaseYaw += Min(Step, Twist);
    else if (Twist < -5000)
      TwistBaseYaw = Rotation.Yaw + 5000;
    else if (Twist < 0)
      TwistBaseYaw -= Min(Step, -Twist);
    // Twist was measured before this update's step, so the phase ends one update after the base
    // has reached the view.
    if (Twist == 0)
      AnimPawnFlags &= ~bTwistCatchingUp;
    // Keeps the base in 0..65535, since repeated steps would otherwise let it grow without bound.
    TwistBaseYaw &= 0xFFFF;
  } else if (!Has(AnimPawnFlags, bStandingTwist)) {
    TwistBaseYaw = Rotation.Yaw;  // the body follows the view directly while moving
  } else if (Has(AnimPawnFlags, bTurnInPlace)) {
    // A standing pawn may twist up to 5000 units either way before its base follows. Past that,
    // TwistDirection records the side and the catch-up starts with the next update.
    if (Twist > 5000) {
      TwistDirection = 1;
      AnimPawnFlags |= bTwistCatchingUp;
    } else if (Twist < -5000) {
      TwistDirection = -1;
      AnimPawnFlags |= bTwistCatchingUp;
    }
  }
  // Targets are checked just before UpdateLookDir reads them, so a destroyed actor is not
  // followed. Clearing bAimAt as well lets the aim weight fade out instead of holding the last
  // point.
  if (Has(AnimPawnFlags, bAimTargetSet) && IsGone(AimAtTarget)) {
    AimAtTarget = nullptr;
    AnimPawnFlags &= ~(bAimTargetSet | bAimAt);
  }
  // The check depends on bLookTargetSet because a look at a fixed point has a null target by
  // design and must not be cancelled here.
  if (Has(AnimPawnFlags, bLookTargetSet) && IsGone(LookAtTarget)) {
    LookAtTarget = nullptr;
    AnimPawnFlags &= ~(bLookTargetSet | bEyesLookAt | bHeadLookAt);
  }
  UpdateLookDir(DeltaTime);
}

// ---- Look and aim ----

void AAnimPawn::ReleaseEyes(USkeletalMeshInstance* Instance, INT Space) {
  // The stored rotations are cleared even without an instance, so that later smoothing starts from
  // zero.
  LeftEyeRotation = RightEyeRotation = ZeroRotator;
  if (Instance) {
    Instance->SetBoneDirection(LeftEyeBone, ZeroRotator, ZeroVector, 1.f, Space);
    Instance->SetBoneDirection(RightEyeBone, ZeroRotator, ZeroVector, 1.f, Space);
  }
}

// Turns the look and aim state into bone rotations for one update. The steps build on each other:
// target points, blend weights, eyes, head, then torso. Eyes and head run only in standalone play
// and without an enemy, while the torso part runs in either case. Eye rotations are world
// directions, passed with 1 as the last argument; head and spine rotations are relative turns,
// passed with 0.
void AAnimPawn::UpdateLookDir(FLOAT DeltaTime) {
  USkeletalMeshInstance* Instance = GetSkeletalInstance();
  if (!Instance)
    return;
  UBOOL bActive = !LevelInfo || LevelInfo->NetworkMode == NM_Standalone;
  // While the controller fights an enemy, eyes and head are released once
  // and stay frozen.
  if (bActive && Controller && Controller->Enemy) {
    bActive = 0;
    // The flag records that look has touched the bones, so the release is written once per fight
    // and not on every update.
    if (Has(AnimPawnFlags3, bLookBonesSet)) {
      AnimPawnFlags3 &= ~bLookBonesSet;
      ReleaseEyes(Instance, 1);
      HeadRotation = ZeroRotator;
      Instance->SetBoneDirection(HeadBone, ZeroRotator, ZeroVector, 1.f, 0);
    }
  }
  if (bActive) {
    // The points are refreshed on each update, so the look follows a moving target. Without a
    // target, the points given to SetLookAtPoint remain in use.
    if (Has(AnimPawnFlags, bLookTargetSet) && LookAtTarget) {
      AActor* Target = LookAtTarget;
      UBOOL bBonePoint = 0;
      FVector BonePoint(0.f, 0.f, 0.f);
      if (Target->IsA(AAnimPawn::StaticClass()) && static_cast<AAnimPawn*>(Target)->LookAtBone != NAME_None &&
          Target->Mesh) {
        UMeshInstance* TargetInstance = Target->Mesh->MeshGetInstance(Target);
        if (TargetInstance && TargetInstance->IsA(USkeletalMeshInstance::StaticClass())) {
          USkeletalMeshInstance* Skel = static_cast<USkeletalMeshInstance*>(TargetInstance);
          const INT Bone = Skel->MatchRefBone(LookAtBone);
          if (Bone >= 0) {
            bBonePoint = 1;
            BonePoint = Skel->GetBoneCoords((DWORD)Bone).Origin;
          }
        }
      }
      // A target that is not a pawn is looked at by its location. For a pawn the bone found above
      // is used, or else its location raised to eye height.
      FVector Point = Target->Location;
      if (APawn* TargetPawn = Target->GetAPawn()) {
        if (bBonePoint)
          Point = BonePoint;
        else
          Point.Z += TargetPawn->LiveEyeHeight;
      }
      if (Has(AnimPawnFlags, bEyesLookAt))
        EyeLookLocation = Point;
      if (Has(AnimPawnFlags, bHeadLookAt))
        HeadLookLocation = Point;
    }
    if (Has(AnimPawnFlags, bAimTargetSet) && AimAtTarget && Has(AnimPawnFlags, bAimAt)) {
      AimLocation = AimAtTarget->Location;
      if (APawn* TargetPawn = AimAtTarget->GetAPawn())
        AimLocation.Z += TargetPawn->LiveEyeHeight;
    }
    AnimPawnFlags3 |= bLookBonesSet;
    // Eyes switch fully on or off at once, while head and aim fade through FadeAlpha below.
    EyeLookAlpha = Has(AnimPawnFlags, bEyesLookAt) ? 1.f : 0.f;
    if (EyeLookAlpha == 0.f) {
      Instance->SetBoneDirection(LeftEyeBone, ZeroRotator, ZeroVector, 0.f, 0);
      Instance->SetBoneDirection(RightEyeBone, ZeroRotator, ZeroVector, 0.f, 0);
    }
    // LookBlendRate is the weight gained or lost per second. At rate 2 and DeltaTime 0.1 the
    // weight changes by 0.2 an update, a full blend in half a second; the clamp removes any
    // overshoot.
    const FLOAT Fade = LookBlendRate * DeltaTime;
    auto FadeAlpha = [Fade](FLOAT& Alpha, UBOOL bOn) {
      if (bOn) {
        if (Alpha < 1.f)
          Alpha += Fade;
      } else if (Alpha > 0.f) {
        Alpha -= Fade;
      }
      Alpha = Clamp(Alpha, 0.f, 1.f);
    };
    FadeAlpha(HeadLookAlpha, Has(AnimPawnFlags, bHeadLookAt));
    FadeAlpha(AimAlpha, Has(AnimPawnFlags, bAimAt));

    // Eyes.
    const FVector EyeMid = (BoneOrigin(Instance, LeftEyeBone) + BoneOrigin(Instance, RightEyeBone)) * 0.5f;
    if (EyeLookAlpha > 0.f) {
      const FRotator Desired = Has(AnimPawnFlags, bEyesLookAt) ? (EyeLookLocation - EyeMid).Rotation() : Rotation;
      const INT HeadIndex = Instance->MatchRefBone(HeadBone);
      // Without a head bone the unit axes stand in, so the eye limits are then taken around a
      // fixed world direction.
      const FCoords Head = HeadIndex >= 0 ? Instance->GetBoneCoords((DWORD)HeadIndex) : GMath.UnitCoords;
      const FRotator Ref = (-Head.YAxis).Rotation();  // the face direction
      const FLOAT Alpha = SmoothAlpha(EyeSmoothing, DeltaTime);
      // Smoothing comes before limiting, so the eye stays in range even when the head has turned
      // since the last update. The offsets are added last and are not themselves limited.
      FRotator L = LimitEyeDir(LerpRot(LeftEyeRotation, Desired, Alpha), Ref, 1);
      L.Yaw += LeftEyeYawOffset;
      L.Pitch += LeftEyePitchOffset;
      Instance->SetBoneDirection(LeftEyeBone, L, ZeroVector, EyeLookAlpha, 1);
      LeftEyeRotation = L;
      FRotator R = LimitEyeDir(LerpRot(RightEyeRotation, Desired, Alpha), Ref, 0);
      R.Yaw += RightEyeYawOffset;
      R.Pitch += RightEyePitchOffset;
      Instance->SetBoneDirection(RightEyeBone, R, ZeroVector, EyeLookAlpha, 1);
      RightEyeRotation = R;
    }
    // Uses the pawn's own X and Y with the height of the eye bones, so sideways sway of the head
    // does not disturb the head and torso directions. It is set even when the eyes are not
    // looking, because both parts below read it.
    EyePosition = FVector(Location.X, Location.Y, EyeMid.Z);

    // Head.
    if (HeadLookAlpha > 0.f) {
      // Aim takes precedence over look. With neither active, the head heads back to the pawn's
      // rotation while its weight fades out.
      FRotator Desired = Rotation;
      if (Has(AnimPawnFlags, bAimAt) && Has(AnimPawnFlags, bHeadFollowsAim))
        Desired = (AimLocation - EyePosition).Rotation();
      else if (Has(AnimPawnFlags, bHeadLookAt) && Has(AnimPawnFlags, bHeadFollowsLook))
        Desired = (HeadLookLocation - EyePosition).Rotation();
      FRotator H(0, 0, 0);
      // This is current minus wanted, so a target at greater yaw gives a negative turn. With the
      // body at 0, no twist and a target at 6000, the yaw is -6000, within the limits, and becomes
      // -4000 if the eyes also look.
      H.Yaw = GetRotDiff((Rotation.Yaw + TorsoTwist.Yaw) & 0xFFFF, Desired.Yaw);
      H.Pitch = -Wrap16(Desired.Pitch);
      // Clamping happens before pitch is moved to roll below, so HeadPitchMin and HeadPitchMax
      // bound the roll form too.
      H.Pitch = Clamp(H.Pitch, HeadPitchMin, HeadPitchMax);
      H.Yaw = Clamp(H.Yaw, HeadYawMin, HeadYawMax);
      const UBOOL bPitchAsRoll = Has(AnimPawnFlags3, bHeadPitchAsRoll);
      if (Has(AnimPawnFlags, bEyesLookAt) || AimAlpha > 0.f) {
        // The eyes or the torso take the rest of the turn.
        H.Yaw = (INT)((FLOAT)H.Yaw / 1.5f);
        if (bPitchAsRoll)
          H.Roll = (INT)((FLOAT)-H.Pitch / 1.5f);
        else
          H.Pitch = (INT)((FLOAT)H.Pitch / 1.5f);
      } else if (bPitchAsRoll) {
        H.Roll = -H.Pitch;
      }
      // Only one of the two axes carries the nod. Pitch may be cleared only here, after the roll
      // has been taken from it.
      if (bPitchAsRoll)
        H.Pitch = 0;
      else
        H.Roll = 0;
      const FRotator New = LerpRot(HeadRotation, H, SmoothAlpha(HeadSmoothing, DeltaTime));
      Instance->SetBoneDirection(HeadBone, New, ZeroVector, HeadLookAlpha, 0);
      HeadRotation = New;
      // On target means within 200 units, about one degree, of the limited turn H. A head resting
      // at its limit therefore counts as on target even if the target lies further round.
      SetFlag(AnimPawnFlags, bHeadOnTarget,
              Abs(FRotator::NormalizeAxis(H.Yaw - New.Yaw)) < 200 && Abs(FRotator::NormalizeAxis(H.Roll - New.Roll)) < 200);
    } else {
      // Reached with bHeadLookAt set only if the fade has not raised the weight, for instance with
      // a LookBlendRate of 0. The head is then reported as on target, since it will not turn.
      if (Has(AnimPawnFlags, bHeadLookAt))
        AnimPawnFlags |= bHeadOnTarget;
      HeadRotation = ZeroRotator;
    }
  } else {
    // With look inactive the eye bones are not consulted; the torso aim below still needs an eye
    // point, so it comes from the eye height.
    EyePosition = Location + FVector(0.f, 0.f, LiveEyeHeight);
  }

  // Torso: the two spine bones share the aim, also while look is frozen.
  if (AimAlpha > 0.f) {
    // When aiming stops, the wanted direction becomes the pawn's rotation, so the torso
    // straightens while AimAlpha runs down.
    const FRotator Desired = Has(AnimPawnFlags, bAimAt) && Has(AnimPawnFlags, bHeadFollowsAim)
                                 ? (AimLocation - EyePosition).Rotation()
                                 : Rotation;
    INT Yaw = GetRotDiff(Rotation.Yaw - RootTurnRotation.Yaw, Desired.Yaw);
    INT Pitch = -Wrap16(Desired.Pitch);
    // Pitch is negated, so the limits read as 45 degrees up (-8192) and 78.75 degrees down
    // (14336).
    Pitch = Clamp(Pitch, -8192, 14336);
    // The range is shifted by the root turn, so the limit applies to the aim against the pawn's
    // rotation. With rotation 0, root turn 2000 and aim at 12000, the yaw is -14000 and is cut to
    // -12000, which is 10000 away from the rotation once the root turn is added back.
    Yaw = Clamp(Yaw, -10000 - RootTurnRotation.Yaw, 10000 - RootTurnRotation.Yaw);
    // Each spine bone gets half because both receive the same rotation. A yaw of -12000 gives
    // -6000 a bone.
    const FRotator Target(0, Yaw / 2, -Pitch / 2);  // the pitch is applied as roll
    const FRotator New = LerpRot(TorsoRotation, Target, SmoothAlpha(TorsoSmoothing, DeltaTime));
    Instance->SetBoneDirection(SpineBone1, New, ZeroVector, AimAlpha, 0);
    Instance->SetBoneDirection(SpineBone2, New, ZeroVector, AimAlpha, 0);
    TorsoRotation = New;
    UBOOL bOnTarget = Abs(FRotator::NormalizeAxis(Target.Yaw - New.Yaw)) < 200 &&
                      Abs(FRotator::NormalizeAxis(Target.Roll - New.Roll)) < 200;
    // Being close to the limited turn is not enough: the true aim must also lie within 10000 units
    // of the pawn's yaw, so a torso stopped at its yaw limit is not reported as on target.
    if (bOnTarget)
      bOnTarget = Abs(FRotator::NormalizeAxis(Desired.Yaw - Rotation.Yaw)) < 10000;
    SetFlag(AnimPawnFlags2, bTorsoOnTarget, bOnTarget);
    // Script receives the wanted direction before limits and smoothing, on each update in which
    // the aim has weight.
    eventUpdateTorsoRotation(DeltaTime, Desired);
  } else {
    // Clears the smoothed turn so that the next aim starts from a straight torso.
    TorsoRotation = ZeroRotator;
    AnimPawnFlags2 |= bTorsoOnTarget;
  }
}

// Only switches parts on: a zero Eyes or Head leaves that part as it was. The target is dropped
// because UpdateLookDir would otherwise overwrite the new point with the target's position.
void AAnimPawn::SetLookAtPoint(FVector Point, INT Eyes, INT Head) {
  if (Eyes) {
    AnimPawnFlags |= bEyesLookAt;
    AnimPawnFlags &= ~bHeadOnTarget;
    EyeLookLocation = Point;
  }
  if (Head) {
    AnimPawnFlags |= bHeadLookAt;
    AnimPawnFlags &= ~bHeadOnTarget;
    HeadLookLocation = Point;
  }
  LookAtTarget = nullptr;
  AnimPawnFlags &= ~bLookTargetSet;
}

// Sets both parts exactly as asked, so a zero switches that part off, unlike SetLookAtPoint. A
// null target that gets past the early return is treated as gone at the next UpdateTwistLook,
// which ends the look.
void AAnimPawn::SetLookAtTarget(AActor* Target, INT Eyes, INT Head) {
  // Repeating the same request changes nothing, so calling this on every tick does not keep
  // clearing bHeadOnTarget.
  if (Target == LookAtTarget && Has(AnimPawnFlags, bEyesLookAt) == (Eyes != 0) &&
      Has(AnimPawnFlags, bHeadLookAt) == (Head != 0))
    return;
  LookAtTarget = Target;
  SetFlag(AnimPawnFlags, bEyesLookAt, Eyes != 0);
  SetFlag(AnimPawnFlags, bHeadLookAt, Head != 0);
  if (Eyes || Head)
    AnimPawnFlags &= ~bHeadOnTarget;
  AnimPawnFlags |= bLookTargetSet;
}

// Switches off the chosen parts and leaves the bones to the next updates, where head and torso
// fade out.
void AAnimPawn::StopLookAt(INT Eyes, INT Head, INT Aim) {
  if (Eyes)
    AnimPawnFlags &= ~bEyesLookAt;
  if (Head)
    AnimPawnFlags &= ~bHeadLookAt;
  // Eyes and head share one target, so it is let go only when neither uses it any more.
  if (!Has(AnimPawnFlags, bEyesLookAt | bHeadLookAt)) {
    AnimPawnFlags &= ~bLookTargetSet;
    LookAtTarget = nullptr;
  }
  if (Aim)
    AnimPawnFlags &= ~bAimAt;
  if (!Has(AnimPawnFlags, bAimAt)) {
    AnimPawnFlags &= ~bAimTargetSet;
    AimAtTarget = nullptr;
  }
}

void AAnimPawn::SetAimAtPoint(FVector Point, INT Aim) {
  if (Aim) {
    AnimPawnFlags |= bAimAt;
    AimLocation = Point;
    AnimPawnFlags2 &= ~bTorsoOnTarget;
    return;
  }
  // Switching aim off here straightens both spine bones at once, in contrast to StopLookAt, which
  // lets the weight fade.
  TorsoRotation = ZeroRotator;
  if (USkeletalMeshInstance* Instance = GetSkeletalInstance()) {
    Instance->SetBoneDirection(SpineBone1, ZeroRotator, ZeroVector, 1.f, 0);
    Instance->SetBoneDirection(SpineBone2, ZeroRotator, ZeroVector, 1.f, 0);
  }
  AnimPawnFlags &= ~bAimAt;
}

// As with a look target, a null or destroyed actor ends the aim at the next UpdateTwistLook.
void AAnimPawn::SetAimAtTarget(AActor* Target, INT Aim) {
  AimAtTarget = Target;
  AnimPawnFlags |= bAimTargetSet;
  SetFlag(AnimPawnFlags, bAimAt, Aim != 0);
  if (Aim)
    AnimPawnFlags2 &= ~bTorsoOnTarget;
}

// Switches off the chosen parts and moves their stored points to 100 units ahead at eye height, so
// no old point is left behind. The bones are not written here; UpdateLookDir eases them back.
void AAnimPawn::ResetLookAt(INT Eyes, INT Head, INT Aim) {
  if (Eyes)
    AnimPawnFlags &= ~bEyesLookAt;
  if (Head)
    AnimPawnFlags &= ~bHeadLookAt;
  if (Aim)
    AnimPawnFlags &= ~bAimAt;
  if (Eyes || Head) {
    LookAtTarget = nullptr;
    AnimPawnFlags &= ~bLookTargetSet;
  }
  const FVector Ahead = Location + Rotation.Vector() * 100.f + FVector(0.f, 0.f, LiveEyeHeight);
  if (Eyes) {
    EyeLookLocation = Ahead;
    AnimPawnFlags &= ~bHeadOnTarget;
  }
  if (Head) {
    HeadLookLocation = Ahead;
    AnimPawnFlags &= ~bHeadOnTarget;
  }
  if (Aim) {
    AimLocation = Ahead;
    AnimPawnFlags2 &= ~bTorsoOnTarget;
  }
}

// Writes the bones back to rest at once instead of leaving it to later updates. The look target is
// dropped whichever parts are chosen, even when only Aim is set.
void AAnimPawn::ResetLookAtImmediate(INT Eyes, INT Head, INT Aim) {
  USkeletalMeshInstance* Instance = GetSkeletalInstance();
  LookAtTarget = nullptr;
  AnimPawnFlags &= ~bLookTargetSet;
  if (Eyes) {
    ReleaseEyes(Instance, 1);
    AnimPawnFlags &= ~bEyesLookAt;
  }
  if (Head) {
    HeadRotation = ZeroRotator;
    if (Instance)
      Instance->SetBoneDirection(HeadBone, ZeroRotator, ZeroVector, 1.f, 0);
    AnimPawnFlags &= ~bHeadLookAt;
  }
  if (Aim) {
    TorsoRotation = ZeroRotator;
    if (Instance) {
      Instance->SetBoneDirection(SpineBone1, ZeroRotator, ZeroVector, 1.f, 0);
      Instance->SetBoneDirection(SpineBone2, ZeroRotator, ZeroVector, 1.f, 0);
    }
    AnimPawnFlags &= ~bAimAt;
  }
}

// ---- Natives ----

struct AAnimPawn_execGet4WayDirection_Parms {
  INT ReturnValue;
};
// The -1 means the native has no fixed number and is bound by name. Registration describes the
// parameter block above, so fields, registered parameters and the P_GET reads must agree in order
// and type.
BEGIN_SCRIPT_NATIVE_FUNCTION(AAnimPawn, Get4WayDirection, -1, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AAnimPawn, Get4WayDirection, -1)
void AAnimPawn::execGet4WayDirection(FFrame& Stack, RESULT_DECL) {
  // P_FINISH consumes the end of the argument list, so it must follow the last P_GET and come
  // before the call.
  P_FINISH;
  *(INT*)Result = Get4WayDirection();
}
IMPLEMENT_FUNCTION(AAnimPawn, -1, execGet4WayDirection)

struct AAnimPawn_execGet4WayDirectionVel_Parms {
  FVector Vel;
  INT ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AAnimPawn, Get4WayDirectionVel, -1, 0)
  SCRIPT_PARM(Vel, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AAnimPawn, Get4WayDirectionVel, -1)
void AAnimPawn::execGet4WayDirectionVel(FFrame& Stack, RESULT_DECL) {
  P_GET_STRUCT(FVector, Vel);
  P_FINISH;
  *(INT*)Result = Get4WayDirectionVel(Vel);
}
IMPLEMENT_FUNCTION(AAnimPawn, -1, execGet4WayDirectionVel)

SCRIPT_NATIVE_FUNCTION_NO_PARMS(AAnimPawn, ResetRootRotation, -1, 0)
void AAnimPawn::execResetRootRotation(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  ResetRootRotation();
}
IMPLEMENT_FUNCTION(AAnimPawn, -1, execResetRootRotation)

struct AAnimPawn_execSetCharacterRank_Parms {
  FLOAT Rank;
};
// Rank is optional, and a script that leaves it out sets the global colour to 0.
BEGIN_SCRIPT_NATIVE_FUNCTION(AAnimPawn, SetCharacterRank, -1, 0)
  SCRIPT_PARM(Rank, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AAnimPawn, SetCharacterRank, -1)
void AAnimPawn::execSetCharacterRank(FFrame& Stack, RESULT_DECL) {
  P_GET_FLOAT_OPTX(Rank, 0.f);
  P_FINISH;
  SetCharacterRank(Rank);
}
IMPLEMENT_FUNCTION(AAnimPawn, -1, execSetCharacterRank)

// The three look natives that take which of eyes, head and aim.
struct AAnimPawn_execResetLookAt_Parms {
  DWORD bEyes;
  DWORD bHead;
  DWORD bAim;
};
// The three natives share one parameter layout. The aliases are needed because the macro refers to
// each block by the function's own name.
typedef AAnimPawn_execResetLookAt_Parms AAnimPawn_execResetLookAtImmediate_Parms;
typedef AAnimPawn_execResetLookAt_Parms AAnimPawn_execStopLookAt_Parms;
// Generates registration, argument reading and binding for one native. An omitted argument counts
// as 1, so a script call without arguments affects eyes, head and aim together.
#define LOOK_PARTS_NATIVE(FunctionName, Call)                        \
  BEGIN_SCRIPT_NATIVE_FUNCTION(AAnimPawn, FunctionName, -1, 0)        \
    SCRIPT_BOOL_PARM(bEyes, CPF_OptionalParm)                         \
    SCRIPT_BOOL_PARM(bHead, CPF_OptionalParm)                         \
    SCRIPT_BOOL_PARM(bAim, CPF_OptionalParm)                          \
  END_SCRIPT_NATIVE_FUNCTION(AAnimPawn, FunctionName, -1)             \
  void AAnimPawn::exec##FunctionName(FFrame& Stack, RESULT_DECL) {   \
    P_GET_UBOOL_OPTX(bEyes, 1);                                       \
    P_GET_UBOOL_OPTX(bHead, 1);                                       \
    P_GET_UBOOL_OPTX(bAim, 1);                                        \
    P_FINISH;                                                         \
    Call(bEyes != 0, bHead != 0, bAim != 0);                          \
  }                                                                   \
  IMPLEMENT_FUNCTION(AAnimPawn, -1, exec##FunctionName)
LOOK_PARTS_NATIVE(ResetLookAt, ResetLookAt)
LOOK_PARTS_NATIVE(ResetLookAtImmediate, ResetLookAtImmediate)
LOOK_PARTS_NATIVE(StopLookAt, StopLookAt)
#undef LOOK_PARTS_NATIVE

struct AAnimPawn_execSetLookAtTarget_Parms {
  AActor* Target;
  DWORD bEyes;
  DWORD bHead;
};
// Target may be omitted and then is null, while both parts default to on.
BEGIN_SCRIPT_NATIVE_FUNCTION(AAnimPawn, SetLookAtTarget, -1, 0)
  SCRIPT_PARM(Target, CPF_OptionalParm)
  SCRIPT_BOOL_PARM(bEyes, CPF_OptionalParm)
  SCRIPT_BOOL_PARM(bHead, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AAnimPawn, SetLookAtTarget, -1)
void AAnimPawn::execSetLookAtTarget(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT_OPTX(AActor, Target, nullptr);
  P_GET_UBOOL_OPTX(bEyes, 1);
  P_GET_UBOOL_OPTX(bHead, 1);
  P_FINISH;
  SetLookAtTarget(Target, bEyes != 0, bHead != 0);
}
IMPLEMENT_FUNCTION(AAnimPawn, -1, execSetLookAtTarget)

struct AAnimPawn_execSetAimAtTarget_Parms {
  AActor* Target;
  DWORD bAim;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AAnimPawn, SetAimAtTarget, -1, 0)
  SCRIPT_PARM(Target, CPF_OptionalParm)
  SCRIPT_BOOL_PARM(bAim, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AAnimPawn, SetAimAtTarget, -1)
void AAnimPawn::execSetAimAtTarget(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT_OPTX(AActor, Target, nullptr);
  P_GET_UBOOL_OPTX(bAim, 1);
  P_FINISH;
  SetAimAtTarget(Target, bAim != 0);
}
IMPLEMENT_FUNCTION(AAnimPawn, -1, execSetAimAtTarget)

struct AAnimPawn_execSetLookAtPoint_Parms {
  FVector Point;
  DWORD bEyes;
  DWORD bHead;
};
// Point is required here, in contrast to the target natives, since there is no neutral position to
// fall back on.
BEGIN_SCRIPT_NATIVE_FUNCTION(AAnimPawn, SetLookAtPoint, -1, 0)
  SCRIPT_PARM(Point, 0)
  SCRIPT_BOOL_PARM(bEyes, CPF_OptionalParm)
  SCRIPT_BOOL_PARM(bHead, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AAnimPawn, SetLookAtPoint, -1)
void AAnimPawn::execSetLookAtPoint(FFrame& Stack, RESULT_DECL) {
  P_GET_STRUCT(FVector, Point);
  P_GET_UBOOL_OPTX(bEyes, 1);
  P_GET_UBOOL_OPTX(bHead, 1);
  P_FINISH;
  SetLookAtPoint(Point, bEyes != 0, bHead != 0);
}
IMPLEMENT_FUNCTION(AAnimPawn, -1, execSetLookAtPoint)

struct AAnimPawn_execSetAimAtPoint_Parms {
  FVector Point;
  DWORD bAim;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AAnimPawn, SetAimAtPoint, -1, 0)
  SCRIPT_PARM(Point, 0)
  SCRIPT_BOOL_PARM(bAim, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AAnimPawn, SetAimAtPoint, -1)
void AAnimPawn::execSetAimAtPoint(FFrame& Stack, RESULT_DECL) {
  P_GET_STRUCT(FVector, Point);
  P_GET_UBOOL_OPTX(bAim, 1);
  P_FINISH;
  SetAimAtPoint(Point, bAim != 0);
}
IMPLEMENT_FUNCTION(AAnimPawn, -1, execSetAimAtPoint)

struct AAnimPawn_execDrawSelfForZULHudC_Parms {
  UCanvas* Canvas;
  AHUD* HUD;
  UFontInfo* Font;
  INT Mode;
};
// Only Mode is optional, defaulting to 0; the drawing itself is left to DrawSelfForZULHud.
BEGIN_SCRIPT_NATIVE_FUNCTION(AAnimPawn, DrawSelfForZULHudC, -1, 0)
  SCRIPT_PARM(Canvas, 0)
  SCRIPT_PARM(HUD, 0)
  SCRIPT_PARM(Font, 0)
  SCRIPT_PARM(Mode, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AAnimPawn, DrawSelfForZULHudC, -1)
void AAnimPawn::execDrawSelfForZULHudC(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(UCanvas, Canvas);
  P_GET_OBJECT(AHUD, HUD);
  P_GET_OBJECT(UFontInfo, Font);
  P_GET_INT_OPTX(Mode, 0);
  P_FINISH;
  DrawSelfForZULHud(Canvas, HUD, Font, Mode);
}
IMPLEMENT_FUNCTION(AAnimPawn, -1, execDrawSelfForZULHudC)

FNativeEntry GEngineAAnimPawnNatives[] = {
    MAP_NATIVE(AAnimPawn, execGet4WayDirection)
    MAP_NATIVE(AAnimPawn, execGet4WayDirectionVel)
    MAP_NATIVE(AAnimPawn, execResetRootRotation)
    MAP_NATIVE(AAnimPawn, execSetCharacterRank)
    MAP_NATIVE(AAnimPawn, execResetLookAt)
    MAP_NATIVE(AAnimPawn, execResetLookAtImmediate)
    MAP_NATIVE(AAnimPawn, execStopLookAt)
    MAP_NATIVE(AAnimPawn, execSetLookAtTarget)
    MAP_NATIVE(AAnimPawn, execSetAimAtTarget)
    MAP_NATIVE(AAnimPawn, execSetLookAtPoint)
    MAP_NATIVE(AAnimPawn, execSetAimAtPoint)
    MAP_NATIVE(AAnimPawn, execDrawSelfForZULHudC)
    {nullptr, nullptr},
};
// Publishes the table above for lookup by name. A new native needs its own MAP_NATIVE line there,
// ahead of the null entry that ends the table.
IMPLEMENT_NATIVE_LOOKUP(Engine, AAnimPawn)
