/*
 * Renders a range of characters from a font file into 8-bit coverage cells with FreeType, along
 * with the metrics needed to place them on a line. The font is opened at one pixel size, then each
 * code is looked up, rendered and copied out of the face's single glyph slot. The result is built
 * aside and moved to the caller only when the whole range has succeeded.
 */
#include "Tools/FontKit/FontRasterizer.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>

namespace {

struct FLibraryCloser {
  void operator()(FT_Library Library) const { FT_Done_FreeType(Library); }
};
struct FFaceCloser {
  void operator()(FT_Face Face) const { FT_Done_Face(Face); }
};

// 26.6 fixed point to whole pixels, rounded.
int32_t PixelsOf(FT_Pos Value) {
  // Adding 32, half a pixel, before the shift rounds to nearest: 95 gives 1 and 96, which is 1.5
  // pixels, gives 2.
  return static_cast<int32_t>((Value + 32) >> 6);
}

}  // namespace

bool RasterizeFontRange(const std::string& TtfPath, int32_t PixelSize, uint32_t FirstCode, uint32_t LastCode,
                        FRasterFont& Out, std::string& Error) {
  // Cleared first, so every failure below leaves the caller with an empty font.
  Out = FRasterFont();
  if (PixelSize <= 0 || LastCode < FirstCode) {
    Error = "invalid pixel size or character range for font " + TtfPath;
    return false;
  }
  FT_Library RawLibrary = nullptr;
  if (FT_Init_FreeType(&RawLibrary) != 0) {
    Error = "cannot start FreeType for font " + TtfPath;
    return false;
  }
  std::unique_ptr<FT_LibraryRec_, FLibraryCloser> Library(RawLibrary);
  FT_Face RawFace = nullptr;
  if (FT_New_Face(RawLibrary, TtfPath.c_str(), 0, &RawFace) != 0) {
    Error = "cannot read font " + TtfPath;
    return false;
  }
  // Declared after Library so that it is destroyed first; a face must be closed before the library
  // that owns it.
  std::unique_ptr<FT_FaceRec_, FFaceCloser> Face(RawFace);
  if (FT_Set_Pixel_Sizes(RawFace, 0, static_cast<FT_UInt>(PixelSize)) != 0) {
    Error = "font " + TtfPath + " has no size " + std::to_string(PixelSize);
    return false;
  }

  FRasterFont Result;
  Result.PixelSize = PixelSize;
  Result.Ascent = PixelsOf(RawFace->size->metrics.ascender);
  // FreeType gives the descender as negative below the baseline, and Descent holds it as a
  // positive distance.
  Result.Descent = -PixelsOf(RawFace->size->metrics.descender);
  Result.LineHeight = PixelsOf(RawFace->size->metrics.height);
  Result.Glyphs.reserve(LastCode - FirstCode + 1);
  // The counter is 64 bits wide because a 32-bit one would wrap and never pass a LastCode of
  // 0xFFFFFFFF.
  for (uint64_t Code = FirstCode; Code <= LastCode; ++Code) {
    FRasterGlyph& Glyph = Result.Glyphs.emplace_back();
    Glyph.Code = static_cast<uint32_t>(Code);
    const FT_UInt Index = FT_Get_Char_Index(RawFace, static_cast<FT_ULong>(Code));
    // Index 0 means the font lacks this character. Its entry stays in Glyphs without being marked
    // present, so the glyph for a code is at Code - FirstCode.
    if (Index == 0)
      continue;
    if (FT_Load_Glyph(RawFace, Index, FT_LOAD_RENDER) != 0) {
      Error = "cannot render character " + std::to_string(Code) + " of font " + TtfPath;
      Out = FRasterFont();
      return false;
    }
    const FT_GlyphSlot Slot = RawFace->glyph;
    const FT_Bitmap& Bitmap = Slot->bitmap;
    Glyph.bPresent = true;
    Glyph.Advance = PixelsOf(Slot->advance.x);
    Glyph.OffsetX = Slot->bitmap_left;
    // Turns a height above the baseline into a distance down from the line's top: ascent 12 and
    // bitmap top 9 give 3.
    Glyph.OffsetY = Result.Ascent - Slot->bitmap_top;
    if (Bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || Bitmap.width == 0 || Bitmap.rows == 0)
      continue;  // a blank glyph (the space) has no cell
    Glyph.Width = static_cast<int32_t>(Bitmap.width);
    Glyph.Height = static_cast<int32_t>(Bitmap.rows);
    // Coverage is packed with no row padding, so pixel (X, Row) is at Row * Width + X.
    Glyph.Coverage.resize(static_cast<size_t>(Glyph.Width) * Glyph.Height);
    // Rows may be padded, and a negative pitch stores them bottom up.
    for (int32_t Row = 0; Row < Glyph.Height; ++Row) {
      // With a pitch of -8 and 3 rows, row 0 is read from byte 16 and row 2 from byte 0.
      const unsigned char* Src = Bitmap.pitch >= 0 ? Bitmap.buffer + static_cast<ptrdiff_t>(Row) * Bitmap.pitch
                                                   : Bitmap.buffer + static_cast<ptrdiff_t>(Glyph.Height - 1 - Row) *
                                                                         -Bitmap.pitch;
      // FreeType's gray levels run 0 to num_grays - 1 (256 in practice).
      for (int32_t X = 0; X < Glyph.Width; ++X)
        Glyph.Coverage[static_cast<size_t>(Row) * Glyph.Width + X] =
            Bitmap.num_grays == 256 ? Src[X] : static_cast<uint8_t>(Src[X] * 255 / (Bitmap.num_grays - 1));
    }
  }
  Out = std::move(Result);
  return true;
}
