// Dynamic arrays. `FArrayBase` owns an untyped store from GMalloc and its growth
// and shrink policy; `TArray` adds construction, destruction, copying and
// comparison of typed elements.
//
// Two widths exist: the 16-bit one (`TArray<T>`, at most 65504 elements) used by
// nearly every array, and the int one (`TArray<T, INT, 2147483616>`) used by
// strings and large buffers. Elements are relocated by raw byte moves, so an
// element type must stay valid when its bytes move (no pointers into itself).
// Indices are not checked; a count past the width's limit stops the program.
#pragma once

#include <new>
#include <type_traits>

#include "Core/Foundation/CompactIndex.h"
#include "Core/Foundation/CoreTypes.h"
#include "Core/Foundation/Malloc.h"
#include "Core/Foundation/MemUtils.h"

// Growth policy of an add that must enlarge the store.
enum ESlackType : INT {
  SLACK_None = 0,      // capacity = new count
  SLACK_Geometric = 1, // capacity = new count + 3/8 of it + 32
  SLACK_Rounded = 2,   // new count rounded up to 2, 4 or 32 elements by element size
};

// Stops the program: a container would pass its capacity limit or its store
// could not be allocated. Never returns.
[[noreturn]] void appContainerFatal(const char* What);

// Bytes left to read in an archive with a known position and size, else -1.
// Loaders check stored counts against it.
inline SQWORD appArchiveBytesLeft(FArchive& Ar) {
  const INT Pos = Ar.Tell(), Size = Ar.TotalSize();
  return (Pos < 0 || Size < 0) ? -1 : Size > Pos ? (SQWORD)Size - Pos : 0;
}

template <class TIndex, INT MaxElements>
class FArrayBase {
public:
  typedef TIndex IndexType;
  static constexpr INT Limit = MaxElements;
  static constexpr bool IsIntWidth = sizeof(TIndex) > 2;

  FArrayBase() : Data(nullptr), ArrayNum(0), ArrayMax(0) {}
  // Count and capacity InNum, elements not initialised.
  FArrayBase(INT InNum, INT ElementSize) : Data(nullptr), ArrayNum(0), ArrayMax(0) {
    if (InNum < 0 || InNum > Limit)
      appContainerFatal("array count out of range");
    ArrayNum = ArrayMax = (TIndex)InNum;
    Realloc(ElementSize);
  }
  // Leaves the fields as they are (memory that was zero-filled before).
  explicit FArrayBase(ENoInit) {}
  ~FArrayBase() {
    if (Data)
      appFree(Data);
    Data = nullptr;
    ArrayNum = ArrayMax = 0;
  }
  FArrayBase(const FArrayBase&) = delete;
  FArrayBase& operator=(const FArrayBase&) = delete;

  void* GetData() { return Data; }
  const void* GetData() const { return Data; }
  INT Num() const { return ArrayNum; }
  INT ArrayMaxForMemoryTracking() const { return ArrayMax; }
  // Reports the memory in use and allocated to an archive that counts; a
  // counting archive neither loading nor saving also gets the array header.
  void CountBytes(FArchive& Ar, INT ElementSize) const {
    if (!Ar.ArCountsBytes)
      return;
    const SIZE_T Header = (Ar.IsLoading() || Ar.IsSaving()) ? 0 : sizeof(FArrayBase);
    Ar.CountBytes((SIZE_T)ArrayNum * ElementSize + Header, (SIZE_T)ArrayMax * ElementSize + Header);
  }
  bool IsValidIndex(INT Index) const { return Index >= 0 && Index < ArrayNum; }

