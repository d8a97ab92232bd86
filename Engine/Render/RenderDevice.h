// The render device and the render interface: the two abstract classes the
// scene renderer draws through. The device ("RenderDevice", a configured
// subsystem the engine makes at start-up) owns the cached copies of render
// resources and hands out the interface a frame is drawn with; the interface
// is the stateful drawing interface. The platform renderer implements both;
// UNullRenderDevice (NullRenderDevice.h) accepts every call and draws nothing.
// Engine code may include it.
#pragma once

#include "Core/Foundation/MathTypes.h"
#include "Core/Foundation/String.h"
#include "Core/Foundation/VertexStream.h"
#include "Core/Object/Subsystem.h"

class FBoneRemapTable;
class FSkelMeshVertexStream;
class UMaterial;
class UViewport;
struct FTextureLockInfo;  // Engine/Render/TextureLockInfo.h

// What an interface offers: eight numbers. The fourth bounds the running
// index total of a merged terrain draw; the sixth selects the skeletal
// skinning streams (256 or more: the full set).
struct FRenderCaps {
  INT Caps[8] = {0, 0, 1, 65535, 65535, 0, 1, 0};

  INT MaxIndexTotal() const { return Caps[3]; }
  INT SkinningBatchSize() const { return Caps[5]; }
};

// Transforms: row vectors; values from 3 up are the implementation's.
enum ETransformType : INT { TT_LocalToWorld = 0, TT_WorldToCamera = 1, TT_CameraToScreen = 2 };

enum EPrimitiveType : INT {
  PT_TriangleList = 0,   // 3 vertices a primitive
  PT_TriangleStrip = 1,  // primitives + 2
  PT_TriangleFan = 2,    // primitives + 2
  PT_PointList = 3,
  PT_LineList = 4,       // 2 vertices a primitive
  PT_QuadList = 5,       // 4 vertices a primitive
};

// Bits of CommitState's mask.
enum ECommitMask : INT {
  CM_Material = 0x001,
  CM_VertexShader = 0x010,
  CM_VertexShaderConstants = 0x020,
  CM_PixelShader = 0x040,
  CM_PixelShaderConstants = 0x080,
  CM_Transforms = 0x100,
  CM_Textures = 0x200,
  CM_VertexStreams = 0x400,
};

// The interface's own render targets the engine asks for.
enum EBuiltInRenderTargetType : INT { BRT_None = 0, BRT_BackBuffer = 2, BRT_Bloom = 4, BRT_Shadow = 7 };

// Passed through unchanged; their values are the callers' and the platform
// renderer's.
enum ECullMode : INT {};
enum ECompareFunction : INT {};
enum EStencilOp : INT {};
enum EPrecacheMode : INT {};
enum EHardwareEmulationMode : INT {};

// Streams bound together, in stream order.
struct FVertexStreamMap {
  static constexpr INT MaxStreams = 16;
  INT NumStreams = 0;
  FVertexStream* Streams[MaxStreams] = {};
};

// The drawing interface. One draw is: SetMaterial (or CommitMaterial), stream
// binding (SetVertexStreams, or SetDynamicStream whose result is the base
// vertex index), index binding (SetIndexBuffer or SetDynamicIndexBuffer),
// then DrawIndexedPrimitive or DrawPrimitive. PushState and PopState bracket
// every self-contained drawing step. Main thread only, between the device's
// Lock and Unlock.
class FRenderInterface {
public:
  virtual ~FRenderInterface() = default;

