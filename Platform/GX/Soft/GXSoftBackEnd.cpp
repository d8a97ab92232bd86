// The software back end's geometry and rasteriser: vertex transform, lighting and
// texture-coordinate generation, frustum clipping, triangle set-up with the top-left
// fill rule, perspective-correct attributes, then texturing, TEV and pixel
// operations per pixel.
#include "Platform/GX/Soft/GXSoftBackEnd.h"

#include "Platform/GX/GXVertexLoader.h"
#include "Platform/GX/GXWorkers.h"
#include "Platform/GX/Soft/GXSoftPixel.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// The AVX2 forms of the pixel loops (GXSoftUseWideVectors), built with the target
// attribute beside their SSE2 forms.
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
#define GX_SOFT_AVX2 1
#include <immintrin.h>
#endif

namespace {

// Attributes carried through clipping and interpolation: two colours (0..255) and
// eight texture coordinates (s, t, q).
constexpr uint32_t kColorAttr = 0;
constexpr uint32_t kTexAttr = 8;
constexpr uint32_t kNumAttrs = 8 + 8 * 3;

struct ClipVertex {
  double Clip[4];
  float Attr[kNumAttrs];
  bool Inside = false;  // known finite and inside every clip plane (set by the draw's transform)
};

struct ScreenVertex {
  int64_t X16, Y16;  // 1/16 pixel
  double Z;          // depth, 0 ... 0xFFFFFF
  double InvW;
  double AttrW[kNumAttrs];  // attribute / w
};

// Vertex processing

template <uint32_t Rows>
void Mul34(const float (*M)[4], const double V[4], double Out[3]) {
  for (uint32_t R = 0; R < Rows; ++R) Out[R] = M[R][0] * V[0] + M[R][1] * V[1] + M[R][2] * V[2] + M[R][3] * V[3];
}

const float (*MatrixRows(const GXState& S, uint32_t Index, uint32_t Rows))[4] {
  static const float Identity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  if (Index == GX_IDENTITY || Index + Rows > 64) return Identity;
  return &S.MatrixMemory[Index];
}

double Dot3(const double A[3], const double B[3]) { return A[0] * B[0] + A[1] * B[1] + A[2] * B[2]; }

// One lit channel value, 0..255, of component I (0..2 colour, 3 alpha).
float LightComponent(const GXState& S, const GXChannelState& Ch, uint32_t Slot, uint32_t I, const GXVertex& V,
                     const double Eye[3], const double Nrm[3]) {
  auto Comp = [I](GXColor C) { const uint8_t A[4] = {C.r, C.g, C.b, C.a}; return double(A[I]); };
  const double Mat = Comp(Ch.MatSrc == GX_SRC_VTX ? V.Color[Slot] : S.MatColor[Slot]);
  if (!Ch.Enable) return float(Mat);
  double Sum = Comp(Ch.AmbSrc == GX_SRC_VTX ? V.Color[Slot] : S.AmbColor[Slot]) / 255.0;
  for (uint32_t L = 0; L < 8; ++L) {
    if (!(Ch.LightMask & (1u << L))) continue;
    const GXLightObjFields& Lt = S.Lights[L];
    double Ld[3] = {Lt.Position[0] - Eye[0], Lt.Position[1] - Eye[1], Lt.Position[2] - Eye[2]};
    const double Dist = std::sqrt(Dot3(Ld, Ld));
    if (Dist > 0) Ld[0] /= Dist, Ld[1] /= Dist, Ld[2] /= Dist;
    const double NL = Dot3(Nrm, Ld);
    double Diffuse = 1.0;
    if (Ch.DiffuseFn == GX_DF_SIGN) Diffuse = NL;
    if (Ch.DiffuseFn == GX_DF_CLAMP) Diffuse = std::max(0.0, NL);
    double Attn = 1.0;
    if (Ch.AttnFn == GX_AF_SPOT) {
      const double Dir[3] = {Lt.Direction[0], Lt.Direction[1], Lt.Direction[2]};
      const double Cos = -Dot3(Ld, Dir);
      const double A = std::max(0.0, Lt.A[0] + Lt.A[1] * Cos + Lt.A[2] * Cos * Cos);
      const double K = Lt.K[0] + Lt.K[1] * Dist + Lt.K[2] * Dist * Dist;
      Attn = K > 0 ? A / K : 0.0;
    } else if (Ch.AttnFn == GX_AF_SPEC) {
      // The direction holds the half-angle vector; nothing when the light is behind.
      const double H[3] = {Lt.Direction[0], Lt.Direction[1], Lt.Direction[2]};
      const double Cos = NL > 0 ? std::max(0.0, Dot3(Nrm, H)) : 0.0;
      const double A = std::max(0.0, Lt.A[0] + Lt.A[1] * Cos + Lt.A[2] * Cos * Cos);
      const double K = Lt.K[0] + Lt.K[1] * Cos + Lt.K[2] * Cos * Cos;
      Attn = K > 0 ? A / K : 0.0;
    }
    Sum += Comp(Lt.Color) / 255.0 * Diffuse * Attn;
  }
  return float(std::floor(Mat * std::clamp(Sum, 0.0, 1.0) + 0.5));
}

// What ProcessVertex does to each vertex of a draw, worked out once from the state.
// Lit: the colour channels (bit per slot) the draw reads; Zero: the attributes that
// are read but not made here (a channel or coordinate the state does not have), set
// to zero. The other attributes of a vertex are left as they are: nothing reads them.
struct VertexPlan {
  enum GenKind : uint8_t { kMatrix, kColor, kEmboss };
  struct Gen {
    GenKind Kind;
    uint8_t Rows;       // kMatrix: 2 or 3
    uint8_t SrcFloats;  // floats the source takes from the vertex, at SrcAt (0: none)
    uint8_t From;       // kEmboss: the coordinate it is made from, 8 for none
    bool Color1;        // kColor: from the second colour
    bool Normalize;
    uint16_t SrcAt;                 // byte offset in GXVertex
    const float (*Post)[4];  // the post-transform matrix, or none
  };
  // A colour slot to make: its channels' material colours, from the vertex or the
  // state, and whether each is lit.
  struct Slot {
    uint32_t Index;
    bool ColorLit, AlphaLit, ColorFromVertex, AlphaFromVertex;
    GXColor Mat;
  };
  uint32_t Zero = 0;
  uint32_t NumSlots = 0;
  Slot Slots[2];
  uint32_t NumGens = 0;
  bool Perspective = false;
  Gen Gens[8];

  VertexPlan(const GXState& S, uint32_t Lit, uint32_t ZeroAttrs) : Zero(ZeroAttrs) {
    Perspective = S.ProjectionType == GX_PERSPECTIVE;
    for (uint32_t I = 0; I < 2; ++I) {
      if (I >= S.NumChans || !(Lit & (1u << I))) continue;
      const GXChannelState& Color = S.Chan[I];
      const GXChannelState& Alpha = S.Chan[2 + I];
      Slots[NumSlots++] = {I, Color.Enable != 0, Alpha.Enable != 0, Color.MatSrc == GX_SRC_VTX,
                           Alpha.MatSrc == GX_SRC_VTX, S.MatColor[I]};
    }
    NumGens = std::min<uint32_t>(S.NumTexGens, 8);
    for (uint32_t T = 0; T < NumGens; ++T) {
      const GXTexGenState& G = S.TexGen[T];
      Gen& P = Gens[T];
      P = {};
      if (G.Src == GX_TG_POS) P.SrcAt = offsetof(GXVertex, Position), P.SrcFloats = 3;
      else if (G.Src == GX_TG_NRM) P.SrcAt = offsetof(GXVertex, Normal), P.SrcFloats = 3;
      else if (G.Src == GX_TG_BINRM) P.SrcAt = offsetof(GXVertex, Binormal), P.SrcFloats = 3;
      else if (G.Src == GX_TG_TANGENT) P.SrcAt = offsetof(GXVertex, Tangent), P.SrcFloats = 3;
      else if (G.Src >= GX_TG_TEX0 && G.Src <= GX_TG_TEX7)
        P.SrcAt = uint16_t(offsetof(GXVertex, TexCoord) + (G.Src - GX_TG_TEX0) * 8), P.SrcFloats = 2;
      if (G.Type == GX_TG_MTX3x4 || G.Type == GX_TG_MTX2x4) {
        P.Kind = kMatrix, P.Rows = G.Type == GX_TG_MTX3x4 ? 3 : 2;
      } else if (G.Type == GX_TG_SRTG) {
        P.Kind = kColor, P.Color1 = G.Src == GX_TG_COLOR1;
      } else {
        // Emboss bump coordinates: the coordinate generated from the source, unshifted
        // (zero for one not generated yet).
        const uint32_t From = G.Src >= GX_TG_TEXCOORD0 && G.Src <= GX_TG_TEXCOORD6 ? G.Src - GX_TG_TEXCOORD0 : 0;
        P.Kind = kEmboss, P.From = uint8_t(From < T ? From : 8);
      }
      P.Normalize = G.Normalize;
      P.Post = nullptr;
      if (G.PostMtx != GX_PTIDENTITY && G.PostMtx >= GX_PTTEXMTX0 && G.PostMtx - GX_PTTEXMTX0 + 3 <= 64)
        P.Post = &S.PostMatrixMemory[G.PostMtx - GX_PTTEXMTX0];
    }
  }
};

void ProcessVertex(const GXState& S, const VertexPlan& Plan, const GXVertex& V, ClipVertex& Out) {
  for (uint32_t Zero = Plan.Zero; Zero; Zero &= Zero - 1) Out.Attr[__builtin_ctz(Zero)] = 0.0f;
  const double Pos[4] = {V.Position[0], V.Position[1], V.Position[2], 1.0};
  double Eye[3];
  Mul34<3>(MatrixRows(S, V.PosMtxIndex, 3), Pos, Eye);

  // GX's projection: six parameters; w is -z for perspective, 1 for orthographic.
  const Mtx44& P = S.Projection;
  if (Plan.Perspective) {
    Out.Clip[0] = P[0][0] * Eye[0] + P[0][2] * Eye[2];
    Out.Clip[1] = P[1][1] * Eye[1] + P[1][2] * Eye[2];
    Out.Clip[2] = P[2][2] * Eye[2] + P[2][3];
    Out.Clip[3] = -Eye[2];
  } else {
    Out.Clip[0] = P[0][0] * Eye[0] + P[0][3];
    Out.Clip[1] = P[1][1] * Eye[1] + P[1][3];
    Out.Clip[2] = P[2][2] * Eye[2] + P[2][3];
    Out.Clip[3] = 1.0;
  }

  // Colour channels: colour 0/1 and alpha 0/1. An unlit one is its material colour;
  // the normal is transformed only for a lit one.
  for (uint32_t K = 0; K < Plan.NumSlots; ++K) {
    const VertexPlan::Slot& Ch = Plan.Slots[K];
    const uint32_t Slot = Ch.Index;
    float* To = &Out.Attr[kColorAttr + Slot * 4];
#if defined(__SSE2__)
    if (!Ch.ColorLit && !Ch.AlphaLit && Ch.ColorFromVertex == Ch.AlphaFromVertex) {
      // Colour and alpha from the same four bytes: converted to floats together.
      const GXColor M = Ch.ColorFromVertex ? V.Color[Slot] : Ch.Mat;
      uint32_t Bytes;
      std::memcpy(&Bytes, &M, 4);
      const __m128i Zero = _mm_setzero_si128();
      const __m128i Words = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(Bytes)), Zero);
      _mm_storeu_ps(To, _mm_cvtepi32_ps(_mm_unpacklo_epi16(Words, Zero)));
      continue;
    }
#endif
    if (!Ch.ColorLit) {
      const GXColor M = Ch.ColorFromVertex ? V.Color[Slot] : Ch.Mat;
      To[0] = M.r, To[1] = M.g, To[2] = M.b;
    }
    if (!Ch.AlphaLit) To[3] = (Ch.AlphaFromVertex ? V.Color[Slot] : Ch.Mat).a;
    if (!Ch.ColorLit && !Ch.AlphaLit) continue;
    const GXChannelState& Color = S.Chan[Slot];
    const GXChannelState& Alpha = S.Chan[2 + Slot];
    double Nrm[3] = {0, 0, 0};
    const uint32_t NRow = V.PosMtxIndex;
    if (NRow + 3 <= 32)
      for (uint32_t R = 0; R < 3; ++R)
        Nrm[R] = S.NormalMemory[NRow + R][0] * V.Normal[0] + S.NormalMemory[NRow + R][1] * V.Normal[1] +
                 S.NormalMemory[NRow + R][2] * V.Normal[2];
    if (Color.Enable)
      for (uint32_t I = 0; I < 3; ++I) To[I] = LightComponent(S, Color, Slot, I, V, Eye, Nrm);
    if (Alpha.Enable) To[3] = LightComponent(S, Alpha, Slot, 3, V, Eye, Nrm);
  }

  // Texture coordinates.
  double Gen[8][3];
  for (uint32_t T = 0; T < Plan.NumGens; ++T) {
    const VertexPlan::Gen& G = Plan.Gens[T];
    double Src[4] = {0, 0, 1, 1};
    if (G.SrcFloats) {
      // Copies of fixed sizes, made inline.
      const uint8_t* At = reinterpret_cast<const uint8_t*>(&V) + G.SrcAt;
      float From[3];
      std::memcpy(From, At, 8);
      Src[0] = From[0], Src[1] = From[1];
      if (G.SrcFloats == 3) std::memcpy(&From[2], At + 8, 4), Src[2] = From[2];
    }
    double R[3] = {0, 0, 1};
    if (G.Kind == VertexPlan::kMatrix) {
      if (G.Rows == 3) Mul34<3>(MatrixRows(S, V.TexMtxIndex[T], 3), Src, R);
      else Mul34<2>(MatrixRows(S, V.TexMtxIndex[T], 2), Src, R);
    } else if (G.Kind == VertexPlan::kColor) {
      const uint32_t C = kColorAttr + (G.Color1 ? 4 : 0);
      R[0] = Out.Attr[C + 0] / 255.0, R[1] = Out.Attr[C + 1] / 255.0;
    } else if (G.From < 8) {
      R[0] = Gen[G.From][0], R[1] = Gen[G.From][1], R[2] = Gen[G.From][2];
    } else {
      R[0] = R[1] = R[2] = 0;
    }
    if (G.Normalize) {
      const double L = std::sqrt(Dot3(R, R));
      if (L > 0) R[0] /= L, R[1] /= L, R[2] /= L;
    }
    if (G.Post) {
      const double In[4] = {R[0], R[1], R[2], 1.0};
      Mul34<3>(G.Post, In, R);
    }
    for (uint32_t I = 0; I < 3; ++I) Gen[T][I] = R[I], Out.Attr[kTexAttr + T * 3 + I] = float(R[I]);
  }
}

// The attributes ProcessVertex makes for a draw: the colours of the lit channels the
// state has, and the generated coordinates.
uint32_t MadeAttrs(const GXState& S, uint32_t Lit) {
  uint32_t Made = 0;
  for (uint32_t Slot = 0; Slot < std::min<uint32_t>(S.NumChans, 2); ++Slot)
    if (Lit & (1u << Slot)) Made |= 0xFu << (kColorAttr + Slot * 4);
  for (uint32_t T = 0; T < std::min<uint32_t>(S.NumTexGens, 8); ++T) Made |= 7u << (kTexAttr + T * 3);
  return Made;
}

// Clipping

double PlaneDistance(const ClipVertex& V, uint32_t Plane) {
  const double* C = V.Clip;
  switch (Plane) {
    case 0: return C[3] + C[0];
    case 1: return C[3] - C[0];
    case 2: return C[3] + C[1];
    case 3: return C[3] - C[1];
    case 4: return C[3] + C[2];
    case 5: return -C[2];
    default: return C[3] - 1e-6;  // keeps w positive
  }
}
constexpr uint32_t kPlanes = 7;

// The clip coordinates and the attributes Attrs (bit per attribute) from A to B at T;
// the others are left unset.
ClipVertex Interpolate(const ClipVertex& A, const ClipVertex& B, double T, uint32_t Attrs) {
  ClipVertex R;
  for (uint32_t I = 0; I < 4; ++I) R.Clip[I] = A.Clip[I] + (B.Clip[I] - A.Clip[I]) * T;
  for (; Attrs; Attrs &= Attrs - 1) {
    const uint32_t I = uint32_t(__builtin_ctz(Attrs));
    R.Attr[I] = float(A.Attr[I] + (B.Attr[I] - A.Attr[I]) * T);
  }
  return R;
}

// Sutherland-Hodgman over the frustum: Poly becomes the clipped polygon, its
// attributes Attrs interpolated.
void ClipPolygon(std::vector<ClipVertex>& Poly, std::vector<ClipVertex>& Scratch, uint32_t Attrs) {
  for (uint32_t Plane = 0; Plane < kPlanes && !Poly.empty(); ++Plane) {
    // A plane every vertex lies inside keeps the polygon as it is: no copy.
    bool Inside = true;
    for (const ClipVertex& V : Poly) Inside = Inside && PlaneDistance(V, Plane) >= 0;
    if (Inside) continue;
    Scratch.clear();
    for (size_t I = 0; I < Poly.size(); ++I) {
      const ClipVertex& A = Poly[I];
      const ClipVertex& B = Poly[(I + 1) % Poly.size()];
      const double Da = PlaneDistance(A, Plane), Db = PlaneDistance(B, Plane);
      if (Da >= 0) Scratch.push_back(A);
      if ((Da >= 0) != (Db >= 0)) Scratch.push_back(Interpolate(A, B, Da / (Da - Db), Attrs));
    }
    Poly.swap(Scratch);
  }
}

// Rasterising

struct PreparedTriangle;
struct TriangleList;
struct PixelProgram;
struct MapInfo;

struct DrawContext {
  const GXState& S;
  const std::array<std::optional<GXTexelReader>, GX_MAX_TEXMAP>& Maps;
  GXEmbeddedFrameBuffer& Efb;
  int32_t ClipLeft, ClipTop, ClipRight, ClipBottom;  // pixels drawn: [Left, Right) x [Top, Bottom)
  TriangleList* Triangles;                           // set up, in drawing order
  const PixelProgram* Program;                       // the state's pixel program
  const MapInfo* MapInfos;                           // the maps as the program reads them
  uint32_t Attrs;                                    // the attributes a triangle's planes need
  bool Chain;  // the program is a chain (ShadeRunChain)
  // The pixel loops take their AVX2 forms (GXSoftUseWideVectors): the same values,
  // more pixels at a time.
  bool Wide = false;
  // The coordinates (bit per coordinate) that a map read with a level of detail
  // takes: only their derivatives are worked out.
  uint32_t LodCoords = ~0u;
};

// R's attributes past the live ones are never read: they are left as they are.
void ToScreen(const DrawContext& Ctx, const ClipVertex& V, ScreenVertex& R) {
  const GXState& S = Ctx.S;
  const double InvW = 1.0 / V.Clip[3];
  const double Nx = V.Clip[0] * InvW, Ny = V.Clip[1] * InvW, Nz = V.Clip[2] * InvW;
  const double Left = S.Viewport[0], Top = S.Viewport[1], Width = S.Viewport[2], Height = S.Viewport[3];
  const double X = Left + Width * 0.5 * (1.0 + Nx);
  const double Y = Top + Height * 0.5 * (1.0 - Ny);
  auto Snap = [](double P) {
    // std::llround of the clamped value, inline: half-way rounds away from zero (a
    // value of 2^20 at most, so the fraction left by the truncation is exact).
    const double V = std::clamp(P, -65536.0, 65536.0) * 16.0;
    if (V != V) return int64_t(std::llround(V));
    const int64_t T = int64_t(V);
    const double F = V - double(T);
    return T + int64_t(F >= 0.5) - int64_t(F <= -0.5);
  };
  R.X16 = Snap(X), R.Y16 = Snap(Y);
  const double Near = S.Viewport[4], Far = S.Viewport[5];
  const double Z = ((Far + Nz * (Far - Near)) * S.ZScale + S.ZOffset) * 16777215.0;
  R.Z = std::clamp(Z, 0.0, 16777215.0);
  R.InvW = InvW;
  // The attributes the triangle's planes are made from (PrepareTriangle), alone.
  uint32_t Live = Ctx.Attrs;
#if defined(__SSE2__)
  // Four at a time where an aligned four are all live (a colour, most of a few
  // coordinates): the same conversions and products, two lanes a step.
  static_assert(kNumAttrs % 4 == 0);
  const __m128d W = _mm_set1_pd(InvW);
  for (uint32_t Fours = Live & (Live >> 1) & (Live >> 2) & (Live >> 3) & 0x11111111u; Fours; Fours &= Fours - 1) {
    const uint32_t I = uint32_t(__builtin_ctz(Fours));
    const __m128 A = _mm_loadu_ps(&V.Attr[I]);
    _mm_storeu_pd(&R.AttrW[I], _mm_mul_pd(_mm_cvtps_pd(A), W));
    _mm_storeu_pd(&R.AttrW[I + 2], _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(A, A)), W));
    Live &= ~(0xFu << I);
  }
#endif
  for (; Live; Live &= Live - 1) {
    const uint32_t I = uint32_t(__builtin_ctz(Live));
    R.AttrW[I] = V.Attr[I] * InvW;
  }
}

// A value linear in screen space: V(x, y) = V0 + Dx (x - x0) + Dy (y - y0).
struct Plane {
  double V0, Dx, Dy;
  double At(double X, double Y) const { return V0 + Dx * X + Dy * Y; }
};

// The terms every plane of a triangle shares: its second and third vertices from
// the first, the determinant, and the first's place.
struct PlaneBasis {
  double X1, Y1, X2, Y2, Det, X0, Y0;
  explicit PlaneBasis(const ScreenVertex* const V[3])
      : X1(double(V[1]->X16 - V[0]->X16) / 16.0), Y1(double(V[1]->Y16 - V[0]->Y16) / 16.0),
        X2(double(V[2]->X16 - V[0]->X16) / 16.0), Y2(double(V[2]->Y16 - V[0]->Y16) / 16.0),
        Det(X1 * Y2 - X2 * Y1), X0(double(V[0]->X16) / 16.0), Y0(double(V[0]->Y16) / 16.0) {}

  Plane Make(double A0, double A1, double A2) const {
    Plane P;
#if defined(__SSE2__)
    // Dx and Dy side by side, one division for both (the same sums, lane by lane).
    const __m128d D = _mm_sub_pd(_mm_set_pd(A2, A1), _mm_set1_pd(A0));  // A1 - A0, A2 - A0
    const __m128d Swapped = _mm_shuffle_pd(D, D, 1);
    const __m128d N = _mm_sub_pd(_mm_mul_pd(D, _mm_set_pd(X1, Y2)), _mm_mul_pd(Swapped, _mm_set_pd(X2, Y1)));
    const __m128d G = _mm_div_pd(N, _mm_set1_pd(Det));
    P.Dx = _mm_cvtsd_f64(G), P.Dy = _mm_cvtsd_f64(_mm_unpackhi_pd(G, G));
#else
    P.Dx = ((A1 - A0) * Y2 - (A2 - A0) * Y1) / Det;
    P.Dy = ((A2 - A0) * X1 - (A1 - A0) * X2) / Det;
#endif
    // Relative to the frame buffer's origin.
    P.V0 = A0 - P.Dx * X0 - P.Dy * Y0;
    return P;
  }
};

// The per-triangle set-up the pixel loop reads.
struct TriangleSetup {
  Plane Z, InvW;
  Plane Attr[kNumAttrs];
};

// Per-pixel texture coordinate (texels of map Map at level 0) and its LOD.
struct StageCoord {
  double U, V;
  double Ux, Vx, Uy, Vy;  // texels per pixel along x and y
};

// A coordinate's s/q and t/q at a pixel, and the numerators of their derivatives
// over QQ = q^2 (along x and y); One when q is exactly 1 (nothing is divided).
struct CoordTerms {
  double S, T;
  double Sx, Sy, Tx, Ty, QQ;
  bool One;
  double Over(double N) const { return One ? N : N / QQ; }
};

inline CoordTerms CoordTermsAt(const TriangleSetup& T, uint32_t Coord, double X, double Y) {
  const Plane& Ps = T.Attr[kTexAttr + Coord * 3];
  const Plane& Pt = T.Attr[kTexAttr + Coord * 3 + 1];
  // s/q and t/q from the perspective-correct s, t, q; a q of 0 (a 3x4 generator
  // whose last row is empty) leaves s and t unprojected.
  const double Sw = Ps.At(X, Y), Tw = Pt.At(X, Y);
  const double OwnQ = T.Attr[kTexAttr + Coord * 3 + 2].At(X, Y);
  const bool NoQ = OwnQ == 0;
  const Plane& Pq = NoQ ? T.InvW : T.Attr[kTexAttr + Coord * 3 + 2];
  const double AtQ = NoQ ? T.InvW.At(X, Y) : OwnQ;
  const double Q = AtQ != 0 ? AtQ : 1e-30;
  // A q of exactly 1 (no perspective) divides by nothing: the quotients are their
  // numerators, bit for bit.
  const bool One = Q == 1.0;
  auto Over = [One](double N, double D) { return One ? N : N / D; };
  // Derivatives of (s/q) and (t/q): quotient rule over the planes (the 1/w cancels).
  return {Over(Sw, Q),          Over(Tw, Q),          Ps.Dx * Q - Sw * Pq.Dx, Ps.Dy * Q - Sw * Pq.Dy,
          Pt.Dx * Q - Tw * Pq.Dx, Pt.Dy * Q - Tw * Pq.Dy, Q * Q, One};
}

inline StageCoord TexCoordAt(const TriangleSetup& T, uint32_t Coord, double X, double Y, double Width,
                             double Height) {
  if (Coord >= 8) return {0, 0, 0, 0, 0, 0};
  const CoordTerms C = CoordTermsAt(T, Coord, X, Y);
  const double DsDx = C.Over(C.Sx), DsDy = C.Over(C.Sy), DtDx = C.Over(C.Tx), DtDy = C.Over(C.Ty);
  StageCoord R;
  R.U = C.S * Width, R.V = C.T * Height;
  R.Ux = DsDx * Width, R.Vx = DtDx * Height, R.Uy = DsDy * Width, R.Vy = DtDy * Height;
  return R;
}

// Indirect offsets and texturing of every stage for one pixel.
// A pixel's generated coordinates, each worked out once however many stages read it.
class PixelCoords {
public:
  PixelCoords(const TriangleSetup& T, double X, double Y) : T(T), X(X), Y(Y) {}

  // TexCoordAt of the coordinate, in texels of a Width x Height map.
  StageCoord At(uint32_t Coord, double Width, double Height) {
    if (Coord >= 8) return TexCoordAt(T, Coord, X, Y, Width, Height);
    if (!(Known & (1u << Coord))) {
      Unit[Coord] = TexCoordAt(T, Coord, X, Y, 1.0, 1.0);
      Known |= 1u << Coord;
    }
    const StageCoord& C = Unit[Coord];
    return {C.U * Width, C.V * Height, C.Ux * Width, C.Vx * Height, C.Uy * Width, C.Vy * Height};
  }

private:
  const TriangleSetup& T;
  double X, Y;
  uint32_t Known = 0;
  StageCoord Unit[8];
};

void TexturePixel(const DrawContext& Ctx, const TriangleSetup& T, double X, double Y, GXSoftTevInputs& In) {
  const GXState& S = Ctx.S;
  PixelCoords Coords(T, X, Y);
  // The last level of detail's log, for stages that read maps at the same rate.
  double LastRho = -1.0;
  int32_t LastLog16 = 0;
  const uint32_t Stages = std::clamp<uint32_t>(S.NumTevStages, 1, GX_MAX_TEVSTAGE);
  // Indirect texels (S, T, U from alpha, blue, green).
  int32_t Ind[4][3] = {};
  for (uint32_t I = 0; I < std::min<uint32_t>(S.NumIndStages, 4); ++I) {
    const uint32_t Map = S.IndOrderMap[I];
    if (Map >= GX_MAX_TEXMAP || !Ctx.Maps[Map]) continue;
    const GXTexelReader& R = *Ctx.Maps[Map];
    StageCoord C = Coords.At(S.IndOrderCoord[I], R.Fields().Width, R.Fields().Height);
    C.U /= double(1u << std::min<uint32_t>(S.IndScaleS[I], 8));
    C.V /= double(1u << std::min<uint32_t>(S.IndScaleT[I], 8));
    const GXColor Tx = GXSoftSample(R, C.U, C.V, GXSoftComputeLod(R, 0.0));
    Ind[I][0] = Tx.a, Ind[I][1] = Tx.b, Ind[I][2] = Tx.g;
  }
  double PrevU = 0, PrevV = 0;
  for (uint32_t N = 0; N < Stages; ++N) {
    const GXTevStageState& St = S.Tev[N];
    In.Tex[N] = {0, 0, 0, 0};
    In.Bump[N] = 0;
    const uint32_t Map = St.TexMap;
    const bool HasMap = St.TexEnabled && Map < GX_MAX_TEXMAP && Ctx.Maps[Map].has_value();
    const double Width = HasMap ? Ctx.Maps[Map]->Fields().Width : 1.0;
    const double Height = HasMap ? Ctx.Maps[Map]->Fields().Height : 1.0;
    StageCoord C = Coords.At(St.TexCoord, Width, Height);
    const bool Indirect = St.IndMtx != GX_ITM_OFF || St.IndAddPrev || St.IndWrapS != GX_ITW_OFF ||
                          St.IndWrapT != GX_ITW_OFF || St.IndBias != GX_ITB_NONE || St.IndAlpha != GX_ITBA_OFF;
    if (Indirect && St.IndStage < 4 && St.IndStage < S.NumIndStages) {
      // The stage's own coordinate wraps first (0 keeps none of it).
      auto Wrap = [](double V, uint32_t W) {
        if (W == GX_ITW_OFF) return V;
        if (W >= GX_ITW_0) return 0.0;
        const double Size = double(256u >> (W - 1));
        return V - std::floor(V / Size) * Size;
      };
      C.U = Wrap(C.U, St.IndWrapS), C.V = Wrap(C.V, St.IndWrapT);
      // The offset: the texel's components in the format's bits, biased, through the
      // matrix with its scale exponent.
      const uint32_t Bits = GXSoftIndirectBits(St.IndFormat);
      int32_t O[3];
      for (uint32_t I = 0; I < 3; ++I) {
        O[I] = Ind[St.IndStage][I] & ((1 << Bits) - 1);
        if (St.IndBias & (1u << I)) O[I] += St.IndFormat == GX_ITF_8 ? -128 : 1;
      }
      if (St.IndAlpha != GX_ITBA_OFF) {
        const uint8_t Component = uint8_t(Ind[St.IndStage][St.IndAlpha - GX_ITBA_S]);
        In.Bump[N] = St.Channel == GX_ALPHA_BUMPN ? GXSoftBumpAlphaNormalised(St.IndFormat, Component)
                                                  : GXSoftBumpAlpha(St.IndFormat, Component);
      }
      double Du = 0, Dv = 0;
      const uint32_t MtxId = St.IndMtx;
      const uint32_t Which = (MtxId & 3) - 1;  // matrix 0..2
      if ((MtxId & 3) != 0 && Which < 3) {
        const GXIndMtxState& M = S.IndMtx[Which];
        const double Scale = std::ldexp(1.0, M.ScaleExp);
        if (MtxId < GX_ITM_S0) {
          Du = (M.M[0][0] * O[0] + M.M[0][1] * O[1] + M.M[0][2] * O[2]) * Scale;
          Dv = (M.M[1][0] * O[0] + M.M[1][1] * O[1] + M.M[1][2] * O[2]) * Scale;
        } else {
          // Dynamic forms: the S or T offset times the stage's own generated
          // coordinate (as generated, not in texels), in 1/16 texel.
          const double Ref = MtxId < GX_ITM_T0 ? O[0] : O[1];
          const StageCoord Own = Coords.At(St.TexCoord, 1.0, 1.0);
          Du = Ref * Own.U / 16.0 * Scale, Dv = Ref * Own.V / 16.0 * Scale;
        }
      }
      C.U += Du, C.V += Dv;
      if (St.IndAddPrev) C.U += PrevU, C.V += PrevV;
    }
    PrevU = C.U, PrevV = C.V;
    if (HasMap) {
      const GXTexelReader& R = *Ctx.Maps[Map];
      const double Rho = GXSoftLodRho(R.Fields(), C.Ux, C.Vx, C.Uy, C.Vy);
      if (Rho != LastRho) LastRho = Rho, LastLog16 = GXSoftLodLog16(Rho);
      In.Tex[N] = GXSoftSample(R, C.U, C.V, GXSoftBiasLod(R, LastLog16));
    }
  }
}

