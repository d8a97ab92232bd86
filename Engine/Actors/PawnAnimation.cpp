// The pawn's movement animation: directional locomotion blended on channels
// 4 to 7 (8 to 11 hold what they played while it fades), turning in place on
// channels 2 and 3, and the script notices of posture, physics and pace
// changes.
#include "Core/Foundation/MathUtils.h"
#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Animation/SkeletalMesh.h"

// Turns the pawn's velocity, facing and state flags into blend weights and play rates on its
// skeletal mesh, and raises script events when those inputs change. UpdateMovementAnimation drives
// it: the notices come first, then the channels fade out, animate a turn on the spot, or blend a
// movement direction. What it remembers between calls is the Last fields, the state bits in
// AnimState and the alphas held by the mesh instance. Events run script that may replace the mesh,
// so an instance pointer must be fetched again after an event before it is used.
SCRIPT_EVENT_NO_PARMS(APawn, ChangeAnimation, 0)
SCRIPT_EVENT_NO_PARMS(APawn, PlayJump, 0)
SCRIPT_EVENT_NO_PARMS(APawn, PlayFalling, 0)
BEGIN_SCRIPT_EVENT(APawn, VelocitySetToWalking, 0)
  SCRIPT_PARM(Speed, 0)
END_SCRIPT_EVENT(APawn, VelocitySetToWalking)
BEGIN_SCRIPT_EVENT(APawn, VelocitySetToRunning, 0)
  SCRIPT_PARM(Speed, 0)
END_SCRIPT_EVENT(APawn, VelocitySetToRunning)
BEGIN_SCRIPT_EVENT(APawn, PlayLandingAnimation, 0)
  SCRIPT_PARM(ImpactVel, 0)
END_SCRIPT_EVENT(APawn, PlayLandingAnimation)

void APawn::eventChangeAnimation() { RaiseScriptEvent(this, ENGINE_ChangeAnimation, nullptr); }
void APawn::eventPlayJump() { RaiseScriptEvent(this, ENGINE_PlayJump, nullptr); }
void APawn::eventPlayFalling() { RaiseScriptEvent(this, ENGINE_PlayFalling, nullptr); }

void APawn::eventVelocitySetToWalking(FLOAT Speed) {
  APawn_eventVelocitySetToWalking_Parms Parms{Speed};
  RaiseScriptEvent(this, ENGINE_VelocitySetToWalking, &Parms);
}

void APawn::eventVelocitySetToRunning(FLOAT Speed) {
  APawn_eventVelocitySetToRunning_Parms Parms{Speed};
  RaiseScriptEvent(this, ENGINE_VelocitySetToRunning, &Parms);
}

// UpdateMovementAnimation passes Velocity.Z with its sign, so a downward speed arrives as a
// negative number.
void APawn::eventPlayLandingAnimation(FLOAT ImpactVel) {
  APawn_eventPlayLandingAnimation_Parms Parms{ImpactVel};
  RaiseScriptEvent(this, ENGINE_PlayLandingAnimation, &Parms);
}

namespace {

// Channels of the movement animation.
enum {
  CHANNEL_TurnPositive = 2,
  CHANNEL_TurnNegative = 3,
  // The order of these four matters: loops add 0 to 3 to CHANNEL_Forward and use the same index
  // into MoveAnims, Targets and ChannelTargets.
  CHANNEL_Forward = 4,
  CHANNEL_Backward = 5,
  CHANNEL_SidePositive = 6,
  CHANNEL_SideNegative = 7,
  CHANNEL_HeldOffset = 4,  // channels 8 to 11 hold 4 to 7 while they fade
  CHANNEL_End = 12,
};

// Turning in place is animated above this many rotation units per second.
constexpr FLOAT TurnRateThreshold = 2000.f;

USkeletalMeshInstance* SkeletalInstance(APawn* Pawn) {
  if (!Pawn->Mesh)
    return nullptr;
  UMeshInstance* Instance = Pawn->Mesh->MeshGetInstance(Pawn);
  // The class is checked before the cast because a mesh may hand back another kind of instance;
  // callers take null as nothing to animate.
  return Instance && Instance->IsA(USkeletalMeshInstance::StaticClass()) ? static_cast<USkeletalMeshInstance*>(Instance)
                                                                          : nullptr;
}

// Reduces a masked bit to 0 or 1, so that flags stored at different bit positions in two words can
// be compared directly.
UBOOL Flag(DWORD Word, DWORD Mask) { return (Word & Mask) != 0; }

// Moves Value toward 0 by Amount when its magnitude exceeds Amount.
FLOAT Decay(FLOAT Value, FLOAT Amount) {
  if (Abs(Value) > Amount)
    return Value > 0.f ? Value - Amount : Value + Amount;
  return Value;
}

}  // namespace

