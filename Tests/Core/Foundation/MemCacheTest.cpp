#include "Core/Foundation/MemCache.h"
#include "Core/Foundation/Archive.h"
#include "Core/Foundation/Malloc.h"
#include "Core/Foundation/OutputDevice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>
#include "Tests/Support/CountingMalloc.h"

namespace {

typedef FMemCache::FCacheItem FCacheItem;
const INT LOCKED = FMemCache::COST_LOCKED;

std::vector<std::string> DumpOf(const FMemCache& Cache) {
  std::vector<std::string> Lines;
  Cache.Dump([](const TCHAR* Line, void* Context) { static_cast<std::vector<std::string>*>(Context)->push_back(Line); }, &Lines);
  return Lines;
}

class MemCacheTest : public testing::Test {
protected:
  FCountingMalloc Counting;
  FMalloc* SavedMalloc = nullptr;
  FMemCache::FDumpLineFunc SavedFailureLog = nullptr;
  void* SavedFailureLogContext = nullptr;
  FMemCache Cache;

  void SetUp() override {
    SavedMalloc = GMalloc;
    GMalloc = &Counting;
    SavedFailureLog = FMemCache::FailureLog;
    SavedFailureLogContext = FMemCache::FailureLogContext;
  }
  void TearDown() override {
    EXPECT_TRUE(Cache.CheckState());
    Cache.Exit(1);
    EXPECT_EQ(Counting.Mallocs, Counting.Frees);
    EXPECT_EQ(Counting.Reallocs, 0) << "the cache never reallocates";
    GMalloc = SavedMalloc;
    // The process's own failure log (the log device's) comes back for later suites.
    FMemCache::FailureLog = SavedFailureLog;
    FMemCache::FailureLogContext = SavedFailureLogContext;
  }

