// The mixer: one audio frame at a time. Under the interrupt lock it runs the
// frame callback and takes a snapshot of the running voices; without the lock it
// decodes, resamples and mixes them; under the lock again it writes each voice's
// new position back, unless the caller changed that block meanwhile (its sync bit).
#include "Platform/AX/AXState.h"
#include "Platform/AX/DSPADPCM.h"
#include "Platform/AX/MIX.h"
#include "Platform/Host/InterruptLock.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <numbers>

namespace {

// Converter ratios are held to 8.0: a damaged sample rate cannot make one frame
// decode millions of samples.
constexpr uint32_t MaxRatio = 8u << 16;

// One running voice during a frame: a copy of its block and the bounds of its
// sample memory.
struct FCursor {
  uint32_t Index;
  AXPB Pb;
  uintptr_t Lo, Hi;
  double GainL, GainR;
  bool Ended;  // stopped at its end or by a damaged address; reads silence
};

bool ReadByte(const FCursor& C, uint64_t Address, uint8_t& Out) {
  if (Address < C.Lo || Address >= C.Hi) return false;
  Out = *reinterpret_cast<const uint8_t*>(uintptr_t(Address));
  return true;
}

int16_t Stop(FCursor& C) {
  C.Ended = true;
  return 0;
}

// The next input sample of the voice, advancing its address: after the end
// address a looping voice jumps to its loop address (a normal ADPCM voice takes
// the loop context, a stream only its predictor/scale), any other voice stops.
int16_t NextSample(FCursor& C) {
  if (C.Ended) return 0;
  AXPBADDR& A = C.Pb.addr;
  AXPBADPCM& D = C.Pb.adpcm;
  int16_t Sample = 0;
  if (A.format == AX_PB_FORMAT_ADPCM) {
    if ((A.currentAddress & 15) < 2) {
      // A frame's first two nibbles are its predictor/scale byte.
      const uint64_t Frame = A.currentAddress & ~uint64_t(15);
      uint8_t PredScale;
      if (!ReadByte(C, Frame / 2, PredScale)) return Stop(C);
      D.predScale = PredScale;
      A.currentAddress = Frame + 2;
      if (A.currentAddress - 2 <= A.endAddress && A.endAddress < A.currentAddress) return Stop(C);
    }
    if ((D.predScale >> 4) >= 8) return Stop(C);
    uint8_t Byte;
    if (!ReadByte(C, A.currentAddress / 2, Byte)) return Stop(C);
    const uint32_t Nibble = (A.currentAddress & 1) ? (Byte & 15) : (Byte >> 4);
    Sample = DSPDecodeAdpcmNibble(Nibble, uint8_t(D.predScale), D.coefs, D.yn1, D.yn2);
  } else if (A.format == AX_PB_FORMAT_PCM16) {
    uint8_t Hi, Lo;
    if (!ReadByte(C, A.currentAddress * 2, Hi) || !ReadByte(C, A.currentAddress * 2 + 1, Lo)) return Stop(C);
    Sample = int16_t(uint16_t(Hi << 8 | Lo));
  } else {
    uint8_t Byte;
    if (!ReadByte(C, A.currentAddress, Byte)) return Stop(C);
    Sample = int16_t(int8_t(Byte) * 256);
  }
  if (A.currentAddress != A.endAddress) {
    ++A.currentAddress;
  } else if (A.loopFlag) {
    A.currentAddress = A.loopAddress;
    D.predScale = C.Pb.adpcmLoop.loopPredScale;
    if (C.Pb.type != AX_PB_TYPE_STREAM) {
      D.yn1 = C.Pb.adpcmLoop.loopYn1;
      D.yn2 = C.Pb.adpcmLoop.loopYn2;
    }
  } else {
    C.Ended = true;
  }
  return Sample;
}

// Resamples the voice into the frame: each output sample lies between the last
// two input samples at the converter's fraction (linear interpolation).
void MixVoice(FCursor& C, double* Mix) {
  AXPBSRC& Src = C.Pb.src;
  const uint32_t Ratio = std::min((uint32_t(Src.ratioHi) << 16) | Src.ratioLo, MaxRatio);
  uint32_t Frac = Src.currentAddressFrac;
  int16_t* H = Src.lastSamples;
  for (uint32_t I = 0; I < AX_FRAME_SAMPLES; ++I) {
    const double Out = H[2] + double((int64_t(H[3]) - H[2]) * int64_t(Frac) >> 16);
    Mix[2 * I] += Out * C.GainL;
    Mix[2 * I + 1] += Out * C.GainR;
    const uint32_t Pos = Frac + Ratio;
    for (uint32_t N = Pos >> 16; N; --N) {
      H[0] = H[1];
      H[1] = H[2];
      H[2] = H[3];
      H[3] = NextSample(C);
    }
    Frac = Pos & 0xffff;
  }
  Src.currentAddressFrac = uint16_t(Frac);
}

// A running voice that cannot be played as set: no sample memory, an unknown
// format, or a loop that ends before it starts.
bool Playable(const AXVPB& V) {
  const AXPBADDR& A = V.pb.addr;
  if (V.sampleHi <= V.sampleLo) return false;
  if (A.format != AX_PB_FORMAT_ADPCM && A.format != AX_PB_FORMAT_PCM16 && A.format != AX_PB_FORMAT_PCM8) return false;
  return !A.loopFlag || A.loopAddress <= A.endAddress;
}

// Takes the snapshot (the callback has run); returns the number of cursors.
uint32_t Snapshot(FAXState& S, FCursor* Cursors) {
  const double Master = S.MasterVolume / 32768.0;
  uint32_t Count = 0;
  for (uint32_t I = 0; I < S.VoiceCount; ++I) {
    AXVPB& V = S.Voices[I];
    if (!S.Acquired[I]) continue;
    V.sync = 0;
    if (V.pb.state != AX_PB_STATE_RUN) continue;
    if (!Playable(V)) {
      V.pb.state = AX_PB_STATE_STOP;
      continue;
    }
    FCursor& C = Cursors[Count++];
    C.Index = I;
    C.Pb = V.pb;
    C.Lo = V.sampleLo;
    C.Hi = V.sampleHi;
    C.Ended = false;
    const FMIXChannel& M = S.Channels[I];
    const double Gain = M.Active ? Master * MIXHostDbToGain(M.Input) * MIXHostDbToGain(M.Fader) : 0.0;
    const double Angle = std::numbers::pi * M.Pan / 254.0;
    C.GainL = Gain * std::cos(Angle);
    C.GainR = Gain * std::sin(Angle);
  }
  return Count;
}

void WriteBack(FAXState& S, const FCursor* Cursors, uint32_t Count) {
  for (uint32_t K = 0; K < Count; ++K) {
    const FCursor& C = Cursors[K];
    AXVPB& V = S.Voices[C.Index];
    if (!S.Acquired[C.Index]) continue;
    if (!(V.sync & (AX_SYNC_USER_ADDR | AX_SYNC_USER_ADPCM))) {
      V.pb.addr.currentAddress = C.Pb.addr.currentAddress;
      V.pb.adpcm.predScale = C.Pb.adpcm.predScale;
      V.pb.adpcm.yn1 = C.Pb.adpcm.yn1;
      V.pb.adpcm.yn2 = C.Pb.adpcm.yn2;
    }
    if (!(V.sync & AX_SYNC_USER_SRC)) {
      V.pb.src.currentAddressFrac = C.Pb.src.currentAddressFrac;
      std::memcpy(V.pb.src.lastSamples, C.Pb.src.lastSamples, sizeof(V.pb.src.lastSamples));
    }
    if (C.Ended && !(V.sync & (AX_SYNC_USER_STATE | AX_SYNC_USER_ADDR))) V.pb.state = AX_PB_STATE_STOP;
  }
}

std::atomic<void (*)()> GMixHook{nullptr};

// One frame into Out (AX_FRAME_SAMPLES stereo samples).
void RunFrame(int16_t* Out) {
  FCursor Cursors[AX_MAX_VOICES];
  uint32_t Count = 0;
  {
    std::lock_guard<std::recursive_mutex> Lock(HostInterruptLock());
    FAXState& S = AXState();
    if (S.FrameCallback) S.FrameCallback();
    Count = Snapshot(S, Cursors);
  }
  if (void (*Hook)() = GMixHook.load()) Hook();
  double Mix[AX_FRAME_SAMPLES * 2] = {};
  for (uint32_t K = 0; K < Count; ++K) MixVoice(Cursors[K], Mix);
  {
    std::lock_guard<std::recursive_mutex> Lock(HostInterruptLock());
    FAXState& S = AXState();
    WriteBack(S, Cursors, Count);
    ++S.FramesRun;
  }
  for (uint32_t I = 0; I < AX_FRAME_SAMPLES * 2; ++I)
    Out[I] = int16_t(std::clamp<double>(std::nearbyint(Mix[I]), -32768.0, 32767.0));
}

// One frame at a time, whichever thread runs them.
std::mutex& MixLock() {
  static std::mutex Lock;
  return Lock;
}

}  // namespace

void AXHostRunFrames(uint32_t Frames, int16_t* Out) {
  std::lock_guard<std::mutex> Lock(MixLock());
  int16_t Frame[AX_FRAME_SAMPLES * 2];
  for (uint32_t F = 0; F < Frames; ++F) {
    RunFrame(Frame);
    AXHostWriteOutput(Frame, AX_FRAME_SAMPLES);
    if (Out) std::memcpy(Out + size_t(F) * AX_FRAME_SAMPLES * 2, Frame, sizeof(Frame));
  }
}

void AXHostWaitForMix() { std::lock_guard<std::mutex> Lock(MixLock()); }

void AXHostSetMixHook(void (*Hook)()) { GMixHook.store(Hook); }
