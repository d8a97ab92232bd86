// Render resources: the data the scene renderer hands to the render device.
// A resource is a plain object owned by whoever builds it; the device keeps a
// hardware copy in a cache of its kind and finds it again by the resource's
// cache id, uploading the data again whenever the resource's revision differs
// from the copy's. Whoever changes a resource's data calls IncRevision.
//
// The render device lives in the engine, above the core: a resource that dies
// while a device holds its copy asks the device to drop it through
// GFlushRenderResource, which the device module sets.
#pragma once

#include "Core/Foundation/CoreTypes.h"
#include "Core/Foundation/Malloc.h"

class URenderDevice;
struct FColor;

// Kind of a render resource, fixed at construction.
enum FRenderResourceType : INT {
  RRT_VertexStream = 0,
  RRT_IndexBuffer = 1,
  RRT_Texture = 2,
  RRT_VertexShader = 3,
  RRT_PixelShader = 4,
  RRT_DisplayList = 5,
};

// The device cache a resource's copy lives in.
enum ECacheHint : INT {
  CH_Texture = 0,
  CH_VertexStream = 1,
  CH_IndexBuffer = 2,
  CH_VertexShader = 3,
  CH_PixelShader = 4,
  CH_DisplayList = 5,
};

// Texture formats as stored in packages; their values are the renderer's.
enum ETextureFormat : INT {
  TEXF_P8 = 0,
  TEXF_RGBA7 = 1,
  TEXF_RGB16 = 2,
  TEXF_DXT1 = 3,
  TEXF_RGB8 = 4,
  TEXF_RGBA8 = 5,
  TEXF_NODATA = 6,
  TEXF_DXT3 = 7,
  TEXF_DXT5 = 8,
  TEXF_L8 = 9,
  TEXF_G16 = 10,
  TEXF_RRRGGGBBB = 11,
  TEXF_A8 = 12,
  TEXF_AL8 = 13,
  TEXF_DXT1A = 14,
  TEXF_TPL_NATIVE = 15,
};

// Drops the copy with CacheId from Device's cache of kind Hint. Set by the
// render device module; null (nothing to do) until it is.
extern void (*GFlushRenderResource)(URenderDevice* Device, DWORD CacheId, ECacheHint Hint);

class FRenderResource : public FEngineAllocated {
public:
  static constexpr DWORD NotCached = 0xFFFFFFFFu;

  explicit FRenderResource(FRenderResourceType InType) : Type(InType) {}
  // A copy that a device still holds is dropped from the cache of the kind
  // the type gives.
  virtual ~FRenderResource() { FlushFromDevice(CacheHintOf(Type)); }
  FRenderResource(const FRenderResource&) = delete;
  FRenderResource& operator=(const FRenderResource&) = delete;

  virtual DWORD GetCacheID() { return CacheId; }
  virtual INT GetRevision() { return Revision; }
  virtual void IncRevision() { Revision++; }
  // Called by a device when it caches the resource, and with (-1, null)
  // when it drops the copy while the resource lives.
  virtual void SetCacheID(DWORD InCacheId, URenderDevice* InDevice) {
    CacheId = InCacheId;
    Device = InDevice;
  }

  static ECacheHint CacheHintOf(FRenderResourceType Type) {
    switch (Type) {
      case RRT_VertexStream: return CH_VertexStream;
      case RRT_IndexBuffer: return CH_IndexBuffer;
      case RRT_VertexShader: return CH_VertexShader;
      case RRT_PixelShader: return CH_PixelShader;
      case RRT_DisplayList: return CH_DisplayList;
      default: return CH_Texture;
    }
  }

  DWORD CacheId = NotCached;
  INT Revision = 1;
  URenderDevice* Device = nullptr;
  FRenderResourceType Type;

protected:
  // Asks the device holding a copy to drop it from cache Hint, then forgets
  // the copy (a later check finds nothing to flush).
  void FlushFromDevice(ECacheHint Hint) {
    if (Device && CacheId != NotCached && GFlushRenderResource)
      GFlushRenderResource(Device, CacheId, Hint);
    CacheId = NotCached;
    Device = nullptr;
  }
};

