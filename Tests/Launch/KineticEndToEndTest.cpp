// The physics kit in a whole life of vmo: the physics map's world beside the
// entry level's with its crates, blocking volume and ragdoll figure, the
// figure's asset file refused, the kit's console commands from the game's
// script, and the menu map without physics.
#include "Tests/Launch/PixelChecks.h"
#include "Tests/Launch/VmoRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>
#include <fstream>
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
                             "Exit: Physics kit: 33 models, 16 geometries alive"});
  for (int I : Order)
    EXPECT_GE(I, 0) << R.Output;
  // Entry's world model and the map's (a triangle list each), the two
  // crates' (sharing their mesh's aggregate with its box), the blocking
  // volume's (an aggregate with its hull), the driven car's (an aggregate
  // with its body's box) and the figure's ten bones (their boxes are the
  // asset's, which the geometry count leaves out); then the sign's, the
  // three chain links' and the hovering block's models (the crate mesh at two
  // more scales: an aggregate and its box each; the block shares the crates'),
  // the two simple cars' (an aggregate with its body's box each) and the hung
  // figure's ten bones.
  EXPECT_EQ(CountLinesStartingWith(R.Output, "Exit: Physics kit: "), 1) << R.Output;
}

// The physics map from the back of its first room, lit by its lamp and a
// grey ambient light, the same frames on each run. The impact crate, dropped
// from 200 units above the floor, falls under the world step and meets the
// BSP floor's triangles (its KImpact, first at the speed of a 200-unit fall),
// and its speed drops below its threshold once. The disc figure, a ten-bone
// ragdoll on the physics asset "DiscFigure", logs its skeleton's mass once
// and slumps beside it. Each body is drawn textured and lit, none black:
// the impact crate in the air at frame 20 and resting at frame 300, the crate
// on its blocking volume, the wheeled craft near its start at frame 30.
//
// Each joint, repulsor and vehicle does its thing, by the log (each logs
// where it is, or a hinge its angle, every 30th tick) and by the pixels
// where it is drawn changing between frames:
// - the sign on its free hinge swings down past the bottom and back;
// - the chain's first link is held up by its 22.5-degree cone (a free link
//   would hang 32 units below its joint, at 118) while its end swings below;
// - the block on four repulsors rises from just above the floor and floats
//   some 80 units up, its repulsors riding with it;
// - the circling simple vehicle turns round a circle, coming back toward
//   the view;
// - the route driver drives its simple vehicle to the far point of its route
//   and back toward the near one;
// - the figure hung by its head bone swings, its feet off the floor.
namespace {

constexpr PixelBox kCrateInTheAir{246, 130, 282, 162}, kCrateOnTheFloor{250, 204, 285, 238},
    kCrateOnTheVolume{419, 179, 463, 215}, kCarNearItsStart{336, 191, 402, 259};
// Where each moving actor is drawn over the run.
constexpr PixelBox kSign{55, 12, 162, 93}, kChain{468, 25, 572, 103}, kHover{393, 192, 459, 249},
    kCircle{0, 152, 262, 431}, kRoute{387, 148, 612, 314}, kHanging{373, 167, 432, 218};

struct FLitBody {
  const char* File;
  PixelBox Box;
};
constexpr FLitBody kLitBodies[] = {
    {"frame-000020.png", kCrateInTheAir},
    {"frame-000300.png", kCrateOnTheFloor},
    {"frame-000030.png", kCrateOnTheVolume},
    {"frame-000030.png", kCarNearItsStart},
};

struct FFrameHash {
  const char* File;
  uint64_t Hash;
};
// The orange checked room from its back wall, lit, no body black, the doorway
// in the middle (640 x 448). Frame 20: the impact crate in the air left of the
// doorway (about 265, 160), the figure falling beside the crate on its volume
// right of it (about 420, 210), the sign on its hinge high on the left wall
// (about 135, 75), the chain high on the right (about 505, 60), the hover
// block striped at the right (about 510, 230) and the simple cars dark near
// their starts before the doorway. Frame 30: the same, the crate lower (about
// 265, 185), the sign swung down. Frame 300: the crate resting on the floor
// below where it hung (about 268, 225), both figures slumped or hanging by
// the doorway, the circling car's grey side large at the lower left.
constexpr FFrameHash kKineticFrames[] = {
    {"frame-000020.png", 0x410545aaa4c3e09a},
    {"frame-000030.png", 0xb1c5d79ce4d46898},
    {"frame-000300.png", 0xe7b386a7c3a2e4e8},
};

// Each "Log: <Prefix>x,y,z" line of Output, in order.
std::vector<std::array<double, 3>> Track(const std::string& Output, const std::string& Prefix) {
  std::vector<std::array<double, 3>> Found;
  std::istringstream Lines(Output);
  for (std::string Line; std::getline(Lines, Line);) {
    std::array<double, 3> P{};
    if (Line.rfind("Log: " + Prefix, 0) == 0 &&
        std::sscanf(Line.c_str() + 5 + Prefix.size(), "%lf,%lf,%lf", &P[0], &P[1], &P[2]) == 3)
      Found.push_back(P);
  }
  return Found;
}

size_t BlackPixels(const PngImage& Image, PixelBox Box) { return PixelsNear(Image, Box, {0, 0, 0}, 12); }

}  // namespace

