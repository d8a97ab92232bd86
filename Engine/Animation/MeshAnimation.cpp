// Animation sets: stored forms, the checks that refuse damaged sets, the
// notify upgrade, lookups, editing operations and footprints; the chunk
// track reader and the skeleton sampling of one chunk.
#include "Engine/Animation/MeshAnimation.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Core/Foundation/CharUtils.h"
#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Animation/AnimNotify.h"
#include "Engine/Animation/MeshArchive.h"
#include "Engine/Animation/SkeletalMesh.h"

IMPLEMENT_CLASS(UMeshAnimation)
IMPLEMENT_CLASS(UAnimation)

BEGIN_SCRIPT_LAYOUT(UMeshAnimation)
  SCRIPT_NATIVE(DigestHelper)
END_SCRIPT_LAYOUT(UMeshAnimation)
SCRIPT_LAYOUT_EMPTY(UAnimation)

namespace {

// The chunk version from which compressed tracks are stored.
constexpr INT CHUNK_VER_FLEX = 3;

// Elements move by their bytes (as arrays relocate them).
template <class T>
void SwapElements(TArray<T>& A, INT i, INT j) {
  alignas(T) BYTE Scratch[sizeof(T)];
  std::memcpy(Scratch, &A(i), sizeof(T));
  std::memcpy((void*)&A(i), &A(j), sizeof(T));
  std::memcpy((void*)&A(j), Scratch, sizeof(T));
}

// Puts A's elements in the order Order gives (Order[k]: the old index of
// the new element k), moving their bytes.
template <class T>
void Reorder(TArray<T>& A, const std::vector<INT>& Order) {
  std::vector<BYTE> Old(sizeof(T) * size_t(A.Num()));
  std::memcpy(Old.data(), A.GetData(), Old.size());
  for (size_t k = 0; k < Order.size(); k++)
    std::memcpy((void*)&A(INT(k)), Old.data() + sizeof(T) * size_t(Order[k]), sizeof(T));
}

// Key times a reader can step through: none decreasing (nor NaN).
template <class TTime>
bool Ascending(const TArray<TTime>& Times) {
  for (INT i = 1; i < Times.Num(); i++)
    if (!(Times(i) >= Times(i - 1)))
      return false;
  return true;
}

// One rotation per key, one position or one per key, ascending times.
bool AnalogTrackIsSound(const AnalogTrack& T) {
  const INT Keys = T.KeyTimes.Num() > 1 ? T.KeyTimes.Num() : 1;
  return T.RotKeys.Num() == Keys && (T.PosKeys.Num() == 1 || T.PosKeys.Num() == Keys) && Ascending(T.KeyTimes);
}

bool FlexTrackIsSound(FlexTrackBase* Track) {
  if (!Track)
    return true;  // an empty slot samples nothing
  switch (Track->GetClassType()) {
    case FLEX_48: {
      const FlexTrack48* T = static_cast<const FlexTrack48*>(Track);
      const INT Keys = T->RotKeys.Num();
      return Keys >= 1 && (T->KeyTimes.Num() == 0 || T->KeyTimes.Num() == Keys) &&
             (T->PosKeys.Num() == 1 || T->PosKeys.Num() == Keys) && Ascending(T->KeyTimes);
    }
    case FLEX_48RotOnly: {
      const FlexTrack48RotOnly* T = static_cast<const FlexTrack48RotOnly*>(Track);
      const INT Keys = T->RotKeys.Num();
      return Keys >= 1 && (T->KeyTimes.Num() == 0 || T->KeyTimes.Num() == Keys) && Ascending(T->KeyTimes);
    }
    default:
      return true;  // static tracks hold one pose; raw tracks are never sampled
  }
}

// Float times compared through their bit patterns as unsigned integers (the
// float order for the non-negative times that occur).
bool TimeBefore(FLOAT Time, FLOAT KeyTime) {
  DWORD A, B;
  std::memcpy(&A, &Time, 4);
  std::memcpy(&B, &KeyTime, 4);
  return A < B;
}

// The key a sample at Time lies in, of a short list of N keys (2 to 30):
// the one before the first key from key 1 on whose time lies after Time
// (TimeBefore), else the last. Four key times are compared at once, as
// signed integers once their sign bits are flipped (the unsigned order).
FORCEINLINE INT ShortKeySearch(const FLOAT* Times, INT N, FLOAT Time) {
  INT i = 1;
#if defined(__SSE2__)
  DWORD Bits;
  std::memcpy(&Bits, &Time, 4);
  const __m128i Flip = _mm_set1_epi32(-0x7FFFFFFF - 1);
  const __m128i At = _mm_xor_si128(_mm_set1_epi32(INT(Bits)), Flip);
  for (; i + 4 <= N; i += 4) {
    const __m128i Keys = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Times + i)), Flip);
    const INT Later = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmplt_epi32(At, Keys)));
    if (Later)
      return i + std::countr_zero(unsigned(Later)) - 1;
  }
