// The root object's natives on quaternions and interpolation curves.
#include "Core/Object/Class.h"
#include "Core/Foundation/MathCurve.h"
#include "Core/Foundation/MathTypes.h"
#include "Core/Script/Frame.h"
#include "Core/Script/ScriptArithmetic.h"

// Radians to 65536-unit angles: 32768 / pi in single precision.
static const FLOAT RadiansToUnits = 10430.378f;

// A and B must be unit vectors, since the length of their cross product is then the sine of the
// angle between them. For A = (1, 0, 0) and B = (0, 1, 0) the cross product is (0, 0, 1), the
// angle pi / 2, and the result about (0, 0, 0.707, 0.707).
FQuat ScriptQuatFindBetween(const FVector& A, const FVector& B) {
  const FVector Cross = A ^ B;
  const FLOAT CrossSize = appSqrt(Cross.SizeSquared());
  // The cross product vanishes at 0 and at 180 degrees alike, so there is no axis to divide out
  // below.
  if (CrossSize < 0.0001f) return FQuat(0.f, 0.f, 0.f, 1.f);
  FLOAT Angle = (FLOAT)asin((DOUBLE)CrossSize);
  // asin stops at a quarter turn, so a negative dot product unfolds the angle: at 120 degrees the
  // sine 0.866 gives 60, and 180 - 60 restores 120.
  if ((A | B) < 0.f) Angle = 3.1415926535897932f - Angle;
  // A quaternion holds the sine and cosine of half the angle, here in table units: 90 degrees
  // halves to about 8192. The fraction is cut off.
  const INT HalfAngle = appFastTruncate(RadiansToUnits * (0.5f * Angle));
  const FLOAT S = GMath.SinTab(HalfAngle);
  const FLOAT C = GMath.CosTab(HalfAngle);
  const FLOAT RSize = 1.f / CrossSize;
  // Dividing by CrossSize gives the axis unit length before S scales it.
  return FQuat(S * Cross.X * RSize, S * Cross.Y * RSize, S * Cross.Z * RSize, C);
}

// Axis may have any length, as only its direction is used: (0, 0, 5) with Angle pi gives about (0,
// 0, 1, 0).
FQuat ScriptQuatFromAxisAndAngle(const FVector& Axis, FLOAT Angle) {
  const INT HalfAngle = appFastTruncate(RadiansToUnits * (0.5f * Angle));
  const FVector Unit = Axis.SafeNormal();
  const FLOAT S = GMath.SinTab(HalfAngle);
  const FLOAT C = GMath.CosTab(HalfAngle);
  return FQuat(S * Unit.X, S * Unit.Y, S * Unit.Z, C);
}

FQuat ScriptQuatFromRotator(const FRotator& R) { return FCoordsQuaternion(GMath.UnitCoords / R); }

// Several rotators can name one orientation, so a rotator sent through ScriptQuatFromRotator and
// back may return with other components.
FRotator ScriptQuatToRotator(const FQuat& Q) {
  FCoords Coords;
  FCoordsFromQuaternion_NullOrigin(Coords, Q);
  return Coords.OrthoRotation();
}

void ScriptCurveInputDomain(const FInterpCurve& Curve, FLOAT& Min, FLOAT& Max) {
  Min = Max = 0.f;
  if (Curve.Points.Num() < 2) return;
  // Starting from a real point, not from 0, keeps inputs 3, 1, 7 at 1..7. The scan does not rely
  // on the points being sorted.
  Min = Max = Curve.Points(0).InVal;
  for (INT i = 1; i < Curve.Points.Num(); i++) {
    const FLOAT In = Curve.Points(i).InVal;
    if (In < Min) Min = In;
    if (In > Max) Max = In;
  }
}

// Only the points' own OutVal count; nothing is evaluated between them.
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

void UObject::execQuatProduct(FFrame& Stack, RESULT_DECL) {
  P_GET_STRUCT(FQuat, A);
  P_GET_STRUCT(FQuat, B);
  P_FINISH;
  *(FQuat*)Result = A * B;
}
IMPLEMENT_FUNCTION(UObject, -1, execQuatProduct)

