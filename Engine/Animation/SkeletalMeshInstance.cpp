// The skeletal mesh instance's animation state: linked animation sets, the
// channels and their playback (start, tween, advance with notifies and end
// events), the sequence queries and the channel and blend controls.
#include "Core/Object/Class.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Animation/AnimNotify.h"
#include "Engine/Animation/MeshAnimation.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Physics/KineticGlue.h"

namespace {

// Highest channel index that ValidateAnimChannel accepts, itself included; it bounds how far a
// request can grow Channels.
constexpr INT MAX_CHANNEL = 256;

// Sequences travel through the instance interface as void* handles. The cast is unchecked, so a
// handle has to come from GetAnimNamed or GetAnimIndexed.
FMeshAnimSeq* AsSeq(void* Seq) { return static_cast<FMeshAnimSeq*>(Seq); }

}  // namespace

// ---- Linking ----------------------------------------------------------------

INT LinkAnimBonesToMesh(USkeletalMesh* Mesh, UMeshAnimation* Anim, TArray<INT>& Links) {
  // Links ends up with one entry per mesh bone, in RefSkeleton order: the index of the animation
  // bone of the same name, or -1. Mesh bones A, B, C against animation bones C, A give 1, -1, 0
  // and a return of 2. A null Anim still fills the array, with -1 throughout, and returns 0.
  Links.Empty();
  INT Matched = 0;
  for (INT b = 0; b < Mesh->RefSkeleton.Num(); b++) {
    INT Link = -1;
    for (INT t = 0; Anim && t < Anim->RefBones.Num(); t++)
      if (Anim->RefBones(t).Name == Mesh->RefSkeleton(b).Name) {
        Link = t;
        break;
      }
    Matched += Link >= 0;
    Links.AddItem(Link);
  }
  return Matched;
}

// Same mapping as LinkAnimBonesToMesh, but towards the bones of another mesh: CachedLinks is
// indexed by Mesh's bones and holds Other's indices or -1.
INT LinkMeshBonesToMesh(USkeletalMesh* Mesh, USkeletalMesh* Other, MeshAnimLinkup& Linkup) {
  Linkup.CachedLinks.Empty();
  INT Matched = 0;
  for (INT b = 0; b < Mesh->RefSkeleton.Num(); b++) {
    INT Link = -1;
    for (INT o = 0; Other && o < Other->RefSkeleton.Num(); o++)
      if (Other->RefSkeleton(o).Name == Mesh->RefSkeleton(b).Name) {
        Link = o;
        break;
      }
    Matched += Link >= 0;
    Linkup.CachedLinks.AddItem(Link);
  }
  return Matched;
}

static INT FindLinkedAnimIndex(const TArray<MeshAnimLinkup>& Linkups, UMeshAnimation* Anim) {
  for (INT i = 0; i < Linkups.Num(); i++)
    if (Linkups(i).Anim == Anim)
      return i;
  return -1;
}

// A name matches either as the full path name or as the plain object name. The first match in link
// order wins, so two sets sharing a plain name are told apart by path.
static INT FindLinkedAnimIndex(const TArray<MeshAnimLinkup>& Linkups, const FString& Name) {
  for (INT i = 0; i < Linkups.Num(); i++)
    if (UMeshAnimation* Anim = Linkups(i).Anim)
      if (appStrcmp(*Name, *Anim->GetPathName()) == 0 || appStrcmp(*Name, Anim->GetName()) == 0)
        return i;
  return -1;
}

// Links the mesh's default set on first need. Once a set has been linked by hand the list is not
// empty, and the default is no longer added.
void USkeletalMeshInstance::VerifyAnimationPresent() {
  USkeletalMesh* SkelMesh = Cast<USkeletalMesh>(Mesh);
  if (!AnimLinkups.Num() && SkelMesh && SkelMesh->DefaultAnimation)
    SetSkelAnim(SkelMesh->DefaultAnimation, SkelMesh->DefaultAnimationMesh);
}

INT USkeletalMeshInstance::SetSkelAnim(UMeshAnimation* Anim, USkeletalMesh* RefMesh) {
  if (!Anim)
    return 1;
  // A set is linked at most once; linking it again just falls through to the refresh below.
  if (FindLinkedAnimIndex(AnimLinkups, Anim) < 0) {
    // Placement new on a TArray appends an element and constructs it in place. The pointer is good
    // until the array next grows or shrinks.
    MeshAnimLinkup* Linkup = ::new (AnimLinkups) MeshAnimLinkup();
    Linkup->Anim = Anim;
    Linkup->LinkedMesh = RefMesh;
  }
  ActualizeAnimLinkups();
  return 1;
}

void USkeletalMeshInstance::ActualizeAnimLinkups() {
  USkeletalMesh* SkelMesh = Cast<USkeletalMesh>(Mesh);
  if (!SkelMesh)
    return;
  for (INT i = 0; i < AnimLinkups.Num(); i++) {
    MeshAnimLinkup& Linkup = AnimLinkups(i);
    // LinkedMesh records which mesh CachedLinks was built for, so the name matching, which
    // compares bones pairwise, is redone only when the instance's mesh differs from it.
    if (Linkup.Anim && Linkup.LinkedMesh != SkelMesh) {
      LinkAnimBonesToMesh(SkelMesh, Linkup.Anim, Linkup.CachedLinks);
      Linkup.LinkedMesh = SkelMesh;
    }
  }
}

UMeshAnimation* USkeletalMeshInstance::GetSkelAnim(const FString& Name) {
  const INT i = FindLinkedAnimIndex(AnimLinkups, Name);
  return i >= 0 ? AnimLinkups(i).Anim : nullptr;
}

