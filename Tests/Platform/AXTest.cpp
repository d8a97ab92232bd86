/*
 * Tests the software audio path from sample memory to output: voices are addressed, given a
 * converter ratio and mixed a frame at a time, and the result is compared with values worked out
 * by hand or by the encoder. Most AXTest cases start a voice through Play or PlayAdpcm and then
 * call Run. Frame and drop callbacks are plain function pointers, so their logs and the streaming
 * ring live in static members. The AXOutputTest cases do without the fixture and check the WAV
 * writer, the virtual clock and the choice of output.
 */
#include "Platform/AX/AI.h"
#include "Platform/AX/AX.h"
#include "Platform/AX/AXOutput.h"
#include "Platform/AX/DSPADPCM.h"
#include "Platform/AX/MIX.h"
#include "Platform/Host/ByteOrder.h"
#include "Platform/Host/FrameClock.h"
#include "Platform/Host/HostSettings.h"
#include "Platform/Host/InterruptLock.h"
#include "Tools/SoundKit/DspAdpcmEncoder.h"
#include "Tests/Support/TempDir.h"
#include "Platform/Host/TestClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <numbers>
#include <thread>
#include <vector>

namespace {

// The mixer's converter puts out each input sample two output samples later.
constexpr size_t Latency = 2;

// Voices read 16-bit samples big-endian, two bytes each. The cast to unsigned keeps the bits of a
// negative sample: -2 is stored as FF FE.
std::vector<uint8_t> Pcm16(const std::vector<int16_t>& Samples) {
  std::vector<uint8_t> B(Samples.size() * 2);
  for (size_t I = 0; I < Samples.size(); ++I) HostWriteBE16(B.data() + 2 * I, uint16_t(Samples[I]));
  return B;
}

std::vector<int16_t> Sine(size_t Count, double Period, double Amplitude) {
  std::vector<int16_t> S(Count);
  for (size_t I = 0; I < Count; ++I) S[I] = int16_t(std::lround(Amplitude * std::sin(2 * std::numbers::pi * I / Period)));
  return S;
}

class AXTest : public testing::Test {
protected:
  void SetUp() override {
    AIInit(nullptr);
    AXInitSpecifyMem(AX_MAX_VOICES, nullptr);
    MIXInitSpecifyMem(nullptr);
  }
  void TearDown() override {
    MIXQuit();
    AXQuit();
    AIReset();
  }

  // A running voice over Data at the given converter ratio, fully panned (0 is
  // left alone, so the left channel carries each sample unchanged at 0 dB).
  AXVPB* Play(const std::vector<uint8_t>& Data, uint16_t Format, uint64_t Current, uint64_t End, bool Loop = false,
              uint64_t LoopAt = 0, double Ratio = 1.0, int Pan = 0, uint16_t Type = AX_PB_TYPE_NORMAL) {
    AXVPB* V = AXAcquireVoice(10, nullptr, 0);
    EXPECT_NE(V, nullptr);
    const uint64_t Nibbles = AXHostVoiceAddress(V, Data.data(), Data.size());
    // The address comes back in nibbles, while each format counts in its own unit: a 16-bit sample
    // is 4 nibbles, an 8-bit one 2, an ADPCM nibble 1. An unknown format takes the 8-bit branch.
    const uint64_t Base = Format == AX_PB_FORMAT_ADPCM ? Nibbles : Format == AX_PB_FORMAT_PCM16 ? Nibbles / 4 : Nibbles / 2;
    // End names the last unit played, not one past it, so 960 samples end at 959. The sums are
    // unsigned and wrap, which lets a test pass uint64_t(0) - 200 for an address 200 below the
    // data.
    AXPBADDR A = {uint16_t(Loop), Format, Base + LoopAt, Base + End, Base + Current};
    AXSetVoiceAddr(V, &A);
    SetRatio(V, Ratio);
    AXSetVoiceType(V, Type);
    // Levels are in tenths of a decibel, so the three sends at -904 are silent and only the main
    // mix is heard. The voice is set running after this, once address, ratio, type and channel are
    // all in place.
    MIXInitChannel(V, 0, 0, -904, -904, -904, Pan, 127, 0);
    AXSetVoiceState(V, AX_PB_STATE_RUN);
    return V;
  }

