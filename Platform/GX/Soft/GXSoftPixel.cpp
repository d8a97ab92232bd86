// TEV, sampling and pixel operations of the software back end, by the integer rules
// its header gives.
#include "Platform/GX/Soft/GXSoftPixel.h"

#include <algorithm>
#include <cmath>

namespace {

// Serves combiner results and compare results alike. With the flag set 300 becomes 255; without it
// 300 stays and -1100 becomes -1024.
int32_t Clamp(int32_t V, bool Unsigned) { return Unsigned ? std::clamp(V, 0, 255) : std::clamp(V, -1024, 1023); }

// Fractions of the konst selectors 0..7: 8/8 is full, n/8 is n x 32.
uint8_t KonstFraction(uint32_t Sel) { return Sel == 0 ? 255 : uint8_t((8 - Sel) * 32); }

// Selectors 0x10 to 0x1F pick one component of one konst colour for any output: the low two bits
// name the colour, the next two the component. 0x16 gives (0x16 - 0x10) >> 2 = 1, the green of
// KColor[2]. Own matters only for 0x0C to 0x0F, which take a whole colour. Values in the gaps and
// above 0x1F give 0.
uint8_t KonstComponent(const GXState& S, uint32_t Sel, uint32_t Own) {
  if (Sel < 8) return KonstFraction(Sel);
  if (Sel >= 0x0C && Sel <= 0x0F) {
    const GXColor& K = S.KColor[Sel - 0x0C];
    const uint8_t C[4] = {K.r, K.g, K.b, K.a};
    return C[Own];
  }
  if (Sel >= 0x10 && Sel <= 0x1F) {
    const GXColor& K = S.KColor[Sel & 3];
    const uint8_t C[4] = {K.r, K.g, K.b, K.a};
    return C[(Sel - 0x10) >> 2];
  }
  return 0;
}

// Each table entry names the input component that its output position takes, so one component may
// be copied to several. The masks keep both indices inside their arrays.
GXColor Swap(const GXState& S, uint32_t Table, GXColor In) {
  const uint8_t C[4] = {In.r, In.g, In.b, In.a};
  const uint8_t* T = S.SwapTable[Table & 3];
  return {C[T[0] & 3], C[T[1] & 3], C[T[2] & 3], C[T[3] & 3]};
}

// Both bump channels return the same stored byte, so whoever fills In.Bump must already have put
// it in the form the stage's channel asks for.
GXColor RasColor(const GXSoftTevInputs& In, uint32_t Stage, uint32_t Channel) {
  switch (Channel) {
    case GX_COLOR0:
    case GX_ALPHA0:
    case GX_COLOR0A0:
      return In.Ras[0];
    case GX_COLOR1:
    case GX_ALPHA1:
    case GX_COLOR1A1:
      return In.Ras[1];
    case GX_ALPHA_BUMP:
    case GX_ALPHA_BUMPN:
      return {0, 0, 0, In.Bump[Stage]};
    default:  // zero, none
      return {0, 0, 0, 0};
  }
}

// The value of a colour input, component I (0..2), and of an alpha input.
int32_t ColorArg(uint32_t Arg, uint32_t I, const GXSoftTevValue Regs[4], GXColor Tex, GXColor Ras, GXColor K) {
  const uint8_t T[4] = {Tex.r, Tex.g, Tex.b, Tex.a};
  const uint8_t R[4] = {Ras.r, Ras.g, Ras.b, Ras.a};
  const uint8_t KC[4] = {K.r, K.g, K.b, K.a};
  switch (Arg) {
    // Register values leave here signed and unmasked; GXSoftRunTev cuts a, b and c to 8 bits and
    // leaves d whole.
    case GX_CC_CPREV: return Regs[0].C[I];
    case GX_CC_APREV: return Regs[0].C[3];
    case GX_CC_C0: return Regs[1].C[I];
    case GX_CC_A0: return Regs[1].C[3];
    case GX_CC_C1: return Regs[2].C[I];
    case GX_CC_A1: return Regs[2].C[3];
    case GX_CC_C2: return Regs[3].C[I];
    case GX_CC_A2: return Regs[3].C[3];
    case GX_CC_TEXC: return T[I];
    case GX_CC_TEXA: return T[3];
    case GX_CC_RASC: return R[I];
    case GX_CC_RASA: return R[3];
    case GX_CC_ONE: return 255;
    // As input c this is widened to 128 + 1 = 129, a weight of 129/256.
    case GX_CC_HALF: return 128;
    case GX_CC_KONST: return KC[I];
    default: return 0;
  }
}
int32_t AlphaArg(uint32_t Arg, const GXSoftTevValue Regs[4], GXColor Tex, GXColor Ras, GXColor K) {
  switch (Arg) {
    case GX_CA_APREV: return Regs[0].C[3];
    case GX_CA_A0: return Regs[1].C[3];
    case GX_CA_A1: return Regs[2].C[3];
    case GX_CA_A2: return Regs[3].C[3];
    case GX_CA_TEXA: return Tex.a;
    case GX_CA_RASA: return Ras.a;
    case GX_CA_KONST: return K.a;
    default: return 0;
  }
}


}  // namespace

