// Vector and rotator natives run through bytecode.
#include "Tests/Core/Script/NativesTestHarness.h"

#include "Core/Foundation/Random.h"

#include <climits>
#include <cmath>

namespace NativesTest {
namespace {

::testing::AssertionResult Near(const FVector& Actual, const FVector& Expected, FLOAT Tolerance = 1e-5f) {
  // An infinite part fails even against itself, since infinity minus infinity is NaN. The division
  // by zero below is therefore checked part by part.
  if (fabsf(Actual.X - Expected.X) <= Tolerance && fabsf(Actual.Y - Expected.Y) <= Tolerance &&
      fabsf(Actual.Z - Expected.Z) <= Tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << Actual.X << ", " << Actual.Y << ", " << Actual.Z << ") instead of ("
                                       << Expected.X << ", " << Expected.Y << ", " << Expected.Z << ")";
}

// Compares the raw numbers: 65536 and 0 are the same direction but not the same here.
bool Same(const FRotator& A, const FRotator& B) { return A.Pitch == B.Pitch && A.Yaw == B.Yaw && A.Roll == B.Roll; }

class NativesVectorTest : public NativesTest {};

TEST_F(NativesVectorTest, VectorArithmetic) {
  // A turn has 65536 units, so 16384 is a quarter. With that yaw >> takes X to Y and << takes Y
  // back to X; a quarter pitch takes Z to -X. Normal gives zero for a vector as short as 1e-5
  // instead of scaling it up. The normal given to Mirror has length 5 and the result is still (1,
  // 1, 0), so its length must not count.
  struct FCase {
    const char* What;
    INT Native;
    std::vector<FOperand> Args;
    FVector Expected;
  } const Cases[] = {
      {"-V", 211, {Vec(1, -2, 0)}, FVector(-1, 2, -0.f)},
      {"V * 2", 212, {Vec(1, -2, 3), Flt(2)}, FVector(2, -4, 6)},
      {"2 * V", 213, {Flt(2), Vec(1, -2, 3)}, FVector(2, -4, 6)},
      {"A * B", 296, {Vec(1, -2, 3), Vec(4, 5, -6)}, FVector(4, -10, -18)},
      {"V / 4", 214, {Vec(1, -2, 3), Flt(4)}, FVector(0.25f, -0.5f, 0.75f)},
      {"A + B", 215, {Vec(1, 2, 3), Vec(4, 5, 6)}, FVector(5, 7, 9)},
      {"A - B", 216, {Vec(1, 2, 3), Vec(4, 5, 6)}, FVector(-3, -3, -3)},
      {"X cross Y", 220, {Vec(1, 0, 0), Vec(0, 1, 0)}, FVector(0, 0, 1)},
      {"Normal((3, 0, 4))", 226, {Vec(3, 0, 4)}, FVector(0.6f, 0, 0.8f)},
      {"Normal((0, 0, 0))", 226, {Vec(0, 0, 0)}, FVector(0, 0, 0)},
      {"Normal((1e-5, 0, 0))", 226, {Vec(1e-5f, 0, 0)}, FVector(0, 0, 0)},
      {"Mirror((1, -1, 0), (0, 5, 0))", 300, {Vec(1, -1, 0), Vec(0, 5, 0)}, FVector(1, 1, 0)},
      {"(1, 0, 0) >> yaw 16384", 276, {Vec(1, 0, 0), Rot(0, 16384, 0)}, FVector(0, 1, 0)},
      {"(0, 1, 0) << yaw 16384", 275, {Vec(0, 1, 0), Rot(0, 16384, 0)}, FVector(1, 0, 0)},
      {"(0, 0, 1) >> pitch 16384", 276, {Vec(0, 0, 1), Rot(16384, 0, 0)}, FVector(-1, 0, 0)},
  };
  for (const auto& Case : Cases) EXPECT_TRUE(Near(Call<FVector>(Case.Native, Case.Args), Case.Expected)) << Case.What;

  // A zero divisor follows the floating-point rules: infinities with the sign of the part, and NaN
  // for 0 / 0.
  const FVector ByZero = Call<FVector>(214, {Vec(1, 0, -1), Flt(0)});
  EXPECT_EQ(ByZero.X, INFINITY);
  EXPECT_TRUE(std::isnan(ByZero.Y));
  EXPECT_EQ(ByZero.Z, -INFINITY);
}

TEST_F(NativesVectorTest, VectorScalars) {
  EXPECT_EQ(Call<FLOAT>(219, {Vec(1, 2, 3), Vec(4, -5, 6)}), 12.f);
  EXPECT_EQ(Call<FLOAT>(225, {Vec(3, 0, 4)}), 5.f);
  // With Z counted the length would be 13 (9 + 16 + 144 = 169).
  EXPECT_EQ(CallNamed<FLOAT>("VSizeIgnoreZ", {Vec(3, 4, 12)}), 5.f);
  EXPECT_EQ(CallNamed<FLOAT>("VSizeSquared", {Vec(1, 2, 3)}), 14.f);
  EXPECT_EQ(CallNamed<FLOAT>("VSizeSquared2D", {Vec(1, 2, 3)}), 5.f);
  EXPECT_EQ(Call<DWORD>(217, {Vec(1, 2, 3), Vec(1, 2, 3)}), T);
  // Equality goes by value and not by bits: -0 equals 0, and in the last check NaN differs from
  // itself.
  EXPECT_EQ(Call<DWORD>(217, {Vec(0, 0, 0), Vec(0, -0.f, 0)}), T);
  EXPECT_EQ(Call<DWORD>(217, {Vec(1, 2, 3), Vec(1, 2, 4)}), 0u);
  EXPECT_EQ(Call<DWORD>(218, {Vec(1, 2, 3), Vec(1, 2, 4)}), T);
  EXPECT_EQ(Call<DWORD>(218, {Vec(NAN, 0, 0), Vec(NAN, 0, 0)}), T);
}

TEST_F(NativesVectorTest, VectorAssignments) {
  struct FCase {
    const char* What;
    INT Native;
    FOperand B;
    FVector Expected;
  } const Cases[] = {
      {"*= 2", 221, Flt(2), FVector(2, -4, 8)},
      {"*= (1, 0, 2)", 297, Vec(1, 0, 2), FVector(1, 0, 8)},
      {"/= 2", 222, Flt(2), FVector(0.5f, -1, 2)},
      {"+= (1, 1, 1)", 223, Vec(1, 1, 1), FVector(2, -1, 5)},
      {"-= (1, 1, 1)", 224, Vec(1, 1, 1), FVector(0, -3, 3)},
  };
  for (const auto& Case : Cases) {
    // Set again for each row, as the operator writes into the slot. Both outcomes are then
    // checked, the value of the expression and the variable.
    Object->Slot<FVector>(1) = FVector(1, -2, 4);
    EXPECT_TRUE(Near(Call<FVector>(Case.Native, {Place(1, 12), Case.B}), Case.Expected)) << Case.What;
    EXPECT_TRUE(Near(Object->Slot<FVector>(1), Case.Expected)) << Case.What;
  }
}

TEST_F(NativesVectorTest, RotatorArithmetic) {
  // Products and quotients are cut towards zero: 0.5 * 3 = 1.5 gives 1, and -1.5 gives -1. Values
  // past the INT range stop at its ends, so INT_MAX * 2 stays INT_MAX; in the division by zero, 0
  // / 0 is NaN and gives INT_MIN. Addition and subtraction wrap instead: INT_MAX + 1 is INT_MIN.
  struct FCase {
    const char* What;
    INT Native;
    std::vector<FOperand> Args;
    FRotator Expected;
  } const Cases[] = {
      {"(1000, 1000, 1000) * 0.5", 287, {Rot(1000, 1000, 1000), Flt(0.5f)}, FRotator(500, 500, 500)},
      {"0.5 * (3, -3, 0)", 288, {Flt(0.5f), Rot(3, -3, 0)}, FRotator(1, -1, 0)},
      {"(INT_MAX, INT_MIN, 1) * 2", 287, {Rot(INT_MAX, INT_MIN, 1), Flt(2)}, FRotator(INT_MAX, INT_MIN, 2)},
      {"(10, -10, 0) / 4", 289, {Rot(10, -10, 0), Flt(4)}, FRotator(2, -2, 0)},
      {"(1, -1, 0) / 0", 289, {Rot(1, -1, 0), Flt(0)}, FRotator(INT_MAX, INT_MIN, INT_MIN)},
      {"A + B wraps", 316, {Rot(INT_MAX, 1, 2), Rot(1, 2, 3)}, FRotator(INT_MIN, 3, 5)},
      {"A - B wraps", 317, {Rot(INT_MIN, 1, 2), Rot(1, 2, 3)}, FRotator(INT_MAX, -1, -1)},
  };
  for (const auto& Case : Cases) {
    const FRotator R = Call<FRotator>(Case.Native, Case.Args);
    EXPECT_TRUE(Same(R, Case.Expected)) << Case.What << ": " << R.Pitch << ", " << R.Yaw << ", " << R.Roll;
  }
  EXPECT_EQ(Call<DWORD>(142, {Rot(65536, 0, 0), Rot(0, 0, 0)}), 0u);
  EXPECT_EQ(Call<DWORD>(142, {Rot(1, 2, 3), Rot(1, 2, 3)}), T);
  EXPECT_EQ(Call<DWORD>(203, {Rot(65536, 0, 0), Rot(0, 0, 0)}), T);
  // Angles are folded to within half a turn: 40000 - 65536 = -25536, -40000 + 65536 = 25536, and a
  // whole turn becomes 0.
  EXPECT_TRUE(Same(CallNamed<FRotator>("Normalize", {Rot(40000, -40000, 65536)}), FRotator(-25536, 25536, 0)));
}

TEST_F(NativesVectorTest, RotatorAssignments) {
  struct FCase {
    const char* What;
    INT Native;
    FOperand B;
    FRotator Expected;
  } const Cases[] = {
      {"*= 0.5", 290, Flt(0.5f), FRotator(50, -50, 1)},
      {"/= 2", 291, Flt(2), FRotator(50, -50, 1)},
      {"+= (1, 1, 1)", 318, Rot(1, 1, 1), FRotator(101, -99, 4)},
      {"-= (1, 1, 1)", 319, Rot(1, 1, 1), FRotator(99, -101, 2)},
  };
  for (const auto& Case : Cases) {
    // The roll is odd to show the cut: 3 * 0.5 = 1.5 is stored as 1.
    Object->Slot<FRotator>(2) = FRotator(100, -100, 3);
    const FRotator R = Call<FRotator>(Case.Native, {Place(2, 12), Case.B});
    EXPECT_TRUE(Same(R, Case.Expected)) << Case.What;
    EXPECT_TRUE(Same(Object->Slot<FRotator>(2), Case.Expected)) << Case.What;
  }
}

// GetAxes(R, out X, out Y, out Z) into three variables.
TEST_F(NativesVectorTest, AxesOfAQuarterYaw) {
  Call<INT>(229, {Rot(0, 16384, 0), Place(0, 12, true), Place(1, 12, true), Place(2, 12, true)});
  EXPECT_TRUE(Near(Object->Slot<FVector>(0), FVector(0, 1, 0)));
  EXPECT_TRUE(Near(Object->Slot<FVector>(1), FVector(-1, 0, 0)));
  EXPECT_TRUE(Near(Object->Slot<FVector>(2), FVector(0, 0, 1)));
  // One NetDirty for each owned place. The calls below use places that name no holder.
  EXPECT_EQ(Object->NetDirtyCount, 3);

  // GetUnAxes is the transpose, here for a rotator turning about all axes.
  const FRotator R(3000, 16384 + 1000, -7000);
  Call<INT>(229, {Rot(R.Pitch, R.Yaw, R.Roll), Place(0, 12), Place(1, 12), Place(2, 12)});
  Call<INT>(230, {Rot(R.Pitch, R.Yaw, R.Roll), Place(3, 12), Place(4, 12), Place(5, 12)});
  // With i = 0 and j = 2, the Z of slot 0 must equal the X of slot 5.
  for (INT i = 0; i < 3; i++)
    for (INT j = 0; j < 3; j++) EXPECT_NEAR(Object->Slot<FVector>(i)[j], Object->Slot<FVector>(3 + j)[i], 1e-6) << i << j;

  // The axes of a frame give back its rotator.
  const FRotator Back = CallNamed<FRotator>(
      "OrthoRotation", {Vec(Object->Slot<FVector>(0)), Vec(Object->Slot<FVector>(1)), Vec(Object->Slot<FVector>(2))});
  // A pitch of 3000 is well inside a quarter turn, so the axes lead back to these numbers and not
  // to another set for the same frame.
  EXPECT_NEAR(Back.Pitch, R.Pitch, 2);
  EXPECT_NEAR(Back.Yaw, R.Yaw, 2);
  EXPECT_NEAR(Back.Roll, R.Roll, 2);
}

TEST_F(NativesVectorTest, InvertReplacesTheRowsByTheInverse) {
  // The determinant is 2 * 4 * 8 = 64. The 1 outside the diagonal shows in the X of the third row:
  // -(4 * 1) / 64 = -0.0625.
  Object->Slot<FVector>(0) = FVector(2, 0, 0);
  Object->Slot<FVector>(1) = FVector(0, 4, 0);
  Object->Slot<FVector>(2) = FVector(1, 0, 8);
  Call<INT>(227, {Place(0, 12), Place(1, 12), Place(2, 12)});
  EXPECT_TRUE(Near(Object->Slot<FVector>(0), FVector(0.5f, 0, 0)));
  EXPECT_TRUE(Near(Object->Slot<FVector>(1), FVector(0, 0.25f, 0)));
  EXPECT_TRUE(Near(Object->Slot<FVector>(2), FVector(-0.0625f, 0, 0.125f)));
  // A singular frame: its cofactors, unscaled.
  Object->Slot<FVector>(0) = FVector(1, 1, 0);
  Object->Slot<FVector>(1) = FVector(1, 1, 0);
  Object->Slot<FVector>(2) = FVector(0, 0, 1);
  // Two equal rows make the determinant 0, so there is nothing to divide by. The third row is zero
  // because 1 * 1 - 1 * 1 = 0.
  Call<INT>(227, {Place(0, 12), Place(1, 12), Place(2, 12)});
  EXPECT_TRUE(Near(Object->Slot<FVector>(0), FVector(1, -1, 0)));
  EXPECT_TRUE(Near(Object->Slot<FVector>(1), FVector(-1, 1, 0)));
  EXPECT_TRUE(Near(Object->Slot<FVector>(2), FVector(0, 0, 0)));
}

TEST_F(NativesVectorTest, RandomDirectionsAndRotations) {
  appRandInit(5);
  for (INT i = 0; i < 100; i++) {
    const FVector V = Call<FVector>(252, {});
    EXPECT_NEAR(V.Size(), 1.f, 1e-5);
    EXPECT_LE(fabsf(V.X), 1.f);
  }
  struct FCase {
    FOperand Arg;
    // How many random numbers the native uses up: the roll takes a third one when the operand is
    // true, and an omitted operand counts as false.
    INT Draws;
  } const Cases[] = {{Omit(), 2}, {False(), 2}, {True(), 3}};
  for (const FCase& Case : Cases) {
    appRandInit(9);
    // The declarators are evaluated left to right, so the first draw is the yaw, although FRotator
    // takes the pitch first.
    const INT Yaw = (2 * appRand()) % 65535, Pitch = (2 * appRand()) % 65535, Roll = (2 * appRand()) % 65535;
    appRandInit(9);
    for (INT i = 0; i < Case.Draws; i++) appRand();
    // The number that must follow the native's own draws. Checked after the call, it shows a draw
    // too many or too few, which the rotator alone would not.
    const INT Next = appRand();
    appRandInit(9);
    const FRotator R = Call<FRotator>(320, {Case.Arg});
    EXPECT_TRUE(Same(R, FRotator(Pitch, Yaw, Case.Draws == 3 ? Roll : 0)));
    EXPECT_EQ(appRand(), Next) << "draws";
  }
}

// The conversions that these types share with the other tokens.
TEST_F(NativesVectorTest, DirectionRotatorsUseSixtyFiveThousandFiveHundredThirtyFive) {
  FScriptAssembler A;
  // A cast takes one operand and no end of parameters. A quarter turn is 0.25 * 65535 = 16383.75,
  // cut to 16383; with 65536 it would be 16384.
  A.PrimitiveCast(CST_VectorToRotator).VectorConst(0, 1, 0);
  FRotator R{};
  Run(A, &R);
  EXPECT_TRUE(Same(R, FRotator(0, 16383, 0)));
  FScriptAssembler B;
  B.PrimitiveCast(CST_VectorToRotator).VectorConst(0, 0, 1);
  // R still holds the yaw of the first cast, so the check below also shows that the cast writes
  // the yaw when it is 0.
  Run(B, &R);
  EXPECT_TRUE(Same(R, FRotator(16383, 0, 0)));
}

}  // namespace
}  // namespace NativesTest
