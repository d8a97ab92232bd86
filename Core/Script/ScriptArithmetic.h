// The value rules of the script language's built-in operators, shared by the
// natives that implement them and by native code that must compute the same
// results. Ints are 32-bit two's complement and wrap; bytes wrap modulo 256;
// floats are single precision; a float becomes an int by truncation toward
// zero, saturating at the int limits (NaN gives -2147483648).
#pragma once

#include "Core/Foundation/CoreTypes.h"
#include "Core/Script/Frame.h"

struct FVector;
struct FRotator;
struct FQuat;
struct FInterpCurve;

// A script bool as the natives write it: true is the top bit of the word.
inline DWORD ScriptBool(bool Value) { return Value ? (DWORD)SCRIPT_TRUE : 0u; }

// Ints.
inline INT ScriptAdd(INT A, INT B) { return (INT)((DWORD)A + (DWORD)B); }
inline INT ScriptSubtract(INT A, INT B) { return (INT)((DWORD)A - (DWORD)B); }
inline INT ScriptMultiply(INT A, INT B) { return (INT)((DWORD)A * (DWORD)B); }
inline INT ScriptNegate(INT A) { return (INT)(0u - (DWORD)A); }
// 0 for a zero divisor; the quotient truncated toward zero; -2147483648 / -1
// wraps to -2147483648.
INT ScriptDivide(INT A, INT B);
// Shift counts are taken modulo 64; a count of 32 or more shifts every bit out
// (left and logical right: 0; arithmetic right: 0 or -1 by the sign).
INT ScriptShiftLeft(INT A, INT Count);
INT ScriptShiftRight(INT A, INT Count);
INT ScriptShiftRightLogical(INT A, INT Count);
// float(A) * F and float(A) / F in single precision, back to int; the
// quotient by 0.0 is 0.
INT ScriptIntTimesFloat(INT A, FLOAT F);
INT ScriptIntOverFloat(INT A, FLOAT F);
// Min, Max and Clamp as the script defines them (Lo tested first).
inline INT ScriptMin(INT A, INT B) { return A < B ? A : B; }
inline INT ScriptMax(INT A, INT B) { return A < B ? B : A; }
inline INT ScriptClamp(INT V, INT Lo, INT Hi) { return V < Lo ? Lo : V < Hi ? V : Hi; }
// The next generator value modulo Max; 0 without drawing when Max <= 0.
INT ScriptRand(INT Max);
// (B - A) in 65536-unit angles, signed: -32768..32767.
INT ScriptAngleDiff(INT A, INT B);
// True when the angle A lies clockwise from B (low 16 bits of each).
bool ScriptClockwiseFrom(INT A, INT B);

// Floats.
// |A - B| < 0.0001, in double precision.
bool ScriptFloatNearlyEqual(FLOAT A, FLOAT B);
// A when A >= 0, else -A (-0.0 stays -0.0).
inline FLOAT ScriptAbs(FLOAT A) { return A >= 0.f ? A : -A; }
inline FLOAT ScriptFMin(FLOAT A, FLOAT B) { return A <= B ? A : B; }
inline FLOAT ScriptFMax(FLOAT A, FLOAT B) { return A >= B ? A : B; }
inline FLOAT ScriptFClamp(FLOAT V, FLOAT Lo, FLOAT Hi) { return V < Lo ? Lo : V < Hi ? V : Hi; }
// A + Alpha * (B - A) as one fused multiply-add.
FLOAT ScriptLerp(FLOAT Alpha, FLOAT A, FLOAT B);
// A + (B - A) * (3 Alpha^2 - 2 Alpha^3).
FLOAT ScriptSmerp(FLOAT Alpha, FLOAT A, FLOAT B);
// Whole numbers through a 32-bit int: Ceil rounds up (toward zero below 0),
// Round takes halves away from zero. Values beyond the int range saturate.
FLOAT ScriptCeil(FLOAT A);
FLOAT ScriptRound(FLOAT A);

// Vectors and rotators.
// The axes of the unit frame turned by R (roll, then pitch, then yaw).
void ScriptGetAxes(const FRotator& R, FVector& X, FVector& Y, FVector& Z);
// The axes of the unit frame turned back by R: the transpose of GetAxes.
void ScriptGetUnAxes(const FRotator& R, FVector& X, FVector& Y, FVector& Z);
// The rows of the inverse of the matrix with rows X, Y, Z (a zero determinant
// counts as 1).
void ScriptInvertAxes(FVector& X, FVector& Y, FVector& Z);
// A random unit vector (draws until a point in the unit ball turns up).
FVector ScriptVRand();
// A random rotator: yaw, pitch, then roll when asked, each (2 * draw) % 65535.
FRotator ScriptRotRand(bool bRoll);
// V reflected at the plane of the normal N (N normalised first).
FVector ScriptMirrorVectorByNormal(const FVector& V, const FVector& N);

// Quaternions.
// The rotation that turns unit direction A into unit direction B; the
// identity for parallel and opposite directions.
FQuat ScriptQuatFindBetween(const FVector& A, const FVector& B);
// Angle in radians about the axis (normalised; a zero axis gives no turn).
FQuat ScriptQuatFromAxisAndAngle(const FVector& Axis, FLOAT Angle);
FQuat ScriptQuatFromRotator(const FRotator& R);
FRotator ScriptQuatToRotator(const FQuat& Q);
// Input domain and output range of a curve; (0, 0) with fewer than 2 points.
void ScriptCurveInputDomain(const FInterpCurve& Curve, FLOAT& Min, FLOAT& Max);
void ScriptCurveOutputRange(const FInterpCurve& Curve, FLOAT& Min, FLOAT& Max);
