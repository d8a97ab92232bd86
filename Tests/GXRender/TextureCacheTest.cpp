// GX textures: the texture object a TPL-native texture's image header builds, as
// GX sees it once loaded; the fallback for what cannot be shown; lower detail;
// G16 without an object; cubemaps.
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Engine/Render/Cubemap.h"
#include "Engine/Render/RenderUtil.h"
#include "Engine/Render/Texture.h"
#include "GXRender/GXRenderDevice.h"
#include "GXRender/GXResourceKinds.h"
#include "Platform/GX/GX.h"
#include "Platform/GX/GXTexture.h"
#include "Platform/Host/ByteOrder.h"
#include "Tools/ScriptKit/TextureData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The fields of the TPL image header a test texture is written with.
struct FTplImage {
  uint16_t Width = 4, Height = 4;
  uint32_t Format = GX_TF_RGBA8;
  uint32_t WrapS = GX_CLAMP, WrapT = GX_MIRROR;
  uint32_t MinFilter = GX_LIN_MIP_LIN, MagFilter = GX_LINEAR;
  // The bias shows up in the loaded object in hundredths, so 0.5 is checked as 50.
  float LodBias = 0.5f;
  uint8_t EdgeLod = 1, MinLod = 0, MaxLod = 0;
  // This is not handed to the writer. It is the offset the tests expect, and WriteTpl compares it
  // with the one in the finished file.
  uint32_t ImageOffset = 64;
};

// A TPL file as the first mip holds it (the tool kit's writer): the image
// header at 20, the image at 64 (texel (x, y) = (x, y, 7, 255), encoded by GX's
// own tile encoder, further levels halved from it).
std::vector<BYTE> WriteTpl(const FTplImage& I) {
  FTplImageDesc D;
  D.Width = I.Width, D.Height = I.Height, D.Format = I.Format;
  D.WrapS = I.WrapS, D.WrapT = I.WrapT, D.MinFilter = I.MinFilter, D.MagFilter = I.MagFilter;
  D.LodBias = I.LodBias, D.EdgeLod = I.EdgeLod, D.MinLod = I.MinLod, D.MaxLod = I.MaxLod;
  D.Rgba.resize(size_t(I.Width) * I.Height * 4);
  for (uint32_t y = 0; y < I.Height; y++)
    for (uint32_t x = 0; x < I.Width; x++) {
      // Rows follow each other without padding, four bytes to a texel. Since x and y are stored as
      // bytes, a position is unique only up to 256 x 256, the largest size used in these tests.
      BYTE* P = &D.Rgba[(size_t(y) * I.Width + x) * 4];
      P[0] = BYTE(x), P[1] = BYTE(y), P[2] = 7, P[3] = 255;
    }
  std::vector<BYTE> File = WriteTplFile({D});
  // The image header holds the big-endian offset of the texels at byte 8. This is an EXPECT
  // because a fatal assertion cannot be used in a function that returns a value.
  EXPECT_EQ(HostReadBE32(&File[20 + 8]), I.ImageOffset);
  return File;
}

class GXTextureTest : public testing::Test {
protected:
  void SetUp() override {
    Device = ConstructObject<UGXRenderDevice>(UGXRenderDevice::StaticClass(), UObject::GetTransientPackage());
    ASSERT_NE(Device, nullptr);
  }

  // Gives Texture (of Format, Width x Height) NumMips mips, the first holding Bytes.
  static void SetMips(UTexture* Texture, BYTE Format, INT Width, INT Height, const std::vector<BYTE>& Bytes,
                      INT NumMips = 1) {
    Texture->Format = Format;
    Texture->USize = Width;
    Texture->VSize = Height;
    // The old mips go first, along with their texels. A texture object built over them must be
    // cached again before it is loaded.
    Texture->Mips.Empty();
    for (INT i = 0; i < NumMips; i++) {
      // Placement new on the array appends an element. Mips after the first get no bytes; they
      // only raise the mip count that Cache reads.
      FMipmap* Mip = ::new (Texture->Mips) FMipmap(0, 0, i == 0 ? INT(Bytes.size()) : 0);
      if (i == 0 && !Bytes.empty())
        std::memcpy(Mip->DataArray.GetData(), Bytes.data(), Bytes.size());
    }
  }

  UTexture* NewTexture(BYTE Format, INT Width, INT Height, const std::vector<BYTE>& Bytes, INT NumMips = 1) {
    UTexture* T = ConstructObject<UTexture>(UTexture::StaticClass(), UObject::GetTransientPackage());
    SetMips(T, Format, Width, Height, Bytes, NumMips);
    return T;
  }

