// WPAD: the Wii Remote library's set-up calls, kept as state until controller
// input exists (channels 0 to 3).
#pragma once

#include <cstdint>

constexpr int32_t WPAD_MAX_CONTROLLERS = 4;

typedef void* (*WPADAlloc)(uint32_t Size);
typedef int (*WPADFree)(void* Block);
// Reason 0: a remote connected on the channel.
typedef void (*WPADConnectCallback)(int32_t Channel, int32_t Reason);

// Bytes of work memory the library takes from its allocator.
uint32_t WPADGetWorkMemorySize();
void WPADRegisterAllocator(WPADAlloc Alloc, WPADFree Free);
// Installs the channel's connect callback; returns the one before (null for a bad channel).
WPADConnectCallback WPADSetConnectCallback(int32_t Channel, WPADConnectCallback Callback);

WPADAlloc HostWPADGetAlloc();
WPADFree HostWPADGetFree();
// Runs the channel's connect callback with interrupts disabled, as the library
// does when a remote connects (Reason 0) or disconnects.
void HostWPADSignalConnect(int32_t Channel, int32_t Reason);
