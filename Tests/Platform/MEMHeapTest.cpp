#include "Platform/MEM/MEM.h"
#include "Platform/MEM/MEMExpHeapFast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// A 64-byte aligned buffer for a heap.
struct FHeapBuffer {
  explicit FHeapBuffer(size_t InSize) : Size(InSize), Data(static_cast<char*>(aligned_alloc(64, (InSize + 63) / 64 * 64))) {}
  ~FHeapBuffer() { free(Data); }
  size_t Size;
  char* Data;
};

uintptr_t Addr(const void* P) { return reinterpret_cast<uintptr_t>(P); }

}  // namespace

TEST(MEMUnitHeapTest, HeapSizeUsesTheHostStride) {
  struct Case {
    uint32_t UnitSize, Units;
    int Alignment;
    uint32_t Expected;
  } Cases[] = {
      {24, 100, 4, 16 + 64 + 100 * 32},  // alignment 4 becomes 16, stride 32
      {24, 100, 16, 16 + 64 + 100 * 32},
      {20, 10, 4, 16 + 64 + 10 * 32},
      {40, 3, 16, 16 + 64 + 3 * 48},
      {32, 64, 32, 32 + 64 + 64 * 32},
      {96, 5, 32, 32 + 64 + 5 * 96},
      {1024, 1, 32, 32 + 64 + 1024},
      {16, 0, 16, 16 + 64},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(MEMCalcHeapSizeForUnitHeap(C.UnitSize, C.Units, C.Alignment), C.Expected) << C.UnitSize << " x " << C.Units;
  EXPECT_EQ(MEMCalcHeapSizeForUnitHeap(24, 10, 24), 0u);  // not a power of two
}

TEST(MEMUnitHeapTest, HandsOutAlignedDistinctUnitsUntilFull) {
  struct Case {
    uint32_t UnitSize;
    int Alignment;
  } Cases[] = {{4, 4}, {24, 4}, {28, 16}, {32, 32}, {68, 16}, {96, 32}, {1020, 16}};
  for (const Case& C : Cases) {
    const uint32_t Units = 70;
    const uint32_t Size = MEMCalcHeapSizeForUnitHeap(C.UnitSize, Units, C.Alignment);
    FHeapBuffer Buf(Size);
    MEMHeapHandle Heap = MEMCreateUnitHeapEx(Buf.Data, Size, C.UnitSize, C.Alignment, 0);
    ASSERT_NE(Heap, MEM_HEAP_INVALID_HANDLE);
    EXPECT_EQ(Addr(Heap), Addr(Buf.Data));  // the handle is the start of the range
    EXPECT_EQ(MEMGetMemBlockSizeForUnitHeap(Heap), C.UnitSize);
    const uint32_t Count = MEMCountFreeBlockForUnitHeap(Heap);
    EXPECT_GE(Count, Units);
    const uintptr_t Align = std::max(16, C.Alignment);
    std::vector<char*> Blocks;
    while (char* B = static_cast<char*>(MEMAllocFromUnitHeap(Heap))) {
      EXPECT_EQ(Addr(B) % Align, 0u);
      EXPECT_GE(Addr(B), Addr(Buf.Data) + 64);
      EXPECT_LE(Addr(B) + C.UnitSize, Addr(Buf.Data) + Size);
      memset(B, int(Blocks.size()), C.UnitSize);
      Blocks.push_back(B);
    }
    ASSERT_EQ(Blocks.size(), Count);
    EXPECT_EQ(MEMCountFreeBlockForUnitHeap(Heap), 0u);
    for (size_t i = 0; i < Blocks.size(); ++i)
      for (uint32_t j = 0; j < C.UnitSize; ++j) ASSERT_EQ(Blocks[i][j], char(i)) << "unit " << i << " overwritten";

    // The unit given back last is handed out first.
    MEMFreeToUnitHeap(Heap, Blocks[5]);
    MEMFreeToUnitHeap(Heap, Blocks[9]);
    EXPECT_EQ(MEMCountFreeBlockForUnitHeap(Heap), 2u);
    EXPECT_EQ(MEMAllocFromUnitHeap(Heap), Blocks[9]);
    EXPECT_EQ(MEMAllocFromUnitHeap(Heap), Blocks[5]);
    EXPECT_EQ(MEMAllocFromUnitHeap(Heap), nullptr);
    MEMFreeToUnitHeap(Heap, nullptr);
    EXPECT_EQ(MEMCountFreeBlockForUnitHeap(Heap), 0u);
    EXPECT_EQ(MEMDestroyUnitHeap(Heap), Buf.Data);
  }
}

TEST(MEMUnitHeapTest, RefusesARangeWithoutRoomForOneUnit) {
  FHeapBuffer Buf(256);
  EXPECT_EQ(MEMCreateUnitHeapEx(Buf.Data, 64, 16, 16, 0), MEM_HEAP_INVALID_HANDLE);
  EXPECT_EQ(MEMCreateUnitHeapEx(Buf.Data, 256, 512, 16, 0), MEM_HEAP_INVALID_HANDLE);
  EXPECT_EQ(MEMCreateUnitHeapEx(nullptr, 256, 16, 16, 0), MEM_HEAP_INVALID_HANDLE);
  MEMHeapHandle Heap = MEMCreateUnitHeap(Buf.Data, 256, 16);
  ASSERT_NE(Heap, MEM_HEAP_INVALID_HANDLE);
  EXPECT_GE(MEMCountFreeBlockForUnitHeap(Heap), 1u);
}

TEST(MEMUnitHeapTest, AllocatorRefusesSizesAboveTheUnit) {
  const uint32_t Size = MEMCalcHeapSizeForUnitHeap(40, 8, 16);
  FHeapBuffer Buf(Size);
  MEMHeapHandle Heap = MEMCreateUnitHeapEx(Buf.Data, Size, 40, 16, 0);
  MEMAllocator A;
  MEMInitAllocatorForUnitHeap(&A, Heap);
  EXPECT_EQ(MEMAllocFromAllocator(&A, 41), nullptr);
  void* B = MEMAllocFromAllocator(&A, 40);
  ASSERT_NE(B, nullptr);
  const uint32_t Free = MEMCountFreeBlockForUnitHeap(Heap);
  MEMFreeToAllocator(&A, B);
  EXPECT_EQ(MEMCountFreeBlockForUnitHeap(Heap), Free + 1);
}

class MEMExpHeapTest : public testing::Test {
protected:
  static constexpr uint32_t HeapBytes = 64 * 1024;
  FHeapBuffer Buf{HeapBytes};
  MEMHeapHandle Heap = nullptr;
  uint32_t InitialFree = 0;

  void SetUp() override {
    Heap = MEMCreateExpHeap(Buf.Data, HeapBytes);
    ASSERT_NE(Heap, MEM_HEAP_INVALID_HANDLE);
    InitialFree = MEMGetTotalFreeSizeForExpHeap(Heap);
  }
};

TEST_F(MEMExpHeapTest, BlocksAreAlignedAndSizedToSixteen) {
  EXPECT_EQ(Addr(Heap), Addr(Buf.Data));
  EXPECT_GT(InitialFree, HeapBytes - 128);
  struct Case {
    uint32_t Size;
    int Alignment;
    uint32_t Usable;
    uintptr_t Align;
  } Cases[] = {
      {0, 4, 16, 16},       {1, 4, 16, 16},       {20, 4, 32, 16},   {1028, 4, 1040, 16},
      {1056, 32, 1056, 32}, {100, 64, 112, 64},   {33, 256, 48, 256}, {16, 16, 16, 16},
      // From the top, aligned to 32: the 16 bytes left above the block join it.
      {200, -32, 224, 32},
      {5000, -4, 5008, 16},
  };
  std::vector<std::pair<char*, uint32_t>> Blocks;
  for (const Case& C : Cases) {
    char* B = static_cast<char*>(MEMAllocFromExpHeapEx(Heap, C.Size, C.Alignment));
    ASSERT_NE(B, nullptr) << C.Size;
    EXPECT_EQ(Addr(B) % C.Align, 0u) << C.Size;
    EXPECT_EQ(MEMGetSizeForMBlockExpHeap(B), C.Usable) << C.Size;
    memset(B, int(Blocks.size() + 1), MEMGetSizeForMBlockExpHeap(B));
    Blocks.push_back({B, MEMGetSizeForMBlockExpHeap(B)});
  }
  for (size_t i = 0; i < Blocks.size(); ++i)
    for (uint32_t j = 0; j < Blocks[i].second; ++j) ASSERT_EQ(Blocks[i].first[j], char(i + 1)) << "block " << i;
  for (auto& B : Blocks) MEMFreeToExpHeap(Heap, B.first);
  EXPECT_EQ(MEMGetTotalFreeSizeForExpHeap(Heap), InitialFree);
}

TEST_F(MEMExpHeapTest, HeadTakesTheLowestRangeTailTheHighest) {
  char* Low = static_cast<char*>(MEMAllocFromExpHeapEx(Heap, 100, 16));
  char* High = static_cast<char*>(MEMAllocFromExpHeapEx(Heap, 100, -16));
  ASSERT_TRUE(Low && High);
  EXPECT_LT(Addr(Low), Addr(Buf.Data) + 256);
  EXPECT_EQ(Addr(High) + MEMGetSizeForMBlockExpHeap(High), Addr(Buf.Data) + HeapBytes);
}

TEST_F(MEMExpHeapTest, FreedRangesMergeWhateverTheOrder) {
  std::mt19937 Rng(7);
  for (int Round = 0; Round < 4; ++Round) {
    std::vector<void*> Blocks;
    while (void* B = MEMAllocFromExpHeapEx(Heap, 16 + Rng() % 700, (Rng() & 1) ? 32 : -16)) Blocks.push_back(B);
    ASSERT_GT(Blocks.size(), 50u);
    std::shuffle(Blocks.begin(), Blocks.end(), Rng);
    for (void* B : Blocks) MEMFreeToExpHeap(Heap, B);
    ASSERT_EQ(MEMGetTotalFreeSizeForExpHeap(Heap), InitialFree) << "round " << Round;
  }
  // All of it is one range again.
  void* All = MEMAllocFromExpHeapEx(Heap, InitialFree, 16);
  ASSERT_NE(All, nullptr);
  EXPECT_EQ(MEMAllocFromExpHeapEx(Heap, 1, 16), nullptr);
  MEMFreeToExpHeap(Heap, All);
  EXPECT_EQ(MEMGetTotalFreeSizeForExpHeap(Heap), InitialFree);
}

TEST_F(MEMExpHeapTest, ResizesInPlace) {
  char* A = static_cast<char*>(MEMAllocFromExpHeapEx(Heap, 1000, 16));
  ASSERT_NE(A, nullptr);
  memset(A, 7, 1000);
  // Grow into the free range behind it.
  EXPECT_EQ(MEMResizeForMBlockExpHeap(Heap, A, 3000), 3008u);
  EXPECT_EQ(MEMGetSizeForMBlockExpHeap(A), 3008u);
  EXPECT_EQ(A[999], 7);
  // The same size again changes nothing.
  EXPECT_EQ(MEMResizeForMBlockExpHeap(Heap, A, 3008), 3008u);
  // A block right behind stops growth; the block stays as it was.
  char* B = static_cast<char*>(MEMAllocFromExpHeapEx(Heap, 64, 16));
  ASSERT_EQ(Addr(B), Addr(A) + 3008 + 32);
  EXPECT_EQ(MEMResizeForMBlockExpHeap(Heap, A, 3100), 0u);
  EXPECT_EQ(MEMGetSizeForMBlockExpHeap(A), 3008u);
  // Shrinking gives the rest back, and it can be used again.
  const uint32_t FreeBefore = MEMGetTotalFreeSizeForExpHeap(Heap);
  EXPECT_EQ(MEMResizeForMBlockExpHeap(Heap, A, 1000), 1008u);
  EXPECT_EQ(MEMGetTotalFreeSizeForExpHeap(Heap), FreeBefore + 2000 - 32);
  char* C = static_cast<char*>(MEMAllocFromExpHeapEx(Heap, 1900, 16));
  EXPECT_EQ(Addr(C), Addr(A) + 1008 + 32);
  // A shrink that leaves too little for a block of its own keeps the size.
  EXPECT_EQ(MEMResizeForMBlockExpHeap(Heap, B, 40), 64u);
  EXPECT_EQ(A[0], 7);
  MEMFreeToExpHeap(Heap, A);
  MEMFreeToExpHeap(Heap, B);
  MEMFreeToExpHeap(Heap, C);
  EXPECT_EQ(MEMGetTotalFreeSizeForExpHeap(Heap), InitialFree);
}

TEST_F(MEMExpHeapTest, ExhaustionGivesNull) {
  EXPECT_EQ(MEMAllocFromExpHeapEx(Heap, HeapBytes, 16), nullptr);
  EXPECT_EQ(MEMAllocFromExpHeapEx(Heap, 0xFFFFFFFFu, 16), nullptr);
  EXPECT_EQ(MEMAllocFromExpHeapEx(Heap, 16, 24), nullptr);  // not a power of two
}

// The unchecked allocation answers a request no block holds with the heap's
// full call, given the size as asked; without one (and after the heap is
// built again) with null. The checked call never asks it.
TEST_F(MEMExpHeapTest, UncheckedAllocationAsksTheFullCallWhenNothingFits) {
  struct FAsked {
    int Calls = 0;
    uint32_t Size = 0;
    char Answer = 0;
  } Asked;
  auto Full = [](void* Context, uint32_t Size) -> void* {
    FAsked* const A = static_cast<FAsked*>(Context);
    ++A->Calls;
    A->Size = Size;
    return &A->Answer;
  };
  EXPECT_EQ(MEMiAllocFromExpHeapLow(Heap, HeapBytes, 16), nullptr);
  MEMiSetExpHeapFull(Heap, Full, &Asked);
  void* const Fits = MEMiAllocFromExpHeapLow(Heap, 100, 16);
  ASSERT_NE(Fits, nullptr);
  EXPECT_LT(Addr(Fits) - Addr(Buf.Data), uintptr_t(HeapBytes));
  EXPECT_EQ(Asked.Calls, 0);
  EXPECT_EQ(MEMiAllocFromExpHeapLow(Heap, HeapBytes - 3, 32), &Asked.Answer);
  EXPECT_EQ(Asked.Calls, 1);
  EXPECT_EQ(Asked.Size, HeapBytes - 3);
  EXPECT_EQ(MEMiAllocFromExpHeapUsable(Heap, HeapBytes, 16, HeapBytes - 9), &Asked.Answer);
  EXPECT_EQ(Asked.Calls, 2);
  EXPECT_EQ(Asked.Size, HeapBytes - 9);
  EXPECT_EQ(MEMAllocFromExpHeapEx(Heap, HeapBytes, 16), nullptr);
  EXPECT_EQ(Asked.Calls, 2);
  // A small request through the heap's bins, once the heap has no room for it.
  MEMiExpHeapBins* const Bins = MEMiGetExpHeapBins(Heap);
  int Placed = 0;
  while (MEMiAllocSmallFromExpHeap(Bins, 512, 509) != &Asked.Answer) ASSERT_LT(++Placed, int(HeapBytes / 512));
  EXPECT_GT(Placed, 0);
  EXPECT_EQ(Asked.Calls, 3);
  EXPECT_EQ(Asked.Size, 509u);
  Heap = MEMCreateExpHeap(Buf.Data, HeapBytes);
  EXPECT_EQ(MEMiAllocFromExpHeapLow(Heap, HeapBytes, 16), nullptr);
  EXPECT_EQ(Asked.Calls, 3);
}

TEST_F(MEMExpHeapTest, AllocatorKeepsItsAlignment) {
  MEMAllocator A;
  MEMInitAllocatorForExpHeap(&A, Heap, 32);
  for (int i = 0; i < 20; ++i) {
    void* B = MEMAllocFromAllocator(&A, uint32_t(1 + i * 13));
    ASSERT_NE(B, nullptr);
    EXPECT_EQ(Addr(B) % 32, 0u);
  }
  MEMAllocator Small;
  MEMInitAllocatorForExpHeap(&Small, Heap, 4);  // 4 is raised to 16 here
  void* B = MEMAllocFromAllocator(&Small, 3);
  EXPECT_EQ(Addr(B) % 16, 0u);
  const uint32_t Free = MEMGetTotalFreeSizeForExpHeap(Heap);
  MEMFreeToAllocator(&Small, B);
  EXPECT_GT(MEMGetTotalFreeSizeForExpHeap(Heap), Free);
}

// A heap built again over its range, destroyed first or not, starts with the
// whole range free; a second heap beside it keeps its blocks apart.
TEST_F(MEMExpHeapTest, BuildingAgainOverTheRangeStartsAfresh) {
  void* First = MEMAllocFromExpHeapEx(Heap, 100, 16);
  ASSERT_NE(MEMAllocFromExpHeapEx(Heap, 5000, 16), nullptr);
  FHeapBuffer OtherBuf(HeapBytes);
  for (const bool Destroy : {false, true}) {
    if (Destroy) {
      EXPECT_EQ(MEMDestroyExpHeap(Heap), Buf.Data);
    }
    Heap = MEMCreateExpHeap(Buf.Data, HeapBytes);
    ASSERT_NE(Heap, MEM_HEAP_INVALID_HANDLE);
    EXPECT_EQ(MEMGetTotalFreeSizeForExpHeap(Heap), InitialFree) << Destroy;
    MEMHeapHandle Other = MEMCreateExpHeap(OtherBuf.Data, HeapBytes);
    ASSERT_NE(Other, MEM_HEAP_INVALID_HANDLE);
    std::vector<void*> Mine, Theirs;
    for (uint32_t Size = 16; Size < 2000; Size += 100) {
      Mine.push_back(MEMAllocFromExpHeapEx(Heap, Size, 16));
      Theirs.push_back(MEMAllocFromExpHeapEx(Other, Size, 16));
      ASSERT_TRUE(Mine.back() && Theirs.back()) << Size;
      EXPECT_LT(Addr(Mine.back()) - Addr(Buf.Data), uintptr_t(HeapBytes));
      EXPECT_LT(Addr(Theirs.back()) - Addr(OtherBuf.Data), uintptr_t(HeapBytes));
    }
    EXPECT_EQ(Mine.front(), First);
    for (size_t i = 0; i < Mine.size(); i += 2) MEMFreeToExpHeap(Heap, Mine[i]);
    for (size_t i = 1; i < Mine.size(); i += 2) MEMFreeToExpHeap(Heap, Mine[i]);
    for (void* P : Theirs) MEMFreeToExpHeap(Other, P);
    EXPECT_EQ(MEMGetTotalFreeSizeForExpHeap(Heap), InitialFree);
    EXPECT_EQ(MEMGetTotalFreeSizeForExpHeap(Other), InitialFree);
    EXPECT_EQ(MEMDestroyExpHeap(Other), OtherBuf.Data);
  }
}

// The fixed bins serve one heap at a time: a second heap asking for them gets
// bins of its own, and once the holder is destroyed the next heap gets them.
// Where the bins live changes no block's place.
// The ranges are static: no heap another test left alive lies at their
// addresses (a heap built there would take over its bins).
TEST(MEMExpHeapFixedBinsTest, OneHeapAtATimeHoldsThemAndBlocksLieAsInAnyHeap) {
  constexpr uint32_t Bytes = 64 * 1024;
  alignas(64) static char Ranges[3][Bytes];
  MEMHeapHandle Heaps[] = {MEMiCreateExpHeapFixedBins(Ranges[0], Bytes), MEMiCreateExpHeapFixedBins(Ranges[1], Bytes),
                           MEMCreateExpHeap(Ranges[2], Bytes)};
  for (MEMHeapHandle H : Heaps) ASSERT_NE(H, MEM_HEAP_INVALID_HANDLE);
  EXPECT_EQ(MEMiGetExpHeapBins(Heaps[0]), MEMiFixedExpHeapBins());
  EXPECT_NE(MEMiGetExpHeapBins(Heaps[1]), MEMiFixedExpHeapBins());
  EXPECT_NE(MEMiGetExpHeapBins(Heaps[2]), MEMiFixedExpHeapBins());

  // The same requests in each heap: small and checked allocations, every
  // third block freed at once; each block's offset in its range recorded.
  std::vector<uintptr_t> Offsets[3];
  for (int h = 0; h < 3; ++h) {
    std::vector<void*> Held;
    for (uint32_t Size = 1; Size < 1500; Size += 37) {
      const uintptr_t Usable = MEMiExpHeapUsableSize(Size);
      void* const P = Usable <= MEM_EXP_HEAP_SMALL_MAX
                          ? MEMiAllocSmallFromExpHeap(MEMiGetExpHeapBins(Heaps[h]), Usable, Size)
                          : MEMAllocFromExpHeapEx(Heaps[h], Size, 16);
      ASSERT_NE(P, nullptr) << Size;
      Offsets[h].push_back(Addr(P) - Addr(Ranges[h]));
      if (Held.size() % 3 == 2)
        MEMFreeToExpHeap(Heaps[h], P);
      else
        Held.push_back(P);
    }
    for (void* P : Held) MEMFreeToExpHeap(Heaps[h], P);
  }
  EXPECT_EQ(Offsets[0], Offsets[2]);
  EXPECT_EQ(Offsets[1], Offsets[2]);

  EXPECT_EQ(MEMDestroyExpHeap(Heaps[0]), Ranges[0]);
  MEMHeapHandle Next = MEMiCreateExpHeapFixedBins(Ranges[0], Bytes);
  ASSERT_NE(Next, MEM_HEAP_INVALID_HANDLE);
  EXPECT_EQ(MEMiGetExpHeapBins(Next), MEMiFixedExpHeapBins());
  EXPECT_EQ(MEMGetTotalFreeSizeForExpHeap(Next), MEMGetTotalFreeSizeForExpHeap(Heaps[2]));
  EXPECT_EQ(MEMDestroyExpHeap(Next), Ranges[0]);
  EXPECT_EQ(MEMDestroyExpHeap(Heaps[1]), Ranges[1]);
  EXPECT_EQ(MEMDestroyExpHeap(Heaps[2]), Ranges[2]);
}

TEST(MEMExpHeapCreateTest, RefusesATinyRangeAndReturnsItsStart) {
  FHeapBuffer Buf(4096);
  EXPECT_EQ(MEMCreateExpHeap(Buf.Data, 64), MEM_HEAP_INVALID_HANDLE);
  EXPECT_EQ(MEMCreateExpHeap(nullptr, 4096), MEM_HEAP_INVALID_HANDLE);
  // An unaligned start: the handle is the start rounded up to 16.
  MEMHeapHandle Heap = MEMCreateExpHeap(Buf.Data + 8, 4000);
  ASSERT_NE(Heap, MEM_HEAP_INVALID_HANDLE);
  EXPECT_EQ(Addr(Heap), Addr(Buf.Data) + 16);
  EXPECT_EQ(MEMDestroyExpHeap(Heap), Buf.Data + 8);
  EXPECT_EQ(MEMAllocFromExpHeapEx(Heap, 16, 16), nullptr);  // destroyed
}

// A long mixed sequence of allocations (lowest and highest fit, alignments 16
// to 256), frees and in-place resizes on one heap. Every block's offset from
// the heap's start, every resize result and the free total along the way are
// folded into one digest, recorded from the list-walking search this heap
// first had: the tree search must place every block at the same address.
TEST(MEMExpHeapPlacementTest, ALongSequencePlacesEveryBlockAsRecorded) {
  constexpr uint32_t HeapBytes = 4 * 1024 * 1024;
  // Page-aligned, so that blocks of every alignment asked for lie at the same
  // offsets whatever address the buffer has.
  struct FPageBuffer {
    char* Data = static_cast<char*>(aligned_alloc(4096, HeapBytes));
    ~FPageBuffer() { free(Data); }
  } Buf;
  MEMHeapHandle Heap = MEMCreateExpHeap(Buf.Data, HeapBytes);
  ASSERT_NE(Heap, MEM_HEAP_INVALID_HANDLE);

  uint64_t Digest = 1469598103934665603ull;
  auto Fold = [&Digest](uint64_t V) {
    Digest = (Digest ^ V) * 1099511628211ull;
  };
  uint32_t Seed = 2024;
  auto Next = [&Seed] {
    Seed = Seed * 1664525u + 1013904223u;
    return Seed >> 8;
  };
  static const int Alignments[] = {16, 16, 16, 32, 32, 64, 256, -16, -32, 4};
  std::vector<void*> Live(3000, nullptr);
  int Placed = 0;
  for (int Step = 0; Step < 60000; Step++) {
    void*& Slot = Live[Next() % Live.size()];
    const uint32_t Roll = Next() % 16;
    if (Slot && Roll < 3) {
      // Grow or shrink in place.
      const uint32_t Size = 1 + Next() % (Roll == 0 ? 4096 : 300);
      Fold(MEMResizeForMBlockExpHeap(Heap, Slot, Size));
      continue;
    }
    MEMFreeToExpHeap(Heap, Slot);
    Slot = nullptr;
    if (Roll < 12) {
      const uint32_t Size = Next() % 8 == 0 ? 256 + Next() % 8192 : Next() % 300;
      Slot = MEMAllocFromExpHeapEx(Heap, Size, Alignments[Next() % 10]);
      Fold(Slot ? Addr(Slot) - Addr(Buf.Data) : 0);
      Placed += Slot != nullptr;
    }
    if (Step % 1000 == 0) Fold(MEMGetTotalFreeSizeForExpHeap(Heap));
  }
  for (void* P : Live) MEMFreeToExpHeap(Heap, P);
  Fold(MEMGetTotalFreeSizeForExpHeap(Heap));
  EXPECT_GT(Placed, 30000);
  EXPECT_EQ(Digest, 0xdd77705b61064d39ull) << std::hex << Digest;
}

namespace {

// The expanded heap's placement written plainly: the free ranges in address
// order (a range holds a 32-byte header and its usable bytes), the lowest (or
// highest) range that holds a request is cut, padding before the header
// smaller than a block of its own (48 bytes) and a rest after the block
// smaller than that stay with the block, and a freed range merges with free
// neighbours.
class FFirstFitModel {
public:
  FFirstFitModel(uintptr_t First, uintptr_t End) { Free[First] = End; }

  // The payload address for Size bytes at Alignment (negative: highest fit), or 0.
  uintptr_t Alloc(uint32_t Size, int Alignment) {
    const uintptr_t Usable = (uintptr_t(Size ? Size : 1) + 15) & ~uintptr_t(15);
    const uintptr_t Align = std::max<uintptr_t>(16, uintptr_t(Alignment < 0 ? -Alignment : Alignment));
    if (Alignment >= 0) {
      for (const auto& [Start, End] : Free) {
        const uintptr_t Payload = (Start + 32 + Align - 1) & ~(Align - 1);
        if (Payload + Usable <= End) return Cut(Start, End, Payload, Usable);
      }
    } else {
      for (auto It = Free.rbegin(); It != Free.rend(); ++It) {
        const auto [Start, End] = *It;
        if (End - Start < 32 + Usable) continue;
        const uintptr_t Payload = (End - Usable) & ~(Align - 1);
        if (Payload - 32 >= Start) return Cut(Start, End, Payload, Usable);
      }
    }
    return 0;
  }
  void Release(uintptr_t Payload) {
    auto Block = Used.find(Payload);
    ASSERT_NE(Block, Used.end());
    uintptr_t Start = Block->second.first, End = Block->second.second;
    Used.erase(Block);
    auto Next = Free.find(End);
    if (Next != Free.end()) {
      End = Next->second;
      Free.erase(Next);
    }
    auto Prev = Free.lower_bound(Start);
    if (Prev != Free.begin() && std::prev(Prev)->second == Start) {
      std::prev(Prev)->second = End;
    } else {
      Free[Start] = End;
    }
  }
  uintptr_t UsableSize(uintptr_t Payload) const { return Used.at(Payload).second - Payload; }
  uint64_t FreeTotal() const {
    uint64_t Total = 0;
    for (const auto& [Start, End] : Free) Total += End - Start - 32;
    return Total;
  }

private:
  uintptr_t Cut(uintptr_t Start, uintptr_t End, uintptr_t Payload, uintptr_t Usable) {
    Free.erase(Start);
    uintptr_t Owned = Start;
    if (Payload - 32 - Start >= 48) {
      Free[Start] = Payload - 32;
      Owned = Payload - 32;
    }
    uintptr_t UsedEnd = Payload + Usable;
    if (End - UsedEnd >= 48)
      Free[UsedEnd] = End;
    else
      UsedEnd = End;
    Used[Payload] = {Owned, UsedEnd};
    return Payload;
  }
  std::map<uintptr_t, uintptr_t> Free;                          // start -> end
  std::map<uintptr_t, std::pair<uintptr_t, uintptr_t>> Used;  // payload -> owned range
};

}  // namespace

// Random allocations (lowest and highest fit, the allocator's alignments and
// larger ones, small sizes mostly, some large) and frees, through the checked
// calls and the console allocator's unchecked ones, against the plain model:
// every address, usable size and free total agrees.
TEST(MEMExpHeapPlacementTest, RandomSequencesMatchAPlainFirstFitModel) {
  constexpr uint32_t HeapBytes = 1024 * 1024;
  for (uint32_t Seed : {1u, 2u, 3u}) {
    FHeapBuffer Buf(HeapBytes);
    MEMHeapHandle Heap = MEMCreateExpHeap(Buf.Data, HeapBytes);
    ASSERT_NE(Heap, MEM_HEAP_INVALID_HANDLE);
    // The first block follows the heap's 32 bytes of bookkeeping at its handle.
    FFirstFitModel Model(Addr(Heap) + 32, (Addr(Buf.Data) + HeapBytes) & ~uintptr_t(15));
    ASSERT_EQ(MEMGetTotalFreeSizeForExpHeap(Heap), Model.FreeTotal());
    std::mt19937 Rng(Seed);
    static const int Alignments[] = {16, 16, 16, 32, 32, 4, 64, 256, -16, -32};
    std::vector<void*> Live(1500, nullptr);
    for (int Step = 0; Step < 40000; Step++) {
      void*& Slot = Live[Rng() % Live.size()];
      const bool Unchecked = Rng() % 2;
      if (Slot) {
        Model.Release(Addr(Slot));
        if (Unchecked)
          MEMiFreeToExpHeap(Heap, Slot);
        else
          MEMFreeToExpHeap(Heap, Slot);
        Slot = nullptr;
      }
      const uint32_t Size = Rng() % 16 == 0 ? 512 + Rng() % 6000 : Rng() % 520;
      const int Alignment = Unchecked ? (Rng() % 2 ? 16 : 32) : Alignments[Rng() % 10];
      const uintptr_t Expected = Model.Alloc(Size, Alignment);
      // The unchecked calls alternate between the one that rounds the size,
      // the one given the usable size and, where it serves, the small one.
      const uintptr_t Usable = MEMiExpHeapUsableSize(Size);
      const bool Small = Alignment == MEM_MIN_ALIGNMENT && Usable <= MEM_EXP_HEAP_SMALL_MAX;
      Slot = !Unchecked   ? MEMAllocFromExpHeapEx(Heap, Size, Alignment)
             : Step % 3 == 0 ? MEMiAllocFromExpHeapLow(Heap, Size, uintptr_t(Alignment))
             : Step % 3 == 1 && Small ? MEMiAllocSmallFromExpHeap(MEMiGetExpHeapBins(Heap), Usable, Size)
                                      : MEMiAllocFromExpHeapUsable(Heap, Usable, uintptr_t(Alignment), Size);
      ASSERT_EQ(Addr(Slot), Expected) << "seed " << Seed << " step " << Step << " size " << Size << " alignment "
                                      << Alignment;
      if (Slot) {
        ASSERT_EQ(MEMGetSizeForMBlockExpHeap(Slot), Model.UsableSize(Addr(Slot))) << Step;
      }
      if (Step % 500 == 0) {
        ASSERT_EQ(MEMGetTotalFreeSizeForExpHeap(Heap), Model.FreeTotal()) << Step;
      }
    }
    for (void*& P : Live)
      if (P) {
        Model.Release(Addr(P));
        MEMFreeToExpHeap(Heap, P);
      }
    EXPECT_EQ(MEMGetTotalFreeSizeForExpHeap(Heap), Model.FreeTotal());
    MEMDestroyExpHeap(Heap);
  }
}

namespace {

// A run of blocks carved one after another from the front of the large free
// block and given back, as loading a package and collecting its objects do:
// most frees merge with the large block behind them, and blocks kept between
// the freed ones leave holes of every size in the exact bins and the large bin.
struct FRunCase {
  const char* Name;
  bool Reverse;   // free the run last block first (into the large block behind it)
  int KeepEvery;  // keep every KeepEvery-th block of a run until the end (0: none)
  int Alignment;  // 16 or 32, through the console allocator's unchecked calls
};

void PrintTo(const FRunCase& Case, std::ostream* Os) { *Os << Case.Name; }

class MEMExpHeapRunTest : public testing::TestWithParam<FRunCase> {};

}  // namespace

TEST_P(MEMExpHeapRunTest, RunsCarvedAndFreedMatchAPlainFirstFitModel) {
  const FRunCase& Case = GetParam();
  constexpr uint32_t HeapBytes = 2 * 1024 * 1024;
  FHeapBuffer Buf(HeapBytes);
  MEMHeapHandle Heap = MEMCreateExpHeap(Buf.Data, HeapBytes);
  ASSERT_NE(Heap, MEM_HEAP_INVALID_HANDLE);
  FFirstFitModel Model(Addr(Heap) + 32, (Addr(Buf.Data) + HeapBytes) & ~uintptr_t(15));
  // Small sizes mostly (the small bins), some past them and past the exact bins.
  static const uint32_t Sizes[] = {16, 24, 40, 16, 100, 200, 16, 520, 48, 1500, 16, 5000, 64, 9000};
  std::vector<void*> Kept;
  for (int Round = 0; Round < 40; Round++) {
    std::vector<void*> Run;
    for (int i = 0; i < 120; i++) {
      const uint32_t Size = Sizes[(i * 5 + Round) % std::size(Sizes)];
      const uintptr_t Expected = Model.Alloc(Size, Case.Alignment);
      const uintptr_t Usable = MEMiExpHeapUsableSize(Size);
      const bool Small = Case.Alignment == MEM_MIN_ALIGNMENT && Usable <= MEM_EXP_HEAP_SMALL_MAX;
      void* P = i % 3 == 0 ? MEMiAllocFromExpHeapLow(Heap, Size, uintptr_t(Case.Alignment))
                : i % 3 == 1 && Small ? MEMiAllocSmallFromExpHeap(MEMiGetExpHeapBins(Heap), Usable, Size)
                                      : MEMiAllocFromExpHeapUsable(Heap, Usable, uintptr_t(Case.Alignment), Size);
      ASSERT_EQ(Addr(P), Expected) << Case.Name << " round " << Round << " block " << i;
      ASSERT_NE(P, nullptr);
      ASSERT_EQ(MEMGetSizeForMBlockExpHeap(P), Model.UsableSize(Addr(P)));
      if (Case.KeepEvery && (i + Round) % Case.KeepEvery == 0)
        Kept.push_back(P);
      else
        Run.push_back(P);
    }
    if (Case.Reverse) std::reverse(Run.begin(), Run.end());
    for (void* P : Run) {
      Model.Release(Addr(P));
      MEMiFreeToExpHeap(Heap, P);
    }
    ASSERT_EQ(MEMGetTotalFreeSizeForExpHeap(Heap), Model.FreeTotal()) << Case.Name << " round " << Round;
  }
  for (void* P : Kept) {
    Model.Release(Addr(P));
    MEMFreeToExpHeap(Heap, P);
  }
  EXPECT_EQ(MEMGetTotalFreeSizeForExpHeap(Heap), Model.FreeTotal());
  MEMDestroyExpHeap(Heap);
}

INSTANTIATE_TEST_SUITE_P(Patterns, MEMExpHeapRunTest,
                         testing::Values(FRunCase{"LastFirst", true, 0, 16}, FRunCase{"FirstFirst", false, 0, 16},
                                         FRunCase{"LastFirstKeepingSome", true, 7, 16},
                                         FRunCase{"FirstFirstKeepingSome", false, 5, 16},
                                         FRunCase{"LastFirstKeepingSome32", true, 3, 32},
                                         FRunCase{"FirstFirstKeepingMany32", false, 2, 32}),
                         [](const testing::TestParamInfo<FRunCase>& Info) { return std::string(Info.param.Name); });
