// The pixel set-ups of the skeletal characters and tanks, the terrain layers and
// the projected textures (decals, shadows and lights cast onto geometry).
#include "Engine/Actors/EngineGlobals.h"
#include "GXRender/ShaderSetUps.h"
#include "GXRender/TevStageRows.h"
#include "Platform/GX/GX.h"

using namespace GXTevRows;

namespace {

// The body's mask: map 2's alpha raised by the rank chooses map 2's colour (above
// 127) or map 1's (below 128); channel 1 lights the choice.
void SetUpBody() {
  // Clamping comes before the cast because converting a float outside 0 to 255 to a byte is
  // undefined: 300 becomes 255, -5 becomes 0, and 12.7 is cut to 12.
  const FLOAT Rank = g_CharacterRankColor.W;
  // The rank is a byte value already; it is saturated, not scaled.
  const uint8_t R = Rank >= 255.f ? 255 : (Rank > 0.f ? uint8_t(Rank) : 0);
  // Red and green are the thresholds of the two compare stages and alpha is the rank added to map
  // 2's alpha. With 127 and 128 the tests "sum > 127" and "128 > sum" are exact opposites on whole
  // numbers, so one and only one colour is chosen.
  GXSetTevKColor(GX_KCOLOR0, GXColor{127, 128, 255, R});
  // R0's alpha is what a compare stage passes on when its test holds; otherwise it passes zero.
  GXSetTevColor(GX_TEVREG0, White);
  // The sum sits in R1's alpha. The first compare writes R2's alpha so that the second can still
  // read the sum before overwriting it. The two masks then scale the colours of map 2 and map 1,
  // and R2 collects their total. With rank 40, a map 2 alpha of 100 gives 140 and picks map 2,
  // while 60 gives 100 and picks map 1. The last stages take alpha from map 0 times channel 0 and
  // double the lit colour.
  ProgramStages({
      Preset(TC1, TM1, NoCh, GX_REPLACE),
      Row(TC2, TM2, NoCh, C(cZERO, cZERO, cZERO, cTEXC, R1), A(aKONST, aZERO, aZERO, aTEXA, R1))
          .Konst(kKeepSel, GX_TEV_KASEL_K0_A),
      Row(NoTC, NoTM, NoCh, C(cZERO, cZERO, cZERO, cC1, R1), A(aA1, aKONST, aA0, aZERO, R2, Gt))
          .Konst(kKeepSel, GX_TEV_KASEL_K0_R),
      Row(NoTC, NoTM, NoCh, C(cZERO, cZERO, cZERO, cCPREV, R2), A(aKONST, aA1, aA0, aZERO, R1, Gt))
          .Konst(kKeepSel, GX_TEV_KASEL_K0_G),
      Row(NoTC, NoTM, NoCh, C(cZERO, cA2, cC1, cZERO, R1), A(aZERO, aZERO, aZERO, aZERO, R2)),
      Row(NoTC, NoTM, NoCh, C(cZERO, cA1, cC2, cC1, R2), A(aZERO, aZERO, aZERO, aZERO, R2)),
      Row(TC0, TM0, C0A0, C(cZERO, cZERO, cZERO, cCPREV), A(aZERO, aRASA, aTEXA, aZERO)),
      Row(TC0, TM0, C1A1, C(cZERO, cC2, cRASC, cZERO, PREV, X2), A(aZERO, aZERO, aZERO, aAPREV)),
  });
}

// The helmet with the head and hands mask: the vertex colour's channels whose
// part is shown add up, in alpha, into R0's alpha.
void SetUpHelmetMasked() {
  // These are switches, not weights: any value other than zero, even 0.2, shows its part in full.
  const GXColor K = {uint8_t(g_CharacterHeadHands.X != 0.f ? 255 : 0),
                     uint8_t(g_CharacterHeadHands.Y != 0.f ? 255 : 0),
                     uint8_t(g_CharacterHeadHands.Z != 0.f ? 255 : 0), 255};
  GXSetTevKColor(GX_KCOLOR0, K);
  // Each table copies one vertex colour channel into all four, alpha included, so the alpha
  // combiner can read red, green and blue as RASA in three successive stages.
  GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_RED, GX_CH_RED, GX_CH_RED, GX_CH_RED);
  GXSetTevSwapModeTable(GX_TEV_SWAP2, GX_CH_GREEN, GX_CH_GREEN, GX_CH_GREEN, GX_CH_GREEN);
  GXSetTevSwapModeTable(GX_TEV_SWAP3, GX_CH_BLUE, GX_CH_BLUE, GX_CH_BLUE, GX_CH_BLUE);
  // The three products land in PREV, R0 and R1, and two additions gather them in R0. The sum has
  // to wait there because the colour stages after it overwrite PREV's alpha; the last stage
  // fetches it back. A vertex of pure red thus gets alpha 255 when X is set and 0 when it is not.
  ProgramStages({
      Row(NoTC, NoTM, C0A0, C(cZERO, cZERO, cZERO, cZERO), A(aZERO, aRASA, aKONST, aZERO))
          .Konst(kKeepSel, GX_TEV_KASEL_K0_R)
          .Swap(GX_TEV_SWAP1),
      Row(NoTC, NoTM, C0A0, C(cZERO, cZERO, cZERO, cZERO, R0), A(aZERO, aRASA, aKONST, aZERO, R0))
          .Konst(kKeepSel, GX_TEV_KASEL_K0_G)
          .Swap(GX_TEV_SWAP2),
      Row(NoTC, NoTM, C0A0, C(cZERO, cZERO, cZERO, cZERO, R1), A(aZERO, aRASA, aKONST, aZERO, R1))
          .Konst(kKeepSel, GX_TEV_KASEL_K0_B)
          .Swap(GX_TEV_SWAP3),
      Row(NoTC, NoTM, NoCh, C(cZERO, cZERO, cZERO, cZERO), A(aAPREV, aZERO, aZERO, aA0)),
      Row(NoTC, NoTM, NoCh, C(cZERO, cZERO, cZERO, cZERO, R0), A(aAPREV, aZERO, aZERO, aA1, R0)),
      Preset(TC0, TM0, NoCh, GX_REPLACE),
      Row(TC1, TM1, C0A0, C(cCPREV, cTEXC, cRASA, cZERO), A(aZERO, aZERO, aZERO, aZERO)),
      Row(TC0, TM0, C1A1, C(cZERO, cCPREV, cRASC, cZERO, PREV, X2), A(aZERO, aZERO, aZERO, aA0)),
  });
}

