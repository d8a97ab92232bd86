// The loading screen on the real vmo with PNG frames: the start map's sequence
// drawn by the loading-screen thread while the engine starts, and "default" in
// place of a damaged one. The thread's frames are "loading-NNNNNN.png"; the main
// loop's frame files and count do not depend on them.
#include "Tests/Launch/PngFrames.h"
#include "Tests/Launch/VmoRunner.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The loading screen's frame N (from 1).
PngImage ReadLoadingFrame(const FTempDir& Out, int Frame) {
  char Buffer[64];
  snprintf(Buffer, sizeof(Buffer), "/frames/loading-%06d.png", Frame);
  return ReadPng(Out.Path() + Buffer);
}

// The first loading frame's hash after a run on DiscTestMap with Disc.
uint64_t FirstLoadingFrameHash(const FTempDir& Disc, std::string& Output) {
  FTempDir Nand, Out;
  const FProcessResult R =
      RunVmo(Disc, Nand, {"DiscTestMap", "--clock=virtual", "--frames=3", "--video=png:" + Out.Path() + "/frames"});
  Output = R.Output;
  EXPECT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Init: Loading screen ended"), 1) << R.Output;
  // The main loop's three frames and the exit text, whatever the load took.
  EXPECT_TRUE(Out.Exists("frames/frame-000003.png"));
  EXPECT_FALSE(Out.Exists("frames/frame-000004.png"));
  EXPECT_TRUE(Out.Exists("frames/exit-000001.png"));
  const PngImage First = ReadLoadingFrame(Out, 1);
  EXPECT_TRUE(First.Read) << "no loading frame\n" << R.Output;
  // At least the closing fade's 16 frames.
  EXPECT_TRUE(ReadLoadingFrame(Out, 16).Read) << R.Output;
  return ImageHash(First);
}

}  // namespace

// A damaged ".lte" for the start map: the warning names it and "default" is
// drawn instead (its first frame, progress at its start, has a fixed image).
TEST(LoadingScreenEndToEndTest, ADamagedSequenceForTheStartMapIsNamedAndDefaultIsShown) {
  // Frame 0 of the sample disc's "default" in English.
  constexpr uint64_t kDefaultFirstFrame = 0xee70192c739801c5;
  FTempDir Disc;
  CopySampleDisc(Disc);
  std::string Output;
  const uint64_t Own = FirstLoadingFrameHash(Disc, Output);
  EXPECT_EQ(CountLines(Output, "Init: Loading screen started: DiscTestMap"), 1) << Output;

  // Version 7 in place of 6.
  std::string File = ReadHostFile(Disc.Path() + "/Media/DiscTestMap_EN.lte");
  ASSERT_GT(File.size(), 4u);
  File[3] = 7;
  Disc.WriteFile("Media/DiscTestMap_EN.lte", File);
  const uint64_t Damaged = FirstLoadingFrameHash(Disc, Output);
  EXPECT_EQ(CountLines(Output, "Warning: Loading sequence ../Media/DiscTestMap_EN.lte refused: version 7, not 6"), 1)
      << Output;
  EXPECT_EQ(CountLines(Output, "Init: Loading screen started: default"), 1) << Output;
  EXPECT_EQ(Damaged, kDefaultFirstFrame) << std::hex << Damaged;
  EXPECT_NE(Own, Damaged) << "the map's own sequence differs from default";
}
