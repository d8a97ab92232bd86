// KPAD: the Wii Remote reader's set-up calls, kept as state until controller
// input exists.
#pragma once

#include <cstdint>

void KPADInit();
// Turns the pointer (the remote's camera) of a channel on or off.
void KPADEnableDPD(int32_t Channel);
void KPADDisableDPD(int32_t Channel);

bool HostKPADInitialised();
// Whether the channel's pointer is on (on until KPADDisableDPD).
bool HostKPADDPDEnabled(int32_t Channel);
