// The engine's geometry and colour value types: vectors, rotators, planes,
// boxes, spheres, colours, identifiers, ranges, frames, matrices, quaternions,
// and the global math object with its sine table.
//
// Conventions: the world is right-handed with Z up; a rotator's yaw turns from
// +X towards +Y, positive pitch raises the nose towards +Z, roll turns about
// the forward axis. Angles are 32-bit integers with 65536 units to a turn and
// go through the interpolated sine table of `GMath`. Matrices use row vectors:
// a point is the row (x, y, z, 1) on the left and the translation sits in row 3.
//
// All types are plain structures without virtual functions; their default
// constructors write nothing.
#pragma once

#include "Core/Foundation/Archive.h"
#include "Core/Foundation/CoreTypes.h"
#include "Core/Foundation/MathUtils.h"
#include "Core/Foundation/Random.h"

#include <cmath>
#include <type_traits>

struct FCoords;
struct FMatrix;
struct FQuat;
struct FRotator;
struct FScale;

// Conversion of a float to a 32-bit integer toward zero. Values beyond the
// integer range give 2147483647 or -2147483648 and a NaN gives -2147483648,
// as the console's conversion instruction does (and never host undefined
// behaviour).
inline INT appFastTruncate(FLOAT F) { return appSaturatedTrunc((DOUBLE)F); }

// Square root of the magnitude; 0 for 0. The console multiplies the magnitude by
// its reciprocal-square-root estimate; the host's exact root is at least as
// precise. A negative argument gives the root of its magnitude, not NaN.
inline FLOAT appSqrt(FLOAT F) {
  if (F == 0.f) return 0.f;
  return sqrtf(fabsf(F));
}

// Sine and cosine of radians, in double precision narrowed to float.
inline FLOAT appSin(FLOAT F) { return (FLOAT)sin((DOUBLE)F); }
inline FLOAT appCos(FLOAT F) { return (FLOAT)cos((DOUBLE)F); }

template <class T>
inline T Square(const T A) {
  return A * A;
}

template <class T>
inline T Max3(const T A, const T B, const T C) {
  const T AB = (A >= B) ? A : B;
  return (AB >= C) ? AB : C;
}

template <class T>
inline T Sgn(const T A) {
  return (A > 0) ? 1 : ((A < 0) ? -1 : 0);
}

// A + Alpha * (B - A); an integer result goes through appFastTruncate.
template <class T, class U>
inline T Lerp(const T& A, const T& B, const U& Alpha) {
  if constexpr (std::is_integral_v<T> && std::is_floating_point_v<U>)
    return (T)appFastTruncate((FLOAT)(A + Alpha * (B - A)));
  else
    return (T)(A + Alpha * (B - A));
}

// Bytes: B - A as a signed integer; the result is truncated toward zero and
// kept to its low byte (the console converts through a 32-bit integer).
template <>
inline BYTE Lerp(const BYTE& A, const BYTE& B, const FLOAT& Alpha) {
  return (BYTE)appFastTruncate((FLOAT)A + Alpha * (FLOAT)((INT)B - (INT)A));
}

struct FVector {
  FLOAT X, Y, Z;

  FVector() = default;
  constexpr FVector(FLOAT InX, FLOAT InY, FLOAT InZ) : X(InX), Y(InY), Z(InZ) {}

  // Cross product.
  FVector operator^(const FVector& V) const { return FVector(Y * V.Z - Z * V.Y, Z * V.X - X * V.Z, X * V.Y - Y * V.X); }
  // Dot product.
  FLOAT operator|(const FVector& V) const { return X * V.X + Y * V.Y + Z * V.Z; }

  FVector operator+(const FVector& V) const { return FVector(X + V.X, Y + V.Y, Z + V.Z); }
  FVector operator-(const FVector& V) const { return FVector(X - V.X, Y - V.Y, Z - V.Z); }
  FVector operator*(FLOAT Scale) const { return FVector(X * Scale, Y * Scale, Z * Scale); }
  // Division by a float is one reciprocal and three products; no test for zero.
  FVector operator/(FLOAT Scale) const {
    const FLOAT RScale = 1.f / Scale;
    return FVector(X * RScale, Y * RScale, Z * RScale);
  }
  FVector operator*(const FVector& V) const { return FVector(X * V.X, Y * V.Y, Z * V.Z); }
  FVector operator-() const { return FVector(-X, -Y, -Z); }

  bool operator==(const FVector& V) const { return X == V.X && Y == V.Y && Z == V.Z; }
  bool operator!=(const FVector& V) const { return X != V.X || Y != V.Y || Z != V.Z; }

