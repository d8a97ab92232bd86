/*
 * Converts between plain RGBA bytes and the tiled, big-endian texture layouts, one way for drawing
 * and the other for storing pixels as a texture. Decoding and encoding both find a texel through
 * the same tile arithmetic, so a change to a format's layout has to be made on both sides. The
 * reader object works out the start and size of each mipmap level once, when it is built; each
 * fetch then clamps the level, wraps the coordinates and decodes a single texel. Texel coordinates
 * are not range-checked below the reader, so direct callers must stay inside the image.
 */
#include "Platform/GX/GXTexture.h"

#include "Platform/Host/ByteOrder.h"

#include <algorithm>
#include <cstring>

namespace {


// The expanders repeat the high bits in the low ones so that full scale becomes 255: 3-bit 5 (101)
// gives 10110110, or 182, and 7 gives 255. The argument must already be masked to its width.
uint8_t Expand3(uint32_t V) { return static_cast<uint8_t>((V << 5) | (V << 2) | (V >> 1)); }
uint8_t Expand4(uint32_t V) { return static_cast<uint8_t>(V * 17); }
uint8_t Expand5(uint32_t V) { return static_cast<uint8_t>((V << 3) | (V >> 2)); }
uint8_t Expand6(uint32_t V) { return static_cast<uint8_t>((V << 2) | (V >> 4)); }

GXColor From565(uint16_t V) {
  return {Expand5(V >> 11), Expand6((V >> 5) & 63), Expand5(V & 31), 255};
}

// Drops the low bits without rounding. A colour that came from From565 converts back to the same
// 16 bits.
uint16_t To565(const uint8_t* Rgba) {
  return static_cast<uint16_t>(((Rgba[0] >> 3) << 11) | ((Rgba[1] >> 2) << 5) | (Rgba[2] >> 3));
}

// Full-range luma of an RGB colour, for intensity copies and encodes.
uint8_t Luma(const uint8_t* Rgba) {
  // The weights add up to 256 and 128 rounds to nearest, so white stays exactly 255 and the sum
  // cannot overflow the byte.
  return static_cast<uint8_t>((77u * Rgba[0] + 150u * Rgba[1] + 29u * Rgba[2] + 128u) >> 8);
}

// The tile holding texel (S, T) and the texel's number inside it (row-major).
struct TexelPlace {
  uint8_t* Tile;
  uint32_t Index;
};
// Partial tiles at the right edge count as whole ones. With 4x4 tiles of 32 bytes and width 10
// there are 3 tiles per row, so texel (5, 6) is in tile 4, at byte 128, with index 9. The
// const_cast lets the encoder write through the result; the decoder only reads.
TexelPlace PlaceOf(const uint8_t* Image, uint32_t Width, uint32_t Format, uint32_t S, uint32_t T) {
  const GXTileShape Shape = GXGetTileShape(Format);
  const uint32_t TilesPerRow = (Width + Shape.Width - 1) / Shape.Width;
  const uint32_t TileIndex = (T / Shape.Height) * TilesPerRow + S / Shape.Width;
  return {const_cast<uint8_t*>(Image) + static_cast<size_t>(TileIndex) * Shape.Bytes,
          (T % Shape.Height) * Shape.Width + S % Shape.Width};
}

// The four colours of a CMPR block from its two end points.
void CmprPalette(uint16_t C0, uint16_t C1, GXColor Out[4]) {
  Out[0] = From565(C0);
  Out[1] = From565(C1);
  // The order of the end points is itself the mode flag: only C0 > C1 gives four opaque colours,
  // and equal end points give the transparent fourth entry.
  if (C0 > C1) {
    Out[2] = {static_cast<uint8_t>((2 * Out[0].r + Out[1].r) / 3), static_cast<uint8_t>((2 * Out[0].g + Out[1].g) / 3),
              static_cast<uint8_t>((2 * Out[0].b + Out[1].b) / 3), 255};
    Out[3] = {static_cast<uint8_t>((Out[0].r + 2 * Out[1].r) / 3), static_cast<uint8_t>((Out[0].g + 2 * Out[1].g) / 3),
              static_cast<uint8_t>((Out[0].b + 2 * Out[1].b) / 3), 255};
  } else {
    Out[2] = {static_cast<uint8_t>((Out[0].r + Out[1].r) / 2), static_cast<uint8_t>((Out[0].g + Out[1].g) / 2),
              static_cast<uint8_t>((Out[0].b + Out[1].b) / 2), 255};
    Out[3] = {0, 0, 0, 0};
  }
}


void EncodeCmprBlock(const uint8_t* Rgba, uint32_t Width, uint32_t Height, uint32_t X0, uint32_t Y0, uint8_t* Block) {
  // End points: the brightest and darkest texel; any texel with alpha below 128
  // selects the three-colour block with its transparent fourth entry.
  uint16_t Hi = 0, Lo = 0xFFFF;
  // 256 is above any luma, so the first opaque texel always sets Lo, and the >= below lets even a
  // black one set Hi.
  uint32_t HiLuma = 0, LoLuma = 256;
  bool Transparent = false;
  for (uint32_t Y = Y0; Y < Y0 + 4 && Y < Height; ++Y)
    for (uint32_t X = X0; X < X0 + 4 && X < Width; ++X) {
      const uint8_t* P = Rgba + (static_cast<size_t>(Y) * Width + X) * 4;
      if (P[3] < 128) {
        Transparent = true;
        continue;
      }
      const uint32_t L = Luma(P);
      if (L >= HiLuma) HiLuma = L, Hi = To565(P);
      if (L < LoLuma) LoLuma = L, Lo = To565(P);
    }
  // No opaque texel was found; equal end points select the block type that has the transparent
  // entry.
  if (LoLuma == 256) Hi = Lo = 0;
  // Opaque blocks use four colours (C0 > C1), blocks with transparent texels three
  // colours and transparency (C0 <= C1); a flat opaque block lands there too.
  uint16_t C0 = Hi, C1 = Lo;
  // Brighter does not mean numerically larger: pure green (0x07E0, luma 149) outranks pure red
  // (0xF800, luma 77) but is the smaller number, so an opaque block of the two needs the swap.
  if (Transparent ? C0 > C1 : C0 < C1) std::swap(C0, C1);
  const bool FourColours = C0 > C1;
  GXColor Palette[4];
  CmprPalette(C0, C1, Palette);
  HostWriteBE16(Block, C0);
  HostWriteBE16(Block + 2, C1);
  for (uint32_t Row = 0; Row < 4; ++Row) {
    uint8_t Bits = 0;
    for (uint32_t Col = 0; Col < 4; ++Col) {
      // Blocks that hang over the image edge repeat the last column or row.
      const uint32_t X = std::min(X0 + Col, Width - 1), Y = std::min(Y0 + Row, Height - 1);
      const uint8_t* P = Rgba + (static_cast<size_t>(Y) * Width + X) * 4;
      uint32_t Best = 0;
      if (!FourColours && P[3] < 128) {
        Best = 3;
      } else {
        int32_t BestDist = INT32_MAX;
        // Entry 3 is left out in three-colour blocks because it would make an opaque texel
        // transparent. Ties keep the lower index, so a flat block uses entry 0.
        for (uint32_t I = 0; I < (FourColours ? 4u : 3u); ++I) {
          const int32_t Dr = P[0] - Palette[I].r, Dg = P[1] - Palette[I].g, Db = P[2] - Palette[I].b;
          const int32_t D = Dr * Dr + Dg * Dg + Db * Db;
          if (D < BestDist) BestDist = D, Best = I;
        }
      }
      // Two bits per texel, the leftmost in the top bits, as GXDecodeTexel reads them.
      Bits = static_cast<uint8_t>(Bits | (Best << (6 - 2 * Col)));
    }
    Block[4 + Row] = Bits;
  }
}

}  // namespace

