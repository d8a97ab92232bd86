// How the audio device turns a DSPADPCM header into AX voice settings: the
// voice's addresses, the check that they lie inside the sound's data, and the
// sample-rate converter's ratio. The device's own helpers (OrbAudio only).
#pragma once

#include <cstdint>

#include "Core/Foundation/CoreTypes.h"

struct AXVPB;

// A voice's addresses, in the unit of its sample format (nibbles for ADPCM,
// samples for 16-bit PCM, bytes for 8-bit PCM), as AX reads them.
struct FOrbVoiceAddresses {
  uint16_t LoopFlag;
  uint16_t Format;
  uint64_t Loop;
  uint64_t End;
  uint64_t Current;
};

// True when Header (a DSPADPCM header followed by its data, DataBytes in all)
// names a known format and its end, loop and start addresses lie inside the data.
UBOOL SoundHeaderFitsData(const BYTE* Header, INT DataBytes);

// True for the formats a voice plays (ADPCM, 16-bit and 8-bit PCM).
UBOOL OrbFormatIsKnown(uint16_t Format);

// The addresses of a voice that plays the data after Header. The sample memory
// the voice may read becomes [Header, Header + DataBytes). A one-shot voice
// takes its format and loop from the header and loops (when it does not loop on
// its own data) to ZeroBuffer; a stream voice (bStream) loops over its 64 KB ring,
// which starts at Header.
FOrbVoiceAddresses OrbVoiceAddresses(AXVPB* Voice, const BYTE* Header, INT DataBytes, INT bStream,
                                     const BYTE* ZeroBuffer);

// The converter ratio (16.16) that plays SampleRate at Pitch on the 32 kHz output.
uint32_t OrbSrcRatio(FLOAT Pitch, uint32_t SampleRate);