  FVector& operator+=(const FVector& V) {
    X += V.X;
    Y += V.Y;
    Z += V.Z;
    return *this;
  }
  FVector& operator-=(const FVector& V) {
    X -= V.X;
    Y -= V.Y;
    Z -= V.Z;
    return *this;
  }
  FVector& operator*=(FLOAT Scale) {
    X *= Scale;
    Y *= Scale;
    Z *= Scale;
    return *this;
  }
  FVector& operator/=(FLOAT Scale) {
    const FLOAT RScale = 1.f / Scale;
    X *= RScale;
    Y *= RScale;
    Z *= RScale;
    return *this;
  }
  FVector& operator*=(const FVector& V) {
    X *= V.X;
    Y *= V.Y;
    Z *= V.Z;
    return *this;
  }
  FVector& operator/=(const FVector& V) {
    X /= V.X;
    Y /= V.Y;
    Z /= V.Z;
    return *this;
  }

  // 0 is X, 1 is Y, any other index Z.
  FLOAT& operator[](INT i) { return i == 0 ? X : (i == 1 ? Y : Z); }
  FLOAT operator[](INT i) const { return i == 0 ? X : (i == 1 ? Y : Z); }

  FLOAT Size() const { return appSqrt(X * X + Y * Y + Z * Z); }
  FLOAT SizeSquared() const { return X * X + Y * Y + Z * Z; }
  FLOAT Size2D() const { return appSqrt(X * X + Y * Y); }
  FLOAT SizeSquared2D() const { return X * X + Y * Y; }
  // The largest component.
  FLOAT GetMax() const { return Max3(X, Y, Z); }

  bool IsNearlyZero() const { return fabsf(X) < 0.0001f && fabsf(Y) < 0.0001f && fabsf(Z) < 0.0001f; }
  bool IsZero() const { return X == 0.f && Y == 0.f && Z == 0.f; }
  bool IsUniform() const { return fabsf(X - Y) < 0.0001f && fabsf(Y - Z) < 0.0001f; }

  // Scales to unit length in place when the squared size is at least 1e-8;
  // otherwise leaves the vector and returns false.
  bool Normalize() {
    const FLOAT SquareSum = X * X + Y * Y + Z * Z;
    if (SquareSum >= 1e-8f) {
      const FLOAT Scale = 1.f / appSqrt(SquareSum);
      X *= Scale;
      Y *= Scale;
      Z *= Scale;
      return true;
    }
    return false;
  }
  // The unit vector, or (0, 0, 0) when the squared size is below 1e-8.
  FVector SafeNormal() const {
    const FLOAT SquareSum = X * X + Y * Y + Z * Z;
    if (SquareSum < 1e-8f) return FVector(0.f, 0.f, 0.f);
    const FLOAT Scale = 1.f / appSqrt(SquareSum);
    return FVector(X * Scale, Y * Scale, Z * Scale);
  }
  FVector UnsafeNormal() const {
    const FLOAT Scale = 1.f / appSqrt(X * X + Y * Y + Z * Z);
    return FVector(X * Scale, Y * Scale, Z * Scale);
  }

  // (0, 1, 0) when |X| > 0.57, else (0, 0, 1) when |Y| > 0.57, else (1, 0, 0).
  FVector GetNonParallel() const {
    if (fabsf(X) > 0.57f) return FVector(0.f, 1.f, 0.f);
    if (fabsf(Y) > 0.57f) return FVector(0.f, 0.f, 1.f);
    return FVector(1.f, 0.f, 0.f);
  }

  // The rotator pointing along the vector (65535 units per turn here; roll 0).
  FRotator Rotation() const;
  // Two axes perpendicular to this vector, taken as a unit normal.
  void FindBestAxisVectors(FVector& Axis1, FVector& Axis2) const;
  // Rotation by a table angle about a unit axis (right-handed).
  void RotateAngleAxis(INT Angle, const FVector& Axis, FVector& Out) const;
  FVector RotateAngleAxis(INT Angle, const FVector& Axis) const {
    FVector Out;
    RotateAngleAxis(Angle, Axis, Out);
    return Out;
  }

  // The point in a frame's local space: ((V - Origin) | axis) for each axis.
  inline FVector TransformPointBy(const FCoords& Coords) const;
  // The direction in a frame's local space: (V | axis) for each axis.
  inline FVector TransformVectorBy(const FCoords& Coords) const;
  // V.X * XAxis + V.Y * YAxis + V.Z * ZAxis.
  inline FVector TransformVectorByTranspose(const FCoords& Coords) const;
};

inline FVector operator*(FLOAT Scale, const FVector& V) { return FVector(V.X * Scale, V.Y * Scale, V.Z * Scale); }

inline FLOAT FDist(const FVector& V1, const FVector& V2) { return appSqrt(Square(V2.X - V1.X) + Square(V2.Y - V1.Y) + Square(V2.Z - V1.Z)); }
inline FLOAT FDistSquared(const FVector& V1, const FVector& V2) { return Square(V2.X - V1.X) + Square(V2.Y - V1.Y) + Square(V2.Z - V1.Z); }

// X | (Y ^ Z).
inline FLOAT FTriple(const FVector& X, const FVector& Y, const FVector& Z) {
  return (X.X * (Y.Y * Z.Z - Y.Z * Z.Y)) + (X.Y * (Y.Z * Z.X - Y.X * Z.Z)) + (X.Z * (Y.X * Z.Y - Y.Y * Z.X));
}

