// Vertices the fixed-function vertex path cannot compute, generated on the CPU
// into ring blocks before a draw sends them: swaying foliage, normal-binormal-
// tangent triples with a view-dependent alpha, water, and wires widened into
// camera-facing ribbons. Each generator rebinds the arrays it replaces; the
// entries first ... last are written, indexed like their sources.
#include "GXRender/RenderInterface.h"

#include "Core/Foundation/MathUtils.h"
#include "Engine/Actors/EngineGlobals.h"
#include "Engine/Render/ShaderMaterial.h"
#include "GXRender/GXRenderDevice.h"
#include "Platform/GX/GX.h"
#include "Platform/OS/OS.h"
#include "Platform/OS/OSLockedCache.h"

#include <cmath>
#include <cstring>

namespace {

constexpr FLOAT kFoliageCutOff = 25000000.f;   // 5000 squared
constexpr FLOAT kFoliageFadeStart = 16000000.f;  // 4000 squared
constexpr FLOAT kSwayThreshold = 0.01f;
constexpr FLOAT kWireFadeNear = 3000.f * 3000.f;
constexpr FLOAT kWireFadeFar = 9800.f * 9800.f;
constexpr DOUBLE kFullTurn = 6.283185307179586;

using FStream = FGXDeferredState::FGXInternalState::FStream;

// An unbound stream reads as the zero vector, so callers that need another default test Base
// themselves, as CacheNBT does for normals.
FVector ReadVector(const FStream& S, INT I) {
  FVector V(0, 0, 0);
  if (S.Base) memcpy(&V, S.Base + size_t(I) * S.Stride, sizeof(FLOAT) * 3);
  return V;
}

const BYTE* ReadBytes(const FStream& S, INT I) { return S.Base ? S.Base + size_t(I) * S.Stride : nullptr; }

void WriteFloats(BYTE* Dest, const FLOAT* Values, INT N) { memcpy(Dest, Values, sizeof(FLOAT) * size_t(N)); }

}  // namespace

// Narrows the caller's range in place. A negative BoundVertexCount sets no upper limit; with 100
// bound, -2 ... 150 becomes 0 ... 99. False means an empty range or a last index that does not fit
// in 16 bits; the generators then return true with the bound arrays unchanged.
bool FGXRenderInterface::ClampGeneratedRange(INT& First, INT& Last) const {
  First = Max(First, 0);
  if (BoundVertexCount >= 0) Last = Min(Last, BoundVertexCount - 1);
  return Last >= First && Last < 0x10000;
}

// Adds a wind offset, scaled by two weights per vertex, to X and Y. True also covers the cases
// that keep the source positions bound: an unusable range, a distant object, calm wind. False
// means the ring gave no block; nothing has been rebound by then.
bool FGXRenderInterface::CacheFoliageVertices(INT First, INT Last) {
  if (!ClampGeneratedRange(First, Last)) return true;
  FGXDeferredState& D = Device->DeferredState;
  FGXDeferredState::FGXInternalState& C = D.Committed;
  // Row 3 of the product is the object's origin in camera space, so one distance and one fade
  // serve the whole object.
  const FMatrix LocalToCamera = D.Pending.Transforms[GXTS_LocalToWorld] * D.Pending.Transforms[GXTS_WorldToCamera];
  const FVector Origin(LocalToCamera.M[3][0], LocalToCamera.M[3][1], LocalToCamera.M[3][2]);
  const FLOAT DistanceSquared = Origin.SizeSquared();
  if (DistanceSquared > kFoliageCutOff) return true;
  // Falls linearly from 1 at 4000 to 0 at 5000, so the sway has died out where the cut-off above
  // takes over: 4500 gives 1 - 500 / 1000 = 0.5.
  const FLOAT Fade = DistanceSquared >= kFoliageFadeStart ? 1.f - (std::sqrt(DistanceSquared) - 4000.f) / 1000.f : 1.f;
  // Wind cycles count whole turns: 0.25 gives a cosine of 0, and 0.5 gives -1.
  const FLOAT C1 = FLOAT(std::cos(kFullTurn * g_WindCycles.X)), C2 = FLOAT(std::cos(kFullTurn * g_WindCycles.Y));
  const FLOAT M[4] = {0.5f * g_Wind.Z * g_Wind.X * Fade * C2, 0.5f * g_Wind.W * g_Wind.X * Fade * C1,
                      0.5f * g_Wind.Z * g_Wind.Y * Fade * C2, 0.5f * g_Wind.W * g_Wind.Y * Fade * C1};
  bool Calm = true;
  // No weight exceeds 1, so with all four entries below the threshold no vertex would move as much
  // as 0.02 along an axis.
  for (FLOAT F : M) Calm &= std::fabs(F) < kSwayThreshold;
  if (Calm) return true;

  // The block starts at entry 0, not at First, so the draw's indices fit it unchanged. For 100 ...
  // 199 it takes 2400 bytes and the loop fills the last 1200.
  BYTE* const Block = Device->VertexRing.RequestBlock((Last + 1) * 12);
  if (!Block) return false;
  const FStream Positions = C.Streams[GX_VA_POS];
  // The null stream makes ReadBytes return null, which the loop takes as full weight for both
  // terms.
  const FStream Weights = C.HasColor1 ? C.Streams[GX_VA_CLR1] : FStream{nullptr, 0};
  for (INT i = First; i <= Last; i++) {
    const FVector P = ReadVector(Positions, i);
    const BYTE* const W = ReadBytes(Weights, i);
    const FLOAT W0 = W ? W[0] / 256.f : 1.f, W1 = W ? W[1] / 256.f : 1.f;
    const FLOAT Out[3] = {P.X + M[0] * W1 + M[1] * W0, P.Y + M[2] * W1 + M[3] * W0, P.Z};
    WriteFloats(Block + size_t(i) * 12, Out, 3);
  }
  GXInvalidateVtxCache();
  // GX fetches arrays from main memory, so the written entries must leave the data cache before
  // the draw.
  DCStoreRange(Block + size_t(First) * 12, DWORD((Last - First + 1) * 12));
  GXSetArray(GX_VA_POS, Block, 12);
  // Kept in step with GXSetArray: a generator run later on this state takes its positions from
  // here and so gets the swayed ones.
  C.Streams[GX_VA_POS] = {Block, 12};
  Device->DynamicVertexToken = Device->VertexRing.GetCurrentToken();
  return true;
}

