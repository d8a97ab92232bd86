// Bookkeeping at the start of every heap (private to the MEM module).
#pragma once

#include "Platform/MEM/MEM.h"

#include <cstddef>
#include <cstdint>

enum : uint32_t {
  MEM_UNIT_HEAP_SIGNATURE = 0x554E4954,  // "UNIT"
  MEM_EXP_HEAP_SIGNATURE = 0x45585048,   // "EXPH"
};

struct MEMiHeapHead {
  uint32_t Signature;
  uint32_t Reserved;
  void* Start;  // the start address the heap was built at
};

inline uintptr_t MEMRoundUp(uintptr_t V, uintptr_t Align) { return (V + Align - 1) & ~(Align - 1); }
inline uintptr_t MEMRoundDown(uintptr_t V, uintptr_t Align) { return V & ~(Align - 1); }

// |Alignment| raised to the host minimum; 0 when it is not a power of two.
inline uintptr_t MEMHostAlignment(int Alignment) {
  uintptr_t A = uintptr_t(Alignment < 0 ? -int64_t(Alignment) : int64_t(Alignment));
  if (A < MEM_MIN_ALIGNMENT) A = MEM_MIN_ALIGNMENT;
  return (A & (A - 1)) ? 0 : A;
}