// How far a box of half-size E reaches along the normal N.
inline FLOAT FBoxPushOut(const FVector& N, const FVector& E) { return fabsf(N.X * E.X) + fabsf(N.Y * E.Y) + fabsf(N.Z * E.Z); }

// Three 32-bit angles; 65536 units = 360 degrees, 16384 a right angle. Sums and
// differences wrap as 32-bit integers.
struct FRotator {
  INT Pitch, Yaw, Roll;

  FRotator() = default;
  constexpr FRotator(INT InPitch, INT InYaw, INT InRoll) : Pitch(InPitch), Yaw(InYaw), Roll(InRoll) {}

  FRotator operator+(const FRotator& R) const { return FRotator(WrapAdd(Pitch, R.Pitch), WrapAdd(Yaw, R.Yaw), WrapAdd(Roll, R.Roll)); }
  FRotator operator-(const FRotator& R) const { return FRotator(WrapSub(Pitch, R.Pitch), WrapSub(Yaw, R.Yaw), WrapSub(Roll, R.Roll)); }
  // Each component converted to float, scaled, truncated toward zero.
  FRotator operator*(FLOAT Scale) const {
    return FRotator(appFastTruncate((FLOAT)Pitch * Scale), appFastTruncate((FLOAT)Yaw * Scale), appFastTruncate((FLOAT)Roll * Scale));
  }
  FRotator& operator*=(FLOAT Scale) { return *this = *this * Scale; }
  FRotator& operator+=(const FRotator& R) { return *this = *this + R; }
  FRotator& operator-=(const FRotator& R) { return *this = *this - R; }

  bool operator==(const FRotator& R) const { return Pitch == R.Pitch && Yaw == R.Yaw && Roll == R.Roll; }
  bool operator!=(const FRotator& R) const { return Pitch != R.Pitch || Yaw != R.Yaw || Roll != R.Roll; }

  bool IsZero() const { return Pitch == 0 && Yaw == 0 && Roll == 0; }

  // Each component reduced to its low 16 bits, then into -32768..32767.
  FRotator Normalize() const { return FRotator(NormalizeAxis(Pitch), NormalizeAxis(Yaw), NormalizeAxis(Roll)); }
  // Each component replaced by its remainder after division by 65535 (sign kept).
  FRotator Clamp() const { return FRotator(Pitch % 65535, Yaw % 65535, Roll % 65535); }

  // The unit direction of the rotator: (CP*CY, CP*SY, SP).
  FVector Vector() const;

  static INT NormalizeAxis(INT Angle) {
    const INT Low = (INT)((DWORD)Angle & 0xFFFF);
    return Low > 32767 ? Low - 65536 : Low;
  }

private:
  static INT WrapAdd(INT A, INT B) { return (INT)((DWORD)A + (DWORD)B); }
  static INT WrapSub(INT A, INT B) { return (INT)((DWORD)A - (DWORD)B); }
};

inline FRotator operator*(FLOAT Scale, const FRotator& R) { return R * Scale; }

// The plane of the points p with X*p.x + Y*p.y + Z*p.z = W, or a 4-vector.
struct FPlane : public FVector {
  FLOAT W;

  FPlane() = default;
  constexpr FPlane(FLOAT InX, FLOAT InY, FLOAT InZ, FLOAT InW) : FVector(InX, InY, InZ), W(InW) {}
  constexpr FPlane(const FVector& V, FLOAT InW) : FVector(V), W(InW) {}
  explicit constexpr FPlane(const FVector& V) : FVector(V), W(0.f) {}
  // Through Base with the given normal.
  FPlane(const FVector& Base, const FVector& Normal) : FVector(Normal), W(Base | Normal) {}
  // Through three points; the normal is ((B - A) ^ (C - A)).SafeNormal().
  FPlane(const FVector& A, const FVector& B, const FVector& C) : FVector(((B - A) ^ (C - A)).SafeNormal()), W(A | (((B - A) ^ (C - A)).SafeNormal())) {}

  FLOAT PlaneDot(const FVector& P) const { return X * P.X + Y * P.Y + Z * P.Z - W; }
  FPlane Flip() const { return FPlane(-X, -Y, -Z, -W); }

  FPlane operator+(const FPlane& V) const { return FPlane(X + V.X, Y + V.Y, Z + V.Z, W + V.W); }
  FPlane operator-(const FPlane& V) const { return FPlane(X - V.X, Y - V.Y, Z - V.Z, W - V.W); }
  FPlane operator*(FLOAT Scale) const { return FPlane(X * Scale, Y * Scale, Z * Scale, W * Scale); }
  FPlane& operator+=(const FPlane& V) {
    X += V.X;
    Y += V.Y;
    Z += V.Z;
    W += V.W;
    return *this;
  }
  bool operator==(const FPlane& V) const { return X == V.X && Y == V.Y && Z == V.Z && W == V.W; }
  bool operator!=(const FPlane& V) const { return !(*this == V); }