inline GXColor Quantize(uint32_t PixelFmt, GXColor C) {
  auto Q = [](uint8_t V, uint32_t Bits) { const uint32_t H = V >> (8 - Bits); return uint8_t((H << (8 - Bits)) | (H >> (2 * Bits - 8))); };
  if (PixelFmt == GX_PF_RGBA6_Z24) return {Q(C.r, 6), Q(C.g, 6), Q(C.b, 6), Q(C.a, 6)};
  if (PixelFmt == GX_PF_RGB565_Z16) return {Q(C.r, 5), Q(C.g, 6), Q(C.b, 5), C.a};
  return C;
}

void ShadePixel(const DrawContext& Ctx, const TriangleSetup& T, int32_t Px, int32_t Py) {
  const GXState& S = Ctx.S;
  GXEmbeddedFrameBuffer& Efb = Ctx.Efb;
  const double X = Px + 0.5, Y = Py + 0.5;
  const uint32_t Z = uint32_t(std::clamp(std::floor(T.Z.At(X, Y) + 0.5), 0.0, 16777215.0));
  const bool ZOn = S.ZCompareEnable != 0;
  const bool Early = ZOn && S.ZCompareBeforeTex;
  if (ZOn && !GXSoftCompare(S.ZCompareFunc, Z, Efb.GetDepth(uint32_t(Px), uint32_t(Py)))) return;
  // Depth before texturing is written without waiting for the alpha test.
  if (Early && S.ZUpdateEnable) Efb.SetDepth(uint32_t(Px), uint32_t(Py), Z);

  const double InvW = T.InvW.At(X, Y);
  const double W = InvW != 0 ? 1.0 / InvW : 0.0;
  GXSoftTevInputs In;
  for (uint32_t Slot = 0; Slot < 2; ++Slot) {
    // A channel the state does not have carries zeros.
    if (Slot >= S.NumChans) {
      In.Ras[Slot] = {0, 0, 0, 0};
      continue;
    }
    uint8_t C[4];
    for (uint32_t I = 0; I < 4; ++I)
      C[I] = uint8_t(std::clamp(std::floor(T.Attr[kColorAttr + Slot * 4 + I].At(X, Y) * W + 0.5), 0.0, 255.0));
    In.Ras[Slot] = {C[0], C[1], C[2], C[3]};
  }
  TexturePixel(Ctx, T, X, Y, In);
  GXSoftTevValue Regs[4];
  for (uint32_t R = 0; R < 4; ++R)
    Regs[R] = {{S.TevReg[R].r, S.TevReg[R].g, S.TevReg[R].b, S.TevReg[R].a}};
  GXColor C = GXSoftRunTev(S, In, Regs);
  C = GXSoftFog(S, C, W, Z / 16777215.0);
  if (!GXSoftAlphaTest(S, C.a)) return;
  if (ZOn && !Early && S.ZUpdateEnable) Efb.SetDepth(uint32_t(Px), uint32_t(Py), Z);

  const bool DstAlpha = S.PixelFmt == GX_PF_RGBA6_Z24;
  GXColor Old = Efb.GetColor(uint32_t(Px), uint32_t(Py));
  GXColor Dst = Old;
  if (!DstAlpha) Dst.a = 255;
  GXColor Out = Quantize(S.PixelFmt, GXSoftBlend(S, C, Dst));
  if (S.ColorUpdate) Old.r = Out.r, Old.g = Out.g, Old.b = Out.b;
  if (S.AlphaUpdate && DstAlpha) Old.a = Out.a;
  Efb.SetColor(uint32_t(Px), uint32_t(Py), Old);
}

// Whether this processor runs AVX2 code (the wide pixel loops are built for it with
// the target attribute, never with fused multiply-add, so their sums round as the
// SSE2 forms' do).
bool ProcessorHasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

// The split threshold and the pixel path (GXSoftSetThreads, GXSoftUsePixelPrograms,
// GXSoftUseWideVectors).
struct Threading {
  uint64_t MinPixels = kGXSoftSplitPixels;
  bool PixelPrograms = true;
  bool Wide = ProcessorHasAvx2();
};
Threading& Settings() {
  static Threading S;
  return S;
}

// The draw's pixel program
//
// What a draw state asks of each pixel, worked out once and kept while the state
// holds: every TEV input as a slot of the pixel's value bank, the swaps, konst colours
// and register start values, the alpha test as a table and the blend as a kind. A
// span's pixels then run these lists with no look at the state and no call per pixel
// (the general sampler, fog and blends other than source-alpha aside). It gives the
// same pixels as ShadePixel; a state with an indirect stage takes ShadePixel.

// The pixel's value bank: the four registers, the stage's texel and rasterised colour
// (after their swaps), the constants, then each stage's konst colour.
constexpr uint8_t kBankRegs = 0, kBankTex = 16, kBankRas = 20, kBankOne = 24, kBankHalf = 25, kBankZero = 26,
                  kBankKonst = 27;
constexpr uint32_t kBankSize = kBankKonst + 4 * GX_MAX_TEVSTAGE;

enum CombinerForm : uint8_t { kFormGeneral, kFormPlain, kFormProduct };

struct CompiledCombiner {
  uint8_t In[4][3];  // bank slots of a, b, c, d for red, green, blue (alpha: the first)
  uint8_t Op, Out;
  // The form: the general rule, d + lerp (add, no bias, no scale), or b x c' alone
  // (d + lerp with a and d zero: always in 0 ... 255, so never clamped).
  uint8_t Form;
  int32_t Bias, Mul, Shift, Lo, Hi;
};

struct CompiledStage {
  int32_t Map;     // the texture map read, -1 for none
  uint32_t Coord;  // the coordinate it is read at; 8 for none (zero)
  uint8_t TexSwap[4], RasSwap[4];
  bool TexSwapIdentity, RasSwapIdentity;
  // The colour channel it gets (0, 1; -1 for zero), with the swap as one number: the
  // stages that take the same one share the bank's copy.
  int32_t Ras;
  CompiledCombiner Color, Alpha;
};

// ShadeRunChain's 16-bit lanes as the compiler's vector types: eight (two pixels) in
// the SSE2 form, sixteen (four) in the AVX2 one, where a function built for AVX2 takes
// them in one register (as D4 for PrepareRun).
using U16x8 = uint16_t __attribute__((vector_size(16)));
using U16x16 = uint16_t __attribute__((vector_size(32)));
using S16x8 = int16_t __attribute__((vector_size(16)));
using S16x16 = int16_t __attribute__((vector_size(32)));

// A chain stage's masks, constants, scale and Hi (ChainStage::Packed) in lanes V.
template <class V> struct ChainMasks {
  V Tex[4], Ras[4], Prev[4], Const[4], Mul, Hi;
};

// A stage of a chain (PixelProgram::Chain) as ShadeRunChain works it, on four lanes
// (alpha, green, red, blue): each of the inputs a, b, c, d of a lane is its texel's
// component, its rasterised colour's, the previous register's or a constant (zero,
// one, a half, a konst colour or a register no stage writes), picked by masks; the
// result is (d + lerp) x scale, at most Hi. Without Lerps the lerp is zero in every
// lane (a zero, and b or c zero: (0 + 128) >> 8).
struct ChainStage {
  int32_t Tex[4][4], Ras[4][4], Prev[4][4], Const[4][4];
  float Scale[4];
  int32_t Hi[4];
  bool ReadsTex, ReadsRas, ReadsPrev, TakesA, Lerps;
#if defined(__SSE2__)
  // The masks, constants, the scale (doubled: ShadeRunChain halves it) and Hi as
  // ShadeRunChain's 16-bit lanes of two pixels, made once with the program.
  ChainMasks<U16x8> Packed;
#endif
#if defined(GX_SOFT_AVX2)
  ChainMasks<U16x16> Wide;  // Packed in both halves, for ShadeRunChainWide
#endif
};

#if defined(__SSE2__)
// Four 32-bit lanes (each in 0 ... 32767, or a mask) as 16-bit lanes, for both pixels
// of a register.
inline __m128i PairLanes(const int32_t* V) {
  const __m128i L = _mm_loadu_si128(reinterpret_cast<const __m128i*>(V));
  return _mm_packs_epi32(L, L);
}

// Input N (a, b, c or d) of a chain stage on a register of pixels (ShadeRunChain's
// lanes): the masked texel, rasterised colour, previous register (a, b and c take its
// low byte, PrevLow, d all of it) and constant. A source the stage does not read has
// masks of zero (CompileChainStage), so every source is masked without a test.
template <class V>
[[gnu::always_inline]] inline void ChainInput(const ChainMasks<V>& K, uint32_t N, const V& Tex, const V& Ras,
                                              const V& Prev, const V& PrevLow, V& In) {
  In = K.Const[N] | (K.Tex[N] & Tex) | (K.Ras[N] & Ras) | (K.Prev[N] & (N == 3 ? Prev : PrevLow));
}

// One stage of a chain on a register of pixels, by ShadeRunChain's rule: the lerp of
// inputs a, b and c, then (d + lerp) x scale, halved, at most Hi (a signed compare:
// Signed is V's lanes as int16_t).
template <class V, class Signed>
[[gnu::always_inline]] inline void RunChainStage(const ChainStage& L, const ChainMasks<V>& K, const V& Tex,
                                                 const V& Ras, V& Prev) {
  const V PrevLow = Prev & 0xFF;
  V Lerp = {}, D;
  if (L.Lerps) {
    V A, B, C;
    ChainInput(K, 1, Tex, Ras, Prev, PrevLow, B), ChainInput(K, 2, Tex, Ras, Prev, PrevLow, C);
    const V Cp = C + (C >> 7);
    V Sum = B * Cp + 128;
    if (L.TakesA) ChainInput(K, 0, Tex, Ras, Prev, PrevLow, A), Sum += A * (256 - Cp);
    Lerp = Sum >> 8;
  }
  ChainInput(K, 3, Tex, Ras, Prev, PrevLow, D);
  const Signed X = Signed(((D + Lerp) * K.Mul) >> 1), Hi = Signed(K.Hi);
  Prev = V(X < Hi ? X : Hi);
}
#endif

enum BlendKind : uint8_t { kBlendSource, kBlendSrcAlpha, kBlendGeneral };

struct PixelProgram {
  bool Fast = false;
  uint32_t Stages = 1, NumChans = 0, CoordMask = 0;
  uint32_t LiveAttrs = 0;  // the attributes a triangle's set-up needs planes for
  // The colour channels a stage reads (bit per channel), and LiveAttrs without the
  // channels none reads: what the span loop needs.
  uint32_t RasMask = 0, SpanAttrs = 0;
  bool ReadsRegs = false;  // a stage takes a register as an input (the bank's are reset per pixel)
  // Every stage is of the form ShadeRunChain runs (CompileChainStage), as Chains.
  bool Chain = false;
  ChainStage Chains[GX_MAX_TEVSTAGE] = {};
  // Every pixel the draw writes gets one colour, FlatColor: the stages read no
  // texel and no rasterised colour and there is no fog, or nothing of the colour is
  // written and every alpha passes its test (a depth-only draw). ShadeSpan then
  // writes each pixel that passes the depth test at once, with no run.
  bool Flat = false;
  GXColor FlatColor = {0, 0, 0, 0};
  // A flat draw that writes no colour byte: its pixels only test depth, and write it
  // when DepthWrites (depth on and updated, and written before texturing or with an
  // alpha that passes its test). ShadeSpan works its spans in lanes (DepthSpan).
  bool DepthOnly = false, DepthWrites = false;
  bool ZOn = false, ZEarly = false, ZUpdate = false;
  // The depth compare as three bits, whether it passes below, at and above the
  // stored depth (the compare's own number: GX_LESS 1, GX_EQUAL 2, GX_GREATER 4).
  uint8_t ZPass = GX_ALWAYS;
  bool Fog = false, DstAlpha = false, ColorUpdate = false, AlphaUpdate = false;
  bool ReadsW = false;  // a run's pixels need w: a stage reads a colour channel, or fog
  bool WritesColor = false;  // a colour write changes a byte: colour, or alpha where the target keeps it
  uint8_t Blend = kBlendSource, PixelFmt = 0;
  bool AlphaPass[256] = {};
  bool AlphaAlways = false;  // every alpha passes the test
  int32_t Bank[kBankSize] = {};  // register start values, constants and konst colours
  CompiledStage St[GX_MAX_TEVSTAGE] = {};
};

uint8_t ColorSlot(uint32_t Arg, uint32_t I, uint32_t Stage) {
  switch (Arg) {
    case GX_CC_CPREV: return uint8_t(kBankRegs + I);
    case GX_CC_APREV: return kBankRegs + 3;
    case GX_CC_C0: return uint8_t(kBankRegs + 4 + I);
    case GX_CC_A0: return kBankRegs + 7;
    case GX_CC_C1: return uint8_t(kBankRegs + 8 + I);
    case GX_CC_A1: return kBankRegs + 11;
    case GX_CC_C2: return uint8_t(kBankRegs + 12 + I);
    case GX_CC_A2: return kBankRegs + 15;
    case GX_CC_TEXC: return uint8_t(kBankTex + I);
    case GX_CC_TEXA: return kBankTex + 3;
    case GX_CC_RASC: return uint8_t(kBankRas + I);
    case GX_CC_RASA: return kBankRas + 3;
    case GX_CC_ONE: return kBankOne;
    case GX_CC_HALF: return kBankHalf;
    case GX_CC_KONST: return uint8_t(kBankKonst + Stage * 4 + I);
    default: return kBankZero;
  }
}
uint8_t AlphaSlot(uint32_t Arg, uint32_t Stage) {
  switch (Arg) {
    case GX_CA_APREV: return kBankRegs + 3;
    case GX_CA_A0: return kBankRegs + 7;
    case GX_CA_A1: return kBankRegs + 11;
    case GX_CA_A2: return kBankRegs + 15;
    case GX_CA_TEXA: return kBankTex + 3;
    case GX_CA_RASA: return kBankRas + 3;
    case GX_CA_KONST: return uint8_t(kBankKonst + Stage * 4 + 3);
    default: return kBankZero;
  }
}

CompiledCombiner CompileCombiner(const GXTevCombiner& C, bool Alpha, uint32_t Stage) {
  CompiledCombiner R{};
  for (uint32_t K = 0; K < 4; ++K)
    for (uint32_t I = 0; I < 3; ++I) R.In[K][I] = Alpha ? AlphaSlot(C.In[K], Stage) : ColorSlot(C.In[K], I, Stage);
  R.Op = C.Op;
  R.Out = C.Out & 3;
  R.Bias = C.Bias == GX_TB_ADDHALF ? 128 : C.Bias == GX_TB_SUBHALF ? -128 : 0;
  R.Mul = C.Scale == GX_CS_SCALE_2 ? 2 : C.Scale == GX_CS_SCALE_4 ? 4 : 1;
  R.Shift = C.Scale == GX_CS_DIVIDE_2 ? 1 : 0;
  const bool Plain = C.Op == GX_TEV_ADD && R.Bias == 0 && R.Mul == 1 && R.Shift == 0;
  const bool AZero = R.In[0][0] == kBankZero && R.In[0][1] == kBankZero && R.In[0][2] == kBankZero;
  const bool DZero = R.In[3][0] == kBankZero && R.In[3][1] == kBankZero && R.In[3][2] == kBankZero;
  R.Form = !Plain ? kFormGeneral : AZero && DZero ? kFormProduct : kFormPlain;
  R.Lo = C.Clamp ? 0 : -1024;
  R.Hi = C.Clamp ? 255 : 1023;
  return R;
}

// True when a stage offsets or wraps its coordinate from an indirect texel (what
// TexturePixel's indirect branch does).
bool StageIsIndirect(const GXState& S, const GXTevStageState& St) {
  const bool Indirect = St.IndMtx != GX_ITM_OFF || St.IndAddPrev || St.IndWrapS != GX_ITW_OFF ||
                        St.IndWrapT != GX_ITW_OFF || St.IndBias != GX_ITB_NONE || St.IndAlpha != GX_ITBA_OFF;
  return Indirect && St.IndStage < 4 && St.IndStage < S.NumIndStages;
}

// The lane of each component r, g, b, a in a chain's lanes (alpha, green, red, blue).
constexpr uint32_t kChainLane[4] = {2, 1, 3, 0};

// A stage as a chain's stage, when its combiners are of the form the lanes work:
// d + lerp(a, b, c), added without bias, scaled, into the previous register, each
// input a constant or the component of the lane's own channel (the texel unswapped,
// the rasterised colour unswapped, the previous register); every value then stays
// at 0 and above. PrevAsD is set when a d takes the previous register.
bool CompileChainStage(const PixelProgram& P, const CompiledStage& St, ChainStage& L, bool& PrevAsD) {
  L = ChainStage{};
  auto Combiner = [&](const CompiledCombiner& K, uint32_t Channels, uint32_t First) {
    if (K.Op != GX_TEV_ADD || K.Bias != 0 || K.Out != 0) return false;
    for (uint32_t I = 0; I < Channels; ++I) {
      const uint32_t Component = First + I, Lane = kChainLane[Component];
      L.Scale[Lane] = float(K.Mul) / float(1 << K.Shift);
      L.Hi[Lane] = K.Hi;
      for (uint32_t In = 0; In < 4; ++In) {
        const uint8_t Slot = K.In[In][I];
        if (In == 0 && Slot != kBankZero) L.TakesA = true;
        if (Slot == kBankTex + Component) {
          if (St.Map < 0) continue;  // no map: a zero texel
          if (St.Coord >= 8 || !St.TexSwapIdentity) return false;
          L.Tex[In][Lane] = -1, L.ReadsTex = true;
        } else if (Slot == kBankRas + Component) {
          if (St.Ras < 0) continue;  // no channel: zero
          if (!St.RasSwapIdentity) return false;
          L.Ras[In][Lane] = -1, L.ReadsRas = true;
        } else if (Slot == kBankRegs + Component) {
          L.Prev[In][Lane] = -1, L.ReadsPrev = true;
          PrevAsD = PrevAsD || In == 3;
        } else if (Slot >= kBankRegs + 4 && Slot < kBankTex) {
          // A register no stage writes: its start value.
          if (In == 3 && P.Bank[Slot] < 0) return false;
          L.Const[In][Lane] = In == 3 ? P.Bank[Slot] : P.Bank[Slot] & 0xFF;
        } else if (Slot >= kBankOne) {
          L.Const[In][Lane] = P.Bank[Slot];
        } else {
          return false;  // another channel's component, or a register a stage writes
        }
      }
    }
    return true;
  };
  if (!Combiner(St.Color, 3, 0) || !Combiner(St.Alpha, 1, 3)) return false;
  auto Zero = [&L](uint32_t In, uint32_t Lane) {
    return !L.Tex[In][Lane] && !L.Ras[In][Lane] && !L.Prev[In][Lane] && !L.Const[In][Lane];
  };
  L.Lerps = L.TakesA;
  for (uint32_t Lane = 0; Lane < 4; ++Lane) L.Lerps = L.Lerps || (!Zero(1, Lane) && !Zero(2, Lane));
#if defined(__SSE2__)
  for (uint32_t K = 0; K < 4; ++K) {
    L.Packed.Tex[K] = U16x8(PairLanes(L.Tex[K])), L.Packed.Ras[K] = U16x8(PairLanes(L.Ras[K]));
    L.Packed.Prev[K] = U16x8(PairLanes(L.Prev[K])), L.Packed.Const[K] = U16x8(PairLanes(L.Const[K]));
  }
  // x scale as x (2 scale), then a half.
  int32_t Twice[4];
  for (uint32_t K = 0; K < 4; ++K) Twice[K] = int32_t(L.Scale[K] * 2.0f);
  L.Packed.Mul = U16x8(PairLanes(Twice)), L.Packed.Hi = U16x8(PairLanes(L.Hi));
#endif
#if defined(GX_SOFT_AVX2)
  static_assert(sizeof L.Wide == 2 * sizeof L.Packed);
  const uint8_t* const Packed = reinterpret_cast<const uint8_t*>(&L.Packed);
  uint8_t* const Wide = reinterpret_cast<uint8_t*>(&L.Wide);
  for (size_t K = 0; K < sizeof L.Packed; K += 16) {
    std::memcpy(Wide + 2 * K, Packed + K, 16);
    std::memcpy(Wide + 2 * K + 16, Packed + K, 16);
  }
#endif
  return true;
}

void CompileFlat(PixelProgram& P);

void CompileProgram(const GXState& S, PixelProgram& P) {
  P = PixelProgram{};
  P.Stages = std::clamp<uint32_t>(S.NumTevStages, 1, GX_MAX_TEVSTAGE);
  P.NumChans = std::min<uint32_t>(S.NumChans, 2);
  P.Fast = true;
  // Planes: depth and 1/w always, the colours the channels give, the coordinates any
  // stage or indirect stage reads.
  P.LiveAttrs = 0;
  for (uint32_t Slot = 0; Slot < P.NumChans; ++Slot) P.LiveAttrs |= 0xFu << (kColorAttr + Slot * 4);
  auto LiveCoord = [&P](uint32_t Coord) {
    if (Coord < 8) P.LiveAttrs |= 7u << (kTexAttr + Coord * 3);
  };
  for (uint32_t I = 0; I < std::min<uint32_t>(S.NumIndStages, 4); ++I) LiveCoord(S.IndOrderCoord[I]);
  for (uint32_t N = 0; N < P.Stages; ++N) {
    const GXTevStageState& T = S.Tev[N];
    LiveCoord(T.TexCoord);
    if (StageIsIndirect(S, T)) P.Fast = false;
    CompiledStage& C = P.St[N];
    C.Map = T.TexEnabled && T.TexMap < GX_MAX_TEXMAP ? int32_t(T.TexMap) : -1;
    C.Coord = T.TexCoord < 8 ? T.TexCoord : 8;
    if (C.Map >= 0 && C.Coord < 8) P.CoordMask |= 1u << C.Coord;
    for (uint32_t I = 0; I < 4; ++I) {
      C.TexSwap[I] = S.SwapTable[T.TexSwap & 3][I] & 3;
      C.RasSwap[I] = S.SwapTable[T.RasSwap & 3][I] & 3;
    }
    C.TexSwapIdentity = C.TexSwap[0] == 0 && C.TexSwap[1] == 1 && C.TexSwap[2] == 2 && C.TexSwap[3] == 3;
    C.RasSwapIdentity = C.RasSwap[0] == 0 && C.RasSwap[1] == 1 && C.RasSwap[2] == 2 && C.RasSwap[3] == 3;
    switch (T.Channel) {
      case GX_COLOR0: case GX_ALPHA0: case GX_COLOR0A0: C.Ras = 0; break;
      case GX_COLOR1: case GX_ALPHA1: case GX_COLOR1A1: C.Ras = 1; break;
      default: C.Ras = -1; break;  // zero, none, and the bump alphas (zero without an indirect stage)
    }
    if (C.Ras >= 0) P.RasMask |= 1u << C.Ras;
    if (C.Ras >= 0) C.Ras |= (C.RasSwap[0] | C.RasSwap[1] << 2 | C.RasSwap[2] << 4 | C.RasSwap[3] << 6) << 1;
    C.Color = CompileCombiner(T.Color, false, N);
    C.Alpha = CompileCombiner(T.Alpha, true, N);
    for (uint32_t K = 0; K < 4; ++K)
      for (uint32_t I = 0; I < 3; ++I)
        P.ReadsRegs = P.ReadsRegs || C.Color.In[K][I] < kBankRegs + 16 || C.Alpha.In[K][I] < kBankRegs + 16;
    const GXColor K = GXSoftKonst(S, T.KColorSel, T.KAlphaSel);
    P.Bank[kBankKonst + N * 4 + 0] = K.r, P.Bank[kBankKonst + N * 4 + 1] = K.g;
    P.Bank[kBankKonst + N * 4 + 2] = K.b, P.Bank[kBankKonst + N * 4 + 3] = K.a;
  }
  P.SpanAttrs = P.LiveAttrs;
  for (uint32_t Slot = 0; Slot < P.NumChans; ++Slot)
    if (!(P.RasMask & (1u << Slot))) P.SpanAttrs &= ~(0xFu << (kColorAttr + Slot * 4));
  for (uint32_t R = 0; R < 4; ++R) {
    P.Bank[kBankRegs + R * 4 + 0] = S.TevReg[R].r, P.Bank[kBankRegs + R * 4 + 1] = S.TevReg[R].g;
    P.Bank[kBankRegs + R * 4 + 2] = S.TevReg[R].b, P.Bank[kBankRegs + R * 4 + 3] = S.TevReg[R].a;
  }
  P.Bank[kBankOne] = 255, P.Bank[kBankHalf] = 128, P.Bank[kBankZero] = 0;
  P.Chain = true;
  bool PrevAsD = false;
  for (uint32_t N = 0; N < P.Stages && P.Chain; ++N) P.Chain = CompileChainStage(P, P.St[N], P.Chains[N], PrevAsD);
  // d takes the previous register whole: the lanes work on values of 0 and above.
  for (uint32_t I = 0; I < 4 && P.Chain && PrevAsD; ++I) P.Chain = P.Bank[kBankRegs + I] >= 0;
  P.ZOn = S.ZCompareEnable != 0;
  P.ZEarly = P.ZOn && S.ZCompareBeforeTex;
  P.ZUpdate = S.ZUpdateEnable != 0;
  P.ZPass = uint8_t(S.ZCompareFunc <= GX_ALWAYS ? uint32_t(S.ZCompareFunc) : uint32_t(GX_ALWAYS));  // GXSoftCompare's default passes
  P.Fog = S.FogType != GX_FOG_NONE;
  P.ReadsW = P.Fog || (P.RasMask & ((1u << P.NumChans) - 1)) != 0;
  for (uint32_t A = 0; A < 256; ++A) P.AlphaPass[A] = GXSoftAlphaTest(S, uint8_t(A));
  P.AlphaAlways = std::all_of(P.AlphaPass, P.AlphaPass + 256, [](bool Pass) { return Pass; });
  P.DstAlpha = S.PixelFmt == GX_PF_RGBA6_Z24;
  P.ColorUpdate = S.ColorUpdate != 0;
  P.AlphaUpdate = S.AlphaUpdate != 0;
  P.PixelFmt = S.PixelFmt;
  if (S.BlendMode == GX_BM_BLEND)
    P.Blend = S.BlendSrc == GX_BL_SRCALPHA && S.BlendDst == GX_BL_INVSRCALPHA ? kBlendSrcAlpha : kBlendGeneral;
  else
    P.Blend = S.BlendMode == GX_BM_SUBTRACT || S.BlendMode == GX_BM_LOGIC ? kBlendGeneral : kBlendSource;
  P.WritesColor = P.ColorUpdate || (P.AlphaUpdate && P.DstAlpha);
  CompileFlat(P);
  P.DepthOnly = P.Flat && !P.WritesColor;
  P.DepthWrites = P.DepthOnly && P.ZOn && P.ZUpdate && (P.ZEarly || P.AlphaPass[P.FlatColor.a]);
}

// A texture map as the span loop reads it: its reader, its size, the clamps of its
// level of detail, and each level's texels for the inline RGBA8 read (a map of
// another format decoded into RGBA8 tiles, DecodeMap).
struct MapInfo {
  const GXTexelReader* Reader = nullptr;
  double Width = 1, Height = 1;
  int32_t Bias16 = 0, MinClamp16 = 0, Max16 = 0;
  bool Rgba8 = false;
  uint8_t WrapS = 0, WrapT = 0;
  uint32_t Shape = 0;  // the first map of the draw with the same size, format, filters and LOD set-up
  uint32_t Levels = 0;
  const uint8_t* Level[16] = {};
  uint32_t W[16] = {}, H[16] = {}, TileRow[16] = {};
  // Per level, each axis's wrap as a mask and a clamp where it is one (FastWrap): the
  // low bits of a power of two it repeats (W - 1, the limit W - 1 then changing
  // nothing), or every bit and the clamp to 0 ... W - 1; a limit of -1 where the wrap
  // is neither (a mirror, or a repeat of another size). Masked when every level of the
  // map wraps so both ways. Each is kept for the lanes s, s, t, t (PlanPair).
  struct LevelWrap {
    int32_t Mask[4], Limit[4];
  } Wrap[16] = {};
  bool Masked = false;
  // Every level is at most 1024 texels each way: a texel's row and column, and the
  // row's step, fit 16 bits (PlanPair's lanes).
  bool Small = false;
  // Its reads are planned without a level of detail (GXSoftSampling::PlanWithoutLod).
  bool NoLod = false;
  // Both its filters read four texels of a level (bilinear at every level of detail).
  bool Bilinear = false;
  // A masked map's levels as spread texels, each a word of bytes alpha, green, red,
  // blue (alpha | green << 8 | red << 16 | blue << 24: the lanes' order, so a load
  // widened byte by byte gives them), row by row, each row SpreadRow[L] = W + 1 long:
  // its last entry is the texel after the row's last as the map wraps, so a texel's
  // right neighbour lies beside it (ReadQuad reads the two at once). Four bytes a
  // texel, as the tiles: the reads of a frame touch half the cache lines sixteen-bit
  // lanes would. Null where the map is read from its tiles.
  const uint32_t* SpreadLevel[16] = {};
  uint32_t SpreadRow[16] = {};
  // Each level's place from level 0's, in tile bytes and (where the map has them) in
  // spread texels, for the wide reads (ReadQuad); QuadReads where the map is
  // read in place, is Small and every level lies within 2^30 bytes after level 0.
  int32_t TileBase[16] = {}, SpreadBase[16] = {};
  bool QuadReads = false;
};

// MapInfo::TileBase, SpreadBase and QuadReads from the levels' places.
void PlaceLevels(MapInfo& M) {
  M.QuadReads = M.Rgba8 && M.Small && M.Levels > 0;
  for (uint32_t L = 0; L < M.Levels && M.QuadReads; ++L) {
    const ptrdiff_t Bytes = M.Level[L] - M.Level[0];
    const ptrdiff_t Texels = M.SpreadLevel[0] && M.SpreadLevel[L] ? M.SpreadLevel[L] - M.SpreadLevel[0] : 0;
    M.QuadReads = M.Level[L] && Bytes >= 0 && Bytes < (ptrdiff_t(1) << 30) && Texels >= 0 && Texels < (1 << 26);
    M.TileBase[L] = int32_t(Bytes), M.SpreadBase[L] = int32_t(Texels);
  }
}

void PrepareMap(const GXTexelReader& R, MapInfo& M) {
  const GXTexObjFields& F = R.Fields();
  M.Reader = &R;
  M.Width = F.Width, M.Height = F.Height;
  // GXSoftBiasLod's bias and clamps.
  M.Bias16 = int32_t(std::lround(F.LodBias100 * 16 / 100.0));
  M.Max16 = std::min<int32_t>(F.MaxLod16, int32_t(R.NumLevels() - 1) * 16);
  M.MinClamp16 = std::min<int32_t>(F.MinLod16, M.Max16);
  M.Levels = std::min<uint32_t>(R.NumLevels(), 16);
  M.Rgba8 = F.Valid && F.Image && F.Width && F.Height && F.Format == GX_TF_RGBA8;
  M.WrapS = F.WrapS, M.WrapT = F.WrapT;
  const uint8_t* Image = F.Image;
  for (uint32_t L = 0; L < M.Levels; ++L) {
    M.Level[L] = Image;
    M.W[L] = R.LevelWidth(L), M.H[L] = R.LevelHeight(L), M.TileRow[L] = (M.W[L] + 3) / 4;
    // GXWrapTexel's repeat of a power of two and its clamp (any mode but repeat and
    // mirror) as a mask and a limit.
    auto Wrap = [&M, L](uint32_t Size, uint8_t Mode, uint32_t Lane) {
      const bool Fits = Size != 0 && Size <= 0x40000000u;
      int32_t Mask = -1, Limit = -1;
      if (Mode == GX_REPEAT && Fits && (Size & (Size - 1)) == 0)
        Mask = Limit = int32_t(Size - 1);
      else if (Mode != GX_REPEAT && Mode != GX_MIRROR && Fits)
        Limit = int32_t(Size - 1);
      M.Wrap[L].Mask[Lane] = M.Wrap[L].Mask[Lane + 1] = Mask;
      M.Wrap[L].Limit[Lane] = M.Wrap[L].Limit[Lane + 1] = Limit;
    };
    Wrap(M.W[L], M.WrapS, 0), Wrap(M.H[L], M.WrapT, 2);
    if (Image) Image += GXGetLevelSize(M.W[L], M.H[L], F.Format);
  }
  M.NoLod = GXSoftSampling::PlanWithoutLod(F);
  M.Bilinear = GXSoftSampling::LinearFilter(F.MinFilter) && GXSoftSampling::LinearFilter(F.MagFilter);
  M.Masked = M.Levels > 0 && R.NumLevels() <= 16;
  M.Small = true;
  for (uint32_t L = 0; L < M.Levels; ++L) {
    M.Masked = M.Masked && M.Wrap[L].Limit[0] >= 0 && M.Wrap[L].Limit[2] >= 0;
    M.Small = M.Small && M.W[L] <= 1024 && M.H[L] <= 1024;
  }
  PlaceLevels(M);
}

