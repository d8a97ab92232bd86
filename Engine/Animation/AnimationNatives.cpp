// The actor's animation natives: playing, stopping and querying sequences on
// its mesh instance, linking animation sets and meshes, reading and driving
// bones, blend channels; the latent waits FinishAnim and FinishInterpolation
// with their polls; and the actor's PlayAnim with its root-offset modes.
// Each native makes sure the mesh has an instance and forwards to it; without
// a mesh (or a skeletal one where bones are concerned) it does nothing and
// answers zero values.
#include "Core/Foundation/CoreGlobals.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Animation/MeshAnimation.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Game/Level.h"

namespace {

// Polls of the latent waits.
constexpr INT NATIVE_PollFinishAnim = 385;
// Both poll numbers have two uses that must agree: the poll is registered under the number with
// IMPLEMENT_FUNCTION, and the same number is stored in LatentAction to start the wait. Writing 0
// to LatentAction ends it.
constexpr INT NATIVE_PollFinishInterpolation = 302;

// Map 35's three animated pawns keep their height when a root-offset mode
// moves them.
constexpr INT FlatRootOffsetMapID = 35;
// Compared with appStricmp, so case does not matter but the whole name must match: "animpawn6"
// qualifies, "AnimPawn60" does not.
const TCHAR* const FlatRootOffsetActors[] = {"AnimPawn6", "AnimPawn10", "AnimPawn23"};

// A null actor or an actor without a mesh yields null, so callers need a single test.
// AController::CheckAnimFinished relies on this when it passes a pawn that may be null.
UMeshInstance* InstanceOf(AActor* Actor) {
  return Actor && Actor->Mesh ? Actor->Mesh->MeshGetInstance(Actor) : nullptr;
}

// The mesh's own type is tested before its instance is asked for. A non-null answer therefore also
// proves that Actor->Mesh is a USkeletalMesh, and the set natives below cast Mesh without a
// further check on the strength of it.
USkeletalMeshInstance* SkeletalInstanceOf(AActor* Actor) {
  return Actor && Cast<USkeletalMesh>(Actor->Mesh) ? Cast<USkeletalMeshInstance>(InstanceOf(Actor)) : nullptr;
}

// The ragdoll code marks the bones it drives; an instance with any holds a
// ragdoll skeleton.
UBOOL HoldsRagdollSkeleton(USkeletalMeshInstance* Instance) { return Instance->PhysicsDrivenBones.Num() > 0; }

// FinishAnim's start on Actor's instance: a loop stops looping, so that the
// wait ends with the current cycle; whether there is anything to wait for.
UBOOL StartsAnimWait(AActor* Actor, INT Channel) {
  UMeshInstance* Instance = InstanceOf(Actor);
  // With no instance nothing can play, so no wait is started and the calling script goes straight
  // on.
  if (!Instance)
    return 0;
  // This has to come before the test below: a looping channel would keep cycling, and the poll,
  // which looks for the last frame being passed, might never see an end.
  if (Instance->IsAnimLooping(Channel))
    Instance->AnimStopLooping(Channel);
  // Nonzero while the channel still has frames to run. A channel that is idle or already past its
  // last frame gives 0, so the latent action is not set at all.
  return Actor->IsAnimating(Channel) && !Instance->IsAnimPastLastFrame(Channel);
}

// The poll's counterpart to StartsAnimWait. A lost actor, mesh or instance and an idle channel all
// count as finished, so a wait already under way ends instead of holding the script forever.
UBOOL AnimFinishedOn(AActor* Actor, INT Channel) {
  UMeshInstance* Instance = InstanceOf(Actor);
  if (!Instance || !Actor->IsAnimating(Channel))
    return 1;
  return Instance->IsAnimPastLastFrame(Channel) != 0;
}

// The root bone's world position and mesh-space rotation after a refresh.
struct FRootPlace {
  FVector Location;
  FRotator Rotation;
};
// Setting a frame or starting a sequence must be followed by a refresh before the root is read,
// otherwise the figures would describe the earlier pose. bFull goes straight to ForceBoneRefresh.
// Bone 0 is the root.
FRootPlace RootAfterRefresh(USkeletalMeshInstance* Instance, bool bFull) {
  Instance->ForceBoneRefresh(bFull);
  return {Instance->GetBoneCoords(0).Origin, Instance->GetBoneRotation(0, 1)};
}

// Turns Actor by Turn through its level, then its pawn's controller by the
// same difference from the pawn's new rotation.
void TurnActorAndController(AActor* Actor, const FRotator& Turn) {
  // The level pointer is used unchecked, so callers must have tested XLevel first, as PlayAnim
  // does in both of its root-offset branches.
  ULevel* Level = Actor->XLevel;
  // A zero displacement makes both moves below pure turns; the change of place is made separately
  // by FarMoveActor in PlayAnim.
  const FVector Zero(0.f, 0.f, 0.f);
  // The hit result is required by MoveActor but not looked at here. The controller's move gets a
  // fresh one, so nothing carries over from the first.
  FCheckResult Hit(1.f);
  Level->MoveActor(Actor, Zero, (Actor->Rotation + Turn).Clamp(), Hit);
  APawn* Pawn = Actor->GetAPawn();
  // Pawn->Rotation is read after the actor's move, and this order counts when the actor is itself
  // the pawn. From yaw 1000 with a Turn of 500, the pawn's move asks for 1500 and the controller's
  // then asks for 2000.
  if (Pawn && Pawn->Controller) {
    FCheckResult ControllerHit(1.f);
    Level->MoveActor(Pawn->Controller, Zero, (Pawn->Rotation + Turn).Clamp(), ControllerHit);
  }
}

}  // namespace

// ---- Script declarations ------------------------------------------------------

#define ANIM_NATIVE_NO_PARMS(Name) SCRIPT_NATIVE_FUNCTION_NO_PARMS(AActor, Name, -1, 0)

// These parameter structs mirror the script signature: members stand in the order in which the
// native reads its arguments, with a return value last. A change to one must be made in the
// struct, in the SCRIPT_PARM list and in the exec function together.
struct AActor_execFinishAnim_Parms {
  INT Channel;
};
// The number appears here, in the END line and in IMPLEMENT_FUNCTION, and the three must match.
// Declarations with -1 have no fixed native number. A parameter marked CPF_OptionalParm is read
// with an OPTX macro, which supplies the default.
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, FinishAnim, 261, 0)
  SCRIPT_PARM(Channel, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AActor, FinishAnim, 261)
SCRIPT_NATIVE_FUNCTION_NO_PARMS(AActor, FinishInterpolation, 301, 0)

