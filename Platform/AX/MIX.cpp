// MIX's channel settings; the mixer (AXMixer.cpp) reads them at each frame.
#include "Platform/AX/MIX.h"

#include "Platform/AX/AXState.h"
#include "Platform/Host/InterruptLock.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

using FLock = std::lock_guard<std::recursive_mutex>;

int ClampDb(int Db) { return std::clamp(Db, MIX_DB_SILENT, MIX_DB_MAX); }

// The channel of an acquired voice of ours, or null.
FMIXChannel* Channel(AXVPB* Voice) {
  FAXState& S = AXState();
  // The address range is tested before Voice->index is read, so a pointer from elsewhere is not
  // followed. Callers hold the interrupt lock while they use the result.
  if (!Voice || Voice < S.Voices || Voice >= S.Voices + AX_MAX_VOICES || !S.Acquired[Voice->index]) return nullptr;
  return &S.Channels[Voice->index];
}

}  // namespace

// Puts every channel back to the defaults of FMIXChannel, also those of voices still acquired.
void MIXInitSpecifyMem(void* Memory) {
  FLock Lock(HostInterruptLock());
  for (FMIXChannel& C : AXState().Channels) C = FMIXChannel{};
}

void MIXQuit() { MIXInitSpecifyMem(nullptr); }

void MIXInitChannel(AXVPB* Voice, uint32_t Mode, int Input, int AuxA, int AuxB, int AuxC, int Pan, int Span,
                    int Fader) {
  FLock Lock(HostInterruptLock());
  if (FMIXChannel* C = Channel(Voice)) {
    C->Active = true;
    C->Input = ClampDb(Input);
    C->Aux[0] = ClampDb(AuxA);
    C->Aux[1] = ClampDb(AuxB);
    C->Aux[2] = ClampDb(AuxC);
    C->Pan = std::clamp(Pan, 0, 127);
    C->Span = std::clamp(Span, 0, 127);
    C->Fader = ClampDb(Fader);
  }
}

void MIXReleaseChannel(AXVPB* Voice) {
  FLock Lock(HostInterruptLock());
  if (FMIXChannel* C = Channel(Voice)) *C = FMIXChannel{};
}

// Does not look at Active: a level set before MIXInitChannel is stored, then overwritten by it.
void MIXSetInput(AXVPB* Voice, int Input) {
  FLock Lock(HostInterruptLock());
  if (FMIXChannel* C = Channel(Voice)) C->Input = ClampDb(Input);
}

void MIXSetPan(AXVPB* Voice, int Pan) {
  FLock Lock(HostInterruptLock());
  if (FMIXChannel* C = Channel(Voice)) C->Pan = std::clamp(Pan, 0, 127);
}

void MIXUpdateSettings() {}

int MIXHostGetPan(const AXVPB* Voice) {
  FLock Lock(HostInterruptLock());
  // The cast only fits Channel's signature; Channel does not write to the voice.
  const FMIXChannel* C = Channel(const_cast<AXVPB*>(Voice));
  return C ? C->Pan : 64;
}

int MIXHostGetInput(const AXVPB* Voice) {
  FLock Lock(HostInterruptLock());
  const FMIXChannel* C = Channel(const_cast<AXVPB*>(Voice));
  return C ? C->Input : MIX_DB_SILENT;
}

double MIXHostDbToGain(int Db) {
  // The formula below would give about 0.00003 at -904, so silence is made an exact zero here.
  if (Db <= MIX_DB_SILENT) return 0.0;
  // Tenths of a decibel of amplitude make the exponent Db / 10 / 20: -60 gives 10^-0.3, about
  // 0.501, and 60 gives about 1.995.
  return std::pow(10.0, std::min(Db, MIX_DB_MAX) / 200.0);
}