GXTileShape GXGetTileShape(uint32_t Format) {
  switch (Format) {
    case GX_TF_I4:
    case GX_TF_CMPR:
      return {8, 8, 32};
    case GX_TF_I8:
    case GX_TF_IA4:
      return {8, 4, 32};
    case GX_TF_RGBA8:
      return {4, 4, 64};
    default:  // IA8, RGB565, RGB5A3, GX_CTF_RG8
      return {4, 4, 32};
  }
}

// Rounds both sides up to whole tiles: a 10x10 CMPR level takes 2 x 2 tiles, 128 bytes.
uint32_t GXGetLevelSize(uint32_t Width, uint32_t Height, uint32_t Format) {
  const GXTileShape Shape = GXGetTileShape(Format);
  return ((Width + Shape.Width - 1) / Shape.Width) * ((Height + Shape.Height - 1) / Shape.Height) * Shape.Bytes;
}

GXColor GXDecodeTexel(const uint8_t* Image, uint32_t Width, uint32_t Format, uint32_t S, uint32_t T) {
  const TexelPlace P = PlaceOf(Image, Width, Format, S, T);
  const uint8_t* Tile = P.Tile;
  const uint32_t I = P.Index;
  switch (Format) {
    case GX_TF_I4: {
      const uint8_t Byte = Tile[I / 2];
      // The even texel of each pair is in the high nibble.
      const uint8_t V = Expand4((I & 1) ? Byte & 15 : Byte >> 4);
      return {V, V, V, V};
    }
    case GX_TF_I8:
      return {Tile[I], Tile[I], Tile[I], Tile[I]};
    case GX_TF_IA4: {
      const uint8_t V = Expand4(Tile[I] & 15);
      return {V, V, V, Expand4(Tile[I] >> 4)};
    }
    case GX_TF_IA8:
      return {Tile[2 * I + 1], Tile[2 * I + 1], Tile[2 * I + 1], Tile[2 * I]};
    case GX_CTF_RG8:
      return {Tile[2 * I], Tile[2 * I + 1], 0, 255};
    case GX_TF_RGB565:
      return From565(HostReadBE16(Tile + 2 * I));
    case GX_TF_RGB5A3: {
      const uint16_t V = HostReadBE16(Tile + 2 * I);
      // The top bit picks the layout: set means opaque with 5 bits per colour, clear means 3 bits
      // of alpha and 4 per colour.
      if (V & 0x8000) return {Expand5((V >> 10) & 31), Expand5((V >> 5) & 31), Expand5(V & 31), 255};
      return {Expand4((V >> 8) & 15), Expand4((V >> 4) & 15), Expand4(V & 15), Expand3((V >> 12) & 7)};
    }
    case GX_TF_RGBA8:
      // The 64-byte tile holds 16 alpha-red pairs, then 16 green-blue pairs, so one texel is read
      // from both halves.
      return {Tile[2 * I + 1], Tile[32 + 2 * I], Tile[32 + 2 * I + 1], Tile[2 * I]};
    case GX_TF_CMPR: {
      // An 8x8 tile of four 4x4 blocks: top left, top right, bottom left, bottom right.
      const uint32_t X = I % 8, Y = I / 8;
      // Texel X 5, Y 6 falls in block 3, at byte 24 of the tile; its index is in row byte 4 + 2,
      // shifted down by 4.
      const uint8_t* Block = Tile + ((Y / 4) * 2 + X / 4) * 8;
      GXColor Palette[4];
      CmprPalette(HostReadBE16(Block), HostReadBE16(Block + 2), Palette);
      return Palette[(Block[4 + Y % 4] >> (6 - 2 * (X % 4))) & 3];
    }
    default:
      return {0, 0, 0, 0};
  }
}

