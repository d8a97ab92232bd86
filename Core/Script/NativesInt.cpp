// The root object's natives on bools, bytes and ints, and the value rules they
// share with native code.
#include "Core/Object/Class.h"
#include "Core/Foundation/MathTypes.h"
#include "Core/Script/Frame.h"
#include "Core/Script/ScriptArithmetic.h"

#include <climits>

// Evaluates the script's bool, byte and int operators. The Script functions give defined results
// where a plain C++ operator could trap or be undefined, such as a zero divisor or a shift of 32
// or more, and they need no script frame. Most exec functions read their operands in order, pass
// the end of the parameter list and write through Result. The && and || operators differ: after
// the first operand they either evaluate the second or jump over it. Operators that change a
// variable take it by reference and store into it directly.
INT ScriptDivide(INT A, INT B) {
  // A zero divisor gives 0 instead of a processor trap, so script carries on.
  if (B == 0) return 0;
  // The one quotient that does not fit wraps instead of trapping.
  if (A == INT_MIN && B == -1) return INT_MIN;
  // The quotient is cut toward zero: -7 / 2 is -3.
  return A / B;
}

// Only the low six bits of Count are used: 64 shifts by 0, while -1 becomes 63 and gives 0.
INT ScriptShiftLeft(INT A, INT Count) {
  const INT N = Count & 63;
  // C++ leaves a 32-bit shift by 32 or more undefined, hence the separate case. The shift is done
  // unsigned so that bits may pass through the sign.
  return N >= 32 ? 0 : (INT)((DWORD)A << N);
}

INT ScriptShiftRight(INT A, INT Count) {
  const INT N = Count & 63;
  // A long shift leaves only copies of the sign: -8 shifted by 40 gives -1, and 8 gives 0.
  if (N >= 32) return A < 0 ? -1 : 0;
  return A >> N;
}

// Fills with zeros from the left whatever the sign, so -1 shifted by 28 gives 15. The cast to
// DWORD is what makes the difference from ScriptShiftRight.
INT ScriptShiftRightLogical(INT A, INT Count) {
  const INT N = Count & 63;
  return N >= 32 ? 0 : (INT)((DWORD)A >> N);
}

// A is converted to single precision first, so beyond 2^24 low bits can be lost: 16777217 times 1
// gives 16777216. The product is cut, not rounded: 7 * 0.5 gives 3.
INT ScriptIntTimesFloat(INT A, FLOAT F) { return appFastTruncate((FLOAT)A * F); }

// Negative zero also equals 0.f, so either zero as divisor gives 0.
INT ScriptIntOverFloat(INT A, FLOAT F) { return F == 0.f ? 0 : appFastTruncate((FLOAT)A / F); }

// The remainder stays below Max. A Max of 0 or less gives 0 without calling appRand, so no random
// number is used up.
INT ScriptRand(INT Max) { return Max > 0 ? appRand() % Max : 0; }

// The signed short way round from A to B, with 65536 units to a turn and a result from -32768 to
// 32767. From 65000 to 500 it is 1036, and back it is -1036; exactly half a turn gives -32768.
INT ScriptAngleDiff(INT A, INT B) {
  // Unsigned subtraction wraps without overflow, and the mask then drops whole turns.
  const INT Diff = (INT)(((DWORD)B - (DWORD)A) & 0xFFFF);
  return Diff > 32767 ? Diff - 65536 : Diff;
}

// True when A lies ahead of B by the shorter way round; equal angles give false.
bool ScriptClockwiseFrom(INT A, INT B) {
  const INT AA = A & 0xFFFF, BB = B & 0xFFFF;
  const INT Diff = AA - BB;
  // A gap over half a turn means the short way crosses zero, so the comparison flips. For A 100
  // and B 65000 the gap is 64900 and 100 < 65000 gives true.
  return (Diff < 0 ? -Diff : Diff) > 32768 ? AA < BB : AA > BB;
}

INT UObject::AngleDiff(INT A, INT B) { return ScriptAngleDiff(A, B); }

// A script bool result fills a whole DWORD, so a narrower write would leave stale upper bytes.
#define RESULT_BOOL(Value) *(DWORD*)Result = ScriptBool(Value)

void UObject::execNot_PreBool(FFrame& Stack, RESULT_DECL) {
  P_GET_UBOOL(A);
  P_FINISH;
  RESULT_BOOL(!A);
}
IMPLEMENT_FUNCTION(UObject, 129, execNot_PreBool)

