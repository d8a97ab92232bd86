// Expanded heaps. The heap's range is cut into blocks, each a 32-byte header
// followed by its usable bytes. Free blocks merge with free neighbours. They are
// filed by size: one bin per usable size up to 4096 bytes, a heap ordered by
// address (a pairing heap: the lowest address at its root), and one bin for
// the larger sizes, a tree by address (a treap whose priorities are a hash of
// the address, each node knowing the largest free block in either subtree).
// A table over the exact bins gives the lowest address held in the bins from a
// size up, so the lowest fitting block is found without a walk of the free
// blocks, and it is the block such a walk in address order finds.
//
// A used block may own some bytes before its header (alignment padding too
// small to be a block of its own); they come back with it, and a marker at
// their start gives their length. The record at the start of every used range
// (its header or that marker) says whether the range just before it is free,
// and a free block keeps its own address in its last 8 bytes, so a freed range
// finds both of its neighbours without a search.
//
// The bins live in host memory beside the heap (the heap's own range holds
// exactly the blocks, as it always has).
#include "Platform/MEM/MEMExpHeapFast.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <new>
#include <type_traits>

// What MEMiGetExpHeapBins hands out: the bins below.
struct MEMiExpHeapBins {};

namespace {

enum : uint16_t {
  BLOCK_FREE = 0x4652,     // "FR"
  BLOCK_USED = 0x5544,     // "UD"
  BLOCK_PADDING = 0x5044,  // "PD": the start of a used block's padding
};

// Flags of the record at the start of a used range.
enum : uint16_t {
  PREV_FREE = 1,  // the range just before this one is a free block
};

// The start of every range: a free block's header, a used block's header, or
// the marker of a used block's padding.
struct FRangeMark {
  uint16_t Signature;
  uint16_t Flags;
  uint32_t Padding;  // used block or marker: bytes before the header that belong to the block
};

struct FExpBlock {
  uint16_t Signature;
  uint16_t Flags;
  union {
    uint32_t Padding;     // used block: bytes before the header that belong to the block
    uint32_t SubtreeMax;  // free block: the largest Size in its subtree
  };
  uint64_t Size;  // usable bytes after the header
  // Bin links (free blocks only): the tree of the large bin, or the heap of an
  // exact bin (first child and next sibling).
  union {
    FExpBlock* Left;
    FExpBlock* Child;
  };
  union {
    FExpBlock* Right;
    FExpBlock* Sibling;
  };
};
static_assert(sizeof(FExpBlock) == 32);

constexpr uintptr_t HEADER = sizeof(FExpBlock);
// The least range worth a free block of its own: a header and 16 usable bytes.
constexpr uintptr_t MIN_FREE = HEADER + MEM_MIN_ALIGNMENT;

// The largest Size in each subtree of a free block of the large bin, kept in
// its first usable bytes (every free block has 16; the last 8 hold its
// address) so that a node is brought up to date without reading its children.
// A block of an exact bin keeps there its previous sibling in the heap (its
// parent when it is the first child; null for the root).
struct FSubtreeMax {
  uint32_t Left, Right;
};

// Bins: one per usable size 16, 32, .. 4096, then one for every larger size.
constexpr int EXACT_BINS = 256;
constexpr uintptr_t EXACT_MAX = EXACT_BINS * MEM_MIN_ALIGNMENT;
constexpr int LARGE_BIN = EXACT_BINS;
constexpr uintptr_t NO_BLOCK = UINTPTR_MAX;
// The bins of the commonest sizes (up to 512 bytes) have a table of their own,
// so that their changes and the searches from them take fewer steps.
constexpr int SMALL_BINS = 32;

// The lowest addresses of the small bins, side by side, of each group of 4 of
// them, and of each group and those above it: a search from a bin takes the
// least of its group's bins from it up (those below masked to NO_BLOCK: a
// fixed run of steps, no branch) and the least of the groups above, one load.
// A change writes its bin and, when its group's least moved, the least from
// each group down until one is left as it was (the groups below see a change
// only while it is their least too). When no small bin from a bin's group up
// holds a block (the common case while the heap is carved from one large
// block) a search reads one entry. Group g is at index g + 1: index 0 holds 0
// in both tables, below every address, so a walk down stops there unasked.
struct FSmallLowest {
  static constexpr int GROUP = 4;
  static constexpr int GROUPS = SMALL_BINS / GROUP;
  // First: the small allocation's short way reads Above beside the fields
  // that precede this table in FExpBins.
  uintptr_t Above[GROUPS + 2];  // Above[g + 1]: the least of the groups from g up; the last stays NO_BLOCK
  uintptr_t Group[GROUPS + 1];
  uintptr_t Lowest[SMALL_BINS];

