// Hash maps. `TMapBase` keeps its pairs in a 16-bit array in insertion order and
// chains them into HashCount buckets by array index; the bucket of a key is
// GetTypeHash(key) & (HashCount - 1). `TMap` keeps one value per key through
// `Set`; `TMultiMap` keeps several. N (8, or 256 for large tables) is the
// initial bucket count and the slack of the grow and shrink thresholds.
//
// Pointers returned by Find, Set and Add stay valid until the next addition or
// removal. An empty map holds no buckets: a map in a class's default object,
// which the object system overwrites without destroying, leaks nothing.
#pragma once

#include "Core/Foundation/Array.h"

// Key hashes of the plain types; FString, FName and object keys bring their own.
inline DWORD GetTypeHash(INT A) { return (DWORD)A; }
inline DWORD GetTypeHash(DWORD A) { return A; }
inline DWORD GetTypeHash(_WORD A) { return A; }
inline DWORD GetTypeHash(TCHAR A) { return (DWORD)(INT)A; }
inline DWORD GetTypeHash(QWORD A) { return (DWORD)A + 23u * (DWORD)(A >> 32); }

template <class TK, class TI, INT N = 8>
class TMapBase {
public:
  class TPair {
  public:
    INT HashNext;
    TK Key;
    TI Value;

    TPair() : HashNext(INDEX_NONE), Key(), Value() {}
    TPair(const TK& InKey, const TI& InValue) : HashNext(INDEX_NONE), Key(InKey), Value(InValue) {}
    // The key, then the value; the chain link is not stored.
    friend FArchive& operator<<(FArchive& Ar, TPair& Pair) { return Ar << Pair.Key << Pair.Value; }
  };

  // Visits the pairs in insertion order.
  class TIterator {
  public:
    explicit TIterator(TMapBase& InMap) : Map(InMap), Index(0) {}
    void operator++() { ++Index; }
    explicit operator bool() const { return Index < Map.Pairs.Num(); }
    const TK& Key() const { return Map.Pairs(Index).Key; }
    TI& Value() const { return Map.Pairs(Index).Value; }

  private:
    TMapBase& Map;
    INT Index;
  };

  TMapBase() : Hash(nullptr), HashCount(N) {}
  TMapBase(const TMapBase& Other) : Pairs(Other.Pairs), Hash(nullptr), HashCount(Other.HashCount) { Rehash(); }
  ~TMapBase() {
    if (Hash)
      appFree(Hash);
    Hash = nullptr;
    HashCount = 0;
  }
  TMapBase& operator=(const TMapBase& Other) {
    Pairs = Other.Pairs;
    HashCount = Other.HashCount;
    Rehash();
    return *this;
  }

  INT Num() const { return Pairs.Num(); }
  // The pair store's capacity, and a call that only grows it: a reader adding many
  // pairs can grow the store geometrically instead of by the array's small steps.
  INT Max() const { return Pairs.ArrayMaxForMemoryTracking(); }
  void Reserve(INT Count) { Pairs.Resize(Count); }

  // Stored as the pairs array. Loading keeps the bucket count the map has.
  friend FArchive& operator<<(FArchive& Ar, TMapBase& Map) {
    Ar << Map.Pairs;
    if (Ar.IsLoading())
      Map.Rehash();
    return Ar;
  }

