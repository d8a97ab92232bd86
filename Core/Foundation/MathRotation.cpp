// The sine table, rotators, frames and quaternions.
#include "Core/Foundation/MathTypes.h"

#include "Core/Foundation/Malloc.h"

FGlobalMath GMath;

static const DOUBLE DoublePi = 3.141592653589793;

// The arc tangent in double precision, narrowed to float.
static FLOAT Atan2Float(FLOAT Y, FLOAT X) { return (FLOAT)atan2((DOUBLE)Y, (DOUBLE)X); }

// Repeated calls do nothing once the table exists. After a failed allocation TrigFLOAT stays null,
// so a later call tries again.
void FGlobalMath::InitSinCosTable() {
  if (TrigFLOAT) return;
  TrigFLOAT = (FLOAT*)appMalloc(NUM_ANGLES * sizeof(FLOAT));
  if (!TrigFLOAT) return;
  for (INT i = 0; i < NUM_ANGLES; i++) {
    // The angle is formed in single precision, the sine taken in double.
    const FLOAT Angle = 6.283185f * ((FLOAT)i * 0.0009765625f);
    // One index is 1/1024 of a turn: index 128 has the angle 0.785398 and a sine of about
    // 0.707107.
    TrigFLOAT[i] = (FLOAT)sin((DOUBLE)Angle);
  }
}

// 65535 units per turn here: the arc tangent narrowed to float, scaled in
// single precision, divided by 2 pi in double precision, truncated.
FRotator FVector::Rotation() const {
  FRotator R;
  // The scale of 65535 and the truncation make the result slightly small: for (0, 1, 0) the yaw is
  // 65535 / 4 = 16383.75, stored as 16383.
  R.Yaw = appSaturatedTrunc((DOUBLE)(65535.f * Atan2Float(Y, X)) / (2.0 * DoublePi));
  R.Pitch = appSaturatedTrunc((DOUBLE)(65535.f * Atan2Float(Z, appSqrt(X * X + Y * Y))) / (2.0 * DoublePi));
  // A direction alone does not determine a roll.
  R.Roll = 0;
  return R;
}

// The X axis of GMath.UnitCoords / Rotator.
FVector FRotator::Vector() const {
  const FLOAT SP = GMath.SinTab(Pitch), CP = GMath.CosTab(Pitch);
  const FLOAT SY = GMath.SinTab(Yaw), CY = GMath.CosTab(Yaw);
  return FVector(CP * CY, CP * SY, SP);
}

// Rotates about Axis, which must have unit length, or the result is distorted. A quarter turn
// about Z has S = 1 and C = 0, so (1, 0, 0) becomes (0, 1, 0).
void FVector::RotateAngleAxis(INT Angle, const FVector& Axis, FVector& Out) const {
  const FLOAT S = GMath.SinTab(Angle);
  const FLOAT C = GMath.CosTab(Angle);
  const FLOAT OMC = 1.f - C;
  const FLOAT XX = Axis.X * Axis.X, YY = Axis.Y * Axis.Y, ZZ = Axis.Z * Axis.Z;
  const FLOAT XY = Axis.X * Axis.Y, YZ = Axis.Y * Axis.Z, XZ = Axis.X * Axis.Z;
  const FLOAT XS = Axis.X * S, YS = Axis.Y * S, ZS = Axis.Z * S;
  const FVector V = *this;  // Out may be this vector
  Out.X = (XX * OMC + C) * V.X + (XY * OMC - ZS) * V.Y + (XZ * OMC + YS) * V.Z;
  Out.Y = (XY * OMC + ZS) * V.X + (YY * OMC + C) * V.Y + (YZ * OMC - XS) * V.Z;
  Out.Z = (XZ * OMC - YS) * V.X + (YZ * OMC + XS) * V.Y + (ZZ * OMC + C) * V.Z;
}

// Re-expresses this frame in Other: the origin is transformed as a point, the axes as directions.
FCoords& FCoords::operator*=(const FCoords& Other) {
  const FCoords T = Other;  // Other may be this frame
  Origin = Origin.TransformPointBy(T);
  XAxis = XAxis.TransformVectorBy(T);
  YAxis = YAxis.TransformVectorBy(T);
  ZAxis = ZAxis.TransformVectorBy(T);
  return *this;
}

static const FVector NullOrigin(0.f, 0.f, 0.f);

