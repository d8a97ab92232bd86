// Interpolation curves.
#include "Core/Foundation/MathCurve.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Appends the points in the order given and sorts nothing, so callers list them by rising input
// value; two equal inputs in a row form a step.
FInterpCurveInit MakeCurve(std::initializer_list<FInterpCurvePoint> Points) {
  FInterpCurveInit Curve;
  for (const FInterpCurvePoint& P : Points) Curve.Points.AddItem(P);
  return Curve;
}

// Linear interpolation between two points, in doubles.
double Between(double X0, double Y0, double X1, double Y1, double X) { return Y0 + (X - X0) * (Y1 - Y0) / (X1 - X0); }

}  // namespace

TEST(MathCurveTest, EmptyAndSinglePointCurvesAreZero) {
  const FInterpCurveInit Empty;
  EXPECT_EQ(Empty.Points.Num(), 0);
  EXPECT_EQ(Empty.Eval(0.f), 0.f);
  const FInterpCurveInit One = MakeCurve({{1.f, 5.f}});
  // The middle input hits the single point exactly, yet 0 is expected, not 5: one point spans no
  // segment.
  const float Ins[] = {0.f, 1.f, 2.f};
  for (float In : Ins) EXPECT_EQ(One.Eval(In), 0.f) << In;
}

TEST(MathCurveTest, EvaluatesPiecewiseLinearInsideTheRangeOnly) {
  struct Case {
    float In;
    double Out;
  };
  const FInterpCurveInit Two = MakeCurve({{0.f, 10.f}, {2.f, 20.f}});
  // Both ends belong to the range: 2 gives 20, while 2.5 gives 0 and does not hold the last value.
  const Case TwoCases[] = {{1.f, 15}, {0.f, 10}, {2.f, 20}, {2.5f, 0}, {-0.1f, 0}, {0.5f, Between(0, 10, 2, 20, 0.5)}};
  for (const Case& C : TwoCases) EXPECT_NEAR(Two.Eval(C.In), C.Out, 1e-5) << C.In;

  const FInterpCurveInit Three = MakeCurve({{0.f, 10.f}, {1.f, 20.f}, {2.f, 0.f}});
  const Case ThreeCases[] = {{0.5f, 15}, {1.5f, 10}, {-0.1f, 0}, {2.1f, 0}, {0.f, 10}, {1.f, 20}, {2.f, 0},
                             {1.25f, Between(1, 20, 2, 0, 1.25)}};
  for (const Case& C : ThreeCases) EXPECT_NEAR(Three.Eval(C.In), C.Out, 1e-5) << C.In;

  // NaN fails every ordered comparison, so it must end up as out of range and not be blended into
  // the result.
  EXPECT_EQ(Three.Eval(std::numeric_limits<float>::quiet_NaN()), 0.f);
}

TEST(MathCurveTest, SharedInputValues) {
  // A step at the start: the first of the two points' value at the step.
  const FInterpCurveInit Start = MakeCurve({{1.f, 5.f}, {1.f, 7.f}, {2.f, 9.f}});
  EXPECT_EQ(Start.Eval(1.f), 5.f);
  // Past the step the second point takes over: 7 + 0.5 * (9 - 7) = 8.
  EXPECT_NEAR(Start.Eval(1.5f), 8.0, 1e-6);
  // A step inside: the same rule.
  const FInterpCurveInit Inside = MakeCurve({{0.f, 10.f}, {1.f, 20.f}, {1.f, 30.f}, {2.f, 40.f}});
  EXPECT_EQ(Inside.Eval(1.f), 20.f);
  EXPECT_NEAR(Inside.Eval(1.5f), 35.0, 1e-6);
}

TEST(MathCurveTest, CopiesOwnTheirPoints) {
  FInterpCurveInit A = MakeCurve({{0.f, 0.f}, {1.f, 1.f}});
  const FInterpCurve B = A;
  // The edit comes after the copy. With shared storage B would also give 1.5; with its own points
  // it stays at 0.5.
  A.Points(1).OutVal = 3.f;
  EXPECT_NEAR(B.Eval(0.5f), 0.5, 1e-6);
  EXPECT_NEAR(A.Eval(0.5f), 1.5, 1e-6);
}
