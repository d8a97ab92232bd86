// The root object's natives on quaternions and interpolation curves.
#include "ScriptArithmetic.h"

#include "MathCurve.h"
#include "MathTypes.h"

// Radians to 65536-unit angles: 32768 / pi in single precision.
static const FLOAT RadiansToUnits = 10430.378f;

FQuat ScriptQuatFindBetween(const FVector& A, const FVector& B) {
  const FVector Cross = A ^ B;
  const FLOAT CrossSize = appSqrt(Cross.SizeSquared());
  if (CrossSize < 0.0001f) return FQuat(0.f, 0.f, 0.f, 1.f);
  FLOAT Angle = (FLOAT)asin((DOUBLE)CrossSize);
  if ((A | B) < 0.f) Angle = 3.1415926535897932f - Angle;
  const INT HalfAngle = appFastTruncate(RadiansToUnits * (0.5f * Angle));
  const FLOAT S = GMath.SinTab(HalfAngle);
  const FLOAT C = GMath.CosTab(HalfAngle);
  const FLOAT RSize = 1.f / CrossSize;
  return FQuat(S * Cross.X * RSize, S * Cross.Y * RSize, S * Cross.Z * RSize, C);
}

FQuat ScriptQuatFromAxisAndAngle(const FVector& Axis, FLOAT Angle) {
  const INT HalfAngle = appFastTruncate(RadiansToUnits * (0.5f * Angle));
  const FVector Unit = Axis.SafeNormal();
  const FLOAT S = GMath.SinTab(HalfAngle);
  const FLOAT C = GMath.CosTab(HalfAngle);
  return FQuat(S * Unit.X, S * Unit.Y, S * Unit.Z, C);
}

FQuat ScriptQuatFromRotator(const FRotator& R) { return FCoordsQuaternion(GMath.UnitCoords / R); }

FRotator ScriptQuatToRotator(const FQuat& Q) {
  FCoords Coords;
  FCoordsFromQuaternion_NullOrigin(Coords, Q);
  return Coords.OrthoRotation();
}

void ScriptCurveInputDomain(const FInterpCurve& Curve, FLOAT& Min, FLOAT& Max) {
  Min = Max = 0.f;
  if (Curve.Points.Num() < 2) return;
  Min = Max = Curve.Points(0).InVal;
  for (INT i = 1; i < Curve.Points.Num(); i++) {
    const FLOAT In = Curve.Points(i).InVal;
    if (In < Min) Min = In;
    if (In > Max) Max = In;
  }
}

void ScriptCurveOutputRange(const FInterpCurve& Curve, FLOAT& Min, FLOAT& Max) {
  Min = Max = 0.f;
  if (Curve.Points.Num() < 2) return;
  Min = Max = Curve.Points(0).OutVal;
  for (INT i = 1; i < Curve.Points.Num(); i++) {
    const FLOAT Out = Curve.Points(i).OutVal;
    if (Out < Min) Min = Out;
    if (Out > Max) Max = Out;
  }
}
