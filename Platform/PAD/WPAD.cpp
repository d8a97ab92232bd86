/*
 * Holds the state that the library calls set and the host side reads back: the allocator pair, a
 * connect callback per channel, the init flag and the pointer switches. Each value is an atomic of
 * its own, so threads may set and read them without a lock. A channel out of range is ignored or
 * answered with null or false.
 */
#include "Platform/PAD/KPAD.h"
#include "Platform/PAD/WPAD.h"

#include "Platform/OS/OS.h"

#include <atomic>

namespace {

std::atomic<WPADAlloc> GAlloc{nullptr};
std::atomic<WPADFree> GFree{nullptr};
std::atomic<WPADConnectCallback> GConnect[WPAD_MAX_CONTROLLERS];
std::atomic<bool> GKPADInit{false};
// Kept as off flags, so the zero start value leaves the pointers on.
std::atomic<bool> GDPDOff[WPAD_MAX_CONTROLLERS];

bool ValidChannel(int32_t Channel) { return Channel >= 0 && Channel < WPAD_MAX_CONTROLLERS; }

}  // namespace

uint32_t WPADGetWorkMemorySize() { return 32768; }

void WPADRegisterAllocator(WPADAlloc Alloc, WPADFree Free) {
  GAlloc.store(Alloc);
  GFree.store(Free);
}

WPADConnectCallback WPADSetConnectCallback(int32_t Channel, WPADConnectCallback Callback) {
  return ValidChannel(Channel) ? GConnect[Channel].exchange(Callback) : nullptr;
}

WPADAlloc HostWPADGetAlloc() { return GAlloc.load(); }

WPADFree HostWPADGetFree() { return GFree.load(); }

void HostWPADSignalConnect(int32_t Channel, int32_t Reason) {
  if (!ValidChannel(Channel)) return;
  const int Level = OSDisableInterrupts();
  // Loaded once, so a callback swapped out meanwhile cannot turn null between test and call.
  if (WPADConnectCallback Callback = GConnect[Channel].load()) Callback(Channel, Reason);
  OSRestoreInterrupts(Level);
}

void KPADInit() { GKPADInit.store(true); }

void KPADEnableDPD(int32_t Channel) {
  if (ValidChannel(Channel)) GDPDOff[Channel].store(false);
}

void KPADDisableDPD(int32_t Channel) {
  if (ValidChannel(Channel)) GDPDOff[Channel].store(true);
}

bool HostKPADInitialised() { return GKPADInit.load(); }

bool HostKPADDPDEnabled(int32_t Channel) { return ValidChannel(Channel) && !GDPDOff[Channel].load(); }
