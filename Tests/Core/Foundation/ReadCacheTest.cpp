// The read-buffer cache over a recording device reader.
#include "Core/Foundation/MallocAnsiTracked.h"
#include "Core/Foundation/ReadCache.h"
#include "Platform/Host/TestClock.h"
#include "Platform/OS/OS.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

struct FTransfer {
  std::string File;
  INT Offset;
  INT Length;
  bool operator==(const FTransfer& O) const { return File == O.File && Offset == O.Offset && Length == O.Length; }
};
std::ostream& operator<<(std::ostream& Os, const FTransfer& T) {
  return Os << T.File << "@" << T.Offset << "+" << T.Length;
}

// The files the fake device holds, its transfers, and transfers to fail.
std::map<std::string, std::string> GFiles;
std::vector<FTransfer> GTransfers;
INT GFailTransfers = 0;

std::string CachePattern(size_t N, int Seed = 0) {
  std::string S(N, '\0');
  for (size_t i = 0; i < N; ++i) S[i] = char((i * 131 + i / 251 + Seed) & 0xFF);
  return S;
}

// A device reader over GFiles: records every transfer, checks the disc's rules,
// fails the transfers it is told to (filling the buffer with junk), and reads
// zeros past the end of the file as the disc does.
class FFakeDeviceReader : public FArchive {
public:
  FFakeDeviceReader(const TCHAR* Filename, FOutputDevice*) : Name(Filename) {
    ArIsLoading = ArIsPersistent = 1;
    auto It = GFiles.find(Name);
    if (It != GFiles.end()) Size = INT(It->second.size());
  }
  void Serialize(void* V, INT Length) override {
    GTransfers.push_back({Name, Pos, Length});
    EXPECT_EQ(reinterpret_cast<uintptr_t>(V) % 32, 0u) << "transfer buffer must be 32-byte aligned";
    EXPECT_EQ(Length % 32, 0) << "transfer length must be a multiple of 32";
    EXPECT_EQ(Pos % 32768, 0) << "transfers start on a block";
    EXPECT_LE(Pos + Length, (Size + 31) & ~31) << "transfer past the file's rounded end";
    if (GFailTransfers > 0) {
      --GFailTransfers;
      memset(V, 0xEE, size_t(Length));
      ArIsError = 1;
      return;
    }
    const std::string& Data = GFiles[Name];
    for (INT i = 0; i < Length; ++i) {
      const INT At = Pos + i;
      static_cast<char*>(V)[i] = At < Size ? Data[size_t(At)] : 0;
    }
    Pos += Length;
  }
  void Seek(INT InPos) override { Pos = InPos; }
  INT Tell() override { return Pos; }
  INT TotalSize() override { return Size; }
  INT GetOrbEntryNum() override { return 77; }

private:
  std::string Name;
  INT Size = -1;
  INT Pos = 0;
};

typedef FArchiveCachedReader<FFakeDeviceReader> FReader;

FMallocAnsiTracked* GTracked = nullptr;

}  // namespace

class ReadCacheTest : public testing::Test {
protected:
  void SetUp() override {
    // The tracked allocator stays for the life of the process (the shared cache
    // comes from it).
    static FMallocAnsiTracked* Tracked = new FMallocAnsiTracked;
    GTracked = Tracked;
    GMalloc = GTracked;
    HostUseTestClock(OSSecondsToTicks(1000));
    GFiles.clear();
    GTransfers.clear();
    GFailTransfers = 0;
  }

  // Reads Count bytes at Pos through the reader and checks them against the file.
  static void ExpectRead(FReader& R, const std::string& File, INT Pos, INT Count) {
    std::string Got(size_t(Count), '\0');
    R.Seek(Pos);
    R.Serialize(Got.data(), Count);
    EXPECT_FALSE(R.ArIsError) << File << " at " << Pos;
    EXPECT_EQ(Got, GFiles[File].substr(size_t(Pos), size_t(Count))) << File << " at " << Pos;
    EXPECT_EQ(R.Tell(), Pos + Count);
  }
  static size_t TransfersSince(size_t Mark) { return GTransfers.size() - Mark; }
};