struct AActor_execPlayAnim_Parms {
  FName Sequence;
  FLOAT Rate;
  FLOAT TweenTime;
  INT Channel;
  // Script booleans occupy a full DWORD in these structs and go through the SCRIPT_BOOL macros,
  // not through plain SCRIPT_PARM.
  DWORD bRootMotion;
  // 0 plays plainly. 1 and 2 move the actor by the offset the outgoing sequence has built up, 3
  // and 4 by the whole displacement of the incoming one. The odd modes 1 and 3 also turn the actor
  // and its controller; 2 and 4 leave the rotation alone.
  BYTE RootOffsetMode;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, PlayAnim, 259, 0)
  SCRIPT_PARM(Sequence, 0)
  SCRIPT_PARM(Rate, CPF_OptionalParm)
  SCRIPT_PARM(TweenTime, CPF_OptionalParm)
  SCRIPT_PARM(Channel, CPF_OptionalParm)
  SCRIPT_BOOL_PARM(bRootMotion, CPF_OptionalParm)
  SCRIPT_PARM(RootOffsetMode, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AActor, PlayAnim, 259)
typedef AActor_execPlayAnim_Parms AActor_execLoopAnim_Parms;
// LoopAnim shares PlayAnim's struct and is read by the same function, PlayAnimFromScript, so the
// two parameter lists must stay alike in order and in what is optional.
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, LoopAnim, 260, 0)
  SCRIPT_PARM(Sequence, 0)
  SCRIPT_PARM(Rate, CPF_OptionalParm)
  SCRIPT_PARM(TweenTime, CPF_OptionalParm)
  SCRIPT_PARM(Channel, CPF_OptionalParm)
  SCRIPT_BOOL_PARM(bRootMotion, CPF_OptionalParm)
  SCRIPT_PARM(RootOffsetMode, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AActor, LoopAnim, 260)
struct AActor_execTweenAnim_Parms {
  FName Sequence;
  // Handed to PlayAnim as the tween time, together with a play rate of 0.
  FLOAT Time;
  INT Channel;
  DWORD bRootMotion;
  BYTE RootOffsetMode;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, TweenAnim, 294, 0)
  SCRIPT_PARM(Sequence, 0)
  SCRIPT_PARM(Time, CPF_OptionalParm)
  SCRIPT_PARM(Channel, CPF_OptionalParm)
  SCRIPT_BOOL_PARM(bRootMotion, CPF_OptionalParm)
  SCRIPT_PARM(RootOffsetMode, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AActor, TweenAnim, 294)
struct AActor_execIsAnimating_Parms {
  INT Channel;
  DWORD ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, IsAnimating, 282, 0)
  SCRIPT_PARM(Channel, CPF_OptionalParm)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, IsAnimating, 282)
struct AActor_execStopAnimating_Parms {
  // Reaches skeletal instances only; for other mesh instances execStopAnimating calls the version
  // without an argument.
  DWORD bClearAllButBase;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, StopAnimating, -1, 0)
  SCRIPT_BOOL_PARM(bClearAllButBase, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AActor, StopAnimating, -1)
struct AActor_execFreezeAnimAt_Parms {
  FLOAT Time;
  INT Channel;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, FreezeAnimAt, -1, 0)
  SCRIPT_PARM(Time, CPF_OptionalParm)
  SCRIPT_PARM(Channel, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AActor, FreezeAnimAt, -1)
ANIM_NATIVE_NO_PARMS(PauseAnim)
ANIM_NATIVE_NO_PARMS(ResumeAnim)
struct AActor_execSetAnimFrame_Parms {
  FLOAT Time;
  INT Channel;
  // With 0, Time is a fraction of the sequence: PlayAnim passes 0 with frames 0.0 and 1.0 to reach
  // the start and the end. The native reads this parameter as bFrameUnits and forwards it
  // unchanged.
  INT UnitFlag;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, SetAnimFrame, -1, 0)
  SCRIPT_PARM(Time, CPF_OptionalParm)
  SCRIPT_PARM(Channel, CPF_OptionalParm)
  SCRIPT_PARM(UnitFlag, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AActor, SetAnimFrame, -1)
typedef AActor_execIsAnimating_Parms AActor_execIsTweening_Parms;
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, IsTweening, -1, 0)
  SCRIPT_PARM(Channel, CPF_OptionalParm)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, IsTweening, -1)
struct AActor_execGetAnimParams_Parms {
  INT Channel;
  // The three out parameters are reset to None, 0 and 0 before anything is looked up, so a
  // caller's old values do not survive a call that finds no instance.
  FName OutSeqName;
  FLOAT OutAnimFrame;
  FLOAT OutAnimRate;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, GetAnimParams, -1, 0)
  SCRIPT_PARM(Channel, CPF_OptionalParm)
  SCRIPT_OUT_PARM(OutSeqName, 0)
  SCRIPT_OUT_PARM(OutAnimFrame, 0)
  SCRIPT_OUT_PARM(OutAnimRate, 0)
END_SCRIPT_NATIVE_FUNCTION(AActor, GetAnimParams, -1)
struct AActor_execAnimIsInGroup_Parms {
  INT Channel;
  FName GroupName;
  DWORD ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, AnimIsInGroup, -1, 0)
  SCRIPT_PARM(Channel, CPF_OptionalParm)
  SCRIPT_PARM(GroupName, CPF_OptionalParm)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, AnimIsInGroup, -1)
struct AActor_execHasAnim_Parms {
  FName Sequence;
  DWORD ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, HasAnim, 263, 0)
  SCRIPT_PARM(Sequence, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, HasAnim, 263)
struct AActor_execAnimLength_Parms {
  FName Sequence;
  FLOAT ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, AnimLength, -1, 0)
  SCRIPT_PARM(Sequence, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, AnimLength, -1)
struct AActor_execGetNextAnimName_Parms {
  // None asks for the first sequence; another name asks for the one that follows it.
  FName PrevAnimName;
  FName NextAnimName;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, GetNextAnimName, -1, 0)
  SCRIPT_PARM(PrevAnimName, 0)
  SCRIPT_OUT_PARM(NextAnimName, 0)
END_SCRIPT_NATIVE_FUNCTION(AActor, GetNextAnimName, -1)
struct AActor_execGetMeshName_Parms {
  FString ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, GetMeshName, -1, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, GetMeshName, -1)
struct AActor_execLinkSkelAnim_Parms {
  UMeshAnimation* Anim;
  // Optional. The native reads it as AltMesh and passes it to SetSkelAnim beside the animation
  // set; it does not replace the actor's mesh, which is LinkMesh's job.
  USkeletalMesh* NewMesh;
  DWORD ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, LinkSkelAnim, -1, 0)
  SCRIPT_PARM(Anim, 0)
  SCRIPT_PARM(NewMesh, CPF_OptionalParm)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, LinkSkelAnim, -1)
struct AActor_execUnlinkSkelAnim_Parms {
  UMeshAnimation* Anim;
  // When false, a request to unlink the mesh's DefaultAnimation is ignored.
  DWORD bForce;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, UnlinkSkelAnim, -1, 0)
  SCRIPT_PARM(Anim, 0)
  SCRIPT_BOOL_PARM(bForce, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AActor, UnlinkSkelAnim, -1)
struct AActor_execUnlinkSkelAnimByName_Parms {
  FString AnimName;
  DWORD bForce;
  // An INT, not a script boolean, although the native stores just 1 for a removed set and 0 for
  // none. The native writes through an INT pointer, so both sides must keep the type.
  INT ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, UnlinkSkelAnimByName, -1, 0)
  SCRIPT_PARM(AnimName, 0)
  SCRIPT_BOOL_PARM(bForce, CPF_OptionalParm)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, UnlinkSkelAnimByName, -1)