// A map of another format, its levels decoded into RGBA8 tiles for the span
// loop's in-place reads, and, for a masked map, spread (MapInfo::SpreadLevel); a
// masked bilinear RGBA8 map gets only the spread copy, for the wide reads. The draw
// makes the copy from the texels as they are at the draw; the copy is kept, with the
// bytes it was made from, for the next draw of the same texels. Maps above
// kDecodeTexels (kSpreadTexels for an RGBA8 map; all levels) are read through the
// reader or from their tiles instead.
struct DecodedMap {
  const uint8_t* Image = nullptr;
  uint32_t Format = 0, Width = 0, Height = 0, Levels = 0;
  uint8_t WrapS = 0;  // the wrap the spread rows' last entries were made by
  std::vector<uint8_t> Source;  // the tiled bytes decoded, to see a change
  std::vector<uint8_t> Rgba8;
  std::vector<uint32_t> Spread;  // the same texels for masked reads (MapInfo::SpreadLevel)
};
constexpr uint64_t kDecodeTexels = 1u << 18, kSpreadTexels = 1u << 20;

inline int32_t FastWrap(int32_t X, int32_t Mask, int32_t Limit);

// With Compare false, a copy of the map's size, format, levels and wrap is kept
// without comparing its bytes: the caller compares D.Source with the map's first
// SourceBytes (returned; 0 where nothing is left to compare) before a pixel reads the
// map, and makes the copy again (RedoMap) where they differ.
uint64_t DecodeMap(const GXTexelReader& R, MapInfo& M, DecodedMap& D, bool Compare = true) {
  const GXTexObjFields& F = R.Fields();
  if (!F.Valid || !F.Image || !F.Width || !F.Height) return 0;
  const bool InPlace = F.Format == GX_TF_RGBA8;
  if (InPlace ? !(M.Rgba8 && M.Masked && M.Bilinear && M.Small) : M.Rgba8) return 0;
  uint64_t Texels = 0, SpreadTexels = 0, SourceBytes = 0, Bytes = 0;
  for (uint32_t L = 0; L < M.Levels; ++L) {
    Texels += uint64_t(M.W[L]) * M.H[L];
    SpreadTexels += uint64_t(M.W[L] + 1) * M.H[L];
    SourceBytes += GXGetLevelSize(M.W[L], M.H[L], F.Format);
    Bytes += GXGetLevelSize(M.W[L], M.H[L], GX_TF_RGBA8);
  }
  if (Texels > (InPlace ? kSpreadTexels : kDecodeTexels)) return 0;
  const bool Kept = D.Image == F.Image && D.Format == F.Format && D.Width == F.Width && D.Height == F.Height &&
                    D.Levels == M.Levels && D.Source.size() == SourceBytes &&
                    (!M.Masked || (!D.Spread.empty() && D.WrapS == M.WrapS));
  const bool Same = Kept && (!Compare || std::memcmp(D.Source.data(), F.Image, SourceBytes) == 0);
  if (!Same) {
    D.Image = F.Image, D.Format = F.Format, D.Width = F.Width, D.Height = F.Height, D.Levels = M.Levels;
    D.WrapS = M.WrapS;
    D.Source.assign(F.Image, F.Image + SourceBytes);
    D.Rgba8.assign(InPlace ? 0 : Bytes, 0);
    D.Spread.assign(M.Masked ? SpreadTexels : 0, 0);
    uint8_t* Out = D.Rgba8.data();
    uint32_t* Spread = D.Spread.data();
    for (uint32_t L = 0; L < M.Levels; ++L) {
      const uint32_t W = M.W[L], H = M.H[L], TileRow = M.TileRow[L];
      for (uint32_t T = 0; T < H; ++T) {
        for (uint32_t S = 0; S < W; ++S) {
          const GXColor C = GXDecodeTexel(M.Level[L], W, F.Format, S, T);
          if (!InPlace) {
            uint8_t* Tile = Out + ((T / 4) * TileRow + S / 4) * 64;
            const uint32_t I = (T % 4) * 4 + S % 4;
            Tile[2 * I] = C.a, Tile[2 * I + 1] = C.r, Tile[32 + 2 * I] = C.g, Tile[32 + 2 * I + 1] = C.b;
          }
          if (M.Masked) Spread[S] = C.a | uint32_t(C.g) << 8 | uint32_t(C.r) << 16 | uint32_t(C.b) << 24;
        }
        if (M.Masked) {
          Spread[W] = Spread[FastWrap(int32_t(W), M.Wrap[L].Mask[0], M.Wrap[L].Limit[0])];
          Spread += W + 1;
        }
      }
      if (!InPlace) Out += GXGetLevelSize(W, H, GX_TF_RGBA8);
    }
  }
  const uint8_t* Level = D.Rgba8.data();
  const uint32_t* Spread = D.Spread.empty() ? nullptr : D.Spread.data();
  for (uint32_t L = 0; L < M.Levels; ++L) {
    if (!InPlace) M.Level[L] = Level, Level += GXGetLevelSize(M.W[L], M.H[L], GX_TF_RGBA8);
    if (Spread) M.SpreadLevel[L] = Spread, M.SpreadRow[L] = M.W[L] + 1, Spread += size_t(M.W[L] + 1) * M.H[L];
  }
  M.Rgba8 = true;
  PlaceLevels(M);
  return Kept && !Compare ? SourceBytes : 0;
}

// The map's copy made again from its bytes, and its MapInfo from the copy, after a
// DecodeMap without the compare found them changed.
void RedoMap(const GXTexelReader& R, MapInfo& M, DecodedMap& D) {
  MapInfo Fresh;
  PrepareMap(R, Fresh);
  DecodeMap(R, Fresh, D);
  Fresh.Shape = M.Shape;
  M = Fresh;
}

bool SameShape(const MapInfo& A, const MapInfo& B) {
  const GXTexObjFields &Fa = A.Reader->Fields(), &Fb = B.Reader->Fields();
  return Fa.Width == Fb.Width && Fa.Height == Fb.Height && Fa.Format == Fb.Format && A.Rgba8 == B.Rgba8 &&
         A.Levels == B.Levels && Fa.EdgeLod == Fb.EdgeLod && Fa.MinFilter == Fb.MinFilter &&
         Fa.MagFilter == Fb.MagFilter && Fa.MipMap == Fb.MipMap && A.Bias16 == B.Bias16 &&
         A.MinClamp16 == B.MinClamp16 && A.Max16 == B.Max16 && A.WrapS == B.WrapS && A.WrapT == B.WrapT;
}

// A texel of a map: read in place for RGBA8 after the map's wraps, else by the
// reader.
inline GXColor FetchTexel(const MapInfo& M, uint32_t Level, int32_t S, int32_t T) {
  if (M.Rgba8 && Level < M.Levels) {
    const uint32_t Ws = uint32_t(GXWrapTexel(S, M.W[Level], M.WrapS));
    const uint32_t Wt = uint32_t(GXWrapTexel(T, M.H[Level], M.WrapT));
    const uint8_t* Tile = M.Level[Level] + ((Wt / 4) * M.TileRow[Level] + Ws / 4) * 64;
    const uint32_t I = (Wt % 4) * 4 + Ws % 4;
    return {Tile[2 * I + 1], Tile[32 + 2 * I], Tile[32 + 2 * I + 1], Tile[2 * I]};
  }
  return M.Reader->Fetch(Level, S, T);
}

// GXWrapTexel of a texel coordinate by a level's mask and limit (MapInfo::Wrap).
inline int32_t FastWrap(int32_t X, int32_t Mask, int32_t Limit) { return std::clamp(X & Mask, 0, Limit); }

// Where a plan's reads of one level fall in every map of a shape, when it is an
// RGBA8 level: the byte of each texel's alpha-red pair (its green-blue pair is 32
// on), after the map's wraps.
struct PlannedLevel {
  bool Direct;
  bool Spread;  // Offset holds indices of spread texels (PlanMaskedLevel)
  uint32_t Offset[4];
};

// (Written in place: a plan returned by value and copied into its slot is stored in
// parts and read back whole, which the processor cannot forward.)
[[gnu::always_inline]] inline void PlanLevel(const MapInfo& M, bool Linear, const GXSoftSampling::LevelRead& R,
                                             PlannedLevel& P) {
  P.Direct = P.Spread = false;
  if (!M.Rgba8 || R.Level >= M.Levels)
    return;
  P.Direct = true;
  // A texel's byte: its tile's row and column, then its place in the tile.
  const uint32_t W = M.W[R.Level], H = M.H[R.Level], RowBytes = M.TileRow[R.Level] * 64;
  const MapInfo::LevelWrap& Wrap = M.Wrap[R.Level];
  const int32_t MaskS = Wrap.Mask[0], MaskT = Wrap.Mask[2], LimitS = Wrap.Limit[0], LimitT = Wrap.Limit[2];
  auto Column = [&](int32_t X) {
    const uint32_t U = uint32_t(LimitS >= 0 ? FastWrap(X, MaskS, LimitS) : GXWrapTexel(X, W, M.WrapS));
    return (U / 4) * 64 + (U % 4) * 2;
  };
  auto Row = [&](int32_t Y) {
    const uint32_t V = uint32_t(LimitT >= 0 ? FastWrap(Y, MaskT, LimitT) : GXWrapTexel(Y, H, M.WrapT));
    return (V / 4) * RowBytes + (V % 4) * 8;
  };
  const uint32_t C0 = Column(R.S), R0 = Row(R.T);
  P.Offset[0] = R0 + C0;
  if (Linear) {
    const uint32_t C1 = Column(R.S + 1), R1 = Row(R.T + 1);
    P.Offset[1] = R0 + C1, P.Offset[2] = R1 + C0, P.Offset[3] = R1 + C1;
  }
}

// A texel with its components spread over two 64-bit words, alpha | red << 32 and
// green | blue << 32, so that the sampler's integer rules (bilinear and mip weights)
// run on two components at a time: every sum stays below 2^24, inside its half.
struct Spread {
  uint64_t AR, GB;
};
constexpr uint64_t kSpreadMask = 0xFF | uint64_t(0xFF) << 32;

inline Spread SpreadAt(const uint8_t* P) {
  // Each pair read as one little-endian 16-bit word (the bytes as they lie in memory).
  const uint32_t Ar = uint32_t(P[0]) | uint32_t(P[1]) << 8, Gb = uint32_t(P[32]) | uint32_t(P[33]) << 8;
  return {(Ar & 0xFF) | uint64_t(Ar >> 8) << 32, (Gb & 0xFF) | uint64_t(Gb >> 8) << 32};
}
inline Spread SpreadOf(GXColor C) { return {C.a | uint64_t(C.r) << 32, C.g | uint64_t(C.b) << 32}; }
inline GXColor ColorOf(const Spread& S) {
  return {uint8_t(S.AR >> 32), uint8_t(S.GB), uint8_t(S.GB >> 32), uint8_t(S.AR)};
}

// GXSoftSampling::Bilinear over four texels in place.
inline Spread Bilinear(const Spread& T00, const Spread& T10, const Spread& T01, const Spread& T11, int32_t Fu,
                       int32_t Fv) {
  const uint64_t W00 = uint64_t((256 - Fu) * (256 - Fv)), W10 = uint64_t(Fu * (256 - Fv));
  const uint64_t W01 = uint64_t((256 - Fu) * Fv), W11 = uint64_t(Fu * Fv);
  constexpr uint64_t Round = 32768 | uint64_t(32768) << 32;
  const uint64_t AR = T00.AR * W00 + T10.AR * W10 + T01.AR * W01 + T11.AR * W11 + Round;
  const uint64_t GB = T00.GB * W00 + T10.GB * W10 + T01.GB * W01 + T11.GB * W11 + Round;
  return {(AR >> 16) & kSpreadMask, (GB >> 16) & kSpreadMask};
}
inline Spread BilinearAt(const uint8_t* Image, const uint32_t Offset[4], int32_t Fu, int32_t Fv) {
  return Bilinear(SpreadAt(Image + Offset[0]), SpreadAt(Image + Offset[1]), SpreadAt(Image + Offset[2]),
                  SpreadAt(Image + Offset[3]), Fu, Fv);
}

// GXSoftSampling::Lerp256 of two spread texels.
inline Spread LerpSpread(const Spread& A, const Spread& B, int32_t W) {
  constexpr uint64_t Round = 128 | uint64_t(128) << 32;
  const uint64_t Wa = uint64_t(256 - W), Wb = uint64_t(W);
  return {((A.AR * Wa + B.AR * Wb + Round) >> 8) & kSpreadMask, ((A.GB * Wa + B.GB * Wb + Round) >> 8) & kSpreadMask};
}

// A map's texel by a plan, read in place where the plan's levels allow.
GXColor ReadPlanned(const MapInfo& M, const GXSoftSampling::Plan& Plan, const PlannedLevel Where[2]) {
  auto Level = [&](uint32_t K) {
    const GXSoftSampling::LevelRead& R = Plan.L[K];
    if (!Where[K].Direct) {
      auto Fetch = [&M](uint32_t L, int32_t S, int32_t T) { return FetchTexel(M, L, S, T); };
      return SpreadOf(GXSoftSampling::ReadLevel(Fetch, Plan.Linear, R));
    }
    const uint8_t* Image = M.Level[R.Level];
    if (!Plan.Linear) return SpreadAt(Image + Where[K].Offset[0]);
    return BilinearAt(Image, Where[K].Offset, R.Fu, R.Fv);
  };
  const Spread C0 = Level(0);
  if (Plan.Count == 1) return ColorOf(C0);
  return ColorOf(LerpSpread(C0, Level(1), Plan.MipWeight));
}

// Where a planned read of one level falls in every masked map of a shape
// (MapInfo::Masked): the indices of its spread texels where the decoded copy has
// them, else PlanLevel's offsets in the tiles.
inline void PlanMaskedLevel(const MapInfo& M, bool Linear, const GXSoftSampling::LevelRead& R, PlannedLevel& P) {
  if (!M.SpreadLevel[R.Level]) return PlanLevel(M, Linear, R, P);
  P.Direct = P.Spread = true;
  const MapInfo::LevelWrap& Wrap = M.Wrap[R.Level];
  const int32_t MaskS = Wrap.Mask[0], MaskT = Wrap.Mask[2], LimitS = Wrap.Limit[0], LimitT = Wrap.Limit[2];
  const uint32_t Width = M.SpreadRow[R.Level];
  auto Row = [&](int32_t T) { return uint32_t(FastWrap(T, MaskT, LimitT)) * Width; };
  auto Column = [&](int32_t S) { return uint32_t(FastWrap(S, MaskS, LimitS)); };
  const uint32_t Row0 = Row(R.T), Column0 = Column(R.S);
  P.Offset[0] = Row0 + Column0;
  if (Linear) {
    // (Wrapping, for the largest coordinate.)
    const uint32_t Row1 = Row(int32_t(uint32_t(R.T) + 1)), Column1 = Column(int32_t(uint32_t(R.S) + 1));
    P.Offset[1] = Row0 + Column1, P.Offset[2] = Row1 + Column0, P.Offset[3] = Row1 + Column1;
  }
}

// A masked map's read of one planned level: the texel, or the bilinear blend of the
// four from it, spread.
inline Spread ReadMaskedLevel(const MapInfo& M, bool Linear, const GXSoftSampling::LevelRead& R,
                              const PlannedLevel& Where) {
  if (const uint32_t* Texels = M.SpreadLevel[R.Level]; Texels && Where.Spread) {
    auto At = [&](uint32_t K) {
      const uint32_t X = Texels[Where.Offset[K]];
      return Spread{(X & 0xFF) | uint64_t((X >> 16) & 0xFF) << 32, ((X >> 8) & 0xFF) | uint64_t(X >> 24) << 32};
    };
    if (!Linear) return At(0);
    return Bilinear(At(0), At(1), At(2), At(3), R.Fu, R.Fv);
  }
  // A map of the shape without spread texels reads its tiles.
  PlannedLevel Planned;
  if (Where.Spread) PlanLevel(M, Linear, R, Planned);
  const PlannedLevel& Tiles = Where.Spread ? Planned : Where;
  const uint8_t* Image = M.Level[R.Level];
  return Linear ? BilinearAt(Image, Tiles.Offset, R.Fu, R.Fv) : SpreadAt(Image + Tiles.Offset[0]);
}

// GXSoftSampling::Apply of a plan to a map read in place whose every level wraps by
// masks, where the plan's levels fall as PlanMaskedLevel put them.
inline GXColor ReadMasked(const MapInfo& M, const GXSoftSampling::Plan& Plan, const PlannedLevel Where[2]) {
  const Spread C0 = ReadMaskedLevel(M, Plan.Linear, Plan.L[0], Where[0]);
  if (Plan.Count == 1) return ColorOf(C0);
  return ColorOf(LerpSpread(C0, ReadMaskedLevel(M, Plan.Linear, Plan.L[1], Where[1]), Plan.MipWeight));
}

#if defined(__SSE2__)
// A texel's components as four 32-bit lanes, alpha, green, red, blue, for the
// sampler's integer rules in single precision: every value, product and sum of
// those rules stays below 2^24, where float arithmetic is exact, and the shifts
// are exact products with powers of two, so the lanes hold what the integer rules
// give (Bilinear, LerpSpread, RunCombiners' product form).
inline __m128 Float(__m128i V) { return _mm_cvtepi32_ps(V); }
inline __m128i SpreadLanes(const uint32_t* Texel) {
  const __m128i Zero = _mm_setzero_si128();
  return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(*Texel)), Zero), Zero);
}
inline __m128i TileLanes(const uint8_t* P) {
  // The alpha-red pair at P, the green-blue pair 32 on.
  const uint32_t V = uint32_t(P[0]) | uint32_t(P[32]) << 8 | uint32_t(P[1]) << 16 | uint32_t(P[33]) << 24;
  const __m128i Zero = _mm_setzero_si128();
  return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(V)), Zero), Zero);
}
inline __m128i BilinearLanes(__m128i T00, __m128i T10, __m128i T01, __m128i T11, int32_t Fu, int32_t Fv) {
  const __m128 W00 = _mm_set1_ps(float((256 - Fu) * (256 - Fv))), W10 = _mm_set1_ps(float(Fu * (256 - Fv)));
  const __m128 W01 = _mm_set1_ps(float((256 - Fu) * Fv)), W11 = _mm_set1_ps(float(Fu * Fv));
  const __m128 Top = _mm_add_ps(_mm_mul_ps(Float(T00), W00), _mm_mul_ps(Float(T10), W10));
  const __m128 Bottom = _mm_add_ps(_mm_mul_ps(Float(T01), W01), _mm_mul_ps(Float(T11), W11));
  const __m128 Sum = _mm_add_ps(_mm_add_ps(Top, Bottom), _mm_set1_ps(32768.0f));
  return _mm_cvttps_epi32(_mm_mul_ps(Sum, _mm_set1_ps(1.0f / 65536.0f)));
}
// LerpSpread's rule in the lanes' low halves: bytes weighted by 0 ... 256 sum to at
// most 255 x 256 + 128, so the 16-bit products and sums are exact and the high
// halves stay zero.
inline __m128i LerpLanes(__m128i A, __m128i B, int32_t W) {
  const __m128i Sum = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(A, _mm_set1_epi32(256 - W)),
                                                  _mm_mullo_epi16(B, _mm_set1_epi32(W))),
                                    _mm_set1_epi32(128));
  return _mm_srli_epi32(Sum, 8);
}
// A level that is not read in place, through FetchTexel, as lanes (the rare case:
// kept out of the reads in place).
[[gnu::noinline]] __m128i FetchLevelLanes(const MapInfo& M, bool Linear, const GXSoftSampling::LevelRead& R) {
  auto Fetch = [&M](uint32_t L, int32_t S, int32_t T) { return FetchTexel(M, L, S, T); };
  const GXColor C = GXSoftSampling::ReadLevel(Fetch, Linear, R);
  return _mm_set_epi32(C.b, C.r, C.g, C.a);
}
// ReadMaskedLevel, and ReadPlanned's read of one level, as lanes: a level planned in
// place is read from its spread texels or its tiles, another through FetchTexel.
[[gnu::always_inline]] inline __m128i ReadLevelLanes(const MapInfo& M, bool Linear,
                                                     const GXSoftSampling::LevelRead& R, const PlannedLevel& Where) {
  if (!Where.Direct) return FetchLevelLanes(M, Linear, R);
  if (const uint32_t* Texels = M.SpreadLevel[R.Level]; Texels && Where.Spread) {
    if (!Linear) return SpreadLanes(Texels + Where.Offset[0]);
    return BilinearLanes(SpreadLanes(Texels + Where.Offset[0]), SpreadLanes(Texels + Where.Offset[1]),
                         SpreadLanes(Texels + Where.Offset[2]), SpreadLanes(Texels + Where.Offset[3]), R.Fu, R.Fv);
  }
  PlannedLevel Planned;
  if (Where.Spread) PlanLevel(M, Linear, R, Planned);
  const PlannedLevel& Tiles = Where.Spread ? Planned : Where;
  const uint8_t* Image = M.Level[R.Level];
  if (!Linear) return TileLanes(Image + Tiles.Offset[0]);
  return BilinearLanes(TileLanes(Image + Tiles.Offset[0]), TileLanes(Image + Tiles.Offset[1]),
                       TileLanes(Image + Tiles.Offset[2]), TileLanes(Image + Tiles.Offset[3]), R.Fu, R.Fv);
}
// ReadMasked and ReadPlanned as lanes: alpha, green, red, blue.
[[gnu::always_inline]] inline __m128i ReadLanes(const MapInfo& M, const GXSoftSampling::Plan& Plan,
                                                const PlannedLevel Where[2]) {
  const __m128i C0 = ReadLevelLanes(M, Plan.Linear, Plan.L[0], Where[0]);
  if (Plan.Count == 1) return C0;
  return LerpLanes(C0, ReadLevelLanes(M, Plan.Linear, Plan.L[1], Where[1]), Plan.MipWeight);
}
#endif

// floor(V + 0.5) clamped to 0 ... Max, as an integer (V + 0.5 below 2^52 or not a
// number; larger values clamp).
inline uint32_t RoundClamp(double V, double Max) {
  V += 0.5;
  if (!(V > 0.0)) return 0;
  if (V >= Max) return uint32_t(Max);
  return uint32_t(int64_t(V));
}

// Writes a texel or colour into the bank through a swap.
inline void PutSwapped(int32_t* To, const uint8_t C[4], const uint8_t Swap[4], bool Identity) {
  if (Identity) {
    To[0] = C[0], To[1] = C[1], To[2] = C[2], To[3] = C[3];
  } else {
    To[0] = C[Swap[0]], To[1] = C[Swap[1]], To[2] = C[Swap[2]], To[3] = C[Swap[3]];
  }
}

inline int32_t CombineGeneral(const CompiledCombiner& K, int32_t A, int32_t B, int32_t C, int32_t D) {
  const int32_t Cp = C + (C >> 7);
  const int32_t L = (A * (256 - Cp) + B * Cp + 128) >> 8;
  const int32_t V = (((K.Op == GX_TEV_SUB ? D - L : D + L) + K.Bias) * K.Mul) >> K.Shift;
  return std::clamp(V, K.Lo, K.Hi);
}

// One stage's colour and alpha combiners over the bank, by GXSoftRunTev's rule; the
// results go to their registers and, as the stage's output, to the texel slots.
[[gnu::always_inline]] inline void RunCombiners(const CompiledStage& St, int32_t* B) {
  const CompiledCombiner& CC = St.Color;
  int32_t A[3], Bv[3], C[3], Out[4];
  if (CC.Form == kFormProduct) {
    for (uint32_t I = 0; I < 3; ++I) {
      const int32_t Cv = B[CC.In[2][I]] & 0xFF, Cp = Cv + (Cv >> 7);
      Out[I] = ((B[CC.In[1][I]] & 0xFF) * Cp + 128) >> 8;
    }
  } else {
    int32_t D[3];
    for (uint32_t I = 0; I < 3; ++I) {
      A[I] = B[CC.In[0][I]] & 0xFF, Bv[I] = B[CC.In[1][I]] & 0xFF;
      C[I] = B[CC.In[2][I]] & 0xFF, D[I] = B[CC.In[3][I]];
    }
    if (CC.Form == kFormPlain) {
      for (uint32_t I = 0; I < 3; ++I) {
        const int32_t Cp = C[I] + (C[I] >> 7);
        Out[I] = std::clamp(D[I] + ((A[I] * (256 - Cp) + Bv[I] * Cp + 128) >> 8), CC.Lo, CC.Hi);
      }
    } else if (CC.Op <= GX_TEV_SUB) {
      for (uint32_t I = 0; I < 3; ++I) Out[I] = CombineGeneral(CC, A[I], Bv[I], C[I], D[I]);
    } else if (CC.Op >= GX_TEV_COMP_RGB8_GT) {
      for (uint32_t I = 0; I < 3; ++I) {
        const bool Hit = (CC.Op & 1) ? A[I] == Bv[I] : A[I] > Bv[I];
        Out[I] = std::clamp(D[I] + (Hit ? C[I] : 0), CC.Lo, CC.Hi);
      }
    } else {
      const bool Hit = GXSoftPackedCompare(CC.Op, A, Bv);
      for (uint32_t I = 0; I < 3; ++I) Out[I] = std::clamp(D[I] + (Hit ? C[I] : 0), CC.Lo, CC.Hi);
    }
  }
  const CompiledCombiner& AC = St.Alpha;
  const int32_t AA = B[AC.In[0][0]] & 0xFF, AB = B[AC.In[1][0]] & 0xFF, ACc = B[AC.In[2][0]] & 0xFF;
  const int32_t AD = B[AC.In[3][0]];
  if (AC.Form == kFormProduct) {
    Out[3] = (AB * (ACc + (ACc >> 7)) + 128) >> 8;
  } else if (AC.Form == kFormPlain) {
    const int32_t Cp = ACc + (ACc >> 7);
    Out[3] = std::clamp(AD + ((AA * (256 - Cp) + AB * Cp + 128) >> 8), AC.Lo, AC.Hi);
  } else if (AC.Op <= GX_TEV_SUB) {
    Out[3] = CombineGeneral(AC, AA, AB, ACc, AD);
  } else if (AC.Op >= GX_TEV_COMP_A8_GT) {
    const bool Hit = (AC.Op & 1) ? AA == AB : AA > AB;
    Out[3] = std::clamp(AD + (Hit ? ACc : 0), AC.Lo, AC.Hi);
  } else {
    // The packed alpha compares compare the colour inputs a and b.
    for (uint32_t I = 0; I < 3; ++I) A[I] = B[CC.In[0][I]] & 0xFF, Bv[I] = B[CC.In[1][I]] & 0xFF;
    Out[3] = std::clamp(AD + (GXSoftPackedCompare(AC.Op, A, Bv) ? ACc : 0), AC.Lo, AC.Hi);
  }
  int32_t* R = B + kBankRegs + CC.Out * 4;
  R[0] = Out[0], R[1] = Out[1], R[2] = Out[2];
  B[kBankRegs + AC.Out * 4 + 3] = Out[3];
  B[kBankTex] = Out[0], B[kBankTex + 1] = Out[1], B[kBankTex + 2] = Out[2], B[kBankTex + 3] = Out[3];
}

// PixelProgram::Flat and its colour: ShadeRun's stages over a pixel whose texels and
// rasterised colours are zero (none is read).
void CompileFlat(PixelProgram& P) {
  bool Constant = P.Fast && P.Chain && !P.Fog;
  for (uint32_t N = 0; N < P.Stages && Constant; ++N) Constant = !P.Chains[N].ReadsTex && !P.Chains[N].ReadsRas;
  const bool AllPass = std::all_of(P.AlphaPass, P.AlphaPass + 256, [](bool Pass) { return Pass; });
  P.Flat = Constant || (P.Fast && !P.Fog && !P.WritesColor && AllPass);
  if (!Constant) return;
  int32_t Bank[kBankSize];
  std::copy(P.Bank, P.Bank + kBankSize, Bank);
  for (uint32_t N = 0; N < P.Stages; ++N) {
    std::fill(Bank + kBankTex, Bank + kBankTex + 4, 0);
    std::fill(Bank + kBankRas, Bank + kBankRas + 4, 0);
    RunCombiners(P.St[N], Bank);
  }
  auto Byte = [](int32_t V) { return uint8_t(std::clamp(V, 0, 255)); };
  P.FlatColor = {Byte(Bank[kBankTex]), Byte(Bank[kBankTex + 1]), Byte(Bank[kBankTex + 2]), Byte(Bank[kBankTex + 3])};
}

// The level-of-detail log of a coordinate's texel derivatives in a Width x Height
// map: GXSoftLodLog16OfSquare of GXSoftLodRhoSquared of the derivatives (each
// numerator over QQ, times the size).
//
// The four quotients are first taken as products with 1 / QQ, one division in place
// of four. Each differs from its quotient by a few units in the last place, and so
// does the squared derivative (a sum of squares, or the larger of two diagonals'
// whose sum is twice the four squares: no cancellation), far inside a relative
// 1e-9. A square that far from every step lies on the same step as the exact one;
// nearer a step, or out of the range where products keep their precision, the
// quotients decide. LodCache keeps the log of the last derivatives seen: a
// triangle without perspective has one set of them.
//
// LodFromProducts: the log of Squared, taken from the products with R = 1 / QQ, where
// both are in range and Squared lies away from every step; false where the
// quotients must decide (LodFromQuotients).
// Range, where given, receives the bounds of the squares that lie on Squared's step
// (GXSoftLodSteps::Fast).
inline bool LodFromProducts(double R, double Squared, int32_t& Log16, double* Range = nullptr) {
  int32_t Log;
  if (!(R > 1e-100 && R < 1e100 && Squared > 1e-200 && Squared < 1e200 &&
        GXSoftLodSteps::Fast(Squared, 2, Log, 1e-9, Range)))
    return false;
  Log16 = std::max(-1024, Log);
  return true;
}
inline int32_t LodFromQuotients(const GXTexObjFields& F, const CoordTerms& C, double Width, double Height) {
  return GXSoftLodLog16OfSquare(GXSoftLodRhoSquared(F, C.Over(C.Sx) * Width, C.Over(C.Tx) * Height,
                                                    C.Over(C.Sy) * Width, C.Over(C.Ty) * Height));
}

struct LodCache {
  double Ux = NAN, Vx = NAN, Uy = NAN, Vy = NAN;
  uint8_t EdgeLod = 0;
  int32_t Log16 = 0;
  int32_t Get(const GXTexObjFields& F, const CoordTerms& C, double Width, double Height) {
    const double R = C.One ? 1.0 : 1.0 / C.QQ;
    const double NewUx = C.Sx * R * Width, NewVx = C.Tx * R * Height;
    const double NewUy = C.Sy * R * Width, NewVy = C.Ty * R * Height;
    if (NewUx == Ux && NewVx == Vx && NewUy == Uy && NewVy == Vy && F.EdgeLod == EdgeLod) return Log16;
    if (LodFromProducts(R, GXSoftLodRhoSquared(F, NewUx, NewVx, NewUy, NewVy), Log16)) {
      Ux = NewUx, Vx = NewVx, Uy = NewUy, Vy = NewVy, EdgeLod = F.EdgeLod;
      return Log16;
    }
    Ux = NAN;  // the result below is the quotients', not the products'
    return LodFromQuotients(F, C, Width, Height);
  }
};

// A run of a span's pixels that passed the depth test, shaded together: each step
// runs over the whole run before the next (plain loops over independent pixels
// that the processor, and the compiler, keep side by side), each pixel's
// arithmetic the same as it would be alone. The work done once a run (its levels,
// plans and stage set-up) is shared by up to 64 pixels of a long span; a small
// triangle's run is shaded when its rows are done, however few its pixels.
constexpr uint32_t kRunPixels = 64;
// Room past a full run for the pixels of a group that joined it together (at most
// eight), moved to the front once the run is shaded (FlushFullRun).
constexpr uint32_t kRunSlack = 8;
struct PixelRun {
  uint32_t Count = 0;
  int32_t Px[kRunPixels + kRunSlack];
  uint32_t Z[kRunPixels + kRunSlack];
  int32_t Py[kRunPixels + kRunSlack];
  double X[kRunPixels + kRunSlack], Y[kRunPixels + kRunSlack];
  double W[kRunPixels] = {};  // set only for a program that reads it (PixelProgram::ReadsW)
  uint8_t Ras[kRunPixels][2][4];  // a pixel's colours together: the stage takes all four
  // CoordTermsAt of each coordinate the stages read, a field an array.
  struct Terms {
    double S[kRunPixels], T[kRunPixels], Sx[kRunPixels], Sy[kRunPixels], Tx[kRunPixels], Ty[kRunPixels],
        QQ[kRunPixels];
    bool One[kRunPixels];
    CoordTerms At(uint32_t I) const { return {S[I], T[I], Sx[I], Sy[I], Tx[I], Ty[I], QQ[I], One[I]}; }
  } Coord[8];
  // The level-of-detail logs (LodCache::Get's result) of the first two stages that
  // read maps at different coordinates or of different shapes, each for the maps
  // of its shape read at its coordinate; ~0u when not taken.
  static constexpr uint32_t kLogs = 2;
  uint32_t LogCoord[kLogs], LogShape[kLogs];
  // The stages those are taken for (LogStage[0 ... Logs)), the same at every run of
  // a draw: found at its first run (a run lives for one draw, in its SpanState).
  static constexpr uint32_t kLogsUnknown = ~0u;
  uint32_t Logs = kLogsUnknown;
  uint32_t LogStage[kLogs];
  int32_t Log16[kLogs][kRunPixels];
  // For each of those, the last log taken from the products and the bounds of the
  // squares on its step (LodFromProducts), kept from run to run: the log of every
  // square inside them, whatever map it was for. Also the last square taken where
  // QQ is 1 and its log (GXSoftLodLog16OfSquare's, a function of the square alone).
  struct StepBounds {
    double Range[2] = {0, 0};
    int32_t Log = 0;
    double Square = NAN;
    int32_t SquareLog = 0;
  } Steps[kLogs];
};

