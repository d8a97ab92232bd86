// The physics kit in a whole life of vmo: the physics map's world beside the
// entry level's with its crates, blocking volume and ragdoll figure, the
// figure's asset file refused, the kit's console commands from the game's
// script, and the menu map without physics.
#include "Tests/Launch/PixelChecks.h"
#include "Tests/Launch/VmoRunner.h"

#include <gtest/gtest.h>

#include <cstdint>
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
                             "Exit: Physics kit: 16 models, 8 geometries alive"});
  for (int I : Order)
    EXPECT_GE(I, 0) << R.Output;
  // Entry's world model and the map's (a triangle list each), the two
  // crates' (sharing their mesh's aggregate with its box), the blocking
  // volume's (an aggregate with its hull), the driven car's (an aggregate
  // with its body's box) and the figure's ten bones (their boxes are the
  // asset's, which the geometry count leaves out).
  EXPECT_EQ(CountLinesStartingWith(R.Output, "Exit: Physics kit: "), 1) << R.Output;
}

// The impact crate, dropped from 200 units above the floor, falls under
// the world step and meets the BSP floor's triangles (its KImpact, first at
// the speed of a 200-unit fall), and its speed drops below its threshold
// once; a second run writes the same frames. Frame 20 shows it in the air
// against the far wall, left of the doorway; frame 300 resting on the floor
// below where it hung. The driven car, throttle held open, stands on its
// wheels at the lower right at frame 30 (its side a black band seen almost
// from behind, its near rear wheel a black square apart from it at the
// bottom) and at frame 300 is a small black sliver far down the room, past
// the doorway, its four wheels thin slivers around it. The disc
// figure, a ten-bone ragdoll on the physics asset "DiscFigure", logs its
// skeleton's mass once and falls beside the crate: frame 20 shows it falling,
// frame 300 slumped on the floor with nothing of it standing (a joint pulled
// more than a kit unit apart on the way would have destroyed it).
namespace {

// The crate (drawn black) where it hangs at frame 20 and where it rests; the
// car's side near its start and far down the room; its near rear wheel at
// frame 30, drawn where its wheel bone is, and the floor between it and the
// body's side.
constexpr PixelBox kCrateInTheAir{165, 215, 220, 258}, kCrateOnTheFloor{182, 350, 228, 395},
    kCarNearItsStart{422, 375, 434, 396}, kCarFarDownTheRoom{323, 232, 327, 237},
    kCarsNearRearWheel{485, 434, 491, 446}, kBesideTheRearWheel{473, 440, 480, 446};
// The figure (drawn black) right of the crate, falling at frame 20 and lying
// on the floor at frame 300, and the floor where a standing figure's upper
// body would be (it fills a third of that box at frame 2).
constexpr PixelBox kFigure{270, 330, 355, 400}, kAboveTheFigure{270, 300, 355, 355};

struct FKineticFrame {
  const char* File;
  uint64_t Hash;
  PixelBox Black;  // filled by what the frame shows there
  PixelBox Clear;  // where that thing is not (wall or floor)
};
constexpr FKineticFrame kKineticFrames[] = {
    {"frame-000020.png", 0x1aa365af9523b8aa, kCrateInTheAir, kCrateOnTheFloor},
    {"frame-000300.png", 0xb6a5bd40c900e00d, kCrateOnTheFloor, kCrateInTheAir},
    {"frame-000030.png", 0x0849ec6800a1e305, kCarNearItsStart, kCarFarDownTheRoom},
    {"frame-000030.png", 0x0849ec6800a1e305, kCarsNearRearWheel, kBesideTheRearWheel},
    {"frame-000300.png", 0xb6a5bd40c900e00d, kCarFarDownTheRoom, kCarNearItsStart},
};

size_t BlackPixels(const PngImage& Image, PixelBox Box) { return PixelsNear(Image, Box, {0, 0, 0}, 12); }
size_t Area(PixelBox Box) { return size_t(Box.X1 - Box.X0) * (Box.Y1 - Box.Y0); }

}  // namespace

TEST(KineticEndToEndTest, TheDroppedCrateFallsAndLandsAndTheCarDrivesOffTheSameEachRun) {
  FTempDir Nand, Frames[2];
  FProcessResult R[2];
  for (int Run = 0; Run < 2; Run++) {
    R[Run] = RunVmoOn(SampleDisc(), Nand,
                      {"DiscKineticMap", "--clock=virtual", "--frames=300", "--video=png:" + Frames[Run].Path()});
    ASSERT_EQ(R[Run].ExitCode, 0) << R[Run].Output;
  }
  EXPECT_GE(CountLinesStartingWith(R[0].Output, "Log: DiscImpactCrate: KImpact velocity "), 1) << R[0].Output;
  EXPECT_EQ(CountLines(R[0].Output, "Log: DiscImpactCrate: KVelDropBelow"), 1) << R[0].Output;
  EXPECT_EQ(CountLinesStartingWith(R[0].Output, "Log: DiscImpactCrate: KImpact velocity "),
            CountLinesStartingWith(R[1].Output, "Log: DiscImpactCrate: KImpact velocity "));
  for (const FProcessResult& Run : R)
    EXPECT_EQ(CountLines(Run.Output, "Log: DiscFigure: skeleton mass 63.0000"), 1) << Run.Output;
  for (const FKineticFrame& F : kKineticFrames) {
    const std::string A = ReadHostFile(Frames[0].Path() + "/" + F.File), B = ReadHostFile(Frames[1].Path() + "/" + F.File);
    EXPECT_FALSE(A.empty()) << F.File;
    EXPECT_EQ(A, B) << F.File;
    const PngImage Image = ReadPng(Frames[0].Path() + "/" + F.File);
    ASSERT_TRUE(Image.Read) << F.File;
    EXPECT_EQ(MenuMapViewFault(Image), "") << F.File;
    EXPECT_GT(BlackPixels(Image, F.Black), Area(F.Black) * 9 / 10) << F.File;
    EXPECT_EQ(BlackPixels(Image, F.Clear), 0u) << F.File;
    if (F.File == std::string("frame-000020.png") || F.File == std::string("frame-000300.png")) {
      EXPECT_GT(BlackPixels(Image, kFigure), 800u) << F.File;
      if (F.File == std::string("frame-000300.png")) {
        EXPECT_EQ(BlackPixels(Image, kAboveTheFigure), 0u) << F.File;
      }
    }
    EXPECT_EQ(ImageHash(Image), F.Hash) << F.File << std::hex << ": image hash 0x" << ImageHash(Image);
  }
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
    EXPECT_EQ(CountLines(R.Output, "Exit: Physics kit: 6 models, 8 geometries alive"), 1) << R.Output;
  }
}
