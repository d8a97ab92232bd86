// Drawing: the bound streams, indices and material passes as GX primitives,
// sent vertex by vertex through the FIFO or through display lists compiled once
// per hardware vertex layout. After every draw the device's ring token goes to
// GX, so the vertex ring knows when the draw's memory is free again.
#include "GXRender/RenderInterface.h"

#include "Core/Foundation/Malloc.h"
#include "Core/Foundation/MathUtils.h"
#include "GXRender/GXRenderDevice.h"
#include "GXRender/GXResourceKinds.h"
#include "GXRender/RenderLimits.h"
#include "Platform/GX/GD.h"
#include "Platform/GX/GX.h"
#include "Platform/GX/GXState.h"
#include "Platform/GX/GXVertexLoader.h"

#include <cstring>
#include <vector>

namespace {

// The GX primitive of an engine primitive type and its vertex count for N
// primitives.
GXPrimitive PrimitiveOf(EPrimitiveType Type, INT N, INT& Vertices) {
  // Strips and fans share vertices: 10 triangles take 30 as a list but 12 as a strip. A zero or
  // negative N can give a count of 0 or less, which the callers refuse.
  switch (Type) {
    case 0: Vertices = 3 * N; return GX_TRIANGLES;
    case 1: Vertices = N + 2; return GX_TRIANGLESTRIP;
    case 2: Vertices = N + 2; return GX_TRIANGLEFAN;
    case 4: Vertices = 2 * N; return GX_LINES;
    case 5: Vertices = 4 * N; return GX_QUADS;
    default: Vertices = N; return GX_POINTS;  // 3 and anything else
  }
}

// The nine layout flags of a state: normal, normal-binormal-tangent, colour 0
// and 1, texture coordinates 0 to 3, distance fade.
void LayoutOf(const FGXDeferredState::FGXInternalState& S, BYTE (&Out)[FGDDisplayList::LayoutFlags]) {
  const DWORD Flags[FGDDisplayList::LayoutFlags] = {S.HasNormal,      S.HasNBT,         S.HasColor0,
                                                    S.HasColor1,      S.HasTexCoord[0], S.HasTexCoord[1],
                                                    S.HasTexCoord[2], S.HasTexCoord[3], S.HasDistanceFade};
  // Non-zero flags all become 1, so that GetGDDisplayList can compare layouts byte by byte.
  for (INT i = 0; i < FGDDisplayList::LayoutFlags; i++) Out[i] = Flags[i] != 0;
}

// Reads N floats of vertex I of an attribute's committed stream.
void ReadFloats(const FGXDeferredState::FGXInternalState::FStream& S, INT I, FLOAT* Out, INT N) {
  if (!S.Base) {
    for (INT k = 0; k < N; k++) Out[k] = 0.f;
    return;
  }
  memcpy(Out, S.Base + size_t(I) * S.Stride, sizeof(FLOAT) * size_t(N));
}

// Sends vertex I of the committed streams as direct attributes.
void SendDirectVertex(const FGXDeferredState::FGXInternalState& C, INT I) {
  // Values go out in GX's fixed attribute order: position, normal, colours, texture coordinates.
  // Everything but colour is read as floats, so streams drawn this way have to hold floats. The
  // room for nine is for the normal, binormal and tangent.
  FLOAT F[9];
  ReadFloats(C.Streams[GX_VA_POS], I, F, 3);
  GXPosition3f32(F[0], F[1], F[2]);
  if (C.HasNBT) {
    ReadFloats(C.Streams[GX_VA_NBT], I, F, 9);
    for (INT k = 0; k < 3; k++) GXNormal3f32(F[3 * k], F[3 * k + 1], F[3 * k + 2]);
  } else if (C.HasNormal) {
    ReadFloats(C.Streams[GX_VA_NRM], I, F, 3);
    GXNormal3f32(F[0], F[1], F[2]);
  }
  for (INT c = 0; c < 2; c++) {
    if (!(c == 0 ? C.HasColor0 : C.HasColor1)) continue;
    const FGXDeferredState::FGXInternalState::FStream& S = C.Streams[GX_VA_CLR0 + c];
    BYTE BGRA[4] = {0, 0, 0, 0};
    if (S.Base) memcpy(BGRA, S.Base + size_t(I) * S.Stride, 4);
    // Colours lie in memory as blue, green, red, alpha: the bytes 10, 20, 30, 40 are sent as 30,
    // 20, 10, 40.
    GXColor4u8(BGRA[2], BGRA[1], BGRA[0], BGRA[3]);
  }
  for (INT t = 0; t < 4; t++) {
    if (!C.HasTexCoord[t]) continue;
    const FGXDeferredState::FGXInternalState::FStream& S = C.Streams[GX_VA_TEX0 + t];
    // The projected set-ups (vertex shaders 15 ... 20) take (u / w, v / w).
    if (t == 0 && C.VertexShaderId >= 15 && C.VertexShaderId <= 20) {
      ReadFloats(S, I, F, 3);
      // A w of 0 is treated as 1 to avoid dividing by zero; (2, 4, 2) is sent as (1, 2).
      const FLOAT W = F[2] != 0.f ? F[2] : 1.f;
      GXTexCoord2f32(F[0] / W, F[1] / W);
    } else {
      ReadFloats(S, I, F, 2);
      GXTexCoord2f32(F[0], F[1]);
    }
  }
}

// The 16-bit indices a vertex sends: one per attribute the layout has.
INT IndicesPerVertex(const FGXDeferredState::FGXInternalState& C) {
  // The total must agree with the descriptors CommitStreams enabled, or GX would misread where
  // each vertex starts. A normal-binormal-tangent triple takes one index like a plain normal;
  // position, normal, colour 0 and one texture coordinate make 4.
  INT N = 1;  // position
  N += (C.HasNormal || C.HasNBT) != 0;
  N += C.HasColor0 != 0;
  N += C.HasColor1 != 0;
  for (INT t = 0; t < 4; t++) N += C.HasTexCoord[t] != 0;
  N += C.HasDistanceFade != 0;
  return N;
}

// Sends a primitive whose vertices are Writes copies of a 16-bit index each as one
// command-stream list: the bytes GXBegin and the index writes would send, without a
// call per index. Only for a layout whose vertex is exactly those indices.
template <class TVertexOf>
void SendIndexList(GXPrimitive Primitive, INT Vertices, INT Writes, TVertexOf VertexOf) {
  // Kept from draw to draw (only the thread that owns GX draws); it only grows.
  static std::vector<BYTE> List;
  const _WORD Count = _WORD(Vertices);  // as GXBegin takes it
  // Three header bytes (the primitive with its format, then the count, high byte first) precede
  // the indices: 3 vertices of 4 indices take 3 + 24 = 27 bytes.
  const size_t Bytes = 3 + 2 * size_t(Writes) * Count;
  if (List.size() < Bytes) List.resize(Bytes);
  BYTE* Out = List.data();
  *Out++ = BYTE(DWORD(Primitive) | DWORD(GX_VTXFMT0));
  *Out++ = BYTE(Count >> 8);
  *Out++ = BYTE(Count);
  for (INT k = 0; k < INT(Count); k++) {
    // Each attribute gets the same index, since the streams run in parallel: vertex 0x0102 with 2
    // writes gives 01 02 01 02.
    const _WORD I = _WORD(VertexOf(k));
    for (INT n = 0; n < Writes; n++) {
      *Out++ = BYTE(I >> 8);
      *Out++ = BYTE(I);
    }
  }
  // The length is this draw's own; List may still hold the tail of a longer earlier one.
  GXCallDisplayList(List.data(), DWORD(Bytes));
}

// One primitive through the FIFO: vertex k is vertex VertexOf(k) of the
// committed streams, sent direct or as indices; then the draw-sync token.
template <class TVertexOf>
void SendPrimitive(const FGXDeferredState::FGXInternalState& C, GXPrimitive Primitive, INT Vertices, _WORD Token,
                   TVertexOf VertexOf) {
  if (!C.DirectVertices) {
    const INT Writes = IndicesPerVertex(C);
    // The packed list is right only if GX expects exactly these indices per vertex, so 3 writes
    // need a vertex of 6 bytes; other layouts fall through to the calls below.
    if (2 * Writes == INT(GXVertexSize(GXGetState(), GX_VTXFMT0))) {
      SendIndexList(Primitive, Vertices, Writes, VertexOf);
      GXSetDrawSync(Token);
      return;
    }
  }
  GXBegin(Primitive, GX_VTXFMT0, _WORD(Vertices));
  if (C.DirectVertices) {
    for (INT k = 0; k < Vertices; k++) SendDirectVertex(C, VertexOf(k));
  } else {
    const INT Writes = IndicesPerVertex(C);
    for (INT k = 0; k < Vertices; k++) {
      const _WORD I = _WORD(VertexOf(k));
      // GXPosition1x16 just puts 16 bits into the FIFO, so it serves for the index of each
      // attribute.
      for (INT n = 0; n < Writes; n++) GXPosition1x16(I);
    }
  }
  GXEnd();
  GXSetDrawSync(Token);
}

// The bytes of indices the buffer holds: a dynamic buffer's are those written.
INT IndexBytes(const FGXIndexBuffer* Buffer, UGXRenderDevice* Device) {
  for (FGXDynamicIndexBuffer* Dynamic : Device->DynamicIndexBuffers)
    if (Buffer == Dynamic) return Dynamic->WritePosition;
  return Buffer->Size;
}

}  // namespace

