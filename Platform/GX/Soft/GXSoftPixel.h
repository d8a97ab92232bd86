// The per-pixel arithmetic of the software back end (Platform/GX/Soft/GXSoftBackEnd.h):
// texture sampling, the texture environment (TEV), fog, alpha and depth compares and
// blending, each as one integer rule so that an image is the same on every machine.
// Called by the back end's rasteriser and by tests; reads the state record only.
//
// The TEV rule: texture, rasterised and konst colours are 8-bit unsigned; registers
// are signed 11-bit (-1024 ... 1023). Inputs a, b, c use their low 8 bits, d its full
// signed value; c' = c + (c >> 7); lerp = (a (256 - c') + b c' + 128) >> 8; result =
// (d +- lerp + bias) x scale (a half is an arithmetic shift right), then clamped to
// 0 ... 255 with clamp on, else to -1024 ... 1023. Compare operations give
// d + (compare(a, b) ? c : 0) in their mode. Alpha is the same on its 8 bits.
#pragma once

#include "Platform/GX/GXState.h"
#include "Platform/GX/GXTexture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// A TEV register or stage result: red, green, blue, alpha, signed.
struct GXSoftTevValue {
  int32_t C[4];
};

// One add/subtract combiner component by the rule above.
int32_t GXSoftTevCombine(int32_t A, int32_t B, int32_t C, int32_t D, bool Subtract, uint32_t Bias, uint32_t Scale,
                         bool Clamp);

// What one pixel gives the TEV: the texel of each stage (before the stage's swap),
// the two rasterised colours (before the swap), and each stage's bump alpha (the
// bits of its indirect texel that the offset does not use; GXSoftBumpAlpha).
struct GXSoftTevInputs {
  GXColor Tex[GX_MAX_TEVSTAGE];
  GXColor Ras[2];
  uint8_t Bump[GX_MAX_TEVSTAGE];
};

// The bits of an indirect texel component that an offset of a format keeps: 8, 5, 4
// or 3 (GX_ITF_8, 5, 4, 3).
uint32_t GXSoftIndirectBits(uint32_t Format);
// The bump alpha of an indirect texel component in a format: the bits above the
// offset's (the top five for the 8-bit format), in place, the rest zero. The
// rasterised colour GX_ALPHA_BUMP gives it in alpha; GX_ALPHA_BUMPN spreads those
// bits over 0 ... 255 (the bits repeated below themselves). Colour is 0 for both.
uint8_t GXSoftBumpAlpha(uint32_t Format, uint8_t Component);
uint8_t GXSoftBumpAlphaNormalised(uint32_t Format, uint8_t Component);

// The compare of a TEV compare operation (GX_TEV_COMP_R8_GT ... GX_TEV_COMP_BGR24_EQ)
// over the 8-bit red, green and blue of inputs a and b: one channel, or the packed
// 16- and 24-bit values.
bool GXSoftPackedCompare(uint32_t Op, const int32_t A[3], const int32_t B[3]);

// Runs the state's TEV stages over one pixel. Regs holds GX_TEVPREV, GX_TEVREG0..2
// on entry (the state's register values) and their values after the last stage on
// return. Returns the last stage's result, clamped to 0 ... 255.
GXColor GXSoftRunTev(const GXState& S, const GXSoftTevInputs& In, GXSoftTevValue Regs[4]);

// The konst colour a stage selects (colour selector for red, green, blue; alpha
// selector for alpha).
GXColor GXSoftKonst(const GXState& S, uint32_t KColorSel, uint32_t KAlphaSel);

// Texture sampling