// Relies on the operations coming in greater/equal pairs, in order of width, with the equal form
// odd. The components must already be 0 to 255, or the shifted fields would overlap. Green
// outranks red: a = (0, 1, 0) packs to 256 and beats b = (255, 0, 0), which packs to 255.
bool GXSoftPackedCompare(uint32_t Op, const int32_t A[3], const int32_t B[3]) {
  uint32_t VA = 0, VB = 0;
  switch ((Op - GX_TEV_COMP_R8_GT) >> 1) {
    case 0: VA = uint32_t(A[0]), VB = uint32_t(B[0]); break;
    case 1: VA = uint32_t(A[1] << 8 | A[0]), VB = uint32_t(B[1] << 8 | B[0]); break;
    default: VA = uint32_t(A[2] << 16 | A[1] << 8 | A[0]), VB = uint32_t(B[2] << 16 | B[1] << 8 | B[0]); break;
  }
  return (Op & 1) ? VA == VB : VA > VB;
}

int32_t GXSoftTevCombine(int32_t A, int32_t B, int32_t C, int32_t D, bool Subtract, uint32_t Bias, uint32_t Scale,
                         bool ClampOn) {
  A &= 0xFF, B &= 0xFF, C &= 0xFF;
  // Widens 255 to 256 so that a full c gives b exactly. With a = 0 and b = c = 255 the result is
  // 255; unwidened it would be 254.
  const int32_t Cp = C + (C >> 7);
  const int32_t Lerp = (A * (256 - Cp) + B * Cp + 128) >> 8;
  int32_t V = Subtract ? D - Lerp : D + Lerp;
  // Added before the scale, so a half with a scale of 2 moves the result by 256.
  V += Bias == GX_TB_ADDHALF ? 128 : Bias == GX_TB_SUBHALF ? -128 : 0;
  switch (Scale) {
    case GX_CS_SCALE_2: V *= 2; break;
    case GX_CS_SCALE_4: V *= 4; break;
    case GX_CS_DIVIDE_2: V >>= 1; break;
    default: break;
  }
  return Clamp(V, ClampOn);
}

// Alpha selectors 8 to 0x0F are replaced by 0x20, which KonstComponent answers with 0. Passed
// through, 0x0C would give the alpha of KColor[0].
GXColor GXSoftKonst(const GXState& S, uint32_t KColorSel, uint32_t KAlphaSel) {
  return {KonstComponent(S, KColorSel, 0), KonstComponent(S, KColorSel, 1), KonstComponent(S, KColorSel, 2),
          KonstComponent(S, KAlphaSel < 8 || KAlphaSel >= 0x10 ? KAlphaSel : 0x20, 3)};
}

