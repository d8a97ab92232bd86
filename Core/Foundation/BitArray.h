// A fixed array of N bits in N/8 bytes: bit i is bit (i & 7) of byte i / 8, bit 0
// the least significant. Indices are not checked.
#pragma once

#include "Core/Foundation/CoreTypes.h"

template <INT N>
class TBitArray {
  static_assert(N > 0 && N % 8 == 0, "a bit array is a whole number of bytes");

public:
  enum { NumBits = N };

  TBitArray() { ClearAll(); }

  UBOOL getBit(INT Index) const { return (Bits[Index >> 3] >> (Index & 7)) & 1; }
  void setBit(INT Index) { Bits[Index >> 3] |= BYTE(1 << (Index & 7)); }
  void clearBit(INT Index) { Bits[Index >> 3] &= BYTE(~(1 << (Index & 7))); }
  void ClearAll() {
    for (INT i = 0; i < N / 8; i++)
      Bits[i] = 0;
  }

  // Index of the lowest clear bit, or -1 when every bit is set. Full bytes are
  // skipped whole.
  INT getFirstUnsetBit() const {
    INT Index = 0;
    for (INT i = 0; i < N / 8; i++) {
      const BYTE Byte = Bits[i];
      if (Byte == 0xFF) {
        Index += 8;
        continue;
      }
      for (INT Bit = 0; Bit < 8; Bit++, Index++)
        if (!(Byte & (1 << Bit)))
          return Index;
    }
    return INDEX_NONE;
  }

private:
  BYTE Bits[N / 8];
};
