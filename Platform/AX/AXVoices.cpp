// AX's voices: start-up, acquisition with priorities and stealing, and the
// setters of the voice blocks. Every call holds the interrupt lock.
#include "Platform/AX/AI.h"
#include "Platform/AX/AXState.h"
#include "Platform/Host/InterruptLock.h"

#include <mutex>

namespace {

using FLock = std::lock_guard<std::recursive_mutex>;

// A voice block as AX hands it out: stopped, no memory, no channel; every block
// marked changed so that a frame being mixed writes nothing back into it.
void ResetVoice(FAXState& S, uint32_t Index, uint32_t Priority, AXVoiceCallback Callback, uint32_t Context) {
  AXVPB& V = S.Voices[Index];
  V = AXVPB{};
  V.index = Index;
  V.priority = Priority;
  V.callback = Callback;
  V.userContext = Context;
  V.sync = AX_SYNC_ALL;
  S.Channels[Index] = FMIXChannel{};
}

// The voice block behind a caller's pointer, or null for one that is not ours or
// not acquired.
AXVPB* Owned(FAXState& S, AXVPB* Voice) {
  if (!Voice || Voice < S.Voices || Voice >= S.Voices + AX_MAX_VOICES) return nullptr;
  return S.Acquired[Voice->index] ? Voice : nullptr;
}

template <typename FSet>
void SetVoice(AXVPB* Voice, uint32_t SyncBit, FSet Set) {
  FLock Lock(HostInterruptLock());
  FAXState& S = AXState();
  if (AXVPB* V = Owned(S, Voice)) {
    Set(*V);
    V->sync |= SyncBit;
  }
}

}  // namespace

FAXState& AXState() {
  static FAXState State;
  return State;
}

void AIInit(uint8_t* Stack) {}
void AIReset() {}

void AXInitSpecifyMem(uint32_t Voices, void* Memory) {
  {
    FLock Lock(HostInterruptLock());
    FAXState& S = AXState();
    if (S.Initialized) return;
    S.Initialized = true;
    S.VoiceCount = Voices < AX_MAX_VOICES ? Voices : AX_MAX_VOICES;
    for (uint32_t I = 0; I < AX_MAX_VOICES; ++I) {
      ResetVoice(S, I, 0, nullptr, 0);
      S.Acquired[I] = false;
    }
    S.FrameCallback = nullptr;
    S.MasterVolume = 0x8000;
    S.FramesRun = 0;
  }
  AXHostStartOutput();
}

void AXQuit() {
  {
    FLock Lock(HostInterruptLock());
    if (!AXState().Initialized) return;
  }
  // The pacing thread takes the lock for each frame: stopped outside it.
  AXHostStopOutput();
  FLock Lock(HostInterruptLock());
  FAXState& S = AXState();
  for (uint32_t I = 0; I < AX_MAX_VOICES; ++I) {
    ResetVoice(S, I, 0, nullptr, 0);
    S.Acquired[I] = false;
  }
  S.FrameCallback = nullptr;
  S.Initialized = false;
}

bool AXIsInit() {
  FLock Lock(HostInterruptLock());
  return AXState().Initialized;
}

AXUserCallback AXRegisterCallback(AXUserCallback Callback) {
  FLock Lock(HostInterruptLock());
  AXUserCallback Before = AXState().FrameCallback;
  AXState().FrameCallback = Callback;
  return Before;
}

AXVPB* AXAcquireVoice(uint32_t Priority, AXVoiceCallback Callback, uint32_t UserContext) {
  if (Priority < AX_PRIORITY_LOWEST || Priority > AX_PRIORITY_HIGHEST) return nullptr;
  FLock Lock(HostInterruptLock());
  FAXState& S = AXState();
  if (!S.Initialized) return nullptr;
  int32_t Pick = -1;
  for (uint32_t I = 0; I < S.VoiceCount && Pick < 0; ++I)
    if (!S.Acquired[I]) Pick = int32_t(I);
  if (Pick < 0) {
    // The lowest priority below the one asked for; the lowest index among equals.
    uint32_t Lowest = Priority;
    for (uint32_t I = 0; I < S.VoiceCount; ++I) {
      if (S.Voices[I].priority < Lowest) {
        Lowest = S.Voices[I].priority;
        Pick = int32_t(I);
      }
    }
    if (Pick < 0) return nullptr;
    AXVPB& Dropped = S.Voices[Pick];
    // The owner learns of the loss in callback context: the lock is held.
    if (Dropped.callback) Dropped.callback(&Dropped);
  }
  S.Acquired[Pick] = true;
  ResetVoice(S, uint32_t(Pick), Priority, Callback, UserContext);
  return &S.Voices[Pick];
}

