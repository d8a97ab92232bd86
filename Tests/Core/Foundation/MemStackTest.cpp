#include "Core/Foundation/MemStack.h"
#include "Core/Foundation/Archive.h"
#include "Core/Foundation/Malloc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>
#include "Tests/Support/CountingMalloc.h"

namespace {


INT CountSpareChunks() {
  INT Count = 0;
  for (FMemStack::FTaggedMemory* Chunk = FMemStack::UnusedChunks; Chunk; Chunk = Chunk->Next) Count++;
  return Count;
}

bool IsAligned(const void* Ptr, INT Align) { return (PTRINT(Ptr) & PTRINT(Align - 1)) == 0; }

class MemStackTest : public testing::Test {
protected:
  FCountingMalloc Counting;
  FMalloc* SavedMalloc = nullptr;
  FMemStack A, B;

  void SetUp() override {
    SavedMalloc = GMalloc;
    GMalloc = &Counting;
    A.Init(65536);
    B.Init(32768);
  }
  // Every chunk goes back to the allocator it came from.
  void TearDown() override {
    for (FMemStack* Stack : {&A, &B, &GMem, &GEngineMem, static_cast<FMemStack*>(&GSceneMem)}) Stack->FreeChunks(nullptr);
    A.Exit();
    EXPECT_EQ(FMemStack::UnusedChunks, nullptr);
    EXPECT_EQ(Counting.Mallocs, Counting.Frees);
    EXPECT_EQ(Counting.Reallocs, 0) << "memory stacks never reallocate";
    GMalloc = SavedMalloc;
  }
};

TEST_F(MemStackTest, FirstPushTakesOneChunkOfTheDefaultSize) {
  EXPECT_EQ(A.Top, nullptr);
  EXPECT_EQ(A.End, nullptr);
  EXPECT_EQ(Counting.Mallocs, 0);  // Init takes no memory

  BYTE* P = A.PushBytes(100, 16);
  ASSERT_EQ(Counting.Mallocs, 1);
  EXPECT_EQ(Counting.Sizes[0], 65536u);  // header and data make exactly the chunk size
  ASSERT_NE(A.TopChunk, nullptr);
  EXPECT_EQ(A.TopChunk->DataSize, 65536 - FMemStack::ChunkHeaderSize);
  EXPECT_EQ(P, A.TopChunk->Data());
  EXPECT_TRUE(IsAligned(P, 16));
  EXPECT_EQ(A.Top, P + 100);
  EXPECT_EQ(A.End, P + A.TopChunk->DataSize);
}

class MemStackAlignTest : public MemStackTest, public testing::WithParamInterface<INT> {};

// Results are aligned as asked, never overlap, and stay inside their chunk,
// including pushes that spill into a new chunk.
TEST_P(MemStackAlignTest, PushesAreAlignedAndDisjoint) {
  const INT Align = GetParam();
  FMemStack Small;
  Small.Init(1024);
  BYTE* PrevEnd = nullptr;
  FMemStack::FTaggedMemory* PrevChunk = nullptr;
  const INT Sizes[] = {1, 3, 7, 16, 33, 100, 500, 900, 1000, 5, 2000, 17};
  for (INT Round = 0; Round < 4; Round++) {
    for (INT Size : Sizes) {
      BYTE* P = Small.PushBytes(Size, Align);
      EXPECT_TRUE(IsAligned(P, Align)) << "size " << Size;
      BYTE* ChunkData = Small.TopChunk->Data();
      EXPECT_GE(P, ChunkData);
      EXPECT_LE(P + Size, ChunkData + Small.TopChunk->DataSize);
      if (Small.TopChunk == PrevChunk) {
        EXPECT_GE(P, PrevEnd);
      }
      memset(P, 0xA5, size_t(Size));  // the sanitizer checks the bytes are ours
      PrevEnd = P + Size;
      PrevChunk = Small.TopChunk;
    }
  }
  Small.FreeChunks(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Alignments, MemStackAlignTest, testing::Values(1, 2, 4, 8, 16, 32, 64, 256, 4096));

TEST_F(MemStackTest, SpilledChunkGoesToTheSpareListAndIsReused) {
  A.PushBytes(16, 16);  // the stack holds a chunk before the mark
  FMemStack::FTaggedMemory* FirstChunk = A.TopChunk;
  FMemMark Mark(A);
  BYTE* MarkTop = A.Top;
  A.PushBytes(60000, 16);
  A.PushBytes(10000, 16);  // spills
  FMemStack::FTaggedMemory* Second = A.TopChunk;
  ASSERT_NE(Second, FirstChunk);
  EXPECT_EQ(Counting.Mallocs, 2);

  Mark.Pop();
  EXPECT_EQ(A.TopChunk, FirstChunk);
  EXPECT_EQ(A.Top, MarkTop);
  EXPECT_EQ(A.End, FirstChunk->Data() + FirstChunk->DataSize);
  EXPECT_EQ(FMemStack::UnusedChunks, Second);

  A.PushBytes(60000, 16);
  A.PushBytes(10000, 16);
  EXPECT_EQ(A.TopChunk, Second);
  EXPECT_EQ(Counting.Mallocs, 2);
  EXPECT_EQ(FMemStack::UnusedChunks, nullptr);
}

// A frame's worth of pushes under a mark, repeated: after the first frame the
// allocator is never called again.
TEST_F(MemStackTest, SteadyStateFramesDoNotCallTheAllocator) {
  FMemStack Frame;
  Frame.Init(4096);
  INT MallocsAfterFirstFrame = -1;
  for (INT FrameNum = 0; FrameNum < 20; FrameNum++) {
    FMemMark Mark(Frame);
    for (INT i = 0; i < 100; i++) {
      BYTE* P = Frame.PushBytes(200 + (i % 7) * 16, 16);
      memset(P, BYTE(i), 200);
    }
    BYTE* Big = Frame.PushBytes(10000, 16);  // larger than a chunk, every frame
    memset(Big, 1, 10000);
    Mark.Pop();
    EXPECT_EQ(Frame.Top, nullptr);
    EXPECT_EQ(Frame.End, nullptr);
    EXPECT_EQ(Frame.TopChunk, nullptr);
    if (FrameNum == 0)
      MallocsAfterFirstFrame = Counting.Mallocs;
    else
      EXPECT_EQ(Counting.Mallocs, MallocsAfterFirstFrame) << "frame " << FrameNum;
  }
  EXPECT_GT(MallocsAfterFirstFrame, 5);
  EXPECT_EQ(Counting.Frees, 0);
}

TEST_F(MemStackTest, NestedMarksPopInOrder) {
  FMemStack Small;
  Small.Init(1024);
  FMemMark Outer(Small);
  BYTE* First = Small.PushBytes(300, 16);
  memset(First, 0x11, 300);
  FMemStack::FTaggedMemory* FirstChunk = Small.TopChunk;

  FMemMark Inner(Small);
  BYTE* InnerTop = Small.Top;
  BYTE* Second = Small.PushBytes(500, 16);
  memset(Second, 0x22, 500);
  BYTE* Third = Small.PushBytes(800, 16);  // spills into a new chunk
  memset(Third, 0x33, 800);
  EXPECT_NE(Small.TopChunk, FirstChunk);

  Inner.Pop();
  EXPECT_EQ(Small.TopChunk, FirstChunk);
  EXPECT_EQ(Small.Top, InnerTop);
  for (INT i = 0; i < 300; i++) ASSERT_EQ(First[i], 0x11) << i;  // memory before the inner mark survives
  EXPECT_EQ(Small.PushBytes(500, 16), Second);                  // and the stack continues where the mark was

  Outer.Pop();
  EXPECT_EQ(Small.Top, nullptr);  // the outer mark was taken on an empty stack
  EXPECT_EQ(Small.End, nullptr);
  EXPECT_EQ(Small.TopChunk, nullptr);
  EXPECT_EQ(CountSpareChunks(), 2);
}

TEST_F(MemStackTest, PopOfAMarkOnAnEmptyStackWithoutPushes) {
  FMemMark Mark(A);
  Mark.Pop();
  EXPECT_EQ(A.Top, nullptr);
  EXPECT_EQ(A.End, nullptr);
  EXPECT_EQ(Counting.Mallocs, 0);
}

TEST_F(MemStackTest, LargeRequestGetsItsOwnChunkAndLaterPushesContinueInIt) {
  BYTE* Small = A.PushBytes(64, 16);
  FMemStack::FTaggedMemory* SmallChunk = A.TopChunk;

  BYTE* Large = A.PushBytes(100000, 16);
  ASSERT_EQ(Counting.Mallocs, 2);
  EXPECT_NE(A.TopChunk, SmallChunk);
  EXPECT_GE(A.TopChunk->DataSize, 100016);
  EXPECT_EQ(Counting.Sizes[1], DWORD(A.TopChunk->DataSize + FMemStack::ChunkHeaderSize));
  EXPECT_TRUE(IsAligned(Large, 16));
  memset(Large, 0x7E, 100000);

  BYTE* Next = A.PushBytes(16, 16);  // the 16 bytes the large chunk has left
  EXPECT_EQ(Next, Large + 100000);
  EXPECT_EQ(Counting.Mallocs, 2);
  EXPECT_EQ(A.TopChunk->Next, SmallChunk);
  EXPECT_NE(Small, nullptr);
}

TEST_F(MemStackTest, SpareChunksAreSharedBetweenStacks) {
  // A chunk released by one stack serves another's next chunk.
  {
    FMemMark Mark(A);
    A.PushBytes(100, 16);
    Mark.Pop();
  }
  FMemStack::FTaggedMemory* Released = FMemStack::UnusedChunks;
  ASSERT_NE(Released, nullptr);
  {
    FMemMark Mark(B);
    B.PushBytes(100, 16);
    EXPECT_EQ(B.TopChunk, Released);
    EXPECT_EQ(B.End - B.TopChunk->Data(), 65536 - FMemStack::ChunkHeaderSize);
    EXPECT_EQ(Counting.Mallocs, 1);
    Mark.Pop();
  }
  // A spare chunk too small for the request is passed over.
  FMemStack::FTaggedMemory* BChunk;
  {
    FMemMark MarkA(A);
    A.PushBytes(100, 16);  // takes the one spare chunk
    FMemMark MarkB(B);
    B.PushBytes(100, 16);  // needs a new one of B's size
    BChunk = B.TopChunk;
    EXPECT_EQ(BChunk->DataSize, 32768 - FMemStack::ChunkHeaderSize);
    EXPECT_EQ(Counting.Mallocs, 2);
    MarkA.Pop();
    MarkB.Pop();  // B's chunk now heads the spare list
  }
  ASSERT_EQ(CountSpareChunks(), 2);
  FMemMark Mark(A);
  A.PushBytes(40000, 16);
  EXPECT_EQ(A.TopChunk, Released);  // BChunk is first on the list but too small
  EXPECT_EQ(FMemStack::UnusedChunks, BChunk);
  EXPECT_EQ(Counting.Mallocs, 2);
  Mark.Pop();
}

TEST_F(MemStackTest, GlobalStacksShareTheSpareList) {
  GMem.Init(65536);
  GEngineMem.Init(65536);
  EXPECT_EQ(GSceneMem.DefaultChunkSize, 32768);
  {
    FMemMark Mark(GMem);
    GMem.PushBytes(1000, 16);
    Mark.Pop();
  }
  FMemStack::FTaggedMemory* FromGMem = FMemStack::UnusedChunks;
  {
    FMemMark Mark(GSceneMem);
    GSceneMem.PushBytes(1000, 16);
    EXPECT_EQ(GSceneMem.TopChunk, FromGMem);
    Mark.Pop();
  }
  {
    FMemMark Mark(GEngineMem);
    GEngineMem.PushBytes(1000, 16);
    EXPECT_EQ(GEngineMem.TopChunk, FromGMem);
    Mark.Pop();
  }
  EXPECT_EQ(Counting.Mallocs, 1);
}

TEST_F(MemStackTest, ExitFreesSpareChunksOfEveryStackButNotChainedOnes) {
  {
    FMemMark MarkA(A);
    FMemMark MarkB(B);
    A.PushBytes(100, 16);
    B.PushBytes(100, 16);
    MarkB.Pop();
    MarkA.Pop();
  }
  A.PushBytes(100, 16);  // reuses A's old chunk, which stays in A's chain
  ASSERT_EQ(Counting.Mallocs, 2);
  ASSERT_EQ(CountSpareChunks(), 1);
  B.Exit();                          // any stack's Exit empties the shared list
  EXPECT_EQ(Counting.Frees, 1);
  EXPECT_EQ(FMemStack::UnusedChunks, nullptr);
  EXPECT_NE(A.TopChunk, nullptr);
}

TEST_F(MemStackTest, NewZeroedAndNewOnedFillTheirBytes) {
  FMemMark Mark(A);
  BYTE* Dirty = A.PushBytes(256, 16);
  memset(Dirty, 0x5A, 256);
  Mark.Pop();

  INT* Zeroed = NewZeroed<INT>(A, 64, 16);
  EXPECT_EQ(reinterpret_cast<BYTE*>(Zeroed), Dirty);  // same memory, cleared
  for (INT i = 0; i < 64; i++) ASSERT_EQ(Zeroed[i], 0) << i;
  Mark.Pop();

  BYTE* Oned = NewOned<BYTE>(A, 4, 16);
  EXPECT_EQ(Oned[0], 0xFF);
  EXPECT_EQ(Oned[1], 0xFF);
  EXPECT_EQ(Oned[2], 0xFF);
  EXPECT_EQ(Oned[3], 0xFF);
  EXPECT_EQ(Oned[4], 0);  // nothing past the request

  QWORD* Wide = NewZeroed<QWORD>(A, 3, 64);
  EXPECT_TRUE(IsAligned(Wide, 64));
  EXPECT_EQ(A.Top, reinterpret_cast<BYTE*>(Wide + 3));
  NewZeroed<INT>(A, 0, 16);  // an empty array touches nothing
  Mark.Pop();
}

struct FPlaced {
  FPlaced* Next;
  INT Value;
  explicit FPlaced(INT InValue, FPlaced* InNext = nullptr) : Next(InNext), Value(InValue) {}
};

TEST_F(MemStackTest, PlacementNewConstructsOnTheStack) {
  FMemMark Mark(A);
  FPlaced* First = new (A) FPlaced(1);
  FPlaced* Second = new (A) FPlaced(2, First);
  EXPECT_EQ(Second->Next->Value, 1);
  EXPECT_TRUE(IsAligned(First, FMemStack::DefaultAlignment));
  EXPECT_TRUE(IsAligned(Second, FMemStack::DefaultAlignment));
  EXPECT_GE(reinterpret_cast<BYTE*>(Second), reinterpret_cast<BYTE*>(First + 1));

  BYTE* Reserved = new (A, 40) BYTE;  // 40 bytes
  EXPECT_EQ(A.Top, Reserved + 40);
  BYTE* Aligned = new (A, 1, 256) BYTE;
  EXPECT_TRUE(IsAligned(Aligned, 256));

  INT* Array = new (A) INT[10]();
  for (INT i = 0; i < 10; i++) EXPECT_EQ(Array[i], 0);
  EXPECT_EQ(Counting.Mallocs, 1);
  Mark.Pop();
}

TEST_F(MemStackTest, CountingReportsChainAndSpareChunks) {
  {
    FMemMark Mark(B);
    B.PushBytes(100, 16);
    Mark.Pop();  // a spare chunk of 32768 bytes
  }
  A.PushBytes(100, 16);  // takes that one
  {
    FMemMark Mark(B);
    B.PushBytes(100, 16);
    Mark.Pop();  // and another spare of 32768
  }
  A.PushBytes(40000, 16);  // a chunk of 65536 in A's chain
  FArchiveCountMem Ar;
  Ar << A;
  EXPECT_EQ(Ar.GetNum(), DWORD(32768 + 32768 + 65536));
  EXPECT_EQ(Ar.GetMax(), Ar.GetNum());
}

}  // namespace