struct AActor_execGetSkelAnimByName_Parms {
  FString AnimName;
  UMeshAnimation* ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, GetSkelAnimByName, -1, 0)
  SCRIPT_PARM(AnimName, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, GetSkelAnimByName, -1)
struct AActor_execDestroySkelAnimByIndex_Parms {
  INT Index;
  // Whatever DestroySkelAnim answers, passed on unchanged; 0 when there is no skeletal instance.
  INT ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, DestroySkelAnimByIndex, -1, 0)
  SCRIPT_PARM(Index, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, DestroySkelAnimByIndex, -1)
struct AActor_execDestroySkelAnimByName_Parms {
  FString AnimName;
  INT ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, DestroySkelAnimByName, -1, 0)
  SCRIPT_PARM(AnimName, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, DestroySkelAnimByName, -1)
ANIM_NATIVE_NO_PARMS(DumpSkelAnim)
struct AActor_execLinkMesh_Parms {
  UMesh* NewMesh;
  DWORD bKeepAnim;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, LinkMesh, -1, 0)
  SCRIPT_PARM(NewMesh, 0)
  SCRIPT_BOOL_PARM(bKeepAnim, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AActor, LinkMesh, -1)
ANIM_NATIVE_NO_PARMS(BoneRefresh)
struct AActor_execBoneTagExists_Parms {
  FName BoneName;
  DWORD ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, BoneTagExists, -1, 0)
  SCRIPT_PARM(BoneName, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, BoneTagExists, -1)
struct AActor_execGetBoneCoords_Parms {
  FName BoneName;
  FCoords ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, GetBoneCoords, -1, 0)
  SCRIPT_PARM(BoneName, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, GetBoneCoords, -1)
struct AActor_execGetTagCoords_Parms {
  FName TagName;
  FCoords ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, GetTagCoords, -1, 0)
  SCRIPT_PARM(TagName, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, GetTagCoords, -1)
struct AActor_execGetBoneRotation_Parms {
  FName BoneName;
  // Forwarded to the instance as it comes. PlayAnim uses the value 1 to read the root's rotation
  // in mesh space.
  INT Space;
  FRotator ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, GetBoneRotation, -1, 0)
  SCRIPT_PARM(BoneName, 0)
  SCRIPT_PARM(Space, CPF_OptionalParm)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, GetBoneRotation, -1)
struct AActor_execGetRootLocation_Parms {
  FVector ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, GetRootLocation, -1, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, GetRootLocation, -1)
typedef AActor_execGetRootLocation_Parms AActor_execGetRootLocationDelta_Parms;
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, GetRootLocationDelta, -1, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, GetRootLocationDelta, -1)
struct AActor_execGetRootRotation_Parms {
  FRotator ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, GetRootRotation, -1, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, GetRootRotation, -1)
typedef AActor_execGetRootRotation_Parms AActor_execGetRootRotationDelta_Parms;
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, GetRootRotationDelta, -1, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, GetRootRotationDelta, -1)
struct AActor_execLockRootMotion_Parms {
  INT Lock;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, LockRootMotion, -1, 0)
  SCRIPT_PARM(Lock, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AActor, LockRootMotion, -1)
struct AActor_execAnimBlendParams_Parms {
  INT Stage;
  FLOAT BlendAlpha;
  FLOAT InTime;
  FLOAT OutTime;
  FName BoneName;
  DWORD bGlobalPose;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, AnimBlendParams, -1, 0)
  SCRIPT_PARM(Stage, CPF_OptionalParm)
  SCRIPT_PARM(BlendAlpha, CPF_OptionalParm)
  SCRIPT_PARM(InTime, CPF_OptionalParm)
  SCRIPT_PARM(OutTime, CPF_OptionalParm)
  SCRIPT_PARM(BoneName, CPF_OptionalParm)
  SCRIPT_BOOL_PARM(bGlobalPose, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AActor, AnimBlendParams, -1)
struct AActor_execAnimBlendToAlpha_Parms {
  INT Stage;
  FLOAT TargetAlpha;
  FLOAT TimeInterval;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, AnimBlendToAlpha, -1, 0)
  SCRIPT_PARM(Stage, CPF_OptionalParm)
  SCRIPT_PARM(TargetAlpha, CPF_OptionalParm)
  SCRIPT_PARM(TimeInterval, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AActor, AnimBlendToAlpha, -1)
struct AActor_execGetNotifyChannel_Parms {
  INT ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, GetNotifyChannel, -1, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, GetNotifyChannel, -1)
struct AActor_execEnableChannelNotify_Parms {
  INT Channel;
  // Defaults to 1 in the native, so leaving it out switches the channel's notifies on; turning
  // them off takes an explicit 0.
  INT Switch;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, EnableChannelNotify, -1, 0)
  SCRIPT_PARM(Channel, CPF_OptionalParm)
  SCRIPT_PARM(Switch, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AActor, EnableChannelNotify, -1)
struct AActor_execSetBoneScale_Parms {
  INT Slot;
  FVector BoneScale;
  FName BoneName;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, SetBoneScale, -1, 0)
  SCRIPT_PARM(Slot, CPF_OptionalParm)
  SCRIPT_PARM(BoneScale, CPF_OptionalParm)
  SCRIPT_PARM(BoneName, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AActor, SetBoneScale, -1)
struct AActor_execSetBoneLocation_Parms {
  FName BoneName;
  FVector BoneTrans;
  FLOAT Alpha;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, SetBoneLocation, -1, 0)
  SCRIPT_PARM(BoneName, CPF_OptionalParm)
  SCRIPT_PARM(BoneTrans, CPF_OptionalParm)
  SCRIPT_PARM(Alpha, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AActor, SetBoneLocation, -1)
struct AActor_execSetBoneRotation_Parms {
  FName BoneName;
  FRotator BoneTurn;
  // Space comes before Alpha here, but after it in SetBoneDirection. Positional script arguments
  // copied from one call to the other would land in the wrong places.
  INT Space;
  FLOAT Alpha;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, SetBoneRotation, -1, 0)
  SCRIPT_PARM(BoneName, CPF_OptionalParm)
  SCRIPT_PARM(BoneTurn, CPF_OptionalParm)
  SCRIPT_PARM(Space, CPF_OptionalParm)
  SCRIPT_PARM(Alpha, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AActor, SetBoneRotation, -1)
struct AActor_execSetBoneDirection_Parms {
  FName BoneName;
  // The one required parameter of this native, standing after an optional one; it is read with the
  // plain P_GET_STRUCT and has no default.
  FRotator BoneTurn;
  FVector BoneTrans;
  FLOAT Alpha;
  INT Space;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, SetBoneDirection, -1, 0)
  SCRIPT_PARM(BoneName, CPF_OptionalParm)
  SCRIPT_PARM(BoneTurn, 0)
  SCRIPT_PARM(BoneTrans, CPF_OptionalParm)
  SCRIPT_PARM(Alpha, CPF_OptionalParm)
  SCRIPT_PARM(Space, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AActor, SetBoneDirection, -1)

