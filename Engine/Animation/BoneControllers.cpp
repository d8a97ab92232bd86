// Bone controllers of the skeletal mesh instance (scalers, rotation and
// offset controllers before the hierarchy is composed, direction controllers
// while it is), bone names, the bone, tag, joint and root queries, the
// mesh-to-world matrix and the placement of actors attached to bones.
#include "Core/Foundation/CoreGlobals.h"
#include "Core/Object/Class.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionHash.h"

namespace {

constexpr INT MAX_DIRECTORS = 256;
// Highest slot SetBoneScale accepts, itself included, so slots run from 0 to 256.
constexpr INT MAX_SCALER_SLOT = 256;

// Linear search by name. The pointer refers into the array itself, so it holds only until an entry
// is added to or removed from List.
MeshBoneDirector* FindDirector(TArray<MeshBoneDirector>& List, FName BoneName) {
  for (INT i = 0; i < List.Num(); i++)
    if (List(i).BoneName == BoneName)
      return &List(i);
  return nullptr;
}

MeshBoneDirector* FindOrAddDirector(TArray<MeshBoneDirector>& List, FName BoneName, INT Bone) {
  if (MeshBoneDirector* D = FindDirector(List, BoneName))
    return D;
  // A new entry starts zeroed, with both alphas 0, and so has no effect until the caller sets an
  // alpha. An entry found by name above keeps its stored Bone.
  MeshBoneDirector* D = &List(List.AddZeroed());
  D->Bone = Bone;
  D->BoneName = BoneName;
  return D;
}

// The rotation as a frame: unit coordinates undone by the scaled rotator.
FCoords RotationFrame(const FRotator& Rotation, FLOAT Alpha) { return GMath.UnitCoords / (Rotation * Alpha); }

// Works on a copy and leaves Origin as it was. Dropping the axis lengths removes scale, so a frame
// built from the result only turns.
FCoords NormalizedAxes(FCoords C) {
  C.XAxis = C.XAxis.SafeNormal();
  C.YAxis = C.YAxis.SafeNormal();
  C.ZAxis = C.ZAxis.SafeNormal();
  return C;
}

}  // namespace

// Resolves a tag or bone name to an index in RefSkeleton, or -1. Tags are tried first, so a tag
// that shares its name with a bone leads to the tag's bone. A tag with no entry in TagBoneNames is
// looked up as NAME_None.
INT USkeletalMesh::MatchRefBone(FName Name) {
  if (Name == NAME_None)
    return -1;
  for (INT t = 0; t < TagNames.Num(); t++)
    if (TagNames(t) == Name) {
      Name = t < TagBoneNames.Num() ? TagBoneNames(t) : NAME_None;
      break;
    }
  for (INT b = 0; b < RefSkeleton.Num(); b++)
    if (RefSkeleton(b).Name == Name)
      return b;
  return -1;
}

INT USkeletalMeshInstance::MatchRefBone(FName BoneName) {
  USkeletalMesh* SkelMesh = Cast<USkeletalMesh>(Mesh);
  // A mesh that is not skeletal gives -1, the same answer as an unknown bone, so callers need only
  // one test.
  return SkelMesh ? SkelMesh->MatchRefBone(BoneName) : -1;
}

// ---- Controllers ------------------------------------------------------------

INT USkeletalMeshInstance::SetBoneRotation(FName BoneName, FRotator Rotation, INT Space, FLOAT Alpha) {
  if (BoneDirectors.Num() >= MAX_DIRECTORS)
    return 0;
  // NAME_None stands for bone 0 here, while SetBoneLocation passes it to MatchRefBone and gets -1.
  const INT Bone = BoneName == NAME_None ? 0 : MatchRefBone(BoneName);
  if (Bone < 0)
    return 0;
  // Rotation and offset of a bone share one entry. The lookup comes first so that OffsetAlpha is
  // cleared only on a new entry; an existing one keeps the offset set by SetBoneLocation.
  MeshBoneDirector* D = FindDirector(BoneDirectors, BoneName);
  if (!D) {
    D = FindOrAddDirector(BoneDirectors, BoneName, Bone);
    D->OffsetAlpha = 0.f;
  }
  D->bWorldSpace = Space;
  D->RotationAlpha = Alpha;
  D->Rotation = Rotation;
  return 1;
}