TEST_F(ReadCacheTest, SequentialSingleBytesTransferOneBlockEach32KB) {
  GFiles["a"] = CachePattern(100000);
  FReader R("a", nullptr);
  EXPECT_TRUE(R.IsLoading());
  EXPECT_TRUE(R.IsPersistent());
  EXPECT_EQ(R.TotalSize(), 100000);
  EXPECT_EQ(R.GetOrbEntryNum(), 77);
  std::string All(100000, '\0');
  for (INT i = 0; i < 100000; ++i) R.Serialize(&All[size_t(i)], 1);
  EXPECT_EQ(All, GFiles["a"]);
  EXPECT_FALSE(R.ArIsError);
  // The last block: 100000 - 98304 = 1696 bytes, a multiple of 32 already.
  EXPECT_EQ(GTransfers, (std::vector<FTransfer>{{"a", 0, 32768}, {"a", 32768, 32768}, {"a", 65536, 32768}, {"a", 98304, 1696}}));
  EXPECT_EQ(gpBufferCache->Num(), 3u);
  EXPECT_TRUE(R.Close());
}

TEST_F(ReadCacheTest, AReadAcrossABlockEndStretchesTheBlockAndKeepsItOutOfTheCache) {
  GFiles["a"] = CachePattern(100000);
  FReader R("a", nullptr);
  ExpectRead(R, "a", 32760, 10);
  EXPECT_EQ(GTransfers, (std::vector<FTransfer>{{"a", 0, 32800}}));
  EXPECT_EQ(gpBufferCache->Num(), 0u);
  // It stays the reader's current buffer.
  ExpectRead(R, "a", 100, 50);
  EXPECT_EQ(GTransfers.size(), 1u);
}

TEST_F(ReadCacheTest, TheShortLastBlockIsNotCachedAndIsTransferredAgainLater) {
  GFiles["a"] = CachePattern(40000);
  FReader R("a", nullptr);
  ExpectRead(R, "a", 39990, 10);
  EXPECT_EQ(GTransfers, (std::vector<FTransfer>{{"a", 32768, 7232}}));
  EXPECT_EQ(gpBufferCache->Num(), 0u);
  ExpectRead(R, "a", 10, 10);
  ExpectRead(R, "a", 33000, 4);
  EXPECT_EQ(GTransfers, (std::vector<FTransfer>{{"a", 32768, 7232}, {"a", 0, 32768}, {"a", 32768, 7232}}));
  // A file whose tail is not a multiple of 32 asks for the rounded length.
  GFiles["b"] = CachePattern(32768 + 1000);
  FReader B("b", nullptr);
  ExpectRead(B, "b", 32768 + 999, 1);
  EXPECT_EQ(GTransfers.back(), (FTransfer{"b", 32768, 1024}));
}

TEST_F(ReadCacheTest, ALargeReadLeavesTheCurrentBufferAndTheCacheAlone) {
  GFiles["a"] = CachePattern(300000);
  FReader R("a", nullptr);
  ExpectRead(R, "a", 5, 10);
  ReadBuffer* Current = R.GetCurrentBuffer();
  ASSERT_NE(Current, nullptr);
  ExpectRead(R, "a", 40000, 100 * 1024);
  EXPECT_EQ(GTransfers.back(), (FTransfer{"a", 32768, (40000 - 32768) + 100 * 1024}));
  EXPECT_EQ(R.GetCurrentBuffer(), Current);
  EXPECT_EQ(gpBufferCache->Num(), 1u);
  const size_t Mark = GTransfers.size();
  ExpectRead(R, "a", 20, 10);
  EXPECT_EQ(TransfersSince(Mark), 0u);
}

TEST_F(ReadCacheTest, TheBlockReadFirstIsEvictedByTheThirtyFirst) {
  GFiles["a"] = CachePattern(40 * 32768, 1);
  GFiles["b"] = CachePattern(40 * 32768, 2);
  FReader A("a", nullptr), B("b", nullptr);
  ExpectRead(A, "a", 0, 4);
  for (INT i = 0; i < 30; ++i) ExpectRead(i % 2 ? A : B, i % 2 ? "a" : "b", (i + 1) * 32768, 4);
  EXPECT_EQ(gpBufferCache->Num(), 30u);
  EXPECT_EQ(A.GetCurrentBuffer()->Offset, 30 * 32768);
  const size_t Mark = GTransfers.size();
  ExpectRead(A, "a", 8, 4);  // block 0 of "a" went first
  EXPECT_EQ(TransfersSince(Mark), 1u);
  ExpectRead(A, "a", 2 * 32768, 4);  // block 1 of "b" went with it; "a" block 2 is still there
  EXPECT_EQ(TransfersSince(Mark), 1u);
}