  // The plane moved by M, with TA = M.TransposeAdjoint() and DetM its
  // determinant: the normal through TA (made unit, flipped when DetM < 0),
  // the point Normal * W through M.
  FPlane TransformByUsingAdjointT(const FMatrix& M, FLOAT DetM, const FMatrix& TA) const;
};

struct FBox;

// A sphere: the centre in X, Y, Z and the radius in W.
struct FSphere : public FPlane {
  FSphere() = default;
  constexpr FSphere(const FVector& Centre, FLOAT Radius) : FPlane(Centre, Radius) {}
  explicit FSphere(const FBox& Box);
  FSphere(const FVector* Points, INT Count);

  // The squared distance from the centre is at most the squared radius
  // truncated to an integer.
  bool Contains(const FVector& Point) const;
  FSphere TransformBy(const FMatrix& M) const;
};

// The point where the line through P1 and P2 meets the plane.
inline FVector FLinePlaneIntersection(const FVector& P1, const FVector& P2, const FPlane& Plane) {
  return P1 + (P2 - P1) * ((Plane.W - (P1 | Plane)) / ((P2 - P1) | Plane));
}

enum ESheerAxis {
  SHEER_None = 0,
  SHEER_XY = 1,
  SHEER_XZ = 2,
  SHEER_YX = 3,
  SHEER_YZ = 4,
  SHEER_ZX = 5,
  SHEER_ZY = 6,
};

struct FScale {
  FVector Scale;
  FLOAT SheerRate;
  BYTE SheerAxis;  // ESheerAxis

  FScale() = default;
  constexpr FScale(const FVector& InScale, FLOAT InSheerRate, ESheerAxis InSheerAxis) : Scale(InScale), SheerRate(InSheerRate), SheerAxis((BYTE)InSheerAxis) {}
};

// The sheer rate snapped to the steps the frame scaling uses.
FLOAT FSheerSnap(FLOAT Sheer);

struct FBox {
  FVector Min;
  FVector Max;
  BYTE IsValid;

  FBox() = default;
  // Empty box (the argument is ignored).
  explicit constexpr FBox(INT) : Min(0.f, 0.f, 0.f), Max(0.f, 0.f, 0.f), IsValid(0) {}
  constexpr FBox(const FVector& InMin, const FVector& InMax) : Min(InMin), Max(InMax), IsValid(1) {}
  FBox(const FVector* Points, INT Count);

  // Makes the box empty.
  void Init() {
    Min = Max = FVector(0.f, 0.f, 0.f);
    IsValid = 0;
  }

  // Grows the box to hold the point; an empty box becomes the point. Inline:
  // bounds loops over many points call it per point.
  FBox& operator+=(const FVector& Other) {
    if (IsValid) {
      Min.X = Other.X < Min.X ? Other.X : Min.X;
      Min.Y = Other.Y < Min.Y ? Other.Y : Min.Y;
      Min.Z = Other.Z < Min.Z ? Other.Z : Min.Z;
      Max.X = Other.X > Max.X ? Other.X : Max.X;
      Max.Y = Other.Y > Max.Y ? Other.Y : Max.Y;
      Max.Z = Other.Z > Max.Z ? Other.Z : Max.Z;
    } else {
      Min = Max = Other;
      IsValid = 1;
    }
    return *this;
  }
  // Merges two valid boxes; an empty box takes the other; adding an empty box
  // changes nothing.
  FBox& operator+=(const FBox& Other);
  FBox operator+(const FVector& Other) const { return FBox(*this) += Other; }
  FBox operator+(const FBox& Other) const { return FBox(*this) += Other; }

  FBox ExpandBy(FLOAT W) const { return FBox(Min - FVector(W, W, W), Max + FVector(W, W, W)); }
  void GetCenterAndExtents(FVector& Center, FVector& Extents) const {
    Extents = (Max - Min) * 0.5f;
    Center = Min + Extents;
  }
  // False when on some axis one box's Min exceeds the other's Max; touching
  // boxes intersect; validity is not looked at.
  bool Intersect(const FBox& Other) const {
    if (Min.X > Other.Max.X || Other.Min.X > Max.X) return false;
    if (Min.Y > Other.Max.Y || Other.Min.Y > Max.Y) return false;
    if (Min.Z > Other.Max.Z || Other.Min.Z > Max.Z) return false;
    return true;
  }
  // The box around the eight corners, each transformed as a point.
  FBox TransformBy(const FCoords& Coords) const;
  FBox TransformBy(const FMatrix& M) const;
};

// Bytes in memory in the order blue, green, red, alpha. Stored in files as red,
// green, blue, alpha.
struct FColor {
  BYTE B, G, R, A;

  FColor() = default;
  constexpr FColor(BYTE InR, BYTE InG, BYTE InB, BYTE InA = 255) : B(InB), G(InG), R(InR), A(InA) {}
  // Each channel floor(255 * value) clamped to 0..255: red from X, green from Y,
  // blue from Z, alpha from W.
  FColor(const FPlane& P);
  // The same for red, green and blue, with the given alpha.
  FColor(const FVector& V, BYTE InA);

