// The codec's AX sound output: a movie's PCM reaches AX's mix exactly (mono in
// the centre, stereo hard left and right, other rates resampled), is silenced and
// resumed, leaves a gap rather than playing behind the voice when it runs dry,
// never plays its ring's old sound again, and gives its voices back.
#include "Platform/AX/AI.h"
#include "Platform/AX/AX.h"
#include "Platform/AX/MIX.h"
#include "Platform/DVD/DVD.h"
#include "Platform/Host/HostSettings.h"
#include "Platform/Movie/Flick.h"
#include "Tests/Support/TempDir.h"
#include "Tools/MovieKit/MovieEncoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

// The mixer puts out each input sample two output samples later.
constexpr size_t kLatency = 2;
// The centre pan's gains (64 is a little right of the middle).
const double kCentre = std::cos(std::numbers::pi * 64 / 254);
const double kCentreRight = std::sin(std::numbers::pi * 64 / 254);

// Frames × 96 stereo samples of the mix.
std::vector<int16_t> Mix(uint32_t Frames) {
  std::vector<int16_t> Out(size_t(Frames) * AX_FRAME_SAMPLES * 2);
  AXHostRunFrames(Frames, Out.data());
  return Out;
}

std::vector<int16_t> Ramp(size_t Count, int Step) {
  std::vector<int16_t> S(Count);
  for (size_t I = 0; I < Count; ++I) S[I] = int16_t(int(I % 4000) * Step - 12000);
  return S;
}

// Left samples of Out that are not silent.
size_t Sounding(const std::vector<int16_t>& Out) {
  size_t N = 0;
  for (size_t I = 0; I < Out.size(); I += 2) N += Out[I] != 0 || Out[I + 1] != 0;
  return N;
}

}  // namespace

class FlickAXTest : public testing::Test {
protected:
  void SetUp() override {
    AIInit(nullptr);
    AXInitSpecifyMem(AX_MAX_VOICES, nullptr);
    MIXInitSpecifyMem(nullptr);
  }
  void TearDown() override {
    Sink.reset();
    MIXQuit();
    AXQuit();
    AIReset();
  }
  std::unique_ptr<FFlickSoundSink> Sink{FlickOpenAX(FLICKSOUNDMEM{nullptr, nullptr})};
};

TEST_F(FlickAXTest, MonoSoundIsMixedExactlyInTheCentreAndStereoHardLeftAndRight) {
  const std::vector<int16_t> Mono = Ramp(3000, 6);
  Sink->Queue(Mono.data(), uint32_t(Mono.size()), 1, 32000);
  const std::vector<int16_t> Out = Mix(40);
  for (size_t I = 0; I < Out.size() / 2; ++I) {
    const double Want = I >= kLatency && I - kLatency < Mono.size() ? Mono[I - kLatency] : 0.0;
    ASSERT_NEAR(Out[2 * I], Want * kCentre, 1.0) << I;
    ASSERT_NEAR(Out[2 * I + 1], Want * kCentreRight, 1.0) << I;
  }
  Sink.reset();
  Sink.reset(FlickOpenAX(FLICKSOUNDMEM{nullptr, nullptr}));
  std::vector<int16_t> Stereo;
  for (int I = 0; I < 500; ++I) Stereo.insert(Stereo.end(), {1000, -2000});
  Sink->Queue(Stereo.data(), 500, 2, 32000);
  const std::vector<int16_t> Both = Mix(5);
  for (size_t I = kLatency; I < 400; ++I) {
    EXPECT_NEAR(Both[2 * I], 1000, 1) << I;
    EXPECT_NEAR(Both[2 * I + 1], -2000, 1) << I;
  }
}

TEST_F(FlickAXTest, OtherRatesAreResampledToTheMixersRate) {
  struct Case {
    uint32_t Rate;
    size_t Samples, Heard;
  };
  for (const Case& C : {Case{16000, 960, 1920}, Case{48000, 2880, 1920}}) {
    SCOPED_TRACE(C.Rate);
    Sink.reset(FlickOpenAX(FLICKSOUNDMEM{nullptr, nullptr}));
    const std::vector<int16_t> Tone(C.Samples, 5000);
    Sink->Queue(Tone.data(), uint32_t(Tone.size()), 1, C.Rate);
    const size_t Heard = Sounding(Mix(40));
    EXPECT_NEAR(double(Heard), double(C.Heard), 3.0);
  }
}

TEST_F(FlickAXTest, SoundOffSilencesAndSoundOnResumes) {
  const std::vector<int16_t> Tone(96 * 30, 4000);
  Sink->Queue(Tone.data(), uint32_t(Tone.size()), 1, 32000);
  EXPECT_EQ(Sounding(Mix(5)), 5u * 96 - kLatency);
  Sink->SetOn(false);
  EXPECT_EQ(Sounding(Mix(5)), 0u);
  Sink->SetOn(true);
  EXPECT_EQ(Sounding(Mix(5)), 5u * 96);
}

