#include "Core/Foundation/MallocOrb.h"

#include "Core/Foundation/CoreGlobals.h"
#include "Platform/DVD/DVD.h"
#include "Platform/MEM/MEMExpHeapFast.h"
#include "Platform/MEM/MEMUnitHeapFast.h"
#include "Platform/Host/ByteOrder.h"
#include "Platform/OS/OS.h"

#include <cstring>

FMallocOrbExpHeap MallocMEM1(1, kMem1HeapSize);
OSThread* AllocThread = nullptr;
void (*GMallocFlushMemory)() = nullptr;

namespace {

inline DWORD Align(DWORD Value, DWORD Alignment) { return (Value + Alignment - 1) & ~(Alignment - 1); }

// Requests above this cannot be rounded up to 32 within 32 bits; no heap holds them.
constexpr DWORD MAX_REQUEST = 0xFFFFFFE0u;

// Unit budgets used when the map has no budget file: {unit size, units}.
const INT BuiltInBudgets[][2] = {
    {24, 3538},  {28, 9854},  {32, 37451}, {40, 13435}, {48, 4589},  {64, 9028},
    {68, 14250}, {72, 19664}, {96, 5571},  {128, 4486}, {144, 3069},
};

}  // namespace


// The console allocator built last. While it is GMalloc, the entry points call
// it directly (the class is final, so the call is the one the virtual call
// would make).
static FMallocOrb* GDirectMalloc = nullptr;
// Its Mem1Bins, kept by its Init and Exit.
static MEMiExpHeapBins* GDirectMem1Bins = nullptr;
// Its size classes that the MEM1 heap's small allocation serves, while that
// heap's bins are the fixed ones (MEMiFixedExpHeapBins): the usable size and
// request of each, 0 for the other classes. Kept by its Init and Exit, so
// that appMalloc reaches the bins without loading the allocator first.
struct FDirectSmallClass {
  _WORD Usable;
  _WORD Request;
};
static FDirectSmallClass GDirectSmall[FMallocOrb::NUM_SIZE_CLASSES];

inline void* FMallocOrb::MallocDirect(DWORD Size, MEMiExpHeapBins* const& SmallBins) {
  // The common case first: 1 to 1024 bytes in a unit heap with a unit left,
  // or in the expanded heap of its class, asked as MallocSlow would ask it.
  // An expanded heap's call is the last step: when full, the heap calls
  // MallocFallback itself (HeapFull).
  if (const DWORD Below = Size - 1; Below < DWORD(MAX_UNIT_SIZE)) {
    // Class (Size + 3) / 4 - 1, from the compare's own difference.
    const FSizeClass& C = Classes[Below / 4];
    if (C.Small) return MEMiAllocSmallFromExpHeap(SmallBins, C.Usable, C.Request);
    if (C.Alignment) return MEMiAllocFromExpHeapUsable(C.Heap, C.Usable, C.Alignment, C.Request);
    if (C.Heap)
      if (void* Block = MEMiAllocUnit(C.Heap)) return Block;
  } else if (Size - 1 < MAX_REQUEST && ExpBase != ~PTRINT(0)) {
    // Above the unit sizes: the heap GetAllocatorIndex gives.
    const INT Index = ExpHeapFor(Size);
    return MEMiAllocFromExpHeapLow(Heaps[Index], ExpRequest(Index, Size), Allocators[Index].heapParam1);
  }
  return MallocSlow(Size);
}

// The entry points' calls of an allocator that is not the console allocator,
// out of line so that their arguments stay where the direct path reads them.
[[gnu::noinline]] static void* MallocVirtual(DWORD Size, const TCHAR* Tag) { return GMalloc->Malloc(Size, Tag); }

void* appMalloc(DWORD Size, const TCHAR* Tag) {
  if (GMalloc != GDirectMalloc) [[unlikely]]
    return MallocVirtual(Size, Tag);
  if (const DWORD Below = Size - 1; Below < DWORD(FMallocOrb::MAX_UNIT_SIZE))
    if (const FDirectSmallClass C = GDirectSmall[Below / 4]; C.Usable)
      return MEMiAllocSmallFromExpHeap(MEMiFixedExpHeapBins(), C.Usable, C.Request);
  return GDirectMalloc->MallocDirect(Size, GDirectMem1Bins);
}

