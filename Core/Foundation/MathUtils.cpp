/*
 * Fills the bit-length table from constant expressions, so lookups work even during static
 * initialisation.
 */
#include "Core/Foundation/MathUtils.h"

namespace {

constexpr BYTE BitCount(DWORD I) {
  BYTE Bits = 0;
  for (; I; I >>= 1)
    Bits++;
  return Bits;
}

} // namespace

#define LOG4(i) BitCount(i), BitCount(i + 1), BitCount(i + 2), BitCount(i + 3)
#define LOG16(i) LOG4(i), LOG4(i + 4), LOG4(i + 8), LOG4(i + 12)
#define LOG64(i) LOG16(i), LOG16(i + 16), LOG16(i + 32), LOG16(i + 48)
// Entry 256 is needed because appCeilLogTwo leaves M = 256 unshifted.
BYTE GLogs[257] = {LOG64(0u), LOG64(64u), LOG64(128u), LOG64(192u), BitCount(256u)};
#undef LOG4
#undef LOG16
#undef LOG64
