// A signed 32-bit integer whose stored form depends on the archive: 4 bytes as is
// for archives that neither load nor save, a plain 4-byte integer from licensee
// version 33 on, and the packed 1-to-5-byte form before it.
#pragma once

#include "Core/Foundation/Archive.h"

struct FCompactIndex {
  INT Value = 0;
  friend FArchive& operator<<(FArchive& Ar, FCompactIndex& I);
  // The packed form (a loading or saving archive before the plain versions).
  static FArchive& SerializePacked(FArchive& Ar, FCompactIndex& I);
};

// Serializes an integer lvalue as a compact index.
#define AR_INDEX(intref) (*reinterpret_cast<FCompactIndex*>(&(intref)))
static_assert(sizeof(FCompactIndex) == sizeof(INT), "AR_INDEX relies on the same size");

// Licensee version from which compact indices are plain 32-bit integers.
enum { LICENSEE_VER_PLAIN_INDEX = 33 };

// Whether Ar stores compact indices as plain 4-byte integers.
FORCEINLINE bool appPlainCompactIndex(const FArchive& Ar) {
  return (!Ar.IsLoading() && !Ar.IsSaving()) || Ar.LicenseeVer() >= LICENSEE_VER_PLAIN_INDEX;
}

FORCEINLINE FArchive& operator<<(FArchive& Ar, FCompactIndex& I) {
  if (appPlainCompactIndex(Ar)) return Ar << I.Value;
  return FCompactIndex::SerializePacked(Ar, I);
}