inline void FMallocOrb::FreeDirect(void* Ptr) {
  // A unit heap takes its block back directly (what its allocator would do).
  // Null and every block of the expanded heaps lie outside the unit heaps' range.
  const PTRINT P = PTRINT(Ptr);
  // Every block at or above the MEM1 expanded heap is in it or in the MEM2 heap
  // above it (what GetMEMIdx finds).
  if (PTRINT(P - UnitBase) < UnitSpan)
    MEMiFreeUnitToHeap(Heaps[UnitHeapOf(P)], Ptr);
  else if (P >= ExpBase)
    MEMiFreeToExpHeap(P >= Mem2ExpBase ? Mem2ExpHeap : Mem1ExpHeap, Ptr);
  else
    FreeSlow(Ptr);
}

[[gnu::noinline]] static void FreeVirtual(void* Ptr) { GMalloc->Free(Ptr); }

void appFree(void* Ptr) {
  if (GMalloc != GDirectMalloc) [[unlikely]]
    return FreeVirtual(Ptr);
  GDirectMalloc->FreeDirect(Ptr);
}

void* appRealloc(void* Ptr, DWORD Size, const TCHAR* Tag) {
  if (GMalloc == GDirectMalloc) return GDirectMalloc->FMallocOrb::Realloc(Ptr, Size, Tag);
  return GMalloc->Realloc(Ptr, Size, Tag);
}


FMallocOrb::FMallocOrb()
    : NumHeaps(0), bBudgetFromFile(0), BudgetFileShortLength(-1), BudgetValuesOutOfRange(0), ExpBase(~PTRINT(0)),
      Mem2ExpBase(~PTRINT(0)), Mem1ExpHeap(nullptr), Mem2ExpHeap(nullptr), Mem1Bins(nullptr), Mem1Base(nullptr), Mem2Base(nullptr), UnitMapShift(0),
      UnitBase(0), UnitSpan(0) {
  memset(SizeClassToHeap, NO_HEAP, sizeof(SizeClassToHeap));
  memset(Heaps, 0, sizeof(Heaps));
  memset(Allocators, 0, sizeof(Allocators));
  memset(UnitMap, 0, sizeof(UnitMap));
  memset(Classes, 0, sizeof(Classes));
}

void FMallocOrb::GetUnitBudgetPath(const TCHAR* CmdLine, TCHAR (&Path)[256]) {
  static const TCHAR Prefix[] = "/Mem/";
  memcpy(Path, Prefix, sizeof(Prefix) - 1);
  INT Len = sizeof(Prefix) - 1;
  for (INT i = 0; CmdLine && CmdLine[i] && i < 246; ++i) {
    const TCHAR C = CmdLine[i];
    if (C == '?' || C == ' ' || C == '.') break;
    Path[Len++] = C;
  }
  memcpy(Path + Len, ".mem", 5);
}

UBOOL FMallocOrb::LoadUnitAllocatorSizes(INT* Units) {
  TCHAR Path[256];
  GetUnitBudgetPath(GCmdLine, Path);
  DVDFileInfo Info;
  const UBOOL Found = DVDOpen(Path, &Info);
  BudgetFileShortLength = -1;
  BudgetValuesOutOfRange = 0;
  if (Found) {
    // The file is a table of big-endian 32-bit counts; a short file leaves the rest 0.
    BYTE Bytes[NUM_SIZE_CLASSES * 4] = {};
    const uint32_t Length = DVDGetLength(&Info) < sizeof(Bytes) ? DVDGetLength(&Info) : uint32_t(sizeof(Bytes));
    DVDRead(&Info, Bytes, INT(Length), 0);
    DVDClose(&Info);
    if (Length < sizeof(Bytes)) BudgetFileShortLength = INT(Length);
    for (INT i = 0; i < NUM_SIZE_CLASSES; ++i) {
      Units[i] = INT(HostReadBE32(Bytes + 4 * i));
      BudgetValuesOutOfRange += Units[i] < 0 || Units[i] > MAX_UNIT_BUDGET;
    }
  } else {
    memset(Units, 0, NUM_SIZE_CLASSES * sizeof(INT));
    for (const auto& B : BuiltInBudgets) Units[B[0] / 4 - 1] = B[1];
  }
  for (INT i = 0; i < NUM_SIZE_CLASSES; ++i) {
    if (Units[i] < 0)
      Units[i] = 0;
    else if (Units[i] > MAX_UNIT_BUDGET)
      Units[i] = MAX_UNIT_BUDGET;
    else
      Units[i] &= ~31;
  }
  return Found;
}

