// VI: the video interface's gamma and screen dimming, kept as state. The frame
// presenter reads it; tests set the dimming count.
#pragma once

#include <cstdint>

// Sets the gamma setting that the next VIFlush applies.
void VISetGamma(int Gamma);
// Applies the settings made since the last flush.
void VIFlush();
// The console's count down to dimming the screen: 0 while the screen is dimmed.
uint32_t VIGetDimmingCount();

// The gamma setting applied by the last VIFlush (-1 before the first).
int HostVIGetAppliedGamma();
// Sets what VIGetDimmingCount returns (1, "not dimmed", at start).
void HostVISetDimmingCount(uint32_t Count);
