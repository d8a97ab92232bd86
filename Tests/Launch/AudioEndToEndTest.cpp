// Sound output of the real vmo: under the virtual clock a scripted run writes the
// same WAV file every time, of whole 3 ms audio frames.
#include "Tests/Launch/VmoRunner.h"
#include "Tests/Launch/WavFile.h"

#include "Platform/Host/ByteOrder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

TEST(AudioLaunchEndToEndTest, AVirtualRunOfSixtyFramesWritesTheSameWavOf338AudioFramesEveryTime) {
  FTempDir Out, NandA, NandB;
  std::vector<std::vector<uint8_t>> Files;
  for (const FTempDir* Nand : {&NandA, &NandB}) {
    const std::string Wav = Out.Path() + "/run" + std::to_string(Files.size()) + ".wav";
    // SomeMap is not on the disc: the engine stays in "Entry", where nothing travels.
    const FProcessResult R = RunVmoOn(SampleDisc(), *Nand, {"SomeMap", "--clock=virtual", "--audio=wav:" + Wav, "--frames=60"});
    // Status 1: the map the run asked for is not on the disc (Entry runs).
    ASSERT_EQ(R.ExitCode, 1) << R.Output;
    EXPECT_EQ(CountLines(R.Output, "Init: Audio output: WAV file " + Wav), 1) << R.Output;
    Files.push_back(ReadWavBytes(Wav));
  }
  const std::vector<uint8_t>& B = Files[0];
  // 338 whole frames of 96 stereo 16-bit samples: 32,448 sample frames (the
  // exit text's retrace at the end included).
  ASSERT_EQ(B.size(), 44u + 32448 * 4);
  EXPECT_EQ(std::string(B.begin(), B.begin() + 4), "RIFF");
  EXPECT_EQ(HostReadLE32(&B[4]), B.size() - 8);
  EXPECT_EQ(std::string(B.begin() + 8, B.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(HostReadLE16(&B[22]), 2);
  EXPECT_EQ(HostReadLE32(&B[24]), 32000u);
  EXPECT_EQ(HostReadLE16(&B[34]), 16);
  EXPECT_EQ(HostReadLE32(&B[40]), 32448u * 4);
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
  // Status 1: the map the run asked for is not on the disc (Entry runs).
  ASSERT_EQ(R.ExitCode, 1) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Init: Audio device OrbAudioSubsystem: AX and MIX started, 96 voices"), 1) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Exit: Audio device stopped AX and MIX"), 1) << R.Output;
  EXPECT_EQ(R.Output.find("stand-in, AX"), std::string::npos) << R.Output;

  FTempDir Quiet;
  const std::string QuietWav = Out.Path() + "/quiet.wav";
  const FProcessResult Q =
      RunVmoOn(SampleDisc(), Quiet, {"SomeMap", "-NOSOUND", "--clock=virtual", "--audio=wav:" + QuietWav, "--frames=5"});
  // Status 1: the map the run asked for is not on the disc (Entry runs).
  ASSERT_EQ(Q.ExitCode, 1) << Q.Output;
  EXPECT_EQ(CountLines(Q.Output, "Init: No audio device (NOSOUND)"), 1) << Q.Output;
  EXPECT_EQ(Q.Output.find("Init: Audio device"), std::string::npos) << Q.Output;
  EXPECT_EQ(Q.Output.find("Init: Audio output"), std::string::npos) << Q.Output;
}

// A soft reboot runs the next life in a new process: the WAV file still holds
// the whole run, each life's sound after the last's, with a valid header.
TEST(AudioLaunchEndToEndTest, AWavFileHoldsEveryLifeOfARunWithReboots) {
  FTempDir Disc, Out, Nand, OneLife;
  CopySampleDisc(Disc);
  // The test map's game reboots into a map the disc lacks (whose life runs in
  // "Entry", where nothing travels) at its 20th tick.
  SetTraveller(Disc, 20, "SomeMap", "DiscTestMapGame");
  const std::string Wav = Out.Path() + "/run.wav";
  const FProcessResult R =
      RunVmo(Disc, Nand, {"DiscTestMap", "--clock=virtual", "--audio=wav:" + Wav, "--frames=60"});
  // Status 1: the map the run asked for is not on the disc (Entry runs).
  ASSERT_EQ(R.ExitCode, 1) << R.Output;
  ASSERT_EQ(CountLines(R.Output, "Exit: Reboot to SomeMap"), 1) << R.Output;
  const std::vector<uint8_t> B = ReadWavBytes(Wav);
  ASSERT_GE(B.size(), 44u);
  EXPECT_EQ(HostReadLE32(&B[4]), B.size() - 8);
  EXPECT_EQ(HostReadLE32(&B[40]), B.size() - 44);
  // The last life alone, run as a run of its own, is shorter by the first's sound.
  const std::string Last = Out.Path() + "/last.wav";
  const size_t Frames = size_t(std::stoi(R.Output.substr(R.Output.rfind("Exit: Main loop ended after ") + 28)));
  const FProcessResult L = RunVmo(Disc, OneLife,
                                  {"SomeMap", "--clock=virtual", "--audio=wav:" + Last, "--frames=" + std::to_string(Frames)});
  // Status 1: the map the run asked for is not on the disc (Entry runs).
  ASSERT_EQ(L.ExitCode, 1) << L.Output;
  const size_t LastBytes = ReadWavBytes(Last).size() - 44;
  EXPECT_GT(B.size() - 44, LastBytes + 10 * 384) << R.Output;
}

