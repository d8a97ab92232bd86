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

// The impact crate, dropped from 200 units above the floor, falls under
// the world step and meets the BSP floor's triangles (its KImpact, first at
// the speed of a 200-unit fall); a second run writes the same frames.
TEST(KineticEndToEndTest, TheDroppedCrateFallsAndLandsTheSameEachRun) {
  FTempDir Nand, Frames[2];
  FProcessResult R[2];
  for (int Run = 0; Run < 2; Run++) {
    R[Run] = RunVmoOn(SampleDisc(), Nand,
                      {"DiscKineticMap", "--clock=virtual", "--frames=300", "--video=png:" + Frames[Run].Path()});
    ASSERT_EQ(R[Run].ExitCode, 0) << R[Run].Output;
  }
  EXPECT_GE(CountLinesStartingWith(R[0].Output, "Log: DiscImpactCrate: KImpact velocity "), 1) << R[0].Output;
  EXPECT_EQ(CountLinesStartingWith(R[0].Output, "Log: DiscImpactCrate: KImpact velocity "),
            CountLinesStartingWith(R[1].Output, "Log: DiscImpactCrate: KImpact velocity "));
  for (const char* File : {"frame-000020.png", "frame-000300.png"}) {
    const std::string A = ReadHostFile(Frames[0].Path() + "/" + File), B = ReadHostFile(Frames[1].Path() + "/" + File);
    EXPECT_FALSE(A.empty()) << File;
    EXPECT_EQ(A, B) << File;
  }
}

TEST(KineticEndToEndTest, TheMenuMapHasNoPhysicsWorld) {
  FTempDir Nand;
  const FProcessResult R = RunVmoOn(SampleDisc(), Nand, {"--clock=virtual", "--frames=3"});
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Exit: Physics kit: 1 models, 1 geometries alive"), 1) << R.Output;
}
