// Reading helpers shared by the mesh and animation loaders: records of old
// layouts that are read and dropped, and the refusal of damaged data. Only
// the mesh loaders (Engine/Animation's and the static mesh's) include it.
#pragma once

#include "Core/Foundation/Array.h"
#include "Core/Foundation/CompactIndex.h"

class UObject;

// Reads the count of an array of records of at least RecordSize bytes each.
// A negative count, or one beyond the bytes left, sets the archive's error
// flag and gives 0.
inline INT ReadRecordCount(FArchive& Ar, INT RecordSize) {
  INT Count = 0;
  Ar << AR_INDEX(Count);
  const SQWORD Left = appArchiveBytesLeft(Ar);
  if (Ar.GetError() || Count < 0 || (Left >= 0 && (SQWORD)Count * RecordSize > Left)) {
    Ar.ArIsError = 1;
    return 0;
  }
  return Count;
}

// Reads and drops an array of Count records of RecordSize bytes each (count
// first, as an array stores it). A count beyond the bytes left sets the
// archive's error flag.
inline void DropRecords(FArchive& Ar, INT RecordSize) {
  const INT Count = ReadRecordCount(Ar, RecordSize);
  if (Ar.GetError())
    return;
  BYTE Scratch[64];
  for (SQWORD Bytes = (SQWORD)Count * RecordSize; Bytes > 0 && !Ar.GetError();) {
    const INT Step = Bytes > (SQWORD)sizeof(Scratch) ? (INT)sizeof(Scratch) : (INT)Bytes;
    Ar.Serialize(Scratch, Step);
    Bytes -= Step;
  }
}

// Reads and drops Count 32-bit values.
inline void DropWords(FArchive& Ar, INT Count) {
  for (INT i = 0; i < Count && !Ar.GetError(); i++) {
    INT Dropped = 0;
    Ar << Dropped;
  }
}

// Marks the archive as failed when Bad holds: the loader's object is refused.
inline UBOOL RefuseIf(FArchive& Ar, bool Bad) {
  if (Bad)
    Ar.ArIsError = 1;
  return Bad;
}

// Reads past a lazily loaded array (its skip position, then the array) and
// returns its element count; a skip position outside the archive sets the
// error flag.
inline INT DropLazyArray(FArchive& Ar) {
  INT SkipPos = 0, Count = 0;
  Ar << SkipPos;
  const INT Here = Ar.Tell(), Size = Ar.TotalSize();
  Ar << AR_INDEX(Count);
  if (Ar.GetError() || Count < 0 || SkipPos <= Here || (Size >= 0 && SkipPos > Size)) {
    Ar.ArIsError = 1;
    return 0;
  }
  Ar.Seek(SkipPos);
  return Count;
}

// An array of object references, stored as references are.
template <class T>
FArchive& SerializeObjectArray(FArchive& Ar, TArray<T*>& Objects) {
  return Ar << reinterpret_cast<TArray<UObject*>&>(Objects);
}
