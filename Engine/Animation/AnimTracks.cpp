/*
 * Stores, loads and samples the compressed key tracks of animations. A slot owns one track, makes
 * it from its kind code and passes copying and serialisation on to it. Sampling a 48-bit track
 * first finds the two keys around a time, then unpacks their rotations and blends them, together
 * with the positions where these vary. For the root bone it also updates the channel's record of
 * the last root position and rotation, so successive samples of a channel depend on one another.
 */
#include "Engine/Animation/AnimTracks.h"

#include <cmath>

#include "Engine/Animation/SkeletalMesh.h"

FQuatPacked::FQuatPacked(const FQuat& In) {
  FQuat Q = In;
  // Q and -Q are the same rotation, so flipping the sign loses nothing and lets ToQuat take the
  // positive root for the w that is not stored.
  if (Q.W < 0.f)
    Q = FQuat(-Q.X, -Q.Y, -Q.Z, -Q.W);
  const FLOAT S = Q.X * Q.X + Q.Y * Q.Y + Q.Z * Q.Z + Q.W * Q.W;
  if (S >= 0.00001f) {
    const FLOAT Scale = 1.f / appSqrt(S);
    X = Q.X * Scale;
    Y = Q.Y * Scale;
    Z = Q.Z * Scale;
  } else {
    // A quaternion of almost no length becomes zeros, which ToQuat reads back as the identity (w =
    // 1).
    X = Y = Z = 0.f;
  }
}

FQuat FQuatPacked::ToQuat() const {
  // Each step a fused multiply-subtract, as the console computes it.
  FLOAT T = std::fma(-X, X, 1.f);
  T = std::fma(-Y, Y, T);
  T = std::fma(-Z, Z, T);
  // Rounding can push x, y, z slightly past unit length; w is then 0 instead of the root of a
  // negative number.
  return FQuat(X, Y, Z, T > 0.f ? appSqrt(T) : 0.f);
}

FQuat FQuat16::ToQuat() const {
  // The stored value 32767 stands for 0 and 0 for -1; 65535 gives 32768 / 32767, just above 1.
  const FLOAT X = FLOAT(INT(U[0]) - 32767) / 32767.f;
  const FLOAT Y = FLOAT(INT(U[1]) - 32767) / 32767.f;
  const FLOAT Z = FLOAT(INT(U[2]) - 32767) / 32767.f;
  // A slightly negative remainder gives a small positive w (appSqrt takes
  // the magnitude).
  return FQuat(X, Y, Z, appSqrt(1.f - X * X - Y * Y - Z * Z));
}

void FlexTrackStatic::Erase() {
  Rotation = FQuatPacked();
  Position = FVector(0.f, 0.f, 0.f);
}

void FlexTrackRaw::Erase() {
  RotKeys.Empty();
  PosKeys.Empty();
  KeyTimes.Empty();
}

void FlexTrack48::Erase() {
  RotKeys.Empty();
  KeyTimes.Empty();
  PosKeys.Empty();
}

// Bytes of the keys plus a fixed 40: 10 rotations, 1 position and 10 times give 60 + 12 + 20 + 40
// = 132.
INT FlexTrack48::FootPrint() { return 6 * RotKeys.Num() + 12 * PosKeys.Num() + 2 * KeyTimes.Num() + 40; }