#endif
  for (; i < N; i++)
    if (TimeBefore(Time, Times[i]))
      return i - 1;
  return N - 1;
}

// Where a sample at Time lies in an analog track: the key before it, the key
// after it (key 0 across the wrap from the last key, in which case bWrap) and
// the weight towards that next key.
struct FKeySpan {
  INT Key;
  INT Next;
  INT bWrap;
  FLOAT Alpha;
};

FORCEINLINE FKeySpan FindKeySpan(const AnalogTrack& A, FLOAT TrackTime, FLOAT Time) {
  const INT N = A.KeyTimes.Num();
  FKeySpan K{0, 1, 0, 0.f};
  if (N >= 2 && N <= 30) {
    K.Key = ShortKeySearch(&A.KeyTimes(0), N, Time);
  } else if (N > 30) {
    K.Key = BoundedKeySearch(N - 1, [&](INT i) { return TimeBefore(Time, A.KeyTimes(i)); });
  }
  K.Next = K.Key + 1;
  if (K.Next >= N) {
    K.Next = 0;
    K.bWrap = 1;
  }
  if (K.Key != K.Next) {
    const FLOAT Span = K.bWrap ? TrackTime - A.KeyTimes(K.Key) : fabsf(A.KeyTimes(K.Next) - A.KeyTimes(K.Key));
    K.Alpha = Span > 0.0001f ? (Time - A.KeyTimes(K.Key)) / Span : 1.f;
  }
  return K;
}

// A sample without root motion: the keys' rotations slerped and their
// positions (or the one position) interpolated.
FORCEINLINE void SampleAnalogSpan(const AnalogTrack& A, const FKeySpan& K, FQuat& Rot, FVector& Pos) {
  if (K.Key == K.Next || K.Alpha == 0.f) {
    Rot = A.RotKeys(K.Key);
    Pos = A.PosKeys(A.PosKeys.Num() > 1 ? K.Key : 0);
    return;
  }
  FastSlerpNormQuat(&A.RotKeys(K.Key), &A.RotKeys(K.Next), K.Alpha, &Rot);
  if (A.PosKeys.Num() <= 1) {
    Pos = A.PosKeys(0);
    return;
  }
  const FVector P0 = A.PosKeys(K.Key), P1 = A.PosKeys(K.Next);
  Pos = P0 + (P1 - P0) * K.Alpha;
}

int CompareSortTags(const void* A, const void* B) {
  return CompareSequenceName((const SortSeqTag*)A, (const SortSeqTag*)B);
}

}  // namespace

// ---- Records ---------------------------------------------------------------

MotionChunk& MotionChunk::operator=(const MotionChunk& Other) {
  if (this == &Other)
    return *this;
  TrackTime = Other.TrackTime;
  StartBone = Other.StartBone;
  ChunkVersion = Other.ChunkVersion;
  BoneIndices = Other.BoneIndices;
  AnimTracks = Other.AnimTracks;
  for (INT i = 0; i < FlexTracks.Num(); i++)
    FlexTracks(i).Erase();
  FlexTracks.Empty(Other.FlexTracks.Num());
  for (INT i = 0; i < Other.FlexTracks.Num(); i++)
    *::new (FlexTracks) FlexTrackSlot() = Other.FlexTracks(i);
  return *this;
}

