// The level's collision on the sample disc's test map: what its DiscTracer
// logs at its first tick, with the numbers TestMapTracesTest computes for the
// same built model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tests/Launch/VmoRunner.h"

TEST(CollisionLaunchEndToEndTest, TheTestMapsTracerLogsTheFloorTheDoorwayAWallTheCrateAndBothZones) {
  FTempDir Nand;
  const FProcessResult R = RunVmoOn(SampleDisc(), Nand, {"DiscTestMap", "--clock=virtual", "--frames=5"}, {});
  EXPECT_EQ(R.ExitCode, 0) << R.Output;
  const std::vector<std::string> Logged = {
      // Half a unit above the floor at -256, on its upward face, the level's.
      "Log: DiscTracer: floor 0.0000,0.0000,-255.5000 normal 0.0000,0.0000,1.0000 hit DiscTestMap.LevelInfo0",
      // A box of 32 fits the doorway's 256 by 256: nothing is hit.
      "Log: DiscTracer: doorway box 0.0000,0.0000,0.0000 normal 0.0000,0.0000,0.0000 hit None",
      // Beside the doorway the box stops its half-size and 4 short of the wall at 512.
      "Log: DiscTracer: wall box 476.0000,300.0000,-200.0000 normal -1.0000,0.0000,0.0000 hit DiscTestMap.LevelInfo0",
      // Down onto the crate's top at -208 (beside the diagonal its two top
      // triangles share), pulled back 4 units.
      "Log: DiscTracer: crate 410.0000,-320.0000,-204.0000 normal 0.0000,0.0000,1.0000 hit DiscTestMap.StaticMeshActor0",
      "Log: DiscTracer: at 0.0000,0.0000,0.0000 zone 1 DiscTestMap.LevelInfo0",
      "Log: DiscTracer: at 1280.0000,0.0000,0.0000 zone 2 DiscTestMap.LevelInfo0",
  };
  const std::vector<int> At = FindInOrder(R.Output, Logged);
  for (size_t i = 0; i < Logged.size(); ++i) {
    EXPECT_GE(At[i], 0) << Logged[i] << "\n" << R.Output;
    EXPECT_EQ(CountLines(R.Output, Logged[i]), 1) << Logged[i];
  }
}
