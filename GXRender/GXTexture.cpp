// GX texture objects over textures stored in GX layout: the TPL image header of a
// TPL-native texture's first mip says where its image is and how to sample it.
// Those texels are never copied; the object points into the texture's loaded mip,
// which must stay loaded while the texture is drawn. A texture lock lets a caller
// write those texels in place. Light maps, which have no TPL image, are tiled into
// an image of their own.
#include "Core/Foundation/RenderResource.h"
#include "Core/Object/PreloadDatabase.h"
#include "Engine/Render/Cubemap.h"
#include "Engine/Render/Model.h"
#include "Engine/Render/RenderUtil.h"
#include "Engine/Render/Texture.h"
#include "Engine/Render/TextureLockInfo.h"
#include "GXRender/GXRenderDevice.h"
#include "GXRender/GXResourceKinds.h"
#include "Platform/GX/GX.h"
#include "Platform/Host/ByteOrder.h"
#include "Platform/OS/OS.h"

#include <array>

namespace {

// The fields of a TPL image header (all big-endian in the file).
constexpr INT TplHeaderOffset = 20;
constexpr INT TplHeaderBytes = 35;  // through the maximum LOD at offset 54

struct FTplImageHeader {
  _WORD Height, Width;
  DWORD Format, ImageOffset, WrapS, WrapT, MinFilter, MagFilter;
  FLOAT LodBias;
  BYTE EdgeLod, MinLod, MaxLod;
};

FTplImageHeader ReadTplImageHeader(const BYTE* Data) {
  const BYTE* H = Data + TplHeaderOffset;
  FTplImageHeader T;
  T.Height = HostReadBE16(H + 0);
  T.Width = HostReadBE16(H + 2);
  T.Format = HostReadBE32(H + 4);
  T.ImageOffset = HostReadBE32(H + 8);
  T.WrapS = HostReadBE32(H + 12);
  T.WrapT = HostReadBE32(H + 16);
  T.MinFilter = HostReadBE32(H + 20);
  T.MagFilter = HostReadBE32(H + 24);
  T.LodBias = HostReadBEFloat(H + 28);
  T.EdgeLod = H[32];
  T.MinLod = H[33];
  T.MaxLod = H[34];
  return T;
}

// The fallback's texels row by row from the top-left, then stored as one RGBA8
// tile: 16 alpha-red pairs, then 16 green-blue pairs.
struct FRgb {
  BYTE R, G, B;
};
constexpr FRgb FallbackRows[16] = {
    {255, 0, 0},     {64, 64, 64},    {96, 96, 96},    {255, 255, 0},    //
    {64, 64, 64},    {96, 96, 96},    {128, 128, 128}, {160, 160, 160},  //
    {96, 96, 96},    {128, 128, 128}, {160, 160, 160}, {192, 192, 192},  //
    {0, 0, 255},     {160, 160, 160}, {192, 192, 192}, {0, 255, 0},
};

constexpr std::array<BYTE, 64> TileFallback() {
  std::array<BYTE, 64> Tile{};
  for (INT i = 0; i < 16; i++) {
    Tile[i * 2] = 255;
    Tile[i * 2 + 1] = FallbackRows[i].R;
    Tile[32 + i * 2] = FallbackRows[i].G;
    Tile[32 + i * 2 + 1] = FallbackRows[i].B;
  }
  return Tile;
}

alignas(32) const std::array<BYTE, 64> GFallbackTexels = TileFallback();

// The TPL image of the first mip (Data, Bytes long) as a GX texture object.
// False, touching nothing, when the header or the image it describes lies past the
// mip's bytes.
bool InitFromTplImage(GXTexObj*& Object, BYTE* Data, INT Bytes, INT& OutGXFormat) {
  if (!Data || Bytes < TplHeaderOffset + TplHeaderBytes)
    return false;
  const FTplImageHeader T = ReadTplImageHeader(Data);
  const GXBool MipMapped = T.MaxLod != T.MinLod ? GX_TRUE : GX_FALSE;
  // The header comes from a loaded file: an image that would run past the mip
  // is refused rather than read.
  // Levels 0 ... maximum LOD are read (0 asks for every level down to 1x1).
  const BYTE Levels = T.MaxLod < 15 ? BYTE(T.MaxLod + 1) : 0;
  const QWORD ImageBytes = GXGetTexBufferSize(T.Width, T.Height, T.Format, MipMapped, Levels);
  if (QWORD(T.ImageOffset) + ImageBytes > QWORD(Bytes))
    return false;
  if (!Object)
    Object = static_cast<GXTexObj*>(appMalloc(sizeof(GXTexObj)));
  GXInitTexObj(Object, Data + T.ImageOffset, T.Width, T.Height, GXTexFmt(T.Format), GXTexWrapMode(T.WrapS),
               GXTexWrapMode(T.WrapT), MipMapped);
  GXInitTexObjLOD(Object, GXTexFilter(T.MinFilter), GXTexFilter(T.MagFilter), T.MinLod, T.MaxLod, T.LodBias, GX_FALSE,
                  T.EdgeLod ? GX_TRUE : GX_FALSE, GX_ANISO_1);
  OutGXFormat = INT(T.Format);
  return true;
}

// Bytes loaded in mip 0 of Texture (loading them), 0 without one.
INT LoadedFirstMipBytes(UTexture* Texture) {
  if (!Texture || Texture->Mips.Num() < 1)
    return 0;
  Texture->Mips(0).DataArray.Load();
  return Texture->Mips(0).DataArray.Num();
}

// Engine-made colour textures the GX path has no TPL image for: a light map and
// a solid colour (the stand-in light map) of format 5.
bool IsEngineColourTexture(FTexture* Plain) {
  return Plain && !Plain->GetUTexture() && Plain->GetFormat() == TEXF_RGBA8 &&
         (dynamic_cast<FLightMap*>(Plain) || dynamic_cast<FSolidColorTexture*>(Plain));
}

// Stores Width x Height colours (FColor rows, Stride colours apart) into Image
// as GX RGBA8 tiles: each 4x4 tile is 16 alpha-red pairs, then 16 green-blue
// pairs. Width and height are multiples of 4.
void TileRgba8(const FColor* Texels, INT Stride, INT Width, INT Height, BYTE* Image) {
  BYTE* Out = Image;
  for (INT TileY = 0; TileY < Height; TileY += 4)
    for (INT TileX = 0; TileX < Width; TileX += 4, Out += 64)
      for (INT i = 0; i < 16; i++) {
        const FColor& C = Texels[(TileY + i / 4) * Stride + TileX + i % 4];
        Out[i * 2] = C.A;
        Out[i * 2 + 1] = C.R;
        Out[32 + i * 2] = C.G;
        Out[32 + i * 2 + 1] = C.B;
      }
}

}  // namespace

