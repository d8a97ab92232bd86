// Memory helpers over the C library. A zero count never touches the pointers,
// so an empty container (null store) may be passed.
#pragma once

#include <cstring>

#include "Core/Foundation/CoreTypes.h"

// Copies Count bytes between blocks that do not overlap. On the console the
// destination's fully overwritten cache blocks are zeroed in the data cache
// first when both blocks lie in the second memory bank; no such address range
// exists on this host, so this is a plain copy.
inline void* appMemcpy(void* Dest, const void* Src, size_t Count) {
  if (Count)
    memcpy(Dest, Src, Count);
  return Dest;
}

inline void* appMemmove(void* Dest, const void* Src, size_t Count) {
  if (Count)
    memmove(Dest, Src, Count);
  return Dest;
}

inline INT appMemcmp(const void* A, const void* B, size_t Count) { return Count ? memcmp(A, B, Count) : 0; }

inline void* appMemset(void* Dest, INT Value, size_t Count) {
  if (Count)
    memset(Dest, Value, Count);
  return Dest;
}

inline void appMemzero(void* Dest, size_t Count) { appMemset(Dest, 0, Count); }

// Flushing the data cache has no meaning on this host.
inline void appMemFlush(void*, size_t) {}
