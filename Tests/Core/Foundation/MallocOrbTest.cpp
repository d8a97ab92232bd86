// The console allocator, constructed directly (in every build), over the real
// arenas and a temporary disc holding the heap budget file.
#include "Core/Foundation/CoreGlobals.h"
#include "Platform/Host/ByteOrder.h"
#include "Platform/Host/HostSettings.h"
#include "Platform/MEM/MEMExpHeapFast.h"
#include "Core/Foundation/MallocOrb.h"
#include "Platform/OS/OS.h"
#include "Tests/Support/TempDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The budget file's bytes: one big-endian 32-bit count per size class.
std::string BudgetBytes(const std::map<int, INT>& ByClass, size_t Bytes = 1024) {
  std::string Out(Bytes, '\0');
  for (const auto& [Class, Units] : ByClass)
    if (size_t(Class) * 4 + 4 <= Bytes) HostWriteBE32(&Out[Class * 4], DWORD(Units));
  return Out;
}

int ClassOf(int UnitSize) { return UnitSize / 4 - 1; }

PTRINT Addr(const void* P) { return PTRINT(P); }

// The rounded built-in budgets by unit size.
const std::map<int, INT> BuiltIn = {{24, 3520},  {28, 9824},  {32, 37440}, {40, 13408}, {48, 4576}, {64, 9024},
                                    {68, 14240}, {72, 19648}, {96, 5568},  {128, 4480}, {144, 3040}};

}  // namespace

class MallocOrbTest : public testing::Test {
protected:
  FTempDir Disc;
  std::unique_ptr<FMallocOrb> M = std::make_unique<FMallocOrb>();

  void SetUp() override {
    HostResetSettings();
    HostSettings().Disc = Disc.Path();
    appSetCmdLine("TestMap?Game=X -NOSOUND");
    GMallocFlushMemory = nullptr;
  }
  void TearDown() override {
    M->Exit();
    GMallocFlushMemory = nullptr;
  }

  void WriteBudget(const std::map<int, INT>& ByUnitSize) {
    std::map<int, INT> ByClass;
    for (const auto& [Size, Units] : ByUnitSize) ByClass[ClassOf(Size)] = Units;
    Disc.WriteFile("Mem/TestMap.mem", BudgetBytes(ByClass));
  }
  std::vector<INT> LoadBudgets() {
    std::vector<INT> Units(FMallocOrb::NUM_SIZE_CLASSES, -12345);
    M->LoadUnitAllocatorSizes(Units.data());
    return Units;
  }
  // The unit heap of a unit size, or -1.
  INT UnitHeapOf(int UnitSize) const {
    const INT H = M->SizeClassToHeap[ClassOf(UnitSize)];
    return H < M->GetMEM1HeapIndex() ? H : -1;
  }
  INT Mem1() const { return M->GetMEM1HeapIndex(); }
  INT Mem2() const { return M->GetMEM2HeapIndex(); }
};

TEST_F(MallocOrbTest, BudgetValuesAreClamped) {
  struct Case {
    INT Stored, Used;
  } Cases[] = {
      {-5, 0},          {INT_MIN, 0},     {0, 0},           {31, 0},          {32, 32},
      {63, 32},         {64, 64},         {1000, 992},      {196607, 196576}, {196608, 196608},
      {196609, 196608}, {200000, 196608}, {INT_MAX, 196608},
  };
  std::map<int, INT> ByClass;
  for (size_t i = 0; i < ARRAY_COUNT(Cases); ++i) ByClass[int(i) * 7] = Cases[i].Stored;
  Disc.WriteFile("Mem/TestMap.mem", BudgetBytes(ByClass));
  const std::vector<INT> Units = LoadBudgets();
  for (size_t i = 0; i < ARRAY_COUNT(Cases); ++i) EXPECT_EQ(Units[i * 7], Cases[i].Used) << Cases[i].Stored;
}

TEST_F(MallocOrbTest, ShortBudgetFileLeavesTheRestZero) {
  std::map<int, INT> ByClass;
  for (int i = 0; i < 256; ++i) ByClass[i] = 320;
  // 40 bytes set classes 0 to 9; 42 bytes also give class 10 its two high bytes.
  Disc.WriteFile("Mem/TestMap.mem", BudgetBytes(ByClass, 40));
  std::vector<INT> Units = LoadBudgets();
  for (int i = 0; i < 256; ++i) EXPECT_EQ(Units[i], i < 10 ? 320 : 0) << i;

  std::string Bytes = BudgetBytes(ByClass, 40) + std::string("\x00\x01", 2);
  Disc.WriteFile("Mem/TestMap.mem", Bytes);
  Units = LoadBudgets();
  EXPECT_EQ(Units[10], 0x10000);
  EXPECT_EQ(Units[11], 0);

  Disc.WriteFile("Mem/TestMap.mem", "");
  Units = LoadBudgets();
  for (int i = 0; i < 256; ++i) EXPECT_EQ(Units[i], 0) << i;
}