  // The value of the newest pair with an equal key, or null.
  TI* Find(const TK& Key) {
    const INT Index = FindIndex(Key);
    return Index != INDEX_NONE ? &Pairs(Index).Value : nullptr;
  }
  const TI* Find(const TK& Key) const {
    const INT Index = FindIndex(Key);
    return Index != INDEX_NONE ? &Pairs(Index).Value : nullptr;
  }
  // That value by copy, or the value type's zero.
  TI FindRef(const TK& Key) const {
    const INT Index = FindIndex(Key);
    return Index != INDEX_NONE ? Pairs(Index).Value : TI();
  }
  // Assigns the value of the newest pair with an equal key, or adds a pair.
  TI* Set(const TK& Key, const TI& Value) {
    const INT Index = FindIndex(Key);
    if (Index == INDEX_NONE)
      return Add(Key, Value);
    Pairs(Index).Value = Value;
    return &Pairs(Index).Value;
  }
  // Appends a pair without looking for an existing key.
  TI* Add(const TK& Key, const TI& Value) {
    if (IsInPairs(&Key) || IsInPairs(&Value)) {
      // The pairs may move while growing: copy the arguments out first.
      const TK KeyCopy(Key);
      const TI ValueCopy(Value);
      return Add(KeyCopy, ValueCopy);
    }
    if (!Hash)
      AllocateBuckets();
    TPair& Pair = *::new (Pairs) TPair(Key, Value);
    const INT Index = Pairs.Num() - 1;
    const INT Bucket = (INT)(GetTypeHash(Pair.Key) & (DWORD)(HashCount - 1));
    Pair.HashNext = Hash[Bucket];
    Hash[Bucket] = Index;
    if (Pairs.Num() > 2 * HashCount + N) {
      HashCount *= 2;
      Rehash();
    }
    return &Pairs(Index).Value;
  }
  // Removes every pair with an equal key; returns how many.
  INT Remove(const TK& Key) {
    if (IsInPairs(&Key)) {
      const TK KeyCopy(Key);
      return Remove(KeyCopy);
    }
    INT Count = 0;
    for (INT i = Pairs.Num() - 1; i >= 0; i--) {
      if (Pairs(i).Key == Key) {
        Pairs.Remove(i, 1, 1);
        Count++;
      }
    }
    if (Count)
      Relax();
    return Count;
  }
  void Empty() {
    Pairs.Empty(0);
    HashCount = 8;
    Rehash();
  }
  // Halves the bucket count while it exceeds twice the pairs plus N; rehashes.
  void Relax() {
    while (HashCount > 2 * Pairs.Num() + N)
      HashCount /= 2;
    Rehash();
  }
  // Rebuilds every bucket chain; each lists its pairs newest first. An empty
  // map releases its buckets.
  void Rehash() {
    if (Pairs.Num() == 0) {
      if (Hash)
        appFree(Hash);
      Hash = nullptr;
      return;
    }
    AllocateBuckets();
    for (INT i = 0; i < Pairs.Num(); i++) {
      const INT Bucket = (INT)(GetTypeHash(Pairs(i).Key) & (DWORD)(HashCount - 1));
      Pairs(i).HashNext = Hash[Bucket];
      Hash[Bucket] = i;
    }
  }
  // Writes the pair and bucket counts and each chain's length to a device
  // with a printf-style Logf.
  template <class TDevice>
  void Dump(TDevice& Ar) const {
    Ar.Logf("TMapBase: %i items, %i hash slots", Pairs.Num(), HashCount);
    for (INT i = 0; i < HashCount; i++) {
      INT Length = 0;
      for (INT j = Hash ? Hash[i] : INDEX_NONE; j != INDEX_NONE; j = Pairs(j).HashNext)
        Length++;
      Ar.Logf("   Hash[%i] = %i", i, Length);
    }
  }

protected:
  INT FindIndex(const TK& Key) const {
    if (!Hash)
      return INDEX_NONE;
    for (INT i = Hash[GetTypeHash(Key) & (DWORD)(HashCount - 1)]; i != INDEX_NONE; i = Pairs(i).HashNext)
      if (Pairs(i).Key == Key)
        return i;
    return INDEX_NONE;
  }
  // Replaces the buckets with HashCount empty ones.
  void AllocateBuckets() {
    if (HashCount <= 0)
      HashCount = N;  // a map whose fields were zero-filled
    INT* NewHash = (INT*)appMalloc((DWORD)(HashCount * sizeof(INT)));
    if (!NewHash)
      appContainerFatal("out of memory for a map's buckets");
    for (INT i = 0; i < HashCount; i++)
      NewHash[i] = INDEX_NONE;
    if (Hash)
      appFree(Hash);
    Hash = NewHash;
  }
  bool IsInPairs(const void* Address) const {
    const BYTE* First = (const BYTE*)Pairs.GetData();
    return First && (const BYTE*)Address >= First && (const BYTE*)Address < First + Pairs.Num() * sizeof(TPair);
  }

  TArray<TPair> Pairs;
  INT* Hash;
  INT HashCount;
};

template <class TK, class TI, INT N = 8>
class TMap : public TMapBase<TK, TI, N> {};

template <class TK, class TI, INT N = 8>
class TMultiMap : public TMapBase<TK, TI, N> {
public:
  // Appends the value of every pair with an equal key, newest first.
  void MultiFind(const TK& Key, TArray<TI>& Values) const {
    if (!this->Hash)
      return;
    for (INT i = this->Hash[GetTypeHash(Key) & (DWORD)(this->HashCount - 1)]; i != INDEX_NONE;
         i = this->Pairs(i).HashNext)
      if (this->Pairs(i).Key == Key)
        Values.AddItem(this->Pairs(i).Value);
  }
};