MotionChunk::~MotionChunk() {
  for (INT i = 0; i < FlexTracks.Num(); i++)
    FlexTracks(i).Erase();
}

FArchive& operator<<(FArchive& Ar, MotionChunk& C) {
  FVector Unused(0.f, 0.f, 0.f);
  Ar << Unused << C.TrackTime << C.StartBone;
  INT Version = Ar.IsSaving() ? ANIM_VERSION : C.ChunkVersion;
  Ar << Version;
  Ar << C.BoneIndices << C.AnimTracks;
  AnalogTrack UnusedTrack;
  Ar << UnusedTrack;
  if (!Ar.IsLoading() || Version >= CHUNK_VER_FLEX)
    Ar << C.FlexTracks;
  if (Ar.IsLoading())
    C.ChunkVersion = ANIM_VERSION;
  return Ar;
}

INT MotionChunk::CalculateMemFootprint() {
  FArchiveCountMem Counter;
  Counter << *this;
  return INT(Counter.GetMax()) + 8;
}

FArchive& operator<<(FArchive& Ar, FMeshAnimNotify& N) {
  return Ar << N.Time << N.FunctionName << (UObject*&)N.NotifyObject;
}

FArchive& operator<<(FArchive& Ar, FMeshAnimSeq& S) {
  Ar << S.UpdateSkipDistance << S.MaxUpdateSkip << S.SeqExtra << S.SeqName << S.SeqGroups << S.StartFrame
     << S.FrameCount << S.Notifies;
  return Ar << S.Rate;
}

void FMeshAnimSeq::UpdateOldNotifies(UObject* Outer) {
  for (INT i = 0; i < Notifies.Num(); i++) {
    FMeshAnimNotify& N = Notifies(i);
    if (N.FunctionName == NAME_None || N.NotifyObject)
      continue;
    auto* Script = (UAnimNotify_Script*)UObject::StaticConstructObject(UAnimNotify_Script::StaticClass(), Outer,
                                                                       NAME_None, 4);
    Script->NotifyName = N.FunctionName;
    N.NotifyObject = Script;
    N.FunctionName = NAME_None;
  }
}

INT CompareSequenceName(const SortSeqTag* A, const SortSeqTag* B) {
  const INT Order = appStricmp(*A->Name, *B->Name);
  return Order > 0 ? 1 : Order < 0 ? -1 : 0;
}

// ---- The set ---------------------------------------------------------------

void UMeshAnimation::Destroy() {
  delete DigestHelper;
  DigestHelper = nullptr;
  UObject::Destroy();
}

bool UMeshAnimation::ChunksAreSound() const {
  if (MotionChunks.Num() != Sequences.Num())
    return false;
  for (INT c = 0; c < MotionChunks.Num(); c++) {
    const MotionChunk& C = MotionChunks(c);
    if (C.FlexTracks.Num()) {
      // Compressed tracks are sampled instead of the analog ones.
      if (C.FlexTracks.Num() != RefBones.Num())
        return false;
      for (INT t = 0; t < C.FlexTracks.Num(); t++)
        if (!FlexTrackIsSound(C.FlexTracks(t).Track))
          return false;
    } else if (C.AnimTracks.Num()) {
      if (C.AnimTracks.Num() != RefBones.Num())
        return false;
      for (INT t = 0; t < C.AnimTracks.Num(); t++)
        if (!AnalogTrackIsSound(C.AnimTracks(t)))
          return false;
    }
  }
  return true;
}

void UMeshAnimation::Serialize(FArchive& Ar) {
  UObject::Serialize(Ar);
  INT Version = ANIM_VERSION;
  Ar << Version;
  Ar << RefBones << MotionChunks << Sequences;
  AnimVersion = ANIM_VERSION;
  if (Ar.IsLoading() && !Ar.GetError())
    RefuseIf(Ar, !ChunksAreSound());
}

void UMeshAnimation::PostLoad() {
  UObject::PostLoad();
  for (INT i = 0; i < Sequences.Num(); i++)
    Sequences(i).UpdateOldNotifies(GetOuter());
}