  // A voice set up from a DSPADPCM header as the audio device does: the frames
  // follow the header; addresses are nibble offsets from the first frame.
  AXVPB* PlayAdpcm(const std::vector<uint8_t>& Bytes) {
    DSPADPCM H;
    EXPECT_TRUE(DSPReadAdpcmHeader(Bytes.data(), Bytes.size(), H));
    AXPBADPCM D = {};
    std::memcpy(D.coefs, H.coefs, sizeof(D.coefs));
    D.gain = H.gain;
    D.predScale = H.predScale;
    D.yn1 = H.yn1;
    D.yn2 = H.yn2;
    // Two nibbles a byte, so the first frame starts at twice the header's size. numAdpcmNibbles is
    // a count and the end address is inclusive, hence the - 1 below: 42 nibbles end at offset 41.
    const uint64_t First = 2 * DSP_ADPCM_HEADER_SIZE;
    AXVPB* V = Play(Bytes, AX_PB_FORMAT_ADPCM, First + H.currentAddress, First + H.numAdpcmNibbles - 1, H.loopFlag,
                    First + H.loopStart);
    AXSetVoiceAdpcm(V, &D);
    AXPBADPCMLOOP L = {H.loopPredScale, H.loopYn1, H.loopYn2};
    AXSetVoiceAdpcmLoop(V, &L);
    return V;
  }

  static void SetRatio(AXVPB* V, double Ratio) {
    // 16.16 fixed point, split into two halves: 0.5 becomes 32768, so high 0 and low 0x8000; 1.0
    // becomes high 1 and low 0.
    const uint32_t R = uint32_t(Ratio * 65536.0);
    AXPBSRC Src = {uint16_t(R >> 16), uint16_t(R), 0, {0, 0, 0, 0}};
    AXSetVoiceSrcType(V, AX_SRC_TYPE_4TAP_16K);
    AXSetVoiceSrc(V, &Src);
  }

