/*
 * Builds skeletal fixtures in memory: a mesh whose bones form a single chain, an animation set
 * naming the same bones, and sequences for that set. Mesh and set agree through the shared bone
 * names and reference places. The set needs its bones before a sequence is added, since each
 * sequence gets one track per entry of RefBones.
 */
#include "Tests/Support/EngineFixtures/SkeletalTestMeshes.h"

#include <cmath>

#include "Core/Object/Class.h"
#include "Core/Object/Package.h"
#include "Engine/Animation/MeshAnimation.h"
#include "Engine/Animation/SkeletalMesh.h"

namespace {

FName BoneName(INT Bone) { return FName(*FString::Printf("B%d", Bone)); }

// Places are relative to the parent: with unturned bones, bone 3 stands at Z 30.
FVector ReferencePlace(INT Bone) { return FVector(0.f, 0.f, Bone ? 10.f : 0.f); }

// The returned reference points into the Sequences array, so adding another sequence may
// invalidate it. At rate 10, 20 frames last two seconds.
FMeshAnimSeq& AddDescription(UMeshAnimation* Set, const char* Name, INT Frames) {
  FMeshAnimSeq& S = *::new (Set->Sequences) FMeshAnimSeq();
  S.SeqName = FName(Name);
  S.FrameCount = Frames;
  S.Rate = 10.f;
  S.UpdateSkipDistance = 0.f;
  S.MaxUpdateSkip = 4;
  return S;
}

}  // namespace

// A quaternion takes half the angle, hence 360 rather than 180: 90 degrees gives about (0, 0,
// 0.707, 0.707).
FQuat TestTurnZ(FLOAT Degrees) {
  const FLOAT Half = FLOAT(Degrees * 3.14159265358979 / 360.0);
  return FQuat(0.f, 0.f, std::sin(Half), std::cos(Half));
}

USkeletalMesh* MakeTestChainMesh(INT NumBones, const TCHAR* Name, UClass* Class) {
  USkeletalMesh* M = (USkeletalMesh*)UObject::StaticConstructObject(
      Class ? Class : USkeletalMesh::StaticClass(), UObject::GetTransientPackage(), Name ? FName(Name) : FName(NAME_None), 0, nullptr,
      GError, nullptr);
  M->MeshScale = FVector(1.f, 1.f, 1.f);
  for (INT b = 0; b < NumBones; b++) {
    FMeshBone& Bone = *::new (M->RefSkeleton) FMeshBone();
    Bone.Name = BoneName(b);
    Bone.BonePos.Orientation = FQuat(0.f, 0.f, 0.f, 1.f);
    Bone.BonePos.Position = ReferencePlace(b);
    // The root is its own parent, so a walk up the chain must stop at bone 0.
    Bone.ParentIndex = b ? b - 1 : 0;
  }
  return M;
}

UMeshAnimation* MakeTestChainSet(INT NumBones) {
  UMeshAnimation* A = (UMeshAnimation*)UObject::StaticConstructObject(
      UMeshAnimation::StaticClass(), UObject::GetTransientPackage(), NAME_None, 0, nullptr, GError, nullptr);
  for (INT b = 0; b < NumBones; b++)
    A->RefBones.AddItem(FNamedBone{BoneName(b)});
  return A;
}

// One key per track makes a constant pose. The turn applies to every bone, the root included, so
// it adds up along the chain: with Turn 10, bone 2 ends up turned by 30 degrees.
FMeshAnimSeq& AddTestSequence(UMeshAnimation* Set, const char* Name, INT Frames, FLOAT Turn) {
  MotionChunk& C = *::new (Set->MotionChunks) MotionChunk();
  C.TrackTime = (FLOAT)Frames;
  for (INT t = 0; t < Set->RefBones.Num(); t++) {
    AnalogTrack& T = *::new (C.AnimTracks) AnalogTrack();
    T.RotKeys.AddItem(TestTurnZ(Turn));
    T.PosKeys.AddItem(ReferencePlace(t));
    T.KeyTimes.AddItem(0.f);
  }
  return AddDescription(Set, Name, Frames);
}

FMeshAnimSeq& AddTestRootMotionSequence(UMeshAnimation* Set, const char* Name, INT Frames, const FVector& RootStart,
                                        const FVector& RootEnd, FLOAT RootTurn) {
  MotionChunk& C = *::new (Set->MotionChunks) MotionChunk();
  C.TrackTime = (FLOAT)Frames;
  for (INT t = 0; t < Set->RefBones.Num(); t++) {
    AnalogTrack& T = *::new (C.AnimTracks) AnalogTrack();
    // Keys are parallel arrays: entry i of RotKeys, PosKeys and KeyTimes belong together. Times
    // count frames, like TrackTime, so the root's second key falls at the track's end.
    if (t == 0) {
      T.RotKeys.AddItem(TestTurnZ(0.f));
      T.RotKeys.AddItem(TestTurnZ(RootTurn));
      T.PosKeys.AddItem(RootStart);
      T.PosKeys.AddItem(RootEnd);
      T.KeyTimes.AddItem(0.f);
      T.KeyTimes.AddItem((FLOAT)Frames);
    } else {
      T.RotKeys.AddItem(TestTurnZ(0.f));
      T.PosKeys.AddItem(ReferencePlace(t));
      T.KeyTimes.AddItem(0.f);
    }
  }
  return AddDescription(Set, Name, Frames);
}