// What the start-up log is told of a budget file: its length when cut short
// of the table, and how many values the clamp had to bring into range
// (rounding down to 32 is no damage).
TEST_F(MallocOrbTest, AShortBudgetFileOrOneWithValuesOutOfRangeIsMarkedDamaged) {
  struct Case {
    const char* What;
    std::map<int, INT> ByClass;
    size_t Bytes;
    INT ShortLength, OutOfRange;
  } Cases[] = {
      {"whole", {{0, 1000}, {5, 196608}}, 1024, -1, 0},
      {"longer", {{0, 1000}}, 2048, -1, 0},
      {"cut", {{0, 320}}, 614, 614, 0},
      {"empty", {}, 0, 0, 0},
      {"out of range", {{0, -5}, {1, 196609}, {2, INT_MAX}, {3, 64}}, 1024, -1, 3},
  };
  for (const Case& C : Cases) {
    std::string Bytes = BudgetBytes(C.ByClass);
    Bytes.resize(C.Bytes, '\0');
    Disc.WriteFile("Mem/TestMap.mem", Bytes);
    LoadBudgets();
    EXPECT_EQ(M->BudgetFileShortLength, C.ShortLength) << C.What;
    EXPECT_EQ(M->BudgetValuesOutOfRange, C.OutOfRange) << C.What;
    EXPECT_EQ(M->BudgetFileDamaged(), C.ShortLength >= 0 || C.OutOfRange > 0) << C.What;
  }
  // No file is no damage.
  Disc.WriteFile("Mem/TestMap.mem", std::string(100, '\x7f'));
  LoadBudgets();
  ASSERT_TRUE(M->BudgetFileDamaged());
  std::filesystem::remove(Disc.Path() + "/Mem/TestMap.mem");
  LoadBudgets();
  EXPECT_FALSE(M->BudgetFileDamaged());
}

TEST_F(MallocOrbTest, LongBudgetFileIsReadToItsFirst1024Bytes) {
  std::map<int, INT> ByClass;
  for (int i = 0; i < 256; ++i) ByClass[i] = 64 * (i + 1);
  Disc.WriteFile("Mem/TestMap.mem", BudgetBytes(ByClass) + std::string(4096, '\x7f'));
  const std::vector<INT> Units = LoadBudgets();
  for (int i = 0; i < 256; ++i) EXPECT_EQ(Units[i], 64 * (i + 1)) << i;
}

TEST_F(MallocOrbTest, MissingBudgetFileGivesTheBuiltInTable) {
  std::vector<INT> Units(256, -1);
  EXPECT_FALSE(M->LoadUnitAllocatorSizes(Units.data()));
  for (int i = 0; i < 256; ++i) {
    auto It = BuiltIn.find(4 * (i + 1));
    EXPECT_EQ(Units[i], It == BuiltIn.end() ? 0 : It->second) << "unit size " << 4 * (i + 1);
  }
  // Another map's file does not count.
  Disc.WriteFile("MEM/OtherMap.mem", BudgetBytes({{0, 640}}));
  EXPECT_FALSE(M->LoadUnitAllocatorSizes(Units.data()));
  // The file's name is matched without regard to letter case.
  Disc.WriteFile("MEM/TESTMAP.MEM", BudgetBytes({{0, 640}}));
  EXPECT_TRUE(M->LoadUnitAllocatorSizes(Units.data()));
  EXPECT_EQ(Units[0], 640);
  EXPECT_EQ(Units[5], 0);
}

TEST(MallocOrbBudgetPathTest, NameIsTheCommandLineUpToTheFirstStop) {
  const std::string Long(300, 'A');
  struct Case {
    std::string CmdLine, Path;
  } Cases[] = {
      {"Menu_map?Menu=GUI.zul_DlgMenuPressStart", "/Mem/Menu_map.mem"},
      {"SomeMap?Game=X", "/Mem/SomeMap.mem"},
      {"SomeMap -NOSOUND", "/Mem/SomeMap.mem"},
      {"SomeMap.zulmap?Game=X", "/Mem/SomeMap.mem"},
      {"D0_0130_EAGLES", "/Mem/D0_0130_EAGLES.mem"},
      {"", "/Mem/.mem"},
      {"?Game=X", "/Mem/.mem"},
      {Long, "/Mem/" + std::string(246, 'A') + ".mem"},
  };
  for (const Case& C : Cases) {
    TCHAR Path[256];
    memset(Path, 'z', sizeof(Path));
    FMallocOrb::GetUnitBudgetPath(C.CmdLine.c_str(), Path);
    EXPECT_EQ(std::string(Path), C.Path) << C.CmdLine;
  }
}

