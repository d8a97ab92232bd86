// The disc soldier takes cover end to end: the test map's mind, given the
// nearer enemy's place as a threat by its script, has its unit's controller
// build the formation cache around PathNode3 (second room), picks the one
// point there covered from that side with FindBestDestination, and its route
// follower walks the soldier there from the first room through the doorway,
// touching each route point, until "ManeuverComplete" (with the claimed
// point touched once more).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Tests/Launch/VmoRunner.h"

namespace {

TEST(SoldierCoverEndToEndTest, TheDiscSoldierWalksToTheCoveredPointItsMindPicksAndCompletesOnce) {
  FTempDir Nand;
  // A sanitizer build on a busy machine takes most of a minute per run.
  const FProcessResult R = RunProcess(
      VMO_EXE, VmoArgumentsOn(SampleDisc(), Nand, {"DiscTestMap", "--clock=virtual", "--frames=600"}), {}, 110);
  ASSERT_EQ(R.ExitCode, 0) << R.Output;

  const std::string Picked = "Log: DiscMind: FindBestDestination DiscTestMap.DiscCoverNode perfect cover 1";
  EXPECT_EQ(CountLines(R.Output, Picked), 1) << R.Output;
  EXPECT_EQ(CountLinesStartingWith(R.Output, "Log: DiscNavigator: ManeuverFailed"), 0) << R.Output;
  ASSERT_EQ(CountLinesStartingWith(R.Output, "Log: DiscNavigator: ManeuverComplete at "), 1) << R.Output;

  // The route: through the doorway's points, in order, after the pick; the
  // cover point is touched last, as the manoeuvre ends.
  const std::vector<int> Route = FindInOrder(
      R.Output, {Picked, "Log: DiscSoldier: touched DiscTestMap.PathNode1", "Log: DiscSoldier: touched DiscTestMap.PathNode2",
                 "Log: DiscSoldier: touched DiscTestMap.PathNode3", "Log: DiscSoldier: touched DiscTestMap.DiscCoverNode"});
  for (size_t i = 0; i < Route.size(); i++)
    EXPECT_GE(Route[i], 0) << "step " << i << "\n" << R.Output;
  // The end touches the point the soldier claimed: the cover point again.
  EXPECT_EQ(CountLines(R.Output, "Log: DiscSoldier: touched DiscTestMap.DiscCoverNode"), 2) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Log: DiscSoldier: touched None"), 0) << R.Output;

  // It ends standing at the cover point (1100, -300), in the second room.
  std::string Done;
  for (const std::string& L : Lines(R.Output))
    if (L.rfind("Log: DiscNavigator: ManeuverComplete at ", 0) == 0)
      Done = L;
  float X = 0.f, Y = 0.f, Z = 0.f;
  ASSERT_EQ(std::sscanf(Done.c_str(), "Log: DiscNavigator: ManeuverComplete at %f,%f,%f", &X, &Y, &Z), 3) << Done;
  EXPECT_LT(std::hypot(X - 1100.f, Y + 300.f), 80.f) << Done;
  EXPECT_NEAR(Z, -214.f, 10.f) << Done;
  EXPECT_GT(FindLine(R.Output, Done), Route.back()) << R.Output;
}

}  // namespace
