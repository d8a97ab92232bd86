/*
 * Translates the engine's render calls into GX state and resources. Setters record into the
 * current saved state, the device's deferred state, the pooled material passes or GX itself, and
 * some write to more than one of these. Saved states form a stack: CreateStateStack has to run
 * before Locked, which pushes a working copy that Unlocked pops. Engine textures, streams, index
 * buffers and display lists go through one shared look-up that finds or makes the GX copy and
 * uploads it again when its revision is out of date. Streams and indices are then bound from those
 * copies, or from the device's vertex ring and dynamic index buffers.
 */
#include "GXRender/RenderInterface.h"

#include "Engine/Client/Viewport.h"
#include "Engine/Render/RenderTuning.h"
#include "GXRender/GXRenderDevice.h"
#include "Core/Foundation/VertexStream.h"
#include "Core/Foundation/MathUtils.h"
#include "Platform/OS/OS.h"
#include "Platform/GX/GX.h"
#include "Platform/MTX/MTX.h"

#include <cstring>

// The memset wipes the whole object, so the type has to stay plain data: a member that owns memory
// or has virtual functions would be destroyed by it. Defaults other than zero must be set after
// it.
FGXRenderInterface::FGXSavedState::FGXSavedState() {
  // Plain data: all zero, then the fields that start otherwise.
  memset(static_cast<void*>(this), 0, sizeof(*this));
  for (FMatrix& M : Transforms) M = FMatrix::Identity;
  AlphaRefScale = 255;
  OverrideAlpha = 255;
}

FGXRenderInterface::FGXRenderInterface(UGXRenderDevice* InDevice)
    : Device(InDevice),
      Viewport(nullptr),
      CurrentSavedState(nullptr),
      StackIndex(0),
      HitData(nullptr),
      HitSize(nullptr),
      HitCount(0),
      LastAppliedPass(nullptr),
      StreamsChanged(0),
      IndicesChanged(0),
      MaterialChanged(0),
      BaseVertexIndex(0) {}

// Makes state 0, the base under every push. CurrentSavedState is null until this has run, and the
// setters write through it without a check.
void FGXRenderInterface::CreateStateStack() {
  SavedStates.Empty(InitialSavedStates);
  SavedStates.AddItem(FGXSavedState());
  CurrentSavedState = &SavedStates(0);
}

void FGXRenderInterface::UpdateRenderCaps() {
  static constexpr INT GXCaps[8] = {1, 0, 8, 65535, 65535, 256, 0, 0};
  for (INT i = 0; i < 8; i++) RenderCaps.Caps[i] = GXCaps[i];
}

// Code tables. An engine code past a table's end reads as its first entry.

namespace {
// N is deduced from the array, so the bound follows the table when entries are added. The first
// entry doubles as the fallback and has to be a usable value.
template <INT N>
DWORD FromTable(const DWORD (&Table)[N], DWORD Code) {
  return Code < DWORD(N) ? Table[Code] : Table[0];
}
}  // namespace

// Codes 2 and 3 both give GX_BM_SUBTRACT, and 4 and 5 both give GX_BM_LOGIC. A code of 6 or more
// falls back to GX_BM_NONE, which turns blending off.
DWORD FGXRenderInterface::GetGXBlendMode(BYTE Operation) {
  static constexpr DWORD Table[] = {GX_BM_NONE, GX_BM_BLEND, GX_BM_SUBTRACT, GX_BM_SUBTRACT, GX_BM_LOGIC, GX_BM_LOGIC};
  return FromTable(Table, Operation);
}

DWORD FGXRenderInterface::GetGXBlendOp(BYTE) { return GX_LO_NOOP; }

// GX has no separate value for a destination colour: GX_BL_DSTCLR equals GX_BL_SRCCLR, and the
// slot decides which colour is read. As a source factor it means the frame buffer's colour, as a
// destination factor the incoming one. That is why codes 9 to 12 can repeat the entries of 3 and
// 4.
DWORD FGXRenderInterface::GetGXBlendFactor(BYTE Factor) {
  static constexpr DWORD Table[] = {GX_BL_ONE,      GX_BL_ZERO,        GX_BL_ONE,         GX_BL_SRCCLR,
                                    GX_BL_INVSRCCLR, GX_BL_SRCALPHA,   GX_BL_INVSRCALPHA, GX_BL_DSTALPHA,
                                    GX_BL_INVDSTALPHA, GX_BL_SRCCLR,   GX_BL_INVSRCCLR,   GX_BL_SRCCLR,
                                    GX_BL_INVSRCCLR, GX_BL_SRCALPHA,   GX_BL_INVSRCALPHA};
  return FromTable(Table, Factor);
}

