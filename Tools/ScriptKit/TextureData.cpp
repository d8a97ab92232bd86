/*
 * Turns plain RGBA images into stored texture content, for tests and package building. A colour
 * image is halved into levels, each level is encoded into one engine format or into a big-endian
 * TPL file, and the results become the mip records of a texture description. The export writers
 * then put that description into package data as tagged properties, a terminator and the mip
 * array. MakeTexture hands TPL-native images to TplTexture, where the first mip carries the file
 * with every level in it. Nothing is shared between calls: each function works from its arguments
 * alone.
 */
#include "Tools/ScriptKit/TextureData.h"

#include <algorithm>
#include <cstring>

#include "Platform/GX/GX.h"
#include "Platform/GX/GXTexture.h"
#include "Platform/Host/ByteOrder.h"
#include "Tools/ScriptKit/PackageBuilder.h"

namespace {

constexpr DWORD TplMagic = 0x0020AF30u;
// The distance from one image header to the next. The writer fills the first 35 bytes and leaves
// the last at zero.
constexpr INT TplImageHeaderBytes = 36;

// The smallest Bits with 1 << Bits at least N: 64 gives 6, 33 also gives 6, and 1 or less gives 0.
// The bound of 31 keeps the shift within a signed 32-bit integer.
INT CeilLog2(INT N) {
  INT Bits = 0;
  while (Bits < 31 && (1 << Bits) < N) Bits++;
  return Bits;
}

// The weights add up to 1000, so white stays exactly 255. The division rounds down: pure blue
// gives 29070 / 1000 = 29.
BYTE Luma(const BYTE* P) { return BYTE((P[0] * 299 + P[1] * 587 + P[2] * 114) / 1000); }

// The texel's 5:6:5 word.
_WORD Rgb565(const BYTE* P) { return _WORD(((P[0] >> 3) << 11) | ((P[1] >> 2) << 5) | (P[2] >> 3)); }

// The index of the palette colour nearest the texel.
BYTE NearestIndex(const BYTE* P, const std::vector<FColor>& Palette) {
  INT Best = 0, BestDistance = 0x7FFFFFFF;
  // Entries past 255 are ignored because the result must fit a byte. An empty palette gives index
  // 0.
  for (INT i = 0; i < INT(Palette.size()) && i < 256; i++) {
    const FColor& C = Palette[size_t(i)];
    const INT D = (C.R - P[0]) * (C.R - P[0]) + (C.G - P[1]) * (C.G - P[1]) + (C.B - P[2]) * (C.B - P[2]) +
                  (C.A - P[3]) * (C.A - P[3]);
    // The strict comparison keeps the lowest index when two colours are equally near.
    if (D < BestDistance) Best = i, BestDistance = D;
  }
  return BYTE(Best);
}

// Every level's RGBA from level 0 down, Levels of them.
std::vector<FRgbaImage> Levels(const FRgbaImage& Rgba, INT Width, INT Height, INT Count) {
  std::vector<FRgbaImage> Out{Rgba};
  for (INT i = 1; i < Count; i++) {
    // Width and Height must still be the size of the last image here, so they are halved only
    // after this call.
    Out.push_back(HalveImage(Out.back(), Width, Height));
    Width = std::max(1, Width / 2);
    Height = std::max(1, Height / 2);
  }
  return Out;
}

void WriteMips(FPackageData& D, const std::vector<FTextureMipDesc>& Mips, INT FileOffset) {
  D.Index(INT(Mips.size()));
  for (const FTextureMipDesc& M : Mips) {
    // The lazy array stores absolute file positions, so a wrong FileOffset would give a reader the
    // wrong place for the bytes. The sizes and bits follow outside the lazy part.
    D.Lazy(FileOffset, [&] { D.Index(INT(M.Data.size())).Bytes(M.Data); });
    D.Int(M.USize).Int(M.VSize).Byte(M.UBits).Byte(M.VBits);
  }
}

void WriteTextureProperties(FPackageData& D, const FTextureDesc& T) {
  const INT UBits = CeilLog2(T.USize), VBits = CeilLog2(T.VSize);
  // A negative clamp stands for the full size, so a 64-wide texture left at -1 writes UClamp 64.
  // An explicit 0 is kept, and then writes no property below.
  const INT UClamp = T.UClamp < 0 ? T.USize : T.UClamp, VClamp = T.VClamp < 0 ? T.VSize : T.VClamp;
  if (T.SurfaceType) D.ByteProperty("SurfaceType", T.SurfaceType);
  if (T.Format) D.ByteProperty("Format", T.Format);
  if (T.UClampMode) D.ByteProperty("UClampMode", T.UClampMode);
  if (T.VClampMode) D.ByteProperty("VClampMode", T.VClampMode);
  if (UBits) D.ByteProperty("UBits", BYTE(UBits));
  if (VBits) D.ByteProperty("VBits", BYTE(VBits));
  if (T.USize) D.IntProperty("USize", T.USize);
  if (T.VSize) D.IntProperty("VSize", T.VSize);
  if (UClamp) D.IntProperty("UClamp", UClamp);
  if (VClamp) D.IntProperty("VClamp", VClamp);
  if (T.bKeepMipsResident) D.BoolProperty("KeepMipsResident", true);
  if (!T.Palette.IsNull()) D.ObjectProperty("Palette", T.Palette);
  if (T.bMasked) D.BoolProperty("Masked", true);
  if (T.bAlphaTexture) D.BoolProperty("AlphaTexture", true);
  if (T.bNoPrecache) D.BoolProperty("NoPrecache", true);
}

}  // namespace