// The square of GXSoftLodRho (below): the level of detail can be taken from it
// without the root.
inline double GXSoftLodRhoSquared(const GXTexObjFields& Fields, double Ux, double Vx, double Uy, double Vy) {
  if (Fields.EdgeLod) return std::max(Ux * Ux + Vx * Vx, Uy * Uy + Vy * Vy);
  const double Au = Ux + Uy, Av = Vx + Vy, Bu = Ux - Uy, Bv = Vx - Vy;
  return std::max(Au * Au + Av * Av, Bu * Bu + Bv * Bv) * 0.5;
}
// The texel-space derivative the level of detail is taken from, for the texel
// coordinate's derivatives along x (Ux, Vx) and y (Uy, Vy) at level 0: with edge LOD
// the longer of the two, without it the longer of the two diagonals, each over
// the square root of 2.
// (The square root is correctly rounded and so keeps order: the root of the larger
// square is the larger root.)
inline double GXSoftLodRho(const GXTexObjFields& Fields, double Ux, double Vx, double Uy, double Vy) {
  return std::sqrt(GXSoftLodRhoSquared(Fields, Ux, Vx, Uy, Vy));
}

// The level of detail in 1/16ths for a texel-space derivative Rho (texels per pixel,
// at level 0): floor(16 log2 Rho) plus the object's bias, and whether the minifying
// filter applies (the biased value is above 0). The result is clamped to the object's
// minimum and maximum LOD and to its last level.
struct GXSoftLod {
  int32_t Lod16;
  bool Minify;
};
GXSoftLod GXSoftComputeLod(const GXTexelReader& Map, double Rho);
// The two halves of GXSoftComputeLod: the bias and clamps of a map over a log, and
// the log itself, floor(16 log2 Rho) kept in range (GXSoftLodLog16 below).
GXSoftLod GXSoftBiasLod(const GXTexelReader& Map, int32_t Log16);

