// The GX resource kinds that the device's four caches hold: textures, vertex
// streams, index buffers (and the render interface's growing dynamic ones) and
// display lists. Only the thread that owns GX uses them.
#pragma once

#include "Core/Foundation/Array.h"
#include "Core/Foundation/String.h"
#include "GXRender/DeferredState.h"
#include "GXRender/GXResource.h"
#include "Platform/GX/GD.h"
#include "Platform/GX/GXTypes.h"

class FBaseTexture;
class FIndexBuffer;
class FVertexStream;
class FDisplayList;

// A texture as a GX texture object over texels already in GX layout; texels are
// never copied.
class FGXTexture : public FGXResource {
public:
  FGXTexture(UGXRenderDevice* InDevice, FRenderResource* InSource);
  // Frees the texture object.
  ~FGXTexture() override;
  FGXTexture* GetTexture() override { return this; }
  ECacheHint GetCacheHint() override { return CH_Texture; }

  // Builds the texture object for Texture: a TPL-native texture (or a cubemap's
  // own TPL image) points the object at its image in place, as the TPL image
  // header at offset 20 of the first mip describes it; G16 gets no object; a
  // light-map page (composite) and the engine's own colour textures (a light
  // map, a solid colour) get an RGBA8 image of their colours, built here; a
  // render target is left alone; anything else that cannot be shown gets the
  // 4x4 fallback. Takes the texture's revision and records the size, mips and GX
  // format built. Returns 1 when the fallback was used.
  INT Cache(FBaseTexture* Texture);

  // The fallback's 4x4 RGBA8 texels in GX tile order (64 bytes).
  static const BYTE* FallbackTexels();

  GXTexObj* TexObj;             // made on first need; null until then
  FBaseTexture* SourceTexture;  // the texture last cached
  INT CachedWidth, CachedHeight, CachedFirstMip, CachedNumMips;  // -1 until built
  INT CachedFormat;
  FString Name;                 // for diagnostics
  TArray<INT> Unused;           // kept for its place; the GX path fills nothing
  BYTE* HostImage = nullptr;    // the RGBA8 tiles of a light map or colour texture; owned
  DWORD HostImageBytes = 0;

private:
  // Tiles Texture's colours (a composite's children at their offsets) into
  // HostImage and points the texture object at it; false for a size past 1024.
  bool BuildHostImage(FBaseTexture* Texture, INT Width, INT Height);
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

  // Copies the buffer's indices into fresh data (stored from the data cache) and
  // takes its revision.
  void Cache(FIndexBuffer* Buffer);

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
  // Appends the buffer's indices at the write position and returns the index
  // number of the first (write position / the buffer's index size). A buffer
  // larger than the capacity regrows it; one that does not fit before the end
  // starts again at 0 without waiting for GX, so callers draw the indices before
  // the buffer comes round again. With the device's CheckForOverflow the indices
  // pass through its overflow guard buffer.
  INT AddIndices(FIndexBuffer* Buffer);

  INT WritePosition;  // byte offset
  INT IndexSize;
};

// One compiled GD display list of an engine display list, for one hardware
// vertex layout: which of the normal, normal-binormal-tangent, colour 0 and 1,
// texture coordinates 0 to 3 and distance fade the list sends indices for.
// Engine memory, like the display list that holds it: a device that keeps no
// resource list leaves both to the allocator's release at exit.
struct FGDDisplayList : FEngineAllocated {
  enum { LayoutFlags = 9 };
  GDLObj* Object;  // start and length of the list
  BYTE* Buffer;    // 32 bytes more than the list, so it can start 32-byte aligned
  INT Size;        // bytes of Buffer; -1 when empty
  BYTE Layout[LayoutFlags];

  FGDDisplayList();
  ~FGDDisplayList();
  FGDDisplayList(const FGDDisplayList&) = delete;
  FGDDisplayList& operator=(const FGDDisplayList&) = delete;
};

class FGXDisplayList : public FGXResource {
public:
  FGXDisplayList(UGXRenderDevice* InDevice, FRenderResource* InSource)
      : FGXResource(InDevice, InSource), SourceList(nullptr) {}
  ~FGXDisplayList() override { DeleteLists(); }
  FGXDisplayList* GetDisplayList() override { return this; }
  ECacheHint GetCacheHint() override { return CH_DisplayList; }
  // The sum of the compiled lists' buffer sizes.
  INT CalculateFootprint() override;
  // Deletes every compiled list and takes the source and its revision; lists
  // are compiled again by the next draws.
  void Cache(FDisplayList* List);
  void DeleteLists();
  // The first compiled list whose layout is the state's, or null.
  FGDDisplayList* GetGDDisplayList(const FGXDeferredState::FGXInternalState* State);

  TArray<FGDDisplayList*> Lists;  // the compiled lists
  FDisplayList* SourceList;
};
