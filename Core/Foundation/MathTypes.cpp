// Vectors, boxes, spheres, colours, identifiers, ranges and the global constants.
#include "Core/Foundation/MathTypes.h"

#include <cstdio>

const FVector GVecZero(0.f, 0.f, 0.f);
const FRotator GRotZero(0, 0, 0);
const FVector XVector(1.f, 0.f, 0.f);
const FVector YVector(0.f, 1.f, 0.f);
const FVector ZVector(0.f, 0.f, 1.f);
const FColor GColorBlack(0, 0, 0, 255);
const FColor GColorBlackAlphaZero(0, 0, 0, 0);
const FColor GColorWhite(255, 255, 255, 255);
const FColor GColorWhiteAlpha255(255, 255, 255, 255);

// The whole state of appOtherRand: setting it to the same value repeats the same sequence.
DWORD uOtherRandSeed = 1;

INT appOtherRand() {
  // Unsigned overflow wraps by design of the step. From seed 1 the state becomes 1103527590, and
  // its bits 16 to 30 give 16838; results lie in 0..32767.
  uOtherRandSeed = uOtherRandSeed * 1103515245u + 12345u;
  return (INT)((uOtherRandSeed >> 16) & 0x7FFF);
}

// Expects a unit vector. The starting axis is one this vector is not close to, so removing the
// shared part cannot leave zero. For (0, 0, 1) the results are (1, 0, 0) and (0, -1, 0).
void FVector::FindBestAxisVectors(FVector& Axis1, FVector& Axis2) const {
  const FLOAT NX = fabsf(X);
  const FLOAT NY = fabsf(Y);
  const FLOAT NZ = fabsf(Z);
  if (NZ > NX && NZ > NY)
    Axis1 = FVector(1.f, 0.f, 0.f);
  else
    Axis1 = FVector(0.f, 0.f, 1.f);
  Axis1 = (Axis1 - *this * (Axis1 | *this)).SafeNormal();
  Axis2 = Axis1 ^ *this;
}

// A Count of 0 leaves the box invalid, with both corners at zero.
FBox::FBox(const FVector* Points, INT Count) : Min(0.f, 0.f, 0.f), Max(0.f, 0.f, 0.f), IsValid(0) {
  for (INT i = 0; i < Count; i++) *this += Points[i];
}

FBox& FBox::operator+=(const FBox& Other) {
  if (!Other.IsValid) return *this;  // an empty box adds nothing
  if (IsValid) {
    Min.X = Other.Min.X < Min.X ? Other.Min.X : Min.X;
    Min.Y = Other.Min.Y < Min.Y ? Other.Min.Y : Min.Y;
    Min.Z = Other.Min.Z < Min.Z ? Other.Min.Z : Min.Z;
    Max.X = Other.Max.X > Max.X ? Other.Max.X : Max.X;
    Max.Y = Other.Max.Y > Max.Y ? Other.Max.Y : Max.Y;
    Max.Z = Other.Max.Z > Max.Z ? Other.Max.Z : Max.Z;
  } else {
    *this = Other;
  }
  return *this;
}

FSphere::FSphere(const FBox& Box) : FPlane(Box.Min + (Box.Max - Box.Min) * 0.5f, 0.f) {
  // Half the diagonal plus 0.1 percent, which keeps the corners inside despite rounding: half
  // extents (1, 2, 2) give 3.003.
  W = ((Box.Max - Box.Min) * 0.5f).Size() * 1.001f;
}

// Goes through the bounding box, so the sphere encloses the points but need not be the smallest.
// No points give a zero sphere.
FSphere::FSphere(const FVector* Points, INT Count) : FPlane(0.f, 0.f, 0.f, 0.f) {
  if (Count) *this = FSphere(FBox(Points, Count));
}

bool FSphere::Contains(const FVector& Point) const {
  return FDistSquared(*this, Point) <= (FLOAT)appFastTruncate(W * W);
}

// floor(255 * Value) clamped to 0..255; a NaN gives 0.
static BYTE ColorChannel(FLOAT Value) { return (BYTE)Clamp(appFloor(255.f * Value), 0, 255); }

// X, Y, Z and W supply red, green, blue and alpha; 0.5 becomes 127.
FColor::FColor(const FPlane& P) : B(ColorChannel(P.Z)), G(ColorChannel(P.Y)), R(ColorChannel(P.X)), A(ColorChannel(P.W)) {}

FColor::FColor(const FVector& V, BYTE InA) : B(ColorChannel(V.Z)), G(ColorChannel(V.Y)), R(ColorChannel(V.X)), A(InA) {}

FColor& FColor::operator+=(FColor C) {
  // The sum is computed as an int, so 200 + 100 reaches the test as 300 and is capped at 255.
  R = (BYTE)(R + C.R > 255 ? 255 : R + C.R);
  G = (BYTE)(G + C.G > 255 ? 255 : G + C.G);
  B = (BYTE)(B + C.B > 255 ? 255 : B + C.B);
  A = (BYTE)(A + C.A > 255 ? 255 : A + C.A);
  return *this;
}

TCHAR* FGuid::String(TCHAR* Buffer, INT Size) const {
  // The full text needs 33 characters with the terminator; a smaller buffer gets a cut but
  // terminated string.
  if (Buffer && Size > 0) snprintf(Buffer, (size_t)Size, "%08X%08X%08X%08X", A, B, C, D);
  return Buffer;
}

void HSV_to_RGB(FVector& Out, const FVector& In) {
  FLOAT H = In.X;
  const FLOAT S = In.Y;
  const FLOAT V = In.Z;
  if (S == 0.f) {
    Out = FVector(V, V, V);
    return;
  }
  if (H < 0.f) H = 0.f;
  // Hue is clamped, not wrapped. Exactly 360 gives i = 6 and f = 0, which the remainder sends to
  // sector 0, red.
  if (H >= 360.f) H = 360.f;
  const FLOAT h = H / 60.f;
  const INT i = appFloor(h);  // 0..6; a NaN hue gives INT_MIN, sector 0 below
  const FLOAT f = h - (FLOAT)i;
  // Within a sector p is the lowest channel, q the falling one and t the rising one. Hue 90 at
  // full saturation and value has i = 1 and f = 0.5, giving (0.5, 1, 0).
  const FLOAT p = V * (1.f - S);
  const FLOAT q = V * (1.f - S * f);
  const FLOAT t = V * (1.f - S * (1.f - f));
  switch (i >= 0 && i <= 6 ? i % 6 : 0) {
    case 0: Out = FVector(V, t, p); break;
    case 1: Out = FVector(q, V, p); break;
    case 2: Out = FVector(p, V, t); break;
    case 3: Out = FVector(p, q, V); break;
    case 4: Out = FVector(t, p, V); break;
    default: Out = FVector(V, p, q); break;
  }
}

// Rescales components from 0..255 to degrees and fractions; a hue of 255 becomes 360.
void QuorinHSV_to_HSV(FVector& Out, const FVector& In) {
  Out = FVector(In.X * 360.f / 255.f, In.Y / 255.f, In.Z / 255.f);
}