TEST_F(MallocOrbTest, BuildsOneUnitHeapPerBudgetedClassInAddressOrder) {
  WriteBudget({{24, 64}, {28, 63}, {32, 95}, {40, 200}, {1024, 64}, {1020, 196608}});
  BYTE* const Lo = static_cast<BYTE*>(OSGetMEM1ArenaLo());
  M->Init();
  EXPECT_TRUE(M->bBudgetFromFile);
  EXPECT_EQ(AllocThread, OSGetCurrentThread());

  // 28 bytes: 63 rounds down to 32, fewer than 64 units. 1020 bytes: 196608 units
  // do not fit in MEM1, so that class goes to an expanded heap.
  const int Expected[][2] = {{24, 64}, {32, 64}, {40, 192}, {1024, 64}};
  ASSERT_EQ(M->NumHeaps, ARRAY_COUNT(Expected) + 2);
  EXPECT_EQ(MallocMEM1.Base, Lo);
  EXPECT_EQ(Addr(M->Heaps[0]), Addr(Lo) + kMem1HeapSize);  // MallocMEM1 lies below the unit heaps
  for (INT i = 0; i < INT(ARRAY_COUNT(Expected)); ++i) {
    const int UnitSize = Expected[i][0];
    EXPECT_EQ(M->SizeClassToHeap[ClassOf(UnitSize)], i) << UnitSize;
    EXPECT_EQ(MEMGetMemBlockSizeForUnitHeap(M->Heaps[i]), DWORD(UnitSize));
    EXPECT_GE(MEMCountFreeBlockForUnitHeap(M->Heaps[i]), DWORD(Expected[i][1]));
    EXPECT_LE(MEMCountFreeBlockForUnitHeap(M->Heaps[i]), DWORD(Expected[i][1] + 1));
    // Each heap takes exactly its computed size, one after another.
    const INT Align = UnitSize % 32 == 0 ? 32 : 16;
    EXPECT_EQ(Addr(M->Heaps[i + 1]) - Addr(M->Heaps[i]), MEMCalcHeapSizeForUnitHeap(UnitSize, Expected[i][1], Align));
  }
  EXPECT_EQ(Addr(M->Heaps[Mem2()]), Addr(OSGetMEM2ArenaLo()));
  for (int i = 0; i < 256; ++i) {
    const int UnitSize = 4 * (i + 1);
    if (UnitHeapOf(UnitSize) >= 0) continue;
    EXPECT_EQ(M->SizeClassToHeap[i], UnitSize % 32 == 0 ? Mem2() : Mem1()) << UnitSize;
  }
}

TEST_F(MallocOrbTest, AtMost253UnitHeaps) {
  std::map<int, INT> All;
  for (int Size = 4; Size <= 1024; Size += 4) All[Size] = 64;
  WriteBudget(All);
  M->Init();
  ASSERT_EQ(M->NumHeaps, 255);
  EXPECT_EQ(M->SizeClassToHeap[252], 252);  // unit size 1012
  EXPECT_EQ(M->SizeClassToHeap[253], Mem1());  // 1016
  EXPECT_EQ(M->SizeClassToHeap[254], Mem1());  // 1020
  EXPECT_EQ(M->SizeClassToHeap[255], Mem2());  // 1024
}

TEST_F(MallocOrbTest, RequestsGoToTheirHeapsWithTheHostAlignment) {
  M->Init();  // built-in budgets
  EXPECT_FALSE(M->bBudgetFromFile);
  enum { MEM1 = -1, MEM2 = -2 };
  struct Case {
    DWORD Size;
    int Heap;  // a unit size, MEM1 or MEM2
    DWORD AllocSize;
  } Cases[] = {
      {0, MEM1, 16},         // size 0 counts as the smallest class, which has no unit heap here
      {1, MEM1, 16},         {20, MEM1, 32},         // no unit heap for 20 bytes: MEM1, 20 rounded to 16
      {21, 24, 24},          {24, 24, 24},           {25, 28, 28},
      {32, 32, 32},          {33, MEM1, 48},         // class of 36 bytes: no unit heap
      {37, 40, 40},          {144, 144, 144},
      {148, MEM1, 160},      {160, MEM2, 160},       {1024, MEM2, 1024},
      {1025, MEM1, 1040},    // rounded to 1028, then to 16
      {1056, MEM2, 1056},    {16380, MEM1, 16384},   {16384, MEM2, 16384},
      {16385, MEM2, 16416},  {1 << 20, MEM2, 1 << 20},
  };
  for (const Case& C : Cases) {
    const INT Expected = C.Heap == MEM1 ? Mem1() : C.Heap == MEM2 ? Mem2() : UnitHeapOf(C.Heap);
    ASSERT_GE(Expected, 0) << C.Size;
    EXPECT_EQ(M->GetAllocatorIndex(C.Size), Expected) << C.Size;
    void* P = M->Malloc(C.Size);
    ASSERT_NE(P, nullptr) << C.Size;
    EXPECT_EQ(Addr(P) % 16, 0u) << C.Size;
    EXPECT_EQ(M->GetMEMIdx(P), Expected) << C.Size;
    EXPECT_EQ(M->GetAllocSize(P), C.AllocSize) << C.Size;
    if (C.Heap == MEM2 || (C.Heap > 0 && C.Heap % 32 == 0)) {
      EXPECT_EQ(Addr(P) % 32, 0u) << C.Size;
    }
    memset(P, 0xA5, C.AllocSize);
    M->Free(P);
  }
  EXPECT_EQ(M->GetAllocSize(nullptr), 0u);
  // Two zero-byte requests get two blocks.
  void* A = M->Malloc(0);
  void* B = M->Malloc(0);
  EXPECT_NE(A, B);
  M->Free(A);
  M->Free(B);
  M->Free(nullptr);
}

