// Expanded heaps. The heap's range is cut into blocks, each a 32-byte header
// followed by its usable bytes. Free blocks merge with free neighbours and sit
// in a tree by address (a treap whose priorities are a hash of the address),
// each node knowing the largest free block in either subtree, so the lowest (or
// highest) fitting block and a range's free neighbours are found in logarithmic
// time; the blocks found are those a walk of the free blocks in address order
// finds. A used block may own some bytes before its header (alignment padding
// too small to be a block of its own); they come back with it.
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
    uint32_t SubtreeMax;  // free block: the largest Size in its subtree
  };
  uint64_t Size;     // usable bytes after the header
  FExpBlock* Left;   // free tree links (free blocks only)
  FExpBlock* Right;
};
static_assert(sizeof(FExpBlock) == 32);

constexpr uintptr_t HEADER = sizeof(FExpBlock);
// The least range worth a free block of its own: a header and 16 usable bytes.
constexpr uintptr_t MIN_FREE = HEADER + MEM_MIN_ALIGNMENT;

// The largest Size in each subtree of a free block, kept in its first usable
// bytes (every free block has 16) so that a node is brought up to date without
// reading its children.
struct FSubtreeMax {
  uint32_t Left, Right;
};

struct FExpHeapHead : MEMiHeapHead {
  FExpBlock* Root;  // the free tree
  void* Unused;     // keeps the bookkeeping (and so the first block) where it was
};
static_assert(sizeof(FExpHeapHead) == 32);

FExpHeapHead* Exp(MEMHeapHandle Heap) {
  FExpHeapHead* H = static_cast<FExpHeapHead*>(Heap);
  return H && H->Signature == MEM_EXP_HEAP_SIGNATURE ? H : nullptr;
}

uintptr_t Addr(const void* P) { return reinterpret_cast<uintptr_t>(P); }
uintptr_t RangeEnd(const FExpBlock* B) { return Addr(B) + HEADER + B->Size; }

FSubtreeMax& Below(FExpBlock* B) { return *reinterpret_cast<FSubtreeMax*>(Addr(B) + HEADER); }

uint64_t Priority(const FExpBlock* B) {
  uint64_t X = (Addr(B) >> 4) * 0x9E3779B97F4A7C15ull;
  return X ^ (X >> 29);
}

uint32_t MaxOf(const FExpBlock* B) { return B ? B->SubtreeMax : 0; }

// Brings B's largest size up to date from its own record.
void Recount(FExpBlock* B) {
  const FSubtreeMax& M = Below(B);
  uint32_t Max = uint32_t(B->Size);  // a heap spans less than 4 GiB
  if (M.Left > Max) Max = M.Left;
  if (M.Right > Max) Max = M.Right;
  B->SubtreeMax = Max;
}

// Links a child and brings the parent's record up to date (the child's is current).
void SetLeft(FExpBlock* B, FExpBlock* Child) {
  B->Left = Child;
  Below(B).Left = MaxOf(Child);
  Recount(B);
}
void SetRight(FExpBlock* B, FExpBlock* Child) {
  B->Right = Child;
  Below(B).Right = MaxOf(Child);
  Recount(B);
}

// Splits T into the nodes below Key and those at or above it.
void Split(FExpBlock* T, uintptr_t Key, FExpBlock*& Lo, FExpBlock*& Hi) {
  if (!T) {
    Lo = Hi = nullptr;
    return;
  }
  if (Addr(T) < Key) {
    FExpBlock* Rest;
    Split(T->Right, Key, Rest, Hi);
    SetRight(T, Rest);
    Lo = T;
  } else {
    FExpBlock* Rest;
    Split(T->Left, Key, Lo, Rest);
    SetLeft(T, Rest);
    Hi = T;
  }
}

// Joins two trees, every node of Lo below every node of Hi.
FExpBlock* Merge(FExpBlock* Lo, FExpBlock* Hi) {
  if (!Lo) return Hi;
  if (!Hi) return Lo;
  if (Priority(Lo) > Priority(Hi)) {
    SetRight(Lo, Merge(Lo->Right, Hi));
    return Lo;
  }
  SetLeft(Hi, Merge(Lo, Hi->Left));
  return Hi;
}

FExpBlock* TreeInsert(FExpBlock* T, FExpBlock* X) {
  if (!T || Priority(X) > Priority(T)) {
    FExpBlock* Lo;
    FExpBlock* Hi;
    Split(T, Addr(X), Lo, Hi);
    X->Left = Lo;
    X->Right = Hi;
    Below(X) = FSubtreeMax{MaxOf(Lo), MaxOf(Hi)};
    Recount(X);
    return X;
  }
  if (Addr(X) < Addr(T))
    SetLeft(T, TreeInsert(T->Left, X));
  else
    SetRight(T, TreeInsert(T->Right, X));
  return T;
}

// Takes X out of the tree, or puts With (a free block between X's neighbours,
// not in the tree) in its place.
FExpBlock* TreeReplace(FExpBlock* T, FExpBlock* X, FExpBlock* With) {
  if (!T) return nullptr;
  if (T == X) {
    if (!With) return Merge(X->Left, X->Right);
    With->Left = X->Left;
    With->Right = X->Right;
    Below(With) = Below(X);
    Recount(With);
    return With;
  }
  if (Addr(X) < Addr(T))
    SetLeft(T, TreeReplace(T->Left, X, With));
  else
    SetRight(T, TreeReplace(T->Right, X, With));
  return T;
}

