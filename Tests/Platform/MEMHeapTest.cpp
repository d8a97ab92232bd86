#include "Platform/MEM/MEM.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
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
