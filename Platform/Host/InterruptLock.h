// "Interrupts disabled" on this host: one process-wide recursive lock. Every
// platform callback (reset, power, disc reads, audio frames) holds it while it runs.
#pragma once

#include <mutex>

std::recursive_mutex& HostInterruptLock();
