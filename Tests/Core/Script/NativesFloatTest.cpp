// Float natives and the colour blend run through bytecode.
#include "Tests/Core/Script/NativesTestHarness.h"

#include "Core/Foundation/Random.h"

#include <climits>
#include <cmath>

namespace NativesTest {
namespace {

// Runs float and colour natives through script bytecode, with table rows giving a native number,
// operands and the value they must produce. SameFloat judges the float results, since plain
// equality cannot cope with NaN or negative zero. The assignment test also reads the object's
// slot, because those operators must both store and return. The random test works on the global
// generator and therefore seeds it again before each replay. The remaining tests cover the hue
// blend and the C++ conversions between colours and vectors.
const FLOAT Inf = INFINITY;

struct FFloatCase {
  const char* What;
  INT Native;
  std::vector<FOperand> Args;
  FLOAT Expected;  // compared exactly, NaN matching NaN and the sign of zero counting
};

::testing::AssertionResult SameFloat(FLOAT Actual, FLOAT Expected) {
  // Plain == fails on NaN and takes 0 for -0, so NaN is tested first and the sign bit is compared
  // beside the value. An expected NaN accepts any NaN, whatever its payload.
  if (std::isnan(Expected) ? std::isnan(Actual)
                           : Actual == Expected && std::signbit(Actual) == std::signbit(Expected))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << Actual << " instead of " << Expected;
}

class NativesFloatTest : public NativesTest {};

// The remainder takes the sign of its first operand: -7.5 % 2 is -7.5 + 3 * 2 = -1.5. FMin and
// FMax fall to the second operand when a comparison with NaN fails, so the operand order decides
// whether NaN comes out. FClamp tests the lower bound first: with bounds 10 and 1, 5 gives 10 and
// 15 gives 1.
TEST_F(NativesFloatTest, Arithmetic) {
  // Lerp takes the blend factor first and does not limit it: 2 between 0 and 10 gives 20. Sqrt
  // works on the magnitude, so -4 gives 2. Ceil and Round stay within the INT range: 3e10 gives
  // 2147483648, the float nearest INT_MAX. Round moves halves away from zero, and small negatives
  // come back as plain 0, not -0.
  const FFloatCase Cases[] = {
      {"-(0.0)", 169, {Flt(0.f)}, -0.f},
      {"2 ** 10", 170, {Flt(2.f), Flt(10.f)}, 1024.f},
      {"3 * 0.5", 171, {Flt(3.f), Flt(0.5f)}, 1.5f},
      {"1 / 0", 172, {Flt(1.f), Flt(0.f)}, Inf},
      {"-1 / 0", 172, {Flt(-1.f), Flt(0.f)}, -Inf},
      {"0 / 0", 172, {Flt(0.f), Flt(0.f)}, NAN},
      {"-7.5 % 2", 173, {Flt(-7.5f), Flt(2.f)}, -1.5f},
      {"7.5 % -2", 173, {Flt(7.5f), Flt(-2.f)}, 1.5f},
      {"1 + 1e-8 (single precision)", 174, {Flt(1.f), Flt(1e-8f)}, 1.f},
      {"1 - 3", 175, {Flt(1.f), Flt(3.f)}, -2.f},
      {"Abs(-0.0)", 186, {Flt(-0.f)}, -0.f},
      {"Abs(-2)", 186, {Flt(-2.f)}, 2.f},
      {"Sin(0)", 187, {Flt(0.f)}, 0.f},
      {"Cos(0)", 188, {Flt(0.f)}, 1.f},
      {"Tan(0)", 189, {Flt(0.f)}, 0.f},
      {"Atan(1, 0)", 190, {Flt(1.f), Flt(0.f)}, (FLOAT)(M_PI / 2)},
      {"Atan(0, -1)", 190, {Flt(0.f), Flt(-1.f)}, (FLOAT)M_PI},
      {"Exp(0)", 191, {Flt(0.f)}, 1.f},
      {"Loge(1)", 192, {Flt(1.f)}, 0.f},
      {"Loge(0)", 192, {Flt(0.f)}, -Inf},
      {"Sqrt(-4)", 193, {Flt(-4.f)}, 2.f},
      {"Sqrt(0)", 193, {Flt(0.f)}, 0.f},
      {"Square(-3)", 194, {Flt(-3.f)}, 9.f},
      {"FMin(NaN, 1)", 244, {Flt(NAN), Flt(1.f)}, 1.f},
      {"FMax(NaN, 1)", 245, {Flt(NAN), Flt(1.f)}, 1.f},
      {"FMin(1, NaN)", 244, {Flt(1.f), Flt(NAN)}, NAN},
      {"FMax(1, NaN)", 245, {Flt(1.f), Flt(NAN)}, NAN},
      {"FClamp(5, 10, 1)", 246, {Flt(5.f), Flt(10.f), Flt(1.f)}, 10.f},
      {"FClamp(15, 10, 1)", 246, {Flt(15.f), Flt(10.f), Flt(1.f)}, 1.f},
      {"Lerp(2, 0, 10)", 247, {Flt(2.f), Flt(0.f), Flt(10.f)}, 20.f},
      {"Lerp(0.25, 4, 8)", 247, {Flt(0.25f), Flt(4.f), Flt(8.f)}, 5.f},
      {"Smerp(0.5, 0, 10)", 248, {Flt(0.5f), Flt(0.f), Flt(10.f)}, 5.f},
      {"Smerp(0, 3, 7)", 248, {Flt(0.f), Flt(3.f), Flt(7.f)}, 3.f},
      {"Smerp(1, 3, 7)", 248, {Flt(1.f), Flt(3.f), Flt(7.f)}, 7.f},
      {"Ceil(-1.5)", 253, {Flt(-1.5f)}, -1.f},
      {"Ceil(2.0)", 253, {Flt(2.f)}, 2.f},
      {"Ceil(2.0001)", 253, {Flt(2.0001f)}, 3.f},
      {"Ceil(-0.5)", 253, {Flt(-0.5f)}, 0.f},
      {"Ceil(3e10)", 253, {Flt(3e10f)}, 2147483648.f},
      {"Ceil(NaN)", 253, {Flt(NAN)}, -2147483648.f},
      {"Round(2.5)", 257, {Flt(2.5f)}, 3.f},
      {"Round(-2.5)", 257, {Flt(-2.5f)}, -3.f},
      {"Round(-0.4)", 257, {Flt(-0.4f)}, 0.f},
      {"Round(1e20)", 257, {Flt(1e20f)}, 2147483648.f},
      {"Round(-1e20)", 257, {Flt(-1e20f)}, -2147483648.f},
  };
  for (const FFloatCase& Case : Cases) EXPECT_TRUE(SameFloat(Call<FLOAT>(Case.Native, Case.Args), Case.Expected)) << Case.What;
}

TEST_F(NativesFloatTest, FunctionsFoundByName) {
  EXPECT_TRUE(SameFloat(CallNamed<FLOAT>("Asin", {Flt(1.f)}), (FLOAT)(M_PI / 2)));
  EXPECT_TRUE(SameFloat(CallNamed<FLOAT>("Acos", {Flt(1.f)}), 0.f));
  // 2 lies outside the domain of the arc cosine; the NaN must reach the script rather than a
  // clamped angle.
  EXPECT_TRUE(std::isnan(CallNamed<FLOAT>("Acos", {Flt(2.f)})));
}

TEST_F(NativesFloatTest, Comparisons) {
  struct FCase {
    const char* What;
    INT Native;
    FLOAT A, B;
    DWORD Expected;
  } const Cases[] = {
      {"NaN < 1", 176, NAN, 1.f, 0},       {"NaN > 1", 177, NAN, 1.f, 0},
      {"1 < 2", 176, 1.f, 2.f, T},         {"2 > 1", 177, 2.f, 1.f, T},
      {"1 <= 1", 178, 1.f, 1.f, T},        {"NaN <= NaN", 178, NAN, NAN, 0},
      {"1 >= 2", 179, 1.f, 2.f, 0},        {"0 == -0", 180, 0.f, -0.f, T},
      {"NaN == NaN", 180, NAN, NAN, 0},    {"NaN != NaN", 181, NAN, NAN, T},
      {"1 != 1", 181, 1.f, 1.f, 0},        {"1 ~= 1.00009", 210, 1.f, 1.00009f, T},
      {"1 ~= 1.0001", 210, 1.f, 1.0001f, 0}, {"-1 ~= -1.00009", 210, -1.f, -1.00009f, T},
  };
  for (const FCase& Case : Cases)
    EXPECT_EQ(Call<DWORD>(Case.Native, {Flt(Case.A), Flt(Case.B)}), Case.Expected) << Case.What;
}

TEST_F(NativesFloatTest, Assignments) {
  struct FCase {
    const char* What;
    INT Native;
    FLOAT Initial, B, Expected;
  } const Cases[] = {
      {"3 *= 0.5", 182, 3.f, 0.5f, 1.5f},
      {"3 /= 0", 183, 3.f, 0.f, Inf},
      {"3 /= 2", 183, 3.f, 2.f, 1.5f},
      {"3 += 0.5", 184, 3.f, 0.5f, 3.5f},
      {"3 -= 0.5", 185, 3.f, 0.5f, 2.5f},
  };
  for (const FCase& Case : Cases) {
    // Each case writes the slot anew, because the call before it left its own result there.
    Object->Slot<FLOAT>(0) = Case.Initial;
    EXPECT_TRUE(SameFloat(Call<FLOAT>(Case.Native, {Place(0, 4), Flt(Case.B)}), Case.Expected)) << Case.What;
    EXPECT_TRUE(SameFloat(Object->Slot<FLOAT>(0), Case.Expected)) << Case.What;
  }
}

TEST_F(NativesFloatTest, FRandReachesBothEnds) {
  // Find where the generator's sequence from seed 1 yields 0 and 32767, then
  // let the native make that draw.
  for (const INT Wanted : {0, 32767}) {
    appRandInit(1);
    // Counts the draws that come before the wanted one. The limit of 1 << 20 makes the test fail
    // instead of looping forever if the value does not turn up.
    INT Before = 0;
    while (appRand() != Wanted) ASSERT_LT(++Before, 1 << 20);
    appRandInit(1);
    // Replays exactly the draws that missed, so the next one, made inside the native, is the
    // wanted value.
    for (INT i = 0; i < Before; i++) appRand();
    // Both ends are exact: a draw of 32767 must give 1 itself, not a value just below it.
    EXPECT_EQ(Call<FLOAT>(195, {}), Wanted ? 1.f : 0.f);
  }
}

// The blend runs in hue, saturation and value. White to green averages hues 0 and 120 to 60 and
// saturations 0 and 1 to 0.5, so blue is 127.5, cut to 127. The result's alpha is 255 whatever the
// operands carry.
TEST_F(NativesFloatTest, InterpolateColorBlendsThroughHue) {
  struct FCase {
    const char* What;
    FLOAT Alpha;
    FColor A, B, Expected;
  } const Cases[] = {
      // Hues 0 and 240 are more than 180 apart: red's becomes 360, the blend 300.
      {"red to blue, half way", 0.5f, FColor(255, 0, 0, 10), FColor(0, 0, 255, 20), FColor(255, 0, 255, 255)},
      {"alpha 0 gives A", 0.f, FColor(255, 0, 0), FColor(0, 255, 0), FColor(255, 0, 0, 255)},
      {"alpha 1 gives B", 1.f, FColor(255, 0, 0), FColor(0, 255, 0, 0), FColor(0, 255, 0, 255)},
      {"red to green, half way: yellow", 0.5f, FColor(255, 0, 0), FColor(0, 255, 0), FColor(255, 255, 0, 255)},
      // A grey's hue is 0: half way from grey to green passes hue 60.
      {"white to green", 0.5f, FColor(255, 255, 255), FColor(0, 255, 0), FColor(255, 255, 127, 255)},
  };
  for (const FCase& Case : Cases) {
    const FColor Result = CallNamed<FColor>("InterpolateColor", {Flt(Case.Alpha), Raw(Case.A), Raw(Case.B)});
    EXPECT_EQ(Result.R, Case.Expected.R) << Case.What;
    EXPECT_EQ(Result.G, Case.Expected.G) << Case.What;
    EXPECT_EQ(Result.B, Case.Expected.B) << Case.What;
    EXPECT_EQ(Result.A, Case.Expected.A) << Case.What;
  }
}

// Alphas far outside 0..1, infinite or NaN extrapolate to hues and values
// beyond their ranges; the conversions back clamp them and nothing traps.
TEST_F(NativesFloatTest, InterpolateColorWithWildAlphasStaysInRange) {
  for (const FLOAT Alpha : {NAN, -INFINITY, INFINITY, 1e30f, -1e30f}) {
    const FColor Result =
        CallNamed<FColor>("InterpolateColor", {Flt(Alpha), Raw(FColor(255, 0, 0)), Raw(FColor(0, 0, 255))});
    // Only the alpha is fixed here; which red, green and blue such factors give is left open.
    EXPECT_EQ(Result.A, 255) << Alpha;
  }
}

// Components are clamped to 0..1, scaled by 255 and truncated: 0.999 becomes 254.745 and then 254,
// -0.5 becomes 0 and 2 becomes 255. The second argument supplies the alpha directly.
TEST_F(NativesFloatTest, ColourVectorConversions) {
  EXPECT_EQ(FColor(FVector(1.f, 0.999f, -0.5f), 7), FColor(255, 254, 0, 7));
  EXPECT_EQ(FColor(FVector(2.f, 0.f, 0.5f), 0), FColor(255, 0, 127, 0));
  const FVector V = FColor(255, 51, 0);
  EXPECT_EQ(V.X, 1.f);
  EXPECT_EQ(V.Y, 51.f / 255.f);
  EXPECT_EQ(V.Z, 0.f);
}

}  // namespace
}  // namespace NativesTest