  // The object as GX sees it once loaded into map 0.
  static const GXTexObjFields& Loaded(const FGXTexture& Texture) {
    // The test looks at map 0 after a real load, so it sees what GX would draw with. The result
    // refers to the live map and changes with the next Loaded call.
    GXLoadTexObj(Texture.TexObj, GX_TEXMAP0);
    return GXGetState().TexMap[0];
  }

  static void ExpectFallback(const FGXTexture& Texture) {
    // A fatal assertion leaves only this helper, not the test that called it, but it does prevent
    // a null object from being loaded.
    ASSERT_NE(Texture.TexObj, nullptr);
    const GXTexObjFields& F = Loaded(Texture);
    EXPECT_EQ(F.Image, FGXTexture::FallbackTexels());
    EXPECT_EQ(F.Width, 4);
    EXPECT_EQ(F.Height, 4);
    EXPECT_EQ(F.Format, GX_TF_RGBA8);
    EXPECT_EQ(F.MipMap, 0);
    EXPECT_EQ(F.MinFilter, GX_NEAR);
    EXPECT_EQ(F.MagFilter, GX_NEAR);
    EXPECT_EQ(F.WrapS, GX_REPEAT);
    EXPECT_EQ(F.WrapT, GX_REPEAT);
    EXPECT_EQ(Texture.CachedWidth, 4);
    EXPECT_EQ(Texture.CachedHeight, 4);
    EXPECT_EQ(Texture.CachedNumMips, 1);
    EXPECT_EQ(Texture.CachedFormat, GX_TF_RGBA8);
  }

  UGXRenderDevice* Device = nullptr;
};

TEST_F(GXTextureTest, TheImageHeaderBuildsTheObjectOverTheMipInPlaceMipmappedWhenTheLodRangeIsOpen) {
  struct Case {
    uint8_t MinLod, MaxLod;
    uint8_t MipMapped;
  };
  // With MinLod equal to MaxLod there is only one level to choose and the object is not mipmapped;
  // a range of 0 to 4 makes it so. Both sources have five mips, so the range in the image header
  // decides and not the mip count.
  for (const Case C : {Case{0, 0, 0}, Case{0, 4, 1}}) {
    FTplImage Image;
    Image.Width = 16, Image.Height = 8;
    Image.MinLod = C.MinLod, Image.MaxLod = C.MaxLod;
    UTexture* Source = NewTexture(TEXF_TPL_NATIVE, 16, 8, WriteTpl(Image), 5);
    FGXTexture Texture(Device, Source->RenderInterface);
    EXPECT_EQ(Texture.Cache(Source->RenderInterface), 0);
    ASSERT_NE(Texture.TexObj, nullptr);
    const GXTexObjFields& F = Loaded(Texture);
    // The object points 64 bytes into the mip's own data, past the TPL headers. The mip must
    // therefore stay allocated and in place for as long as the object is used.
    EXPECT_EQ(F.Image, Source->Mips(0).DataArray.GetData() + 64) << "texels are read in place";
    EXPECT_EQ(F.Width, 16);
    EXPECT_EQ(F.Height, 8);
    EXPECT_EQ(F.Format, GX_TF_RGBA8);
    EXPECT_EQ(F.MipMap, C.MipMapped) << int(C.MaxLod);
    EXPECT_EQ(F.WrapS, GX_CLAMP);
    EXPECT_EQ(F.WrapT, GX_MIRROR);
    EXPECT_EQ(F.MinFilter, GX_LIN_MIP_LIN);
    EXPECT_EQ(F.MagFilter, GX_LINEAR);
    EXPECT_EQ(F.MinLod16, C.MinLod * 16);
    // GX holds the level limits in sixteenths, so a MaxLod of 4 is stored as 64.
    EXPECT_EQ(F.MaxLod16, C.MaxLod * 16);
    EXPECT_EQ(F.LodBias100, 50);
    EXPECT_EQ(F.EdgeLod, 1);
    EXPECT_EQ(F.BiasClamp, 0);
    EXPECT_EQ(F.Anisotropy, GX_ANISO_1);
    // The image GX reads is the one written.
    const GXTexelReader Reader(F);
    // Texel (5, 3) lies in the second tile of the first row, so reading back (5, 3, 7) also checks
    // that the width is used correctly to find the tile.
    const GXColor T = Reader.Fetch(0, 5, 3);
    EXPECT_EQ(T.r, 5);
    EXPECT_EQ(T.g, 3);
    EXPECT_EQ(T.b, 7);
    EXPECT_EQ(Texture.CachedWidth, 16);
    EXPECT_EQ(Texture.CachedNumMips, 5);
    EXPECT_EQ(Texture.Revision, Source->RenderInterface->GetRevision());
    EXPECT_NE(Texture.Name.Len(), 0);
  }
}