namespace GXSoftLodSteps {

// 2^(k/16) for k = 0 ... 16, and for each 32nd of [1, 2) the last step at or below
// its start, of all sixteen steps and of every other one (the steps lie more than a
// 32nd apart, so at most one more is inside it).
struct Table {
  double Step[17];
  uint8_t First[2][32];
  Table() {
    for (int32_t K = 0; K <= 16; ++K) Step[K] = std::exp2(K / 16.0);
    Step[0] = 1.0, Step[16] = 2.0;
    for (uint32_t Stride = 1; Stride <= 2; ++Stride)
      for (int32_t I = 0; I < 32; ++I) {
        uint8_t J = 0;
        while (Step[(J + 1) * Stride] <= 1.0 + I / 32.0) ++J;
        First[Stride - 1][I] = J;
      }
  }
};
inline const Table& Steps() {
  static const Table T;
  return T;
}

// The mantissa of a double's bits, in [1, 2).
inline double Mantissa(uint64_t Bits) {
  const uint64_t MantissaBits = (Bits & ((uint64_t(1) << 52) - 1)) | (uint64_t(1023) << 52);
  double M;
  std::memcpy(&M, &MantissaBits, sizeof(M));
  return M;
}

// floor((16 / Stride) log2 X) as the library's log gives it, for Stride 1 or 2, when X
// is positive, normal and finite and away from the steps: X = 2^e m gives
// (16 / Stride) e + j for the step j at or below m. Away from the steps by more than
// a relative 1e-11 (more than 1e-10 of the result; the log's error is under 4e-12),
// the log cannot fall on the other side. False where the log itself must decide.
// A wider Margin also answers for every X' within a relative (Margin - 1e-11) of X:
// they lie on the same step. Range, where given, receives the open bounds of the X'
// that Fast answers alike (same exponent, same step, inside the margins).
//
// FastIn is Fast for an X whose exponent bits (Bits >> 52) are neither 0 nor 2047,
// without a branch: Out and the mantissa's bounds Lo, Hi are always written, and
// the answer is whether the mantissa lies between them. FastRange scales them to
// X's (Fast's Range).
inline bool FastIn(const Table& T, uint64_t Bits, uint32_t Stride, double Margin, int32_t& Out, double& Lo,
                   double& Hi) {
  const double M = Mantissa(Bits);
  uint32_t J = T.First[Stride - 1][(Bits >> 47) & 31];
  J += M >= T.Step[(J + 1) * Stride] ? 1 : 0;
  Lo = T.Step[J * Stride] * (1 + Margin), Hi = T.Step[(J + 1) * Stride] * (1 - Margin);
  Out = (int32_t(Bits >> 52) - 1023) * int32_t(16 / Stride) + int32_t(J);
  return (M > Lo) & (M < Hi);
}
// FastIn's steps and bounds for one stride and margin, for finding them by compares
// alone (as lanes side by side do, with no table read at the mantissa): the step J
// of a mantissa M is the last with Step[J] <= M (Step[0] is 1), its bounds Lo[J] and
// Hi[J], the same products as FastIn's. FastBands is FastIn by them.
template <uint32_t Stride>
struct Bands {
  static constexpr uint32_t kCount = 16 / Stride;
  double Step[kCount], Lo[kCount], Hi[kCount];
  Bands(const Table& T, double Margin) {
    for (uint32_t J = 0; J < kCount; ++J)
      Step[J] = T.Step[J * Stride], Lo[J] = T.Step[J * Stride] * (1 + Margin),
      Hi[J] = T.Step[(J + 1) * Stride] * (1 - Margin);
  }
};
template <uint32_t Stride>
inline bool FastBands(const Bands<Stride>& B, uint64_t Bits, int32_t& Out, double& Lo, double& Hi) {
  const double M = Mantissa(Bits);
  uint32_t J = 0;
  for (uint32_t K = 1; K < B.kCount; ++K) J = M >= B.Step[K] ? K : J;
  Lo = B.Lo[J], Hi = B.Hi[J];
  Out = (int32_t(Bits >> 52) - 1023) * int32_t(16 / Stride) + int32_t(J);
  return (M > Lo) & (M < Hi);
}
inline void FastRange(uint64_t Bits, double Lo, double Hi, double* Range) {
  // 2^Exp from its exponent bits: the bounds scaled exactly, each inside
  // [2^Exp, 2^(Exp + 1)).
  const uint64_t ScaleBits = Bits & (uint64_t(2047) << 52);
  double Scale;
  std::memcpy(&Scale, &ScaleBits, sizeof(Scale));
  Range[0] = Lo * Scale, Range[1] = Hi * Scale;
}
inline bool Fast(double X, uint32_t Stride, int32_t& Out, double Margin = 1e-11, double* Range = nullptr) {
  uint64_t Bits;
  std::memcpy(&Bits, &X, sizeof(Bits));
  const int32_t Exp = int32_t(Bits >> 52) - 1023;  // the sign bit puts negatives out of range
  if (Exp <= -1023 || Exp >= 1024) return false;
  int32_t Log;
  double Lo, Hi;
  if (!FastIn(Steps(), Bits, Stride, Margin, Log, Lo, Hi)) return false;
  Out = Log;
  if (Range) FastRange(Bits, Lo, Hi, Range);
  return true;
}

}  // namespace GXSoftLodSteps

inline int32_t GXSoftLodLog16(double Rho) {
  int32_t Log;
  if (GXSoftLodSteps::Fast(Rho, 1, Log)) return std::max(-1024, Log);
  // A normal power of two, 2^e (on a step, so not Fast's), has the log e exactly:
  // 16 e, with no call.
  uint64_t Bits;
  std::memcpy(&Bits, &Rho, sizeof(Bits));
  const uint64_t Exp = Bits >> 52;
  if ((Bits & ((uint64_t(1) << 52) - 1)) == 0 && Exp - 1 < 2046) return std::max(-1024, (int32_t(Exp) - 1023) * 16);
  if (Rho > 0 && std::isfinite(Rho)) return int32_t(std::max(-1024.0, std::floor(std::log2(Rho) * 16.0)));
  return Rho <= 0 ? -16 * 64 : 16 * 64;  // not finite: the smallest level
}
// GXSoftLodLog16 of the square root of Squared (GXSoftLodRhoSquared): 16 log2 of the
// root is 8 log2 of the square.
inline int32_t GXSoftLodLog16OfSquare(double Squared) {
  int32_t Log;
  if (GXSoftLodSteps::Fast(Squared, 2, Log)) return std::max(-1024, Log);
  return GXSoftLodLog16(std::sqrt(Squared));
}

