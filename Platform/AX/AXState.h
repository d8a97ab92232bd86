// The state that AX's voices, MIX and the mixer share inside the AX module. Only
// Platform/AX includes this; everything here is guarded by the interrupt lock.
#pragma once

#include "Platform/AX/AX.h"

struct FMIXChannel {
  bool Active = false;
  int Input = -904;
  int Fader = 0;
  int Pan = 64;
  int Span = 127;
  int Aux[3] = {-904, -904, -904};
};

struct FAXState {
  bool Initialized = false;
  uint32_t VoiceCount = 0;
  AXVPB Voices[AX_MAX_VOICES] = {};
  bool Acquired[AX_MAX_VOICES] = {};
  FMIXChannel Channels[AX_MAX_VOICES];
  AXUserCallback FrameCallback = nullptr;
  uint16_t MasterVolume = 0x8000;
  uint64_t FramesRun = 0;
};

FAXState& AXState();

// Every sync bit: a voice whose blocks all changed (acquired, freed).
constexpr uint32_t AX_SYNC_ALL = AX_SYNC_USER_STATE | AX_SYNC_USER_TYPE | AX_SYNC_USER_VE | AX_SYNC_USER_ADDR |
                                 AX_SYNC_USER_ADPCM | AX_SYNC_USER_ADPCMLOOP | AX_SYNC_USER_SRCSELECT |
                                 AX_SYNC_USER_SRC;

// The output and its pacing (AXOutput.cpp): started by AXInitSpecifyMem, stopped
// by AXQuit (outside the interrupt lock).
void AXHostStartOutput();
void AXHostStopOutput();
// Hands one mixed frame to the open output.
void AXHostWriteOutput(const int16_t* Samples, uint32_t Frames);
