#include "Core/Foundation/MemCache.h"

#include "Core/Foundation/Archive.h"
#include "Core/Foundation/Malloc.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Foundation/Parse.h"

#include <cstdio>

FMemCache GCache;

FMemCache::FDumpLineFunc FMemCache::FailureLog = nullptr;
void* FMemCache::FailureLogContext = nullptr;

static inline PTRINT AlignUp(const BYTE* Ptr, INT Alignment) {
  return (PTRINT(Ptr) + PTRINT(Alignment - 1)) & ~PTRINT(Alignment - 1);
}

void FMemCache::Init(INT CacheSize, INT InMaxItems, void* Mem, INT SegSize) {
  Size = CacheSize;
  MaxItems = InMaxItems;
  RecentId = 0;
  RecentItem = nullptr;
  Memory = Mem ? static_cast<BYTE*>(Mem) : static_cast<BYTE*>(appMalloc(DWORD(CacheSize), "FMemCache"));

  // Every record starts on the spare list, in array order.
  ItemStore = static_cast<FCacheItem*>(appMalloc(DWORD(sizeof(FCacheItem) * SIZE_T(MaxItems)), "FMemCacheItems"));
  SpareItems = nullptr;
  for (INT i = MaxItems - 1; i >= 0; i--) {
    ItemStore[i].NextInMemory = SpareItems;
    SpareItems = &ItemStore[i];
  }

  // One free record per segment; neighbours of different segments never merge.
  FirstItem = nullptr;
  FCacheItem* Last = nullptr;
  INT NumSegments = 0;
  if (SegSize == 0) {
    CreateNewFreeSpace(Memory, nullptr, nullptr, 0);
    NumSegments = 1;
  } else {
    for (SQWORD Start = 0; Start < CacheSize; Start += SegSize, NumSegments++) {
      CreateNewFreeSpace(Memory + Start, Last, nullptr, NumSegments);
      Last = Last ? Last->NextInMemory : FirstItem;
    }
  }
  Last = FirstItem;
  while (Last && Last->NextInMemory) Last = Last->NextInMemory;

  // The closing record: zero length at the end, in a segment of its own.
  EndItem = SpareItems;
  SpareItems = EndItem->NextInMemory;
  EndItem->Id = 0;
  EndItem->Data = Memory + CacheSize;
  EndItem->Time = 0;
  EndItem->Segment = BYTE(NumSegments);
  EndItem->Cost = 0;
  EndItem->NextInMemory = nullptr;
  EndItem->PrevInMemory = Last;
  EndItem->NextInBucket = nullptr;
  if (Last)
    Last->NextInMemory = EndItem;
  else
    FirstItem = EndItem;

  for (INT i = 0; i < NUM_BUCKETS; i++) Buckets[i] = nullptr;
  Initialized = 1;
}

void FMemCache::Exit(INT FreeMemory) {
  if (!Initialized) return;
  appFree(ItemStore);
  ItemStore = nullptr;
  FirstItem = nullptr;
  EndItem = nullptr;
  // Nothing may point into the freed records: a later Get misses cleanly.
  SpareItems = nullptr;
  RecentId = 0;
  RecentItem = nullptr;
  for (INT i = 0; i < NUM_BUCKETS; i++) Buckets[i] = nullptr;
  if (FreeMemory) appFree(Memory);
  Memory = nullptr;
  Initialized = 0;
}

UBOOL FMemCache::CreateNewFreeSpace(BYTE* Start, FCacheItem* Prev, FCacheItem* Next, INT Segment) {
  // A free predecessor already reaches up to Next.
  if (Prev && !Prev->Id && Prev->Segment == Segment) return 1;
  if (Next && !Next->Id && Next->Segment == Segment) {
    Next->Data = Start;
    return 1;
  }
  if (!SpareItems) return 0;
  FCacheItem* Item = SpareItems;
  SpareItems = Item->NextInMemory;
  Item->Id = 0;
  Item->Data = Start;
  Item->Time = 0;
  Item->Segment = BYTE(Segment);
  Item->Cost = 0;
  Item->NextInBucket = nullptr;
  Item->PrevInMemory = Prev;
  Item->NextInMemory = Next;
  if (Prev)
    Prev->NextInMemory = Item;
  else
    FirstItem = Item;
  if (Next) Next->PrevInMemory = Item;
  return 1;
}

void FMemCache::MergeWithNext(FCacheItem* Item) {
  FCacheItem* Next = Item->NextInMemory;
  Item->NextInMemory = Next->NextInMemory;
  if (Item->NextInMemory) Item->NextInMemory->PrevInMemory = Item;
  Next->NextInMemory = SpareItems;
  SpareItems = Next;
}

