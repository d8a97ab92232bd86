/*
 * Turns process signals into button presses on an ordinary thread, which may take locks.
 * HostStartSignalWatcher blocks the set and starts Watch, which waits on that same set for the
 * life of the process.
 */
#include "Platform/Host/SignalWatcher.h"

#include "Platform/OS/OS.h"

#include <csignal>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace {

sigset_t ButtonSignals() {
  sigset_t Set;
  sigemptyset(&Set);
  sigaddset(&Set, SIGHUP);
  sigaddset(&Set, SIGINT);
  sigaddset(&Set, SIGTERM);
  return Set;
}

void Watch(sigset_t Set) {
  for (;;) {
    int Signal = 0;
    if (sigwait(&Set, &Signal) != 0) continue;
    if (Signal == SIGHUP)
      HostPressReset(Signal);
    else
      HostPressPower(Signal);
  }
}

}  // namespace

void HostStartSignalWatcher() {
  static std::once_flag Once;
  std::call_once(Once, [] {
    const sigset_t Set = ButtonSignals();
    // Blocking comes before the thread starts, so the watcher inherits the mask that sigwait
    // relies on.
    pthread_sigmask(SIG_BLOCK, &Set, nullptr);
    std::thread(Watch, Set).detach();
  });
}

void HostAnnounceSignalWatcher() {
  HostStartSignalWatcher();
  static std::once_flag Once;
  std::call_once(Once, [] { OSReport("Init: Ready for reset (SIGHUP) and power (SIGINT, SIGTERM)\n"); });
}
