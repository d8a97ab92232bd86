// An expanded heap's allocation and free without the handle and argument
// checks of MEM.h: for an allocator that calls them only with expanded heap
// handles it built and alignments it knows to be valid (the console
// allocator's fast path). Placement is that of the checked calls.
#pragma once

#include "Platform/MEM/MEMHeapHead.h"

// MEMAllocFromExpHeapEx with a positive alignment that is a power of two and
// at least MEM_MIN_ALIGNMENT. When no block fits, the answer of the heap's
// full call (MEMiSetExpHeapFull) for the same size, or null without one.
void* MEMiAllocFromExpHeapLow(MEMHeapHandle heap, uint32_t size, uintptr_t alignment);
// The usable size of a block asked for size bytes: size rounded up to
// MEM_MIN_ALIGNMENT, a whole unit for 0.
inline uintptr_t MEMiExpHeapUsableSize(uint32_t size) { return MEMRoundUp(size ? size : 1, MEM_MIN_ALIGNMENT); }
// MEMiAllocFromExpHeapLow for an allocator that keeps the usable size of its
// requests: usable is MEMiExpHeapUsableSize(size), size what the full call
// is given.
void* MEMiAllocFromExpHeapUsable(MEMHeapHandle heap, uintptr_t usable, uintptr_t alignment, uint32_t size);
// An expanded heap's bins (its bookkeeping in host memory), valid while the
// heap lives: what MEMiAllocSmallFromExpHeap takes in place of the handle, so
// that it reads no more than the bins to carve a block.
struct MEMiExpHeapBins;
MEMiExpHeapBins* MEMiGetExpHeapBins(MEMHeapHandle heap);
// Static storage for the bins of one expanded heap at a time, at an address
// the linker fixes: an allocator whose heap holds them names its bins without
// loading a pointer first.
extern unsigned char MEMiFixedExpHeapBinsStorage[];
inline MEMiExpHeapBins* MEMiFixedExpHeapBins() { return reinterpret_cast<MEMiExpHeapBins*>(MEMiFixedExpHeapBinsStorage); }
// MEMCreateExpHeapEx, with the heap's bins in the fixed storage when no
// other heap holds them (MEMiGetExpHeapBins tells whether it got them; a
// heap built where a heap left alive was takes over that heap's bins).
// Placement is the same either way.
MEMHeapHandle MEMiCreateExpHeapFixedBins(void* startAddress, uint32_t size);
// The largest usable size MEMiAllocSmallFromExpHeap takes.
constexpr uintptr_t MEM_EXP_HEAP_SMALL_MAX = 512;
// MEMiAllocFromExpHeapUsable at MEM_MIN_ALIGNMENT for a usable size of at
// most MEM_EXP_HEAP_SMALL_MAX, of the heap whose bins are given.
void* MEMiAllocSmallFromExpHeap(MEMiExpHeapBins* bins, uintptr_t usable, uint32_t size);
// What MEMiAllocFromExpHeapLow answers when the heap has no block for a
// request: Full(context, size). The allocator above the heap passes its
// fallback here, so its own call of the heap is its last step. Building the
// heap clears it; a null Full leaves the answer null.
typedef void* (*MEMiExpHeapFullFunc)(void* context, uint32_t size);
void MEMiSetExpHeapFull(MEMHeapHandle heap, MEMiExpHeapFullFunc full, void* context);
// MEMFreeToExpHeap for a block that is not null.
void MEMiFreeToExpHeap(MEMHeapHandle heap, void* memBlock);