// Samples a map at (U, V), in texels of level 0, at a level of detail, with the
// object's filters and wraps. Bilinear and mip weights are in 1/256 steps.
GXColor GXSoftSample(const GXTexelReader& Map, double U, double V, const GXSoftLod& Lod);

// GXSoftSample's rule over any texel source, for the rasteriser's inline reads:
// Fetch(Level, S, T) gives the texel of a level after the object's wraps, as
// GXTexelReader::Fetch does; Levels is the map's level count.
namespace GXSoftSampling {

inline GXColor Lerp256(GXColor A, GXColor B, int32_t W) {
  auto L = [W](int32_t X, int32_t Y) { return uint8_t((X * (256 - W) + Y * W + 128) >> 8); };
  return {L(A.r, B.r), L(A.g, B.g), L(A.b, B.b), L(A.a, B.a)};
}

// floor(U x 256 / 2^Level) in range. The scale is a power of two, so the product is
// the quotient's exact rounding.
inline int64_t Fixed256(double U, uint32_t Level) {
  // 256 / 2^Level, exactly: 2^(8 - Level) from its exponent bits.
  const uint64_t ScaleBits = uint64_t(1023 + 8 - int64_t(Level)) << 52;
  double Scale;
  std::memcpy(&Scale, &ScaleBits, sizeof(Scale));
  double V = U * Scale;
  // A value that is not a number gives the least integer, what the processor's
  // conversion makes of it (said here: converting it is undefined in C++).
  if (V != V) return INT64_MIN;
  if (!(V >= -1073741824.0)) V = -1073741824.0;
  if (V > 1073741823.0) V = 1073741823.0;
  // floor(V) for V in range, without a call.
  const int64_t I = int64_t(V);
  return double(I) > V ? I - 1 : I;
}

// Fixed256 of U and V at one level, side by side (SSE2 where the target has it):
// the same product, clamps and floor per lane; a coordinate that is not a number
// takes the one-value rule.
inline void Fixed256Pair(double U, double V, uint32_t Level, int64_t& Fu, int64_t& Fv) {
#if defined(__SSE2__)
  const uint64_t ScaleBits = uint64_t(1023 + 8 - int64_t(Level)) << 52;
  double Scale;
  std::memcpy(&Scale, &ScaleBits, sizeof(Scale));
  const __m128d X = _mm_mul_pd(_mm_set_pd(V, U), _mm_set1_pd(Scale));
  if (_mm_movemask_pd(_mm_cmpunord_pd(X, X))) {
    Fu = Fixed256(U, Level), Fv = Fixed256(V, Level);
    return;
  }
  // The clamps (no lane is a number here, so max and min are the compares'), then
  // floor: the truncation, less one where it lies above the value.
  const __m128d C = _mm_min_pd(_mm_max_pd(X, _mm_set1_pd(-1073741824.0)), _mm_set1_pd(1073741823.0));
  const __m128i I = _mm_cvttpd_epi32(C);
  const __m128i Above = _mm_castpd_si128(_mm_cmpgt_pd(_mm_cvtepi32_pd(I), C));
  const __m128i F = _mm_add_epi32(I, _mm_shuffle_epi32(Above, _MM_SHUFFLE(3, 1, 2, 0)));
  Fu = _mm_cvtsi128_si32(F), Fv = _mm_cvtsi128_si32(_mm_shuffle_epi32(F, _MM_SHUFFLE(3, 2, 0, 1)));
#else
  Fu = Fixed256(U, Level), Fv = Fixed256(V, Level);
#endif
}

// One level's read of a sample: the texel (S, T) (nearest), or the four from it
// weighted by the 1/256 fractions Fu, Fv (bilinear).
struct LevelRead {
  uint32_t Level;
  int32_t S, T, Fu, Fv;
};
// What a sample reads: one or two levels, the second weighted by MipWeight / 256.
struct Plan {
  bool Linear;
  uint32_t Count;
  LevelRead L[2];
  int32_t MipWeight;
};

// Fixed256(U, Level + 1) from F = Fixed256(U, Level): U's products with the two
// scales differ by a factor of two, exactly, and floor(x / 2) = floor(floor(x) / 2),
// so it is F >> 1, unless F was clamped or is -1 (the half of a value just below
// zero may round to zero).
inline int64_t Fixed256Next(int64_t F, double U, uint32_t Level) {
  return F > -1073741824 && F < 1073741823 && F != -1 ? F >> 1 : Fixed256(U, Level + 1);
}

// A level's read from the coordinates' Fixed256 values.
inline LevelRead ReadFixed(int64_t Fu, int64_t Fv, uint32_t Level, bool Linear) {
  if (!Linear) return {Level, int32_t(Fu >> 8), int32_t(Fv >> 8), 0, 0};
  // (Wrapping, for the least integer.)
  const int64_t Us = int64_t(uint64_t(Fu) - 128), Vs = int64_t(uint64_t(Fv) - 128);
  return {Level, int32_t(Us >> 8), int32_t(Vs >> 8), int32_t(Us & 255), int32_t(Vs & 255)};
}

inline LevelRead ReadAt(double U, double V, uint32_t Level, bool Linear) {
  int64_t Fu, Fv;
  Fixed256Pair(U, V, Level, Fu, Fv);
  return ReadFixed(Fu, Fv, Level, Linear);
}

// A filter reads four texels of a level (bilinear) rather than one.
inline bool LinearFilter(uint32_t Filter) {
  return Filter == GX_LINEAR || Filter == GX_LIN_MIP_NEAR || Filter == GX_LIN_MIP_LIN;
}
// MakePlan gives the same plan at every level of detail: both filters read alike
// and no mipmap level is read, so level 0 is read as the magnifying filter reads it.
inline bool PlanWithoutLod(const GXTexObjFields& F) {
  return LinearFilter(F.MinFilter) == LinearFilter(F.MagFilter) && !(F.MipMap && F.MinFilter >= GX_NEAR_MIP_NEAR);
}

// The reads of a sample at (U, V) (texels of level 0) at a level of detail, by the
// object's filters; Levels is the map's level count.
inline Plan MakePlan(const GXTexObjFields& F, uint32_t Levels, double U, double V, const GXSoftLod& Lod) {
  Plan P{};
  const uint32_t Filter = Lod.Minify ? F.MinFilter : F.MagFilter;
  P.Linear = LinearFilter(Filter);
  P.Count = 1;
  const bool Mip = Lod.Minify && F.MipMap && Filter >= GX_NEAR_MIP_NEAR;
  if (!Mip) {
    P.L[0] = ReadAt(U, V, 0, P.Linear);
    return P;
  }
  const int32_t L16 = Lod.Lod16 > 0 ? Lod.Lod16 : 0;
  if (Filter == GX_NEAR_MIP_NEAR || Filter == GX_LIN_MIP_NEAR) {
    P.L[0] = ReadAt(U, V, uint32_t((L16 + 8) >> 4), P.Linear);
    return P;
  }
  const uint32_t Level = uint32_t(L16 >> 4);
  const int32_t Frac = L16 & 15;
  int64_t Fu, Fv;
  Fixed256Pair(U, V, Level, Fu, Fv);
  P.L[0] = ReadFixed(Fu, Fv, Level, P.Linear);
  if (Frac == 0 || Level + 1 >= Levels) return P;
  P.L[1] = ReadFixed(Fixed256Next(Fu, U, Level), Fixed256Next(Fv, V, Level), Level + 1, P.Linear);
  P.Count = 2;
  P.MipWeight = Frac * 16;
  return P;
}

// The bilinear blend of the texels (S, T), (S + 1, T), (S, T + 1), (S + 1, T + 1).
inline GXColor Bilinear(const GXColor Q[4], int32_t Fu, int32_t Fv) {
  const int32_t W00 = (256 - Fu) * (256 - Fv), W10 = Fu * (256 - Fv), W01 = (256 - Fu) * Fv, W11 = Fu * Fv;
  auto B = [=](int32_t A00, int32_t A10, int32_t A01, int32_t A11) {
    return uint8_t((A00 * W00 + A10 * W10 + A01 * W01 + A11 * W11 + 32768) >> 16);
  };
  return {B(Q[0].r, Q[1].r, Q[2].r, Q[3].r), B(Q[0].g, Q[1].g, Q[2].g, Q[3].g), B(Q[0].b, Q[1].b, Q[2].b, Q[3].b),
          B(Q[0].a, Q[1].a, Q[2].a, Q[3].a)};
}

template <typename FetchFn>
GXColor ReadLevel(FetchFn& Fetch, bool Linear, const LevelRead& R) {
  if (!Linear) return Fetch(R.Level, R.S, R.T);
  const GXColor Q[4] = {Fetch(R.Level, R.S, R.T), Fetch(R.Level, R.S + 1, R.T), Fetch(R.Level, R.S, R.T + 1),
                        Fetch(R.Level, R.S + 1, R.T + 1)};
  return Bilinear(Q, R.Fu, R.Fv);
}

// The texel a plan gives from a map's texels.
template <typename FetchFn>
GXColor Apply(const Plan& P, FetchFn&& Fetch) {
  const GXColor C0 = ReadLevel(Fetch, P.Linear, P.L[0]);
  if (P.Count == 1) return C0;
  return Lerp256(C0, ReadLevel(Fetch, P.Linear, P.L[1]), P.MipWeight);
}

template <typename FetchFn>
GXColor Sample(const GXTexObjFields& F, uint32_t Levels, double U, double V, const GXSoftLod& Lod, FetchFn&& Fetch) {
  return Apply(MakePlan(F, Levels, U, V, Lod), Fetch);
}

}  // namespace GXSoftSampling