TEST_F(GXTextureTest, WhatCannotBeShownDrawsTheFallbacksSixteenTexels) {
  // Format 5 (RGBA8) is not drawn from its own texels; neither is an image header
  // whose image runs past the mip.
  FTplImage Image;
  std::vector<BYTE> Short = WriteTpl(Image);
  // A single missing byte is enough for the image to run past the end of the mip, which tests the
  // exact limit of the size check.
  Short.resize(Short.size() - 1);
  for (UTexture* Source : {NewTexture(TEXF_RGBA8, 4, 4, std::vector<BYTE>(64, 0x11)),
                           NewTexture(TEXF_TPL_NATIVE, 4, 4, Short), NewTexture(TEXF_TPL_NATIVE, 4, 4, {})}) {
    FGXTexture Texture(Device, Source->RenderInterface);
    // Cache returns 1 when the fallback stands in for the source and 0 otherwise. The object is
    // usable in both cases, so a caller can draw without looking at the result.
    EXPECT_EQ(Texture.Cache(Source->RenderInterface), 1);
    ExpectFallback(Texture);
  }

  // The four corners have different colours, so a flipped or transposed image would fail. The
  // other texels form a grey ramp of 32 x (x + y + 1): (2, 1) is 128.
  const BYTE Expected[4][4][3] = {
      {{255, 0, 0}, {64, 64, 64}, {96, 96, 96}, {255, 255, 0}},
      {{64, 64, 64}, {96, 96, 96}, {128, 128, 128}, {160, 160, 160}},
      {{96, 96, 96}, {128, 128, 128}, {160, 160, 160}, {192, 192, 192}},
      {{0, 0, 255}, {160, 160, 160}, {192, 192, 192}, {0, 255, 0}},
  };
  UTexture* Source = NewTexture(TEXF_RGBA8, 4, 4, std::vector<BYTE>(64, 0));
  FGXTexture Texture(Device, Source->RenderInterface);
  Texture.Cache(Source->RenderInterface);
  const GXTexelReader Reader(Loaded(Texture));
  for (INT y = 0; y < 4; y++)
    for (INT x = 0; x < 4; x++) {
      const GXColor C = Reader.Fetch(0, x, y);
      EXPECT_EQ(C.r, Expected[y][x][0]) << x << "," << y;
      EXPECT_EQ(C.g, Expected[y][x][1]) << x << "," << y;
      EXPECT_EQ(C.b, Expected[y][x][2]) << x << "," << y;
      EXPECT_EQ(C.a, 255);
    }
}

TEST_F(GXTextureTest, WidthZeroDrawsTheFallbackUntilRecachedWithAValidSize) {
  const std::vector<BYTE> File = WriteTpl(FTplImage());
  UTexture* Source = NewTexture(TEXF_TPL_NATIVE, 0, 4, File);
  FGXTexture Texture(Device, Source->RenderInterface);
  EXPECT_EQ(Texture.Cache(Source->RenderInterface), 1);
  ExpectFallback(Texture);

  // The size is corrected and the change flag raised, as for a texture edited while in use.
  // Caching again must replace the fallback and move the recorded revision forward.
  Source->USize = 4;
  Source->TextureFlags |= UTexture::bRenderDataChanged;
  const INT OldRevision = Texture.Revision;
  EXPECT_EQ(Texture.Cache(Source->RenderInterface), 0);
  EXPECT_GT(Texture.Revision, OldRevision);
  EXPECT_EQ(Loaded(Texture).Image, Source->Mips(0).DataArray.GetData() + 64);

  // An RGBA8 image whose mip was loaded again elsewhere follows it, though its
  // size is unchanged.
  SetMips(Source, TEXF_TPL_NATIVE, 4, 4, File);
  EXPECT_EQ(Texture.Cache(Source->RenderInterface), 0);
  // SetMips released the earlier texels, so an object kept just because the size is the same would
  // point at freed memory. The address has to be that of the new mip.
  EXPECT_EQ(Loaded(Texture).Image, Source->Mips(0).DataArray.GetData() + 64);
}

