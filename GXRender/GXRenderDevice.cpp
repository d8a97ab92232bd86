/*
 * Runs the engine's drawing on GX: sets the baseline state, keeps GX copies of engine resources in
 * four caches, and brackets drawing between Lock and Unlock. A copy joins the device's resource
 * list when constructed and a cache only through CacheResource; the list drives release, while the
 * caches find copies by id. Init lends the device to the world content and offers the post
 * effects, and Exit withdraws both. The first Lock also runs SetRes, and Unlock empties the vertex
 * ring, so vertex blocks must not be kept past it.
 */
#include "GXRender/GXRenderDevice.h"

#include "Core/Object/Class.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/CoreInit.h"
#include "Core/Foundation/Archive.h"
#include "Core/Foundation/CharUtils.h"
#include "Core/Foundation/MathUtils.h"
#include "Core/Foundation/MemUtils.h"
#include "Core/Foundation/Parse.h"
#include "Engine/Canvas/FontCache.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/PostEffects.h"
#include "Engine/Render/WorldContentDevice.h"
#include "GXRender/PostEffect.h"
#include "Platform/GX/GX.h"
#include "Platform/VI/VI.h"

IMPLEMENT_CLASS(UGXRenderDevice)

UBOOL GGXBrightnessLocked = 1;
// Indexed by the clamped brightness. Steps are 1 up to brightness 7 and widen after it: 7 gives 8,
// 8 gives 10, 10 gives 18.
const INT GGXBrightnessGamma[11] = {1, 2, 3, 4, 5, 6, 7, 8, 10, 13, 18};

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
// declaration, the state stack nor the ring's memory: it never draws, and the
// MEM1 heap holds exactly one ring.
UGXRenderDevice::UGXRenderDevice()
    : ResourceList(nullptr),
      VertexDeclaration(nullptr),
      DynamicIndexBuffers{nullptr, nullptr},
      DynamicVertexToken(0),
      ColorBytes(0),
      LockedViewport(nullptr),
      LockCount(0),
      ResolutionPending(1),
      RenderInterface(this) {
  DeviceWord2 = 1;
  if (GetIndex() == INDEX_NONE) return;
  RenderInterface.CreateStateStack();
  VertexDeclaration = new FGXVertexDeclaration;
  VertexRing.AllocateBuffer();
}

namespace {

// The device's operations as the world content's own drawing asks for them.
class FGXWorldContentDevice : public FWorldContentDevice {
public:
  // Set by Init and cleared on withdrawal. The methods below use it unchecked, so they may run
  // only while this object is registered.
  UGXRenderDevice* Device = nullptr;
  void SetBaselineRenderStates() override { Device->SetBaselineRenderStates(); }
  FRenderInterface* GetDeviceInterface() override { return &Device->RenderInterface; }
  UBOOL GetViewMatrix(FMatrix& Out) override {
    Out = Device->GetViewMatrix();
    return 1;
  }
  BYTE* RequestVertexBlock(INT Size) override { return Device->VertexRing.RequestBlock(Size); }
  _WORD GetCurrentVertexToken() override { return Device->VertexRing.GetCurrentToken(); }
  _WORD GetDrawSyncToken() override { return Device->DynamicVertexToken; }
  void SetDrawSyncToken(_WORD Token) override { Device->DynamicVertexToken = Token; }
  // Null covers both a target that has no cache id and an id the texture cache no longer holds.
  BYTE* FindWaterTexture(FBaseTexture* Target) override {
    const DWORD Id = Target->GetCacheID();
    FGXResource* Found = Id != FRenderResource::NotCached ? Device->GetCachedResource(Id, CH_Texture) : nullptr;
    FGXTexture* Texture = Found ? Found->GetTexture() : nullptr;
    return Texture ? Texture->HostImage : nullptr;
  }
  BYTE* MakeWaterTexture(FBaseTexture* Target) override {
    constexpr uint16_t Size = 256;
    // The constructor links the texture into the device's resource list, so the device releases it
    // even though no pointer to it is kept here.
    FGXTexture* Texture = new FGXTexture(Device, Target);
    Texture->TexObj = static_cast<GXTexObj*>(appMalloc(sizeof(GXTexObj)));
    Texture->Name = "ProceduralWaterTexture";
    // The image belongs to the cached texture (freed with it), so a surface
    // never frees an image another one draws with.
    Texture->HostImageBytes = GXGetTexBufferSize(Size, Size, GX_TF_IA8, GX_FALSE, 0);
    Texture->HostImage = static_cast<BYTE*>(appMalloc(Texture->HostImageBytes));
    appMemzero(Texture->HostImage, Texture->HostImageBytes);
    GXInitTexObj(Texture->TexObj, Texture->HostImage, Size, Size, GX_TF_IA8, GX_REPEAT, GX_REPEAT, GX_FALSE);
    GXInitTexObjLOD(Texture->TexObj, GX_LINEAR, GX_LINEAR, 0.f, 0.f, 0.f, GX_FALSE, GX_FALSE, GX_ANISO_1);
    Texture->Revision = Target->GetRevision();
    Texture->SourceTexture = Target;
    Texture->CachedWidth = Texture->CachedHeight = Size;
    Texture->CachedFirstMip = 0;
    Texture->CachedNumMips = 1;
    Texture->CachedFormat = GX_TF_IA8;
    // Caching comes first because it assigns CacheId, which the next line hands to the target so
    // that FindWaterTexture can look it up.
    Device->CacheResource(Texture);
    Target->SetCacheID(Texture->CacheId, Device);
    return Texture->HostImage;
  }
};
FGXWorldContentDevice GGXWorldContentDevice;

// Withdraws the device's world-content operations when Device offers them.
void WithdrawWorldContentDevice(UGXRenderDevice* Device) {
  // Both tests matter: another device being destroyed, such as the class's default object, must
  // not withdraw the operations of the one in use.
  if (&GetWorldContentDevice() == &GGXWorldContentDevice && GGXWorldContentDevice.Device == Device) {
    RegisterWorldContentDevice(nullptr);
    GGXWorldContentDevice.Device = nullptr;
  }
}

}  // namespace