// What a thread keeps while it shades a triangle's spans: the value bank (its
// constants and konst colours set once), the last level of detail and the run of
// pixels being shaded.
struct SpanState {
  explicit SpanState(const PixelProgram& P) { std::copy(P.Bank, P.Bank + kBankSize, Bank); }
  int32_t Bank[kBankSize];
  LodCache Lod;
  PixelRun Run;
};

// A plane's value along a row: At(X, Y) with Dy Y taken once for the row (the sum
// is formed in At's order, so the value is the same).
struct RowPlane {
  double V0, Dx, DyY;
  RowPlane(const Plane& P, double Y) : V0(P.V0), Dx(P.Dx), DyY(P.Dy * Y) {}
  double At(double X) const { return V0 + Dx * X + DyY; }
};

// Two doubles worked side by side (SSE2 where the target has it, else one after the
// other): IEEE arithmetic lane by lane, so a lane's value is what the scalar
// expression gives.
#if defined(__SSE2__)
struct D2 {
  static constexpr uint32_t kLanes = 2;
  __m128d V;
  static D2 Load(const double* P) { return {_mm_loadu_pd(P)}; }
  static D2 All(double X) { return {_mm_set1_pd(X)}; }
  void Store(double* P) const { _mm_storeu_pd(P, V); }
  friend D2 operator+(D2 A, D2 B) { return {_mm_add_pd(A.V, B.V)}; }
  friend D2 operator-(D2 A, D2 B) { return {_mm_sub_pd(A.V, B.V)}; }
  friend D2 operator*(D2 A, D2 B) { return {_mm_mul_pd(A.V, B.V)}; }
  friend D2 operator/(D2 A, D2 B) { return {_mm_div_pd(A.V, B.V)}; }
};
// Lane masks of compares (as the scalar compare answers, not-a-number included).
struct M2 {
  __m128d V;
  uint32_t Bits() const { return uint32_t(_mm_movemask_pd(V)); }
};
inline M2 Eq(D2 A, D2 B) { return {_mm_cmpeq_pd(A.V, B.V)}; }
inline M2 Ne(D2 A, D2 B) { return {_mm_cmpneq_pd(A.V, B.V)}; }
inline M2 Gt(D2 A, D2 B) { return {_mm_cmpgt_pd(A.V, B.V)}; }
inline M2 Ge(D2 A, D2 B) { return {_mm_cmpge_pd(A.V, B.V)}; }
inline M2 Lt(D2 A, D2 B) { return {_mm_cmplt_pd(A.V, B.V)}; }
inline M2 operator&(M2 A, M2 B) { return {_mm_and_pd(A.V, B.V)}; }
inline D2 Select(M2 M, D2 A, D2 B) { return {_mm_or_pd(_mm_and_pd(M.V, A.V), _mm_andnot_pd(M.V, B.V))}; }
// Truncation of lanes inside the 32-bit range.
inline void TruncTo(D2 A, int32_t Out[2]) {
  const __m128i I = _mm_cvttpd_epi32(A.V);
  Out[0] = _mm_cvtsi128_si32(I), Out[1] = _mm_cvtsi128_si32(_mm_srli_si128(I, 4));
}
// GXSoftLodSteps::Mantissa of each lane.
inline D2 MantissaLanes(D2 A) {
  const __m128d Low = _mm_castsi128_pd(_mm_set1_epi64x(int64_t((uint64_t(1) << 52) - 1)));
  return {_mm_or_pd(_mm_and_pd(A.V, Low), _mm_set1_pd(1.0))};
}
#else
struct D2 {
  static constexpr uint32_t kLanes = 2;
  double V[2];
  static D2 Load(const double* P) { return {{P[0], P[1]}}; }
  static D2 All(double X) { return {{X, X}}; }
  void Store(double* P) const { P[0] = V[0], P[1] = V[1]; }
  friend D2 operator+(D2 A, D2 B) { return {{A.V[0] + B.V[0], A.V[1] + B.V[1]}}; }
  friend D2 operator-(D2 A, D2 B) { return {{A.V[0] - B.V[0], A.V[1] - B.V[1]}}; }
  friend D2 operator*(D2 A, D2 B) { return {{A.V[0] * B.V[0], A.V[1] * B.V[1]}}; }
  friend D2 operator/(D2 A, D2 B) { return {{A.V[0] / B.V[0], A.V[1] / B.V[1]}}; }
};
struct M2 {
  bool V[2];
  uint32_t Bits() const { return uint32_t(V[0]) | uint32_t(V[1]) << 1; }
};
inline M2 Eq(D2 A, D2 B) { return {{A.V[0] == B.V[0], A.V[1] == B.V[1]}}; }
inline M2 Ne(D2 A, D2 B) { return {{A.V[0] != B.V[0], A.V[1] != B.V[1]}}; }
inline M2 Gt(D2 A, D2 B) { return {{A.V[0] > B.V[0], A.V[1] > B.V[1]}}; }
inline M2 Ge(D2 A, D2 B) { return {{A.V[0] >= B.V[0], A.V[1] >= B.V[1]}}; }
inline M2 Lt(D2 A, D2 B) { return {{A.V[0] < B.V[0], A.V[1] < B.V[1]}}; }
inline M2 operator&(M2 A, M2 B) { return {{A.V[0] && B.V[0], A.V[1] && B.V[1]}}; }
inline D2 Select(M2 M, D2 A, D2 B) { return {{M.V[0] ? A.V[0] : B.V[0], M.V[1] ? A.V[1] : B.V[1]}}; }
inline void TruncTo(D2 A, int32_t Out[2]) { Out[0] = int32_t(A.V[0]), Out[1] = int32_t(A.V[1]); }
inline D2 MantissaLanes(D2 A) {
  D2 R;
  for (uint32_t K = 0; K < 2; ++K) {
    uint64_t Bits;
    std::memcpy(&Bits, &A.V[K], sizeof Bits);
    R.V[K] = GXSoftLodSteps::Mantissa(Bits);
  }
  return R;
}
#endif

#if defined(GX_SOFT_AVX2)
// Four doubles worked side by side, for the AVX2 forms: the compiler's vector types,
// so that inside a function built for AVX2 they take one register, and elsewhere
// nothing is ever built from them. IEEE arithmetic lane by lane, as D2's (the
// functions that use them are built without fused multiply-add).
using V4Double = double __attribute__((vector_size(32)));
using V4Mask = int64_t __attribute__((vector_size(32)));
using V4Int = int32_t __attribute__((vector_size(16)));
struct D4 {
  static constexpr uint32_t kLanes = 4;
  V4Double V;
  [[gnu::always_inline]] static D4 Load(const double* P) {
    D4 R;
    std::memcpy(&R.V, P, sizeof R.V);
    return R;
  }
  [[gnu::always_inline]] static D4 All(double X) { return {V4Double{X, X, X, X}}; }
  [[gnu::always_inline]] void Store(double* P) const { std::memcpy(P, &V, sizeof V); }
  [[gnu::always_inline]] friend D4 operator+(const D4& A, const D4& B) { return {A.V + B.V}; }
  [[gnu::always_inline]] friend D4 operator-(const D4& A, const D4& B) { return {A.V - B.V}; }
  [[gnu::always_inline]] friend D4 operator*(const D4& A, const D4& B) { return {A.V * B.V}; }
  [[gnu::always_inline]] friend D4 operator/(const D4& A, const D4& B) { return {A.V / B.V}; }
};
struct M4 {
  V4Mask V;
  // Each half's bits by the SSE2 instruction (the AVX one cannot be named outside
  // a function built for AVX).
  [[gnu::always_inline]] uint32_t Bits() const {
    using V2Mask = int64_t __attribute__((vector_size(16)));
    const V2Mask Lo = __builtin_shufflevector(V, V, 0, 1), Hi = __builtin_shufflevector(V, V, 2, 3);
    return uint32_t(_mm_movemask_pd(reinterpret_cast<__m128d>(Lo))) |
           uint32_t(_mm_movemask_pd(reinterpret_cast<__m128d>(Hi))) << 2;
  }
};
[[gnu::always_inline]] inline M4 Eq(const D4& A, const D4& B) { return {A.V == B.V}; }
[[gnu::always_inline]] inline M4 Ne(const D4& A, const D4& B) { return {A.V != B.V}; }
[[gnu::always_inline]] inline M4 Gt(const D4& A, const D4& B) { return {A.V > B.V}; }
[[gnu::always_inline]] inline M4 Ge(const D4& A, const D4& B) { return {A.V >= B.V}; }
[[gnu::always_inline]] inline M4 Lt(const D4& A, const D4& B) { return {A.V < B.V}; }
[[gnu::always_inline]] inline M4 operator&(const M4& A, const M4& B) { return {A.V & B.V}; }
[[gnu::always_inline]] inline D4 Select(const M4& M, const D4& A, const D4& B) {
  return {reinterpret_cast<V4Double>((M.V & reinterpret_cast<V4Mask>(A.V)) | (~M.V & reinterpret_cast<V4Mask>(B.V)))};
}
[[gnu::always_inline]] inline void TruncTo(const D4& A, int32_t Out[4]) {
  const V4Int I = __builtin_convertvector(A.V, V4Int);
  std::memcpy(Out, &I, sizeof I);
}
[[gnu::always_inline]] inline D4 MantissaLanes(const D4& A) {
  const V4Mask Low = V4Mask{} + int64_t((uint64_t(1) << 52) - 1), One = reinterpret_cast<V4Mask>(D4::All(1.0).V);
  return {reinterpret_cast<V4Double>((reinterpret_cast<V4Mask>(A.V) & Low) | One)};
}
#endif

// A plane's terms in lanes (D2 or D4), for Plane::At of as many pixels; taken once
// before a loop (stores into the run, bytes among them, would otherwise make the
// compiler read the plane again each time).
template <class Lanes>
struct PlaneLanes {
  Lanes V0, Dx, Dy;
  [[gnu::always_inline]] explicit PlaneLanes(const Plane& P)
      : V0(Lanes::All(P.V0)), Dx(Lanes::All(P.Dx)), Dy(Lanes::All(P.Dy)) {}
  [[gnu::always_inline]] Lanes At(const Lanes& X, const Lanes& Y) const { return V0 + Dx * X + Dy * Y; }
};
// RoundClamp of each lane to 0 ... Max (at most 2^31 - 1).
template <class Lanes>
[[gnu::always_inline]] inline void RoundClampLanes(const Lanes& In, double Max, int32_t Out[Lanes::kLanes]) {
  Lanes V = In + Lanes::All(0.5);
  V = Select(Gt(V, Lanes::All(0.0)), V, Lanes::All(0.0));  // not a number gives 0 too
  V = Select(Ge(V, Lanes::All(Max)), Lanes::All(Max), V);
  TruncTo(V, Out);
}
// Four bytes (each 0 ... 255) of each of L pixels, V[K][J] byte K of pixel J, put
// together in a word per pixel, byte K of it in memory channel K's (by the
// saturating packs, which keep values in range as they are, and byte
// interleaves where SSE2 is there).
template <uint32_t L>
[[gnu::always_inline]] inline void PackBytes(const int32_t (&V)[4][L], uint32_t (&Words)[L]) {
  static_assert(L == 2 || L == 4);
#if defined(__SSE2__)
  __m128i C[4];
  for (uint32_t K = 0; K < 4; ++K)
    C[K] = L == 4 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(V[K]))
                  : _mm_loadl_epi64(reinterpret_cast<const __m128i*>(V[K]));
  // Bytes a0 .. a3, b0 .. b3, c0 .. c3, d0 .. d3 (channels a ... d), then each
  // pixel's a, b, c, d together.
  const __m128i X = _mm_packus_epi16(_mm_packs_epi32(C[0], C[1]), _mm_packs_epi32(C[2], C[3]));
  const __m128i Ab = _mm_unpacklo_epi8(X, _mm_srli_si128(X, 4));
  const __m128i Cd = _mm_unpacklo_epi8(_mm_srli_si128(X, 8), _mm_srli_si128(X, 12));
  alignas(16) uint32_t All[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(All), _mm_unpacklo_epi16(Ab, Cd));
  std::memcpy(Words, All, sizeof Words);
#else
  constexpr bool Little = std::endian::native == std::endian::little;
  for (uint32_t J = 0; J < L; ++J) {
    Words[J] = 0;
    for (uint32_t K = 0; K < 4; ++K) Words[J] |= uint32_t(V[K][J]) << (Little ? 8 * K : 24 - 8 * K);
  }
#endif
}
// std::max, lane by lane (the first unless it is less).
template <class Lanes>
[[gnu::always_inline]] inline Lanes MaxLanes(const Lanes& A, const Lanes& B) {
  return Select(Lt(A, B), B, A);
}

// The rasterised colours, coordinates and first level of detail of a run's pixels,
// Lanes::kLanes at a time (a run's last pixel is worked again to fill the last
// lanes, the copies dropped). Where the one-pixel rule takes a branch on a value
// that does not change the result (q of exactly 1: a division by 1 is exact) the
// lanes take the division.
template <class Lanes>
[[gnu::always_inline]] inline void PrepareRunIn(const DrawContext& Ctx, const TriangleSetup& T, PixelRun& Run) {
  using PlaneL = PlaneLanes<Lanes>;
  constexpr uint32_t L = Lanes::kLanes;
  static_assert(kRunPixels % L == 0);
  const PixelProgram& P = *Ctx.Program;
  const uint32_t N = Run.Count;
  for (uint32_t I = N; I % L; ++I) Run.X[I] = Run.X[N - 1], Run.Y[I] = Run.Y[N - 1];
  const PlaneL InvW(T.InvW);
  const Lanes Zero = Lanes::All(0.0), One = Lanes::All(1.0);
  // w: what the rasterised colours are scaled by and fog reads (none else does).
  for (uint32_t I = 0; I < (P.ReadsW ? N : 0); I += L) {
    const Lanes Iw = InvW.At(Lanes::Load(Run.X + I), Lanes::Load(Run.Y + I));
    Select(Ne(Iw, Zero), One / Iw, Zero).Store(Run.W + I);
  }
  for (uint32_t Slot = 0; Slot < P.NumChans; ++Slot) {
    if (!(P.RasMask & (1u << Slot))) continue;
    const Plane* const Planes = T.Attr + kColorAttr + Slot * 4;
    const PlaneL C[4] = {PlaneL(Planes[0]), PlaneL(Planes[1]), PlaneL(Planes[2]), PlaneL(Planes[3])};
    // Where 1/w and the colour's planes are flat (a flat colour without perspective),
    // every pixel's value is the first's: a term of zero times a pixel's place adds
    // nothing but a zero's sign, which the rounding drops. (Every Dx and Dy is a zero,
    // of either sign, where their bits but the signs are all clear.)
    uint64_t Slopes = std::bit_cast<uint64_t>(T.InvW.Dx) | std::bit_cast<uint64_t>(T.InvW.Dy);
    for (uint32_t K = 0; K < 4; ++K)
      Slopes |= std::bit_cast<uint64_t>(Planes[K].Dx) | std::bit_cast<uint64_t>(Planes[K].Dy);
    const bool Flat = (Slopes << 1) == 0;
    for (uint32_t I = 0; I < (Flat ? 1 : N); I += L) {
      const Lanes X = Lanes::Load(Run.X + I), Y = Lanes::Load(Run.Y + I), W = Lanes::Load(Run.W + I);
      int32_t V[4][L];
      for (uint32_t K = 0; K < 4; ++K) RoundClampLanes(C[K].At(X, Y) * W, 255.0, V[K]);
      // A pixel's four bytes put together in a word, and stored at once.
      uint32_t Word[L];
      PackBytes<L>(V, Word);
      for (uint32_t J = 0; J < L; ++J) std::memcpy(Run.Ras[I + J][Slot], Word + J, 4);
    }
    if (Flat)
      for (uint32_t I = L; I < N; ++I) std::memcpy(Run.Ras[I][Slot], Run.Ras[0][Slot], 4);
  }
  for (uint32_t Mask = P.CoordMask; Mask; Mask &= Mask - 1) {
    const uint32_t C = uint32_t(__builtin_ctz(Mask));
    // CoordTermsAt.
    const PlaneL Ps(T.Attr[kTexAttr + C * 3]), Pt(T.Attr[kTexAttr + C * 3 + 1]), Po(T.Attr[kTexAttr + C * 3 + 2]);
    PixelRun::Terms& Out = Run.Coord[C];
    if (!(Ctx.LodCoords & (1u << C))) {
      // s/q and t/q alone.
      for (uint32_t I = 0; I < N; I += L) {
        const Lanes X = Lanes::Load(Run.X + I), Y = Lanes::Load(Run.Y + I);
        const Lanes Sw = Ps.At(X, Y), Tw = Pt.At(X, Y), OwnQ = Po.At(X, Y);
        const Lanes AtQ = Select(Eq(OwnQ, Zero), InvW.At(X, Y), OwnQ);
        const Lanes Q = Select(Ne(AtQ, Zero), AtQ, Lanes::All(1e-30));
        (Sw / Q).Store(Out.S + I), (Tw / Q).Store(Out.T + I);
      }
      continue;
    }
    for (uint32_t I = 0; I < N; I += L) {
      const Lanes X = Lanes::Load(Run.X + I), Y = Lanes::Load(Run.Y + I);
      const Lanes Sw = Ps.At(X, Y), Tw = Pt.At(X, Y), OwnQ = Po.At(X, Y);
      const auto NoQ = Eq(OwnQ, Zero);
      const Lanes PqDx = Select(NoQ, InvW.Dx, Po.Dx);
      const Lanes PqDy = Select(NoQ, InvW.Dy, Po.Dy);
      const Lanes AtQ = Select(NoQ, InvW.At(X, Y), OwnQ);
      const Lanes Q = Select(Ne(AtQ, Zero), AtQ, Lanes::All(1e-30));
      (Sw / Q).Store(Out.S + I), (Tw / Q).Store(Out.T + I);
      (Ps.Dx * Q - Sw * PqDx).Store(Out.Sx + I), (Ps.Dy * Q - Sw * PqDy).Store(Out.Sy + I);
      (Pt.Dx * Q - Tw * PqDx).Store(Out.Tx + I), (Pt.Dy * Q - Tw * PqDy).Store(Out.Ty + I);
      (Q * Q).Store(Out.QQ + I);
      // The lanes' bits spread one to a byte (bit J to bit 8 J: the products of
      // different bits never meet), stored together.
      const uint32_t IsOne = Eq(Q, One).Bits() * 0x204081u & 0x01010101u;
      uint8_t Ones[4];
      for (uint32_t J = 0; J < 4; ++J) Ones[J] = uint8_t(IsOne >> 8 * J);
      std::memcpy(Out.One + I, Ones, L);
    }
  }
  if (Run.Logs == PixelRun::kLogsUnknown) {
    uint32_t Logs = 0;
    for (uint32_t K = 0; K < PixelRun::kLogs; ++K) Run.LogCoord[K] = Run.LogShape[K] = ~0u;
    for (uint32_t Stage = 0; Stage < P.Stages && Logs < PixelRun::kLogs; ++Stage) {
      const CompiledStage& St = P.St[Stage];
      if (St.Map < 0 || !Ctx.MapInfos[St.Map].Reader || St.Coord >= 8 || Ctx.MapInfos[St.Map].NoLod) continue;
      const MapInfo& M = Ctx.MapInfos[St.Map];
      if (Logs == 1 && St.Coord == Run.LogCoord[0] && M.Shape == Run.LogShape[0]) continue;
      Run.LogCoord[Logs] = St.Coord, Run.LogShape[Logs] = M.Shape, Run.LogStage[Logs] = Stage;
      ++Logs;
    }
    Run.Logs = Logs;
  }
  // 1 / QQ of the last set's coordinate: lanes whose QQ has the same bits (one
  // coordinate read at two shapes, or two whose q is the same plane) take it again.
  double R[kRunPixels];
  const double* RFrom = nullptr;
  for (uint32_t Log = 0; Log < Run.Logs; ++Log) {
    const CompiledStage& St = P.St[Run.LogStage[Log]];
    const MapInfo& M = Ctx.MapInfos[St.Map];
    const GXTexObjFields& F = M.Reader->Fields();
    const PixelRun::Terms& C = Run.Coord[St.Coord];
    int32_t* const Log16 = Run.Log16[Log];
    // LodCache::Get without its memory: the derivatives as products with 1 / QQ,
    // their squared length (GXSoftLodRhoSquared), and its log where it lies away
    // from a step.
    double Squared[kRunPixels];
    const Lanes Width = Lanes::All(M.Width), Height = Lanes::All(M.Height);
    for (uint32_t I = 0; I < N; I += L) {
      Lanes Ri;
      if (RFrom && (RFrom == C.QQ || std::memcmp(RFrom + I, C.QQ + I, L * sizeof(double)) == 0)) {
        Ri = Lanes::Load(R + I);
      } else {
        Ri = One / Lanes::Load(C.QQ + I);
        Ri.Store(R + I);
      }
      const Lanes Ux = Lanes::Load(C.Sx + I) * Ri * Width, Vx = Lanes::Load(C.Tx + I) * Ri * Height;
      const Lanes Uy = Lanes::Load(C.Sy + I) * Ri * Width, Vy = Lanes::Load(C.Ty + I) * Ri * Height;
      if (F.EdgeLod) {
        MaxLanes(Ux * Ux + Vx * Vx, Uy * Uy + Vy * Vy).Store(Squared + I);
      } else {
        const Lanes Au = Ux + Uy, Av = Vx + Vy, Bu = Ux - Uy, Bv = Vx - Vy;
        (MaxLanes(Au * Au + Av * Av, Bu * Bu + Bv * Bv) * Lanes::All(0.5)).Store(Squared + I);
      }
    }
    RFrom = C.QQ;
    // A pixel whose square lies inside the last step's bounds (and whose products
    // are in range) has its log, found by compares of all lanes at once; the others
    // take their own, and a new step its bounds.
    // Where QQ is 1, 1 / QQ is 1 and each product is its quotient, bit for bit (N 1
    // is N, as N / 1 is): the square is LodFromQuotients' own, and its log is
    // GXSoftLodLog16OfSquare's, on a step or not (a triangle without perspective
    // whose texels per pixel are a power of two has every square on a step). The
    // last such square's log is kept for the pixels whose square is the same.
    PixelRun::StepBounds& Kept = Run.Steps[Log];
    static const GXSoftLodSteps::Bands<2> Bands(GXSoftLodSteps::Steps(), 1e-9);
    double Range[2] = {Kept.Range[0], Kept.Range[1]};
    int32_t Step = Kept.Log;
    double Square = Kept.Square;
    int32_t SquareLog = Kept.SquareLog;
    for (uint32_t I = 0; I < N; I += L) {
      const Lanes Sq = Lanes::Load(Squared + I), Ri = Lanes::Load(R + I);
      const uint32_t Here = std::min(L, N - I), All = (1u << Here) - 1;
      const uint32_t Valid = (Gt(Sq, Lanes::All(1e-200)) & Lt(Sq, Lanes::All(1e200)) & Gt(Ri, Lanes::All(1e-100)) &
                              Lt(Ri, Lanes::All(1e100)))
                                 .Bits();
      if (((Valid & (Gt(Sq, Lanes::All(Range[0])) & Lt(Sq, Lanes::All(Range[1]))).Bits()) & All) == All) {
        // Every lane's (no log past the run is read).
        for (uint32_t K = 0; K < L; ++K) Log16[I + K] = Step;
        continue;
      }
      const uint32_t Exact = Eq(Lanes::Load(C.QQ + I), One).Bits() & All;
      if (Exact == All && (Eq(Sq, Lanes::All(Square)).Bits() & All) == All) {
        for (uint32_t K = 0; K < L; ++K) Log16[I + K] = SquareLog;
        continue;
      }
      // Each lane's step (LodFromProducts: a valid lane's square has its exponent in
      // range), the last found kept with its bounds; the rare lane without one takes
      // the quotients'. The bands' bounds (GXSoftLodSteps::FastBands') lie in order,
      // Lo[0] < Hi[0] < Lo[1] < ... < Hi[7], and a mantissa passes a first run of
      // them (M > Lo[J], M >= Hi[J]), counted by compares of all lanes at once: one
      // inside band J's bounds passes 2 J + 1, and an even count is no band's inside
      // (within the margin of a step).
      const Lanes Mant = MantissaLanes(Sq);
      Lanes Passed = Zero;
      for (uint32_t K = 0; K < Bands.kCount; ++K)
        Passed = Passed + Select(Gt(Mant, Lanes::All(Bands.Lo[K])), One, Zero) +
                 Select(Ge(Mant, Lanes::All(Bands.Hi[K])), One, Zero);
      int32_t Count[L];
      TruncTo(Passed, Count);
      uint32_t Found = 0;
      for (uint32_t J = 0; J < Here; ++J) {
        uint64_t Bits;
        std::memcpy(&Bits, Squared + I + J, sizeof Bits);
        Log16[I + J] = std::max(-1024, (int32_t(Bits >> 52) - 1023) * 8 + (Count[J] >> 1));
        Found |= uint32_t(Count[J] & 1) << J;
      }
      Found &= Valid;
      if (Found) {
        const uint32_t Last = 31 - uint32_t(__builtin_clz(Found)), Band = uint32_t(Count[Last] >> 1);
        uint64_t LastBits;
        std::memcpy(&LastBits, Squared + I + Last, sizeof LastBits);
        GXSoftLodSteps::FastRange(LastBits, Bands.Lo[Band], Bands.Hi[Band], Range);
        Step = Log16[I + Last];
      }
      for (uint32_t Miss = ~Found & All; Miss; Miss &= Miss - 1) {
        const uint32_t J = uint32_t(__builtin_ctz(Miss)), K = I + J;
        if (!(Exact & (1u << J))) {
          Log16[K] = LodFromQuotients(F, C.At(K), M.Width, M.Height);
        } else if (Squared[K] == Square) {
          Log16[K] = SquareLog;
        } else {
          Square = Squared[K];
          Log16[K] = SquareLog = GXSoftLodLog16OfSquare(Square);
        }
      }
    }
    Kept.Range[0] = Range[0], Kept.Range[1] = Range[1], Kept.Log = Step;
    Kept.Square = Square, Kept.SquareLog = SquareLog;
  }
}

#if defined(GX_SOFT_AVX2)
// PrepareRun four pixels at a time (DrawContext::Wide).
[[gnu::target("avx2")]] void PrepareRunWide(const DrawContext& Ctx, const TriangleSetup& T, PixelRun& Run) {
  PrepareRunIn<D4>(Ctx, T, Run);
}
#endif

void PrepareRun(const DrawContext& Ctx, const TriangleSetup& T, PixelRun& Run) {
#if defined(GX_SOFT_AVX2)
  if (Ctx.Wide) return PrepareRunWide(Ctx, T, Run);
#endif
  PrepareRunIn<D2>(Ctx, T, Run);
}

// The plan of a run pixel's read of map M at coordinate Coord (8: none, read at
// zero), at the run's level of detail where it has it, else the cache's; where its
// levels fall as PlanMaskedLevel (Masked) or PlanLevel put them.
[[gnu::always_inline]] inline void PlanPixel(const MapInfo& M, const PixelRun& Run, uint32_t I, LodCache& Lod,
                                             uint32_t Coord, bool Masked, GXSoftSampling::Plan& Plan,
                                             PlannedLevel Where[2]) {
  const GXTexObjFields& F = M.Reader->Fields();
  const double S = Coord < 8 ? Run.Coord[Coord].S[I] : 0.0;
  const double T = Coord < 8 ? Run.Coord[Coord].T[I] : 0.0;
  if (M.NoLod) {
    Plan = GXSoftSampling::MakePlan(F, M.Levels, S * M.Width, T * M.Height, {0, false});
  } else {
    uint32_t Known = 0;
    while (Known < PixelRun::kLogs && !(Coord == Run.LogCoord[Known] && M.Shape == Run.LogShape[Known])) ++Known;
    const int32_t Lod16 =
        (Known < PixelRun::kLogs
             ? Run.Log16[Known][I]
             : Lod.Get(F, Coord < 8 ? Run.Coord[Coord].At(I) : CoordTerms{0, 0, 0, 0, 0, 0, 0, true}, M.Width,
                       M.Height)) +
        M.Bias16;
    Plan = GXSoftSampling::MakePlan(F, M.Levels, S * M.Width, T * M.Height,
                                    {std::clamp<int32_t>(Lod16, M.MinClamp16, M.Max16), Lod16 > 0});
  }
  for (uint32_t K = 0; K < Plan.Count; ++K)
    Masked ? PlanMaskedLevel(M, Plan.Linear, Plan.L[K], Where[K]) : PlanLevel(M, Plan.Linear, Plan.L[K], Where[K]);
}

#if defined(__SSE2__)
// Texels as 16-bit lanes, alpha, green, red, blue: of two pixels, from spread texels
// (MapInfo::SpreadLevel) at two indices, or from RGBA8 tiles at two byte offsets.
inline __m128i SpreadPair(const uint32_t* A, const uint32_t* B) {
  const __m128i Words = _mm_unpacklo_epi32(_mm_cvtsi32_si128(int32_t(*A)), _mm_cvtsi32_si128(int32_t(*B)));
  return _mm_unpacklo_epi8(Words, _mm_setzero_si128());
}
inline __m128i TileTexel16(const uint8_t* P) {
  // The alpha-red pair at P, the green-blue pair 32 on, interleaved byte by byte.
  uint16_t Ar, Gb;
  std::memcpy(&Ar, P, 2), std::memcpy(&Gb, P + 32, 2);
  const __m128i Bytes = _mm_unpacklo_epi8(_mm_cvtsi32_si128(Ar), _mm_cvtsi32_si128(Gb));
  return _mm_unpacklo_epi8(Bytes, _mm_setzero_si128());
}
inline __m128i TilePair(const uint8_t* A, const uint8_t* B) {
  return _mm_unpacklo_epi64(TileTexel16(A), TileTexel16(B));
}

// GXSoftSampling::Bilinear in 16-bit lanes, each lane with its own fractions. The
// rule's sum is (256 - Fv) Top + Fv Bottom for the rows' blends Top and Bottom (each
// at most 255 x 256): with Top = 256 Th + Tl (Bottom alike) it is 256 H + L, where H
// and L, the high and low bytes' blends, are each at most 255 x 256, so every
// product and sum fits 16 bits unsigned; and (256 H + L + 32768) >> 16 is
// (H + (L >> 8) + 128) >> 8, at most 65408.
inline __m128i Bilinear16(__m128i T00, __m128i T10, __m128i T01, __m128i T11, __m128i Fu, __m128i Fv) {
  const __m128i Full = _mm_set1_epi16(256), Low = _mm_set1_epi16(0xFF);
  const __m128i Iu = _mm_sub_epi16(Full, Fu), Iv = _mm_sub_epi16(Full, Fv);
  const __m128i Top = _mm_add_epi16(_mm_mullo_epi16(T00, Iu), _mm_mullo_epi16(T10, Fu));
  const __m128i Bottom = _mm_add_epi16(_mm_mullo_epi16(T01, Iu), _mm_mullo_epi16(T11, Fu));
  const __m128i H = _mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(Top, 8), Iv),
                                  _mm_mullo_epi16(_mm_srli_epi16(Bottom, 8), Fv));
  const __m128i L = _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(Top, Low), Iv),
                                  _mm_mullo_epi16(_mm_and_si128(Bottom, Low), Fv));
  return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(H, _mm_srli_epi16(L, 8)), _mm_set1_epi16(128)), 8);
}
// GXSoftSampling::Lerp256 in 16-bit lanes (LerpLanes' bound).
inline __m128i Lerp16(__m128i A, __m128i B, __m128i W) {
  const __m128i Sum = _mm_add_epi16(_mm_mullo_epi16(A, _mm_sub_epi16(_mm_set1_epi16(256), W)), _mm_mullo_epi16(B, W));
  return _mm_srli_epi16(_mm_add_epi16(Sum, _mm_set1_epi16(128)), 8);
}

