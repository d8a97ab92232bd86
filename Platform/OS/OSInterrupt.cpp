#include "Platform/OS/OS.h"

#include "Platform/Host/InterruptLock.h"

namespace {
thread_local int GDisableDepth = 0;
}

int OSDisableInterrupts() {
  HostInterruptLock().lock();
  return ++GDisableDepth == 1 ? 1 : 0;
}

int OSRestoreInterrupts(int) {
  // An unpaired restore would release a lock this thread does not hold.
  if (GDisableDepth > 0) {
    --GDisableDepth;
    HostInterruptLock().unlock();
  }
  return 0;
}
