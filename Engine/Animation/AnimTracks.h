// Key tracks of animation sets: the compressed quaternion forms (FQuatPacked,
// FQuat16), the four compressed track kinds held by a FlexTrackSlot, the
// uncompressed AnalogTrack, their stored forms, and the sampling helpers
// (key search, fast normalised slerp, frame from a quaternion). Animation
// sets and the pose evaluation use it.
#pragma once

#include "Core/Foundation/Array.h"
#include "Core/Foundation/Malloc.h"
#include "Core/Foundation/MathTypes.h"

class USkeletalMeshInstance;
struct MeshAnimChannel;

// A unit quaternion whose w is not negative, stored as x, y, z.
struct FQuatPacked {
  FLOAT X = 0.f, Y = 0.f, Z = 0.f;

  FQuatPacked() = default;
  // Negates a quaternion of negative w, normalises it, keeps x, y, z.
  explicit FQuatPacked(const FQuat& Q);
  // w rebuilt as the root of 1 - x^2 - y^2 - z^2 (0 when that is not positive).
  FQuat ToQuat() const;
  friend FArchive& operator<<(FArchive& Ar, FQuatPacked& Q) { return Ar << Q.X << Q.Y << Q.Z; }
};

// Three components as (u - 32767) / 32767; w rebuilt, not normalised.
struct FQuat16 {
  _WORD U[3] = {32767, 32767, 32767};

  FQuat ToQuat() const;
  friend FArchive& operator<<(FArchive& Ar, FQuat16& Q) { return Ar << Q.U[0] << Q.U[1] << Q.U[2]; }
};

// Kind codes of the compressed tracks.
enum EFlexTrackType : INT {
  FLEX_None = 0,
  FLEX_Static = 1,
  FLEX_Raw = 2,
  FLEX_48 = 3,
  FLEX_48RotOnly = 4,
};

// A compressed track. Made, copied and freed by its FlexTrackSlot only.
class FlexTrackBase : public FEngineAllocated {
public:
  virtual INT GetClassType() = 0;
  // Releases the key arrays.
  virtual void Erase() = 0;
  virtual INT FootPrint() = 0;
  // Samples the track at Time (frames); with bRoot and a Channel, keeps the
  // channel's root-motion bookkeeping. Task 4 (compressed 48-bit keys only)
  // takes the key at or before the frame without interpolating.
  virtual void GetRotPos(FLOAT Time, FQuat& Rot, FVector& Pos, USkeletalMeshInstance* Inst, INT bRoot, DWORD Task,
                         MeshAnimChannel* Channel) = 0;
  // Copies every field from a track of the same kind.
  virtual void CopyTrackFrom(const FlexTrackBase* Other) = 0;
  virtual void Serialize(FArchive& Ar) = 0;

protected:
  ~FlexTrackBase() = default;
};

class FlexTrackStatic final : public FlexTrackBase {
public:
  FQuatPacked Rotation;
  FVector Position{0.f, 0.f, 0.f};

  INT GetClassType() override { return FLEX_Static; }
  void Erase() override;
  INT FootPrint() override { return 28; }
  void GetRotPos(FLOAT Time, FQuat& Rot, FVector& Pos, USkeletalMeshInstance* Inst, INT bRoot, DWORD Task,
                 MeshAnimChannel* Channel) override {
    Rot = Rotation.ToQuat();
    Pos = Position;
  }
  void CopyTrackFrom(const FlexTrackBase* Other) override { *this = *static_cast<const FlexTrackStatic*>(Other); }
  void Serialize(FArchive& Ar) override { Ar << Rotation << Position; }
};

// Loaded, stored and copied; never sampled.
class FlexTrackRaw final : public FlexTrackBase {
public:
  TArray<FQuatPacked> RotKeys;
  TArray<FVector> PosKeys;
  TArray<_WORD> KeyTimes;

  INT GetClassType() override { return FLEX_Raw; }
  void Erase() override;
  INT FootPrint() override { return 0; }
  // Leaves the caller's rotation and position as they are.
  void GetRotPos(FLOAT Time, FQuat& Rot, FVector& Pos, USkeletalMeshInstance* Inst, INT bRoot, DWORD Task,
                 MeshAnimChannel* Channel) override {}
  void CopyTrackFrom(const FlexTrackBase* Other) override { *this = *static_cast<const FlexTrackRaw*>(Other); }
  void Serialize(FArchive& Ar) override { Ar << RotKeys << PosKeys << KeyTimes; }
};

class FlexTrack48 final : public FlexTrackBase {
public:
  TArray<FQuat16> RotKeys;
  TArray<_WORD> KeyTimes;  // empty: one key per frame
  TArray<FVector> PosKeys; // one entry (constant) or one per key

  INT GetClassType() override { return FLEX_48; }
  void Erase() override;
  INT FootPrint() override;
  void GetRotPos(FLOAT Time, FQuat& Rot, FVector& Pos, USkeletalMeshInstance* Inst, INT bRoot, DWORD Task,
                 MeshAnimChannel* Channel) override;
  void CopyTrackFrom(const FlexTrackBase* Other) override { *this = *static_cast<const FlexTrack48*>(Other); }
  // Positions come before times on disk.
  void Serialize(FArchive& Ar) override { Ar << RotKeys << PosKeys << KeyTimes; }
};

class FlexTrack48RotOnly final : public FlexTrackBase {
public:
  TArray<FQuat16> RotKeys;
  TArray<_WORD> KeyTimes;
  FVector Position{0.f, 0.f, 0.f};