  void Reset() {
    for (uintptr_t& L : Lowest) L = NO_BLOCK;
    for (uintptr_t& L : Group) L = NO_BLOCK;
    for (uintptr_t& L : Above) L = NO_BLOCK;
    Group[0] = Above[0] = 0;
  }
  static uintptr_t Min(uintptr_t A, uintptr_t B) { return A < B ? A : B; }
  void Set(int Bin, uintptr_t At) {
    // A block filed above its bin's lowest, or taken from above it (a merge),
    // leaves the tables as they are.
    const uintptr_t Old = Lowest[Bin];
    if (Old == At) return;
    Lowest[Bin] = At;
    unsigned G = unsigned(Bin) / GROUP + 1;
    uintptr_t Least;
    if (At < Group[G]) {
      Least = At;
    } else {
      // The group's least moves only when it was this bin's and rose.
      if (Old != Group[G]) return;
      const uintptr_t* L = Lowest + (unsigned(Bin) & ~(GROUP - 1u));
      Least = Min(Min(L[0], L[1]), Min(L[2], L[3]));
    }
    Group[G] = Least;
    for (;; G--) {
      const uintptr_t Low = Min(Group[G], Above[G + 1]);
      if (Above[G] == Low) return;
      Above[G] = Low;
    }
  }
  // The lowest address in the small bins of the group of a usable size's bin
  // and those above it (the bins of its group below it included).
  uintptr_t FromGroupOfSize(uintptr_t Size) const {
    return Above[(Size - MEM_MIN_ALIGNMENT) / (GROUP * MEM_MIN_ALIGNMENT) + 1];
  }
  // The lowest address in the small bins from Bin up.
  uintptr_t From(int Bin) const {
    const unsigned G = unsigned(Bin) / GROUP + 1;
    if (Above[G] == NO_BLOCK) return NO_BLOCK;
    const uintptr_t* const L = Lowest + (unsigned(Bin) & ~(GROUP - 1u));
    const uintptr_t* const InMask = Masks.InGroup[unsigned(Bin) % GROUP];
    uintptr_t Low = Above[G + 1];
#pragma GCC unroll 4
    for (int i = 0; i < GROUP; i++) Low = Min(Low, L[i] | InMask[i]);
    return Low;
  }

  // What a search from a bin ORs into the lanes of its group: NO_BLOCK for the
  // bins below it (by Bin % GROUP), 0 for the rest.
  struct FMasks {
    uintptr_t InGroup[GROUP][GROUP];
  };
  static constexpr FMasks MakeMasks() {
    FMasks M{};
    for (int b = 0; b < GROUP; b++)
      for (int i = 0; i < GROUP; i++) M.InGroup[b][i] = i < b ? NO_BLOCK : 0;
    return M;
  }
  static const FMasks Masks;
};
constexpr FSmallLowest::FMasks FSmallLowest::Masks = FSmallLowest::MakeMasks();

// A table of the lowest addresses of Leaves bins: T[Leaves + b] is the lowest
// address in bin b (NO_BLOCK when empty), T[i] for i below the lower of T[2i]
// and T[2i + 1].
template <int Leaves>
struct FLowestTable {
  static constexpr int LEVELS = std::countr_zero(unsigned(Leaves));
  uintptr_t T[2 * Leaves];

  void Reset() {
    for (uintptr_t& L : T) L = NO_BLOCK;
  }
  uintptr_t All() const { return T[1]; }
  // Past the first test the steps below take the same path whatever the
  // addresses (no branch to mispredict): every level is brought up to date,
  // every level is asked.
  void Set(int Bin, uintptr_t At) {
    int I = Leaves + Bin;
    if (T[I] == At) return;
    T[I] = At;
    uintptr_t Low = At;  // T[I], carried up
#pragma GCC unroll 8
    for (int Level = 0; Level < LEVELS; Level++) {
      const uintptr_t Other = T[I ^ 1];
      Low = Other < Low ? Other : Low;
      I >>= 1;
      T[I] = Low;
    }
  }
  // The lowest address in the bins from Bin up: the bin's own and those of the
  // right-hand siblings on the way up.
  uintptr_t From(int Bin) const {
    int I = Leaves + Bin;
    uintptr_t Low = T[I];
#pragma GCC unroll 8
    for (int Level = 0; Level < LEVELS; Level++, I >>= 1) {
      const uintptr_t Right = T[I ^ 1] | (uintptr_t(0) - uintptr_t(I & 1));  // NO_BLOCK for a left-hand sibling
      Low = Right < Low ? Right : Low;
    }
    return Low;
  }
};

// The small allocation's short way reads the large bin's root, the three
// fields after it and the first entries of SmallLowest.Above: one cache line
// (the bins start on a line, the root is the last of 257 pointers).
struct alignas(64) FExpBins : MEMiExpHeapBins {
  FExpBlock* Roots[EXACT_BINS + 1];
  // The lowest address in the large bin (its tree's leftmost block).
  uintptr_t LargeLowest;
  // OtherLowest.All(), kept beside the root by SetLowest.
  uintptr_t OtherAll;
  // The heap these bins serve.
  MEMiHeapHead* Owner;
  // The lowest addresses of the small bins and of the other exact bins (those
  // below SMALL_BINS unused there).
  FSmallLowest SmallLowest;
  FLowestTable<EXACT_BINS> OtherLowest;
  // The list of all bins (so that a heap left without MEMDestroyExpHeap keeps
  // its bins reachable and a new heap at its address takes them over).
  FExpBins* Next;
  // MEMiAllocFromExpHeapLow's answer when no block fits (MEMiSetExpHeapFull).
  MEMiExpHeapFullFunc Full;
  void* FullContext;

  void Reset(MEMiHeapHead* InOwner) {
    for (FExpBlock*& R : Roots) R = nullptr;
    SmallLowest.Reset();
    OtherLowest.Reset();
    LargeLowest = NO_BLOCK;
    OtherAll = NO_BLOCK;
    Owner = InOwner;
    Full = nullptr;
    FullContext = nullptr;
  }
};

std::mutex GBinsLock;
FExpBins* GAllBins = nullptr;

static_assert(offsetof(FExpBins, Roots[LARGE_BIN]) % 64 == 0 &&
              offsetof(FExpBins, SmallLowest.Above[4]) == offsetof(FExpBins, Roots[LARGE_BIN]) + 64);

}  // namespace

alignas(FExpBins) unsigned char MEMiFixedExpHeapBinsStorage[sizeof(FExpBins)];