FMeshAnimSeq* UMeshAnimation::GetAnimSeq(FName Name) {
  for (INT i = 0; i < Sequences.Num(); i++)
    if (Sequences(i).SeqName == Name)
      return &Sequences(i);
  return nullptr;
}

void UMeshAnimation::InitForDigestion() {
  if (!DigestHelper) {
    DigestHelper = new AnimImportHelpObject;
    DigestHelper->ImportScale = 1.f;
  }
}

MotionChunk* UMeshAnimation::GetMovement(FName Name) {
  for (INT i = 0; i < Sequences.Num() && i < MotionChunks.Num(); i++)
    if (Sequences(i).SeqName == Name)
      return &MotionChunks(i);
  return nullptr;
}

INT UMeshAnimation::LastSequenceIndex(FName Name) const {
  for (INT i = Sequences.Num() - 1; i >= 0; i--)
    if (Sequences(i).SeqName == Name)
      return i < MotionChunks.Num() ? i : -1;
  return -1;
}

INT UMeshAnimation::AdjustMovement(FName Name, FCoords Adjust) {
  const INT Index = LastSequenceIndex(Name);
  if (Index < 0)
    return 0;
  MotionChunk& Chunk = MotionChunks(Index);
  if (Chunk.AnimTracks.Num() == 0)
    return 1;
  AnalogTrack& Root = Chunk.AnimTracks(0);
  const bool bMove = !Adjust.Origin.IsZero();
  // Only keys the track holds: a constant position is moved once.
  for (INT k = 0; k < Root.KeyTimes.Num(); k++) {
    if (bMove && k < Root.PosKeys.Num())
      Root.PosKeys(k) += Adjust.Origin;
    if (k < Root.RotKeys.Num() && Root.RotKeys(k).W != 0.f) {
      FCoords Key;
      FCoordsFromQuaternion_NullOrigin(Key, Root.RotKeys(k));
      Root.RotKeys(k) = FCoordsQuaternion(Key * Adjust);
    }
  }
  return 1;
}

void UMeshAnimation::ConformBones(UMeshAnimation* Template, USkeletalMesh* Mesh) {
  if (!Template)
    return;
  const INT NumBones = Template->RefBones.Num();
  std::vector<INT> Source(size_t(NumBones), -1);
  INT Matches = 0;
  bool bChanged = NumBones != RefBones.Num();
  for (INT t = 0; t < NumBones; t++) {
    for (INT s = 0; s < RefBones.Num(); s++)
      if (RefBones(s).Name == Template->RefBones(t).Name)
        Source[size_t(t)] = s;  // the last match
    if (Source[size_t(t)] >= 0)
      Matches++;
    if (Source[size_t(t)] != t)
      bChanged = true;
  }
  if (Matches == RefBones.Num() && !bChanged)
    return;

  USkeletalMeshInstance* MeshInstance = Mesh ? Cast<USkeletalMeshInstance>(Mesh->MeshGetInstance(nullptr)) : nullptr;
  TArray<MotionChunk> NewChunks;
  for (INT c = 0; c < MotionChunks.Num(); c++) {
    const MotionChunk& Old = MotionChunks(c);
    MotionChunk& New = *::new (NewChunks) MotionChunk();
    New.TrackTime = Old.TrackTime;
    New.StartBone = Old.StartBone;
    for (INT t = 0; t < NumBones; t++) {
      AnalogTrack& Track = *::new (New.AnimTracks) AnalogTrack();
      const INT s = Source[size_t(t)];
      if (s >= 0 && s < Old.AnimTracks.Num()) {
        Track.RotKeys = Old.AnimTracks(s).RotKeys;
        Track.PosKeys = Old.AnimTracks(s).PosKeys;
        Track.KeyTimes = Old.AnimTracks(s).KeyTimes;
        continue;
      }
      FQuat Rot(0.f, 0.f, 0.f, 0.f);
      FVector Pos(0.f, 0.f, 0.f);
      const INT MeshBone = MeshInstance ? MeshInstance->MatchRefBone(Template->RefBones(t).Name) : -1;
      if (MeshBone > 0 && MeshBone < Mesh->RefSkeleton.Num()) {
        Rot = Mesh->RefSkeleton(MeshBone).BonePos.Orientation;
        Pos = Mesh->RefSkeleton(MeshBone).BonePos.Position;
      }
      Track.RotKeys.AddItem(Rot);
      Track.PosKeys.AddItem(Pos);
      Track.KeyTimes.AddItem(0.f);
    }
  }
  RefBones = Template->RefBones;
  if (NewChunks.Num()) {
    MotionChunks = NewChunks;
    for (INT c = 0; c < MotionChunks.Num(); c++) {
      MotionChunks(c).BoneIndices.Empty(NumBones);
      for (INT b = 0; b < NumBones; b++)
        MotionChunks(c).BoneIndices.AddItem(b);
    }
  }
}

