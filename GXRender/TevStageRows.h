// TEV stages as rows of constant data, for the shader set-ups of the deferred
// state: each row is one stage's order, colour and alpha combiners, konst
// selections and rasterised-colour swap, or a GXSetTevOp preset. Only the
// set-up code of GXRender reads it.
#pragma once

#include "Platform/GX/GX.h"

#include <cstdint>
#include <initializer_list>

namespace GXTevRows {

// Short names for the tables: colour inputs c*, alpha inputs a*, registers,
// coordinates, maps (Off: coordinate without a texture look-up) and channels.
constexpr GXTevColorArg cZERO = GX_CC_ZERO, cTEXC = GX_CC_TEXC, cTEXA = GX_CC_TEXA, cRASC = GX_CC_RASC,
                        cRASA = GX_CC_RASA, cCPREV = GX_CC_CPREV, cAPREV = GX_CC_APREV, cC0 = GX_CC_C0,
                        cC1 = GX_CC_C1, cC2 = GX_CC_C2, cA0 = GX_CC_A0, cA1 = GX_CC_A1, cA2 = GX_CC_A2,
                        cKONST = GX_CC_KONST;
constexpr GXTevAlphaArg aZERO = GX_CA_ZERO, aTEXA = GX_CA_TEXA, aRASA = GX_CA_RASA, aAPREV = GX_CA_APREV,
                        aA0 = GX_CA_A0, aA1 = GX_CA_A1, aA2 = GX_CA_A2, aKONST = GX_CA_KONST;
constexpr GXTevRegID PREV = GX_TEVPREV, R0 = GX_TEVREG0, R1 = GX_TEVREG1, R2 = GX_TEVREG2;
constexpr GXTexCoordID TC0 = GX_TEXCOORD0, TC1 = GX_TEXCOORD1, TC2 = GX_TEXCOORD2, TC3 = GX_TEXCOORD3,
                       TC4 = GX_TEXCOORD4, TC5 = GX_TEXCOORD5, TC6 = GX_TEXCOORD6, TC7 = GX_TEXCOORD7,
                       NoTC = GX_TEXCOORD_NULL;
constexpr GXTexMapID TM0 = GX_TEXMAP0, TM1 = GX_TEXMAP1, TM2 = GX_TEXMAP2, TM3 = GX_TEXMAP3, TM4 = GX_TEXMAP4,
                     NoTM = GX_TEXMAP_NULL, Off = GX_TEX_DISABLE;
constexpr GXChannelID C0A0 = GX_COLOR0A0, C1A1 = GX_COLOR1A1, NoCh = GX_COLOR_NULL;

// What a combiner does besides d + (1 - c) a + c b.
enum EMod : uint8_t { None, Sub, Gt, X2, Half, SubHalf };
// A konst selection the row leaves as GX holds it.
constexpr uint8_t kKeepSel = 0xFF;
constexpr int8_t kNoPreset = -1;

struct FIn {
  uint8_t In[4];
  uint8_t Out;
  EMod Mod;
};

struct FRow {
  uint8_t Coord;
  uint16_t Map;
  uint8_t Chan;
  int8_t Preset;  // a GXTevMode, or kNoPreset for the combiners below
  FIn Color, Alpha;
  uint8_t KC = kKeepSel, KA = kKeepSel;
  uint8_t Ras = GX_TEV_SWAP0;

  constexpr FRow Konst(uint8_t InKC, uint8_t InKA) const {
    FRow R = *this;
    R.KC = InKC, R.KA = InKA;
    return R;
  }
  constexpr FRow Swap(uint8_t InRas) const {
    FRow R = *this;
    R.Ras = InRas;
    return R;
  }
};

constexpr FIn C(GXTevColorArg A, GXTevColorArg B, GXTevColorArg Cc, GXTevColorArg D, GXTevRegID Out = GX_TEVPREV,
                EMod Mod = None) {
  return {{uint8_t(A), uint8_t(B), uint8_t(Cc), uint8_t(D)}, uint8_t(Out), Mod};
}
constexpr FIn A(GXTevAlphaArg Aa, GXTevAlphaArg B, GXTevAlphaArg Cc, GXTevAlphaArg D, GXTevRegID Out = GX_TEVPREV,
                EMod Mod = None) {
  return {{uint8_t(Aa), uint8_t(B), uint8_t(Cc), uint8_t(D)}, uint8_t(Out), Mod};
}
constexpr FRow Row(GXTexCoordID Coord, uint32_t Map, GXChannelID Chan, FIn Color, FIn Alpha) {
  return {uint8_t(Coord), uint16_t(Map), uint8_t(Chan), kNoPreset, Color, Alpha};
}
constexpr FRow Preset(GXTexCoordID Coord, uint32_t Map, GXChannelID Chan, GXTevMode Mode) {
  return {uint8_t(Coord), uint16_t(Map), uint8_t(Chan), int8_t(Mode), {}, {}};
}

// Programs Rows into stages First, First + 1, ...; the stage count is left to the caller.
void ProgramRows(uint32_t First, std::initializer_list<FRow> Rows);
// Programs Rows from stage 0 and sets the stage count to their number.
inline void ProgramStages(std::initializer_list<FRow> Rows) {
  GXSetNumTevStages(uint8_t(Rows.size()));
  ProgramRows(0, Rows);
}

}  // namespace GXTevRows