namespace {

// The index of the first and one past the last stereo sample frame that is not
// silent, of a 16-bit stereo WAV with its 44-byte header (-1, -1 for silence).
std::pair<long, long> SoundingFrames(const std::vector<uint8_t>& Wav) {
  long First = -1, End = -1;
  for (size_t At = 44; At + 4 <= Wav.size(); At += 4)
    if (HostReadLE16(&Wav[At]) || HostReadLE16(&Wav[At + 2])) {
      const long Frame = long((At - 44) / 4);
      if (First < 0)
        First = Frame;
      End = Frame + 1;
    }
  return {First, End};
}

// Sets the test map's sound maker's frames in the disc copy's system ini; it
// plays no music, and the map's ambient sounds are silenced, so that its
// sounds are all the WAV holds.
void SetSoundMaker(const FTempDir& Disc, int PlayAtFrame, int DamagedAtFrame) {
  std::string Ini = Disc.ReadFile("System/Default.ini");
  const std::string Loud = "bSilenced=False";
  if (const size_t At = Ini.find(Loud); At != std::string::npos)
    Ini.replace(At, Loud.size(), "bSilenced=True");
  const std::string Header = "[DiscTest.DiscSoundMaker]\n";
  if (const size_t At = Ini.find(Header); At != std::string::npos) {
    const size_t End = Ini.find("\n[", At + Header.size());
    Ini.erase(At, End == std::string::npos ? std::string::npos : End + 1 - At);
  }
  Disc.WriteFile("System/Default.ini", Ini + "\n" + Header + "PlayAtFrame=" + std::to_string(PlayAtFrame) +
                                           "\nDamagedAtFrame=" + std::to_string(DamagedAtFrame) +
                                           "\nMusicAtFrame=0\n");
}

}  // namespace

// The test map's sound maker hands the player "Everything.OneShot" (a quarter
// second of DSP-ADPCM) at its 30th tick: with the map's other sounds off, the
// WAV is silent until then, holds the sound after it, and is the same file in
// every run.
TEST(AudioLaunchEndToEndTest, TheTestMapsSoundPlaysAtFrame30IntoTheSameWavEveryTime) {
  FTempDir Disc, Out, NandA, NandB;
  CopySampleDisc(Disc);
  SetSoundMaker(Disc, 30, 0);
  std::vector<std::vector<uint8_t>> Files;
  for (const FTempDir* Nand : {&NandA, &NandB}) {
    const std::string Wav = Out.Path() + "/run" + std::to_string(Files.size()) + ".wav";
    const FProcessResult R =
        RunVmo(Disc, *Nand, {"DiscTestMap", "--clock=virtual", "--audio=wav:" + Wav, "--frames=60"});
    ASSERT_EQ(R.ExitCode, 0) << R.Output;
    EXPECT_EQ(CountLinesStartingWith(R.Output, "Warning: "), 0) << R.Output;
    Files.push_back(ReadWavBytes(Wav));
  }
  ASSERT_EQ(Files[0], Files[1]);
  const std::vector<uint8_t>& B = Files[0];
  ASSERT_GT(B.size(), 44u);
  // Frame 30 ends about half a second in (some 15,000 sample frames at 32 kHz,
  // after the map's load); the sound lasts a quarter second (8,000).
  const auto [First, End] = SoundingFrames(B);
  EXPECT_GE(First, 14000) << "silent until the play";
  EXPECT_LE(First, 17500);
  EXPECT_GE(End - First, 7500) << "the whole sound";
  EXPECT_LE(End - First, 9000);
  EXPECT_EQ(WavFingerprint(B), 0xb5355798785d8465ull) << std::hex << WavFingerprint(B);
}

// A sound whose header lies about its data is refused at play with one warning
// naming it; the run goes on and the good sound after it still plays.
TEST(AudioLaunchEndToEndTest, TheDamagedSoundIsRefusedWithAWarningAndTheRunGoesOn) {
  FTempDir Disc, Nand, Out;
  CopySampleDisc(Disc);
  SetSoundMaker(Disc, 30, 10);
  const std::string Wav = Out.Path() + "/run.wav";
  const FProcessResult R = RunVmo(Disc, Nand, {"DiscTestMap", "--clock=virtual", "--audio=wav:" + Wav, "--frames=60"});
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Warning: Sound Everything.Damaged has a header whose addresses lie outside its "
                                 "data; not played"),
            1)
      << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Exit: Main loop ended after 60 frames"), 1) << R.Output;
  const auto [First, End] = SoundingFrames(ReadWavBytes(Wav));
  EXPECT_GE(First, 14000) << "nothing from the damaged sound";
}