// While the console allocator is GMalloc, the entry points place every block
// where its Malloc does (they read the MEM1 heap's bins from a copy of their
// own, or from the fixed bins when that heap holds them) and in the heap that
// serves its size; once it has left, they no longer reach its heaps.
TEST_F(MallocOrbTest, EntryPointsPlaceBlocksAsMallocDoes) {
  for (const bool OtherHeapHoldsFixedBins : {false, true}) {
    SCOPED_TRACE(OtherHeapHoldsFixedBins);
    // Static, so that no heap left alive elsewhere lies there (its bins would be taken over).
    alignas(64) static char OtherRange[64 * 1024];
    MEMHeapHandle Other = OtherHeapHoldsFixedBins ? MEMiCreateExpHeapFixedBins(OtherRange, sizeof(OtherRange))
                                                  : MEM_HEAP_INVALID_HANDLE;
    M->Init();
    EXPECT_EQ(MEMiGetExpHeapBins(M->Heaps[M->GetMEM1HeapIndex()]) == MEMiFixedExpHeapBins(), !OtherHeapHoldsFixedBins);
    std::vector<DWORD> Sizes;
    for (DWORD Size = 1; Size <= 1100; Size += 5) Sizes.push_back(Size);
    std::vector<void*> ByEntry, ByMalloc;
    FMalloc* const Previous = GMalloc;
    GMalloc = M.get();
    for (DWORD Size : Sizes) ByEntry.push_back(appMalloc(Size));
    // Given back last first, so that every heap is as it was before.
    for (size_t i = ByEntry.size(); i-- > 0;) appFree(ByEntry[i]);
    GMalloc = Previous;
    for (DWORD Size : Sizes) ByMalloc.push_back(M->Malloc(Size));
    for (size_t i = ByMalloc.size(); i-- > 0;) M->Free(ByMalloc[i]);
    EXPECT_EQ(ByEntry, ByMalloc);
    for (size_t i = 0; i < Sizes.size(); i++) EXPECT_EQ(M->GetMEMIdx(ByEntry[i]), M->GetAllocatorIndex(Sizes[i])) << Sizes[i];

    M->Exit();
    GMalloc = M.get();
    void* const After = appMalloc(100);
    GMalloc = Previous;
    EXPECT_EQ(After, nullptr);
    if (Other) MEMDestroyExpHeap(Other);
  }
}

TEST_F(MallocOrbTest, GetMEMIdxFindsTheHeapOfEveryByte) {
  M->Init();
  for (INT H = 0; H < M->NumHeaps; ++H) {
    EXPECT_EQ(M->GetMEMIdx(M->Heaps[H]), H);
    if (H + 1 < M->NumHeaps) {
      EXPECT_EQ(M->GetMEMIdx(reinterpret_cast<BYTE*>(M->Heaps[H + 1]) - 1), H);
    }
  }
  EXPECT_EQ(M->GetMEMIdx(OSGetMEM2ArenaHi()), Mem2());
  for (const auto& [UnitSize, Units] : BuiltIn) {
    void* P = M->Malloc(DWORD(UnitSize));
    EXPECT_EQ(M->GetMEMIdx(P), UnitHeapOf(UnitSize));
    EXPECT_EQ(M->GetMEMIdx(static_cast<BYTE*>(P) + UnitSize - 1), UnitHeapOf(UnitSize));
    M->Free(P);
  }
}