UGXRenderDevice::~UGXRenderDevice() {
  WithdrawWorldContentDevice(this);
  ConditionalDestroy();
  delete VertexDeclaration;
  VertexDeclaration = nullptr;
  // Resources the device still lists (no FlushDevice ran) are released with it.
  ReleaseResources();
}

// Takes the list head each time instead of walking, because the destructor unlinks the resource
// and moves the head on; that is also what ends the loop. A resource that was never cached passes
// through harmlessly: its id 0xFFFFFFFF selects texture bucket 255, for example, where no entry
// matches.
void UGXRenderDevice::ReleaseResources() {
  while (ResourceList) {
    FGXResource* const Resource = ResourceList;
    FlushResourceInternal(Resource);
    delete Resource;
  }
}

// Each cache numbers its own resources from 0, so the same id can exist in several of them and
// means nothing without its hint.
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
  // Caching a resource twice would give it a second id and clear its HashNext, cutting off
  // whatever followed it in its old bucket.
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
  // Must precede the delete: the destructor does not touch the caches, so the bucket would keep a
  // pointer to freed memory.
  FlushResourceInternal(Resource);
  delete Resource;
}

INT UGXRenderDevice::ResourceCached(DWORD Id, ECacheHint Hint) { return GetCachedResource(Id, Hint) != nullptr; }

void UGXRenderDevice::Serialize(FArchive& Ar) {
  URenderDevice::Serialize(Ar);
  if (!Ar.IsLoading() && !Ar.IsSaving()) Ar.CountBytes(sizeof(*this), sizeof(*this));
}

INT UGXRenderDevice::Init() {
  GXSetCullMode(GX_CULL_NONE);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR1, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetNumChans(1);
  GXSetCopyClear(GXColor{0, 0, 0, 0}, 0xFFFFFF);
  GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
  GXSetDispCopyGamma(GXGamma(GDefaultGXGammaSetting));
  if (GXFlags & CheckForOverflow) {
    // Emptied first so that a repeated Init leaves 0x80000 bytes (524288) instead of appending as
    // many again.
    OverflowGuard.Empty();
    OverflowGuard.AddZeroed(0x80000);
  }
  RenderInterface.UpdateRenderCaps();
  // The post effects draw through this device's render interface: they are
  // offered to the camera effects while the device is in use.
  RegisterPostEffects(&OrbPostEffect::GetOrbPostEffectSingleton());
  // So do the world content's decorations and water.
  GGXWorldContentDevice.Device = this;
  RegisterWorldContentDevice(&GGXWorldContentDevice);
  return 1;
}

