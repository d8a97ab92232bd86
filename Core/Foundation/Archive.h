// The engine's one serialization stream. The same serializer of a type loads it,
// saves it, counts its memory and walks its references, depending only on the
// archive it is given and that archive's flags.
#pragma once

#include <bit>
#include <type_traits>

#include "Core/Foundation/CoreTypes.h"
#include "Core/Foundation/Malloc.h"

class FName;
class UObject;
class FLazyLoader;

// Package format version and licensee version that new archives carry.
enum { PACKAGE_FILE_VERSION = 127, PACKAGE_FILE_VERSION_LICENSEE = 41, NET_VERSION = 2000 };

class FArchive : public FEngineAllocated {
public:
  FArchive() = default;
  virtual ~FArchive() = default;

  // Moves Length raw bytes between memory and the stream; bytes are never reordered.
  virtual void Serialize(void* V, INT Length) {}
  virtual void SerializeBits(void* V, INT LengthBits);
  virtual void SerializeInt(DWORD& Value, DWORD Max) { ByteOrderSerialize(&Value, sizeof(Value)); }
  virtual void Preload(UObject* Object) {}
  virtual void CountBytes(SIZE_T Num, SIZE_T Max) {}
  virtual FArchive& operator<<(FName& N) { return *this; }
  virtual FArchive& operator<<(UObject*& Res) { return *this; }
  virtual INT MapName(FName* Name) { return 0; }
  virtual INT MapObject(UObject* Object) { return 0; }
  virtual INT Tell() { return INDEX_NONE; }
  virtual INT TotalSize() { return INDEX_NONE; }
  virtual UBOOL AtEnd();
  virtual UBOOL AtStopper();
  virtual void SetStopper(INT InStopper) { ArStopper = InStopper; }
  virtual void Seek(INT InPos) {}
  virtual void AttachLazyLoader(FLazyLoader* LazyLoader) {}
  virtual void DetachLazyLoader(FLazyLoader* LazyLoader) {}
  virtual INT Precache(INT HintCount) { return 0; }
  virtual void Flush() {}
  virtual UBOOL Close() { return !ArIsError; }
  virtual UBOOL GetError() { return ArIsError; }
  // Number identifying the disc file under a reader; -1 for every other archive.
  virtual INT GetOrbEntryNum() { return INDEX_NONE; }
  virtual INT OrbAsyncTell() { return Tell(); }

  // Moves one number of Length bytes (2, 4 or 8). Persistent archives store it
  // little-endian; in-memory archives keep the host's order. On a
  // little-endian host both are the memory order: one plain move.
  FORCEINLINE FArchive& ByteOrderSerialize(void* V, INT Length) {
    if constexpr (std::endian::native == std::endian::little) {
      SerializeSmall(V, Length);
      return *this;
    } else {
      return ByteOrderSerializeSwapped(V, Length);
    }
  }

  INT Ver() const { return ArVer; }
  INT NetVer() const { return ArNetVer & 0x7fffffff; }
  INT LicenseeVer() const { return ArLicenseeVer; }
  UBOOL IsLoading() const { return ArIsLoading; }
  UBOOL IsSaving() const { return ArIsSaving; }
  UBOOL IsTrans() const { return ArIsTrans; }
  UBOOL IsPersistent() const { return ArIsPersistent; }
  UBOOL ForEdit() const { return ArForEdit; }
  UBOOL ForClient() const { return ArForClient; }
  UBOOL ForServer() const { return ArForServer; }
  UBOOL IsCriticalError() const { return ArIsCriticalError; }

  // Plain values. Single bytes go through Serialize; wider numbers through the
  // byte-order rule.
  friend FORCEINLINE FArchive& operator<<(FArchive& Ar, BYTE& V) { Ar.SerializeSmall(&V, 1); return Ar; }
  friend FORCEINLINE FArchive& operator<<(FArchive& Ar, SBYTE& V) { Ar.SerializeSmall(&V, 1); return Ar; }
  friend FORCEINLINE FArchive& operator<<(FArchive& Ar, char& V) { Ar.SerializeSmall(&V, 1); return Ar; }

  // A move of the usual widths as one load and store, not a call.
  static FORCEINLINE void CopySmall(void* To, const void* From, INT Length) {
    switch (Length) {
      case 1: *(BYTE*)To = *(const BYTE*)From; break;
      case 2: __builtin_memcpy(To, From, 2); break;
      case 4: __builtin_memcpy(To, From, 4); break;
      case 8: __builtin_memcpy(To, From, 8); break;
      default: __builtin_memcpy(To, From, size_t(Length)); break;
    }
  }