// A pair of pixels' reads of one level each (the levels may differ): the texels'
// places and the fractions, by ReadAt's rule.
struct PairRead {
  uint32_t Level[2];
  // Spread indices or tile bytes, as PlanMaskedLevel, of texel K of pixel P at
  // 2 K + P: texel 0 of both pixels, then texel 1, 2 and 3.
  alignas(16) uint32_t Offset[8];
  __m128i Fu, Fv;  // each pixel's fractions in its four lanes
};

// FastWrap of four lanes by their masks and limits.
inline __m128i FastWrapLanes(__m128i X, __m128i Mask, __m128i Limit) {
  X = _mm_and_si128(X, Mask);
  X = _mm_andnot_si128(_mm_srai_epi32(X, 31), X);  // at least 0
  const __m128i Above = _mm_cmpgt_epi32(X, Limit);
  return _mm_or_si128(_mm_and_si128(Above, Limit), _mm_andnot_si128(Above, X));
}
// The products of 32-bit lanes that are each below 2^16.
inline __m128i MulLanes16(__m128i A, __m128i B) {
  return _mm_or_si128(_mm_mullo_epi16(A, B), _mm_slli_epi32(_mm_mulhi_epu16(A, B), 16));
}

// ReadAt(U, V, Level, true) of two pixels, their Fixed256 values side by side, and
// where its texels lie in a map read in place whose levels wrap by masks. False for a
// coordinate that is not a number (the one-value rule decides it).
inline bool PlanPair(const MapInfo& M, const double U[2], const double V[2], const uint32_t Level[2], PairRead& R) {
  auto Scale = [](uint32_t L) { return int64_t(uint64_t(1023 + 8 - int64_t(L)) << 52); };
  const __m128d S = _mm_castsi128_pd(_mm_set_epi64x(Scale(Level[1]), Scale(Level[0])));
  const __m128d Xu = _mm_mul_pd(_mm_set_pd(U[1], U[0]), S), Xv = _mm_mul_pd(_mm_set_pd(V[1], V[0]), S);
  if (_mm_movemask_pd(_mm_or_pd(_mm_cmpunord_pd(Xu, Xu), _mm_cmpunord_pd(Xv, Xv)))) return false;
  // Fixed256Pair's clamps and floor, two values to a register (in its low lanes).
  auto Floor = [](__m128d X) {
    const __m128d C = _mm_min_pd(_mm_max_pd(X, _mm_set1_pd(-1073741824.0)), _mm_set1_pd(1073741823.0));
    const __m128i I = _mm_cvttpd_epi32(C);
    const __m128i Above = _mm_castpd_si128(_mm_cmpgt_pd(_mm_cvtepi32_pd(I), C));
    return _mm_add_epi32(I, _mm_shuffle_epi32(Above, _MM_SHUFFLE(3, 1, 2, 0)));
  };
  // ReadFixed: less a half texel, the texel and its fraction.
  const __m128i F = _mm_sub_epi32(_mm_unpacklo_epi64(Floor(Xu), Floor(Xv)), _mm_set1_epi32(128));
  // Fractions u0 u1 v0 v1 as 16-bit lanes, each pixel's spread over its four lanes.
  const __m128i Frac = _mm_and_si128(F, _mm_set1_epi32(255));
  const __m128i Packed = _mm_packs_epi32(Frac, Frac);
  const __m128i Twice = _mm_unpacklo_epi16(Packed, Packed);
  R.Fu = _mm_unpacklo_epi32(Twice, Twice), R.Fv = _mm_unpackhi_epi32(Twice, Twice);
  if (Level[0] == Level[1] && M.Small) {
    // Both pixels at one level, in lanes s0, s1, t0, t1: the texels and the next ones
    // wrapped, the rows of the t lanes and the columns of the s lanes (every value
    // below 2^16), then the four sums of each pixel.
    const uint32_t L = Level[0];
    const MapInfo::LevelWrap& Wrap = M.Wrap[L];
    const __m128i Mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Wrap.Mask));
    const __m128i Limit = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Wrap.Limit));
    const __m128i St = _mm_srai_epi32(F, 8);
    const __m128i A = FastWrapLanes(St, Mask, Limit);
    const __m128i B = FastWrapLanes(_mm_add_epi32(St, _mm_set1_epi32(1)), Mask, Limit);
    __m128i RowA, RowB, Columns;
    if (M.SpreadLevel[L]) {
      const __m128i Width = _mm_set1_epi32(int32_t(M.SpreadRow[L]));
      RowA = MulLanes16(A, Width), RowB = MulLanes16(B, Width), Columns = _mm_unpacklo_epi64(A, B);
    } else {
      // PlanLevel's tile bytes.
      const __m128i RowBytes = _mm_set1_epi32(int32_t(M.TileRow[L] * 64)), Three = _mm_set1_epi32(3);
      auto Row = [&](__m128i T) {
        return _mm_add_epi32(MulLanes16(_mm_srli_epi32(T, 2), RowBytes), _mm_slli_epi32(_mm_and_si128(T, Three), 3));
      };
      auto Column = [&](__m128i S) {
        return _mm_add_epi32(_mm_slli_epi32(_mm_srli_epi32(S, 2), 6), _mm_slli_epi32(_mm_and_si128(S, Three), 1));
      };
      RowA = Row(A), RowB = Row(B), Columns = Column(_mm_unpacklo_epi64(A, B));
    }
    const __m128i Row0 = _mm_shuffle_epi32(RowA, _MM_SHUFFLE(3, 2, 3, 2));
    const __m128i Row1 = _mm_shuffle_epi32(RowB, _MM_SHUFFLE(3, 2, 3, 2));
    _mm_store_si128(reinterpret_cast<__m128i*>(R.Offset), _mm_add_epi32(Columns, Row0));
    _mm_store_si128(reinterpret_cast<__m128i*>(R.Offset + 4), _mm_add_epi32(Columns, Row1));
    R.Level[0] = R.Level[1] = L;
    return true;
  }
  alignas(16) int32_t St[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(St), _mm_srai_epi32(F, 8));
  for (uint32_t K = 0; K < 2; ++K) {
    const uint32_t L = Level[K];
    const MapInfo::LevelWrap& Wrap = M.Wrap[L];
    const int32_t MaskS = Wrap.Mask[0], MaskT = Wrap.Mask[2], LimitS = Wrap.Limit[0], LimitT = Wrap.Limit[2];
    // (St is at most 2^22 in size: the next texel does not wrap.)
    const uint32_t S0 = uint32_t(FastWrap(St[K], MaskS, LimitS)), S1 = uint32_t(FastWrap(St[K] + 1, MaskS, LimitS));
    const uint32_t T0 = uint32_t(FastWrap(St[2 + K], MaskT, LimitT));
    const uint32_t T1 = uint32_t(FastWrap(St[2 + K] + 1, MaskT, LimitT));
    uint32_t R0, R1, C0, C1;
    if (M.SpreadLevel[L]) {
      R0 = T0 * M.SpreadRow[L], R1 = T1 * M.SpreadRow[L], C0 = S0, C1 = S1;
    } else {
      // PlanLevel's tile bytes.
      const uint32_t RowBytes = M.TileRow[L] * 64;
      R0 = (T0 / 4) * RowBytes + (T0 % 4) * 8, R1 = (T1 / 4) * RowBytes + (T1 % 4) * 8;
      C0 = (S0 / 4) * 64 + (S0 % 4) * 2, C1 = (S1 / 4) * 64 + (S1 % 4) * 2;
    }
    R.Level[K] = L;
    R.Offset[K] = R0 + C0, R.Offset[2 + K] = R0 + C1, R.Offset[4 + K] = R1 + C0, R.Offset[6 + K] = R1 + C1;
  }
  return true;
}

// The bilinear texels of a planned pair, as 16-bit lanes.
inline __m128i ReadPair(const MapInfo& M, const PairRead& R) {
  const uint32_t* const O = R.Offset;
  if (const uint32_t *Ta = M.SpreadLevel[R.Level[0]], *Tb = M.SpreadLevel[R.Level[1]]; Ta && Tb)
    return Bilinear16(SpreadPair(Ta + O[0], Tb + O[1]), SpreadPair(Ta + O[2], Tb + O[3]),
                      SpreadPair(Ta + O[4], Tb + O[5]), SpreadPair(Ta + O[6], Tb + O[7]), R.Fu, R.Fv);
  const uint8_t *Ia = M.Level[R.Level[0]], *Ib = M.Level[R.Level[1]];
  return Bilinear16(TilePair(Ia + O[0], Ib + O[1]), TilePair(Ia + O[2], Ib + O[3]), TilePair(Ia + O[4], Ib + O[5]),
                    TilePair(Ia + O[6], Ib + O[7]), R.Fu, R.Fv);
}

// RunLevels' entries past a run of Count pixels, up to a multiple of Group: its last
// pixel's.
inline void RepeatLastLevel(uint32_t Count, uint32_t Group, uint32_t* Level, uint32_t* Next, int32_t* Weight) {
  for (uint32_t I = Count; I % Group; ++I) Level[I] = Level[I - 1], Next[I] = Next[I - 1], Weight[I] = Weight[I - 1];
}

// The levels a run's pixels read of map M (ReadRunBilinear's first step): each
// pixel's level, the level of its second read (the same where it has none) and its
// mip weight, as MakePlan gives them from its level of detail (Log16, the run's logs
// for the map; null for a map planned without one); true where a pixel blends two
// levels. The entries past the run, up to a multiple of Group, repeat its last
// pixel's.
inline bool RunLevels(const MapInfo& M, const PixelRun& Run, const int32_t* Log16, uint32_t Group, uint32_t* Level,
                      uint32_t* Next, int32_t* Weight) {
  const GXTexObjFields& F = M.Reader->Fields();
  const uint32_t Count = Run.Count;
  const bool Mip = Log16 && F.MipMap && F.MinFilter >= GX_NEAR_MIP_NEAR;
  const bool Nearest = F.MinFilter == GX_NEAR_MIP_NEAR || F.MinFilter == GX_LIN_MIP_NEAR;
  bool Blends = false;
  for (uint32_t I = 0; I < Count; ++I) {
    uint32_t L = 0;
    int32_t W = 0;
    // The level is minified where the biased log is above 0 (MakePlan).
    if (const int32_t Lod16 = Mip ? Log16[I] + M.Bias16 : 0; Lod16 > 0) {
      const int32_t L16 = std::max(std::clamp<int32_t>(Lod16, M.MinClamp16, M.Max16), 0);
      if (Nearest) {
        L = uint32_t((L16 + 8) >> 4);
      } else {
        L = uint32_t(L16 >> 4);
        if ((L16 & 15) != 0 && L + 1 < M.Levels) W = (L16 & 15) * 16;
      }
    }
    // (The clamps keep every level read below Levels.)
    Level[I] = L, Next[I] = W ? L + 1 : L, Weight[I] = W;
    Blends = Blends || W != 0;
  }
  RepeatLastLevel(Count, Group, Level, Next, Weight);
  return Blends;
}

// The texels of a run's pixels read from map M at coordinate Coord (below 8), as
// ShadeRunChain's 16-bit pairs, for a map read in place whose every level wraps by
// masks and whose filters are both bilinear: each pixel's levels and mip weight as
// RunLevels gives them, its coordinates' fixed-point values two pixels at a time,
// and the reads and blends in lanes. An odd run's last pair
// reads its pixel twice. False, with nothing written, where a coordinate is not a
// number.
bool ReadRunBilinear(const MapInfo& M, const PixelRun& Run, const int32_t* Log16, uint32_t Coord, __m128i* Out) {
  const uint32_t Count = Run.Count;
  uint32_t Level[kRunPixels + 1], Next[kRunPixels + 1];
  int32_t Weight[kRunPixels + 1];
  const bool Blends = RunLevels(M, Run, Log16, 2, Level, Next, Weight);
  const PixelRun::Terms& C = Run.Coord[Coord];
  __m128i Texels[kRunPixels / 2];
  const uint32_t Pairs = (Count + 1) / 2;
  for (uint32_t J = 0; J < Pairs; ++J) {
    const uint32_t I = 2 * J, I1 = I + 1 < Count ? I + 1 : I;
    // MakePlan's coordinates in texels of level 0.
    const double U[2] = {C.S[I] * M.Width, C.S[I1] * M.Width}, V[2] = {C.T[I] * M.Height, C.T[I1] * M.Height};
    PairRead R;
    if (!PlanPair(M, U, V, Level + I, R)) return false;
    Texels[J] = ReadPair(M, R);
    if (!Blends) continue;
    // The second level: Fixed256 at the next level, what Fixed256Next gives.
    if (!PlanPair(M, U, V, Next + I, R)) return false;
    const __m128i W = _mm_unpacklo_epi64(_mm_set1_epi16(int16_t(Weight[I])), _mm_set1_epi16(int16_t(Weight[I + 1])));
    Texels[J] = Lerp16(Texels[J], ReadPair(M, R), W);
  }
  std::copy(Texels, Texels + Pairs, Out);
  return true;
}
#endif

#if defined(GX_SOFT_AVX2)
// The AVX2 forms of the bilinear reads: four pixels to a register, each pixel's
// 16-bit lanes alpha, green, red, blue as in the pairs above, by the same integer
// steps (Bilinear16, Lerp16, PlanPair's fixed-point values and wraps).
#define GX_SOFT_WIDE [[gnu::target("avx2"), gnu::always_inline]] inline

GX_SOFT_WIDE __m256i Bilinear16x4(__m256i T00, __m256i T10, __m256i T01, __m256i T11, __m256i Fu, __m256i Fv) {
  const __m256i Full = _mm256_set1_epi16(256), Low = _mm256_set1_epi16(0xFF);
  const __m256i Iu = _mm256_sub_epi16(Full, Fu), Iv = _mm256_sub_epi16(Full, Fv);
  const __m256i Top = _mm256_add_epi16(_mm256_mullo_epi16(T00, Iu), _mm256_mullo_epi16(T10, Fu));
  const __m256i Bottom = _mm256_add_epi16(_mm256_mullo_epi16(T01, Iu), _mm256_mullo_epi16(T11, Fu));
  const __m256i H = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(Top, 8), Iv),
                                     _mm256_mullo_epi16(_mm256_srli_epi16(Bottom, 8), Fv));
  const __m256i L = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(Top, Low), Iv),
                                     _mm256_mullo_epi16(_mm256_and_si256(Bottom, Low), Fv));
  return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(H, _mm256_srli_epi16(L, 8)), _mm256_set1_epi16(128)), 8);
}
GX_SOFT_WIDE __m256i Lerp16x4(__m256i A, __m256i B, __m256i W) {
  const __m256i Sum =
      _mm256_add_epi16(_mm256_mullo_epi16(A, _mm256_sub_epi16(_mm256_set1_epi16(256), W)), _mm256_mullo_epi16(B, W));
  return _mm256_srli_epi16(_mm256_add_epi16(Sum, _mm256_set1_epi16(128)), 8);
}
// Four values below 256 (32-bit lanes) as each pixel's four 16-bit lanes.
GX_SOFT_WIDE __m256i PixelLanes16(__m128i V) {
  const __m256i Spread = _mm256_setr_epi8(0, -1, 0, -1, 0, -1, 0, -1, 8, -1, 8, -1, 8, -1, 8, -1, 0, -1, 0, -1, 0, -1,
                                          0, -1, 8, -1, 8, -1, 8, -1, 8, -1);
  return _mm256_shuffle_epi8(_mm256_cvtepu32_epi64(V), Spread);
}
// FastWrapLanes of eight lanes.
GX_SOFT_WIDE __m256i FastWrap8(__m256i X, __m256i Mask, __m256i Limit) {
  return _mm256_min_epi32(_mm256_max_epi32(_mm256_and_si256(X, Mask), _mm256_setzero_si256()), Limit);
}

// RunLevels eight pixels at a time. Level, Next and Weight hold at least the run's
// pixels rounded up to eight (the entries past the run and its Group multiple are
// left undefined). OneLevel tells whether every pixel of the run reads one level,
// Level[0] (then every pixel that blends reads Level[0] + 1 second).
[[gnu::target("avx2")]] inline bool RunLevelsWide(const MapInfo& M, const PixelRun& Run, const int32_t* Log16,
                                                  uint32_t Group, uint32_t* Level, uint32_t* Next, int32_t* Weight,
                                                  bool& OneLevel) {
  static_assert(kRunPixels % 8 == 0, "a run is whole registers of eight");
  const GXTexObjFields& F = M.Reader->Fields();
  const __m256i Zero = _mm256_setzero_si256(), Lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  OneLevel = true;
  if (!(Log16 && F.MipMap && F.MinFilter >= GX_NEAR_MIP_NEAR)) {
    // RunLevels without a mipmap: every pixel reads level 0 alone.
    for (uint32_t I = 0; I < Run.Count; I += 8) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(Level + I), Zero);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(Next + I), Zero);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(Weight + I), Zero);
    }
    return false;
  }
  const bool Nearest = F.MinFilter == GX_NEAR_MIP_NEAR || F.MinFilter == GX_LIN_MIP_NEAR;
  const uint32_t Count = Run.Count;
  const __m256i Bias = _mm256_set1_epi32(M.Bias16), Min = _mm256_set1_epi32(M.MinClamp16),
                Max = _mm256_set1_epi32(M.Max16), Levels = _mm256_set1_epi32(int32_t(M.Levels));
  __m256i Blends = Zero, Differs = Zero, First = Zero;
  for (uint32_t I = 0; I < Count; I += 8) {
    // Only the run's own logs are read.
    const __m256i In = _mm256_cmpgt_epi32(_mm256_set1_epi32(int32_t(Count - I)), Lanes);
    const __m256i Lod = _mm256_add_epi32(_mm256_maskload_epi32(Log16 + I, In), Bias);
    // Minified where the biased log is above 0; the clamps as RunLevels'.
    const __m256i L16 = _mm256_and_si256(_mm256_cmpgt_epi32(Lod, Zero),
                                         _mm256_max_epi32(_mm256_min_epi32(_mm256_max_epi32(Lod, Min), Max), Zero));
    __m256i L, W;
    if (Nearest) {
      L = _mm256_srai_epi32(_mm256_add_epi32(L16, _mm256_set1_epi32(8)), 4), W = Zero;
    } else {
      L = _mm256_srai_epi32(L16, 4);
      const __m256i Frac = _mm256_and_si256(L16, _mm256_set1_epi32(15));
      const __m256i Below = _mm256_cmpgt_epi32(Levels, _mm256_add_epi32(L, _mm256_set1_epi32(1)));
      W = _mm256_and_si256(_mm256_andnot_si256(_mm256_cmpeq_epi32(Frac, Zero), Below), _mm256_slli_epi32(Frac, 4));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Level + I), L);
    // Where W is not 0 the next level is L + 1 (the compare's all-ones is -1).
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Next + I), _mm256_sub_epi32(L, _mm256_cmpgt_epi32(W, Zero)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Weight + I), W);
    Blends = _mm256_or_si256(Blends, _mm256_and_si256(W, In));
    if (I == 0) First = _mm256_permutevar8x32_epi32(L, Zero);  // the first pixel's level in every lane
    Differs = _mm256_or_si256(Differs, _mm256_and_si256(_mm256_xor_si256(L, First), In));
  }
  RepeatLastLevel(Count, Group, Level, Next, Weight);
  OneLevel = _mm256_testz_si256(Differs, Differs);
  return !_mm256_testz_si256(Blends, Blends);
}

// Four pixels' reads of one level each: texels 00, 10, 01 and 11 of each as tile
// bytes from level 0's (MapInfo::TileBase), or texels 00 and 01 as spread indices
// from level 0's (MapInfo::SpreadBase; texels 10 and 11 lie beside them), and the
// fractions in each pixel's lanes.
struct QuadRead {
  __m128i Offset[4];
  __m256i Fu, Fv;
};

// The levels four pixels read, as PlanQuad's lanes: each lane's scale to the level's
// fixed-point texels (256 / 2^Level), then its wrap, row step and level place, s
// lanes then t lanes.
struct QuadLevels {
  __m256d Scale;
  __m256i Mask, Limit, Step, Base;
};

GX_SOFT_WIDE QuadLevels LevelLanes(const MapInfo& M, const uint32_t Level[4]) {
  QuadLevels Q;
  const __m128i Levels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Level));
  // From each lane's exponent bits.
  Q.Scale = _mm256_castsi256_pd(
      _mm256_slli_epi64(_mm256_sub_epi64(_mm256_set1_epi64x(1023 + 8), _mm256_cvtepu32_epi64(Levels)), 52));
  const bool Spread = M.SpreadLevel[0] != nullptr;
  const int32_t* const Bases = Spread ? M.SpreadBase : M.TileBase;
  auto StepOf = [&M, Spread](uint32_t L) { return int32_t(Spread ? M.SpreadRow[L] : M.TileRow[L] * 64); };
  if (Level[0] == Level[1] && Level[0] == Level[2] && Level[0] == Level[3]) {
    const uint32_t L = Level[0];
    const MapInfo::LevelWrap& W = M.Wrap[L];
    Q.Mask = _mm256_setr_epi32(W.Mask[0], W.Mask[0], W.Mask[0], W.Mask[0], W.Mask[2], W.Mask[2], W.Mask[2], W.Mask[2]);
    Q.Limit = _mm256_setr_epi32(W.Limit[0], W.Limit[0], W.Limit[0], W.Limit[0], W.Limit[2], W.Limit[2], W.Limit[2],
                                W.Limit[2]);
    Q.Step = _mm256_set1_epi32(StepOf(L)), Q.Base = _mm256_set1_epi32(Bases[L]);
  } else {
    const MapInfo::LevelWrap &W0 = M.Wrap[Level[0]], &W1 = M.Wrap[Level[1]], &W2 = M.Wrap[Level[2]],
                             &W3 = M.Wrap[Level[3]];
    Q.Mask = _mm256_setr_epi32(W0.Mask[0], W1.Mask[0], W2.Mask[0], W3.Mask[0], W0.Mask[2], W1.Mask[2], W2.Mask[2],
                               W3.Mask[2]);
    Q.Limit = _mm256_setr_epi32(W0.Limit[0], W1.Limit[0], W2.Limit[0], W3.Limit[0], W0.Limit[2], W1.Limit[2],
                                W2.Limit[2], W3.Limit[2]);
    const __m128i Steps = _mm_setr_epi32(StepOf(Level[0]), StepOf(Level[1]), StepOf(Level[2]), StepOf(Level[3]));
    const __m128i Places = _mm_setr_epi32(Bases[Level[0]], Bases[Level[1]], Bases[Level[2]], Bases[Level[3]]);
    Q.Step = _mm256_set_m128i(Steps, Steps), Q.Base = _mm256_set_m128i(Places, Places);
  }
  return Q;
}

// PlanPair of four pixels reading levels Q, for a map with QuadReads. False for a
// coordinate that is not a number.
GX_SOFT_WIDE bool PlanQuad(const MapInfo& M, __m256d U, __m256d V, const QuadLevels& Q, QuadRead& R) {
  const __m256d Xu = _mm256_mul_pd(U, Q.Scale), Xv = _mm256_mul_pd(V, Q.Scale);
  if (_mm256_movemask_pd(_mm256_cmp_pd(Xu, Xv, _CMP_UNORD_Q))) return false;  // either lane not a number
  // Fixed256Pair's clamps, then the floor (exact: the clamped value is an integer's
  // range), less a half texel (ReadFixed): lanes u0 ... u3, v0 ... v3.
  const __m256d Lo = _mm256_set1_pd(-1073741824.0), Hi = _mm256_set1_pd(1073741823.0);
  const __m128i Fu = _mm256_cvttpd_epi32(_mm256_floor_pd(_mm256_min_pd(_mm256_max_pd(Xu, Lo), Hi)));
  const __m128i Fv = _mm256_cvttpd_epi32(_mm256_floor_pd(_mm256_min_pd(_mm256_max_pd(Xv, Lo), Hi)));
  const __m256i F = _mm256_sub_epi32(_mm256_set_m128i(Fv, Fu), _mm256_set1_epi32(128));
  const __m256i Frac = _mm256_and_si256(F, _mm256_set1_epi32(255));
  R.Fv = PixelLanes16(_mm256_extracti128_si256(Frac, 1));
  const bool Spread = M.SpreadLevel[0] != nullptr;
  const __m256i Mask = Q.Mask, Limit = Q.Limit, Step = Q.Step, Base = Q.Base;
  // The texels and the next ones wrapped (every value below 2^16: the map is Small).
  const __m256i St = _mm256_srai_epi32(F, 8);
  const __m256i A = FastWrap8(St, Mask, Limit), B = FastWrap8(_mm256_add_epi32(St, _mm256_set1_epi32(1)), Mask, Limit);
  if (Spread) {
    // Texel 10 is the entry after 00 (MapInfo::SpreadRow) but where the next column
    // wrapped to the same one (a clamp below the map): there the blend of the two is
    // the texel whatever the weight, so the weight of the entry after is made 0.
    // Rows from the t lanes alone.
    const __m128i Step4 = _mm256_extracti128_si256(Step, 1), Base4 = _mm256_extracti128_si256(Base, 1);
    const __m128i Column = _mm256_castsi256_si128(A);
    const __m128i Same = _mm_cmpeq_epi32(Column, _mm256_castsi256_si128(B));
    R.Fu = PixelLanes16(_mm_andnot_si128(Same, _mm256_castsi256_si128(Frac)));
    R.Offset[0] = _mm_add_epi32(_mm_add_epi32(_mm_mullo_epi32(_mm256_extracti128_si256(A, 1), Step4), Base4), Column);
    R.Offset[1] = _mm_add_epi32(_mm_add_epi32(_mm_mullo_epi32(_mm256_extracti128_si256(B, 1), Step4), Base4), Column);
    R.Offset[2] = R.Offset[3] = _mm_setzero_si128();  // unread
    return true;
  }
  R.Fu = PixelLanes16(_mm256_castsi256_si128(Frac));
  // PlanLevel's tile bytes: rows of the t lanes, columns of the s lanes.
  const __m256i Three = _mm256_set1_epi32(3);
  auto Row = [&](__m256i T) __attribute__((target("avx2"), always_inline)) {
    return _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(T, 2), Step),
                                             _mm256_slli_epi32(_mm256_and_si256(T, Three), 3)),
                            Base);
  };
  auto Column = [&](__m256i S) __attribute__((target("avx2"), always_inline)) {
    return _mm256_add_epi32(_mm256_slli_epi32(_mm256_srli_epi32(S, 2), 6),
                            _mm256_slli_epi32(_mm256_and_si256(S, Three), 1));
  };
  const __m128i Row0 = _mm256_extracti128_si256(Row(A), 1), Row1 = _mm256_extracti128_si256(Row(B), 1);
  const __m128i Col0 = _mm256_castsi256_si128(Column(A)), Col1 = _mm256_castsi256_si128(Column(B));
  R.Offset[0] = _mm_add_epi32(Row0, Col0), R.Offset[1] = _mm_add_epi32(Row0, Col1);
  R.Offset[2] = _mm_add_epi32(Row1, Col0), R.Offset[3] = _mm_add_epi32(Row1, Col1);
  return true;
}

// Two of a quad's texels of each pixel, from RGBA8 tiles at byte offsets A and B:
// each texel's alpha-red pair read as the low half of the word at it and its
// green-blue pair as the high half of the word 30 on (both inside its tile), then
// bytes alpha, green, red, blue widened to 16-bit lanes.
GX_SOFT_WIDE void TileQuads(const uint8_t* Image, __m128i A, __m128i B, __m256i& TexA, __m256i& TexB) {
  // Loaded one by one: on this processor eight plain loads outrun a gather.
  alignas(32) int32_t At[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(At), _mm256_set_m128i(B, A));
  auto Word = [Image](int32_t Offset) __attribute__((always_inline)) {
    int32_t V;
    std::memcpy(&V, Image + Offset, 4);
    return V;
  };
  const __m256i Ar = _mm256_setr_epi32(Word(At[0]), Word(At[1]), Word(At[2]), Word(At[3]), Word(At[4]), Word(At[5]),
                                       Word(At[6]), Word(At[7]));
  const __m256i Gb = _mm256_setr_epi32(Word(At[0] + 30), Word(At[1] + 30), Word(At[2] + 30), Word(At[3] + 30),
                                       Word(At[4] + 30), Word(At[5] + 30), Word(At[6] + 30), Word(At[7] + 30));
  const __m256i Order = _mm256_setr_epi8(0, 2, 1, 3, 4, 6, 5, 7, 8, 10, 9, 11, 12, 14, 13, 15, 0, 2, 1, 3, 4, 6, 5, 7,
                                         8, 10, 9, 11, 12, 14, 13, 15);
  const __m256i Agrb = _mm256_shuffle_epi8(_mm256_blend_epi16(Ar, Gb, 0xAA), Order);
  TexA = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(Agrb));
  TexB = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(Agrb, 1));
}

// The bilinear texels of a planned quad.
GX_SOFT_WIDE __m256i ReadQuad(const MapInfo& M, const QuadRead& R) {
  __m256i T[4];
  if (const uint32_t* const Texels = M.SpreadLevel[0]) {
    // Each pixel's texels 00 and 10 (01 and 11) in one 8-byte load: pixels 0 and 1
    // to a register's low half, 2 and 3 to its high half; widened byte by byte, each
    // half's first pixel's lanes in one register and its second's in another, then
    // their texels paired. The indices (below 2^26) are taken two to a word.
    const __m256i Zero = _mm256_setzero_si256();
    for (uint32_t K = 0; K < 2; ++K) {
      const uint64_t Lo = uint64_t(_mm_cvtsi128_si64(R.Offset[K])), Hi = uint64_t(_mm_extract_epi64(R.Offset[K], 1));
      auto Pair = [Texels](uint64_t At) __attribute__((target("avx2"), always_inline)) {
        const __m128d First = _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(Texels + uint32_t(At))));
        return _mm_castpd_si128(_mm_loadh_pd(First, reinterpret_cast<const double*>(Texels + (At >> 32))));
      };
      const __m256i Bytes = _mm256_set_m128i(Pair(Hi), Pair(Lo));
      const __m256i Even = _mm256_unpacklo_epi8(Bytes, Zero), Odd = _mm256_unpackhi_epi8(Bytes, Zero);
      T[2 * K] = _mm256_unpacklo_epi64(Even, Odd), T[2 * K + 1] = _mm256_unpackhi_epi64(Even, Odd);
    }
  } else {
    TileQuads(M.Level[0], R.Offset[0], R.Offset[1], T[0], T[1]);
    TileQuads(M.Level[0], R.Offset[2], R.Offset[3], T[2], T[3]);
  }
  return Bilinear16x4(T[0], T[1], T[2], T[3], R.Fu, R.Fv);
}

// The plans of a run's quads (ReadRunBilinear4), kept for a later stage reading a
// map of the same shape at the same coordinate: maps of one shape have the same
// levels, wraps and level places (MapInfo::TileBase, SpreadBase), so where both read
// spread texels, or both tiles, they read the same texels of their own images.
struct RunQuadPlans {
  bool Blends = false;
  QuadRead R[kRunPixels / 4][2];
  __m256i Weight[kRunPixels / 4];
};

// ReadRunBilinear4 of a map by the plans a map of its shape made at the coordinate.
[[gnu::target("avx2")]] void ReadRunPlanned4(const MapInfo& M, const RunQuadPlans& Plans, uint32_t Count,
                                             __m256i* Out) {
  for (uint32_t J = 0; J < (Count + 3) / 4; ++J) {
    const __m256i Texels = ReadQuad(M, Plans.R[J][0]);
    Out[J] = Plans.Blends ? Lerp16x4(Texels, ReadQuad(M, Plans.R[J][1]), Plans.Weight[J]) : Texels;
  }
}