// Stages pass values on only through Regs, which is updated in place, so the order of stages
// matters.
GXColor GXSoftRunTev(const GXState& S, const GXSoftTevInputs& In, GXSoftTevValue Regs[4]) {
  const uint32_t Stages = std::clamp<uint32_t>(S.NumTevStages, 1, GX_MAX_TEVSTAGE);
  // The pixel's colour is the last stage's own output, whichever registers that stage writes.
  int32_t Last[4] = {0, 0, 0, 0};
  for (uint32_t N = 0; N < Stages; ++N) {
    const GXTevStageState& T = S.Tev[N];
    const GXColor Tex = Swap(S, T.TexSwap, In.Tex[N]);
    const GXColor Ras = Swap(S, T.RasSwap, RasColor(In, N, T.Channel));
    const GXColor K = GXSoftKonst(S, T.KColorSel, T.KAlphaSel);
    int32_t Out[4];
    // Colour.
    const GXTevCombiner& CC = T.Color;
    int32_t A[3], B[3], C[3], D[3];
    for (uint32_t I = 0; I < 3; ++I) {
      A[I] = ColorArg(CC.In[0], I, Regs, Tex, Ras, K) & 0xFF;
      B[I] = ColorArg(CC.In[1], I, Regs, Tex, Ras, K) & 0xFF;
      C[I] = ColorArg(CC.In[2], I, Regs, Tex, Ras, K) & 0xFF;
      D[I] = ColorArg(CC.In[3], I, Regs, Tex, Ras, K);
    }
    // Only add and subtract use the bias and scale; the compare branches go straight to the clamp.
    if (CC.Op <= GX_TEV_SUB) {
      for (uint32_t I = 0; I < 3; ++I)
        Out[I] = GXSoftTevCombine(A[I], B[I], C[I], D[I], CC.Op == GX_TEV_SUB, CC.Bias, CC.Scale, CC.Clamp);
    } else if (CC.Op >= GX_TEV_COMP_RGB8_GT) {
      // Each component is compared and decided alone, unlike the packed form below, where one
      // answer serves all three.
      for (uint32_t I = 0; I < 3; ++I) {
        const bool Hit = (CC.Op & 1) ? A[I] == B[I] : A[I] > B[I];
        Out[I] = Clamp(D[I] + (Hit ? C[I] : 0), CC.Clamp);
      }
    } else {
      const bool Hit = GXSoftPackedCompare(CC.Op, A, B);
      for (uint32_t I = 0; I < 3; ++I) Out[I] = Clamp(D[I] + (Hit ? C[I] : 0), CC.Clamp);
    }
    // Alpha; its packed compares compare the colour inputs a and b.
    const GXTevCombiner& AC = T.Alpha;
    const int32_t AA = AlphaArg(AC.In[0], Regs, Tex, Ras, K) & 0xFF;
    const int32_t AB = AlphaArg(AC.In[1], Regs, Tex, Ras, K) & 0xFF;
    const int32_t ACc = AlphaArg(AC.In[2], Regs, Tex, Ras, K) & 0xFF;
    const int32_t AD = AlphaArg(AC.In[3], Regs, Tex, Ras, K);
    if (AC.Op <= GX_TEV_SUB) {
      Out[3] = GXSoftTevCombine(AA, AB, ACc, AD, AC.Op == GX_TEV_SUB, AC.Bias, AC.Scale, AC.Clamp);
    } else if (AC.Op >= GX_TEV_COMP_A8_GT) {
      const bool Hit = (AC.Op & 1) ? AA == AB : AA > AB;
      Out[3] = Clamp(AD + (Hit ? ACc : 0), AC.Clamp);
    } else {
      Out[3] = Clamp(AD + (GXSoftPackedCompare(AC.Op, A, B) ? ACc : 0), AC.Clamp);
    }
    // Registers are written only after both combiners have read their inputs, so a stage's alpha
    // never sees its own colour result. The two may go to different registers.
    for (uint32_t I = 0; I < 3; ++I) Regs[CC.Out & 3].C[I] = Out[I];
    Regs[AC.Out & 3].C[3] = Out[3];
    for (uint32_t I = 0; I < 4; ++I) Last[I] = Out[I];
  }
  // With clamping off a stage can end at -5 or 400; the returned colour takes 0 and 255, while
  // Regs keeps the signed values.
  auto Byte = [](int32_t V) { return uint8_t(std::clamp(V, 0, 255)); };
  return {Byte(Last[0]), Byte(Last[1]), Byte(Last[2]), Byte(Last[3])};
}

uint32_t GXSoftIndirectBits(uint32_t Format) {
  static constexpr uint32_t Bits[4] = {8, 5, 4, 3};
  return Bits[Format & 3];
}

uint8_t GXSoftBumpAlpha(uint32_t Format, uint8_t Component) {
  // The 8-bit format keeps the top five bits for alpha; the others keep what is above
  // the offset.
  const uint32_t Low = Format == GX_ITF_8 ? 3 : GXSoftIndirectBits(Format);
  // For the 5-bit format the low five bits go: 0xB7 becomes 0xA0. The 8-bit format drops three,
  // giving 0xB0.
  return uint8_t(Component & ~((1u << Low) - 1));
}

