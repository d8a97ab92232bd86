/*
 * Supplies memory stacks with chunks and takes them back. Each stack links its own chunks from the
 * newest down, while released ones go to a single list shared by all stacks, which is searched
 * before the allocator is asked. Only Exit returns memory to the allocator, and only from that
 * shared list.
 */
#include "Core/Foundation/MemStack.h"

#include "Core/Foundation/Archive.h"
#include "Core/Foundation/Malloc.h"

FMemStack::FTaggedMemory* FMemStack::UnusedChunks = nullptr;

FMemStack GMem;
FMemStack GEngineMem;
FSceneMemStack GSceneMem;

void FMemStack::Init(INT InDefaultChunkSize) {
  DefaultChunkSize = InDefaultChunkSize;
  Top = nullptr;
  End = nullptr;
  TopChunk = nullptr;
}

void FMemStack::Exit() {
  while (UnusedChunks) {
    FTaggedMemory* Old = UnusedChunks;
    UnusedChunks = Old->Next;
    appFree(Old);
  }
}

void FMemStack::AllocateNewChunk(INT MinSize) {
  FTaggedMemory* Chunk = nullptr;
  // First fit, not best fit: a small request may take a much larger chunk.
  for (FTaggedMemory** Link = &UnusedChunks; *Link; Link = &(*Link)->Next) {
    if ((*Link)->DataSize >= MinSize) {
      Chunk = *Link;
      *Link = Chunk->Next;
      break;
    }
  }
  if (!Chunk) {
    // A chunk of the default size is exactly DefaultChunkSize bytes, header included.
    const INT DataSize = MinSize > DefaultChunkSize - ChunkHeaderSize ? MinSize : DefaultChunkSize - ChunkHeaderSize;
    Chunk = static_cast<FTaggedMemory*>(appMalloc(DWORD(DataSize + ChunkHeaderSize), "MemChunk"));
    Chunk->DataSize = DataSize;
  }
  Chunk->Next = TopChunk;
  TopChunk = Chunk;
  Top = Chunk->Data();
  End = Top + Chunk->DataSize;
}

// NewTopChunk must be null or a chunk of this stack, or the walk would run off the end of the
// list.
void FMemStack::FreeChunks(FTaggedMemory* NewTopChunk) {
  while (TopChunk != NewTopChunk) {
    FTaggedMemory* Released = TopChunk;
    TopChunk = Released->Next;
    Released->Next = UnusedChunks;
    UnusedChunks = Released;
  }
  if (TopChunk) {
    // Top returns to the chunk's start; an earlier position inside it is not restored here.
    Top = TopChunk->Data();
    End = Top + TopChunk->DataSize;
  } else {
    Top = nullptr;
    End = nullptr;
  }
}

FArchive& operator<<(FArchive& Ar, FMemStack& Mem) {
  // Each chunk counts as the whole block taken from GMalloc: header and data.
  for (FMemStack::FTaggedMemory* Chunk = Mem.TopChunk; Chunk; Chunk = Chunk->Next)
    Ar.CountBytes(SIZE_T(Chunk->DataSize + FMemStack::ChunkHeaderSize), SIZE_T(Chunk->DataSize + FMemStack::ChunkHeaderSize));
  for (FMemStack::FTaggedMemory* Chunk = FMemStack::UnusedChunks; Chunk; Chunk = Chunk->Next)
    Ar.CountBytes(SIZE_T(Chunk->DataSize + FMemStack::ChunkHeaderSize), SIZE_T(Chunk->DataSize + FMemStack::ChunkHeaderSize));
  return Ar;
}
