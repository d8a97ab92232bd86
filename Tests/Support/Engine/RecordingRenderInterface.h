// A render interface that records every call it takes, in order, as a short
// text ("SetDynamicStream", "SetMaterial 5 <name>", "DrawPrimitive 4 2", ...),
// keeps the last stream and material, collects the vertices of line batches,
// and checks that PushState and PopState balance.
#pragma once

#include <string>
#include <vector>

#include "Engine/Render/LineBatcher.h"
#include "Engine/Render/RenderDevice.h"

// Results are public fields, so a test compares them directly once the code under test has run.
// They build up over the object's whole life and no method resets them: use a new object per test,
// or clear the fields between phases. Streams and materials are held as plain pointers and are
// neither owned nor kept alive here.
class FRecordingRenderInterface : public FRenderInterface {
public:
  // One entry per logged call, oldest first. Comparing the whole vector checks both the calls and
  // their order.
  std::vector<std::string> Calls;
  // Vertices of successive batches are joined end to end: batches of 2 and then 4 vertices leave 6
  // here, with no mark between them.
  std::vector<FLineVertex> Lines;
  // Borrowed from the caller and never cleared. It may dangle once a temporary stream is gone, so
  // compare or read it only while that stream exists.
  FVertexStream* Stream = nullptr;
  // The vertex count (size over stride) of each stream SetDynamicStream took.
  std::vector<INT> StreamVertexCounts;
  // Set by both SetMaterial and CommitMaterial. Null means either that neither was called or that
  // the last one passed null; Calls tells the two apart.
  UMaterial* Material = nullptr;
  // The last world-to-camera transform set.
  FMatrix WorldToCamera = FMatrix::Identity;
  // What GetRenderCaps hands out. A test that needs certain capabilities must set them before
  // running the code that asks.
  FRenderCaps Caps;
  // Pushes not yet popped. It never drops below 0, which is why a surplus pop needs the separate
  // flag that follows.
  INT StateDepth = 0;
  // Set by a PopState without a PushState before it.
  bool bPoppedEmpty = false;

  // Every PushState met its PopState.
  bool Balanced() const { return StateDepth == 0 && !bPoppedEmpty; }

  void PushState() override;
  void PopState() override;
  // Answers 0 and leaves the output arguments alone.
  INT GetBuiltInRenderTarget(FRenderResource* Target, EBuiltInRenderTargetType Type, INT* Revision,
                             ETextureFormat* Format, INT* Width, INT* Height, INT* NumMips, INT* FirstMip) override;
  INT SetRenderTarget(FRenderTarget* RenderTarget) override;
  void SetViewport(INT X, INT Y, INT Width, INT Height) override;
  void ClearColorBuffer(FColor Color) override;
  void ClearDepthBuffer(INT bClearDepth, FLOAT Depth, INT bClearStencil, DWORD Stencil) override;
  void PushHit(const BYTE* Data, INT Size) override;
  void PopHit(INT Size, INT bForce) override;
  void SetCullMode(ECullMode CullMode) override;
  void SetEdgeAntiAlias(INT bEnable) override;
  void SetAmbientLight(FColor Color) override;
  void SetLightmap(FBaseTexture* LightMap) override;
  void SetDistanceFog(INT bEnable, FLOAT FogStart, FLOAT FogEnd, FColor Color) override;
  void SetAlphaFog(INT bEnable, FLOAT FadeStart, FLOAT FadeEnd) override;
  void SetAlphaRefScale(BYTE Scale) override;
  void SetOverrideAlpha(BYTE Alpha) override;
  void SetGlobalColor(FColor Color) override;
  void SetBlendMode(BYTE Op, BYTE SrcBlend, BYTE DstBlend) override;
  void SetAlphaTest(BYTE Function, BYTE Reference) override;
  // A null pointer means there is no plane on that side.
  void SetDepthClipPlanes(const FLOAT* Near, const FLOAT* Far) override;
  void SetTransform(ETransformType Type, const FMatrix& Matrix) override;
  // Always reports one pass, as SetMaterial does, if the caller asks for the count.
  void CommitMaterial(BYTE GeometryType, UMaterial* InMaterial, INT Pass, INT* NumPasses) override;
  void SetMaterial(BYTE GeometryType, UMaterial* InMaterial, FString* ErrorString, UMaterial** ErrorMaterial,
                   INT* NumPasses) override;
  void SetShaderConstants(const TArray<BYTE>* Constants) override;
  void SetStencilOp(ECompareFunction Test, DWORD Ref, DWORD Mask, EStencilOp FailOp, EStencilOp ZFailOp,
                    EStencilOp PassOp, DWORD WriteMask) override;
  void SetPrecacheMode(EPrecacheMode Mode) override;
  void SetVertexStreams(const FVertexStreamMap& Streams) override;
  // Does more than log: it remembers the stream, notes its vertex count and, for a line batch,
  // copies the vertices into Lines.
  INT SetDynamicStream(FVertexStream* InStream) override;
  void SetIndexBuffer(FIndexBuffer* IndexBuffer, INT BaseVertexIndex) override;
  INT SetDynamicIndexBuffer(FIndexBuffer* IndexBuffer, INT BaseVertexIndex) override;
  void CommitState(INT Mask) override;
  void DrawIndexedPrimitive(INT StateCommitted, EPrimitiveType Type, INT NumPrimitives, INT FirstIndex, INT MinIndex,
                            INT MaxIndex) override;
  void DrawPrimitive(INT StateCommitted, EPrimitiveType Type, INT NumPrimitives) override;
  void CacheSkinnedVertices(const FVector& Scale, const FVector& Offset, FBoneRemapTable* Remap,
                            FSkelMeshVertexStream* SkinStream) override;
  void SetDisplayList(FDisplayList* DisplayList) override;
  void CommitDisplayList(FDisplayList* DisplayList) override;
  void DeleteCachedGXIndexBuffer(FIndexBuffer* IndexBuffer) override;
  void KickPushBuffer() override;
  INT LockTextureDirect(FTextureLockInfo* Info) override;
  INT UnlockTextureDirect(FTextureLockInfo* Info) override;
  // The one override that leaves no entry in Calls, so asking for capabilities does not disturb an
  // expected sequence.
  FRenderCaps* GetRenderCaps() override;
  void LoadResource(FRenderResource* Resource) override;
  void UnloadResource(FRenderResource* Resource) override;

private:
  // The single way into Calls. Overrides that take arguments build their text first, so its
  // spacing and order are part of what tests compare.
  void Record(const std::string& Call) { Calls.push_back(Call); }
};
