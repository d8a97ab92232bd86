// Shader ids as GX set-ups. GX runs no shader programs: a pass's pixel shader id
// chooses a fixed texture-environment set-up (with the pass's depth, alpha-test,
// blend, cull and fog states, and the colour channels), its vertex shader id a
// fixed set of texture-coordinate generators. Ids without a set-up draw flat red.
// This file holds the common part, the fallback and the world and effect set-ups.
#include "GXRender/ShaderSetUps.h"

#include "Engine/Actors/EngineGlobals.h"
#include "Engine/Render/RenderTuning.h"
#include "GXRender/GXRenderDevice.h"
#include "GXRender/PostEffect.h"
#include "GXRender/RenderLimits.h"
#include "GXRender/TevStageRows.h"
#include "Platform/GX/GX.h"

#include <cmath>

using namespace GXTevRows;

namespace {

// The highest shader id the set-ups know; every id above it takes the fallback.
constexpr DWORD kMaxShaderId = 236;

GXColor ToGXColor(FColor C) { return GXColor{C.R, C.G, C.B, C.A}; }

// Flat red: one unlit channel whose material colour is red, passed through one stage.
void SetUpFallbackPixelShader() {
  // Undoes the two-channel default of CommitPixelShader. With lighting off and the material taken
  // from the register, vertex colours have no influence; the pass's depth, alpha-test and blend
  // states stay as committed.
  GXSetNumChans(1);
  GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
  GXSetChanAmbColor(GX_COLOR0A0, Black);
  GXSetChanMatColor(GX_COLOR0A0, GXColor{255, 0, 0, 255});
  ProgramStages({Preset(TC0, TM0, C0A0, GX_PASSCLR)});
}

void FogOff() { GXSetFog(GX_FOG_NONE, 0.f, 1.f, NEAR_CLIPPING_PLANE, FAR_CLIPPING_PLANE, Black); }

// Additive passes fade to nothing in fog.
void BlackFogWhenAdditive(const FGXDeferredState& State) {
  // An additive pass adds its fogged colour to the frame, so any fog colour but black would
  // brighten it. Only the colour changes here, which is why this has to run after
  // CommitPixelShader has set the fog.
  if (State.Pending.SrcFactor == GX_BL_ONE) GXSetFogColor(Black);
}

// The alpha-fog blend of the particles, programmed at stages First and First + 1:
// the texel mixed towards the transparent colour by the transparent factor, then
// towards grey by the override alpha.
void ProgramParticleAlphaFog(const FPixelSetUpInputs& In, uint32_t First) {
  // The caller must have set the stage count to at least First + 2, as ProgramRows does not.
  // Register 0 and constant colours 0 and 1 are overwritten.
  GXColor Factor, Color;
  GXColorFromFPlane(&Factor, g_TransparentFactor);
  GXColorFromFPlane(&Color, g_TransparentColor);
  GXSetTevKColor(GX_KCOLOR0, Factor);
  GXSetTevColor(GX_TEVREG0, Color);
  GXSetTevKColor(GX_KCOLOR1, GXColor{128, 128, 128, In.Saved ? In.Saved->OverrideAlpha : BYTE(255)});
  // A stage computes d + (1 - c) * a + c * b from its inputs a, b, c, d. The first row puts its
  // mix in register 0 and leaves the incoming colour in PREV, so the second can blend the two by
  // the alpha of constant 1: 255 gives the incoming colour, 0 the full mix. Colour and alpha use
  // different factors in the first row, the A and B components of constant 0.
  ProgramRows(First, {Row(NoTC, NoTM, NoCh, C(cCPREV, cC0, cKONST, cZERO, R0), A(aAPREV, aA0, aKONST, aZERO, R0))
                          .Konst(GX_TEV_KCSEL_K0_A, GX_TEV_KASEL_K0_B),
                      Row(NoTC, NoTM, NoCh, C(cC0, cCPREV, cKONST, cZERO), A(aA0, aAPREV, aKONST, aZERO))
                          .Konst(GX_TEV_KCSEL_K1_A, GX_TEV_KASEL_K1_A)});
}

// Static mesh basic (144, 168, 198) and lightmapped (188, 193, 206): channel 1
// lit, the fade ramp (when there is a distance-fade value) in RampMap.
void SetUpStaticMesh(const FPixelSetUpInputs& In, bool bLightmapped, GXTexMapID RampMap, GXTexCoordID RampCoord) {
  In.State.EnableFullLighting(false, false, false);
  // The last stage multiplies the texel's alpha by register 0's alpha. With a fade the lit stage
  // overwrites that alpha from the ramp, so the override alpha is put there only without one.
  In.SetGrayR0(true);
  const bool bFade = In.DistanceFade();
  if (bFade) GXLoadTexObj(&gAlphaTexObj, RampMap);
  // The fade changes only this row, so the number of stages stays the same. Both forms add the lit
  // channel 1 to the vertex colour passed on by the first stage.
  const FRow Lit = bFade ? Row(RampCoord, RampMap, C1A1, C(cCPREV, cZERO, cZERO, cRASC), A(aZERO, aZERO, aZERO, aTEXA, R0))
                         : Row(TC0, NoTM, C1A1, C(cCPREV, cZERO, cZERO, cRASC), A(aKONST, aZERO, aZERO, aZERO));
  if (!bLightmapped) {
    // The product is doubled so that mid-grey light leaves the texture as it is: a light of 128
    // gives 2 * 128 / 255, about 1.
    ProgramStages({Preset(TC0, NoTM, C0A0, GX_PASSCLR), Lit,
                   Row(TC0, TM0, NoCh, C(cZERO, cCPREV, cTEXC, cZERO, PREV, X2), A(aZERO, aA0, aTEXA, aZERO))});
  } else {
    // The light map occupies map and coordinate 1, which is why the lightmapped callers pass the
    // ramp in slot 2.
    ProgramStages({Preset(TC0, NoTM, C0A0, GX_PASSCLR), Lit,
                   Row(TC1, TM1, C0A0, C(cZERO, cTEXC, cCPREV, cZERO), A(aZERO, aZERO, aZERO, aZERO)),
                   Row(TC0, TM0, NoCh, C(cZERO, cTEXC, cCPREV, cZERO, PREV, X2), A(aZERO, aTEXA, aA0, aZERO))});
  }
}

// The world and effect set-ups; false for an id that is not one of them.
bool SetUpWorldPixelShader(const FPixelSetUpInputs& In, DWORD Id) {
  // Runs on top of the defaults CommitPixelShader has just programmed, so each case sets only what
  // differs from them. An unknown id returns false before any GX call, leaving the defaults intact
  // for the next family.
  FGXDeferredState& State = In.State;
  switch (Id) {
    case 2:  // lighting only
      ProgramStages({Preset(TC1, TM1, C0A0, GX_REPLACE)});
      return true;
    case 3:  // lightmapped
      ProgramStages({Preset(TC1, TM1, NoCh, GX_REPLACE),
                     Row(TC0, TM0, NoCh, C(cZERO, cTEXC, cCPREV, cZERO, PREV, X2), A(aZERO, aTEXA, aAPREV, aZERO))});
      return true;
    case 4: case 5: case 47: case 143: case 231: case 236:  // colour only
      ProgramStages({Preset(TC0, Off, C0A0, GX_PASSCLR)});
      return true;
    case 6: case 7: case 8:  // decorations
      // Moves the depth test behind texturing, so texels the alpha test rejects do not write
      // depth. The same call serves this purpose in the cases below.
      GXSetZCompLoc(GX_FALSE);
      GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
      // Nothing here sets register 0, so it holds the white from CommitPixelShader: the texel's
      // colour is simply doubled and clamped, 100 becoming 200 and 200 becoming 255.
      ProgramStages({Row(TC0, TM0, NoCh, C(cZERO, cC0, cTEXC, cZERO, PREV, X2), A(aZERO, aA0, aTEXA, aZERO))});
      return true;
    case 39:  // water surface: the vertex colour's alpha through swap 1
      // Replaces the default table 1; the next CommitPixelShader loads the default again, so the
      // change lasts for this pass only.
      GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_RED, GX_CH_ALPHA, GX_CH_ALPHA, GX_CH_ALPHA);
      // The second stage halves the sum of both textures: 100 and 200 average to 150. Its alpha is
      // zero.
      ProgramStages({Preset(TC0, TM0, C0A0, GX_REPLACE).Swap(GX_TEV_SWAP1),
                     Row(TC1, TM1, C0A0, C(cCPREV, cZERO, cZERO, cTEXC, PREV, Half), A(aZERO, aZERO, aZERO, aZERO, PREV, Half))
                         .Swap(GX_TEV_SWAP1)});
      FogOff();
      return true;
    case 40:  // screen basic
      ProgramStages({Preset(TC0, TM0, C0A0, GX_MODULATE)});
      GXSetZCompLoc(GX_FALSE);
      return true;
    case 41:  // black-and-white blend over the frame copied into the render target
      OrbPostEffect::GetOrbPostEffectSingleton().LoadCachedGXTexture(State.Device ? &State.Device->RenderInterface : nullptr,
                                                       GX_TEXMAP1);
      GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_NOOP);
      // The first texture supplies only alpha, which the vertex alpha scales; the colour is the
      // copied frame alone. The blend mode set above then fades that frame over what is already
      // drawn.
      ProgramStages({Row(TC0, TM0, NoCh, C(cZERO, cZERO, cZERO, cZERO), A(aZERO, aZERO, aZERO, aTEXA)),
                     Row(TC1, TM1, C0A0, C(cZERO, cZERO, cZERO, cTEXC), A(aZERO, aRASA, aAPREV, aZERO))});
      return true;
    case 48: case 49:  // blended particles
      if (In.AlphaFog()) GXSetNumTevStages(5);
      else GXSetNumTevStages(3);
      // Both textures are read at coordinate 0. Channel 1's alpha chooses between them, 1 showing
      // map 0 and 0 showing map 1, and the last stage multiplies by the vertex colour.
      ProgramRows(0, {Preset(TC0, TM0, NoCh, GX_REPLACE),
                      Row(TC0, TM1, C1A1, C(cTEXC, cCPREV, cRASA, cZERO), A(aTEXA, aAPREV, aRASA, aZERO)),
                      Row(NoTC, NoTM, C0A0, C(cZERO, cCPREV, cRASC, cZERO), A(aZERO, aAPREV, aRASA, aZERO))});
      if (In.AlphaFog()) ProgramParticleAlphaFog(In, 3);
      GXSetZCompLoc(GX_FALSE);
      BlackFogWhenAdditive(State);
      return true;
    case 50: case 51:  // particles never write depth
      // Keeps the pass's compare but overrides its depth write, so overlapping translucent
      // particles do not hide one another.
      GXSetZMode(GXBool(State.Pending.ZCompareEnable), GXCompare(State.Pending.ZCompareFunc), GX_FALSE);
      GXSetNumTevStages(In.AlphaFog() ? 3 : 1);
      ProgramRows(0, {Preset(TC0, TM0, C0A0, GX_MODULATE)});
      if (In.AlphaFog()) ProgramParticleAlphaFog(In, 1);
      BlackFogWhenAdditive(State);
      return true;
    case 56:  // wires
      ProgramStages({Row(TC0, TM0, C0A0, C(cZERO, cZERO, cZERO, cTEXC), A(aZERO, aTEXA, aRASA, aZERO))});
      GXSetZCompLoc(GX_FALSE);
      return true;
    case 144: case 168: case 198:
      // Id 198 keeps the early depth test; in the lightmapped group below only 193 gives it up.
      if (Id != 198) GXSetZCompLoc(GX_FALSE);
      SetUpStaticMesh(In, false, GX_TEXMAP1, GX_TEXCOORD1);
      return true;
    case 188: case 193: case 206:
      if (Id == 193) GXSetZCompLoc(GX_FALSE);
      SetUpStaticMesh(In, true, GX_TEXMAP2, GX_TEXCOORD2);
      return true;
    case 154: case 155:  // command ring
      GXSetTevColor(GX_TEVREG0, Gray);
      ProgramStages({Row(TC0, TM0, C0A0, C(cZERO, cTEXC, cC0, cZERO, PREV, X2), A(aZERO, aZERO, aZERO, aTEXA))});
      GXSetZCompLoc(GX_FALSE);
      return true;
    case 158: case 163:  // detailed
      State.EnableFullLighting(false, false, false);
      In.SetGrayR0(false);
      GXSetZCompLoc(GX_FALSE);
      // The detail texture is doubled as it multiplies, so a detail texel of 128 leaves the base
      // nearly unchanged and brighter or darker ones push it either way. The lit channel is
      // applied the same way last.
      ProgramStages({Row(TC0, TM0, NoCh, C(cZERO, cZERO, cZERO, cTEXC), A(aZERO, aZERO, aZERO, aTEXA)),
                     Row(TC1, TM1, NoCh, C(cZERO, cCPREV, cTEXC, cZERO, PREV, X2), A(aZERO, aZERO, aZERO, aAPREV, PREV, X2)),
                     Row(NoTC, NoTM, C1A1, C(cZERO, cRASC, cCPREV, cZERO, PREV, X2), A(aZERO, aAPREV, aA0, aZERO))});
      return true;
    case 205:  // placement target
      In.SetGrayR0(false);
      // Full lighting is not enabled here, so channel 1 still carries the specular vertex colour,
      // which is added to the diffuse one before texturing.
      ProgramStages({Preset(TC0, TM0, C0A0, GX_PASSCLR),
                     Row(TC0, TM0, C1A1, C(cCPREV, cZERO, cZERO, cRASC), A(aZERO, aAPREV, aA0, aZERO)),
                     Row(TC0, TM0, NoCh, C(cZERO, cCPREV, cTEXC, cZERO, PREV, X2), A(aZERO, aAPREV, aTEXA, aZERO))});
      return true;
    case 211:  // road
      State.EnableFullLighting(false, false, false);
      In.SetGrayR0(false);
      // The first stage spends its alpha multiplication on register 0 and the texel, so channel
      // 1's alpha needs a second stage that only passes the colour on.
      ProgramStages({Row(TC0, TM0, C1A1, C(cZERO, cRASC, cTEXC, cZERO, PREV, X2), A(aZERO, aA0, aTEXA, aZERO)),
                     Row(NoTC, NoTM, C1A1, C(cZERO, cZERO, cZERO, cCPREV), A(aZERO, aAPREV, aRASA, aZERO))});
      return true;
    case 216: case 218:  // sky 2x
      In.SetGrayR0(false);
      GXSetZCompLoc(GX_FALSE);
      ProgramStages({Preset(TC1, TM1, NoCh, GX_REPLACE),
                     Row(TC0, TM0, NoCh, C(cZERO, cTEXC, cCPREV, cZERO, PREV, X2), A(aZERO, aTEXA, aA0, aZERO))});
      return true;
    case 217: case 223:  // sky
      if (Id == 223) FogOff();
      // Map 2 serves as a mask: its alpha stays in PREV while the second stage replaces the colour
      // with map 0, then the third mixes towards map 1 by it. A mask of 0 shows map 0, 1 shows map
      // 1.
      ProgramStages({Preset(TC2, TM2, NoCh, GX_REPLACE),
                     Row(TC0, TM0, NoCh, C(cTEXC, cZERO, cZERO, cZERO), A(aAPREV, aZERO, aZERO, aZERO)),
                     Row(TC1, TM1, NoCh, C(cCPREV, cTEXC, cAPREV, cZERO), A(aAPREV, aTEXA, aAPREV, aZERO))});
      return true;
    case 220:  // sky terrain layered
      In.SetGrayR0(false);
      // Map 1 is laid over map 0 by its own alpha, then maps 2 and 3 multiply the result, doubled
      // each time. The output alpha comes from map 3 and register 0 only.
      ProgramStages({Preset(TC0, TM0, NoCh, GX_REPLACE),
                     Row(TC1, TM1, NoCh, C(cCPREV, cTEXC, cTEXA, cZERO), A(aTEXA, aZERO, aZERO, aZERO)),
                     Row(TC2, TM2, NoCh, C(cZERO, cTEXC, cCPREV, cZERO, PREV, X2), A(aTEXA, aZERO, aZERO, aZERO)),
                     Row(TC3, TM3, NoCh, C(cZERO, cTEXC, cCPREV, cZERO, PREV, X2), A(aZERO, aTEXA, aA0, aZERO))});
      return true;
    case 221: {  // sky terrain 2x, faded through the ramp in map 3
      In.SetGrayR0(true);
      const bool bFade = In.DistanceFade();
      GXSetNumTevStages(bFade ? 4 : 3);
      ProgramRows(0, {Preset(TC0, TM0, NoCh, GX_REPLACE),
                      Row(TC1, TM1, NoCh, C(cZERO, cTEXC, cCPREV, cZERO, PREV, X2), A(aTEXA, aZERO, aZERO, aZERO)),
                      Row(TC2, TM2, NoCh, C(cZERO, cTEXC, cCPREV, cZERO, PREV, X2), A(aZERO, aTEXA, aA0, aZERO))});
      // The fade is an extra stage that multiplies only alpha by the ramp. The stage count chosen
      // above must agree with this test.
      if (bFade) {
        GXLoadTexObj(&gAlphaTexObj, GX_TEXMAP3);
        ProgramRows(3, {Row(TC3, TM3, NoCh, C(cZERO, cZERO, cZERO, cCPREV), A(aZERO, aTEXA, aAPREV, aZERO))});
      }
      return true;
    }
    case 226: {  // bumped water: stages 0 and 1 build the offset that bumps stage 2's look-up
      State.EnableFullLighting(false, false, false);
      GXSetNumIndStages(1);
      GXSetIndTexOrder(GX_INDTEXSTAGE0, GX_TEXCOORD0, GX_TEXMAP0);
      GXSetIndTexCoordScale(GX_INDTEXSTAGE0, GX_ITS_1, GX_ITS_1);
      // GXSetTevIndBumpST occupies three consecutive stages from stage 0. The first two rows below
      // must therefore stay first and without a texture, feeding coordinates 1 and 2 to the
      // offset, with the bumped look-up directly after them.
      GXSetTevIndBumpST(GX_TEVSTAGE0, GX_INDTEXSTAGE0, GX_ITM_0);
      // The bumped texel waits in register 0 while the next two stages build the lit, doubled base
      // colour and carry channel 1's alpha along in PREV. The last stage mixes towards the bumped
      // texel by that alpha and outputs the vertex alpha.
      ProgramStages({Preset(TC1, Off, NoCh, GX_PASSCLR), Preset(TC2, Off, NoCh, GX_PASSCLR),
                     Row(TC3, TM3, NoCh, C(cZERO, cZERO, cZERO, cTEXC, R0), A(aZERO, aZERO, aZERO, aZERO)),
                     Row(TC4, TM0, C1A1, C(cZERO, cZERO, cZERO, cRASC), A(aZERO, aZERO, aZERO, aRASA)),
                     Row(NoTC, NoTM, C0A0, C(cZERO, cRASC, cCPREV, cZERO, PREV, X2), A(aZERO, aZERO, aZERO, aAPREV)),
                     Row(NoTC, NoTM, C0A0, C(cCPREV, cC0, cAPREV, cZERO), A(aZERO, aZERO, aZERO, aRASA))});
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

// Writes consecutive stages from First on and does not touch the stage count, so callers that add
// rows in several steps set the count themselves.
void GXTevRows::ProgramRows(uint32_t First, std::initializer_list<FRow> Rows) {
  // A row's Mod indexes both tables together: entry 3 adds and doubles, entry 4 adds and halves.
  // The tables must keep the same order and length.
  static constexpr GXTevOp kOp[] = {GX_TEV_ADD, GX_TEV_SUB, GX_TEV_COMP_A8_GT, GX_TEV_ADD, GX_TEV_ADD, GX_TEV_SUB};
  static constexpr GXTevScale kScale[] = {GX_CS_SCALE_1, GX_CS_SCALE_1, GX_CS_SCALE_1, GX_CS_SCALE_2, GX_CS_DIVIDE_2,
                                           GX_CS_DIVIDE_2};
  uint32_t N = First;
  for (const FRow& R : Rows) {
    const GXTevStageID Stage = GXTevStageID(N++);
    GXSetTevOrder(Stage, GXTexCoordID(R.Coord), R.Map, GXChannelID(R.Chan));
    // A preset programs the inputs and operations of both colour and alpha, so the row's own ones
    // are ignored.
    if (R.Preset != kNoPreset) {
      GXSetTevOp(Stage, GXTevMode(R.Preset));
    } else {
      const FIn& Cl = R.Color;
      const FIn& Al = R.Alpha;
      GXSetTevColorIn(Stage, GXTevColorArg(Cl.In[0]), GXTevColorArg(Cl.In[1]), GXTevColorArg(Cl.In[2]),
                      GXTevColorArg(Cl.In[3]));
      GXSetTevColorOp(Stage, kOp[Cl.Mod], GX_TB_ZERO, kScale[Cl.Mod], GX_TRUE, GXTevRegID(Cl.Out));
      GXSetTevAlphaIn(Stage, GXTevAlphaArg(Al.In[0]), GXTevAlphaArg(Al.In[1]), GXTevAlphaArg(Al.In[2]),
                      GXTevAlphaArg(Al.In[3]));
      GXSetTevAlphaOp(Stage, kOp[Al.Mod], GX_TB_ZERO, kScale[Al.Mod], GX_TRUE, GXTevRegID(Al.Out));
    }
    // A row without a selection inherits whatever constant the stage used last, as
    // CommitPixelShader does not reset these. A row whose result depends on the constant has to
    // name its own.
    if (R.KC != kKeepSel) GXSetTevKColorSel(Stage, GXTevKColorSel(R.KC));
    if (R.KA != kKeepSel) GXSetTevKAlphaSel(Stage, GXTevKAlphaSel(R.KA));
    // Swap 0 is skipped because CommitPixelShader has already put every stage back to it.
    if (R.Ras != GX_TEV_SWAP0) GXSetTevSwapMode(Stage, GXTevSwapSel(R.Ras), GX_TEV_SWAP0);
  }
}

// Scales 0 ... 1 to bytes, cutting off the fraction: 0.5 gives 127. Values above 1 give 255 and
// negative ones 0; clamping comes before the cast because converting an out-of-range float to a
// byte is undefined.
void GXColorFromFPlane(GXColor* Out, const FPlane& Plane) {
  auto Byte = [](FLOAT X) -> uint8_t {
    const FLOAT V = 255.f * X;
    // NaN reads as 0.
    return V >= 255.f ? 255 : (V > 0.f ? uint8_t(V) : 0);
  };
  *Out = GXColor{Byte(Plane.X), Byte(Plane.Y), Byte(Plane.Z), Byte(Plane.W)};
}

// Pass true when the set-up takes its fade from the ramp: the override alpha is then left out
// while a distance fade is active, so the two are not combined.
void FPixelSetUpInputs::SetGrayR0(bool bOnlyWithoutFade) const {
  GXColor C = Gray;
  if (AlphaFog() && !(bOnlyWithoutFade && DistanceFade())) C.a = Saved->OverrideAlpha;
  GXSetTevColor(GX_TEVREG0, C);
}

// Programs a full set of defaults from the pending pass, then lets the set-up for the shader id
// change what it needs. The order matters, since set-ups overwrite depth, blend, fog and swap
// state. It reads the committed colour flags, so the vertex streams have to be committed first.
void FGXDeferredState::CommitPixelShader() {
  Committed.PixelShaderId = Pending.PixelShaderId;
  const FGXRenderInterface::FGXSavedState* const Saved = Device ? Device->RenderInterface.CurrentSavedState : nullptr;
  const FGXMaterialState* const LastPass = Device ? Device->RenderInterface.LastAppliedPass : nullptr;

  // Channel 0 carries the diffuse vertex colour, channel 1 the specular one; each
  // is white where the streams have none.
  GXSetNumChans(2);
  GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, Committed.HasColor0 ? GX_SRC_VTX : GX_SRC_REG, GX_LIGHT_NULL,
                GX_DF_NONE, GX_AF_NONE);
  GXSetChanCtrl(GX_COLOR1A1, GX_FALSE, GX_SRC_REG, Committed.HasColor1 ? GX_SRC_VTX : GX_SRC_REG, GX_LIGHT_NULL,
                GX_DF_NONE, GX_AF_NONE);
  // Both channels are unlit at this point, so the ambient colour has no effect until a set-up
  // turns on lighting.
  const FColor Ambient = Saved ? Saved->AmbientLight : FColor(0, 0, 0, 255);
  GXSetChanAmbColor(GX_COLOR0A0, Black);
  GXSetChanMatColor(GX_COLOR0A0, White);
  GXSetChanAmbColor(GX_COLOR1A1, GXColor{Ambient.R, Ambient.G, Ambient.B, 255});
  GXSetChanMatColor(GX_COLOR1A1, White);
  GXSetTevColor(GX_TEVREG0, White);
  GXSetTevColor(GX_TEVREG1, White);
  GXSetTevColor(GX_TEVREG2, White);

  // The pass's pixel states; depth is tested before texturing unless a set-up
  // needs alpha-tested texels first.
  GXSetZCompLoc(GX_TRUE);
  GXSetZMode(GXBool(Pending.ZCompareEnable), GXCompare(Pending.ZCompareFunc), GXBool(Pending.ZUpdateEnable));
  // The second compare is GX_NEVER joined by OR, so the first alone decides. With the test off,
  // both pass.
  if (Pending.AlphaTestEnable)
    GXSetAlphaCompare(GXCompare(Pending.AlphaCompareFunc), uint8_t(Pending.AlphaRef), GX_AOP_OR, GX_NEVER, 0);
  else
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_OR, GX_ALWAYS, 0);
  GXSetBlendMode(GXBlendMode(Pending.BlendType), GXBlendFactor(Pending.SrcFactor), GXBlendFactor(Pending.DstFactor),
                 GXLogicOp(Pending.LogicOp));
  GXSetCullMode(GXCullMode(Pending.CullMode));