bool FGXRenderInterface::CacheNBT(INT First, INT Last, const FVector* View, INT WithColour) {
  if (!ClampGeneratedRange(First, Last)) return true;
  FGXDeferredState::FGXInternalState& C = Device->DeferredState.Committed;
  // 36 bytes hold the three vectors; WithColour adds colour 1 at offset 36, interleaved, so both
  // arrays step by 40.
  const INT Stride = WithColour ? 40 : 36;
  BYTE* const Block = Device->VertexRing.RequestBlock((Last + 1) * Stride);
  if (!Block) return false;
  const FStream Normals = C.Streams[GX_VA_NRM];
  const FStream Positions = C.Streams[GX_VA_POS];
  const FStream Colours = C.Streams[GX_VA_CLR1];
  for (INT i = First; i <= Last; i++) {
    BYTE* const Out = Block + size_t(i) * Stride;
    const FVector N = Normals.Base ? ReadVector(Normals, i) : FVector(0, 0, 1);
    const FLOAT Triple[9] = {N.X, N.Y, N.Z, 0.f, 0.f, 0.f, 0.f, 0.f, 1.f};
    WriteFloats(Out, Triple, 9);
    if (!WithColour) continue;
    const BYTE* const Colour = ReadBytes(Colours, i);
    for (INT k = 0; k < 3; k++) Out[36 + k] = Colour ? Colour[k] : 255;
    FLOAT Facing = 0.f;
    if (View) {
      const FVector ToView = (*View - ReadVector(Positions, i)).SafeNormal();
      Facing = N | ToView;
    }
    // Lowest where the normal points at the eye: Facing 1 gives 255 * 0.15, about 38. Facing 0
    // gives 255, which is also the result without a View.
    Out[39] = appSaturatedByte(255.f * (0.85f * std::pow(1.f - Facing, 6.f) + 0.15f));
  }
  GXInvalidateVtxCache();
  DCStoreRange(Block + size_t(First) * Stride, DWORD((Last - First + 1) * Stride));
  GXSetArray(GX_VA_NBT, Block, uint8_t(Stride));
  C.Streams[GX_VA_NBT] = {Block, DWORD(Stride)};
  if (WithColour) {
    GXSetArray(GX_VA_CLR1, Block + 36, 40);
    C.Streams[GX_VA_CLR1] = {Block + 36, 40};
  }
  Device->DynamicVertexToken = Device->VertexRing.GetCurrentToken();
  return true;
}