// Many small unit heaps: several start inside one chunk of the address map,
// and the answer is still the last heap starting at or below the address.
TEST_F(MallocOrbTest, GetMEMIdxFindsTheHeapWhereManySmallHeapsShareAChunk) {
  std::map<int, INT> Budget;
  for (int Size = 4; Size <= 1024; Size += 4) Budget[Size] = 64;
  WriteBudget(Budget);
  M->Init();
  ASSERT_EQ(M->GetMEM1HeapIndex(), 253);
  auto LastStartingAtOrBelow = [&](const BYTE* P) {
    INT Found = 0;
    for (INT H = 0; H < M->NumHeaps; ++H)
      if (Addr(M->Heaps[H]) <= Addr(P)) Found = H;
    return Found;
  };
  for (INT H = 0; H + 1 < M->NumHeaps; ++H) {
    const BYTE* Start = reinterpret_cast<const BYTE*>(M->Heaps[H]);
    const BYTE* Next = reinterpret_cast<const BYTE*>(M->Heaps[H + 1]);
    for (const BYTE* P : {Start, Start + 1, Start + (Next - Start) / 2, Next - 1})
      EXPECT_EQ(M->GetMEMIdx(P), LastStartingAtOrBelow(P)) << H;
  }
  EXPECT_EQ(M->GetMEMIdx(reinterpret_cast<const BYTE*>(M->Heaps[0]) - 1), 0);
  for (INT H = 0; H < M->GetMEM1HeapIndex(); ++H) {
    void* P = M->Malloc(MEMGetMemBlockSizeForUnitHeap(M->Heaps[H]));
    ASSERT_NE(P, nullptr) << H;
    EXPECT_EQ(M->GetMEMIdx(P), H);
    M->Free(P);
  }
}

TEST_F(MallocOrbTest, FullUnitHeapFallsBackAndAFreedUnitIsUsedAgain) {
  WriteBudget({{24, 64}, {32, 64}});
  M->Init();
  for (const int UnitSize : {24, 32}) {
    const INT Heap = UnitHeapOf(UnitSize);
    ASSERT_GE(Heap, 0);
    std::vector<void*> Units;
    while (MEMCountFreeBlockForUnitHeap(M->Heaps[Heap])) {
      Units.push_back(M->Malloc(DWORD(UnitSize)));
      ASSERT_EQ(M->GetMEMIdx(Units.back()), Heap);
    }
    ASSERT_GE(Units.size(), 64u);
    // Full: 24 bytes go to the MEM1 heap (rounded to 16 there), 32 bytes to MEM2.
    void* Spill = M->Malloc(DWORD(UnitSize));
    ASSERT_NE(Spill, nullptr);
    EXPECT_EQ(M->GetMEMIdx(Spill), UnitSize % 32 == 0 ? Mem2() : Mem1());
    EXPECT_EQ(M->GetAllocSize(Spill), 32u);
    // A unit given back is handed out again before any fallback.
    M->Free(Units[17]);
    EXPECT_EQ(M->Malloc(DWORD(UnitSize)), Units[17]);
    void* Spill2 = M->Malloc(DWORD(UnitSize));
    EXPECT_EQ(M->GetMEMIdx(Spill2), M->GetMEMIdx(Spill));
    M->Free(Spill);
    M->Free(Spill2);
    for (void* U : Units) M->Free(U);
    EXPECT_EQ(MEMCountFreeBlockForUnitHeap(M->Heaps[Heap]), Units.size());
  }
}

TEST_F(MallocOrbTest, FullMem1HeapFallsBackToMem2RoundedTo32) {
  M->Init();
  // Fill the MEM1 heap with large blocks, then with small ones, until a request
  // spills to MEM2; the spilled request is rounded up to 32 there.
  std::vector<void*> Blocks;
  for (const DWORD Size : {16380u, 1025u}) {
    for (;;) {
      void* P = M->Malloc(Size);
      ASSERT_NE(P, nullptr);
      if (M->GetMEMIdx(P) != Mem1()) {
        EXPECT_EQ(M->GetMEMIdx(P), Mem2()) << Size;
        EXPECT_EQ(M->GetAllocSize(P), Size == 1025u ? 1056u : 16384u);
        M->Free(P);
        break;
      }
      Blocks.push_back(P);
    }
  }
  EXPECT_GT(Blocks.size(), 1000u);
  for (void* P : Blocks) M->Free(P);
  EXPECT_EQ(M->GetMEMIdx(M->Malloc(1025)), Mem1());
}

namespace {
FMallocOrb* GFlushTarget = nullptr;
void* GFlushBlock = nullptr;
int GFlushCalls = 0;
void FlushOneBlock() {
  ++GFlushCalls;
  GFlushTarget->Free(GFlushBlock);
  GFlushBlock = nullptr;
}
}  // namespace

