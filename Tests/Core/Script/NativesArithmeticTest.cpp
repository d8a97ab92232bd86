// The value rules behind the built-in operators, called directly.
#include "ScriptArithmetic.h"

#include "MathCurve.h"
#include "MathTypes.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

// Op is a plain function pointer, so different operators share one table. What labels the row in a
// failure message.
struct FIntCase {
  const char* What;
  INT (*Op)(INT, INT);
  INT A, B, Expected;
};

// Sums and products wrap at 32 bits, and dividing by zero gives 0. Shift counts behave as if taken
// modulo 64 on a 64-bit value: 1 << 32 leaves no low bits, 1 << 64 shifts by 0, and -1 acts as 63.
// The logical shift works on the unsigned 32-bit value, so -8 is 4294967288 and half of it is
// 2147483644. Angle differences are B - A wrapped into -32768 to 32767: 0 - 65535 becomes 1.
const FIntCase IntCases[] = {
    {"7 / 0", ScriptDivide, 7, 0, 0},
    {"-7 / 2", ScriptDivide, -7, 2, -3},
    {"INT_MIN / -1", ScriptDivide, INT_MIN, -1, INT_MIN},
    {"INT_MAX + 1", ScriptAdd, INT_MAX, 1, INT_MIN},
    {"INT_MIN - 1", ScriptSubtract, INT_MIN, 1, INT_MAX},
    {"65536 * 65536", ScriptMultiply, 65536, 65536, 0},
    {"1 << 31", ScriptShiftLeft, 1, 31, INT_MIN},
    {"1 << 32", ScriptShiftLeft, 1, 32, 0},
    {"1 << 64", ScriptShiftLeft, 1, 64, 1},
    {"1 << -1", ScriptShiftLeft, 1, -1, 0},
    {"-8 >> 40", ScriptShiftRight, -8, 40, -1},
    {"8 >> 40", ScriptShiftRight, 8, 40, 0},
    {"-8 >> 1", ScriptShiftRight, -8, 1, -4},
    {"-8 >>> 1", ScriptShiftRightLogical, -8, 1, 2147483644},
    {"-8 >>> 32", ScriptShiftRightLogical, -8, 32, 0},
    {"AngleDiff(0, 32768)", ScriptAngleDiff, 0, 32768, -32768},
    {"AngleDiff(65535, 0)", ScriptAngleDiff, 65535, 0, 1},
    {"AngleDiff(0, 65535)", ScriptAngleDiff, 0, 65535, -1},
    {"AngleDiff(0, 131072)", ScriptAngleDiff, 0, 131072, 0},
    {"AngleDiff(INT_MIN, INT_MAX)", ScriptAngleDiff, INT_MIN, INT_MAX, -1},
};

TEST(NativesArithmeticTest, IntOperators) {
  for (const FIntCase& Case : IntCases) EXPECT_EQ(Case.Op(Case.A, Case.B), Case.Expected) << Case.What;
  // The positive counterpart of INT_MIN does not fit in an INT, so negation wraps back to it.
  EXPECT_EQ(ScriptNegate(INT_MIN), INT_MIN);
}

TEST(NativesArithmeticTest, IntByFloat) {
  // Results are cut toward zero, so 1.5 gives 1 and -1.5 gives -1. Those too large for an INT stop
  // at its limits, and NaN gives INT_MIN.
  EXPECT_EQ(ScriptIntTimesFloat(3, 0.5f), 1);
  EXPECT_EQ(ScriptIntTimesFloat(-3, 0.5f), -1);
  EXPECT_EQ(ScriptIntTimesFloat(INT_MAX, 2.f), INT_MAX);
  EXPECT_EQ(ScriptIntTimesFloat(INT_MAX, -2.f), INT_MIN);
  EXPECT_EQ(ScriptIntTimesFloat(1, NAN), INT_MIN);
  // A zero divisor of either sign gives 0, as in integer division, and not the limit that an
  // infinite quotient would reach.
  EXPECT_EQ(ScriptIntOverFloat(5, 0.f), 0);
  EXPECT_EQ(ScriptIntOverFloat(5, -0.f), 0);
  EXPECT_EQ(ScriptIntOverFloat(7, 2.f), 3);
  EXPECT_EQ(ScriptIntOverFloat(1, 1e-30f), INT_MAX);
}

TEST(NativesArithmeticTest, ClockwiseFrom) {
  // True when A - B, wrapped to one turn of 65536, lies in the first half. 0 - 65000 wraps to 536,
  // which is true; 70000 - 4464 is a full turn, so the angles are equal and the answer is false.
  EXPECT_TRUE(ScriptClockwiseFrom(100, 50));
  EXPECT_FALSE(ScriptClockwiseFrom(50, 100));
  EXPECT_TRUE(ScriptClockwiseFrom(0, 65000));
  EXPECT_FALSE(ScriptClockwiseFrom(70000, 4464));
}