FRgbaImage CheckerImage(INT Width, INT Height, INT Cell, FColor A, FColor B) {
  FRgbaImage Out(size_t(Width) * size_t(Height) * 4);
  for (INT y = 0; y < Height; y++)
    for (INT x = 0; x < Width; x++) {
      // Squares alternate by the parity of column plus row, starting with A at the top left. With
      // Cell 4, texel (5, 0) is in square 1 + 0 and takes B, while (5, 5) sums to 2 and takes A. A
      // Cell below 1 counts as 1.
      const FColor& C = ((x / std::max(Cell, 1)) + (y / std::max(Cell, 1))) % 2 ? B : A;
      BYTE* P = &Out[(size_t(y) * Width + x) * 4];
      P[0] = C.R, P[1] = C.G, P[2] = C.B, P[3] = C.A;
    }
  return Out;
}

FRgbaImage HalveImage(const FRgbaImage& Image, INT Width, INT Height) {
  const INT W = std::max(1, Width / 2), H = std::max(1, Height / 2);
  FRgbaImage Out(size_t(W) * size_t(H) * 4);
  for (INT y = 0; y < H; y++)
    for (INT x = 0; x < W; x++)
      for (INT c = 0; c < 4; c++) {
        INT Sum = 0, N = 0;
        for (INT dy = 0; dy < 2; dy++)
          for (INT dx = 0; dx < 2; dx++) {
            // Clamping repeats the only row or column when a side is 1, so four samples are still
            // averaged. An odd side above 1 loses its last line: width 3 becomes 1, made from
            // columns 0 and 1.
            const INT sx = std::min(Width - 1, x * 2 + dx), sy = std::min(Height - 1, y * 2 + dy);
            Sum += Image[(size_t(sy) * Width + sx) * 4 + c];
            N++;
          }
        // The mean rounds down: 255, 255, 255 and 0 give 765 / 4 = 191.
        Out[(size_t(y) * W + x) * 4 + c] = BYTE(Sum / N);
      }
  return Out;
}

FTplImageDesc TplImage(_WORD Width, _WORD Height, DWORD Format, FRgbaImage Rgba, bool bMips) {
  FTplImageDesc I;
  I.Width = Width;
  I.Height = Height;
  I.Format = Format;
  I.Rgba = std::move(Rgba);
  if (bMips) {
    I.MinFilter = GX_LIN_MIP_LIN;
    // The longer side decides the last level: 64 x 16 gives MaxLod 6, seven levels in all.
    I.MaxLod = BYTE(std::max(CeilLog2(Width), CeilLog2(Height)));
  }
  return I;
}

std::vector<BYTE> EncodeTplTexels(const FTplImageDesc& I) {
  const bool bMips = I.MaxLod != I.MinLod;
  const INT Count = bMips ? I.MaxLod + 1 : 1;
  std::vector<BYTE> Out(GXGetTexBufferSize(I.Width, I.Height, I.Format, bMips ? GX_TRUE : GX_FALSE, BYTE(Count)), 0);
  const std::vector<FRgbaImage> All = Levels(I.Rgba, I.Width, I.Height, Count);
  INT W = I.Width, H = I.Height;
  size_t At = 0;
  for (INT Level = 0; Level < Count && At < Out.size(); Level++) {
    // A level with too few texels is not encoded and keeps the zeros of the buffer, but its space
    // is still skipped so that later levels stay in place.
    if (All[size_t(Level)].size() >= size_t(W) * size_t(H) * 4)
      GXEncodeTexels(All[size_t(Level)].data(), uint32_t(W), uint32_t(H), I.Format, &Out[At]);
    At += GXGetLevelSize(uint32_t(W), uint32_t(H), I.Format);
    // Rounding the level count up can ask for one level too many: 5 x 5 gets MaxLod 3, yet its
    // sizes run 5, 2, 1. Stopping here keeps a second 1 x 1 level from being encoded.
    if (W == 1 && H == 1)
      break;
    W = std::max(1, W / 2);
    H = std::max(1, H / 2);
  }
  return Out;
}