// The stage that multiplies the alpha by the ramp through the fade coordinate.
constexpr FRow FadeRow(GXTexCoordID Coord, GXTexMapID Map) {
  return Row(Coord, Map, NoCh, C(cZERO, cZERO, cZERO, cCPREV), A(aZERO, aAPREV, aTEXA, aZERO));
}
// The projectors' fade stage (the ramp's alpha first).
constexpr FRow ProjectorFadeRow(GXTexCoordID Coord, GXTexMapID Map) {
  // Swapping the two factors leaves the product the same but for rounding: a ramp alpha of 128
  // turns an alpha of 200 into about 100.
  return Row(Coord, Map, NoCh, C(cZERO, cZERO, cZERO, cCPREV), A(aZERO, aTEXA, aAPREV, aZERO));
}

}  // namespace

// Returns false for an Id that is not handled here, before any state has been changed, so the
// result tells the caller whether a set-up was made.
bool SetUpCharacterPixelShader(const FPixelSetUpInputs& In, DWORD Id) {
  switch (Id) {
    case 72: case 117:  // basic, masked
      In.State.EnableFullLighting(false, false, false);
      // With the depth test moved behind texturing, a pixel dropped by the alpha test writes no
      // depth. Only the masked variant asks for it here; 72 leaves the setting as it finds it.
      if (Id == 117) GXSetZCompLoc(GX_FALSE);
      // Channel 0 supplies only alpha and channel 1 the light. Doubling makes 128 the neutral
      // light level: a texel of 200 lit by 128 stays at about 200, and brighter light can lift it
      // above its own colour.
      ProgramStages({Row(TC0, TM0, C0A0, C(cZERO, cZERO, cZERO, cTEXC), A(aZERO, aRASA, aTEXA, aZERO)),
                     Row(TC0, TM0, C1A1, C(cZERO, cCPREV, cRASC, cZERO, PREV, X2), A(aAPREV, aZERO, aZERO, aZERO))});
      return true;
    case 77: case 82:  // body basic
      In.State.EnableFullLighting(false, false, false);
      GXSetZCompLoc(GX_FALSE);
      // Map 0 is read for its alpha alone; the colour comes from map 1.
      ProgramStages({Row(TC0, TM0, C0A0, C(cZERO, cZERO, cZERO, cZERO), A(aZERO, aZERO, aZERO, aTEXA)),
                     Row(TC1, TM1, C1A1, C(cZERO, cTEXC, cRASC, cZERO, PREV, X2), A(aZERO, aZERO, aZERO, aAPREV))});
      return true;
    case 87: case 92:
      In.State.EnableFullLighting(false, false, false);
      GXSetZCompLoc(GX_FALSE);
      SetUpBody();
      return true;
    case 112:  // helmet, with the overhead light of map 17
      In.State.EnableFullLighting(false, false, true);
      GXSetZCompLoc(GX_FALSE);
      // Layers are blended in order over map 0, each covering the ones before it: map 2 and then
      // map 1 by their own alpha, map 3 by the vertex alpha. Map 0's alpha is carried along
      // unchanged until map 3's stage blends it too. Light comes last so that it affects the
      // finished mix.
      ProgramStages({Preset(TC0, TM0, NoCh, GX_REPLACE),
                     Row(TC2, TM2, NoCh, C(cCPREV, cTEXC, cTEXA, cZERO), A(aAPREV, aZERO, aZERO, aZERO)),
                     Row(TC1, TM1, NoCh, C(cCPREV, cTEXC, cTEXA, cZERO), A(aAPREV, aZERO, aZERO, aZERO)),
                     Row(TC3, TM3, C0A0, C(cCPREV, cTEXC, cRASA, cZERO), A(aAPREV, aTEXA, aRASA, aZERO)),
                     Row(TC0, TM0, C1A1, C(cZERO, cCPREV, cRASC, cZERO, PREV, X2), A(aAPREV, aZERO, aZERO, aZERO))});
      return true;
    case 107:
      In.State.EnableFullLighting(false, false, false);
      GXSetZCompLoc(GX_FALSE);
      SetUpHelmetMasked();
      return true;
    case 128: case 133: case 138:  // tanks: map 0 times map 1
      In.State.EnableFullLighting(false, false, false);
      GXSetZCompLoc(GX_FALSE);
      ProgramStages({Preset(TC0, TM0, C0A0, GX_REPLACE), Preset(TC1, TM1, C0A0, GX_MODULATE)});
      return true;
    default:
      return false;
  }
}