// ReadRunBilinear four pixels at a time, for a map with QuadReads: the texels of
// pixels 4 J ... 4 J + 3 in Out[J] (a run's last register repeats its last pixel),
// and with Keeps the quads' plans in Keep. Where it is false Out may hold some of the
// texels, and Keep some of the plans.
template <bool Keeps>
[[gnu::target("avx2")]] bool ReadRunBilinear4(const MapInfo& M, const PixelRun& Run, const int32_t* Log16,
                                              uint32_t Coord, __m256i* Out, [[maybe_unused]] RunQuadPlans& Keep) {
  const uint32_t Count = Run.Count;
  const uint32_t Quads = (Count + 3) / 4;
  alignas(16) uint32_t Level[kRunPixels + 3], Next[kRunPixels + 3];
  alignas(16) int32_t Weight[kRunPixels + 3];
  bool OneLevel;
  const bool Blends = RunLevelsWide(M, Run, Log16, 4, Level, Next, Weight, OneLevel);
  if constexpr (Keeps) Keep.Blends = Blends;
  const PixelRun::Terms& C = Run.Coord[Coord];
  // A run that reads one level plans its lanes once: its pixels that blend read the
  // level after it second, and those that do not read it too, by a weight of 0 (the
  // lerp then gives the first read's value).
  QuadLevels First{}, Second{};
  if (OneLevel) {
    const uint32_t L[4] = {Level[0], Level[0], Level[0], Level[0]}, L1[4] = {L[0] + 1, L[0] + 1, L[0] + 1, L[0] + 1};
    First = LevelLanes(M, L);
    if (Blends) Second = LevelLanes(M, L1);
  }
  for (uint32_t J = 0; J < Quads; ++J) {
    const uint32_t I = 4 * J;
    // MakePlan's coordinates in texels of level 0 (a run's last pixel repeated past it).
    __m256d U, V;
    if (I + 4 <= Count) {
      U = _mm256_mul_pd(_mm256_loadu_pd(C.S + I), _mm256_set1_pd(M.Width));
      V = _mm256_mul_pd(_mm256_loadu_pd(C.T + I), _mm256_set1_pd(M.Height));
    } else {
      double Us[4], Vs[4];
      for (uint32_t K = 0; K < 4; ++K) {
        const uint32_t P = std::min(I + K, Count - 1);
        Us[K] = C.S[P] * M.Width, Vs[K] = C.T[P] * M.Height;
      }
      U = _mm256_loadu_pd(Us), V = _mm256_loadu_pd(Vs);
    }
    QuadRead R;
    if (!OneLevel) First = LevelLanes(M, Level + I);
    if (!PlanQuad(M, U, V, First, R)) return false;
    if constexpr (Keeps) Keep.R[J][0] = R;
    const __m256i Texels = ReadQuad(M, R);
    if (!Blends) {
      Out[J] = Texels;
      continue;
    }
    // The second level: Fixed256 at the next level, what Fixed256Next gives.
    if (!OneLevel) Second = LevelLanes(M, Next + I);
    if (!PlanQuad(M, U, V, Second, R)) return false;
    const __m256i W = PixelLanes16(_mm_load_si128(reinterpret_cast<const __m128i*>(Weight + I)));
    if constexpr (Keeps) Keep.R[J][1] = R, Keep.Weight[J] = W;
    Out[J] = Lerp16x4(Texels, ReadQuad(M, R), W);
  }
  return true;
}
#endif

// A run pixel's texture reads. Maps of one shape read at one coordinate read the
// same texels of their own images: the plan is made once for them. The common map
// (read in place, every level wrapping by masks) is read as it is planned.
struct PixelSampler {
  PixelSampler(const PixelRun& InRun, uint32_t InI, LodCache& InLod) : Run(InRun), I(InI), Lod(InLod) {}
  const PixelRun& Run;
  uint32_t I;
  LodCache& Lod;
  uint32_t PlanCoord = ~0u, PlanShape = ~0u;
  // Written by the first read that plans (PlanCoord tells), read only after.
  GXSoftSampling::Plan Plan;
  PlannedLevel Where[2];

  // The texel of map M at coordinate Coord (8: none, read at zero).
  [[gnu::always_inline]] GXColor Read(const MapInfo& M, uint32_t Coord) {
    const bool Masked = M.Rgba8 && M.Masked;
    if (Coord != PlanCoord || M.Shape != PlanShape) {
      PlanCoord = Coord, PlanShape = M.Shape;
      PlanPixel(M, Run, I, Lod, Coord, Masked, Plan, Where);
    }
    return Masked ? ReadMasked(M, Plan, Where) : ReadPlanned(M, Plan, Where);
  }
};

// A pixel's colour from its stages: fog (W is the pixel's w), the alpha test, the
// depth write after texturing, the blend and the colour writes.
[[gnu::always_inline]] inline void WriteColor(const DrawContext& Ctx, int32_t Px, int32_t Py, uint32_t Z, double W,
                                              GXColor Src) {
  const PixelProgram& P = *Ctx.Program;
  if (P.Fog) Src = GXSoftFog(Ctx.S, Src, W, Z / 16777215.0);
  if (!P.AlphaPass[Src.a]) return;
  if (P.ZOn && !P.ZEarly && P.ZUpdate) Ctx.Efb.DepthRow(uint32_t(Py))[Px] = Z;
  if (!P.WritesColor) return;  // no byte of the blend's result is kept: the destination is not read

  uint8_t* const Pixel = Ctx.Efb.ColorRow(uint32_t(Py)) + size_t(Px) * 4;
  GXColor Out = Src;
  if (P.Blend == kBlendSource) {
    // Nothing of the destination is read.
  } else if (const GXColor Dst = {Pixel[0], Pixel[1], Pixel[2], P.DstAlpha ? Pixel[3] : uint8_t(255)};
             P.Blend == kBlendSrcAlpha) {
    const int32_t Fs = Src.a + (Src.a >> 7), Fd = (255 - Src.a) + ((255 - Src.a) >> 7);
    auto Mix = [Fs, Fd](int32_t S, int32_t D) { return uint8_t(std::min(255, (S * Fs + D * Fd + 128) >> 8)); };
    Out = {Mix(Src.r, Dst.r), Mix(Src.g, Dst.g), Mix(Src.b, Dst.b), Mix(Src.a, Dst.a)};
  } else {
    Out = GXSoftBlend(Ctx.S, Src, Dst);
  }
  Out = Quantize(P.PixelFmt, Out);
  if (P.ColorUpdate) Pixel[0] = Out.r, Pixel[1] = Out.g, Pixel[2] = Out.b;
  if (P.AlphaUpdate && P.DstAlpha) Pixel[3] = Out.a;
}
// WriteColor of a run's pixel I.
[[gnu::always_inline]] inline void WritePixel(const DrawContext& Ctx, const PixelRun& Run, uint32_t I, GXColor Src) {
  WriteColor(Ctx, Run.Px[I], Run.Py[I], Run.Z[I], Run.W[I], Src);
}

// Whether a program's colour write is plain: no fog, the source replaces the
// destination or is blended over it by its alpha, and the pixel format keeps every
// bit (Quantize changes nothing) and has no destination alpha, so WriteColor is the
// alpha test, the depth write and a store of the colour bytes, blended or not.
inline bool PlainWrites(const PixelProgram& P) {
  return !P.Fog && P.Blend != kBlendGeneral && P.PixelFmt != GX_PF_RGBA6_Z24 && P.PixelFmt != GX_PF_RGB565_Z16;
}
// WriteColor's source-alpha blend of a word's colour bytes (red, green, blue) over
// the destination word's, whose alpha byte stays. The weights a + (a >> 7) and
// (255 - a) + ((255 - a) >> 7) add up to 256, so each sum is at most 255 x 256 + 128
// and its result at most 255: WriteColor's clamp changes nothing.
inline uint32_t BlendWord(uint32_t Src, uint32_t Dst) {
  const uint32_t A = Src >> 24, Fs = A + (A >> 7), Fd = 256 - Fs;
  uint32_t Out = Dst & 0xFF000000u;
  for (uint32_t Shift = 0; Shift < 24; Shift += 8)
    Out |= ((((Src >> Shift) & 0xFF) * Fs + ((Dst >> Shift) & 0xFF) * Fd + 128) >> 8) << Shift;
  return Out;
}
#if defined(__SSE2__)
// BlendWord of four words at once, in 16-bit lanes (every product and sum below
// 2^16); the alpha bytes of the result are left to the caller to replace.
inline __m128i BlendWords(__m128i Src, __m128i Dst) {
  const __m128i Zero = _mm_setzero_si128();
  auto Half = [](__m128i S, __m128i D) {
    const __m128i A = _mm_shufflehi_epi16(_mm_shufflelo_epi16(S, 0xFF), 0xFF);  // each pixel's alpha
    const __m128i Fs = _mm_add_epi16(A, _mm_srli_epi16(A, 7)), Fd = _mm_sub_epi16(_mm_set1_epi16(256), Fs);
    const __m128i Sum = _mm_add_epi16(_mm_mullo_epi16(S, Fs), _mm_mullo_epi16(D, Fd));
    return _mm_srli_epi16(_mm_add_epi16(Sum, _mm_set1_epi16(128)), 8);
  };
  return _mm_packus_epi16(Half(_mm_unpacklo_epi8(Src, Zero), _mm_unpacklo_epi8(Dst, Zero)),
                          Half(_mm_unpackhi_epi8(Src, Zero), _mm_unpackhi_epi8(Dst, Zero)));
}
#endif
// WritePixel of a run's pixels for a program that PlainWrites, each pixel's colour a
// word of bytes red, green, blue, alpha as they lie in the frame buffer: the bytes
// the write keeps stored together.
inline void WritePlain(const DrawContext& Ctx, const PixelRun& Run, const uint32_t* Rgba) {
  const PixelProgram& P = *Ctx.Program;
  const bool DepthAfter = P.ZOn && !P.ZEarly && P.ZUpdate;
  // A plain format has no destination alpha: a write changes the colour bytes and
  // keeps the stored alpha byte.
  const bool Writes = P.WritesColor && P.ColorUpdate, Blends = P.Blend == kBlendSrcAlpha;
  constexpr uint32_t Keep = 0xFFFFFFu;
  const bool* const AlphaPass = P.AlphaPass;
  // Pixel I's writes, its alpha passing; One tests it first.
  auto Write = [&](uint32_t I) __attribute__((always_inline)) {
    const uint32_t C = Rgba[I];
    const uint32_t Px = uint32_t(Run.Px[I]), Py = uint32_t(Run.Py[I]);
    if (DepthAfter) Ctx.Efb.DepthRow(Py)[Px] = Run.Z[I];
    if (!Writes) return;
    uint8_t* const Pixel = Ctx.Efb.ColorRow(Py) + size_t(Px) * 4;
    uint32_t Word;
    std::memcpy(&Word, Pixel, 4);
    Word = Blends ? BlendWord(C, Word) : (Word & ~Keep) | (C & Keep);
    std::memcpy(Pixel, &Word, 4);
  };
  auto One = [&](uint32_t I) __attribute__((always_inline)) {
    if (AlphaPass[Rgba[I] >> 24]) Write(I);
  };
  uint32_t I = 0;
#if defined(__SSE2__)
  // Four pixels at a time, their colours blended together: side by side on a row
  // (as most of a run's are) their depths and kept bytes are stored together, the
  // stored ones again where the alpha test fails, else one by one (a run's pixels are
  // all different, so none of the four reads what another writes).
  const __m128i Lanes = _mm_setr_epi32(0, 1, 2, 3), Bit = _mm_setr_epi32(1, 2, 4, 8);
  const __m128i KeepLanes = _mm_set1_epi32(int32_t(Keep));
  auto Colours = [&](__m128i Dst) __attribute__((always_inline)) {
    __m128i C = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Rgba + I));
    if (Blends) C = BlendWords(C, Dst);
    return _mm_or_si128(_mm_and_si128(C, KeepLanes), _mm_andnot_si128(KeepLanes, Dst));
  };
  // Tested: the alpha test is read (a program whose every alpha passes skips it).
  auto Quads = [&](auto Tested) __attribute__((always_inline)) {
    for (; I + 4 <= Run.Count; I += 4) {
      // The pixels whose alpha passes, a bit each.
      uint32_t Passes = 15;
      if constexpr (decltype(Tested)::value) {
        Passes = uint32_t(AlphaPass[Rgba[I] >> 24]) | uint32_t(AlphaPass[Rgba[I + 1] >> 24]) << 1 |
                 uint32_t(AlphaPass[Rgba[I + 2] >> 24]) << 2 | uint32_t(AlphaPass[Rgba[I + 3] >> 24]) << 3;
        if (!Passes) continue;
      }
      const __m128i Px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Run.Px + I));
      const __m128i Py = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Run.Py + I));
      const __m128i Along = _mm_and_si128(_mm_cmpeq_epi32(Px, _mm_add_epi32(_mm_set1_epi32(Run.Px[I]), Lanes)),
                                          _mm_cmpeq_epi32(Py, _mm_set1_epi32(Run.Py[I])));
      if (_mm_movemask_epi8(Along) != 0xFFFF) {
        if (!Writes || Passes != 15) {
          for (uint32_t K = 0; K < 4; ++K)
            if (Passes >> K & 1) Write(I + K);
          continue;
        }
        uint8_t* Pixels[4];
        alignas(16) uint32_t Words[4];
        for (uint32_t K = 0; K < 4; ++K) {
          const uint32_t X = uint32_t(Run.Px[I + K]), Y = uint32_t(Run.Py[I + K]);
          if (DepthAfter) Ctx.Efb.DepthRow(Y)[X] = Run.Z[I + K];
          Pixels[K] = Ctx.Efb.ColorRow(Y) + size_t(X) * 4;
          std::memcpy(Words + K, Pixels[K], 4);
        }
        _mm_store_si128(reinterpret_cast<__m128i*>(Words),
                        Colours(_mm_load_si128(reinterpret_cast<const __m128i*>(Words))));
        for (uint32_t K = 0; K < 4; ++K) std::memcpy(Pixels[K], Words + K, 4);
        continue;
      }
      // The passing lanes of New, the stored ones elsewhere.
      const __m128i Pass = _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(int32_t(Passes)), Bit), Bit);
      auto Select = [&](__m128i New, __m128i Old) __attribute__((always_inline)) {
        return Passes == 15 ? New : _mm_or_si128(_mm_and_si128(Pass, New), _mm_andnot_si128(Pass, Old));
      };
      const uint32_t X = uint32_t(Run.Px[I]), Y = uint32_t(Run.Py[I]);
      if (DepthAfter) {
        __m128i* const Depths = reinterpret_cast<__m128i*>(Ctx.Efb.DepthRow(Y) + X);
        const __m128i Z = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Run.Z + I));
        _mm_storeu_si128(Depths, Select(Z, _mm_loadu_si128(Depths)));
      }
      if (!Writes) continue;
      __m128i* const Pixels = reinterpret_cast<__m128i*>(Ctx.Efb.ColorRow(Y) + size_t(X) * 4);
      const __m128i Old = _mm_loadu_si128(Pixels);
      _mm_storeu_si128(Pixels, Select(Colours(Old), Old));
    }
  };
  if (P.AlphaAlways)
    Quads(std::false_type());
  else
    Quads(std::true_type());
#endif
  for (; I < Run.Count; ++I) One(I);
}

// The colours of a chain's registers (16-bit lanes alpha, green, red, blue of each
// pixel, in pixel order) as words of bytes red, green, blue, alpha, as WritePlain
// takes them: each lane clamped to 0 ... 255 (as a saturating pack), two pixels a
// register for ShadeRunChain, four for ShadeRunChainWide.
template <class R>
[[gnu::always_inline]] inline void PlainWords(const R* Registers, uint32_t Count, uint32_t* Rgba) {
  using Byte8 = uint8_t __attribute__((vector_size(8)));
  using Byte16 = uint8_t __attribute__((vector_size(16)));
  using Lanes = std::conditional_t<sizeof(R) == 16, S16x8, S16x16>;
  using Bytes = std::conditional_t<sizeof(R) == 16, Byte8, Byte16>;
  constexpr uint32_t Pixels = sizeof(R) / 8;
  for (uint32_t J = 0; J < Count; ++J) {
    Lanes L = Lanes(Registers[J]);
    L &= ~(L >> 15);  // negative lanes to 0
    const Lanes Over = L > 255;
    L = (L & ~Over) | (Over & 255);
    Lanes Ordered;
    if constexpr (Pixels == 2)
      Ordered = __builtin_shufflevector(L, L, 2, 1, 3, 0, 6, 5, 7, 4);
    else
      Ordered = __builtin_shufflevector(L, L, 2, 1, 3, 0, 6, 5, 7, 4, 10, 9, 11, 8, 14, 13, 15, 12);
    const Bytes Out = __builtin_convertvector(Ordered, Bytes);
    std::memcpy(Rgba + Pixels * J, &Out, sizeof(Out));
  }
}

// Shades a prepared run: each pixel's stages, alpha test, depth and colour writes.
void ShadeRun(const DrawContext& Ctx, SpanState& Span) {
  const PixelProgram& P = *Ctx.Program;
  const MapInfo* Maps = Ctx.MapInfos;
  const PixelRun& Run = Span.Run;
  int32_t* const Bank = Span.Bank;
  for (uint32_t I = 0; I < Run.Count; ++I) {
    if (P.ReadsRegs) std::memcpy(Bank + kBankRegs, P.Bank + kBankRegs, 16 * sizeof(int32_t));
    PixelSampler Sampler(Run, I, Span.Lod);
    int32_t LastRas = -2;  // the stage set-up whose rasterised colour the bank holds
    for (uint32_t N = 0; N < P.Stages; ++N) {
      const CompiledStage& St = P.St[N];
      GXColor Tx = {0, 0, 0, 0};
      if (St.Map >= 0 && Maps[St.Map].Reader) Tx = Sampler.Read(Maps[St.Map], St.Coord);
      const uint8_t Tc[4] = {Tx.r, Tx.g, Tx.b, Tx.a};
      PutSwapped(Bank + kBankTex, Tc, St.TexSwap, St.TexSwapIdentity);
      if (St.Ras != LastRas) {
        // The rasterised colour stays in the bank while the stages take the same one.
        LastRas = St.Ras;
        if (St.Ras >= 0) {
          PutSwapped(Bank + kBankRas, Run.Ras[I][St.Ras & 1], St.RasSwap, St.RasSwapIdentity);
        } else {
          Bank[kBankRas] = Bank[kBankRas + 1] = Bank[kBankRas + 2] = Bank[kBankRas + 3] = 0;
        }
      }
      RunCombiners(St, Bank);
    }
    auto Byte = [](int32_t V) { return uint8_t(std::clamp(V, 0, 255)); };
    WritePixel(Ctx, Run, I,
               {Byte(Bank[kBankTex]), Byte(Bank[kBankTex + 1]), Byte(Bank[kBankTex + 2]), Byte(Bank[kBankTex + 3])});
  }
}

#if defined(__SSE2__)
// Whether a chain stage reads map M at coordinate Coord for the whole run at once
// (ReadRunBilinear): a masked bilinear map whose levels of detail the run has, in
// Log16, or that takes none (Log16 null).
inline bool ReadsRunAtOnce(const MapInfo& M, const PixelRun& Run, uint32_t Coord, bool Masked,
                           const int32_t*& Log16) {
  Log16 = nullptr;
  if (!Masked || !M.Bilinear || Coord >= 8) return false;
  for (uint32_t K = 0; K < PixelRun::kLogs && !M.NoLod && !Log16; ++K)
    if (Coord == Run.LogCoord[K] && M.Shape == Run.LogShape[K]) Log16 = Run.Log16[K];
  return M.NoLod || Log16;
}

// A run pixel's rasterised colour of a channel as 32-bit lanes alpha, green, red, blue
// (ShadeRunChain's), zero past the run.
inline __m128i RasLanes(const PixelRun& Run, uint32_t I, uint32_t Channel) {
  if (I >= Run.Count) return _mm_setzero_si128();
  uint32_t V;
  std::memcpy(&V, Run.Ras[I][Channel], 4);
  const __m128i Zero = _mm_setzero_si128();
  const __m128i L = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(V)), Zero), Zero);
  return _mm_shuffle_epi32(L, _MM_SHUFFLE(2, 0, 1, 3));
}

// ShadeRun for a chain (PixelProgram::Chain): each stage by RunCombiners' rule, worked
// as 16-bit lanes without the value bank, two pixels to a register (alpha, green,
// red, blue of the first, then of the second). Every value of the rule stays in
// 0 ... 65535: a, b and c are bytes, so the lerp's sum is at most 255 x 256 + 128,
// and (d + lerp) x 2 scale at most (1023 + 255) x 8; the 16-bit products and sums
// are then the integer rule's own, and a half is a shift.
void ShadeRunChain(const DrawContext& Ctx, SpanState& Span) {
  const PixelProgram& P = *Ctx.Program;
  const MapInfo* Maps = Ctx.MapInfos;
  const PixelRun& Run = Span.Run;
  const __m128i Zero = _mm_setzero_si128();
  // Stage by stage over the run: each step's pixels are independent, so the
  // processor works on several at once. A stage reading a map of the shape and at
  // the coordinate of the stage before reads the same texels: the plans stay. An
  // odd run's last register holds a pixel with zero texels, dropped.
  const uint32_t Count = Run.Count, Pairs = (Count + 1) / 2;
  GXSoftSampling::Plan Plans[kRunPixels];
  PlannedLevel Where[kRunPixels][2];
  __m128i Prev[kRunPixels / 2];
  const int32_t StartLanes[4] = {P.Bank[kBankRegs + 3], P.Bank[kBankRegs + 1], P.Bank[kBankRegs],
                                 P.Bank[kBankRegs + 2]};
  const __m128i Start = PairLanes(StartLanes);
  for (uint32_t I = 0; I < Pairs; ++I) Prev[I] = Start;
  uint32_t PlanCoord = ~0u, PlanShape = ~0u;
  for (uint32_t N = 0; N < P.Stages; ++N) {
    const CompiledStage& St = P.St[N];
    const ChainStage& L = P.Chains[N];
    // A map that is not loaded gives zero texels.
    const MapInfo& M = Maps[L.ReadsTex ? St.Map : 0];
    const bool ReadsTex = L.ReadsTex && M.Reader, Masked = ReadsTex && M.Rgba8 && M.Masked;
    // A masked bilinear map whose levels of detail the run has (or that takes none)
    // is read for the whole run at once; the plans below are then left as they are.
    __m128i RunTexels[kRunPixels / 2];
    const int32_t* Log16 = nullptr;
    const bool ReadRun = ReadsRunAtOnce(M, Run, St.Coord, Masked, Log16) &&
                         ReadRunBilinear(M, Run, Log16, St.Coord, RunTexels);
    if (ReadsTex && !ReadRun && (St.Coord != PlanCoord || M.Shape != PlanShape)) {
      PlanCoord = St.Coord, PlanShape = M.Shape;
      for (uint32_t I = 0; I < Count; ++I) PlanPixel(M, Run, I, Span.Lod, St.Coord, Masked, Plans[I], Where[I]);
    }
    auto Texel = [&](uint32_t I) __attribute__((always_inline)) {
      if (I >= Count || !ReadsTex) return Zero;
      return ReadLanes(M, Plans[I], Where[I]);
    };
    for (uint32_t J = 0; J < Pairs; ++J) {
      const uint32_t I = 2 * J;
      const __m128i Tex = ReadRun ? RunTexels[J] : L.ReadsTex ? _mm_packs_epi32(Texel(I), Texel(I + 1)) : Zero;
      const __m128i Ras =
          L.ReadsRas ? _mm_packs_epi32(RasLanes(Run, I, St.Ras & 1), RasLanes(Run, I + 1, St.Ras & 1)) : Zero;
      U16x8 Register = U16x8(Prev[J]);
      RunChainStage<U16x8, S16x8>(L, L.Packed, U16x8(Tex), U16x8(Ras), Register);
      Prev[J] = __m128i(Register);
    }
  }
  // Each pixel's bytes, alpha, green, red, blue.
  if (PlainWrites(P)) {
    alignas(16) uint32_t Rgba[kRunPixels + 2];
    PlainWords(Prev, Pairs, Rgba);
    WritePlain(Ctx, Run, Rgba);
    return;
  }
  for (uint32_t J = 0; J < Pairs; ++J) {
    const __m128i Bytes = _mm_packus_epi16(_mm_min_epi16(Prev[J], _mm_set1_epi16(255)), Zero);
    uint8_t Out[8];
    _mm_storel_epi64(reinterpret_cast<__m128i*>(Out), Bytes);
    const uint32_t I = 2 * J;
    WritePixel(Ctx, Run, I, {Out[2], Out[1], Out[3], Out[0]});
    if (I + 1 < Count) WritePixel(Ctx, Run, I + 1, {Out[6], Out[5], Out[7], Out[4]});
  }
}
#endif

#if defined(GX_SOFT_AVX2)
// RasLanes of pixels I ... I + 3 as a register of ShadeRunChainWide: their colours
// (both channels, together in the run) in one load, the channel's words picked, each
// one's bytes put in the lanes' order and widened; zero past the run.
GX_SOFT_WIDE __m256i RasQuad(const PixelRun& Run, uint32_t I, uint32_t Channel) {
  static_assert(sizeof(Run.Ras[0]) == 8 && kRunPixels % 4 == 0, "four pixels' colours are 32 bytes of the run");
  const __m256i Both = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Run.Ras[I]));
  const __m256i Pick = _mm256_add_epi32(_mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6), _mm256_set1_epi32(int32_t(Channel)));
  const __m128i Words = _mm_and_si128(_mm256_castsi256_si128(_mm256_permutevar8x32_epi32(Both, Pick)),
                                      _mm_cmpgt_epi32(_mm_set1_epi32(int32_t(Run.Count - I)), _mm_setr_epi32(0, 1, 2, 3)));
  // Bytes red, green, blue, alpha as alpha, green, red, blue.
  const __m128i Order = _mm_setr_epi8(3, 1, 0, 2, 7, 5, 4, 6, 11, 9, 8, 10, 15, 13, 12, 14);
  return _mm256_cvtepu8_epi16(_mm_shuffle_epi8(Words, Order));
}

// ShadeRunChain four pixels to a register (pixels 4 J ... 4 J + 3 in register J, the
// 16-bit lanes of each as in the pairs): the same steps, the same values.
[[gnu::target("avx2")]] void ShadeRunChainWide(const DrawContext& Ctx, SpanState& Span) {
  const PixelProgram& P = *Ctx.Program;
  const MapInfo* Maps = Ctx.MapInfos;
  const PixelRun& Run = Span.Run;
  const __m256i Zero = _mm256_setzero_si256();
  const uint32_t Count = Run.Count, Quads = (Count + 3) / 4;
  GXSoftSampling::Plan Plans[kRunPixels];
  PlannedLevel Where[kRunPixels][2];
  __m256i Prev[kRunPixels / 4];
  const int32_t StartLanes[4] = {P.Bank[kBankRegs + 3], P.Bank[kBankRegs + 1], P.Bank[kBankRegs],
                                 P.Bank[kBankRegs + 2]};
  const __m256i Start = _mm256_broadcastsi128_si256(PairLanes(StartLanes));
  for (uint32_t I = 0; I < Quads; ++I) Prev[I] = Start;
  uint32_t PlanCoord = ~0u, PlanShape = ~0u;
  // The quads' plans of a map read at once that a later stage reads again (its
  // coordinate, shape and kind): ReadsAgain tells.
  RunQuadPlans QuadPlans;
  uint32_t QuadCoord = ~0u, QuadShape = ~0u;
  bool QuadSpread = false;
  auto ReadsAgain = [&](uint32_t N) {
    for (uint32_t K = N + 1; K < P.Stages; ++K)
      if (P.Chains[K].ReadsTex && P.St[K].Coord == P.St[N].Coord && Maps[P.St[K].Map].Shape == Maps[P.St[N].Map].Shape)
        return true;
    return false;
  };
  for (uint32_t N = 0; N < P.Stages; ++N) {
    const CompiledStage& St = P.St[N];
    const ChainStage& L = P.Chains[N];
    const MapInfo& M = Maps[L.ReadsTex ? St.Map : 0];
    const bool ReadsTex = L.ReadsTex && M.Reader, Masked = ReadsTex && M.Rgba8 && M.Masked;
    __m256i RunTexels[kRunPixels / 4];
    const int32_t* Log16 = nullptr;
    bool ReadRun = false;
    if (M.QuadReads && ReadsRunAtOnce(M, Run, St.Coord, Masked, Log16)) {
      const bool Spread = M.SpreadLevel[0] != nullptr;
      if (St.Coord == QuadCoord && M.Shape == QuadShape && Spread == QuadSpread) {
        ReadRunPlanned4(M, QuadPlans, Count, RunTexels);
        ReadRun = true;
      } else if (ReadsAgain(N)) {
        ReadRun = ReadRunBilinear4<true>(M, Run, Log16, St.Coord, RunTexels, QuadPlans);
        QuadCoord = ReadRun ? St.Coord : ~0u, QuadShape = M.Shape, QuadSpread = Spread;
      } else {
        ReadRun = ReadRunBilinear4<false>(M, Run, Log16, St.Coord, RunTexels, QuadPlans);
      }
    }
    if (ReadsTex && !ReadRun && (St.Coord != PlanCoord || M.Shape != PlanShape)) {
      PlanCoord = St.Coord, PlanShape = M.Shape;
      for (uint32_t I = 0; I < Count; ++I) PlanPixel(M, Run, I, Span.Lod, St.Coord, Masked, Plans[I], Where[I]);
    }
    const uint32_t Channel = St.Ras & 1;
    for (uint32_t J = 0; J < Quads; ++J) {
      const uint32_t I = 4 * J;
      __m256i Tex = Zero;
      if (ReadRun) {
        Tex = RunTexels[J];
      } else if (L.ReadsTex) {
        __m128i T[4];
        for (uint32_t K = 0; K < 4; ++K)
          T[K] = I + K < Count && ReadsTex ? ReadLanes(M, Plans[I + K], Where[I + K]) : _mm_setzero_si128();
        Tex = _mm256_set_m128i(_mm_packs_epi32(T[2], T[3]), _mm_packs_epi32(T[0], T[1]));
      }
      const __m256i Ras = L.ReadsRas ? RasQuad(Run, I, Channel) : Zero;
      U16x16 Register = U16x16(Prev[J]);
      RunChainStage<U16x16, S16x16>(L, L.Wide, U16x16(Tex), U16x16(Ras), Register);
      Prev[J] = __m256i(Register);
    }
  }
  // Each pixel's bytes, alpha, green, red, blue: pixels 0 and 1 of a register in its
  // first eight bytes, 2 and 3 in bytes 16 ... 23.
  if (PlainWrites(P)) {
    alignas(32) uint32_t Rgba[kRunPixels + 4];
    PlainWords(Prev, Quads, Rgba);
    WritePlain(Ctx, Run, Rgba);
    return;
  }
  for (uint32_t J = 0; J < Quads; ++J) {
    const __m256i Bytes = _mm256_packus_epi16(_mm256_min_epi16(Prev[J], _mm256_set1_epi16(255)), Zero);
    alignas(32) uint8_t Out[32];
    _mm256_store_si256(reinterpret_cast<__m256i*>(Out), Bytes);
    for (uint32_t K = 0; K < 4 && 4 * J + K < Count; ++K) {
      const uint8_t* C = Out + (K & 2) * 8 + (K & 1) * 4;
      WritePixel(Ctx, Run, 4 * J + K, {C[2], C[1], C[3], C[0]});
    }
  }
}
#endif

// Shades the run of pixels gathered so far.
void FlushRun(const DrawContext& Ctx, const TriangleSetup& T, SpanState& Span) {
  if (!Span.Run.Count) return;
  PrepareRun(Ctx, T, Span.Run);
#if defined(GX_SOFT_AVX2)
  if (Ctx.Chain && Ctx.Wide)
    ShadeRunChainWide(Ctx, Span);
  else
#endif
#if defined(__SSE2__)
  if (Ctx.Chain)
    ShadeRunChain(Ctx, Span);
  else
#endif
    ShadeRun(Ctx, Span);
  Span.Run.Count = 0;
}

// Whether depth Z passes the program's compare against the stored depth.
inline bool DepthPasses(const PixelProgram& P, uint32_t Z, uint32_t Stored) {
  return (P.ZPass >> ((Z >= Stored) + (Z > Stored))) & 1;
}

#if defined(__SSE2__)
// A row's depth plane and the program's compare as lanes, taken once for a span.
struct DepthLanes {
  D2 V0, Dx, DyY;
  __m128i Below, At, Above;
  DepthLanes(const PixelProgram& P, const RowPlane& Depth)
      : V0(D2::All(Depth.V0)), Dx(D2::All(Depth.Dx)), DyY(D2::All(Depth.DyY)),
        Below(_mm_set1_epi32(-int32_t(P.ZPass & 1))), At(_mm_set1_epi32(-int32_t((P.ZPass >> 1) & 1))),
        Above(_mm_set1_epi32(-int32_t((P.ZPass >> 2) & 1))) {}
};
// The pixel centres Px + 0.5 ... Px + 3.5 as two pairs, stepped four pixels at a time
// (exact: halves of integers far below 2^52).
struct QuadCentres {
  D2 X0, X1;
  explicit QuadCentres(int32_t Px) : X0{_mm_set_pd(Px + 1.5, Px + 0.5)}, X1{_mm_set_pd(Px + 3.5, Px + 2.5)} {}
  void Next() { X0 = X0 + D2::All(4.0), X1 = X1 + D2::All(4.0); }
};
// Four pixels' depths, ShadeSpan's RoundClamp of the row's plane at Px ... Px + 3
// (two pairs of doubles), and which of them pass the program's compare against the
// stored depths (as 32-bit lanes, unsigned by a flipped sign bit): DepthPasses four
// at a time.
struct DepthQuad {
  alignas(16) int32_t Z[4];
  __m128i New, Old, Pass;
  DepthQuad(const DepthLanes& D, const uint32_t* DepthRow, const QuadCentres& X, int32_t Px) {
    RoundClampLanes(D.V0 + D.Dx * X.X0 + D.DyY, 16777215.0, Z);
    RoundClampLanes(D.V0 + D.Dx * X.X1 + D.DyY, 16777215.0, Z + 2);
    New = _mm_load_si128(reinterpret_cast<const __m128i*>(Z));
    Old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(DepthRow + Px));
    const __m128i Sign = _mm_set1_epi32(INT32_MIN);
    const __m128i Ns = _mm_xor_si128(New, Sign), Os = _mm_xor_si128(Old, Sign);
    Pass = _mm_or_si128(_mm_and_si128(_mm_cmplt_epi32(Ns, Os), D.Below),
                        _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi32(New, Old), D.At),
                                     _mm_and_si128(_mm_cmpgt_epi32(Ns, Os), D.Above)));
  }
  // The passing pixels, a bit each.
  uint32_t Bits() const { return uint32_t(_mm_movemask_ps(_mm_castsi128_ps(Pass))); }
  // Stores the new depth where it passes, the old elsewhere.
  void Keep(uint32_t* DepthRow, int32_t Px) const {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(DepthRow + Px),
                     _mm_or_si128(_mm_and_si128(Pass, New), _mm_andnot_si128(Pass, Old)));
  }
};
#endif

