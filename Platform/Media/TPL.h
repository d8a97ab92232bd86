// The console's texture-palette files (TPL), read in place.
//
// A TPL file is big-endian: the magic 0x0020AF30, the image count, the offset
// of the image table, then per image the offsets of its image header and of its
// palette header (0 for none). An image header holds the height and width
// (16 bits each), the texel format and the offset of the texels, followed by
// sampling fields. Offsets count from the start of the file.
//
// TPLBind checks the header and the table against the file's size, and
// TPLGet checks the chosen image's header and texels; neither changes the
// bytes (no pointers are patched into them), so a file read from anywhere can
// be bound and is never trusted beyond what was checked.
#pragma once

#include <cstdint>

enum : uint32_t { TPL_MAGIC = 0x0020AF30u };

// A bound file: the bytes stay the caller's and must outlive it.
struct TPLPalette {
  const uint8_t* Data = nullptr;
  uint32_t Size = 0;
  uint32_t NumImages = 0;
  uint32_t TableOffset = 0;
};

// One image of a bound file.
struct TPLDescriptor {
  uint16_t Width = 0, Height = 0;
  uint32_t Format = 0;        // GX texture format
  uint32_t TexelOffset = 0;   // where the texels of level 0 start
  uint32_t TexelBytes = 0;    // bytes of level 0 for its format and size
};

// Binds Size bytes as a TPL file. False when the magic is wrong or the image
// table does not fit in the file.
bool TPLBind(TPLPalette* Palette, const void* Data, uint32_t Size);
// The image Id of a bound file. False when there is no such image, its format
// is unknown, or its header or level-0 texels lie outside the file.
bool TPLGet(const TPLPalette* Palette, uint32_t Id, TPLDescriptor* Out);
// Bytes of one level of Width x Height texels in a GX texture format, in
// whole tiles; 0 for an unknown format.
uint32_t TPLTexelBytes(uint32_t Format, uint32_t Width, uint32_t Height);
