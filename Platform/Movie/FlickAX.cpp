// The codec's AX sound output: the movie's 16-bit PCM goes to one AX stream voice
// a channel (the first two channels of the movie; mono in the centre, stereo
// panned hard left and right), each looping over a ring of big-endian samples.
//
// The ring holds, ahead of the voices' read position, what the movie queued and
// not yet played; everything else in it is silence: what the voices have played
// is cleared at the next Queue or Update (the codec updates from each FlickWait,
// many times a frame). So a movie whose sound runs dry, or ends before its
// pictures, plays silence instead of the ring's old sound. A Queue that comes
// after the voices ran past what was written writes ahead of them (the gap is
// silent); samples that would not fit into the ring are dropped.
//
// The mixer reads sample memory outside the interrupt lock, up to one frame's
// worth past the position it took under the lock: a Queue holds the lock and
// writes only beyond that window, and the rings are freed only once no frame is
// being mixed (AXHostWaitForMix).
#include "Platform/AX/AX.h"
#include "Platform/AX/MIX.h"
#include "Platform/Movie/Flick.h"
#include "Platform/OS/OS.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kMaxVoices = 2;
// Samples a ring holds: 2 s at 32 kHz, 128 KB a channel.
constexpr uint32_t kRingSamples = 64 * 1024;
// The movie keeps its voices against every other sound.
constexpr uint32_t kPriority = AX_PRIORITY_HIGHEST;

class FFlickAXSound final : public FFlickSoundSink {
public:
  explicit FFlickAXSound(const FLICKSOUNDMEM& InMem) : Mem(InMem) {}

  ~FFlickAXSound() override {
    const int Level = OSDisableInterrupts();
    for (uint32_t C = 0; C < VoiceCount; ++C) {
      AXSetVoiceState(Voices[C], AX_PB_STATE_STOP);
      MIXReleaseChannel(Voices[C]);
      AXFreeVoice(Voices[C]);
    }
    OSRestoreInterrupts(Level);
    if (VoiceCount) AXHostWaitForMix();
    for (uint32_t C = 0; C < kMaxVoices; ++C) FreeRing(Rings[C]);
  }

  void Queue(const int16_t* Samples, uint32_t Frames, uint32_t Channels, uint32_t Rate) override {
    if (!Samples || !Frames || !Channels || !Rate || Failed) return;
    const int Level = OSDisableInterrupts();
    if (!VoiceCount && !Start(Channels)) {
      OSRestoreInterrupts(Level);
      return;
    }
    SetRate(Rate);
    if (Running) CatchUp();
    // Each voice's channel: the movie's first two, the one channel for both.
    for (uint32_t C = 0; C < VoiceCount; ++C) {
      const uint32_t From = std::min(C, Channels - 1);
      // What fits before the read position (one frame's window kept clear).
      const uint64_t Room = Read + kRingSamples - Guard() - Written;
      const uint32_t N = uint32_t(std::min<uint64_t>(Frames, Room > kRingSamples ? 0 : Room));
      for (uint32_t I = 0; I < N; ++I) {
        const uint16_t S = uint16_t(Samples[size_t(I) * Channels + From]);
        uint8_t* const At = Rings[C] + ((Written + I) % kRingSamples) * 2;
        At[0] = uint8_t(S >> 8);
        At[1] = uint8_t(S);
      }
      if (C + 1 == VoiceCount) Written += N;
    }
    if (!Running) {
      for (uint32_t C = 0; C < VoiceCount; ++C) AXSetVoiceState(Voices[C], AX_PB_STATE_RUN);
      Running = true;
    }
    OSRestoreInterrupts(Level);
  }

  void Update() override {
    const int Level = OSDisableInterrupts();
    if (Running) CatchUp();
    OSRestoreInterrupts(Level);
  }

  void SetOn(bool InOn) override {
    const int Level = OSDisableInterrupts();
    On = InOn;
    for (uint32_t C = 0; C < VoiceCount; ++C) MIXSetInput(Voices[C], On ? 0 : MIX_DB_SILENT);
    OSRestoreInterrupts(Level);
  }

private:
  // Input samples the mixer may read past its position in one frame.
  uint64_t Guard() const { return uint64_t(AX_FRAME_SAMPLES) * Ratio / 65536 + 8; }