INT UMeshAnimation::MemFootprint() {
  INT Total = 0;
  for (INT i = 0; i < MotionChunks.Num(); i++)
    Total += MotionChunks(i).CalculateMemFootprint();
  return Total;
}

INT UMeshAnimation::SequenceMemFootprint(FName Name) {
  const INT Index = LastSequenceIndex(Name);
  return Index < 0 ? 0 : MotionChunks(Index).CalculateMemFootprint();
}

INT UMeshAnimation::SortSequencesByName() {
  if (Sequences.Num() < 2 || MotionChunks.Num() != Sequences.Num())
    return 0;
  std::vector<SortSeqTag> Tags;
  for (INT i = 0; i < Sequences.Num(); i++)
    Tags.push_back(SortSeqTag{Sequences(i).SeqName, i});
  appQsort(Tags.data(), INT(Tags.size()), sizeof(SortSeqTag), CompareSortTags);
  std::vector<INT> Order;
  for (const SortSeqTag& Tag : Tags)
    Order.push_back(Tag.Index);
  Reorder(MotionChunks, Order);
  Reorder(Sequences, Order);
  return Sequences.Num();
}

INT UMeshAnimation::MoveSequenceByIndex(INT From, INT To) {
  const INT Count = Sequences.Num();
  if (From == To || From < 0 || To < 0 || From >= Count || To >= Count || MotionChunks.Num() != Count ||
      (From - To != 1 && To - From != 1))
    return -1;
  SwapElements(MotionChunks, From, To);
  SwapElements(Sequences, From, To);
  return To;
}

// ---- Sampling --------------------------------------------------------------

INT GetTrackRotPos(const MotionChunk* Chunk, INT Track, FLOAT Time, FQuat& Rot, FVector& Pos,
                   USkeletalMeshInstance* Inst, INT bRoot, DWORD Task, MeshAnimChannel* Channel) {
  // Track indices come from a bone map of this set; one outside the chunk
  // (a map of another set) leaves the caller's pose.
  const INT NumTracks = Chunk->FlexTracks.Num() ? Chunk->FlexTracks.Num() : Chunk->AnimTracks.Num();
  if (Track < 0 || (NumTracks && Track >= NumTracks))
    return 0;
  if (Chunk->FlexTracks.Num()) {
    // Compressed tracks keep no root motion from here.
    if (FlexTrackBase* T = Chunk->FlexTracks(Track).Track)
      T->GetRotPos(Time, Rot, Pos, Inst, bRoot, Task, nullptr);
    return 0;
  }
  if (Chunk->AnimTracks.Num() == 0) {
    Pos = FVector(0.f, 0.f, 0.f);
    Rot = FQuat(0.f, 0.f, 0.f, 0.f);
    return 0;
  }
  const AnalogTrack& A = Chunk->AnimTracks(Track);
  const FKeySpan K = FindKeySpan(A, Chunk->TrackTime, Time);
  if (!bRoot) {
    SampleAnalogSpan(A, K, Rot, Pos);
    return K.bWrap;
  }
  const INT Key = K.Key, Next = K.Next, bWrap = K.bWrap;
  const FLOAT Alpha = K.Alpha;
  bool bBackwards = false;
  if (Channel) {
    bBackwards = Channel->LastRootKeyTime > Time;
    Channel->LastRootKeyTime = Time;
  }
  const bool bKeepRoot = Channel != nullptr;
  auto ResetRoot = [&] {
    if (bKeepRoot) {
      Channel->RootDelta = FVector(0.f, 0.f, 0.f);
      Channel->RootKeyRotation = FQuat(0.f, 0.f, 0.f, 1.f);
    }
  };
  if (Key == Next || Alpha == 0.f) {
    Rot = A.RotKeys(Key);
    Pos = A.PosKeys(A.PosKeys.Num() > 1 ? Key : 0);
    ResetRoot();
    return bWrap;
  }
  // Across the wrap, or after a restart, the root turns from its last key.
  FQuat QA = A.RotKeys(Key), QB = A.RotKeys(Next);
  if (bWrap)
    QB = A.RotKeys.Last();
  else if (bBackwards)
    QA = QB = A.RotKeys.Last();
  FastSlerpNormQuat(&QA, &QB, Alpha, &Rot);
  if (A.PosKeys.Num() <= 1) {
    Pos = A.PosKeys(0);
    ResetRoot();
    return bWrap;
  }
  FVector P0 = A.PosKeys(Key), P1 = A.PosKeys(Next);
  const FVector& LastPos = A.PosKeys(A.PosKeys.Num() - 1);
  const FVector D = LastPos - A.PosKeys(0);
  if (bBackwards) {
    P0 += D;
    P1 += D;
  } else if (bWrap) {
    P1 += D;
  }
  Pos = P0 + (P1 - P0) * Alpha;
  if (bKeepRoot) {
    Channel->RootDelta = Pos - Channel->LastRootKeyLocation;
    Channel->LastRootKeyLocation = bBackwards ? Pos - LastPos : Pos;
    Channel->RootKeyRotation = Channel->LastRootKeyRotation = Rot;
  }
  return bWrap;
}

