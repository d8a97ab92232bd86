// Expanded heaps. The heap's range is cut into blocks, each a 32-byte header
// followed by its usable bytes; free blocks sit on a list in address order (and
// in a tree by address, for searching) and merge with free neighbours. A used block may own some bytes before its header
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
  union {
    uint32_t Padding;     // used block: bytes before the header that belong to the block
    uint32_t SubtreeMax;  // free block: the largest Size in its subtree of the free tree
  };
  uint64_t Size;    // usable bytes after the header
  FExpBlock* Prev;  // free list links (free blocks only)
  FExpBlock* Next;
};
static_assert(sizeof(FExpBlock) == 32);

constexpr uintptr_t HEADER = sizeof(FExpBlock);
// The least range worth a free block of its own: a header and 16 usable bytes.
constexpr uintptr_t MIN_FREE = HEADER + MEM_MIN_ALIGNMENT;

// Free blocks also sit in a tree by address (a treap whose priorities are a
// hash of the address), each node knowing the largest free block below it, so
// the lowest (or highest) fitting block and a block's free neighbours are found
// in logarithmic time. The two links live in the first 16 usable bytes of the
// free block, which every free block has.
struct FTreeLinks {
  FExpBlock* Left;
  FExpBlock* Right;
};

struct FExpHeapHead : MEMiHeapHead {
  FExpBlock* FreeHead;  // the free list, in address order
  FExpBlock* Root;      // the free tree
};

FExpHeapHead* Exp(MEMHeapHandle Heap) {
  FExpHeapHead* H = static_cast<FExpHeapHead*>(Heap);
  return H && H->Signature == MEM_EXP_HEAP_SIGNATURE ? H : nullptr;
}

uintptr_t Addr(const void* P) { return reinterpret_cast<uintptr_t>(P); }
uintptr_t RangeEnd(FExpBlock* B) { return Addr(B) + HEADER + B->Size; }

FTreeLinks& Links(FExpBlock* B) { return *reinterpret_cast<FTreeLinks*>(Addr(B) + HEADER); }
FExpBlock*& Left(FExpBlock* B) { return Links(B).Left; }
FExpBlock*& Right(FExpBlock* B) { return Links(B).Right; }

uint64_t Priority(const FExpBlock* B) {
  uint64_t X = (Addr(B) >> 4) * 0x9E3779B97F4A7C15ull;
  return X ^ (X >> 29);
}

uint64_t MaxBelow(FExpBlock* B) { return B ? B->SubtreeMax : 0; }

void Update(FExpBlock* B) {
  uint64_t Max = B->Size;
  if (MaxBelow(Left(B)) > Max) Max = MaxBelow(Left(B));
  if (MaxBelow(Right(B)) > Max) Max = MaxBelow(Right(B));
  B->SubtreeMax = uint32_t(Max);  // a heap spans less than 4 GiB
}

// Splits T into the nodes below Key and those at or above it.
void Split(FExpBlock* T, uintptr_t Key, FExpBlock*& Lo, FExpBlock*& Hi) {
  if (!T) {
    Lo = Hi = nullptr;
    return;
  }
  if (Addr(T) < Key) {
    Split(Right(T), Key, Right(T), Hi);
    Lo = T;
  } else {
    Split(Left(T), Key, Lo, Left(T));
    Hi = T;
  }
  Update(T);
}

// Joins two trees, every node of Lo below every node of Hi.
FExpBlock* Merge(FExpBlock* Lo, FExpBlock* Hi) {
  if (!Lo) return Hi;
  if (!Hi) return Lo;
  if (Priority(Lo) > Priority(Hi)) {
    Right(Lo) = Merge(Right(Lo), Hi);
    Update(Lo);
    return Lo;
  }
  Left(Hi) = Merge(Lo, Left(Hi));
  Update(Hi);
  return Hi;
}

FExpBlock* TreeInsert(FExpBlock* T, FExpBlock* X) {
  if (!T) return X;
  if (Priority(X) > Priority(T)) {
    Split(T, Addr(X), Left(X), Right(X));
    Update(X);
    return X;
  }
  if (Addr(X) < Addr(T))
    Left(T) = TreeInsert(Left(T), X);
  else
    Right(T) = TreeInsert(Right(T), X);
  Update(T);
  return T;
}