// Works on channels First up to but not including Last, so a single channel is passed as (Channel,
// Channel + 1).
void APawn::ZeroMovementAlpha(INT First, INT Last, FLOAT BlendStep) {
  USkeletalMeshInstance* Instance = SkeletalInstance(this);
  if (!Instance)
    return;
  UBOOL bAllZero = 1;
  for (INT Channel = First; Channel < Last; Channel++) {
    if (Instance->GetBlendAlpha(Channel) > 0.f) {
      bAllZero = 0;
      Instance->UpdateBlendAlpha(Channel, 0.f, BlendStep);
    }
  }
  // Rates and frames are reset only by a call that finds the whole range already at alpha 0. Until
  // then the fading channels keep playing instead of freezing or jumping to their first frame
  // while still visible.
  if (!bAllZero)
    return;
  for (INT Channel = First; Channel < Last; Channel++) {
    Instance->SetAnimRate(Channel, 0.f);
    Instance->SetAnimFrame(Channel, 0.f, 0);
  }
}

void APawn::UpdateMovementAnimation(FLOAT DeltaTime) {
  if (LevelInfo && LevelInfo->NetworkMode == NM_DedicatedServer)
    return;
  USkeletalMeshInstance* Instance = SkeletalInstance(this);
  if (!Instance)
    return;
  // Runs while bAnimSetUp is clear. The sequences are started first and then hidden at alpha 0, so
  // the later code only has to move alphas and rates.
  if (!(AnimState & bAnimSetUp)) {
    AnimState |= bAnimSetUp;
    PlayAnim(CHANNEL_TurnPositive, TurnAnimPositive, 1.f, 0.1f, 1, 0, 0);
    PlayAnim(CHANNEL_TurnNegative, TurnAnimNegative, 1.f, 0.1f, 1, 0, 0);
    for (INT i = 0; i < 4; i++)
      PlayAnim(CHANNEL_Forward + i, MoveAnims[i], 1.f, 0.1f, 1, 0, 0);
    for (INT Channel = CHANNEL_TurnPositive; Channel < CHANNEL_End; Channel++)
      Instance->SetBlendAlpha(Channel, 0.f);
  }
  // The part of a full blend that this tick covers: 0.05 s with a blend time of 0.2 s gives 0.25.
  // Both times must be above 0.
  FLOAT Step = DeltaTime / MoveAnimBlendTime;
  const FLOAT Speed = Velocity.Size();
  const FLOAT WalkThreshold = GroundSpeed * WalkThresholdScale;

  // Walk and run notices.
  if (!(PawnFlags & bCrouched)) {
    // The flags are not changed here, so a notice repeats on each tick until they agree with the
    // speed.
    if (Speed < WalkThreshold && !(PawnFlags & bCarefulWalk))
      eventVelocitySetToWalking(Speed);
    else if (Speed >= WalkThreshold && (PawnFlags & (bCarefulWalk | bAltWalk)))
      eventVelocitySetToRunning(Speed);
  }

  // Posture changes.
  if (Flag(AnimState, bAnimCrouched) != Flag(PawnFlags, bCrouched) ||
      Flag(AnimState, bAnimProne) != Flag(PawnFlags, bProne) ||
      Flag(AnimState, bAnimCarefulWalk) != Flag(PawnFlags, bCarefulWalk) ||
      Flag(AnimState, bAnimWalkSpeed) != Flag(PawnFlags, bWalkSpeed) || LastAnimPosture != AnimPosture ||
      Flag(AnimState, bAnimVariantSeen) != Flag(PawnFlags2, bAnimVariant) || (PawnFlags2 & bForceAnimChange)) {
    // The old state is overwritten only after the event, so its handler can still compare old with
    // new. Flags the handler itself changes are then copied below and do not cause a second notice
    // for those bits, and a forced change it requests is cleared.
    eventChangeAnimation();
    PawnFlags2 &= ~bForceAnimChange;
    LastAnimPosture = AnimPosture;
    const DWORD Copied = bAnimCrouched | bAnimProne | bAnimCarefulWalk | bAnimWalkSpeed;
    AnimState = (AnimState & ~Copied) | (Flag(PawnFlags, bCrouched) ? bAnimCrouched : 0u) |
                (Flag(PawnFlags, bProne) ? bAnimProne : 0u) | (Flag(PawnFlags, bCarefulWalk) ? bAnimCarefulWalk : 0u) |
                (Flag(PawnFlags, bWalkSpeed) ? bAnimWalkSpeed : 0u);
  }

  // Returns before LastAnimPhysics is updated, so a fall that began under this flag is noticed
  // when the flag is cleared, if the pawn is still falling.
  if (PawnFlags2 & bNoMovementAnim) {
    ZeroMovementAlpha(CHANNEL_TurnPositive, CHANNEL_End, Step);
    MoveYawOffset = 0;
    return;
  }

  // Physics changes.
  const UBOOL bFalling = PhysicsMode == PHYS_Falling;
  // True on entering or leaving a fall. Walking now therefore means a landing, while
  // bAnimWasWalking still describes the previous pass, since it is updated further down, and tells
  // a jump from a drop.
  if (bFalling != (LastAnimPhysics == PHYS_Falling)) {
    if (PhysicsMode == PHYS_Walking)
      eventPlayLandingAnimation(Velocity.Z);
    else if ((AnimState & bAnimWasWalking) && Velocity.Z > 0.f)
      eventPlayJump();
    else
      eventPlayFalling();
  }
  // A landing raises this as well as the landing event. bFalling was taken before the events, so
  // script that changes PhysicsMode in them does not alter it.
  if (PhysicsMode != LastAnimPhysics && !bFalling)
    eventChangeAnimation();
  LastAnimPhysics = PhysicsMode;
  AnimState = PhysicsMode == PHYS_Walking ? (AnimState | bAnimWasWalking) : (AnimState & ~bAnimWasWalking);
  // The events above run script that may give the pawn another mesh, whose
  // first use deletes the instance fetched at the start: fetch it again.
  Instance = SkeletalInstance(this);
  if (!Instance)
    return;

  if (bFalling || (LevelInfo && LevelInfo->ElapsedTime < MoveAnimHoldUntil)) {
    ZeroMovementAlpha(CHANNEL_TurnPositive, CHANNEL_End, Step);
    MoveYawOffset = 0;
    return;
  }

  const UBOOL bStill = Velocity.IsZero() && Acceleration.IsZero();
  const UBOOL bCoasting = (PawnFlags2 & bCoastWhenStopped) && bStill;
  // A coasting pawn has no velocity but still takes the moving path while either remembered dot is
  // above 0.
  if (bStill && (!(PawnFlags2 & bCoastWhenStopped) || (LastForwardDot <= 0.f && LastSideDot <= 0.f))) {
    // Standing: turning in place.
    if (!AnimChangeVector.IsZero()) {
      eventChangeAnimation();
      Instance = SkeletalInstance(this);
      if (!Instance)
        return;
    }
    ZeroMovementAlpha(CHANNEL_Forward, CHANNEL_End, Step);
    Rotation.Yaw &= 0xFFFF;
    const FLOAT Yaw = (FLOAT)Rotation.Yaw;
    // Shifts the old yaw by a full turn so the difference takes the short way round. From 65000 to
    // 500 the old yaw becomes -536 and the turn is 1036 units, not -64500.
    if (LastAnimYaw - Yaw > 32768.f)
      LastAnimYaw -= 65536.f;
    else if (Yaw - LastAnimYaw > 32768.f)
      LastAnimYaw += 65536.f;
    if ((PhysicsMode == PHYS_Walking || PhysicsMode == 12) && LocalNetRole > ROLE_SimulatedProxy) {
      // Units per second: 1036 units in 0.1 s give 10360, which is above the threshold. The play
      // rate is then 10360 / 16384, about 0.63, so rate 1 matches a quarter turn per second.
      const FLOAT TurnRate = (Yaw - LastAnimYaw) / DeltaTime;
      if (TurnRate > TurnRateThreshold) {
        Instance->SetAnimSequence(CHANNEL_TurnPositive, TurnAnimPositive, 1);
        Instance->UpdateBlendAlpha(CHANNEL_TurnPositive, 1.f, Step);
        Instance->SetAnimRate(CHANNEL_TurnPositive, Abs(TurnRate) / 16384.f);
      } else {
        ZeroMovementAlpha(CHANNEL_TurnPositive, CHANNEL_TurnPositive + 1, Step);
      }
      if (TurnRate < -TurnRateThreshold) {
        Instance->SetAnimSequence(CHANNEL_TurnNegative, TurnAnimNegative, 1);
        Instance->UpdateBlendAlpha(CHANNEL_TurnNegative, 1.f, Step);
        Instance->SetAnimRate(CHANNEL_TurnNegative, Abs(TurnRate) / 16384.f);
      } else {
        ZeroMovementAlpha(CHANNEL_TurnNegative, CHANNEL_TurnNegative + 1, Step);
      }
    }
    if (LastAnimYaw != Yaw)
      LastAnimYaw = Yaw;
    MoveYawOffset = 0;
    return;
  }

  // Moving.
  ZeroMovementAlpha(CHANNEL_TurnPositive, CHANNEL_Forward, Step);
  FVector Facing = Rotation.Vector();
  // Walking drops the pitch before normalizing, so looking up or down does not weaken the forward
  // share of level movement.
  if (PhysicsMode == PHYS_Walking)
    Facing.Z = 0.f;
  Facing = Facing.SafeNormal();
  const FVector MoveDir = Velocity.SafeNormal();
  // The cross product with up is level: facing +X gives a Side of -Y, so Sd is positive for
  // movement towards -Y.
  const FVector Side = (Facing ^ FVector(0.f, 0.f, 1.f)).SafeNormal();
  FLOAT Fwd = Facing | MoveDir;
  FLOAT Sd = Side | MoveDir;
  FLOAT Fwd2 = Fwd * Fwd;
  FLOAT Sd2 = Sd * Sd;
  // Facing yaw minus movement yaw, brought into -32767 to 32767. Facing 0 and moving at 16384
  // gives 49152 after the mask and -16383 after the subtraction.
  MoveYawOffset = (Rotation.Yaw - MoveDir.Rotation().Yaw) & 0xFFFF;
  if (MoveYawOffset > 32767)
    MoveYawOffset -= 65535;

  FLOAT RateForward = 1.f, RateBack = 1.f, RateSide = 1.f;
  // With zero velocity there is no direction or speed to measure, so the dots and rates remembered
  // from the last moving tick are used, the dots shrinking with time.
  if (bCoasting) {
    Fwd = Decay(LastForwardDot, ForwardDotDecay * DeltaTime);
    Sd = Decay(LastSideDot, SideDotDecay * DeltaTime);
    Fwd2 = Fwd * Fwd;
    Sd2 = Sd * Sd;
    RateForward = LastForwardRateScale;
    RateBack = LastBackRateScale;
    RateSide = LastSideRateScale;
    Step = 1.f;
  } else {
    const FLOAT Along = (Velocity * Facing).Size();
    const FLOAT Across = (Velocity * Side).Size();
    // Each rate is 1 when the speed equals that pace's share of GroundSpeed: with GroundSpeed 400,
    // a scale of 0.5 and a speed of 100 it is 0.5. Crouching is tested before speed. At or above
    // the walk threshold with bWalkSpeed set, the rates stay 1.
    if (PawnFlags & bCrouched) {
      RateForward = Along / (GroundSpeed * CrouchForwardRateScale);
      RateSide = Across / (GroundSpeed * CrouchSideRateScale);
      RateBack = Along / (GroundSpeed * CrouchBackRateScale);
    } else if (Speed < WalkThreshold) {
      RateForward = Along / (GroundSpeed * WalkForwardRateScale);
      RateSide = Across / (GroundSpeed * WalkSideRateScale);
      RateBack = Along / (GroundSpeed * WalkBackRateScale);
    } else if (!(PawnFlags & bWalkSpeed)) {
      RateForward = Along / GroundSpeed;
      RateSide = Across / (GroundSpeed * RunSideRateScale);
      RateBack = Along / (GroundSpeed * RunBackRateScale);
    }
    LastForwardRateScale = RateForward;
    LastBackRateScale = RateBack;
    LastSideRateScale = RateSide;
  }
  // Any forward or backward part counts in full. A side part above 0.1 is moved towards 1 by the
  // boost: 0.5 with a boost of 0.4 becomes 0.7.
  if (Fwd2 > 0.f) {
    Fwd2 = 1.f;
    if (Sd2 > 0.1f)
      Sd2 += (1.f - Sd2) * (Fwd > 0.f ? SideBlendBoostForward : SideBlendBoostBackward);
  }
  LastForwardDot = Fwd;
  LastSideDot = Sd;

  const FLOAT SpeedScale = GetMaxSpeed() / MoveAnimRefSpeed;
  FLOAT TargetForward = RateForward * SpeedScale;
  FLOAT TargetBack = RateBack * SpeedScale;
  FLOAT TargetSide = RateSide * SpeedScale;
  FLOAT OwnRate = 0.f;
  INT Added = 0;
  if (Fwd != 0.f) {
    OwnRate += Instance->GetAnimRateOnChannel(Fwd > 0.f ? CHANNEL_Forward : CHANNEL_SidePositive);
    Added++;
  }
  if (Sd != 0.f) {
    OwnRate += Instance->GetAnimRateOnChannel(Sd > 0.f ? CHANNEL_Backward : CHANNEL_SideNegative);
    Added++;
  }
  // With both axes in play OwnRate is the mean of the two, so 30 and 20 give 25.
  if (Added == 2)
    OwnRate *= 0.5f;
  TargetForward *= OwnRate;
  TargetBack *= OwnRate;
  TargetSide *= OwnRate;

  for (INT i = 0; i < 4; i++) {
    const INT Channel = CHANNEL_Forward + i;
    // On a change of sequence the old one moves to its held channel before it is overwritten, so
    // it can fade out there. It is not moved if the held channel is at least as visible, which
    // lets that one finish its own fade.
    if (Instance->GetAnimSequence(Channel) != MoveAnims[i]) {
      if (Instance->GetBlendAlpha(Channel + CHANNEL_HeldOffset) < Instance->GetBlendAlpha(Channel))
        Instance->CopyAnimation(Channel, Channel + CHANNEL_HeldOffset);
      Instance->SetAnimSequence(Channel, MoveAnims[i], 1);
    }
  }

  // One channel gets a target and the other three fade to 0. A Fwd of 0.2 is about 78 degrees off
  // the facing, so side animations cover only a narrow band around straight sideways.
  FLOAT Targets[4] = {0.f, 0.f, 0.f, 0.f};
  if (Fwd >= 0.2f) {
    Targets[0] = Fwd2;
  } else if (Fwd <= -0.2f) {
    // The offset is now measured from the backward direction, so 30000 becomes -2767.
    Targets[1] = Fwd2;
    if (MoveYawOffset > 0)
      MoveYawOffset -= 32767;
    else if (MoveYawOffset < 0)
      MoveYawOffset += 32767;
  } else if (Sd >= 0.f) {
    // Moving straight along Side starts with an offset of 16384, which leaves 1 here; the other
    // side adds the same amount.
    Targets[2] = Sd2;
    MoveYawOffset -= 16383;
  } else {
    Targets[3] = Sd2;
    MoveYawOffset += 16383;
  }
  for (INT i = 0; i < 4; i++)
    Instance->UpdateBlendAlpha(CHANNEL_Forward + i, Targets[i], Step);
  // The quarter-turn shift can leave the range, so it is wrapped again: -36383 becomes 29152.
  if (MoveYawOffset < -32767)
    MoveYawOffset += 65535;
  else if (MoveYawOffset > 32767)
    MoveYawOffset -= 65535;
  for (INT Channel = CHANNEL_Forward + CHANNEL_HeldOffset; Channel < CHANNEL_End; Channel++)
    Instance->UpdateBlendAlpha(Channel, 0.f, Step);

  // Listed in channel order, with both sides sharing one rate. Dividing by each channel's own rate
  // lets sequences of different rates keep the same pace: a target of 30 plays a channel of 60 at
  // 0.5.
  const FLOAT ChannelTargets[4] = {TargetForward, TargetBack, TargetSide, TargetSide};
  for (INT i = 0; i < 4; i++)
    for (INT Channel : {CHANNEL_Forward + i, CHANNEL_Forward + i + CHANNEL_HeldOffset})
      Instance->SetAnimRate(Channel, ChannelTargets[i] / Instance->GetAnimRateOnChannel(Channel));
}