DWORD FGXRenderInterface::GetGXAlphaFunction(BYTE Function) {
  static constexpr DWORD Table[] = {GX_ALWAYS,  GX_NEVER,   GX_LESS,   GX_EQUAL, GX_LEQUAL,
                                    GX_GREATER, GX_NEQUAL,  GX_GEQUAL, GX_ALWAYS};
  return FromTable(Table, Function);
}

DWORD FGXRenderInterface::GetGXDepthFunction(BYTE Function) { return GetGXAlphaFunction(Function); }

// The cast to DWORD turns a negative mode into a huge one, so it too falls back to the first
// entry, GX_CULL_FRONT.
DWORD FGXRenderInterface::GetGXCullMode(INT Mode) {
  static constexpr DWORD Table[] = {GX_CULL_FRONT, GX_CULL_BACK, GX_CULL_NONE};
  return FromTable(Table, DWORD(Mode));
}

// The state stack and the lock.

void FGXRenderInterface::Locked(UViewport* InViewport, BYTE* InHitData, INT* InHitSize) {
  Viewport = InViewport;
  HitData = InHitData;
  HitSize = InHitSize;
  HitCount = 0;
  CurrentSavedState->ViewportX = 0;
  CurrentSavedState->ViewportY = 0;
  CurrentSavedState->ViewportWidth = _WORD(InViewport ? InViewport->SizeX : 0);
  CurrentSavedState->ViewportHeight = _WORD(InViewport ? InViewport->SizeY : 0);
  StreamsChanged = IndicesChanged = MaterialChanged = 0;
  StackIndex = 0;
  CurrentSavedState = &SavedStates(0);
  // Drawing works on state 1, a copy of state 0, so changes made under the lock leave state 0 as
  // the clean base for the pop in Unlocked.
  PushState();
}

void FGXRenderInterface::Unlocked() { PopState(); }

void FGXRenderInterface::PushState() {
  const INT Next = StackIndex + 1;
  // Popped entries stay in the array and are overwritten by later pushes, so the stack grows only
  // when it goes deeper than before.
  if (Next >= SavedStates.Num()) SavedStates.AddItem(FGXSavedState());
  // The append may move the stack: take the current state by index.
  SavedStates(Next) = SavedStates(StackIndex);
  StackIndex = Next;
  CurrentSavedState = &SavedStates(Next);
}

// Goes back to the state below and hands its transforms, fog and cull mode to the deferred state.
// Streams, declaration and index buffer are not brought back but cleared, so a caller has to bind
// its geometry again after a pop.
void FGXRenderInterface::PopState() {
  if (StackIndex <= 0) return;  // state 0 has nothing under it
  // The reference stays good after the index drops, because a pop removes nothing from the array.
  const FGXSavedState& Left = SavedStates(StackIndex);
  StackIndex--;
  FGXSavedState& S = SavedStates(StackIndex);
  CurrentSavedState = &S;
  // The viewport is set again only if the state being left had a different one. CurrentSavedState
  // already points at the restored state by then.
  if (S.ViewportX != Left.ViewportX || S.ViewportY != Left.ViewportY || S.ViewportWidth != Left.ViewportWidth ||
      S.ViewportHeight != Left.ViewportHeight)
    SetViewport(S.ViewportX, S.ViewportY, S.ViewportWidth, S.ViewportHeight);

  FGXDeferredState& Deferred = Device->DeferredState;
  for (INT t = 0; t < 3; t++) Deferred.SetTransform(EGXTransformState(t), &S.Transforms[t]);
  Deferred.Pending.DistanceFog = (S.FogFlags & FGXSavedState::DistanceFogOn) != 0;
  Deferred.Pending.FogColor = S.DistanceFogColor;
  Deferred.Pending.FogStart = S.DistanceFogStart;
  Deferred.Pending.FogEnd = S.DistanceFogEnd;
  Deferred.Pending.CullMode = S.CullMode;

  Deferred.Pending.Declaration = nullptr;
  for (DWORD i = 0; i < 16; i++) Deferred.SetStreamSource(i, nullptr, 0);
  Deferred.Pending.IndexBuffer = nullptr;
  S.IndexBuffer = nullptr;
  S.DisplayList = nullptr;
  S.StreamCount = 0;
  // With no last pass and no change flags, nothing noted for the popped state carries over to the
  // next draw.
  LastAppliedPass = nullptr;
  StreamsChanged = IndicesChanged = MaterialChanged = 0;
}