namespace {

// The two keys a compressed track blends at Time and the fraction between
// them. bWrap: the next key wrapped back to key 0.
struct FKeyPair {
  INT Key = 0, Next = 0;
  FLOAT Alpha = 0.f;
  bool bWrap = false;
  INT LastKey = 0;
};

FKeyPair FindCompressedKeys(FLOAT Time, const TArray<_WORD>& Times, INT NumRotKeys, bool bHold) {
  FKeyPair P;
  const INT NumTimes = Times.Num();
  // The length is the last key time plus one, so the last key has a frame in which to blend back
  // to key 0. With times 0, 4, 10 there are 11 frames; time 6 lies between keys 1 and 2 with alpha
  // (6 - 4) / 6 = 0.33.
  const INT NumFrames = NumTimes > 0 ? Times(NumTimes - 1) + 1 : NumRotKeys;
  P.LastKey = NumTimes > 0 ? NumTimes - 1 : 0;
  const INT KeyCount = NumTimes != 0 ? NumTimes : NumFrames;
  FindKeyA(P.Key, appFastTruncate(Time), Times, NumTimes, P.LastKey, NumFrames);
  // A time before the first frame (a tween's negative frame) takes key 0
  // rather than reading before the keys.
  if (P.Key < 0)
    P.Key = 0;
  if (bHold) {
    // Equal keys leave Alpha at 0, which callers take as "use this key unblended". A track of one
    // key ends the same way, by wrapping to itself.
    P.Next = P.Key;
  } else {
    P.Next = P.Key + 1;
    if (P.Next >= KeyCount) {
      P.Next = 0;
      P.bWrap = true;
    }
  }
  if (P.Key != P.Next) {
    const FLOAT T0 = FLOAT(NumTimes ? Times(P.Key) : P.Key);
    const FLOAT T1 = FLOAT(NumTimes ? Times(P.Next) : P.Next);
    // After a wrap the next key's time is the smaller one, so the span runs to the end of the
    // track instead: with times 0, 4, 10, time 10.5 gives (10.5 - 10) / (11 - 10) = 0.5.
    const FLOAT Span = P.bWrap ? FLOAT(NumFrames) - T0 : fabsf(T1 - T0);
    P.Alpha = Span > 0.00001f ? (Time - T0) / Span : 1.f;
  }
  return P;
}

// Clears the movement and rotation of this sample but leaves LastRootKeyLocation and
// LastRootKeyRotation, from which a later blended sample continues.
void ResetRootMotion(INT bRoot, MeshAnimChannel* Channel) {
  if (bRoot && Channel) {
    Channel->RootDelta = FVector(0.f, 0.f, 0.f);
    Channel->RootKeyRotation = FQuat(0.f, 0.f, 0.f, 1.f);
  }
}

void KeepRootMotion(INT bRoot, MeshAnimChannel* Channel, const FQuat& Rot, const FVector& Pos,
                    const FVector& NewLastLocation) {
  if (bRoot && Channel) {
    // The delta must be taken before LastRootKeyLocation is overwritten on the next line, or it
    // would come from the new location.
    Channel->RootDelta = Pos - Channel->LastRootKeyLocation;
    Channel->LastRootKeyLocation = NewLastLocation;
    Channel->RootKeyRotation = Channel->LastRootKeyRotation = Rot;
  }
}

}  // namespace

void FlexTrack48::GetRotPos(FLOAT Time, FQuat& Rot, FVector& Pos, USkeletalMeshInstance* Inst, INT bRoot, DWORD Task,
                            MeshAnimChannel* Channel) {
  const FKeyPair P = FindCompressedKeys(Time, KeyTimes, RotKeys.Num(), Task == 4);
  const bool bOnePos = PosKeys.Num() == 1;
  // A sample exactly on a key, or held by Task 4, needs no blend and reports no root movement.
  if (P.Key == P.Next || P.Alpha == 0.f) {
    Rot = RotKeys(P.Key).ToQuat();
    Pos = PosKeys(bOnePos ? 0 : P.Key);
    ResetRootMotion(bRoot, Channel);
    return;
  }
  const FQuat A = RotKeys(P.Key).ToQuat(), B = RotKeys(P.Next).ToQuat();
  FastSlerpNormQuat(&A, &B, P.Alpha, &Rot);
  if (bOnePos) {
    Pos = PosKeys(0);
    ResetRootMotion(bRoot, Channel);
    return;
  }
  const FVector& P0 = PosKeys(P.Key);
  Pos = P0 + (PosKeys(P.Next) - P0) * P.Alpha;
  // On a wrap the remembered location is shifted back by the last key's position, so the next
  // delta continues the motion across the loop. With the last key at X 100 and Pos at 50, -50 is
  // kept; a next sample at 5 then yields a delta of 55.
  KeepRootMotion(bRoot, Channel, Rot, Pos, P.bWrap ? Pos - PosKeys(P.LastKey) : Pos);
}

void FlexTrack48RotOnly::GetRotPos(FLOAT Time, FQuat& Rot, FVector& Pos, USkeletalMeshInstance* Inst, INT bRoot,
                                   DWORD Task, MeshAnimChannel* Channel) {
  const FKeyPair P = FindCompressedKeys(Time, KeyTimes, RotKeys.Num(), false);
  Pos = Position;
  if (P.Key == P.Next || P.Alpha == 0.f) {
    Rot = RotKeys(P.Key).ToQuat();
    ResetRootMotion(bRoot, Channel);
    return;
  }
  const FQuat A = RotKeys(P.Key).ToQuat(), B = RotKeys(P.Next).ToQuat();
  FastSlerpNormQuat(&A, &B, P.Alpha, &Rot);
  // Unlike a FlexTrack48 with one position, this kind still records the root rotation when it
  // blends.
  KeepRootMotion(bRoot, Channel, Rot, Pos, Pos);
}

