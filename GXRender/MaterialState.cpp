/*
 * Sets the starting values of the modifier, stage and pass records and moves passes in and out of
 * a fixed-size pool. A pass is copied as one block of plain fields plus the stages in use, so the
 * copy's cost follows the stage count. The pool refills its passes through that copy and never
 * allocates; both the stage and the pass limit are reported and then survived.
 */
#include "GXRender/MaterialState.h"

#include <cstddef>
#include <cstring>

// With both Modify flags at 0 the other values have no effect on texture coordinates or blending;
// only InColor counts until a modifier is met.
FGXModifierInfo::FGXModifierInfo(FColor InColor)
    : ModifyTextureTransforms(0),
      ModifyFramebufferBlending(0),
      Matrix(FMatrix::Identity),
      TexCoordSource(0),
      TexCoordProjected(0),
      FramebufferBlending(0),
      ZWrite(1),
      AlphaTest(0),
      TwoSided(0),
      AlphaRef(0),
      ZFunc(GX_LEQUAL),
      CustomBlendType(GX_BM_NONE),
      CustomLogicOp(GX_LO_NOOP),
      CustomSrcFactor(GX_BL_SRCALPHA),
      CustomDstFactor(GX_BL_INVSRCALPHA),
      Color(InColor) {}

FGXMaterialStateStage::FGXMaterialStateStage(INT)
    : Texture(nullptr), SlotValue(-1), UseMatrix(0), Matrix(FMatrix::Identity) {}

// The same values as DefaultMaterialStateStage, built without reading it, so a
// stage made during static start-up does not depend on the order of start-up.
FGXMaterialStateStage::FGXMaterialStateStage() : FGXMaterialStateStage(0) {}

const FGXMaterialStateStage FGXMaterialStateStage::DefaultMaterialStateStage(0);

FGXMaterialState::FGXMaterialState()
    : ZWrite(1),
      ZFunc(GX_LEQUAL),
      AlphaTest(0),
      AlphaRef(0),
      AlphaFunc(GX_GREATER),
      Blending(0),
      BlendType(GX_BM_BLEND),
      LogicOp(GX_LO_NOOP),
      SrcFactor(GX_BL_ONE),
      DstFactor(GX_BL_ZERO),
      ModifierColor{0, 0, 0, 0},
      TwoSided(0),
      MaterialFlagA(0),
      MaterialFlagB(0),
      OverrideFogColor(0),
      FogColor(0, 0, 0, 0),
      VertexDeclaration(nullptr),
      VertexShaderId(0),
      PixelShaderId(0),
      VSVariables(nullptr),
      PSVariables(nullptr),
      VSConstants(nullptr),
      PSConstants(nullptr),
      StageCount(0) {}

void FGXMaterialState::Set(const FGXMaterialState* Source) {
  // memcpy must not be given overlapping memory, and a self-copy would change nothing.
  if (Source == this) return;
  // Every field before the stages is plain data.
  memcpy(static_cast<void*>(this), Source, offsetof(FGXMaterialState, Stages));
  // The block copy has just brought in Source's count, so it is limited before it indexes Stages.
  if (StageCount > GX_MAX_STAGES) {
    GXRenderLimitExceeded(EGXRenderLimit::Stages);
    StageCount = GX_MAX_STAGES;
  }
  for (INT i = 0; i < StageCount; i++) Stages[i] = Source->Stages[i];
}

FGXMaterialStatePool::FGXMaterialStatePool() : PassCount(0) {}

void FGXMaterialStatePool::ResetState(const FGXMaterialState* State) {
  if (!State) {
    PassCount = 0;
    return;
  }
  PassCount = 1;
  Passes[0].Set(State);
}

INT FGXMaterialStatePool::AddPass(const FGXMaterialState* State) {
  // Tested before the increment, so a refused pass leaves PassCount as it was.
  if (PassCount >= GX_MAX_PASSES) {
    GXRenderLimitExceeded(EGXRenderLimit::Passes);
    return INDEX_NONE;
  }
  const INT Index = PassCount++;
  if (State) Passes[Index].Set(State);
  return Index;
}
