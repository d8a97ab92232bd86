// The sample disc's test map's projector: loaded with the map, it attaches
// itself to the first room's floor at PostBeginPlay. The records it leaves on
// the floor's nodes are checked by ProjectorTest on the same built model.
#include <gtest/gtest.h>

#include "Tests/Launch/VmoRunner.h"

TEST(ProjectorEndToEndTest, TheTestMapsProjectorAttachesItselfOnceAtPostBeginPlay) {
  FTempDir Nand;
  const FProcessResult R = RunVmoOn(SampleDisc(), Nand, {"DiscTestMap", "--clock=virtual", "--frames=5"}, {});
  EXPECT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Log: DiscProjector: attached"), 1) << R.Output;
  EXPECT_EQ(CountLines(R.Output, kBoundClassesLine), 1) << R.Output;
  EXPECT_EQ(R.Output.find("DiscProjector0.PostBeginPlay"), std::string::npos) << "no script error in its body";
}