  // Appends Count uninitialised elements; returns the index of the first.
  INT Add(INT Count, INT ElementSize, ESlackType Slack = SLACK_Rounded) {
    const INT Index = ArrayNum;
    // The usual add fits the store (a count from 0 to the spare elements).
    if ((DWORD)Count <= (DWORD)(ArrayMax - ArrayNum)) {
      ArrayNum = (TIndex)(ArrayNum + Count);
      return Index;
    }
    return AddGrowing(Count, ElementSize, Slack);
  }
  INT AddZeroed(INT ElementSize, INT Count = 1) {
    const INT Index = Add(Count, ElementSize, SLACK_Rounded);
    appMemzero((BYTE*)Data + (size_t)Index * ElementSize, (size_t)Count * ElementSize);
    return Index;
  }
  INT AddZeroedNoSlack(INT ElementSize, INT Count = 1) {
    const INT Index = Add(Count, ElementSize, SLACK_None);
    appMemzero((BYTE*)Data + (size_t)Index * ElementSize, (size_t)Count * ElementSize);
    return Index;
  }
  // Opens a gap of Count uninitialised elements at Index.
  void Insert(INT Index, INT Count, INT ElementSize, ESlackType Slack = SLACK_Rounded) {
    const INT OldNum = Add(Count, ElementSize, Slack);
    appMemmove((BYTE*)Data + (size_t)(Index + Count) * ElementSize, (BYTE*)Data + (size_t)Index * ElementSize,
               (size_t)(OldNum - Index) * ElementSize);
  }
  // Closes the gap of Count elements at Index (no destructors run here). The
  // store shrinks only when allowed, loosely filled (or 16 KB of slack) and
  // with more than 64 spare elements (or when it became empty).
  void Remove(INT Index, INT Count, INT ElementSize, UBOOL bAllowShrinking = 1) {
    if (!Count)
      return;
    if (Index + Count < ArrayNum)
      appMemmove((BYTE*)Data + (size_t)Index * ElementSize, (BYTE*)Data + (size_t)(Index + Count) * ElementSize,
                 (size_t)(ArrayNum - Index - Count) * ElementSize);
    ArrayNum = (TIndex)(ArrayNum - Count);
    if (bAllowShrinking) {
      const SQWORD Spare = (SQWORD)ArrayMax - ArrayNum;
      const bool Loose = 3 * (SQWORD)ArrayNum < 2 * (SQWORD)ArrayMax || Spare * ElementSize >= 16384;
      if (Loose && (Spare > 64 || ArrayNum == 0))
        Shrink(ElementSize);
    }
  }
  // Count 0; capacity Slack (at most the limit).
  void Empty(INT ElementSize, INT Slack = 0) {
    ArrayNum = 0;
    ArrayMax = (TIndex)(Slack <= 0 ? 0 : Slack > Limit ? Limit : Slack);
    Realloc(ElementSize);
  }
  // Count and capacity Count (0 to the limit), elements not initialised: the
  // store is sized in one step, as Empty(ElementSize, Count) then an add of
  // Count without slack would size it.
  void SetNumUninitialized(INT Count, INT ElementSize) {
    ArrayNum = ArrayMax = (TIndex)Count;
    // An empty array (the usual loaded one) takes its store inline.
    if (!Data)
      AllocateStore(ElementSize);
    else
      Realloc(ElementSize);
  }
  // Out of line: a remove that may shrink (a pop) stays small enough to be
  // inline where it is used, with only the test of its usual case.
  __attribute__((noinline)) void Shrink(INT ElementSize) {
    if (ArrayMax != ArrayNum) {
      ArrayMax = ArrayNum;
      Realloc(ElementSize);
    }
  }
  // Only grows the capacity; the count is unchanged.
  void Resize(INT NewMax, INT ElementSize) {
    if (NewMax > ArrayMax) {
      ArrayMax = (TIndex)(NewMax > Limit ? Limit : NewMax);
      Realloc(ElementSize);
    }
  }
  // Takes Other's elements with its store, no byte copied, when this array has
  // no store of its own; Other is left empty with none. Both widths allocate
  // from GMalloc, so the store may pass from one width to a wider one.
  template <class OtherIndex, INT OtherLimit>
  void TakeStore(FArrayBase<OtherIndex, OtherLimit>& Other) {
    static_assert(OtherLimit <= MaxElements, "the store must fit this width");
    if (Data)
      appContainerFatal("an array taking a store already has one");
    Data = Other.Data;
    ArrayNum = (TIndex)Other.ArrayNum;
    ArrayMax = (TIndex)Other.ArrayMax;
    Other.Data = nullptr;
    Other.ArrayNum = Other.ArrayMax = 0;
  }
  // Reallocates the store to ArrayMax elements. The int width first raises the
  // capacity of 1-, 2- and 4-byte elements to a multiple of 32 bytes.
  void Realloc(INT ElementSize) {
    if (!Data) {
      AllocateStore(ElementSize);
      return;
    }
    const QWORD Bytes = StoreBytes(ElementSize);
    void* NewData = appRealloc(Data, (DWORD)Bytes);
    if (Bytes && !NewData)
      appContainerFatal("out of memory for an array store");
    Data = NewData;
  }

protected:
  // The store's size in bytes for ArrayMax elements, once the int width has
  // raised the capacity of 1-, 2- and 4-byte elements to a multiple of 32 bytes.
  FORCEINLINE QWORD StoreBytes(INT ElementSize) {
    if constexpr (IsIntWidth) {
      const INT Step = ElementSize == 1 ? 32 : ElementSize == 2 ? 16 : ElementSize == 4 ? 8 : 1;
      ArrayMax = (TIndex)(((SQWORD)ArrayMax + Step - 1) / Step * Step);
    }
    const QWORD Bytes = (QWORD)ArrayMax * (QWORD)ElementSize;
    if (Bytes > 0xFFFFFFFFull)
      appContainerFatal("array store too large");
    return Bytes;
  }
  // A store growing from nothing (Data null) is a plain allocation of
  // ArrayMax elements, or none for no elements.
  FORCEINLINE void AllocateStore(INT ElementSize) {
    const QWORD Bytes = StoreBytes(ElementSize);
    if (!Bytes)
      return;
    Data = appMalloc((DWORD)Bytes);
    if (!Data)
      appContainerFatal("out of memory for an array store");
  }
  // An add that does not fit the store: checked, then the store grows.
  __attribute__((noinline)) INT AddGrowing(INT Count, INT ElementSize, ESlackType Slack) {
    const INT Index = ArrayNum;
    if (Count < 0)
      appContainerFatal("negative array add");
    const SQWORD NewNum = (SQWORD)ArrayNum + Count;
    if (NewNum > Limit)
      appContainerFatal("array capacity limit exceeded");
    ArrayNum = (TIndex)NewNum;
    if (NewNum > ArrayMax)
      Grow(NewNum, ElementSize, Slack);
    return Index;
  }
  void Grow(SQWORD NewNum, INT ElementSize, ESlackType Slack) {
    SQWORD NewMax;
    if (Slack == SLACK_Rounded && ArrayMax != 0) {
      const INT Step = ElementSize > 64 ? 2 : ElementSize > 4 ? 4 : 32;
      NewMax = (NewNum + Step - 1) / Step * Step;
    } else if (Slack == SLACK_Rounded || Slack == SLACK_None) {
      NewMax = NewNum;
    } else {
      NewMax = NewNum + (3 * NewNum) / 8 + 32;
    }
    if (NewMax > Limit)
      NewMax = Limit;
    ArrayMax = (TIndex)NewMax;
    Realloc(ElementSize);
  }