void UObject::execQuatInvert(FFrame& Stack, RESULT_DECL) {
  // The conjugate equals the inverse for a unit Q only; a Q of length 2 times this result gives 4,
  // not 1.
  P_GET_STRUCT(FQuat, Q);
  P_FINISH;
  *(FQuat*)Result = FQuat(-Q.X, -Q.Y, -Q.Z, Q.W);
}
IMPLEMENT_FUNCTION(UObject, -1, execQuatInvert)

void UObject::execQuatRotateVector(FFrame& Stack, RESULT_DECL) {
  P_GET_STRUCT(FQuat, Q);
  P_GET_STRUCT(FVector, V);
  P_FINISH;
  *(FVector*)Result = Q.RotateVector(V);
}
IMPLEMENT_FUNCTION(UObject, -1, execQuatRotateVector)

void UObject::execQuatFindBetween(FFrame& Stack, RESULT_DECL) {
  P_GET_STRUCT(FVector, A);
  P_GET_STRUCT(FVector, B);
  P_FINISH;
  *(FQuat*)Result = ScriptQuatFindBetween(A, B);
}
IMPLEMENT_FUNCTION(UObject, -1, execQuatFindBetween)

void UObject::execQuatFromAxisAndAngle(FFrame& Stack, RESULT_DECL) {
  P_GET_STRUCT(FVector, Axis);
  P_GET_FLOAT(Angle);
  P_FINISH;
  *(FQuat*)Result = ScriptQuatFromAxisAndAngle(Axis, Angle);
}
IMPLEMENT_FUNCTION(UObject, -1, execQuatFromAxisAndAngle)

void UObject::execQuatFromRotator(FFrame& Stack, RESULT_DECL) {
  P_GET_STRUCT(FRotator, R);
  P_FINISH;
  *(FQuat*)Result = ScriptQuatFromRotator(R);
}
IMPLEMENT_FUNCTION(UObject, -1, execQuatFromRotator)

void UObject::execQuatToRotator(FFrame& Stack, RESULT_DECL) {
  P_GET_STRUCT(FQuat, Q);
  P_FINISH;
  *(FRotator*)Result = ScriptQuatToRotator(Q);
}
IMPLEMENT_FUNCTION(UObject, -1, execQuatToRotator)

void UObject::execQuatSlerp(FFrame& Stack, RESULT_DECL) {
  P_GET_STRUCT(FQuat, A);
  P_GET_STRUCT(FQuat, B);
  P_GET_FLOAT(Alpha);
  P_FINISH;
  SlerpQuat(*(FQuat*)Result, A, B, Alpha);
}
IMPLEMENT_FUNCTION(UObject, -1, execQuatSlerp)

// A curve operand is a copy of the caller's points, freed on return.
void UObject::execInterpCurveEval(FFrame& Stack, RESULT_DECL) {
  // The curve is the first operand and must be stepped before In, because each read moves
  // Stack.Code on.
  FInterpCurveInit Curve;
  Stack.Step(Stack.Object, &Curve);
  P_GET_FLOAT(In);
  P_FINISH;
  *(FLOAT*)Result = Curve.Eval(In);
}
IMPLEMENT_FUNCTION(UObject, -1, execInterpCurveEval)

void UObject::execInterpCurveGetInputDomain(FFrame& Stack, RESULT_DECL) {
  FInterpCurveInit Curve;
  Stack.Step(Stack.Object, &Curve);
  // Min and Max point at the caller's variables, which carry the answer; Result is not written.
  P_GET_FLOAT_REF(Min);
  P_GET_FLOAT_REF(Max);
  P_FINISH;
  ScriptCurveInputDomain(Curve, *Min, *Max);
}
IMPLEMENT_FUNCTION(UObject, -1, execInterpCurveGetInputDomain)

void UObject::execInterpCurveGetOutputRange(FFrame& Stack, RESULT_DECL) {
  FInterpCurveInit Curve;
  Stack.Step(Stack.Object, &Curve);
  P_GET_FLOAT_REF(Min);
  P_GET_FLOAT_REF(Max);
  P_FINISH;
  ScriptCurveOutputRange(Curve, *Min, *Max);
}
IMPLEMENT_FUNCTION(UObject, -1, execInterpCurveGetOutputRange)
