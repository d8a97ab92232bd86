// The root object's natives on vectors and rotators.
#include "Core/Object/Class.h"
#include "Core/Foundation/MathTypes.h"
#include "Core/Script/Frame.h"
#include "Core/Script/ScriptArithmetic.h"

// Computes the script's vector and rotator operations, as plain functions that native code can
// share and as natives that wrap them or apply an operator directly. A native reads its operands
// from the bytecode in declaration order, closes the list with P_FINISH, and only then writes
// through Result or the caller's references. Regular operators are stamped out by the BINARY,
// ASSIGN and VECTOR_UNARY tables; the others are written by hand. Rotations go through a frame
// made from GMath.UnitCoords: dividing by a rotator gives the turned axes, multiplying gives the
// axes turned back.
void ScriptGetAxes(const FRotator& R, FVector& X, FVector& Y, FVector& Z) {
  const FCoords Coords = GMath.UnitCoords / R;
  X = Coords.XAxis;
  Y = Coords.YAxis;
  Z = Coords.ZAxis;
}

// A rotation's transpose is its inverse, so these axes undo those of ScriptGetAxes. For a yaw of
// 16384, a quarter turn, ScriptGetAxes gives X = (0, 1, 0) and this gives X = (0, -1, 0).
void ScriptGetUnAxes(const FRotator& R, FVector& X, FVector& Y, FVector& Z) {
  const FCoords Coords = GMath.UnitCoords * R;
  X = Coords.XAxis;
  Y = Coords.YAxis;
  Z = Coords.ZAxis;
}

// The arguments are both input and output, so the whole inverse is finished before X is
// overwritten. Rows (2, 0, 0), (0, 4, 0), (0, 0, 5) become (0.5, 0, 0), (0, 0.25, 0), (0, 0, 0.2).
void ScriptInvertAxes(FVector& X, FVector& Y, FVector& Z) {
  const FCoords Inverse = FCoords(FVector(0.f, 0.f, 0.f), X, Y, Z).Inverse();
  X = Inverse.XAxis;
  Y = Inverse.YAxis;
  Z = Inverse.ZAxis;
}

FVector ScriptVRand() {
  FVector V;
  FLOAT SquareSum;
  // Points of the cube outside the unit ball are thrown away, since keeping them would favour
  // directions toward the corners. About 52 percent of tries pass, so the number of random draws
  // varies from call to call, three for each try.
  do {
    V.X = 2.f * appFrand() - 1.f;
    V.Y = 2.f * appFrand() - 1.f;
    V.Z = 2.f * appFrand() - 1.f;
    SquareSum = V.SizeSquared();
  } while (SquareSum > 1.f);
  return V * (1.f / appSqrt(SquareSum));
}

// The order of draws fixes which component gets which number, and roll draws only when asked, so
// bRoll also changes what later random calls return. A draw of 40000 gives 80000 % 65535 = 14465.
FRotator ScriptRotRand(bool bRoll) {
  FRotator R;
  R.Yaw = (2 * appRand()) % 65535;
  R.Pitch = (2 * appRand()) % 65535;
  R.Roll = bRoll ? (2 * appRand()) % 65535 : 0;
  return R;
}

FVector ScriptMirrorVectorByNormal(const FVector& V, const FVector& N) {
  // The projection below is right only for a unit normal. With V = (1, 0, -1) and N = (0, 0, 2),
  // Unit is (0, 0, 1), the dot product -1, and the result (1, 0, 1).
  const FVector Unit = N.SafeNormal();
  return V - Unit * (2.f * (V | Unit));
}

#define RESULT_BOOL(Value) *(DWORD*)Result = ScriptBool(Value)