TEST_F(FlickAXTest, SoundThatRunsDryLeavesAGapAndIsNeverPlayedAgain) {
  const std::vector<int16_t> Tone(500, 3000);
  Sink->Queue(Tone.data(), 500, 1, 32000);
  EXPECT_EQ(Sounding(Mix(20)), 500u);
  // Queued after the voice ran past it: heard whole, after the voice's position.
  Sink->Queue(Tone.data(), 500, 1, 32000);
  EXPECT_EQ(Sounding(Mix(20)), 500u);
  // A ring and more of silence, the player updating as it does from each
  // frame's wait: the old sound never comes round again.
  size_t Heard = 0;
  for (int Frame = 0; Frame < 1500; Frame += 10) {
    Sink->Update();
    Heard += Sounding(Mix(10));
  }
  EXPECT_EQ(Heard, 0u);
}

TEST_F(FlickAXTest, AClosedSinkGivesItsVoicesBack) {
  const std::vector<int16_t> Stereo(200, 100);
  Sink->Queue(Stereo.data(), 100, 2, 32000);
  std::vector<AXVPB*> Taken;
  while (AXVPB* V = AXAcquireVoice(AX_PRIORITY_HIGHEST, nullptr, 0)) Taken.push_back(V);
  EXPECT_EQ(Taken.size(), AX_MAX_VOICES - 2) << "the movie's two voices are not taken away";
  for (AXVPB* V : Taken) AXFreeVoice(V);
  Sink.reset();
  Taken.clear();
  while (AXVPB* V = AXAcquireVoice(AX_PRIORITY_HIGHEST, nullptr, 0)) Taken.push_back(V);
  EXPECT_EQ(Taken.size(), AX_MAX_VOICES);
  for (AXVPB* V : Taken) AXFreeVoice(V);
}

TEST_F(FlickAXTest, WithoutAXTheMovieIsSilentAndNothingBreaks) {
  MIXQuit();
  AXQuit();
  const std::vector<int16_t> Tone(100, 100);
  Sink->Queue(Tone.data(), 100, 1, 32000);
  Sink->Update();
  Sink->SetOn(false);
  Sink.reset();
  AXInitSpecifyMem(AX_MAX_VOICES, nullptr);
  MIXInitSpecifyMem(nullptr);
}

// A movie's sound, decoded with its frames, reaches the mix sample for sample.
TEST(FlickAXMovieTest, AMoviesSoundIsDecodedIntoTheMix) {
  FTempDir Disc;
  HostResetSettings();
  HostSettings().Disc = Disc.Path();
  HostDVDReset();
  AIInit(nullptr);
  AXInitSpecifyMem(AX_MAX_VOICES, nullptr);
  MIXInitSpecifyMem(nullptr);
  FMovieDescription M;
  M.Width = 32, M.Height = 16, M.Frames = 6, M.FrameRate = 30;
  M.Samples = Ramp(6400, 7);
  std::vector<uint8_t> Bytes;
  std::string Error;
  ASSERT_TRUE(EncodeMovieToMemory(Bytes, M, [](uint32_t, FMoviePlanes&) {}, Error)) << Error;
  Disc.WriteFile("Movies/Sound.flk", std::string(Bytes.begin(), Bytes.end()));
  FlickSetSoundSystem(FlickOpenAX, FLICKSOUNDMEM{nullptr, nullptr});
  FLICK* Flick = FlickOpen("/Movies/Sound.flk", FLICK_USER_BUFFERS);
  ASSERT_NE(Flick, nullptr);
  FLICKFRAMEBUFFERS Info;
  FlickGetFrameBuffersInfo(Flick, &Info);
  std::vector<std::vector<uint8_t>> Planes;
  for (uint32_t S = 0; S < Info.TotalFrames; ++S)
    for (FLICKPLANE* P : {&Info.Frames[S].YPlane, &Info.Frames[S].cRPlane, &Info.Frames[S].cBPlane}) {
      const bool Luma = P == &Info.Frames[S].YPlane;
      P->Pitch = Luma ? Info.YABufferWidth : Info.cRcBBufferWidth;
      Planes.emplace_back(size_t(P->Pitch) * (Luma ? Info.YABufferHeight : Info.cRcBBufferHeight));
      P->Buffer = Planes.back().data();
    }
  ASSERT_EQ(FlickRegisterFrameBuffers(Flick, &Info), 1);
  for (uint32_t F = 1; F <= M.Frames; ++F) {
    ASSERT_EQ(FlickDoFrame(Flick), 1) << F;
    FlickNextFrame(Flick);
  }
  const std::vector<int16_t> Out = Mix(80);
  FlickClose(Flick);
  FlickSetSoundSystem(nullptr, FLICKSOUNDMEM{nullptr, nullptr});
  size_t Wrong = 0;
  for (size_t I = 0; I < Out.size() / 2; ++I) {
    const double Want = I >= kLatency && I - kLatency < M.Samples.size() ? M.Samples[I - kLatency] * kCentre : 0.0;
    Wrong += std::fabs(Out[2 * I] - Want) > 1.0;
  }
  EXPECT_EQ(Wrong, 0u);
  MIXQuit();
  AXQuit();
  AIReset();
}