// Falls back to the mesh's default set when the channel does not exist or its LinkupIndex no
// longer points at a usable entry, so the result can be a set that is not in AnimLinkups.
UMeshAnimation* USkeletalMeshInstance::CurrentSkelAnim(INT Channel) {
  VerifyAnimationPresent();
  if (IsExistingChannel(Channel)) {
    const INT Link = Channels(Channel).LinkupIndex;
    if (Link >= 0 && Link < AnimLinkups.Num() && AnimLinkups(Link).Anim)
      return AnimLinkups(Link).Anim;
  }
  USkeletalMesh* SkelMesh = Cast<USkeletalMesh>(Mesh);
  return SkelMesh ? SkelMesh->DefaultAnimation : nullptr;
}

// Searches in the same link order as GetAnimNamed, so for one name both settle on the same set.
// PlayAnim relies on this when it takes the sequence from one and the set from the other.
UMeshAnimation* USkeletalMeshInstance::FindAnimObjectForSequence(FName Sequence) {
  VerifyAnimationPresent();
  for (INT i = 0; i < AnimLinkups.Num(); i++)
    if (UMeshAnimation* Anim = AnimLinkups(i).Anim)
      if (Anim->GetAnimSeq(Sequence))
        return Anim;
  return nullptr;
}

// Stops channel 0 and points it at the first linked set. Its sequence name and frame stay as they
// were, while the bone and direction directors are dropped for the whole instance.
void USkeletalMeshInstance::ResetChannelZero() {
  if (Channels.Num()) {
    MeshAnimChannel& Ch = Channels(0);
    Ch.AnimRate = 0.f;
    Ch.TweenRate = 0.f;
    Ch.LinkupIndex = 0;
  }
  BoneDirectors.Empty();
  DirectionDirectors.Empty();
}

// RemovedLinkups holds indices as they were before the removal, which is also what channel 0's
// LinkupIndex still refers to at this point.
void USkeletalMeshInstance::ResetChannelZeroIfRemoved(const TArray<INT>& RemovedLinkups) {
  if (Channels.Num() && RemovedLinkups.FindItemIndex(Channels(0).LinkupIndex) != INDEX_NONE)
    ResetChannelZero();
}

INT USkeletalMeshInstance::RemoveSkelAnim(UMeshAnimation* Anim) {
  if (!Anim)
    return 1;
  const INT i = FindLinkedAnimIndex(AnimLinkups, Anim);
  if (i >= 0) {
    AnimLinkups.Remove(i);
    if (Channels.Num() && Channels(0).LinkupIndex == i)
      ResetChannelZero();
  }
  ActualizeAnimLinkups();
  return 1;
}

namespace {

// Removes linkups by name (or, with an empty name, every one but the first
// and Keep, from the last down); the removed sets in removal order.
void RemoveLinkups(USkeletalMeshInstance& Inst, const FString& Name, UMeshAnimation* Keep,
                   TArray<UMeshAnimation*>& Removed, TArray<INT>& RemovedIndices) {
  if (Name.Len()) {
    const INT i = FindLinkedAnimIndex(Inst.AnimLinkups, Name);
    if (i >= 0) {
      Removed.AddItem(Inst.AnimLinkups(i).Anim);
      RemovedIndices.AddItem(i);
      Inst.AnimLinkups.Remove(i);
    }
    return;
  }
  // Going from the last entry down means a removal shifts only entries already visited. The
  // indices recorded are therefore the original ones, as ResetChannelZeroIfRemoved expects.
  for (INT i = Inst.AnimLinkups.Num() - 1; i >= 1; i--)
    if (Inst.AnimLinkups(i).Anim != Keep) {
      Removed.AddItem(Inst.AnimLinkups(i).Anim);
      RemovedIndices.AddItem(i);
      Inst.AnimLinkups.Remove(i);
    }
}

}  // namespace

// Unlinks without deleting; the caller gets the set removed last. With an empty name that is the
// removed set with the lowest index, since removal runs downwards.
UMeshAnimation* USkeletalMeshInstance::RemoveSkelAnim(const FString& Name, UMeshAnimation* Keep) {
  TArray<UMeshAnimation*> Removed;
  TArray<INT> Indices;
  RemoveLinkups(*this, Name, Keep, Removed, Indices);
  ResetChannelZeroIfRemoved(Indices);
  ActualizeAnimLinkups();
  return Removed.Num() ? Removed.Last() : nullptr;
}

INT USkeletalMeshInstance::DestroySkelAnim(const FString& Name, UMeshAnimation* Keep) {
  TArray<UMeshAnimation*> Removed;
  TArray<INT> Indices;
  RemoveLinkups(*this, Name, Keep, Removed, Indices);
  // Channel 0 is stopped before the sets are deleted, so it is not left playing from one of them.
  ResetChannelZeroIfRemoved(Indices);
  for (INT i = 0; i < Removed.Num(); i++)
    delete Removed(i);
  ActualizeAnimLinkups();
  return Removed.Num();
}

INT USkeletalMeshInstance::DestroySkelAnim(INT Index, UMeshAnimation* Keep) {
  TArray<UMeshAnimation*> Removed;
  TArray<INT> Indices;
  // A negative index means every set but the first and Keep. A valid index removes just that entry
  // without looking at Keep, and an index past the end removes nothing and returns 0.
  if (Index < 0) {
    RemoveLinkups(*this, FString(), Keep, Removed, Indices);
  } else if (Index < AnimLinkups.Num()) {
    Removed.AddItem(AnimLinkups(Index).Anim);
    Indices.AddItem(Index);
    AnimLinkups.Remove(Index);
  }
  ResetChannelZeroIfRemoved(Indices);
  for (INT i = 0; i < Removed.Num(); i++)
    delete Removed(i);
  ActualizeAnimLinkups();
  return Removed.Num();
}

