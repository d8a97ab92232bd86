// MEM: heaps over caller-given memory ranges. A unit heap hands out blocks of one
// fixed size; an expanded heap hands out blocks of any size, reports a block's
// usable size and resizes blocks in place. An allocator record binds a heap (and
// for an expanded heap an alignment) behind one alloc/free pair.
//
// A heap's handle is the address of its bookkeeping at the start of its range, so
// handles of heaps built one after another ascend with their ranges.
//
// On this host every alignment is at least 16 bytes (pointers are 8 bytes wide; the
// console's 4 would misalign them): smaller alignments given here become 16, and a
// unit heap's units lie 16 or more bytes apart. The heaps take no lock (only
// building and destroying an expanded heap do, for its size bins, which live in
// host memory beside the heap); heap options (the optFlag arguments) are not
// supported and must be 0.
#pragma once

#include <cstdint>

struct MEMiHeapHead;
typedef MEMiHeapHead* MEMHeapHandle;
constexpr MEMHeapHandle MEM_HEAP_INVALID_HANDLE = nullptr;

// The smallest alignment of any heap or block on this host.
constexpr int MEM_MIN_ALIGNMENT = 16;

// Bytes a unit heap of unitNum units of unitSize bytes needs, bookkeeping included:
// alignment + 64 + unitNum × (unitSize rounded up to the alignment), with the
// alignment raised to at least 16.
uint32_t MEMCalcHeapSizeForUnitHeap(uint32_t unitSize, uint32_t unitNum, int alignment);

// Builds a unit heap in [startAddress, startAddress + heapSize); every unit is
// aligned to alignment (a power of two). Returns MEM_HEAP_INVALID_HANDLE when not
// even one unit fits.
MEMHeapHandle MEMCreateUnitHeapEx(void* startAddress, uint32_t heapSize, uint32_t unitSize, int alignment,
                                  uint16_t optFlag);
inline MEMHeapHandle MEMCreateUnitHeap(void* startAddress, uint32_t heapSize, uint32_t unitSize) {
  return MEMCreateUnitHeapEx(startAddress, heapSize, unitSize, 4, 0);
}
// Destroys the heap; returns the start address it was built at.
void* MEMDestroyUnitHeap(MEMHeapHandle heap);
// A free unit, or null when every unit is in use.
void* MEMAllocFromUnitHeap(MEMHeapHandle heap);
// Gives a unit back (null is ignored). The next allocation returns it first.
void MEMFreeToUnitHeap(MEMHeapHandle heap, void* memBlock);
// The unit size the heap was built with (its units may lie further apart).
uint32_t MEMGetMemBlockSizeForUnitHeap(MEMHeapHandle heap);
uint32_t MEMCountFreeBlockForUnitHeap(MEMHeapHandle heap);

// Builds an expanded heap in [startAddress, startAddress + size). Returns
// MEM_HEAP_INVALID_HANDLE when the range is too small for bookkeeping and one block.
MEMHeapHandle MEMCreateExpHeapEx(void* startAddress, uint32_t size, uint16_t optFlag);
inline MEMHeapHandle MEMCreateExpHeap(void* startAddress, uint32_t size) {
  return MEMCreateExpHeapEx(startAddress, size, 0);
}
// Destroys the heap; returns the start address it was built at.
void* MEMDestroyExpHeap(MEMHeapHandle heap);
// A block of at least size bytes (its usable size is size rounded up to 16; a size
// of 0 gets a 16-byte block) aligned to |alignment|. A positive alignment takes the
// lowest free range that fits, a negative one the highest. Null when nothing fits.
void* MEMAllocFromExpHeapEx(MEMHeapHandle heap, uint32_t size, int alignment);
inline void* MEMAllocFromExpHeap(MEMHeapHandle heap, uint32_t size) { return MEMAllocFromExpHeapEx(heap, size, 4); }
// Gives a block back (null is ignored); neighbouring free ranges merge.
void MEMFreeToExpHeap(MEMHeapHandle heap, void* memBlock);
// The usable size of a block.
uint32_t MEMGetSizeForMBlockExpHeap(const void* memBlock);
// Grows or shrinks a block in place to at least size bytes. Returns the new usable
// size, or 0 (block unchanged) when it cannot grow in place.
uint32_t MEMResizeForMBlockExpHeap(MEMHeapHandle heap, void* memBlock, uint32_t size);
// Sum of the usable sizes of the free ranges.
uint32_t MEMGetTotalFreeSizeForExpHeap(MEMHeapHandle heap);

struct MEMAllocator;
typedef void* (*MEMFuncAllocatorAlloc)(MEMAllocator* allocator, uint32_t size);
typedef void (*MEMFuncAllocatorFree)(MEMAllocator* allocator, void* memBlock);

struct MEMAllocatorFunc {
  MEMFuncAllocatorAlloc pfAlloc;
  MEMFuncAllocatorFree pfFree;
};

struct MEMAllocator {
  const MEMAllocatorFunc* pFunc;
  void* pHeap;
  uint32_t heapParam1;  // expanded heap: the alignment
  uint32_t heapParam2;
};

// A unit heap's allocator refuses sizes above the unit size.
void MEMInitAllocatorForUnitHeap(MEMAllocator* allocator, MEMHeapHandle heap);
void MEMInitAllocatorForExpHeap(MEMAllocator* allocator, MEMHeapHandle heap, int alignment);
void* MEMAllocFromAllocator(MEMAllocator* allocator, uint32_t size);
void MEMFreeToAllocator(MEMAllocator* allocator, void* memBlock);
