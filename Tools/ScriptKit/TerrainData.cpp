#include "Tools/ScriptKit/TerrainData.h"

std::vector<BYTE> EncodeTerrainHeights(ETextureFormat Format, INT Width, INT Height,
                                       const FTerrainHeightFunction& Heights) {
  std::vector<BYTE> Bytes;
  const bool bWide = Format == TEXF_G16;
  if (!bWide && Format != TEXF_P8 && Format != TEXF_L8 && Format != TEXF_A8 && Format != TEXF_AL8)
    return Bytes;
  Bytes.reserve(size_t(Width) * Height * (bWide ? 2 : 1));
  for (INT Y = 0; Y < Height; Y++)
    for (INT X = 0; X < Width; X++) {
      const _WORD H = Heights(X, Y);
      if (bWide)
        Bytes.push_back(BYTE(H & 0xFF));
      Bytes.push_back(BYTE(H >> 8));
    }
  return Bytes;
}

FTextureDesc TerrainHeightTexture(ETextureFormat Format, INT Width, INT Height, const FTerrainHeightFunction& Heights) {
  FTextureDesc T;
  T.Format = BYTE(Format);
  T.USize = Width;
  T.VSize = Height;
  FTextureMipDesc Mip;
  Mip.Data = EncodeTerrainHeights(Format, Width, Height, Heights);
  Mip.USize = Width;
  Mip.VSize = Height;
  while ((1 << Mip.UBits) < Width) Mip.UBits++;
  while ((1 << Mip.VBits) < Height) Mip.VBits++;
  T.Mips.push_back(std::move(Mip));
  return T;
}

FTextureDesc TerrainAlphaTexture(DWORD Format, INT Width, INT Height, const FTerrainAlphaFunction& Alpha) {
  FRgbaImage Rgba(size_t(Width) * Height * 4);
  for (INT Y = 0; Y < Height; Y++)
    for (INT X = 0; X < Width; X++) {
      const BYTE A = Alpha(X, Y);
      BYTE* Texel = &Rgba[(size_t(Y) * Width + X) * 4];
      Texel[0] = Texel[1] = Texel[2] = Texel[3] = A;
    }
  return TplTexture(TplImage(_WORD(Width), _WORD(Height), Format, std::move(Rgba)));
}
