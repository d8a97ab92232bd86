// Array variants for resource data stored in packages.
//
// `TLazyArray` holds bulk data that may stay on disk when its owner is loaded and
// be read later on demand. In a file it is preceded by the absolute position of
// the first byte after it, so a reader can skip it. The archive it was read from
// keeps track of it through `FLazyLoader`: a package reader's AttachLazyLoader
// records itself and the position of the array's count in the loader; any other
// archive records nothing, and the data of an array read from it is skipped
// and never read.
//
// `TTransArray` is an array that knows the object owning it. It is stored as a
// plain array and left out of transaction archives.
#pragma once

#include "Core/Foundation/Archive.h"
#include "Core/Foundation/Array.h"
#include "Core/Foundation/CoreTypes.h"

class UObject;

// False unless the LAZY switch is given: lazy arrays are then read as soon as
// they are met. Resource serializers set it around particular arrays (and
// restore it) to keep those on disk until someone calls Load.
extern UBOOL GLazyLoad;

// The archive side of a lazily loaded array.
class FLazyLoader {
public:
  // Reader the data can be read from; null when not attached.
  FArchive* SavedAr = nullptr;
  // Position of the data in SavedAr: > 0 not loaded, < 0 loaded (negated), 0
  // nothing to load.
  INT SavedPos = 0;

  // Reads the data if it is not in memory.
  virtual void Load() = 0;
  // Drops data read by Load; a later Load reads it anew.
  virtual void Unload() = 0;
  virtual void Serialize(FArchive& Ar) = 0;
  virtual UBOOL ShouldSwapLazy() = 0;

protected:
  FLazyLoader() = default;
  FLazyLoader(const FLazyLoader&) {}
  FLazyLoader& operator=(const FLazyLoader&) { return *this; }
  ~FLazyLoader() = default;
};

template <class T>
class TLazyArray : public TArray<T, INT, 2147483616>, public FLazyLoader {
  typedef TArray<T, INT, 2147483616> Super;

public:
  // InNum elements, not constructed.
  explicit TLazyArray(INT InNum = 0) : Super(InNum) {}
  // A copy holds the contents in memory now and is attached to no reader.
  TLazyArray(const TLazyArray& Other) : Super(Other), FLazyLoader() {}
  TLazyArray& operator=(const TLazyArray& Other) {
    if (this != &Other) {
      Detach();
      Super::operator=(Other);
    }
    return *this;
  }
  ~TLazyArray() { Detach(); }

  void Load() override {
    if (SavedPos <= 0 || !SavedAr)
      return;
    const INT PushedPos = SavedAr->Tell();
    SavedAr->Seek(SavedPos);
    *SavedAr << static_cast<Super&>(*this);
    SavedPos = -SavedPos;
    SavedAr->Seek(PushedPos);
  }
  void Unload() override {
    if (SavedPos < 0) {
      Super::Empty();
      SavedPos = -SavedPos;
    }
  }
  void Serialize(FArchive& Ar) override { Ar << *this; }
  UBOOL ShouldSwapLazy() override { return 1; }

  // Stored form: the skip position (absolute, 4 bytes), then the array.
  //
  // Loading attaches the array to the archive, reads it at once unless
  // GLazyLoad is set, and leaves the archive at the skip position either way.
  // A skip position that does not lie after the array's start and within the
  // archive sets the archive's error flag and leaves the array as it was.
  friend FArchive& operator<<(FArchive& Ar, TLazyArray& This) {
    if (Ar.IsLoading()) {
      INT SkipPos = 0;
      Ar << SkipPos;
      if (Ar.GetError())
        return Ar;
      const INT Here = Ar.Tell(), Size = Ar.TotalSize();
      if (Here >= 0 && Size >= 0 && (SkipPos <= Here || SkipPos > Size)) {
        Ar.ArIsError = 1;
        return Ar;
      }
      // Read anew: the reader it was attached to lets go of it first.
      This.Detach();
      Ar.AttachLazyLoader(&This);
      if (!GLazyLoad)
        This.Load();
      Ar.Seek(SkipPos);
    } else if (Ar.IsSaving()) {
      // Data still on disk is read first, so that it is not written empty.
      This.Load();
      const INT StartPos = Ar.Tell();
      INT SkipPos = StartPos;
      Ar << SkipPos << static_cast<Super&>(This);
      INT EndPos = Ar.Tell();
      Ar.Seek(StartPos);
      Ar << EndPos;
      Ar.Seek(EndPos);
    } else {
      Ar << static_cast<Super&>(This);
      Ar.CountBytes(sizeof(FLazyLoader), sizeof(FLazyLoader));
    }
    return Ar;
  }

private:
  void Detach() {
    if (SavedAr)
      SavedAr->DetachLazyLoader(this);
    SavedAr = nullptr;
    SavedPos = 0;
  }
};

// An array owned by an object (level and geometry lists).
template <class T>
class TTransArray : public TArray<T> {
public:
  // InNum elements, not constructed.
  explicit TTransArray(UObject* InOwner, INT InNum = 0) : TArray<T>(InNum), Owner(InOwner) {}
  // Assignment copies the elements; each array keeps its owner.
  TTransArray& operator=(const TTransArray& Other) {
    TArray<T>::operator=(Other);
    return *this;
  }
  TTransArray& operator=(const TArray<T>& Other) {
    TArray<T>::operator=(Other);
    return *this;
  }

  UObject* GetOwner() const { return Owner; }

  // A transaction archive skips the array; any other sees a plain array.
  friend FArchive& operator<<(FArchive& Ar, TTransArray& This) {
    if (!Ar.IsTrans())
      Ar << static_cast<TArray<T>&>(This);
    return Ar;
  }

private:
  UObject* Owner;
};