  bool operator==(const FColor& C) const { return B == C.B && G == C.G && R == C.R && A == C.A; }
  bool operator!=(const FColor& C) const { return !(*this == C); }

  // Per channel, the sum limited to 255.
  FColor& operator+=(FColor C);

  // 0.299 R + 0.587 G + 0.114 B, on the 0..255 scale.
  FLOAT FBrightness() const { return 0.299f * (FLOAT)R + 0.587f * (FLOAT)G + 0.114f * (FLOAT)B; }
  _WORD HiColor555() const { return (_WORD)(((R >> 3) << 10) | ((G >> 3) << 5) | (B >> 3)); }

  // (R, G, B, A) / 255.
  FPlane Plane() const { return FPlane(R / 255.f, G / 255.f, B / 255.f, A / 255.f); }
  operator FPlane() const { return Plane(); }
  // (R, G, B) / 255.
  operator FVector() const { return FVector(R / 255.f, G / 255.f, B / 255.f); }
};
static_assert(sizeof(FColor) == 4, "a colour is four bytes");

struct FGuid {
  DWORD A, B, C, D;

  FGuid() = default;
  constexpr FGuid(DWORD InA, DWORD InB, DWORD InC, DWORD InD) : A(InA), B(InB), C(InC), D(InD) {}

  bool operator==(const FGuid& X) const { return A == X.A && B == X.B && C == X.C && D == X.D; }
  bool operator!=(const FGuid& X) const { return !(*this == X); }

  // Writes the four words as 32 upper-case hexadecimal digits ("%08X" each),
  // cut to Size - 1 characters and terminated; returns Buffer.
  TCHAR* String(TCHAR* Buffer, INT Size) const;
};
static_assert(sizeof(FGuid) == 16, "an identifier is four words");

// The particles' own generator: the seed becomes seed * 1103515245 + 12345 and
// the result is bits 16 to 30 of it (0..32767). The seed starts at 1.
extern DWORD uOtherRandSeed;
INT appOtherRand();

// Two ends in any order.
struct FRange {
  FLOAT Min, Max;

  FRange() = default;
  // The two ends in either order: Min holds the smaller.
  constexpr FRange(FLOAT A, FLOAT B) : Min(A < B ? A : B), Max(A < B ? B : A) {}

  FLOAT GetMin() const { return Min < Max ? Min : Max; }
  FLOAT GetMax() const { return Min > Max ? Min : Max; }
  FLOAT Size() const { return GetMax() - GetMin(); }
  bool IsZero() const { return Min == 0.f && Max == 0.f; }
  FRange& operator*=(FLOAT Scale) {
    Min *= Scale;
    Max *= Scale;
    return *this;
  }

  FLOAT GetRand() const { return Max + (Min - Max) * appFrand(); }
  FLOAT GetSRand() const { return Max + (Min - Max) * appSRand(); }
  FLOAT GetOtherRand() const { return Max + (Min - Max) * ((FLOAT)(appOtherRand() & 0xFFFF) / 32767.f); }
};

// Three ranges. The draws are made in the order Z, Y, X: the Z draw takes the
// first random number.
struct FRangeVector {
  FRange X, Y, Z;

  FRangeVector() = default;
  constexpr FRangeVector(const FRange& InX, const FRange& InY, const FRange& InZ) : X(InX), Y(InY), Z(InZ) {}

  bool IsZero() const { return X.IsZero() && Y.IsZero() && Z.IsZero(); }
  FRangeVector& operator*=(FLOAT Scale) {
    X *= Scale;
    Y *= Scale;
    Z *= Scale;
    return *this;
  }

  FVector GetRand() const {
    const FLOAT RZ = Z.GetRand();
    const FLOAT RY = Y.GetRand();
    const FLOAT RX = X.GetRand();
    return FVector(RX, RY, RZ);
  }
  FVector GetSRand() const {
    const FLOAT RZ = Z.GetSRand();
    const FLOAT RY = Y.GetSRand();
    const FLOAT RX = X.GetSRand();
    return FVector(RX, RY, RZ);
  }
  FVector GetOtherRand() const {
    const FLOAT RZ = Z.GetOtherRand();
    const FLOAT RY = Y.GetOtherRand();
    const FLOAT RX = X.GetOtherRand();
    return FVector(RX, RY, RZ);
  }
};

// Hue in degrees (clamped to 0..360), saturation and value 0..1 to red, green,
// blue 0..1. Out may be In.
void HSV_to_RGB(FVector& Out, const FVector& In);
// The engine's byte-scaled hue, saturation and value (0..255) to hue in degrees
// and saturation and value 0..1. Out may be In.
void QuorinHSV_to_HSV(FVector& Out, const FVector& In);

// A frame: an origin and three axes, used to move points into and out of local
// spaces.
struct FCoords {
  FVector Origin;
  FVector XAxis;
  FVector YAxis;
  FVector ZAxis;

