// The screen fonts made from rasterised fonts (Tools/FontKit): the ROM font
// image the program builds in (Platform/OS/OSFont.h: a Latin-1 sheet of 24-texel
// cells, GX_TF_I4) and caption font files in our ".gxf" format
// (Platform/Media/FNT.h: pages of GX_TF_I8 tiles).
#pragma once

#include "Tools/FontKit/FontRasterizer.h"

#include <cstdint>
#include <string>
#include <vector>

// The ROM font image of the Latin-1 range 0x20 to 0xFF of Font (rasterised so
// that its line fits 24 texels); glyphs wider than a cell are cut.
std::vector<uint8_t> BuildROMFontImage(const FRasterFont& Font);
// A ".gxf" file of Font's glyphs (those present, and the space), packed into
// 256 x 256 pages in rows of the line height.
std::vector<uint8_t> BuildGxfFontFile(const FRasterFont& Font);
// The ROM font image as a C++ source defining GROMFontImage and GROMFontImageSize.
std::string ROMFontSource(const std::vector<uint8_t>& Image);