// The pixels [Lo, Hi] of a depth-only draw's row (PixelProgram::DepthOnly with
// DepthWrites): each pixel's depth kept where the compare passes; four pixels at a
// time (DepthQuad), the rest one by one.
void DepthSpan(const PixelProgram& P, uint32_t* DepthRow, const RowPlane& Depth, int32_t Lo, int32_t Hi) {
  int32_t Px = Lo;
#if defined(__SSE2__)
  const DepthLanes D(P, Depth);
  for (QuadCentres X(Px); Px + 3 <= Hi; Px += 4, X.Next()) DepthQuad(D, DepthRow, X, Px).Keep(DepthRow, Px);
#endif
  for (; Px <= Hi; ++Px) {
    const uint32_t Z = RoundClamp(Depth.At(Px + 0.5), 16777215.0);
    if (DepthPasses(P, Z, DepthRow[Px])) DepthRow[Px] = Z;
  }
}

// Shades the first kRunPixels of a run that groups of pixels filled past them, and
// moves the rest to its front.
void FlushFullRun(const DrawContext& Ctx, const TriangleSetup& T, SpanState& Span) {
  PixelRun& Run = Span.Run;
  const uint32_t Left = Run.Count - kRunPixels;
  Run.Count = kRunPixels;
  FlushRun(Ctx, T, Span);
  std::memcpy(Run.Px, Run.Px + kRunPixels, sizeof(int32_t) * kRunSlack);
  std::memcpy(Run.Py, Run.Py + kRunPixels, sizeof(int32_t) * kRunSlack);
  std::memcpy(Run.Z, Run.Z + kRunPixels, sizeof(uint32_t) * kRunSlack);
  std::memcpy(Run.X, Run.X + kRunPixels, sizeof(double) * kRunSlack);
  std::memcpy(Run.Y, Run.Y + kRunPixels, sizeof(double) * kRunSlack);
  Run.Count = Left;
}

#if defined(GX_SOFT_AVX2)
// ShadeSpan's depth lanes eight pixels at a time, in AVX2: DepthLanes and DepthQuad's
// arithmetic, each lane's the same.
struct DepthOctet {
  __m256d V0, Dx, DyY;
  __m256i Compare;  // the program's compare (PixelProgram::ZPass) in every lane
  [[gnu::target("avx2")]] DepthOctet(const PixelProgram& P, const RowPlane& Depth)
      : V0(_mm256_set1_pd(Depth.V0)), Dx(_mm256_set1_pd(Depth.Dx)), DyY(_mm256_set1_pd(Depth.DyY)),
        Compare(_mm256_set1_epi32(P.ZPass)) {}
  // RoundClampLanes of the plane at four centres.
  [[gnu::target("avx2")]] __m128i Round(const __m256d& X) const {
    __m256d V = _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(V0, _mm256_mul_pd(Dx, X)), DyY), _mm256_set1_pd(0.5));
    V = _mm256_and_pd(_mm256_cmp_pd(V, _mm256_setzero_pd(), _CMP_GT_OQ), V);  // not a number gives 0 too
    const __m256d Max = _mm256_set1_pd(16777215.0);
    V = _mm256_blendv_pd(V, Max, _mm256_cmp_pd(V, Max, _CMP_GE_OQ));
    return _mm256_cvttpd_epi32(V);
  }
  // The lanes where New passes the compare against Old: DepthPasses' bit of the
  // compare, (New >= Old) + (New > Old), each lane's shift (a compare's all-ones is -1).
  [[gnu::target("avx2")]] __m256i Pass(const __m256i& New, const __m256i& Old) const {
    const __m256i Sign = _mm256_set1_epi32(INT32_MIN);
    const __m256i Ns = _mm256_xor_si256(New, Sign), Os = _mm256_xor_si256(Old, Sign);
    const __m256i Above = _mm256_cmpgt_epi32(Ns, Os), AtOrAbove = _mm256_or_si256(Above, _mm256_cmpeq_epi32(New, Old));
    const __m256i Bit = _mm256_sub_epi32(_mm256_sub_epi32(_mm256_setzero_si256(), Above), AtOrAbove);
    return _mm256_srai_epi32(_mm256_slli_epi32(_mm256_srlv_epi32(Compare, Bit), 31), 31);
  }
};

// DepthSpan eight pixels at a time (DrawContext::Wide), the last fewer than eight as
// an octet whose lanes past Hi are masked off (neither read nor written).
[[gnu::target("avx2")]] void DepthSpanWide(const PixelProgram& P, uint32_t* DepthRow, const RowPlane& Depth,
                                           int32_t Px, int32_t Hi) {
  const DepthOctet D(P, Depth);
  const __m256d Eight = _mm256_set1_pd(8.0);
  const __m256i Index = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  // The centres, stepped by 8.0 (exact: halves of integers far below 2^52).
  __m256d X0 = _mm256_set_pd(Px + 3.5, Px + 2.5, Px + 1.5, Px + 0.5);
  __m256d X1 = _mm256_add_pd(X0, _mm256_set1_pd(4.0));
  for (; Px <= Hi; Px += 8, X0 = _mm256_add_pd(X0, Eight), X1 = _mm256_add_pd(X1, Eight)) {
    const __m256i New = _mm256_set_m128i(D.Round(X1), D.Round(X0));
    if (Hi - Px >= 7) {
      __m256i* const Stored = reinterpret_cast<__m256i*>(DepthRow + Px);
      const __m256i Old = _mm256_loadu_si256(Stored), Pass = D.Pass(New, Old);
      if (!_mm256_testz_si256(Pass, Pass)) _mm256_storeu_si256(Stored, _mm256_blendv_epi8(Old, New, Pass));
    } else {
      const __m256i In = _mm256_cmpgt_epi32(_mm256_set1_epi32(Hi - Px + 1), Index);
      int* const Ints = reinterpret_cast<int*>(DepthRow + Px);
      const __m256i Old = _mm256_maskload_epi32(Ints, In), Pass = _mm256_and_si256(D.Pass(New, Old), In);
      if (!_mm256_testz_si256(Pass, Pass)) _mm256_maskstore_epi32(Ints, In, _mm256_blendv_epi8(Old, New, Pass));
    }
  }
}
#endif

// A pixel of row Py whose depth passed (and, before texturing, was written): written
// at once by a flat program, else added to the triangle's run.
[[gnu::always_inline]] inline void PassPixel(const DrawContext& Ctx, const TriangleSetup& T, SpanState& Span,
                                             const uint8_t* ColorRow, int32_t Px, int32_t Py, uint32_t Z) {
  const PixelProgram& P = *Ctx.Program;
  if (P.Flat) {
    WriteColor(Ctx, Px, Py, Z, 0.0, P.FlatColor);  // no fog: w is not read
    return;
  }
  PixelRun& Run = Span.Run;
  const uint32_t I = Run.Count;
  Run.Px[I] = Px, Run.Py[I] = Py, Run.Z[I] = Z, Run.X[I] = Px + 0.5, Run.Y[I] = Py + 0.5;
  // The colour is read or written once the run is shaded: fetched meanwhile.
  __builtin_prefetch(ColorRow + size_t(Px) * 4, 1);
  if (++Run.Count == kRunPixels) FlushRun(Ctx, T, Span);
}

#if defined(GX_SOFT_AVX2)
// ShadeSpan of the rows Py0 ... Py0 + Rows - 1 (row R's pixels RowLo[R] ... RowHi[R],
// none where RowLo[R] > RowHi[R]) eight pixels at a time (DrawContext::Wide), the
// last of a row fewer than eight as an octet whose lanes past its end are masked off
// (neither read nor written): their depths and compare as DepthOctet's lanes, the
// passing pixels to PassPixel, or, when all of them pass, into the run together.
// What is the same on every row (the program's switches, the depth plane's lanes)
// is taken once for them all.
[[gnu::target("avx2")]] void ShadeOctets(const DrawContext& Ctx, const TriangleSetup& T, int32_t Py0, int32_t Rows,
                                         const int32_t* RowLo, const int32_t* RowHi, SpanState& Span) {
  const PixelProgram& P = *Ctx.Program;
  PixelRun& Run = Span.Run;
  const bool ZOn = P.ZOn, Keeps = P.ZEarly && P.ZUpdate, Flat = P.Flat;
  DepthOctet D(P, RowPlane(T.Z, Py0 + 0.5));
  const __m256d Eight = _mm256_set1_pd(8.0);
  const __m256i Index = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  for (int32_t R = 0; R < Rows; ++R) {
    int32_t Px = RowLo[R];
    const int32_t Hi = RowHi[R], Py = Py0 + R;
    if (Px > Hi) continue;
    uint32_t* const DepthRow = Ctx.Efb.DepthRow(uint32_t(Py));
    const uint8_t* const ColorRow = Ctx.Efb.ColorRow(uint32_t(Py));
    // RowPlane's Dy Y of the row.
    const double Y = Py + 0.5;
    D.DyY = _mm256_set1_pd(T.Z.Dy * Y);
    const __m256d Ys = _mm256_set1_pd(Y);
    // The centres, stepped by 8.0 (exact: halves of integers far below 2^52).
    __m256d X0 = _mm256_set_pd(Px + 3.5, Px + 2.5, Px + 1.5, Px + 0.5);
    __m256d X1 = _mm256_add_pd(X0, _mm256_set1_pd(4.0));
    for (; Px <= Hi; Px += 8, X0 = _mm256_add_pd(X0, Eight), X1 = _mm256_add_pd(X1, Eight)) {
      const int32_t Left = std::min(8, Hi - Px + 1);
      const uint32_t All = 0xFFu >> (8 - Left);
      const __m256i New = _mm256_set_m128i(D.Round(X1), D.Round(X0));
      uint32_t Bits = All;
      if (ZOn) {
        __m256i* const Stored = reinterpret_cast<__m256i*>(DepthRow + Px);
        if (Left == 8) {
          const __m256i Old = _mm256_loadu_si256(Stored), Pass = D.Pass(New, Old);
          Bits = uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(Pass)));
          // Depth before texturing is written now; a pixel of the triangle is never read again.
          if (Keeps && Bits) _mm256_storeu_si256(Stored, _mm256_blendv_epi8(Old, New, Pass));
        } else {
          const __m256i In = _mm256_cmpgt_epi32(_mm256_set1_epi32(Left), Index);
          int* const Ints = reinterpret_cast<int*>(Stored);
          const __m256i Old = _mm256_maskload_epi32(Ints, In), Pass = _mm256_and_si256(D.Pass(New, Old), In);
          Bits = uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(Pass)));
          if (Keeps && Bits) _mm256_maskstore_epi32(Ints, In, _mm256_blendv_epi8(Old, New, Pass));
        }
      }
      if (Bits == All && !Flat) {
        // The run has room for eight past its last full one (kRunSlack): lanes past
        // Hi are written there and dropped.
        const uint32_t I = Run.Count;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(Run.Px + I), _mm256_add_epi32(_mm256_set1_epi32(Px), Index));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(Run.Py + I), _mm256_set1_epi32(Py));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(Run.Z + I), New);
        _mm256_storeu_pd(Run.X + I, X0), _mm256_storeu_pd(Run.X + I + 4, X1);
        _mm256_storeu_pd(Run.Y + I, Ys), _mm256_storeu_pd(Run.Y + I + 4, Ys);
        __builtin_prefetch(ColorRow + size_t(Px) * 4, 1), __builtin_prefetch(ColorRow + size_t(Px) * 4 + 28, 1);
        if ((Run.Count = I + uint32_t(Left)) >= kRunPixels) FlushFullRun(Ctx, T, Span);
        continue;
      }
      alignas(32) int32_t Z[8];
      _mm256_store_si256(reinterpret_cast<__m256i*>(Z), New);
      for (; Bits; Bits &= Bits - 1) {
        const uint32_t K = uint32_t(__builtin_ctz(Bits));
        PassPixel(Ctx, T, Span, ColorRow, Px + int32_t(K), Py, uint32_t(Z[K]));
      }
    }
  }
}
#endif

// Shades the pixels [Lo, Hi] of row Py, every one inside the triangle, by the
// draw's program: ShadePixel's steps in its order, each from the lists. Depth is
// tested first, four at a time (DepthQuad) and the rest one by one (a wide draw's
// rows go eight at a time, ShadeOctets); those
// that pass join the triangle's run (its pixels are all different, so their order
// does not matter, and shading one never changes another's stored depth), shaded
// when it is full and when the triangle's rows are done (FlushRun).
void ShadeSpan(const DrawContext& Ctx, const TriangleSetup& T, int32_t Py, int32_t Lo, int32_t Hi, SpanState& Span) {
  const PixelProgram& P = *Ctx.Program;
  uint32_t* const DepthRow = Ctx.Efb.DepthRow(uint32_t(Py));
  uint8_t* const ColorRow = Ctx.Efb.ColorRow(uint32_t(Py));
  const double Y = Py + 0.5;
  const RowPlane Depth(T.Z, Y);
  if (P.DepthOnly) {
    // Without a depth write nothing of the pixel is kept.
    if (!P.DepthWrites) return;
#if defined(GX_SOFT_AVX2)
    if (Ctx.Wide) return DepthSpanWide(P, DepthRow, Depth, Lo, Hi);
#endif
    DepthSpan(P, DepthRow, Depth, Lo, Hi);
    return;
  }
  auto Passed = [&](int32_t Px, uint32_t Z)
                    __attribute__((always_inline)) { PassPixel(Ctx, T, Span, ColorRow, Px, Py, Z); };
  int32_t Px = Lo;
#if defined(__SSE2__)
  PixelRun& Run = Span.Run;
  const DepthLanes D(P, Depth);
  const bool ZOn = P.ZOn, Keeps = P.ZEarly && P.ZUpdate, Flat = P.Flat;
  const D2 Ys = D2::All(Y);
  for (QuadCentres X(Px); Px + 3 <= Hi; Px += 4, X.Next()) {
    const DepthQuad Quad(D, DepthRow, X, Px);
    uint32_t Bits = 15;
    if (ZOn) {
      Bits = Quad.Bits();
      // Depth before texturing is written now; a pixel of the triangle is never read again.
      if (Keeps && Bits) Quad.Keep(DepthRow, Px);
    }
    if (Bits == 15 && !Flat) {
      // Four pixels passed: they join the run together.
      const uint32_t I = Run.Count;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(Run.Px + I),
                       _mm_add_epi32(_mm_set1_epi32(Px), _mm_set_epi32(3, 2, 1, 0)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(Run.Py + I), _mm_set1_epi32(Py));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(Run.Z + I), Quad.New);
      X.X0.Store(Run.X + I), X.X1.Store(Run.X + I + 2), Ys.Store(Run.Y + I), Ys.Store(Run.Y + I + 2);
      __builtin_prefetch(ColorRow + size_t(Px) * 4, 1), __builtin_prefetch(ColorRow + size_t(Px) * 4 + 12, 1);
      if ((Run.Count = I + 4) >= kRunPixels) FlushFullRun(Ctx, T, Span);
      continue;
    }
    for (; Bits; Bits &= Bits - 1) {
      const uint32_t K = uint32_t(__builtin_ctz(Bits));
      Passed(Px + int32_t(K), uint32_t(Quad.Z[K]));
    }
  }
#endif
  for (; Px <= Hi; ++Px) {
    // Depth first: a hidden pixel costs no more than this.
    const uint32_t Z = RoundClamp(Depth.At(Px + 0.5), 16777215.0);
    if (P.ZOn && !DepthPasses(P, Z, DepthRow[Px])) continue;
    if (P.ZEarly && P.ZUpdate) DepthRow[Px] = Z;
    Passed(Px, Z);
  }
}

// ShadeSpan of the rows Py0 ... Py0 + Rows - 1, row R's pixels RowLo[R] ... RowHi[R]
// (none where RowLo[R] > RowHi[R]).
void ShadeSpans(const DrawContext& Ctx, const TriangleSetup& T, int32_t Py0, int32_t Rows, const int32_t* RowLo,
                const int32_t* RowHi, SpanState& Span) {
#if defined(GX_SOFT_AVX2)
  if (Ctx.Wide && !Ctx.Program->DepthOnly) return ShadeOctets(Ctx, T, Py0, Rows, RowLo, RowHi, Span);
#endif
  for (int32_t R = 0; R < Rows; ++R)
    if (RowLo[R] <= RowHi[R]) ShadeSpan(Ctx, T, Py0 + R, RowLo[R], RowHi[R], Span);
}

// Edge (i -> j) is top or left in the winding every triangle is put in (clockwise
// on the screen, y down): a top edge runs right, a left edge runs up.
bool TopLeft(const ScreenVertex& A, const ScreenVertex& B) {
  const int64_t Dy = B.Y16 - A.Y16, Dx = B.X16 - A.X16;
  return (Dy == 0 && Dx > 0) || Dy < 0;
}

int64_t Edge(const ScreenVertex& A, const ScreenVertex& B, int64_t Px, int64_t Py) {
  return (B.X16 - A.X16) * (Py - A.Y16) - (B.Y16 - A.Y16) * (Px - A.X16);
}

// One edge of a prepared triangle: a pixel centre (Cx, Cy), in 1/16 pixel, is inside
// when Dx (Cy - Y) - Dy (Cx - X) + Bias >= 0.
// Along a row the bound is floor(R / |Dy|) for R = Dx (Cy - Y) + Bias + Dy X; from
// one row to the next R grows by 16 Dx, so the bound by StepQ and the remainder by
// StepR (floor(16 Dx / |Dy|) and what it leaves).
struct EdgeFn {
  int64_t X, Y, Dx, Dy, Bias;
  int64_t StepQ, StepR;
};

// A triangle ready to rasterise: its edges (E[0] with Dy > 0, a row's right bound;
// E[1] with Dy < 0, its left bound; E[2] either, or horizontal), the pixels of its
// box inside the clip rectangle, and its planes.
struct PreparedTriangle {
  EdgeFn E[3];
  int32_t X0, X1, Y0, Y1;
  TriangleSetup T;
};

// A draw's rows go in bands of kBandRows (see RasterBand).
constexpr int32_t kBandRows = 16;
constexpr int32_t kMaxBands = int32_t((GXEmbeddedFrameBuffer::MaxHeight + kBandRows - 1) / kBandRows);

// Prepared triangles in drawing order, each also listed (by index, in drawing order)
// in every band its rows cover: a band finds its triangles without looking at the
// others. The list holds Size() triangles; the records past them are kept from
// earlier draws, so a new triangle reuses one without clearing it (set-up writes
// every field and the planes the pixels read).
// A draw set up on one thread is mostly drawn there too, in drawing order: its
// triangles go in their bands only when it is shared (Band), not as they come.
// A split draw's threads fill lists that lie side by side: each list starts a cache
// line of its own, so that one thread's count and band ends never share a line with
// the next list's, which another thread is filling at the same time.
struct alignas(64) TriangleList {
  std::vector<PreparedTriangle> Items;
  std::array<std::vector<uint32_t>, kMaxBands> InBand;
  size_t Count = 0;
  bool Banded = false;  // InBand lists every triangle (else it is empty)
  size_t Size() const { return Count; }
  // Bands: list each triangle in its bands as it is added.
  void Clear(bool Bands) {
    if (Banded)
      for (std::vector<uint32_t>& B : InBand) B.clear();
    Count = 0;
    Banded = Bands;
  }
  void Reserve(size_t N) { Items.reserve(N); }
  PreparedTriangle& Add(int32_t Y0, int32_t Y1) {
    if (Banded) ListInBands(uint32_t(Count), Y0, Y1);
    return ++Count <= Items.size() ? Items[Count - 1] : Items.emplace_back();
  }
  // Lists the triangles added so far in their bands (once).
  void Band() {
    if (Banded) return;
    for (size_t I = 0; I < Count; ++I) ListInBands(uint32_t(I), Items[I].Y0, Items[I].Y1);
    Banded = true;
  }

private:
  void ListInBands(uint32_t I, int32_t Y0, int32_t Y1) {
    for (int32_t B = Y0 / kBandRows; B <= Y1 / kBandRows; ++B) InBand[size_t(B)].push_back(I);
  }
};

// floor(N / D) for D > 0, with Rem = N - floor(N / D) D: a double division, put
// right by the remainder (for |N| below 2^52 the rounded quotient is within one).
inline int64_t FloorDiv(int64_t N, int64_t D, int64_t& Rem) {
  int64_t Q = int64_t(double(N) / double(D));
  Rem = N - Q * D;
  while (Rem < 0) --Q, Rem += D;
  while (Rem >= D) ++Q, Rem -= D;
  return Q;
}

// The planes of a triangle's depth, 1/w and live attributes, each PlaneBasis::Make's
// of its vertices' values. Pairs: two planes at a time, their Dx and Dy in the four
// lanes of one register (the same sums lane by lane, one division for both).
template <bool Pairs>
[[gnu::always_inline]] inline void MakePlanesIn(const PlaneBasis& Basis, const ScreenVertex& A, const ScreenVertex& B,
                                                const ScreenVertex& C, uint32_t Attrs, TriangleSetup& T) {
  uint32_t Live = Attrs;
  if constexpr (Pairs) {
#if defined(GX_SOFT_AVX2)
    using V2Double = double __attribute__((vector_size(16)));
    const V4Double Mx = {Basis.Y2, Basis.X1, Basis.Y2, Basis.X1}, My = {Basis.Y1, Basis.X2, Basis.Y1, Basis.X2};
    const V4Double Det = {Basis.Det, Basis.Det, Basis.Det, Basis.Det};
    const auto Two = [&](double J0, double J1, double J2, double K0, double K1, double K2, Plane& Pj, Plane& Pk) {
      // A1 - A0, A2 - A0 of each, and the two swapped.
      const V4Double D = V4Double{J1, J2, K1, K2} - V4Double{J0, J0, K0, K0};
      const V4Double Swapped = __builtin_shufflevector(D, D, 1, 0, 3, 2);
      const V4Double G = (D * Mx - Swapped * My) / Det;
      const V2Double Dx = {G[0], G[2]}, Dy = {G[1], G[3]};
      const V2Double V0 = V2Double{J0, K0} - Dx * Basis.X0 - Dy * Basis.Y0;
      Pj = {V0[0], G[0], G[1]};
      Pk = {V0[1], G[2], G[3]};
    };
    Two(A.Z, B.Z, C.Z, A.InvW, B.InvW, C.InvW, T.Z, T.InvW);
    for (; Live & (Live - 1); Live &= Live - 1) {
      const uint32_t I = uint32_t(__builtin_ctz(Live));
      Live &= Live - 1;
      const uint32_t K = uint32_t(__builtin_ctz(Live));
      Two(A.AttrW[I], B.AttrW[I], C.AttrW[I], A.AttrW[K], B.AttrW[K], C.AttrW[K], T.Attr[I], T.Attr[K]);
    }
#endif
  } else {
    T.Z = Basis.Make(A.Z, B.Z, C.Z);
    T.InvW = Basis.Make(A.InvW, B.InvW, C.InvW);
  }
  for (; Live; Live &= Live - 1) {
    const uint32_t I = uint32_t(__builtin_ctz(Live));
    T.Attr[I] = Basis.Make(A.AttrW[I], B.AttrW[I], C.AttrW[I]);
  }
}

#if defined(GX_SOFT_AVX2)
[[gnu::target("avx2")]] void MakePlanesWide(const PlaneBasis& Basis, const ScreenVertex& A, const ScreenVertex& B,
                                            const ScreenVertex& C, uint32_t Attrs, TriangleSetup& T) {
  MakePlanesIn<true>(Basis, A, B, C, Attrs, T);
}
#endif

// Only the planes the state's pixels read (the span loop reads fewer).
void MakePlanes(const DrawContext& Ctx, const PlaneBasis& Basis, const ScreenVertex& A, const ScreenVertex& B,
                const ScreenVertex& C, TriangleSetup& T) {
#if defined(GX_SOFT_AVX2)
  if (Ctx.Wide) return MakePlanesWide(Basis, A, B, C, Ctx.Attrs, T);
#endif
  MakePlanesIn<false>(Basis, A, B, C, Ctx.Attrs, T);
}

void PrepareTriangle(const DrawContext& Ctx, const ScreenVertex& A, const ScreenVertex& B0, const ScreenVertex& C0,
                     bool Cull) {
  const int64_t Area = Edge(A, B0, C0.X16, C0.Y16);
  if (Area == 0) return;
  if (Cull) {
    // Clockwise on the screen faces the viewer.
    const uint32_t Mode = Ctx.S.CullMode;
    if (Mode == GX_CULL_ALL) return;
    if (Mode == GX_CULL_BACK && Area < 0) return;
    if (Mode == GX_CULL_FRONT && Area > 0) return;
  }
  const ScreenVertex& B = Area > 0 ? B0 : C0;
  const ScreenVertex& C = Area > 0 ? C0 : B0;
  const ScreenVertex* const V[3] = {&A, &B, &C};

  const int64_t MinX = std::min({A.X16, B.X16, C.X16}), MaxX = std::max({A.X16, B.X16, C.X16});
  const int64_t MinY = std::min({A.Y16, B.Y16, C.Y16}), MaxY = std::max({A.Y16, B.Y16, C.Y16});
  // The pixels whose centres (16 P + 8) lie in the vertices' box, the only ones an
  // edge test can keep (a centre inside all three edges is inside the triangle):
  // from ceil((Min - 8) / 16) to floor((Max - 8) / 16). A triangle between the
  // centres has none.
  const int32_t X0 = int32_t(std::max<int64_t>(Ctx.ClipLeft, -((8 - MinX) >> 4)));
  const int32_t X1 = int32_t(std::min<int64_t>(Ctx.ClipRight - 1, (MaxX - 8) >> 4));
  const int32_t Y0 = int32_t(std::max<int64_t>(Ctx.ClipTop, -((8 - MinY) >> 4)));
  const int32_t Y1 = int32_t(std::min<int64_t>(Ctx.ClipBottom - 1, (MaxY - 8) >> 4));
  if (X0 > X1 || Y0 > Y1) return;

  PreparedTriangle& P = Ctx.Triangles->Add(Y0, Y1);
  P.X0 = X0, P.X1 = X1, P.Y0 = Y0, P.Y1 = Y1;
  const PlaneBasis Basis(V);
  MakePlanes(Ctx, Basis, A, B, C, P.T);
  const ScreenVertex* const From[3] = {&B, &C, &A};
  const ScreenVertex* const To[3] = {&C, &A, &B};
  // The edges in RasterRows' order: one with Dy > 0, one with Dy < 0 (a triangle has
  // both: its edges' Dy sum to 0, and not all are 0), then the third.
  uint32_t Right = 0, Left = 0;
  while (To[Right]->Y16 <= From[Right]->Y16) ++Right;
  while (To[Left]->Y16 >= From[Left]->Y16) ++Left;
  const uint32_t Order[3] = {Right, Left, 3 - Right - Left};
  for (uint32_t K = 0; K < 3; ++K) {
    const uint32_t I = Order[K];
    EdgeFn& E = P.E[K];
    E = {From[I]->X16, From[I]->Y16, To[I]->X16 - From[I]->X16, To[I]->Y16 - From[I]->Y16,
         TopLeft(*From[I], *To[I]) ? 0 : -1, 0, 0};
    if (E.Dy != 0) {
      const int64_t A = E.Dy > 0 ? E.Dy : -E.Dy;
      E.StepQ = FloorDiv(16 * E.Dx, A, E.StepR);
    }
  }
}

// Rasterises the rows [RowBegin, RowEnd] of a prepared triangle: per row, the span
// between its edges, shaded as one run.
void RasterRows(const DrawContext& Ctx, const PreparedTriangle& P, int32_t RowBegin, int32_t RowEnd, SpanState& Span) {
  int64_t First = std::max(RowBegin, P.Y0), Last = std::min(RowEnd, P.Y1);
  // A horizontal edge keeps whole rows, those on its inner side: with t = 16 Py + 8 -
  // Y, Dx t + Bias >= 0 (Bias 0 or -1, |Dx| at least 1) holds just where t + Bias >= 0
  // for Dx > 0, and -t + Bias >= 0 for Dx < 0.
  for (const EdgeFn& E : P.E) {
    if (E.Dy != 0) continue;
    if (E.Dx > 0) First = std::max(First, -((E.Bias + 8 - E.Y) >> 4));  // ceil((Y - 8 - Bias) / 16)
    else Last = std::min(Last, (E.Y - 8 + E.Bias) >> 4);                // floor((Y - 8 + Bias) / 16)
  }
  if (First > Last) return;
  // Each sloped edge's bound floor(R / |Dy|) on the first row, as quotient and
  // remainder, then stepped row by row. Edge 0 bounds a row on the right, edge 1 on
  // the left, edge 2 on either side or (horizontal) neither (PreparedTriangle).
  // A side's bound is monotonic in Q, so the bound of a side of two edges is the one
  // of their lesser Q: Hi = floor((Q - 8) / 16) grows with Q, Lo = -floor((8 + Q) /
  // 16) falls with it.
  int64_t Q[3] = {}, Rem[3] = {}, Divisor[3], StepQ[3], StepR[3];
  const int64_t Cy0 = First * 16 + 8;
  for (uint32_t I = 0; I < 3; ++I) {
    const EdgeFn& Ei = P.E[I];
    Divisor[I] = Ei.Dy > 0 ? Ei.Dy : Ei.Dy < 0 ? -Ei.Dy : 1;
    StepQ[I] = Ei.StepQ, StepR[I] = Ei.StepR;
    if (Ei.Dy != 0) Q[I] = FloorDiv(Ei.Dx * (Cy0 - Ei.Y) + Ei.Bias + Ei.Dy * Ei.X, Divisor[I], Rem[I]);
  }
  const bool Spans = Ctx.Program->Fast && Settings().PixelPrograms;
  // Rows go in groups: a group's bounds first, fetching each row's depth meanwhile,
  // then its spans.
  constexpr int32_t kGroup = 16;
  int32_t RowLo[kGroup], RowHi[kGroup];
  // The bounds of rows [Py0, Py0 + Rows), the edges stepped from row to row (not
  // past the last); Third the third edge's side (1 right, -1 left, 0 horizontal, which
  // bounds nothing along a row and is not stepped).
  const int64_t X0 = P.X0, X1 = P.X1;
  const auto Bounds = [&](int32_t Py0, int32_t Rows, auto Third) __attribute__((always_inline)) {
    constexpr int32_t Side = decltype(Third)::value;
    constexpr uint32_t Stepped = Side != 0 ? 3 : 2;
    for (int32_t R = 0; R < Rows; ++R) {
      const int32_t Py = Py0 + R;
      const int64_t QRight = Side > 0 ? std::min(Q[0], Q[2]) : Q[0];
      const int64_t QLeft = Side < 0 ? std::min(Q[1], Q[2]) : Q[1];
      // Inside: Dy Cx <= R. Dy > 0: Cx <= floor(R / Dy) = F, so 16 Px <= F - 8: Px <=
      // floor((F - 8) / 16). Dy < 0: Cx >= ceil(R / Dy) = M = -floor(R / |Dy|), so Px >=
      // ceil((M - 8) / 16) = -floor((8 - M) / 16). (>> 4: floor of / 16.)
      const int64_t Hi = std::min(X1, (QRight - 8) >> 4), Lo = std::max(X0, -((8 + QLeft) >> 4));
      // Each edge keeps a half-line of the row, exactly: the pixels inside all three
      // are the run between the bounds.
      // (A row with pixels lies within X0 ... X1; an empty one is kept as 0, -1.)
      RowLo[R] = Lo <= Hi ? int32_t(Lo) : 0, RowHi[R] = Lo <= Hi ? int32_t(Hi) : -1;
      if (Spans && Lo <= Hi) {
        // Every line of the span's depths (16 to a line).
        const uint32_t* Depth = Ctx.Efb.DepthRow(uint32_t(Py));
        for (int64_t X = Lo; X < Hi; X += 16) __builtin_prefetch(Depth + X);
        __builtin_prefetch(Depth + Hi);
      }
      if (Py == Last) break;
      for (uint32_t I = 0; I < Stepped; ++I) {
        Q[I] += StepQ[I], Rem[I] += StepR[I];
        // The carry without a branch (it follows the edge's slope, not a pattern).
        const int64_t Carry = int64_t(Rem[I] >= Divisor[I]);
        Rem[I] -= Divisor[I] & -Carry, Q[I] += Carry;
      }
    }
  };
  const int64_t ThirdDy = P.E[2].Dy;
  for (int32_t Py0 = int32_t(First); Py0 <= Last; Py0 += kGroup) {
    const int32_t Rows = int32_t(std::min<int64_t>(kGroup, Last - Py0 + 1));
    if (ThirdDy > 0) Bounds(Py0, Rows, std::integral_constant<int32_t, 1>());
    else if (ThirdDy < 0) Bounds(Py0, Rows, std::integral_constant<int32_t, -1>());
    else Bounds(Py0, Rows, std::integral_constant<int32_t, 0>());
    if (Spans) {
      ShadeSpans(Ctx, P.T, Py0, Rows, RowLo, RowHi, Span);
      continue;
    }
    for (int32_t R = 0; R < Rows; ++R)
      for (int32_t Px = RowLo[R]; Px <= RowHi[R]; ++Px) ShadePixel(Ctx, P.T, Px, Py0 + R);
  }
  // The next triangle may cover these pixels: the run is shaded first.
  if (Spans) FlushRun(Ctx, P.T, Span);
}