// Pixel operations

// A compare function (GXCompare) of A against a reference.
inline bool GXSoftCompare(uint32_t Func, uint32_t A, uint32_t Ref) {
  switch (Func) {
    case GX_NEVER: return false;
    case GX_LESS: return A < Ref;
    case GX_EQUAL: return A == Ref;
    case GX_LEQUAL: return A <= Ref;
    case GX_GREATER: return A > Ref;
    case GX_NEQUAL: return A != Ref;
    case GX_GEQUAL: return A >= Ref;
    default: return true;
  }
}
// The alpha test: both compares joined by the alpha operation.
bool GXSoftAlphaTest(const GXState& S, uint8_t Alpha);
// Fog over a colour: EyeZ is the distance from the eye (perspective fog types), Depth01
// the depth in 0 ... 1 (orthographic types). The factor is taken in 1/256 steps.
GXColor GXSoftFog(const GXState& S, GXColor C, double EyeZ, double Depth01);
// The colour written for a source over a destination: blending (factors f taken as
// f + (f >> 7) over 256, rounded, at most 255), subtraction (destination minus source,
// at least 0), a logic operation or the source. The frame buffer has no destination
// alpha unless its pixel format keeps one: Dst.a is then 255.
GXColor GXSoftBlend(const GXState& S, GXColor Src, GXColor Dst);
