// The render device on GX: the object the game engine makes from the configured
// render-device class ("GXDrv.GXRenderDevice"). It owns what GX drawing needs
// beyond the video base: the four resource caches, the vertex declaration, the
// dynamic index buffers and vertex ring, and the deferred GX state. Only the
// thread that owns GX calls it.
#pragma once

#include "Core/Foundation/Array.h"
#include "Engine/Render/RenderDevice.h"
#include "GXRender/DeferredState.h"
#include "GXRender/GXResource.h"
#include "GXRender/GXResourceKinds.h"
#include "GXRender/VertexData.h"

class UGXRenderDevice : public URenderDevice {
  DECLARE_CLASS(UGXRenderDevice, URenderDevice, CLASS_Config, "GXDrv")

public:
  // Masks of the configuration bools in GXFlags (category "Options").
  static constexpr DWORD UseHardwareTL = 0x80000000u;
  static constexpr DWORD UseHardwareVS = 0x40000000u;
  static constexpr DWORD CheckForOverflow = 0x20000000u;        // the index-overflow guard buffer
  static constexpr DWORD UseLowerDetailTextures = 0x10000000u;  // the texture cache's lower-detail option

  FGXResource* ResourceList;  // every live GX resource; each links itself in and out
  TResourceCache<FGXTexture, 384> TextureCache;
  TResourceCache<FGXVertexStream, 768> VertexStreamCache;
  TResourceCache<FGXIndexBuffer, 128> IndexBufferCache;
  TResourceCache<FGXDisplayList, 128> DisplayListCache;
  FGXVertexDeclaration* VertexDeclaration;
  FGXDynamicIndexBuffer* DynamicIndexBuffers[2];  // made on demand
  FGXCircularVertexBuffer VertexRing;
  _WORD DynamicVertexToken;  // of the newest ring block of the current draw; 0 after Unlock
  DWORD GXFlags;
  INT DynamicVertexBufferSize;  // configuration; read and kept, steers nothing
  INT ColorBytes;
  UViewport* LockedViewport;
  INT LockCount;
  UBOOL ResolutionPending;
  FGXDeferredState DeferredState;
  TArray<BYTE> OverflowGuard;  // 512 KB with CheckForOverflow, else empty

  UGXRenderDevice();
  virtual ~UGXRenderDevice();

  // The resource cached under Id in the cache of Hint (textures, vertex streams,
  // index buffers, display lists); null for other hints.
  FGXResource* GetCachedResource(DWORD Id, ECacheHint Hint);
  // Caches a resource not cached yet in the cache its hint names; a cached one,
  // or one of another hint, is left alone.
  void CacheResource(FGXResource* Resource);
  // Removes the resource cached under Id from the cache of Hint and deletes it.
  void FlushResource(DWORD Id, ECacheHint Hint) override;
  // Removes the resource from its cache by its own id and hint; no deletion.
  void FlushResourceInternal(FGXResource* Resource);
  INT ResourceCached(DWORD Id, ECacheHint Hint) override;

  // The device's drawing operations are not built yet: Init, SetRes and Lock fail,
  // the interface is null and the rest do nothing. The program does not register
  // this package until they are.
  INT Init() override { return 0; }
  INT SetRes(UViewport*, INT, INT, INT, INT, INT) override { return 0; }
  void Exit(UViewport*) override {}
  void FlushDevice(UViewport*) override {}
  void UpdateGamma(UViewport*) override {}
  void RestoreGamma() override {}
  FRenderInterface* GetRenderInterface() override { return nullptr; }
  FRenderInterface* Lock(UViewport*, BYTE*, INT*) override { return nullptr; }
  void Unlock(FRenderInterface*) override {}
  void PreRender() override {}
  void Present(UViewport*) override {}
  void PostRender() override {}
  INT ReadPixels(TArray<FColor>&, INT&, INT&) override { return 0; }
  void SetEmulationMode(EHardwareEmulationMode) override {}
  void RenderSplitLines(TArray<FVector>&, FColor) override {}
  FRenderCaps* GetRenderCaps() override {
    static FRenderCaps Caps;
    return &Caps;
  }
};

// Registers the GXDrv package's classes; returns how many.
INT RegisterGXRenderClasses();