void AXFreeVoice(AXVPB* Voice) {
  FLock Lock(HostInterruptLock());
  FAXState& S = AXState();
  if (AXVPB* V = Owned(S, Voice)) {
    S.Acquired[V->index] = false;
    ResetVoice(S, V->index, 0, nullptr, 0);
  }
}

void AXSetVoicePriority(AXVPB* Voice, uint32_t Priority) {
  if (Priority < AX_PRIORITY_LOWEST || Priority > AX_PRIORITY_HIGHEST) return;
  SetVoice(Voice, 0, [Priority](AXVPB& V) { V.priority = Priority; });
}

void AXSetVoiceState(AXVPB* Voice, uint16_t State) {
  SetVoice(Voice, AX_SYNC_USER_STATE, [State](AXVPB& V) { V.pb.state = State; });
}

void AXSetVoiceType(AXVPB* Voice, uint16_t Type) {
  SetVoice(Voice, AX_SYNC_USER_TYPE, [Type](AXVPB& V) { V.pb.type = Type; });
}

void AXSetVoiceAddr(AXVPB* Voice, const AXPBADDR* Addr) {
  if (Addr) SetVoice(Voice, AX_SYNC_USER_ADDR, [Addr](AXVPB& V) { V.pb.addr = *Addr; });
}

void AXSetVoiceAdpcm(AXVPB* Voice, const AXPBADPCM* Adpcm) {
  if (Adpcm) SetVoice(Voice, AX_SYNC_USER_ADPCM, [Adpcm](AXVPB& V) { V.pb.adpcm = *Adpcm; });
}

void AXSetVoiceAdpcmLoop(AXVPB* Voice, const AXPBADPCMLOOP* Loop) {
  if (Loop) SetVoice(Voice, AX_SYNC_USER_ADPCMLOOP, [Loop](AXVPB& V) { V.pb.adpcmLoop = *Loop; });
}

void AXSetVoiceSrcType(AXVPB* Voice, uint32_t Type) {
  SetVoice(Voice, AX_SYNC_USER_SRCSELECT, [Type](AXVPB& V) { V.pb.srcSelect = Type; });
}

void AXSetVoiceSrc(AXVPB* Voice, const AXPBSRC* Src) {
  if (Src) SetVoice(Voice, AX_SYNC_USER_SRC, [Src](AXVPB& V) { V.pb.src = *Src; });
}

void AXSetVoiceVe(AXVPB* Voice, const AXPBVE* Ve) {
  if (Ve) SetVoice(Voice, AX_SYNC_USER_VE, [Ve](AXVPB& V) { V.pb.ve = *Ve; });
}

void AXSetMasterVolume(uint16_t Volume) {
  FLock Lock(HostInterruptLock());
  AXState().MasterVolume = Volume;
}

uint16_t AXGetMasterVolume() {
  FLock Lock(HostInterruptLock());
  return AXState().MasterVolume;
}

uint64_t AXHostVoiceAddress(AXVPB* Voice, const void* Buffer, size_t Bytes) {
  const uintptr_t Lo = reinterpret_cast<uintptr_t>(Buffer);
  SetVoice(Voice, 0, [Lo, Bytes, Buffer](AXVPB& V) {
    V.sampleLo = Lo;
    V.sampleHi = Buffer ? Lo + Bytes : Lo;
  });
  return uint64_t(Lo) * 2;
}

uint64_t AXHostFramesRun() {
  FLock Lock(HostInterruptLock());
  return AXState().FramesRun;
}
