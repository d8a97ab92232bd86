// FNT: fonts from our own font file format (".gxf"), made by the font tool in
// Tools/. A file is big-endian:
//
//   0  u32  magic "GXF1"
//   4  u8   metric 0: the nominal character width
//   5  u8   metric 1: the line height
//   6  u16  cell height (texels)
//   8  u16  page width, 10 u16 page height (texels)
//   12 u32  GX texture format of the pages
//   16 u16  page count, 18 u16 glyph count
//   20 u32  offset of the glyph table, 24 u32 offset of the pages (a multiple of 32;
//           the pages follow one another, each GXGetTexBufferSize bytes, GX tiles)
//   glyph record, 12 bytes, sorted by code: u16 code, u16 page, u16 cell x,
//           u16 cell y, s8 left offset, u8 glyph width, s8 advance, u8 reserved
//
// FNTGetDataSize checks the whole file; FNTConstruct builds the font in a buffer
// of that size (pages copied 32-byte aligned), so the file's memory can go.
// Encoding 3 reads strings as Latin-1, one byte a character; encoding 2 as
// Shift-JIS (lead bytes 0x81-0x9F and 0xE0-0xFC take the next byte too).
#pragma once

#include <cstdint>

constexpr uint32_t FNT_MAGIC = 0x47584631u;  // "GXF1"
constexpr uint32_t FNT_GLYPH_RECORD_SIZE = 12;
constexpr uint32_t FNT_HEADER_SIZE = 28;

struct FNTGlyph {
  uint16_t Code, Page, CellX, CellY;
  int8_t Left;
  uint8_t Width;
  int8_t Advance;
};

// A constructed font (host layout, inside the caller's buffer).
struct FNTHeader {
  uint8_t Metrics[2];
  uint16_t CellHeight;
  uint16_t PageWidth, PageHeight;
  uint32_t PageFormat;
  uint32_t PageBytes;
  uint16_t PageCount, GlyphCount;
  uint32_t Encoding;
  FNTGlyph* Glyphs;   // GlyphCount, sorted by code
  uint8_t* Pages;     // PageCount × PageBytes, 32-byte aligned
};

// One character's glyph for drawing.
struct FNTTexture {
  void* Image;        // its page's texels; null for a character the font lacks
  uint16_t PageWidth, PageHeight;
  uint32_t Format;
  uint16_t CellX, CellY, CellHeight;
  int32_t Left, Width, Advance;
};

// Bytes FNTConstruct needs for the file, or 0 when the file is not a valid font.
uint32_t FNTGetDataSize(const void* File, uint32_t FileSize);
// Builds the font in Buffer (FNTGetDataSize bytes); null when the file is invalid.
FNTHeader* FNTConstruct(void* Buffer, const void* File, uint32_t FileSize);
// 2 (Shift-JIS) or 3 (Latin-1, the default); other values are ignored.
void FNTSetEncoding(FNTHeader* Font, uint32_t Encoding);
// The two metric bytes: nominal width, line height.
void FNTGetMetrics(const FNTHeader* Font, uint8_t Out[2]);
// The glyph of the first character of String; returns where the next starts.
const char* FNTGetTexture(const FNTHeader* Font, const char* String, FNTTexture* Out);
// The advance of the first character of String; returns where the next starts.
const char* FNTGetWidth(const FNTHeader* Font, const char* String, int32_t* Width);