struct APawn_eventSetHeadScale_Parms {
  // LinkMesh fills this from the pawn's HeadScale when that differs from 1.
  FLOAT NewScale;
};
BEGIN_SCRIPT_EVENT(APawn, SetHeadScale, 0)
  SCRIPT_PARM(NewScale, 0)
END_SCRIPT_EVENT(APawn, SetHeadScale)

void APawn::eventSetHeadScale(FLOAT NewScale) {
  // The struct lives on the stack for the duration of the call, and its layout must match the
  // event's declared parameters, since RaiseScriptEvent receives just its address.
  APawn_eventSetHeadScale_Parms Parms{NewScale};
  RaiseScriptEvent(this, ENGINE_SetHeadScale, &Parms);
}

// ---- Meshes --------------------------------------------------------------------

INT MeshIsCompatible(UMesh* A, UMesh* B) {
  // Null and non-skeletal meshes both come out of the cast as null and make the pair incompatible.
  USkeletalMesh* SkelA = Cast<USkeletalMesh>(A);
  USkeletalMesh* SkelB = Cast<USkeletalMesh>(B);
  // Equal bone counts are established first, which is what lets the loop below index both
  // skeletons with one counter.
  if (!SkelA || !SkelB || SkelA->RefSkeleton.Num() != SkelB->RefSkeleton.Num())
    return 0;
  // Only the hierarchy is compared, not bone names or poses. Parents {0, 0, 1} against {0, 0, 0}
  // pass the count test and fail at bone 2. Two skeletons without bones count as compatible.
  for (INT i = 0; i < SkelA->RefSkeleton.Num(); i++)
    if (SkelA->RefSkeleton(i).ParentIndex != SkelB->RefSkeleton(i).ParentIndex)
      return 0;
  return 1;
}

// Changes the mesh in three steps: refuse the change where a ragdoll could not survive it, carry
// the instance over if asked, then switch the pointer. There is no return value, so a refused
// change shows only in Mesh staying as it was.
void AActor::LinkMesh(UMesh* NewMesh, UBOOL bKeepAnim) {
  // Relinking the current mesh does nothing at all, not even raising the head scale event again.
  // This also covers null onto null.
  if (NewMesh == Mesh)
    return;
  // A null or non-skeletal NewMesh skips the ragdoll test and the handover of the instance, and is
  // simply assigned below.
  if (Cast<USkeletalMesh>(NewMesh) && Mesh) {
    if (USkeletalMeshInstance* Instance = Cast<USkeletalMeshInstance>(Mesh->MeshGetInstance(this))) {
      // A running ragdoll drives bones by their place in the old skeleton, so the new mesh must
      // have the same hierarchy. All three conditions are needed to refuse: ragdoll physics, bones
      // marked as driven, and an incompatible mesh.
      if (PhysicsMode == PHYS_KineticRagDoll && HoldsRagdollSkeleton(Instance) && !MeshIsCompatible(Mesh, NewMesh))
        return;
      // Points the existing instance at the new mesh while Mesh still names the old one through
      // which the instance was fetched. Without bKeepAnim the instance is left untouched here.
      if (bKeepAnim)
        Instance->SetMesh(NewMesh);
    }
  }
  Mesh = NewMesh;
  // Flags the actor's transform as changed now that it shows a different mesh.
  RuntimeFlags |= bTransformChanged;
  // A scale other than 1 is announced again after the switch, so that the script event runs with
  // the new mesh in place. At exactly 1 there is nothing to restore.
  if (APawn* Pawn = GetAPawn(); Pawn && Pawn->HeadScale != 1.f)
    Pawn->eventSetHeadScale(Pawn->HeadScale);
}

// ---- PlayAnim with root offsets --------------------------------------------------

INT AActor::PlayAnim(INT Channel, FName SequenceName, FLOAT PlayAnimRate, FLOAT TweenTime, INT Loop, INT bRootMotion,
                     BYTE RootOffsetMode) {
  // This return and the one for a missing instance leave before AnimUpdateCountdown is touched.
  if (!Mesh)
    return 0;
  // Set for the listed actors on the one map; it is read in the branch for modes 1 and 2, where it
  // drops the height from the built-up offset.
  UBOOL bFlat = 0;
  if (GCurrentMapID == FlatRootOffsetMapID)
    for (const TCHAR* Name : FlatRootOffsetActors)
      if (appStricmp(GetName(), Name) == 0)
        bFlat = 1;
  UMeshInstance* Instance = Mesh->MeshGetInstance(this);
  if (!Instance)
    return 0;
  // Null for non-skeletal meshes. They have no root bone to measure, so they end in the plain
  // branch whatever the mode.
  USkeletalMeshInstance* Skel = Cast<USkeletalMeshInstance>(Instance);
  INT Result = 0;
  // Modes 1 and 2 measure the outgoing sequence, so the channel must have one. On an idle channel
  // they fall through to the plain branch, where the caller's TweenTime is honoured and the actor
  // is not moved.
  if (Skel && XLevel && (RootOffsetMode == 1 || RootOffsetMode == 2) && Skel->GetAnimSequence(Channel) != NAME_None &&
      Skel->GetAnimSequence(Channel).IsValid()) {
    // The offset the old sequence built up since its start, less where the
    // new one starts.
    const FRootPlace Now{Skel->GetBoneCoords(0).Origin, Skel->GetBoneRotation(0, 1)};
    // Rewinds the outgoing sequence to its start. The root's current place had to be read before
    // this line, because the rewind and refresh overwrite it.
    Skel->SetAnimFrame(Channel, 0.f, 0);
    const FRootPlace OldStart = RootAfterRefresh(Skel, true);
    // How far the outgoing sequence has carried the root away from where it began.
    FVector Built = Now.Location - OldStart.Location;
    if (bFlat)
      Built.Z = 0.f;
    const FRotator BuiltTurn = Now.Rotation - OldStart.Rotation;
    // TweenTime is replaced by 0, so that the refresh below shows the new sequence's own first
    // pose and not a blend with the old one.
    Result = Skel->PlayAnim(Channel, SequenceName, PlayAnimRate, 0.f, Loop, bRootMotion);
    const FRootPlace NewStart = RootAfterRefresh(Skel, false);
    // Measured from the same OldStart as Built, so the baseline cancels out in the move below.
    const FVector Start = NewStart.Location - OldStart.Location;
    const FRotator StartTurn = NewStart.Rotation - OldStart.Rotation;
    // Keeps the root where it was seen last. With X at 100 for the old start, 160 now and 110 for
    // the new start, Built is 60 and Start is 10, so the actor moves by 50 and the new sequence's
    // root begins at 110 + 50 = 160.
    XLevel->FarMoveActor(this, Location + (Built - Start), 0, 0, 0);
    // Mode 2 stops at the move. The turn follows the same arithmetic as the location: what was
    // built up, less where the new sequence starts.
    if (RootOffsetMode == 1)
      TurnActorAndController(this, BuiltTurn - StartTurn);
  } else if (Skel && XLevel && (RootOffsetMode == 3 || RootOffsetMode == 4)) {
    // The new sequence's whole displacement, end less start.
    Result = Skel->PlayAnim(Channel, SequenceName, PlayAnimRate, 0.f, Loop, bRootMotion);
    // Saved because the two probes below overwrite the channel's frame; it is put back before the
    // actor moves.
    const FLOAT Frame = Skel->GetAnimFrame(Channel);
    // Frame 1.0 is the sequence's end and 0.0 its start. Each is set and then refreshed fully, so
    // that the root read belongs to that frame.
    Skel->SetAnimFrame(Channel, 1.f, 0);
    const FRootPlace End = RootAfterRefresh(Skel, true);
    Skel->SetAnimFrame(Channel, 0.f, 0);
    const FRootPlace Start = RootAfterRefresh(Skel, true);
    // Without this the sequence would stay at the frame of the last probe instead of where
    // PlayAnim had put it.
    Skel->SetAnimFrame(Channel, Frame, 0);
    // The actor goes the whole way at once: with the root at X 50 at the start and 130 at the end,
    // it moves by 80. Both places were read before the move, so the actor's own location cancels
    // out.
    XLevel->FarMoveActor(this, Location + (End.Location - Start.Location), 0, 0, 0);
    if (RootOffsetMode == 3)
      TurnActorAndController(this, End.Rotation - Start.Rotation);
  } else {
    // The only path that uses the caller's TweenTime. It serves mode 0, non-skeletal meshes,
    // actors without a level, and modes 1 and 2 on a channel with no valid sequence.
    Result = Instance->PlayAnim(Channel, SequenceName, PlayAnimRate, TweenTime, Loop, bRootMotion);
  }
  // Reset on all three paths, even if the instance answered 0.
  AnimUpdateCountdown = 0;
  return Result;
}