// A native of two operands of the given types.
#define BINARY(Number, Name, TypeA, TypeB, ResultType, Expr) \
  void UObject::exec##Name(FFrame& Stack, RESULT_DECL) {     \
    P_GET_STRUCT(TypeA, A);                                 \
    P_GET_STRUCT(TypeB, B);                                 \
    P_FINISH;                                               \
    *(ResultType*)Result = (Expr);                          \
  }                                                         \
  IMPLEMENT_FUNCTION(UObject, Number, exec##Name)

// An assignment operator on a variable of type TypeA.
#define ASSIGN(Number, Name, TypeA, TypeB, Op)           \
  void UObject::exec##Name(FFrame& Stack, RESULT_DECL) { \
    P_GET_STRUCT_REF(TypeA, A);                         \
    P_GET_STRUCT(TypeB, B);                             \
    P_FINISH;                                           \
    *(TypeA*)Result = (*A Op B);                        \
  }                                                     \
  IMPLEMENT_FUNCTION(UObject, Number, exec##Name)

// A native of one vector operand.
#define VECTOR_UNARY(Number, Name, ResultType, Expr)     \
  void UObject::exec##Name(FFrame& Stack, RESULT_DECL) { \
    P_GET_STRUCT(FVector, V);                           \
    P_FINISH;                                           \
    *(ResultType*)Result = (Expr);                      \
  }                                                     \
  IMPLEMENT_FUNCTION(UObject, Number, exec##Name)

// Operands are read in script order even where the expression swaps them, as in
// Multiply_FloatVector. Comparisons go through ScriptBool because script truth is the top bit of
// the word, not 1.
BINARY(212, Multiply_VectorFloat, FVector, FLOAT, FVector, A * B)
BINARY(213, Multiply_FloatVector, FLOAT, FVector, FVector, B * A)
BINARY(296, Multiply_VectorVector, FVector, FVector, FVector, A * B)
// No test for zero: one reciprocal, three products.
BINARY(214, Divide_VectorFloat, FVector, FLOAT, FVector, A / B)
BINARY(215, Add_VectorVector, FVector, FVector, FVector, A + B)
BINARY(216, Subtract_VectorVector, FVector, FVector, FVector, A - B)
BINARY(217, EqualEqual_VectorVector, FVector, FVector, DWORD, ScriptBool(A == B))
BINARY(218, NotEqual_VectorVector, FVector, FVector, DWORD, ScriptBool(A != B))
BINARY(219, Dot_VectorVector, FVector, FVector, FLOAT, A | B)
BINARY(220, Cross_VectorVector, FVector, FVector, FVector, A ^ B)
BINARY(300, MirrorVectorByNormal, FVector, FVector, FVector, ScriptMirrorVectorByNormal(A, B))

ASSIGN(221, MultiplyEqual_VectorFloat, FVector, FLOAT, *=)
ASSIGN(297, MultiplyEqual_VectorVector, FVector, FVector, *=)
ASSIGN(222, DivideEqual_VectorFloat, FVector, FLOAT, /=)
ASSIGN(223, AddEqual_VectorVector, FVector, FVector, +=)
ASSIGN(224, SubtractEqual_VectorVector, FVector, FVector, -=)

VECTOR_UNARY(211, Subtract_PreVector, FVector, -V)
VECTOR_UNARY(225, VSize, FLOAT, V.Size())
VECTOR_UNARY(-1, VSizeIgnoreZ, FLOAT, V.Size2D())
VECTOR_UNARY(-1, VSizeSquared, FLOAT, V.SizeSquared())
VECTOR_UNARY(-1, VSizeSquared2D, FLOAT, V.SizeSquared2D())
VECTOR_UNARY(226, Normal, FVector, V.SafeNormal())

// V in the frame of R, and V turned by R.
void UObject::execLessLess_VectorRotator(FFrame& Stack, RESULT_DECL) {
  // Each component of the result is V measured along one turned axis: with a yaw of 16384, (0, 1,
  // 0) becomes (1, 0, 0).
  P_GET_STRUCT(FVector, V);
  P_GET_STRUCT(FRotator, R);
  P_FINISH;
  *(FVector*)Result = V.TransformVectorBy(GMath.UnitCoords / R);
}
IMPLEMENT_FUNCTION(UObject, 275, execLessLess_VectorRotator)

void UObject::execGreaterGreater_VectorRotator(FFrame& Stack, RESULT_DECL) {
  // The transpose of the same frame reverses the operator above: with a yaw of 16384, (1, 0, 0)
  // becomes (0, 1, 0).
  P_GET_STRUCT(FVector, V);
  P_GET_STRUCT(FRotator, R);
  P_FINISH;
  *(FVector*)Result = V.TransformVectorByTranspose(GMath.UnitCoords / R);
}
IMPLEMENT_FUNCTION(UObject, 276, execGreaterGreater_VectorRotator)

void UObject::execInvert(FFrame& Stack, RESULT_DECL) {
  P_GET_STRUCT_REF(FVector, X);
  P_GET_STRUCT_REF(FVector, Y);
  P_GET_STRUCT_REF(FVector, Z);
  P_FINISH;
  ScriptInvertAxes(*X, *Y, *Z);
}
IMPLEMENT_FUNCTION(UObject, 227, execInvert)

void UObject::execVRand(FFrame& Stack, RESULT_DECL) {
  // Even without operands the end of the parameter list has to be passed, or the next expression
  // would start on its token.
  P_FINISH;
  *(FVector*)Result = ScriptVRand();
}
IMPLEMENT_FUNCTION(UObject, 252, execVRand)

BINARY(142, EqualEqual_RotatorRotator, FRotator, FRotator, DWORD, ScriptBool(A == B))
BINARY(203, NotEqual_RotatorRotator, FRotator, FRotator, DWORD, ScriptBool(A != B))
BINARY(287, Multiply_RotatorFloat, FRotator, FLOAT, FRotator, A * B)
BINARY(288, Multiply_FloatRotator, FLOAT, FRotator, FRotator, B * A)
BINARY(289, Divide_RotatorFloat, FRotator, FLOAT, FRotator, A * (1.f / B))
BINARY(316, Add_RotatorRotator, FRotator, FRotator, FRotator, A + B)
BINARY(317, Subtract_RotatorRotator, FRotator, FRotator, FRotator, A - B)

ASSIGN(290, MultiplyEqual_RotatorFloat, FRotator, FLOAT, *=)
ASSIGN(318, AddEqual_RotatorRotator, FRotator, FRotator, +=)
ASSIGN(319, SubtractEqual_RotatorRotator, FRotator, FRotator, -=)

#undef BINARY
#undef ASSIGN
#undef VECTOR_UNARY

void UObject::execDivideEqual_RotatorFloat(FFrame& Stack, RESULT_DECL) {
  // A is a reference, so the scaled rotator is stored in the caller's variable as well as
  // returned. Division is a product with the reciprocal: by 2, a yaw of 16384 becomes 8192.
  P_GET_STRUCT_REF(FRotator, A);
  P_GET_FLOAT(B);
  P_FINISH;
  *(FRotator*)Result = (*A *= 1.f / B);
}
IMPLEMENT_FUNCTION(UObject, 291, execDivideEqual_RotatorFloat)

void UObject::execGetAxes(FFrame& Stack, RESULT_DECL) {
  P_GET_STRUCT(FRotator, R);
  P_GET_STRUCT_REF(FVector, X);
  P_GET_STRUCT_REF(FVector, Y);
  P_GET_STRUCT_REF(FVector, Z);
  P_FINISH;
  ScriptGetAxes(R, *X, *Y, *Z);
}
IMPLEMENT_FUNCTION(UObject, 229, execGetAxes)

void UObject::execGetUnAxes(FFrame& Stack, RESULT_DECL) {
  P_GET_STRUCT(FRotator, R);
  P_GET_STRUCT_REF(FVector, X);
  P_GET_STRUCT_REF(FVector, Y);
  P_GET_STRUCT_REF(FVector, Z);
  P_FINISH;
  ScriptGetUnAxes(R, *X, *Y, *Z);
}
IMPLEMENT_FUNCTION(UObject, 230, execGetUnAxes)

void UObject::execRotRand(FFrame& Stack, RESULT_DECL) {
  // Left out, bRoll is 0 and the roll stays 0. The test against 0 below matters because a true
  // script bool is not 1.
  P_GET_UBOOL_OPTX(bRoll, 0);
  P_FINISH;
  *(FRotator*)Result = ScriptRotRand(bRoll != 0);
}
IMPLEMENT_FUNCTION(UObject, 320, execRotRand)

void UObject::execOrthoRotation(FFrame& Stack, RESULT_DECL) {
  // The reverse of GetAxes: the three axes become the rows of a frame at the origin. They should
  // be perpendicular unit vectors, as a rotator can hold neither scale nor skew.
  P_GET_STRUCT(FVector, X);
  P_GET_STRUCT(FVector, Y);
  P_GET_STRUCT(FVector, Z);
  P_FINISH;
  *(FRotator*)Result = FCoords(FVector(0.f, 0.f, 0.f), X, Y, Z).OrthoRotation();
}
IMPLEMENT_FUNCTION(UObject, -1, execOrthoRotation)

void UObject::execNormalize(FFrame& Stack, RESULT_DECL) {
  P_GET_STRUCT(FRotator, R);
  P_FINISH;
  *(FRotator*)Result = R.Normalize();
}
IMPLEMENT_FUNCTION(UObject, -1, execNormalize)