FGXTexture::FGXTexture(UGXRenderDevice* InDevice, FRenderResource* InSource)
    : FGXResource(InDevice, InSource),
      TexObj(nullptr),
      SourceTexture(nullptr),
      CachedWidth(-1),
      CachedHeight(-1),
      CachedFirstMip(-1),
      CachedNumMips(-1),
      CachedFormat(0) {}

FGXTexture::~FGXTexture() {
  if (TexObj) appFree(TexObj);
  if (HostImage) appFree(HostImage);
}

bool FGXTexture::BuildHostImage(FBaseTexture* Texture, INT Width, INT Height) {
  // GX images are whole tiles.
  const INT TiledWidth = (Width + 3) & ~3, TiledHeight = (Height + 3) & ~3;
  if (Width <= 0 || Height <= 0 || Width > 1024 || Height > 1024) return false;
  const DWORD Bytes = DWORD(TiledWidth) * DWORD(TiledHeight) * 4;
  if (!HostImage || HostImageBytes != Bytes) {
    if (HostImage) appFree(HostImage);
    HostImage = static_cast<BYTE*>(appMalloc(Bytes));
    HostImageBytes = Bytes;
  }
  // The colours, opaque black where no child lies (a page is past an array's
  // capacity: plain memory).
  const INT Count = TiledWidth * TiledHeight;
  FColor* Texels = static_cast<FColor*>(appMalloc(DWORD(Count * sizeof(FColor))));
  for (INT i = 0; i < Count; i++) Texels[i] = FColor(0, 0, 0, 255);
  if (FCompositeTexture* Composite = Texture->GetCompositeTextureInterface()) {
    for (INT i = 0; i < Composite->GetNumChildren(); i++) {
      INT X = 0, Y = 0;
      FTexture* Map = Composite->GetChild(i, &X, &Y);
      if (!Map) continue;
      const INT W = Map->GetWidth(), H = Map->GetHeight();
      // A child that does not lie wholly on the page adds nothing.
      if (W <= 0 || H <= 0 || X < 0 || Y < 0 || X + W > Width || Y + H > Height) continue;
      Map->GetTextureData(0, Texels + Y * TiledWidth + X, TiledWidth * INT(sizeof(FColor)), TEXF_RGBA8, 0);
    }
  } else {
    Texture->GetTextureInterface()->GetTextureData(0, Texels, TiledWidth * INT(sizeof(FColor)), TEXF_RGBA8, 0);
    // The last column and row fill the rest of the last tiles, so that a
    // texture smaller than a tile (a solid colour) samples as itself.
    for (INT Y = 0; Y < TiledHeight; Y++)
      for (INT X = 0; X < TiledWidth; X++)
        if (X >= Width || Y >= Height)
          Texels[Y * TiledWidth + X] = Texels[Min(Y, Height - 1) * TiledWidth + Min(X, Width - 1)];
  }
  TileRgba8(Texels, TiledWidth, TiledWidth, TiledHeight, HostImage);
  appFree(Texels);
  if (!TexObj) TexObj = static_cast<GXTexObj*>(appMalloc(sizeof(GXTexObj)));
  const GXTexWrapMode WrapS = Texture->GetUClamp() ? GX_CLAMP : GX_REPEAT;
  const GXTexWrapMode WrapT = Texture->GetVClamp() ? GX_CLAMP : GX_REPEAT;
  GXInitTexObj(TexObj, HostImage, _WORD(TiledWidth), _WORD(TiledHeight), GX_TF_RGBA8, WrapS, WrapT, GX_FALSE);
  GXInitTexObjLOD(TexObj, GX_LINEAR, GX_LINEAR, 0.f, 0.f, 0.f, GX_FALSE, GX_FALSE, GX_ANISO_1);
  return true;
}

