// The sample disc's test map's pawn end to end: DiscTestPawn, placed 200
// above the first room's floor, falls and lands; its DiscTestController walks
// it to two points with MoveTo and then routes it over the map's path nodes
// to a node in the second room with FindPathToward and MoveToward. Each run
// logs the same.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "Tests/Launch/VmoRunner.h"

namespace {

struct FWalkSpot {
  float X = 0.f, Y = 0.f, Z = 0.f;
};

// The vector logged after Marker in Line ("x,y,z").
bool WalkVectorAfter(const std::string& Line, const std::string& Marker, FWalkSpot& Out) {
  const size_t At = Line.find(Marker);
  return At != std::string::npos &&
         std::sscanf(Line.c_str() + At + Marker.size(), "%f,%f,%f", &Out.X, &Out.Y, &Out.Z) == 3;
}

// A place the controller logged: where the pawn stands and where its floor
// probe (its cylinder traced 37 down, as walking does) meets the floor.
struct FWalkLogged {
  std::string Line;
  FWalkSpot At, Probe;
  float ProbeReading() const { return At.Z - Probe.Z; }
  float Distance2D(float X, float Y) const { return std::hypot(At.X - X, At.Y - Y); }
};

std::vector<FWalkLogged> WalkLogged(const std::string& Output, const std::string& Prefix) {
  std::vector<FWalkLogged> Found;
  for (const std::string& Line : Lines(Output)) {
    if (Line.rfind(Prefix, 0) != 0)
      continue;
    FWalkLogged L{Line, {}, {}};
    WalkVectorAfter(Line, " at ", L.At);
    WalkVectorAfter(Line, "floor probe hit at ", L.Probe);
    Found.push_back(L);
  }
  return Found;
}

std::string WalkDiscLines(const std::string& Output) {
  std::string Out;
  for (const std::string& Line : Lines(Output))
    if (Line.rfind("Log: Disc", 0) == 0)
      Out += Line + "\n";
  return Out;
}

// Where a walking pawn rests: its floor probe reads 1.9 to 2.4. (The box
// trace against the rooms' hulls stops a tenth of its length short, so the
// pawn stands some 6 units above the floor itself.)
void ExpectWalkerResting(const FWalkLogged& L) {
  EXPECT_GE(L.ProbeReading(), 1.9f) << L.Line;
  EXPECT_LE(L.ProbeReading(), 2.4f) << L.Line;
}

// Two runs of the test map for Frames frames, side by side, each with its
// own flash.
struct FTwoRuns {
  FTempDir Nand[2];
  FProcessResult Result[2];
};
void RunTwice(FTwoRuns& Runs, int Frames) {
  const std::vector<std::string> Args = {"DiscTestMap", "--clock=virtual", "--frames=" + std::to_string(Frames)};
  // A sanitizer build on a busy machine takes most of a minute per run.
  auto Run = [&](int i) { return RunProcess(VMO_EXE, VmoArgumentsOn(SampleDisc(), Runs.Nand[i], Args), {}, 110); };
  std::future<FProcessResult> Second = std::async(std::launch::async, Run, 1);
  Runs.Result[0] = Run(0);
  Runs.Result[1] = Second.get();
}

// The suite's two runs, made once and read by each case: 900 frames take the
// pawn past its two points and over the path nodes into the second room.
const FTwoRuns& WalkRuns() {
  static const std::unique_ptr<FTwoRuns> Two = [] {
    auto Runs = std::make_unique<FTwoRuns>();
    RunTwice(*Runs, 900);
    return Runs;
  }();
  return *Two;
}

const std::string WALKER_SAVES = "title/00010000/564d4f45/data/S/Profiles/Save";

TEST(PawnWalkEndToEndTest, ThePawnLandsRestsAndWalksToTwoPointsTheSameWayEveryRun) {
  const FTwoRuns& Two = WalkRuns();
  std::vector<std::string> Runs;
  for (int Run = 0; Run < 2; ++Run) {
    const FTempDir& Nand = Two.Nand[Run];
    const FProcessResult& R = Two.Result[Run];
    ASSERT_EQ(R.ExitCode, 0) << R.Output;
    EXPECT_EQ(CountLines(R.Output, "Log: DiscTestController: PostBeginPlay"), 1) << R.Output;
    // Its feet 200 above the floor at -256, it lands on the floor's hull where
    // the last falling step's pull-back leaves it (3.2 above the floor).
    EXPECT_EQ(CountLines(R.Output, "Log: DiscTestPawn: Landed at -200.0000,0.0000,-212.7832"), 1) << R.Output;
    const std::vector<FWalkLogged> Rests = WalkLogged(R.Output, "Log: DiscTestController: rests at ");
    ASSERT_EQ(Rests.size(), 1u) << R.Output;
    EXPECT_NEAR(Rests[0].At.Z, -212.7824f, 1e-3f) << "a still pawn is left where it landed";

    // The two MoveTo points: it stops within its radius of each, resting.
    const std::vector<FWalkLogged> Stops = WalkLogged(R.Output, "Log: DiscTestController: MoveTo stopped at ");
    ASSERT_EQ(Stops.size(), 2u) << R.Output;
    EXPECT_LE(Stops[0].Distance2D(-200.f, 200.f), 20.f) << Stops[0].Line;
    EXPECT_LE(Stops[1].Distance2D(200.f, 200.f), 20.f) << Stops[1].Line;
    for (const FWalkLogged& Stop : Stops)
      ExpectWalkerResting(Stop);
    EXPECT_LT(FindLine(R.Output, Rests[0].Line), FindLine(R.Output, Stops[0].Line));

    // A level arms no autosave by itself: the run saves no game.
    EXPECT_FALSE(Nand.Exists(WALKER_SAVES + "/Save1.usa")) << R.Output;
    Runs.push_back(WalkDiscLines(R.Output));
  }
  EXPECT_EQ(Runs[0], Runs[1]);
}

TEST(PawnWalkEndToEndTest, AfterItsTwoPointsThePawnRoutesOverThePathNodesToTheSecondRoom) {
  const FTwoRuns& Two = WalkRuns();
  std::vector<std::string> Runs;
  for (int Run = 0; Run < 2; ++Run) {
    const FProcessResult& R = Two.Result[Run];
    ASSERT_EQ(R.ExitCode, 0) << R.Output;
    EXPECT_EQ(CountLinesStartingWith(R.Output, "Log: DiscTestController: no route"), 0) << R.Output;
    const std::vector<FWalkLogged> Stops = WalkLogged(R.Output, "Log: DiscTestController: MoveTo stopped at ");
    ASSERT_EQ(Stops.size(), 2u) << R.Output;

    // Each node on the way (the side node in the first room is not), in
    // order; each reached within its radius and the link's arrival slack.
    const std::vector<FWalkLogged> Reached = WalkLogged(R.Output, "Log: DiscTestController: reached DiscTestMap.PathNode");
    const float NodeX[] = {0.f, 400.f, 640.f, 900.f, 1280.f};
    ASSERT_EQ(Reached.size(), 5u) << R.Output;
    int Previous = FindLine(R.Output, Stops[1].Line);
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(Reached[i].Line.rfind("Log: DiscTestController: reached DiscTestMap.PathNode" + std::to_string(i) + " at ", 0), 0u)
          << Reached[i].Line;
      EXPECT_LE(Reached[i].Distance2D(NodeX[i], 0.f), 40.f + 80.f) << Reached[i].Line;
      const int At = FindLine(R.Output, Reached[i].Line);
      EXPECT_GT(At, Previous) << Reached[i].Line;
      Previous = At;
    }

    // The goal: in the second room (X 768 to 1792), resting.
    const std::vector<FWalkLogged> Goal = WalkLogged(R.Output, "Log: DiscTestController: reached the goal at ");
    ASSERT_EQ(Goal.size(), 1u) << R.Output;
    EXPECT_GT(FindLine(R.Output, Goal[0].Line), Previous);
    EXPECT_GT(Goal[0].At.X, 768.f) << Goal[0].Line;
    ExpectWalkerResting(Goal[0]);
    Runs.push_back(WalkDiscLines(R.Output));
  }
  EXPECT_EQ(Runs[0], Runs[1]);
}

}  // namespace