bool SetUpTerrainPixelShader(const FPixelSetUpInputs& In, DWORD Id) {
  // The range check bounds Layers to 1 to 4, which the map index below and the default case of the
  // switch rely on.
  if (Id < 232 || Id > 235) return false;
  const uint32_t Layers = Id - 231;
  // The layers fill maps 0 to Layers - 1, so this texture takes the next one: Id 234 has three
  // layers and puts it in map 3. The same map serves the layer weights and the distance fade,
  // through different coordinates.
  GXLoadTexObj(&gAlphaTexObj, GXTexMapID(GX_TEXMAP0 + Layers));
  GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
  GXColor Sun;
  GXColorFromFPlane(&Sun, g_SunlightColor[0]);
  // The "1 -" step of the lighting term reads this alpha as its one, so it must be 255 whatever
  // the conversion left there.
  Sun.a = 255;
  GXSetTevKColor(GX_KCOLOR0, Sun);
  GXSetTevKColor(GX_KCOLOR1, In.Ambient());

  // The lighting term: 2 (vertex + (1 - vertex . sun) ambient).
  const GXTevRegID Light = Layers <= 2 ? PREV : R2;
  // Swap tables 1 to 3 must already spread red, green and blue over the colour channels; they are
  // not loaded here. Three products and two sums form the dot product. For a vertex of grey 64, a
  // pure red sun and ambient 40 it is 64, its complement 191, and the result 2 (64 + 30) = 188.
  // These seven stages are why the layer rows start at 7. Three or more layers use PREV as
  // scratch, so their light is kept in R2.
  ProgramRows(0, {
      Row(NoTC, NoTM, C0A0, C(cZERO, cRASC, cKONST, cZERO), A(aZERO, aZERO, aZERO, aZERO))
          .Konst(GX_TEV_KCSEL_K0_R, kKeepSel).Swap(GX_TEV_SWAP1),
      Row(NoTC, NoTM, C0A0, C(cZERO, cRASC, cKONST, cZERO, R0), A(aZERO, aZERO, aZERO, aZERO))
          .Konst(GX_TEV_KCSEL_K0_G, kKeepSel).Swap(GX_TEV_SWAP2),
      Row(NoTC, NoTM, C0A0, C(cZERO, cRASC, cKONST, cZERO, R1), A(aZERO, aZERO, aZERO, aZERO))
          .Konst(GX_TEV_KCSEL_K0_B, kKeepSel).Swap(GX_TEV_SWAP3),
      Row(NoTC, NoTM, NoCh, C(cCPREV, cZERO, cZERO, cC0), A(aZERO, aZERO, aZERO, aZERO)),
      Row(NoTC, NoTM, NoCh, C(cCPREV, cZERO, cZERO, cC1), A(aZERO, aZERO, aZERO, aZERO)),
      Row(NoTC, NoTM, NoCh, C(cCPREV, cZERO, cZERO, cKONST, PREV, Sub), A(aZERO, aZERO, aZERO, aZERO))
          .Konst(GX_TEV_KCSEL_K0_A, kKeepSel),
      Row(NoTC, NoTM, C0A0, C(cZERO, cCPREV, cKONST, cRASC, Light, X2), A(aZERO, aZERO, aZERO, aZERO, Light))
          .Konst(GX_TEV_KCSEL_K1, kKeepSel),
  });

  // Four layers use every generator and have no fade stage.
  const bool bFade = In.DistanceFade() && Layers < 4;
  switch (Layers) {
    case 1:
      // ProgramRows is given only a start index, so the count is set by hand: 7 lighting stages, 2
      // layer stages and perhaps the fade. It must change with the rows, or stages are left out or
      // run with stale settings.
      GXSetNumTevStages(bFade ? 10 : 9);
      ProgramRows(7, {Row(TC0, TM0, NoCh, C(cZERO, cCPREV, cTEXC, cZERO), A(aZERO, aZERO, aZERO, aZERO)),
                      Row(TC1, TM1, NoCh, C(cZERO, cZERO, cZERO, cCPREV), A(aZERO, aZERO, aZERO, aTEXA))});
      if (bFade) ProgramRows(9, {FadeRow(TC2, TM1)});
      break;
    case 2:
      GXSetNumTevStages(bFade ? 11 : 10);
      // Both layers are lit from PREV, which stays intact because the results go to R0 and R1. The
      // weight then favours the first layer: 255 shows only map 0, 0 only map 1, and 64 about a
      // quarter of map 0.
      ProgramRows(7, {Row(TC0, TM0, NoCh, C(cZERO, cCPREV, cTEXC, cZERO, R0), A(aZERO, aZERO, aZERO, aZERO, R0)),
                      Row(TC1, TM1, NoCh, C(cZERO, cCPREV, cTEXC, cZERO, R1), A(aZERO, aZERO, aZERO, aZERO, R1)),
                      Row(TC2, TM2, NoCh, C(cC1, cC0, cTEXA, cZERO), A(aZERO, aZERO, aZERO, aKONST))
                          .Konst(GX_TEV_KCSEL_K0_A, kKeepSel)});
      if (bFade) ProgramRows(10, {FadeRow(TC4, TM2)});
      break;
    case 3:
      GXSetNumTevStages(bFade ? 14 : 13);
      // Stages work in pairs: one lights a layer into PREV, the next scales it by its weight and
      // adds it to R0. The first pair adds nothing, which discards the lighting leftovers in R0,
      // and the last writes PREV because the final stage must output there. Nothing normalises the
      // weights, so brightness holds only if they add up to about 255, such as 128, 64 and 63.
      ProgramRows(7, {Row(TC0, TM0, NoCh, C(cZERO, cC2, cTEXC, cZERO), A(aZERO, aZERO, aZERO, aZERO)),
                      Row(TC3, TM3, NoCh, C(cZERO, cCPREV, cTEXA, cZERO, R0), A(aZERO, aZERO, aZERO, aZERO, R0)),
                      Row(TC1, TM1, NoCh, C(cZERO, cC2, cTEXC, cZERO), A(aZERO, aZERO, aZERO, aZERO)),
                      Row(TC4, TM3, NoCh, C(cZERO, cCPREV, cTEXA, cC0, R0), A(aZERO, aZERO, aZERO, aZERO, R0)),
                      Row(TC2, TM2, NoCh, C(cZERO, cC2, cTEXC, cZERO), A(aZERO, aZERO, aZERO, aZERO)),
                      Row(TC5, TM3, NoCh, C(cZERO, cCPREV, cTEXA, cC0), A(aZERO, aZERO, aZERO, aKONST))
                          .Konst(GX_TEV_KCSEL_K0_A, kKeepSel)});
      if (bFade) ProgramRows(13, {FadeRow(TC6, TM3)});
      break;
    default:
      GXSetNumTevStages(15);
      ProgramRows(7, {Row(TC0, TM0, NoCh, C(cZERO, cC2, cTEXC, cZERO), A(aZERO, aZERO, aZERO, aZERO)),
                      Row(TC4, TM4, NoCh, C(cZERO, cCPREV, cTEXA, cZERO, R0), A(aZERO, aZERO, aZERO, aZERO, R0)),
                      Row(TC1, TM1, NoCh, C(cZERO, cC2, cTEXC, cZERO), A(aZERO, aZERO, aZERO, aZERO)),
                      Row(TC5, TM4, NoCh, C(cZERO, cCPREV, cTEXA, cC0, R0), A(aZERO, aZERO, aZERO, aZERO, R0)),
                      Row(TC2, TM2, NoCh, C(cZERO, cC2, cTEXC, cZERO), A(aZERO, aZERO, aZERO, aZERO)),
                      Row(TC6, TM4, NoCh, C(cZERO, cCPREV, cTEXA, cC0, R0), A(aZERO, aZERO, aZERO, aZERO, R0)),
                      Row(TC3, TM3, NoCh, C(cZERO, cC2, cTEXC, cZERO), A(aZERO, aZERO, aZERO, aZERO)),
                      Row(TC7, TM4, NoCh, C(cZERO, cCPREV, cTEXA, cC0), A(aZERO, aZERO, aZERO, aKONST))
                          .Konst(GX_TEV_KCSEL_K0_A, kKeepSel)});
      break;
  }
  return true;
}