// Simple setters.

void FGXRenderInterface::SetCullMode(ECullMode Mode) {
  const DWORD GXMode = GetGXCullMode(Mode);
  // The mode goes to three places: the pending state, which ClearDepthBuffer reads to put culling
  // back, the saved state, which PopState reads, and GX at once.
  Device->DeferredState.Pending.CullMode = GXMode;
  CurrentSavedState->CullMode = GXMode;
  GXSetCullMode(GXCullMode(GXMode));
}

void FGXRenderInterface::SetDistanceFog(INT bEnable, FLOAT Start, FLOAT End, FColor Color) {
  FGXSavedState& S = *CurrentSavedState;
  S.DistanceFogColor = Color;
  // Both kinds of fog share this byte, so only the one bit is changed: switching distance fog off
  // leaves alpha fog as it was.
  S.FogFlags = BYTE(bEnable ? S.FogFlags | FGXSavedState::DistanceFogOn : S.FogFlags & ~FGXSavedState::DistanceFogOn);
  S.DistanceFogStart = Start;
  S.DistanceFogEnd = End;
  GXSetFog(bEnable ? GX_FOG_PERSP_LIN : GX_FOG_NONE, Start, End, NEAR_CLIPPING_PLANE, FAR_CLIPPING_PLANE,
           GXColor{Color.R, Color.G, Color.B, Color.A});
}

// Only records the range, without a GX call. Switching it off also zeroes start and end, so an old
// range can't linger in the state.
void FGXRenderInterface::SetAlphaFog(INT bEnable, FLOAT Start, FLOAT End) {
  FGXSavedState& S = *CurrentSavedState;
  S.FogFlags = BYTE(bEnable ? S.FogFlags | FGXSavedState::AlphaFogOn : S.FogFlags & ~FGXSavedState::AlphaFogOn);
  S.AlphaFogStart = bEnable ? Start : 0.f;
  S.AlphaFogEnd = bEnable ? End : 0.f;
}

void FGXRenderInterface::SetGlobalColor(FColor Color) {
  CurrentSavedState->GlobalColor = Color;
  // Passes already in the pool hold their own copy of the colour, so each one is updated along
  // with the saved state.
  for (INT p = 0; p < MaterialPassPool.PassCount; p++)
    MaterialPassPool.Passes[p].ModifierColor = GXColor{Color.R, Color.G, Color.B, Color.A};
}

// Rewrites the passes now in the pool and nothing in the saved state, so PopState does not undo
// it. Operation 0 clears Blending and gives GX_BM_NONE.
void FGXRenderInterface::SetBlendMode(BYTE Operation, BYTE Source, BYTE Destination) {
  for (INT p = 0; p < MaterialPassPool.PassCount; p++) {
    FGXMaterialState& Pass = MaterialPassPool.Passes[p];
    Pass.Blending = Operation > 0;
    Pass.BlendType = GetGXBlendMode(Operation);
    Pass.LogicOp = GX_LO_CLEAR;
    Pass.SrcFactor = GetGXBlendFactor(Source);
    Pass.DstFactor = GetGXBlendFactor(Destination);
  }
}

void FGXRenderInterface::SetAlphaTest(BYTE Function, BYTE Reference) {
  const DWORD Compare = GetGXAlphaFunction(Function);
  for (INT p = 0; p < MaterialPassPool.PassCount; p++) {
    FGXMaterialState& Pass = MaterialPassPool.Passes[p];
    if (Pass.AlphaTest && Pass.AlphaFunc == Compare) continue;
    // Codes 0 and 8 both translate to GX_ALWAYS, which rejects no pixel, so the test is left off
    // for them.
    Pass.AlphaTest = Function != 0 && Function != 8;
    Pass.AlphaRef = Reference;
    Pass.AlphaFunc = Compare;
  }
}

