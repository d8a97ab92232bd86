// WPAD: the Orb Remote library (channels 0 to 3). On this host the remotes are
// fed by an input source (Platform/PAD/PadHost.h): keyboard, mouse and game
// controllers through SDL, an input script, or none.
//
// Every call may come from any thread; connect callbacks run with interrupts
// disabled, as the library runs them on the console.
#pragma once

#include <cstdint>

constexpr int32_t WPAD_MAX_CONTROLLERS = 4;

// Result codes of WPADProbe and WPADGetInfo.
constexpr int32_t WPAD_ERR_NONE = 0;
constexpr int32_t WPAD_ERR_NO_CONTROLLER = -1;
constexpr int32_t WPAD_ERR_BUSY = -2;

// Device types that WPADProbe reports: a remote alone, a remote with a SideStick,
// nothing on the channel.
constexpr uint32_t WPAD_DEV_CORE = 0;
constexpr uint32_t WPAD_DEV_SIDESTICK = 1;
constexpr uint32_t WPAD_DEV_NONE = 255;

// Remote and SideStick button bits (held, pressed and released masks of KPAD).
constexpr uint32_t WPAD_BUTTON_LEFT = 0x0001;
constexpr uint32_t WPAD_BUTTON_RIGHT = 0x0002;
constexpr uint32_t WPAD_BUTTON_DOWN = 0x0004;
constexpr uint32_t WPAD_BUTTON_UP = 0x0008;
constexpr uint32_t WPAD_BUTTON_PLUS = 0x0010;
constexpr uint32_t WPAD_BUTTON_2 = 0x0100;
constexpr uint32_t WPAD_BUTTON_1 = 0x0200;
constexpr uint32_t WPAD_BUTTON_B = 0x0400;
constexpr uint32_t WPAD_BUTTON_A = 0x0800;
constexpr uint32_t WPAD_BUTTON_MINUS = 0x1000;
constexpr uint32_t WPAD_BUTTON_Z = 0x2000;  // SideStick
constexpr uint32_t WPAD_BUTTON_C = 0x4000;  // SideStick
constexpr uint32_t WPAD_BUTTON_HOME = 0x8000;
constexpr uint32_t WPAD_SIDESTICK_BUTTONS = WPAD_BUTTON_Z | WPAD_BUTTON_C;

// Motor commands of WPADControlMotor.
constexpr uint32_t WPAD_MOTOR_STOP = 0;
constexpr uint32_t WPAD_MOTOR_RUMBLE = 1;

// Battery levels run from 0 (empty) to 4 (full).
constexpr uint8_t WPAD_BATTERY_FULL = 4;

struct WPADInfo {
  uint8_t Battery;  // 0 (empty) to 4 (full)
  uint8_t SideStick;  // 1 when a SideStick is attached
  uint8_t Motor;    // 1 while the motor runs
  uint8_t DPD;      // 1 while the pointer is on
};

typedef void* (*WPADAlloc)(uint32_t Size);
typedef int (*WPADFree)(void* Block);
// Reason 0 (WPAD_ERR_NONE): a remote connected on the channel; -1
// (WPAD_ERR_NO_CONTROLLER): it went away.
typedef void (*WPADConnectCallback)(int32_t Channel, int32_t Reason);

// Bytes of work memory the library takes from its allocator.
uint32_t WPADGetWorkMemorySize();
void WPADRegisterAllocator(WPADAlloc Alloc, WPADFree Free);
// Installs the channel's connect callback; returns the one before (null for a bad channel).
WPADConnectCallback WPADSetConnectCallback(int32_t Channel, WPADConnectCallback Callback);
// WPAD_ERR_NONE with the device type when a remote is on the channel, else
// WPAD_ERR_NO_CONTROLLER (type WPAD_DEV_NONE), or WPAD_ERR_BUSY while the
// remote cannot answer. Type may be null.
int32_t WPADProbe(int32_t Channel, uint32_t* Type);
// The remote's state (battery among it); the same result codes as WPADProbe.
// Info is filled only on WPAD_ERR_NONE.
int32_t WPADGetInfo(int32_t Channel, WPADInfo* Info);
// Switches the channel's rumble motor (WPAD_MOTOR_STOP or WPAD_MOTOR_RUMBLE).
void WPADControlMotor(int32_t Channel, uint32_t Command);
// Drops the remote on the channel: the connect callback runs with
// WPAD_ERR_NO_CONTROLLER, and the channel stays empty until the remote
// connects again.
void WPADDisconnect(int32_t Channel);

WPADAlloc HostWPADGetAlloc();
WPADFree HostWPADGetFree();
// Runs the channel's connect callback with interrupts disabled, as the library
// does when a remote connects (Reason 0) or disconnects (-1), and records it
// (Platform/PAD/PadHost.h). Does not change whether the channel is connected.
void HostWPADSignalConnect(int32_t Channel, int32_t Reason);
