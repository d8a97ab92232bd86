// The locked cache and the paired-single quantisation registers. On the console
// the locked cache is 16 KB of the data cache used as scratch memory, filled and
// emptied by DMA; here it is a thread-local 16 KB buffer and every transfer is a
// plain copy done at once, so the queue is always empty. Transfers are counted
// for tests. Any thread may use its own locked cache.
#pragma once

#include <cstdint>
#include <vector>

enum { LC_SIZE = 16384 };

// Makes the calling thread's locked cache usable.
void LCEnable();
// The start of the calling thread's locked cache (32-byte aligned).
void* LCGetBase();
// Moves Bytes from Src to Dest (one of them inside the locked cache).
void LCLoadData(void* Dest, const void* Src, uint32_t Bytes);
void LCStoreData(void* Dest, const void* Src, uint32_t Bytes);
// Moves whole 32-byte blocks; returns the number of transfers queued.
uint32_t LCLoadBlocks(void* Dest, const void* Src, uint32_t Blocks);
// Transfers still in flight: always 0 here.
uint32_t LCQueueLength();
// Waits until at most Length transfers are in flight.
void LCQueueWait(uint32_t Length);

// The quantisation registers 6 and 7 that paired-single loads and stores use
// (load type and scale, store type and scale). Kept for the callers; the host
// code converts explicitly.
void GQRSetup6(uint32_t LoadScale, uint32_t LoadType, uint32_t StoreScale, uint32_t StoreType);
void GQRSetup7(uint32_t LoadScale, uint32_t LoadType, uint32_t StoreScale, uint32_t StoreType);

// Test hooks: the byte counts of every load into the locked cache (LCLoadData and
// LCLoadBlocks) of the calling thread since the last reset, and the number of
// stores.
const std::vector<uint32_t>& HostLCLoadSizes();
uint32_t HostLCStoreCount();
void HostLCResetCounters();
