// The notify classes and their script tables.
#include "Engine/Animation/AnimNotify.h"

#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Client/Sound.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Game/Engine.h"
#include "Engine/Game/Level.h"
#include "Engine/Actors/Info.h"
#include "Engine/Scene/SceneManager.h"
#include "Engine/World/Emitter.h"

IMPLEMENT_CLASS(UAnimNotify)
IMPLEMENT_CLASS(UAnimNotify_Effect)
IMPLEMENT_CLASS(UAnimNotify_DestroyEffect)
IMPLEMENT_CLASS(UAnimNotify_Sound)
IMPLEMENT_CLASS(UAnimNotify_Script)
IMPLEMENT_CLASS(UAnimNotify_Scripted)
IMPLEMENT_CLASS(UAnimNotify_MatSubAction)

BEGIN_SCRIPT_LAYOUT(UAnimNotify)
  SCRIPT_PROPERTY(Revision, 0)
END_SCRIPT_LAYOUT(UAnimNotify)

BEGIN_SCRIPT_LAYOUT(UAnimNotify_Effect)
  SCRIPT_CLASS(EffectClass, AActor, CPF_Edit)
  SCRIPT_PROPERTY(Bone, CPF_Edit)
  SCRIPT_PROPERTY(OffsetLocation, CPF_Edit)
  SCRIPT_PROPERTY(OffsetRotation, CPF_Edit)
  SCRIPT_BOOL(EffectFlags, bAttach, ThisClass::bAttach, CPF_Edit)
  SCRIPT_PROPERTY(EffectTag, CPF_Edit)
  SCRIPT_PROPERTY(EffectDrawScale, CPF_Edit)
  SCRIPT_PROPERTY(EffectDrawScale3D, CPF_Edit)
  SCRIPT_PROPERTY(EffectWord, 0)
END_SCRIPT_LAYOUT(UAnimNotify_Effect)

BEGIN_SCRIPT_LAYOUT(UAnimNotify_DestroyEffect)
  SCRIPT_PROPERTY(DestroyTag, CPF_Edit)
  SCRIPT_BOOL(DestroyFlags, bExpireParticles, ThisClass::bExpireParticles, CPF_Edit)
END_SCRIPT_LAYOUT(UAnimNotify_DestroyEffect)

BEGIN_SCRIPT_LAYOUT(UAnimNotify_Sound)
  SCRIPT_PROPERTY(Sound, CPF_Edit)
  SCRIPT_PROPERTY(SoundWord, 0)
  SCRIPT_PROPERTY(Volume, CPF_Edit)
  SCRIPT_PROPERTY(Radius, CPF_Edit)
END_SCRIPT_LAYOUT(UAnimNotify_Sound)

BEGIN_SCRIPT_LAYOUT(UAnimNotify_Script)
  SCRIPT_PROPERTY(NotifyName, CPF_Edit)
END_SCRIPT_LAYOUT(UAnimNotify_Script)

SCRIPT_LAYOUT_EMPTY(UAnimNotify_Scripted)

BEGIN_SCRIPT_LAYOUT(UAnimNotify_MatSubAction)
  SCRIPT_PROPERTY(SubAction, CPF_Edit)
END_SCRIPT_LAYOUT(UAnimNotify_MatSubAction)

void UAnimNotify::PostEditChange() {
  UObject::PostEditChange();
  Revision++;
}

// ---- What each notify does --------------------------------------------------

void UAnimNotify_Effect::Notify(UMeshInstance* Instance, AActor* Owner) {
  // EffectClass may be unset in the notify, and spawning needs the owner's level.
  if (!EffectClass || !Owner || !Owner->XLevel)
    return;
  FVector L = Owner->Location;
  FRotator R = Owner->Rotation;
  USkeletalMeshInstance* Skel = Cast<USkeletalMeshInstance>(Instance);
  const bool bAttached = (EffectFlags & bAttach) != 0;
  // The spawn point has three cases. Without a bone the offsets apply to the owner's frame; with a
  // bone and no attachment they apply to the bone's frame; otherwise the effect starts at the
  // owner's own location and rotation, and an attached one gets its offsets after the spawn.
  if (Bone == NAME_None) {
    const FCoords C = GMath.UnitCoords * R;
    L = L + OffsetLocation.TransformVectorBy(C);
    R = ((GMath.UnitCoords / OffsetRotation) * C).OrthoRotation();
  } else if (Skel && !bAttached) {
    const FCoords B = Skel->GetBoneCoords((DWORD)Skel->MatchRefBone(Bone));
    const FCoords I = B.Inverse();
    L = B.Origin + OffsetLocation.TransformVectorBy(I);
    R = ((GMath.UnitCoords / OffsetRotation) * I).OrthoRotation();
  }
  // The notify's owner becomes the effect's Owner. Together with the tag set below, that is what
  // UAnimNotify_DestroyEffect searches by.
  AActor* Effect = Owner->XLevel->SpawnActor(EffectClass, NAME_None, L, R, nullptr, 0, 0, Owner, nullptr);
  if (!Effect)
    return;
  // Without an EffectTag the spawned actor keeps the tag it came with.
  if (EffectTag != NAME_None)
    Effect->Tag = EffectTag;
  Effect->DrawScale = EffectDrawScale;
  Effect->DrawScale3D = EffectDrawScale3D;
  if (bAttached && Skel && Bone != NAME_None) {
    Owner->AttachToBone(Effect, Bone);
    // Written after the attachment, so the notify's offsets are the values that remain.
    Effect->RelativeLocation = OffsetLocation;
    Effect->RelativeRotation = OffsetRotation;
  }
}

