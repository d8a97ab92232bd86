#include "Platform/Media/TPL.h"

#include "Platform/Host/ByteOrder.h"

namespace {

// Image headers are 36 bytes; the fields read here are the first 12.
constexpr uint32_t ImageHeaderBytes = 36;

// Whether Count bytes from Offset lie inside the file.
bool Fits(const TPLPalette* P, uint64_t Offset, uint64_t Count) { return Offset <= P->Size && Count <= P->Size - Offset; }

}  // namespace

uint32_t TPLTexelBytes(uint32_t Format, uint32_t Width, uint32_t Height) {
  // Tile width and height in texels; every tile is 32 bytes except RGBA8's 64.
  uint32_t TileW = 0, TileH = 0, TileBytes = 32;
  switch (Format) {
    case 0x0: case 0x8: case 0xE: TileW = 8, TileH = 8; break;   // I4, C4, CMPR
    case 0x1: case 0x2: case 0x9: TileW = 8, TileH = 4; break;   // I8, IA4, C8
    case 0x3: case 0x4: case 0x5: case 0xA: TileW = 4, TileH = 4; break;  // IA8, RGB565, RGB5A3, C14X2
    case 0x6: TileW = 4, TileH = 4, TileBytes = 64; break;       // RGBA8
    default: return 0;
  }
  const uint64_t Tiles = uint64_t((Width + TileW - 1) / TileW) * uint64_t((Height + TileH - 1) / TileH);
  const uint64_t Bytes = Tiles * TileBytes;
  return Bytes > 0xffffffffu ? 0 : uint32_t(Bytes);
}

bool TPLBind(TPLPalette* Palette, const void* Data, uint32_t Size) {
  if (!Palette) return false;
  *Palette = TPLPalette();
  if (!Data || Size < 12) return false;
  const uint8_t* Bytes = static_cast<const uint8_t*>(Data);
  if (HostReadBE32(Bytes) != TPL_MAGIC) return false;
  TPLPalette P;
  P.Data = Bytes;
  P.Size = Size;
  P.NumImages = HostReadBE32(Bytes + 4);
  P.TableOffset = HostReadBE32(Bytes + 8);
  if (!Fits(&P, P.TableOffset, uint64_t(P.NumImages) * 8)) return false;
  *Palette = P;
  return true;
}

bool TPLGet(const TPLPalette* Palette, uint32_t Id, TPLDescriptor* Out) {
  if (!Palette || !Palette->Data || !Out || Id >= Palette->NumImages) return false;
  const uint32_t HeaderAt = HostReadBE32(Palette->Data + Palette->TableOffset + uint64_t(Id) * 8);
  if (!Fits(Palette, HeaderAt, ImageHeaderBytes)) return false;
  const uint8_t* H = Palette->Data + HeaderAt;
  TPLDescriptor D;
  D.Height = HostReadBE16(H);
  D.Width = HostReadBE16(H + 2);
  D.Format = HostReadBE32(H + 4);
  D.TexelOffset = HostReadBE32(H + 8);
  D.TexelBytes = TPLTexelBytes(D.Format, D.Width, D.Height);
  if (D.TexelBytes == 0 || !Fits(Palette, D.TexelOffset, D.TexelBytes)) return false;
  *Out = D;
  return true;
}
