// Unit heaps. Units never handed out yet are taken in address order from a
// running pointer; units given back go on a free list and are reused first. So
// building a heap touches only its bookkeeping, not the memory of its units.
#include "Platform/MEM/MEMUnitHeapFast.h"

#include <new>

namespace {

typedef MEMiUnitHeapHead FUnitHeapHead;

// A heap of another kind, a destroyed heap and null all come back as null here, so the calls below
// need just one test.
FUnitHeapHead* Unit(MEMHeapHandle Heap) {
  FUnitHeapHead* H = static_cast<FUnitHeapHead*>(Heap);
  return H && H->Signature == MEM_UNIT_HEAP_SIGNATURE ? H : nullptr;
}

}  // namespace

uint32_t MEMCalcHeapSizeForUnitHeap(uint32_t unitSize, uint32_t unitNum, int alignment) {
  const uintptr_t Align = MEMHostAlignment(alignment);
  if (!Align) return 0;
  // A unit size of 0 counts as 1, so the stride is never 0. With Align 64, units of 100 bytes lie
  // 128 apart.
  const uint64_t Stride = MEMRoundUp(unitSize ? unitSize : 1, Align);
  // Align covers the padding before the first unit and 64 the bookkeeping. The sum is 64 bits
  // wide, so a total too large for the result is seen and answered with 0.
  const uint64_t Size = Align + 64 + uint64_t(unitNum) * Stride;
  return Size > UINT32_MAX ? 0 : uint32_t(Size);
}

MEMHeapHandle MEMCreateUnitHeapEx(void* startAddress, uint32_t heapSize, uint32_t unitSize, int alignment,
                                  uint16_t) {
  const uintptr_t Align = MEMHostAlignment(alignment);
  if (!startAddress || !Align) return MEM_HEAP_INVALID_HANDLE;
  const uintptr_t Start = uintptr_t(startAddress);
  const uintptr_t End = Start + heapSize;
  const uintptr_t HeadAt = MEMRoundUp(Start, MEM_MIN_ALIGNMENT);
  const uintptr_t UnitsAt = MEMRoundUp(HeadAt + sizeof(FUnitHeapHead), Align);
  const uintptr_t Stride = MEMRoundUp(unitSize ? unitSize : 1, Align);
  // Room for at least one unit is required. The first test also keeps End - UnitsAt from wrapping
  // below zero.
  if (UnitsAt >= End || End - UnitsAt < Stride) return MEM_HEAP_INVALID_HANDLE;
  const uint64_t Count = (End - UnitsAt) / Stride;
  if (Count > UINT32_MAX) return MEM_HEAP_INVALID_HANDLE;

  FUnitHeapHead* H = new (reinterpret_cast<void*>(HeadAt)) FUnitHeapHead();
  H->Signature = MEM_UNIT_HEAP_SIGNATURE;
  H->Start = startAddress;
  H->UnitSize = unitSize;
  H->Stride = uint32_t(Stride);
  H->NumUnits = uint32_t(Count);
  H->NumFree = uint32_t(Count);
  H->FreeList = nullptr;
  H->NextFresh = reinterpret_cast<char*>(UnitsAt);
  // The end lies after the last whole unit: 1000 bytes at stride 128 give 7 units, and the last
  // 104 bytes stay unused.
  H->UnitsEnd = H->NextFresh + Count * Stride;
  return H;
}

void* MEMDestroyUnitHeap(MEMHeapHandle heap) {
  FUnitHeapHead* H = Unit(heap);
  if (!H) return nullptr;
  // Without its signature the handle fails the check in Unit.
  H->Signature = 0;
  return H->Start;
}

void* MEMAllocFromUnitHeap(MEMHeapHandle heap) {
  FUnitHeapHead* H = Unit(heap);
  return H ? MEMiAllocUnit(H) : nullptr;
}

void MEMFreeToUnitHeap(MEMHeapHandle heap, void* memBlock) {
  FUnitHeapHead* H = Unit(heap);
  // Null must stop here, since freeing writes the list link into the block's first bytes.
  if (!H || !memBlock) return;
  MEMiFreeUnitToHeap(H, memBlock);
}

uint32_t MEMGetMemBlockSizeForUnitHeap(MEMHeapHandle heap) {
  FUnitHeapHead* H = Unit(heap);
  return H ? H->UnitSize : 0;
}

uint32_t MEMCountFreeBlockForUnitHeap(MEMHeapHandle heap) {
  FUnitHeapHead* H = Unit(heap);
  return H ? H->NumFree : 0;
}
