#include "Platform/VI/VI.h"

#include <atomic>

namespace {
std::atomic<int> GPendingGamma{-1};
std::atomic<int> GAppliedGamma{-1};
std::atomic<uint32_t> GDimmingCount{1};
}  // namespace

void VISetGamma(int Gamma) { GPendingGamma.store(Gamma); }

void VIFlush() {
  const int Pending = GPendingGamma.load();
  if (Pending >= 0) GAppliedGamma.store(Pending);
}

uint32_t VIGetDimmingCount() { return GDimmingCount.load(); }

int HostVIGetAppliedGamma() { return GAppliedGamma.load(); }

void HostVISetDimmingCount(uint32_t Count) { GDimmingCount.store(Count); }
