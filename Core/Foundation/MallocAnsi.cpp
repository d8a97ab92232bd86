#include "Core/Foundation/MallocAnsi.h"

#include "Core/Foundation/MallocError.h"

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

FMallocError MallocError;

// Static initialisation allocates (names, tables, the launcher's set-up), so
// the C allocator, not the null one, stands before the first life; the
// launcher puts the null allocator in place just before core start-up.
static FMallocAnsi GMallocAnsiInstance;
FMalloc* GMalloc = &GMallocAnsiInstance;