INT USkeletalMeshInstance::SetBoneLocation(FName BoneName, FVector Offset, FLOAT Alpha) {
  if (BoneDirectors.Num() >= MAX_DIRECTORS)
    return 0;
  const INT Bone = MatchRefBone(BoneName);
  if (Bone < 0)
    return 0;
  // The mirror of SetBoneRotation: a rotation already set on this bone survives, and only a new
  // entry starts with RotationAlpha at 0.
  MeshBoneDirector* D = FindDirector(BoneDirectors, BoneName);
  if (!D) {
    D = FindOrAddDirector(BoneDirectors, BoneName, Bone);
    D->RotationAlpha = 0.f;
  }
  D->OffsetAlpha = Alpha;
  D->Offset = Offset;
  return 1;
}

INT USkeletalMeshInstance::SetBoneDirection(FName BoneName, FRotator Rotation, FVector Offset, FLOAT Alpha,
                                            INT Space) {
  if (DirectionDirectors.Num() >= MAX_DIRECTORS)
    return 0;
  const INT Bone = BoneName == NAME_None ? 0 : MatchRefBone(BoneName);
  if (Bone < 0)
    return 0;
  // Zero rotation together with zero offset is the request to remove the controller. It returns 1
  // even when there was none.
  const bool bNoRotation = Rotation.IsZero();
  const bool bNoOffset = Offset.IsZero();
  if (bNoRotation && bNoOffset) {
    if (MeshBoneDirector* D = FindDirector(DirectionDirectors, BoneName))
      DirectionDirectors.Remove(INT(D - &DirectionDirectors(0)));
    return 1;
  }
  MeshBoneDirector* D = FindOrAddDirector(DirectionDirectors, BoneName, Bone);
  D->bWorldSpace = Space;
  // A part that is zero gets alpha 0, which makes ApplyDirectionControllers skip it. A call with
  // only an offset therefore leaves the bone's axes alone, and it also replaces a rotation set
  // earlier.
  D->RotationAlpha = bNoRotation ? 0.f : Alpha;
  D->OffsetAlpha = bNoOffset ? 0.f : Alpha;
  D->Rotation = Rotation;
  D->Offset = Offset;
  return 1;
}

INT USkeletalMeshInstance::SetBoneScale(INT Slot, FVector Scale, FName BoneName) {
  if (Slot < 0 || Slot > MAX_SCALER_SLOT)
    return 0;
  // Fills the gap up to Slot: slot 3 on an empty list adds entries 0 to 3. Each needs Bone set to
  // -1, since a zeroed entry would name bone 0, the root.
  while (BoneScalers.Num() <= Slot) {
    MeshBoneScaler& Empty = BoneScalers(BoneScalers.AddZeroed());
    Empty.Bone = -1;
  }
  MeshBoneScaler& S = BoneScalers(Slot);
  // Unit scale or no name frees the slot but does not shorten the list, so other slots keep their
  // numbers. A name that matches no bone leaves the slot unchanged.
  if (Scale == FVector(1.f, 1.f, 1.f) || BoneName == NAME_None) {
    S.Bone = -1;
    S.BoneName = NAME_None;
  } else if (const INT Bone = MatchRefBone(BoneName); Bone >= 0) {
    S.Bone = Bone;
    S.BoneName = BoneName;
    S.Scale = Scale;
  }
  return 1;
}