void GetAnalogTracksRotPos(const MotionChunk& Chunk, FLOAT Time, const INT* Tracks, const INT* Slots, INT Count,
                           FQuat* Rots, FVector* Positions) {
  for (INT i = 0; i < Count; i++) {
    const AnalogTrack& A = Chunk.AnimTracks(Tracks[i]);
    SampleAnalogSpan(A, FindKeySpan(A, Chunk.TrackTime, Time), Rots[Slots[i]], Positions[Slots[i]]);
  }
}

void SetupChannelPose(USkeletalMesh& Mesh, FCoords& Out, INT Bone, TArray<FQuat>& Rots, TArray<FVector>& Positions,
                      const MotionChunk* Chunk, MeshAnimLinkup* Linkup, FLOAT Time, USkeletalMeshInstance* Inst) {
  // The map has one entry per mesh bone; a map of another mesh's size is
  // cut to the bones both know.
  INT N = Linkup->CachedLinks.Num();
  if (N > Mesh.RefSkeleton.Num())
    N = Mesh.RefSkeleton.Num();
  Rots.Remove(0, Rots.Num(), 0);
  Positions.Remove(0, Positions.Num(), 0);
  Rots.Add(N);
  Positions.Add(N);
  for (INT i = 0; i < N; i++) {
    const INT Track = Linkup->CachedLinks(i);
    if (Track >= 0) {
      GetTrackRotPos(Chunk, Track, Time, Rots(i), Positions(i), Inst, 0, 2, nullptr);
    } else {
      Rots(i) = Mesh.RefSkeleton(i).BonePos.Orientation;
      Positions(i) = Mesh.RefSkeleton(i).BonePos.Position;
    }
  }
  // Kept from call to call so that a steady pose evaluation allocates nothing.
  static TArray<FCoords>* FramesStore = new TArray<FCoords>;
  TArray<FCoords>& Frames = *FramesStore;
  Frames.SetEmptyKeepSlack();
  Frames.Add(N);
  for (INT i = 0; i < N; i++)
    FCoordsFromQuaternion_SetOrigin(Frames(i), Rots(i), Positions(i));
  // Parents precede their children: each frame becomes a mesh-space one.
  for (INT i = 1; i < N; i++)
    Frames(i) = Frames(i).ApplyPivot(Frames(Mesh.RefSkeleton(i).ParentIndex));
  if (Bone >= 0 && Bone < N)
    Out = Frames(Bone);
}
