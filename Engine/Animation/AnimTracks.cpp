#include "Engine/Animation/AnimTracks.h"

#include <cmath>

FQuatPacked::FQuatPacked(const FQuat& In) {
  FQuat Q = In;
  if (Q.W < 0.f)
    Q = FQuat(-Q.X, -Q.Y, -Q.Z, -Q.W);
  const FLOAT S = Q.X * Q.X + Q.Y * Q.Y + Q.Z * Q.Z + Q.W * Q.W;
  if (S >= 0.00001f) {
    const FLOAT Scale = 1.f / appSqrt(S);
    X = Q.X * Scale;
    Y = Q.Y * Scale;
    Z = Q.Z * Scale;
  } else {
    X = Y = Z = 0.f;
  }
}

FQuat FQuatPacked::ToQuat() const {
  // Each step a fused multiply-subtract, as the console computes it.
  FLOAT T = std::fma(-X, X, 1.f);
  T = std::fma(-Y, Y, T);
  T = std::fma(-Z, Z, T);
  return FQuat(X, Y, Z, T > 0.f ? appSqrt(T) : 0.f);
}

FQuat FQuat16::ToQuat() const {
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

INT FlexTrack48::FootPrint() { return 6 * RotKeys.Num() + 12 * PosKeys.Num() + 2 * KeyTimes.Num() + 40; }

void FlexTrack48RotOnly::Erase() {
  RotKeys.Empty();
  KeyTimes.Empty();
  Position = FVector(0.f, 0.f, 0.f);
}

INT FlexTrack48RotOnly::FootPrint() { return 2 * KeyTimes.Num() + 6 * RotKeys.Num() + 40; }

void FlexTrackSlot::FreeTrack() {
  if (!Track)
    return;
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
  if (this == &Other)
    return *this;
  Erase();
  AllocateTrack(Other.Track ? Other.Track->GetClassType() : FLEX_None);
  if (Track && Other.Track)
    Track->CopyTrackFrom(Other.Track);
  return *this;
}

FArchive& operator<<(FArchive& Ar, FlexTrackSlot& S) {
  if (Ar.IsLoading()) {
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
    Key = Frame < NumFrames ? Frame : NumFrames - 1;
  } else if (NumTimes == 1) {
    Key = 0;
  } else if (NumTimes <= 30) {
    Key = -1;
    for (INT i = 0; i < NumTimes; i++)
      if (Frame < Times(i)) {
        Key = i - 1;
        break;
      }
    if (Key < 0)
      Key = NumTimes - 1;
  } else if (Frame < Times(1)) {
    Key = 0;
  } else if (Times(LastKey) <= Frame) {
    Key = LastKey;
  } else {
    INT Mid = LastKey >> 1, Step = Mid;
    for (INT Iteration = 0; Iteration < 32; Iteration++) {
      if (Step > 1)
        Step >>= 1;
      if (Mid >= LastKey) {
        Mid = LastKey;
        break;
      }
      if (Frame < Times(Mid)) {
        Mid = Mid - Step < 0 ? 0 : Mid - Step;
      } else if (Times(Mid + 1) <= Frame) {
        Mid = Mid + Step > LastKey ? LastKey : Mid + Step;
      } else {
        break;
      }
    }
    Key = Mid;
  }
}

void FastSlerpNormQuat(const FQuat* A, const FQuat* B, FLOAT Alpha, FQuat* Out) {
  const FLOAT Cos = A->X * B->X + A->Y * B->Y + A->Z * B->Z + A->W * B->W;
  const FLOAT C = fabsf(Cos);
  FLOAT WA, WB;
  if (C < 0.55f) {
    const FLOAT Omega = FLOAT(acos(DOUBLE(C)));
    const FLOAT S = 1.f / appSin(Omega);
    WA = appSin((1.f - Alpha) * Omega) * S;
    WB = appSin(Alpha * Omega) * S;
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

void FCoordsFromQuaternion_SetOrigin(FCoords& Out, const FQuat& Q, const FVector& Origin) {
  const FLOAT X2 = Q.X + Q.X, Y2 = Q.Y + Q.Y, Z2 = Q.Z + Q.Z;
  Out.XAxis = FVector(1.f - (Q.Y * Y2 + Q.Z * Z2), Q.X * Y2 - Q.W * Z2, Q.X * Z2 + Q.W * Y2);
  Out.YAxis = FVector(Q.X * Y2 + Q.W * Z2, 1.f - (Q.X * X2 + Q.Z * Z2), Q.Y * Z2 - Q.W * X2);
  Out.ZAxis = FVector(Q.X * Z2 - Q.W * Y2, Q.Y * Z2 + Q.W * X2, 1.f - (Q.X * X2 + Q.Y * Y2));
  Out.Origin = Origin;
}