// ---- Latent waits ----------------------------------------------------------------

void AActor::StartAnimPoll() {
  if (!Mesh)
    return;
  // LatentSeconds carries the channel number here, put there by execFinishAnim. If there is
  // nothing to wait for, LatentAction is left alone and the script continues at once.
  if (StartsAnimWait(this, appFastTruncate(LatentSeconds)))
    if (FStateFrame* Frame = GetStateFrame())
      Frame->LatentAction = NATIVE_PollFinishAnim;
}

UBOOL AActor::CheckAnimFinished(INT Channel) { return AnimFinishedOn(this, Channel); }

// A controller waits on its pawn's animation but blocks its own script: the channel comes from the
// controller's LatentSeconds and the action is set in the controller's state frame.
void AController::StartAnimPoll() {
  if (!Pawn || !Pawn->Mesh)
    return;
  if (StartsAnimWait(Pawn, appFastTruncate(LatentSeconds)))
    if (FStateFrame* Frame = GetStateFrame())
      Frame->LatentAction = NATIVE_PollFinishAnim;
}

// Pawn may have become null since the wait began. AnimFinishedOn treats that as finished, which
// releases the controller.
UBOOL AController::CheckAnimFinished(INT Channel) { return AnimFinishedOn(Pawn, Channel); }

void AActor::execFinishAnim(FFrame& Stack, RESULT_DECL) {
  P_GET_INT_OPTX(Channel, 0);
  P_FINISH;
  // The poll takes no parameters, so the channel is kept in this float between polls and truncated
  // back to an integer there. Small channel numbers survive the trip exactly; changing
  // LatentSeconds during the wait would change the channel being watched.
  LatentSeconds = (FLOAT)Channel;
  StartAnimPoll();
}
IMPLEMENT_FUNCTION(AActor, 261, execFinishAnim)

void AActor::execPollFinishAnim(FFrame& Stack, RESULT_DECL) {
  // Runs while LatentAction holds the poll's number, and clears it once the channel is done.
  if (CheckAnimFinished(appFastTruncate(LatentSeconds)))
    if (FStateFrame* Frame = GetStateFrame())
      Frame->LatentAction = 0;
}
IMPLEMENT_FUNCTION(AActor, NATIVE_PollFinishAnim, execPollFinishAnim)

void AActor::execFinishInterpolation(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  // The wait starts without asking whether the actor is interpolating. If it is not, the first
  // poll clears the action again.
  if (FStateFrame* Frame = GetStateFrame())
    Frame->LatentAction = NATIVE_PollFinishInterpolation;
}
IMPLEMENT_FUNCTION(AActor, 301, execFinishInterpolation)

void AActor::execPollFinishInterpolation(FFrame& Stack, RESULT_DECL) {
  // The bInterpolating bit is the sole condition: the wait lasts exactly as long as that bit stays
  // set.
  if (!(ActorFlags3 & bInterpolating))
    if (FStateFrame* Frame = GetStateFrame())
      Frame->LatentAction = 0;
}
IMPLEMENT_FUNCTION(AActor, NATIVE_PollFinishInterpolation, execPollFinishInterpolation)

// ---- Playback ------------------------------------------------------------------

namespace {

// PlayAnim and LoopAnim: the same parameters, looping or not.
void PlayAnimFromScript(AActor* Actor, FFrame& Stack, INT bLoop) {
  // The macros consume the arguments from the script stream one by one, so their order must be the
  // declared order, and P_FINISH must run before anything can return. That is why the mesh is
  // tested only afterwards.
  P_GET_NAME(Sequence);
  P_GET_FLOAT_OPTX(Rate, 1.f);
  P_GET_FLOAT_OPTX(TweenTime, 0.f);
  P_GET_INT_OPTX(Channel, 0);
  P_GET_UBOOL_OPTX(bRootMotion, 0);
  P_GET_BYTE_OPTX(RootOffsetMode, 0);
  P_FINISH;
  // PlayAnim's result is dropped, since neither script function declares a return value.
  if (Actor->Mesh)
    Actor->PlayAnim(Channel, Sequence, Rate, TweenTime, bLoop, bRootMotion, RootOffsetMode);
}

}  // namespace

void AActor::execPlayAnim(FFrame& Stack, RESULT_DECL) { PlayAnimFromScript(this, Stack, 0); }
IMPLEMENT_FUNCTION(AActor, 259, execPlayAnim)

void AActor::execLoopAnim(FFrame& Stack, RESULT_DECL) { PlayAnimFromScript(this, Stack, 1); }
IMPLEMENT_FUNCTION(AActor, 260, execLoopAnim)

void AActor::execTweenAnim(FFrame& Stack, RESULT_DECL) {
  P_GET_NAME(Sequence);
  P_GET_FLOAT_OPTX(Time, 0.f);
  P_GET_INT_OPTX(Channel, 0);
  P_GET_UBOOL_OPTX(bRootMotion, 0);
  P_GET_BYTE_OPTX(RootOffsetMode, 0);
  P_FINISH;
  // Rate 0 keeps the sequence from advancing, so the channel blends into its pose over Time and
  // holds there. If a root-offset branch is taken, PlayAnim replaces this time with 0 and the pose
  // is reached at once.
  if (Mesh)
    PlayAnim(Channel, Sequence, 0.f, Time, 0, bRootMotion, RootOffsetMode);
}
IMPLEMENT_FUNCTION(AActor, 294, execTweenAnim)

