// The state-setting half of the front end: every call writes the state record.
// Calls that name a slot beyond the hardware's (a stage, a map, a matrix row) are
// ignored, so a bad argument cannot write outside the record.
#include "Platform/GX/GX.h"
#include "Platform/GX/GXBackEnd.h"
#include "Platform/GX/GXFrontEndState.h"
#include "Platform/OS/OS.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

// Keeps the graphics settings that draws work from. The setters check slots, narrow enums to bytes
// and write into the one shared GState; nothing is queued, and the drawing code passes the whole
// record to the current back end with each primitive. Texture and light objects are prepared in
// the caller's memory and reach GState only when they are loaded, so a later change to an object
// needs another load. GXInit comes first: it sets up the default FIFO, the owning thread and the
// starting values. Thread ownership is tracked in atomics, while GState is a plain record written
// without a lock.
GXState GState;

namespace {

// The private layout of a GXFifoObj's opaque bytes. GXInitFifoBase copies it in with memcpy, and
// the assertion below stops the build if it outgrows the public object.
struct FifoFields {
  void* Base;
  uint32_t Size;
};
static_assert(sizeof(FifoFields) <= sizeof(GXFifoObj));

GXFifoObj GDefaultFifo;
// Both FIFO pointers are null until GXInit points them at GDefaultFifo. The setters store whatever
// pointer they are given, so the caller's object has to outlive its use.
GXFifoObj* GCPUFifo = nullptr;
GXFifoObj* GGPFifo = nullptr;
// The thread that owns GX now, null before GXInit. It is atomic because the thread-end hook and
// GXSetCurrentGXThread may change it from different threads.
std::atomic<OSThread*> GGXThread{nullptr};
// The thread that started GX: GX goes back to it from a thread that ends owning it.
std::atomic<OSThread*> GGXInitThread{nullptr};

// Host mend: on the console GX stays with a thread that ended owning it, so
// another thread's wait for GX (the disc-error screen's font slot) never ends.
void HandBackGXFromEndingThread(OSThread* Thread) {
  // The exchange needs a local it may overwrite: when another thread owns GX, it fails, puts that
  // owner in Owner and leaves GGXThread alone. Only the end of the owning thread moves ownership.
  OSThread* Owner = Thread;
  GGXThread.compare_exchange_strong(Owner, GGXInitThread.load());
}

GXNullBackEnd GNullBackEnd;
// Never null, since GXSetBackEnd turns null into GNullBackEnd. GXDrawFromStream calls through it
// without a check and relies on that.
GXBackEnd* GBackEnd = &GNullBackEnd;

// Rows points at the first of three consecutive four-float rows, so the caller must leave room for
// twelve floats from there.
void SetIdentity3x4(float (*Rows)[4]) {
  for (int R = 0; R < 3; ++R)
    for (int C = 0; C < 4; ++C) Rows[R][C] = R == C ? 1.0f : 0.0f;
}

// The Fields overloads view an object's opaque bytes as its real fields. They return a reference
// into the caller's object, so writing through it changes that object and copying from it takes a
// snapshot.
GXTexObjFields& Fields(GXTexObj* Obj) { return *reinterpret_cast<GXTexObjFields*>(Obj->Opaque); }
const GXTexObjFields& Fields(const GXTexObj* Obj) { return *reinterpret_cast<const GXTexObjFields*>(Obj->Opaque); }
GXLightObjFields& Fields(GXLightObj* Obj) { return *reinterpret_cast<GXLightObjFields*>(Obj->Opaque); }
const GXLightObjFields& Fields(const GXLightObj* Obj) { return *reinterpret_cast<const GXLightObjFields*>(Obj->Opaque); }

// The channels a channel id names: GX_COLOR0A0 is colour 0 and alpha 0, and so on.
template <typename F>
void ForChannels(GXChannelID Chan, F&& Apply) {
  switch (Chan) {
    case GX_COLOR0:
    case GX_COLOR1:
    case GX_ALPHA0:
    case GX_ALPHA1:
      // A single id is its own index into GState.Chan. The order there is colour 0, colour 1,
      // alpha 0, alpha 1, which is why the pairs below apply to 0 and 2, or to 1 and 3.
      Apply(static_cast<uint32_t>(Chan));
      break;
    case GX_COLOR0A0:
      Apply(0), Apply(2);
      break;
    case GX_COLOR1A1:
      Apply(1), Apply(3);
      break;
    // Any other id names no channel: Apply is not called and the state stays as it was.
    default:
      break;
  }
}

// The colour slot (0 or 1) of a channel id, or -1.
int ChannelColorSlot(GXChannelID Chan) {
  switch (Chan) {
    case GX_COLOR0:
    case GX_ALPHA0:
    case GX_COLOR0A0:
      return 0;
    case GX_COLOR1:
    case GX_ALPHA1:
    case GX_COLOR1A1:
      return 1;
    default:
      return -1;
  }
}

// Sets only the four inputs; SetCombinerOp sets the rest. The two are separate so that
// GXSetTevColorIn and GXSetTevColorOp can each change a stage without disturbing the other's half.
void SetCombiner(GXTevCombiner& C, uint32_t A, uint32_t B, uint32_t Cc, uint32_t D) {
  C.In[0] = uint8_t(A), C.In[1] = uint8_t(B), C.In[2] = uint8_t(Cc), C.In[3] = uint8_t(D);
}
void SetCombinerOp(GXTevCombiner& C, uint32_t Op, uint32_t Bias, uint32_t Scale, uint32_t Clamp, uint32_t Out) {
  C.Op = uint8_t(Op), C.Bias = uint8_t(Bias), C.Scale = uint8_t(Scale), C.Clamp = uint8_t(Clamp), C.Out = uint8_t(Out);
}

}  // namespace

