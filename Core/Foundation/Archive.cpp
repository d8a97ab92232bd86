/*
 * Moves bit runs, byte-order-sensitive values and packed integers between memory and an archive.
 * One call serves both directions: the archive's loading or saving state picks the branch.
 */
#include "Core/Foundation/Archive.h"
#include "Core/Foundation/CompactIndex.h"

#include <bit>

FArchiveDummySave GArchiveDummySave;

void FArchive::SerializeBits(void* V, INT LengthBits) {
  Serialize(V, (LengthBits + 7) / 8);
  // Clears the unused high bits of the last byte after a load: 10 bits take 2 bytes, and the
  // second is masked with 3.
  if (IsLoading() && (LengthBits & 7)) ((BYTE*)V)[LengthBits / 8] &= BYTE((1 << (LengthBits & 7)) - 1);
}

UBOOL FArchive::AtEnd() {
  const INT Pos = Tell();
  return Pos != INDEX_NONE && Pos >= TotalSize();
}

UBOOL FArchive::AtStopper() {
  const INT Pos = Tell();
  return Pos != INDEX_NONE && ArStopper != INDEX_NONE && Pos >= ArStopper;
}

// Persistent streams are little-endian. The console reverses because it is
// big-endian; on a little-endian host the stored order is the memory order.
FArchive& FArchive::ByteOrderSerializeSwapped(void* V, INT Length) {
  constexpr bool SwapForFile = std::endian::native == std::endian::big;
  if (!(ArIsPersistent && SwapForFile)) {
    Serialize(V, Length);
    return *this;
  }
  BYTE* B = (BYTE*)V;
  if (IsSaving()) {
    // Sends the bytes last to first instead of swapping in place, so saving leaves the caller's
    // value unchanged.
    for (INT i = Length - 1; i >= 0; --i) Serialize(B + i, 1);
  } else {
    Serialize(V, Length);
    for (INT i = 0; i < Length / 2; ++i) {
      const BYTE T = B[i];
      B[i] = B[Length - 1 - i];
      B[Length - 1 - i] = T;
    }
  }
  return *this;
}

FArchive& FCompactIndex::SerializePacked(FArchive& Ar, FCompactIndex& I) {
  if (Ar.IsSaving()) {
    // Negating as unsigned also gives the right magnitude for the lowest INT, where signed
    // negation would overflow.
    DWORD V = I.Value < 0 ? 0u - DWORD(I.Value) : DWORD(I.Value);
    // Sign in 0x80, continuation in 0x40, then the six low bits: -100 is stored as E4 01.
    BYTE B0 = BYTE((I.Value < 0 ? 0x80 : 0) | (V < 0x40 ? 0 : 0x40) | (V & 0x3f));
    Ar << B0;
    if (B0 & 0x40) {
      V >>= 6;
      for (INT i = 1; i <= 3; ++i) {
        BYTE B = BYTE((V < 0x80 ? 0 : 0x80) | (V & 0x7f));
        Ar << B;
        if (!(B & 0x80)) return Ar;
        V >>= 7;
      }
      // 27 bits are already written, so at most five remain and no continuation flag is needed.
      BYTE B4 = BYTE(V);
      Ar << B4;
    }
    return Ar;
  }

  // Loading: bytes 1..4 are read only while the continuation bits ask for them.
  BYTE Bytes[5] = {0, 0, 0, 0, 0};
  INT Count = 1;
  Ar << Bytes[0];
  if (Bytes[0] & 0x40) {
    for (INT i = 1; i <= 3; ++i) {
      Ar << Bytes[i];
      Count = i + 1;
      if (!(Bytes[i] & 0x80)) break;
    }
    if (Count == 4 && (Bytes[3] & 0x80)) {
      Ar << Bytes[4];
      Count = 5;
    }
  }
  DWORD V = Count == 5 ? Bytes[4] : 0;
  // Rebuilds from the highest group down: E4 01 gives 1, then 1 * 64 + 36 = 100, negated below.
  for (INT i = (Count < 4 ? Count : 4) - 1; i >= 1; --i) V = V * 128 + (Bytes[i] & 0x7f);
  V = V * 64 + (Bytes[0] & 0x3f);
  I.Value = (Bytes[0] & 0x80) ? INT(0u - V) : INT(V);
  return Ar;
}
