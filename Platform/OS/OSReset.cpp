#include "OS/OS.h"

#include <atomic>
#include <cstdio>
#include <unistd.h>

namespace {

std::atomic<OSResetCallback> GResetCallback{nullptr};
std::atomic<OSPowerCallback> GPowerCallback{nullptr};

void Press(std::atomic<void (*)()>& Slot, int Signal) {
  const int Level = OSDisableInterrupts();
  if (void (*Callback)() = Slot.load()) {
    Callback();
  } else {
    // No callback installed yet: the button ends the program as the signal would.
    fflush(nullptr);
    _exit(128 + Signal);
  }
  OSRestoreInterrupts(Level);
}

}  // namespace

OSResetCallback OSSetResetCallback(OSResetCallback Callback) {
  const int Level = OSDisableInterrupts();
  OSResetCallback Old = GResetCallback.exchange(Callback);
  OSRestoreInterrupts(Level);
  return Old;
}

OSPowerCallback OSSetPowerCallback(OSPowerCallback Callback) {
  const int Level = OSDisableInterrupts();
  OSPowerCallback Old = GPowerCallback.exchange(Callback);
  OSRestoreInterrupts(Level);
  return Old;
}

void HostPressReset(int Signal) { Press(GResetCallback, Signal); }

void HostPressPower(int Signal) { Press(GPowerCallback, Signal); }
