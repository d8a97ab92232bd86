// An expanded heap's allocation and free without the handle and argument
// checks of MEM.h: for an allocator that calls them only with expanded heap
// handles it built and alignments it knows to be valid (the console
// allocator's fast path). Placement is that of the checked calls.
#pragma once

#include "Platform/MEM/MEMHeapHead.h"

// MEMAllocFromExpHeapEx with a positive alignment that is a power of two and
// at least MEM_MIN_ALIGNMENT.
void* MEMiAllocFromExpHeapLow(MEMHeapHandle heap, uint32_t size, uintptr_t alignment);
// MEMFreeToExpHeap for a block that is not null.
void MEMiFreeToExpHeap(MEMHeapHandle heap, void* memBlock);