std::vector<BYTE> WriteTplFile(const std::vector<FTplImageDesc>& Images) {
  const size_t Count = Images.size();
  const size_t HeadersAt = 12 + Count * 8;
  std::vector<BYTE> File(HeadersAt + Count * TplImageHeaderBytes, 0);
  HostWriteBE32(&File[0], TplMagic);
  HostWriteBE32(&File[4], DWORD(Count));
  HostWriteBE32(&File[8], 12);
  for (size_t i = 0; i < Count; i++) {
    const FTplImageDesc& I = Images[i];
    const std::vector<BYTE> Texels = EncodeTplTexels(I);
    // Rounds up to the next multiple of 32. One image has its header at 20, ending at 56, so its
    // texels start at 64.
    const size_t ImageAt = (File.size() + 31) & ~size_t(31);
    File.resize(ImageAt + Texels.size(), 0);
    std::copy(Texels.begin(), Texels.end(), File.begin() + std::ptrdiff_t(ImageAt));
    const size_t HeaderAt = HeadersAt + i * TplImageHeaderBytes;
    HostWriteBE32(&File[12 + i * 8], DWORD(HeaderAt));
    HostWriteBE32(&File[12 + i * 8 + 4], 0);  // no palette
    // Taken only after the resize above, which may move the buffer and leave an earlier pointer
    // dangling.
    BYTE* H = &File[HeaderAt];
    HostWriteBE16(H + 0, I.Height);
    HostWriteBE16(H + 2, I.Width);
    HostWriteBE32(H + 4, I.Format);
    HostWriteBE32(H + 8, DWORD(ImageAt));
    HostWriteBE32(H + 12, I.WrapS);
    HostWriteBE32(H + 16, I.WrapT);
    HostWriteBE32(H + 20, I.MinFilter);
    HostWriteBE32(H + 24, I.MagFilter);
    // The bias is copied as raw bits so that the float can be written big-endian: 1.0 is stored as
    // 0x3F800000.
    DWORD Bias;
    std::memcpy(&Bias, &I.LodBias, 4);
    HostWriteBE32(H + 28, Bias);
    H[32] = I.EdgeLod;
    H[33] = I.MinLod;
    H[34] = I.MaxLod;
  }
  return File;
}

std::vector<BYTE> EncodeTextureMip(ETextureFormat Format, INT Width, INT Height, const FRgbaImage& Rgba,
                                   const std::vector<FColor>& Palette) {
  const size_t Texels = size_t(std::max(Width, 0)) * size_t(std::max(Height, 0));
  if (Rgba.size() < Texels * 4)
    return {};
  std::vector<BYTE> Out;
  auto PerTexel = [&](INT Bytes, auto Write) {
    Out.assign(Texels * size_t(Bytes), 0);
    for (size_t i = 0; i < Texels; i++) Write(&Rgba[i * 4], &Out[i * size_t(Bytes)]);
  };
  // Block formats: whole 4 x 4 blocks of the first texel's colour.
  auto Blocks = [&](INT BlockBytes) {
    // Partial blocks count as whole ones, so 5 x 5 texels need 2 x 2 = 4 blocks.
    const size_t Count = size_t((std::max(Width, 1) + 3) / 4) * size_t((std::max(Height, 1) + 3) / 4);
    Out.assign(Count * size_t(BlockBytes), 0);
    for (size_t b = 0; b < Count; b++) {
      BYTE* Block = &Out[b * size_t(BlockBytes)] + (BlockBytes - 8);
      HostWriteBE16(Block, Rgb565(Rgba.data()));
      HostWriteBE16(Block + 2, Rgb565(Rgba.data()));
      if (BlockBytes == 16) std::memset(Block - 8, Rgba[3], 8);
    }
  };
  switch (Format) {
    case TEXF_RGBA8: PerTexel(4, [](const BYTE* P, BYTE* D) { D[0] = P[2], D[1] = P[1], D[2] = P[0], D[3] = P[3]; }); break;
    case TEXF_RGB8: PerTexel(3, [](const BYTE* P, BYTE* D) { D[0] = P[2], D[1] = P[1], D[2] = P[0]; }); break;
    case TEXF_RGBA7: PerTexel(4, [](const BYTE* P, BYTE* D) { D[0] = P[2] / 2, D[1] = P[1] / 2, D[2] = P[0] / 2, D[3] = P[3] / 2; }); break;
    case TEXF_RRRGGGBBB: PerTexel(3, [](const BYTE* P, BYTE* D) { D[0] = P[0], D[1] = P[1], D[2] = P[2]; }); break;
    case TEXF_P8: PerTexel(1, [&](const BYTE* P, BYTE* D) { D[0] = NearestIndex(P, Palette); }); break;
    case TEXF_L8: PerTexel(1, [](const BYTE* P, BYTE* D) { D[0] = Luma(P); }); break;
    case TEXF_A8: PerTexel(1, [](const BYTE* P, BYTE* D) { D[0] = P[3]; }); break;
    case TEXF_AL8: PerTexel(1, [](const BYTE* P, BYTE* D) { D[0] = P[3]; }); break;
    // Multiplying by 257 repeats the byte in both halves of the word, stretching 0..255 over
    // 0..65535: 128 becomes 0x8080.
    case TEXF_G16: PerTexel(2, [](const BYTE* P, BYTE* D) { HostWriteBE16(D, _WORD(Luma(P) * 257)); }); break;
    case TEXF_RGB16: PerTexel(2, [](const BYTE* P, BYTE* D) { HostWriteBE16(D, Rgb565(P)); }); break;
    case TEXF_DXT1:
    case TEXF_DXT1A: Blocks(8); break;
    case TEXF_DXT3:
    case TEXF_DXT5: Blocks(16); break;
    case TEXF_TPL_NATIVE:
      // No level count reaches this function, so the file holds one level. MakeTexture takes its
      // own route for mipmapped images.
      Out = WriteTplFile({TplImage(_WORD(Width), _WORD(Height), GX_TF_RGBA8, Rgba)});
      break;
    default: break;
  }
  return Out;
}