// Brings the records on the path down to X up to date after X's size changed.
void TreeRefresh(FExpBlock* T, FExpBlock* X) {
  if (!T) return;
  if (T == X) {
    Recount(T);
  } else if (Addr(X) < Addr(T)) {
    TreeRefresh(T->Left, X);
    SetLeft(T, T->Left);
  } else {
    TreeRefresh(T->Right, X);
    SetRight(T, T->Right);
  }
}

// The free blocks nearest below and above Key (null where there is none).
void Neighbours(FExpHeapHead* H, uintptr_t Key, FExpBlock*& Before, FExpBlock*& After) {
  Before = After = nullptr;
  for (FExpBlock* T = H->Root; T;) {
    if (Addr(T) < Key) {
      Before = T;
      T = T->Right;
    } else if (Addr(T) > Key) {
      After = T;
      T = T->Left;
    } else {
      // A free block at Key itself never happens for the ranges asked about.
      break;
    }
  }
}

// The lowest-addressed block that holds Size bytes at the alignment.
FExpBlock* LowestFit(FExpBlock* T, uintptr_t Size, uintptr_t Align) {
  while (T) {
    if (Below(T).Left >= Size)
      if (FExpBlock* F = LowestFit(T->Left, Size, Align)) return F;
    if (T->Size >= Size && MEMRoundUp(Addr(T) + HEADER, Align) + Size <= RangeEnd(T)) return T;
    if (Below(T).Right < Size) return nullptr;
    T = T->Right;
  }
  return nullptr;
}

// The highest-addressed block that holds Size bytes at its top at the alignment.
FExpBlock* HighestFit(FExpBlock* T, uintptr_t Size, uintptr_t Align) {
  while (T) {
    if (Below(T).Right >= Size)
      if (FExpBlock* F = HighestFit(T->Right, Size, Align)) return F;
    if (T->Size >= Size && MEMRoundDown(RangeEnd(T) - Size, Align) - HEADER >= Addr(T)) return T;
    if (Below(T).Left < Size) return nullptr;
    T = T->Left;
  }
  return nullptr;
}

// A free block header at At for [At, End), not yet in the tree.
FExpBlock* MakeFree(uintptr_t At, uintptr_t End) {
  FExpBlock* B = new (reinterpret_cast<void*>(At)) FExpBlock();
  B->Signature = BLOCK_FREE;
  B->Size = End - At - HEADER;
  return B;
}

void Insert(FExpHeapHead* H, FExpBlock* B) {
  B->Left = B->Right = nullptr;
  H->Root = TreeInsert(H->Root, B);
}

// Returns [At, End) to the free blocks, merging it with free neighbours.
void Release(FExpHeapHead* H, uintptr_t At, uintptr_t End) {
  FExpBlock* Prev;
  FExpBlock* Next;
  Neighbours(H, At, Prev, Next);
  const bool JoinsNext = Next && End == Addr(Next);
  if (Prev && RangeEnd(Prev) == At) {
    if (JoinsNext) {
      End = RangeEnd(Next);
      H->Root = TreeReplace(H->Root, Next, nullptr);
    }
    Prev->Size = End - Addr(Prev) - HEADER;
    TreeRefresh(H->Root, Prev);
  } else if (JoinsNext) {
    // The merged block begins at At: it takes Next's place in the tree.
    FExpBlock* Merged = MakeFree(At, RangeEnd(Next));
    H->Root = TreeReplace(H->Root, Next, Merged);
  } else {
    Insert(H, MakeFree(At, End));
  }
}

// Marks the block at Payload - HEADER as used, carved out of free block F.
void* Carve(FExpHeapHead* H, FExpBlock* F, uintptr_t PayloadAt, uintptr_t Size) {
  const uintptr_t Start = Addr(F);
  const uintptr_t End = RangeEnd(F);
  const uintptr_t HeaderAt = PayloadAt - HEADER;
  uintptr_t Padding = HeaderAt - Start;
  uintptr_t UsedEnd = PayloadAt + Size;
  const bool Tail = End - UsedEnd >= MIN_FREE;
  if (!Tail) UsedEnd = End;

  if (Padding >= MIN_FREE) {
    // F stays, shortened to the front; the rest after the block is a new one.
    F->Size = HeaderAt - Start - HEADER;
    TreeRefresh(H->Root, F);
    if (Tail) Insert(H, MakeFree(UsedEnd, End));
    Padding = 0;
  } else {
    // The rest after the block (if any) takes F's place.
    H->Root = TreeReplace(H->Root, F, Tail ? MakeFree(UsedEnd, End) : nullptr);
  }

  FExpBlock* B = new (reinterpret_cast<void*>(HeaderAt)) FExpBlock();
  B->Signature = BLOCK_USED;
  B->Padding = uint32_t(Padding);
  B->Size = UsedEnd - PayloadAt;
  return reinterpret_cast<void*>(PayloadAt);
}

uint64_t TreeTotal(const FExpBlock* T) { return T ? T->Size + TreeTotal(T->Left) + TreeTotal(T->Right) : 0; }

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
  H->Root = nullptr;
  Insert(H, MakeFree(First, End));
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
    FExpBlock* Prev;
    FExpBlock* Next;
    Neighbours(H, Addr(B), Prev, Next);
    if (!Next || Addr(Next) != RangeEnd(B) || B->Size + HEADER + Next->Size < Want) return 0;
    const uintptr_t End = RangeEnd(Next);
    H->Root = TreeReplace(H->Root, Next, nullptr);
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
  const uint64_t Total = H ? TreeTotal(H->Root) : 0;
  return Total > UINT32_MAX ? UINT32_MAX : uint32_t(Total);
}
