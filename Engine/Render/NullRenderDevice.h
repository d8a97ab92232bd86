// The null render device: a render device and interface that accept every
// call and draw nothing, so that the engine, levels and scripts run with no
// picture ("Engine.NullRenderDevice"). Dynamic vertex data is copied into a
// scratch array, as a device would copy it into transient memory. Engine code
// and tests may include it.
#pragma once

#include "Engine/Render/RenderDevice.h"

class UNullRenderDevice;

class FNullRenderInterface : public FRenderInterface {
public:
  explicit FNullRenderInterface(UNullRenderDevice* InDevice) : Device(InDevice) {}

  void PushState() override {}
  void PopState() override {}
  INT GetBuiltInRenderTarget(FRenderResource* Target, EBuiltInRenderTargetType Type, INT* Revision,
                             ETextureFormat* Format, INT* Width, INT* Height, INT* NumMips, INT* FirstMip) override {
    return 0;
  }
  INT SetRenderTarget(FRenderTarget* RenderTarget) override { return 1; }
  void SetViewport(INT X, INT Y, INT Width, INT Height) override {}
  void ClearColorBuffer(FColor Color) override {}
  void ClearDepthBuffer(INT bClearDepth, FLOAT Depth, INT bClearStencil, DWORD Stencil) override {}
  void PushHit(const BYTE* Data, INT Size) override {}
  void PopHit(INT Size, INT bForce) override {}
  void SetCullMode(ECullMode CullMode) override {}
  void SetEdgeAntiAlias(INT bEnable) override {}
  void SetAmbientLight(FColor Color) override {}
  void SetLightmap(FBaseTexture* LightMap) override {}
  void SetDistanceFog(INT bEnable, FLOAT FogStart, FLOAT FogEnd, FColor Color) override {}
  void SetAlphaFog(INT bEnable, FLOAT FadeStart, FLOAT FadeEnd) override {}
  void SetAlphaRefScale(BYTE Scale) override {}
  void SetGlobalColor(FColor Color) override {}
  void SetBlendMode(BYTE Op, BYTE SrcBlend, BYTE DstBlend) override {}
  void SetAlphaTest(BYTE Function, BYTE Reference) override {}
  void SetDepthClipPlanes(const FLOAT* Near, const FLOAT* Far) override {}
  void SetTransform(ETransformType Type, const FMatrix& Matrix) override {}
  void SetMaterial(BYTE GeometryType, UMaterial* Material, FString* ErrorString, UMaterial** ErrorMaterial,
                   INT* NumPasses) override {}
  void SetShaderConstants(const TArray<BYTE>* Constants) override {}
  void SetStencilOp(ECompareFunction Test, DWORD Ref, DWORD Mask, EStencilOp FailOp, EStencilOp ZFailOp,
                    EStencilOp PassOp, DWORD WriteMask) override {}
  void SetPrecacheMode(EPrecacheMode Mode) override {}
  void SetVertexStreams(const FVertexStreamMap& Streams) override {}
  // Grows the device's scratch array to the stream's size when it is larger,
  // copies the stream's data into it and answers 0.
  INT SetDynamicStream(FVertexStream* Stream) override;
  void SetIndexBuffer(FIndexBuffer* IndexBuffer, INT BaseVertexIndex) override {}
  INT SetDynamicIndexBuffer(FIndexBuffer* IndexBuffer, INT BaseVertexIndex) override { return 0; }
  void CommitState(INT Mask) override {}
  void DrawIndexedPrimitive(INT StateCommitted, EPrimitiveType Type, INT NumPrimitives, INT FirstIndex, INT MinIndex,
                            INT MaxIndex) override {}
  void DrawPrimitive(INT StateCommitted, EPrimitiveType Type, INT NumPrimitives) override {}
  void KickPushBuffer() override {}
  INT LockTextureDirect(FTextureLockInfo* Info) override { return 0; }
  INT UnlockTextureDirect(FTextureLockInfo* Info) override { return 0; }
  FRenderCaps* GetRenderCaps() override { return &Caps; }
  void LoadResource(FRenderResource* Resource) override {}
  void UnloadResource(FRenderResource* Resource) override {}
  virtual void SetEmulationMode(EHardwareEmulationMode Mode) {}

  UNullRenderDevice* Device;
  FRenderCaps Caps;
};

class UNullRenderDevice : public URenderDevice {
  DECLARE_CLASS(UNullRenderDevice, URenderDevice, CLASS_Config, "Engine")

public:
  FNullRenderInterface RenderInterface;
  FRenderCaps Caps;
  TArray<BYTE, INT, 0x7fffffff> Scratch;  // receives dynamic vertex data

  UNullRenderDevice() : RenderInterface(this) {}
  virtual ~UNullRenderDevice() { ConditionalDestroy(); }

  // Empties the scratch array and gives it 65536 bytes.
  INT Init() override;
  // Asks the viewport to resize (blit flags 16).
  INT SetRes(UViewport* Viewport, INT NewX, INT NewY, INT Kept, INT Unused, INT bReset) override;
  void Exit(UViewport* Viewport) override {}
  void FlushDevice(UViewport* Viewport) override {}
  void FlushResource(DWORD CacheId, ECacheHint Hint) override {}
  void UpdateGamma(UViewport* Viewport) override {}
  void RestoreGamma() override {}
  FRenderInterface* GetRenderInterface() override { return &RenderInterface; }
  FRenderInterface* Lock(UViewport* Viewport, BYTE* HitData, INT* HitSize) override { return &RenderInterface; }
  void Unlock(FRenderInterface* RI) override {}
  void PreRender() override {}
  void Present(UViewport* Viewport) override {}
  void PostRender() override {}
  INT ReadPixels(TArray<FColor>& Pixels, INT& Width, INT& Height) override { return 0; }
  void SetEmulationMode(EHardwareEmulationMode Mode) override {}
  void RenderSplitLines(TArray<FVector>& Lines, FColor Color) override {}
  FRenderCaps* GetRenderCaps() override { return &Caps; }
  // Every format.
  virtual INT SupportsTextureFormat(ETextureFormat Format) { return 1; }
};
