// The root object's natives on floats, and the colour blend.
#include "Core/Object/Class.h"
#include "Core/Foundation/MathColor.h"
#include "Core/Foundation/MathTypes.h"
#include "Core/Script/Frame.h"
#include "Core/Script/ScriptArithmetic.h"

// Evaluates the script's float operators and maths functions. Each exec function reads its
// operands from the bytecode in declaration order, passes the end of the parameter list with
// P_FINISH and then writes its value through Result. The Script functions hold arithmetic that
// needs no script frame, and the C library calls go through Libm. The near-equality test uses an
// absolute tolerance, so between two floats of 1024 or more it holds only for equal values, as
// neighbours there are already over 0.0001 apart.
bool ScriptFloatNearlyEqual(FLOAT A, FLOAT B) { return fabs((DOUBLE)A - (DOUBLE)B) < 0.0001; }

// The fused multiply-add rounds the product and the sum once, so separate operations could differ
// in the last bit. Alpha is not clamped: 2 with A 10 and B 20 gives 30.
FLOAT ScriptLerp(FLOAT Alpha, FLOAT A, FLOAT B) { return fmaf(Alpha, B - A, A); }

FLOAT ScriptSmerp(FLOAT Alpha, FLOAT A, FLOAT B) {
  // The weight 3a² - 2a³ has zero slope at 0 and 1, which eases both ends. Alpha 0.25 weighs
  // 0.1875 - 0.03125 = 0.15625, so from 0 to 100 it gives 15.625. Alpha outside 0 to 1 is not
  // clamped.
  return A + (B - A) * (3.f * Alpha * Alpha - 2.f * Alpha * Alpha * Alpha);
}

FLOAT ScriptCeil(FLOAT A) {
  const INT T = appFastTruncate(A);
  // Truncation toward zero already rounds a negative value up: -2.5 becomes -2. Only a positive
  // value with a fraction needs the step below, as 2.25 goes to 3.
  if (A < 0.f) return (FLOAT)T;
  // A whole part at the int limit stays there instead of wrapping.
  return (FLOAT)(A - (FLOAT)T > 0.f && T != INT_MAX ? T + 1 : T);
}

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3. The value passes through an int,
// which bounds the useful range.
FLOAT ScriptRound(FLOAT A) { return (FLOAT)appFastTruncate(A >= 0.f ? A + 0.5f : A - 0.5f); }

// A C library function of doubles applied to floats, rounded back to single.
static FLOAT Libm(DOUBLE (*Func)(DOUBLE), FLOAT A) { return (FLOAT)Func((DOUBLE)A); }
// Operand order matters to the callers: for Atan, A is the y and B the x of atan2.
static FLOAT Libm(DOUBLE (*Func)(DOUBLE, DOUBLE), FLOAT A, FLOAT B) { return (FLOAT)Func((DOUBLE)A, (DOUBLE)B); }

#define RESULT_BOOL(Value) *(DWORD*)Result = ScriptBool(Value)