void FMallocOrb::Init(bool, bool) {
  AllocThread = OSGetCurrentThread();
  GDirectMalloc = this;
  memset(GDirectSmall, 0, sizeof(GDirectSmall));
  MallocMEM1.Init();

  INT Units[NUM_SIZE_CLASSES];
  bBudgetFromFile = LoadUnitAllocatorSizes(Units);

  BYTE* const Lo = static_cast<BYTE*>(OSGetMEM1ArenaLo());
  BYTE* const Hi = static_cast<BYTE*>(OSGetMEM1ArenaHi());
  Mem1Base = Lo;
  Mem2Base = OSGetMEM2ArenaLo();
  // The last 1024 bytes of MEM1 are held back from the unit heaps.
  SQWORD Remaining = SQWORD(Hi - Lo) - 1024;
  BYTE* Cursor = Lo;

  memset(SizeClassToHeap, NO_HEAP, sizeof(SizeClassToHeap));
  NumHeaps = 0;
  for (INT i = 0; i < NUM_SIZE_CLASSES && NumHeaps < MAX_UNIT_HEAPS; ++i) {
    if (Units[i] < 64) continue;
    const DWORD UnitSize = 4 * (i + 1);
    // Host: 16 where the console aligns units to 4 (pointers are 8 bytes here).
    const INT Alignment = UnitSize % 32 == 0 ? 32 : 16;
    const DWORD HeapSize = MEMCalcHeapSizeForUnitHeap(UnitSize, DWORD(Units[i]), Alignment);
    if (HeapSize == 0 || SQWORD(HeapSize) >= Remaining) continue;
    MEMHeapHandle Heap = MEMCreateUnitHeapEx(Cursor, HeapSize, UnitSize, Alignment, 0);
    if (!Heap) continue;
    Remaining -= HeapSize;
    Cursor += HeapSize;
    Heaps[NumHeaps] = Heap;
    MEMInitAllocatorForUnitHeap(&Allocators[NumHeaps], Heap);
    SizeClassToHeap[i] = NumHeaps++;
  }

  // The rest of MEM1. Host: blocks aligned to 16 where the console aligns to 4.
  Heaps[NumHeaps] = MEMiCreateExpHeapFixedBins(Cursor, DWORD(Hi - Cursor));
  MEMInitAllocatorForExpHeap(&Allocators[NumHeaps], Heaps[NumHeaps], 16);
  const BYTE Mem1Heap = NumHeaps++;

  // All of MEM2.
  BYTE* const Lo2 = static_cast<BYTE*>(Mem2Base);
  BYTE* const Hi2 = static_cast<BYTE*>(OSGetMEM2ArenaHi());
  Heaps[NumHeaps] = MEMCreateExpHeapEx(Lo2, DWORD(Hi2 - Lo2), 0);
  MEMInitAllocatorForExpHeap(&Allocators[NumHeaps], Heaps[NumHeaps], 32);
  const BYTE Mem2Heap = NumHeaps++;

  for (INT i = 0; i < NUM_SIZE_CLASSES; ++i)
    if (SizeClassToHeap[i] == NO_HEAP) SizeClassToHeap[i] = (4 * (i + 1)) % 32 == 0 ? Mem2Heap : Mem1Heap;
  BuildUnitMap();
  ExpBase = Heaps[Mem1Heap] && Heaps[Mem2Heap] ? PTRINT(Heaps[Mem1Heap]) : ~PTRINT(0);
  Mem1ExpHeap = Heaps[Mem1Heap];
  Mem2ExpHeap = Heaps[Mem2Heap];
  Mem2ExpBase = PTRINT(Heaps[Mem2Heap]);
  Mem1Bins = ExpBase != ~PTRINT(0) ? MEMiGetExpHeapBins(Mem1ExpHeap) : nullptr;
  GDirectMem1Bins = Mem1Bins;
  for (INT i = 0; i < NUM_SIZE_CLASSES; ++i) {
    const INT Index = SizeClassToHeap[i];
    const DWORD Request = ExpRequest(Index, DWORD(4 * (i + 1)));
    const DWORD Usable = DWORD(MEMiExpHeapUsableSize(Request));
    const DWORD Alignment = Allocators[Index].heapParam1;
    FSizeClass& C = Classes[i];
    C = FSizeClass{};
    if (IsUnitHeap(Index)) {
      C.Heap = Heaps[Index];
    } else if (ExpBase != ~PTRINT(0)) {
      C.Request = _WORD(Request);
      C.Usable = _WORD(Usable);
      C.Alignment = _WORD(Alignment);
      C.Small = Index == Mem1Heap && Alignment == MEM_MIN_ALIGNMENT && Usable <= MEM_EXP_HEAP_SMALL_MAX;
      C.Heap = Heaps[Index];
    }
  }
  if (GDirectMalloc == this) {
    const bool Fixed = Mem1Bins && Mem1Bins == MEMiFixedExpHeapBins();
    for (INT i = 0; i < NUM_SIZE_CLASSES; ++i)
      GDirectSmall[i] = Fixed && Classes[i].Small ? FDirectSmallClass{Classes[i].Usable, Classes[i].Request}
                                                  : FDirectSmallClass{};
  }
  if (ExpBase != ~PTRINT(0)) {
    MEMiSetExpHeapFull(Mem1ExpHeap, HeapFull, this);
    MEMiSetExpHeapFull(Mem2ExpHeap, HeapFull, this);
  }
}

