// The read-buffer cache. Engine code reads files in small pieces; devices want
// large aligned transfers. `FArchiveCachedReader` wraps a device reader, reads
// 32 KB blocks aligned to 32 KB, serves small reads out of them, and keeps up to
// 30 blocks for all cached readers together in one least-recently-used cache,
// `gpBufferCache`. A block is only found again by the reader that read it: the
// readers share capacity, not contents. Blocks unused for 30 seconds go at the
// next `ExpireAll` (once per engine tick). Everything here belongs to one thread.
#pragma once

#include "Core/Foundation/Archive.h"

class FOutputDevice;

// Buffers that device transfers read into: 32-byte aligned (the disc's rule),
// from GMalloc. Null when the memory cannot be had.
BYTE* appMallocTransferBuffer(DWORD Size);
void appFreeTransferBuffer(void* Buffer);

// One block read from a file.
struct ReadBuffer : public FEngineAllocated {
  enum { BLOCK_SIZE = 32768 };

  // Allocates InSize bytes (raised to a multiple of 32); Data is null when the
  // memory cannot be had.
  ReadBuffer(INT InOffset, INT InSize);
  ~ReadBuffer();
  ReadBuffer(const ReadBuffer&) = delete;
  ReadBuffer& operator=(const ReadBuffer&) = delete;

  // True when [Position, Position + Count) lies inside the block.
  UBOOL ContainsData(INT Position, INT Count) const {
    return Offset <= Position && (SQWORD)Position + Count <= (SQWORD)Offset + Size;
  }

  INT Offset;
  BYTE* Data;
  INT Size;
  UBOOL InCache = 0;
  INT LastUsed;  // whole seconds of the platform clock when made or last read from
};

template <class V>
class MatchFunctor {
public:
  virtual ~MatchFunctor() = default;
  virtual INT operator()(V Value) = 0;
};

class ReadBufferMatchFunctor : public MatchFunctor<ReadBuffer*> {
public:
  ReadBufferMatchFunctor(INT InPosition, INT InCount) : Position(InPosition), Count(InCount) {}
  INT operator()(ReadBuffer* Buffer) override { return Buffer->ContainsData(Position, Count); }

private:
  INT Position;
  INT Count;
};

// A least-recently-used cache of (key, value) entries with several entries per
// key. The use order runs from the front (inserted or found last) to the back
// (next to go); each key's entries are searched in the order they were inserted.
// Values are never freed by the cache unless asked (removeAll).
template <class K, class V>
class TCache : public FEngineAllocated {
public:
  struct FEntry : public FEngineAllocated {
    K Key;
    V Value;
    FEntry* UsePrev = nullptr;  // towards the front
    FEntry* UseNext = nullptr;
    FEntry* IndexPrev = nullptr;  // insertion order
    FEntry* IndexNext = nullptr;
  };

  explicit TCache(DWORD InCapacity) : Capacity(InCapacity) {}
  ~TCache() {
    while (UseFront) remove(UseFront);
  }
  TCache(const TCache&) = delete;
  TCache& operator=(const TCache&) = delete;

  // Adds the entry at the front. When the cache then holds more than its capacity
  // the back entry is removed and reported through the out parameters.
  void insert(const K& Key, const V& Value, UBOOL& bEvicted, K& EvictedKey, V& EvictedValue) {
    FEntry* E = new FEntry;
    E->Key = Key;
    E->Value = Value;
    LinkUseFront(E);
    E->IndexPrev = IndexBack;
    if (IndexBack)
      IndexBack->IndexNext = E;
    else
      IndexFront = E;
    IndexBack = E;
    ++Count;
    bEvicted = 0;
    if (Count > Capacity && UseBack) {
      bEvicted = 1;
      EvictedKey = UseBack->Key;
      EvictedValue = UseBack->Value;
      remove(UseBack);
    }
  }

  // The first entry of the key (in insertion order) whose value the functor
  // accepts: moved to the front, its value returned. Null (V()) when none.
  V getMatchingItem(const K& Key, MatchFunctor<V>& Functor) {
    for (FEntry* E = IndexFront; E; E = E->IndexNext) {
      if (E->Key == Key && Functor(E->Value)) {
        UnlinkUse(E);
        LinkUseFront(E);
        return E->Value;
      }
    }
    return V();
  }

