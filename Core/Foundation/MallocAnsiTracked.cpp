/*
 * Puts a header in front of each block from the C allocator and threads the headers into a doubly
 * linked list of live blocks. Malloc links a block, Free steps back one header to unlink it, and
 * Exit frees whatever is still linked. One mutex guards the list and its count; malloc and free
 * run outside it.
 */
#include "Core/Foundation/MallocAnsiTracked.h"

#include "Platform/OS/OS.h"

#include <cstdlib>
#include <cstring>

// Precedes every block; 32 bytes keep the block 16-byte aligned.
struct FMallocAnsiTracked::FBlockHeader {
  FBlockHeader* Prev;
  FBlockHeader* Next;
  QWORD Size;
  QWORD Magic;
};

namespace {
constexpr QWORD BLOCK_MAGIC = 0x4B434F4C42564D4FULL;
}

FMallocAnsiTracked::FMallocAnsiTracked() : BlocksLeftAtExit(0), Head(nullptr), LiveCount(0) {}

FMallocAnsiTracked::~FMallocAnsiTracked() = default;

// The caller holds Lock, which is not recursive, so it must not be taken again here.
void FMallocAnsiTracked::Link(FBlockHeader* B) {
  B->Prev = nullptr;
  B->Next = Head;
  if (Head) Head->Prev = B;
  Head = B;
  ++LiveCount;
}

// Needs Lock held, like Link. A block without Prev is the first, so Head moves on to its
// successor.
void FMallocAnsiTracked::Unlink(FBlockHeader* B) {
  (B->Prev ? B->Prev->Next : Head) = B->Next;
  if (B->Next) B->Next->Prev = B->Prev;
  --LiveCount;
}

void FMallocAnsiTracked::Init(bool, bool) {}

void* FMallocAnsiTracked::Malloc(DWORD Size, const TCHAR*) {
  static_assert(sizeof(FBlockHeader) % 16 == 0);
  FBlockHeader* B = static_cast<FBlockHeader*>(malloc(sizeof(FBlockHeader) + Size));
  if (!B) return nullptr;
  B->Size = Size;
  B->Magic = BLOCK_MAGIC;
  std::lock_guard<std::mutex> Guard(Lock);
  Link(B);
  return B + 1;
}

void FMallocAnsiTracked::Free(void* Ptr) {
  if (!Ptr) return;
  FBlockHeader* B = static_cast<FBlockHeader*>(Ptr) - 1;
  {
    std::lock_guard<std::mutex> Guard(Lock);
    if (B->Magic != BLOCK_MAGIC) {
      // Not one of ours (or freed twice): stop here rather than corrupt the list.
      OSFatal({0, 0, 128, 0}, {255, 255, 255, 0}, "FMallocAnsiTracked: free of a block it does not hold");
    }
    Unlink(B);
    B->Magic = 0;
  }
  free(B);
}

// Never resizes in place: growing 40 bytes to 100 copies 40, shrinking 100 to 40 also copies 40.
// Lock is left to Malloc and Free, which each take it.
void* FMallocAnsiTracked::Realloc(void* Ptr, DWORD Size, const TCHAR* Tag) {
  if (!Ptr) return Size ? Malloc(Size, Tag) : nullptr;
  if (!Size) {
    Free(Ptr);
    return nullptr;
  }
  void* New = Malloc(Size, Tag);
  if (!New) return nullptr;
  const QWORD Old = (static_cast<FBlockHeader*>(Ptr) - 1)->Size;
  memcpy(New, Ptr, Old < Size ? Old : Size);
  Free(Ptr);
  return New;
}

INT FMallocAnsiTracked::GetLiveBlockCount() const {
  std::lock_guard<std::mutex> Guard(Lock);
  return LiveCount;
}

void FMallocAnsiTracked::Exit() {
  FBlockHeader* List;
  {
    // Detaching the whole list under the lock lets the loop below walk it without holding the
    // lock.
    std::lock_guard<std::mutex> Guard(Lock);
    BlocksLeftAtExit = LiveCount;
    List = Head;
    Head = nullptr;
    LiveCount = 0;
  }
  while (List) {
    // Next is read first because the header is freed together with its block.
    FBlockHeader* Next = List->Next;
    List->Magic = 0;
    free(List);
    List = Next;
  }
  OSReport("Exit: %d engine memory blocks left at exit, freed\n", BlocksLeftAtExit);
}
