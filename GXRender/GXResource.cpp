/*
 * Ties the lifetime of GX copies to the device's resource list and to the engine resources they
 * mirror, and manages the memory behind vertex and index data. Construction links a copy in;
 * destruction unlinks it and clears the engine resource's cache id.
 */
#include "GXRender/GXResource.h"

#include "Core/Foundation/VertexStream.h"
#include "Core/Foundation/MemUtils.h"
#include "GXRender/GXRenderDevice.h"
#include "GXRender/GXResourceKinds.h"
#include "Platform/OS/OS.h"

FGXResource::FGXResource(UGXRenderDevice* InDevice, FRenderResource* InSource)
    : CacheId(GX_NO_CACHE_ID),
      Revision(0),
      Device(InDevice),
      HashNext(nullptr),
      NextResource(nullptr),
      Source(InSource) {
  if (Device) {
    NextResource = Device->ResourceList;
    Device->ResourceList = this;
  }
}

FGXResource::~FGXResource() {
  if (Source) Source->SetCacheID(GX_NO_CACHE_ID, nullptr);
  // Walks the links rather than the nodes, so removing the head needs no special case.
  if (Device)
    for (FGXResource** Link = &Device->ResourceList; *Link; Link = &(*Link)->NextResource)
      if (*Link == this) {
        *Link = NextResource;
        break;
      }
}

// The -1 values match no real size or mip, marking that nothing has been uploaded yet.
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
}

FGXVertexStream::FGXVertexStream(UGXRenderDevice* InDevice, FRenderResource* InSource)
    : FGXResource(InDevice, InSource), Data(nullptr), OwnsData(0), Size(-1), SourceStream(nullptr) {}

void FGXVertexStream::Cache(FVertexStream* Stream) {
  // Both must match: another stream may happen to have the same revision number.
  if (Stream == SourceStream && Revision == Stream->GetRevision()) return;
  ReleaseData();
  SourceStream = Stream;
  // Static data is borrowed, not copied: OwnsData stays 0, so ReleaseData never frees it, and Size
  // 0 is not its length.
  if (void* Static = Stream->GetStaticData()) {
    Data = static_cast<BYTE*>(Static);
    Size = 0;
  } else {
    Size = Stream->GetSize();
    Data = static_cast<BYTE*>(appMalloc(DWORD(Size > 0 ? Size : 1)));
    OwnsData = 1;
    if (Size > 0) {
      Stream->GetStreamData(Data);
      // GX reads main memory, not the CPU cache, so the copied vertices must be written back
      // first.
      DCStoreRange(Data, DWORD(Size));
    }
  }
  Revision = Stream->GetRevision();
}

void FGXVertexStream::ReleaseData() {
  if (OwnsData && Data) appFree(Data);
  Data = nullptr;
  OwnsData = 0;
}

FGXIndexBuffer::FGXIndexBuffer(UGXRenderDevice* InDevice, FRenderResource* InSource)
    : FGXResource(InDevice, InSource), Data(nullptr), Size(-1) {}

FGXIndexBuffer::~FGXIndexBuffer() {
  if (Data) appFree(Data);
}

// Has no engine source, so its destruction resets no cache id.
FGXDynamicIndexBuffer::FGXDynamicIndexBuffer(UGXRenderDevice* InDevice, INT InIndexSize)
    : FGXIndexBuffer(InDevice, nullptr), WritePosition(0), IndexSize(InIndexSize) {
  Reallocate(InitialCapacity);
}

// Discards the old indices instead of copying them; writing restarts at 0.
void FGXDynamicIndexBuffer::Reallocate(INT Capacity) {
  if (Data) appFree(Data);
  Data = static_cast<BYTE*>(appMalloc(DWORD(Capacity)));
  Size = Capacity;
  WritePosition = 0;
}