void GXEncodeTexels(const uint8_t* Rgba, uint32_t Width, uint32_t Height, uint32_t Format, uint8_t* Dest) {
  // Clearing first matters: the I4 case ORs nibbles into place, and padding texels outside the
  // image are never written. Dest must therefore not overlap Rgba.
  memset(Dest, 0, GXGetLevelSize(Width, Height, Format));
  if (Format == GX_TF_CMPR) {
    const uint32_t Tiles = (Width + 7) / 8;
    for (uint32_t Y = 0; Y < Height; Y += 4)
      for (uint32_t X = 0; X < Width; X += 4) {
        uint8_t* Tile = Dest + ((Y / 8) * Tiles + X / 8) * 32;
        EncodeCmprBlock(Rgba, Width, Height, X, Y, Tile + (((Y % 8) / 4) * 2 + (X % 8) / 4) * 8);
      }
    return;
  }
  for (uint32_t T = 0; T < Height; ++T)
    for (uint32_t S = 0; S < Width; ++S) {
      const uint8_t* C = Rgba + (static_cast<size_t>(T) * Width + S) * 4;
      const TexelPlace P = PlaceOf(Dest, Width, Format, S, T);
      uint8_t* Tile = P.Tile;
      const uint32_t I = P.Index;
      switch (Format) {
        case GX_TF_I4:
          Tile[I / 2] = static_cast<uint8_t>(Tile[I / 2] | ((I & 1) ? Luma(C) >> 4 : (Luma(C) >> 4) << 4));
          break;
        case GX_TF_I8:
          Tile[I] = Luma(C);
          break;
        case GX_TF_IA4:
          Tile[I] = static_cast<uint8_t>(((C[3] >> 4) << 4) | (Luma(C) >> 4));
          break;
        case GX_TF_IA8:
          Tile[2 * I] = C[3];
          Tile[2 * I + 1] = Luma(C);
          break;
        case GX_CTF_RG8:
          Tile[2 * I] = C[0];
          Tile[2 * I + 1] = C[1];
          break;
        case GX_TF_RGB565:
          HostWriteBE16(Tile + 2 * I, To565(C));
          break;
        case GX_TF_RGB5A3:
          // From 0xE0 up the 3-bit alpha would be 7, which decodes to 255 anyway, so the opaque
          // layout loses no alpha and gains a bit per colour. Alpha 223 becomes 6 and decodes to
          // 219.
          if (C[3] >= 0xE0)
            HostWriteBE16(Tile + 2 * I, static_cast<uint16_t>(0x8000 | ((C[0] >> 3) << 10) | ((C[1] >> 3) << 5) | (C[2] >> 3)));
          else
            HostWriteBE16(Tile + 2 * I,
                      static_cast<uint16_t>(((C[3] >> 5) << 12) | ((C[0] >> 4) << 8) | ((C[1] >> 4) << 4) | (C[2] >> 4)));
          break;
        case GX_TF_RGBA8:
          Tile[2 * I] = C[3];
          Tile[2 * I + 1] = C[0];
          Tile[32 + 2 * I] = C[1];
          Tile[32 + 2 * I + 1] = C[2];
          break;
        default:
          break;
      }
    }
}