TEST_F(MallocOrbTest, ExhaustedHeapsAskForMemoryOnceThenGiveNull) {
  M->Init();
  const DWORD Big = 16 << 20;
  std::vector<void*> Blocks;
  while (void* P = M->Malloc(Big)) Blocks.push_back(P);
  ASSERT_FALSE(Blocks.empty());
  EXPECT_EQ(M->Malloc(Big), nullptr);  // no flush hook: null

  GFlushTarget = M.get();
  GFlushBlock = Blocks.back();
  Blocks.pop_back();
  GFlushCalls = 0;
  GMallocFlushMemory = FlushOneBlock;
  void* P = M->Malloc(Big);
  EXPECT_EQ(GFlushCalls, 1);
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(M->GetMEMIdx(P), Mem2());
  // Nothing more to release: one flush, one retry, null.
  EXPECT_EQ(M->Malloc(Big), nullptr);
  EXPECT_EQ(GFlushCalls, 2);
  EXPECT_EQ(M->Malloc(0xFFFFFFF0u), nullptr);
}

TEST_F(MallocOrbTest, ReallocFollowsTheHeapsOfOldAndNewSize) {
  M->Init();
  // A 24-byte unit block: 22 bytes stay, 30 bytes move to the 32-byte class.
  BYTE* P = static_cast<BYTE*>(M->Malloc(24));
  for (int i = 0; i < 24; ++i) P[i] = BYTE(i + 1);
  EXPECT_EQ(M->Realloc(P, 22), P);
  const DWORD Free24 = MEMCountFreeBlockForUnitHeap(M->Heaps[UnitHeapOf(24)]);
  BYTE* Q = static_cast<BYTE*>(M->Realloc(P, 30));
  ASSERT_NE(Q, P);
  EXPECT_EQ(M->GetMEMIdx(Q), UnitHeapOf(32));
  for (int i = 0; i < 24; ++i) EXPECT_EQ(Q[i], BYTE(i + 1));
  EXPECT_EQ(MEMCountFreeBlockForUnitHeap(M->Heaps[UnitHeapOf(24)]), Free24 + 1);

  // A MEM2 block whose usable size is the new size stays; it grows in place into free space.
  BYTE* Big = static_cast<BYTE*>(M->Malloc(2048));
  ASSERT_EQ(M->GetMEMIdx(Big), Mem2());
  EXPECT_EQ(M->Realloc(Big, 2048), Big);
  EXPECT_EQ(M->Realloc(Big, 4096), Big);
  EXPECT_EQ(M->GetAllocSize(Big), 4096u);

  // MEM1: shrinks in place; grows by moving when a block lies right behind.
  BYTE* A = static_cast<BYTE*>(M->Malloc(3000));
  BYTE* B = static_cast<BYTE*>(M->Malloc(3000));
  ASSERT_EQ(M->GetMEMIdx(A), Mem1());
  memset(A, 0x3C, 3000);
  EXPECT_EQ(M->Realloc(A, 2000), A);
  EXPECT_EQ(M->GetAllocSize(A), 2000u);
  BYTE* C = static_cast<BYTE*>(M->Realloc(A, 9000));
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(M->GetMEMIdx(C), Mem1());
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(C[i], 0x3C) << i;
  // To a size of the other heap it moves there.
  BYTE* D = static_cast<BYTE*>(M->Realloc(C, 20000));
  EXPECT_EQ(M->GetMEMIdx(D), Mem2());
  EXPECT_EQ(D[1999], 0x3C);
  M->Free(B);
  M->Free(D);
  M->Free(Big);
  M->Free(Q);
}

TEST_F(MallocOrbTest, ReallocEdgeCases) {
  M->Init();
  EXPECT_EQ(M->Realloc(nullptr, 0), nullptr);
  void* P = M->Realloc(nullptr, 24);
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(M->GetMEMIdx(P), UnitHeapOf(24));
  const DWORD Free24 = MEMCountFreeBlockForUnitHeap(M->Heaps[UnitHeapOf(24)]);
  EXPECT_EQ(M->Realloc(P, 0), nullptr);  // frees
  EXPECT_EQ(MEMCountFreeBlockForUnitHeap(M->Heaps[UnitHeapOf(24)]), Free24 + 1);

  // No block can be had for the new size: null, and the old block stays as it was.
  BYTE* Q = static_cast<BYTE*>(M->Malloc(100));
  memset(Q, 0x77, 100);
  for (const DWORD Huge : {0x40000000u, 0xFFFFFFF0u, 0xFFFFFFFFu}) {
    EXPECT_EQ(M->Realloc(Q, Huge), nullptr) << Huge;
    EXPECT_EQ(M->GetAllocSize(Q), 112u);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(Q[i], 0x77);
  }
  M->Free(Q);
}