  // Distance fog towards the pass's own fog colour when it overrides the scene's;
  // without distance fog the fog stays as the render interface last set it.
  if (Saved && (Saved->FogFlags & FGXRenderInterface::FGXSavedState::DistanceFogOn)) {
    const FColor FogColor = LastPass && LastPass->OverrideFogColor ? LastPass->FogColor : Saved->DistanceFogColor;
    GXSetFog(GX_FOG_PERSP_LIN, Saved->DistanceFogStart, Saved->DistanceFogEnd, NEAR_CLIPPING_PLANE,
             FAR_CLIPPING_PLANE, ToGXColor(FogColor));
  }

  // Clears the indirect look-ups and swaps an earlier pass's set-up may have left, such as the
  // bumped water's.
  for (DWORD Stage = GX_TEVSTAGE0; Stage < GX_MAX_TEVSTAGE; Stage++) {
    GXSetTevDirect(GXTevStageID(Stage));
    GXSetTevSwapMode(GXTevStageID(Stage), GX_TEV_SWAP0, GX_TEV_SWAP0);
  }
  GXSetNumIndStages(0);
  GXSetTevSwapModeTable(GX_TEV_SWAP0, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA);
  // Tables 1 to 3 spread one colour channel over all three: through table 2, (10, 20, 30, 40)
  // reads as (20, 20, 20, 40).
  GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_RED, GX_CH_RED, GX_CH_RED, GX_CH_ALPHA);
  GXSetTevSwapModeTable(GX_TEV_SWAP2, GX_CH_GREEN, GX_CH_GREEN, GX_CH_GREEN, GX_CH_ALPHA);
  GXSetTevSwapModeTable(GX_TEV_SWAP3, GX_CH_BLUE, GX_CH_BLUE, GX_CH_BLUE, GX_CH_ALPHA);

  const DWORD Id = Pending.PixelShaderId;
  const FPixelSetUpInputs In{*this, Saved};
  // The families are asked in turn and the first to answer true ends the search. One that answers
  // false should leave GX untouched, because the next family, or the fallback, builds on the same
  // defaults.
  const bool bSetUp = Id <= kMaxShaderId && (SetUpWorldPixelShader(In, Id) || SetUpCharacterPixelShader(In, Id) ||
                                              SetUpTerrainPixelShader(In, Id) || SetUpProjectorPixelShader(In, Id));
  if (!bSetUp) {
    GXShaderIdWithoutSetUp(Id);
    SetUpFallbackPixelShader();
  }
}
