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
#include "GXRender/RenderInterface.h"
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
  FGXRenderInterface RenderInterface;
  FGXDeferredState DeferredState;
  TArray<BYTE, INT, 2147483616> OverflowGuard;  // 512 KB with CheckForOverflow, else empty: the int width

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
  // Removes every listed resource from its cache and deletes it.
  void ReleaseResources();

  // An archive that neither loads nor saves is told the object's size.
  void Serialize(FArchive& Ar) override;
  // The GX baseline: no culling, vertex format 0, one colour channel, the copy
  // clear (0, 0, 0, 0) at the far depth, depth test and update, the display-copy
  // gamma; grows the overflow guard when asked; refreshes the capabilities.
  INT Init() override;
  // Initialises the deferred state, shuts the glyph cache down and refreshes the
  // capabilities; succeeds whatever the arguments.
  INT SetRes(UViewport* Viewport, INT NewX, INT NewY, INT Kept, INT Unused, INT bReset) override;
  void Exit(UViewport* Viewport) override;
  // With a viewport: GX back to its baseline and every GX resource released;
  // with none: nothing.
  void FlushDevice(UViewport* Viewport) override;
  void UpdateGamma(UViewport*) override {}
  void RestoreGamma() override {}
  // "ORBBRIGHTNESS n" (once "ORBUNLOCKBRIGHTNESS" has run) sets the VI gamma;
  // the unlock command itself travels on to the next handler.
  UBOOL Exec(const TCHAR* Cmd, FOutputDevice& Ar) override;
  FRenderInterface* GetRenderInterface() override { return &RenderInterface; }
  // Runs the pending SetRes, remembers the viewport and starts the interface's
  // lock (state 1 over a copy of state 0).
  FRenderInterface* Lock(UViewport* Viewport, BYTE* HitData, INT* HitSize) override;
  // Empties the vertex ring, stores the hit count and ends the interface's lock.
  void Unlock(FRenderInterface* RI) override;
  // Frames are shown by the video base.
  void PreRender() override {}
  void Present(UViewport*) override {}
  void PostRender() override {}
  INT ReadPixels(TArray<FColor>&, INT&, INT&) override { return 1; }
  void SetEmulationMode(EHardwareEmulationMode) override {}
  void RenderSplitLines(TArray<FVector>&, FColor) override {}
  // Only RGBA8 (format 5); the texture cache takes the GX-native format too, but
  // the device does not offer it.
  INT SupportsTextureFormat(ETextureFormat Format) const { return Format == 5; }
  void SetBaselineRenderStates() { DeferredState.SetBaselineRenderStates(); }
  // The current view matrix: the world-to-camera transform last set.
  const FMatrix& GetViewMatrix() const { return DeferredState.Pending.Transforms[GXTS_WorldToCamera]; }
  FRenderCaps* GetRenderCaps() override { return RenderInterface.GetRenderCaps(); }
};

// Refuses the brightness command until the command that unlocks it has run; set
// when the program starts.
extern UBOOL GGXBrightnessLocked;
// The VI gamma setting of each brightness 0 ... 10.
extern const INT GGXBrightnessGamma[11];

// Registers the GXDrv package's classes; returns how many.
INT RegisterGXRenderClasses();