TEST_F(MallocOrbTest, ExitGivesTheArenasBackAndInitBuildsTheSameHeapsAgain) {
  WriteBudget({{24, 640}, {64, 128}, {100, 96}});
  void* const Lo1 = OSGetMEM1ArenaLo();
  void* const Lo2 = OSGetMEM2ArenaLo();
  M->Init();
  EXPECT_EQ(OSGetMEM1ArenaLo(), static_cast<BYTE*>(Lo1) + kMem1HeapSize);  // only MallocMEM1 moved it
  EXPECT_EQ(OSGetMEM2ArenaLo(), Lo2);
  const INT NumHeaps = M->NumHeaps;
  std::vector<MEMHeapHandle> Heaps(M->Heaps, M->Heaps + NumHeaps);
  std::vector<BYTE> Classes(M->SizeClassToHeap, M->SizeClassToHeap + 256);
  void* Block = M->Malloc(24);
  M->Exit();
  EXPECT_EQ(OSGetMEM1ArenaLo(), Lo1);
  EXPECT_EQ(OSGetMEM2ArenaLo(), Lo2);
  EXPECT_EQ(MallocMEM1.Heap, nullptr);

  // Between lives no heap exists: requests fail, frees are ignored.
  EXPECT_EQ(M->Malloc(24), nullptr);
  EXPECT_EQ(M->Realloc(nullptr, 24), nullptr);
  M->Free(Block);
  EXPECT_EQ(M->GetAllocSize(Block), 0u);

  FMallocOrb Second;
  Second.Init();
  ASSERT_EQ(Second.NumHeaps, NumHeaps);
  EXPECT_EQ(std::vector<MEMHeapHandle>(Second.Heaps, Second.Heaps + NumHeaps), Heaps);
  EXPECT_EQ(std::vector<BYTE>(Second.SizeClassToHeap, Second.SizeClassToHeap + 256), Classes);
  EXPECT_EQ(Second.Malloc(24), Block);
  Second.Exit();
  EXPECT_EQ(OSGetMEM1ArenaLo(), Lo1);
  EXPECT_EQ(OSGetMEM2ArenaLo(), Lo2);
}

TEST(MallocOrbExpHeapTest, TakesItsRangeFromTheBankAndGivesItBack) {
  void* const Lo2 = OSGetMEM2ArenaLo();
  FMallocOrbExpHeap Heap(2, 4096);
  Heap.Init();
  ASSERT_NE(Heap.Heap, nullptr);
  EXPECT_EQ(Heap.Base, Lo2);
  EXPECT_EQ(OSGetMEM2ArenaLo(), static_cast<BYTE*>(Lo2) + 4096);
  BYTE* P = static_cast<BYTE*>(Heap.Malloc(100));
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(Addr(P) % 32, 0u);
  memset(P, 0x11, 100);
  // Resizes in place only.
  EXPECT_EQ(Heap.Realloc(P, 1000), P);
  EXPECT_EQ(Heap.Realloc(P, 8192), nullptr);
  EXPECT_EQ(MEMGetSizeForMBlockExpHeap(P), 1008u);
  EXPECT_EQ(Heap.Realloc(nullptr, 100), nullptr);
  EXPECT_EQ(Heap.Realloc(P, 0), nullptr);
  EXPECT_EQ(MEMGetSizeForMBlockExpHeap(P), 1008u);  // not freed
  EXPECT_EQ(P[99], 0x11);
  EXPECT_EQ(Heap.Malloc(8192), nullptr);
  Heap.Free(P);
  Heap.Free(nullptr);
  Heap.Exit();
  EXPECT_EQ(OSGetMEM2ArenaLo(), Lo2);
  EXPECT_EQ(Heap.Malloc(16), nullptr);
}

TEST(MallocOrbExpHeapTest, SizeMinusOneTakesTheWholeArena) {
  void* const Lo1 = OSGetMEM1ArenaLo();
  void* const Hi1 = OSGetMEM1ArenaHi();
  FMallocOrbExpHeap Heap(1, -1);
  Heap.Init();
  EXPECT_EQ(OSGetMEM1ArenaLo(), Hi1);
  EXPECT_GT(MEMGetTotalFreeSizeForExpHeap(Heap.Heap), PTRINT(Hi1) - PTRINT(Lo1) - 128);
  Heap.Exit();
  EXPECT_EQ(OSGetMEM1ArenaLo(), Lo1);
}

TEST(MallocOrbExpHeapTest, NoHeapForABadBankOrATooSmallArena) {
  FMallocOrbExpHeap BadBank(3, 4096);
  BadBank.Init();
  EXPECT_EQ(BadBank.Malloc(16), nullptr);
  BadBank.Exit();

  void* const Lo1 = OSGetMEM1ArenaLo();
  FMallocOrbExpHeap TooBig(1, INT(PTRINT(OSGetMEM1ArenaHi()) - PTRINT(Lo1)) + 1);
  TooBig.Init();
  EXPECT_EQ(TooBig.Heap, nullptr);
  EXPECT_EQ(OSGetMEM1ArenaLo(), Lo1);
  EXPECT_EQ(TooBig.Malloc(16), nullptr);
  TooBig.Exit();
  EXPECT_EQ(OSGetMEM1ArenaLo(), Lo1);
}