  // Runs Frames frames; returns the left and right channels.
  static std::pair<std::vector<int16_t>, std::vector<int16_t>> Run(uint32_t Frames) {
    // Two values per sample, left then right. A frame is 96 samples, 3 ms at 32000 Hz.
    std::vector<int16_t> Out(size_t(Frames) * AX_FRAME_SAMPLES * 2);
    AXHostRunFrames(Frames, Out.data());
    std::pair<std::vector<int16_t>, std::vector<int16_t>> LR;
    for (size_t I = 0; I < Out.size(); I += 2) {
      LR.first.push_back(Out[I]);
      LR.second.push_back(Out[I + 1]);
    }
    return LR;
  }
};

TEST_F(AXTest, HandBuiltAdpcmFramesDecodeToListedSamples) {
  // Coefficient pairs: 0 none, 1 (1.0, 0), 2 (2.0, -1.0), 3 (0.5, 0).
  const int16_t Coefs[16] = {0, 0, 2048, 0, 4096, -2048, 1024, 0};
  std::vector<uint8_t> Bytes(DSP_ADPCM_HEADER_SIZE + 3 * 8, 0);
  HostWriteBE32(&Bytes[DSP_HEADER_NUM_SAMPLES], 36);
  // Each 8-byte frame is 16 nibbles, 2 of header and 14 of samples. 36 samples take two full
  // frames (32 nibbles) and a third with 2 + 8 nibbles: 42.
  HostWriteBE32(&Bytes[DSP_HEADER_NUM_NIBBLES], 42);
  HostWriteBE32(&Bytes[DSP_HEADER_SAMPLE_RATE], 32000);
  HostWriteBE32(&Bytes[DSP_HEADER_CURRENT_ADDRESS], 2);
  for (int I = 0; I < 16; ++I) HostWriteBE16(&Bytes[DSP_HEADER_COEFS + 2 * I], uint16_t(Coefs[I]));
  HostWriteBE16(&Bytes[DSP_HEADER_PRED_SCALE], 0x12);
  const uint8_t Frames[24] = {
      0x12, 0x12, 0xf7, 0x80, 0, 0, 0, 0,  // predictor 1, scale 2: +1 +2 -1 +7 -8, then 0
      0x30, 0x00, 0x0f, 0xf0, 0, 0, 0, 0,  // predictor 3, scale 0: rounding of halves
      0x2b, 0x77, 0x8c, 0x80, 0, 0, 0, 0,  // predictor 2, scale 11: clamping both ways
  };
  std::memcpy(&Bytes[DSP_ADPCM_HEADER_SIZE], Frames, sizeof(Frames));
  // Frame one scales by 4 and adds the last output: 4, 4 + 8 = 12, 12 - 4 = 8, 8 + 28 = 36, 36 -
  // 32 = 4. Frame two halves the last output and rounds halves up: 0.5 gives 1, -0.5 gives 0.
  // Frame three scales by 2048 and adds 2 × last - the one before: 14336, then 43008 clamped to
  // 32767. The clamped values, not the raw ones, feed the next sample.
  const int16_t Expected[36] = {4,     12,    8,     36,     4,  4,      4,      4,      4, 4, 4, 4, 4, 4,
                                2,     1,     1,     0,      -1, 0,      0,      0,      0, 0, 0, 0, 0, 0,
                                14336, 32767, 32767, 24575,  -1, -24577, -32768, -32768};
  AXVPB* V = PlayAdpcm(Bytes);
  const auto [Left, Right] = Run(1);
  for (size_t I = 0; I < 36; ++I) EXPECT_EQ(Left[I + Latency], Expected[I]) << "sample " << I;
  for (size_t I = 36 + Latency; I < Left.size(); ++I) EXPECT_EQ(Left[I], 0) << I;
  for (int16_t R : Right) EXPECT_EQ(R, 0);
  // A one-shot voice stops at its end address.
  EXPECT_EQ(V->pb.state, AX_PB_STATE_STOP);
}

TEST_F(AXTest, EncodedSineDecodesToTheEncodersReconstruction) {
  const FDspAdpcmEncoded E = DspAdpcmEncode(Sine(5000, 37.3, 12000), 32000);
  PlayAdpcm(E.Bytes);
  const auto Left = Run(60).first;
  for (size_t I = 0; I < E.Reconstruction.size(); ++I)
    ASSERT_EQ(Left[I + Latency], E.Reconstruction[I]) << "sample " << I;
}

TEST_F(AXTest, LoopingVoiceContinuesSeamlessly) {
  // 14 periods of 32 samples; the loop holds the last 7.
  const FDspAdpcmEncoded E = DspAdpcmEncode(Sine(448, 32, 10000), 32000, true, 224, 447);
  AXVPB* V = PlayAdpcm(E.Bytes);
  const auto Left = Run(40).first;
  // After the first 448 samples the expected output is the last 224 over and over; 3840 outputs
  // pass the join about fifteen times.
  std::vector<int16_t> Expected(E.Reconstruction);
  while (Expected.size() < Left.size()) Expected.insert(Expected.end(), E.Reconstruction.begin() + 224, E.Reconstruction.end());
  int MaxSignalStep = 0;
  for (size_t I = 1; I < E.Reconstruction.size(); ++I)
    MaxSignalStep = std::max(MaxSignalStep, std::abs(E.Reconstruction[I] - E.Reconstruction[I - 1]));
  for (size_t I = Latency; I < Left.size(); ++I) {
    ASSERT_EQ(Left[I], Expected[I - Latency]) << "output " << I;
    if (I > Latency) {
      ASSERT_LE(std::abs(Left[I] - Left[I - 1]), MaxSignalStep) << "output " << I;
    }
  }
  EXPECT_EQ(V->pb.state, AX_PB_STATE_RUN);
}

TEST_F(AXTest, HalfRatioDoublesTheLength) {
  const std::vector<uint8_t> Data = Pcm16(std::vector<int16_t>(960, 1000));
  for (double Ratio : {1.0, 0.5}) {
    AXVPB* V = Play(Data, AX_PB_FORMAT_PCM16, 0, 959, false, 0, Ratio);
    const auto Left = Run(30).first;
    size_t Heard = 0;
    for (int16_t S : Left) Heard += S != 0;
    EXPECT_NEAR(double(Heard), 960.0 / Ratio, 4.0) << "ratio " << Ratio;
    EXPECT_EQ(V->pb.state, AX_PB_STATE_STOP);
    AXFreeVoice(V);
  }
}

TEST_F(AXTest, PanIsConstantPower) {
  const std::vector<uint8_t> Data = Pcm16(std::vector<int16_t>(64, 10000));
  for (int Pan : {0, 16, 32, 64, 96, 127}) {
    AXVPB* V = Play(Data, AX_PB_FORMAT_PCM16, 0, 63, true, 0, 1.0, Pan);
    const auto [Left, Right] = Run(2);
    // Pan 0 to 127 maps to 0 to 90 degrees. At pan 64 the angle is about 45.4 degrees, so left is
    // near 7027 and right near 7115, and their squares still add up to 10000 squared.
    const double Angle = std::numbers::pi * Pan / 254.0;
    EXPECT_NEAR(Left.back(), 10000 * std::cos(Angle), 100) << "pan " << Pan;
    EXPECT_NEAR(Right.back(), 10000 * std::sin(Angle), 100) << "pan " << Pan;
    AXFreeVoice(V);
  }
}

TEST_F(AXTest, InputLevelFaderAndMasterVolume) {
  const std::vector<uint8_t> Data = Pcm16(std::vector<int16_t>(64, 10000));
  // Input and fader are in tenths of a decibel: 60 is 10^(60 / 200) = 1.995 times and -60 is 0.501
  // times. The master volume is linear with 0x8000 as unity, so 0x4000 halves.
  struct Case {
    int Input, Fader;
    uint16_t Master;
    double Level;
  } Cases[] = {
      {0, 0, 0x8000, 10000}, {-904, 0, 0x8000, 0},     {-2000, 0, 0x8000, 0}, {60, 0, 0x8000, 19953},
      {-60, 0, 0x8000, 5012}, {0, -60, 0x8000, 5012}, {0, 0, 0x4000, 5000}, {0, 0, 0, 0},
  };
  for (const Case& C : Cases) {
    AXVPB* V = Play(Data, AX_PB_FORMAT_PCM16, 0, 63, true, 0);
    MIXInitChannel(V, 0, C.Input, -904, -904, -904, 0, 127, C.Fader);
    AXSetMasterVolume(C.Master);
    EXPECT_EQ(AXGetMasterVolume(), C.Master);
    const int16_t Last = Run(2).first.back();
    EXPECT_NEAR(Last, std::min(C.Level, 32767.0), 2) << C.Input << " " << C.Fader << " " << C.Master;
    AXFreeVoice(V);
  }
}

TEST_F(AXTest, Pcm8AndUnmixedVoices) {
  // An 8-bit sample is signed and becomes the high byte of a 16-bit one: 0xf0 is -16 and comes out
  // as -0x1000.
  const std::vector<uint8_t> Data = {0x10, 0xf0, 0x7f, 0x80};
  Play(Data, AX_PB_FORMAT_PCM8, 0, 3);
  const auto Left = Run(1).first;
  const int16_t Expected[4] = {0x1000, -0x1000, 0x7f00, -0x8000};
  for (size_t I = 0; I < 4; ++I) EXPECT_EQ(Left[I + Latency], Expected[I]);
  // A running voice without a MIX channel advances and is not heard.
  const std::vector<uint8_t> Long = Pcm16(std::vector<int16_t>(400, 1000));
  AXVPB* V = Play(Long, AX_PB_FORMAT_PCM16, 0, 399);
  const uint64_t Start = V->pb.addr.currentAddress;
  MIXReleaseChannel(V);
  for (int16_t S : Run(1).first) EXPECT_EQ(S, 0);
  EXPECT_EQ(V->pb.addr.currentAddress, Start + AX_FRAME_SAMPLES);
}

struct FDropLog {
  static inline int Calls = 0;
  static inline void* Last = nullptr;
  // The lock is tried from a second thread because the thread that holds it can't learn from its
  // own attempt whether others are kept out.
  static void Dropped(void* Voice) {
    ++Calls;
    Last = Voice;
    // The owner hears of the loss in callback context.
    std::thread([] { EXPECT_FALSE(HostInterruptLock().try_lock()); }).join();
  }
};

TEST_F(AXTest, StealingTakesTheLowestPriorityAndCallsItsDropCallbackOnce) {
  std::vector<AXVPB*> Voices;
  for (uint32_t I = 0; I < AX_MAX_VOICES; ++I) {
    Voices.push_back(AXAcquireVoice(I == 40 ? 3 : 5, FDropLog::Dropped, I));
    ASSERT_NE(Voices.back(), nullptr);
  }
  EXPECT_EQ(AXAcquireVoice(0, nullptr, 0), nullptr);
  EXPECT_EQ(AXAcquireVoice(3, nullptr, 0), nullptr);  // nothing below 3
  EXPECT_EQ(FDropLog::Calls, 0);
  AXVPB* Stolen = AXAcquireVoice(4, nullptr, 7);
  ASSERT_EQ(Stolen, Voices[40]);
  EXPECT_EQ(FDropLog::Calls, 1);
  EXPECT_EQ(FDropLog::Last, Voices[40]);
  EXPECT_EQ(Stolen->priority, 4u);
  EXPECT_EQ(Stolen->userContext, 7u);
  EXPECT_EQ(Stolen->callback, nullptr);
  // Every voice is now at 4 or 5: a 5 cannot steal; a 6 takes the 4, without a callback.
  EXPECT_EQ(AXAcquireVoice(4, nullptr, 0), nullptr);
  AXSetVoicePriority(Voices[7], 2);
  // A request takes the lowest priority below its own: voice 7, just lowered to 2, goes before
  // voice 40 at 4. It still had its drop callback, so the count rises to 2.
  EXPECT_EQ(AXAcquireVoice(6, nullptr, 0), Voices[7]);
  EXPECT_EQ(FDropLog::Calls, 2);
  AXFreeVoice(Voices[9]);
  EXPECT_EQ(AXAcquireVoice(1, nullptr, 0), Voices[9]);  // a free voice needs no stealing
  EXPECT_EQ(FDropLog::Calls, 2);
}

struct FFrameLog {
  static inline int Calls = 0;
  static inline AXVPB* Silence = nullptr;
  static void Frame() {
    ++Calls;
    std::thread([] { EXPECT_FALSE(HostInterruptLock().try_lock()); }).join();
    if (Silence) MIXSetInput(Silence, -904);
  }
};

TEST_F(AXTest, FrameCallbackRunsOncePerFrameUnderTheLockBeforeTheMix) {
  const std::vector<uint8_t> Data = Pcm16(std::vector<int16_t>(64, 1000));
  AXVPB* V = Play(Data, AX_PB_FORMAT_PCM16, 0, 63, true, 0);
  EXPECT_EQ(AXRegisterCallback(FFrameLog::Frame), nullptr);
  Run(3);
  EXPECT_EQ(FFrameLog::Calls, 3);
  EXPECT_EQ(AXHostFramesRun(), 3u);
  FFrameLog::Silence = V;  // set in the callback, heard in the same frame
  for (int16_t S : Run(1).first) EXPECT_EQ(S, 0);
  EXPECT_EQ(AXRegisterCallback(nullptr), FFrameLog::Frame);
  Run(2);
  EXPECT_EQ(FFrameLog::Calls, 4);
}

TEST_F(AXTest, ZeroRatioFreezesTheVoice) {
  const std::vector<uint8_t> Data = Pcm16(std::vector<int16_t>(4000, 1000));
  AXVPB* V = Play(Data, AX_PB_FORMAT_PCM16, 0, 3999);
  Run(1);
  const uint64_t At = V->pb.addr.currentAddress;
  // All zero means a ratio of 0: the voice takes in no samples and gives silence, but stays in the
  // run state and keeps its place, so a new ratio resumes it there.
  const AXPBSRC Paused = {};
  AXSetVoiceSrc(V, &Paused);
  for (int16_t S : Run(2).first) EXPECT_EQ(S, 0);
  EXPECT_EQ(V->pb.addr.currentAddress, At);
  EXPECT_EQ(V->pb.state, AX_PB_STATE_RUN);
  SetRatio(V, 1.0);
  Run(1);
  EXPECT_EQ(V->pb.addr.currentAddress, At + AX_FRAME_SAMPLES);
}

// A ring of 64 KB played by a stream voice; the frame callback refills the half
// the voice has left with the next 32 KB of a long file, as the music streams do.
// An ADPCM stream's loop context takes the predictor/scale that starts the ring.
struct FStream {
  static constexpr size_t RingBytes = 0x10000, HalfBytes = RingBytes / 2;
  static inline std::vector<uint8_t> File;
  static inline std::vector<uint8_t> Ring;
  static inline size_t Next = 0;  // next file byte to copy
  static inline int FillHalf = 0;
  static inline AXVPB* Voice = nullptr;
  static inline uint64_t Base = 0;  // the ring's address in the voice's unit
  static inline uint64_t UnitsPerHalf = 0;