TEST(NativesArithmeticTest, RandDrawsOnlyForAPositiveMax) {
  appRandInit(1);
  EXPECT_EQ(ScriptRand(0), 0);
  EXPECT_EQ(ScriptRand(-5), 0);
  const INT First = appRand();
  // Seeding again restarts the same sequence. Rand(1) can return nothing but 0, yet it must still
  // advance the generator.
  appRandInit(1);
  EXPECT_EQ(ScriptRand(1), 0);
  EXPECT_NE(appRand(), First);  // Rand(1) drew a value
}

TEST(NativesArithmeticTest, CeilAndRound) {
  // Halves round away from zero: 2.5 to 3 and -2.5 to -3. Values outside the INT range stop at its
  // limits, and the upper one reads 2147483648 because a float cannot hold INT_MAX.
  struct FCase {
    FLOAT In, Ceil, Round;
  } const Cases[] = {
      {2.5f, 3.f, 3.f},   {-2.5f, -2.f, -3.f}, {-0.4f, 0.f, 0.f},    {-1.5f, -1.f, -2.f},
      {2.f, 2.f, 2.f},    {2.0001f, 3.f, 2.f}, {3e10f, 2147483648.f, 2147483648.f},
      {-3e10f, -2147483648.f, -2147483648.f},
  };
  for (const FCase& Case : Cases) {
    EXPECT_EQ(ScriptCeil(Case.In), Case.Ceil) << Case.In;
    EXPECT_EQ(ScriptRound(Case.In), Case.Round) << Case.In;
  }
}

TEST(NativesArithmeticTest, FloatRules) {
  // The tolerance is exclusive near 0.0001: a gap of 0.00009 passes and one of 0.0001 does not.
  EXPECT_TRUE(ScriptFloatNearlyEqual(1.f, 1.00009f));
  EXPECT_FALSE(ScriptFloatNearlyEqual(1.f, 1.0001f));
  EXPECT_TRUE(std::signbit(ScriptAbs(-0.f)));
  // With the bounds the wrong way round, the lower bound of 10 wins.
  EXPECT_EQ(ScriptFClamp(5.f, 10.f, 1.f), 10.f);
  // A comparison with NaN is false, and the second operand is then returned. So NaN is lost in
  // first place and kept in second.
  EXPECT_EQ(ScriptFMin(NAN, 1.f), 1.f);
  EXPECT_EQ(ScriptFMax(NAN, 1.f), 1.f);
  EXPECT_TRUE(std::isnan(ScriptFMin(1.f, NAN)));
  EXPECT_TRUE(std::isnan(ScriptFMax(1.f, NAN)));
  // The alpha comes first and is not clamped: 0 + 2 * 10 is 20.
  EXPECT_EQ(ScriptLerp(2.f, 0.f, 10.f), 20.f);
  EXPECT_EQ(ScriptSmerp(0.5f, 0.f, 10.f), 5.f);
  EXPECT_EQ(ScriptSmerp(0.f, 3.f, 7.f), 3.f);
  EXPECT_EQ(ScriptSmerp(1.f, 3.f, 7.f), 7.f);
}

class NativesGeometryTest : public testing::Test {
protected:
  // Fills the shared sine table before each test, so none depends on another having run first.
  void SetUp() override { GMath.InitSinCosTable(); }
};

TEST_F(NativesGeometryTest, AxesOfAQuarterYaw) {
  FVector X, Y, Z;
  // 16384 of 65536 units is a quarter turn: X moves onto the old Y, Y onto minus X, and Z stays.
  ScriptGetAxes(FRotator(0, 16384, 0), X, Y, Z);
  EXPECT_NEAR(X.X, 0.f, 1e-6);
  EXPECT_NEAR(X.Y, 1.f, 1e-6);
  EXPECT_NEAR(Y.X, -1.f, 1e-6);
  EXPECT_NEAR(Y.Y, 0.f, 1e-6);
  EXPECT_NEAR(Z.Z, 1.f, 1e-6);
  FVector UX, UY, UZ;
  ScriptGetUnAxes(FRotator(1000, 16384, 3000), UX, UY, UZ);
  ScriptGetAxes(FRotator(1000, 16384, 3000), X, Y, Z);
  // Transposed.
  EXPECT_NEAR(UX.Y, Y.X, 1e-6);
  EXPECT_NEAR(UX.Z, Z.X, 1e-6);
  EXPECT_NEAR(UY.Z, Z.Y, 1e-6);
}

