// Rasterises characters of a TrueType font at a pixel size into 8-bit coverage
// cells, with each glyph's advance and its offsets from the pen. A developer tool:
// the sample disc's font packages are made from its output. Not thread-safe per
// call beyond its own FreeType instance (each call opens and closes one).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One rasterised character. The cell is the glyph's inked box (empty for a blank
// glyph such as the space); place it at pen X + OffsetX, line top + OffsetY.
struct FRasterGlyph {
  uint32_t Code = 0;              // character code (Unicode; 0 to 255 are Latin-1)
  bool bPresent = false;          // the font maps the code to a glyph of its own
  int32_t Width = 0;              // cell width in pixels
  int32_t Height = 0;             // cell height in pixels
  int32_t OffsetX = 0;            // from the pen to the cell's left edge
  int32_t OffsetY = 0;            // from the line's top (the ascent above the baseline) down to the cell's top
  int32_t Advance = 0;            // pen advance in whole pixels
  std::vector<uint8_t> Coverage;  // Width × Height, rows top to bottom; 0 empty to 255 fully covered
};

// The rasterised range with the face's line metrics at that size, in pixels.
struct FRasterFont {
  int32_t PixelSize = 0;
  int32_t Ascent = 0;      // baseline below the line's top
  int32_t Descent = 0;     // lowest extent below the baseline (positive)
  int32_t LineHeight = 0;  // baseline-to-baseline distance
  std::vector<FRasterGlyph> Glyphs;  // one per code, FirstCode to LastCode in order
};

// Rasterises the codes FirstCode to LastCode (inclusive) of the TrueType file at
// TtfPath at PixelSize pixels per em, anti-aliased. A code the font has no glyph
// for gets an empty cell, advance 0 and bPresent false. Returns false with Error
// set (naming the file) when the file cannot be read as a font or the arguments
// are invalid (PixelSize not positive, LastCode below FirstCode); Out is then empty.
bool RasterizeFontRange(const std::string& TtfPath, int32_t PixelSize, uint32_t FirstCode, uint32_t LastCode,
                        FRasterFont& Out, std::string& Error);
