// PAD: the classic pads on ports 0 to 3, buttons only (the sticks and triggers
// read 0). On this host only an input script feeds them.
#pragma once

#include <cstdint>

constexpr int32_t PAD_MAX_CONTROLLERS = 4;

constexpr int8_t PAD_ERR_NONE = 0;
constexpr int8_t PAD_ERR_NO_CONTROLLER = -1;

constexpr uint16_t PAD_BUTTON_LEFT = 0x0001;
constexpr uint16_t PAD_BUTTON_RIGHT = 0x0002;
constexpr uint16_t PAD_BUTTON_DOWN = 0x0004;
constexpr uint16_t PAD_BUTTON_UP = 0x0008;
constexpr uint16_t PAD_TRIGGER_Z = 0x0010;
constexpr uint16_t PAD_TRIGGER_R = 0x0020;
constexpr uint16_t PAD_TRIGGER_L = 0x0040;
constexpr uint16_t PAD_BUTTON_A = 0x0100;
constexpr uint16_t PAD_BUTTON_B = 0x0200;
constexpr uint16_t PAD_BUTTON_X = 0x0400;
constexpr uint16_t PAD_BUTTON_Y = 0x0800;
constexpr uint16_t PAD_BUTTON_START = 0x1000;

struct PADStatus {
  uint16_t Button;  // PAD_BUTTON_* and PAD_TRIGGER_* bits held
  int8_t Err;       // PAD_ERR_NONE, or PAD_ERR_NO_CONTROLLER for an empty port
};

void PADInit();
// Fills Status[0..3] with the four ports' buttons as they are now.
void PADRead(PADStatus Status[PAD_MAX_CONTROLLERS]);

// Host additions
bool HostPADInitialised();
