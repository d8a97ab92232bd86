// The memory cache: derived data that can be rebuilt at any time (per-class
// input tables, light-map texels, relevant-light lists), kept in one fixed
// block of memory under 64-bit ids.
//
// Use: `Get` an id; on a miss `Create` it (which evicts the cheapest run of
// neighbouring entries large enough), fill it, and `Unlock` the item before the
// next `Tick`. An entry's cost starts at its size and decays with every tick it
// goes unused, so old, cheap entries go first; a locked entry is never evicted.
// Nothing is allocated after `Init`. No locking: main thread only.
#pragma once

#include "Core/Foundation/CoreTypes.h"

class FOutputDevice;

class FArchive;

class FMemCache {
public:
  // Added to an entry's cost while it is locked.
  enum { COST_LOCKED = 0x01000000 };
  enum { NUM_BUCKETS = 2048 };

  // One stretch of cache memory; it ends where the next record in memory order begins.
  class FCacheItem {
  public:
    QWORD Id;                   // 0 marks free space
    BYTE* Data;                 // start of the stretch
    _WORD Time;                 // cache time (low 16 bits) of the last Get through the buckets, or the Create
    BYTE Segment;               // segment the stretch belongs to
    INT Cost;                   // value of the entry; COST_LOCKED is added while locked
    FCacheItem* NextInMemory;   // next record in memory order (spare records are linked through it too)
    FCacheItem* PrevInMemory;   // previous record in memory order
    FCacheItem* NextInBucket;   // next record of the same hash bucket

    // Ends the lock of one Get or Create.
    void Unlock() { Cost -= COST_LOCKED; }
    QWORD GetId() const { return Id; }
    INT GetSize() const { return INT(NextInMemory->Data - Data); }
    UBOOL IsLocked() const { return Cost >= COST_LOCKED; }
  };

  // Receives the lines of a cache dump, one per record.
  typedef void (*FDumpLineFunc)(const TCHAR* Line, void* Context);
  // Where a Create that finds no room writes the dump; null discards it. The
  // log device sets it when it exists.
  static FDumpLineFunc FailureLog;
  static void* FailureLogContext;

  FMemCache() = default;
  FMemCache(const FMemCache&) = delete;
  FMemCache& operator=(const FMemCache&) = delete;

  // Sets the cache up over Mem (or CacheSize bytes from GMalloc when Mem is
  // null) with MaxItems records. SegSize 0 makes one segment; otherwise the
  // memory is cut into segments of SegSize bytes (the last one takes what
  // remains), and no entry spans two. There are at most 255 segments, and
  // MaxItems must exceed their number.
  void Init(INT CacheSize, INT MaxItems, void* Mem = nullptr, INT SegSize = 0);
  // Frees the records, and the cache memory when FreeMemory is nonzero.
  void Exit(INT FreeMemory);

  // The entry's data aligned to Alignment, locked, with Item set to its
  // record; null (and Item null) when the id is not cached.
  BYTE* Get(QWORD Id, FCacheItem*& Item, INT Alignment = 16);
  // Makes a locked entry of CreateSize bytes and returns its data aligned to
  // Alignment. Null (and Item null) when no run of unlocked entries in one
  // segment is large enough; the cache is then unchanged and its dump goes to
  // FailureLog. Id 0 (free space) is refused as well.
  BYTE* Create(QWORD Id, FCacheItem*& Item, INT CreateSize, INT Alignment = 16, INT SafetyPad = 0);
  // Mask 0xFFFFFFFF frees the entry of exactly this id (a locked one stays in
  // memory, no longer found, until evicted). Any other mask frees every
  // unlocked entry whose low id word matches Id's under Mask; Id 0 frees every
  // unlocked entry.
  void Flush(QWORD Id = 0, DWORD Mask = 0, INT Ignored = 0);
  // Once per engine tick: ages every entry not used since the last tick.
  void Tick();

  // Writes one line per record: "%02X [%i]: %s" with the id's low byte, the
  // length, and Locked, Empty, Fresh or Stale.
  void Dump(FDumpLineFunc Func, void* Context) const;
  // The console command "DUMPCACHE": the dump, one line each to Ar. Non-zero
  // when the command was this one.
  UBOOL Exec(const TCHAR* Cmd, FOutputDevice& Ar);
  // Walks records, spare list and buckets; true when every invariant holds.
  UBOOL CheckState() const;

  UBOOL IsInitialized() const { return Initialized; }
  FCacheItem* GetFirstItem() const { return FirstItem; }
  FCacheItem* GetEndItem() const { return EndItem; }
  DWORD GetTime() const { return Time; }
  INT GetNumGets() const { return NumGets; }
  INT GetNumCreates() const { return NumCreates; }

  friend FArchive& operator<<(FArchive& Ar, FMemCache& Cache);

private:
  UBOOL Initialized = 0;
  DWORD Time = 0;  // advanced by Tick
  QWORD RecentId = 0;
  FCacheItem* RecentItem = nullptr;
  FCacheItem* ItemStore = nullptr;
  FCacheItem* FirstItem = nullptr;
  FCacheItem* EndItem = nullptr;
  FCacheItem* SpareItems = nullptr;
  FCacheItem* Buckets[NUM_BUCKETS] = {};
  BYTE* Memory = nullptr;
  INT NumGets = 0;
  INT NumCreates = 0;
  INT MaxItems = 0;
  INT Size = 0;

  static INT Bucket(QWORD Id) {
    const DWORD L = DWORD(Id);
    return INT(((L >> 24) ^ L ^ (L >> 12)) & (NUM_BUCKETS - 1));
  }
  UBOOL CreateNewFreeSpace(BYTE* Start, FCacheItem* Prev, FCacheItem* Next, INT Segment);
  void MergeWithNext(FCacheItem* Item);
  FCacheItem* FlushItem(FCacheItem* Item);
  void Unhash(FCacheItem* Item);
};

// The engine's cache: 25600 bytes and 4096 records from the engine's set-up.
extern FMemCache GCache;
