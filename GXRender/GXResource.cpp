#include "GXRender/GXResource.h"

#include "Core/Foundation/MemUtils.h"
#include "Core/Foundation/RenderResource.h"
#include "Core/Foundation/VertexStream.h"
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
  if (Device)
    for (FGXResource** Link = &Device->ResourceList; *Link; Link = &(*Link)->NextResource)
      if (*Link == this) {
        *Link = NextResource;
        break;
      }
}

FGXVertexStream::FGXVertexStream(UGXRenderDevice* InDevice, FRenderResource* InSource)
    : FGXResource(InDevice, InSource), Data(nullptr), OwnsData(0), Size(-1), SourceStream(nullptr) {}

void FGXVertexStream::Cache(FVertexStream* Stream) {
  if (Stream == SourceStream && Revision == Stream->GetRevision()) return;
  ReleaseData();
  SourceStream = Stream;
  if (void* Static = Stream->GetStaticData()) {
    Data = static_cast<BYTE*>(Static);
    Size = 0;
  } else {
    Size = Stream->GetSize();
    Data = static_cast<BYTE*>(appMalloc(DWORD(Size > 0 ? Size : 1)));
    OwnsData = 1;
    if (Size > 0) {
      Stream->GetStreamData(Data);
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

void FGXIndexBuffer::Cache(FIndexBuffer* Buffer) {
  Size = Buffer->GetSize();
  if (Data) appFree(Data);
  Data = static_cast<BYTE*>(appMalloc(DWORD(Size > 0 ? Size : 1)));
  if (Size > 0) {
    Buffer->GetContents(Data);
    DCStoreRange(Data, DWORD(Size));
  }
  Revision = Buffer->GetRevision();
}

FGXDynamicIndexBuffer::FGXDynamicIndexBuffer(UGXRenderDevice* InDevice, INT InIndexSize)
    : FGXIndexBuffer(InDevice, nullptr), WritePosition(0), IndexSize(InIndexSize) {
  Reallocate(InitialCapacity);
}

void FGXDynamicIndexBuffer::Reallocate(INT Capacity) {
  if (Data) appFree(Data);
  Data = static_cast<BYTE*>(appMalloc(DWORD(Capacity)));
  Size = Capacity;
  WritePosition = 0;
}

INT FGXDynamicIndexBuffer::AddIndices(FIndexBuffer* Buffer) {
  const INT Bytes = Buffer->GetSize() > 0 ? Buffer->GetSize() : 0;
  const INT BufferIndexSize = Buffer->GetIndexSize();
  if (Bytes > Size) Reallocate(Bytes);
  if (WritePosition + Bytes > Size) WritePosition = 0;
  if (Device && (Device->GXFlags & UGXRenderDevice::CheckForOverflow)) {
    auto& Guard = Device->OverflowGuard;
    if (Bytes + 4 > Guard.Num()) {
      Guard.Empty();
      Guard.AddZeroed((Bytes > 65535 ? Bytes : 65535) * 2);
    }
    Buffer->GetContents(Guard.GetData());
    appMemcpy(Data + WritePosition, Guard.GetData(), Bytes);
  } else {
    Buffer->GetContents(Data + WritePosition);
  }
  const INT First = WritePosition;
  WritePosition += Bytes;
  // A buffer that claims an index size of 0 would divide by zero: its first index
  // counts bytes.
  return BufferIndexSize > 0 ? First / BufferIndexSize : First;
}
