// The boot intro and movies on the real vmo: booting into the menu map plays the
// hints, the legal screen and the three logo movies on the loading-screen thread
// (their first frames found among its PNG frames by hash, since how many of its
// frames are drawn depends on the load's time) before the main loop; "SKIPLOGOS"
// boots without it; a damaged logo movie is named and the boot goes on without
// the intro. The menu map's game plays the captioned test cut-scene on the main
// thread: its captions among the frames, its sound in the WAV file, the same in
// every virtual run.
#include "Platform/Host/ByteOrder.h"
#include "Tests/Launch/PngFrames.h"
#include "Tests/Launch/VmoRunner.h"
#include "Tests/Launch/WavFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Every loading-screen frame's image hash, and how many there are.
std::set<uint64_t> LoadingFrameHashes(const FTempDir& Out, int& Count) {
  std::set<uint64_t> Hashes;
  Count = 0;
  for (;;) {
    char Name[64];
    snprintf(Name, sizeof(Name), "/frames/loading-%06d.png", Count + 1);
    const PngImage Frame = ReadPng(Out.Path() + Name);
    if (!Frame.Read) break;
    Hashes.insert(ImageHash(Frame));
    ++Count;
  }
  return Hashes;
}

}  // namespace

TEST(MovieEndToEndTest, TheBootIntroPlaysHintsLegalScreenAndThreeMoviesBeforeTheMenu) {
  // The first frame of WexLogo, ZulLogo and VmoLogo (4:3) as the sample disc has them.
  constexpr uint64_t kFirstFrames[3] = {0xdf0e14b0c5886185ull, 0xc565413a08cd3941ull, 0x83e5819cb2264279ull};
  FTempDir Disc, Nand, Out;
  CopySampleDisc(Disc);
  const FProcessResult R =
      RunVmo(Disc, Nand, {"--clock=virtual", "--frames=3", "--video=png:" + Out.Path() + "/frames"});
  EXPECT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Init: Loading screen started: intro"), 1) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Init: Loading screen ended"), 1) << R.Output;
  EXPECT_EQ(CountLinesStartingWith(R.Output, "Warning: Movie:"), 0) << R.Output;
  int Count = 0;
  const std::set<uint64_t> Hashes = LoadingFrameHashes(Out, Count);
  // The three sequences: 6 frames each (to past their length of 4), then fades
  // of 26, 26 and 1 frames; then at least each movie's first frame.
  EXPECT_GE(Count, 32 + 32 + 7 + 3) << R.Output;
  for (const uint64_t H : kFirstFrames) EXPECT_EQ(Hashes.count(H), 1u) << std::hex << H;
  // The main loop's frames as always.
  EXPECT_TRUE(Out.Exists("frames/frame-000003.png"));
}

TEST(MovieEndToEndTest, SkipLogosBootsTheMenuWithoutTheIntro) {
  FTempDir Disc, Nand;
  CopySampleDisc(Disc);
  const FProcessResult R = RunVmo(Disc, Nand, {"Menu_map", "SKIPLOGOS", "--clock=virtual", "--frames=2"});
  EXPECT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(R.Output.find("Init: Loading screen started: intro"), std::string::npos) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Init: Loading screen started: Menu_map"), 1) << R.Output;
}

TEST(MovieEndToEndTest, ADamagedLogoMovieIsNamedAndTheBootGoesOnWithoutTheIntro) {
  FTempDir Disc, Nand;
  CopySampleDisc(Disc);
  std::string Movie = Disc.ReadFile("media/ZulLogo.flk");
  ASSERT_GT(Movie.size(), 64u);
  for (size_t i = 0; i < 48; ++i) Movie[i] = char(0xA5 ^ i);
  Disc.WriteFile("media/ZulLogo.flk", Movie);
  const FProcessResult R = RunVmo(Disc, Nand, {"--clock=virtual", "--frames=2"});
  EXPECT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(CountLinesStartingWith(R.Output, "Warning: Movie: /media/ZulLogo.flk: "), 1) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Init: No intro: its sequences or movies cannot be had"), 1) << R.Output;
  EXPECT_EQ(R.Output.find("Init: Loading screen started"), std::string::npos) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Init: Main loop"), 1) << R.Output;
}