void USkeletalMeshInstance::ApplyBoneControllers() {
  // Stored bone indices are checked against the current frame count in both loops, since the
  // controllers were set independently of this pose.
  const INT NumFrames = SpaceBases.Num();
  for (INT i = 0; i < BoneScalers.Num(); i++) {
    const MeshBoneScaler& S = BoneScalers(i);
    if (S.Bone >= 0 && S.Bone < NumFrames) {
      // Scalers multiply in place, so two slots on one bone combine: X scales of 2 and 3 give 6.
      // Origin is not scaled.
      FCoords& F = SpaceBases(S.Bone);
      F.XAxis *= S.Scale.X;
      F.YAxis *= S.Scale.Y;
      F.ZAxis *= S.Scale.Z;
    }
  }
  for (INT i = 0; i < BoneDirectors.Num(); i++) {
    const MeshBoneDirector& D = BoneDirectors(i);
    if (D.Bone < 0 || D.Bone >= NumFrames)
      continue;
    FCoords& F = SpaceBases(D.Bone);
    if (D.RotationAlpha > 0.f) {
      // The product below replaces the whole frame, origin included. Putting the old origin back
      // makes the bone turn in place.
      const FVector Origin = F.Origin;
      F = RotationFrame(D.Rotation, D.RotationAlpha) * F.Transpose();
      F.Origin = Origin;
    }
    if (D.OffsetAlpha > 0.f)
      F.Origin += D.Offset * D.OffsetAlpha;
  }
}

void USkeletalMeshInstance::ApplyDirectionControllers(INT Bone) {
  // Bone 0 is passed over as well as indices outside the pose. The bone's frame must already hold
  // its composed value, as the world space conversions below rely on MeshCoords.
  if (Bone <= 0 || Bone >= SpaceBases.Num())
    return;
  for (INT i = 0; i < DirectionDirectors.Num(); i++) {
    const MeshBoneDirector& D = DirectionDirectors(i);
    if (D.Bone != Bone)
      continue;
    FCoords& F = SpaceBases(Bone);
    if (D.RotationAlpha > 0.f) {
      FCoords R = NormalizedAxes(RotationFrame(D.Rotation, D.RotationAlpha));
      // In world space the result is built from MeshCoords and the rotation alone, so the bone's
      // animated orientation is replaced. Otherwise the rotation is composed with the bone's
      // present frame. Only the axes are copied back, which keeps the origin.
      R = D.bWorldSpace ? NormalizedAxes(MeshCoords.Transpose()) * R : R * F.Transpose();
      F.XAxis = R.XAxis;
      F.YAxis = R.YAxis;
      F.ZAxis = R.ZAxis;
    }
    // The offset is taken as a world vector whatever bWorldSpace says, and the inverse of
    // MeshCoords brings it into mesh space. With alpha 0.5 half of it is added.
    if (D.OffsetAlpha > 0.f)
      F.Origin += D.Offset.TransformVectorBy(MeshCoords.Inverse()) * D.OffsetAlpha;
  }
}

// ---- Queries ----------------------------------------------------------------

void USkeletalMeshInstance::RefreshStalePose() {
  // A pose stamped with the current tick is reused, so repeated queries in a tick need not
  // evaluate it again. Without an actor nothing is evaluated and the queries work on the frames
  // there are.
  if (Actor && (!SpaceBases.Num() || LastPoseTick < GTicks)) {
    INT LODRequest = 0;
    GetFrame(Actor, nullptr, nullptr, 0, LODRequest, 2);
  }
}

void USkeletalMeshInstance::ForceBoneRefresh(bool bFull) {
  if (Actor) {
    // A forced refresh re-evaluates even within the tick.
    LastPoseTick = GTicks - 1;
    INT LODRequest = 0;
    GetFrame(Actor, nullptr, nullptr, 0, LODRequest, bFull ? 4 : 2);
  }
}

FCoords USkeletalMeshInstance::GetBoneCoords(DWORD BoneIndex) {
  RefreshStalePose();
  // The index is unsigned, so a -1 from MatchRefBone becomes a huge value and fails this test too.
  if (BoneIndex >= (DWORD)SpaceBases.Num())
    return GMath.UnitCoords;
  FMatrix M;
  MeshToWorld(M);
  const FCoords& B = SpaceBases(BoneIndex);
  const FMatrix BoneMatrix = B.Matrix();
  FCoords Out;
  // The origin takes the full matrix, translation included. The axes go through TransformNormal,
  // which leaves translation out, and are normalized so that bone and actor scale do not show in
  // them.
  Out.Origin = M.TransformFVector(B.Origin);
  Out.XAxis = M.TransformNormal(BoneMatrix.TransformNormal(FVector(1.f, 0.f, 0.f))).SafeNormal();
  Out.YAxis = M.TransformNormal(BoneMatrix.TransformNormal(FVector(0.f, 1.f, 0.f))).SafeNormal();
  Out.ZAxis = M.TransformNormal(BoneMatrix.TransformNormal(FVector(0.f, 0.f, 1.f))).SafeNormal();
  return Out;
}