FMemCache::FCacheItem* FMemCache::FlushItem(FCacheItem* Item) {
  if (Item->IsLocked()) return Item->NextInMemory;
  Item->Id = 0;
  Item->Cost = 0;
  FCacheItem* Prev = Item->PrevInMemory;
  if (Prev && !Prev->Id && Prev->Segment == Item->Segment) {
    MergeWithNext(Prev);
    Item = Prev;
  }
  FCacheItem* Next = Item->NextInMemory;
  if (Next && !Next->Id && Next->Segment == Item->Segment) MergeWithNext(Item);
  return Item->NextInMemory;
}

// Removes exactly this record from its bucket, if it is there. By record, not
// by id: a locked record cut loose by Flush may share its id with a newer entry.
void FMemCache::Unhash(FCacheItem* Item) {
  for (FCacheItem** Link = &Buckets[Bucket(Item->Id)]; *Link; Link = &(*Link)->NextInBucket) {
    if (*Link == Item) {
      *Link = Item->NextInBucket;
      return;
    }
  }
}

BYTE* FMemCache::Get(QWORD Id, FCacheItem*& Item, INT Alignment) {
  NumGets++;
  // The most recent entry is answered without hashing; its time is not refreshed.
  if (Id == RecentId && RecentItem) {
    RecentItem->Cost += COST_LOCKED;
    Item = RecentItem;
    return reinterpret_cast<BYTE*>(AlignUp(RecentItem->Data, Alignment));
  }
  for (FCacheItem* Found = Buckets[Bucket(Id)]; Found; Found = Found->NextInBucket) {
    if (Found->Id == Id) {
      RecentId = Id;
      RecentItem = Found;
      Found->Time = _WORD(Time);
      Found->Cost += COST_LOCKED;
      Item = Found;
      return reinterpret_cast<BYTE*>(AlignUp(Found->Data, Alignment));
    }
  }
  Item = nullptr;
  return nullptr;
}

BYTE* FMemCache::Create(QWORD Id, FCacheItem*& Item, INT CreateSize, INT Alignment, INT SafetyPad) {
  NumCreates++;
  // Id 0 marks free space: an entry under it would be merged away while in use.
  if (!Id) {
    Item = nullptr;
    return nullptr;
  }

  // Slide a window of consecutive records over memory: grow it at the end; while
  // it holds the request, consider it and drop its first record. The cheapest
  // window within one segment wins, the first of equal ones; a window holding a
  // locked record never does.
  const SQWORD Need = SQWORD(CreateSize) + SafetyPad;
  FCacheItem* Best = nullptr;
  FCacheItem* BestLast = nullptr;
  SQWORD BestCost = COST_LOCKED;
  if (Initialized) {
    FCacheItem* First = FirstItem;
    SQWORD Cost = 0;
    for (FCacheItem* Last = FirstItem; Last != EndItem; Last = Last->NextInMemory) {
      Cost += Last->Cost;
      FCacheItem* After = Last->NextInMemory;
      while (First != After && SQWORD(PTRINT(After->Data)) - SQWORD(AlignUp(First->Data, Alignment)) >= Need) {
        if (First->Segment == Last->Segment && Cost < BestCost) {
          Best = First;
          BestLast = Last;
          BestCost = Cost;
        }
        Cost -= First->Cost;
        First = First->NextInMemory;
      }
    }
  }

  if (!Best) {
    // No run of unlocked entries is large enough: refuse, leaving the cache as it was.
    if (FailureLog) Dump(FailureLog, FailureLogContext);
    Item = nullptr;
    return nullptr;
  }

  // Merge the window into its first record, evicting what it held.
  while (BestLast != Best) {
    FCacheItem* Prev = BestLast->PrevInMemory;
    if (BestLast->Id) Unhash(BestLast);
    MergeWithNext(Prev);
    BestLast = Prev;
  }
  if (Best->Id) Unhash(Best);

  Best->Id = Id;
  Best->Time = _WORD(Time);
  Best->Cost = CreateSize + COST_LOCKED;
  Best->NextInBucket = Buckets[Bucket(Id)];
  Buckets[Bucket(Id)] = Best;

  BYTE* Result = reinterpret_cast<BYTE*>(AlignUp(Best->Data, Alignment));
  // Give back what lies beyond the entry, and a large alignment skip before it,
  // while spare records last; otherwise those bytes stay inside the entry.
  if (Best->NextInMemory->Data > Result + CreateSize)
    CreateNewFreeSpace(Result + CreateSize, Best, Best->NextInMemory, Best->Segment);
  if (Result - Best->Data >= 256 && CreateNewFreeSpace(Best->Data, Best->PrevInMemory, Best, Best->Segment))
    Best->Data = Result;

  Item = Best;
  RecentId = Id;
  RecentItem = Best;
  return Result;
}

