// The AI's speech on the sample disc: a disc script gives the test map's
// speech manager three requests of different families in one frame, lowest
// priority first; at the next update script is asked to play them highest
// priority first (a near miss, a sighting, then commentary), each once.
#include "Tests/Launch/VmoRunner.h"

#include <gtest/gtest.h>

#include <string>

TEST(AISpeechEndToEndTest, TheDiscSpeechManagerPlaysThreeRequestsInPriorityOrder) {
  FTempDir Nand;
  FProcessResult R = RunVmoOn(SampleDisc(), Nand, {"DiscTestMap", "--frames=4"}, {});
  EXPECT_EQ(R.ExitCode, 0) << R.Output;
  const char* const Lines[3] = {"Log: ReallyPlaySpeech NearMiss", "Log: ReallyPlaySpeech EnemySighted",
                                "Log: ReallyPlaySpeech Commentary"};
  size_t Previous = 0;
  for (const char* Line : Lines) {
    EXPECT_EQ(CountLines(R.Output, Line), 1) << Line << "\n" << R.Output;
    const size_t At = R.Output.find(Line);
    ASSERT_NE(At, std::string::npos) << Line;
    EXPECT_GT(At, Previous) << Line << " comes after the higher priorities";
    Previous = At;
  }
  EXPECT_EQ(R.Output.find("DiscSpeaker0.Tick"), std::string::npos) << "no script error in its body\n" << R.Output;
}
