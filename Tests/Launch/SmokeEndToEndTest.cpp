// The test map's smoke: a sprite effect on the first room's floor that counts
// its live particles at its 30th tick, kills itself at 2 s of level time and
// is destroyed once its last particle has died (1.5 to 2 s later). The runs
// take the virtual clock (a 60th of a second a frame).
#include "Tests/Launch/VmoRunner.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char* const kCountPrefix = "Log: DiscSmoke: 30 ticks, ";
const char* const kKilledLine = "Log: DiscSmoke: killed";
const char* const kDestroyedLine = "Log: DiscSmoke: Destroyed";

// The line's place in the output, or npos.
size_t LineAt(const std::string& Output, const std::string& Line) { return Output.find(Line + "\n"); }

TEST(SmokeEndToEndTest, TheSmokeCountsItsParticlesIsKilledAtTwoSecondsAndDestroyedWhenTheyAreGone) {
  FTempDir Nand;
  FProcessResult R = RunVmoOn(SampleDisc(), Nand, {"DiscTestMap", "--clock=virtual", "--frames=300"}, {});
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(CountLinesStartingWith(R.Output, "Warning:"), 0) << R.Output;
  // The count: the warmed-up plume's live particles, at most its pool of 24.
  int Counts = 0, Live = -1;
  for (const std::string& L : Lines(R.Output))
    if (L.rfind(kCountPrefix, 0) == 0) {
      ++Counts;
      Live = std::stoi(L.substr(std::string(kCountPrefix).size()));
      EXPECT_EQ(L, kCountPrefix + std::to_string(Live) + " live particles");
    }
  ASSERT_EQ(Counts, 1) << R.Output;
  EXPECT_GE(Live, 12) << "warmed up to a plume";
  EXPECT_LE(Live, 24);
  EXPECT_EQ(CountLines(R.Output, kKilledLine), 1) << R.Output;
  EXPECT_EQ(CountLines(R.Output, kDestroyedLine), 1) << R.Output;
  const size_t Count = R.Output.find(kCountPrefix), Killed = LineAt(R.Output, kKilledLine),
               Destroyed = LineAt(R.Output, kDestroyedLine);
  EXPECT_LT(Count, Killed);
  EXPECT_LT(Killed, Destroyed);
}

// Killed at 2 s, the smoke lives on while its particles do: a particle
// spawned just before the kill lives at least 1.5 s more.
TEST(SmokeEndToEndTest, AKilledSmokeIsNotDestroyedWhileItsParticlesLive) {
  FTempDir Nand;
  FProcessResult R = RunVmoOn(SampleDisc(), Nand, {"DiscTestMap", "--clock=virtual", "--frames=200"}, {});
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(CountLines(R.Output, kKilledLine), 1) << R.Output;
  EXPECT_EQ(CountLines(R.Output, kDestroyedLine), 0) << R.Output;
}

}  // namespace
