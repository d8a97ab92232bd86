// The GX resource kinds that the device's four caches hold: textures, vertex
// streams, index buffers (and the render interface's growing dynamic ones) and
// display lists. Only the thread that owns GX uses them.
#pragma once

#include "Core/Foundation/Array.h"
#include "Core/Foundation/String.h"
#include "GXRender/GXResource.h"
#include "Platform/GX/GXTypes.h"

class FBaseTexture;
class FVertexStream;
class FDisplayList;
struct FGDDisplayList;

// A texture as a GX texture object over texels already in GX layout; texels are
// never copied.
class FGXTexture : public FGXResource {
public:
  FGXTexture(UGXRenderDevice* InDevice, FRenderResource* InSource);
  // Frees the texture object.
  ~FGXTexture() override;
  FGXTexture* GetTexture() override { return this; }
  ECacheHint GetCacheHint() override { return CH_Texture; }

  GXTexObj* TexObj;             // made on first need; null until then
  FBaseTexture* SourceTexture;  // the texture last cached
  INT CachedWidth, CachedHeight, CachedFirstMip, CachedNumMips;  // -1 until built
  INT CachedFormat;
  FString Name;                 // for diagnostics
  TArray<INT> Unused;           // kept for its place; the GX path fills nothing
};

// A vertex stream's data where GX reads it: the engine stream's own static data
// in place, or a copy stored from the data cache.
class FGXVertexStream : public FGXResource {
public:
  FGXVertexStream(UGXRenderDevice* InDevice, FRenderResource* InSource);
  ~FGXVertexStream() override { ReleaseData(); }
  FGXVertexStream* GetVertexStream() override { return this; }
  ECacheHint GetCacheHint() override { return CH_VertexStream; }
  INT CalculateFootprint() override { return Size; }

  // Rebuilds the data from Stream unless Stream is the recorded source at the
  // same revision.
  void Cache(FVertexStream* Stream);
  // Frees owned data; Data becomes null.
  void ReleaseData();

  BYTE* Data;
  DWORD OwnsData;            // Data was allocated here
  INT Size;                  // -1 at construction; 0 when the static data is used in place
  FVertexStream* SourceStream;
};

class FGXIndexBuffer : public FGXResource {
public:
  FGXIndexBuffer(UGXRenderDevice* InDevice, FRenderResource* InSource);
  ~FGXIndexBuffer() override;
  FGXIndexBuffer* GetIndexBuffer() override { return this; }
  ECacheHint GetCacheHint() override { return CH_IndexBuffer; }
  INT CalculateFootprint() override { return Size; }

  BYTE* Data;
  INT Size;  // bytes; -1 at construction
};

// An index buffer that the render interface fills draw by draw, used as a ring
// from its start without waiting for GX.
class FGXDynamicIndexBuffer : public FGXIndexBuffer {
public:
  enum { InitialCapacity = 32768 };
  // IndexSize: 2 or 4 bytes.
  FGXDynamicIndexBuffer(UGXRenderDevice* InDevice, INT InIndexSize);
  // Frees the data and allocates Capacity bytes; the write position returns to 0.
  void Reallocate(INT Capacity);

  INT WritePosition;  // byte offset
  INT IndexSize;
};

class FGXDisplayList : public FGXResource {
public:
  FGXDisplayList(UGXRenderDevice* InDevice, FRenderResource* InSource)
      : FGXResource(InDevice, InSource), SourceList(nullptr) {}
  FGXDisplayList* GetDisplayList() override { return this; }
  ECacheHint GetCacheHint() override { return CH_DisplayList; }

  TArray<FGDDisplayList*> Lists;  // the compiled lists
  FDisplayList* SourceList;
};