const BYTE* FGXTexture::FallbackTexels() { return GFallbackTexels.data(); }

INT FGXTexture::Cache(FBaseTexture* Texture) {
  SourceTexture = Texture;
  INT FirstMip = Texture->GetFirstMip();
  INT Width = Texture->GetWidth();
  INT Height = Texture->GetHeight();
  INT NumMips = Texture->GetNumMips();
  const INT LowDetailMip = Texture->GetLowDetailStartingMipNum();
  const ETextureFormat Format = Texture->GetFormat();
  const bool LowerDetail = Device && (Device->GXFlags & UGXRenderDevice::UseLowerDetailTextures);
  INT GXFormat = CachedFormat;

  FTexture* const Plain = Texture->GetTextureInterface();
  FCubemap* const Cube = Texture->GetCubemapInterface();
  FCompositeTexture* const Composite = Texture->GetCompositeTextureInterface();
  FRenderTarget* const Target = Texture->GetRenderTargetInterface();
  UTexture* const Object = Plain ? Plain->GetUTexture() : Cube ? static_cast<UTexture*>(Cube->GetUCubemap()) : nullptr;

  if (Composite)
    Name = "Lightmap";
  else
    Name = Object ? Object->GetPathName() : FString("UNKNOWN Texture");

  bool Fallback = false;
  if ((Width == 0 || Height == 0) && !Target) {
    Fallback = true;
  } else if (Composite || IsEngineColourTexture(Plain)) {
    // The GX path draws light maps from no image of their own (a composite gets
    // no texture object, a format-5 texture the fallback), which leaves lit BSP
    // undrawn on this host: their colours are tiled into an RGBA8 image the
    // texture object points at.
    Fallback = !BuildHostImage(Texture, Width, Height);
    GXFormat = GX_TF_RGBA8;
  } else if (Plain) {
    BYTE* const Data = Format == TEXF_TPL_NATIVE && NumMips >= 1 ? static_cast<BYTE*>(Plain->GetRawTextureData(0)) : nullptr;
    const INT Bytes = Data ? LoadedFirstMipBytes(Object) : 0;
    // An unchanged RGBA8 image is not rebuilt, so long as the object still points
    // at the texture's image (a mip loaded again lives elsewhere, and a texture
    // that drew the fallback must get its own image).
    const bool Unchanged = Width == CachedWidth && Height == CachedHeight && FirstMip == CachedFirstMip &&
                           NumMips == CachedNumMips && CachedFormat == GX_TF_RGBA8 && TexObj &&
                           Bytes >= TplHeaderOffset + TplHeaderBytes &&
                           GXGetTexObjData(TexObj) == Data + ReadTplImageHeader(Data).ImageOffset;
    if (!Unchanged) {
      // Lower detail moves the recorded first mip and size only; the GX image is
      // the whole one.
      if (LowDetailMip > 0 && LowerDetail && FirstMip < NumMips) {
        FirstMip += LowDetailMip;
        Width >>= LowDetailMip;
        Height >>= LowDetailMip;
        while (FirstMip >= NumMips) {
          FirstMip--;
          Width <<= 1;
          Height <<= 1;
        }
      }
      if (Format == TEXF_TPL_NATIVE && NumMips >= 1) {
        Fallback = !InitFromTplImage(TexObj, Data, Bytes, GXFormat);
      } else if (Format == TEXF_G16) {
        // Drawn unbound: no texture object at all.
        if (TexObj) appFree(TexObj);
        TexObj = nullptr;
      } else {
        Fallback = true;
      }
    }
  } else if (Cube) {
    UCubemap* const CubeObject = Cube->GetUCubemap();
    const INT Bytes = LoadedFirstMipBytes(CubeObject);
    BYTE* const Data = Bytes > 0 ? CubeObject->Mips(0).DataArray.GetData() : nullptr;
    Fallback = !InitFromTplImage(TexObj, Data, Bytes, GXFormat);
  }
  // Render targets get no texture object here.

  if (Fallback) {
    if (!TexObj)
      TexObj = static_cast<GXTexObj*>(appMalloc(sizeof(GXTexObj)));
    GXInitTexObj(TexObj, const_cast<BYTE*>(FallbackTexels()), 4, 4, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, GX_FALSE);
    GXInitTexObjLOD(TexObj, GX_NEAR, GX_NEAR, 0.f, 0.f, 0.f, GX_FALSE, GX_FALSE, GX_ANISO_1);
    Width = Height = 4;
    NumMips = 1;
    GXFormat = GX_TF_RGBA8;
  }

  Revision = Texture->GetRevision();
  CachedWidth = Width;
  CachedHeight = Height;
  CachedFirstMip = FirstMip;
  CachedNumMips = NumMips;
  CachedFormat = GXFormat;
  if (Object)
    RecordTextureCacheEvent(*Object->GetFullName());
  return Fallback ? 1 : 0;
}

// Texture locks: texels are written in place into the texture's loaded first mip,
// where its GX texture object already points.

INT FGXRenderInterface::LockTextureDirect(FTextureLockInfo* Info) {
  if (!Info || !Info->Texture) return 0;
  return CacheTexture(Info->Texture) ? 1 : 0;
}

INT FGXRenderInterface::UnlockTextureDirect(FTextureLockInfo* Info) {
  if (!Info || !Info->Texture) return 0;
  const DWORD Id = Info->Texture->GetCacheID();
  if (Id == FRenderResource::NotCached) return 0;
  FGXResource* Found = Device->GetCachedResource(Id, CH_Texture);
  if (!Found) return 0;
  // The console reads texels from memory through its own texture cache: what the
  // caller wrote leaves the data cache, and GX forgets the texels it holds.
  if (const GXTexObj* Object = static_cast<FGXTexture*>(Found)->TexObj) {
    if (void* Image = GXGetTexObjData(Object))
      DCStoreRange(Image, GXGetTexBufferSize(GXGetTexObjWidth(Object), GXGetTexObjHeight(Object),
                                             GXGetTexObjFmt(Object), GX_FALSE, 0));
  }
  GXInvalidateTexAll();
  return 1;
}