bool Finite(const ClipVertex& V) {
  return std::isfinite(V.Clip[0]) && std::isfinite(V.Clip[1]) && std::isfinite(V.Clip[2]) && std::isfinite(V.Clip[3]);
}

bool InsideFrustum(const ClipVertex& V) {
  for (uint32_t Plane = 0; Plane < kPlanes; ++Plane)
    if (!(PlaneDistance(V, Plane) >= 0)) return false;
  return true;
}

// Clips the triangle A, B, C and sets up the polygon left as a fan.
void DrawPolygon(const DrawContext& Ctx, const ClipVertex& A, const ClipVertex& B, const ClipVertex& C, bool Cull) {
  // A vertex that is not a number (or is infinite) has no place: the polygon is dropped.
  if (!Finite(A) || !Finite(B) || !Finite(C)) return;
  // The thread's buffers, kept from polygon to polygon.
  static thread_local std::vector<ClipVertex> Poly, Scratch;
  static thread_local std::vector<ScreenVertex> Sv;
  Poly.clear();
  Poly.push_back(A), Poly.push_back(B), Poly.push_back(C);
  ClipPolygon(Poly, Scratch, Ctx.Attrs);
  if (Poly.size() < 3) return;
  Sv.resize(Poly.size());
  for (size_t I = 0; I < Poly.size(); ++I) ToScreen(Ctx, Poly[I], Sv[I]);
  for (size_t I = 1; I + 1 < Sv.size(); ++I) PrepareTriangle(Ctx, Sv[0], Sv[I], Sv[I + 1], Cull);
}

void DrawTriangle(const DrawContext& Ctx, const ClipVertex& A, const ClipVertex& B, const ClipVertex& C) {
  // A vertex that is not a number (or is infinite) has no place: the triangle is dropped.
  const bool Inside = A.Inside && B.Inside && C.Inside;
  if (!Inside && (!Finite(A) || !Finite(B) || !Finite(C))) return;
  if (Inside || (InsideFrustum(A) && InsideFrustum(B) && InsideFrustum(C))) {
    // Clipping would keep it as it is.
    ScreenVertex Sa, Sb, Sc;
    ToScreen(Ctx, A, Sa), ToScreen(Ctx, B, Sb), ToScreen(Ctx, C, Sc);
    PrepareTriangle(Ctx, Sa, Sb, Sc, true);
    return;
  }
  DrawPolygon(Ctx, A, B, C, true);
}

// A line one pixel wide, or a point one pixel square, as two triangles.
void DrawWide(const DrawContext& Ctx, const ClipVertex& A, const ClipVertex& B, bool Point) {
  if (!Finite(A) || !Finite(B)) return;
  ClipVertex Seg[2] = {A, A};
  if (!Point) {
    // Clip the segment against each plane.
    ClipVertex& P = Seg[0];
    ClipVertex& Q = Seg[1];
    Q = B;
    for (uint32_t Plane = 0; Plane < kPlanes; ++Plane) {
      const double Dp = PlaneDistance(P, Plane), Dq = PlaneDistance(Q, Plane);
      if (Dp < 0 && Dq < 0) return;
      if (Dp < 0) P = Interpolate(P, Q, Dp / (Dp - Dq), Ctx.Attrs);
      else if (Dq < 0) Q = Interpolate(P, Q, Dp / (Dp - Dq), Ctx.Attrs);
    }
  } else {
    for (uint32_t Plane = 0; Plane < kPlanes; ++Plane)
      if (PlaneDistance(A, Plane) < 0) return;
  }
  ScreenVertex P, Q;
  ToScreen(Ctx, Seg[0], P), ToScreen(Ctx, Seg[1], Q);
  ScreenVertex C[4] = {P, P, Q, Q};
  if (Point) {
    C[0].X16 -= 8, C[0].Y16 -= 8, C[1].X16 += 8, C[1].Y16 -= 8;
    C[2].X16 += 8, C[2].Y16 += 8, C[3].X16 -= 8, C[3].Y16 += 8;
  } else if (std::llabs(Q.X16 - P.X16) >= std::llabs(Q.Y16 - P.Y16)) {
    C[0].Y16 -= 8, C[1].Y16 += 8, C[2].Y16 += 8, C[3].Y16 -= 8;
  } else {
    C[0].X16 -= 8, C[1].X16 += 8, C[2].X16 += 8, C[3].X16 -= 8;
  }
  PrepareTriangle(Ctx, C[0], C[1], C[2], false);
  PrepareTriangle(Ctx, C[0], C[2], C[3], false);
}

// A draw's parts (bands of rows, runs of vertices and triangles) go to the GX worker
// threads (Platform/GX/GXWorkers.h). A band is drawn whole by one thread, its
// triangles in the draw's order, so the image is the same at any thread count and
// any sharing.
// The prepared triangles of a draw, in drawing order: the lists one after another.
using TriangleLists = std::vector<TriangleList>;

// The bands of rows the prepared triangles touch, [First, Last], and whether they
// cover enough pixels to be shared between threads.
struct BandRange {
  int32_t First = 0, Last = -1;
  bool Share = false;
};
BandRange BandsOf(const DrawContext& Ctx, const TriangleLists& Lists, uint32_t NumLists) {
  uint64_t Pixels = 0, Triangles = 0;
  int32_t Top = Ctx.ClipBottom, Bottom = Ctx.ClipTop;
  for (uint32_t L = 0; L < NumLists; ++L)
    for (size_t I = 0; I < Lists[L].Size(); ++I) {
      const PreparedTriangle& P = Lists[L].Items[I];
      Pixels += uint64_t(P.X1 - P.X0 + 1) * uint64_t(P.Y1 - P.Y0 + 1);
      Top = std::min(Top, P.Y0), Bottom = std::max(Bottom, P.Y1);
      ++Triangles;
    }
  BandRange R;
  if (Triangles == 0) return R;
  R.First = Top / kBandRows, R.Last = Bottom / kBandRows;
  R.Share = GXWorkerThreads() > 1 && R.Last > R.First && Pixels >= Settings().MinPixels;
  return R;
}

// Rasterises rows [Top, Bottom] of one band of the prepared triangles: the rows of
// each that fall in them, in the draw's order.
void RasterBandRows(const DrawContext& Ctx, const TriangleLists& Lists, uint32_t NumLists, int32_t Top,
                    int32_t Bottom, SpanState& Span) {
  const int32_t B = Top / kBandRows;
  // The bytes of a prepared triangle that are read: its head (edges, box, depth and
  // 1/w) and the planes the pixels read. Where the head and those planes lie in no
  // more lines than there are planes, they are fetched line by line up to the last
  // plane's end, else the head's lines and a line of each plane.
  const uint32_t Attrs = Ctx.Attrs;
  const size_t HeadEnd = offsetof(PreparedTriangle, T.Attr);
  const size_t End = Attrs ? HeadEnd + sizeof(Plane) * size_t(32 - __builtin_clz(Attrs)) : HeadEnd;
  const bool Lines = (End - HeadEnd) / 64 + 1 <= size_t(std::popcount(Attrs));
  const size_t LinesEnd = Lines ? End : HeadEnd;
  for (uint32_t L = 0; L < NumLists; ++L) {
    const TriangleList& List = Lists[L];
    const std::vector<uint32_t>& Mine = List.InBand[size_t(B)];
    // The band's next triangle is fetched while this one is drawn (another thread
    // set it up).
    for (size_t K = 0; K < Mine.size(); ++K) {
      if (K + 1 < Mine.size()) {
        const PreparedTriangle& N = List.Items[Mine[K + 1]];
        const char* Head = reinterpret_cast<const char*>(&N);
        for (size_t Line = 0; Line < LinesEnd; Line += 64) __builtin_prefetch(Head + Line);
        if (Lines) __builtin_prefetch(Head + LinesEnd - 1);
        else
          for (uint32_t Live = Attrs; Live; Live &= Live - 1) __builtin_prefetch(&N.T.Attr[__builtin_ctz(Live)]);
      }
      RasterRows(Ctx, List.Items[Mine[K]], Top, Bottom, Span);
    }
  }
}

// Rasterises band B of the prepared triangles.
void RasterBand(const DrawContext& Ctx, const TriangleLists& Lists, uint32_t NumLists, int32_t B, SpanState& Span) {
  RasterBandRows(Ctx, Lists, NumLists, B * kBandRows, B * kBandRows + kBandRows - 1, Span);
}

// Every thread that comes takes parts until none is left: the first Whole parts are
// bands counted from band First, each part after them a quarter band of the bands
// that follow.
void RasterShared(const DrawContext& Ctx, const TriangleLists& Lists, uint32_t NumLists, int32_t First,
                  SharedParts& Parts, int32_t Whole = INT32_MAX) {
  constexpr int32_t kQuarter = kBandRows / 4;
  SpanState Span(*Ctx.Program);
  for (int32_t Part; (Part = Parts.Take()) >= 0;) {
    if (Part < Whole) {
      RasterBand(Ctx, Lists, NumLists, First + Part, Span);
    } else {
      const int32_t Top = (First + Whole) * kBandRows + (Part - Whole) * kQuarter;
      RasterBandRows(Ctx, Lists, NumLists, Top, Top + kQuarter - 1, Span);
    }
  }
}

// Draws the prepared triangles in order: shared by bands between the threads when
// they cover enough pixels, else here. The last kTailBands bands go in quarters: a
// thread that finds no part left waits for the others to end theirs, so the last
// parts are short. (Quarters throughout would give each band's triangles four
// looks, and their runs four ends, instead of one.)
constexpr int32_t kTailBands = 2;
void RasterAll(const DrawContext& Ctx, TriangleLists& Lists, uint32_t NumLists) {
  const BandRange R = BandsOf(Ctx, Lists, NumLists);
  if (R.Last < R.First) return;
  if (!R.Share) {
    SpanState Span(*Ctx.Program);
    for (uint32_t L = 0; L < NumLists; ++L)
      for (size_t I = 0; I < Lists[L].Size(); ++I) {
        const PreparedTriangle& P = Lists[L].Items[I];
        RasterRows(Ctx, P, P.Y0, P.Y1, Span);
      }
    return;
  }
  for (uint32_t L = 0; L < NumLists; ++L) Lists[L].Band();
  const int32_t Bands = R.Last - R.First + 1, Tail = std::min(Bands, kTailBands), Whole = Bands - Tail;
  const uint32_t NumParts = uint32_t(Whole + 4 * Tail);
  SharedParts Parts(NumParts);
  GXWorkers().Run(std::min<uint32_t>(GXWorkerThreads(), NumParts),
                  [&](uint32_t, uint32_t) { RasterShared(Ctx, Lists, NumLists, R.First, Parts, Whole); });
}

// The triangles a primitive of Count vertices makes, and the vertices of its
// triangle I, in the order it draws them.
uint32_t TriangleCount(uint8_t Primitive, uint32_t Count) {
  switch (Primitive & 0xF8) {
    case GX_QUADS: return Count / 4 * 2;
    case GX_TRIANGLES: return Count / 3;
    case GX_TRIANGLESTRIP:
    case GX_TRIANGLEFAN: return Count >= 3 ? Count - 2 : 0;
    default: return 0;
  }
}
void TriangleVertices(uint8_t Primitive, uint32_t I, uint32_t Out[3]) {
  switch (Primitive & 0xF8) {
    case GX_QUADS: {
      const uint32_t Q = I / 2 * 4;
      Out[0] = Q, Out[1] = Q + 1 + (I & 1), Out[2] = Q + 2 + (I & 1);
      break;
    }
    case GX_TRIANGLES: Out[0] = 3 * I, Out[1] = 3 * I + 1, Out[2] = 3 * I + 2; break;
    case GX_TRIANGLESTRIP:
      // Every other triangle turns the other way: its first two swap.
      Out[0] = I + (I & 1), Out[1] = I + 1 - (I & 1), Out[2] = I + 2;
      break;
    default: Out[0] = 0, Out[1] = I + 1, Out[2] = I + 2; break;  // fan
  }
}

// Draws with this many triangles or more transform and set up on the band threads
// too: runs of vertices, then runs of triangles each into a list of its own.
constexpr uint32_t kSplitTriangles = 64;
// The vertices a thread transforms at a time in such a draw, and those of a stream
// it expands at a time in any draw.
constexpr uint32_t kRunVertices = 128;
// The triangles a thread of a split draw sets up at a time.
constexpr uint32_t kChunkTriangles = 32;
// The bytes of a decoded copy a thread compares with its map's at a time.
constexpr uint64_t kCheckBytes = 32768;
// The parts from which a draw that is not split shares its compares.
constexpr uint32_t kSharedChecks = 4;

}  // namespace

void GXSoftUsePixelPrograms(bool Use) { Settings().PixelPrograms = Use; }

void GXSoftUseWideVectors(bool Use) { Settings().Wide = Use && ProcessorHasAvx2(); }

void GXSoftSetThreads(uint32_t Threads, uint64_t MinPixels) {
  GXSetWorkerThreads(Threads);
  Settings().MinPixels = MinPixels;
}

// The last state's pixel program, and the bytes of the state it was made from: the
// TEV block (stages, registers, konst colours, swaps, indirect set-up), the channel
// count and the pixel operations.
struct GXSoftBackEnd::ProgramCache {
  static constexpr size_t kTevBegin = offsetof(GXState, NumTevStages), kTevEnd = offsetof(GXState, TexMap);
  static constexpr size_t kPixelBegin = offsetof(GXState, AlphaComp0), kPixelEnd = offsetof(GXState, CopyClearColor);
  static constexpr size_t kKeySize = 1 + (kTevEnd - kTevBegin) + (kPixelEnd - kPixelBegin);

  const PixelProgram& For(const GXState& S) {
    uint8_t Now[kKeySize];
    const uint8_t* Bytes = reinterpret_cast<const uint8_t*>(&S);
    Now[0] = S.NumChans;
    std::memcpy(Now + 1, Bytes + kTevBegin, kTevEnd - kTevBegin);
    std::memcpy(Now + 1 + (kTevEnd - kTevBegin), Bytes + kPixelBegin, kPixelEnd - kPixelBegin);
    if (!Valid || std::memcmp(Now, Key, kKeySize) != 0) {
      CompileProgram(S, Program);
      std::memcpy(Key, Now, kKeySize);
      Valid = true;
    }
    return Program;
  }

  bool Valid = false;
  uint8_t Key[kKeySize];
  PixelProgram Program;
  std::vector<ClipVertex> Vertices;
  // Per vertex of a draw: the vertex whose results it takes (itself, or an earlier
  // one of the same bytes), and its screen form when it lies inside the frustum.
  std::vector<uint32_t> Same;
  std::vector<ScreenVertex> Screen;
  TriangleLists Lists;
  // Decoded copies of the maps draws read, kept for the draws after: a frame's draws
  // take turns with their textures in the same map.
  static constexpr uint32_t kDecoded = 2 * GX_MAX_TEXMAP;
  DecodedMap Decoded[kDecoded];
  uint64_t LastUse[kDecoded] = {}, Uses = 0;

  // The copy for a map of Image: the one last made from it, else the one longest
  // unused; never one that another map of the draw took (Taken, one bit a copy).
  DecodedMap& DecodedFor(const uint8_t* Image, uint32_t& Taken) {
    uint32_t Pick = kDecoded;
    for (uint32_t I = 0; I < kDecoded; ++I) {
      if (Taken & (1u << I)) continue;
      if (Decoded[I].Image == Image) {
        Pick = I;
        break;
      }
      if (Pick == kDecoded || LastUse[I] < LastUse[Pick]) Pick = I;
    }
    Taken |= 1u << Pick;
    LastUse[Pick] = ++Uses;
    return Decoded[Pick];
  }
};

GXSoftBackEnd::GXSoftBackEnd() : Cache(std::make_unique<ProgramCache>()) {}
GXSoftBackEnd::~GXSoftBackEnd() = default;

struct GXSoftBackEnd::VertexSource {
  const GXVertex* Vertices;
  const GXVertexLoader* Loader;
  const uint8_t* Stream;
};

void GXSoftBackEnd::DrawPrimitive(const GXState& State, uint8_t Primitive, const GXVertex* Vertices, uint32_t Count,
                                  const std::array<std::optional<GXTexelReader>, GX_MAX_TEXMAP>& Maps,
                                  GXEmbeddedFrameBuffer& Efb) {
  Draw(State, Primitive, {Vertices, nullptr, nullptr}, Count, Maps, Efb);
}

void GXSoftBackEnd::DrawStream(const GXState& State, uint8_t Primitive, uint32_t Fmt, const uint8_t* Stream,
                               uint32_t Count, const std::array<std::optional<GXTexelReader>, GX_MAX_TEXMAP>& Maps,
                               GXEmbeddedFrameBuffer& Efb) {
  const GXVertexLoader Loader(State, Fmt);
  Draw(State, Primitive, {nullptr, &Loader, Stream}, Count, Maps, Efb);
}

void GXSoftBackEnd::Draw(const GXState& State, uint8_t Primitive, const VertexSource& Source, uint32_t Count,
                         const std::array<std::optional<GXTexelReader>, GX_MAX_TEXMAP>& Maps,
                         GXEmbeddedFrameBuffer& Efb) {
  // The buffers are the back end's, kept from draw to draw.
  TriangleLists& Lists = Cache->Lists;
  const uint32_t Triangles = TriangleCount(Primitive, Count);
  // A split draw's triangles go in runs of 32 or more, into a list each.
  const uint32_t Parts = Triangles >= kSplitTriangles && GXWorkerThreads() > 1 ? std::min(16u, Triangles / 32) : 1;
  if (Lists.size() < Parts) Lists.resize(Parts);
  // A split draw is shared from its start: its lists take their bands as they fill.
  for (uint32_t L = 0; L < Parts; ++L) Lists[L].Clear(Parts > 1);
  const PixelProgram& Program = Cache->For(State);
  // The maps the compiled program reads in place; a map loaded but read by no
  // stage is never touched (its memory may be gone).
  uint32_t ReadInPlace = 0;
  if (Program.Fast && Settings().PixelPrograms)
    for (uint32_t N = 0; N < Program.Stages; ++N)
      if (Program.St[N].Map >= 0) ReadInPlace |= 1u << Program.St[N].Map;
  MapInfo MapInfos[GX_MAX_TEXMAP];
  uint32_t Decodes = 0;  // the decoded copies this draw's maps took
  // The compares of the kept copies with their maps' bytes, kCheckBytes a part, made
  // before a pixel is read: shared by a split draw's threads, and by the threads of
  // another draw that has kSharedChecks parts or more; a map's parts start at First.
  // (With one thread, DecodeMap compares.)
  const bool Later = GXWorkerThreads() > 1;
  struct MapCheck {
    uint32_t Map;
    DecodedMap* Copy;
    uint64_t Bytes;
    uint32_t First;
  } Checks[GX_MAX_TEXMAP];
  uint32_t NumChecks = 0, CheckParts = 0;
  for (uint32_t M = 0; M < GX_MAX_TEXMAP; ++M) {
    if (!Maps[M]) continue;
    PrepareMap(*Maps[M], MapInfos[M]);
    if (ReadInPlace & (1u << M)) {
      DecodedMap& Copy = Cache->DecodedFor(Maps[M]->Fields().Image, Decodes);
      if (const uint64_t Bytes = DecodeMap(*Maps[M], MapInfos[M], Copy, !Later)) {
        Checks[NumChecks++] = {M, &Copy, Bytes, CheckParts};
        CheckParts += uint32_t((Bytes + kCheckBytes - 1) / kCheckBytes);
      }
    }
    MapInfos[M].Shape = M;
    for (uint32_t Other = 0; Other < M; ++Other)
      if (MapInfos[Other].Reader && SameShape(MapInfos[Other], MapInfos[M])) {
        MapInfos[M].Shape = Other;
        break;
      }
  }
  std::atomic<uint32_t> Changed{0};  // the maps a compare found changed, a bit a map
  auto Compare = [&](uint32_t Part) {
    uint32_t K = NumChecks - 1;
    while (Checks[K].First > Part) --K;
    const MapCheck& C = Checks[K];
    const uint64_t At = (Part - C.First) * kCheckBytes, Bytes = std::min(kCheckBytes, C.Bytes - At);
    if (std::memcmp(C.Copy->Source.data() + At, Maps[C.Map]->Fields().Image + At, Bytes) != 0)
      Changed.fetch_or(1u << C.Map, std::memory_order_relaxed);
  };
  if (Parts == 1 && CheckParts > 0) {
    if (CheckParts >= kSharedChecks)
      GXRunShared(CheckParts, 1, [&](uint32_t Part, uint32_t) { Compare(Part); });
    else
      for (uint32_t Part = 0; Part < CheckParts; ++Part) Compare(Part);
    const uint32_t Remake = Changed.load(std::memory_order_relaxed);
    for (const MapCheck& C : std::span(Checks, NumChecks))
      if (Remake & (1u << C.Map)) RedoMap(*Maps[C.Map], MapInfos[C.Map], *C.Copy);
  }
#if defined(__SSE2__)
  const bool Chain = Program.Chain && Program.Fast && Settings().PixelPrograms;
#else
  const bool Chain = false;  // ShadeRunChain works in SSE2 lanes
#endif
  DrawContext Ctx{State, Maps, Efb, 0, 0, 0, 0, &Lists[0], &Program, MapInfos,
                  Program.Fast && Settings().PixelPrograms ? Program.SpanAttrs : Program.LiveAttrs, Chain};
  Ctx.LodCoords = 0;
  Ctx.Wide = Settings().Wide;
  for (uint32_t N = 0; N < Program.Stages; ++N) {
    const CompiledStage& St = Program.St[N];
    if (St.Map >= 0 && St.Coord < 8 && MapInfos[St.Map].Reader && !MapInfos[St.Map].NoLod)
      Ctx.LodCoords |= 1u << St.Coord;
  }
  const int64_t Right = int64_t(State.Scissor[0]) + State.Scissor[2];
  const int64_t Bottom = int64_t(State.Scissor[1]) + State.Scissor[3];
  Ctx.ClipLeft = int32_t(std::min<uint32_t>(State.Scissor[0], GXEmbeddedFrameBuffer::MaxWidth));
  Ctx.ClipTop = int32_t(std::min<uint32_t>(State.Scissor[1], GXEmbeddedFrameBuffer::MaxHeight));
  Ctx.ClipRight = int32_t(std::min<int64_t>(Right, GXEmbeddedFrameBuffer::MaxWidth));
  Ctx.ClipBottom = int32_t(std::min<int64_t>(Bottom, GXEmbeddedFrameBuffer::MaxHeight));
  if (Ctx.ClipLeft >= Ctx.ClipRight || Ctx.ClipTop >= Ctx.ClipBottom) return;

  // The colour channels to light: those whose attributes the triangles' planes take,
  // all of them for a coordinate generated from a colour.
  uint32_t Lit = 0, Read = Ctx.Attrs;
  for (uint32_t Slot = 0; Slot < 2; ++Slot)
    if ((Ctx.Attrs >> (kColorAttr + Slot * 4)) & 0xF) Lit |= 1u << Slot;
  for (uint32_t T = 0; T < std::min<uint32_t>(State.NumTexGens, 8); ++T)
    if (State.TexGen[T].Type == GX_TG_SRTG) Lit = 3, Read |= 0xFFu << kColorAttr;
  const VertexPlan Plan(State, Lit, Read & ~MadeAttrs(State, Lit));
  // Where transformed vertices go: vertex I in slot I - Base of each array, and
  // Same[slot] the slot of the vertex whose results it takes.
  struct Slots {
    ClipVertex* V;
    uint32_t* Same;
    ScreenVertex* Screen;
    uint32_t Base;
  };
  // Vertices [Begin, End), vertex I at From[I - Begin]: one the same, byte for byte,
  // as one of the three before it in the run (an indexed draw sends a shared corner
  // again) takes that one's result. One inside the frustum is put on the screen
  // here, once however many triangles share it.
  auto TransformVertices = [&](const GXVertex* From, uint32_t Begin, uint32_t End, const Slots& Out) {
    for (uint32_t I = Begin; I < End; ++I) {
      const GXVertex& Vtx = From[I - Begin];
      const uint32_t At = I - Out.Base;
      uint32_t K = 1;
      for (; K <= 3 && I >= Begin + K; ++K)
        // The positions' bytes first (a short compare the compiler makes inline).
        if (std::memcmp(Vtx.Position, (&Vtx - K)->Position, sizeof(Vtx.Position)) == 0 &&
            std::memcmp(&Vtx, &Vtx - K, sizeof(GXVertex)) == 0)
          break;
      if (K <= 3 && I >= Begin + K) {
        Out.Same[At] = Out.Same[At - K];
        continue;
      }
      Out.Same[At] = At;
      ClipVertex& V = Out.V[At];
      ProcessVertex(State, Plan, Vtx, V);
      V.Inside = Finite(V) && InsideFrustum(V);
      if (V.Inside) ToScreen(Ctx, V, Out.Screen[At]);
    }
  };
  // A stream's vertices expand a run of kRunVertices at a time into the thread's
  // own buffer, transformed while they are in its cache. (A vertex that repeats one
  // across a run's start is transformed again: the same result.)
  auto TransformRun = [&](uint32_t Begin, uint32_t End, const Slots& Out) {
    if (!Source.Loader) {
      TransformVertices(Source.Vertices + Begin, Begin, End, Out);
      return;
    }
    GXVertex Loaded[kRunVertices];
    for (uint32_t At = Begin; At < End; At += kRunVertices) {
      const uint32_t Last = std::min(End, At + kRunVertices);
      Source.Loader->Load(Source.Stream + size_t(At) * Source.Loader->VertexSize(), Last - At, Loaded);
      TransformVertices(Loaded, At, Last, Out);
    }
  };
  // Sets up triangles [Begin, End) from vertices transformed into Out; a vertex below
  // Out.Base (a fan's first, in a run of its later triangles) is in slot Below.
  auto SetUpTriangles = [&](const DrawContext& Mine, uint32_t Begin, uint32_t End, const Slots& Out,
                            uint32_t Below) {
    uint32_t T[3];
    for (uint32_t I = Begin; I < End; ++I) {
      TriangleVertices(Primitive, I, T);
      uint32_t S[3];
      for (uint32_t K = 0; K < 3; ++K) S[K] = Out.Same[T[K] < Out.Base ? Below : T[K] - Out.Base];
      const ClipVertex &A = Out.V[S[0]], &B = Out.V[S[1]], &C = Out.V[S[2]];
      if (A.Inside && B.Inside && C.Inside)
        PrepareTriangle(Mine, Out.Screen[S[0]], Out.Screen[S[1]], Out.Screen[S[2]], true);
      else
        DrawTriangle(Mine, A, B, C);
    }
  };
  if (Parts > 1) {
    // One job for the whole draw, its parts shared by the threads that come: the
    // compares of the maps' kept copies with their bytes (Checks), runs of triangles
    // to set up (each into its own list, the lists in drawing order), then the clip
    // rectangle's bands. A run goes kChunkTriangles at a time, their vertices
    // transformed into the thread's own buffers just before, so that set-up reads
    // them from its cache. (A vertex two such runs share is transformed in each: the
    // same result.) A map found changed is made again, a thread a map, once every
    // compare and run is done, before the bands read it.
    SharedParts Compares(CheckParts), Remakes(NumChecks);
    SharedParts SetUpRuns(Parts);
    const int32_t FirstBand = Ctx.ClipTop / kBandRows, LastBand = (Ctx.ClipBottom - 1) / kBandRows;
    SharedParts Bands(uint32_t(LastBand - FirstBand + 1));
    const bool Fan = (Primitive & 0xF8) == GX_TRIANGLEFAN;
    GXWorkers().Run(std::min(GXWorkerThreads(), Parts), [&](uint32_t, uint32_t) {
      for (int32_t Part; (Part = Compares.Take()) >= 0; Compares.Finish()) Compare(uint32_t(Part));
      // The most vertices kChunkTriangles take, and one more for a fan's first.
      constexpr uint32_t kChunkVertices = 3 * kChunkTriangles + 1;
      ClipVertex LocalV[kChunkVertices];
      uint32_t LocalSame[kChunkVertices];
      ScreenVertex LocalScreen[kChunkVertices];
      for (int32_t Part; (Part = SetUpRuns.Take()) >= 0; SetUpRuns.Finish()) {
        DrawContext Mine = Ctx;
        Mine.Triangles = &Lists[uint32_t(Part)];
        Mine.Triangles->Reserve(size_t(Triangles) * 2 / Parts + 2);
        const uint32_t Begin = uint32_t(uint64_t(Triangles) * uint32_t(Part) / Parts);
        const uint32_t End = uint32_t(uint64_t(Triangles) * (uint32_t(Part) + 1) / Parts);
        for (uint32_t First = Begin; First < End; First += kChunkTriangles) {
          const uint32_t Last = std::min(End, First + kChunkTriangles);
          // The run's vertices: [Low, High), and for a fan its first, after them.
          uint32_t T0[3], T1[3];
          TriangleVertices(Primitive, First, T0);
          TriangleVertices(Primitive, Last - 1, T1);
          const uint32_t Low = Fan ? T0[1] : std::min({T0[0], T0[1], T0[2]});
          const uint32_t High = std::max({T1[0], T1[1], T1[2]}) + 1;
          const Slots Out{LocalV, LocalSame, LocalScreen, Low};
          TransformRun(Low, High, Out);
          // (Vertex 0 in slot High - Low: its base wraps below zero.)
          if (Fan) TransformRun(0, 1, Slots{LocalV, LocalSame, LocalScreen, 0u - (High - Low)});
          SetUpTriangles(Mine, First, Last, Out, High - Low);
        }
      }
      SetUpRuns.WaitAllDone();
      Compares.WaitAllDone();
      if (const uint32_t Remake = Changed.load(std::memory_order_relaxed)) {
        for (int32_t K; (K = Remakes.Take()) >= 0; Remakes.Finish()) {
          const MapCheck& C = Checks[K];
          if (Remake & (1u << C.Map)) RedoMap(*Maps[C.Map], MapInfos[C.Map], *C.Copy);
        }
        Remakes.WaitAllDone();
      }
      RasterShared(Ctx, Lists, Parts, FirstBand, Bands);
    });
    return;
  }
  // The vertex buffers only grow: a smaller draw leaves them their size, so the
  // next large one does not fill them again.
  std::vector<ClipVertex>& V = Cache->Vertices;
  std::vector<uint32_t>& Same = Cache->Same;
  std::vector<ScreenVertex>& Screen = Cache->Screen;
  if (V.size() < Count) V.resize(Count), Same.resize(Count), Screen.resize(Count);
  const Slots All{V.data(), Same.data(), Screen.data(), 0};
  TransformRun(0, Count, All);
  if (Triangles > 0) {
    DrawContext Mine = Ctx;
    Mine.Triangles = &Lists[0];
    Mine.Triangles->Reserve(size_t(Triangles) * 2 + 2);
    SetUpTriangles(Mine, 0, Triangles, All, 0);
  } else {
    switch (Primitive & 0xF8) {
      case GX_LINES:
        for (uint32_t I = 0; I + 1 < Count; I += 2) DrawWide(Ctx, V[Same[I]], V[Same[I + 1]], false);
        break;
      case GX_LINESTRIP:
        for (uint32_t I = 0; I + 1 < Count; ++I) DrawWide(Ctx, V[Same[I]], V[Same[I + 1]], false);
        break;
      case GX_POINTS:
        for (uint32_t I = 0; I < Count; ++I) DrawWide(Ctx, V[Same[I]], V[Same[I]], true);
        break;
      default:
        break;
    }
  }
  RasterAll(Ctx, Lists, 1);
}

GXSoftBackEnd& GXGetSoftBackEnd() {
  static GXSoftBackEnd BackEnd;
  return BackEnd;
}
