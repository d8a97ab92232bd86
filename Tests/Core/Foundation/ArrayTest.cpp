/*
 * Pins down how the dynamic array sizes its store, moves and destroys its elements, and reads and
 * writes itself through archives. The same checks often run on two widths: a 16-bit count limited
 * to 65504 elements and an INT count limited to 2147483616, whose small-element stores are sized
 * in steps of 32 bytes. Capacity is read through ArrayMaxForMemoryTracking, and allocator use
 * through a counting allocator swapped into GMalloc for a test. The archive tests compare exact
 * bytes, then use reader and writer classes with windows of many sizes to show that the direct
 * copy of numbers gives the same result as the plain path.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Core/Foundation/Array.h"
#include "Tests/Support/CountingMalloc.h"
#include "Tests/Support/MemoryArchive.h"
#include "Core/Foundation/String.h"

namespace {

// The untyped base does not know its element type, so the calls on it below pass the element size.
// Both limits are multiples of 32, which lets a capacity rounded up to 32 elements still meet the
// limit exactly.
typedef FArrayBase<unsigned short, 65504> FShortBase;
typedef FArrayBase<INT, 2147483616> FIntBase;

// Capacity after each of a run of single-element adds.
struct FGrowthCase {
  // Capacities[i] is the capacity expected after add number i + 1, so its length is also the
  // number of adds.
  INT ElementSize;
  ESlackType Slack;
  std::vector<INT> Capacities;
};

class ArrayGrowthTest : public testing::TestWithParam<FGrowthCase> {};

TEST_P(ArrayGrowthTest, SingleAddsFollowTheSlackPolicy) {
  const FGrowthCase& Case = GetParam();
  FShortBase Array;
  for (size_t i = 0; i < Case.Capacities.size(); i++) {
    // Add returns the index of the first new element, which for single adds is the count before
    // the add.
    EXPECT_EQ(Array.Add(1, Case.ElementSize, Case.Slack), (INT)i);
    EXPECT_EQ(Array.ArrayMaxForMemoryTracking(), Case.Capacities[i]) << "after add " << i + 1;
  }
  Array.Empty(Case.ElementSize, 0);
}

// Writes out runs of (count, capacity): {{1, 1}, {3, 4}} becomes 1, 4, 4, 4.
std::vector<INT> Expand(std::initializer_list<std::pair<INT, INT>> Runs) {
  std::vector<INT> Out;
  for (auto [Count, Capacity] : Runs)
    Out.insert(Out.end(), Count, Capacity);
  return Out;
}

// With rounded slack the first add takes exactly one element. After that, capacity goes up to a
// multiple of 32 for elements of up to 4 bytes, of 4 for those of 5 to 64 bytes, and of 2 for
// larger ones. The geometric figures fit Count + Count * 3 / 8 + 32 in whole numbers: 1 gives 33,
// 34 gives 78 and 79 gives 140. A slack value outside the named ones grows the same way as
// geometric.
INSTANTIATE_TEST_SUITE_P(
    Slack, ArrayGrowthTest,
    testing::Values(FGrowthCase{4, SLACK_Rounded, Expand({{1, 1}, {31, 32}, {32, 64}, {32, 96}, {1, 128}})},
                    FGrowthCase{1, SLACK_Rounded, Expand({{1, 1}, {31, 32}, {1, 64}})},
                    FGrowthCase{5, SLACK_Rounded, Expand({{1, 1}, {3, 4}, {4, 8}, {1, 12}})},
                    FGrowthCase{12, SLACK_Rounded, Expand({{1, 1}, {3, 4}, {4, 8}, {4, 12}})},
                    FGrowthCase{64, SLACK_Rounded, Expand({{1, 1}, {3, 4}, {1, 8}})},
                    FGrowthCase{65, SLACK_Rounded, Expand({{1, 1}, {1, 2}, {2, 4}, {2, 6}})},
                    FGrowthCase{100, SLACK_Rounded, Expand({{1, 1}, {1, 2}, {2, 4}, {2, 6}})},
                    FGrowthCase{4, SLACK_None, Expand({{1, 1}, {1, 2}, {1, 3}})},
                    FGrowthCase{4, SLACK_Geometric, Expand({{33, 33}, {45, 78}, {1, 140}})},
                    FGrowthCase{4, (ESlackType)7, Expand({{33, 33}, {1, 78}})}));

TEST(ArrayTest, IntWidthRaisesSmallElementStoresTo32Bytes) {
  // 32 bytes are 32 elements of size 1, 16 of size 2 or 8 of size 4, so a single add already
  // reserves that many. Sizes 3 and 8 are not raised and start at one element. The ninth add of a
  // 4-byte element goes by the slack rule instead and gives 32.
  struct FCase {
    INT ElementSize, Adds, Capacity;
  } Cases[] = {{1, 1, 32}, {1, 33, 64}, {2, 1, 16}, {4, 1, 8}, {4, 9, 32}, {8, 1, 1}, {3, 1, 1}};
  for (const FCase& Case : Cases) {
    FIntBase Array;
    for (INT i = 0; i < Case.Adds; i++)
      Array.Add(1, Case.ElementSize, SLACK_Rounded);
    EXPECT_EQ(Array.ArrayMaxForMemoryTracking(), Case.Capacity) << Case.ElementSize << " x " << Case.Adds;
    Array.Empty(Case.ElementSize, 0);
  }
}

// Removal from an array with a given capacity and count.
struct FShrinkCase {
  // Max is the capacity asked for and Num the count before the removal. The two expected
  // capacities differ because the INT width raises small-element stores to whole 32-byte steps.
  INT Max, Num, RemoveCount, ElementSize;
  UBOOL AllowShrinking;
  INT ExpectedMax16, ExpectedMaxInt;
};

class ArrayShrinkTest : public testing::TestWithParam<FShrinkCase> {};

template <class TBase>
INT MaxAfterRemove(const FShrinkCase& Case) {
  TBase Array;
  // Reserves the capacity first; the add then fits inside it and leaves it alone. In the INT width
  // a request for 100 elements of 4 bytes becomes 104.
  Array.Empty(Case.ElementSize, Case.Max);
  Array.Add(Case.Num, Case.ElementSize, SLACK_None);
  // Starts at Num - RemoveCount, so the elements leave from the end and no tail has to move.
  Array.Remove(Case.Num - Case.RemoveCount, Case.RemoveCount, Case.ElementSize, Case.AllowShrinking);
  const INT Result = Array.ArrayMaxForMemoryTracking();
  // A capacity of zero has to mean that the store was freed, not just that the count is zero.
  if (Result == 0) {
    EXPECT_EQ(Array.GetData(), nullptr);
  }
  Array.Empty(Case.ElementSize, 0);
  return Result;
}

TEST_P(ArrayShrinkTest, ShrinksOnlyWhenLooseAndWithEnoughSlack) {
  const FShrinkCase& Case = GetParam();
  EXPECT_EQ(MaxAfterRemove<FShortBase>(Case), Case.ExpectedMax16);
  EXPECT_EQ(MaxAfterRemove<FIntBase>(Case), Case.ExpectedMaxInt);
}

// A store that still holds elements shrinks only with more than 64 spare ones, and then only if it
// is loose or wastes many bytes. The INT width shrinks to the remaining count raised to 8 elements
// of 4 bytes: 29 gives 32, and 35 gives 40. Its larger starting capacity can also tip the
// decision: with 36 left, 100 has 64 spare and stays, while 104 has 68 and shrinks.
INSTANTIATE_TEST_SUITE_P(
    Policy, ArrayShrinkTest,
    testing::Values(
        // Capacity 100, count 40: 61 spare elements keep the store (the int
        // width's capacity is 104, so 65 spare elements shrink it).
        FShrinkCase{100, 40, 1, 4, 1, 100, 40},
        // Down to 29 at once: 71 spare and loose; shrinks (int width: to 32).
        FShrinkCase{100, 39, 10, 4, 1, 29, 32},
        // Same with shrinking refused.
        FShrinkCase{100, 39, 10, 4, 0, 100, 104},
        // The last element: the store is freed, or kept when refused.
        FShrinkCase{1, 1, 1, 4, 1, 0, 0}, FShrinkCase{1, 1, 1, 4, 0, 1, 8},
        // At most 64 spare: only an emptied array shrinks.
        FShrinkCase{96, 33, 1, 4, 1, 96, 96}, FShrinkCase{64, 10, 10, 4, 1, 0, 0},
        // At least two-thirds full but 16384 bytes of slack with >64 spare.
        FShrinkCase{1000, 900, 1, 200, 1, 899, 899},
        // Two-thirds full with little slack: stays.
        FShrinkCase{300, 210, 1, 4, 1, 300, 304},
        // Loose, but only 64 spare elements: stays.
        FShrinkCase{100, 37, 1, 4, 1, 100, 40},
        // Loose with 65 spare: shrinks.
        FShrinkCase{100, 36, 1, 4, 1, 35, 40}));

TEST(ArrayTest, EmptySetsCapacityWithinTheLimit) {
  TArray<INT> Short;
  Short.Add(10);
  Short.Empty(0);
  EXPECT_EQ(Short.GetData(), nullptr);
  EXPECT_EQ(Short.ArrayMaxForMemoryTracking(), 0);
  Short.Empty(7);
  EXPECT_EQ(Short.ArrayMaxForMemoryTracking(), 7);
  // A request above the limit is cut to the limit here; adding past it stops the program instead,
  // as a later test shows.
  Short.Empty(70000);
  EXPECT_EQ(Short.ArrayMaxForMemoryTracking(), 65504);

  TArray<INT, INT, 2147483616> Wide;
  // 7 elements of 4 bytes are raised to 8, 17 of 2 bytes to 32, and 8-byte elements are not raised
  // at all.
  Wide.Empty(7);
  EXPECT_EQ(Wide.ArrayMaxForMemoryTracking(), 8);
  TArray<_WORD, INT, 2147483616> Words;
  Words.Empty(17);
  EXPECT_EQ(Words.ArrayMaxForMemoryTracking(), 32);
  TArray<QWORD, INT, 2147483616> Quads;
  Quads.Empty(7);
  EXPECT_EQ(Quads.ArrayMaxForMemoryTracking(), 7);
}

// A store growing from nothing is one Malloc; one that exists is resized by
// Realloc. SetNumUninitialized sizes count and capacity as Empty(Count) and an
// add of Count without slack would, in one allocator call.
TEST(ArrayTest, StoresGrowFromNothingByMallocAndSetNumSizesInOneStep) {
  FCountingMalloc Counting;
  FMalloc* Saved = GMalloc;
  // The arrays below live in an inner scope, so they give their stores back to this allocator
  // before the saved one returns.
  GMalloc = &Counting;
  {
    struct FCase {
      INT Count, Capacity;
    } Cases[] = {{0, 0}, {1, 1}, {4, 4}, {65504, 65504}};
    for (const FCase& Case : Cases) {
      // The counters run on over all cases, so each case compares against their values at its own
      // start.
      const INT Mallocs = Counting.Mallocs, Reallocs = Counting.Reallocs;
      TArray<INT> Array;
      Array.SetNumUninitialized(Case.Count);
      EXPECT_EQ(Array.Num(), Case.Count);
      EXPECT_EQ(Array.ArrayMaxForMemoryTracking(), Case.Capacity);
      EXPECT_EQ(Array.GetData() != nullptr, Case.Count != 0);
      EXPECT_EQ(Counting.Mallocs - Mallocs, Case.Count != 0 ? 1 : 0) << Case.Count;
      EXPECT_EQ(Counting.Reallocs, Reallocs) << Case.Count;
    }

    const INT Mallocs = Counting.Mallocs, Reallocs = Counting.Reallocs;
    TArray<_WORD, INT, 2147483616> Wide;
    // 17 two-byte elements are raised to a capacity of 32, from nothing and so by Malloc. 40 no
    // longer fit, and the existing store is resized by Realloc.
    Wide.SetNumUninitialized(17);
    EXPECT_EQ(Wide.Num(), 17);
    EXPECT_EQ(Wide.ArrayMaxForMemoryTracking(), 32);
    Wide.SetNumUninitialized(40);
    EXPECT_EQ(Wide.Num(), 40);
    EXPECT_EQ(Counting.Mallocs - Mallocs, 1);
    EXPECT_EQ(Counting.Reallocs - Reallocs, 1);
    Wide.SetNumUninitialized(0);
    EXPECT_EQ(Wide.GetData(), nullptr);

    // Going to zero has to destroy the strings as well as free the array's store; a block left
    // behind would show in the Live check at the end.
    TArray<FString> Strings;
    new (Strings) FString("one");
    new (Strings) FString("two");
    Strings.SetNumUninitialized(0);
    EXPECT_EQ(Strings.Num(), 0);
  }
  GMalloc = Saved;
  EXPECT_EQ(Counting.Live, 0);
}

TEST(ArrayTest, ResizeOnlyGrows) {
  TArray<INT> Array;
  Array.Resize(10);
  EXPECT_EQ(Array.ArrayMaxForMemoryTracking(), 10);
  // A smaller request changes nothing, and one beyond the limit is cut to it. The count stays zero
  // throughout, since only capacity is reserved.
  Array.Resize(5);
  EXPECT_EQ(Array.ArrayMaxForMemoryTracking(), 10);
  Array.Resize(100000);
  EXPECT_EQ(Array.ArrayMaxForMemoryTracking(), 65504);
  EXPECT_EQ(Array.Num(), 0);
}

TEST(ArrayTest, FindOnEmptyArray) {
  TArray<INT> Array;
  INT Index = 55;
  EXPECT_EQ(Array.FindItemIndex(3), INDEX_NONE);
  EXPECT_FALSE(Array.FindItem(3, Index));
  // A failed search still writes the index: it is set to the count, here 0, and not left at 55.
  EXPECT_EQ(Index, 0);
}

TEST(ArrayTest, FindAddUniqueAndRemoveItem) {
  TArray<INT> Array;
  for (INT V : {5, 7, 7, 7, 3, 7})
    Array.AddItem(V);
  INT Index = -1;
  EXPECT_TRUE(Array.FindItem(7, Index));
  // The first match wins. The failed search for 9 then leaves the count, 6, in Index.
  EXPECT_EQ(Index, 1);
  EXPECT_FALSE(Array.FindItem(9, Index));
  EXPECT_EQ(Index, 6);
  // 3 is already at index 4, so nothing is added; 9 is new and goes to index 6.
  EXPECT_EQ(Array.AddUniqueItem(3), 4);
  EXPECT_EQ(Array.AddUniqueItem(9), 6);
  // All four sevens go, not just the first, and the others keep their order: 5, 3, 9.
  EXPECT_EQ(Array.RemoveItem(7), 4);
  ASSERT_EQ(Array.Num(), 3);
  EXPECT_EQ(Array(0), 5);
  EXPECT_EQ(Array(1), 3);
  EXPECT_EQ(Array(2), 9);
  EXPECT_EQ(Array.RemoveItem(42), 0);
}

TEST(ArrayTest, RemoveItemTakingItsArgumentFromTheArray) {
  TArray<INT> Array;
  for (INT V : {4, 4, 1, 4})
    Array.AddItem(V);
  // The argument refers to slot 0 of the array being changed. Once the two leading fours are gone
  // that slot holds 1, so comparing through the reference would remove the 1 as well; the value
  // has to be taken before anything moves.
  EXPECT_EQ(Array.RemoveItem(Array(0)), 3);
  ASSERT_EQ(Array.Num(), 1);
  EXPECT_EQ(Array(0), 1);
}

TEST(ArrayTest, AddItemOfItsOwnElementWhileGrowing) {
  TArray<QWORD> Array;
  Array.AddItem(0x1122334455667788ull);
  // Capacity 1: the second add moves the store while copying element 0.
  Array.AddItem(Array(0));
  EXPECT_EQ(Array(1), 0x1122334455667788ull);
}

TEST(ArrayTest, InsertAndRemoveMoveTheTail) {
  TArray<INT> Array;
  for (INT V : {1, 2, 5})
    Array.AddItem(V);
  // Opens two slots before the 5: 1, 2, _, _, 5. The new slots are filled by hand, as Insert is
  // not relied on for their content.
  Array.Insert(2, 2);
  Array(2) = 3;
  Array(3) = 4;
  ASSERT_EQ(Array.Num(), 5);
  for (INT i = 0; i < 5; i++)
    EXPECT_EQ(Array(i), i + 1);
  Array.Remove(1, 3);
  ASSERT_EQ(Array.Num(), 2);
  EXPECT_EQ(Array(0), 1);
  EXPECT_EQ(Array(1), 5);
  // Removing nothing is allowed and leaves the array as it is.
  Array.Remove(0, 0);
  EXPECT_EQ(Array.Num(), 2);
}

TEST(ArrayTest, PopLastAndZeroedAdds) {
  TArray<INT> Array;
  // Returns the index of the first new element. A store growing from nothing is sized exactly, so
  // the capacity is 3 and not 32.
  EXPECT_EQ(Array.AddZeroed(3), 0);
  Array(1) = 8;
  EXPECT_EQ(Array.ArrayMaxForMemoryTracking(), 3);
  EXPECT_EQ(Array.AddZeroedNoSlack(2), 3);
  EXPECT_EQ(Array.ArrayMaxForMemoryTracking(), 5);
  // Last counts back from the end: with five elements, Last(3) is index 5 - 1 - 3 = 1.
  EXPECT_EQ(Array.Last(3), 8);
  EXPECT_EQ(Array.Last(), 0);
  Array.Last() = 6;
  EXPECT_EQ(Array.Pop(), 6);
  EXPECT_EQ(Array.Num(), 4);
  // Drops the elements but keeps the store, so the next add needs no allocation; Shrink then cuts
  // the store down to the one element.
  Array.SetEmptyKeepSlack();
  EXPECT_EQ(Array.Num(), 0);
  EXPECT_EQ(Array.ArrayMaxForMemoryTracking(), 5);
  Array.AddItem(1);
  Array.Shrink();
  EXPECT_EQ(Array.ArrayMaxForMemoryTracking(), 1);

  TArray<INT> Rounded;
  Rounded.AddZeroed(3);
  // The store exists by now, so the fourth element brings the rounding to 32 that the first three
  // did not.
  Rounded.AddZeroed(1);
  EXPECT_EQ(Rounded.ArrayMaxForMemoryTracking(), 32);
  EXPECT_EQ(Rounded(3), 0);
}

// A pop gives the last element and shrinks the store as removing that element
// would, at every count down to empty, in both widths.
template <class TArrayType>
void ExpectPopsShrinkAsRemoves() {
  TArrayType Popped, Removed;
  for (INT i = 0; i < 300; i++) {
    // Both arrays get the same 300 adds and so begin with the same capacity.
    Popped.AddItem(i * 3 + 1);
    Removed.AddItem(i * 3 + 1);
  }
  // i is the count left after this step, and also the index of the element being popped.
  for (INT i = 299; i >= 0; i--) {
    EXPECT_EQ(Popped.Pop(), i * 3 + 1);
    Removed.Remove(Removed.Num() - 1);
    ASSERT_EQ(Popped.Num(), i);
    EXPECT_EQ(Popped.ArrayMaxForMemoryTracking(), Removed.ArrayMaxForMemoryTracking()) << i << " left";
  }
  EXPECT_EQ(Popped.GetData(), nullptr);
}

TEST(ArrayTest, PopsShrinkAsRemovesOfTheLastElement) {
  ExpectPopsShrinkAsRemoves<TArray<INT>>();
  ExpectPopsShrinkAsRemoves<TArray<INT, INT, 2147483616>>();
}

TEST(ArrayTest, CopyAndAssignmentSizeExactly) {
  TArray<INT> Source;
  for (INT i = 0; i < 5; i++)
    Source.AddItem(i * 10);
  TArray<INT> Target;
  // The target has far more room than it needs, yet assignment resizes it to the source's count
  // instead of reusing the spare capacity.
  Target.Empty(100);
  Target.AddItem(99);
  Target = Source;
  EXPECT_EQ(Target.ArrayMaxForMemoryTracking(), 5);
  ASSERT_EQ(Target.Num(), 5);
  EXPECT_EQ(Target(4), 40);

  // Self-assignment must not empty the array before reading from it.
  Target = Target;
  EXPECT_EQ(Target.Num(), 5);
  EXPECT_EQ(Target(3), 30);

  TArray<INT> Copy(Source);
  EXPECT_EQ(Copy.ArrayMaxForMemoryTracking(), 5);
  EXPECT_NE(Copy.GetData(), Source.GetData());
  EXPECT_EQ(Copy(2), 20);
}

// Records constructions and destructions in order.
std::vector<INT>* GEvents = nullptr;
// A construction logs the Id, a copy gets Id + 100 and logs that, and a destruction logs the
// negative. The log thus shows which object was made or destroyed and whether it was a copy.
struct FTracked {
  INT Id;
  explicit FTracked(INT InId) : Id(InId) { GEvents->push_back(Id); }
  FTracked(const FTracked& Other) : Id(Other.Id + 100) { GEvents->push_back(Id); }
  ~FTracked() { GEvents->push_back(-Id); }
  bool operator==(const FTracked& Other) const { return Id == Other.Id; }
};
// The trait decides whether an array has destructors to run, so it must be true for a class with a
// destructor and false for plain numbers.
static_assert(TTypeInfo<FTracked>::NeedsDestructor);
static_assert(!TTypeInfo<FLOAT>::NeedsDestructor);

TEST(ArrayTest, DestructorsRunInAscendingOrder) {
  std::vector<INT> Events;
  GEvents = &Events;
  {
    TArray<FTracked> Array;
    for (INT i = 1; i <= 5; i++)
      new (Array) FTracked(i);
    Array.Remove(1, 2);
    // Only 2 and 3 are destroyed. 4 and 5 move down without a copy or a destruction, and neither
    // did growth of the store log any: elements are moved as raw bytes.
    EXPECT_EQ(Events, (std::vector<INT>{1, 2, 3, 4, 5, -2, -3}));
    Events.clear();
    TArray<FTracked> Copy(Array);
    EXPECT_EQ(Events, (std::vector<INT>{101, 104, 105}));
    Events.clear();
    Copy.Empty();
    EXPECT_EQ(Events, (std::vector<INT>{-101, -104, -105}));
    Events.clear();
  }
  // Checked after the scope has closed, when Array itself has destroyed its remaining elements.
  EXPECT_EQ(Events, (std::vector<INT>{-1, -4, -5}));
  GEvents = nullptr;
}

// An array going out of scope destroys its elements in order and gives its
// store back, whether it holds elements, only a reserved store, or nothing.
TEST(ArrayTest, DestructionFreesTheStoreWithOrWithoutElements) {
  FCountingMalloc Counting;
  FMalloc* Saved = GMalloc;
  GMalloc = &Counting;
  std::vector<INT> Events;
  GEvents = &Events;
  // The cases cover no store, a store without elements, elements without reserved slack, and an
  // array emptied by removal that still has its store.
  struct FCase {
    INT Elements, Slack;  // elements added after Empty(Slack)
    INT Removed;          // then removed from the front without shrinking
  } Cases[] = {{0, 0, 0}, {0, 8, 0}, {1, 0, 0}, {3, 0, 0}, {3, 8, 0}, {3, 0, 3}, {40, 0, 2}, {3, 70, 1}};
  for (const FCase& Case : Cases) {
    Events.clear();
    const INT Live = Counting.Live;
    std::vector<INT> Expected;
    {
      TArray<FTracked> Array;
      Array.Empty(Case.Slack);
      for (INT i = 1; i <= Case.Elements; i++)
        new (Array) FTracked(i);
      // The last argument refuses shrinking, so {3, 0, 3} ends with no elements but a store that
      // the destructor has to free.
      Array.Remove(0, Case.Removed, 0);
      // Forgets constructions and removals, so the list will hold the destructor's work alone.
      Events.clear();
      // An array owns one block or none, whatever its count.
      EXPECT_EQ(Counting.Live - Live, Array.GetData() ? 1 : 0);
      for (INT i = Case.Removed + 1; i <= Case.Elements; i++)
        Expected.push_back(-i);
    }
    EXPECT_EQ(Events, Expected) << Case.Elements << " elements, slack " << Case.Slack;
    EXPECT_EQ(Counting.Live, Live) << Case.Elements << " elements, slack " << Case.Slack;
  }
  GEvents = nullptr;
  GMalloc = Saved;
}

TEST(ArrayTest, PlacementNewAppendsWithRoundedSlack) {
  TArray<QWORD> Array;
  new (Array) QWORD(7);
  new (Array) QWORD(8);
  EXPECT_EQ(Array.Num(), 2);
  // The second element of 8 bytes rounds the capacity up to a multiple of 4.
  EXPECT_EQ(Array.ArrayMaxForMemoryTracking(), 4);
  EXPECT_EQ(Array(1), 8u);
}

TEST(ArrayTest, NoInitArrayOverZeroedMemoryIsEmpty) {
  // This array's constructor sets no fields, so the zeroed memory is what makes it empty. It has
  // to be aligned by hand, and as it is built in place its destructor is called explicitly.
  alignas(TArrayNoInit<INT>) BYTE Memory[sizeof(TArrayNoInit<INT>)] = {};
  TArrayNoInit<INT>* Array = new (Memory) TArrayNoInit<INT>;
  EXPECT_EQ(Array->Num(), 0);
  Array->AddItem(3);
  EXPECT_EQ((*Array)(0), 3);
  Array->~TArrayNoInit<INT>();
}

TEST(ArrayTest, IsValidIndex) {
  TArray<INT> Array;
  Array.AddZeroed(2);
  EXPECT_FALSE(Array.IsValidIndex(-1));
  EXPECT_TRUE(Array.IsValidIndex(0));
  EXPECT_TRUE(Array.IsValidIndex(1));
  EXPECT_FALSE(Array.IsValidIndex(2));
}

TEST(ArrayTest, ShortArrayHoldsItsLimitAndNoMore) {
  TArray<BYTE> Array;
  Array.Add(65504);
  EXPECT_EQ(Array.Num(), 65504);
  EXPECT_EQ(Array.ArrayMaxForMemoryTracking(), 65504);
  // The count could not be held beyond the limit, so one more element ends the program with a
  // message and not with a wrapped count.
  EXPECT_DEATH(Array.Add(1), "capacity limit");
}

TEST(ArrayTest, IntArrayStoreBeyondFourGigabytesStops) {
  TArray<QWORD, INT, 2147483616> Array;
  // 600000000 elements are within the count limit, but at 8 bytes each they need 4800000000 bytes,
  // more than 2^32.
  EXPECT_DEATH(Array.Empty(600000000), "too large");
}

// --- Stored form ---

template <class TArrayType>
std::vector<BYTE> SaveArray(TArrayType& Array, INT LicenseeVer) {
  // The licensee version is set before the array is written, because it decides whether the count
  // is packed or a plain 4-byte number.
  std::vector<BYTE> Bytes;
  FTestMemoryWriter Writer(Bytes);
  Writer.ArLicenseeVer = LicenseeVer;
  Writer << Array;
  return Bytes;
}

template <class TArrayType>
TArrayType LoadArray(const std::vector<BYTE>& Bytes, INT LicenseeVer, bool* Error = nullptr) {
  FTestMemoryReader Reader(Bytes);
  Reader.ArLicenseeVer = LicenseeVer;
  TArrayType Array;
  Array.AddZeroed(3); // replaced by the load
  Reader << Array;
  // A caller that passes Error expects damage and checks the flag itself; for the others an error
  // fails the test here.
  if (Error)
    *Error = Reader.GetError();
  else
    EXPECT_FALSE(Reader.GetError());
  return Array;
}

struct FStoredCase {
  INT LicenseeVer;
  std::vector<BYTE> Expected;
};

TEST(ArrayArchiveTest, IntArraysAreCountThenLittleEndianElements) {
  // From licensee version 33 on the count takes four bytes; before that it is a packed index, one
  // byte for 3. The elements are the same in both.
  const FStoredCase Cases[] = {
      {41, {3, 0, 0, 0, 0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
      {33, {3, 0, 0, 0, 0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
      {32, {3, 0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
      {0, {3, 0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
  };
  for (const FStoredCase& Case : Cases) {
    TArray<INT> Short;
    TArray<INT, INT, 2147483616> Wide;
    for (INT V : {0x12345678, -1, 0}) {
      Short.AddItem(V);
      Wide.AddItem(V);
    }
    EXPECT_EQ(SaveArray(Short, Case.LicenseeVer), Case.Expected) << "licensee " << Case.LicenseeVer;
    EXPECT_EQ(SaveArray(Wide, Case.LicenseeVer), Case.Expected) << "licensee " << Case.LicenseeVer;

    TArray<INT> LoadedShort = LoadArray<TArray<INT>>(Case.Expected, Case.LicenseeVer);
    ASSERT_EQ(LoadedShort.Num(), 3);
    EXPECT_EQ(LoadedShort(0), 0x12345678);
    EXPECT_EQ(LoadedShort(1), -1);
    EXPECT_EQ(LoadedShort.ArrayMaxForMemoryTracking(), 3);
    TArray<INT, INT, 2147483616> LoadedWide = LoadArray<TArray<INT, INT, 2147483616>>(Case.Expected, Case.LicenseeVer);
    ASSERT_EQ(LoadedWide.Num(), 3);
    EXPECT_EQ(LoadedWide(0), 0x12345678);
    // Three elements are loaded into a store of 8, as the INT width raises 4-byte elements to 32
    // bytes.
    EXPECT_EQ(LoadedWide.ArrayMaxForMemoryTracking(), 8);
  }
}

TEST(ArrayArchiveTest, InMemoryArchivesKeepTheHostOrder) {
  TArray<_WORD> Array;
  Array.AddItem(0x1234);
  std::vector<BYTE> Bytes;
  // False makes the writer non-persistent. The expected bytes are copied from native variables, so
  // the check holds for either byte order.
  FTestMemoryWriter Writer(Bytes, false);
  Writer << Array;
  _WORD Native = 0x1234;
  INT Count = 1;
  std::vector<BYTE> Expected((BYTE*)&Count, (BYTE*)&Count + 4);
  Expected.insert(Expected.end(), (BYTE*)&Native, (BYTE*)&Native + 2);
  EXPECT_EQ(Bytes, Expected);
}

TEST(ArrayArchiveTest, EmptyArrayIsItsCountAlone) {
  TArray<INT> Empty;
  EXPECT_EQ(SaveArray(Empty, 41), (std::vector<BYTE>{0, 0, 0, 0}));
  EXPECT_EQ(SaveArray(Empty, 32), (std::vector<BYTE>{0}));
  TArray<INT> Loaded = LoadArray<TArray<INT>>({0, 0, 0, 0}, 41);
  EXPECT_EQ(Loaded.Num(), 0);
  EXPECT_EQ(Loaded.GetData(), nullptr);
}

TEST(ArrayArchiveTest, ByteArraysAreOneRawBlock) {
  TArray<BYTE> Short;
  TArray<BYTE, INT, 2147483616> Wide;
  for (INT i = 0; i < 70; i++) {
    Short.AddItem((BYTE)(i * 3));
    Wide.AddItem((BYTE)(i * 3));
  }
  for (INT Licensee : {32, 41}) {
    const std::vector<BYTE> Bytes = SaveArray(Short, Licensee);
    EXPECT_EQ(SaveArray(Wide, Licensee), Bytes);
    // The packed form needs two bytes for 70, since its first byte holds values only up to 63.
    const size_t Header = Licensee >= 33 ? 4 : 2;
    ASSERT_EQ(Bytes.size(), Header + 70);
    for (INT i = 0; i < 70; i++)
      EXPECT_EQ(Bytes[Header + i], (BYTE)(i * 3));

    TArray<BYTE> LoadedShort = LoadArray<TArray<BYTE>>(Bytes, Licensee);
    ASSERT_EQ(LoadedShort.Num(), 70);
    EXPECT_EQ(LoadedShort.ArrayMaxForMemoryTracking(), 70);
    EXPECT_EQ(LoadedShort(69), (BYTE)207);
    TArray<BYTE, INT, 2147483616> LoadedWide = LoadArray<TArray<BYTE, INT, 2147483616>>(Bytes, Licensee);
    ASSERT_EQ(LoadedWide.Num(), 70);
    // 70 one-byte elements are raised to the next multiple of 32, which is 96.
    EXPECT_EQ(LoadedWide.ArrayMaxForMemoryTracking(), 96);
    EXPECT_EQ(LoadedWide(1), 3);
  }
}

TEST(ArrayArchiveTest, ArraysOfStringsRoundTrip) {
  TArray<FString> Array;
  for (const char* Text : {"one", "", "three"})
    new (Array) FString(Text);
  const std::vector<BYTE> Bytes = SaveArray(Array, 41);
  // A string's stored length includes its terminating zero: 4 for "one" and 6 for "three". The
  // empty string is a length of 0 with no bytes after it.
  EXPECT_EQ(Bytes, (std::vector<BYTE>{3, 0, 0, 0, 4, 0, 0, 0, 'o', 'n', 'e', 0, 0, 0, 0, 0, 6, 0, 0, 0, 't', 'h', 'r',
                                      'e', 'e', 0}));
  TArray<FString> Loaded = LoadArray<TArray<FString>>(Bytes, 41);
  ASSERT_EQ(Loaded.Num(), 3);
  EXPECT_STREQ(*Loaded(0), "one");
  EXPECT_STREQ(*Loaded(1), "");
  EXPECT_STREQ(*Loaded(2), "three");
}

struct FDamagedCase {
  const char* What;
  std::vector<BYTE> Bytes;
  INT ExpectedNum;
};

TEST(ArrayArchiveTest, DamagedCountsSetTheErrorFlag) {
  // 0xFFE1 is 65505, one more than the short array can hold, so it is refused outright. A count of
  // 9 with 8 bytes left is different: the two whole elements are kept and the error flag is set.
  const FDamagedCase IntCases[] = {
      {"negative count", {0xFF, 0xFF, 0xFF, 0xFF}, 0},
      {"count past the 16-bit limit", {0xE1, 0xFF, 0, 0}, 0},
      {"count past the bytes left", {9, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}, 2},
  };
  for (const FDamagedCase& Case : IntCases) {
    bool Error = false;
    TArray<INT> Loaded = LoadArray<TArray<INT>>(Case.Bytes, 41, &Error);
    EXPECT_TRUE(Error) << Case.What;
    EXPECT_EQ(Loaded.Num(), Case.ExpectedNum) << Case.What;
  }
  // A huge count in a short file neither allocates for it nor reads on.
  bool Error = false;
  ASSERT_LT(0x7FFFFF00, 2147483616);
  TArray<INT, INT, 2147483616> Wide =
      LoadArray<TArray<INT, INT, 2147483616>>({0x00, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0}, 41, &Error);
  EXPECT_TRUE(Error);
  // The count of 0x7FFFFF00 is within the limit, but only four bytes follow, enough for one
  // element.
  ASSERT_EQ(Wide.Num(), 1);
  EXPECT_EQ(Wide(0), 1);

  // Bytes are read as one block, so a count past the end gives no elements at all, where the INT
  // case kept those it could read.
  const FDamagedCase ByteCases[] = {
      {"negative count", {0xFF, 0xFF, 0xFF, 0xFF}, 0},
      {"count past the bytes left", {5, 0, 0, 0, 1, 2}, 0},
      {"count past the 16-bit limit", {0xE1, 0xFF, 0, 0}, 0},
  };
  for (const FDamagedCase& Case : ByteCases) {
    bool Error = false;
    TArray<BYTE> Loaded = LoadArray<TArray<BYTE>>(Case.Bytes, 41, &Error);
    EXPECT_TRUE(Error) << Case.What;
    EXPECT_EQ(Loaded.Num(), 0) << Case.What;
  }
}

// A reader that holds up to Span of the next bytes in its read window, as
// the package loader does (Span 0: no window); reads the window cannot serve
// take the plain way and open it again after them.
class FWindowReader : public FArchive {
public:
  // Keeps a reference to the bytes, so the vector must outlive the reader.
  FWindowReader(const std::vector<BYTE>& InBytes, size_t InSpan) : Bytes(InBytes), Span(InSpan) {
    ArIsLoading = 1;
    ArIsPersistent = 1;
    OpenWindow();
  }
  // The window is closed first to bring Pos up to date, and opened again at the new position
  // afterwards. A read past the end sets the error flag and clears the target, and no window is
  // opened from then on.
  void Serialize(void* V, INT Length) override {
    CloseWindow();
    if (Length > 0) {
      if (ArIsError || size_t(Pos) + size_t(Length) > Bytes.size()) {
        ArIsError = 1;
        memset(V, 0, size_t(Length));
      } else {
        memcpy(V, &Bytes[size_t(Pos)], size_t(Length));
        Pos += Length;
      }
    }
    OpenWindow();
  }
  // While a window is open the archive moves ArReadAt and Pos is out of date, so the position
  // comes from the pointer.
  INT Tell() override { return ArReadAt ? INT(ArReadAt - Bytes.data()) : Pos; }
  INT TotalSize() override { return INT(Bytes.size()); }
  void Seek(INT InPos) override {
    CloseWindow();
    Pos = InPos;
    OpenWindow();
  }

private:
  void OpenWindow() {
    // No window is opened at the end of the data, after an error, or for a Span of 0. Near the end
    // it is cut short, so ArReadEnd never passes the last byte.
    if (Span && !ArIsError && size_t(Pos) < Bytes.size()) {
      ArReadAt = Bytes.data() + Pos;
      ArReadEnd = Bytes.data() + std::min(Bytes.size(), size_t(Pos) + Span);
    }
  }
  // Carries what was read through the window back into Pos before the pointers are cleared;
  // without that, a plain read would start again at the window's beginning.
  void CloseWindow() {
    if (ArReadAt)
      Pos = INT(ArReadAt - Bytes.data());
    ArReadAt = ArReadEnd = nullptr;
  }
  const std::vector<BYTE>& Bytes;
  size_t Span;
  INT Pos = 0;
};

// Loads an array of T from Bytes (at Start) through a window of Span bytes:
// its elements, count and capacity, the error flag and the position after.
template <class TArrayType>
std::string LoadThroughWindow(const std::vector<BYTE>& Bytes, size_t Span) {
  FWindowReader Reader(Bytes, Span);
  TArrayType Array;
  Array.AddZeroed(2);  // replaced by the load
  Reader << Array;
  // Appended piece by piece: a literal + a moved string trips GCC 12's false
  // -Wrestrict warning at -O3.
  std::string Result;
  Result.append("num ").append(std::to_string(Array.Num())).append(" max ");
  Result.append(std::to_string(Array.ArrayMaxForMemoryTracking())).append(" error ");
  Result.append(std::to_string(Reader.GetError())).append(" at ").append(std::to_string(Reader.Tell())).append(":");
  for (INT i = 0; i < Array.Num(); i++)
    Result.append(" ").append(std::to_string(Array(i)));
  return Result;
}

template <class TArrayType>
void ExpectWindowsAgree(const std::vector<BYTE>& Bytes, const char* What) {
  // A Span of 0 never opens a window, so this result of the plain path is the measure for the
  // rest. The spans include some smaller than one element and some that end in the middle of one.
  const std::string Plain = LoadThroughWindow<TArrayType>(Bytes, 0);
  for (size_t Span : {1, 3, 4, 7, 8, 12, 16, 17, 64, 1000})
    EXPECT_EQ(LoadThroughWindow<TArrayType>(Bytes, Span), Plain) << What << ", window of " << Span;
}

TEST(ArrayArchiveTest, NumbersFromAReadWindowLoadAsReadOneByOne) {
  auto Stored = [](INT Count, std::initializer_list<BYTE> Data) {
    // Copies the count as it lies in memory, which matches the stored form on a little-endian
    // host.
    std::vector<BYTE> Bytes((BYTE*)&Count, (BYTE*)&Count + 4);
    // One byte at a time: inserting the list trips GCC 12's false
    // -Warray-bounds warning at -O3.
    for (BYTE B : Data) Bytes.push_back(B);
    return Bytes;
  };
  const struct {
    const char* What;
    std::vector<BYTE> Bytes;
  } Cases[] = {
      {"empty", Stored(0, {})},
      {"empty with bytes after", Stored(0, {1, 2, 3, 4})},
      {"one number", Stored(1, {1, 2, 3, 4})},
      {"four numbers and more bytes", Stored(4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20})},
      {"count past the bytes left", Stored(5, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10})},
      {"count past the bytes left by one byte", Stored(2, {1, 2, 3, 4, 5, 6, 7})},
      {"count far past the bytes left", Stored(60000, {1, 2, 3, 4})},
      {"negative count", Stored(-1, {1, 2, 3, 4})},
      {"count past the 16-bit limit", Stored(70000, {1, 2, 3, 4})},
      {"count alone, cut short", {3, 0}},
  };
  // The names describe the bytes as INT elements. Other types see the same bytes differently:
  // "four numbers and more bytes" has 20 bytes of data, which is too few for four QWORDs. Both
  // paths still have to agree.
  for (const auto& Case : Cases) {
    ExpectWindowsAgree<TArray<INT>>(Case.Bytes, Case.What);
    ExpectWindowsAgree<TArray<INT, INT, 2147483616>>(Case.Bytes, Case.What);
    ExpectWindowsAgree<TArray<_WORD>>(Case.Bytes, Case.What);
    ExpectWindowsAgree<TArray<SWORD>>(Case.Bytes, Case.What);
    ExpectWindowsAgree<TArray<QWORD>>(Case.Bytes, Case.What);
    ExpectWindowsAgree<TArray<FLOAT>>(Case.Bytes, Case.What);
    ExpectWindowsAgree<TArray<BYTE>>(Case.Bytes, Case.What);
  }
  // The window's copy gives the elements as stored.
  EXPECT_EQ(LoadThroughWindow<TArray<INT>>(Stored(2, {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}), 64),
            "num 2 max 2 error 0 at 12: 1 -1");
}

// A writer that gathers up to Span bytes in its write window before passing
// them on (Span 0: no window), as the package writer does.
class FWindowWriter : public FArchive {
public:
  // The window is a buffer of Span bytes owned by the writer, while the output goes to the
  // caller's vector. That vector is complete only after a Flush.
  FWindowWriter(std::vector<BYTE>& InBytes, size_t InSpan) : Bytes(InBytes), Span(InSpan), Buffer(InSpan) {
    ArIsSaving = 1;
    ArIsPersistent = 1;
    OpenWindow();
  }
  void Serialize(void* V, INT Length) override {
    // Bytes waiting in the window were written earlier, so they have to reach the output before
    // these.
    Flush();
    Bytes.insert(Bytes.end(), (BYTE*)V, (BYTE*)V + Length);
    OpenWindow();
  }
  void Flush() override {
    // Passes on just the part filled so far, from the buffer's start to ArWriteAt. The window then
    // stays closed until the next Serialize opens it.
    if (ArWriteAt)
      Bytes.insert(Bytes.end(), Buffer.data(), ArWriteAt);
    ArWriteAt = ArWriteEnd = nullptr;
  }

private:
  void OpenWindow() {
    if (Span) {
      ArWriteAt = Buffer.data();
      ArWriteEnd = Buffer.data() + Span;
    }
  }
  std::vector<BYTE>& Bytes;
  size_t Span;
  std::vector<BYTE> Buffer;
};

// The short copy of a window's numbers: every size from none to past its
// longest move copies exactly its bytes and touches nothing beside them.
TEST(ArrayArchiveTest, NumberBytesCopyEachSizeExactly) {
  for (size_t Size = 0; Size <= 40; Size++) {
    // At least four bytes stay untouched on each side of the largest copy, so a write outside the
    // range shows up.
    BYTE From[48], To[48];
    for (size_t i = 0; i < sizeof(From); i++) {
      // No source byte equals the 0xEE filler, so a byte left out cannot pass for a copied one.
      From[i] = BYTE(i * 7 + 1);
      To[i] = 0xEE;
    }
    appCopyNumberBytes(To + 4, From + 3, Size);
    for (size_t i = 0; i < sizeof(To); i++) {
      // The target starts at 4 and the source at 3, so To[i] comes from From[i - 1]; the two also
      // have different alignments.
      const BYTE Expected = i >= 4 && i < 4 + Size ? From[i - 1] : BYTE(0xEE);
      EXPECT_EQ(To[i], Expected) << Size << " bytes, byte " << i;
    }
  }
}

// Arrays of every count up to and past the short copies, loaded from a read
// window and saved into a write window, hold and give each element.
template <class T>
void ExpectNumbersRoundTripThroughWindows() {
  for (INT Count = 0; Count <= 20; Count++) {
    TArray<T> Array;
    for (INT i = 0; i < Count; i++)
      Array.AddItem(T(i * 37 + 5));
    std::vector<BYTE> Bytes;
    // The largest array takes 4 + 20 * 8 = 164 bytes, so the window of 1000 holds it whole, both
    // here and when reading.
    FWindowWriter Writer(Bytes, 1000);
    Writer << Array;
    Writer.Flush();
    ASSERT_EQ(Bytes.size(), 4 + size_t(Count) * sizeof(T)) << Count;
    FWindowReader Reader(Bytes, 1000);
    TArray<T> Loaded;
    Reader << Loaded;
    EXPECT_FALSE(Reader.GetError()) << Count;
    EXPECT_EQ(Reader.Tell(), INT(Bytes.size())) << Count;
    ASSERT_EQ(Loaded.Num(), Count);
    // Values such as 19 * 37 + 5 = 708 do not fit a signed byte; the same conversion on both sides
    // keeps the comparison fair.
    for (INT i = 0; i < Count; i++)
      EXPECT_EQ(Loaded(i), T(i * 37 + 5)) << Count << " elements, element " << i;
  }
}

TEST(ArrayArchiveTest, NumbersOfEveryShortCountRoundTripThroughWindows) {
  ExpectNumbersRoundTripThroughWindows<SBYTE>();
  ExpectNumbersRoundTripThroughWindows<_WORD>();
  ExpectNumbersRoundTripThroughWindows<INT>();
  ExpectNumbersRoundTripThroughWindows<QWORD>();
  ExpectNumbersRoundTripThroughWindows<DOUBLE>();
}

template <class TArrayType>
std::vector<BYTE> SaveThroughWindow(INT Count, size_t Span) {
  TArrayType Array;
  for (INT i = 0; i < Count; i++)
    Array.AddItem((typename TArrayType::ElementType)(i * 0x01020305 + 7));
  std::vector<BYTE> Bytes;
  FWindowWriter Writer(Bytes, Span);
  // Written before and after the array, so that its numbers start in a window already in use and
  // any change of order or length shows in the bytes behind it.
  INT Before = 0x11223344;
  Writer << Before << Array << Before;
  Writer.Flush();
  return Bytes;
}

template <class TArrayType>
void ExpectWriteWindowsAgree(INT Count) {
  const std::vector<BYTE> Plain = SaveThroughWindow<TArrayType>(Count, 0);
  for (size_t Span : {1, 4, 7, 8, 12, 16, 17, 24, 64, 1000})
    EXPECT_EQ(SaveThroughWindow<TArrayType>(Count, Span), Plain) << Count << " elements, window of " << Span;
}

TEST(ArrayArchiveTest, NumbersIntoAWriteWindowSaveAsWrittenOneByOne) {
  for (INT Count : {0, 1, 2, 3, 5, 40}) {
    ExpectWriteWindowsAgree<TArray<INT>>(Count);
    ExpectWriteWindowsAgree<TArray<INT, INT, 2147483616>>(Count);
    ExpectWriteWindowsAgree<TArray<_WORD>>(Count);
    ExpectWriteWindowsAgree<TArray<QWORD>>(Count);
    ExpectWriteWindowsAgree<TArray<FLOAT>>(Count);
    ExpectWriteWindowsAgree<TArray<BYTE>>(Count);
  }
}

TEST(ArrayArchiveTest, CountingArchivesSeeTheStoreAndHeader) {
  TArray<INT> Array;
  for (INT i = 0; i < 3; i++)
    Array.AddItem(i);
  FArchiveCountMem Counter;
  Counter << Array;
  // Three INTs use 12 bytes, and the rounded capacity of 32 takes 128. An archive that neither
  // loads nor saves is also told the size of the array header.
  EXPECT_EQ(Counter.GetNum(), 12u + sizeof(FArrayBase<unsigned short, 65504>));
  EXPECT_EQ(Counter.GetMax(), 128u + sizeof(FArrayBase<unsigned short, 65504>));

  // Saving and loading archives report the elements alone.
  struct FSaveCounter : FArchive {
    SIZE_T Num = 0, Max = 0;
    FSaveCounter() {
      ArIsSaving = 1;
      // This flag is what makes the array call CountBytes; the next archive leaves it unset and
      // must get no call.
      ArCountsBytes = 1;
    }
    void CountBytes(SIZE_T InNum, SIZE_T InMax) override {
      Num += InNum;
      Max += InMax;
    }
  } Saver;
  Saver << Array;
  EXPECT_EQ(Saver.Num, 12u);
  EXPECT_EQ(Saver.Max, 128u);

  // An archive that does not say it counts is not asked to.
  struct FUnflaggedSaver : FArchive {
    INT Calls = 0;
    FUnflaggedSaver() { ArIsSaving = 1; }
    void CountBytes(SIZE_T, SIZE_T) override { Calls++; }
  } Unflagged;
  Unflagged << Array;
  EXPECT_EQ(Unflagged.Calls, 0);
}


// A walker neither loading nor saving that notes every call it receives: the
// general path's (every call), or, flagged as keeping only references, the
// path that passes those alone.
struct FCallRecorder : FArchive {
  // Calls holds what was passed and in which order; Refs holds the address of each reference,
  // which shows whether the walker got the array's own slot or a copy.
  std::vector<std::string> Calls;
  std::vector<UObject**> Refs;
  explicit FCallRecorder(UBOOL OnlyReferences) {
    ArTakesOnlyReferences = OnlyReferences;
    ArCountsBytes = 1;
  }
  void Serialize(void*, INT Length) override { Calls.push_back("bytes " + std::to_string(Length)); }
  void CountBytes(SIZE_T InNum, SIZE_T) override { Calls.push_back("count " + std::to_string(InNum)); }
  FArchive& operator<<(UObject*& Ref) override {
    Calls.push_back("reference " + std::to_string((size_t)Ref));
    Refs.push_back(&Ref);
    return *this;
  }
  using FArchive::operator<<;
};

struct FRefAndNumber {
  UObject* Ref;
  INT Number;
  friend FArchive& operator<<(FArchive& Ar, FRefAndNumber& V) { return Ar << V.Ref << V.Number; }
};

// The calls of the general path and of the path for an archive keeping only
// references, over the same array.
struct FBothPaths {
  FCallRecorder General{0};
  FCallRecorder OnlyReferences{1};
  template <class TArrayType>
  explicit FBothPaths(TArrayType& Array) {
    // Both walkers visit the same array, so their records can be compared call by call and address
    // by address.
    General << Array;
    OnlyReferences << Array;
  }
  // The general path's calls past its first two (the byte count, then the count).
  std::vector<std::string> ElementCalls() const {
    // Checks that the first two calls are the byte count and the element count, then cuts them
    // off, because the path for references alone passes neither.
    EXPECT_GE(General.Calls.size(), 2u);
    if (General.Calls.size() < 2)
      return {};
    EXPECT_EQ(General.Calls[0].rfind("count ", 0), 0u);
    EXPECT_EQ(General.Calls[1], "bytes 4");
    return std::vector<std::string>(General.Calls.begin() + 2, General.Calls.end());
  }
};

TEST(ArrayArchiveTest, ArchivesKeepingOnlyReferencesAreGivenTheElementsAlone) {
  for (INT Count : {0, 1, 3, 40}) {
    SCOPED_TRACE(std::to_string(Count) + " elements");
    TArray<INT> Numbers;
    TArray<QWORD, INT, 2147483616> WideNumbers;
    TArray<BYTE> Bytes;
    TArray<UObject*> Objects;
    TArray<FRefAndNumber, INT, 2147483616> Pairs;
    for (INT i = 0; i < Count; i++) {
      Numbers.AddItem(i);
      WideNumbers.AddItem(QWORD(i) << 40);
      Bytes.AddItem(BYTE(i));
      // The pointers are made-up numbers that the recorder notes but never follows. Every third
      // one is null, as null references have to be passed on too.
      Objects.AddItem(i % 3 ? reinterpret_cast<UObject*>(size_t(0x1000 + 16 * i)) : nullptr);
      Pairs.AddItem(FRefAndNumber{reinterpret_cast<UObject*>(size_t(0x2000 + 16 * i)), i});
    }
    // Numbers hold no references: nothing at all is passed.
    const FBothPaths NumberWalks(Numbers), WideWalks(WideNumbers), ByteWalks(Bytes);
    EXPECT_EQ(NumberWalks.ElementCalls().size(), size_t(Count));
    EXPECT_TRUE(NumberWalks.OnlyReferences.Calls.empty());
    EXPECT_EQ(WideWalks.ElementCalls().size(), size_t(Count));
    EXPECT_TRUE(WideWalks.OnlyReferences.Calls.empty());
    // Bytes go as one block, so there is a single call however many there are, and none for an
    // empty array.
    EXPECT_EQ(ByteWalks.ElementCalls().size(), Count ? 1u : 0u);
    EXPECT_TRUE(ByteWalks.OnlyReferences.Calls.empty());
    // Other elements pass what they pass on the general path, in its order,
    // each reference at its place in the array.
    const FBothPaths ObjectWalks(Objects), PairWalks(Pairs);
    EXPECT_EQ(ObjectWalks.OnlyReferences.Calls, ObjectWalks.ElementCalls());
    EXPECT_EQ(ObjectWalks.OnlyReferences.Refs, ObjectWalks.General.Refs);
    // A pair is not a plain number, so its INT is passed along with its reference even to the
    // archive that keeps only references.
    EXPECT_EQ(PairWalks.OnlyReferences.Calls, PairWalks.ElementCalls());
    EXPECT_EQ(PairWalks.OnlyReferences.Refs, PairWalks.General.Refs);
    ASSERT_EQ(ObjectWalks.OnlyReferences.Refs.size(), size_t(Count));
    // Each address must be the element's place in the array, so that a walker could change the
    // reference there.
    for (INT i = 0; i < Count; i++)
      EXPECT_EQ(ObjectWalks.OnlyReferences.Refs[i], &Objects(i));
  }
}
} // namespace

TEST(ArrayTest, TakeElementsMovesTheStoreToAWiderArray) {
  TArray<QWORD> Narrow;
  for (QWORD i = 0; i < 40; i++)
    Narrow.AddItem(i * 3);
  // The same address afterwards proves that the store was handed over and not copied. The capacity
  // comes with it unchanged, and the narrow array is left empty so that the store has one owner.
  const void* Store = Narrow.GetData();
  const INT Max = Narrow.ArrayMaxForMemoryTracking();
  TArray<QWORD, INT, 2147483616> Wide;
  Wide.TakeElements(Narrow);
  EXPECT_EQ(Wide.GetData(), Store);
  EXPECT_EQ(Wide.Num(), 40);
  EXPECT_EQ(Wide.ArrayMaxForMemoryTracking(), Max);
  for (INT i = 0; i < 40; i++)
    EXPECT_EQ(Wide(i), QWORD(i) * 3);
  EXPECT_EQ(Narrow.GetData(), nullptr);
  EXPECT_EQ(Narrow.Num(), 0);
  EXPECT_EQ(Narrow.ArrayMaxForMemoryTracking(), 0);
  // Both go on as usual: the wide one grows past the taken store, the
  // narrow one takes a new store.
  for (QWORD i = 40; i < 200; i++)
    Wide.AddItem(i * 3);
  EXPECT_EQ(Wide(199), QWORD(597));
  Narrow.AddItem(7);
  EXPECT_EQ(Narrow(0), QWORD(7));
}
