// KPAD: the Orb Remote reader. Each channel delivers samples at the host sample
// rate (Platform/PAD/PadHost.h); KPADRead hands out those made since the last
// read, newest first, at most 16 (older ones are lost, as on the console).
//
// KPADRead may be called from any thread (the loading-screen thread reads one
// sample per frame while the main thread loads).
#pragma once

#include <cstdint>

constexpr uint32_t KPAD_MAX_SAMPLES = 16;

struct KPADVec2 {
  float x, y;
};
struct KPADVec3 {
  float x, y, z;
};

// One sample of a remote. The layout is this host's.
struct KPADStatus {
  uint32_t Held;      // WPAD_BUTTON_* bits held in this sample
  uint32_t Pressed;   // held now, not in the sample before
  uint32_t Released;  // held in the sample before, not now
  KPADVec3 Acc;       // the remote's acceleration in g
  float AccValue;     // its magnitude
  float AccSpeed;     // the length of its change since the sample before
  KPADVec2 Pos;       // the pointer, -1 to 1 on both axes (y = -1 at the top); the
                      // last valid position while the pointer is invalid
  uint8_t DevType;    // WPAD_DEV_SIDESTICK (1) when a SideStick is attached, else WPAD_DEV_CORE
  uint8_t PointerValid;  // 1 when the remote sees the screen and its pointer is on
  KPADVec2 Stick;        // the SideStick stick, -1 to 1 (up and right positive); 0 without one
  KPADVec3 SideStickAcc;   // the SideStick's acceleration in g; 0 without one
  float SideStickAccValue;  // its magnitude
  float SideStickAccSpeed;  // the length of its change since the sample before
};

void KPADInit();
// Reads the channel's samples made since the last read, newest first, at most
// Length (and at most 16); returns how many. 0 when none were made or no remote
// is on the channel; the buffer is then left as it was.
int32_t KPADRead(int32_t Channel, KPADStatus* Samples, uint32_t Length);
// The remote's acceleration filter: a change no larger than PlayRadius (in g)
// keeps the last value; a larger one moves the value by Sensitivity times the
// change. (0, 1) passes the acceleration through unchanged; that is the default.
void KPADSetAccParam(int32_t Channel, float PlayRadius, float Sensitivity);
// Turns the pointer (the remote's camera) of a channel on or off; while it is
// off every sample's pointer is invalid.
void KPADEnableDPD(int32_t Channel);
void KPADDisableDPD(int32_t Channel);

bool HostKPADInitialised();
// Whether the channel's pointer is on (on until KPADDisableDPD).
bool HostKPADDPDEnabled(int32_t Channel);
