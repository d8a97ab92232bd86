// A material's passes: defaults, copying a pass and the pool's count.
#include "GXRender/MaterialState.h"

#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

// Gives a distinct non-null pointer for each N above 0. No object lies behind it, so it may be
// copied and compared but not dereferenced.
FGXTexture* FakeTexture(INT N) { return reinterpret_cast<FGXTexture*>(uintptr_t(0x1000 * N)); }

TEST(GXMaterialStateTest, DefaultsAreThoseOfAnOpaqueDepthTestedPass) {
  const FGXMaterialState S;
  EXPECT_EQ(S.ZWrite, 1u);
  EXPECT_EQ(S.ZFunc, DWORD(GX_LEQUAL));
  EXPECT_EQ(S.AlphaFunc, DWORD(GX_GREATER));
  EXPECT_EQ(S.BlendType, DWORD(GX_BM_BLEND));
  EXPECT_EQ(S.LogicOp, DWORD(GX_LO_NOOP));
  // Source factor one with destination factor zero replaces what is in the frame, which makes the
  // pass opaque.
  EXPECT_EQ(S.SrcFactor, DWORD(GX_BL_ONE));
  EXPECT_EQ(S.DstFactor, DWORD(GX_BL_ZERO));
  EXPECT_EQ(S.StageCount, 0);
  // Walks the whole array, as StageCount is 0 and the unused stages must hold the defaults too.
  for (const FGXMaterialStateStage& Stage : S.Stages) {
    EXPECT_EQ(Stage.Texture, nullptr);
    EXPECT_EQ(Stage.SlotValue, -1);
    EXPECT_EQ(Stage.Matrix, FMatrix::Identity);
  }
  const FGXModifierInfo M(FColor(1, 2, 3, 4));
  EXPECT_EQ(M.ZWrite, 1u);
  EXPECT_EQ(M.ZFunc, DWORD(GX_LEQUAL));
  EXPECT_EQ(M.CustomLogicOp, DWORD(GX_LO_NOOP));
  // Unlike a pass, the modifier's custom factors default to ordinary alpha blending.
  EXPECT_EQ(M.CustomSrcFactor, DWORD(GX_BL_SRCALPHA));
  EXPECT_EQ(M.CustomDstFactor, DWORD(GX_BL_INVSRCALPHA));
  EXPECT_EQ(M.Color, FColor(1, 2, 3, 4));
  EXPECT_EQ(M.Matrix, FMatrix::Identity);
}

TEST(GXMaterialStateTest, SetCopiesTheSourcesStagesOnlyUpToItsCount) {
  FGXMaterialState Dest, Source;
  Dest.StageCount = 5;
  // Every stage is marked, so the checks below can tell a copied stage from one left alone.
  for (INT i = 0; i < 5; i++) Dest.Stages[i].Texture = FakeTexture(i + 1);
  Source.StageCount = 2;
  Source.AlphaRef = 77;
  Source.PixelShaderId = 12;
  Source.Stages[0].Texture = FakeTexture(10);
  Source.Stages[1].UseMatrix = 1;
  Dest.Set(&Source);
  EXPECT_EQ(Dest.StageCount, 2);
  EXPECT_EQ(Dest.AlphaRef, 77);
  EXPECT_EQ(Dest.PixelShaderId, 12u);
  EXPECT_EQ(Dest.Stages[0].Texture, FakeTexture(10));
  EXPECT_EQ(Dest.Stages[1].UseMatrix, 1u);
  // The source's second stage has no texture, and that null replaces the old pointer.
  EXPECT_EQ(Dest.Stages[1].Texture, nullptr);
  // Stages past the count keep stale contents, so code reading a pass has to stop at StageCount.
  for (INT i = 2; i < 5; i++) EXPECT_EQ(Dest.Stages[i].Texture, FakeTexture(i + 1)) << "stage " << i;
}

TEST(GXMaterialStateTest, AStageCountPastEightIsCutWithOneWarning) {
  FGXMaterialState Dest, Source;
  Source.StageCount = 9;
  // The count is kept for the whole process, so the test compares it with its value before the
  // call.
  const INT Before = GXRenderLimitExceededCount(EGXRenderLimit::Stages);
  Dest.Set(&Source);
  EXPECT_EQ(Dest.StageCount, 8);
  EXPECT_EQ(GXRenderLimitExceededCount(EGXRenderLimit::Stages), Before + 1);
}

TEST(GXMaterialStatePoolTest, ResetAndAddCountPassesAndLeaveUntouchedPassesAlone) {
  FGXMaterialStatePool Pool;
  FGXMaterialState Source;
  Source.AlphaRef = 9;
  // A mark in a slot that no call below writes to.
  Pool.Passes[3].AlphaRef = 42;
  Pool.ResetState(&Source);
  EXPECT_EQ(Pool.PassCount, 1);
  EXPECT_EQ(Pool.Passes[0].AlphaRef, 9);
  Pool.ResetState(nullptr);
  EXPECT_EQ(Pool.PassCount, 0);
  EXPECT_EQ(Pool.Passes[0].AlphaRef, 9) << "a reset to nothing leaves the passes as they were";
  EXPECT_EQ(Pool.AddPass(&Source), 0);
  // The result is the new pass's index. Without a source the slot keeps whatever an earlier use
  // left there, so the caller has to fill it.
  EXPECT_EQ(Pool.AddPass(nullptr), 1);
  EXPECT_EQ(Pool.AddPass(nullptr), 2);
  EXPECT_EQ(Pool.AddPass(nullptr), 3);
  EXPECT_EQ(Pool.Passes[3].AlphaRef, 42) << "AddPass(null) only counts";
}

TEST(GXMaterialStatePoolTest, ANinthPassIsDroppedWithOneWarning) {
  FGXMaterialStatePool Pool;
  // Fills the pool: the eight passes take indices 0 to 7.
  for (INT i = 0; i < 8; i++) EXPECT_EQ(Pool.AddPass(nullptr), i);
  FLogCapture Log;
  FOutputDevice* const PreviousLog = GLog;
  // GLog points at a local until it is restored below. The checks in between are EXPECT, not
  // ASSERT, because an early return would leave it pointing at a destroyed object.
  GLog = &Log;
  EXPECT_EQ(Pool.AddPass(nullptr), INDEX_NONE);
  EXPECT_EQ(Pool.AddPass(nullptr), INDEX_NONE);
  GLog = PreviousLog;
  EXPECT_EQ(Pool.PassCount, 8);
  // Both refused passes are counted, but only the first one logs a warning.
  EXPECT_EQ(GXRenderLimitExceededCount(EGXRenderLimit::Passes), 2);
  EXPECT_EQ(Log.Count(NAME_Warning), 1) << Log.First();
  EXPECT_TRUE(Log.Contains("at most 8 passes")) << Log.First();
}

}  // namespace