// Compiled lists.

FGDDisplayList::FGDDisplayList() : Object(nullptr), Buffer(nullptr), Size(-1), Layout{} {}

// Object's start points into Buffer, so the two are released together.
FGDDisplayList::~FGDDisplayList() {
  appFree(Object);
  appFree(Buffer);
}

INT FGXDisplayList::CalculateFootprint() {
  INT Bytes = 0;
  for (INT i = 0; i < Lists.Num(); i++) Bytes += Max(Lists(i)->Size, 0);
  return Bytes;
}

// Pointers handed out by GetGDDisplayList are dead after this.
void FGXDisplayList::DeleteLists() {
  for (INT i = 0; i < Lists.Num(); i++) delete Lists(i);
  Lists.Empty();
}

void FGXDisplayList::Cache(FDisplayList* List) {
  DeleteLists();
  SourceList = List;
  Revision = List ? List->GetRevision() : 0;
}

FGDDisplayList* FGXDisplayList::GetGDDisplayList(const FGXDeferredState::FGXInternalState* State) {
  BYTE Layout[FGDDisplayList::LayoutFlags];
  LayoutOf(*State, Layout);
  for (INT i = 0; i < Lists.Num(); i++)
    if (memcmp(Lists(i)->Layout, Layout, sizeof(Layout)) == 0) return Lists(i);
  return nullptr;
}