// A native of one float operand with a float result.
#define FLOAT_UNARY(Number, Name, Expr)                  \
  void UObject::exec##Name(FFrame& Stack, RESULT_DECL) { \
    P_GET_FLOAT(A);                                     \
    P_FINISH;                                           \
    *(FLOAT*)Result = (Expr);                           \
  }                                                     \
  IMPLEMENT_FUNCTION(UObject, Number, exec##Name)

// A native of two float operands.
#define FLOAT_BINARY(Number, Name, Type, Expr)           \
  void UObject::exec##Name(FFrame& Stack, RESULT_DECL) { \
    P_GET_FLOAT(A);                                     \
    P_GET_FLOAT(B);                                     \
    P_FINISH;                                           \
    *(Type*)Result = (Expr);                            \
  }                                                     \
  IMPLEMENT_FUNCTION(UObject, Number, exec##Name)

// An assignment operator on a float variable.
#define FLOAT_ASSIGN(Number, Name, Op)                   \
  void UObject::exec##Name(FFrame& Stack, RESULT_DECL) { \
    P_GET_FLOAT_REF(A);                                 \
    P_GET_FLOAT(B);                                     \
    P_FINISH;                                           \
    *(FLOAT*)Result = (*A Op B);                        \
  }                                                     \
  IMPLEMENT_FUNCTION(UObject, Number, exec##Name)

// Entries numbered -1 take no slot in GNatives. Round's 257 does not fit in one byte, so bytecode
// reaches it as 0x61 0x01, that is 1 * 256 + 1.
FLOAT_UNARY(169, Subtract_PreFloat, -A)
FLOAT_UNARY(186, Abs, ScriptAbs(A))
FLOAT_UNARY(187, Sin, Libm(sin, A))
FLOAT_UNARY(188, Cos, Libm(cos, A))
FLOAT_UNARY(189, Tan, Libm(tan, A))
FLOAT_UNARY(-1, Asin, Libm(asin, A))
FLOAT_UNARY(-1, Acos, Libm(acos, A))
FLOAT_UNARY(191, Exp, Libm(exp, A))
FLOAT_UNARY(192, Loge, Libm(log, A))
FLOAT_UNARY(193, Sqrt, appSqrt(A))
FLOAT_UNARY(194, Square, A * A)
FLOAT_UNARY(253, Ceil, ScriptCeil(A))
FLOAT_UNARY(257, Round, ScriptRound(A))

FLOAT_BINARY(170, MultiplyMultiply_FloatFloat, FLOAT, Libm(pow, A, B))
FLOAT_BINARY(171, Multiply_FloatFloat, FLOAT, A * B)
// Division by zero gives the IEEE infinity or NaN.
FLOAT_BINARY(172, Divide_FloatFloat, FLOAT, A / B)
FLOAT_BINARY(173, Percent_FloatFloat, FLOAT, Libm(fmod, A, B))
FLOAT_BINARY(174, Add_FloatFloat, FLOAT, A + B)
FLOAT_BINARY(175, Subtract_FloatFloat, FLOAT, A - B)
FLOAT_BINARY(190, Atan, FLOAT, Libm(atan2, A, B))
FLOAT_BINARY(244, FMin, FLOAT, ScriptFMin(A, B))
FLOAT_BINARY(245, FMax, FLOAT, ScriptFMax(A, B))
FLOAT_BINARY(176, Less_FloatFloat, DWORD, ScriptBool(A < B))
FLOAT_BINARY(177, Greater_FloatFloat, DWORD, ScriptBool(A > B))
FLOAT_BINARY(178, LessEqual_FloatFloat, DWORD, ScriptBool(A <= B))
FLOAT_BINARY(179, GreaterEqual_FloatFloat, DWORD, ScriptBool(A >= B))
FLOAT_BINARY(180, EqualEqual_FloatFloat, DWORD, ScriptBool(A == B))
FLOAT_BINARY(181, NotEqual_FloatFloat, DWORD, ScriptBool(A != B))
FLOAT_BINARY(210, ComplementEqual_FloatFloat, DWORD, ScriptBool(ScriptFloatNearlyEqual(A, B)))

FLOAT_ASSIGN(182, MultiplyEqual_FloatFloat, *=)
FLOAT_ASSIGN(183, DivideEqual_FloatFloat, /=)
FLOAT_ASSIGN(184, AddEqual_FloatFloat, +=)
FLOAT_ASSIGN(185, SubtractEqual_FloatFloat, -=)

#undef FLOAT_UNARY
#undef FLOAT_BINARY
#undef FLOAT_ASSIGN

void UObject::execFRand(FFrame& Stack, RESULT_DECL) {
  // Needed even without operands: the end-of-parameters token is still in the stream and would
  // otherwise be taken for the next instruction.
  P_FINISH;
  *(FLOAT*)Result = appFrand();
}
IMPLEMENT_FUNCTION(UObject, 195, execFRand)

void UObject::execFClamp(FFrame& Stack, RESULT_DECL) {
  // The reads follow the order of the operands in the bytecode, so reordering these lines would
  // swap their values.
  P_GET_FLOAT(V);
  P_GET_FLOAT(Lo);
  P_GET_FLOAT(Hi);
  P_FINISH;
  *(FLOAT*)Result = ScriptFClamp(V, Lo, Hi);
}
IMPLEMENT_FUNCTION(UObject, 246, execFClamp)

void UObject::execLerp(FFrame& Stack, RESULT_DECL) {
  // Alpha comes first in the bytecode, ahead of the two ends.
  P_GET_FLOAT(Alpha);
  P_GET_FLOAT(A);
  P_GET_FLOAT(B);
  P_FINISH;
  *(FLOAT*)Result = ScriptLerp(Alpha, A, B);
}
IMPLEMENT_FUNCTION(UObject, 247, execLerp)

void UObject::execSmerp(FFrame& Stack, RESULT_DECL) {
  // Takes the same operand layout as execLerp; only the weighting differs.
  P_GET_FLOAT(Alpha);
  P_GET_FLOAT(A);
  P_GET_FLOAT(B);
  P_FINISH;
  *(FLOAT*)Result = ScriptSmerp(Alpha, A, B);
}
IMPLEMENT_FUNCTION(UObject, 248, execSmerp)

// Alpha 0 gives A, 1 gives B; the result is opaque whatever the alphas.
void UObject::execInterpolateColor(FFrame& Stack, RESULT_DECL) {
  P_GET_FLOAT(Alpha);
  P_GET_STRUCT(FColor, A);
  P_GET_STRUCT(FColor, B);
  P_FINISH;
  // The blend works on three components, so the operands' alphas are lost here and 255 is supplied
  // below.
  FVector Out;
  // B is passed before A because the helper yields its second colour at Alpha 0. Swapping them
  // would reverse the blend.
  InterpolateColor(Out, FVector(B), FVector(A), Alpha);
  *(FColor*)Result = FColor(Out, 255);
}
IMPLEMENT_FUNCTION(UObject, -1, execInterpolateColor)