void* FMallocOrb::HeapFull(void* Self, uint32_t Request) { return static_cast<FMallocOrb*>(Self)->MallocFallback(Request); }

void FMallocOrb::BuildUnitMap() {
  // The heaps lie in rising address order (Init builds them so), so the heap
  // holding an address is the last one starting at or below it.
  const PTRINT Base = PTRINT(Heaps[0]);
  const PTRINT Span = PTRINT(Heaps[GetMEM1HeapIndex()]) - Base;
  UnitBase = Base;
  UnitSpan = Span;
  UnitMapShift = 0;
  while ((Span >> UnitMapShift) >= UNIT_MAP_SIZE) UnitMapShift++;
  INT Heap = 0;
  for (INT Chunk = 0; Chunk < UNIT_MAP_SIZE; Chunk++) {
    const PTRINT At = Base + (PTRINT(Chunk) << UnitMapShift);
    while (Heap + 1 < GetMEM1HeapIndex() && PTRINT(Heaps[Heap + 1]) <= At) Heap++;
    UnitMap[Chunk] = BYTE(Heap);
  }
}

void FMallocOrb::Exit() {
  if (GDirectMalloc == this) {
    GDirectMalloc = nullptr;
    GDirectMem1Bins = nullptr;
    memset(GDirectSmall, 0, sizeof(GDirectSmall));
  }
  if (!NumHeaps) return;
  for (INT i = 0; i < NumHeaps - 2; ++i) MEMDestroyUnitHeap(Heaps[i]);
  MEMDestroyExpHeap(Heaps[NumHeaps - 2]);
  MEMDestroyExpHeap(Heaps[NumHeaps - 1]);
  OSSetMEM1ArenaLo(Mem1Base);
  OSSetMEM2ArenaLo(Mem2Base);
  NumHeaps = 0;
  UnitBase = UnitSpan = 0;
  ExpBase = Mem2ExpBase = ~PTRINT(0);
  Mem1ExpHeap = Mem2ExpHeap = nullptr;
  Mem1Bins = nullptr;
  memset(SizeClassToHeap, NO_HEAP, sizeof(SizeClassToHeap));
  memset(Heaps, 0, sizeof(Heaps));
  memset(Classes, 0, sizeof(Classes));
  MallocMEM1.Exit();
}

INT FMallocOrb::GetAllocatorIndex(DWORD Size) const {
  // A request of 0 bytes is served as one of the smallest class.
  if (Size <= MAX_UNIT_SIZE) return SizeClassToHeap[Size ? (Size + 3) / 4 - 1 : 0];
  return ExpHeapFor(Size);
}