  INT GetClassType() override { return FLEX_48RotOnly; }
  void Erase() override;
  INT FootPrint() override;
  // Ignores Task.
  void GetRotPos(FLOAT Time, FQuat& Rot, FVector& Pos, USkeletalMeshInstance* Inst, INT bRoot, DWORD Task,
                 MeshAnimChannel* Channel) override;
  void CopyTrackFrom(const FlexTrackBase* Other) override {
    *this = *static_cast<const FlexTrack48RotOnly*>(Other);
  }
  void Serialize(FArchive& Ar) override { Ar << RotKeys << KeyTimes << Position; }
};

// Owns one compressed track, or none.
class FlexTrackSlot {
public:
  FlexTrackBase* Track = nullptr;

  FlexTrackSlot() = default;
  FlexTrackSlot(const FlexTrackSlot& Other) { *this = Other; }
  FlexTrackSlot& operator=(const FlexTrackSlot& Other);
  ~FlexTrackSlot() { FreeTrack(); }

  // Frees the current track and makes an empty one of kind Type (1 to 4);
  // any other type leaves the slot empty.
  void AllocateTrack(INT Type);
  // Erases and frees the track.
  void Erase();

  // The kind code (load and save only), then the track's data. An unknown
  // code loads an empty slot.
  friend FArchive& operator<<(FArchive& Ar, FlexTrackSlot& S);

private:
  void FreeTrack();
};

// Uncompressed keys: full quaternions, positions (one, or one per key) and
// float times.
struct AnalogTrack {
  DWORD Flags = 0;
  TArray<FQuat> RotKeys;
  TArray<FVector> PosKeys;
  TArray<FLOAT> KeyTimes;

  friend FArchive& operator<<(FArchive& Ar, AnalogTrack& T) {
    return Ar << T.Flags << T.RotKeys << T.PosKeys << T.KeyTimes;
  }
};

// The bounded binary search of long key lists: Before(i) tells whether the
// sample lies before key i's time. Key 0 before key 1's time, LastKey from
// its time on, else at most 32 halving steps.
template <class TBefore>
INT BoundedKeySearch(INT LastKey, TBefore Before) {
  if (Before(1))
    return 0;
  if (!Before(LastKey))
    return LastKey;
  INT Mid = LastKey >> 1, Step = Mid;
  for (INT Iteration = 0; Iteration < 32; Iteration++) {
    if (Step > 1)
      Step >>= 1;
    if (Mid >= LastKey)
      return LastKey;
    if (Before(Mid))
      Mid = Mid - Step < 0 ? 0 : Mid - Step;
    else if (!Before(Mid + 1))
      Mid = Mid + Step > LastKey ? LastKey : Mid + Step;
    else
      break;
  }
  return Mid;
}

// The key at or before Frame in compressed key times (see the .cpp).
void FindKeyA(INT& Key, INT Frame, const TArray<_WORD>& Times, INT NumTimes, INT LastKey, INT NumFrames);
// FastSlerpNormQuat's true slerp weights for |cos| = C below 0.55.
void FastSlerpTrigWeights(FLOAT C, FLOAT Alpha, FLOAT& WA, FLOAT& WB);

// Normalised interpolation from A to B by Alpha the shorter way round; a true
// slerp only for angles with |cos| below 0.55. Inline: every sampled key pair
// of every pose comes here.
FORCEINLINE void FastSlerpNormQuat(const FQuat* A, const FQuat* B, FLOAT Alpha, FQuat* Out) {
  const FLOAT Cos = A->X * B->X + A->Y * B->Y + A->Z * B->Z + A->W * B->W;
  const FLOAT C = fabsf(Cos);
  FLOAT WA, WB;
  if (C < 0.55f) {
    FastSlerpTrigWeights(C, Alpha, WA, WB);
  } else {
    WA = 1.f - Alpha;
    WB = Alpha;
  }
  if (Cos < 0.f)
    WB = -WB;
  FQuat Q(WA * A->X + WB * B->X, WA * A->Y + WB * B->Y, WA * A->Z + WB * B->Z, WA * A->W + WB * B->W);
  const FLOAT L = Q.X * Q.X + Q.Y * Q.Y + Q.Z * Q.Z + Q.W * Q.W;
  if (L >= 0.00001f) {
    const FLOAT Scale = 1.f / appSqrt(L);
    Q = FQuat(Q.X * Scale, Q.Y * Scale, Q.Z * Scale, Q.W * Scale);
  } else {
    Q = FQuat(0.f, 0.f, 0.f, 1.f);
  }
  *Out = Q;
}
// The frame of rotation Q (not normalised) placed at Origin. Inline: every
// bone of every pose comes here.
FORCEINLINE void FCoordsFromQuaternion_SetOrigin(FCoords& Out, const FQuat& Q, const FVector& Origin) {
  const FLOAT X2 = Q.X + Q.X, Y2 = Q.Y + Q.Y, Z2 = Q.Z + Q.Z;
  Out.XAxis = FVector(1.f - (Q.Y * Y2 + Q.Z * Z2), Q.X * Y2 - Q.W * Z2, Q.X * Z2 + Q.W * Y2);
  Out.YAxis = FVector(Q.X * Y2 + Q.W * Z2, 1.f - (Q.X * X2 + Q.Z * Z2), Q.Y * Z2 - Q.W * X2);
  Out.ZAxis = FVector(Q.X * Z2 - Q.W * Y2, Q.Y * Z2 + Q.W * X2, 1.f - (Q.X * X2 + Q.Y * Y2));
  Out.Origin = Origin;
}