bool SetUpProjectorPixelShader(const FPixelSetUpInputs& In, DWORD Id) {
  // The order matters: the unmasked forms must stay at or before Shadow, since a comparison below
  // uses that to tell them from the masked ones.
  enum EForm { Default, DefaultClipped, Lit, LitClipped, Shadow, DefaultMasked, DefaultMaskedClipped, LitMasked,
               LitMaskedClipped, ShadowMasked };
  EForm Form;
  switch (Id) {
    case 10: case 22: case 26: case 30: case 35: Form = Default; break;
    case 16: Form = DefaultClipped; break;
    case 12: case 24: case 32: case 36: Form = Lit; break;
    case 18: Form = LitClipped; break;
    case 14: case 20: case 28: case 34: case 37: Form = Shadow; break;
    case 9: case 21: case 25: case 29: Form = DefaultMasked; break;
    case 15: Form = DefaultMaskedClipped; break;
    case 11: case 23: case 31: Form = LitMasked; break;
    case 17: Form = LitMaskedClipped; break;
    case 13: case 19: case 27: case 33: Form = ShadowMasked; break;
    default: return false;
  }
  // Fogged projections fade towards neutral grey, not the scene's fog colour.
  if ((Form == Default || Form == DefaultClipped || Form == DefaultMasked) && In.DistanceFog())
    GXSetFogColor(GXColor{128, 128, 128, 255});
  if (Form <= Shadow) GXSetZCompLoc(GX_FALSE);
  // Only Default, Shadow and ShadowMasked act on this; the other forms have a fixed number of
  // stages.
  const bool bFade = In.DistanceFade();
  // The masked forms' second stage: the surface's alpha multiplies the projection's.
  const FRow Mask = Row(TC0, TM0, C0A0, C(cZERO, cZERO, cZERO, cCPREV), A(aZERO, aTEXA, aAPREV, aZERO));
  const FRow PlainTexel = Row(TC0, TM0, NoCh, C(cZERO, cZERO, cZERO, cTEXC), A(aZERO, aZERO, aZERO, aTEXA));
  switch (Form) {
    case Default:
    case Shadow:
      GXSetNumTevStages(bFade ? 2 : 1);
      ProgramRows(0, {Form == Default ? Preset(TC0, TM0, NoCh, GX_REPLACE) : PlainTexel});
      if (bFade) {
        // The ramp takes the first map the form leaves free: map 1 here, map 2 for the masked
        // shadow.
        GXLoadTexObj(&gAlphaTexObj, GX_TEXMAP1);
        ProgramRows(1, {ProjectorFadeRow(TC1, TM1)});
      }
      break;
    case DefaultClipped:
      ProgramStages({Row(TC0, TM0, C0A0, C(cZERO, cZERO, cZERO, cTEXC), A(aZERO, aZERO, aZERO, aTEXA))});
      break;
    case Lit:
      // Halving applies to alpha alone, so a texel alpha of 200 leaves as 100 with its colour
      // untouched.
      ProgramStages({Row(TC0, TM0, C0A0, C(cZERO, cZERO, cZERO, cTEXC), A(aZERO, aZERO, aZERO, aTEXA, PREV, Half))});
      break;
    case LitClipped:
      ProgramStages({Row(TC0, TM0, C0A0, C(cZERO, cTEXC, cRASC, cZERO, PREV, X2), A(aZERO, aTEXA, aRASA, aZERO))});
      break;
    case DefaultMasked:
      // In the masked forms the surface holds map 0 and the projection moves to map 1. The
      // projection's stage must run first, because Mask multiplies the alpha it finds in PREV.
      ProgramStages({Preset(TC1, TM1, NoCh, GX_REPLACE), Mask});
      break;
    case DefaultMaskedClipped:
      // The vertex colour is not doubled in this form, so a vertex value of 128 halves the
      // projection instead of leaving it as it is.
      ProgramStages({Row(TC1, TM1, C0A0, C(cZERO, cTEXC, cRASC, cZERO), A(aZERO, aZERO, aZERO, aTEXA)), Mask});
      break;
    case LitMasked:
      ProgramStages({Preset(TC1, TM1, C0A0, GX_REPLACE), Mask});
      break;
    case LitMaskedClipped:
      // Lit by the vertex colour and doubled, as the unmasked clipped lit form.
      ProgramStages(
          {Row(TC1, TM1, C0A0, C(cZERO, cTEXC, cRASC, cZERO, PREV, X2), A(aZERO, aZERO, aZERO, aTEXA)), Mask});
      break;
    case ShadowMasked:
      GXSetNumTevStages(bFade ? 3 : 2);
      ProgramRows(0, {Preset(TC1, TM1, NoCh, GX_REPLACE),
                      Row(TC0, TM0, NoCh, C(cZERO, cZERO, cZERO, cCPREV), A(aZERO, aTEXA, aAPREV, aZERO))});
      if (bFade) {
        GXLoadTexObj(&gAlphaTexObj, GX_TEXMAP2);
        ProgramRows(2, {ProjectorFadeRow(TC2, TM2)});
      }
      break;
  }
  return true;
}