namespace {

static_assert(std::is_trivially_destructible_v<FExpBins>);

// Whether a heap's bins are in the fixed storage.
bool GFixedBinsHeld = false;

FExpBins* AcquireBins(MEMiHeapHead* Owner, bool Fixed) {
  std::lock_guard<std::mutex> Lock(GBinsLock);
  FExpBins* B = GAllBins;
  while (B && B->Owner != Owner) B = B->Next;
  if (!B) {
    if (Fixed && !GFixedBinsHeld) {
      B = new (MEMiFixedExpHeapBinsStorage) FExpBins;
      GFixedBinsHeld = true;
    } else {
      B = new FExpBins;
    }
    B->Next = GAllBins;
    GAllBins = B;
  }
  B->Reset(Owner);
  return B;
}

void ReleaseBins(FExpBins* Bins) {
  std::lock_guard<std::mutex> Lock(GBinsLock);
  for (FExpBins** Link = &GAllBins; *Link; Link = &(*Link)->Next)
    if (*Link == Bins) {
      *Link = Bins->Next;
      if (static_cast<void*>(Bins) == MEMiFixedExpHeapBinsStorage)
        GFixedBinsHeld = false;
      else
        delete Bins;
      return;
    }
}

struct FExpHeapHead : MEMiHeapHead {
  FExpBins* Bins;
  uintptr_t End;  // the end of the last block
};
static_assert(sizeof(FExpHeapHead) == 32);  // the first block stays where it always was

FExpHeapHead* Exp(MEMHeapHandle Heap) {
  FExpHeapHead* H = static_cast<FExpHeapHead*>(Heap);
  return H && H->Signature == MEM_EXP_HEAP_SIGNATURE ? H : nullptr;
}

uintptr_t Addr(const void* P) { return reinterpret_cast<uintptr_t>(P); }
uintptr_t RangeEnd(const FExpBlock* B) { return Addr(B) + HEADER + B->Size; }
FRangeMark* MarkAt(uintptr_t At) { return reinterpret_cast<FRangeMark*>(At); }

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

// Puts With (a free block between X's neighbours, in no bin) in X's place in
// the tree: X's children and its record, With's own size.
inline void TakePlace(FExpBlock* X, FExpBlock* With) {
  With->Left = X->Left;
  With->Right = X->Right;
  Below(With) = Below(X);
  Recount(With);
}

// Takes X out of the tree, or puts With (a free block between X's neighbours,
// not in the tree) in its place.
FExpBlock* TreeReplace(FExpBlock* T, FExpBlock* X, FExpBlock* With) {
  if (!T) return nullptr;
  if (T == X) {
    if (!With) return Merge(X->Left, X->Right);
    TakePlace(X, With);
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

// Puts With (a free block between X's neighbours, in no bin, at least as
// large as X) in X's place, or brings the records up to date after X grew
// (With == X): the largest sizes on the path down to X can only rise to
// With's, so they are raised on the way down, without a walk back up.
FExpBlock* TreeGrow(FExpBlock* Root, FExpBlock* X, FExpBlock* With) {
  const uint32_t Size = uint32_t(With->Size);
  FExpBlock** Link = &Root;
  for (FExpBlock* T = Root; T != X; T = *Link) {
    FSubtreeMax& M = Below(T);
    if (Addr(X) < Addr(T)) {
      if (M.Left < Size) M.Left = Size;
      Link = &T->Left;
    } else {
      if (M.Right < Size) M.Right = Size;
      Link = &T->Right;
    }
    if (T->SubtreeMax < Size) T->SubtreeMax = Size;
  }
  if (With == X) {
    Recount(X);
  } else {
    TakePlace(X, With);
    *Link = With;
  }
  return Root;
}

FExpBlock* Leftmost(FExpBlock* T) {
  while (T->Left) T = T->Left;
  return T;
}

// Whether B holds Size bytes at the alignment, at its bottom or at its top.
bool FitsLow(const FExpBlock* B, uintptr_t Size, uintptr_t Align) {
  return B->Size >= Size && MEMRoundUp(Addr(B) + HEADER, Align) + Size <= RangeEnd(B);
}
bool FitsHigh(const FExpBlock* B, uintptr_t Size, uintptr_t Align) {
  return B->Size >= Size && MEMRoundDown(RangeEnd(B) - Size, Align) - HEADER >= Addr(B);
}

// The lowest-addressed block below Bound that holds Size bytes at the alignment.
FExpBlock* LowestFit(FExpBlock* T, uintptr_t Size, uintptr_t Align, uintptr_t Bound) {
  while (T) {
    if (Addr(T) >= Bound) {
      T = T->Left;
      continue;
    }
    if (Below(T).Left >= Size)
      if (FExpBlock* F = LowestFit(T->Left, Size, Align, Bound)) return F;
    if (FitsLow(T, Size, Align)) return T;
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
    if (FitsHigh(T, Size, Align)) return T;
    if (Below(T).Left < Size) return nullptr;
    T = T->Left;
  }
  return nullptr;
}

int BinOf(uint64_t Size) { return Size <= EXACT_MAX ? int(Size / MEM_MIN_ALIGNMENT) - 1 : LARGE_BIN; }

// Exact bins: pairing heaps by address.
FExpBlock*& PrevOf(FExpBlock* B) { return *reinterpret_cast<FExpBlock**>(Addr(B) + HEADER); }

// Joins two heaps (roots without siblings); the lower root stays root. The
// order of two addresses is a coin toss to a branch predictor: the steps are
// selects, not branches.
FExpBlock* HeapLink(FExpBlock* A, FExpBlock* B) {
  const uintptr_t Flip = (Addr(A) ^ Addr(B)) & (uintptr_t(0) - uintptr_t(Addr(B) < Addr(A)));
  FExpBlock* const Lo = reinterpret_cast<FExpBlock*>(Addr(A) ^ Flip);
  FExpBlock* const Hi = reinterpret_cast<FExpBlock*>(Addr(B) ^ Flip);
  FExpBlock* const First = Lo->Child;
  Hi->Sibling = First;
  FExpBlock* Unused;
  *(First ? &PrevOf(First) : &Unused) = Hi;
  PrevOf(Hi) = Lo;
  Lo->Child = Hi;
  return Lo;
}

// Joins a list of sibling heaps into one (pairs from the left, then the pairs from the right).
[[gnu::always_inline]] inline FExpBlock* HeapCombine(FExpBlock* First) {
  if (!First) return nullptr;
  FExpBlock* Pairs = nullptr;  // the joined pairs, last first
  FExpBlock* A = First;
  while (A && A->Sibling) {
    FExpBlock* B = A->Sibling;
    FExpBlock* Rest = B->Sibling;
    A->Sibling = B->Sibling = nullptr;
    A = HeapLink(A, B);
    A->Sibling = Pairs;
    Pairs = A;
    A = Rest;
  }
  if (A) {
    // An odd one out.
    A->Sibling = Pairs;
    Pairs = A;
  }
  FExpBlock* Root = Pairs;
  FExpBlock* Rest = Root->Sibling;
  Root->Sibling = nullptr;
  while (Rest) {
    FExpBlock* Next = Rest->Sibling;
    Rest->Sibling = nullptr;
    Root = HeapLink(Root, Rest);
    Rest = Next;
  }
  PrevOf(Root) = nullptr;
  return Root;
}

[[gnu::always_inline]] inline FExpBlock* HeapInsert(FExpBlock* Root, FExpBlock* X) {
  X->Child = X->Sibling = nullptr;
  PrevOf(X) = nullptr;
  return Root ? HeapLink(Root, X) : X;
}

[[gnu::always_inline]] inline FExpBlock* HeapRemove(FExpBlock* Root, FExpBlock* X) {
  if (X == Root) return HeapCombine(Root->Child);
  FExpBlock* P = PrevOf(X);
  if (P->Child == X)
    P->Child = X->Sibling;
  else
    P->Sibling = X->Sibling;
  if (X->Sibling) PrevOf(X->Sibling) = P;
  X->Sibling = nullptr;
  if (FExpBlock* Under = HeapCombine(X->Child)) Root = HeapLink(Root, Under);
  return Root;
}

// The node after T in a walk of the heap under Root; into T's children when Down.
FExpBlock* HeapNext(FExpBlock* Root, FExpBlock* T, bool Down) {
  if (Down && T->Child) return T->Child;
  while (T != Root && !T->Sibling) {
    // Up to the parent: back along the siblings to the first child.
    while (PrevOf(T)->Child != T) T = PrevOf(T);
    T = PrevOf(T);
  }
  return T == Root ? nullptr : T->Sibling;
}

// The lowest-addressed block of an exact bin below Bound that holds Size bytes
// at the alignment (every child lies above its parent).
FExpBlock* HeapLowestFit(FExpBlock* Root, uintptr_t Size, uintptr_t Align, uintptr_t Bound) {
  FExpBlock* Best = nullptr;
  for (FExpBlock* T = Root; T;) {
    bool Down = false;
    if (Addr(T) < Bound) {
      if (FitsLow(T, Size, Align)) {
        Best = T;
        Bound = Addr(T);
      } else {
        Down = true;
      }
    }
    T = HeapNext(Root, T, Down);
  }
  return Best;
}

// The highest-addressed block of an exact bin that holds Size bytes at its top at the alignment.
FExpBlock* HeapHighestFit(FExpBlock* Root, uintptr_t Size, uintptr_t Align) {
  FExpBlock* Best = nullptr;
  for (FExpBlock* T = Root; T; T = HeapNext(Root, T, true))
    if (FitsHigh(T, Size, Align) && (!Best || Addr(T) > Addr(Best))) Best = T;
  return Best;
}

// Records the lowest address of exact bin Bin (its heap's root). Inline: it
// follows every change to an exact bin.
[[gnu::always_inline]] inline void SetLowest(FExpBins& Bins, int Bin) {
  const FExpBlock* Root = Bins.Roots[Bin];
  const uintptr_t At = Root ? Addr(Root) : NO_BLOCK;
  if (Bin < SMALL_BINS) {
    Bins.SmallLowest.Set(Bin, At);
  } else {
    Bins.OtherLowest.Set(Bin, At);
    Bins.OtherAll = Bins.OtherLowest.All();
  }
}

// Records the lowest address of the large bin.
void SetLargeLowest(FExpBins& Bins) {
  const FExpBlock* Root = Bins.Roots[LARGE_BIN];
  Bins.LargeLowest = Root ? Addr(Leftmost(const_cast<FExpBlock*>(Root))) : NO_BLOCK;
}

// The lowest address in the bins from exact bin Bin up, the large bin included.
inline uintptr_t LowestFrom(const FExpBins& Bins, int Bin) {
  uintptr_t Low;
  if (Bin >= SMALL_BINS) {
    // No block of the other exact bins lies below the large bin's lowest (as
    // while blocks are cut from the front of a large one): no walk up their table.
    if (Bins.OtherLowest.All() >= Bins.LargeLowest) return Bins.LargeLowest;
    Low = Bins.OtherLowest.From(Bin);
  } else {
    Low = Bins.SmallLowest.From(Bin);
    Low = Bins.OtherLowest.All() < Low ? Bins.OtherLowest.All() : Low;
  }
  return Bins.LargeLowest < Low ? Bins.LargeLowest : Low;
}

// The large bin's part of BinInsert and BinRemove.
[[gnu::noinline]] void LargeInsert(FExpBins& Bins, FExpBlock* B) {
  B->Left = B->Right = nullptr;
  Bins.Roots[LARGE_BIN] = TreeInsert(Bins.Roots[LARGE_BIN], B);
  if (Addr(B) < Bins.LargeLowest) Bins.LargeLowest = Addr(B);
}
[[gnu::noinline]] void LargeRemove(FExpBins& Bins, FExpBlock* X) {
  Bins.Roots[LARGE_BIN] = TreeReplace(Bins.Roots[LARGE_BIN], X, nullptr);
  if (Bins.LargeLowest == Addr(X)) SetLargeLowest(Bins);
}

// Files B (its size set, not in any bin). Inline for the exact bins, whose
// changes are most of a free's and an allocation's steps where freed blocks
// lie among used ones.
[[gnu::always_inline]] inline void BinInsert(FExpBins& Bins, FExpBlock* B) {
  const int Bin = BinOf(B->Size);
  if (Bin == LARGE_BIN) {
    LargeInsert(Bins, B);
  } else {
    Bins.Roots[Bin] = HeapInsert(Bins.Roots[Bin], B);
    SetLowest(Bins, Bin);
  }
}

// Takes X, filed under Size, out of its bin.
[[gnu::always_inline]] inline void BinRemove(FExpBins& Bins, FExpBlock* X, uint64_t Size) {
  const int Bin = BinOf(Size);
  if (Bin == LARGE_BIN) {
    LargeRemove(Bins, X);
  } else {
    Bins.Roots[Bin] = HeapRemove(Bins.Roots[Bin], X);
    SetLowest(Bins, Bin);
  }
}

// Puts With (a free block between X's neighbours, of a large bin's size, in
// no bin) in the place of X, the large bin's root.
[[gnu::always_inline]] inline void ReplaceLargeRoot(FExpBins& Bins, FExpBlock* X, FExpBlock* With) {
  TakePlace(X, With);
  Bins.Roots[LARGE_BIN] = With;
  // With keeps X's place in address order.
  if (Bins.LargeLowest == Addr(X)) Bins.LargeLowest = Addr(With);
}

// Puts With (a free block that no other free block lies between it and X)
// where X, filed under XSize, was.
// Inline: the allocation and the free of the blocks carved from the front of
// a large block take this path nearly every time, X most often the tree's root.
[[gnu::always_inline]] inline void BinReplace(FExpBins& Bins, FExpBlock* X, uint64_t XSize, FExpBlock* With) {
  if (XSize > EXACT_MAX && With->Size > EXACT_MAX) {
    FExpBlock*& Root = Bins.Roots[LARGE_BIN];
    if (Root == X) {
      ReplaceLargeRoot(Bins, X, With);
      return;
    }
    Root = With->Size >= XSize ? TreeGrow(Root, X, With) : TreeReplace(Root, X, With);
    // With keeps X's place in address order.
    if (Bins.LargeLowest == Addr(X)) Bins.LargeLowest = Addr(With);
    return;
  }
  BinRemove(Bins, X, XSize);
  BinInsert(Bins, With);
}

// Files X again after its size changed from OldSize.
void BinResize(FExpBins& Bins, FExpBlock* X, uint64_t OldSize) {
  if (BinOf(OldSize) == LARGE_BIN && BinOf(X->Size) == LARGE_BIN) {
    if (X->Size >= OldSize)
      TreeGrow(Bins.Roots[LARGE_BIN], X, X);
    else
      TreeRefresh(Bins.Roots[LARGE_BIN], X);
    return;
  }
  BinRemove(Bins, X, OldSize);
  BinInsert(Bins, X);
}

// The lowest-addressed free block that holds Size bytes at the alignment.
FExpBlock* FindLowest(const FExpBins& Bins, uintptr_t Size, uintptr_t Align) {
  // Every block of at least Sure bytes holds the request whatever its address.
  const uintptr_t Sure = Size + Align - MEM_MIN_ALIGNMENT;
  uintptr_t Best = NO_BLOCK;
  if (Sure <= EXACT_MAX) {
    Best = LowestFrom(Bins, BinOf(Sure));
  } else if (FExpBlock* F = LowestFit(Bins.Roots[LARGE_BIN], Size, Align, Best)) {
    Best = Addr(F);
  }
  // The exact bins whose blocks hold the request only at some addresses (one
  // bin for the engine's 32-byte alignment); their heaps are walked below the
  // best address so far.
  for (uintptr_t V = Size; V < Sure && V <= EXACT_MAX; V += MEM_MIN_ALIGNMENT)
    if (FExpBlock* F = HeapLowestFit(Bins.Roots[BinOf(V)], Size, Align, Best)) Best = Addr(F);
  return Best == NO_BLOCK ? nullptr : reinterpret_cast<FExpBlock*>(Best);
}

// The highest-addressed free block that holds Size bytes at its top at the
// alignment. The exact bins' heaps are walked whole: the engine itself never
// asks for the highest block.
FExpBlock* FindHighest(const FExpBins& Bins, uintptr_t Size, uintptr_t Align) {
  FExpBlock* Best = HighestFit(Bins.Roots[LARGE_BIN], Size, Align);
  for (int Bin = Size <= EXACT_MAX ? BinOf(Size) : EXACT_BINS; Bin < EXACT_BINS; Bin++)
    if (FExpBlock* F = HeapHighestFit(Bins.Roots[Bin], Size, Align))
      if (!Best || Addr(F) > Addr(Best)) Best = F;
  return Best;
}

// A free block header at At for [At, End), in no bin yet; its last 8 bytes give its address.
// Its links and records are left for the bin it joins to write (every bin's
// insert and every taking of a place writes them all).
FExpBlock* MakeFree(uintptr_t At, uintptr_t End) {
  FExpBlock* B = reinterpret_cast<FExpBlock*>(At);
  B->Signature = BLOCK_FREE;
  B->Flags = 0;
  B->Padding = 0;
  B->Size = End - At - HEADER;
  return B;
}
// A used block's header at At, Size usable bytes after it (no padding, no flags).
FExpBlock* MakeUsed(uintptr_t At, uintptr_t Size) {
  FExpBlock* B = new (reinterpret_cast<void*>(At)) FExpBlock();
  B->Signature = BLOCK_USED;
  B->Size = Size;
  return B;
}
void SetFooter(FExpBlock* B) { *reinterpret_cast<FExpBlock**>(RangeEnd(B) - sizeof(FExpBlock*)) = B; }
// The same for a block known to end at End (its size not read back).
void SetFooterAt(FExpBlock* B, uintptr_t End) { *reinterpret_cast<FExpBlock**>(End - sizeof(FExpBlock*)) = B; }

// Records whether the range before the used range at At (if any) is free.
void SetPrevFree(FExpHeapHead* H, uintptr_t At, bool Free) {
  if (At < H->End) MarkAt(At)->Flags = Free ? PREV_FREE : 0;
}

// The free block starting at At, if any.
FExpBlock* FreeAt(FExpHeapHead* H, uintptr_t At) {
  return At < H->End && MarkAt(At)->Signature == BLOCK_FREE ? reinterpret_cast<FExpBlock*>(At) : nullptr;
}

// Returns [At, End) to the free blocks, merging it with free neighbours.
// PrevFree: the range just before At is a free block. Inline in the free: its
// call and the registers it saved were a third of a free's steps.
[[gnu::always_inline]] inline void Release(FExpHeapHead* H, uintptr_t At, uintptr_t End, bool PrevFree) {
  FExpBins& Bins = *H->Bins;
  FExpBlock* Prev = PrevFree ? *reinterpret_cast<FExpBlock**>(At - sizeof(FExpBlock*)) : nullptr;
  FExpBlock* Next = FreeAt(H, End);
  FExpBlock* Merged;
  if (Prev) {
    if (Next) {
      End = RangeEnd(Next);
      BinRemove(Bins, Next, Next->Size);
    }
    const uint64_t Old = Prev->Size;
    Prev->Size = End - Addr(Prev) - HEADER;
    BinResize(Bins, Prev, Old);
    Merged = Prev;
  } else if (Next) {
    // The merged block begins at At: it takes Next's place.
    const uint64_t NextSize = Next->Size;
    End = RangeEnd(Next);
    Merged = MakeFree(At, End);
    BinReplace(Bins, Next, NextSize, Merged);
  } else {
    Merged = MakeFree(At, End);
    BinInsert(Bins, Merged);
  }
  SetFooterAt(Merged, End);
  SetPrevFree(H, End, true);
}

// Marks the block at Payload - HEADER as used, carved out of free block F.
// Inline in the allocations, as Release is in the free.
[[gnu::always_inline]] inline void* Carve(FExpHeapHead* H, FExpBlock* F, uintptr_t PayloadAt, uintptr_t Size) {
  FExpBins& Bins = *H->Bins;
  const uintptr_t Start = Addr(F);
  const uintptr_t End = RangeEnd(F);
  const uint64_t FSize = F->Size;
  const uintptr_t HeaderAt = PayloadAt - HEADER;
  uintptr_t Padding = HeaderAt - Start;
  uintptr_t UsedEnd = PayloadAt + Size;
  const bool Tail = End - UsedEnd >= MIN_FREE;
  if (!Tail) UsedEnd = End;

  uint16_t Flags = 0;
  if (Padding >= MIN_FREE) {
    // F stays, shortened to the front; the rest after the block is a new one.
    F->Size = HeaderAt - Start - HEADER;
    BinResize(Bins, F, FSize);
    SetFooter(F);
    if (Tail) {
      FExpBlock* Rest = MakeFree(UsedEnd, End);
      BinInsert(Bins, Rest);
      SetFooter(Rest);
    }
    Padding = 0;
    Flags = PREV_FREE;
  } else if (Tail) {
    // The rest after the block takes F's place.
    FExpBlock* Rest = MakeFree(UsedEnd, End);
    BinReplace(Bins, F, FSize, Rest);
    SetFooter(Rest);
  } else {
    BinRemove(Bins, F, FSize);
  }
  if (!Tail) SetPrevFree(H, End, false);

  FExpBlock* B = MakeUsed(HeaderAt, UsedEnd - PayloadAt);
  B->Padding = uint32_t(Padding);
  if (Padding)
    *new (reinterpret_cast<void*>(Start)) FRangeMark() = FRangeMark{BLOCK_PADDING, Flags, uint32_t(Padding)};
  else
    B->Flags = Flags;
  return reinterpret_cast<void*>(PayloadAt);
}

uint64_t TreeTotal(const FExpBlock* T) { return T ? T->Size + TreeTotal(T->Left) + TreeTotal(T->Right) : 0; }

FExpBlock* UsedBlock(const void* MemBlock) {
  FExpBlock* B = reinterpret_cast<FExpBlock*>(const_cast<char*>(static_cast<const char*>(MemBlock)) - HEADER);
  return B->Signature == BLOCK_USED ? B : nullptr;
}

uintptr_t UsableSize(uint32_t Size) { return MEMiExpHeapUsableSize(Size); }

}  // namespace

namespace {

MEMHeapHandle CreateExpHeap(void* startAddress, uint32_t size, bool FixedBins) {
  if (!startAddress) return MEM_HEAP_INVALID_HANDLE;
  const uintptr_t Start = Addr(startAddress);
  const uintptr_t HeadAt = MEMRoundUp(Start, MEM_MIN_ALIGNMENT);
  const uintptr_t First = MEMRoundUp(HeadAt + sizeof(FExpHeapHead), MEM_MIN_ALIGNMENT);
  const uintptr_t End = MEMRoundDown(Start + size, MEM_MIN_ALIGNMENT);
  if (End <= First || End - First < MIN_FREE) return MEM_HEAP_INVALID_HANDLE;

  FExpHeapHead* H = new (reinterpret_cast<void*>(HeadAt)) FExpHeapHead();
  H->Signature = MEM_EXP_HEAP_SIGNATURE;
  H->Start = startAddress;
  H->Bins = AcquireBins(H, FixedBins);
  H->End = End;
  FExpBlock* F = MakeFree(First, End);
  BinInsert(*H->Bins, F);
  SetFooter(F);
  return H;
}

}  // namespace

MEMHeapHandle MEMCreateExpHeapEx(void* startAddress, uint32_t size, uint16_t) {
  return CreateExpHeap(startAddress, size, false);
}

MEMHeapHandle MEMiCreateExpHeapFixedBins(void* startAddress, uint32_t size) {
  return CreateExpHeap(startAddress, size, true);
}

void* MEMDestroyExpHeap(MEMHeapHandle heap) {
  FExpHeapHead* H = Exp(heap);
  if (!H) return nullptr;
  H->Signature = 0;
  ReleaseBins(H->Bins);
  H->Bins = nullptr;
  return H->Start;
}

void* MEMAllocFromExpHeapEx(MEMHeapHandle heap, uint32_t size, int alignment) {
  FExpHeapHead* H = Exp(heap);
  const uintptr_t Align = MEMHostAlignment(alignment);
  if (!H || !Align) return nullptr;
  const uintptr_t Size = UsableSize(size);
  FExpBlock* const F = alignment >= 0 ? FindLowest(*H->Bins, Size, Align) : FindHighest(*H->Bins, Size, Align);
  if (!F) return nullptr;
  return Carve(H, F, alignment >= 0 ? MEMRoundUp(Addr(F) + HEADER, Align) : MEMRoundDown(RangeEnd(F) - Size, Align),
               Size);
}

namespace {

// The allocation below when the large bin's root is not the lowest free block
// with a large block left after the request. Asked is the size as the caller
// gave it, for the heap's full call.
[[gnu::noinline]] void* AllocLowElsewhere(FExpHeapHead* H, uintptr_t Size, uintptr_t Alignment, uint32_t Asked) {
  uintptr_t Best;
  if (Alignment == MEM_MIN_ALIGNMENT && Size <= SMALL_BINS * MEM_MIN_ALIGNMENT) {
    // FindLowest's answer when every block of Size bytes or more holds the
    // request: the lowest address in the bins from Size's up.
    Best = LowestFrom(*H->Bins, BinOf(Size));
  } else {
    const FExpBlock* const Found = FindLowest(*H->Bins, Size, Alignment);
    Best = Found ? Addr(Found) : NO_BLOCK;
  }
  FExpBlock* const F = Best == NO_BLOCK ? nullptr : reinterpret_cast<FExpBlock*>(Best);
  if (F) return Carve(H, F, MEMRoundUp(Addr(F) + HEADER, Alignment), Size);
  const FExpBins& Bins = *H->Bins;
  return Bins.Full ? Bins.Full(Bins.FullContext, Asked) : nullptr;
}

// The free below when the block's neighbours are not a used range before it
// and the large bin's root after it.
[[gnu::noinline]] void FreeElsewhere(FExpHeapHead* H, uintptr_t Start, uintptr_t End, bool PrevFree) {
  Release(H, Start, End, PrevFree);
}

// The free below when the range before the block is used and the block after
// it is not the large bin's root. With no free neighbour and an exact bin's
// size (most frees of small blocks among used ones) the block is filed alone,
// saving fewer registers than Release; the rest is left to Release.
[[gnu::noinline]] void FreeAlone(FExpHeapHead* H, uintptr_t Start, uintptr_t End) {
  if (End - Start > HEADER + EXACT_MAX || FreeAt(H, End)) return FreeElsewhere(H, Start, End, false);
  FExpBins& Bins = *H->Bins;
  FExpBlock* const Freed = MakeFree(Start, End);
  const int Bin = BinOf(Freed->Size);
  Bins.Roots[Bin] = HeapInsert(Bins.Roots[Bin], Freed);
  SetLowest(Bins, Bin);
  SetFooterAt(Freed, End);
  SetPrevFree(H, End, true);
}

}  // namespace

// Both calls first try the case of blocks carved from the front of one large
// free block and given back in turn (loading and collection): the request is
// cut from the large bin's root, which keeps its place in the tree, or the
// freed block joins that root from below. Those steps are Carve's and
// Release's own for that case; the rest is left to them in calls of their
// own, so the common case saves no registers.
namespace {

static_assert(MEM_EXP_HEAP_SMALL_MAX == SMALL_BINS * MEM_MIN_ALIGNMENT);

// AllocLowElsewhere for the small allocation, called with its own arguments
// in their registers, so that its short way moves none of them.
[[gnu::noinline]] void* AllocSmallElsewhere(FExpBins& Bins, uintptr_t Size, uint32_t Asked) {
  return AllocLowElsewhere(static_cast<FExpHeapHead*>(Bins.Owner), Size, MEM_MIN_ALIGNMENT, Asked);
}

// MEMiAllocFromExpHeapLow of a request of Size usable bytes (at most
// MEM_EXP_HEAP_SMALL_MAX) at MEM_MIN_ALIGNMENT, asked as Asked.
[[gnu::always_inline]] inline void* AllocSmall(FExpBins& Bins, uintptr_t Size, uint32_t Asked) {
  FExpBlock* const F = Bins.Roots[LARGE_BIN];
  // The large bin's root is FindLowest's answer when it holds the request
  // and no block of the bins from Size's up lies below it: none of the small
  // bins from Size's group up (a block of its group below Size's bin counts
  // against it too), none of the other exact bins, and the root the large
  // bin's lowest. Every block starts 16-aligned, so the request starts right
  // after F's header; what is left is a large block when it passes EXACT_MAX.
  if (Bins.SmallLowest.FromGroupOfSize(Size) >= Addr(F) && Bins.OtherAll >= Addr(F) &&
      Bins.LargeLowest == Addr(F) && F->Size > Size + HEADER + EXACT_MAX) {
    const uintptr_t PayloadAt = Addr(F) + HEADER;
    const uintptr_t End = RangeEnd(F);
    FExpBlock* const Rest = MakeFree(PayloadAt + Size, End);
    // TakePlace for a root that is its tree's leftmost block: no left child.
    const uint32_t RightMax = Below(F).Right;
    const uint32_t RestSize = uint32_t(End - Addr(Rest) - HEADER);  // a heap spans less than 4 GiB
    // F's two links in one move: no left child, and its right subtree.
    memcpy(&Rest->Left, &F->Left, 2 * sizeof(FExpBlock*));
    Below(Rest) = FSubtreeMax{0, RightMax};
    Rest->SubtreeMax = RestSize > RightMax ? RestSize : RightMax;
    Bins.Roots[LARGE_BIN] = Rest;
    Bins.LargeLowest = Addr(Rest);
    SetFooterAt(Rest, End);
    MakeUsed(Addr(F), Size);
    return reinterpret_cast<void*>(PayloadAt);
  }
  return AllocSmallElsewhere(Bins, Size, Asked);
}

// MEMiAllocFromExpHeapLow of a request of Size usable bytes, asked as Asked.
[[gnu::always_inline]] inline void* AllocLow(MEMHeapHandle heap, uintptr_t Size, uintptr_t alignment, uint32_t Asked) {
  FExpHeapHead* const H = static_cast<FExpHeapHead*>(heap);
  if (alignment == MEM_MIN_ALIGNMENT && Size <= MEM_EXP_HEAP_SMALL_MAX) return AllocSmall(*H->Bins, Size, Asked);
  return AllocLowElsewhere(H, Size, alignment, Asked);
}

}  // namespace

void* MEMiAllocFromExpHeapLow(MEMHeapHandle heap, uint32_t size, uintptr_t alignment) {
  return AllocLow(heap, UsableSize(size), alignment, size);
}

void* MEMiAllocFromExpHeapUsable(MEMHeapHandle heap, uintptr_t usable, uintptr_t alignment, uint32_t size) {
  return AllocLow(heap, usable, alignment, size);
}

MEMiExpHeapBins* MEMiGetExpHeapBins(MEMHeapHandle heap) { return static_cast<FExpHeapHead*>(heap)->Bins; }

void* MEMiAllocSmallFromExpHeap(MEMiExpHeapBins* bins, uintptr_t usable, uint32_t size) {
  return AllocSmall(*static_cast<FExpBins*>(bins), usable, size);
}

void MEMiSetExpHeapFull(MEMHeapHandle heap, MEMiExpHeapFullFunc full, void* context) {
  FExpBins& Bins = *static_cast<FExpHeapHead*>(heap)->Bins;
  Bins.Full = full;
  Bins.FullContext = context;
}

void MEMiFreeToExpHeap(MEMHeapHandle heap, void* memBlock) {
  FExpBlock* B = UsedBlock(memBlock);
  if (!B) return;
  FExpHeapHead* const H = static_cast<FExpHeapHead*>(heap);
  const uintptr_t Start = Addr(B) - B->Padding;
  const uintptr_t End = RangeEnd(B);
  const bool PrevFree = MarkAt(Start)->Flags & PREV_FREE;
  B->Signature = 0;
  FExpBins& Bins = *H->Bins;
  FExpBlock* const Next = Bins.Roots[LARGE_BIN];
  if (!PrevFree) {
    if (Addr(Next) == End) {
      // The merged block begins at Start and takes Next's place; the range
      // after it already records a free block before it.
      const uintptr_t MergedEnd = RangeEnd(Next);
      FExpBlock* const Merged = MakeFree(Start, MergedEnd);
      ReplaceLargeRoot(Bins, Next, Merged);
      SetFooterAt(Merged, MergedEnd);
    } else {
      FreeAlone(H, Start, End);
    }
    return;
  }
  FreeElsewhere(H, Start, End, PrevFree);
}

void MEMFreeToExpHeap(MEMHeapHandle heap, void* memBlock) {
  if (Exp(heap) && memBlock) MEMiFreeToExpHeap(heap, memBlock);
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
    FExpBlock* Next = FreeAt(H, RangeEnd(B));
    if (!Next || B->Size + HEADER + Next->Size < Want) return 0;
    const uintptr_t End = RangeEnd(Next);
    BinRemove(*H->Bins, Next, Next->Size);
    B->Size = End - Addr(memBlock);
    SetPrevFree(H, End, false);
  }
  const uintptr_t Spare = B->Size - Want;
  if (Spare >= MIN_FREE) {
    const uintptr_t End = RangeEnd(B);
    B->Size = Want;
    Release(H, RangeEnd(B), End, false);
  }
  return uint32_t(B->Size);
}

uint32_t MEMGetTotalFreeSizeForExpHeap(MEMHeapHandle heap) {
  FExpHeapHead* H = Exp(heap);
  uint64_t Total = 0;
  if (H) {
    FExpBlock* const* Roots = H->Bins->Roots;
    Total = TreeTotal(Roots[LARGE_BIN]);
    for (int Bin = 0; Bin < EXACT_BINS; Bin++)
      for (FExpBlock* T = Roots[Bin]; T; T = HeapNext(Roots[Bin], T, true)) Total += T->Size;
  }
  return Total > UINT32_MAX ? UINT32_MAX : uint32_t(Total);
}
