// The vertex shader ids as texture-coordinate set-ups: GX transforms positions and
// normals itself, so what a vertex shader id still decides is how each texture
// coordinate is generated and through which texture matrix.
#include "Engine/Actors/EngineGlobals.h"
#include "GXRender/DeferredState.h"
#include "GXRender/GXResourceKinds.h"
#include "Platform/GX/GX.h"

#include <cmath>

namespace {

constexpr DWORD kMaxVertexShaderId = 236;

// A texture matrix in GX layout: row i gives output component i from the source
// (s, t, 1, 1), or (x, y, z, 1) of a position or normal.
struct FTexMtx {
  FLOAT M[4][4] = {};

  // The standard product: the coordinate goes through B first.
  friend FTexMtx operator*(const FTexMtx& A, const FTexMtx& B) {
    FTexMtx R;
    for (INT i = 0; i < 4; i++)
      for (INT j = 0; j < 4; j++)
        for (INT k = 0; k < 4; k++) R.M[i][j] += A.M[i][k] * B.M[k][j];
    return R;
  }
  void Load(uint32_t Slot, GXTexMtxType Type) const {
    Mtx Out;
    for (INT i = 0; i < 3; i++)
      for (INT j = 0; j < 4; j++) Out[i][j] = M[i][j];
    GXLoadTexMtxImm(Out, Slot, Type);
  }
};

FTexMtx Rows(const FPlane& R0, const FPlane& R1, const FPlane& R2, const FPlane& R3) {
  FTexMtx R;
  const FPlane* P[4] = {&R0, &R1, &R2, &R3};
  for (INT i = 0; i < 4; i++) R.M[i][0] = P[i]->X, R.M[i][1] = P[i]->Y, R.M[i][2] = P[i]->Z, R.M[i][3] = P[i]->W;
  return R;
}
// Sk: s' = a s + b and t' = a t + b, a and b from the coordinate scale of slot k.
FTexMtx Scale(INT K) {
  const FLOAT A = g_TexCoordScale[K].X, B = g_TexCoordScale[K].Y;
  return Rows(FPlane(A, 0, B, 0), FPlane(0, A, B, 0), FPlane(0, 0, 1, 0), FPlane(0, 0, 0, 1));
}
// Ok: the coordinate moved by (a, b) of slot k.
FTexMtx Offset(INT K) {
  const FLOAT A = g_TexCoordScale[K].X, B = g_TexCoordScale[K].Y;
  return Rows(FPlane(1, 0, A, 0), FPlane(0, 1, B, 0), FPlane(0, 0, 1, 0), FPlane(0, 0, 0, 1));
}
FTexMtx Transposed(const FMatrix& F) {
  FTexMtx R;
  for (INT i = 0; i < 4; i++)
    for (INT j = 0; j < 4; j++) R.M[i][j] = F.M[j][i];
  return R;
}

GXTexMtx TexMtx(INT N) { return GXTexMtx(GX_TEXMTX0 + 3 * N); }
GXTexCoordID Coord(INT N) { return GXTexCoordID(GX_TEXCOORD0 + N); }
GXTexGenSrc Tex(INT N) { return GXTexGenSrc(GX_TG_TEX0 + N); }

// Coordinate N from a texture attribute through a 2x4 matrix loaded into Slot.
void TexBy(INT N, GXTexGenSrc Src, const FTexMtx& M, GXTexMtx Slot) {
  M.Load(Slot, GX_MTX2x4);
  GXSetTexCoordGen2(Coord(N), GX_TG_MTX2x4, Src, Slot, GX_FALSE, GX_PTIDENTITY);
}
void TexBy(INT N, GXTexGenSrc Src, const FTexMtx& M) { TexBy(N, Src, M, TexMtx(N)); }
void Unchanged(INT N, GXTexGenSrc Src) {
  GXSetTexCoordGen2(Coord(N), GX_TG_MTX2x4, Src, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
}
// The projector coordinate: the position into the world (3x4 in Slot), then into
// the projector's texture space through the post-transform matrix.
void Projected(INT N, const FGXDeferredState::FGXInternalState& Pending, GXTexMtx Slot) {
  Transposed(Pending.Transforms[GXTS_LocalToWorld]).Load(Slot, GX_MTX3x4);
  FTexMtx P;
  for (INT i = 0; i < 4; i++) {
    const FPlane& Column = g_ProjectorMatrix[i];
    P.M[0][i] = Column.X, P.M[1][i] = Column.Y, P.M[2][i] = Column.Z, P.M[3][i] = Column.W;
  }
  P.Load(GX_PTTEXMTX0, GX_MTX3x4);
  GXSetTexCoordGen2(Coord(N), GX_TG_MTX3x4, GX_TG_POS, Slot, GX_FALSE, GX_PTTEXMTX0);
}

// x minus x truncated towards zero, in single precision.
FLOAT Frac(DOUBLE X) {
  const FLOAT F = FLOAT(X);
  return F - std::trunc(F);
}

}  // namespace

void SetupDistanceFadeTexGen(const FGXDeferredState::FGXInternalState& State, GXTexCoordID CoordId, GXTexMtx Slot) {
  if (!State.HasDistanceFade) return;
  GXSetNumTexGens(uint8_t(CoordId + 1));
  Mtx M;
  for (INT i = 0; i < 3; i++)
    for (INT j = 0; j < 4; j++) M[i][j] = gAlphaTexUVMatrix.M[i][j];
  GXLoadTexMtxImm(M, Slot, GX_MTX2x4);
  GXSetTexCoordGen2(CoordId, GX_TG_MTX2x4, GXTexGenSrc(GX_TG_TEX0 + (State.DistanceFadeAttr - GX_VA_TEX0)), Slot,
                    GX_FALSE, GX_PTIDENTITY);
}

void FGXDeferredState::UpdateVSState() {
  GXSetZScaleOffset(1.f, 0.f);
  const DWORD Id = Pending.VertexShaderId;
  // Id 0 leaves the generators as the previous draw set them.
  if (Id == 0) return;
  if (Id > kMaxVertexShaderId) {
    GXSetNumTexGens(1);
    return;
  }
  // The pending texture matrix of stage N in its stored layout.
  auto Stored = [&](INT N) {
    const FMatrix& F = Pending.Transforms[GXTS_Texture0 + N];
    return Rows(FPlane(F.M[0][0], F.M[0][1], F.M[0][2], F.M[0][3]), FPlane(F.M[1][0], F.M[1][1], F.M[1][2], F.M[1][3]),
                FPlane(F.M[2][0], F.M[2][1], F.M[2][2], F.M[2][3]), FPlane(F.M[3][0], F.M[3][1], F.M[3][2], F.M[3][3]));
  };
  auto Count = [](INT N) { GXSetNumTexGens(uint8_t(N)); };

  if (Id == 1 || Id == 40 || (Id >= 50 && Id <= 51)) {
    Count(1);
    TexBy(0, GX_TG_TEX0, Stored(0));
  } else if (Id == 2 || Id == 3) {
    Count(2);
    TexBy(0, GX_TG_TEX0, Stored(0));
    Unchanged(1, GX_TG_TEX1);
    SetupDistanceFadeTexGen(Committed, GX_TEXCOORD2, GX_TEXMTX1);
  } else if ((Id >= 4 && Id <= 8) || Id == 47 || Id == 52 || Id == 143 || (Id >= 149 && Id <= 153) ||
             (Id >= 173 && Id <= 187) || Id == 203 || Id == 224 || Id == 231 || Id == 236) {
    Count(1);
  } else if (Id == 9 || Id == 13 || Id == 29 || Id == 33) {
    Count(2);
    Unchanged(0, GX_TG_TEX0);
    Projected(1, Pending, GX_TEXMTX0);
    SetupDistanceFadeTexGen(Committed, GX_TEXCOORD2, GX_TEXMTX1);
  } else if (Id == 10 || Id == 14 || Id == 22 || Id == 26 || Id == 28 || Id == 30 || (Id >= 34 && Id <= 37)) {
    Count(1);
    Projected(0, Pending, GX_TEXMTX0);
    // Plain projections are drawn over the surface they fall on: pulled towards the eye.
    GXSetZScaleOffset(1.f, -1.0e-7f);
    SetupDistanceFadeTexGen(Committed, GX_TEXCOORD1, GX_TEXMTX1);
  } else if (Id == 11 || Id == 31) {
    Count(2);
    Unchanged(0, GX_TG_TEX0);
    Projected(1, Pending, GX_TEXMTX0);
  } else if (Id == 12 || Id == 24 || Id == 32) {
    Count(1);
    Projected(0, Pending, GX_TEXMTX0);
  } else if (Id == 15 || Id == 17 || Id == 19) {
    Count(2);
    Unchanged(0, GX_TG_TEX1);
    Unchanged(1, GX_TG_TEX0);
  } else if (Id == 16 || Id == 18 || Id == 20 || Id == 122 || Id == 56 || (Id >= 44 && Id <= 46) ||
             (Id >= 53 && Id <= 55)) {
    Count(1);
    Unchanged(0, GX_TG_TEX0);
  } else if (Id == 21 || Id == 23 || Id == 25 || Id == 27) {
    Count(2);
    TexBy(0, GX_TG_TEX0, Scale(0));
    Projected(1, Pending, GX_TEXMTX1);
  } else if (Id == 38) {
    Count(2);
    TexBy(0, GX_TG_TEX0, Stored(0));
    Unchanged(1, GX_TG_TEX0);
  } else if (Id == 39) {
    // Two layers scrolling with the level time, the second with s and t exchanged.
    const DOUBLE Time = g_TimeSeconds;
    Count(2);
    TexBy(0, GX_TG_TEX0,
          Rows(FPlane(1, 0, Frac(-0.1 * Time), 0), FPlane(0, 1, Frac(0.1 * Time), 0), FPlane(0, 0, 0, 0),
               FPlane(0, 0, 0, 0)));
    TexBy(1, GX_TG_TEX0,
          Rows(FPlane(0, 1, Frac(-0.1 * Time), 0), FPlane(1, 0, Frac(0.05 * Time), 0), FPlane(0, 0, 0, 0),
               FPlane(0, 0, 0, 0)));
  } else if (Id == 41) {
    Count(2);
    Unchanged(0, GX_TG_TEX0);
    Unchanged(1, GX_TG_TEX0);
  } else if (Id == 42) {
    Count(3);
    Unchanged(0, GX_TG_TEX0);
    Unchanged(1, GX_TG_TEX0);
    TexBy(2, GX_TG_TEX0, Stored(2), GX_TEXMTX0);
  } else if (Id == 43) {
    Count(4);
    for (INT N = 0; N < 4; N++) TexBy(N, GX_TG_TEX0, Offset(N));
  } else if (Id == 48 || Id == 49) {
    Count(2);
    TexBy(0, GX_TG_TEX0, Stored(0));
    TexBy(1, GX_TG_TEX1, Stored(1));
  } else if (Id >= 57 && Id <= 71) {
    const INT N = Id <= 61 ? 2 : (Id <= 66 ? 3 : 4);
    Count(N);
    for (INT K = 0; K < N; K++) TexBy(K, Tex(K), Scale(K));
  } else if ((Id >= 72 && Id <= 76) || (Id >= 117 && Id <= 121) || Id == 156 || Id == 157 ||
             (Id >= 168 && Id <= 172) || (Id >= 198 && Id <= 202) || Id == 204 || Id == 205 ||
             (Id >= 211 && Id <= 215) || Id == 225) {
    Count(1);
    TexBy(0, GX_TG_TEX0, Scale(0));
  } else if (Id >= 77 && Id <= 86) {
    Count(2);
    TexBy(0, GX_TG_TEX1, Scale(1), GX_TEXMTX1);
    TexBy(1, GX_TG_TEX0, Scale(0), GX_TEXMTX0);
  } else if (Id >= 87 && Id <= 96) {
    Count(3);
    TexBy(0, GX_TG_TEX2, Scale(2), GX_TEXMTX2);
    TexBy(1, GX_TG_TEX0, Scale(0), GX_TEXMTX0);
    TexBy(2, GX_TG_TEX1, Scale(1), GX_TEXMTX1);
    // The base map is clamped; this takes effect when the texture is next loaded.
    if (Pending.Textures[0] && Pending.Textures[0]->TexObj)
      GXInitTexObjWrapMode(Pending.Textures[0]->TexObj, GX_CLAMP, GX_CLAMP);
  } else if (Id >= 97 && Id <= 106) {
    // Nothing is set, not even the count.
  } else if (Id >= 107 && Id <= 111) {
    Count(2);
    TexBy(0, GX_TG_TEX0, Scale(0));
    GXSetTexCoordGen2(GX_TEXCOORD1, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0, GX_FALSE, GX_PTIDENTITY);
  } else if (Id >= 112 && Id <= 116) {
    Count(4);
    for (INT K = 0; K < 3; K++) TexBy(K, Tex(K), Scale(K));
    TexBy(3, GX_TG_TEX0, Scale(0), GX_TEXMTX3);
  } else if (Id >= 123 && Id <= 127) {
    Count(3);
    for (INT K = 0; K < 3; K++) TexBy(K, Tex(K), Scale(K));
  } else if (Id >= 128 && Id <= 137) {
    Count(2);
    TexBy(0, GX_TG_TEX0, Stored(0) * Scale(0));
    TexBy(1, GX_TG_TEX1, Scale(1));
  } else if ((Id >= 138 && Id <= 142) || (Id >= 158 && Id <= 167) || (Id >= 188 && Id <= 197) ||
             (Id >= 206 && Id <= 210)) {
    Count(2);
    TexBy(0, GX_TG_TEX0, Scale(0));
    TexBy(1, GX_TG_TEX1, Scale(1));
    SetupDistanceFadeTexGen(Committed, GX_TEXCOORD2, GX_TEXMTX2);
  } else if (Id >= 144 && Id <= 148) {
    Count(1);
    TexBy(0, GX_TG_TEX0, Scale(0));
    SetupDistanceFadeTexGen(Committed, GX_TEXCOORD1, GX_TEXMTX1);
  } else if (Id == 154 || Id == 155) {
    Count(1);
    const FTexMtx Ring = Rows(g_TexCoordScale[1], g_TexCoordScale[2], FPlane(0, 0, 1, 0), FPlane(0, 0, 0, 1));
    TexBy(0, GX_TG_TEX0, Ring * Scale(0));
  } else if (Id == 216 || Id == 217 || Id == 218 || Id == 221 || Id == 222 || Id == 223) {
    Count(3);
    TexBy(0, GX_TG_TEX0, Stored(0) * Scale(0));
    TexBy(1, GX_TG_TEX1, Stored(1) * Scale(1));
    TexBy(2, GX_TG_TEX1, Stored(2) * Scale(1));
    if (Id != 223) SetupDistanceFadeTexGen(Committed, GX_TEXCOORD3, GX_TEXMTX3);
  } else if (Id == 219 || Id == 220) {
    Count(4);
    const INT Last = Id == 219 ? 1 : 2;
    TexBy(0, GX_TG_TEX0, Stored(0) * Scale(0));
    TexBy(1, GX_TG_TEX1, Stored(1) * Scale(1));
    TexBy(2, Tex(Last), Stored(2) * Scale(Last));
    TexBy(3, Tex(Last), Stored(3) * Scale(Last));
  } else if (Id >= 226 && Id <= 230) {
    // The bumped water: constant coordinates (0, 1) and (1, 0) for the indirect
    // stages, and the normal mapped into the environment map.
    Count(5);
    TexBy(0, GX_TG_TEX0, Scale(0), GX_TEXMTX0);
    GXSetTexCoordGen2(GX_TEXCOORD4, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0, GX_FALSE, GX_PTIDENTITY);
    Rows(FPlane(0, 0, 0, 0), FPlane(0, 0, 1, 0), FPlane(0, 0, 0, 0), FPlane(0, 0, 0, 0)).Load(GX_TEXMTX1, GX_MTX3x4);
    GXSetTexCoordGen2(GX_TEXCOORD1, GX_TG_MTX3x4, GX_TG_TEX0, GX_TEXMTX1, GX_FALSE, GX_PTIDENTITY);
    Rows(FPlane(0, 0, 1, 0), FPlane(0, 0, 0, 0), FPlane(0, 0, 0, 0), FPlane(0, 0, 0, 0)).Load(GX_TEXMTX2, GX_MTX3x4);
    GXSetTexCoordGen2(GX_TEXCOORD2, GX_TG_MTX3x4, GX_TG_TEX0, GX_TEXMTX2, GX_FALSE, GX_PTIDENTITY);
    const FTexMtx Move = Rows(FPlane(1, 0, 0, 0.5f), FPlane(0, 1, 0, 0.5f), FPlane(0, 0, 1, 1.f), FPlane(0, 0, 0, 1));
    const FTexMtx Shrink = Rows(FPlane(0.33f, 0, 0, 0), FPlane(0, 0.33f, 0, 0), FPlane(0, 0, 0, 0), FPlane(0, 0, 0, 1));
    TexBy(3, GX_TG_NRM, Move * Shrink, GX_TEXMTX3);
    const float Ind[2][3] = {{0.5f, 0.f, 0.f}, {0.f, 0.5f, 0.f}};
    GXSetIndTexMtx(GX_ITM_0, Ind, 0);
  } else if (Id >= 232 && Id <= 235) {
    // Terrain: each layer's coordinate from the position, each layer weight
    // (0 ... 255) through the ramp's matrix.
    static constexpr INT kCounts[4] = {2, 3, 6, 8};
    const INT Layers = INT(Id) - 231;
    Count(kCounts[Layers - 1]);
    for (INT K = 0; K < Layers; K++) TexBy(K, GX_TG_POS, Stored(K), TexMtx(K));
    Mtx Ramp;
    for (INT i = 0; i < 3; i++)
      for (INT j = 0; j < 4; j++) Ramp[i][j] = gAlphaTexUVMatrix.M[i][j];
    GXLoadTexMtxImm(Ramp, TexMtx(Layers), GX_MTX2x4);
    for (INT K = 0; K < Layers; K++)
      GXSetTexCoordGen2(Coord(Layers + K), GX_TG_MTX2x4, Tex(K), TexMtx(Layers), GX_FALSE, GX_PTIDENTITY);
    if (Layers < 4) SetupDistanceFadeTexGen(Committed, Coord(2 * Layers), Layers <= 2 ? GX_TEXMTX2 : GX_TEXMTX3);
  } else {
    // Ids without a set-up of their own.
    Count(1);
  }
}