// Applies yaw, then pitch, then roll as three frames without an origin of their own. The order
// matters, since rotations do not commute; this frame's Origin is rotated along with its axes.
FCoords& FCoords::operator*=(const FRotator& Rot) {
  const FLOAT SY = GMath.SinTab(Rot.Yaw), CY = GMath.CosTab(Rot.Yaw);
  const FLOAT SP = GMath.SinTab(Rot.Pitch), CP = GMath.CosTab(Rot.Pitch);
  const FLOAT SR = GMath.SinTab(Rot.Roll), CR = GMath.CosTab(Rot.Roll);
  *this *= FCoords(NullOrigin, FVector(CY, SY, 0.f), FVector(-SY, CY, 0.f), FVector(0.f, 0.f, 1.f));
  *this *= FCoords(NullOrigin, FVector(CP, 0.f, SP), FVector(0.f, 1.f, 0.f), FVector(-SP, 0.f, CP));
  *this *= FCoords(NullOrigin, FVector(1.f, 0.f, 0.f), FVector(0.f, CR, -SR), FVector(0.f, SR, CR));
  return *this;
}

// Applies the transposed frames of operator*= in reverse order, roll first, so multiplying and
// then dividing by one rotator restores the frame up to rounding.
FCoords& FCoords::operator/=(const FRotator& Rot) {
  const FLOAT SY = GMath.SinTab(Rot.Yaw), CY = GMath.CosTab(Rot.Yaw);
  const FLOAT SP = GMath.SinTab(Rot.Pitch), CP = GMath.CosTab(Rot.Pitch);
  const FLOAT SR = GMath.SinTab(Rot.Roll), CR = GMath.CosTab(Rot.Roll);
  *this *= FCoords(NullOrigin, FVector(1.f, 0.f, 0.f), FVector(0.f, CR, SR), FVector(0.f, -SR, CR));
  *this *= FCoords(NullOrigin, FVector(CP, 0.f, -SP), FVector(0.f, 1.f, 0.f), FVector(SP, 0.f, CP));
  *this *= FCoords(NullOrigin, FVector(CY, -SY, 0.f), FVector(SY, CY, 0.f), FVector(0.f, 0.f, 1.f));
  return *this;
}

// Shifts a sheer towards zero, with flat stretches at 0 and at plus or minus 0.5: 0.03 gives 0,
// 0.3 gives 0.25, 0.6 gives 0.5 and 0.8 gives 0.65. The pieces meet at their limits. The outer
// ranges must be tested first, because the later tests would match them too. A NaN gives 0.
FLOAT FSheerSnap(FLOAT Sheer) {
  if (Sheer < -0.65f) return Sheer + 0.15f;
  if (Sheer > +0.65f) return Sheer - 0.15f;
  if (Sheer < -0.55f) return -0.50f;
  if (Sheer > +0.55f) return 0.50f;
  if (Sheer < -0.05f) return Sheer + 0.05f;
  if (Sheer > +0.05f) return Sheer - 0.05f;
  return 0.f;
}

// Applies the sheer before the scale. An axis value outside the six cases leaves the sheer out.
FCoords& FCoords::operator*=(const FScale& Scale) {
  const FLOAT Sheer = FSheerSnap(Scale.SheerRate);
  FCoords Temp = GMath.UnitCoords;
  switch (Scale.SheerAxis) {
    case SHEER_XY: Temp.XAxis.Y = Sheer; break;
    case SHEER_XZ: Temp.XAxis.Z = Sheer; break;
    case SHEER_YX: Temp.YAxis.X = Sheer; break;
    case SHEER_YZ: Temp.YAxis.Z = Sheer; break;
    case SHEER_ZX: Temp.ZAxis.X = Sheer; break;
    case SHEER_ZY: Temp.ZAxis.Y = Sheer; break;
    default: break;
  }
  *this *= Temp;
  XAxis *= Scale.Scale;
  YAxis *= Scale.Scale;
  ZAxis *= Scale.Scale;
  // Dividing Origin while the axes are multiplied keeps Origin | axis unchanged, so the scale acts
  // on points before the old frame does. Each scale component must therefore be nonzero.
  Origin /= Scale.Scale;
  return *this;
}

// The rows of the inverse 3x3 by cofactors, times RDet.
static void InverseAxes(const FCoords& C, FLOAT RDet, FCoords& Out) {
  // These are references into C, so Out must be a different frame; otherwise later rows would read
  // overwritten axes.
  const FVector& X = C.XAxis;
  const FVector& Y = C.YAxis;
  const FVector& Z = C.ZAxis;
  Out.XAxis = FVector(Y.Y * Z.Z - Y.Z * Z.Y, Z.Y * X.Z - Z.Z * X.Y, X.Y * Y.Z - X.Z * Y.Y) * RDet;
  Out.YAxis = FVector(Y.Z * Z.X - Y.X * Z.Z, Z.Z * X.X - Z.X * X.Z, X.Z * Y.X - X.X * Y.Z) * RDet;
  Out.ZAxis = FVector(Y.X * Z.Y - Y.Y * Z.X, Z.X * X.Y - Z.Y * X.X, X.X * Y.Y - X.Y * Y.X) * RDet;
}

