#include "Core/Foundation/MallocAnsi.h"

#include <cstdlib>

// glibc's malloc aligns to 16 bytes on this host, the engine's minimum.
void FMallocAnsi::Free(void* Ptr) { free(Ptr); }

void* FMallocAnsi::Malloc(DWORD Size, const TCHAR*) { return malloc(Size ? Size : 1); }

void* FMallocAnsi::Realloc(void* Ptr, DWORD Size, const TCHAR*) {
  if (!Size) {
    free(Ptr);
    return nullptr;
  }
  return realloc(Ptr, Size);
}

static FMallocAnsi GMallocAnsiInstance;
FMalloc* GMalloc = &GMallocAnsiInstance;
