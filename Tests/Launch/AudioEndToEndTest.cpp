// Sound output of the real vmo: under the virtual clock a scripted run writes the
// same WAV file every time, of whole 3 ms audio frames.
#include "Tests/Launch/VmoRunner.h"

#include "Platform/Host/ByteOrder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> ReadBytes(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(AudioLaunchEndToEndTest, AVirtualRunOfSixtyFramesWritesTheSameWavOf333AudioFramesEveryTime) {
  FTempDir Out, NandA, NandB;
  std::vector<std::vector<uint8_t>> Files;
  for (const FTempDir* Nand : {&NandA, &NandB}) {
    const std::string Wav = Out.Path() + "/run" + std::to_string(Files.size()) + ".wav";
    // SomeMap is not on the disc: the engine stays in "Entry", where nothing travels.
    const FProcessResult R = RunVmoOn(SampleDisc(), *Nand, {"SomeMap", "--clock=virtual", "--audio=wav:" + Wav, "--frames=60"});
    ASSERT_EQ(R.ExitCode, 0) << R.Output;
    EXPECT_EQ(CountLines(R.Output, "Init: Audio output: WAV file " + Wav), 1) << R.Output;
    Files.push_back(ReadBytes(Wav));
  }
  const std::vector<uint8_t>& B = Files[0];
  // 333 whole frames of 96 stereo 16-bit samples: 31,968 sample frames.
  ASSERT_EQ(B.size(), 44u + 31968 * 4);
  EXPECT_EQ(std::string(B.begin(), B.begin() + 4), "RIFF");
  EXPECT_EQ(HostReadLE32(&B[4]), B.size() - 8);
  EXPECT_EQ(std::string(B.begin() + 8, B.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(HostReadLE16(&B[22]), 2);
  EXPECT_EQ(HostReadLE32(&B[24]), 32000u);
  EXPECT_EQ(HostReadLE16(&B[34]), 16);
  EXPECT_EQ(HostReadLE32(&B[40]), 31968u * 4);
  EXPECT_EQ(Files[0], Files[1]);
}

TEST(AudioLaunchEndToEndTest, AnUnwritableWavFileStopsTheRunBeforeItStarts) {
  FTempDir Out, Nand;
  const std::string Wav = Out.Path() + "/missing/run.wav";
  const FProcessResult R = RunVmoOn(SampleDisc(), Nand, {"SomeMap", "--clock=virtual", "--audio=wav:" + Wav, "--frames=5"});
  EXPECT_EQ(R.ExitCode, 1) << R.Output;
  EXPECT_EQ(CountLinesStartingWith(R.Output, "vmo: --audio=wav:" + Wav + ": the file " + Wav + " cannot be written ("), 1)
      << R.Output;
  EXPECT_EQ(CountLinesStartingWith(R.Output, "Init: "), 0) << R.Output;
}

// The configured device is the Orb audio device: it starts AX and MIX and stops
// them at the end of the life; -NOSOUND makes none and leaves AX unstarted.
TEST(AudioLaunchEndToEndTest, TheOrbAudioDeviceStartsAndStopsAXUnlessSoundIsOff) {
  FTempDir Out, Nand;
  const std::string Wav = Out.Path() + "/run.wav";
  const FProcessResult R = RunVmoOn(SampleDisc(), Nand, {"SomeMap", "--clock=virtual", "--audio=wav:" + Wav, "--frames=5"});
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Init: Audio device OrbAudioSubsystem: AX and MIX started, 96 voices"), 1) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Exit: Audio device stopped AX and MIX"), 1) << R.Output;
  EXPECT_EQ(R.Output.find("stand-in, AX"), std::string::npos) << R.Output;

  FTempDir Quiet;
  const std::string QuietWav = Out.Path() + "/quiet.wav";
  const FProcessResult Q =
      RunVmoOn(SampleDisc(), Quiet, {"SomeMap", "-NOSOUND", "--clock=virtual", "--audio=wav:" + QuietWav, "--frames=5"});
  ASSERT_EQ(Q.ExitCode, 0) << Q.Output;
  EXPECT_EQ(CountLines(Q.Output, "Init: No audio device (NOSOUND)"), 1) << Q.Output;
  EXPECT_EQ(Q.Output.find("Init: Audio device"), std::string::npos) << Q.Output;
  EXPECT_EQ(Q.Output.find("Init: Audio output"), std::string::npos) << Q.Output;
}
