// Shader ids as GX set-ups. GX runs no shader programs: a pass's pixel shader id
// chooses a fixed texture-environment set-up (with the pass's depth, alpha-test,
// blend, cull and fog states, and the colour channels), its vertex shader id a
// fixed set of texture-coordinate generators. Ids without a set-up draw flat red.
#include "GXRender/DeferredState.h"

#include "Engine/Render/RenderTuning.h"
#include "GXRender/GXRenderDevice.h"
#include "GXRender/RenderInterface.h"
#include "Platform/GX/GX.h"

namespace {

// The highest shader id the set-ups know; every id above it takes the fallback.
constexpr DWORD kMaxShaderId = 236;

GXColor ToGXColor(FColor C) { return GXColor{C.R, C.G, C.B, C.A}; }

// Flat red: one unlit channel whose material colour is red, passed through one stage.
void SetUpFallbackPixelShader() {
  GXSetNumChans(1);
  GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
  GXSetChanAmbColor(GX_COLOR0A0, Black);
  GXSetChanMatColor(GX_COLOR0A0, GXColor{255, 0, 0, 255});
  GXSetNumTevStages(1);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
  GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
}

// The set-up of a pixel shader id; false when the id has none (it then takes the
// fallback). The world, effect, character, terrain and projector set-ups join here.
bool SetUpPixelShader(FGXDeferredState&, DWORD) { return false; }

}  // namespace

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

  for (DWORD Stage = GX_TEVSTAGE0; Stage < GX_MAX_TEVSTAGE; Stage++) {
    GXSetTevDirect(GXTevStageID(Stage));
    GXSetTevSwapMode(GXTevStageID(Stage), GX_TEV_SWAP0, GX_TEV_SWAP0);
  }
  GXSetNumIndStages(0);
  GXSetTevSwapModeTable(GX_TEV_SWAP0, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA);
  GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_RED, GX_CH_RED, GX_CH_RED, GX_CH_ALPHA);
  GXSetTevSwapModeTable(GX_TEV_SWAP2, GX_CH_GREEN, GX_CH_GREEN, GX_CH_GREEN, GX_CH_ALPHA);
  GXSetTevSwapModeTable(GX_TEV_SWAP3, GX_CH_BLUE, GX_CH_BLUE, GX_CH_BLUE, GX_CH_ALPHA);

  const DWORD Id = Pending.PixelShaderId;
  if (Id > kMaxShaderId || !SetUpPixelShader(*this, Id)) SetUpFallbackPixelShader();
}

void FGXDeferredState::UpdateVSState() {
  GXSetZScaleOffset(1.f, 0.f);
  const DWORD Id = Pending.VertexShaderId;
  // Id 0 leaves the generators as the previous draw set them.
  if (Id == 0) return;
  if (Id > kMaxShaderId) {
    GXSetNumTexGens(1);
    return;
  }
  // The texture-coordinate set-ups of the ids join here.
}