void UAnimNotify_DestroyEffect::Notify(UMeshInstance* Instance, AActor* Owner) {
  if (DestroyTag == NAME_None || !Owner || !Owner->XLevel)
    return;
  ULevel* Level = Owner->XLevel;
  // Visits the list from the end, so an entry dropped from it during the loop cannot make the walk
  // skip another.
  for (INT i = Level->Actors.Num() - 1; i >= 0; i--) {
    AActor* A = Level->Actors(i);
    // Both owner and tag must match, so effects of the same tag belonging to other actors survive.
    if (!A || A->Owner != Owner || A->Tag != DestroyTag)
      continue;
    // With the flag set an emitter gets Kill rather than being destroyed outright; other actors
    // are destroyed either way.
    if ((DestroyFlags & bExpireParticles) && Cast<AEmitter>(A))
      ((AEmitter*)A)->Kill();
    else
      Level->DestroyActor(A, 0);
  }
}

void UAnimNotify_Sound::Notify(UMeshInstance* Instance, AActor* Owner) {
  if (!Sound || !Owner || !Owner->XLevel || !Owner->XLevel->Engine || !Owner->XLevel->Engine->AudioDevice)
    return;
  // On a network client this notify plays nothing.
  if (Owner->LevelInfo && Owner->LevelInfo->NetworkMode == NM_Client)
    return;
  // A radius of 0 selects the audio default.
  const FLOAT SoundRadius = Radius ? (FLOAT)Radius : GAudioDefaultRadius;
  Owner->PlayOwnedSoundNative(Sound, 0, Volume, 0, SoundRadius, 1.f, 1, 0, NAME_None);
}

namespace {

// Calls F on Target with a zeroed parameter record of F's size: a function
// with parameters never reads past an empty record.
void CallWithZeroedParms(UObject* Target, UFunction* F) {
  TArray<BYTE> Parms;
  // At least one byte is allocated, so the record has an address even for a function without
  // parameters.
  Parms.AddZeroed(Max<INT>(F->ParmsSize, 1));
  Target->ProcessEvent(F, Parms.GetData());
}

}  // namespace

void UAnimNotify_Script::Notify(UMeshInstance* Instance, AActor* Owner) {
  if (NotifyName == NAME_None || !Owner)
    return;
  UFunction* F = Cast<UFunction>(Owner->FindObjectField(NotifyName, 0));
  if (!F)
    return;
  if (F->FunctionFlags & FUNC_Delegate) {
    // For a NotifyName of Fire the property looked up is __Fire__Delegate; its offset locates the
    // delegate's value inside the owner.
    const FString PropName = FString::Printf("__%s__Delegate", *NotifyName);
    UDelegateProperty* P = FindField<UDelegateProperty>(Owner->GetClass(), *PropName);
    // Without its property there is no delegate to call.
    if (P)
      Owner->ProcessDelegate(NotifyName, (FScriptDelegate*)((BYTE*)Owner + P->Offset), nullptr);
    // Returns even without a property, so a delegate's function is never called directly as an
    // ordinary one.
    return;
  }
  CallWithZeroedParms(Owner, F);
}

void UAnimNotify_Scripted::Notify(UMeshInstance* Instance, AActor* Owner) {
  // Looked up on the notify object itself, not on the owner, so each script subclass supplies its
  // own behaviour.
  UFunction* F = Cast<UFunction>(FindObjectField(FName("Notify"), 0));
  // A subclass without a Notify event does nothing.
  if (!F)
    return;
  TArray<BYTE> Parms;
  // The record has room for one pointer even if the event declares no parameters, because Owner is
  // written into it unconditionally. A null Owner is passed on to script as it is.
  Parms.AddZeroed(Max<INT>(F->ParmsSize, (INT)sizeof(AActor*)));
  *(AActor**)Parms.GetData() = Owner;
  ProcessEvent(F, Parms.GetData());
}

void UAnimNotify_MatSubAction::Notify(UMeshInstance* Instance, AActor* Owner) {
  if (!SubAction || !Owner || !Owner->XLevel)
    return;
  ULevel* Level = Owner->XLevel;
  for (INT i = 0; i < Level->Actors.Num(); i++) {
    AActor* A = Level->Actors(i);
    // Managers that are being destroyed are skipped, so the sub-action cannot be handed to one
    // that is going away.
    if (!A || (A->ActorFlags2 & AActor::bBeingDestroyed) || A->IsPendingKill() ||
        !A->IsA(ASceneManager::StaticClass()))
      continue;
    ASceneManager* Scene = static_cast<ASceneManager*>(A);
    if (!(Scene->SceneFlags & ASceneManager::bPlaying))
      continue;
    // The notify's own object is queued, not a copy, so firing again overwrites the fractions set
    // below.
    Scene->ActiveSubActions.AddItem(SubAction);
    const FLOAT T = Scene->SceneClock, S = Scene->SceneLength;
    // Turns seconds into fractions of the scene: clock 4, length 20 and duration 2 give start 0.2,
    // end 0.3 and span 0.1. The end is not clamped; at clock 19 it is 1.05.
    SubAction->StartFraction = T / S;
    SubAction->EndFraction = (T + SubAction->Duration) / S;
    SubAction->SpanFraction = SubAction->EndFraction - SubAction->StartFraction;
    SubAction->Status = 1;
    // The first playing scene manager takes the sub-action; later ones are not considered.
    return;
  }
}
