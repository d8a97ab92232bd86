/*
 * Replaces the render interface with one that writes each request as text and draws nothing. Most
 * methods only call Record; a few first update fields a test can inspect, such as the state depth,
 * the material, the stream or the camera transform. Line batches are the one kind of stream whose
 * contents are copied out. Return values are constants, so the calling code follows the same path
 * each time. Many lines carry only some of the arguments, or none, so equal lines do not prove
 * equal calls.
 */
#include "Tests/Support/Engine/RecordingRenderInterface.h"

#include "Core/Object/Object.h"

namespace {
// A missing object is logged as "None", so drawing without a material still gives a complete line.
std::string NameOf(const UObject* Object) { return Object ? Object->GetName() : "None"; }
// Taking INT makes BYTE arguments print as numbers rather than characters, and lets plain enums
// convert without a cast.
std::string Num(INT Value) { return std::to_string(Value); }
}  // namespace

void FRecordingRenderInterface::PushState() {
  StateDepth++;
  Record("PushState");
}
void FRecordingRenderInterface::PopState() {
  // A pop at depth 0 sets a lasting flag instead of going negative. Otherwise pop followed by push
  // would end at 0 and look balanced, though the order was wrong.
  if (StateDepth == 0)
    bPoppedEmpty = true;
  else
    StateDepth--;
  Record("PopState");
}
INT FRecordingRenderInterface::GetBuiltInRenderTarget(FRenderResource* Target, EBuiltInRenderTargetType Type,
                                                      INT* Revision, ETextureFormat* Format, INT* Width, INT* Height,
                                                      INT* NumMips, INT* FirstMip) {
  // The output pointers are never written, so a caller must not read them after the 0 returned
  // here.
  Record("GetBuiltInRenderTarget " + Num(Type));
  return 0;
}
INT FRecordingRenderInterface::SetRenderTarget(FRenderTarget* RenderTarget) {
  Record("SetRenderTarget");
  return 1;
}
void FRecordingRenderInterface::SetViewport(INT X, INT Y, INT Width, INT Height) {
  Record("SetViewport " + Num(X) + " " + Num(Y) + " " + Num(Width) + " " + Num(Height));
}
void FRecordingRenderInterface::ClearColorBuffer(FColor Color) { Record("ClearColorBuffer"); }
void FRecordingRenderInterface::ClearDepthBuffer(INT bClearDepth, FLOAT Depth, INT bClearStencil, DWORD Stencil) {
  Record("ClearDepthBuffer");
}
// Only the size is logged. The bytes are not copied, so a test can match pushes with pops but not
// tell which object was pushed.
void FRecordingRenderInterface::PushHit(const BYTE* Data, INT Size) { Record("PushHit " + Num(Size)); }
void FRecordingRenderInterface::PopHit(INT Size, INT bForce) { Record("PopHit " + Num(Size)); }
void FRecordingRenderInterface::SetCullMode(ECullMode CullMode) { Record("SetCullMode " + Num(CullMode)); }
void FRecordingRenderInterface::SetEdgeAntiAlias(INT bEnable) { Record("SetEdgeAntiAlias " + Num(bEnable)); }
void FRecordingRenderInterface::SetAmbientLight(FColor Color) { Record("SetAmbientLight"); }
void FRecordingRenderInterface::SetLightmap(FBaseTexture* LightMap) { Record("SetLightmap"); }
void FRecordingRenderInterface::SetDistanceFog(INT bEnable, FLOAT FogStart, FLOAT FogEnd, FColor Color) {
  Record("SetDistanceFog " + Num(bEnable));
}
void FRecordingRenderInterface::SetAlphaFog(INT bEnable, FLOAT FadeStart, FLOAT FadeEnd) {
  Record("SetAlphaFog " + Num(bEnable));
}
void FRecordingRenderInterface::SetAlphaRefScale(BYTE Scale) { Record("SetAlphaRefScale " + Num(Scale)); }
void FRecordingRenderInterface::SetOverrideAlpha(BYTE Alpha) { Record("SetOverrideAlpha " + Num(Alpha)); }
void FRecordingRenderInterface::SetGlobalColor(FColor Color) { Record("SetGlobalColor"); }
void FRecordingRenderInterface::SetBlendMode(BYTE Op, BYTE SrcBlend, BYTE DstBlend) {
  Record("SetBlendMode " + Num(Op) + " " + Num(SrcBlend) + " " + Num(DstBlend));
}
void FRecordingRenderInterface::SetAlphaTest(BYTE Function, BYTE Reference) {
  Record("SetAlphaTest " + Num(Function) + " " + Num(Reference));
}
void FRecordingRenderInterface::SetDepthClipPlanes(const FLOAT* Near, const FLOAT* Far) {
  // Each plane's depth in whole units, "None" for no plane.
  auto Plane = [](const FLOAT* Depth) { return Depth ? Num(INT(*Depth)) : std::string("None"); };
  Record("SetDepthClipPlanes " + Plane(Near) + " " + Plane(Far));
}
void FRecordingRenderInterface::SetTransform(ETransformType Type, const FMatrix& Matrix) {
  // Only this matrix is kept. Other transforms leave their type in the log and their values are
  // lost.
  if (Type == TT_WorldToCamera)
    WorldToCamera = Matrix;
  Record("SetTransform " + Num(Type));
}
void FRecordingRenderInterface::CommitMaterial(BYTE GeometryType, UMaterial* InMaterial, INT Pass, INT* NumPasses) {
  Material = InMaterial;
  // Callers may pass null when they don't need the count. Reporting one pass makes a caller that
  // loops over the passes stop after the first.
  if (NumPasses)
    *NumPasses = 1;
  Record("CommitMaterial " + Num(GeometryType) + " " + NameOf((UObject*)InMaterial) + " " + Num(Pass));
}
void FRecordingRenderInterface::SetMaterial(BYTE GeometryType, UMaterial* InMaterial, FString* ErrorString,
                                            UMaterial** ErrorMaterial, INT* NumPasses) {
  // Shares the field with CommitMaterial, so the later of the two calls decides what it holds.
  // ErrorString and ErrorMaterial are left untouched, as this version reports no failure.
  Material = InMaterial;
  if (NumPasses)
    *NumPasses = 1;
  Record("SetMaterial " + Num(GeometryType) + " " + NameOf((UObject*)InMaterial));
}
void FRecordingRenderInterface::SetShaderConstants(const TArray<BYTE>* Constants) { Record("SetShaderConstants"); }
void FRecordingRenderInterface::SetStencilOp(ECompareFunction Test, DWORD Ref, DWORD Mask, EStencilOp FailOp,
                                             EStencilOp ZFailOp, EStencilOp PassOp, DWORD WriteMask) {
  // None of the seven arguments is logged; a test can only see that the call was made and where in
  // the order.
  Record("SetStencilOp");
}
void FRecordingRenderInterface::SetPrecacheMode(EPrecacheMode Mode) { Record("SetPrecacheMode " + Num(Mode)); }
void FRecordingRenderInterface::SetVertexStreams(const FVertexStreamMap& Streams) {
  Record("SetVertexStreams " + Num(Streams.NumStreams));
}
INT FRecordingRenderInterface::SetDynamicStream(FVertexStream* InStream) {
  Stream = InStream;
  // A stream of 96 bytes with a stride of 24 counts as 4 vertices. A stride of 0 is logged as 0
  // vertices to avoid dividing by zero. InStream must not be null.
  StreamVertexCounts.push_back(InStream->GetStride() ? InStream->GetSize() / InStream->GetStride() : 0);
  Record("SetDynamicStream");
  // The cast gives null for other kinds of stream, which are then only counted. A batch's vertices
  // are copied at once, since the batcher may be emptied or destroyed after the call.
  if (FLineBatcher* Batcher = dynamic_cast<FLineBatcher*>(InStream)) {
    // Sized before GetStreamData, which writes straight into this storage.
    std::vector<FLineVertex> Vertices(size_t(Batcher->NumVerts()));
    Batcher->GetStreamData(Vertices.data());
    Lines.insert(Lines.end(), Vertices.begin(), Vertices.end());
  }
  return 0;
}
void FRecordingRenderInterface::SetIndexBuffer(FIndexBuffer* IndexBuffer, INT BaseVertexIndex) {
  // The base index is logged even without a buffer, as in "SetIndexBuffer None 0".
  Record(IndexBuffer ? "SetIndexBuffer " + Num(BaseVertexIndex) : "SetIndexBuffer None " + Num(BaseVertexIndex));
}
INT FRecordingRenderInterface::SetDynamicIndexBuffer(FIndexBuffer* IndexBuffer, INT BaseVertexIndex) {
  Record("SetDynamicIndexBuffer " + Num(BaseVertexIndex));
  return 0;
}
void FRecordingRenderInterface::CommitState(INT Mask) { Record("CommitState " + Num(Mask)); }
void FRecordingRenderInterface::DrawIndexedPrimitive(INT StateCommitted, EPrimitiveType Type, INT NumPrimitives,
                                                     INT FirstIndex, INT MinIndex, INT MaxIndex) {
  // StateCommitted and the vertex range MinIndex to MaxIndex are left out of the line.
  Record("DrawIndexedPrimitive " + Num(Type) + " " + Num(NumPrimitives) + " " + Num(FirstIndex));
}
void FRecordingRenderInterface::DrawPrimitive(INT StateCommitted, EPrimitiveType Type, INT NumPrimitives) {
  Record("DrawPrimitive " + Num(Type) + " " + Num(NumPrimitives));
}
void FRecordingRenderInterface::CacheSkinnedVertices(const FVector& Scale, const FVector& Offset,
                                                     FBoneRemapTable* Remap, FSkelMeshVertexStream* SkinStream) {
  Record("CacheSkinnedVertices");
}
void FRecordingRenderInterface::SetDisplayList(FDisplayList* DisplayList) { Record("SetDisplayList"); }
void FRecordingRenderInterface::CommitDisplayList(FDisplayList* DisplayList) { Record("CommitDisplayList"); }
void FRecordingRenderInterface::DeleteCachedGXIndexBuffer(FIndexBuffer* IndexBuffer) {
  Record("DeleteCachedGXIndexBuffer");
}
void FRecordingRenderInterface::KickPushBuffer() { Record("KickPushBuffer"); }
INT FRecordingRenderInterface::LockTextureDirect(FTextureLockInfo* Info) {
  // Info is not filled in, so a caller gets no texture memory to write to.
  Record("LockTextureDirect");
  return 0;
}
INT FRecordingRenderInterface::UnlockTextureDirect(FTextureLockInfo* Info) {
  Record("UnlockTextureDirect");
  return 0;
}
// Hands out the address of the member, so it is valid as long as this object, and changes a test
// makes to Caps show through it. This call is not logged.
FRenderCaps* FRecordingRenderInterface::GetRenderCaps() { return &Caps; }
// The resource is identified by its type alone and must not be null, because the type is read from
// it.
void FRecordingRenderInterface::LoadResource(FRenderResource* Resource) { Record("LoadResource " + Num(Resource->Type)); }
void FRecordingRenderInterface::UnloadResource(FRenderResource* Resource) {
  Record("UnloadResource " + Num(Resource->Type));
}