// Indices as the render device reads them.
class FIndexBuffer : public FRenderResource {
public:
  FIndexBuffer() : FRenderResource(RRT_IndexBuffer) {}

  // Bytes of index data.
  virtual INT GetSize() = 0;
  // Copies GetSize() bytes of indices to Dest.
  virtual void GetContents(void* Dest) = 0;
  // Bytes per index: 2 or 4.
  virtual INT GetIndexSize() = 0;
  // Index data the device may read in place, or null.
  virtual void* GetStaticData() { return nullptr; }
};

class FCubemap;
class FTexture;
class FCompositeTexture;
class FRenderTarget;

// A texture as the render device reads it. Each interface getter answers the
// resource itself when it is of that kind, else null.
class FBaseTexture : public FRenderResource {
public:
  FBaseTexture() : FRenderResource(RRT_Texture) {}

  virtual FBaseTexture* GetBaseTextureInterface() { return this; }
  virtual FCubemap* GetCubemapInterface() { return nullptr; }
  virtual FTexture* GetTextureInterface() { return nullptr; }
  virtual FCompositeTexture* GetCompositeTextureInterface() { return nullptr; }
  virtual FRenderTarget* GetRenderTargetInterface() { return nullptr; }
  virtual INT GetWidth() = 0;
  virtual INT GetHeight() = 0;
  virtual INT GetFirstMip() = 0;
  virtual INT GetNumMips() = 0;
  virtual INT GetLowDetailStartingMipNum() { return 0; }
  virtual ETextureFormat GetFormat() = 0;
  virtual INT GetUClamp() = 0;
  virtual INT GetVClamp() = 0;
};

class UTexture;

// A texture with mips of texel data.
class FTexture : public FBaseTexture {
public:
  FTexture* GetTextureInterface() override { return this; }
  // The mip's bytes as stored, or null.
  virtual void* GetRawTextureData(INT MipIndex) = 0;
  // Writes the mip into Dest in Format, DestStride bytes per row.
  virtual void GetTextureData(INT MipIndex, void* Dest, INT DestStride, ETextureFormat Format, INT Flags) = 0;
  virtual void UnloadAllMips() = 0;
  virtual void UnloadRawTextureData(INT MipIndex) = 0;
  virtual void GetPalette(FColor* Palette, INT Num) {}
  // The texture object behind it, or null.
  virtual UTexture* GetUTexture() = 0;
};

// A texture made of child textures, each placed at its own offset: the
// renderer asks for the children and copies each one's data into place.
class FCompositeTexture : public FBaseTexture {
public:
  FCompositeTexture* GetCompositeTextureInterface() override { return this; }
  virtual INT GetNumChildren() = 0;
  // Child ChildIndex, with its offset in texels written to ChildX and ChildY.
  virtual FTexture* GetChild(INT ChildIndex, INT* ChildX, INT* ChildY) = 0;
};

class UCubemap;

// A texture of six faces, each a texture of its own.
class FCubemap : public FBaseTexture {
public:
  FCubemap* GetCubemapInterface() override { return this; }
  // The face's texture, or null when it is missing.
  virtual FTexture* GetFace(INT Face) = 0;
  // The cubemap object behind it, or null.
  virtual UCubemap* GetUCubemap() = 0;
};

// A texture the renderer draws into: one mip, clamped in U and V.
class FRenderTarget : public FBaseTexture {
public:
  FRenderTarget* GetRenderTargetInterface() override { return this; }
  INT GetFirstMip() override { return 0; }
  INT GetNumMips() override { return 1; }
  INT GetUClamp() override { return 1; }
  INT GetVClamp() override { return 1; }
};

// Drawing commands the device may compile into a display list.
class FDisplayList : public FRenderResource {
public:
  FDisplayList() : FRenderResource(RRT_DisplayList) {}
  virtual INT HintDynamic() { return 0; }
};