TEST(AppPreInitMallocTest, CarvesFromTheArenaRoundedTo32) {
  BYTE* const Lo2 = static_cast<BYTE*>(OSGetMEM2ArenaLo());
  OSSetMEM2ArenaLo(Lo2 + 5);
  BYTE* P = static_cast<BYTE*>(appPreInitMalloc(10, ORBMEM_MEM2));
  EXPECT_EQ(P, Lo2 + 32);
  EXPECT_EQ(OSGetMEM2ArenaLo(), Lo2 + 64);
  // Any bank but 0 is MEM2.
  EXPECT_EQ(appPreInitMalloc(64, EOrbMemBank(7)), Lo2 + 64);
  EXPECT_EQ(OSGetMEM2ArenaLo(), Lo2 + 128);

  BYTE* const Lo1 = static_cast<BYTE*>(OSGetMEM1ArenaLo());
  EXPECT_EQ(appPreInitMalloc(32, ORBMEM_MEM1), Lo1);
  EXPECT_EQ(OSGetMEM1ArenaLo(), Lo1 + 32);
  // A block that would pass the high bound is refused; the arena is unchanged.
  const DWORD Left = DWORD(PTRINT(OSGetMEM1ArenaHi()) - PTRINT(OSGetMEM1ArenaLo()));
  EXPECT_EQ(appPreInitMalloc(Left + 1, ORBMEM_MEM1), nullptr);
  EXPECT_EQ(OSGetMEM1ArenaLo(), Lo1 + 32);
  EXPECT_EQ(appPreInitMalloc(Left, ORBMEM_MEM1), Lo1 + 32);
  OSSetMEM1ArenaLo(Lo1);
  OSSetMEM2ArenaLo(Lo2);
}

// A long mixed sequence of Malloc, Realloc and Free over every heap (unit
// heaps, MEM1 and MEM2, sizes 0 to 40,000) with the built-in budgets. Each
// block's heap and offset from its heap's start and the free totals along the
// way are folded into one digest, recorded from the allocator as it was first
// built: every block must land where it always has. Each block's first byte
// carries a tag that must survive every move.
TEST_F(MallocOrbTest, ALongSequencePlacesEveryBlockAsRecorded) {
  M->Init();
  uint64_t Digest = 1469598103934665603ull;
  auto Fold = [&Digest](uint64_t V) { Digest = (Digest ^ V) * 1099511628211ull; };
  auto FoldBlock = [&](const void* P) {
    if (!P) return Fold(~0ull);
    const INT Heap = M->GetMEMIdx(P);
    Fold(uint64_t(Heap) << 32 | uint64_t(Addr(P) - Addr(M->Heaps[Heap])));
  };
  uint32_t Seed = 77;
  auto Next = [&Seed] {
    Seed = Seed * 1664525u + 1013904223u;
    return Seed >> 8;
  };
  auto AnySize = [&Next]() -> DWORD {
    const uint32_t Kind = Next() % 10;
    return Kind < 7 ? Next() % 301 : Kind < 9 ? 300 + Next() % 4800 : 5000 + Next() % 35000;
  };
  struct FSlot {
    BYTE* P = nullptr;
    BYTE Tag = 0;
  };
  std::vector<FSlot> Live(2500);
  int Moves = 0;
  for (int Step = 0; Step < 50000; Step++) {
    FSlot& Slot = Live[Next() % Live.size()];
    const uint32_t Roll = Next() % 8;
    if (Slot.P && Roll < 2) {
      const DWORD Size = 1 + AnySize();
      BYTE* Q = static_cast<BYTE*>(M->Realloc(Slot.P, Size));
      ASSERT_NE(Q, nullptr) << Step;
      ASSERT_EQ(Q[0], Slot.Tag) << Step;
      Moves += Q != Slot.P;
      Slot.P = Q;
      FoldBlock(Q);
      continue;
    }
    M->Free(Slot.P);
    Slot.P = nullptr;
    if (Roll < 7) {
      const DWORD Size = AnySize();
      Slot.P = static_cast<BYTE*>(M->Malloc(Size));
      ASSERT_NE(Slot.P, nullptr) << Step;
      Slot.Tag = BYTE(Step);
      Slot.P[0] = Slot.Tag;
      FoldBlock(Slot.P);
    }
    if (Step % 1000 == 0) {
      Fold(MEMGetTotalFreeSizeForExpHeap(M->Heaps[Mem1()]));
      Fold(MEMGetTotalFreeSizeForExpHeap(M->Heaps[Mem2()]));
    }
  }
  for (const FSlot& S : Live) M->Free(S.P);
  Fold(MEMGetTotalFreeSizeForExpHeap(M->Heaps[Mem1()]));
  Fold(MEMGetTotalFreeSizeForExpHeap(M->Heaps[Mem2()]));
  EXPECT_GT(Moves, 2000);
  EXPECT_EQ(Digest, 0xb1edd18698c90141ull) << std::hex << Digest;
}