TEST(KineticEndToEndTest, TheBodiesAreLitAndEachJointRepulsorAndVehicleDoesItsThingTheSameEachRun) {
  FTempDir Nand, Frames[2];
  FProcessResult R[2];
  for (int Run = 0; Run < 2; Run++) {
    R[Run] = RunVmoOn(SampleDisc(), Nand,
                      {"DiscKineticMap", "--clock=virtual", "--frames=300", "--video=png:" + Frames[Run].Path()});
    ASSERT_EQ(R[Run].ExitCode, 0) << R[Run].Output;
  }
  const std::string& Log = R[0].Output;
  EXPECT_GE(CountLinesStartingWith(Log, "Log: DiscImpactCrate: KImpact velocity "), 1) << Log;
  EXPECT_EQ(CountLines(Log, "Log: DiscImpactCrate: KVelDropBelow"), 1) << Log;
  EXPECT_EQ(CountLinesStartingWith(Log, "Log: DiscImpactCrate: KImpact velocity "),
            CountLinesStartingWith(R[1].Output, "Log: DiscImpactCrate: KImpact velocity "));
  for (const FProcessResult& Run : R)
    EXPECT_EQ(CountLines(Run.Output, "Log: DiscFigure: skeleton mass 63.0000"), 1) << Run.Output;

  // The hinge swings down past its lowest point (a quarter turn) and back.
  std::vector<double> Hinge;
  {
    std::istringstream Lines(Log);
    for (std::string Line; std::getline(Lines, Line);)
      if (Line.rfind("Log: DiscHinge Sign: ", 0) == 0)
        Hinge.push_back(std::stod(Line.substr(21)));
  }
  ASSERT_EQ(Hinge.size(), 10u) << Log;
  EXPECT_EQ(Hinge.front(), 0.0);
  EXPECT_GT(*std::max_element(Hinge.begin(), Hinge.end()), 16384.0);
  EXPECT_LT(*std::min_element(Hinge.begin(), Hinge.end()), 0.0);

  // The chain: its first link held up by the cone, its end swinging below.
  const auto Links = Track(Log, "DiscWatchedBody ChainLink: ");
  const auto End = Track(Log, "DiscWatchedBody ChainEnd: ");
  ASSERT_EQ(Links.size(), 20u) << Log;
  ASSERT_EQ(End.size(), 10u) << Log;
  for (size_t I = 2; I < Links.size(); I += 2)
    EXPECT_GT(Links[I][2], 128.0) << "first link, reading " << I / 2;
  EXPECT_LT(End.back()[2], 120.0);
  double EndLow = 1e9, EndHigh = -1e9;
  for (const auto& P : End) {
    EndLow = std::min(EndLow, P[1]);
    EndHigh = std::max(EndHigh, P[1]);
  }
  EXPECT_GT(EndHigh - EndLow, 60.0) << "the chain's end swings";

  // The hovering block rises and floats, its repulsors with it.
  const auto Hover = Track(Log, "DiscWatchedBody Hover: ");
  const auto Repulsors = Track(Log, "DiscRepulsor Hover: ");
  ASSERT_EQ(Hover.size(), 10u) << Log;
  ASSERT_EQ(Repulsors.size(), 40u) << Log;
  EXPECT_LT(Hover.front()[2], -200.0);
  for (size_t I = 5; I < Hover.size(); I++) {
    EXPECT_GT(Hover[I][2], -160.0) << I;
    EXPECT_LT(Hover[I][2], -120.0) << I;
    EXPECT_NEAR(Hover[I][2], Hover[I - 1][2], 2.0) << I;
  }
  for (size_t I = 0; I < Repulsors.size(); I++)
    EXPECT_EQ(Repulsors[I][2], Hover[I / 4][2]) << I;

  // The circling car turns more than a half circle: out to the right of its
  // start and back past it toward the view.
  const auto Circling = Track(Log, "DiscSimpleCar Circling: ");
  ASSERT_EQ(Circling.size(), 10u) << Log;
  double MaxX = -1e9, MaxY = -1e9;
  for (const auto& P : Circling) {
    MaxX = std::max(MaxX, P[0]);
    MaxY = std::max(MaxY, P[1]);
  }
  EXPECT_GT(MaxX, Circling.front()[0] + 70.0);
  EXPECT_GT(MaxY, Circling.front()[1] + 250.0);
  EXPECT_LT(Circling.back()[0], Circling.front()[0] - 150.0);

  // The route driver reaches its far point (within the car's radius of it),
  // then turns back toward the near one.
  const size_t Far = Log.find("Log: DiscRouteDriver: reached DiscKineticMap.RoutePoint1 at 3");
  ASSERT_NE(Far, std::string::npos) << Log;
  const auto Route = Track(Log, "DiscSimpleCar Route: ");
  ASSERT_EQ(Route.size(), 10u) << Log;
  size_t AtFar = 0;
  while (AtFar < Route.size() && Route[AtFar][0] <= 320.0)
    AtFar++;
  ASSERT_LT(AtFar, Route.size()) << "the route car never nears its far point";
  const double RouteMax = Route[AtFar][0];
  double BackTo = RouteMax;
  for (size_t I = AtFar; I < Route.size(); I++)
    BackTo = std::min(BackTo, Route[I][0]);
  EXPECT_LT(BackTo, RouteMax - 80.0) << "the route car drives back";

  // The hung figure swings from its head, its feet off the floor.
  const auto Hanging = Track(Log, "DiscHangingFigure Hanging: ");
  ASSERT_EQ(Hanging.size(), 10u) << Log;
  double HangLow = 1e9, HangHigh = -1e9;
  for (const auto& P : Hanging) {
    EXPECT_GT(P[2], -225.0);
    HangLow = std::min(HangLow, P[1]);
    HangHigh = std::max(HangHigh, P[1]);
  }
  EXPECT_GT(HangHigh - HangLow, 20.0) << "the hung figure swings";

  // The frames: the same on both runs, the bodies lit, the moving things
  // drawn where they move.
  for (const FFrameHash& F : kKineticFrames) {
    const std::string A = ReadHostFile(Frames[0].Path() + "/" + F.File), B = ReadHostFile(Frames[1].Path() + "/" + F.File);
    EXPECT_FALSE(A.empty()) << F.File;
    EXPECT_EQ(A, B) << F.File;
    const PngImage Image = ReadPng(Frames[0].Path() + "/" + F.File);
    ASSERT_TRUE(Image.Read) << F.File;
    EXPECT_EQ(ImageHash(Image), F.Hash) << F.File << std::hex << ": image hash 0x" << ImageHash(Image);
  }
  for (const FLitBody& L : kLitBodies) {
    const PngImage Image = ReadPng(Frames[0].Path() + "/" + L.File);
    ASSERT_TRUE(Image.Read) << L.File;
    EXPECT_EQ(BlackPixels(Image, L.Box), 0u) << L.File;
    const PixelRgb Mean = MeanColour(Image, L.Box);
    EXPECT_GT(Mean.R, 100) << L.File << " " << Describe(Mean);
  }
  auto Frame = [&](int N) {
    char Name[32];
    std::snprintf(Name, sizeof(Name), "/frame-%06d.png", N);
    return ReadPng(Frames[0].Path() + Name);
  };
  const PngImage F2 = Frame(2), F30 = Frame(30), F60 = Frame(60), F90 = Frame(90), F240 = Frame(240),
                 F270 = Frame(270);
  struct FMoves {
    const char* What;
    const PngImage& A;
    const PngImage& B;
    PixelBox Box;
    size_t AtLeast;
  };
  const FMoves Moves[] = {
      {"the sign", F30, F60, kSign, 200},      {"the chain", F30, F60, kChain, 200},
      {"the hovering block", F2, F60, kHover, 500}, {"the circling car", F240, F270, kCircle, 2000},
      {"the route car", F30, F90, kRoute, 1000}, {"the hung figure", F2, F60, kHanging, 300},
  };
  for (const FMoves& M : Moves)
    EXPECT_GE(ChangedPixels(M.A, M.B, M.Box), M.AtLeast) << M.What;
}

