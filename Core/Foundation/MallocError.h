// The null allocator: every allocation fails (null); freeing and the heaps'
// start and end do nothing. It stands as GMalloc until core start-up installs
// the life's allocator.
#pragma once

#include "Core/Foundation/Malloc.h"

class FMallocError : public FMalloc {
public:
  void Free(void*) override {}
  void Init(bool, bool) override {}
  void Exit() override {}
  void* Malloc(DWORD, const TCHAR* = nullptr) override { return nullptr; }
  void* Realloc(void*, DWORD, const TCHAR* = nullptr) override { return nullptr; }
};

extern FMallocError MallocError;