// The result 1 is what lets Lock clear ResolutionPending, so this runs once per pending request
// and not on every lock.
INT UGXRenderDevice::SetRes(UViewport*, INT, INT, INT, INT, INT) {
  DeferredState.Init(this);
  GFontCache.Shutdown();
  RenderInterface.UpdateRenderCaps();
  return 1;
}

// With a null viewport FlushDevice does nothing, and listed resources then stay until the
// destructor releases them.
void UGXRenderDevice::Exit(UViewport* Viewport) {
  FlushDevice(Viewport);
  // Withdrawn only if this singleton is still the registered one, so effects registered by someone
  // else since Init stay in place.
  if (&GetPostEffects() == &OrbPostEffect::GetOrbPostEffectSingleton()) RegisterPostEffects(nullptr);
  WithdrawWorldContentDevice(this);
  RestoreGamma();
  delete VertexDeclaration;
  VertexDeclaration = nullptr;
}

void UGXRenderDevice::FlushDevice(UViewport* Viewport) {
  if (!Viewport) return;
  SetBaselineRenderStates();
  // These buffers are on the resource list too. Deleting them here unlinks them; were
  // ReleaseResources to run first, it would free them and leave both pointers dangling for a
  // second delete.
  for (FGXDynamicIndexBuffer*& Buffer : DynamicIndexBuffers) {
    delete Buffer;
    Buffer = nullptr;
  }
  ReleaseResources();
  // Restarts ids at 0, which is sound only once the list is empty: a surviving resource could
  // otherwise share its id with a new one.
  TextureCache.Reset();
  VertexStreamCache.Reset();
  IndexBufferCache.Reset();
  DisplayListCache.Reset();
  VertexRing.Reset();
  UMaterial::ClearFallbacks();
}

UBOOL UGXRenderDevice::Exec(const TCHAR* Cmd, FOutputDevice&) {
  const TCHAR* Str = Cmd;
  if (ParseCommand(&Str, "ORBBRIGHTNESS")) {
    // Returning 0 while locked reports the command as not handled, just as for an unknown command.
    if (GGXBrightnessLocked) return 0;
    TCHAR Token[32];
    // A missing number counts as 0 and the index is clamped: no argument gives gamma 1, "7" gives
    // 8, and "25" is taken as 10 and gives 18.
    const INT Brightness = ParseToken(Str, Token, ARRAY_COUNT(Token), 0) ? appAtoi(Token) : 0;
    GCurrentGammaSetting = GGXBrightnessGamma[Clamp(Brightness, 0, 10)];
    VISetGamma(GCurrentGammaSetting);
    return 1;
  }
  if (ParseCommand(&Str, "ORBUNLOCKBRIGHTNESS")) GGXBrightnessLocked = 0;
  return 0;
}

FRenderInterface* UGXRenderDevice::Lock(UViewport* Viewport, BYTE* HitData, INT* HitSize) {
  LockCount++;
  // Pending from construction on, so the deferred state is initialised before the first lock uses
  // it below.
  if (ResolutionPending && SetRes(Viewport, Viewport->SizeX, Viewport->SizeY, ColorBytes, 0, 1))
    ResolutionPending = 0;
  LockedViewport = Viewport;
  DeferredState.ForgetCommittedTextures();
  // Set before Locked, which starts the lock's state as a copy of the current one.
  RenderInterface.SetViewport(0, 0, Viewport->SizeX, Viewport->SizeY);
  RenderInterface.Locked(Viewport, HitData, HitSize);
  return &RenderInterface;
}

// Expects the interface that Lock returned. A null one skips only the hit count; the ring and the
// lock are still ended.
void UGXRenderDevice::Unlock(FRenderInterface* RI) {
  DynamicVertexToken = 0;
  VertexRing.Reset();
  FGXRenderInterface* const GXRI = static_cast<FGXRenderInterface*>(RI);
  // HitSize is the caller's pointer from Lock and may be null when no count is wanted. It is
  // written before Unlocked ends the lock.
  if (GXRI && GXRI->HitSize) *GXRI->HitSize = GXRI->HitCount;
  RenderInterface.Unlocked();
  LockedViewport = nullptr;
}

INT RegisterGXRenderClasses() {
  UGXRenderDevice::StaticClass();
  return 1;
}
