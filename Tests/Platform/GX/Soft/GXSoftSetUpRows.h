// The renderer set-ups' fixture quad and table of rows: each row programs the
// TEV stages a set-up of the GX renderer uses, with its maps, coordinates and
// register values, the image hash of the fixture quad and a float model of a few
// pixels. Included by the software back end's tests and by the renderer's tests,
// which program the same rows through the renderer's own set-ups.
#pragma once

#include "Tests/Platform/GX/Soft/GXSoftFixture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {


double Channel(GXColor C, int I) {
  const uint8_t A[4] = {C.r, C.g, C.b, C.a};
  return A[I];
}
double Clamp255(double V) { return std::clamp(V, 0.0, 255.0); }

// One TEV stage as the set-ups' tables give it: the order, colour and alpha inputs
// a, b, c, d with operation, scale and output, konst selections and swaps. Every
// stage clamps.
struct FStage {
  // The null order suits stages that only combine registers. A stage that reads TEXC or TEXA must
  // name both a coordinate and a map, and one that reads RASC or RASA a channel.
  GXTexCoordID Coord = GX_TEXCOORD_NULL;
  GXTexMapID Map = GX_TEXMAP_NULL;
  GXChannelID Chan = GX_COLOR_NULL;
  // A stage computes d plus the mix of a and b by c, where c = 0 gives a and c = 255 gives b. So
  // {0, b, c, 0} multiplies, {a, 0, 0, d} adds, and {0, 0, 0, d} passes d on.
  GXTevColorArg C[4] = {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO};
  GXTevOp COp = GX_TEV_ADD;
  GXTevScale CScale = GX_CS_SCALE_1;
  GXTevRegID COut = GX_TEVPREV;
  // Leaving the alpha inputs out does not keep the old alpha: the stage then writes 0 to AOut.
  // Stages that must preserve it pass APREV, or send the zero to another register.
  GXTevAlphaArg A[4] = {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO};
  GXTevOp AOp = GX_TEV_ADD;
  GXTevScale AScale = GX_CS_SCALE_1;
  GXTevRegID AOut = GX_TEVPREV;
  // A stage that uses KONST without choosing a selection reads 1, which several set-ups use to
  // output an opaque alpha.
  GXTevKColorSel KC = GX_TEV_KCSEL_1;
  GXTevKAlphaSel KA = GX_TEV_KASEL_1;
  // Ras swaps the channels of the rasterised colour and Tex those of the texel, each before the
  // stage reads them.
  GXTevSwapSel Ras = GX_TEV_SWAP0, Tex = GX_TEV_SWAP0;
  // A GXSetTevOp preset in place of the inputs and operations above, when not -1.
  int Preset = -1;
};

constexpr GXTevColorArg kReplaceC[4] = {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC};
constexpr GXTevAlphaArg kReplaceA[4] = {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA};

// A stage's number is its position in the list. The settings of each stage are written in full, so
// nothing from an earlier row remains in the stages that are used.
void Program(const std::vector<FStage>& Stages) {
  GXSetNumTevStages(uint8_t(Stages.size()));
  uint32_t N = 0;
  for (const FStage& S : Stages) {
    const GXTevStageID Id = GXTevStageID(N++);
    GXSetTevOrder(Id, S.Coord, S.Map, S.Chan);
    GXSetTevColorIn(Id, S.C[0], S.C[1], S.C[2], S.C[3]);
    GXSetTevColorOp(Id, S.COp, GX_TB_ZERO, S.CScale, GX_TRUE, S.COut);
    GXSetTevAlphaIn(Id, S.A[0], S.A[1], S.A[2], S.A[3]);
    GXSetTevAlphaOp(Id, S.AOp, GX_TB_ZERO, S.AScale, GX_TRUE, S.AOut);
    GXSetTevKColorSel(Id, S.KC);
    GXSetTevKAlphaSel(Id, S.KA);
    GXSetTevSwapMode(Id, S.Ras, S.Tex);
    // This has to come last, because the preset overwrites the inputs, operations and output
    // registers written above. The order, konst selections and swaps stay as the row gave them.
    if (S.Preset >= 0) GXSetTevOp(Id, GXTevMode(S.Preset));
  }
}