// ---- Sequence queries -------------------------------------------------------

INT USkeletalMeshInstance::GetAnimCount() {
  VerifyAnimationPresent();
  INT Count = 0;
  for (INT i = 0; i < AnimLinkups.Num(); i++)
    if (AnimLinkups(i).Anim)
      Count += AnimLinkups(i).Anim->Sequences.Num();
  return Count;
}

void* USkeletalMeshInstance::GetAnimIndexed(INT Index) {
  // Index counts within the set channel 0 plays from, or the default set. The result points into
  // that set's Sequences array, so it must not be kept across changes to the array.
  UMeshAnimation* Anim = CurrentSkelAnim(0);
  return Anim && Index >= 0 && Index < Anim->Sequences.Num() ? &Anim->Sequences(Index) : nullptr;
}

void* USkeletalMeshInstance::GetAnimNamed(FName Name) {
  VerifyAnimationPresent();
  for (INT i = 0; i < AnimLinkups.Num(); i++)
    if (UMeshAnimation* Anim = AnimLinkups(i).Anim)
      if (FMeshAnimSeq* Seq = Anim->GetAnimSeq(Name))
        return Seq;
  return nullptr;
}

FName USkeletalMeshInstance::AnimGetName(void* Seq) { return Seq ? AsSeq(Seq)->SeqName : NAME_None; }

FName USkeletalMeshInstance::AnimGetGroup(void* Seq) {
  return Seq && AsSeq(Seq)->SeqGroups.Num() ? AsSeq(Seq)->SeqGroups(0) : NAME_None;
}

INT USkeletalMeshInstance::AnimIsInGroup(void* Seq, FName Group) {
  return Seq && AsSeq(Seq)->SeqGroups.FindItemIndex(Group) != INDEX_NONE;
}

FLOAT USkeletalMeshInstance::AnimGetFrameCount(void* Seq) { return Seq ? (FLOAT)AsSeq(Seq)->FrameCount : 0.f; }
FLOAT USkeletalMeshInstance::AnimGetRate(void* Seq) { return Seq ? AsSeq(Seq)->Rate : 0.f; }
INT USkeletalMeshInstance::AnimGetNotifyCount(void* Seq) { return Seq ? AsSeq(Seq)->Notifies.Num() : 0; }

FLOAT USkeletalMeshInstance::AnimGetNotifyTime(void* Seq, INT Index) {
  return Seq && AsSeq(Seq)->Notifies.IsValidIndex(Index) ? AsSeq(Seq)->Notifies(Index).Time : 0.f;
}

FString USkeletalMeshInstance::AnimGetNotifyText(void* Seq, INT Index) {
  return Seq && AsSeq(Seq)->Notifies.IsValidIndex(Index) ? FString(*AsSeq(Seq)->Notifies(Index).FunctionName)
                                                          : FString();
}

UAnimNotify* USkeletalMeshInstance::AnimGetNotifyObject(void* Seq, INT Index) {
  return Seq && AsSeq(Seq)->Notifies.IsValidIndex(Index) ? AsSeq(Seq)->Notifies(Index).NotifyObject : nullptr;
}

FName USkeletalMeshInstance::GetFirstAnimSeqName() {
  VerifyAnimationPresent();
  for (INT i = 0; i < AnimLinkups.Num(); i++)
    if (UMeshAnimation* Anim = AnimLinkups(i).Anim)
      for (INT s = 0; s < Anim->Sequences.Num(); s++)
        if (Anim->Sequences(s).SeqName != NAME_None)
          return Anim->Sequences(s).SeqName;
  return NAME_None;
}

FName USkeletalMeshInstance::GetNextAnimSeqName(FName Name) {
  // The flag carries over from one set to the next, so after the last sequence of a set comes the
  // first of the following one. An unknown name, or the very last one, gives NAME_None.
  bool bFound = false;
  for (INT i = 0; i < AnimLinkups.Num(); i++)
    if (UMeshAnimation* Anim = AnimLinkups(i).Anim)
      for (INT s = 0; s < Anim->Sequences.Num(); s++) {
        if (bFound)
          return Anim->Sequences(s).SeqName;
        bFound = Anim->Sequences(s).SeqName == Name;
      }
  return NAME_None;
}

// ---- Playback ---------------------------------------------------------------

INT USkeletalMeshInstance::ValidateAnimChannel(INT Channel) {
  if (Channel < 0 || Channel > MAX_CHANNEL)
    return 0;
  if (Channel >= Channels.Num()) {
    // Growing may move the array, so a channel reference taken earlier must be fetched again. New
    // channels are zero-filled: blend alpha and rates are 0, and LinkupIndex is 0, the first
    // linked set, not -1.
    Channels.AddZeroed(Channel + 1 - Channels.Num());
    Channels.Shrink();
  }
  return 1;
}