TEST_F(NativesGeometryTest, InvertRows) {
  FVector X(2, 0, 0), Y(0, 4, 0), Z(0, 0, 8);
  ScriptInvertAxes(X, Y, Z);
  EXPECT_FLOAT_EQ(X.X, 0.5f);
  EXPECT_FLOAT_EQ(Y.Y, 0.25f);
  EXPECT_FLOAT_EQ(Z.Z, 0.125f);
  // Singular: the cofactors unscaled.
  FVector A(1, 1, 0), B(1, 1, 0), C(0, 0, 1);
  ScriptInvertAxes(A, B, C);
  // A and B are equal rows, so the determinant is 0 and there is nothing to divide by. A's first
  // entry is 1 * 1 - 0 * 0 = 1 and its second is -(1 * 1 - 0 * 0) = -1.
  EXPECT_EQ(A, FVector(1, -1, 0));
  EXPECT_EQ(B, FVector(-1, 1, 0));
  EXPECT_EQ(C, FVector(0, 0, 0));
}

TEST_F(NativesGeometryTest, RandomDirectionsAndRotations) {
  appRandInit(7);
  for (INT i = 0; i < 200; i++) {
    const FVector V = ScriptVRand();
    EXPECT_NEAR(V.Size(), 1.f, 1e-5);
    // Odd passes ask for a random roll; even passes do not and must get exactly 0.
    const FRotator R = ScriptRotRand(i & 1);
    EXPECT_EQ(R.Yaw & 1, 0);
    EXPECT_EQ(R.Pitch & 1, 0);
    EXPECT_LE(R.Yaw, 65534);
    if (!(i & 1)) {
      EXPECT_EQ(R.Roll, 0);
    }
  }
}

TEST_F(NativesGeometryTest, MirrorAndText) {
  // The normal's length of 5 must not matter. Used unnormalised, it would turn Y into -1 + 2 * 5 *
  // 5 = 49 instead of 1.
  EXPECT_EQ(ScriptMirrorVectorByNormal(FVector(1, -1, 0), FVector(0, 5, 0)), FVector(1, 1, 0));
  // Missing, empty and non-numeric parts read as 0, and empty parts still hold their position, so
  // ",,7" sets Z.
  EXPECT_EQ(ScriptStringToVector("1.5,2"), FVector(1.5f, 2, 0));
  EXPECT_EQ(ScriptStringToVector("abc"), FVector(0, 0, 0));
  EXPECT_EQ(ScriptStringToVector(",,7"), FVector(0, 0, 7));
  EXPECT_EQ(ScriptStringToRotator("1,-2,3"), FRotator(1, -2, 3));
}

TEST_F(NativesGeometryTest, Quaternions) {
  FQuat Q = ScriptQuatFindBetween(FVector(1, 0, 0), FVector(1, 0, 0));
  EXPECT_EQ(Q, FQuat(0, 0, 0, 1));
  // Opposite vectors do not fix a single turning axis, and the result is the identity, the same as
  // for equal vectors.
  Q = ScriptQuatFindBetween(FVector(1, 0, 0), FVector(-1, 0, 0));
  EXPECT_EQ(Q, FQuat(0, 0, 0, 1));
  Q = ScriptQuatFindBetween(FVector(1, 0, 0), FVector(0, 1, 0));
  EXPECT_NEAR(Q.Z, 0.7071f, 1e-3);
  EXPECT_NEAR(Q.W, 0.7071f, 1e-3);
  Q = ScriptQuatFromAxisAndAngle(FVector(0, 0, 0), 1.f);
  EXPECT_EQ(Q.X, 0.f);
  EXPECT_NEAR(Q.W, cosf(0.5f), 1e-3);
  Q = ScriptQuatFromRotator(FRotator(0, 32768, 0));
  // The sign of Z is left open because a quaternion and its negative stand for the same rotation.
  EXPECT_NEAR(fabsf(Q.Z), 1.f, 1e-3);
  EXPECT_NEAR(Q.W, 0.f, 1e-3);
  const FRotator R = ScriptQuatToRotator(ScriptQuatFromRotator(FRotator(0, 8192, 0)));
  EXPECT_NEAR(R.Yaw, 8192, 2);
}

TEST(NativesCurveTest, DomainAndRange) {
  FInterpCurveInit Curve;
  // Both start at 1, so the zeros expected from an empty curve must have been written by the call.
  FLOAT Min = 1, Max = 1;
  ScriptCurveInputDomain(Curve, Min, Max);
  EXPECT_EQ(Min, 0.f);
  EXPECT_EQ(Max, 0.f);
  Curve.Points.AddItem(FInterpCurvePoint(0, 10));
  Curve.Points.AddItem(FInterpCurvePoint(1, 20));
  Curve.Points.AddItem(FInterpCurvePoint(2, 0));
  ScriptCurveInputDomain(Curve, Min, Max);
  EXPECT_EQ(Min, 0.f);
  EXPECT_EQ(Max, 2.f);
  // The extremes come from the middle and last points, so the range has to look at more than the
  // two ends.
  ScriptCurveOutputRange(Curve, Min, Max);
  EXPECT_EQ(Min, 0.f);
  EXPECT_EQ(Max, 20.f);
  Curve.Points.Empty();
}

}  // namespace