  // Saves and restores the whole drawing state.
  virtual void PushState() = 0;
  virtual void PopState() = 0;
  // Describes one of the interface's own targets into the out-parameters and
  // binds Target to it; nonzero on success.
  virtual INT GetBuiltInRenderTarget(FRenderResource* Target, EBuiltInRenderTargetType Type, INT* Revision,
                                     ETextureFormat* Format, INT* Width, INT* Height, INT* NumMips,
                                     INT* FirstMip) = 0;
  virtual INT SetRenderTarget(FRenderTarget* RenderTarget) = 0;
  virtual void SetViewport(INT X, INT Y, INT Width, INT Height) = 0;
  virtual void ClearColorBuffer(FColor Color) = 0;
  virtual void ClearDepthBuffer(INT bClearDepth, FLOAT Depth, INT bClearStencil, DWORD Stencil) = 0;
  // Hit-test records.
  virtual void PushHit(const BYTE* Data, INT Size) = 0;
  virtual void PopHit(INT Size, INT bForce) = 0;
  virtual void SetCullMode(ECullMode CullMode) = 0;
  virtual void SetEdgeAntiAlias(INT bEnable) = 0;
  virtual void SetAmbientLight(FColor Color) = 0;
  // Null: no light map.
  virtual void SetLightmap(FBaseTexture* LightMap) = 0;
  virtual void SetDistanceFog(INT bEnable, FLOAT FogStart, FLOAT FogEnd, FColor Color) = 0;
  // Disabled means both distances 0.
  virtual void SetAlphaFog(INT bEnable, FLOAT FadeStart, FLOAT FadeEnd) = 0;
  virtual void SetAlphaRefScale(BYTE Scale) = 0;
  virtual void SetOverrideAlpha(BYTE Alpha) {}
  virtual void SetGlobalColor(FColor Color) = 0;
  // Op 0: no blending.
  virtual void SetBlendMode(BYTE Op, BYTE SrcBlend, BYTE DstBlend) = 0;
  // Functions 0 and 8: no alpha test.
  virtual void SetAlphaTest(BYTE Function, BYTE Reference) = 0;
  // Extra clip planes at these view depths; null for none.
  virtual void SetDepthClipPlanes(const FLOAT* Near, const FLOAT* Far) = 0;
  virtual void SetTransform(ETransformType Type, const FMatrix& Matrix) = 0;
  // Commits one pass of Material with all deferred state; writes the pass count.
  virtual void CommitMaterial(BYTE GeometryType, UMaterial* Material, INT Pass, INT* NumPasses) {}
  // Material for the following draws. GeometryType 0 takes any material; a
  // nonzero type only a shader material of that geometry type, and anything
  // else leaves the draws inert until the next successful SetMaterial.
  virtual void SetMaterial(BYTE GeometryType, UMaterial* Material, FString* ErrorString = nullptr,
                           UMaterial** ErrorMaterial = nullptr, INT* NumPasses = nullptr) = 0;
  virtual void SetShaderConstants(const TArray<BYTE>* Constants) = 0;
  virtual void SetStencilOp(ECompareFunction Test, DWORD Ref, DWORD Mask, EStencilOp FailOp, EStencilOp ZFailOp,
                            EStencilOp PassOp, DWORD WriteMask) = 0;
  virtual void SetPrecacheMode(EPrecacheMode Mode) = 0;
  // Binds static streams in map order, caching each as needed.
  virtual void SetVertexStreams(const FVertexStreamMap& Streams) = 0;
  // Copies the stream's data into transient memory and binds it alone;
  // returns the base vertex index for SetIndexBuffer.
  virtual INT SetDynamicStream(FVertexStream* Stream) = 0;
  // Null: non-indexed drawing. Unbinds any display list.
  virtual void SetIndexBuffer(FIndexBuffer* IndexBuffer, INT BaseVertexIndex) = 0;
  // Appends the indices to transient memory and binds them; returns the
  // first index to draw from. Unbinds any display list.
  virtual INT SetDynamicIndexBuffer(FIndexBuffer* IndexBuffer, INT BaseVertexIndex) = 0;
  // Pushes the deferred state parts the mask names (ECommitMask) now.
  virtual void CommitState(INT Mask) = 0;
  // StateCommitted: the caller committed a single-pass material already.
  virtual void DrawIndexedPrimitive(INT StateCommitted, EPrimitiveType Type, INT NumPrimitives, INT FirstIndex,
                                    INT MinIndex, INT MaxIndex) = 0;
  virtual void DrawPrimitive(INT StateCommitted, EPrimitiveType Type, INT NumPrimitives) = 0;
  virtual void CacheSkinnedVertices(const FVector& Scale, const FVector& Offset, FBoneRemapTable* Remap,
                                    FSkelMeshVertexStream* Stream) {}
  virtual void SetDisplayList(FDisplayList* DisplayList) {}
  virtual void CommitDisplayList(FDisplayList* DisplayList) {}
  virtual void DeleteCachedGXIndexBuffer(FIndexBuffer* IndexBuffer) {}
  virtual void KickPushBuffer() = 0;
  // Makes a texture's cached copy writable; nonzero on success.
  virtual INT LockTextureDirect(FTextureLockInfo* Info) = 0;
  // Nonzero while the texture is still cached.
  virtual INT UnlockTextureDirect(FTextureLockInfo* Info) = 0;
  virtual FRenderCaps* GetRenderCaps() = 0;
  // Caches a stream, index buffer, texture or display list ahead of use,
  // chosen by its type (shaders are not preloaded).
  virtual void LoadResource(FRenderResource* Resource) = 0;
  // Drops a resource's cached copy from the cache its type chooses.
  virtual void UnloadResource(FRenderResource* Resource) = 0;
};

