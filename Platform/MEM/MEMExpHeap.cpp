// Expanded heaps. The heap's range is cut into blocks, each a 32-byte header
// followed by its usable bytes; free blocks sit on a list in address order and
// merge with free neighbours. A used block may own some bytes before its header
// (alignment padding too small to be a block of its own); they come back with it.
#include "Platform/MEM/MEMHeapHead.h"

#include <new>

namespace {

enum : uint16_t {
  BLOCK_FREE = 0x4652,  // "FR"
  BLOCK_USED = 0x5544,  // "UD"
};

struct FExpBlock {
  uint16_t Signature;
  uint16_t Reserved;
  uint32_t Padding;  // bytes before the header that belong to the block
  uint64_t Size;     // usable bytes after the header
  FExpBlock* Prev;   // free list links (free blocks only)
  FExpBlock* Next;
};
static_assert(sizeof(FExpBlock) == 32);

constexpr uintptr_t HEADER = sizeof(FExpBlock);
// The least range worth a free block of its own: a header and 16 usable bytes.
constexpr uintptr_t MIN_FREE = HEADER + MEM_MIN_ALIGNMENT;

struct FExpHeapHead : MEMiHeapHead {
  FExpBlock* FreeHead;
  FExpBlock* FreeTail;
};

FExpHeapHead* Exp(MEMHeapHandle Heap) {
  FExpHeapHead* H = static_cast<FExpHeapHead*>(Heap);
  return H && H->Signature == MEM_EXP_HEAP_SIGNATURE ? H : nullptr;
}

uintptr_t Addr(const void* P) { return reinterpret_cast<uintptr_t>(P); }
uintptr_t RangeEnd(FExpBlock* B) { return Addr(B) + HEADER + B->Size; }

FExpBlock* MakeFree(uintptr_t At, uintptr_t End) {
  FExpBlock* B = new (reinterpret_cast<void*>(At)) FExpBlock();
  B->Signature = BLOCK_FREE;
  B->Size = End - At - HEADER;
  return B;
}

void Unlink(FExpHeapHead* H, FExpBlock* B) {
  (B->Prev ? B->Prev->Next : H->FreeHead) = B->Next;
  (B->Next ? B->Next->Prev : H->FreeTail) = B->Prev;
  B->Prev = B->Next = nullptr;
}

// Links B after Prev (at the head when Prev is null).
void LinkAfter(FExpHeapHead* H, FExpBlock* Prev, FExpBlock* B) {
  B->Prev = Prev;
  B->Next = Prev ? Prev->Next : H->FreeHead;
  (B->Next ? B->Next->Prev : H->FreeTail) = B;
  (Prev ? Prev->Next : H->FreeHead) = B;
}

// Returns [At, End) to the free list, merging it with free neighbours.
void Release(FExpHeapHead* H, uintptr_t At, uintptr_t End) {
  FExpBlock* Prev = nullptr;
  FExpBlock* Next = H->FreeHead;
  while (Next && Addr(Next) < At) {
    Prev = Next;
    Next = Next->Next;
  }
  if (Next && End == Addr(Next)) {
    End = RangeEnd(Next);
    Unlink(H, Next);
  }
  if (Prev && RangeEnd(Prev) == At) {
    Prev->Size = End - Addr(Prev) - HEADER;
    return;
  }
  LinkAfter(H, Prev, MakeFree(At, End));
}

// Marks the block at Payload - HEADER as used, carved out of free block F.
void* Carve(FExpHeapHead* H, FExpBlock* F, uintptr_t PayloadAt, uintptr_t Size) {
  const uintptr_t Start = Addr(F);
  const uintptr_t End = RangeEnd(F);
  const uintptr_t HeaderAt = PayloadAt - HEADER;
  FExpBlock* Before = F->Prev;
  Unlink(H, F);

  uintptr_t Padding = HeaderAt - Start;
  if (Padding >= MIN_FREE) {
    FExpBlock* Front = MakeFree(Start, HeaderAt);
    LinkAfter(H, Before, Front);
    Before = Front;
    Padding = 0;
  }
  uintptr_t UsedEnd = PayloadAt + Size;
  if (End - UsedEnd >= MIN_FREE)
    LinkAfter(H, Before, MakeFree(UsedEnd, End));
  else
    UsedEnd = End;

  FExpBlock* B = new (reinterpret_cast<void*>(HeaderAt)) FExpBlock();
  B->Signature = BLOCK_USED;
  B->Padding = uint32_t(Padding);
  B->Size = UsedEnd - PayloadAt;
  return reinterpret_cast<void*>(PayloadAt);
}

FExpBlock* UsedBlock(const void* MemBlock) {
  FExpBlock* B = reinterpret_cast<FExpBlock*>(const_cast<char*>(static_cast<const char*>(MemBlock)) - HEADER);
  return B->Signature == BLOCK_USED ? B : nullptr;
}

uintptr_t UsableSize(uint32_t Size) { return MEMRoundUp(Size ? Size : 1, MEM_MIN_ALIGNMENT); }

}  // namespace