  // Serialize for a few bytes (Length above 0): straight into the write window
  // or out of the read window when it holds them, else through Serialize.
  FORCEINLINE void SerializeSmall(void* V, INT Length) {
    if (ArWriteEnd - ArWriteAt >= Length) {
      CopySmall(ArWriteAt, V, Length);
      ArWriteAt += Length;
    } else if (ArReadEnd - ArReadAt >= Length && !ArIsError) {
      CopySmall(V, ArReadAt, Length);
      ArReadAt += Length;
    } else {
      Serialize(V, Length);
    }
  }
  // The stored bytes of one fixed-size record, taken whole from the read
  // window when it holds them (and no error is set), the window moving past
  // them; else null, nothing moves, and the caller reads field by field. Only
  // on a little-endian host, where the window's bytes are the numbers' memory
  // order for every archive: take the numbers out with FRecordBytes, never by
  // casting the bytes.
  FORCEINLINE const BYTE* TakeRecordBytes(INT Length) {
    const BYTE* Bytes = nullptr;
    return TakeRecord(Length, Bytes) ? Bytes : nullptr;
  }
  // TakeRecordBytes answering whether it took them (Bytes then set): a caller
  // testing the answer tests the window's room, not the pointer.
  FORCEINLINE bool TakeRecord(INT Length, const BYTE*& Bytes) {
    if constexpr (std::endian::native == std::endian::little) {
      if (ArReadEnd - ArReadAt >= Length && !ArIsError) {
        Bytes = ArReadAt;
        ArReadAt += Length;
        return true;
      }
    }
    return false;
  }
  friend FORCEINLINE FArchive& operator<<(FArchive& Ar, _WORD& V) { return Ar.ByteOrderSerialize(&V, sizeof(V)); }
  friend FORCEINLINE FArchive& operator<<(FArchive& Ar, SWORD& V) { return Ar.ByteOrderSerialize(&V, sizeof(V)); }
  friend FORCEINLINE FArchive& operator<<(FArchive& Ar, DWORD& V) { return Ar.ByteOrderSerialize(&V, sizeof(V)); }
  friend FORCEINLINE FArchive& operator<<(FArchive& Ar, INT& V) { return Ar.ByteOrderSerialize(&V, sizeof(V)); }
  friend FORCEINLINE FArchive& operator<<(FArchive& Ar, QWORD& V) { return Ar.ByteOrderSerialize(&V, sizeof(V)); }
  friend FORCEINLINE FArchive& operator<<(FArchive& Ar, SQWORD& V) { return Ar.ByteOrderSerialize(&V, sizeof(V)); }
  friend FORCEINLINE FArchive& operator<<(FArchive& Ar, FLOAT& V) { return Ar.ByteOrderSerialize(&V, sizeof(V)); }
  friend FORCEINLINE FArchive& operator<<(FArchive& Ar, DOUBLE& V) { return Ar.ByteOrderSerialize(&V, sizeof(V)); }

  INT ArVer = PACKAGE_FILE_VERSION;
  INT ArNetVer = NET_VERSION;
  INT ArLicenseeVer = PACKAGE_FILE_VERSION_LICENSEE;
  UBOOL ArIsLoading = 0;
  UBOOL ArIsSaving = 0;
  UBOOL ArIsTrans = 0;
  UBOOL ArIsPersistent = 0;
  UBOOL ArForEdit = 1;
  UBOOL ArForClient = 1;
  UBOOL ArForServer = 1;
  UBOOL ArIsError = 0;
  UBOOL ArIsCriticalError = 0;
  // Set by an archive that keeps only the object references and names passed
  // to it (its Serialize, CountBytes and windows keep nothing): a serializer
  // may pass it those alone and leave out the counts, numbers and byte counts.
  UBOOL ArTakesOnlyReferences = 0;
  // Set by an archive whose CountBytes does something: the array serializer
  // calls CountBytes only when it is set, so loading and saving archives,
  // which count nothing, pay no call per array. An archive overriding
  // CountBytes sets it in its constructor.
  UBOOL ArCountsBytes = 0;
  INT ArMaxSerializeSize = 0;  // largest string length accepted on load; 0 = no limit
  INT ArStopper = INDEX_NONE;
  // The write window of a saving archive that gathers its bytes in memory:
  // [ArWriteAt, ArWriteEnd) is free room whose first byte is the stream's next
  // one, so that small writes need no call. Both null (no window) unless the
  // archive sets them; an archive that does keeps them in step in all its calls.
  BYTE* ArWriteAt = nullptr;
  BYTE* ArWriteEnd = nullptr;
  // The read window of a loading archive that holds the stream's next bytes in
  // memory: [ArReadAt, ArReadEnd) are bytes a read may take as they are while
  // the error flag is clear. Both null unless the archive sets them, on the
  // same terms as the write window. A window never reaches past TotalSize().
  const BYTE* ArReadAt = nullptr;
  const BYTE* ArReadEnd = nullptr;

private:
  // ByteOrderSerialize on a big-endian host.
  FArchive& ByteOrderSerializeSwapped(void* V, INT Length);
};

// Reads the numbers of a record that TakeRecordBytes gave, in stored order,
// each as ByteOrderSerialize would have read it there.
class FRecordBytes {
public:
  explicit FRecordBytes(const BYTE* InAt) : At(InAt) {}
  template <class T>
  FORCEINLINE FRecordBytes& operator>>(T& V) {
    static_assert(std::is_arithmetic_v<T>, "numbers only: records are read field by field");
    FArchive::CopySmall(&V, At, INT(sizeof(T)));
    At += sizeof(T);
    return *this;
  }

private:
  const BYTE* At;
};

// Adds up the memory that serializers report through CountBytes.
class FArchiveCountMem : public FArchive {
public:
  // Given an object, serializes it into the counter at once (objects come with
  // the object system, which calls the constructor through its own overload).
  FArchiveCountMem() { ArCountsBytes = 1; }
  void CountBytes(SIZE_T InNum, SIZE_T InMax) override {
    Num += DWORD(InNum);
    Max += DWORD(InMax);
  }
  DWORD GetNum() const { return Num; }
  DWORD GetMax() const { return Max; }

protected:
  DWORD Num = 0;
  DWORD Max = 0;
};

// A saving archive that stores nothing.
class FArchiveDummySave : public FArchive {
public:
  FArchiveDummySave() { ArIsSaving = 1; }
};

extern FArchiveDummySave GArchiveDummySave;
