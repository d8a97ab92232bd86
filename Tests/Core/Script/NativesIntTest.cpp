// Bool, byte and int natives run through bytecode.
#include "Tests/Core/Script/NativesTestHarness.h"

#include "Core/Foundation/Random.h"
#include "Core/Script/Frame.h"

#include <climits>

namespace NativesTest {
namespace {

// Runs bool, byte and int natives through bytecode and pins their edge cases: wrapping,
// saturation, division by zero and wide shifts. Plain operators are table rows passed to the
// fixture's call. Assignments first load a slot of the test object, then check the returned value
// and the slot separately. Tests about control flow assemble their bytecode by hand, since they
// depend on what is evaluated, in which order, and where the code pointer stops. Counters on the
// shared object record those effects and are reset where cases follow one another.
struct FValueCase {
  const char* What;
  INT Native;
  std::vector<FOperand> Args;
  // Also carries bool results: T is cast to INT here and back to DWORD in the comparison, which
  // keeps all its bits.
  INT Expected;
};

class NativesIntTest : public NativesTest {};

// Operands count as true when any bit is set, so 1 equals 0x80000000 and 1 ^^ 2 is false, where a
// bitwise xor would give 3. Results are exactly 0 or T.
TEST_F(NativesIntTest, BoolResultsAreTheTopBitWhateverTheOperandWord) {
  const FValueCase Cases[] = {
      {"!1", 129, {Bool(1)}, 0},
      {"!0", 129, {Bool(0)}, (INT)T},
      {"1 == 0x80000000", 242, {Bool(1), True()}, (INT)T},
      {"2 == 0", 242, {Bool(2), False()}, 0},
      {"1 != 0x80000000", 243, {Bool(1), True()}, 0},
      {"0 != 4", 243, {False(), Bool(4)}, (INT)T},
      {"1 ^^ 2", 131, {Bool(1), Bool(2)}, 0},
      {"1 ^^ 0", 131, {Bool(1), Bool(0)}, (INT)T},
  };
  for (const FValueCase& Case : Cases) EXPECT_EQ(Call<DWORD>(Case.Native, Case.Args), (DWORD)Case.Expected) << Case.What;
}

// A && B and A || B: after A, a skip token and the byte count of B and its end
// of parameters.
TEST_F(NativesIntTest, ShortCircuitOperatorsSkipTheSecondOperand) {
  struct FCase {
    INT Native;
    DWORD A;
    DWORD Expected;
    INT Runs;  // runs of the counting native in B
  } const Cases[] = {
      {130, 0, 0, 0},  // false && B: B never runs
      {130, 1, T, 1},  // true && B: B's word 1 comes back as 0x80000000
      {132, 1, T, 0},  // true || B
      {132, 0, T, 1},  // false || B
  };
  for (const FCase& Case : Cases) {
    // The object outlives each case, so the runs of the previous one must be cleared.
    Object->RunCount = 0;
    FScriptAssembler A;
    // A goes in as an int constant so that its word can be 1 rather than the usual 0x80000000.
    A.NativeCall(Case.Native).IntConst((INT)Case.A).Skip("End");
    CountBool()(A);
    // The label follows the end of parameters, so a skip passes B and that token together. Placed
    // before it, the label would leave the token to be executed on its own.
    A.EndParms().Label("End");
    // A start value that is neither 0 nor T exposes an operator that writes no result.
    DWORD Result = 0xDEAD;
    Run(A, &Result);
    EXPECT_EQ(Result, Case.Expected) << Case.Native << " " << Case.A;
    EXPECT_EQ(Object->RunCount, Case.Runs) << Case.Native << " " << Case.A;
  }
}

TEST_F(NativesIntTest, ShortCircuitOperatorsLeaveAFollowingDebugRecordAlone) {
  FScriptAssembler A;
  A.NativeCall(130).True().Skip("End").True().EndParms().Label("End").DebugInfo(1, 2, "x");
  UClass* Class = Object->GetClass();
  SetScript(Class, Assemble(A));
  // The frame is stepped by hand because the test needs its code pointer after the expression.
  FFrame Stack(Object);
  Stack.Code = Class->Script.GetData();
  DWORD Result = 0;
  // One step evaluates the whole && expression, its operands included.
  Stack.Step(Object, &Result);
  EXPECT_EQ(Result, T);
  // The pointer must rest on the debug token itself: the operator has not consumed it.
  EXPECT_EQ(*Stack.Code, EX_DebugInfo);
}

// Arithmetic wraps to 32 bits: 65536 * 65537 is 2^32 + 65536, which leaves 65536. Division
// truncates toward zero and gives 0 for a zero divisor, while INT_MIN / -1 stays INT_MIN. Clamp
// tests its lower bound first, so with bounds 10 and 1 it turns 0 into 10 and 15 into 1.
TEST_F(NativesIntTest, IntOperators) {
  // Shift counts are taken modulo 64, not 32: 1 << 32 loses the bit and gives 0, 1 << 64 shifts by
  // 0 and gives 1, and -1 acts as 63. >> fills with the sign, so -8 >> 40 is -1, while >>> fills
  // with zeros: -1 >>> 65 shifts by 1 and gives INT_MAX.
  const FValueCase Cases[] = {
      {"~5", 141, {Int(5)}, -6},
      {"-INT_MIN", 143, {Int(INT_MIN)}, INT_MIN},
      {"-7", 143, {Int(7)}, -7},
      {"65536 * 65537", 144, {Int(65536), Int(65537)}, 65536},
      {"7 / 0", 145, {Int(7), Int(0)}, 0},
      {"-7 / 2", 145, {Int(-7), Int(2)}, -3},
      {"INT_MIN / -1", 145, {Int(INT_MIN), Int(-1)}, INT_MIN},
      {"INT_MAX + 1", 146, {Int(INT_MAX), Int(1)}, INT_MIN},
      {"INT_MIN - 1", 147, {Int(INT_MIN), Int(1)}, INT_MAX},
      {"1 << 31", 148, {Int(1), Int(31)}, INT_MIN},
      {"1 << 32", 148, {Int(1), Int(32)}, 0},
      {"1 << 64", 148, {Int(1), Int(64)}, 1},
      {"1 << -1", 148, {Int(1), Int(-1)}, 0},
      {"-8 >> 40", 149, {Int(-8), Int(40)}, -1},
      {"8 >> 40", 149, {Int(8), Int(40)}, 0},
      {"-8 >> 1", 149, {Int(-8), Int(1)}, -4},
      {"-8 >>> 1", 196, {Int(-8), Int(1)}, 2147483644},
      {"-1 >>> 32", 196, {Int(-1), Int(32)}, 0},
      {"-1 >>> 65", 196, {Int(-1), Int(65)}, INT_MAX},
      {"12 & 10", 156, {Int(12), Int(10)}, 8},
      {"12 ^ 10", 157, {Int(12), Int(10)}, 6},
      {"12 | 10", 158, {Int(12), Int(10)}, 14},
      {"Min(3, -2)", 249, {Int(3), Int(-2)}, -2},
      {"Max(3, -2)", 250, {Int(3), Int(-2)}, 3},
      {"Clamp(0, 10, 1)", 251, {Int(0), Int(10), Int(1)}, 10},
      {"Clamp(15, 10, 1)", 251, {Int(15), Int(10), Int(1)}, 1},
      {"Clamp(5, 1, 10)", 251, {Int(5), Int(1), Int(10)}, 5},
  };
  for (const FValueCase& Case : Cases) EXPECT_EQ(Call<INT>(Case.Native, Case.Args), Case.Expected) << Case.What;
}

TEST_F(NativesIntTest, IntComparisonsAreSigned) {
  const FValueCase Cases[] = {
      {"-1 < 1", 150, {Int(-1), Int(1)}, (INT)T},   {"1 < 1", 150, {Int(1), Int(1)}, 0},
      {"-1 > 1", 151, {Int(-1), Int(1)}, 0},        {"1 <= 1", 152, {Int(1), Int(1)}, (INT)T},
      {"INT_MIN >= 0", 153, {Int(INT_MIN), Int(0)}, 0}, {"5 == 5", 154, {Int(5), Int(5)}, (INT)T},
      {"5 != 5", 155, {Int(5), Int(5)}, 0},
  };
  for (const FValueCase& Case : Cases) EXPECT_EQ(Call<DWORD>(Case.Native, Case.Args), (DWORD)Case.Expected) << Case.What;
}

// A full turn is 65536. AngleDiff is B - A wrapped into -32768..32767, so from 65535 to 0 is 1 and
// exactly half a turn is -32768. ClockwiseFrom holds when A lies ahead of B by less than half a
// turn: 0 against 65000 is 536 ahead, while 70000 and 4464 are the same angle.
TEST_F(NativesIntTest, AnglesInInts) {
  struct FCase {
    const char* What;
    const char* Function;
    INT A, B, Expected;
  } const Cases[] = {
      {"AngleDiff(0, 32768)", "AngleDiff", 0, 32768, -32768},
      {"AngleDiff(65535, 0)", "AngleDiff", 65535, 0, 1},
      {"AngleDiff(0, 65535)", "AngleDiff", 0, 65535, -1},
      {"AngleDiff(0, 131072)", "AngleDiff", 0, 131072, 0},
      {"AngleDiff(INT_MIN, INT_MAX)", "AngleDiff", INT_MIN, INT_MAX, -1},
      {"ClockwiseFrom(100, 50)", "ClockwiseFrom_IntInt", 100, 50, (INT)T},
      {"ClockwiseFrom(50, 100)", "ClockwiseFrom_IntInt", 50, 100, 0},
      {"ClockwiseFrom(0, 65000)", "ClockwiseFrom_IntInt", 0, 65000, (INT)T},
      {"ClockwiseFrom(70000, 4464)", "ClockwiseFrom_IntInt", 70000, 4464, 0},
  };
  for (const FCase& Case : Cases)
    EXPECT_EQ(CallNamed<INT>(Case.Function, {Int(Case.A), Int(Case.B)}), Case.Expected) << Case.What;
  // The C++ method must agree with the native on the half turn, the value where the sign could
  // differ.
  EXPECT_EQ(Object->AngleDiff(0, 32768), -32768);
}

// Assignment operators on a variable: the value left in it and the result.
struct FAssignCase {
  const char* What;
  INT Native;
  INT Initial;
  // Operands after the variable itself; empty for increments and decrements.
  std::vector<FOperand> Rest;
  // Kept apart from the value because postfix operators return the old one, and a byte divided by
  // zero returns 0 without being changed.
  INT ExpectedResult;
  INT ExpectedValue;
};

// 250 + 10 is 260 and 20 * 13 is 260 too, both leaving 4; 3 - 5 is -2, leaving 254.
TEST_F(NativesIntTest, ByteAssignmentsWrapModulo256) {
  const FAssignCase Cases[] = {
      {"250 += 10", 135, 250, {Byte(10)}, 4, 4},
      {"3 -= 5", 136, 3, {Byte(5)}, 254, 254},
      {"20 *= 13", 133, 20, {Byte(13)}, 4, 4},
      {"7 /= 0", 134, 7, {Byte(0)}, 0, 7},
      {"200 /= 7", 134, 200, {Byte(7)}, 28, 28},
      {"++255", 137, 255, {}, 0, 0},
      {"--0", 138, 0, {}, 255, 255},
      {"255++", 139, 255, {}, 255, 0},
      {"0--", 140, 0, {}, 0, 255},
  };
  for (const FAssignCase& Case : Cases) {
    Object->Slot<BYTE>(0) = (BYTE)Case.Initial;
    // The variable comes first as a place to write to, followed by the row's other operands.
    std::vector<FOperand> Args{Place(0, 1)};
    Args.insert(Args.end(), Case.Rest.begin(), Case.Rest.end());
    EXPECT_EQ(Call<BYTE>(Case.Native, Args), (BYTE)Case.ExpectedResult) << Case.What;
    EXPECT_EQ(Object->Slot<BYTE>(0), (BYTE)Case.ExpectedValue) << Case.What;
  }
}

// Adding and counting wrap, but *= and /= go through float: the result is truncated toward zero
// and held to the INT range, so -3 * 0.5 gives -1 and INT_MAX * 4 stays INT_MAX. NaN gives
// INT_MIN. Dividing by 0.0 stores 0, unlike the byte operator, which leaves its variable alone.
TEST_F(NativesIntTest, IntAssignments) {
  const FAssignCase Cases[] = {
      {"INT_MAX += 1", 161, INT_MAX, {Int(1)}, INT_MIN, INT_MIN},
      {"INT_MIN -= 1", 162, INT_MIN, {Int(1)}, INT_MAX, INT_MAX},
      {"++INT_MAX", 163, INT_MAX, {}, INT_MIN, INT_MIN},
      {"--INT_MIN", 164, INT_MIN, {}, INT_MAX, INT_MAX},
      {"5++", 165, 5, {}, 5, 6},
      {"5--", 166, 5, {}, 5, 4},
      {"3 *= 0.5", 159, 3, {Flt(0.5f)}, 1, 1},
      {"-3 *= 0.5", 159, -3, {Flt(0.5f)}, -1, -1},
      {"INT_MAX *= 4.0", 159, INT_MAX, {Flt(4.f)}, INT_MAX, INT_MAX},
      {"-5 *= 1e30", 159, -5, {Flt(1e30f)}, INT_MIN, INT_MIN},
      {"1 *= NaN", 159, 1, {Flt(NAN)}, INT_MIN, INT_MIN},
      {"5 /= 0.0", 160, 5, {Flt(0.f)}, 0, 0},
      {"7 /= 2.0", 160, 7, {Flt(2.f)}, 3, 3},
      {"1 /= 1e-30", 160, 1, {Flt(1e-30f)}, INT_MAX, INT_MAX},
  };
  for (const FAssignCase& Case : Cases) {
    Object->Slot<INT>(0) = Case.Initial;
    std::vector<FOperand> Args{Place(0, 4)};
    Args.insert(Args.end(), Case.Rest.begin(), Case.Rest.end());
    EXPECT_EQ(Call<INT>(Case.Native, Args), Case.ExpectedResult) << Case.What;
    EXPECT_EQ(Object->Slot<INT>(0), Case.ExpectedValue) << Case.What;
  }
}

TEST_F(NativesIntTest, AssignmentToAValueChangesOnlyTheTemporary) {
  // 5 += 1 where 5 is a constant: the result is 6, nothing else changes.
  EXPECT_EQ(Call<INT>(161, {Int(5), Int(1)}), 6);
  EXPECT_EQ(Object->NetDirtyCount, 0);
  // Nor is the holder of a variable that earlier code stepped told of it: that
  // holder may have been freed since.
  GPropObject = Object;
  EXPECT_EQ(Call<INT>(161, {Int(5), Int(1)}), 6);
  EXPECT_EQ(Object->NetDirtyCount, 0);
}

TEST_F(NativesIntTest, AssignmentTellsTheVariablesHolderBeforeTheRightSideRuns) {
  // A += B where B is a call: the holder hears of the change first.
  Object->Slot<INT>(0) = 1;
  FScriptAssembler A;
  A.NativeCall(161);
  Place(0, 4, true)(A);
  // B yields a bool word, so it is cast to the int 1 before the addition: 1 + 1 = 2.
  A.PrimitiveCast(CST_BoolToInt);
  CountBool()(A);
  A.EndParms();
  INT Result = 0;
  Run(A, &Result);
  EXPECT_EQ(Result, 2);
  EXPECT_EQ(Object->Slot<INT>(0), 2);
  EXPECT_EQ(Object->NetDirtyCount, 1);
  // The run count noted when the holder was told is still 0, which proves the order.
  EXPECT_EQ(Object->RunCountAtNetDirty, 0);
  EXPECT_EQ(Object->RunCount, 1);
}

TEST_F(NativesIntTest, RandDrawsOnlyForAPositiveMax) {
  appRandInit(1);
  EXPECT_EQ(Call<INT>(167, {Int(0)}), 0);
  EXPECT_EQ(Call<INT>(167, {Int(-5)}), 0);
  const INT FirstDraw = appRand();
  appRandInit(1);
  // 0 is the only possible result for a maximum of 1, yet a draw is still used up.
  EXPECT_EQ(Call<INT>(167, {Int(1)}), 0);
  EXPECT_NE(appRand(), FirstDraw);  // Rand(1) drew the first value
  appRandInit(1);
  // Takes the draw first and seeds again, so that the native meets the same one. The maximum of
  // 100000 is above it and leaves it unreduced.
  const INT Draw = appRand();
  appRandInit(1);
  EXPECT_EQ(Call<INT>(167, {Int(100000)}), Draw);  // never above 32767
}

TEST_F(NativesIntTest, NativesStepAFollowingDebugRecord) {
  FScriptAssembler A;
  A.NativeCall(146).IntConst(2).IntConst(3).EndParms().DebugInfo(12, 34, "Add");
  INT Result = 0;
  Run(A, &Result);
  EXPECT_EQ(Result, 5);
}

// 146 would also fit the ordinary call form; both encodings must lead to one function.
TEST_F(NativesIntTest, ExtendedNumbersReachTheSameNatives) {
  FScriptAssembler A;
  A.ExtendedNativeCall(146).IntConst(2).IntConst(3).EndParms();
  INT Result = 0;
  Run(A, &Result);
  EXPECT_EQ(Result, 5);
}

}  // namespace
}  // namespace NativesTest
