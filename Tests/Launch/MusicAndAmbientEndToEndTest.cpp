// Music and ambient sounds of the real vmo on the test map: the ambient sound
// beside the player plays from the map's start to the end of the run, the one
// beyond its radius never does, and the music "Theme" (played by the test map's
// sound maker through PlayMusic) sounds from its frame on. Each source has a
// tone of its own, which a Goertzel filter finds in the WAV.
#include "Tests/Launch/VmoRunner.h"
#include "Tests/Launch/WavFile.h"

#include "Platform/Host/ByteOrder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

namespace {

// 50 ms at 32 kHz: every tone below is a whole number of cycles in a window.
constexpr size_t Window = 1600;
constexpr double NearHz = 320, FarHz = 800, ThemeHz = 1280, LocalisedThemeHz = 1600;
// A tone that plays measures some 15,000 in a whole window; one that does not
// stays below a few hundred (what the others' starts and ends leak into it).
constexpr double Heard = 2000, Unheard = 1000;

// The amplitude of the tone Hz in each window of the left and right channels
// summed (full scale 65536).
std::vector<double> ToneLevels(const std::vector<uint8_t>& Wav, double Hz) {
  std::vector<double> Levels;
  const size_t Frames = (Wav.size() - 44) / 4;
  const double W = 2.0 * std::numbers::pi * Hz / 32000.0;
  for (size_t Start = 0; Start + Window <= Frames; Start += Window) {
    double Re = 0, Im = 0;
    for (size_t i = 0; i < Window; i++) {
      const uint8_t* At = &Wav[44 + (Start + i) * 4];
      const double Mono = double(int16_t(HostReadLE16(At))) + double(int16_t(HostReadLE16(At + 2)));
      Re += Mono * std::cos(W * double(i));
      Im -= Mono * std::sin(W * double(i));
    }
    Levels.push_back(2.0 * std::hypot(Re, Im) / double(Window));
  }
  return Levels;
}

// The first window from which the tone stays above Level to the end (-1 when
// it is not there at the end).
long HeardFrom(const std::vector<double>& Levels, double Level) {
  long From = -1;
  for (size_t i = 0; i < Levels.size(); i++)
    if (Levels[i] < Level)
      From = -1;
    else if (From < 0)
      From = long(i);
  return From;
}

double Loudest(const std::vector<double>& Levels) {
  double Max = 0;
  for (double L : Levels) Max = std::max(Max, L);
  return Max;
}


// The disc copy's sound maker plays the music at its MusicAtFrame-th tick.
void SetMusicFrame(const FTempDir& Disc, int Frame) {
  std::string Ini = Disc.ReadFile("System/Default.ini");
  const std::string Key = "MusicAtFrame=";
  const size_t At = Ini.find(Key);
  ASSERT_NE(At, std::string::npos);
  Ini.replace(At, Ini.find('\n', At) - At, Key + std::to_string(Frame));
  Disc.WriteFile("System/Default.ini", Ini);
}

}  // namespace

TEST(MusicAndAmbientEndToEndTest, TheNearAmbientSoundPlaysThroughoutTheFarOneNeverAndThemeFromItsFrameOn) {
  FTempDir Out, NandA, NandB;
  std::vector<std::vector<uint8_t>> Files;
  for (const FTempDir* Nand : {&NandA, &NandB}) {
    const std::string Wav = Out.Path() + "/run" + std::to_string(Files.size()) + ".wav";
    const FProcessResult R =
        RunVmoOn(SampleDisc(), *Nand, {"DiscTestMap", "--clock=virtual", "--audio=wav:" + Wav, "--frames=120"});
    ASSERT_EQ(R.ExitCode, 0) << R.Output;
    EXPECT_EQ(CountLinesStartingWith(R.Output, "Warning: "), 0) << R.Output;
    Files.push_back(ReadWavBytes(Wav));
  }
  ASSERT_EQ(Files[0], Files[1]);
  const std::vector<uint8_t>& B = Files[0];
  ASSERT_GT(B.size(), 44u + 30 * Window * 4);

  const std::vector<double> Near = ToneLevels(B, NearHz), Far = ToneLevels(B, FarHz),
                            Theme = ToneLevels(B, ThemeHz), Localised = ToneLevels(B, LocalisedThemeHz);
  // The near ambient sound starts with the map, within the first windows,
  // and never stops.
  const long NearFrom = HeardFrom(Near, Heard);
  EXPECT_GE(NearFrom, 0);
  EXPECT_LE(NearFrom, 8);
  EXPECT_LT(Loudest(Far), Unheard) << "the far ambient sound is never heard";
  EXPECT_LT(Loudest(Localised), Unheard) << "no localised music without its language";
  // Theme, from frame 20 (some 10,700 samples after the map's first frame) to
  // the end of the run, across refills of its stream.
  const long ThemeFrom = HeardFrom(Theme, Heard);
  ASSERT_GE(ThemeFrom, 0);
  EXPECT_GE(ThemeFrom, NearFrom + 5);
  EXPECT_LT(Loudest(std::vector<double>(Theme.begin(), Theme.begin() + ThemeFrom - 1)), Unheard) << "silent until its frame";
  EXPECT_EQ(WavFingerprint(B), 0x90cb8eeb5bc86f80ull) << std::hex << WavFingerprint(B);

  // Played 20 frames later, it is heard some 10,700 samples (6 to 7 windows) later.
  FTempDir Disc, Nand;
  CopySampleDisc(Disc);
  SetMusicFrame(Disc, 40);
  const std::string Later = Out.Path() + "/later.wav";
  const FProcessResult L = RunVmo(Disc, Nand, {"DiscTestMap", "--clock=virtual", "--audio=wav:" + Later, "--frames=120"});
  ASSERT_EQ(L.ExitCode, 0) << L.Output;
  const long LaterFrom = HeardFrom(ToneLevels(ReadWavBytes(Later), ThemeHz), Heard);
  EXPECT_GE(LaterFrom - ThemeFrom, 6) << ThemeFrom << " " << LaterFrom;
  EXPECT_LE(LaterFrom - ThemeFrom, 7) << ThemeFrom << " " << LaterFrom;
}
