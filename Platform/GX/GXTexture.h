// Texture memory as the graphics processor reads it: tiled texels, big-endian, read
// straight from memory at each use (so a CPU writer's change is seen at the next
// draw), and the encoder that frame-buffer copies (GXCopyTex) write tiles with.
// Formats: I4, I8, IA4, IA8, RGB565, RGB5A3, RGBA8, CMPR; no palettes.
#pragma once

#include "Platform/GX/GXState.h"

#include <cstdint>

// Tile size of a format in texels (width, height); every tile is 32 bytes, except
// RGBA8, whose 4x4 tile is 64 (two 32-byte halves: alpha-red pairs, green-blue pairs).
struct GXTileShape {
  uint32_t Width, Height, Bytes;
};
GXTileShape GXGetTileShape(uint32_t Format);

// Bytes of one level of Width x Height texels, whole tiles.
uint32_t GXGetLevelSize(uint32_t Width, uint32_t Height, uint32_t Format);

// Reads the texels of one texture object from memory. Holds the object's fields
// (pointer and shape), not texels: each Fetch reads the bytes as they are now.
class GXTexelReader {
public:
  explicit GXTexelReader(const GXTexObjFields& Fields);

  const GXTexObjFields& Fields() const { return Tex; }
  // Levels the object covers: 1, or with mipmaps 1 + the maximum LOD (whole), at
  // most down to 1x1.
  uint32_t NumLevels() const;
  uint32_t LevelWidth(uint32_t Level) const;
  uint32_t LevelHeight(uint32_t Level) const;

  // The texel at (S, T) of a level, after the object's wrap modes (clamp, repeat,
  // mirror). Intensity formats give (I, I, I, I) or (I, I, I, A).
  GXColor Fetch(uint32_t Level, int32_t S, int32_t T) const;

private:
  static constexpr uint32_t kMaxLevels = 16;  // 32768 texels down to 1

  GXTexObjFields Tex;
  // The shape of each level, worked out once: where it starts, its size.
  uint32_t Levels = 1;
  const uint8_t* LevelImage[kMaxLevels] = {};
  uint32_t LevelW[kMaxLevels] = {}, LevelH[kMaxLevels] = {};
  bool Readable = false;
};

// A texel coordinate of a level Size texels long after a wrap mode (GX_CLAMP,
// GX_REPEAT, GX_MIRROR): inside 0 ... Size - 1.
inline int32_t GXWrapTexel(int32_t V, uint32_t Size, uint32_t Mode) {
  const int32_t N = static_cast<int32_t>(Size);
  if (V >= 0 && V < N) return V;  // inside: every mode keeps it
  switch (Mode) {
    case GX_REPEAT:
      // A power of two wraps by its low bits: the same value, without a division.
      if (Size != 0 && (Size & (Size - 1)) == 0 && Size <= 0x40000000u) return V & (N - 1);
      return ((V % N) + N) % N;
    case GX_MIRROR: {
      const int32_t M = Size != 0 && (Size & (Size - 1)) == 0 && Size <= 0x40000000u
                            ? V & (2 * N - 1)
                            : ((V % (2 * N)) + 2 * N) % (2 * N);
      return M < N ? M : 2 * N - 1 - M;
    }
    default:
      return V < 0 ? 0 : N - 1;
  }
}

// Decodes the texel at (S, T) (inside the level) of a tiled image.
GXColor GXDecodeTexel(const uint8_t* Image, uint32_t Width, uint32_t Format, uint32_t S, uint32_t T);

// Writes Width x Height texels (row-major RGBA, 4 bytes each) as tiles of Format
// (any texture format above, or GX_CTF_RG8) into Dest (GXGetLevelSize bytes).
// Intensity formats take the luma of the colour (and its alpha); CMPR chooses each
// block's end points from its darkest and brightest texel.
void GXEncodeTexels(const uint8_t* Rgba, uint32_t Width, uint32_t Height, uint32_t Format, uint8_t* Dest);