GXTexelReader::GXTexelReader(const GXTexObjFields& Fields) : Tex(Fields) {
  Readable = Tex.Valid && Tex.Image && Tex.Width != 0 && Tex.Height != 0;
  if (Tex.MipMap) {
    const uint32_t MaxLevel = Tex.MaxLod16 / 16;
    // The level MaxLod16 / 16 is itself included: 40 gives level 2, so at most three levels. The
    // chain ends sooner once a level is 1x1.
    while (Levels <= MaxLevel && Levels < kMaxLevels && (LevelWidth(Levels - 1) > 1 || LevelHeight(Levels - 1) > 1))
      ++Levels;
  }
  const uint8_t* Image = Tex.Image;
  for (uint32_t L = 0; L < Levels; ++L) {
    LevelImage[L] = Image;
    LevelW[L] = LevelWidth(L), LevelH[L] = LevelHeight(L);
    // Levels are packed in whole tiles. For an 8x8 RGBA8 image, level 1 starts at byte 256 and
    // level 2 at 320, although level 2 has only 2x2 texels. A null image stays null, and Fetch
    // then never reads it.
    if (Image) Image += GXGetLevelSize(LevelW[L], LevelH[L], Tex.Format);
  }
}

uint32_t GXTexelReader::NumLevels() const { return Levels; }

// A side stops at 1 while the other keeps halving: 8x2 is 2x1 at level 2.
uint32_t GXTexelReader::LevelWidth(uint32_t Level) const { return std::max<uint32_t>(1, Tex.Width >> Level); }
uint32_t GXTexelReader::LevelHeight(uint32_t Level) const { return std::max<uint32_t>(1, Tex.Height >> Level); }

GXColor GXTexelReader::Fetch(uint32_t Level, int32_t S, int32_t T) const {
  if (!Readable) return {0, 0, 0, 0};
  // Levels past the end of the chain read the smallest one. Wrapping below uses that level's own
  // size, not the size of level 0.
  Level = std::min(Level, Levels - 1);
  const uint32_t W = LevelW[Level], H = LevelH[Level];
  const uint32_t Ws = static_cast<uint32_t>(GXWrapTexel(S, W, Tex.WrapS)), Wt = static_cast<uint32_t>(GXWrapTexel(T, H, Tex.WrapT));
  if (Tex.Format == GX_TF_RGBA8) {
    // The common case, without the general decoder: 4x4 tiles of alpha-red, then
    // green-blue pairs.
    const uint8_t* Tile = LevelImage[Level] + ((Wt / 4) * ((W + 3) / 4) + Ws / 4) * 64;
    // Must give the same result as PlaceOf and the RGBA8 case of GXDecodeTexel.
    const uint32_t I = (Wt % 4) * 4 + Ws % 4;
    return {Tile[2 * I + 1], Tile[32 + 2 * I], Tile[32 + 2 * I + 1], Tile[2 * I]};
  }
  return GXDecodeTexel(LevelImage[Level], W, Tex.Format, Ws, Wt);
}