// Sets the starting frame and tween rate. AnimFrame is a fraction of the sequence; a negative
// value means tweening, which ends at 0. The channel's AnimLast and AnimRate must already be those
// of the new sequence, while OldAnimRate must still be that of the previous one.
void USkeletalMeshInstance::SetupTween(MeshAnimChannel& Ch, FLOAT TweenTime, FLOAT PlainStart, FLOAT NumFrames) {
  // AnimLast is 1 - 1/N, so it is 0 for a one-frame sequence. AnimFrame then starts at -1 and
  // reaches 0 after TweenTime seconds, or after 0.1 s at the default rate of 10, and the zero
  // AnimRate holds the pose.
  if (Ch.AnimLast == 0.f) {
    Ch.bAnimNotify = 0;
    Ch.OldAnimRate = 0.f;
    Ch.TweenRate = TweenTime > 0.f ? 1.f / TweenTime : 10.f;
    Ch.AnimFrame = -1.f / NumFrames;
    Ch.AnimRate = 0.f;
  } else if (TweenTime > 0.f) {
    // The tween covers 1/N, so dividing by N here makes it last TweenTime seconds. With N = 10 and
    // TweenTime = 0.2, the frame starts at -0.1 and the rate is 0.5, which takes 0.2 s.
    Ch.TweenRate = 1.f / (TweenTime * NumFrames);
    Ch.AnimFrame = -1.f / NumFrames;
  } else if (TweenTime == -1.f) {
    // A TweenTime of -1 asks for a tween at the pace of the previous animation. A negative old
    // rate is scaled by the actor's speed, with half the new rate as its floor; with no old rate
    // the tween takes 0.025 s.
    Ch.AnimFrame = -1.f / NumFrames;
    if (Ch.OldAnimRate > 0.f)
      Ch.TweenRate = Ch.OldAnimRate;
    else if (Ch.OldAnimRate < 0.f)
      Ch.TweenRate = Max(0.5f * Ch.AnimRate, -Ch.OldAnimRate * (Actor ? Actor->Velocity.Size() : 0.f));
    else
      Ch.TweenRate = 1.f / (0.025f * NumFrames);
  } else {
    Ch.TweenRate = 0.f;
    Ch.AnimFrame = PlainStart;
  }
}

INT USkeletalMeshInstance::PlayAnim(INT Channel, FName Sequence, FLOAT Rate, FLOAT TweenTime, INT bLoop,
                                    INT bRootMotion) {
  if (Channel < 0 || !ValidateAnimChannel(Channel) || !Actor)
    return 0;
  // The sequence and its set are looked up before the channel is touched, so an unknown name
  // returns 0 and leaves the running animation alone.
  FMeshAnimSeq* Seq = AsSeq(GetAnimNamed(Sequence));
  UMeshAnimation* Anim = Seq ? FindAnimObjectForSequence(Sequence) : nullptr;
  if (!Anim)
    return 0;
  const FLOAT N = (FLOAT)Seq->FrameCount;
  const FLOAT R = Seq->Rate;
  MeshAnimChannel& Ch = Channels(Channel);
  Ch.LinkupIndex = FindLinkedAnimIndex(AnimLinkups, Anim);
  Ch.bRootMotion = bRootMotion;
  // Rates are kept in sequence lengths per second: 60 frames at 30 per second give a RateFactor of
  // 0.5, so Rate 1 plays through in two seconds. Callers check N first, because it is a divisor
  // here.
  auto Start = [&](INT bLooping) {
    Ch.AnimSequence = Sequence;
    Ch.RateFactor = R / N;
    Ch.AnimRate = Rate * Ch.RateFactor;
    Ch.AnimLast = 1.f - 1.f / N;
    Ch.bAnimNotify = Seq->Notifies.Num() > 0;
    Ch.bAnimLoop = bLooping;
  };
  if (!bLoop && Rate > 0.f) {
    if (Ch.AnimSequence == NAME_None)
      TweenTime = 0.f;  // nothing to tween from
    if (N <= 0.f)
      return 0;
    Start(0);
    // The order matters: SetupTween reads the AnimLast and AnimRate that Start has just written.
    SetupTween(Ch, TweenTime, 0.001f, N);
  } else if (bLoop) {
    if (N <= 0.f)
      return 0;
    if (Ch.AnimSequence == Sequence && Ch.bAnimLoop && Actor->IsAnimating(Channel)) {
      // The running loop keeps its place; only its rate changes.
      MeshAnimChannel& Running = Channels(Channel);
      Running.RateFactor = R / N;
      Running.AnimRate = Rate * Running.RateFactor;
      Running.OldAnimRate = Running.AnimRate;
      return 1;
    }
    Start(1);
    SetupTween(Ch, TweenTime, 0.0001f, N);
  } else if (Rate == 0.f) {
    // Rate 0 holds the first frame. AnimLast becomes 0 and notifies are off; with a tween time the
    // channel moves there gradually, and UpdateAnimation reports the end on arrival. Without one
    // the frame is placed at once.
    if (N <= 0.f)
      return 0;
    Ch.AnimSequence = Sequence;
    Ch.RateFactor = R / N;
    Ch.AnimLast = 0.f;
    Ch.bAnimNotify = 0;
    Ch.bAnimLoop = 0;
    Ch.AnimRate = 0.f;
    Ch.OldAnimRate = 0.f;
    if (TweenTime > 0.f) {
      Ch.TweenRate = 1.f / (TweenTime * N);
      Ch.AnimFrame = -1.f / N;
    } else {
      Ch.TweenRate = 0.f;
      Ch.AnimFrame = 0.f;
    }
    return 1;
  } else {
    return 0;  // a negative rate that does not loop
  }
  // Stored only now because SetupTween needs the previous animation's rate. The next PlayAnim with
  // a tween time of -1 reads this value.
  Ch.OldAnimRate = Ch.AnimRate;
  return 1;
}

// AnimEndChannel is set even when the event is muted. The event may run script that grows
// Channels, so callers must not use an earlier channel pointer afterwards.
void USkeletalMeshInstance::ReportAnimEnd(INT Channel) {
  AnimEndChannel = Channel;
  if (!Channels(Channel).bNotifyDisabled)
    Actor->NotifyAnimEnd(Channel);
}

