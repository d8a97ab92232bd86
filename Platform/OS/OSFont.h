// The console's ROM font: one Latin-1 sheet of glyph cells 24 texels high in a
// GX texture, and a width per character. It is built into the program (the
// launcher hands it over with HostSetROMFont at start-up; tests hand their own).
//
// OSInitFont copies the font into the caller's buffer (OS_FONT_SIZE_ANSI bytes,
// 32-byte aligned) and makes it the font the other calls read. The calls walk a
// string one character at a time and return where the next one starts.
#pragma once

#include <cstdint>

// Bytes a ROM font needs.
constexpr uint32_t OS_FONT_SIZE_ANSI = 0x20120;
constexpr uint16_t OS_FONT_ENCODE_ANSI = 0;

// Host layout of the font image. Offsets count from the header.
struct OSFontHeader {
  uint16_t fontType;    // OS_FONT_ENCODE_ANSI
  uint16_t firstChar;   // first character with a cell (0x20)
  uint16_t lastChar;    // last one (0xFF)
  uint16_t invalChar;   // drawn for characters outside the range
  uint16_t ascent;
  uint16_t descent;
  uint16_t width;       // widest glyph
  uint16_t leading;
  uint16_t cellWidth;
  uint16_t cellHeight;  // 24
  uint32_t sheetSize;   // bytes of the sheet's texels
  uint16_t sheetFormat; // GX texture format of the sheet
  uint16_t sheetColumn; // cells per row
  uint16_t sheetRow;    // rows of cells
  uint16_t sheetWidth;  // texels
  uint16_t sheetHeight;
  uint16_t widthTable;  // offset of the widths, one byte per character from firstChar
  uint32_t sheetImage;  // offset of the texels (a multiple of 32)
};

// Copies the built-in font into Font; false (nothing copied) when none is built in.
bool OSInitFont(OSFontHeader* Font);
// The sheet texels, the cell's texel position and the character's width of the
// first character of String; returns the position after it.
const char* OSGetFontTexture(const char* String, void** Image, int32_t* X, int32_t* Y, int32_t* Width);
// The width of the first character of String; returns the position after it.
const char* OSGetFontWidth(const char* String, int32_t* Width);

// The font image OSInitFont copies (header, widths and sheet, Size bytes at most
// OS_FONT_SIZE_ANSI); checked, false when its offsets or sizes do not fit. Null
// forgets it.
bool HostSetROMFont(const void* Image, uint32_t Size);