INT FMallocOrb::GetMEMIdx(const void* Ptr) const {
  if (!NumHeaps) return INDEX_NONE;
  const PTRINT P = PTRINT(Ptr);
  // The last heap starting at or below Ptr (the first heap below them all).
  if (P >= PTRINT(Heaps[NumHeaps - 1])) return NumHeaps - 1;
  const INT Mem1 = GetMEM1HeapIndex();
  if (P >= PTRINT(Heaps[Mem1])) return Mem1;
  if (P < PTRINT(Heaps[0])) return 0;
  return UnitHeapOf(P);
}

inline INT FMallocOrb::UnitHeapOf(PTRINT P) const {
  // The map gives the last heap starting at or below the chunk's first byte;
  // heaps starting later in the chunk are stepped over.
  INT Index = UnitMap[(P - UnitBase) >> UnitMapShift];
  while (Index + 1 < NumHeaps - 2 && PTRINT(Heaps[Index + 1]) <= P) Index++;
  return Index;
}

DWORD FMallocOrb::GetAllocSize(const void* Ptr) const {
  if (!Ptr || !NumHeaps) return 0;
  const INT Index = GetMEMIdx(Ptr);
  return IsUnitHeap(Index) ? MEMGetMemBlockSizeForUnitHeap(Heaps[Index]) : MEMGetSizeForMBlockExpHeap(Ptr);
}

// An expanded heap, called as its allocator would call it (with the allocator's alignment).
void* FMallocOrb::TryHeap(INT Index, DWORD Size) {
  return MEMAllocFromExpHeapEx(Heaps[Index], Size, int(Allocators[Index].heapParam1));
}

void* FMallocOrb::Malloc(DWORD Size, const TCHAR*) { return MallocDirect(Size, Mem1Bins); }

void* FMallocOrb::MallocSlow(DWORD Size) {
  if (!NumHeaps || Size > MAX_REQUEST) return nullptr;
  // A request of 0 bytes gets a block of the smallest class (never size class -1).
  if (!Size) Size = 1;
  const INT Index = GetAllocatorIndex(Size);
  // A unit heap is taken from directly: its allocator would only check that the
  // request (its unit size) fits a unit.
  if (IsUnitHeap(Index))
    if (void* Block = MEMiAllocUnit(Heaps[Index])) return Block;
  const DWORD Request = IsUnitHeap(Index) ? MEMGetMemBlockSizeForUnitHeap(Heaps[Index]) : ExpRequest(Index, Size);
  if (!IsUnitHeap(Index))
    if (void* Block = TryHeap(Index, Request)) return Block;
  return MallocFallback(Request);
}

void* FMallocOrb::MallocFallback(DWORD Request) {
  // The heap is full: multiples of 32 go to MEM2, anything else to MEM1 and then MEM2.
  const INT Mem1 = GetMEM1HeapIndex(), Mem2 = GetMEM2HeapIndex();
  void* Block = nullptr;
  if (Request % 32 == 0) {
    Block = TryHeap(Mem2, Request);
  } else {
    Block = TryHeap(Mem1, Request);
    if (!Block) {
      Request = Align(Request, 32);
      Block = TryHeap(Mem2, Request);
    }
  }
  if (!Block && GMallocFlushMemory) {
    GMallocFlushMemory();
    Block = TryHeap(Mem2, Request);
  }
  return Block;
}

void FMallocOrb::Free(void* Ptr) { FreeDirect(Ptr); }

void FMallocOrb::FreeSlow(void* Ptr) {
  if (!Ptr || !NumHeaps) return;
  const INT Index = GetMEMIdx(Ptr);
  if (IsUnitHeap(Index))
    MEMiFreeUnitToHeap(Heaps[Index], Ptr);
  else
    MEMFreeToExpHeap(Heaps[Index], Ptr);  // what its allocator does
}

