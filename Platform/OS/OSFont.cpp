/*
 * Serves glyph positions and widths from a font image. HostSetROMFont checks an image and keeps
 * only a pointer to it, OSInitFont copies it into the caller's buffer, and the two lookups read
 * that copy. Until OSInitFont has succeeded they answer zeros. Image and buffer must both outlive
 * their use here.
 */
#include "Platform/OS/OSFont.h"

#include "Platform/GX/GX.h"

#include <cstring>

namespace {

const uint8_t* GImage = nullptr;  // the built-in font image
uint32_t GImageSize = 0;
const OSFontHeader* GFont = nullptr;  // the font OSInitFont made current

uint32_t CellOf(const OSFontHeader* F, uint8_t C) {
  if (C < F->firstChar || C > F->lastChar) C = uint8_t(F->invalChar);
  // invalChar may itself lie outside the range; cell 0 then keeps the index inside the width table
  // and the sheet.
  if (C < F->firstChar || C > F->lastChar) return 0;
  return uint32_t(C - F->firstChar);
}

}  // namespace

bool HostSetROMFont(const void* Image, uint32_t Size) {
  if (!Image) {
    GImage = nullptr, GImageSize = 0;
    return true;
  }
  if (Size < sizeof(OSFontHeader) || Size > OS_FONT_SIZE_ANSI) return false;
  OSFontHeader H;
  memcpy(&H, Image, sizeof(H));
  const uint32_t Chars = H.lastChar >= H.firstChar ? uint32_t(H.lastChar - H.firstChar + 1) : 0;
  const uint32_t Texels = GXGetTexBufferSize(H.sheetWidth, H.sheetHeight, H.sheetFormat, GX_FALSE, 0);
  // Rows are rounded up: 224 characters in 20 columns need (224 + 19) / 20 = 12. The 64-bit sum
  // keeps a huge sheetSize from wrapping past the size test.
  if (Chars == 0 || H.sheetColumn == 0 || H.cellWidth == 0 || H.cellHeight == 0 ||
      uint32_t(H.widthTable) + Chars > Size || H.sheetImage % 32 != 0 || H.sheetSize < Texels ||
      uint64_t(H.sheetImage) + H.sheetSize > Size ||
      uint32_t(H.sheetColumn) * H.cellWidth > H.sheetWidth ||
      (Chars + H.sheetColumn - 1) / H.sheetColumn * H.cellHeight > H.sheetHeight)
    return false;
  GImage = static_cast<const uint8_t*>(Image), GImageSize = Size;
  return true;
}

bool OSInitFont(OSFontHeader* Font) {
  if (!Font || !GImage) return false;
  memcpy(Font, GImage, GImageSize);
  GFont = Font;
  return true;
}

const char* OSGetFontWidth(const char* String, int32_t* Width) {
  const uint8_t C = uint8_t(*String);
  if (!GFont || C == 0) {
    *Width = 0;
    // The terminator is not stepped over, so a walk stays on it.
    return C ? String + 1 : String;
  }
  const uint8_t* Widths = reinterpret_cast<const uint8_t*>(GFont) + GFont->widthTable;
  *Width = Widths[CellOf(GFont, C)];
  return String + 1;
}

const char* OSGetFontTexture(const char* String, void** Image, int32_t* X, int32_t* Y, int32_t* Width) {
  const char* Next = OSGetFontWidth(String, Width);
  if (!GFont) {
    *Image = nullptr, *X = *Y = 0;
    return Next;
  }
  // With firstChar 0x20 and 10 columns, 'A' (0x41) is cell 33: column 3, row 3.
  const uint32_t Cell = CellOf(GFont, uint8_t(*String));
  *Image = const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(GFont)) + GFont->sheetImage;
  *X = int32_t(Cell % GFont->sheetColumn * GFont->cellWidth);
  *Y = int32_t(Cell / GFont->sheetColumn * GFont->cellHeight);
  return Next;
}
