/*
 * Performs cache transfers as immediate copies and records them per thread. A load appends its
 * byte count and a store raises a counter; HostLCResetCounters clears both but leaves the buffer
 * and register values alone.
 */
#include "Platform/OS/OSLockedCache.h"

#include <cstring>

namespace {

struct FLockedCache {
  alignas(32) uint8_t Bytes[LC_SIZE];
  std::vector<uint32_t> LoadSizes;
  uint32_t Stores = 0;
  // Row 0 is register 6, row 1 register 7.
  uint32_t Gqr[2][4] = {};
};

thread_local FLockedCache GLockedCache;

}  // namespace

void LCEnable() {}

void* LCGetBase() { return GLockedCache.Bytes; }

void LCLoadData(void* Dest, const void* Src, uint32_t Bytes) {
  if (Bytes) memmove(Dest, Src, Bytes);
  // A load of zero bytes copies nothing but is still recorded.
  GLockedCache.LoadSizes.push_back(Bytes);
}

void LCStoreData(void* Dest, const void* Src, uint32_t Bytes) {
  if (Bytes) memmove(Dest, Src, Bytes);
  GLockedCache.Stores++;
}

uint32_t LCLoadBlocks(void* Dest, const void* Src, uint32_t Blocks) {
  if (Blocks) memmove(Dest, Src, size_t(Blocks) * 32);
  GLockedCache.LoadSizes.push_back(Blocks * 32);
  return 1;
}

uint32_t LCQueueLength() { return 0; }

void LCQueueWait(uint32_t) {}

void GQRSetup6(uint32_t LoadScale, uint32_t LoadType, uint32_t StoreScale, uint32_t StoreType) {
  const uint32_t Values[4] = {LoadScale, LoadType, StoreScale, StoreType};
  memcpy(GLockedCache.Gqr[0], Values, sizeof(Values));
}

void GQRSetup7(uint32_t LoadScale, uint32_t LoadType, uint32_t StoreScale, uint32_t StoreType) {
  const uint32_t Values[4] = {LoadScale, LoadType, StoreScale, StoreType};
  memcpy(GLockedCache.Gqr[1], Values, sizeof(Values));
}

// The reference is to the live list, so later loads and resets on this thread change what the
// caller sees.
const std::vector<uint32_t>& HostLCLoadSizes() { return GLockedCache.LoadSizes; }

uint32_t HostLCStoreCount() { return GLockedCache.Stores; }

void HostLCResetCounters() {
  GLockedCache.LoadSizes.clear();
  GLockedCache.Stores = 0;
}