  FCoords() = default;
  explicit constexpr FCoords(const FVector& InOrigin)
      : Origin(InOrigin), XAxis(1.f, 0.f, 0.f), YAxis(0.f, 1.f, 0.f), ZAxis(0.f, 0.f, 1.f) {}
  constexpr FCoords(const FVector& InOrigin, const FVector& InX, const FVector& InY, const FVector& InZ)
      : Origin(InOrigin), XAxis(InX), YAxis(InY), ZAxis(InZ) {}

  // A *= B: A's origin transformed as a point by B, each axis as a direction.
  FCoords& operator*=(const FCoords& Other);
  FCoords operator*(const FCoords& Other) const { return FCoords(*this) *= Other; }
  // Moves the origin by -Point.
  FCoords& operator*=(const FVector& Point) {
    Origin -= Point;
    return *this;
  }
  FCoords operator*(const FVector& Point) const { return FCoords(*this) *= Point; }
  // Moves the origin by +Point.
  FCoords& operator/=(const FVector& Point) {
    Origin += Point;
    return *this;
  }
  FCoords operator/(const FVector& Point) const { return FCoords(*this) /= Point; }
  // Turns the frame by yaw, then pitch, then roll frames.
  FCoords& operator*=(const FRotator& Rot);
  FCoords operator*(const FRotator& Rot) const { return FCoords(*this) *= Rot; }
  // Undoes *= Rot: the transposed roll, pitch and yaw frames in that order.
  FCoords& operator/=(const FRotator& Rot);
  FCoords operator/(const FRotator& Rot) const { return FCoords(*this) /= Rot; }
  FCoords& operator*=(const FScale& Scale);
  FCoords operator*(const FScale& Scale) const { return FCoords(*this) *= Scale; }

  // Inverse by cofactors; a zero triple product counts as 1.
  FCoords Inverse() const;
  // The same axes with no guard for a zero triple product; the origin taken
  // against the new axes.
  FCoords PivotInverse() const;
  // This frame, given relative to Parent, in Parent's space.
  FCoords ApplyPivot(const FCoords& Parent) const;
  FCoords Transpose() const;
  // The rotator of an orthonormal frame (65536 units per turn).
  FRotator OrthoRotation() const;
  // The matrix that maps a point as TransformPointBy does.
  FMatrix Matrix() const;
};

inline FVector FVector::TransformPointBy(const FCoords& Coords) const {
  const FVector Temp = *this - Coords.Origin;
  return FVector(Temp | Coords.XAxis, Temp | Coords.YAxis, Temp | Coords.ZAxis);
}
inline FVector FVector::TransformVectorBy(const FCoords& Coords) const {
  return FVector(*this | Coords.XAxis, *this | Coords.YAxis, *this | Coords.ZAxis);
}
inline FVector FVector::TransformVectorByTranspose(const FCoords& Coords) const {
  return Coords.XAxis * X + Coords.YAxis * Y + Coords.ZAxis * Z;
}
// Inline: the skeleton's composition calls it for every bone of every pose.
inline FCoords FCoords::ApplyPivot(const FCoords& Parent) const {
  FCoords Result;
  Result.Origin = Parent.Origin + Origin.TransformVectorBy(Parent);
  Result.XAxis = Parent.XAxis.TransformVectorBy(*this);
  Result.YAxis = Parent.YAxis.TransformVectorBy(*this);
  Result.ZAxis = Parent.ZAxis.TransformVectorBy(*this);
  return Result;
}

// A 4x4 matrix, row by row, used with row vectors. A point transformed by
// A * B is transformed by A first, then by B.
struct FMatrix {
  FLOAT M[4][4];

  static const FMatrix Identity;

  FMatrix() = default;
  constexpr FMatrix(const FPlane& InX, const FPlane& InY, const FPlane& InZ, const FPlane& InW)
      : M{{InX.X, InX.Y, InX.Z, InX.W}, {InY.X, InY.Y, InY.Z, InY.W}, {InZ.X, InZ.Y, InZ.Z, InZ.W}, {InW.X, InW.Y, InW.Z, InW.W}} {}

  void SetIdentity();

  FMatrix operator*(const FMatrix& Other) const;
  FMatrix& operator*=(const FMatrix& Other) { return *this = *this * Other; }
  bool operator==(const FMatrix& Other) const;
  bool operator!=(const FMatrix& Other) const { return !(*this == Other); }

  // The row P times the matrix.
  FPlane TransformFPlane(const FPlane& P) const {
    return FPlane(P.X * M[0][0] + P.Y * M[1][0] + P.Z * M[2][0] + P.W * M[3][0],
                  P.X * M[0][1] + P.Y * M[1][1] + P.Z * M[2][1] + P.W * M[3][1],
                  P.X * M[0][2] + P.Y * M[1][2] + P.Z * M[2][2] + P.W * M[3][2],
                  P.X * M[0][3] + P.Y * M[1][3] + P.Z * M[2][3] + P.W * M[3][3]);
  }
  // V as a point (W = 1).
  FVector TransformFVector(const FVector& V) const { return TransformFPlane(FPlane(V.X, V.Y, V.Z, 1.f)); }
  // V as a direction (W = 0).
  FVector TransformNormal(const FVector& V) const { return TransformFPlane(FPlane(V.X, V.Y, V.Z, 0.f)); }