  // Removes one entry; true when it was indexed.
  UBOOL remove(FEntry* E) {
    if (!E) return 0;
    UnlinkUse(E);
    if (E->IndexPrev)
      E->IndexPrev->IndexNext = E->IndexNext;
    else
      IndexFront = E->IndexNext;
    if (E->IndexNext)
      E->IndexNext->IndexPrev = E->IndexPrev;
    else
      IndexBack = E->IndexPrev;
    --Count;
    delete E;
    return 1;
  }

  // Removes every entry of the key, deleting each value first when asked.
  void removeAll(const K& Key, UBOOL bDeleteValues) {
    for (FEntry* E = IndexFront; E;) {
      FEntry* Next = E->IndexNext;
      if (E->Key == Key) {
        if (bDeleteValues) delete E->Value;
        remove(E);
      }
      E = Next;
    }
  }

  // Walks the use order from the front and removes every entry for which
  // Predicate(key, value) is true.
  template <class P>
  void expire(P Predicate) {
    for (FEntry* E = UseFront; E;) {
      FEntry* Next = E->UseNext;
      if (Predicate(E->Key, E->Value)) remove(E);
      E = Next;
    }
  }

  DWORD Num() const { return Count; }
  // The values from the front of the use order to its back (tests).
  template <class F>
  void ForEachInUseOrder(F Visit) const {
    for (FEntry* E = UseFront; E; E = E->UseNext) Visit(E->Key, E->Value);
  }

private:
  void LinkUseFront(FEntry* E) {
    E->UsePrev = nullptr;
    E->UseNext = UseFront;
    if (UseFront)
      UseFront->UsePrev = E;
    else
      UseBack = E;
    UseFront = E;
  }
  void UnlinkUse(FEntry* E) {
    if (E->UsePrev)
      E->UsePrev->UseNext = E->UseNext;
    else
      UseFront = E->UseNext;
    if (E->UseNext)
      E->UseNext->UsePrev = E->UsePrev;
    else
      UseBack = E->UsePrev;
    E->UsePrev = E->UseNext = nullptr;
  }

  DWORD Capacity;
  DWORD Count = 0;
  FEntry* UseFront = nullptr;
  FEntry* UseBack = nullptr;
  FEntry* IndexFront = nullptr;
  FEntry* IndexBack = nullptr;
};

// The one shared cache: created with capacity 30 by the first cached reader,
// never destroyed.
extern TCache<FArchive*, ReadBuffer*>* gpBufferCache;

// The cached reader's work, shared by every device type. The inner device reader
// keeps the read position.
//
// Reads are checked against the file's length: a read that would pass the end is
// refused (ArIsError set, the destination zeroed), as is one whose device transfer
// fails; a failed block is never kept.
class FArchiveCachedReaderBase : public FArchive {
public:
  ~FArchiveCachedReaderBase() override;

  void Serialize(void* V, INT Length) override;
  INT Tell() override { return Inner->Tell(); }
  void Seek(INT InPos) override { Inner->Seek(InPos); }
  INT TotalSize() override { return Inner->TotalSize(); }
  UBOOL Close() override { return Inner->Close() && !ArIsError; }
  INT GetOrbEntryNum() override { return Inner->GetOrbEntryNum(); }

  // Expires every cached block that has served no read for 30 seconds or more.
  static void ExpireAll();

  enum { CACHE_CAPACITY = 30, EXPIRY_SECONDS = 30, MAX_UNCACHED_BLOCK = 65536 };

  FArchive* GetInner() const { return Inner; }
  ReadBuffer* GetCurrentBuffer() const { return CurrentBuffer; }

protected:
  // Takes ownership of the device reader.
  explicit FArchiveCachedReaderBase(FArchive* InInner);

  UBOOL LoadFromCurrentBuffer(BYTE* Buffer, INT Count);
  UBOOL LoadFromCache(BYTE* Buffer, INT Count);
  UBOOL LoadFromDisk(BYTE* Buffer, INT Count);
  // Makes Buffer the current buffer, freeing the old one unless the cache holds it.
  void SetCurrentBuffer(ReadBuffer* Buffer);

  FArchive* Inner;
  ReadBuffer* CurrentBuffer = nullptr;
  UBOOL HasCached = 0;

  friend struct FReadCacheAccess;
};

// T is the device reader: constructed from (file name, error device).
template <class T>
class FArchiveCachedReader : public FArchiveCachedReaderBase {
public:
  FArchiveCachedReader(const TCHAR* Filename, FOutputDevice* InError)
      : FArchiveCachedReaderBase(new T(Filename, InError)) {}
  T* GetDeviceReader() const { return static_cast<T*>(Inner); }
};