FRotator USkeletalMeshInstance::GetBoneRotation(DWORD BoneIndex, INT Space) {
  RefreshStalePose();
  if (BoneIndex >= (DWORD)SpaceBases.Num())
    return FRotator(0, 0, 0);
  // Goes from bone to world through MeshCoords, not through the matrix of MeshToWorld that
  // GetBoneCoords uses.
  return (SpaceBases(BoneIndex).Transpose() * MeshCoords).OrthoRotation();
}

FCoords USkeletalMeshInstance::GetTagCoords(FName Tag) {
  RefreshStalePose();
  USkeletalMesh* SkelMesh = Cast<USkeletalMesh>(Mesh);
  if (!SkelMesh)
    return GMath.UnitCoords;
  // Only tags are searched: a plain bone name yields unit coordinates, as does a tag whose bone or
  // stored frame is out of range.
  for (INT t = 0; t < SkelMesh->TagNames.Num(); t++) {
    if (SkelMesh->TagNames(t) != Tag)
      continue;
    const INT Bone = MatchRefBone(Tag);
    if (Bone < 0 || Bone >= SpaceBases.Num() || t >= SkelMesh->TagCoords.Num())
      break;
    // The tag frame is relative to its bone, so it is first placed on the bone in mesh space and
    // then taken through MeshCoords.
    return SkelMesh->TagCoords(t).ApplyPivot(SpaceBases(Bone)) * MeshCoords;
  }
  return GMath.UnitCoords;
}

INT USkeletalMeshInstance::GetMeshJointsAndNormals(AActor* Owner, TArray<FVector>* Out, INT Unused) {
  Out->Empty();
  USkeletalMesh* SkelMesh = Cast<USkeletalMesh>(Mesh);
  if (!SkelMesh || !SkelMesh->LODModels.Num())
    return 0;
  INT LODRequest = 0;
  GetFrame(Owner, nullptr, nullptr, 0, LODRequest, 1);
  const INT N = Min(SpaceBases.Num(), SkelMesh->RefSkeleton.Num());
  // The root is left out unless it is the only bone. With 20 bones the result is 19 joints and 38
  // vectors, as each joint adds its origin and then a direction; the return value counts joints.
  const INT First = N > 1 ? 1 : 0;
  for (INT b = First; b < N; b++) {
    // A bone without a usable parent gets the X axis as its direction, which keeps the pairs in
    // Out complete.
    const INT Parent = SkelMesh->RefSkeleton(b).ParentIndex;
    const FVector Origin = SpaceBases(b).Origin;
    Out->AddItem(Origin);
    Out->AddItem(Parent == b || Parent < 0 || Parent >= N ? FVector(1.f, 0.f, 0.f)
                                                          : (SpaceBases(Parent).Origin - Origin).SafeNormal());
  }
  return N - First;
}

void USkeletalMeshInstance::MeshToWorld(FMatrix& M) {
  USkeletalMesh* SkelMesh = Cast<USkeletalMesh>(Mesh);
  if (!SkelMesh || !Actor) {
    M = FMatrix::Identity;
    return;
  }
  // Factors apply from left to right: scale, mesh rotation, actor rotation, then translation.
  // Changing the order would, for instance, scale along turned axes.
  const FVector Scale = SkelMesh->MeshScale * Actor->DrawScale * Actor->DrawScale3D;
  if (bIgnoreMeshOffsets) {
    M = FScaleMatrix(Scale) * FRotationMatrix(Actor->Rotation) * FTranslationMatrix(Actor->Location);
    return;
  }
  M = FScaleMatrix(Scale) * FRotationMatrix(SkelMesh->MeshRotation) * FRotationMatrix(Actor->Rotation) *
      FTranslationMatrix(Actor->Location + Actor->PivotOffset);
  // Put in front, the origin shift happens before scaling. With MeshOrigin Z 10 and scale 2, a
  // point at Z 15 becomes 5 and then 10.
  if (!bIgnoreMeshOrigin)
    M = FTranslationMatrix(-SkelMesh->MeshOrigin) * M;
}