class URenderDevice : public USubsystem {
  DECLARE_ABSTRACT_CLASS(URenderDevice, USubsystem, CLASS_Abstract | CLASS_Config, "Engine")

public:
  // The bools of the first word.
  static constexpr DWORD bHighDetailActors = 0x80000000u;
  static constexpr DWORD bSuperHighDetailActors = 0x40000000u;
  static constexpr DWORD bDetailTextures = 0x20000000u;
  // The bool of the second.
  static constexpr DWORD bUseStencil = 0x80000000u;

  // Set when the level's textures should be precached before the next draw:
  // by a new device and by a map load that flushed it; the precache clears it.
  DWORD PrecacheOnFlip;
  DWORD DeviceWord1;
  FStringNoInit Description;     // category "Client"
  INT DescFlags;                 // category "Client"
  DWORD DetailFlags;             // bHighDetailActors, bSuperHighDetailActors, bDetailTextures
  DWORD DeviceWord2;             // 1 in the platform renderer
  DWORD StencilFlags;            // bUseStencil
  // Set by the skeletal draws before each actor: 1 while the actor is small
  // enough (and allowed) to have GX clipping switched for it.
  INT SmallObjectClipping;
  DWORD DeviceWord4;             // 1 in the class defaults

  URenderDevice() {
    PrecacheOnFlip = 1;
    DeviceWord4 = 1;
  }
  virtual ~URenderDevice() { ConditionalDestroy(); }

  UBOOL HighDetailActors() const { return (DetailFlags & bHighDetailActors) != 0; }
  UBOOL SuperHighDetailActors() const { return (DetailFlags & bSuperHighDetailActors) != 0; }

  // Starts the device; nonzero on success.
  virtual INT Init() = 0;
  // Configures output for a viewport of NewX by NewY; nonzero on success.
  virtual INT SetRes(UViewport* Viewport, INT NewX, INT NewY, INT Kept, INT Unused, INT bReset) = 0;
  virtual void Exit(UViewport* Viewport) = 0;
  // Drops every cached copy.
  virtual void FlushDevice(UViewport* Viewport) = 0;
  // Drops the copy with CacheId from the cache of kind Hint; every render
  // resource's destruction calls it for a copy that still exists.
  virtual void FlushResource(DWORD CacheId, ECacheHint Hint) = 0;
  virtual INT ResourceCached(DWORD CacheId, ECacheHint Hint) { return 0; }
  virtual void UpdateGamma(UViewport* Viewport) = 0;
  virtual void RestoreGamma() = 0;
  virtual FRenderInterface* GetRenderInterface() = 0;
  // Begins a frame into the viewport; the interface to draw with, or null.
  virtual FRenderInterface* Lock(UViewport* Viewport, BYTE* HitData, INT* HitSize) = 0;
  // Ends the frame Lock began.
  virtual void Unlock(FRenderInterface* RI) = 0;
  virtual void PreRender() = 0;
  virtual void Present(UViewport* Viewport) = 0;
  virtual void PostRender() = 0;
  // Reads the frame back; nonzero on success.
  virtual INT ReadPixels(TArray<FColor>& Pixels, INT& Width, INT& Height) = 0;
  virtual void SetEmulationMode(EHardwareEmulationMode Mode) = 0;
  virtual void RenderSplitLines(TArray<FVector>& Lines, FColor Color) = 0;
  virtual FRenderCaps* GetRenderCaps() = 0;
};

// The one render device, set by the game engine's start-up.
extern URenderDevice* GRenderDevice;
