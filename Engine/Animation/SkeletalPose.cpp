// Pose evaluation of the skeletal mesh instance: samples every weighted
// channel's key tracks, blends the channels from their start bones down,
// tweens from the last pose into new sequences, applies the bone
// controllers, composes the hierarchy into SpaceBases and reports the root
// offset. Skips the work while the pose is current, frozen or, far from the
// viewer, on most ticks; a mesh its owner animates copies the owner's bones.
#include <cmath>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "Core/Foundation/CoreGlobals.h"
#include "Core/Object/Class.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Animation/MeshAnimation.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Render/RenderTypes.h"

void AlignFQuatWith(FQuat& Q, const FQuat& Ref) {
  const FLOAT Minus = Square(Q.X - Ref.X) + Square(Q.Y - Ref.Y) + Square(Q.Z - Ref.Z) + Square(Q.W - Ref.W);
  const FLOAT Plus = Square(Q.X + Ref.X) + Square(Q.Y + Ref.Y) + Square(Q.Z + Ref.Z) + Square(Q.W + Ref.W);
  if (Minus > Plus)
    Q = FQuat(-Q.X, -Q.Y, -Q.Z, -Q.W);
}

void FCoordsFromQuaternion_PassThruOrigin(FCoords& C, const FQuat& Q) {
  FCoordsFromQuaternion_SetOrigin(C, Q, C.Origin);
}

void UndoPivot(FCoords& Out, const FCoords& C, const FCoords& Parent) {
  const FCoords T = C.Transpose();
  const FCoords P = Parent.Transpose();
  Out.XAxis = T.XAxis.TransformVectorByTranspose(P);
  Out.YAxis = T.YAxis.TransformVectorByTranspose(P);
  Out.ZAxis = T.ZAxis.TransformVectorByTranspose(P);
  Out.Origin = (C.Origin - Parent.Origin).TransformVectorByTranspose(P);
}

namespace {

// One sampled local transform of a (channel, bone) pair.
struct Twitch {
  FQuat Rotation;
  FVector Position;
  INT Bone;
  INT Channel;
  INT Unused;
};

// A global-pose channel's mesh-space start-bone frame.
struct Bend {
  FCoords Coords;
  INT Bone;
  INT Channel;
  INT bTween;
  FLOAT Weight;
};

// Working arrays shared by every evaluation: emptied, never freed, so a
// steady state allocates nothing.
struct FPoseScratch {
  TArray<FCoords> RefBases;
  TArray<Twitch> TrafoHeap;
  TArray<Bend> PivotHeap;
  TArray<BYTE> BoneFlags;
  TArray<INT> BoneGraph;
  TArray<FQuat> ChannelSkelRot;
  TArray<FVector> ChannelSkelPos;
  // One channel's partial-weight samples (bone, rotation, position), blended
  // together.
  TArray<INT> BatchBones;
  TArray<FQuat> BatchFrom, BatchTo, BatchOut;
  TArray<FVector> BatchPos;
  // The tracks a channel samples in one call and where each sample goes.
  TArray<INT> SampleTracks, SampleSlots;
};

FPoseScratch& Scratch() {
  static FPoseScratch* S = new FPoseScratch;  // lives for the process
  return *S;
}

// Empties A keeping its store and makes room for at least Count entries.
template <typename T>
void ResetKeep(TArray<T>& A, INT Count) {
  A.SetEmptyKeepSlack();
  if (A.ArrayMaxForMemoryTracking() < Count)
    A.Resize(Count);
}

// Makes A Count entries long, keeping its store; the entries are the
// caller's to write.
template <typename T>
void SizeKeep(TArray<T>& A, INT Count) {
  ResetKeep(A, Count);
  A.Add(Count);
}

// Makes A Count entries long, keeping its store, and fills them with Value.
template <typename T>
void FillKeep(TArray<T>& A, INT Count, const T& Value) {
  SizeKeep(A, Count);
  for (INT i = 0; i < Count; i++)
    A(i) = Value;
}

}  // namespace

void MeshReferencePose(const USkeletalMesh& Mesh, TArray<FCoords>& Out) {
  const INT NumBones = Mesh.RefSkeleton.Num();
  Out.SetEmptyKeepSlack();
  Out.Add(NumBones);
  for (INT i = 0; i < NumBones; i++) {
    const VJointPos& Ref = Mesh.RefSkeleton(i).BonePos;
    FCoordsFromQuaternion_SetOrigin(Out(i), Ref.Orientation, Ref.Position);
    if (i > 0)
      Out(i) = Out(i).ApplyPivot(Out(Mesh.RefSkeleton(i).ParentIndex));
  }
}

