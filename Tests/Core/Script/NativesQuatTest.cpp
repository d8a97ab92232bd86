// Quaternion and interpolation-curve natives run through bytecode.
#include "Tests/Core/Script/NativesTestHarness.h"

#include "Core/Foundation/MallocAnsiTracked.h"

#include <cmath>

namespace NativesTest {
namespace {

::testing::AssertionResult Near(const FQuat& Actual, const FQuat& Expected, FLOAT Tolerance = 1e-4f) {
  // The parts are compared one by one, so Q and -Q differ here although both stand for the same
  // rotation. A NaN part fails, since a comparison with NaN is false.
  if (fabsf(Actual.X - Expected.X) <= Tolerance && fabsf(Actual.Y - Expected.Y) <= Tolerance &&
      fabsf(Actual.Z - Expected.Z) <= Tolerance && fabsf(Actual.W - Expected.W) <= Tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << Actual.X << ", " << Actual.Y << ", " << Actual.Z << ", " << Actual.W
                                       << ") instead of (" << Expected.X << ", " << Expected.Y << ", " << Expected.Z
                                       << ", " << Expected.W << ")";
}

// Sine and cosine of 45 degrees. A quaternion holds half the turned angle, so (0, 0, Half, Half)
// is a turn of 90 degrees about Z.
const FLOAT Half = 0.70710677f;

class NativesQuatTest : public NativesTest {};

TEST_F(NativesQuatTest, Quaternions) {
  const FQuat Identity(0, 0, 0, 1), Q(0.1f, 0.2f, 0.3f, 0.9f), U(0.5f, 0.5f, 0.5f, 0.5f);
  // Two quarter turns multiply to Z = 2 * Half * Half = 1 and W = Half * Half - Half * Half = 0.
  // From X to (-Half, -Half, 0) is 135 degrees towards -Y, so Z is -sin(67.5) and W is cos(67.5).
  // A zero axis leaves X, Y and Z at 0 while W stays cos(0.5). The slerp of U and -U expects U,
  // where a plain average would be zero.
  struct FCase {
    const char* What;
    const char* Function;
    std::vector<FOperand> Args;
    FQuat Expected;
  } const Cases[] = {
      {"identity * Q", "QuatProduct", {Raw(Identity), Raw(Q)}, Q},
      {"Q * identity", "QuatProduct", {Raw(Q), Raw(Identity)}, Q},
      {"quarter turns about Z", "QuatProduct", {Raw(FQuat(0, 0, Half, Half)), Raw(FQuat(0, 0, Half, Half))}, FQuat(0, 0, 1, 0)},
      {"inverse", "QuatInvert", {Raw(Q)}, FQuat(-0.1f, -0.2f, -0.3f, 0.9f)},
      {"between parallel directions", "QuatFindBetween", {Vec(1, 0, 0), Vec(1, 0, 0)}, Identity},
      {"between opposite directions", "QuatFindBetween", {Vec(1, 0, 0), Vec(-1, 0, 0)}, Identity},
      {"between X and Y", "QuatFindBetween", {Vec(1, 0, 0), Vec(0, 1, 0)}, FQuat(0, 0, Half, Half)},
      {"between X and -Y past a quarter", "QuatFindBetween", {Vec(1, 0, 0), Vec(-Half, -Half, 0)}, FQuat(0, 0, -0.9238795f, 0.3826834f)},
      {"zero axis", "QuatFromAxisAndAngle", {Vec(0, 0, 0), Flt(1.f)}, FQuat(0, 0, 0, cosf(0.5f))},
      {"half turn about 2Z", "QuatFromAxisAndAngle", {Vec(0, 0, 2), Flt((FLOAT)M_PI)}, FQuat(0, 0, 1, 0)},
      // The frame's axes are its rows: a turn from X towards Y reads as -Z here.
      {"yaw of a quarter", "QuatFromRotator", {Rot(0, 16384, 0)}, FQuat(0, 0, -Half, Half)},
      {"slerp of A and A", "QuatSlerp", {Raw(U), Raw(U), Flt(0.3f)}, U},
      {"slerp of A and -A", "QuatSlerp", {Raw(U), Raw(FQuat(-0.5f, -0.5f, -0.5f, -0.5f)), Flt(0.5f)}, U},
      {"slerp half way to a quarter turn", "QuatSlerp", {Raw(Identity), Raw(FQuat(0, 0, Half, Half)), Flt(0.5f)}, FQuat(0, 0, 0.3826834f, 0.9238795f)},
  };
  for (const auto& Case : Cases) EXPECT_TRUE(Near(CallNamed<FQuat>(Case.Function, Case.Args), Case.Expected)) << Case.What;

  // A half-turn yaw has a trace of -1: the branches past the first give (0, 0, +-1, 0).
  const FQuat HalfTurn = CallNamed<FQuat>("QuatFromRotator", {Rot(0, 32768, 0)});
  // The sign is dropped because (0, 0, 1, 0) and (0, 0, -1, 0) are the same half turn.
  EXPECT_NEAR(fabsf(HalfTurn.Z), 1.f, 1e-3);
  EXPECT_NEAR(HalfTurn.X, 0.f, 1e-3);
  EXPECT_NEAR(HalfTurn.Y, 0.f, 1e-3);
  EXPECT_NEAR(HalfTurn.W, 0.f, 1e-3);
}

TEST_F(NativesQuatTest, RotatingAndConverting) {
  const FVector V = CallNamed<FVector>("QuatRotateVector", {Raw(FQuat(0, 0, Half, Half)), Vec(1, 0, 0)});
  EXPECT_NEAR(V.X, 0.f, 1e-6);
  EXPECT_NEAR(V.Y, 1.f, 1e-6);
  EXPECT_NEAR(V.Z, 0.f, 1e-6);
  // The pitches stay within a quarter turn (16384) either way; beyond that the same rotation can
  // come back as another pitch, yaw and roll.
  for (const FRotator& R : {FRotator(0, 8192, 0), FRotator(3000, -12000, 5000), FRotator(-8000, 30000, -20000)}) {
    const FQuat Q = CallNamed<FQuat>("QuatFromRotator", {Rot(R.Pitch, R.Yaw, R.Roll)});
    const FRotator Back = CallNamed<FRotator>("QuatToRotator", {Raw(Q)});
    EXPECT_NEAR(Back.Pitch, R.Pitch, 3);
    EXPECT_NEAR(Back.Yaw, R.Yaw, 3);
    EXPECT_NEAR(Back.Roll, R.Roll, 3);
  }
}

TEST_F(NativesQuatTest, CurveEvaluation) {
  // Curve 2 at 0.5 lies between (0, 10) and (1, 20): 10 + 0.5 * 10 = 15. Curve 3 at 1.5 starts
  // from its second point (1, 9): 9 - 0.5 * 6 = 6. Inputs outside the points and NaN give 0, and
  // so does a curve of fewer than two points, even at the input of its one point.
  struct FCase {
    BYTE Curve;
    FLOAT In, Expected;
  } const Cases[] = {
      {0, 0.f, 0.f},   {1, 0.f, 0.f},   {1, 3.f, 0.f},   {2, 0.5f, 15.f}, {2, 1.5f, 10.f},
      {2, -0.1f, 0.f}, {2, 2.1f, 0.f},  {2, 0.f, 10.f},  {2, 2.f, 0.f},   {2, NAN, 0.f},
      // The first two points share their input: on it, the first's value.
      {3, 1.f, 5.f},   {3, 1.5f, 6.f},
  };
  for (const FCase& Case : Cases)
    EXPECT_EQ(CallNamed<FLOAT>("InterpCurveEval", {Curve(Case.Curve), Flt(Case.In)}), Case.Expected)
        << "curve " << (INT)Case.Curve << " at " << Case.In;
}

TEST_F(NativesQuatTest, CurveDomainAndRange) {
  struct FCase {
    BYTE Curve;
    // The output range is taken over all points and not from the first and last: curve 2 has the
    // outputs 10, 20 and 0, hence 0 to 20.
    FLOAT InMin, InMax, OutMin, OutMax;
  } const Cases[] = {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {2, 0, 2, 0, 20}, {3, 1, 2, 3, 9}};
  for (const FCase& Case : Cases) {
    // No expected bound is -1, so a native that leaves its out parameters alone is noticed even
    // for curves 0 and 1, whose bounds are 0.
    Object->Slot<FLOAT>(0) = Object->Slot<FLOAT>(1) = -1.f;
    CallNamed<INT>("InterpCurveGetInputDomain", {Curve(Case.Curve), Place(0, 4), Place(1, 4)});
    EXPECT_EQ(Object->Slot<FLOAT>(0), Case.InMin) << (INT)Case.Curve;
    EXPECT_EQ(Object->Slot<FLOAT>(1), Case.InMax) << (INT)Case.Curve;
    CallNamed<INT>("InterpCurveGetOutputRange", {Curve(Case.Curve), Place(0, 4), Place(1, 4)});
    EXPECT_EQ(Object->Slot<FLOAT>(0), Case.OutMin) << (INT)Case.Curve;
    EXPECT_EQ(Object->Slot<FLOAT>(1), Case.OutMax) << (INT)Case.Curve;
  }
}

// The native's copy of the points is gone when it returns.
TEST_F(NativesQuatTest, CurveOperandsAreReleased) {
  FMallocAnsiTracked* Tracked = dynamic_cast<FMallocAnsiTracked*>(GMalloc);
  ASSERT_NE(Tracked, nullptr);
  CallNamed<FLOAT>("InterpCurveEval", {Curve(2), Flt(0.5f)});  // first use sets up what stays
  const INT Before = Tracked->GetLiveBlockCount();
  EXPECT_EQ(CallNamed<FLOAT>("InterpCurveEval", {Curve(2), Flt(0.5f)}), 15.f);
  CallNamed<INT>("InterpCurveGetInputDomain", {Curve(2), Place(0, 4), Place(1, 4)});
  CallNamed<INT>("InterpCurveGetOutputRange", {Curve(3), Place(0, 4), Place(1, 4)});
  // Operand lists and assemblers are temporaries that are gone by the end of their statements, so
  // they do not add to the count.
  EXPECT_EQ(Tracked->GetLiveBlockCount(), Before);
}

}  // namespace
}  // namespace NativesTest