void FGXRenderInterface::SetTransform(ETransformType Type, const FMatrix& Matrix) {
  Device->DeferredState.SetTransform(EGXTransformState(Type), &Matrix);
  // Only the first three transform types have a slot in the saved state. Any other type reaches
  // the deferred state but is not restored by PopState.
  if (DWORD(Type) < 3) CurrentSavedState->Transforms[Type] = Matrix;
}

// Clears depth by drawing a full-screen strip with colour and alpha writes off and a depth test
// that always passes. The projection, position matrix 0, vertex format 0 and the TEV set-up stay
// as set here, so a later draw has to load its own.
void FGXRenderInterface::ClearDepthBuffer(INT, FLOAT, INT, DWORD) {
  GXSetColorUpdate(GX_FALSE);
  GXSetAlphaUpdate(GX_FALSE);
  GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
  // The strip must reach every pixel whichever faces the last draw culled
  // (culled, it left a frame's earlier depth in place); the draws' cull mode
  // comes back after it.
  GXSetCullMode(GX_CULL_NONE);
  Mtx44 Projection;
  // Maps the unit square to the whole viewport. The far plane is 2^24 - 1, and the strip lies at
  // 16777214, one unit in front of it, so it writes almost the farthest depth without being
  // clipped.
  C_MTXOrtho(Projection, 0.f, 1.f, 0.f, 1.f, 0.f, 16777215.f);
  GXSetProjection(Projection, GX_ORTHOGRAPHIC);
  static constexpr Mtx Identity = {{1.f, 0.f, 0.f, 0.f}, {0.f, 1.f, 0.f, 0.f}, {0.f, 0.f, 1.f, 0.f}};
  GXLoadPosMtxImm(Identity, GX_PNMTX0);
  GXSetCurrentMtx(GX_PNMTX0);
  GXSetNumTexGens(0);
  GXSetNumTevStages(1);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
  GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGB, GX_RGB8, 0);
  static constexpr FLOAT Corners[4][2] = {{0.f, 0.f}, {1.f, 0.f}, {0.f, 1.f}, {1.f, 1.f}};
  // The count and the data per vertex must match what was declared: four vertices, each with three
  // floats and three colour bytes. A mismatch would leave the GX FIFO out of step.
  GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT0, 4);
  for (const auto& C : Corners) {
    GXPosition3f32(C[0], C[1], -16777214.f);
    GXColor3u8(0, 0, 0);
  }
  GXEnd();
  GXSetColorUpdate(GX_TRUE);
  GXSetAlphaUpdate(GX_TRUE);
  GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
  GXSetCullMode(GXCullMode(Device->DeferredState.Pending.CullMode));
}

// Resource look-ups.

namespace {
// The look-up-or-create that every kind shares. TGX is the GX copy's class,
// Rebuild its upload of the engine resource.
template <class TGX, class TSource, class TRebuild>
TGX* LookUpOrCreate(UGXRenderDevice* Device, ECacheHint Hint, TSource* Source, TRebuild Rebuild) {
  if (!Source) return nullptr;
  TGX* Copy = nullptr;
  // An id alone does not prove that a copy exists: the device may no longer hold it. The look-up
  // then gives null, a new copy is made and its id replaces the old one.
  const DWORD Id = Source->GetCacheID();
  if (Id != FRenderResource::NotCached) {
    if (FGXResource* Found = Device->GetCachedResource(Id, Hint)) Copy = static_cast<TGX*>(Found);
  }
  if (!Copy) {
    Copy = new TGX(Device, Source);
    Device->CacheResource(Copy);
    Source->SetCacheID(Copy->CacheId, Device);
  }
  // Upload happens only when the revisions differ, so an engine resource whose contents change has
  // to change its revision too, or GX keeps drawing the old data.
  if (Copy->Revision != Source->GetRevision()) Rebuild(Copy, Source);
  return Copy;
}
}  // namespace

FGXTexture* FGXRenderInterface::CacheTexture(FBaseTexture* Texture) {
  return LookUpOrCreate<FGXTexture>(Device, CH_Texture, Texture, [](FGXTexture* T, FBaseTexture* S) { T->Cache(S); });
}

FGXVertexStream* FGXRenderInterface::CacheVertexBuffer(FVertexStream* Stream) {
  return LookUpOrCreate<FGXVertexStream>(Device, CH_VertexStream, Stream,
                                         [](FGXVertexStream* V, FVertexStream* S) { V->Cache(S); });
}