void* FMallocOrb::Realloc(void* Ptr, DWORD Size, const TCHAR*) {
  // GMalloc is this allocator whenever it is in use; calling our own Malloc and
  // Free keeps an instance that is not GMalloc (tests) self-contained.
  if (!Ptr) return Size ? Malloc(Size) : nullptr;
  if (!Size) {
    Free(Ptr);
    return nullptr;
  }
  if (!NumHeaps || Size > MAX_REQUEST) return nullptr;
  const INT New = GetAllocatorIndex(Size);
  const INT Cur = GetMEMIdx(Ptr);
  if (Cur == New) {
    if (IsUnitHeap(New)) return Ptr;
    if (MEMGetSizeForMBlockExpHeap(Ptr) == Size) return Ptr;
    if (MEMResizeForMBlockExpHeap(Heaps[Cur], Ptr, ExpRequest(New, Size))) return Ptr;
  }
  void* Moved = Malloc(Size);
  // Without a new block the data cannot move: the old block stays as it was.
  if (!Moved) return nullptr;
  // The old block's size and its heap's free, with the heap already known.
  const bool Unit = IsUnitHeap(Cur);
  const DWORD Old = Unit ? MEMGetMemBlockSizeForUnitHeap(Heaps[Cur]) : MEMGetSizeForMBlockExpHeap(Ptr);
  memcpy(Moved, Ptr, Old < Size ? Old : Size);
  if (Unit)
    MEMiFreeUnitToHeap(Heaps[Cur], Ptr);
  else
    MEMFreeToExpHeap(Heaps[Cur], Ptr);
  return Moved;
}

FMallocOrbExpHeap::FMallocOrbExpHeap(INT InBank, INT InSize)
    : Bank(InBank), Size(InSize), Allocator(), Heap(nullptr), Base(nullptr), GetArenaLo(nullptr),
      GetArenaHi(nullptr), SetArenaLo(nullptr), SetArenaHi(nullptr) {
  if (Bank == 1) {
    GetArenaLo = OSGetMEM1ArenaLo;
    GetArenaHi = OSGetMEM1ArenaHi;
    SetArenaLo = OSSetMEM1ArenaLo;
    SetArenaHi = OSSetMEM1ArenaHi;
  } else if (Bank == 2) {
    GetArenaLo = OSGetMEM2ArenaLo;
    GetArenaHi = OSGetMEM2ArenaHi;
    SetArenaLo = OSSetMEM2ArenaLo;
    SetArenaHi = OSSetMEM2ArenaHi;
  }
}

void FMallocOrbExpHeap::Init(bool, bool) {
  if (!GetArenaLo || Heap || Size < -1) return;
  BYTE* const Lo = static_cast<BYTE*>(GetArenaLo());
  BYTE* const ArenaHi = static_cast<BYTE*>(GetArenaHi());
  if (Size != -1 && Size > ArenaHi - Lo) return;
  BYTE* const Hi = Size == -1 ? ArenaHi : Lo + Size;
  Heap = MEMCreateExpHeapEx(Lo, DWORD(Hi - Lo), 0);
  if (!Heap) return;
  Base = Lo;
  MEMInitAllocatorForExpHeap(&Allocator, Heap, 32);
  SetArenaLo(Hi);
}

void FMallocOrbExpHeap::Exit() {
  if (!Heap) return;
  MEMDestroyExpHeap(Heap);
  Heap = nullptr;
  SetArenaLo(Base);
}

void* FMallocOrbExpHeap::Malloc(DWORD InSize, const TCHAR*) {
  return Heap ? MEMAllocFromAllocator(&Allocator, InSize) : nullptr;
}

void FMallocOrbExpHeap::Free(void* Ptr) {
  if (Ptr && Heap) MEMFreeToAllocator(&Allocator, Ptr);
}

void* FMallocOrbExpHeap::Realloc(void* Ptr, DWORD InSize, const TCHAR*) {
  if (!Ptr || !InSize || !Heap) return nullptr;
  return MEMResizeForMBlockExpHeap(Heap, Ptr, InSize) ? Ptr : nullptr;
}

void* appPreInitMalloc(DWORD Size, EOrbMemBank Bank, INT) {
  const bool Mem1 = Bank == ORBMEM_MEM1;
  const PTRINT Lo = PTRINT(Mem1 ? OSGetMEM1ArenaLo() : OSGetMEM2ArenaLo());
  const PTRINT Hi = PTRINT(Mem1 ? OSGetMEM1ArenaHi() : OSGetMEM2ArenaHi());
  const PTRINT Start = (Lo + 31) & ~PTRINT(31);
  const PTRINT End = (Start + Size + 31) & ~PTRINT(31);
  // A block past the arena's high bound would overlap memory that is not ours.
  if (End > Hi) return nullptr;
  if (Mem1)
    OSSetMEM1ArenaLo(reinterpret_cast<void*>(End));
  else
    OSSetMEM2ArenaLo(reinterpret_cast<void*>(End));
  return reinterpret_cast<void*>(Start);
}