void AActor::execIsAnimating(FFrame& Stack, RESULT_DECL) {
  P_GET_INT_OPTX(Channel, 0);
  P_FINISH;
  *(DWORD*)Result = Mesh ? IsAnimating(Channel) : 0;
}
IMPLEMENT_FUNCTION(AActor, 282, execIsAnimating)

void AActor::execStopAnimating(FFrame& Stack, RESULT_DECL) {
  P_GET_UBOOL_OPTX(bClearAll, 0);
  P_FINISH;
  UMeshInstance* Instance = InstanceOf(this);
  // The cast yields null for a missing instance as well as for a non-skeletal one, so the second
  // test is needed to tell the two apart.
  if (USkeletalMeshInstance* Skel = Cast<USkeletalMeshInstance>(Instance))
    Skel->StopAnimating(bClearAll);
  else if (Instance)
    Instance->StopAnimating();
}
IMPLEMENT_FUNCTION(AActor, -1, execStopAnimating)

void AActor::execFreezeAnimAt(FFrame& Stack, RESULT_DECL) {
  P_GET_FLOAT_OPTX(Time, 0.f);
  P_GET_INT_OPTX(Channel, 0);
  P_FINISH;
  if (UMeshInstance* Instance = InstanceOf(this))
    Instance->FreezeAnimAt(Time, Channel);
}
IMPLEMENT_FUNCTION(AActor, -1, execFreezeAnimAt)

void AActor::execPauseAnim(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  // Takes no channel: pausing and resuming are asked of the instance as a whole.
  if (UMeshInstance* Instance = InstanceOf(this))
    Instance->PauseAnim();
}
IMPLEMENT_FUNCTION(AActor, -1, execPauseAnim)

void AActor::execResumeAnim(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  if (UMeshInstance* Instance = InstanceOf(this))
    Instance->ResumeAnim();
}
IMPLEMENT_FUNCTION(AActor, -1, execResumeAnim)

void AActor::execSetAnimFrame(FFrame& Stack, RESULT_DECL) {
  P_GET_FLOAT_OPTX(Frame, 0.f);
  P_GET_INT_OPTX(Channel, 0);
  P_GET_INT_OPTX(bFrameUnits, 0);
  P_FINISH;
  // The script passes the frame first and the channel second, while the instance expects the
  // channel first.
  if (UMeshInstance* Instance = InstanceOf(this))
    Instance->SetAnimFrame(Channel, Frame, bFrameUnits);
}
IMPLEMENT_FUNCTION(AActor, -1, execSetAnimFrame)

void AActor::execIsTweening(FFrame& Stack, RESULT_DECL) {
  P_GET_INT_OPTX(Channel, 0);
  P_FINISH;
  UMeshInstance* Instance = InstanceOf(this);
  *(DWORD*)Result = Instance && Instance->IsAnimTweening(Channel) != 0;
}
IMPLEMENT_FUNCTION(AActor, -1, execIsTweening)

void AActor::execGetAnimParams(FFrame& Stack, RESULT_DECL) {
  P_GET_INT_OPTX(Channel, 0);
  // The REF macros give pointers to the caller's variables, so writing through them is what
  // returns the values.
  P_GET_NAME_REF(OutSequence);
  P_GET_FLOAT_REF(OutFrame);
  P_GET_FLOAT_REF(OutRate);
  P_FINISH;
  *OutSequence = NAME_None;
  *OutFrame = 0.f;
  *OutRate = 0.f;
  if (UMeshInstance* Instance = InstanceOf(this)) {
    *OutSequence = Instance->GetActiveAnimSequence(Channel);
    *OutFrame = Instance->GetActiveAnimFrame(Channel);
    *OutRate = Instance->GetActiveAnimRate(Channel);
  }
}
IMPLEMENT_FUNCTION(AActor, -1, execGetAnimParams)

void AActor::execAnimIsInGroup(FFrame& Stack, RESULT_DECL) {
  P_GET_INT_OPTX(Channel, 0);
  P_GET_NAME_OPTX(Group, NAME_None);
  P_FINISH;
  *(DWORD*)Result = 0;
  if (UMeshInstance* Instance = InstanceOf(this)) {
    // The group test applies to whatever is active on the channel now, not to a sequence the
    // caller names. An empty channel, or a name the instance cannot resolve, leaves the answer at
    // 0.
    const FName Sequence = Instance->GetActiveAnimSequence(Channel);
    if (Sequence != NAME_None)
      if (void* Anim = Instance->GetAnimNamed(Sequence))
        *(DWORD*)Result = Instance->AnimIsInGroup(Anim, Group) != 0;
  }
}
IMPLEMENT_FUNCTION(AActor, -1, execAnimIsInGroup)

// ---- Sequence queries ----------------------------------------------------------

void AActor::execHasAnim(FFrame& Stack, RESULT_DECL) {
  P_GET_NAME(Sequence);
  P_FINISH;
  *(DWORD*)Result = 0;
  // Script can ask about a sequence before playing it. A missing instance is logged as well as
  // answered with 0, which tells it apart from an unknown name.
  if (UMeshInstance* Instance = InstanceOf(this))
    *(DWORD*)Result = Instance->GetAnimNamed(Sequence) != nullptr;
  else
    Stack.Logf("HasAnim: No mesh");
}
IMPLEMENT_FUNCTION(AActor, 263, execHasAnim)

void AActor::execAnimLength(FFrame& Stack, RESULT_DECL) {
  P_GET_NAME(Sequence);
  P_FINISH;
  *(FLOAT*)Result = 0.f;
  if (UMeshInstance* Instance = InstanceOf(this))
    if (void* Anim = Instance->GetAnimNamed(Sequence)) {
      // The sequence's own rate, not the one it is being played at. 30 frames at a rate of 15 give
      // a length of 2; a rate of 0 gives 0 instead of a division by zero.
      const FLOAT Rate = Instance->AnimGetRate(Anim);
      *(FLOAT*)Result = Rate != 0.f ? Instance->AnimGetFrameCount(Anim) / Rate : 0.f;
    }
}
IMPLEMENT_FUNCTION(AActor, -1, execAnimLength)

void AActor::execGetNextAnimName(FFrame& Stack, RESULT_DECL) {
  // Taken by value before the out variable is cleared, so a script may pass the same variable for
  // both and step through the sequences.
  P_GET_NAME(Previous);
  P_GET_NAME_REF(Next);
  P_FINISH;
  *Next = NAME_None;
  if (UMeshInstance* Instance = InstanceOf(this))
    *Next = Previous == NAME_None ? Instance->GetFirstAnimSeqName() : Instance->GetNextAnimSeqName(Previous);
  else
    Stack.Logf("GetNextAnimName: No mesh");
}
IMPLEMENT_FUNCTION(AActor, -1, execGetNextAnimName)

void AActor::execGetMeshName(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  *(FString*)Result = Mesh ? FString(Mesh->GetName()) : FString();
}
IMPLEMENT_FUNCTION(AActor, -1, execGetMeshName)

