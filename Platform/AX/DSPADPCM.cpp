/*
 * Unpacks a DSP-ADPCM header into host-order fields and turns four-bit samples into 16-bit PCM,
 * with the caller carrying the two previous outputs from call to call, so samples must be decoded
 * in stream order.
 */
#include "Platform/AX/DSPADPCM.h"

#include "Platform/Host/ByteOrder.h"

#include <algorithm>

bool DSPReadAdpcmHeader(const void* Bytes, size_t Size, DSPADPCM& Out) {
  if (!Bytes || Size < DSP_ADPCM_HEADER_SIZE) return false;
  const uint8_t* B = static_cast<const uint8_t*>(Bytes);
  auto S16 = [B](size_t Offset) { return int16_t(HostReadBE16(B + Offset)); };
  Out.numSamples = HostReadBE32(B + DSP_HEADER_NUM_SAMPLES);
  Out.numAdpcmNibbles = HostReadBE32(B + DSP_HEADER_NUM_NIBBLES);
  Out.sampleRate = HostReadBE32(B + DSP_HEADER_SAMPLE_RATE);
  Out.loopFlag = HostReadBE16(B + DSP_HEADER_LOOP_FLAG);
  Out.format = HostReadBE16(B + DSP_HEADER_FORMAT);
  Out.loopStart = HostReadBE32(B + DSP_HEADER_LOOP_START);
  Out.loopEnd = HostReadBE32(B + DSP_HEADER_LOOP_END);
  Out.currentAddress = HostReadBE32(B + DSP_HEADER_CURRENT_ADDRESS);
  for (int I = 0; I < 16; ++I) Out.coefs[I] = S16(DSP_HEADER_COEFS + 2 * I);
  Out.gain = HostReadBE16(B + DSP_HEADER_GAIN);
  Out.predScale = HostReadBE16(B + DSP_HEADER_PRED_SCALE);
  Out.yn1 = S16(DSP_HEADER_YN1);
  Out.yn2 = S16(DSP_HEADER_YN2);
  Out.loopPredScale = HostReadBE16(B + DSP_HEADER_LOOP_PRED_SCALE);
  Out.loopYn1 = S16(DSP_HEADER_LOOP_YN1);
  Out.loopYn2 = S16(DSP_HEADER_LOOP_YN2);
  return true;
}

int16_t DSPDecodeAdpcmNibble(uint32_t Nibble, uint8_t PredScale, const int16_t Coefs[16], int16_t& Yn1,
                             int16_t& Yn2) {
  // Sign-extends the low four bits: 9 has bit 3 set and becomes 9 - 16 = -7.
  const int32_t Signed = (Nibble & 8) ? int32_t(Nibble & 15) - 16 : int32_t(Nibble & 15);
  const uint32_t Pred = (PredScale >> 4) & 7;
  const uint32_t Scale = PredScale & 15;
  // 64-bit: the scaled sample and both products can together exceed 32 bits.
  const int64_t Sum = (int64_t(Signed) * (int64_t(1) << Scale) * 2048) + int64_t(Coefs[2 * Pred]) * Yn1 +
                      int64_t(Coefs[2 * Pred + 1]) * Yn2 + 1024;
  // 1024 is half of 2048, so the shift rounds. With sample -7, scale 3, coefficients 2048 and 0
  // and Yn1 100, Sum is -114688 + 204800 + 1024 = 91136, which gives 44.
  const int64_t Value = std::clamp<int64_t>(Sum >> 11, -32768, 32767);
  // Yn1 must move to Yn2 before it is overwritten; the history holds the clamped value.
  Yn2 = Yn1;
  Yn1 = int16_t(Value);
  return Yn1;
}