namespace {

// The channel's weight with its fade-in over the first BlendInTime.
FLOAT ChannelWeight(const MeshAnimChannel& Ch) {
  FLOAT W = Ch.BlendAlpha;
  if (Ch.BlendInTime > 0.f) {
    if (Ch.AnimFrame < 0.f)
      W = 0.f;
    else if (Ch.AnimFrame < Ch.BlendInTime)
      W = W * Ch.AnimFrame / Ch.BlendInTime;
  }
  return W;
}

// The slerp weights' series: its terms' factors, to eight terms.
constexpr INT NumSeriesTerms = 8;
constexpr FLOAT SeriesU[NumSeriesTerms] = {1.f / 3.f,   1.f / 10.f,  1.f / 21.f,  1.f / 36.f,
                                      1.f / 55.f,  1.f / 78.f,  1.f / 105.f, 1.f / 136.f};  // 1 / (i (2i + 1))
constexpr FLOAT SeriesV[NumSeriesTerms] = {1.f / 3.f, 2.f / 5.f,  3.f / 7.f,  4.f / 9.f,
                                      5.f / 11.f, 6.f / 13.f, 7.f / 15.f, 8.f / 17.f};  // i / (2i + 1)

// The two slerp weights sin((1 - Alpha) Omega) / sin Omega and
// sin(Alpha Omega) / sin Omega from Cos = cos Omega >= 0.6, without
// trigonometry: each is t times the series in (Cos - 1) whose terms follow
// b(i) = b(i - 1) (t^2 - i^2) / (i (2i + 1)), b(0) = 1, here to eight terms.
// Over that range they stay within 3e-7 of the trigonometric weights.
void SlerpWeightsBySeries(FLOAT Cos, FLOAT Alpha, FLOAT& Scale0, FLOAT& Scale1) {
  const FLOAT CosMinusOne = Cos - 1.f;
  FLOAT Term0 = 1.f - Alpha, Term1 = Alpha;
  const FLOAT Square0 = Term0 * Term0, Square1 = Term1 * Term1;
  Scale0 = Term0;
  Scale1 = Term1;
  for (INT i = 0; i < NumSeriesTerms; i++) {
    Term0 *= (SeriesU[i] * Square0 - SeriesV[i]) * CosMinusOne;
    Term1 *= (SeriesU[i] * Square1 - SeriesV[i]) * CosMinusOne;
    Scale0 += Term0;
    Scale1 += Term1;
  }
}

// The channel blend's spherical interpolation from A to B (unit quaternions),
// normalised: SlerpQuat's weights and FQuat::Normalize's result to float
// accuracy, in single precision with one reciprocal each (the weights of
// nearby rotations by their series, of distant ones by trigonometry), where
// the blend of every bone of every weighted channel would otherwise pay for
// double-precision trigonometry and four divisions.
// The slerp weights for Cos = |cos Omega|: linear for nearly equal
// rotations, by the series for nearby ones, by trigonometry for distant ones.
void SlerpWeights(FLOAT Cos, FLOAT Alpha, FLOAT& Scale0, FLOAT& Scale1) {
  if (Cos >= 0.9999f) {
    Scale0 = 1.f - Alpha;
    Scale1 = Alpha;
  } else if (Cos >= 0.6f) {
    SlerpWeightsBySeries(Cos, Alpha, Scale0, Scale1);
  } else {
    const FLOAT Omega = acosf(Cos);
    const FLOAT InvSin = 1.f / sqrtf(1.f - Cos * Cos);  // sin(Omega)
    Scale0 = sinf((1.f - Alpha) * Omega) * InvSin;
    Scale1 = sinf(Alpha * Omega) * InvSin;
  }
}

void BlendSlerpNormalized(FQuat& Out, const FQuat& A, const FQuat& B, FLOAT Alpha) {
  const FLOAT RawCos = A.X * B.X + A.Y * B.Y + A.Z * B.Z + A.W * B.W;
  FLOAT Scale0, Scale1;
  SlerpWeights(fabsf(RawCos), Alpha, Scale0, Scale1);
  if (RawCos < 0.f)
    Scale1 = -Scale1;
  FQuat Q(Scale0 * A.X + Scale1 * B.X, Scale0 * A.Y + Scale1 * B.Y, Scale0 * A.Z + Scale1 * B.Z,
          Scale0 * A.W + Scale1 * B.W);
  const FLOAT SquareSum = Q.X * Q.X + Q.Y * Q.Y + Q.Z * Q.Z + Q.W * Q.W;
  if (SquareSum >= 1e-5f) {
    const FLOAT Inv = 1.f / sqrtf(SquareSum);
    Q = FQuat(Q.X * Inv, Q.Y * Inv, Q.Z * Inv, Q.W * Inv);
  } else {
    Q.Normalize();  // its answer for a degenerate quaternion
  }
  Out = Q;
}

// Four lanes of single floats (the compiler's vector extension: SSE on the
// host, plain code elsewhere). A lane computes exactly what the scalar code
// computes, operation for operation, so the bits are the same.
typedef FLOAT FLOAT4 __attribute__((vector_size(16)));

struct FQuat4 {
  FLOAT4 X, Y, Z, W;
};

FQuat4 LoadQuat4(const FQuat* Q) {
  FQuat4 R;
  for (INT i = 0; i < 4; i++) {
    R.X[i] = Q[i].X;
    R.Y[i] = Q[i].Y;
    R.Z[i] = Q[i].Z;
    R.W[i] = Q[i].W;
  }
  return R;
}

FLOAT4 Splat(FLOAT F) { return FLOAT4{F, F, F, F}; }

typedef INT INT4 __attribute__((vector_size(16)));

// The square roots of four lanes (each correctly rounded, as sqrtf's).
FLOAT4 Sqrt4(FLOAT4 V) {
#if defined(__SSE2__)
  return (FLOAT4)_mm_sqrt_ps((__m128)V);
#else
  return FLOAT4{sqrtf(V[0]), sqrtf(V[1]), sqrtf(V[2]), sqrtf(V[3])};
#endif
}

// C = C.ApplyPivot(Parent) (C and Parent may be one frame): each axis of the
// result is the parent's axis weighting C's columns, three lanes at once,
// with ApplyPivot's products and sums in its order; the origin as there.
FORCEINLINE void ApplyPivotInPlace(FCoords& C, const FCoords& Parent) {
  const FLOAT4 Column0{C.XAxis.X, C.YAxis.X, C.ZAxis.X, 0.f};
  const FLOAT4 Column1{C.XAxis.Y, C.YAxis.Y, C.ZAxis.Y, 0.f};
  const FLOAT4 Column2{C.XAxis.Z, C.YAxis.Z, C.ZAxis.Z, 0.f};
  auto Axis = [&](const FVector& A) { return Splat(A.X) * Column0 + Splat(A.Y) * Column1 + Splat(A.Z) * Column2; };
  const FLOAT4 X = Axis(Parent.XAxis), Y = Axis(Parent.YAxis), Z = Axis(Parent.ZAxis);
  const FVector Origin = Parent.Origin + C.Origin.TransformVectorBy(Parent);
  C.Origin = Origin;
  C.XAxis = FVector(X[0], X[1], X[2]);
  C.YAxis = FVector(Y[0], Y[1], Y[2]);
  C.ZAxis = FVector(Z[0], Z[1], Z[2]);
}

// Lane by lane, IfTrue where Mask (all ones) is set, else IfFalse.
FLOAT4 Select(FLOAT4 IfTrue, FLOAT4 IfFalse, INT4 Mask) {
  return (FLOAT4)(((INT4)IfTrue & Mask) | ((INT4)IfFalse & ~Mask));
}

// AlignFQuatWith(B, A) then BlendSlerpNormalized(Out, A, B, Alpha) for Count
// pairs (A, B and Out hold Count rounded up to four entries): four blends
// share each step of the series, so their latencies overlap. Lanes whose
// weights are not the series' (or whose sum degenerates) take the scalar
// path.
void AlignAndBlendSlerpNormalized(const FQuat* A, FQuat* B, FQuat* Out, INT Count, FLOAT Alpha) {
  const FLOAT Start0 = 1.f - Alpha, Start1 = Alpha;
  const FLOAT Square0 = Start0 * Start0, Square1 = Start1 * Start1;
  FLOAT Factor0[NumSeriesTerms], Factor1[NumSeriesTerms];
  for (INT i = 0; i < NumSeriesTerms; i++) {
    Factor0[i] = SeriesU[i] * Square0 - SeriesV[i];
    Factor1[i] = SeriesU[i] * Square1 - SeriesV[i];
  }
  for (INT First = 0; First < Count; First += 4) {
    const FQuat4 QA = LoadQuat4(A + First);
    FQuat4 QB = LoadQuat4(B + First);
    // AlignFQuatWith: the nearer of B and -B.
    const auto Flip = Square(QB.X - QA.X) + Square(QB.Y - QA.Y) + Square(QB.Z - QA.Z) + Square(QB.W - QA.W) >
                      Square(QB.X + QA.X) + Square(QB.Y + QA.Y) + Square(QB.Z + QA.Z) + Square(QB.W + QA.W);
    QB.X = Select(-QB.X, QB.X, Flip);
    QB.Y = Select(-QB.Y, QB.Y, Flip);
    QB.Z = Select(-QB.Z, QB.Z, Flip);
    QB.W = Select(-QB.W, QB.W, Flip);
    const FLOAT4 RawCos = QA.X * QB.X + QA.Y * QB.Y + QA.Z * QB.Z + QA.W * QB.W;
    const FLOAT4 Cos = Select(-RawCos, RawCos, RawCos < Splat(0.f));
    const FLOAT4 CosMinusOne = Cos - 1.f;
    FLOAT4 Term0 = Splat(Start0), Term1 = Splat(Start1);
    FLOAT4 Scale0 = Term0, Scale1 = Term1;
    for (INT i = 0; i < NumSeriesTerms; i++) {
      Term0 *= Factor0[i] * CosMinusOne;
      Term1 *= Factor1[i] * CosMinusOne;
      Scale0 += Term0;
      Scale1 += Term1;
    }
    // SlerpWeights' linear weights for nearly equal rotations, chosen lane by
    // lane (which lanes they are is a coin toss to a branch predictor); only
    // distant rotations, rare, take its trigonometry.
    const INT4 Linear = Cos >= Splat(0.9999f);
    Scale0 = Select(Splat(Start0), Scale0, Linear);
    Scale1 = Select(Splat(Start1), Scale1, Linear);
    const INT4 Trig = ~(Cos >= Splat(0.6f));
    if (Trig[0] | Trig[1] | Trig[2] | Trig[3])
      for (INT l = 0; l < 4; l++)
        if (Trig[l]) {
          // Through lane temporaries: a vector lane is no addressable float.
          FLOAT Lane0 = Scale0[l], Lane1 = Scale1[l];
          SlerpWeights(Cos[l], Alpha, Lane0, Lane1);
          Scale0[l] = Lane0;
          Scale1[l] = Lane1;
        }
    Scale1 = Select(-Scale1, Scale1, RawCos < Splat(0.f));
    FQuat4 Q{Scale0 * QA.X + Scale1 * QB.X, Scale0 * QA.Y + Scale1 * QB.Y, Scale0 * QA.Z + Scale1 * QB.Z,
             Scale0 * QA.W + Scale1 * QB.W};
    const FLOAT4 SquareSum = Q.X * Q.X + Q.Y * Q.Y + Q.Z * Q.Z + Q.W * Q.W;
    const INT4 Sound = SquareSum >= Splat(1e-5f);
    const FLOAT4 Inv = 1.f / Sqrt4(Select(SquareSum, Splat(1.f), Sound));
    const FQuat4 Unit{Q.X * Inv, Q.Y * Inv, Q.Z * Inv, Q.W * Inv};
    const INT Lanes = Count - First < 4 ? Count - First : 4;
    for (INT l = 0; l < Lanes; l++) {
      FQuat& R = Out[First + l];
      if (Sound[l]) {
        R = FQuat(Unit.X[l], Unit.Y[l], Unit.Z[l], Unit.W[l]);
      } else {
        R = FQuat(Q.X[l], Q.Y[l], Q.Z[l], Q.W[l]);
        R.Normalize();  // its answer for a degenerate quaternion
      }
    }
  }
}

bool IsExcludedBone(const AActor* Actor, INT Bone) {
  for (INT i = 0; i < Actor->ExcludedBoneBranches.Num(); i++)
    if (Actor->ExcludedBoneBranches(i) == Bone)
      return true;
  return false;
}

}  // namespace

