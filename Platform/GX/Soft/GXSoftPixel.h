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

#include <cstdint>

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

// Runs the state's TEV stages over one pixel. Regs holds GX_TEVPREV, GX_TEVREG0..2
// on entry (the state's register values) and their values after the last stage on
// return. Returns the last stage's result, clamped to 0 ... 255.
GXColor GXSoftRunTev(const GXState& S, const GXSoftTevInputs& In, GXSoftTevValue Regs[4]);

// The konst colour a stage selects (colour selector for red, green, blue; alpha
// selector for alpha).
GXColor GXSoftKonst(const GXState& S, uint32_t KColorSel, uint32_t KAlphaSel);

// ---- Texture sampling ---------------------------------------------------------------

// The texel-space derivative the level of detail is taken from, for the texel
// coordinate's derivatives along x (Ux, Vx) and y (Uy, Vy) at level 0: with edge LOD
// the longer of the two, without it the longer of the two diagonals, each over
// the square root of 2.
double GXSoftLodRho(const GXTexObjFields& Fields, double Ux, double Vx, double Uy, double Vy);

// The level of detail in 1/16ths for a texel-space derivative Rho (texels per pixel,
// at level 0): floor(16 log2 Rho) plus the object's bias, and whether the minifying
// filter applies (the biased value is above 0). The result is clamped to the object's
// minimum and maximum LOD and to its last level.
struct GXSoftLod {
  int32_t Lod16;
  bool Minify;
};
GXSoftLod GXSoftComputeLod(const GXTexelReader& Map, double Rho);
// The two halves of GXSoftComputeLod: floor(16 log2 Rho) (kept in range), and the
// bias and clamps of a map over it.
int32_t GXSoftLodLog16(double Rho);
GXSoftLod GXSoftBiasLod(const GXTexelReader& Map, int32_t Log16);

// Samples a map at (U, V), in texels of level 0, at a level of detail, with the
// object's filters and wraps. Bilinear and mip weights are in 1/256 steps.
GXColor GXSoftSample(const GXTexelReader& Map, double U, double V, const GXSoftLod& Lod);

// ---- Pixel operations ---------------------------------------------------------------

// A compare function (GXCompare) of A against a reference.
bool GXSoftCompare(uint32_t Func, uint32_t A, uint32_t Ref);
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
