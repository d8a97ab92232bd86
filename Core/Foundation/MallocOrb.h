// The console allocator. `FMallocOrb` keeps up to 253 unit heaps in MEM1, one per
// 4-byte size class up to 1024 bytes, sized per map from the heap budget file
// "/Mem/<map>.mem" on the disc, and two expanded heaps: the rest of MEM1 and all of
// MEM2. `Init` builds the heaps at the start of an engine life, `Exit` gives the
// arenas back at its end. No locks: the main thread allocates.
//
// Host rules: the global operator new stays the C++ runtime's (engine types use
// FEngineAllocated); every alignment is at least 16, so a unit heap's units lie
// at least 16 bytes apart while its size class keeps the unit size 4·(i+1).
#pragma once

#include "Core/Foundation/Malloc.h"
#include "Platform/MEM/MEM.h"

struct MEMiExpHeapBins;

struct OSThread;

// Banks for appPreInitMalloc: 0 is MEM1, any other value MEM2.
enum EOrbMemBank { ORBMEM_MEM1 = 0, ORBMEM_MEM2 = 1 };

class FMallocOrb final : public FMalloc {
public:
  enum {
    NUM_SIZE_CLASSES = 256,  // class i holds blocks of up to 4·(i+1) bytes
    MAX_UNIT_HEAPS = 253,
    MAX_HEAPS = 258,
    MAX_UNIT_SIZE = 1024,
    MAX_UNIT_BUDGET = 196608,
    NO_HEAP = 0xFF,
  };

  FMallocOrb();

  void Free(void* Ptr) override;
  // Builds every heap; the arguments are not used.
  void Init(bool Reset = false, bool Unused = false) override;
  // Destroys the heaps and sets both arenas' low bounds back to where Init found them.
  void Exit() override;
  // A block of at least Size bytes (a size of 0 counts as 1, the smallest class), or null.
  void* Malloc(DWORD Size, const TCHAR* Tag = nullptr) override;
  // The block resized (possibly moved), or null. When a moved block cannot be had
  // the old block stays as it was.
  void* Realloc(void* Ptr, DWORD Size, const TCHAR* Tag = nullptr) override;

  // The heap that serves a request of Size bytes.
  INT GetAllocatorIndex(DWORD Size) const;
  // The heap that holds Ptr.
  INT GetMEMIdx(const void* Ptr) const;
  // The usable size of a block: the unit size for a unit heap (0 for null).
  DWORD GetAllocSize(const void* Ptr) const;
  // Fills the 256 unit budgets from the budget file named after the command line
  // (built-in budgets when it is missing) and clamps them. Returns true when the
  // file was read.
  UBOOL LoadUnitAllocatorSizes(INT* Units);
  // The budget file's disc path for a command line: "/Mem/" + the characters before
  // the first "?", blank, "." or the end (at most 246) + ".mem".
  static void GetUnitBudgetPath(const TCHAR* CmdLine, TCHAR (&Path)[256]);

  INT GetMEM1HeapIndex() const { return NumHeaps - 2; }
  INT GetMEM2HeapIndex() const { return NumHeaps - 1; }