  template <class, INT>
  friend class FArrayBase;

  void* Data;
  TIndex ArrayNum;
  TIndex ArrayMax;
};

// Element traits: whether removal must run the element destructor.
template <class T>
struct TTypeInfoBase {
  static constexpr bool NeedsDestructor = !std::is_trivially_destructible_v<T>;
  static constexpr bool ContiguousMemory = false;
};
template <class T>
struct TTypeInfo : TTypeInfoBase<T> {};

template <class T, class TIndex = unsigned short, INT MaxElements = 65504>
class TArray : public FArrayBase<TIndex, MaxElements> {
  typedef FArrayBase<TIndex, MaxElements> Super;

public:
  typedef T ElementType;

  TArray() {}
  // Count and capacity InNum; the elements are not constructed.
  explicit TArray(INT InNum) : Super(InNum, sizeof(T)) {}
  explicit TArray(ENoInit) : Super(E_NoInit) {}
  TArray(const TArray& Other) : Super(Other.ArrayNum, sizeof(T)) {
    // Plain elements are copied as one block (strings are copied this way).
    if constexpr (std::is_trivially_copyable_v<T>)
      appMemcpy(this->Data, Other.Data, (size_t)this->ArrayNum * sizeof(T));
    else
      for (INT i = 0; i < this->ArrayNum; i++)
        ::new ((void*)&(*this)(i)) T(Other(i));
  }
  // An empty array has no element to destroy and nothing to close: the base
  // frees its store (an out-of-line Remove of no elements would return at once).
  ~TArray() {
    if (this->ArrayNum)
      Remove(0, this->ArrayNum, 1);
  }