// State record, back ends

const GXState& GXGetState() { return GState; }

// Puts the record back to its defaults and can be called again at any time. The back end, the
// FIFOs and the owning thread lie outside GState and are not touched.
void GXResetState() {
  GXState& S = GState;
  // Whatever is not set below stays zero: vertex descriptors, arrays, lights, fog, and the Valid
  // mark of each texture map, without which GXDrawFromStream makes no texel reader. This has to
  // run first, or it would wipe the defaults.
  memset(&S, 0, sizeof(S));
  // A matrix takes three rows, so identities start at rows 0, 3, 6 and so on up to 60, which fills
  // rows 0 to 62. Row 63 cannot hold a whole matrix and stays zero.
  for (int Row = 0; Row + 3 <= 64; Row += 3) SetIdentity3x4(&S.MatrixMemory[Row]);
  for (int Row = 0; Row + 3 <= 64; Row += 3) SetIdentity3x4(&S.PostMatrixMemory[Row]);
  // Ten 3x3 identities one after another: Row % 3 is the diagonal column, so row 4, the middle row
  // of the second matrix, gets its 1 in column 1.
  for (int Row = 0; Row < 30; ++Row) S.NormalMemory[Row][Row % 3] = 1.0f;
  for (int I = 0; I < 4; ++I) S.Projection[I][I] = 1.0f;
  S.ProjectionType = GX_ORTHOGRAPHIC;
  S.CurrentPosMtx = GX_PNMTX0;
  S.NumTexGens = 1;
  // Each coordinate set starts as its own vertex texture coordinate, passed through identity
  // matrices without normalising.
  for (uint32_t T = 0; T < 8; ++T) {
    S.TexGen[T] = {uint8_t(GX_TG_MTX2x4), uint8_t(GX_TG_TEX0 + T), uint8_t(GX_IDENTITY), 0, uint8_t(GX_PTIDENTITY)};
    S.CurrentTexMtx[T] = GX_IDENTITY;
  }
  // The order is that of GXSetChanCtrl: lighting off, ambient from the register, material from the
  // vertex, no lights, no diffuse or attenuation function.
  for (GXChannelState& C : S.Chan) C = {0, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE};
  S.AmbColor[0] = S.AmbColor[1] = {0, 0, 0, 255};
  S.MatColor[0] = S.MatColor[1] = {255, 255, 255, 255};
  S.NumTevStages = 1;
  // Stage 0 outputs its texture and each later stage passes the previous result on through input
  // D. Raising the stage count without setting up the new stages therefore leaves the picture
  // unchanged.
  for (uint32_t I = 0; I < GX_MAX_TEVSTAGE; ++I) {
    GXTevStageState& T = S.Tev[I];
    // Stages 0 to 7 pair with the coordinate and map of the same number; from stage 8 on there is
    // none to pair with, so texturing is off.
    const bool WithMap = I < 8;
    T.TexCoord = uint8_t(WithMap ? I : GX_TEXCOORD_NULL);
    T.TexMap = uint8_t(WithMap ? I : GX_TEXMAP_NULL);
    T.TexEnabled = WithMap;
    T.Channel = uint8_t(GX_COLOR0A0);
    SetCombiner(T.Color, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, I == 0 ? GX_CC_TEXC : GX_CC_CPREV);
    SetCombiner(T.Alpha, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, I == 0 ? GX_CA_TEXA : GX_CA_APREV);
    SetCombinerOp(T.Color, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    SetCombinerOp(T.Alpha, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
  }
  // Table 0 leaves the channels in place. Tables 1 to 3 spread red, green or blue over all three
  // colour channels and keep alpha.
  const uint8_t Swaps[4][4] = {{GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA},
                               {GX_CH_RED, GX_CH_RED, GX_CH_RED, GX_CH_ALPHA},
                               {GX_CH_GREEN, GX_CH_GREEN, GX_CH_GREEN, GX_CH_ALPHA},
                               {GX_CH_BLUE, GX_CH_BLUE, GX_CH_BLUE, GX_CH_ALPHA}};
  memcpy(S.SwapTable, Swaps, sizeof(Swaps));
  // Two comparisons that always pass, joined by AND, let every pixel through whatever the
  // reference values are.
  S.AlphaComp0 = S.AlphaComp1 = GX_ALWAYS;
  S.AlphaOp = GX_AOP_AND;
  S.ZCompareEnable = GX_TRUE, S.ZCompareFunc = GX_LEQUAL, S.ZUpdateEnable = GX_TRUE;
  S.ZCompareBeforeTex = GX_TRUE;
  S.BlendMode = GX_BM_BLEND, S.BlendSrc = GX_BL_SRCALPHA, S.BlendDst = GX_BL_INVSRCALPHA, S.LogicOp = GX_LO_CLEAR;
  S.ColorUpdate = S.AlphaUpdate = GX_TRUE;
  S.PixelFmt = GX_PF_RGB8_Z24, S.ZFmt = GX_ZC_LINEAR;
  S.CullMode = GX_CULL_BACK, S.ClipMode = GX_CLIP_ENABLE;
  const float Viewport[6] = {0, 0, 640, 480, 0, 1};
  memcpy(S.Viewport, Viewport, sizeof(Viewport));
  S.ZScale = 1.0f;
  // Left and top stay 0 from the memset, so the scissor covers the same 640 by 480 area as the
  // viewport.
  S.Scissor[2] = 640, S.Scissor[3] = 480;
  S.CopyClearColor = {0, 0, 0, 255};
  // The largest 24-bit depth, so with the GX_LEQUAL test above anything drawn passes against a
  // cleared buffer.
  S.CopyClearZ = 0xFFFFFF;
  S.DispCopySrc[2] = 640, S.DispCopySrc[3] = 480;
  S.DispCopyDstWidth = 640, S.DispCopyDstHeight = 480;
  S.DispCopyYScale = 1.0f;
  S.TexCopyFormat = GX_TF_RGBA8;
}

// Null selects the null back end again. Only the pointer is kept, so a back end must be replaced
// here before it is destroyed.
void GXSetBackEnd(GXBackEnd* BackEnd) { GBackEnd = BackEnd ? BackEnd : &GNullBackEnd; }
GXBackEnd* GXGetBackEnd() { return GBackEnd; }
const GXNullBackEnd& GXGetNullBackEnd() { return GNullBackEnd; }

// Start-up, FIFOs, threads, synchronisation

void GXInitFifoBase(GXFifoObj* Fifo, void* Base, uint32_t Size) {
  memset(Fifo, 0, sizeof(*Fifo));
  FifoFields F{Base, Size};
  memcpy(Fifo->Opaque, &F, sizeof(F));
}

// Base and Size are only recorded in the default FIFO. The calling thread becomes both the owner
// and the thread that ownership falls back to, and all state set earlier is lost through
// GXResetState.
GXFifoObj* GXInit(void* Base, uint32_t Size) {
  GXInitFifoBase(&GDefaultFifo, Base, Size);
  GCPUFifo = GGPFifo = &GDefaultFifo;
  GGXThread.store(OSGetCurrentThread());
  GGXInitThread.store(OSGetCurrentThread());
  // Installed after both thread stores, so the hook finds a thread to hand GX back to.
  HostOSSetThreadEndHook(HandBackGXFromEndingThread);
  GXResetState();
  return &GDefaultFifo;
}

void GXSetCPUFifo(GXFifoObj* Fifo) { GCPUFifo = Fifo; }
void GXSetGPFifo(GXFifoObj* Fifo) { GGPFifo = Fifo; }
GXFifoObj* GXGetCPUFifo() { return GCPUFifo; }
GXFifoObj* GXGetGPFifo() { return GGPFifo; }
// Takes ownership and returns the previous owner in one atomic step, so two threads calling at
// once cannot both be told of the same predecessor.
OSThread* GXSetCurrentGXThread() { return GGXThread.exchange(OSGetCurrentThread()); }
OSThread* GXGetCurrentGXThread() { return GGXThread.load(); }

namespace {
// Test hooks: a draw-sync value held back for some reads, and the texture loads.
std::atomic<uint32_t> GHeldDrawSyncReads{0};
std::atomic<uint16_t> GHeldDrawSync{0};
std::atomic<uint64_t> GLoadTexObjCount{0};
}  // namespace

void GXSetDrawSync(uint16_t Token) { GState.DrawSyncToken = Token; }
uint16_t GXReadDrawSync() {
  // Each read uses up one held read. With a count of 2, two reads return the held value and the
  // third returns the real token.
  uint32_t Left = GHeldDrawSyncReads.load();
  // A failed exchange reloads Left, so the loop tries again with the current count and falls
  // through to the real token once another reader has taken the last one.
  while (Left > 0)
    if (GHeldDrawSyncReads.compare_exchange_weak(Left, Left - 1)) return GHeldDrawSync.load();
  return GState.DrawSyncToken;
}
void HostGXHoldDrawSync(uint16_t Value, uint32_t Reads) {
  // The value goes in before the count: a reader that sees the new count then also sees the new
  // value.
  GHeldDrawSync.store(Value);
  GHeldDrawSyncReads.store(Reads);
}
uint64_t HostGXLoadTexObjCount() { return GLoadTexObjCount.load(); }
// The front end hands each primitive over inside the call that completes it and queues nothing, so
// it has nothing of its own to wait for or push out here.
void GXDrawDone() {}
void GXFlush() {}
void GXPixModeSync() {}
void GXInvalidateVtxCache() {}
void GXInvalidateTexAll() {}  // texels are read from memory at every draw

// Vertex formats and arrays

void GXClearVtxDesc() { memset(GState.VtxDesc, 0, sizeof(GState.VtxDesc)); }

// GXBegin sizes its primitive from GState, and the state is read again when the last vertex is
// complete. Descriptors, formats and arrays must therefore be set before GXBegin and left alone
// until the primitive is drawn.
void GXSetVtxDesc(GXAttr Attr, GXAttrType Type) {
  if (Attr >= GX_VA_MAX_ATTR || Type > GX_INDEX16) return;
  // Matrix indices come only directly.
  if (Attr < GX_VA_POS && Type != GX_NONE) Type = GX_DIRECT;
  GState.VtxDesc[Attr] = uint8_t(Type);
}

void GXSetVtxAttrFmt(GXVtxFmt Fmt, GXAttr Attr, GXCompCnt Count, GXCompType Type, uint8_t Frac) {
  if (Fmt >= GX_MAX_VTXFMT || Attr >= GX_VA_MAX_ATTR) return;
  // Frac is cut to its low five bits, so 35 is stored as 3.
  GState.VtxFmt[Fmt][Attr] = {uint8_t(Count), uint8_t(Type), uint8_t(Frac & 31)};
}

void GXSetArray(GXAttr Attr, const void* Base, uint8_t Stride) {
  // The normal-binormal-tangent attribute has no array of its own here: it shares the normal's
  // slot, and the later of the two calls wins.
  if (Attr == GX_VA_NBT) Attr = GX_VA_NRM;
  if (Attr >= GX_VA_MAX_ATTR) return;
  // Only the address and stride are kept, so the array has to stay in place for as long as draws
  // index it.
  GState.Arrays[Attr] = {static_cast<const uint8_t*>(Base), Stride};
}

// Transform

void GXSetProjection(const Mtx44 M, GXProjectionType Type) {
  memcpy(GState.Projection, M, sizeof(Mtx44));
  GState.ProjectionType = uint8_t(Type);
}

// Id counts rows, not matrices: Id 60 fills rows 60 to 62, and loading at Id 1 would overwrite two
// rows of the matrix at 0. Texture matrices loaded by GXLoadTexMtxImm share this memory.
void GXLoadPosMtxImm(const Mtx M, uint32_t Id) {
  if (Id + 3 > 64) return;
  memcpy(GState.MatrixMemory[Id], M, sizeof(Mtx));
}

void GXLoadNrmMtxImm(const Mtx M, uint32_t Id) {
  // Id counts rows here too, in a separate memory of 32. Only the left 3x3 part of M is copied,
  // since a normal takes no translation.
  if (Id + 3 > 32) return;
  for (int R = 0; R < 3; ++R)
    for (int C = 0; C < 3; ++C) GState.NormalMemory[Id + R][C] = M[R][C];
}

void GXLoadTexMtxImm(const Mtx M, uint32_t Id, GXTexMtxType Type) {
  // A 2x4 load writes two rows and leaves the third as it was, so a later use as a 3x4 matrix
  // would pick up that old row.
  const uint32_t Rows = Type == GX_MTX2x4 ? 2 : 3;
  float(*Memory)[4] = GState.MatrixMemory;
  // Ids from GX_PTTEXMTX0 up belong to the post-transform memory. They are rebased before the
  // check below, so one limit of 64 rows serves both memories.
  if (Id >= GX_PTTEXMTX0) {
    Memory = GState.PostMatrixMemory;
    Id -= GX_PTTEXMTX0;
  }
  if (Id + Rows > 64) return;
  memcpy(Memory[Id], M, Rows * sizeof(float[4]));
}

void GXSetCurrentMtx(uint32_t Id) {
  if (Id < 64) GState.CurrentPosMtx = uint8_t(Id);
}

void GXSetViewportJitter(float Left, float Top, float Width, float Height, float Near, float Far, uint32_t Field) {
  const float V[6] = {Left, Top, Width, Height, Near, Far};
  memcpy(GState.Viewport, V, sizeof(V));
  GState.ViewportJitterField = 1;
  GState.ViewportField = uint8_t(Field & 1);
}

// The jitter call sets the jitter flag, so the flag has to be cleared after it. The field is left
// at 1.
void GXSetViewport(float Left, float Top, float Width, float Height, float Near, float Far) {
  GXSetViewportJitter(Left, Top, Width, Height, Near, Far, 1);
  GState.ViewportJitterField = 0;
}

void GXGetViewportv(float Viewport[6]) { memcpy(Viewport, GState.Viewport, sizeof(GState.Viewport)); }

void GXSetZScaleOffset(float Scale, float Offset) { GState.ZScale = Scale, GState.ZOffset = Offset; }

void GXSetScissor(uint32_t Left, uint32_t Top, uint32_t Width, uint32_t Height) {
  GState.Scissor[0] = Left, GState.Scissor[1] = Top, GState.Scissor[2] = Width, GState.Scissor[3] = Height;
}

void GXSetCullMode(GXCullMode Mode) { GState.CullMode = uint8_t(Mode); }
void GXSetClipMode(GXClipMode Mode) { GState.ClipMode = uint8_t(Mode); }

// Texture coordinates, channels, lights

void GXSetNumTexGens(uint8_t Count) { GState.NumTexGens = std::min<uint8_t>(Count, 8); }

void GXSetTexCoordGen2(GXTexCoordID Coord, GXTexGenType Type, GXTexGenSrc Src, uint32_t Mtx, GXBool Normalize,
                       uint32_t PostMtx) {
  if (Coord >= GX_MAX_TEXCOORD) return;
  GState.TexGen[Coord] = {uint8_t(Type), uint8_t(Src), uint8_t(Mtx), Normalize, uint8_t(PostMtx)};
  // The matrix id is kept twice, in TexGen and as the current matrix, and GXResetState fills both
  // as well. A change to one must reach the other.
  GState.CurrentTexMtx[Coord] = uint8_t(Mtx);
}

// Also clears normalising and the post matrix, so it undoes what an earlier GXSetTexCoordGen2 set
// for the same coordinate.
void GXSetTexCoordGen(GXTexCoordID Coord, GXTexGenType Type, GXTexGenSrc Src, uint32_t Mtx) {
  GXSetTexCoordGen2(Coord, Type, Src, Mtx, GX_FALSE, GX_PTIDENTITY);
}

void GXSetNumChans(uint8_t Count) { GState.NumChans = std::min<uint8_t>(Count, 2); }

void GXSetChanCtrl(GXChannelID Chan, GXBool Enable, GXColorSrc AmbSrc, GXColorSrc MatSrc, uint32_t LightMask,
                   GXDiffuseFn DiffFn, GXAttnFn AttnFn) {
  ForChannels(Chan, [&](uint32_t C) {
    // LightMask is cut to eight bits, as many as there are light slots. GX_COLOR0A0 writes the
    // same settings to Chan[0] and Chan[2].
    GState.Chan[C] = {Enable, uint8_t(AmbSrc), uint8_t(MatSrc), uint8_t(LightMask), uint8_t(DiffFn), uint8_t(AttnFn)};
  });
}

namespace {
// Colour ids set the colour, alpha ids the alpha, the pairs both.
void SetChanColor(GXColor (&Slots)[2], GXChannelID Chan, GXColor Color) {
  const int Slot = ChannelColorSlot(Chan);
  if (Slot < 0) return;
  GXColor& C = Slots[Slot];
  // The tests exclude the single ids, so a pair passes both. GX_ALPHA0 with {10, 20, 30, 40} on
  // {0, 0, 0, 255} gives {0, 0, 0, 40}.
  if (Chan != GX_ALPHA0 && Chan != GX_ALPHA1) C.r = Color.r, C.g = Color.g, C.b = Color.b;
  if (Chan != GX_COLOR0 && Chan != GX_COLOR1) C.a = Color.a;
}
}  // namespace

void GXSetChanAmbColor(GXChannelID Chan, GXColor Color) { SetChanColor(GState.AmbColor, Chan, Color); }
void GXSetChanMatColor(GXChannelID Chan, GXColor Color) { SetChanColor(GState.MatColor, Chan, Color); }

// The light setters each write their own fields and do not clear the object first, unlike
// GXInitTexObj. The caller has to set every part before loading the light.
void GXInitLightPos(GXLightObj* Light, float X, float Y, float Z) {
  GXLightObjFields& L = Fields(Light);
  L.Position[0] = X, L.Position[1] = Y, L.Position[2] = Z;
}
void GXInitLightDir(GXLightObj* Light, float X, float Y, float Z) {
  GXLightObjFields& L = Fields(Light);
  L.Direction[0] = X, L.Direction[1] = Y, L.Direction[2] = Z;
}
void GXInitLightColor(GXLightObj* Light, GXColor Color) { Fields(Light).Color = Color; }
void GXInitLightAttnA(GXLightObj* Light, float A0, float A1, float A2) {
  GXLightObjFields& L = Fields(Light);
  L.A[0] = A0, L.A[1] = A1, L.A[2] = A2;
}
void GXInitLightAttnK(GXLightObj* Light, float K0, float K1, float K2) {
  GXLightObjFields& L = Fields(Light);
  L.K[0] = K0, L.K[1] = K1, L.K[2] = K2;
}
void GXInitLightAttn(GXLightObj* Light, float A0, float A1, float A2, float K0, float K1, float K2) {
  GXInitLightAttnA(Light, A0, A1, A2);
  GXInitLightAttnK(Light, K0, K1, K2);
}

// Copies the whole light into its slot. Id 4 fills slot 2; an id with no bit or several bits set,
// such as 3, matches no slot and is ignored.
void GXLoadLightObjImm(const GXLightObj* Light, GXLightID Id) {
  // One bit names the slot.
  for (uint32_t Slot = 0; Slot < 8; ++Slot)
    if (Id == (1u << Slot)) GState.Lights[Slot] = Fields(Light);
}

// Textures

void GXInitTexObj(GXTexObj* Obj, void* Image, uint16_t Width, uint16_t Height, GXTexFmt Format, GXTexWrapMode WrapS,
                  GXTexWrapMode WrapT, GXBool MipMap) {
  // Starts the object afresh, so the LOD, filter and wrap calls must come after this one or their
  // settings are lost.
  memset(Obj, 0, sizeof(*Obj));
  GXTexObjFields& F = Fields(Obj);
  F.Image = static_cast<const uint8_t*>(Image);
  F.Width = Width, F.Height = Height;
  F.Format = uint8_t(Format);
  F.WrapS = uint8_t(WrapS), F.WrapT = uint8_t(WrapT);
  F.MipMap = MipMap;
  F.MinFilter = uint8_t(MipMap ? GX_LIN_MIP_LIN : GX_LINEAR);
  F.MagFilter = GX_LINEAR;
  // Levels are stored in sixteenths: 10 * 16 = 160, which still fits the byte.
  F.MaxLod16 = MipMap ? 10 * 16 : 0;
  // The mark that GXDrawFromStream tests before it makes a texel reader for a map.
  F.Valid = 1;
}

void GXInitTexObjLOD(GXTexObj* Obj, GXTexFilter MinFilter, GXTexFilter MagFilter, float MinLod, float MaxLod,
                     float LodBias, GXBool BiasClamp, GXBool EdgeLod, GXAnisotropy Anisotropy) {
  GXTexObjFields& F = Fields(Obj);
  // Clamps to levels 0 to 10 and rounds to the nearest sixteenth: 2.3 gives 36.8, stored as 37.
  auto Lod16 = [](float L) { return uint8_t(std::lround(std::clamp(L, 0.0f, 10.0f) * 16.0f)); };
  F.MinFilter = uint8_t(MinFilter), F.MagFilter = uint8_t(MagFilter);
  F.MinLod16 = Lod16(MinLod), F.MaxLod16 = Lod16(MaxLod);
  // The bias is kept in hundredths: 1.25 is stored as 125, and 5 is clamped to 3.99 and stored as
  // 399.
  F.LodBias100 = int16_t(std::lround(std::clamp(LodBias, -4.0f, 3.99f) * 100.0f));
  F.BiasClamp = BiasClamp, F.EdgeLod = EdgeLod, F.Anisotropy = uint8_t(Anisotropy);
}

void GXInitTexObjWrapMode(GXTexObj* Obj, GXTexWrapMode WrapS, GXTexWrapMode WrapT) {
  Fields(Obj).WrapS = uint8_t(WrapS), Fields(Obj).WrapT = uint8_t(WrapT);
}
// Changes only the object. A map it was already loaded into keeps the old image address until
// GXLoadTexObj is called again.
void GXInitTexObjData(GXTexObj* Obj, void* Image) { Fields(Obj).Image = static_cast<const uint8_t*>(Image); }
void* GXGetTexObjData(const GXTexObj* Obj) { return const_cast<uint8_t*>(Fields(Obj).Image); }
uint16_t GXGetTexObjWidth(const GXTexObj* Obj) { return Fields(Obj).Width; }
uint16_t GXGetTexObjHeight(const GXTexObj* Obj) { return Fields(Obj).Height; }
GXTexFmt GXGetTexObjFmt(const GXTexObj* Obj) { return GXTexFmt(Fields(Obj).Format); }

void GXLoadTexObj(const GXTexObj* Obj, GXTexMapID Map) {
  // Counted before the range check, so a load to a map out of range, which changes nothing, still
  // counts.
  GLoadTexObjCount.fetch_add(1);
  if (Map >= GX_MAX_TEXMAP) return;
  GState.TexMap[Map] = Fields(Obj);
}

// Adds up the level sizes. MaxLod acts as a number of levels, and 0 means go on to 1x1: 64x32 with
// MaxLod 3 counts 64x32, 32x16 and 16x8, and with 0 it counts seven levels.
uint32_t GXGetTexBufferSize(uint16_t Width, uint16_t Height, uint32_t Format, GXBool MipMap, uint8_t MaxLod) {
  if (!MipMap) return GXGetLevelSize(Width, Height, Format);
  uint32_t Size = 0, W = Width, H = Height;
  for (uint32_t Level = 0;; ++Level) {
    Size += GXGetLevelSize(W, H, Format);
    if ((W == 1 && H == 1) || (MaxLod > 0 && Level + 1 >= MaxLod)) break;
    // Each side stops at 1, so a long texture goes on halving its other side and the loop reaches
    // 1x1.
    W = std::max<uint32_t>(1, W / 2), H = std::max<uint32_t>(1, H / 2);
  }
  return Size;
}

// Texture environment

void GXSetNumTevStages(uint8_t Count) { GState.NumTevStages = std::clamp<uint8_t>(Count, 1, GX_MAX_TEVSTAGE); }

void GXSetTevOrder(GXTevStageID Stage, GXTexCoordID Coord, uint32_t Map, GXChannelID Color) {
  if (Stage >= GX_MAX_TEVSTAGE) return;
  GXTevStageState& T = GState.Tev[Stage];
  T.TexCoord = uint8_t(Coord);
  T.TexMap = uint8_t(Map & 0xFF);
  // The low byte is the map number and GX_TEX_DISABLE is a flag beside it. Texturing is on only
  // when the flag is clear and the number names a real map.
  T.TexEnabled = (Map & GX_TEX_DISABLE) == 0 && (Map & 0xFF) < GX_MAX_TEXMAP;
  T.Channel = uint8_t(Color);
}

void GXSetTevOp(GXTevStageID Stage, GXTevMode Mode) {
  if (Stage >= GX_MAX_TEVSTAGE) return;
  // The first stage has no previous result, so it takes the rasterised colour and alpha instead.
  const uint32_t PrevC = Stage == GX_TEVSTAGE0 ? GX_CC_RASC : GX_CC_CPREV;
  const uint32_t PrevA = Stage == GX_TEVSTAGE0 ? GX_CA_RASA : GX_CA_APREV;
  GXTevStageState& T = GState.Tev[Stage];
  switch (Mode) {
    case GX_MODULATE:
      // With the plain add set below, a stage gives D + A * (1 - C) + B * C. Here that is texture
      // times previous: 0.5 and 0.5 give 0.25.
      SetCombiner(T.Color, GX_CC_ZERO, GX_CC_TEXC, PrevC, GX_CC_ZERO);
      SetCombiner(T.Alpha, GX_CA_ZERO, GX_CA_TEXA, PrevA, GX_CA_ZERO);
      break;
    case GX_DECAL:
      // Texture alpha mixes from the previous colour to the texture colour, and the previous alpha
      // passes through D unchanged.
      SetCombiner(T.Color, PrevC, GX_CC_TEXC, GX_CC_TEXA, GX_CC_ZERO);
      SetCombiner(T.Alpha, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, PrevA);
      break;
    case GX_BLEND:
      // The texture colour itself is the mixing weight from the previous colour to white, channel
      // by channel.
      SetCombiner(T.Color, PrevC, GX_CC_ONE, GX_CC_TEXC, GX_CC_ZERO);
      SetCombiner(T.Alpha, GX_CA_ZERO, GX_CA_TEXA, PrevA, GX_CA_ZERO);
      break;
    case GX_REPLACE:
      SetCombiner(T.Color, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
      SetCombiner(T.Alpha, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
      break;
    default:  // GX_PASSCLR
      SetCombiner(T.Color, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, PrevC);
      SetCombiner(T.Alpha, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, PrevA);
      break;
  }
  // The inputs above mean what they should only with a plain add, so any operation, bias, scale or
  // output register set earlier for this stage is replaced.
  SetCombinerOp(T.Color, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
  SetCombinerOp(T.Alpha, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
}

void GXSetTevColorIn(GXTevStageID Stage, GXTevColorArg A, GXTevColorArg B, GXTevColorArg C, GXTevColorArg D) {
  if (Stage < GX_MAX_TEVSTAGE) SetCombiner(GState.Tev[Stage].Color, A, B, C, D);
}
void GXSetTevAlphaIn(GXTevStageID Stage, GXTevAlphaArg A, GXTevAlphaArg B, GXTevAlphaArg C, GXTevAlphaArg D) {
  if (Stage < GX_MAX_TEVSTAGE) SetCombiner(GState.Tev[Stage].Alpha, A, B, C, D);
}
void GXSetTevColorOp(GXTevStageID Stage, GXTevOp Op, GXTevBias Bias, GXTevScale Scale, GXBool Clamp, GXTevRegID Out) {
  if (Stage < GX_MAX_TEVSTAGE) SetCombinerOp(GState.Tev[Stage].Color, Op, Bias, Scale, Clamp, Out);
}
void GXSetTevAlphaOp(GXTevStageID Stage, GXTevOp Op, GXTevBias Bias, GXTevScale Scale, GXBool Clamp, GXTevRegID Out) {
  if (Stage < GX_MAX_TEVSTAGE) SetCombinerOp(GState.Tev[Stage].Alpha, Op, Bias, Scale, Clamp, Out);
}

void GXSetTevColorS10(GXTevRegID Reg, GXColorS10 Color) {
  if (Reg > GX_TEVREG2) return;
  // Registers hold signed 11-bit values, so 1500 is stored as 1023 and -2000 as -1024.
  auto Clamp11 = [](int16_t V) { return int16_t(std::clamp<int>(V, -1024, 1023)); };
  GState.TevReg[Reg] = {Clamp11(Color.r), Clamp11(Color.g), Clamp11(Color.b), Clamp11(Color.a)};
}
void GXSetTevColor(GXTevRegID Reg, GXColor Color) {
  // Bytes are widened without scaling: 255 stays 255, well inside the signed range.
  GXSetTevColorS10(Reg, {int16_t(Color.r), int16_t(Color.g), int16_t(Color.b), int16_t(Color.a)});
}
void GXSetTevKColor(GXTevKColorID Id, GXColor Color) {
  if (Id <= GX_KCOLOR3) GState.KColor[Id] = Color;
}
void GXSetTevKColorSel(GXTevStageID Stage, GXTevKColorSel Sel) {
  if (Stage < GX_MAX_TEVSTAGE) GState.Tev[Stage].KColorSel = uint8_t(Sel);
}
void GXSetTevKAlphaSel(GXTevStageID Stage, GXTevKAlphaSel Sel) {
  if (Stage < GX_MAX_TEVSTAGE) GState.Tev[Stage].KAlphaSel = uint8_t(Sel);
}
void GXSetTevSwapMode(GXTevStageID Stage, GXTevSwapSel RasSel, GXTevSwapSel TexSel) {
  if (Stage >= GX_MAX_TEVSTAGE) return;
  GState.Tev[Stage].RasSwap = uint8_t(RasSel & 3), GState.Tev[Stage].TexSwap = uint8_t(TexSel & 3);
}
void GXSetTevSwapModeTable(GXTevSwapSel Table, GXTevColorChan Red, GXTevColorChan Green, GXTevColorChan Blue,
                           GXTevColorChan Alpha) {
  if (Table >= GX_MAX_TEVSWAP) return;
  uint8_t* T = GState.SwapTable[Table];
  T[0] = uint8_t(Red & 3), T[1] = uint8_t(Green & 3), T[2] = uint8_t(Blue & 3), T[3] = uint8_t(Alpha & 3);
}

// Indirect texturing

void GXSetNumIndStages(uint8_t Count) { GState.NumIndStages = std::min<uint8_t>(Count, GX_MAX_INDTEXSTAGE); }

void GXSetIndTexOrder(GXIndTexStageID Stage, GXTexCoordID Coord, GXTexMapID Map) {
  if (Stage >= GX_MAX_INDTEXSTAGE) return;
  GState.IndOrderCoord[Stage] = uint8_t(Coord), GState.IndOrderMap[Stage] = uint8_t(Map);
}
void GXSetIndTexCoordScale(GXIndTexStageID Stage, GXIndTexScale ScaleS, GXIndTexScale ScaleT) {
  if (Stage >= GX_MAX_INDTEXSTAGE) return;
  GState.IndScaleS[Stage] = uint8_t(ScaleS), GState.IndScaleT[Stage] = uint8_t(ScaleT);
}
void GXSetIndTexMtx(GXIndTexMtxID Id, const float M[2][3], int8_t ScaleExp) {
  // GX_ITM_0..2 name the three matrices; the S and T forms are dynamic and take none.
  if (Id < GX_ITM_0 || Id > GX_ITM_2) return;
  GXIndMtxState& Dst = GState.IndMtx[Id - GX_ITM_0];
  memcpy(Dst.M, M, sizeof(Dst.M));
  // The exponent is stored beside the matrix and not multiplied into it.
  Dst.ScaleExp = ScaleExp;
}

// Replaces every indirect setting of the stage at once, so nothing from an earlier call remains.
void GXSetTevIndirect(GXTevStageID Stage, GXIndTexStageID IndStage, GXIndTexFormat Format, GXIndTexBiasSel Bias,
                      GXIndTexMtxID Mtx, GXIndTexWrap WrapS, GXIndTexWrap WrapT, GXBool AddPrev, GXBool UtcLod,
                      GXIndTexAlphaSel AlphaSel) {
  if (Stage >= GX_MAX_TEVSTAGE) return;
  GXTevStageState& T = GState.Tev[Stage];
  T.IndStage = uint8_t(IndStage), T.IndFormat = uint8_t(Format), T.IndBias = uint8_t(Bias), T.IndMtx = uint8_t(Mtx);
  T.IndWrapS = uint8_t(WrapS), T.IndWrapT = uint8_t(WrapT), T.IndAddPrev = AddPrev, T.IndUtcLod = UtcLod;
  T.IndAlpha = uint8_t(AlphaSel);
}

void GXSetTevDirect(GXTevStageID Stage) {
  GXSetTevIndirect(Stage, GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_NONE, GX_ITM_OFF, GX_ITW_OFF, GX_ITW_OFF, GX_FALSE,
                   GX_FALSE, GX_ITBA_OFF);
}

void GXSetTevIndBumpST(GXTevStageID Stage, GXIndTexStageID IndStage, GXIndTexMtxID Mtx) {
  // The S and T forms of the matrix in the first two stages (their offsets wrap to 0
  // and add up), the sum in the third.
  GXIndTexMtxID SMtx = GX_ITM_S0, TMtx = GX_ITM_T0;
  if (Mtx == GX_ITM_1) SMtx = GX_ITM_S1, TMtx = GX_ITM_T1;
  if (Mtx == GX_ITM_2) SMtx = GX_ITM_S2, TMtx = GX_ITM_T2;
  GXSetTevIndirect(Stage, IndStage, GX_ITF_8, GX_ITB_ST, SMtx, GX_ITW_0, GX_ITW_0, GX_FALSE, GX_FALSE, GX_ITBA_OFF);
  // AddPrev is true from the second stage on, so the S offset of the first is carried into the T
  // offset here. The call takes three stages in a row and overwrites their indirect settings;
  // those past the last stage are ignored.
  GXSetTevIndirect(GXTevStageID(Stage + 1), IndStage, GX_ITF_8, GX_ITB_ST, TMtx, GX_ITW_0, GX_ITW_0, GX_TRUE, GX_FALSE,
                   GX_ITBA_OFF);
  // With the matrix off this stage adds no offset of its own, and without wrapping its regular
  // coordinates are kept, so it looks up at those coordinates plus the sum.
  GXSetTevIndirect(GXTevStageID(Stage + 2), IndStage, GX_ITF_8, GX_ITB_NONE, GX_ITM_OFF, GX_ITW_OFF, GX_ITW_OFF,
                   GX_TRUE, GX_FALSE, GX_ITBA_OFF);
}

// Pixel operations

void GXSetAlphaCompare(GXCompare Comp0, uint8_t Ref0, GXAlphaOp Op, GXCompare Comp1, uint8_t Ref1) {
  GState.AlphaComp0 = uint8_t(Comp0), GState.AlphaRef0 = Ref0, GState.AlphaOp = uint8_t(Op);
  GState.AlphaComp1 = uint8_t(Comp1), GState.AlphaRef1 = Ref1;
}
void GXSetZMode(GXBool CompareEnable, GXCompare Func, GXBool UpdateEnable) {
  GState.ZCompareEnable = CompareEnable, GState.ZCompareFunc = uint8_t(Func), GState.ZUpdateEnable = UpdateEnable;
}
void GXSetZCompLoc(GXBool BeforeTex) { GState.ZCompareBeforeTex = BeforeTex; }
void GXSetBlendMode(GXBlendMode Mode, GXBlendFactor Src, GXBlendFactor Dst, GXLogicOp Op) {
  // The factors and the logic operation are stored whatever the mode, so the mode alone decides
  // which of them matter.
  GState.BlendMode = uint8_t(Mode), GState.BlendSrc = uint8_t(Src), GState.BlendDst = uint8_t(Dst);
  GState.LogicOp = uint8_t(Op);
}
void GXSetColorUpdate(GXBool Enable) { GState.ColorUpdate = Enable; }
void GXSetAlphaUpdate(GXBool Enable) { GState.AlphaUpdate = Enable; }
void GXSetFog(GXFogType Type, float Start, float End, float Near, float Far, GXColor Color) {
  GState.FogType = uint8_t(Type);
  GState.FogStart = Start, GState.FogEnd = End, GState.FogNear = Near, GState.FogFar = Far;
  GState.FogColor = Color;
}
// Changes the colour and keeps the fog type and range; a later GXSetFog replaces it.
void GXSetFogColor(GXColor Color) { GState.FogColor = Color; }
void GXSetPixelFmt(GXPixelFmt PixelFmt, GXZFmt16 ZFmt) {
  GState.PixelFmt = uint8_t(PixelFmt), GState.ZFmt = uint8_t(ZFmt);
}