MEMHeapHandle MEMCreateExpHeapEx(void* startAddress, uint32_t size, uint16_t) {
  if (!startAddress) return MEM_HEAP_INVALID_HANDLE;
  const uintptr_t Start = Addr(startAddress);
  const uintptr_t HeadAt = MEMRoundUp(Start, MEM_MIN_ALIGNMENT);
  const uintptr_t First = MEMRoundUp(HeadAt + sizeof(FExpHeapHead), MEM_MIN_ALIGNMENT);
  const uintptr_t End = MEMRoundDown(Start + size, MEM_MIN_ALIGNMENT);
  if (End <= First || End - First < MIN_FREE) return MEM_HEAP_INVALID_HANDLE;

  FExpHeapHead* H = new (reinterpret_cast<void*>(HeadAt)) FExpHeapHead();
  H->Signature = MEM_EXP_HEAP_SIGNATURE;
  H->Start = startAddress;
  H->FreeHead = H->FreeTail = nullptr;
  LinkAfter(H, nullptr, MakeFree(First, End));
  return H;
}

void* MEMDestroyExpHeap(MEMHeapHandle heap) {
  FExpHeapHead* H = Exp(heap);
  if (!H) return nullptr;
  H->Signature = 0;
  return H->Start;
}

void* MEMAllocFromExpHeapEx(MEMHeapHandle heap, uint32_t size, int alignment) {
  FExpHeapHead* H = Exp(heap);
  const uintptr_t Align = MEMHostAlignment(alignment);
  if (!H || !Align) return nullptr;
  const uintptr_t Size = UsableSize(size);
  if (alignment >= 0) {
    for (FExpBlock* F = H->FreeHead; F; F = F->Next) {
      const uintptr_t At = MEMRoundUp(Addr(F) + HEADER, Align);
      if (At + Size <= RangeEnd(F)) return Carve(H, F, At, Size);
    }
  } else {
    for (FExpBlock* F = H->FreeTail; F; F = F->Prev) {
      const uintptr_t End = RangeEnd(F);
      if (End - Addr(F) < HEADER + Size) continue;
      const uintptr_t At = MEMRoundDown(End - Size, Align);
      if (At - HEADER >= Addr(F)) return Carve(H, F, At, Size);
    }
  }
  return nullptr;
}

void MEMFreeToExpHeap(MEMHeapHandle heap, void* memBlock) {
  FExpHeapHead* H = Exp(heap);
  if (!H || !memBlock) return;
  FExpBlock* B = UsedBlock(memBlock);
  if (!B) return;
  const uintptr_t Start = Addr(B) - B->Padding;
  const uintptr_t End = RangeEnd(B);
  B->Signature = 0;
  Release(H, Start, End);
}

uint32_t MEMGetSizeForMBlockExpHeap(const void* memBlock) {
  FExpBlock* B = memBlock ? UsedBlock(memBlock) : nullptr;
  return B ? uint32_t(B->Size) : 0;
}

uint32_t MEMResizeForMBlockExpHeap(MEMHeapHandle heap, void* memBlock, uint32_t size) {
  FExpHeapHead* H = Exp(heap);
  FExpBlock* B = H && memBlock ? UsedBlock(memBlock) : nullptr;
  if (!B) return 0;
  const uintptr_t Want = UsableSize(size);
  if (Want > B->Size) {
    // Grow into the free block right after this one, if there is one and it is big enough.
    FExpBlock* Next = H->FreeHead;
    while (Next && Addr(Next) < Addr(B)) Next = Next->Next;
    if (!Next || Addr(Next) != RangeEnd(B) || B->Size + HEADER + Next->Size < Want) return 0;
    const uintptr_t End = RangeEnd(Next);
    Unlink(H, Next);
    B->Size = End - Addr(memBlock);
  }
  const uintptr_t Spare = B->Size - Want;
  if (Spare >= MIN_FREE) {
    const uintptr_t End = RangeEnd(B);
    B->Size = Want;
    Release(H, RangeEnd(B), End);
  }
  return uint32_t(B->Size);
}

uint32_t MEMGetTotalFreeSizeForExpHeap(MEMHeapHandle heap) {
  FExpHeapHead* H = Exp(heap);
  uint64_t Total = 0;
  for (FExpBlock* F = H ? H->FreeHead : nullptr; F; F = F->Next) Total += F->Size;
  return Total > UINT32_MAX ? UINT32_MAX : uint32_t(Total);
}