void UObject::execEqualEqual_BoolBool(FFrame& Stack, RESULT_DECL) {
  P_GET_UBOOL(A);
  P_GET_UBOOL(B);
  P_FINISH;
  // Negating both sides compares truth, not bits: 1 and 4 count as equal.
  RESULT_BOOL(!A == !B);
}
IMPLEMENT_FUNCTION(UObject, 242, execEqualEqual_BoolBool)

void UObject::execNotEqual_BoolBool(FFrame& Stack, RESULT_DECL) {
  P_GET_UBOOL(A);
  P_GET_UBOOL(B);
  P_FINISH;
  RESULT_BOOL(!A != !B);
}
IMPLEMENT_FUNCTION(UObject, 243, execNotEqual_BoolBool)

// The short-circuit operators: after A come a skip token and the byte count of
// B and its end of parameters. No debug record is stepped afterwards.
void UObject::execAndAnd_BoolBool(FFrame& Stack, RESULT_DECL) {
  P_GET_UBOOL(A);
  // Steps over the skip token without looking at it.
  Stack.Code++;
  // The word has to be read before A is tested, because both paths go on from the byte after it.
  const _WORD Skip = Stack.ReadWord();
  if (!A) {
    RESULT_BOOL(false);
    // If B takes 5 bytes, Skip is 6 with its end token, and the jump lands where the full
    // evaluation would. B is not run, so its side effects do not happen.
    Stack.Code += Skip;
    return;
  }
  P_GET_UBOOL(B);
  RESULT_BOOL(B != 0);
  // Takes the place of P_FINISH, passing the end token so that both paths meet at the same byte.
  Stack.Code++;
}
IMPLEMENT_FUNCTION(UObject, 130, execAndAnd_BoolBool)

void UObject::execOrOr_BoolBool(FFrame& Stack, RESULT_DECL) {
  P_GET_UBOOL(A);
  Stack.Code++;
  const _WORD Skip = Stack.ReadWord();
  // Mirrors execAndAnd_BoolBool: here a true A settles the result and B is jumped over.
  if (A) {
    RESULT_BOOL(true);
    Stack.Code += Skip;
    return;
  }
  P_GET_UBOOL(B);
  RESULT_BOOL(B != 0);
  Stack.Code++;
}
IMPLEMENT_FUNCTION(UObject, 132, execOrOr_BoolBool)

void UObject::execXorXor_BoolBool(FFrame& Stack, RESULT_DECL) {
  P_GET_UBOOL(A);
  P_GET_UBOOL(B);
  P_FINISH;
  // On truth values exclusive or is the same as inequality, so two different nonzero operands give
  // false.
  RESULT_BOOL(!A != !B);
}
IMPLEMENT_FUNCTION(UObject, 131, execXorXor_BoolBool)

void UObject::execMultiplyEqual_ByteByte(FFrame& Stack, RESULT_DECL) {
  // The product is computed as an int and cut to its low eight bits: 200 * 2 = 400 is stored as
  // 144.
  P_GET_BYTE_REF(A);
  P_GET_BYTE(B);
  P_FINISH;
  *(BYTE*)Result = *A = (BYTE)(*A * B);
}
IMPLEMENT_FUNCTION(UObject, 133, execMultiplyEqual_ByteByte)

void UObject::execDivideEqual_ByteByte(FFrame& Stack, RESULT_DECL) {
  // With B zero the value of the expression is 0, whatever the variable holds.
  P_GET_BYTE_REF(A);
  P_GET_BYTE(B);
  P_FINISH;
  // A zero divisor leaves the variable alone.
  *(BYTE*)Result = B ? (*A = (BYTE)(*A / B)) : 0;
}
IMPLEMENT_FUNCTION(UObject, 134, execDivideEqual_ByteByte)

void UObject::execAddEqual_ByteByte(FFrame& Stack, RESULT_DECL) {
  // The sum wraps at 256: 250 + 10 stores 4.
  P_GET_BYTE_REF(A);
  P_GET_BYTE(B);
  P_FINISH;
  *(BYTE*)Result = *A = (BYTE)(*A + B);
}
IMPLEMENT_FUNCTION(UObject, 135, execAddEqual_ByteByte)

