#include "GXRender/GXRenderDevice.h"

#include "Core/Object/Class.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/ScriptLayout.h"

IMPLEMENT_CLASS(UGXRenderDevice)

BEGIN_SCRIPT_LAYOUT(UGXRenderDevice)
  SCRIPT_NATIVE(DynamicVertexToken)
  SCRIPT_BOOL(GXFlags, UseHardwareTL, ThisClass::UseHardwareTL, CPF_Config)
  SCRIPT_BOOL(GXFlags, UseHardwareVS, ThisClass::UseHardwareVS, CPF_Config)
  SCRIPT_BOOL(GXFlags, CheckForOverflow, ThisClass::CheckForOverflow, CPF_Config)
  SCRIPT_BOOL(GXFlags, UseLowerDetailTextures, ThisClass::UseLowerDetailTextures, CPF_Config)
  SCRIPT_PROPERTY(DynamicVertexBufferSize, CPF_Config)
  SCRIPT_NATIVE(OverflowGuard)
END_SCRIPT_LAYOUT(UGXRenderDevice)

// The configuration properties keep what the class defaults (the configuration)
// gave them. The class's default object (no object index yet) takes neither the
// declaration nor the ring's memory: it never draws, and the MEM1 heap holds
// exactly one ring.
UGXRenderDevice::UGXRenderDevice()
    : ResourceList(nullptr),
      VertexDeclaration(nullptr),
      DynamicIndexBuffers{nullptr, nullptr},
      DynamicVertexToken(0),
      ColorBytes(0),
      LockedViewport(nullptr),
      LockCount(0),
      ResolutionPending(1) {
  if (GetIndex() == INDEX_NONE) return;
  VertexDeclaration = new FGXVertexDeclaration;
  VertexRing.AllocateBuffer();
}

UGXRenderDevice::~UGXRenderDevice() {
  ConditionalDestroy();
  delete VertexDeclaration;
  VertexDeclaration = nullptr;
  // Resources the device still lists (no FlushDevice ran) are released with it.
  while (ResourceList) {
    FGXResource* const Resource = ResourceList;
    FlushResourceInternal(Resource);
    delete Resource;
  }
}

FGXResource* UGXRenderDevice::GetCachedResource(DWORD Id, ECacheHint Hint) {
  switch (Hint) {
    case CH_Texture: return TextureCache.GetCachedResource(Id);
    case CH_VertexStream: return VertexStreamCache.GetCachedResource(Id);
    case CH_IndexBuffer: return IndexBufferCache.GetCachedResource(Id);
    case CH_DisplayList: return DisplayListCache.GetCachedResource(Id);
    default: return nullptr;
  }
}

void UGXRenderDevice::CacheResource(FGXResource* Resource) {
  if (!Resource || Resource->CacheId != GX_NO_CACHE_ID) return;
  switch (Resource->GetCacheHint()) {
    case CH_Texture: TextureCache.Cache(Resource->GetTexture()); break;
    case CH_VertexStream: VertexStreamCache.Cache(Resource->GetVertexStream()); break;
    case CH_IndexBuffer: IndexBufferCache.Cache(Resource->GetIndexBuffer()); break;
    case CH_DisplayList: DisplayListCache.Cache(Resource->GetDisplayList()); break;
    default: break;
  }
}

void UGXRenderDevice::FlushResourceInternal(FGXResource* Resource) {
  const DWORD Id = Resource->CacheId;
  switch (Resource->GetCacheHint()) {
    case CH_Texture: TextureCache.Flush(Id); break;
    case CH_VertexStream: VertexStreamCache.Flush(Id); break;
    case CH_IndexBuffer: IndexBufferCache.Flush(Id); break;
    case CH_DisplayList: DisplayListCache.Flush(Id); break;
    default: break;
  }
}

void UGXRenderDevice::FlushResource(DWORD Id, ECacheHint Hint) {
  FGXResource* const Resource = GetCachedResource(Id, Hint);
  if (!Resource) return;
  FlushResourceInternal(Resource);
  delete Resource;
}

INT UGXRenderDevice::ResourceCached(DWORD Id, ECacheHint Hint) { return GetCachedResource(Id, Hint) != nullptr; }

INT RegisterGXRenderClasses() {
  UGXRenderDevice::StaticClass();
  return 1;
}
