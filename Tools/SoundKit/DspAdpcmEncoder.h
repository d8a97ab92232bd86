// A DSP-ADPCM encoder, a developer tool (the sample disc's sounds and the
// tests use it): 16-bit samples to the 96-byte big-endian header and 8-byte
// frames, with the encoder's own reconstruction of every sample (what a
// correct decoder must give back exactly). Frames pick the best of 8 fixed
// coefficient pairs and 12 scales by squared error.
#pragma once

#include <cstdint>
#include <vector>

struct FDspAdpcmEncoded {
  std::vector<uint8_t> Bytes;           // header, then the frames
  std::vector<int16_t> Reconstruction;  // one per input sample
};

// Loop points are sample indices (LoopEnd inclusive); without Loop they are unused.
FDspAdpcmEncoded DspAdpcmEncode(const std::vector<int16_t>& Samples, uint32_t SampleRate, bool Loop = false,
                                uint32_t LoopStart = 0, uint32_t LoopEnd = 0);

// The nibble offset of sample I from the first frame.
uint32_t DspAdpcmSampleNibble(uint32_t I);