// Undoes the mapping of a point P to (P - Origin) | axis. With unit axes and Origin (5, 0, 0), 7
// maps to 2; the inverse has Origin (-5, 0, 0) and maps 2 back to 7.
FCoords FCoords::Inverse() const {
  FLOAT Div = FTriple(XAxis, YAxis, ZAxis);
  // A flat frame has no inverse; a divisor of 1 avoids the division by zero and returns the bare
  // cofactors.
  if (Div == 0.f) Div = 1.f;
  FCoords Result;
  InverseAxes(*this, 1.f / Div, Result);
  Result.Origin = -Origin.TransformVectorBy(*this);
  return Result;
}

// Carries the negated origin through the inverted axes, not the original ones as Inverse does.
// This is the inverse when Origin is added after the axes are applied. There is no zero check: the
// axes must be linearly independent.
FCoords FCoords::PivotInverse() const {
  FCoords Result;
  InverseAxes(*this, 1.f / FTriple(XAxis, YAxis, ZAxis), Result);
  Result.Origin = (-Origin).TransformVectorBy(Result);
  return Result;
}

// Equals Inverse only for perpendicular unit axes, where swapping rows and columns replaces the
// division; scaled or sheared frames need Inverse.
FCoords FCoords::Transpose() const {
  FCoords Result;
  Result.Origin = -Origin.TransformVectorBy(*this);
  Result.XAxis = FVector(XAxis.X, YAxis.X, ZAxis.X);
  Result.YAxis = FVector(XAxis.Y, YAxis.Y, ZAxis.Y);
  Result.ZAxis = FVector(XAxis.Z, YAxis.Z, ZAxis.Z);
  return Result;
}

// Radians to angle units, 65536 to the turn, truncated.
static INT RadiansToUnits(FLOAT Radians) { return appSaturatedTrunc((DOUBLE)Radians * 32768.0 / DoublePi); }

// Takes pitch and yaw from the direction of the X axis, leaving roll at 0 until the second step
// can measure it.
FRotator FCoords::OrthoRotation() const {
  FRotator R(RadiansToUnits(Atan2Float(XAxis.Z, appSqrt(Square(XAxis.X) + Square(XAxis.Y)))),
             RadiansToUnits(Atan2Float(XAxis.Y, XAxis.X)), 0);
  // S has the same pitch and yaw but no roll. Measured against its Y axis, the real Y axis gives
  // the cosine of the roll and the real Z axis the sine.
  const FCoords S = GMath.UnitCoords / R;
  R.Roll = RadiansToUnits(Atan2Float(ZAxis | S.YAxis, YAxis | S.YAxis));
  return R;
}

// Axes go into the columns and the negated origin products into row 3, so a row vector P comes out
// as (P - Origin) | axis in each component.
FMatrix FCoords::Matrix() const {
  return FMatrix(FPlane(XAxis.X, YAxis.X, ZAxis.X, 0.f), FPlane(XAxis.Y, YAxis.Y, ZAxis.Y, 0.f),
                 FPlane(XAxis.Z, YAxis.Z, ZAxis.Z, 0.f),
                 FPlane(-(Origin | XAxis), -(Origin | YAxis), -(Origin | ZAxis), 1.f));
}

// Expects a unit quaternion: the result is also scaled by the squared length, so (0, 0, 0, 2)
// would return V * 4.
FVector FQuat::RotateVector(const FVector& V) const {
  const FVector Q(X, Y, Z);
  return (Q ^ V) * (2.f * W) + V * (W * W - (Q | Q)) + Q * (2.f * (Q | V));
}

void FQuat::Normalize() {
  const FLOAT SquareSum = X * X + Y * Y + Z * Z + W * W;
  // Below a length of about 0.003 the direction is unreliable, so the identity rotation is used. A
  // NaN fails the comparison and ends there too.
  if (SquareSum >= 1e-5f) {
    const FLOAT Length = appSqrt(SquareSum);
    X /= Length;
    Y /= Length;
    Z /= Length;
    W /= Length;
  } else {
    *this = FQuat(0.f, 0.f, 0.f, 1.f);
  }
}