TEST_F(GXTextureTest, LowerDetailMovesTheRecordedFirstMipAndSizeButNotTheImage) {
  FTplImage Image;
  Image.Width = Image.Height = 256;
  Image.MinFilter = GX_LIN_MIP_LIN;
  Image.MaxLod = 8;
  const std::vector<BYTE> File = WriteTpl(Image);
  struct Case {
    bool LowerDetail;
    INT StartingMip, NumMips;
    INT Size, FirstMip;
  };
  // Starting mip 2 gives 256 >> 2 = 64. In the last case mip 4 does not exist among three mips, so
  // the last one, mip 2, is used and the size is again 64. Without the device flag the starting
  // mip is ignored.
  for (const Case C : {Case{true, 2, 9, 64, 2}, Case{false, 2, 9, 256, 0}, Case{true, 0, 9, 256, 0},
                       Case{true, 4, 3, 64, 2}}) {
    Device->GXFlags = C.LowerDetail ? UGXRenderDevice::UseLowerDetailTextures : 0;
    UTexture* Source = NewTexture(TEXF_TPL_NATIVE, 256, 256, File, C.NumMips);
    Source->LowDetailStartingMip = BYTE(C.StartingMip);
    FGXTexture Texture(Device, Source->RenderInterface);
    EXPECT_EQ(Texture.Cache(Source->RenderInterface), 0);
    EXPECT_EQ(Texture.CachedWidth, C.Size) << C.LowerDetail << " " << C.StartingMip << " " << C.NumMips;
    EXPECT_EQ(Texture.CachedHeight, C.Size);
    EXPECT_EQ(Texture.CachedFirstMip, C.FirstMip);
    EXPECT_EQ(Texture.CachedNumMips, C.NumMips);
    const GXTexObjFields& F = Loaded(Texture);
    // Only the cached numbers shrink; the object still describes the full image from its first
    // level.
    EXPECT_EQ(F.Width, 256);
    EXPECT_EQ(F.Image, Source->Mips(0).DataArray.GetData() + 64);
  }
}

TEST_F(GXTextureTest, G16GetsNoTextureObject) {
  UTexture* Source = NewTexture(TEXF_G16, 4, 4, std::vector<BYTE>(32, 0));
  FGXTexture Texture(Device, Source->RenderInterface);
  // Unlike the fallback cases, this counts as success, so a result of 0 does not promise that
  // TexObj is set.
  EXPECT_EQ(Texture.Cache(Source->RenderInterface), 0);
  EXPECT_EQ(Texture.TexObj, nullptr);
  EXPECT_EQ(Texture.CachedWidth, 4);
}

TEST_F(GXTextureTest, ACubemapIsDrawnFromItsOwnFirstMipsImageOrTheFallbackWithoutOne) {
  FTplImage Image;
  Image.Format = GX_TF_RGB565;
  Image.Width = Image.Height = 8;
  UCubemap* Cube = ConstructObject<UCubemap>(UCubemap::StaticClass(), UObject::GetTransientPackage());
  // Face 0 holds a 4 x 4 RGBA8 image while the cubemap's own mip holds an 8 x 8 RGB565 one. The
  // width and format checked below would show it if the face had been used.
  Cube->Faces[0] = NewTexture(TEXF_TPL_NATIVE, 8, 8, WriteTpl(FTplImage()));
  SetMips(Cube, TEXF_TPL_NATIVE, 8, 8, WriteTpl(Image));
  FGXTexture Texture(Device, Cube->CubemapInterface);
  EXPECT_EQ(Texture.Cache(Cube->CubemapInterface), 0);
  const GXTexObjFields& F = Loaded(Texture);
  EXPECT_EQ(F.Image, Cube->Mips(0).DataArray.GetData() + 64);
  EXPECT_EQ(F.Format, GX_TF_RGB565);
  EXPECT_EQ(F.Width, 8);
  EXPECT_EQ(Texture.CachedFormat, GX_TF_RGB565);

  Cube->Mips.Empty();
  // The same object goes back to the fallback once the mips are gone, so it does not keep pointing
  // at the released image.
  EXPECT_EQ(Texture.Cache(Cube->CubemapInterface), 1);
  EXPECT_EQ(Loaded(Texture).Image, FGXTexture::FallbackTexels());
}

// A light-map page as the engine gives one: children at offsets.
class FTestPage : public FCompositeTexture {
public:
  // Texture is not owned; the child textures have to outlive the page and whatever is cached from
  // it. X and Y are the child's top left texel on the page.
  struct FChild {
    FTexture* Texture;
    INT X, Y;
  };
  std::vector<FChild> Children;
  INT Size = 8;
  INT GetWidth() override { return Size; }
  INT GetHeight() override { return Size; }
  INT GetFirstMip() override { return 0; }
  INT GetNumMips() override { return 1; }
  // An RGBA8 texture object draws the fallback, but a page that reports the same format is built
  // from its children. The format alone does not decide.
  ETextureFormat GetFormat() override { return TEXF_RGBA8; }
  INT GetUClamp() override { return 0; }
  INT GetVClamp() override { return 0; }
  INT GetNumChildren() override { return INT(Children.size()); }
  // The index is not checked, so it has to be below GetNumChildren().
  FTexture* GetChild(INT i, INT* X, INT* Y) override {
    *X = Children[size_t(i)].X;
    *Y = Children[size_t(i)].Y;
    return Children[size_t(i)].Texture;
  }
};