FGXIndexBuffer* FGXRenderInterface::CacheIndexBuffer(FIndexBuffer* Buffer) {
  return LookUpOrCreate<FGXIndexBuffer>(Device, CH_IndexBuffer, Buffer,
                                        [](FGXIndexBuffer* I, FIndexBuffer* S) { I->Cache(S); });
}

FGXDisplayList* FGXRenderInterface::CacheDisplayList(FDisplayList* List) {
  // The lists themselves are compiled by the draw, layout by layout.
  return LookUpOrCreate<FGXDisplayList>(Device, CH_DisplayList, List,
                                        [](FGXDisplayList* D, FDisplayList* S) { D->Cache(S); });
}

void FGXRenderInterface::LoadResource(FRenderResource* Resource) {
  if (!Resource) return;
  switch (Resource->Type) {
    case RRT_VertexStream: CacheVertexBuffer(static_cast<FVertexStream*>(Resource)); break;
    case RRT_IndexBuffer: CacheIndexBuffer(static_cast<FIndexBuffer*>(Resource)); break;
    case RRT_Texture: CacheTexture(static_cast<FBaseTexture*>(Resource)); break;
    case RRT_DisplayList: CacheDisplayList(static_cast<FDisplayList*>(Resource)); break;
    default: break;
  }
}

void FGXRenderInterface::UnloadResource(FRenderResource* Resource) {
  if (!Resource || Resource->Type == RRT_DisplayList) return;
  Device->FlushResource(Resource->GetCacheID(), FRenderResource::CacheHintOf(Resource->Type));
}

void FGXRenderInterface::DeleteCachedGXIndexBuffer(FIndexBuffer* Buffer) {
  if (Buffer) Device->FlushResource(Buffer->GetCacheID(), CH_IndexBuffer);
}

// A null light map clears the slot, because the look-up returns null for a null source.
void FGXRenderInterface::SetLightmap(FBaseTexture* LightMap) { CurrentSavedState->LightMap = CacheTexture(LightMap); }

// Streams and indices.

namespace {
// Unbinds the pending slots From ... To-1.
void UnbindStreams(FGXDeferredState& Deferred, INT From, INT To) {
  for (INT i = From; i < To; i++) Deferred.SetStreamSource(DWORD(i), nullptr, 0);
}
}  // namespace

// Keeps the smallest vertex count among the bound streams, as an index must be valid in all of
// them. With 1200 bytes at stride 12 and 640 at stride 8, the counts are 100 and 80, so 80 is
// kept. A count of -1 means that no stream has set a limit yet.
void FGXRenderInterface::NoteStreamVertices(FVertexStream* Stream) {
  // A stream without a stride serves every vertex with one value.
  const INT Stride = Stream ? Stream->GetStride() : 0;
  if (Stride <= 0) return;
  const INT Vertices = Stream->GetSize() / Stride;
  BoundVertexCount = BoundVertexCount < 0 ? Vertices : Min(BoundVertexCount, Vertices);
}

void FGXRenderInterface::SetVertexStreams(const FVertexStreamMap& Map) {
  FGXDeferredState& Deferred = Device->DeferredState;
  const INT Count = Clamp(Map.NumStreams, 0, INT(FVertexStreamMap::MaxStreams));
  // Has to run before StreamCount is overwritten, as that still holds the previous bind's count.
  // Going from three streams to one unbinds slots 1 and 2; going from one to three unbinds
  // nothing.
  UnbindStreams(Deferred, Count, CurrentSavedState->StreamCount);
  BoundVertexCount = -1;
  VerticesRefused = false;
  for (INT i = 0; i < Count; i++) {
    NoteStreamVertices(Map.Streams[i]);
    FGXVertexStream* Copy = CacheVertexBuffer(Map.Streams[i]);
    Deferred.SetStreamSource(DWORD(i), Copy ? Copy->Data : nullptr, Map.Streams[i] ? DWORD(Map.Streams[i]->GetStride()) : 0);
  }
  Deferred.Pending.DirectVertices = 0;
  CurrentSavedState->StreamCount = Count;
  Device->VertexDeclaration->Set(Map.Streams, Count);
  Deferred.Pending.Declaration = Device->VertexDeclaration;
  StreamsChanged = 1;
}

