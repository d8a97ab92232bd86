/*
 * The lock is built on first call, and its holder may relock it.
 */
#include "Platform/Host/InterruptLock.h"

std::recursive_mutex& HostInterruptLock() {
  static std::recursive_mutex Lock;
  return Lock;
}