// The draw calls.

FVector FGXRenderInterface::ViewInObjectSpace() const {
  const FGXDeferredState& D = Device->DeferredState;
  const FMatrix ToObject =
      (D.Pending.Transforms[GXTS_LocalToWorld] * D.Pending.Transforms[GXTS_WorldToCamera]).Inverse();
  // The camera sits at the origin of its own space, and with row vectors the origin maps to the
  // inverse's translation row. An object moved 10 along x under an identity view sees the camera
  // at x = -10.
  return FVector(ToObject.M[3][0], ToObject.M[3][1], ToObject.M[3][2]);
}

void FGXRenderInterface::CommitState(INT Mask) {
  // With several passes each one needs its own state, so nothing is committed ahead and
  // CommitPassForDraw does it per pass, even if the draw is told the state is committed.
  if (MaterialPassPool.PassCount != 1) return;
  FGXDeferredState& D = Device->DeferredState;
  if (Mask & CM_Material) SetMaterialBlending(&MaterialPassPool.Passes[0], CurrentSavedState->CullMode);
  if (Mask & CM_Transforms) D.CommitTransforms();
  if (Mask & CM_Textures) D.CommitTextures();
  if (Mask & CM_VertexStreams) D.CommitStreams();
  if (Mask & CM_VertexShader) D.CommitVertexShader();
  if (Mask & CM_VertexShaderConstants) D.CommitVertexShaderConstants();
  if (Mask & CM_PixelShader) D.CommitPixelShader();
  if (Mask & CM_PixelShaderConstants) D.CommitPixelShaderConstants();
}

void FGXRenderInterface::CommitDisplayList(FDisplayList* List) {
  SetDisplayList(List);
  Device->DeferredState.CommitDisplayList();
}

bool FGXRenderInterface::IndicesFit(INT First, INT Vertices) {
  const FGXIndexBuffer* const Buffer = CurrentSavedState->IndexBuffer;
  if (!Buffer || !Buffer->Data || First < 0) return false;
  // A buffer with 600 bytes of 2-byte indices holds 300, so First = 290 with 12 vertices is
  // refused. The sum below is made in 64 bits so that it can't wrap.
  const INT Available = IndexBytes(Buffer, Device) / BoundIndexSize;
  if (SQWORD(First) + Vertices > Available) return false;
  for (INT k = First; k < First + Vertices; k++) {
    const DWORD Index = IndexAt(Buffer, k);
    // Vertices go to GX as 16-bit indices; this can trip only for 4-byte ones.
    if (Index > 0xFFFF) {
      GXRenderLimitExceeded(EGXRenderLimit::IndexTooLarge);
      return false;
    }
    // A negative BoundVertexCount switches this check off.
    if (BoundVertexCount >= 0 && SQWORD(BaseVertexIndex) + Index >= BoundVertexCount) return false;
  }
  return true;
}