TEST_F(ReadCacheTest, ACacheHitSavesABlockFromEvictionButACurrentBufferHitDoesNot) {
  GFiles["a"] = CachePattern(40 * 32768, 1);
  GFiles["b"] = CachePattern(40 * 32768, 2);
  {
    FReader A("a", nullptr), B("b", nullptr);
    ExpectRead(A, "a", 0, 4);
    ExpectRead(A, "a", 32768, 4);
    ExpectRead(A, "a", 16, 4);  // found in the cache: moves to the front
    for (INT i = 0; i < 29; ++i) ExpectRead(B, "b", i * 32768, 4);
    // 31 blocks: the oldest in use order ("a" block 1) is gone, "a" block 0 stays.
    const size_t Mark = GTransfers.size();
    ExpectRead(A, "a", 32, 4);
    EXPECT_EQ(TransfersSince(Mark), 0u);
    ExpectRead(A, "a", 32768 + 8, 4);
    EXPECT_EQ(TransfersSince(Mark), 1u);
  }
  EXPECT_EQ(gpBufferCache->Num(), 0u);
  {
    const size_t Start = GTransfers.size();
    FReader A("a", nullptr), B("b", nullptr);
    ExpectRead(A, "a", 0, 4);
    for (INT i = 0; i < 29; ++i) ExpectRead(B, "b", i * 32768, 4);
    ExpectRead(A, "a", 16, 4);  // a current-buffer hit: the use order stays
    EXPECT_EQ(TransfersSince(Start), 30u);
    ExpectRead(B, "b", 29 * 32768, 4);  // the 31st block evicts "a" block 0
    EXPECT_EQ(A.GetCurrentBuffer(), nullptr);
    const size_t Mark = GTransfers.size();
    ExpectRead(A, "a", 24, 4);
    EXPECT_EQ(TransfersSince(Mark), 1u);
  }
}

TEST_F(ReadCacheTest, BlocksUnusedForThirtySecondsExpire) {
  GFiles["a"] = CachePattern(5 * 32768);
  FReader R("a", nullptr);
  ExpectRead(R, "a", 0, 4);           // block 0
  ExpectRead(R, "a", 32768, 4);       // block 1, current
  HostAdvanceTestClock(OSSecondsToTicks(20));
  ExpectRead(R, "a", 32768 + 4, 4);   // a current-buffer hit renews block 1
  HostAdvanceTestClock(OSSecondsToTicks(9));
  FArchiveCachedReaderBase::ExpireAll();  // block 0: 29 s
  EXPECT_EQ(gpBufferCache->Num(), 2u);
  HostAdvanceTestClock(OSSecondsToTicks(1));
  FArchiveCachedReaderBase::ExpireAll();  // block 0: 30 s, block 1: 10 s
  EXPECT_EQ(gpBufferCache->Num(), 1u);
  EXPECT_NE(R.GetCurrentBuffer(), nullptr);
  size_t Mark = GTransfers.size();
  ExpectRead(R, "a", 8, 4);
  EXPECT_EQ(TransfersSince(Mark), 1u);
  // The current block, once expired, is no longer current.
  HostAdvanceTestClock(OSSecondsToTicks(31));
  FArchiveCachedReaderBase::ExpireAll();
  EXPECT_EQ(gpBufferCache->Num(), 0u);
  EXPECT_EQ(R.GetCurrentBuffer(), nullptr);
  Mark = GTransfers.size();
  ExpectRead(R, "a", 12, 4);
  EXPECT_EQ(TransfersSince(Mark), 1u);
}

TEST_F(ReadCacheTest, ReadersOfOneFileReadTheirOwnBlocksAndFreeThemWhenDestroyed) {
  GFiles["a"] = CachePattern(3 * 32768);
  FReader Keep("a", nullptr);
  ExpectRead(Keep, "a", 0, 4);
  const INT LiveBefore = GTracked->GetLiveBlockCount();
  {
    FReader Other("a", nullptr);
    ExpectRead(Other, "a", 0, 4);
    ExpectRead(Other, "a", 32768, 4);
    ExpectRead(Other, "a", 2 * 32768 + 10, 10);
    EXPECT_EQ(GTransfers.size(), 4u) << "the second reader transfers block 0 itself";
    EXPECT_EQ(gpBufferCache->Num(), 4u);
  }
  EXPECT_EQ(gpBufferCache->Num(), 1u);
  EXPECT_EQ(GTracked->GetLiveBlockCount(), LiveBefore);
  const size_t Mark = GTransfers.size();
  ExpectRead(Keep, "a", 8, 4);
  EXPECT_EQ(TransfersSince(Mark), 0u);
}

