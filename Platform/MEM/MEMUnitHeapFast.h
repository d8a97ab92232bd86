// A unit heap's bookkeeping and its allocation and free as inline code, without
// the handle check. For the MEM module itself and for an allocator that calls
// them only with unit heap handles it built (the console allocator's fast path);
// everyone else uses the checked calls of MEM.h.
#pragma once

#include "Platform/MEM/MEMHeapHead.h"

struct MEMiFreeUnit {
  MEMiFreeUnit* Next;
};

struct MEMiUnitHeapHead : MEMiHeapHead {
  uint32_t UnitSize;  // as created
  uint32_t Stride;    // distance between units: the unit size rounded up to the alignment
  uint32_t NumUnits;
  uint32_t NumFree;
  MEMiFreeUnit* FreeList;
  char* NextFresh;  // first unit never handed out
  char* UnitsEnd;
};
// The bookkeeping fits the 64 bytes that MEMCalcHeapSizeForUnitHeap allows for.
static_assert(sizeof(MEMiUnitHeapHead) <= 64);

// A free unit (the last one given back first, then the next never handed out), or null.
inline void* MEMiAllocUnit(MEMHeapHandle heap) {
  MEMiUnitHeapHead* H = static_cast<MEMiUnitHeapHead*>(heap);
  if (MEMiFreeUnit* U = H->FreeList) {
    H->FreeList = U->Next;
    --H->NumFree;
    return U;
  }
  if (H->NextFresh < H->UnitsEnd) {
    void* U = H->NextFresh;
    H->NextFresh += H->Stride;
    --H->NumFree;
    return U;
  }
  return nullptr;
}

inline void MEMiFreeUnitToHeap(MEMHeapHandle heap, void* memBlock) {
  MEMiUnitHeapHead* H = static_cast<MEMiUnitHeapHead*>(heap);
  MEMiFreeUnit* U = static_cast<MEMiFreeUnit*>(memBlock);
  U->Next = H->FreeList;
  H->FreeList = U;
  ++H->NumFree;
}