FVector USkeletalMeshInstance::GetRootLocation() {
  if (bRootDirty) {
    INT LODRequest = 0;
    GetFrame(Actor, nullptr, nullptr, 0, LODRequest, 3);
  }
  return RootLocation;
}

FRotator USkeletalMeshInstance::GetRootRotation() {
  if (bRootDirty) {
    INT LODRequest = 0;
    GetFrame(Actor, nullptr, nullptr, 0, LODRequest, 3);
  }
  return RootRotation;
}

FVector USkeletalMeshInstance::GetRootLocationDelta() {
  if (bRootDirty) {
    INT LODRequest = 0;
    GetFrame(Actor, nullptr, nullptr, 0, LODRequest, 3);
    // On this path the delta is a mesh space vector, turned and scaled into world space without
    // translation. LastRootLocation is not touched.
    FMatrix M;
    MeshToWorld(M);
    return M.TransformNormal(RootMotionDelta);
  }
  // Reading the delta consumes it: a root gone from X 10 to X 14 gives 4, and a second call gives
  // 0 until the root moves again.
  const FVector Delta = RootLocation - LastRootLocation;
  LastRootLocation = RootLocation;
  return Delta;
}

FRotator USkeletalMeshInstance::GetRootRotationDelta() {
  if (bRootDirty) {
    INT LODRequest = 0;
    GetFrame(Actor, nullptr, nullptr, 0, LODRequest, 3);
  }
  return FRotator(0, 0, 0);
}

UBOOL USkeletalMeshInstance::IsRootMotion() {
  for (INT c = 0; c < Channels.Num(); c++)
    if (Channels(c).bRootMotion && Channels(c).AnimSequence != NAME_None)
      return 1;
  return 0;
}

// ---- Attachments ------------------------------------------------------------

INT USkeletalMesh::SetAttachmentLocation(AActor* Base, AActor* Attachment) {
  const FName Name = Attachment->AttachBoneName;
  // A name that is a bone and not a tag keeps the unit frame, so the actor attaches to the bone's
  // own frame.
  FCoords TagFrame = GMath.UnitCoords;
  for (INT t = 0; t < TagNames.Num(); t++)
    if (TagNames(t) == Name) {
      if (t < TagCoords.Num())
        TagFrame = TagCoords(t);
      break;
    }
  const INT Bone = MatchRefBone(Name);
  // MeshGetInstance makes an instance if Base has none for this mesh. On failure the attachment is
  // left where it was.
  USkeletalMeshInstance* Inst = Cast<USkeletalMeshInstance>(MeshGetInstance(Base));
  if (Bone < 0 || !Inst || Bone >= Inst->SpaceBases.Num())
    return 0;
  FCoords C = TagFrame.ApplyPivot(Inst->SpaceBases(Bone));
  C.Origin += Attachment->RelativeLocation.TransformVectorBy(C);
  // The location is settled before RelativeRotation is composed into C, so that rotation turns the
  // attachment about its own origin and does not swing its offset.
  const FVector NewLocation = C.Origin.TransformPointBy(Inst->MeshCoords);
  C = C * (GMath.UnitCoords / Attachment->RelativeRotation);
  const FRotator NewRotation = (C.Transpose() * Inst->MeshCoords).OrthoRotation();
  ULevel* Level = Attachment->XLevel;
  // The hash files actors by place, so a colliding actor must be taken out at the old location and
  // added at the new one. Moving it while still filed would leave its entries behind at the old
  // place.
  FCollisionHashBase* Hash = Level && Attachment->CollidesWithActors() ? Level->CollisionHash : nullptr;
  if (Hash)
    Hash->RemoveActor(Attachment);
  Attachment->Location = NewLocation;
  Attachment->Rotation = NewRotation;
  if (Hash)
    Hash->AddActor(Attachment);
  return 1;
}
