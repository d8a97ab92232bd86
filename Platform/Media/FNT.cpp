/*
 * Turns a big-endian font file into a font in host byte order inside one caller-supplied buffer,
 * then looks up characters in it. ReadFile checks the file for both the size query and the
 * construction, so they agree on what is valid. The buffer holds the header, the glyph table and
 * the texture pages in that order. Texture and width queries share one path: Decode takes a
 * character off the string, Find searches the glyphs for its code, and the caller gets the
 * position of the next character.
 */
#include "Platform/Media/FNT.h"

#include "Platform/GX/GX.h"
#include "Platform/Host/ByteOrder.h"

#include <cstddef>
#include <cstring>

namespace {

// GlyphTable and PageData are offsets from the start of the file. The values may be relied on only
// after ReadFile has returned true.
struct FFileInfo {
  uint32_t PageBytes, GlyphCount, PageCount, GlyphTable, PageData;
};

uint32_t AlignUp(uint32_t V, uint32_t A) { return (V + A - 1) / A * A; }

bool ReadFile(const uint8_t* B, uint32_t Size, FFileInfo& I) {
  if (!B || Size < FNT_HEADER_SIZE || HostReadBE32(B) != FNT_MAGIC) return false;
  const uint16_t PageW = HostReadBE16(B + 8), PageH = HostReadBE16(B + 10);
  const uint32_t Format = HostReadBE32(B + 12);
  I.PageCount = HostReadBE16(B + 16), I.GlyphCount = HostReadBE16(B + 18);
  I.GlyphTable = HostReadBE32(B + 20), I.PageData = HostReadBE32(B + 24);
  if (PageW == 0 || PageH == 0 || HostReadBE16(B + 6) == 0 || HostReadBE16(B + 6) > PageH) return false;
  I.PageBytes = GXGetTexBufferSize(PageW, PageH, Format, GX_FALSE, 0);
  if (I.PageBytes == 0 || I.GlyphTable < FNT_HEADER_SIZE || I.PageData % 32 != 0) return false;
  // The sums are 64 bits wide, so a large offset or count can't wrap around and pass as inside the
  // file.
  if (uint64_t(I.GlyphTable) + uint64_t(I.GlyphCount) * FNT_GLYPH_RECORD_SIZE > Size) return false;
  if (uint64_t(I.PageData) + uint64_t(I.PageCount) * I.PageBytes > Size) return false;
  uint32_t Last = 0;
  for (uint32_t g = 0; g < I.GlyphCount; ++g) {
    const uint8_t* R = B + I.GlyphTable + g * FNT_GLYPH_RECORD_SIZE;
    const uint32_t Code = HostReadBE16(R), Page = HostReadBE16(R + 2);
    const uint32_t X = HostReadBE16(R + 4), Y = HostReadBE16(R + 6), W = R[9];
    // Codes must rise strictly, without duplicates, because Find does a binary search. Each cell
    // must also lie wholly within an existing page.
    if ((g > 0 && Code <= Last) || Page >= I.PageCount || X + W > PageW || Y + HostReadBE16(B + 6) > PageH)
      return false;
    Last = Code;
  }
  return true;
}

// Narrows to the first glyph whose code is not below Code, then tests for equality. For 65 among
// 32, 65, 66: Mid 1 sets Hi to 1, Mid 0 sets Lo to 1, and glyph 1 matches.
const FNTGlyph* Find(const FNTHeader* F, uint32_t Code) {
  uint32_t Lo = 0, Hi = F->GlyphCount;
  while (Lo < Hi) {
    const uint32_t Mid = (Lo + Hi) / 2;
    if (F->Glyphs[Mid].Code < Code)
      Lo = Mid + 1;
    else
      Hi = Mid;
  }
  return Lo < F->GlyphCount && F->Glyphs[Lo].Code == Code ? &F->Glyphs[Lo] : nullptr;
}

// The code of the first character of String under the font's encoding.
const char* Decode(const FNTHeader* F, const char* String, uint32_t& Code) {
  const uint8_t C = uint8_t(String[0]);
  // The terminator is not stepped over, so a further call at the end of the string stays there.
  if (C == 0) {
    Code = 0;
    return String;
  }
  // Under encoding 2 a lead byte joins the next one: 0x82 0xA0 becomes code 0x82A0. A lead byte
  // right before the terminator is taken alone, so the string's end is not skipped.
  if (F->Encoding == 2 && ((C >= 0x81 && C <= 0x9F) || (C >= 0xE0 && C <= 0xFC)) && String[1] != 0) {
    Code = uint32_t(C) << 8 | uint8_t(String[1]);
    return String + 2;
  }
  Code = C;
  return String + 1;
}

}  // namespace