  // The heaps in building order: unit heaps, then the MEM1 and MEM2 expanded heaps.
  BYTE NumHeaps;
  BYTE SizeClassToHeap[NUM_SIZE_CLASSES];
  MEMHeapHandle Heaps[MAX_HEAPS];
  MEMAllocator Allocators[MAX_HEAPS];
  // Whether the last Init took its budgets from the disc (for the start-up log).
  UBOOL bBudgetFromFile;
  // What was wrong with the budget file the last Init read: its length when
  // shorter than the table (else -1), and how many values lay outside
  // 0..MAX_UNIT_BUDGET. The table is used as read either way; the start-up
  // log tells of it, as the allocator itself cannot log.
  INT BudgetFileShortLength;
  INT BudgetValuesOutOfRange;
  // True when the last budget file read was short or held values out of range.
  UBOOL BudgetFileDamaged() const { return BudgetFileShortLength >= 0 || BudgetValuesOutOfRange > 0; }

private:
  // Malloc's and Free's steps, also inline in appMalloc and appFree.
  friend void* appMalloc(DWORD Size, const TCHAR* Tag);
  friend void appFree(void* Ptr);
  // SmallBins: the MEM1 expanded heap's bins (Mem1Bins), read by appMalloc
  // from a fixed address rather than through the allocator.
  [[gnu::always_inline]] inline void* MallocDirect(DWORD Size, MEMiExpHeapBins* const& SmallBins);
  [[gnu::always_inline]] inline void FreeDirect(void* Ptr);
  void* TryHeap(INT Index, DWORD Size);
  UBOOL IsUnitHeap(INT Index) const { return Index < NumHeaps - 2; }
  // The unit heap holding Ptr, which lies in the unit heaps' range.
  INT UnitHeapOf(PTRINT Ptr) const;
  // The expanded heap that serves a request of more than MAX_UNIT_SIZE bytes.
  INT ExpHeapFor(DWORD Size) const {
    return Size >= 16384 || Size % 32 == 0 ? GetMEM2HeapIndex() : GetMEM1HeapIndex();
  }
  // What expanded heap Index is asked for a request of Size bytes: the size
  // rounded up to 4 in MEM1, to 32 in MEM2.
  DWORD ExpRequest(INT Index, DWORD Size) const {
    return Index == GetMEM1HeapIndex() ? (Size + 3) & ~3u : (Size + 31) & ~31u;
  }
  // Malloc's view of the size classes, kept by Init: the unit heap of a class
  // that has one (Alignment 0); for a class an expanded heap serves (both
  // expanded heaps built), the heap, what it is asked for (any size of the
  // class rounds to the same request, at most MAX_UNIT_SIZE), the usable size
  // that gives and its allocator's alignment. A class that the MEM1 heap's
  // small allocation serves (the minimum alignment, a usable size up to
  // MEM_EXP_HEAP_SMALL_MAX) has Small set: it is asked of Mem1Bins. All null
  // before Init.
  struct FSizeClass {
    MEMHeapHandle Heap;
    _WORD Request;
    _WORD Usable;  // the expanded heap's usable size for Request
    _WORD Alignment;
    _WORD Small;
  };
  FSizeClass Classes[NUM_SIZE_CLASSES];
  // What an expanded heap's unchecked allocation answers when full (set on
  // both by Init): MallocFallback of Self.
  static void* HeapFull(void* Self, uint32_t Request);
  // Malloc and Free past the fast paths.
  void* MallocSlow(DWORD Size);
  void FreeSlow(void* Ptr);
  // The heaps after the one that serves a request (full): Request is what that heap was asked for.
  void* MallocFallback(DWORD Request);
  // The start of the MEM1 expanded heap when both expanded heaps were built
  // (Malloc and Free then call them directly), else the highest address.
  PTRINT ExpBase;
  // Free's view of the expanded heaps, kept by Init so a free reads neither
  // NumHeaps nor the heap list: the start of the MEM2 heap, and the two heaps.
  PTRINT Mem2ExpBase;
  MEMHeapHandle Mem1ExpHeap;
  MEMHeapHandle Mem2ExpHeap;
  // The MEM1 expanded heap's bins when both expanded heaps were built, else null.
  MEMiExpHeapBins* Mem1Bins;
  // The arena low bounds that Init found, given back by Exit.
  void* Mem1Base;
  void* Mem2Base;
  // GetMEMIdx's map of the unit heaps' range: for each chunk of 2^UnitMapShift
  // bytes from the first heap on, the last heap starting at or below the chunk's
  // first byte. Built by Init.
  enum { UNIT_MAP_SIZE = 1024 };
  BYTE UnitMap[UNIT_MAP_SIZE];
  BYTE UnitMapShift;
  // The unit heaps' range: from the first heap's start, UnitSpan bytes (0 without unit heaps).
  PTRINT UnitBase;
  PTRINT UnitSpan;
  void BuildUnitMap();
};

// An allocator over one expanded heap of fixed size taken from one bank's arena
// (1 = MEM1, 2 = MEM2); a size of -1 takes everything up to the arena's high bound.
class FMallocOrbExpHeap : public FMalloc {
public:
  FMallocOrbExpHeap(INT InBank, INT InSize);

  void Free(void* Ptr) override;
  // Takes the heap from the bottom of the bank's arena. When the arena is too small
  // no heap is built and every Malloc fails.
  void Init(bool Reset = false, bool Unused = false) override;
  // Destroys the heap and sets the arena's low bound back to where the heap began.
  void Exit() override;
  // A 32-byte aligned block, or null.
  void* Malloc(DWORD Size, const TCHAR* Tag = nullptr) override;
  // Resizes in place only: Ptr when the block could be resized to Size, else null
  // (the block unchanged). A null Ptr or a Size of 0 gives null and frees nothing.
  void* Realloc(void* Ptr, DWORD Size, const TCHAR* Tag = nullptr) override;

  INT Bank;
  INT Size;
  MEMAllocator Allocator;
  MEMHeapHandle Heap;
  void* Base;
  void* (*GetArenaLo)();
  void* (*GetArenaHi)();
  void (*SetArenaLo)(void*);
  void (*SetArenaHi)(void*);
};

// Size of the MEM1 heap beside the console allocator: 1,572,864 bytes plus 128.
constexpr INT kMem1HeapSize = 1572992;

// The MEM1 heap used by the home-menu module loader and the renderer's vertex
// ring; FMallocOrb::Init builds it at the bottom of MEM1 and Exit gives it back.
extern FMallocOrbExpHeap MallocMEM1;

// The thread that ran FMallocOrb::Init (the main thread).
extern OSThread* AllocThread;

// Asked to release memory when every heap is exhausted, before one last try. The
// audio device installs it; null while there is none.
extern void (*GMallocFlushMemory)();

// Carves Size bytes from the bottom of a bank's arena before any heap exists:
// the start rounded up to 32, the arena's low bound moved past the block rounded
// up to 32. Never freed. Null when the arena is too small. The tag is not used.
void* appPreInitMalloc(DWORD Size, EOrbMemBank Bank, INT Tag = 0);
