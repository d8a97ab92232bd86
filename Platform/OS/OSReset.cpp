/*
 * Handles the reset and power buttons and the program's ways out. A button press runs the
 * installed callback, or ends the process when there is none. Restart, shutdown and return to menu
 * each call the exit hook first; restart then executes the program again, while the other two
 * flush and exit with 0.
 */
#include "Platform/OS/OS.h"

#include "Platform/Host/HostError.h"
#include "Platform/Host/HostSettings.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::atomic<OSResetCallback> GResetCallback{nullptr};
std::atomic<OSPowerCallback> GPowerCallback{nullptr};
std::atomic<HostOSExitHook> GExitHook{nullptr};

void CallExitHook(EHostOSExit Exit) {
  if (HostOSExitHook Hook = GExitHook.load()) Hook(Exit);
}

// Interrupts stay disabled while the callback runs, and the setters swap callbacks under the same
// guard.
void Press(std::atomic<void (*)()>& Slot, int Signal) {
  const int Level = OSDisableInterrupts();
  if (void (*Callback)() = Slot.load()) {
    Callback();
  } else {
    // No callback installed yet: the button ends the program as the signal would.
    fflush(nullptr);
    // The shell's convention for death by signal: signal 2 gives exit code 130.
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

// Returns only when execv fails, with errno set. Buffered output is flushed first because a
// successful execv discards it.
void HostExecSelf(char* const* Argv) {
  fflush(nullptr);
  execv("/proc/self/exe", Argv);
}

HostOSExitHook HostSetOSExitHook(HostOSExitHook Hook) { return GExitHook.exchange(Hook); }

void OSRestart(uint32_t) {
  CallExitHook(EHostOSExit::Restart);
  std::vector<char*> Argv;
  Argv.push_back(program_invocation_name);
  for (const std::string& Option : HostSettings().Options) Argv.push_back(const_cast<char*>(Option.c_str()));
  Argv.push_back(nullptr);
  HostExecSelf(Argv.data());
  HostStop(HOST_EXIT_CANNOT_RUN, std::string("cannot restart ") + program_invocation_name + ": " + strerror(errno));
}

namespace {

[[noreturn]] void EndProcess() {
  // _exit does not flush stdio, so buffered output would be lost without this.
  fflush(nullptr);
  _exit(0);
}

}  // namespace

void OSShutdownSystem() {
  CallExitHook(EHostOSExit::Shutdown);
  EndProcess();
}

void OSReturnToMenu() {
  CallExitHook(EHostOSExit::ReturnToMenu);
  EndProcess();
}
