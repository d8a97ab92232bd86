// Small TPL files for tests that read pictures from the disc: one image, its
// header at 20 and its texels at 64 (each byte its index's low byte plus Seed).
#pragma once

#include <cstdint>
#include <string>

#include "Platform/Host/ByteOrder.h"
#include "Platform/Media/TPL.h"

inline std::string OneImageTpl(uint16_t Width, uint16_t Height, uint32_t Format, uint32_t TexelBytes, uint8_t Seed) {
  std::string F(64 + TexelBytes, '\0');
  uint8_t* B = reinterpret_cast<uint8_t*>(F.data());
  HostWriteBE32(B, TPL_MAGIC);
  HostWriteBE32(B + 4, 1);
  HostWriteBE32(B + 8, 12);
  HostWriteBE32(B + 12, 20);
  HostWriteBE16(B + 20, Height);
  HostWriteBE16(B + 22, Width);
  HostWriteBE32(B + 24, Format);
  HostWriteBE32(B + 28, 64);
  for (uint32_t i = 0; i < TexelBytes; i++) B[64 + i] = uint8_t(i + Seed);
  return F;
}