// K isn't checked here: the range has to be tested beforehand, as IndicesFit does. A size other
// than 4 is read as 2 bytes.
DWORD FGXRenderInterface::IndexAt(const FGXIndexBuffer* Buffer, INT K) const {
  if (BoundIndexSize == 4) {
    DWORD V;
    memcpy(&V, Buffer->Data + size_t(K) * 4, 4);
    return V;
  }
  _WORD V;
  memcpy(&V, Buffer->Data + size_t(K) * 2, 2);
  return V;
}

void FGXRenderInterface::CommitPassForDraw(INT Pass, INT StateCommitted) {
  // A single pass that CommitState has already applied is left as it is.
  if (MaterialPassPool.PassCount <= 1 && StateCommitted) return;
  FGXMaterialState& State = MaterialPassPool.Passes[Pass];
  SetMaterialBlending(&State, CurrentSavedState->CullMode);
  FGXDeferredState& D = Device->DeferredState;
  if ((CurrentSavedState->FogFlags & FGXSavedState::DistanceFogOn) && State.OverrideFogColor)
    D.Pending.FogColor = State.FogColor;
  D.Commit();
}

void FGXRenderInterface::DrawIndexedPrimitive(INT StateCommitted, EPrimitiveType Type, INT NumPrimitives,
                                              INT FirstIndex, INT MinIndex, INT MaxIndex) {
  if (!CurrentSavedState) return;
  const bool Streams = CurrentSavedState->StreamCount != 0 && StreamsChanged;
  const bool Indices = (CurrentSavedState->IndexBuffer && IndicesChanged) || CurrentSavedState->DisplayList;
  if (!Streams || !Indices || !MaterialChanged || VerticesRefused) return;
  INT Vertices;
  const GXPrimitive Primitive = PrimitiveOf(Type, NumPrimitives, Vertices);
  if (Vertices <= 0) return;
  // With a display list the check waits until DrawPrimitiveDL compiles, as a compiled list holds
  // its own indices.
  if (!CurrentSavedState->DisplayList && !IndicesFit(FirstIndex, Vertices)) {
    GXRenderLimitExceeded(EGXRenderLimit::IndicesPastData);
    return;
  }
  const FGXDeferredState::FGXInternalState& C = Device->DeferredState.Committed;
  for (INT p = 0; p < MaterialPassPool.PassCount; p++) {
    CommitPassForDraw(p, StateCommitted);
    const DWORD Shader = C.VertexShaderId;
    // A generator whose block the ring refused leaves its pass undrawn.
    bool Generated = true;
    if (Shader >= 168 && Shader <= 172) Generated = CacheFoliageVertices(MinIndex, MaxIndex);
    if (C.HasNBT) {
      const FVector View = ViewInObjectSpace();
      // The call stands before && Generated so that it runs even if an earlier generator has
      // failed.
      Generated = CacheNBT(MinIndex, MaxIndex, &View, 1) && Generated;
    } else if (Shader >= 226 && Shader <= 230) {
      const FVector View = ViewInObjectSpace();
      Generated = CacheWaterData(MinIndex, MaxIndex, &View) && Generated;
    }
    if (!Generated) continue;
    if (CurrentSavedState->DisplayList) {
      DrawPrimitiveDL(1, Type, NumPrimitives, FirstIndex, MinIndex, MaxIndex);
      continue;
    }
    const FGXIndexBuffer* const Buffer = CurrentSavedState->IndexBuffer;
    SendPrimitive(C, Primitive, Vertices, Device->DynamicVertexToken,
                  [&](INT k) { return BaseVertexIndex + INT(IndexAt(Buffer, FirstIndex + k)); });
  }
}

