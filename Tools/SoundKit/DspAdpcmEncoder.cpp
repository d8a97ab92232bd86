/*
 * Turns 16-bit samples into DSP-ADPCM by exhaustive search, one 14-sample frame at a time.
 * DspAdpcmEncode runs Try on all 96 predictor and scale pairs and keeps the trial with the least
 * squared error. The winner's last two decoded samples seed the next frame, so frames must be
 * encoded in order. The header is filled in last, because its loop fields come from the finished
 * frames and their reconstruction.
 */
#include "Tools/SoundKit/DspAdpcmEncoder.h"

#include "Platform/AX/DSPADPCM.h"
#include "Platform/Host/ByteOrder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Coefficient pairs in signed 5.11 fixed point: none, first order, and second
// order predictors of increasing sharpness.
const int16_t Coefs[16] = {0, 0, 2048, 0, 4096, -2048, 3584, -1536, 3840, -1792, 1024, 0, 3072, -1024, 3968, -1920};

struct FTrial {
  int64_t Error = std::numeric_limits<int64_t>::max();
  uint8_t PredScale = 0;
  uint8_t Nibbles[14] = {};
  int16_t Out[14] = {};
  int32_t Yn1 = 0, Yn2 = 0;
};

// Encodes one frame of Count samples with one predictor and scale.
FTrial Try(const int16_t* X, uint32_t Count, int Pred, int Scale, int32_t Yn1, int32_t Yn2) {
  FTrial T;
  T.PredScale = uint8_t(Pred << 4 | Scale);
  int64_t Error = 0;
  for (uint32_t I = 0; I < Count; ++I) {
    // The history holds decoded samples, not input samples, so this is the prediction a decoder
    // will form too. It carries 11 fraction bits: pair 1 with Yn1 = 100 gives 2048 * 100 = 204800.
    const int64_t Predicted = int64_t(Coefs[2 * Pred]) * Yn1 + int64_t(Coefs[2 * Pred + 1]) * Yn2;
    // The nibble whose reconstruction comes nearest to the sample.
    const double Ideal = (double(X[I]) * 2048.0 - double(Predicted)) / (2048.0 * double(1 << Scale));
    const int64_t N = std::clamp<int64_t>(std::llround(Ideal), -8, 7);
    // Adding 1024, half of 2048, rounds to nearest before the shift drops the fraction.
    int64_t V = (N * (int64_t(1) << Scale) * 2048 + Predicted + 1024) >> 11;
    V = std::clamp<int64_t>(V, -32768, 32767);
    Error += (V - X[I]) * (V - X[I]);
    T.Nibbles[I] = uint8_t(N & 15);
    T.Out[I] = int16_t(V);
    Yn2 = Yn1;
    Yn1 = int32_t(V);
  }
  T.Error = Error;
  T.Yn1 = Yn1;
  T.Yn2 = Yn2;
  return T;
}

void Put16(std::vector<uint8_t>& B, size_t At, uint16_t V) { HostWriteBE16(B.data() + At, V); }
void Put32(std::vector<uint8_t>& B, size_t At, uint32_t V) { HostWriteBE32(B.data() + At, V); }

}  // namespace

// Each 16-nibble frame opens with two nibbles of predictor and scale, so sample 13 sits at 15 and
// sample 14 jumps to 18.
uint32_t DspAdpcmSampleNibble(uint32_t I) { return I / 14 * 16 + 2 + I % 14; }

FDspAdpcmEncoded DspAdpcmEncode(const std::vector<int16_t>& Samples, uint32_t SampleRate, bool Loop,
                                uint32_t LoopStart, uint32_t LoopEnd) {
  const uint32_t Count = uint32_t(Samples.size());
  const uint32_t Frames = (Count + 13) / 14;
  FDspAdpcmEncoded E;
  E.Bytes.assign(DSP_ADPCM_HEADER_SIZE + Frames * DSP_ADPCM_FRAME_BYTES, 0);
  E.Reconstruction.reserve(Count);
  std::vector<uint8_t> FramePredScale(Frames);
  int32_t Yn1 = 0, Yn2 = 0;
  for (uint32_t F = 0; F < Frames; ++F) {
    const uint32_t N = std::min<uint32_t>(14, Count - F * 14);
    FTrial Best;
    for (int Pred = 0; Pred < 8; ++Pred)
      for (int Scale = 0; Scale < 12; ++Scale) {
        FTrial T = Try(Samples.data() + F * 14, N, Pred, Scale, Yn1, Yn2);
        // The strict comparison keeps the earliest pair on a tie, so silence after zero history
        // stays at predictor 0, scale 0.
        if (T.Error < Best.Error) Best = T;
      }
    uint8_t* Frame = E.Bytes.data() + DSP_ADPCM_HEADER_SIZE + F * DSP_ADPCM_FRAME_BYTES;
    Frame[0] = Best.PredScale;
    // Even samples take the high nibble. The OR relies on Bytes starting zeroed, which also pads a
    // short last frame.
    for (uint32_t I = 0; I < N; ++I) Frame[1 + I / 2] |= uint8_t(I % 2 ? Best.Nibbles[I] : Best.Nibbles[I] << 4);
    E.Reconstruction.insert(E.Reconstruction.end(), Best.Out, Best.Out + N);
    FramePredScale[F] = Best.PredScale;
    Yn1 = Best.Yn1;
    Yn2 = Best.Yn2;
  }
  std::vector<uint8_t>& B = E.Bytes;
  Put32(B, DSP_HEADER_NUM_SAMPLES, Count);
  Put32(B, DSP_HEADER_NUM_NIBBLES, Count ? DspAdpcmSampleNibble(Count - 1) + 1 : 0);
  Put32(B, DSP_HEADER_SAMPLE_RATE, SampleRate);
  Put16(B, DSP_HEADER_LOOP_FLAG, Loop ? 1 : 0);
  Put16(B, DSP_HEADER_FORMAT, 0);
  Put32(B, DSP_HEADER_LOOP_START, Loop ? DspAdpcmSampleNibble(LoopStart) : 2);
  Put32(B, DSP_HEADER_LOOP_END, Loop ? DspAdpcmSampleNibble(LoopEnd) : 0);
  Put32(B, DSP_HEADER_CURRENT_ADDRESS, 2);
  for (int I = 0; I < 16; ++I) Put16(B, DSP_HEADER_COEFS + 2 * I, uint16_t(Coefs[I]));
  Put16(B, DSP_HEADER_PRED_SCALE, Frames ? FramePredScale[0] : 0);
  if (Loop && LoopStart < Count) {
    Put16(B, DSP_HEADER_LOOP_PRED_SCALE, FramePredScale[LoopStart / 14]);
    // A jump back to the loop start needs the two decoded samples before it as history.
    Put16(B, DSP_HEADER_LOOP_YN1, uint16_t(LoopStart >= 1 ? E.Reconstruction[LoopStart - 1] : 0));
    Put16(B, DSP_HEADER_LOOP_YN2, uint16_t(LoopStart >= 2 ? E.Reconstruction[LoopStart - 2] : 0));
  }
  return E;
}
