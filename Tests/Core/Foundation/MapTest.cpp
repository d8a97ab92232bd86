/*
 * Checks the hash map and multimap templates from outside: which pair a lookup finds, how many
 * buckets the map holds, and what it writes to an archive. Thin wrappers around the real maps
 * expose the bucket state, and two helpers turn a map into plain vectors, one of dumped bucket
 * lines and one of pairs in iteration order. Tests fill a map, compare those views with worked-out
 * values, then look keys up again, because a wrong relink after growth, removal or loading shows
 * up as a lost key.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Foundation/Map.h"
#include "Tests/Support/MemoryArchive.h"
#include "Core/Foundation/String.h"

namespace {

// Exposes the bucket count.
template <class TBase>
struct TExposed : TBase {
  // The count stands apart from the store: an emptied map still reports 8 here while it holds no
  // bucket memory.
  INT Buckets() const { return this->HashCount; }
  bool HoldsBucketStore() const { return this->Hash != nullptr; }
};
template <class K, class V, INT N = 8>
using TTestMap = TExposed<TMap<K, V, N>>;
template <class K, class V, INT N = 8>
using TTestMultiMap = TExposed<TMultiMap<K, V, N>>;

// A device that keeps the formatted lines.
struct FLineDevice {
  std::vector<std::string> Lines;
  // The format string is argument 2 and the variadic part starts at 3 because the implicit this
  // counts as argument 1.
  void Logf(const char* Format, ...) __attribute__((format(printf, 2, 3))) {
    va_list Args;
    va_start(Args, Format);
    Lines.push_back(*FString::PrintfV(Format, Args));
    va_end(Args);
  }
};

template <class TMapType>
std::vector<std::string> DumpLines(const TMapType& Map) {
  FLineDevice Device;
  Map.Dump(Device);
  return Device.Lines;
}

// Pairs come out in iteration order, which lets tests check where duplicates sit and how pairs
// close up after a removal.
template <class TMapType>
std::vector<std::pair<INT, INT>> IntPairs(TMapType& Map) {
  std::vector<std::pair<INT, INT>> Out;
  for (typename TMapType::TIterator It(Map); It; ++It)
    Out.push_back({It.Key(), It.Value()});
  return Out;
}

// A map in a class's default object is overwritten without being destroyed,
// so an empty one must own no memory; one emptied again gives its store back.
TEST(MapTest, AnEmptyMapOwnsNoBucketStore) {
  TTestMap<INT, INT> Map;
  EXPECT_FALSE(Map.HoldsBucketStore());
  Map.Set(1, 2);
  EXPECT_TRUE(Map.HoldsBucketStore());
  EXPECT_EQ(Map.FindRef(1), 2);
  Map.Remove(1);
  EXPECT_FALSE(Map.HoldsBucketStore());
  EXPECT_EQ(Map.Find(1), nullptr);
  Map.Set(3, 4);
  Map.Empty();
  EXPECT_FALSE(Map.HoldsBucketStore());
  EXPECT_EQ(Map.Buckets(), 8);

  // A map whose fields were zero-filled takes the default bucket count.
  alignas(TTestMap<INT, INT>) unsigned char Zeroed[sizeof(TTestMap<INT, INT>)] = {};
  TTestMap<INT, INT>& Filled = *reinterpret_cast<TTestMap<INT, INT>*>(Zeroed);
  // The lookup must report a miss while the map has neither buckets nor a bucket count.
  EXPECT_EQ(Filled.Find(5), nullptr);
  Filled.Set(5, 6);
  EXPECT_EQ(Filled.FindRef(5), 6);
  EXPECT_EQ(Filled.Buckets(), 8);
  // Nothing destroys an object placed in a byte array, so the destructor is called by hand to
  // release what Set allocated.
  Filled.~TTestMap<INT, INT>();

  TTestMultiMap<INT, INT> Multi;
  TArray<INT> Values;
  Multi.MultiFind(1, Values);
  EXPECT_EQ(Values.Num(), 0);
}

TEST(MapTest, NewMapHasNEmptyBuckets) {
  TTestMap<INT, INT> Map;
  EXPECT_EQ(Map.Buckets(), 8);
  EXPECT_EQ(Map.Find(3), nullptr);
  // A missing key yields a zero value of the value type: 0 here, null for the pointer map below.
  EXPECT_EQ(Map.FindRef(3), 0);
  TTestMap<INT, INT*> Pointers;
  EXPECT_EQ(Pointers.FindRef(3), nullptr);
  TTestMap<DWORD, INT, 256> Large;
  EXPECT_EQ(Large.Buckets(), 256);

  std::vector<std::string> Expected = {"TMapBase: 0 items, 8 hash slots"};
  // Dump has to print a zero for each of the 8 buckets although no store exists yet.
  for (INT i = 0; i < 8; i++)
    Expected.push_back("   Hash[" + std::to_string(i) + "] = 0");
  EXPECT_EQ(DumpLines(Map), Expected);
}

TEST(MapTest, AddKeepsDuplicatesAndTheNewestWins) {
  TTestMap<INT, INT> Map;
  Map.Add(1, 10);
  Map.Add(9, 90); // same bucket as 1
  Map.Add(1, 20);
  EXPECT_EQ(*Map.Find(1), 20);
  // Rebuilding the chains must keep the newer of two equal keys in front, or Find would fall back
  // to 10.
  Map.Rehash();
  EXPECT_EQ(*Map.Find(1), 20);
  EXPECT_EQ(Map.FindRef(9), 90);
  // Set overwrites only the pair Find would return, so the older {1, 10} stays.
  EXPECT_EQ(*Map.Set(1, 30), 30);
  EXPECT_EQ(IntPairs(Map), (std::vector<std::pair<INT, INT>>{{1, 10}, {9, 90}, {1, 30}}));
  Map.Set(2, 5);
  EXPECT_EQ(Map.Num(), 4);
  const std::vector<std::string> Lines = DumpLines(Map);
  EXPECT_EQ(Lines[0], "TMapBase: 4 items, 8 hash slots");
  // Keys 1, 9 and 1 share bucket 1, which makes three.
  EXPECT_EQ(Lines[2], "   Hash[1] = 3");
  EXPECT_EQ(Lines[3], "   Hash[2] = 1");
}

TEST(MapTest, RemoveTakesEveryEqualKey) {
  TTestMap<INT, INT> Map;
  for (INT i = 0; i < 5; i++)
    Map.Add(i, i * 100);
  Map.Add(2, 222);
  const std::vector<std::string> Before = DumpLines(Map);
  EXPECT_EQ(Map.Remove(7), 0);
  EXPECT_EQ(DumpLines(Map), Before);
  EXPECT_EQ(Map.Remove(2), 2);
  EXPECT_EQ(Map.Find(2), nullptr);
  // Later pairs moved down; lookups still find them.
  EXPECT_EQ(IntPairs(Map), (std::vector<std::pair<INT, INT>>{{0, 0}, {1, 100}, {3, 300}, {4, 400}}));
  EXPECT_EQ(*Map.Find(4), 400);
}

TEST(MapTest, StringKeysIgnoreCase) {
  TTestMap<FString, INT> Map;
  Map.Set("Foo", 1);
  ASSERT_NE(Map.Find(FString("FOO")), nullptr);
  EXPECT_EQ(*Map.Find(FString("FOO")), 1);
  Map.Set("fOO", 2);
  EXPECT_EQ(Map.Num(), 1);
  EXPECT_EQ(Map.FindRef(FString("foo")), 2);
  Map.Set("", 3);
  EXPECT_EQ(Map.FindRef(FString()), 3);
  EXPECT_EQ(Map.Remove("FOO"), 1);
  EXPECT_EQ(Map.Num(), 1);
}

struct FBucketGrowthCase {
  INT Pairs, Buckets;
};

// With N = 8 the limit is 2 * buckets + 8: 24 pairs still fit 8 buckets and the 25th gives 16.
// With N = 256 it is 2 * 256 + 256 = 768, so pair 769 doubles the count.
TEST(MapTest, BucketsDoubleWhenPairsExceedTwiceThemPlusN) {
  const FBucketGrowthCase Small[] = {{24, 8}, {25, 16}, {40, 16}, {41, 32}, {72, 32}, {73, 64}};
  for (const FBucketGrowthCase& Case : Small) {
    TTestMap<INT, INT> Map;
    for (INT i = 0; i < Case.Pairs; i++)
      Map.Add(i, i);
    EXPECT_EQ(Map.Buckets(), Case.Buckets) << Case.Pairs << " pairs";
    for (INT i = 0; i < Case.Pairs; i++)
      ASSERT_EQ(Map.FindRef(i), i);
  }
  const FBucketGrowthCase Large[] = {{768, 256}, {769, 512}};
  for (const FBucketGrowthCase& Case : Large) {
    TTestMap<DWORD, INT, 256> Map;
    for (INT i = 0; i < Case.Pairs; i++)
      Map.Add((DWORD)i, i);
    EXPECT_EQ(Map.Buckets(), Case.Buckets) << Case.Pairs << " pairs";
  }
}

TEST(MapTest, RemovalRelaxesTheBuckets) {
  TTestMap<INT, INT> Map;
  for (INT i = 0; i < 73; i++)
    Map.Add(i, i);
  ASSERT_EQ(Map.Buckets(), 64);
  for (INT i = 10; i < 73; i++)
    Map.Remove(i);
  // 64 > 2 * 10 + 8 and 32 > 28 halve; 16 stays.
  EXPECT_EQ(Map.Buckets(), 16);
  for (INT i = 0; i < 10; i++)
    EXPECT_EQ(Map.FindRef(i), i);
  Map.Empty();
  EXPECT_EQ(Map.Buckets(), 8);
  EXPECT_EQ(Map.Num(), 0);

  // Emptying brings the count down to 8 even where N is 256, and the next Add must work from
  // there.
  TTestMap<DWORD, INT, 256> Large;
  Large.Add(1u, 1);
  Large.Empty();
  EXPECT_EQ(Large.Buckets(), 8);
  Large.Add(1u, 1);
  EXPECT_EQ(Large.FindRef(1u), 1);
}

TEST(MapTest, MultiFindReturnsNewestFirst) {
  TTestMultiMap<INT, INT> Map;
  Map.Add(5, 1);
  Map.Add(13, 99);
  Map.Add(5, 2);
  Map.Add(5, 3);
  TArray<INT> Values;
  // MultiFind appends, so this entry stays at index 0 and the total is 4. Key 13 shares bucket 5
  // with key 5 and must be skipped.
  Values.AddItem(-1);
  Map.MultiFind(5, Values);
  ASSERT_EQ(Values.Num(), 4);
  EXPECT_EQ(Values(1), 3);
  EXPECT_EQ(Values(2), 2);
  EXPECT_EQ(Values(3), 1);
}

TEST(MapTest, CopyAndAssignmentTakeTheBucketCount) {
  TTestMap<INT, FString> Map;
  for (INT i = 0; i < 30; i++)
    Map.Add(i, FString::Printf("v%d", i));
  TTestMap<INT, FString> Copy(Map);
  // 30 pairs exceed 2 * 8 + 8 = 24 but not 2 * 16 + 8 = 40, hence 16.
  EXPECT_EQ(Copy.Buckets(), 16);
  EXPECT_STREQ(*Copy.FindRef(29), "v29");
  TTestMap<INT, FString> Assigned;
  Assigned.Add(100, FString("x"));
  Assigned = Map;
  EXPECT_EQ(Assigned.Buckets(), 16);
  EXPECT_EQ(Assigned.Find(100), nullptr);
  EXPECT_STREQ(*Assigned.FindRef(3), "v3");
  // Self-assignment must not clear the pairs before reading them.
  Assigned = Assigned;
  EXPECT_STREQ(*Assigned.FindRef(3), "v3");
}

TEST(MapTest, ArgumentsTakenFromTheMapItself) {
  TTestMap<FString, FString> Map;
  Map.Add("k0", "v0");
  // The pairs array grows on the second add; the arguments live in it.
  typename TTestMap<FString, FString>::TIterator It(Map);
  Map.Add(It.Key(), It.Value());
  EXPECT_EQ(Map.Num(), 2);
  typename TTestMap<FString, FString>::TIterator First(Map);
  // The key refers into a pair that is itself being removed, yet both equal pairs must still be
  // matched.
  EXPECT_EQ(Map.Remove(First.Key()), 2);
  EXPECT_EQ(Map.Num(), 0);
}

TEST(MapTest, KeyHashes) {
  // The high half is multiplied by 23 and added to the low half: 1 + 23 * 2 = 47.
  EXPECT_EQ(GetTypeHash((QWORD)0x0000000200000001ull), 1u + 23u * 2u);
  // A negative TCHAR is sign-extended, while the unsigned 16-bit value below is zero-extended.
  EXPECT_EQ(GetTypeHash((TCHAR)-1), 0xFFFFFFFFu);
  EXPECT_EQ(GetTypeHash((_WORD)0xFFFF), 0xFFFFu);
  EXPECT_EQ(GetTypeHash(-2), 0xFFFFFFFEu);
  EXPECT_EQ(GetTypeHash(FString("ABC")), 0xCDC14898u);
  EXPECT_EQ(GetTypeHash(FString()), 0u);
  TTestMap<QWORD, INT> Map;
  // Both keys hash to 23 (0 + 23 * 1 and 23 + 23 * 0), so only comparing the full keys tells them
  // apart.
  Map.Set(0x100000000ull, 1);
  Map.Set(23ull, 2);
  EXPECT_EQ(Map.FindRef(0x100000000ull), 1);
  EXPECT_EQ(Map.FindRef(23ull), 2);
}

TEST(MapArchiveTest, StoredFormIsThePairsArray) {
  TTestMap<INT, FString> Map;
  Map.Add(0x12345678, FString("ab"));
  Map.Add(-1, FString());
  std::vector<BYTE> Bytes;
  FTestMemoryWriter Writer(Bytes);
  Writer << Map;
  // The pair count comes first, then each key in little-endian order and its string. The length 3
  // includes the terminator; an empty string is just a zero length.
  EXPECT_EQ(Bytes, (std::vector<BYTE>{2, 0, 0, 0, 0x78, 0x56, 0x34, 0x12, 3, 0, 0, 0, 'a', 'b', 0, 0xFF, 0xFF, 0xFF, 0xFF,
                                      0, 0, 0, 0}));
  TTestMap<INT, FString> Loaded;
  // Loading replaces the contents, so this pair must be gone afterwards.
  Loaded.Add(7, FString("gone"));
  FTestMemoryReader Reader(Bytes);
  Reader << Loaded;
  EXPECT_FALSE(Reader.GetError());
  EXPECT_EQ(Loaded.Num(), 2);
  EXPECT_EQ(Loaded.Find(7), nullptr);
  EXPECT_STREQ(*Loaded.FindRef(0x12345678), "ab");
  EXPECT_NE(Loaded.Find(-1), nullptr);
}

TEST(MapArchiveTest, LoadingKeepsTheBucketCountUntilTheNextAdd) {
  TTestMap<FString, INT> Map;
  for (INT i = 0; i < 100; i++)
    Map.Add(*FString::Printf("Key%d", i), i);
  for (INT Licensee : {32, 41}) {
    std::vector<BYTE> Bytes;
    FTestMemoryWriter Writer(Bytes);
    Writer.ArLicenseeVer = Licensee;
    Writer << Map;
    TTestMap<FString, INT> Loaded;
    FTestMemoryReader Reader(Bytes);
    Reader.ArLicenseeVer = Licensee;
    Reader << Loaded;
    EXPECT_EQ(Reader.Tell(), (INT)Bytes.size());
    // The 100 loaded pairs are chained into 8 buckets, far past the growth limit, and lookups must
    // still work.
    EXPECT_EQ(Loaded.Buckets(), 8);
    for (INT i = 0; i < 100; i++)
      ASSERT_EQ(Loaded.FindRef(*FString::Printf("KEY%d", i)), i);
    Loaded.Add("Extra", 100);
    // One Add doubles the count once, from 8 to 16, even though 101 pairs would call for more.
    EXPECT_EQ(Loaded.Buckets(), 16);
    std::vector<BYTE> Again;
    FTestMemoryWriter Rewriter(Again);
    Rewriter.ArLicenseeVer = Licensee;
    Loaded.Remove("Extra");
    Rewriter << Loaded;
    // Equal bytes show that the pair order survived loading, adding and removing, and that the
    // bucket count is not stored.
    EXPECT_EQ(Again, Bytes);
  }
}

} // namespace
