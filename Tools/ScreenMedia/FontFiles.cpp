/*
 * Packs a rasterised font into two binary forms and writes one of them out as C++ source.
 * BuildROMFontImage gives each code a fixed cell on one I4 sheet, with widths in a table;
 * BuildGxfFontFile packs glyphs by width into I8 pages, with a record for each. Both paint
 * coverage into RGBA images through Blit, then encode these as GX textures. ROMFontSource turns
 * the finished ROM image into an array definition.
 */
#include "Tools/ScreenMedia/FontFiles.h"

#include "Platform/GX/GXTexture.h"
#include "Platform/GX/GXTypes.h"
#include "Platform/Host/ByteOrder.h"
#include "Platform/Media/FNT.h"
#include "Platform/OS/OSFont.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

constexpr uint32_t RomCell = 24, RomColumns = 16, RomFirst = 0x20, RomLast = 0xFF;

// Copies a glyph's coverage into an RGBA image (white, alpha and intensity the
// coverage) at (X, Y), clipped to the box (BoxX, BoxY, BoxW, BoxH).
void Blit(std::vector<uint8_t>& Rgba, uint32_t ImageW, const FRasterGlyph& G, int32_t X, int32_t Y, int32_t BoxX,
          int32_t BoxY, int32_t BoxW, int32_t BoxH) {
  for (int32_t Row = 0; Row < G.Height; ++Row)
    for (int32_t Col = 0; Col < G.Width; ++Col) {
      const int32_t PX = X + Col, PY = Y + Row;
      // Rejecting pixels outside the box also keeps negative positions out of the unsigned index
      // below, as long as the box lies inside the image.
      if (PX < BoxX || PY < BoxY || PX >= BoxX + BoxW || PY >= BoxY + BoxH) continue;
      const uint8_t C = G.Coverage[size_t(Row) * size_t(G.Width) + size_t(Col)];
      uint8_t* P = &Rgba[(size_t(PY) * ImageW + size_t(PX)) * 4];
      P[0] = P[1] = P[2] = P[3] = std::max(P[0], C);
    }
}

// Returns null when the code is outside the rasterised range; the pointer is into Font.Glyphs and
// lasts only while that is unchanged.
const FRasterGlyph* GlyphOf(const FRasterFont& Font, uint32_t Code) {
  for (const FRasterGlyph& G : Font.Glyphs)
    if (G.Code == Code) return &G;
  return nullptr;
}

}  // namespace

std::vector<uint8_t> BuildROMFontImage(const FRasterFont& Font) {
  const uint32_t Chars = RomLast - RomFirst + 1;
  // Rounds up to whole rows: 224 codes in 16 columns make 14 rows, a sheet of 384 × 336 pixels.
  const uint32_t Rows = (Chars + RomColumns - 1) / RomColumns;
  const uint32_t SheetW = RomColumns * RomCell, SheetH = Rows * RomCell;
  std::vector<uint8_t> Rgba(size_t(SheetW) * SheetH * 4, 0);
  std::vector<uint8_t> Widths(Chars, 0);
  uint16_t Widest = 0;
  for (uint32_t c = 0; c < Chars; ++c) {
    const FRasterGlyph* G = GlyphOf(Font, RomFirst + c);
    if (!G) continue;
    // 'A' (0x41) is index 33, so column 1 and row 2: its cell starts at (24, 48).
    const int32_t CellX = int32_t(c % RomColumns * RomCell), CellY = int32_t(c / RomColumns * RomCell);
    const int32_t Width = std::clamp<int32_t>(G->Advance, 0, RomCell);
    Widths[c] = uint8_t(Width);
    Widest = std::max<uint16_t>(Widest, uint16_t(Width));
    // A glyph reaching left of the pen is moved right to the cell edge, as the image stores a
    // width but no offset per character. Ink beyond the advance is cut.
    Blit(Rgba, SheetW, *G, CellX + std::max(0, G->OffsetX), CellY + G->OffsetY, CellX, CellY, Width, RomCell);
  }
  const uint32_t SheetBytes = GXGetLevelSize(SheetW, SheetH, GX_TF_I4);
  const uint32_t WidthTable = (uint32_t(sizeof(OSFontHeader)) + 3) / 4 * 4;
  // GX textures must start on a 32-byte boundary, so the sum is rounded up: 270 would become 288.
  const uint32_t SheetOffset = (WidthTable + Chars + 31) / 32 * 32;
  std::vector<uint8_t> Image(SheetOffset + SheetBytes, 0);
  if (Image.size() > OS_FONT_SIZE_ANSI) throw std::runtime_error("the ROM font does not fit its buffer");
  OSFontHeader H{};
  H.fontType = OS_FONT_ENCODE_ANSI;
  H.firstChar = RomFirst, H.lastChar = RomLast, H.invalChar = '?';
  H.ascent = uint16_t(Font.Ascent), H.descent = uint16_t(Font.Descent);
  H.width = Widest, H.leading = uint16_t(Font.LineHeight);
  H.cellWidth = RomCell, H.cellHeight = RomCell;
  H.sheetSize = SheetBytes, H.sheetFormat = GX_TF_I4;
  H.sheetColumn = RomColumns, H.sheetRow = uint16_t(Rows);
  H.sheetWidth = uint16_t(SheetW), H.sheetHeight = uint16_t(SheetH);
  H.widthTable = uint16_t(WidthTable), H.sheetImage = SheetOffset;
  memcpy(Image.data(), &H, sizeof(H));
  memcpy(Image.data() + WidthTable, Widths.data(), Chars);
  GXEncodeTexels(Rgba.data(), SheetW, SheetH, GX_TF_I4, Image.data() + SheetOffset);
  return Image;
}

