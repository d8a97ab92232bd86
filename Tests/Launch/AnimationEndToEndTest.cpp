// The sample disc's dancer: "DiscDancer" wears the character, loops its
// "Walk" at twice the rate and logs each tick the channel's frame and the
// spine bone's origin (in the detail category "Dev", which the runs' --verbose
// shows), and each end of the loop. The walk written into the
// character package moves the root 4 units along X a key (16 keys, a key a
// frame) and keeps the spine 20 above the root, on the root's Z axis, so the
// root's sway about Z never moves it: the spine stands at the dancer's place
// plus (4 f, 0, 20) turned by its yaw at frame f, the last key blending back
// to the first as the loop wraps. (Placed with a draw scale of 1: a scripted
// actor placed by the map tool has none of its own.)
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Tests/Launch/VmoRunner.h"

namespace {

// Where the map tool stands the dancer, on the first room's floor, and the
// way its yaw (40141) turns the walk's X axis.
constexpr float kDancerX = -224.f, kDancerY = -359.f, kDancerZ = -256.f;
constexpr float kWalkCos = -0.760394f, kWalkSin = -0.649463f;

struct FDancerLine {
  bool bAnimEnd = false;
  float Frame = 0.f;
  float X = 0.f, Y = 0.f, Z = 0.f;
};

std::vector<FDancerLine> DancerLines(const std::string& Output) {
  const std::string Pose = "Dev: DiscDancer: frame ";
  std::vector<FDancerLine> Found;
  for (const std::string& Line : Lines(Output)) {
    FDancerLine D;
    if (Line.rfind("Dev: DiscDancer: AnimEnd", 0) == 0) {
      D.bAnimEnd = true;
      Found.push_back(D);
    } else if (Line.rfind(Pose, 0) == 0 &&
               std::sscanf(Line.c_str() + Pose.size(), "%f Spine %f,%f,%f", &D.Frame, &D.X, &D.Y, &D.Z) == 4) {
      Found.push_back(D);
    }
  }
  return Found;
}

// The spine's X offset from the dancer at frame Frame (of 16): the root's key
// k stands at 4 k, linearly blended between keys, key 15 blending to key 0.
float AnalyticSpineX(float Frame) {
  const float Key = std::floor(Frame);
  const float Alpha = Frame - Key;
  const float From = 4.f * Key;
  const float To = Key >= 15.f ? 0.f : 4.f * (Key + 1.f);
  return From + (To - From) * Alpha;
}

TEST(AnimationEndToEndTest, TheDiscDancerLoopsItsWalkEndingEachCycleWithTheWrittenPose) {
  FTempDir Nand;
  FProcessResult R = RunVmoOn(SampleDisc(), Nand, {"DiscTestMap", "--frames=90", "--clock=virtual"}, {});
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  const std::vector<FDancerLine> Lines = DancerLines(R.Output);
  int Poses = 0, Ends = 0, Crossings = 0, Wraps = 0;
  float LastFrame = -1.f;
  bool bEndSinceLastPose = false;
  constexpr float LastKey = 15.f / 16.f;  // the loop's last frame, where it ends
  for (const FDancerLine& D : Lines) {
    if (D.bAnimEnd) {
      Ends++;
      bEndSinceLastPose = true;
      continue;
    }
    Poses++;
    // The channel's frame runs over the sequence's 16 frames as a fraction.
    ASSERT_GE(D.Frame, 0.f) << R.Output;
    ASSERT_LT(D.Frame, 1.f) << R.Output;
    const float Frame = D.Frame * 16.f;
    EXPECT_NEAR(D.X, kDancerX + kWalkCos * AnalyticSpineX(Frame), 0.05f) << "frame " << Frame;
    EXPECT_NEAR(D.Y, kDancerY + kWalkSin * AnalyticSpineX(Frame), 0.05f) << "frame " << Frame;
    EXPECT_NEAR(D.Z, kDancerZ + 20.f, 0.05f) << "frame " << Frame;
    if (LastFrame >= 0.f) {
      Wraps += D.Frame < LastFrame;
      // "AnimEnd" comes once a cycle, as the channel passes the last frame
      // (the loop wraps to 0 only past the end of that frame's blend).
      const bool bCrossed = LastFrame < LastKey && D.Frame >= LastKey;
      Crossings += bCrossed;
      EXPECT_EQ(bEndSinceLastPose, bCrossed) << "at frame " << Frame << " after " << LastFrame * 16.f;
    }
    LastFrame = D.Frame;
    bEndSinceLastPose = false;
  }
  EXPECT_GE(Poses, 85) << R.Output;
  // 90 ticks of 1/60 s at 32 frames a second: two cycles and more.
  EXPECT_GE(Wraps, 2) << R.Output;
  EXPECT_GE(Crossings, 2) << R.Output;
  EXPECT_EQ(Ends, Crossings) << R.Output;
}

// The lines the test map's actors write every frame, and the dancer's end of
// each loop (twice a second), are detail: a run without --verbose (the disc
// suppresses "Dev") logs none of them, yet the dancer still dances.
TEST(AnimationEndToEndTest, TheTestMapsPerFrameLinesStayOutOfTheDefaultLog) {
  FTempDir Nand;
  FProcessResult R = RunVmoOn(SampleDisc(), Nand, {"DiscTestMap", "--frames=90", "--clock=virtual", "--verbose=0"}, {});
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  int PerFrame = 0, Ends = 0;
  for (const std::string& Line : Lines(R.Output)) {
    PerFrame += Line.find("DiscLooker: HeadRotation") != std::string::npos ||
                Line.find("DiscDancer: frame") != std::string::npos;
    Ends += Line.find("DiscDancer: AnimEnd") != std::string::npos;
  }
  EXPECT_EQ(PerFrame, 0) << R.Output;
  EXPECT_EQ(Ends, 0) << R.Output;
}

}  // namespace