FCoordsQuaternion::FCoordsQuaternion(const FCoords& C) {
  const FLOAT Xx = C.XAxis.X, Xy = C.XAxis.Y, Xz = C.XAxis.Z;
  const FLOAT Yx = C.YAxis.X, Yy = C.YAxis.Y, Yz = C.YAxis.Z;
  const FLOAT Zx = C.ZAxis.X, Zy = C.ZAxis.Y, Zz = C.ZAxis.Z;
  const FLOAT Trace = 1.f + Xx + Yy + Zz;
  if (Trace > 0.f) {
    const FLOAT S = 0.5f / appSqrt(Trace);
    W = 0.25f / S;
    X = (Zy - Yz) * S;
    Y = (Xz - Zx) * S;
    Z = (Yx - Xy) * S;
  } else if (Xx > Yy && Xx > Zz) {
    // When W vanishes, the largest diagonal element picks the component to take the root for,
    // keeping the divisor away from zero. A half turn about X has Xx = 1 and Yy = Zz = -1, so R =
    // 2 and X = 1.
    const FLOAT R = appSqrt(1.f + Xx - Yy - Zz);
    const FLOAT S = 0.5f / R;
    X = 0.5f * R;
    Y = (Xy + Yx) * S;
    Z = (Xz + Zx) * S;
    W = (Zy - Yz) * S;
  } else if (Yy > Zz) {
    const FLOAT R = appSqrt(1.f + Yy - Xx - Zz);
    const FLOAT S = 0.5f / R;
    X = (Xy + Yx) * S;
    Y = 0.5f * R;
    Z = (Yz + Zy) * S;
    W = (Xz - Zx) * S;
  } else {
    const FLOAT R = appSqrt(1.f + Zz - Xx - Yy);
    const FLOAT S = 0.5f / R;
    X = (Xz + Zx) * S;
    Y = (Yz + Zy) * S;
    Z = 0.5f * R;
    W = (Yx - Xy) * S;
  }
}

// The reverse of FCoordsQuaternion for a unit quaternion; the sign conventions of the two must
// change together.
void FCoordsFromQuaternion_NullOrigin(FCoords& Out, const FQuat& Q) {
  const FLOAT x2 = Q.X + Q.X, y2 = Q.Y + Q.Y, z2 = Q.Z + Q.Z;
  const FLOAT xx = Q.X * x2, yy = Q.Y * y2, zz = Q.Z * z2;
  const FLOAT xy = Q.X * y2, xz = Q.X * z2, yz = Q.Y * z2;
  const FLOAT wx = Q.W * x2, wy = Q.W * y2, wz = Q.W * z2;
  Out.Origin = FVector(0.f, 0.f, 0.f);
  Out.XAxis = FVector(1.f - yy - zz, xy - wz, xz + wy);
  Out.YAxis = FVector(xy + wz, 1.f - xx - zz, yz - wx);
  Out.ZAxis = FVector(xz - wy, yz + wx, 1.f - xx - yy);
}

// Builds the same axes as FCoordsFromQuaternion_NullOrigin but takes the origin from the caller. Q
// is only read.
void FQuatToFCoordsFast(FQuat& Q, FVector& Origin, FCoords& Out) {
  const FLOAT x2 = 2.f * Q.X, y2 = 2.f * Q.Y, z2 = 2.f * Q.Z;
  Out.XAxis = FVector(1.f - (Q.Y * y2 + Q.Z * z2), Q.X * y2 - Q.W * z2, Q.X * z2 + Q.W * y2);
  Out.YAxis = FVector(Q.X * y2 + Q.W * z2, 1.f - (Q.X * x2 + Q.Z * z2), Q.Y * z2 - Q.W * x2);
  Out.ZAxis = FVector(Q.X * z2 - Q.W * y2, Q.Y * z2 + Q.W * x2, 1.f - (Q.X * x2 + Q.Y * y2));
  Out.Origin = Origin;
}

// Expects unit quaternions and does not renormalise the result. Alpha 0 gives A; Alpha 1 gives B
// or its negation, which is the same rotation.
void SlerpQuat(FQuat& Out, const FQuat& A, const FQuat& B, FLOAT Alpha) {
  const FLOAT RawCosom = A.X * B.X + A.Y * B.Y + A.Z * B.Z + A.W * B.W;
  const FLOAT Cosom = fabsf(RawCosom);
  FLOAT Scale0, Scale1;
  // For nearly equal rotations the sine in the divisor approaches zero, so linear weights take
  // over. At a dot product of 0 and Alpha 0.5 both weights are about 0.7071.
  if (Cosom < 0.9999f) {
    const FLOAT Omega = (FLOAT)acos((DOUBLE)Cosom);
    const FLOAT SinOmega = appSin(Omega);
    Scale0 = appSin((1.f - Alpha) * Omega) / SinOmega;
    Scale1 = appSin(Alpha * Omega) / SinOmega;
  } else {
    Scale0 = 1.f - Alpha;
    Scale1 = Alpha;
  }
  // Negating B's weight follows the shorter arc.
  if (RawCosom < 0.f) Scale1 = -Scale1;
  Out = FQuat(Scale0 * A.X + Scale1 * B.X, Scale0 * A.Y + Scale1 * B.Y, Scale0 * A.Z + Scale1 * B.Z,
              Scale0 * A.W + Scale1 * B.W);
}