void FlexTrack48RotOnly::Erase() {
  RotKeys.Empty();
  KeyTimes.Empty();
  Position = FVector(0.f, 0.f, 0.f);
}

INT FlexTrack48RotOnly::FootPrint() { return 2 * KeyTimes.Num() + 6 * RotKeys.Num() + 40; }

void FlexTrackSlot::FreeTrack() {
  if (!Track)
    return;
  // The base destructor is protected and not virtual, so each track must be deleted as its own
  // class. A new kind needs its own case here, or the default would delete it as a
  // FlexTrack48RotOnly.
  switch (Track->GetClassType()) {
    case FLEX_Static: delete static_cast<FlexTrackStatic*>(Track); break;
    case FLEX_Raw: delete static_cast<FlexTrackRaw*>(Track); break;
    case FLEX_48: delete static_cast<FlexTrack48*>(Track); break;
    default: delete static_cast<FlexTrack48RotOnly*>(Track); break;
  }
  Track = nullptr;
}

void FlexTrackSlot::AllocateTrack(INT Type) {
  FreeTrack();
  switch (Type) {
    case FLEX_Static: Track = new FlexTrackStatic; break;
    case FLEX_Raw: Track = new FlexTrackRaw; break;
    case FLEX_48: Track = new FlexTrack48; break;
    case FLEX_48RotOnly: Track = new FlexTrack48RotOnly; break;
    default: break;
  }
}

void FlexTrackSlot::Erase() {
  if (Track)
    Track->Erase();
  FreeTrack();
}

FlexTrackSlot& FlexTrackSlot::operator=(const FlexTrackSlot& Other) {
  // Without this test, assigning a slot to itself would erase the track before it could be copied.
  if (this == &Other)
    return *this;
  Erase();
  // CopyTrackFrom casts without checking, so the new track must be of the source's kind. An empty
  // source leaves this slot empty.
  AllocateTrack(Other.Track ? Other.Track->GetClassType() : FLEX_None);
  if (Track && Other.Track)
    Track->CopyTrackFrom(Other.Track);
  return *this;
}

FArchive& operator<<(FArchive& Ar, FlexTrackSlot& S) {
  if (Ar.IsLoading()) {
    // The code has to be read before the data, since it decides which class reads what follows.
    // Archives that neither load nor save skip the code and only visit the existing track.
    INT Type = FLEX_None;
    Ar << Type;
    S.AllocateTrack(Type);
  } else if (Ar.IsSaving()) {
    INT Type = S.Track ? S.Track->GetClassType() : FLEX_None;
    Ar << Type;
  }
  if (S.Track)
    S.Track->Serialize(Ar);
  return Ar;
}

void FindKeyA(INT& Key, INT Frame, const TArray<_WORD>& Times, INT NumTimes, INT LastKey, INT NumFrames) {
  if (NumTimes == 0) {
    // One key per frame: the frame is the key, capped at the last. A negative frame passes
    // through, and FindCompressedKeys raises it to 0.
    Key = Frame < NumFrames ? Frame : NumFrames - 1;
  } else if (NumTimes == 1) {
    Key = 0;
  } else if (NumTimes <= 30) {
    Key = -1;
    for (INT i = 0; i < NumTimes; i++)
      if (Frame < Times(i)) {
        // The first time past Frame ends the search, and the key before it is the answer: times 0,
        // 4, 10 and frame 6 stop at i = 2 and give key 1.
        Key = i - 1;
        break;
      }
    if (Key < 0)
      Key = NumTimes - 1;
  } else {
    // LastKey must be the index of the last time, as the search reads Times there. Lists this long
    // also satisfy its read of key 1.
    Key = BoundedKeySearch(LastKey, [&](INT i) { return Frame < Times(i); });
  }
}

void FastSlerpTrigWeights(FLOAT C, FLOAT Alpha, FLOAT& WA, FLOAT& WB) {
  // C below 0.55 keeps the sine of the angle above 0.83, so the division is well away from zero.
  // For C = 0 and Alpha 0.5 both weights are sin(45°) = 0.707. The caller negates WB when the
  // cosine was negative.
  const FLOAT Omega = FLOAT(acos(DOUBLE(C)));
  const FLOAT S = 1.f / appSin(Omega);
  WA = appSin((1.f - Alpha) * Omega) * S;
  WB = appSin(Alpha * Omega) * S;
}

