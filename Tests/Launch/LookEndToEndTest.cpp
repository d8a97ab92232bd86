// The sample disc's animated pawn: "DiscLooker" wears the character and turns
// its head toward a point 1000 units to its left. Under the virtual clock
// (1/60 s a frame) every logged turn follows the smoothing rule (a quarter of
// the difference left after one second, truncated) toward the head's yaw
// limit, -6000, and stops short of it by less than a truncation step.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Tests/Launch/VmoRunner.h"

namespace {

// The yaw of each "DiscLooker: HeadRotation <pitch>,<yaw>,<roll>" line (in the
// detail category "Dev", which the runs' --verbose shows), as a signed 16-bit angle, and whether
// pitch and roll stayed 0.
std::vector<int> HeadYaws(const std::string& Output, bool& bOnlyYaw) {
  const std::string Prefix = "Dev: DiscLooker: HeadRotation ";
  std::vector<int> Yaws;
  bOnlyYaw = true;
  for (const std::string& Line : Lines(Output)) {
    if (Line.rfind(Prefix, 0) != 0)
      continue;
    int Pitch = 0, Yaw = 0, Roll = 0;
    if (std::sscanf(Line.c_str() + Prefix.size(), "%d,%d,%d", &Pitch, &Yaw, &Roll) != 3)
      continue;
    bOnlyYaw = bOnlyYaw && (Pitch & 0xFFFF) == 0 && (Roll & 0xFFFF) == 0;
    Yaw &= 0xFFFF;
    Yaws.push_back(Yaw > 32767 ? Yaw - 65536 : Yaw);
  }
  return Yaws;
}

TEST(LookEndToEndTest, TheDiscPawnTurnsItsHeadByTheSmoothingRuleUpToItsYawLimit) {
  FTempDir Nand;
  FProcessResult R = RunVmoOn(SampleDisc(), Nand, {"DiscTestMap", "--frames=300", "--clock=virtual"}, {});
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  bool bOnlyYaw = false;
  const std::vector<int> Yaws = HeadYaws(R.Output, bOnlyYaw);
  ASSERT_GE(Yaws.size(), 290u) << R.Output;
  EXPECT_TRUE(bOnlyYaw);
  constexpr int Limit = -6000;  // the look point lies 90 degrees to the left, past the limit
  const float Alpha = 1.f - std::pow(0.25f, 1.f / 60.f);
  // The first frames run shorter ticks while the map starts; from the first
  // full-length step on, every frame is one step of the rule.
  size_t First = 0;
  auto Step = [&](int Yaw) {
    return (int)((float)Yaw - Alpha * (float)(Yaw - Limit));
  };
  while (First + 1 < Yaws.size() && std::abs(Step(Yaws[First]) - Yaws[First + 1]) > 1)
    First++;
  ASSERT_LT(First, 10u) << "no step of the rule in the first frames";
  for (size_t i = First; i + 1 < Yaws.size(); i++) {
    EXPECT_NEAR(Yaws[i + 1], Step(Yaws[i]), 1) << "frame " << i;
    EXPECT_GE(Yaws[i + 1], Limit) << "frame " << i;
    EXPECT_LE(Yaws[i + 1], Yaws[i]) << "frame " << i;
  }
  // A step truncates to nothing once the difference is below 1 / Alpha.
  EXPECT_LE(Yaws.back() - Limit, (int)(1.f / Alpha) + 1);
}

}  // namespace