// ---- Animation sets and meshes -------------------------------------------------

void AActor::execLinkSkelAnim(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(UMeshAnimation, Anim);
  P_GET_OBJECT_OPTX(USkeletalMesh, AltMesh, nullptr);
  P_FINISH;
  *(DWORD*)Result = 0;
  USkeletalMeshInstance* Instance = SkeletalInstanceOf(this);
  if (!Instance)
    return;
  // The cast is sound because SkeletalInstanceOf has just confirmed the mesh's type.
  USkeletalMesh* SkelMesh = (USkeletalMesh*)Mesh;
  // The first explicit link on an instance with no sets brings in the mesh's default set
  // beforehand, so that adding a set does not leave the default out. The result reported concerns
  // the requested set alone.
  if (Instance->AnimLinkups.Num() == 0 && SkelMesh->DefaultAnimation)
    Instance->SetSkelAnim(SkelMesh->DefaultAnimation, SkelMesh->DefaultAnimationMesh);
  *(DWORD*)Result = Instance->SetSkelAnim(Anim, AltMesh) != 0;
}
IMPLEMENT_FUNCTION(AActor, -1, execLinkSkelAnim)

void AActor::execUnlinkSkelAnim(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(UMeshAnimation, Anim);
  P_GET_UBOOL_OPTX(bForce, 0);
  P_FINISH;
  // The mesh's default set stays linked unless forced off.
  if (USkeletalMeshInstance* Instance = SkeletalInstanceOf(this))
    if (bForce || Anim != ((USkeletalMesh*)Mesh)->DefaultAnimation)
      Instance->RemoveSkelAnim(Anim);
}
IMPLEMENT_FUNCTION(AActor, -1, execUnlinkSkelAnim)

void AActor::execUnlinkSkelAnimByName(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(Name);
  P_GET_UBOOL_OPTX(bForce, 0);
  P_FINISH;
  *(INT*)Result = 0;
  if (USkeletalMeshInstance* Instance = SkeletalInstanceOf(this)) {
    // The set to spare: the default one normally, or null when forced, which spares none.
    UMeshAnimation* Keep = bForce ? nullptr : ((USkeletalMesh*)Mesh)->DefaultAnimation;
    *(INT*)Result = Instance->RemoveSkelAnim(Name, Keep) != nullptr;
  }
}
IMPLEMENT_FUNCTION(AActor, -1, execUnlinkSkelAnimByName)

void AActor::execGetSkelAnimByName(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(Name);
  P_FINISH;
  USkeletalMeshInstance* Instance = SkeletalInstanceOf(this);
  *(UMeshAnimation**)Result = Instance ? Instance->GetSkelAnim(Name) : nullptr;
}
IMPLEMENT_FUNCTION(AActor, -1, execGetSkelAnimByName)

void AActor::execDestroySkelAnimByIndex(FFrame& Stack, RESULT_DECL) {
  P_GET_INT(Index);
  P_FINISH;
  // The mesh's default set is passed along in both destroy natives. Unlike the unlink natives they
  // offer no bForce.
  USkeletalMeshInstance* Instance = SkeletalInstanceOf(this);
  *(INT*)Result = Instance ? Instance->DestroySkelAnim(Index, ((USkeletalMesh*)Mesh)->DefaultAnimation) : 0;
}
IMPLEMENT_FUNCTION(AActor, -1, execDestroySkelAnimByIndex)

void AActor::execDestroySkelAnimByName(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(Name);
  P_FINISH;
  USkeletalMeshInstance* Instance = SkeletalInstanceOf(this);
  *(INT*)Result = Instance ? Instance->DestroySkelAnim(Name, ((USkeletalMesh*)Mesh)->DefaultAnimation) : 0;
}
IMPLEMENT_FUNCTION(AActor, -1, execDestroySkelAnimByName)

void AActor::execDumpSkelAnim(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  if (USkeletalMeshInstance* Instance = SkeletalInstanceOf(this))
    Instance->DumpSkelAnim();
}
IMPLEMENT_FUNCTION(AActor, -1, execDumpSkelAnim)

void AActor::execLinkMesh(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(UMesh, NewMesh);
  P_GET_UBOOL_OPTX(bKeepAnim, 0);
  P_FINISH;
  // NewMesh may be null, which takes the mesh off the actor. The compatibility rules are applied
  // inside LinkMesh, so a refusal is not reported to the script.
  LinkMesh(NewMesh, bKeepAnim);
}
IMPLEMENT_FUNCTION(AActor, -1, execLinkMesh)

// ---- Bones and blend channels --------------------------------------------------

void AActor::execBoneRefresh(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  // Asks for the lighter form of refresh, the one PlayAnim uses after starting a new sequence.
  if (USkeletalMeshInstance* Instance = SkeletalInstanceOf(this))
    Instance->ForceBoneRefresh(false);
}
IMPLEMENT_FUNCTION(AActor, -1, execBoneRefresh)

void AActor::execBoneTagExists(FFrame& Stack, RESULT_DECL) {
  P_GET_NAME(BoneName);
  P_FINISH;
  // MatchRefBone answers a negative index for an unknown name; index 0 is the root and counts as
  // found.
  USkeletalMeshInstance* Instance = SkeletalInstanceOf(this);
  *(DWORD*)Result = Instance && Instance->MatchRefBone(BoneName) >= 0;
}
IMPLEMENT_FUNCTION(AActor, -1, execBoneTagExists)

void AActor::execGetBoneCoords(FFrame& Stack, RESULT_DECL) {
  P_GET_NAME(BoneName);
  P_FINISH;
  FCoords Coords = GMath.UnitCoords;
  // An unknown name gives -1, which Max raises to 0, so the caller gets the root's coordinates.
  // That differs from having no skeletal instance, which gives the unit coordinates.
  if (USkeletalMeshInstance* Instance = SkeletalInstanceOf(this))
    Coords = Instance->GetBoneCoords((DWORD)Max(Instance->MatchRefBone(BoneName), 0));
  *(FCoords*)Result = Coords;
}
IMPLEMENT_FUNCTION(AActor, -1, execGetBoneCoords)

void AActor::execGetTagCoords(FFrame& Stack, RESULT_DECL) {
  P_GET_NAME(Tag);
  P_FINISH;
  USkeletalMeshInstance* Instance = SkeletalInstanceOf(this);
  *(FCoords*)Result = Instance ? Instance->GetTagCoords(Tag) : GMath.UnitCoords;
}
IMPLEMENT_FUNCTION(AActor, -1, execGetTagCoords)

void AActor::execGetBoneRotation(FFrame& Stack, RESULT_DECL) {
  P_GET_NAME(BoneName);
  P_GET_INT_OPTX(Space, 0);
  P_FINISH;
  FRotator Rotation(0, 0, 0);
  if (USkeletalMeshInstance* Instance = SkeletalInstanceOf(this)) {
    const INT Bone = Instance->MatchRefBone(BoneName);
    // Here an unknown bone keeps the zero rotation and does not fall back to the root as
    // execGetBoneCoords does.
    if (Bone >= 0)
      Rotation = Instance->GetBoneRotation((DWORD)Bone, Space);
  }
  *(FRotator*)Result = Rotation;
}
IMPLEMENT_FUNCTION(AActor, -1, execGetBoneRotation)

