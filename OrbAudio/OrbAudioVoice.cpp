/*
 * Works out AX addresses and converter ratios from a big-endian sound header. Everything is
 * counted in the format's own unit, found by dividing nibbles by NibblesPerUnit.
 * SoundHeaderFitsData should pass before OrbVoiceAddresses is used on a one-shot sound, as the
 * latter does no range checks.
 */
#include "OrbAudio/OrbAudioVoice.h"

#include "Engine/Client/Sound.h"
#include "Platform/AX/AX.h"
#include "Platform/Host/ByteOrder.h"

namespace {

// Nibbles per address unit of a format; 0 for an unknown format.
uint64_t NibblesPerUnit(uint16_t Format) {
  switch (Format) {
    case AX_PB_FORMAT_ADPCM: return 1;
    case AX_PB_FORMAT_PCM16: return 4;
    case AX_PB_FORMAT_PCM8: return 2;
    default: return 0;
  }
}

}  // namespace

UBOOL OrbFormatIsKnown(uint16_t Format) { return NibblesPerUnit(Format) != 0; }

UBOOL SoundHeaderFitsData(const BYTE* Header, INT DataBytes) {
  if (!Header || DataBytes <= SOUND_HEADER_BYTES)
    return 0;
  const uint64_t Scale = NibblesPerUnit(HostReadBE16(Header + SHO_Format));
  if (!Scale)
    return 0;
  // 1000 data bytes hold 2000 ADPCM nibbles or 500 16-bit samples.
  const uint64_t Units = uint64_t(DataBytes - SOUND_HEADER_BYTES) * 2 / Scale;
  const uint64_t Count = HostReadBE32(Header + SHO_NumNibbles);
  if (Count == 0 || Count > Units || HostReadBE32(Header + SHO_CurrentAddress) >= Count)
    return 0;
  return !HostReadBE16(Header + SHO_LoopFlag) || HostReadBE32(Header + SHO_LoopStart) < Count;
}

FOrbVoiceAddresses OrbVoiceAddresses(AXVPB* Voice, const BYTE* Header, INT DataBytes, INT bStream,
                                     const BYTE* ZeroBuffer) {
  FOrbVoiceAddresses A = {};
  A.Format = HostReadBE16(Header + SHO_Format);
  const uint64_t Scale = NibblesPerUnit(A.Format) ? NibblesPerUnit(A.Format) : 1;
  // The host's nibble address of the header (its byte address × 2), in units.
  const uint64_t Base = AXHostVoiceAddress(Voice, Header, (size_t)DataBytes) / Scale;
  const uint64_t HeaderUnits = SOUND_HEADER_BYTES * 2 / Scale;
  const uint64_t Current = HostReadBE32(Header + SHO_CurrentAddress);
  if (bStream) {
    A.LoopFlag = 1;
    // ADPCM loops to nibble 2, past the frame's header byte; for 16-bit samples 2 / 4 is 0. The
    // end is the ring's last unit, sample 32767 in that format.
    A.Loop = Base + 2 / Scale;
    A.End = Base + 0x1FFFF / Scale;
    A.Current = Base + HeaderUnits + Current;
    return A;
  }
  const uint64_t Data = Base + HeaderUnits;
  A.LoopFlag = HostReadBE16(Header + SHO_LoopFlag);
  A.Loop = A.LoopFlag ? Data + HostReadBE32(Header + SHO_LoopStart)
                      : (uint64_t(reinterpret_cast<uintptr_t>(ZeroBuffer)) * 2 + 2) / Scale;
  // The end address is inclusive, which is why a count of zero is refused above.
  A.End = Data + HostReadBE32(Header + SHO_NumNibbles) - 1;
  A.Current = Data + Current;
  return A;
}

uint32_t OrbSrcRatio(FLOAT Pitch, uint32_t SampleRate) {
  const double Ratio = 65536.0 * (double)(Pitch * (FLOAT)SampleRate / 32000.0f);
  // Written this way round, the test also catches a ratio that is not a number. Half rate, 16000
  // at pitch 1, gives 32768.
  if (!(Ratio > 0.0))
    return 0;
  return Ratio >= 4294967295.0 ? 0xFFFFFFFFu : (uint32_t)Ratio;
}
