// GMalloc of the sanitizer build: the C runtime's allocator (so the sanitizers see
// every engine block) with a list of the live blocks. Exit reports how many are
// left and frees them.
#pragma once

#include "Core/Foundation/Malloc.h"

#include <mutex>

class FMallocAnsiTracked : public FMalloc {
public:
  FMallocAnsiTracked();
  ~FMallocAnsiTracked() override;

  void Free(void* Ptr) override;
  void Init(bool Reset = false, bool Unused = false) override;
  // Logs "Exit: <n> engine memory blocks left at exit, freed" and frees them.
  void Exit() override;
  // A block of at least Size bytes, 16-byte aligned (a size of 0 gets a block of its own), or null.
  void* Malloc(DWORD Size, const TCHAR* Tag = nullptr) override;
  // Null keeps the old block when the new one cannot be had.
  void* Realloc(void* Ptr, DWORD Size, const TCHAR* Tag = nullptr) override;

  INT GetLiveBlockCount() const;
  // The number of blocks the last Exit found live.
  INT BlocksLeftAtExit;

private:
  struct FBlockHeader;
  void Link(FBlockHeader* B);
  void Unlink(FBlockHeader* B);
  FBlockHeader* Head;
  INT LiveCount;
  mutable std::mutex Lock;
};
