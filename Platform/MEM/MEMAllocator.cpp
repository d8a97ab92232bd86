/*
 * Each allocator record carries a pointer to a constant alloc/free table, chosen when it is set
 * up, so callers allocate and free without knowing the heap's kind.
 */
#include "Platform/MEM/MEM.h"

namespace {

void* AllocUnit(MEMAllocator* A, uint32_t Size) {
  MEMHeapHandle Heap = static_cast<MEMHeapHandle>(A->pHeap);
  // The unit heap's call takes no size, so the limit is checked here: 24-byte units lying 32 apart
  // still refuse 25.
  return Size <= MEMGetMemBlockSizeForUnitHeap(Heap) ? MEMAllocFromUnitHeap(Heap) : nullptr;
}

void FreeUnit(MEMAllocator* A, void* Block) { MEMFreeToUnitHeap(static_cast<MEMHeapHandle>(A->pHeap), Block); }

void* AllocExp(MEMAllocator* A, uint32_t Size) {
  return MEMAllocFromExpHeapEx(static_cast<MEMHeapHandle>(A->pHeap), Size, int(A->heapParam1));
}

void FreeExp(MEMAllocator* A, void* Block) { MEMFreeToExpHeap(static_cast<MEMHeapHandle>(A->pHeap), Block); }

const MEMAllocatorFunc UnitFuncs = {AllocUnit, FreeUnit};
const MEMAllocatorFunc ExpFuncs = {AllocExp, FreeExp};

}  // namespace

void MEMInitAllocatorForUnitHeap(MEMAllocator* allocator, MEMHeapHandle heap) {
  allocator->pFunc = &UnitFuncs;
  allocator->pHeap = heap;
  allocator->heapParam1 = 0;
  allocator->heapParam2 = 0;
}

void MEMInitAllocatorForExpHeap(MEMAllocator* allocator, MEMHeapHandle heap, int alignment) {
  allocator->pFunc = &ExpFuncs;
  allocator->pHeap = heap;
  // A negative alignment survives the round trip through unsigned: -32 is kept as 0xFFFFFFE0 and
  // AllocExp's cast restores it, so the highest fitting range is still taken.
  allocator->heapParam1 = uint32_t(alignment);
  allocator->heapParam2 = 0;
}

// One of the two init calls must have filled the record first; pFunc is followed unchecked.
void* MEMAllocFromAllocator(MEMAllocator* allocator, uint32_t size) {
  return allocator->pFunc->pfAlloc(allocator, size);
}

void MEMFreeToAllocator(MEMAllocator* allocator, void* memBlock) { allocator->pFunc->pfFree(allocator, memBlock); }