TEST(KineticEndToEndTest, TheMenuMapHasNoPhysicsWorld) {
  FTempDir Nand;
  const FProcessResult R = RunVmoOn(SampleDisc(), Nand, {"--clock=virtual", "--frames=3"});
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Exit: Physics kit: 1 models, 1 geometries alive"), 1) << R.Output;
}

// A disc whose figure asset the kit cannot use (a joint naming a part the
// asset does not have or one part twice, a head whose inertia is not positive
// definite, a part whose transform holds no rotation): the kit refuses the
// file with a warning naming it and the fault, the figure gets no ragdoll (it
// stays the unsimulated pose, asking again each frame) and no model is made.
TEST(KineticEndToEndTest, AFigureAssetTheKitCannotUseIsRefusedAndTheFigureStaysAPose) {
  const struct {
    const char* From;
    const char* To;
    const char* Why;
  } Damages[] = {
      {"joint kneer hinge thighr kneer", "joint kneer hinge thighr shinr", "joint kneer names no part shinr"},
      {"joint spine skeletal pelvis spine", "joint spine skeletal pelvis pelvis", "joins part pelvis to itself"},
      {"inertia 0.0406667 0.0406667 0.0333333 0 0 0", "inertia 0.0406667 0.0406667 0.0333333 0 1 0",
       "part head's inertia is not positive definite"},
      {"part arml 0 arml\n", "part arml 0 arml\n  transform 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1\n",
       "part arml's transform holds no rotation"},
  };
  for (const auto& D : Damages) {
    SCOPED_TRACE(D.To);
    FTempDir Disc, Nand;
    CopySampleDisc(Disc);
    const std::string Path = Disc.Path() + "/KineticData/DiscFigure.ka";
    std::string Asset = ReadHostFile(Path);
    const size_t At = Asset.find(D.From);
    ASSERT_NE(At, std::string::npos) << Asset;
    Asset.replace(At, std::string(D.From).size(), D.To);
    std::ofstream(Path, std::ios::binary | std::ios::trunc) << Asset;
    const FProcessResult R = RunVmo(Disc, Nand, {"DiscKineticMap", "--clock=virtual", "--frames=5"});
    ASSERT_EQ(R.ExitCode, 0) << R.Output;
    EXPECT_EQ(CountLinesStartingWith(R.Output, "Warning: Physics asset file ../KineticData/DiscFigure.ka refused ("), 1)
        << R.Output;
    EXPECT_NE(R.Output.find(D.Why), std::string::npos) << R.Output;
    EXPECT_EQ(CountLinesStartingWith(R.Output, "Log: DiscFigure: skeleton mass"), 0) << R.Output;
    // Neither figure gets its ten bones.
    EXPECT_EQ(CountLines(R.Output, "Exit: Physics kit: 13 models, 16 geometries alive"), 1) << R.Output;
  }
}
