// The engine's allocator interface. `GMalloc` is the one allocator of the engine;
// engine types reach it through class-level operators (the C++ runtime's global
// operator new stays the system's on this host).
#pragma once

#include "Core/Foundation/CoreTypes.h"

class FMalloc {
public:
  virtual ~FMalloc() = default;
  // Gives a block back; null is ignored.
  virtual void Free(void* Ptr) = 0;
  // Builds the allocator's heaps (at the start of an engine life).
  virtual void Init(bool Reset = false, bool Unused = false) = 0;
  // Gives the heaps back (at the end of an engine life).
  virtual void Exit() = 0;
  // Returns a block of at least Size bytes, or null.
  virtual void* Malloc(DWORD Size, const TCHAR* Tag = nullptr) = 0;
  // Returns the block resized (possibly moved) or null.
  virtual void* Realloc(void* Ptr, DWORD Size, const TCHAR* Tag = nullptr) = 0;
};

extern FMalloc* GMalloc;

// GMalloc's Malloc, Free and Realloc (a direct call when GMalloc is the console
// allocator).
void* appMalloc(DWORD Size, const TCHAR* Tag = nullptr);
void appFree(void* Ptr);
void* appRealloc(void* Ptr, DWORD Size, const TCHAR* Tag = nullptr);

// Base for engine types that allocate through GMalloc.
struct FEngineAllocated {
  static void* operator new(size_t Size) { return appMalloc((DWORD)Size); }
  static void* operator new[](size_t Size) { return appMalloc((DWORD)Size); }
  static void* operator new(size_t, void* Where) { return Where; }
  static void operator delete(void* Ptr) { appFree(Ptr); }
  static void operator delete[](void* Ptr) { appFree(Ptr); }
};