INT USkeletalMeshInstance::UpdateAnimation(FLOAT DeltaTime) {
  if (!Actor || (Actor->ActorFlags2 & AActor::bBeingDestroyed))
    return 1;
  // An actor animated by an owner that has a skeletal mesh does not advance its own channels, so
  // no notifies or end events come from them here.
  const bool bOwnerDriven = (Actor->ActorFlags2 & AActor::bAnimateByOwner) && Actor->Owner &&
                            Actor->Owner->Mesh && Actor->Owner->Mesh->IsA(USkeletalMesh::StaticClass());
  if (!bOwnerDriven) {
    Status = STATUS_Updating;
    bRootDirty = 1;
    // Notifies and end events run script, which may start animations on
    // other channels (growing Channels): channels are re-read by index after
    // every such call.
    for (INT c = 0; c < Channels.Num(); c++) {
      FLOAT T = DeltaTime;
      {
        MeshAnimChannel& Ch = Channels(c);
        if (Ch.bBlending && Ch.LinkupIndex > -1 && DeltaTime > 0.f) {
          // Moving by the share of the time left gives a straight ramp. From 0 to 1 with 0.4 s
          // left, steps of 0.1 s move by 1/4 to 0.25, then by 1/3 to 0.5. The DeltaTime test above
          // keeps 0/0 out when the time left is zero.
          const FLOAT F = Min(DeltaTime / Ch.BlendTimeLeft, 1.f);
          Ch.BlendAlpha += F * (Ch.BlendTarget - Ch.BlendAlpha);
          Ch.BlendTimeLeft = Max(Ch.BlendTimeLeft - DeltaTime, 0.f);
          if (Ch.BlendTimeLeft <= 0.f)
            Ch.bBlending = 0;
        }
      }
      // Each pass runs up to the next event (end of tween, notify, wrap or end) and leaves the
      // unused time in T for the next pass. Four passes bound the work per update; time still left
      // after them is dropped.
      for (INT Pass = 0; Pass < 4; Pass++) {
        if (Channels(c).LinkupIndex <= -1 || T <= 0.f || !Actor->IsAnimating(c))
          break;
        MeshAnimChannel* Ch = &Channels(c);
        const FLOAT Old = Ch->AnimFrame;
        if (Old < 0.f) {
          Ch->AnimFrame += Ch->TweenRate * T;
          if (Ch->AnimFrame < 0.f)
            break;
          // Keeps the part of T that lies beyond frame 0. From -0.1 at a tween rate of 0.5, T =
          // 0.3 reaches 0.05, so 0.3 * 0.05 / 0.15 = 0.1 s goes on to the animation itself.
          T = T * Ch->AnimFrame / (Ch->AnimFrame - Old);
          Ch->AnimFrame = 0.f;
          // With no play rate the tween was leading to a held pose, so arriving there is the end
          // of the animation.
          if (Ch->AnimRate == 0.f)
            ReportAnimEnd(c);
          continue;
        }
        // A negative rate is a looping rate per unit of the actor's speed: -0.01 at speed 400
        // advances 4 sequence lengths per second. The floor of 0.3 keeps the loop moving when the
        // actor stands still.
        if (Ch->AnimRate >= 0.f)
          Ch->AnimFrame += Ch->AnimRate * T;
        else
          Ch->AnimFrame += T * Max(-Ch->AnimRate * Actor->Velocity.Size(), 0.3f);
        if (Ch->bAnimNotify && Actor->Mesh && !Ch->bNotifyDisabled) {
          FMeshAnimSeq* Seq = AsSeq(GetAnimNamed(Ch->AnimSequence));
          Ch = &Channels(c);
          INT Best = -1;
          for (INT n = 0; Seq && n < Seq->Notifies.Num(); n++) {
            const FLOAT Time = Seq->Notifies(n).Time;
            // Picks the earliest notify in the span (Old, AnimFrame]. The open lower end matters:
            // the frame is then set to the notify's time, and the next pass must not find the same
            // notify again.
            if (Old < Time && Time <= Ch->AnimFrame && (Best < 0 || Time < Seq->Notifies(Best).Time))
              Best = n;
          }
          if (Best >= 0) {
            const FLOAT Time = Seq->Notifies(Best).Time;
            UAnimNotify* Notify = Seq->Notifies(Best).NotifyObject;
            // Steps back to the notify so that script sees the pose of that moment. From 0.2 to
            // 0.6 in 0.4 s with a notify at 0.3, the frame becomes 0.3 and 0.3 s remain.
            T = T * (Ch->AnimFrame - Time) / (Ch->AnimFrame - Old);
            Ch->AnimFrame = Time;
            // Above channel 0 a notify is run only if the channel has some blend weight. The step
            // is split at its time either way.
            if (Notify && (c == 0 || Ch->BlendAlpha > 0.f)) {
              NotifyChannel = c;
              Notify->Notify(this, Actor);
            }
            continue;
          }
        }
        if (Ch->AnimFrame < Ch->AnimLast)
          break;
        if (Ch->bAnimLoop) {
          if (Ch->AnimFrame < 1.f) {
            T = 0.f;  // waits between its last frame and the wrap
          } else {
            T = T * (Ch->AnimFrame - 1.f) / (Ch->AnimFrame - Old);
            Ch->AnimFrame = 0.f;
          }
          // The end of a loop is reported on crossing AnimLast, not on the wrap. With N = 10,
          // going from 0.85 to 0.95 reports it, and the later step from 0.95 past 1 wraps
          // silently.
          if (Old < Ch->AnimLast)
            ReportAnimEnd(c);
          continue;
        }
        const FLOAT OldRate = Ch->AnimRate;
        T = T * (Ch->AnimFrame - Ch->AnimLast) / (Ch->AnimFrame - Old);
        // The channel is parked on its last frame before the event is sent. The handler may start
        // a new animation on this very channel, and writes made after the call would overwrite it.
        Ch->AnimFrame = Ch->AnimLast;
        Ch->AnimRate = 0.f;
        if (OldRate > 0.f)
          ReportAnimEnd(c);
        break;
      }
      // Channel 0's replication hook is empty in this system.
    }
  }
  // Checked after the channel loop, when no more members are needed. Nothing may touch the
  // instance between the delete and the return.
  if (Status & STATUS_DeleteAfterUpdate) {
    // The actor's mesh replaced this instance from inside a notify.
    delete this;
    return 1;
  }
  Status = 0;
  return 1;
}

