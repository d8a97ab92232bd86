/*
 * Lays out the components of the bound vertex streams and hands out dynamic vertex memory from a
 * ring shared with GX. The ring's block table runs from Tail to Head, and each new block takes the
 * next draw-sync token. A request goes after the newest block or back at the buffer start, and
 * waits on tokens when it meets older blocks. Those waits end only on tokens GX reports, so
 * callers must send them after their draws.
 */
#include "GXRender/VertexData.h"

#include "Core/Foundation/MallocOrb.h"
#include "Core/Foundation/MathUtils.h"
#include "Core/Foundation/String.h"
#include "Platform/GX/GX.h"
#include "Platform/OS/OS.h"

INT GetGXComponentSize(DWORD Type) {
  switch (Type) {
    case 1: case 2: case 6: case 8: case 9: case 10: case 12: case 14: case 15:
      return 4;
    case 3: case 7: case 11: case 13: case 16:
      return 8;
    case 4:
      return 12;
    case 5: case 17:
      return 16;
    case 0x1000: return 2;
    case 0x1001: return 4;
    case 0x1002: return 6;
    case 0x1003: return 8;
    case 0x1004: return 1;
    case 0x1005: return 2;
    case 0x1006: return 3;
    case 0x1007: return 4;
    case 0x1008: return 2;
    case 0x1009: return 4;
    case 0x100A: return 6;
    case 0x100B: return 8;
    case 0x100C: return 4;
    case 0x100D: return 3;
    case 0x100E: return 6;
    case 0x100F: return 3;
    case 0x1010: return 1;
    default:
      return 0;
  }
}

void FGXVertexDeclaration::Set(FVertexStream* const* Streams, INT Count) {
  NumElements = 0;
  for (INT s = 0; s < Count; s++) {
    // An absent stream adds no components (its slot keeps its index).
    if (!Streams || !Streams[s])
      continue;
    // Room for every component a stream may name; those past what a
    // declaration holds are dropped below, with the warning.
    FVertexComponent Components[FVertexStream::MaxComponents];
    const INT NumComponents = Clamp(Streams[s]->GetComponents(Components), 0, FVertexStream::MaxComponents);
    INT Offset = 0;
    for (INT c = 0; c < NumComponents; c++) {
      if (NumElements >= GX_MAX_DECLARATION_ENTRIES) {
        GXRenderLimitExceeded(EGXRenderLimit::DeclarationEntries);
        return;
      }
      FEntry& E = Entries[NumElements++];
      E.StreamIndex = _WORD(s);
      E.Offset = _WORD(Offset);
      E.Type = DWORD(Components[c].Type);
      E.Function = DWORD(Components[c].Function);
      // Components are packed without padding: types 4, 0x1007 and 2 lie at offsets 0, 12 and 16.
      // A type of size 0 leaves the next component at the same offset.
      Offset += GetGXComponentSize(E.Type);
    }
  }
}

FGXCircularVertexBuffer::FGXCircularVertexBuffer() : Buffer(nullptr), Blocks{}, Head(-1), Tail(0) {}

FGXCircularVertexBuffer::~FGXCircularVertexBuffer() {
  if (Buffer) MallocMEM1.Free(Buffer);
}

// With tail token 5 and a sync value of 7, blocks 5, 6 and 7 retire in one call; if block 7 is the
// head, the tail stops on it.
void FGXCircularVertexBuffer::RetireTail() {
  const _WORD Wanted = Blocks[Tail].Token;
  _WORD Sync = GXReadDrawSync();
  while (Sync < Wanted) Sync = GXReadDrawSync();
  while (Tail != Head && Blocks[Tail].Token <= Sync) Tail = SWORD((Tail + 1) % MaxBlocks);
}

BYTE* FGXCircularVertexBuffer::RequestBlock(INT Size) {
  if (!Buffer) {
    GXRenderLimitExceeded(EGXRenderLimit::VertexRingMemory);
    return nullptr;
  }
  // Rounds up to 32: 33 bytes take 64, and 64 stay 64. A zero or negative size gives an empty
  // block that still takes a slot and a token.
  const DWORD Raised = (DWORD(Size > 0 ? Size : 0) + 31) & ~31u;
  // A block larger than the whole ring cannot be had: handing out the ring's
  // start would let the caller write past its end.
  if (Raised > DWORD(BufferSize)) {
    GXRenderLimitExceeded(EGXRenderLimit::VertexRingSize,
                          *FString::Printf("(%d bytes of %d)", Size, INT(BufferSize)));
    return nullptr;
  }
  BYTE* Start;
  _WORD Token;
  if (Head < 0) {
    Start = Buffer;
    Token = 1;
  } else {
    Start = Blocks[Head].Start + Blocks[Head].Size;
    // A block is not split across the end. With 64 bytes left, a 64-byte block still fits exactly,
    // while a 96-byte one goes to the buffer start.
    if (Start + Raised > Buffer + BufferSize) Start = Buffer;
    Token = _WORD(Blocks[Head].Token + 1);
  }
  // An empty ring is never full (its tail names no block yet).
  if (Head >= 0 && (Head + 1) % MaxBlocks == Tail) RetireTail();
  Head = SWORD((Head + 1) % MaxBlocks);
  Blocks[Head] = VertexBufferBlock{Start, Raised, Token};
  BYTE* const End = Start + Raised;
  while (Tail != Head && Blocks[Tail].Start >= Start && Blocks[Tail].Start < End) RetireTail();
  return Start;
}

void FGXCircularVertexBuffer::FreeBuffer() {
  if (!Buffer) return;
  // Reset forgets the tokens, so GX must have finished with the blocks before it.
  GXDrawDone();
  Reset();
  DCFlushRange(Buffer, BufferSize);
  MallocMEM1.Free(Buffer);
  Buffer = nullptr;
}

void FGXCircularVertexBuffer::AllocateBuffer() {
  if (Buffer) return;
  Buffer = static_cast<BYTE*>(MallocMEM1.Malloc(BufferSize));
  if (Buffer) DCFlushRange(Buffer, BufferSize);
}