void FGXRenderInterface::DrawPrimitive(INT StateCommitted, EPrimitiveType Type, INT NumPrimitives) {
  if (!CurrentSavedState) return;
  if (CurrentSavedState->IndexBuffer || !IndicesChanged) return;
  if (CurrentSavedState->StreamCount == 0 || !StreamsChanged || !MaterialChanged || VerticesRefused) return;
  INT Vertices;
  const GXPrimitive Primitive = PrimitiveOf(Type, NumPrimitives, Vertices);
  if (Vertices <= 0) return;
  // The last index has to fit 16 bits: base 65530 allows 6 vertices, up to 65535, and refuses 7. A
  // negative BoundVertexCount turns the first test off.
  if ((BoundVertexCount >= 0 && SQWORD(BaseVertexIndex) + Vertices > BoundVertexCount) ||
      BaseVertexIndex + Vertices - 1 > 0xFFFF) {
    GXRenderLimitExceeded(EGXRenderLimit::IndicesPastData);
    return;
  }
  const FGXDeferredState::FGXInternalState& C = Device->DeferredState.Committed;
  for (INT p = 0; p < MaterialPassPool.PassCount; p++) {
    CommitPassForDraw(p, StateCommitted);
    bool Generated = true;
    if (C.VertexShaderId == 56) {
      const FVector View = ViewInObjectSpace();
      Generated = CacheWireVertices(0, Vertices, &View);
    }
    if (C.HasNBT) Generated = CacheNBT(0, Vertices - 1, nullptr, 0) && Generated;
    if (!Generated) continue;
    SendPrimitive(C, Primitive, Vertices, Device->DynamicVertexToken, [&](INT k) { return BaseVertexIndex + k; });
  }
}

void FGXRenderInterface::DrawPrimitiveDL(INT Indexed, EPrimitiveType Type, INT NumPrimitives, INT First, INT, INT) {
  FGXDisplayList* const List = CurrentSavedState->DisplayList;
  if (!List) return;
  const FGXDeferredState::FGXInternalState& C = Device->DeferredState.Committed;
  // The layout flags are the whole key. Primitive, range and base vertex are fixed by the draw
  // that compiles the list, so later draws with the same layout must want the same ones.
  FGDDisplayList* Compiled = List->GetGDDisplayList(&C);
  if (!Compiled) {
    INT Vertices;
    const GXPrimitive Primitive = PrimitiveOf(Type, NumPrimitives, Vertices);
    if (Vertices <= 0 || Vertices > 0xFFFF) return;
    const FGXIndexBuffer* const Buffer = CurrentSavedState->IndexBuffer;
    // Checked once, at compile time: the indices are copied into the list, so later calls don't
    // read the buffer.
    if (Indexed && (!Buffer || !IndicesFit(First, Vertices))) {
      GXRenderLimitExceeded(EGXRenderLimit::IndicesPastData);
      return;
    }
    // Vertices are written as 16-bit indices, so the streams have to be committed with
    // DirectVertices off.
    const INT Writes = IndicesPerVertex(C);
    const INT PerVertex = 2 * Writes;
    // Three header bytes plus the indices, rounded up to 32: the 34 is 3 + 31. For 3 vertices of 4
    // indices, 24 + 34 = 58 becomes 32, enough for the 27 bytes.
    const INT Length = (PerVertex * Vertices + 34) & ~31;
    Compiled = new FGDDisplayList;
    Compiled->Size = Length + 32;
    Compiled->Buffer = static_cast<BYTE*>(appMalloc(size_t(Compiled->Size)));
    memset(Compiled->Buffer, 0, size_t(Compiled->Size));
    // GX needs the list on a 32-byte boundary. Start may move up by as much as 31 bytes, which the
    // extra 32 cover, and Buffer keeps the address that has to be freed.
    BYTE* const Start = reinterpret_cast<BYTE*>((reinterpret_cast<uintptr_t>(Compiled->Buffer) + 31) & ~uintptr_t(31));
    Compiled->Object = static_cast<GDLObj*>(appMalloc(sizeof(GDLObj)));
    GDInitGDLObj(Compiled->Object, Start, DWORD(Length));
    LayoutOf(C, Compiled->Layout);
    // From here the cache owns the list and DeleteLists frees it.
    List->Lists.AddItem(Compiled);

    // GD writes into one current object shared by its callers, so the previous one is put back
    // afterwards.
    GDLObj* const Previous = GDGetCurrent();
    GDSetCurrent(Compiled->Object);
    GDOverflowCheck(1);
    GDBegin(Primitive, GX_VTXFMT0, _WORD(Vertices));
    for (INT k = First; k < First + Vertices; k++) {
      const INT I = BaseVertexIndex + (Indexed ? INT(IndexAt(Buffer, k)) : k);
      for (INT n = 0; n < Writes; n++) GDWrite_u16(_WORD(I));
    }
    // GX takes lists in whole 32-byte blocks; the padding is zeros, which it skips as no-ops. The
    // flush then moves the bytes from the CPU cache to memory, where GX reads them.
    GDPadCurr32();
    GDFlushCurrToMem();
    GDSetCurrent(Previous);
  }
  GXCallDisplayList(Compiled->Object->start, Compiled->Object->length);
  GXSetDrawSync(Device->DynamicVertexToken);
}