// Copies the stream's vertices into the device's vertex ring and binds them as the only stream.
// Stream must not be null. If the ring refuses the block, the earlier bindings stay but
// VerticesRefused remains set. The result is 0 in either case, so it does not tell a caller
// whether the copy worked.
INT FGXRenderInterface::SetDynamicStream(FVertexStream* Stream) {
  FGXDeferredState& Deferred = Device->DeferredState;
  const INT Size = Stream->GetSize();
  // Until the vertices are in the ring the draws that would read them are
  // skipped (the ring refuses a block larger than itself, or has no memory).
  VerticesRefused = true;
  BYTE* Vertices;
  if (const BYTE* Static = static_cast<const BYTE*>(Stream->GetStaticData())) {
    // The vertices keep their offset within a 32-byte line. Only the stream's
    // own bytes are copied: the bytes before it in that line belong to
    // something else and may not be readable.
    const INT Lead = INT(reinterpret_cast<uintptr_t>(Static) % 32);
    BYTE* Block = Device->VertexRing.RequestBlock(Lead + Size);
    if (!Block) return 0;
    Vertices = Block + Lead;
    appMemcpy(Vertices, Static, size_t(Size));
    DCStoreRange(Block, DWORD(Lead + Size));
  } else {
    Vertices = Device->VertexRing.RequestBlock(Size);
    if (!Vertices) return 0;
    Stream->GetStreamData(Vertices);
    // The graphics processor reads main memory, not the CPU's data cache, so the vertices have to
    // be written back before a draw uses them.
    DCStoreRange(Vertices, DWORD(Size));
  }
  VerticesRefused = false;
  BoundVertexCount = -1;
  NoteStreamVertices(Stream);
  Device->DynamicVertexToken = Device->VertexRing.GetCurrentToken();
  Deferred.SetStreamSource(0, Vertices, DWORD(Stream->GetStride()));
  Deferred.Pending.DirectVertices = 1;
  UnbindStreams(Deferred, 1, CurrentSavedState->StreamCount);
  CurrentSavedState->StreamCount = 1;
  Device->VertexDeclaration->Set(&Stream, 1);
  Deferred.Pending.Declaration = Device->VertexDeclaration;
  StreamsChanged = 1;
  return 0;
}

void FGXRenderInterface::SetIndexBuffer(FIndexBuffer* Buffer, INT InBaseVertexIndex) {
  // Done first so that a display list from an earlier draw does not stay bound beside the new
  // indices. A caller that wants both has to set the list after the index buffer.
  SetDisplayList(nullptr);
  FGXIndexBuffer* Copy = Buffer ? CacheIndexBuffer(Buffer) : nullptr;
  CurrentSavedState->IndexBuffer = Copy;
  Device->DeferredState.Pending.IndexBuffer = Copy;
  // Any size other than 4, and a null buffer, counts as 2-byte indices.
  BoundIndexSize = Buffer && Buffer->GetIndexSize() == 4 ? 4 : 2;
  BaseVertexIndex = InBaseVertexIndex;
  IndicesChanged = 1;
}

// Appends the indices to a buffer that the device shares between calls, one for 2-byte and one for
// 4-byte indices. The result is what AddIndices returned for this batch. Buffer must not be null.
INT FGXRenderInterface::SetDynamicIndexBuffer(FIndexBuffer* Buffer, INT InBaseVertexIndex) {
  SetDisplayList(nullptr);
  const INT IndexSize = Buffer->GetIndexSize() == 4 ? 4 : 2;
  // A reference to the device's slot, so the buffer made on first use is stored there and found
  // again by later calls.
  FGXDynamicIndexBuffer*& Dynamic = Device->DynamicIndexBuffers[IndexSize == 4 ? 1 : 0];
  if (!Dynamic) Dynamic = new FGXDynamicIndexBuffer(Device, IndexSize);
  const INT First = Dynamic->AddIndices(Buffer);
  CurrentSavedState->IndexBuffer = Dynamic;
  Device->DeferredState.Pending.IndexBuffer = Dynamic;
  BoundIndexSize = IndexSize;
  BaseVertexIndex = InBaseVertexIndex;
  IndicesChanged = 1;
  return First;
}

// Null unbinds the list. The index buffer is left alone, and no change flag is raised.
void FGXRenderInterface::SetDisplayList(FDisplayList* List) {
  FGXDisplayList* Copy = List ? CacheDisplayList(List) : nullptr;
  CurrentSavedState->DisplayList = Copy;
  Device->DeferredState.Pending.DisplayList = Copy;
}