FTextureDesc MakeTexture(ETextureFormat Format, INT Width, INT Height, const FRgbaImage& Rgba, INT MipLevels,
                         const std::vector<FColor>& Palette) {
  FTextureDesc T;
  T.Format = BYTE(Format);
  T.USize = Width;
  T.VSize = Height;
  const INT Count = std::max(MipLevels, 1);
  if (Format == TEXF_TPL_NATIVE) {
    FTplImageDesc Image = TplImage(_WORD(Width), _WORD(Height), GX_TF_RGBA8, Rgba);
    if (Count > 1) {
      Image.MinFilter = GX_LIN_MIP_LIN;
      Image.MaxLod = BYTE(Count - 1);
    }
    return TplTexture(Image);
  }
  const std::vector<FRgbaImage> All = Levels(Rgba, Width, Height, Count);
  for (INT i = 0; i < Count; i++) {
    // These shifts must agree with the repeated halving in Levels: 8 x 2 gives 8 x 2, 4 x 1, 2 x 1
    // and 1 x 1 both ways.
    const INT W = std::max(1, Width >> i), H = std::max(1, Height >> i);
    T.Mips.push_back({EncodeTextureMip(Format, W, H, All[size_t(i)], Palette), W, H, BYTE(CeilLog2(W)),
                      BYTE(CeilLog2(H))});
  }
  return T;
}

FTextureDesc TplTexture(const FTplImageDesc& Image) {
  FTextureDesc T;
  T.Format = TEXF_TPL_NATIVE;
  T.USize = Image.Width;
  T.VSize = Image.Height;
  // The same test as in EncodeTplTexels, so the record count follows the level count that the file
  // was encoded with.
  const INT Count = Image.MaxLod != Image.MinLod ? Image.MaxLod + 1 : 1;
  for (INT i = 0; i < Count; i++) {
    const INT W = std::max(1, INT(Image.Width) >> i), H = std::max(1, INT(Image.Height) >> i);
    T.Mips.push_back({i == 0 ? WriteTplFile({Image}) : std::vector<BYTE>{}, W, H, BYTE(CeilLog2(W)),
                      BYTE(CeilLog2(H))});
  }
  return T;
}

void WritePaletteData(FPackageData& D, const std::vector<FColor>& Colors) {
  D.EndProperties();
  D.Index(INT(Colors.size()));
  for (FColor C : Colors) D.Value(C);
}

void WriteTextureData(FPackageData& D, const FTextureDesc& T, INT FileOffset) {
  WriteTextureProperties(D, T);
  D.EndProperties();
  WriteMips(D, T.Mips, FileOffset);
}

// Faces must be written before the terminator, since it is a tagged property like the others. The
// mips written afterwards are those of T, not of the faces.
void WriteCubemapData(FPackageData& D, const FTextureDesc& T, const FPackageRef (&Faces)[6], INT FileOffset) {
  WriteTextureProperties(D, T);
  // One fixed-array property holds the six references.
  FPackageData Value = D.Sub();
  for (const FPackageRef& Face : Faces) Value.Object(Face);
  D.Property("Faces", PTT_FixedArray, Value);
  D.EndProperties();
  WriteMips(D, T.Mips, FileOffset);
}