std::vector<uint8_t> BuildGxfFontFile(const FRasterFont& Font) {
  constexpr uint32_t PageW = 256, PageH = 256;
  const uint32_t CellH = uint32_t(std::max(Font.LineHeight, Font.Ascent + Font.Descent));
  struct FPlaced {
    const FRasterGlyph* G;
    uint32_t Page, X, Y, W;
  };
  std::vector<FPlaced> Placed;
  uint32_t Page = 0, X = 0, Y = 0;
  for (const FRasterGlyph& G : Font.Glyphs) {
    // The space is kept even when the font lacks it; other absent codes get no record.
    if (!G.bPresent && G.Code != ' ') continue;
    if (G.Code > 0xFFFF) continue;
    // A blank glyph still takes one column, so its record has a non-zero width.
    const uint32_t W = uint32_t(std::max(G.Width, 1));
    if (X + W > PageW) X = 0, Y += CellH;
    // With 30-pixel cells, rows start at 0 to 210; a ninth at 240 would end at 270, past the page,
    // so it opens the next one.
    if (Y + CellH > PageH) ++Page, X = 0, Y = 0;
    Placed.push_back({&G, Page, X, Y, W});
    // Leaves an empty column so that filtered sampling does not pick up the next glyph.
    X += W + 1;
  }
  // Page numbers only grow, so the last placed glyph holds the highest.
  const uint32_t Pages = Placed.empty() ? 0 : Placed.back().Page + 1;
  std::vector<std::vector<uint8_t>> Rgba(Pages, std::vector<uint8_t>(size_t(PageW) * PageH * 4, 0));
  // The vertical offset is baked into the cell here, while OffsetX goes into the glyph's record
  // instead.
  for (const FPlaced& P : Placed)
    Blit(Rgba[P.Page], PageW, *P.G, int32_t(P.X), int32_t(P.Y) + P.G->OffsetY, int32_t(P.X), int32_t(P.Y),
         int32_t(P.W), int32_t(CellH));
  const uint32_t PageBytes = GXGetLevelSize(PageW, PageH, GX_TF_I8);
  const uint32_t GlyphTable = FNT_HEADER_SIZE;
  const uint32_t PageData = (GlyphTable + uint32_t(Placed.size()) * FNT_GLYPH_RECORD_SIZE + 31) / 32 * 32;
  std::vector<uint8_t> File(PageData + size_t(Pages) * PageBytes, 0);
  uint8_t* B = File.data();
  const FRasterGlyph* M = GlyphOf(Font, 'M');
  HostWriteBE32(B, FNT_MAGIC);
  B[4] = uint8_t(M ? M->Advance : Font.PixelSize);
  B[5] = uint8_t(Font.LineHeight);
  HostWriteBE16(B + 6, uint16_t(CellH));
  HostWriteBE16(B + 8, PageW), HostWriteBE16(B + 10, PageH);
  HostWriteBE32(B + 12, GX_TF_I8);
  HostWriteBE16(B + 16, uint16_t(Pages)), HostWriteBE16(B + 18, uint16_t(Placed.size()));
  HostWriteBE32(B + 20, GlyphTable), HostWriteBE32(B + 24, PageData);
  for (size_t i = 0; i < Placed.size(); ++i) {
    uint8_t* R = B + GlyphTable + i * FNT_GLYPH_RECORD_SIZE;
    const FPlaced& P = Placed[i];
    HostWriteBE16(R, uint16_t(P.G->Code));
    HostWriteBE16(R + 2, uint16_t(P.Page)), HostWriteBE16(R + 4, uint16_t(P.X)), HostWriteBE16(R + 6, uint16_t(P.Y));
    // Stored as a signed byte: -2 becomes 254.
    R[8] = uint8_t(int8_t(P.G->OffsetX));
    R[9] = uint8_t(P.W);
    // Capped at 127, the largest value a signed byte holds.
    R[10] = uint8_t(int8_t(std::min(P.G->Advance, 127)));
  }
  for (uint32_t p = 0; p < Pages; ++p)
    GXEncodeTexels(Rgba[p].data(), PageW, PageH, GX_TF_I8, B + PageData + size_t(p) * PageBytes);
  return File;
}

std::string ROMFontSource(const std::vector<uint8_t>& Image) {
  // The extern declarations matter: in C++ a const at namespace scope is otherwise private to its
  // source file.
  std::string Out =
      "// Generated by ScreenMedia from DejaVu Sans: the ROM font image (Platform/OS/OSFont.h).\n"
      "#include <cstdint>\n\n"
      "alignas(32) extern const uint8_t GROMFontImage[];\n"
      "extern const uint32_t GROMFontImageSize;\n"
      "alignas(32) const uint8_t GROMFontImage[] = {";
  char Buf[8];
  for (size_t i = 0; i < Image.size(); ++i) {
    snprintf(Buf, sizeof(Buf), "%s%u,", i % 24 == 0 ? "\n" : "", unsigned(Image[i]));
    Out += Buf;
  }
  Out += "\n};\nconst uint32_t GROMFontImageSize = " + std::to_string(Image.size()) + ";\n";
  return Out;
}