  TArray& operator=(const TArray& Other) {
    if (this != &Other) {
      Empty(Other.ArrayNum);
      for (INT i = 0; i < Other.ArrayNum; i++)
        ::new (*this) T(Other(i));
    }
    return *this;
  }

  T& operator()(INT Index) { return ((T*)this->Data)[Index]; }
  const T& operator()(INT Index) const { return ((const T*)this->Data)[Index]; }
  T* GetData() { return (T*)this->Data; }
  const T* GetData() const { return (const T*)this->Data; }
  T& Last(INT c = 0) { return ((T*)this->Data)[this->ArrayNum - 1 - c]; }
  const T& Last(INT c = 0) const { return ((const T*)this->Data)[this->ArrayNum - 1 - c]; }

  // Appends Count elements that are not constructed.
  INT Add(INT Count = 1, ESlackType Slack = SLACK_Rounded) { return Super::Add(Count, sizeof(T), Slack); }
  INT AddZeroed(INT Count = 1) { return Super::AddZeroed(sizeof(T), Count); }
  INT AddZeroedNoSlack(INT Count = 1) { return Super::AddZeroedNoSlack(sizeof(T), Count); }
  // Opens a gap of Count elements that are not constructed.
  void Insert(INT Index, INT Count = 1) { Super::Insert(Index, Count, sizeof(T)); }

  INT AddItem(const T& Item, ESlackType Slack = SLACK_Rounded) {
    if (IsInStore(&Item)) {
      // The store may move while growing: copy the item out first.
      const T Copy(Item);
      return AddItem(Copy, Slack);
    }
    const INT Index = Add(1, Slack);
    ::new ((void*)&(*this)(Index)) T(Item);
    return Index;
  }
  INT AddUniqueItem(const T& Item) {
    const INT Index = FindItemIndex(Item);
    return Index != INDEX_NONE ? Index : AddItem(Item, SLACK_Rounded);
  }

  // Destroys Count elements from Index (ascending), then closes the gap.
  void Remove(INT Index, INT Count = 1, UBOOL bAllowShrinking = 1) {
    if constexpr (TTypeInfo<T>::NeedsDestructor) {
      for (INT i = Index; i < Index + Count; i++)
        (*this)(i).~T();
    }
    Super::Remove(Index, Count, sizeof(T), bAllowShrinking);
  }
  // Removes every element equal to Item; returns how many.
  INT RemoveItem(const T& Item, UBOOL bAllowShrinking = 1) {
    if (IsInStore(&Item)) {
      const T Copy(Item);
      return RemoveItem(Copy, bAllowShrinking);
    }
    const INT OldNum = this->ArrayNum;
    for (INT i = 0; i < this->ArrayNum; i++)
      if ((*this)(i) == Item)
        Remove(i--, 1, bAllowShrinking);
    return OldNum - this->ArrayNum;
  }
  void Empty(INT Slack = 0) {
    if constexpr (TTypeInfo<T>::NeedsDestructor) {
      for (INT i = 0; i < this->ArrayNum; i++)
        (*this)(i).~T();
    }
    Super::Empty(sizeof(T), Slack);
  }
  // Destroys the elements, then sets count and capacity to Count (0 to the
  // limit) with the new elements not constructed.
  void SetNumUninitialized(INT Count) {
    if constexpr (TTypeInfo<T>::NeedsDestructor) {
      for (INT i = 0; i < this->ArrayNum; i++)
        (*this)(i).~T();
    }
    Super::SetNumUninitialized(Count, sizeof(T));
  }
  // Count 0, store kept, no destructors run: for element types without one.
  void SetEmptyKeepSlack() { this->ArrayNum = 0; }
  // Moves Other's elements here with their store, when this array has none.
  template <class OtherIndex, INT OtherLimit>
  void TakeElements(TArray<T, OtherIndex, OtherLimit>& Other) {
    Super::TakeStore(Other);
  }
  void Shrink() { Super::Shrink(sizeof(T)); }
  void Resize(INT NewMax) { Super::Resize(NewMax, sizeof(T)); }
  void CountBytes(FArchive& Ar) const { Super::CountBytes(Ar, sizeof(T)); }

