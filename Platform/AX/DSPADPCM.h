// The DSP-ADPCM format: the encoder's 96-byte big-endian header and the decoding
// of its 8-byte frames (a predictor/scale byte, then 14 four-bit samples, high
// nibble first). Header bytes are read through the byte-order helpers.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t DSP_ADPCM_HEADER_SIZE = 96;
constexpr uint32_t DSP_ADPCM_FRAME_BYTES = 8;
constexpr uint32_t DSP_ADPCM_FRAME_NIBBLES = 16;
constexpr uint32_t DSP_ADPCM_FRAME_SAMPLES = 14;

// Offsets of the header's fields.
enum : size_t {
  DSP_HEADER_NUM_SAMPLES = 0x00,
  DSP_HEADER_NUM_NIBBLES = 0x04,
  DSP_HEADER_SAMPLE_RATE = 0x08,
  DSP_HEADER_LOOP_FLAG = 0x0C,
  DSP_HEADER_FORMAT = 0x0E,
  DSP_HEADER_LOOP_START = 0x10,
  DSP_HEADER_LOOP_END = 0x14,
  DSP_HEADER_CURRENT_ADDRESS = 0x18,
  DSP_HEADER_COEFS = 0x1C,
  DSP_HEADER_GAIN = 0x3C,
  DSP_HEADER_PRED_SCALE = 0x3E,
  DSP_HEADER_YN1 = 0x40,
  DSP_HEADER_YN2 = 0x42,
  DSP_HEADER_LOOP_PRED_SCALE = 0x44,
  DSP_HEADER_LOOP_YN1 = 0x46,
  DSP_HEADER_LOOP_YN2 = 0x48,
};

struct DSPADPCM {
  uint32_t numSamples;
  uint32_t numAdpcmNibbles;
  uint32_t sampleRate;
  uint16_t loopFlag;
  uint16_t format;
  uint32_t loopStart;       // nibble offsets from the first frame
  uint32_t loopEnd;
  uint32_t currentAddress;
  int16_t coefs[16];
  uint16_t gain;
  uint16_t predScale;
  int16_t yn1;
  int16_t yn2;
  uint16_t loopPredScale;
  int16_t loopYn1;
  int16_t loopYn2;
};

// Reads a header from Bytes; false (Out untouched) when fewer than 96 bytes.
bool DSPReadAdpcmHeader(const void* Bytes, size_t Size, DSPADPCM& Out);

// Decodes one four-bit sample (0..15, two's complement) with the frame's
// predictor/scale and the decoder history, which it advances. The predictor
// index must be below 8.
int16_t DSPDecodeAdpcmNibble(uint32_t Nibble, uint8_t PredScale, const int16_t Coefs[16], int16_t& Yn1,
                             int16_t& Yn2);