  FMatrix Transpose() const;
  FLOAT Determinant() const;
  // The adjugate over the determinant; the identity when the determinant is
  // exactly 0.
  FMatrix Inverse() const;
  // The cofactors of the upper-left 3x3 (entry [i][j] the signed cofactor of
  // element [i][j]), with the fourth row and column of the identity.
  FMatrix TransposeAdjoint() const;
  // Axes from the first three columns, origin from row 3 unchanged.
  FCoords Coords() const;
  // Rows 0 to 2 made unit length (over their first three elements) when their
  // squared length exceeds 1e-8; changes the matrix and returns a copy.
  FMatrix RemoveScaling();
};

struct FRotationMatrix : public FMatrix {
  explicit FRotationMatrix(const FRotator& Rot);
};

struct FInverseRotationMatrix : public FMatrix {
  explicit FInverseRotationMatrix(const FRotator& Rot);
};

struct FTranslationMatrix : public FMatrix {
  explicit FTranslationMatrix(const FVector& Delta);
};

struct FScaleMatrix : public FMatrix {
  explicit FScaleMatrix(const FVector& Scale);
};

struct FOrthoMatrix : public FMatrix {
  FOrthoMatrix(FLOAT Width, FLOAT Height, FLOAT ZScale, FLOAT ZOffset);
};

// (X, Y, Z) the vector part, W the scalar part; (0, 0, 0, 1) is the identity.
struct FQuat {
  FLOAT X, Y, Z, W;

  FQuat() = default;
  constexpr FQuat(FLOAT InX, FLOAT InY, FLOAT InZ, FLOAT InW) : X(InX), Y(InY), Z(InZ), W(InW) {}

  bool operator==(const FQuat& Q) const { return X == Q.X && Y == Q.Y && Z == Q.Z && W == Q.W; }
  bool operator!=(const FQuat& Q) const { return !(*this == Q); }

  // The Hamilton product, this on the left.
  FQuat operator*(const FQuat& Q) const {
    return FQuat(W * Q.X + X * Q.W + Y * Q.Z - Z * Q.Y,
                 W * Q.Y - X * Q.Z + Y * Q.W + Z * Q.X,
                 W * Q.Z + X * Q.Y - Y * Q.X + Z * Q.W,
                 W * Q.W - X * Q.X - Y * Q.Y - Z * Q.Z);
  }

  // 2W (q ^ V) + (W^2 - q | q) V + 2 (q | V) q, with q = (X, Y, Z).
  FVector RotateVector(const FVector& V) const;
  // Unit length when the squared length is at least 1e-5, else the identity.
  void Normalize();
};

// The quaternion of the rotation part of a frame; the origin is ignored.
struct FCoordsQuaternion : public FQuat {
  explicit FCoordsQuaternion(const FCoords& Coords);
};

// The frame of a quaternion with origin zero.
void FCoordsFromQuaternion_NullOrigin(FCoords& Out, const FQuat& Q);
// The frame of a normalised quaternion at the given origin.
void FQuatToFCoordsFast(FQuat& Q, FVector& Origin, FCoords& Out);
// Spherical interpolation from A (Alpha 0) to B (Alpha 1) the shorter way;
// nearly equal rotations blend linearly. The result is not normalised.
void SlerpQuat(FQuat& Out, const FQuat& A, const FQuat& B, FLOAT Alpha);

class FGlobalMath {
public:
  enum { NUM_ANGLES = 1024, ANGLE_SHIFT = 6, ANGLE_MASK = NUM_ANGLES - 1 };

  const FVector WorldMin;
  const FVector WorldMax;
  const FCoords UnitCoords;
  const FScale UnitScale;
  const FCoords ViewCoords;

  constexpr FGlobalMath()
      : WorldMin(-32700.f, -32700.f, -32700.f),
        WorldMax(32700.f, 32700.f, 32700.f),
        UnitCoords(FVector(0, 0, 0), FVector(1, 0, 0), FVector(0, 1, 0), FVector(0, 0, 1)),
        UnitScale(FVector(1, 1, 1), 0.f, SHEER_ZX),
        ViewCoords(FVector(0, 0, 0), FVector(0, 1, 0), FVector(0, 0, -1), FVector(1, 0, 0)),
        TrigFLOAT(nullptr) {}

  // Builds the sine table (4096 bytes from GMalloc); called once per engine
  // life by start-up, after appInit. A second call keeps the table.
  void InitSinCosTable();
  // The table, null until InitSinCosTable.
  const FLOAT* SinCosTable() const { return TrigFLOAT; }

