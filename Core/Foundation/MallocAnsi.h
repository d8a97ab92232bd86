// GMalloc on the C runtime's allocator: the allocator before the first engine
// life builds its heaps, and the allocator of the sanitizer build.
#pragma once

#include "Core/Foundation/Malloc.h"

class FMallocAnsi : public FMalloc {
public:
  void Free(void* Ptr) override;
  void Init(bool, bool) override {}
  void Exit() override {}
  void* Malloc(DWORD Size, const TCHAR* Tag = nullptr) override;
  void* Realloc(void* Ptr, DWORD Size, const TCHAR* Tag = nullptr) override;
};
