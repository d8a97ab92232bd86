// Writers of terrain content for tests and the sample-disc builder: height
// textures in the five formats a terrain reads heights from, and layer alpha
// maps in the GX-tiled formats a terrain reads coverage from (TPL-native
// textures through TplTexture).
//
//   FTextureDesc Heights = TerrainHeightTexture(TEXF_G16, 33, 33, [](INT X, INT Y) { return _WORD(32767); });
//   FTextureDesc Rock = TerrainAlphaTexture(GX_TF_I8, 32, 32, [](INT X, INT Y) { return BYTE(X < 16 ? 255 : 0); });
#pragma once

#include <functional>

#include "Tools/ScriptKit/TextureData.h"

// A height 0..65535 of grid point (X, Y).
using FTerrainHeightFunction = std::function<_WORD(INT X, INT Y)>;
// A coverage 0..255 of grid point (X, Y).
using FTerrainAlphaFunction = std::function<BYTE(INT X, INT Y)>;

// The mip bytes of Width x Height heights: G16 as 16-bit words low byte first
// (the terrain's own reading, unlike EncodeTextureMip's big-endian G16); P8,
// L8, A8 and AL8 as the height's high byte. Other formats give nothing.
std::vector<BYTE> EncodeTerrainHeights(ETextureFormat Format, INT Width, INT Height,
                                       const FTerrainHeightFunction& Heights);
// A one-mip texture of those heights (P8 without a palette: its indices are the heights).
FTextureDesc TerrainHeightTexture(ETextureFormat Format, INT Width, INT Height, const FTerrainHeightFunction& Heights);

// A TPL-native texture whose texels carry Alpha in GX format Format: I8 (the
// intensity), IA8, RGB5A3 (three alpha bits; 255 an opaque texel) or RGBA8
// (the alpha).
FTextureDesc TerrainAlphaTexture(DWORD Format, INT Width, INT Height, const FTerrainAlphaFunction& Alpha);