  // Creates an entry, writes its whole size and unlocks it.
  BYTE* CreateUnlocked(QWORD Id, INT Size) {
    FCacheItem* Item = nullptr;
    BYTE* Data = Cache.Create(Id, Item, Size);
    if (!Data) return nullptr;
    memset(Data, BYTE(Id), size_t(Size));
    Item->Unlock();
    return Data;
  }
  BYTE* Find(QWORD Id) {
    FCacheItem* Item = nullptr;
    BYTE* Data = Cache.Get(Id, Item);
    if (Data) Item->Unlock();
    return Data;
  }
};

TEST_F(MemCacheTest, FreshCacheIsOneFreeRecordAndTheClosingRecord) {
  Cache.Init(25600, 4096, nullptr, 0);
  EXPECT_EQ(Counting.Mallocs, 2);  // memory and records
  FCacheItem* First = Cache.GetFirstItem();
  ASSERT_NE(First, nullptr);
  EXPECT_EQ(First->Id, 0u);
  EXPECT_EQ(First->GetSize(), 25600);
  EXPECT_EQ(First->NextInMemory, Cache.GetEndItem());
  EXPECT_EQ(Cache.GetEndItem()->Data, First->Data + 25600);
  EXPECT_TRUE(Cache.CheckState());
  EXPECT_EQ(DumpOf(Cache), std::vector<std::string>{"00 [25600]: Empty"});
}

// "DUMPCACHE" writes the dump to the output device; other lines are not the
// cache's.
TEST_F(MemCacheTest, DumpCacheCommandWritesOneLinePerRecord) {
  // Lines kept outside the counted allocator.
  struct FLines : FOutputDevice {
    std::vector<std::string> Lines;
    void Serialize(const TCHAR* Text, EName) override { Lines.push_back(Text); }
  } Out;
  Cache.Init(25600, 4096, nullptr, 0);
  EXPECT_TRUE(Cache.Exec(" dumpcache", Out));
  EXPECT_EQ(Out.Lines, std::vector<std::string>{"00 [25600]: Empty"});
  EXPECT_FALSE(Cache.Exec("DUMPCACHES", Out));
  EXPECT_FALSE(Cache.Exec("FLUSH", Out));
}

// Three equal entries fill the cache; a fourth replaces the first: equal costs,
// and the first window found wins.
TEST_F(MemCacheTest, NewEntryEvictsTheFirstOfEqualCosts) {
  Cache.Init(25600, 4096, nullptr, 0);
  BYTE* A = CreateUnlocked(1, 8000);
  BYTE* B = CreateUnlocked(2, 8000);
  BYTE* C = CreateUnlocked(3, 8000);
  ASSERT_TRUE(A && B && C);
  EXPECT_EQ(Cache.GetFirstItem()->Cost, 8000);

  BYTE* D = CreateUnlocked(4, 8000);
  EXPECT_EQ(D, A);
  EXPECT_EQ(Find(1), nullptr);
  EXPECT_EQ(Find(2), B);
  EXPECT_EQ(Find(3), C);
  EXPECT_EQ(Find(4), D);
  for (INT i = 0; i < 8000; i++) ASSERT_EQ(B[i], 2) << i;  // neighbours untouched
  EXPECT_EQ(DumpOf(Cache), (std::vector<std::string>{"04 [8000]: Fresh", "02 [8000]: Fresh", "03 [8000]: Fresh", "00 [1600]: Empty"}));
}

TEST_F(MemCacheTest, LockedEntryIsNeverEvicted) {
  Cache.Init(25600, 4096, nullptr, 0);
  FCacheItem* LockedItem = nullptr;
  BYTE* A = Cache.Create(1, LockedItem, 8000);
  BYTE* B = CreateUnlocked(2, 8000);
  CreateUnlocked(3, 8000);
  BYTE* D = CreateUnlocked(4, 8000);
  EXPECT_EQ(D, B);  // the cheapest unlocked run
  FCacheItem* Item = nullptr;
  EXPECT_EQ(Cache.Get(1, Item), A);
  EXPECT_EQ(Item, LockedItem);
  Item->Unlock();
  LockedItem->Unlock();
}

TEST_F(MemCacheTest, GetLocksAgainAndFlushOfTheIdForgetsIt) {
  Cache.Init(25600, 4096, nullptr, 0);
  FCacheItem* Created = nullptr;
  BYTE* Data = Cache.Create(0x1234, Created, 1000, 64);
  ASSERT_NE(Data, nullptr);
  EXPECT_EQ(PTRINT(Data) % 64, 0u);
  EXPECT_EQ(Created->Cost, 1000 + LOCKED);

  FCacheItem* Item = nullptr;
  EXPECT_EQ(Cache.Get(0x1234, Item, 64), Data);  // the most recent entry
  EXPECT_EQ(Item, Created);
  EXPECT_EQ(Item->Cost, 1000 + 2 * LOCKED);
  Item->Unlock();
  Created->Unlock();

  Cache.Tick();  // clears the most recent entry: the next Get hashes
  EXPECT_EQ(Cache.Get(0x1234, Item, 64), Data);
  EXPECT_EQ(Item->Time, 1);
  Item->Unlock();

  Cache.Flush(0x1234, 0xFFFFFFFF);
  EXPECT_EQ(Cache.Get(0x1234, Item, 64), nullptr);
  EXPECT_EQ(Item, nullptr);
  EXPECT_EQ(DumpOf(Cache), std::vector<std::string>{"00 [25600]: Empty"});
  EXPECT_EQ(Cache.GetNumGets(), 3);
  EXPECT_EQ(Cache.GetNumCreates(), 1);
}

TEST_F(MemCacheTest, IdsDifferingOnlyInTheHighWordAreDistinct) {
  Cache.Init(25600, 4096, nullptr, 0);
  const QWORD Low = 0x0000000100000005ull, High = 0x0000000200000005ull;
  BYTE* L = CreateUnlocked(Low, 100);
  BYTE* H = CreateUnlocked(High, 100);
  EXPECT_EQ(Find(Low), L);
  EXPECT_EQ(Find(High), H);
  Cache.Flush(Low, 0xFFFFFFFF);  // exactly this id
  EXPECT_EQ(Find(Low), nullptr);
  EXPECT_EQ(Find(High), H);
  CreateUnlocked(Low, 100);
  Cache.Flush(0x0000000300000005ull, 0x0000FFFF);  // masks compare the low words only
  EXPECT_EQ(Find(Low), nullptr);
  EXPECT_EQ(Find(High), nullptr);
}

TEST_F(MemCacheTest, FlushWithAMaskFreesMatchingUnlockedEntriesAndMerges) {
  Cache.Init(25600, 4096, nullptr, 0);
  CreateUnlocked(0x100, 4000);
  CreateUnlocked(0x101, 4000);
  CreateUnlocked(0x200, 4000);
  FCacheItem* Locked = nullptr;
  ASSERT_NE(Cache.Create(0x201, Locked, 4000), nullptr);
  CreateUnlocked(0x300, 4000);

  Cache.Flush(0x100, 0xFF00);
  EXPECT_EQ(Find(0x100), nullptr);
  EXPECT_EQ(Find(0x101), nullptr);
  EXPECT_NE(Find(0x200), nullptr);
  EXPECT_EQ(DumpOf(Cache), (std::vector<std::string>{"00 [8000]: Empty", "00 [4000]: Fresh", "01 [4000]: Locked",
                                                      "00 [4000]: Fresh", "00 [5600]: Empty"}));

  Cache.Flush(0x200, 0xFF00);  // the locked 0x201 is passed over
  EXPECT_EQ(Find(0x200), nullptr);
  EXPECT_NE(Find(0x300), nullptr);
  Cache.Flush(0, 0xFFFFFFFF);  // id 0: every unlocked entry
  EXPECT_EQ(Find(0x300), nullptr);
  EXPECT_EQ(DumpOf(Cache), (std::vector<std::string>{"00 [12000]: Empty", "01 [4000]: Locked", "00 [9600]: Empty"}));
  Locked->Unlock();
  EXPECT_NE(Find(0x201), nullptr);
  Cache.Flush();
  EXPECT_EQ(DumpOf(Cache), std::vector<std::string>{"00 [25600]: Empty"});
}

struct FSkipCase {
  INT Offset;       // of the cache memory from a 4096 boundary
  INT ExpectSkipped; // bytes before the entry that become free space
};

void PrintTo(const FSkipCase& Case, std::ostream* Os) { *Os << "offset " << Case.Offset; }

class MemCacheSkipTest : public MemCacheTest, public testing::WithParamInterface<FSkipCase> {};

// An alignment skip below 256 bytes stays inside the entry; from 256 on it
// becomes free space before it.
TEST_P(MemCacheSkipTest, AlignmentSkip) {
  alignas(4096) static BYTE Buffer[3 * 4096];
  const FSkipCase Case = GetParam();
  BYTE* Mem = Buffer + 4096 - Case.Offset;
  Cache.Init(8192, 16, Mem, 0);
  FCacheItem* Item = nullptr;
  BYTE* Data = Cache.Create(7, Item, 100, 4096);
  ASSERT_EQ(Data, Buffer + 4096);
  EXPECT_EQ(Item->Data, Data - (Case.Offset - Case.ExpectSkipped));
  EXPECT_EQ(Item->GetSize(), 100 + Case.Offset - Case.ExpectSkipped);
  if (Case.ExpectSkipped) {
    ASSERT_NE(Item->PrevInMemory, nullptr);
    EXPECT_EQ(Item->PrevInMemory->Id, 0u);
    EXPECT_EQ(Item->PrevInMemory->GetSize(), Case.ExpectSkipped);
  } else {
    EXPECT_EQ(Item->PrevInMemory, nullptr);
  }
  EXPECT_EQ(Item->NextInMemory->GetSize(), 8192 - Case.Offset - 100);  // the rest after it
  Item->Unlock();
  Cache.Exit(0);  // caller's memory stays
}

INSTANTIATE_TEST_SUITE_P(Skips, MemCacheSkipTest,
                         testing::Values(FSkipCase{0, 0}, FSkipCase{16, 0}, FSkipCase{240, 0}, FSkipCase{256, 256},
                                         FSkipCase{1024, 1024}));

// With no spare record left the rest of a free stretch stays inside the entry.
TEST_F(MemCacheTest, RunningOutOfRecordsStopsSplitting) {
  Cache.Init(25600, 3, nullptr, 0);  // free record + closing record + one spare
  BYTE* A = CreateUnlocked(0x0A, 1000);
  BYTE* B = CreateUnlocked(0x0B, 1000);
  ASSERT_TRUE(A && B);
  EXPECT_EQ(DumpOf(Cache), (std::vector<std::string>{"0A [1000]: Fresh", "0B [24600]: Fresh"}));
  EXPECT_EQ(Cache.GetFirstItem()->NextInMemory->Cost, 1000);  // the cost is the request, not the stretch

  BYTE* C = CreateUnlocked(0x0C, 1000);
  EXPECT_EQ(C, A);
  EXPECT_EQ(Find(0x0B), B);
  Cache.Flush(0x0B, 0xFFFFFFFF);
  EXPECT_EQ(DumpOf(Cache), (std::vector<std::string>{"0C [1000]: Fresh", "00 [24600]: Empty"}));
}

TEST_F(MemCacheTest, TwoRecordsMakeACacheOfOneEntry) {
  Cache.Init(4096, 2, nullptr, 0);
  BYTE* A = CreateUnlocked(1, 16);
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(DumpOf(Cache), std::vector<std::string>{"01 [4096]: Fresh"});
  EXPECT_EQ(CreateUnlocked(2, 4000), A);
  EXPECT_EQ(Find(1), nullptr);
}

struct FFailCase {
  const char* Name;
  INT SegSize;
  INT LockFirst;  // how many 8000-byte entries are created and stay locked
  INT Request;
};

void PrintTo(const FFailCase& Case, std::ostream* Os) { *Os << Case.Name; }

class MemCacheFailTest : public MemCacheTest, public testing::WithParamInterface<FFailCase> {};

// A Create that finds no window returns null, changes nothing and writes the
// cache's dump to the failure log.
TEST_P(MemCacheFailTest, CreateWithoutAWindowIsRefused) {
  const FFailCase Case = GetParam();
  Cache.Init(25600, 64, nullptr, Case.SegSize);
  std::vector<FCacheItem*> Locked;
  for (INT i = 0; i < Case.LockFirst; i++) {
    FCacheItem* Item = nullptr;
    ASSERT_NE(Cache.Create(QWORD(i + 1), Item, 8000), nullptr);
    Locked.push_back(Item);
  }
  const std::vector<std::string> Before = DumpOf(Cache);
  std::vector<std::string> Logged;
  FMemCache::FailureLog = [](const TCHAR* Line, void* Context) { static_cast<std::vector<std::string>*>(Context)->push_back(Line); };
  FMemCache::FailureLogContext = &Logged;

  FCacheItem* Item = reinterpret_cast<FCacheItem*>(&Logged);  // must be cleared
  EXPECT_EQ(Cache.Create(99, Item, Case.Request), nullptr);
  EXPECT_EQ(Item, nullptr);
  EXPECT_EQ(Logged, Before);
  EXPECT_EQ(DumpOf(Cache), Before);
  EXPECT_TRUE(Cache.CheckState());
  EXPECT_EQ(Find(99), nullptr);

  for (FCacheItem* L : Locked) L->Unlock();
  for (INT i = 0; i < Case.LockFirst; i++) EXPECT_NE(Find(QWORD(i + 1)), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, MemCacheFailTest,
                         testing::Values(FFailCase{"LargerThanTheCache", 0, 0, 25601},
                                         FFailCase{"EverythingLocked", 0, 3, 8000},
                                         FFailCase{"LargerThanASegment", 12800, 0, 12801},
                                         FFailCase{"EachSegmentTooFull", 12800, 2, 8000}),
                         [](const testing::TestParamInfo<FFailCase>& Info) { return std::string(Info.param.Name); });

// Id 0 marks free space: an entry under it would be merged away while in use.
TEST_F(MemCacheTest, IdZeroIsRefused) {
  Cache.Init(4096, 16, nullptr, 0);
  FCacheItem* Item = nullptr;
  EXPECT_EQ(Cache.Create(0, Item, 100), nullptr);
  EXPECT_EQ(Item, nullptr);
  EXPECT_EQ(Cache.Get(0, Item), nullptr);
  EXPECT_EQ(DumpOf(Cache), std::vector<std::string>{"00 [4096]: Empty"});
}

TEST_F(MemCacheTest, FailureWithoutALogAndBeforeInit) {
  FCacheItem* Item = nullptr;
  EXPECT_EQ(Cache.Create(1, Item, 16), nullptr);  // not initialised
  EXPECT_EQ(Cache.Get(1, Item), nullptr);
  Cache.Flush();
  Cache.Tick();
  Cache.Init(1024, 8, nullptr, 0);
  EXPECT_EQ(Cache.Create(1, Item, 2048), nullptr);  // no failure log set
  Cache.Exit(1);
  EXPECT_EQ(Cache.Get(1, Item), nullptr);  // after Exit
  EXPECT_EQ(Cache.Create(1, Item, 16), nullptr);
}

TEST_F(MemCacheTest, EntriesStayWithinTheirSegment) {
  Cache.Init(25600, 64, nullptr, 12800);
  EXPECT_EQ(DumpOf(Cache), (std::vector<std::string>{"00 [12800]: Empty", "00 [12800]: Empty"}));
  BYTE* A = CreateUnlocked(1, 8000);
  BYTE* B = CreateUnlocked(2, 8000);  // does not fit the 4800 left in segment 0
  EXPECT_EQ(B, A + 12800);
  Cache.Flush(1, 0xFFFFFFFF);
  Cache.Flush(2, 0xFFFFFFFF);  // free neighbours of different segments stay apart
  EXPECT_EQ(DumpOf(Cache), (std::vector<std::string>{"00 [12800]: Empty", "00 [12800]: Empty"}));
  EXPECT_NE(CreateUnlocked(3, 12800), nullptr);
  EXPECT_NE(CreateUnlocked(4, 12800), nullptr);
}

TEST_F(MemCacheTest, UnusedEntriesAgeAndGoFirst) {
  Cache.Init(25600, 4096, nullptr, 0);
  CreateUnlocked(1, 8000);
  CreateUnlocked(2, 8000);
  CreateUnlocked(3, 8000);
  Cache.Tick();  // nothing is older than time 0 yet
  EXPECT_EQ(Cache.GetFirstItem()->Cost, 8000);
  for (INT i = 0; i < 2; i++) {
    Find(1);
    Find(3);
    Cache.Tick();
  }
  FCacheItem* B = Cache.GetFirstItem()->NextInMemory;
  EXPECT_EQ(B->Id, 2u);
  EXPECT_EQ(B->Cost, 8000 - 250 - 242);  // Cost -= Cost >> 5, twice
  EXPECT_EQ(Cache.GetFirstItem()->Cost, 8000);
  EXPECT_EQ(DumpOf(Cache)[1], "02 [8000]: Stale");

  CreateUnlocked(4, 8000);
  EXPECT_EQ(Find(2), nullptr);
  EXPECT_NE(Find(1), nullptr);
  EXPECT_NE(Find(3), nullptr);
}

TEST_F(MemCacheTest, DumpStates) {
  Cache.Init(4096, 16, nullptr, 0);
  FCacheItem* Item = nullptr;
  Cache.Create(0x1AB, Item, 1000);
  EXPECT_EQ(DumpOf(Cache)[0], "AB [1000]: Locked");
  Item->Unlock();
  EXPECT_EQ(DumpOf(Cache)[0], "AB [1000]: Fresh");
  Cache.Tick();
  EXPECT_EQ(DumpOf(Cache)[0], "AB [1000]: Stale");
  Find(0x1AB);
  EXPECT_EQ(DumpOf(Cache)[0], "AB [1000]: Fresh");
  EXPECT_EQ(DumpOf(Cache)[1], "00 [3096]: Empty");
}

// A locked entry that Flush cuts loose keeps its id; evicting it later must not
// take a newer entry of the same id out of the cache.
TEST_F(MemCacheTest, EvictingACutLooseEntryKeepsItsSuccessorFindable) {
  Cache.Init(25600, 4096, nullptr, 0);
  FCacheItem* Old = nullptr;
  BYTE* OldData = Cache.Create(5, Old, 8000);
  Cache.Flush(5, 0xFFFFFFFF);
  FCacheItem* Item = nullptr;
  EXPECT_EQ(Cache.Get(5, Item), nullptr);
  EXPECT_EQ(DumpOf(Cache)[0], "05 [8000]: Locked");  // still in memory

  BYTE* NewData = CreateUnlocked(5, 8000);
  Old->Unlock();
  CreateUnlocked(6, 8000);
  BYTE* Evictor = CreateUnlocked(7, 8000);
  EXPECT_EQ(Evictor, OldData);  // the cut-loose entry went first
  EXPECT_EQ(Find(5), NewData);
}

TEST_F(MemCacheTest, NoAllocationAfterInit) {
  Cache.Init(25600, 64, nullptr, 0);
  EXPECT_EQ(Counting.Mallocs, 2);
  for (INT i = 0; i < 500; i++) {
    CreateUnlocked(QWORD(i + 1), 100 + (i * 37) % 3000);
    Find(QWORD(i / 2 + 1));
    if (i % 7 == 0) Cache.Flush(QWORD(i + 1), 0xFF);
    if (i % 5 == 0) Cache.Tick();
    ASSERT_TRUE(Cache.CheckState()) << i;
  }
  EXPECT_EQ(Counting.Mallocs, 2);
  Cache.Exit(1);
  EXPECT_EQ(Counting.Frees, 2);
}

TEST_F(MemCacheTest, CountingReportsObjectRecordsAndMemory) {
  Cache.Init(25600, 4096, nullptr, 0);
  FArchiveCountMem Ar;
  Ar << Cache;
  const DWORD Expected = DWORD(sizeof(FMemCache) + sizeof(FCacheItem) * 4096 + 25600);
  EXPECT_EQ(Ar.GetNum(), Expected);
  EXPECT_EQ(Ar.GetMax(), Expected);
}

TEST(MemCacheGlobalTest, GlobalCacheStartsUninitialised) {
  EXPECT_FALSE(GCache.IsInitialized());
  GCache.Init(25600, 4096, nullptr, 0);
  EXPECT_EQ(DumpOf(GCache), std::vector<std::string>{"00 [25600]: Empty"});
  GCache.Exit(1);
  EXPECT_FALSE(GCache.IsInitialized());
}

}  // namespace
