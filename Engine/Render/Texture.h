// Textures loaded from packages: mip records, the palette object, the texture
// object with its stored form and editing operations, and its render-side
// interface (FStaticTexture), through which the render device reads sizes,
// formats and mip bytes. Texel bytes stay as the graphics hardware reads them
// (big-endian words); only their owners decode them. Engine code and the
// renderers may include it.
#pragma once

#include "Core/Foundation/LazyArray.h"
#include "Engine/Render/Material.h"

class FRenderInterface;
class UTexture;
class UClient;

// Bytes a row of NumPixels texels of Format takes (0 for block-less formats
// that have no row size, and for unknown codes).
INT GetBytesPerPixel(ETextureFormat Format, INT NumPixels);
// Bits per texel of Format, as texture sizes count them.
INT GetBitsPerPixel(INT Format);

// One mip level.
struct FMipmap {
  INT USize = 0;
  INT VSize = 0;
  BYTE UBits = 0;
  BYTE VBits = 0;
  TLazyArray<BYTE> DataArray;

  FMipmap() = default;
  // 2^UBits by 2^VBits texels (0 for 32 bits or more), a byte each.
  FMipmap(BYTE InUBits, BYTE InVBits);
  // The same sizes, with Size bytes.
  FMipmap(BYTE InUBits, BYTE InVBits, INT Size);

  friend FArchive& operator<<(FArchive& Ar, FMipmap& M);
};

class UPalette : public UObject {
  DECLARE_CLASS(UPalette, UObject, 0x40, "Engine")

public:
  TArrayNoInit<FColor> Colors;

  virtual ~UPalette() { ConditionalDestroy(); }
  void Serialize(FArchive& Ar) override;
};

// The render-side interface every texture owns.
class FStaticTexture : public FTexture {
public:
  explicit FStaticTexture(UTexture* InTexture) : Texture(InTexture) {}

  INT GetRevision() override;
  INT GetWidth() override;
  INT GetHeight() override;
  INT GetFirstMip() override { return 0; }
  INT GetNumMips() override;
  INT GetLowDetailStartingMipNum() override;
  ETextureFormat GetFormat() override;
  INT GetUClamp() override;
  INT GetVClamp() override;
  void* GetRawTextureData(INT MipIndex) override;
  // Writes mip MipIndex to Dest in DestFormat, a row every DestStride bytes:
  // a copy when the formats agree (or are both one-byte grey formats), block
  // rows for compressed destinations, and conversions to RGBA8 from P8, G16,
  // A8, L8 and AL8; every other pair writes nothing. Never reads past the mip.
  void GetTextureData(INT MipIndex, void* Dest, INT DestStride, ETextureFormat DestFormat, INT ColoredMips) override;
  // Unloads every mip's bytes, unless the texture keeps them resident or is G16.
  void UnloadAllMips() override;
  void UnloadRawTextureData(INT MipIndex) override;
  void GetPalette(FColor* Dest, INT Num) override;
  UTexture* GetUTexture() override { return Texture; }

  UTexture* Texture;
};

class UTexture : public UBitmapMaterial {
  DECLARE_CLASS(UTexture, UBitmapMaterial, 0x40, "Engine")

public:
  static constexpr DWORD bMasked = 0x80000000u;
  static constexpr DWORD bAlphaTexture = 0x40000000u;
  static constexpr DWORD bTextureFlag3 = 0x20000000u;
  static constexpr DWORD bRenderDataChanged = 0x10000000u;
  static constexpr DWORD bNoPrecache = 0x08000000u;

  UPalette* Palette;
  INT TextureTag;
  DWORD TextureFlags;
  TArrayNoInit<FMipmap> Mips;
  FStaticTexture* RenderInterface;

  // The client while one exists (its constructor sets it, its Destroy clears it).
  static UClient* __Client;

  UTexture();
  virtual ~UTexture() { ConditionalDestroy(); }

  void PostLoad() override;
  void Destroy() override;
  void Serialize(FArchive& Ar) override;
  void PostEditChange() override;
  INT RequiresSorting() override { return (TextureFlags & bAlphaTexture) != 0; }
  FBaseTexture* GetRenderInterface() override { return RenderInterface; }
  UBitmapMaterial* Get(DOUBLE Time, UViewport* Viewport) override { return this; }
  INT NumberOfMipMaps() const override { return Mips.Num(); }
  // The bytes the mips take at the texture's own size, per the format's bits.
  INT MaterialSizeBytes() const override;

  // Flags 2 zeroes every mip.
  virtual void Clear(DWORD Flags);
  // Sets the size to Width by Height and gives one zeroed mip for the format.
  virtual void Init(INT Width, INT Height);
  virtual void MousePosition(DWORD Buttons, FLOAT X, FLOAT Y) {}
  virtual void Click(DWORD Buttons, FLOAT X, FLOAT Y) {}
  // RGBA8: mip 0 becomes Color; L8, A8, AL8: every byte its alpha.
  virtual void Clear(FColor Color);
  // Combines Other into this RGBA8 texture texel by texel (editing tools).
  virtual void ArithOp(UTexture* Other, BYTE Op);
  // Keeps mip 0 only.
  virtual void RemoveMips();

  // Mip 0's colour at texel (U, V); transparent black outside the texture or
  // for formats without a colour lookup.
  FColor GetTexel(FLOAT U, FLOAT V, FLOAT U2, FLOAT V2);
  // Asks RI to load the render interface now, unless the texture is not
  // precached (NoPrecache, editor sprites of "Engine", "UDebugMenu").
  void Precache(FRenderInterface* RI);
  // The one zeroed mip Init gives for the current format and sizes.
  void AddInitialMip();
};