void UObject::execSubtractEqual_ByteByte(FFrame& Stack, RESULT_DECL) {
  // Going below zero wraps too: 5 - 10 stores 251.
  P_GET_BYTE_REF(A);
  P_GET_BYTE(B);
  P_FINISH;
  *(BYTE*)Result = *A = (BYTE)(*A - B);
}
IMPLEMENT_FUNCTION(UObject, 136, execSubtractEqual_ByteByte)

void UObject::execAddAdd_PreByte(FFrame& Stack, RESULT_DECL) {
  // 255 steps to 0, and the result is the stepped value.
  P_GET_BYTE_REF(A);
  P_FINISH;
  *(BYTE*)Result = ++*A;
}
IMPLEMENT_FUNCTION(UObject, 137, execAddAdd_PreByte)

void UObject::execSubtractSubtract_PreByte(FFrame& Stack, RESULT_DECL) {
  P_GET_BYTE_REF(A);
  P_FINISH;
  *(BYTE*)Result = --*A;
}
IMPLEMENT_FUNCTION(UObject, 138, execSubtractSubtract_PreByte)

void UObject::execAddAdd_Byte(FFrame& Stack, RESULT_DECL) {
  // The result is the value before the step, while the variable moves on.
  P_GET_BYTE_REF(A);
  P_FINISH;
  *(BYTE*)Result = (*A)++;
}
IMPLEMENT_FUNCTION(UObject, 139, execAddAdd_Byte)

void UObject::execSubtractSubtract_Byte(FFrame& Stack, RESULT_DECL) {
  P_GET_BYTE_REF(A);
  P_FINISH;
  *(BYTE*)Result = (*A)--;
}
IMPLEMENT_FUNCTION(UObject, 140, execSubtractSubtract_Byte)