  void FreeRing(uint8_t*& Ring) {
    if (!Ring) return;
    if (Mem.Free)
      Mem.Free(Ring);
    else
      delete[] Ring;
    Ring = nullptr;
  }

  // The voices and their rings, stopped at the ring's start; false (the movie
  // stays silent) when AX has no voice or there is no memory.
  bool Start(uint32_t Channels) {
    const uint32_t Count = std::min(Channels, kMaxVoices);
    for (uint32_t C = 0; C < Count; ++C) {
      Rings[C] = static_cast<uint8_t*>(Mem.Alloc ? Mem.Alloc(kRingSamples * 2) : new uint8_t[kRingSamples * 2]);
      Voices[C] = Rings[C] ? AXAcquireVoice(kPriority, nullptr, 0) : nullptr;
      if (!Voices[C]) {
        for (uint32_t K = 0; K < C; ++K) AXFreeVoice(Voices[K]);
        Failed = true;
        return false;
      }
      memset(Rings[C], 0, kRingSamples * 2);
    }
    for (uint32_t C = 0; C < Count; ++C) {
      AXVPB* const V = Voices[C];
      Bases[C] = AXHostVoiceAddress(V, Rings[C], kRingSamples * 2) / 4;
      AXPBADDR Addr{};
      Addr.loopFlag = 1;
      Addr.format = AX_PB_FORMAT_PCM16;
      Addr.loopAddress = Bases[C];
      Addr.endAddress = Bases[C] + kRingSamples - 1;
      Addr.currentAddress = Bases[C];
      AXSetVoiceType(V, AX_PB_TYPE_STREAM);
      AXSetVoiceAddr(V, &Addr);
      AXSetVoiceSrcType(V, AX_SRC_TYPE_LINEAR);
      AXPBVE Ve{0, 0};
      AXSetVoiceVe(V, &Ve);
      const int Pan = Count == 1 ? 64 : (C == 0 ? 0 : 127);
      MIXInitChannel(V, 0, On ? 0 : MIX_DB_SILENT, MIX_DB_SILENT, MIX_DB_SILENT, MIX_DB_SILENT, Pan, 127, 0);
    }
    VoiceCount = Count;
    return true;
  }

  // The converter's ratio for a sound of Rate Hz (the mixer runs at 32 kHz).
  void SetRate(uint32_t Rate) {
    if (Rate == CurrentRate) return;
    CurrentRate = Rate;
    Ratio = uint32_t(std::min<uint64_t>(uint64_t(Rate) * 65536 / AX_SAMPLE_RATE, 8u << 16));
    for (uint32_t C = 0; C < VoiceCount; ++C) {
      AXPBSRC Src{};
      Src.ratioHi = uint16_t(Ratio >> 16);
      Src.ratioLo = uint16_t(Ratio);
      AXSetVoiceSrc(Voices[C], &Src);
    }
  }

  // Follows the voices' read position (less than a ring since the last Queue):
  // clears what they played and moves the write position past the mixer's
  // window when they ran past it.
  void CatchUp() {
    const uint64_t Pos = Voices[0]->pb.addr.currentAddress - Bases[0];
    const uint64_t Played = (Pos + kRingSamples - ReadPos) % kRingSamples;
    for (uint64_t I = 0; I < Played; ++I)
      for (uint32_t C = 0; C < VoiceCount; ++C) {
        uint8_t* const At = Rings[C] + ((ReadPos + I) % kRingSamples) * 2;
        At[0] = At[1] = 0;
      }
    ReadPos = Pos;
    Read += Played;
    Written = std::max(Written, Read + Guard());
  }

  FLICKSOUNDMEM Mem;
  AXVPB* Voices[kMaxVoices] = {};
  uint8_t* Rings[kMaxVoices] = {};
  uint32_t VoiceCount = 0;
  uint64_t Bases[kMaxVoices] = {};  // each voice's address of its ring's first sample
  uint64_t ReadPos = 0;  // the ring position the voices had at the last Queue
  uint64_t Read = 0;     // samples played, as seen at the last Queue
  uint64_t Written = 0;  // samples written (the next goes to Written % kRingSamples)
  uint32_t CurrentRate = 0;
  uint32_t Ratio = 65536;
  bool Running = false;
  bool Failed = false;
  bool On = true;
};

}  // namespace

FFlickSoundSink* FlickOpenAX(const FLICKSOUNDMEM& Mem) { return new FFlickAXSound(Mem); }