INT USkeletalMeshInstance::AnimForcePose(FName Sequence, FLOAT Frame, FLOAT Delta, INT Channel) {
  if (!ValidateAnimChannel(Channel) || !IsExistingChannel(Channel))
    return 0;
  UMeshAnimation* Anim = FindAnimObjectForSequence(Sequence);
  if (!Anim)
    return 0;
  // The pose is treated as having moved from Prev to Frame, and the notifies in between are run
  // before it is placed.
  const FLOAT Prev = Frame - Delta;
  for (INT i = 0;; i++) {
    // A notify may change or empty the sets, or the channels: the sequence
    // is found again by name before each, and the pose is not placed once
    // its sequence or channel is gone.
    FMeshAnimSeq* Seq = Anim->GetAnimSeq(Sequence);
    if (!Seq || i >= Seq->Notifies.Num())
      break;
    const FLOAT N = Seq->Notifies(i).Time;
    // Going forward, a negative Prev means the step came across the loop point: Frame 0.05 with
    // Delta 0.1 gives Prev = -0.05, so notifies after 0.95 fire too. Going backward covers just
    // [Frame, Prev), and a zero Delta fires nothing.
    const bool bFire = Delta > 0.f ? ((Prev < N && N <= Frame) || N > 1.f + Prev)
                       : Delta < 0.f ? (Frame <= N && N < Prev)
                                     : false;
    UAnimNotify* Notify = Seq->Notifies(i).NotifyObject;
    if (bFire && Notify && (Channel == 0 || Channels(Channel).BlendAlpha > 0.f)) {
      Notify->Notify(this, Actor);
      Anim = FindAnimObjectForSequence(Sequence);
      if (!Anim || !IsExistingChannel(Channel))
        return 0;
    }
  }
  MeshAnimChannel& Ch = Channels(Channel);
  Ch.LinkupIndex = FindLinkedAnimIndex(AnimLinkups, Anim);
  Ch.AnimFrame = Frame;
  Ch.AnimSequence = Sequence;
  return 1;
}

// ---- Controls and queries ---------------------------------------------------

INT USkeletalMeshInstance::StopAnimating(INT bClearAll) {
  for (INT c = 0; c < Channels.Num(); c++) {
    // Clearing the rates leaves AnimFrame alone, so the channels stay in their current pose.
    Channels(c).AnimRate = 0.f;
    Channels(c).TweenRate = 0.f;
  }
  if (bClearAll) {
    BoneDirectors.Empty();
    DirectionDirectors.Empty();
    // Starts at 1: channel 0 keeps its sequence and so still supplies a base pose.
    for (INT c = 1; c < Channels.Num(); c++) {
      Channels(c).BlendAlpha = 0.f;
      Channels(c).AnimSequence = NAME_None;
    }
  }
  return 1;
}

void USkeletalMeshInstance::ResetMesh() {
  bForceRefPose = 0;
  RootMotionLock = 0;
  bIgnoreMeshOffsets = 0;
  StopAnimating(1);
}

INT USkeletalMeshInstance::FreezeAnimAt(FLOAT Time, INT Channel) {
  if (!IsExistingChannel(Channel))
    return 0;
  MeshAnimChannel& Ch = Channels(Channel);
  // Time is given in frames and turned into a fraction: frame 5 of 20 becomes 0.25. If the channel
  // has no known sequence, Time is taken as a fraction already.
  if (FMeshAnimSeq* Seq = AsSeq(GetAnimNamed(Ch.AnimSequence)); Seq && Seq->FrameCount > 0.0001f)
    Time /= (FLOAT)Seq->FrameCount;
  Ch.AnimFrame = Clamp(Time, 0.f, 1.f);
  Ch.AnimRate = 0.f;
  Ch.TweenRate = 0.f;
  return 1;
}

// Saves both rates for ResumeAnim. The two calls must be paired, because each pause overwrites the
// saved values with the current rates.
void USkeletalMeshInstance::PauseAnim() {
  for (INT c = 0; c < Channels.Num(); c++) {
    MeshAnimChannel& Ch = Channels(c);
    Ch.PausedAnimRate = Ch.AnimRate;
    Ch.PausedTweenRate = Ch.TweenRate;
    Ch.AnimRate = Ch.TweenRate = 0.f;
  }
}

void USkeletalMeshInstance::ResumeAnim() {
  for (INT c = 0; c < Channels.Num(); c++) {
    Channels(c).AnimRate = Channels(c).PausedAnimRate;
    Channels(c).TweenRate = Channels(c).PausedTweenRate;
  }
}