namespace {

// The pixels of Frame in the caption rows (the captions stand at y = 380; the
// cut-scene's strip of pictures ends far above) that are white, and yellow.
std::pair<int, int> CaptionPixels(const PngImage& Frame) {
  int White = 0, Yellow = 0;
  for (uint32_t Y = 340; Y < 440 && Y < Frame.Height; ++Y)
    for (uint32_t X = 0; X < Frame.Width; ++X) {
      const uint8_t* P = &Frame.Rgb[(size_t(Y) * Frame.Width + X) * 3];
      White += P[0] > 200 && P[1] > 200 && P[2] > 200;
      Yellow += P[0] > 200 && P[1] > 200 && P[2] < 60;
    }
  return {White, Yellow};
}

}  // namespace

// A suite of its own: two runs of the menu map take most of a suite's time.
TEST(CaptionedMovieEndToEndTest, TheCutSceneDrawsItsCaptionsAndPutsItsSoundInTheWavTheSameEveryTime) {
  FTempDir Disc, Out;
  CopySampleDisc(Disc);
  SetGameSection(Disc, "DiscGame", "Command[0]=PLAYMOVIECAPTIONED ..\\Movies\\DiscTestScene.mpg\nCommandAt[0]=2\n");
  std::vector<std::vector<uint8_t>> Wavs;
  int WhiteFrames = 0, YellowFrames = 0;
  for (int Run = 0; Run < 2; ++Run) {
    FTempDir Nand;
    const std::string Wav = Out.Path() + "/run" + std::to_string(Run) + ".wav";
    const std::string Frames = Out.Path() + "/frames" + std::to_string(Run);
    // The second run draws nothing: the sound does not depend on the pictures.
    std::vector<std::string> Args = {"Menu_map", "SKIPLOGOS", "--clock=virtual", "--frames=6", "--audio=wav:" + Wav};
    if (Run == 0) Args.push_back("--video=png:" + Frames);
    const FProcessResult R = RunVmo(Disc, Nand, Args);
    ASSERT_EQ(R.ExitCode, 0) << R.Output;
    EXPECT_EQ(CountLinesStartingWith(R.Output, "Log: DiscGame: PLAYMOVIECAPTIONED"), 1) << R.Output;
    EXPECT_EQ(CountLinesStartingWith(R.Output, "Warning: Movie:"), 0) << R.Output;
    Wavs.push_back(ReadWavBytes(Wav));
    if (Run) continue;
    // The movie's frames are named for what they are, apart from the main
    // loop's six.
    EXPECT_TRUE(std::filesystem::exists(Frames + "/frame-000006.png"));
    EXPECT_FALSE(std::filesystem::exists(Frames + "/frame-000007.png"));
    for (int N = 1;; ++N) {
      char Name[64];
      snprintf(Name, sizeof(Name), "/movie-%06d.png", N);
      const PngImage Frame = ReadPng(Frames + Name);
      if (!Frame.Read) break;
      const auto [White, Yellow] = CaptionPixels(Frame);
      WhiteFrames += White > 20;
      YellowFrames += Yellow > 20;
    }
  }
  // The first caption for 400 ms and the second for 400 ms, at 24 frames a second.
  EXPECT_GE(WhiteFrames, 5);
  EXPECT_GE(YellowFrames, 5);
  ASSERT_GT(Wavs[0].size(), 44u);
  EXPECT_EQ(Wavs[0], Wavs[1]);
  // The scene's tone: a square wave of 6000 in the centre (about 4225 on each
  // side) for a second, 32,000 sample frames.
  size_t Tone = 0;
  for (size_t At = 44; At + 1 < Wavs[0].size(); At += 2) {
    const int V = int16_t(HostReadLE16(&Wavs[0][At]));
    Tone += (V > 4100 && V < 4350) || (V < -4100 && V > -4350);
  }
  EXPECT_GT(Tone, 60000u);
  EXPECT_LT(Tone, 64100u);
}
