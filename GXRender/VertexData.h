// Vertex data as GX reads it: the vertex declaration of the bound streams, the
// component sizes, and the circular buffer of dynamic vertices whose blocks are
// reused only after GX has passed their draw-sync token. Only the thread that
// owns GX uses them.
#pragma once

#include "Core/Foundation/CoreTypes.h"
#include "Core/Foundation/Malloc.h"
#include "Core/Foundation/VertexStream.h"
#include "GXRender/RenderLimits.h"

// Bytes of a vertex component of the engine's type (0 for types GX does not read).
INT GetGXComponentSize(DWORD ComponentType);

// Where each vertex component lies: its stream, its byte offset in that stream's
// vertex, its type and function as the engine stream gives them.
class FGXVertexDeclaration : public FEngineAllocated {
public:
  struct FEntry {
    _WORD StreamIndex;
    _WORD Offset;
    DWORD Type;      // EComponentType
    DWORD Function;  // EFixedVertexFunction
  };
  static_assert(sizeof(FEntry) == 12, "two 16-bit and two 32-bit fields");

  FGXVertexDeclaration() : NumElements(0) {}
  // Rebuilds the entries from the streams' components, in order; offsets start at
  // 0 for each stream and grow by each component's GX size. Components past
  // GX_MAX_DECLARATION_ENTRIES are dropped (with one warning).
  void Set(FVertexStream* const* Streams, INT Count);
  const FEntry* GetDeclaration() const { return Entries; }
  INT GetNumElements() const { return INT(NumElements); }

  FEntry Entries[GX_MAX_DECLARATION_ENTRIES];
  DWORD NumElements;
};

// The 1.5 MB ring of dynamic vertex memory, taken from the MEM1 heap (MallocMEM1).
// Each request reserves a block (sizes raised to multiples of 32) with the next
// draw-sync token; memory is handed out again only after GXReadDrawSync has
// reached the token of the block that held it.
class FGXCircularVertexBuffer {
public:
  enum { BufferSize = 0x180000, MaxBlocks = 512 };
  struct VertexBufferBlock {
    BYTE* Start;  // a pointer here (the console keeps a 32-bit address)
    DWORD Size;   // a multiple of 32
    _WORD Token;
  };

  // Empty and without memory: the owner calls AllocateBuffer.
  FGXCircularVertexBuffer();
  ~FGXCircularVertexBuffer();
  FGXCircularVertexBuffer(const FGXCircularVertexBuffer&) = delete;
  FGXCircularVertexBuffer& operator=(const FGXCircularVertexBuffer&) = delete;

  // Reserves Size bytes and returns their start (32-byte aligned), waiting for GX
  // when the ring or its block table wraps onto blocks GX may still read. Null
  // while the buffer is lent out or has no memory, and for a request larger
  // than the whole ring (each with one warning): the caller then skips its
  // draw. The caller writes the data and passes the token to GX
  // (GXSetDrawSync) after the draw that reads it.
  BYTE* RequestBlock(INT Size);
  // The token of the newest block (0 when the ring is empty).
  _WORD GetCurrentToken() const { return Head >= 0 ? Blocks[Head].Token : 0; }
  // Empty: the next request starts at the buffer start with token 1.
  void Reset() {
    Head = -1;
    Tail = 0;
  }
  // Lends the memory back to the MEM1 heap (the home menu): waits for GX, resets.
  void FreeBuffer();
  // Takes the memory again when it is not held.
  void AllocateBuffer();

  BYTE* Buffer;
  VertexBufferBlock Blocks[MaxBlocks];
  SWORD Head;  // newest block; -1 when empty
  SWORD Tail;  // oldest block GX may still read

private:
  // Waits until GX has passed the tail block's token, then moves the tail past
  // every block GX has passed, never past the head.
  void RetireTail();
};
