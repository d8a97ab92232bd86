/*
 * Checks the sort routine and the small containers: list nodes, bit array, memory pool and vertex
 * stream. The sort tests look past the sorted result: they pass in exchange and compare objects
 * that log or count each call, so the order of the steps is fixed as well. Generated shapes of
 * many sizes are then compared with std::sort, or one scanning method with another. The container
 * tests pin down layout, which slot or bit is handed out next, and what happens when nothing is
 * left.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Core/Foundation/BitArray.h"
#include "Core/Foundation/List.h"
#include "Core/Foundation/MathTypes.h"
#include "Core/Foundation/MemPool.h"
#include "Core/Foundation/MemStack.h"
#include "Core/Foundation/Sort.h"
#include "Core/Foundation/VertexStream.h"

namespace {

// Sort

// A key with a tag that the comparison ignores, to observe the order of equal keys.
struct FKeyed {
  INT Key;
  char Tag;
};
// Sort without a comparator reaches this overload through the type of its arguments. Tag stays out
// of it, so equal keys can be told apart afterwards.
INT Compare(const FKeyed& A, const FKeyed& B) { return ::Compare(A.Key, B.Key); }

// Records every exchange as a pair of indices into the sorted array.
template <class T>
struct FLoggingExchange {
  // Base must be the start of the array being sorted: the indices come from subtracting it from
  // the addresses of the two elements.
  T* Base;
  std::vector<std::pair<INT, INT>>* Log;
  void operator()(T& A, T& B) const {
    Log->push_back({INT(&A - Base), INT(&B - Base)});
    Exchange(A, B);
  }
};

// Counts comparisons.
template <class T>
struct FCountingCompare {
  INT* Calls;
  INT operator()(const T& A, const T& B) const {
    ++*Calls;
    return DefaultCompare<T>()(A, B);
  }
};

TEST(SortTest, FewerThanTwoElementsAreLeftAlone) {
  for (INT Num : {0, 1}) {
    INT Values[1] = {42};
    std::vector<std::pair<INT, INT>> Log;
    INT Calls = 0;
    // With fewer than two elements there is nothing to order, so neither callback may run.
    Sort(Values, Num, FLoggingExchange<INT>{Values, &Log}, FCountingCompare<INT>{&Calls});
    EXPECT_TRUE(Log.empty());
    EXPECT_EQ(Calls, 0);
    EXPECT_EQ(Values[0], 42);
  }
}

TEST(SortTest, EightElementsUseOnlyTheSelectionStep) {
  INT Values[8] = {5, 3, 8, 1, 9, 2, 7, 4};
  std::vector<std::pair<INT, INT>> Log;
  Sort(Values, 8, FLoggingExchange<INT>{Values, &Log}, DefaultCompare<INT>());
  // Each pass moves the greatest of the remaining range to its end: 7 exchanges,
  // the n-th with index 7 - n as its second element.
  ASSERT_EQ(Log.size(), 7u);
  // A pass exchanges even when the greatest is already in place: the last one here finds 1, 2 and
  // exchanges index 1 with itself. That is why the count is always 7.
  for (INT i = 0; i < 7; i++) EXPECT_EQ(Log[i].second, 7 - i);
  EXPECT_EQ(Log[0].first, 4);  // 9 was the greatest
  EXPECT_TRUE(std::is_sorted(Values, Values + 8));
}

TEST(SortTest, NineElementsTakeTheMiddleElementAsPivot) {
  INT Values[9] = {5, 3, 8, 1, 9, 2, 7, 4, 6};
  std::vector<std::pair<INT, INT>> Log;
  Sort(Values, 9, FLoggingExchange<INT>{Values, &Log}, DefaultCompare<INT>());
  ASSERT_FALSE(Log.empty());
  // Nine elements are one too many for the selection step alone. The middle one, index 9 / 2 = 4,
  // is first moved to the front as the pivot.
  EXPECT_EQ(Log[0], std::make_pair(4, 0));
  EXPECT_TRUE(std::is_sorted(Values, Values + 9));
}

TEST(SortTest, SelectionKeepsTheFirstOfEqualGreatestAsCandidate) {
  // The first 2 found is the candidate and goes to the end; the later 2 stays
  // in front of it.
  FKeyed Items[3] = {{1, 'a'}, {2, 'a'}, {2, 'b'}};
  // The first pass exchanges indices 1 and 2, giving 1a, 2b, 2a; the second leaves that as it is.
  // The sort therefore does not keep equal keys in their order.
  Sort(Items, 3);
  EXPECT_EQ(Items[0].Tag, 'a');
  EXPECT_EQ(Items[1].Tag, 'b');
  EXPECT_EQ(Items[2].Tag, 'a');
  EXPECT_EQ(Items[1].Key, 2);
}

TEST(SortTest, PartitionOrderOfEqualKeys) {
  // Nine equal keys: the pivot (index 4) goes to the front, the lower cursor
  // runs past the end, the upper cursor comes back to the pivot, and the
  // pivot is exchanged with itself: everything else keeps its place.
  FKeyed Items[9];
  for (INT i = 0; i < 9; i++) Items[i] = {7, char('a' + i)};
  Sort(Items, 9);
  // The pivot e and the front element a have changed places, so the tags end as e b c d a f g h i.
  EXPECT_EQ(Items[0].Tag, 'e');
  EXPECT_EQ(Items[4].Tag, 'a');
  for (INT i : {1, 2, 3, 5, 6, 7, 8}) EXPECT_EQ(Items[i].Tag, 'a' + i);
}

// Arrays of one size in a given shape, sorted and checked against std::sort.
struct FSortCase {
  const char* Shape;
  INT Num;
};

// The seed is fixed, so each shape is the same on every run. A name that matches no branch, such
// as "random", gets values from 0 to 2^24 - 1.
std::vector<INT> MakeShape(const FSortCase& Case) {
  std::vector<INT> V(size_t(Case.Num));
  const std::string Shape = Case.Shape;
  DWORD Seed = 12345;
  for (INT i = 0; i < Case.Num; i++) {
    Seed = Seed * 1103515245u + 12345u;
    // "organ" climbs and falls again: for 10 elements it gives 0 1 2 3 4 5 4 3 2 1. "extremes"
    // mixes values next to INT_MIN and INT_MAX, whose difference does not fit an INT.
    if (Shape == "ascending") V[size_t(i)] = i;
    else if (Shape == "descending") V[size_t(i)] = Case.Num - i;
    else if (Shape == "equal") V[size_t(i)] = 3;
    else if (Shape == "organ") V[size_t(i)] = i < Case.Num / 2 ? i : Case.Num - i;
    else if (Shape == "sawtooth") V[size_t(i)] = i % 17;
    else if (Shape == "extremes") V[size_t(i)] = (Seed >> 16) & 1 ? INT_MAX - INT(i % 3) : INT_MIN + INT(i % 3);
    else V[size_t(i)] = INT(Seed >> 8);
  }
  return V;
}

class SortShapeTest : public testing::TestWithParam<FSortCase> {};

// Under the sanitizers an overflow of the 32-range stack would stop the test.
TEST_P(SortShapeTest, SortsAscending) {
  std::vector<INT> Values = MakeShape(GetParam());
  std::vector<INT> Expected = Values;
  std::sort(Expected.begin(), Expected.end());
  Sort(Values.data(), INT(Values.size()));
  EXPECT_EQ(Values, Expected);
}

// Sizes 7 to 10 lie around the limit of eight for the selection step; the sizes of 100000 press on
// the stack of pending ranges.
INSTANTIATE_TEST_SUITE_P(Shapes, SortShapeTest,
                         testing::Values(FSortCase{"ascending", 2}, FSortCase{"descending", 2}, FSortCase{"random", 7},
                                         FSortCase{"random", 8}, FSortCase{"random", 9}, FSortCase{"descending", 9},
                                         FSortCase{"random", 10}, FSortCase{"random", 1000},
                                         FSortCase{"ascending", 100000}, FSortCase{"descending", 100000},
                                         FSortCase{"equal", 100000}, FSortCase{"organ", 100000},
                                         FSortCase{"sawtooth", 100000}, FSortCase{"random", 100000},
                                         FSortCase{"extremes", 1000}));

// The eight-at-a-time scans of a descending INT order find the elements the
// comparator's own scans find: the same exchanges, in the same order.
class DescendingScansTest : public testing::TestWithParam<FSortCase> {};

TEST_P(DescendingScansTest, ExchangeAsTheComparatorsOwnScans) {
  // MakeShape does not know "mostly unused" and returns random values, which the loop below
  // replaces: about one in fifty becomes 1 to 4 and the others 0, so long runs are equal.
  std::vector<INT> Values = MakeShape(GetParam());
  if (std::string(GetParam().Shape) == "mostly unused") {
    DWORD Seed = 777;
    for (INT& V : Values) {
      Seed = Seed * 1103515245u + 12345u;
      V = (Seed >> 16) % 50 == 0 ? INT(Seed >> 8) % 4 + 1 : 0;
    }
  }
  // Swapping the arguments turns the ascending comparison into a descending one without negating
  // its result.
  const auto Descending = [](INT A, INT B) { return ::Compare(B, A); };
  // Sorting works in place, so each way gets its own copy of the same input and its own log.
  std::vector<INT> Plain = Values, Scanned = Values;
  std::vector<std::pair<INT, INT>> PlainLog, ScannedLog;
  Sort(Plain.data(), INT(Plain.size()), FLoggingExchange<INT>{Plain.data(), &PlainLog}, Descending);
  Sort(Scanned.data(), INT(Scanned.size()), FLoggingExchange<INT>{Scanned.data(), &ScannedLog}, Descending,
       FDescendingIntScans());
  // Equal results alone would not do: equal values look alike, and only the logs show that both
  // scans stopped at the same elements.
  EXPECT_EQ(ScannedLog, PlainLog);
  EXPECT_EQ(Scanned, Plain);
  EXPECT_TRUE(std::is_sorted(Scanned.begin(), Scanned.end(), std::greater<INT>()));
}

// Sizes such as 9, 17, 23 and 10007 are not multiples of eight, so the scans also meet a
// remainder. Size 0 must pass without an exchange.
INSTANTIATE_TEST_SUITE_P(Shapes, DescendingScansTest,
                         testing::Values(FSortCase{"random", 0}, FSortCase{"random", 9}, FSortCase{"random", 17},
                                         FSortCase{"mostly unused", 9}, FSortCase{"mostly unused", 23},
                                         FSortCase{"mostly unused", 10007}, FSortCase{"equal", 1000},
                                         FSortCase{"sawtooth", 1000}, FSortCase{"ascending", 1000},
                                         FSortCase{"descending", 1000}, FSortCase{"organ", 999},
                                         FSortCase{"extremes", 1000}, FSortCase{"random", 10000}));

TEST(SortTest, GivenComparatorDecidesTheOrder) {
  struct FDescending {
    INT operator()(INT A, INT B) const { return ::Compare(B, A); }
  };
  std::vector<INT> Values = MakeShape({"random", 500});
  Sort(Values.data(), INT(Values.size()), DefaultExchange<INT>(), FDescending());
  // Ascending when read from the back means descending from the front.
  EXPECT_TRUE(std::is_sorted(Values.rbegin(), Values.rend()));
}

struct FPrioritized {
  INT Priority;
};
// The subtraction cannot overflow here because the priorities run only from 0 to 11.
INT Compare(const FPrioritized* A, const FPrioritized* B) { return A->Priority - B->Priority; }

TEST(SortTest, PointersSortThroughTheirOwnCompare) {
  FPrioritized Items[12];
  FPrioritized* Pointers[12];
  for (INT i = 0; i < 12; i++) {
    // 7 and 12 share no factor, so each priority from 0 to 11 appears once: 0, 7, 2, 9 and so on.
    // Sorting by address would leave them in that order.
    Items[i].Priority = (i * 7) % 12;
    Pointers[i] = &Items[i];
  }
  Sort(Pointers, 12);
  for (INT i = 0; i < 12; i++) EXPECT_EQ(Pointers[i]->Priority, i);
}

TEST(SortTest, IntCompareKeepsTheExtremesInOrder) {
  // A comparison by subtraction would fail here: INT_MIN - INT_MAX does not fit an INT and would
  // wrap to 1.
  EXPECT_LT(::Compare(INT_MIN, INT_MAX), 0);
  EXPECT_GT(::Compare(INT_MAX, INT_MIN), 0);
  EXPECT_EQ(::Compare(5, 5), 0);
}

// TList

TEST(ListTest, PrependingOnFrameMemoryBuildsTheListBackwards) {
  FMemStack Mem;
  Mem.Init(4096);
  {
    FMemMark Mark(Mem);
    TList<INT>* List = nullptr;
    // Each new node points at the previous head, so the walk meets 99 first and 0 last. The nodes
    // lie on the memory stack and are not deleted one by one.
    for (INT i = 0; i < 100; i++) List = new (Mem) TList<INT>(i, List);
    INT Expected = 99;
    for (TList<INT>* Node = List; Node; Node = Node->Next) EXPECT_EQ(Node->Element, Expected--);
    EXPECT_EQ(Expected, -1);
    // Pop gives back everything allocated since the mark, so List must not be followed after it.
    // The stack itself is released only after that.
    Mark.Pop();
  }
  Mem.FreeChunks(nullptr);
  Mem.Exit();
}

TEST(ListTest, NodeCopiesItsElement) {
  FVector Source(1.f, 2.f, 3.f);
  TList<FVector> Tail(FVector(4.f, 5.f, 6.f));
  TList<FVector> Head(Source, &Tail);
  // Head holds its own copy, so changing Source does not reach it. Next is a plain pointer, and
  // Tail must outlive its use through Head.
  Source.X = 9.f;
  EXPECT_EQ(Head.Element.X, 1.f);
  EXPECT_EQ(Head.Next, &Tail);
  EXPECT_EQ(Tail.Next, nullptr);
}

// TBitArray

TEST(BitArrayTest, FirstUnsetBit) {
  TBitArray<128> Bits;
  EXPECT_EQ(Bits.getFirstUnsetBit(), 0);
  // Nine bits fill the first byte and one bit of the next, so the search must go on into the
  // second byte.
  for (INT i = 0; i <= 8; i++) Bits.setBit(i);
  EXPECT_EQ(Bits.getFirstUnsetBit(), 9);
  for (INT i = 0; i < 128; i++) Bits.setBit(i);
  EXPECT_EQ(Bits.getFirstUnsetBit(), -1);
  Bits.clearBit(127);
  EXPECT_EQ(Bits.getFirstUnsetBit(), 127);
  // Bits 64 and 127 are now both clear, and the lower one is reported.
  Bits.clearBit(64);
  EXPECT_EQ(Bits.getFirstUnsetBit(), 64);
}

TEST(BitArrayTest, BitIIsBitIAnd7OfByteIOver8) {
  TBitArray<16> Bits;
  static_assert(sizeof(Bits) == 2);
  Bits.setBit(0);
  Bits.setBit(9);
  Bits.setBit(15);
  BYTE Raw[2];
  // The assertion above fixes the size at two bytes, so the whole array can be copied out. Bits 9
  // and 15 are bits 1 and 7 of byte 1: 0x02 + 0x80 = 0x82.
  memcpy(Raw, &Bits, 2);
  EXPECT_EQ(Raw[0], 0x01);
  EXPECT_EQ(Raw[1], 0x82);
  EXPECT_TRUE(Bits.getBit(9));
  EXPECT_FALSE(Bits.getBit(8));
}

// TMemPool

struct FPoolItem {
  BYTE Data[24];
};

TEST(MemPoolTest, HandsOutEverySlotOnceThenNull) {
  TMemPool<FPoolItem, 128> Pool;
  FPoolItem* Items = Pool.GetItems();
  // Slots come in index order; once all are taken, acquire returns null and the used count stays
  // at 128.
  for (INT i = 0; i < 128; i++) EXPECT_EQ(Pool.acquire(), Items + i);
  EXPECT_EQ(Pool.GetNumUsed(), 128);
  EXPECT_EQ(Pool.acquire(), nullptr);
  EXPECT_EQ(Pool.GetNumUsed(), 128);

  EXPECT_TRUE(Pool.release(Items + 5));
  EXPECT_EQ(Pool.GetNumUsed(), 127);
  // Slot 5 is the only free one, so it must be the one handed out again.
  EXPECT_EQ(Pool.acquire(), Items + 5);
  EXPECT_EQ(Pool.acquire(), nullptr);
}

TEST(MemPoolTest, ReleaseFindsTheSlotAPointerFallsIn) {
  TMemPool<FPoolItem, 128> Pool;
  FPoolItem* Items = Pool.GetItems();
  for (INT i = 0; i < 128; i++) Pool.acquire();

  // Inside slot 7, not at its start.
  EXPECT_TRUE(Pool.release((FPoolItem*)((BYTE*)(Items + 7) + 5)));
  EXPECT_EQ(Pool.acquire(), Items + 7);
  // The start of the last slot is the pool's; anything past it is not.
  // (Addresses outside the block are made from integers.)
  const PTRINT Base = PTRINT(Items);
  // The highest address accepted is the start of the last slot, 127 * 24 = 3048 bytes in. One byte
  // further is refused, although it lies within that slot.
  EXPECT_FALSE(Pool.release(reinterpret_cast<FPoolItem*>(Base + 127 * sizeof(FPoolItem) + 1)));
  EXPECT_FALSE(Pool.release(reinterpret_cast<FPoolItem*>(Base + 128 * sizeof(FPoolItem))));
  EXPECT_FALSE(Pool.release(reinterpret_cast<FPoolItem*>(Base - 1)));
  EXPECT_FALSE(Pool.release(reinterpret_cast<FPoolItem*>(Base - sizeof(FPoolItem))));
  // The refused calls must leave the count alone.
  EXPECT_EQ(Pool.GetNumUsed(), 128);
  EXPECT_TRUE(Pool.release(Items + 127));
  EXPECT_EQ(Pool.GetNumUsed(), 127);
  EXPECT_EQ(Pool.acquire(), Items + 127);
}

// TVertexStream

TEST(VertexStreamTest, OneByteVertices) {
  TVertexStream<BYTE> Stream(CT_Byte, FVF_DistanceFade);
  for (INT i = 0; i < 10; i++) Stream.Vertices.AddItem(BYTE(i * 3));
  // The checks go through the base class, which knows nothing of the vertex type; stride and size
  // must still come from the one-byte element.
  FVertexStream& Base = Stream;
  EXPECT_EQ(Base.GetStride(), 1);
  EXPECT_EQ(Base.GetSize(), 10);
  EXPECT_EQ(Base.NumVerts(), 10);
  FVertexComponent Components[4] = {};
  EXPECT_EQ(Base.GetComponents(Components), 1);
  EXPECT_EQ(Components[0].Type, CT_Byte);
  EXPECT_EQ(Components[0].Function, FVF_DistanceFade);
  EXPECT_EQ(Components[1].Type, 0);  // nothing written past the one component

  BYTE Copy[10] = {};
  Base.GetStreamData(Copy);
  for (INT i = 0; i < 10; i++) EXPECT_EQ(Copy[i], i * 3);
  // GetStreamData made a copy; GetStaticData returns the array's own memory, which is valid only
  // while the array keeps it.
  EXPECT_EQ(Base.GetStaticData(), Stream.Vertices.GetData());

  Base.Empty();
  EXPECT_EQ(Base.NumVerts(), 0);
  EXPECT_EQ(Base.GetSize(), 0);
  // Empty also gives up the memory, so a pointer taken from GetStaticData before it must not be
  // used again.
  EXPECT_EQ(Stream.Vertices.GetData(), nullptr);
}

TEST(VertexStreamTest, ColorVerticesAndRenderResourceDefaults) {
  TVertexStream<FColor> Stream(CT_Color, FVF_Diffuse);
  Stream.Vertices.AddItem(FColor(1, 2, 3, 4));
  Stream.Vertices.AddItem(FColor(5, 6, 7, 8));
  EXPECT_EQ(Stream.GetStride(), 4);
  EXPECT_EQ(Stream.GetSize(), 8);
  EXPECT_EQ(Stream.HintDynamic(), 0);
  // A new stream has this value as its cache ID until SetCacheID replaces it, and its revision
  // starts at 1, not 0.
  EXPECT_EQ(Stream.GetCacheID(), 0xFFFFFFFFu);
  EXPECT_EQ(Stream.GetRevision(), 1);
  EXPECT_EQ(Stream.Type, RRT_VertexStream);
  Stream.IncRevision();
  EXPECT_EQ(Stream.GetRevision(), 2);
  Stream.SetCacheID(17, nullptr);
  EXPECT_EQ(Stream.GetCacheID(), 17u);
}

} // namespace