uint32_t FNTGetDataSize(const void* File, uint32_t FileSize) {
  FFileInfo I;
  if (!ReadFile(static_cast<const uint8_t*>(File), FileSize, I)) return 0;
  // The extra 32 bytes leave room for FNTConstruct to align the pages by address when Buffer
  // itself is not aligned to 32.
  return AlignUp(uint32_t(sizeof(FNTHeader)) + I.GlyphCount * uint32_t(sizeof(FNTGlyph)), 32) + 32 +
         I.PageCount * I.PageBytes;
}

// Buffer must hold the size FNTGetDataSize gives for the same file. Glyphs and pages are copied,
// so the font keeps no pointer into File.
FNTHeader* FNTConstruct(void* Buffer, const void* File, uint32_t FileSize) {
  const uint8_t* B = static_cast<const uint8_t*>(File);
  FFileInfo I;
  if (!Buffer || !ReadFile(B, FileSize, I)) return nullptr;
  FNTHeader* F = static_cast<FNTHeader*>(Buffer);
  F->Metrics[0] = B[4], F->Metrics[1] = B[5];
  F->CellHeight = HostReadBE16(B + 6);
  F->PageWidth = HostReadBE16(B + 8), F->PageHeight = HostReadBE16(B + 10);
  F->PageFormat = HostReadBE32(B + 12);
  F->PageBytes = I.PageBytes;
  F->PageCount = uint16_t(I.PageCount), F->GlyphCount = uint16_t(I.GlyphCount);
  F->Encoding = 3;
  F->Glyphs = reinterpret_cast<FNTGlyph*>(static_cast<uint8_t*>(Buffer) + sizeof(FNTHeader));
  for (uint32_t g = 0; g < I.GlyphCount; ++g) {
    const uint8_t* R = B + I.GlyphTable + g * FNT_GLYPH_RECORD_SIZE;
    F->Glyphs[g] = FNTGlyph{HostReadBE16(R), HostReadBE16(R + 2), HostReadBE16(R + 4), HostReadBE16(R + 6),
                            int8_t(R[8]), R[9], int8_t(R[10])};
  }
  const uintptr_t End = reinterpret_cast<uintptr_t>(F->Glyphs + I.GlyphCount);
  F->Pages = reinterpret_cast<uint8_t*>((End + 31) / 32 * 32);
  memcpy(F->Pages, B + I.PageData, size_t(I.PageCount) * I.PageBytes);
  return F;
}

void FNTSetEncoding(FNTHeader* Font, uint32_t Encoding) {
  if (Encoding == 2 || Encoding == 3) Font->Encoding = Encoding;
}

void FNTGetMetrics(const FNTHeader* Font, uint8_t Out[2]) { Out[0] = Font->Metrics[0], Out[1] = Font->Metrics[1]; }

const char* FNTGetTexture(const FNTHeader* Font, const char* String, FNTTexture* Out) {
  uint32_t Code;
  const char* Next = Decode(Font, String, Code);
  // For a code without a glyph, the image, cell position and advance stay zero, while the page
  // size, format and cell height are still set.
  memset(Out, 0, sizeof(*Out));
  Out->PageWidth = Font->PageWidth, Out->PageHeight = Font->PageHeight;
  Out->Format = Font->PageFormat, Out->CellHeight = Font->CellHeight;
  if (const FNTGlyph* G = Find(Font, Code)) {
    Out->Image = Font->Pages + size_t(G->Page) * Font->PageBytes;
    Out->CellX = G->CellX, Out->CellY = G->CellY;
    Out->Left = G->Left, Out->Width = G->Width, Out->Advance = G->Advance;
  }
  return Next;
}

const char* FNTGetWidth(const FNTHeader* Font, const char* String, int32_t* Width) {
  uint32_t Code;
  const char* Next = Decode(Font, String, Code);
  const FNTGlyph* G = Find(Font, Code);
  *Width = G ? G->Advance : 0;
  return Next;
}