  FORCEINLINE T Pop() {
    T Result((*this)(this->ArrayNum - 1));
    Remove(this->ArrayNum - 1, 1, 1);
    return Result;
  }

  bool FindItem(const T& Item, INT& Index) const {
    for (Index = 0; Index < this->ArrayNum; Index++)
      if ((*this)(Index) == Item)
        return true;
    return false;
  }
  INT FindItemIndex(const T& Item) const {
    for (INT i = 0; i < this->ArrayNum; i++)
      if ((*this)(i) == Item)
        return i;
    return INDEX_NONE;
  }

private:
  bool IsInStore(const T* Item) const {
    const T* First = (const T*)this->Data;
    return First && Item >= First && Item < First + this->ArrayNum;
  }
};

// An array member of a script-visible object: the object's memory is zero-filled
// before construction, and zeros are a valid empty array, so the default
// constructor writes nothing.
template <class T>
class TArrayNoInit : public TArray<T> {
public:
  TArrayNoInit() : TArray<T>(E_NoInit) {}
  TArrayNoInit& operator=(const TArrayNoInit& Other) {
    TArray<T>::operator=(Other);
    return *this;
  }
  TArrayNoInit& operator=(const TArray<T>& Other) {
    TArray<T>::operator=(Other);
    return *this;
  }
};

// Appends one uninitialised slot (SLACK_Rounded) and returns it, so that
// `new(Array) T(...)` constructs an element in place at the end.
template <class T, class TIndex, INT MaxElements>
inline void* operator new(size_t Size, TArray<T, TIndex, MaxElements>& Array) {
  const INT Index = Array.Add(1, SLACK_Rounded);
  return &Array(Index);
}

// Copies Bytes (from the word's size to twice it) as two moves of one word:
// the first and the last of them, overlapping in the middle.
template <class TWord>
FORCEINLINE void appCopyOverlappingWords(BYTE* To, const BYTE* From, size_t Bytes) {
  TWord First, Last;
  __builtin_memcpy(&First, From, sizeof(TWord));
  __builtin_memcpy(&Last, From + Bytes - sizeof(TWord), sizeof(TWord));
  __builtin_memcpy(To, &First, sizeof(TWord));
  __builtin_memcpy(To + Bytes - sizeof(TWord), &Last, sizeof(TWord));
}

// Copies the bytes of a short array of numbers (at most 32) as two moves of
// one width (16, 8 or 4 bytes), instead of a C library call; longer copies go
// to appMemcpy. Bytes is a whole number of elements of a number type, so
// every size below 4 is 1, 2 or 3.
FORCEINLINE void appCopyNumberBytes(void* To, const void* From, size_t Bytes) {
  struct FSixteenBytes {
    BYTE Bytes[16];
  };
  BYTE* D = (BYTE*)To;
  const BYTE* S = (const BYTE*)From;
  if (Bytes > 32) {
    appMemcpy(D, S, Bytes);
  } else if (Bytes >= 16) {
    appCopyOverlappingWords<FSixteenBytes>(D, S, Bytes);
  } else if (Bytes >= 8) {
    appCopyOverlappingWords<QWORD>(D, S, Bytes);
  } else if (Bytes >= 4) {
    appCopyOverlappingWords<DWORD>(D, S, Bytes);
  } else if (Bytes) {
    const BYTE First = S[0], Middle = S[Bytes / 2], Last = S[Bytes - 1];
    D[0] = First;
    D[Bytes / 2] = Middle;
    D[Bytes - 1] = Last;
  }
}