INT USkeletalMeshInstance::IsAnimating(INT Channel) {
  if (!IsExistingChannel(Channel))
    return 0;
  const MeshAnimChannel& Ch = Channels(Channel);
  // The sign of AnimFrame selects the rate that counts: the tween rate below 0, the play rate from
  // 0 on. A held pose is therefore animating while it tweens in and not afterwards.
  return Ch.AnimSequence != NAME_None && (Ch.AnimFrame >= 0.f ? Ch.AnimRate : Ch.TweenRate) != 0.f;
}

INT USkeletalMeshInstance::IsAnimTweening(INT Channel) {
  return IsExistingChannel(Channel) && Channels(Channel).AnimFrame < 0.f && IsAnimating(Channel);
}

INT USkeletalMeshInstance::IsAnimLooping(INT Channel) {
  return IsExistingChannel(Channel) ? Channels(Channel).bAnimLoop : 0;
}

INT USkeletalMeshInstance::IsAnimPastLastFrame(INT Channel) {
  return IsExistingChannel(Channel) && Channels(Channel).AnimFrame >= Channels(Channel).AnimLast;
}

INT USkeletalMeshInstance::AnimStopLooping(INT Channel) {
  if (!IsExistingChannel(Channel))
    return 0;
  // The current cycle plays on; UpdateAnimation then parks the channel at AnimLast instead of
  // wrapping.
  Channels(Channel).bAnimLoop = 0;
  return 1;
}

FName USkeletalMeshInstance::GetActiveAnimSequence(INT Channel) { return GetAnimSequence(Channel); }
FName USkeletalMeshInstance::GetAnimSequence(INT Channel) {
  return IsExistingChannel(Channel) ? Channels(Channel).AnimSequence : NAME_None;
}
FLOAT USkeletalMeshInstance::GetActiveAnimRate(INT Channel) {
  return IsExistingChannel(Channel) ? Channels(Channel).AnimRate : 0.f;
}
FLOAT USkeletalMeshInstance::GetActiveAnimFrame(INT Channel) { return GetAnimFrame(Channel); }
FLOAT USkeletalMeshInstance::GetAnimFrame(INT Channel) {
  return IsExistingChannel(Channel) ? Channels(Channel).AnimFrame : 0.f;
}

void USkeletalMeshInstance::SetAnimFrame(INT Channel, FLOAT Frame, INT bFrameUnits) {
  if (!IsExistingChannel(Channel))
    return;
  if (bFrameUnits)
    if (FMeshAnimSeq* Seq = AsSeq(GetAnimNamed(Channels(Channel).AnimSequence)); Seq && Seq->FrameCount > 1)
      Frame /= (FLOAT)(Seq->FrameCount - 1);
  Channels(Channel).AnimFrame = Frame;
}

void USkeletalMeshInstance::SetAnimSequence(INT Channel, FName Sequence, INT bRootMotion) {
  if (!IsExistingChannel(Channel))
    return;
  FMeshAnimSeq* Seq = AsSeq(GetAnimNamed(Sequence));
  MeshAnimChannel& Ch = Channels(Channel);
  Ch.AnimSequence = Sequence;
  // SetAnimRate multiplies by this factor, so set the sequence first and the rate second. An
  // unknown or empty sequence gives 0, and SetAnimRate then yields 0 as well. The frame and the
  // current rate are not changed.
  Ch.RateFactor = Seq && Seq->FrameCount ? Seq->Rate / (FLOAT)Seq->FrameCount : 0.f;
  Ch.bRootMotion = bRootMotion;
}

void USkeletalMeshInstance::SetAnimRate(INT Channel, FLOAT Rate) {
  if (IsExistingChannel(Channel))
    Channels(Channel).AnimRate = Rate * Channels(Channel).RateFactor;
}

FLOAT USkeletalMeshInstance::GetAnimRateOnChannel(INT Channel) {
  // Creates the channel if it is missing, so this query can grow Channels.
  if (!ValidateAnimChannel(Channel))
    return 30.f;
  FMeshAnimSeq* Seq = AsSeq(GetAnimNamed(Channels(Channel).AnimSequence));
  return Seq && Seq->Rate != 0.f ? Seq->Rate : 30.f;
}

INT USkeletalMeshInstance::EnableChannelNotify(INT Channel, INT bEnable) {
  if (!ValidateAnimChannel(Channel))
    return 0;
  // Mutes both the notifies run by UpdateAnimation and the channel's end event. AnimForcePose does
  // not look at this flag.
  Channels(Channel).bNotifyDisabled = !bEnable;
  return 1;
}

INT USkeletalMeshInstance::LockRootMotion(INT bLock) {
  RootMotionLock = bLock;
  return 1;
}

INT USkeletalMeshInstance::SetBlendParams(INT Channel, FLOAT Alpha, FLOAT InTime, FLOAT OutTime, FName BoneName,
                                          INT bGlobalPose) {
  // Channel 0 is refused; blending applies to the channels above it.
  if (Channel == 0 || !ValidateAnimChannel(Channel))
    return 0;
  MeshAnimChannel& Ch = Channels(Channel);
  Ch.BlendAlpha = Alpha;
  Ch.BlendInTime = Min(InTime, 1.f);
  Ch.BlendOutTime = Min(OutTime, 1.f);
  // A bone name that is not found (negative index) falls back to bone 0.
  Ch.StartBone = Max(MatchRefBone(BoneName), 0);
  Ch.bGlobalPose = bGlobalPose != 0;
  // A fade still running from BlendToAlpha is cancelled, since it would pull the new alpha towards
  // its old target.
  Ch.bBlending = 0;
  return 1;
}

void USkeletalMeshInstance::SetBlendAlpha(INT Channel, FLOAT Alpha) {
  if (IsExistingChannel(Channel))
    Channels(Channel).BlendAlpha = Clamp(Alpha, 0.f, 1.f);
}