// Ors in copies of the kept bits, each moved down by their own width. In the 5-bit format three
// bits are kept, so 0xB7 gives 0xA0 | 0x14 | 0x02 = 0xB6, and 0xE0 fills up to 0xFF. The width is
// 3 to 5, so the loop always advances.
uint8_t GXSoftBumpAlphaNormalised(uint32_t Format, uint8_t Component) {
  const uint32_t Width = 8 - (Format == GX_ITF_8 ? 3 : GXSoftIndirectBits(Format));
  uint32_t Out = 0;
  for (int32_t Shift = 0; Shift < 8; Shift += int32_t(Width)) Out |= uint32_t(GXSoftBumpAlpha(Format, Component)) >> Shift;
  return uint8_t(Out);
}

// Sampling

GXSoftLod GXSoftComputeLod(const GXTexelReader& Map, double Rho) { return GXSoftBiasLod(Map, GXSoftLodLog16(Rho)); }

GXSoftLod GXSoftBiasLod(const GXTexelReader& Map, int32_t Log16) {
  const GXTexObjFields& F = Map.Fields();
  int32_t Lod16 = Log16;
  // The bias in 1/100ths, taken to the nearest 1/16th.
  const int32_t Bias16 = int32_t(std::lround(F.LodBias100 * 16 / 100.0));
  Lod16 += Bias16;
  GXSoftLod L;
  // Decided before the clamps, so a minimum LOD above 0 does not by itself turn a magnified sample
  // into a minified one.
  L.Minify = Lod16 > 0;
  const int32_t Max16 = std::min<int32_t>(F.MaxLod16, int32_t(Map.NumLevels() - 1) * 16);
  // The lower bound is held to Max16 because std::clamp needs ordered bounds; where the two
  // conflict, the maximum wins.
  L.Lod16 = std::clamp<int32_t>(Lod16, std::min<int32_t>(F.MinLod16, Max16), Max16);
  return L;
}

// The plan may ask for texels outside the level, such as S + 1 at its edge; Fetch applies the
// wraps.
GXColor GXSoftSample(const GXTexelReader& Map, double U, double V, const GXSoftLod& Lod) {
  return GXSoftSampling::Sample(Map.Fields(), Map.NumLevels(), U, V, Lod,
                                [&Map](uint32_t Level, int32_t S, int32_t T) { return Map.Fetch(Level, S, T); });
}

// Pixel operations

bool GXSoftAlphaTest(const GXState& S, uint8_t Alpha) {
  const bool P0 = GXSoftCompare(S.AlphaComp0, Alpha, S.AlphaRef0);
  const bool P1 = GXSoftCompare(S.AlphaComp1, Alpha, S.AlphaRef1);
  switch (S.AlphaOp) {
    case GX_AOP_AND: return P0 && P1;
    case GX_AOP_OR: return P0 || P1;
    case GX_AOP_XOR: return P0 != P1;
    default: return P0 == P1;
  }
}

GXColor GXSoftFog(const GXState& S, GXColor C, double EyeZ, double Depth01) {
  if (S.FogType == GX_FOG_NONE) return C;
  // Bit 3 of the type selects the orthographic depth, and the low three bits select the curve.
  const bool Ortho = (S.FogType & 0x08) != 0;
  const double Z = Ortho ? S.FogNear + (S.FogFar - S.FogNear) * Depth01 : EyeZ;
  const double Range = double(S.FogEnd) - double(S.FogStart);
  // An empty or reversed range becomes a step at FogEnd, which also avoids dividing by zero.
  double F = Range > 0 ? (Z - S.FogStart) / Range : (Z >= S.FogEnd ? 1.0 : 0.0);
  F = std::clamp(F, 0.0, 1.0);
  switch (S.FogType & 0x07) {
    // The curves differ in reach. Halfway through the range this one gives 1 - 2^-4, a weight of
    // 240 of 256; the squared one gives 192, and the two reversed ones 16 and 64. The first two
    // stop at 255 at the far end, so a little of the colour remains, and the reversed ones begin
    // at 1.
    case 0x4: F = 1.0 - std::exp2(-8.0 * F); break;
    case 0x5: F = 1.0 - std::exp2(-8.0 * F * F); break;
    case 0x6: F = std::exp2(-8.0 * (1.0 - F)); break;
    case 0x7: F = std::exp2(-8.0 * (1.0 - F) * (1.0 - F)); break;
    default: break;
  }
  const int32_t W = int32_t(std::lround(std::clamp(F, 0.0, 1.0) * 256.0));
  const GXColor Fog = S.FogColor;
  GXColor Out = GXSoftSampling::Lerp256(C, Fog, W);
  // Fog leaves alpha alone, since the blend factors may still read it; the fog colour's alpha has
  // no effect.
  Out.a = C.a;
  return Out;
}