// Stored form: the count as a compact index, then each element by its own
// serializer. A loaded count that is negative, beyond the width's limit, or
// (for a byte block) beyond the bytes left sets the archive's error flag and
// leaves the array empty; loading stops at the first element that fails to
// read, keeping those before it.
template <class T, class TIndex, INT MaxElements>
FArchive& operator<<(FArchive& Ar, TArray<T, TIndex, MaxElements>& Array) {
  // An archive that keeps only references is passed the elements alone, and
  // no numbers: what it would drop is left out.
  if (Ar.ArTakesOnlyReferences) {
    if constexpr (!std::is_arithmetic_v<T>)
      for (INT i = 0; i < Array.Num(); i++)
        Ar << Array(i);
    return Ar;
  }
  Array.CountBytes(Ar);
  if (Ar.IsLoading()) {
    INT Count = 0;
    Ar << AR_INDEX(Count);
    if (Count < 0 || Count > MaxElements) {
      Ar.ArIsError = 1;
      Array.Empty();
      return Ar;
    }
    if constexpr (std::is_arithmetic_v<T> && std::endian::native == std::endian::little) {
      // Numbers that an open read window holds whole are taken from it in one
      // copy: each element's read would take its bytes from the window (their
      // stored order is the host's), and a window never passes the archive's
      // end, so the count is within the bytes left.
      if (Ar.ArReadAt && !Ar.ArIsError && Ar.ArReadEnd - Ar.ArReadAt >= (SQWORD)Count * (SQWORD)sizeof(T)) {
        Array.SetNumUninitialized(Count);
        appCopyNumberBytes(Array.GetData(), Ar.ArReadAt, (size_t)Count * sizeof(T));
        Ar.ArReadAt += (size_t)Count * sizeof(T);
        return Ar;
      }
    }
    // Sized once; a count beyond the bytes left (a damaged file) reserves no
    // more than those bytes.
    const SQWORD Left = appArchiveBytesLeft(Ar);
    const INT Reserved = Left >= 0 && Count > Left ? (INT)Left : Count;
    Array.Empty(Reserved);
    if constexpr (std::is_arithmetic_v<T>) {
      // Numbers are read in place once the store holds them all; the count
      // ends at the first element that fails to read, as below.
      if (Count <= Reserved) {
        Array.Add(Count, SLACK_None);
        T* Items = Array.GetData();
        INT Read = Ar.GetError() ? 0 : Count;
        for (INT i = 0; i < Read; i++) {
          Items[i] = T();
          Ar << Items[i];
          if (Ar.GetError())
            Read = i;
        }
        Array.Remove(Read, Count - Read, 0);
        return Ar;
      }
    }
    for (INT i = 0; i < Count && !Ar.GetError(); i++) {
      Ar << *::new (Array) T();
      if (Ar.GetError())
        Array.Remove(Array.Num() - 1, 1, 0); // the element that failed to read
    }
  } else {
    // Saving writes a compact index; any other archive (counters, reference
    // walkers) sees a 4-byte count, which is what a compact index is there.
    INT Count = Array.Num();
    Ar << AR_INDEX(Count);
    if constexpr (std::is_arithmetic_v<T> && std::endian::native == std::endian::little) {
      // Numbers that fit in an open write window whole go into it in one
      // copy, as each element's write would put them there.
      if (Ar.ArWriteAt && Ar.ArWriteEnd - Ar.ArWriteAt >= (SQWORD)Array.Num() * (SQWORD)sizeof(T)) {
        appCopyNumberBytes(Ar.ArWriteAt, Array.GetData(), (size_t)Array.Num() * sizeof(T));
        Ar.ArWriteAt += (size_t)Array.Num() * sizeof(T);
        return Ar;
      }
    }
    for (INT i = 0; i < Array.Num(); i++)
      Ar << Array(i);
  }
  return Ar;
}

// Byte arrays store their elements as one raw block after the count.
template <class TIndex, INT MaxElements>
FArchive& operator<<(FArchive& Ar, TArray<BYTE, TIndex, MaxElements>& Array) {
  if (Ar.ArTakesOnlyReferences)
    return Ar;
  Array.CountBytes(Ar);
  if (Ar.IsLoading()) {
    INT Count = 0;
    Ar << AR_INDEX(Count);
    const SQWORD Left = appArchiveBytesLeft(Ar);
    if (Count < 0 || Count > MaxElements || (Left >= 0 && Count > Left)) {
      Ar.ArIsError = 1;
      Array.Empty();
      return Ar;
    }
    Array.SetNumUninitialized(Count);
    if (Count)
      Ar.Serialize(Array.GetData(), Count);
  } else {
    INT Count = Array.Num();
    Ar << AR_INDEX(Count);
    if (Array.Num())
      Ar.Serialize(Array.GetData(), Array.Num());
  }
  return Ar;
}
