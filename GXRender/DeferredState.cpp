/*
 * Turns the render state gathered in the pending copy into GX calls and records in the committed
 * copy what was applied. SetStreamSource and SetTransform store requests without touching GX;
 * Commit then runs the steps in a fixed order, streams before vertex constants because
 * UpdateVSState depends on the component flags. Transforms are filtered by dirty bits and textures
 * by comparing the two copies, while the vertex layout is rebuilt at each stream commit. Init has
 * to run first, since it allocates the constant buffers that both copies end up sharing.
 */
#include "GXRender/DeferredState.h"

#include "Core/Foundation/Malloc.h"
#include "GXRender/GXResourceKinds.h"
#include "GXRender/VertexData.h"
#include "Platform/GX/GX.h"

#include <cstring>
#include <initializer_list>

namespace {

// Every row the four texels 0x0000, 0x5555, 0xAAAA, 0xFFFF (intensity and alpha).
alignas(32) BYTE kAlphaTexData[32] = {
    0x00, 0x00, 0x55, 0x55, 0xAA, 0xAA, 0xFF, 0xFF, 0x00, 0x00, 0x55, 0x55, 0xAA, 0xAA, 0xFF, 0xFF,
    0x00, 0x00, 0x55, 0x55, 0xAA, 0xAA, 0xFF, 0xFF, 0x00, 0x00, 0x55, 0x55, 0xAA, 0xAA, 0xFF, 0xFF,
};

constexpr DWORD kNoAttr = 0xFFFFFFFFu;

// What CommitStreams makes of a component's function.
struct FFunctionMap {
  DWORD Attr;   // GX attribute or private attribute; kNoAttr for none
  DWORD Count;  // GXCompCnt
};

// Functions 5 ... 8 and 18 ... 21 land on the same four texture attributes with two components or
// one: 6 and 19 both give GX_VA_TEX0 + 1. Function 13 has no slot of its own and takes the
// NextTexAttr the caller has worked out.
FFunctionMap MapFunction(DWORD Function, DWORD NextTexAttr) {
  switch (Function) {
    case 1: return {GX_VA_POS, GX_POS_XYZ};
    case 2: return {GX_VA_NRM, GX_NRM_XYZ};
    case 3: return {GX_VA_CLR0, GX_CLR_RGBA};
    case 4: return {GX_VA_CLR1, GX_CLR_RGBA};
    case 5: case 6: case 7: case 8: return {GX_VA_TEX0 + (Function - 5), GX_TEX_ST};
    case 13: return {NextTexAttr, GX_TEX_S};
    case 14: return {GX_VA_NBT, GX_NRM_NBT};
    case 15: return {GX_VA_EXTRAVECTOR, 0};
    case 16: return {GX_VA_SKINWEIGHTS, 0};
    case 17: return {GX_VA_SKININDICES, 0};
    case 18: case 19: case 20: case 21: return {GX_VA_TEX0 + (Function - 18), GX_TEX_S};
    default: return {kNoAttr, 0};
  }
}

DWORD MapComponentType(DWORD Type) {
  switch (Type) {
    case 1: return GX_RGBA8;
    case 0x1001: case 0x1002: case 0x100E: return GX_S16;
    // 0x100F is a colour of three bytes where the attribute is a colour: GX's
    // type 1 (GX_S8 by number) with count 0 is then RGB8.
    case 0x100D: case 0x100F: return GX_S8;
    case 0x1010: return GX_U8;
    default: return GX_F32;
  }
}

// The 3x4 product A x B of GX matrices (an implied fourth row 0, 0, 0, 1).
void Concat(const FLOAT A[3][4], const FLOAT B[3][4], Mtx Out) {
  // Out is filled while A and B are still being read, so it must not share storage with either.
  for (INT i = 0; i < 3; i++)
    for (INT j = 0; j < 4; j++)
      Out[i][j] = A[i][0] * B[0][j] + A[i][1] * B[1][j] + A[i][2] * B[2][j] + (j == 3 ? A[i][3] : 0.f);
}

// The inverse transpose of M's 3x3 part (the normal matrix); its translation is 0.
// A singular matrix gives its cofactors unscaled.
void InverseTranspose(const Mtx M, Mtx Out) {
  FLOAT C[3][3];
  for (INT i = 0; i < 3; i++)
    for (INT j = 0; j < 3; j++) {
      // Wrapping the indices cyclically builds the cofactor's sign in: i = 0, j = 1 gives M[1][2]
      // * M[2][0] - M[1][0] * M[2][2], already negated.
      const INT i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      C[i][j] = M[i1][j1] * M[i2][j2] - M[i1][j2] * M[i2][j1];
    }
  const FLOAT Det = M[0][0] * C[0][0] + M[0][1] * C[0][1] + M[0][2] * C[0][2];
  const FLOAT Scale = Det != 0.f ? 1.f / Det : 1.f;
  // Cofactors over the determinant, without swapping i and j, are the inverse already transposed.
  // A scale of 2 along x has cofactors 1, 2, 2 on the diagonal and determinant 2, so normals are
  // scaled by 0.5, 1, 1.
  for (INT i = 0; i < 3; i++) {
    for (INT j = 0; j < 3; j++) Out[i][j] = C[i][j] * Scale;
    Out[i][3] = 0.f;
  }
}

}  // namespace

