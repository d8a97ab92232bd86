/*
 * Serves each request from the inner allocator or the C heap while counting calls and tracking how
 * many blocks are out.
 */
#include "Tests/Support/CountingMalloc.h"

#include <cstdlib>

void FCountingMalloc::Free(void* Ptr) {
  if (!Ptr) return;
  Frees++;
  Live--;
  Inner ? Inner->Free(Ptr) : free(Ptr);
}

void* FCountingMalloc::Malloc(DWORD Size, const TCHAR* Tag) {
  Mallocs++;
  Sizes.push_back(Size);
  // A zero size still asks the C heap for one byte, since malloc(0) may return null.
  void* Block = Inner ? Inner->Malloc(Size, Tag) : malloc(Size ? Size : 1);
  if (Block) Live++;
  return Block;
}

void* FCountingMalloc::Realloc(void* Ptr, DWORD Size, const TCHAR* Tag) {
  Reallocs++;
  // Size 0 goes through Free, which adjusts Frees and Live; a null Ptr then changes neither.
  if (!Size) {
    Free(Ptr);
    return nullptr;
  }
  void* Block = Inner ? Inner->Realloc(Ptr, Size, Tag) : realloc(Ptr, Size);
  // Only a null Ptr adds a block: growing one from 16 to 32 bytes leaves Live alone.
  if (Block && !Ptr) Live++;
  return Block;
}