// Gives the tests maps whose texels are simple functions of x and y, so that a model can work out
// what a pixel should read without looking at texture memory.
class GXSoftSetUpQuad : public GXSoftFixtureQuad {
protected:
  // A 16 x 16 map sampled nearest, so the float model reads one texel.
  template <typename F>
  GXTexObj NearTexture(F&& Texel) {
    GXTexObj T = MakeTexture(16, 16, GX_TF_RGBA8, GX_CLAMP, Texel);
    // Nearest filtering and a level range of 0 to 0 make the map return an exact texel, with no
    // neighbours mixed in.
    GXInitTexObjLOD(&T, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    return T;
  }
  // The texel a pixel of the fixture quad reads from a 16 x 16 map.
  static uint32_t TexelIndex(uint32_t P) { return std::min<uint32_t>(15, uint32_t(TexelAt(P, 16))); }
  // Pixel positions as (x, y). They must lie inside the quad, since the models turn them into
  // unsigned texel indices.
  static constexpr std::pair<uint32_t, uint32_t> kSpots[] = {{11, 13}, {30, 41}, {47, 22}, {60, 66}};
};

// Colour maps of the character and terrain quads.
GXColor Cloth(uint32_t X, uint32_t Y) { return {uint8_t(40 + X * 9), uint8_t(200 - Y * 7), 90, uint8_t(255 - X * 6)}; }
// The alpha X * 16 + Y differs for each of the 256 texels and runs from 0 to 255. The other
// channels stay in range too; blue, for instance, ends at 120 + 15 x 4 = 180.
GXColor Insignia(uint32_t X, uint32_t Y) {
  return {uint8_t(230 - Y * 5), uint8_t(60 + X * 3), uint8_t(120 + (X ^ Y) * 4), uint8_t(X * 16 + Y)};
}

// The table of the remaining set-ups: each row programs the stages the renderer
// uses, draws the fixture quad blended by its alpha over a background, and its
// float model gives the colour and alpha before blending.
using C4 = std::array<double, 4>;

C4 Four(GXColor C) { return {double(C.r), double(C.g), double(C.b), double(C.a)}; }
// Largest values are 210, 225, 250 and 247, so no channel wraps in its byte.
GXColor Stone(uint32_t X, uint32_t Y) {
  return {uint8_t(X * 11 + Y * 3), uint8_t(90 + Y * 9), uint8_t(250 - X * 13), uint8_t(Y * 16 + X / 2)};
}
// Its alpha stays below 84 so that four layer weights seldom add up past 1.
GXColor Ramp(uint32_t X, uint32_t Y) {
  // The highest alpha is 10 + 45 + 28 = 83 and the lowest 10, so a weight read from this map is
  // neither zero nor full.
  return {uint8_t(X * 5), uint8_t(Y * 5), 100, uint8_t(10 + X * 3 + ((X ^ Y) & 7) * 4)};
}

// The maps a row loads: nearest 16 x 16 images, or the pattern sampled linearly.
enum MapKind { kPattern, kCloth, kInsignia, kStone, kRamp, kPatternLinear };
// The default case serves kPattern. A kPatternLinear map is built by PatternTexture and modelled
// by PatternBilinear, so its texels are not taken from here.
GXColor MapTexel(MapKind Kind, uint32_t X, uint32_t Y) {
  switch (Kind) {
    case kCloth: return Cloth(X, Y);
    case kInsignia: return Insignia(X, Y);
    case kStone: return Stone(X, Y);
    case kRamp: return Ramp(X, Y);
    default: return Pattern(X, Y);
  }
}

// How a row's coordinates come from TEX0: turned four ways (coordinate i through
// texture matrix i mod 4: unchanged, S and T swapped, S mirrored, T mirrored) so
// that coordinates read different texels; unchanged; or the blur's five taps.
enum CoordKind { kTurned, kPlain, kBlurTaps };
// In texels along S, indexed by coordinate. SetRowCoords divides them by 16 for the matrix and
// Spot::Tex adds them to the texel position, so both sides follow a change made here.
constexpr float kTapOffsets[4] = {1, 2, -2, -1};

// The quad's vertex colour, the register colour of channel 1 and the cleared background. Their
// channels differ, so a swapped channel changes the result.
const GXColor kVertex = {80, 60, 40, 200}, kLit = {150, 110, 200, 180}, kBack = {40, 80, 120, 255};
// Terrain rows load the first two as K0 and K1. The sun's alpha must stay 255, because the
// lighting stages subtract from it as 1. The tint's alpha is the blend amount of the motion blur
// row.
const GXColor kSun = {120, 100, 80, 255}, kAmbient = {60, 70, 90, 255}, kTint = {60, 200, 100, 180};

// The swap tables a row redefines: none; tables 1 to 3 reading red, green and blue
// into all four channels; table 1 reading (red, alpha, alpha, alpha).
enum Swaps { kDefaultSwaps, kChannelSwaps, kWaterSwaps };

// Declared ahead because the two types refer to each other: a Spot points to its row, and a row's
// Model takes a Spot.
struct SetUpRow;
// One pixel of the quad as a row sees it. Tex answers what a given coordinate reads from a given
// map there, so a model can be written in terms of the same numbers as the stages.
struct Spot {
  const SetUpRow* Row;
  uint32_t X, Y;
  C4 Tex(uint32_t Coord, uint32_t Map) const;
};

// One set-up: the state to program, the hash expected of the image and the model of its colour.
// The defaults describe a blended quad without alpha test, so a row lists only what differs.
struct SetUpRow {
  const char* Name;
  std::vector<FStage> Stages;
  // The position in this list is the map number, which stages use as GX_TEXMAP and models as the
  // second argument of Tex.
  std::vector<MapKind> Maps;
  // How many coordinates to generate, at least one more than the highest that a stage names.
  uint32_t Coords;
  CoordKind Kind = kTurned;
  // K0 to K2. Those a row leaves out are zero, and are still loaded.
  GXColor K[3] = {};
  GXColor R0 = {255, 255, 255, 255};
  Swaps SwapTables = kDefaultSwaps;
  bool AlphaTest = false;  // alpha above 127 passes
  bool Blend = true;       // by the alpha over the background, else replacing it
  bool ZAfterTex = true;   // depth compared after texturing
  uint64_t Hash = 0;
  // Returns the last stage's colour and alpha on a scale of 0 to 255, before blending. CheckRow
  // calls it without a test for null, so a row must set it.
  C4 (*Model)(const Spot&) = nullptr;
  // Largest difference allowed per channel. Rows with long chains of stages raise it, as each
  // stage rounds.
  double Tolerance = 2;
};

// The level-0 texel coordinate of a pixel's centre on the fixture quad, for a 16 x 16 map.
double SpotTexel(uint32_t P) { return (P + 0.5 - kQ0) / kQSize * 16; }

C4 Spot::Tex(uint32_t Coord, uint32_t Map) const {
  const MapKind Kind = Row->Maps[Map];
  const double U = SpotTexel(X), V = SpotTexel(Y);
  // Filtered maps return here, before the turns and taps below are applied, so a row with such a
  // map needs coordinates that are unchanged, as kPlain gives.
  if (Kind == kPatternLinear)
    return {PatternBilinear(U, V, 0), PatternBilinear(U, V, 1), PatternBilinear(U, V, 2), PatternBilinear(U, V, 3)};
  uint32_t Tx = std::min<uint32_t>(15, uint32_t(U)), Ty = std::min<uint32_t>(15, uint32_t(V));
  // Must mirror the matrices of SetRowCoords. Mirroring S turns texel position 3.2 into 12.8, so
  // column 3 becomes column 12 = 15 - 3.
  if (Row->Kind == kTurned) {
    switch (Coord % 4) {
      case 1: std::swap(Tx, Ty); break;
      case 2: Tx = 15 - Tx; break;
      case 3: Ty = 15 - Ty; break;
    }
  } else if (Row->Kind == kBlurTaps && Coord < 4) {
    // Signed arithmetic and the clamp reproduce edge clamping for taps that leave the map.
    // Coordinate 4, the centre, skips this branch and keeps the plain index.
    Tx = uint32_t(std::clamp(int(std::floor(U + kTapOffsets[Coord])), 0, 15));
  }
  return Four(MapTexel(Kind, Tx, Ty));
}

// Multiplies on a scale where 255 stands for 1: Mul(80, 120) is 37.6, and Mul(X, 255) is X.
double Mul(double A, double B) { return A * B / 255; }
C4 Mul(const C4& A, const C4& B) { return {Mul(A[0], B[0]), Mul(A[1], B[1]), Mul(A[2], B[2]), Mul(A[3], B[3])}; }
// C is a weight from 0 for A to 255 for B. Alpha is mixed as well, so a model whose stage keeps
// the old alpha has to put it back with WithAlpha.
C4 Lerp(const C4& A, const C4& B, double C) {
  C4 R;
  for (int I = 0; I < 4; ++I) R[I] = A[I] + (B[I] - A[I]) * C / 255;
  return R;
}
// Models a colour scale of 2 with its clamp. Alpha is left alone because the stages scale it
// separately.
C4 Doubled(C4 C) {
  for (int I = 0; I < 3; ++I) C[I] = Clamp255(2 * C[I]);
  return C;
}
// C is a copy, so the caller's colour keeps its own alpha.
C4 WithAlpha(C4 C, double A) { return C[3] = A, C; }

// The terrain's lighting term: 2 (vertex + (1 - vertex . sun) ambient).
C4 TerrainLight() {
  // With these colours the dot product is 37.6 + 23.5 + 12.5 = 73.7, leaving 181.3, and the light
  // comes to about (245.3, 219.5, 208). The alpha computed along with it has no meaning for the
  // terrain models, which set their own.
  const C4 V = Four(kVertex), Sun = Four(kSun), Amb = Four(kAmbient);
  const double Dot = std::min(255.0, Mul(V[0], Sun[0]) + Mul(V[1], Sun[1]) + Mul(V[2], Sun[2]));
  C4 L;
  for (int I = 0; I < 4; ++I) L[I] = Clamp255(2 * (V[I] + Mul(255 - Dot, Amb[I])));
  return L;
}

constexpr GXTevColorArg kZ = GX_CC_ZERO;
constexpr GXTevAlphaArg kZa = GX_CA_ZERO;

// Stages 0 to 6 of every terrain set-up: the lighting term into PREV, or R2.
std::vector<FStage> TerrainLighting(GXTevRegID Out) {
  // Needs the sun in K0 with alpha 255, the ambient colour in K1, and swap tables 1 to 3 that
  // spread red, green and blue over the colour. C0 and C1 are overwritten on the way. Out is R2
  // where layers follow that use PREV and R0 for their own results; PREV is enough for one or two
  // layers, which only read it while they are being lit.
  return {
      {.Chan = GX_COLOR0A0, .C = {kZ, GX_CC_RASC, GX_CC_KONST, kZ}, .KC = GX_TEV_KCSEL_K0_R, .Ras = GX_TEV_SWAP1},
      {.Chan = GX_COLOR0A0, .C = {kZ, GX_CC_RASC, GX_CC_KONST, kZ}, .COut = GX_TEVREG0, .KC = GX_TEV_KCSEL_K0_G,
       .Ras = GX_TEV_SWAP2},
      {.Chan = GX_COLOR0A0, .C = {kZ, GX_CC_RASC, GX_CC_KONST, kZ}, .COut = GX_TEVREG1, .KC = GX_TEV_KCSEL_K0_B,
       .Ras = GX_TEV_SWAP3},
      {.C = {GX_CC_CPREV, kZ, kZ, GX_CC_C0}},
      {.C = {GX_CC_CPREV, kZ, kZ, GX_CC_C1}},
      {.C = {GX_CC_CPREV, kZ, kZ, GX_CC_KONST}, .COp = GX_TEV_SUB, .KC = GX_TEV_KCSEL_K0_A},
      {.Chan = GX_COLOR0A0, .C = {kZ, GX_CC_CPREV, GX_CC_KONST, GX_CC_RASC}, .CScale = GX_CS_SCALE_2, .COut = Out,
       .AOut = Out, .KC = GX_TEV_KCSEL_K1},
  };
}
// A is taken by value, so the list passed in is not changed. Since Program numbers stages by
// position, appending is all that is needed to place them.
std::vector<FStage> Then(std::vector<FStage> A, const std::vector<FStage>& B) {
  A.insert(A.end(), B.begin(), B.end());
  return A;
}
// The fade stage: alpha times the ramp's alpha.
FStage Fade(GXTexCoordID Coord, GXTexMapID Map) {
  // Reads APREV, so it has to follow a stage that left its alpha in PREV. The colour passes
  // through untouched.
  return {.Coord = Coord, .Map = Map, .C = {kZ, kZ, kZ, GX_CC_CPREV}, .A = {kZa, GX_CA_APREV, GX_CA_TEXA, kZa}};
}
// A layer lit by R2 into PREV, then weighted by the ramp into R0 (added to R0 after
// the first).
std::vector<FStage> Layer(uint32_t K, uint32_t Layers, bool Last) {
  // Coordinates 0 to Layers - 1 read the layers, the next Layers coordinates the weights, and the
  // ramp is the map after the last layer. With three layers, layer 1 uses coordinate 1 and map 1,
  // and its weight coordinate 4 and map 3.
  const GXTexCoordID Weight = GXTexCoordID(Layers + K);
  const GXTexMapID Ramp = GXTexMapID(Layers);
  // The first layer adds to zero instead of C0, because C0 still holds part of the lighting sum at
  // that point.
  FStage Weighted = {.Coord = Weight, .Map = Ramp, .C = {kZ, GX_CC_CPREV, GX_CC_TEXA, K ? GX_CC_C0 : kZ},
                     .COut = GX_TEVREG0, .AOut = GX_TEVREG0};
  // The last layer still adds C0 but writes to PREV, the register that becomes the pixel. Its
  // alpha is KONST with the default selection, 1, so the sum is opaque unless a fade stage
  // follows.
  if (Last) {
    Weighted.COut = Weighted.AOut = GX_TEVPREV;
    Weighted.A[3] = GX_CA_KONST;
    Weighted.KC = GX_TEV_KCSEL_K0_A;
  }
  // The lit layer goes through PREV, which the weighting stage right after it reads, so the two
  // must stay together.
  return {{.Coord = GXTexCoordID(K), .Map = GXTexMapID(K), .C = {kZ, GX_CC_C2, GX_CC_TEXC, kZ}}, Weighted};
}
// Gives 7 + 2N stages and needs 2N weight and layer coordinates. Four layers make 15 stages and 8
// coordinates, and 8 is as many as GX can generate.
std::vector<FStage> Layers(uint32_t N) {
  std::vector<FStage> S = TerrainLighting(GX_TEVREG2);
  for (uint32_t K = 0; K < N; ++K) S = Then(S, Layer(K, N, K + 1 == N));
  return S;
}
// The weights are not normalised: the terms are simply added and the sum is clamped. Clamping once
// at the end equals the clamp after each stage, as no term is negative.
C4 LayersModel(const Spot& S, uint32_t N) {
  const C4 L = TerrainLight();
  C4 Sum = {0, 0, 0, 255};
  for (uint32_t K = 0; K < N; ++K) {
    const C4 T = S.Tex(K, K);
    // The weight is the ramp's alpha through this layer's own coordinate. A light of 245.3, a
    // texel of 100 and a weight of 51 add 245.3 x 100 / 255 x 51 / 255 = 19.2.
    const double W = S.Tex(N + K, N)[3];
    for (int I = 0; I < 3; ++I) Sum[I] += Mul(Mul(L[I], T[I]), W);
  }
  for (int I = 0; I < 3; ++I) Sum[I] = Clamp255(Sum[I]);
  return Sum;
}

// The five-tap blur's six stages with the centre weighted by K0 blue.
std::vector<FStage> BlurStages() {
  // Coordinates 0 and 3 form the near pair in PREV, 1 and 2 the far pair, which goes through C0
  // into C1. K0 red weights the second tap of each pair and green the far pair. Stage 4 parks blue
  // in the alpha, where the last stage uses it as the centre's weight, so the alpha left at the
  // end is K0 blue and not an opacity.
  return {
      {.Coord = GX_TEXCOORD0, .Map = GX_TEXMAP0, .C = {kZ, kZ, kZ, GX_CC_TEXC}},
      {.Coord = GX_TEXCOORD3, .Map = GX_TEXMAP0, .C = {GX_CC_CPREV, GX_CC_TEXC, GX_CC_KONST, kZ},
       .KC = GX_TEV_KCSEL_K0_R},
      {.Coord = GX_TEXCOORD1, .Map = GX_TEXMAP0, .C = {kZ, kZ, kZ, GX_CC_TEXC}, .COut = GX_TEVREG0},
      {.Coord = GX_TEXCOORD2, .Map = GX_TEXMAP0, .C = {GX_CC_C0, GX_CC_TEXC, GX_CC_KONST, kZ}, .COut = GX_TEVREG1,
       .KC = GX_TEV_KCSEL_K0_R},
      {.C = {GX_CC_CPREV, GX_CC_C1, GX_CC_KONST, kZ}, .A = {kZa, kZa, kZa, GX_CA_KONST}, .KC = GX_TEV_KCSEL_K0_G,
       .KA = GX_TEV_KASEL_K0_B},
      {.Coord = GX_TEXCOORD4, .Map = GX_TEXMAP0, .C = {GX_CC_CPREV, GX_CC_TEXC, GX_CC_APREV, kZ},
       .A = {kZa, kZa, kZa, GX_CA_APREV}},
  };
}

// The preset passes the texel's colour and alpha into PREV, so the inputs of the stage need not be
// listed.
const FStage kReplace0 = {.Coord = GX_TEXCOORD0, .Map = GX_TEXMAP0, .Preset = GX_REPLACE};
// Reads map 1 because the masked projectors keep the surface in map 0 and the projection in map 1.
const FStage kReplace1 = {.Coord = GX_TEXCOORD1, .Map = GX_TEXMAP1, .Preset = GX_REPLACE};
// The masked projectors' second stage: the surface's alpha times the projection's.
const FStage kSurfaceMask = {.Coord = GX_TEXCOORD0, .Map = GX_TEXMAP0, .Chan = GX_COLOR0A0,
                             .C = {kZ, kZ, kZ, GX_CC_CPREV}, .A = {kZa, GX_CA_TEXA, GX_CA_APREV, kZa}};
// Multiplies PREV by channel 1 and doubles it, so a channel colour of about 128 leaves the texel
// unchanged. The alpha of the stage before passes through input a.
const FStage kLitStage = {.Coord = GX_TEXCOORD0, .Map = GX_TEXMAP0, .Chan = GX_COLOR1A1,
                          .C = {kZ, GX_CC_CPREV, GX_CC_RASC, kZ}, .CScale = GX_CS_SCALE_2,
                          .A = {GX_CA_APREV, kZa, kZa, kZa}};

// The next two models differ in where the projection lies: map 1 with the surface in map 0 when
// masked, map 0 with the ramp in map 1 when faded. In both, the second factor is read through
// another coordinate than the first, so mixing up coordinates changes the result.
C4 Projected(const Spot& S) { return S.Tex(0, 0); }
C4 ProjectedMasked(const Spot& S) { return WithAlpha(S.Tex(1, 1), Mul(S.Tex(1, 1)[3], S.Tex(0, 0)[3])); }
C4 ProjectedFaded(const Spot& S) { return WithAlpha(S.Tex(0, 0), Mul(S.Tex(0, 0)[3], S.Tex(1, 1)[3])); }

// Rows whose stages compute the same image by different means share a hash, such as
// projector-default, its clipped form and projector-shadow. The table copies stages like kReplace0
// and kLitStage while it is initialised, so it has to stay below them in the file. Names become
// test names and must be unique.
const SetUpRow kRows[] = {
    {.Name = "character-basic",
     .Stages = {{.Coord = GX_TEXCOORD0, .Map = GX_TEXMAP0, .Chan = GX_COLOR0A0, .C = {kZ, kZ, kZ, GX_CC_TEXC},
                 .A = {kZa, GX_CA_RASA, GX_CA_TEXA, kZa}},
                kLitStage},
     .Maps = {kPattern}, .Coords = 1, .Blend = false, .Hash = 0x25169532f2fb66a5ull,
     .Model = [](const Spot& S) {
       const C4 T = S.Tex(0, 0);
       // The row is drawn without blending, so the alpha given here describes the stages but does
       // not enter the comparison in CheckRow.
       return WithAlpha(Doubled(Mul(T, Four(kLit))), Mul(T[3], kVertex.a));
     }},
    {.Name = "character-body-basic",
     .Stages = {{.Coord = GX_TEXCOORD0, .Map = GX_TEXMAP0, .Chan = GX_COLOR0A0, .A = {kZa, kZa, kZa, GX_CA_TEXA}},
                {.Coord = GX_TEXCOORD1, .Map = GX_TEXMAP1, .Chan = GX_COLOR1A1, .C = {kZ, GX_CC_TEXC, GX_CC_RASC, kZ},
                 .CScale = GX_CS_SCALE_2, .A = {kZa, kZa, kZa, GX_CA_APREV}}},
     .Maps = {kPattern, kCloth}, .Coords = 2, .Blend = false, .Hash = 0x784b17d4ad421725ull,
     .Model = [](const Spot& S) { return WithAlpha(Doubled(Mul(S.Tex(1, 1), Four(kLit))), S.Tex(0, 0)[3]); }},
    {.Name = "character-helmet",
     .Stages = {kReplace0,
                {.Coord = GX_TEXCOORD2, .Map = GX_TEXMAP2, .C = {GX_CC_CPREV, GX_CC_TEXC, GX_CC_TEXA, kZ},
                 .A = {GX_CA_APREV, kZa, kZa, kZa}},
                {.Coord = GX_TEXCOORD1, .Map = GX_TEXMAP1, .C = {GX_CC_CPREV, GX_CC_TEXC, GX_CC_TEXA, kZ},
                 .A = {GX_CA_APREV, kZa, kZa, kZa}},
                {.Coord = GX_TEXCOORD3, .Map = GX_TEXMAP3, .Chan = GX_COLOR0A0,
                 .C = {GX_CC_CPREV, GX_CC_TEXC, GX_CC_RASA, kZ}, .A = {GX_CA_APREV, GX_CA_TEXA, GX_CA_RASA, kZa}},
                kLitStage},
     .Maps = {kPattern, kCloth, kInsignia, kStone}, .Coords = 4, .Blend = false, .Hash = 0xf524b9beb878b165ull,
     .Model = [](const Spot& S) {
       C4 C = S.Tex(0, 0);
       // Follows the order of the stages, map 2 before map 1, which matters because the later
       // image covers the earlier. WithAlpha restores the base alpha that Lerp mixed.
       C = WithAlpha(Lerp(C, S.Tex(2, 2), S.Tex(2, 2)[3]), C[3]);
       C = WithAlpha(Lerp(C, S.Tex(1, 1), S.Tex(1, 1)[3]), C[3]);
       // This stage does mix the alpha too, by the same vertex alpha of 200, so Lerp's result is
       // kept whole.
       C = Lerp(C, S.Tex(3, 3), kVertex.a);
       return WithAlpha(Doubled(Mul(C, Four(kLit))), C[3]);
     },
     .Tolerance = 3},
    // Head and hands on for red and blue: the alpha is the vertex's red plus blue.
    {.Name = "character-helmet-head-hands",
     .Stages = {{.Chan = GX_COLOR0A0, .A = {kZa, GX_CA_RASA, GX_CA_KONST, kZa}, .KA = GX_TEV_KASEL_K0_R,
                 .Ras = GX_TEV_SWAP1},
                {.Chan = GX_COLOR0A0, .COut = GX_TEVREG0, .A = {kZa, GX_CA_RASA, GX_CA_KONST, kZa},
                 .AOut = GX_TEVREG0, .KA = GX_TEV_KASEL_K0_G, .Ras = GX_TEV_SWAP2},
                {.Chan = GX_COLOR0A0, .COut = GX_TEVREG1, .A = {kZa, GX_CA_RASA, GX_CA_KONST, kZa},
                 .AOut = GX_TEVREG1, .KA = GX_TEV_KASEL_K0_B, .Ras = GX_TEV_SWAP3},
                {.A = {GX_CA_APREV, kZa, kZa, GX_CA_A0}},
                {.COut = GX_TEVREG0, .A = {GX_CA_APREV, kZa, kZa, GX_CA_A1}, .AOut = GX_TEVREG0},
                kReplace0,
                {.Coord = GX_TEXCOORD1, .Map = GX_TEXMAP1, .Chan = GX_COLOR0A0,
                 .C = {GX_CC_CPREV, GX_CC_TEXC, GX_CC_RASA, kZ}},
                {.Coord = GX_TEXCOORD0, .Map = GX_TEXMAP0, .Chan = GX_COLOR1A1, .C = {kZ, GX_CC_CPREV, GX_CC_RASC, kZ},
                 .CScale = GX_CS_SCALE_2, .A = {kZa, kZa, kZa, GX_CA_A0}}},
     .Maps = {kPattern, kCloth}, .Coords = 2, .K = {{255, 0, 255, 255}}, .SwapTables = kChannelSwaps,
     .Hash = 0xe6eaf3688c3bfee5ull,
     .Model = [](const Spot& S) {
       const C4 C = Lerp(S.Tex(0, 0), S.Tex(1, 1), kVertex.a);
       // K0 is (255, 0, 255), so the first five stages sum 80 x 1 + 60 x 0 + 40 x 1 = 120. The sum
       // waits in A0 because the texture stages overwrite PREV's alpha, and the last stage fetches
       // it. Reading red, green and blue through RASA is why the row needs swap tables that fill
       // the alpha channel as well.
       return WithAlpha(Doubled(Mul(C, Four(kLit))), Clamp255(kVertex.r + kVertex.b));
     }},
    {.Name = "tank",
     .Stages = {{.Coord = GX_TEXCOORD0, .Map = GX_TEXMAP0, .Chan = GX_COLOR0A0, .Preset = GX_REPLACE},
                {.Coord = GX_TEXCOORD1, .Map = GX_TEXMAP1, .Chan = GX_COLOR0A0, .Preset = GX_MODULATE}},
     .Maps = {kPattern, kCloth}, .Coords = 2, .Blend = false, .Hash = 0xae1fed2b2d32f6e5ull,
     .Model = [](const Spot& S) { return Mul(S.Tex(0, 0), S.Tex(1, 1)); }},
    {.Name = "terrain-1",
     .Stages = Then(TerrainLighting(GX_TEVPREV),
                    {{.Coord = GX_TEXCOORD0, .Map = GX_TEXMAP0, .C = {kZ, GX_CC_CPREV, GX_CC_TEXC, kZ}},
                     {.Coord = GX_TEXCOORD1, .Map = GX_TEXMAP1, .C = {kZ, kZ, kZ, GX_CC_CPREV},
                      .A = {kZa, kZa, kZa, GX_CA_TEXA}}}),
     .Maps = {kCloth, kRamp}, .Coords = 2, .K = {kSun, kAmbient}, .ZAfterTex = false, .Hash = 0xb8729d7421c2e275ull,
     .Model = [](const Spot& S) { return WithAlpha(Mul(TerrainLight(), S.Tex(0, 0)), S.Tex(1, 1)[3]); }},
    {.Name = "terrain-1-fade",
     .Stages = Then(TerrainLighting(GX_TEVPREV),
                    {{.Coord = GX_TEXCOORD0, .Map = GX_TEXMAP0, .C = {kZ, GX_CC_CPREV, GX_CC_TEXC, kZ}},
                     {.Coord = GX_TEXCOORD1, .Map = GX_TEXMAP1, .C = {kZ, kZ, kZ, GX_CC_CPREV},
                      .A = {kZa, kZa, kZa, GX_CA_TEXA}},
                     Fade(GX_TEXCOORD2, GX_TEXMAP1)}),
     .Maps = {kCloth, kRamp}, .Coords = 3, .K = {kSun, kAmbient}, .ZAfterTex = false, .Hash = 0xf2def5859d571065ull,
     .Model = [](const Spot& S) {
       // The same ramp is read twice, through coordinate 1 as the layer's alpha and through
       // coordinate 2 as the fade, and the two values are multiplied.
       return WithAlpha(Mul(TerrainLight(), S.Tex(0, 0)), Mul(S.Tex(1, 1)[3], S.Tex(2, 1)[3]));
     }},
    {.Name = "terrain-2-fade",
     .Stages = Then(TerrainLighting(GX_TEVPREV),
                    {{.Coord = GX_TEXCOORD0, .Map = GX_TEXMAP0, .C = {kZ, GX_CC_CPREV, GX_CC_TEXC, kZ},
                      .COut = GX_TEVREG0, .AOut = GX_TEVREG0},
                     {.Coord = GX_TEXCOORD1, .Map = GX_TEXMAP1, .C = {kZ, GX_CC_CPREV, GX_CC_TEXC, kZ},
                      .COut = GX_TEVREG1, .AOut = GX_TEVREG1},
                     {.Coord = GX_TEXCOORD2, .Map = GX_TEXMAP2, .C = {GX_CC_C1, GX_CC_C0, GX_CC_TEXA, kZ},
                      .A = {kZa, kZa, kZa, GX_CA_KONST}, .KC = GX_TEV_KCSEL_K0_A},
                     Fade(GX_TEXCOORD4, GX_TEXMAP2)}),
     .Maps = {kCloth, kInsignia, kRamp}, .Coords = 5, .K = {kSun, kAmbient}, .ZAfterTex = false,
     .Hash = 0x3bfcad8f2fead375ull,
     .Model = [](const Spot& S) {
       const C4 L = TerrainLight();
       // Lighting the mix equals mixing the lit layers, as the stages do, because the light is a
       // common factor. The mix stage outputs alpha 1, so the fade's alpha through coordinate 4 is
       // the final one.
       return WithAlpha(Mul(L, Lerp(S.Tex(1, 1), S.Tex(0, 0), S.Tex(2, 2)[3])), S.Tex(4, 2)[3]);
     },
     .Tolerance = 3},
    {.Name = "terrain-3",
     .Stages = Layers(3),
     .Maps = {kCloth, kInsignia, kStone, kRamp}, .Coords = 6, .K = {kSun, kAmbient}, .ZAfterTex = false,
     .Hash = 0xda620b10de4f45a5ull, .Model = [](const Spot& S) { return LayersModel(S, 3); }, .Tolerance = 3},
    {.Name = "terrain-3-fade",
     .Stages = Then(Layers(3), {Fade(GX_TEXCOORD6, GX_TEXMAP3)}),
     .Maps = {kCloth, kInsignia, kStone, kRamp}, .Coords = 7, .K = {kSun, kAmbient}, .ZAfterTex = false,
     .Hash = 0xdb753690f6235535ull, .Model = [](const Spot& S) { return WithAlpha(LayersModel(S, 3), S.Tex(6, 3)[3]); },
     .Tolerance = 3},
    {.Name = "terrain-4",
     .Stages = Layers(4),
     .Maps = {kCloth, kInsignia, kStone, kPattern, kRamp}, .Coords = 8, .K = {kSun, kAmbient}, .ZAfterTex = false,
     .Hash = 0xa34674924437f7b5ull, .Model = [](const Spot& S) { return LayersModel(S, 4); }, .Tolerance = 3},
    {.Name = "projector-default", .Stages = {kReplace0}, .Maps = {kPattern}, .Coords = 1, .Hash = 0x60a0b6f1012d2345ull,
     .Model = Projected},
    {.Name = "projector-default-fade",
     .Stages = {kReplace0, {.Coord = GX_TEXCOORD1, .Map = GX_TEXMAP1, .C = {kZ, kZ, kZ, GX_CC_CPREV},
                            .A = {kZa, GX_CA_TEXA, GX_CA_APREV, kZa}}},
     .Maps = {kPattern, kRamp}, .Coords = 2, .Hash = 0x35f150172eff6fc5ull, .Model = ProjectedFaded},
    {.Name = "projector-default-clipped",
     .Stages = {{.Coord = GX_TEXCOORD0, .Map = GX_TEXMAP0, .Chan = GX_COLOR0A0, .C = {kZ, kZ, kZ, GX_CC_TEXC},
                 .A = {kZa, kZa, kZa, GX_CA_TEXA}}},
     .Maps = {kPattern}, .Coords = 1, .Hash = 0x60a0b6f1012d2345ull, .Model = Projected},
    {.Name = "projector-lit",
     .Stages = {{.Coord = GX_TEXCOORD0, .Map = GX_TEXMAP0, .Chan = GX_COLOR0A0, .C = {kZ, kZ, kZ, GX_CC_TEXC},
                 .A = {kZa, kZa, kZa, GX_CA_TEXA}, .AScale = GX_CS_DIVIDE_2}},
     .Maps = {kPattern}, .Coords = 1, .Hash = 0x272c8222bacccd65ull,
     .Model = [](const Spot& S) { return WithAlpha(S.Tex(0, 0), std::floor(S.Tex(0, 0)[3] / 2)); }},
    {.Name = "projector-lit-clipped",
     .Stages = {{.Coord = GX_TEXCOORD0, .Map = GX_TEXMAP0, .Chan = GX_COLOR0A0, .C = {kZ, GX_CC_TEXC, GX_CC_RASC, kZ},
                 .CScale = GX_CS_SCALE_2, .A = {kZa, GX_CA_TEXA, GX_CA_RASA, kZa}}},
     .Maps = {kPattern}, .Coords = 1, .Hash = 0xe21c7950b2e19e5ull,
     .Model = [](const Spot& S) { return Doubled(Mul(S.Tex(0, 0), Four(kVertex))); }},
    {.Name = "projector-shadow",
     .Stages = {{.Coord = GX_TEXCOORD0, .Map = GX_TEXMAP0, .C = {kZ, kZ, kZ, GX_CC_TEXC},
                 .A = {kZa, kZa, kZa, GX_CA_TEXA}}},
     .Maps = {kPattern}, .Coords = 1, .Hash = 0x60a0b6f1012d2345ull, .Model = Projected},
    {.Name = "projector-shadow-fade",
     .Stages = {{.Coord = GX_TEXCOORD0, .Map = GX_TEXMAP0, .C = {kZ, kZ, kZ, GX_CC_TEXC},
                 .A = {kZa, kZa, kZa, GX_CA_TEXA}},
                {.Coord = GX_TEXCOORD1, .Map = GX_TEXMAP1, .C = {kZ, kZ, kZ, GX_CC_CPREV},
                 .A = {kZa, GX_CA_TEXA, GX_CA_APREV, kZa}}},
     .Maps = {kPattern, kRamp}, .Coords = 2, .Hash = 0x35f150172eff6fc5ull, .Model = ProjectedFaded},
    {.Name = "projector-default-masked", .Stages = {kReplace1, kSurfaceMask}, .Maps = {kCloth, kPattern},
     .Coords = 2, .ZAfterTex = false, .Hash = 0xde1b49f46db6a3b5ull, .Model = ProjectedMasked},
    {.Name = "projector-default-masked-clipped",
     .Stages = {{.Coord = GX_TEXCOORD1, .Map = GX_TEXMAP1, .Chan = GX_COLOR0A0, .C = {kZ, GX_CC_TEXC, GX_CC_RASC, kZ},
                 .A = {kZa, kZa, kZa, GX_CA_TEXA}},
                kSurfaceMask},
     .Maps = {kCloth, kPattern}, .Coords = 2, .ZAfterTex = false, .Hash = 0x3066f113dcf09e65ull,
     .Model = [](const Spot& S) {
       // The vertex colour tints only the projection's colour. Its alpha stays out of the product,
       // as the first stage passes the texel's alpha alone.
       return WithAlpha(Mul(S.Tex(1, 1), Four(kVertex)), Mul(S.Tex(1, 1)[3], S.Tex(0, 0)[3]));
     }},
    {.Name = "projector-lit-masked",
     .Stages = {{.Coord = GX_TEXCOORD1, .Map = GX_TEXMAP1, .Chan = GX_COLOR0A0, .Preset = GX_REPLACE}, kSurfaceMask},
     .Maps = {kCloth, kPattern}, .Coords = 2, .ZAfterTex = false, .Hash = 0xde1b49f46db6a3b5ull,
     .Model = ProjectedMasked},
    // The colour channel doubles the projection as in the lit clipped set-up.
    {.Name = "projector-lit-masked-clipped",
     .Stages = {{.Coord = GX_TEXCOORD1, .Map = GX_TEXMAP1, .Chan = GX_COLOR0A0, .C = {kZ, GX_CC_TEXC, GX_CC_RASC, kZ},
                 .CScale = GX_CS_SCALE_2, .A = {kZa, kZa, kZa, GX_CA_TEXA}},
                kSurfaceMask},
     .Maps = {kCloth, kPattern}, .Coords = 2, .ZAfterTex = false, .Hash = 0x4128d56c34ed4755ull,
     .Model = [](const Spot& S) {
       // Only the colour is doubled; the alpha product is the same as in the set-up without
       // doubling.
       return WithAlpha(Doubled(Mul(S.Tex(1, 1), Four(kVertex))), Mul(S.Tex(1, 1)[3], S.Tex(0, 0)[3]));
     }},
    {.Name = "projector-shadow-masked",
     .Stages = {kReplace1, {.Coord = GX_TEXCOORD0, .Map = GX_TEXMAP0, .C = {kZ, kZ, kZ, GX_CC_CPREV},
                            .A = {kZa, GX_CA_TEXA, GX_CA_APREV, kZa}}},
     .Maps = {kCloth, kPattern}, .Coords = 2, .ZAfterTex = false, .Hash = 0xde1b49f46db6a3b5ull,
     .Model = ProjectedMasked},
    // Grey = (R + G + B) 85/255 from the texture swaps, by an amount of 200.
    {.Name = "post-black-and-white",
     .Stages = {{.Coord = GX_TEXCOORD0, .Map = GX_TEXMAP0, .Chan = GX_COLOR0A0, .C = {kZ, GX_CC_TEXC, GX_CC_KONST, kZ},
                 .KC = GX_TEV_KCSEL_K0_R, .Tex = GX_TEV_SWAP1},
                {.Coord = GX_TEXCOORD1, .Map = GX_TEXMAP0, .Chan = GX_COLOR0A0, .C = {kZ, GX_CC_TEXC, GX_CC_KONST, kZ},
                 .COut = GX_TEVREG0, .KC = GX_TEV_KCSEL_K0_G, .Tex = GX_TEV_SWAP2},
                {.Coord = GX_TEXCOORD2, .Map = GX_TEXMAP0, .Chan = GX_COLOR0A0, .C = {kZ, GX_CC_TEXC, GX_CC_KONST, kZ},
                 .COut = GX_TEVREG1, .KC = GX_TEV_KCSEL_K0_B, .Tex = GX_TEV_SWAP3},
                {.C = {GX_CC_C0, kZ, kZ, GX_CC_CPREV}},
                {.C = {GX_CC_C1, kZ, kZ, GX_CC_CPREV}, .A = {kZa, kZa, kZa, GX_CA_KONST}, .KA = GX_TEV_KASEL_K0_A}},
     .Maps = {kPatternLinear}, .Coords = 3, .Kind = kPlain, .K = {{85, 85, 85, 200}}, .ZAfterTex = false,
     .Hash = 0x32699c3ca5797537ull,
     .Model = [](const Spot& S) {
       const C4 T = S.Tex(0, 0);
       // 85 / 255 is a third, so this is the mean of the channels: (100, 150, 50) gives 100. One
       // read is enough because the three plain coordinates reach the same point.
       const double Grey = Clamp255(Mul(T[0], 85) + Mul(T[1], 85) + Mul(T[2], 85));
       return C4{Grey, Grey, Grey, 200};
     }},
    // The blur pass of the motion blur: centre weight 85/255, alpha the amount.
    {.Name = "post-motion-blur",
     .Stages = Then(BlurStages(), {{.C = {kZ, kZ, kZ, GX_CC_CPREV}, .A = {kZa, kZa, kZa, GX_CA_KONST},
                                    .KA = GX_TEV_KASEL_K1_A}}),
     .Maps = {kPattern}, .Coords = 5, .Kind = kBlurTaps, .K = {{128, 85, 85, 0}, kTint}, .ZAfterTex = false,
     .Hash = 0xb511ab0e1645e8a5ull,
     .Model = [](const Spot& S) {
       const double R = 128, G = 85, B = 85;
       C4 Out = {0, 0, 0, double(kTint.a)};
       for (int I = 0; I < 3; ++I) {
         const double Near = Lerp(S.Tex(0, 0), S.Tex(3, 0), R)[I], Far = Lerp(S.Tex(1, 0), S.Tex(2, 0), R)[I];
         // The centre has a weight of 1/3, the near pair 4/9 and the far pair 2/9. The added last
         // stage replaces the alpha, which the blur had used as a weight, with the tint's alpha of
         // 180.
         Out[I] = ((Near * (255 - G) + Far * G) / 255 * (255 - B) + S.Tex(4, 0)[I] * B) / 255;
       }
       return Out;
     },
     .Tolerance = 3},
    // The procedural water drawn for the copy: two layers averaged, the second with
    // s and t exchanged, alpha 0.
    {.Name = "water-surface",
     .Stages = {{.Coord = GX_TEXCOORD0, .Map = GX_TEXMAP0, .Chan = GX_COLOR0A0, .Ras = GX_TEV_SWAP1,
                 .Preset = GX_REPLACE},
                {.Coord = GX_TEXCOORD1, .Map = GX_TEXMAP1, .Chan = GX_COLOR0A0, .C = {GX_CC_CPREV, kZ, kZ, GX_CC_TEXC},
                 .CScale = GX_CS_DIVIDE_2, .AScale = GX_CS_DIVIDE_2, .Ras = GX_TEV_SWAP1}},
     .Maps = {kPattern, kCloth}, .Coords = 2, .SwapTables = kWaterSwaps, .Blend = false, .Hash = 0xe8bafa731222eda5ull,
     .Model = [](const Spot& S) {
       C4 C = {0, 0, 0, 0};
       // The halving drops the half of an odd sum, so 101 and 100 give 100. It comes before the
       // clamp, so two bright texels do not saturate: 255 and 175 give 215.
       for (int I = 0; I < 3; ++I) C[I] = std::floor((S.Tex(0, 0)[I] + S.Tex(1, 1)[I]) / 2);
       return C;
     },
     .Tolerance = 1},
    // Grass and the other decorations: the texel doubled by the tint and faded in
    // R0, tested against 127.
    {.Name = "decoration",
     .Stages = {{.Coord = GX_TEXCOORD0, .Map = GX_TEXMAP0, .C = {kZ, GX_CC_C0, GX_CC_TEXC, kZ},
                 .CScale = GX_CS_SCALE_2, .A = {kZa, GX_CA_A0, GX_CA_TEXA, kZa}}},
     .Maps = {kPattern}, .Coords = 1, .R0 = {150, 130, 110, 200}, .AlphaTest = true, .Hash = 0x4c1208a67af81c5ull,
     .Model = [](const Spot& S) { return Doubled(Mul(S.Tex(0, 0), C4{150, 130, 110, 200})); }},
};

// The fixture quad with a row's maps, coordinates and registers, and the check of
// its image against the row's hash and float model.
class GXSoftSetUpRowQuad : public GXSoftSetUpQuad {
protected:
  void LoadRowMaps(const SetUpRow& Row) {
    Maps.clear();
    // Reserving the full size keeps the objects in place while others are appended, so the
    // pointers handed to GXLoadTexObj stay valid.
    Maps.reserve(Row.Maps.size());
    for (size_t M = 0; M < Row.Maps.size(); ++M) {
      const MapKind Kind = Row.Maps[M];
      auto Texel = [Kind](uint32_t X, uint32_t Y) { return MapTexel(Kind, X, Y); };
      // The linear pattern uses the fixture's own texture; other kinds become nearest maps filled
      // by MapTexel, the function that Spot::Tex reads from.
      Maps.push_back(Kind == kPatternLinear ? PatternTexture() : NearTexture(Texel));
      GXLoadTexObj(&Maps.back(), GXTexMapID(M));
    }
  }
  // Sends every coordinate through a matrix of its own, the identity where nothing is to change.
  // Each change here needs its counterpart in Spot::Tex, or hash and model describe different
  // images.
  void SetRowCoords(const SetUpRow& Row) {
    GXSetNumTexGens(uint8_t(Row.Coords));
    for (uint32_t I = 0; I < Row.Coords; ++I) {
      const uint32_t Turn = I % 4;
      Mtx M = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
      // Tap offsets are in texels and the maps are 16 wide, so an offset of 2 becomes a shift of
      // 0.125.
      if (Row.Kind == kBlurTaps && I < 4) M[0][3] = kTapOffsets[I] / 16;
      // Clearing the diagonal and setting the other two entries gives S' = T and T' = S.
      if (Row.Kind == kTurned && Turn == 1) M[0][0] = M[1][1] = 0, M[0][1] = M[1][0] = 1;
      // Gives S' = 1 - S. The translation brings the mirrored range back to 0 to 1; without it the
      // clamp would read the first column everywhere.
      if (Row.Kind == kTurned && Turn == 2) M[0][0] = -1, M[0][3] = 1;
      if (Row.Kind == kTurned && Turn == 3) M[1][1] = -1, M[1][3] = 1;
      GXLoadTexMtxImm(M, GX_TEXMTX0 + I * 3, GX_MTX3x4);
      GXSetTexCoordGen(GXTexCoordID(I), GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0 + I * 3);
    }
  }
  // Loads the three konst colours and register 0 for every row, including values the row left at
  // their defaults, so that a row does not depend on earlier state.
  void SetRowRegisters(const SetUpRow& Row) {
    for (uint32_t K = 0; K < 3; ++K) GXSetTevKColor(GXTevKColorID(K), Row.K[K]);
    GXSetTevColor(GX_TEVREG0, Row.R0);
  }
  // For kDefaultSwaps the tables are left as they are.
  void SetRowSwapTables(const SetUpRow& Row) {
    if (Row.SwapTables == kWaterSwaps)
      GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_RED, GX_CH_ALPHA, GX_CH_ALPHA, GX_CH_ALPHA);
    // Alpha gets the colour channel too, so that stages can compute with red, green or blue in
    // their alpha half through RASA.
    if (Row.SwapTables == kChannelSwaps) {
      GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_RED, GX_CH_RED, GX_CH_RED, GX_CH_RED);
      GXSetTevSwapModeTable(GX_TEV_SWAP2, GX_CH_GREEN, GX_CH_GREEN, GX_CH_GREEN, GX_CH_GREEN);
      GXSetTevSwapModeTable(GX_TEV_SWAP3, GX_CH_BLUE, GX_CH_BLUE, GX_CH_BLUE, GX_CH_BLUE);
    }
  }
  // Checks the whole image by hash and then a few pixels against the model. The hash catches any
  // change, while the model shows whether the colours are what the set-up should give.
  void CheckRow(const SetUpRow& Row) {
    Check(Row.Name, Row.Hash);
    for (auto [X, Y] : kSpots) {
      const C4 Want = Row.Model({&Row, X, Y});
      // An opaque row takes the model's colour as it is. Otherwise a model alpha of 120 gives
      // 0.47, so a red of 200 over the background's 40 is expected to be about 115.
      double A = Row.Blend ? Clamp255(Want[3]) / 255 : 1;
      if (Row.AlphaTest) {
        // So near the threshold, rounding in the stages could put the pixel on either side of the
        // test, so the spot is skipped.
        if (std::abs(Want[3] - 127.5) < 2) continue;
        // A rejected pixel leaves the frame untouched; a weight of 0 makes the background the
        // expected colour.
        if (Want[3] <= 127) A = 0;
      }
      // Only red, green and blue are compared. The model's alpha is checked through its effect on
      // the blend and the alpha test.
      for (int I = 0; I < 3; ++I)
        EXPECT_NEAR(Channel(EfbPixel(X, Y), I), Clamp255(Want[I]) * A + Channel(kBack, I) * (1 - A), Row.Tolerance)
            << Row.Name << " at " << X << ", " << Y << " channel " << I;
    }
  }

  // Held as a member so that the loaded texture objects outlive LoadRowMaps and still exist when
  // the quad is drawn.
  std::vector<GXTexObj> Maps;
};

}  // namespace