namespace {

int32_t Factor(uint32_t Factor, bool IsSource, GXColor Src, GXColor Dst, uint32_t I) {
  const uint8_t SC[4] = {Src.r, Src.g, Src.b, Src.a};
  const uint8_t DC[4] = {Dst.r, Dst.g, Dst.b, Dst.a};
  // Factor 2 and 3 name the other side's colour: the destination's for the source
  // factor, the source's for the destination factor.
  const uint8_t* Other = IsSource ? DC : SC;
  switch (Factor) {
    case GX_BL_ZERO: return 0;
    case GX_BL_ONE: return 255;
    case GX_BL_SRCCLR: return Other[I];
    case GX_BL_INVSRCCLR: return 255 - Other[I];
    case GX_BL_SRCALPHA: return Src.a;
    case GX_BL_INVSRCALPHA: return 255 - Src.a;
    case GX_BL_DSTALPHA: return Dst.a;
    default: return 255 - Dst.a;
  }
}

// The operands are promoted to int, so a complement has high bits set; the return type keeps the
// low eight, and ~0x0F gives 0xF0.
uint8_t Logic(uint32_t Op, uint8_t S, uint8_t D) {
  switch (Op) {
    case GX_LO_CLEAR: return 0;
    case GX_LO_AND: return S & D;
    case GX_LO_REVAND: return S & ~D;
    case GX_LO_COPY: return S;
    case GX_LO_INVAND: return ~S & D;
    case GX_LO_NOOP: return D;
    case GX_LO_XOR: return S ^ D;
    case GX_LO_OR: return S | D;
    case GX_LO_NOR: return ~(S | D);
    case GX_LO_EQUIV: return ~(S ^ D);
    case GX_LO_INV: return ~D;
    case GX_LO_REVOR: return S | ~D;
    case GX_LO_INVCOPY: return ~S;
    case GX_LO_INVOR: return ~S | D;
    case GX_LO_NAND: return ~(S & D);
    default: return 0xFF;
  }
}

}  // namespace

// Alpha goes through the same operation as the colours, and every component is computed from the
// unmodified source and destination.
GXColor GXSoftBlend(const GXState& S, GXColor Src, GXColor Dst) {
  const uint8_t SC[4] = {Src.r, Src.g, Src.b, Src.a};
  const uint8_t DC[4] = {Dst.r, Dst.g, Dst.b, Dst.a};
  uint8_t Out[4];
  for (uint32_t I = 0; I < 4; ++I) {
    switch (S.BlendMode) {
      case GX_BM_BLEND: {
        int32_t Fs = Factor(S.BlendSrc, true, Src, Dst, I), Fd = Factor(S.BlendDst, false, Src, Dst, I);
        // Makes a source alpha factor and its inverse sum to exactly 256: alpha 128 gives 129 and
        // 127. Blending two equal colours therefore returns that colour.
        Fs += Fs >> 7, Fd += Fd >> 7;
        // Two full factors can exceed a byte: 200 + 100 gives 300, held to 255 rather than
        // wrapping to 44.
        Out[I] = uint8_t(std::min(255, (SC[I] * Fs + DC[I] * Fd + 128) >> 8));
        break;
      }
      case GX_BM_SUBTRACT: Out[I] = uint8_t(std::max(0, DC[I] - SC[I])); break;
      case GX_BM_LOGIC: Out[I] = Logic(S.LogicOp, SC[I], DC[I]); break;
      default: Out[I] = SC[I]; break;
    }
  }
  return {Out[0], Out[1], Out[2], Out[3]};
}