// A native of two int operands with an int result.
#define INT_BINARY(Number, Name, Expr) \
  void UObject::exec##Name(FFrame& Stack, RESULT_DECL) { \
    P_GET_INT(A);                                       \
    P_GET_INT(B);                                       \
    P_FINISH;                                           \
    *(INT*)Result = (Expr);                             \
  }                                                     \
  IMPLEMENT_FUNCTION(UObject, Number, exec##Name)

// A native comparing two ints.
#define INT_COMPARE(Number, Name, Op) \
  void UObject::exec##Name(FFrame& Stack, RESULT_DECL) { \
    P_GET_INT(A);                                       \
    P_GET_INT(B);                                       \
    P_FINISH;                                           \
    RESULT_BOOL(A Op B);                                \
  }                                                     \
  IMPLEMENT_FUNCTION(UObject, Number, exec##Name)

INT_BINARY(144, Multiply_IntInt, ScriptMultiply(A, B))
INT_BINARY(145, Divide_IntInt, ScriptDivide(A, B))
INT_BINARY(146, Add_IntInt, ScriptAdd(A, B))
INT_BINARY(147, Subtract_IntInt, ScriptSubtract(A, B))
INT_BINARY(148, LessLess_IntInt, ScriptShiftLeft(A, B))
INT_BINARY(149, GreaterGreater_IntInt, ScriptShiftRight(A, B))
INT_BINARY(196, GreaterGreaterGreater_IntInt, ScriptShiftRightLogical(A, B))
INT_BINARY(156, And_IntInt, A & B)
INT_BINARY(157, Xor_IntInt, A ^ B)
INT_BINARY(158, Or_IntInt, A | B)
INT_BINARY(249, Min, ScriptMin(A, B))
INT_BINARY(250, Max, ScriptMax(A, B))
INT_BINARY(-1, AngleDiff, ScriptAngleDiff(A, B))

INT_COMPARE(150, Less_IntInt, <)
INT_COMPARE(151, Greater_IntInt, >)
INT_COMPARE(152, LessEqual_IntInt, <=)
INT_COMPARE(153, GreaterEqual_IntInt, >=)
INT_COMPARE(154, EqualEqual_IntInt, ==)
INT_COMPARE(155, NotEqual_IntInt, !=)

#undef INT_BINARY
#undef INT_COMPARE

void UObject::execComplement_PreInt(FFrame& Stack, RESULT_DECL) {
  P_GET_INT(A);
  P_FINISH;
  *(INT*)Result = ~A;
}
IMPLEMENT_FUNCTION(UObject, 141, execComplement_PreInt)

void UObject::execSubtract_PreInt(FFrame& Stack, RESULT_DECL) {
  P_GET_INT(A);
  P_FINISH;
  *(INT*)Result = ScriptNegate(A);
}
IMPLEMENT_FUNCTION(UObject, 143, execSubtract_PreInt)

void UObject::execMultiplyEqual_IntFloat(FFrame& Stack, RESULT_DECL) {
  // The variable is read only after B has been evaluated, so a change that B makes to it is seen.
  P_GET_INT_REF(A);
  P_GET_FLOAT(B);
  P_FINISH;
  *(INT*)Result = *A = ScriptIntTimesFloat(*A, B);
}
IMPLEMENT_FUNCTION(UObject, 159, execMultiplyEqual_IntFloat)

void UObject::execDivideEqual_IntFloat(FFrame& Stack, RESULT_DECL) {
  // A zero B sets the variable to 0, unlike the byte division, which keeps it.
  P_GET_INT_REF(A);
  P_GET_FLOAT(B);
  P_FINISH;
  *(INT*)Result = *A = ScriptIntOverFloat(*A, B);
}
IMPLEMENT_FUNCTION(UObject, 160, execDivideEqual_IntFloat)

void UObject::execAddEqual_IntInt(FFrame& Stack, RESULT_DECL) {
  P_GET_INT_REF(A);
  P_GET_INT(B);
  P_FINISH;
  *(INT*)Result = *A = ScriptAdd(*A, B);
}
IMPLEMENT_FUNCTION(UObject, 161, execAddEqual_IntInt)

void UObject::execSubtractEqual_IntInt(FFrame& Stack, RESULT_DECL) {
  P_GET_INT_REF(A);
  P_GET_INT(B);
  P_FINISH;
  *(INT*)Result = *A = ScriptSubtract(*A, B);
}
IMPLEMENT_FUNCTION(UObject, 162, execSubtractEqual_IntInt)

void UObject::execAddAdd_PreInt(FFrame& Stack, RESULT_DECL) {
  P_GET_INT_REF(A);
  P_FINISH;
  *(INT*)Result = *A = ScriptAdd(*A, 1);
}
IMPLEMENT_FUNCTION(UObject, 163, execAddAdd_PreInt)

void UObject::execSubtractSubtract_PreInt(FFrame& Stack, RESULT_DECL) {
  P_GET_INT_REF(A);
  P_FINISH;
  *(INT*)Result = *A = ScriptSubtract(*A, 1);
}
IMPLEMENT_FUNCTION(UObject, 164, execSubtractSubtract_PreInt)

void UObject::execAddAdd_Int(FFrame& Stack, RESULT_DECL) {
  // The old value goes to Result before the variable is changed; the other order would turn this
  // into the prefix form.
  P_GET_INT_REF(A);
  P_FINISH;
  *(INT*)Result = *A;
  *A = ScriptAdd(*A, 1);
}
IMPLEMENT_FUNCTION(UObject, 165, execAddAdd_Int)

void UObject::execSubtractSubtract_Int(FFrame& Stack, RESULT_DECL) {
  P_GET_INT_REF(A);
  P_FINISH;
  *(INT*)Result = *A;
  *A = ScriptSubtract(*A, 1);
}
IMPLEMENT_FUNCTION(UObject, 166, execSubtractSubtract_Int)

void UObject::execRand(FFrame& Stack, RESULT_DECL) {
  // Passes zero and negative limits on as they are, since ScriptRand handles them.
  P_GET_INT(Max);
  P_FINISH;
  *(INT*)Result = ScriptRand(Max);
}
IMPLEMENT_FUNCTION(UObject, 167, execRand)

void UObject::execClamp(FFrame& Stack, RESULT_DECL) {
  // The value comes first, then the lower and the upper limit, as in execFClamp.
  P_GET_INT(V);
  P_GET_INT(Lo);
  P_GET_INT(Hi);
  P_FINISH;
  *(INT*)Result = ScriptClamp(V, Lo, Hi);
}
IMPLEMENT_FUNCTION(UObject, 251, execClamp)

void UObject::execClockwiseFrom_IntInt(FFrame& Stack, RESULT_DECL) {
  P_GET_INT(A);
  P_GET_INT(B);
  P_FINISH;
  RESULT_BOOL(ScriptClockwiseFrom(A, B));
}
// With -1 it takes no slot in GNatives, so no native number in bytecode leads to it.
IMPLEMENT_FUNCTION(UObject, -1, execClockwiseFrom_IntInt)