GXTexObj gAlphaTexObj;
GXTexObj* gpAlphaTexObj = nullptr;
const FMatrix gAlphaTexUVMatrix(FPlane(1.f / 255.f, 0, 0, 0), FPlane(0, 1.f / 255.f, 0, 0), FPlane(0, 0, 0, 0),
                                FPlane(0, 0, 0, 0));
const GXColor Black = {0, 0, 0, 0};
const GXColor White = {255, 255, 255, 255};
const GXColor Gray = {128, 128, 128, 255};

FGXDeferredState::FGXInternalState::FGXInternalState() {
  // Plain data: everything zero, then the matrices and the buffers as they start.
  memset(static_cast<void*>(this), 0, sizeof(*this));
  for (FMatrix& M : Transforms) M = FMatrix::Identity;
  VSConstants = nullptr;
  PSConstants = nullptr;
}

FGXDeferredState::FGXDeferredState() : Device(nullptr) {}

void FGXDeferredState::Init(UGXRenderDevice* InDevice) {
  Device = InDevice;
  // Made once and kept for the program's life.
  if (!Pending.VSConstants)
    Pending.VSConstants = static_cast<FPlane*>(appMalloc(NumVSConstantPlanes * sizeof(FPlane)));
  // Committed gets no buffer of its own: the constant commits hand it this pointer.
  if (!Pending.PSConstants)
    Pending.PSConstants = static_cast<FPlane*>(appMalloc(NumPSConstantPlanes * sizeof(FPlane)));
  SetBaselineRenderStates();
  if (!gpAlphaTexObj) {
    gpAlphaTexObj = &gAlphaTexObj;
    // 4 x 4 texels of two bytes fill the 32-byte array exactly, which is one GX tile; GX requires
    // image data to be aligned to 32 bytes.
    GXInitTexObj(&gAlphaTexObj, kAlphaTexData, 4, 4, GX_TF_IA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjLOD(&gAlphaTexObj, GX_LINEAR, GX_LINEAR, 0.f, 0.f, 0.f, GX_FALSE, GX_FALSE, GX_ANISO_1);
  }
}

void FGXDeferredState::SetBaselineRenderStates() {
  for (FMatrix& M : Committed.Transforms) M = FMatrix::Identity;
  for (FGXInternalState* S : {&Pending, &Committed}) {
    // With null on both sides CommitTextures sees no change until a texture is bound, and then
    // loads it.
    for (FGXTexture*& T : S->Textures) T = nullptr;
    for (FGXInternalState::FStream& Stream : S->Streams) Stream = {nullptr, 0};
    S->IndexBuffer = nullptr;
    S->DisplayList = nullptr;
    S->Declaration = nullptr;
    S->HasColor0 = S->HasColor1 = S->HasNormal = S->HasNBT = S->HasExtraVector = 0;
    for (DWORD& Has : S->HasTexCoord) Has = 0;
    S->HasDistanceFade = 0;
    S->DistanceFadeAttr = 0;
    S->HasSkinStreams = 0;
    S->DirectVertices = 0;
  }
  Committed.VertexShaderId = 0;
  Committed.PixelShaderId = 0;
}

// Keeps the pointer, not the data, so the memory has to stay valid until the draws that use it are
// done. Base is the start of a vertex; CommitStreams adds each component's offset.
void FGXDeferredState::SetStreamSource(DWORD Index, BYTE* Base, DWORD Stride) {
  if (Index >= GX_NUM_STATE_STREAMS) return;
  Pending.Streams[Index] = {Base, Stride};
}

void FGXDeferredState::SetTransform(EGXTransformState Type, const FMatrix* Matrix) {
  if (DWORD(Type) >= GXTS_Max) return;
  Pending.Transforms[Type] = *Matrix;
  Pending.DirtyTransforms |= 1u << DWORD(Type);
}

void FGXDeferredState::Commit() {
  CommitTransforms();
  CommitTextures();
  CommitStreams();
  CommitVertexShader();
  CommitVertexShaderConstants();
  CommitPixelShader();
  CommitPixelShaderConstants();
}

void FGXDeferredState::CommitTransforms() {
  const DWORD Dirty = Pending.DirtyTransforms;
  if (Dirty & (1u << GXTS_CameraToScreen)) {
    const FMatrix& Projection = Pending.Transforms[GXTS_CameraToScreen];
    Mtx44 P;
    for (INT i = 0; i < 4; i++)
      for (INT j = 0; j < 4; j++) P[i][j] = Projection.M[j][i];
    if (Projection.M[3][3] == 0.f) {
      // GX looks down -z and wants depth from -1 at the near plane to 0 at the far one. With near
      // 10 and far 20 the engine's M[2][2] = 2 and M[3][2] = -20 give P[2][2] = -1: at z = -10 the
      // depth is (10 - 20) / 10 = -1, at z = -20 it is (20 - 20) / 20 = 0.
      P[3][2] = -P[3][2];
      P[2][2] = 1.f - P[2][2];
      GXSetProjection(P, GX_PERSPECTIVE);
    } else {
      // Negating follows the flipped camera z, and the -1 moves an engine depth of 0 ... 1, from a
      // matrix with M[3][2] = 0, to GX's -1 ... 0.
      P[2][2] = -P[2][2];
      P[2][3] = -1.f;
      GXSetProjection(P, GX_ORTHOGRAPHIC);
    }
  }
  if (Dirty & ((1u << GXTS_LocalToWorld) | (1u << GXTS_WorldToCamera))) {
    // The camera's z row is negated: GX's camera space is right-handed.
    FLOAT V[3][4], W[3][4];
    const FMatrix& View = Pending.Transforms[GXTS_WorldToCamera];
    const FMatrix& World = Pending.Transforms[GXTS_LocalToWorld];
    for (INT i = 0; i < 3; i++)
      for (INT j = 0; j < 4; j++) {
        V[i][j] = (i == 2 ? -1.f : 1.f) * View.M[j][i];
        W[i][j] = World.M[j][i];
      }
    Mtx M, N;
    Concat(V, W, M);
    GXLoadPosMtxImm(M, GX_PNMTX0);
    InverseTranspose(M, N);
    GXLoadNrmMtxImm(N, GX_PNMTX0);
  }
  Pending.DirtyTransforms = 0;
}

void FGXDeferredState::CommitTextures() {
  for (INT i = 0; i < 8; i++) {
    FGXTexture* const Texture = Pending.Textures[i];
    if (Texture == Committed.Textures[i]) continue;
    // A texture without a GX object leaves the map as it was loaded.
    if (Texture && Texture->TexObj) GXLoadTexObj(Texture->TexObj, GXTexMapID(GX_TEXMAP0 + i));
    Committed.Textures[i] = Texture;
  }
}

void FGXDeferredState::CommitStreams() {
  GXClearVtxDesc();
  FGXInternalState& C = Committed;
  // Committed.Streams is not cleared, so entries from an earlier layout can linger; these flags
  // tell which ones count.
  C.HasColor0 = C.HasColor1 = C.HasNormal = C.HasNBT = C.HasExtraVector = 0;
  for (DWORD& Has : C.HasTexCoord) Has = 0;
  C.HasDistanceFade = 0;
  C.HasSkinStreams = 0;
  // The texture attribute after the last coordinate set seen, which the distance fade takes.
  // Functions 1, 5, 6, 13 put the fade in GX_VA_TEX0 + 2, so its element has to come after the
  // texture coordinates in the declaration.
  DWORD NextTexAttr = GX_VA_TEX0;
  const FGXVertexDeclaration* const Declaration = Pending.Declaration;
  const INT NumElements = Declaration ? Declaration->GetNumElements() : 0;
  for (INT e = 0; e < NumElements; e++) {
    const FGXVertexDeclaration::FEntry& Entry = Declaration->GetDeclaration()[e];
    const DWORD Function = Entry.Function;
    const FFunctionMap Map = MapFunction(Function, NextTexAttr);
    switch (Function) {
      case 2: C.HasNormal = 1; break;
      case 3: C.HasColor0 = 1; break;
      case 4: C.HasColor1 = 1; break;
      case 5: case 6: case 7: case 8: C.HasTexCoord[Function - 5] = 1; break;
      case 18: case 19: case 20: case 21: C.HasTexCoord[Function - 18] = 1; break;
      case 13:
        C.HasDistanceFade = 1;
        C.DistanceFadeAttr = Map.Attr;
        break;
      case 14: C.HasNBT = 1; break;
      case 15: C.HasExtraVector = 1; break;
      case 16: C.HasNormal = 1; C.HasSkinStreams = 1; break;
      case 17: C.HasSkinStreams = 1; break;
      default: break;
    }
    if ((Function >= 5 && Function <= 8) || (Function >= 18 && Function <= 21)) NextTexAttr = Map.Attr + 1;
    if (Map.Attr == kNoAttr) continue;
    const FGXInternalState::FStream& Source =
        Entry.StreamIndex < GX_NUM_STATE_STREAMS ? Pending.Streams[Entry.StreamIndex] : FGXInternalState::FStream{};
    // Null stays null instead of becoming the bare offset, because ReadFloats tests Base to decide
    // whether there is data.
    BYTE* const Base = Source.Base ? Source.Base + Entry.Offset : nullptr;
    C.Streams[Map.Attr] = {Base, Source.Stride};
    // The private attributes lie above this bound; they are recorded for the CPU but not described
    // to GX.
    if (Map.Attr < GX_VA_SKINWEIGHTS) {
      const GXAttr Attr = GXAttr(Map.Attr);
      GXSetVtxDesc(Attr, Pending.DirectVertices ? GX_DIRECT : GX_INDEX16);
      // 0x100F has a component count of 0 whatever its function says.
      const DWORD Count = Entry.Type == 0x100F ? 0 : Map.Count;
      GXSetVtxAttrFmt(GX_VTXFMT0, Attr, GXCompCnt(Count), GXCompType(MapComponentType(Entry.Type)), 0);
      // The hardware keeps 8 bits of stride.
      GXSetArray(Attr, Base, uint8_t(Source.Stride));
    }
  }
  if (C.HasNBT) {
    // The normal travels inside the normal-binormal-tangent triple.
    C.HasNormal = 0;
    GXSetVtxDesc(GX_VA_NRM, GX_NONE);
  }
  C.IndexBuffer = Pending.IndexBuffer;
  C.DirectVertices = Pending.DirectVertices;
  C.DisplayList = Pending.DisplayList;
}

void FGXDeferredState::CommitVertexShader() { Committed.VertexShaderId = Pending.VertexShaderId; }

void FGXDeferredState::CommitVertexShaderConstants() {
  // A count of 0 keeps the constants of the previous commit. The pointer is shared, not the
  // values, so later writes to the pending buffer show through the committed copy at once.
  if (Pending.NumVSConstants > 0) {
    Committed.NumVSConstants = Pending.NumVSConstants;
    Committed.VSConstants = Pending.VSConstants;
  }
  UpdateVSState();
}

void FGXDeferredState::CommitPixelShader() { Committed.PixelShaderId = Pending.PixelShaderId; }

void FGXDeferredState::CommitPixelShaderConstants() {
  if (Pending.NumPSConstants > 0) {
    Committed.NumPSConstants = Pending.NumPSConstants;
    Committed.PSConstants = Pending.PSConstants;
  }
}

void FGXDeferredState::CommitDisplayList() { Committed.DisplayList = Pending.DisplayList; }
