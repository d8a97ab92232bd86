// A pool of N slots of T in one block from GMalloc, with a bit per slot that is
// set while the slot is handed out. After construction the pool never touches
// the allocator: acquire and release are a bit scan and a bit operation.
// Slots are raw memory; callers construct and destroy what they put in them.
#pragma once

#include "Core/Foundation/BitArray.h"
#include "Core/Foundation/CoreTypes.h"
#include "Core/Foundation/Malloc.h"

template <class T, INT N>
class TMemPool {
public:
  TMemPool() : Items((T*)appMalloc(DWORD(N * sizeof(T)))), NumUsed(0) {}
  ~TMemPool() { appFree(Items); }
  TMemPool(const TMemPool&) = delete;
  TMemPool& operator=(const TMemPool&) = delete;

  // The lowest free slot, now in use; null when all N are in use.
  T* acquire() {
    const INT Index = Used.getFirstUnsetBit();
    if (Index == INDEX_NONE)
      return nullptr;
    Used.setBit(Index);
    NumUsed++;
    return Items + Index;
  }

  // Frees the slot that Item lies in. False, and nothing changes, for a pointer
  // before the first slot or past the start of the last one. Releasing a free
  // slot is the caller's error (the bit is not tested).
  bool release(T* Item) {
    // Unsigned: a pointer before the block wraps to a large offset.
    const PTRINT Offset = PTRINT(Item) - PTRINT(Items);
    if (Offset > PTRINT((N - 1) * sizeof(T)))
      return false;
    const INT Index = INT(Offset / sizeof(T));
    Used.clearBit(Index);
    NumUsed--;
    return true;
  }

  INT GetNumUsed() const { return NumUsed; }
  T* GetItems() const { return Items; }

private:
  T* Items;
  TBitArray<N> Used;
  INT NumUsed;
};