bool FGXRenderInterface::CacheWaterData(INT First, INT Last, const FVector* View) {
  if (!View || !ClampGeneratedRange(First, Last)) return true;
  FGXDeferredState::FGXInternalState& C = Device->DeferredState.Committed;
  BYTE* const Block = Device->VertexRing.RequestBlock((Last + 1) * 44);
  if (!Block) return false;
  FPlane Plane(0, 0, 0, 0);
  if (LastAppliedPass && LastAppliedPass->VSVariables) {
    const auto* Vars = static_cast<const TArray<FZulVertexShaderVariable>*>(LastAppliedPass->VSVariables);
    // The pass's last variable supplies the alpha terms used below; without one the plane stays
    // zero, and so does that alpha.
    if (Vars->Num() > 0) Plane = (*Vars)(Vars->Num() - 1).Value;
  }
  const FStream Positions = C.Streams[GX_VA_POS];
  const FStream Colour0 = C.Streams[GX_VA_CLR0], Colour1 = C.Streams[GX_VA_CLR1];
  for (INT i = First; i <= Last; i++) {
    BYTE* const Out = Block + size_t(i) * 44;
    const FVector D = ReadVector(Positions, i) - *View;
    const FLOAT LengthSquared = D.SizeSquared();
    // A vertex exactly at the eye gets a zero direction instead of a division by zero.
    FLOAT R = LengthSquared > 0.f ? 1.f / std::sqrt(LengthSquared) : 0.f;
    R = R * 0.5f * (3.f - LengthSquared * R * R);
    const FVector N = D * R;
    const FLOAT Normal[3] = {-N.Y, -N.X, N.Z};
    WriteFloats(Out, Normal, 3);
    const BYTE* const C1 = ReadBytes(Colour1, i);
    const BYTE* const C0 = ReadBytes(Colour0, i);
    // Alpha grows with distance, from 1 at 1500 or nearer to 1.7 at 2550 or farther: at 2100 an
    // alpha of 100 becomes 140.
    const FLOAT Scale = Clamp(std::sqrt(LengthSquared) / 1500.f, 1.f, 1.7f);
    // The colours change places: source colour 1 goes to offset 36, bound as colour 0 below, and
    // source colour 0 to offset 40, bound as colour 1.
    for (INT k = 0; k < 3; k++) Out[36 + k] = C1 ? C1[k] : 255;
    Out[39] = appSaturatedByte((C1 ? C1[3] : 255) * Scale);
    for (INT k = 0; k < 3; k++) Out[40 + k] = C0 ? C0[k] : 255;
    // N runs from the eye to the vertex. Straight down, N.Z is -1 and only Plane.X counts; level
    // with the surface the sum is Plane.X + Plane.Y.
    Out[43] = appSaturatedByte(255.f * (Plane.X + Plane.Y * std::pow(1.f + N.Z, 6.f)));
  }
  DCStoreRange(Block + size_t(First) * 44, DWORD((Last - First + 1) * 44));
  GXSetVtxDesc(GX_VA_NBT, GX_INDEX16);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NBT, GX_NRM_XYZ, GX_F32, 0);
  GXSetArray(GX_VA_NBT, Block, 44);
  GXSetArray(GX_VA_CLR0, Block + 36, 44);
  GXSetArray(GX_VA_CLR1, Block + 40, 44);
  C.Streams[GX_VA_NBT] = {Block, 44};
  C.Streams[GX_VA_CLR0] = {Block + 36, 44};
  C.Streams[GX_VA_CLR1] = {Block + 40, 44};
  Device->DynamicVertexToken = Device->VertexRing.GetCurrentToken();
  return true;
}

bool FGXRenderInterface::CacheWireVertices(INT First, INT Last, const FVector* View) {
  if (!View || !ClampGeneratedRange(First, Last)) return true;
  FGXDeferredState::FGXInternalState& C = Device->DeferredState.Committed;
  BYTE* const Block = Device->VertexRing.RequestBlock((Last + 1) * 16 + 4);
  if (!Block) return false;
  const FStream Positions = C.Streams[GX_VA_POS];
  const FStream Directions = C.Streams[GX_VA_NBT];
  const FStream Offsets = C.Streams[GX_VA_EXTRAVECTOR];
  C.HasNormal = C.HasNBT = C.HasExtraVector = 0;
  GQRSetup7(8, 4, 8, 4);
  for (INT i = First; i <= Last; i++) {
    BYTE* const Out = Block + size_t(i) * 16;
    const FVector P = ReadVector(Positions, i);
    const FVector D = *View - P;
    // Linear in squared distance: opaque up to 3000, gone from 9800, and about 138 at 7000.
    Out[15] = appSaturatedByte((kWireFadeFar - D.SizeSquared()) / (kWireFadeFar - kWireFadeNear) * 256.f);
    // The cross product is perpendicular to both the wire and the line of sight, so offsets of 2
    // and -2 at one point open a ribbon 4 wide that faces the camera.
    FVector S = ReadVector(Directions, i) ^ D;
    // Seen end-on, the product is close to zero; it keeps its tiny length rather than being
    // divided by it.
    if (S.SizeSquared() >= 1e-8f) S = S * (1.f / std::sqrt(S.SizeSquared()));
    FLOAT W = 0.f;
    if (const BYTE* Offset = ReadBytes(Offsets, i)) memcpy(&W, Offset, sizeof(W));
    const FVector Moved = P + S * W;
    const FLOAT Position[3] = {Moved.X, Moved.Y, Moved.Z};
    WriteFloats(Out, Position, 3);
  }
  GXSetArray(GX_VA_POS, Block, 16);
  GXSetArray(GX_VA_CLR0, Block + 12, 16);
  C.Streams[GX_VA_POS] = {Block, 16};
  C.Streams[GX_VA_CLR0] = {Block + 12, 16};
  GXSetVtxDesc(GX_VA_NBT, GX_NONE);
  // Direct attributes travel in the command stream instead of being fetched by index, so this
  // block needs no store from the data cache.
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
  C.HasColor0 = 1;
  C.DirectVertices = 1;
  Device->DynamicVertexToken = Device->VertexRing.GetCurrentToken();
  return true;
}