void AActor::execGetRootLocation(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  USkeletalMeshInstance* Instance = SkeletalInstanceOf(this);
  *(FVector*)Result = Instance ? Instance->GetRootLocation() : FVector(0.f, 0.f, 0.f);
}
IMPLEMENT_FUNCTION(AActor, -1, execGetRootLocation)

void AActor::execGetRootRotation(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  USkeletalMeshInstance* Instance = SkeletalInstanceOf(this);
  *(FRotator*)Result = Instance ? Instance->GetRootRotation() : FRotator(0, 0, 0);
}
IMPLEMENT_FUNCTION(AActor, -1, execGetRootRotation)

void AActor::execGetRootLocationDelta(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  USkeletalMeshInstance* Instance = SkeletalInstanceOf(this);
  *(FVector*)Result = Instance ? Instance->GetRootLocationDelta() : FVector(0.f, 0.f, 0.f);
}
IMPLEMENT_FUNCTION(AActor, -1, execGetRootLocationDelta)

void AActor::execGetRootRotationDelta(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  USkeletalMeshInstance* Instance = SkeletalInstanceOf(this);
  *(FRotator*)Result = Instance ? Instance->GetRootRotationDelta() : FRotator(0, 0, 0);
}
IMPLEMENT_FUNCTION(AActor, -1, execGetRootRotationDelta)

void AActor::execLockRootMotion(FFrame& Stack, RESULT_DECL) {
  // Calling it without an argument locks; releasing takes an explicit 0.
  P_GET_INT_OPTX(Lock, 1);
  P_FINISH;
  if (USkeletalMeshInstance* Instance = SkeletalInstanceOf(this))
    Instance->LockRootMotion(Lock);
}
IMPLEMENT_FUNCTION(AActor, -1, execLockRootMotion)

void AActor::execAnimBlendParams(FFrame& Stack, RESULT_DECL) {
  P_GET_INT_OPTX(Stage, 0);
  // The optional figures default to 0, so a call that names just the stage asks for an alpha of 0
  // with no fade times.
  P_GET_FLOAT_OPTX(BlendAlpha, 0.f);
  P_GET_FLOAT_OPTX(InTime, 0.f);
  P_GET_FLOAT_OPTX(OutTime, 0.f);
  P_GET_NAME_OPTX(BoneName, NAME_None);
  P_GET_UBOOL_OPTX(bGlobalPose, 0);
  P_FINISH;
  if (USkeletalMeshInstance* Instance = SkeletalInstanceOf(this))
    Instance->SetBlendParams(Stage, BlendAlpha, InTime, OutTime, BoneName, bGlobalPose);
}
IMPLEMENT_FUNCTION(AActor, -1, execAnimBlendParams)

void AActor::execAnimBlendToAlpha(FFrame& Stack, RESULT_DECL) {
  P_GET_INT_OPTX(Stage, 0);
  P_GET_FLOAT_OPTX(TargetAlpha, 0.f);
  // A missing interval is passed on as 0, leaving no time over which to blend.
  P_GET_FLOAT_OPTX(TimeInterval, 0.f);
  P_FINISH;
  if (USkeletalMeshInstance* Instance = SkeletalInstanceOf(this))
    Instance->BlendToAlpha(Stage, TargetAlpha, TimeInterval);
}
IMPLEMENT_FUNCTION(AActor, -1, execAnimBlendToAlpha)

void AActor::execGetNotifyChannel(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  USkeletalMeshInstance* Instance = SkeletalInstanceOf(this);
  *(INT*)Result = Instance ? Instance->NotifyChannel : 0;
}
IMPLEMENT_FUNCTION(AActor, -1, execGetNotifyChannel)

void AActor::execEnableChannelNotify(FFrame& Stack, RESULT_DECL) {
  P_GET_INT_OPTX(Channel, 0);
  P_GET_INT_OPTX(Switch, 1);
  P_FINISH;
  if (USkeletalMeshInstance* Instance = SkeletalInstanceOf(this))
    Instance->EnableChannelNotify(Channel, Switch);
}
IMPLEMENT_FUNCTION(AActor, -1, execEnableChannelNotify)

void AActor::execSetBoneScale(FFrame& Stack, RESULT_DECL) {
  P_GET_INT_OPTX(Slot, 0);
  // Defaults to 1 on each axis, so leaving the scale out asks for the bone's normal size.
  P_GET_STRUCT_OPTX(FVector, Scale, FVector(1.f, 1.f, 1.f));
  P_GET_NAME_OPTX(BoneName, NAME_None);
  P_FINISH;
  if (USkeletalMeshInstance* Instance = SkeletalInstanceOf(this))
    Instance->SetBoneScale(Slot, Scale, BoneName);
}
IMPLEMENT_FUNCTION(AActor, -1, execSetBoneScale)

void AActor::execSetBoneLocation(FFrame& Stack, RESULT_DECL) {
  P_GET_NAME_OPTX(BoneName, NAME_None);
  P_GET_STRUCT_OPTX(FVector, Offset, FVector(0.f, 0.f, 0.f));
  // Defaults to 1 here and in the rotation and direction natives, so an override applies at full
  // strength unless the script weakens it.
  P_GET_FLOAT_OPTX(Alpha, 1.f);
  P_FINISH;
  if (USkeletalMeshInstance* Instance = SkeletalInstanceOf(this))
    Instance->SetBoneLocation(BoneName, Offset, Alpha);
}
IMPLEMENT_FUNCTION(AActor, -1, execSetBoneLocation)

void AActor::execSetBoneRotation(FFrame& Stack, RESULT_DECL) {
  P_GET_NAME_OPTX(BoneName, NAME_None);
  P_GET_STRUCT_OPTX(FRotator, Rotation, FRotator(0, 0, 0));
  P_GET_INT_OPTX(Space, 0);
  P_GET_FLOAT_OPTX(Alpha, 1.f);
  P_FINISH;
  if (USkeletalMeshInstance* Instance = SkeletalInstanceOf(this))
    Instance->SetBoneRotation(BoneName, Rotation, Space, Alpha);
}
IMPLEMENT_FUNCTION(AActor, -1, execSetBoneRotation)

void AActor::execSetBoneDirection(FFrame& Stack, RESULT_DECL) {
  P_GET_NAME_OPTX(BoneName, NAME_None);
  // Read without a default, so a script must supply it even when it skips the bone name before it.
  P_GET_STRUCT(FRotator, Direction);
  P_GET_STRUCT_OPTX(FVector, Offset, FVector(0.f, 0.f, 0.f));
  P_GET_FLOAT_OPTX(Alpha, 1.f);
  P_GET_INT_OPTX(Space, 0);
  P_FINISH;
  if (USkeletalMeshInstance* Instance = SkeletalInstanceOf(this))
    Instance->SetBoneDirection(BoneName, Direction, Offset, Alpha, Space);
}
IMPLEMENT_FUNCTION(AActor, -1, execSetBoneDirection)