FExpBlock* TreeRemove(FExpBlock* T, FExpBlock* X) {
  if (!T) return nullptr;
  if (T == X) return Merge(Left(X), Right(X));
  if (Addr(X) < Addr(T))
    Left(T) = TreeRemove(Left(T), X);
  else
    Right(T) = TreeRemove(Right(T), X);
  Update(T);
  return T;
}

// Brings the largest sizes on the path down to X up to date after X's size changed.
void TreeRefresh(FExpBlock* T, FExpBlock* X) {
  if (!T) return;
  if (T != X) TreeRefresh(Addr(X) < Addr(T) ? Left(T) : Right(T), X);
  Update(T);
}

// The free block with the highest address below Key, or null.
FExpBlock* FreeBefore(FExpHeapHead* H, uintptr_t Key) {
  FExpBlock* Best = nullptr;
  for (FExpBlock* T = H->Root; T;) {
    if (Addr(T) < Key) {
      Best = T;
      T = Right(T);
    } else {
      T = Left(T);
    }
  }
  return Best;
}

// The free block with the lowest address above Key, or null.
FExpBlock* FreeAfter(FExpHeapHead* H, uintptr_t Key) {
  FExpBlock* Before = FreeBefore(H, Key + 1);
  return Before ? Before->Next : H->FreeHead;
}

// The lowest-addressed block that holds Size bytes at the alignment (what a
// walk of the free list from its head finds).
FExpBlock* LowestFit(FExpBlock* T, uintptr_t Size, uintptr_t Align) {
  if (!T || T->SubtreeMax < Size) return nullptr;
  if (FExpBlock* F = LowestFit(Left(T), Size, Align)) return F;
  if (T->Size >= Size && MEMRoundUp(Addr(T) + HEADER, Align) + Size <= RangeEnd(T)) return T;
  return LowestFit(Right(T), Size, Align);
}

// The highest-addressed block that holds Size bytes at its top at the alignment
// (what a walk of the free list from its tail finds).
FExpBlock* HighestFit(FExpBlock* T, uintptr_t Size, uintptr_t Align) {
  if (!T || T->SubtreeMax < Size) return nullptr;
  if (FExpBlock* F = HighestFit(Right(T), Size, Align)) return F;
  if (T->Size >= Size && MEMRoundDown(RangeEnd(T) - Size, Align) - HEADER >= Addr(T)) return T;
  return HighestFit(Left(T), Size, Align);
}

FExpBlock* MakeFree(uintptr_t At, uintptr_t End) {
  FExpBlock* B = new (reinterpret_cast<void*>(At)) FExpBlock();
  B->Signature = BLOCK_FREE;
  B->Size = End - At - HEADER;
  return B;
}

void Unlink(FExpHeapHead* H, FExpBlock* B) {
  H->Root = TreeRemove(H->Root, B);
  (B->Prev ? B->Prev->Next : H->FreeHead) = B->Next;
  if (B->Next) B->Next->Prev = B->Prev;
  B->Prev = B->Next = nullptr;
}

// Links B after Prev (at the head when Prev is null).
void LinkAfter(FExpHeapHead* H, FExpBlock* Prev, FExpBlock* B) {
  B->Prev = Prev;
  B->Next = Prev ? Prev->Next : H->FreeHead;
  if (B->Next) B->Next->Prev = B;
  (Prev ? Prev->Next : H->FreeHead) = B;
  Left(B) = Right(B) = nullptr;
  Update(B);
  H->Root = TreeInsert(H->Root, B);
}

// Returns [At, End) to the free list, merging it with free neighbours.
void Release(FExpHeapHead* H, uintptr_t At, uintptr_t End) {
  FExpBlock* Prev = FreeBefore(H, At);
  FExpBlock* Next = Prev ? Prev->Next : H->FreeHead;
  if (Next && End == Addr(Next)) {
    End = RangeEnd(Next);
    Unlink(H, Next);
  }
  if (Prev && RangeEnd(Prev) == At) {
    Prev->Size = End - Addr(Prev) - HEADER;
    TreeRefresh(H->Root, Prev);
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
  H->FreeHead = nullptr;
  H->Root = nullptr;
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
    if (FExpBlock* F = LowestFit(H->Root, Size, Align))
      return Carve(H, F, MEMRoundUp(Addr(F) + HEADER, Align), Size);
  } else {
    if (FExpBlock* F = HighestFit(H->Root, Size, Align))
      return Carve(H, F, MEMRoundDown(RangeEnd(F) - Size, Align), Size);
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
    FExpBlock* Next = FreeAfter(H, Addr(B));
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