FLOAT USkeletalMeshInstance::GetBlendAlpha(INT Channel) {
  return IsExistingChannel(Channel) ? Channels(Channel).BlendAlpha : 0.f;
}

void USkeletalMeshInstance::UpdateBlendAlpha(INT Channel, FLOAT Target, FLOAT Step) {
  if (!IsExistingChannel(Channel))
    return;
  FLOAT& Alpha = Channels(Channel).BlendAlpha;
  // Snapping within one step prevents overshoot: 0.95 towards 1 with a step of 0.1 lands on 1, not
  // 1.05.
  if (Abs(Alpha - Target) <= Step)
    Alpha = Target;
  else
    Alpha += Alpha < Target ? Step : -Step;
}

// Only records the goal; UpdateAnimation moves the alpha there from its present value over Time
// seconds.
void USkeletalMeshInstance::BlendToAlpha(INT Channel, FLOAT Target, FLOAT Time) {
  if (!IsExistingChannel(Channel))
    return;
  MeshAnimChannel& Ch = Channels(Channel);
  Ch.BlendTarget = Target;
  Ch.BlendTimeLeft = Time;
  Ch.bBlending = 1;
}

void USkeletalMeshInstance::CopyAnimation(INT From, INT To) {
  if (!IsExistingChannel(From) || !ValidateAnimChannel(To))
    return;
  // Taken after ValidateAnimChannel, which may have moved the array. The target keeps its own
  // start bone, bGlobalPose, in and out times, notify mute, root motion setting and paused rates.
  const MeshAnimChannel S = Channels(From);
  MeshAnimChannel& D = Channels(To);
  D.AnimSequence = S.AnimSequence;
  D.LinkupIndex = S.LinkupIndex;
  D.AnimRate = S.AnimRate;
  D.RateFactor = S.RateFactor;
  D.AnimFrame = S.AnimFrame;
  D.BlendAlpha = S.BlendAlpha;
  D.AnimLast = S.AnimLast;
  D.bAnimNotify = S.bAnimNotify;
  D.bAnimLoop = S.bAnimLoop;
  D.TweenRate = S.TweenRate;
  D.OldAnimRate = S.OldAnimRate;
  D.bBlending = S.bBlending;
  D.BlendTarget = S.BlendTarget;
  D.BlendTimeLeft = S.BlendTimeLeft;
}

// ---- Mesh and lifetime ------------------------------------------------------

void USkeletalMeshInstance::SetMesh(UMesh* InMesh) {
  Mesh = InMesh;
  // These arrays describe bones of the old skeleton and are dropped. Channels and linked sets
  // survive, and their bone links are rebuilt for the new mesh.
  LocalRotations.Empty();
  LocalPositions.Empty();
  SpaceBases.Empty();
  BoneScalers.Empty();
  BoneDirectors.Empty();
  DirectionDirectors.Empty();
  if (Mesh)
    ActualizeAnimLinkups();
}

void USkeletalMeshInstance::SetScale(FVector Scale) {
  // The scale is written to the mesh itself, so other instances of the same mesh share it.
  if (ULodMesh* LodMesh = Cast<ULodMesh>(Mesh))
    LodMesh->MeshScale = Scale;
}

void USkeletalMeshInstance::Destroy() {
  // Takes the instance as its argument, so it runs before the base class tears the instance down.
  KTermSkeletonKinetic(this);
  ULodMeshInstance::Destroy();
}

static FArchive& operator<<(FArchive& Ar, MeshAnimChannel& C) {
  Ar << C.LinkupIndex << C.AnimSequence << C.AnimRate << C.AnimFrame << C.AnimLast << C.TweenRate << C.OldAnimRate
     << C.RateFactor << C.PausedAnimRate << C.PausedTweenRate << C.bAnimLoop << C.bAnimNotify << C.bBlending
     << C.bNotifyDisabled << C.bGlobalPose << C.BlendAlpha << C.BlendInTime << C.BlendOutTime << C.BlendTimeLeft
     << C.BlendTarget << C.TweenAlpha << C.StartBone << C.TweenStartFrame << C.TweenSequence << C.bRootMotion;
  return Ar << C.LastRootKeyLocation << C.LastRootKeyRotation << C.RootDelta << C.RootKeyRotation
            << C.LastRootKeyTime;
}

static FArchive& operator<<(FArchive& Ar, MeshBoneScaler& S) {
  return Ar << S.Bone << S.BoneName << S.Scale << S.ScalerExtra;
}

// Stored without its space flag.
static FArchive& operator<<(FArchive& Ar, MeshBoneDirector& D) {
  return Ar << D.Bone << D.BoneName << D.Rotation.Pitch << D.Rotation.Yaw << D.Rotation.Roll << D.Offset
            << D.RotationAlpha << D.OffsetAlpha;
}

void USkeletalMeshInstance::Serialize(FArchive& Ar) {
  ULodMeshInstance::Serialize(Ar);
  // Persistent archives get nothing beyond the base data. The rest is for other archives, such as
  // those that walk object references, which is how the linked sets and meshes become known to
  // them.
  if (Ar.IsPersistent())
    return;
  for (INT i = 0; i < AnimLinkups.Num(); i++)
    Ar << (UObject*&)AnimLinkups(i).Anim << (UObject*&)AnimLinkups(i).LinkedMesh;
  Ar << Channels << BoneScalers << BoneDirectors << LODIndex << LODLevel << LocalRotations << LocalPositions;
  TArray<INT> Kept;  // an integer array stored beside the local pose
  Ar << Kept << DebugJointPositions << DebugJointParents << SpaceBases;
}
