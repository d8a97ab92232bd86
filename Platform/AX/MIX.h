// MIX: the console's per-voice mixer settings on top of AX: an input level and a
// fader in 0.1 dB (-904 silent .. +60), and a pan (0 left .. 127 right, 64 about
// centre) with constant power: left cos(pi p / 254), right sin(pi p / 254). The
// aux sends and the surround span are kept and not mixed (the host has no
// effects). Settings take effect from the next audio frame; MIXUpdateSettings has
// nothing left to do. A voice without an initialised channel is not heard.
// Every call takes the interrupt lock.
#pragma once

#include <cstdint>

struct AXVPB;

constexpr int MIX_DB_SILENT = -904;
constexpr int MIX_DB_MAX = 60;

// The host keeps channels in its own storage; Memory is not used.
void MIXInitSpecifyMem(void* Memory);
void MIXQuit();

void MIXInitChannel(AXVPB* Voice, uint32_t Mode, int Input, int AuxA, int AuxB, int AuxC, int Pan, int Span,
                    int Fader);
void MIXReleaseChannel(AXVPB* Voice);
void MIXSetInput(AXVPB* Voice, int Input);
void MIXSetPan(AXVPB* Voice, int Pan);
void MIXUpdateSettings();

// Host: the linear gain of a level in 0.1 dB (0 at -904 and below).
double MIXHostDbToGain(int Db);
// Host (tests): a voice's channel pan and input level (64 and -904 without one).
int MIXHostGetPan(const AXVPB* Voice);
int MIXHostGetInput(const AXVPB* Voice);