TEST_F(ReadCacheTest, ReadsPastTheEndAreRefusedWithoutATransfer) {
  GFiles["a"] = CachePattern(1000);
  FReader R("a", nullptr);
  struct Case {
    INT Pos, Count;
  } Cases[] = {{995, 10}, {1000, 1}, {5000, 4}, {-4, 4}, {0, 1001}};
  for (const Case& C : Cases) {
    FReader Fresh("a", nullptr);
    std::string Got(size_t(C.Count), 'x');
    Fresh.Seek(C.Pos);
    Fresh.Serialize(Got.data(), C.Count);
    EXPECT_TRUE(Fresh.ArIsError) << C.Pos << "+" << C.Count;
    EXPECT_EQ(Got, std::string(size_t(C.Count), '\0')) << C.Pos << "+" << C.Count;
    EXPECT_FALSE(Fresh.Close());
  }
  EXPECT_TRUE(GTransfers.empty());
  // Reading up to the last byte is fine; a read of nothing does nothing.
  ExpectRead(R, "a", 990, 10);
  R.Serialize(nullptr, 0);
  EXPECT_FALSE(R.ArIsError);
  EXPECT_TRUE(R.Close());
}

TEST_F(ReadCacheTest, AFailedTransferIsReportedAndNeverKept) {
  GFiles["a"] = CachePattern(3 * 32768);
  FReader R("a", nullptr);
  GFailTransfers = 1;
  std::string Got(16, 'x');
  R.Seek(100);
  R.Serialize(Got.data(), 16);
  EXPECT_TRUE(R.ArIsError);
  EXPECT_EQ(Got, std::string(16, '\0'));
  EXPECT_EQ(R.Tell(), 116);
  EXPECT_EQ(gpBufferCache->Num(), 0u);
  EXPECT_EQ(R.GetCurrentBuffer(), nullptr);
  // The next read of the block transfers it again and gets the file's bytes.
  R.ArIsError = 0;
  ExpectRead(R, "a", 100, 16);
  EXPECT_EQ(GTransfers.size(), 2u);
  // An earlier device error does not make later good transfers look failed.
  GFailTransfers = 1;
  R.Seek(40000);
  R.Serialize(Got.data(), 4);
  EXPECT_TRUE(R.ArIsError);
  R.ArIsError = 0;
  ExpectRead(R, "a", 70000, 4);
  EXPECT_FALSE(R.Close()) << "the device reader keeps its error";
}

TEST_F(ReadCacheTest, TheCacheKeepsUseOrderAndIndexOrderApart) {
  TCache<INT, INT*> Cache(3);
  INT Values[6] = {10, 11, 12, 13, 14, 15};
  UBOOL Evicted = 0;
  INT EvictedKey = 0;
  INT* EvictedValue = nullptr;
  Cache.insert(1, &Values[0], Evicted, EvictedKey, EvictedValue);
  Cache.insert(1, &Values[1], Evicted, EvictedKey, EvictedValue);
  Cache.insert(2, &Values[2], Evicted, EvictedKey, EvictedValue);
  EXPECT_FALSE(Evicted);
  struct FAny : MatchFunctor<INT*> {
    INT operator()(INT*) override { return 1; }
  } Any;
  // The key's first entry in insertion order is found and moved to the front.
  EXPECT_EQ(Cache.getMatchingItem(1, Any), &Values[0]);
  EXPECT_EQ(Cache.getMatchingItem(3, Any), nullptr);
  Cache.insert(3, &Values[3], Evicted, EvictedKey, EvictedValue);
  EXPECT_TRUE(Evicted);
  EXPECT_EQ(EvictedKey, 1);
  EXPECT_EQ(EvictedValue, &Values[1]);
  std::vector<INT> Order;
  Cache.ForEachInUseOrder([&Order](INT, INT* V) { Order.push_back(*V); });
  EXPECT_EQ(Order, (std::vector<INT>{13, 10, 12}));
  Cache.expire([](INT Key, INT*) { return Key != 2; });
  EXPECT_EQ(Cache.Num(), 1u);
  Cache.removeAll(2, 0);
  EXPECT_EQ(Cache.Num(), 0u);
}
