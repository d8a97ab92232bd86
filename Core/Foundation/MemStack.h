// Memory stacks: chunked mark-and-release memory for short-lived data
// (collision results, render lists, a frame's temporary arrays).
//
// An allocation bumps a pointer inside the current chunk; popping a mark
// releases everything pushed after it at once. A stack grows by chunks from
// GMalloc; released chunks go to one spare list shared by every stack and are
// reused before new memory is requested, so steady-state frames allocate
// nothing. No locking: stacks are used from the main thread only.
#pragma once

#include "Core/Foundation/CoreTypes.h"

#include <cstring>

class FArchive;

class FMemStack {
public:
  // Alignment of the placement forms below. At least 16 on this host: records
  // pushed here hold 8-byte pointers and vector data.
  enum { DefaultAlignment = 16 };

  // Header at the start of every chunk; the data area follows it.
  struct FTaggedMemory {
    FTaggedMemory* Next;  // next chunk of the same list (a stack's chain or the spare list)
    INT DataSize;         // bytes of the data area
    BYTE* Data() { return reinterpret_cast<BYTE*>(this + 1); }
  };
  // The header is the host's size (16), not the console's 12: a chunk of the
  // default size is DefaultChunkSize bytes in all, and its data area starts
  // 16-aligned because GMalloc's blocks are.
  static constexpr INT ChunkHeaderSize = INT(sizeof(FTaggedMemory));
  static_assert(ChunkHeaderSize % 16 == 0, "chunk data must start 16-aligned");

  BYTE* Top = nullptr;               // next free byte in the current chunk
  BYTE* End = nullptr;               // end of the current chunk's data
  INT DefaultChunkSize = 0;          // size of a chunk allocation when no larger one is needed
  FTaggedMemory* TopChunk = nullptr; // chunk in use; older chunks hang off its Next

  // Spare chunks of every stack.
  static FTaggedMemory* UnusedChunks;

  FMemStack() = default;
  FMemStack(const FMemStack&) = delete;
  FMemStack& operator=(const FMemStack&) = delete;

  // Sets the chunk size; takes no memory until the first allocation.
  void Init(INT InDefaultChunkSize);
  // Gives every spare chunk (of any stack) back to GMalloc. Chunks still in a
  // stack's chain are not freed: their owners pop their marks first.
  void Exit();

  // Returns AllocSize uninitialised bytes aligned to Align (a power of two).
  // The memory lives until a mark taken before this call is popped.
  FORCEINLINE BYTE* PushBytes(INT AllocSize, INT Align) {
    // Integer arithmetic: Top is null on a fresh stack.
    PTRINT Result = (PTRINT(Top) + PTRINT(Align - 1)) & ~PTRINT(Align - 1);
    if (Result + PTRINT(AllocSize) > PTRINT(End)) {
      AllocateNewChunk(AllocSize + Align);
      Result = (PTRINT(Top) + PTRINT(Align - 1)) & ~PTRINT(Align - 1);
    }
    Top = reinterpret_cast<BYTE*>(Result + PTRINT(AllocSize));
    return reinterpret_cast<BYTE*>(Result);
  }

  // Makes a chunk with at least MinSize data bytes the current one: the first
  // large enough spare chunk, else a new one from GMalloc.
  void AllocateNewChunk(INT MinSize);
  // Moves every chunk newer than NewTopChunk to the spare list; Top and End
  // then span NewTopChunk's whole data area (both null when it is null).
  void FreeChunks(FTaggedMemory* NewTopChunk);
};

// A position on a stack. Pop() returns the stack there. Marks nest: popping an
// inner mark and then an outer one is valid; popping the outer one first makes
// the inner one invalid.
class FMemMark {
public:
  explicit FMemMark(FMemStack& InMem) : Mem(&InMem), Top(InMem.Top), SavedChunk(InMem.TopChunk) {}
  void Pop() {
    if (Mem->TopChunk != SavedChunk) Mem->FreeChunks(SavedChunk);
    Mem->Top = Top;
  }

private:
  FMemStack* Mem;
  BYTE* Top;
  FMemStack::FTaggedMemory* SavedChunk;
};

// Reports the stack's chunks and every spare chunk to a counting archive.
FArchive& operator<<(FArchive& Ar, FMemStack& Mem);

// Count elements of T from the stack, every byte zero.
template <class T>
T* NewZeroed(FMemStack& Mem, INT Count = 1, INT Align = FMemStack::DefaultAlignment) {
  const INT Size = Count * INT(sizeof(T));
  BYTE* Result = Mem.PushBytes(Size, Align);
  if (Size > 0) memset(Result, 0, size_t(Size));
  return reinterpret_cast<T*>(Result);
}

// Count elements of T from the stack, every byte 0xFF.
template <class T>
T* NewOned(FMemStack& Mem, INT Count = 1, INT Align = FMemStack::DefaultAlignment) {
  const INT Size = Count * INT(sizeof(T));
  BYTE* Result = Mem.PushBytes(Size, Align);
  if (Size > 0) memset(Result, 0xFF, size_t(Size));
  return reinterpret_cast<T*>(Result);
}

// Placement forms: `new(Mem) T(...)` constructs one T on the stack;
// `new(Mem, Count) T` reserves Count elements and constructs the first;
// `new(Mem) T[N]` constructs an array. Nothing is ever deleted: a mark's Pop
// releases the memory, so only types whose destructors may be skipped belong here.
inline void* operator new(size_t Size, FMemStack& Mem, INT Count = 1, INT Align = FMemStack::DefaultAlignment) {
  return Mem.PushBytes(INT(Size) * Count, Align);
}
inline void* operator new[](size_t Size, FMemStack& Mem, INT Count = 1, INT Align = FMemStack::DefaultAlignment) {
  return Mem.PushBytes(INT(Size) * Count, Align);
}

// The global stacks, all sharing FMemStack::UnusedChunks.
extern FMemStack GMem;        // the core's scratch stack, 65536-byte chunks (set up by appInit)
extern FMemStack GEngineMem;  // the engine's stack, 65536-byte chunks (set up by the engine)

// The scene renderer's per-frame stack: 32768-byte chunks from construction,
// its spare chunks freed on destruction.
class FSceneMemStack : public FMemStack {
public:
  FSceneMemStack() { Init(32768); }
  ~FSceneMemStack() { Exit(); }
};

extern FSceneMemStack GSceneMem;