// Texel (X, Y) of an RGBA8 image in GX tiles Width texels wide.
FColor TiledTexel(const BYTE* Image, INT Width, INT X, INT Y) {
  // A GX RGBA8 tile is 4 x 4 texels in 64 bytes: 32 bytes of alpha and red pairs, then 32 of green
  // and blue pairs. Width has to be a multiple of 4. For (5, 6) at width 8 the tile is 1 x 2 + 1 =
  // 3, at byte 192, and i is 2 x 4 + 1 = 9, so alpha is at 18, red at 19, green at 50 and blue at
  // 51.
  const BYTE* Tile = Image + ((Y / 4) * (Width / 4) + X / 4) * 64;
  const INT i = (Y % 4) * 4 + X % 4;
  return FColor(Tile[i * 2 + 1], Tile[32 + i * 2], Tile[32 + i * 2 + 1], Tile[i * 2]);
}

// A light-map page is drawn from its children's colours placed at their
// offsets (opaque black elsewhere), repeating and filtered; a child that does
// not lie on the page adds nothing.
TEST_F(GXTextureTest, ALightMapPageIsTiledFromItsChildrenAtTheirOffsets) {
  FSolidColorTexture Warm(FColor(200, 100, 50, 255)), Cool(FColor(10, 20, 30, 255)), Off(FColor(1, 2, 3, 255));
  FTestPage Page;
  // Off starts exactly one texel past the 8 x 8 page in both directions, the nearest place at
  // which a child no longer touches it.
  Page.Children = {{&Warm, 0, 0}, {&Cool, 5, 6}, {&Off, 8, 8}};
  FGXTexture Texture(Device, &Page);
  EXPECT_EQ(Texture.Cache(&Page), 0);
  ASSERT_NE(Texture.TexObj, nullptr);
  const GXTexObjFields& F = Loaded(Texture);
  EXPECT_NE(F.Image, FGXTexture::FallbackTexels());
  EXPECT_EQ(F.Width, 8);
  EXPECT_EQ(F.Height, 8);
  EXPECT_EQ(F.Format, GX_TF_RGBA8);
  EXPECT_EQ(F.WrapS, GX_REPEAT);
  EXPECT_EQ(F.MagFilter, GX_LINEAR);
  EXPECT_EQ(Texture.CachedFormat, GX_TF_RGBA8);
  // Next to the two coloured texels, (1, 0) and (4, 6) show that a child fills no more than its
  // own texel. If Off were wrapped round it would overwrite (0, 0), and if it were clamped it
  // would land on (7, 7).
  const struct {
    INT X, Y;
    FColor Want;
  } Texels[] = {{0, 0, FColor(200, 100, 50, 255)}, {5, 6, FColor(10, 20, 30, 255)}, {1, 0, FColor(0, 0, 0, 255)},
                {7, 7, FColor(0, 0, 0, 255)}, {4, 6, FColor(0, 0, 0, 255)}};
  for (const auto& T : Texels) {
    const FColor Got = TiledTexel(F.Image, 8, T.X, T.Y);
    EXPECT_EQ(Got, T.Want) << T.X << "," << T.Y << ": " << INT(Got.R) << " " << INT(Got.G) << " " << INT(Got.B);
  }
}

// The engine's own colour textures (the solid grey that stands in for a missing
// light map) draw their colour, filling their tile; a format-5 texture object
// still draws the fallback.
TEST_F(GXTextureTest, ASolidColourTextureDrawsItsColourNotTheFallback) {
  FSolidColorTexture Grey(FColor(128, 128, 128, 255));
  FGXTexture Texture(Device, &Grey);
  EXPECT_EQ(Texture.Cache(&Grey), 0);
  const GXTexObjFields& F = Loaded(Texture);
  EXPECT_NE(F.Image, FGXTexture::FallbackTexels());
  EXPECT_EQ(F.Width, 4);
  // All 16 texels are checked because a filtered lookup blends neighbours: a tile with only one
  // grey texel would come out darker than the colour asked for.
  for (INT Y = 0; Y < 4; Y++)
    for (INT X = 0; X < 4; X++) EXPECT_EQ(TiledTexel(F.Image, 4, X, Y), FColor(128, 128, 128, 255)) << X << "," << Y;
}

}  // namespace