  // Table sine: entry (Angle >> 6) & 1023 blended towards the next by
  // (Angle & 63) / 63; the last entry is not blended.
  FLOAT SinTab(INT Angle) const {
    const INT Index = (Angle >> ANGLE_SHIFT) & ANGLE_MASK;
    const FLOAT* Tab = TrigFLOAT;
    if (Index >= ANGLE_MASK) return Tab[ANGLE_MASK];
    const FLOAT Fraction = (FLOAT)(Angle & 63) / 63.f;
    return Tab[Index] + Fraction * (Tab[Index + 1] - Tab[Index]);
  }
  FLOAT CosTab(INT Angle) const { return SinTab((INT)((DWORD)Angle + 16384u)); }
  void SinCos(INT Angle, FLOAT& S, FLOAT& C) const {
    S = SinTab(Angle);
    C = CosTab(Angle);
  }

private:
  // The table belongs to the engine life's heaps: the allocator's Exit gives it
  // back with them, so the object never frees it at process exit.
  FLOAT* TrigFLOAT;
};

extern FGlobalMath GMath;

// Radians to table angle units (times 10430.378, truncated), then the table.
inline void appSinCos(FLOAT Angle, FLOAT& S, FLOAT& C) { GMath.SinCos(appFastTruncate(Angle * 10430.378f), S, C); }

extern const FVector GVecZero;
extern const FRotator GRotZero;
extern const FVector XVector;
extern const FVector YVector;
extern const FVector ZVector;
extern const FColor GColorBlack;           // (0, 0, 0, 255)
extern const FColor GColorBlackAlphaZero;  // (0, 0, 0, 0)
extern const FColor GColorWhite;           // (255, 255, 255, 255)
extern const FColor GColorWhiteAlpha255;   // (255, 255, 255, 255)

// Containers move elements by raw byte copies: every value type must allow it.
static_assert(std::is_trivially_copyable_v<FVector> && std::is_trivially_copyable_v<FRotator> &&
              std::is_trivially_copyable_v<FPlane> && std::is_trivially_copyable_v<FSphere> &&
              std::is_trivially_copyable_v<FBox> && std::is_trivially_copyable_v<FColor> &&
              std::is_trivially_copyable_v<FGuid> && std::is_trivially_copyable_v<FCoords> &&
              std::is_trivially_copyable_v<FMatrix> && std::is_trivially_copyable_v<FQuat> &&
              std::is_trivially_copyable_v<FScale> && std::is_trivially_copyable_v<FRange>,
              "math value types are plain data");
static_assert(sizeof(FVector) == 12 && sizeof(FRotator) == 12 && sizeof(FPlane) == 16 && sizeof(FSphere) == 16 &&
                  sizeof(FBox) == 28 && sizeof(FCoords) == 48 && sizeof(FMatrix) == 64 && sizeof(FQuat) == 16 &&
                  sizeof(FScale) == 20 && sizeof(FRange) == 8 && sizeof(FRangeVector) == 24,
              "math value types keep their sizes");

// Vectors, planes and boxes come in arrays of thousands: a load takes a whole
// one from the read window when it holds it, else reads it field by field.
inline FArchive& operator<<(FArchive& Ar, FVector& V) {
  if (const BYTE* Bytes = Ar.TakeRecordBytes(12)) {
    FRecordBytes(Bytes) >> V.X >> V.Y >> V.Z;
    return Ar;
  }
  return Ar << V.X << V.Y << V.Z;
}
inline FArchive& operator<<(FArchive& Ar, FPlane& P) {
  if (const BYTE* Bytes = Ar.TakeRecordBytes(16)) {
    FRecordBytes(Bytes) >> P.X >> P.Y >> P.Z >> P.W;
    return Ar;
  }
  return Ar << P.X << P.Y << P.Z << P.W;
}
inline FArchive& operator<<(FArchive& Ar, FSphere& S) { return Ar << static_cast<FPlane&>(S); }
// Min and Max as six floats, then the validity byte.
inline FArchive& operator<<(FArchive& Ar, FBox& B) {
  if (const BYTE* Bytes = Ar.TakeRecordBytes(25)) {
    FRecordBytes(Bytes) >> B.Min.X >> B.Min.Y >> B.Min.Z >> B.Max.X >> B.Max.Y >> B.Max.Z >> B.IsValid;
    return Ar;
  }
  return Ar << B.Min << B.Max << B.IsValid;
}
// Red, green, blue, alpha: not the memory order.
inline FArchive& operator<<(FArchive& Ar, FColor& C) { return Ar << C.R << C.G << C.B << C.A; }
inline FArchive& operator<<(FArchive& Ar, FGuid& G) { return Ar << G.A << G.B << G.C << G.D; }
inline FArchive& operator<<(FArchive& Ar, FCoords& C) { return Ar << C.Origin << C.XAxis << C.YAxis << C.ZAxis; }
// The sixteen floats row by row.
inline FArchive& operator<<(FArchive& Ar, FMatrix& M) {
  for (INT i = 0; i < 4; i++)
    for (INT j = 0; j < 4; j++) Ar << M.M[i][j];
  return Ar;
}
inline FArchive& operator<<(FArchive& Ar, FQuat& Q) { return Ar << Q.X << Q.Y << Q.Z << Q.W; }
