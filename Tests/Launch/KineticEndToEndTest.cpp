// The physics kit in a whole life of vmo: the physics map's world beside the
// entry level's with its crate and blocking volume, the kit's console
// commands from the game's script, and the menu map without physics.
#include "Tests/Launch/VmoRunner.h"

#include <gtest/gtest.h>

#include <string>

TEST(KineticEndToEndTest, ThePhysicsMapRunsTheKitsCommandsAndKeepsItsRigidBodies) {
  FTempDir Disc, Nand;
  CopySampleDisc(Disc);
  SetGameSection(Disc, "DiscKineticGame",
                 "Command[0]=KSAFETIME 0\nCommandAt[0]=1\nCommand[1]=KDRAW JOINTS\nCommandAt[1]=2\n");
  const FProcessResult R = RunVmo(Disc, Nand, {"DiscKineticMap", "--clock=virtual", "--frames=5"});
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Init: Game engine initialised: map DiscKineticMap, level DiscKineticMap"), 1)
      << R.Output;
  const std::vector<int> Order =
      FindInOrder(R.Output, {"Log: DiscGame: KSAFETIME 0: Kinetic Safe-Time Disabled.",
                             "Log: DiscGame: KDRAW JOINTS: Kinetic debugging option recognized",
                             "Exit: Main loop ended after 5 frames",
                             "Exit: Physics kit: 5 models, 6 geometries alive"});
  for (int I : Order)
    EXPECT_GE(I, 0) << R.Output;
  // Entry's world model and the map's (a triangle list each), the two
  // crates' (sharing their mesh's aggregate with its box) and the blocking
  // volume's (an aggregate with its hull).
  EXPECT_EQ(CountLinesStartingWith(R.Output, "Exit: Physics kit: "), 1) << R.Output;
}

// The impact crate, sunk 1 unit into the floor and falling at 500 units a
// second, meets the BSP floor's triangles in every frame's contact update;
// unstepped it stays in contact, so every frame logs the same impact (the
// floor's velocity relative to the crate's).
TEST(KineticEndToEndTest, TheSunkCrateLogsItsImpactEveryFrame) {
  FTempDir Nand;
  const FProcessResult R = RunVmoOn(SampleDisc(), Nand, {"DiscKineticMap", "--clock=virtual", "--frames=3"});
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_GE(CountLines(R.Output, "Log: DiscImpactCrate: KImpact velocity 0.0000,0.0000,500.0000"), 3) << R.Output;
  EXPECT_EQ(CountLinesStartingWith(R.Output, "Log: DiscImpactCrate: KImpact velocity "),
            CountLines(R.Output, "Log: DiscImpactCrate: KImpact velocity 0.0000,0.0000,500.0000"))
      << R.Output;
}

TEST(KineticEndToEndTest, TheMenuMapHasNoPhysicsWorld) {
  FTempDir Nand;
  const FProcessResult R = RunVmoOn(SampleDisc(), Nand, {"--clock=virtual", "--frames=3"});
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Exit: Physics kit: 1 models, 1 geometries alive"), 1) << R.Output;
}
