// Writers of texture content for tests, tools and the sample-disc builder:
// GX texel images and TPL files (the console's texture file: a header, an
// image table, 36-byte image headers, 32-byte aligned texels, big-endian
// throughout) with every level encoded by GX's own tile encoder; the mip
// bytes of each engine texture format from plain RGBA; and the stored forms of
// palettes, textures and cubemaps as package exports, field by field, so that
// loader tests need not trust the engine's saver.
//
//   FTplImageDesc Image = TplImage(64, 64, GX_TF_CMPR, Checker(64, 64, ...));
//   Image.MaxLod = 6;                                   // seven levels
//   std::vector<BYTE> Mip = WriteTplFile({Image});      // a TPL-native texture's mip 0
#pragma once

#include <string>
#include <vector>

#include "Core/Foundation/MathTypes.h"
#include "Core/Foundation/RenderResource.h"
#include "Platform/GX/GXTypes.h"
#include "Tools/ScriptKit/PackageData.h"

// RGBA texels, row by row from the top left, four bytes each.
using FRgbaImage = std::vector<BYTE>;

// Width x Height texels of two colours in Cell x Cell squares.
FRgbaImage CheckerImage(INT Width, INT Height, INT Cell, FColor A, FColor B);
// The image a quarter the size: each texel the mean of a 2 x 2 block (a side
// of 1 stays 1).
FRgbaImage HalveImage(const FRgbaImage& Image, INT Width, INT Height);

// One image of a TPL file and how it is sampled.
struct FTplImageDesc {
  _WORD Width = 4, Height = 4;
  DWORD Format = GX_TF_RGBA8;  // a GX texture format GXEncodeTexels writes
  DWORD WrapS = GX_REPEAT, WrapT = GX_REPEAT;
  DWORD MinFilter = GX_LINEAR, MagFilter = GX_LINEAR;
  FLOAT LodBias = 0.f;
  BYTE EdgeLod = 0, MinLod = 0, MaxLod = 0;  // MaxLod > MinLod: levels 0 to MaxLod follow one another
  FRgbaImage Rgba;  // level 0; the levels below are halved from it
};

// An image over Rgba, mipmapped down to 1 x 1 when bMips.
FTplImageDesc TplImage(_WORD Width, _WORD Height, DWORD Format, FRgbaImage Rgba, bool bMips = false);
// The image's texels: each level GXEncodeTexels writes, one after another
// (GXGetTexBufferSize bytes).
std::vector<BYTE> EncodeTplTexels(const FTplImageDesc& Image);
// A TPL file of the images: the header (0x0020AF30, the image count, the
// table at 12), the table (each image header's offset, no palette), the image
// headers, then each image's texels at the next 32-byte boundary. One image
// puts its header at 20: the form of a TPL-native texture's first mip.
std::vector<BYTE> WriteTplFile(const std::vector<FTplImageDesc>& Images);

// Mip bytes of Width x Height texels in an engine texture format: RGBA8 as
// the engine's colour (B, G, R, A in memory), RGB8 (B, G, R), P8 indices into
// Palette (the nearest colour), L8 (luma), A8 (alpha), AL8, G16 (luma as a
// big-endian word), RGB16 (5:6:5, big-endian), RGBA7 (each channel halved),
// RRRGGGBBB (a byte each, R, G, B), DXT1/DXT1A/DXT3/DXT5 (4 x 4 blocks of the
// image's first texel: the end points little-endian 5:6:5, all indices 0),
// and TPL-native (a one-image TPL file of GX_TF_RGBA8 with mips when
// MipLevels > 1). NODATA and unknown codes give nothing.
std::vector<BYTE> EncodeTextureMip(ETextureFormat Format, INT Width, INT Height, const FRgbaImage& Rgba,
                                   const std::vector<FColor>& Palette = {});

// A mip record: its bytes (a lazily loaded array) and sizes.
struct FTextureMipDesc {
  std::vector<BYTE> Data;
  INT USize = 0, VSize = 0;
  BYTE UBits = 0, VBits = 0;
};

// What a texture export stores. Sizes of 0 write no property (the default).
struct FTextureDesc {
  BYTE Format = TEXF_RGBA8;
  INT USize = 0, VSize = 0;
  INT UClamp = -1, VClamp = -1;  // -1: the size
  BYTE UClampMode = 0, VClampMode = 0;
  FPackageRef Palette;
  bool bMasked = false, bAlphaTexture = false, bNoPrecache = false, bKeepMipsResident = false;
  BYTE SurfaceType = 0;
  std::vector<FTextureMipDesc> Mips;
};

// A texture of Format over Rgba: its sizes, bits and one mip record per
// level (MipLevels of them, each halved; TPL-native is TplTexture of an
// RGBA8 image of that many levels).
FTextureDesc MakeTexture(ETextureFormat Format, INT Width, INT Height, const FRgbaImage& Rgba, INT MipLevels = 1,
                         const std::vector<FColor>& Palette = {});

// A TPL-native texture of Image: its sizes, and one mip record per level of
// the image, the first holding the whole one-image TPL file (the others
// empty), as the console's textures have them.
FTextureDesc TplTexture(const FTplImageDesc& Image);

// The data of a palette export: an empty property list, then the colours.
void WritePaletteData(FPackageData& D, const std::vector<FColor>& Colors);
// The data of a texture export: its tagged properties (those not at their
// default), "None", then the mips. FileOffset is where D's first byte lies in
// the file (the mips' lazy arrays store absolute positions).
void WriteTextureData(FPackageData& D, const FTextureDesc& T, INT FileOffset);
// The same for a cubemap, its faces named after the texture's properties.
void WriteCubemapData(FPackageData& D, const FTextureDesc& T, const FPackageRef (&Faces)[6], INT FileOffset);