  // Past the file's end the ring is padded with zeros. Refilling the first half changes the frame
  // header at Ring[0], so the loop context must follow it before the voice wraps round. With no
  // voice set, only the bytes are copied.
  static void Fill(int Half) {
    for (size_t I = 0; I < HalfBytes; ++I, ++Next) Ring[Half * HalfBytes + I] = Next < File.size() ? File[Next] : 0;
    if (Half == 0 && Voice && Voice->pb.addr.format == AX_PB_FORMAT_ADPCM) {
      const AXPBADPCMLOOP Loop = {Ring[0], 0, 0};
      AXSetVoiceAdpcmLoop(Voice, &Loop);
    }
  }
  static void Frame() {
    // True while the voice reads the first half. It starts there with FillHalf 0, so the first
    // callback fills half 1; nothing more happens until the voice enters half 1, when half 0 is
    // filled. Each half is thus written once per pass, while the voice is in the other.
    const bool InFirst = Voice->pb.addr.currentAddress - Base < UnitsPerHalf;
    if (InFirst == (FillHalf == 0)) {
      FillHalf ^= 1;
      Fill(FillHalf);
    }
  }
};

TEST_F(AXTest, StreamVoicePlaysALongFileThroughItsRingWithoutRepeatsOrSkips) {
  std::vector<int16_t> Counting(200000);
  // Values run from 1 to 30000 and begin again, a period unlike the ring's 32768 samples, so
  // replaying an old ring would show as an offset of 2768. No value is 0, so silence shows too.
  for (size_t I = 0; I < Counting.size(); ++I) Counting[I] = int16_t(1 + I % 30000);
  const FDspAdpcmEncoded Encoded = DspAdpcmEncode(Sine(200000, 91.7, 15000), 32000);
  struct Case {
    uint16_t Format;
    std::vector<uint8_t> File;
    const std::vector<int16_t>& Expected;
    uint64_t Start;  // in the format's unit, from the ring's start
  } Cases[] = {
      {AX_PB_FORMAT_PCM16, Pcm16(Counting), Counting, 0},
      // The file's header sits at the ring's start; the first frame follows it.
      {AX_PB_FORMAT_ADPCM, Encoded.Bytes, Encoded.Reconstruction, 2 * DSP_ADPCM_HEADER_SIZE + 2},
  };
  for (const Case& C : Cases) {
    FStream::File = C.File;
    FStream::Ring.assign(FStream::RingBytes, 0);
    FStream::Next = 0;
    FStream::FillHalf = 0;
    FStream::Voice = nullptr;
    FStream::Fill(0);
    const bool Adpcm = C.Format == AX_PB_FORMAT_ADPCM;
    const uint64_t RingUnits = Adpcm ? 2 * FStream::RingBytes : FStream::RingBytes / 2;
    // An ADPCM loop goes back to nibble 2, past the header byte of the ring's first frame; a PCM
    // loop goes back to 0.
    AXVPB* V = Play(FStream::Ring, C.Format, C.Start, RingUnits - 1, true, Adpcm ? 2 : 0, 1.0, 0, AX_PB_TYPE_STREAM);
    if (Adpcm) {
      AXPBADPCM D = {};
      for (int I = 0; I < 16; ++I) D.coefs[I] = int16_t(HostReadBE16(&Encoded.Bytes[DSP_HEADER_COEFS + 2 * I]));
      D.predScale = HostReadBE16(&Encoded.Bytes[DSP_HEADER_PRED_SCALE]);
      AXSetVoiceAdpcm(V, &D);
    }
    FStream::Voice = V;
    // Play keeps its base address to itself, so it is worked back from the loop address, less the
    // 2 nibbles added for ADPCM.
    FStream::Base = V->pb.addr.loopAddress - (Adpcm ? 2 : 0);
    FStream::UnitsPerHalf = RingUnits / 2;
    // Back to the file's start, or the refill of half 0 would copy the second 32 KB there.
    FStream::Next = 0;
    FStream::Fill(0);  // again, now with the voice's loop context
    AXRegisterCallback(FStream::Frame);
    const auto Left = Run(uint32_t(C.Expected.size() / AX_FRAME_SAMPLES + 2)).first;
    for (size_t I = 0; I < C.Expected.size(); ++I)
      ASSERT_EQ(Left[I + Latency], C.Expected[I]) << "format " << C.Format << ", sample " << I;
    // Taken off before the voice is freed, as FStream::Frame reads through Voice.
    AXRegisterCallback(nullptr);
    AXFreeVoice(V);
  }
}

// Damaged set-ups play silence or stop; nothing outside the sample memory is read
// (the sanitizer build would see it).
TEST_F(AXTest, DamagedAddressesAndFormatsStopTheVoice) {
  const std::vector<uint8_t> Data = Pcm16(std::vector<int16_t>(100, 1000));
  // Heard follows from the 100 samples there are: from 90 on 10 are left, and 95 to 99 are 5
  // before the loop jumps out of the data. A loop point after the end stops the voice before its
  // first sample.
  struct Case {
    const char* What;
    uint16_t Format;
    uint64_t Current, End, LoopAt;
    bool Loop;
    size_t Heard;  // samples heard before the voice stops
  } Cases[] = {
      {"current past the data", AX_PB_FORMAT_PCM16, 100, 150, 0, false, 0},
      {"end past the data", AX_PB_FORMAT_PCM16, 90, 500, 0, false, 10},
      {"loop after its end", AX_PB_FORMAT_PCM16, 0, 50, 60, true, 0},
      {"loop before the data", AX_PB_FORMAT_PCM16, 95, 99, uint64_t(0) - 200, true, 5},
      {"unknown format", 7, 0, 99, 0, false, 0},
      {"address far below the data", AX_PB_FORMAT_PCM8, uint64_t(0) - 1000, 5, 0, false, 0},
  };
  for (const Case& C : Cases) {
    AXVPB* V = Play(Data, C.Format, C.Current, C.End, C.Loop, C.LoopAt);
    const auto Left = Run(3).first;
    size_t Heard = 0;
    for (int16_t S : Left) Heard += S != 0;
    EXPECT_EQ(Heard, C.Heard) << C.What;
    EXPECT_EQ(V->pb.state, AX_PB_STATE_STOP) << C.What;
    AXFreeVoice(V);
  }
  // No sample memory given at all.
  AXVPB* V = AXAcquireVoice(5, nullptr, 0);
  AXPBADDR A = {0, AX_PB_FORMAT_PCM16, 0, 10, 0};
  AXSetVoiceAddr(V, &A);
  AXSetVoiceState(V, AX_PB_STATE_RUN);
  Run(1);
  EXPECT_EQ(V->pb.state, AX_PB_STATE_STOP);
}

TEST_F(AXTest, DamagedAdpcmFramesStopTheVoice) {
  FDspAdpcmEncoded E = DspAdpcmEncode(Sine(140, 20, 5000), 32000);
  // Three good frames precede it, 3 × 14 = 42 samples. The coefficient table has 8 pairs, so
  // predictors run from 0 to 7 and 9 has none.
  E.Bytes[DSP_ADPCM_HEADER_SIZE + 8 * 3] = 0x93;  // the fourth frame names predictor 9
  AXVPB* V = PlayAdpcm(E.Bytes);
  const auto Left = Run(2).first;
  for (size_t I = 0; I < 42; ++I) EXPECT_EQ(Left[I + Latency], E.Reconstruction[I]);
  // The first output after the 42 samples, index 44, is left unchecked; from 45 on there is
  // silence.
  for (size_t I = 42 + Latency + 1; I < Left.size(); ++I) EXPECT_EQ(Left[I], 0);
  EXPECT_EQ(V->pb.state, AX_PB_STATE_STOP);
}

TEST(AXOutputTest, WavFileIsCompleteAfterEveryWrite) {
  FTempDir Dir;
  const std::string Path = Dir.Path() + "/out.wav";
  std::string Error;
  std::unique_ptr<FAXOutput> Wav = AXHostOpenWavOutput(Path, Error);
  ASSERT_TRUE(Wav) << Error;
  std::vector<int16_t> Frame(AX_FRAME_SAMPLES * 2);
  for (size_t I = 0; I < Frame.size(); ++I) Frame[I] = int16_t(I * 300 - 20000);
  for (int K = 0; K < 5; ++K) Wav->Write(Frame.data(), AX_FRAME_SAMPLES);
  // Read while the output is still open: the header already counts every byte.
  std::ifstream In(Path, std::ios::binary);
  std::vector<uint8_t> B((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  // 44 bytes of header, then 96 samples × 2 channels × 2 bytes = 384 a write. The RIFF size leaves
  // out the first 8 bytes, hence 36.
  ASSERT_EQ(B.size(), 44u + 5 * 384);
  EXPECT_EQ(std::memcmp(B.data(), "RIFF", 4), 0);
  EXPECT_EQ(HostReadLE32(&B[4]), 36u + 5 * 384);
  EXPECT_EQ(std::memcmp(&B[8], "WAVEfmt ", 8), 0);
  EXPECT_EQ(HostReadLE16(&B[20]), 1);
  EXPECT_EQ(HostReadLE16(&B[22]), 2);
  EXPECT_EQ(HostReadLE32(&B[24]), 32000u);
  EXPECT_EQ(HostReadLE32(&B[28]), 128000u);
  EXPECT_EQ(HostReadLE16(&B[32]), 4);
  EXPECT_EQ(HostReadLE16(&B[34]), 16);
  EXPECT_EQ(std::memcmp(&B[36], "data", 4), 0);
  EXPECT_EQ(HostReadLE32(&B[40]), 5u * 384);
  EXPECT_EQ(int16_t(HostReadLE16(&B[44 + 384 + 6])), Frame[3]);
  EXPECT_FALSE(AXHostOpenWavOutput(Dir.Path() + "/missing/out.wav", Error));
}

// A soft reboot starts the next life in a new process: its WAV output continues
// the file, so the file holds the whole run, complete at every moment.
TEST(AXOutputTest, AContinuingWavOutputWritesAfterTheRunsEarlierSound) {
  FTempDir Dir;
  const std::string Path = Dir.Path() + "/run.wav";
  std::string Error;
  std::vector<int16_t> First(AX_FRAME_SAMPLES * 2, 1111), Second(AX_FRAME_SAMPLES * 2, -2222);
  // The temporary output closes at the end of the statement, so the file is released before the
  // next one opens it; the block below does the same for Next.
  AXHostOpenWavOutput(Path, Error)->Write(First.data(), AX_FRAME_SAMPLES);
  {
    std::unique_ptr<FAXOutput> Next = AXHostOpenWavOutput(Path, Error, true);
    ASSERT_TRUE(Next) << Error;
    Next->Write(Second.data(), AX_FRAME_SAMPLES);
    Next->Write(Second.data(), AX_FRAME_SAMPLES);
  }
  auto Read = [&] {
    std::ifstream In(Path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  };
  std::vector<uint8_t> B = Read();
  ASSERT_EQ(B.size(), 44u + 3 * 384);
  EXPECT_EQ(HostReadLE32(&B[4]), 36u + 3 * 384);
  EXPECT_EQ(HostReadLE32(&B[40]), 3u * 384);
  EXPECT_EQ(int16_t(HostReadLE16(&B[44])), 1111);
  EXPECT_EQ(int16_t(HostReadLE16(&B[44 + 384])), -2222);
  EXPECT_EQ(int16_t(HostReadLE16(&B[44 + 3 * 384 - 2])), -2222);

  // A file that is no WAV file of this output (or a torn last sample frame's
  // bytes) is not kept as sound.
  for (const std::string& Junk : {std::string("not a wav file at all"), std::string()}) {
    { std::ofstream(Path, std::ios::binary | std::ios::trunc) << Junk; }
    // Neither text nor an empty file counts as earlier sound: a fresh header and one frame are all
    // that remains, 428 bytes.
    AXHostOpenWavOutput(Path, Error, true)->Write(First.data(), AX_FRAME_SAMPLES);
    B = Read();
    ASSERT_EQ(B.size(), 44u + 384) << Junk;
    EXPECT_EQ(HostReadLE32(&B[40]), 384u) << Junk;
  }
  { std::ofstream(Path, std::ios::binary | std::ios::app) << "xyz"; }
  // The three stray bytes aren't a whole 4-byte sample frame and are dropped; kept, they would
  // shift every later sample.
  AXHostOpenWavOutput(Path, Error, true)->Write(First.data(), AX_FRAME_SAMPLES);
  B = Read();
  ASSERT_EQ(B.size(), 44u + 2 * 384);
  EXPECT_EQ(HostReadLE32(&B[40]), 2u * 384);
}

struct FThreadLog {
  static inline std::vector<std::thread::id> Threads;
  static void Frame() { Threads.push_back(std::this_thread::get_id()); }
};

TEST(AXOutputTest, UnderTheVirtualClockTheFramesThatFallDueAreMixedOnTheAdvancingThread) {
  FTempDir Dir;
  // The clock kind is set before the clock starts and the output before AX comes up. There is no
  // fixture here, so the test sets both back at its end.
  HostSettings().Clock = EHostClock::Virtual;
  HostStartClock();
  ASSERT_TRUE(AXHostChooseOutput("wav:" + Dir.Path() + "/out.wav"));
  AXInitSpecifyMem(AX_MAX_VOICES, nullptr);
  AXRegisterCallback(FThreadLog::Frame);
  HostClockAdvance(OSSecondsToTicks(1));
  // A frame is 3 ms, so 1000 ms hold 333 whole ones with 1 ms over. That rest is carried: two more
  // single milliseconds reach 1002 = 334 × 3.
  EXPECT_EQ(AXHostFramesRun(), 333u);
  HostClockAdvance(OSMillisecondsToTicks(1));  // 1001 ms: no whole frame more
  EXPECT_EQ(AXHostFramesRun(), 333u);
  HostClockAdvance(OSMillisecondsToTicks(1));
  EXPECT_EQ(AXHostFramesRun(), 334u);
  ASSERT_EQ(FThreadLog::Threads.size(), 334u);
  for (std::thread::id T : FThreadLog::Threads) EXPECT_EQ(T, std::this_thread::get_id());
  AXQuit();
  HostClockAdvance(OSSecondsToTicks(1));  // nothing runs after AXQuit
  EXPECT_EQ(FThreadLog::Threads.size(), 334u);
  std::ifstream In(Dir.Path() + "/out.wav", std::ios::binary | std::ios::ate);
  EXPECT_EQ(size_t(In.tellg()), 44u + 334 * AX_FRAME_SAMPLES * 4);
  AXHostChooseOutput("");
  HostSettings().Clock = EHostClock::Real;
  HostUseRealClock();
}

TEST(AXOutputTest, OutputChoices) {
  struct Case {
    const char* Choice;
    bool Good;
  } Cases[] = {{"null", true}, {"sdl", true}, {"wav:/tmp/x.wav", true}, {"", true},
               {"wav:", false}, {"alsa", false}, {"NULL", false}};
  // The choice is matched by case, so NULL fails where null passes, and wav: needs a path after
  // it. An empty choice is accepted.
  for (const Case& C : Cases) EXPECT_EQ(AXHostChooseOutput(C.Choice), C.Good) << C.Choice;
  AXHostChooseOutput("");
}

}  // namespace
