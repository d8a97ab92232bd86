// An allocator for tests that counts what reaches it: blocks come from the C
// allocator, or from an inner allocator when one is given (so that it can stand
// in as GMalloc over the one it replaces).
#pragma once

#include <vector>

#include "Core/Foundation/Malloc.h"

class FCountingMalloc : public FMalloc {
public:
  explicit FCountingMalloc(FMalloc* InInner = nullptr) : Inner(InInner) {}

  void Free(void* Ptr) override;
  void Init(bool, bool) override {}
  void Exit() override {}
  void* Malloc(DWORD Size, const TCHAR* Tag) override;
  void* Realloc(void* Ptr, DWORD Size, const TCHAR* Tag) override;

  INT Mallocs = 0;           // Malloc calls
  INT Reallocs = 0;          // Realloc calls
  INT Frees = 0;             // blocks given back (Free, or Realloc to size 0)
  INT Live = 0;              // blocks held
  std::vector<DWORD> Sizes;  // the size of each Malloc call

private:
  FMalloc* Inner;
};