void FMemCache::Flush(QWORD Id, DWORD Mask, INT Ignored) {
  RecentId = 0;
  RecentItem = nullptr;
  if (!Initialized) return;
  if (Id == 0) Mask = 0;
  if (Mask == 0xFFFFFFFF) {
    // Cut out of the bucket first: a locked record then stays in memory unfound.
    for (FCacheItem** Link = &Buckets[Bucket(Id)]; *Link; Link = &(*Link)->NextInBucket) {
      FCacheItem* Item = *Link;
      if (Item->Id == Id) {
        *Link = Item->NextInBucket;
        FlushItem(Item);
        return;
      }
    }
    return;
  }
  const DWORD Want = DWORD(Id) & Mask;
  for (FCacheItem* Item = FirstItem; Item != EndItem;) {
    if (Item->Id && (DWORD(Item->Id) & Mask) == Want && !Item->IsLocked()) {
      Unhash(Item);
      Item = FlushItem(Item);
    } else {
      Item = Item->NextInMemory;
    }
  }
}

void FMemCache::Tick() {
  RecentId = 0;
  RecentItem = nullptr;
  if (Initialized) {
    for (FCacheItem* Item = FirstItem; Item != EndItem; Item = Item->NextInMemory)
      if (Item->Id && Item->Time < Time) Item->Cost -= Item->Cost >> 5;
  }
  Time++;
}

void FMemCache::Dump(FDumpLineFunc Func, void* Context) const {
  if (!Initialized) return;
  for (const FCacheItem* Item = FirstItem; Item != EndItem; Item = Item->NextInMemory) {
    const TCHAR* State = Item->IsLocked() ? "Locked" : !Item->Id ? "Empty" : Time - Item->Time < 1 ? "Fresh" : "Stale";
    TCHAR Line[64];
    snprintf(Line, sizeof(Line), "%02X [%i]: %s", unsigned(Item->Id & 0xFF), Item->GetSize(), State);
    Func(Line, Context);
  }
}

UBOOL FMemCache::Exec(const TCHAR* Cmd, FOutputDevice& Ar) {
  if (!ParseCommand(&Cmd, "DUMPCACHE"))
    return 0;
  Dump([](const TCHAR* Line, void* Out) { ((FOutputDevice*)Out)->Log(Line); }, &Ar);
  return 1;
}

UBOOL FMemCache::CheckState() const {
  if (!Initialized) return 1;
  if (!FirstItem || !EndItem || FirstItem->PrevInMemory || FirstItem->Data != Memory) return 0;
  if (EndItem->NextInMemory || EndItem->Id || EndItem->Data != Memory + Size) return 0;

  // Memory order: linked both ways, tiling the memory, free neighbours merged.
  INT Records = 0;
  INT UsedRecords = 0;
  for (const FCacheItem* Item = FirstItem; Item != EndItem; Item = Item->NextInMemory) {
    if (++Records > MaxItems) return 0;
    const FCacheItem* Next = Item->NextInMemory;
    if (!Next || Next->PrevInMemory != Item || Next->Data < Item->Data || Next->Segment < Item->Segment) return 0;
    if (!Item->Id && !Next->Id && Next->Segment == Item->Segment) return 0;
    if (Item->Id) UsedRecords++;
  }
  Records++;  // the closing record

  INT Spares = 0;
  for (const FCacheItem* Item = SpareItems; Item; Item = Item->NextInMemory)
    if (++Spares > MaxItems) return 0;
  if (Records + Spares != MaxItems) return 0;

  // Buckets hold used records of memory order, each in its id's bucket. (A used
  // record may be missing from them: Flush cuts a locked one loose.)
  INT Hashed = 0;
  for (INT i = 0; i < NUM_BUCKETS; i++) {
    for (const FCacheItem* Item = Buckets[i]; Item; Item = Item->NextInBucket) {
      if (++Hashed > UsedRecords || !Item->Id || Bucket(Item->Id) != i) return 0;
      const FCacheItem* InMemory = FirstItem;
      while (InMemory != EndItem && InMemory != Item) InMemory = InMemory->NextInMemory;
      if (InMemory != Item) return 0;
    }
  }
  return 1;
}

FArchive& operator<<(FArchive& Ar, FMemCache& Cache) {
  Ar.CountBytes(sizeof(FMemCache), sizeof(FMemCache));
  Ar.CountBytes(sizeof(FMemCache::FCacheItem) * SIZE_T(Cache.MaxItems), sizeof(FMemCache::FCacheItem) * SIZE_T(Cache.MaxItems));
  Ar.CountBytes(SIZE_T(Cache.Size), SIZE_T(Cache.Size));
  return Ar;
}