void USkeletalMeshInstance::GetFrame(AActor* Owner, FLevelSceneNode* SceneNode, FVector* ResultVerts, INT Size,
                                     INT& LODRequest, DWORD Task) {
  ValidateAnimChannel(0);
  bool bPinRoot = false;
  if (!Owner)
    Owner = Actor;
  USkeletalMesh* SkelMesh = Cast<USkeletalMesh>(Mesh);
  if (!Owner || !SkelMesh)
    return;
  const INT NumBones = SkelMesh->RefSkeleton.Num();
  FPoseScratch& S = Scratch();

  // The animating actor and instance. The owner drives the pose only when
  // its own mesh is skeletal: asking another mesh for the owner's instance
  // would replace the owner's.
  AActor* AnimActor = Owner;
  USkeletalMeshInstance* AnimInst = this;
  USkeletalMesh* AnimMesh = SkelMesh;
  if ((Owner->ActorFlags2 & AActor::bAnimateByOwner) && Owner->Owner && Owner->Owner->Mesh &&
      Owner->Owner->Mesh->IsA(USkeletalMesh::StaticClass())) {
    AnimActor = Owner->Owner;
    AnimMesh = (USkeletalMesh*)AnimActor->Mesh;
    AnimInst = Cast<USkeletalMeshInstance>(AnimMesh->MeshGetInstance(AnimActor));
    if (!AnimInst || AnimInst == this) {
      AnimActor = Owner;
      AnimMesh = SkelMesh;
      AnimInst = this;
    }
  }
  const bool bOwnerDriven = AnimActor != Owner;

  // Currency.
  const FLOAT Frame0 = AnimInst->Channels.Num() ? AnimInst->Channels(0).AnimFrame : -1.f;
  bool bCurrent = AnimInst->LastPoseTick == GTicks && AnimInst->LastPoseFrame == Frame0;
  if (AnimActor->ActorFlags2 & AActor::bFrozenPose) {
    bCurrent = true;
  } else {
    if (AnimActor->ActorFlags2 & AActor::bDistanceAnimUpdate) {
      const FLOAT Dist = SceneNode && SceneNode->ViewActor ? (AnimActor->Location - SceneNode->ViewActor->Location).Size()
                                                           : 99999.f;
      FMeshAnimSeq* Seq = nullptr;
      if (AnimInst->Channels.Num()) {
        const INT Link = AnimInst->Channels(0).LinkupIndex;
        if (Link >= 0 && Link < AnimLinkups.Num() && AnimLinkups(Link).Anim)
          Seq = AnimLinkups(Link).Anim->GetAnimSeq(AnimInst->Channels(0).AnimSequence);
      }
      const FLOAT Step = Seq && Seq->UpdateSkipDistance > 0.f ? Seq->UpdateSkipDistance : 1500.f;
      const INT Cap = Seq ? Seq->MaxUpdateSkip : AnimActor->MaxAnimUpdateSkip;
      const INT Skip = INT(Dist / Step) & 0xFF;
      AnimActor->AnimUpdateSkip = (BYTE)(Skip > Cap ? Cap : Skip);
    }
    if (AnimActor->AnimUpdateSkip) {
      const QWORD Elapsed = Min<QWORD>(GTicks - AnimInst->LastPoseTick, AnimActor->AnimUpdateCountdown);
      AnimActor->AnimUpdateCountdown = BYTE(AnimActor->AnimUpdateCountdown - Elapsed);
      if (AnimActor->AnimUpdateCountdown == 0) {
        AnimActor->AnimUpdateCountdown = BYTE(AnimActor->AnimUpdateSkip + 1);
        bCurrent = false;
      } else {
        bCurrent = true;
      }
    }
  }
  if (bOwnerDriven && !bCurrent)
    AnimInst->GetFrame(AnimActor, SceneNode, ResultVerts, Size, LODRequest, Task);

  const bool bRootOnly = Task == 3;
  if (!bRootOnly) {
    LastPoseTick = GTicks;
    LastPoseFrame = Frame0;
    if (LocalRotations.Num() != NumBones) {
      bCurrent = false;
      LocalRotations.Empty(NumBones);
      LocalPositions.Empty(NumBones);
      LocalRotations.AddZeroed(NumBones);
      LocalPositions.AddZeroed(NumBones);
      for (INT c = 0; c < Channels.Num(); c++)
        Channels(c).TweenStartFrame = 0.f;
    }
    if (SpaceBases.Num() != NumBones) {
      bCurrent = false;
      SpaceBases.Empty(NumBones);
      SpaceBases.AddZeroed(NumBones);
    }
  }

  // Mesh coordinates, on every call.
  const FScale MeshScale(SkelMesh->MeshScale * Owner->DrawScale * Owner->DrawScale3D, 0.f, SHEER_None);
  if (bIgnoreMeshOffsets) {
    MeshCoords = GMath.UnitCoords * Owner->Location * Owner->Rotation * MeshScale;
  } else {
    MeshCoords = GMath.UnitCoords * (Owner->Location + Owner->PivotOffset) * Owner->Rotation * SkelMesh->MeshRotation *
                 MeshScale;
    MeshCoords.Origin += SkelMesh->MeshOrigin;
  }

  // Inverse reference frames, once per mesh.
  if (SkelMesh->RefBasesInverse.Num() != NumBones) {
    bCurrent = false;
    ResetKeep(S.RefBases, NumBones);
    MeshReferencePose(*SkelMesh, S.RefBases);
    SkelMesh->RefBasesInverse.Empty(NumBones);
    SkelMesh->RefBasesInverse.AddZeroed(NumBones);
    for (INT i = 0; i < NumBones; i++)
      SkelMesh->RefBasesInverse(i) = S.RefBases(i).PivotInverse();
  }

  // A mesh its owner animates copies the owner's bone frames by name.
  if (bOwnerDriven && AnimInst->SpaceBases.Num()) {
    if (AnimLinkups.Num() != 1 || AnimLinkups(0).LinkedMesh != AnimMesh) {
      AnimLinkups.Empty();
      MeshAnimLinkup* Linkup = ::new (AnimLinkups) MeshAnimLinkup();
      Linkup->Anim = nullptr;
      Linkup->LinkedMesh = AnimMesh;
      LinkMeshBonesToMesh(SkelMesh, AnimMesh, *Linkup);
    }
    const TArray<INT>& Links = AnimLinkups(0).CachedLinks;
    for (INT i = 0; i < NumBones && i < SpaceBases.Num(); i++) {
      const INT Link = i < Links.Num() ? Links(i) : -1;
      SpaceBases(i) = Link >= 0 && Link < AnimInst->SpaceBases.Num() ? AnimInst->SpaceBases(Link) : GMath.UnitCoords;
    }
    return;
  }

  ActualizeAnimLinkups();
  if (!bCurrent) {
    CurrentSkelAnim(0);
    FillKeep(S.BoneFlags, NumBones, BYTE(0));
    INT NumActive = 1;
    for (INT c = 1; c < Channels.Num(); c++)
      NumActive += Channels(c).BlendAlpha > 0.f;
    ResetKeep(S.TrafoHeap, NumActive * NumBones);
    ResetKeep(S.PivotHeap, NumActive * NumBones);
    const FLOAT PinRange = GetRenderBoundingBox(Owner).Max.Z;
    auto PinRoot = [&](FVector& P) {
      P.X = PinnedRootCoords.Origin.X;
      P.Y = PinnedRootCoords.Origin.Y;
      P.Z = Clamp(P.Z, PinnedRootCoords.Origin.Z - PinRange, PinnedRootCoords.Origin.Z + PinRange);
    };

    // Blends one sample into the local pose; samples blend in the order
    // taken.
    auto Blend = [&](const Twitch& T) {
      const INT b = T.Bone;
      MeshAnimChannel& Ch = Channels(T.Channel);
      const bool bRootMotion = b == 0 && Ch.bRootMotion;
      auto CopyRootMotion = [&]() {
        if (bRootMotion) {
          RootMotionDelta = Ch.RootDelta;
          RootMotionRotation = Ch.RootKeyRotation;
        }
      };
      if (T.Channel == 0) {
        LocalRotations(b) = T.Rotation;
        LocalPositions(b) = T.Position;
        S.BoneFlags(b) = 1;
        CopyRootMotion();
        return;
      }
      const FLOAT W = ChannelWeight(Ch);
      if ((W < 1.f && S.BoneFlags(b) == 0) || bForceRefPose) {
        LocalRotations(b) = SkelMesh->RefSkeleton(b).BonePos.Orientation;
        LocalPositions(b) = SkelMesh->RefSkeleton(b).BonePos.Position;
        S.BoneFlags(b) = 1;
        CopyRootMotion();
      }
      if (W >= 1.f) {
        LocalRotations(b) = T.Rotation;
        LocalPositions(b) = T.Position;
        CopyRootMotion();
      } else if (W > 0.f) {
        FQuat Target = T.Rotation;
        AlignFQuatWith(Target, LocalRotations(b));
        FQuat Blended;
        BlendSlerpNormalized(Blended, LocalRotations(b), Target, W);
        LocalRotations(b) = Blended;
        LocalPositions(b) = LocalPositions(b) + (T.Position - LocalPositions(b)) * W;
        if (bRootMotion) {
          FQuat RootTarget = Ch.RootKeyRotation;
          AlignFQuatWith(RootTarget, RootMotionRotation);
          SlerpQuat(Blended, RootMotionRotation, RootTarget, W);
          Blended.Normalize();
          RootMotionRotation = Blended;
          RootMotionDelta = RootMotionDelta + (Ch.RootDelta - RootMotionDelta) * W;
        }
      }
    };

    // A tween starts from the last pose, which the blend overwrites: while a
    // channel tweens, every sample waits in the heap and blends after the
    // sampling; otherwise each blends as it is taken, in the same order.
    bool bDeferBlend = false;
    for (INT c = 0; c < Channels.Num(); c++)
      bDeferBlend |= Channels(c).AnimFrame < 0.f && bPoseEvaluated;
    auto Take = [&](const Twitch& T) {
      if (bDeferBlend)
        S.TrafoHeap.AddItem(T);
      else
        Blend(T);
    };

    // A channel's samples at a partial weight blend together once the
    // channel is sampled, as Blend would one by one: a channel samples each
    // bone once, so per bone the order is the order taken. The batch's
    // arrays hold every bone, rounded up to four.
    const INT BatchRoom = (NumBones + 3) & ~3;
    INT BatchNum = 0;
    auto AddToBatch = [&](const Twitch& T) {
      S.BatchBones(BatchNum) = T.Bone;
      S.BatchTo(BatchNum) = T.Rotation;
      S.BatchPos(BatchNum) = T.Position;
      BatchNum++;
    };
    auto BlendBatch = [&](FLOAT W) {
      const INT Num = BatchNum;
      const INT Padded = (Num + 3) & ~3;
      // The blend's lanes past the batch take the identity.
      const FQuat Identity(0.f, 0.f, 0.f, 1.f);
      for (INT i = Num; i < Padded; i++)
        S.BatchFrom(i) = S.BatchTo(i) = Identity;
      for (INT i = 0; i < Num; i++) {
        const INT b = S.BatchBones(i);
        if (S.BoneFlags(b) == 0 || bForceRefPose) {
          LocalRotations(b) = SkelMesh->RefSkeleton(b).BonePos.Orientation;
          LocalPositions(b) = SkelMesh->RefSkeleton(b).BonePos.Position;
          S.BoneFlags(b) = 1;
        }
        S.BatchFrom(i) = LocalRotations(b);
      }
      AlignAndBlendSlerpNormalized(&S.BatchFrom(0), &S.BatchTo(0), &S.BatchOut(0), Num, W);
      for (INT i = 0; i < Num; i++) {
        const INT b = S.BatchBones(i);
        LocalRotations(b) = S.BatchOut(i);
        LocalPositions(b) = LocalPositions(b) + (S.BatchPos(i) - LocalPositions(b)) * W;
      }
      BatchNum = 0;
    };

    // Sampling.
    if (!bRootOnly && Channels.Num() && NumBones) {
      FillKeep(S.BoneGraph, NumBones, 0);
      SizeKeep(S.BatchBones, BatchRoom);
      SizeKeep(S.BatchFrom, BatchRoom);
      SizeKeep(S.BatchTo, BatchRoom);
      SizeKeep(S.BatchOut, BatchRoom);
      SizeKeep(S.BatchPos, BatchRoom);
      SizeKeep(S.SampleTracks, NumBones);
      SizeKeep(S.SampleSlots, NumBones);
      for (INT c = 0; c < Channels.Num(); c++) {
        MeshAnimChannel& Ch = Channels(c);
        const FLOAT W = c == 0 ? 1.f : Ch.BlendAlpha;
        if (Ch.LinkupIndex <= -1 || Ch.LinkupIndex >= AnimLinkups.Num() ||
            !AnimLinkups(Ch.LinkupIndex).CachedLinks.Num() || W <= 0.f)
          continue;
        MeshAnimLinkup& Linkup = AnimLinkups(Ch.LinkupIndex);
        const TArray<INT>& Links = Linkup.CachedLinks;
        MotionChunk* Chunk = Linkup.Anim ? Linkup.Anim->GetMovement(Ch.AnimSequence) : nullptr;
        FMeshAnimSeq* Seq = Linkup.Anim ? Linkup.Anim->GetAnimSeq(Ch.AnimSequence) : nullptr;
        const FLOAT Time = Seq && Chunk ? Chunk->TrackTime * Clamp(Ch.AnimFrame, 0.f, 1.f) : 0.f;
        for (INT b = 0; b < NumBones; b++) {
          if (b == Ch.StartBone)
            S.BoneGraph(b) = 1;
          else
            S.BoneGraph(b) = b > 0 && S.BoneGraph(SkelMesh->RefSkeleton(b).ParentIndex) == 1 &&
                             !IsExcludedBone(AnimActor, b);
        }
        auto TakesPart = [&](INT b) { return S.BoneGraph(b) == 1 && b < Links.Num() && Links(b) >= 0; };
        bool bChannelPose = false;
        FCoords StartFrame;
        auto FillChannelPose = [&](FLOAT At) {
          if (!bChannelPose) {
            SetupChannelPose(*SkelMesh, StartFrame, Ch.StartBone, S.ChannelSkelRot, S.ChannelSkelPos, Chunk, &Linkup,
                             At, this);
            bChannelPose = true;
          }
        };
        if (Ch.AnimFrame < 0.f && bPoseEvaluated) {
          if (!Seq || !Chunk) {
            for (INT b = 0; b < NumBones; b++)
              S.BoneFlags(b) = 2;
            continue;
          }
          FLOAT Progress = Ch.TweenStartFrame != 0.f ? 1.f - Ch.AnimFrame / Ch.TweenStartFrame : -1.f;
          if (Ch.TweenSequence == Ch.AnimSequence && Progress >= 0.f && Progress <= 1.f) {
            Ch.TweenStartFrame = Ch.AnimFrame;
            Ch.TweenAlpha += (1.f - Ch.TweenAlpha) * Progress;
          } else {
            Ch.TweenStartFrame = -1.f / (FLOAT)Seq->FrameCount;
            Ch.TweenSequence = Ch.AnimSequence;
            Ch.TweenAlpha = 0.f;
            Progress = 0.f;
          }
          for (INT b = 0; b < NumBones; b++) {
            if (!TakesPart(b))
              continue;
            if (Ch.bGlobalPose && b == Ch.StartBone && b != 0) {
              FillChannelPose(0.f);
              S.PivotHeap.AddItem(Bend{StartFrame, b, c, 1, Ch.TweenAlpha});
              continue;
            }
            FQuat KeyRot;
            FVector KeyPos;
            GetTrackRotPos(Chunk, Links(b), 0.f, KeyRot, KeyPos, this, 0, Task, &Ch);
            Twitch T{};
            FastSlerpNormQuat(&LocalRotations(b), &KeyRot, Progress, &T.Rotation);
            T.Position = LocalPositions(b) + (KeyPos - LocalPositions(b)) * Progress;
            T.Bone = b;
            T.Channel = c;
            if (b == 0 && Ch.bRootMotion)
              PinRoot(T.Position);
            Take(T);
          }
        } else if (Chunk) {
          const FLOAT BatchWeight = c > 0 && !bDeferBlend ? ChannelWeight(Ch) : 1.f;
          const bool bBatch = BatchWeight > 0.f && BatchWeight < 1.f;
          // The bones of a plain channel of analog tracks are sampled in one
          // call, straight into the batch or, for the base channel, into the
          // local pose (where Blend would put them); the root bone with root
          // motion is sampled alone, as is every bone of other channels.
          const INT NumTracks = Chunk->AnimTracks.Num();
          const bool bSampleAll = !Ch.bGlobalPose && !bDeferBlend && (c == 0 || bBatch) && !Chunk->FlexTracks.Num() &&
                                  NumTracks;
          auto SampleBone = [&](INT b) {
            Twitch T{};
            T.Bone = b;
            T.Channel = c;
            if (Ch.bGlobalPose) {
              FillChannelPose(Time);
              if (b > 0 && b == Ch.StartBone) {
                S.PivotHeap.AddItem(Bend{StartFrame, b, c, 0, 0.f});
                return;
              }
              T.Rotation = S.ChannelSkelRot(b);
              T.Position = S.ChannelSkelPos(b);
            } else {
              const INT bRoot = b == 0 && Ch.bRootMotion;
              GetTrackRotPos(Chunk, Links(b), Time, T.Rotation, T.Position, this, bRoot, Task, &Ch);
              if (bRoot) {
                bPinRoot = true;
                PinRoot(T.Position);
              }
            }
            if (bBatch && !(b == 0 && Ch.bRootMotion))
              AddToBatch(T);
            else
              Take(T);
          };
          if (bSampleAll) {
            INT First = 0;
            if (Ch.bRootMotion) {
              if (TakesPart(0))
                SampleBone(0);
              First = 1;
            }
            // Which bones take part and where their samples go, through plain
            // pointers: the stores cannot move the arrays.
            const INT* const Graph = &S.BoneGraph(0);
            const INT* const LinkData = &Links(0);
            const INT NumLinks = Links.Num() < NumBones ? Links.Num() : NumBones;
            INT* const Tracks = &S.SampleTracks(0);
            INT* const Slots = &S.SampleSlots(0);
            INT* const Bones = &S.BatchBones(0);
            BYTE* const Flags = &S.BoneFlags(0);
            FQuat* const Rots = bBatch ? &S.BatchTo(0) : &LocalRotations(0);
            FVector* const Positions = bBatch ? &S.BatchPos(0) : &LocalPositions(0);
            INT NumSamples = 0, Num = BatchNum;
            for (INT b = First; b < NumLinks; b++) {
              const INT Track = LinkData[b];
              if (Graph[b] != 1 || Track < 0)
                continue;
              INT Slot = b;
              if (bBatch) {
                Slot = Num++;
                Bones[Slot] = b;
              } else {
                Flags[b] = 1;
              }
              if (Track < NumTracks) {
                Tracks[NumSamples] = Track;
                Slots[NumSamples++] = Slot;
              } else {
                // A track the chunk lacks leaves the cleared sample.
                Rots[Slot] = FQuat(0.f, 0.f, 0.f, 0.f);
                Positions[Slot] = FVector(0.f, 0.f, 0.f);
              }
            }
            BatchNum = Num;
            if (NumSamples)
              GetAnalogTracksRotPos(*Chunk, Time, Tracks, Slots, NumSamples, Rots, Positions);
          } else {
            for (INT b = 0; b < NumBones; b++)
              if (TakesPart(b))
                SampleBone(b);
          }
          if (BatchNum)
            BlendBatch(BatchWeight);
        }
      }
    }

    // Blending of the samples a tween kept back, in the order sampled.
    for (INT i = 0; i < S.TrafoHeap.Num(); i++)
      Blend(S.TrafoHeap(i));
    S.TrafoHeap.SetEmptyKeepSlack();

    if (LocalRotations.Num()) {
      FCoords Root;
      FCoordsFromQuaternion_SetOrigin(Root, LocalRotations(0), LocalPositions(0));
      RootCoords = Root * RootReferenceCoords;
    }
    if (bRootOnly) {
      if (LocalRotations.Num()) {
        RootLocation = RootCoords.Origin;
        RootRotation = RootCoords.OrthoRotation();
        bRootDirty = 0;
      }
      return;
    }

    // Local frames.
    for (INT b = 0; b < NumBones; b++) {
      if (S.BoneFlags(b) == 0 || bForceRefPose) {
        if (PhysicsDrivenBones.Num() > b && PhysicsDrivenBones(b)) {
          LocalRotations(b) = FQuat(0.f, 0.f, 0.f, 1.f);
          LocalPositions(b) = FVector(0.f, 0.f, 0.f);
        } else {
          LocalRotations(b) = SkelMesh->RefSkeleton(b).BonePos.Orientation;
          LocalPositions(b) = SkelMesh->RefSkeleton(b).BonePos.Position;
        }
      }
      FCoordsFromQuaternion_SetOrigin(SpaceBases(b), LocalRotations(b), LocalPositions(b));
      if (b == 0 && bPinRoot)
        PinRoot(SpaceBases(0).Origin);
    }
    bPoseEvaluated = 1;
    ApplyBoneControllers();

    // Compose the hierarchy; global-pose channels blend their start bones in
    // mesh space.
    const bool bDirectors = DirectionDirectors.Num() > 0;
    for (INT b = 1; b < NumBones; b++) {
      const INT Parent = SkelMesh->RefSkeleton(b).ParentIndex;
      ApplyPivotInPlace(SpaceBases(b), SpaceBases(Parent));
      for (INT i = 0; i < S.PivotHeap.Num(); i++) {
        const Bend& B = S.PivotHeap(i);
        if (B.Bone != b)
          continue;
        FLOAT W = ChannelWeight(Channels(B.Channel));
        if (B.bTween)
          W *= B.Weight;
        if (W <= 0.f)
          continue;
        FQuat Target = FCoordsQuaternion(B.Coords);
        const FQuat Cur = FCoordsQuaternion(SpaceBases(b));
        AlignFQuatWith(Target, Cur);
        FQuat Q;
        SlerpQuat(Q, Cur, Target, W);
        Q.Normalize();
        FCoordsFromQuaternion_PassThruOrigin(SpaceBases(b), Q);
        FCoords Local;
        UndoPivot(Local, SpaceBases(b), SpaceBases(Parent));
        FQuat LocalQ = FCoordsQuaternion(Local);
        LocalQ.Normalize();
        LocalRotations(b) = LocalQ;
      }
      if (bDirectors)
        ApplyDirectionControllers(b);
    }
    S.PivotHeap.SetEmptyKeepSlack();
  }

  // Skeleton debugging: bone origins and parents while the viewport shows bones.
  if (SceneNode && SceneNode->Viewport && SceneNode->Viewport->bShowBones) {
    DebugJointPositions.Empty(NumBones);
    DebugJointParents.Empty(NumBones);
    for (INT b = 0; b < NumBones && b < SpaceBases.Num(); b++) {
      DebugJointPositions.AddItem(SpaceBases(b).Origin);
      DebugJointParents.AddItem(SkelMesh->RefSkeleton(b).ParentIndex);
    }
  }

  if (SpaceBases.Num()) {
    FMatrix M;
    MeshToWorld(M);
    Owner->RootOffset = M.TransformFVector(SpaceBases(0).Origin) - Owner->Location;
  }
}
