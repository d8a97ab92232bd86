#include "Platform/NAND/NAND.h"

#include "Platform/Host/ByteOrder.h"

#include <cstring>

namespace {

// Stores a 16-bit string big-endian, cut to leave room for its terminator.
void StoreTitle(uint8_t* Out, const uint16_t* Text) {
  for (uint32_t i = 0; Text && i + 1 < NAND_BANNER_TITLE_MAX && Text[i]; ++i) HostWriteBE16(Out + i * 2, Text[i]);
}

}  // namespace

void NANDInitBanner(NANDBanner* Banner, uint32_t Flag, const uint16_t* Title, const uint16_t* Comment) {
  if (!Banner) return;
  memset(Banner, 0, sizeof(NANDBanner));
  HostWriteBE32(Banner->signature, NAND_BANNER_SIGNATURE);
  HostWriteBE32(Banner->flag, Flag);
  StoreTitle(Banner->comment[0], Title);
  StoreTitle(Banner->comment[1], Comment);
}
